// The stage show's play over the mini-game fixture: rays against the
// zombies' bones, the gauge paid out of the lit time, the sparks, the aim
// and spot points, the spotlight looks with triggers pulled on the simulated
// cabinet's guns, the combo windows, the light level and chases, the
// fireworks, the cheer, and the success and failure end shows.
#include <gtest/gtest.h>

#include <cmath>

#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "tests/game/gungame02_fixture.h"

namespace {

using g02test::Gun02Test;

// Calls single steps of the stage show directly and checks the fields they leave behind, together
// with the recorded effects, moves and sounds. A test first gets a game from playing(), then sets
// rays, gauges, stamps or the clock by hand, and then runs the one method it is about. Rays reach
// the game through the recorder's aim outlet and time through the test clock, so a result depends
// on how many calls a test makes and not on real time.
class Gun02PlayTest : public Gun02Test {
protected:
    // A standalone game in its play phase with the clock running.
    CGunGame02* playing(int playerMode)
    {
        setScale(1.0f);
        // standalone() deletes the game made before it and runs the INIT frame, so a pointer from
        // an earlier playing() in the same test is dead after this line. The fields below are set
        // after it because INIT has to finish first.
        CGunGame02* game = standalone(playerMode, 0);
        // phase is the running phase and nextPhase the requested one. Setting both leaves no phase
        // change pending.
        game->phase = game->nextPhase = MG_LOOP;
        game->timeLeft = game->timeLeftPrev = 1000.0f;
        game->lightCheck[0] = game->lightCheck[1] = 1;
        // The side that does not play is given 0.5, so the sum of both gauges starts at 0.5 in a
        // one-player game and at 0 with two players.
        for (int p = 0; p < 2; p++)
            game->gauge[p] = game->gaugeTotal[p] = game->playerActive[p] ? 0.0f : 0.5f;
        // Both zombies at rest in known places.
        place(game, 0, KfVectorPoint(0.0f, -8.0f, 0.0f));
        // 40 away in x is far more than the hit distance of 7, so a ray along -z at one zombie
        // cannot light the other unless a test moves them together.
        place(game, 1, KfVectorPoint(40.0f, -8.0f, 0.0f));
        // This empties the lists of made, killed and moved effects but not the live list or the
        // rays. An effect still alive from an earlier game in the same test keeps counting as
        // playing.
        rec.clear();
        calls.clear();
        return game;
    }
    static void place(CGunGame02* game, int z, const KfVectorNNGL& at)
    {
        // Position, the game's frame counter and the model's own frame are reset together. The
        // tests work out bone places as position plus restNode(), which holds only while the model
        // stands at frame 0.
        game->zombieDraw[z].position = at;
        game->motionFrame[z] = 0.0f;
        game->zombieObj[z]->SetFrameMotion(0.0f);
    }
    // A ray along -z through (x, y) from 100 in front of the plane z = 0.
    void ray(int p, float x, float y)
    {
        // Because the ray runs straight along z, its distance to a bone is the distance in x and y
        // alone, whatever the zombie's depth.
        rec.ray[p] = true;
        rec.rayPoint[p] = KfVectorPoint(x, y, 100.0f);
        rec.rayDir[p] = KfVectorDirection(0.0f, 0.0f, -1.0f);
    }
    // A ray from the play camera's place whose spot point (z = 10) is (x, y).
    void spotRay(int p, float x, float y)
    {
        rec.ray[p] = true;
        rec.rayPoint[p] = KfVectorPoint(0.0f, 30.0f, 200.0f);
        // The direction is the spot point minus the camera place, scaled to length 1. For (20, 0)
        // it is (20, -30, -190) with length about 193.4, giving roughly (0.103, -0.155, -0.982).
        KfVectorNNGL d = KfVectorDirection(x, y - 30.0f, 10.0f - 200.0f);
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        rec.rayDir[p] = KfVectorDirection(d.x / len, d.y / len, d.z / len);
    }
    // Holds or lets go of a gun's trigger on the cabinet, as the game input sees it.
    void trigger(int p, bool down)
    {
        button(p, gmtest::SW_TRIGGER, down);
        // Only the exchange and the input run here. The game and the clock stand still, so the
        // test itself chooses when the game looks at the trigger.
        for (int i = 0; i < 2; i++) {
            exchange();
            input->Main();
        }
    }
    bool lit(CGunGame02* game, int p, int zombie)
    {
        // Cleared before the call so that a hit left by the previous ray cannot pass for this one.
        // The call still has its other effects, such as counting lit time and starting sparks.
        game->zombieLit[0] = game->zombieLit[1] = 0;
        game->litBy[0] = game->litBy[1] = GUN02_NOBODY;
        game->CheckLightCol(p);
        return game->zombieLit[zombie] && game->litBy[zombie] == p;
    }
};

// ---------------------------------------------------------------------------
// Hits

TEST_F(Gun02PlayTest, RaysLightAZombieWithin7OfNodes5To24Only)
{
    CGunGame02* game = playing(0);
    const KfVectorNNGL at = game->zombieDraw[0].position;
    auto nodeAt = [&](int n) { return at + g02test::restNode(n); };
    // Exactly 7.0 still counts as a hit, on both sides of the bone, while 7.01 below does not.
    ray(0, nodeAt(5).x + 7.0f, nodeAt(5).y);
    EXPECT_TRUE(lit(game, 0, 0)) << "7.0 from node 5";
    ray(0, nodeAt(5).x - 7.0f, nodeAt(5).y);
    EXPECT_TRUE(lit(game, 0, 0));
    for (int n = 5; n <= 24; n++) {
        SCOPED_TRACE(n);
        // The miss has to hold against all counted bones, not just node n, so it relies on the
        // test skeleton having no other counted bone closer to this ray.
        ray(0, nodeAt(n).x + 7.01f, nodeAt(n).y);
        EXPECT_FALSE(lit(game, 0, 0)) << "7.01 from every bone";
        ray(0, nodeAt(n).x + 6.9f, nodeAt(n).y);
        EXPECT_TRUE(lit(game, 0, 0));
    }
    for (int n : {0, 1, 2, 3, 4, 25}) {
        SCOPED_TRACE(n);
        // Nodes 4 and 25 sit just outside the counted range at both ends. These rays also have to
        // pass more than 7 from nodes 5 to 24, or a neighbouring bone would light the zombie.
        ray(0, nodeAt(n).x, nodeAt(n).y);
        EXPECT_FALSE(lit(game, 0, 0)) << "right through a node that does not count";
    }
    // A zombie off stage is never lit.
    ray(0, game->zombieDraw[1].position.x, game->zombieDraw[1].position.y + 12.0f);
    // The ray is aimed at the second zombie's body, but it is not shown in a one-player game,
    // which the next check confirms as the reason for the miss.
    EXPECT_FALSE(lit(game, 0, 1));
    EXPECT_EQ(game->playerShown[1], 0);
}

TEST_F(Gun02PlayTest, TheGaugeIsPaidEveryFifthLitFrameAndBothZombiesCountTwice)
{
    struct Row {
        int mode;
        float gain;
    };
    // The gain is the gauge paid for one lit frame. With two players it is divided by 0.95, which
    // makes it about 0.000347 instead of 0.00033.
    for (const Row r : {Row{0, 0.00033f}, Row{2, 0.00033f / 0.95f}}) {
        SCOPED_TRACE(r.mode);
        CGunGame02* game = playing(r.mode);
        ray(0, 0.0f, -8.0f + g02test::boneHeight(12));
        for (int f = 1; f <= 10; f++) {
            // At frame scale 1 a call adds one lit frame for the one zombie hit. Nothing is paid
            // on frames 1 to 4, frame 5 pays five gains at once (0.00165 with one player), and the
            // next payment comes on frame 10.
            game->CheckLightCol(0);
            const float paid = f >= 10 ? 10.0f : (f >= 5 ? 5.0f : 0.0f);
            ASSERT_NEAR(game->gaugeTotal[0], paid * r.gain, 1e-7f) << f;
            ASSERT_FLOAT_EQ(game->comboShine[0], float(f));
        }
        EXPECT_EQ(game->shineTime[0], 0.0f);
        EXPECT_EQ(game->shine[0], 1);
    }
    // One player lighting both zombies with one ray.
    CGunGame02* game = playing(2);
    // Same x and y but 20 further back, so a single ray passes through both zombies.
    place(game, 1, KfVectorPoint(0.0f, -8.0f, -20.0f));
    ray(0, 0.0f, -8.0f + g02test::boneHeight(12));
    game->CheckLightCol(0);
    game->CheckLightCol(0);
    EXPECT_EQ(game->gaugeTotal[0], 0.0f);
    EXPECT_FLOAT_EQ(game->shineTime[0], 4.0f);
    // Each call now adds 2, so the lit time goes 2, 4, 6. At 6 five frames are paid and 1 is
    // carried over, while comboShine is not reduced by the payment and stands at 6.
    game->CheckLightCol(0);
    EXPECT_NEAR(game->gaugeTotal[0], 5.0f * game->successMark, 1e-7f);
    EXPECT_FLOAT_EQ(game->shineTime[0], 1.0f);
    EXPECT_FLOAT_EQ(game->comboShine[0], 6.0f);
    EXPECT_EQ(game->litBy[0], 0);
    EXPECT_EQ(game->litBy[1], 0);
}

TEST_F(Gun02PlayTest, EachPlayersSparkGoesUpAtItsOwnZombie)
{
    CGunGame02* game = playing(2);
    // Both light zombie 1.
    ray(0, 0.0f, 2.0f);
    // Both rays pass near x = 0, where the first zombie stands. The second is at x = 40 and is hit
    // by neither.
    ray(1, 0.0f, 3.0f);
    game->CheckLightCol(0);
    game->CheckLightCol(1);
    ASSERT_EQ(rec.count(18011), 1);
    ASSERT_EQ(rec.count(18012), 1);
    EXPECT_EQ(rec.last(18011)->x, game->zombieDraw[0].position.x);
    // The spark's place follows the player's number and not the zombie that was hit, so player 2's
    // spark appears at x = 40.
    EXPECT_EQ(rec.last(18012)->x, game->zombieDraw[1].position.x) << "player 2's spark at zombie 2";
    EXPECT_EQ(rec.last(18012)->a, 13);
    EXPECT_EQ(rec.last(18012)->b, 44);
    EXPECT_EQ(rec.last(18012)->rotY, 0x8000);
    EXPECT_EQ(calls.count(279148), 2);
    EXPECT_EQ(game->litBy[0], 1) << "the last ray tested";
    // While they play, nothing more.
    game->CheckLightCol(0);
    // The recorder reports an effect as alive until it is killed or ended by the test, so these
    // calls find both sparks still playing and start neither a spark nor a sound.
    game->CheckLightCol(1);
    EXPECT_EQ(rec.count(18011), 1);
    EXPECT_EQ(calls.count(279148), 2);
}

TEST_F(Gun02PlayTest, ShineFollowsALitZombieAndGoesWhenItIsNot)
{
    CGunGame02* game = playing(0);
    // Set by hand, so PlayRoleShine is tested without a ray or CheckLightCol.
    game->zombieLit[0] = 1;
    game->PlayRoleShine();
    ASSERT_EQ(rec.count(18001), 1);
    const KfVectorNNGL n4 = game->zombieDraw[0].position + g02test::restNode(4);
    EXPECT_FLOAT_EQ(rec.last(18001)->y, n4.y - 10.0f);
    EXPECT_FLOAT_EQ(rec.last(18001)->z, n4.z + 2.0f);
    EXPECT_EQ(rec.last(18001)->a, 3);
    // With the effect alive the second call moves it instead of making another, which is why the
    // count stays at 1.
    game->PlayRoleShine();
    EXPECT_EQ(rec.count(18001), 1);
    ASSERT_FALSE(rec.moved.empty());
    EXPECT_EQ(rec.moved.back().first, 18001);
    game->zombieLit[0] = 0;
    game->PlayRoleShine();
    EXPECT_FALSE(rec.alive(18001));
}

// ---------------------------------------------------------------------------
// Aim and spotlights

TEST_F(Gun02PlayTest, AimPointsLieOnTheirPlanes)
{
    struct Row {
        int mode, player;
        float z;
    };
    for (const Row r : {Row{0, 0, 50.5f}, Row{1, 1, 36.5f}, Row{2, 1, 50.5f}, Row{2, 0, 50.5f}}) {
        SCOPED_TRACE(testing::Message() << r.mode << "/" << r.player);
        CGunGame02* game = playing(r.mode);
        spotRay(r.player, 20.0f, 0.0f);
        game->CalGunPos();
        const KfVectorNNGL& a = game->aimDraw[r.player].position;
        EXPECT_FLOAT_EQ(a.z, r.z);
        // On the ray: the same direction from the camera.
        const float k = (r.z - 200.0f) / rec.rayDir[r.player].z;
        // The point is the camera place plus k times the direction. On the plane z = 50.5 the ray
        // has covered 149.5 of its 190 in depth, so x is 20 * 149.5 / 190, about 15.74, and y is
        // 30 - 23.61, about 6.39.
        EXPECT_NEAR(a.x, rec.rayDir[r.player].x * k, 1e-3f);
        EXPECT_NEAR(a.y, 30.0f + rec.rayDir[r.player].y * k, 1e-3f);
    }
    // A failed aim query keeps the last good ray.
    CGunGame02* game = playing(0);
    spotRay(0, 20.0f, 0.0f);
    game->CalGunPos();
    const KfVectorNNGL before = game->aimDraw[0].position;
    rec.ray[0] = false;
    // Wiped so that the checks below prove the point was worked out again from the kept ray and
    // not merely left alone.
    game->aimDraw[0].position = KfVectorPoint(0.0f, 0.0f, 0.0f);
    game->CalGunPos();
    EXPECT_FLOAT_EQ(game->aimDraw[0].position.x, before.x);
    EXPECT_FLOAT_EQ(game->aimDraw[0].position.z, 50.5f);
}

TEST_F(Gun02PlayTest, TheFloorBandIsAbove13AndUpTo6Point2)
{
    CGunGame02* game = playing(0);
    // The upper edge 6.2 belongs to the floor and the lower edge -13 does not.
    EXPECT_TRUE(game->LightShineGround(KfVectorPoint(0.0f, 6.2f, 10.0f)));
    EXPECT_FALSE(game->LightShineGround(KfVectorPoint(0.0f, 6.21f, 10.0f)));
    EXPECT_FALSE(game->LightShineGround(KfVectorPoint(0.0f, -13.0f, 10.0f)));
    EXPECT_TRUE(game->LightShineGround(KfVectorPoint(0.0f, -12.99f, 10.0f)));
}

TEST_F(Gun02PlayTest, SpotlightLooksFollowTheFloorAndTheCabinetsTriggers)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    CGunGame02* game = playing(2);
    // The end of READY switches the game input on.
    input->inputEnabled = 1;
    // Gives the package and resource entries of the newest effect of player p. last() returns null
    // when none was made, so call this only after that player's effect has been created.
    auto look = [&](int p) { return std::make_pair(rec.last(18021 + p)->a, rec.last(18021 + p)->b); };
    // Nothing before the first LOOP frame.
    game->lightCheck[0] = game->lightCheck[1] = 0;
    spotRay(0, 0.0f, 0.0f);
    spotRay(1, 0.0f, 0.0f);
    game->PlaySpotLinghtACR();
    EXPECT_TRUE(rec.made.empty());
    game->lightCheck[0] = game->lightCheck[1] = 1;

