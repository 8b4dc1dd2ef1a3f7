/*
 * Runs file requests against real files in a temporary folder and checks the bytes delivered, the
 * status flags and the printed messages. A request is queued on a file object and does its work
 * when IzFileServerExecute runs a step, while the Synch forms finish before they return. The
 * fixture starts a server, assigns two devices and owns the file objects, which it deletes before
 * the server is finished. Later tests cover failures, file objects without a server or a known
 * device, and the IzFile facade that creates the file object behind it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "system/iz_fifo.h"
#include "system/iz_file.h"
#include "system/iz_filebase.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/varn/iz_file_varn.h"
#include "tests/common/test_env.h"
#include "tests/system/iz_print_capture.h"

namespace {

// Tests compare or search for the complete line, with its zero prefix and line end, so a changed
// prefix is noticed as well as a changed message.
std::string errorLine(const std::string& message) { return "00000000/" + message + "\n"; }

std::string pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes, so data read from a
        // wrong offset shows up. With seed 1, byte 0 is 13 but byte 256 is (1792 + 13 + 1) & 0xFF
        // = 14.
        bytes[i] = char((i * 7 + seed * 13 + i / 251) & 0xFF);
    }
    return bytes;
}

// The usable part starts out filled with this value too, which is how a test can tell that a
// request has not yet written there.
const unsigned char GUARD = 0xEE;

// A caller buffer with guard bytes on both sides of its usable part.
class GuardedBuffer {
public:
    // Allocates 64 guard bytes before and 64 after the usable part, so a small overrun lands in
    // memory the test owns and can inspect.
    explicit GuardedBuffer(size_t size) : bytes_(size + 2 * SLACK, GUARD), size_(size) {}
    void* data() { return bytes_.data() + SLACK; }
    // The length is not checked against size_; callers pass at most the size they constructed the
    // buffer with.
    std::string text(size_t length) const {
        return std::string(reinterpret_cast<const char*>(bytes_.data() + SLACK), length);
    }
    // True when nothing outside [0, written) of the usable part changed.
    bool untouchedOutside(size_t written) const {
        // Covers both guard zones and the unwritten tail of the usable part. With size 100 and
        // written 20, indexes 64 to 83 are skipped and the other 208 of 228 bytes must still be
        // GUARD.
        for (size_t i = 0; i < bytes_.size(); i++) {
            const bool inside = i >= SLACK && i < SLACK + written;
            if (!inside && bytes_[i] != GUARD) {
                return false;
            }
        }
        return true;
    }
    size_t size() const { return size_; }

private:
    static const size_t SLACK = 64;
    std::vector<unsigned char> bytes_;
    size_t size_;
};

// A current file server with the device "tmp+" on a fresh temporary folder
// (standard files), prints collected.
class FileRequests : public testing::Test {
protected:
    // The server must exist before devices are assigned, since assigning needs a current server.
    // The messages of the assignments are cleared at the end, so tests that compare the whole
    // captured text see only their own output.
    void SetUp() override {
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("tmp+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        ASSERT_EQ(IzFileServerAssign("kdx+", IZFS_DEVICE_HOST, dir_.path().c_str(), IZFS_ACCESS_KDX), 1);
        capture_.clear();
    }
    // File objects go first, while the server they are registered with still exists. The opposite
    // order detaches them and is tested on its own.
    void TearDown() override {
        files_.clear();
        IzFileServerFinish();
    }

    // Creates the file object only; the host file is opened by a later request, so it need not
    // exist yet. The returned pointer is owned by files_ and stays valid while that vector grows,
    // because only the unique_ptr moves.
    IzStdFile* open(const std::string& name) {
        files_.push_back(std::make_unique<IzStdFile>("tmp+", name.c_str()));
        IzStdFile* file = files_.back().get();
        EXPECT_EQ(file->GetState(), IZ_FILE_STATE_IDLE);
        return file;
    }
    // Returns the written bytes so that the test can compare them with what a request delivers.
    // Different seeds give files of equal size different contents.
    std::string make(const std::string& name, size_t size, unsigned seed = 1) {
        const std::string bytes = pattern(size, seed);
        dir_.write(name, bytes);
        return bytes;
    }
    static bool busy(const IzFileBase* file) { return file->TestStatus(IZ_STATUS_BUSY); }
    static bool failed(const IzFileBase* file) { return file->TestStatus(IZ_STATUS_ERROR); }
    // Sizes the string from the current fill level, so one Get empties the ring.
    static std::string drain(IzFIFO* fifo) {
        std::string out(fifo->GetDataSize(), '\0');
        fifo->Get(out.data(), unsigned(out.size()));
        return out;
    }

    testenv::TempDir dir_;
    IzPrintCapture capture_;
    std::vector<std::unique_ptr<IzStdFile>> files_;
};

}  // namespace

TEST_F(FileRequests, WholeFileReadWaitsForTheServerStep) {
    const std::string bytes = make("whole.bin", 300);
    IzStdFile* file = open("whole.bin");
    EXPECT_EQ(file->GetHostName(), dir_.path() + "/whole.bin");
    GuardedBuffer buffer(300);
    // A length of 0 asks for everything from the offset to the end of the file, here all 300
    // bytes.
    ASSERT_EQ(file->Read(buffer.data(), 0, 0), 1);
    EXPECT_TRUE(busy(file));
    // Queuing alone must not touch the destination; the copy happens in the server step below.
    EXPECT_TRUE(buffer.untouchedOutside(0));

    EXPECT_EQ(IzFileServerExecute(), 1);
    EXPECT_FALSE(busy(file));
    EXPECT_FALSE(failed(file));
    EXPECT_EQ(buffer.text(300), bytes);
    EXPECT_TRUE(buffer.untouchedOutside(300));
    EXPECT_EQ(file->GetSize(), 300);
    EXPECT_EQ(file->GetSizeByte(), 300);
    const std::string host = dir_.path() + "/whole.bin";
    EXPECT_NE(capture_.text().find("[" + host + "]\n"), std::string::npos);
    EXPECT_NE(capture_.text().find("IZFS: Get size of " + host + " = 300.\n"), std::string::npos);
    EXPECT_NE(capture_.text().find("IZFS: Seek at 0 on " + host + ".\n"), std::string::npos);
    EXPECT_NE(capture_.text().find("IZFS: Read 300 byte on " + host + ".\n"), std::string::npos);
}

TEST_F(FileRequests, PartialReadsAreCheckedAgainstTheFileSize) {
    const std::string bytes = make("part.bin", 100);
    // The two huge values test 32-bit overflow. 10 + 0xFFFFFFFF wraps to 9, which would look like
    // a small valid range, yet 100 - 10 = 90 bytes must arrive. 0xFFFFFFF0 + 0x20 wraps to 16, yet
    // the offset lies past the end and must be refused. An offset equal to the size, 100, is
    // refused as well, while 99 still delivers one byte.
    struct Case {
        unsigned offset;
        unsigned length;
        int code;         // 0: success
        size_t expected;  // bytes delivered
        const char* message;
    } cases[] = {
        {0, 0, 0, 100, nullptr},
        {10, 20, 0, 20, nullptr},
        {99, 0, 0, 1, nullptr},
        {90, 50, 0, 10, "read request size is too large. limited to file-end."},
        {10, 0xFFFFFFFFu, 0, 90, "read request size is too large. limited to file-end."},
        {100, 1, IZ_FILE_ERROR_SEEK, 0, "bad seek point."},
        {0xFFFFFFF0u, 0x20, IZ_FILE_ERROR_SEEK, 0, "bad seek point."},
    };
    IzStdFile* file = open("part.bin");
    for (const Case& c : cases) {
        GuardedBuffer buffer(100);
        capture_.clear();
        // A request that is cut at the file end still counts as a success and returns 1; only a
        // bad offset returns 0.
        EXPECT_EQ(file->ReadSynch(buffer.data(), c.offset, c.length), c.code == 0 ? 1 : 0) << c.offset;
        EXPECT_EQ(failed(file), c.code != 0);
        EXPECT_FALSE(busy(file));
        if (c.code) {
            EXPECT_EQ(file->GetErrorCode(), c.code);
        }
        // Offsets beyond the file are replaced by 0 because substr throws when its start is past
        // the end. Nothing is expected in those cases, so the start does not matter.
        EXPECT_EQ(buffer.text(c.expected), bytes.substr(c.offset < 100 ? c.offset : 0, c.expected));
        EXPECT_TRUE(buffer.untouchedOutside(c.expected)) << c.offset << " " << c.length;
        if (c.message) {
            EXPECT_NE(capture_.text().find(errorLine(c.message)), std::string::npos) << c.message;
        }
    }
}

TEST_F(FileRequests, HeapReadTakesTheWholeSizeAndClosesTheStream) {
    const std::string bytes = make("heap.bin", 500);
    IzStdFile* file = open("heap.bin");
    // The block is sized for the whole file, 500 bytes, although only 50 are requested; those 50
    // land at the start of the block, not at offset 100.
    ASSERT_EQ(file->ReadHeap(nullptr, 100, 50), 1);
    EXPECT_EQ(IzFileServerExecute(), 1);
    EXPECT_FALSE(busy(file));
    ASSERT_NE(file->GetBuffer(), nullptr);
    EXPECT_EQ(IzHeapGetBlockSize(file->GetBuffer(), 0), 500u);
    EXPECT_EQ(std::string(static_cast<char*>(file->GetBuffer()), 50), bytes.substr(100, 50));
    // The queued heap read closes the stream when it ends, whereas the synchronous form below
    // leaves it open.
    EXPECT_FALSE(file->IsOpen());

    ASSERT_EQ(file->ReadHeapSynch(nullptr, 0, 0), 1);
    EXPECT_EQ(std::string(static_cast<char*>(file->GetBuffer()), 500), bytes);
    EXPECT_TRUE(file->IsOpen());
}

TEST_F(FileRequests, HeapReadUsesTheGivenHeapAndReplacesItsBuffer) {
    const std::string bytes = make("area.bin", 200);
    // The heap hands out blocks from this array, so the address checks below can prove that the
    // buffer came from the given heap and not from the default one.
    alignas(16) static unsigned char area[4096];
    IzHeap heap(area, sizeof(area), 16);
    IzStdFile* file = open("area.bin");
    ASSERT_EQ(file->ReadHeapSynch(&heap, 0, 0), 1);
    unsigned char* buffer = static_cast<unsigned char*>(file->GetBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_GE(buffer, area);
    EXPECT_LT(buffer, area + sizeof(area));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 200), bytes);
    // A second read replaces the buffer.
    ASSERT_EQ(file->ReadHeapSynch(&heap, 150, 0), 1);
    EXPECT_EQ(std::string(static_cast<char*>(file->GetBuffer()), 50), bytes.substr(150));
    IzHeapStatus status;
    heap.GetStatus(&status, 0);
    // A single used block shows that the buffer of the first read was freed when the second one
    // replaced it.
    EXPECT_EQ(status.usedCount, 1u);
    // Deleting the file object gives its buffer back to the heap. This has to happen here, while
    // the local heap still exists, and not in TearDown.
    files_.clear();
    EXPECT_EQ(heap.CheckConsistency(0), 1);
    EXPECT_EQ(heap.FindFirstUseBlock(0), nullptr);
}

TEST_F(FileRequests, FIFOReadDeliversOnePiecePerStepAndWaitsWhileTheFIFOIsFull) {
    const std::string bytes = make("stream.bin", 1000);
    unsigned char ring[256];
    IzFIFO fifo(ring, sizeof(ring));
    IzStdFile* file = open("stream.bin");
    ASSERT_EQ(file->ReadFIFO(&fifo, 100), 1);

    // Each step moves at most 100 bytes: 100, then 200, then only the 56 that still fit. The
    // fourth step finds no room, moves nothing and keeps the request alive.
    const unsigned filled[] = {100, 200, 256, 256};
    for (unsigned expected : filled) {
        IzFileServerExecute();
        EXPECT_EQ(fifo.GetDataSize(), expected);
        EXPECT_TRUE(busy(file));
    }
    std::string received;
    int frames = 0;
    // The frame limit ends the test if the request never finishes. After the first 256 bytes 744
    // remain, and each round frees 60, so 13 rounds are enough.
    while (busy(file) && frames < 100) {
        char piece[60];
        // Get fills piece while the arguments are evaluated, before append reads from it, and its
        // return value is the number of bytes to append.
        received.append(piece, fifo.Get(piece, sizeof(piece)));
        IzFileServerExecute();
        frames++;
    }
    // The request ends when the last byte enters the ring, not when it is taken out, so up to a
    // full ring is still waiting here.
    received += drain(&fifo);
    EXPECT_FALSE(busy(file));
    EXPECT_FALSE(failed(file));
    EXPECT_EQ(received, bytes);
}

TEST_F(FileRequests, FIFOReadWithoutAPieceLimitFillsTheFreeRoom) {
    const std::string bytes = make("free.bin", 300);
    unsigned char ring[128];
    IzFIFO fifo(ring, sizeof(ring));
    IzStdFile* file = open("free.bin");
    // A piece limit of 0 means as much as fits. With the ring emptied between steps, the 300 bytes
    // arrive as 128, 128 and 44.
    ASSERT_EQ(file->ReadFIFO(&fifo, 0), 1);
    IzFileServerExecute();
    std::string received = drain(&fifo);
    EXPECT_EQ(received.size(), 128u);
    IzFileServerExecute();
    received += drain(&fifo);
    IzFileServerExecute();
    received += drain(&fifo);
    EXPECT_FALSE(busy(file));
    EXPECT_EQ(received, bytes);
}

TEST_F(FileRequests, SeveralFilesAdvanceTogetherOneStepPerFrame) {
    std::vector<std::string> contents;
    std::vector<IzStdFile*> files;
    // Each ring and each FIFO is a separate allocation, so the addresses given to the requests
    // stay valid while these vectors grow.
    std::vector<std::unique_ptr<unsigned char[]>> rings;
    std::vector<std::unique_ptr<IzFIFO>> fifos;
    for (unsigned i = 0; i < 3; i++) {
        const std::string name = "multi" + std::to_string(i) + ".bin";
        // The seeds 2, 3 and 4 make the contents differ, so data delivered to the wrong file's
        // FIFO would be noticed.
        contents.push_back(make(name, 50, i + 2));
        files.push_back(open(name));
        rings.push_back(std::make_unique<unsigned char[]>(64));
        fifos.push_back(std::make_unique<IzFIFO>(rings.back().get(), 64));
        ASSERT_EQ(files.back()->ReadFIFO(fifos.back().get(), 10), 1);
    }
    for (unsigned frame = 1; frame <= 5; frame++) {
        IzFileServerExecute();
        for (unsigned i = 0; i < 3; i++) {
            EXPECT_EQ(fifos[i]->GetDataSize(), frame * 10) << "file " << i << " frame " << frame;
            // Fifty bytes at ten per step need five steps, and busy drops in the same step that
            // delivers the last piece. The 64-byte rings never fill up, so no file has to wait.
            EXPECT_EQ(busy(files[i]), frame < 5);
        }
    }
    for (unsigned i = 0; i < 3; i++) {
        EXPECT_EQ(drain(fifos[i].get()), contents[i]);
    }
}

TEST_F(FileRequests, RequestsQueuedInOneFrameAllFinishInTheNextStep) {
    const std::string bytes = make("two.bin", 64);
    IzStdFile* file = open("two.bin");
    GuardedBuffer first(64);
    GuardedBuffer second(64);
    ASSERT_EQ(file->ReadSize(), 1);
    ASSERT_EQ(file->Read(first.data(), 0, 16), 1);
    ASSERT_EQ(file->Read(second.data(), 48, 16), 1);
    // The size is -1 until a request has determined it; queuing ReadSize is not enough.
    EXPECT_EQ(file->GetSize(), -1);
    // One step runs the whole queue of this file, unlike a FIFO read, which stretches over several
    // steps.
    IzFileServerExecute();
    EXPECT_FALSE(busy(file));
    EXPECT_EQ(file->GetSize(), 64);
    EXPECT_EQ(first.text(16), bytes.substr(0, 16));
    EXPECT_EQ(second.text(16), bytes.substr(48, 16));
    EXPECT_TRUE(first.untouchedOutside(16));
    EXPECT_TRUE(second.untouchedOutside(16));
}

TEST_F(FileRequests, SynchronousFormsRunEarlierRequestsFirst) {
    const std::string bytes = make("synch.bin", 80);
    IzStdFile* file = open("synch.bin");
    GuardedBuffer queued(80);
    GuardedBuffer direct(80);
    ASSERT_EQ(file->Read(queued.data(), 0, 0), 1);
    // No server step is needed in between: the call first works off the queued read and then its
    // own, which keeps the requests in order.
    EXPECT_EQ(file->ReadSynch(direct.data(), 40, 40), 1);
    EXPECT_FALSE(busy(file));
    EXPECT_EQ(queued.text(80), bytes);
    EXPECT_EQ(direct.text(40), bytes.substr(40));
    EXPECT_TRUE(direct.untouchedOutside(40));

    // A new object is used so that the size has to come from ReadSizeSynch itself and not from the
    // reads above.
    IzStdFile* other = open("synch.bin");
    EXPECT_EQ(other->ReadSizeSynch(), 1);
    EXPECT_EQ(other->GetSize(), 80);
}

TEST_F(FileRequests, CancelledRequestsAreNeverRun) {
    make("cancel.bin", 32);
    IzStdFile* file = open("cancel.bin");
    GuardedBuffer buffer(32);
    ASSERT_EQ(file->ReadSize(), 1);
    ASSERT_EQ(file->Read(buffer.data(), 0, 0), 1);
    // Neither request has started, so both disappear and busy drops at once. The step that follows
    // must then leave size and buffer alone.
    EXPECT_EQ(file->_cancelAllRequest(), 1);
    EXPECT_FALSE(busy(file));
    IzFileServerExecute();
    EXPECT_EQ(file->GetSize(), -1);
    EXPECT_TRUE(buffer.untouchedOutside(0));
}

TEST_F(FileRequests, CancellingDuringAFIFOReadDropsOnlyTheQueuedRequests) {
    const std::string bytes = make("running.bin", 40);
    unsigned char ring[64];
    IzFIFO fifo(ring, sizeof(ring));
    IzStdFile* file = open("running.bin");
    GuardedBuffer buffer(40);
    ASSERT_EQ(file->ReadFIFO(&fifo, 10), 1);
    // Queued behind the FIFO read, so it has not started when the cancel comes.
    ASSERT_EQ(file->Read(buffer.data(), 0, 0), 1);
    IzFileServerExecute();
    // The FIFO read has already delivered 10 of 40 bytes and keeps going; only the read behind it
    // is removed. Three more steps bring the remaining 30 bytes.
    file->_cancelAllRequest();
    EXPECT_TRUE(busy(file));
    for (int i = 0; i < 3; i++) {
        IzFileServerExecute();
    }
    EXPECT_FALSE(busy(file));
    EXPECT_EQ(drain(&fifo), bytes);
    EXPECT_TRUE(buffer.untouchedOutside(0));
}

TEST_F(FileRequests, ClosingSkipsBusyFilesAndDeletingAPendingFileLeavesTheOthersRunning) {
    make("a.bin", 100);
    const std::string bBytes = make("b.bin", 30);
    // Much smaller than the 100-byte file and never drained, so the request stays busy with its
    // stream open for the rest of the test.
    unsigned char ring[16];
    IzFIFO fifo(ring, sizeof(ring));
    IzStdFile* waiting = open("a.bin");
    IzStdFile* idle = open("b.bin");
    ASSERT_EQ(waiting->ReadFIFO(&fifo, 16), 1);
    IzFileServerExecute();
    IzFileServerExecute();
    EXPECT_TRUE(busy(waiting));  // the FIFO is full
    EXPECT_TRUE(waiting->IsOpen());

    GuardedBuffer buffer(30);
    ASSERT_EQ(idle->ReadSynch(buffer.data(), 0, 0), 1);
    EXPECT_TRUE(idle->IsOpen());
    IzFileServer* server = IzFileServerGetCurrent();
    // Only an open file without a running request may be closed. The first call finds idle and
    // returns 1; the second finds just the busy one and returns 0.
    EXPECT_EQ(server->CloseAnyFile(), 1);
    EXPECT_FALSE(idle->IsOpen());
    EXPECT_TRUE(waiting->IsOpen());
    EXPECT_EQ(server->CloseAnyFile(), 0);

    // The object is destroyed with its request still pending and must leave the server's list,
    // which then starts with the other file. The pointer waiting is dangling from here on.
    files_.erase(files_.begin());  // deletes the waiting file
    EXPECT_EQ(server->GetFileList(), idle);
    // The stream of this file was closed above, so the new request also has to open it again.
    ASSERT_EQ(idle->Read(buffer.data(), 0, 0), 1);
    IzFileServerExecute();
    EXPECT_FALSE(busy(idle));
    EXPECT_EQ(buffer.text(30), bBytes);
}

TEST_F(FileRequests, MissingFileFailsWithOpenErrorAndDropsTheRequestsBehindIt) {
    IzStdFile* missing = open("missing.bin");
    GuardedBuffer buffer(16);
    ASSERT_EQ(missing->Read(buffer.data(), 0, 0), 1);
    // Waits behind a read that cannot open the file. It is dropped with that failure and not
    // tried, so the size stays at -1.
    ASSERT_EQ(missing->ReadSize(), 1);
    IzFileServerExecute();
    EXPECT_FALSE(busy(missing));
    EXPECT_TRUE(failed(missing));
    EXPECT_EQ(missing->GetErrorCode(), IZ_FILE_ERROR_OPEN);
    EXPECT_EQ(missing->GetSize(), -1);
    EXPECT_NE(capture_.text().find("IZFS: Read open error " + dir_.path() + "/missing.bin (0)\n"),
              std::string::npos);
    EXPECT_TRUE(buffer.untouchedOutside(0));

    // The file and the server stay usable once the file exists.
    const std::string bytes = make("missing.bin", 16);
    // A failure is not permanent: the new request tries to open the file again, and its success
    // clears the error status.
    EXPECT_EQ(missing->ReadSynch(buffer.data(), 0, 0), 1);
    EXPECT_FALSE(failed(missing));
    EXPECT_EQ(buffer.text(16), bytes);
}

TEST_F(FileRequests, DirectoryInPlaceOfAFileDoesNotOpen) {
    // On Linux, fopen in read mode succeeds on a directory, so a stream that opened does not prove
    // that there is a file to read.
    std::filesystem::create_directory(dir_.file("folder.bin"));
    IzStdFile* file = open("folder.bin");
    GuardedBuffer buffer(16);
    EXPECT_EQ(file->ReadSynch(buffer.data(), 0, 0), 0);
    EXPECT_EQ(file->GetErrorCode(), IZ_FILE_ERROR_OPEN);
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(file->ReadHeapSynch(nullptr, 0, 0), 0);
    // A heap read that fails to open leaves no buffer behind.
    EXPECT_EQ(file->GetBuffer(), nullptr);
    EXPECT_TRUE(buffer.untouchedOutside(0));
}

TEST_F(FileRequests, FileThatShrinksWhileReadFailsWithReadError) {
    const std::string bytes = make("shrink.bin", 1000);
    IzStdFile* file = open("shrink.bin");
    // Makes the object learn the size 1000 before the file is cut, so the next read asks for more
    // than the file still holds.
    ASSERT_EQ(file->ReadSizeSynch(), 1);
    EXPECT_EQ(file->GetSize(), 1000);
    std::filesystem::resize_file(dir_.file("shrink.bin"), 300);

    GuardedBuffer buffer(1000);
    capture_.clear();
    EXPECT_EQ(file->ReadSynch(buffer.data(), 0, 0), 0);
    EXPECT_EQ(file->GetErrorCode(), IZ_FILE_ERROR_READ);
    EXPECT_FALSE(busy(file));
    EXPECT_EQ(buffer.text(300), bytes.substr(0, 300));
    // The 300 bytes that could be read are kept and the other 700 are set to zero, so no GUARD
    // bytes remain inside the requested range.
    EXPECT_EQ(buffer.text(1000).substr(300), std::string(700, '\0'));
    EXPECT_TRUE(buffer.untouchedOutside(1000));
    EXPECT_NE(capture_.text().find(errorLine("IZFS: Read error on " + dir_.path() + "/shrink.bin (300 of 1000 byte).")),
              std::string::npos);

    // The queued form must end with the same error as the synchronous one, since this object still
    // works with the old size.
    ASSERT_EQ(file->ReadHeap(nullptr, 0, 0), 1);
    IzFileServerExecute();
    EXPECT_TRUE(failed(file));
    EXPECT_EQ(file->GetErrorCode(), IZ_FILE_ERROR_READ);

    // A fresh file object sees the new size.
    IzStdFile* again = open("shrink.bin");
    EXPECT_EQ(again->ReadSynch(buffer.data(), 0, 0), 1);
    EXPECT_EQ(again->GetSize(), 300);
}

TEST_F(FileRequests, FileThatShrinksDuringAFIFOReadFails) {
    make("shrinkfifo.bin", 400);
    unsigned char ring[512];
    IzFIFO fifo(ring, sizeof(ring));
    IzStdFile* file = open("shrinkfifo.bin");
    ASSERT_EQ(file->ReadFIFO(&fifo, 100), 1);
    IzFileServerExecute();
    EXPECT_EQ(fifo.GetDataSize(), 100u);
    std::filesystem::resize_file(dir_.file("shrinkfifo.bin"), 150);
    // This step needs bytes 100 to 199, but the file now ends at 150. The request fails, and the
    // 50 bytes that exist are not put into the FIFO.
    IzFileServerExecute();
    EXPECT_FALSE(busy(file));
    EXPECT_EQ(file->GetErrorCode(), IZ_FILE_ERROR_READ);
    EXPECT_EQ(fifo.GetDataSize(), 100u);
}

TEST_F(FileRequests, WritesOnAStandardFileEndWithoutEffect) {
    IzStdFile* file = open("never.bin");
    char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(file->WriteSynch(data, 0, 4), 1);
    EXPECT_EQ(capture_.text(), errorLine("IzStdFile::_execWriteOpenLow(): not yet...") +
                                   errorLine("IzStdFile::_execWriteLow(): not yet..."));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("never.bin")));
}

TEST_F(FileRequests, UnregisteredFileRefusesRequestsAtOnce) {
    // No such device is assigned, so the object never enters the server's file list and no step
    // would ever reach it. Requests therefore fail immediately instead of staying busy.
    IzStdFile file("none+", "x.bin");
    EXPECT_EQ(file.GetState(), IZ_FILE_STATE_UNREGISTERED);
    EXPECT_TRUE(failed(&file));
    EXPECT_EQ(IzFileServerGetCurrent()->GetFileList(), nullptr);
    char buffer[8];
    capture_.clear();
    EXPECT_EQ(file.ReadSynch(buffer, 0, 0), 0);
    EXPECT_EQ(file.Read(buffer, 0, 0), 0);
    EXPECT_FALSE(busy(&file));
    EXPECT_EQ(file.GetErrorCode(), IZ_FILE_ERROR_OPEN);
    // One message for each refused request, whether it was queued or synchronous.
    EXPECT_EQ(capture_.text(), errorLine("file is not registered.") + errorLine("file is not registered."));
}

TEST_F(FileRequests, FilesOutlivingTheServerAreDetached) {
    make("late.bin", 8);
    IzStdFile* file = open("late.bin");
    ASSERT_EQ(file->ReadSize(), 1);
    // Finishing the server with a request pending ends that request as an error and clears the
    // file's server pointer. The object itself survives and refuses later requests.
    EXPECT_EQ(IzFileServerFinish(), 1);
    EXPECT_FALSE(busy(file));
    EXPECT_TRUE(failed(file));
    EXPECT_EQ(file->GetServer(), nullptr);
    EXPECT_EQ(file->ReadSizeSynch(), 0);
    files_.clear();
    // Gives TearDown a server to finish.
    ASSERT_EQ(IzFileServerInit(), 1);
}

TEST_F(FileRequests, FacadeOpensStandardFilesAndReadsThem) {
    const std::string bytes = make("facade.bin", 120);
    // The device was assigned with access type 0, for which the facade creates an IzStdFile.
    IzFile file("tmp+", "facade.bin", nullptr);
    EXPECT_EQ(file.CheckError(), 0);
    EXPECT_EQ(file.GetAccessType(), 0);
    ASSERT_NE(dynamic_cast<IzStdFile*>(file.GetFile()), nullptr);
    // The facade reports a size that is not known yet as 0, where IzStdFile::GetSize gives -1.
    EXPECT_EQ(file.GetSize(), 0u);
    ASSERT_EQ(file.ReadHeap(nullptr, 0, 0), 1);
    EXPECT_TRUE(busy(file.GetFile()));
    IzFileServerExecute();
    EXPECT_FALSE(busy(file.GetFile()));
    EXPECT_EQ(file.CheckError(), 0);
    EXPECT_EQ(file.GetSize(), 120u);
    EXPECT_EQ(file.GetSizeByte(), 120u);
    ASSERT_NE(file.GetBuffer(), nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(file.GetBuffer()), 120), bytes);

    EXPECT_EQ(file.ReadSynch(nullptr, 0, 0), 0);
    GuardedBuffer buffer(120);
    // The offset 200 lies past the 120 bytes. The error shows in CheckError until the next
    // successful read clears it.
    EXPECT_EQ(file.ReadSynch(buffer.data(), 200, 1), 0);
    EXPECT_NE(file.CheckError(), 0);
    EXPECT_EQ(file.ReadSynch(buffer.data(), 20, 0), 1);
    EXPECT_EQ(file.CheckError(), 0);
    EXPECT_EQ(buffer.text(100), bytes.substr(20));
}

TEST_F(FileRequests, FacadeRefusesWhatItCannotOpen) {
    // Both long names have 17 characters before any plus sign, one more than the limit of 16.
    struct Case {
        const char* devicePath;
        std::string messages;
    } cases[] = {
        // Streaming file system devices have no file object in this build.
        {"kdx+", errorLine("Creating IzFile was failed.")},
        {"0123456789abcdefg+", errorLine("Device letter is too long.")},
        {"0123456789abcdefg", errorLine("Device letter is too long.")},
        {"none+", errorLine("Assign is not found.") + errorLine("Creating IzFile was failed.")},
    };
    for (const Case& c : cases) {
        capture_.clear();
        IzFile file(c.devicePath, "x.bin", nullptr);
        EXPECT_EQ(capture_.text(), c.messages) << c.devicePath;
        EXPECT_EQ(file.CheckError(), 1);
        char buffer[4];
        // A failed facade may or may not hold a file object. Its calls must return 0 in both
        // cases, and the error must still be there afterwards.
        if (file.GetFile() == nullptr) {
            EXPECT_EQ(file.ReadSynch(buffer, 0, 0), 0);
            EXPECT_EQ(file.ReadHeap(nullptr, 0, 0), 0);
            EXPECT_EQ(file.GetBuffer(), nullptr);
            EXPECT_EQ(file.GetSize(), 0u);
        } else {
            EXPECT_EQ(file.ReadSynch(buffer, 0, 0), 0);
            EXPECT_EQ(file.CheckError(), 1);
        }
    }
}

TEST_F(FileRequests, FacadePathWithoutADeviceIsARootedStandardFile) {
    // Without a plus sign the text is taken as a folder below the root. This earns a caution but
    // is no error, so an object is created.
    IzFile file("nodir", "x.bin", nullptr);
    EXPECT_EQ(capture_.text(), errorLine("caution: no device name."));
    ASSERT_NE(file.GetFile(), nullptr);
    EXPECT_STREQ(file.GetFile()->GetHostName(), "/nodir/x.bin");
    EXPECT_EQ(file.GetFile()->GetDeviceType(), 0);
    EXPECT_EQ(file.CheckError(), 0);
    // The error appears only when a request tries to open the file. The test relies on the host
    // having no /nodir/x.bin.
    EXPECT_EQ(file.ReadSizeSynch(), 0);
    EXPECT_EQ(file.GetFile()->GetErrorCode(), IZ_FILE_ERROR_OPEN);
    EXPECT_NE(file.CheckError(), 0);
}

TEST(FileWithoutServer, FileObjectsReportTheMissingServer) {
    IzFileServerInitLibrary();
    IzPrintCapture capture;
    IzFile file("data+", "x.bnk", nullptr);
    EXPECT_EQ(capture.text(), errorLine("File server does not exist."));
    EXPECT_EQ(file.CheckError(), 1);
    EXPECT_EQ(file.GetFile(), nullptr);
    capture.clear();
    // Created directly, the object exists but carries the error status; the facade above ends with
    // no object at all.
    IzStdFile direct("data+", "x.bnk");
    EXPECT_EQ(capture.text(), errorLine("File server does not exist."));
    EXPECT_TRUE(direct.TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(direct.GetTypeTag(), IZ_TYPE_TAG_FILE);
}
