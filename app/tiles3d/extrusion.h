#pragma once
// Buildings as closed meshes for glTF: each polygon of a feature becomes a prism standing
// from the ellipsoid (height 0) to the feature's height: its roof and its floor triangulated
// (holes kept), a wall quad on every edge of every ring. Faces are wound counter-clockwise
// seen from outside and carry their own normal (flat shading: each face has vertices of its
// own), so the mesh is watertight by position: every edge lies in exactly two triangles.
//
// Vertices are in the tile's east-north-up frame, stored with glTF's y up: x east, y up,
// z south (-north). Every vertex is placed on the ellipsoid exactly (its own up), so a tile
// many kilometres wide keeps its buildings on the ground.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/tiles3d/geodesy.h"
#include "app/tiles3d/roof.h"
#include "spatial/features.h"
#include "spatial/rings.h"

// One vertex of a tile's mesh, its attributes side by side as glTF reads them from one
// interleaved buffer view, which is written from the mesh's own memory: the normal as signed
// bytes (-127..127 for -1..1, as KHR_mesh_quantization reads them) and a byte of padding.
struct MeshVertex {
    float position[3];
    std::int8_t normal[4];  // a unit vector times 127, rounded; the fourth is 0
    float featureId;
};
static_assert(sizeof(MeshVertex) == 20, "vertices are packed as glTF reads them");

// A vertex's colour, RGBA (linear).
using VertexColour = std::array<std::uint8_t, 4>;

// An allocator whose resize leaves the new elements of a plain type unset: a mesh's buffers
// grow by a whole polygon at a time and are written right after.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};
using MeshVertices = std::vector<MeshVertex, UninitialisedAllocator<MeshVertex>>;
using MeshIndices = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;

// A unit vector as MeshVertex keeps normals: its four bytes as one word, in the order they lie
// in memory, to be copied into MeshVertex::normal whole.
std::uint32_t QuantiseNormal(const float unit[3]);

// The meshes of one tile, and what the tile's bounding region needs to know.
struct TileMesh {
    MeshVertices vertices;
    std::vector<VertexColour> colours;  // one per vertex where the tile has vertex colours, else none
    MeshIndices indices;                // triangles
    // The longitude/latitude box (degrees) and the heights the tile's vertices span; empty
    // (west > east) before the first vertex.
    double west = HUGE_VAL, south = HUGE_VAL, east = -HUGE_VAL, north = -HUGE_VAL;
    double minHeight = 0.0, maxHeight = 0.0;

    std::size_t VertexCount() const { return vertices.size(); }
    bool Empty() const { return indices.empty(); }
    // Empties the mesh, keeping its memory for the next tile.
    void Clear();
};

// Builds the meshes of tiles; keeps its buffers from feature to feature and from tile to
// tile. One per thread.
class CExtruder {
public:
    // frame: the tile's own; mesh receives every feature added. Both must outlive the calls.
    CExtruder(const CEnuFrame& frame, TileMesh& mesh) : m_frame(&frame), m_mesh(&mesh) {}
    CExtruder() = default;
    // Goes on with another tile.
    void Begin(const CEnuFrame& frame, TileMesh& mesh) {
        m_frame = &frame;
        m_mesh = &mesh;
    }

    // Adds the drawable polygons of a feature whose rings, in longitude/latitude degrees,
    // organiser has grouped. colour: RGBA, written per vertex when withColour. False when
    // the tessellator gave up on a polygon; what it gave is kept.
    bool Add(const CoordinateView& rings, const CRingOrganiser& organiser, double height, float featureId,
             const std::uint8_t colour[4], bool withColour);

private:
    // The vertices of one polygon (its outer ring and drawable holes), each twice: at the
    // lower and at the upper height; walls and faces use the same numbers, so they meet.
    struct Corner {
        double east, north;        // the footprint in the tile's plane, for the roof
        float lower[3], upper[3];  // glTF positions
    };
    bool AddPolygon(const CoordinateView& rings, const CRingOrganiser& organiser, int polygon, double lower,
                    double upper);
    // Makes room for count more vertices (and their colours) at the mesh's end; the first.
    MeshVertex* GrowVertices(std::size_t count);
    void SetVertex(MeshVertex& v, const float* position, std::uint32_t normal) const;

    const CEnuFrame* m_frame = nullptr;
    TileMesh* m_mesh = nullptr;
    CRoofTriangulator m_triangulator;
    std::vector<Corner> m_corners;
    std::vector<double> m_east, m_north;
    std::vector<int> m_starts;
    std::vector<bool> m_reversed;  // per ring: walked against its stored order
    std::vector<std::uint32_t> m_triangles;
    std::vector<RoofVertexMix> m_extra;
    float m_featureId = 0.0f;
    VertexColour m_colour{};
    bool m_withColour = false;
    float m_up[3] = {0.0f, 1.0f, 0.0f};  // the feature's up, glTF axes
};
