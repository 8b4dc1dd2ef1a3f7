/*
 * Reads typed values out of a big-endian "@UTF" table held in the caller's memory. Creation checks
 * the headers, the row area and the field definitions once, and the accessors rely on those
 * checks. A lookup goes from field number to field record, then to the cell in the row or, failing
 * that, to the field's default. Strings and data are returned as pointers into the chunk, which is
 * not copied and must outlive the reader and whatever was obtained from it. Optional index tables
 * hold sorted row numbers to speed up string searches.
 */
#include "middleware/base/kel_utfrtv.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "middleware/base/kel_error.h"

static const char kelutf_build[] = "\nKEL UTF Retriever/VARENHOLT_JR Ver.0.91.00 Build:Aug  1 2008 15:14:31\n";
static const char* kelutf_version = nullptr;

// Null until the first create call, which sets the pointer even if it then fails.
const char* kelUtfRtv_GetVersionInformation() { return kelutf_version; }

static const uint32_t KEL_UTF_FOURCC = 0x40555446u;  // "@UTF"

static uint16_t _be16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }

// Built byte by byte, so the source needs no alignment and the host's byte order does not matter.
// The casts come before the shifts because a first byte of 0x80 or more shifted by 24 would not
// fit a signed int.
static uint32_t _be32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static const uint8_t* _tableEnd(const _kel_utf_rtv_obj* rtv) { return rtv->table + rtv->tableSize; }

// n bytes at p as a big-endian number; bytes past the table's end count as 0.
static uint64_t _beBounded(const _kel_utf_rtv_obj* rtv, const uint8_t* p, uint32_t n)
{
    uint64_t v = 0;
    const uint8_t* end = _tableEnd(rtv);
    // Missing bytes become low-order zeros: eight bytes read where just 01 02 remain give
    // 0x0102000000000000. This lets callers read wider than the cell at the very end of a table.
    for (uint32_t i = 0; i < n; i++)
        v = (v << 8) | (p + i < end ? p[i] : 0);
    return v;
}

// The string pool ends where the data pool begins when that follows it, else
// at the table's end.
static const uint8_t* _stringPoolEnd(const _kel_utf_rtv_obj* rtv)
{
    return rtv->dataPool > rtv->stringPool ? rtv->dataPool : _tableEnd(rtv);
}

