/*
 * Checks how a manager finds file sizes, hands out readers and clears up what is still alive when
 * it, or the whole class, is shut down. The leak tests compare heap.used() before and after, so
 * whatever was taken in between has to be given back. Refusals are checked twice, by the error
 * code and by how often the message was captured.
 */
#include <gtest/gtest.h>

#include <string>

#include "middleware/fs/kelfs_manager_std.h"
#include "middleware/fs/kelfs_reader_std.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

using fstest::FsTest;

class ManagerTest : public FsTest {
protected:
    // The downcast is unchecked: it holds only while both Create overloads return a
    // KelFsManagerStandardCommon. EXPECT is used because fatal assertions need a void function, so
    // a failed creation still returns null to the test.
    KelFsManagerStandardCommon* newManager(const char* dirPath = nullptr)
    {
        KelError e;
        KelFsManager* m = dirPath ? KelFsManagerStandard::Create(heap.get(), dirPath, e)
                                  : KelFsManagerStandard::Create(heap.get(), e);
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(e, 0);
        return static_cast<KelFsManagerStandardCommon*>(m);
    }
};

TEST_F(ManagerTest, FileSizeOfAMissingFileIsMinusOne)
{
    dir.write("se/a.kdx", fstest::bytes(123, 1));
    KelFsManagerStandardCommon* m = newManager(dir.path().c_str());
    // Taken once the manager exists, so the comparison below covers the three size lookups alone.
    uint32_t used = heap.used();
    KelError e;
    EXPECT_EQ(m->GetFileSize("missing.kdx", e), -1);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(m->GetFileSize("se/a.kdx", e), 123);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(m->GetFileSize(dir.file("se/a.kdx").c_str(), e), 123);
    EXPECT_EQ(heap.used(), used);
    m->Destroy(e);
}

TEST_F(ManagerTest, ReadersOpenBelowTheDirectory)
{
    std::string data = fstest::bytes(50, 2);
    dir.write("se/b.bin", data);
    KelFsManagerStandardCommon* m = newManager();
    KelError e;
    // The directory comes with a backslash inside and no slash at its end; the backslash is kept
    // and a '/' is appended.
    m->SetDirectory((dir.path() + "\\se").c_str(), e);
    EXPECT_EQ(std::string(m->GetDirectory(e)), dir.path() + "\\se/");
    KelFsReader* r = m->CreateReader(e);
    ASSERT_NE(r, nullptr);
    r->Open("b.bin", e);
    EXPECT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
    char buf[50];
    r->Read(buf, 50, e);
    EXPECT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(std::string(buf, 50), data);
    r->Destroy(e);

    // A path that does not fit with the directory is refused.
    r = m->CreateReader(e);
    // With the directory in front, 250 characters no longer fit. The open is refused in the call
    // itself, so the status stays NONE instead of becoming ERROR.
    std::string longName(250, 'x');
    r->Open(longName.c_str(), e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007012903:Buffer size is too small to store a full pass."), 1u);
    EXPECT_EQ(r->GetOpenStatus(e), KelFs::STATUS_NONE);
    r->Destroy(e);
    m->Destroy(e);
}

TEST_F(ManagerTest, DestroyingAManagerDestroysItsReadersWithOneWarning)
{
    std::string p = dir.write("c.bin", fstest::bytes(10, 3));
    uint32_t before = heap.used();
    KelFsManagerStandardCommon* m = newManager();
    KelError e;
    KelFsReader* a = m->CreateReader(e);
    KelFsReader* b = m->CreateReader(e);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Open(p.c_str(), e);
    EXPECT_EQ(waitOpen(a), KelFs::STATUS_COMPLETE);
    KelFsReaderStandard* loose = m->CreateReaderStandard(e);
    ASSERT_NE(loose, nullptr);
    // This ends a and b as well, so neither may be touched afterwards. Two live readers still give
    // a single warning.
    m->Destroy(e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(errors.count("W2007111501:KelFsManagerStandard will be released though readers are still active."), 1u);
    // The reader made with CreateReaderStandard was not the manager's.
    loose->Destroy(e);
    EXPECT_EQ(heap.used(), before);
}

TEST_F(ManagerTest, ClassStopDestroysTheManagersLeft)
{
    uint32_t before = heap.used();
    // The pointers are dropped on purpose: Finalize has to find both managers by itself, and it
    // warns once for each.
    newManager();
    newManager();
    KelError e;
    KelFsManagerStandardCommon::Finalize(e);
    EXPECT_EQ(errors.count("W2007111503:KelFsManagerStandard will be finalized though managers are still active."),
              2u);
    EXPECT_EQ(heap.used(), before);
    KelFsManagerStandardCommon::Initialize(e);
    EXPECT_EQ(e, 0);
}

TEST_F(ManagerTest, CreationNeedsAHeap)
{
    KelError e;
    EXPECT_EQ(KelFsManagerStandardCommon::Create(nullptr, e), nullptr);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(errors.count("E2007020110:Null pointer is passed."), 1u);
    // The same null heap gives -1 here but -2 from the inner class.
    EXPECT_EQ(KelFsManagerStandard::Create(nullptr, e), nullptr);
    EXPECT_EQ(e, -1);
    TestKelHeap tiny(256, true);
    EXPECT_EQ(KelFsManagerStandardCommon::Create(tiny.get(), e), nullptr);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(errors.count("E2007020101:Can not allocate memory."), 1u);
}

TEST_F(ManagerTest, CreateReaderFailsWhenTheReaderCannotBeMade)
{
    // Room for a manager but not for endless readers: running out of memory is what ends the loop
    // below.
    TestKelHeap small(1200, true);
    KelError e;
    KelFsManagerStandardCommon* m = KelFsManagerStandardCommon::Create(small.get(), e);
    ASSERT_NE(m, nullptr);
    std::vector<KelFsReader*> made;
    KelFsReader* r;
    while ((r = m->CreateReader(e)) != nullptr)
        made.push_back(r);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006073150:Can not allocate memory."), 1u);
    // Releases the readers in made too; the vector holds bare pointers only.
    m->Destroy(e);
}

}  // namespace
