#include "app/kml/tileregions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371008.8;  // metres, the mean radius
constexpr double kUnitsPerDegree = 1e7;
// More than the half of the sixth decimal a coordinate is rounded by, and the hair within
// which a transform's numbers for text may lie from PROJ's.
constexpr double kMarginDegrees = 1e-6;

double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// Widens [low, high] about its middle to at least span, kept within [lowest, highest].
void Widen(double& low, double& high, double span, double lowest, double highest) {
    if (high - low >= span) return;
    if (span >= highest - lowest) {
        low = lowest;
        high = highest;
        return;
    }
    const double middle = low + (high - low) / 2;
    low = middle - span / 2;
    high = middle + span / 2;
    if (low < lowest) {
        high += lowest - low;
        low = lowest;
    }
    if (high > highest) {
        low -= high - highest;
        high = highest;
    }
}

// The box grown to the least area, with the margin, in whole units outward.
RegionBox OwnRegion(const GeoRect& box) {
    double west = box.minX, east = box.maxX, south = box.minY, north = box.maxY;
    Widen(south, north, Degrees(kMinRegionMetres / kEarthRadius), -90.0, 90.0);
    // The area on the sphere is R^2 (east - west) (sin north - sin south), in radians.
    const double rise = std::sin(Radians(north)) - std::sin(Radians(south));
    const double span = rise > 0 ? Degrees(kMinRegionMetres * kMinRegionMetres / (kEarthRadius * kEarthRadius * rise))
                                 : 360.0;
    Widen(west, east, span, -180.0, 180.0);
    auto down = [](double degrees, double lowest) {
        return static_cast<std::int64_t>(std::floor(std::max(degrees - kMarginDegrees, lowest) * kUnitsPerDegree));
    };
    auto up = [](double degrees, double highest) {
        return static_cast<std::int64_t>(std::ceil(std::min(degrees + kMarginDegrees, highest) * kUnitsPerDegree));
    };
    return RegionBox{down(west, -180.0), down(south, -90.0), up(east, 180.0), up(north, 90.0)};
}

// "-12.3456789": a number of units with its seven decimals.
std::string Number(std::int64_t units) {
    const bool negative = units < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string fraction = std::to_string(magnitude % 10000000);
    fraction.insert(0, 7 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000000) + "." + fraction;
}

}  // namespace

std::vector<RegionBox> TileRegions(const std::vector<Tile>& tiles) {
    std::vector<RegionBox> regions(tiles.size());
    // Children come after their parents: from the back, a tile's children are done before it.
    for (std::size_t t = tiles.size(); t-- > 0;) {
        RegionBox& region = regions[t] = OwnRegion(tiles[t].box);
        for (const int c : tiles[t].children) {
            const RegionBox& child = regions[static_cast<std::size_t>(c)];
            region.west = std::min(region.west, child.west);
            region.south = std::min(region.south, child.south);
            region.east = std::max(region.east, child.east);
            region.north = std::max(region.north, child.north);
        }
    }
    return regions;
}

std::string RegionXml(const RegionBox& box, int minLodPixels) {
    return "<Region><LatLonAltBox><north>" + Number(box.north) + "</north><south>" + Number(box.south) +
           "</south><east>" + Number(box.east) + "</east><west>" + Number(box.west) +
           "</west></LatLonAltBox><Lod><minLodPixels>" + std::to_string(minLodPixels) +
           "</minLodPixels><maxLodPixels>-1</maxLodPixels></Lod></Region>\r\n";
}
