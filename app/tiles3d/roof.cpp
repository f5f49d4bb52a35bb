#include "app/tiles3d/roof.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

// What one call of Triangulate collects from the tessellator's callbacks.
struct CRoofTriangulator::Run {
    std::vector<std::uint32_t>* triangles;
    std::vector<RoofVertexMix>* extra;
    const double* xyz;       // the rings' vertices as GLU has them
    std::uint32_t vertices;  // the rings' vertex count: new vertices are numbered after them
    bool failed = false;
};

namespace {

// GLU hands vertices back as the void* given for them: the index plus one, as an integer, so
// that no vertex is a null pointer (which GLU gives for a missing one).
void* AsData(std::uintptr_t index) { return reinterpret_cast<void*>(index + 1); }
std::uint32_t IndexOf(void* data) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data) - 1); }

void GLAPIENTRY OnVertex(void* vertex, void* run) {
    static_cast<CRoofTriangulator::Run*>(run)->triangles->push_back(IndexOf(vertex));
}

// With an edge-flag callback GLU gives separate triangles only, never fans or strips.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEnd(void*) {}

void GLAPIENTRY OnError(GLenum, void* run) { static_cast<CRoofTriangulator::Run*>(run)->failed = true; }

// A vertex where edges meet: one of the ring vertices it lies on (GLU merges vertices that
// coincide), else a new one mixed from those it lies between.
void GLAPIENTRY OnCombine(GLdouble coords[3], void* sources[4], GLfloat weights[4], void** out, void* data) {
    auto* run = static_cast<CRoofTriangulator::Run*>(data);
    for (int k = 0; k < 4; ++k) {
        if (!sources[k]) continue;
        const std::uint32_t i = IndexOf(sources[k]);
        if (i < run->vertices && run->xyz[3 * i] == coords[0] && run->xyz[3 * i + 1] == coords[1]) {
            *out = sources[k];
            return;
        }
    }
    RoofVertexMix mix{};
    for (int k = 0; k < 4; ++k) {
        mix.source[k] = sources[k] ? IndexOf(sources[k]) : 0;
        mix.weight[k] = sources[k] ? weights[k] : 0.0;
    }
    *out = AsData(run->vertices + run->extra->size());
    run->extra->push_back(mix);
}

using Callback = void(GLAPIENTRY*)();

// True when the single ring turns the same way at every vertex, never straight on, and goes
// round once (its x direction turns back twice at most, which a pentagram's does not): a
// fan from its first vertex then covers it exactly. turn gets the direction (1 or -1).
bool StrictlyConvex(const double* x, const double* y, int begin, int end, int& turn) {
    const int n = end - begin;
    if (n < 3) return false;
    turn = 0;
    int flips = 0, lastDx = 0;
    for (int i = 0; i < n; ++i) {
        const int a = begin + i, b = begin + (i + 1) % n, c = begin + (i + 2) % n;
        const double cross = TwiceTriangleArea(x[a], y[a], x[b], y[b], x[c], y[c]);
        const int sign = cross > 0.0 ? 1 : cross < 0.0 ? -1 : 0;
        if (sign == 0 || (turn != 0 && sign != turn)) return false;
        turn = sign;
        const double dx = x[b] - x[a];
        const int dxSign = dx > 0.0 ? 1 : dx < 0.0 ? -1 : 0;
        if (dxSign != 0) {
            if (lastDx != 0 && dxSign != lastDx) ++flips;
            lastDx = dxSign;
        }
    }
    return flips <= 2;
}

// Rings up to this many vertices are clipped ear by ear; bigger ones go to the tessellator,
// whose sweep grows more slowly with the vertex count.
constexpr int kEarClippingMost = 32;

// True when q lies inside triangle (a, b, c), counter-clockwise, or on its border.
bool InTriangle(const double* x, const double* y, int a, int b, int c, int q) {
    return TwiceTriangleArea(x[a], y[a], x[b], y[b], x[q], y[q]) >= 0.0 &&
           TwiceTriangleArea(x[b], y[b], x[c], y[c], x[q], y[q]) >= 0.0 &&
           TwiceTriangleArea(x[c], y[c], x[a], y[a], x[q], y[q]) >= 0.0;
}

bool SamePoint(const double* x, const double* y, int a, int b) { return x[a] == x[b] && y[a] == y[b]; }

