/*
 * Converts longitude and latitude to earth-centred metres and to a tile's local frame, and builds
 * the matrices between frames. The constructor of CEnuFrame works out the origin, the axes and the
 * latitude's sine and cosine once; ToEcef and GroundAndUp only read them. The free functions call
 * the library's sine and cosine at each point, while GroundAndUp derives them from the frame's
 * own.
 */
#include "app/tiles3d/geodesy.h"

#include <cmath>

namespace {

constexpr double kSemiMajor = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
// The first eccentricity squared, about 0.00669438.
constexpr double kEccentricity2 = kFlattening * (2.0 - kFlattening);
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The sine and cosine of d: below 0.05 radians (a tile of 300 km) by their series, whose
// first term left out is below 1e-22 of them; beyond by the library.
inline void SinCosOfDifference(double d, double& s, double& c) {
    if (std::abs(d) < 0.05) {
        const double d2 = d * d;
        // Taylor's coefficients, 1/3! to 1/9! and 1/2! to 1/10!, as products rather than quotients.
        s = d + d * d2 * (-1.0 / 6 + d2 * (1.0 / 120 + d2 * (-1.0 / 5040 + d2 * (1.0 / 362880))));
        c = 1.0 + d2 * (-0.5 + d2 * (1.0 / 24 + d2 * (-1.0 / 720 + d2 * (1.0 / 40320 + d2 * (-1.0 / 3628800)))));
    } else {
        // Also taken across the 180th meridian: a frame at 179.9 and a point at -179.9 differ by
        // -359.8 degrees, and the library's periodic functions give the values for 0.2.
        s = std::sin(d);
        c = std::cos(d);
    }
}

}  // namespace

Ecef GeodeticToEcef(double lonDeg, double latDeg, double height) {
    const double lon = lonDeg * kRadiansPerDegree, lat = latDeg * kRadiansPerDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    // The distance along the normal from the surface to the polar axis: 6378137 m at the equator,
    // about 6399594 m at a pole. The factor 1 - e2 on z brings the latter down to the polar
    // radius, about 6356752 m.
    const double n = kSemiMajor / std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
    return Ecef{(n + height) * cosLat * std::cos(lon), (n + height) * cosLat * std::sin(lon),
                (n * (1.0 - kEccentricity2) + height) * sinLat};
}

Ecef EllipsoidNormal(double lonDeg, double latDeg) {
    const double lon = lonDeg * kRadiansPerDegree, lat = latDeg * kRadiansPerDegree;
    const double cosLat = std::cos(lat);
    return Ecef{cosLat * std::cos(lon), cosLat * std::sin(lon), std::sin(lat)};
}

void GeodeticPointAndNormal(double lonDeg, double latDeg, Ecef& point, Ecef& normal) {
    const double lon = lonDeg * kRadiansPerDegree, lat = latDeg * kRadiansPerDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double sinLon = std::sin(lon), cosLon = std::cos(lon);
    const double n = kSemiMajor / std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
    normal = Ecef{cosLat * cosLon, cosLat * sinLon, sinLat};
    point = Ecef{n * cosLat * cosLon, n * cosLat * sinLon, n * (1.0 - kEccentricity2) * sinLat};
}

CEnuFrame::CEnuFrame(double lonDeg, double latDeg) {
    const double lon = lonDeg * kRadiansPerDegree, lat = latDeg * kRadiansPerDegree;
    const double sinLon = std::sin(lon), cosLon = std::cos(lon);
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    m_lon = lon;
    m_lat = lat;
    m_sinLat = sinLat;
    m_cosLat = cosLat;
    m_origin = GeodeticToEcef(lonDeg, latDeg, 0.0);
    const double n = kSemiMajor / std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
    m_originX = n * cosLat;
    m_originZ = n * (1.0 - kEccentricity2) * sinLat;
    // Taken from the angles rather than from a cross product with the polar axis, so the axes stay
    // defined at a pole, where the longitude given sets their direction. At 0, 0 they are east (0,
    // 1, 0), north (0, 0, 1) and up (1, 0, 0).
    m_east = Ecef{-sinLon, cosLon, 0.0};
    m_north = Ecef{-sinLat * cosLon, -sinLat * sinLon, cosLat};
    m_up = Ecef{cosLat * cosLon, cosLat * sinLon, sinLat};
}

Matrix4 CEnuFrame::ToEcef() const {
    return Matrix4{m_east.x,  m_east.y,  m_east.z,  0.0, m_north.x,  m_north.y,  m_north.z,  0.0,
                   m_up.x,    m_up.y,    m_up.z,    0.0, m_origin.x, m_origin.y, m_origin.z, 1.0};
}

Matrix4 RelativeTransform(const Matrix4& parent, const Matrix4& child) {
    // A rigid matrix [R t] has the inverse [R^T, -R^T t].
    auto r = [&](int row, int col) { return parent[static_cast<std::size_t>(col * 4 + row)]; };
    Matrix4 inverse{};
    for (int row = 0; row < 3; ++row) {
        // Swapping row and column inverts the rotation only while the axes are orthonormal; a
        // parent with scale or shear would need a general inverse.
        for (int col = 0; col < 3; ++col) inverse[static_cast<std::size_t>(col * 4 + row)] = r(col, row);
        inverse[static_cast<std::size_t>(12 + row)] =
            -(r(0, row) * parent[12] + r(1, row) * parent[13] + r(2, row) * parent[14]);
    }
    inverse[15] = 1.0;
    Matrix4 product{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += inverse[static_cast<std::size_t>(k * 4 + row)] * child[static_cast<std::size_t>(col * 4 + k)];
            product[static_cast<std::size_t>(col * 4 + row)] = sum;
        }
    }
    return product;
}

void CEnuFrame::GroundAndUp(double lonDeg, double latDeg, double ground[3], double up[3]) const {
    double sinDLon, cosDLon, sinDLat, cosDLat;
    SinCosOfDifference(lonDeg * kRadiansPerDegree - m_lon, sinDLon, cosDLon);
    SinCosOfDifference(latDeg * kRadiansPerDegree - m_lat, sinDLat, cosDLat);
    const double sinLat = m_sinLat * cosDLat + m_cosLat * sinDLat, cosLat = m_cosLat * cosDLat - m_sinLat * sinDLat;
    const double n = kSemiMajor / std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
    // In axes turned about the Earth's axis onto the frame's meridian, where east is y, north
    // (-sin lat0, 0, cos lat0) and up (cos lat0, 0, sin lat0), and the frame's origin lies at
    // (m_originX, 0, m_originZ).
    const double x = cosLat * cosDLon, y = cosLat * sinDLon;
    // The origin has no y in the turned axes, so only x and z need it subtracted.
    const double dx = n * x - m_originX, dz = n * (1.0 - kEccentricity2) * sinLat - m_originZ;
    // Dot products with the frame's north and up. At the frame's own point dx, dz and y are 0, so
    // ground is (0, 0, 0) and up is (0, 0, 1).
    ground[0] = n * y;
    ground[1] = m_cosLat * dz - m_sinLat * dx;
    ground[2] = m_cosLat * dx + m_sinLat * dz;
    up[0] = y;
    up[1] = m_cosLat * sinLat - m_sinLat * x;
    up[2] = m_cosLat * x + m_sinLat * sinLat;
}
