// Mini game 23, the balloon pump game: the values its construction fixes by
// player mode and level, and the teardown of every model copy it owns,
// checked against the object manager's deferred destructions in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/pedalgames/balloon20/pedal_game20.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "spangle/cellsprite/cs_data.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/pedalgame_teardown_log.h"

namespace {

using teardown::Log;
using teardown::LoggedModel;
using teardown::LoggedCrops;
using teardown::LoggedScene;

class PedalGame23Test : public pgtest::PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        // A fatal failure in the base set-up does not stop this function by itself, so the hooks
        // are installed only once the base is known to be ready.
        if (HasFatalFailure())
            return;
        PedalGame20_InstallHooks();
    }

    // The caller owns the game and must delete it. Level 0 is the default because the teardown
    // tests do not depend on the level.
    CPedalGame20* make(signed char playerMode, signed char level = 0)
    {
        return new CPedalGame20(root, PEDALGAME20_GAME_NO, playerMode, level);
    }

    // Fills every model and scene pointer of the game as if the play had
    // made all of them; each records its own release.
    void fill(CPedalGame20* g)
    {
        // The loops run to the array limits and not to the players in play. Entries that the
        // destructor should leave alone are thus filled too, and a release too many shows up in
        // the log.
        for (int i = 0; i < P20_PLAYER_MAX; i++) {
            const std::string p = std::to_string(i);
            g->stand[i] = model("stand" + p);
            g->sizeGuide[i] = model("sizeGuide" + p);
            g->burst[i] = model("burst" + p);
            g->creators[i].body = model("creatorBody" + p);
            g->creators[i].prop = model("creatorProp" + p);
            for (int s = 0; s < 2; s++)
                g->standShadow[i][s] = model("standShadow" + p + "." + std::to_string(s));
            for (int z = 0; z < P20_ZOMBIE_ROW; z++) {
                g->zombieShadow[i][z] = model("zombieShadow" + p + "." + std::to_string(z));
                g->zombies[i][z].model = model("zombie" + p + "." + std::to_string(z));
            }
            for (int f = 0; f < P20_FLY_ZOMBIE_NUM; f++)
                g->flyGroups[i].members[f].model = model("fly" + p + "." + std::to_string(f));
            // The same pointer goes to the game and to the list. The position in the list must
            // equal the player number, since releaseLeftovers rebuilds the scene's name from it.
            g->gaugeScene[i] = scenes.emplace_back(new LoggedScene(&log, "scene" + p));
        }
        g->gaugeCrops = new LoggedCrops(&log, "crops");
        for (int b = 0; b < P20_PLAYER_MAX * P20_BALLOONS_PER_PLAYER; b++) {
            g->balloons[b].body = model("balloonBody" + std::to_string(b));
            g->balloons[b].carrier = model("balloonCarrier" + std::to_string(b));
        }
    }

    LoggedModel* model(const std::string& name)
    {
        // The list keeps the pointer so that the model's state can be read after the game is gone.
        // That works because the object manager defers the destruction instead of freeing the
        // model at once.
        auto* m = new LoggedModel(&log, name);
        made.push_back(m);
        return m;
    }

    // Hands the models the game left alone to the object manager, so that
    // the fixture's teardown finds no live copy, and deletes the scenes it
    // left (those past the players in play).
    void releaseLeftovers()
    {
        // Only models still live are handed over, as those the game released are already with the
        // object manager. Naming the base class in the call bypasses any override, so this
        // cleaning up does not go through the logged class's own Destroy.
        for (LoggedModel* m : made)
            if (m->GetListState() == HY_CONTAINER_LIVE)
                m->HyContainer::Destroy();
        made.clear();
        // A copy is searched, because deleting a scene below may add to the log. A scene missing
        // from it was not freed by the game and is deleted here. The log must therefore be cleared
        // before another game is filled, or an old entry of the same name would make a scene look
        // freed.
        const std::vector<std::string> released = log.events;
        for (size_t i = 0; i < scenes.size(); i++)
            if (std::find(released.begin(), released.end(), "scene" + std::to_string(i)) == released.end())
                delete scenes[i];
        scenes.clear();
    }

    Log log;
    std::vector<LoggedModel*> made;
    std::vector<LoggedScene*> scenes;  // by player
};

// One player mode with the values the constructor must derive from it.
struct ModeRow {
    signed char playerMode;
    int players, zombies;
    float centreX;
    int keptMode;
};