// Cuts a ring, given as the vertex numbers in its order (counter-clockwise), into triangles
// by clipping ears: a vertex where the ring turns left (strictly) and whose triangle holds no
// other vertex, not even on its border (a number the ring holds twice, where a hole is
// bridged in, is the same vertex). twice: twice the area the triangles must add up to. A
// simple ring always has such ears; one where none is left (repeated or collinear vertices
// that leave only flat corners), or whose triangles do not add up to its area (a ring that
// crosses itself), is not cut: false, and triangles is as it was.
bool ClipRing(const double* x, const double* y, std::vector<int>& ring, double twice,
              std::vector<std::uint32_t>& triangles) {
    const std::size_t before = triangles.size();
    double clipped = 0.0;
    std::size_t at = 0, sinceLastEar = 0;
    while (ring.size() > 3) {
        const std::size_t m = ring.size();
        const int a = ring[(at + m - 1) % m], b = ring[at], c = ring[(at + 1) % m];
        const double area = TwiceTriangleArea(x[a], y[a], x[b], y[b], x[c], y[c]);
        bool ear = area > 0.0;
        for (std::size_t k = 0; ear && k < m; ++k) {
            const int q = ring[k];
            if (q == a || q == b || q == c) continue;
            if (SamePoint(x, y, q, a) || SamePoint(x, y, q, b) || SamePoint(x, y, q, c) || InTriangle(x, y, a, b, c, q))
                ear = false;
        }
        if (ear) {
            triangles.push_back(static_cast<std::uint32_t>(a));
            triangles.push_back(static_cast<std::uint32_t>(b));
            triangles.push_back(static_cast<std::uint32_t>(c));
            clipped += area;
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(at));
            if (at >= ring.size()) at = 0;
            sinceLastEar = 0;
        } else {
            at = (at + 1) % m;
            if (++sinceLastEar > m) break;
        }
    }
    bool cut = ring.size() == 3;
    if (cut) {
        const int a = ring[0], b = ring[1], c = ring[2];
        const double area = TwiceTriangleArea(x[a], y[a], x[b], y[b], x[c], y[c]);
        cut = area > 0.0;
        clipped += area;
        triangles.push_back(static_cast<std::uint32_t>(a));
        triangles.push_back(static_cast<std::uint32_t>(b));
        triangles.push_back(static_cast<std::uint32_t>(c));
    }
    if (!cut || std::abs(clipped - twice) > 1e-9 * twice) {
        triangles.resize(before);
        return false;
    }
    return true;
}

// Twice the signed area of the ring from begin to end: positive counter-clockwise.
double TwiceRingArea(const double* x, const double* y, int begin, int end) {
    double twice = 0.0;
    for (int a = begin; a < end; ++a) {
        const int b = a + 1 < end ? a + 1 : begin;
        twice += TwiceTriangleArea(x[begin], y[begin], x[a], y[a], x[b], y[b]);
    }
    return twice;
}

// A single ring cut by clipping ears.
bool ClipEars(const double* x, const double* y, int begin, int end, std::vector<int>& ring,
              std::vector<std::uint32_t>& triangles) {
    const int n = end - begin;
    const double twice = TwiceRingArea(x, y, begin, end);
    if (twice == 0.0) return false;
    ring.clear();
    for (int i = 0; i < n; ++i) ring.push_back(twice > 0.0 ? begin + i : end - 1 - i);
    return ClipRing(x, y, ring, std::abs(twice), triangles);
}

int Sign(double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; }

// True when segments (a, b) and (c, d) have a point in common, their ends included.
bool SegmentsMeet(const double* x, const double* y, int a, int b, int c, int d) {
    const int abc = Sign(TwiceTriangleArea(x[a], y[a], x[b], y[b], x[c], y[c]));
    const int abd = Sign(TwiceTriangleArea(x[a], y[a], x[b], y[b], x[d], y[d]));
    const int cda = Sign(TwiceTriangleArea(x[c], y[c], x[d], y[d], x[a], y[a]));
    const int cdb = Sign(TwiceTriangleArea(x[c], y[c], x[d], y[d], x[b], y[b]));
    if (abc * abd > 0 || cda * cdb > 0) return false;
    if (abc != 0 || abd != 0 || cda != 0 || cdb != 0) return true;
    // On one line: they meet where their extents overlap.
    return std::max(std::min(x[a], x[b]), std::min(x[c], x[d])) <= std::min(std::max(x[a], x[b]), std::max(x[c], x[d])) &&
           std::max(std::min(y[a], y[b]), std::min(y[c], y[d])) <= std::min(std::max(y[a], y[b]), std::max(y[c], y[d]));
}