    // On the floor, no trigger: look 1.
    game->PlaySpotLinghtACR();
    ASSERT_EQ(rec.count(18021), 1);
    EXPECT_EQ(look(0), std::make_pair(25, 56));
    EXPECT_EQ(look(1), std::make_pair(29, 60));
    EXPECT_EQ(game->spotState[0], 1);
    EXPECT_EQ(rec.last(18021)->z, 10.0f);
    EXPECT_NEAR(rec.last(18021)->y, 0.0f, 1e-3f);
    EXPECT_EQ(rec.last(18021)->layer, 5);
    // Triggers held: player 1 keeps its look, player 2 turns to look 3.
    trigger(0, true);
    trigger(1, true);
    ASSERT_TRUE(game->_trigger(0));
    // Both points are still on the floor. For player 1 the trigger makes no difference there, so
    // no new effect is made; player 2 changes from look 1 to look 3.
    game->PlaySpotLinghtACR();
    EXPECT_EQ(rec.count(18021), 1);
    EXPECT_EQ(rec.count(18022), 2);
    EXPECT_EQ(look(1), std::make_pair(30, 61));
    EXPECT_EQ(game->spotState[1], 3);
    // Off the floor, trigger held: player 1 look 4.
    spotRay(0, 0.0f, 20.0f);
    // y = 20 is above the floor limit of 6.2, so player 1 now takes the look for off the floor
    // with the trigger held.
    game->PlaySpotLinghtACR();
    EXPECT_EQ(look(0), std::make_pair(24, 55));
    EXPECT_EQ(game->spotState[0], 4);
    // Released: player 1 back to the trigger-less look 2; player 2 keeps 3.
    trigger(0, false);
    trigger(1, false);
    game->PlaySpotLinghtACR();
    EXPECT_EQ(look(0), std::make_pair(23, 54));
    EXPECT_EQ(game->spotState[0], 2);
    EXPECT_EQ(rec.count(18022), 2) << "player 2 keeps the trigger look";
    EXPECT_EQ(game->spotState[1], 3);
    // Until its effect ends by itself.
    rec.end(18022);
    // With the old effect gone, player 2's look is chosen afresh from the present state, on the
    // floor without a trigger, which is look 1.
    game->PlaySpotLinghtACR();
    EXPECT_EQ(look(1), std::make_pair(29, 60));
    // A moved spot point moves the playing effect.
    spotRay(1, 5.0f, 0.0f);
    rec.moved.clear();
    game->PlaySpotLinghtACR();
    ASSERT_FALSE(rec.moved.empty());
    EXPECT_NEAR(rec.moved.back().second.x, 5.0f, 1e-3f);
}

