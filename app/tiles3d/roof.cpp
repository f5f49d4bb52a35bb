#include "app/tiles3d/roof.h"

#include <GL/glu.h>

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
