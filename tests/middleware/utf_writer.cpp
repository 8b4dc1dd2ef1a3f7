/*
 * Collects a table's fields and rows in memory and serialises them into one big-endian byte image.
 * addField and addRow only store what they are given; build does the encoding and changes nothing
 * in the writer, so it can be called again. It encodes field definitions and then rows into
 * separate buffers, while names, strings and data from both go into one shared set of pools.
 * Offsets are worked out only after that, when the size of each part is final.
 */
#include "utf_writer.h"

#include <cstring>
#include <map>

UtfValue UtfValue::Int(int64_t v)
{
    UtfValue u;
    u.bits = (uint64_t)v;
    return u;
}

UtfValue UtfValue::F32(float v)
{
    // The float's bits land in the low 32 bits, which is where encodeCell looks for a four-byte
    // cell: 1.0f becomes 0x3F800000.
    UtfValue u;
    uint32_t b;
    memcpy(&b, &v, 4);
    u.bits = b;
    return u;
}

UtfValue UtfValue::F64(double v)
{
    UtfValue u;
    memcpy(&u.bits, &v, 8);
    return u;
}

UtfValue UtfValue::Str(const std::string& s)
{
    UtfValue u;
    u.text = s;
    return u;
}

UtfValue UtfValue::NullStr()
{
    UtfValue u;
    u.isNullString = true;
    return u;
}

UtfValue UtfValue::Data(const std::vector<uint8_t>& d)
{
    UtfValue u;
    u.data = d;
    return u;
}

void UtfPutBe16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)(v >> 8);
    b[at + 1] = (uint8_t)v;
}

void UtfPutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

// Bytes a cell takes in a row or a default. Type 10 holds a four-byte string offset and type 11 an
// offset and a length, so eight. A type outside 0 to 11 gives 0.
static int _cellSize(int type)
{
    static const int sizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8};
    return type >= 0 && type <= 11 ? sizes[type] : 0;
}

// Returns the field's index. The default is copied, so the caller's value need not outlive the
// call.
int UtfWriter::addField(const char* name, int type, bool inRow, const UtfValue* defaultValue)
{
    Field f;
    f.named = name != nullptr;
    f.name = name ? name : "";
    f.type = type;
    f.inRow = inRow;
    f.hasDefault = defaultValue != nullptr;
    if (defaultValue)
        f.def = *defaultValue;
    fields_.push_back(f);
    return (int)fields_.size() - 1;
}

void UtfWriter::addRow(const std::vector<UtfValue>& cells) { rows_.push_back(cells); }

namespace {
// Pools collected while the cells are encoded; the string pool starts with a
// placeholder so that no real string has offset 0 (the null string).
struct Pools {
    std::vector<uint8_t> strings{'<', 'N', 'U', 'L', 'L', '>', 0};
    std::map<std::string, uint32_t> seen;
    std::vector<uint8_t> data;

    // Stores each distinct string once and returns its offset in the pool. The placeholder takes
    // seven bytes, so the first string added gets offset 7.
    uint32_t addString(const std::string& s)
    {
        auto it = seen.find(s);
        if (it != seen.end())
            return it->second;
        uint32_t off = (uint32_t)strings.size();
        strings.insert(strings.end(), s.begin(), s.end());
        strings.push_back(0);
        seen[s] = off;
        return off;
    }
};

void encodeCell(std::vector<uint8_t>& out, int type, const UtfValue& v, Pools& pools)
{
    int n = _cellSize(type);
    if (type == 10) {
        uint32_t off = v.isNullString ? 0 : pools.addString(v.text);
        for (int i = 0; i < 4; i++)
            out.push_back((uint8_t)(off >> (24 - 8 * i)));
    } else if (type == 11) {
        // The offset is taken before the bytes are appended. Equal data is not merged as strings
        // are; each cell gets its own copy.
        uint32_t off = (uint32_t)pools.data.size();
        pools.data.insert(pools.data.end(), v.data.begin(), v.data.end());
        uint32_t len = (uint32_t)v.data.size();
        for (int i = 0; i < 4; i++)
            out.push_back((uint8_t)(off >> (24 - 8 * i)));
        for (int i = 0; i < 4; i++)
            out.push_back((uint8_t)(len >> (24 - 8 * i)));
    } else {
        // High byte first, cut to the cell's width: Int(-2) in a two-byte cell gives FF FE.
        for (int i = n - 1; i >= 0; i--)
            out.push_back((uint8_t)(v.bits >> (8 * i)));
    }
}
}  // namespace

