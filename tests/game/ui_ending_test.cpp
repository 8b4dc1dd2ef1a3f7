// The end-of-play elements: the final score's digits and board bank, its
// looping background, the secret endings, the staff roll, coming soon, the
// new comer's banner and panel, and the attract reactions in turn.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_stage_result.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/io/gun_fixture.h"

namespace {

using namespace uitest;

// Each scene draws a picture of its own, so queuedPicture() tells which scene an element was built
// from. Scene 40, for example, shows 170 + 40 - 39 = 171.
enum : int {
    PIC_FINAL = 150,
    PIC_FINAL_BG,
    PIC_STAFF_0,
    PIC_STAFF_1,
    PIC_COMING,
    PIC_BANNER,
    PIC_SECRET_BASE = 160,   // scenes 0 to 3
    PIC_ADVERT_BASE = 170,   // scenes 39 to 44 show 170 + entry - 39
    PIC_PANEL_BASE = 180,    // stage-bank scenes 0 to 6 show 180 + entry
};

constexpr int32_t kFinalEnd = 50;
constexpr int32_t kFinalBGEnd = 20;
constexpr int32_t kAdvertEnd = 30;
constexpr int32_t kComingEnd = 40;
constexpr int32_t kSecretEnd = 35;
// Final score: 65 banks, the board's own 0 to 12, the digits 13 to 64.
constexpr int kFinalBanks = 65;
constexpr int kFinalShared = 13;

// Writes small banks whose scenes have known pictures and lengths, so the tests can tell by
// picture which entry was chosen and by frame count when it ends.
class EndingTest : public GameUITest {
protected:
    void SetUp() override
    {
        GameUITest::SetUp();
        // A fatal assertion in the base SetUp() leaves that function but not this one, so the
        // failure has to be tested before the banks are built.
        if (HasFatalFailure())
            return;
        const std::vector<cstest::CropList> crops = {pictureCrops()};
        bankbuild::BankBuilder ui;
        // The interface bank is freed and replaced as a whole further down, so the shared entries
        // go into the new one together with those added here.
        addInterfaceEntries(ui);
        for (int e : {204, 219, 222})
            ui.crops(e, crops);
        for (int e = 39; e <= 44; e++)
            ui.scene(e, spriteScene(PIC_ADVERT_BASE + e - 39, {kAdvertEnd}));
        ui.scene(143, spriteScene(PIC_COMING, {kComingEnd}));
        ui.scene(155, spriteScene(PIC_BANNER, {200}));
        ui.scene(247, bankbuild::placeholderScene());
        freeBank(GAMEUI_BANK);
        writeBuiltBank(dir_, GAMEUI_BANK, ui);
        load(GAMEUI_BANK);
        // A bank that did not load in full stops the test here, before missing entries show up as
        // wrong pictures.
        ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK), ui.count());

        bankbuild::BankBuilder rank;
        rank.crops(50, crops);
        rank.crops(52, crops);
        rank.scene(9, digitScene(kFinalBanks, kFinalShared, PIC_FINAL, kFinalEnd));
        rank.scene(35, spriteScene(PIC_FINAL_BG, {kFinalBGEnd}));
        rank.scene(55, bankbuild::placeholderScene());
        writeBuiltBank(dir_, 161, rank);
        load(161);

        bankbuild::BankBuilder staff;
        staff.scene(0, spriteScene(PIC_STAFF_0, {100}));
        staff.scene(1, spriteScene(PIC_STAFF_1, {100}));
        staff.crops(2, crops);
        staff.scene(3, bankbuild::placeholderScene());
        writeBuiltBank(dir_, 164, staff);
        load(164);

        bankbuild::BankBuilder secret;
        for (int k = 0; k < 4; k++)
            secret.scene(k, spriteScene(PIC_SECRET_BASE + k, {kSecretEnd}));
        secret.crops(4, crops);
        secret.scene(5, bankbuild::placeholderScene());
        writeBuiltBank(dir_, 231, secret);
        load(231);

