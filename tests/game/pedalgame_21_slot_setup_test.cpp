// The slot machine's set-up and phases run through the mini-game base with
// the simulated cabinet: every piece made at its place with its model, the
// level table, a retry's set-up, the ready phase's camera and sounds, and
// what success and failure give, play and stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/game_mgr.h"
#include "game/pedalgames/pedal_owned.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "tests/game/pedalgame21_fixture.h"

namespace {

using namespace pg21test;
using pgteardown::count;
using pgteardown::log;
using pgteardown::made;
using pgteardown::only;

// Returns the bank's own object, so comparing a piece's model with it is an identity check: a copy
// of the same object would fail.
HyObject3D* obj(int m)
{
    return DataMgr_GetObject3D(SLOT09_BANK, m);
}

// Uses EXPECT for each component, so one wrong coordinate does not hide the other two, and the
// text tells which piece was checked when the call is made in a loop.
void expectAt(const KfVectorNNGL& v, float x, float y, float z, const std::string& what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

TEST_F(SlotGameTest, SetUpMakesEveryPieceAtItsPlaceWithItsModel)
{
    CPedalGame09* g = setUp(2, 0);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->machine.Get(), nullptr);
    EXPECT_EQ(g->machine->model, obj(1));
    expectAt(g->machine->position, 0, 0, 0, "machine");
    EXPECT_EQ(g->lever->model, obj(75));
    expectAt(g->lever->position, 4.491f, 11.008f, -3.032f, "lever");

    // The offset is what a button's start frame adds to pg21bank::kStart. Only the first flash has
    // one, 2.0, so the two flashes start out of step with each other.
    struct Button {
        int index, model, motion;
        float x, y, z, offset;
    };
    const Button buttons[] = {
        {SLOT09_BUTTON_ORNAMENT, 74, 114, 0, 0, 0, 0},
        {SLOT09_BUTTON_PEDAL1, 44, 108, -1.438f, 9.878f, 1.94f, 0},
        {SLOT09_BUTTON_PEDAL2, 43, 101, 1.326f, 9.653f, 1.722f, 0},
        {SLOT09_BUTTON_FLASH1, 42, 97, 0, 0.02f, 0, 2.0f},
        {SLOT09_BUTTON_FLASH2, 15, 96, 0, 0.01f, 0, 0},
    };
    // A null button ends the test with ASSERT before it is dereferenced; the comparisons after it
    // use EXPECT, so all the mismatches of a button are listed.
    for (const Button& b : buttons) {
        const std::string name = "button " + std::to_string(b.index);
        ASSERT_NE(g->buttons[b.index].Get(), nullptr) << name;
        EXPECT_EQ(g->buttons[b.index]->model, obj(b.model)) << name;
        EXPECT_EQ(g->buttons[b.index]->motion, DataMgr_GetMotion(SLOT09_BANK, b.motion)) << name;
        EXPECT_FLOAT_EQ(g->buttons[b.index]->startFrame, pg21bank::kStart + b.offset) << name;
        expectAt(g->buttons[b.index]->position, b.x, b.y, b.z, name);
    }
    // Indexed by item: models 16 to 41, 76 and 77 each appear exactly once, so a swapped pair in
    // the set-up fails at both of its indexes. The order is the thing tested and must not be
    // sorted.
    const int itemModels[28] = {76, 77, 34, 35, 36, 37, 38, 39, 40, 41, 18, 16, 24, 26,
                                28, 30, 32, 20, 22, 19, 17, 25, 27, 29, 31, 33, 21, 23};
    for (int i = 0; i < 28; i++) {
        ASSERT_NE(g->items[i].Get(), nullptr) << i;
        EXPECT_EQ(g->items[i]->model, obj(itemModels[i])) << "item " << i;
        expectAt(g->items[i]->position, 0, 0, 0, "item");
    }
    // Models 5 to 14, each used once, in display order.
    const int displayModels[10] = {9, 12, 7, 8, 14, 10, 11, 13, 6, 5};
    for (int i = 0; i < 10; i++) {
        ASSERT_NE(g->displays[i].Get(), nullptr) << i;
        EXPECT_EQ(g->displays[i]->model, obj(displayModels[i])) << "display " << i;
    }
    expectAt(g->reels[0]->position, -0.742f, 10.458f, -4.936f, "left reel");
    expectAt(g->reels[1]->position, 0.742f, 10.458f, -4.936f, "right reel");

    // The body is a copy of object 0; the camera is fixed at the ready view.
    ASSERT_NE(g->machineCopy, nullptr);
    // The body must differ from the bank's object, because a retry and the clear phase destroy the
    // body while the bank's object 0 is needed for the next copy.
    EXPECT_NE(g->machineCopy, obj(0));
    ASSERT_NE(g->camera.Get(), nullptr);
    EXPECT_EQ(g->camera->mode, 0);
    // The heights and depths of eye and target are the four values the ready camera starts from:
    // 23.3435, 34.5017, 16.3934 and -1.1143.
    expectAt(g->camera->restPos, 0, 23.3435f, 34.5017f, "eye");
    expectAt(g->camera->target, 0, 16.3934f, -1.1143f, "target");
    expectAt(g->camera->up, 0, 1, 0, "up");

    // The payout package waits for its trunk; the three lamps run.
    ASSERT_NE(g->payoutPackage, nullptr);
    // The package is already loaded at set-up while its trunk stays null until a win makes one;
    // the lamps below have both from the start.
    EXPECT_TRUE(g->payoutPackage->IsLoaded());
    EXPECT_EQ(g->payoutTrunk, nullptr);
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(g->lampPackage[i], nullptr) << i;
        EXPECT_TRUE(g->lampPackage[i]->IsLoaded());
        EXPECT_NE(g->lampTrunk[i], nullptr) << i;
    }
    EXPECT_NE(g->lampPackage[0], g->lampPackage[1]);