// The zero-terminated string at a pool offset; null for offset 0, for an
// offset outside the pool and for a string without its zero inside the pool.
static const char* _poolString(const _kel_utf_rtv_obj* rtv, uint32_t offset)
{
    if (offset == 0)
        return nullptr;
    const uint8_t* end = _stringPoolEnd(rtv);
    if (offset >= (uint32_t)(end - rtv->stringPool))
        return nullptr;
    const uint8_t* s = rtv->stringPool + offset;
    // Having found the zero inside the pool here, later strcmp and printf calls cannot run past
    // it.
    if (memchr(s, 0, (size_t)(end - s)) == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(s);
}

// Copies the bit pattern, where a cast would convert the number: 0x3F800000 becomes 1.0f. memcpy
// also avoids reading an integer through a float pointer.
static float _bitsToFloat(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

static double _bitsToDouble(uint64_t bits)
{
    double d;
    memcpy(&d, &bits, sizeof(d));
    return d;
}

// The size is that of the stored cell, not of what it refers to: a String cell is a 4-byte pool
// offset and a VLData cell an 8-byte pair of offset and length. Unknown types have size 0 and so
// take no room in definitions or rows.
int32_t KelUtf_GetCellSizeFromType(int32_t type)
{
    static const int32_t sizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8};
    return type >= 0 && type <= 11 ? sizes[type] : 0;
}

// A definition is one flag byte, then an optional 4-byte name offset, then an optional default as
// wide as the type's cell. A named Uint32 with a default takes 1 + 4 + 4 = 9 bytes; with neither
// it takes 1.
int32_t KelUtf_GetFieldDefSize(uint8_t flags)
{
    int32_t n = 1;
    if (flags & KEL_UTF_FLAG_NAME)
        n += 4;
    if (flags & KEL_UTF_FLAG_DEFAULT)
        n += KelUtf_GetCellSizeFromType(flags & KEL_UTF_FLAG_TYPE_MASK);
    return n;
}

const char* KelUtf_ConvertTypeToName(int32_t type)
{
    static const char* const names[] = {"Uint8", "Sint8",   "Uint16",  "Sint16", "Uint32", "Sint32",
                                        "Uint64", "Sint64", "Float32", "Float64", "String", "VLData"};
    return type >= 0 && type <= 11 ? names[type] : "<NOT DEFINED>";
}

// Reads eight bytes without a length check, so the caller must have made sure they exist. The
// return value is the distance to the table that follows.
int32_t kelUtf_GetIffHeader(const void* chunk, KelUtfIffHeader* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(chunk);
    out->fourcc = _be32(p);
    out->tableSize = _be32(p + 4);
    return KEL_UTF_IFF_HEADER_SIZE;
}

// Reads 24 bytes unchecked, as above. The row and pool offsets count from the start of the table,
// after the IFF header, while the table name's offset counts from the string pool.
int32_t kelUtf_GetHeader(const void* table, KelUtfHeader* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(table);
    out->reserved0 = p[0];
    out->reserved1 = p[1];
    out->rowsOffset = _be16(p + 2);
    out->stringPoolOffset = _be32(p + 4);
    out->dataPoolOffset = _be32(p + 8);
    out->tableNameOffset = _be32(p + 12);
    out->numFields = _be16(p + 16);
    out->rowSize = _be16(p + 18);
    out->numRows = _be32(p + 20);
    return KEL_UTF_TABLE_HEADER_SIZE;
}

// Decodes a cell of the given type whose bytes lie inside the table.
static void _decodeCell(const _kel_utf_rtv_obj* rtv, int32_t type, const uint8_t* p, KelUtfCval* cval)
{
    // The value is zeroed first, so an unknown type or a refused VLData reads as zero with no
    // data.
    cval->type = (uint8_t)type;
    cval->val.u32 = 0;
    cval->val2 = 0;
    switch (type) {
    case KEL_UTF_TYPE_UINT8:
    case KEL_UTF_TYPE_SINT8:
        // Signed types are stored as raw bits without sign extension: a Sint8 of 0xFF is held as
        // 255. The signed getters obtain the negative value by casting to the width they return.
        cval->val.u32 = p[0];
        break;
    case KEL_UTF_TYPE_UINT16:
    case KEL_UTF_TYPE_SINT16:
        cval->val.u32 = _be16(p);
        break;
    case KEL_UTF_TYPE_UINT32:
    case KEL_UTF_TYPE_SINT32:
    case KEL_UTF_TYPE_FLOAT32:
        cval->val.u32 = _be32(p);
        break;
    case KEL_UTF_TYPE_UINT64:
    case KEL_UTF_TYPE_SINT64:
    case KEL_UTF_TYPE_FLOAT64:
        // A 64-bit value is split with the low half in val and the high half in val2. The bytes 00
        // 00 00 01 00 00 00 02 give val2 = 1 and val.u32 = 2; code that joins them again must keep
        // this order.
        cval->val.u32 = _be32(p + 4);
        cval->val2 = _be32(p);
        break;
    case KEL_UTF_TYPE_STRING:
        cval->val.str = _poolString(rtv, _be32(p));
        break;
    case KEL_UTF_TYPE_VLDATA: {
        uint32_t off = _be32(p);
        uint32_t len = _be32(p + 4);
        // The check below subtracts instead of adding off and len, since their sum could wrap:
        // 0x10 + 0xFFFFFFFF is 0xF in 32 bits and would look small enough.
        uint32_t poolSize = (uint32_t)(_tableEnd(rtv) - rtv->dataPool);
        // Data that leaves the data pool reads as no data at all.
        if (off <= poolSize && len <= poolSize - off) {
            cval->val.data = rtv->dataPool + off;
            cval->val2 = len;
        }
        break;
    }
    default:
        break;
    }
}

static void _noValue(KelUtfCval* cval)
{
    cval->type = KEL_UTF_TYPE_NONE;
    cval->val.u32 = 0;
    cval->val2 = 0;
}

// Reports and frees the half-built reader; the pointer is dead afterwards, so callers return null
// at once. It works at any stage because the record was zeroed and unset pointers are skipped on
// destruction.
static void _refuse(_kel_utf_rtv_obj* rtv, const char* message)
{
    kelErr_Notify(0, message);
    kelUtfRtv_Destroy(rtv);
}

// Reads the field definitions; 0 (reported) when one leaves the table or an
// in-row cell does not fit in the row size.
static int32_t _readFields(_kel_utf_rtv_obj* rtv)
{
    // Definitions follow the table header directly and vary in length, so pos can be found only by
    // walking them in order. The pools, numFields and rowSize must already be set, because names
    // and defaults are decoded on the way.
    uint32_t pos = KEL_UTF_TABLE_HEADER_SIZE;
    uint32_t rowOffset = 0;
    for (uint32_t i = 0; i < rtv->numFields; i++) {
        if (pos >= rtv->tableSize) {
            kelErr_Notify(0, "E06100304:Field definition lies outside the table.");
            return 0;
        }
        uint8_t flags = rtv->table[pos];
        // pos is below tableSize here, so the subtraction cannot wrap. The whole definition is
        // checked at once, which is why the reads below need no checks of their own.
        if ((uint32_t)KelUtf_GetFieldDefSize(flags) > rtv->tableSize - pos) {
            kelErr_Notify(0, "E06100304:Field definition lies outside the table.");
            return 0;
        }
        _kel_utf_field* f = &rtv->fields[i];
        int32_t type = flags & KEL_UTF_FLAG_TYPE_MASK;
        uint32_t cell = (uint32_t)KelUtf_GetCellSizeFromType(type);
        f->type = (uint8_t)type;
        pos++;
        if (flags & KEL_UTF_FLAG_NAME) {
            f->name = _poolString(rtv, _be32(rtv->table + pos));
            pos += 4;
        }
        // A field without a default keeps the type "none", which is how the cell getters tell that
        // there is no value.
        _noValue(&f->defVal);
        if (flags & KEL_UTF_FLAG_DEFAULT) {
            f->hasDefault = 1;
            _decodeCell(rtv, type, rtv->table + pos, &f->defVal);
            pos += cell;
        }
        f->inRow = (flags & KEL_UTF_FLAG_IN_ROW) ? 1 : 0;
        // Offsets accumulate over the in-row fields alone: Uint32, String and Uint8 get 0, 4 and 8
        // and need a row size of at least 9. A field outside the rows gets an offset too, but
        // _cell does not use it. The cast loses nothing because the running offset stays within
        // the 16-bit row size.
        f->rowOffset = (uint16_t)rowOffset;
        if (f->inRow) {
            // Together with the row area check at creation this guarantees that a cell lies inside
            // the table, so _decodeCell can read without bounds checks.
            if (rowOffset + cell > rtv->rowSize) {
                kelErr_Notify(0, "E06100306:Field cells do not fit in the row size.");
                return 0;
            }
            rowOffset += cell;
        }
    }
    return 1;
}

_kel_utf_rtv_obj* kelUtfRtv_CreateWithHeapType(_kelheap_struct* heap, KelHeapType kind, const void* chunk,
                                               uint32_t chunkLength)
{
    kelutf_version = kelutf_build;
    kelBaseVersion_ImplantVersionInformation();
    _kel_utf_rtv_obj* rtv = static_cast<_kel_utf_rtv_obj*>(kelHeap_Alloc(heap, sizeof(_kel_utf_rtv_obj), "@UTF1", 16, kind));
    if (rtv == nullptr) {
        kelErr_NotifyGeneric(0, "E06100300", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    memset((void*)rtv, 0, sizeof(*rtv));
    rtv->heap = heap;
    rtv->kind = kind;
    // Free slots are marked with -1 because 0, left by the zeroing, is a valid field number.
    for (int32_t i = 0; i < KEL_UTF_NUM_INDEX; i++)
        rtv->index[i].field = -1;
    KelUtfIffHeader iff = {0, 0};
    if (chunk == nullptr || chunkLength < KEL_UTF_IFF_HEADER_SIZE) {
        _refuse(rtv, "E06100301:Size error.");
        return nullptr;
    }
    kelUtf_GetIffHeader(chunk, &iff);
    if (iff.fourcc != KEL_UTF_FOURCC) {
        _refuse(rtv, "E06100301:Invalid IFF header (mismatched four_cc).");
        return nullptr;
    }
    // Done in 64 bits, as a tableSize near 0xFFFFFFFF plus the header would wrap to a small number
    // and pass. A chunk longer than the table needs is accepted.
    if ((uint64_t)iff.tableSize + KEL_UTF_IFF_HEADER_SIZE > chunkLength) {
        _refuse(rtv, "E06100301:Size error.");
        return nullptr;
    }
    rtv->table = static_cast<const uint8_t*>(chunk) + KEL_UTF_IFF_HEADER_SIZE;
    rtv->tableSize = iff.tableSize;
    if (rtv->tableSize < KEL_UTF_TABLE_HEADER_SIZE) {
        _refuse(rtv, "E06100303:Table header lies outside the table.");
        return nullptr;
    }
    KelUtfHeader h;
    kelUtf_GetHeader(rtv->table, &h);
    // The product of a 16-bit row size and a 32-bit row count can exceed 32 bits, hence the
    // widening. _cell later depends on this check for its own 32-bit multiplication.
    if ((uint64_t)h.rowsOffset + (uint64_t)h.rowSize * h.numRows > rtv->tableSize) {
        _refuse(rtv, "E06100305:Rows lie outside the table.");
        return nullptr;
    }
    // An offset equal to the table size is allowed and simply means an empty pool.
    if (h.stringPoolOffset > rtv->tableSize) {
        _refuse(rtv, "E06100307:String pool lies outside the table.");
        return nullptr;
    }
    if (h.dataPoolOffset > rtv->tableSize) {
        _refuse(rtv, "E06100308:Data pool lies outside the table.");
        return nullptr;
    }
    rtv->stringPool = rtv->table + h.stringPoolOffset;
    rtv->dataPool = rtv->table + h.dataPoolOffset;
    rtv->rows = rtv->table + h.rowsOffset;
    // Must come after both pool pointers are set, since _poolString uses them to find where the
    // string pool ends.
    rtv->tableName = _poolString(rtv, h.tableNameOffset);
    rtv->numFields = h.numFields;
    rtv->rowSize = h.rowSize;
    rtv->numRows = h.numRows;
    // At least one record is requested, so a table without fields does not ask the heap for zero
    // bytes and a null result always means failure.
    rtv->fields = static_cast<_kel_utf_field*>(
        kelHeap_Alloc(heap, (int32_t)(sizeof(_kel_utf_field) * (h.numFields ? h.numFields : 1)), "@UTF2", 16, kind));
    if (rtv->fields == nullptr) {
        kelErr_NotifyGeneric(0, "E06100302", KEL_ERR_NO_MEMORY);
        kelUtfRtv_Destroy(rtv);
        return nullptr;
    }
    memset((void*)rtv->fields, 0, sizeof(_kel_utf_field) * h.numFields);
    if (!_readFields(rtv)) {
        kelUtfRtv_Destroy(rtv);
        return nullptr;
    }
    return rtv;
}

_kel_utf_rtv_obj* kelUtfRtv_Create(_kelheap_struct* heap, const void* chunk, uint32_t chunkLength)
{
    return kelUtfRtv_CreateWithHeapType(heap, KEL_HEAP_TYPE_FIX, chunk, chunkLength);
}

// Frees the field records, the index tables and the reader, but not the chunk. Strings obtained
// earlier point into the chunk, so they remain readable while the caller keeps it.
void kelUtfRtv_Destroy(_kel_utf_rtv_obj* rtv)
{
    if (rtv == nullptr)
        return;
    _kelheap_struct* heap = rtv->heap;
    if (rtv->fields)
        kelHeap_Free(heap, rtv->fields);
    for (int32_t i = 0; i < KEL_UTF_NUM_INDEX; i++)
        if (rtv->index[i].rows)
            kelHeap_Free(heap, rtv->index[i].rows);
    kelHeap_Free(heap, rtv);
}

// The part of the chunk the table occupies, header included. It may be less than the length passed
// at creation.
uint32_t kelUtfRtv_GetTableBinSize(const _kel_utf_rtv_obj* rtv) { return rtv->tableSize + KEL_UTF_IFF_HEADER_SIZE; }

const char* kelUtfRtv_GetTableName(const _kel_utf_rtv_obj* rtv) { return rtv->tableName; }

int32_t kelUtfRtv_GetNumField(const _kel_utf_rtv_obj* rtv) { return rtv->numFields; }

int32_t kelUtfRtv_GetNumRecord(const _kel_utf_rtv_obj* rtv) { return (int32_t)rtv->numRows; }

// The range check for field numbers. The lookups go through it, so the -1 that a failed name
// search returns ends as "no value" and not as a bad array access.
static const _kel_utf_field* _field(const _kel_utf_rtv_obj* rtv, int32_t field)
{
    return field >= 0 && field < rtv->numFields ? &rtv->fields[field] : nullptr;
}

int32_t kelUtfRtv_GetFieldType(const _kel_utf_rtv_obj* rtv, int32_t field)
{
    const _kel_utf_field* f = _field(rtv, field);
    return f ? (int32_t)f->type : (int32_t)KEL_UTF_TYPE_NONE;
}

const char* kelUtfRtv_GetFieldName(const _kel_utf_rtv_obj* rtv, int32_t field)
{
    const _kel_utf_field* f = _field(rtv, field);
    return f ? f->name : nullptr;
}

// Returns 0 and leaves cval untouched when the field does not exist or has no default, so the
// result must be tested before cval is read.
int32_t kelUtfRtv_GetFieldDefVal(const _kel_utf_rtv_obj* rtv, int32_t field, KelUtfCval* cval)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr || !f->hasDefault)
        return 0;
    *cval = f->defVal;
    return 1;
}

// A linear, case-sensitive search. With duplicate names the first field wins; nameless fields are
// skipped.
int32_t kelUtfRtv_ConvFieldNameToNo(const _kel_utf_rtv_obj* rtv, const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < rtv->numFields; i++)
        if (rtv->fields[i].name && strcmp(rtv->fields[i].name, name) == 0)
            return i;
    return -1;
}

