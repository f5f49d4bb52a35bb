#include "spatial/rings.h"

#include <cmath>

namespace {

// How many vertices of a hole are tried, spread along it, to find one that does not lie on
// the outer ring's boundary (holes often share a vertex or an edge with their outer ring).
constexpr int kProbeVertices = 5;

enum class RingSide { Outside, Inside, Boundary };

// Where a point lies against one ring, the ring taken as closed (last vertex to first).
RingSide LocatePoint(const CoordinateView& rings, int ring, double px, double py) {
    const int begin = rings.Begin(ring), end = rings.End(ring);
    if (end <= begin) return RingSide::Outside;
    bool inside = false;
    for (int i = begin; i < end; ++i) {
        const int j = i + 1 < end ? i + 1 : begin;
        const double ax = rings.x[i], ay = rings.y[i], bx = rings.x[j], by = rings.y[j];
        const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        if (cross == 0.0 && std::fmin(ax, bx) <= px && px <= std::fmax(ax, bx) &&
            std::fmin(ay, by) <= py && py <= std::fmax(ay, by)) {
            return RingSide::Boundary;
        }
        // Crossing count of a ray towards +x; an edge counts when it spans py half-open.
        if ((ay > py) != (by > py)) {
            const double xAt = ax + (py - ay) * (bx - ax) / (by - ay);
            if (px < xAt) inside = !inside;
        }
    }
    return inside ? RingSide::Inside : RingSide::Outside;
}

// True when the hole lies inside the outer ring: decided by the first of a few vertices of
// the hole that is not on the outer ring's boundary. A hole all of whose tried vertices lie
// on that boundary is taken as the first vertex places it: on the ring, so inside.
bool HoleInside(const CoordinateView& rings, int outer, int hole) {
    const int begin = rings.Begin(hole);
    const int count = rings.End(hole) - begin;
    const int probes = count < kProbeVertices ? count : kProbeVertices;
    for (int k = 0; k < probes; ++k) {
        const int v = begin + static_cast<int>(static_cast<long long>(count) * k / probes);
        const RingSide side = LocatePoint(rings, outer, rings.x[v], rings.y[v]);
        if (side != RingSide::Boundary) return side == RingSide::Inside;
    }
    return true;
}

}  // namespace

double TwiceSignedArea(const CoordinateView& rings, int ring, int count) {
    const int begin = rings.Begin(ring);
    if (count < 2) return 0.0;
    const double* x = rings.x;
    const double* y = rings.y;
    const double x0 = x[begin], y0 = y[begin];
    double area = 0.0;
    for (int i = begin + 1; i < begin + count; ++i) {
        area += (x[i - 1] - x0) * (y[i] - y0) - (x[i] - x0) * (y[i - 1] - y0);
    }
    return area;
}

bool AreaSignIsSettled(const CoordinateView& rings, int ring, int count, double tolerance, double* twiceArea) {
    const int begin = rings.Begin(ring);
    if (twiceArea) *twiceArea = 0.0;
    if (count < 2) return false;
    const double* x = rings.x;
    const double* y = rings.y;
    const double x0 = x[begin], y0 = y[begin];
    double area = 0.0, lengths = 0.0, products = 0.0;
    for (int i = begin + 1; i < begin + count; ++i) {
        const double ax = x[i - 1] - x0, ay = y[i - 1] - y0, bx = x[i] - x0, by = y[i] - y0;
        area += ax * by - bx * ay;
        lengths += std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by);
        products += std::fabs(ax * by) + std::fabs(bx * ay);
    }
    // Each difference moves by at most twice the tolerance, so each term by at most twice the
    // tolerance times the four differences it multiplies, plus the product of two moves; and
    // the sum's rounding, here and there, is within (count + 4) units of the last place of
    // the products. All of it doubled, as the others' sums may be a little larger.
    const double n = count;
    const double moved = 2.0 * tolerance * lengths + 8.0 * tolerance * tolerance * n;
    const double rounded = 2.0 * (n + 4.0) * 0x1p-52 * products;
    if (twiceArea) *twiceArea = area;
    return std::fabs(area) > 2.0 * (moved + rounded);
}

void CRingOrganiser::OrganiseOneRing(const CoordinateView& rings) {
    m_facts.resize(1);
    RingFacts& f = m_facts[0];
    f = RingFacts();
    f.polygon = 0;
    const int begin = rings.Begin(0), end = rings.End(0);
    m_finite = true;
    if (begin < end) {
        const double x0 = rings.x[begin], y0 = rings.y[begin];
        const int count = end - begin;
        f.area = TwiceSignedArea(rings, 0, count);
        f.open = count > 1 && rings.x[end - 1] == x0 && rings.y[end - 1] == y0 ? count - 1 : count;
        // Every vertex after the first takes part in the area, which a NaN or an infinity
        // makes no finite number.
        m_finite = std::isfinite(f.area) && std::isfinite(x0) && std::isfinite(y0);
    }
    m_polygonStarts.resize(2);
    m_polygonStarts[0] = 0;
    m_polygonStarts[1] = 1;
    m_order.resize(1);
    m_order[0] = 0;
}

