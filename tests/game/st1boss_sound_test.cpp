// The stage-1 boss's sound cues over a running stage script: footsteps by
// the camera frame (one sound a frame, one discarded random draw before it),
// the grab and release cues silenced once the fight is won, the subtitles and
// their quiet switch, the flags each block's Init clears, and the chain stop.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "game/enemies/st1boss_sound.h"
#include "tests/game/st1boss_stage_fixture.h"

namespace {

using Plays = std::vector<int>;

// Drives a sound object directly, with the camera frame passed in as a number, so no camera motion
// has to play. The stage script has to be running because the cues depend on its step, which the
// tests set by hand.
class St1SoundTest : public st1test::St1StageTest {
protected:
    void SetUp() override {
        st1test::St1StageTest::SetUp();
        // A fatal assertion in the base setup only returns from that function, so the failure has
        // to be checked here before the stage is started.
        if (HasFatalFailure()) {
            return;
        }
        script_ = start();
        ASSERT_NE(script_, nullptr);
        // Drops whatever starting the stage played, so that a test counts only its own sounds.
        sounds_.plays.clear();
    }
    void step(int n) { script_->m_iStep = n; }
    // Returns the indices of the flags that are set, so a whole state can be compared at once and
    // an unexpected extra flag shows up too.
    std::set<int> flags() const {
        std::set<int> out;
        for (int i = 0; i < ST1SND_FLAG_NUM; i++) {
            if (snd_.m_iFlag[i]) {
                out.insert(i);
            }
        }
        return out;
    }
    int subtitlesInUse() const {
        int n = 0;
        for (const CSubTitleMgr::TEXT_BUF& b : pSubTitleMgr->textBuf) {
            n += b.use ? 1 : 0;
        }
        return n;
    }

    CBossStage_St1a* script_ = nullptr;
    CST1BOSSSOUND snd_;
};

TEST_F(St1SoundTest, StartsWithTheChainOffInSlot1AndNoFlags) {
    // With the chain off from the start, StopChain does nothing until m_bChainOff is cleared.
    EXPECT_EQ(snd_.m_iChainSlot, 1);
    EXPECT_EQ(snd_.m_bChainOff, 1);
    EXPECT_TRUE(flags().empty());
}

TEST_F(St1SoundTest, AFrameJumpPastSeveralFootstepsSetsThemAllAndPlaysOne) {
    step(5);
    // The expected seed is found by making one draw and then putting the old seed back, so the
    // call under test starts from the same point. No random value has to be written into the test.
    const uint64_t seed = _zelk_random_seed_int;
    EnemyMgr_RandomDraw();
    const uint64_t oneDraw = _zelk_random_seed_int;
    _zelk_random_seed_int = seed;
    // Frame 100 is past the first five marks. All five are flagged in this one call, but they
    // share one sound and one draw, so a skipped stretch of frames does not set off a burst of
    // footsteps.
    snd_.SoundAREA0102Exec(100.0f, 0, 0, 0);
    EXPECT_EQ(flags(), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sounds_.plays, (Plays{ST1SND_FOOTSTEP}));
    EXPECT_EQ(_zelk_random_seed_int, oneDraw) << "one draw, discarded";
    // Frame 123 reaches no new mark, so there is neither a sound nor a draw; the sixth mark is at
    // 124.
    snd_.SoundAREA0102Exec(123.0f, 0, 0, 0);
    EXPECT_EQ(sounds_.plays.size(), 1u) << "each mark sounds once";
    EXPECT_EQ(_zelk_random_seed_int, oneDraw);
    snd_.SoundAREA0102Exec(124.0f, 0, 0, 0);
    EXPECT_EQ(flags(), (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(sounds_.plays.size(), 2u);
}

// Every entry of every footstep table, frame by frame, in the steps that
// use it; other steps of the block sound none.
TEST_F(St1SoundTest, FootstepTablesByBlockAndStep) {
    using Exec = std::function<void(CST1BOSSSOUND&, float)>;
    struct Case {
        const char* name;
        std::vector<int> steps;
        int otherStep;
        const float* table;
        int n;
        Exec exec;
    };
    // The blocks share three functions, with the block number as an argument: 0 and 4 select
    // different tables in SoundAREA0102Exec. The last argument of 1 in the other two holds back
    // subtitles.
    const Case cases[] = {
        {"01", {5}, 6, fFootTbl, 13, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0102Exec(f, 0, 0, 0); }},
        {"05", {19}, 20, fFootTbl_m05, 18, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0102Exec(f, 0, 4, 0); }},
        {"04 08", {15, 29}, 30, fFootTbl_m04, 16, [](CST1BOSSSOUND& s, float f) { s.SoundAREA04ABExec(f, 0, 0, 1); }},
        {"03", {12, 13}, 11, fFootTbl_m03, 10, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 2, 1); }},
        {"06", {23, 24}, 22, fFootTbl_m06, 10, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 5, 1); }},
        {"07", {26, 27}, 25, fFootTbl_m07, 9, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 6, 1); }},
        {"09", {33, 34}, 32, fFootTbl_m09, 12, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 8, 1); }},
    };
    for (const Case& c : cases) {
        for (int st : c.steps) {
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(st));
            // A new object for each step, because flags left from the step before would keep its
            // marks silent.
            CST1BOSSSOUND s;
            sounds_.plays.clear();
            step(c.otherStep);
            // Frame 2000 lies beyond the footstep marks, so flag 0 staying clear is due to the
            // step alone. Other cues may sound here, which is why the list is cleared again
            // afterwards.
            c.exec(s, 2000.0f);
            EXPECT_EQ(s.m_iFlag[0], 0) << "no footsteps in the block's other steps";
            sounds_.plays.clear();
            step(st);
            c.exec(s, c.table[0] - 0.5f);
            EXPECT_EQ(s.m_iFlag[0], 0);
            for (int k = 0; k < c.n; k++) {
                // The frame stands exactly on the mark, which must already count as reached. The
                // next flag staying clear shows that marks are not taken early, and the sound
                // count that each one is heard by itself.
                c.exec(s, c.table[k]);
                EXPECT_EQ(s.m_iFlag[k], 1) << k;
                EXPECT_EQ(s.m_iFlag[k + 1], 0) << k;
                EXPECT_EQ(sounds_.plays.size(), size_t(k + 1)) << k;
            }
        }
    }
}

