// Mini game 20 played on the simulated guns: the boss phases by the gauge,
// the shots in their order (cover, weak point, body, devilons, bats) with
// their scores and combos, the camera sequences, the end shows with the
// failure jolt, and the teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/pedalgame20_fixture.h"

namespace {

using pg20test::PedalGame20Test;

// The helpers leave the ray to the game: a test first asks for the ray that the gun will give,
// then puts its targets on that ray. A distance such as 11 or 13 units is therefore exact, however
// roughly the gun itself was aimed.
class PedalGame20FightTest : public PedalGame20Test {
protected:
    // Runs frames until `done` (at most `limit`); the frames run.
    template <typename F>
    int until(F done, int limit = 600)
    {
        // The condition is tested before each step, so one that already holds returns 0 and runs
        // no frame. After `limit` steps it is tested once more, and -1 means it did not come true,
        // which is why callers assert a result of at least 0.
        for (int i = 0; i < limit; i++) {
            if (done())
                return i;
            step();
        }
        return done() ? limit : -1;
    }
    // Aims player p near the point and returns the ray the game will read.
    IzCollisionLine aimed(int p, const KfVectorNNGL& point)
    {
        aimNear(p, point);
        return ray(p);
    }
};

TEST_F(PedalGame20FightTest, GaugeThresholdsRaiseTheBossPhasesAndTheStarLeavesOnce)
{
    struct Case {
        bool p0, p1;
        float t1, t2;
    };
    // One player alone needs 0.1 and 0.375 on his own gauge, whichever side he plays. With two
    // players the sum of both gauges counts: the helper below splits the value, so 0.2 is 0.1 each
    // and 0.85 is 0.425 each.
    const Case cases[] = {{true, false, 0.1f, 0.375f}, {false, true, 0.1f, 0.375f}, {true, true, 0.2f, 0.85f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << c.p1);
        CPedalGame08* g = playing(c.p0, c.p1);
        ASSERT_NE(g, nullptr);
        CStar& s = *g->star;
        s.hold = false;
        auto setMeasure = [&](float v) {
            if (c.p0 && c.p1) {
                g->gauge[0] = v / 2;
                g->gauge[1] = v / 2;
            } else {
                g->gauge[c.p0 ? 0 : 1] = v;
            }
        };
        // Staying 0.002 below keeps float rounding of the two halves from touching the threshold,
        // and five frames give the game time to react wrongly.
        setMeasure(c.t1 - 0.002f);
        steps(5);
        EXPECT_EQ(g->bossPhase, 0);
        EXPECT_EQ(s.screenState, STAR_ON_PATH);
        setMeasure(c.t1);
        step();
        EXPECT_EQ(s.screenState, STAR_RISING);
        EXPECT_EQ(rec.played(P08SE_STAR_LEAVES), 1);
        // Crossing the first threshold does not change the boss phase at once. The star has to
        // rise out of view first, so the phase is waited for here, unlike the second threshold,
        // which acts within one step.
        ASSERT_GE(until([&] { return g->bossPhase == 1; }, 400), 0);
        EXPECT_EQ(g->subPhase, 2);
        EXPECT_EQ(s.starPhase, 1);
        EXPECT_EQ(s.routeRow, 4);
        EXPECT_EQ(rec.played(P08SE_PHASE1_A), 1);
        EXPECT_EQ(rec.played(P08SE_PHASE1_B), 1);
        // The gauge still stands at the first threshold during these 60 frames, so a test on the
        // gauge alone, without the boss phase, would send the star up again.
        for (int i = 0; i < 60; i++) {
            step();
            ASSERT_NE(s.screenState, STAR_RISING) << "the first threshold no longer applies";
        }
        EXPECT_EQ(rec.played(P08SE_STAR_LEAVES), 1);
        setMeasure(c.t2 - 0.002f);
        steps(3);
        EXPECT_EQ(g->bossPhase, 1);
        setMeasure(c.t2);
        step();
        EXPECT_EQ(g->bossPhase, 2);
        EXPECT_EQ(g->subPhase, 4);
        EXPECT_EQ(s.starPhase, 2);
        EXPECT_EQ(s.routeRow, 10);
        // The wave clock restarts with the phase, so the wait for a bat wave counts from this
        // moment and not from some earlier wave.
        EXPECT_EQ(g->lastWave, pg20test::clockMs());
        EXPECT_EQ(rec.played(P08SE_PHASE2), 1);
        again();
    }
}

TEST_F(PedalGame20FightTest, CameraHoldsTheStartViewFollowsTheStarDownAndMovesToTheLowView)
{
    // Durations are given in frame units, and a step covers `scale` of them. At scale 2 the same
    // move takes half the steps, while positions reached at the end must not differ.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        CPedalGame08* g = playing();
        ASSERT_NE(g, nullptr);
        CStar& s = *g->star;
        s.hold = false;
        setScale(scale);
        steps(20);
        EXPECT_EQ(g->camera->restPos.z, 304.0f);
        EXPECT_EQ(g->camera->restPos.y, 20.0f);
        EXPECT_EQ(g->camera->target.z, -100.0f);
        g->gauge[0] = 0.1f;
        ASSERT_GE(until([&] { return g->bossPhase == 1; }, 400), 0);
        // The star stands still while the camera closes in for 10 frame units.
        float y = 0.0f;
        int standing = 0;
        for (int i = 0; i < 30 && g->followState == 1; i++) {
            step();
            if (s.screenState == STAR_STANDING) {
                // The height is taken on the first standing frame and later standing frames are
                // compared with it, so any drift while the camera closes in shows up.
                if (standing++ == 0)
                    y = s.position.y;
                EXPECT_EQ(s.position.y, y);
            }
        }
        // Steps that end with the star still standing are counted, one fewer than the 10 units
        // need: 10 / 1 - 1 = 9 at scale 1 and 10 / 2 - 1 = 4 at scale 2.
        EXPECT_EQ(standing, scale == 1.0f ? 9 : 4);
        EXPECT_EQ(s.screenState, STAR_COMING_DOWN);
        // Down with the camera 70 units in front of the weak point.
        int followed = 0;
        while (s.screenState == STAR_COMING_DOWN && followed < 200) {
            step();
            // The step itself may end the descent, so the state is read again before the camera is
            // compared. On that last frame the follow distance is no longer required.
            if (s.screenState != STAR_COMING_DOWN)
                break;
            KfVectorNNGL h;
            ASSERT_TRUE(s.BodyNode(42, &h));
            EXPECT_NEAR(g->camera->restPos.z, h.z + 70.0f, 1e-3f);
            EXPECT_NEAR(g->camera->restPos.y, h.y, 1e-3f);
            EXPECT_NEAR(g->camera->target.y, h.y, 1e-3f);
            followed++;
        }
        EXPECT_GT(followed, 0);
        ASSERT_GE(until([&] { return g->followState == 0; }, 100), 0);
        EXPECT_EQ(g->camera->restPos.z, 100.0f);
        // The low view of the last boss phase, reached in 120 frame units.
        g->gauge[0] = 0.375f;
        step();
        ASSERT_EQ(g->bossPhase, 2);
        // The move runs from the next frame on.
        int frames = 0;
        // Position and target have timers of their own, and the move is over when both have run
        // out: 120 units take 120 steps at scale 1 and 60 at scale 2.
        while ((g->posTimer > 0.0f || g->targetTimer > 0.0f) && frames < 300) {
            step();
            frames++;
        }
        EXPECT_EQ(frames, scale == 1.0f ? 120 : 60);
        EXPECT_FLOAT_EQ(g->camera->restPos.y, -114.0f);
        EXPECT_FLOAT_EQ(g->camera->restPos.z, -276.0f);
        EXPECT_FLOAT_EQ(g->camera->target.y, 25.81f);
        // The backdrop scrolls down by 0.005 a frame unit and wraps in [0, 1).
        const float v = g->backdropV;
        step();
        // At scale 1 a value of 0.004 becomes -0.001 and wraps to 0.999; at scale 2 the step is
        // 0.01.
        float want = v - 0.005f * scale;
        if (want < 0.0f)
            want += 1.0f;
        EXPECT_NEAR(g->backdropV, want, 1e-5f);
        // 250 frames scroll by 1.25 at scale 1 and by 2.5 at scale 2, so the wrap is passed at
        // least once in either run.
        for (int i = 0; i < 250; i++) {
            step();
            ASSERT_GE(g->backdropV, 0.0f);
            ASSERT_LT(g->backdropV, 1.0f);
        }
        again();
    }
}