        // Only stages 0 and 3 get a stage bank, as the new comer test uses no others. The crops
        // entry differs between them: 9 for stage 0 and 13 for stage 3.
        for (int stage : {0, 3}) {
            bankbuild::BankBuilder st;
            for (int k = 0; k < 7; k++)
                st.scene(k, spriteScene(PIC_PANEL_BASE + k, {60}));
            st.crops(stage == 3 ? 13 : 9, crops);
            st.scene(18, bankbuild::placeholderScene());
            writeBuiltBank(dir_, g_StageBankTbl[stage], st);
            load(g_StageBankTbl[stage]);
        }
    }

    // The digit pictures start at 1, so picture 8 is digit 7. A bank with nothing queued gives -1
    // from queuedPicture() and so -2 here, which cannot pass for a zero.
    int finalDigit(int b) { return queuedPicture(&ui_->finalScore, b) - 1; }
};

TEST_F(EndingTest, FinalScoreDigitsOfThePlayedStagesAndGrandTotals)
{
    CGameMgr* gm = gameMgr();
    gm->stage = 0;
    // Each stage gets scores with a different last digit, so a row filled from the wrong stage
    // would show.
    for (int s = 0; s < GM_STAGE_NUM; s++) {
        gm->stageScore[0][s] = 12345 + s;
        gm->stageScore[1][s] = 67890 + s;
    }
    gm->totalScore[0] = 1234567;
    gm->totalScore[1] = -5;
    ui_->CreateFinalScore(2);
    ASSERT_EQ(ui_->finalScoreShown, 1);
    // Digits are stored from the ones upwards: 12345 reads 5, 4, 3, 2, 1 and 67890 reads 0, 9, 8,
    // 7, 6.
    const int p1[5] = {5, 4, 3, 2, 1};
    const int p2[5] = {0, 9, 8, 7, 6};
    // A stage takes ten banks from 13 on, five for each player. Stage 0 therefore has 13 to 17 and
    // 18 to 22, and stage 3 has 43 to 47 and 48 to 52.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(finalDigit(13 + i), p1[i]) << i;
        EXPECT_EQ(finalDigit(18 + i), p2[i]) << i;
    }
    // Stage 1 onwards stays unset in stage 0.
    for (int b = 23; b < 53; b++)
        EXPECT_EQ(queuedPicture(&ui_->finalScore, b), -1) << b;
    // 1234567: 7, 6, 5, 4, 3, 2; a negative total 000000.
    const int grand[6] = {7, 6, 5, 4, 3, 2};
    // The totals follow the four stage rows at 13 + 4 * 10 = 53, with six banks per player. The
    // seventh digit of 1234567, the leading 1, has no bank and is dropped.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(finalDigit(53 + i), grand[i]) << i;
        EXPECT_EQ(finalDigit(59 + i), 0) << i;
    }
    EXPECT_EQ(ui_->finalScore.GetAnimBankNo(), 9);

    // A later stage fills its rows too.
    gm->stage = 3;
    // The board is created again while still shown and must take the new stage's values. Offset 30
    // is three stages of ten banks, which leads to the ones digit of stage 3.
    ui_->CreateFinalScore(2);
    EXPECT_EQ(finalDigit(13 + 30), 8);  // 12348
    EXPECT_EQ(finalDigit(18 + 30), 3);  // 67893
}

TEST_F(EndingTest, FinalScoreBoardBankByStageAndPlayerMode)
{
    struct Case {
        int stage;
        int8_t mode;
        int bank;
    };
    // These cases fit (3 - stage) * 3 plus 0 for mode 2, 1 for mode 0 and 2 for mode 1. Stage 2
    // with mode 1 gives 3 + 2 = 5.
    const Case cases[] = {{0, 2, 9}, {0, 0, 10}, {0, 1, 11}, {1, 2, 6}, {2, 1, 5}, {2, 0, 4}, {3, 2, 0}, {3, 1, 2}};
    for (const Case& c : cases) {
        gameMgr()->stage = c.stage;
        ui_->CreateFinalScore(c.mode);
        EXPECT_EQ(ui_->finalScore.GetAnimBankNo(), c.bank) << "stage " << c.stage << " mode " << int(c.mode);
    }
}

