#include "spatial/reproject.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "spatial/detail/cellapprox.h"
#include "spatial/detail/knownsystems.h"
#include "spatial/detail/prjtext.h"
#include "spatial/detail/projlib.h"

namespace {

struct PjDestroyer {
    const ProjLibrary* proj;
    void operator()(PJ* pj) const { proj->destroy(pj); }
};
using PjHandle = std::unique_ptr<PJ, PjDestroyer>;

// PROJ's log, kept off standard error. PROJ catches its own std::bad_alloc, and SQLite's
// failures, and answers null; that memory ran out is said only in the log, and noted here.
void NoteOutOfMemory(void* ranOut, int, const char* message) {
    if (message && (std::strstr(message, "bad_alloc") || std::strstr(message, "out of memory")))
        *static_cast<bool*>(ranOut) = true;
}

// PROJ looks for its files here before its own directories: proj.db at a path that cannot be
// opened (nothing lies below a device), everything else (proj.ini, grids) where PROJ finds it.
const char* DatabaseNowhere(PJ_CONTEXT*, const char* name, void*) {
    return std::strcmp(name, "proj.db") == 0 ? "/dev/null/proj.db" : nullptr;
}

// A context of PROJ's that is offline (no network, no grid download) and, withoutDatabase,
// never opens proj.db. Null when memory runs out.
PJ_CONTEXT* NewContext(const ProjLibrary& proj, bool withoutDatabase) {
    PJ_CONTEXT* context = proj.context_create();
    if (!context) return nullptr;
    proj.context_set_enable_network(context, 0);
    if (withoutDatabase) proj.context_set_file_finder(context, DatabaseNowhere, nullptr);
    return context;
}

// The steps of a PROJ pipeline that carry a grid, a triangulation or a deformation model:
// piecewise, not smooth enough for a cubic to stand for over a cell.
bool HasPiecewiseStep(const std::string& definition) {
    static const char* const kPiecewise[] = {"hgridshift", "vgridshift",  "xyzgridshift", "gridshift",
                                             "tinshift",   "deformation", "defmodel"};
    std::size_t at = 0;
    while (at < definition.size()) {
        std::size_t end = definition.find(' ', at);
        if (end == std::string::npos) end = definition.size();
        const std::string token = definition.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = token.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = token.substr(0, equals), value = token.substr(equals + 1);
        if (key == "+proj") {
            for (const char* step : kPiecewise) {
                if (value == step) return true;
            }
        }
        // The null grid of a datum that shifts nothing is no grid.
        const bool names = key.find("grids") != std::string::npos || key == "+file" || key == "+model";
        if (names && value != "@null") return true;
    }
    return false;
}

// The one pipeline of a set of operations PROJ chooses among point by point, when every
// operation it could have listed, whatever grids are installed, is that same pipeline (an
// operation and a ballpark one that shifts nothing, say): whichever it chooses, the numbers
// are that pipeline's. Empty otherwise.
std::string OnePipelineOfSet(const ProjLibrary& proj, PJ_CONTEXT* context, PJ* source, PJ* target) {
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj.create_operation_factory_context(context, nullptr);
    if (!factory) return "";
    // As proj_create_crs_to_crs_from_pj asks, but with the operations whose grids are missing
    // too: more than PROJ chooses among, never fewer.
    proj.operation_factory_context_set_spatial_criterion(context, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj.operation_factory_context_set_grid_availability_use(context, factory, PROJ_GRID_AVAILABILITY_IGNORED);
    PJ_OBJ_LIST* operations = proj.create_operations(context, source, target, factory);
    proj.operation_factory_context_destroy(factory);
    if (!operations) return "";
    std::string pipeline;
    const int count = proj.list_get_count(operations);
    for (int i = 0; i < count; ++i) {
        PJ* operation = proj.list_get(context, operations, i);
        PJ* normal = operation ? proj.normalize_for_visualization(context, operation) : nullptr;
        const char* definition = normal ? proj.as_proj_string(context, normal, PJ_PROJ_5, nullptr) : nullptr;
        const std::string text = definition ? definition : "";
        if (normal) proj.destroy(normal);
        if (operation) proj.destroy(operation);
        if (text.empty() || (i > 0 && text != pipeline)) {
            pipeline.clear();
            break;
        }
        pipeline = text;
    }
    proj.list_destroy(operations);
    return pipeline;
}

// The side of the cells over which a polynomial may stand for the transformation.
constexpr double kCellMetres = 4000.0;
constexpr double kCellDegrees = 0.04;

// The cells' side in the source system's units: about 4 km, or 0.04 degrees. 0 when the
// transformation is not one smooth operation, or its system's units are not known.
double SmoothCellSize(const ProjLibrary& proj, PJ_CONTEXT* context, PJ* source, PJ* target, PJ* transform) {
    // Null for a set of operations chosen point by point.
    const char* definition = proj.as_proj_string(context, transform, PJ_PROJ_5, nullptr);
    const std::string pipeline = definition ? definition : OnePipelineOfSet(proj, context, source, target);
    if (pipeline.empty() || HasPiecewiseStep(pipeline)) return 0.0;
    PJ* system = proj.crs_get_coordinate_system(context, source);
    if (!system) return 0.0;
    const PJ_COORDINATE_SYSTEM_TYPE type = proj.cs_get_type(context, system);
    double perUnit = 0.0;  // metres or radians
    const bool known =
        proj.cs_get_axis_info(context, system, 0, nullptr, nullptr, nullptr, &perUnit, nullptr, nullptr, nullptr) != 0;
    proj.destroy(system);
    if (!known || !(perUnit > 0.0) || !std::isfinite(perUnit)) return 0.0;
    if (type == PJ_CS_TYPE_CARTESIAN) return kCellMetres / perUnit;
    if (type == PJ_CS_TYPE_ELLIPSOIDAL) return kCellDegrees * M_PI / 180.0 / perUnit;
    return 0.0;
}

}  // namespace

bool LooksLikeLongitudeLatitude(const GeoRect& bounds) {
    return bounds.minX >= -180.0 && bounds.maxX <= 180.0 && bounds.minY >= -90.0 && bounds.maxY <= 90.0;
}

// One context and, once Open found a way to WGS84, the transformation in it.
struct CWgs84Transform::Proj {
    const ProjLibrary* library;
    PJ_CONTEXT* context;
    PJ* transform = nullptr;
    bool ranOutOfMemory = false;   // PROJ said so in its log
    bool withoutDatabase = false;  // the context never opens proj.db (NewContext)
    double cellSize = 0.0;         // of the cells of TransformForText; 0 for none
    std::unique_ptr<CCellApproximation> cells;
    // The cells built by this transform's copies, each taking the others' (made at the
    // first copy).
    std::shared_ptr<CCellApproximation::Shared> sharedCells;
    // A known system whose pipeline is PROJ's choice only within an area: the .prj's text,
    // and PROJ's own reading of it for the points beyond, made when the first one comes.
    bool bounded = false;
    GeoRect area;
    std::string text;
    std::unique_ptr<CWgs84Transform> beyond;
    bool beyondTried = false;
    std::vector<std::size_t> beyondAt;  // one call's points beyond the area, and their numbers
    std::vector<double> beyondX, beyondY;

