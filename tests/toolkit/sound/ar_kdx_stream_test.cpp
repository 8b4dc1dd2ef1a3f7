#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_rna.h"
#include "middleware/kdx/kdxt_sls.h"
#include "middleware/kdx/psm.h"
#include "system/iz_afs_manager.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/toolkit/sound/ar_sound_fixture.h"

// Streams played on a port, with the KDX output run by the test and its
// pulls kept: the front pair of a stereo stream at full volume carries the decoded samples
// unchanged.

namespace {

using kdxtt::Kdx;

class ArStreamTest : public ArSoundTest {
protected:
    void SetUp() override {
        ArSoundTest::SetUp();
        kdxtt::ManualOutput::Get().Begin();
        tagArInitParameter p = parameter(3);
        ASSERT_EQ(ArSystemInitBegin(&p), 0);
        IzKdxInitParameter kdx{};
        kdx.maxOpenFile = 7;
        ASSERT_EQ(IzKdxSystemInit(&kdx, 0), 1);
        kdxStarted_ = true;
        ASSERT_EQ(ArSystemInitEnd(), 0);
        PSM_SetExtCbFunc(&ArStreamTest::_countPeriod, &periods_);
        ASSERT_EQ(ArKdxHandleCreate(0, 2, 48000, 1, nullptr, 0, 0), 0);
    }
    void TearDown() override {
        PSM_SetExtCbFunc(nullptr, nullptr);
        afs_.reset();
        ArSoundTest::TearDown();
        kdxtt::ManualOutput::Get().End();
    }

    // Loads partition 0 from an archive of a filler entry and the stream.
    void loadArchive(const Kdx& stream) {
        writeFile("music.afs", afs::build({afs::pattern(3000, 7), stream.bytes}));
        IzAfsParameter p{0, 2, nullptr};
        afs_ = std::make_unique<IzAfsManager>("bgm+", "music.afs", &p);
        ASSERT_EQ(afs_->LoadSynch(), 1);
    }

    static KDXT_HANDLE handle() { return _ArSystemGet()->ports[0]->GetKdxHandle(); }

    static bool playedBeyond(int32_t samples) {
        return runUntil([&] { return ArKdxPlaySampleGet(0) > samples; }, 200000);
    }

    // Steps while the output takes n more periods.
    bool runPeriods(int32_t n) {
        const int32_t until = periods_.load() + n;
        return runUntil([&] { return periods_.load() >= until; }, 200000);
    }

    testenv::WavData takeCapture() {
        PSMOUT_Stop(PSM_GetOut());
        return kdxtt::ManualOutput::Get().Capture();
    }