TEST_F(EndingTest, BackgroundLoopsWhileTheBoardPlaysOnceAndEnds)
{
    gameMgr()->stage = 0;
    ui_->CreateFinalScoreBG();
    ui_->CreateFinalScore(2);
    EXPECT_EQ(queuedPicture(&ui_->finalScoreBG, 0), PIC_FINAL_BG);
    EXPECT_EQ(ui_->CheckFinalScoreEnd(), 0);
    // Fifty-five frames go past the board's 50 and take the 20-frame background through more than
    // two rounds, so a background that did not loop would have ended by now.
    frames(kFinalEnd + 5);
    EXPECT_EQ(ui_->CheckFinalScoreEnd(), 1);
    EXPECT_EQ(ui_->finalScoreBGShown, 1);
    EXPECT_FALSE(CsIsEnd(&ui_->finalScoreBG));
    EXPECT_LT(ui_->finalScoreBG.GetFrame(), float(kFinalBGEnd));
    ui_->DestroyFinalScore();
    ui_->DestroyFinalScoreBG();
    EXPECT_EQ(ui_->finalScoreShown, 0);
    EXPECT_EQ(ui_->finalScoreBGShown, 0);
    EXPECT_EQ(ui_->finalScoreBGScene, nullptr);
    EXPECT_EQ(ui_->finalScoreCrops, nullptr);
}

TEST_F(EndingTest, SecretEndingsStaffRollAndComingSoon)
{
    // Numbers 1 to 4 use the scene one below them. Those outside that range, 0, 5 and -1, fall
    // back to scene 0. Each call replaces the ending before it without a take-down in between.
    const int numbers[] = {1, 2, 3, 4, 0, 5, -1};
    const int scenes[] = {0, 1, 2, 3, 0, 0, 0};
    for (int i = 0; i < 7; i++) {
        ui_->CreateSecretEnding(static_cast<signed char>(numbers[i]));
        EXPECT_EQ(queuedPicture(&ui_->secretEnding, 0), PIC_SECRET_BASE + scenes[i]) << numbers[i];
    }
    EXPECT_EQ(ui_->CheckSecretEndingEnd(), 0);
    // The wait counts from the last ending created, the one for -1, whose scene is 35 frames long
    // like the others.
    frames(kSecretEnd + 5);
    EXPECT_EQ(ui_->CheckSecretEndingEnd(), 1);
    ui_->DestroySecretEnding();
    EXPECT_EQ(ui_->secretEndingShown, 0);

    // Region 0 (the start-up region without a cabinet) uses scene 0.
    ui_->CreateStaffRoll();
    EXPECT_EQ(ui_->staffRollShown, 1);
    EXPECT_EQ(queuedPicture(&ui_->staffRoll, 0), PIC_STAFF_0);
    ui_->DestroyStaffRoll();
    EXPECT_EQ(ui_->staffRollScene, nullptr);

    ui_->CreateComingSoon();
    EXPECT_EQ(queuedPicture(&ui_->comingSoon, 0), PIC_COMING);
    EXPECT_EQ(ui_->CheckComingSoonEnd(), 0);
    frames(kComingEnd + 5);
    EXPECT_EQ(ui_->CheckComingSoonEnd(), 1);
    ui_->DestroyComingSoon();
    EXPECT_EQ(ui_->comingSoonShown, 0);
    EXPECT_EQ(ui_->comingSoonCrops, nullptr);
}

TEST_F(EndingTest, NewComerPanelOpensFromItsClosedFrameAndStops)
{
    struct Case {
        int stage;
        signed char side;
        int panel, back;
    };
    // The back scene is one below the panel's and side 1 lies three above side 0. Stage 3 starts
    // two higher than stage 0, so its pairs are 3 and 2, then 6 and 5.
    for (const Case c : {Case{0, 0, 1, 0}, Case{0, 1, 4, 3}, Case{3, 0, 3, 2}, Case{3, 1, 6, 5}}) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " side " << int(c.side));
        gameMgr()->stage = c.stage;
        ui_->CreateNewComer(c.side);
        ASSERT_EQ(ui_->newComerShown, 1);
        EXPECT_EQ(queuedPicture(&ui_->newComerBanner, 0), PIC_BANNER);
        EXPECT_EQ(queuedPicture(&ui_->newComerPanel, 0), PIC_PANEL_BASE + c.panel);
        EXPECT_EQ(queuedPicture(&ui_->newComerPanelBack, 0), PIC_PANEL_BASE + c.back);
        // The panel starts at frame 23 instead of 0, which is the base for the frame numbers
        // checked below.
        EXPECT_FLOAT_EQ(ui_->newComerPanel.GetFrame(), 23.0f);
        // A second call while shown changes nothing.
        CellSprite::CScene* scene = ui_->newComerPanelScene;
        // The call asks for the other side, which would need a different scene, so an unchanged
        // scene pointer shows that it was ignored.
        ui_->CreateNewComer(c.side == 0 ? 1 : 0);
        EXPECT_EQ(ui_->newComerPanelScene, scene);
        frames(5);
        EXPECT_FLOAT_EQ(ui_->newComerPanel.GetFrame(), 28.0f);
        // With 35 frames run in all, the panel would be at 58, still inside its 60-frame scene. It
        // is held at 34 instead, while the banner, which is not held, has counted all 35.
        frames(30);
        EXPECT_FLOAT_EQ(ui_->newComerPanel.GetFrame(), 34.0f);
        EXPECT_FLOAT_EQ(ui_->newComerPanelBack.GetFrame(), 34.0f);
        EXPECT_FLOAT_EQ(ui_->newComerBanner.GetFrame(), 35.0f);
        // The take-down is needed before the next case, since a call while the panel is shown
        // changes nothing.
        ui_->DestroyNewComer();
        EXPECT_EQ(ui_->newComerShown, 0);
        EXPECT_EQ(ui_->newComerPanelCrops, nullptr);
        EXPECT_EQ(ui_->newComerBannerScene, nullptr);
    }
}