// The cell's bytes when the field is in rows and the row exists, else null.
static const uint8_t* _cell(const _kel_utf_rtv_obj* rtv, int32_t row, const _kel_utf_field* f)
{
    if (f == nullptr || !f->inRow || row < 0 || (uint32_t)row >= rtv->numRows)
        return nullptr;
    // For row 3, row size 12 and field offset 4 this is 40 bytes into the row area.
    return rtv->rows + (uint32_t)row * rtv->rowSize + f->rowOffset;
}

// The result 1 says that the field exists, not that the row does: a row out of range yields the
// field's default. Without a default, cval then has the type "none".
int32_t kelUtfRtv_GetCellVal(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field, KelUtfCval* cval)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr) {
        _noValue(cval);
        return 0;
    }
    if (const uint8_t* p = _cell(rtv, row, f))
        _decodeCell(rtv, f->type, p, cval);
    else
        *cval = f->defVal;
    return 1;
}

// The value word of a cell or the default, for the integer types 0 to 5.
static bool _intValue(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field, uint32_t* value, int32_t* type)
{
    KelUtfCval c;
    kelUtfRtv_GetCellVal(rtv, row, field, &c);
    // The test is on the decoded value's type, so strings, floats and 64-bit fields are refused.
    // On false the two outputs are not written and must not be used.
    if (c.type > KEL_UTF_TYPE_SINT32)
        return false;
    *value = c.val.u32;
    *type = c.type;
    return true;
}

