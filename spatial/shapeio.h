#pragma once
// Opening shapelib handles for reading through our own I/O hooks, so that shapelib never
// prints to standard error behind the library's back.
#include <shapefil.h>

#include <string>


// SHPOpen(path, "rb") through the quiet hooks; null when shapelib cannot open it.
SHPHandle OpenShapeForReading(const std::string& path);
// DBFOpen(path, "rb") through the quiet hooks; null when shapelib cannot open it.
DBFHandle OpenTableForReading(const std::string& path);