TEST_F(PedalGame20FightTest, InTheLastPhaseTheStarHoldsAtItsPathEndWhileABatFliesAndTheLightsAreSetEachFrame)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    s.hold = false;
    // The game and the star each keep a phase of their own. Setting it here by hand skips the
    // gauge, so both have to be told.
    g->bossPhase = 2;
    s.SetPhase(2);
    auto* b = new CBat();
    // InitBat works out a dive velocity, so the state and the zero velocity are written after it.
    // The bat then hangs at height 500 and stays a flying bat for as long as the test needs one.
    b->InitBat(KfVectorPoint(0, 500, -300), KfVectorPoint(0, 400, -300), 0);
    b->state = BAT_FLYING;
    b->velocity = KfVectorPoint(0, 0, 0);
    g->bats.push_back(b);
    ASSERT_GE(until([&] { return s.hold; }, 200), 0);
    EXPECT_TRUE(s.pathEnded);
    const int row = s.routeRow;
    const float frame = s.pathFrame;
    // Whole game frames run here, yet neither the row nor the path frame may move while the bat is
    // in the air.
    steps(50);
    EXPECT_EQ(s.routeRow, row);
    EXPECT_EQ(s.pathFrame, frame);
    EXPECT_TRUE(s.hold);
    g->ClearBats();
    step();
    EXPECT_FALSE(s.hold) << "no bat flies";
    // Two parallel lights of light scene 0 every play frame.
    rec = pgtest::Rec();
    steps(3);
    int warm = 0, white = 0;
    for (const pgtest::Rec::Light& l : rec.lights) {
        EXPECT_EQ(l.scene, 0);
        EXPECT_FALSE(l.ambient);
        if (l.index == 0 && l.r == 1.0f && l.g == 0.352f && l.b == 0.0f && l.dx == 1 && l.dy == 1 && l.dz == -1)
            warm++;
        if (l.index == 1 && l.r == 1.0f && l.g == 1.0f && l.b == 1.0f && l.dx == -1 && l.dy == -1 && l.dz == 1)
            white++;
    }
    EXPECT_EQ(warm, 3);
    EXPECT_EQ(white, 3);
    // Three frames with two lights each make 6 entries; the exact total shows that no further
    // light was set besides the two checked above.
    EXPECT_EQ(rec.lights.size(), 6u);
}

