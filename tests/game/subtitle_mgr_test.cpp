// Subtitles over text banks and font archives from the bank builder: the
// queue's delay and time, the voice start, the lowered two-line text, the
// language's entry, the full queue, lines past the bank, the pause, and
// what clearing and restoring give back. No display: the text box is read
// cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "system/iz_heap.h"
#include "system/iz_heapcore.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "toolkit/text/ml_text.h"

namespace {

constexpr int kStage = 121;
constexpr int kScene = 10;  // language 0; 11 for the others
constexpr int kCommonLines = 4;

// One recorded voice start. The defaulted comparison lets a test check port, key, frame and order
// with a single EXPECT_EQ on the whole vector.
struct Voice {
    int port, key, frame;
    bool operator==(const Voice&) const = default;
};
// The hook is a plain function without a context pointer, so the record has to be reachable
// globally. It outlives a test, which is why SetUp clears it.
std::vector<Voice>& voices() {
    static std::vector<Voice> v;
    return v;
}
// frame() raises this before it runs the tasks. A voice started by the first frame() is stamped 1,
// and one started straight from STMgr_WriteSubTitle before that is stamped 0.
int s_frame = 0;
void recordVoice(int port, int key) { voices().push_back({port, key, s_frame}); }

// The first character printed in the window's box, 0 when it shows nothing.
int shownCode(const CFont* f) {
    // A window has no text box until its font is set up, and that counts as showing nothing.
    if (f == nullptr || f->text == nullptr) {
        return 0;
    }
    for (int r = 0; r < f->text->GetLines(); r++) {
        for (int c = 0; c < f->text->GetColumns(); c++) {
            const MlTextCell* cell = f->text->GetCell(c, r);
            // The flags are tested too because the high byte may be 0. 'A' is 0x0041, so its first
            // cell has code 0 and only its flag marks it as used; the value returned is 0 << 8 |
            // 0x41 = 'A'.
            if (cell && (cell->code || cell->flags)) {
                // A 16-bit character takes two cells, high byte first.
                const MlTextCell* second = f->text->GetCell(c + 1, r);
                return (cell->flags & MLTEXT_CELL_UNICODE) && second ? cell->code << 8 | second->code : cell->code;
            }
        }
    }
    return 0;
}

class SubTitleMgrTest : public banktest::BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        bankbuild::FontLayout font;
        font.chars = {u'A', u'B', u'C', u'D', u'E', u'F'};
        // Window 1's common lines: plain, one line feed, two line feeds, another plain.
        bankbuild::BankBuilder common;
        // The four font entries have 4, 1, 3 and 7 lines. Since the counts all differ, a test can
        // tell from MlTextGetMaxLine alone which entry a window has read.
        common.font(SUBTITLE_COMMON_ENTRY, font, {u"AB", u"A\nB", u"A\nB\nC", u"D"});
        common.font(SUBTITLE_COMMON_ENTRY + 1, font, {u"E"});
        writeBytes(SUBTITLE_COMMON_BANK, common.build());
        bankbuild::BankBuilder stage;
        stage.font(kScene, font, {u"C", u"D", u"E"});
        stage.font(kScene + 1, font, {u"F", u"F", u"F", u"F", u"F", u"F", u"F"});
        writeBytes(kStage, stage.build());
        load(SUBTITLE_COMMON_BANK);
        load(kStage);
        voices().clear();
        s_frame = 0;
        STMgr_SetVoiceHook(recordVoice);
        // The pause manager is a global. It is reset here and again in TearDown so that a test
        // which sets paused cannot hold up the next one.
        g_CPauseMgr.Init();
        root_ = new MlTask(&system_);
    }
    // Killing the tasks and then cleaning up must also end the manager and reset pSubTitleMgr. The
    // last test relies on this, as it calls the STMgr_ functions before it has made a manager.
    void TearDown() override {
        system_.KillAllTask();
        system_.ExecCleanUp();
        EXPECT_EQ(pSubTitleMgr, nullptr);
        STMgr_SetVoiceHook(nullptr);
        g_CPauseMgr.Init();
        BankTest::TearDown();
    }
    void writeBytes(int bank, const std::vector<uint8_t>& bytes) {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // Called by each test itself, not by SetUp, so that one test can also run without a manager.
    // It must come before w(), which reads mgr_ unchecked.
    CSubTitleMgr* make() {
        mgr_ = new_SubTitleMgr(root_);
        return mgr_;
    }
    // One game frame with the four task phases in order. Lines written between two calls are seen
    // by the queue in the next one.
    void frame() {
        s_frame++;
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    CFont* w(int n) { return mgr_->window[n]; }

    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CSubTitleMgr* mgr_ = nullptr;
};

TEST_F(SubTitleMgrTest, ManagerMakesTwoWindowsWithWindowOneReadyFromTheCommonBank) {
    make();
    EXPECT_EQ(pSubTitleMgr, mgr_);
    ASSERT_NE(w(0), nullptr);
    ASSERT_NE(w(1), nullptr);
    EXPECT_EQ(w(0)->GetParent(), mgr_);
    EXPECT_EQ(w(0)->fontData, nullptr) << "window 0 waits for STMgr_Setup";
    EXPECT_EQ(w(0)->text, nullptr);
    ASSERT_NE(w(1)->fontData, nullptr);
    // Four lines mean the first common entry was read, the one for language 0; the entry after it
    // has a single line.
    EXPECT_EQ(MlTextGetMaxLine(w(1)->textBank, w(1)->textBankSize), unsigned(kCommonLines));
    ASSERT_NE(w(1)->text, nullptr);
    EXPECT_EQ(w(1)->x, 0.0f);
    EXPECT_EQ(w(1)->y, 0.8f * 480.0f);
    for (const CSubTitleMgr::TEXT_BUF& b : mgr_->textBuf) {
        EXPECT_EQ(b.use, 0);
    }
}

TEST_F(SubTitleMgrTest, TextInitSizesTheBoxByLanguage) {
    make();
    struct Case {
        int language, columns, width, height;
    };
    // Languages other than 0 get twice the columns at about half the width, so the box stays
    // nearly as wide: 50 x 25 = 1250 against 100 x 12 = 1200.
    for (const Case& c : {Case{0, 50, 25, 25}, Case{1, 100, 12, 25}, Case{2, 100, 12, 25}}) {
        SCOPED_TRACE(c.language);
        w(1)->language = c.language;
        // Called again by hand after each change, because the box is sized from the language at
        // the time of this call.
        w(1)->TextInit(0, 0);
        EXPECT_EQ(w(1)->text->GetColumns(), c.columns);
        EXPECT_EQ(w(1)->text->GetLines(), 6);
        EXPECT_EQ(int(w(1)->text->GetFontSizeX()), c.width);
        EXPECT_EQ(int(w(1)->text->GetFontSizeY()), c.height);
    }
}

TEST_F(SubTitleMgrTest, DelayZeroShowsAtOnceAndDelayThirtyShowsWithItsVoiceThirtyFramesLater) {
    make();
    ASSERT_EQ(STMgr_WriteSubTitle(1, 0, 100.0f, 0.0f, -1), 1);
    EXPECT_EQ(shownCode(w(1)), 'A') << "shown in the frame it was written";
    // Clearing also frees slot 0, so the second line lands there and can be checked through
    // textBuf[0] below.
    STMgr_Clear();
    EXPECT_EQ(shownCode(w(1)), 0);

    ASSERT_EQ(STMgr_WriteSubTitle(1, 3, 100.0f, 30.0f, 55), 1);
    EXPECT_EQ(shownCode(w(1)), 0);
    // Runs 29 frames with the line still hidden. The single frame() after the loop is the
    // thirtieth, which must show the line and start the voice together.
    for (int f = 1; f < 30; f++) {
        frame();
        ASSERT_EQ(shownCode(w(1)), 0) << "frame " << f;
    }
    EXPECT_TRUE(voices().empty());
    frame();
    EXPECT_EQ(shownCode(w(1)), 'D');
    EXPECT_EQ(voices(), (std::vector<Voice>{{1, 55, 30}}));
    EXPECT_EQ(mgr_->textBuf[0].voice, -1) << "a started voice is not started again";
}

TEST_F(SubTitleMgrTest, LineGoesAfterItsTimeAndTheNextShowsInTheSameFrame) {
    make();
    STMgr_Setup(kStage, kScene);
    ASSERT_EQ(STMgr_WriteSubTitle(1, 0, 60.0f, 0.0f, -1), 1);
    // This line has no delay of its own but still waits, although it is for the other window: both
    // windows share one queue and one line is shown at a time.
    ASSERT_EQ(STMgr_WriteSubTitle(0, 1, 60.0f, 0.0f, 7), 1);
    EXPECT_EQ(shownCode(w(0)), 0) << "entry 1 waits";
    // After 59 frames the first line still stands. The 60th ends its time, and the voice of the
    // second is stamped 60 as well.
    for (int f = 1; f < 60; f++) {
        frame();
    }
    EXPECT_EQ(shownCode(w(1)), 'A');
    frame();
    EXPECT_EQ(shownCode(w(1)), 0) << "cleared after 60 frames";
    EXPECT_EQ(shownCode(w(0)), 'D') << "the next line in the same frame";
    EXPECT_EQ(voices(), (std::vector<Voice>{{1, 7, 60}}));
    // Slot 1 has to be free again while its line is on show, so the queue must have moved up and
    // not merely stepped to the next slot.
    EXPECT_EQ(mgr_->textBuf[1].use, 0);
}

TEST_F(SubTitleMgrTest, OneLineFeedLowersTheTextByHalfAFontHeight) {
    make();
    const std::pair<int, float> cases[] = {{0, 0.0f}, {1, 12.5f}, {2, 0.0f}, {3, 0.0f}};
    for (const auto& [line, lowered] : cases) {
        SCOPED_TRACE(line);
        // Without this the next line would wait behind the one on show, and yOffset would not yet
        // be its own.
        STMgr_Clear();
        ASSERT_EQ(STMgr_WriteSubTitle(1, line, 10.0f, 0.0f, -1), 1);
        EXPECT_FLOAT_EQ(w(1)->yOffset, lowered);
    }
}

TEST_F(SubTitleMgrTest, SetupReadsTheNamedEntryForLanguageZeroAndTheNextOneOtherwise) {
    make();
    STMgr_Setup(kStage, kScene);
    EXPECT_EQ(MlTextGetMaxLine(w(0)->textBank, w(0)->textBankSize), 3u);
    EXPECT_EQ(w(0)->text->GetColumns(), 50);
    EXPECT_EQ(w(0)->y, 384.0f);
    STMgr_Restore();
    // The language is a field of the window, and STMgr_Setup reads it when choosing between entry
    // 10 and entry 11.
    w(0)->language = 1;
    STMgr_Setup(kStage, kScene);
    EXPECT_EQ(MlTextGetMaxLine(w(0)->textBank, w(0)->textBankSize), 7u) << "entry 11";
    EXPECT_EQ(w(0)->text->GetColumns(), 100);
    // Bank 123 was never loaded by the fixture. The call must leave the window as it was, still
    // with the seven lines of entry 11.
    STMgr_Setup(123, kScene);
    EXPECT_EQ(MlTextGetMaxLine(w(0)->textBank, w(0)->textBankSize), 7u) << "a bank not loaded changes nothing";
}

TEST_F(SubTitleMgrTest, EleventhLineIsDroppedAndTheTenShowOneAfterTheOther) {
    make();
    // The common entry has four lines, so the line number wraps, while the voice keys 100 to 109
    // stay distinct and identify the ten entries.
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(STMgr_WriteSubTitle(1, i % kCommonLines, 2.0f, 0.0f, 100 + i), 1) << i;
    }
    EXPECT_EQ(STMgr_WriteSubTitle(1, 0, 2.0f, 0.0f, 999), 0);
    std::vector<int> started;
    // The first line starts in frame 0 and each stays 2 frames, so the last starts in frame 18 and
    // ends in frame 20. Thirty frames empty the queue with some to spare.
    for (int f = 0; f < 30; f++) {
        frame();
    }
    for (const Voice& v : voices()) {
        started.push_back(v.key);
    }
    EXPECT_EQ(started, (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(voices()[1].frame - voices()[0].frame, 2) << "each stays its time";
    EXPECT_EQ(mgr_->textBuf[0].use, 0);
}

TEST_F(SubTitleMgrTest, LinePastTheBankShowsAnEmptyWindowAndStillStartsItsVoice) {
    make();
    ASSERT_EQ(STMgr_WriteSubTitle(1, 0, 5.0f, 0.0f, -1), 1);
    ASSERT_EQ(shownCode(w(1)), 'A');
    STMgr_Clear();
    // Lines run from 0 to 3, so 4 is the first one past the end. The queue still takes it and
    // returns 1: the result tells whether there was a slot, not whether there is text.
    ASSERT_EQ(STMgr_WriteSubTitle(1, kCommonLines, 5.0f, 0.0f, 44), 1);
    EXPECT_EQ(shownCode(w(1)), 0);
    EXPECT_EQ(voices(), (std::vector<Voice>{{1, 44, 0}}));
    ASSERT_EQ(STMgr_WriteSubTitle(0, 0, 5.0f, 0.0f, 45), 1) << "window 0 without a font: no text";
}

TEST_F(SubTitleMgrTest, QueueStandsStillWhileThePauseHoldsTheGame) {
    make();
    ASSERT_EQ(STMgr_WriteSubTitle(1, 0, 5.0f, 3.0f, 9), 1);
    g_CPauseMgr.paused = 1;
    for (int f = 0; f < 10; f++) {
        frame();
    }
    // Ten frames would have used up the delay of 3 if the queue had been running. The value must
    // be untouched, so that exactly three more frames show the line.
    EXPECT_EQ(mgr_->textBuf[0].delay, 3.0f);
    EXPECT_TRUE(voices().empty());
    g_CPauseMgr.paused = 0;
    for (int f = 0; f < 3; f++) {
        frame();
    }
    EXPECT_EQ(shownCode(w(1)), 'A');
}

TEST_F(SubTitleMgrTest, ClearEmptiesTheQueueAndRestoreGivesBackWindowZerosFont) {
    make();
    IzHeapStatus before{}, once{}, twice{}, after{};
    // Taken after make(), so window 1's font and box are in both totals and the differences come
    // from window 0.
    IzHeapGetStatus(&before, 0);
    STMgr_Setup(kStage, kScene);
    IzHeapGetStatus(&once, 0);
    EXPECT_GT(once.usedBytes, before.usedBytes);
    STMgr_Setup(kStage, kScene);
    IzHeapGetStatus(&twice, 0);
    EXPECT_EQ(twice.usedBytes, once.usedBytes) << "a second set-up frees the earlier copy";
    ASSERT_EQ(STMgr_WriteSubTitle(0, 0, 50.0f, 0.0f, -1), 1);
    // Waits behind window 0's line, which gives STMgr_Clear both a shown and a waiting entry to
    // remove.
    ASSERT_EQ(STMgr_WriteSubTitle(1, 0, 50.0f, 0.0f, -1), 1);
    ASSERT_EQ(shownCode(w(0)), 'C');
    STMgr_Clear();
    for (const CSubTitleMgr::TEXT_BUF& b : mgr_->textBuf) {
        EXPECT_EQ(b.use, 0);
    }
    EXPECT_EQ(shownCode(w(0)), 0);
    EXPECT_NE(w(0)->fontData, nullptr) << "clear keeps the font";
    STMgr_Restore();
    EXPECT_EQ(w(0)->fontData, nullptr);
    EXPECT_NE(w(1)->fontData, nullptr);
    IzHeapGetStatus(&after, 0);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    EXPECT_EQ(after.usedCount, before.usedCount);
}

TEST_F(SubTitleMgrTest, MovieSubtitleWritesWindowZeroWithoutVoiceAndNothingWorksWithoutAManager) {
    // With no manager these calls must do nothing, and the write must report 0 without starting
    // its voice.
    STMgr_SfdSubTitle(1, 90.0f);
    STMgr_Setup(kStage, kScene);
    STMgr_Clear();
    STMgr_Restore();
    EXPECT_EQ(STMgr_WriteSubTitle(1, 0, 1.0f, 0.0f, 3), 0);
    EXPECT_TRUE(voices().empty());
    make();
    STMgr_SfdSubTitle(1, 90.0f);
    EXPECT_EQ(mgr_->textBuf[0].use, 1);
    EXPECT_EQ(mgr_->textBuf[0].font, w(0));
    EXPECT_EQ(mgr_->textBuf[0].line, 1);
    EXPECT_EQ(mgr_->textBuf[0].time, 90.0f);
    EXPECT_EQ(mgr_->textBuf[0].voice, -1);
}

}  // namespace