// The once-cues of the grab sequences, with the fight open and won: the
// grab, approach and release cues go silent, the recovery cue still sounds.
TEST_F(St1SoundTest, GrabAndReleaseCuesFallSilentOnceTheFightIsWon) {
    using Exec = std::function<void(CST1BOSSSOUND&, float, unsigned)>;
    const Exec a0 = [](CST1BOSSSOUND& s, float f, unsigned b) { s.SoundAREA0102Exec(f, b, 0, 0); };
    const Exec a4 = [](CST1BOSSSOUND& s, float f, unsigned b) { s.SoundAREA0102Exec(f, b, 4, 0); };
    const Exec ab = [](CST1BOSSSOUND& s, float f, unsigned b) { s.SoundAREA04ABExec(f, b, 0, 1); };
    struct Case {
        const char* name;
        int step;
        Exec exec;
        unsigned broken;
        float before, at;
        std::set<int> flags;
        Plays open;  // sounds while the fight is open
        Plays won;   // sounds once it is won
    };
    // The jump from before to at may cross several cues, and all of them count: 659 to 800 in step
    // 7 passes the release at 660 as well, so both release sounds are expected. Flag 30 sounds a
    // footstep only when the area is broken; otherwise it is set silently, as in "05 mark".
    const Case cases[] = {
        {"01 grab", 6, a0, 0, 419, 420, {31}, {ST1SND_GRAB}, {}},
        {"05 grab", 20, a4, 0, 779, 780, {31}, {ST1SND_GRAB}, {}},
        {"01 broken", 7, a0, 1, 34, 35, {30}, {ST1SND_FOOTSTEP}, {ST1SND_FOOTSTEP}},
        {"05 broken", 21, a4, 1, 34, 35, {30}, {ST1SND_FOOTSTEP}, {ST1SND_FOOTSTEP}},
        {"01 release 1", 7, a0, 0, 659, 660, {33}, {ST1SND_RELEASE1}, {}},
        {"01 release 2 and mark", 7, a0, 0, 659, 800, {30, 33, 34}, {ST1SND_RELEASE1, ST1SND_RELEASE2}, {}},
        {"05 release 1", 21, a4, 0, 1019, 1020, {33}, {ST1SND_RELEASE1}, {}},
        {"05 mark", 21, a4, 0, 1019, 1140, {30, 33}, {ST1SND_RELEASE1}, {}},
        {"05 release 2", 21, a4, 0, 1019, 1160, {30, 33, 34}, {ST1SND_RELEASE1, ST1SND_RELEASE2}, {}},
        {"04 approach", 15, ab, 0, 699, 700, {32}, {ST1SND_GRAB}, {}},
        {"08 grab", 30, ab, 0, 859, 860, {31}, {ST1SND_GRAB}, {}},
        {"04 grab", 16, ab, 0, 859, 860, {31}, {ST1SND_GRAB}, {}},
        {"08 broken", 31, ab, 1, 29, 30, {30}, {ST1SND_FOOTSTEP}, {ST1SND_FOOTSTEP}},
        {"04 release and mark", 17, ab, 0, 1023, 1024, {30, 33}, {ST1SND_RELEASE1}, {}},
        {"04 release 2", 17, ab, 0, 1023, 1096, {30, 33, 34}, {ST1SND_RELEASE1, ST1SND_RELEASE2}, {}},
    };
    for (int won = 0; won < 2; won++) {
        g_SuccessFlag_Gun01 = won;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (won ? " won" : " open"));
            CST1BOSSSOUND s;
            // Footsteps are out of the way: their marks are set.
            for (int i = 0; i < ST1SND_FOOT_FLAGS; i++) {
                // Otherwise the late frames used here would also set off footsteps and mix them
                // into the expected sounds.
                s.m_iFlag[i] = 1;
            }
            step(c.step);
            sounds_.plays.clear();
            auto cueFlags = [&s] {
                std::set<int> out;
                for (int i = ST1SND_FOOT_FLAGS; i < ST1SND_FLAG_NUM; i++) {
                    // The subtitle has its own flag and its own tests, so it is left out of the
                    // comparison.
                    if (s.m_iFlag[i] && i != ST1SND_FLAG_SUBTITLE) {
                        out.insert(i);
                    }
                }
                return out;
            };
            c.exec(s, c.before, c.broken);
            EXPECT_TRUE(cueFlags().empty()) << "nothing before its frame";
            EXPECT_TRUE(sounds_.plays.empty());
            c.exec(s, c.at, c.broken);
            // The same frame is passed twice, so a cue that did not remember having sounded would
            // appear twice in the list.
            c.exec(s, c.at, c.broken);
            // The flags are the same whether the fight is open or won. A silenced cue still counts
            // as done and does not sound later in the block.
            EXPECT_EQ(cueFlags(), c.flags);
            EXPECT_EQ(sounds_.plays, won ? c.won : c.open);
        }
    }
}

