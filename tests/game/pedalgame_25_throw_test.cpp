// Mini game 25's play frame by frame through the game manager with the
// simulated cabinet's pedals and a seeded random generator: hits on a
// player who never presses, the protection window of a dodge, holding the
// pedal, the throw sequence of the three play phases with the enemy's depths
// and the camera moves, the flight times and their spread, the turning
// throw, the jumping throw, and the trail and enemy puffs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/app/sound_mgr.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "utility/vuzurara/ack_trunk.h"
#include "tests/game/pedalgame25_play_fixture.h"

namespace {

class PieThrowTest : public pg25test::PieGameTest {
protected:
    // The game in its play phase at `level`, restarted from Init so that the
    // first throw starts in the third frame; plenty of time.
    CPedalGame22* at(int level, bool p0 = true, bool p1 = false)
    {
        CPedalGame22* g = playing(p0, p1);
        if (!g)
            return nullptr;
        g->level = static_cast<int8_t>(level);
        g->Init();
        g->timeLeft = 60000.0f;
        rec.se.clear();
        rec.created.clear();
        return g;
    }
    // Frames until the throw state is `state`; the frames run.
    int until(CPedalGame22* g, int state, int limit = 1000)
    {
        int n = 0;
        while (g->throwState != state && n < limit && g25() == g) {
            frame();
            n++;
        }
        EXPECT_EQ(g->throwState, state);
        return n;
    }
    // Frames of the flight until pie `i` crosses player i's hit plane (the
    // frame that moves it past), without a press.
    static bool crosses(CPedalGame22* g, int i)
    {
        return g->objs[5 + i].position.z > g->players[i].hitPoint.z;
    }
    // A frame in which the puffs' trunks are also post-stepped, as Draw does
    // when layer 5 draws them (this run has no display).
    void puffFrame(CPedalGame22* g)
    {
        frame();
        for (int k = 0; k < P22_AGENT_NUM; k++)
            for (SAgentMoveAcro* a : {&g->vanishFx[k], &g->appearFx[k]})
                if (a->trunk)
                    a->trunk->ServerPostExec();
    }
    int seCount(int pack, int cue) const { return rec.played(SoundMgrSeId(pack, cue)); }

    // A player who presses `lead` frames before the pie reaches his plane
    // (by its planned speed) and lets go at once.
    void autoPress(CPedalGame22* g, int i, float lead)
    {
        const bool flying = g->throwState == P22_THROW_FLIGHT && g->objs[5 + i].visible && g->pieSpeed[i] > 0.0f;
        const float left = (g->players[i].hitPoint.z - g->objs[5 + i].position.z) /
                           std::max(1e-3f, g->pieSpeed[i] * std::fabs(g->pieDir[i].z));
        pedal(i, flying && left > 0.0f && left <= lead && !g->players[i].dodging);
    }
};

// The same cases with one player and with two.
class PieThrowModeTest : public PieThrowTest, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Players, PieThrowModeTest, testing::Bool());