// Each case changes one condition from a clean hit and fires once. The gauge gain tells which part
// of the star took the shot, as the weak point and the body give different amounts.
TEST_F(PedalGame20FightTest, TheWeakPointCountsWithin12UnitsOnlyOnThePathAndOutOfTheHurtTime)
{
    enum Outcome { HURT, BODY, NONE };
    struct Case {
        float off;
        int hurtTimer, screen, blend;
        Outcome outcome;
        const char* what;
    };
    // The shot runs on to the body once the weak point turns it away: the
    // body's root stands right behind the weak point.
    const Case cases[] = {
        {11.0f, 0, STAR_ON_PATH, 0, HURT, "within 12"},   {13.0f, 0, STAR_ON_PATH, 0, NONE, "beyond 12"},
        {0.0f, 5, STAR_ON_PATH, 0, NONE, "hurt timer"},   {0.0f, 0, STAR_STANDING, 0, NONE, "off the path"},
        {0.0f, 0, STAR_ON_PATH, 1, BODY, "blend window"},
    };
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The aim comes before the placing, because the weak point is set relative to the ray: at
        // its crossing with z -240, then `off` units sideways.
        const IzCollisionLine l = aimed(0, KfVectorPoint(0, 20, -240));
        weakPointAt(s, atZ(l, -240.0f) + across(l) * c.off);
        s.hurtTimer = c.hurtTimer;
        s.screenState = c.screen;
        s.blendActive = c.blend;
        s.blendFrame = 50.0f;
        const float gauge = g->gauge[0];
        const int combo = g->combo[0];
        rec = pgtest::Rec();
        button(0, gmtest::SW_TRIGGER, true);
        step();
        button(0, gmtest::SW_TRIGGER, false);
        EXPECT_TRUE(g->shot[0]);
        const float gained = c.outcome == HURT ? g->gaugeHurt : c.outcome == BODY ? g->gaugeStar : 0.0f;
        EXPECT_FLOAT_EQ(g->gauge[0], gauge + gained);
        EXPECT_EQ(g->combo[0], combo + (c.outcome == NONE ? 0 : 1)) << "a shot at nothing keeps the combo";
        EXPECT_EQ(rec.createdCount(P08FX_STAR_HURT), c.outcome == HURT ? 1 : 0);
        if (c.outcome == HURT) {
            EXPECT_EQ(s.hurtTimer, 14) << "15, then one frame";
            EXPECT_EQ(rec.played(P08SE_HURT_B), 2) << "once by the hurt and once by the shot";
        }
        // The blend flag is 0 or 1 and so serves as the expected count too: one effect and one
        // sound when the weak point turns the shot away, none otherwise.
        EXPECT_EQ(rec.createdCount(P08FX_TURNED_AWAY), c.blend);
        EXPECT_EQ(rec.played(P08SE_TURNED_AWAY), c.blend);
        step();
        s.screenState = STAR_ON_PATH;
        // The star is put back on its path with no hurt time and no blend, as each case changes
        // just one of these and a leftover would block the next shot.
        s.blendActive = 0;
        s.hurtTimer = 0;
        for (int id : {P08FX_STAR_HURT, P08FX_TURNED_AWAY, P08FX_STAR_BODY})
            PedalKillEffect(id);
    }
}

