#pragma once
// Memory for the shape records a layer holds. A city-wide layer is millions of small records;
// taken one malloc at a time (the record, its x, y and part arrays) they cost four heap blocks
// each, their headers, and a page fault for every 4 KiB touched. The store hands records out
// of a few large mappings in file order instead and gives them all back at once.
//
// A geometry made here holds only what it reads of its record, its arrays right after it.
// Nothing may use it once the store releases its memory: the stores belong to the geometry
// set that holds the geometries (CStoredGeometrySet below), which forgets them before its
// stores go, whatever order its owner deletes things in.
#include <cstddef>
#include <memory>
#include <vector>

#include "spatial/detail/shapegeometry.h"
#include "spatial/detail/shapehandles.h"
#include "spatial/features.h"

class CShapeStore {
public:
    CShapeStore() = default;
    ~CShapeStore();
    CShapeStore(const CShapeStore&) = delete;
    CShapeStore& operator=(const CShapeStore&) = delete;

    // Room for about bytes of records in one mapping, so that a loader that knows how much
    // it will keep takes it in one piece; later records go into further mappings if needed.
    void Reserve(std::size_t bytes);
    // Room for every record of a shapefile of that many records and bytes, with their
    // geometries: what Reserve needs so that a whole layer takes one mapping.
    static std::size_t BytesForLayer(std::size_t records, std::size_t fileBytes);

    // A geometry of its own, id and kind, over what it reads of a record shapelib read: the
    // counts, the box, x and y and the part starts, right after it. Z, M and part types are
    // not kept (a 2D layer never reads them), and a record of one part starting at 0 keeps no
    // part starts at all (the geometry reads a null array as that). Null when memory runs out.
    class CStoredShapeGeometry* Keep(int id, int kind, const SHPObject& from);

    // bytes (rounded up to a multiple of 8) at an 8-byte boundary; null when no mapping can
    // be had.
    void* Allocate(std::size_t bytes);

    // Unmaps every mapping. Every record made here must have been destroyed first; only the
    // set that owns the store calls this.
    void Release();
    // True when block lies in one of the store's mappings.
    bool Holds(const void* block) const;

private:
    // The bytes a record of that many parts and vertices takes here, and those of any other
    // block of that size.
    static std::size_t RecordBytes(std::size_t parts, std::size_t vertices);
    static std::size_t RoundedSize(std::size_t bytes);

    bool AddMapping(std::size_t bytes);
    // Faults in the pages up to need, a large step at a time, ahead of the writes.
    void Populate(char* need);

    struct Mapping {
        char* base;
        std::size_t size;
    };
    std::vector<Mapping> m_mappings;
    char* m_next = nullptr;
    char* m_end = nullptr;
    char* m_populated = nullptr;
};

// A shape geometry that lives in a store with its coordinates right after it, so that loading
// a layer takes no heap block at all and the writer walks geometry and coordinates in one
// sweep through memory. Deleting it gives no memory back: the store frees it with the rest.
class CStoredShapeGeometry final : public CShapeXYGeometry {
public:
    CStoredShapeGeometry(int id, int kind, const ShapeXY& shape) : CShapeXYGeometry(id, kind, shape) {}

    // Made by CShapeStore::Keep only; deleting one frees nothing, its memory is the store's.
    static void operator delete(void*) {}
};

// The geometry set of a shape layer: owns the stores its geometries and their records live in,
// one per thread that reads the layer. Its geometries are deleted before its stores are
// released, so no order in which its owner lets things go can leave a record behind in
// memory that is gone.
class CStoredGeometrySet final : public COwnedGeometrySet {
public:
    CStoredGeometrySet(int kind, GeoRect* bounds) : COwnedGeometrySet(kind, bounds) {}
    // The geometries first, while their memory is still there; the stores after.
    ~CStoredGeometrySet() override { Clear(); }

    // Adds a geometry of one of its stores, as the loader does.
    void AddStored(CStoredShapeGeometry* geometry) { CGeometrySet::Add(geometry); }
    // Anything else added comes from elsewhere, and Clear deletes it.
    void Add(CFeature* feature) override {
        m_foreign = true;
        CGeometrySet::Add(feature);
    }
    // Deletes what was added from elsewhere and forgets the geometries of its stores without
    // running their destructors: a stored geometry owns nothing its store does not, and going
    // through a layer of millions one virtual call and cache miss at a time would only slow
    // the end of a run.
    void Clear() override;

    // Store k, made on first use; every geometry in the set must come from one of them.
    CShapeStore& Store(std::size_t k);
    // Deletes every geometry, then releases every store's memory.
    void ClearAndRelease();

private:
    std::vector<std::unique_ptr<CShapeStore>> m_stores;
    bool m_foreign = false;  // a feature not of its stores was added since the last Clear
};
