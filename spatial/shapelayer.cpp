#include <cstdint>
#include <memory>
#include <string>

#include <shapefil.h>

#include "common/fileutil.h"
#include "platform/window.h"
#include "platform/processors.h"
#include "spatial/shapeguard.h"
#include "spatial/shapeloader.h"
#include "spatial/shapeio.h"
#include "spatial/sources.h"

namespace {

// Shapefile layers carry format code 1.
constexpr int kShapefileFormat = 1;

// A layer read by two threads: enough records that the second one pays for its start.
constexpr int kTwoReadersFrom = 8 * CChunkReader::kChunk;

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
    m_chunkStore.Release();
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
// progress messages depend on the record index only, so they come out the same. A large
// layer, where the process has a processor to spare, is read by two threads, every other
// chunk of records each; the geometries are still added, and the progress posted, here and
// in record order.
int CShapeLayer::Load(GeoRect*, bool* stop, WindowHandle window, bool) {
    // Only Open makes the content set, and it is always a COwnedGeometrySet.
    COwnedGeometrySet* set = static_cast<COwnedGeometrySet*>(m_content);
    if (!set || !m_handle) return 0;
    if (m_loaded) return set->GetCount();

    set->Clear();
    m_store.Release();
    m_chunkStore.Release();
    const int kind = set->GetGeometryKind();
    const int count = m_handle->nRecords;
    const bool twoReaders = count >= kTwoReadersFrom && ProcessorsAvailable() > 1;
    if (count > 0) {
        set->Reserve(static_cast<std::size_t>(count));
        // One mapping takes the whole layer; room left unused costs no memory.
        const std::size_t bytes = CShapeStore::BytesForLayer(static_cast<std::size_t>(count), m_handle->nFileSize);
        m_store.Reserve(bytes);
        if (twoReaders) m_chunkStore.Reserve(bytes);
    }
    int step = count / kProgressMessages;
    if (step == 0) step = 1;

    CRecordReader reader(m_handle, m_store, kind);
    std::unique_ptr<CChunkReader> chunks;
    if (twoReaders) chunks = std::make_unique<CChunkReader>(m_path, count, kind, m_chunkStore);
    std::vector<CShapeGeometry*> taken;  // the geometries of the chunk the other thread read
    bool fromTaken = false;
    int posted = 0;
    for (int i = 0; i < count; ++i) {
        if (stop && *stop) break;
        const int within = i % CChunkReader::kChunk;
        if (within == 0) {
            const int chunk = i / CChunkReader::kChunk;
            fromTaken = chunks && CChunkReader::IsItsChunk(chunk) && chunks->Take(chunk, taken);
        }
        CShapeGeometry* geometry = nullptr;
        if (fromTaken) {
            geometry = taken[static_cast<std::size_t>(within)];
            taken[static_cast<std::size_t>(within)] = nullptr;
        } else {
            geometry = reader.Read(i);
        }
        if (geometry) set->Add(geometry);
        if (i % step == 0) {
            ++posted;
            int percent = posted * kProgressPercentStep;
            if (percent > kProgressPercentMax) percent = kProgressPercentMax;
            // Never waits; a refused post is of no concern to the load.
            PostWindowMessage(window, kLoadProgressMessage, static_cast<std::uintptr_t>(percent),
                              &m_name);
        }
    }
    // A stopped load leaves the rest of a taken chunk unadded.
    for (CShapeGeometry* geometry : taken) delete geometry;
    chunks.reset();

    m_loaded = true;
    return set->GetCount();
}