// ---------------------------------------------------------------------------
// Combo windows

TEST_F(Gun02PlayTest, TenLitFramesInAQuarterSecondAddACombo)
{
    CGunGame02* game = playing(0);
    const int64_t now = CGunGame02::Now();
    // The window lasts 250 ms. At 249 it is left alone; one millisecond later it closes, and
    // exactly 10 lit frames are enough for a combo.
    game->comboStamp[0] = now - 249;
    game->comboShine[0] = 10.0f;
    game->_comboWindows(now);
    EXPECT_EQ(game->combo[0], 0) << "the window is still open";
    game->_comboWindows(now + 1);
    EXPECT_EQ(game->combo[0], 1);
    EXPECT_EQ(game->comboShine[0], 0.0f);
    EXPECT_EQ(game->comboStamp[0], now + 1);
    // Ten lit frames of 16 ms, then the window closes: a second combo.
    ray(0, 0.0f, 5.0f);
    for (int f = 0; f < 10; f++) {
        game->CheckLightCol(0);
        g02test::clockMs() += 16;
        game->_comboWindows(CGunGame02::Now());
    }
    // The window opened at now + 1. The ten frames bring the clock to now + 160 and this to now +
    // 260, so 259 ms have passed and the window closes with 10 lit frames.
    g02test::clockMs() += 100;
    game->_comboWindows(CGunGame02::Now());
    EXPECT_EQ(game->combo[0], 2);
    // Nine: the window clears the combo and takes its display down.
    ASSERT_EQ(g_pGameUI, ui);
    // The label objects are created here so that the null checks below show they were really taken
    // down.
    if (!ui->comboLabelCrops[0])
        ui->comboLabelCrops[0] = new CCsTextureCrops();
    if (!ui->comboLabelScene[0])
        ui->comboLabelScene[0] = new CellSprite::CScene();
    for (int f = 0; f < 9; f++)
        game->CheckLightCol(0);
    g02test::clockMs() += 250;
    game->_comboWindows(CGunGame02::Now());
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(ui->comboLabelCrops[0], nullptr);
    EXPECT_EQ(ui->comboLabelScene[0], nullptr);
    EXPECT_EQ(game->maxCombo[0], 2);
}

