#pragma once
// Plain value types shared by the library and the front ends.

// A point in the units of the shapefile.
struct GeoPoint {
    double x = 0.0;
    double y = 0.0;
};

// An axis-aligned rectangle: minimum x, minimum y, maximum x, maximum y.
struct GeoRect {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};
