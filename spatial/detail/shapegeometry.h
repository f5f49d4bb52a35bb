#pragma once
// Geometries over shape records: what a shape layer's set holds.
#include "spatial/detail/shapehandles.h"
#include "spatial/features.h"

// What a geometry reads of a shape record: its counts, part starts, x and y, and its box (part
// types are a multipatch's, which only CShapeGeometry reads, from its record). Over a shapelib
// record it points into the record's own arrays; a layer's store keeps only this of each
// record, with the arrays after it.
struct ShapeXY {
    int parts = 0;
    int vertices = 0;
    int* partStarts = nullptr;  // null: every part starts at 0
    double* x = nullptr;
    double* y = nullptr;
    GeoRect box;

    // The view of a shapelib record's arrays; a null record is a shape of nothing.
    static ShapeXY Of(SHPObject* shape);
};

// A geometry over the x and y of one shape record, read and written in place. A shape of no
// parts and vertices answers as a geometry without either, and a part or vertex index outside
// the record reads as the origin or writes nothing, so that no call reaches past the record's
// arrays (a point, say, has no part arrays at all).
class CShapeXYGeometry : public CGeometry {
public:
    CShapeXYGeometry(int id, int kind, const ShapeXY& shape) : CGeometry(id, kind), m_xy(shape) {}

    void GetBounds(GeoRect& bounds) override;
    void SetBounds(const GeoRect& bounds) override;
    int GetPartCount() override;
    int GetVertexCount() override;
    int GetPartVertexCount(int part) override;
    void GetVertex(int index, GeoPoint& vertex) override;
    void GetPartVertex(int part, int index, GeoPoint& vertex) override;
    // False: a shape of rings tells its holes by their turn, not by a type.
    bool IsInnerRing(int part) override;
    void SetVertex(int index, const GeoPoint& vertex) override;
    // The record's own arrays when its parts are well formed; otherwise what the accessors
    // give, copied.
    CoordinateView ViewCoordinates(CoordinateBuffer& buffer) override;

    const ShapeXY& Shape() const { return m_xy; }

private:
    ShapeXY m_xy;
};

// A geometry over one shapelib shape record, which it owns and releases with
// SHPDestroyObject. A null record answers as a geometry without parts and vertices.
class CShapeGeometry : public CShapeXYGeometry {
public:
    CShapeGeometry(int id, int kind, SHPObject* shape);
    ~CShapeGeometry() override;
    CShapeGeometry(const CShapeGeometry&) = delete;
    CShapeGeometry& operator=(const CShapeGeometry&) = delete;

    // The record's box too; a null record keeps none.
    void SetBounds(const GeoRect& bounds) override;
    // From the record's part types: only a multipatch's inner ring is one.
    bool IsInnerRing(int part) override;

    const SHPObject* GetShape() const { return m_shape; }

private:
    SHPObject* m_shape;
};
