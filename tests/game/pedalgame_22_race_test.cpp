// Mini game 22, the scrolling race, built, reset and torn down: the heart
// target by player mode and level, the clear phase that keeps the previous
// segment (and through it the characters), the destructor's order, and the
// segments with their objects, each written to one log by instrumented
// test subclasses and by model copies handed to the deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/pedalgames/race10/pedal_game10.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/game/pedalgame_teardown.h"

namespace {

using namespace pgteardown;

// Bank 134 as the tests write it: flat quads at entries 0 to 20 (3-D objects
// 0 to 20, the shadow 17 among them) and an effect at entries 30 and 31.
bankbuild::BankBuilder bank134()
{
    // Entries 0 to 20 cover what the tests copy by number: 1 for hearts and other objects, 2 for
    // characters, and the shadow model. Entries 30 and 31 are the pair that fill passes on when it
    // builds an effect package.
    bankbuild::BankBuilder b;
    for (int o = 0; o <= 20; o++)
        b.raw(o, motiontest::flatQuadChunk(1.0f, {1, 1, 1, 1}));
    putEffect(b, 30, 31);
    return b;
}


// Tests build a game with make, populate it with fill or build a segment by hand, then compare the
// whole log with an expected list. The comparison is exact, so a changed order of deletion fails
// as surely as a missing or doubled one.
class RaceTest : public TeardownTest {
protected:
    void SetUp() override
    {
        TeardownTest::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so this check
        // stops the bank from being loaded into a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(load(RACE10_BANK, bank134()));
        PedalGame10_InstallHooks();
    }
    void TearDown() override
    {
        // Takes the factory entry for this game number out again before the base fixture goes, so
        // it does not stay registered for later tests.
        MiniGame_SetFactory(PEDALGAME10_GAME_NO, nullptr);
        TeardownTest::TearDown();
    }

    // The caller owns the result and has to delete it. It is null when the factory yields another
    // class, hence the ASSERT_NE after the calls. Out-of-range levels such as -1 survive the
    // narrowing to signed char and reach the game unchanged.
    CPedalGame10* make(int mode = 2, int level = 0)
    {
        return dynamic_cast<CPedalGame10*>(
            MiniGame_New(root, PEDALGAME10_GAME_NO, static_cast<signed char>(mode), static_cast<signed char>(level)));
    }

    // A character with a model and, unless told otherwise, a shadow.
    template <class T>
    static SharedPointer<T> character(const std::string& name, bool shadow = true)
    {
        // Rec<T> is the logging subclass. The model and shadow copies carry names derived from the
        // character's, which later appear in the log as "destroy tovin shadow" and "destroy tovin
        // model".
        SharedPointer<Rec<T>> c = made<T>(name);
        c->model = copyOf(RACE10_BANK, 2, name + " model");
        if (shadow)
            c->shadow = copyOf(RACE10_BANK, RACE10_SHADOW_MODEL, name + " shadow");
        return c;
    }
    // Returns a bare pointer that nobody else holds; the tests put it into a segment's array, and
    // the segment's clear deletes it.
    template <class T>
    static T* object(const std::string& name)
    {
        auto* o = new Rec<T>();
        o->name = name;
        o->model = copyOf(RACE10_BANK, 1, name + " model");
        return o;
    }
    // With shadow false the heart has a model only, so its end logs two lines instead of three.
    static P10Heart* heart(const std::string& name, bool shadow = true)
    {
        P10Heart* h = object<P10Heart>(name);
        if (shadow)
            h->shadow = copyOf(RACE10_BANK, RACE10_SHADOW_MODEL, name + " shadow");
        return h;
    }

