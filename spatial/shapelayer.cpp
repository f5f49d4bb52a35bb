#include <memory>
#include <string>

#include "common/fileutil.h"
#include "platform/processors.h"
#include "platform/window.h"
#include "spatial/detail/files.h"
#include "spatial/detail/shapeguard.h"
#include "spatial/detail/shapeio.h"
#include "spatial/detail/shapeloader.h"
#include "spatial/detail/shapestore.h"
#include "spatial/shapefilepaths.h"
#include "spatial/sources.h"

namespace {

// Shapefile layers carry format code 1.
constexpr int kShapefileFormat = 1;

// Geometry kind of a layer's set for a shapelib shape type; -1 for a type the layer does
// not read (multipoint, the Z and M types, multipatch).
int GeometryKindOf(int shapeType) {
    switch (shapeType) {
        case SHPT_POLYGON: return kGeometryPolygon;
        case SHPT_ARC: return kGeometryLine;
        case SHPT_POINT: return kGeometryPoint;
        default: return -1;
    }
}

}  // namespace

CShapeLayer::CShapeLayer(const std::string& name, const std::string& path)
    : CVectorLayer(name, path, kShapefileFormat) {}

// The set owns its geometries' memory, so the order in which the file and the set go does
// not matter.
CShapeLayer::~CShapeLayer() = default;

bool CShapeLayer::IsLoaded() { return m_loaded; }

// A layer opened again starts afresh: the earlier file, set and load are let go first.
bool CShapeLayer::Open(bool*, WindowHandle, bool) {
    SetContent(nullptr);
    m_file.reset();
    m_leftOut.Clear();
    m_shapeCount = 0;
    m_shapeType = 0;
    m_bounds = GeoRect();
    m_loaded = false;
    m_outOfMemory = false;

    if (!FileExists(m_path)) return false;
    // Exact and case-sensitive: .Shp, .bak or no extension at all are refused.
    if (!ShapefilePaths::HasShapefileExtension(m_path)) return false;

    // Shapelib opens the .shx beside the file too, so a missing index fails here.
    TakeOutOfMemory();
    ShpHandlePtr handle = OpenShapeForReading(m_path);
    if (!handle) m_outOfMemory = TakeOutOfMemory();
    // A file that is no shapefile, renamed beside a real index, does not open either.
    if (!handle || !HasShapefileHeader(handle.get())) return false;
    m_file = std::make_unique<ShapeFile>();
    m_file->shp = std::move(handle);

    double minBound[4] = {0.0, 0.0, 0.0, 0.0};
    double maxBound[4] = {0.0, 0.0, 0.0, 0.0};
    SHPGetInfo(m_file->shp.get(), &m_shapeCount, &m_shapeType, minBound, maxBound);
    m_bounds.minX = minBound[0];
    m_bounds.minY = minBound[1];
    m_bounds.maxX = maxBound[0];
    m_bounds.maxY = maxBound[1];

    // A refused type keeps the handle and the header values until the layer goes.
    const int kind = GeometryKindOf(m_shapeType);
    if (kind < 0) return false;

    // The set shares the layer's bounds rectangle, so both always see the same values.
    SetContent(new CStoredGeometrySet(kind, &m_bounds));
    return true;
}

void CShapeLayer::GetBounds(GeoRect& bounds) { bounds = m_bounds; }

std::string CShapeLayer::GetShapeTypeName() const { return SHPTypeName(m_shapeType); }

void CShapeLayer::SetBounds(const GeoRect& bounds) { m_bounds = bounds; }

// One pass over the file: one record read, one geometry and one Add per record, the
// coordinates left in the shape record. A record shapelib cannot read is left out; the
// progress messages depend on the record index only, so they come out the same. A large
// layer, where the process has processors to spare, is read by several threads; the geometries
// are still added, and the progress posted, in record order.
int CShapeLayer::Load(const GeoRect*, bool* stop, WindowHandle window, bool) {
    // The readers beside this thread are the run's budget; the load runs before any other stage.
    return Load(stop, window, CThreadBudget::ForThisProcess().Workers() + 1, nullptr);
}

int CShapeLayer::Load(bool* stop, WindowHandle window, unsigned threads, const std::function<void(int)>* added) {
    // Only Open makes the content set, and it is always a CStoredGeometrySet.
    auto* set = static_cast<CStoredGeometrySet*>(m_content);
    if (!set || !m_file) return 0;
    if (m_loaded) return set->GetCount();

    LoadProgress progress;
    progress.window = window;
    progress.name = &m_name;
    progress.added = added;
    LoadShapes(m_file->shp.get(), *set, progress, stop, threads, m_leftOut, &m_outOfMemory);
    m_loaded = true;
    return set->GetCount();
}