bool AllFinite(const CoordinateView& rings) {
    for (int r = 0; r < rings.partCount; ++r) {
        for (int i = rings.Begin(r), end = rings.End(r); i < end; ++i) {
            if (!std::isfinite(rings.x[i]) || !std::isfinite(rings.y[i])) return false;
        }
    }
    return true;
}

void CRingOrganiser::Organise(const CoordinateView& rings) {
    const int n = rings.partCount;
    // Most features are one ring: nothing to group, only its facts to know.
    if (n == 1) {
        OrganiseOneRing(rings);
        return;
    }
    m_facts.resize(static_cast<std::size_t>(n));
    m_containers.clear();
    m_finite = true;

    // One pass over the vertices: bounding box and twice the signed area of every ring, the
    // area relative to the ring's first vertex so that large projected coordinates keep their
    // precision (and the closing edge, back to that vertex, adds nothing).
    for (int r = 0; r < n; ++r) {
        RingFacts& f = m_facts[static_cast<std::size_t>(r)];
        f = RingFacts();
        const int begin = rings.Begin(r), end = rings.End(r);
        if (begin < end) {
            const double* x = rings.x;
            const double* y = rings.y;
            const double x0 = x[begin], y0 = y[begin];
            double minX = x0, maxX = x0, minY = y0, maxY = y0, area = 0.0;
            for (int i = begin + 1; i < end; ++i) {
                if (x[i] < minX) minX = x[i];
                if (x[i] > maxX) maxX = x[i];
                if (y[i] < minY) minY = y[i];
                if (y[i] > maxY) maxY = y[i];
                area += (x[i - 1] - x0) * (y[i] - y0) - (x[i] - x0) * (y[i - 1] - y0);
            }
            f.minX = minX;
            f.maxX = maxX;
            f.minY = minY;
            f.maxY = maxY;
            f.area = area;
            const int count = end - begin;
            f.open = count > 1 && x[end - 1] == x0 && y[end - 1] == y0 ? count - 1 : count;
            // A NaN or an infinity anywhere makes the area or the box no finite number.
            if (!std::isfinite(area) || !std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
                !std::isfinite(maxY)) {
                m_finite = false;
            }
        }
        if (f.area < 0.0) m_containers.push_back(r);
    }

    auto boxHolds = [](const RingFacts& outer, const RingFacts& hole) {
        return outer.minX <= hole.minX && hole.maxX <= outer.maxX && outer.minY <= hole.minY &&
               hole.maxY <= outer.maxY;
    };

    // Every hole to its smallest containing outer ring.
    for (int h = 0; h < n; ++h) {
        RingFacts& hole = m_facts[static_cast<std::size_t>(h)];
        if (!(hole.area > 0.0)) continue;
        if (m_containers.size() == 1) {
            const int c = m_containers.front();
            if (boxHolds(m_facts[static_cast<std::size_t>(c)], hole)) hole.owner = c;
            continue;
        }
        double bestArea = 0.0;
        for (const int c : m_containers) {
            const RingFacts& outer = m_facts[static_cast<std::size_t>(c)];
            if (!boxHolds(outer, hole)) continue;
            if (hole.owner >= 0 && -outer.area >= bestArea) continue;
            if (HoleInside(rings, c, h)) {
                hole.owner = c;
                bestArea = -outer.area;
            }
        }
    }

    // Polygons in the stored order of the rings that head them; then each polygon's rings,
    // its head first and its holes in stored order, by a counting sort.
    m_polygonStarts.assign(1, 0);
    for (int r = 0; r < n; ++r) {
        RingFacts& f = m_facts[static_cast<std::size_t>(r)];
        if (f.owner >= 0) continue;
        f.polygon = PolygonCount();
        m_polygonStarts.push_back(1);
    }
    for (int r = 0; r < n; ++r) {
        RingFacts& f = m_facts[static_cast<std::size_t>(r)];
        if (f.owner < 0) continue;
        f.polygon = m_facts[static_cast<std::size_t>(f.owner)].polygon;
        ++m_polygonStarts[static_cast<std::size_t>(f.polygon) + 1];
    }
    for (std::size_t k = 1; k < m_polygonStarts.size(); ++k) m_polygonStarts[k] += m_polygonStarts[k - 1];

    m_order.resize(static_cast<std::size_t>(n));
    // Heads first, so each takes its polygon's first slot; holes follow in stored order.
    std::vector<int>& next = m_next;
    next.assign(m_polygonStarts.begin(), m_polygonStarts.end() - 1);
    for (int r = 0; r < n; ++r) {
        const RingFacts& f = m_facts[static_cast<std::size_t>(r)];
        if (f.owner < 0) m_order[static_cast<std::size_t>(next[static_cast<std::size_t>(f.polygon)]++)] = r;
    }
    for (int r = 0; r < n; ++r) {
        const RingFacts& f = m_facts[static_cast<std::size_t>(r)];
        if (f.owner >= 0) m_order[static_cast<std::size_t>(next[static_cast<std::size_t>(f.polygon)]++)] = r;
    }
}
