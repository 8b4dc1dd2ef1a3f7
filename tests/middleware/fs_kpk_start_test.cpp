/*
 * Starts and stops the file system as a whole and watches the effect from outside. The first test
 * counts the threads of the process around nested starts, then leaves a loader and two managers
 * alive so that the warnings reveal the order of the class stops. The second swaps the
 * process-wide I/O interface and puts the standard one back.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include "middleware/fs/kel_file_system.h"
#include "middleware/fs/kelfs_loader.h"
#include "middleware/fs/kelfs_manager_kpk_common.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "middleware/fs/kelfs_reader_std.h"
#include "tests/middleware/base_test_helpers.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

// Linux lists one entry per thread in this directory. Names starting with a dot are skipped, and
// -1 means the directory could not be opened.
int threadCount()
{
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr)
        return -1;
    while (dirent* e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

TEST(KelFsStart, CountedStartKeepsBothWorkersUntilTheLastStop)
{
    KelErrCapture errors;
    TestKelHeap heap(1 << 16, true);
    int before = threadCount();
    // Begins at a value no call here returns, so the 0 below must have been written by Initialize.
    KelError e = -5;
    KelFs::Initialize(e);
    EXPECT_EQ(e, 0);
    EXPECT_STREQ(kelFs_GetVersionInformation(),
                 "\nKEL File System/VARENHOLT_JR Ver.1.16.17 Build:Aug  1 2008 15:15:26\n");
    EXPECT_EQ(threadCount(), before + 2) << "I/O queue and decompression workers";
    // The count goes to 2 and back to 1, so this Finalize must not stop the workers.
    KelFs::Initialize(e);
    KelFs::Finalize(e);
    EXPECT_EQ(KelFs::GetInitializationCount(), 1);
    EXPECT_EQ(threadCount(), before + 2);
    // Every class is started: each can make its objects.
    KelFsManager* std = KelFsManagerStandard::Create(heap.get(), e);
    ASSERT_NE(std, nullptr);
    KelFsManagerKpk* kpk = KelFsManagerKpk::Create(heap.get(), "dir", e);
    ASSERT_NE(kpk, nullptr);
    EXPECT_STREQ(kpk->GetDirectory(e), "dir/");
    KelFsLoader* loader = KelFsLoader::Create(heap.get(), e);
    ASSERT_NE(loader, nullptr);
    // The last stop runs the class stops in reverse: the loader first, the
    // KPK managers next and the standard managers last, each warning about
    // what it still finds.
    KelFs::Finalize(e);
    EXPECT_EQ(e, 0);
    // Polled because a finished thread may stay listed for a moment.
    EXPECT_TRUE(fstest::waitFor([&] { return threadCount() == before; }));
    std::vector<std::string> m = errors.messages();
    // Gives the position of a message, or m.size() when it is missing. That is why both positions
    // are first checked against the size before they are compared.
    auto at = [&](const char* text) { return std::find(m.begin(), m.end(), text) - m.begin(); };
    long kpkWarning = at("W2007111504:KelFsManagerKpk will be finalized though managers are still active.");
    long stdWarning = at("W2007111503:KelFsManagerStandard will be finalized though managers are still active.");
    EXPECT_LT(kpkWarning, (long)m.size());
    EXPECT_LT(stdWarning, (long)m.size());
    EXPECT_LT(kpkWarning, stdWarning);
    KelFsReaderStandard* r = KelFsReaderStandard::Create(heap.get(), e);
    EXPECT_EQ(r, nullptr) << "refused after the class stop";
}

TEST(KelFsStart, NullIoInterfaceSelectsStdioAgain)
{
    KelError e = -5;
    KelFsIo* stdio = KelFs::GetIoInterface(e);
    ASSERT_NE(stdio, nullptr);
    EXPECT_EQ(e, 0);
    fstest::TestDevice dev;
    KelFs::SetIoInterface(&dev, e);
    EXPECT_EQ(KelFs::GetIoInterface(e), &dev);
    // dev is local, so it has to be deselected before the test ends.
    KelFs::SetIoInterface(nullptr, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(KelFs::GetIoInterface(e), stdio);
    EXPECT_EQ(KelFsReaderStandard::GetDefaultIoInterface(e), stdio);
}

}  // namespace
