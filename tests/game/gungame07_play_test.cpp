// The bowling game played frame by frame: the ball's step and the push rule
// against values computed here, pins dropping, colliding and knocked, the
// level table, shots on the ball through the cabinet's triggers, the credit
// of pins, strikes and spares, the throw and rack cycle with the big one,
// the end phases, the camera, the score board and the life box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/app/game_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "system/iz_heap.h"
#include "tests/game/gungame07_fixture.h"

namespace {

using namespace g07test;

class Gun07PlayTest : public BowlingGameTest {};

// The height is left out on purpose: only x and z, the lane plane, are compared, each within 1e-4.
void expectMove(const KfVectorNNGL& v, float x, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// ---------------------------------------------------------------------------
// Bodies

TEST_F(Gun07PlayTest, BallStepOnATableOfStarts)
{
    struct Start {
        float x, y, z, vx, vy, vz, scale;
        float wantVx, wantVz, wantRadius;
        bool trail;
    };
    // The radii 2.2, 2.75 and 3.3 for speeds 1, 1.5 and 2 lie on 2.2 + 1.1 x (speed - 1), with 2.2
    // as the floor below speed 1. They go by the speed before friction: 1.498 would give 2.7478
    // and miss the tolerance. The trail is wanted from speed 1 up and not at 0.9. In the diagonal
    // row the speed is 1 and the step 0.004, so x loses 0.0024 and z 0.0032.
    const Start starts[] = {
        // straight along -z: friction 0.002 x s on z only
        {0, 10, -200, 0, 0, -1.5f, 1, 0, -1.498f, 2.75f, true},
        {0, 10, -200, 0, 0, -1.5f, 2, 0, -1.496f, 2.75f, true},
        // diagonal: each component by its share of the speed
        {0, 10, -200, 0.6f, 0, -0.8f, 2, 0.6f - 0.6f * 0.004f, -0.8f + 0.8f * 0.004f, 2.2f, true},
        // past the head pin: no friction
        {0, 10, -360, 0, 0, -2.0f, 1, 0, -2.0f, 3.3f, true},
        // a component smaller than its step stops
        {0, 10, -200, 0.001f, 0, 0, 1, 0, 0, 2.2f, false},
        {0, 10, -200, 0, 0, -0.9f, 1, 0, -0.898f, 2.2f, false},
    };
    for (const Start& st : starts) {
        // The sum differs for each row, so the trace names the failing one: the first gives 85,
        // the second 185.
        SCOPED_TRACE(st.vx + st.vz * 10 + st.scale * 100);
        setScale(st.scale);
        fx.clear();
        // A new ball for each row, because trailState stays with the ball and a trail from the row
        // before would hide a missing one.
        Cball ball(3);
        ball.position = KfVectorPoint(st.x, st.y, st.z);
        ball.velocity = KfVectorDirection(st.vx, st.vy, st.vz);
        ball.Move(false, false);
        EXPECT_NEAR(ball.velocity.y, st.vy - 0.05f, 1e-6f) << "gravity whatever the scale";
        EXPECT_NEAR(ball.velocity.x, st.wantVx, 1e-6f);
        EXPECT_NEAR(ball.velocity.z, st.wantVz, 1e-6f);
        EXPECT_NEAR(ball.radius, st.wantRadius, 1e-6f);
        // The ball moves by the velocity left after friction, times the scale: in the second row
        // -200 - 2 x 1.496 = -202.992.
        EXPECT_NEAR(ball.position.z, st.z + st.scale * st.wantVz, 1e-4f);
        EXPECT_EQ(fx.alive(GUN07_FX_TRAIL), st.trail);
        EXPECT_EQ(ball.trailState, st.trail ? 2 : 0);
    }
    setScale(1.0f);
    // Radius by speed.
    for (const auto& [speed, radius] : std::vector<std::pair<float, float>>{{2.0f, 3.3f}, {1.0f, 2.2f}, {1.5f, 2.75f}}) {
        Cball ball(3);
        ball.position.y = 10.0f;
        ball.velocity = KfVectorDirection(0.0f, 0.0f, -speed);
        ball.Move(false, false);
        EXPECT_NEAR(ball.radius, radius, 1e-6f) << speed;
    }
}

TEST_F(Gun07PlayTest, BallWallsFloorSoundAndTrailHeading)
{
    // The wall test uses the unscaled velocity.
    setScale(2.0f);
    Cball ball(4);
    ball.position = KfVectorPoint(8.0f, 10.0f, -200.0f);
    ball.velocity = KfVectorDirection(0.7f, 0.0f, 0.0f);
    ball.Move(false, false);
    EXPECT_NEAR(ball.velocity.x, -(0.7f - 0.002f * 2.0f), 1e-5f) << "friction, then the bounce";
    // The ball is first put on the wall at 8.6 and then moved with the turned velocity, so it ends
    // at 8.6 - 2 x 0.696 = 7.208 within the same step.
    EXPECT_NEAR(ball.position.x, 8.6f + 2.0f * ball.velocity.x, 1e-4f);
    ball.position = KfVectorPoint(-8.5f, 10.0f, -200.0f);
    // On the left side only the turn of the sign is checked: -8.5 - 0.2 lies beyond the wall at
    // -8.6.
    ball.velocity = KfVectorDirection(-0.2f, 0.0f, 0.0f);
    ball.Move(false, false);
    EXPECT_GT(ball.velocity.x, 0.0f);
    setScale(1.0f);
    // Heading of the trail: a quarter turn with the sign of vx when vz is 0.
    fx.clear();
    ball.position = KfVectorPoint(0.0f, 10.0f, -200.0f);
    ball.velocity = KfVectorDirection(1.5f, 0.0f, 0.0f);
    ball.Move(false, false);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(fx.turns.empty());
    EXPECT_EQ(fx.turns.back().second.y, 16384);
    // The same ball keeps the trail it has, so this second move turns the existing effect and
    // makes no new one.
    ball.velocity = KfVectorDirection(-1.5f, 0.0f, 0.0f);
    ball.Move(false, false);
    EXPECT_EQ(fx.turns.back().second.y, -16384);
    // The trail is made once while it lives, placed behind the ball and scaled.
    EXPECT_EQ(fx.count(GUN07_FX_TRAIL), 1);
    const ggtest::Fx* t = fx.last(GUN07_FX_TRAIL);
    EXPECT_EQ(t->bank, GUN07_BANK);
    EXPECT_EQ(t->a, 1);
    EXPECT_EQ(t->b, 8);
    expectMove(*fx.lastMove(GUN07_FX_TRAIL), ball.position.x, ball.position.z - 3.0f);
    // The first landing sounds once and bounces with half the speed.
    calls.clear();
    Cball drop(4);
    drop.position = KfVectorPoint(0.0f, 2.25f, -200.0f);
    drop.velocity = KfVectorDirection(0.0f, -0.5f, 0.0f);
    drop.Move(false, false);
    EXPECT_FLOAT_EQ(drop.position.y, 2.2f);
    // Gravity comes before the bounce: -0.5 becomes -0.55, and half of that, turned upwards, is
    // 0.275. Halving first would give another value.
    EXPECT_NEAR(drop.velocity.y, 0.275f, 1e-6f);
    EXPECT_EQ(calls.count(GUN07_SE_LAND), 1);
    // The same ball is thrown at the floor again. It remembers its first landing, so this bounce
    // is silent.
    drop.velocity.y = -0.5f;
    drop.Move(false, false);
    EXPECT_EQ(calls.count(GUN07_SE_LAND), 1);
    // The rolling sound in the ball's slot while it moves, stopped at rest.
    EXPECT_FALSE(calls.started(4, GUN07_SE_ROLL));
    // Falling and bouncing have not started the rolling sound; motion along the lane does. Two
    // moves in a row are made to show that a running sound is not started again.
    drop.velocity = KfVectorDirection(0.0f, 0.0f, -0.5f);
    drop.Move(false, false);
    drop.Move(false, false);
    EXPECT_EQ(calls.count(GUN07_SE_ROLL), 1);
    EXPECT_TRUE(calls.started(4, GUN07_SE_ROLL));
    // The sound ends in the Move that finds the ball at rest, so a ball that is stopped by hand
    // needs one more Move before its slot falls silent.
    drop.velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    drop.Move(false, false);
    EXPECT_EQ(drop.rolling, 0);
    EXPECT_FALSE(calls.seStops.empty());
    EXPECT_EQ(calls.seStops.back(), 4);
}

// A push is split into the part along the line from the point to the body's centre, which is
// passed on whole, and the rest, of which 0.9 goes into the velocity and which also sets the spin.
// Pin and ball share this rule and differ only in the spin factor, 1600 against 2000.
TEST_F(Gun07PlayTest, PushesOnATableOfPointsAndPushes)
{
    struct Case {
        KfVectorNNGL point, push;
    };
    // Centre of the body in every case; the offsets below are taken from the pushed point to here.
    const KfVectorNNGL B = KfVectorPoint(1.0f, 5.0f, -2.0f);
    const Case cases[] = {
        {KfVectorPoint(1.0f, 6.0f, -2.0f), KfVectorDirection(0.0f, -1.0f, 0.0f)},  // through the centre
        {KfVectorPoint(2.0f, 5.0f, -2.0f), KfVectorDirection(0.0f, 0.0f, -1.0f)},  // off centre
        {KfVectorPoint(2.0f, 6.0f, -1.0f), KfVectorDirection(0.3f, -0.4f, 0.5f)},
        {B, KfVectorDirection(0.5f, 0.0f, 0.2f)},                                  // no offset
    };
    for (int k = 0; k < 2; k++) {
        const float K = k == 0 ? 1600.0f : 2000.0f;
        for (const Case& c : cases) {
            // The rule computed here.
            const float dx = B.x - c.point.x, dy = B.y - c.point.y, dz = B.z - c.point.z;
            const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
            // With the point on the centre there is no direction, so the unit vector is zero and
            // the whole push counts as rest: (0.5, 0, 0.2) gives a velocity of (0.45, 0, 0.18) and
            // no spin.
            const float nx = l > 0 ? dx / l : 0, ny = l > 0 ? dy / l : 0, nz = l > 0 ? dz / l : 0;
            const float d = nx * c.push.x + ny * c.push.y + nz * c.push.z;
            const float ax = nx * d, ay = ny * d, az = nz * d;
            const float rx = c.push.x - ax, ry = c.push.y - ay, rz = c.push.z - az;
            const float cx = ry * dz - rz * dy, cy = rz * dx - rx * dz, cz = rx * dy - ry * dx;
            // The cross product of rest and offset gives only the axis. Dividing by its length
            // takes the offset's length out again, so the spin's size is K times the rest however
            // far off centre the point is. Off-centre example: offset (-1, 0, 0) and push (0, 0,
            // -1) give the axis (0, 1, 0), a pin spin of 1600 about y and a velocity of -0.9 on z.
            // A zero length means no spin and must not be divided by.
            const float cl = std::sqrt(cx * cx + cy * cy + cz * cz);
            const float rl = std::sqrt(rx * rx + ry * ry + rz * rz);
            const float sx = cl > 0 ? K * rl * cx / cl : 0, sy = cl > 0 ? K * rl * cy / cl : 0,
                        sz = cl > 0 ? K * rl * cz / cl : 0;
            KfVectorNNGL v, s;
            if (k == 0) {
                Ctarget pin;
                pin.position = B;
                pin.Receive_a_power(c.point, c.push);
                v = pin.velocity;
                s = pin.spin;
                KfVectorNNGL along, rest;
                // The split can be asked for alone: it fills the two vectors and leaves the pin as
                // the push above made it.
                pin.Separate_power(&along, &rest, c.point, c.push);
                EXPECT_NEAR(along.x, ax, 1e-5f);
                EXPECT_NEAR(rest.z, rz, 1e-5f);
                EXPECT_EQ(pin.velocity.x, v.x) << "separating changes nothing";
            } else {
                Cball ball(-1);
                ball.position = B;
                ball.Receive_a_power(c.point, c.push);
                v = ball.velocity;
                s = ball.spin;
            }
            EXPECT_NEAR(v.x, ax + 0.9f * rx, 1e-5f);
            EXPECT_NEAR(v.y, ay + 0.9f * ry, 1e-5f);
            EXPECT_NEAR(v.z, az + 0.9f * rz, 1e-5f);
            // Spins run into the thousands, where neighbouring floats are already more than 1e-4
            // apart, so the velocity's tolerance of 1e-5 could not hold here.
            EXPECT_NEAR(s.x, sx, 1e-2f);
            EXPECT_NEAR(s.y, sy, 1e-2f);
            EXPECT_NEAR(s.z, sz, 1e-2f);
        }
    }
    // Through the centre only the velocity changes.
    Ctarget pin;
    pin.position = B;
    pin.Receive_a_power(cases[0].point, cases[0].push);
    EXPECT_EQ(pin.spin.x, 0.0f);
    EXPECT_EQ(pin.spin.y, 0.0f);
    EXPECT_EQ(pin.spin.z, 0.0f);
    EXPECT_FLOAT_EQ(pin.velocity.y, -1.0f);
}

TEST_F(Gun07PlayTest, AFreshRackSettlesWithoutTippingOrTouching)
{
    ASSERT_TRUE(enterTo(GUN07_GAME_NO, MG_READY));
    CGunGame07* game = g();
    for (int i = 0; i < 10; i++)
        EXPECT_NEAR(game->pins[i]->position.y, 11.0f, 0.05f) << "dropped from y 11";
    // Long enough for the pins to fall from y 11 and come to rest; the checks below hold for a
    // settled rack only.
    frames(300);
    for (int i = 0; i < GUN07_PIN_NUM; i++) {
        const Ctarget& p = *game->pins[i];
        SCOPED_TRACE(i);
        // On the floor: each pass either holds it at 2.61 or lets the
        // standing gravity take it one step (0.005) below.
        EXPECT_NEAR(p.position.y, 2.6075f, 0.0026f);
        // At rest the speed still swings between zero and one gravity step of 0.005, which matches
        // the height swinging between 2.61 and 2.605. An exact zero would fail on some frames.
        EXPECT_LE(std::fabs(p.velocity.y), 0.005f + 1e-6f);
        EXPECT_EQ(p.knocked, 0) << "no two pins touch";
        EXPECT_FLOAT_EQ(p.position.x, RackSpot(i).x);
        EXPECT_FLOAT_EQ(p.position.z, RackSpot(i).z);
        // Two ones at the head of a rotation matrix's diagonal leave no room for any turn, so
        // these two entries stand for the whole matrix.
        EXPECT_FLOAT_EQ(p.rotation.m[0], 1.0f) << "never tips";
        EXPECT_FLOAT_EQ(p.rotation.m[5], 1.0f);
    }
    // A frame's pin passes take nothing from the game's heap.
    IzHeapStatus before, after;
    IzHeapGetGlobal()->GetStatus(&before, 0);
    frame();
    IzHeapGetGlobal()->GetStatus(&after, 0);
    // The whole status is compared byte for byte, so a change in any field of it fails.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

TEST_F(Gun07PlayTest, ABallRolledIntoTheRackKnocksPinsOnce)
{
    play();
    CGunGame07* game = g();
    // The rack has to settle first, or falling pins would mix with the ones the ball knocks.
    frames(150);
    calls.clear();
    fx.clear();
    Cball& ball = *game->ball;
    // Slightly off the middle and just before the rack; at 3 units a frame the 40 frames below
    // carry the ball through it.
    ball.position = KfVectorPoint(0.3f, 2.2f, -330.0f);
    ball.velocity = KfVectorDirection(0.0f, 0.0f, -3.0f);
    const float before = game->gauge[0];
    for (int i = 0; i < 40; i++)
        frame();
    // How many pins fall is left to the collisions. The test takes the count as it comes, asks for
    // two at least, and then checks that effects, credits, gauge and combo all agree with it.
    const int n = knockedCount();
    EXPECT_GE(n, 2);
    EXPECT_EQ(calls.count(GUN07_SE_KNOCK), 1) << "once per throw";
    for (int i = 0; i < GUN07_PIN_NUM; i++) {
        const Ctarget& p = *game->pins[i];
        EXPECT_EQ(p.creditPending, 0) << "credited";
        EXPECT_EQ(fx.count(GUN07_FX_KNOCK + i), p.knocked ? 1 : 0) << i;
    }
    EXPECT_EQ(game->pinsThisThrow, n);
    // With 24 steps to the target a step is 1/48, so five pins would add 5/48. Ten at once are a
    // strike and earn three steps more, 13/48 in all.
    EXPECT_NEAR(game->gauge[0] - before, n * game->Step() + (n == 10 ? 3 * game->Step() : 0), 1e-5f);
    EXPECT_EQ(game->combo[0], n);
}

TEST_F(Gun07PlayTest, PinsToppledByPinsAndHeldByTheWalls)
{
    play();
    CGunGame07* game = g();
    frames(150);
    fx.clear();
    Ctarget** pins = game->pins;
    // Pin 1 pushed down the lane into pin 7: both knocked, pin 7 by a pin.
    pins[1]->velocity = KfVectorDirection(0.0f, 0.0f, -2.5f);
    const float gauge = game->gauge[0];
    // Three frames at 2.5 are 7.5 units of travel, enough to reach pin 7.
    frames(3);
    EXPECT_EQ(pins[1]->knocked, 1);
    EXPECT_EQ(pins[7]->knocked, 1);
    EXPECT_EQ(fx.count(GUN07_FX_KNOCK + 7), 1);
    // A lower bound, because other pins may fall in the same frames and add their own steps.
    EXPECT_GE(game->gauge[0] - gauge, 2 * game->Step() - 1e-6f) << "both credited";
    EXPECT_EQ(pins[7]->creditPending, 0);

    // Only knocked pins are held at x +-9.4.
    Ctarget standing, knocked;
    // Hit looks through a whole rack. Here that is the pin itself and empty places, with no ball
    // either, so no collision can disturb the wall check.
    Ctarget* pair[GUN07_PIN_NUM] = {&standing, nullptr};
    standing.PlaceAt(KfVectorPoint(9.0f, 2.61f, -300.0f));
    standing.velocity = KfVectorDirection(1.0f, 0.0f, 0.0f);
    standing.Hit(pair, nullptr);
    standing.Integrate();
    // A standing pin goes straight past the limit: 9 + 1 = 10, not 9.4.
    EXPECT_NEAR(standing.position.x, 10.0f, 1e-4f);
    pair[0] = &knocked;
    knocked.knocked = 1;
    knocked.PlaceAt(KfVectorPoint(9.0f, 4.0f, -300.0f));
    knocked.velocity = KfVectorDirection(1.0f, 0.0f, 0.0f);
    knocked.Hit(pair, nullptr);
    // The knocked pin's sphere would have reached x 10 as well; it is set back to 9.4 before the
    // pin moves on.
    EXPECT_FLOAT_EQ(knocked.spheres[0].predicted.x, 9.4f);
    EXPECT_LT(knocked.velocity.x, 1.0f) << "pushed back";
}

// ---------------------------------------------------------------------------
// Rules

TEST_F(Gun07PlayTest, TargetsAndGaugeStepsFromTheLevelTable)
{
    play();
    EXPECT_EQ(g()->gaugeSteps, 24);
    EXPECT_EQ(g()->targetCount[0], 24);
    // The target fills one half of the gauge, so a step is 0.5 / 24.
    EXPECT_FLOAT_EQ(g()->Step(), 0.020833334f);
    struct Row {
        int mode, level, target;
    };
    // Mode 0 at level 20 wants 24 and not the 50 of level 15, so a level that high is not held at
    // the level 15 row.
    for (const Row& r : {Row{0, 15, 50}, Row{2, 0, 10}, Row{2, 15, 24}, Row{1, 9, 35}, Row{0, 20, 24}}) {
        CGunGame07* game = g();
        game->playerMode = int8_t(r.mode);
        game->level = int8_t(r.level);
        // Init is run again so that gaugeSteps is worked out from the mode and level just written.
        game->Init();
        EXPECT_EQ(game->TargetPins(), r.target) << r.mode << "/" << r.level;
        EXPECT_EQ(game->gaugeSteps, r.target);
    }
}

TEST_F(Gun07PlayTest, ShotsPushTheBallByStrengthAndOffset)
{
    play();
    CGunGame07* game = g();
    settleBall();
    struct Shot {
        float dx;  // aim x minus ball x, screen fractions
    };
    // Dead centre, a little right and further left. A shot pushes the ball away from the side it
    // is aimed at and loses forward push as it moves off centre.
    for (float dx : {0.0f, 0.01f, -0.02f}) {
        SCOPED_TRACE(dx);
        // Each shot starts from a ball at rest on the floor, since a push adds to whatever
        // velocity is there and the wanted values assume none.
        game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
        game->ball->position.y = 2.2f;
        aims.screenX = 0.5f;
        aims.aimX[0] = 0.5f + dx;
        aimAtBall(0);
        const int hits = game->firstPlayerBallHits;
        fx.clear();
        shoot(0);
        // Push factor for a single player; two players halve it.
        const float k = 2.0f;
        // Worked for the three offsets: 0 gives vx 0 and vz -0.6, 0.01 gives -0.036 and -0.48, and
        // -0.02 gives 0.072 and -0.36. At an offset of 0.05 the forward push would reach zero.
        const float wantVx = -(dx * 0.3f / 0.05f) * 0.3f * k;
        const float wantVz = -k * (0.05f - std::fabs(dx)) * 0.3f / 0.05f;
        const float v = std::sqrt(wantVx * wantVx + wantVz * wantVz);
        // The same frame's ball step applies its friction.
        EXPECT_NEAR(game->ball->velocity.z, wantVz + 0.002f * std::fabs(wantVz) / v, 1e-5f);
        // Friction draws vx towards zero from either side, hence the sign factor; for the centred
        // shot there is nothing to take off.
        EXPECT_NEAR(game->ball->velocity.x,
                    wantVx == 0 ? 0 : wantVx - 0.002f * std::fabs(wantVx) / v * (wantVx > 0 ? 1 : -1), 1e-5f);
        EXPECT_EQ(game->firstPlayerBallHits, hits + 1);
        ASSERT_EQ(fx.count(GUN07_FX_HIT), 1);
        EXPECT_EQ(fx.last(GUN07_FX_HIT)->a, 3);
        frame();
    }
}

TEST_F(Gun07PlayTest, ShotsThatChangeNothing)
{
    play();
    CGunGame07* game = g();
    settleBall();
    // Puts the ball to rest on the floor before each case, so that an exact zero on z afterwards
    // proves that no push came through.
    auto still = [&] {
        game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
        game->ball->position.y = 2.2f;
    };
    // A miss.
    still();
    aimAtBall(0, 5.0f);
    shoot(0);
    EXPECT_EQ(game->ball->velocity.z, 0.0f);
    frame();
    // The ball does not project.
    still();
    aimAtBall(0);
    aims.projects = false;
    shoot(0);
    EXPECT_EQ(game->ball->velocity.z, 0.0f);
    // Each case undoes its own switch before the next begins; otherwise the later ones would pass
    // for the wrong reason.
    aims.projects = true;
    frame();
    // No aim ray.
    still();
    aimOff(0);
    shoot(0);
    EXPECT_EQ(game->ball->velocity.z, 0.0f);
    frame();
    // The game input off.
    still();
    aimAtBall(0);
    input->inputEnabled = 0;
    shoot(0);
    EXPECT_EQ(game->ball->velocity.z, 0.0f);
    input->inputEnabled = 1;
    frame();
    // Not rolling.
    still();
    game->throwState = 2;
    // Far below the count that ends the settling, so no Reset can replace the ball or the throw
    // state during the shot.
    game->settleTimer = -1000;
    shoot(0);
    EXPECT_EQ(game->ball->velocity.z, 0.0f);
    game->throwState = 1;
    frame();
    // Player 2 does not play.
    still();
    // The aim is good, so it is the missing second player alone that stops this shot, and the hit
    // counter must stay at zero too.
    aimAtBall(1);
    shoot(1);
    EXPECT_EQ(game->ball->velocity.z, 0.0f);
    EXPECT_EQ(game->secondPlayerBallHits, 0);
    frame();
    // A shot that works, as a check of the set-up.
    still();
    aimAtBall(0);
    shoot(0);
    EXPECT_LT(game->ball->velocity.z, 0.0f);
}

TEST_F(Gun07PlayTest, TwoPlayersPushHalfAsHardAndRackThreeAQuarter)
{
    // Player 1 gets no aim ray, so the first push can come from player 2 only.
    aimOff(0);
    play(true, true);
    CGunGame07* game = g();
    settleBall();
    game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    game->ball->position.y = 2.2f;
    aimAtBall(1);
    shoot(1);
    // With factor 1 a centred shot gives -0.3, half of the single player's -0.6, and the step's
    // friction takes 0.002 off.
    EXPECT_NEAR(game->ball->velocity.z, -0.3f + 0.002f, 1e-5f);
    EXPECT_EQ(game->secondPlayerBallHits, 1);
    frame();
    // Set by hand rather than by racking up to rack 3, whose sub-phase this is. The same centred
    // shot drops from -0.3 to -0.075.
    game->subPhase = 4;
    game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    game->ball->position.y = 2.2f;
    aimAtBall(0);
    shoot(0);
    EXPECT_NEAR(game->ball->velocity.z, -0.075f + 0.002f, 1e-5f) << "k 0.25";
}

TEST_F(Gun07PlayTest, CreditOfPinsStrikesAndSpares)
{
    play();
    CGunGame07* game = g();
    frames(150);
    // A strike: ten pins and the triple bonus, ten combos.
    float before = game->gauge[0];
    calls.clear();
    // Knock only marks the pins; the frame that follows does the crediting, which is why the gauge
    // is read after it.
    for (Ctarget* p : game->pins)
        p->Knock();
    frame();
    EXPECT_NEAR(game->gauge[0] - before, 13.0f / 48.0f, 1e-5f);
    EXPECT_EQ(game->combo[0], 10);
    EXPECT_EQ(game->allDown, 1);
    EXPECT_EQ(calls.count(GUN07_SE_STRIKE_A), 1);
    EXPECT_EQ(calls.count(GUN07_SE_STRIKE_B), 1);
    EXPECT_FLOAT_EQ(game->strikeFrame, 0.0f) << "the STRIKE sign restarted";
    EXPECT_EQ(game->firstThrowDigit, ObjectOf(37));
    EXPECT_EQ(game->rackTotalDigit, ObjectOf(26));
    // A second frame with all pins down must add nothing, as the credit of a pin and the strike
    // bonus are each used up once given.
    frame();
    EXPECT_NEAR(game->gauge[0] - before, 13.0f / 48.0f, 1e-5f) << "once";

    // A spare on a second throw: the double bonus, no combo for it.
    game->Reset();  // the all-down gives a new rack
    EXPECT_EQ(game->rackNumber, 2);
    // Six pins leave four standing, so the next Reset keeps the rack and starts its second throw.
    for (int i = 0; i < 6; i++)
        game->pins[i]->Knock();
    frame();
    game->Reset();
    EXPECT_EQ(game->firstThrowOfRack, 0);
    EXPECT_EQ(game->pins[0]->active, 0) << "knocked pins leave the lane";
    EXPECT_EQ(game->pins[9]->active, 1);
    // The pins left standing are back on their own spots for the second throw.
    for (int i = 6; i < 10; i++)
        EXPECT_FLOAT_EQ(game->pins[i]->position.z, RackSpot(i).z);
    const int combo = game->combo[0];
    // The strike and the six pins have earned 13 + 6 = 19 of the 24 steps up to the cap. Four pins
    // and the bonus need 6 more, so without this the sum would be cut off.
    game->gauge[0] = 0.0f;  // room below the share's cap of one half
    before = game->gauge[0];
    calls.clear();
    int standing = 0;
    // Pins knocked in the first throw are still in the array but inactive and must be passed over.
    // The rest are counted rather than taken as four, because a pin may have been toppled
    // meanwhile.
    for (Ctarget* p : game->pins)
        if (p->active && !p->knocked) {
            p->Knock();
            standing++;
        }
    ASSERT_GT(standing, 0);
    frame();
    EXPECT_NEAR(game->gauge[0] - before, float(standing + 2) / 48.0f, 1e-5f) << "the pins and the double bonus";
    // The two bonus steps go to the gauge alone; the combo grows by the pins.
    EXPECT_EQ(game->combo[0], combo + standing);
    EXPECT_EQ(calls.count(GUN07_SE_SPARE_A), 1);
    EXPECT_EQ(calls.count(GUN07_SE_SPARE_B), 1);
    EXPECT_EQ(game->secondThrowDigit, ObjectOf(72));
    EXPECT_EQ(game->rackTotalDigit, ObjectOf(26));
}

TEST_F(Gun07PlayTest, TwoPlayersCreditTheOneWithMoreBallHits)
{
    aimOff(0);
    play(true, true);
    CGunGame07* game = g();
    frames(150);
    struct Row {
        int hits1, hits2;
        int player;
    };
    // The second row is a tie and goes to player 2, so player 1 needs strictly more hits.
    for (const Row& r : {Row{2, 1, 0}, Row{1, 1, 1}, Row{0, 3, 1}}) {
        game->firstPlayerBallHits = r.hits1;
        game->secondPlayerBallHits = r.hits2;
        frame();  // the flags follow the counts at the end of the frame
        const float g0 = game->gauge[0], g1 = game->gauge[1];
        // Called directly and with the same pin each time, so only the choice of player differs
        // between the rows.
        game->CreditPin(*game->pins[0]);
        EXPECT_NEAR(game->gauge[r.player] - (r.player == 0 ? g0 : g1), game->Step(), 1e-6f) << r.hits1;
        EXPECT_FLOAT_EQ(game->gauge[1 - r.player], r.player == 0 ? g1 : g0);
    }
    // Before the first play step neither is credited: the pin earns nothing.
    game->firstPlayerCredited = game->secondPlayerCredited = 0;
    const float g0 = game->gauge[0], g1 = game->gauge[1];
    game->CreditPin(*game->pins[0]);
    EXPECT_EQ(game->gauge[0], g0);
    EXPECT_EQ(game->gauge[1], g1);
    // A throw that credits no pin clears both combos at the next Reset.
    game->combo[0] = 4;
    game->combo[1] = 2;
    game->noPinThisThrow = 1;
    game->Reset();
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(game->combo[1], 0);
    // The other half of the rule: after a throw that did credit a pin, Reset leaves the combo
    // standing.
    game->combo[0] = 4;
    game->noPinThisThrow = 0;
    game->Reset();
    EXPECT_EQ(game->combo[0], 4);
}

// ---------------------------------------------------------------------------
// Throws, racks and the big one

TEST_F(Gun07PlayTest, ThrowCycleRacksSubPhasesAndFog)
{
    play();
    CGunGame07* game = g();
    EXPECT_EQ(game->rackNumber, 1);
    EXPECT_EQ(game->subPhase, 0);
    EXPECT_FLOAT_EQ(game->fogFar, 600.0f);
    EXPECT_FLOAT_EQ(game->ball->position.z, -235.0f + 0.0f) << "80 back in sub-phase 0";
    frames(100);
    game->ball->position = KfVectorPoint(0.0f, 2.2f, -349.0f);
    game->ball->velocity = KfVectorDirection(5.0f, 0.0f, -2.0f);  // along the wall, off the pins
    game->ball->position.x = 8.6f;
    // This counter hides the fixture's frames() inside the test, so from here on single frames are
    // run with frame().
    int frames = 0;
    // The limit keeps a ball that never passes z -350 from hanging the test; the assertion after
    // the loop then reports it.
    while (game->throwState == 1 && frames < 20) {
        frame();
        frames++;
    }
    ASSERT_EQ(game->throwState, 2);
    EXPECT_FLOAT_EQ(game->boardPosition.z, -350.0f);
    int settle = 0;
    while (game->throwState == 2 && settle < 200) {
        frame();
        settle++;
    }
    EXPECT_EQ(settle, 120) << "Reset on the 121st settling frame, counting the one that passed z -350";
    EXPECT_EQ(game->throwState, 1);
    EXPECT_EQ(game->firstThrowOfRack, 0) << "the second throw of rack 1";
    EXPECT_EQ(game->rackNumber, 1);
    // Rack 2 in sub-phase 2, rack 3 in sub-phase 4.
    const int before = calls.count(872091);
    // The second throw of rack 1 is over, so this Reset brings rack 2. With pins standing a rack
    // takes two calls, which is why the later steps come in pairs.
    game->Reset();
    EXPECT_EQ(game->rackNumber, 2);
    EXPECT_EQ(game->subPhase, 2);
    EXPECT_FLOAT_EQ(game->fogFar, 800.0f);
    EXPECT_FLOAT_EQ(game->ball->position.z, -155.0f);
    game->Reset();
    game->Reset();
    EXPECT_EQ(game->rackNumber, 3);
    EXPECT_EQ(game->subPhase, 4);
    EXPECT_FLOAT_EQ(game->fogFar, 1600.0f);
    EXPECT_EQ(calls.count(872091), before + 2) << "ChangePhase at each change";
    // Rack 10 keeps the rack-9 digit.
    for (int r = 4; r <= 10; r++) {
        // Seven rounds of two throws take rack 3 to rack 10; the frame at the end lets the board's
        // digits follow.
        game->Reset();
        game->Reset();
        frame();
    }
    EXPECT_EQ(game->rackNumber, 10);
    EXPECT_EQ(game->rackNumberDigit, ObjectOf(47));
}

TEST_F(Gun07PlayTest, TheBigOneReturnsTheBallOnlyPastMinus380)
{
    play();
    CGunGame07* game = g();
    game->ball->position = KfVectorPoint(0.0f, 2.2f, -320.0f);
    game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    // Inactive pins cannot touch or be knocked by the ball, which has to stand among them.
    for (Ctarget* p : game->pins)
        p->active = 0;  // out of the way
    calls.clear();
    frame();
    EXPECT_FLOAT_EQ(game->bigOneSpeed, 0.7f);
    int n = 0;
    while (game->bigOneState == 0 && n < 200) {
        frame();
        n++;
        // The ball is put back after every frame, so only the motion's progress can change the
        // state.
        game->ball->position.z = -320.0f;
        game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    }
    EXPECT_EQ(game->bigOneState, 1);
    EXPECT_EQ(calls.count(GUN07_SE_BIG_A), 1);
    EXPECT_EQ(calls.count(GUN07_SE_BIG_B), 1);
    // While the ball is short of -380 the waiting motion repeats.
    auto hold = [&](float z) {
        game->ball->position.z = z;
        game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
        // Past z -350 the throw would start settling, and the Reset at its end would take the ball
        // away before the return is reached.
        game->throwState = 1;  // no settling, no next throw
        game->settleTimer = 0;
    };
    // Well over one round of the motion at this speed, yet at -370 the state must still be 1.
    for (int i = 0; i < 120; i++) {
        frame();
        hold(-370.0f);
    }
    EXPECT_EQ(game->bigOneState, 1);
    game->ball->position.z = -385.0f;
    n = 0;
    while (game->bigOneState == 1 && n < 100) {
        frame();
        hold(-385.0f);
        n++;
    }
    ASSERT_EQ(game->bigOneState, 2);
    n = 0;
    while (!game->ballReturned && n < 200) {
        frame();
        // In the frame of the return the ball gets its new velocity; holding it then would wipe
        // out what is checked below.
        if (!game->ballReturned)
            hold(-385.0f);
        n++;
    }
    ASSERT_TRUE(game->ballReturned);
    // 60 / 0.7 is 85.7, so the motion passes its 60th frame on the 86th step.
    EXPECT_EQ(n, int(std::floor(60.0f / 0.7f)) + 1) << "60 frames of the return motion at speed 0.7";
    EXPECT_EQ(calls.count(GUN07_SE_RETURN), 1);
    EXPECT_EQ(calls.count(GUN07_SE_THROW_BACK), 1);
    EXPECT_EQ(game->backdropSwapped, 1);
    EXPECT_EQ(game->ball->returnModel, ObjectOf(1));
    const KfVectorNNGL& v = game->ball->velocity;
    // The velocity is checked as a range. The slack below y and z covers the same frame's ball
    // step, which takes 0.05 by gravity and a little by friction; the upper limits need none, as
    // both only lower the values.
    EXPECT_GE(v.x, -0.3f - 0.01f);
    EXPECT_LE(v.x, 0.3f + 0.01f);
    EXPECT_GE(v.y, 0.8f - 0.06f);
    EXPECT_LE(v.y, 1.2f);
    EXPECT_GE(v.z, 2.0f - 0.01f);
    EXPECT_LE(v.z, 3.0f);
    EXPECT_EQ(game->reaction.motion, ItemOf(107));
    for (int i = 0; i < 10; i++) {
        frame();
        game->throwState = 1;
        game->settleTimer = 0;
    }
    EXPECT_EQ(calls.count(GUN07_SE_RETURN), 1);
    EXPECT_FLOAT_EQ(game->cameraPosition[2], -310.0f) << "the camera waits at the pins";
}

// ---------------------------------------------------------------------------
// End and presentation

TEST_F(Gun07PlayTest, SuccessAndFailureEnds)
{
    // The first pass ends in success and the second in failure, with a fresh game in between.
    for (int failed = 0; failed < 2; failed++) {
        if (failed)
            again();
        play();
        CGunGame07* game = g();
        // Half of the gauge is the single player's full share and enough to succeed; the failing
        // pass leaves it as it was.
        if (!failed)
            game->gauge[0] = 0.5f;
        game->timeLeft = 1.0f;
        for (int i = 0; i < 5 && game->phase == MG_LOOP; i++)
            frame();
        ASSERT_EQ(game->phase, failed ? MG_FAILED : MG_SUCCESS);
        EXPECT_EQ(game->resultStarted, 1);
        EXPECT_EQ(calls.count(failed ? GUN07_SE_FAILED : GUN07_SE_SUCCESS), 1);
        EXPECT_EQ(game->reaction.motion, ItemOf(failed ? 100 : 107));
        EXPECT_TRUE(std::count(calls.seStops.begin(), calls.seStops.end(), game->ballSeSlot) > 0)
            << "the rolling sound stopped";
        EXPECT_EQ(game->endWorkDone, 1);
        if (failed) {
            EXPECT_EQ(game->endCamera, 1) << "at once";
        } else {
            EXPECT_EQ(game->endCamera, 0);
            // Starts at one because the frame that entered SUCCESS already counts, so 46 means 45
            // more frames.
            int n = 1;
            while (!game->endCamera && n < 100 && game->phase == MG_SUCCESS) {
                frame();
                n++;
            }
            EXPECT_EQ(n, 46) << "the 46th frame of SUCCESS";
        }
        // One frame more shows that the result sound is started on entry and not repeated while
        // the phase lasts.
        frame();
        EXPECT_EQ(calls.count(failed ? GUN07_SE_FAILED : GUN07_SE_SUCCESS), 1);
    }
}

TEST_F(Gun07PlayTest, ClearDeletesTheBodiesKillsEffectsAndSwitchesTheFogOff)
{
    play();
    CGunGame07* game = g();
    // Counted before and compared after, so pins alive elsewhere do not matter.
    const int pins = Ctarget::s_live;
    ASSERT_GE(pins, 10);
    calls.clear();
    // The phase is written and Main called by hand, so the clean-up is seen alone, without the
    // rest of a frame.
    game->phase = MG_CLEAR;
    game->Main();
    EXPECT_EQ(Ctarget::s_live, pins - 10);
    // The pointers are emptied as well as deleted, so the game's own teardown later finds nothing
    // to delete twice.
    EXPECT_EQ(game->ball, nullptr);
    EXPECT_EQ(game->cseScene[G07_SIGN_SPARE], nullptr);
    EXPECT_EQ(game->cseCrops[0], nullptr);
    EXPECT_GE(calls.killAlls, 1);
    EXPECT_FLOAT_EQ(game->fogFar, 0.0f);
}

TEST_F(Gun07PlayTest, CameraFliesBackBehindTheBallAndHoldsAtThePins)
{
    // The first play step runs in the first READY frame.
    ASSERT_TRUE(enterTo(GUN07_GAME_NO, MG_READY));
    CGunGame07* game = g();
    // One step of 2.5 has been made from -310; the remaining 307.5 take 123 steps, the number of
    // frames run below.
    EXPECT_FLOAT_EQ(game->cameraOffset, -307.5f);
    EXPECT_FLOAT_EQ(game->cameraPosition[2], -310.0f);
    frames(123);
    EXPECT_FLOAT_EQ(game->cameraOffset, 0.0f);
    EXPECT_NEAR(game->cameraPosition[2], game->ball->position.z + 45.0f, 1e-3f);
    EXPECT_NEAR(game->cameraTarget[2], game->ball->position.z, 1e-3f);
    // Following the ball would put the camera at -500 + 45 = -455, so both limits come into play.
    game->ball->position = KfVectorPoint(0.0f, 2.2f, -500.0f);
    game->ball->velocity = KfVectorDirection(0.0f, 0.0f, 0.0f);
    frame();
    EXPECT_FLOAT_EQ(game->cameraTarget[2], -350.0f) << "a ball past the pins keeps the target";
    EXPECT_FLOAT_EQ(game->cameraPosition[2], -310.0f);
}

TEST_F(Gun07PlayTest, TheLifeBoxEffectAndTheLifeBoxShot)
{
    play();
    CGunGame07* game = g();
    settleBall();
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 0) << "the set-up's window never opens";
    // Just under the time left, so the countdown reaches it within the next few frames.
    game->lifeBoxTime = int32_t(game->timeLeft) - 2;
    game->lifeBoxWindow = 40;
    frames(4);
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 1);
    frames(3);
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 1) << "created once";
    EXPECT_NEAR(fx.lastMove(GUNFX_LIFEBOX_ID)->x, 20.0f, 1e-4f);
    // A shot that passes the box (and misses the ball) takes it once.
    const int max = pConfigMgr->GetLifeMax();
    // One below the maximum, so that the life gained shows and is not lost to the limit.
    gm()->life[0] = max - 1;
    aimAt(0, KfVectorPoint(20.0f, 2.2f, -180.0f), game->lifeBoxPos);
    shoot(0);
    EXPECT_EQ(gm()->life[0], max);
    EXPECT_EQ(game->lifeBoxShown, 0);
    frame();
    EXPECT_FALSE(fx.alive(GUNFX_LIFEBOX_ID)) << "killed once the box is gone";
}

TEST_F(Gun07PlayTest, RegisteredAsGameSix)
{
    // The game comes from the table by its number as a base pointer; the cast proves which class
    // stands behind it.
    CMiniGame* game = MiniGame_New(root, GUN07_GAME_NO, 0, 0);
    ASSERT_NE(dynamic_cast<CGunGame07*>(game), nullptr);
    delete game;
}

}  // namespace
