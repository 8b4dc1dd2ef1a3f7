// The nailed door's shots, pulled with the simulated cabinet's triggers along
// aim rays through known points: the ready marker and the wait between
// shots, hammering (several nails on one ray, misses), forbidden targets
// (the figure before it comes out, a hand in front of a nail), the life box,
// and the gauge filled shot by shot by one and by two players.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/game_mgr.h"
#include "game/gungames/door05/gun_game06.h"
#include "graphics/hy_object3d.h"
#include "tests/game/gungame06_fixture.h"

namespace {

using namespace g06test;

class Gun06ShotTest : public DoorGameTest {
protected:
    // Where a ray from the eye through `p` meets the plane z 0.3.
    static KfVectorNNGL onPlane(const KfVectorNNGL& eye, const KfVectorNNGL& p)
    {
        const float t = (0.3f - eye.z) / (p.z - eye.z);
        return KfVectorPoint(eye.x + (p.x - eye.x) * t, eye.y + (p.y - eye.y) * t, 0.3f);
    }
    static KfVectorNNGL tip(int i)
    {
        const KfVectorNNGL p = NailPos(i);
        return KfVectorPoint(p.x, p.y, kNailTipZ);
    }
    // Aims player p from the play camera's eye at nail i's tip.
    void aimNail(int p, int i) { aimAt(p, kEye, tip(i)); }
    // Runs frames until the player may shoot again.
    void waitReady(int p)
    {
        for (int i = 0; i < 40 && (p == 0 ? g()->coolDownP1 : g()->coolDownP2) > 0; i++)
            frame();
    }
};

TEST_F(Gun06ShotTest, ReadyMarkerWaitAndMarkerFollowingTheAim)
{
    aimNail(0, 3);
    play();
    CGunGame06* game = g();
    // The wait of 1 ends on the first play frame: the ready marker.
    ASSERT_EQ(fx.count(GUN06_FX_P1), 1);
    const ggtest::Fx* m = fx.last(GUN06_FX_P1);
    EXPECT_EQ(m->a, 6);
    EXPECT_EQ(m->b, 24);
    EXPECT_EQ(m->layer, 15);
    expectAt(m->pos, onPlane(kEye, tip(3)), "at the aim point on z 0.3");
    EXPECT_EQ(game->coolDownP1, 0);

    shoot(0);
    EXPECT_EQ(calls.count(GUN06_SE_SHOT), 1);
    EXPECT_EQ(game->coolDownP1, 30);
    EXPECT_FLOAT_EQ(nail(3).extension, 0.0f);
    // A press while waiting does nothing.
    nail(3).extension = 100.0f;
    frame();
    EXPECT_EQ(game->coolDownP1, 29);
    shoot(0);
    EXPECT_EQ(game->coolDownP1, 28);
    EXPECT_EQ(calls.count(GUN06_SE_SHOT), 1);
    EXPECT_FLOAT_EQ(nail(3).extension, 100.0f);
    // The marker follows the aim every frame and comes back when the wait ends.
    aimNail(0, 7);
    const int made = fx.count(GUN06_FX_P1);
    frame();
    expectAt(*fx.lastMove(GUN06_FX_P1), onPlane(kEye, tip(7)), "follows");
    EXPECT_EQ(fx.count(GUN06_FX_P1), made);
    int frames = 0;
    while (game->coolDownP1 > 0 && frames < 40) {
        frame();
        frames++;
    }
    EXPECT_EQ(frames, 27);
    EXPECT_EQ(fx.count(GUN06_FX_P1), made + 1);
    EXPECT_EQ(fx.last(GUN06_FX_P1)->a, 6);
    EXPECT_EQ(fx.liveCount(GUN06_FX_P1), 1) << "the earlier shot effects went with it";

    // At a frame-time scale of 1.2 the wait drops by 2 a frame.
    shoot(0);
    EXPECT_EQ(game->coolDownP1, 30);
    setScale(1.2f);
    frame();
    EXPECT_EQ(game->coolDownP1, 28);
}

TEST_F(Gun06ShotTest, OneShotHammersEveryNailOnItsRayOnce)
{
    aimOff(0);
    play();
    CGunGame06* game = g();
    nail(9).extension = 100.0f;  // nail 10, above nail 4
    nail(3).extension = 150.0f;
    const float before = game->gauge[0];
    // A ray along +y slightly downward through both tips.
    aimAt(0, KfVectorPoint(2.0f, -20.0f, 1.6f), KfVectorPoint(2.0f, 20.0f, 1.4f));
    frame();
    game->camera->mode = 0;
    shoot(0);
    EXPECT_FLOAT_EQ(nail(3).extension, 0.0f);
    EXPECT_FLOAT_EQ(nail(9).extension, 0.0f);
    EXPECT_FLOAT_EQ(nail(7).extension, 100.0f) << "off the ray";
    EXPECT_FLOAT_EQ(game->gauge[0], before + game->gaugeStep) << "once for the shot";
    EXPECT_EQ(game->combo[0], 1);
    EXPECT_EQ(game->camera->mode, 1) << "the door's camera shakes";
    EXPECT_EQ(fx.countEntries(GUN06_FX_P1, 3, 21), 1);
    ASSERT_EQ(fx.countEntries(GUN06_FX_P1, 0, 18), 1);
    for (const ggtest::Fx& f : fx.made)
        if (f.id == GUN06_FX_P1 && f.a == 0)
            expectAt(f.pos, KfVectorPoint(2.0f, 6.0f, 2.0f), "the last nail's place + (0, 0, 2)");

    // A nail at 250 is pushed back to 50.
    nail(7).extension = 250.0f;
    nail(7).maxExtension = 300.0f;
    waitReady(0);
    aimNail(0, 7);
    shoot(0);
    EXPECT_FLOAT_EQ(nail(7).extension, 50.0f);

    // A miss: the miss marker and the shared 21000.
    waitReady(0);
    aimAt(0, kEye, KfVectorPoint(-30.0f, -20.0f, 0.0f));
    const int combo = game->combo[0];
    shoot(0);
    EXPECT_EQ(fx.countEntries(GUN06_FX_P1, 4, 22), 1);
    EXPECT_EQ(fx.countEntries(GUN06_NAIL_FX, 12, 30), 1);
    EXPECT_EQ(game->combo[0], combo);
    waitReady(0);
    shoot(0);
    EXPECT_EQ(fx.liveCount(GUN06_NAIL_FX), 2) << "never killed here";
}

TEST_F(Gun06ShotTest, ForbiddenTargetsCostTheComboAndHammerNothing)
{
    aimOff(0);
    play();
    CGunGame06* game = g();
    // Before the figure comes out its spheres sit at the origin, radius 1.
    aimAt(0, KfVectorPoint(0.2f, 0.0f, 40.0f), KfVectorPoint(0.2f, 0.0f, 0.0f));
    frame();
    game->combo[0] = 5;
    shoot(0);
    EXPECT_EQ(calls.count(GUN06_SE_FORBIDDEN), 1);
    EXPECT_EQ(calls.count(GUN06_SE_SHOT), 1);
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(game->jesus->state, G06_FLINCH);
    EXPECT_FLOAT_EQ(game->jesus->hitTimer, 60.0f);
    EXPECT_EQ(fx.countEntries(GUN06_FX_P1, 5, 23), 1);
    EXPECT_EQ(fx.countEntries(GUN06_FX_P1, 13, 31), 1);
    EXPECT_EQ(fx.last(GUN06_FX_P1)->layer, 5);

    // Coming out, the figure is hit: its motion becomes the idle one but the
    // model keeps playing its coming-out motion.
    waitReady(0);
    game->jesus->Go_out();
    shoot(0);
    EXPECT_EQ(game->jesus->motion, ItemOf(66));
    EXPECT_EQ(game->jesus->model->GetDrawState().motion, ItemOf(67));
    EXPECT_EQ(game->jesus->state, G06_FLINCH);
}

TEST_F(Gun06ShotTest, AHandInFrontOfANailMakesTheShotForbidden)
{
    aimOff(0);
    play();
    CGunGame06* game = g();
    CHand& hand = *game->hand1;
    hand.ComeOut();
    for (int i = 0; i < 30 && hand.state == G06_COMING_OUT; i++)
        frame();
    ASSERT_EQ(hand.state, G06_IDLE);
    expectAt(hand.spheres[0].center, HandNode(0, 2), "the hand's sphere before nail 4");
    nail(3).extension = 100.0f;
    game->combo[0] = 3;
    aimNail(0, 3);
    waitReady(0);
    shoot(0);
    EXPECT_FLOAT_EQ(nail(3).extension, 100.0f) << "no nail is hammered";
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(calls.count(GUN06_SE_FORBIDDEN), 1);
    EXPECT_EQ(hand.state, G06_FLINCH);
    EXPECT_FLOAT_EQ(hand.hitTimer, 59.0f) << "60, then the hand's own step of the same frame";
    const float saved = hand.savedFrame;
    // A second forbidden shot while flinching keeps the saved frame.
    waitReady(0);
    ASSERT_EQ(hand.state, G06_FLINCH);
    shoot(0);
    EXPECT_FLOAT_EQ(hand.savedFrame, saved);
    EXPECT_FLOAT_EQ(hand.hitTimer, 59.0f);
    EXPECT_EQ(calls.count(GUN06_SE_FORBIDDEN), 2);
    // Without the hand the same shot hammers the nail.
    hand.visible = 0;
    waitReady(0);
    shoot(0);
    EXPECT_FLOAT_EQ(nail(3).extension, 0.0f);
}

TEST_F(Gun06ShotTest, TheLifeBoxIsTakenOnlyInsideItsWindow)
{
    aimOff(0);
    play();
    CGunGame06* game = g();
    const int max = pConfigMgr->GetLifeMax();
    gm()->life[0] = max - 1;
    aimAt(0, kEye, game->lifeBoxPos);
    frame();
    shoot(0);
    EXPECT_EQ(gm()->life[0], max - 1) << "the set-up's window never opens";
    EXPECT_EQ(game->lifeBoxShown, 1);
    // An open window: taken once, even while the player waits.
    game->lifeBoxTime = int32_t(game->timeLeft) + 10;
    game->lifeBoxWindow = 100;
    ASSERT_GT(game->coolDownP1, 0);
    aimAt(0, kEye, KfVectorPoint(game->lifeBoxPos.x, game->lifeBoxPos.y + 3.0f, game->lifeBoxPos.z));
    frame();
    shoot(0);
    EXPECT_EQ(gm()->life[0], max - 1) << "a ray outside the radius";
    aimAt(0, kEye, game->lifeBoxPos);
    frame();
    shoot(0);
    EXPECT_EQ(gm()->life[0], max);
    EXPECT_EQ(game->lifeBoxShown, 0);
    gm()->life[0] = max - 1;
    frame();
    shoot(0);
    EXPECT_EQ(gm()->life[0], max - 1) << "gone once taken";
}

TEST_F(Gun06ShotTest, OnePlayerFillsTheGaugeWithTheTwentiethHammeringShot)
{
    aimOff(0);
    play();
    CGunGame06* game = g();
    std::vector<int> perWave(3, 0);
    int shots = 0;
    while (shots < 20) {
        std::vector<int> out = outNails();
        ASSERT_FALSE(out.empty()) << shots;
        // In wave 3 nail 4 lies behind a hand.
        int n = out.back();
        if (game->subPhase == 4 && n == 4)
            n = out.front();
        const int wave = game->subPhase / 2;
        aimNail(0, n - 1);
        waitReady(0);
        shoot(0);
        ASSERT_FLOAT_EQ(nail(n - 1).extension, 0.0f) << shots;
        shots++;
        perWave[size_t(wave)]++;
        const float total = game->gauge[0] + game->gauge[1];
        if (shots < 20)
            EXPECT_LT(total, 1.0f) << shots;
        else
            EXPECT_GE(total, 1.0f);
        frame();  // the next wave's nails come out on the next frame
    }
    EXPECT_EQ(perWave, (std::vector<int>{4, 8, 8}));
    // The waves' time bonuses lengthen the play.
    for (int i = 0; i < 4000 && game->phase == MG_LOOP; i++)
        frame();
    EXPECT_EQ(game->phase, MG_SUCCESS);
    EXPECT_EQ(game->succeeded, 1);
}

TEST_F(Gun06ShotTest, EachOfTwoPlayersFillsTheirOwnShare)
{
    aimNail(1, 3);
    play(true, true);
    CGunGame06* game = g();
    EXPECT_EQ(fx.countEntries(GUN06_FX_P2, 10, 28), 1) << "player 2's ready marker";
    EXPECT_EQ(fx.count(GUN06_FX_P1), 0) << "player 1 has no ray";
    shoot(1);
    EXPECT_FLOAT_EQ(game->gauge[1], game->gaugeStep);
    EXPECT_FLOAT_EQ(game->gauge[0], 0.0f);
    EXPECT_EQ(game->combo[1], 1);
    EXPECT_EQ(fx.countEntries(GUN06_FX_P2, 7, 25), 1);
    aimNail(0, 7);
    frame();
    shoot(0);
    EXPECT_FLOAT_EQ(game->gauge[0], game->gaugeStep);
    EXPECT_EQ(fx.countEntries(GUN06_FX_P1, 3, 21), 1);
    EXPECT_EQ(game->coolDownP1, 30);
    EXPECT_EQ(game->coolDownP2, 28);
}

}  // namespace
