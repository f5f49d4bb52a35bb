#pragma once
// The feature model: features with ids, geometries of parts and vertices with a view of
// their coordinates, and the feature sets in which a source keeps what it has loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/geotypes.h"

// Geometry kinds held by every geometry and geometry set.
constexpr int kGeometryPoint = 0;
constexpr int kGeometryLine = 1;
constexpr int kGeometryPolygon = 2;

// Feature-set and source categories.
constexpr int kCategoryGeometry = 0;
constexpr int kCategoryAttribute = 1;

// Root of every feature and record: an id fixed at construction.
class CFeature {
public:
    explicit CFeature(int id) : m_id(id) {}
    virtual ~CFeature() = default;
    CFeature(const CFeature&) = delete;
    CFeature& operator=(const CFeature&) = delete;

    int GetId() const { return m_id; }

private:
    int m_id;
};

// A feature with a bounding rectangle.
class CSpatialFeature : public CFeature {
public:
    explicit CSpatialFeature(int id) : CFeature(id) {}
    ~CSpatialFeature() override = default;
    virtual void GetBounds(GeoRect& bounds) = 0;
    // Does nothing here; geometries that own their bounds replace it.
    virtual void SetBounds(const GeoRect& bounds);
};

// The two hit tests every geometry offers (see spatial/hittest.h).
class IHitTest {
public:
    virtual ~IHitTest() = default;
    // True when point lies within tolerance of a vertex (a square test); hit gets the vertex.
    virtual bool HitTestVertex(const GeoPoint& point, GeoPoint& hit, double tolerance) = 0;
    // True when point lies closer than tolerance to a segment; hit gets the foot on it.
    virtual bool HitTestEdge(const GeoPoint& point, GeoPoint& hit, double tolerance) = 0;
};

// A read-only view of a geometry's coordinates as flat arrays. Part p holds the vertices from
// starts[p] up to (not including) starts[p + 1]; starts holds partCount + 1 entries. Not owned.
struct CoordinateView {
    const double* x = nullptr;
    const double* y = nullptr;
    const int* starts = nullptr;
    int partCount = 0;
    // True when x and y point into the CoordinateBuffer the view was made with, so the
    // caller may change them in place.
    bool inBuffer = false;

    int Begin(int part) const { return starts[part]; }
    int End(int part) const { return starts[part + 1]; }
};

// What a view may need besides the geometry: its part starts, and a copy of the coordinates
// of a geometry whose own storage cannot be viewed as it is. Kept from geometry to geometry,
// so a walk over a layer allocates only while it meets geometries bigger than any before.
struct CoordinateBuffer {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<int> starts;
};

// A geometry of one kind made of parts and vertices. The accessors do not check their
// arguments: part below GetPartCount, index below the vertex counts.
class CGeometry : public CSpatialFeature, public IHitTest {
public:
    CGeometry(int id, int kind) : CSpatialFeature(id), m_kind(kind) {}
    ~CGeometry() override = default;

    int GetGeometryKind() const { return m_kind; }

    void GetBounds(GeoRect& bounds) override = 0;
    virtual int GetPartCount() = 0;
    virtual int GetVertexCount() = 0;
    virtual int GetPartVertexCount(int part) = 0;
    virtual void GetVertex(int index, GeoPoint& vertex) = 0;
    virtual void GetPartVertex(int part, int index, GeoPoint& vertex) = 0;
    // True when the part's shapefile part type is 3, an inner ring of a multipatch. It says
    // nothing of a polygon's holes, which are told by their orientation (spatial/rings.h).
    virtual bool IsInnerRing(int part) = 0;
    virtual void SetVertex(int index, const GeoPoint& vertex) = 0;

    // The coordinates, part by part, exactly as GetPartVertexCount and GetPartVertex give
    // them; a geometry without parts gives a view of none. The view points into the geometry
    // or into buffer and holds while neither changes. Here it is read through the accessors
    // into buffer; a geometry that holds its coordinates in arrays shows them as they are.
    virtual CoordinateView ViewCoordinates(CoordinateBuffer& buffer);

    bool HitTestVertex(const GeoPoint& point, GeoPoint& hit, double tolerance) override;
    bool HitTestEdge(const GeoPoint& point, GeoPoint& hit, double tolerance) override;

    // The scans behind the two hit tests, reading the geometry through the accessors only.
    bool HitTestVertices(const GeoPoint& point, GeoPoint& hit, double tolerance);
    bool HitTestSegments(const GeoPoint& point, GeoPoint& hit, double tolerance);

private:
    int m_kind;
};

// Root of every collection of features of one category.
class CFeatureSet {
public:
    explicit CFeatureSet(int category) : m_category(category) {}
    virtual ~CFeatureSet() = default;
    CFeatureSet(const CFeatureSet&) = delete;
    CFeatureSet& operator=(const CFeatureSet&) = delete;

    // Takes the feature into the set, which owns it from then on.
    virtual void Add(CFeature* feature) = 0;
    virtual int GetCount() = 0;
    // Deletes every held feature and empties the set.
    virtual void Clear() = 0;

    int GetCategory() const { return m_category; }

private:
    int m_category;
};

// A position in the feature array of one geometry set.
struct FeatureCursor {
    std::size_t position = 0;
};

// An ordered array of features with a bounds rectangle owned by the creator and a geometry
// kind. Destroying a plain set leaves its features alive.
class CGeometrySet : public CFeatureSet {
public:
    CGeometrySet(int category, int kind, GeoRect* bounds)
        : CFeatureSet(category), m_bounds(bounds), m_kind(kind) {}
    ~CGeometrySet() override = default;

    int GetGeometryKind() const { return m_kind; }

    void Add(CFeature* feature) override;
    int GetCount() override;
    void Clear() override;
    // The feature with that id or null: constant time when ids equal positions.
    virtual CFeature* GetById(int id);
    // Adds the feature and grows the bounds rectangle (the first feature widens it by 1.0).
    virtual void AddWithBounds(CSpatialFeature* feature);
    // Deletes the feature at index and leaves a null entry; false for an index past the end.
    virtual bool RemoveAt(std::uint32_t index);
    virtual FeatureCursor Begin();
    // The entry at the cursor (null for a removed one) and the cursor moved on; null at the end.
    virtual CFeature* Next(FeatureCursor& cursor);

    // Makes room for count entries, so a loader that knows its record count adds without
    // regrowing the array.
    void Reserve(std::size_t count) { m_features.reserve(count); }
    // The entry at position, which must lie below the count. Unlike GetCount and Next it
    // reads nothing an Add changes (once Reserve made room for the adding), so one thread may
    // read the entries that are in while another adds more after them.
    CFeature* At(std::size_t position) const { return m_features[position]; }

protected:
    // Empties the array without deleting the features, for a set whose features' memory is
    // let go of in one piece.
    void Forget() { m_features.clear(); }

private:
    std::vector<CFeature*> m_features;
    GeoRect* m_bounds;
    int m_kind;
};

// A geometry set that deletes its features (and so their shape records) when destroyed.
class COwnedGeometrySet : public CGeometrySet {
public:
    COwnedGeometrySet(int kind, GeoRect* bounds) : CGeometrySet(kCategoryGeometry, kind, bounds) {}
    ~COwnedGeometrySet() override;
};
