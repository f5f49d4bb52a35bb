#include "spatial/detail/projlib.h"

#include <dlfcn.h>

#include <cstring>
#include <new>

#ifndef VANTREL_PROJ_LIBRARY
#error "VANTREL_PROJ_LIBRARY must name PROJ's shared library (its SONAME)"
#endif

namespace {

// Whether this thread's last LoadProjLibrary failed for want of memory.
thread_local bool t_loadRanOutOfMemory = false;

void Unlogged(void*, int, const char*) {}

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace

bool LoadProjLibrary(const char* name, ProjLibrary& into) {
    // Local: PROJ's symbols do not become visible to libraries loaded later. Resolved now, so
    // a broken installation shows here and not halfway through a conversion.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's words: a library it could not map, or no memory for its bookkeeping.
        const char* why = dlerror();
        t_loadRanOutOfMemory = why && (std::strstr(why, "memory") || std::strstr(why, "map"));
        return false;
    }
    t_loadRanOutOfMemory = false;
#define VANTREL_BIND(member) Bind(library, "proj_" #member, into.member)
    return VANTREL_BIND(context_create) && VANTREL_BIND(context_destroy) && VANTREL_BIND(context_set_enable_network) &&
           VANTREL_BIND(context_set_file_finder) && VANTREL_BIND(log_level) && VANTREL_BIND(log_func) &&
           VANTREL_BIND(create) && VANTREL_BIND(destroy) && VANTREL_BIND(get_name) && VANTREL_BIND(is_crs) &&
           VANTREL_BIND(is_equivalent_to_with_ctx) && VANTREL_BIND(create_crs_to_crs_from_pj) &&
           VANTREL_BIND(normalize_for_visualization) && VANTREL_BIND(trans_generic) && VANTREL_BIND(clone) &&
           VANTREL_BIND(as_proj_string) && VANTREL_BIND(crs_get_coordinate_system) && VANTREL_BIND(cs_get_type) &&
           VANTREL_BIND(cs_get_axis_info) && VANTREL_BIND(create_operation_factory_context) &&
           VANTREL_BIND(operation_factory_context_destroy) &&
           VANTREL_BIND(operation_factory_context_set_spatial_criterion) &&
           VANTREL_BIND(operation_factory_context_set_grid_availability_use) && VANTREL_BIND(create_operations) &&
           VANTREL_BIND(list_get_count) && VANTREL_BIND(list_get) && VANTREL_BIND(list_destroy);
#undef VANTREL_BIND
}

const ProjLibrary* LoadedProjLibrary() {
    // A function-local static is initialised once, and other threads wait for it.
    static const ProjLibrary* const loaded = []() -> const ProjLibrary* {
        static ProjLibrary library;
        if (!LoadProjLibrary(VANTREL_PROJ_LIBRARY, library)) {
            // Not the answer for the rest of the process: that memory ran out is no proof PROJ
            // is missing, and an initialisation that throws is tried again on the next call.
            if (t_loadRanOutOfMemory) throw std::bad_alloc();
            return nullptr;
        }
        // Errors met outside a context of ours (and the contexts made from it) stay quiet too.
        library.log_level(nullptr, PJ_LOG_NONE);
        library.log_func(nullptr, nullptr, Unlogged);
        return &library;
    }();
    return loaded;
}
