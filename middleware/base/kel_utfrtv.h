// @UTF tables: the self-describing, big-endian table format of the middleware
// (cue sheets, archive tables) and the read-only retriever that reads cells
// straight from a table in memory, with optional sorted string indexes.
//
// Every offset read from a table is checked against the table's size: a table
// whose header, field definitions, rows or pools lie outside it is refused at
// creation, and a string or data offset in a cell that leaves its pool reads as
// null (length 0).
#pragma once
#include <cstdint>

#include "middleware/base/kel_heap.h"

enum {
    KEL_UTF_TYPE_UINT8 = 0,
    KEL_UTF_TYPE_SINT8 = 1,
    KEL_UTF_TYPE_UINT16 = 2,
    KEL_UTF_TYPE_SINT16 = 3,
    KEL_UTF_TYPE_UINT32 = 4,
    KEL_UTF_TYPE_SINT32 = 5,
    KEL_UTF_TYPE_UINT64 = 6,
    KEL_UTF_TYPE_SINT64 = 7,
    KEL_UTF_TYPE_FLOAT32 = 8,
    KEL_UTF_TYPE_FLOAT64 = 9,
    KEL_UTF_TYPE_STRING = 10,
    KEL_UTF_TYPE_VLDATA = 11,
    KEL_UTF_TYPE_NONE = 255,  // a cell without a value
};

// Field definition flags: the type in bits 0 to 3.
enum {
    KEL_UTF_FLAG_TYPE_MASK = 0x0F,
    KEL_UTF_FLAG_NAME = 0x10,
    KEL_UTF_FLAG_DEFAULT = 0x20,
    KEL_UTF_FLAG_IN_ROW = 0x40,
};

enum { KEL_UTF_IFF_HEADER_SIZE = 8, KEL_UTF_TABLE_HEADER_SIZE = 24, KEL_UTF_NUM_INDEX = 4 };

// A decoded cell. 64-bit types keep their low word in val and high word in
// val2; VLData keeps its pointer in val and length in val2.
struct KelUtfCval {
    uint8_t type;
    union {
        uint32_t u32;
        float f32;
        const char* str;
        const uint8_t* data;
    } val;
    uint32_t val2;
};
static_assert(sizeof(KelUtfCval) == 12, "a decoded cell is 12 bytes");

struct KelUtfIffHeader {
    uint32_t fourcc;  // "@UTF" read big-endian
    uint32_t tableSize;
};

struct KelUtfHeader {
    uint8_t reserved0;
    uint8_t reserved1;
    uint16_t rowsOffset;
    uint32_t stringPoolOffset;
    uint32_t dataPoolOffset;
    uint32_t tableNameOffset;
    uint16_t numFields;
    uint16_t rowSize;
    uint32_t numRows;
};
static_assert(sizeof(KelUtfHeader) == KEL_UTF_TABLE_HEADER_SIZE, "table header is 24 bytes");

struct _kel_utf_field {
    uint8_t type;
    const char* name;  // null when the field has none
    uint8_t hasDefault;
    uint8_t inRow;
    uint16_t rowOffset;
    KelUtfCval defVal;
};
static_assert(sizeof(_kel_utf_field) == 24, "field description is 24 bytes");

struct _kel_utf_index {
    int32_t field;  // -1 while the slot is free
    uint32_t* rows;
};

struct _kel_utf_rtv_obj {
    _kelheap_struct* heap;
    KelHeapType kind;
    const uint8_t* table;  // chunk + 8
    uint32_t tableSize;
    const uint8_t* stringPool;
    const uint8_t* dataPool;
    const uint8_t* rows;
    const char* tableName;
    uint16_t numFields;
    uint16_t rowSize;
    uint32_t numRows;
    _kel_utf_field* fields;
    _kel_utf_index index[KEL_UTF_NUM_INDEX];
};
static_assert(sizeof(_kel_utf_rtv_obj) == 76, "retriever is 76 bytes");

// The chunk is not copied and must outlive the retriever. Null (reported) for
// a chunk that is not a sound @UTF table.
_kel_utf_rtv_obj* kelUtfRtv_CreateWithHeapType(_kelheap_struct* heap, KelHeapType kind, const void* chunk,
                                               uint32_t chunkLength);
_kel_utf_rtv_obj* kelUtfRtv_Create(_kelheap_struct* heap, const void* chunk, uint32_t chunkLength);
void kelUtfRtv_Destroy(_kel_utf_rtv_obj* rtv);

