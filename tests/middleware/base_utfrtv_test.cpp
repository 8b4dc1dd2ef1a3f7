/*
 * Checks a retriever that reads @UTF tables in place: header validation, cell reads, string
 * searches and aligned sums. Chunks are built with UtfWriter or patched by hand at byte offsets,
 * then passed to kelUtfRtv_Create, whose object the getters and searches work on. A chunk has an
 * 8-byte head and a 24-byte table header before the field definitions, and the header's offsets
 * locate the rows, string pool and data pool. The fixture provides the heap, records reported
 * errors and compares heap use at teardown, so a retriever must be destroyed before its test ends.
 * The last three tests feed damaged tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "base_test_helpers.h"
#include "middleware/base/kel_utfrtv.h"
#include "tests/common/guard_pages.h"
#include "utf_writer.h"

namespace {

// Bytes placed right before an inaccessible page: any read past their end
// faults instead of passing unnoticed.
using GuardedBytes = testenv::GuardedBytes;

class KelUtfTest : public ::testing::Test {
protected:
    // Runs after the test body but before the members are destroyed, so heap_ can still be
    // queried. A retriever or index table left allocated in heap_ shows up here as a difference
    // from baseline_.
    void TearDown() override { EXPECT_EQ(baseline_, heap_.used()) << "retriever memory not returned"; }
    // The retriever reads its table in place: the fixture keeps each chunk
    // alive for the test's length, as a caller keeps its loaded data.
    _kel_utf_rtv_obj* create(const std::vector<uint8_t>& chunk)
    {
        // Stores a copy and passes on the copy's address, so callers may hand in a temporary or go
        // on changing their own vector.
        chunks_.push_back(chunk);
        return kelUtfRtv_Create(heap_.get(), chunks_.back().data(), (uint32_t)chunks_.back().size());
    }
    // A list does not relocate its elements when it grows, so pointers given to earlier retrievers
    // stay valid.
    std::list<std::vector<uint8_t>> chunks_;
    KelErrCapture cap_;
    TestKelHeap heap_{256 * 1024};
    // Must stay declared after heap_: members are initialized in declaration order, and this reads
    // heap_.used() before a test has created anything.
    uint32_t baseline_ = heap_.used();
};

// A table of every cell type: one row of values, defaults on a few fields.
std::vector<uint8_t> allTypesTable(UtfLayout* layout = nullptr)
{
    UtfWriter w("AllTypes");
    // Adds the fields in type order, so field number and type code are the same for 0 to 11: field
    // 6 is the unsigned 64-bit one, field 10 the string. Tests index by that number and look
    // fields up by the type's name.
    for (int type = 0; type <= 11; type++)
        w.addField(KelUtf_ConvertTypeToName(type), type, true);
    // Fields 12 to 14 have a default but no cell in the row, so their value is the same whichever
    // row is asked for.
    UtfValue d16 = UtfValue::Int(0x1234), dstr = UtfValue::Str("fallback"), df = UtfValue::F32(2.5f);
    w.addField("def16", 2, false, &d16);
    w.addField("defstr", 10, false, &dstr);
    w.addField("deff", 8, false, &df);
    // A definition with no name, no default and no cell, the smallest form a field can take.
    w.addField(nullptr, 4, false);
    // One value for each of the twelve fields stored in the row. Each has a distinct pattern, so a
    // wrong width, sign or byte order changes the result.
    w.addRow({UtfValue::Int(0xFE), UtfValue::Int(-2), UtfValue::Int(0xBEEF), UtfValue::Int(-300),
              UtfValue::Int(0x12345678), UtfValue::Int(-70000), UtfValue::Int((int64_t)0x0123456789ABCDEFull),
              UtfValue::Int(-5), UtfValue::F32(1.5f), UtfValue::F64(-0.25), UtfValue::Str("hello"),
              UtfValue::Data({1, 2, 3, 4, 5})});
    // The second row covers the empty forms: a null string and a data cell of zero length.
    w.addRow({UtfValue::Int(1), UtfValue::Int(1), UtfValue::Int(1), UtfValue::Int(1), UtfValue::Int(1),
              UtfValue::Int(1), UtfValue::Int(1), UtfValue::Int(1), UtfValue::F32(0), UtfValue::F64(0),
              UtfValue::NullStr(), UtfValue::Data({})});
    return w.build(layout);
}

}  // namespace

TEST_F(KelUtfTest, ChunkHeadMustNameAndHoldTheTable)
{
    UtfWriter w("Sized");
    w.addField("a", 4, true);
    w.addRow({UtfValue::Int(1)});
    w.setMinTableSize(100);
    std::vector<uint8_t> chunk = w.build();
    // The minimum size of 100 covers the table alone; the 8-byte head comes on top, giving 108.
    ASSERT_EQ(108u, chunk.size());
    // One byte less than the head promises must be refused. The exact size of 108 passes below,
    // and GetTableBinSize reports that same figure with the head included.
    EXPECT_EQ(nullptr, kelUtfRtv_Create(heap_.get(), chunk.data(), 107));
    EXPECT_EQ(1u, cap_.count("E06100301:Size error."));
    _kel_utf_rtv_obj* rtv = kelUtfRtv_Create(heap_.get(), chunk.data(), 108);
    ASSERT_NE(nullptr, rtv);
    EXPECT_EQ(108u, kelUtfRtv_GetTableBinSize(rtv));
    EXPECT_STREQ("Sized", kelUtfRtv_GetTableName(rtv));
    kelUtfRtv_Destroy(rtv);
    // Done after the destroy above, because the retriever reads this very buffer. The first byte
    // should be '@', so the four_cc no longer matches.
    chunk[0] = 'U';
    EXPECT_EQ(nullptr, create(chunk));
    EXPECT_EQ(1u, cap_.count("E06100301:Invalid IFF header (mismatched four_cc)."));
    EXPECT_EQ(nullptr, kelUtfRtv_Create(heap_.get(), chunk.data(), 4));
    EXPECT_STREQ("\nKEL UTF Retriever/VARENHOLT_JR Ver.0.91.00 Build:Aug  1 2008 15:14:31\n",
                 kelUtfRtv_GetVersionInformation());
}

// A definition starts with a flag byte: the low nibble is the type, 0x10 says a name follows, 0x20
// a default value, and 0x40 that the row holds a cell. The three fields combine these differently.
TEST_F(KelUtfTest, FieldFlagsGiveNamesDefaultsAndRowOffsets)
{
    UtfWriter w("Flags");
    UtfValue d = UtfValue::Int(77);
    w.addField("first", 4, true);
    w.addField("second", 2, false, &d);
    w.addField("third", 0, true);
    // Two values for three fields: "second" has no cell, so 9 belongs to "third".
    w.addRow({UtfValue::Int(0x12345678), UtfValue::Int(9)});
    UtfLayout l;
    std::vector<uint8_t> chunk = w.build(&l);
    // 0x40 + 0x10 + type 4: a named field with a cell in the row.
    EXPECT_EQ(0x54, chunk[8 + 24]);
    // The first definition takes 5 bytes, one for the flags and four for the name offset. The next
    // flag byte is 0x20 + 0x10 + type 2: named, with a default and no cell.
    EXPECT_EQ(0x32, chunk[8 + 24 + 5]);
    _kel_utf_rtv_obj* rtv = create(chunk);
    ASSERT_NE(nullptr, rtv);
    EXPECT_EQ(3, kelUtfRtv_GetNumField(rtv));
    EXPECT_EQ(1, kelUtfRtv_GetNumRecord(rtv));
    EXPECT_EQ(0, rtv->fields[0].rowOffset);
    // "second" takes no room in the row, so "third" starts right after the 4 bytes of "first".
    EXPECT_EQ(4, rtv->fields[2].rowOffset);
    EXPECT_EQ(9, kelUtfRtv_GetDataUint8(rtv, 0, 2));
    EXPECT_EQ(77, kelUtfRtv_GetDataUint16(rtv, 0, 1));
    EXPECT_EQ(KEL_UTF_TYPE_UINT16, kelUtfRtv_GetFieldType(rtv, 1));
    EXPECT_STREQ("second", kelUtfRtv_GetFieldName(rtv, 1));
    EXPECT_EQ(2, kelUtfRtv_ConvFieldNameToNo(rtv, "third"));
    EXPECT_EQ(-1, kelUtfRtv_ConvFieldNameToNo(rtv, "fourth"));
    KelUtfCval c;
    // The return value tells whether the definition carries a default: 1 fills the cell value, 0
    // means there is none, as for "first".
    EXPECT_EQ(1, kelUtfRtv_GetFieldDefVal(rtv, 1, &c));
    EXPECT_EQ(77u, c.val.u32);
    EXPECT_EQ(0, kelUtfRtv_GetFieldDefVal(rtv, 0, &c));
    kelUtfRtv_Destroy(rtv);
}

TEST_F(KelUtfTest, TypedGettersDecodeBigEndianCells)
{
    _kel_utf_rtv_obj* rtv = create(allTypesTable());
    ASSERT_NE(nullptr, rtv);
    // Reading a wider integer through a narrower getter keeps the low bits: 0x12345678 gives 0x78,
    // then 0x5678.
    EXPECT_EQ(0x78, kelUtfRtv_GetDataUint8(rtv, 0, 4));
    EXPECT_EQ(0x5678, kelUtfRtv_GetDataUint16(rtv, 0, 4));
    EXPECT_EQ(0x12345678u, kelUtfRtv_GetDataUint32(rtv, 0, 4));
    EXPECT_EQ(0xFE, kelUtfRtv_GetDataUint8(rtv, 0, 0));
    EXPECT_EQ(-2, kelUtfRtv_GetDataSint8(rtv, 0, 1));
    // The signed byte -2 is widened from its raw bits without sign extension, so the result is
    // 0xFE and not 0xFFFE.
    EXPECT_EQ(0xFE, kelUtfRtv_GetDataUint16(rtv, 0, 1));
    EXPECT_EQ(0xBEEF, kelUtfRtv_GetDataUint16(rtv, 0, 2));
    EXPECT_EQ(-300, kelUtfRtv_GetDataSint16(rtv, 0, 3));
    EXPECT_EQ(-70000, kelUtfRtv_GetDataSint32(rtv, 0, 5));
    EXPECT_EQ(0x0123456789ABCDEFull, kelUtfRtv_GetDataUint64(rtv, 0, 6));
    EXPECT_EQ(-5, kelUtfRtv_GetDataSint64(rtv, 0, 7));
    EXPECT_EQ(1.5f, kelUtfRtv_GetDataFloat32(rtv, 0, 8));
    EXPECT_EQ(-0.25, kelUtfRtv_GetDataFloat64(rtv, 0, 9));
    EXPECT_STREQ("hello", kelUtfRtv_GetDataStr(rtv, 0, 10));
    EXPECT_EQ(nullptr, kelUtfRtv_GetDataStr(rtv, 1, 10));
    EXPECT_EQ(0u, kelUtfRtv_GetDataUint32(rtv, 0, 6)) << "64-bit cells are not 32-bit integers";
    KelUtfCval c;
    // For variable-length data, val.data points at the bytes and val2 holds their count.
    ASSERT_EQ(1, kelUtfRtv_GetCellVal(rtv, 0, 11, &c));
    EXPECT_EQ(KEL_UTF_TYPE_VLDATA, c.type);
    ASSERT_EQ(5u, c.val2);
    EXPECT_EQ(0, memcmp(c.val.data, "\1\2\3\4\5", 5));
    // A 64-bit cell is split in the cell value: the low half in val.u32, the high half in val2.
    ASSERT_EQ(1, kelUtfRtv_GetCellVal(rtv, 0, 6, &c));
    EXPECT_EQ(0x89ABCDEFu, c.val.u32);
    EXPECT_EQ(0x01234567u, c.val2);
    EXPECT_EQ(0x1234, kelUtfRtv_GetDataUint16(rtv, 0, 12));
    EXPECT_STREQ("fallback", kelUtfRtv_GetDataStr(rtv, 1, 13));
    EXPECT_EQ(2.5f, kelUtfRtv_GetDataFload32Fn(rtv, 0, "deff"));
    EXPECT_EQ(0x12345678u, kelUtfRtv_GetDataUint32Fn(rtv, 0, "Uint32"));
    EXPECT_EQ(-70000, kelUtfRtv_GetDataSint32Fn(rtv, 0, "Sint32"));
    EXPECT_EQ(0xFE, kelUtfRtv_GetDataUint8Fn(rtv, 0, "Uint8"));
    EXPECT_EQ(-0.25, kelUtfRtv_GetDataFloat64Fn(rtv, 0, "Float64"));
    EXPECT_STREQ("hello", kelUtfRtv_GetDataStrFn(rtv, 0, "String"));
    // An unknown field name reads as zero or null, so callers cannot tell it from a cell that
    // holds that value.
    EXPECT_EQ(0u, kelUtfRtv_GetDataUint32Fn(rtv, 0, "nothing"));
    EXPECT_EQ(nullptr, kelUtfRtv_GetDataStrFn(rtv, 0, "nothing"));
    kelUtfRtv_Destroy(rtv);
}

TEST_F(KelUtfTest, RowsOutsideTheTableGiveTheDefaultOrZero)
{
    UtfWriter w("Defaults");
    UtfValue d = UtfValue::Int(42);
    // This field has both a cell and a default. Rows inside the table use the cell, and the
    // default serves rows outside it.
    w.addField("withDefault", 4, true, &d);
    w.addField("plain", 4, true);
    w.addRow({UtfValue::Int(1), UtfValue::Int(2)});
    w.addRow({UtfValue::Int(3), UtfValue::Int(4)});
    _kel_utf_rtv_obj* rtv = create(w.build());
    ASSERT_NE(nullptr, rtv);
    EXPECT_EQ(3u, kelUtfRtv_GetDataUint32(rtv, 1, 0));
    // Row 2 is one past the end of a two-row table; row -1 is out of range on the other side and
    // is handled alike.
    EXPECT_EQ(42u, kelUtfRtv_GetDataUint32(rtv, 2, 0));
    EXPECT_EQ(0u, kelUtfRtv_GetDataUint32(rtv, 2, 1));
    EXPECT_EQ(42u, kelUtfRtv_GetDataUint32(rtv, -1, 0));
    KelUtfCval c;
    // A row outside the table still succeeds, with type NONE when the field has no default. A
    // field number outside the table fails with 0.
    EXPECT_EQ(1, kelUtfRtv_GetCellVal(rtv, 2, 1, &c));
    EXPECT_EQ(KEL_UTF_TYPE_NONE, c.type);
    EXPECT_EQ(0, kelUtfRtv_GetCellVal(rtv, 0, 5, &c));
    kelUtfRtv_Destroy(rtv);
}

// Without an index table a string search goes through the rows and answers a miss with the row
// count, here 5. Once the field has an index table a miss gives -1. In both modes -1 also stands
// for a field of the wrong type, so callers must test for both values.
TEST_F(KelUtfTest, SearchesByValueAndString)
{
    UtfWriter w("Search");
    w.addField("id", 4, true);
    w.addField("name", 10, true);
    const char* names[] = {"delta", "alpha", "charlie", "bravo", "alpha"};
    for (int i = 0; i < 5; i++)
        w.addRow({UtfValue::Int(100 + i), UtfValue::Str(names[i])});
    _kel_utf_rtv_obj* rtv = create(w.build());
    ASSERT_NE(nullptr, rtv);
    EXPECT_EQ(3, kelUtfRtv_SearchRecNoByUint32(rtv, 0, 103));
    EXPECT_EQ(5, kelUtfRtv_SearchRecNoByUint32(rtv, 0, 7));
    EXPECT_EQ(-1, kelUtfRtv_SearchRecNoByUint32(rtv, 1, 7));
    EXPECT_EQ(-1, kelUtfRtv_SearchRecNoByStr(rtv, 0, "alpha"));
    EXPECT_EQ(1, kelUtfRtv_SearchRecNoByStr(rtv, 1, "alpha"));
    EXPECT_EQ(5, kelUtfRtv_SearchRecNoByStr(rtv, 1, "echo"));
    // The arguments are the slot, then the field: slot 2 now indexes the name field. The slots run
    // from 0 to 3.
    ASSERT_EQ(1, kelUtfRtv_AddIndexTableForFastSearch(rtv, 2, 1));
    EXPECT_EQ(-1, kelUtfRtv_SearchRecNoByStr(rtv, 1, "echo"));
    EXPECT_EQ(2, kelUtfRtv_SearchRecNoByStr(rtv, 1, "charlie"));
    // "alpha" is in rows 1 and 4. Bisection may land on either, whereas the linear search above
    // returns the first.
    int32_t a = kelUtfRtv_SearchRecNoByStr(rtv, 1, "alpha");
    EXPECT_TRUE(a == 1 || a == 4);
    // Four refusals whose messages are compared in order below: slot 2 is taken, slot 4 does not
    // exist for adding or for deleting, and slot 1 holds nothing to delete.
    EXPECT_EQ(0, kelUtfRtv_AddIndexTableForFastSearch(rtv, 2, 0));
    EXPECT_EQ(0, kelUtfRtv_AddIndexTableForFastSearch(rtv, 4, 1));
    EXPECT_EQ(0, kelUtfRtv_DeleteIndexTableForFastSearch(rtv, 4));
    EXPECT_EQ(0, kelUtfRtv_DeleteIndexTableForFastSearch(rtv, 1));
    EXPECT_EQ((std::vector<std::string>{"E08012802:Not Empty Index Table", "E08012801:Invalid table no",
                                        "E08012804:Invalid table no", "E08012805:Internal Error"}),
              cap_.messages());
    EXPECT_EQ(1, kelUtfRtv_DeleteIndexTableForFastSearch(rtv, 2));
    // With the index gone the search is linear again, so the miss is back to the row count.
    EXPECT_EQ(5, kelUtfRtv_SearchRecNoByStr(rtv, 1, "echo"));
    // Slot 3 is the last valid one. Its index is left in place on purpose: Destroy has to release
    // it, or the teardown check fails.
    EXPECT_EQ(1, kelUtfRtv_AddIndexTableForFastSearch(rtv, 3, 1));
    kelUtfRtv_Destroy(rtv);
}

TEST_F(KelUtfTest, IndexBisectionAgreesWithTheLinearSearch)
{
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937 rng(99);
    UtfWriter w("Many");
    w.addField("key", 10, true);
    std::vector<std::string> keys;
    for (int i = 0; i < 400; i++) {
        std::string k;
        // One to eight letters from 'a' to 'f'. The short ones repeat often among 400 rows, which
        // puts duplicates into the index.
        int len = 1 + (int)(rng() % 8);
        for (int j = 0; j < len; j++)
            k += (char)('a' + rng() % 6);
        keys.push_back(k);
        w.addRow({UtfValue::Str(k)});
    }
    _kel_utf_rtv_obj* rtv = create(w.build());
    ASSERT_NE(nullptr, rtv);
    std::vector<int32_t> linear;
    // Must be collected before the index is added, since searches on this field use the index from
    // then on.
    for (const std::string& k : keys)
        linear.push_back(kelUtfRtv_SearchRecNoByStr(rtv, 0, k.c_str()));
    ASSERT_EQ(1, kelUtfRtv_AddIndexTableForFastSearch(rtv, 0, 0));
    for (size_t i = 0; i < keys.size(); i++) {
        int32_t row = kelUtfRtv_SearchRecNoByStr(rtv, 0, keys[i].c_str());
        ASSERT_GE(row, 0) << keys[i];
        // Compares the keys and not the row numbers: with duplicates the bisection may return a
        // different row than the linear search, but it must hold the same string.
        EXPECT_EQ(keys[(size_t)linear[i]], keys[(size_t)row]);
        EXPECT_EQ(keys[i], kelUtfRtv_GetDataStr(rtv, row, 0));
    }
    // Misses at different places in the order: before all keys, after all keys, with a character
    // no key contains, and longer than the eight-letter maximum.
    for (const char* absent : {"", "zzz", "ab_", "aaaaaaaaa"})
        EXPECT_EQ(-1, kelUtfRtv_SearchRecNoByStr(rtv, 0, absent)) << absent;
    kelUtfRtv_Destroy(rtv);
}

TEST_F(KelUtfTest, AlignedSums)
{
    UtfWriter w("Sums");
    UtfValue d = UtfValue::Int(20);
    w.addField("u16", 2, true);
    w.addField("u32", 4, true);
    w.addField("constant", 2, false, &d);
    w.addField("str", 10, true);
    for (int v : {1, 16, 17})
        w.addRow({UtfValue::Int(v), UtfValue::Int(v * 1000), UtfValue::Int(0), UtfValue::Str("s")});
    _kel_utf_rtv_obj* rtv = create(w.build());
    ASSERT_NE(nullptr, rtv);
    // Arguments are first row, row count, field and alignment. Each value is rounded up before it
    // is added: 1, 16 and 17 become 16, 16 and 32, which makes 64. An exact multiple stays as it
    // is.
    EXPECT_EQ(64u, kelUtfRtv_SumWithAlignment32(rtv, 0, 3, 0, 16));
    // Starts at row 1, so 16 and 32 are added.
    EXPECT_EQ(48u, kelUtfRtv_SumWithAlignment32(rtv, 1, 2, 0, 16));
    EXPECT_EQ(64u, kelUtfRtv_SumWithAlignment64(rtv, 0, 3, 0, 16));
    EXPECT_EQ(1024u + 16384u + 17408u, kelUtfRtv_SumWithAlignment32(rtv, 0, 3, 1, 1024));
    // Five rows are asked of a three-row table. Rows past the end count with the field's default,
    // 20 rounded up to 32, so the sum is 5 * 32.
    EXPECT_EQ(5u * 32u, kelUtfRtv_SumWithAlignment32(rtv, 0, 5, 2, 16));
    EXPECT_EQ(0u, kelUtfRtv_SumWithAlignment32(rtv, 0, 3, 3, 16));
    kelUtfRtv_Destroy(rtv);
}

TEST(KelUtfFormat, TypeTablesAndCellComparison)
{
    EXPECT_STREQ("Float32", KelUtf_ConvertTypeToName(8));
    // Codes 0 to 11 are defined, so 12 is the first without a name.
    EXPECT_STREQ("<NOT DEFINED>", KelUtf_ConvertTypeToName(12));
    // A data cell is two 4-byte words, offset and size, whatever the length of its data.
    EXPECT_EQ(8, KelUtf_GetCellSizeFromType(11));
    EXPECT_EQ(0, KelUtf_GetCellSizeFromType(14));
    // 0x39 is a named field with a default of type 9: one flag byte, a 4-byte name offset and an
    // 8-byte value. 0x44 has neither, so the flag byte is all there is; its cell lies in the row.
    EXPECT_EQ(1 + 4 + 8, KelUtf_GetFieldDefSize(0x39));
    EXPECT_EQ(1, KelUtf_GetFieldDefSize(0x44));
    KelUtfCval a = {KEL_UTF_TYPE_FLOAT32, {0}, 0}, b = a;
    a.val.f32 = NAN;
    b.val.f32 = NAN;
    // Floats are compared as numbers and not as bits, so two identical NaNs are not the same.
    EXPECT_EQ(0, KelUtf_IsSame(&a, &b));
    KelUtfCval s1 = {KEL_UTF_TYPE_STRING, {0}, 0}, s2 = s1;
    // Two null strings are equal, a null and a text are not, and two texts are compared by
    // content: copy has its own address below.
    EXPECT_EQ(1, KelUtf_IsSame(&s1, &s2));
    s1.val.str = "x";
    EXPECT_EQ(0, KelUtf_IsSame(&s1, &s2));
    std::string copy = "x";
    s2.val.str = copy.c_str();
    EXPECT_EQ(1, KelUtf_IsSame(&s1, &s2));
    // Only the byte that belongs to the type counts, so 0x1FF equals 0xFF. Equal bits under
    // different types are still different.
    KelUtfCval u8a = {KEL_UTF_TYPE_UINT8, {0x1FF}, 0}, u8b = {KEL_UTF_TYPE_UINT8, {0xFF}, 0};
    EXPECT_EQ(1, KelUtf_IsSame(&u8a, &u8b));
    u8b.type = KEL_UTF_TYPE_SINT8;
    EXPECT_EQ(0, KelUtf_IsSame(&u8a, &u8b));
    std::vector<uint8_t> chunk = UtfWriter("T").build();
    KelUtfIffHeader iff;
    EXPECT_EQ(8, kelUtf_GetIffHeader(chunk.data(), &iff));
    // The characters "@UTF" read as one big-endian number.
    EXPECT_EQ(0x40555446u, iff.fourcc);
    KelUtfHeader h;
    EXPECT_EQ(24, kelUtf_GetHeader(chunk.data() + 8, &h));
    // An empty table has no data bytes, so its data pool starts exactly where the table ends.
    EXPECT_EQ(iff.tableSize, h.dataPoolOffset);
}

TEST_F(KelUtfTest, TablesWhosePartsLeaveTheTableAreRefused)
{
    UtfLayout l;
    const std::vector<uint8_t> good = allTypesTable(&l);
    // Each case overwrites one header word of a valid table, so exactly one message is expected.
    // Offsets written as 8 + n are n bytes into the table header, after the chunk's head.
    struct Case {
        const char* what;
        size_t at;      // chunk offset of the word to overwrite
        int width;      // 2 or 4
        uint32_t value;
        const char* message;
    } cases[] = {
        {"table shorter than its header", 4, 4, 20, "E06100303:Table header lies outside the table."},
        {"rows past the end", 8 + 20, 4, 1000, "E06100305:Rows lie outside the table."},
        {"rows offset past the end", 8 + 2, 2, 0xFFF0, "E06100305:Rows lie outside the table."},
        {"string pool past the end", 8 + 4, 4, l.tableSize + 1, "E06100307:String pool lies outside the table."},
        {"data pool past the end", 8 + 8, 4, 0xFFFFFFF0u, "E06100308:Data pool lies outside the table."},
        {"row size too small for the cells", 8 + 18, 2, 4, "E06100306:Field cells do not fit in the row size."},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.width == 2)
            UtfPutBe16(bad, c.at, (uint16_t)c.value);
        else
            UtfPutBe32(bad, c.at, c.value);
        // Messages accumulate, so earlier cases must be dropped before the whole list is compared.
        cap_.clear();
        GuardedBytes g(bad);
        EXPECT_EQ(nullptr, kelUtfRtv_Create(heap_.get(), g.data(), (uint32_t)bad.size())) << c.what;
        EXPECT_EQ((std::vector<std::string>{c.message}), cap_.messages()) << c.what;
    }
    // A named definition whose name offset runs past the table's end.
    std::vector<uint8_t> cut(8 + 27, 0);
    memcpy(cut.data(), "@UTF", 4);
    // The table is 27 bytes: the 24-byte header, one flag byte and two of the four bytes a name
    // offset needs. Rows and pools start at 24 with no rows, so those checks pass and the
    // definition is what fails.
    UtfPutBe32(cut, 4, 27);
    UtfPutBe16(cut, 8 + 2, 24);
    UtfPutBe32(cut, 8 + 4, 24);
    UtfPutBe32(cut, 8 + 8, 24);
    UtfPutBe16(cut, 8 + 16, 1);
    cut[8 + 24] = 0x14;
    cap_.clear();
    GuardedBytes g(cut);
    EXPECT_EQ(nullptr, kelUtfRtv_Create(heap_.get(), g.data(), (uint32_t)cut.size()));
    EXPECT_EQ((std::vector<std::string>{"E06100304:Field definition lies outside the table."}), cap_.messages());
}

TEST_F(KelUtfTest, CellOffsetsOutsideTheirPoolsReadAsNothing)
{
    UtfLayout l;
    std::vector<uint8_t> chunk = allTypesTable(&l);
    uint32_t rowSize = 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 4 + 8;
    // Layout offsets count from the table's start, so the 8-byte head is added. The string cell
    // follows ten cells totalling 42 bytes, the data cell comes 4 bytes later, and a row is 54
    // bytes wide.
    size_t row0 = 8 + l.rows;
    size_t strCell = row0 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8;
    size_t vlCell = strCell + 4;
    uint32_t poolSize = l.dataPool - l.stringPool;
    UtfPutBe32(chunk, strCell, poolSize + 3);
    UtfPutBe32(chunk, vlCell, 2);
    UtfPutBe32(chunk, vlCell + 4, 4);  // 2 + 4 > the 5 data bytes
    // Row 1: a string that starts in the pool but is not terminated inside it.
    UtfPutBe32(chunk, strCell + rowSize, poolSize - 1);
    // Overwrites the last byte before the data pool, so the string of length one that starts there
    // has no terminator inside its pool.
    chunk[8 + l.dataPool - 1] = 'x';
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which would pass a plain comparison with the pool's
    // size.
    UtfPutBe32(chunk, vlCell + rowSize, 0xFFFFFFFFu);
    UtfPutBe32(chunk, vlCell + rowSize + 4, 2);
    GuardedBytes g(chunk);
    _kel_utf_rtv_obj* rtv = kelUtfRtv_Create(heap_.get(), g.data(), (uint32_t)chunk.size());
    // Create accepts the table: cell offsets are checked when a cell is read, not up front.
    ASSERT_NE(nullptr, rtv);
    KelUtfCval c;
    for (int row = 0; row < 2; row++) {
        EXPECT_EQ(nullptr, kelUtfRtv_GetDataStr(rtv, row, 10)) << row;
        kelUtfRtv_GetCellVal(rtv, row, 11, &c);
        EXPECT_EQ(nullptr, c.val.data) << row;
        EXPECT_EQ(0u, c.val2) << row;
    }
    // Both strings read as null, yet the index can still be built; the search then finds nothing.
    EXPECT_EQ(1, kelUtfRtv_AddIndexTableForFastSearch(rtv, 0, 10));
    EXPECT_EQ(-1, kelUtfRtv_SearchRecNoByStr(rtv, 10, "hello"));
    kelUtfRtv_Destroy(rtv);
    EXPECT_EQ(0u, cap_.size());
}

TEST_F(KelUtfTest, MutatedTablesNeverReadOutsideTheChunk)
{
    UtfLayout l;
    const std::vector<uint8_t> good = allTypesTable(&l);
    std::mt19937 rng(7);
    int accepted = 0;
    for (int round = 0; round < 1500; round++) {
        std::vector<uint8_t> bad = good;
        int edits = 1 + (int)(rng() % 4);
        for (int e = 0; e < edits; e++) {
            // Starts at 4 to spare the "@UTF" signature; without it the tables would be refused
            // before deeper checks ran.
            size_t at = 4 + rng() % (bad.size() - 4);
            // About one edit in three writes 0xFF, which drives offsets and counts towards their
            // extremes.
            bad[at] = (uint8_t)(rng() % 3 == 0 ? 0xFF : rng());
        }
        if (rng() % 4 == 0)
            bad.resize(rng() % bad.size());
        GuardedBytes g(bad);
        _kel_utf_rtv_obj* rtv = kelUtfRtv_Create(heap_.get(), g.data(), (uint32_t)bad.size());
        if (rtv == nullptr)
            continue;
        accepted++;
        // Reads one row past the end when the table is small, to reach the path for rows outside
        // it. The cap of 4 keeps a corrupted, huge row count from stretching the test.
        int32_t rows = kelUtfRtv_GetNumRecord(rtv) < 4 ? kelUtfRtv_GetNumRecord(rtv) + 1 : 4;
        for (int32_t f = 0; f < kelUtfRtv_GetNumField(rtv); f++) {
            for (int32_t r = 0; r < rows; r++) {
                KelUtfCval c;
                kelUtfRtv_GetCellVal(rtv, r, f, &c);
                // Walks the returned string and, below, touches the last data byte, so a pointer
                // or length that leaves the chunk faults at the guard page.
                if (c.type == KEL_UTF_TYPE_STRING && c.val.str)
                    (void)strlen(c.val.str);
                if (c.type == KEL_UTF_TYPE_VLDATA && c.val2)
                    (void)c.val.data[c.val2 - 1];
                (void)kelUtfRtv_GetDataUint64(rtv, r, f);
                (void)kelUtfRtv_GetDataFloat64(rtv, r, f);
                (void)kelUtfRtv_GetDataFloat32(rtv, r, f);
                const char* s = kelUtfRtv_GetDataStr(rtv, r, f);
                if (s)
                    (void)strlen(s);
            }
            if (kelUtfRtv_AddIndexTableForFastSearch(rtv, 0, f)) {
                (void)kelUtfRtv_SearchRecNoByStr(rtv, f, "hello");
                // Slot 0 must be emptied again, since adding to an occupied slot is refused for
                // the next field.
                kelUtfRtv_DeleteIndexTableForFastSearch(rtv, 0);
            }
        }
        kelUtfRtv_Destroy(rtv);
    }
    // Guards against an empty test: if nearly all mutated tables were refused, the reads above
    // would hardly run.
    EXPECT_GT(accepted, 50);
}
