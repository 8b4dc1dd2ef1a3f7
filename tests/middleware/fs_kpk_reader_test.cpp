/*
 * Reads archive contents through the KPK reader and compares them with the bytes that went into
 * the archive. Each test mounts an archive, creates a reader from the manager, then opens and
 * reads while polling each asynchronous step to its end. Contents are named by path or by a KPKID
 * name. Compressed ones are expanded in the caller's buffer before the read counts as complete.
 * The manager belongs to the fixture, while the tests destroy their own readers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "middleware/fs/kelfs_reader_kpk.h"
#include "tests/middleware/fs_kpk_test_helpers.h"
#include "tests/middleware/llz_encoder.h"

namespace {

using fstest::KpkFsTest;
using fstest::pattern;

// Holds the one manager of a test. It stays null until the test assigns it, and TearDown destroys
// it before the base fixture stops the manager class.
class KpkReaderTest : public KpkFsTest {
protected:
    void TearDown() override
    {
        KelError e;
        if (manager != nullptr)
            manager->Destroy(e);
        KpkFsTest::TearDown();
    }
    KelFsReaderKpk* newReader()
    {
        KelError e;
        KelFsReader* r = manager->CreateReader(e);
        EXPECT_EQ(e, 0);
        // The cast is unchecked and holds because a KPK manager's readers are of this type.
        return static_cast<KelFsReaderKpk*>(r);
    }
    // Opens name, reads size bytes into buffer and polls the read to its end.
    KelFs::Status readAll(KelFsReaderKpk* r, const char* name, void* buffer, long long size)
    {
        KelError e;
        r->Open(name, e);
        // A refused open leaves nothing to wait for. The caller sees the same status whether the
        // open was refused at once or failed later.
        if (e != 0)
            return KelFs::STATUS_ERROR;
        if (waitOpen(r) != KelFs::STATUS_COMPLETE)
            return KelFs::STATUS_ERROR;
        r->Read(buffer, size, e);
        return waitRead(r);
    }

    KelFsManagerKpkCommon* manager = nullptr;
};

TEST_F(KpkReaderTest, KpkIdNamesOpenContentsByTheLow16BitsOfNineDigits)
{
    KpkWriter w;
    // Without a TOC the contents have no names, so the ID is the only way to open them.
    w.withToc = false;
    w.withItoc = true;
    std::vector<uint8_t> c7 = pattern(300, 7), c42 = pattern(5000, 42);
    w.ids = {{7, c7, 300}, {42, c42, 5000}};
    manager = mounted(writeArchive(w.build().bytes));
    // 65578 is 65536 + 42, so its low 16 bits are 42 and both names open the same content.
    for (const char* name : {"KPKID:000000042", "KPKID:000065578"}) {
        SCOPED_TRACE(name);
        KelFsReaderKpk* r = newReader();
        std::vector<uint8_t> got(5000);
        ASSERT_EQ(readAll(r, name, got.data(), (long long)got.size()), KelFs::STATUS_COMPLETE);
        EXPECT_EQ(got, c42);
        KelError e;
        EXPECT_EQ(r->GetFileSize(e), 5000);
        r->Close(e);
        // Closing is asynchronous too, so it is waited for before the reader is destroyed.
        waitClose(r);
        r->Destroy(e);
    }
    // The four cases are a letter among the digits, a minus sign inside them, an ID that isn't in
    // the archive, and ten digits instead of nine. All are refused by Open itself, not by a later
    // status.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"KPKID:00000004x", "E2007061101:Invalidate file ID."},
        {"KPKID:0000-0042", "E2007061101:Invalidate file ID."},
        {"KPKID:000000043", "E2007061101:Invalidate file ID."},
        {"KPKID:0000000420", "E2007061101:Invalidate file ID."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        errors.clear();
        KelFsReaderKpk* r = newReader();
        KelError e;
        r->Open(c.name, e);
        EXPECT_EQ(e, -1);
        EXPECT_EQ(errors.count(c.message), 1u);
        r->Destroy(e);
    }
}

TEST_F(KpkReaderTest, PathBeforeTheMountCompletesIsRefused)
{
    KpkWriter w;
    w.contents = {{"", "A.BIN", pattern(64, 1)}};
    std::string path = writeArchive(w.build().bytes);
    manager = newManager();
    KelError e;
    manager->MountKpkFile(path.c_str(), e);
    // A reader can already be created while the mount is running; only opening a content by path
    // has to wait.
    KelFsReaderKpk* r = newReader();
    r->Open("A.BIN", e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007111510:Inside file is opened before KPK file is mounted."), 1u);
    ASSERT_EQ(waitMount(manager), KelFsManagerKpk::MOUNT_STATUS_MOUNTED);
    // The refused open leaves the reader usable. After the mount a wrong name gives a different
    // error, and the same reader then opens A.BIN.
    r->Open("nothere.bin", e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007021501:\"%s\" not found in KPK file \"%s\"."), 1u);
    r->Open("A.BIN", e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
    r->Destroy(e);
}

TEST_F(KpkReaderTest, CompressedContentCompletesOnlyAfterInPlaceExpansion)
{
    std::vector<uint8_t> plain(20000);
    // A short cycle of small values, at most 12 + 2 = 14, so the data is repetitive enough to
    // shrink. The assertion below makes sure it did.
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = (uint8_t)((i / 7) % 13 + (i % 3));
    std::vector<uint8_t> packed = llzCompress(plain);
    ASSERT_LT(packed.size(), plain.size());
    KpkWriter w;
    // PACKED.BIN comes second, so it does not start at the front of the archive, and it declares
    // the 20000 unpacked bytes.
    w.contents = {{"", "PLAIN.BIN", pattern(100, 1)}, {"", "PACKED.BIN", packed, (uint32_t)plain.size()}};
    KpkArchive a = w.build();
    manager = mounted(writeArchive(a.bytes));
    KelFsReaderKpk* r = newReader();
    KelError e;
    r->Open("packed.bin", e);
    ASSERT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
    EXPECT_EQ(r->GetFileSize(e), (long long)plain.size());
    long long o = -1, s = -1;
    // The range is seen from the content: offset 0 is its first byte, and the size is the packed
    // length although GetFileSize reports the unpacked one.
    r->GetRange(&o, &s, e);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(s, (long long)packed.size());
    EXPECT_EQ(r->GetExpansionState(), KelFsReaderKpk::EXPAND_PENDING);

    // Needs room for the full unpacked size, because the packed bytes are read into it and
    // expanded in place.
    std::vector<uint8_t> buffer(plain.size());
    r->Read(buffer.data(), (long long)buffer.size(), e);
    KelFs::Status st = KelFs::STATUS_BUSY;
    ASSERT_TRUE(fstest::waitFor([&] {
        st = r->GetReadStatus(e);
        // Checked inside the poll to catch the first moment the status says complete; a check
        // after the loop could not tell whether expansion was finished by then.
        if (st == KelFs::STATUS_COMPLETE) {
            EXPECT_EQ(r->GetExpansionState(), KelFsReaderKpk::EXPAND_DONE) << "complete only after expansion";
        }
        return st != KelFs::STATUS_BUSY;
    }));
    ASSERT_EQ(st, KelFs::STATUS_COMPLETE);
    EXPECT_EQ(buffer, plain);
    // The read size counts the bytes taken from the archive, not the 20000 that expansion
    // produced.
    EXPECT_EQ(r->GetReadSize(e), (long long)packed.size());

    // A scatter read leaves no expansion target: the stored bytes arrive as they are.
    std::vector<uint8_t> scattered(plain.size(), 0);
    KelFsReader::BufferSegment seg = {scattered.data(), (long long)scattered.size()};
    // The first read moved the position on, so the second has to go back to the start of the
    // content.
    r->Seek(0, KelFs::SEEK_ORIGIN_BEGIN, e);
    r->ReadScatter(&seg, 1, e);
    ASSERT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), scattered.begin()));
    EXPECT_EQ(r->GetExpansionState(), KelFsReaderKpk::EXPAND_PENDING);
    r->Destroy(e);
}

TEST_F(KpkReaderTest, UnsupportedVersionRefusesExpansion)
{
    std::vector<uint8_t> plain(4000, 'x');
    std::vector<uint8_t> packed = llzCompress(plain);
    KpkWriter w;
    // The archive still mounts with this version, as mounted() expects. The refusal comes only
    // when the compressed content is used.
    w.header.version = 1;
    w.contents = {{"", "PACKED.BIN", packed, (uint32_t)plain.size()}};
    manager = mounted(writeArchive(w.build().bytes));
    KelFsReaderKpk* r = newReader();
    std::vector<uint8_t> buffer(plain.size());
    EXPECT_EQ(readAll(r, "PACKED.BIN", buffer.data(), (long long)buffer.size()), KelFs::STATUS_ERROR);
    EXPECT_EQ(errors.count("E200706270:This KPK file is not supported."), 1u);
    KelError e;
    r->Destroy(e);
}

TEST_F(KpkReaderTest, MemoryOpenIsRefusedAndSetRangeKeepsTheContentStart)
{
    KpkWriter w;
    w.contents = {{"", "A.BIN", pattern(64, 1)}, {"", "B.BIN", pattern(64, 2)}};
    KpkArchive a = w.build();
    manager = mounted(writeArchive(a.bytes));
    KelFsReaderKpk* r = newReader();
    KelError e;
    char mem[4];
    r->Open(mem, 4, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007030550:This interface is available only on memory file system."), 1u);
    r->Open("A.BIN", e);
    ASSERT_EQ(waitOpen(r), KelFs::STATUS_COMPLETE);
    // Runs from the start of A.BIN to the end of B.BIN: the distance between the two starts plus
    // the 64 bytes of B.BIN.
    long long width = (long long)(a.contentPositions[1] - a.contentPositions[0]) + 64;
    // The offset 12345 is ignored and only the size takes effect. The read therefore begins at
    // A.BIN and goes on past its 64 bytes into whatever follows in the archive.
    r->SetRange(12345, width, e);
    std::vector<uint8_t> got((size_t)width);
    r->Read(got.data(), width, e);
    ASSERT_EQ(waitRead(r), KelFs::STATUS_COMPLETE);
    std::vector<uint8_t> expect(a.bytes.begin() + (long)a.contentPositions[0],
                                a.bytes.begin() + (long)a.contentPositions[0] + width);
    EXPECT_EQ(got, expect);
    r->Destroy(e);
}

}  // namespace
