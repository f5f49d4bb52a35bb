#pragma once
// Data sources: the root of every source, the spatial layers with the shapefile layer, and
// the attribute tables with the dBASE table.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/geotypes.h"
#include "platform/window.h"
#include "spatial/features.h"
#include "spatial/leftout.h"
#include "spatial/records.h"

// WM_USER + 1001: a layer's load progress, posted to the window given to Load. wParam:
// percent; lParam: the layer's name.
constexpr unsigned kLoadProgressMessage = 2025;

class CAttributeSource;
// The open files behind a shape layer and a dBASE table; the library's own.
struct ShapeFile;
struct TableFile;

// Root of every source: path, name, category and the content set it owns.
class CDataSource {
public:
    CDataSource(const std::string& name, const std::string& path, int category);
    // Deletes the content set, if any.
    virtual ~CDataSource();
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    virtual bool IsLoaded() = 0;

    // The set the concrete source made; null before a successful Open.
    CFeatureSet* GetContent() const { return m_content; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetName() const { return m_name; }
    int GetCategory() const { return m_category; }

protected:
    // Replaces the content set, deleting any earlier one.
    void SetContent(CFeatureSet* content);

    CFeatureSet* m_content = nullptr;
    std::string m_path;
    int m_category;
    std::string m_name;
};

// An abstract spatial layer with bounds, a load with stop flag and progress, and a link to
// its attribute source (not owned).
class CLayerSource : public CDataSource {
public:
    CLayerSource(const std::string& name, const std::string& path, int category);
    ~CLayerSource() override = default;

    void SetAttributeSource(CAttributeSource* source) { m_attributeSource = source; }
    CAttributeSource* GetAttributeSource() const { return m_attributeSource; }

    bool IsLoaded() override = 0;
    virtual bool Open(bool* stop, WindowHandle window, bool flag) = 0;
    virtual void GetBounds(GeoRect& bounds) = 0;
    // Reads the layer into its content set. The extent (may be null) and the flag are part of
    // the interface but narrow nothing: a load reads the whole layer and writes no extent.
    virtual int Load(const GeoRect* extent, bool* stop, WindowHandle window, bool flag) = 0;
    // Does nothing here.
    virtual void SetBounds(const GeoRect& bounds);

private:
    CAttributeSource* m_attributeSource = nullptr;
};

// An abstract layer of vector features that returns one feature by id.
class CVectorLayer : public CLayerSource {
public:
    CVectorLayer(const std::string& name, const std::string& path, int formatCode);
    ~CVectorLayer() override = default;

    // The content set's feature with that id; null when there is none or no content set.
    virtual CFeature* GetFeature(int id);

    int GetFormatCode() const { return m_formatCode; }

private:
    int m_formatCode;
};

// A layer read from an ESRI shapefile (.shp with its .shx) through shapelib. Its content set
// is an owned geometry set with one geometry per readable shape record.
class CShapeLayer : public CVectorLayer {
public:
    CShapeLayer(const std::string& name, const std::string& path);
    // Closes the shapefile and deletes the content set with its geometries and their memory.
    ~CShapeLayer() override;

    bool IsLoaded() override;
    // Opens the file and creates an empty set of the kind the shape type gives (polygon 2,
    // arc 1, point 0). False for a missing path, an extension other than .shp/.SHP, a file
    // shapelib cannot open, or any other shape type (the header values are then kept).
    bool Open(bool* stop, WindowHandle window, bool flag) override;
    void GetBounds(GeoRect& bounds) override;
    // Reads every record once, posting progress to window; returns the set's count. A record
    // shapelib cannot read is left out of the set. 0 without a content set. extent and flag
    // are not used.
    int Load(const GeoRect* extent, bool* stop, WindowHandle window, bool flag) override;
    // The same read by up to threads threads (this one among them); added, when given, hears
    // the set's count each time a chunk of records has joined it, on this thread.
    int Load(bool* stop, WindowHandle window, unsigned threads, const std::function<void(int)>* added);
    void SetBounds(const GeoRect& bounds) override;