TEST_F(PedalGame20FightTest, BodyNodesCountWithin4UnitsButNever42To46)
{
    struct Case {
        float off;
        bool right;  // aim at node 43 (10 units right of the root) instead of node 47
        bool hit;
    };
    // The first two cases bracket the 4 unit limit. In the third the ray passes straight through
    // node 43, so a miss can come only from the node being left out.
    const Case cases[] = {{3.5f, false, true}, {4.5f, false, false}, {0.0f, true, false}};
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.off << " " << c.right);
        const IzCollisionLine l = aimed(0, KfVectorPoint(0, 20, -240));
        // The weak point is placed 20 units to the side of the aimed node and 6 in front of it, at
        // z -240. That is beyond its 12 unit reach, so a gain can come only from a body node.
        const KfVectorNNGL node = atZ(l, -246.0f) + across(l) * c.off;
        // Node 47 stands 20 units left of the star, node 43 20 units right.
        weakPointAt(s, node + KfVectorPoint(c.right ? -20.0f : 20.0f, 0.0f, 6.0f));
        const float gauge = g->gauge[0];
        const int combo = g->combo[0];
        rec = pgtest::Rec();
        pull(0);
        EXPECT_FLOAT_EQ(g->gauge[0], gauge + (c.hit ? g->gaugeStar : 0.0f));
        EXPECT_EQ(g->combo[0], combo + (c.hit ? 1 : 0));
        EXPECT_EQ(rec.played(P08SE_BODY_HIT_A), c.hit ? 1 : 0);
        EXPECT_EQ(rec.createdCount(P08FX_STAR_BODY), c.hit ? 1 : 0);
        EXPECT_EQ(s.hurtTimer, 0);
        PedalKillEffect(P08FX_STAR_BODY);
    }
}

// The star's own z against a fixed limit decides, not which object the ray meets first: the
// windmill stands at z -236, yet it stops a shot at a star at -219, which is nearer to the camera.
TEST_F(PedalGame20FightTest, WindmillsStopShotsBeyondZ218AndWallsBeyondZ193)
{
    struct Case {
        bool wall;
        float starZ;
        bool stopped;
    };
    const Case cases[] = {{false, -219.0f, true}, {false, -218.0f, false}, {true, -194.0f, true}, {true, -193.0f, false}};
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.wall ? "wall " : "windmill ") << c.starZ);
        const IzCollisionLine l = aimed(0, c.wall ? KfVectorPoint(170, 100, -193) : KfVectorPoint(30, 20, -236));
        if (!c.wall) {
            // Blade A's middle (11 left of the hub, 0.5 up) on the ray.
            g->mill[0].pos = atZ(l, -236.0f) + KfVectorPoint(11.0f, -0.5f, 0.0f);
            // Rotation and spin are cleared so that the blade lies level where the position above
            // puts it: a hub 11 right of the ray and 0.5 below it brings the blade's middle onto
            // the ray.
            g->mill[0].rot.Set(0, 0, 0);
            g->mill[0].spin = 0.0f;
        }
        // The weak point lies 6 units in front of the star's root, so adding 6 leaves the root
        // exactly at `starZ`, the value held against the limit.
        weakPointAt(s, atZ(l, c.starZ + 6.0f));
        const float gauge = g->gauge[0];
        const int hits = g->mill[0].hits;
        rec = pgtest::Rec();
        pull(0);
        EXPECT_FLOAT_EQ(g->gauge[0], gauge + (c.stopped ? 0.0f : g->gaugeHurt));
        if (!c.wall) {
            EXPECT_EQ(g->mill[0].hits, hits + 1) << "the blade takes the hit either way";
        }
        EXPECT_EQ(rec.played(P08SE_BLADE), c.wall ? 0 : 1);
        // A hit in this case starts the hurt time, which would make the next shot fail for the
        // wrong reason.
        s.hurtTimer = 0;
        PedalKillEffect(P08FX_STAR_HURT);
    }
}