// ---------------------------------------------------------------------------
// The show

TEST_F(Gun02PlayTest, TheLightLevelFollowsTheGaugeSum)
{
    struct Row {
        float sum;
        int from, to;
    };
    // Below 0.3 the level is 0, except that level 1 stays, since 0 and 1 are the pair that take
    // turns. From 0.3 it is 2, and from 0.7 it is 3.
    const Row rows[] = {{0.1f, 2, 0}, {0.1f, 1, 1}, {0.29f, 3, 0}, {0.3f, 0, 2},
                        {0.69f, 1, 2}, {0.7f, 2, 3}, {1.0f, 3, 3}};
    CGunGame02* game = playing(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sum);
        game->InitBGLight(r.from);
        // Halving a float is exact, so the two halves add up to the row's sum again and the edge
        // values 0.3 and 0.7 are tested precisely.
        game->gauge[0] = r.sum / 2.0f;
        game->gauge[1] = r.sum / 2.0f;
        game->_lightLevel();
        EXPECT_EQ(game->bgLightMode, r.to);
        if (r.to != r.from && r.to != 3) {
            EXPECT_EQ(game->bgLightDone[0], 1);
        }
    }
}

TEST_F(Gun02PlayTest, ChasesSwitchOnlyAfter200Frames)
{
    CGunGame02* game = playing(0);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        game->InitBGLight(mode);
        game->lightClock = 199;
        game->UpdateGameLight();
        EXPECT_EQ(game->lightClock, 200u);
        EXPECT_EQ(game->bgLightMode, mode) << "200 does not switch";
        // The clock goes from 200 to 201, which is past the limit, so the other chase of the pair
        // starts and the clock returns to 0.
        game->UpdateGameLight();
        EXPECT_EQ(game->bgLightMode, 1 - mode) << "201 does";
        EXPECT_EQ(game->lightClock, 0u);
        EXPECT_EQ(game->bgLightDone[1 - mode], 1);
    }
    // Level 0's chase: light 1 comes on once light 0 passes frame 71.
    game->InitBGLight(0);
    game->bgLightDone[0] = 1;
    game->bgLightFrames[0] = 71.5f;
    game->UpdateGameLight();
    EXPECT_EQ(game->bgLightDone[1], 1);
    EXPECT_EQ(game->bgLightFrames[1], 1.0f) << "from its start, then a frame on";
    // Level 2 restarts every 400 frames; level 3 runs all three.
    game->InitBGLight(2);
    game->lightClock = 400;
    game->UpdateGameLight();
    EXPECT_EQ(game->lightClock, 0u);
    EXPECT_EQ(game->bgLightDone[0], 1);
    game->InitBGLight(3);
    game->UpdateGameLight();
    EXPECT_EQ(game->bgLightDone[0] + game->bgLightDone[1] + game->bgLightDone[2], 3);
    // Frames wrap to the start past the last frame - 1.
    game->bgLightFrames[2] = g02test::kLightEnd - 1.5f;
    game->InitBGLight(0);
    // One frame on is kLightEnd - 0.5, past kLightEnd - 1, so the frame goes back to 0.
    game->bgLightFrames[2] = g02test::kLightEnd - 1.5f;
    game->UpdateGameLight();
    EXPECT_EQ(game->bgLightFrames[2], 0.0f);
}

