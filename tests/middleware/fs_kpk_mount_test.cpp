/*
 * Mounts small generated archives and checks what each mount yields, first on the bare core and
 * then through the manager. The core tests call StartAnalyze and step ExecuteServer until the
 * state is complete or error, then look at lookups, read ranges and heap use. The manager tests go
 * through MountKpkFile and poll the mount status instead. Opening is asynchronous, so a file that
 * can't be opened shows up at a later step, not as a refused start. In both groups the contents
 * can be queried only once the mount has completed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "middleware/fs/kelfs_kpkcore.h"
#include "tests/middleware/fs_kpk_test_helpers.h"

namespace {

using fstest::KpkFsTest;
using fstest::pattern;
using fstest::TestDevice;

// Drives a core over the standard manager, the archive read through a
// test device that logs its reads.
class KpkCoreTest : public KpkFsTest {
protected:
    void SetUp() override
    {
        KpkFsTest::SetUp();
        KelError e;
        base = KelFsManagerStandard::Create(heap.get(), e);
        ASSERT_NE(base, nullptr);
        // Set before a test starts a mount, so the reader the core opens through base goes to dev
        // and its reads land in the log that TocIsReadInWholeUnitsOf32Bytes inspects.
        KelFsReaderStandard::SetDefaultIoInterface(&dev, e);
        core = new (heap.get(), KEL_HEAP_TYPE_FIX, "KelKpkCore", 4) KpkCore(heap.get());
    }
    void TearDown() override
    {
        KelError e;
        // The core goes before base because its reader was obtained through that manager.
        delete core;
        base->Destroy(e);
        // dev is a member and dies with the fixture, so it must stop being the process-wide
        // default before then.
        KelFsReaderStandard::SetDefaultIoInterface(nullptr, e);
        KpkFsTest::TearDown();
    }
    // Steps the core until it leaves the busy states.
    int run()
    {
        KelError e;
        // Each poll makes one ExecuteServer step and then looks at the state. The result of
        // waitFor is dropped: a mount that stalls is returned in its busy state and fails the
        // caller's comparison.
        fstest::waitFor([&] {
            core->ExecuteServer(e);
            return core->IsCompleteAnalyze() || core->IsError();
        });
        return core->GetState();
    }
    static KpkArchive archive()
    {
        KpkWriter w;
        // With sorted set, keep the contents below in name order (A.BIN, then DIR/B.BIN) when
        // adding to them.
        w.header.sorted = 1;
        w.contents = {{"", "A.BIN", pattern(100, 1)}, {"DIR", "B.BIN", pattern(300, 2)}};
        return w.build();
    }

    TestDevice dev;
    KelFsManager* base = nullptr;
    KpkCore* core = nullptr;
};

TEST_F(KpkCoreTest, WholeFileAndOffsetOnlyMountsSetNoRange)
{
    KpkArchive a = archive();
    // 4096 filler bytes put the archive in the middle of a larger file, so b.kpk can be mounted
    // only by giving its offset.
    std::vector<uint8_t> file(4096, 0xEE);
    file.insert(file.end(), a.bytes.begin(), a.bytes.end());
    std::string whole = writeArchive(a.bytes), inner = writeArchive(file, "b.kpk");
    // A size of 0 means no range, and the offset is then ignored: the second case passes 4096 but
    // expects 0. Only the third case, with both values, narrows the reader.
    const struct {
        const char* name;
        std::string path;
        unsigned long long offset, size;
        long long expectOffset;
        bool ranged;
    } cases[] = {
        {"whole file", whole, 0, 0, 0, false},
        {"offset without size", whole, 4096, 0, 0, false},
        {"offset and size", inner, 4096, a.bytes.size(), 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(core->StartAnalyze(base, c.path.c_str(), c.offset, c.size), 1);
        // The range is looked at only after the open has finished and before the core takes its
        // first step.
        ASSERT_EQ(waitOpen(core->GetReader()), KelFs::STATUS_COMPLETE);
        KelError e;
        // No case expects an offset of -1, so a GetRange that leaves o unwritten fails the check.
        long long o = -1, s = -1;
        core->GetReader()->GetRange(&o, &s, e);
        EXPECT_EQ(o, c.expectOffset);
        EXPECT_EQ(s, c.ranged ? (long long)c.size : KelFsReaderStandard::RANGE_SIZE_UNLIMITED);
        if (!c.ranged) {
            // The unranged cases are about the range alone. The unfinished mount has to be
            // cancelled, since StartAnalyze refuses to run over one that is still working.
            core->CancelAnalyze();
            continue;
        }
        ASSERT_EQ(run(), KpkCore::STATE_COMPLETE);
        KpkCore::FileInfo info;
        // Stored as DIR and B.BIN, found as dir/b.bin: the lookup ignores case and joins directory
        // and name with a slash.
        ASSERT_EQ(core->GetFileInfo(&info, "dir/b.bin"), 1);
        // Positions count from the start of the host file, not of the archive, so the 4096 filler
        // bytes are added to the place the writer recorded.
        EXPECT_EQ(info.position, 4096 + (long long)a.contentPositions[1]);
        EXPECT_EQ(info.storedSize, 300u);
        EXPECT_EQ(core->GetFileInfo(&info, "c.bin"), 0);
        // info still held 300 from the lookup before. A miss has to clear it, so a caller that
        // ignores the return value doesn't see the old content.
        EXPECT_EQ(info.storedSize, 0u);
    }
}

TEST_F(KpkCoreTest, CompleteMountAnswersLookupsAndHeaderQueries)
{
    KpkWriter w;
    w.contents = {{"", "A.BIN", pattern(100, 1)}};
    w.withItoc = true;
    // 70000 is above 65535, so a size cut to 16 bits would come back as 70000 - 65536 = 4464. The
    // gap between 3 and 42 leaves room for the failed lookup of 5.
    w.ids = {{3, pattern(50, 3), 50}, {42, pattern(70000, 4), 70000}};
    KpkArchive a = w.build();
    // The path string is a temporary that ends with this statement, so the mount, which runs on
    // afterwards, can't rely on the pointer it was given.
    ASSERT_EQ(core->StartAnalyze(base, writeArchive(a.bytes).c_str(), 0, 0), 1);
    EXPECT_EQ(core->IsEnabledToc(), 0) << "not before the mount completes";
    ASSERT_EQ(run(), KpkCore::STATE_COMPLETE);
    EXPECT_EQ(core->IsEnabledToc(), 1);
    EXPECT_EQ(core->IsEnabledId(), 1);
    EXPECT_EQ(core->IsEnabledGtoc(), 0);
    EXPECT_EQ(core->IsSupportedKpkVersion(), 1);
    KpkCore::FileInfo info;
    ASSERT_EQ(core->GetFileInfo(&info, (unsigned short)42), 1);
    EXPECT_EQ(info.storedSize, 70000u);
    EXPECT_EQ(core->GetFileInfo(&info, (unsigned short)5), 0);
    KpkCore::FileInfoDetail d;
    // Details are numbered from 0 over the TOC contents. Index 0 is A.BIN and index 1 is already
    // out of range, although the archive also holds two contents known by ID.
    ASSERT_EQ(core->GetFileInfoDetails(&d, 0), 1);
    EXPECT_STREQ(d.fileName, "A.BIN");
    EXPECT_EQ(d.position, (long long)a.contentPositions[0]);
    EXPECT_EQ(core->GetFileInfoDetails(&d, 1), 0);
    EXPECT_EQ(core->GetNumGroupFiles("", nullptr), -1) << "no GTOC";
    // Cancelling also drops a mount that has completed: the state returns to idle and the name
    // that was in the archive is no longer found.
    core->CancelAnalyze();
    EXPECT_EQ(core->GetState(), KpkCore::STATE_IDLE);
    EXPECT_EQ(core->GetFileInfo(&info, "A.BIN"), 0);
}

TEST_F(KpkCoreTest, TocIsReadInWholeUnitsOf32Bytes)
{
    KpkWriter w;
    w.contents = {{"", "A.BIN", pattern(10, 1)}};
    // 1000 is no multiple of 32: 31 units give 992 and 32 give 1024, so the expected read is 1024
    // bytes.
    w.tweak = [](KpkHeaderFields& h) { h.tocSize = 1000; };
    KpkArchive a = w.build();
    // The real table is far shorter than the declared 1000 bytes. The zeros keep the rounded-up
    // read inside the file, so the mount doesn't fail for lack of data.
    a.bytes.resize(a.bytes.size() + 2048, 0);
    ASSERT_LE(a.header.tocOffset + 1000, a.bytes.size());
    ASSERT_EQ(core->StartAnalyze(base, writeArchive(a.bytes).c_str(), 0, 0), 1);
    ASSERT_EQ(run(), KpkCore::STATE_COMPLETE);
    // Without this flag the test would pass when no read started at the TOC offset, as the size
    // check inside the loop would not run.
    bool seen = false;
    for (const auto& r : dev.reads())
        if (r.offset == (long long)a.header.tocOffset) {
            EXPECT_EQ(r.size, 1024);
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST_F(KpkCoreTest, UnopenableFileFailsAtTheNextStep)
{
    // The start succeeds even though the file doesn't exist, because the open is only requested
    // here.
    ASSERT_EQ(core->StartAnalyze(base, dir.file("missing.kpk").c_str(), 0, 0), 1);
    KelFsReader* r = core->GetReader();
    KelError e;
    ASSERT_EQ(waitOpen(r), KelFs::STATUS_ERROR);
    // The reader already stands in error, and this step is where the core notices it. The core
    // gives the reader up in the same step, so r must not be used from here on.
    core->ExecuteServer(e);
    EXPECT_EQ(core->GetState(), KpkCore::STATE_ERROR);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(core->GetReader(), nullptr);
    // A further step in the error state does not retry; it reports -1 again.
    core->ExecuteServer(e);
    EXPECT_EQ(e, -1);
}

TEST_F(KpkCoreTest, SecondStartWhileMountingIsRefused)
{
    std::string path = writeArchive(archive().bytes);
    ASSERT_EQ(core->StartAnalyze(base, path.c_str(), 0, 0), 1);
    // The refused start must leave the running mount alone, which is why run() below still reaches
    // the complete state.
    EXPECT_EQ(core->StartAnalyze(base, path.c_str(), 0, 0), 0);
    EXPECT_EQ(errors.count("E2007030220:Previous mount process is still working."), 1u);
    ASSERT_EQ(run(), KpkCore::STATE_COMPLETE);
    EXPECT_EQ(core->StartAnalyze(base, path.c_str(), 0, 0), 1) << "a complete mount is dropped first";
    EXPECT_EQ(run(), KpkCore::STATE_COMPLETE);
}

// Every way a mount can fail ends in -1 with the reader gone and the heap
// holding exactly the blocks it held before the start.
TEST_F(KpkCoreTest, FailedMountsEndInErrorAndFreeEverything)
{
    // Tables for the GTOC case; the other cases leave the writer's group fields as they are.
    const std::vector<KpkGroupRow> groups = {{"", 0, -1}, {"G", 0, 1}};
    const std::vector<KpkFileRow> rows = {{0, 0, 0, 0}, {0, 0, -2, 1}, {0, 0, 0, 1}};
    // spoil damages the finished bytes and may be null, while tocSize is applied during the build
    // because it belongs to the header. The oversized TOC declares 1 << 19 = 524288 bytes, and its
    // spoil step grows the file to match, so that the allocation fails rather than the read.
    const struct {
        const char* name;
        bool withToc, withItoc, withGtoc;
        std::function<void(KpkArchive&)> spoil;
        bool missing;
        uint64_t tocSize;  // 0: as written
    } cases[] = {
        {"file missing", true, false, false, nullptr, true, 0},
        {"no magic", true, false, false, [](KpkArchive& a) { a.bytes[3] = 0; }, false, 0},
        {"header cut short", true, false, false, [](KpkArchive& a) { a.bytes.resize(200); }, false, 0},
        {"neither TOC nor ITOC", false, false, false, nullptr, false, 0},
        {"TOC table unreadable", true, false, false,
         [](KpkArchive& a) { a.bytes[a.header.tocOffset + 16] ^= 0xFF; }, false, 0},
        {"TOC outside the file", true, false, false,
         [](KpkArchive& a) { a.bytes.resize(a.header.tocOffset + 20); }, false, 0},
        {"TOC larger than the heap", true, false, false,
         [](KpkArchive& a) { a.bytes.resize(a.header.tocOffset + a.header.tocSize, 0); }, false, 1 << 19},
        {"ITOC table unreadable", true, true, false,
         [](KpkArchive& a) { a.bytes[a.header.itocOffset + 16] ^= 0xFF; }, false, 0},
        {"GTOC table unreadable", true, false, true,
         [](KpkArchive& a) { a.bytes[a.header.gtocOffset + 16] ^= 0xFF; }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KpkWriter w;
        w.contents = {{"", "A.BIN", pattern(10, 1)}};
        w.withToc = c.withToc;
        w.withItoc = c.withItoc;
        if (c.withItoc)
            w.ids = {{3, pattern(50, 3), 50}};
        // Has to be set before build(), which is where the header fields are written out.
        if (c.tocSize != 0)
            w.tweak = [&](KpkHeaderFields& h) { h.tocSize = c.tocSize; };
        w.withGtoc = c.withGtoc;
        if (c.withGtoc) {
            w.groups = groups;
            w.fileRows = rows;
            w.attrs = {{"DEFAULT", 32}};
        }
        KpkArchive a = w.build();
        if (c.spoil)
            c.spoil(a);
        std::string path = c.missing ? dir.file("missing.kpk") : writeArchive(a.bytes);
        // Taken when the core and base already exist and no mount has begun, so any difference
        // afterwards belongs to the mount. Bytes are compared as well as blocks, since an equal
        // count could hide blocks of another size.
        int32_t before = kelHeap_DebugGetUsedBlocks(heap.get());
        uint32_t bytesBefore = heap.used();
        ASSERT_EQ(core->StartAnalyze(base, path.c_str(), 0, 0), 1);
        EXPECT_EQ(run(), KpkCore::STATE_ERROR);
        EXPECT_EQ(core->GetReader(), nullptr);
        EXPECT_EQ(kelHeap_DebugGetUsedBlocks(heap.get()), before);
        EXPECT_EQ(heap.used(), bytesBefore);
    }
}

// The header buffer is the first block a mount takes; with no room for it
// the mount fails and gives back what it took.
TEST_F(KpkCoreTest, MountWithoutRoomForTheHeaderFreesEverything)
{
    KpkWriter w;
    w.contents = {{"", "A.BIN", pattern(10, 1)}};
    std::string path = writeArchive(w.build().bytes);
    int32_t before = kelHeap_DebugGetUsedBlocks(heap.get());
    ASSERT_EQ(core->StartAnalyze(base, path.c_str(), 0, 0), 1);
    // The open has to finish while the heap still has room. The core has not been stepped yet, so
    // the header buffer is not taken before the heap is filled.
    ASSERT_EQ(waitOpen(core->GetReader()), KelFs::STATUS_COMPLETE);
    std::vector<void*> filler;
    // Takes blocks of 128 KiB until none fits, then halves the size, down to 64 bytes. At the end
    // not even a 64-byte request succeeds, so the larger header buffer can't either.
    for (int32_t size = 1 << 17; size >= 64; size /= 2)
        while (void* p = kelHeap_AllocFix(heap.get(), size, "filler", 4))
            filler.push_back(p);
    KelError e;
    // Also stops once the header has been requested, so a mount that wrongly found room fails the
    // state check at once instead of waiting out the poll. The >= relies on the states being
    // numbered in mount order.
    fstest::waitFor([&] {
        core->ExecuteServer(e);
        return core->IsError() || core->GetState() >= KpkCore::STATE_HEADER_REQUESTED;
    });
    EXPECT_EQ(core->GetState(), KpkCore::STATE_ERROR);
    EXPECT_EQ(errors.count("E2007070502:Can not allocate memory."), 1u);
    // The fillers were taken after the baseline count, so they have to go before the blocks are
    // compared.
    for (void* p : filler)
        kelHeap_Free(heap.get(), p);
    EXPECT_EQ(core->GetReader(), nullptr);
    EXPECT_EQ(kelHeap_DebugGetUsedBlocks(heap.get()), before);
}

// Adds nothing to the shared fixture; the separate name groups the manager's tests apart from the
// core's.
class KpkManagerTest : public KpkFsTest {};

TEST_F(KpkManagerTest, CreateReaderBeforeAnyMountFails)
{
    KelFsManagerKpkCommon* m = newManager();
    KelError e;
    // A mount has to be started first, though not finished: the reader tests create a reader while
    // the archive is still mounting.
    EXPECT_EQ(m->CreateReader(e), nullptr);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007030240:CreateReader function has been executed before KPK file is mounted."), 1u);
    // Destroyed by hand, because a manager left over would make the class stop in TearDown report
    // it.
    m->Destroy(e);
}

TEST_F(KpkManagerTest, MissingContentSizeWarnsOnceWithBothPaths)
{
    KpkWriter w;
    // The last field is the unpacked size. With 0 there, GetFileSize still answers 64, the length
    // of the stored data.
    w.contents = {{"D", "A.BIN", pattern(64, 1), 0}};
    std::string path = writeArchive(w.build().bytes);
    KelFsManagerKpkCommon* m = mounted(path);
    KelError e;
    EXPECT_EQ(m->GetFileSize("d/a.bin", e), 64);
    EXPECT_EQ(e, 0);
    // Emptied so that the total of 1 below proves the failed query reported nothing besides the
    // warning.
    errors.clear();
    EXPECT_EQ(m->GetFileSize("nothere.bin", e), -1);
    EXPECT_EQ(e, -1);
    // Messages are captured unformatted, so the %s marks stay in the text and the two strings are
    // checked as parameters.
    const char* warning = "W2008022101:Can not find data in KPK file. (file = %s, data = %s)";
    ASSERT_EQ(errors.count(warning), 1u);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_STREQ((const char*)errors.lastParam(0), path.c_str());
    EXPECT_STREQ((const char*)errors.lastParam(1), "nothere.bin");
    EXPECT_EQ(m->GetPackedFileSize("nothere.bin", e), -1);
    EXPECT_EQ(errors.count(warning), 1u) << "the packed size does not warn";
    m->Destroy(e);
}

TEST_F(KpkManagerTest, MountWithoutBaseMakesOneStandardManagerAndReusesIt)
{
    KpkWriter w;
    w.contents = {{"", "A.BIN", pattern(64, 1)}};
    std::string path = writeArchive(w.build().bytes);
    KelFsManagerKpkCommon* m = mounted(path);
    // mounted() passes a null base here, which makes the manager create a standard manager of its
    // own.
    KelFsManager* own = m->GetOwnStandardManager();
    ASSERT_NE(own, nullptr);
    KelError e;
    // Mounting again over a complete mount is allowed. The same pointer afterwards shows that the
    // first standard manager was kept, not replaced by a second one.
    m->MountKpkFile(path.c_str(), e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(waitMount(m), KelFsManagerKpk::MOUNT_STATUS_MOUNTED);
    EXPECT_EQ(m->GetOwnStandardManager(), own);
    EXPECT_STREQ(m->GetKpkFilePath(e), path.c_str());
    m->Destroy(e);
}

TEST_F(KpkManagerTest, QueriesWaitForTheMount)
{
    KpkWriter w;
    // B.BIN stores 40 bytes and declares 90 unpacked, so the two size queries below must differ.
    w.contents = {{"", "A.BIN", pattern(64, 1)}, {"", "B.BIN", pattern(40, 2), 90}};
    KpkArchive a = w.build();
    std::string path = writeArchive(a.bytes);
    KelFsManagerKpkCommon* m = newManager();
    KelError e;
    m->MountKpkFile(path.c_str(), e);
    // No status poll has run since the mount was started, so the count is not available yet and
    // comes back as -1.
    EXPECT_EQ(m->GetNumberOfContents(e), -1);
    EXPECT_EQ(waitMount(m), KelFsManagerKpk::MOUNT_STATUS_MOUNTED);
    EXPECT_EQ(m->GetNumberOfContents(e), 2);
    EXPECT_EQ(m->GetFileSize("b.bin", e), 90);
    EXPECT_EQ(m->GetPackedFileSize("b.bin", e), 40);
    KelFsManagerKpk::ContentsFileInfo info;
    ASSERT_EQ(m->GetContentsFileInfo(&info, "B.BIN", e), 1);
    EXPECT_EQ(info.storedSize, 40u);
    EXPECT_EQ(info.position, (long long)a.contentPositions[1]);
    EXPECT_EQ(m->GetContentsFileInfo(&info, (unsigned short)1, e), 0) << "no ITOC";
    // A null output gives 0 just as a miss does; the error of -1 tells the two apart from a
    // successful lookup.
    EXPECT_EQ(m->GetContentsFileInfo((KelFsManagerKpk::ContentsFileInfo*)nullptr, (unsigned short)1, e), 0);
    EXPECT_EQ(e, -1);
    KelFsManagerKpk::ContentsFileInfoDetail d;
    ASSERT_EQ(m->GetContentsFileInfoDetails(&d, 1, e), 1);
    EXPECT_STREQ(d.fileName, "B.BIN");
    EXPECT_EQ(m->GetNumberOfGroupFiles("", nullptr, e), -1);
    EXPECT_EQ(e, -1);

    // A new mount drops the old one even when it fails: the count returns to -1 rather than
    // staying at the 2 contents of the first archive.
    m->MountKpkFile(dir.file("missing.kpk").c_str(), e);
    EXPECT_EQ(waitMount(m), KelFsManagerKpk::MOUNT_STATUS_ERROR);
    EXPECT_EQ(m->GetNumberOfContents(e), -1);
    m->Destroy(e);
}

TEST_F(KpkManagerTest, ClassStopDestroysManagersLeft)
{
    KelFsManagerKpkCommon* m = newManager();
    ASSERT_NE(m, nullptr);
    KelError e;
    // m is left alive on purpose and is gone after this call, so the test must not destroy it.
    KelFsManagerKpkCommon::Finalize(e);
    EXPECT_EQ(errors.count("W2007111504:KelFsManagerKpk will be finalized though managers are still active."), 1u);
    // Starts the class again so that the Finalize in TearDown has a start to match.
    KelFsManagerKpkCommon::Initialize(e);
}

}  // namespace