uint8_t kelUtfRtv_GetDataUint8(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    uint32_t v;
    int32_t t;
    // A wider cell is cut to its low byte: 0x1234 reads as 0x34. A result of 0 may be a stored
    // zero or the lack of an integer value.
    return _intValue(rtv, row, field, &v, &t) ? (uint8_t)v : 0;
}

int8_t kelUtfRtv_GetDataSint8(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    return (int8_t)kelUtfRtv_GetDataUint8(rtv, row, field);
}

// Narrower cells are widened without sign, which the signed variant built on this inherits: a
// Sint8 cell of 0xFF comes out as 255.
uint16_t kelUtfRtv_GetDataUint16(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    uint32_t v;
    int32_t t;
    if (!_intValue(rtv, row, field, &v, &t))
        return 0;
    return t <= KEL_UTF_TYPE_SINT8 ? (uint16_t)(v & 0xFF) : (uint16_t)v;
}

int16_t kelUtfRtv_GetDataSint16(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    return (int16_t)kelUtfRtv_GetDataUint16(rtv, row, field);
}

uint32_t kelUtfRtv_GetDataUint32(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    uint32_t v;
    int32_t t;
    return _intValue(rtv, row, field, &v, &t) ? v : 0;
}

int32_t kelUtfRtv_GetDataSint32(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    return (int32_t)kelUtfRtv_GetDataUint32(rtv, row, field);
}

