// make-world OUTBASE [--count N] [--seed S]
//
// Writes a world-like layer of N (default 200) irregular country-sized polygons in
// longitude/latitude as OUTBASE.shp/.shx/.dbf/.prj, for the tiled archives of large features:
//   - most from 500 km to 3000 km across, anywhere between 60 south and 75 north;
//   - one in ten small, from 5 km to 100 km across (islands, city states);
//   - one across the antimeridian, stored as two parts cut at 180 east / 180 west, as such
//     countries are, so that its bounds run round the whole globe;
//   - one against the antimeridian from the west, not across it;
//   - one round the south pole, a band of every longitude down to 89.9 south.
// Each polygon is star-shaped about its centre, its radius varying smoothly with the angle,
// outer rings clockwise. Attributes: NAME C(20), HEIGHT N(10,2). The same N and seed give
// the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/shapewriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKmPerDegree = 111.195;

using shapewriter::Ring;

// splitmix64, uniform in [0, 1): the same numbers on every machine.
class CRandom {
public:
    explicit CRandom(std::uint64_t seed) : m_state(seed) {}
    double Uniform() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1p-53;
    }
    double Between(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
    std::uint64_t m_state;
};

// A closed clockwise ring about (lon, lat) of the given diameter; longitudes are left
// unwrapped (they may pass 180).
Ring Country(CRandom& random, double lon, double lat, double diameterKm) {
    const int vertices = 24 + static_cast<int>(random.Uniform() * 40);
    // The radius is a sum of a few waves round the centre, so the outline is irregular but
    // the ring never crosses itself.
    double amplitude[3], phase[3];
    for (int k = 0; k < 3; ++k) {
        amplitude[k] = random.Between(0.05, 0.15);
        phase[k] = random.Between(0, 2 * kPi);
    }
    Ring ring;
    for (int i = 0; i < vertices; ++i) {
        const double angle = -2 * kPi * i / vertices;  // clockwise
        double radius = 1.0;
        for (int k = 0; k < 3; ++k) radius += amplitude[k] * std::sin((k + 2) * angle + phase[k]);
        radius *= diameterKm / 2 * random.Between(0.9, 1.0);
        double y = lat + radius * std::sin(angle) / kKmPerDegree;
        y = std::fmax(-89.9, std::fmin(89.9, y));
        const double x = lon + radius * std::cos(angle) / (kKmPerDegree * std::cos(y * kPi / 180));
        ring.push_back({x, y});
    }
    ring.push_back(ring.front());
    return ring;
}

// The part of a closed ring on one side of the meridian at x (west of it when west),
// closed again; empty when nothing is on that side.
Ring Clipped(const Ring& ring, double x, bool west) {
    auto inside = [&](const GeoPoint& p) { return west ? p.x <= x : p.x >= x; };
    Ring out;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const GeoPoint& a = ring[i];
        const GeoPoint& b = ring[i + 1];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const double t = (x - a.x) / (b.x - a.x);
            out.push_back({x, a.y + t * (b.y - a.y)});
        }
    }
    if (out.size() < 3) return Ring();
    out.push_back(out.front());
    return out;
}

// Shifts the ring east or west as a whole so that it lies within [-180, 180].
void KeepInside(Ring& ring) {
    double minX = ring[0].x, maxX = ring[0].x;
    for (const GeoPoint& p : ring) {
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
    }
    const double shift = minX < -180 ? -180 - minX : maxX > 180 ? 180 - maxX : 0.0;
    for (GeoPoint& p : ring) p.x += shift;
}

// A band of every longitude from about lat to 89.9 south, clockwise.
Ring PolarBand(CRandom& random, double lat) {
    Ring ring;
    ring.push_back({-180, -89.9});
    for (int lon = -180; lon <= 180; lon += 5) ring.push_back({static_cast<double>(lon), lat + random.Between(-3, 3)});
    ring.push_back({180, -89.9});
    ring.push_back(ring.front());
    return ring;
}

int Usage() {
    std::fprintf(stderr, "usage: make-world OUTBASE [--count N] [--seed S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string base = argv[1];
    long count = 200;
    unsigned long long seed = 1;
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        char* end = nullptr;
        if (std::strcmp(argv[i], "--count") == 0) {
            count = std::strtol(argv[i + 1], &end, 10);
            if (*end != '\0' || count < 3 || count > 100000) return Usage();
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoull(argv[i + 1], &end, 10);
            if (*end != '\0') return Usage();
        } else {
            return Usage();
        }
    }

    CRandom random(seed);
    std::vector<shapewriter::Shape> shapes;
    std::vector<shapewriter::Row> rows;
    auto add = [&](std::vector<Ring> parts, const std::string& name) {
        shapes.push_back({std::move(parts)});
        char height[32];
        std::snprintf(height, sizeof height, "%.2f", random.Between(10, 500));
        rows.push_back({name, height});
    };
    // Across the antimeridian: one ring about 179 east, cut into its eastern and western parts.
    const Ring across = Country(random, 179.0, 65.0, 1200);
    Ring western = Clipped(across, 180.0, false);
    for (GeoPoint& p : western) p.x -= 360.0;
    add({Clipped(across, 180.0, true), western}, "antimeridian");
    Ring against = Country(random, 175.0, -18.0, 700);
    KeepInside(against);
    add({against}, "against antimeridian");
    add({PolarBand(random, -66.0)}, "south pole");
    for (long i = 3; i < count; ++i) {
        const bool small = i % 10 == 0;
        const double diameter = small ? random.Between(5, 100) : random.Between(500, 3000);
        Ring ring = Country(random, random.Between(-180, 180), random.Between(-60, 75), diameter);
        KeepInside(ring);
        add({ring}, (small ? "island " : "country ") + std::to_string(i));
    }

    const std::vector<shapewriter::Field> fields{{"NAME", 'C', 20, 0}, {"HEIGHT", 'N', 10, 2}};
    if (!shapewriter::WriteShapes(base + ".shp", shapewriter::kPolygon, shapes) ||
        !shapewriter::WriteTable(base + ".dbf", fields, rows) ||
        !shapewriter::WriteText(base + ".prj", shapewriter::kWgs84Prj)) {
        std::fprintf(stderr, "make-world: cannot write %s.shp/.shx/.dbf/.prj\n", base.c_str());
        return 1;
    }
    return 0;
}
