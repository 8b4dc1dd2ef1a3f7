// Mini game 25, the pie-dodging game: its empty state after construction,
// ClearData's order of releases (2-D elements, effect agents, model copies),
// its effect-id block, its forgetting of the camera task and the bank's
// models, the clear phase, and the camera task going with the game's task
// subtree. The layer changes of ClearData are shown on the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/pedalgames/pedalgame21/pedal_game21.h"
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/pedalgame_teardown_log.h"

namespace {

using teardown::Log;
using teardown::LoggedCrops;
using teardown::LoggedModel;
using teardown::LoggedPackage;
using teardown::LoggedScene;
using teardown::LoggedTrunk;

// A camera task that reports its destruction.
using ProbeCamTask = teardown::Logged<CP22CamMgr>;

// Both kinds of effect agent hold neither package nor trunk.
void expectAgentsEmpty(const CPedalGame22* g)
{
    // The two arrays are walked through one loop, so a failure names the agent's index but not
    // which of the two kinds it belongs to.
    for (const SAgentMoveAcro* kind : {g->vanishFx, g->appearFx})
        for (int a = 0; a < P22_AGENT_NUM; a++) {
            EXPECT_EQ(kind[a].package, nullptr) << a;
            EXPECT_EQ(kind[a].trunk, nullptr) << a;
        }
}

class PedalGame25Test : public pgtest::PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // Registers the game's factory, which the tests that go through the game manager need
        // before they can enter number 25.
        PedalGame22_InstallHooks();
    }
    void TearDown() override
    {
        // ClearData leaves the bank's models alive, so the fixture ends those itself. The state is
        // asked first because the copies may already have been destroyed, and a second Destroy
        // must not happen.
        for (LoggedModel* m : made)
            if (m->GetListState() == HY_CONTAINER_LIVE)
                m->HyContainer::Destroy();
        PedalGameTest::TearDown();
    }

    // Everything the play makes, each logging its release.
    void fill(CPedalGame22* g)
    {
        // The sprites' crops and scenes the game made at its start are
        // replaced, so they go first.
        for (int i = 0; i < 2; i++) {
            // The exchange puts the logging object in place and hands back the old one to be
            // deleted. In a game that was only constructed the old pointer is null, and the delete
            // does nothing.
            delete std::exchange(g->spriteCrops[i], new LoggedCrops(&log, "crops" + std::to_string(i + 1)));
            delete std::exchange(g->spriteScenes[i], new LoggedScene(&log, "scene" + std::to_string(i + 1)));
        }
        for (int a = 0; a < P22_AGENT_NUM; a++) {
            const std::string n = std::to_string(a + 1);
            g->vanishFx[a].package = new LoggedPackage(&log, "vanish package " + n);
            g->vanishFx[a].trunk = new LoggedTrunk(&log, "vanish trunk " + n);
            g->appearFx[a].package = new LoggedPackage(&log, "appear package " + n);
            g->appearFx[a].trunk = new LoggedTrunk(&log, "appear trunk " + n);
            // A fatal failure only leaves this function, so callers wrap fill in
            // ASSERT_NO_FATAL_FAILURE.
            ASSERT_NE(g->vanishFx[a].trunk, nullptr) << "the kit heap has room";
            ASSERT_NE(g->appearFx[a].trunk, nullptr);
        }
        for (int s = 0; s < P22_OBJ_NUM; s++) {
            auto* m = new LoggedModel(&log, "model " + std::to_string(s));
            // The models are stored in slot order, so made[s] is the model of slot s as long as
            // fill runs once in a test.
            made.push_back(m);
            g->objs[s].model = m;
        }
    }

    // The logged objects keep a pointer to it, so it has to outlive them.
    Log log;
    std::vector<LoggedModel*> made;
};

// Agents go one index at a time, the vanish kind before the appear kind, and each trunk before its
// package. Models 0, 2, 5 and 7 are absent because they belong to the bank, which leaves 20
// releases.
const std::vector<std::string> kClearOrder = {
    "crops1",          "scene1",           "crops2",           "scene2",
    "vanish trunk 1",  "vanish package 1", "appear trunk 1",   "appear package 1",
    "vanish trunk 2",  "vanish package 2", "appear trunk 2",   "appear package 2",
    "vanish trunk 3",  "vanish package 3", "appear trunk 3",   "appear package 3",
    "model 1",         "model 3",          "model 4",          "model 6",
};