// The voice hook is a plain function pointer and cannot carry state, so the count lives at file
// scope and the test resets it.
int s_voices = 0;
void countVoice(int, int) { s_voices++; }

TEST_F(St1SoundTest, QuietHoldsTheSubtitleBackUntilLaterInTheBlock) {
    s_voices = 0;
    STMgr_SetVoiceHook(countVoice);
    step(15);
    snd_.SoundAREA04ABExec(79.0f, 0, 0, 0);
    EXPECT_EQ(snd_.m_iFlag[ST1SND_FLAG_SUBTITLE], 0);
    // Quiet must leave the flag clear. If it were set here, the subtitle would count as shown and
    // the call at frame 90 would not bring it up.
    snd_.SoundAREA04ABExec(80.0f, 0, 0, 1);
    EXPECT_EQ(snd_.m_iFlag[ST1SND_FLAG_SUBTITLE], 0) << "quiet";
    EXPECT_EQ(subtitlesInUse(), 0);
    // The threshold of 80 is a lower bound and not an exact frame, so the subtitle can still
    // appear ten frames late.
    snd_.SoundAREA04ABExec(90.0f, 0, 0, 0);
    EXPECT_EQ(snd_.m_iFlag[ST1SND_FLAG_SUBTITLE], 1);
    ASSERT_EQ(subtitlesInUse(), 1);
    const CSubTitleMgr::TEXT_BUF& b = pSubTitleMgr->textBuf[0];
    EXPECT_EQ(b.line, 69);
    EXPECT_FLOAT_EQ(b.time, 100.0f);
    EXPECT_EQ(b.window, 0);
    EXPECT_FLOAT_EQ(b.delay, 0.0f);
    EXPECT_EQ(b.voice, -1) << "no voice";
    EXPECT_EQ(b.font, pSubTitleMgr->window[0]);
    snd_.SoundAREA04ABExec(95.0f, 0, 0, 0);
    EXPECT_EQ(subtitlesInUse(), 1) << "once a block";
    // Removed before the last check, so the hook does not stay behind for later tests.
    STMgr_SetVoiceHook(nullptr);
    EXPECT_EQ(s_voices, 0) << "shown without a voice";
}