TEST_F(PedalGame23Test, ConstructionSetsTheValuesByPlayerModeAndLeavesEveryPointerNull)
{
    // Mode 2 is the only one with two players, rows of five and the centre at 0. Modes 3 and -1
    // lie outside 0 to 2 and end up with the values of mode 1, including the kept mode.
    const ModeRow rows[] = {
        {0, 1, 7, 18.0f, 0}, {1, 1, 7, 18.0f, 1}, {2, 2, 5, 0.0f, 2}, {3, 1, 7, 18.0f, 1}, {-1, 1, 7, 18.0f, 1},
    };
    for (const ModeRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "playerMode " << int(r.playerMode));
        CPedalGame20* g = make(r.playerMode, 9);
        EXPECT_EQ(g->gameNo, 23);
        EXPECT_EQ(g->playerNum, r.players);
        EXPECT_EQ(g->zombiesPerPlayer, r.zombies);
        EXPECT_EQ(g->centreX, r.centreX);
        EXPECT_EQ(g->keptMode, r.keptMode);
        EXPECT_EQ(g->keptLevel, 9);
        EXPECT_EQ(g->side[0], 1.0f);
        EXPECT_EQ(g->side[1], -1.0f);
        EXPECT_EQ(g->extraSlotNum, 0) << "no extra sound slot";
        // The null checks cover the whole arrays, beyond the players in play. A game deleted
        // before its play was set up depends on them, as its destructor has nothing else to tell
        // an unused entry by.
        for (int i = 0; i < P20_PLAYER_MAX; i++) {
            EXPECT_EQ(g->stand[i], nullptr);
            EXPECT_EQ(g->sizeGuide[i], nullptr);
            EXPECT_EQ(g->burst[i], nullptr);
            EXPECT_EQ(g->creators[i].body, nullptr);
            EXPECT_EQ(g->creators[i].prop, nullptr);
            EXPECT_EQ(g->standShadow[i][0], nullptr);
            EXPECT_EQ(g->standShadow[i][1], nullptr);
            EXPECT_EQ(g->gaugeScene[i], nullptr);
            for (int z = 0; z < P20_ZOMBIE_ROW; z++) {
                EXPECT_EQ(g->zombieShadow[i][z], nullptr);
                EXPECT_EQ(g->zombies[i][z].model, nullptr);
            }
            for (const CP20_FlyZombie& f : g->flyGroups[i].members)
                EXPECT_EQ(f.model, nullptr);
        }
        for (const CP20_Balloon& b : g->balloons) {
            EXPECT_EQ(b.body, nullptr);
            EXPECT_EQ(b.carrier, nullptr);
        }
        delete g;
    }
}

// Levels 1 to 3 share one set of rates. Level 0, levels from 4 up and negative ones share the
// other, down to -128, the lowest value of a signed char.
TEST_F(PedalGame23Test, TheSixMotionRatesFollowTheLevel)
{
    // The two sets differ only in the last three values. In play at level 3, kind 0 gets the pair
    // 0.026 and -0.005, kind 1 gets 0.017 and -0.007, and kind 2 rises at 0.008, so the pairs are
    // not stored side by side.
    const float easy[6] = {0.026f, 0.017f, -0.005f, -0.007f, 0.008f, -0.020f};
    const float other[6] = {0.026f, 0.017f, -0.005f, -0.013f, 0.007f, -0.024f};
    const struct {
        signed char level;
        const float* rates;
    } rows[] = {{1, easy}, {2, easy}, {3, easy}, {0, other}, {4, other}, {15, other}, {-1, other}, {-128, other}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << int(r.level));
        CPedalGame20* g = make(2, r.level);
        for (int i = 0; i < P20_MOTION_RATE_NUM; i++)
            EXPECT_EQ(g->motionRate[i], r.rates[i]) << "rate " << i + 1;
        delete g;
    }
}