    // Fills the game as its set-up and a scroll leave it: both characters,
    // three segments (the previous one holding the characters too, as
    // after a scroll), the end-scene objects, the crops, the six scenes and
    // the four effect pairs.
    void fill(CPedalGame10* g, bool endScenes = true)
    {
        g->camera = made<CCameraCtrl>("camera");
        g->tovin = character<CTovin>("tovin");
        g->tovina = character<CTovina>("tovina");
        const char* stages[3] = {"previous", "current", "next"};
        SharedPointer<P10_Stage>* slots[3] = {&g->prevStage, &g->curStage, &g->nextStage};
        for (int i = 0; i < 3; i++) {
            SharedPointer<Rec<P10_Stage>> s = made<P10_Stage>(std::string("stage ") + stages[i]);
            // Each segment takes its own reference to both characters. With the game's own
            // pointers that makes four holders per character, and a character goes only when the
            // last of them lets go.
            s->GetPlayer(g->tovin, g->tovina);
            s->hearts.push_back(heart(std::string("heart of ") + stages[i]));
            *slots[i] = s;
        }
        // Without the end scenes these pointers stay null, which teardown has to cope with too.
        if (endScenes) {
            for (int i = 0; i < 2; i++)
                g->endScene[i] = made<CBackGround>("end " + std::to_string(i));
            for (int i = 0; i < 3; i++)
                g->endSceneArray[i] = made<CBackGround>("end array " + std::to_string(i));
        }
        // Crops, scenes and the effect pairs are held by raw pointer, so Clear has to delete them
        // explicitly; the shared members above go by reference count.
        auto* crops = new Rec<CCsTextureCrops>();
        crops->name = "crops";
        g->crops = crops;
        for (int i = 0; i < PEDALGAME10_SCENE_NUM; i++) {
            auto* s = new Rec<CellSprite::CScene>();
            s->name = "scene " + std::to_string(i);
            g->scenes[i] = s;
        }
        for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
            g->effectPackage[i] = package(RACE10_BANK, 30, 31, "package " + std::to_string(i));
            // The trunk is built on its package, and clearOrder accordingly expects the trunk to
            // be deleted before the package of the same index.
            g->effectTrunk[i] = trunk(g->effectPackage[i], "trunk " + std::to_string(i));
        }
        for (int id : {26000, 26005, 26046, 600})
            rec.live.push_back(id);
        // Drops whatever building the objects logged, so a test sees teardown lines only.
        log().clear();
    }

    // What Clear frees, in its order.
    static std::vector<std::string> clearOrder()
    {
        // The kills cover the whole id block, live or not, and come before any deletion.
        std::vector<std::string> want;
        for (int id = PEDALGAME10_FX_FIRST; id <= PEDALGAME10_FX_LAST; id++)
            want.push_back("kill " + std::to_string(id));
        for (int i = 0; i < PEDALGAME10_SCENE_NUM; i++)
            want.push_back("delete scene " + std::to_string(i));
        want.push_back("delete crops");
        for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
            want.push_back("delete trunk " + std::to_string(i));
            want.push_back("delete package " + std::to_string(i));
        }
        return want;
    }
    // A segment holding one heart going, then a character that went with
    // its last holder.
    static std::vector<std::string> stageGoes(const std::string& stage)
    {
        // The segment's own line comes first because a derived destructor's body runs before the
        // base destructor, which then deletes the heart. The heart in turn hands over its shadow
        // before its model.
        return {"delete stage " + stage, "delete heart of " + stage, "destroy heart of " + stage + " shadow",
                "destroy heart of " + stage + " model"};
    }
    static std::vector<std::string> characterGoes(const std::string& name)
    {
        return {"delete " + name, "destroy " + name + " shadow", "destroy " + name + " model"};
    }
};