// The subtitle of each block: text, time, threshold and the steps it shows in.
TEST_F(St1SoundTest, SubtitlesByBlockAndStep) {
    using Exec = std::function<void(CST1BOSSSOUND&, float)>;
    struct Case {
        const char* name;
        int step;
        float at;
        Exec exec;
        int text;  // 0: none
        float time;
    };
    // Where a subtitle appears depends on block and step: SoundAREA04ABExec shows one in step 15
    // but none in step 29, and block 6 only in step 26 and not in 27, while block 5 shows its own
    // even in step 35.
    const Case cases[] = {
        {"04", 15, 80, [](CST1BOSSSOUND& s, float f) { s.SoundAREA04ABExec(f, 0, 0, 0); }, 69, 100},
        {"08 has none", 29, 80, [](CST1BOSSSOUND& s, float f) { s.SoundAREA04ABExec(f, 0, 0, 0); }, 0, 0},
        {"06 in any step", 35, 30, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 5, 0); }, 67, 180},
        {"07 step 26", 26, 80, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 6, 0); }, 70, 100},
        {"07 step 27", 27, 80, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 6, 0); }, 0, 0},
        {"09", 34, 30, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 8, 0); }, 67, 180},
        {"03 has none", 12, 30, [](CST1BOSSSOUND& s, float f) { s.SoundAREA0607Exec(f, 0, 0, 2, 0); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A subtitle from the previous case would still be in use and spoil the count.
        STMgr_Clear();
        CST1BOSSSOUND s;
        step(c.step);
        c.exec(s, c.at - 1.0f);
        EXPECT_EQ(subtitlesInUse(), 0);
        c.exec(s, c.at);
        EXPECT_EQ(s.m_iFlag[ST1SND_FLAG_SUBTITLE], c.text ? 1 : 0);
        ASSERT_EQ(subtitlesInUse(), c.text ? 1 : 0);
        if (c.text) {
            EXPECT_EQ(pSubTitleMgr->textBuf[0].line, c.text);
            EXPECT_FLOAT_EQ(pSubTitleMgr->textBuf[0].time, c.time);
        }
    }
}

TEST_F(St1SoundTest, WithoutASubtitleManagerOrAFreeEntryTheSubtitleStillCounts) {
    step(15);
    for (CSubTitleMgr::TEXT_BUF& b : pSubTitleMgr->textBuf) {
        b.use = 1;
        b.line = 5;
    }
    snd_.SoundAREA04ABExec(80.0f, 0, 0, 0);
    EXPECT_EQ(snd_.m_iFlag[ST1SND_FLAG_SUBTITLE], 1);
    for (const CSubTitleMgr::TEXT_BUF& b : pSubTitleMgr->textBuf) {
        EXPECT_EQ(b.line, 5);
    }
    STMgr_Clear();
    CSubTitleMgr* keep = pSubTitleMgr;
    pSubTitleMgr = nullptr;
    CST1BOSSSOUND s;
    s.SoundAREA0607Exec(30.0f, 0, 0, 5, 0);
    // Put back before the count below, which reads through this pointer.
    pSubTitleMgr = keep;
    EXPECT_EQ(s.m_iFlag[ST1SND_FLAG_SUBTITLE], 1);
    EXPECT_EQ(subtitlesInUse(), 0);
}

