#include "app/tiles3d/roof.h"

#include <GL/glu.h>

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

// Cuts a single ring into triangles by clipping ears: a vertex where the ring turns left
// (strictly) and whose triangle holds no other vertex, not even on its border. A simple ring
// always has such ears; one where none is left (repeated or collinear vertices that leave
// only flat corners), or whose triangles do not add up to its area (a ring that crosses
// itself), is not cut: false, and triangles is as it was.
bool ClipEars(const double* x, const double* y, int begin, int end, std::vector<int>& ring,
              std::vector<std::uint32_t>& triangles) {
    const int n = end - begin;
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const int a = begin + i, b = begin + (i + 1) % n;
        twice += TwiceTriangleArea(x[begin], y[begin], x[a], y[a], x[b], y[b]);
    }
    if (twice == 0.0) return false;
    ring.clear();
    for (int i = 0; i < n; ++i) ring.push_back(twice > 0.0 ? begin + i : end - 1 - i);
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
    if (!cut || std::abs(clipped - std::abs(twice)) > 1e-9 * std::abs(twice)) {
        triangles.resize(before);
        return false;
    }
    return true;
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