static uint64_t _defaultBits64(const _kel_utf_field* f)
{
    // Joins the halves as _decodeCell split them, high word in val2.
    return f->hasDefault ? ((uint64_t)f->defVal.val2 << 32) | f->defVal.val.u32 : 0;
}

// Reads eight bytes from the cell's start whatever the field type is, so it gives the plain value
// only for 8-byte fields. A Uint32 cell of 5 followed by bytes for 7 reads as 0x0000000500000007.
// The index sort makes use of this.
uint64_t kelUtfRtv_GetDataUint64(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr)
        return 0;
    if (const uint8_t* p = _cell(rtv, row, f))
        return _beBounded(rtv, p, 8);
    return _defaultBits64(f);
}

int64_t kelUtfRtv_GetDataSint64(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    return (int64_t)kelUtfRtv_GetDataUint64(rtv, row, field);
}

// Takes the four bytes at the cell as float bits without looking at the field type, so an integer
// field is reinterpreted and not converted.
float kelUtfRtv_GetDataFloat32(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr)
        return 0.0f;
    if (const uint8_t* p = _cell(rtv, row, f))
        return _bitsToFloat((uint32_t)_beBounded(rtv, p, 4));
    return f->hasDefault ? _bitsToFloat(f->defVal.val.u32) : 0.0f;
}

