#include <string>

#include "spatial/records.h"
#include "spatial/sources.h"

CDataSource::CDataSource(const std::string& name, const std::string& path, int category)
    : m_path(path), m_category(category), m_name(name) {}

CDataSource::~CDataSource() { delete m_content; }

void CDataSource::SetContent(CFeatureSet* content) {
    if (content == m_content) return;
    delete m_content;
    m_content = content;
}

CLayerSource::CLayerSource(const std::string& name, const std::string& path, int category)
    : CDataSource(name, path, category) {}

void CLayerSource::SetBounds(const GeoRect&) {}

CVectorLayer::CVectorLayer(const std::string& name, const std::string& path, int formatCode)
    : CLayerSource(name, path, kCategoryGeometry), m_formatCode(formatCode) {}

// A vector layer keeps its features in a geometry set; before a successful Open there is
// none and so no feature.
CFeature* CVectorLayer::GetFeature(int id) {
    CGeometrySet* set = dynamic_cast<CGeometrySet*>(m_content);
    return set ? set->GetById(id) : nullptr;
}

CAttributeSource::CAttributeSource(const std::string& name, const std::string& path,
                                   int category)
    : CDataSource(name, path, category) {}

CTableSource::CTableSource(const std::string& name, const std::string& path)
    : CAttributeSource(name, path, kCategoryAttribute) {}

namespace {

const std::string kNoFieldName;

}  // namespace

// The field definitions live with the record set the concrete table made on Open.
int CTableSource::GetFieldCount() {
    const CRecordSet* records = dynamic_cast<const CRecordSet*>(m_content);
    return records ? records->GetFieldCount() : 0;
}

const std::string& CTableSource::GetFieldName(int index) {
    const CRecordSet* records = dynamic_cast<const CRecordSet*>(m_content);
    return records ? records->GetFieldName(index) : kNoFieldName;
}
