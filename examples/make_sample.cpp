// Writes the bundled sample: a small block of building footprints with HEIGHT and FLOORS.
// Usage: make-sample DIR   (writes DIR/buildings.shp, .shx, .dbf and .prj)
#include <cstdio>
#include <string>
#include <vector>

#include "tools/shapewriter.h"

using shapewriter::Field;
using shapewriter::Rectangle;
using shapewriter::Reversed;
using shapewriter::Ring;
using shapewriter::Row;
using shapewriter::Shape;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample DIR\n");
        return 2;
    }
    const std::string base = std::string(argv[1]) + "/buildings";

    // A 6 x 5 grid of blocks around a centre at 126.9780 E, 37.5665 N; about 40 m apart.
    const double lon0 = 126.9780, lat0 = 37.5665, step = 0.0005, size = 0.0003;
    std::vector<Shape> shapes;
    std::vector<Row> rows;
    char text[32];
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 6; ++i) {
            const int n = j * 6 + i;
            const double x = lon0 + i * step, y = lat0 + j * step;
            Shape shape;
            if (n == 7) {
                // A block with a courtyard: the hole runs counter-clockwise.
                shape.parts.push_back(Rectangle(x, y, x + size, y + size));
                shape.parts.push_back(
                    Reversed(Rectangle(x + size / 3, y + size / 3, x + 2 * size / 3, y + 2 * size / 3)));
            } else if (n == 20) {
                // One building of two wings that do not touch.
                shape.parts.push_back(Rectangle(x, y, x + size / 2.5, y + size));
                shape.parts.push_back(Rectangle(x + size / 1.6, y, x + size, y + size));
            } else if (n % 5 == 3) {
                // An L-shaped footprint, clockwise.
                shape.parts.push_back(Ring{{x, y},
                                           {x, y + size},
                                           {x + size / 2, y + size},
                                           {x + size / 2, y + size / 2},
                                           {x + size, y + size / 2},
                                           {x + size, y},
                                           {x, y}});
            } else {
                shape.parts.push_back(Rectangle(x, y, x + size * (0.7 + 0.05 * (n % 7)), y + size));
            }
            shapes.push_back(shape);
            const int floors = 2 + (n * 7) % 23;
            Row row;
            std::snprintf(text, sizeof text, "%.2f", floors * 3.2 + (n % 3) * 0.35);
            row.push_back(text);
            row.push_back(std::to_string(floors));
            std::snprintf(text, sizeof text, "Building %02d", n + 1);
            row.push_back(text);
            rows.push_back(row);
        }
    }

    const std::vector<Field> fields = {
        {"HEIGHT", 'N', 10, 2}, {"FLOORS", 'N', 3, 0}, {"NAME", 'C', 20, 0}};
    if (!shapewriter::WriteShapes(base + ".shp", shapewriter::kPolygon, shapes) ||
        !shapewriter::WriteTable(base + ".dbf", fields, rows) ||
        !shapewriter::WriteText(base + ".prj", shapewriter::kWgs84Prj)) {
        std::fprintf(stderr, "make-sample: cannot write %s\n", base.c_str());
        return 1;
    }
    std::printf("wrote %s.shp with %zu buildings\n", base.c_str(), shapes.size());
    return 0;
}
