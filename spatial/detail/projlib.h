#pragma once
// PROJ, loaded when a .prj first needs it rather than when the program starts. Linked in,
// libproj brings some forty libraries along (network, TLS, SQLite, TIFF) whose loading takes
// longer than converting a small layer, while nearly every .prj is WGS84 and is recognised
// without PROJ.
#include <proj.h>

// The PROJ functions the WGS84 transform calls. The types come from <proj.h>, so a call
// through a member is checked as a direct call would be.
struct ProjLibrary {
    decltype(&proj_context_create) context_create = nullptr;
    decltype(&proj_context_destroy) context_destroy = nullptr;
    decltype(&proj_context_set_enable_network) context_set_enable_network = nullptr;
    decltype(&proj_context_set_file_finder) context_set_file_finder = nullptr;
    decltype(&proj_log_level) log_level = nullptr;
    decltype(&proj_log_func) log_func = nullptr;
    decltype(&proj_create) create = nullptr;
    decltype(&proj_destroy) destroy = nullptr;
    decltype(&proj_get_name) get_name = nullptr;
    decltype(&proj_is_crs) is_crs = nullptr;
    decltype(&proj_is_equivalent_to_with_ctx) is_equivalent_to_with_ctx = nullptr;
    decltype(&proj_create_crs_to_crs_from_pj) create_crs_to_crs_from_pj = nullptr;
    decltype(&proj_normalize_for_visualization) normalize_for_visualization = nullptr;
    decltype(&proj_trans_generic) trans_generic = nullptr;
    decltype(&proj_clone) clone = nullptr;
    decltype(&proj_as_proj_string) as_proj_string = nullptr;
    decltype(&proj_crs_get_coordinate_system) crs_get_coordinate_system = nullptr;
    decltype(&proj_cs_get_type) cs_get_type = nullptr;
    decltype(&proj_cs_get_axis_info) cs_get_axis_info = nullptr;
    decltype(&proj_create_operation_factory_context) create_operation_factory_context = nullptr;
    decltype(&proj_operation_factory_context_destroy) operation_factory_context_destroy = nullptr;
    decltype(&proj_operation_factory_context_set_spatial_criterion) operation_factory_context_set_spatial_criterion =
        nullptr;
    decltype(&proj_operation_factory_context_set_grid_availability_use)
        operation_factory_context_set_grid_availability_use = nullptr;
    decltype(&proj_create_operations) create_operations = nullptr;
    decltype(&proj_list_get_count) list_get_count = nullptr;
    decltype(&proj_list_get) list_get = nullptr;
    decltype(&proj_list_destroy) list_destroy = nullptr;
};

// PROJ as found when the program was built, loaded on the first call and kept for the rest of
// the process; later calls, from any thread, give the same answer. Null when the library is
// not installed or lacks one of the functions. PROJ's default context logs nothing: what it
// would log goes nowhere rather than to standard error. Throws std::bad_alloc when the library
// could not be loaded for want of memory (a later call tries again).
const ProjLibrary* LoadedProjLibrary();

// Loads the library file `name` (as dlopen looks it up) and fills `into` with its functions.
// False when it cannot be loaded or any function is missing; `into` is then not to be used.
// The library is never unloaded.
bool LoadProjLibrary(const char* name, ProjLibrary& into);