// The vertex after v in its ring.
int NextInRing(const int* starts, int ring, int v) { return v + 1 < starts[ring + 1] ? v + 1 : starts[ring]; }

// True when no two edges of the rings meet but where one follows the other in a ring, and
// those do not fold back along each other: every ring is simple and none touches another.
bool RingsApart(const double* x, const double* y, const int* starts, int rings) {
    for (int r = 0; r < rings; ++r) {
        for (int a = starts[r]; a < starts[r + 1]; ++a) {
            const int b = NextInRing(starts, r, a), c = NextInRing(starts, r, b);
            // A corner that turns straight back.
            if (TwiceTriangleArea(x[a], y[a], x[b], y[b], x[c], y[c]) == 0.0 &&
                (x[b] - x[a]) * (x[c] - x[b]) + (y[b] - y[a]) * (y[c] - y[b]) <= 0.0)
                return false;
            for (int s = r; s < rings; ++s) {
                for (int c2 = s == r ? a + 1 : starts[s]; c2 < starts[s + 1]; ++c2) {
                    const int d2 = NextInRing(starts, s, c2);
                    if (s == r && (c2 == b || d2 == a)) continue;  // neighbours share a vertex
                    if (SegmentsMeet(x, y, a, b, c2, d2)) return false;
                }
            }
        }
    }
    return true;
}

// True when point (px, py) lies inside the ring (crossing number); for a point on no edge.
bool InsideRing(const double* x, const double* y, int begin, int end, double px, double py) {
    bool inside = false;
    for (int a = begin, b = end - 1; a < end; b = a++) {
        if ((y[a] > py) != (y[b] > py) && px < x[b] + (py - y[b]) * (x[a] - x[b]) / (y[a] - y[b])) inside = !inside;
    }
    return inside;
}

// True when (px, py) lies in the region: inside an odd number of the rings.
bool InRegion(const double* x, const double* y, const int* starts, int rings, double px, double py) {
    bool inside = false;
    for (int r = 0; r < rings; ++r) inside ^= InsideRing(x, y, starts[r], starts[r + 1], px, py);
    return inside;
}

// An outer ring and its holes cut by clipping ears: each hole is joined to the ring by a
// bridge (an edge there and back) from its rightmost vertex to the nearest vertex it sees,
// and the one ring that makes is clipped. Only for rings that are simple, apart, and holes
// that lie inside the outer ring and outside one another: there the triangles, all turning
// counter-clockwise, cover what an odd number of rings encloses exactly. False when the
// rings are not such, or no bridge or no ear is found; triangles is then as it was.
bool ClipEarsWithHoles(const double* x, const double* y, const int* starts, int rings, std::vector<int>& ring,
                       std::vector<std::uint32_t>& triangles) {
    double twice = TwiceRingArea(x, y, starts[0], starts[1]);
    if (twice == 0.0 || !RingsApart(x, y, starts, rings)) return false;
    for (int h = 1; h < rings; ++h) {
        // Apart, a ring lies inside another exactly when one of its vertices does.
        const int v = starts[h];
        if (!InsideRing(x, y, starts[0], starts[1], x[v], y[v])) return false;
        for (int o = 1; o < rings; ++o)
            if (o != h && InsideRing(x, y, starts[o], starts[o + 1], x[v], y[v])) return false;
    }
    ring.clear();
    for (int i = starts[0]; i < starts[1]; ++i) ring.push_back(twice > 0.0 ? i : starts[0] + starts[1] - 1 - i);
    twice = std::abs(twice);
    std::vector<std::pair<int, int>> bridges;
    for (int h = 1; h < rings; ++h) {
        const int begin = starts[h], end = starts[h + 1];
        const double holeTwice = TwiceRingArea(x, y, begin, end);
        if (holeTwice == 0.0) return false;
        twice -= std::abs(holeTwice);
        int m = begin;
        for (int v = begin + 1; v < end; ++v)
            if (x[v] > x[m]) m = v;
        // The nearest vertex of the ring so far, held once, whose segment to m meets no edge
        // of any ring nor any bridge but at its two ends and runs through the region.
        std::size_t best = ring.size();
        double bestDistance = HUGE_VAL;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const int p = ring[k];
            const double distance = (x[p] - x[m]) * (x[p] - x[m]) + (y[p] - y[m]) * (y[p] - y[m]);
            if (distance >= bestDistance || std::count(ring.begin(), ring.end(), p) != 1) continue;
            bool clear = InRegion(x, y, starts, rings, (x[p] + x[m]) / 2.0, (y[p] + y[m]) / 2.0);
            for (int r = 0; clear && r < rings; ++r) {
                for (int a = starts[r]; clear && a < starts[r + 1]; ++a) {
                    const int b = NextInRing(starts, r, a);
                    if (a == p || b == p || a == m || b == m) {
                        // An edge from an end must not run along the bridge.
                        const int far = a == p || a == m ? b : a, near = far == b ? a : b;
                        const int other = near == p ? m : p;
                        clear = !(TwiceTriangleArea(x[p], y[p], x[m], y[m], x[far], y[far]) == 0.0 &&
                                  (x[far] - x[near]) * (x[other] - x[near]) + (y[far] - y[near]) * (y[other] - y[near]) > 0.0);
                    } else {
                        clear = !SegmentsMeet(x, y, p, m, a, b);
                    }
                }
            }
            for (const auto& [a, b] : bridges)
                if (clear && a != p && b != p) clear = !SegmentsMeet(x, y, p, m, a, b);
            if (clear) {
                best = k;
                bestDistance = distance;
            }
        }
        if (best == ring.size()) return false;
        bridges.emplace_back(ring[best], m);
        // After the bridge's end: round the hole clockwise from m back to m, then back to it.
        const int n = end - begin, p = ring[best];
        auto at = ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(best) + 1, static_cast<std::size_t>(n) + 2, p);
        for (int i = 0; i <= n; ++i, ++at) *at = begin + (m - begin + (holeTwice < 0.0 ? i : n - i)) % n;
    }
    if (!(twice > 0.0)) return false;
    return ClipRing(x, y, ring, twice, triangles);
}

}  // namespace

