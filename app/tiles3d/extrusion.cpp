#include "app/tiles3d/extrusion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

void ToGltf(double east, double north, double up, float out[3]) {
    out[0] = static_cast<float>(east);
    out[1] = static_cast<float>(up);
    out[2] = static_cast<float>(-north);
}

// The unit vector of (x, y, z), or null when it has no length.
bool Normalise(double& x, double& y, double& z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0)) return false;
    x /= length;
    y /= length;
    z /= length;
    return true;
}

}  // namespace

void TileMesh::Clear() {
    vertices.clear();
    colours.clear();
    indices.clear();
    *this = TileMesh{std::move(vertices), std::move(colours), std::move(indices)};
}

// glTF's binary data is little-endian, as the vertices are copied into it.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "vertices are written as the machine holds them");

std::uint32_t QuantiseNormal(const float unit[3]) {
    std::uint32_t word = 0;
    for (int k = 0; k < 3; ++k) {
        // Half away from zero, without a branch (a wall's normal turns any way); a negative
        // zero rounds to 0 as a positive one does.
        const float scaled = unit[k] * 127.0f;
        const auto byte = static_cast<std::int8_t>(scaled + std::copysign(0.5f, scaled));
        word |= std::uint32_t{static_cast<std::uint8_t>(byte)} << (8 * k);
    }
    return word;
}

MeshVertex* CExtruder::GrowVertices(std::size_t count) {
    MeshVertices& vertices = m_mesh->vertices;
    const std::size_t first = vertices.size();
    vertices.resize(first + count);
    if (m_withColour) m_mesh->colours.resize(first + count, m_colour);
    return vertices.data() + first;
}

// The vertices and corners are written in place, field by field: a whole one built on the
// stack and copied would be read back wider than it was written, which stalls the store.
void CExtruder::SetVertex(MeshVertex& v, const float* position, std::uint32_t normal) const {
    std::memcpy(v.position, position, sizeof v.position);
    std::memcpy(v.normal, &normal, sizeof v.normal);
    v.featureId = m_featureId;
}

bool CExtruder::Add(const CoordinateView& rings, const CRingOrganiser& organiser, double height, float featureId,
                    const std::uint8_t colour[4], bool withColour) {
    m_featureId = featureId;
    m_withColour = withColour;
    std::copy(colour, colour + 4, m_colour.begin());
    const double lower = std::min(0.0, height), upper = std::max(0.0, height);
    bool whole = true;
    for (int k = 0; k < organiser.PolygonCount(); ++k) {
        if (!organiser.Drawable(organiser.PolygonRings(k)[0])) continue;
        if (!AddPolygon(rings, organiser, k, lower, upper)) whole = false;
    }
    return whole;
}

