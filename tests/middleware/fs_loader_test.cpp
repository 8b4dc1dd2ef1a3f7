/*
 * Loads files through the loader and checks status, load size, buffer contents and reported
 * errors. A test calls Load and then polls GetStatus through settle() until the loader leaves the
 * loading state. Argument errors come back from Load at once, while a missing file or a buffer
 * that is too small only shows in the status later. Tests about queued loads first occupy the I/O
 * worker with another reader, so the load can't begin until the device is released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "middleware/fs/kelfs_loader.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

using fstest::FsTest;
using fstest::TestDevice;

// A KPK manager stand-in whose readers read host files through a test device,
// so that the content names the loader opens can be seen.
class NameRecordingKpk : public KelFsManagerKpk {
public:
    NameRecordingKpk(_kelheap_struct* heap, TestDevice* dev) : heap_(heap), dev_(dev) {}
    // The one call that does real work. The reader gets the test device directly, so the names the
    // loader builds are logged there and can be mapped to host files by alias.
    KelFsReader* CreateReader(KelError& err) override
    {
        KelFsReaderStandard* r = KelFsReaderStandard::Create(heap_, err);
        if (r != nullptr)
            r->SetIoInterface(dev_, err);
        return r;
    }
    // Frees nothing, since the object lives on the test's stack.
    void Destroy(KelError& err) override { err = 0; }
    // From here on the remaining overrides only report failure, so a load that came to depend on
    // one of them would not pass unnoticed.
    long long GetFileSize(const char*, KelError& err) override { return fail(err); }
    void SetDirectory(const char*, KelError& err) override { err = -1; }
    const char* GetDirectory(KelError& err) override { return err = -1, nullptr; }
    long long GetFileSize(unsigned short, KelError& err) override { return fail(err); }
    long long GetPackedFileSize(const char*, KelError& err) override { return fail(err); }
    long long GetPackedFileSize(unsigned short, KelError& err) override { return fail(err); }
    void MountKpkFile(KelFsManager*, const char*, long long, long long, KelError& err) override { err = -1; }
    void MountKpkFile(KelFsManager*, const char*, KelError& err) override { err = -1; }
    void MountKpkFile(const char*, long long, long long, KelError& err) override { err = -1; }
    void MountKpkFile(const char*, KelError& err) override { err = -1; }
    int GetMountStatus(KelError& err) override { return (int)fail(err); }
    int GetContentsFileInfo(ContentsFileInfo*, const char*, KelError& err) override { return (int)fail(err); }
    int GetContentsFileInfo(ContentsFileInfo*, unsigned short, KelError& err) override { return (int)fail(err); }
    int GetContentsFileInfoDetails(ContentsFileInfoDetail*, int, KelError& err) override { return (int)fail(err); }
    const char* GetKpkFilePath(KelError& err) override { return err = -1, nullptr; }
    int GetNumberOfContents(KelError& err) override { return (int)fail(err); }
    KelFsGroupLoader* CreateGroupLoader(const char*, const char*, KelError& err) override
    {
        return err = -1, nullptr;
    }
    void DestroyGroupLoader(KelFsGroupLoader*, KelError& err) override { err = -1; }
    int GetNumberOfGroupFiles(const char*, const char*, KelError& err) override { return (int)fail(err); }
    long long GetTotalGroupDataSize(const char*, const char*, KelError& err) override { return fail(err); }

private:
    static long long fail(KelError& err)
    {
        err = -1;
        return -1;
    }
    // Neither pointer is owned; the heap and the device have to outlive this object and its
    // readers.
    _kelheap_struct* heap_;
    TestDevice* dev_;
};

class LoaderTest : public FsTest {
protected:
    void SetUp() override
    {
        FsTest::SetUp();
        KelError e;
        // The directory of the test becomes the manager's own, which lets the tests pass bare
        // names such as a.bin.
        manager = KelFsManagerStandard::Create(heap.get(), dir.path().c_str(), e);
        ASSERT_NE(manager, nullptr);
        loader = KelFsLoader::Create(heap.get(), e);
        ASSERT_NE(loader, nullptr);
        data = fstest::bytes(100, 9);
        dir.write("a.bin", data);
    }
    void TearDown() override
    {
        KelError e;
        // The loader goes first, as its loads work with readers that come from the manager.
        loader->Destroy(e);
        manager->Destroy(e);
        FsTest::TearDown();
    }
    // Polls until the status is no longer loading and returns it. lastErr receives the error of
    // the final GetStatus call, which is where a failure during the load is reported. If the wait
    // runs out, the result is still STATUS_LOADING and the caller's check fails.
    KelFsLoader::Status settle(KelError* lastErr = nullptr)
    {
        KelError e = 0;
        KelFsLoader::Status s = KelFsLoader::STATUS_LOADING;
        fstest::waitFor([&] { return (s = loader->GetStatus(e)) != KelFsLoader::STATUS_LOADING; });
        if (lastErr != nullptr)
            *lastErr = e;
        return s;
    }
    KelFsManager* manager = nullptr;
    KelFsLoader* loader = nullptr;
    std::string data;
};

TEST_F(LoaderTest, WholeFileLargerThanTheBufferEndsInError)
{
    // The 8 bytes past the 64 offered to the loader are a guard: they must still hold #
    // afterwards.
    char buf[64 + 8];
    memset(buf, '#', sizeof(buf));
    KelError e;
    loader->Load(manager, "a.bin", buf, 64, e);
    EXPECT_EQ(e, 0);
    KelError last;
    // a.bin has 100 bytes, so 64 are read and delivered before the load ends in error. Load itself
    // reports 0, because the mismatch is found only while loading.
    EXPECT_EQ(settle(&last), KelFsLoader::STATUS_ERROR);
    EXPECT_EQ(last, -2);
    EXPECT_EQ(errors.count("E2007090719:The buffer size is smaller than the file size."), 1u);
    EXPECT_EQ(loader->GetLoadSize(e), 64);
    EXPECT_EQ(std::string(buf, 64), data.substr(0, 64));
    EXPECT_EQ(std::string(buf + 64, 8), "########");
}

TEST_F(LoaderTest, WholeFileThatFitsLoadsComplete)
{
    std::vector<char> buf(256);
    KelError e;
    loader->Load(manager, "a.bin", buf.data(), 256, e);
    KelError last;
    EXPECT_EQ(settle(&last), KelFsLoader::STATUS_COMPLETE);
    EXPECT_EQ(last, 0);
    // The load size is the length of the file, not the 256 bytes offered.
    EXPECT_EQ(loader->GetLoadSize(e), 100);
    EXPECT_EQ(std::string(buf.data(), 100), data);
}

TEST_F(LoaderTest, RangeLoadReadsTheRequestedBytes)
{
    char buf[16];
    memset(buf, '#', sizeof(buf));
    KelError e;
    // Takes bytes 20 to 29 of the file. The buffer may be larger than the range, and its last 6
    // bytes must stay untouched.
    loader->Load(manager, "a.bin", 20, 10, buf, 16, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(settle(), KelFsLoader::STATUS_COMPLETE);
    EXPECT_EQ(loader->GetLoadSize(e), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(20, 10));
    EXPECT_EQ(std::string(buf + 10, 6), "######");
}

TEST_F(LoaderTest, ASecondLoadWhileRunningReplacesTheFirst)
{
    TestDevice dev;
    // Keeps the I/O worker busy until dev.release(), so the first load is sure to be still waiting
    // when the second one arrives.
    KelFsReaderStandard* holder = holdWorker(dev, dir.file("a.bin"));
    KelError e;

    std::string other = fstest::bytes(30, 4);
    dir.write("b.bin", other);
    char first[100], second[30];
    memset(first, '#', sizeof(first));
    loader->Load(manager, "a.bin", first, 100, e);
    EXPECT_EQ(loader->GetStatus(e), KelFsLoader::STATUS_LOADING);
    // The second call reports -1 for the load it interrupts, yet it is carried out: b.bin is what
    // arrives after the release.
    loader->Load(manager, "b.bin", second, 30, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007030313:Load function has been called before the previous load finished."), 1u);
    dev.release();
    EXPECT_EQ(settle(), KelFsLoader::STATUS_COMPLETE);
    EXPECT_EQ(loader->GetLoadSize(e), 30);
    EXPECT_EQ(std::string(second, 30), other);
    // The replaced load must not write to its buffer later, when the worker is free again; a
    // caller may have reused that memory.
    EXPECT_EQ(std::string(first, 100), std::string(100, '#'));
    holder->Destroy(e);
}

TEST_F(LoaderTest, ContentIdsOpenTheirKpkNames)
{
    TestDevice dev;
    // The IDs become names of nine digits. 42 is padded with zeros, and 1234567890 loses its
    // leading digit, leaving 234567890.
    dev.alias("KPKID:000000042", dir.file("a.bin"));
    dev.alias("KPKID:234567890", dir.file("a.bin"));
    NameRecordingKpk kpk(heap.get(), &dev);
    char buf[100];
    KelError e;
    loader->Load(&kpk, 42, buf, 100, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(settle(), KelFsLoader::STATUS_COMPLETE);
    EXPECT_EQ(std::string(buf, 100), data);
    // The ID form takes a range as well: 8 bytes from offset 5, that is bytes 5 to 12 of a.bin.
    loader->Load(&kpk, 1234567890u, 5, 8, buf, 8, e);
    EXPECT_EQ(settle(), KelFsLoader::STATUS_COMPLETE);
    EXPECT_EQ(std::string(buf, 8), data.substr(5, 8));
    // Comparing the whole list also shows that each load opened its name once and in order.
    EXPECT_EQ(dev.paths(), (std::vector<std::string>{"KPKID:000000042", "KPKID:234567890"}));
}

TEST_F(LoaderTest, StopClearsTheLoadSize)
{
    char buf[100];
    KelError e;
    loader->Load(manager, "a.bin", buf, 100, e);
    EXPECT_EQ(settle(), KelFsLoader::STATUS_COMPLETE);
    EXPECT_EQ(loader->GetLoadSize(e), 100);
    // Stopping after completion discards the result: the status changes from complete to stopped
    // and the 100 bytes are no longer reported.
    loader->Stop(e);
    EXPECT_EQ(loader->GetStatus(e), KelFsLoader::STATUS_STOPPED);
    EXPECT_EQ(loader->GetLoadSize(e), 0);
}

TEST_F(LoaderTest, StopWhileQueuedSettlesStopped)
{
    TestDevice dev;
    KelFsReaderStandard* holder = holdWorker(dev, dir.file("a.bin"));
    KelError e;
    char buf[100];
    memset(buf, '#', sizeof(buf));
    loader->Load(manager, "a.bin", buf, 100, e);
    loader->Stop(e);
    // Stopped is reported while the worker is still held, so Stop does not depend on the queued
    // work being reached first.
    EXPECT_EQ(loader->GetStatus(e), KelFsLoader::STATUS_STOPPED);
    EXPECT_EQ(loader->GetLoadSize(e), 0);
    dev.release();
    // Checked after the release, since a load that was only marked as stopped could still have
    // filled the buffer then.
    EXPECT_EQ(std::string(buf, 100), std::string(100, '#'));
    holder->Destroy(e);
}

TEST_F(LoaderTest, MissingFileEndsInError)
{
    char buf[10];
    KelError e;
    loader->Load(manager, "missing.bin", buf, 10, e);
    // The missing file does not make Load fail; the error is seen only through the status.
    EXPECT_EQ(e, 0);
    EXPECT_EQ(settle(), KelFsLoader::STATUS_ERROR);
}

TEST_F(LoaderTest, BadArgumentsStartNothing)
{
    char buf[16];
    KelError e;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The lambdas capture e by reference, so the loop below can read the result of each call. Size
    // 17 against a buffer of 16 is the smallest read that does not fit.
    const Case cases[] = {
        {[&] { loader->Load(manager, "a.bin", 0, -2, buf, 16, e); }, "E2007030501:Invalid parameter is passed."},
        {[&] { loader->Load(manager, "a.bin", 0, 17, buf, 16, e); },
         "E2007030502:The buffer size is smaller than the reading size."},
        {[&] { loader->Load(nullptr, "a.bin", buf, 16, e); }, "E2007030311:Null pointer is passed."},
        {[&] { loader->Load(manager, nullptr, buf, 16, e); }, "E2007030311:Null pointer is passed."},
        {[&] { loader->Load(manager, "a.bin", nullptr, 16, e); }, "E2007030311:Null pointer is passed."},
        {[&] { loader->Load(manager, "a.bin", -1, 4, buf, 16, e); }, "E2007030312:Invalid parameter is passed."},
        {[&] { loader->Load(manager, "a.bin", buf, -1, e); }, "E2007030312:Invalid parameter is passed."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, because several cases share a message and the count must be
        // exactly 1.
        errors.clear();
        c.call();
        EXPECT_EQ(e, -2) << c.message;
        EXPECT_EQ(errors.count(c.message), 1u) << c.message;
        // A refused load leaves the loader stopped, so the next case does not run into a load in
        // progress.
        EXPECT_EQ(loader->GetStatus(e), KelFsLoader::STATUS_STOPPED);
    }
}

TEST_F(LoaderTest, SettingsReachTheReaders)
{
    KelError e;
    EXPECT_EQ(loader->GetPriority(e), 8);
    EXPECT_EQ(loader->GetReadUnitSize(e), 1048576);
    std::string big = fstest::bytes(4096, 6);
    dir.write("big.bin", big);
    TestDevice dev;
    // The loader already exists from SetUp, yet its reads go to dev, so setting the default before
    // Load is early enough.
    KelFsReaderStandard::SetDefaultIoInterface(&dev, e);
    loader->SetPriority(12, e);
    // 4096 bytes in units of 1024 make the 4 reads counted below.
    loader->SetReadUnitSize(1024, e);
    std::vector<char> buf(4096);
    loader->Load(manager, "big.bin", buf.data(), 4096, e);
    EXPECT_EQ(settle(), KelFsLoader::STATUS_COMPLETE);
    // dev is local to the test, so it is taken out as the default as soon as the load has settled.
    KelFsReaderStandard::SetDefaultIoInterface(nullptr, e);
    EXPECT_EQ(std::string(buf.data(), 4096), big);
    std::vector<TestDevice::ReadCall> calls = dev.reads();
    ASSERT_EQ(calls.size(), 4u);
    for (const TestDevice::ReadCall& c : calls)
        EXPECT_EQ(c.size, 1024);
    // A unit of 0 is refused with -2 and the earlier 1024 stays in force.
    loader->SetReadUnitSize(0, e);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(loader->GetReadUnitSize(e), 1024);
}

TEST(FsLoaderClassTest, ClassStopDestroysTheLoadersLeft)
{
    KelErrCapture errors;
    TestKelHeap heap(65536, true);
    KelError e;
    KelFsLoaderCommon::Initialize(e);
    // Measured after the class start, so only what the two loaders take is counted.
    uint32_t before = heap.used();
    ASSERT_NE(KelFsLoader::Create(heap.get(), e), nullptr);
    ASSERT_NE(KelFsLoader::Create(heap.get(), e), nullptr);
    // The loaders are not kept or destroyed by the test; the class stop has to give back their
    // memory. Unlike the manager classes, it does so without a warning.
    KelFsLoaderCommon::Finalize(e);
    EXPECT_EQ(heap.used(), before);
    EXPECT_EQ(errors.size(), 0u);

    // A failed allocation is reported but leaves the error at 0.
    TestKelHeap tiny(128, true);
    ASSERT_NE(tiny.get(), nullptr);
    EXPECT_EQ(KelFsLoader::Create(tiny.get(), e), nullptr);
    EXPECT_EQ(e, 0);
    std::vector<std::string> m = errors.messages();
    // rfind with position 0 tests whether the message starts with the code, so the text after it
    // may vary.
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const std::string& s) { return s.rfind("E2007022101:", 0) == 0; }),
              1);
}

}  // namespace