    // Light scene 0's warm parallel light.
    ASSERT_FALSE(rec.lights.empty());
    // Reads the last light recorded, so a light set later in the set-up would be the one compared
    // here.
    const pgtest::Rec::Light& l = rec.lights.back();
    EXPECT_EQ(l.scene, 0);
    EXPECT_EQ(l.index, 0);
    EXPECT_FLOAT_EQ(l.r, 2.0f);
    EXPECT_FLOAT_EQ(l.g, 1.6f);
    EXPECT_FLOAT_EQ(l.b, 1.0f);
    EXPECT_FLOAT_EQ(l.dy, 300.0f);
    EXPECT_FLOAT_EQ(l.dz, 100.0f);
}

// One symbol of each strip serves as a sample of the table chosen. Levels 4 and 9 give 5 at both
// samples, so there the models (49 and 59 against 53 and 63) and the divisor tell the levels
// apart.
struct LevelCase {
    int level, divisor, speed, leftModel, rightModel;
    int leftSymbol0, rightSymbol4;
};

class SlotLevelTest : public SlotGameTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(SlotLevelTest, TheLevelSetsDivisorSpeedAndTheReelsStripsAndModels)
{
    const LevelCase& c = GetParam();
    CPedalGame09* g = setUp(0, c.level);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->levelNo, c.level);
    EXPECT_EQ(g->pointDivisor, c.divisor);
    EXPECT_EQ(g->reelSpeed, c.speed);
    EXPECT_EQ(g->reels[0]->model, obj(c.leftModel));
    EXPECT_EQ(g->reels[1]->model, obj(c.rightModel));
    EXPECT_EQ(g->reels[0]->strip[0].symbol, c.leftSymbol0);
    EXPECT_EQ(g->reels[1]->strip[4].symbol, c.rightSymbol4);
    // The entries lie 1820 apart on both reels at every level tested; only symbols, models,
    // divisor and speed depend on the level.
    for (int k = 0; k < SLOT09_STRIP_NUM; k++) {
        ASSERT_EQ(g->reels[0]->strip[k].angle, 1820 * k);
        ASSERT_EQ(g->reels[1]->strip[k].angle, 1820 * k);
    }
    // Checked before any frame has run, so these are the starting boosts. The left reel begins 32
    // above the right, which is one frame's decrease.
    EXPECT_EQ(g->reels[0]->boost, 544);
    EXPECT_EQ(g->reels[1]->boost, 512);
    EXPECT_EQ(g->reels[0]->turning, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, SlotLevelTest,
                         testing::Values(LevelCase{0, 5, 160, 55, 65, 7, 7}, LevelCase{4, 11, 176, 49, 59, 5, 5},
                                         LevelCase{9, 17, 180, 53, 63, 5, 5},
                                         LevelCase{15, 50, 180, 51, 61, 8, 8}));

