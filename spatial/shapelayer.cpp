#include <cstdint>
#include <string>

#include <shapefil.h>

#include "common/fileutil.h"
#include "platform/window.h"
#include "spatial/shapeguard.h"
#include "spatial/shapeio.h"
#include "spatial/sources.h"

namespace {

// Shapefile layers carry format code 1.
constexpr int kShapefileFormat = 1;

// About twenty progress messages per load, 5 percent each, whatever the file's size.
constexpr int kProgressMessages = 20;
constexpr int kProgressPercentStep = 5;
constexpr int kProgressPercentMax = 100;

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

// The file goes first; the shape records don't depend on it. The set goes before the store
// that holds its records' memory.
CShapeLayer::~CShapeLayer() {
    if (m_handle) SHPClose(m_handle);
    SetContent(nullptr);
}

bool CShapeLayer::IsLoaded() { return m_loaded; }

// A layer opened again starts afresh: the earlier file, set and load are let go first.
bool CShapeLayer::Open(bool*, WindowHandle, bool) {
    if (m_handle) {
        SHPClose(m_handle);
        m_handle = nullptr;
    }
    SetContent(nullptr);
    m_store.Release();
    m_shapeCount = 0;
    m_shapeType = 0;
    m_bounds = GeoRect();
    m_loaded = false;

    if (!FileExists(m_path)) return false;
    // Exact and case-sensitive: .Shp, .bak or no extension at all are refused.
    const std::string extension = GetPathExtension(m_path);
    if (extension != ".shp" && extension != ".SHP") return false;

    // Shapelib opens the .shx beside the file too, so a missing index fails here.
    m_handle = OpenShapeForReading(m_path);
    // A file that is no shapefile, renamed beside a real index, does not open either.
    if (m_handle && !HasShapefileHeader(m_handle)) {
        SHPClose(m_handle);
        m_handle = nullptr;
    }
    if (!m_handle) return false;

    double minBound[4] = {0.0, 0.0, 0.0, 0.0};
    double maxBound[4] = {0.0, 0.0, 0.0, 0.0};
    SHPGetInfo(m_handle, &m_shapeCount, &m_shapeType, minBound, maxBound);
    m_bounds.minX = minBound[0];
    m_bounds.minY = minBound[1];
    m_bounds.maxX = maxBound[0];
    m_bounds.maxY = maxBound[1];

    // A refused type keeps the handle and the header values until the layer goes.
    const int kind = GeometryKindOf(m_shapeType);
    if (kind < 0) return false;

    // The set shares the layer's bounds rectangle, so both always see the same values.
    SetContent(new COwnedGeometrySet(kind, &m_bounds));
    return true;
}

void CShapeLayer::GetBounds(GeoRect& bounds) { bounds = m_bounds; }

void CShapeLayer::SetBounds(const GeoRect& bounds) { m_bounds = bounds; }

// One pass over the file: one record read, one geometry and one Add per record, the
// coordinates left in the shape record. A record shapelib cannot read is left out; the
// progress messages depend on the record index only, so they come out the same.
int CShapeLayer::Load(GeoRect*, bool* stop, WindowHandle window, bool) {
    // Only Open makes the content set, and it is always a COwnedGeometrySet.
    COwnedGeometrySet* set = static_cast<COwnedGeometrySet*>(m_content);
    if (!set || !m_handle) return 0;
    if (m_loaded) return set->GetCount();

    set->Clear();
    m_store.Release();
    const int kind = set->GetGeometryKind();
    const int count = m_handle->nRecords;
    if (count > 0) {
        set->Reserve(static_cast<std::size_t>(count));
        // A record keeps no more vertices and parts than the file holds, each in as many bytes
        // as there, and the smallest record in the file (a header and a type) is 12 bytes:
        // one mapping of this size takes the whole layer.
        const std::size_t perRecord = CShapeStore::RecordBytes(0, 0) + CShapeStore::RoundedSize(sizeof(CStoredShapeGeometry)) - 12;
        m_store.Reserve(static_cast<std::size_t>(count) * perRecord + m_handle->nFileSize);
    }
    int step = count / kProgressMessages;
    if (step == 0) step = 1;

    // shapelib trusts a damaged record's offsets and counts further than is safe; the guard
    // looks at each record in the file first.
    CShapeGuard guard(m_handle);
    SHPSetFastModeReadObject(m_handle, 1);
    int posted = 0;
    for (int i = 0; i < count; ++i) {
        if (stop && *stop) break;
        SHPObject* shape = guard.IsReadable(i) ? SHPReadObject(m_handle, i) : nullptr;
        if (shape) {
            SHPObject* kept = m_store.KeepXY(*shape);
            SHPDestroyObject(shape);
            // Null from the store's new means no memory: the record is left out like an
            // unreadable one.
            CShapeGeometry* geometry = kept ? new (m_store) CStoredShapeGeometry(i, kind, kept) : nullptr;
            if (geometry) set->Add(geometry);
        }
        if (i % step == 0) {
            ++posted;
            int percent = posted * kProgressPercentStep;
            if (percent > kProgressPercentMax) percent = kProgressPercentMax;
            // Never waits; a refused post is of no concern to the load.
            PostWindowMessage(window, kLoadProgressMessage, static_cast<std::uintptr_t>(percent),
                              &m_name);
        }
    }

    SHPSetFastModeReadObject(m_handle, 0);
    m_loaded = true;
    return set->GetCount();
}