    Proj(const ProjLibrary* proj, PJ_CONTEXT* ctx) : library(proj), context(ctx) {}
    ~Proj() {
        if (transform) library->destroy(transform);
        library->context_destroy(context);
    }
    Proj(const Proj&) = delete;
    Proj& operator=(const Proj&) = delete;
};

CWgs84Transform::CWgs84Transform() = default;

CWgs84Transform::~CWgs84Transform() = default;

bool CWgs84Transform::Active() const { return m_proj && m_proj->transform; }

std::unique_ptr<CWgs84Transform> CWgs84Transform::Clone() const {
    if (!Active()) return nullptr;
    const ProjLibrary* proj = m_proj->library;
    PJ_CONTEXT* context = NewContext(*proj, m_proj->withoutDatabase);
    if (!context) return nullptr;
    auto copy = std::make_unique<CWgs84Transform>();
    copy->m_proj = std::make_unique<Proj>(proj, context);
    copy->m_proj->withoutDatabase = m_proj->withoutDatabase;
    copy->m_systemName = m_systemName;
    // As quiet as the context Open made.
    proj->log_level(context, PJ_LOG_NONE);
    // The same operation, or the same set of them to choose from point by point, in the new context.
    copy->m_proj->transform = proj->clone(context, m_proj->transform);
    if (!copy->m_proj->transform) return nullptr;
    copy->m_proj->cellSize = m_proj->cellSize;
    // Copies are made on one thread, the one that holds the original.
    if (m_proj->cellSize > 0.0 && !m_proj->sharedCells) m_proj->sharedCells = CCellApproximation::MakeShared();
    copy->m_proj->sharedCells = m_proj->sharedCells;
    copy->m_proj->bounded = m_proj->bounded;
    copy->m_proj->area = m_proj->area;
    copy->m_proj->text = m_proj->text;
    return copy;
}

PrjVerdict CWgs84Transform::Open(const std::string& prjPath) { return Open(prjPath, &LoadedProjLibrary); }

CProjPreload::CProjPreload(const std::string& prjPath) {
    std::string text;
    if (prjPath.empty() || ReadPrjFile(prjPath, text) != PrjText::Read || !IsPlainWkt(text)) return;
    KnownSystem known;
    if (FindKnownSystem(text, known) && known.definition.empty()) return;  // WGS84: no PROJ
    try {
        m_thread = std::thread([] {
            try {
                LoadedProjLibrary();
            } catch (const std::bad_alloc&) {
                // Tried again, and answered, where the transform is opened.
            }
        });
    } catch (const std::system_error&) {
        // No thread: the transform loads PROJ itself.
    }
}

CProjPreload::~CProjPreload() {
    if (m_thread.joinable()) m_thread.join();
}

PrjVerdict CWgs84Transform::Open(const std::string& prjPath, ProjLoader loadProj) {
    m_proj.reset();
    m_systemName.clear();
    if (prjPath.empty()) return PrjVerdict::None;
    std::string text;
    switch (ReadPrjFile(prjPath, text)) {
        case PrjText::Blank: return PrjVerdict::None;
        case PrjText::Unreadable: return PrjVerdict::NotUnderstood;
        case PrjText::Read: break;
    }
    // Only WKT goes to PROJ: it reads far more than coordinate systems, files included.
    if (!IsPlainWkt(text)) return PrjVerdict::NotUnderstood;
    KnownSystem known;
    const bool isKnown = FindKnownSystem(text, known);
    if (isKnown && known.definition.empty()) {
        m_systemName = known.name;
        return PrjVerdict::Wgs84;
    }

    // Without PROJ nothing can be transformed, whatever the .prj says.
    const ProjLibrary* proj = loadProj();
    if (!proj) return PrjVerdict::NoTransformation;
    if (isKnown && OpenKnown(*proj, known, text)) return PrjVerdict::Transformed;
    return OpenThroughProj(*proj, text);
}

void CWgs84Transform::Begin(const ProjLibrary& proj, bool withoutDatabase) {
    PJ_CONTEXT* context = NewContext(proj, withoutDatabase);
    if (!context) throw std::bad_alloc();  // all a context needs is memory
    m_proj = std::make_unique<Proj>(&proj, context);
    m_proj->withoutDatabase = withoutDatabase;
    // Nothing on standard error.
    proj.log_level(context, PJ_LOG_ERROR);
    proj.log_func(context, &m_proj->ranOutOfMemory, NoteOutOfMemory);
}

bool CWgs84Transform::OpenKnown(const ProjLibrary& proj, const KnownSystem& known, const std::string& text) {
    // The pipeline PROJ would find for the system. It needs nothing from PROJ's database, and
    // opening the database alone takes longer than converting a small layer.
    Begin(proj, true);
    for (const std::string& grid : known.grids) {
        // Found where PROJ looks, the grid makes a way PROJ would take: PROJ then chooses.
        const std::string shift = "+proj=hgridshift +grids=" + grid;
        if (PJ* found = proj.create(m_proj->context, shift.c_str())) {
            proj.destroy(found);
            m_proj.reset();
            return false;
        }
        if (m_proj->ranOutOfMemory) throw std::bad_alloc();
    }
    m_proj->transform = proj.create(m_proj->context, known.definition.c_str());
    if (m_proj->ranOutOfMemory) throw std::bad_alloc();
    if (!m_proj->transform) {
        // Not expected of any PROJ; the database then has the last word.
        m_proj.reset();
        return false;
    }
    m_systemName = known.name;
    m_proj->cellSize = kCellMetres / known.metresPerUnit;
    m_proj->bounded = known.bounded;
    m_proj->area = known.area;
    if (known.bounded) m_proj->text = text;
    return true;
}

PrjVerdict CWgs84Transform::OpenThroughProj(const ProjLibrary& proj, const std::string& text) {
    Begin(proj, false);
    PJ_CONTEXT* context = m_proj->context;
    // A null answer for want of memory is that, not a verdict on the .prj.
    auto answer = [this](PrjVerdict verdict) {
        if (m_proj->ranOutOfMemory) throw std::bad_alloc();
        return verdict;
    };

    const PjDestroyer destroyer{&proj};
    PjHandle source(proj.create(context, text.c_str()), destroyer);
    if (!source || !proj.is_crs(source.get())) return answer(PrjVerdict::NotUnderstood);
    const char* name = proj.get_name(source.get());
    m_systemName = name ? name : "";

    PjHandle wgs84(proj.create(context, "EPSG:4326"), destroyer);
    if (!wgs84) return answer(PrjVerdict::NoTransformation);
    // EPSG:4326 is latitude first; a shapefile's x is always the longitude, so the axis
    // order does not count. Names do not either: ESRI's GCS_WGS_1984 is WGS 84.
    if (proj.is_equivalent_to_with_ctx(context, source.get(), wgs84.get(),
                                       PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)) {
        return answer(PrjVerdict::Wgs84);
    }

    PjHandle operation(proj.create_crs_to_crs_from_pj(context, source.get(), wgs84.get(), nullptr, nullptr), destroyer);
    if (!operation) return answer(PrjVerdict::NoTransformation);
    // Longitude first, as KML writes it.
    m_proj->transform = proj.normalize_for_visualization(context, operation.get());
    if (!m_proj->transform) return answer(PrjVerdict::NoTransformation);
    m_proj->cellSize = SmoothCellSize(proj, context, source.get(), wgs84.get(), m_proj->transform);
    return answer(PrjVerdict::Transformed);
}

namespace {

bool AllFinite(const double* x, const double* y, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
    }
    return true;
}

}  // namespace

