// The loading curtains frame by frame (phases, the centre piece, sounds,
// the music fade and the end tests of each command) and the loading-rule
// screen (entries and streams by device, flag and sub-mode, and the voice
// at frame 90).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/ui_select_fixture.h"

namespace {

using selecttest::SelectTest;
using selecttest::fades;
using selecttest::streams;
using uitest::playedIds;
using uitest::queuedPicture;

// Builds the loading curtains and the loading-rule screen, steps them a frame at a time and checks
// sprite frames, phases and what was started. A curtain test goes through show(), then
// UpdateLoading with a command as its second argument, then frame() until CheckLoadingEnd holds
// for that same command. Phases -1 to 4 mark how far each of the two sides has come. Sounds, music
// fades and streams collect in shared lists, so a test clears a list before the step it wants to
// measure, or counts the earlier entries in.
constexpr int SE_MOVE = 871972;
constexpr int SE_CENTER = 871971;

class LoadingTest : public SelectTest {
protected:
    // Sets the shown flag by hand after the build, without giving a command, so a test can look at
    // the curtains while loadingMode is still -1.
    void show(int stage = 0)
    {
        ui_->CreateLoading(stage);
        ui_->loadingShown = 1;
    }
    float panel(int side) { return ui_->loadingPanel[side].GetFrame(); }
    float back(int side) { return ui_->loadingPanelBack[side].GetFrame(); }
    float center() { return ui_->loadingCenter.GetFrame(); }
    // Frames until the end test of the command holds (at most `limit`).
    int runUntilEnd(int mode, int limit = 400)
    {
        int n = 0;
        while (!ui_->CheckLoadingEnd(mode) && n < limit) {
            frame();
            n++;
        }
        return n;
    }
    // Which sides are in play decides where commands 0 and 2 stop them: phase 1 for a side in
    // play, phase 2 for the other.
    void inPlay(int p0, int p1)
    {
        credit()->inPlay[0] = p0;
        credit()->inPlay[1] = p1;
    }
};

// A panel scene shows picture 70 + entry. Stage 3's bank has no scenes 0 and 1, so its entries lie
// two higher than those of stages 0 and 2: panel 0 uses entry 3 there, picture 73, instead of
// entry 1, picture 71.
TEST_F(LoadingTest, BuildsTheStagesSpritesAndNothingMovesBeforeACommand)
{
    struct Case {
        int stage;
        int panel0, panel1, back0, back1, center;
    };
    // There is no destroy between the stages, so each build also has to replace the sprites of the
    // one before.
    for (const Case& c : {Case{0, 1, 4, 0, 3, 2}, Case{2, 1, 4, 0, 3, 2}, Case{3, 3, 6, 2, 5, 4}}) {
        SCOPED_TRACE(c.stage);
        show(c.stage);
        EXPECT_EQ(ui_->loadingPhase[0], -1);
        EXPECT_EQ(ui_->loadingPhase[1], -1);
        EXPECT_EQ(queuedPicture(&ui_->loadingPanel[0], 0), 70 + c.panel0);
        EXPECT_EQ(queuedPicture(&ui_->loadingPanel[1], 0), 70 + c.panel1);
        EXPECT_EQ(queuedPicture(&ui_->loadingPanelBack[0], 0), 70 + c.back0);
        EXPECT_EQ(queuedPicture(&ui_->loadingPanelBack[1], 0), 70 + c.back1);
        EXPECT_EQ(queuedPicture(&ui_->loadingCenter, 0), 70 + c.center);
    }
    ASSERT_EQ(ui_->loadingMode, -1);
    frames(5);
    EXPECT_EQ(panel(0), 0.0f);
    EXPECT_EQ(center(), 0.0f);
    EXPECT_EQ(ui_->loadingPhase[0], -1);

    ui_->DestroyLoading();
    EXPECT_EQ(ui_->loadingShown, 0);
    EXPECT_EQ(ui_->loadingCrops, nullptr);
    EXPECT_EQ(ui_->loadingCenterScene, nullptr);
    ui_->DestroyLoading();
    // The flag is forced back on after the sprites are gone, which lets the command and the frames
    // run into null scenes. Command 4 must then stay unfinished.
    ui_->loadingShown = 1;
    ui_->UpdateLoading(2, 4, 0);
    frames(3);  // a command without sprites moves nothing and does not crash
    EXPECT_EQ(ui_->CheckLoadingEnd(4), 0);
}

// Command 4 puts both sides at phase 2, frame 23, in the call itself, and the frames then take
// them through phases 3 and 4. The fade also starts in the call, while the sound waits for the
// centre piece.
TEST_F(LoadingTest, CommandFourClosesThePanelsAndPlaysTheCentrePiece)
{
    show();
    ui_->UpdateLoading(2, 4, 0);
    EXPECT_EQ(ui_->loadingPhase[0], 2);
    EXPECT_EQ(ui_->loadingPhase[1], 2);
    EXPECT_EQ(panel(0), 23.0f);
    EXPECT_EQ(back(1), 23.0f);
    EXPECT_EQ(center(), 23.0f);
    ASSERT_EQ(fades().size(), 1u);
    EXPECT_EQ(fades()[0].port, 0);
    EXPECT_EQ(fades()[0].frames, 120u);
    EXPECT_EQ(fades()[0].target, 0.0f);
    EXPECT_TRUE(uitest::played().empty());

    std::vector<int> phases;
    bool soundAt46 = false;
    int n = 0;
    while (!ui_->CheckLoadingEnd(4) && n < 400) {
        // The sound count and the centre's frame are taken before the step, so a new sound can be
        // tied to the exact step that played it.
        const size_t before = uitest::played().size();
        const float c = center();
        frame();
        n++;
        // Only changes are recorded, so the list {2, 3, 4} proves that no phase is skipped or
        // entered twice.
        if (phases.empty() || phases.back() != ui_->loadingPhase[0])
            phases.push_back(ui_->loadingPhase[0]);
        if (uitest::played().size() > before)
            soundAt46 = c <= 46.0f && ui_->loadingPhase[1] == 4;
        EXPECT_EQ(ui_->loadingPhase[0], ui_->loadingPhase[1]);
    }
    EXPECT_EQ(phases, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(center(), 150.0f);
    EXPECT_EQ(playedIds(), std::vector<int>{SE_CENTER});
    // In frame numbers: 23 + 11 = 34 ends phase 2, 34 + 12 = 46 ends phase 3, and the step into
    // phase 4 leaves the centre at 47, from where 103 more reach 150.
    EXPECT_TRUE(soundAt46);
    // 11 + 1 frames to phase 3, 12 + 1 to phase 4 (the centre moves on in
    // that frame), then 103 to frame 150.
    EXPECT_EQ(n, 12 + 13 + 103);
    // The scene itself runs to frame 200, so standing still at 150 is the command's doing and not
    // the end of the animation.
    frames(3);
    EXPECT_EQ(center(), 150.0f);
    EXPECT_EQ(playedIds(), std::vector<int>{SE_CENTER});
}

// The start depends on the phase command 1 finds: closed sides restart at phase 0, sides in phase
// 3 go to phase 1, and sides in phase 2 stay put.
TEST_F(LoadingTest, CommandOneOpensThePanelsToPhaseTwo)
{
    show();
    ui_->UpdateLoading(2, 4, 0);
    runUntilEnd(4);
    // Drops the centre's sound from the closing. The fade list is left alone, which is why it
    // holds two entries further down.
    uitest::played().clear();
    ui_->UpdateLoading(2, 1, 0);  // closed: back to phase 0 at frame 0
    EXPECT_EQ(playedIds(), std::vector<int>{SE_MOVE});
    EXPECT_EQ(ui_->loadingPhase[0], 0);
    EXPECT_EQ(panel(0), 0.0f);
    EXPECT_EQ(center(), 0.0f);
    EXPECT_EQ(ui_->CheckLoadingEnd(1), 0);
    const int n = runUntilEnd(1);
    // The last 12 steps are phase 1 up to frame 23, the same 12 that the jump to phase 1 takes
    // further down.
    EXPECT_EQ(n, 13 + 12);
    EXPECT_EQ(ui_->loadingPhase[0], 2);
    EXPECT_EQ(ui_->loadingPhase[1], 2);
    EXPECT_EQ(panel(0), 23.0f);
    EXPECT_EQ(back(1), 23.0f);
    frames(5);  // stays open
    EXPECT_EQ(panel(0), 23.0f);

    // From phase 3 (after command 3) the panels jump to phase 1, frame 12.
    ui_->UpdateLoading(2, 3, 0);
    EXPECT_EQ(panel(1), 34.0f);
    EXPECT_EQ(fades().size(), 2u);  // commands 4 and 3 each fade the music
    ui_->UpdateLoading(2, 1, 0);
    EXPECT_EQ(ui_->loadingPhase[0], 1);
    EXPECT_EQ(panel(0), 12.0f);
    EXPECT_EQ(center(), 12.0f);
    EXPECT_EQ(runUntilEnd(1), 12);

    // Phase 2 is left as it is.
    ui_->UpdateLoading(2, 1, 0);
    EXPECT_EQ(panel(0), 23.0f);
    EXPECT_EQ(ui_->loadingPhase[0], 2);
}

TEST_F(LoadingTest, CommandOneRightAfterBuildingLeavesTheSidesWhereTheyAre)
{
    show();
    // Frame 5 is just a mark: a command that touched the sprite at once would wipe it out.
    ui_->loadingPanel[0].SetFrame(5.0f);
    ui_->UpdateLoading(2, 1, 0);
    EXPECT_EQ(ui_->loadingPhase[0], -1);
    EXPECT_EQ(panel(0), 5.0f);
    frame();  // the first step enters phase 0 from frame 0
    EXPECT_EQ(ui_->loadingPhase[0], 0);
    EXPECT_EQ(panel(0), 0.0f);
    runUntilEnd(1);
    EXPECT_EQ(ui_->loadingPhase[1], 2);
    EXPECT_EQ(panel(1), 23.0f);
}

TEST_F(LoadingTest, CommandZeroStopsInPlaySidesAtPhaseOneAndOthersAtTwo)
{
    inPlay(1, 0);
    show();
    ui_->UpdateLoading(2, 0, 0);
    EXPECT_EQ(playedIds(), std::vector<int>{SE_MOVE});
    EXPECT_EQ(ui_->loadingPhase[0], 0);
    EXPECT_EQ(ui_->CheckLoadingEnd(0), 0);
    runUntilEnd(0);
    // Twenty more frames would show a side that reached its stop but then ran on.
    frames(20);
    EXPECT_EQ(ui_->loadingPhase[0], 1);
    EXPECT_EQ(panel(0), 12.0f);
    EXPECT_EQ(ui_->loadingPhase[1], 2);
    EXPECT_EQ(panel(1), 23.0f);
    EXPECT_EQ(ui_->CheckLoadingEnd(0), 1);
    // Without a credit manager both sides count as not in play.
    pCreditMgr = nullptr;
    // Side 0 now needs phase 2 like any side not in play, but it stands at phase 1, so an end that
    // held a moment ago no longer does.
    EXPECT_EQ(ui_->CheckLoadingEnd(0), 0);
}

// Command 3 first puts both sides at frame 34. From there side 0 has 22 frames to go back to 12,
// and side 1 has 11 to go back to 23, so 60 frames are plenty for both.
TEST_F(LoadingTest, CommandTwoMovesBackFrameByFrame)
{
    inPlay(1, 0);
    show();
    ui_->UpdateLoading(2, 3, 0);
    ui_->UpdateLoading(2, 2, 0);
    EXPECT_EQ(ui_->loadingMode, 2);
    EXPECT_EQ(panel(0), 34.0f);  // no sprite changes at once
    EXPECT_EQ(ui_->loadingPhase[0], 3);
    frame();
    EXPECT_EQ(panel(0), 33.0f);
    EXPECT_EQ(back(0), 33.0f);
    frames(60);
    EXPECT_EQ(ui_->loadingPhase[0], 1);  // in play: back to phase 1
    EXPECT_EQ(panel(0), 12.0f);
    EXPECT_EQ(ui_->loadingPhase[1], 2);
    EXPECT_EQ(panel(1), 23.0f);
    EXPECT_EQ(ui_->CheckLoadingEnd(2), 1);
    // Modes 7 and -1 have nothing to wait for and count as ended.
    EXPECT_EQ(ui_->CheckLoadingEnd(7), 1);
    EXPECT_EQ(ui_->CheckLoadingEnd(-1), 1);
}

// The flag picks the stream, 65544 when set and 65541 when clear, except for game 21, which has
// one entry and one stream either way. In game 29 the sub-mode picks the entry: 0 gives those of
// device 0 (77 or 62), 2 gives 78 like device 1 with the flag set, and 4 has its own, 76 or 133.
TEST_F(LoadingTest, RuleEntryAndStreamFollowDeviceFlagAndSubMode)
{
    struct Case {
        int gameNo, device, flag, subMode, entry, stream;
    };
    const Case cases[] = {
        {4, 0, 1, -1, 77, 65544},  {4, 0, 0, -1, 62, 65541},  {13, 1, 0, -1, 61, 65541},
        {13, 1, 1, -1, 78, 65544}, {21, 1, 0, -1, 75, 65545}, {21, 0, 1, -1, 75, 65545},
        {29, 2, 1, 0, 77, 65544},  {29, 2, 1, 2, 78, 65544},  {29, 2, 1, 4, 76, 65544},
        {29, 2, 0, 4, 133, 65541}, {29, 2, 0, 0, 62, 65541},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.gameNo << " device " << c.device << " flag " << c.flag);
        CGameMgr* m = gameMgr();
        m->miniGame = nullptr;
        auto* game = new CMiniGame(idleRoot(), c.gameNo, 0, 0);
        // A sub-mode of -1 means the manager has no mini-game during the build, so the choice must
        // work from the arguments alone.
        if (c.subMode >= 0) {
            game->subPhase = int8_t(c.subMode);
            m->miniGame = game;
        }
        streams().clear();
        ui_->CreateLoadingRule(c.gameNo, static_cast<signed char>(c.device), unsigned(c.flag));
        m->miniGame = nullptr;
        EXPECT_EQ(ui_->loadingRuleShown, 1);
        EXPECT_EQ(queuedPicture(&ui_->loadingRule, 0), c.entry);
        ASSERT_EQ(streams().size(), 1u);
        EXPECT_EQ(streams()[0].channel, 1);
        EXPECT_EQ(streams()[0].id, c.stream);
    }
    ui_->DestroyLoadingRule();
    EXPECT_EQ(ui_->loadingRuleShown, 0);
    EXPECT_EQ(ui_->loadingRuleCrops, nullptr);
    EXPECT_EQ(ui_->loadingRuleScene, nullptr);
    ui_->DestroyLoadingRule();
}

TEST_F(LoadingTest, RuleVoiceStartsOnceOnTheStepThatCrossesFrameNinety)
{
    struct Case {
        int gameNo, subMode, stream;  // stream 0: none
    };
    const Case cases[] = {{4, -1, 65543}, {13, -1, 65542}, {29, 0, 65543}, {29, 2, 65542},
                          {29, 4, 65660}, {29, 1, 0},      {3, -1, 65543}, {31, -1, 0}};
    CGameMgr* m = gameMgr();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.gameNo << " sub-mode " << c.subMode);
        auto* game = new CMiniGame(idleRoot(), c.gameNo, 0, 0);
        game->subPhase = int8_t(std::max(c.subMode, 0));
        m->miniGame = c.subMode >= 0 ? game : nullptr;
        m->gameNo = c.gameNo;
        ui_->CreateLoadingRule(c.gameNo, 0, 0);
        // Building the rule starts a stream of its own, so the list is cleared after the build and
        // only the voice can appear in it.
        streams().clear();
        int startedAt = -1;
        // Runs ten steps past the scene's end, so a voice started again at the end would be caught
        // too.
        for (int step = 1; step <= selecttest::kRuleEnd + 10; step++) {
            const float before = ui_->loadingRule.GetFrame();
            const size_t count = streams().size();
            frame();
            if (streams().size() > count) {
                EXPECT_EQ(startedAt, -1) << "a second start";
                startedAt = step;
                EXPECT_LE(before, 90.0f);
                EXPECT_GT(ui_->loadingRule.GetFrame(), 90.0f);
            }
        }
        if (c.stream == 0) {
            EXPECT_TRUE(streams().empty());
        } else {
            ASSERT_EQ(streams().size(), 1u);
            EXPECT_EQ(streams()[0].channel, 1);
            EXPECT_EQ(streams()[0].id, c.stream);
            // Step 90 only reaches frame 90. The voice needs a frame above it, so it starts on
            // step 91.
            EXPECT_EQ(startedAt, 91);
        }
        m->miniGame = nullptr;
    }
}

}  // namespace
