// Movies and sounds of the data tree: the manifest's archive and sound-list
// rows, the tone archives and their KDX streams, the sound packs' cue
// sheets, the demonstration sound lists, the drawn movie frames, a generated
// movie played to its end by the game's movie manager, and the tree written
// twice giving the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/app/sfd_mgr.h"
#include "game/screens/demo.h"
#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/kdx/kdx_hdr.h"
#include "tests/common/test_env.h"
#include "tests/game/sfd_mgr_fixture.h"
#include "tests/middleware/base_test_helpers.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_media.h"
#include "tools/make_fs/fs_tree.h"

namespace {

// Exercises the generators of the data tree's media mostly in memory: each test asks makefs for
// bytes or a parsed manifest, then reads the result back by its raw layout or through the game's
// own readers, such as KDX_DecodeInfo, KelAuCueSheet, DemoSe_CheckList and the movie manager. The
// last test goes through WriteTree and compares files on disk. The byte reader here takes a value
// in the host's order and checks no bounds, so the tests assert a buffer's size before they read
// offsets and sizes from it.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// A file that can't be opened gives an empty vector, not an error, so a caller has to check for
// emptiness itself.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(FsMediaManifest, ArchiveAndSoundListRowsParseAndBadOnesAreReported) {
    const makefs::Manifest m = makefs::ParseManifest(
        "archive bgm.afs files=69 blocks=150\n"
        "soundlist demo_se.bin frames=90 pack=18 cue=1 every=30\n");
    ASSERT_TRUE(m.errors.empty()) << m.errors.front();
    ASSERT_EQ(m.archives.size(), 1u);
    EXPECT_EQ(m.archives[0].file, "bgm.afs");
    EXPECT_EQ(m.archives[0].files, 69);
    EXPECT_EQ(m.archives[0].blocks, 150);
    ASSERT_EQ(m.soundLists.size(), 1u);
    EXPECT_EQ(m.soundLists[0].file, "demo_se.bin");
    EXPECT_EQ(m.soundLists[0].frames, 90);
    EXPECT_EQ(m.soundLists[0].pack, 18);
    EXPECT_EQ(m.soundLists[0].cue, 1);
    EXPECT_EQ(m.soundLists[0].every, 30);

    // Each row breaks one rule: a missing blocks, zero files, no file name, zero frames, a missing
    // every, a negative pack. A bad row must give exactly one error and add nothing to either
    // list.
    for (const char* bad : {"archive bgm.afs files=69", "archive bgm.afs files=0 blocks=4", "archive files=2 blocks=4",
                            "soundlist a.bin frames=0 pack=1 cue=1 every=1", "soundlist a.bin frames=9 pack=1 cue=1",
                            "soundlist a.bin frames=9 pack=-1 cue=1 every=1"}) {
        const makefs::Manifest b = makefs::ParseManifest(bad);
        ASSERT_EQ(b.errors.size(), 1u) << bad;
        // rfind with position 0 can match only at the start, so this tests for the prefix without
        // searching the rest of the message.
        EXPECT_EQ(b.errors[0].rfind("line 1: ", 0), 0u) << b.errors[0];
        EXPECT_TRUE(b.archives.empty() && b.soundLists.empty()) << bad;
    }
}

TEST(FsMedia, ToneArchiveHoldsOneKdxStreamPerFileOnSectorBoundaries) {
    // More than 24 files are needed, since the repeat check below compares stream 0 with stream
    // 24.
    const int files = 26;
    const int blocks = 20;
    const std::vector<uint8_t> afs = makefs::ToneArchive(files, blocks, 220.0);
    // Covers the table reads below: 26 entries of 8 bytes behind an 8-byte head end at byte 216.
    ASSERT_GE(afs.size(), 2048u);
    // Four bytes are compared, so the literal's closing zero is part of the expected mark.
    EXPECT_EQ(std::memcmp(afs.data(), "AFS", 4), 0);
    EXPECT_EQ(le32(afs, 4), uint32_t(files));
    EXPECT_EQ(afs.size() % 2048, 0u);
    std::vector<std::vector<uint8_t>> streams;
    for (int k = 0; k < files; k++) {
        // Entry k holds an offset and then a size, 8 bytes in all. For k = 1 they are read at
        // bytes 16 and 20.
        const uint32_t at = le32(afs, 8 + 8 * size_t(k));
        const uint32_t size = le32(afs, 12 + 8 * size_t(k));
        ASSERT_EQ(at % 2048, 0u) << k;
        // Has to hold before the copy below, whose iterators would otherwise run past the archive.
        ASSERT_LE(size_t(at) + size, afs.size()) << k;
        // The previous entry's offset and size lie at 8k and 4 + 8k, so for k = 1 at bytes 8 and
        // 12. File 0 has no predecessor; the same sums would read the archive's mark and file
        // count.
        if (k > 0) {
            EXPECT_GE(at, le32(afs, 8 * size_t(k)) + le32(afs, 4 + 8 * size_t(k))) << "files do not overlap";
        }
        const std::vector<uint8_t> kdx(afs.begin() + at, afs.begin() + at + size);
        int32_t hdrlen = 0, rate = 0, total = 0, blksmpl = 0;
        uint8_t type = 0, bits = 0, blksize = 0, nch = 0;
        ASSERT_EQ(KDX_DecodeInfo(kdx.data(), int32_t(kdx.size()), &hdrlen, &type, &bits, &blksize, &nch, &rate,
                                 &total, &blksmpl),
                  0)
            << k;
        EXPECT_EQ(nch, 2) << k;
        EXPECT_EQ(rate, 48000) << k;
        // Each block carries 32 samples, so 20 blocks give 640.
        EXPECT_EQ(total, blocks * 32) << k;
        // Header, the blocks of both channels, then the end code.
        ASSERT_GE(kdx.size(), size_t(hdrlen) + size_t(blocks) * 2 * blksize + 4) << k;
        const size_t end = size_t(hdrlen) + size_t(blocks) * 2 * blksize;
        EXPECT_EQ(kdx[end], 0x80) << k;
        EXPECT_EQ(kdx[end + 1], 0x01) << k;
        streams.push_back(kdx);
    }
    EXPECT_NE(streams[0], streams[1]) << "each file has its own pitch";
    EXPECT_EQ(streams[0], streams[24]) << "pitches repeat after two octaves";
    EXPECT_EQ(makefs::ToneArchive(files, blocks, 220.0), afs) << "the same archive every time";
}

