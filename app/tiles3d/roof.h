#pragma once
// A flat polygon (an outer ring and its holes) cut into triangles, for a building's roof and
// floor. A strictly convex ring without holes, the commonest footprint, is a fan; another
// small ring without holes is clipped ear by ear, and so is a small outer ring with
// courtyards when the rings are simple, touch nowhere and nest as holes should (each hole is
// bridged into the outer ring first); every other polygon, and one the ears do not cut
// cleanly, goes through the GLU tessellator (SGI's sweep-line tessellator as Mesa keeps it),
// which takes crossings, rings inside holes and collinear or repeated vertices. The GLU
// tessellator costs about 3.4 microseconds a footprint, ten times the others.
#include <cstdint>
#include <vector>

struct GLUtesselator;

// A vertex the tessellator makes where rings cross: a weighted sum of up to four others
// (ring vertices or earlier new ones).
struct RoofVertexMix {
    std::uint32_t source[4];
    double weight[4];
};

// Reuses the tessellator and its buffers from polygon to polygon; one per thread.
class CRoofTriangulator {
public:
    CRoofTriangulator();
    ~CRoofTriangulator();
    CRoofTriangulator(const CRoofTriangulator&) = delete;
    CRoofTriangulator& operator=(const CRoofTriangulator&) = delete;

    // Triangulates the rings of one polygon, ring r holding the vertices from starts[r] up to
    // starts[r + 1] of x and y, open (no closing vertex), in either direction; the region is
    // what an odd number of rings encloses. Appends index triples, counter-clockwise with y
    // up, to triangles. Where rings cross, the tessellator makes new vertices: they are
    // appended to extra and numbered from starts[rings] on (where it merges vertices that
    // lie on one another, one of them is used). False when the tessellator gave up;
    // triangles then holds what it gave before.
    bool Triangulate(const double* x, const double* y, const int* starts, int rings,
                     std::vector<std::uint32_t>& triangles, std::vector<RoofVertexMix>& extra);

    // What one call collects from the tessellator's callbacks.
    struct Run;

private:
    GLUtesselator* m_tess;
    std::vector<double> m_xyz;  // the vertices as GLU takes them
    std::vector<int> m_ring;    // the vertices not yet clipped
};

// Twice the signed area of triangle (a, b, c): positive counter-clockwise with y up.
inline double TwiceTriangleArea(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