bool CExtruder::AddPolygon(const CoordinateView& rings, const CRingOrganiser& organiser, int polygon, double lower,
                           double upper) {
    TileMesh& mesh = *m_mesh;
    m_corners.clear();
    m_east.clear();
    m_north.clear();
    m_starts.assign(1, 0);
    m_reversed.clear();
    const int* order = organiser.PolygonRings(polygon);
    const int count = organiser.PolygonRingCount(polygon);
    // The feature's up: the ellipsoid's normal at its first vertex, in the tile's frame.
    {
        const int first = rings.Begin(order[0]);
        double ground[3], up[3];
        m_frame->GroundAndUp(rings.x[first], rings.y[first], ground, up);
        ToGltf(up[0], up[1], up[2], m_up);
    }
    for (int i = 0; i < count; ++i) {
        const int ring = order[i];
        if (!organiser.Drawable(ring)) continue;
        const int begin = rings.Begin(ring), open = organiser.OpenCount(ring);
        const std::size_t from = m_corners.size();
        for (int v = begin; v < begin + open; ++v) {
            const double lon = rings.x[v], lat = rings.y[v];
            double ground[3], up[3];
            m_frame->GroundAndUp(lon, lat, ground, up);
            Corner& c = m_corners.emplace_back();
            const double e = ground[0] + lower * up[0], n = ground[1] + lower * up[1];
            ToGltf(e, n, ground[2] + lower * up[2], c.lower);
            c.east = e;
            c.north = n;
            ToGltf(ground[0] + upper * up[0], ground[1] + upper * up[1], ground[2] + upper * up[2], c.upper);
            m_east.push_back(e);
            m_north.push_back(n);
            mesh.west = std::min(mesh.west, lon);
            mesh.east = std::max(mesh.east, lon);
            mesh.south = std::min(mesh.south, lat);
            mesh.north = std::max(mesh.north, lat);
        }
        m_starts.push_back(static_cast<int>(m_corners.size()));
        // Walls go round an outer ring counter-clockwise and round a hole clockwise (seen from
        // above), so that the solid is on their left and their outside on the right.
        double area = 0.0;
        for (std::size_t a = from, end = m_corners.size(); a < end; ++a) {
            const std::size_t b = a + 1 < end ? a + 1 : from;
            area += (m_east[a] - m_east[from]) * (m_north[b] - m_north[from]) -
                    (m_east[b] - m_east[from]) * (m_north[a] - m_north[from]);
        }
        m_reversed.push_back(i == 0 ? area < 0.0 : area > 0.0);
    }
    mesh.minHeight = std::min(mesh.minHeight, lower);
    mesh.maxHeight = std::max(mesh.maxHeight, upper);

    // Roof and floor: one vertex per corner each, the floor wound the other way.
    m_triangles.clear();
    m_extra.clear();
    const int ringCount = static_cast<int>(m_starts.size()) - 1;
    const bool triangulated =
        m_triangulator.Triangulate(m_east.data(), m_north.data(), m_starts.data(), ringCount, m_triangles, m_extra);
    // The tessellator's new vertices, mixed from the corners they lie between at both heights.
    for (const RoofVertexMix& mix : m_extra) {
        Corner c{};
        for (int k = 0; k < 4; ++k) {
            const Corner& from = m_corners[mix.source[k]];
            c.east += mix.weight[k] * from.east;
            c.north += mix.weight[k] * from.north;
            for (int axis = 0; axis < 3; ++axis) {
                c.lower[axis] += static_cast<float>(mix.weight[k] * from.lower[axis]);
                c.upper[axis] += static_cast<float>(mix.weight[k] * from.upper[axis]);
            }
        }
        m_corners.push_back(c);
    }
    const float downFloat[3] = {-m_up[0], -m_up[1], -m_up[2]};
    const std::uint32_t up = QuantiseNormal(m_up), down = QuantiseNormal(downFloat);
    const bool flat = upper == lower;
    const std::size_t corners = m_corners.size(), triangles = m_triangles.size() / 3 * 3;
    for (int face = 0; face < 2; ++face) {
        const bool roof = face == 0;
        const std::uint32_t first = static_cast<std::uint32_t>(mesh.VertexCount());
        MeshVertex* v = GrowVertices(corners);
        for (const Corner& c : m_corners) SetVertex(*v++, roof ? c.upper : c.lower, roof ? up : down);
        const std::size_t at = mesh.indices.size();
        mesh.indices.resize(at + triangles);
        std::uint32_t* index = mesh.indices.data() + at;
        for (std::size_t t = 0; t < triangles; t += 3) {
            *index++ = first + m_triangles[t];
            *index++ = first + m_triangles[t + (roof ? 1 : 2)];
            *index++ = first + m_triangles[t + (roof ? 2 : 1)];
        }
    }
    if (flat) return triangulated;

    // Walls: a quad per edge, from the lower to the upper height, facing out; room for one on
    // every edge, and what a repeated vertex left unused given back.
    const std::size_t edges = static_cast<std::size_t>(m_starts.back());
    const std::size_t firstIndex = mesh.indices.size();
    MeshVertex* wall = GrowVertices(4 * edges);
    mesh.indices.resize(firstIndex + 6 * edges);
    std::uint32_t* index = mesh.indices.data() + firstIndex;
    for (int r = 0; r < ringCount; ++r) {
        const int begin = m_starts[static_cast<std::size_t>(r)], end = m_starts[static_cast<std::size_t>(r) + 1];
        const int n = end - begin;
        for (int i = 0; i < n; ++i) {
            int a = begin + i, b = begin + (i + 1 < n ? i + 1 : 0);
            if (m_reversed[static_cast<std::size_t>(r)]) std::swap(a, b);
            const Corner& ca = m_corners[static_cast<std::size_t>(a)];
            const Corner& cb = m_corners[static_cast<std::size_t>(b)];
            // Outward: the edge turned to its right about the feature's up.
            const double dx = static_cast<double>(cb.lower[0]) - ca.lower[0];
            const double dy = static_cast<double>(cb.lower[1]) - ca.lower[1];
            const double dz = static_cast<double>(cb.lower[2]) - ca.lower[2];
            double nx = dy * m_up[2] - dz * m_up[1];
            double ny = dz * m_up[0] - dx * m_up[2];
            double nz = dx * m_up[1] - dy * m_up[0];
            if (!Normalise(nx, ny, nz)) continue;  // a repeated vertex: no wall
            const float unit[3] = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
            const std::uint32_t normal = QuantiseNormal(unit);
            const std::uint32_t q = static_cast<std::uint32_t>(wall - mesh.vertices.data());
            SetVertex(*wall++, ca.lower, normal);
            SetVertex(*wall++, cb.lower, normal);
            SetVertex(*wall++, cb.upper, normal);
            SetVertex(*wall++, ca.upper, normal);
            for (const std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) *index++ = q + k;
        }
    }
    const std::size_t used = static_cast<std::size_t>(wall - mesh.vertices.data());
    mesh.vertices.resize(used);
    if (m_withColour) mesh.colours.resize(used);
    mesh.indices.resize(static_cast<std::size_t>(index - mesh.indices.data()));
    return triangulated;
}