TEST(FsMedia, SoundPackCueSheetHasOneCuePerIdBehindItsHeader) {
    // The ids are neither consecutive nor sorted and include 0, so a lookup by position in the
    // list would not pass.
    const std::vector<int32_t> cues = {0, 25001, 25002, 14000};
    const std::vector<uint8_t> body = makefs::SoundPackBody(cues);
    ASSERT_GE(body.size(), 16u);
    EXPECT_EQ(body.size() % 4, 0u);
    const uint32_t size = le32(body, 4);
    const uint32_t offset = le32(body, 8);
    EXPECT_EQ(offset, 16u);
    ASSERT_LE(size_t(offset) + size, body.size());

    TestKelHeap heap(4 << 20);
    KelError e = KEL_ERR_NONE;
    KelAuCueSheet* sheet = KelAuCueSheet::Create(heap.get(), e);
    ASSERT_NE(sheet, nullptr);
    sheet->SetCueSheetBinaryFile(body.data() + offset, size, e);
    ASSERT_EQ(e, KEL_ERR_NONE);
    EXPECT_EQ(sheet->GetNumberOfCues(e), int32_t(cues.size()));
    for (int32_t cue : cues) {
        // Cleared for each cue, so that an error left by one lookup can't reach the next.
        e = KEL_ERR_NONE;
        const char* name = sheet->GetCueNameById(uint32_t(cue), e);
        // Must stop the test on null, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(name, nullptr) << cue;
        EXPECT_EQ(std::string(name), "se" + std::to_string(cue));
        EXPECT_GE(sheet->GetSynthIndex(name, e), 0) << cue;
    }
    e = KEL_ERR_NONE;
    EXPECT_EQ(sheet->GetCueNameById(777u, e), nullptr) << "no cue the manifest did not ask for";
    sheet->UnsetCueSheetBinaryFile(e);
    sheet->Destroy(e);
}

TEST(FsMedia, SoundListStartsItsSoundEveryKthFrame) {
    // The pack goes in the upper 16 bits and the cue in the lower: 18 * 65536 + 1 = 1179649.
    const int32_t id = 18 << 16 | 1;
    const std::vector<uint8_t> list = makefs::SoundList(90, id, 30);
    unsigned offset = 0;
    ASSERT_EQ(DemoSe_CheckList(list.data(), unsigned(list.size()), &offset), 90);
    EXPECT_EQ(offset, unsigned(DEMO_SE_HEADER_SIZE));
    int sounding = 0;
    for (int f = 0; f < 90; f++) {
        DemoSeRecord r;
        // Copied out rather than cast, as the byte buffer promises no alignment for a record.
        std::memcpy(&r, list.data() + offset + size_t(f) * sizeof(DemoSeRecord), sizeof(r));
        for (int k = 0; k < DEMO_SE_PER_RECORD; k++) {
            EXPECT_EQ(r.slot[k], -1) << "the first free slot";
        }
        // Of frames 0 to 89 this picks 0, 30 and 60, hence the three sounding records expected
        // after the loop.
        if (f % 30 == 0) {
            sounding++;
            EXPECT_EQ(r.count, 1) << f;
            EXPECT_EQ(r.id[0], id) << f;
            EXPECT_EQ(r.volume[0], 1.0f) << f;
        } else {
            EXPECT_EQ(r.count, 0) << f;
        }
    }
    EXPECT_EQ(sounding, 3);
    // A list cut short is refused whole.
    EXPECT_EQ(DemoSe_CheckList(list.data(), unsigned(list.size()) - 1, &offset), 0);
}