double kelUtfRtv_GetDataFloat64(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr)
        return 0.0;
    if (const uint8_t* p = _cell(rtv, row, f))
        return _bitsToDouble(_beBounded(rtv, p, 8));
    return _bitsToDouble(_defaultBits64(f));
}

// Null stands for a missing field, another type, no value, offset 0 and a bad offset alike. The
// pointer leads into the chunk.
const char* kelUtfRtv_GetDataStr(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field)
{
    KelUtfCval c;
    if (!kelUtfRtv_GetCellVal(rtv, row, field, &c) || c.type != KEL_UTF_TYPE_STRING)
        return nullptr;
    return c.val.str;
}

// The variants taking a name search the field list on each call. In a loop over rows it is cheaper
// to resolve the number once with kelUtfRtv_ConvFieldNameToNo.
uint8_t kelUtfRtv_GetDataUint8Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName)
{
    return kelUtfRtv_GetDataUint8(rtv, row, kelUtfRtv_ConvFieldNameToNo(rtv, fieldName));
}

uint32_t kelUtfRtv_GetDataUint32Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName)
{
    return kelUtfRtv_GetDataUint32(rtv, row, kelUtfRtv_ConvFieldNameToNo(rtv, fieldName));
}

int32_t kelUtfRtv_GetDataSint32Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName)
{
    return kelUtfRtv_GetDataSint32(rtv, row, kelUtfRtv_ConvFieldNameToNo(rtv, fieldName));
}

float kelUtfRtv_GetDataFload32Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName)
{
    return kelUtfRtv_GetDataFloat32(rtv, row, kelUtfRtv_ConvFieldNameToNo(rtv, fieldName));
}

double kelUtfRtv_GetDataFloat64Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName)
{
    return kelUtfRtv_GetDataFloat64(rtv, row, kelUtfRtv_ConvFieldNameToNo(rtv, fieldName));
}

const char* kelUtfRtv_GetDataStrFn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName)
{
    return kelUtfRtv_GetDataStr(rtv, row, kelUtfRtv_ConvFieldNameToNo(rtv, fieldName));
}

// Scans in row order and returns the first match. There are two kinds of failure to test for: -1
// when the field is not an in-row Uint32, and the row count when no row matches.
int32_t kelUtfRtv_SearchRecNoByUint32(const _kel_utf_rtv_obj* rtv, int32_t field, uint32_t value)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr || !f->inRow || f->type != KEL_UTF_TYPE_UINT32)
        return -1;
    for (uint32_t row = 0; row < rtv->numRows; row++)
        if (_be32(_cell(rtv, (int32_t)row, f)) == value)
            return (int32_t)row;
    return (int32_t)rtv->numRows;
}

// strcmp order with null strings before every other string.
static int32_t _compareStr(const char* a, const char* b)
{
    // Null against a string gives 0 - 1 = -1, and two nulls compare equal. The index sort and the
    // binary search must both use this order, or the search would miss rows.
    if (a == nullptr || b == nullptr)
        return (a != nullptr) - (b != nullptr);
    return strcmp(a, b);
}

// Uses the first index slot built for the field, otherwise scans the rows. The result for "not
// found" depends on the path: -1 through an index, the row count after a scan. With duplicate
// strings a scan gives the lowest row, while an index gives whichever match the search meets
// first.
int32_t kelUtfRtv_SearchRecNoByStr(const _kel_utf_rtv_obj* rtv, int32_t field, const char* text)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr || !f->inRow || f->type != KEL_UTF_TYPE_STRING)
        return -1;
    for (int32_t slot = 0; slot < KEL_UTF_NUM_INDEX; slot++) {
        const _kel_utf_index* ix = &rtv->index[slot];
        if (ix->field != field || ix->rows == nullptr)
            continue;
        // An empty table has to be caught here, since lo + hi - 1 below would wrap with both at 0.
        if (rtv->numRows == 0 || text == nullptr)
            return -1;
        uint32_t lo = 0, hi = rtv->numRows;
        for (;;) {
            // The candidates are the index positions from lo up to but not including hi, and that
            // range is not empty at this point. With 5 rows and a text larger than all of them,
            // mid runs 2, 3, 4; then lo becomes 5, equals hi and the search ends.
            uint32_t mid = (lo + hi - 1) / 2;
            int32_t c = _compareStr(kelUtfRtv_GetDataStr(rtv, (int32_t)ix->rows[mid], field), text);
            if (c == 0)
                return (int32_t)ix->rows[mid];
            if (c < 0) {
                lo = mid + 1;
                if (lo == hi)
                    return -1;
            } else {
                // Nothing is left below mid. Leaving here also keeps lo below hi for the next
                // round.
                if (lo == mid)
                    return -1;
                hi = mid;
            }
        }
    }
    if (text != nullptr) {
        for (uint32_t row = 0; row < rtv->numRows; row++) {
            const char* s = kelUtfRtv_GetDataStr(rtv, (int32_t)row, field);
            if (s && strcmp(s, text) == 0)
                return (int32_t)row;
        }
    }
    return (int32_t)rtv->numRows;
}

