/*
 * Checks how full paths are built from a base path, and how open files are found again for
 * sharing. A relative path goes below the base, a rooted one takes just the drive of the base, and
 * one with a device name in front passes unchanged. The list tests put items owned by the fixture
 * on a class-wide list and look them up by path, mode, access and device. Since the list links the
 * items themselves, each must be taken off before it goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "middleware/fs/kelfs_file_info_list.h"
#include "middleware/fs/kelfs_path.h"
#include "tests/middleware/base_test_helpers.h"

namespace {

TEST(FsPathTest, RelativePathsGoBelowTheBase)
{
    KelFsPath p;
    KelError e;
    // A missing final slash is added and counted: "data" has 4 characters, the stored base 5.
    p.SetBasePath("data", e);
    EXPECT_EQ(e, 0);
    EXPECT_STREQ(p.GetBasePath(e), "data/");
    EXPECT_EQ(p.GetBaseLength(), 5);
    EXPECT_EQ(p.GetDrivePosition(), 0);
    char out[256];
    p.GetFullPath("se/a.kdx", out, sizeof(out), e);
    EXPECT_EQ(e, 0);
    EXPECT_STREQ(out, "data/se/a.kdx");
    // Dot components are copied as they are, not resolved against the base.
    p.GetFullPath("../x/y", out, sizeof(out), e);
    EXPECT_STREQ(out, "data/../x/y");
    // A final backslash counts as a slash, so nothing is appended.
    p.SetBasePath("c:\\snd\\", e);
    EXPECT_STREQ(p.GetBasePath(e), "c:\\snd\\");
    // Null clears the base, after which relative paths come out unchanged.
    p.SetBasePath(nullptr, e);
    EXPECT_STREQ(p.GetBasePath(e), "");
    EXPECT_EQ(p.GetBaseLength(), 0);
    p.GetFullPath("se/a.kdx", out, sizeof(out), e);
    EXPECT_STREQ(out, "se/a.kdx");
}

TEST(FsPathTest, RootedPathsTakeTheDriveAndDevicePathsStay)
{
    KelFsPath p;
    KelError e;
    p.SetBasePath("c:/root/", e);
    // The position is the index of the colon, 1 in "c:/root/"; 0 stands for a base without a
    // drive.
    EXPECT_EQ(p.GetDrivePosition(), 1);
    char out[256];
    // Only "c:" is taken from the base; its directory "root" is dropped.
    p.GetFullPath("/x.bin", out, sizeof(out), e);
    EXPECT_STREQ(out, "c:/x.bin");
    p.GetFullPath("d:/y.bin", out, sizeof(out), e);
    EXPECT_STREQ(out, "d:/y.bin");
    p.GetFullPath("KPKID:000000042", out, sizeof(out), e);
    EXPECT_STREQ(out, "KPKID:000000042");
    // A colon behind the first slash is no drive, so the rooted path below gets nothing put in
    // front.
    p.SetBasePath("root/c:/", e);
    EXPECT_EQ(p.GetDrivePosition(), 0);
    p.GetFullPath("/x.bin", out, sizeof(out), e);
    EXPECT_STREQ(out, "/x.bin");
}

TEST(FsPathTest, BaseLengthLimitCountsTheFinalSlash)
{
    KelErrCapture errors;
    KelFsPath p;
    KelError e;
    // The limit is 256 characters with the slash. 255 letters and a slash fit as given, 255 bare
    // letters fit once the slash is added, and 256 bare letters would come to 257.
    std::string slashed = std::string(255, 'a') + "/";
    p.SetBasePath(slashed.c_str(), e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(p.GetBaseLength(), 256);
    std::string bare255(255, 'b');
    p.SetBasePath(bare255.c_str(), e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(std::string(p.GetBasePath(e)), bare255 + "/");
    std::string bare256(256, 'c');
    p.SetBasePath(bare256.c_str(), e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007012902:Too long path string."), 1u);
    // A refused base leaves the former one in force.
    EXPECT_EQ(std::string(p.GetBasePath(e)), bare255 + "/");
    std::string slashed257 = std::string(256, 'd') + "/";
    p.SetBasePath(slashed257.c_str(), e);
    EXPECT_EQ(e, -1);
}

// One base and path, the full path they give, and the message expected when the buffer is one byte
// short. The text differs for relative, rooted and device paths.
struct SizeCase {
    const char* base;
    const char* path;
    const char* full;
    const char* message;
};

TEST(FsPathTest, OutputMustHoldThePathAndItsTerminatingZero)
{
    const SizeCase cases[] = {
        {"data", "se/a.kdx", "data/se/a.kdx", "E2007012903:Buffer size is too small to store a full pass."},
        {"c:/root/", "/x.bin", "c:/x.bin", "E2007030271:Buffer size is too small to store a full pass."},
        {"data", "/x.bin", "/x.bin", "E2007030271:Buffer size is too small to store a full pass."},
        {"data", "KPKID:000000042", "KPKID:000000042",
         "E2007030270:Buffer size is too small to store a full pass."},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.path);
        KelErrCapture errors;
        KelFsPath p;
        KelError e;
        p.SetBasePath(c.base, e);
        // "data/se/a.kdx" has 13 characters, so 14 bytes are needed and a size of 13 must be
        // refused.
        int need = (int)strlen(c.full) + 1;
        char out[64];
        // The filler shows each byte written, both in the refused call and behind the end of the
        // accepted one.
        memset(out, '#', sizeof(out));
        p.GetFullPath(c.path, out, need - 1, e);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(errors.count(c.message), 1u);
        // A refusal leaves an empty string and touches nothing else, so a caller who ignores the
        // error never sees half a path.
        EXPECT_EQ(out[0], '\0');
        for (int i = 1; i < (int)sizeof(out); i++)
            ASSERT_EQ(out[i], '#');
        p.GetFullPath(c.path, out, need, e);
        EXPECT_EQ(e, 0);
        EXPECT_STREQ(out, c.full);
        EXPECT_EQ(out[need], '#');
    }
}

TEST(FsPathTest, NullPathOrOutputIsRefused)
{
    KelErrCapture errors;
    KelFsPath p;
    KelError e;
    char out[8];
    p.GetFullPath(nullptr, out, 8, e);
    EXPECT_EQ(e, -2);
    p.GetFullPath("a", nullptr, 8, e);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(errors.count("E2007012901:Null pointer is passed."), 2u);
}

TEST(FsPathTest, FormatIsFoundFromTheFirstComponent)
{
    // 1 needs a colon in the first component with a name before it, so ":a" and "dir/c:x" give 0.
    // 2 is a leading slash of either kind. 3 is a component that is exactly "." or "..", at any
    // depth, so "a/./b" counts but the dots in "a.b/c" and "a.\b" do not.
    const std::pair<const char*, int> cases[] = {
        {"", 0},          {"a.bin", 0},       {"/a", 2},           {"\\a", 2},   {"c:/a", 1},
        {"KPKID:1", 1},   {"dir/c:x", 0},     {"dir\\c:x", 0},     {"./a", 3},   {"../a", 3},
        {"a/./b", 3},     {"a.b/c", 0},       {"a.\\b", 0},        {":a", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(KelFsPath::analyzePathFormat(c.first), c.second) << c.first;
}

// The list is shared by the whole class, so each test starts and stops it. h1 to h3 merely lend
// distinct addresses to serve as handles; nothing is opened.
class FileInfoListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelError e;
        KelFsFileInfoList::Initialize(e);
        ASSERT_EQ(e, 0);
    }
    void TearDown() override
    {
        KelError e;
        // The items are members of the fixture and must not stay linked once it is gone. Some
        // tests add fewer than three, so removal also has to accept an item that is not on the
        // list.
        for (auto* it : {&a, &b, &c})
            KelFsFileInfoList::RemoveFromList(it, e);
        KelFsFileInfoList::Finalize(e);
    }
    static void fill(KelFsFileInfoList::ListItem& it, const char* path, int access, void* h, long long size)
    {
        it.path = path;
        it.mode = KelFs::FILE_MODE_OPEN_EXISTING;
        it.access = (KelFs::FileAccess)access;
        it.handle = h;
        it.size = size;
    }
    KelFsFileInfoList::ListItem a, b, c;
    int h1 = 0, h2 = 0, h3 = 0;
};

TEST_F(FileInfoListTest, EmptyListFindsNothing)
{
    KelError e;
    // Both outputs start with other values, to show that a miss resets them to null and -1. A miss
    // is no error: the code stays 0.
    void* h = &h1;
    long long size = 5;
    char path[] = "data/a.bin";
    EXPECT_EQ(KelFsFileInfoList::GetFileInfo(path, KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ, &h,
                                             &size, e),
              0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(e, 0);
}

TEST_F(FileInfoListTest, FindsTheNewestEntryOfTheSameModeAndAccess)
{
    KelError e;
    // a and b differ in access, a and c only in handle and size, so c can hide a but b cannot.
    fill(a, "data/a.bin", 0, &h1, 10);
    fill(b, "data/a.bin", 1, &h2, 20);
    fill(c, "data/a.bin", 0, &h3, 30);
    KelFsFileInfoList::AddToList(&a, e);
    KelFsFileInfoList::AddToList(&b, e);
    void* h = nullptr;
    long long size = 0;
    EXPECT_EQ(KelFsFileInfoList::GetFileInfo("data/a.bin", KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ,
                                             &h, &size, e),
              1);
    EXPECT_EQ(h, &h1);
    EXPECT_EQ(size, 10);
    // Added last, c now matches before a.
    KelFsFileInfoList::AddToList(&c, e);
    KelFsFileInfoList::GetFileInfo("data/a.bin", KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ, &h,
                                   &size, e);
    EXPECT_EQ(h, &h3);
    KelFsFileInfoList::GetFileInfo("data/a.bin", KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_WRITE, &h,
                                   &size, e);
    EXPECT_EQ(h, &h2);
    EXPECT_EQ(KelFsFileInfoList::GetFileInfo("data/a.bin", KelFs::FILE_MODE_OPEN, KelFs::FILE_ACCESS_READ, &h,
                                             &size, e),
              0);
    EXPECT_EQ(KelFsFileInfoList::GetFileInfo("data/A.bin", KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ,
                                             &h, &size, e),
              0);

    // One entry with the handle is enough here. Once b is removed, the 0 returned says that no
    // entry uses &h2 any more.
    EXPECT_EQ(KelFsFileInfoList::IsShared(&h2, e), 1);
    EXPECT_EQ(KelFsFileInfoList::RemoveAndCheckShared(&b, e), 0);
    EXPECT_EQ(KelFsFileInfoList::IsShared(&h2, e), 0);
    // b now holds the same handle as a, so removing a reports 1: the handle is still in use.
    fill(b, "data/a.bin", 0, &h1, 10);
    KelFsFileInfoList::AddToList(&b, e);
    EXPECT_EQ(KelFsFileInfoList::RemoveAndCheckShared(&a, e), 1);
    // With c gone too, the lookup gets down to b, whose handle is &h1.
    KelFsFileInfoList::RemoveFromList(&c, e);
    KelFsFileInfoList::GetFileInfo("data/a.bin", KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ, &h,
                                   &size, e);
    EXPECT_EQ(h, &h1);
}

TEST_F(FileInfoListTest, SharingNeedsTheSameDevice)
{
    KelError e;
    KelFsIoAnsi other;
    fill(a, "data/a.bin", 0, &h1, 10);
    a.io = KelFsIoInterface::GetDefaultInterface();
    KelFsFileInfoList::AddToList(&a, e);
    // b starts without a handle. Sharing fills in handle and size from a matching entry, and
    // leaves b alone while its device differs.
    fill(b, "data/a.bin", 0, nullptr, 0);
    b.io = &other;
    EXPECT_EQ(KelFsFileInfoList::ShareFileInfo(&b, e), 0);
    EXPECT_EQ(b.handle, nullptr);
    b.io = a.io;
    EXPECT_EQ(KelFsFileInfoList::ShareFileInfo(&b, e), 1);
    EXPECT_EQ(b.handle, &h1);
    EXPECT_EQ(b.size, 10);
    // a still holds &h1 after b has left, hence 1.
    EXPECT_EQ(KelFsFileInfoList::RemoveAndCheckShared(&b, e), 1);
}

}  // namespace