TEST_F(PedalGame25Test, AfterConstructionTheCountsAreFourAndTenAndEveryPointerIsNull)
{
    for (signed char mode : {0, 1, 2}) {
        SCOPED_TRACE(int(mode));
        auto* g = new CPedalGame22(root, PEDALGAME22_GAME_NO, mode, 3);
        // The same in every mode, because the mode's own needs are only set by Init.
        EXPECT_EQ(g->phaseNeed1, 4);
        EXPECT_EQ(g->phaseNeed2, 10);
        EXPECT_EQ(g->camMgr, nullptr);
        EXPECT_EQ(g->savedLayerCamera, nullptr);
        EXPECT_EQ(g->extraSlotNum, 0) << "no extra sound slot";
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(g->spriteCrops[i], nullptr);
            EXPECT_EQ(g->spriteScenes[i], nullptr);
        }
        expectAgentsEmpty(g);
        for (const SAgentMoveAcro* kind : {g->vanishFx, g->appearFx})
            for (int a = 0; a < P22_AGENT_NUM; a++) {
                EXPECT_EQ(kind[a].position.x, 0.0f);
                EXPECT_EQ(kind[a].position.y, 0.0f);
                EXPECT_EQ(kind[a].position.z, 0.0f);
                EXPECT_EQ(kind[a].position.w, 0.0f);
            }
        for (const S_P22_OBJ& o : g->objs)
            EXPECT_EQ(o.model, nullptr);
        EXPECT_EQ(g->GetFirstChild(), nullptr) << "no camera task yet";
        delete g;
    }
    EXPECT_TRUE(log.events.empty());
}

TEST_F(PedalGame25Test, ClearDataFreesInOrderKeepsTheBanksModelsAndFreesEverythingOnce)
{
    auto* g = new CPedalGame22(root, PEDALGAME22_GAME_NO, 2, 0);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    auto* cam = new CP22CamMgr(g);
    g->camMgr = cam;
    // Live effects: one of the block, one past its end.
    rec.live = {27005, 27030, 26999};
    // The counter is not reset for the test, so only its growth is compared.
    const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();

    g->ClearData();
    EXPECT_EQ(log.events, kClearOrder);
    // All slots are emptied, but only a slot that owns its model has it destroyed; the others lose
    // the pointer and nothing more.
    for (int s = 0; s < P22_OBJ_NUM; s++) {
        EXPECT_EQ(g->objs[s].model, nullptr) << s;
        EXPECT_EQ(made[size_t(s)]->GetListState(),
                  P22_ObjOwnsModel(s) ? uint32_t(HY_CONTAINER_DESTROYED) : uint32_t(HY_CONTAINER_LIVE))
            << "model " << s;
    }
    // The four are models 1, 3, 4 and 6.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + 4);
    std::vector<int> block;
    // All 30 ids are ended in rising order, whether or not an effect with that id is alive.
    for (int id = 27000; id <= 27029; id++)
        block.push_back(id);
    EXPECT_EQ(rec.kills, block);
    // The two survivors lie directly outside the block, one below its first id and one above its
    // last, so a range that is off by one at either end is caught.
    EXPECT_EQ(rec.live, (std::vector<int>{27030, 26999})) << "only the game's block ends";
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(g->spriteCrops[i], nullptr);
        EXPECT_EQ(g->spriteScenes[i], nullptr);
    }
    expectAgentsEmpty(g);
    // The camera task is forgotten, not ended: it stays the game's child.
    EXPECT_EQ(g->camMgr, nullptr);
    // Since it is still a child, the camera task stays reachable through the task tree although
    // the game no longer points to it.
    EXPECT_EQ(g->GetFirstChild(), cam);
    EXPECT_FALSE(cam->IsKilled());

    // Again, and again through the destructor: nothing is freed twice.
    g->ClearData();
    delete g;
    EXPECT_EQ(log.events, kClearOrder);
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + 4);
    // Three runs are two direct calls and the destructor's, so 90 ends in all. Ending an id again
    // is allowed, unlike freeing an object again.
    EXPECT_EQ(rec.kills.size(), 3 * block.size()) << "the block is ended on each run";
}

TEST_F(PedalGame25Test, MissingObjectsAreSkipped)
{
    auto* g = new CPedalGame22(root, PEDALGAME22_GAME_NO, 0, 0);
    ASSERT_NO_FATAL_FAILURE(fill(g));
    // Only some of each kind were made.
    delete g->spriteCrops[0];
    g->spriteCrops[0] = nullptr;
    // Taking away one half of an agent must not keep the other half from being freed: trunk 2 goes
    // here, while its package is still expected below.
    delete g->appearFx[1].trunk;
    g->appearFx[1].trunk = nullptr;
    delete g->vanishFx[2].package;
    g->vanishFx[2].package = nullptr;
    made[3]->HyContainer::Destroy();
    g->objs[3].model = nullptr;
    // The deletions above were logged as well; clearing the list leaves only what the destructor
    // releases.
    log.events.clear();
    delete g;
    std::vector<std::string> expected;
    // Filtering the full order keeps the sequence of the rest, so 16 of the 20 releases must come
    // in their usual places.
    for (const std::string& e : kClearOrder)
        if (e != "crops1" && e != "appear trunk 2" && e != "vanish package 3" && e != "model 3")
            expected.push_back(e);
    EXPECT_EQ(log.events, expected);
}