TEST_F(Gun02PlayTest, FireworksLaunchByTheirDelaysInShowPhaseTwo)
{
    CGunGame02* game = playing(0);
    game->PlayFireWorks();
    EXPECT_TRUE(rec.made.empty()) << "only in show phase 2";
    game->showPhase = 2;
    const float xs[6] = {-33.703f, -20.361f, -7.019f, 6.323f, 19.665f, 33.007f};
    for (int f = 1; f <= 26; f++) {
        // Firework i waits 5 * i frames, so they start on calls 1, 6, 11, 16, 21 and 26. The 26
        // frames take only 416 ms, too short for the 1000 ms kill to interfere.
        game->PlayFireWorks();
        g02test::clockMs() += 16;
        for (int i = 0; i < 6; i++)
            ASSERT_EQ(rec.count(18013 + i), f >= 5 * i + 1 ? 1 : 0) << "frame " << f << " firework " << i;
    }
    for (int i = 0; i < 6; i++) {
        const g02test::Fx* fx = rec.last(18013 + i);
        EXPECT_NEAR(fx->x, xs[i], 1e-3f);
        EXPECT_FLOAT_EQ(fx->y, -8.032f);
        EXPECT_FLOAT_EQ(fx->z, 50.714f);
        EXPECT_EQ(fx->layer, 15);
        EXPECT_EQ(fx->rotY, 0);
        EXPECT_TRUE(fx->a >= 7 && fx->a <= 9 && fx->b == fx->a + 31);
        // The flag marks a firework still waiting to launch and is cleared when it goes up.
        EXPECT_EQ(game->lightEnabled[i], 0);
    }
    // Each is killed 1000 ms after its launch.
    const int64_t first = game->fireStamp[0];
    g02test::clockMs() = IzTimerCount(first + 1000);
    game->PlayFireWorks();
    EXPECT_TRUE(rec.alive(18013)) << "not at 1000 ms";
    g02test::clockMs() = IzTimerCount(first + 1001);
    game->PlayFireWorks();
    EXPECT_FALSE(rec.alive(18013));
    // No new pattern while one plays, nor before 1500 ms after the last launch.
    EXPECT_EQ(game->lightEnabled[0], 0);
    // All six are now more than 1000 ms old and get killed, but 1400 ms is too early for the next
    // pattern.
    g02test::clockMs() = IzTimerCount(game->fireLastStamp + 1400);
    game->PlayFireWorks();
    for (int i = 0; i < 6; i++)
        EXPECT_FALSE(rec.alive(18013 + i));
    EXPECT_EQ(game->lightEnabled[0], 0);
    g02test::clockMs() = IzTimerCount(game->fireLastStamp + 1501);
    // This call only arms the new pattern. All six flags are still 1 afterwards, even where a
    // delay is 0, so launches begin with a later call.
    game->PlayFireWorks();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(game->lightEnabled[i], 1);
    const float* d = game->lightThresholds;
    // The fixed patterns are recognised by their first and last delays alone. Otherwise the delays
    // must be multiples of 5 from 0 to 30.
    const bool known = (d[0] == 0 && d[5] == 25) || (d[0] == 30 && d[5] == 5) || (d[0] == 5 && d[5] == 5);
    bool random = true;
    for (int i = 0; i < 6; i++)
        random = random && int(d[i]) % 5 == 0 && d[i] >= 0 && d[i] <= 30;
    EXPECT_TRUE(known || random);
}