TEST_F(St1SoundTest, EachInitClearsExactlyItsFlags) {
    // Flags 0 to 19 belong to the footsteps and are cleared by every Init; with() adds them to
    // each block's own cues.
    std::set<int> foot;
    for (int i = 0; i < 20; i++) {
        foot.insert(i);
    }
    auto with = [&](std::set<int> extra) {
        extra.insert(foot.begin(), foot.end());
        return extra;
    };
    const struct {
        const char* name;
        void (CST1BOSSSOUND::*init)();
        std::set<int> cleared;
    } cases[] = {
        {"0102", &CST1BOSSSOUND::SoundAREA0102Init, with({30, 31, 33, 34})},
        {"03", &CST1BOSSSOUND::SoundAREA03Init, with({20, 21, 22, 23, 24, 26, 30, 35})},
        {"04AB", &CST1BOSSSOUND::SoundAREA04ABInit, with({24, 30, 31, 32, 33, 34})},
        {"0607", &CST1BOSSSOUND::SoundAREA0607Init, with({24, 26, 27, 28, 29, 36})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CST1BOSSSOUND s;
        // Everything is set first, so the check works both ways: a listed flag must fall to 0 and
        // any other must stay 1. Some flags are shared between blocks, such as 24 and 30, so one
        // Init can also reset a cue that another block uses.
        for (int32_t& f : s.m_iFlag) {
            f = 1;
        }
        (s.*c.init)();
        for (int i = 0; i < ST1SND_FLAG_NUM; i++) {
            EXPECT_EQ(s.m_iFlag[i], c.cleared.count(i) ? 0 : 1) << i;
        }
    }
    // A repeated block sounds its cues again.
    step(6);
    snd_.SoundAREA0102Exec(420.0f, 0, 0, 0);
    // Without this Init the second call at frame 420 would be silent, because the grab's flag is
    // still set.
    snd_.SoundAREA0102Init();
    snd_.SoundAREA0102Exec(420.0f, 0, 0, 0);
    EXPECT_EQ(sounds_.plays, (Plays{ST1SND_GRAB, ST1SND_GRAB}));
}

TEST_F(St1SoundTest, BlocksOutsideTheListsAndNoScriptDoNothing) {
    for (int st = 1; st <= 36; st++) {
        step(st);
        // The blocks each function does handle are left out: 0 and 4 here, and 2, 5, 6 and 8 in
        // the loop for SoundAREA0607Exec. Frame 5000 is past the cues tested above, so only the
        // block number can keep them quiet.
        for (int block : {-1, 1, 2, 3, 5, 6, 7, 8, 9}) {
            snd_.SoundAREA0102Exec(5000.0f, 0, block, 0);
            snd_.SoundAREA0102Exec(5000.0f, 1, block, 0);
        }
        for (int block : {-1, 0, 1, 3, 4, 7, 9}) {
            snd_.SoundAREA0607Exec(5000.0f, 0, 0, block, 0);
        }
    }
    EXPECT_TRUE(flags().empty());
    EXPECT_TRUE(sounds_.plays.empty());

    // Starting this stage number leaves no current stage. The block numbers below are valid ones,
    // so the silence comes from the missing script, and the functions must cope with a null stage.
    BossMgr_StartBossStage(BOSS_STAGE_ST1 + 1);
    ASSERT_EQ(BossMgr_GetStage(), nullptr);
    snd_.SoundAREA0102Exec(5000.0f, 0, 0, 0);
    snd_.SoundAREA04ABExec(5000.0f, 0, 0, 0);
    snd_.SoundAREA0607Exec(5000.0f, 0, 0, 5, 0);
    EXPECT_TRUE(flags().empty());
    EXPECT_TRUE(sounds_.plays.empty());
}

TEST_F(St1SoundTest, StopChainStopsOnlyAPlayingChainThatIsNotOff) {
    // The flag says the chain is playing, but m_bChainOff is still 1 from construction, so no stop
    // is sent and the flag is left alone.
    snd_.m_iFlag[ST1SND_FLAG_CHAIN] = 1;
    snd_.StopChain();
    EXPECT_TRUE(sounds_.stops.empty()) << "the chain is off for the whole fight";
    EXPECT_EQ(snd_.m_iFlag[ST1SND_FLAG_CHAIN], 1);
    snd_.m_bChainOff = 0;
    // A slot other than the initial 1, so the recorded stop shows that the slot is read from the
    // field.
    snd_.m_iChainSlot = 3;
    snd_.StopChain();
    EXPECT_EQ(sounds_.stops, (std::vector<int>{3}));
    EXPECT_EQ(snd_.m_iFlag[ST1SND_FLAG_CHAIN], 0);
    snd_.StopChain();
    EXPECT_EQ(sounds_.stops.size(), 1u) << "no longer playing";
}

}  // namespace