// A retry runs the set-up again: every piece of the first goes through the
// emptied shared pointers before the new ones are made, and the first
// set-up's effects and body copy go too.
TEST_F(SlotGameTest, ASecondSetUpDeletesEveryPieceOfTheFirst)
{
    // The first set-up runs for real, then its pieces are replaced by recording ones, so that the
    // second set-up's deletions can be counted by name.
    CPedalGame09* g = setUp(0, 0);
    ASSERT_NE(g, nullptr);
    // The first set-up's pieces, instrumented.
    g->camera = made<CCameraCtrl>("camera");
    for (int r = 0; r < 2; r++)
        g->reels[r] = made<CSlot>("reel");
    for (auto& b : g->buttons)
        b = made<CButton>("button");
    g->machine = made<CMachine>("machine");
    g->lever = made<CMachine>("lever");
    for (auto& d : g->displays)
        d = made<CMachine>("display");
    for (auto& it : g->items)
        it = made<CItem>("item");
    // The trunk goes before the package it was made from, the same order that the second set-up is
    // held to below.
    PedalDelete(g->lampTrunk[1]);
    PedalDelete(g->lampPackage[1]);
    g->lampPackage[1] = pgteardown::package(SLOT09_BANK, 6, 15, "lamp package");
    g->lampTrunk[1] = pgteardown::trunk(g->lampPackage[1], "lamp trunk");
    PedalDestroyObject(g->machineCopy);
    g->machineCopy = pgteardown::copyOf(SLOT09_BANK, 0, "body copy");
    // Drops whatever the replacing itself logged, so the counts below come from the second set-up
    // alone.
    log().clear();

    // Phase and next phase are set together, so the game stands in MG_INIT with no other phase
    // pending when PhaseMain is called.
    g->phase = g->nextPhase = MG_INIT;
    EXPECT_TRUE(g->PhaseMain());

    EXPECT_EQ(count("delete camera"), 1);
    EXPECT_EQ(count("delete reel"), 2);
    EXPECT_EQ(count("delete button"), 5);
    EXPECT_EQ(count("delete machine"), 1);
    EXPECT_EQ(count("delete lever"), 1);
    EXPECT_EQ(count("delete display"), 10);
    EXPECT_EQ(count("delete item"), 28);
    // The lamp's trunk before its package; the old body copy handed over.
    EXPECT_EQ(only("delete lamp"), (std::vector<std::string>{"delete lamp trunk", "delete lamp package"}));
    // Exactly one: zero would mean the old body leaked when the new copy took its pointer, two a
    // double destruction.
    EXPECT_EQ(count("destroy body copy"), 1);
    // New pieces stand in their place.
    ASSERT_NE(g->reels[0].Get(), nullptr);
    // A failed cast shows that the reel is a newly made one and not the recording reel put in
    // above; the count of 1 shows that nothing else still shares it.
    EXPECT_EQ(dynamic_cast<pgteardown::Rec<CSlot>*>(g->reels[0].Get()), nullptr);
    EXPECT_EQ(g->reels[0].GetCount(), 1);
    EXPECT_EQ(g->items[27]->model, obj(23));
    EXPECT_NE(g->machineCopy, nullptr);
    EXPECT_NE(g->lampTrunk[1], nullptr);
    EXPECT_NE(g->camera.Get(), nullptr);
}