TEST_F(Gun02PlayTest, ACheerStartsOnTheFifteenthLitFrameAndPlaysOutWhenTheRunBreaks)
{
    CGunGame02* game = playing(0);
    ASSERT_NE(game->cheerA.scene, nullptr);
    game->shine[0] = 1;
    for (int f = 1; f <= 14; f++)
        game->SpectatorCSEUpdate();
    EXPECT_EQ(game->shineRun[0], 14);
    EXPECT_EQ(calls.count(279154), 0);
    game->SpectatorCSEUpdate();
    ASSERT_EQ(calls.count(279154), 1);
    EXPECT_TRUE(calls.started(game->seSlotOwn, 279154)) << "in the game's own slot";
    // It loops between 5 and its end - 5 while the run goes on.
    for (int f = 0; f < 60; f++) {
        game->SpectatorCSEUpdate();
        // The loop turns back at the end minus 5, and the limit here leaves one frame for the step
        // that passes it.
        ASSERT_LE(game->cheerA.GetFrame(), float(g02test::kCheerEnd - 4));
        ASSERT_GE(game->cheerA.GetFrame(), 1.0f);
    }
    EXPECT_EQ(game->cheerB.GetFrame(), game->cheerA.GetFrame()) << "one player: cheer B takes cheer A's frame";
    // The run breaks: it plays out to its end.
    game->shine[0] = 0;
    for (int f = 0; f < 10; f++)
        game->SpectatorCSEUpdate();
    EXPECT_EQ(game->cheerA.GetFrame(), float(g02test::kCheerEnd));
    EXPECT_EQ(game->sparkC.GetFrame(), float(g02test::kSparkEnd)) << "the spark stops";
    EXPECT_EQ(calls.count(279154), 1);
}

