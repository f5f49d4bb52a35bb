#pragma once
// Opening shapelib handles for reading through our own I/O hooks, so that shapelib never
// prints to standard error behind the library's back, and reads go through a window of the
// file's bytes instead of a system call per record.
#include <string>

#include "spatial/detail/shapehandles.h"

// SHPOpen(path, "rb") through the quiet hooks, reading the very file at path and the index
// beside it in whichever case its extension is spelled (ShapefilePaths); null when shapelib
// cannot open them. Only regular files open, and an open never waits.
ShpHandlePtr OpenShapeForReading(const std::string& path);
// Another handle on the very records `open` reads, for reading on another thread: the same
// open .shp file (whatever lies at its path now) through a descriptor of its own, and the
// same index, shared rather than read again. `open` must have been opened by
// OpenShapeForReading and must outlive the twin. Null when no memory or descriptor is left.
struct ShpTwinCloser {
    void operator()(SHPInfo* twin) const;
};
using ShpTwinPtr = std::unique_ptr<SHPInfo, ShpTwinCloser>;
ShpTwinPtr TwinOfShape(SHPHandle open);
// DBFOpen(path, "rb") through the quiet hooks, reading the very file at path (and the .cpg
// beside it in any case); null when shapelib cannot open it.
DbfHandlePtr OpenTableForReading(const std::string& path);
// True when an open or a read through these hooks on this thread met no memory (shapelib
// then answers null, as for a damaged file) since the last call; the note is taken.
bool TakeOutOfMemory();