// Fills an empty slot with the table's row numbers sorted by the field's value; the table itself
// is not changed. A slot in use is refused and must first be emptied with
// kelUtfRtv_DeleteIndexTableForFastSearch.
int32_t kelUtfRtv_AddIndexTableForFastSearch(_kel_utf_rtv_obj* rtv, int32_t slot, int32_t field)
{
    if (slot < 0 || slot >= KEL_UTF_NUM_INDEX) {
        kelErr_Notify(0, "E08012801:Invalid table no");
        return 0;
    }
    _kel_utf_index* ix = &rtv->index[slot];
    if (ix->field != -1) {
        kelErr_Notify(0, "E08012802:Not Empty Index Table");
        return 0;
    }
    if (ix->rows != nullptr) {
        kelErr_Notify(0, "E08012803:Internal Error");
        return 0;
    }
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr) {
        kelErr_Notify(0, "E08012806:Invalid field no");
        return 0;
    }
    uint64_t bytes = (uint64_t)rtv->numRows * sizeof(uint32_t);
    if (bytes <= (uint64_t)INT32_MAX)
        ix->rows = static_cast<uint32_t*>(kelHeap_Alloc(rtv->heap, (int32_t)bytes, "UtfRtvIdxTbl", 4, rtv->kind));
    // Also reached when the table would exceed INT32_MAX bytes and was not requested. The slot's
    // field is still -1, so the slot stays free for another attempt.
    if (ix->rows == nullptr) {
        kelErr_NotifyGeneric(0, "E06100300", KEL_ERR_NO_MEMORY);
        return 0;
    }
    for (uint32_t i = 0; i < rtv->numRows; i++)
        ix->rows[i] = i;
    ix->field = field;
    const _kel_utf_rtv_obj* r = rtv;
    if (f->type == KEL_UTF_TYPE_STRING) {
        // std::sort does not keep the order of equal elements, so rows with the same string may
        // stand in any order in the index.
        std::sort(ix->rows, ix->rows + rtv->numRows, [r, field](uint32_t a, uint32_t b) {
            return _compareStr(kelUtfRtv_GetDataStr(r, (int32_t)a, field),
                               kelUtfRtv_GetDataStr(r, (int32_t)b, field)) < 0;
        });
    } else {
        // The 64-bit read works for narrower cells because the cell's own bytes are the high-order
        // ones: they decide the order, and the bytes after them matter only between equal values.
        // The bits are compared as unsigned, so negative integers sort after positive ones.
        std::sort(ix->rows, ix->rows + rtv->numRows, [r, field](uint32_t a, uint32_t b) {
            return kelUtfRtv_GetDataUint64(r, (int32_t)a, field) < kelUtfRtv_GetDataUint64(r, (int32_t)b, field);
        });
    }
    return 1;
}

int32_t kelUtfRtv_DeleteIndexTableForFastSearch(_kel_utf_rtv_obj* rtv, int32_t slot)
{
    if (slot < 0 || slot >= KEL_UTF_NUM_INDEX) {
        kelErr_Notify(0, "E08012804:Invalid table no");
        return 0;
    }
    _kel_utf_index* ix = &rtv->index[slot];
    if (ix->rows == nullptr) {
        kelErr_Notify(0, "E08012805:Internal Error");
        return 0;
    }
    // Both members must be reset after the free: a stale rows pointer would be freed again by
    // kelUtfRtv_Destroy, and a field other than -1 would make the slot count as occupied.
    kelHeap_Free(rtv->heap, ix->rows);
    ix->rows = nullptr;
    ix->field = -1;
    return 1;
}