TEST_F(RaceTest, HeartTargetFollowsTheTableByModeAndLevel)
{
    struct Case {
        int mode, level, target;
    };
    // Columns are mode, level, expected target: mode 2 at level 0 gives 18, mode 0 at level 2
    // gives 32. Levels 0 and 15 are the ends of the table.
    const Case cases[] = {{0, 0, 25},  {2, 0, 18},  {1, 15, 85}, {2, 15, 60}, {2, 1, 20}, {2, 2, 20}, {2, 3, 22},
                          {2, 4, 22},  {2, 5, 24},  {2, 6, 24},  {2, 8, 32},  {0, 2, 32}, {1, 7, 45}, {2, 13, 53}};
    for (const Case& c : cases) {
        CPedalGame10* g = make(c.mode, c.level);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->heartTarget, c.target) << "mode " << c.mode << " level " << c.level;
        delete g;
    }
    // Outside the table a fresh game starts from the defined target ...
    for (const Case& c : {Case{0, 16, 0}, Case{2, -1, 0}, Case{3, 5, 0}}) {
        CPedalGame10* g = make(c.mode, c.level);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->heartTarget, PEDALGAME10_DEFAULT_TARGET) << "mode " << c.mode << " level " << c.level;
        delete g;
    }
    // ... and a reset keeps the target it had.
    CPedalGame10* g = make(2, 8);
    ASSERT_NE(g, nullptr);
    // 77 differs from the 32 that the table holds for mode 2, level 8, so finding it again shows
    // that the reset left the target alone rather than reloading it.
    g->heartTarget = 77;
    g->level = 16;
    g->ParamReset();
    EXPECT_EQ(g->heartTarget, 77);
    g->level = 3;
    g->playerMode = 5;
    g->ParamReset();
    EXPECT_EQ(g->heartTarget, 77);
    // The level is still 3, so mode and level are both in range again and the reset reads the
    // table: 34 replaces 77.
    g->playerMode = 1;
    g->ParamReset();
    EXPECT_EQ(g->heartTarget, 34);
    delete g;
}

TEST_F(RaceTest, TheGameManagerEntersGameTwentyTwoAsThisClass)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(false, true));
    gm()->gameNo = PEDALGAME10_GAME_NO;
    gm()->EnterMiniGame();
    auto* g = dynamic_cast<CPedalGame10*>(mg());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gameNo, 22);
    EXPECT_EQ(g->playerMode, 1);
    // Mode 1 reads row 0 of the table. The level is whatever the manager passed on, so the
    // expectation looks it up instead of naming a number.
    EXPECT_EQ(g->heartTarget, CPedalGame10::s_heartTarget[0][g->level]);
    EXPECT_EQ(g->GetParent(), static_cast<MlTask*>(pGameMgr));
}

TEST_F(RaceTest, AGameThatNeverReachedItsSetUpDeletesNothingButKillsItsIds)
{
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    CPedalGame10* g = make(0, 4);
    ASSERT_NE(g, nullptr);
    // Empty shared pointers count as well. The eleven match the members that fill assigns: the
    // camera, two characters, three segments, and two plus three end scenes.
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers + 11);
    EXPECT_EQ(g->stageNo, 2);
    EXPECT_FLOAT_EQ(g->stageLength, 265.3342f);
    EXPECT_EQ(g->phaseChangeStage[0], 3);
    EXPECT_EQ(g->phaseChangeStage[1], 5);
    EXPECT_EQ(g->phaseChanges, 0);
    EXPECT_EQ(g->startSePending + g->setupPending + g->newStageAllowed, 3);
    EXPECT_EQ(g->scrollSettled, 0);
    EXPECT_EQ(g->seSlot, 1) << "the base's slot only";
    EXPECT_EQ(pSoundMgr->seSlotInUse[2], 0);
    // Two ids inside the game's block and one beyond it; only 27000 may still be live after the
    // destructor.
    rec.live = {26010, 26046, 27000};
    delete g;
    std::vector<std::string> kills;
    for (int id = PEDALGAME10_FX_FIRST; id <= PEDALGAME10_FX_LAST; id++)
        kills.push_back("kill " + std::to_string(id));
    EXPECT_EQ(log(), kills) << "every id of the block, each without a test first";
    EXPECT_EQ(rec.live, std::vector<int>{27000}) << "no kill-all";
    // No model was ever attached, so nothing may reach the object manager's deferred destruction.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed);
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers);
}