TEST_P(PieThrowModeTest, APlayerWhoNeverPressesIsHitByEveryPie)
{
    const bool both = GetParam();
    {
        SCOPED_TRACE(both ? "two players" : "one player");
        CPedalGame22* g = at(0, true, both);
        ASSERT_NE(g, nullptr);
        const float gauge0 = g->gauge[0];
        for (int throwNo = 0; throwNo < 3; throwNo++) {
            g->combo[0] = 4;
            ASSERT_GT(until(g, P22_THROW_FLIGHT), 0);
            EXPECT_EQ(g->objs[5].visible, 1);
            int n = 0;
            while (!g->players[0].judged && n < 200) {
                frame();
                n++;
            }
            ASSERT_EQ(g->players[0].judged, 1);
            EXPECT_EQ(g->combo[0], 0) << "the combo ends";
            EXPECT_EQ(g->players[0].state, P22_P1_HIT);
            EXPECT_EQ(g->objs[0].model->GetDrawState().motion, g->motions[P22_P1_HIT]);
            EXPECT_EQ(g->objs[5].visible, 0);
            EXPECT_EQ(g->pieHit[0], 1);
            EXPECT_EQ(g->pieCredited[0], 0);
            EXPECT_EQ(rec.lastCreated(P22_FX_HIT1)->packageEntry, 4);
            const KfVectorNNGL hitAt = g->objs[5].position;
            // The hit motion runs at full speed while the pie near the plane
            // slows the rest down.
            const float f0 = g->objs[0].model->GetDrawState().frame;
            frame();
            EXPECT_EQ(g->objs[0].model->GetDrawState().frame, f0 + 1.0f);
            int k = 1;
            float farthest = hitAt.z;
            while (g->throwState == P22_THROW_FLIGHT && k < 200) {
                if (!both) {
                    EXPECT_EQ(g->objs[5].position.z, hitAt.z) << "it stops where it hit";
                }
                EXPECT_EQ(g->objs[5].visible, 0);
                farthest = std::max(farthest, g->objs[5].position.z);
                frame();
                k++;
            }
            if (!both) {
                EXPECT_EQ(k, 60) << "the throw ends 60 frames after the hit";
            } else {
                // Both pies fly on to the far end plane (z 30), where they
                // finish and so end the throw, before the hit timer.
                EXPECT_GT(farthest, hitAt.z + 20.0f);
                EXPECT_LE(k, 60);
            }
            EXPECT_EQ(g->successCount, 0);
            EXPECT_EQ(g->gauge[0], gauge0);
        }
        g->Kill();
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
    }
}

TEST_F(PieThrowTest, TheProtectionWindowCreditsEarlyEnoughPressesAndGreatOnesTwice)
{
    // The crossing frame of the first throw at level 0 (no spread), found
    // without a press.
    CPedalGame22* g = at(0);
    ASSERT_NE(g, nullptr);
    until(g, P22_THROW_FLIGHT);
    int cross = 0;
    while (!crosses(g, 0) && cross < 200) {
        frame();
        cross++;
    }
    ASSERT_EQ(g->players[0].judged, 1) << "hit in the crossing frame";
    g->Kill();
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();

    enum Result { HIT, GOOD, GREAT };
    const struct {
        int early;  // frames before the crossing frame (0: in it)
        Result result;
    } rows[] = {{0, HIT}, {1, GREAT}, {4, GREAT}, {6, GREAT}, {12, GOOD}, {20, GOOD}, {27, GOOD}, {36, HIT}, {50, HIT}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "pressed " << r.early << " frames early");
        g = at(0);
        ASSERT_NE(g, nullptr);
        g->combo[0] = 0;
        until(g, P22_THROW_FLIGHT);
        const float gauge0 = g->gauge[0];
        for (int f = 1; f <= cross + 2; f++) {
            pedal(0, f == cross - r.early);
            frame();
        }
        pedal(0, false);
        const float a = 0.5f / g->norm;
        switch (r.result) {
        case HIT:
            EXPECT_EQ(g->players[0].judged, 1);
            EXPECT_EQ(g->successCount, 0);
            break;
        case GOOD:
            EXPECT_EQ(g->players[0].judged, 0);
            EXPECT_EQ(g->successCount, 1);
            EXPECT_FLOAT_EQ(g->gauge[0] - gauge0, a + 0.0001f);
            EXPECT_EQ(rec.lastCreated(P22_FX_DODGE1)->packageEntry, 15);
            EXPECT_EQ(rec.lastCreated(P22_FX_DODGE1)->layer, 15);
            EXPECT_EQ(seCount(24, 34016), 1);
            EXPECT_EQ(g->combo[0], 1);
            break;
        case GREAT:
            EXPECT_EQ(g->players[0].judged, 0);
            EXPECT_EQ(g->successCount, 2);
            EXPECT_FLOAT_EQ(g->gauge[0] - gauge0, 2.0f * a + 0.0001f);
            EXPECT_EQ(rec.lastCreated(P22_FX_DODGE1)->packageEntry, 11);
            EXPECT_EQ(seCount(24, 34014), 1);
            EXPECT_EQ(g->combo[0], 1);
            break;
        }
        EXPECT_EQ(g->pieCredited[0], r.result == HIT ? 0 : 1);
        g->Kill();
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
    }
}

