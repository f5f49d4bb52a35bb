#include "spatial/features.h"

void CGeometrySet::Add(CFeature* feature) { m_features.push_back(feature); }

int CGeometrySet::GetCount() { return static_cast<int>(m_features.size()); }

// Deletes in array order, then empties the array; the storage is kept for the next fill.
// The bounds rectangle belongs to the creator and is not touched.
void CGeometrySet::Clear() {
    const std::size_t count = m_features.size();
    for (std::size_t i = 0; i < count; ++i) delete m_features[i];
    m_features.clear();
}

// Sets filled by a shape layer hold feature i at position i, so the position is tried
// first; any other layout falls back to a scan from the front.
CFeature* CGeometrySet::GetById(int id) {
    const std::size_t count = m_features.size();
    if (id >= 0 && static_cast<std::size_t>(id) < count) {
        CFeature* candidate = m_features[static_cast<std::size_t>(id)];
        if (candidate && candidate->GetId() == id) return candidate;
    }
    for (std::size_t i = 0; i < count; ++i) {
        CFeature* feature = m_features[i];
        if (feature && feature->GetId() == id) return feature;
    }
    return nullptr;
}

// The feature that makes the set hold one entry starts the rectangle afresh, widened by 1.0
// on every side so that a single point still has an area; later features only push the
// sides outward.
void CGeometrySet::AddWithBounds(CSpatialFeature* feature) {
    if (!feature) return;
    Add(feature);
    if (!m_bounds) return;

    GeoRect r;
    feature->GetBounds(r);
    GeoRect& b = *m_bounds;
    if (GetCount() == 1) {
        b.minX = r.minX - 1.0;
        b.minY = r.minY - 1.0;
        b.maxX = r.maxX + 1.0;
        b.maxY = r.maxY + 1.0;
        return;
    }
    if (r.minX < b.minX) b.minX = r.minX;
    if (r.minY < b.minY) b.minY = r.minY;
    if (r.maxX > b.maxX) b.maxX = r.maxX;
    if (r.maxY > b.maxY) b.maxY = r.maxY;
}

// Leaves a null entry behind, so every other feature keeps its position and the count.
bool CGeometrySet::RemoveAt(std::uint32_t index) {
    if (index >= m_features.size()) return false;
    CFeature*& entry = m_features[index];
    delete entry;
    entry = nullptr;
    return true;
}

FeatureCursor CGeometrySet::Begin() { return FeatureCursor(); }

CFeature* CGeometrySet::Next(FeatureCursor& cursor) {
    if (cursor.position >= m_features.size()) return nullptr;
    return m_features[cursor.position++];
}

COwnedGeometrySet::~COwnedGeometrySet() { Clear(); }
