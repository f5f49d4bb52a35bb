#pragma once
// Attribute records, field definitions, and the record sets that hold records keyed by id.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "spatial/features.h"
#include "spatial/fieldvalue.h"


// Field type codes.
constexpr int kFieldText = 0;
constexpr int kFieldInteger = 1;
constexpr int kFieldReal = 2;
constexpr int kFieldOther = 99;

// What a record set that reads its rows on request keeps of them: every row read (a walk
// empties them now and then), or the row asked for last alone, for a reader that asks for
// each row once and in turn. A record handed out under CurrentRow lives until the next row
// is asked for.
enum class RowCache { Kept, CurrentRow };

// Mutual exclusion between threads; not re-entrant.
class CLock {
public:
    CLock() = default;
    ~CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Base of every attribute record.
class CRecord : public CFeature {
public:
    explicit CRecord(int id) : CFeature(id) {}
    ~CRecord() override = default;
};

// The values of one table row as texts, in column order, copied and owned by the record.
class CAttributeRecord : public CRecord {
public:
    explicit CAttributeRecord(int id) : CRecord(id) {}
    ~CAttributeRecord() override = default;

    void AddValue(const char* text) { m_values.emplace_back(text); }
    void AddValue(std::string_view text) { m_values.emplace_back(text); }
    void ReserveValues(std::size_t count) { m_values.reserve(count); }
    int GetValueCount() const { return static_cast<int>(m_values.size()); }
    // The value at index; an empty text for an index past the values.
    const std::string& GetValue(std::uint32_t index) const;
    // The value read by the text-to-number rule; 0.0 for an index past the values.
    double GetValueAsNumber(std::uint32_t index) const;

private:
    std::vector<std::string> m_values;
};

// The name and type code of one column, with the column's dBASE type letter ('C', 'N', 'F',
// 'D', 'L', ...; 0 when not known), its kind, width and decimals. A column made from a type
// code alone takes the kind of that code.
class CFieldDef {
public:
    CFieldDef(const std::string& name, int type) : m_name(name), m_type(type), m_kind(KindOfCode(type)) {}
    CFieldDef(const std::string& name, int type, char letter, int width, int decimals)
        : m_name(name), m_type(type), m_letter(letter), m_kind(FieldKindOf(letter, decimals)), m_width(width),
          m_decimals(decimals) {}
    virtual ~CFieldDef() = default;
    const std::string& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    char GetLetter() const { return m_letter; }
    FieldKind GetKind() const { return m_kind; }
    int GetWidth() const { return m_width; }
    int GetDecimals() const { return m_decimals; }

private:
    static FieldKind KindOfCode(int type) {
        return type == kFieldText ? FieldKind::Text
               : type == kFieldInteger ? FieldKind::Integer
               : type == kFieldReal ? FieldKind::Real
                                    : FieldKind::Other;
    }

    std::string m_name;
    int m_type;
    char m_letter = 0;
    FieldKind m_kind;
    int m_width = 0;
    int m_decimals = 0;
};

// The column definitions of a table in column order; owns every definition.
class CFieldDefList {
public:
    CFieldDefList() = default;
    virtual ~CFieldDefList();
    CFieldDefList(const CFieldDefList&) = delete;
    CFieldDefList& operator=(const CFieldDefList&) = delete;

    int GetCount() const { return static_cast<int>(m_defs.size()); }
    // The definition at index; null for an index past the end.
    CFieldDef* GetAt(std::uint32_t index) const;
    void Add(CFieldDef* def) { m_defs.push_back(def); }

private:
    std::vector<CFieldDef*> m_defs;
};

// Records keyed by id (read as unsigned, so a negative id sorts last) with a walk cursor.
class CRecordMap : public CFeatureSet {
public:
    explicit CRecordMap(int category) : CFeatureSet(category), m_cursor(m_records.end()) {}
    ~CRecordMap() override;

    // Files the record under its id; a record already held under that id is let go, not
    // deleted.
    void Add(CFeature* record) override;
    int GetCount() override;
    void Clear() override;
    virtual void Reset();
    virtual CRecord* Next();

protected:
    // Add for a caller that holds a record: no kind check, and an id past every held one
    // goes in at the end without a search.
    void AddRecord(CRecord* record);

    using RecordTable = std::map<std::uint32_t, CRecord*>;
    RecordTable m_records;
    RecordTable::iterator m_cursor;
};

// A record map with the table's field definitions (owned), field lookup and value search.
class CRecordSet : public CRecordMap {
public:
    explicit CRecordSet(CFieldDefList* fields);
    ~CRecordSet() override;

    virtual CRecord* FindByValue(int field, const std::string& value);
    // The held record with that id; nothing is loaded.
    virtual CRecord* GetById(int id);
    // The value of field in the record with that id, read by the text-to-number rule as
    // CAttributeRecord::GetValueAsNumber reads it (0.0 for a field past its values); false,
    // value untouched, when GetById finds no attribute record for the id. A set that reads
    // its rows may answer without keeping a record.
    virtual bool GetNumberById(int id, std::uint32_t field, double& value);

    int GetFieldCount() const;
    // Type code of the field; kFieldOther for an index outside the fields.
    int GetFieldType(int index) const;
    // Name of the field; an empty text for an index outside the fields.
    const std::string& GetFieldName(int index) const;
    // Index of the first field whose name equals name exactly; -1 when none does.
    int GetFieldIndex(const std::string& name) const;
    const CFieldDefList* GetFields() const { return m_fields; }

private:
    CFieldDefList* m_fields;
};
