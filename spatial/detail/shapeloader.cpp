#include "spatial/detail/shapeloader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/orderedwork.h"
#include "common/stopflag.h"
#include "spatial/detail/shapeio.h"
#include "spatial/sources.h"

CRecordReader::CRecordReader(SHPHandle shp, CShapeStore& store, int kind)
    : m_shp(shp), m_store(store), m_kind(kind), m_guard(shp) {
    SHPSetFastModeReadObject(m_shp, 1);
}

CRecordReader::~CRecordReader() { SHPSetFastModeReadObject(m_shp, 0); }

namespace {

constexpr const char* kNotRead = "shapelib cannot read it";
constexpr const char* kNoMemory = "memory ran out";

}  // namespace

CStoredShapeGeometry* CRecordReader::Read(int i, const char*& fault) {
    fault = m_guard.Fault(i);
    if (fault) return nullptr;
    TakeOutOfMemory();
    SHPObject* shape = SHPReadObject(m_shp, i);
    if (!shape) {
        fault = kNotRead;
        // A record the guard let through that shapelib could not allocate for is no damaged one.
        if (TakeOutOfMemory()) {
            m_outOfMemory = true;
            fault = kNoMemory;
        }
        return nullptr;
    }
    CStoredShapeGeometry* geometry = m_store.Keep(i, m_kind, *shape);
    SHPDestroyObject(shape);
    // Null from the store means no memory.
    if (!geometry) {
        fault = kNoMemory;
        m_outOfMemory = true;
    }
    return geometry;
}

namespace {

// Records per chunk: the unit of work a reading thread takes.
constexpr int kChunk = 2048;
// Chunks read and not yet added at once, beyond two for each reading thread: enough that no
// reader waits for the adding.
constexpr std::size_t kChunksBeside = 2;
// Chunks a reading thread beside the loading one is there for at least: enough records that
// it pays for its start and its handle. A layer of fewer than twice that is read by one thread.
constexpr int kChunksPerReader = 4;

constexpr int kProgressMessages = 20;
constexpr int kProgressPercentStep = 5;
constexpr int kProgressPercentMax = 100;

struct Chunk {
    int begin = 0;
    int end = 0;
    std::vector<CStoredShapeGeometry*> geometries;  // one per record, null where none was read
    std::vector<const char*> faults;          // why, for each null geometry
};

// Each reading thread's handle and store; handles[k] and store k go to the k-th thread that
// asks, so no two threads share either.
struct Readers {
    std::vector<SHPHandle> handles;
    CStoredGeometrySet* set;
    int kind;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> outOfMemory{false};  // a reader met no memory: the rest is not read
};

// Adds the chunks' geometries to the set in record order and posts the progress, as a load of
// one record at a time would.
class CAdder {
public:
    CAdder(CStoredGeometrySet& set, const LoadProgress& progress, const bool* stop, int count, CLeftOutLog& leftOut)
        : m_set(set), m_progress(progress), m_stop(stop), m_leftOut(leftOut), m_step(count / kProgressMessages) {
        if (m_step == 0) m_step = 1;
    }

    void Add(Chunk& chunk) {
        for (int i = chunk.begin; i < chunk.end; ++i) {
            CStoredShapeGeometry*& geometry = chunk.geometries[static_cast<std::size_t>(i - chunk.begin)];
            if (m_stopped || StopRequested(m_stop)) {
                // A stopped load leaves the rest unadded; their memory is the store's.
                m_stopped = true;
                delete geometry;
                geometry = nullptr;
                continue;
            }
            if (geometry) {
                m_set.AddStored(geometry);
            } else {
                m_leftOut.Add(i, chunk.faults[static_cast<std::size_t>(i - chunk.begin)]);
            }
            geometry = nullptr;
            if (i % m_step == 0) {
                ++m_posted;
                int percent = m_posted * kProgressPercentStep;
                if (percent > kProgressPercentMax) percent = kProgressPercentMax;
                // Never waits; a refused post is of no concern to the load.
                PostWindowMessage(m_progress.window, kLoadProgressMessage, static_cast<std::uintptr_t>(percent),
                                  m_progress.name);
            }
        }
        if (m_progress.added) (*m_progress.added)(m_set.GetCount());
    }

private:
    CStoredGeometrySet& m_set;
    LoadProgress m_progress;
    const bool* m_stop;
    CLeftOutLog& m_leftOut;
    int m_step;
    int m_posted = 0;
    bool m_stopped = false;
};

}  // namespace

int LoadShapes(SHPHandle shp, CStoredGeometrySet& set, const LoadProgress& progress, const bool* stop,
               unsigned threads, CLeftOutLog& leftOut, bool* outOfMemory) {
    set.ClearAndRelease();
    leftOut.Clear();
    const int count = shp->nRecords;
    if (count <= 0) return 0;
    const int kind = set.GetGeometryKind();

    // Every other thread reads through a twin of this handle: the same open file and index.
    const unsigned worthIt = static_cast<unsigned>(count / (kChunksPerReader * kChunk));
    const unsigned wanted = std::max(1u, std::min(threads, worthIt));
    std::vector<ShpTwinPtr> twins;
    Readers readers;
    readers.handles.push_back(shp);
    while (readers.handles.size() < wanted) {
        ShpTwinPtr twin = TwinOfShape(shp);
        if (!twin) break;
        readers.handles.push_back(twin.get());
        twins.push_back(std::move(twin));
    }
    readers.set = &set;
    readers.kind = kind;

    set.Reserve(static_cast<std::size_t>(count));
    // One mapping each takes the whole layer, however the chunks fall to the threads; room
    // left unused costs no memory.
    const std::size_t bytes = CShapeStore::BytesForLayer(static_cast<std::size_t>(count),
                                                         static_cast<std::size_t>(shp->nFileSize));
    for (std::size_t k = 0; k < readers.handles.size(); ++k) set.Store(k).Reserve(bytes);

    CAdder adder(set, progress, stop, count, leftOut);
    auto makeReader = [&readers] {
        std::size_t k = readers.next.fetch_add(1);
        if (k >= readers.handles.size()) k = 0;  // never: one thread per handle at most
        return std::make_unique<CRecordReader>(readers.handles[k], readers.set->Store(k), readers.kind);
    };
    auto read = [&readers](Chunk& chunk, std::unique_ptr<CRecordReader>& reader) {
        chunk.geometries.clear();
        chunk.faults.clear();
        for (int i = chunk.begin; i < chunk.end; ++i) {
            const char* fault = "memory ran out";
            chunk.geometries.push_back(readers.outOfMemory ? nullptr : reader->Read(i, fault));
            chunk.faults.push_back(fault);
            if (reader->OutOfMemory()) readers.outOfMemory = true;
        }
    };
    auto add = [&adder](Chunk& chunk) { adder.Add(chunk); };
    {
        const auto workers = static_cast<unsigned>(readers.handles.size() - 1);
        COrderedWork<Chunk, std::unique_ptr<CRecordReader>> work(workers, 2 * std::size_t{workers + 1} + kChunksBeside,
                                                               makeReader, read, add);
        for (int begin = 0; begin < count; begin += kChunk) {
            if (StopRequested(stop) || readers.outOfMemory) break;
            Chunk& chunk = work.Next();
            chunk.begin = begin;
            chunk.end = count - begin < kChunk ? count : begin + kChunk;
            work.Submit();
        }
        work.Finish();
    }
    if (outOfMemory) *outOfMemory = readers.outOfMemory;
    return set.GetCount();
}
