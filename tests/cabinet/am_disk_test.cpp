/*
 * Tests the disk code that finds, compares, copies and checks release images, using ordinary files
 * in a temporary folder as devices. A writer lays out images, each a boot id header followed by
 * segments, and the tests then open volumes on those files and search them. A search fills the
 * volume's entries, and the check, copy and verify calls work on these entries and their segment
 * flags. Destination entries point into the source volume, so the source is searched first.
 * Results are judged by return codes, by the bytes in the files and by the messages printed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/platform/am_disk.h"
#include "cabinet/platform/am_lib.h"
#include "tests/cabinet/disk_image_writer.h"
#include "tests/common/test_env.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

using testenv::TestImage;

// Returns just what f writes to the error stream. Calls must not be nested, because the test
// framework allows one capture at a time.
template <typename F>
std::string captureStderr(F f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Holds a source and a destination volume, both initialised before use and closed in TearDown even
// if a test never opened them. The destination goes first because its entries point into the
// source. The system root is reset for the test that moves it.
class AmDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        amDiskInit();
        amDiskDebugLevel = 0;
        src.reset(new AM_DISK_VOLUME);
        dst.reset(new AM_DISK_VOLUME);
        amDiskVolumeInit(src.get());
        amDiskVolumeInit(dst.get());
    }
    void TearDown() override
    {
        amDiskVolumeClose(dst.get());
        amDiskVolumeClose(src.get());
        for (int fd : fds)
            close(fd);
        amDiskDebugLevel = 0;
        amDiskExit();
        vhSysSetRoot(nullptr);
    }
    // A device file open for the writer.
    int device(const std::string& name)
    {
        // An existing file keeps its contents, since it is not truncated. Descriptors are kept in
        // the order of the calls, which the copy tests rely on, and TearDown closes them.
        int fd = open(dir.file(name).c_str(), O_RDWR | O_CREAT, 0644);
        fds.push_back(fd);
        return fd;
    }
    // Gives a shorter string if the file ends early and an empty one beyond its end, so a file
    // that is too short fails a comparison with full-length data.
    std::string bytesAt(const std::string& name, uint64_t offset, size_t size)
    {
        std::string all;
        EXPECT_TRUE(testenv::readFile(dir.file(name), &all));
        return offset < all.size() ? all.substr(offset, size) : "";
    }
    testenv::TempDir dir;
    std::unique_ptr<AM_DISK_VOLUME> src, dst;
    std::vector<int> fds;
};

// The checks run in a fixed order and the first failure is the one reported. The size cases keep
// their old checksum and still report the size, so size is checked before the checksum. To reach
// the later checks, revalidate recomputes the checksum after the change; without it those cases
// would stop at "Crc broken".
TEST_F(AmDiskTest, BootIdValidityChecksInOrderWithMessages)
{
    amDiskDebugLevel = 1;
    struct Case {
        const char* what;
        void (*change)(AM_DISK_BOOTID*);
        bool revalidate;
        const char* message;
    };
    const Case cases[] = {
        {"valid", [](AM_DISK_BOOTID*) {}, false, ""},
        {"size 3000", [](AM_DISK_BOOTID* b) { b->headerSize = 3000; }, false,
         "amDiskBootIdIsValid: Invalid header size.\n"},
        {"size 34816", [](AM_DISK_BOOTID* b) { b->headerSize = 34816; }, false,
         "amDiskBootIdIsValid: Invalid header size.\n"},
        {"crc", [](AM_DISK_BOOTID* b) { b->gameId[0] ^= 1; }, false, "amDiskBootIdIsValid: Crc broken.\n"},
        {"magic", [](AM_DISK_BOOTID* b) { memcpy(b->magic, "ABCD", 4); }, true,
         "amDiskBootIdIsValid: Unknown magic header.\n"},
        {"format", [](AM_DISK_BOOTID* b) { b->format = 1; }, true, "amDiskBootIdIsValid: Unknown header format.\n"},
        {"segments beyond header", [](AM_DISK_BOOTID* b) { b->segmentCount = 97; }, true,
         "amDiskBootIdIsValid: Invalid segment count.\n"},
    };
    for (const Case& c : cases) {
        AM_DISK_BOOTID b = testenv::makeBootId(TestImage());
        c.change(&b);
        if (c.revalidate)
            amDiskBootIdValidate(&b);
        int valid = -1;
        std::string out = captureStderr([&] { valid = amDiskBootIdIsValid(&b); });
        EXPECT_EQ(valid, c.message[0] ? 0 : 1) << c.what;
        EXPECT_EQ(out, c.message) << c.what;
    }
    // An image marked "SKIP" has a valid boot id but counts as control, not as release. Searches
    // depend on this to step over it.
    TestImage control;
    control.magic = "SKIP";
    AM_DISK_BOOTID b = testenv::makeBootId(control);
    EXPECT_EQ(amDiskBootIdIsValid(&b), 1);
    EXPECT_EQ(amDiskBootIdIsControl(&b), 1);
    EXPECT_EQ(amDiskBootIdIsRelease(&b), 0);
}

// Sizes are in bytes or KB but positions in sectors of 512 bytes. A 32768-byte header is 64
// sectors and 2048 KB are 4096, so the image after sector 100 starts at 100 + 64 + 4096 = 4260.
// The last segment holds what is left: 4500 - 4 * 1024 = 404 KB, or 413696 bytes. When the data
// fills it exactly, the size is a full segment and not 0.
TEST_F(AmDiskTest, GeometryOfImagesAndSegments)
{
    AM_DISK_BOOTID b = testenv::makeBootId(TestImage());
    b.headerSize = 32768;
    b.imageSizeKB = 2048;
    EXPECT_EQ(amDiskBootIdGetNextSectorNo(&b, 100), 4260u);
    b.segmentCount = 5;
    b.segmentSizeKB = 1024;
    b.dataSizeKB = 4500;
    EXPECT_EQ(amDiskBootIdGetSegmentSectorNo(&b, 3, 100), 100u + 64 + 3 * 2048);
    EXPECT_EQ(amDiskBootIdGetSegmentSize(&b, 0), 1048576u);
    EXPECT_EQ(amDiskBootIdGetSegmentSize(&b, 4), 413696u);
    b.dataSizeKB = 5120;
    EXPECT_EQ(amDiskBootIdGetSegmentSize(&b, 4), 1048576u);
}

// The last segment has 404 KB of data in a slot of 1024 KB, so 620 KB of zeros must follow.
TEST_F(AmDiskTest, LastSegmentCopyIsFollowedByZeros)
{
    TestImage t;
    t.segments = 5;
    t.segmentKB = 1024;
    t.dataKB = 4500;
    t.imageKB = 5120;
    AM_DISK_BOOTID b = testenv::makeBootId(t);
    int in = device("src.img"), out = device("dst.img");
    std::vector<uint8_t> last = testenv::segmentData(t, 4);
    ASSERT_EQ(last.size(), 413696u);
    testenv::writeAt(in, 0, last.data(), last.size());
    // Filling the destination with 0xAA first proves that the zeros are written and were not there
    // already.
    std::vector<uint8_t> old(1024 * 1024, 0xAA);
    testenv::writeAt(out, 0, old.data(), old.size());
    // The segment functions work from the current file position and do not seek, so both files are
    // rewound before each call.
    ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
    ASSERT_EQ(lseek(out, 0, SEEK_SET), 0);
    EXPECT_EQ(amDiskSegmentCopy(in, out, &b, 4), 0);
    std::string copied = bytesAt("dst.img", 0, 1024 * 1024);
    ASSERT_EQ(copied.size(), 1048576u);
    EXPECT_EQ(memcmp(copied.data(), last.data(), last.size()), 0);
    EXPECT_EQ(copied.substr(413696), std::string(620 * 1024, '\0'));

    ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
    ASSERT_EQ(lseek(out, 0, SEEK_SET), 0);
    EXPECT_EQ(amDiskSegmentIsValidCopy(in, out, &b, 4), 0);
    // Both files still agree, yet the check fails: the data is measured against the boot id's
    // hash, not merely compared between the devices.
    b.md5[4][0] ^= 1;
    ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
    ASSERT_EQ(lseek(out, 0, SEEK_SET), 0);
    EXPECT_EQ(amDiskSegmentIsValidCopy(in, out, &b, 4), -3);
}

// The second boot id updates the first only if it is the same release with a later stamp. The year
// outweighs the remaining stamp bytes, so 2007 loses although stamp[4] is 12. A different
// sub-number is another image and is no update, however late its stamp.
TEST_F(AmDiskTest, ReleaseStampsDecideUpdates)
{
    TestImage a, later;
    later.stamp[4] = 12;
    AM_DISK_BOOTID A = testenv::makeBootId(a), B = testenv::makeBootId(later);
    EXPECT_EQ(amDiskBootIdIsUpdated(&A, &B), 1);
    EXPECT_EQ(amDiskBootIdIsUpdated(&B, &A), 0);
    EXPECT_EQ(amDiskBootIdIsUpdated(&A, &A), 0);
    TestImage earlierYearLaterBytes = later;
    earlierYearLaterBytes.year = 2007;
    AM_DISK_BOOTID C = testenv::makeBootId(earlierYearLaterBytes);
    EXPECT_EQ(amDiskBootIdIsUpdated(&A, &C), 0);
    EXPECT_EQ(amDiskBootIdIsUpdated(&C, &A), 1);
    TestImage otherSub = later;
    otherSub.sub = 1;
    AM_DISK_BOOTID D = testenv::makeBootId(otherSub);
    EXPECT_EQ(amDiskBootIdIsUpdated(&A, &D), 0);
}

// Each header tells where the next image starts, so the search walks the chain from sector 0 until
// a header is not valid. The control image is passed over but counted as skipped. The two releases
// hold 38 KB of data each, 76 KB in total, and a plain search marks their segments valid without
// reading them.
TEST_F(AmDiskTest, PlainSearchSkipsControlImagesAndStopsAtGarbage)
{
    int fd = device("dev.img");
    TestImage control, r0, r1;
    control.magic = "SKIP";
    r1.sub = 1;
    uint32_t sector = testenv::writeImage(fd, 0, control);
    uint32_t second = sector;
    sector = testenv::writeImage(fd, sector, r0);
    uint32_t third = sector;
    sector = testenv::writeImage(fd, sector, r1);
    testenv::writeGarbage(fd, sector);
    testenv::writeImage(fd, sector + 200, r0);  // beyond the garbage: never reached

    amDiskDebugLevel = 1;
    EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amDiskVolumeSearch(src.get(), 0), -1); }),
              "amDiskVolumeSearch: device not open.\n");
    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("dev.img").c_str()), 0);
    std::string out = captureStderr([&] { EXPECT_EQ(amDiskVolumeSearch(src.get(), 0), 0); });
    EXPECT_EQ(src->count, 2);
    EXPECT_EQ(src->skipped, 1);
    EXPECT_EQ(src->entries[0].startSector, second);
    EXPECT_EQ(src->entries[1].startSector, third);
    EXPECT_EQ(src->entries[1].bootId.subRelease, 1);
    EXPECT_EQ(src->entries[0].segmentFlags[9], 1);
    EXPECT_EQ(src->totalKB, 76u);
    EXPECT_NE(out.find("amDiskVolumeSearch: Total 2 release image(s) found.\n"), std::string::npos);
}

// Eleven images are written for a table of ten. Reaching the limit is a success: both searches
// return 0 and keep the first ten entries.
TEST_F(AmDiskTest, SearchesStopAtTenEntries)
{
    int fd = device("dev.img");
    uint32_t sector = 0;
    for (int i = 0; i < 11; i++) {
        TestImage t;
        t.sub = (uint8_t)i;
        sector = testenv::writeImage(fd, sector, t);
    }
    testenv::padTo(fd, sector);
    amDiskDebugLevel = 1;
    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("dev.img").c_str()), 0);
    std::string out = captureStderr([&] { EXPECT_EQ(amDiskVolumeSearch(src.get(), 0), 0); });
    EXPECT_EQ(src->count, AM_DISK_MAX);
    EXPECT_EQ(out,
              "amDiskVolumeSearch: Release reached AM_DISK_MAX(=10).\n"
              "amDiskVolumeSearch: Total 10 release image(s) found.\n");
    amDiskVolumeInit(dst.get());
    ASSERT_EQ(amDiskSrcVolumeOpen(dst.get(), dir.file("dev.img").c_str()), 0);
    out = captureStderr([&] { EXPECT_EQ(amDiskSrcVolumeSearch(dst.get(), "GAME", 1, 0), 0); });
    EXPECT_EQ(dst->count, AM_DISK_MAX);
    EXPECT_NE(out.find("amDiskSrcVolumeSearch: Release reached AM_DISK_MAX(=10).\n"), std::string::npos);
}

// The value -6 says that the chain ended before the table was full, and the entries found remain
// usable. The image of another game is counted as skipped and takes no entry, so sub-number 1 sits
// at index 1 although it is third on the device.
TEST_F(AmDiskTest, SourceSearchSkipsOtherReleasesAndEndsWithMinus6)
{
    int fd = device("dev.img");
    TestImage mine, other, mine1;
    other.game = "ELSE";
    mine1.sub = 1;
    uint32_t sector = testenv::writeImage(fd, 0, mine);
    sector = testenv::writeImage(fd, sector, other);
    sector = testenv::writeImage(fd, sector, mine1);
    testenv::padTo(fd, sector);
    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("dev.img").c_str()), 0);
    EXPECT_EQ(amDiskSrcVolumeSearch(src.get(), "GAME", 1, 0), -6);
    EXPECT_EQ(src->count, 2);
    EXPECT_EQ(src->skipped, 1);
    EXPECT_EQ(amDiskVolumeFind(src.get(), "GAME", 1, 1), &src->entries[1]);
    EXPECT_EQ(amDiskVolumeFind(src.get(), "GAME", 1, 2), nullptr);
}

// The destination holds the source's sub-number 0 with an older stamp and
// nothing valid after it.
TEST_F(AmDiskTest, DestinationSearchPlansCopiesFromTheSource)
{
    // The three source images grow by 8 KB each, 48, 56 and 64 KB, so a start sector worked out
    // from the wrong image would show.
    int in = device("src.img"), out = device("dst.img");
    TestImage s[3];
    uint32_t sector = 0;
    for (int i = 0; i < 3; i++) {
        s[i].sub = (uint8_t)i;
        s[i].stamp[4] = 12;
        s[i].seed = (uint8_t)(10 + i);
        s[i].imageKB = 48 + 8 * i;
        sector = testenv::writeImage(in, sector, s[i]);
    }
    testenv::padTo(in, sector);
    TestImage old;  // sub-number 0 stamped ...11
    uint32_t after = testenv::writeImage(out, 0, old);
    // The padding lets reads after the old image succeed without finding a valid header there.
    testenv::padTo(out, after + 500);

    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("src.img").c_str()), 0);
    EXPECT_EQ(amDiskSrcVolumeSearch(src.get(), "GAME", 1, 0), -6);
    ASSERT_EQ(src->count, 3);
    ASSERT_EQ(amDiskDstVolumeOpen(dst.get(), dir.file("dst.img").c_str()), 0);
    EXPECT_EQ(amDiskDstVolumeSearch(src.get(), dst.get(), "GAME", 1, 0), 0);
    // The search builds a plan in memory. The old image is to be replaced and the two missing ones
    // added, so all three entries have the copy flag set and carry the boot id of their source
    // entry.
    ASSERT_EQ(dst->count, 3);
    EXPECT_EQ(dst->entries[0].startSector, 0u);
    EXPECT_EQ(dst->entries[0].copyFlag, 1);
    EXPECT_EQ(dst->entries[0].source, &src->entries[0]);
    EXPECT_EQ(memcmp(&dst->entries[0].bootId, &src->entries[0].bootId, sizeof(AM_DISK_BOOTID)), 0);
    // Following sectors come from the images as they will be.
    EXPECT_EQ(dst->entries[1].startSector, after);
    // With 4 header sectors and 48 KB, the first image ends at sector 100. The second takes 4 + 2
    // * 56 = 116 sectors, so the third starts at 216.
    EXPECT_EQ(dst->entries[2].startSector, after + 4 + 2 * 56);
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(dst->entries[i].copyFlag, 1);
        EXPECT_EQ(dst->entries[i].source, &src->entries[i]);
        EXPECT_EQ(dst->entries[i].bootId.subRelease, i);
    }

    // The same search without a source stops after the one image it holds.
    std::unique_ptr<AM_DISK_VOLUME> alone(new AM_DISK_VOLUME);
    amDiskVolumeInit(alone.get());
    ASSERT_EQ(amDiskDstVolumeOpen(alone.get(), dir.file("dst.img").c_str()), 0);
    // Without a source there is nothing to compare with, so the old image stays as it is and its
    // copy flag is 0.
    EXPECT_EQ(amDiskDstVolumeSearch(nullptr, alone.get(), "GAME", 1, 0), 0);
    EXPECT_EQ(alone->count, 1);
    EXPECT_EQ(alone->entries[0].copyFlag, 0);
    amDiskVolumeClose(alone.get());
}

class AmDiskCopyTest : public AmDiskTest {
protected:
    // A source device with one release and a destination that holds the
    // same release; both searched.
    void prepare()
    {
        // The source must be created first, because damage() takes descriptor 0 as the source and
        // 1 as the destination.
        int in = device("src.img"), out = device("dst.img");
        uint32_t end = testenv::writeImage(in, 0, image);
        testenv::padTo(in, end);
        end = testenv::writeImage(out, 0, image);
        testenv::padTo(out, end);
        ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("src.img").c_str()), 0);
        ASSERT_EQ(amDiskSrcVolumeSearch(src.get(), "GAME", 1, 0), -6);
        ASSERT_EQ(amDiskDstVolumeOpen(dst.get(), dir.file("dst.img").c_str()), 0);
        ASSERT_EQ(amDiskDstVolumeSearch(src.get(), dst.get(), "GAME", 1, 0), 0);
        ASSERT_EQ(dst->count, 1);
        // The entries are linked even though both devices hold the same release; without a source
        // entry a later repair would return -4.
        ASSERT_EQ(dst->entries[0].source, &src->entries[0]);
    }
    // Counts from the start of the device, so it holds only for an image at sector 0, where
    // prepare() puts it.
    uint64_t segmentOffset(uint32_t s) { return image.headerSize + (uint64_t)s * image.segmentKB * 1024; }
    // Changes one byte inside the segment's data, which is enough to break its hash while the
    // header stays valid.
    void damage(const char* name, uint32_t s)
    {
        uint8_t x = 0xEE;
        testenv::writeAt(fds[std::string(name) == "src.img" ? 0 : 1], segmentOffset(s) + 100, &x, 1);
    }
    TestImage image;
};

// Goes through the whole repair cycle. The check reads the destination and clears the flag of each
// bad segment, the copy rewrites just those, and the verify confirms them. Four bad segments of 4
// KB make 16 KB, listed with neighbours joined as "3, 5-7, ". At debug level 2 the check prints
// the same list, indented.
TEST_F(AmDiskCopyTest, CheckCopyVerifyRepairsExactlyTheDamagedSegments)
{
    prepare();
    for (uint32_t s : {3u, 5u, 6u, 7u})
        damage("dst.img", s);
    EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), 0), 0);
    for (uint32_t s = 0; s < 10; s++)
        EXPECT_EQ(dst->entries[0].segmentFlags[s], (s == 3 || (s >= 5 && s <= 7)) ? 0 : 1) << s;
    EXPECT_EQ(dst->entries[0].invalidSegments, 4u);
    EXPECT_EQ(dst->entries[0].invalidKB, 16u);
    EXPECT_EQ(dst->invalidSegments, 4u);
    EXPECT_EQ(captureStderr([&] { amDiskVolumePrintInvalidSegmentList(dst.get(), 0); }), "3, 5-7, \n");
    amDiskDebugLevel = 2;
    EXPECT_EQ(captureStderr([&] { amDiskVolumeCheckDisk(dst.get(), 0); }), "  3, 5-7, \n");
    amDiskDebugLevel = 0;

    // A changed source segment that the destination holds valid must stay
    // as the destination has it: only invalid segments are copied.
    damage("src.img", 1);
    std::string keep = bytesAt("dst.img", segmentOffset(1), 4096);
    EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), 0);
    EXPECT_EQ(bytesAt("dst.img", segmentOffset(1), 4096), keep);
    for (uint32_t s : {3u, 5u, 6u, 7u})
        EXPECT_EQ(bytesAt("dst.img", segmentOffset(s), 4096), bytesAt("src.img", segmentOffset(s), 4096)) << s;
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst.get(), 0), 0);
    EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), 0), 0);
    EXPECT_EQ(dst->entries[0].invalidSegments, 0u);
    EXPECT_EQ(dst->invalidKB, 0u);
    // With no invalid segment left, copy and verify return 1 to say that there was nothing to do.
    EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), 1);
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst.get(), 0), 1);
}

// Both devices get the same wrong byte in segment 2, so the copy itself succeeds and the two sides
// match. The verify still returns -3 because it tests against the boot id's hash, and the segment
// keeps its invalid flag for another attempt.
TEST_F(AmDiskCopyTest, VerifyFailsWhenTheCopyIsWrong)
{
    prepare();
    damage("dst.img", 2);
    damage("src.img", 2);
    EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), 0), 0);
    EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), 0);
    amDiskDebugLevel = 1;
    std::string out = captureStderr([&] { EXPECT_EQ(amDiskVolumeVerifyDisk(dst.get(), 0), -3); });
    EXPECT_NE(out.find("): verify failed.(err=-3)\n"), std::string::npos);
    EXPECT_EQ(dst->entries[0].segmentFlags[2], 0);
}

// There is one entry, so indexes 1 and -1 are out of range. The missing source gives -4 to copy
// and verify alike.
TEST_F(AmDiskCopyTest, AbortAndRangeAndMissingSource)
{
    prepare();
    EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), 1), -1);
    EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), -1), -1);
    amDiskVolumeInvalidateDiskState(dst.get(), 0);
    dst->entries[0].source = nullptr;
    EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), -4);
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst.get(), 0), -4);
    // The abort request lasts beyond one call: three in a row return 2. It also comes before the
    // test for a missing source, since the source pointer is still null here and -4 no longer
    // appears.
    amDiskVolumeAbort(dst.get());
    EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), 0), 2);
    EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), 2);
    EXPECT_EQ(amDiskVolumeVerifyDisk(dst.get(), 0), 2);
}

TEST_F(AmDiskCopyTest, FailingReadsAndWritesGiveMinus2WithTheSegmentMessage)
{
    prepare();
    // A source that ends inside segment 4.
    ASSERT_EQ(ftruncate(fds[0], (off_t)segmentOffset(4) + 100), 0);
    // Segment 4 must be bad on the destination too, otherwise the copy would skip it and not meet
    // the shortened source, which has just 100 bytes of that segment.
    damage("dst.img", 4);
    EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), 0), 0);
    amDiskDebugLevel = 1;
    std::string out = captureStderr([&] { EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), -2); });
    EXPECT_NE(out.find("amDiskSegmentCopy(fd=" + std::to_string(src->entries[0].descriptor) +
                       "): read failed.(err=-2)\n"),
              std::string::npos);
    EXPECT_NE(out.find("amDiskVolumeCopyDiskEx(fd="), std::string::npos);
    amDiskDebugLevel = 0;
    // The segment is still marked invalid after the failure, so this call tries and fails again,
    // this time without a message.
    EXPECT_EQ(captureStderr([&] { amDiskVolumeCopyDisk(dst.get(), 0); }), "");

    // A destination that refuses writes.
    int readOnly = open(dir.file("dst.img").c_str(), O_RDONLY);
    fds.push_back(readOnly);
    // Reading has to succeed for the write to be reached, so a complete image takes the place of
    // the shortened source. The destination entry then gets a descriptor opened for reading only.
    TestImage full = image;
    int in = device("src2.img");
    testenv::padTo(in, testenv::writeImage(in, 0, full));
    src->entries[0].descriptor = in;
    int saved = dst->entries[0].descriptor;
    dst->entries[0].descriptor = readOnly;
    amDiskDebugLevel = 1;
    out = captureStderr([&] { EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), 0), -2); });
    EXPECT_NE(out.find("amDiskSegmentCopy(fd=" + std::to_string(readOnly) + "): write failed.(err=-2)\n"),
              std::string::npos);
    // The entries get their volumes' own descriptors back, because the swapped ones belong to the
    // fixture's list and are closed from there.
    dst->entries[0].descriptor = saved;
    src->entries[0].descriptor = src->descriptor;
}

// Progress is weighted by data, not by segment count. The first image has 38 KB, nine segments of
// 4 and one of 2, and the second has 18, making 56. A segment counts as done when it is reported,
// and earlier entries count in full: entry 1, segment 0 is 38 + 4 = 42 KB, or 75 percent.
TEST_F(AmDiskTest, ProgressFollowsDoneKilobytes)
{
    int fd = device("dev.img");
    TestImage a, b;
    b.sub = 1;
    b.segments = 5;
    b.dataKB = 18;
    b.imageKB = 24;
    testenv::padTo(fd, testenv::writeImage(fd, testenv::writeImage(fd, 0, a), b));
    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("dev.img").c_str()), 0);
    ASSERT_EQ(amDiskVolumeSearch(src.get(), 0), 0);
    ASSERT_EQ(src->count, 2);
    ASSERT_EQ(src->totalKB, 56u);
    struct Case {
        int entry, segment;
        double doneKB;
    };
    for (const Case& c : {Case{0, 0, 4}, Case{0, 8, 36}, Case{0, 9, 38}, Case{1, 0, 42}, Case{1, 4, 56}}) {
        AM_DISK_PROGRESS p = {-1, -1, -1};
        EXPECT_EQ(amDiskVolumeSetProgress(src.get(), c.entry, c.segment, &p), 0);
        EXPECT_EQ(p.entry, c.entry);
        EXPECT_EQ(p.segment, c.segment);
        EXPECT_FLOAT_EQ(p.percent, (float)(c.doneKB * 100 / 56));
    }
    AM_DISK_PROGRESS p;
    // The second image has segments 0 to 4 and the volume has entries 0 and 1, so these are the
    // first values out of range.
    EXPECT_EQ(amDiskVolumeSetProgress(src.get(), 1, 5, &p), -1);
    EXPECT_EQ(amDiskVolumeSetProgress(src.get(), 2, 0, &p), -1);
    // A check reports its last segment's progress.
    EXPECT_EQ(amDiskVolumeCheckDiskEx(src.get(), 1, &p), 0);
    EXPECT_EQ(p.entry, 1);
    EXPECT_EQ(p.segment, 4);
    EXPECT_FLOAT_EQ(p.percent, 100.0f);
}

// Builds a destination from nothing: append writes the boot id and plans the entry, and the
// segment data follows by copying. Equal image sizes give the same start sectors as on the source,
// 0, 100 and 200.
TEST_F(AmDiskTest, AppendWritesBootIdDeleteZeroesFromTheLastDown)
{
    int in = device("src.img");
    TestImage t[3];
    uint32_t sector = 0;
    for (int i = 0; i < 3; i++) {
        t[i].sub = (uint8_t)i;
        sector = testenv::writeImage(in, sector, t[i]);
    }
    testenv::padTo(in, sector);
    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("src.img").c_str()), 0);
    ASSERT_EQ(amDiskSrcVolumeSearch(src.get(), "GAME", 1, 0), -6);
    int out = device("dst.img");
    testenv::padTo(out, 2000);
    ASSERT_EQ(amDiskDstVolumeOpen(dst.get(), dir.file("dst.img").c_str()), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(amDiskVolumeAppend(dst.get(), &src->entries[i]), 0);
    ASSERT_EQ(dst->count, 3);
    EXPECT_EQ(dst->entries[1].startSector, src->entries[1].startSector);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(amDiskVolumeVerifyBootId(dst.get(), i), 0) << i;
        EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), i), 1) << i;  // planned valid until checked
        EXPECT_EQ(amDiskVolumeCheckDisk(dst.get(), i), 0);
        // The check has now found that the segments do not match the boot id, so the copy that had
        // nothing to do before does real work.
        EXPECT_EQ(amDiskVolumeCopyDisk(dst.get(), i), 0);
        EXPECT_EQ(amDiskVolumeVerifyDisk(dst.get(), i), 0);
    }
    std::string header0 = bytesAt("dst.img", 0, 2048);
    // Deleting entry 1 also removes entry 2 behind it. Both headers are zeroed on the device,
    // while entry 0 keeps its header. The second delete fails with -1 because index 1 no longer
    // exists.
    EXPECT_EQ(amDiskVolumeDelete(dst.get(), 1), 0);
    EXPECT_EQ(dst->count, 1);
    EXPECT_EQ(bytesAt("dst.img", 0, 2048), header0);
    for (int i = 1; i < 3; i++)
        EXPECT_EQ(bytesAt("dst.img", (uint64_t)src->entries[i].startSector * 512, 2048), std::string(2048, '\0'));
    EXPECT_EQ(amDiskVolumeDelete(dst.get(), 1), -1);

    // Clearing the boot id fills 32768 bytes with 0xE0; it then fails to verify.
    EXPECT_EQ(amDiskVolumeClearBootId(dst.get(), 0), 0);
    EXPECT_EQ(bytesAt("dst.img", 0, 32768), std::string(32768, '\xE0'));
    EXPECT_EQ(amDiskVolumeVerifyBootId(dst.get(), 0), -3);
    // Without the copy flag the entry is not part of the plan, so both calls return 1 and do
    // nothing, even though the header on the device is still overwritten.
    dst->entries[0].copyFlag = 0;
    EXPECT_EQ(amDiskVolumeVerifyBootId(dst.get(), 0), 1);
    EXPECT_EQ(amDiskVolumeCopyBootId(dst.get(), 0), 1);
}

TEST_F(AmDiskTest, PaddingFillsBetweenLastSegmentAndNextImage)
{
    int fd = device("dev.img");
    TestImage t;  // 10 segments of 4 KB in an image of 48 KB: 8 KB of padding
    testenv::padTo(fd, testenv::writeImage(fd, 0, t));
    ASSERT_EQ(amDiskDstVolumeOpen(dst.get(), dir.file("dev.img").c_str()), 0);
    ASSERT_EQ(amDiskVolumeSearch(dst.get(), 0), 0);
    // The segments take 10 * 4 = 40 KB after the 2048-byte header, and the image ends at 48 KB, so
    // the fill covers those last 8 KB. The bytes just before and just after must stay 0. The
    // unused end of the last segment's slot, which has 2 KB of data, is not padding.
    EXPECT_EQ(amDiskVolumeClearDiskPadding(dst.get(), 0, 0x77), 0);
    EXPECT_EQ(bytesAt("dev.img", 2048 + 40 * 1024, 8192), std::string(8192, '\x77'));
    EXPECT_EQ(bytesAt("dev.img", 2048 + 40 * 1024 - 1, 1), std::string(1, '\0'));
    EXPECT_EQ(bytesAt("dev.img", 2048 + 48 * 1024, 1), std::string(1, '\0'));
    // An image that ends where its segments end has no padding, which is reported as 1 and not as
    // an error.
    dst->entries[0].bootId.imageSizeKB = 40;
    EXPECT_EQ(amDiskVolumeClearDiskPadding(dst.get(), 0, 0x77), 1);
}

// The boot id file is looked up below a temporary root, so the real "/tmp" is not touched. The
// call makes the subfolder itself but needs "/tmp" to be there. A null pointer gives -1 and a file
// or folder problem -5.
TEST_F(AmDiskTest, BootIdFileBelowTheSystemRoot)
{
    testenv::TempDir root;
    vhSysSetRoot(root.path().c_str());
    AM_DISK_BOOTID b = testenv::makeBootId(TestImage());
    // No "/tmp" below the root: the folder cannot be made.
    EXPECT_EQ(amDiskBootIdWriteTemporary(&b), -5);
    ASSERT_EQ(mkdir(root.file("tmp").c_str(), 0755), 0);
    EXPECT_EQ(amDiskBootIdWriteTemporary(nullptr), -1);
    EXPECT_EQ(amDiskBootIdWriteTemporary(&b), 0);
    std::string file;
    ASSERT_TRUE(testenv::readFile(root.file("tmp/tarqboot/bootid"), &file));
    // Just the first 512 bytes of the boot id are stored, without the segment hashes, so a reader
    // needs a buffer of that size.
    EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(&b), 512));
    uint8_t back[512] = {};
    EXPECT_EQ(amDiskBootIdReadTemporary(back), 0);
    EXPECT_EQ(memcmp(back, &b, 512), 0);
    EXPECT_EQ(amDiskBootIdReadTemporary(nullptr), -1);

    // Writing a control image succeeds but leaves the file empty. Reading then gives -5, the same
    // as for a missing file, so the earlier release's boot id cannot be read back by mistake.
    TestImage control;
    control.magic = "SKIP";
    AM_DISK_BOOTID c = testenv::makeBootId(control);
    EXPECT_EQ(amDiskBootIdWriteTemporary(&c), 0);
    ASSERT_TRUE(testenv::readFile(root.file("tmp/tarqboot/bootid"), &file));
    EXPECT_EQ(file, "");
    EXPECT_EQ(amDiskBootIdReadTemporary(back), -5);

    EXPECT_EQ(amDiskBootIdClearTemporary(), 0);
    EXPECT_FALSE(std::filesystem::exists(root.file("tmp/tarqboot/bootid")));
    EXPECT_EQ(amDiskBootIdReadTemporary(back), -5);
    // Clearing when the file is already gone also succeeds, so callers need not test for it first.
    EXPECT_EQ(amDiskBootIdClearTemporary(), 0);
}

TEST_F(AmDiskTest, OpenFailureAndCloseKeepSharedDevices)
{
    amDiskDebugLevel = 1;
    std::string out = captureStderr(
        [&] { EXPECT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("missing.img").c_str()), -2); });
    // Compares only the start of the message, since the system's own error text after the number
    // may differ between platforms.
    EXPECT_EQ(out.rfind("amDiskVolumeOpen: open failed.(err=2 / ", 0), 0u);
    int fd = device("dev.img");
    testenv::padTo(fd, testenv::writeImage(fd, 0, TestImage()));
    ASSERT_EQ(amDiskSrcVolumeOpen(src.get(), dir.file("dev.img").c_str()), 0);
    ASSERT_EQ(amDiskVolumeSearch(src.get(), 0), 0);
    // The entries share the volume's descriptor, so it must be closed once and then dropped from
    // each entry. The number is kept here to ask the system afterwards: fcntl fails only if the
    // descriptor was really closed. The fixture's own descriptor on the same file is separate and
    // stays open.
    int device = src->descriptor;
    EXPECT_EQ(amDiskVolumeFindDevice(src.get(), device), &src->entries[0]);
    EXPECT_EQ(amDiskVolumeClose(src.get()), 0);
    EXPECT_EQ(src->entries[0].descriptor, -1);
    EXPECT_EQ(fcntl(device, F_GETFD), -1);
}

}  // namespace