TEST_F(SlotGameTest, ReadyPhaseTurnsTheReelsScrollsTheFaceAndStartsTheReelSoundOnce)
{
    CPedalGame09* g = setUp(0, 0);
    ASSERT_NE(g, nullptr);
    // Clears the sounds recorded during the set-up, so the single entry expected below must come
    // from these three frames.
    rec = pgtest::Rec();
    g->phase = g->nextPhase = MG_READY;
    const float face = g->machine->vOffset;
    const float pedal = g->buttons[SLOT09_BUTTON_PEDAL1]->frame;
    const float ornament = g->buttons[SLOT09_BUTTON_ORNAMENT]->frame;
    for (int f = 0; f < 3; f++)
        g->PhaseMain();
    EXPECT_EQ(rec.played(PEDALGAME09_SE_REELS_START), 1);
    ASSERT_EQ(rec.se.size(), 1u);
    EXPECT_EQ(rec.se[0].first, g->reelSeSlot);
    // 160 a frame with the boosts 544, 512, 480 and 512, 480, 448.
    EXPECT_EQ(g->reels[0]->angle, 480 + 544 + 512 + 480);
    EXPECT_EQ(g->reels[1]->angle, 480 + 512 + 480 + 448);
    // The face scrolls by 0.05 a frame, downwards in vOffset.
    EXPECT_NEAR(g->machine->vOffset, face - 0.15f, 1e-5f);
    EXPECT_FLOAT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->frame, pedal + 6.0f) << "double speed";
    EXPECT_FLOAT_EQ(g->buttons[SLOT09_BUTTON_ORNAMENT]->frame, ornament + 3.0f);
}

// Calls the camera step directly, without the phase around it, and compares it with a model of the
// same arithmetic kept in w. The order of the four words is eye height, eye depth, target height,
// target depth.
TEST_F(SlotGameTest, TheReadyCameraReachesThePlayViewIn119Frames)
{
    CPedalGame09* g = setUp(0, 0);
    ASSERT_NE(g, nullptr);
    const float play[4] = {12.5813f, 10.8655f, 10.1813f, -14.1175f};
    const float step[4] = {-0.09043866f, -0.19862352f, -0.05220252f, -0.10927060f};
    float w[4] = {23.3435f, 34.5017f, 16.3934f, -1.1143f};
    for (int f = 1; f <= 125; f++) {
        // This must come before w is stepped: the camera is compared with the old w, and
        // readyCamera with the new one.
        g->Camera_READY_Move(g->camera);
        // The camera shows the view before this frame's step.
        ASSERT_FLOAT_EQ(g->camera->restPos.y, w[0]) << f;
        ASSERT_FLOAT_EQ(g->camera->target.z, w[3]) << f;
        for (int i = 0; i < 4; i++) {
            // All four steps are negative, so max is the clamp that stops each word at the play
            // view. A word moving upwards would need min instead.
            w[i] = std::max(w[i] + step[i], play[i]);
            ASSERT_FLOAT_EQ(g->readyCamera[i], w[i]) << "frame " << f << " word " << i;
        }
        // The eye's depth has the largest step, 23.6362 over 119 frames or about 0.1986 each. One
        // frame early it is still that far away, above the 0.1 asked for here.
        if (f == 118) {
            EXPECT_GT(g->readyCamera[1] - play[1], 0.1f);
        }
        if (f == 119) {
            for (int i = 0; i < 4; i++) {
                EXPECT_NEAR(g->readyCamera[i], play[i], 1e-3f) << i;
            }
        }
    }
    // The loop runs six frames past the arrival, so this exact comparison shows that the view
    // stays clamped and does not drift on.
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(g->readyCamera[i], play[i]);
}

// Won in mode m: the life boxes of the present players and the jingle at
// the first frame on which the success timer passes 200.
struct SuccessCase {
    int mode;
    // Life boxes gained by each player, added to the one life both start with in the test.
    int box0, box1;
};

