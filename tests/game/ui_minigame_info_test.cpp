// The mini-game picture, demo, rule screen and stage hint of the interface
// task, without a display: which bank entries each builds, the demo's
// skip, the rule's animation bank and device signs, and the hint's voice.
#include <gtest/gtest.h>

#include "game/app/mini_game_tbl.h"
#include "tests/game/ui_shoot_point_fixture.h"

namespace shoottest {
namespace {

using uitest::queuedPicture;

// Checks the mini-game picture, demo, rule screen and stage hint that introduce a game. Each is
// built by a Create call that sets its shown flag, moves on with frame(), and is taken down by a
// Destroy call that clears the flag and the pointers. The demo, rule and hint also have an end
// check, which is 0 while they run and 1 at the end; for the demo and hint it is 1 when nothing is
// shown as well. The tests read these flags, pointers and queued pictures straight from the
// interface task, and the last one takes the same path through the game manager's links.
class MiniGameInfoTest : public ShootPointTest {
protected:
    void SetUp() override
    {
        ShootPointTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this test
        // the banks would be loaded over a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(loadMiniGameBanks());
    }
};

TEST_F(MiniGameInfoTest, ASecondPictureReplacesTheFirstWithTheFlagKept)
{
    ui_->CreateMiniGamePic(kGame);
    EXPECT_EQ(ui_->miniGamePicShown, 1);
    EXPECT_EQ(queuedPicture(&ui_->miniGamePic, 0), PIC_PREVIEW_FIRST);
    CCsTextureCrops* first = ui_->miniGamePicCrops;
    ASSERT_NE(first, nullptr);
    // Built again with no destroy between. The scene and the queued picture are checked
    // afterwards, so a second call that only freed the first picture would fail.
    ui_->CreateMiniGamePic(kGame);
    EXPECT_EQ(ui_->miniGamePicShown, 1);
    EXPECT_NE(ui_->miniGamePicScene, nullptr);
    EXPECT_EQ(queuedPicture(&ui_->miniGamePic, 0), PIC_PREVIEW_FIRST);
    ui_->DestroyMiniGamePic();
    EXPECT_EQ(ui_->miniGamePicShown, 0);
    EXPECT_EQ(ui_->miniGamePicCrops, nullptr);
    EXPECT_EQ(ui_->miniGamePicScene, nullptr);
    ui_->DestroyMiniGamePic();  // twice is harmless
}

TEST_F(MiniGameInfoTest, TheDemoIsSkippedToItsEndAndTheBonusGameBuildsNone)
{
    // With no demo the end check must say ended, or a caller waiting for the end would never go
    // on.
    EXPECT_EQ(ui_->CheckMiniGameDemoEnd(), 1) << "no demo: ended";
    ui_->CreateMiniGameDemo(kGame, -2);
    EXPECT_EQ(ui_->miniGameDemoShown, 1);
    EXPECT_EQ(queuedPicture(&ui_->miniGameDemo, 0), PIC_DEMO_GAME1);
    frames(3);
    EXPECT_FLOAT_EQ(ui_->miniGameDemo.GetFrame(), 3.0f);
    EXPECT_EQ(ui_->CheckMiniGameDemoEnd(), 0);
    // The skip takes effect inside the call: the sprite goes from frame 3 straight to kDemoEnd
    // with no frame() between.
    ui_->UpdateMiniGameDemo();
    EXPECT_FLOAT_EQ(ui_->miniGameDemo.GetFrame(), float(kDemoEnd));
    EXPECT_EQ(ui_->CheckMiniGameDemoEnd(), 1);

    // The pointer is kept to show that the call for the bonus game neither replaces nor frees the
    // demo already built.
    CellSprite::CScene* scene = ui_->miniGameDemoScene;
    ui_->CreateMiniGameDemo(MINIGAME_BONUS, -2);
    EXPECT_EQ(ui_->miniGameDemoScene, scene) << "game 21 leaves the demo in place";
    EXPECT_EQ(ui_->miniGameDemoShown, 1);

    ui_->DestroyMiniGameDemo();
    EXPECT_EQ(ui_->miniGameDemoShown, 0);
    EXPECT_EQ(ui_->miniGameDemoCrops, nullptr);
    EXPECT_EQ(ui_->CheckMiniGameDemoEnd(), 1);
    ui_->UpdateMiniGameDemo();  // not shown: nothing
}

// Variant -2 shows the scene of the current sub-mode: 0, 2 and 4 give scenes 0, 1 and 2. Variant
// -1 shows the one after it, so sub-mode 0 gives scene 1 and 2 gives scene 2, while 4 has no next
// and falls back to scene 0. The cases for variants 0 and 2 reach the scenes of banks 93 and 94.
TEST_F(MiniGameInfoTest, TheLastBossDemoFollowsVariantAndSubMode)
{
    // The scene chosen, told by its end frame: bank 92 entries 0 to 2 (0 to 2),
    // bank 93 entry 0 (3), bank 94 entry 0 (4).
    struct Case {
        int variant, subMode, scene;
    } cases[] = {
        {-2, 0, 0}, {-2, 2, 1}, {-2, 4, 2}, {-1, 0, 1}, {-1, 2, 2}, {0, 4, 3}, {2, 0, 4}, {1, 0, 0}, {-1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " " << c.subMode);
        gameMgr()->lastBossPhase = int8_t(c.subMode);
        ui_->CreateMiniGameDemo(MINIGAME_LAST_BOSS, static_cast<signed char>(c.variant));
        EXPECT_EQ(ui_->miniGameDemoShown, 1);
        EXPECT_NE(ui_->miniGameDemoCrops, nullptr);
        // The end frame can only tell the scenes apart while the values in kLastBossEnd all
        // differ.
        EXPECT_EQ(CsGetEndFrame(&ui_->miniGameDemo), kLastBossEnd[c.scene]);
    }
    // Bank 92's scenes 1 and 2 draw with the crops of entries 4 and 5.
    gameMgr()->lastBossPhase = 2;
    ui_->CreateMiniGameDemo(MINIGAME_LAST_BOSS, -2);
    EXPECT_EQ(queuedPicture(&ui_->miniGameDemo, 0), PIC_LASTBOSS_1);
}

// Mode 0 is side 0 alone, mode 1 side 1 alone and mode 2 both sides. The animation bank follows
// the mode too, as 1, 2 and 0 in that order.
TEST_F(MiniGameInfoTest, TheRuleShowsTheModesBankAndTheSignsOfThePlayingSides)
{
    struct Case {
        int game, mode, bank;
        bool p1, p2;
        int picture;
        int32_t branch;  // the awake branch of a built sign
    } cases[] = {
        {kGame, 0, 1, true, false, PIC_RULE_GAME1, 10013},  // game 1: variant 3
        {kGame, 1, 2, false, true, PIC_RULE_GAME1, 20013},
        {kGame, 2, 0, true, true, PIC_RULE_GAME1, 10013},
        {MINIGAME_LAST_BOSS, 0, 1, true, false, PIC_LASTBOSS01_1, 10010},  // device 2, rule from bank 93
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.game << " " << c.mode);
        // Each case builds over the one before, so the second also checks that the sign the first
        // put up on side 0 is gone.
        ui_->CreateMiniGameRule(c.game, static_cast<signed char>(c.mode));
        EXPECT_EQ(ui_->miniGameRuleShown, 1);
        EXPECT_EQ(ui_->miniGameRule.GetAnimBankNo(), c.bank);
        EXPECT_EQ(queuedPicture(&ui_->miniGameRule, 0), c.picture);
        EXPECT_EQ(ui_->equipmentSignTrunk[0] != nullptr, c.p1);
        EXPECT_EQ(ui_->equipmentSignTrunk[1] != nullptr, c.p2);
        for (int s = 0; s < 2; s++) {
            if (ui_->equipmentSignTrunk[s] == nullptr)
                continue;
            EXPECT_EQ(ui_->equipmentSignTime[s], 99999.0f);
            // `branch` belongs to the first side that has a sign. When both have one, side 1's
            // lies 10000 higher: 10013 for side 0 gives 20013 for side 1. When side 1 plays alone,
            // the table already holds 20013 and nothing is added.
            EXPECT_EQ(awakeBranches(ui_->equipmentSignTrunk[s]),
                      std::vector<int32_t>{c.branch + (s == 1 && c.p1 ? 10000 : 0)});
        }
    }
    EXPECT_EQ(ui_->CheckMiniGameRuleEnd(), 0);
    frames(kRuleEnd);
    EXPECT_EQ(ui_->CheckMiniGameRuleEnd(), 1);
    ui_->DestroyMiniGameRule();
    EXPECT_EQ(ui_->miniGameRuleShown, 0);
    EXPECT_EQ(ui_->miniGameRuleCrops, nullptr);
    // The signs go down with the rule, along with their packages and times.
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(ui_->equipmentSignTrunk[s], nullptr);
        EXPECT_EQ(ui_->equipmentSignPackage[s], nullptr);
        EXPECT_EQ(ui_->equipmentSignTime[s], 0.0f);
    }
}

