#pragma once
// The rings of a polygon feature grouped the way the shapefile format defines them: a
// clockwise ring is an outer ring, a counter-clockwise ring is a hole of the outer ring that
// contains it. KML allows one outer boundary per Polygon, so each outer ring becomes a
// Polygon of its own holding its holes.
#include <vector>

#include "spatial/features.h"

// Twice the signed area of the first count vertices of the ring, taken as closed (positive
// counter-clockwise, y up), relative to its first vertex so large coordinates keep their
// precision.
double TwiceSignedArea(const CoordinateView& rings, int ring, int count);

// True when TwiceSignedArea(rings, ring, count) has the same sign, and is not 0, for every
// ring whose coordinates each lie within tolerance of these ones, rounding included.
// twiceArea, when not null, gets TwiceSignedArea(rings, ring, count) from the same pass.
bool AreaSignIsSettled(const CoordinateView& rings, int ring, int count, double tolerance,
                       double* twiceArea = nullptr);

// True when every vertex of every ring is a finite number (no NaN, no infinity).
bool AllFinite(const CoordinateView& rings);

// Groups the rings of one feature into polygons. Reuses its buffers from feature to
// feature, so a run allocates only while it meets features bigger than any before.
//
// Orientation comes from the signed area: clockwise (negative, y up) is an outer ring,
// counter-clockwise a hole. A ring of zero area is an outer ring of its own and never holds a
// hole. A hole goes to the smallest outer ring (by area) that contains it; a hole that no
// outer ring contains is written as an outer ring. Bounding boxes are compared before any
// point-in-ring test, and with exactly one clockwise ring every hole inside its box goes to
// it without one, so the common features cost one pass over their vertices.
class CRingOrganiser {
public:
    // Groups the rings, the parts of the view; afterwards PolygonCount polygons are known.
    void Organise(const CoordinateView& rings);

    // True when every vertex of every ring is a finite number, and so is every ring's area:
    // vertices some 1e154 apart or more make it overflow, and the ring's direction is then
    // not known (AllFinite tells the two causes apart).
    bool Finite() const { return m_finite; }
    // The ring's vertices without the one that closes it (a last vertex equal to the first).
    int OpenCount(int ring) const { return m_facts[static_cast<std::size_t>(ring)].open; }
    // True when the ring has the three vertices a closed LinearRing of four needs.
    bool Drawable(int ring) const { return OpenCount(ring) >= 3; }
    // True when the ring heads its polygon: an outer ring, or a hole no outer ring holds.
    bool Heads(int ring) const { return m_facts[static_cast<std::size_t>(ring)].owner < 0; }
    // True when the ring runs against the direction KML wants for its role: an outer ring
    // counter-clockwise, a hole clockwise. Decided on the organised coordinates.
    bool RunsAgainst(int ring) const {
        const RingFacts& f = m_facts[static_cast<std::size_t>(ring)];
        return f.owner < 0 ? f.area < 0.0 : f.area > 0.0;
    }

    // Polygons in the stored order of their outer rings.
    int PolygonCount() const { return static_cast<int>(m_polygonStarts.size()) - 1; }
    // The rings of polygon k: its outer ring first, then its holes in stored order.
    const int* PolygonRings(int k) const { return m_order.data() + m_polygonStarts[k]; }
    int PolygonRingCount(int k) const { return m_polygonStarts[k + 1] - m_polygonStarts[k]; }

private:
    struct RingFacts {
        double area = 0.0;  // twice the signed area; negative for a clockwise ring
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        int owner = -1;     // a hole's outer ring, or -1 when the ring heads a polygon
        int polygon = -1;   // the polygon the ring heads or belongs to
        int open = 0;       // vertices without a closing one
    };

    void OrganiseOneRing(const CoordinateView& rings);

    std::vector<RingFacts> m_facts;
    bool m_finite = true;
    std::vector<int> m_containers;  // the clockwise rings, which may hold holes
    std::vector<int> m_order;
    std::vector<int> m_next;  // the next free slot of each polygon while m_order is filled
    std::vector<int> m_polygonStarts{0};
};
