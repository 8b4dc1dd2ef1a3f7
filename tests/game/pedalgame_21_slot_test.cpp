// Mini game 21, the slot machine, built and torn down: the extra sound slots
// it takes and gives back, a game that never reached its set-up, and the
// order in which Destroy and the destructor free what the set-up made
// (pieces instrumented to write the log, the machine copy through the
// object manager's deferred destruction, the effect ids in table order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/sound_mgr.h"
#include "game/pedalgames/slot09/pedal_game09.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/game/pedalgame_teardown.h"

namespace {

using namespace pgteardown;

// Bank 133 as the tests write it: the effects at entries 2 and 11 (payout)
// and 6 and 15 (lamps), 78 flat quads at entries 16 to 93 (3-D objects 0 to
// 77) and the buttons' motions at entries 96 to 114.
constexpr int kFirstModel = 16;
constexpr int kModels = 78;

bankbuild::BankBuilder bank133()
{
    bankbuild::BankBuilder b;
    putEffect(b, 2, 11);
    putEffect(b, 6, 15);
    for (int o = 0; o < kModels; o++)
        b.raw(kFirstModel + o, motiontest::flatQuadChunk(1.0f, {1, 1, 1, 1}));
    // The motions share one curve, X from 0 at frame 0 to 1 at frame 30, so a test can tell them
    // apart by entry or address but not by content.
    for (int m = 96; m <= 114; m++)
        b.raw(m, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{0.0f, 0.0f}, {30.0f, 1.0f}}}}, 0.0f,
                                         30.0f));
    return b;
}

// Makes an instrumented piece and gives it 3-D object `model` of the bank. The check is an EXPECT
// because gtest's ASSERT macros need a void function; when the object is not found the piece is
// still returned and the test goes on. The bank has to be loaded before this is called.
template <class T>
SharedPointer<Rec<T>> piece(const std::string& name, int model)
{
    SharedPointer<Rec<T>> p = made<T>(name);
    EXPECT_NE(p->LoadObject(0, model), nullptr) << name;
    return p;
}

// Adds a motion to a piece that already has its model. `motion` is the bank entry itself (96 to
// 114 here), whereas `model` is an object number that lies 16 entries further on: object 44 is
// entry 60.
SharedPointer<Rec<CButton>> slotButton(const std::string& name, int model, int motion, float offset = 0.0f)
{
    SharedPointer<Rec<CButton>> b = piece<CButton>(name, model);
    b->InitMotion(SLOT09_BANK, motion, offset);
    EXPECT_NE(b->motion, nullptr) << name;
    return b;
}

// Installs the game's factory around each test, so that make() builds the game the way the program
// does. A game fresh from make() is one that never reached its set-up; fill() then brings it to
// the state after set-up. Deleting the game is left to the test.
class PedalGame21Test : public TeardownTest {
protected:
    void SetUp() override
    {
        TeardownTest::SetUp();
        // An ASSERT that fails in the base's set-up leaves just that function, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        PedalGame09_InstallHooks();
    }
    void TearDown() override
    {
        // The registration outlives the test object, so it is taken back here, before the base
        // takes down the rest; otherwise the next test would start with game 21 registered.
        MiniGame_SetFactory(PEDALGAME09_GAME_NO, nullptr);
        TeardownTest::TearDown();
    }

    // Goes through the factory rather than the constructor. The result is null when the factory
    // made nothing or made another class, so callers assert on it before use.
    CPedalGame09* make(int mode = 0, int level = 0)
    {
        return dynamic_cast<CPedalGame09*>(
            MiniGame_New(root, PEDALGAME09_GAME_NO, static_cast<signed char>(mode), static_cast<signed char>(level)));
    }