TEST_F(EndingTest, AttractReactionsPlayInTurnThroughTheInputLink)
{
    const InputGameLinks* before = InputGame;
    // The reactions are started through the link table and not by a direct call on the interface,
    // so the table and its entry must both be set before the first call.
    ASSERT_NE(InputGame, nullptr);
    ASSERT_NE(InputGame->createAdvertiseAnimation, nullptr);
    // The first reaction after start-up is number 1: gun entry 40, sound 872127.
    InputGame->createAdvertiseAnimation(1);
    ASSERT_EQ(ui_->advertiseShown, 1);
    EXPECT_EQ(queuedPicture(&ui_->advertise, 0), PIC_ADVERT_BASE + 40 - 39);
    EXPECT_EQ(playedIds(), std::vector<int>({872127}));
    // Presses while it plays start nothing.
    InputGame->createAdvertiseAnimation(0);
    InputGame->createAdvertiseAnimation(1);
    // The count goes up for a reaction that starts, not for a press. The two ignored presses
    // therefore do not use up a turn.
    EXPECT_EQ(ui_->advertiseCount, 1);
    EXPECT_EQ(playedIds().size(), 1u);
    // It takes itself down at its end.
    frames(kAdvertEnd + 2);
    EXPECT_EQ(ui_->advertiseShown, 0);
    EXPECT_EQ(ui_->advertiseScene, nullptr);
    // Then 2 (pedal entry 44), 0 (pedal entry 42), 1 (pedal entry 43).
    const struct {
        // Guns and pedals share one turn counter. The argument only picks the group, pedals from
        // entry 42 for 0 and guns from 39 for 1, so turn 2 with a pedal is 42 + 2 = 44.
        int entry, sound;
    } next[] = {{44, 872128}, {42, 872131}, {43, 872126}};
    for (const auto& n : next) {
        // Earlier sounds are dropped so that the list holds just the one this reaction plays.
        played().clear();
        InputGame->createAdvertiseAnimation(0);
        EXPECT_EQ(queuedPicture(&ui_->advertise, 0), PIC_ADVERT_BASE + n.entry - 39);
        EXPECT_EQ(playedIds(), std::vector<int>({n.sound}));
        frames(kAdvertEnd + 2);
    }
    InputGame = before;
}

TEST_F(EndingTest, GameManagerLinksReachTheEndings)
{
    GameLinks_Install(nullptr);
    const GameMgrLinks& l = GameLinks();
    gameMgr()->stage = 0;
    l.createFinalScoreBG();
    EXPECT_EQ(l.finalScoreBGShown(), 1);
    // Some calls go through the link table and others through the gamemgr_link functions. Both
    // must act on the same interface object, which is why the results are read from ui_ or from
    // the table in turn. Mode 0 in stage 0 gives board bank 10.
    gamemgr_link::createFinalScore(0);
    EXPECT_EQ(ui_->finalScore.GetAnimBankNo(), 10);
    EXPECT_EQ(l.checkFinalScoreEnd(), 0);
    gamemgr_link::destroyFinalScore();
    l.destroyFinalScoreBG();
    EXPECT_EQ(l.finalScoreBGShown(), 0);
    l.createSecretEnding(3);
    frames(4);
    EXPECT_FLOAT_EQ(l.secretEndingFrame(), 4.0f);
    gamemgr_link::destroySecretEnding();
    // With no ending shown, the check answers 1, so a caller that waits for the end does not wait
    // forever on an element that is gone.
    EXPECT_EQ(l.checkSecretEndingEnd(), 1);
    l.createComingSoon();
    EXPECT_EQ(l.checkComingSoonEnd(), 0);
    gamemgr_link::destroyComingSoon();
    gamemgr_link::createStaffRoll();
    EXPECT_EQ(ui_->staffRollShown, 1);
    gamemgr_link::destroyStaffRoll();
    EXPECT_EQ(ui_->staffRollShown, 0);
    GameLinks_Install(nullptr);
}