// The shown flag is set even though nothing could be built, so the end check has to look at the
// scene as well, or the wait for the rule would never finish. The last frame() runs with the flag
// on and no scene.
TEST_F(MiniGameInfoTest, ARuleBankNotLoadedShowsNothingAndEndsAtOnce)
{
    freeBank(kRuleBank);
    ui_->CreateMiniGameRule(kGame, 2);
    EXPECT_EQ(ui_->miniGameRuleShown, 1);
    EXPECT_EQ(ui_->miniGameRuleCrops, nullptr);
    EXPECT_EQ(ui_->miniGameRuleScene, nullptr);
    EXPECT_EQ(ui_->equipmentSignTrunk[0], nullptr) << "no signs either";
    EXPECT_EQ(ui_->CheckMiniGameRuleEnd(), 1);
    frame();
}

TEST_F(MiniGameInfoTest, TheHintStartsItsVoiceOnceWhenItsFramePasses90)
{
    EXPECT_EQ(ui_->CheckHintEnd(), 1);
    struct Case {
        int stage, picture, voice;
    } cases[] = {{0, PIC_HINT_TWO, 1065631}, {1, PIC_HINT_THREE, 1065632}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        gameMgr()->stage = c.stage;
        streams().clear();
        ui_->CreateHint();
        EXPECT_EQ(ui_->hintShown, 1);
        EXPECT_EQ(queuedPicture(&ui_->hint, 0), c.picture);
        CellSprite::CScene* scene = ui_->hintScene;
        // The stage is switched to the other one for the second call, so a rebuild would bring a
        // different scene. It is set back before the frames run, so that the voice is judged by
        // the case's own stage.
        gameMgr()->stage = 1 - c.stage;
        ui_->CreateHint();
        EXPECT_EQ(ui_->hintScene, scene) << "a shown hint is kept";
        gameMgr()->stage = c.stage;
        // Runs ten frames past the hint's end, and the list must still hold the one voice that
        // came on frame 91.
        for (int f = 1; f <= kHintEnd + 10; f++) {
            frame();
            if (f == 90) {
                EXPECT_TRUE(streams().empty());
            }
            if (f == 91) {
                EXPECT_EQ(streams(), std::vector<int32_t>{c.voice});
            }
        }
        EXPECT_EQ(streams(), std::vector<int32_t>{c.voice});
        EXPECT_EQ(ui_->CheckHintEnd(), 1);
        ui_->DestroyHint();
        EXPECT_EQ(ui_->hintShown, 0);
        EXPECT_EQ(ui_->hintCrops, nullptr);
    }
}