uint32_t kelUtfRtv_GetTableBinSize(const _kel_utf_rtv_obj* rtv);
const char* kelUtfRtv_GetTableName(const _kel_utf_rtv_obj* rtv);
int32_t kelUtfRtv_GetNumField(const _kel_utf_rtv_obj* rtv);
int32_t kelUtfRtv_GetNumRecord(const _kel_utf_rtv_obj* rtv);
// KEL_UTF_TYPE_NONE for a field the table does not have.
int32_t kelUtfRtv_GetFieldType(const _kel_utf_rtv_obj* rtv, int32_t field);
const char* kelUtfRtv_GetFieldName(const _kel_utf_rtv_obj* rtv, int32_t field);
int32_t kelUtfRtv_GetFieldDefVal(const _kel_utf_rtv_obj* rtv, int32_t field, KelUtfCval* cval);
int32_t kelUtfRtv_ConvFieldNameToNo(const _kel_utf_rtv_obj* rtv, const char* name);

// A cell of an in-row field and a row below the row count; otherwise the
// field's default (type 255 when it has none). 0 for a field the table lacks.
int32_t kelUtfRtv_GetCellVal(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field, KelUtfCval* cval);
uint8_t kelUtfRtv_GetDataUint8(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
int8_t kelUtfRtv_GetDataSint8(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
uint16_t kelUtfRtv_GetDataUint16(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
int16_t kelUtfRtv_GetDataSint16(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
uint32_t kelUtfRtv_GetDataUint32(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
int32_t kelUtfRtv_GetDataSint32(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
// The 64-bit and float getters read the cell's bytes whatever its type; bytes
// past the table's end read as zero.
uint64_t kelUtfRtv_GetDataUint64(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
int64_t kelUtfRtv_GetDataSint64(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
float kelUtfRtv_GetDataFloat32(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
double kelUtfRtv_GetDataFloat64(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);
const char* kelUtfRtv_GetDataStr(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field);

uint8_t kelUtfRtv_GetDataUint8Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName);
uint32_t kelUtfRtv_GetDataUint32Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName);
int32_t kelUtfRtv_GetDataSint32Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName);
float kelUtfRtv_GetDataFload32Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName);
double kelUtfRtv_GetDataFloat64Fn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName);
const char* kelUtfRtv_GetDataStrFn(const _kel_utf_rtv_obj* rtv, int32_t row, const char* fieldName);

// First matching row, or the row count when none matches; -1 for a field of
// another type or not in rows. With an index on the field a string search
// answers by bisection and gives -1 when no row matches.
int32_t kelUtfRtv_SearchRecNoByUint32(const _kel_utf_rtv_obj* rtv, int32_t field, uint32_t value);
int32_t kelUtfRtv_SearchRecNoByStr(const _kel_utf_rtv_obj* rtv, int32_t field, const char* text);
int32_t kelUtfRtv_AddIndexTableForFastSearch(_kel_utf_rtv_obj* rtv, int32_t slot, int32_t field);
int32_t kelUtfRtv_DeleteIndexTableForFastSearch(_kel_utf_rtv_obj* rtv, int32_t slot);

// Sum over count rows of a Uint16 or Uint32 field, each value rounded up to
// the alignment (a power of two).
uint32_t kelUtfRtv_SumWithAlignment32(const _kel_utf_rtv_obj* rtv, int32_t firstRow, int32_t count, int32_t field,
                                      uint32_t alignment);
uint64_t kelUtfRtv_SumWithAlignment64(const _kel_utf_rtv_obj* rtv, int32_t firstRow, int32_t count, int32_t field,
                                      uint64_t alignment);

// Format functions; the caller supplies at least 8 (IFF head) or 24 (table
// header) readable bytes.
int32_t kelUtf_GetIffHeader(const void* chunk, KelUtfIffHeader* out);
int32_t kelUtf_GetHeader(const void* table, KelUtfHeader* out);
int32_t KelUtf_GetCellSizeFromType(int32_t type);
int32_t KelUtf_GetFieldDefSize(uint8_t flags);
const char* KelUtf_ConvertTypeToName(int32_t type);
int32_t KelUtf_IsSame(const KelUtfCval* a, const KelUtfCval* b);
void KelUtf_PrintCellVal(int32_t type, const KelUtfCval* cval);

const char* kelUtfRtv_GetVersionInformation();