TEST_F(RaceTest, TheClearPhaseKeepsThePreviousSegmentAndTheCharactersThroughIt)
{
    CPedalGame10* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    // A raw pointer, kept only to compare identity; a shared one would hold the segment alive past
    // the game's destructor below.
    P10_Stage* previous = g->prevStage.Get();
    g->phase = g->nextPhase = MG_CLEAR;
    g->Main();

    // Clear's own list comes first, then the current and next segments, the camera, and the end
    // scenes in rising order. No character line appears, because the previous segment still refers
    // to both.
    std::vector<std::string> want = clearOrder();
    for (const std::string& s : stageGoes("current"))
        want.push_back(s);
    for (const std::string& s : stageGoes("next"))
        want.push_back(s);
    want.push_back("delete camera");
    for (int i = 0; i < 2; i++)
        want.push_back("delete end " + std::to_string(i));
    for (int i = 0; i < 3; i++)
        want.push_back("delete end array " + std::to_string(i));
    EXPECT_EQ(log(), want);
    EXPECT_FALSE(rec.anyAliveIn(PEDALGAME10_FX_FIRST, PEDALGAME10_FX_LAST));
    EXPECT_EQ(g->nextPhase, MG_FINISH) << "the base's clear ran after the game's work";

    EXPECT_FALSE(g->curStage);
    EXPECT_FALSE(g->nextStage);
    EXPECT_FALSE(g->tovin);
    EXPECT_FALSE(g->tovina);
    EXPECT_FALSE(g->camera);
    ASSERT_EQ(g->prevStage.Get(), previous);
    ASSERT_TRUE(previous->tovin);
    ASSERT_TRUE(previous->tovina);
    // Of the four holders, the game's pointer and those of the current and next segments are gone:
    // 4 - 3 = 1.
    EXPECT_EQ(previous->tovin.GetCount(), 1) << "the previous segment is the last holder";
    EXPECT_EQ(previous->tovina.GetCount(), 1);
    EXPECT_EQ(previous->hearts.size(), 1u);
    EXPECT_EQ(g->crops, nullptr);
    EXPECT_EQ(g->scenes[5], nullptr);
    EXPECT_EQ(g->effectTrunk[3], nullptr);
    EXPECT_EQ(g->stageNo, 2);
    EXPECT_EQ(g->setupPending, 1);

    // The destructor: the ids again, then the previous segment and the
    // characters with it, player 2's first; nothing else twice.
    log().clear();
    delete g;
    want.clear();
    for (int id = PEDALGAME10_FX_FIRST; id <= PEDALGAME10_FX_LAST; id++)
        want.push_back("kill " + std::to_string(id));
    for (const std::string& s : stageGoes("previous"))
        want.push_back(s);
    for (const std::string& s : characterGoes("tovina"))
        want.push_back(s);
    for (const std::string& s : characterGoes("tovin"))
        want.push_back(s);
    EXPECT_EQ(log(), want);
}

TEST_F(RaceTest, TheDestructorFreesInTheMembersOrder)
{
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    CPedalGame10* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    delete g;
    // The destructor does Clear's work first; the shared members then go in reverse order of
    // declaration, so the end scenes run backwards here, unlike in the clear phase. The characters
    // outlast all three segments because the game's own pointers, released after them, are the
    // last references.
    std::vector<std::string> want = clearOrder();
    for (const char* e : {"end array 2", "end array 1", "end array 0", "end 1", "end 0"})
        want.push_back(std::string("delete ") + e);
    for (const char* s : {"next", "current", "previous"})
        for (const std::string& line : stageGoes(s))
            want.push_back(line);
    for (const std::string& s : characterGoes("tovina"))
        want.push_back(s);
    for (const std::string& s : characterGoes("tovin"))
        want.push_back(s);
    want.push_back("delete camera");
    EXPECT_EQ(log(), want);
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers);
}

TEST_F(RaceTest, ClearThenTheDestructorFreesEachOwnedPieceOnce)
{
    CPedalGame10* g = make();
    ASSERT_NE(g, nullptr);
    ASSERT_NO_FATAL_FAILURE(fill(g, false));
    g->Clear();
    // The second call and the destructor both meet pointers that are already cleared. The kills
    // carry no such memory and repeat on each pass, which gives the count of 3 for id 26000 below.
    g->Clear();
    delete g;
    for (const std::string& s : clearOrder())
        if (s.compare(0, 6, "delete") == 0) {
            EXPECT_EQ(count(s), 1) << s;
        }
    EXPECT_EQ(count("kill 26000"), 3);
}