void CWgs84Transform::TransformThroughProj(double* x, double* y, std::size_t count) {
    m_proj->library->trans_generic(m_proj->transform, PJ_FWD, x, sizeof(double), count, y, sizeof(double), count,
                                   nullptr, 0, 0, nullptr, 0, 0);
}

bool CWgs84Transform::Transform(double* x, double* y, std::size_t count) {
    if (!Active()) return false;
    if (count == 0) return true;
    if (m_proj->bounded) return TransformKnownOrBeyond(x, y, count);
    TransformThroughProj(x, y, count);
    // A point PROJ cannot transform comes back as HUGE_VAL; a NaN in gives a NaN out.
    return AllFinite(x, y, count);
}

bool CWgs84Transform::TransformKnownOrBeyond(double* x, double* y, std::size_t count) {
    const GeoRect& area = m_proj->area;
    std::vector<std::size_t>& beyond = m_proj->beyondAt;
    std::vector<double>&beyondX = m_proj->beyondX, &beyondY = m_proj->beyondY;
    beyond.clear();
    beyondX.clear();
    beyondY.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // A NaN is beyond too, and fails there as it would here.
        if (!(x[i] >= area.minX && x[i] <= area.maxX && y[i] >= area.minY && y[i] <= area.maxY)) {
            beyond.push_back(i);
            beyondX.push_back(x[i]);
            beyondY.push_back(y[i]);
        }
    }
    TransformThroughProj(x, y, count);
    if (!beyond.empty()) {
        if (!m_proj->beyondTried) {
            m_proj->beyondTried = true;
            auto reading = std::make_unique<CWgs84Transform>();
            if (reading->OpenThroughProj(*m_proj->library, m_proj->text) == PrjVerdict::Transformed)
                m_proj->beyond = std::move(reading);
        }
        if (m_proj->beyond) m_proj->beyond->Transform(beyondX.data(), beyondY.data(), beyond.size());
        for (std::size_t b = 0; b < beyond.size(); ++b) {
            x[beyond[b]] = m_proj->beyond ? beyondX[b] : HUGE_VAL;
            y[beyond[b]] = m_proj->beyond ? beyondY[b] : HUGE_VAL;
        }
    }
    return AllFinite(x, y, count);
}

static_assert(CWgs84Transform::kTextTolerance == CCellApproximation::kTolerance, "one tolerance");

bool CWgs84Transform::TransformForText(const double* inX, const double* inY, double* outX, double* outY,
                                       std::size_t count, bool& approximate) {
    approximate = false;
    if (!Active()) return false;
    if (m_proj->cellSize <= 0.0) {
        if (outX != inX) std::copy(inX, inX + count, outX);
        if (outY != inY) std::copy(inY, inY + count, outY);
        return Transform(outX, outY, count);
    }
    if (!m_proj->cells) {
        auto exact = [](void* self, double* px, double* py, std::size_t n) {
            return static_cast<CWgs84Transform*>(self)->Transform(px, py, n);
        };
        // The cells answer only where one smooth operation does: for a known system with an
        // area, within it.
        CellDomain domain;
        if (m_proj->bounded) domain = {m_proj->area.minX, m_proj->area.minY, m_proj->area.maxX, m_proj->area.maxY};
        m_proj->cells =
            std::make_unique<CCellApproximation>(m_proj->cellSize, exact, this, domain, m_proj->sharedCells);
    }
    approximate = true;
    return m_proj->cells->Transform(inX, inY, outX, outY, count);
}