    // Fills the game as its set-up phase does, with instrumented pieces.
    void fill(CPedalGame09* g)
    {
        // The bank comes first because the pieces look up their models and motions in it. A
        // failure here leaves fill() at once with the game half filled, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE as well.
        ASSERT_NO_FATAL_FAILURE(load(SLOT09_BANK, bank133()));
        // The trunk is made from its package, so the package has to exist first; Destroy goes the
        // other way round, trunk before package.
        g->payoutPackage = package(SLOT09_BANK, 2, 11, "package payout");
        g->payoutTrunk = trunk(g->payoutPackage, "trunk payout");
        for (int i = 0; i < PEDALGAME09_LAMP_NUM; i++) {
            g->lampPackage[i] = package(SLOT09_BANK, 6, 15, "package lamp " + std::to_string(i));
            g->lampTrunk[i] = trunk(g->lampPackage[i], "trunk lamp " + std::to_string(i));
        }
        g->machineCopy = copyOf(SLOT09_BANK, 0, "machine copy");
        g->machine = piece<CMachine>("machine", 1);
        // The number in a button's name is its place in the freeing order that the Destroy test
        // expects, not the order of making: button 4 is made first here and freed last of the
        // five.
        g->buttons[SLOT09_BUTTON_ORNAMENT] = slotButton("button 4", 74, 114);
        g->buttons[SLOT09_BUTTON_PEDAL1] = slotButton("button 0", 44, 108);
        g->buttons[SLOT09_BUTTON_PEDAL2] = slotButton("button 1", 43, 101);
        g->reels[0] = piece<CSlot>("reel 0", 55);
        g->reels[1] = piece<CSlot>("reel 1", 65);
        // Object numbers by item index: item 0 shows object 76, item 10 object 18 and item 27
        // object 23. The names carry the index, so the log can be checked without this table.
        const int items[PEDALGAME09_ITEM_NUM] = {76, 77, 34, 35, 36, 37, 38, 39, 40, 41, 18, 16, 24, 26,
                                                 28, 30, 32, 20, 22, 19, 17, 25, 27, 29, 31, 33, 21, 23};
        // The items are made in two runs, 0 to 9 here and 10 to 27 after the displays, yet Destroy
        // is expected to free them in one run from 0 to 27.
        for (int i = 0; i < 10; i++)
            g->items[i] = piece<CItem>("item " + std::to_string(i), items[i]);
        g->lever = piece<CMachine>("lever", 75);
        g->buttons[SLOT09_BUTTON_FLASH1] = slotButton("button 2", 42, 97, 2.0f);
        g->buttons[SLOT09_BUTTON_FLASH2] = slotButton("button 3", 15, 96);
        const int displays[PEDALGAME09_DISPLAY_NUM] = {9, 12, 7, 8, 14, 10, 11, 13, 6, 5};
        for (int i = 0; i < PEDALGAME09_DISPLAY_NUM; i++)
            g->displays[i] = piece<CMachine>("display " + std::to_string(i), displays[i]);
        for (int i = 10; i < PEDALGAME09_ITEM_NUM; i++)
            g->items[i] = piece<CItem>("item " + std::to_string(i), items[i]);
        g->camera = made<CCameraCtrl>("camera");
        // Every id of the table alive, and one of someone else.
        for (int id : {19000, 19001, 19002, 19003, 19005, 19006, 500})
            rec.live.push_back(id);
        // Drops whatever the making of the pieces logged, so that a test can compare the whole log
        // with what Destroy writes.
        log().clear();
    }
};

// Checks the constructor's values for several modes and levels, and counts shared pointers before,
// during and after each game to show that none is left behind.
TEST_F(PedalGame21Test, InstallRegistersGameTwentyOneWithItsTables)
{
    struct Case {
        int mode, level, divisor, speed;
    };
    // Mode and level vary independently: the divisor and the speed are expected to follow the
    // level, and sideMapping the mode. Speed stays at 180 from level 5 to level 15 while the
    // divisor goes on from 12 to 50.
    const Case cases[] = {{0, 0, 5, 160}, {1, 3, 10, 172}, {2, 4, 11, 176}, {0, 5, 12, 180}, {2, 15, 50, 180}};
    const int before = Countable<SharedPointer<int>>::s_cnt;
    for (const Case& c : cases) {
        CPedalGame09* g = make(c.mode, c.level);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->gameNo, 21);
        EXPECT_EQ(g->pointDivisor, c.divisor) << c.level;
        EXPECT_EQ(g->reelSpeed, c.speed) << c.level;
        EXPECT_EQ(g->sideMapping, c.mode);
        EXPECT_EQ(g->lastResult, 1000);
        EXPECT_EQ(g->readySe, 1);
        EXPECT_EQ(g->leverState, 1);
        EXPECT_EQ(std::vector<int>(std::begin(g->effectId), std::end(g->effectId)),
                  (std::vector<int>{19001, 19000, 19002, 19003, 19005, 19006}));
        EXPECT_FLOAT_EQ(g->readyCamera[1], 34.5017f);
        EXPECT_FLOAT_EQ(g->playCamera[3], -14.1175f);
        EXPECT_FLOAT_EQ(g->pointLightPos[2], 8.0f);
        EXPECT_EQ(g->machineCopy, nullptr);
        EXPECT_FALSE(g->camera);
        EXPECT_EQ(g->payoutPackage, nullptr);
        EXPECT_EQ(g->lampTrunk[2], nullptr);
        // The 48 are 2 reels, 5 buttons, the machine, the lever, 10 displays, 28 items and the
        // camera. The machine copy, trunks and packages are plain pointers and do not count. A new
        // shared member changes this number.
        EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, before + 48) << "48 empty shared pointers";
        delete g;
        EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, before);
    }
    // A level outside the table reads row 0, not past it.
    CPedalGame09* g = make(0, 40);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pointDivisor, 5);
    EXPECT_EQ(g->reelSpeed, 160);
    delete g;
}

