// Writer of @UTF tables for tests: field definitions with their flag bits,
// rows, the string pool and the data pool, all big-endian, wrapped in the
// "@UTF" chunk head. Tests of the @UTF retriever, cue sheets and archives
// build their tables with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A cell value for the writer: integers and floats by their bits, strings
// (null allowed) and variable-length data.
struct UtfValue {
    uint64_t bits = 0;
    bool isNullString = false;
    std::string text;
    std::vector<uint8_t> data;

    static UtfValue Int(int64_t v);
    static UtfValue F32(float v);
    static UtfValue F64(double v);
    static UtfValue Str(const std::string& s);
    static UtfValue NullStr();
    static UtfValue Data(const std::vector<uint8_t>& d);
};

// Where the writer placed the table's parts (offsets from the table start,
// which is chunk offset 8).
struct UtfLayout {
    uint32_t fieldDefs = 24;
    uint32_t rows = 0;
    uint32_t stringPool = 0;
    uint32_t dataPool = 0;
    uint32_t tableSize = 0;
};

class UtfWriter {
public:
    explicit UtfWriter(const std::string& tableName) : tableName_(tableName) {}

    // A field of a type 0 to 11; a null name leaves the name bit clear. With
    // inRow, every row holds a cell; with a default, the definition holds one.
    int addField(const char* name, int type, bool inRow, const UtfValue* defaultValue = nullptr);
    // Cells for the in-row fields, in field order.
    void addRow(const std::vector<UtfValue>& cells);
    // Zero bytes appended to the table until it is at least this long.
    void setMinTableSize(uint32_t size) { minTableSize_ = size; }

    std::vector<uint8_t> build(UtfLayout* layout = nullptr) const;

private:
    struct Field {
        bool named;
        std::string name;
        int type;
        bool inRow;
        bool hasDefault;
        UtfValue def;
    };
    std::string tableName_;
    std::vector<Field> fields_;
    std::vector<std::vector<UtfValue>> rows_;
    uint32_t minTableSize_ = 0;
};

void UtfPutBe16(std::vector<uint8_t>& b, size_t at, uint16_t v);
void UtfPutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v);