TEST_F(PedalGame20FightTest, OneShotBringsDownEveryDevilonAndFlyingBatOnItsLine)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CDevilon& d = *g->devilon;
    const IzCollisionLine l = aimed(0, KfVectorPoint(-30, 40, -200));
    // The star well away from the line.
    weakPointAt(*g->star, KfVectorPoint(60, -40, -250));
    for (int i = 0; i < DEVILON_NUM; i++)
        d.sphere[i].center = atZ(l, -200.0f) + KfVectorPoint(0, 0.1f * float(i), 0);
    // Just the first two bats can be shot; the other two lie on the same ray to prove that their
    // states exclude them.
    const int states[4] = {BAT_FLYING, BAT_FLYING, BAT_SPAWNING, BAT_SHOT};
    std::vector<CBat*> bats;
    for (int k = 0; k < 4; k++) {
        auto* b = new CBat();
        const KfVectorNNGL at = atZ(l, -150.0f - 15.0f * float(k));
        // The bats stand at z -150, -165, -180 and -195, all in front of the devilons at -200, so
        // nothing on the line shields what is behind it.
        b->InitBat(at, at + KfVectorPoint(0, -200, 0), 0);
        b->state = states[k];
        g->bats.push_back(b);
        bats.push_back(b);
    }
    // The record is cleared after InitBat, whose own effects under the same ids would otherwise be
    // counted as falls.
    rec = pgtest::Rec();
    const float gauge = g->gauge[0];
    button(0, gmtest::SW_TRIGGER, true);
    step();
    button(0, gmtest::SW_TRIGGER, false);
    for (int i = 0; i < DEVILON_NUM; i++) {
        EXPECT_FALSE(d.alive[i]) << i;
        EXPECT_FALSE(d.falling[i]) << "the draw took the mark";
        EXPECT_EQ(rec.createdCount(P08FX_DEVILON + i), 1) << i;
    }
    // The gain is the devilons' alone: the two bats shot by the same pull add nothing to the
    // gauge.
    EXPECT_FLOAT_EQ(g->gauge[0], gauge + 20 * g->gaugeDevilon);
    // The combo counts shots and not targets, so 22 targets brought down by one pull raise it by
    // 1.
    EXPECT_EQ(g->combo[0], 1);
    EXPECT_EQ(bats[0]->state, BAT_SHOT);
    EXPECT_EQ(bats[1]->state, BAT_SHOT);
    EXPECT_NE(bats[2]->state, BAT_SHOT) << "a spawning bat cannot be shot";
    EXPECT_EQ(rec.played(P08SE_SHOT_DOWN), 22);
    EXPECT_EQ(rec.createdCount(bats[3]->fxId), 0) << "a falling bat is not shot again";
    EXPECT_EQ(rec.createdCount(bats[0]->fxId), 1) << "the fall effect";
    EXPECT_EQ(rec.lastCreated(bats[0]->fxId)->packageEntry, 2);
    // A second shot along the line finds nothing left.
    pull(0);
    EXPECT_EQ(g->combo[0], 1);
}

