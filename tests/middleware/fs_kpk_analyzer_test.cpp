/*
 * Builds KPK archives in memory with KpkWriter and reads them back through KelKpkAnalyzer. A test
 * describes contents, ids or groups, build() turns them into bytes plus the offsets used, and
 * open() parses the header, checks the chunk bounds and then opens the tables present. The group
 * table is opened last because it works on top of the content table. Lookups are then compared
 * with positions worked out by hand or recorded by the writer, and damaged archives must be
 * refused or end a walk with a message. Tables are fixture members, so a test that opens several
 * archives destroys tables between them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/fs/kelkpk_analyzer.h"
#include "tests/middleware/base_test_helpers.h"
#include "tests/middleware/kpk_writer.h"

namespace {

typedef KelKpkAnalyzer::HeaderInfo HeaderInfo;
typedef KelFsManagerKpk::GroupFileInfo Entry;

std::vector<uint8_t> filled(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

struct KpkTest : ::testing::Test {
    // Reads the header and opens the tables the header names.
    bool open(KpkArchive& a)
    {
        // The fixture keeps its own copy, so chunk() points into bytes that stay alive after the
        // caller's archive is gone, and later damage to the caller's copy does not reach the open
        // tables.
        archive = a;
        if (!analyzer.GetHeaderInfo(&header, archive.bytes.data(), heap.get()))
            return false;
        // The bounds check has to come before any chunk() call, since chunk() adds the header's
        // offset to the buffer without a check of its own.
        if (!header.CheckChunks(archive.bytes.size()))
            return false;
        bool ok = true;
        // A size of zero means the archive has no such table; its member is then left as it was.
        if (header.GetTocSizeByte())
            ok = ok && header.GetTocInfo(&toc, chunk(header.GetTocOffset()), heap.get());
        if (header.GetEtocSizeByte())
            ok = ok && header.GetEtocInfo(&etoc, chunk(header.GetEtocOffset()), heap.get());
        if (header.GetItocSizeByte())
            ok = ok && header.GetItocInfo(&itoc, chunk(header.GetItocOffset()), heap.get());
        // Group file rows refer to content rows, so the group table takes the content table and
        // must be opened after it.
        if (header.GetGtocSizeByte())
            ok = ok && header.GetGtocInfo(&gtoc, chunk(header.GetGtocOffset()), heap.get(), &toc);
        return ok;
    }
    uint8_t* chunk(uint64_t offset) { return archive.bytes.data() + offset; }

    KelErrCapture errors;
    // Declared before the tables: members are destroyed in reverse order, so the heap outlives the
    // tables opened with it.
    TestKelHeap heap{1 << 16};
    KpkArchive archive;
    KelKpkAnalyzer analyzer;
    HeaderInfo header;
    KelKpkAnalyzer::TocInfo toc;
    KelKpkAnalyzer::EtocInfo etoc;
    KelKpkAnalyzer::ItocInfo itoc;
    KelKpkAnalyzer::GtocInfo gtoc;
};

TEST_F(KpkTest, HeaderReadsEveryColumnAndNeedsTheMagic)
{
    KpkWriter w;
    w.contents = {{"", "a.bin", filled(10, 1)}};
    w.header.comment = "hello";
    w.header.revision = 3;
    w.header.updates = 9;
    KpkArchive a = w.build();
    ASSERT_TRUE(open(a));
    EXPECT_EQ(header.GetVersion(), 2);
    EXPECT_EQ(header.GetRevision(), 3);
    EXPECT_EQ(header.GetUpdates(), 9u);
    EXPECT_EQ(header.GetNumFiles(), 1u);
    EXPECT_EQ(analyzer.GetNumFiles(), 1u);
    EXPECT_EQ(header.GetDataAlign(), 32);
    EXPECT_STREQ(header.GetComment(), "hello");
    EXPECT_STREQ(header.GetTver(), "kpk writer 1");
    EXPECT_EQ(header.GetTocOffset(), a.header.tocOffset);
    EXPECT_EQ(header.GetTocSizeByte(), a.header.tocSize);
    EXPECT_EQ(header.GetItocSizeByte(), 0u);
    EXPECT_STREQ(kelKpkAnalyzer_GetVersionInformation(),
                 "\nKEL KPK Analyzer/VARENHOLT_JR Ver.0.97.00 Build:Aug  1 2008 15:15:26\n");

    HeaderInfo h2;
    // Breaks the last byte of the four-byte magic. It is put back before the next damage, so the
    // second refusal can come only from the table head.
    a.bytes[3] = 0x00;
    EXPECT_EQ(analyzer.GetHeaderInfo(&h2, a.bytes.data(), heap.get()), 0);
    a.bytes[3] = 0x20;
    a.bytes[16] ^= 0xFF;  // the header table's "@UTF"
    EXPECT_EQ(analyzer.GetHeaderInfo(&h2, a.bytes.data(), heap.get()), 0);
}

TEST_F(KpkTest, UnexpandedSizeZeroMeansStoredSizeAndNoCompression)
{
    KpkWriter w;
    // The first content names no unpacked size, so its extractSize falls back to the stored 100.
    // The second stores 60 bytes that unpack to 250, and fileSize < extractSize is how a reader
    // recognises it as compressed.
    w.contents = {{"d", "plain.bin", filled(100, 7)}, {"d", "packed.bin", filled(60, 8), 250, 5, "u"}};
    KpkArchive a = w.build();
    ASSERT_TRUE(open(a));
    KelKpkAnalyzer::FileInfo f;
    ASSERT_EQ(toc.GetFileInfo(&f, 0), 1);
    EXPECT_EQ(f.fileSize, 100u);
    EXPECT_EQ(f.extractSize, 100u);
    EXPECT_FALSE(f.fileSize < f.extractSize);
    EXPECT_EQ(f.position, (long long)a.contentPositions[0]);
    // Positions count from the start of the archive, so they index the whole byte buffer directly.
    EXPECT_EQ(a.bytes[f.position], 7);
    ASSERT_EQ(toc.GetFileInfo(&f, 1), 1);
    EXPECT_EQ(f.extractSize, 250u);
    EXPECT_TRUE(f.fileSize < f.extractSize);
    EXPECT_EQ(f.info, 5u);
    EXPECT_STREQ(f.userString, "u");
    EXPECT_STREQ(f.dirName, "d");

    // Rows are numbered from 0, so 2 is the first index past the two contents.
    EXPECT_EQ(toc.GetFileInfo(&f, 2), 0);
    EXPECT_EQ(errors.count("E2007032002:Specified num is more than the number of files(m_files)."), 1u);
    // A table that was never opened answers 0 and reports it, with a different message id for each
    // of the two calls.
    KelKpkAnalyzer::TocInfo empty;
    EXPECT_EQ(empty.GetNumFiles(), 0);
    EXPECT_EQ(empty.GetFileInfo(&f, 0), 0);
    EXPECT_EQ(errors.count("E2007032000:m_rtv is null."), 1u);
    EXPECT_EQ(errors.count("E2007032001:m_rtv is null."), 1u);
}

TEST_F(KpkTest, PathsAreFoundInSortedAndUnsortedTables)
{
    // The order is that of the joined paths without a leading slash: A/X.BIN, DIR/FILE.BIN,
    // DIR/SUB/Q.BIN, TOP.BIN, ZED/LAST.BIN. Binary search relies on it, so sorting by directory
    // alone, which would put TOP.BIN first, would be wrong here.
    std::vector<KpkContent> sorted = {{"A", "X.BIN", filled(3, 2)},     {"DIR", "FILE.BIN", filled(4, 3)},
                                      {"DIR/SUB", "Q.BIN", filled(5, 4)}, {"", "TOP.BIN", filled(3, 1)},
                                      {"/ZED", "LAST.BIN", filled(6, 5)}};
    for (int isSorted : {1, 0}) {
        KpkWriter w;
        w.contents = sorted;
        // Swapping rows 0 and 3 puts TOP.BIN before A/X.BIN, which breaks the order, so this pass
        // goes through the linear search.
        if (!isSorted)
            std::swap(w.contents[0], w.contents[3]);
        w.header.sorted = (uint16_t)isSorted;
        KpkArchive a = w.build();
        ASSERT_TRUE(open(a));
        auto find = [&](const char* path, KelKpkAnalyzer::FileInfo* f) {
            return isSorted ? toc.GetFileInfoBinarySearch(f, path) : toc.GetFileInfoLinearSearch(f, path);
        };
        KelKpkAnalyzer::FileInfo f;
        // Stored names are upper case with forward slashes; the match shows that case and
        // backslashes in the request are evened out first.
        ASSERT_EQ(find("dir\\file.bin", &f), 1) << isSorted;
        EXPECT_STREQ(f.dirName, "DIR");
        EXPECT_STREQ(f.fileName, "FILE.BIN");
        for (const char* path : {"top.bin", "/a/x.bin", "Dir/Sub/q.BIN", "zed/last.bin"})
            EXPECT_EQ(find(path, &f), 1) << path << " sorted " << isSorted;
        // Near misses: a name one character short, one character long, a directory without a file,
        // an empty path, and names that sort between or after the rows.
        for (const char* path : {"dir/file.bi", "dir/file.bin2", "b.bin", "", "zzz/last.bin", "dir"})
            EXPECT_EQ(find(path, &f), 0) << path << " sorted " << isSorted;
        // The same toc member is opened again in the next pass, so it is released first.
        toc.Destroy();
    }
}

TEST_F(KpkTest, OverlongPathsAndCutDoubleByteCharactersAreRefused)
{
    std::string dir(120, 'D');
    KpkWriter w;
    // The second name is stored exactly as it is searched for below, so a plain byte comparison
    // would find it; the refusal comes from the cut character in the path.
    w.contents = {{dir, "F.BIN", filled(4, 1)}, {"", "K\x83", filled(4, 2)}};
    KpkArchive a = w.build();
    ASSERT_TRUE(open(a));
    KelKpkAnalyzer::FileInfo f;
    std::string fits = dir + "/F.BIN";  // 126 characters
    EXPECT_EQ(toc.GetFileInfoLinearSearch(&f, fits.c_str()), 1);
    std::string longer = "/" + fits + "X";  // 128 characters
    EXPECT_EQ(toc.GetFileInfoLinearSearch(&f, longer.c_str()), 0);
    EXPECT_EQ(toc.GetFileInfoLinearSearch(&f, std::string(5000, 'a').c_str()), 0);
    EXPECT_EQ(toc.GetFileInfoLinearSearch(&f, "K\x83"), 0) << "ends inside a double-byte character";
    char work[KPK_PATH_WORK_SIZE];
    EXPECT_EQ(KelKpkAnalyzer::NormalisePath("a\x83z\\b", work), 1);
    EXPECT_STREQ(work, "A\x83z/B") << "the byte after a lead byte is kept as it is";
    // 126 characters plus a two-byte character make 128, one more than fits. The next call shows
    // that 127 characters still fit, with the terminator as the 128th byte.
    EXPECT_EQ(KelKpkAnalyzer::NormalisePath(std::string(126, 'a').append("\x83z").c_str(), work), 0);
    EXPECT_EQ(KelKpkAnalyzer::NormalisePath(std::string(127, 'a').c_str(), work), 1);
    EXPECT_EQ(strlen(work), 127u);
}

TEST_F(KpkTest, IdOnlyArchiveLocatesContentsByAlignedSums)
{
    KpkWriter w;
    w.withToc = false;
    w.withItoc = true;
    w.header.align = 2048;
    w.header.contentOffset = 4096;
    // Each content starts at the next multiple of 2048 after the one before. Id 1 is at 4096, its
    // 300 bytes take 2048, so id 7 is at 6144; 70000 bytes round up to 35 * 2048 = 71680, so id 9
    // is at 6144 + 71680 = 77824.
    w.ids = {{1, filled(300, 1), 300}, {7, filled(70000, 7), 70000}, {9, filled(10, 9), 40}};
    KpkArchive a = w.build();
    ASSERT_TRUE(open(a));
    EXPECT_EQ(header.GetContentOffset(), 4096u);
    EXPECT_EQ(itoc.GetNumFiles(), 3);
    // Sizes are split over two tables: 300 and 10 fit in 16 bits and go to the L table, while
    // 70000 exceeds 65535 and goes to the H table.
    EXPECT_EQ(itoc.GetNumFilesL(), 2);
    EXPECT_EQ(itoc.GetNumFilesH(), 1);
    KelKpkAnalyzer::IfileInfo f;
    ASSERT_EQ(itoc.GetFileInfoById(&f, 7), 1);
    EXPECT_EQ(f.position, 6144);
    EXPECT_EQ(f.fileSize, 70000u);
    EXPECT_EQ(a.bytes[6144], 7);
    ASSERT_EQ(itoc.GetFileInfoById(&f, 1), 1);
    EXPECT_EQ(f.position, 4096);
    EXPECT_EQ(f.fileSize, 300u);
    ASSERT_EQ(itoc.GetFileInfoById(&f, 9), 1);
    EXPECT_EQ(f.position, 6144 + 71680);
    EXPECT_EQ(f.extractSize, 40u);
    EXPECT_EQ(a.bytes[f.position], 9);
    // Misses between two ids, below the lowest and above the highest.
    EXPECT_EQ(itoc.GetFileInfoById(&f, 3), 0);
    EXPECT_EQ(itoc.GetFileInfoById(&f, 0), 0);
    EXPECT_EQ(itoc.GetFileInfoById(&f, 65535), 0);
    // GetFileInfo numbers both tables as one list in id order, so id 7 sits at index 1 although it
    // is row 0 of the H table.
    const unsigned short order[] = {1, 7, 9};
    for (int n = 0; n < 3; n++) {
        ASSERT_EQ(itoc.GetFileInfo(&f, n), 1);
        EXPECT_EQ(f.id, order[n]);
    }
    EXPECT_EQ(itoc.GetFileInfo(&f, 3), 0);
    ASSERT_EQ(itoc.GetFileInfoH(&f, 0), 1);
    EXPECT_EQ(f.id, 7);
    // An empty table yields INT32_MIN as its not-found value, and the null array must not be read.
    EXPECT_EQ(KelKpkAnalyzer::ItocInfo::BinarySearchId(nullptr, 0, 5), INT32_MIN);
}

TEST_F(KpkTest, EtocGivesRowsAndTheBaseDirectory)
{
    KpkWriter w;
    w.contents = {{"", "a", filled(1, 1)}};
    // The last row does not describe a content: there is one content, and the second row supplies
    // the base directory.
    w.etoc = {{"sub", 11}, {"C:/work/base", 22}};
    KpkArchive a = w.build();
    ASSERT_TRUE(open(a));
    EXPECT_STREQ(etoc.GetBaseDirectory(), "C:/work/base");
    KelKpkAnalyzer::EfileInfo e;
    ASSERT_EQ(etoc.GetFileInfo(&e, 0), 1);
    EXPECT_STREQ(e.localDir, "sub");
    EXPECT_EQ(e.updateDateTime, 11u);
    EXPECT_EQ(etoc.GetFileInfo(&e, 2), 0);
    EXPECT_EQ(errors.count("E2007032004:Specified num is more than the number of files(m_files)."), 1u);
    KelKpkAnalyzer::EtocInfo none;
    EXPECT_EQ(none.GetBaseDirectory(), nullptr);
    EXPECT_EQ(errors.count("E2007032005:m_rtv is null."), 1u);
}

TEST_F(KpkTest, ChunksOutsideTheArchiveOrCutTablesAreRefused)
{
    KpkWriter w;
    w.contents = {{"", "a", filled(100, 1)}};
    KpkArchive good = w.build();
    struct Case {
        const char* name;
        std::function<void(KpkHeaderFields&)> tweak;
    } cases[] = {
        {"offset past the end", [](KpkHeaderFields& h) { h.tocOffset = 1ull << 40; }},
        {"size past the end", [](KpkHeaderFields& h) { h.tocSize += 4096; }},
        {"wrapping size", [](KpkHeaderFields& h) { h.tocSize = ~0ull - 10; }},
        {"no room for a table", [](KpkHeaderFields& h) { h.tocSize = 20; }},
        {"gtoc outside", [&](KpkHeaderFields& h) {
             // Starts inside the file, 10 bytes before its end, but runs 90 bytes past it.
             h.gtocOffset = good.bytes.size() - 10;
             h.gtocSize = 100;
         }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so tweaks do not add up.
        KpkWriter bad = w;
        bad.tweak = c.tweak;
        KpkArchive a = bad.build();
        errors.clear();
        EXPECT_FALSE(open(a)) << c.name;
        EXPECT_EQ(errors.count("E2007032090:A table chunk lies outside the KPK file."), 1u) << c.name;
    }
    // A chunk size shorter than its table: the table is refused, not overread.
    KpkWriter cut = w;
    // A smaller chunk still lies inside the file, so the bounds check has nothing to object to and
    // the table reader has to notice the missing 8 bytes.
    cut.tweak = [](KpkHeaderFields& h) { h.tocSize -= 8; };
    KpkArchive a = cut.build();
    EXPECT_FALSE(open(a));
}

// A small group tree: STAGE1 holds TEX and SND, the root also holds COMMON.
// TEX lists its contents under the attribute VRAM (2048-byte alignment) in
// the order C, A, D and B under DEFAULT (32).
class KpkGroupTest : public KpkTest {
protected:
    KpkWriter writer()
    {
        KpkWriter w;
        w.header.align = 2048;
        w.header.sorted = 1;
        w.contents = {
            {"COMMON", "FONT.BIN", filled(100, 10)},          {"DIR", "FILE.BIN", filled(100, 11)},
            {"SND", "BGM.KDX", filled(500, 12), 900},         {"SND", "SE.KDX", filled(2048, 13)},
            {"TEX", "A.TEX", filled(1000, 14), 1500},         {"TEX", "B.TEX", filled(40, 15)},
            {"TEX", "C.TEX", filled(5000, 16)},               {"TEX", "D.TEX", filled(700, 17)},
        };
        // Content rows in the order they are stored: C, A, D, B, BGM, SE, FONT, FILE. Contiguous
        // runs depend on this order, not on the row order above.
        w.placement = {6, 4, 7, 5, 2, 3, 0, 1};
        w.withGtoc = true;
        // Columns are name, next and child. A positive next is the following sibling; a last
        // sibling holds its parent's index negated, so SND has -1 for STAGE1. A negative child is
        // the first subgroup negated, so STAGE1's -3 leads to TEX; a positive child is the group's
        // first file row.
        w.groups = {{"", 0, -1}, {"STAGE1", 2, -3}, {"COMMON", 0, 4}, {"TEX", 4, 1}, {"SND", -1, 3}};
        // Columns are attribute, next, link and count. Rows 1 to 4 are one row per group and
        // attribute: a non-zero next means the following row belongs to the same group, and a
        // negative link leads to the first member row. Row 1 is TEX under VRAM, with 3 members
        // from row 5. Member rows chain by next and link to a content row: 5, 6, 7 give contents
        // 6, 4, 7, which are C, A, D. Their last column, 6, 5, 7, lists the same rows in content
        // order A, C, D.
        w.fileRows = {
            {0, 0, 0, 0},
            {1, 1, -5, 3},
            {0, 0, -8, 1},
            {0, 0, -9, 2},
            {0, 0, -11, 1},
            {1, 6, 6, 6},
            {1, 7, 4, 5},
            {1, 0, 7, 7},
            {0, 0, 5, 8},
            {0, 10, 2, 9},
            {0, 0, 3, 10},
            {0, 0, 0, 11},
        };
        w.attrs = {{"DEFAULT", 32}, {"VRAM", 2048}};
        return w;
    }
    void SetUp() override
    {
        KpkArchive a = writer().build();
        ASSERT_TRUE(open(a));
    }
    // File offset of a content row as the writer placed it, for listings that give archive
    // positions.
    uint32_t pos(int row) { return (uint32_t)archive.contentPositions[row]; }
};

TEST_F(KpkGroupTest, GroupIndexFollowsTheNames)
{
    EXPECT_EQ(gtoc.GetNumGroupLinks(), 5);
    EXPECT_EQ(gtoc.GetGroupIndex(nullptr), 0);
    EXPECT_EQ(gtoc.GetGroupIndex(""), 0);
    EXPECT_EQ(gtoc.GetGroupIndex("STAGE1"), 1);
    // A leading slash and lower case are accepted, but an empty part as in stage1//tex is not, and
    // a nested group is not found by its bare name because the walk starts at the root.
    EXPECT_EQ(gtoc.GetGroupIndex("/stage1/tex"), 3);
    EXPECT_EQ(gtoc.GetGroupIndex("stage1/SND"), 4);
    EXPECT_EQ(gtoc.GetGroupIndex("common"), 2);
    EXPECT_EQ(gtoc.GetGroupIndex("common/more"), 2) << "a group with files ends the walk";
    EXPECT_EQ(gtoc.GetGroupIndex("stage1//tex"), -1);
    EXPECT_EQ(gtoc.GetGroupIndex("stage"), -1);
    EXPECT_EQ(gtoc.GetGroupIndex("tex"), -1);
    char* name;
    int align;
    EXPECT_EQ(gtoc.GetAttributeInfoFromIndex(&name, &align, 1), 1);
    EXPECT_STREQ(name, "VRAM");
    EXPECT_EQ(align, 2048);
    // A failed call still writes both outputs, which is what makes reading the uninitialised
    // variables below valid.
    EXPECT_EQ(gtoc.GetAttributeInfoFromIndex(&name, &align, 2), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(align, 0);
}

TEST_F(KpkGroupTest, ListingUnderAnAttributeAlignsLocationsAndMarksContiguousRuns)
{
    Entry e[8];
    gtoc.SetLoadBasePointer(nullptr);
    ASSERT_EQ(gtoc.GetGroupFileInfos("STAGE1/TEX", "vram", e, 8, 0), 3);
    EXPECT_STREQ(e[0].fileName, "C.TEX");
    EXPECT_STREQ(e[1].fileName, "A.TEX");
    EXPECT_STREQ(e[2].fileName, "D.TEX");
    EXPECT_STREQ(e[0].directoryName, "TEX");
    // C takes 5000 bytes, rounded up to 6144; A then takes its unpacked 1500, rounded up to 2048,
    // so D is at 8192.
    const uint32_t locations[] = {0, 6144, 8192}, sizes[] = {5000, 1500, 700};
    const uint32_t contiguous[] = {1, 0, 0};  // A is compressed: its run ends there
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(e[i].location, locations[i]) << i;
        EXPECT_EQ(e[i].size, sizes[i]) << i;
        EXPECT_EQ(e[i].contiguous, contiguous[i]) << i;
    }
    // The end of D plus one more alignment unit, so the group still fits when the buffer's own
    // start has to be aligned.
    EXPECT_EQ(gtoc.GetLastGroupFileDataOffset(), 8192u + 700 + 2048);

    ASSERT_EQ(gtoc.GetGroupFileInfos("STAGE1/TEX", "VRAM", e, 8, 1), 3);
    // With the last argument 1 the location is the position in the archive instead of the place in
    // a packed buffer.
    EXPECT_EQ(e[0].location, pos(6));
    EXPECT_EQ(e[1].location, pos(4));
    EXPECT_EQ(e[0].contiguous, 1u);

    // The base is added to each location and stays set for later listings, so tests that expect
    // plain offsets set it to null first.
    gtoc.SetLoadBasePointer((void*)0x10000);
    ASSERT_EQ(gtoc.GetGroupFileInfos("STAGE1/TEX", "VRAM", e, 8, 1), 3);
    EXPECT_EQ(e[0].location, pos(6) + 0x10000);
    EXPECT_EQ(e[0].contiguous, 1u);
    EXPECT_EQ(gtoc.GetGroupFileInfos("STAGE1/TEX", "VRAM", e, 2, 0), -1) << "more members than entries";
    EXPECT_EQ(gtoc.GetGroupFileInfos("STAGE1/TEX", "NOSUCH", e, 8, 0), -1);
    EXPECT_EQ(gtoc.GetGroupFileInfos("STAGE2", "VRAM", e, 8, 0), -1);
}

TEST_F(KpkGroupTest, ListingAllAttributesWalksSubgroupsInOrder)
{
    Entry e[8];
    gtoc.SetLoadBasePointer(nullptr);
    ASSERT_EQ(gtoc.GetGroupFileInfos("STAGE1", nullptr, e, 8, 0), 6);
    // TEX gives its VRAM row before its DEFAULT row, so B follows D, and then the walk moves on to
    // the sibling SND.
    const char* names[] = {"C.TEX", "A.TEX", "D.TEX", "B.TEX", "BGM.KDX", "SE.KDX"};
    const uint32_t sizes[] = {5000, 1500, 700, 40, 900, 2048};
    uint32_t at = 0;
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(e[i].fileName, names[i]);
        EXPECT_EQ(e[i].location, at) << names[i];
        // Without an attribute the contents are packed with no padding, so A is expected at 5000
        // while the archive stores it at the next 2048 boundary; one read could not serve both.
        EXPECT_EQ(e[i].contiguous, 0u) << names[i];
        at += sizes[i];
    }
    EXPECT_EQ(gtoc.GetLastGroupFileDataOffset(), at + 1);

    ASSERT_EQ(gtoc.GetGroupFileInfos("", "", e, 8, 0), 7);
    EXPECT_STREQ(e[6].fileName, "FONT.BIN");
    EXPECT_EQ(e[5].contiguous, 1u) << "SE.KDX fills whole alignment units up to FONT.BIN";

    // With no entries the call only counts and sizes the group: 900 rounds up to 928, then 2048
    // for SE.KDX, then 32 for the alignment.
    ASSERT_EQ(gtoc.GetGroupFileInfos("stage1/snd", "DEFAULT", nullptr, 0, 0), 2);
    EXPECT_EQ(gtoc.GetLastGroupFileDataOffset(), 928u + 2048 + 32);
}

TEST_F(KpkGroupTest, IndexSearchGivesTheListingPosition)
{
    struct Case {
        const char* group;
        const char* attribute;
        const char* path;
        int index;
    } cases[] = {
        {"STAGE1/TEX", "VRAM", "tex/a.tex", 1},
        {"STAGE1/TEX", "VRAM", "TEX/C.TEX", 0},
        {"STAGE1/TEX", "VRAM", "tex\\d.tex", 2},
        {"STAGE1/TEX", "VRAM", "tex/b.tex", -1},
        {"STAGE1/TEX", "", "tex/b.tex", 3},
        {"STAGE1", "", "snd/se.kdx", 5},
        {"", "DEFAULT", "common/font.bin", 3},
        {"", "", "tex/z.tex", -1},
        {"", "NOSUCH", "tex/a.tex", -1},
        {"STAGE9", "", "tex/a.tex", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gtoc.GetInfoIndexFromFilename(c.group, c.attribute, c.path), c.index) << c.group << " " << c.path;
}

TEST_F(KpkGroupTest, BrokenGroupLinksEndTheWalkWithAMessage)
{
    // Each group argument is chosen so that the walk reaches the damaged row; SND's members, for
    // example, are rows 9 and 10.
    struct Case {
        const char* name;
        std::function<void(KpkWriter&)> damage;
        const char* group;
        const char* message;
    } cases[] = {
        {"root child outside", [](KpkWriter& w) { w.groups[0].child = -99; }, "",
         "E2007032092:A group link of the KPK file is broken."},
        {"sibling outside", [](KpkWriter& w) { w.groups[3].next = 77; }, "STAGE1",
         "E2007032092:A group link of the KPK file is broken."},
        {"group loops on itself", [](KpkWriter& w) { w.groups[3].next = 3; }, "",
         "E2007032092:A group link of the KPK file is broken."},
        {"member chain loops", [](KpkWriter& w) { w.fileRows[10].next = 9; }, "STAGE1/SND",
         "E2007032093:A file link of the KPK file is broken."},
        {"member outside", [](KpkWriter& w) { w.fileRows[3].link = -400; }, "STAGE1/SND",
         "E2007032093:A file link of the KPK file is broken."},
        {"group rows run off the table",
         [](KpkWriter& w) {
             // From row 4 on, each row claims that another one follows, so the walk passes row 11,
             // the last in the table.
             for (size_t i = 4; i < w.fileRows.size(); i++)
                 w.fileRows[i].next = 1;
         },
         "COMMON",
         "E2007032093:A file link of the KPK file is broken."},
        {"content row outside", [](KpkWriter& w) { w.fileRows[9].link = 500; }, "STAGE1/SND",
         "E2007032002:Specified num is more than the number of files(m_files)."},
    };
    for (const Case& c : cases) {
        KpkWriter w = writer();
        c.damage(w);
        KpkArchive a = w.build();
        // The previous archive's tables are still open here. The group table goes first, as it was
        // opened on top of the content table.
        gtoc.Destroy();
        toc.Destroy();
        // Opening succeeds even with broken links: they are checked when a walk follows them.
        ASSERT_TRUE(open(a)) << c.name;
        errors.clear();
        EXPECT_EQ(gtoc.GetGroupFileInfos(c.group, "", nullptr, 0, 0), -1) << c.name;
        EXPECT_GE(errors.count(c.message), 1u) << c.name;
        EXPECT_EQ(gtoc.GetInfoIndexFromFilename(c.group, "", "snd/zz.kdx"), -1) << c.name;
    }
    // A sibling loop met while looking a name up.
    KpkWriter w = writer();
    // STAGE1 becomes its own sibling, and NOPE matches nothing, so only a limit on the steps can
    // end the lookup.
    w.groups[1].next = 1;
    KpkArchive a = w.build();
    gtoc.Destroy();
    ASSERT_TRUE(open(a));
    errors.clear();
    EXPECT_EQ(gtoc.GetGroupIndex("NOPE"), -1);
    EXPECT_EQ(errors.count("E2007032091:The group table of the KPK file loops."), 1u);
    // A member count beyond the table.
    w = writer();
    // Row 1 is TEX's VRAM row. The search gives up although A.TEX exists, because a count of
    // 100000 cannot fit in 12 rows.
    w.fileRows[1].count = 100000;
    a = w.build();
    gtoc.Destroy();
    ASSERT_TRUE(open(a));
    EXPECT_EQ(gtoc.GetInfoIndexFromFilename("STAGE1/TEX", "VRAM", "tex/a.tex"), -1);
}

// A deeper tree: G holds X (files) and Y, and Y, the last child of G, holds
// Y1 and Y2; the root also holds H after G. Each group with files has one
// member, the content of its own name.
TEST_F(KpkTest, GroupWalksVisitEveryGroupOnceWhenALastChildHasSubgroups)
{
    KpkWriter w;
    w.header.align = 32;
    w.header.sorted = 1;
    w.contents = {{"", "H.BIN", filled(40, 1)},
                  {"", "X.BIN", filled(50, 2)},
                  {"", "Y1.BIN", filled(60, 3)},
                  {"", "Y2.BIN", filled(70, 4)}};
    w.withGtoc = true;
    // After Y2 the walk climbs by the negated parents: -3 to Y, -1 to G, and G's next leads on to
    // H. Stopping at the first climb would lose H, and going down again from Y would list Y1 and
    // Y2 twice.
    w.groups = {{"", 0, -1}, {"G", 6, -2}, {"X", 3, 1}, {"Y", -1, -4}, {"Y1", 5, 3}, {"Y2", -3, 5}, {"H", 0, 7}};
    w.fileRows = {{0, 0, 0, 0},  {0, 0, -2, 1}, {0, 0, 1, 2},  {0, 0, -4, 1}, {0, 0, 2, 4},
                  {0, 0, -6, 1}, {0, 0, 3, 6},  {0, 0, -8, 1}, {0, 0, 0, 8}};
    w.attrs = {{"DEFAULT", 32}};
    KpkArchive a = w.build();
    ASSERT_TRUE(open(a));
    const struct {
        const char* group;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"X.BIN", "Y1.BIN", "Y2.BIN", "H.BIN"}},
        {"G", {"X.BIN", "Y1.BIN", "Y2.BIN"}},
        {"G/Y", {"Y1.BIN", "Y2.BIN"}},
        {"G/Y/Y2", {"Y2.BIN"}},
        {"H", {"H.BIN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        Entry e[8];
        gtoc.SetLoadBasePointer(nullptr);
        int n = gtoc.GetGroupFileInfos(c.group, "", e, 8, 0);
        ASSERT_EQ(n, (int)c.names.size());
        for (int i = 0; i < n; i++)
            EXPECT_STREQ(e[i].fileName, c.names[i].c_str()) << i;
        for (int i = 0; i < n; i++)
            EXPECT_EQ(gtoc.GetInfoIndexFromFilename(c.group, "", c.names[i].c_str()), i) << c.names[i];
    }
    EXPECT_EQ(errors.size(), 0u);
}

TEST_F(KpkTest, GroupTablesMissingANestedTableAreRefused)
{
    KpkWriter w;
    w.contents = {{"", "a", filled(4, 1)}};
    w.withGtoc = true;
    KpkArchive a = w.build();
    // Replace the Fdata cell's table head so it is no table.
    uint8_t* g = a.bytes.data() + a.header.gtocOffset;
    size_t n = a.header.gtocSize;
    int seen = 0;
    // Counts table heads in the chunk: the first belongs to the outer table and the third to the
    // Fdata cell. The loop bound keeps the four-byte comparison inside the chunk.
    for (size_t i = 16; i + 4 <= n; i++)
        if (memcmp(g + i, "@UTF", 4) == 0 && ++seen == 3)
            g[i] = 'X';
    // Fails the test if the writer's layout changes, since the third head might then be another
    // table.
    ASSERT_EQ(seen, 4);
    EXPECT_FALSE(open(a));
}

}  // namespace
