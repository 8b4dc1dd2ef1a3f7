/*
 * Checks the lxCi device, which opens and reads host files in 2048-byte sectors through a worker.
 * A request is only handed over by lxCiOpen or lxCiReqRd; its outcome shows in the handle once
 * lxCiExecServer has collected it, so the usual path is request, _serveUntil, then look at state
 * and data. The worker's read slot is shared by the handles, which is why some tests hold one read
 * back behind another. The fixture starts the device with a temporary directory as root, while the
 * lifecycle test starts and finishes it itself.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <vector>

#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/lxci.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdx_test_helpers.h"

namespace {

std::string _bytes(size_t n, unsigned seed)
{
    // Byte i is the low eight bits of i * 31 + seed, so seed 1 gives 1, 32, 63 and so on, and
    // another seed gives other contents.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)((i * 31 + seed) & 0xFF);
    return s;
}

// Runs the device's server until the predicate holds (bounded); after each
// run the request given to the worker is finished (by the worker, or here when
// it has not taken it yet), so a loaded machine cannot let the bound pass
// before the worker ran. (A bound passed with a read pending had that read
// land in the test's freed buffer when the fixture closed the device.)
template <class F> bool _serveUntil(F pred)
{
    for (int i = 0; i < 1000; i++) {
        // Asked before the server runs, so a condition that already holds costs no step.
        if (pred())
            return true;
        lxCiExecServer();
        lxCiFinishPending();
    }
    // Counts what the last of the 1000 runs achieved.
    return pred();
}

class LxciTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lxCiInit();
        // Relative names in the tests resolve below this directory, so they touch no other host
        // files.
        lxCiSetRootDir(dir.path().c_str());
    }
    // Runs before the members are destroyed, so the device is finished while the directory still
    // exists.
    void TearDown() override { lxCiFinish(); }

    // Opens a file and waits until the server has collected the open.
    LXCI_HANDLE openCollected(const std::string& name)
    {
        LXCI_HANDLE h = lxCiOpen(name.c_str(), nullptr, 0);
        // fp stays null until the open is collected, and a failed open shows as an error state
        // instead, so both end the wait. The handle is returned either way and the caller must
        // check which it was; a refused open is null and is not waited for.
        if (h && !_serveUntil([&] { return h->fp != nullptr || h->stat == CVFS_STAT_ERR; }))
            ADD_FAILURE() << "open of " << name << " was never collected";
        return h;
    }
    bool readCollected(LXCI_HANDLE h)
    {
        // Leaving EXEC is enough, so a failed read also returns true; callers check for COMPLETE
        // themselves.
        return _serveUntil([&] { return lxCiGetStat(h) != CVFS_STAT_EXEC; });
    }

    KdxErrCapture err;
    testenv::TempDir dir;
};

TEST_F(LxciTest, RootGetsASlashAndRelativeNamesGoBelowIt)
{
    char path[LXCI_PATH_LEN];
    // The missing slash is added so that root and name can simply be joined; a root that already
    // ends in one, as /data/ below, is kept as it is.
    lxCiSetRootDir("../fs");
    EXPECT_STREQ(lxCiGetRootDir(), "../fs/");
    ASSERT_EQ(lxCiAppendRtDir(path, "bgm.afs"), 1);
    EXPECT_STREQ(path, "../fs/bgm.afs");
    ASSERT_EQ(lxCiAppendRtDir(path, "/tmp/x"), 1);
    EXPECT_STREQ(path, "/tmp/x");
    // With no name the result is the root alone.
    ASSERT_EQ(lxCiAppendRtDir(path, nullptr), 1);
    EXPECT_STREQ(path, "../fs/");
    lxCiSetRootDir("/data/");
    EXPECT_STREQ(lxCiGetRootDir(), "/data/");
    // A null root clears it to an empty string, with no slash added, so relative names are then
    // left without a prefix.
    lxCiSetRootDir(nullptr);
    EXPECT_STREQ(lxCiGetRootDir(), "");
}

TEST_F(LxciTest, OpensRealFilesByRelativeAndAbsoluteNames)
{
    dir.write("bgm.afs", _bytes(5000, 1));
    // A second directory, so the absolute name cannot be found by way of the root.
    testenv::TempDir other;
    std::string abs = other.write("x", _bytes(100, 2));
    LXCI_HANDLE h = openCollected("bgm.afs");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(h->path), dir.path() + "/bgm.afs");
    EXPECT_EQ(lxCiIsFileOpened(h), 1);
    EXPECT_EQ(lxCiGetFileSizeByHndl(h), 5000);
    // 5000 bytes fill two sectors and leave 904 bytes, which take a third.
    EXPECT_EQ(h->sct_count, 3);
    LXCI_HANDLE a = openCollected(abs);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->path), abs);
    EXPECT_EQ(lxCiOptionFunc(a, CVFS_OPT_FILE_SIZE), 100);
    EXPECT_EQ(lxCiOptionFunc(a, CVFS_OPT_KEEPS_DEVNAME), -1);
    // Queries by name need neither a handle nor a server run; a missing file gives size 0 and no
    // error report.
    EXPECT_EQ(lxCiIsExistFile("bgm.afs"), 1);
    EXPECT_EQ(lxCiIsExistFile("none.afs"), 0);
    EXPECT_EQ(lxCiGetFileSize("bgm.afs"), 5000);
    EXPECT_EQ(lxCiGetFileSize("none.afs"), 0);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(LxciTest, EmptyFileHasNoSectorsAndReadsCompleteEmpty)
{
    dir.write("empty", "");
    LXCI_HANDLE h = openCollected("empty");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sct_count, 0);
    char buf[LXCI_SECTOR_LEN];
    EXPECT_EQ(lxCiReqRd(h, 4, buf), 0);
    // A return of 0 therefore does not by itself mean a refusal; the state tells the two apart.
    EXPECT_EQ(lxCiGetStat(h), CVFS_STAT_EXEC);  // accepted, cut to 0 sectors
    ASSERT_TRUE(readCollected(h));
    EXPECT_EQ(lxCiGetStat(h), CVFS_STAT_COMPLETE);
    EXPECT_EQ(lxCiGetNumTr(h), 0);
    EXPECT_EQ(lxCiReqRd(h, 0, buf), 0);
    EXPECT_EQ(lxCiGetStat(h), CVFS_STAT_COMPLETE);
}

TEST_F(LxciTest, PartLastSectorArrivesZeroFilled)
{
    // One byte more than a sector, so 2047 bytes of the second sector have to be filled.
    std::string data = _bytes(2049, 3);
    dir.write("f2049", data);
    LXCI_HANDLE h = openCollected("f2049");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sct_count, 2);
    // The 0xAA filling makes untouched bytes visible, and the 16 extra bytes show a write past the
    // two sectors.
    std::vector<unsigned char> buf(2 * LXCI_SECTOR_LEN + 16, 0xAA);
    // The request for 10 sectors is cut to the 2 that the file has.
    EXPECT_EQ(lxCiReqRd(h, 10, buf.data()), 2);
    EXPECT_EQ(lxCiTell(h), 2);  // the position moves when the read starts
    ASSERT_TRUE(readCollected(h));
    EXPECT_EQ(lxCiGetStat(h), CVFS_STAT_COMPLETE);
    // The count is in whole sectors, 2 * 2048, and not the 2049 bytes of the file.
    EXPECT_EQ(lxCiGetNumTr(h), 4096);
    EXPECT_EQ(lxCiOptionFunc(h, CVFS_OPT_NUMTR_LOWER), 4096);
    EXPECT_EQ(lxCiOptionFunc(h, CVFS_OPT_NUMTR_UPPER), 0);
    EXPECT_EQ(memcmp(buf.data(), data.data(), 2049), 0);
    for (size_t i = 2049; i < 4096; i++)
        ASSERT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[4096], 0xAA);  // nothing past the sectors read
}

TEST_F(LxciTest, SeekIsClampedToTheFile)
{
    dir.write("ten", _bytes(10 * LXCI_SECTOR_LEN, 4));
    LXCI_HANDLE h = openCollected("ten");
    ASSERT_NE(h, nullptr);
    // Origin 0 counts from the start, 1 from the current position and 2 from the end, and the
    // result is held within 0 to 10: from 2, an offset of -3 gives -1 and so 0. The unknown origin
    // 7 gives 0.
    struct {
        int32_t start, offset, origin, result;
    } cases[] = {
        {0, 5, 2, 10}, {2, -3, 1, 0}, {4, 1, 7, 0}, {4, 3, 0, 3}, {4, -1, 0, 0}, {4, 50, 0, 10}, {4, -2, 2, 8}, {4, 2, 1, 6},
    };
    for (const auto& c : cases) {
        // Puts each case at its own start, so it does not depend on the one before.
        lxCiSeek(h, c.start, 0);
        EXPECT_EQ(lxCiSeek(h, c.offset, c.origin), c.result) << c.offset << "," << c.origin;
        EXPECT_EQ(lxCiTell(h), c.result);
    }
}

TEST_F(LxciTest, SecondReadWaitsUntilTheFirstIsCollected)
{
    std::string da = _bytes(3 * LXCI_SECTOR_LEN, 5), db = _bytes(LXCI_SECTOR_LEN, 6);
    dir.write("a", da);
    dir.write("b", db);
    LXCI_HANDLE a = openCollected("a");
    LXCI_HANDLE b = openCollected("b");
    ASSERT_TRUE(a && b);
    std::vector<char> ba(3 * LXCI_SECTOR_LEN), bb(LXCI_SECTOR_LEN);
    ASSERT_EQ(lxCiReqRd(a, 3, ba.data()), 3);
    // The read of another handle is still in flight, so this one is refused without an error and
    // must be asked for again.
    EXPECT_EQ(lxCiReqRd(b, 1, bb.data()), 0);
    EXPECT_EQ(b->request_id, -1);
    int32_t id = a->request_id;
    EXPECT_EQ(lxCiReqRd(a, 1, ba.data()), 0);  // nor the same handle again
    EXPECT_EQ(a->request_id, id);
    // A refused read leaves position and state alone, so the same call can simply be repeated.
    EXPECT_EQ(lxCiTell(b), 0);
    EXPECT_EQ(lxCiGetStat(b), CVFS_STAT_IDLE);
    // Collecting the first read is what frees the way for the second.
    ASSERT_TRUE(readCollected(a));
    EXPECT_EQ(lxCiReqRd(b, 1, bb.data()), 1);
    ASSERT_TRUE(readCollected(b));
    EXPECT_TRUE(std::string(ba.data(), ba.size()) == da);
    EXPECT_TRUE(std::string(bb.data(), bb.size()) == db);
    EXPECT_EQ(lxCiGetNumTr(a), 3 * LXCI_SECTOR_LEN);
}

TEST_F(LxciTest, OpensRefusedByABusyWorkerAreOfferedAgain)
{
    std::vector<LXCI_HANDLE> hs;
    for (int i = 0; i < 12; i++) {
        dir.write("f" + std::to_string(i), _bytes(100 + i, 7));
        // The opens are made with no server run between them, so the worker cannot have taken them
        // all; each still yields a handle at once, and later server runs offer the waiting ones
        // again.
        hs.push_back(lxCiOpen(("f" + std::to_string(i)).c_str(), nullptr, 0));
        ASSERT_NE(hs.back(), nullptr);
    }
    ASSERT_TRUE(_serveUntil([&] {
        for (LXCI_HANDLE h : hs)
            if (h->fp == nullptr)
                return false;
        return true;
    }));
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(lxCiGetFileSizeByHndl(hs[i]), 100 + i);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(LxciTest, MissingFileEndsInErrorAndCannotBeRead)
{
    LXCI_HANDLE h = openCollected("missing.afs");
    // The open itself succeeds, since the missing file is noticed only later by the worker; errno
    // 2 is ENOENT.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lxCiGetStat(h), CVFS_STAT_ERR);
    EXPECT_EQ(lxCiIsFileOpened(h), 0);
    EXPECT_EQ(err.messages(), std::vector<std::string>{"lxci_ExecHndl(324) : E2005060810 : Can not open file (errno = 2, "
                                                       "file = " + dir.path() + "/missing.afs)."});
    char buf[LXCI_SECTOR_LEN];
    EXPECT_EQ(lxCiReqRd(h, 1, buf), 0);
    EXPECT_EQ(err.messages().back(), "lxci_ReqRd(800) : File is not opened.");
    // A handle in error still holds its table slot until it is closed.
    lxCiClose(h);
    EXPECT_EQ(h->in_use, 0);
}

TEST_F(LxciTest, BadCallsReportTheirFunctionAndLine)
{
    dir.write("f", "x");
    LXCI_HANDLE h = openCollected("f");
    // Closed on purpose: h is now a handle that is not null but no longer valid, and the two kinds
    // are reported differently.
    lxCiClose(h);
    char buf[LXCI_SECTOR_LEN];
    // The lambdas capture nothing so that they fit a plain function pointer; handle and buffer
    // come in as arguments. The number in parentheses is part of each expected text. A null buffer
    // is reported even with the closed handle, so that check comes before the one for validity.
    struct {
        void (*call)(LXCI_HANDLE, char*);
        LXCI_HANDLE h;
        std::string msg;
    } cases[] = {
        {[](LXCI_HANDLE, char*) { EXPECT_EQ(lxCiOpen("f", nullptr, 1), nullptr); }, nullptr,
         "lxci_Open(568) : File open mode is illegal."},
        {[](LXCI_HANDLE, char*) { EXPECT_EQ(lxCiOpen(nullptr, nullptr, 0), nullptr); }, nullptr,
         "lxci_Open(564) : NULL pointer is passed."},
        {[](LXCI_HANDLE x, char*) { EXPECT_EQ(lxCiSeek(x, 1, 0), 0); }, nullptr, "lxci_Seek(715) : NULL pointer is passed."},
        {[](LXCI_HANDLE x, char*) { EXPECT_EQ(lxCiSeek(x, 1, 0), 0); }, h, "lxci_Seek(719) : Invalid handle is passed."},
        {[](LXCI_HANDLE x, char*) { EXPECT_EQ(lxCiGetStat(x), 0); }, h, "lxci_GetStat(925) : Invalid handle is passed."},
        {[](LXCI_HANDLE x, char*) { EXPECT_EQ(lxCiIsFileOpened(x), 0); }, nullptr,
         "lxci_IsFileOpened(1111) : E2005060801 : NULL pointer is passed."},
        {[](LXCI_HANDLE x, char* b) { EXPECT_EQ(lxCiReqRd(x, 1, b), 0); }, h,
         "lxci_ReqRd(794) : Invalid handle is passed."},
        {[](LXCI_HANDLE x, char*) { EXPECT_EQ(lxCiReqRd(x, 1, nullptr), 0); }, h,
         "lxci_ReqRd(790) : NULL pointer is passed."},
        {[](LXCI_HANDLE x, char*) { lxCiSetSctLen(x, 512); }, h, "lxCiSetSctLen(950) : Can not change sector size."},
        {[](LXCI_HANDLE x, char*) { lxCiClose(x); }, h, "lxci_Close(665) : Invalid handle is passed."},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the comparison also proves that one bad call gives exactly one
        // message.
        err.clear();
        c.call(c.h, buf);
        EXPECT_EQ(err.messages(), std::vector<std::string>{c.msg});
    }
    // The size check is reached only with an open file, so a fresh handle is needed here.
    LXCI_HANDLE g = openCollected("f");
    err.clear();
    EXPECT_EQ(lxCiReqRd(g, -1, buf), 0);
    EXPECT_EQ(err.messages(), std::vector<std::string>{"lxci_ReqRd(798) : Illegal request size."});
    EXPECT_EQ(lxCiGetSctLen(g), LXCI_SECTOR_LEN);
}

TEST_F(LxciTest, FortyHandlesAtMostAndOverlongNamesAreRefused)
{
    // No server runs, so the missing file does not matter: a slot is taken as soon as the open is
    // accepted.
    for (int i = 0; i < LXCI_HANDLE_MAX; i++)
        ASSERT_NE(lxCiOpen("none", nullptr, 0), nullptr);
    EXPECT_EQ(lxCiOpen("none", nullptr, 0), nullptr);
    EXPECT_EQ(err.count("lxci_Open(583) : Not enough handle resource."), 1u);
    // Finishing the device gives back the slots of handles that were not closed one by one.
    lxCiFinish();
    lxCiInit();
    err.clear();
    std::string longName(LXCI_PATH_LEN, 'n');
    EXPECT_EQ(lxCiOpen(longName.c_str(), nullptr, 0), nullptr);
    ASSERT_EQ(err.messages().size(), 1u);
    // A position of 0 from rfind means the message starts with this text; the rest is left open.
    EXPECT_EQ(err.messages()[0].rfind("lxci_Open(587) : File name is too long", 0), 0u);
    lxCiSetRootDir("/kept");
    lxCiSetRootDir(std::string(LXCI_PATH_LEN - 1, 'r').c_str());  // no room for its '/'
    // The refused root leaves the earlier one in force.
    EXPECT_STREQ(lxCiGetRootDir(), "/kept/");
    EXPECT_EQ(err.messages().back(), "lxCiSetRootDir(240) : Root directory is too long.");
}

TEST_F(LxciTest, StopAndCloseWaitForAReadInFlight)
{
    std::string data = _bytes(4 * LXCI_SECTOR_LEN, 8);
    dir.write("f", data);
    LXCI_HANDLE h = openCollected("f");
    std::vector<char> buf(4 * LXCI_SECTOR_LEN);
    ASSERT_EQ(lxCiReqRd(h, 2, buf.data()), 2);
    lxCiStopTr(h);
    // The data is complete when the stop returns, with no server run, but the state is IDLE and
    // not COMPLETE.
    EXPECT_EQ(lxCiGetStat(h), CVFS_STAT_IDLE);
    EXPECT_EQ(h->request_id, 0);
    EXPECT_TRUE(std::string(buf.data(), 2 * LXCI_SECTOR_LEN) == data.substr(0, 2 * LXCI_SECTOR_LEN));
    // The position moved when the stopped read began, so this one continues at sector 2, and
    // together they fill the whole buffer.
    ASSERT_EQ(lxCiReqRd(h, 2, buf.data() + 2 * LXCI_SECTOR_LEN), 2);
    lxCiClose(h);
    EXPECT_EQ(h->in_use, 0);
    EXPECT_TRUE(std::string(buf.data(), buf.size()) == data);
    // A fresh open is not held back by the read that was never collected.
    LXCI_HANDLE g = openCollected("f");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(lxCiReqRd(g, 1, buf.data()), 1);
    // Close waits for that read: the worker must not write into buf after it
    // is freed at the end of this test.
    lxCiClose(g);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(LxciTest, ReadsThroughTheVirtualFileSystem)
{
    cvFsInit();
    cvFsAddDev("LX", lxCiGetInterface, nullptr);
    // Names without a device prefix now reach this device too; the lower-case lx: below finds it
    // as well.
    cvFsSetDefDev("LX");
    std::string data = _bytes(3000, 9);
    dir.write("bgm.afs", data);
    EXPECT_EQ(cvFsGetFileSize("bgm.afs"), 3000);
    EXPECT_EQ(cvFsIsExistFile("lx:bgm.afs"), 1);
    CVFS_HANDLE h = cvFsOpen("bgm.afs", nullptr, 0);
    ASSERT_NE(h, nullptr);
    auto serve = [](auto pred, const char* what) {
        // Only the framework's server runs here, and the yield gives the worker a chance to do its
        // part between two steps.
        return testwait::UntilStepping(pred, [] { cvFsExecServer(); sched_yield(); }, what);
    };
    ASSERT_TRUE(serve([&] { return cvFsIsFileOpened(h) == 1; }, "the file to open"));
    EXPECT_EQ(cvFsGetFileSizeByHndl(h), 3000);
    EXPECT_EQ(cvFsGetSctLen(h), LXCI_SECTOR_LEN);
    std::vector<char> buf(2 * LXCI_SECTOR_LEN);
    ASSERT_EQ(cvFsReqRd(h, 2, buf.data()), 2);
    ASSERT_TRUE(serve([&] { return cvFsGetStat(h) != CVFS_STAT_EXEC; }, "the read to end"));
    EXPECT_EQ(cvFsGetStat(h), CVFS_STAT_COMPLETE);
    // 3000 bytes arrive as two whole sectors, so only the first 3000 are compared with the file.
    EXPECT_EQ(cvFsGetNumTr(h), 4096);
    EXPECT_TRUE(std::string(buf.data(), 3000) == data);
    cvFsClose(h);
    cvFsFinish();
    EXPECT_TRUE(err.messages().empty());
}

// Bounded stress: the device is started and finished, files opened, read and
// closed over and over, with reads left in flight at close.
TEST(LxciLifecycle, RepeatedStartReadAndCloseLoseNothing)
{
    KdxErrCapture err;
    testenv::TempDir dir;
    std::string data = _bytes(5 * LXCI_SECTOR_LEN + 7, 10);
    dir.write("f", data);
    // Five sectors and 7 bytes round up to six sectors.
    std::vector<char> buf(6 * LXCI_SECTOR_LEN);
    for (int round = 0; round < 6; round++) {
        lxCiInit();
        lxCiInit();  // nested start, as the framework does
        lxCiSetRootDir(dir.path().c_str());
        for (int i = 0; i < 8; i++) {
            LXCI_HANDLE h = lxCiOpen("f", nullptr, 0);
            ASSERT_NE(h, nullptr);
            ASSERT_TRUE(_serveUntil([&] { return h->fp != nullptr; }));
            int32_t got = 0;
            // Three reads of two sectors reach six; a refused or empty read breaks out and is
            // caught by the check on got below.
            while (got < 6) {
                int32_t n = lxCiReqRd(h, 2, buf.data() + got * LXCI_SECTOR_LEN);
                if (n == 0)
                    break;
                // Files 2 and 5 of each round are closed after their first request, without
                // collecting it.
                if (i % 3 == 2)
                    break;  // closed with the read in flight
                ASSERT_TRUE(_serveUntil([&] { return lxCiGetStat(h) == CVFS_STAT_COMPLETE; }));
                got += n;
            }
            if (i % 3 != 2) {
                ASSERT_EQ(got, 6);
                ASSERT_TRUE(std::string(buf.data(), data.size()) == data);
            }
            // Close has to wait for a read still in flight, because the next pass reuses buf.
            lxCiClose(h);
        }
        lxCiFinish();
        // One finish for each of the two starts above.
        lxCiFinish();
    }
    EXPECT_TRUE(err.messages().empty());
}

}  // namespace