// Calls go both through the installed function pointers and through the gamemgr_link functions,
// and both must act on the same interface task: what one creates, the other destroys.
TEST_F(MiniGameInfoTest, TheGameManagersLinksReachTheIntroductionElements)
{
    const GameMgrLinks& l = GameLinks();
    // The pointers are asserted first because calling a null one would crash the run instead of
    // failing the test.
    ASSERT_NE(l.createMiniGamePic, nullptr);
    ASSERT_NE(l.createMiniGameDemo, nullptr);
    ASSERT_NE(l.miniGameDemoFrame, nullptr);
    ASSERT_NE(l.createHint, nullptr);
    l.createMiniGamePic(kGame);
    EXPECT_EQ(ui_->miniGamePicShown, 1);
    gamemgr_link::destroyMiniGamePic();
    EXPECT_EQ(ui_->miniGamePicShown, 0);
    EXPECT_EQ(l.checkMiniGameDemoEnd(), 1);
    // With no demo built, the frame reads as 0 and not as a leftover value.
    EXPECT_EQ(l.miniGameDemoFrame(), 0.0f);
    l.createMiniGameDemo(kGame, -2);
    frames(4);
    EXPECT_FLOAT_EQ(l.miniGameDemoFrame(), 4.0f);
    EXPECT_EQ(l.checkMiniGameDemoEnd(), 0);
    gamemgr_link::updateMiniGameDemo();
    EXPECT_EQ(l.checkMiniGameDemoEnd(), 1);
    gameMgr()->stage = 0;
    l.createHint();
    EXPECT_EQ(gamemgr_link::checkHintEnd(), 0);
    gamemgr_link::destroyHint();
    EXPECT_EQ(gamemgr_link::checkHintEnd(), 1);
}

}  // namespace
}  // namespace shoottest