    std::unique_ptr<IzAfsManager> afs_;
    std::atomic<int32_t> periods_{0};

private:
    static void _countPeriod(void* counter) {
        static_cast<std::atomic<int32_t>*>(counter)->fetch_add(1);
    }
};

TEST_F(ArStreamTest, AfsEntryComesOutAsTheStreamDecodedAlone) {
    Kdx tone = kdxtt::Tone(660.0, 700);
    loadArchive(tone);
    ASSERT_EQ(ArKdxPlayStartAfs(0, 0, 1, 0, 0, 0), 1);
    KDXRNA_HANDLE rna = KDXT_GetRna(handle());
    ASSERT_TRUE(runUntil([&] { return ArKdxStatusGet(0) == 5 && rna->fill == 0 && rna->silence > 0; }, 200000));
    ASSERT_TRUE(runPeriods(20));
    EXPECT_EQ(ArKdxErrorCodeGet(0), 0);
    testenv::WavData w = takeCapture();
    ASSERT_GE(w.channels, 2);
    for (int ch = 0; ch < 2; ch++) {
        SCOPED_TRACE(ch);
        // Every decoded sample in order and nothing else; silence may come
        // between them when the emulated output falls behind.
        std::vector<int16_t> want = kdxtt::Expected(tone, ch, 0);
        kdxtt::Match m = kdxtt::MatchWithGaps(w.ch[size_t(ch)], want);
        EXPECT_EQ(m.stray, 0u) << "first stray sample at " << m.firstStray;
        EXPECT_EQ(m.matched, want.size());
    }
}

TEST_F(ArStreamTest, SeamlessListPlaysItsFilesBackToBack) {
    Kdx first = kdxtt::Tone(440.0, 500);
    Kdx second = kdxtt::Tone(880.0, 400);
    writeFile("a.kdx", first.bytes);
    writeFile("b.kdx", second.bytes);
    std::string a = dir_.path() + "/a.kdx";
    std::string b = dir_.path() + "/b.kdx";
    ArKdxSeamlessPlayEntry(0, a.data());
    ArKdxSeamlessPlayEntry(0, nullptr);
    ArKdxSeamlessPlayEntry(0, b.data());
    EXPECT_EQ(KDXT_GetNumFiles(handle()), 2);
    ArKdxSeamlessPlayStart(0);
    KDXRNA_HANDLE rna = KDXT_GetRna(handle());
    ASSERT_TRUE(runUntil([&] { return ArKdxStatusGet(0) == 5 && rna->fill == 0 && rna->silence > 0; }, 200000));
    ASSERT_TRUE(runPeriods(20));
    testenv::WavData w = takeCapture();
    ASSERT_GE(w.channels, 2);
    std::vector<int16_t> want = kdxtt::Concat({&first, &second}, 0);
    EXPECT_EQ(kdxtt::UnbrokenRun(w.ch[0], want), want.size());
}

enum class Source { File, Afs };

class ArLoopTest : public ArStreamTest, public ::testing::WithParamInterface<Source> {};

// A looped start repeats the whole stream through the library's seamless
// list; the in-stream loop count stays 0 because the stream has no loop
// points of its own.
TEST_P(ArLoopTest, LoopedStreamJoinsItselfWithoutAGap) {
    Kdx tone = kdxtt::Tone(550.0, 600);
    if (GetParam() == Source::File) {
        writeFile("loop.kdx", tone.bytes);
        ASSERT_EQ(ArKdxPlayStartFile(0, "bgm+", "loop.kdx", 1, 0, 0), 1);
    } else {
        loadArchive(tone);
        ASSERT_EQ(ArKdxPlayStartAfs(0, 0, 1, 1, 0, 0), 1);
    }
    ASSERT_TRUE(playedBeyond(4 * tone.total));
    EXPECT_EQ(ArKdxStatusGet(0), 3);
    EXPECT_EQ(ArKdxLoopCountGet(0), 0);
    ArKdxPlayStop(0);
    ASSERT_TRUE(runPeriods(10));
    testenv::WavData w = takeCapture();
    ASSERT_GE(w.channels, 2);
    std::vector<int16_t> want = kdxtt::Concat({&tone, &tone, &tone, &tone, &tone}, 1);
    // Every sample in order and nothing else; the emulated output may fall
    // behind anywhere (silence then comes between samples), but the joins of
    // the stream with itself are seamless: the samples on both sides of it
    // arrive as one unbroken run.
    kdxtt::Match m = kdxtt::MatchWithGaps(w.ch[1], want);
    EXPECT_EQ(m.stray, 0u) << "first stray sample at " << m.firstStray;
    // The stop cuts off what was still on its way to the output.
    EXPECT_GE(m.matched, size_t(3 * tone.total));
    const size_t side = 512;
    for (int join = 1; join <= 2; join++) {
        SCOPED_TRACE(join);
        const auto at = want.begin() + long(size_t(join) * size_t(tone.total));
        EXPECT_NE(std::search(w.ch[1].begin(), w.ch[1].end(), at - long(side), at + long(side)), w.ch[1].end());
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ArLoopTest, ::testing::Values(Source::File, Source::Afs),
                         [](const ::testing::TestParamInfo<Source>& i) {
                             return std::string(i.param == Source::File ? "File" : "Afs");
                         });

TEST_F(ArStreamTest, LoopPointsOfTheStreamAreCountedUntilLoopingIsSwitchedOff) {
    kdxtt::KdxShape shape;
    shape.nblk = 900;
    shape.lsblk = 200;
    shape.leblk = 700;
    Kdx looped = kdxtt::MakeKdx(shape);
    writeFile("points.kdx", looped.bytes);
    ASSERT_EQ(ArKdxPlayStartFile(0, "bgm+", "points.kdx", 0, 0, 0), 1);
    ASSERT_TRUE(runUntil([] { return ArKdxLoopCountGet(0) >= 2; }, 200000));
    ArKdxLoopEnableSet(0, 0);
    EXPECT_EQ(ArKdxLoopEnableGet(0), 0);
    KDXRNA_HANDLE rna = KDXT_GetRna(handle());
    ASSERT_TRUE(runUntil([&] { return ArKdxStatusGet(0) == 5 && rna->fill == 0 && rna->silence > 0; }, 200000));
    ASSERT_TRUE(runPeriods(20));
    const int loops = ArKdxLoopCountGet(0);
    testenv::WavData w = takeCapture();
    ASSERT_GE(w.channels, 2);
    for (int ch = 0; ch < 2; ch++) {
        SCOPED_TRACE(ch);
        std::vector<int16_t> want = kdxtt::Expected(looped, ch, loops, true);
        kdxtt::Match m = kdxtt::MatchWithGaps(w.ch[size_t(ch)], want);
        EXPECT_EQ(m.stray, 0u) << "first stray sample at " << m.firstStray;
        EXPECT_EQ(m.matched, want.size());
    }
}

// The library reads a looped file's name again on every pass, so a start that
// fails must leave the playing stream's name alone.
TEST_F(ArStreamTest, FailedFileStartKeepsTheLoopingStreamsName) {
    Kdx tone = kdxtt::Tone(550.0, 300);
    writeFile("loop.kdx", tone.bytes);
    ASSERT_EQ(ArKdxPlayStartFile(0, "bgm+", "loop.kdx", 1, 0, 0), 1);
    ASSERT_TRUE(playedBeyond(tone.total / 2));
    capture_.clear();
    EXPECT_EQ(ArKdxPlayStartFile(0, "nodevice+", "other.kdx", 1, 0, 0), 0);
    EXPECT_NE(capture_.text().find("Assign is not found."), std::string::npos);
    // Whatever is allocated next overwrites freed memory.
    const unsigned nameSize = unsigned(dir_.path().size() + std::strlen("/loop.kdx") + 3);
    std::vector<void*> blocks;
    for (int i = 0; i < 8; i++) {
        blocks.push_back(IzHeapAlloc(nameSize, 0));
        std::memset(blocks.back(), 'x', nameSize);
    }
    EXPECT_TRUE(playedBeyond(3 * tone.total));
    EXPECT_EQ(ArKdxStatusGet(0), 3);
    EXPECT_EQ(ArKdxErrorCodeGet(0), 0);
    for (void* b : blocks) {
        IzHeapFree(b, 0);
    }
}

}  // namespace
