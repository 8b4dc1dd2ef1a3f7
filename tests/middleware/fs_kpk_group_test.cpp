/*
 * Loads a whole group of contents through KelFsGroupLoader from an archive written to disk and
 * mounted by a manager. mount() installs the recording TestDevice and builds the archive; a test
 * then creates a loader, starts LoadBulk and polls with finish() until the status leaves LOADING.
 * The entries filled by LoadBulk hold the buffer addresses to compare with the stored bytes, and
 * the device's read log shows how many requests were made. A call's result is also left in the
 * KelError argument, where -1 marks a refusal.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "middleware/fs/kelfs_group_loader.h"
#include "tests/middleware/fs_kpk_test_helpers.h"

namespace {

using fstest::KpkFsTest;
using fstest::pattern;
using fstest::TestDevice;
typedef KelFsManagerKpk::GroupFileInfo Entry;

// One group "G" of three uncompressed contents stored back to back at 32;
// the attribute's alignment decides whether they lie back to back in the
// buffer too.
class KpkGroupLoaderTest : public KpkFsTest {
protected:
    void TearDown() override
    {
        KelError e;
        // The manager goes before the default device is reset, while the device it was mounted
        // through is still in place.
        if (manager != nullptr)
            manager->Destroy(e);
        KelFsReaderStandard::SetDefaultIoInterface(nullptr, e);
        KpkFsTest::TearDown();
    }
    void mount(uint16_t attributeAlign, const std::string& dirName = "")
    {
        KpkWriter w;
        w.header.align = 32;
        w.header.sorted = 1;
        w.contents = {{dirName, "A.BIN", pattern(100, 1)}, {dirName, "B.BIN", pattern(200, 2)},
                      {dirName, "C.BIN", pattern(300, 3)}};
        w.withGtoc = true;
        w.groups = {{"", 0, -1}, {"G", 0, 1}};
        // Row 1 is G's single attribute row with 3 members from row 2; rows 2, 3 and 4 chain to
        // contents 0, 1 and 2.
        w.fileRows = {{0, 0, 0, 0}, {0, 0, -2, 3}, {0, 3, 0, 2}, {0, 4, 1, 3}, {0, 0, 2, 4}};
        w.attrs = {{"DEFAULT", attributeAlign}};
        archive = w.build();
        KelError e;
        // Set before mounting, so that the archive is read through the recording device.
        KelFsReaderStandard::SetDefaultIoInterface(&dev, e);
        path = writeArchive(archive.bytes);
        manager = mounted(path);
    }
    std::vector<uint8_t> content(int row)
    {
        auto at = archive.bytes.begin() + (long)archive.contentPositions[row];
        // Relies on mount() giving row n a size of (n + 1) * 100 bytes.
        return std::vector<uint8_t>(at, at + (row + 1) * 100);
    }
    // Reads of the archive's content area by the device since mark.
    int contentReads(size_t mark)
    {
        int n = 0;
        auto reads = dev.reads();
        // Reads below the first content's offset are left out, so table reads do not count.
        for (size_t i = mark; i < reads.size(); i++)
            n += reads[i].offset >= (long long)archive.contentPositions[0];
        return n;
    }
    // Polls the load to its end, recording each new loaded count.
    int finish(KelFsGroupLoader* g, std::vector<int>* counts)
    {
        KelError e;
        int s = KelFsGroupLoader::STATUS_LOADING;
        fstest::waitFor([&] {
            // The status is taken before the count, so the count recorded last belongs to the
            // final status.
            s = g->GetStatus(e);
            int n = g->GetLoadedFiles(e);
            if (counts->empty() || counts->back() != n)
                counts->push_back(n);
            return s != KelFsGroupLoader::STATUS_LOADING;
        });
        return s;
    }

    TestDevice dev;
    KpkArchive archive;
    std::string path;
    KelFsManagerKpkCommon* manager = nullptr;
};

TEST_F(KpkGroupLoaderTest, BackToBackContentsLoadWithOneRequest)
{
    mount(32);
    KelError e;
    KelFsGroupLoader* g = manager->CreateGroupLoader("G", "DEFAULT", e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumberOfGroupFiles(e), 3);
    // The 100 and 200 bytes round up to 128 and 224, so C starts at 352 and ends at 652; 32 more
    // leave room to align the buffer's start. The 684 given to LoadBulk is exactly this total.
    EXPECT_EQ(g->GetTotalGroupDataSize(e), 352 + 300 + 32);
    std::vector<uint8_t> buffer(1024, 0xCC);
    Entry entries[4];
    size_t mark = dev.reads().size();
    ASSERT_EQ(g->LoadBulk(buffer.data(), 684, entries, 4, e), 3);
    std::vector<int> counts;
    ASSERT_EQ(finish(g, &counts), KelFsGroupLoader::STATUS_COMPLETE);
    // The count jumps from 0 to 3 because a single request covers all three contents.
    EXPECT_EQ(counts, (std::vector<int>{0, 3}));
    EXPECT_EQ(contentReads(mark), 1);
    for (int i = 0; i < 3; i++) {
        uint8_t* at = (uint8_t*)(uintptr_t)entries[i].location;
        EXPECT_EQ(std::vector<uint8_t>(at, at + entries[i].size), content(i)) << i;
    }
    EXPECT_EQ(entries[1].location - entries[0].location, 128u);
    EXPECT_EQ(g->GetGroupFileInfoIndex(entries, 3, "B.BIN", e), 1);
    EXPECT_EQ(g->GetGroupFileInfoIndex(nullptr, 3, "B.BIN", e), -1);
    EXPECT_EQ(e, -1);
    manager->DestroyGroupLoader(g, e);
    EXPECT_EQ(e, 0);
}

TEST_F(KpkGroupLoaderTest, SecondLoadBulkDuringALoadIsRefused)
{
    mount(32);
    KelError e;
    KelFsGroupLoader* g = manager->CreateGroupLoader("G", "DEFAULT", e);
    std::vector<uint8_t> buffer(1024), other(1024, 0x55);
    Entry entries[4], otherEntries[4];
    // Keeps the device's worker busy, so the load cannot finish before dev.release() and the
    // second LoadBulk surely meets a running one.
    KelFsReaderStandard* holder = holdWorker(dev, path);
    ASSERT_EQ(g->LoadBulk(buffer.data(), 1024, entries, 4, e), 3);
    g->GetStatus(e);
    EXPECT_EQ(g->LoadBulk(other.data(), 1024, otherEntries, 4, e), -1);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(g->GetStatus(e), KelFsGroupLoader::STATUS_LOADING);
    dev.release();
    std::vector<int> counts;
    ASSERT_EQ(finish(g, &counts), KelFsGroupLoader::STATUS_COMPLETE);
    EXPECT_EQ(g->GetLoadedFiles(e), 3);
    // The refused call must not have redirected the load: the data is still in the first buffer,
    // and the second keeps its fill.
    uint8_t* last = (uint8_t*)(uintptr_t)entries[2].location;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 300), content(2));
    EXPECT_EQ(other, std::vector<uint8_t>(1024, 0x55));
    // The holder's own read has to end before the reader is destroyed.
    waitRead(holder);
    holder->Destroy(e);
}

TEST_F(KpkGroupLoaderTest, PoolOfOneLoaderLoadsOneRequestAtATime)
{
    // Contents are stored 32-aligned but must lie 2048 apart in the buffer, so one read cannot
    // place them and each needs its own request.
    mount(2048);
    KelError e;
    KelFsGroupLoaderCommon* g = static_cast<KelFsGroupLoaderCommon*>(manager->CreateGroupLoader("G", "DEFAULT", e));
    g->LimitPool(1);
    std::vector<uint8_t> buffer(4 * 2048);
    Entry entries[3];
    size_t mark = dev.reads().size();
    ASSERT_EQ(g->LoadBulk(buffer.data(), (long long)buffer.size(), entries, 3, e), 3);
    std::vector<int> counts;
    ASSERT_EQ(finish(g, &counts), KelFsGroupLoader::STATUS_COMPLETE);
    // With one loader in the pool a request must finish before the next starts, so every step of
    // the count is seen.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(contentReads(mark), 3);
    for (int i = 0; i < 3; i++) {
        uint8_t* at = (uint8_t*)(uintptr_t)entries[i].location;
        EXPECT_EQ(entries[i].location % 2048, 0u);
        EXPECT_EQ(std::vector<uint8_t>(at, at + entries[i].size), content(i)) << i;
    }
}

TEST_F(KpkGroupLoaderTest, LoadsThatCannotFitAreRefused)
{
    mount(32);
    KelError e;
    KelFsGroupLoader* g = manager->CreateGroupLoader("G", "DEFAULT", e);
    std::vector<uint8_t> buffer(1024, 0xCC);
    Entry entries[4];
    // 600 is less than the 652 bytes the members span even in an aligned buffer.
    EXPECT_EQ(g->LoadBulk(buffer.data(), 600, entries, 4, e), -1) << "the last member ends at 652";
    EXPECT_EQ(e, -1);
    EXPECT_EQ(g->GetStatus(e), KelFsGroupLoader::STATUS_ERROR);
    EXPECT_EQ(g->GetLoadedFiles(e), 0);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(g->LoadBulk(buffer.data(), 1024, entries, 2, e), -1) << "more members than entries";
    EXPECT_EQ(errors.count("E200805140:Number of loading files is zero."), 1u);
    EXPECT_EQ(g->LoadBulk(nullptr, 1024, entries, 4, e), -1);
    EXPECT_EQ(errors.count("E200804283:buffer is NULL."), 1u);
    // None of the refused loads may have written to the buffer.
    EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0xCC));
    KelFsGroupLoaderCommon::Destroy(nullptr, e);
    EXPECT_EQ(e, -1);
}

TEST_F(KpkGroupLoaderTest, JoinedPathsLongerThanTheWorkBufferAreRefused)
{
    // The joined path has 250 + 1 + 5 = 256 characters before its terminator.
    mount(32, std::string(250, 'D'));
    KelError e;
    KelFsGroupLoader* g = manager->CreateGroupLoader("G", "DEFAULT", e);
    std::vector<uint8_t> buffer(1024);
    Entry entries[4];
    ASSERT_EQ(g->LoadBulk(buffer.data(), 1024, entries, 4, e), 3);
    // LoadBulk accepts the group; the path error shows up later, in the status.
    EXPECT_EQ(g->GetStatus(e), KelFsGroupLoader::STATUS_ERROR);
    EXPECT_EQ(errors.count("E200805291:Path of a group file is too long."), 1u);
}

}  // namespace