uint64_t kelUtfRtv_SumWithAlignment64(const _kel_utf_rtv_obj* rtv, int32_t firstRow, int32_t count, int32_t field,
                                      uint64_t alignment)
{
    const _kel_utf_field* f = _field(rtv, field);
    if (f == nullptr || (f->type != KEL_UTF_TYPE_UINT16 && f->type != KEL_UTF_TYPE_UINT32) || count <= 0)
        return 0;
    // The alignment must be a power of two for the mask to work; 0 and 1 both mean no rounding.
    // With 64, the values 100, 0 and 65 become 128, 0 and 128, so the sum is 256.
    uint64_t mask = alignment ? alignment - 1 : 0;
    // A field outside the rows has the same default for each row, so one rounded value times count
    // replaces the loop.
    if (!f->inRow) {
        uint64_t d = (kelUtfRtv_GetDataUint32(rtv, firstRow, field) + mask) & ~mask;
        if (f->type == KEL_UTF_TYPE_UINT16)
            d &= 0xFFFF;
        return d * (uint64_t)count;
    }
    uint64_t sum = 0;
    // The 64-bit counter keeps firstRow + count from overflowing. Rows outside the table are not
    // an error; they add the rounded default, or 0 without one.
    for (int64_t row = firstRow; row < (int64_t)firstRow + count; row++)
        sum += (kelUtfRtv_GetDataUint32(rtv, (int32_t)row, field) + mask) & ~mask;
    return sum;
}

// The 64-bit sum taken modulo 2^32 equals the sum done in 32-bit arithmetic.
uint32_t kelUtfRtv_SumWithAlignment32(const _kel_utf_rtv_obj* rtv, int32_t firstRow, int32_t count, int32_t field,
                                      uint32_t alignment)
{
    return (uint32_t)kelUtfRtv_SumWithAlignment64(rtv, firstRow, count, field, alignment);
}

int32_t KelUtf_IsSame(const KelUtfCval* a, const KelUtfCval* b)
{
    if (a->type != b->type)
        return 0;
    switch (a->type) {
    case KEL_UTF_TYPE_UINT8:
    case KEL_UTF_TYPE_SINT8:
        // Narrow types are compared at their own width, so stray upper bits in a cval filled
        // elsewhere do not matter.
        return (uint8_t)a->val.u32 == (uint8_t)b->val.u32;
    case KEL_UTF_TYPE_UINT16:
    case KEL_UTF_TYPE_SINT16:
        return (uint16_t)a->val.u32 == (uint16_t)b->val.u32;
    case KEL_UTF_TYPE_UINT32:
    case KEL_UTF_TYPE_SINT32:
        return a->val.u32 == b->val.u32;
    case KEL_UTF_TYPE_UINT64:
    case KEL_UTF_TYPE_SINT64:
        return a->val.u32 == b->val.u32 && a->val2 == b->val2;
    case KEL_UTF_TYPE_FLOAT32:
        // Floats compare as numbers, not bits: +0 equals -0, and a NaN differs even from itself.
        return a->val.f32 == b->val.f32;
    case KEL_UTF_TYPE_FLOAT64:
        return _bitsToDouble(((uint64_t)a->val2 << 32) | a->val.u32) ==
               _bitsToDouble(((uint64_t)b->val2 << 32) | b->val.u32);
    case KEL_UTF_TYPE_STRING:
        if (a->val.str == nullptr || b->val.str == nullptr)
            return a->val.str == b->val.str;
        return strcmp(a->val.str, b->val.str) == 0;
    case KEL_UTF_TYPE_VLDATA:
        // Compares address and length, not contents: equal bytes stored at two places in the data
        // pool count as different.
        return a->val.data == b->val.data && a->val2 == b->val2;
    default:
        return 1;
    }
}

// The format follows the type argument and not cval->type, so the caller must pass the type the
// value was decoded with. No line break is added.
void KelUtf_PrintCellVal(int32_t type, const KelUtfCval* cval)
{
    uint64_t bits = ((uint64_t)cval->val2 << 32) | cval->val.u32;
    switch (type) {
    case KEL_UTF_TYPE_UINT8:
    case KEL_UTF_TYPE_SINT8:
    case KEL_UTF_TYPE_UINT16:
    case KEL_UTF_TYPE_SINT16:
    case KEL_UTF_TYPE_UINT32:
    case KEL_UTF_TYPE_SINT32:
        printf("%d", (int)cval->val.u32);
        break;
    case KEL_UTF_TYPE_UINT64:
    case KEL_UTF_TYPE_SINT64:
        printf("%lld", (long long)bits);
        break;
    case KEL_UTF_TYPE_FLOAT32:
        printf("%f", (double)cval->val.f32);
        break;
    case KEL_UTF_TYPE_FLOAT64:
        printf("%lf", _bitsToDouble(bits));
        break;
    case KEL_UTF_TYPE_STRING:
        printf("%s", cval->val.str ? cval->val.str : "(null)");
        break;
    case KEL_UTF_TYPE_VLDATA:
        printf("%08x:%08x", (unsigned)(uintptr_t)cval->val.data, (unsigned)cval->val2);
        break;
    default:
        printf("<NOT DEFINED>");
        break;
    }
}