// ---------------------------------------------------------------------------
// End show

TEST_F(Gun02PlayTest, TheSuccessShowBringsBothZombiesToTheFront)
{
    CGunGame02* game = playing(0);
    game->showPhase = 2;
    for (int id : {18021, 18001, 18002, 18013, 18018})
        rec.live.push_back(id);
    // Set directly, so the next Main is the first frame of the success phase and does the set-up
    // that endShowSet marks.
    game->phase = game->nextPhase = MG_SUCCESS;
    game->Main();
    EXPECT_EQ(game->endShowSet, 1);
    EXPECT_EQ(game->playerShown[1], 1) << "also in a one-player game";
    for (int z = 0; z < 2; z++) {
        EXPECT_FLOAT_EQ(game->zombieDraw[z].position.y, -9.3f);
        EXPECT_EQ(game->zombieDraw[z].position.x, 0.0f);
        EXPECT_EQ(game->zombieState[z], 0);
        EXPECT_EQ(game->litBy[z], GUN02_NOBODY);
    }
    EXPECT_EQ(game->zombieObj[0]->GetDrawState().motion, data(228));
    EXPECT_EQ(game->zombieObj[1]->GetDrawState().motion, data(209));
    for (int id : {18021, 18001, 18002, 18013, 18018})
        EXPECT_FALSE(rec.alive(id)) << id;
    EXPECT_TRUE(std::find(calls.seStops.begin(), calls.seStops.end(), game->seSlotOwn) != calls.seStops.end());
    ASSERT_EQ(rec.count(18006), 1);
    ASSERT_EQ(rec.count(18005), 1);
    EXPECT_EQ(rec.last(18006)->a, 21);
    EXPECT_EQ(rec.last(18005)->b, 53);
    EXPECT_FLOAT_EQ(rec.last(18005)->y, -9.3f);
    for (int se : {279144, 279148, 279146})
        EXPECT_EQ(calls.count(se), 1) << se;
    CCameraCtrl* cam = game->camera.Get();
    EXPECT_EQ(cam->mode, 0);
    camtest::expectVecNear(cam->restPos, 0, 30, 200);
    camtest::expectVecNear(cam->target, 0, 15, 100);
    // Later frames: the two spotlights at their places, motions held short of the end.
    for (int f = 0; f < 100; f++)
        game->Main();
    // 18001 and 18002 were killed by the set-up and are used again here for the two end
    // spotlights.
    EXPECT_EQ(rec.count(18001), 1);
    EXPECT_FLOAT_EQ(rec.last(18001)->x, -19.0f);
    EXPECT_EQ(rec.last(18001)->a, 26);
    EXPECT_FLOAT_EQ(rec.last(18002)->x, -14.0f);
    EXPECT_EQ(rec.last(18002)->b, 61);
    EXPECT_EQ(game->zombieObj[0]->GetDrawState().frame, g02test::kSuccessEnd - 1.0f);
    EXPECT_EQ(game->zombieObj[1]->GetDrawState().frame, g02test::kSuccessEnd - 3.0f);
    EXPECT_EQ(game->crowdStep, 0);
    EXPECT_EQ(rec.count(18006), 1) << "the set-up runs once";
}