    // Header values after Open: record count, shapelib shape type, and whether the header
    // was read at all (tells a refused shape type from a file that did not open).
    int GetShapeCount() const { return m_shapeCount; }
    int GetShapeType() const { return m_shapeType; }
    // The shape type's name as shapelib gives it ("Polygon", "Arc", ...).
    std::string GetShapeTypeName() const;
    // The records the last Load could not read, and why.
    const CLeftOutLog& GetLeftOut() const { return m_leftOut; }
    bool HeaderRead() const { return m_file != nullptr; }
    // True when the last Open failed, or the last Load left records out, because memory ran
    // out (the layer's store could map none, or shapelib had none for its index or a record):
    // the set does not hold what the file does, and no reader should take it for the layer.
    bool OutOfMemory() const { return m_outOfMemory; }

private:
    std::unique_ptr<ShapeFile> m_file;
    CLeftOutLog m_leftOut;
    int m_shapeCount = 0;
    int m_shapeType = 0;
    GeoRect m_bounds;
    bool m_loaded = false;
    bool m_outOfMemory = false;
};

// An abstract source of attribute records (category 1).
class CAttributeSource : public CDataSource {
public:
    CAttributeSource(const std::string& name, const std::string& path, int category);
    ~CAttributeSource() override = default;

    bool IsLoaded() override = 0;
    virtual bool Open(bool* stop, WindowHandle window) = 0;
};

// An abstract attribute table with two loads and two forwarders to the field definitions.
class CTableSource : public CAttributeSource {
public:
    CTableSource(const std::string& name, const std::string& path);
    ~CTableSource() override = default;

    bool IsLoaded() override = 0;
    bool Open(bool* stop, WindowHandle window) override = 0;
    virtual int LoadRecords(std::vector<std::int32_t>& ids, bool* stop) = 0;
    virtual int LoadAll(CDataSource* source, bool* stop) = 0;

    // The record set's field count; 0 without a content set.
    int GetFieldCount();
    // The record set's name of field index; an empty text without a content set or for an
    // index outside the fields.
    const std::string& GetFieldName(int index);
};

// A table read from a dBASE file through shapelib. Its content set is a CDbfRecordSet that
// reads rows on demand through the table's handle.
class CDbfTable : public CTableSource {
public:
    // cache: what the record set keeps of the rows it reads.
    CDbfTable(const std::string& name, const std::string& path, RowCache cache = RowCache::Kept);
    // Deletes the record set, then closes the file it reads.
    ~CDbfTable() override;

    bool IsLoaded() override;
    // False for a missing path, an extension other than .dbf in any case, or a file shapelib
    // cannot open (anything but a regular file included); otherwise reads the field
    // definitions and creates the record set.
    bool Open(bool* stop, WindowHandle window) override;
    int LoadRecords(std::vector<std::int32_t>& ids, bool* stop) override;
    int LoadAll(CDataSource* source, bool* stop) override;
    // True when the last Open failed because shapelib had no memory for the table.
    bool OutOfMemory() const { return m_outOfMemory; }

    // Calls visit(row, value) for every row in order, with field's value as shapelib reads it
    // (blanks trimmed; null for a row that cannot be read, and for a field of -1). Outside the
    // record set, which it leaves as it is.
    void VisitColumn(int field, const std::function<void(int, const char*)>& visit);
    // The language driver byte of the table's header; 0 when it names none or no table is open.
    int GetLanguageDriver() const;
    // True when every value of every text field is valid UTF-8 (a pass over the table, row by
    // row, outside the record set); true for a table that is not open.
    bool TextIsUtf8();

private:
    std::unique_ptr<TableFile> m_file;
    bool m_loaded = false;
    bool m_outOfMemory = false;
    RowCache m_cache;
};
