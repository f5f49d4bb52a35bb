#include "spatial/detail/shapestore.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>

// Linux 5.14 and later fault a range in with one call; older kernels refuse the advice and
// the pages come in one fault at a time, as they would anyway.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Mappings start on a huge-page boundary and are asked to use huge pages, so a layer of
// many megabytes takes a handful of page faults instead of one per 4 KiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// The least mapping taken once the reserved one is full.
constexpr std::size_t kMinMapping = std::size_t{4} << 20;

constexpr std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

// A private anonymous mapping of size bytes (a multiple of kHugePage) at a kHugePage
// boundary; null when the system gives none.
char* MapAligned(std::size_t size) {
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* const start = static_cast<char*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    char* const base = start + (RoundUp(address, kHugePage) - address);
    char* const end = base + size;
    if (base > start) ::munmap(start, static_cast<std::size_t>(base - start));
    if (start + size + kHugePage > end) ::munmap(end, static_cast<std::size_t>(start + size + kHugePage - end));
#ifdef MADV_HUGEPAGE
    // Only advice: without transparent huge pages the mapping works with small pages.
    ::madvise(base, size, MADV_HUGEPAGE);
#endif
    return base;
}

}  // namespace

CShapeStore::~CShapeStore() { Release(); }

std::size_t CShapeStore::RoundedSize(std::size_t bytes) { return bytes == 0 ? 8 : RoundUp(bytes, 8); }

std::size_t CShapeStore::RecordBytes(std::size_t parts, std::size_t vertices) {
    return RoundUp(sizeof(CStoredShapeGeometry), 8) + RoundUp(parts * sizeof(int), 8) + 2 * vertices * sizeof(double);
}

// A record keeps no more vertices and parts than the file holds, each in as many bytes as
// there, and the smallest record in the file (a header and a type) is 12 bytes; a geometry
// and its arrays here take at most that much more than its record does there.
std::size_t CShapeStore::BytesForLayer(std::size_t records, std::size_t fileBytes) {
    constexpr std::size_t kSmallestFileRecord = 12;
    const std::size_t perRecord = RecordBytes(0, 0) - kSmallestFileRecord;
    return records * perRecord + fileBytes;
}

void CShapeStore::Reserve(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(m_end - m_next)) AddMapping(bytes);
}

void CShapeStore::Release() {
    for (const Mapping& mapping : m_mappings) ::munmap(mapping.base, mapping.size);
    m_mappings.clear();
    m_next = m_end = m_populated = nullptr;
}

bool CShapeStore::Holds(const void* block) const {
    const char* const at = static_cast<const char*>(block);
    for (const Mapping& mapping : m_mappings) {
        if (at >= mapping.base && at < mapping.base + mapping.size) return true;
    }
    return false;
}

bool CShapeStore::AddMapping(std::size_t bytes) {
    const std::size_t size = RoundUp(bytes < kMinMapping ? kMinMapping : bytes, kHugePage);
    if (size < bytes) return false;  // the rounding overflowed
    char* const base = MapAligned(size);
    if (!base) return false;
    // The rest of the mapping before is left unused: records are small next to a mapping.
    m_mappings.push_back({base, size});
    m_next = m_populated = base;
    m_end = base + size;
    return true;
}

void CShapeStore::Populate(char* need) {
    while (m_populated < need) {
        const std::size_t step = static_cast<std::size_t>(m_end - m_populated) < kHugePage
                                     ? static_cast<std::size_t>(m_end - m_populated)
                                     : kHugePage;
        // Refused advice costs nothing: the writes then fault the pages in themselves.
        ::madvise(m_populated, step, MADV_POPULATE_WRITE);
        m_populated += step;
    }
}

void* CShapeStore::Allocate(std::size_t bytes) {
    bytes = RoundedSize(bytes);
    if (bytes > static_cast<std::size_t>(m_end - m_next) && !AddMapping(bytes)) return nullptr;
    char* const block = m_next;
    m_next += bytes;
    Populate(m_next);
    return block;
}

CStoredShapeGeometry* CShapeStore::Keep(int id, int kind, const SHPObject& from) {
    const bool onePartAtZero = from.nParts == 1 && from.panPartStart && from.panPartStart[0] == 0;
    const std::size_t parts = from.nParts > 0 && !onePartAtZero ? static_cast<std::size_t>(from.nParts) : 0;
    const std::size_t n = from.nVertices > 0 ? static_cast<std::size_t>(from.nVertices) : 0;
    char* block = static_cast<char*>(Allocate(RecordBytes(parts, n)));
    if (!block) return nullptr;
    char* const at = block;
    block += RoundUp(sizeof(CStoredShapeGeometry), 8);

    ShapeXY xy;
    xy.parts = from.nParts;
    xy.vertices = from.nVertices;
    xy.box = GeoRect{from.dfXMin, from.dfYMin, from.dfXMax, from.dfYMax};
    if (parts) {
        xy.partStarts = reinterpret_cast<int*>(block);
        std::memcpy(xy.partStarts, from.panPartStart, parts * sizeof(int));
        block += RoundUp(parts * sizeof(int), 8);
    }
    if (n) {
        xy.x = reinterpret_cast<double*>(block);
        xy.y = xy.x + n;
        std::memcpy(xy.x, from.padfX, n * sizeof(double));
        std::memcpy(xy.y, from.padfY, n * sizeof(double));
    }
    return ::new (at) CStoredShapeGeometry(id, kind, xy);
}

CShapeStore& CStoredGeometrySet::Store(std::size_t k) {
    while (m_stores.size() <= k) m_stores.push_back(std::make_unique<CShapeStore>());
    return *m_stores[k];
}

void CStoredGeometrySet::Clear() {
    const std::size_t count = m_foreign ? static_cast<std::size_t>(GetCount()) : 0;
    m_foreign = false;
    for (std::size_t i = 0; i < count; ++i) {
        CFeature* feature = At(i);
        bool stored = false;
        for (const std::unique_ptr<CShapeStore>& store : m_stores) stored = stored || store->Holds(feature);
        if (!stored) delete feature;
    }
    Forget();
}

void CStoredGeometrySet::ClearAndRelease() {
    Clear();
    for (const std::unique_ptr<CShapeStore>& store : m_stores) store->Release();
}
