#pragma once
// WGS 84 positions on the ellipsoid and the local east-north-up frame a tile's content is
// written in: vertices relative to the tile's centre, small enough for float32 to keep
// centimetres, and the matrix that puts the frame back onto the Earth (earth-centred,
// earth-fixed metres).
#include <array>

// A 4x4 matrix in column-major order, as glTF and 3D Tiles write them.
using Matrix4 = std::array<double, 16>;

struct Ecef {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The earth-centred position of longitude and latitude (degrees) at height metres above the
// ellipsoid.
Ecef GeodeticToEcef(double lonDeg, double latDeg, double height);

// The ellipsoid's outward normal at longitude and latitude (degrees), a unit vector.
Ecef EllipsoidNormal(double lonDeg, double latDeg);

// Both at once, from one evaluation of the angles: the point at height 0 and the normal there.
void GeodeticPointAndNormal(double lonDeg, double latDeg, Ecef& point, Ecef& normal);

// The east-north-up frame at a point of the ellipsoid (height 0).
class CEnuFrame {
public:
    CEnuFrame(double lonDeg, double latDeg);

    // Earth-centred coordinates to east, north, up metres in this frame.
    void ToLocal(const Ecef& p, double& east, double& north, double& up) const {
        DirectionToLocal(Ecef{p.x - m_origin.x, p.y - m_origin.y, p.z - m_origin.z}, east, north, up);
    }
    // An earth-centred direction (no translation) in this frame.
    void DirectionToLocal(const Ecef& d, double& east, double& north, double& up) const {
        east = m_east.x * d.x + m_east.y * d.y + m_east.z * d.z;
        north = m_north.x * d.x + m_north.y * d.y + m_north.z * d.z;
        up = m_up.x * d.x + m_up.y * d.y + m_up.z * d.z;
    }
    // The matrix from this frame to earth-centred coordinates.
    Matrix4 ToEcef() const;
    // The point of the ellipsoid at longitude and latitude (degrees) as east, north, up
    // metres in this frame, and the ellipsoid's outward normal there as a direction in it.
    // The angles' sines and cosines come from the frame's own by the sums of angles, with
    // series for the small differences, as near a tile's centre they are, and the point is
    // taken in axes turned onto the frame's meridian: the same as
    // ToLocal(GeodeticToEcef) and DirectionToLocal(EllipsoidNormal) to a few units in the
    // last place of a double, without a call of sin or cos.
    void GroundAndUp(double lonDeg, double latDeg, double ground[3], double up[3]) const;

private:
    Ecef m_origin;
    Ecef m_east, m_north, m_up;
    double m_lon = 0.0, m_lat = 0.0;  // radians
    double m_sinLat = 0.0, m_cosLat = 1.0;
    double m_originX = 0.0, m_originZ = 0.0;  // the origin on the frame's meridian plane
};

// The matrix that takes child-frame coordinates into parent-frame ones, for rigid frames
// given by their matrices to earth-centred coordinates: inverse(parent) * child. 3D Tiles
// multiplies a tile's transform onto its parent's.
Matrix4 RelativeTransform(const Matrix4& parent, const Matrix4& child);
