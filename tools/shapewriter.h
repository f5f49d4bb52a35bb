#pragma once
// Writes small shapefiles with shapelib's own writing functions. Used to make the bundled
// sample, the test fixtures, the fuzzing seeds and the benchmark cities.
#include <string>
#include <vector>

#include "common/geotypes.h"

namespace shapewriter {

using Ring = std::vector<GeoPoint>;

// One shape record: its parts in stored order. A shape without parts and vertices is
// written as a null shape.
struct Shape {
    std::vector<Ring> parts;
};

// One dBASE column: type letter 'C', 'N', 'F', 'D' or 'L'.
struct Field {
    std::string name;
    char type = 'C';
    int width = 10;
    int decimals = 0;
};

// One row: one text per column, written as it stands (an empty text is a null value).
using Row = std::vector<std::string>;

// shapelib shape type codes used here.
constexpr int kPoint = 1;
constexpr int kArc = 3;
constexpr int kPolygon = 5;
constexpr int kMultiPoint = 8;
constexpr int kPolygonZ = 15;

// Writes path (.shp) with its .shx; false when shapelib refuses.
bool WriteShapes(const std::string& shpPath, int shapeType, const std::vector<Shape>& shapes);

// Writes a dBASE table; false when shapelib refuses.
bool WriteTable(const std::string& dbfPath, const std::vector<Field>& fields,
                const std::vector<Row>& rows);

// Writes a text file (a .prj, say); false on failure.
bool WriteText(const std::string& path, const std::string& text);

// The ESRI WKT of WGS84 longitude/latitude.
extern const char* const kWgs84Prj;

// A closed axis-aligned rectangle ring, clockwise (an outer ring).
Ring Rectangle(double minX, double minY, double maxX, double maxY);
// The same ring counter-clockwise (a hole).
Ring Reversed(Ring ring);

}  // namespace shapewriter