TEST_F(PedalGame21Test, TheGameManagerEntersGameTwentyOneAsThisClass)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    // The number has to be set before EnterMiniGame, which builds the game it names. Unlike in
    // make(), the mode is not passed by the test: the 2 expected below comes from the play started
    // with both arguments true.
    gm()->gameNo = PEDALGAME09_GAME_NO;
    gm()->EnterMiniGame();
    auto* g = dynamic_cast<CPedalGame09*>(mg());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gameNo, 21);
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->GetParent(), static_cast<MlTask*>(pGameMgr));
}

// The end phases stop both extra slots every frame; play phases leave them.
TEST_F(PedalGame21Test, EndPhasesStopBothExtraSlots)
{
    CPedalGame09* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->reelSeSlot, 0);
    ASSERT_GT(g->penaltySeSlot, 0);
    const std::vector<int> both = {g->reelSeSlot, g->penaltySeSlot};
    // Calls PhaseMain directly with the phase written by hand, so one game can be taken through
    // every phase number in turn. The record is cleared each time, so each comparison covers a
    // single call, with the reel's slot expected before the penalty's.
    for (int phase = MG_LOADINIT; phase <= MG_FINISH; phase++) {
        rec.seStops.clear();
        g->phase = int8_t(phase);
        EXPECT_TRUE(g->PhaseMain());
        const bool ends = phase >= MG_SUCCESS && phase <= MG_CLOSE;
        EXPECT_EQ(rec.seStops, ends ? both : std::vector<int>{}) << "phase " << phase;
    }
    // A slot that could not be taken is not stopped.
    g->penaltySeSlot = -1;
    rec.seStops.clear();
    g->phase = MG_SUCCESS;
    g->PhaseMain();
    EXPECT_EQ(rec.seStops, std::vector<int>{both[0]});
    // Put back before the delete, because the destructor clears the flags by these numbers; left
    // at -1, the flag of the slot really taken would stay set.
    g->penaltySeSlot = both[1];
    delete g;
}

// The base takes the first free flag, then the game its two extra slots;
// the destructor clears the flags the game set without stopping a slot.
TEST_F(PedalGame21Test, ExtraSoundSlotsTakeWhatIsLeftAndTheirFlagsGoWithoutAStop)
{
    struct Case {
        int taken, base, a, b;
    };
    // With slots 1 to 13 taken, the base gets 14, the reel 15 and the penalty sound nothing, which
    // is stored as -1. With 14 taken the base gets the last one and both extras are -1. With none
    // taken they get 1, 2 and 3: slot 0 is not handed out.
    const Case cases[] = {{14, 15, -1, -1}, {13, 14, 15, -1}, {0, 1, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
            pSoundMgr->seSlotInUse[s] = s <= c.taken ? 1 : 0;
        rec.seStops.clear();
        calls.seStops.clear();
        CPedalGame09* g = make();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->seSlot, c.base);
        EXPECT_EQ(g->reelSeSlot, c.a);
        EXPECT_EQ(g->penaltySeSlot, c.b);
        // A slot that was not taken is -1 and would index before the start of the flag array, so
        // it is skipped.
        for (int s : {c.a, c.b})
            if (s > 0) {
                EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1);
            }
        delete g;
        // Compares every flag, not just the two extras: the base's own slot must be free again
        // too, and the slots taken before the game was made must still be taken.
        for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
            EXPECT_EQ(pSoundMgr->seSlotInUse[s], s <= c.taken ? 1 : 0) << "slot " << s;
        for (int s : {c.a, c.b}) {
            EXPECT_EQ(std::count(rec.seStops.begin(), rec.seStops.end(), s), 0) << s;
            EXPECT_EQ(std::count(calls.seStops.begin(), calls.seStops.end(), s), 0) << s;
        }
    }
}