// clear deletes from the first entry of each array on, skipping nulls, and
// keeps the buffers.
TEST_F(RaceTest, SegmentClearDeletesEveryArrayInOrderAndKeepsTheBuffers)
{
    // A plain segment rather than a logging one, so no line for the segment itself appears. Nulls
    // sit at the front and in the middle of arrays to show that the loop goes on past them.
    P10_Stage s;
    s.hearts = {heart("h0"), nullptr, heart("h1", false)};
    s.goldHearts = {heart("g0")};
    s.frogs = {nullptr, object<CCorpseFrog>("f0")};
    s.cans = {object<COilcan>("c0")};
    s.boxes = {object<CWoodbox>("b0"), nullptr, object<CWoodbox>("b1")};
    // Taken before the clear, since replacing a vector with a fresh one would also leave it empty
    // but lose its capacity.
    const size_t capacities[5] = {s.hearts.capacity(), s.goldHearts.capacity(), s.frogs.capacity(),
                                  s.cans.capacity(), s.boxes.capacity()};
    log().clear();
    s.clear();
    const std::vector<std::string> want = {
        "delete h0", "destroy h0 shadow", "destroy h0 model", "delete h1", "destroy h1 model",
        "delete g0", "destroy g0 shadow", "destroy g0 model", "delete f0", "destroy f0 model",
        "delete c0", "destroy c0 model",  "delete b0",        "destroy b0 model", "delete b1",
        "destroy b1 model"};
    EXPECT_EQ(log(), want);
    EXPECT_TRUE(s.hearts.empty() && s.goldHearts.empty() && s.frogs.empty() && s.cans.empty() && s.boxes.empty());
    const size_t after[5] = {s.hearts.capacity(), s.goldHearts.capacity(), s.frogs.capacity(), s.cans.capacity(),
                             s.boxes.capacity()};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(after[i], capacities[i]) << "array " << i;
    log().clear();
    // A second clear finds empty arrays and must log nothing, so no object is deleted twice.
    s.clear();
    EXPECT_TRUE(log().empty());
}

TEST_F(RaceTest, ASegmentHoldingTheLastReferencesTakesTheCharactersWithIt)
{
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    // The local pointers p1 and p2 end with the inner block, which leaves the segment as the only
    // holder of both characters.
    SharedPointer<P10_Stage> stage = made<P10_Stage>("stage");
    {
        SharedPointer<CTovin> p1 = character<CTovin>("tovin", false);
        SharedPointer<CTovina> p2 = character<CTovina>("tovina");
        stage->GetPlayer(p1, p2);
        EXPECT_EQ(p1.GetCount(), 2);
    }
    stage->frogs.push_back(object<CCorpseFrog>("frog"));
    stage->duck = made<P10_Duck>("duck");
    for (int i = 0; i < 3; i++)
        stage->backgrounds[i] = made<CBackGround>("bg " + std::to_string(i));
    log().clear();
    // Releases the last reference to the segment. Its destructor empties the arrays first, then
    // the members go in reverse: backgrounds 2 to 0, the duck, and player 2 before player 1.
    stage = static_cast<P10_Stage*>(nullptr);
    const std::vector<std::string> want = {
        "delete stage", "delete frog",   "destroy frog model", "delete bg 2",          "delete bg 1",
        "delete bg 0",  "delete duck",   "delete tovina",      "destroy tovina shadow", "destroy tovina model",
        "delete tovin", "destroy tovin model"};
    EXPECT_EQ(log(), want) << "a character without a shadow hands over its model only";
    // The four are the frog's model, tovina's shadow and model, and tovin's model; the duck and
    // the backgrounds were given none.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 4);
}

}  // namespace