// At level 13 with one player the gauge amounts for body and devilon are zero. The three shots are
// still hits, so the combo rises each time while the gauge moves for the weak point alone.
TEST_F(PedalGame20FightTest, AtTheTopLevelsOneDevilonAndBodyHitsOnlyCountForTheCombo)
{
    CPedalGame08* g = playing(true, false, 13);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->level, 13);
    CStar& s = *g->star;
    // A body hit, a devilon, then the weak point.
    IzCollisionLine l = aimed(0, KfVectorPoint(0, 20, -240));
    weakPointAt(s, atZ(l, -246.0f) + KfVectorPoint(20, 0, 6));
    pull(0);
    EXPECT_EQ(g->combo[0], 1);
    EXPECT_EQ(g->gauge[0], 0.0f);
    // The star is moved off the line so that the next shot can reach nothing but the devilon.
    weakPointAt(s, KfVectorPoint(60, -40, -250));
    g->devilon->sphere[0].center = atZ(l, -200.0f);
    button(0, gmtest::SW_TRIGGER, true);
    step();
    button(0, gmtest::SW_TRIGGER, false);
    step();
    EXPECT_FALSE(g->devilon->alive[0]);
    EXPECT_EQ(g->combo[0], 2);
    EXPECT_EQ(g->gauge[0], 0.0f);
    weakPointAt(s, atZ(l, -240.0f));
    pull(0);
    EXPECT_EQ(g->combo[0], 3);
    // This is the sum after three hits, so the first two really added nothing.
    EXPECT_FLOAT_EQ(g->gauge[0], 0.02f);
}

TEST_F(PedalGame20FightTest, TurnedHalfRoundTheStarScoresAStarHitWithoutHurting)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    // The turn comes before the placing, since the position of the weak point depends on the
    // star's rotation.
    s.ChangeFlyParam(2);
    ASSERT_NE(s.rotation.y, 0);
    const IzCollisionLine l = aimed(0, KfVectorPoint(0, 20, -240));
    weakPointAt(s, atZ(l, -240.0f));
    KfVectorNNGL w;
    ASSERT_TRUE(s.BodyNode(42, &w));
    // The weak point is proved to lie on the ray, far inside its 12 units, so the missing hurt is
    // due to the turn and not to a miss.
    EXPECT_LT(IzCollisionDistanceP2L(&w, &l, nullptr), 0.5f);
    rec = pgtest::Rec();
    pull(0);
    EXPECT_FLOAT_EQ(g->gauge[0], g->gaugeStar);
    EXPECT_EQ(s.hurtTimer, 0);
    EXPECT_EQ(rec.createdCount(P08FX_STAR_HURT), 0);
    EXPECT_EQ(g->combo[0], 1);
}

TEST_F(PedalGame20FightTest, TheFailureShowJoltsTheCameraOnce2300MsAfterItBegins)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    g->timeLeft = 1.0f;
    ASSERT_GE(until([&] { return g->phase == MG_FAILED; }, 20), 0);
    step();
    ASSERT_TRUE(g->failedBegun);
    const uint64_t start = g->failStart;
    EXPECT_EQ(g->star->state, STAR_ENDED);
    EXPECT_EQ(rec.played(P08SE_FAILED), 1);
    const SAcrPlayCreateParam* fx = rec.lastCreated(P08FX_STAR_SPARK);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->packageEntry, 3);
    EXPECT_EQ(fx->resourceEntry, 20);
    EXPECT_EQ(g->camera->restPos.y, 70.0f);
    EXPECT_EQ(g->camera->target.y, 50.0f);
    int jolts = 0;
    uint64_t joltAt = 0;
    // The show can end the game within a step, so `g` is compared with the current game before it
    // is read.
    for (int i = 0; i < 150 && g20() == g && g->phase == MG_FAILED; i++) {
        // The push speed is cleared before each step, so a value of 30 afterwards belongs to a
        // jolt begun in that very step and one jolt is not counted twice.
        g->camera->pushSpeed = 0.0f;
        pg20test::clockMs() += 84;  // 100 ms a frame with the step's own 16
        step();
        if (g20() == g && g->camera->pushSpeed == 30.0f) {
            jolts++;
            joltAt = pg20test::clockMs();
        }
    }
    EXPECT_EQ(jolts, 1);
    EXPECT_GE(joltAt, start + 2300);
    // The clock moves 100 ms a frame, so the first frame at or past 2300 ms comes less than 100 ms
    // after it.
    EXPECT_LT(joltAt, start + 2400);
}

