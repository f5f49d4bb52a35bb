#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/fileutil.h"
#include "common/stopflag.h"
#include "platform/textcheck.h"
#include "platform/window.h"
#include "spatial/detail/dbfrecordset.h"
#include "spatial/detail/files.h"
#include "spatial/detail/shapeguard.h"
#include "spatial/detail/shapeio.h"
#include "spatial/records.h"
#include "spatial/sources.h"

namespace {

// The type code of a column from its dBASE type letter and decimal count. The letter
// decides, not the result DBFGetFieldInfo reports: shapelib 1.5 calls a D column FTDate
// and a wide N column without decimals FTDouble, while a date is handled like a number
// and an N column without decimals is an integer whatever its width.
int FieldTypeCode(char letter, int decimals) {
    switch (letter) {
        case 'N':
        case 'F':
        case 'D': return decimals > 0 ? kFieldReal : kFieldInteger;
        case 'L': return kFieldOther;
        default: return kFieldText;
    }
}

// shapelib 1.5 strips blanks from the end of the 11-byte name area only, so a name padded
// with blanks and then with zero bytes (the usual dBASE layout) keeps its blanks.
std::string TrimTrailingBlanks(const char* name) {
    std::string text(name);
    const std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

CDbfTable::CDbfTable(const std::string& name, const std::string& path, RowCache cache)
    : CTableSource(name, path), m_cache(cache) {}

// The record set that borrows the handle goes first, then the file.
CDbfTable::~CDbfTable() { SetContent(nullptr); }

bool CDbfTable::IsLoaded() { return m_loaded; }

// A table opened again starts afresh: the earlier record set (which borrows the handle)
// goes first, then the earlier file. A failed Open leaves the table closed.
bool CDbfTable::Open(bool*, WindowHandle) {
    SetContent(nullptr);
    m_file.reset();
    m_outOfMemory = false;

    if (!FileExists(m_path)) return false;
    // A table's extension is .dbf in any case, as the files beside a shapefile are found;
    // shapelib would open name.dbf for name.txt, but reads only the file at the path here.
    std::string extension = GetPathExtension(m_path);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension != ".dbf") return false;
    TakeOutOfMemory();
    DbfHandlePtr handle = OpenTableForReading(m_path);
    if (!handle) {
        m_outOfMemory = TakeOutOfMemory();
        return false;
    }
    m_file = std::make_unique<TableFile>();
    m_file->dbf = std::move(handle);
    DBFHandle table = m_file->dbf.get();
    // Rows the header claims beyond the end of the file are not there to be read.
    LimitRowsToFile(table);

    CFieldDefList* fields = new CFieldDefList;
    const int fieldCount = DBFGetFieldCount(table);
    for (int i = 0; i < fieldCount; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(table, i, name, &width, &decimals);
        const char letter = DBFGetNativeFieldType(table, i);
        fields->Add(new CFieldDef(TrimTrailingBlanks(name), FieldTypeCode(letter, decimals), letter, width, decimals));
    }
    SetContent(new CDbfRecordSet(fields, table, m_cache));
    return true;
}

// Reads straight through the handle, without the record set's lock. An id outside the
// table is skipped, as on a table with fields the first read of it fails; so a table
// without fields gives records for its own rows only. An id given twice is read once.
int CDbfTable::LoadRecords(std::vector<std::int32_t>& ids, bool* stop) {
    m_loaded = false;
    CRecordSet* records = dynamic_cast<CRecordSet*>(m_content);
    if (!records || !m_file) return 0;
    records->Clear();

    DBFHandle table = m_file->dbf.get();
    const int fieldCount = DBFGetFieldCount(table);
    const int rowCount = DBFGetRecordCount(table);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (StopRequested(stop)) return 0;
        const std::int32_t id = ids[k];
        if (id < 0 || id >= rowCount) continue;
        // A held record is looked up without a lazy read: this load filled it already.
        if (records->CRecordSet::GetById(id)) continue;

        CAttributeRecord* record = new CAttributeRecord(id);
        for (int field = 0; field < fieldCount && record; ++field) {
            // Copied at once: the next read overwrites the text.
            const char* text = DBFReadStringAttribute(table, id, field);
            if (text) {
                record->AddValue(text);
            } else {
                delete record;
                record = nullptr;
            }
        }
        if (record) records->Add(record);
    }
    m_loaded = true;
    return records->GetCount();
}

// Rows are read on demand by the record set, so there is nothing to read here; the count
// is that of the source's content set. A table that is not open has loaded nothing.
int CDbfTable::LoadAll(CDataSource* source, bool*) {
    m_loaded = false;
    if (!m_content || !m_file) return 0;
    m_loaded = true;
    if (!source || !source->GetContent()) return 0;
    return source->GetContent()->GetCount();
}

int CDbfTable::GetLanguageDriver() const { return m_file ? m_file->dbf->iLanguageDriver : 0; }

// Field by field through shapelib, which is slow but needed once, and only when nothing in or
// beside the table says how its text is encoded.
bool CDbfTable::TextIsUtf8() {
    if (!m_file) return true;
    DBFHandle table = m_file->dbf.get();
    const int fieldCount = DBFGetFieldCount(table);
    std::vector<int> textFields;
    for (int field = 0; field < fieldCount; ++field) {
        if (DBFGetNativeFieldType(table, field) == 'C') textFields.push_back(field);
    }
    const int rowCount = DBFGetRecordCount(table);
    for (int row = 0; row < rowCount; ++row) {
        for (const int field : textFields) {
            const char* text = DBFReadStringAttribute(table, row, field);
            if (text && !IsValidUtf8(text)) return false;
        }
    }
    return true;
}

void CDbfTable::VisitColumn(int field, const std::function<void(int, const char*)>& visit) {
    if (!m_file) return;
    DBFHandle table = m_file->dbf.get();
    const int rowCount = DBFGetRecordCount(table);
    const bool read = field >= 0 && field < DBFGetFieldCount(table);
    for (int row = 0; row < rowCount; ++row) visit(row, read ? DBFReadStringAttribute(table, row, field) : nullptr);
}
