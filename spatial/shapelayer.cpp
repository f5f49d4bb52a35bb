#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A record of its own from shapelib's fast-mode record: header values, part starts, x and y.
// A record of one part starting at 0 keeps no part starts at all (the geometry reads a null
// array as that), which saves an allocation for nearly every building.
SHPObject* KeepXY(const SHPObject& from) {
    SHPObject* to = static_cast<SHPObject*>(std::malloc(sizeof(SHPObject)));
    if (!to) return nullptr;
    *to = from;
    to->bFastModeReadObject = 0;
    to->padfZ = nullptr;
    to->padfM = nullptr;
    to->panPartType = nullptr;
    const bool onePartAtZero = from.nParts == 1 && from.panPartStart && from.panPartStart[0] == 0;
    const std::size_t parts = from.nParts > 0 && !onePartAtZero ? static_cast<std::size_t>(from.nParts) : 0;
    const std::size_t n = from.nVertices > 0 ? static_cast<std::size_t>(from.nVertices) : 0;
    to->panPartStart = parts ? static_cast<int*>(std::malloc(parts * sizeof(int))) : nullptr;
    to->padfX = n ? static_cast<double*>(std::malloc(n * sizeof(double))) : nullptr;
    to->padfY = n ? static_cast<double*>(std::malloc(n * sizeof(double))) : nullptr;
    if ((parts && !to->panPartStart) || (n && (!to->padfX || !to->padfY))) {
        SHPDestroyObject(to);
        return nullptr;
    }
    if (parts) std::memcpy(to->panPartStart, from.panPartStart, parts * sizeof(int));
    if (n) {
        std::memcpy(to->padfX, from.padfX, n * sizeof(double));
        std::memcpy(to->padfY, from.padfY, n * sizeof(double));
    }
    return to;
}

}  // namespace

CShapeLayer::CShapeLayer(const std::string& name, const std::string& path)
    : CVectorLayer(name, path, kShapefileFormat) {}

// The file goes first; the shape records the bases then delete don't depend on it.
CShapeLayer::~CShapeLayer() {
    if (m_handle) SHPClose(m_handle);
}

bool CShapeLayer::IsLoaded() { return m_loaded; }

// A layer opened again starts afresh: the earlier file, set and load are let go first.
bool CShapeLayer::Open(bool*, WindowHandle, bool) {
    if (m_handle) {
        SHPClose(m_handle);
        m_handle = nullptr;
    }
    SetContent(nullptr);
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
    const int kind = set->GetGeometryKind();
    const int count = m_handle->nRecords;
    if (count > 0) set->Reserve(static_cast<std::size_t>(count));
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
            SHPObject* kept = KeepXY(*shape);
            SHPDestroyObject(shape);
            if (kept) set->Add(new CShapeGeometry(i, kind, kept));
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