TEST_F(PedalGame20FightTest, TheSuccessShowPlacesStarAndCameraAndClearsTheBats)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    auto* b = new CBat();
    b->InitBat(KfVectorPoint(0, 0, -300), KfVectorPoint(0, -113, -275.5f), 0);
    g->bats.push_back(b);
    // For one player a gauge of 0.5 is enough to win.
    g->gauge[0] = 0.5f;
    ASSERT_GE(until([&] { return g->phase == MG_SUCCESS; }, 20), 0);
    step();
    EXPECT_TRUE(g->bats.empty());
    // The pool holds 19 ids when no bat is out, so the cleared bat has given its id back.
    EXPECT_EQ(g_batAcrIDList.size(), 19u);
    EXPECT_EQ(g->star->position.z, -250.0f);
    EXPECT_EQ(g->star->state, STAR_ENDED);
    EXPECT_EQ(g->camera->target.y, 60.0f);
    EXPECT_EQ(rec.played(P08SE_SUCCESS), 1);
    EXPECT_EQ(rec.lastCreated(P08FX_STAR_SPARK)->packageEntry, 16);
    steps(5);
    EXPECT_EQ(rec.played(P08SE_SUCCESS), 1);
}

TEST_F(PedalGame20FightTest, ClearKillsTheGamesEffectsAndRestoresTheFieldOfView)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    HyCamera* cam = CameraCtrl_GetLayerCamera();
    ASSERT_NE(cam, nullptr);
    // The field of view is moved away from 8191 first; otherwise the check below would pass
    // without any restoring.
    cam->SetNNFovy(10012);
    rec = pgtest::Rec();
    g->Clear();
    EXPECT_EQ(cam->GetNNFovy(), 8191);
    for (int id = 17000; id <= 17037; id++)
        EXPECT_NE(std::find(rec.kills.begin(), rec.kills.end(), id), rec.kills.end()) << id;
    EXPECT_FALSE(g->star);
    EXPECT_FALSE(g->devilon);
    EXPECT_FALSE(g->camera);
    EXPECT_EQ(g->windmillModel[0], nullptr);
    g->Clear();  // twice is harmless
}

TEST_F(PedalGame20FightTest, ASecondPlayerJoiningRebuildsEveryObjectAndTheGameLeavesNothingBehind)
{
    // The count of live shared counters is taken before the game exists and compared after the
    // teardown; a reference kept by any object would leave it higher.
    const int32_t liveBefore = Countable<SharedPointer<int> >::s_cnt;
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    // Marks on the first start's objects; the rebuilt ones do not carry them.
    g->star->faceHits = 99;
    g->devilon->alive[0] = false;
    g->camera->fovy = 1234;
    const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();
    coin();
    button(1, gmtest::SW_START, true);
    step();
    button(1, gmtest::SW_START, false);
    step();
    ASSERT_EQ(g->joined, 1);
    // The road lists the phases in the order they were entered, without repeats, so that the test
    // can prove the game went back through MG_INIT on its way to MG_READY.
    std::vector<int> road;
    for (int i = 0; i < 600 && g20() == g && (road.empty() || road.back() != MG_READY); i++) {
        step();
        if (road.empty() || road.back() != g->phase)
            road.push_back(g->phase);
        if (g->phase == MG_RULE) {
            button(0, gmtest::SW_START, true);
            step();
            button(0, gmtest::SW_START, false);
        }
    }
    // The game object stays the same and rebuilds its contents in place. Pointers to the old star,
    // devilons or camera would be stale, so they are read through `g` again.
    ASSERT_EQ(g20(), g);
    EXPECT_NE(std::find(road.begin(), road.end(), int(MG_INIT)), road.end());
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->minFreeBats, 4);
    ASSERT_TRUE(g->star);
    EXPECT_EQ(g->star->faceHits, 0);
    EXPECT_TRUE(g->devilon->alive[0]);
    EXPECT_EQ(g->camera->fovy, 8191);
    EXPECT_GE(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + 3) << "the windmill copies";
    EXPECT_NE(g->windmillModel[0], nullptr);
    // The devilons refer to the star, so after the rebuild that reference has to lead to the new
    // star and not to the first one.
    EXPECT_EQ(g->devilon->star.Get(), g->star.Get());
    EXPECT_EQ(g_batAcrIDList.size(), 19u);
    // The game is marked for removal and the manager's pointer is dropped before the task lists
    // clean up, so nothing reaches the game through the manager while it goes. `g` is not used
    // after this.
    mg()->Kill();
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();
    tasks.ExecCleanUp();
    EXPECT_EQ(Countable<SharedPointer<int> >::s_cnt, liveBefore);
    EXPECT_TRUE(g_batAcrIDList.empty());
}

}  // namespace