std::vector<uint8_t> UtfWriter::build(UtfLayout* layout) const
{
    Pools pools;
    uint32_t nameOff = pools.addString(tableName_);
    std::vector<uint8_t> defs;
    uint32_t rowSize = 0;
    for (const Field& f : fields_) {
        // The type sits in the low four bits: a named in-row field of type 10 without a default
        // gives 0x5A.
        uint8_t flags = (uint8_t)(f.type & 0x0F);
        if (f.named)
            flags |= 0x10;
        if (f.hasDefault)
            flags |= 0x20;
        if (f.inRow)
            flags |= 0x40;
        defs.push_back(flags);
        if (f.named) {
            uint32_t off = pools.addString(f.name);
            for (int i = 0; i < 4; i++)
                defs.push_back((uint8_t)(off >> (24 - 8 * i)));
        }
        if (f.hasDefault)
            encodeCell(defs, f.type, f.def, pools);
        if (f.inRow)
            rowSize += (uint32_t)_cellSize(f.type);
    }
    std::vector<uint8_t> rowBytes;
    for (const std::vector<UtfValue>& row : rows_) {
        size_t cell = 0;
        for (const Field& f : fields_) {
            if (!f.inRow)
                continue;
            // A row with too few cells is filled up with zero values, where a string is empty and
            // not null; surplus cells are ignored.
            UtfValue v = cell < row.size() ? row[cell] : UtfValue();
            cell++;
            encodeCell(rowBytes, f.type, v, pools);
        }
    }
    UtfLayout l;
    // Offsets count from the table start, after its 24-byte header. One named four-byte field
    // without a default and two rows give 5 definition bytes, so rows start at 29 and strings at
    // 37.
    l.rows = 24 + (uint32_t)defs.size();
    l.stringPool = l.rows + (uint32_t)rowBytes.size();
    l.dataPool = l.stringPool + (uint32_t)pools.strings.size();
    l.tableSize = l.dataPool + (uint32_t)pools.data.size();
    if (l.tableSize < minTableSize_)
        l.tableSize = minTableSize_;

    // The size written in the chunk head leaves out the head's own eight bytes. Zero filling
    // supplies the padding up to the minimum size.
    std::vector<uint8_t> out(8 + (size_t)l.tableSize, 0);
    memcpy(out.data(), "@UTF", 4);
    UtfPutBe32(out, 4, l.tableSize);
    uint8_t* t = out.data() + 8;
    std::vector<uint8_t> hdr(24, 0);
    UtfPutBe16(hdr, 2, (uint16_t)l.rows);
    UtfPutBe32(hdr, 4, l.stringPool);
    UtfPutBe32(hdr, 8, l.dataPool);
    UtfPutBe32(hdr, 12, nameOff);
    UtfPutBe16(hdr, 16, (uint16_t)fields_.size());
    UtfPutBe16(hdr, 18, (uint16_t)rowSize);
    UtfPutBe32(hdr, 20, (uint32_t)rows_.size());
    memcpy(t, hdr.data(), 24);
    if (!defs.empty())
        memcpy(t + 24, defs.data(), defs.size());
    if (!rowBytes.empty())
        memcpy(t + l.rows, rowBytes.data(), rowBytes.size());
    memcpy(t + l.stringPool, pools.strings.data(), pools.strings.size());
    if (!pools.data.empty())
        memcpy(t + l.dataPool, pools.data.data(), pools.data.size());
    if (layout)
        *layout = l;
    return out;
}