TEST_F(PedalGame25Test, TheCameraTaskGoesWithTheGamesSubtreeAndUnlinksItself)
{
    // Destroyed with the game by the clean-up of the task tree.
    auto* g = new CPedalGame22(root, PEDALGAME22_GAME_NO, 2, 0);
    g->camMgr = new ProbeCamTask(&log, "camera task", static_cast<MlTask*>(g));
    ASSERT_EQ(g->camMgr->GetParent(), g);
    // Kill only sets the mark; the clean-up then destroys the game with its child. The pointer g
    // is dead after that and is given a new game further down.
    g->Kill();
    EXPECT_TRUE(log.events.empty()) << "killing only marks";
    tasks.ExecCleanUp();
    EXPECT_EQ(log.events, std::vector<std::string>{"camera task"});

    // Its destructor takes it out of the game's children.
    log.events.clear();
    g = new CPedalGame22(root, PEDALGAME22_GAME_NO, 2, 0);
    // The camera task is put between two others, so unlinking it has to join its neighbours and
    // not just move the head or tail of the list.
    auto* first = new MlTask(g);
    auto* cam = new ProbeCamTask(&log, "camera task", static_cast<MlTask*>(g));
    auto* last = new MlTask(g);
    g->camMgr = cam;
    delete cam;
    EXPECT_EQ(log.events, std::vector<std::string>{"camera task"});
    EXPECT_EQ(g->GetFirstChild(), first);
    EXPECT_EQ(first->GetNextSibling(), last);
    EXPECT_EQ(last->GetNextSibling(), nullptr);
    // The test deleted the camera task itself, so the pointer is cleared before the game's
    // destructor runs.
    g->camMgr = nullptr;
    delete g;
}

TEST_F(PedalGame25Test, TheGameManagerMakesGamesTwentyThreeToTwentyFiveByTheirClasses)
{
    // The fixture only registers game 25; the other two numbers need their factories as well.
    PedalGame20_InstallHooks();
    PedalGame21_InstallHooks();
    ASSERT_NO_FATAL_FAILURE(startPlay());
    for (int no : {23, 24, 25}) {
        SCOPED_TRACE(no);
        gm()->gameNo = no;
        gm()->EnterMiniGame();
        CMiniGame* g = mg();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->gameNo, no);
        EXPECT_EQ(g->GetParent(), static_cast<MlTask*>(pGameMgr));
        // The three casts together show that exactly the class of this number was made and not one
        // of the others.
        EXPECT_EQ(dynamic_cast<CPedalGame20*>(g) != nullptr, no == 23);
        EXPECT_EQ(dynamic_cast<CPedalGame21*>(g) != nullptr, no == 24);
        EXPECT_EQ(dynamic_cast<CPedalGame22*>(g) != nullptr, no == 25);
        g->Kill();
        // The manager's pointer is cleared before the clean-up destroys the game, so that it does
        // not point to a freed object when the next number is entered.
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
    }
}

TEST_F(PedalGame25Test, EachInstallRegistersItsOwnNumberOnly)
{
    const struct {
        void (*install)();
        int number;
    } rows[] = {{PedalGame20_InstallHooks, 23}, {PedalGame21_InstallHooks, 24}, {PedalGame22_InstallHooks, 25}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.number);
        // Clears what the fixture and the previous row registered; otherwise an older entry could
        // pass for one made by this install.
        for (int no = 20; no <= 27; no++)
            MiniGame_SetFactory(no, nullptr);
        r.install();
        for (int no = 20; no <= 27; no++) {
            // A number without a factory gives null, which the delete below accepts.
            CMiniGame* g = MiniGame_New(root, no, 0, 0);
            EXPECT_EQ(g != nullptr, no == r.number) << no;
            delete g;
        }
    }
}

TEST_F(PedalGame25Test, TheClearPhaseFreesTheObjectsBeforeTheGameGoes)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(PEDALGAME22_GAME_NO));
    auto* g = dynamic_cast<CPedalGame22*>(mg());
    ASSERT_NE(g, nullptr);
    // Filled only once the play runs, because the start of the game makes sprites of its own that
    // fill has to replace.
    ASSERT_NO_FATAL_FAILURE(fill(g));
    g->camMgr = new CP22CamMgr(g);
    // Lose on time at once.
    g->timeLeft = 2.0f;
    // Keeps each change of phase once, in order, to show afterwards that the clear phase was
    // passed on the way to the finish.
    std::vector<int> road;
    for (int i = 0; i < 2000 && mg() == g && g->phase != MG_FINISH; i++) {
        tick();
        if (mg() == g && (road.empty() || road.back() != g->phase))
            road.push_back(g->phase);
    }
    ASSERT_EQ(mg(), g) << "the game is still there";
    ASSERT_EQ(g->phase, MG_FINISH);
    EXPECT_NE(std::find(road.begin(), road.end(), int(MG_CLEAR)), road.end());
    // Checked while the game still exists, so these releases come from the clear phase and not
    // from the destructor.
    EXPECT_EQ(log.events, kClearOrder);
    EXPECT_EQ(g->camMgr, nullptr);
    // Lets the manager finish and remove the game; the limit of 50 ticks keeps a game that stays
    // from looping for ever.
    for (int i = 0; i < 50 && mg(); i++)
        tick();
    EXPECT_EQ(mg(), nullptr) << "the game ended";
    EXPECT_EQ(log.events, kClearOrder) << "its destruction frees nothing again";
}

}  // namespace