// The attract reactions on the simulated cabinet: one JVS node whose
// triggers and pedals the test presses, read each frame by the game input,
// and the credit manager in an attract mode calling the interface through
// the link the start-up installs.
class AttractCabinetTest : public guntest::CabinetFixture<EndingTest> {
protected:
    void SetUp() override
    {
        CabinetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The mode is set to an attract mode before the first frame runs, because the credit
        // manager's reactions depend on it.
        mode_ = new CModeCtrl(&modeTasks_);
        ModeCtrl = mode_;
        mode_->m_CurrentMode = MODE_ADVERTISE;
        // The input tasks hang from a root of their own. cabinetFrame() calls their Main()
        // directly, which fixes their place before the interface's frame.
        inputRoot_ = new MlTask(&inputTasks_);
        input_ = new_GameInput(inputRoot_);
        credit_ = new_CreditMgr(inputRoot_);
        savedSource_ = g_InputMgr.current;
        savedOverride_ = g_InputMgr.override_;
        // Both source pointers lead to the simulated cabinet, so the game input reads it whichever
        // of the two it uses. The old values are kept for TearDown().
        g_InputMgr.current = g_InputMgr.override_ = &jvs_;
        savedInputLinks_ = InputGame;
        // The credit manager becomes ready, then builds its sprites.
        for (int i = 0; i < 3; i++)
            cabinetFrame();
        ASSERT_EQ(credit_->ready, 1);
        ASSERT_EQ(credit_->spritesBuilt, 1);
        // Sounds from the start-up frames would otherwise count as a reaction's.
        played().clear();
    }
    void TearDown() override
    {
        if (started_) {
            // The saved pointers are filled after the early return in SetUp(). Restoring them when
            // that part never ran would write null over the globals.
            InputGame = savedInputLinks_;
            g_InputMgr.current = savedSource_;
            g_InputMgr.override_ = savedOverride_;
            delete inputRoot_;
            inputRoot_ = nullptr;
            modeTasks_.KillAllTask();
            modeTasks_.ExecCleanUp();
            // The mode controller lives in this fixture's task system, so the global must not go
            // on pointing to it after the tasks are cleaned up.
            ModeCtrl = nullptr;
        }
        CabinetFixture::TearDown();
    }
    // The switches: both pedals are wired to player 1's switch byte.
    void set(bool gun1, bool gun2, bool pedal1, bool pedal2)
    {
        // Each call writes both switch bytes in full, so a switch passed as false is released.
        // Trigger 1 with pedal 2, for example, sets the trigger bit and 0x04 in the first byte and
        // clears the second.
        cabinet_.node().SetSwitch(0, 0, uint8_t((gun1 ? VH_JVS_TRIGGER : 0) | (pedal1 ? 0x08 : 0) | (pedal2 ? 0x04 : 0)));
        cabinet_.node().SetSwitch(1, 0, gun2 ? VH_JVS_TRIGGER : 0);
    }
    // One frame: the JVS exchange, the game input, the credit manager, then
    // the interface.
    void cabinetFrame()
    {
        // The exchange comes first so that the input sees this frame's switches, and the interface
        // last so that a press starts and shows its reaction within one call. The tests check for
        // it after a single frame.
        cabinet_.exchange();
        input_->Main();
        credit_->Main();
        frame();
    }
    // A press held for one frame, then released for one.
    void press(bool gun1, bool gun2, bool pedal1, bool pedal2)
    {
        set(gun1, gun2, pedal1, pedal2);
        cabinetFrame();
        set(false, false, false, false);
        cabinetFrame();
    }
    // A new interface: the count of reactions starts again.
    void restartInterface()
    {
        // The old interface and its root go away with the tasks, so both pointers are made anew
        // before anything uses them. The cabinet, input and credit tasks are in other systems and
        // keep running.
        system_.KillAllTask();
        system_.ExecCleanUp();
        root_ = new MlTask(&system_);
        ui_ = new_GameUI(root_);
        played().clear();
    }