class SlotSuccessTest : public SlotGameTest, public testing::WithParamInterface<SuccessCase> {};

TEST_P(SlotSuccessTest, SuccessGivesThePresentPlayersLifeBoxesOnceAfter200Frames)
{
    const SuccessCase& c = GetParam();
    CPedalGame09* g = playing(c.mode);
    ASSERT_NE(g, nullptr);
    pGameMgr->life[0] = pGameMgr->life[1] = 1;
    // One player's gauge is filled, player 0's where side0 holds for the mode and otherwise player
    // 1's. In mode 2 that single full gauge wins for both, so both boxes are expected.
    const int p = side0(c.mode) ? 0 : 1;
    g->IncSuccessGauge(static_cast<signed char>(p), 1.0f, nullptr, 0, 0, 0);
    // Allows a few frames for the phase change and stops as soon as it has happened, so the
    // success timer has barely begun when the checks start.
    for (int f = 0; f < 5 && g->phase == MG_LOOP; f++)
        tick();
    ASSERT_EQ(g->phase, MG_SUCCESS);
    // The success hook: motions 111 and 103 looping, reels frozen, the
    // success effect and the payout package gone.
    EXPECT_EQ(g->reelsFrozen, 1);
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->motion, DataMgr_GetMotion(SLOT09_BANK, 111));
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL2]->motion, DataMgr_GetMotion(SLOT09_BANK, 103));
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL2]->looping, 1);
    const SAcrPlayCreateParam* fx = rec.lastCreated(PEDALGAME09_FX_SUCCESS);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->bank, SLOT09_BANK);
    EXPECT_EQ(fx->packageEntry, 4);
    EXPECT_EQ(fx->resourceEntry, 13);
    EXPECT_EQ(fx->layer, 5);
    EXPECT_EQ(fx->rot[1], 0x8000);
    EXPECT_GE(rec.builds, 1);
    EXPECT_EQ(g->payoutPackage, nullptr);
    // Put in the live list by hand, so that its absence after the jingle proves it was killed.
    rec.live.push_back(PEDALGAME09_FX_SUCCESS_A);
    // The jingle and the boxes come on the frame the game's success
    // timer passes 200, and only then.
    int timerBefore = -1;
    // The lives are checked before each tick, so a box given earlier than the jingle fails here.
    // The loop ends after the tick that played it, leaving in timerBefore the value that tick
    // started from.
    for (int f = 1; f <= 260 && g->phase == MG_SUCCESS && rec.played(PEDALGAME09_SE_WIN_SMALL) == 0; f++) {
        EXPECT_EQ(pGameMgr->life[0], 1) << f;
        EXPECT_EQ(pGameMgr->life[1], 1) << f;
        timerBefore = g->successTimer;
        tick();
    }
    EXPECT_EQ(timerBefore, 200);
    EXPECT_EQ(rec.played(PEDALGAME09_SE_WIN_SMALL), 1);
    EXPECT_EQ(pGameMgr->life[0], 1 + c.box0);
    EXPECT_EQ(pGameMgr->life[1], 1 + c.box1);
    EXPECT_FALSE(rec.alive(PEDALGAME09_FX_SUCCESS_A));
    // Runs on past the jingle to show that neither the sound nor the boxes are given a second
    // time.
    for (int f = 0; f < 60 && g->phase == MG_SUCCESS; f++)
        tick();
    EXPECT_EQ(rec.played(PEDALGAME09_SE_WIN_SMALL), 1);
    EXPECT_EQ(pGameMgr->life[0], 1 + c.box0);
    EXPECT_EQ(pGameMgr->life[1], 1 + c.box1);
    // Both extra slots stopped on the success frames.
    EXPECT_GE(std::count(rec.seStops.begin(), rec.seStops.end(), g->reelSeSlot), 201);
    EXPECT_GE(std::count(rec.seStops.begin(), rec.seStops.end(), g->penaltySeSlot), 201);
}

