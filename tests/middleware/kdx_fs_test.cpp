/*
 * Exercises loading AFS partitions and reading their entries, along with named files, sector
 * ranges and handle limits. A test builds an archive in memory, exposes it as a host file or a
 * memory name, loads it into a guarded caller record and polls the load to its end before locating
 * or opening entries. Expected positions come from the same archive helpers that built the data,
 * counted in sectors of 2048 bytes. Loads cannot overlap, so each must finish or fail before the
 * next one starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdx_stm_env.h"

namespace {

// The guard follows the record in the same allocation, so a small overrun lands in checked memory
// instead of corrupting the heap.
enum { GUARD = 256, GUARD_BYTE = 0xA5 };

// A caller's partition record for up to max_files files, followed by guard bytes.
struct PtRecord {
    // The whole block starts as guard bytes, the record included, so untouchedFrom can also be
    // asked about a point inside the record, as the refused and failed loads do.
    std::vector<unsigned char> mem;
    explicit PtRecord(int32_t max_files, int32_t longform = 1)
        : mem((size_t)KDXF_CalcPtinfoSize(max_files, longform) + GUARD, GUARD_BYTE)
    {
    }
    // The pointer stays valid only while this object lives and mem is not resized.
    KDXF_PTINFO* pt() { return reinterpret_cast<KDXF_PTINFO*>(mem.data()); }
    // True when nothing past `size` bytes was written.
    bool untouchedFrom(size_t size) const
    {
        for (size_t i = size; i < mem.size(); i++)
            if (mem[i] != GUARD_BYTE)
                return false;
        return true;
    }
    // Reads entry k of the short size table straight from the record, low byte first, so progress
    // can be watched before the load is complete.
    uint16_t shortSize(int k) const
    {
        return (uint16_t)(mem[KDXF_PT_SHORT_TBL + 2 * k] | (mem[KDXF_PT_SHORT_TBL + 2 * k + 1] << 8));
    }
};

// Adds polling helpers that turn the non-blocking loads and reads into steps with a definite end.
class KdxFsTest : public KdxStmEnv {
protected:
    // Polls the load of ptid to its end.
    static int32_t finishLoad(int32_t ptid)
    {
        // The loop is bounded: a load that never ends returns KDXF_PT_LOADING, and the caller's
        // assertion fails instead of the test hanging.
        int32_t st = KDXF_PT_LOADING;
        for (int i = 0; i < 200000 && st == KDXF_PT_LOADING; i++) {
            st = KDXF_GetPtStat(ptid);
            lxCiFinishPending();  // the host-file read, whoever runs it
        }
        return st;
    }
    // Reads up to nsct sectors of an open handle into a string.
    static std::string readAll(KDXF_HANDLE h, int32_t nsct, int32_t* requested = nullptr)
    {
        // At least one sector is allocated, even for a zero or negative count. The non-zero filler
        // means that zero padding found in the result must have come from the read.
        std::string buf((size_t)(nsct > 0 ? nsct : 1) * 2048, '\x77');
        int32_t r = KDXF_ReadNw(h, nsct, buf.data());
        if (requested)
            *requested = r;
        for (int i = 0; i < 200000 && KDXF_GetStat(h) == KDXF_STAT_READ; i++)
            lxCiFinishPending();
        // Only the sectors reported as read are returned, so a short read shows up as a shorter
        // string instead of filler.
        return buf.substr(0, (size_t)KDXF_GetNumReadSct(h) * 2048);
    }
    // Reads deliver whole sectors, so expected data is zero-filled to the next boundary: 5000
    // bytes take 3 sectors, which adds 1144 zeros.
    static std::string padded(const std::string& s) { return s + std::string(afs::sectorsOf(s.size()) * 2048 - s.size(), '\0'); }
};

// The sizes cover a partly filled last sector, an exact sector, an empty entry, a longer run and a
// single byte. The empty one in the middle checks that it does not shift the entries behind it.
const std::vector<std::string> kFiles = {afs::pattern(5000, 1), afs::pattern(2048, 2), std::string(),
                                         afs::pattern(10000, 3), afs::pattern(1, 4)};

TEST_F(KdxFsTest, AfsEntriesReadBackExactlyTheirSectors)
{
    const std::string arc = afs::build(kFiles);
    const std::string lx = hostFile("sound.afs", arc);
    const std::string mfs = memName(arc);
    struct Case {
        std::string name;
        int32_t longform;
    } cases[] = {{lx, 0}, {mfs, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is sized for exactly these files, so writing even one table entry too many
        // would reach the guard.
        PtRecord rec((int32_t)kFiles.size(), c.longform);
        int32_t r = c.longform ? KDXF_LoadPartitionFmgLongNw(3, c.name.c_str(), nullptr, rec.pt())
                               : KDXF_LoadPartitionNw(3, c.name.c_str(), nullptr, rec.pt());
        ASSERT_EQ(r, 0);
        ASSERT_EQ(finishLoad(3), KDXF_PT_LOADED);
        EXPECT_EQ(KDXF_GetNumFilesFromPt(3), (int32_t)kFiles.size());
        EXPECT_STREQ(KDXF_GetFnameFromPt(3), c.name.c_str());
        EXPECT_EQ(KDXF_GetPtinfoSize(3), KDXF_CalcPtinfoSize((int32_t)kFiles.size(), c.longform));
        EXPECT_TRUE(rec.untouchedFrom((size_t)KDXF_GetPtinfoSize(3)));
        for (size_t k = 0; k < kFiles.size(); k++) {
            SCOPED_TRACE(k);
            int32_t start, nsct;
            ASSERT_EQ(KDXF_GetFnameRange(3, (int32_t)k, nullptr, &start, &nsct), 0);
            EXPECT_EQ(start, (int32_t)afs::startSector(kFiles, k));
            EXPECT_EQ(nsct, (int32_t)afs::sectorsOf(kFiles[k].size()));
            // The short form keeps sector counts and the long form keeps bytes: the 5000-byte
            // entry reports 6144 in the short form and 5000 in the long form.
            EXPECT_EQ(KDXF_GetFileSizeFromPt(3, (int32_t)k),
                      c.longform ? (int32_t)kFiles[k].size() : nsct * 2048);
            KDXF_HANDLE h = KDXF_OpenAfsNw(3, (int32_t)k);
            ASSERT_NE(h, nullptr);
            int32_t req;
            // Asking for 100 sectors exceeds every entry, so the request must be clipped to the
            // entry's own length and not run on into its neighbour.
            std::string got = readAll(h, 100, &req);
            EXPECT_EQ(req, nsct);
            EXPECT_EQ(KDXF_GetStat(h), KDXF_STAT_END);
            EXPECT_TRUE(got == padded(kFiles[k]));
            EXPECT_EQ(KDXF_Tell(h), nsct);
            // At the end nothing is left: 0 sectors and read end at once.
            std::string more(2048, '\0');
            EXPECT_EQ(KDXF_ReadNw(h, 1, more.data()), 0);
            EXPECT_EQ(KDXF_GetStat(h), KDXF_STAT_END);
            KDXF_Close(h);
        }
    }
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxFsTest, EntriesAreLocatedBySizesWhateverLaterOffsetsSay)
{
    std::string arc = afs::build(kFiles);
    // Table entry k has its offset at byte 8 + 8k and its size at 12 + 8k. Entry 0 keeps its
    // offset, because the starts are derived from it by adding the sector counts of the entries
    // before.
    for (size_t k = 1; k < kFiles.size(); k++)
        afs::putU32(&arc, 8 + 8 * k, 0xDEAD0000u + (uint32_t)k);
    PtRecord rec(8, 0);
    ASSERT_EQ(KDXF_LoadPartitionNw(0, memName(arc).c_str(), nullptr, rec.pt()), 0);
    ASSERT_EQ(finishLoad(0), KDXF_PT_LOADED);
    for (size_t k = 0; k < kFiles.size(); k++) {
        int32_t start, nsct;
        ASSERT_EQ(KDXF_GetFnameRange(0, (int32_t)k, nullptr, &start, &nsct), 0);
        EXPECT_EQ(start, (int32_t)afs::startSector(kFiles, k)) << k;
    }
}

TEST_F(KdxFsTest, MultiSectorTableLoadsOneBufferPerPass)
{
    std::vector<std::string> files;
    // Sizes of 1 to 7 bytes make each entry one sector long, so a stored short size of 1 marks an
    // entry as filled in. The table takes 8 + 8 * 600 = 4808 bytes and spans three sectors.
    for (int i = 0; i < 600; i++)
        files.push_back(afs::pattern(1 + i % 7, i));
    const std::string arc = afs::build(files);
    PtRecord rec(600, 0);
    ASSERT_EQ(KDXF_LoadPartitionNw(9, memName(arc).c_str(), nullptr, rec.pt()), 0);
    std::vector<int> seen;
    int32_t st = KDXF_PT_LOADING;
    for (int i = 0; i < 10000 && st == KDXF_PT_LOADING; i++) {
        st = KDXF_GetPtStat(9);
        int stored = 0;
        // The table is examined only once the count is set, and counting stops at the first entry
        // that does not hold 1, so a gap would show.
        if (rec.pt()->nfiles > 0)
            while (stored < 600 && rec.shortSize(stored) == 1)
                stored++;
        // Only changes are recorded, so polls that make no progress do not affect the expected
        // sequence.
        if (seen.empty() || seen.back() != stored)
            seen.push_back(stored);
    }
    ASSERT_EQ(st, KDXF_PT_LOADED);
    // The first sector holds 255 sizes after the header, every later one 256.
    EXPECT_EQ(seen, (std::vector<int>{0, 255, 511, 600}));

    // A temporary buffer of three sectors takes the table in one pass.
    std::vector<char> tmp(3 * 2048);
    PtRecord rec2(600, 0);
    ASSERT_EQ(KDXF_LoadPtNwEx(10, memName(arc).c_str(), nullptr, rec2.pt(), tmp.data(), (int32_t)tmp.size()), 0);
    int polls = 0;
    while (KDXF_GetPtStat(10) == KDXF_PT_LOADING && polls < 100)
        polls++;
    EXPECT_EQ(KDXF_GetPtStat(10), KDXF_PT_LOADED);
    EXPECT_LE(polls, 3);
    // The last entry's start is the sum of all 599 sizes before it, so one wrong or skipped size
    // anywhere would move it.
    int32_t start, nsct;
    ASSERT_EQ(KDXF_GetFnameRange(10, 599, nullptr, &start, &nsct), 0);
    EXPECT_EQ(start, (int32_t)afs::startSector(files, 599));
}

TEST_F(KdxFsTest, SixtyFiveThousandFiveHundredThirtySixFilesPassTheCountCheck)
{
    // All sizes stay zero, so the archive is just the table and its padding. The table is 524296
    // bytes, 8 more than 256 sectors, which puts the first offset at sector 257.
    std::string arc(8 + 8 * 65536 + 2048, '\0');
    // Four bytes are copied so that the terminating zero becomes part of the signature.
    memcpy(arc.data(), "AFS", 4);
    afs::putU32(&arc, 4, 65536);
    afs::putU32(&arc, 8, (uint32_t)(arc.size() - 2048 + 2047) / 2048 * 2048);
    arc.resize(afs::sectorsOf(arc.size()) * 2048, '\0');
    PtRecord rec(65536, 0);
    std::vector<char> tmp(64 * 2048);
    ASSERT_EQ(KDXF_LoadPtNwEx(1, memName(arc).c_str(), nullptr, rec.pt(), tmp.data(), (int32_t)tmp.size()), 0);
    ASSERT_EQ(finishLoad(1), KDXF_PT_LOADED);
    EXPECT_EQ(KDXF_GetNumFilesFromPt(1), 65536);
    // 65536 does not fit in 16 bits and leaves 0 there, so the real count has to be taken from the
    // wider field.
    EXPECT_EQ(rec.pt()->nfiles16, 0);
    EXPECT_EQ(KDXF_GetPtinfoSize(1), (284 + 2 * 65536) & ~3);
    EXPECT_TRUE(rec.untouchedFrom((size_t)KDXF_GetPtinfoSize(1)));
    int32_t start, nsct;
    ASSERT_EQ(KDXF_GetFnameRange(1, 65535, nullptr, &start, &nsct), 0);
    // Every entry is empty, so the last one starts where the first does, at sector 257.
    EXPECT_EQ(start, (int32_t)((8 + 8 * 65536 + 2047) / 2048));
    EXPECT_EQ(nsct, 0);
}

TEST_F(KdxFsTest, ShortFormHoldsFilesBelowOneHundredTwentyEightMegabytes)
{
    struct Case {
        uint32_t size;
        int32_t longform;
        int32_t stat;
    } cases[] = {
        {134215680u, 0, KDXF_PT_LOADED},
        {134215681u, 0, KDXF_PT_FAILED},
        {134215681u, 1, KDXF_PT_LOADED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.longform ? " long" : " short"));
        err.clear();
        std::string head(2048, '\0');
        memcpy(head.data(), "AFS", 4);
        afs::putU32(&head, 4, 1);
        afs::putU32(&head, 8, 2048);
        afs::putU32(&head, 12, c.size);
        const std::string name = hostFile("big.afs", head);
        // Only the header sector is written; resizing gives the file the length its table claims,
        // so the load is not rejected for running past the end.
        std::filesystem::resize_file(dir.file(name), 2048 + (uintmax_t)c.size);
        PtRecord rec(1, c.longform);
        int32_t r = c.longform ? KDXF_LoadPartitionFmgLongNw(2, name.c_str(), nullptr, rec.pt())
                               : KDXF_LoadPartitionNw(2, name.c_str(), nullptr, rec.pt());
        ASSERT_EQ(r, 0);
        EXPECT_EQ(finishLoad(2), c.stat);
        if (c.stat == KDXF_PT_LOADED) {
            int32_t start, nsct;
            ASSERT_EQ(KDXF_GetFnameRange(2, 0, nullptr, &start, &nsct), 0);
            EXPECT_EQ(start, 1);
            EXPECT_EQ(nsct, (int32_t)afs::sectorsOf(c.size));
        } else {
            EXPECT_EQ(err.count("E2122501:AFS file has 128MB or more of inside file.(kdxf_GetPtStat)"), 1u);
        }
    }
}

TEST_F(KdxFsTest, PartitionStatusAnswersOnlyForTheLoadLastStarted)
{
    const std::string arc = afs::build(kFiles);
    PtRecord a(8), b(8);
    ASSERT_EQ(KDXF_LoadPartitionNw(4, memName(arc).c_str(), nullptr, a.pt()), 0);
    // Partition 4 has been started but not polled to its end, so a second start is refused even
    // though it uses another ID and record.
    EXPECT_EQ(KDXF_LoadPartitionNw(5, memName(arc).c_str(), nullptr, b.pt()), -1);
    EXPECT_EQ(err.count("E20040917 : It is impossible to load AFS files in parallel."), 1u);
    ASSERT_EQ(finishLoad(4), KDXF_PT_LOADED);
    ASSERT_EQ(KDXF_LoadPartitionNw(5, memName(arc).c_str(), nullptr, b.pt()), 0);
    // Starting partition 5 moved the status query to it. Asking about 4 is now an error, although
    // its table can still be used.
    EXPECT_EQ(KDXF_GetPtStat(4), -3);
    EXPECT_EQ(err.count("E0041303:illigal parameter 'ptid'.(kdxf_GetPtStat)"), 1u);
    ASSERT_EQ(finishLoad(5), KDXF_PT_LOADED);
    // The earlier partition stays usable.
    int32_t start, nsct;
    EXPECT_EQ(KDXF_GetFnameRange(4, 3, nullptr, &start, &nsct), 0);
    EXPECT_EQ(start, (int32_t)afs::startSector(kFiles, 3));
}

TEST_F(KdxFsTest, PartitionsInsideEntriesAndLongFormLocateTheSameBytes)
{
    // Entry 1 of the outer archive is itself an archive. Its files are reached through the parent
    // partition in short and long form, and directly through a sector range, and all three must
    // agree.
    const std::vector<std::string> inner = {afs::pattern(3000, 11), afs::pattern(4096, 12), afs::pattern(9, 13)};
    const std::vector<std::string> outer = {afs::pattern(7000, 14), afs::build(inner), afs::pattern(100, 15)};
    const std::string name = hostFile("outer.afs", afs::build(outer));
    PtRecord o(4, 0), s(4, 0), l(4, 1), direct(4, 1);
    ASSERT_EQ(KDXF_LoadPartitionNw(1, name.c_str(), nullptr, o.pt()), 0);
    // The parent must be fully loaded first: the nested loads look up their position in it, and
    // two loads cannot run together.
    ASSERT_EQ(finishLoad(1), KDXF_PT_LOADED);
    ASSERT_EQ(KDXF_LoadPartitionFromAfsNw(2, 1, 1, s.pt()), 0);
    ASSERT_EQ(finishLoad(2), KDXF_PT_LOADED);
    ASSERT_EQ(KDXF_LoadPartitionFromAfsFmgLongNw(3, 1, 1, l.pt()), 0);
    ASSERT_EQ(finishLoad(3), KDXF_PT_LOADED);
    // The inner table counts sectors from its own beginning, so this start is added to turn its
    // positions into positions in the host file.
    int32_t in_start = (int32_t)afs::startSector(outer, 1);
    ASSERT_EQ(KDXF_LoadPartitionRangeNw(4, name.c_str(), nullptr, in_start, (int32_t)afs::sectorsOf(outer[1].size()),
                                        direct.pt()),
              0);
    ASSERT_EQ(finishLoad(4), KDXF_PT_LOADED);
    EXPECT_STREQ(KDXF_GetFnameFromPt(2), name.c_str());
    for (int32_t pt : {2, 3, 4}) {
        for (size_t k = 0; k < inner.size(); k++) {
            SCOPED_TRACE(std::to_string(pt) + "/" + std::to_string(k));
            int32_t start, nsct;
            char fname[KDXF_PT_NAME_LEN];
            ASSERT_EQ(KDXF_GetFnameRange(pt, (int32_t)k, fname, &start, &nsct), 0);
            EXPECT_STREQ(fname, name.c_str());
            EXPECT_EQ(start, in_start + (int32_t)afs::startSector(inner, k));
            KDXF_HANDLE h = KDXF_OpenAfs(pt, (int32_t)k);
            ASSERT_NE(h, nullptr);
            EXPECT_TRUE(readAll(h, 50) == padded(inner[k]));
            KDXF_Close(h);
        }
    }
}

TEST_F(KdxFsTest, CorruptArchivesFailTheLoadWithinTheRecord)
{
    const std::string good = afs::build(kFiles);
    // Returns the good archive with one 32-bit field replaced: byte 4 is the file count, byte 8
    // the first offset and 12 + 8k the size of entry k.
    auto with = [&](size_t at, uint32_t v) {
        std::string s = good;
        afs::putU32(&s, at, v);
        return s;
    };
    std::string bad_magic = good;
    bad_magic[1] = 'X';
    // One sector remains but the count claims 1000 files, whose table would need 8008 bytes.
    std::string cut = good.substr(0, 2048);
    afs::putU32(&cut, 4, 1000);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t longform;
        const char* msg;
    } cases[] = {
        {"magic", bad_magic, 0, "E0040701:Illigal format(not AFS).(kdxf_GetPtStat)"},
        {"empty", std::string(), 0, "E0040701:Illigal format(not AFS).(kdxf_GetPtStat)"},
        {"count 65537", with(4, 65537), 0, "E0040702:Illigal number of file.(kdxf_GetPtStat)"},
        {"count top bit", with(4, 0x80000005u), 1, "E0040702:Illigal number of file.(kdxf_GetPtStat)"},
        {"table cut short", cut, 0, "E0040703:AFS file table is out of the archive.(kdxf_GetPtStat)"},
        {"first past end", with(8, 0x7FFFF000u), 1, "E0040703:AFS file table is out of the archive.(kdxf_GetPtStat)"},
        {"sum past end", with(12 + 8 * 3, 60000), 0,
         "E0040704:AFS inside file runs out of the archive.(kdxf_GetPtStat)"},
        {"size overflow long", with(12 + 8 * 2, 0xFFFFFFF0u), 1,
         "E0040704:AFS inside file runs out of the archive.(kdxf_GetPtStat)"},
        {"size overflow short", with(12, 0xFFFFFFF0u), 0,
         "E2122501:AFS file has 128MB or more of inside file.(kdxf_GetPtStat)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        err.clear();
        const std::string name = c.bytes.empty() ? hostFile("empty.afs", "") : memName(c.bytes);
        PtRecord rec((int32_t)kFiles.size(), c.longform);
        int32_t r = c.longform ? KDXF_LoadPartitionFmgLongNw(7, name.c_str(), nullptr, rec.pt())
                               : KDXF_LoadPartitionNw(7, name.c_str(), nullptr, rec.pt());
        ASSERT_EQ(r, 0);
        EXPECT_EQ(finishLoad(7), KDXF_PT_FAILED);
        EXPECT_EQ(err.count(c.msg), 1u);
        // A failed load may have filled part of the record, so writes are allowed up to the larger
        // of the cleared area and the reported size. The comparison is signed, so a negative size
        // cannot become a huge limit.
        size_t filled = (size_t)std::max<int32_t>(KDXF_PT_CLEAR_SIZE, KDXF_GetPtinfoSize(7));
        EXPECT_TRUE(rec.untouchedFrom(filled));
        EXPECT_EQ(KDXF_GetFnameRange(7, 0, nullptr, nullptr, nullptr), -3);
        EXPECT_EQ(err.count("E9040828:'ptid' is range outside."), 1u);
    }
    // A failed load leaves the next one free to start.
    PtRecord rec(8, 0);
    // Reuses the ID that has just failed repeatedly, showing that no failure left a load marked as
    // running.
    ASSERT_EQ(KDXF_LoadPartitionNw(7, memName(good).c_str(), nullptr, rec.pt()), 0);
    EXPECT_EQ(finishLoad(7), KDXF_PT_LOADED);
}

TEST_F(KdxFsTest, LoadStartRefusesBadParameters)
{
    PtRecord rec(4);
    char tmp[4096];
    const std::string longname(256, 'n');
    // The calls run in order while the array is initialised, before the loop starts. Each case has
    // its own message, so a count of 1 also shows that no other case reported it.
    struct Case {
        int32_t result;
        int32_t expected;
        const char* msg;
    } cases[] = {
        {KDXF_LoadPtNwEx(0, "a.afs", nullptr, rec.pt(), nullptr, 2048), -3,
         "E1110701:'tmpbuf' is null.(load partition)"},
        {KDXF_LoadPtNwEx(0, "a.afs", nullptr, rec.pt(), tmp, 0), -3, "E1110702:'tbsize' <= 0.(load partition)"},
        {KDXF_LoadPtNwEx(0, "a.afs", nullptr, rec.pt(), tmp, 1000), -3,
         "E1110703:'tbsize' is less than one sector.(load partition)"},
        {KDXF_LoadPartitionNw(256, "a.afs", nullptr, rec.pt()), -3,
         "E9040801:partition ID is range outside.(kdxf_ChkPrmPt)"},
        {KDXF_LoadPartitionNw(0, "a.afs", nullptr, nullptr), -3, "E9040802:'ptinfo' is NULL.(kdxf_ChkPrmPt)"},
        {KDXF_LoadPartitionNw(0, longname.c_str(), nullptr, rec.pt()), -3,
         "E9040805:'fname' is too long.(load partition)"},
        {KDXF_LoadPartitionFromAfsNw(0, 200, 0, rec.pt()), -3, "E9040828:'ptid' is range outside."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(c.result, c.expected);
        EXPECT_EQ(err.count(c.msg), 1u);
    }
    EXPECT_EQ(KDXF_GetPtStat(0), KDXF_PT_FAILED);
    // A refused start may clear the head of the record but must not write beyond it.
    EXPECT_TRUE(rec.untouchedFrom(KDXF_PT_CLEAR_SIZE));
}

TEST_F(KdxFsTest, NamedFilesReadSeekAndStop)
{
    const std::string file = afs::pattern(20 * 2048, 21);
    const std::string name = hostFile("named.bin", file);
    KDXF_HANDLE h = KDXF_Open(name.c_str(), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(KDXF_GetFsizeSct(h), 20);
    EXPECT_EQ(KDXF_GetFsizeByte(h), 20 * 2048);
    EXPECT_EQ(KDXF_GetFsizeByte64(h), 20 * 2048);
    // Type 0 counts from the start, 1 from the current position and 2 from the end. Results are
    // clamped to the file: 100 past sector 16 gives 20, and -100 from the start gives 0.
    EXPECT_EQ(KDXF_Seek(h, 3, 0), 3);
    EXPECT_EQ(KDXF_Seek(h, 2, 1), 5);
    EXPECT_EQ(KDXF_Seek(h, -4, 2), 16);
    EXPECT_EQ(KDXF_Seek(h, 100, 1), 20);
    EXPECT_EQ(KDXF_Seek(h, -100, 0), 0);
    EXPECT_EQ(KDXF_Seek(h, 5, 0), 5);
    int32_t start = -1;
    std::string got = readAll(h, 4);
    EXPECT_TRUE(got == file.substr(5 * 2048, 4 * 2048));
    EXPECT_EQ(KDXF_GetNumReqSct(h, &start), 4);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(KDXF_Tell(h), 9);
    EXPECT_EQ(KDXF_Stop(h), 9);
    EXPECT_EQ(KDXF_GetStat(h), KDXF_STAT_STOP);

    // Into a caller's joint, then a stop in the middle of a read.
    std::string ring(6 * 2048, '\0');
    // The ring holds all six requested sectors, so the read never has to wait for a reader to make
    // room.
    SJ_HANDLE sj = SJRBF_Create(ring.data(), (int32_t)ring.size(), 0);
    ASSERT_NE(sj, nullptr);
    // Requests of one sector leave points at which the stop can take effect partway. The size has
    // to be set before the read, since changing it during one is refused.
    KDXF_SetReqRdSct(h, 1);
    EXPECT_EQ(KDXF_ReadSj(h, 6, sj), 6);
    EXPECT_EQ(KDXF_SetReqRdSct(h, 2), -1);
    EXPECT_EQ(err.count("E0041201:state is reading(KDXF_SetReqRdSct)"), 1u);
    EXPECT_EQ(KDXF_StopNw(h), 9);
    for (int i = 0; i < 100000 && KDXF_GetStat(h) != KDXF_STAT_STOP; i++)
        lxCiFinishPending();
    EXPECT_EQ(KDXF_GetStat(h), KDXF_STAT_STOP);
    // A stopped read does not advance the position: it stays at 9 however many of the six sectors
    // had arrived.
    EXPECT_EQ(KDXF_Tell(h), 9);
    int32_t n = KDXF_GetNumReadSct(h);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 6);
    std::string part;
    drain(sj, &part);
    // How far the read got depends on timing, so the joint's content is compared with the reported
    // count instead of a fixed length.
    EXPECT_EQ(part.size(), (size_t)n * 2048);
    EXPECT_TRUE(part == file.substr(9 * 2048, part.size()));
    // The handle is closed before the joint it was reading into is destroyed.
    KDXF_Close(h);
    SJRBF_Destroy(sj);
    EXPECT_EQ(KDXF_Open("nothing.bin", nullptr), nullptr);
}

TEST_F(KdxFsTest, RangesAndBlockingLoadsOpenWithoutThreads)
{
    const std::string arc = afs::build(kFiles);
    const std::string name = hostFile("block.afs", arc);
    PtRecord rec(8, 0);
    // The blocking form returns the final result, so no polling follows.
    EXPECT_EQ(KDXF_LoadPartition(6, name.c_str(), rec.pt()), 0);
    EXPECT_EQ(KDXF_LoadPartition(6, "missing.afs", rec.pt()), -1);
    // Five sectors cover the 10000-byte entry, so the range reads the same data as opening it
    // through a partition.
    KDXF_HANDLE h = KDXF_OpenRange(name.c_str(), nullptr, (int32_t)afs::startSector(kFiles, 3), 5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(KDXF_GetFsizeSct(h), 5);
    EXPECT_TRUE(readAll(h, 5) == padded(kFiles[3]));
    KDXF_Close(h);
    EXPECT_EQ(KDXF_OpenAfs(6, 0), nullptr);  // the failed reload took the partition away
}

TEST_F(KdxFsTest, ReadParameterErrors)
{
    const std::string file = afs::pattern(2048, 31);
    const std::string name = memName(file);  // read by the handle until its open is done
    KDXF_HANDLE h = KDXF_OpenNw(name.c_str(), nullptr);
    ASSERT_NE(h, nullptr);
    char buf[2048];
    // As in the load checks, all calls are made during initialisation and judged afterwards.
    struct Case {
        int32_t result;
        int32_t expected;
        const char* msg;
    } cases[] = {
        {KDXF_ReadNw(nullptr, 1, buf), -3, "E9040816:'kdxf' is NULL.(kdxf_ReadNw32)"},
        {KDXF_ReadNw(h, -1, buf), -3, "E9040817:'nsct' is negative.(kdxf_ReadNw32)"},
        {KDXF_ReadNw(h, 0x100000, buf), -3, "E2006080701:Buffer size must be less than 2GB."},
        {KDXF_ReadNw(h, 1, nullptr), -3, "E9040818:'buf' is NULL.(kdxf_ReadNw32)"},
        {KDXF_ReadSj(nullptr, 1, nullptr), -3, "E9040811:'kdxf' is NULL.(kdxf_ReadSj32)"},
        {KDXF_ReadSj(h, -1, nullptr), -3, "E9040812:'nsct'is negative.(kdxf_ReadSj32)"},
        {KDXF_ReadSj(h, 1, nullptr), -3, "E9040813:'sj'is NULL.(kdxf_ReadSj32)"},
        {KDXF_Stop(nullptr), -3, "E9040822:'kdxf' is NULL.(kdxf_Stop)"},
        {KDXF_StopNw(nullptr), -3, "E2092301:'kdxf' is NULL.(kdxf_StopNw)"},
        {KDXF_Seek(h, 0, 3), -3, "E9040826:'type' is illigal.(kdxf_Seek)"},
        {KDXF_Seek(nullptr, 0, 0), -3, "E9040825:'kdxf' is NULL.(kdxf_Seek)"},
        {KDXF_Tell(nullptr), -3, "E9040827:'kdxf' is NULL.(KDXF_Tell)"},
        {KDXF_GetStat(nullptr), -3, "E9040832:'kdxf' is NULL.(kdxf_GetStat)"},
        {KDXF_IsOpened(nullptr), 0, "E2005121504 : NULL pointer is passed."},
        {KDXF_IsExistFile(nullptr), 0, "E2005072901: NULL pointer is passed."},
        {KDXF_OpenNw(nullptr, nullptr) == nullptr ? 0 : 1, 0, "E2005121503 : NULL pointer is passed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(c.result, c.expected);
        EXPECT_EQ(err.count(c.msg), 1u);
    }
    // An entry of no partition leaves the handle unbound: reading it fails.
    KDXF_HANDLE u = KDXF_OpenAfsNw(99, 0);
    ASSERT_NE(u, nullptr);
    // The open itself returned a handle, so the failure first appears here, and the handle still
    // has to be closed.
    EXPECT_EQ(KDXF_ReadNw(u, 1, buf), -1);
    EXPECT_EQ(KDXF_GetStat(u), KDXF_STAT_ERR);
    KDXF_Close(u);
    KDXF_Close(h);
}

TEST_F(KdxFsTest, AllSixteenHandlesAndNoMore)
{
    const std::string file = afs::pattern(2048, 41);
    const std::string name = memName(file);
    std::vector<KDXF_HANDLE> hs;
    for (int i = 0; i < 16; i++) {
        hs.push_back(KDXF_OpenNw(name.c_str(), nullptr));
        ASSERT_NE(hs.back(), nullptr);
    }
    // With all 16 handles in use the next open yields null, and KDXF_CloseAll must release them
    // before the open below can succeed.
    EXPECT_EQ(KDXF_OpenNw(name.c_str(), nullptr), nullptr);
    KDXF_CloseAll();
    // A handle reads its name until its open is done: it closes while the
    // name lives.
    KDXF_HANDLE again = KDXF_OpenNw(name.c_str(), nullptr);
    EXPECT_NE(again, nullptr);
    KDXF_Close(again);
}

}  // namespace