    CInputJvs jvs_;
    CInputBase* savedSource_ = nullptr;
    CInputBase* savedOverride_ = nullptr;
    const InputGameLinks* savedInputLinks_ = nullptr;
    // Kept apart from system_, which restartInterface() empties while the mode and input tasks
    // have to stay.
    MlTaskSystem modeTasks_;
    CModeCtrl* mode_ = nullptr;
    MlTaskSystem inputTasks_;
    MlTask* inputRoot_ = nullptr;
    CGameInput* input_ = nullptr;
    CCreditMgr* credit_ = nullptr;
};

TEST_F(AttractCabinetTest, EachPressPlaysTheNextReactionOnceTheLastOneEnded)
{
    struct Case {
        const char* what;
        bool gun1, gun2, pedal1, pedal2;
        int entries[4];  // reactions 1, 2, 0, 1
        int sounds[4];
    };
    // The player's side makes no difference, only gun or pedal does. Reaction 2 is entry 39 + 2 =
    // 41 for either trigger and 42 + 2 = 44 for either pedal, and the fourth press wraps round to
    // reaction 1.
    const Case cases[] = {
        {"trigger 1", true, false, false, false, {40, 41, 39, 40}, {872127, 872130, 872132, 872127}},
        {"trigger 2", false, true, false, false, {40, 41, 39, 40}, {872127, 872130, 872132, 872127}},
        {"pedal 1", false, false, true, false, {43, 44, 42, 43}, {872126, 872128, 872131, 872126}},
        {"pedal 2", false, false, false, true, {43, 44, 42, 43}, {872126, 872128, 872131, 872126}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartInterface();
        // An idle round with no switch set shows that the reaction below comes from the press and
        // not from the new interface.
        press(false, false, false, false);
        EXPECT_EQ(ui_->advertiseShown, 0) << "nothing without a press";
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(k);
            played().clear();
            set(c.gun1, c.gun2, c.pedal1, c.pedal2);
            cabinetFrame();
            ASSERT_EQ(ui_->advertiseShown, 1);
            EXPECT_EQ(queuedPicture(&ui_->advertise, 0), PIC_ADVERT_BASE + c.entries[k] - 39);
            EXPECT_EQ(playedIds(), std::vector<int>({c.sounds[k]}));
            // Held, then pressed again while it plays: nothing new.
            cabinetFrame();
            set(false, false, false, false);
            cabinetFrame();
            press(c.gun1, c.gun2, c.pedal1, c.pedal2);
            // All four switches at once would pick an entry from either group. Seven frames have
            // run by the end of this press, so the 30-frame reaction is still up for the checks
            // that follow.
            press(true, true, true, true);
            EXPECT_EQ(playedIds().size(), 1u);
            EXPECT_EQ(queuedPicture(&ui_->advertise, 0), PIC_ADVERT_BASE + c.entries[k] - 39);
            // It takes itself down at its end.
            for (int f = 0; f < kAdvertEnd; f++)
                cabinetFrame();
            EXPECT_EQ(ui_->advertiseShown, 0);
            EXPECT_EQ(ui_->advertiseScene, nullptr);
            EXPECT_EQ(ui_->advertiseCrops, nullptr);
        }
    }
}

TEST_F(AttractCabinetTest, NoReactionOutsideTheAttractModes)
{
    for (int mode : {MODE_GAME, MODE_LOGO}) {
        SCOPED_TRACE(mode);
        mode_->m_CurrentMode = mode;
        press(true, true, true, true);
        EXPECT_EQ(ui_->advertiseShown, 0);
        EXPECT_TRUE(played().empty());
    }
    // The same route works again in the title mode, which shows that the silence above came from
    // the mode and not from switches that failed to arrive.
    mode_->m_CurrentMode = MODE_TITLE;
    press(true, false, false, false);
    EXPECT_EQ(ui_->advertiseShown, 1);
}

}  // namespace
