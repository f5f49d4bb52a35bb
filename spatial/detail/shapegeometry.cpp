#include "spatial/detail/shapegeometry.h"

ShapeXY ShapeXY::Of(SHPObject* shape) {
    ShapeXY xy;
    if (!shape) return xy;
    xy.parts = shape->nParts;
    xy.vertices = shape->nVertices;
    xy.partStarts = shape->panPartStart;
    xy.x = shape->padfX;
    xy.y = shape->padfY;
    xy.box.minX = shape->dfXMin;
    xy.box.minY = shape->dfYMin;
    xy.box.maxX = shape->dfXMax;
    xy.box.maxY = shape->dfYMax;
    return xy;
}

CShapeGeometry::CShapeGeometry(int id, int kind, SHPObject* shape)
    : CShapeXYGeometry(id, kind, ShapeXY::Of(shape)), m_shape(shape) {}

CShapeGeometry::~CShapeGeometry() {
    if (m_shape) SHPDestroyObject(m_shape);
}

void CShapeGeometry::SetBounds(const GeoRect& bounds) {
    if (!m_shape) return;
    CShapeXYGeometry::SetBounds(bounds);
    m_shape->dfXMin = bounds.minX;
    m_shape->dfYMin = bounds.minY;
    m_shape->dfXMax = bounds.maxX;
    m_shape->dfYMax = bounds.maxY;
}

void CShapeXYGeometry::GetBounds(GeoRect& bounds) { bounds = m_xy.box; }

void CShapeXYGeometry::SetBounds(const GeoRect& bounds) { m_xy.box = bounds; }

int CShapeXYGeometry::GetPartCount() { return m_xy.parts; }

int CShapeXYGeometry::GetVertexCount() { return m_xy.vertices; }

// Shapelib stores only where each part starts; a part ends where the next one starts, the
// last one at the end of the vertex array. A shape of at most one part is all one part. A
// record without part starts (the loader keeps none for one part starting at 0) has every
// part start at 0.
namespace {

int PartStart(const ShapeXY& shape, int part) { return shape.partStarts ? shape.partStarts[part] : 0; }

}  // namespace

int CShapeXYGeometry::GetPartVertexCount(int part) {
    const int parts = m_xy.parts;
    if (parts < 2) return m_xy.vertices;
    if (part < 0 || part >= parts) return 0;
    if (parts - part == 1) return m_xy.vertices - PartStart(m_xy, part);
    return PartStart(m_xy, part + 1) - PartStart(m_xy, part);
}

void CShapeXYGeometry::GetVertex(int index, GeoPoint& vertex) {
    if (index < 0 || index >= m_xy.vertices) {
        vertex = GeoPoint();
        return;
    }
    vertex.x = m_xy.x[index];
    vertex.y = m_xy.y[index];
}

void CShapeXYGeometry::GetPartVertex(int part, int index, GeoPoint& vertex) {
    if (part < 0 || part >= m_xy.parts) {
        vertex = GeoPoint();
        return;
    }
    CShapeXYGeometry::GetVertex(PartStart(m_xy, part) + index, vertex);
}

bool CShapeXYGeometry::IsInnerRing(int) { return false; }

bool CShapeGeometry::IsInnerRing(int part) {
    if (!m_shape || part < 0 || part >= m_shape->nParts) return false;
    return m_shape->panPartType && m_shape->panPartType[part] == SHPP_INNERRING;
}

// Moves one vertex in place. The record's bounds are left as they are; a caller that needs
// them to follow sets them with SetBounds.
void CShapeXYGeometry::SetVertex(int index, const GeoPoint& vertex) {
    if (index < 0 || index >= m_xy.vertices) return;
    m_xy.x[index] = vertex.x;
    m_xy.y[index] = vertex.y;
}

namespace {

// True when the record's parts can be read straight from its arrays with the same result
// as through the accessors: starts from 0 up, never decreasing, within the vertices (a
// record of one part is all its vertices, so that part must start at 0; a record of one
// part without part starts is read as starting there).
bool PartsWellFormed(const ShapeXY& shape) {
    const int parts = shape.parts, vertices = shape.vertices;
    if (parts <= 0 || vertices < 0) return false;
    if (vertices > 0 && (!shape.x || !shape.y)) return false;
    if (parts == 1) return !shape.partStarts || shape.partStarts[0] == 0;
    if (!shape.partStarts) return false;
    int previous = 0;
    for (int p = 0; p < parts; ++p) {
        const int start = shape.partStarts[p];
        if (start < previous || start > vertices) return false;
        previous = start;
    }
    return true;
}

}  // namespace

CoordinateView CShapeXYGeometry::ViewCoordinates(CoordinateBuffer& buffer) {
    if (!PartsWellFormed(m_xy)) return CGeometry::ViewCoordinates(buffer);
    const int parts = m_xy.parts;
    if (m_xy.partStarts) {
        buffer.starts.assign(m_xy.partStarts, m_xy.partStarts + parts);
    } else {
        buffer.starts.assign(1, 0);
    }
    buffer.starts.push_back(m_xy.vertices);
    CoordinateView view;
    view.x = m_xy.x;
    view.y = m_xy.y;
    view.starts = buffer.starts.data();
    view.partCount = parts;
    return view;
}