// The releases the destructor must make, in order, for a game whose every
// pointer was filled.
std::vector<std::string> expectedTeardown(int players, int zombies)
{
    std::vector<std::string> e;
    for (int i = 0; i < players; i++) {
        const std::string p = std::to_string(i);
        for (const char* n : {"stand", "sizeGuide", "burst", "creatorBody", "creatorProp"})
            e.push_back(n + p);
        // Each player owns two neighbouring balloons: player 0 has 0 and 1, player 1 has 2 and 3.
        for (int b = 2 * i; b < 2 * i + 2; b++) {
            e.push_back("balloonBody" + std::to_string(b));
            e.push_back("balloonCarrier" + std::to_string(b));
        }
        e.push_back("standShadow" + p + ".0");
        e.push_back("standShadow" + p + ".1");
        for (int z = 0; z < zombies; z++)
            e.push_back("zombieShadow" + p + "." + std::to_string(z));
    }
    // The scenes form a loop of their own, because they go only after the models of the last
    // player and not after each player's.
    for (int i = 0; i < players; i++)
        e.push_back("scene" + std::to_string(i));
    // The crop set the scenes were cut from goes after them.
    e.push_back("crops");
    // Groups go from the last to the first, the order in which C++ destroys array elements, but
    // the members inside one group go from first to last.
    for (int i = P20_PLAYER_MAX - 1; i >= 0; i--)
        for (int f = 0; f < P20_FLY_ZOMBIE_NUM; f++)
            e.push_back("fly" + std::to_string(i) + "." + std::to_string(f));
    // Here both indexes run backwards, as for a plain two-dimensional array, so the first entry is
    // the last zombie of the last player.
    for (int i = P20_PLAYER_MAX - 1; i >= 0; i--)
        for (int z = P20_ZOMBIE_ROW - 1; z >= 0; z--)
            e.push_back("zombie" + std::to_string(i) + "." + std::to_string(z));
    return e;
}

// Checks the order through the log and, separately, that the object manager received each freed
// model once.
TEST_F(PedalGame23Test, DestructionFreesThePlayersModelsInOrderThenScenesGroupsAndZombies)
{
    const struct {
        signed char playerMode;
        int players, zombies;
    } rows[] = {{2, 2, 5}, {0, 1, 7}, {1, 1, 7}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "playerMode " << int(r.playerMode));
        // Names repeat from row to row, so entries of the previous game must not stay in the log.
        log.events.clear();
        CPedalGame20* g = make(r.playerMode);
        fill(g);
        const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();
        delete g;
        const std::vector<std::string> expected = expectedTeardown(r.players, r.zombies);
        EXPECT_EQ(log.events, expected);
        // Each release reached the object manager once; the entries past the
        // players and rows in play were never made by the play and are left.
        unsigned models = 0;
        // Only models are counted, since scenes and the crop set are not in this list. In a
        // one-player mode the stand of player 1, for instance, must still be live, while the
        // zombies of both players are destroyed.
        for (LoggedModel* m : made) {
            const bool freed = std::find(expected.begin(), expected.end(), m->name) != expected.end();
            EXPECT_EQ(m->GetListState(), freed ? uint32_t(HY_CONTAINER_DESTROYED) : uint32_t(HY_CONTAINER_LIVE))
                << m->name;
            models += freed;
        }
        // Comparing with the count taken before the deletion also catches a model handed over
        // twice, which its state alone would not show.
        EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + models);
        releaseLeftovers();
    }
}

// The counts are changed after filling, just before deletion, so only the destructor sees them.
TEST_F(PedalGame23Test, CountsBeyondTheArraysVisitOnlyTheArrays)
{
    CPedalGame20* g = make(2);
    fill(g);
    // Counts of 3 and 9 must act like 2 and 7, the array sizes, or the loops would run past the
    // end.
    g->playerNum = 3;
    g->zombiesPerPlayer = 9;
    delete g;
    EXPECT_EQ(log.events, expectedTeardown(2, 7));
    releaseLeftovers();

    log.events.clear();
    g = make(0);
    fill(g);
    // A negative row length must act like zero: no row shadow is freed, while the other models of
    // player 0 and the full zombie arrays still are.
    g->zombiesPerPlayer = -2;
    delete g;
    std::vector<std::string> noShadows = expectedTeardown(1, 0);
    EXPECT_EQ(log.events, noShadows);
    releaseLeftovers();
}

// Takes the route of a real game, but ends it before its models are made, so the teardown meets
// only null pointers.
TEST_F(PedalGame23Test, EnteredThroughTheGameManagerAndDestroyedBeforePhaseThreeItFreesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    gm()->gameNo = PEDALGAME20_GAME_NO;
    gm()->EnterMiniGame();
    auto* g = dynamic_cast<CPedalGame20*>(mg());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetParent(), static_cast<MlTask*>(pGameMgr));
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->playerNum, 2);
    // One tick lets the game start running, and the assertion makes sure that it has not yet
    // reached the phase where the counts below would mean something else.
    tick();
    ASSERT_LT(g->phase, MG_INIT);
    const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();
    const unsigned liveBefore = HyObjectManagerGetContainerCount();
    g->Kill();
    // The manager's pointer is cleared before the clean-up removes the killed task, so that it is
    // not left pointing at a deleted game.
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();
    // Both counts must stand still: nothing was handed over for destruction, and no container
    // appeared or vanished along the way.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore);
    EXPECT_EQ(HyObjectManagerGetContainerCount(), liveBefore);
    EXPECT_TRUE(log.events.empty());
}

}  // namespace