CRoofTriangulator::CRoofTriangulator() : m_tess(gluNewTess()) {
    if (!m_tess) throw std::bad_alloc();
    gluTessCallback(m_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
    gluTessCallback(m_tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&OnEdgeFlag));
    gluTessCallback(m_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
    gluTessCallback(m_tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&OnEnd));
    gluTessCallback(m_tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
    gluTessCallback(m_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
    gluTessProperty(m_tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // Triangles counter-clockwise seen from +z.
    gluTessNormal(m_tess, 0.0, 0.0, 1.0);
}

CRoofTriangulator::~CRoofTriangulator() { gluDeleteTess(m_tess); }

bool CRoofTriangulator::Triangulate(const double* x, const double* y, const int* starts, int rings,
                                    std::vector<std::uint32_t>& triangles, std::vector<RoofVertexMix>& extra) {
    if (rings <= 0) return true;
    int turn = 0;
    if (rings == 1 && StrictlyConvex(x, y, starts[0], starts[1], turn)) {
        const std::uint32_t first = static_cast<std::uint32_t>(starts[0]);
        const std::uint32_t n = static_cast<std::uint32_t>(starts[1] - starts[0]);
        for (std::uint32_t i = 1; i + 1 < n; ++i) {
            triangles.push_back(first);
            triangles.push_back(first + (turn > 0 ? i : i + 1));
            triangles.push_back(first + (turn > 0 ? i + 1 : i));
        }
        return true;
    }
    if (rings == 1 && starts[1] - starts[0] <= kEarClippingMost &&
        ClipEars(x, y, starts[0], starts[1], m_ring, triangles))
        return true;
    if (rings > 1 && starts[rings] - starts[0] <= kEarClippingMost &&
        ClipEarsWithHoles(x, y, starts, rings, m_ring, triangles))
        return true;
    const std::size_t count = static_cast<std::size_t>(starts[rings]);
    m_xyz.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        m_xyz[3 * i] = x[i];
        m_xyz[3 * i + 1] = y[i];
        m_xyz[3 * i + 2] = 0.0;
    }
    Run run{&triangles, &extra, m_xyz.data(), static_cast<std::uint32_t>(count)};
    const std::size_t before = triangles.size();
    gluTessBeginPolygon(m_tess, &run);
    for (int r = 0; r < rings; ++r) {
        gluTessBeginContour(m_tess);
        for (int i = starts[r]; i < starts[r + 1]; ++i)
            gluTessVertex(m_tess, &m_xyz[3 * static_cast<std::size_t>(i)], AsData(static_cast<std::uintptr_t>(i)));
        gluTessEndContour(m_tess);
    }
    gluTessEndPolygon(m_tess);
    // A broken triple would shift every triangle after it.
    if ((triangles.size() - before) % 3 != 0) {
        triangles.resize(before + (triangles.size() - before) / 3 * 3);
        run.failed = true;
    }
    return !run.failed;
}