TEST_F(Gun02PlayTest, TheFailureShowTimesItsSoundsToTheEndMotions)
{
    CGunGame02* game = playing(2);
    game->phase = game->nextPhase = MG_FAILED;
    game->Main();
    EXPECT_EQ(calls.count(279145), 1);
    EXPECT_EQ(rec.last(18006)->a, 5);
    EXPECT_EQ(rec.last(18005)->a, 6);
    EXPECT_EQ(game->zombieObj[0]->GetDrawState().motion, data(212));
    EXPECT_EQ(game->zombieObj[1]->GetDrawState().motion, data(187));
    std::vector<std::pair<int, int>> heard;  // frame the motion passed, sound
    for (int f = 0; f < 420; f++) {
        const size_t before = calls.se.size();
        // Read before the step, so the table below lists the frame the motion was leaving when the
        // sound started.
        const float f0 = game->zombieObj[0]->GetDrawState().frame;
        // A different camera mode is forced before each frame, so the check after Main shows the
        // view being set again and not just left over.
        game->camera.Get()->mode = 4;
        game->Main();
        EXPECT_EQ(game->camera.Get()->mode, 0) << "the fixed view every failure frame";
        for (size_t i = before; i < calls.se.size(); i++)
            if (calls.se[i].id >= 279150 && calls.se[i].id <= 279152)
                heard.push_back({int(f0), calls.se[i].id});
    }
    const std::vector<std::pair<int, int>> expected = {{93, 279151},  {148, 279152}, {189, 279152}, {200, 279150},
                                                       {265, 279150}, {295, 279152}, {332, 279150}};
    // Comparing the whole list also proves that nothing plays twice, even though the loop runs
    // well past the last sound at 332 and the motion is then held.
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(game->zombieObj[0]->GetDrawState().frame, g02test::kFailEnd) << "held at the last frame";
    EXPECT_EQ(game->crowdStep, 1);
    // An end motion without length plays no sounds and divides by nothing.
    game->endMotion[0] = nullptr;
    // Just short of 93, where 279151 was heard above, so the silence comes from the missing motion
    // and not from the frame.
    game->zombieObj[0]->SetFrameMotion(92.5f);
    calls.clear();
    game->Main();
    EXPECT_EQ(calls.count(279151), 0);
}

}  // namespace