INSTANTIATE_TEST_SUITE_P(Modes, SlotSuccessTest,
                         testing::Values(SuccessCase{0, 1, 0}, SuccessCase{1, 0, 1}, SuccessCase{2, 1, 1}));

TEST_F(SlotGameTest, FailurePlaysItsSoundOnceAfter40FramesAndTheClearLeavesNothing)
{
    // Taken before the game exists, to be compared at the end when the game has been destroyed.
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    CPedalGame09* g = playing(2);
    ASSERT_NE(g, nullptr);
    // Marked as live by hand, so the failure has a penalty effect to remove.
    rec.live.push_back(PEDALGAME09_FX_PENALTY);
    // Half a unit of time is left, so the clock runs out within the few frames of the loop below.
    g->timeLeft = 0.5f;
    for (int f = 0; f < 5 && g->phase == MG_LOOP; f++)
        tick();
    ASSERT_EQ(g->phase, MG_FAILED);
    EXPECT_EQ(g->reelsFrozen, 1);
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->motion, DataMgr_GetMotion(SLOT09_BANK, 105));
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL2]->motion, DataMgr_GetMotion(SLOT09_BANK, 98));
    const SAcrPlayCreateParam* fx = rec.lastCreated(PEDALGAME09_FX_FAILED);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->packageEntry, 5);
    EXPECT_EQ(fx->resourceEntry, 14);
    EXPECT_FALSE(rec.alive(PEDALGAME09_FX_PENALTY));
    EXPECT_EQ(g->payoutPackage, nullptr);
    for (int f = 1; f <= 40; f++) {
        tick();
        // Checked on every frame, so the sound must be absent on frames 1 to 39 and present from
        // frame 40, counted from the entry into the failed phase.
        EXPECT_EQ(rec.played(PEDALGAME09_SE_FAILED), f == 40 ? 1 : 0) << f;
    }
    // Kept in locals because the slots are checked once more after the game has been destroyed,
    // when g can no longer be read.
    const int slotA = g->reelSeSlot, slotB = g->penaltySeSlot;
    EXPECT_GE(std::count(rec.seStops.begin(), rec.seStops.end(), slotA), 40);
    EXPECT_GE(std::count(rec.seStops.begin(), rec.seStops.end(), slotB), 40);

    // On to the clear phase: Destroy leaves no piece, trunk or package.
    bool cleared = false;
    // The current game is compared with g before g is read, both in the condition and after the
    // tick, since a tick may end the game. The limit of 2000 turns a game that never clears into a
    // failed assertion.
    for (int f = 0; f < 2000 && g21() == g && !cleared; f++) {
        tick();
        if (g21() == g && g->phase >= MG_CLEAR && g->nextPhase >= MG_FINISH)
            cleared = true;
    }
    ASSERT_TRUE(cleared);
    EXPECT_EQ(rec.played(PEDALGAME09_SE_FAILED), 1);
    EXPECT_EQ(g->machineCopy, nullptr);
    EXPECT_EQ(g->payoutTrunk, nullptr);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(g->lampPackage[i], nullptr);
        EXPECT_EQ(g->lampTrunk[i], nullptr);
    }
    EXPECT_FALSE(g->camera);
    for (auto& it : g->items)
        EXPECT_FALSE(it);
    EXPECT_FALSE(g->reels[0]);
    EXPECT_FALSE(g->displays[9]);
    // Holds for every recorded effect, including the failure effect started above and the penalty
    // added by hand.
    EXPECT_TRUE(rec.live.empty());
    // Gone with the game: the shared pointers' count is back.
    pGameMgr->miniGame->Kill();
    // The manager's pointer is emptied before the clean-up of both task lists, so it does not
    // point to a destroyed game. From here on only the saved slot numbers are used.
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();
    tasks.ExecCleanUp();
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers);
    // Both extra sound slots must be given back, or each game played would keep two of them in
    // use.
    EXPECT_EQ(pSoundMgr->seSlotInUse[slotA], 0);
    EXPECT_EQ(pSoundMgr->seSlotInUse[slotB], 0);
}

}  // namespace
