/*
 * Checks the mfCi device, which presents a block of memory as a file named by its hexadecimal
 * address and size. Reads are plain copies that are complete when the call returns, so no server
 * is stepped and state can be checked at once. Errors go through one callback into g_reports,
 * which SetUp clears and many tests compare as a whole list. Handles opened through the fixture
 * are remembered and closed in TearDown, before the callback is removed. The last test takes the
 * same path through cvFs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/mfci.h"

namespace {

// Keeps the handle beside the text, as tests also check which handle an error is reported for.
struct Report {
    std::string msg;
    void* handle;
};
std::vector<Report> g_reports;
void _capture(void*, const char* msg, void* handle) { g_reports.push_back({msg, handle}); }

std::vector<std::string> _messages()
{
    std::vector<std::string> v;
    for (const Report& r : g_reports)
        v.push_back(r.msg);
    return v;
}

std::string _name(const void* adr, size_t size)
{
    char buf[32];
    // Both parts are hexadecimal without a prefix: 0x1801 bytes at 0x10000 become 10000.1801.
    snprintf(buf, sizeof(buf), "%x.%x", (unsigned)(uintptr_t)adr, (unsigned)size);
    return buf;
}

class MfciTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        mfCiEntryErrFunc(_capture, nullptr);
        for (size_t i = 0; i < sizeof(block); i++)
            block[i] = (unsigned char)(i * 7 + 1);
    }
    void TearDown() override
    {
        // Handles left open would use up table slots that later tests count on.
        for (MFCI_HANDLE h : opened)
            mfCiClose(h);
        mfCiEntryErrFunc(nullptr, nullptr);
    }
    MFCI_HANDLE open(const std::string& name)
    {
        MFCI_HANDLE h = mfCiOpen(name.c_str(), nullptr, 0);
        // Refused opens are not remembered, so TearDown closes real handles only.
        if (h)
            opened.push_back(h);
        return h;
    }
    // 0x1801 is 6145, three sectors of 2048 bytes and one byte more, so the fourth sector is
    // almost wholly filling.
    unsigned char block[0x1801];
    std::vector<MFCI_HANDLE> opened;
};

TEST_F(MfciTest, NameGivesAddressSizeAndSectors)
{
    EXPECT_EQ(mfCiGetFileSize("10000.1801"), 0x1801);
    MFCI_HANDLE h = open("10000.1801");  // named only, never read
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sct_count, 4);
    EXPECT_EQ(mfCiGetSctLen(h), MFCI_SECTOR_LEN);
    // Codes 300 and 205 both answer the size in bytes, and 203 answers the address taken from the
    // name.
    EXPECT_EQ(mfCiOptFn1(h, 300), 0x1801);
    EXPECT_EQ(mfCiOptFn1(h, 203), 0x10000);
    EXPECT_EQ(mfCiOptFn1(h, 205), 0x1801);
    EXPECT_EQ(mfCiGetStat(h), CVFS_STAT_IDLE);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MfciTest, ReadPastTheEndIsCutAndZeroFilled)
{
    MFCI_HANDLE h = open(_name(block, sizeof(block)));
    ASSERT_NE(h, nullptr);
    // The 0xAA filling shows which bytes were written, and the 16 spare bytes guard the end.
    std::vector<unsigned char> buf(8192 + 16, 0xAA);
    // Ten sectors are asked for, but the block has only four.
    EXPECT_EQ(mfCiReqRd(h, 10, buf.data()), 4);
    EXPECT_EQ(mfCiGetStat(h), CVFS_STAT_COMPLETE);  // complete when the call returns
    EXPECT_EQ(mfCiGetNumTr(h), 8192);
    EXPECT_EQ(mfCiOptFn1(h, 201), 8192);
    EXPECT_EQ(mfCiTell(h), 4);
    EXPECT_EQ(memcmp(buf.data(), block, sizeof(block)), 0);
    // The 2047 bytes after the block's last one must be zeroed, not left as they were.
    for (size_t i = sizeof(block); i < 8192; i++)
        ASSERT_EQ(buf[i], 0) << i;
    EXPECT_EQ(8192 - sizeof(block), 2047u);
    EXPECT_EQ(buf[8192], 0xAA);
    // At the end a read moves nothing, yet it counts as complete and not as an error.
    EXPECT_EQ(mfCiReqRd(h, 1, buf.data()), 0);  // at the end
    EXPECT_EQ(mfCiGetStat(h), CVFS_STAT_COMPLETE);
}

TEST_F(MfciTest, ReadsFollowTheSeekPosition)
{
    MFCI_HANDLE h = open(_name(block, sizeof(block)));
    ASSERT_NE(h, nullptr);
    // Results are held within 0 to 4: offset 5 from the end stays at 4, and -3 from position 2
    // gives 0. The unknown origin 7 leaves the position where it was, so 1 stays 1 despite the
    // offset of 7.
    struct {
        int32_t start, offset, origin, result;
    } cases[] = {
        {1, 7, 7, 1}, {2, 0, 7, 2}, {0, 5, 2, 4}, {2, -3, 1, 0}, {1, -1, 2, 3}, {0, 9, 0, 4}, {3, -9, 0, 0},
    };
    for (const auto& c : cases) {
        mfCiSeek(h, c.start, 0);
        EXPECT_EQ(mfCiSeek(h, c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(mfCiTell(h), c.result);
    }
    std::vector<unsigned char> buf(2 * MFCI_SECTOR_LEN);
    mfCiSeek(h, 1, 0);
    EXPECT_EQ(mfCiReqRd(h, 2, buf.data()), 2);
    // Sector 1 begins 2048 bytes into the block.
    EXPECT_EQ(memcmp(buf.data(), block + MFCI_SECTOR_LEN, buf.size()), 0);
}

TEST_F(MfciTest, ReadWhileMarkedTransferringChangesNothing)
{
    MFCI_HANDLE h = open(_name(block, sizeof(block)));
    ASSERT_NE(h, nullptr);
    std::vector<unsigned char> buf(MFCI_SECTOR_LEN, 0xAA);
    // A read is complete on return, so the busy state has to be set by hand to reach this check.
    h->stat = CVFS_STAT_EXEC;
    EXPECT_EQ(mfCiReqRd(h, 1, buf.data()), 0);
    EXPECT_EQ(mfCiTell(h), 0);
    EXPECT_EQ(buf[0], 0xAA);
    // Stopping takes the handle out of EXEC, after which reads are accepted again.
    mfCiStopTr(h);
    EXPECT_EQ(mfCiGetStat(h), CVFS_STAT_IDLE);
    EXPECT_EQ(mfCiReqRd(h, 1, buf.data()), 1);
    EXPECT_EQ(mfCiReqRd(h, 0, buf.data()), 0);
    EXPECT_EQ(mfCiGetStat(h), CVFS_STAT_COMPLETE);
}

TEST_F(MfciTest, OptionsAnswerByCode)
{
    MFCI_HANDLE h = open(_name(block, sizeof(block)));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mfCiOptFn1(nullptr, 600), 0);
    EXPECT_EQ(mfCiOptFn1(nullptr, CVFS_OPT_KEEPS_DEVNAME), 0);
    // Besides 600 and the size codes, the listed codes in the 200s and 300s answer 0, while 100
    // and 601 answer -1.
    struct {
        int32_t code, result;
    } cases[] = {{600, 1}, {200, 0}, {202, 0}, {204, 0}, {299, 0}, {301, 0}, {302, 0x1801}, {100, -1}, {601, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(mfCiOptFn1(h, c.code), c.result) << c.code;
}

TEST_F(MfciTest, NamesThatDoNotDescribeABlockAreRefused)
{
    // An address needs one to eight hexadecimal digits, and a size may hold no sign, blank or
    // stray letter. 80000000 is read correctly but is negative as a signed 32-bit number, while
    // 1ffffffff does not fit in 32 bits at all. The last two parse but are refused as blocks: one
    // would run past ffffffff, the other starts at address 0.
    const struct {
        const char* name;
        const char* msg;
    } cases[] = {
        {"xyz.10", "E01100310:illegal address in 'xyz.10'.(mfci_get_adr_size)"},
        {".10", "E01100310:illegal address in '.10'.(mfci_get_adr_size)"},
        {"123456789.1", "E01100310:illegal address in '123456789.1'.(mfci_get_adr_size)"},
        {"10000", "E01100311:illegal size in '10000'.(mfci_get_adr_size)"},
        {"10000.", "E01100311:illegal size in '10000.'.(mfci_get_adr_size)"},
        {"10000.zz", "E01100311:illegal size in '10000.zz'.(mfci_get_adr_size)"},
        {"10000.18q", "E01100311:illegal size in '10000.18q'.(mfci_get_adr_size)"},
        {"10000.-1", "E01100311:illegal size in '10000.-1'.(mfci_get_adr_size)"},
        {"10000. 5", "E01100311:illegal size in '10000. 5'.(mfci_get_adr_size)"},
        {"10000.80000000", "E01100312:size of '10000.80000000' is negative.(mfci_get_adr_size)"},
        {"10000.1ffffffff", "E01100311:illegal size in '10000.1ffffffff'.(mfci_get_adr_size)"},
        {"ffffffff.2", "E01100313:'ffffffff.2' is not a block of memory.(mfci_get_adr_size)"},
        {"0.10", "E01100313:'0.10' is not a block of memory.(mfci_get_adr_size)"},
    };
    for (const auto& c : cases) {
        g_reports.clear();
        EXPECT_EQ(open(c.name), nullptr) << c.name;
        EXPECT_EQ(_messages(), std::vector<std::string>{c.msg});
        // The size query parses the name again and would add its own report, so the list is
        // emptied for the next check.
        g_reports.clear();
        EXPECT_EQ(mfCiGetFileSize(c.name), 0);
    }
}

TEST_F(MfciTest, OverlongNamesAreReportedAndNotOpened)
{
    // Eight digits, a dot and nine digits. The size query reports the length but still answers 1,
    // whereas open refuses the name.
    const char* name = "00010000.000000001";  // 18 characters
    EXPECT_EQ(mfCiGetFileSize(name), 1);
    EXPECT_EQ(_messages(), std::vector<std::string>{"E01100308:length of '00010000.000000001' is over 18 bytes."
                                                    "(mfci_get_adr_size)"});
    g_reports.clear();
    EXPECT_EQ(open(name), nullptr);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(MfciTest, OpenChecksItsArgumentsAndTheTable)
{
    std::string name = _name(block, sizeof(block));
    EXPECT_EQ(mfCiOpen(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(mfCiOpen(name.c_str(), nullptr, 1), nullptr);
    // The two calls above failed on their arguments and took no slot, so the whole table can be
    // filled here.
    for (int i = 0; i < MFCI_HANDLE_MAX; i++)
        ASSERT_NE(open(name), nullptr);
    EXPECT_EQ(open(name), nullptr);
    EXPECT_EQ(mfCiOpenEntry(1, nullptr, 0), nullptr);
    // The entry number is checked before the table: 0 is reported as invalid although no slot is
    // free.
    EXPECT_EQ(mfCiOpenEntry(0, nullptr, 0), nullptr);
    EXPECT_EQ(_messages(), (std::vector<std::string>{"E01100301:fname is null.(mfCiOpen)", "E01100302:rw is illigal.(mfCiOpen)",
                                                     "E01100303:not enough handle resource.(mfCiOpen)",
                                                     "E1041002:not enough handle resource.(mfCiOpenEntry)",
                                                     "E1041001:invalid entry number.(mfCiOpenEntry)"}));
    // This is the only free slot, so the next open must return the same handle. It is still in the
    // opened list, so TearDown closes the new use of it.
    mfCiClose(opened[3]);
    MFCI_HANDLE e = mfCiOpenEntry(5, nullptr, 0);
    EXPECT_EQ(e, opened[3]);
    EXPECT_EQ(e->file_size, 0);
}

TEST_F(MfciTest, NullHandlesAndBadRequestsAreReported)
{
    MFCI_HANDLE h = open(_name(block, sizeof(block)));
    ASSERT_NE(h, nullptr);
    char buf[MFCI_SECTOR_LEN];
    EXPECT_EQ(mfCiSeek(nullptr, 0, 0), 0);
    EXPECT_EQ(mfCiTell(nullptr), 0);
    EXPECT_EQ(mfCiReqRd(nullptr, 1, buf), 0);
    mfCiStopTr(nullptr);
    EXPECT_EQ(mfCiGetStat(nullptr), 0);
    EXPECT_EQ(mfCiGetSctLen(nullptr), 0);
    mfCiSetSctLen(nullptr, 512);
    EXPECT_EQ(mfCiGetNumTr(nullptr), 0);
    mfCiClose(nullptr);
    // Nine calls give eight reports: of the last two, only one reports a null handle.
    EXPECT_EQ(_messages(),
              (std::vector<std::string>{"E01100305:handl is null.", "E01100306:handl is null.", "E01100307:handl is null.",
                                        "E0092912:handl is null.", "E0092912:handl is null.", "E0040301:handl is null.",
                                        "E0040302:handl is null.", "E0092912:handl is null."}));
    for (const Report& r : g_reports)
        EXPECT_EQ(r.handle, nullptr);
    g_reports.clear();
    EXPECT_EQ(mfCiReqRd(h, -1, buf), 0);
    EXPECT_EQ(mfCiReqRd(h, 1, nullptr), 0);
    mfCiSetSctLen(h, 0);
    EXPECT_EQ(_messages(), (std::vector<std::string>{"E01100308:nsct < 0.(mfCiReqRd)", "E01100309:buf is null.(mfCiReqRd)",
                                                     "E0040303:illegal sector length.(mfCiSetSctLen)"}));
    // Errors on a valid handle carry that handle, unlike the null ones above.
    for (const Report& r : g_reports)
        EXPECT_EQ(r.handle, h);
    // The refused length of 0 leaves the old one in place.
    EXPECT_EQ(mfCiGetSctLen(h), MFCI_SECTOR_LEN);
}

TEST_F(MfciTest, SectorLengthChangeRescalesCountsAndPosition)
{
    MFCI_HANDLE h = open(_name(block, sizeof(block)));
    ASSERT_NE(h, nullptr);
    char buf[MFCI_SECTOR_LEN];
    ASSERT_EQ(mfCiReqRd(h, 1, buf), 1);
    mfCiSetSctLen(h, 512);
    // 12 * 512 is 6144, so the last byte needs a thirteenth sector.
    EXPECT_EQ(h->sct_count, 13);  // 0x1801 bytes in 512-byte sectors
    // The byte position is kept: one sector of 2048 bytes is four of 512.
    EXPECT_EQ(mfCiTell(h), 4);
    // The count of sectors read stays 1 and is multiplied by the new length, so the answer drops
    // from 2048 to 512.
    EXPECT_EQ(mfCiGetNumTr(h), 512);
    ASSERT_EQ(mfCiReqRd(h, 1, buf), 1);
    EXPECT_EQ(memcmp(buf, block + 2048, 512), 0);
}

TEST_F(MfciTest, ReadsThroughTheVirtualFileSystem)
{
    cvFsInit();
    // Replaces nothing in the tests above: cvFs has its own callback, and the same capture
    // function serves both.
    cvFsEntryErrFunc(_capture, nullptr);
    cvFsAddDev("MFS", mfCiGetInterface, nullptr);
    std::string name = "MFS:" + _name(block, sizeof(block));
    EXPECT_EQ(cvFsGetFileSize(name.c_str()), (int32_t)sizeof(block));
    CVFS_HANDLE h = cvFsOpen(name.c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr);
    // No server run is needed before this, as the open is done within the call.
    EXPECT_EQ(cvFsIsFileOpened(h), 1);
    EXPECT_EQ(cvFsGetFileSizeByHndl(h), (int32_t)sizeof(block));
    std::vector<unsigned char> buf(4 * MFCI_SECTOR_LEN);
    EXPECT_EQ(cvFsReqRd(h, 4, buf.data()), 4);
    EXPECT_EQ(cvFsGetStat(h), CVFS_STAT_COMPLETE);
    EXPECT_EQ(memcmp(buf.data(), block, sizeof(block)), 0);
    EXPECT_EQ(cvFsReqRd(h, -1, buf.data()), 0);
    // Exactly one report, so cvFs adds none of its own to the device's.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].handle, (void*)h->dev_handle);  // device errors reach the cvFs callback
    cvFsClose(h);
    cvFsFinish();
    cvFsEntryErrFunc(nullptr, nullptr);
}

}  // namespace
