#pragma once
// The reading half of a shape layer's load: shape records turned into geometries kept in a
// store, on the loading thread, and for a large layer every other chunk of records on a
// thread of its own as well, through a second handle on the same file.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <shapefil.h>

#include "spatial/shapeguard.h"
#include "spatial/shapestore.h"

// Reads records of one open handle into geometries of one store. shapelib's fast read mode is
// on for the reader's life, so a record costs no allocation of shapelib's own.
class CRecordReader {
public:
    CRecordReader(SHPHandle shp, CShapeStore& store, int kind);
    ~CRecordReader();
    CRecordReader(const CRecordReader&) = delete;
    CRecordReader& operator=(const CRecordReader&) = delete;

    // The geometry of record i with id i; null when the record cannot be read (it fails the
    // guard or shapelib's read) or kept (the store has no memory).
    CShapeGeometry* Read(int i);

private:
    SHPHandle m_shp;
    CShapeStore& m_store;
    int m_kind;
    // shapelib trusts a damaged record's offsets and counts further than is safe; the guard
    // looks at each record in the file first.
    CShapeGuard m_guard;
};

// Reads the odd chunks of a layer's records (chunk c holds the records from c * kChunk) on a
// thread of its own, a few chunks ahead of the loader, which reads the even ones and takes
// the odd ones in their turn, so geometries still reach the set in record order.
class CChunkReader {
public:
    static constexpr int kChunk = 2048;
    static bool IsItsChunk(int chunk) { return chunk % 2 == 1; }

    // Starts reading the file at path, a layer of count records of the given kind, into store.
    CChunkReader(const std::string& path, int count, int kind, CShapeStore& store);
    // Stops the thread; the geometries read and not taken are deleted.
    ~CChunkReader();
    CChunkReader(const CChunkReader&) = delete;
    CChunkReader& operator=(const CChunkReader&) = delete;

    // Waits for the chunk (one of this reader's, taken in order) and hands over its
    // geometries, a null one for each record that could not be read. False when this reader
    // could not open the file: the loader then reads the chunk itself.
    bool Take(int chunk, std::vector<CShapeGeometry*>& geometries);

private:
    static constexpr int kLead = 4;  // chunks read ahead
    struct Slot {
        std::vector<CShapeGeometry*> geometries;
        int chunk = -1;  // the chunk the geometries are of, once ready
    };
    void Run(const std::string& path, int count, int kind, CShapeStore& store);

    std::vector<Slot> m_slots;  // this reader's k-th chunk at k % kLead
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_taken = 0;  // chunks the loader has taken; under m_mutex
    bool m_stop = false;
    bool m_failed = false;
    std::thread m_thread;
};
