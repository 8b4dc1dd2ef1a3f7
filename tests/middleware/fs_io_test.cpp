/*
 * Runs the default file device against real files in a temporary directory. Handles come from
 * Open, go through Read, Write, Flush and GetFileSize, and end in Close; one test also treats the
 * handle as a C FILE* to see its position. Messages land in the error capture, so a quiet failure
 * can be told from a reported one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "middleware/fs/kelfs_io.h"
#include "tests/common/test_env.h"
#include "tests/middleware/base_test_helpers.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

class StdioDeviceTest : public ::testing::Test {
protected:
    KelFsIo* io = KelFsIoInterface::GetDefaultInterface();
    KelErrCapture errors;
    testenv::TempDir dir;
    std::string data = fstest::bytes(100, 1);
};

struct ModeCase {
    int mode;
    int access;
    bool exists;
    bool opens;
    const char* message;  // reported with the path, or null
};

TEST_F(StdioDeviceTest, OpensByModeAndAccess)
{
    // Whether the file exists matters as much as the mode: with access 1, mode 2 refuses an
    // existing file and opens a missing one, while mode 5 does the reverse. On a missing file mode
    // 4 fails silently where mode 3 reports.
    const ModeCase cases[] = {
        {3, 0, false, false, "E2007012514B:Failed to open file: %s."},
        {4, 0, false, false, nullptr},
        {2, 1, true, false, "E2007012513B:Already exist: %s."},
        {2, 1, false, true, nullptr},
        {5, 1, false, false, "E2007012514B:Failed to open file: %s."},
        {5, 1, true, true, nullptr},
        {3, 0, true, true, nullptr},
        {3, 2, true, true, nullptr},
        {1, 0, true, false, nullptr},
        {1, 2, false, true, nullptr},
        {0, 1, true, true, nullptr},
        {0, 2, true, false, nullptr},
        {0, 0, true, false, nullptr},
        {6, 0, true, false, nullptr},
    };
    int n = 0;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " access " + std::to_string(c.access));
        // A new name per row keeps a file made by one Open from counting as existing in a later
        // row.
        std::string path = dir.file("f" + std::to_string(n++));
        if (c.exists)
            dir.write(path.substr(dir.path().size() + 1), data);
        errors.clear();
        void* h = io->Open(nullptr, path.c_str(), (KelFs::FileMode)c.mode, (KelFs::FileAccess)c.access);
        EXPECT_EQ(h != nullptr, c.opens);
        if (c.message != nullptr) {
            ASSERT_EQ(errors.count(c.message), 1u);
            EXPECT_STREQ((const char*)errors.lastParam(0), path.c_str());
        } else {
            // A null message demands silence from rows that fail as well as from rows that open.
            EXPECT_EQ(errors.size(), 0u);
        }
        if (h != nullptr) {
            EXPECT_EQ(io->Close(nullptr, h), 1);
        }
    }
}

TEST_F(StdioDeviceTest, WritesAppendsAndTruncatesAsTheModeSays)
{
    std::string path = dir.write("w.bin", data);
    void* h = io->Open(nullptr, path.c_str(), KelFs::FILE_MODE_APPEND, KelFs::FILE_ACCESS_WRITE);
    ASSERT_NE(h, nullptr);
    char more[4] = {'a', 'b', 'c', 'd'};
    // Offset 0 has no effect in append mode: the four bytes land after the 100 already there,
    // giving 104.
    EXPECT_EQ(io->Write(h, 0, more, 4), 4);
    EXPECT_EQ(io->Flush(h), 1);
    EXPECT_EQ(io->GetFileSize(h), 104);
    io->Close(nullptr, h);
    std::string got;
    ASSERT_TRUE(testenv::readFile(path, &got));
    EXPECT_EQ(got, data + "abcd");

    h = io->Open(nullptr, path.c_str(), KelFs::FILE_MODE_TRUNCATE, KelFs::FILE_ACCESS_READ_WRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(io->GetFileSize(h), 0);
    // The write at 10 leaves a gap in the emptied file. C streams need a reposition or flush
    // between output and input, so the read below covers that switch too.
    EXPECT_EQ(io->Write(h, 10, more, 2), 2);
    char back[2] = {};
    EXPECT_EQ(io->Read(h, 10, back, 2), 2);
    EXPECT_EQ(std::string(back, 2), "ab");
    io->Close(nullptr, h);
}

TEST_F(StdioDeviceTest, ReadsAtAnyOffsetAndKeepsThePositionWhenSizing)
{
    std::string path = dir.write("r.bin", data);
    void* h = io->Open(nullptr, path.c_str(), KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ);
    ASSERT_NE(h, nullptr);
    char buf[16];
    EXPECT_EQ(io->Read(h, 20, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(20, 10));
    EXPECT_EQ(ftell((FILE*)h), 30);
    EXPECT_EQ(io->GetFileSize(h), 100);
    // The read left the stream at 20 + 10 = 30, and sizing must not move it.
    EXPECT_EQ(ftell((FILE*)h), 30);
    // From 95 on there are 5 bytes left, so the count is short; at 100 or beyond the result is 0,
    // not an error.
    EXPECT_EQ(io->Read(h, 95, buf, 10), 5);
    EXPECT_EQ(std::string(buf, 5), data.substr(95));
    EXPECT_EQ(io->Read(h, 100, buf, 10), 0);
    EXPECT_EQ(io->Read(h, 5000, buf, 10), 0);
    EXPECT_EQ(io->Read(h, 0, buf, 0), 0);
    // What the stream cannot serve is refused rather than cut.
    EXPECT_EQ(io->Read(h, -1, buf, 10), -1);
    EXPECT_EQ(io->Read(h, 0, buf, -1), -1);
    EXPECT_EQ(io->Read(h, 0, nullptr, 10), -1);
    // The low 32 bits of 1LL << 40 are zero, so a count cut to 32 bits would pass as an empty read
    // and return 0.
    EXPECT_EQ(io->Read(h, 0, buf, 1LL << 40), -1);
    EXPECT_EQ(io->Read(h, 10, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), data.substr(10, 4));
    io->Close(nullptr, h);
    EXPECT_EQ(errors.size(), 0u);
}

TEST_F(StdioDeviceTest, NullHandlesAndResizeAreReported)
{
    char buf[4];
    EXPECT_EQ(io->Close(nullptr, nullptr), 0);
    EXPECT_EQ(io->GetFileSize(nullptr), -1);
    EXPECT_EQ(io->Read(nullptr, 0, buf, 4), -1);
    EXPECT_EQ(io->Write(nullptr, 0, buf, 4), -1);
    EXPECT_EQ(io->Flush(nullptr), 0);
    EXPECT_EQ(io->Resize(nullptr, 10), 0);
    // Messages are compared in call order, so this list and the six calls above must change
    // together.
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{
                                     "E2007011911:Null pointer is passed.", "E2007011912:Null pointer is passed.",
                                     "E2007011913:Null pointer is passed.", "E2007011914:Null pointer is passed.",
                                     "E2007011915:Null pointer is passed.", "E2006082950:Not implemented."}));
}

TEST_F(StdioDeviceTest, DescribesEveryPathAsAByteDeviceOnQueueZero)
{
    KelFsIo::DeviceInfo info;
    // Filling with 0xFF makes a field that GetDeviceInfo leaves unset read as -1 and fail below.
    memset(&info, 0xFF, sizeof(info));
    EXPECT_EQ(io->GetDeviceInfo("anything/at/all", &info), 1);
    for (int w : info.reserved)
        EXPECT_EQ(w, 0);
    EXPECT_EQ(info.queueNumber, 0);
    EXPECT_EQ(info.readable, 1);
    EXPECT_EQ(info.minReadSize, 1);
    EXPECT_EQ(info.seekAlignment, 1);
    EXPECT_EQ(info.bufferAlignment, 1);
    EXPECT_EQ(io, KelFsIoInterface::GetDefaultInterface());
}

}  // namespace
