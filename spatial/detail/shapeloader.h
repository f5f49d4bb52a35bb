#pragma once
// The reading half of a shape layer's load: shape records turned into geometries kept in the
// set's stores, chunk by chunk, on the loading thread and, for a large layer, on more threads,
// each with a handle of its own on the same file. Geometries reach the set in record order.
#include <functional>
#include <string>

#include "platform/window.h"
#include "spatial/leftout.h"
#include "spatial/detail/shapeguard.h"
#include "spatial/detail/shapehandles.h"
#include "spatial/detail/shapestore.h"

// Reads records of one open handle into geometries of one store. shapelib's fast read mode is
// on for the reader's life, so a record costs no allocation of shapelib's own.
class CRecordReader {
public:
    CRecordReader(SHPHandle shp, CShapeStore& store, int kind);
    ~CRecordReader();
    CRecordReader(const CRecordReader&) = delete;
    CRecordReader& operator=(const CRecordReader&) = delete;

    // The geometry of record i with id i; null when the record cannot be read (it fails the
    // guard or shapelib's read) or kept (the store has no memory), and fault then says why.
    CStoredShapeGeometry* Read(int i, const char*& fault);
    // True once a record was left unread or unkept for want of memory: the store had none,
    // or shapelib had none for the record.
    bool OutOfMemory() const { return m_outOfMemory; }

private:
    SHPHandle m_shp;
    CShapeStore& m_store;
    int m_kind;
    // shapelib trusts a damaged record's offsets and counts further than is safe; the guard
    // looks at each record in the file first.
    CShapeGuard m_guard;
    bool m_outOfMemory = false;
};

// How one load reports its progress: about twenty messages, 5 percent each, whatever the
// layer's size, to window with the layer's name as lParam.
struct LoadProgress {
    WindowHandle window = nullptr;
    const std::string* name = nullptr;
    // When given, hears the set's count each time a chunk of records has joined it, on the
    // thread that adds them.
    const std::function<void(int)>* added = nullptr;
};

// Reads every record of shp into set (empty, its stores released) in record order and
// answers how many were added; a record that cannot be read is left out. Stops before the
// record at which *stop is found set; leftOut gets the records that could not be read, in
// record order. With an againPath (the path shp was opened at), a layer of many records is
// read by up to threads threads, this one among them, the others each through a handle of its
// own on the same file, taking chunks of records in turn; the result is the same however many.
// Memory that runs out for a record's store or inside shapelib sets *outOfMemory (when given)
// and ends the reading: the set then holds less than the file does. Memory that runs out
// elsewhere throws std::bad_alloc.
int LoadShapes(SHPHandle shp, CStoredGeometrySet& set, const LoadProgress& progress, const bool* stop,
               unsigned threads, CLeftOutLog& leftOut, bool* outOfMemory = nullptr);