TEST_F(PedalGame21Test, AGameThatNeverReachedItsSetUpFreesNothingButStillEndsEveryEffect)
{
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    CPedalGame09* g = make();
    ASSERT_NE(g, nullptr);
    const int a = g->reelSeSlot, b = g->penaltySeSlot;
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Two ids from the game's table and two from outside it. The filter "kill 1" used below also
    // matches 10012, so killing that id singly would show up there; "kill all" does not match it.
    rec.live = {19002, 19006, 700, 10012};
    delete g;
    EXPECT_EQ(only("delete").size(), 0u);
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed);
    EXPECT_EQ(pSoundMgr->seSlotInUse[a], 0);
    EXPECT_EQ(pSoundMgr->seSlotInUse[b], 0);
    EXPECT_TRUE(rec.live.empty()) << "the final kill-all";
    EXPECT_EQ(log().back(), "kill all");
    EXPECT_EQ(only("kill 1"), (std::vector<std::string>{"kill 19002", "kill 19006"})) << "only the ids of its table that were alive";
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers);
}

TEST_F(PedalGame21Test, DestroyFreesInItsOrderThenTheIdsThenEveryEffect)
{
    CPedalGame09* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    // Kept apart because Destroy clears the member. Destruction through the object manager is
    // deferred, so the object can still be asked for its state afterwards.
    HyObject3D* copy = g->machineCopy;
    ASSERT_EQ(copy->GetListState(), HY_CONTAINER_LIVE);
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();

    g->Destroy();

    // The expected log in full, 70 entries: the machine copy, the 48 shared pieces, 8 trunks and
    // packages, a test and a kill for each of the 6 ids, and the final kill-all. Changing the
    // order in Destroy means changing it here.
    std::vector<std::string> want = {"destroy machine copy", "delete camera", "delete reel 0", "delete reel 1"};
    for (int i = 0; i < 5; i++)
        want.push_back("delete button " + std::to_string(i));
    want.push_back("delete machine");
    want.push_back("delete lever");
    for (int i = 0; i < 10; i++)
        want.push_back("delete display " + std::to_string(i));
    for (int i = 0; i < 28; i++)
        want.push_back("delete item " + std::to_string(i));
    want.push_back("delete trunk payout");
    want.push_back("delete package payout");
    // Lamp by lamp, each trunk before the package it was made from, rather than three trunks and
    // then three packages.
    for (int i = 0; i < 3; i++) {
        want.push_back("delete trunk lamp " + std::to_string(i));
        want.push_back("delete package lamp " + std::to_string(i));
    }
    // By index into effectId this is 2, 3, 4, 5, 1, 0, so the kills do not simply run through the
    // table from its start. Each id is first tested and, being alive here, killed before the next
    // is tested.
    for (int id : {19002, 19003, 19005, 19006, 19000, 19001}) {
        want.push_back("alive? " + std::to_string(id));
        want.push_back("kill " + std::to_string(id));
    }
    want.push_back("kill all");
    EXPECT_EQ(log(), want);
    EXPECT_TRUE(rec.live.empty()) << "the other game's effect went with the kill-all";
    EXPECT_EQ(copy->GetListState(), HY_CONTAINER_DESTROYED);
    // One more than before: the machine copy alone goes to the object manager, since the pieces
    // merely borrow their models from the bank.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1);
    EXPECT_EQ(g->machineCopy, nullptr);
    EXPECT_FALSE(g->camera);
    EXPECT_FALSE(g->reels[1]);
    EXPECT_FALSE(g->items[27]);
    EXPECT_EQ(g->payoutTrunk, nullptr);
    EXPECT_EQ(g->lampPackage[2], nullptr);

    // Run again (the destructor does): nothing is freed twice; ids that
    // are no longer alive are only tested.
    log().clear();
    delete g;
    EXPECT_TRUE(only("delete").empty());
    EXPECT_TRUE(only("destroy").empty());
    EXPECT_TRUE(only("kill 1").empty());
    EXPECT_EQ(log().back(), "kill all");
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1);
}