TEST_F(PieThrowTest, HoldingThePedalStartsOneDodgeAndTheNextNeedsAReleaseAfterThirtyFrames)
{
    CPedalGame22* g = at(0);
    ASSERT_NE(g, nullptr);
    S_P22_Player& p = g->players[0];
    int starts = 0;
    int was = 0;
    pedal(0, true);
    for (int f = 0; f < 120; f++) {
        frame();
        starts += p.dodging && !was;
        was = p.dodging;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(p.armed, 0);
    EXPECT_EQ(p.ready, 1) << "ready again after 80 frames";
    EXPECT_EQ(seCount(24, 34001), 1);
    EXPECT_EQ(seCount(13, 20096), 1);
    pedal(0, false);
    frames(2);
    EXPECT_EQ(p.armed, 1);
    pedal(0, true);
    frames(2);
    EXPECT_EQ(p.dodging, 1) << "a new press after the release";
    EXPECT_EQ(p.state, P22_P1_DODGE);

    // Released 2 frames into a dodge: not armed until 30 frames have passed.
    pedal(0, false);
    for (int f = 3; f <= 100; f++) {
        frame();
        if (f <= 20) {
            EXPECT_EQ(p.armed, 0) << f;
        }
    }
    EXPECT_EQ(p.armed, 1);
}

TEST_P(PieThrowModeTest, ThePlayPhasesFollowTheirSequencesDepthsAndCameraMoves)
{
    const bool both = GetParam();
    {
        SCOPED_TRACE(both ? "two players" : "one player");
        CPedalGame22* g = at(0, true, both);
        ASSERT_NE(g, nullptr);
        struct Throw {
            int phase, index, kind;
            float z, setupDuration;
        };
        std::vector<Throw> throws;
        std::vector<float> releaseDurations;
        std::vector<std::pair<int, int>> changes;  // successCount, playPhase after
        int prevState = g->throwState;
        int prevPhase = g->playPhase;
        int subPhase0 = g->subPhase;
        float setupDuration = -1.0f;
        for (int f = 0; f < 20000 && releaseDurations.size() < 14; f++) {
            for (int i = 0; i < 2; i++)
                if (g->Plays(i))
                    autoPress(g, i, 15.0f);
            frame();
            if (prevState == P22_THROW_SETUP && g->throwState == P22_THROW_WAIT)
                setupDuration = g->camMgr->duration;
            if (prevState == P22_THROW_WAIT && g->throwState == P22_THROW_WINDUP)
                throws.push_back({g->playPhase, g->throwIndex, int(g->throwType), g->objs[2].position.z, setupDuration});
            if (prevState == P22_THROW_WINDUP && g->throwState == P22_THROW_FLIGHT)
                releaseDurations.push_back(g->camMgr->destEye.z);
            if (g->playPhase != prevPhase)
                changes.push_back({g->successCount, g->playPhase});
            prevState = g->throwState;
            prevPhase = g->playPhase;
            ASSERT_LT(g->successCount, both ? 40 : 30) << "good dodges only";
        }
        const int need1 = both ? 5 : 3, need2 = both ? 12 : 9;
        ASSERT_EQ(changes.size(), 2u);
        // Good dodges count one each, so each pair of players' dodges may
        // pass a need by one with two players.
        EXPECT_GE(changes[0].first, need1);
        EXPECT_LE(changes[0].first, need1 + (both ? 1 : 0));
        EXPECT_GE(changes[1].first, need2);
        EXPECT_LE(changes[1].first, need2 + (both ? 1 : 0));
        EXPECT_EQ(g->subPhase, subPhase0 + 4) << "the base's marker went 0, 2, 4";
        const int kinds[3][5] = {{1, 1, 1, -1, -1}, {3, 0, 2, -1, -1}, {1, 6, 5, 7, 4}};
        const float depth[3][5] = {{-91, -91, -91, 0, 0}, {-136.5f, -45.5f, -91, 0, 0}, {-91, -91, -91, -91, -480}};
        int expectIndex[3] = {0, 0, 0};
        for (size_t t = 0; t < throws.size(); t++) {
            const Throw& w = throws[t];
            SCOPED_TRACE(testing::Message() << "throw " << t << " phase " << w.phase);
            const int n = w.phase == 0 ? 0 : expectIndex[w.phase];
            EXPECT_EQ(w.index, n);
            EXPECT_EQ(w.kind, kinds[w.phase][n]);
            if (t > 0) {
                EXPECT_EQ(w.z, depth[w.phase][n]);
            }
            if (w.phase > 0) {
                expectIndex[w.phase] = n + 1 < 5 && kinds[w.phase][n + 1] != -1 ? n + 1 : 0;
                const S_DirectCameraStat& row =
                    w.phase == 1 ? s_Phase2DirectCamTbl[n] : s_Phase3DirectCamTbl[n];
                const bool jump = w.kind == 5;
                EXPECT_EQ(w.setupDuration, jump ? 30.0f : row.viewADuration) << "move 4, or 6 for the jump";
                EXPECT_EQ(releaseDurations[t], row.viewBEye.z) << "move 5 at the release";
            } else {
                if (t > 0) {
                    EXPECT_EQ(w.setupDuration, 30.0f) << "move 6";
                }
                EXPECT_EQ(releaseDurations[t], g->camMgr->homeEye.z) << "move 6 at the release";
            }
        }
        EXPECT_EQ(throws.back().phase, 2);
        int phase2 = 0;
        for (const Throw& w : throws)
            phase2 += w.phase == 2;
        EXPECT_GE(phase2, 5) << "the whole of play phase 2's sequence";

        // The base's success flag stops the cycle at the next set-up.
        g->succeeded = 1;
        g->throwState = P22_THROW_SETUP;
        g->MainLoop();
        EXPECT_EQ(g->throwState, P22_THROW_STOPPED);
        g->MainLoop();
        EXPECT_EQ(g->throwState, P22_THROW_STOPPED);
        g->Kill();
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
    }
}

TEST_F(PieThrowTest, FlightTimesSpreadByLevelExceptForKindsZeroAndTwo)
{
    for (int level : {0, 15}) {
        SCOPED_TRACE(level);
        CPedalGame22* g = at(level);
        ASSERT_NE(g, nullptr);
        for (int kind = 0; kind < P22_THROW_KINDS; kind++) {
            std::vector<float> seen;
            for (int round = 0; round < 40; round++) {
                // One release of the kind straight from the wind-up.
                g->throwType = float(kind);
                g->throwStart = -1.0f;
                g->throwState = P22_THROW_WINDUP;
                g->flightTime = 1000.0f;
                g->MainLoop();
                ASSERT_EQ(g->throwState, P22_THROW_FLIGHT);
                seen.push_back(g->flightFrames[0]);
            }
            const float plan = float(s_EnemyPieSpdTbl[level][kind]);
            const auto [lo, hi] = std::minmax_element(seen.begin(), seen.end());
            if (level == 0 || kind == 0 || kind == 2) {
                EXPECT_EQ(*lo, plan) << "kind " << kind;
                EXPECT_EQ(*hi, plan) << "kind " << kind;
            } else {
                EXPECT_GE(*lo, std::max(10.0f, plan * 0.7f - 1e-3f)) << "kind " << kind;
                EXPECT_LE(*hi, plan * 1.3f + 1e-3f) << "kind " << kind;
                EXPECT_LT(*lo, *hi) << "kind " << kind << " varies";
            }
            // The speed brings the pie to the hit point in the planned time.
            const KfVectorNNGL d = g->players[kind == 6 ? 1 : 0].hitPoint - g->objs[5].position;
            EXPECT_NEAR(g->pieSpeed[0] * g->flightFrames[0], d.Length(), 1e-2f);
        }
        g->Kill();
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
    }
}

TEST_P(PieThrowModeTest, TheTurningThrowAimsAtTheEmptyPlaceOrTheOtherPlayerAndTurnsAtHalfItsFlight)
{
    const bool both = GetParam();
    {
        SCOPED_TRACE(both ? "two players" : "one player");
        CPedalGame22* g = at(0, true, both);
        ASSERT_NE(g, nullptr);
        // Play phase 2's second entry is the turning throw.
        g->playPhase = 2;
        g->nextThrowIndex = 1;
        g->throwState = P22_THROW_SETUP;
        until(g, P22_THROW_WINDUP);
        ASSERT_EQ(int(g->throwType), 6);
        until(g, P22_THROW_FLIGHT);
        const float half = g_configData[46] * 0.5f;
        // Alone, pie 0 first heads for the empty place at x 8; with two
        // players each pie first heads for its own player.
        EXPECT_EQ(g->pieDir[0].x > 0.0f, !both);
        if (both) {
            EXPECT_GT(g->pieDir[1].x, 0.0f);
        }
        int n = 0;
        while (!g->retargetDone && n < 200) {
            frame();
            n++;
        }
        EXPECT_EQ(float(n), std::ceil(half) + 1.0f) << "turns once flightTime reaches half";
        EXPECT_EQ(g->pieDir[0].x > 0.0f, both) << "the targets swap";
        // Now pie 0 flies at player 2 with two players, at player 1 alone.
        const KfVectorNNGL& p = g->objs[5].position;
        const KfVectorNNGL& to = g->players[both ? 1 : 0].hitPoint;
        KfVectorNNGL d = to - p;
        d.Unit();
        EXPECT_NEAR(g->pieDir[0].x, d.x, 1e-4f);
        EXPECT_NEAR(g->pieDir[0].z, d.z, 1e-4f);
        if (both) {
            KfVectorNNGL d1 = g->players[0].hitPoint - g->objs[6].position;
            d1.Unit();
            EXPECT_NEAR(g->pieDir[1].x, d1.x, 1e-4f);
        }
        g->Kill();
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
    }
}

TEST_F(PieThrowTest, TheJumpingThrowHangsAtSeventyAndReleasesAtOneHundredTwenty)
{
    CPedalGame22* g = at(0);
    ASSERT_NE(g, nullptr);
    g->playPhase = 2;
    g->nextThrowIndex = 2;
    g->throwState = P22_THROW_SETUP;
    until(g, P22_THROW_WINDUP);
    ASSERT_EQ(int(g->throwType), 5);
    EXPECT_EQ(g->camMgr->destEye.z, g->camMgr->homeEye.z) << "move 6 at the set-up";
    int jumpAt = -1, hang = -1, releaseAt = -1;
    for (int f = 1; f < 400 && releaseAt < 0; f++) {
        const int jumps = seCount(24, 34011);
        frame();
        if (jumps == 0 && seCount(24, 34011) == 1)
            jumpAt = int(g->flightTime);
        if (hang < 0 && g->objs[2].position.y == 70.0f)
            hang = f;
        if (hang > 0 && g->throwState == P22_THROW_WINDUP && g->flightTime < 110.0f) {
            EXPECT_EQ(g->objs[2].position.y, 70.0f);
            EXPECT_EQ(g->objs[2].animate, 0) << "held in the air";
        }
        if (g->throwState == P22_THROW_FLIGHT)
            releaseAt = f;
    }
    EXPECT_EQ(seCount(24, 34020), 1);
    EXPECT_EQ(jumpAt, 40);
    EXPECT_GT(hang, 0);
    // Two frames to start the motion, then 120 frames of it.
    EXPECT_EQ(releaseAt, 122);
    EXPECT_EQ(g->objs[2].model->GetDrawState().motion, g->motions[P22_MOT_ENEMY_AIR]);
    // The enemy stays and lands at height 0.
    for (int f = 0; f < 400 && g->objs[2].position.y != 0.0f; f++)
        frame();
    EXPECT_EQ(g->objs[2].position.y, 0.0f);
    EXPECT_EQ(g->objs[2].visible, 1);
    EXPECT_EQ(seCount(24, 34012), 1) << "the landing";
}

TEST_F(PieThrowTest, TrailPuffsFollowEachPieAndTheEnemysPuffsAreSteppedAndFreed)
{
    CPedalGame22* g = at(0, true, true);
    ASSERT_NE(g, nullptr);
    until(g, P22_THROW_FLIGHT);
    until(g, P22_THROW_TALLY, 400);
    std::vector<int> pie0, pie1;
    for (const SAcrPlayCreateParam& p : rec.created) {
        if (p.packageEntry != 2)
            continue;
        EXPECT_EQ(p.resourceEntry, 21);
        EXPECT_EQ(p.rot[0], 0x4000);
        // Pie 0 flies from the hand (x 3) toward x -8, pie 1 toward 8.
        (p.pos[0] < pg25bank::kHand.x ? pie0 : pie1).push_back(p.id);
    }
    ASSERT_FALSE(pie0.empty());
    ASSERT_FALSE(pie1.empty());
    EXPECT_LE(pie0.size(), 15u);
    EXPECT_LE(pie1.size(), 15u);
    for (size_t k = 0; k < pie0.size(); k++)
        EXPECT_EQ(pie0[k], 27013 + int(k));
    for (size_t k = 0; k < pie1.size(); k++)
        EXPECT_EQ(pie1[k], 27021 + int(k));

    // The enemy's puffs run as trunks of the packages and go when they end.
    ASSERT_TRUE(g->appearFx[0].package && g->vanishFx[0].package);
    for (int f = 0; f < 400 && g->throwState != P22_THROW_WINDUP; f++)
        puffFrame(g);
    ASSERT_EQ(g->throwState, P22_THROW_WINDUP);
    ASSERT_NE(g->appearFx[0].trunk, nullptr) << "the enemy appears in a puff";
    EXPECT_EQ(g->appearFx[1].trunk, nullptr) << "no side enemies";
    EXPECT_EQ(g->appearFx[0].position.z, g->objs[2].position.z);
    int n = 0;
    while (g->appearFx[0].trunk && n < 100) {
        puffFrame(g);
        n++;
    }
    EXPECT_EQ(g->appearFx[0].trunk, nullptr);
    EXPECT_GE(n, int(pg25bank::kPuffLife) - 2);
    EXPECT_LE(n, int(pg25bank::kPuffLife) + 3);
    for (int f = 0; f < 1000 && g->throwState != P22_THROW_FLIGHT; f++)
        puffFrame(g);
    for (int f = 0; f < 40 && g->objs[2].visible; f++)
        puffFrame(g);
    EXPECT_EQ(g->objs[2].visible, 0) << "the enemy leaves 25 frames into the flight";
    ASSERT_NE(g->vanishFx[0].trunk, nullptr);
    for (int f = 0; f < 40; f++)
        puffFrame(g);
    EXPECT_EQ(g->vanishFx[0].trunk, nullptr);

    // Kind 7: the side enemies appear and vanish with their own puffs.
    g->playPhase = 2;
    g->nextThrowIndex = 3;
    g->throwState = P22_THROW_SETUP;
    for (int f = 0; f < 1000 && g->throwState != P22_THROW_WINDUP; f++)
        puffFrame(g);
    ASSERT_EQ(int(g->throwType), 7);
    EXPECT_EQ(g->objs[3].visible + g->objs[4].visible, 2);
    EXPECT_NE(g->appearFx[1].trunk, nullptr);
    EXPECT_NE(g->appearFx[2].trunk, nullptr);
    EXPECT_EQ(g->appearFx[2].position.x, 20.0f);
    for (int f = 0; f < 1000 && g->throwState != P22_THROW_FLIGHT; f++)
        puffFrame(g);
    for (int f = 0; f < 40 && g->objs[2].visible; f++)
        puffFrame(g);
    EXPECT_EQ(g->objs[3].visible + g->objs[4].visible, 0);
    EXPECT_NE(g->vanishFx[1].trunk, nullptr);
    EXPECT_NE(g->vanishFx[2].trunk, nullptr);
    // The game goes with trunks running: the clean-up frees them (the
    // sanitizer build sees anything left).
    g->Kill();
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();
}

}  // namespace
