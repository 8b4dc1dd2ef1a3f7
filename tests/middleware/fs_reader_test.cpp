/*
 * Takes readers through open, seek, read and close on small files, and checks statuses, sizes and
 * the bytes delivered. Requests are queued and served by a worker, so most tests wait for a status
 * before they look at a buffer. TestDevice counts the calls that reach it and can hold the worker
 * inside a read, which lets cancels, priorities and waiting requests be tested at a known moment.
 * Readers on a local device are destroyed before that device goes out of scope.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "middleware/fs/kelfs_reader_std.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

using fstest::FsTest;

// Whether n bytes at p equal want (kept short in failure output).
static ::testing::AssertionResult sameBytes(const void* p, const std::string& want)
{
    const unsigned char* got = static_cast<const unsigned char*>(p);
    // An empty want passes without touching p, which the cases that deliver nothing rely on.
    for (size_t i = 0; i < want.size(); i++)
        if (got[i] != (unsigned char)want[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i << " of " << want.size();
    return ::testing::AssertionSuccess();
}
using fstest::TestDevice;

// Positions and sizes in the tests are worked out from the 100 bytes in data, which path holds on
// disk.
class ReaderTest : public FsTest {
protected:
    void SetUp() override
    {
        FsTest::SetUp();
        data = fstest::bytes(100, 7);
        path = dir.write("a.bin", data);
    }
    // Opens path with a new reader and waits for the open.
    KelFsReaderStandard* opened(const std::string& p, KelFsIo* io = nullptr)
    {
        KelFsReaderStandard* r = newReader(io);
        KelError e;
        r->Open(p.c_str(), e);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
        return r;
    }
    std::string data;
    std::string path;
};

TEST_F(ReaderTest, ReadNearTheEndDeliversWhatIsLeft)
{
    KelFsReaderStandard* r = opened(path);
    KelError e;
    EXPECT_EQ(r->GetFileSize(e), 100);
    EXPECT_EQ(r->Seek(95, KelFs::SEEK_ORIGIN_BEGIN, e), 95);
    char buf[10];
    memset(buf, '#', sizeof(buf));
    // Only 5 of the 10 bytes exist from position 95, but the position moves by the size asked for,
    // to 105.
    r->Read(buf, 10, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetReadSize(e), 5);
    EXPECT_EQ(r->Tell(e), 105);
    EXPECT_EQ(std::string(buf, 5), data.substr(95));
    // The part of the buffer that got no data is left as it was.
    EXPECT_EQ(std::string(buf + 5, 5), "#####");
    r->Close(e);
    EXPECT_EQ(r->GetCloseStatus(e), KelFs::STATUS_COMPLETE);
    r->Destroy(e);
}

TEST_F(ReaderTest, ReadEndingAtThePositionCompletesAtOnce)
{
    KelFsReaderStandard* r = opened(path);
    KelError e;
    // From here on the reader sees bytes 10 to 49 of the file as a file of 40 bytes, and positions
    // count from byte 10.
    r->SetRange(10, 40, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(r->GetFileSize(e), 40);
    // Position 40 is the end of the range. With nothing to read, the request is complete without a
    // wait, and the position stays at 40 instead of moving to 48.
    EXPECT_EQ(r->Seek(40, KelFs::SEEK_ORIGIN_BEGIN, e), 40);
    char buf[8];
    r->Read(buf, 8, e);
    EXPECT_EQ(r->GetReadStatus(e), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetReadSize(e), 0);
    EXPECT_EQ(r->Tell(e), 40);

    char whole[64];
    r->Seek(0, KelFs::SEEK_ORIGIN_BEGIN, e);
    // Asks for 64 bytes and gets the 40 of the range, which are bytes 10 to 49 of the file.
    r->Read(whole, 64, e);
    EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetReadSize(e), 40);
    EXPECT_EQ(std::string(whole, 40), data.substr(10, 40));
    r->Destroy(e);
}

TEST_F(ReaderTest, TwoReadersOfOnePathShareOneHandle)
{
    TestDevice dev;
    KelFsReaderStandard* a = opened(path, &dev);
    KelFsReaderStandard* b = newReader(&dev);
    KelError e;
    b->Open(path.c_str(), e);
    // No wait is needed: b takes over the handle a has open, so the device sees no second open.
    EXPECT_EQ(b->GetOpenStatus(e), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(b->GetFilePointer(e), a->GetFilePointer(e));
    EXPECT_EQ(b->GetFileSize(e), 100);
    EXPECT_EQ(dev.opens(), 1);

    a->Close(e);
    EXPECT_EQ(waitClose(a), KelFs::STATUS_COMPLETE);
    // The handle stays open while b uses it; only the last close reaches the device.
    EXPECT_EQ(dev.closes(), 0);
    char buf[20];
    b->Seek(30, KelFs::SEEK_ORIGIN_BEGIN, e);
    b->Read(buf, 20, e);
    EXPECT_EQ(waitRead(b), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(std::string(buf, 20), data.substr(30, 20));
    b->Close(e);
    EXPECT_EQ(waitClose(b), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(dev.closes(), 1);

    // Another device or another access does not share.
    TestDevice other;
    KelFsReaderStandard* c = opened(path, &dev);
    KelFsReaderStandard* d = opened(path, &other);
    EXPECT_NE(c->GetFilePointer(e), d->GetFilePointer(e));
    EXPECT_EQ(other.opens(), 1);
    // a and b are closed already, so destroying them adds nothing. c brings the closes of dev from
    // 1 to 2, and d gives the other device its one.
    for (KelFsReaderStandard* r : {a, b, c, d})
        r->Destroy(e);
    EXPECT_EQ(dev.closes(), 2);
    EXPECT_EQ(other.closes(), 1);
}

TEST_F(ReaderTest, SeekStaysWithinZeroAndTheLargestPosition)
{
    KelFsReaderStandard* r = newReader();
    KelError e;
    // Seeking from the start or the current position works before an open. A result below zero
    // becomes 0 without an error.
    EXPECT_EQ(r->Seek(-10, KelFs::SEEK_ORIGIN_BEGIN, e), 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(r->Seek(25, KelFs::SEEK_ORIGIN_BEGIN, e), 25);
    EXPECT_EQ(r->Seek(5, KelFs::SEEK_ORIGIN_CURRENT, e), 30);
    EXPECT_EQ(r->Seek(-40, KelFs::SEEK_ORIGIN_CURRENT, e), 0);
    EXPECT_EQ(r->Seek(LLONG_MAX, KelFs::SEEK_ORIGIN_BEGIN, e), LLONG_MAX);
    // The sum would overflow, so the position stays at the largest value.
    EXPECT_EQ(r->Seek(10, KelFs::SEEK_ORIGIN_CURRENT, e), LLONG_MAX);
    // An unknown origin puts the position back to 0.
    EXPECT_EQ(r->Seek(7, (KelFs::SeekOrigin)3, e), 0);
    EXPECT_EQ(r->Tell(e), 0);
    // Seeking from the end needs the file size. Without an open file both the size query and the
    // seek report, and -1 comes back instead of a position.
    EXPECT_EQ(r->Seek(-10, KelFs::SEEK_ORIGIN_END, e), -1);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006112002:GetFileSize function has been called before file opened."), 1u);
    EXPECT_EQ(errors.count("E2006120601:Seek from end function has been called before file opened."), 1u);
    r->Open(path.c_str(), e);
    waitOpen(r);
    EXPECT_EQ(r->Seek(-10, KelFs::SEEK_ORIGIN_END, e), 90);
    r->Destroy(e);
}

TEST_F(ReaderTest, RangeMustHaveAPositionForItsLastByte)
{
    KelFsReaderStandard* r = newReader();
    KelError e;
    const long long p62 = 1LL << 62;
    // A position other than 0, to show that setting a range moves it back to the start.
    r->Seek(3, KelFs::SEEK_ORIGIN_BEGIN, e);
    // Offset plus size is 2^63, one more than a long long holds, but the last byte lies at 2^63 -
    // 1, which still fits. The check therefore has to look at the last byte, not the end.
    r->SetRange(p62, p62, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(r->Tell(e), 0);
    long long off = 0, size = 0;
    r->GetRange(&off, &size, e);
    EXPECT_EQ(off, p62);
    EXPECT_EQ(size, p62);
    // Here even the last byte would lie beyond the largest position.
    r->SetRange(p62, LLONG_MAX, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006112001:Parameters make overflow."), 1u);
    r->SetRange(-1, 10, e);
    EXPECT_EQ(e, -1);
    r->SetRange(0, -1, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006112001:Offset or size of the range is illegal."), 2u);
    // Either output may be null when the caller wants only the other.
    r->GetRange(nullptr, &size, e);
    EXPECT_EQ(size, p62);
    r->Destroy(e);
}

TEST_F(ReaderTest, ReadAtAHugeRangeReadsNothingWithoutOverflow)
{
    KelFsReaderStandard* r = opened(path);
    KelError e;
    const long long p62 = 1LL << 62;
    r->SetRange(p62, p62, e);
    // The range starts far behind the 100 bytes of the file, so its size is 0 and not negative.
    EXPECT_EQ(r->GetFileSize(e), 0);
    // Range offset and position add up to 2^63 - 1. Adding the 16 bytes of the read to that would
    // overflow, so the end must be found some other way.
    r->Seek(p62 - 1, KelFs::SEEK_ORIGIN_BEGIN, e);
    char buf[16];
    r->Read(buf, 16, e);
    EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetReadSize(e), 0);
    r->Destroy(e);
}

TEST_F(ReaderTest, CancelWhileTheWorkerHoldsTheReadEndsItAfterTheStep)
{
    std::string big = fstest::bytes(4096, 3);
    std::string bigPath = dir.write("big.bin", big);
    TestDevice dev;
    KelFsReaderStandard* r = opened(bigPath, &dev);
    KelError e;
    // 4096 bytes in units of 512 make 8 steps, and a cancel can take effect between two of them.
    r->SetReadUnitSize(512, e);
    std::vector<char> buf(4096);
    dev.armGate();
    r->Read(buf.data(), 4096, e);
    ASSERT_TRUE(dev.waitHeld([&] { r->GetReadStatus(e); }));
    // 0 means that the read could not be taken back because the worker already has it. The step
    // under way still finishes, so 512 bytes arrive and the device sees one read.
    EXPECT_EQ(r->CancelRead(e), 0);
    dev.release();
    EXPECT_EQ(waitRead(r), KelFs::STATUS_CANCELLED);
    EXPECT_EQ(r->GetReadSize(e), 512);
    EXPECT_TRUE(sameBytes(buf.data(), big.substr(0, 512)));
    EXPECT_EQ(dev.reads().size(), 1u);
    r->Destroy(e);
}

TEST_F(ReaderTest, CancelWhileTheReadWaitsTakesItBack)
{
    TestDevice dev;
    // r does not use dev, yet it has to wait while dev holds the worker, because one worker serves
    // both readers.
    KelFsReaderStandard* r = opened(dir.write("b.bin", data));
    KelFsReaderStandard* holder = holdWorker(dev, path);
    KelError e;
    char buf[10];
    r->Read(buf, 10, e);
    r->Open(path.c_str(), e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007012501:Open function has been called though previous I/O requests remain."), 1u);
    // 1 means that the read was still waiting and was taken back. It is cancelled at once, with no
    // byte read.
    EXPECT_EQ(r->CancelRead(e), 1);
    EXPECT_EQ(r->GetReadStatus(e), KelFs::STATUS_CANCELLED);
    EXPECT_EQ(r->GetReadSize(e), 0);
    dev.release();
    EXPECT_EQ(waitRead(holder), KelFs::STATUS_COMPLETE);
    // Nothing is left to cancel, so a second try gives 0.
    EXPECT_EQ(r->CancelRead(e), 0);
    holder->Destroy(e);
    r->Destroy(e);
}

TEST_F(ReaderTest, LongReadsGoInUnitsAndAHigherPriorityReadOvertakes)
{
    std::string big = fstest::bytes(2048, 5);
    TestDevice dev;
    KelFsReaderStandard* low = opened(dir.write("low.bin", big), &dev);
    KelFsReaderStandard* high = opened(path, &dev);
    KelError e;
    low->SetReadUnitSize(512, e);
    // Just above the default priority of 8 that low keeps.
    high->SetPriority(9, e);
    std::vector<char> lowBuf(2048);
    char highBuf[30];
    dev.armGate();
    low->Read(lowBuf.data(), 2048, e);
    // Low's first unit must be inside the device before high asks, otherwise high could simply go
    // first.
    ASSERT_TRUE(dev.waitHeld([&] { low->GetReadStatus(e); }));
    high->Read(highBuf, 30, e);
    dev.release();
    EXPECT_EQ(waitRead(low), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(waitRead(high), KelFs::STATUS_COMPLETE);
    EXPECT_TRUE(sameBytes(lowBuf.data(), big));
    EXPECT_EQ(std::string(highBuf, 30), data.substr(0, 30));

    void* lowHandle = low->GetFilePointer(e);
    std::vector<TestDevice::ReadCall> calls = dev.reads();
    // Four units of 512 for low and one read for high. High comes second: it cannot break into the
    // unit in progress, but it goes ahead of the remaining three.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].handle, lowHandle);
    EXPECT_EQ(calls[1].handle, high->GetFilePointer(e));
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(calls[i].handle, lowHandle);
        EXPECT_EQ(calls[i].size, 512);
        // Call 1 belongs to high, so the later calls of low count one less: calls 2, 3 and 4 read
        // at 512, 1024 and 1536.
        EXPECT_EQ(calls[i].offset, (i == 0 ? 0 : i - 1) * 512);
    }
    low->Destroy(e);
    high->Destroy(e);
}

TEST_F(ReaderTest, RequestsQueuedTogetherRunInOrderWhateverThePriority)
{
    TestDevice dev;
    KelFsReaderStandard* holder = holdWorker(dev, path);
    KelFsReaderStandard* r = newReader(&dev);
    KelError e;
    char buf[10];
    r->SetPriority(3, e);
    r->Open(dir.write("c.bin", data).c_str(), e);
    // Raised only after the open was queued at 3. The read at 15 must still not overtake the open
    // it depends on.
    r->SetPriority(15, e);
    // Seek and Read are accepted while the open is still waiting, and the read keeps position 60.
    r->Seek(60, KelFs::SEEK_ORIGIN_BEGIN, e);
    r->Read(buf, 10, e);
    r->Close(e);
    EXPECT_EQ(e, 0);
    dev.release();
    // The requests of one reader run in order, so once the close is done the open and the read are
    // done too.
    EXPECT_EQ(waitClose(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetOpenStatus(e), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetReadStatus(e), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(std::string(buf, 10), data.substr(60, 10));
    // Only r has closed; holder still has its file open.
    EXPECT_EQ(dev.closes(), 1);
    holder->Destroy(e);
    r->Destroy(e);
}

TEST_F(ReaderTest, DestroyTakesBackWaitingRequests)
{
    TestDevice dev;
    KelFsReaderStandard* holder = holdWorker(dev, path);
    KelFsReaderStandard* r = newReader(&dev);
    KelError e;
    r->Open(dir.write("d.bin", data).c_str(), e);
    EXPECT_EQ(r->GetOpenStatus(e), KelFs::STATUS_BUSY);
    // The worker is released only after this call, so Destroy must take the open off the queue and
    // not wait for the worker.
    r->Destroy(e);
    dev.release();
    EXPECT_EQ(waitRead(holder), KelFs::STATUS_COMPLETE);
    // The one open is holder's; d.bin never reached the device.
    EXPECT_EQ(dev.opens(), 1);
    holder->Destroy(e);
    EXPECT_EQ(dev.closes(), 1);
}

// Where to read and how much, how far the buffer lies behind a 64-byte boundary, and the read unit
// to set.
struct AlignedCase {
    long long position;
    long long size;
    int bufferOffset;
    long long unit;
};

TEST_F(ReaderTest, AlignedDeviceDeliversExactlyTheBytesIntoTheCallersBuffer)
{
    const int fileSize = 5000;
    std::string content = fstest::bytes(fileSize, 11);
    std::string p = dir.write("aligned.bin", content);
    // Some cases line up with 512 bytes, others start, end or point into memory off a boundary.
    // Position 511 with size 2 needs bytes from two blocks of 512, 4999 with size 10 leaves a
    // single byte, a unit of 100 is smaller than one block, and the last case reads nothing.
    const AlignedCase cases[] = {
        {0, 4096, 0, 1048576},  {0, 4096, 0, 1024},    {100, 1000, 3, 1048576}, {511, 2, 1, 1048576},
        {1000, 3000, 17, 1024}, {1000, 3000, 17, 100}, {4000, 500, 5, 1048576}, {700, 5000, 9, 2048},
        {4999, 10, 63, 512},    {0, 100, 0, 1048576},  {512, 512, 64, 512},     {300, 0, 0, 512},
    };
    for (const AlignedCase& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + " size " + std::to_string(c.size) + " offset " +
                     std::to_string(c.bufferOffset) + " unit " + std::to_string(c.unit));
        TestDevice dev(512, 512, 64);
        KelFsReaderStandard* r = opened(p, &dev);
        KelError e;
        r->SetReadUnitSize(c.unit, e);
        const size_t guard = 1024;
        std::vector<unsigned char> area(guard + (size_t)c.size + guard + 64, 0xA5);
        // Leaves at least guard bytes in front and then rounds up to a multiple of 64. Even with
        // 63 bytes of rounding and an offset of 64, 961 bytes remain behind the buffer to catch
        // stray writes.
        unsigned char* base = (unsigned char*)(((uintptr_t)area.data() + guard + 63) / 64 * 64);
        unsigned char* buf = base + c.bufferOffset;
        r->Seek(c.position, KelFs::SEEK_ORIGIN_BEGIN, e);
        r->Read(buf, c.size, e);
        EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
        // Position 700 with size 5000 reaches past the end, so 5000 - 700 = 4300 bytes are due.
        long long expected = std::min<long long>(c.size, fileSize - c.position);
        EXPECT_EQ(r->GetReadSize(e), expected);
        EXPECT_TRUE(sameBytes(buf, content.substr((size_t)c.position, (size_t)expected)));
        // An aligned read can cover more than was asked for; none of that surplus may land outside
        // the caller's buffer.
        for (unsigned char* q = area.data(); q < buf; q++)
            ASSERT_EQ(*q, 0xA5) << "before the buffer at " << (buf - q);
        for (unsigned char* q = buf + c.size; q < area.data() + area.size(); q++)
            ASSERT_EQ(*q, 0xA5) << "after the buffer at " << (q - buf - c.size);
        EXPECT_EQ(dev.violations(), 0);
        // The unit is rounded down to whole blocks of 512, but a call may always take up to 1024:
        // a unit of 2048 allows 2048, while 100 rounds to 0 and so allows 1024.
        for (const TestDevice::ReadCall& call : dev.reads())
            EXPECT_LE(call.size, std::max<long long>(c.unit / 512 * 512, 1024));
        r->Destroy(e);
    }
}

TEST_F(ReaderTest, ScatterReadFillsEachSegmentInTurn)
{
    std::string content = fstest::bytes(3000, 13);
    std::string p = dir.write("scatter.bin", content);
    TestDevice dev(512, 512, 64);
    KelFsReaderStandard* r = opened(p, &dev);
    KelError e;
    r->SetReadUnitSize(1024, e);
    // One spare byte on each side of every segment shows writes beyond it, and starting at data()
    // + 1 puts the segments at odd places.
    std::vector<unsigned char> a(300 + 2, 0xA5), b(1500 + 2, 0xA5), c(2000 + 2, 0xA5);
    KelFsReader::BufferSegment segs[3] = {{a.data() + 1, 300}, {b.data() + 1, 1500}, {c.data() + 1, 2000}};
    r->Seek(100, KelFs::SEEK_ORIGIN_BEGIN, e);
    r->ReadScatter(segs, 3, e);
    EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    // From position 100, 2900 of the 3000 bytes are left for 3800 bytes of room. They fill a with
    // 300 and b with 1500, and the last 1100 go to c.
    EXPECT_EQ(r->GetReadSize(e), 2900);
    EXPECT_TRUE(sameBytes(a.data() + 1, content.substr(100, 300)));
    EXPECT_TRUE(sameBytes(b.data() + 1, content.substr(400, 1500)));
    EXPECT_TRUE(sameBytes(c.data() + 1, content.substr(1900, 1100)));
    for (auto* v : {&a, &b, &c}) {
        EXPECT_EQ(v->front(), 0xA5);
        EXPECT_EQ(v->back(), 0xA5);
    }
    // The position moves by the room in all segments, not by the 2900 bytes delivered.
    EXPECT_EQ(r->Tell(e), 100 + 3800);
    EXPECT_EQ(dev.violations(), 0);
    r->Destroy(e);
}

TEST_F(ReaderTest, ScatterReadStopsAtTheRangeEnd)
{
    KelFsReaderStandard* r = opened(path);
    KelError e;
    // The range holds 30 bytes: 20 fill a, 10 go to b, and the rest of b keeps its filler although
    // the file goes on.
    r->SetRange(20, 30, e);
    char a[20], b[20];
    memset(b, '#', sizeof(b));
    KelFsReader::BufferSegment segs[2] = {{a, 20}, {b, 20}};
    r->ReadScatter(segs, 2, e);
    EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetReadSize(e), 30);
    EXPECT_EQ(std::string(a, 20) + std::string(b, 10), data.substr(20, 30));
    EXPECT_EQ(std::string(b + 10, 10), std::string(10, '#'));
    r->Destroy(e);
}

TEST_F(ReaderTest, MisuseIsRefusedWithItsMessage)
{
    KelFsReaderStandard* r = newReader();
    KelError e;
    char buf[8];
    struct Step {
        std::function<void()> call;
        const char* message;
    };
    // The reader has not been opened yet. Each call is refused without changing it, so the steps
    // do not depend on one another.
    const Step before[] = {
        {[&] { r->Read(buf, 8, e); }, "E2007011403:Read function has been called before file opened."},
        {[&] { r->Close(e); }, "E2007011401:Close function has been called before file opened."},
        {[&] { r->GetFileSize(e); }, "E2006112002:GetFileSize function has been called before file opened."},
        {[&] { r->GetFilePointer(e); }, "E2008062001:GetFilePointer function has been called before file opened."},
        {[&] { r->Open(buf, 8, e); }, "E2006090150:This interface is available only on memory file system."},
        {[&] { r->SetReadUnitSize(0, e); }, "E2007022811:Invalid read unit size is passed."},
        {[&] { r->SetPriority(16, e); }, "E2007022810:Invalid priority is passed."},
    };
    for (const Step& s : before) {
        // Cleared for each step, so the count covers this call alone.
        errors.clear();
        s.call();
        EXPECT_NE(e, 0) << s.message;
        EXPECT_EQ(errors.count(s.message), 1u) << s.message;
    }
    // The refused setters have left the defaults in place.
    EXPECT_EQ(r->GetReadUnitSize(e), 1048576);
    EXPECT_EQ(r->GetPriority(e), 8);

    // Hold the worker so that the open stays queued.
    TestDevice dev;
    KelFsReaderStandard* holder = holdWorker(dev, path);
    r->Open(path.c_str(), e);
    // With an open queued, Read gets past the check for an opened file, so the checks of its
    // arguments can be reached.
    const Step during[] = {
        {[&] { r->Open(path.c_str(), e); },
         "E2007012410:Multiple asynchronous open request has been requested by single object."},
        {[&] { r->Read(nullptr, 8, e); }, "E2007092502:Null pointer is passed."},
        {[&] { r->Read(buf, -1, e); }, "E2007092503:Invalid read size."},
        {[&] { r->ReadScatter(nullptr, 1, e); }, "E2007092801:Null pointer is passed."},
        {[&] { r->ReadScatter((KelFsReader::BufferSegment*)buf, -1, e); }, "E2007092802:Invalid number of segments."},
    };
    for (const Step& s : during) {
        errors.clear();
        s.call();
        EXPECT_NE(e, 0) << s.message;
        EXPECT_EQ(errors.count(s.message), 1u) << s.message;
    }
    dev.release();
    holder->Destroy(e);
    EXPECT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
    errors.clear();
    // Once the open is complete, a second one gets a different message than it did while the first
    // was waiting.
    r->Open(path.c_str(), e);
    EXPECT_EQ(errors.count("E2007012411:Open function has been called after file opened."), 1u);
    r->Close(e);
    errors.clear();
    r->Read(buf, 8, e);
    EXPECT_EQ(e, -1);
    // The text is matched letter for letter, "finction" included, so the test and the message have
    // to change together.
    EXPECT_EQ(errors.count("E2006081104:Read finction has been called after file closed."), 1u);
    r->Close(e);
    EXPECT_EQ(errors.count("E2006081102:Multiple asynchronous close request has been requested by single object."),
              1u);
    // Closed: the reader opens again.
    r->Open(path.c_str(), e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
    r->Destroy(e);
}

TEST_F(ReaderTest, MissingFileEndsEveryRequestInError)
{
    KelFsReaderStandard* r = newReader();
    KelError e;
    // The call succeeds because the request is only queued; the missing file shows later, in the
    // status.
    r->Open(dir.file("missing.bin").c_str(), e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(waitOpen(r), KelFs::STATUS_ERROR);
    EXPECT_EQ(r->IsOpened(e), 0);
    char buf[4];
    // After a failed open, Read and Close are still accepted, but their statuses go straight to
    // ERROR without a wait, and nothing stays pending.
    r->Read(buf, 4, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(r->GetReadStatus(e), KelFs::STATUS_ERROR);
    r->Close(e);
    EXPECT_EQ(r->GetCloseStatus(e), KelFs::STATUS_ERROR);
    EXPECT_EQ(r->IsAsyncProcessEnd(e), 1);
    r->Destroy(e);
}

TEST_F(ReaderTest, SyncCallsWaitForTheirRequests)
{
    KelFsReaderStandard* r = newReader();
    KelError e;
    EXPECT_EQ(r->SyncOpen(path.c_str(), e), KelFs::STATUS_COMPLETE);
    char buf[100];
    EXPECT_EQ(r->SyncRead(buf, 100, e), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(std::string(buf, 100), data);
    EXPECT_EQ(r->SyncClose(e), KelFs::STATUS_COMPLETE);
    // The file is closed already, so the call is refused with -1 and returns no status.
    EXPECT_EQ(r->SyncClose(e), -1);
    r->Destroy(e);
}

TEST_F(ReaderTest, ReadersNeedTheClassStart)
{
    KelError e;
    // Stops the class to show that a reader cannot be made without it, even on a good heap.
    KelFsManagerStandardCommon::Finalize(e);
    EXPECT_EQ(KelFsReaderStandard::Create(heap.get(), e), nullptr);
    EXPECT_EQ(e, -1);
    // The null heap gives its own code even while the class is stopped, so it is checked first.
    EXPECT_EQ(KelFsReaderStandard::Create(nullptr, e), nullptr);
    EXPECT_EQ(e, -2);
    // Starts the class again, so that what runs after this finds it as it was.
    KelFsManagerStandardCommon::Initialize(e);
}

TEST_F(ReaderTest, DefaultInterfaceFallsBackToStdio)
{
    KelError e;
    TestDevice dev;
    KelFsReaderStandard::SetDefaultIoInterface(&dev, e);
    EXPECT_EQ(KelFsReaderStandard::GetDefaultIoInterface(e), &dev);
    // Made without an interface of its own, so it takes the default set above.
    KelFsReaderStandard* r = newReader();
    EXPECT_EQ(r->GetIoInterface(e), &dev);
    // Null brings back the built-in interface. It also has to happen before dev goes out of scope,
    // or the default would point at a device that is gone.
    KelFsReaderStandard::SetDefaultIoInterface(nullptr, e);
    EXPECT_EQ(KelFsReaderStandard::GetDefaultIoInterface(e), KelFsIoInterface::GetDefaultInterface());
    r->SetIoInterface(nullptr, e);
    EXPECT_EQ(r->GetIoInterface(e), KelFsIoInterface::GetDefaultInterface());
    r->Destroy(e);
}

}  // namespace