TEST_F(PedalGame21Test, APieceSharedElsewhereOutlivesDestroyAndGoesWithItsLastHolder)
{
    CPedalGame09* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    // A second holder beside the game's own, hence the count of 2. Destroy gives up the game's
    // share, which leaves 1 and the reel alive.
    SharedPointer<CSlot> reel = g->reels[1];
    SharedPointer<CButton> pedal = g->buttons[SLOT09_BUTTON_PEDAL2];
    EXPECT_EQ(reel.GetCount(), 2);
    g->Destroy();
    EXPECT_EQ(count("delete reel 1"), 0);
    EXPECT_EQ(count("delete button 1"), 0);
    EXPECT_EQ(count("delete reel 0"), 1);
    EXPECT_EQ(reel.GetCount(), 1);
    EXPECT_EQ(reel->model, DataMgr_GetObject3D(SLOT09_BANK, 65)) << "still whole";
    delete g;
    EXPECT_EQ(count("delete reel 1"), 0) << "the destructor finds an empty pointer";
    // Assigning a null pointer lets go of the last share, and the reel is deleted at this point
    // and not earlier.
    reel = static_cast<CSlot*>(nullptr);
    EXPECT_EQ(count("delete reel 1"), 1);
    pedal = static_cast<CButton*>(nullptr);
    EXPECT_EQ(count("delete button 1"), 1);
}

// The pieces borrow their models and motions from the bank: deleting them
// hands nothing to the object manager and the bank's objects stay usable.
TEST_F(PedalGame21Test, PiecesForgetTheirBankModelsAndMotionsWithoutFreeingThem)
{
    ASSERT_NO_FATAL_FAILURE(load(SLOT09_BANK, bank133()));
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    HyObject3D* model = DataMgr_GetObject3D(SLOT09_BANK, 44);
    auto* motion = static_cast<HyContainer*>(DataMgr_GetData(SLOT09_BANK, 108));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(motion, nullptr);
    {
        // The four pieces live in a block of their own so that they are gone before the checks
        // below. All four use object 44, so a piece that freed its model would take it from the
        // others as well.
        SharedPointer<Rec<CButton>> b = slotButton("button", 44, 108);
        SharedPointer<Rec<CItem>> item = piece<CItem>("item", 44);
        SharedPointer<Rec<CSlot>> reel = piece<CSlot>("reel", 44);
        SharedPointer<Rec<CMachine>> part = piece<CMachine>("part", 44);
        EXPECT_EQ(b->model, model);
        EXPECT_EQ(static_cast<void*>(b->motion), static_cast<void*>(motion));
        EXPECT_EQ(reel->turning, 1);
        EXPECT_EQ(reel->resultSymbol, -1);
        EXPECT_EQ(b->shockState, 6);
        EXPECT_FLOAT_EQ(part->uOffset, 1.0f);
    }
    EXPECT_EQ(only("delete").size(), 4u);
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed);
    EXPECT_EQ(model->GetListState(), HY_CONTAINER_LIVE);
    EXPECT_EQ(motion->GetListState(), HY_CONTAINER_LIVE);
    // Taken again by a new piece, as a second set-up does.
    SharedPointer<Rec<CButton>> again = slotButton("again", 44, 108);
    EXPECT_EQ(again->model, model);
}

// Phase 13 runs Destroy through the game's Main; the base's clear follows.
TEST_F(PedalGame21Test, TheClearPhaseDestroysWhatTheSetUpMade)
{
    CPedalGame09* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    // Both fields name the clear phase, so Main runs it whether or not it first takes the phase
    // over from nextPhase.
    g->phase = g->nextPhase = MG_CLEAR;
    g->Main();
    EXPECT_EQ(count("delete camera"), 1);
    EXPECT_EQ(count("delete item 27"), 1);
    EXPECT_EQ(count("destroy machine copy"), 1);
    EXPECT_EQ(count("kill all"), 1);
    EXPECT_EQ(g->nextPhase, MG_FINISH) << "the base's clear ran after the game's work";
    delete g;
    // The log was not cleared since Main ran, so a count still at 1 shows that the destructor did
    // not free the camera a second time.
    EXPECT_EQ(count("delete camera"), 1);
}

}  // namespace
