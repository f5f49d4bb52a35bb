// The two hit tests of every geometry and the point-to-segment projection behind the edge
// test. The tests read a geometry only through its virtual accessors, so they work for any
// subclass of CGeometry, and they keep no state between calls.
#include "spatial/hittest.h"

#include <cmath>

#include "spatial/features.h"

// The one instance. It has no fields and a defaulted constructor, so it is ready before main
// runs and before any other static object could ask for it.
CGeoMath CGeoMath::s_instance;

CGeoMath& CGeoMath::Instance()
{
    return s_instance;
}

bool CGeoMath::ProjectPointOnSegment(const GeoPoint& a, const GeoPoint& b, const GeoPoint& p,
                                     double& distance, GeoPoint& foot) const
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double length = std::sqrt(dy * dy + dx * dx);

    // Coinciding ends (or ends so close that the squared length underflows) leave no
    // direction to project along: the segment is its first end, and the caller gets a real
    // distance to compare instead of the NaN that 0 / 0 would give.
    if (length == 0.0) {
        foot = a;
        distance = std::sqrt((a.y - p.y) * (a.y - p.y) + (a.x - p.x) * (a.x - p.x));
        return true;
    }

    const double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (length * length);
    if (t < 0.0 || t > 1.0) {
        return false;
    }

    foot.x = (b.x - a.x) * t + a.x;
    foot.y = (b.y - a.y) * t + a.y;
    distance = std::sqrt((foot.y - p.y) * (foot.y - p.y) + (foot.x - p.x) * (foot.x - p.x));
    return true;
}

bool CGeometry::HitTestVertex(const GeoPoint& point, GeoPoint& hit, double tolerance)
{
    switch (GetGeometryKind()) {
    case kGeometryPoint:
    case kGeometryLine:
    case kGeometryPolygon:
        return HitTestVertices(point, hit, tolerance);
    default:
        return false;
    }
}

bool CGeometry::HitTestEdge(const GeoPoint& point, GeoPoint& hit, double tolerance)
{
    switch (GetGeometryKind()) {
    case kGeometryLine:
    case kGeometryPolygon:
        return HitTestSegments(point, hit, tolerance);
    case kGeometryPoint:
        // A point has no segments, and its shape record has no parts to walk.
        return false;
    default:
        return false;
    }
}

bool CGeometry::HitTestVertices(const GeoPoint& point, GeoPoint& hit, double tolerance)
{
    // A square of half-side tolerance around each vertex, edges included. Written as four
    // comparisons so that a NaN anywhere makes the vertex miss.
    const int count = GetVertexCount();
    for (int i = 0; i < count; ++i) {
        GeoPoint vertex;
        GetVertex(i, vertex);
        if (vertex.x + tolerance >= point.x && vertex.x - tolerance <= point.x &&
            vertex.y + tolerance >= point.y && vertex.y - tolerance <= point.y) {
            hit = vertex;
            return true;
        }
    }
    return false;
}

bool CGeometry::HitTestSegments(const GeoPoint& point, GeoPoint& hit, double tolerance)
{
    // Segments join consecutive vertices within one part; nothing closes a part or bridges
    // two parts. The projection writes its foot straight into hit, so a miss leaves there
    // the foot on the last segment that the point projected onto.
    const CGeoMath& math = CGeoMath::Instance();
    const int partCount = GetPartCount();
    for (int part = 0; part < partCount; ++part) {
        const int vertexCount = GetPartVertexCount(part);
        for (int j = 0; j + 1 < vertexCount; ++j) {
            GeoPoint a;
            GeoPoint b;
            GetPartVertex(part, j, a);
            GetPartVertex(part, j + 1, b);
            double distance = 0.0;
            if (math.ProjectPointOnSegment(a, b, point, distance, hit) && distance < tolerance) {
                return true;
            }
        }
    }
    return false;
}