TEST(FsMedia, MovieFramesShowTheirMovieAndFrameNumber) {
    const int w = makefs::kMovieWidth, h = makefs::kMovieHeight;
    const std::vector<uint8_t> a = makefs::MovieFrameLuma(90, 3, w, h);
    const std::vector<uint8_t> b = makefs::MovieFrameLuma(90, 8, w, h);
    const std::vector<uint8_t> c = makefs::MovieFrameLuma(89, 3, w, h);
    ASSERT_EQ(a.size(), size_t(w) * h);
    // Counts the pixels equal to v in a box whose right and bottom edges are excluded. The box
    // must lie inside the frame, as nothing clips it.
    auto count = [&](const std::vector<uint8_t>& y, int x0, int y0, int x1, int y1, uint8_t v) {
        int n = 0;
        for (int yy = y0; yy < y1; yy++) {
            for (int x = x0; x < x1; x++) {
                n += y[size_t(yy) * w + x] == v;
            }
        }
        return n;
    };
    // The label "M90" in the top left corner, the number large in the middle.
    EXPECT_GT(count(a, 8, 8, 8 + 3 * 16, 28, 235), 50);
    EXPECT_GT(count(a, w / 4, h / 4, 3 * w / 4, 3 * h / 4, 235), 2000);
    EXPECT_NE(a, b) << "frames differ by their number";
    // One pixel of the bottom row, 20 from the right edge, is compared instead of the whole frame,
    // because the differing labels alone would make two whole frames unequal.
    EXPECT_NE(a[size_t(h - 1) * w + w - 20], c[size_t(h - 1) * w + w - 20]) << "movies differ by their ground";
}

TEST(FsMedia, MovieNamesComeFromTheGamesTable) {
    EXPECT_EQ(makefs::MovieIndex("title_bg.sfd"), 89);
    EXPECT_EQ(makefs::MovieIndex("advertise_movie.sfd"), 90);
    EXPECT_EQ(makefs::MovieIndex("st1_01.sfd"), 0);
    // A name the table lacks gives -1; the tree test below expects such a manifest row to be
    // reported.
    EXPECT_EQ(makefs::MovieIndex("nothing.sfd"), -1);
}

// A generated movie through the game's movie manager: it stands by, plays
// every frame and ends at its last one.
class GeneratedMovieTest : public sfdtest::SfdMgrTest {};

TEST_F(GeneratedMovieTest, PlaysToItsLastFrameInTheGamesMovieManager) {
    const int frames = 12;
    std::string error;
    const std::vector<uint8_t> bytes = makefs::MovieFile(90, frames, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    SfdMgr_SetMovieFactory(sfdtest::makeTexturelessMovie);
    writeMovie(90, bytes);
    ASSERT_TRUE(loadStandby(0, 90));
    SfdMgr_Play(0);
    int shown = 0;
    // The bound of 400 steps turns a movie that never ends into a failure of the check below
    // instead of a hang.
    for (int i = 0; i < 400 && mgr_->IsPlay(0); i++) {
        frame();
        // There may be no current frame, which counts as 0. Frame numbers start at 0, so the last
        // of 12 is 11 and gives 12; the maximum keeps it once the movie has no frame to show.
        shown = std::max(shown, movie(0)->GetCurrentFrame() ? movie(0)->GetCurrentFrame()->fno_per_file + 1 : 0);
    }
    EXPECT_EQ(mgr_->IsPlay(0), 0) << "the movie ends";
    EXPECT_EQ(shown, frames);
    SfdMgr_SetMovieFactory(nullptr);
}

TEST(FsMediaTree, WritingTwiceGivesTheSameBytesAndUnknownMoviesAreReported) {
    const makefs::Manifest m = makefs::ParseManifest(
        "movie advertise_movie.sfd frames=6\n"
        "movie nothing.sfd frames=6\n"
        "archive bgm.afs files=3 blocks=8\n"
        "soundlist demo_se.bin frames=10 pack=8 cue=1 every=5\n");
    // The unknown movie is no parse error: its row is well formed, and only the writer reports
    // that the name is not in the table.
    ASSERT_TRUE(m.errors.empty());
    testenv::TempDir one, two;
    const makefs::TreeReport a = makefs::WriteTree(m, one.path());
    const makefs::TreeReport b = makefs::WriteTree(m, two.path());
    EXPECT_EQ(a.movies, 1);
    EXPECT_EQ(a.archives, 1);
    EXPECT_EQ(a.soundLists, 1);
    // One bad row doesn't stop the write, as the counts above still include the other three.
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(a.errors[0], "movie nothing.sfd is not in the movie table");
    for (const char* file : {"sfd/advertise_movie.sfd", "bgm/bgm.afs", "test/demo_se.bin"}) {
        const std::vector<uint8_t> x = readBytes(one.path() + "/" + file);
        // Needed beside the comparison, since a file missing from both trees would read as two
        // equal empty vectors.
        EXPECT_FALSE(x.empty()) << file;
        EXPECT_EQ(x, readBytes(two.path() + "/" + file)) << file;
    }
}

}  // namespace
