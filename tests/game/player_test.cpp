/*
 * Exercises CPlayer through five fixtures, from simulated cabinet input up to the player manager.
 * The shot, state and input fixtures drive whole task trees phase by phase, while the aim and
 * message fixtures mostly call the player directly. Managers are reached through globals such as
 * pCamCtrlMgr, pGunMgr and pFrameRateMgr, so each fixture builds a tree, and deleting its root
 * removes them again. Game-side services are replaced by the links doubles, which record subtitle
 * lines and skip requests and supply the score slot. Where timing matters, the attack queue has to
 * be read between Main and Post.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "model/System/nnsystem.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/io/jvs_host_double.h"
#include "tests/game/player_fixture.h"

namespace {

using pltest::LinksDouble;

// ---------------------------------------------------------------------------
// Shooting frame by frame on recorded gun input through the simulated cabinet

class PlayerShotTest : public guntest::JvsGunTest {
protected:
    // Brings both players to PLAY before a test body starts. The mode is set and both triggers are
    // released before the first frame, so that frame, which takes JOIN to PLAY, fires no shot and
    // leaves the score counters at zero.
    void SetUp() override
    {
        JvsGunTest::SetUp();
        host.currentMode = 8;
        ctx = IzArcadeServerGetSharedContext();
        ASSERT_NE(ctx, nullptr);
        // The context is shared by the process, so the two fields that tests change are kept here
        // and written back in TearDown.
        savedRegion = ctx->sysStatic.region;
        savedDip = ctx->dipswAtStart;
        gun = new_GunMgr(host.root);
        atk = new_AttackColliMgr(host.root);
        for (int p = 0; p < 2; p++)
            players[p] = new CPlayer(host.root, static_cast<signed char>(p));
        aim(0, false, false);
        aim(1, false, false);
        for (CPlayer* pl : players)
            pl->state = PLSTATE_JOIN;
        frame();
        for (CPlayer* pl : players)
            ASSERT_EQ(pl->state, PLSTATE_PLAY);
    }
    void TearDown() override
    {
        // The rate test points this global at a local object, so it is cleared before the tree is
        // deleted and before another test runs frames.
        pFrameRateMgr = nullptr;
        ctx->sysStatic.region = savedRegion;
        ctx->dipswAtStart = savedDip;
        delete host.root;
        host.root = nullptr;
        JvsGunTest::TearDown();
    }
    // A gun aimed inside the screen, trigger and off-screen sensor as given.
    void aim(int p, bool trigger, bool offScreen)
    {
        // The values are only placed on the simulated node. The tasks see them from the next
        // frame(), which runs exchange() first, so call aim() before the frame that is meant to
        // react.
        uint8_t sw = 0;
        if (trigger)
            sw |= VH_JVS_TRIGGER;
        if (offScreen)
            sw |= VH_JVS_OFFSCREEN;
        node().SetSwitch(p, 0, sw);
        node().SetSwitch(p, 1, 0);
        node().SetGun(p, offScreen ? 40000 : 20000, offScreen ? 40000 : 30000);
    }
    // What one frame produced: queued attack requests counted by player, and the output bits left
    // after the last phase.
    struct Frame {
        int shots[2] = {0, 0};
        int probes[2] = {0, 0};
        uint32_t reqBit = 0;
    };
    // One frame of the tree; the attack queue is read after Main, before the
    // collision manager's Post resolves it.
    Frame frame()
    {
        // Input has to arrive before Pre and Main, or the players would act on the previous
        // frame's trigger and position.
        exchange();
        Frame f;
        host.tasks.ExecPre();
        host.tasks.ExecMain();
        for (const CAttackRequest& r : atk->m_Requests) {
            EXPECT_TRUE(r.player == 0 || r.player == 1);
            if (r.type == ATKTYPE_LINE)
                f.shots[r.player]++;
            else if (r.type == ATKTYPE_FICTITIOUS)
                f.probes[r.player]++;
            else
                ADD_FAILURE() << "unexpected request type " << r.type;
            // Each request must carry the data of the player who sent it: vector 3 is compared
            // with that player's camera position and vector 6 with the aim direction, one
            // component each.
            const CPlayer* pl = players[r.player];
            EXPECT_EQ(r.Vec(3).x, pl->cameraPos.x);
            EXPECT_EQ(r.Vec(6).z, pl->aimDir.z);
        }
        host.tasks.ExecDraw();
        host.tasks.ExecPost();
        host.tasks.ExecCleanUp();
        // Read after CleanUp, so it shows the outputs as the complete frame leaves them.
        f.reqBit = jvsMgr.m_ReqBit;
        return f;
    }
    void setRegionDip(int region, uint8_t dip)
    {
        ctx->sysStatic.region = uint8_t(region);
        ctx->dipswAtStart = dip;
    }

    // Members are destroyed in reverse order of declaration, so config and links outlive host and
    // whatever it still runs on destruction.
    guntest::ConfigScope config;
    guntest::GameLinksDouble links;
    testenv::JvsHostDouble host;
    ARCADE_CONTEXT* ctx = nullptr;
    uint8_t savedRegion = 0, savedDip = 0;
    CGunMgr* gun = nullptr;
    CAttackColliMgr* atk = nullptr;
    CPlayer* players[2] = {nullptr, nullptr};
};

// Holds player 0's trigger for 30 frames at three frame scales, while player 1 aims without firing
// to show that probes do not depend on the trigger.
TEST_F(PlayerShotTest, HeldTriggerFiresEveryThreeFramesOfFrameTimeAndProbesEveryTwelve)
{
    // The frame counts are the intervals, 3 for shots and 12 for probes, divided by the scale and
    // rounded up to a whole frame. At scale 2.0 a shot takes 3 / 2 = 1.5, so 2 frames, and a probe
    // 6. At 0.5 they take 6 and 24.
    struct Case {
        float scale;
        int shotEvery;   // frames between shots
        int probeEvery;  // frames between probes
    } cases[] = {{1.0f, 3, 12}, {2.0f, 2, 6}, {0.5f, 6, 24}};
    CFrameRateMgr rate;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        rate.frameScale = c.scale;
        pFrameRateMgr = &rate;
        // Clearing what the previous scale left over makes frame 0 of each case fire both the shot
        // and the probe, which the modulo checks below rely on.
        for (CPlayer* pl : players) {
            pl->shotInterval = 0.0f;
            pl->probeInterval = 0.0f;
        }
        aim(0, true, false);
        aim(1, false, false);
        int shots = 0, probes0 = 0, probes1 = 0;
        for (int n = 0; n < 30; n++) {
            const Frame f = frame();
            EXPECT_EQ(f.shots[0], n % c.shotEvery == 0 ? 1 : 0) << "frame " << n;
            EXPECT_EQ(f.shots[1], 0) << "player 1 does not hold the trigger";
            EXPECT_EQ(f.probes[0], n % c.probeEvery == 0 ? 1 : 0) << "frame " << n;
            EXPECT_EQ(f.probes[1], n % c.probeEvery == 0 ? 1 : 0) << "the probe goes without the trigger";
            // shotThisFrame marks just the frames that send a shot, whereas firedThisFrame stays 1
            // through the frames in between while the trigger is held.
            EXPECT_EQ(players[0]->shotThisFrame, n % c.shotEvery == 0 ? 1 : 0);
            EXPECT_EQ(players[0]->firedThisFrame, 1);
            shots += f.shots[0];
            probes0 += f.probes[0];
            probes1 += f.probes[1];
        }
        // Rounded-up division, because frame 0 counts too. At scale 0.5, shots fall on frames 0,
        // 6, 12, 18 and 24: (30 + 5) / 6 = 5. Probes fall on frames 0 and 24: (30 + 23) / 24 = 2.
        EXPECT_EQ(shots, (30 + c.shotEvery - 1) / c.shotEvery);
        EXPECT_EQ(probes0, (30 + c.probeEvery - 1) / c.probeEvery);
        EXPECT_EQ(probes1, probes0);
        // The frame with the trigger released adds no shot, so the total checked after the loop is
        // exactly the sum of the three cases.
        aim(0, false, false);
        frame();
    }
    EXPECT_EQ(players[0]->shots[0], 10 + 15 + 5) << "every shot is counted in the score slot";
    EXPECT_EQ(players[1]->shots[0], 0);
}

// Takes player 0 off the screen with the trigger still held, while player 1 goes on firing as a
// control.
TEST_F(PlayerShotTest, OffScreenSendsNoShotOrProbeAndDropsTheRecoilBit)
{
    // Without a region and dip switch that permit recoil, the bits would be zero from the start
    // and their disappearance would show nothing.
    setRegionDip(CONFIG_REGION_EXPORT, 4);
    aim(0, true, false);
    aim(1, true, false);
    Frame f = frame();
    EXPECT_EQ(f.shots[0], 1);
    EXPECT_EQ(f.reqBit & (JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2), JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2);
    EXPECT_EQ(players[0]->recoilPulse, 1);
    EXPECT_EQ(players[0]->recoilPulseLeft, 12.0f);
    aim(0, true, true);
    // 24 frames cover eight shot intervals and two probe intervals, so the silence cannot be a
    // matter of waiting for the next one. Player 1's bit is expected in all of them, also between
    // shots: the output follows the held fire, not the single shot.
    for (int n = 0; n < 24; n++) {
        f = frame();
        EXPECT_EQ(f.shots[0], 0) << "frame " << n;
        EXPECT_EQ(f.probes[0], 0) << "frame " << n;
        EXPECT_EQ(f.reqBit & JVS_OUT_RECOIL_P1, 0u) << "frame " << n;
        EXPECT_EQ(players[0]->firedThisFrame, 0);
        EXPECT_EQ(f.reqBit & JVS_OUT_RECOIL_P2, JVS_OUT_RECOIL_P2) << "player 1 keeps firing";
    }
    aim(1, false, false);
    f = frame();
    EXPECT_EQ(f.reqBit & (JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2), 0u);
    // Back on screen the held trigger fires at once (the interval ran out).
    aim(0, true, false);
    f = frame();
    EXPECT_EQ(f.shots[0], 1);
}

// The kick needs both conditions at once. 0xFF has bit 4 set among others and kicks, while 0xFB is
// every bit except 4 and does not, so that one bit decides. Regions 0 and 1 stay quiet even with
// it set.
TEST_F(PlayerShotTest, RecoilBitOnlyInRegionTwoWithDipBitFour)
{
    struct Case {
        int region;
        uint8_t dip;
        bool kick;
    } cases[] = {{2, 4, true}, {2, 0xFF, true}, {2, 0xFB, false}, {0, 4, false}, {1, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << c.region << " dip " << int(c.dip));
        setRegionDip(c.region, c.dip);
        aim(0, true, false);
        aim(1, true, false);
        // Four frames are longer than the three-frame shot interval, so the bits are checked both
        // on frames with a shot and on frames without one.
        for (int n = 0; n < 4; n++) {
            const Frame f = frame();
            EXPECT_EQ(f.reqBit & JVS_OUT_RECOIL_P1, c.kick ? JVS_OUT_RECOIL_P1 : 0u) << "frame " << n;
            EXPECT_EQ(f.reqBit & JVS_OUT_RECOIL_P2, c.kick ? JVS_OUT_RECOIL_P2 : 0u) << "frame " << n;
            EXPECT_EQ(f.reqBit & ~(JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2), 0u) << "no other output is touched";
        }
        // Releasing both triggers must clear the outputs within one frame, which also keeps a kick
        // from leaking into the next case.
        aim(0, false, false);
        aim(1, false, false);
        EXPECT_EQ(frame().reqBit, 0u);
    }
}

// In SELECT the trigger runs on the same three-frame interval but queues nothing for the collision
// manager and leaves the shot count at 0. Player 1, also selecting but not pulling the trigger,
// picks nothing.
TEST_F(PlayerShotTest, SelectStatePicksEveryThreeFramesWithoutAttacks)
{
    players[0]->state = PLSTATE_SELECT;
    players[1]->state = PLSTATE_SELECT;
    aim(0, true, false);
    for (int n = 0; n < 12; n++) {
        const Frame f = frame();
        EXPECT_EQ(f.shots[0] + f.probes[0] + f.shots[1] + f.probes[1], 0) << "frame " << n;
        EXPECT_EQ(players[0]->shotThisFrame, n % 3 == 0 ? 1 : 0) << "frame " << n;
        EXPECT_EQ(players[0]->firedThisFrame, 0) << "a pick is no shot for the recoil";
        EXPECT_EQ(players[1]->shotThisFrame, 0);
        // Starting values that the call cannot legitimately return, so the checks fail if an
        // output is left unwritten.
        unsigned shot = 9, onScreen = 9;
        float x = -1, y = -1;
        players[0]->GetPlayerShot2DPosition(&x, &y, &shot, &onScreen);
        EXPECT_EQ(shot, unsigned(players[0]->shotThisFrame));
        EXPECT_EQ(onScreen, 1u);
        // The position is the gun byte scaled to the range 0 to 1, not a pixel: byte 0 gives 0.0
        // and byte 255 gives 1.0.
        EXPECT_FLOAT_EQ(x, float(gun->input[0].x) / 255.0f);
        EXPECT_FLOAT_EQ(y, float(gun->input[0].y) / 255.0f);
    }
    EXPECT_EQ(players[0]->shots[0], 0);
}

// The mode is looked at in each frame. With the trigger held throughout, mode 1 silences shots and
// probes, and the first frame in mode 5 fires at once without waiting for an interval.
TEST_F(PlayerShotTest, OutsideThePlayModesThePlayerStopsShooting)
{
    host.currentMode = 1;
    aim(0, true, false);
    for (int n = 0; n < 4; n++) {
        const Frame f = frame();
        EXPECT_EQ(f.shots[0] + f.probes[0], 0);
    }
    host.currentMode = 5;
    EXPECT_EQ(frame().shots[0], 1) << "the tutorial shoots";
}

// ---------------------------------------------------------------------------
// The aim ray

class PlayerAimTest : public camtest::CamTest {
protected:
    // Sets up camera 5 with values that expose shortcuts in the projection: the screen centre
    // (300, 250) is not the middle of 640 x 480, and the aspect 1.5 is not 4 / 3.
    void SetUp() override
    {
        camtest::CamTest::SetUp();
        gunRoot = new MlTask(&gunTasks);
        gun = new_GunMgr(gunRoot);
        player = new CPlayer(root_, 0);
        // The focus scale is global to the graphics library. It is saved for TearDown and set to 1
        // because expectedView has no term for it.
        focus = nnGetScreenFocusScale();
        nnSetScreenFocusScale(1.0f);
        cam = camera(5);
        ASSERT_NE(new_CamCtrlMgr(ctrlRoot()), nullptr);
        pCamCtrlMgr->currentCamera = cam;
        const KfVectorNNGL p = camtest::v3(10, 20, 30), t = camtest::v3(40, 10, -50);
        cam->SetPosition(p.x, p.y, p.z);
        cam->SetTarget(t.x, t.y, t.z);
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
        cam->SetRoll(0);
        cam->SetNNFovy(FOVY);
        cam->SetNNAspect(ASPECT);
        // The expected view matrix is worked out from position, target and up vector instead of
        // being read back from the camera, so the comparison does not rest on the camera's own
        // result.
        view = camtest::lookAt(p, t, camtest::v3(0, 1, 0));
        g_CamMgr->GetScreen(5)->SetCenter(CX, CY);
    }
    // A test may already have deleted ctrl or gunRoot and set it to null, and deleting null does
    // nothing. The focus scale is put back so later tests find the value they started with.
    void TearDown() override
    {
        nnSetScreenFocusScale(focus);
        delete ctrl;
        delete gunRoot;
        camtest::CamTest::TearDown();
    }
    // Gives the camera control manager a root of its own, so that a test can remove just that
    // manager.
    MlTask* ctrlRoot()
    {
        ctrl = new MlTask(&ctrlTasks);
        return ctrl;
    }
    // The formula, from the gun bytes, on the 640 x 480 screen row.
    static KfVectorNNGL expectedView(int gx, int gy)
    {
        const float w = 640.0f, h = 480.0f;
        // Gun bytes run from 0 to 255 across the screen, so 255 lands exactly on the far edge: 640
        // or 480.
        const float sx = float(gx) / 255.0f * w, sy = float(gy) / 255.0f * h;
        // Angles count 65536 units to the full turn. FOVY 0x2000 is 8192 units or 45 degrees, and
        // its half, 22.5 degrees, has a tangent of about 0.4142.
        const float t = std::tan(float(FOVY / 2) / 65536.0f * 2.0f * 3.14159265f);
        // Screen y grows downwards and camera y upwards, hence CY - sy, and the camera looks along
        // negative z. For gun (0, 0), x is -300 / (640 / 480 / 1.5) = -337.5, y is 250 and z is
        // -480 / 0.8284, about -579.4, all before normalising.
        return unit((sx - CX) / (w / h / ASPECT), CY - sy, -h / (t * 2.0f));
    }
    // Scales to length 1. The vector must not be zero; the callers here pass a z that is not 0.
    static KfVectorNNGL unit(float x, float y, float z)
    {
        const float l = std::sqrt(x * x + y * y + z * z);
        return camtest::v3(x / l, y / l, z / l);
    }
    // Camera space into the world: the transpose of the view rotation.
    KfVectorNNGL toWorld(const KfVectorNNGL& v) const
    {
        // The matrix is stored by columns, so m[0] to m[2] form the first column and multiplying
        // by columns applies the transpose. For a pure rotation that equals the inverse. The
        // translation in m[12] to m[14] is left out because these are directions.
        return camtest::v3(view.m[0] * v.x + view.m[1] * v.y + view.m[2] * v.z,
                           view.m[4] * v.x + view.m[5] * v.y + view.m[6] * v.z,
                           view.m[8] * v.x + view.m[9] * v.y + view.m[10] * v.z);
    }

    static constexpr int FOVY = 0x2000;
    static constexpr float ASPECT = 1.5f;
    static constexpr float CX = 300.0f, CY = 250.0f;
    // Separate task systems let the gun manager and the camera control be deleted independently of
    // the camera tree that holds the player.
    MlTaskSystem gunTasks, ctrlTasks;
    MlTask* gunRoot = nullptr;
    MlTask* ctrl = nullptr;
    CGunMgr* gun = nullptr;
    CPlayer* player = nullptr;
    HyCamera* cam = nullptr;
    KfMatrixNNGL view;
    float focus = 1.0f;
};

// Compares the five outputs of GetTarget with the formula: v is in camera space, while the aim,
// mirror and double directions and the position are in world space.
TEST_F(PlayerAimTest, AimMirrorAndDoubleDirectionsFollowTheFormula)
{
    // Besides a near-middle reading and two opposite corners, two uneven pairs are used, so that
    // swapped axes or a wrong sign cannot cancel out.
    const int bytes[][2] = {{128, 128}, {0, 0}, {255, 255}, {30, 200}, {240, 17}};
    for (const auto& b : bytes) {
        SCOPED_TRACE(testing::Message() << "gun " << b[0] << "," << b[1]);
        gun->input[0].x = uint8_t(b[0]);
        gun->input[0].y = uint8_t(b[1]);
        KfVectorNNGL pos, aim, mirror, twice, v;
        ASSERT_EQ(player->GetTarget(5, 5, &pos, &aim, &mirror, &twice, &v), 1);
        const KfVectorNNGL e = expectedView(b[0], b[1]);
        camtest::expectVecNear(v, e.x, e.y, e.z);
        const KfVectorNNGL ew = toWorld(e);
        camtest::expectVecNear(aim, ew.x, ew.y, ew.z);
        // The mirrored direction is turned around the view axis: x and y change sign and z is
        // kept, so it still points forwards.
        const KfVectorNNGL em = toWorld(unit(-e.x, -e.y, e.z));
        camtest::expectVecNear(mirror, em.x, em.y, em.z);
        // Doubling x and y before normalising doubles the tangent of the angle from the view axis,
        // not the angle. A tangent of 1 (45 degrees) becomes 2, about 63.4 degrees.
        const KfVectorNNGL ed = toWorld(unit(2 * e.x, 2 * e.y, e.z));
        camtest::expectVecNear(twice, ed.x, ed.y, ed.z);
        camtest::expectVecNear(pos, 10, 20, 30);
    }
    // The frame's own refresh fills the player's vectors the same way.
    gun->input[0].x = 30;
    gun->input[0].y = 200;
    // The refresh is expected even for a player who is OFF, so aimDir is also current for somebody
    // who is not playing.
    player->state = PLSTATE_OFF;
    player->Pre();
    player->Main();
    EXPECT_EQ(player->aimRefreshed, 1);
    const KfVectorNNGL ew = toWorld(expectedView(30, 200));
    camtest::expectVecNear(player->aimDir, ew.x, ew.y, ew.z);
}

// Removes the managers one at a time to fix what GetTarget and the 2D position still deliver
// without them.
TEST_F(PlayerAimTest, WithoutCameraControlTheWorldVectorsAreKept)
{
    // Deleting the root removes the manager and resets its global, as the assertion confirms. The
    // pointer is set to null so that TearDown does not delete it a second time.
    delete ctrl;
    ctrl = nullptr;
    ASSERT_EQ(pCamCtrlMgr, nullptr);
    gun->input[0].x = 0;
    gun->input[0].y = 0;
    // Recognisable values that show whether a failed call wrote anything.
    KfVectorNNGL aim = camtest::v3(7, 7, 7), v = camtest::v3(8, 8, 8), pos = camtest::v3(9, 9, 9);
    // Asking for a world vector fails as a whole: the result is 0 and even v, which could be
    // computed without camera control, stays as it was.
    EXPECT_EQ(player->GetTarget(5, 5, nullptr, &aim, nullptr, nullptr, &v), 0);
    EXPECT_EQ(player->GetTarget(5, 5, &pos, nullptr, nullptr, nullptr, &v), 0);
    camtest::expectVecNear(aim, 7, 7, 7);
    camtest::expectVecNear(v, 8, 8, 8);
    camtest::expectVecNear(pos, 9, 9, 9);
    // With v as the sole output the camera is enough, so the same call succeeds.
    EXPECT_EQ(player->GetTarget(5, 5, nullptr, nullptr, nullptr, nullptr, &v), 1);
    const KfVectorNNGL e = expectedView(0, 0);
    camtest::expectVecNear(v, e.x, e.y, e.z);
    EXPECT_EQ(player->GetTarget(5, 18, nullptr, nullptr, nullptr, nullptr, &v), 0) << "no camera 18";
    // Without a gun manager the gun reads (0, 0) and counts as on screen.
    delete gunRoot;
    gunRoot = nullptr;
    ASSERT_EQ(pGunMgr, nullptr);
    float x = -1, y = -1;
    unsigned shot = 9, on = 9;
    player->GetPlayerShot2DPosition(&x, &y, &shot, &on);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(on, 1u);
}

// ---------------------------------------------------------------------------
// Scores, messages, statistics and lines

class PlayerMessageTest : public ::testing::Test {
protected:
    // Puts player 0 alone into PLAY; player 1 stays OFF until a test changes it. The tests send
    // messages directly and do not run the task tree, so timers such as headshotTimer do not run
    // down between calls.
    void SetUp() override
    {
        root = new MlTask(&tasks);
        for (int p = 0; p < 2; p++)
            players[p] = new CPlayer(root, static_cast<signed char>(p));
        pl = players[0];
        pl->state = PLSTATE_PLAY;
    }
    void TearDown() override { delete root; }

    guntest::ConfigScope config;
    LinksDouble links;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CPlayer* players[2] = {nullptr, nullptr};
    CPlayer* pl = nullptr;
};

TEST_F(PlayerMessageTest, InitialisationFromTheSettings)
{
    EXPECT_EQ(pl->lifeInitial, config->GetLifeInitial());
    EXPECT_EQ(pl->lifeMax, config->GetLifeMax());
    EXPECT_EQ(pl->life, pl->lifeInitial);
    EXPECT_EQ(players[1]->state, PLSTATE_OFF);
    EXPECT_EQ(pl->subWeapons, 3);
    EXPECT_EQ(pl->oneCoin, 1);
    for (int s = 0; s < PLAYER_SLOTS; s++)
        EXPECT_EQ(pl->grades[s], 6);
    // -1 stands for no line chosen yet. It matches no position in a group, so the first choice is
    // not restricted.
    for (int g = 0; g < PLAYER_LINE_GROUPS; g++)
        EXPECT_EQ(pl->lastLine[g], -1);
}

// Sends message 14 with different hit values and compares the points, the streak and all the rows
// of hitKinds after each step.
TEST_F(PlayerMessageTest, HeadshotStreakScoresByRowAndABodyHitResetsIt)
{
    // Value 2 scores by the streak before the hit: 0, 1 and 2 give 120, 150 and 200 in rows 2, 3
    // and 4, and from 3 on it is 280 in row 5. Value 1 counts in row 1 and ends the streak, value
    // 0 counts in row 0 and keeps it, and value 7 changes nothing.
    struct Step {
        int value;
        int points;  // added by this message
        int row;     // hitKinds row counted, -1 none
        int streak;
    } steps[] = {
        {2, 120, 2, 1}, {2, 150, 3, 2}, {2, 200, 4, 3}, {2, 280, 5, 4}, {2, 280, 5, 5},
        {1, 0, 1, 0},   {2, 120, 2, 1}, {0, 0, 0, 1},   {2, 150, 3, 2}, {7, 0, -1, 2},
    };
    int rows[PLAYER_HIT_ROWS] = {};
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        const Step& s = steps[i];
        const int before = pl->score[0];
        pl->SendMessage(14, s.value, 0);
        EXPECT_EQ(pl->score[0] - before, s.points);
        EXPECT_EQ(pl->headshotStreak, s.streak);
        // The test keeps its own count and compares the whole table each time, so a hit that also
        // landed in a wrong row would show.
        if (s.row >= 0)
            rows[s.row]++;
        for (int r = 0; r < PLAYER_HIT_ROWS; r++)
            EXPECT_EQ(pl->hitKinds[r][0], rows[r]) << "row " << r;
    }
    // The timer is at its full 300 after the last headshot; the unknown value 7 that followed did
    // not touch it. A body hit clears it together with the streak.
    EXPECT_EQ(pl->headshotTimer, 300.0f);
    pl->SendMessage(14, 1, 0);
    EXPECT_EQ(pl->headshotTimer, 0.0f);
    // The per-row counts stop at 999 and the streak at 99.
    pl->hitKinds[5][0] = 999;
    // The body hit above set the streak to 0, so the first three messages go to rows 2, 3 and 4
    // and the other 117 to row 5, which is already at its limit.
    for (int n = 0; n < 120; n++)
        pl->SendMessage(14, 2, 0);
    EXPECT_EQ(pl->hitKinds[5][0], 999);
    EXPECT_EQ(pl->headshotStreak, 99);
}

// Follows one running score through the item, life and stock messages, so the order matters: each
// expected value builds on the ones before it.
TEST_F(PlayerMessageTest, ItemLifeAndStockMessages)
{
    pl->SendMessage(1, 6, 0);
    EXPECT_EQ(pl->score[0], 2000);
    EXPECT_EQ(pl->items[6], 1);
    pl->SendMessage(1, 8, 0);
    EXPECT_EQ(pl->score[0], 2000) << "item 8 is worth nothing";
    EXPECT_EQ(pl->items[8], 1);
    // Item numbers 0 to 8 are valid; 9 and -1 are the first values beyond either end.
    pl->SendMessage(1, 9, 0);
    pl->SendMessage(1, -1, 0);
    EXPECT_EQ(pl->score[0], 2000) << "item numbers outside the table are ignored";

    pl->life = pl->lifeMax - 1;
    pl->SendMessage(2, 0, 0);
    EXPECT_EQ(pl->life, pl->lifeMax);
    EXPECT_EQ(pl->score[0], 2000) << "a life below the maximum is worth no points";
    pl->SendMessage(2, 0, 0);
    EXPECT_EQ(pl->life, pl->lifeMax);
    EXPECT_EQ(pl->score[0], 3000) << "at full life the item scores 1000";
    pl->life = pl->lifeMax - 1;
    pl->SendMessage(3, 0, 0);
    EXPECT_EQ(pl->life, pl->lifeMax);
    EXPECT_EQ(pl->score[0], 3000);

    // Message 4 adds one to the stock up to 5. A further one turns into 500 points, from 3000 to
    // 3500.
    pl->subWeapons = 4;
    pl->SendMessage(4, 0, 0);
    EXPECT_EQ(pl->subWeapons, 5);
    EXPECT_EQ(pl->score[0], 3000);
    pl->SendMessage(4, 0, 0);
    EXPECT_EQ(pl->subWeapons, 5) << "the stock never exceeds 5";
    EXPECT_EQ(pl->score[0], 3500);
    // Message 5 raises the stock to 3 but does not lower a larger one: 1 becomes 3, while 4 stays
    // 4.
    pl->subWeapons = 1;
    pl->SendMessage(5, 0, 0);
    EXPECT_EQ(pl->subWeapons, 3) << "refilled to the start stock";
    pl->subWeapons = 4;
    pl->SendMessage(5, 0, 0);
    EXPECT_EQ(pl->subWeapons, 4);

    pl->SendMessage(9, 0, 0);
    pl->SendMessage(10, 0, 0);
    pl->SendMessage(10, 0, 0);
    pl->SendMessage(11, 0, 0);
    // Message 15 takes the slot first and the grade second, so slot 3 gets grade 2. Slot 7 lies
    // outside the table and must be ignored.
    pl->SendMessage(15, 3, 2);
    pl->SendMessage(15, 7, 2);
    EXPECT_EQ(pl->hits[0], 1);
    EXPECT_EQ(pl->countB[0], 2);
    EXPECT_EQ(pl->countC[0], 1);
    EXPECT_EQ(pl->grades[3], 2);
}

TEST_F(PlayerMessageTest, ContinueMessagesAndTheScoreLimit)
{
    // Messages 12 and 13 move a player to state 8 from states 10 and 11. The other starting
    // states, 8 included, must come out unchanged.
    struct Case {
        int state, type, after;
    } cases[] = {{10, 12, 8}, {11, 12, 8}, {10, 13, 8}, {11, 13, 8}, {3, 12, 3}, {9, 13, 9}, {8, 12, 8}};
    for (const Case& c : cases) {
        pl->state = c.state;
        pl->SendMessage(c.type, 0, 0);
        EXPECT_EQ(pl->state, c.after) << "state " << c.state << " message " << c.type;
    }
    pl->state = PLSTATE_PLAY;
    // 9999000 + 5000 would be 10004000, so the score stops at 9999999, and the item sent
    // afterwards cannot push it further.
    pl->SendMessage(0, 9999000, 0);
    pl->SendMessage(0, 5000, 0);
    EXPECT_EQ(pl->score[0], 9999999);
    pl->SendMessage(1, 7, 0);
    EXPECT_EQ(pl->score[0], 9999999);
}

// The statistics arrays hold one entry per slot, and the links double's row selects the one that
// messages count in.
TEST_F(PlayerMessageTest, StatisticsGoToTheGameManagersScoreSlot)
{
    links.row = 3;
    pl->SendMessage(0, 50, 0);
    pl->SendMessage(9, 0, 0);
    EXPECT_EQ(pl->score[3], 50);
    EXPECT_EQ(pl->hits[3], 1);
    EXPECT_EQ(pl->score[0], 0);
    // Type 0 reads the current slot, which is 3 here; type 9 reads the slot given as index. Both
    // therefore find the same 50.
    EXPECT_EQ(pl->GetPlayerParam(0, 0, 0), 50);
    EXPECT_EQ(pl->GetPlayerParam(9, 3, 0), 50);
    links.row = 12;
    pl->SendMessage(0, 7, 0);
    EXPECT_EQ(pl->score[0], 7) << "a row outside the slot table counts in slot 0";
}

TEST_F(PlayerMessageTest, GetPlayerParamReadsEveryTypeAndNothingInStateZero)
{
    links.row = 1;
    // The fill values name their source: the thousands tell the array and the last digit the slot,
    // while hitKinds uses 100 times the row plus the slot. A wrong lookup shows in the number
    // itself.
    for (int s = 0; s < PLAYER_SLOTS; s++) {
        pl->score[s] = 1000 + s;
        pl->shots[s] = 2000 + s;
        pl->hits[s] = 3000 + s;
        pl->countB[s] = 4000 + s;
        pl->countC[s] = 5000 + s;
        pl->countD[s] = 6000 + s;
        pl->grades[s] = 7000 + s;
        for (int r = 0; r < PLAYER_HIT_ROWS; r++)
            pl->hitKinds[r][s] = 100 * r + s;
    }
    for (int i = 0; i < PLAYER_ITEMS; i++)
        pl->items[i] = 8000 + i;
    pl->life = 4;
    pl->subWeapons = 2;
    struct Case {
        // With row 1 as the current slot, types 0 and 3 to 8 read slot 1, and types 9 to 16 take
        // the slot as index. Type 8 with index 4 gives 401, row 4 in slot 1; type 15 with index 6
        // and row 3 gives 306. The last entries go past a type, slot, row or item limit and read
        // 0.
        int type, index, row, want;
    } cases[] = {
        {0, 0, 0, 1001}, {1, 0, 0, 4},     {2, 0, 0, 2},      {3, 0, 0, 2001},  {4, 0, 0, 3001},  {5, 0, 0, 4001},
        {6, 0, 0, 5001}, {7, 0, 0, 6001},  {8, 4, 0, 401},    {9, 5, 0, 1005},  {10, 5, 0, 2005}, {11, 5, 0, 3005},
        {12, 5, 0, 4005}, {13, 5, 0, 5005}, {14, 5, 0, 6005}, {15, 6, 3, 306},  {16, 2, 0, 7002}, {17, 8, 0, 8008},
        {18, 0, 0, 0},   {9, 7, 0, 0},     {15, 0, 6, 0},     {17, 9, 0, 0},    {8, 6, 0, 0},     {-1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pl->GetPlayerParam(c.type, c.index, c.row), c.want)
            << "type " << c.type << " index " << c.index << " row " << c.row;
    // The same queries again without changing the data, so the zeros can come from the state
    // alone.
    pl->state = PLSTATE_OFF;
    for (const Case& c : cases)
        EXPECT_EQ(pl->GetPlayerParam(c.type, c.index, c.row), 0) << "state 0, type " << c.type;
}

// Type 10 speaks just at life 2 and 1, with different texts for the two players. Higher values, 0
// and negative values stay silent.
TEST_F(PlayerMessageTest, DamageLineByLifeLeft)
{
    struct Case {
        int player, life, text;  // -1: no line
    } cases[] = {{0, 5, -1}, {0, 3, -1}, {0, 2, 34}, {0, 1, 32}, {0, 0, -1},
                 {1, 3, -1}, {1, 2, 35}, {1, 1, 36}, {1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " life " << c.life);
        // A busy first entry would make the next line be dropped, so the queue is emptied before
        // each case.
        links.clearQueue();
        CPlayer* p = players[c.player];
        p->state = PLSTATE_PLAY;
        p->life = c.life;
        p->TalkPlayer(10);
        if (c.text < 0) {
            EXPECT_EQ(links.queue[0].inUse, 0);
            EXPECT_TRUE(links.shown.empty());
        } else {
            EXPECT_EQ(links.queue[0].inUse, 1);
            EXPECT_EQ(links.queue[0].text, c.text);
            EXPECT_EQ(links.queue[0].delay, 0);
            EXPECT_EQ(links.queue[0].voice, 0);
            EXPECT_EQ(links.queue[0].time, 60.0f);
            EXPECT_EQ(links.queue[0].styleFlag, 1);
            EXPECT_EQ(links.queue[0].styleValue, links.style[1]);
            EXPECT_EQ(links.shown, std::vector<int>{0}) << "a line without delay is shown at once";
        }
    }
}

TEST_F(PlayerMessageTest, LineGroupsNeverRepeatTheirLastChoice)
{
    struct Group {
        // first0 and first1 are the first text of the group for player 0 and player 1, and n is
        // its length. Type 1 gives player 0 the texts 6 to 9 and player 1 the texts 14 to 17.
        int type, first0, first1, n, delay;
    } groups[] = {{0, 0, 3, 3, 0}, {1, 6, 14, 4, 0}, {2, 10, 18, 4, 0}, {3, 22, 25, 3, 30}, {4, 28, 30, 2, 30}};
    for (int p = 0; p < 2; p++) {
        players[p]->state = PLSTATE_PLAY;
        for (const Group& g : groups) {
            SCOPED_TRACE(testing::Message() << "player " << p << " type " << g.type);
            std::set<int> seen;
            int last = -1;
            // Sixty calls give each line of the group ample chance to come up, which seen checks
            // afterwards. In the two-line group the rule against repeats forces strict
            // alternation.
            for (int n = 0; n < 60; n++) {
                // Also empties the shown list, which is why its size can be compared with 1 or 0
                // after a single call.
                links.clearQueue();
                players[p]->TalkPlayer(g.type);
                ASSERT_EQ(links.queue[0].inUse, 1);
                const int text = links.queue[0].text;
                const int first = p == 0 ? g.first0 : g.first1;
                ASSERT_GE(text, first);
                ASSERT_LT(text, first + g.n);
                EXPECT_NE(text, last) << "call " << n;
                EXPECT_EQ(links.queue[0].delay, g.delay);
                EXPECT_EQ(links.shown.size(), g.delay == 0 ? 1u : 0u) << "a delayed line waits for the manager";
                last = text;
                seen.insert(text);
            }
            EXPECT_EQ(int(seen.size()), g.n) << "every line of the group is used";
        }
    }
}

TEST_F(PlayerMessageTest, BossLinesResetTheBossGroupAndUseTheirStyle)
{
    const int types[] = {5, 7, 8, 9};
    for (int t : types) {
        links.clearQueue();
        // Starts from the other choice, so the 0 expected below must have been written by the boss
        // line.
        pl->lastLine[4] = 1;
        pl->TalkPlayer(t);
        EXPECT_EQ(links.queue[0].text, 28) << "type " << t;
        EXPECT_EQ(pl->lastLine[4], 0);
        // With the last choice 0 the two-line group must choose its other line.
        links.clearQueue();
        pl->TalkPlayer(4);
        EXPECT_EQ(links.queue[0].text, 29);
    }
    links.clearQueue();
    players[1]->state = PLSTATE_PLAY;
    // Type 6 has a text of its own, 78, in the other style, yet it sets the boss group's last
    // choice to 0 as well.
    players[1]->TalkPlayer(6);
    EXPECT_EQ(links.queue[0].text, 78);
    EXPECT_EQ(links.queue[0].styleFlag, 0);
    EXPECT_EQ(links.queue[0].styleValue, links.style[0]);
    EXPECT_EQ(players[1]->lastLine[4], 0);
}

// A dropped line must leave no trace: no queue entry, nothing shown, and lastLine still -1, so it
// does not restrict the next choice.
TEST_F(PlayerMessageTest, LinesAreDroppedWhenTheQueueIsBusyOrTheyMayNotBeSaid)
{
    // A full queue (its first entry busy) drops the line and keeps the choice.
    for (PlayerSubTitleEntry& e : links.queue)
        e.inUse = 1;
    // A marker value that shows whether the call overwrote an entry of the full queue.
    links.queue[9].text = -5;
    pl->TalkPlayer(1);
    EXPECT_EQ(pl->lastLine[1], -1);
    EXPECT_EQ(links.queue[9].text, -5);
    EXPECT_TRUE(links.shown.empty());
    // Only the first entry busy: still nothing.
    links.clearQueue();
    // The first entry alone decides whether the queue is busy; the free entries behind it are not
    // used.
    links.queue[0].inUse = 1;
    pl->TalkPlayer(1);
    EXPECT_EQ(links.queue[1].inUse, 0);
    // States outside play and types beyond 10 say nothing.
    links.clearQueue();
    const int states[] = {0, 8, 9, 10, 11};
    for (int s : states) {
        pl->state = s;
        pl->TalkPlayer(0);
    }
    pl->state = PLSTATE_PLAY;
    pl->TalkPlayer(11);
    pl->TalkPlayer(-1);
    // One check covers all the calls above, because the queue was not emptied in between.
    EXPECT_EQ(links.queue[0].inUse, 0);
    // Without a subtitle manager nothing happens either.
    links.noManager = true;
    pl->TalkPlayer(0);
    EXPECT_EQ(pl->lastLine[0], -1);
}

// ---------------------------------------------------------------------------
// States with the player manager

class PlayerStateTest : public ::testing::Test {
protected:
    // The manager creates the players itself, so this fixture takes them from it. Tests set a
    // state by hand and let whole frames carry it on.
    void SetUp() override
    {
        host.currentMode = 8;
        mgr = new_PlayerMgr(host.root);
        ASSERT_EQ(pPlayerMgr, mgr);
        p0 = mgr->players[0];
        p1 = mgr->players[1];
    }
    void TearDown() override
    {
        delete host.root;
        host.root = nullptr;
    }
    void frame() { host.frame(); }

    guntest::ConfigScope config;
    LinksDouble links;
    testenv::JvsHostDouble host;
    CPlayerMgr* mgr = nullptr;
    CPlayer* p0 = nullptr;
    CPlayer* p1 = nullptr;
};

// Covers the three ways out of JOIN: PLAY by default, HOLD while holdOn is set and SELECT while
// selectOn is set.
TEST_F(PlayerStateTest, JoinGoesToPlayOrToTheManagersModeWithinTheFrame)
{
    // Life and stock are emptied first, so the values checked after the frame must come from the
    // join.
    p0->life = 0;
    p0->subWeapons = 0;
    p0->state = PLSTATE_JOIN;
    frame();
    EXPECT_EQ(p0->state, PLSTATE_PLAY);
    EXPECT_EQ(p0->joined, 1);
    EXPECT_EQ(p0->life, p0->lifeInitial);
    EXPECT_EQ(p0->subWeapons, 3);
    EXPECT_EQ(p0->damageCooldown, 180.0f);
    EXPECT_EQ(p1->state, PLSTATE_OFF);

    mgr->holdOn = 1;
    p1->state = PLSTATE_JOIN;
    frame();
    EXPECT_EQ(p1->state, PLSTATE_HOLD);
    mgr->holdOn = 0;
    mgr->selectOn = 1;
    p1->state = PLSTATE_JOIN;
    frame();
    EXPECT_EQ(p1->state, PLSTATE_SELECT);
    // The cool-down still reads 180 after the joining frame, and the two frames since then took
    // one each.
    EXPECT_EQ(p0->damageCooldown, 178.0f) << "the cool-down runs down by the frame";
}

// Mode 2 is not a play mode: the manager switches holdOn on by itself and takes both players out
// of PLAY in the same frame.
TEST_F(PlayerStateTest, PlayOutsideTheGameModesHoldsThePlayers)
{
    p0->state = PLSTATE_JOIN;
    p1->state = PLSTATE_JOIN;
    frame();
    host.currentMode = 2;
    frame();
    EXPECT_EQ(mgr->holdOn, 1);
    EXPECT_EQ(p0->state, PLSTATE_HOLD);
    EXPECT_EQ(p1->state, PLSTATE_HOLD);
}

// While the partner plays, a player who enters the continue is put OUT and loses oneCoin. Once the
// partner enters as well, both go into the continue.
TEST_F(PlayerStateTest, ContinueEntryWaitsForThePartnerOrStartsTheContinue)
{
    p0->state = PLSTATE_CONTINUE_ENTRY;
    p1->state = PLSTATE_PLAY;
    frame();
    EXPECT_EQ(p0->state, PLSTATE_OUT);
    EXPECT_EQ(p0->oneCoin, 0);
    EXPECT_EQ(p1->oneCoin, 1);
    p1->state = PLSTATE_CONTINUE_ENTRY;
    frame();
    EXPECT_EQ(p1->state, PLSTATE_CONTINUE) << "10 and then 11 within the frame";
    EXPECT_EQ(p0->state, PLSTATE_CONTINUE_START) << "moved by the manager's continue check";
    // Player 0 was left at CONTINUE_START by the previous frame, so one more frame is needed to
    // catch up with the partner.
    frame();
    EXPECT_EQ(p0->state, PLSTATE_CONTINUE);
    p0->SendMessage(12, 0, 0);
    EXPECT_EQ(p0->state, PLSTATE_CONTINUE_ENTRY);
}

TEST_F(PlayerStateTest, SkippableHoldAsksTheInterpreterEveryThirdFrame)
{
    p0->state = PLSTATE_HOLD;
    frame();
    EXPECT_EQ(links.skips, 0) << "not skippable";
    mgr->holdSkippable = 1;
    for (int n = 0; n < 8; n++) {
        frame();
        EXPECT_EQ(links.skips, n / 3 + 1) << "frame " << n;
        // The countdown restarts at 3 and loses one within the same frame, so it reads 2, 1, 0 and
        // then 2 again. Skips go up on frames 0, 3 and 6.
        EXPECT_EQ(p0->skipCountdown, 2 - n % 3) << "frame " << n;
    }
    EXPECT_EQ(p1->skipCountdown, 0) << "a player out of the hold asks nothing";
    // The countdown stands at 1 after frame 7. It reaches 0 in the next two frames, but a hold
    // that may not be skipped makes no fourth request.
    mgr->holdSkippable = 0;
    frame();
    frame();
    EXPECT_EQ(p0->skipCountdown, 0);
    EXPECT_EQ(links.skips, 3);
}

}  // namespace

namespace {

// The players' input steps under the manager's catch, push-down and throw,
// with a gun manager whose readings the test writes (it is not run).
class PlayerInputTest : public ::testing::Test {
protected:
    // The gun manager sits in a task system that is not run, so readings written by a test stay in
    // place frame after frame until it changes them.
    void SetUp() override
    {
        host.currentMode = 8;
        gunRoot = new MlTask(&gunTasks);
        gun = new_GunMgr(gunRoot);
        atk = new_AttackColliMgr(host.root);
        mgr = new_PlayerMgr(host.root);
        p0 = mgr->players[0];
        p0->state = PLSTATE_JOIN;
        host.frame();
        ASSERT_EQ(p0->state, PLSTATE_PLAY);
        gun->input[0].x = gun->input[0].y = 128;
        // Removes what the joining frame queued, and the cleared probe interval lets the first
        // frame of a test send a probe at once.
        atk->m_Requests.clear();
        p0->probeInterval = 0.0f;
    }
    void TearDown() override
    {
        // Put back before the trees are deleted, so that nothing run by the deletion goes through
        // a table that was local to a test.
        PlayerMgrGame = &PlayerMgrGameBase;
        delete host.root;
        host.root = nullptr;
        delete gunRoot;
    }
    // One frame; the attack requests of player 0 queued in it by type.
    std::vector<int> frame()
    {
        // The types are gathered after Main, while the requests are still queued, and in queue
        // order. The comparisons therefore also check that the shot comes before the probe.
        host.tasks.ExecPre();
        host.tasks.ExecMain();
        std::vector<int> types;
        for (const CAttackRequest& r : atk->m_Requests)
            if (r.player == 0)
                types.push_back(r.type);
        host.tasks.ExecDraw();
        host.tasks.ExecPost();
        host.tasks.ExecCleanUp();
        return types;
    }

    guntest::ConfigScope config;
    LinksDouble links;
    testenv::JvsHostDouble host;
    MlTaskSystem gunTasks;
    MlTask* gunRoot = nullptr;
    CGunMgr* gun = nullptr;
    CAttackColliMgr* atk = nullptr;
    CPlayerMgr* mgr = nullptr;
    CPlayer* p0 = nullptr;
};

TEST_F(PlayerInputTest, CatchStopsTheProbeAndFeedsSwingsToTheGauge)
{
    gun->input[0].trigger = 1;
    EXPECT_EQ(frame(), (std::vector<int>{ATKTYPE_LINE, ATKTYPE_FICTITIOUS}));
    mgr->catching = 1;
    mgr->swingAccepted = 1;
    mgr->gauge = mgr->gaugeMax = 10.0f;
    // With both intervals cleared, shot and probe are due at once, so a missing probe can only be
    // the effect of the catch.
    p0->probeInterval = 0.0f;
    p0->shotInterval = 0.0f;
    gun->input[0].swing = 1;
    gun->input[0].swingStrength = 0.5f;
    EXPECT_EQ(frame(), (std::vector<int>{ATKTYPE_LINE})) << "shots go on, the probe waits";
    // A swing weighs what the difficulty says: one player at level index 8
    // without a game manager, 1.2.
    EXPECT_FLOAT_EQ(mgr->gauge, 10.0f - 0.5f * 1.2f);
    EXPECT_FLOAT_EQ(mgr->swingTotal[0], 0.5f * 1.2f);
    EXPECT_EQ(p0->swingTimer, 5.0f) << "6 frames from the swing, one already run down in Post";
    // The swing reading is still set, so this frame takes another 0.5 * 1.2 = 0.6 from the gauge:
    // 10 to 9.4 in the first frame, 8.8 now. Only the timer ignores the repeat and runs on from 5
    // to 4.
    frame();
    EXPECT_EQ(p0->swingTimer, 4.0f) << "a swing while the timer runs does not restart it";
    EXPECT_FLOAT_EQ(mgr->gauge, 10.0f - 2.0f * 0.5f * 1.2f);
    mgr->catching = 0;
    gun->input[0].trigger = 0;
    frame();
    EXPECT_FLOAT_EQ(mgr->gauge, 10.0f - 2.0f * 0.5f * 1.2f) << "no swing outside a catch or push-down";
    EXPECT_EQ(frame(), std::vector<int>{}) << "the probe interval did not run while caught";
}

TEST_F(PlayerInputTest, AThrowWithoutGraceStopsShotsAndProbes)
{
    // An enemy keeps throwing, so the manager keeps the throw on.
    PlayerMgrLinks mgrLinks = {};
    // The rest of the table stays zero-initialised; this is the one link the test supplies.
    mgrLinks.countThrowing = [] { return 1; };
    PlayerMgrGame = &mgrLinks;
    gun->input[0].trigger = 1;
    mgr->thrown = 1;
    mgr->throwGrace = 0;
    EXPECT_EQ(mgr->IsThrowShotDisable(), 1);
    // Four frames exceed the three-frame shot interval, so a shot would have come up by now if the
    // throw did not block it.
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(frame(), std::vector<int>{}) << "frame " << n;
    EXPECT_EQ(p0->firedThisFrame, 0);
    // During the grace time shots and probes are let through again, and both come in the very
    // first frame.
    mgr->throwGrace = 1;
    mgr->throwGraceLeft = 10.0f;
    EXPECT_EQ(frame(), (std::vector<int>{ATKTYPE_LINE, ATKTYPE_FICTITIOUS}));
    // mgrLinks is local to this test, so the global must stop pointing at it before the test
    // returns.
    PlayerMgrGame = &PlayerMgrGameBase;
}

TEST_F(PlayerInputTest, ChargingHoldsFireAndStartHoldsTheSkipCountdown)
{
    gun->input[0].trigger = 1;
    gun->input[0].subWeaponButton = 1;
    EXPECT_EQ(frame(), (std::vector<int>{ATKTYPE_LINE, ATKTYPE_FICTITIOUS})) << "the press frame still fires";
    EXPECT_EQ(p0->throwMode, 1);
    // Clearing the intervals leaves the charge as the one reason for the empty frame.
    p0->shotInterval = p0->probeInterval = 0.0f;
    EXPECT_EQ(frame(), std::vector<int>{}) << "no shot and no probe while charging";

    // Changes the player's state at once, without a frame. It also makes the hold skippable, as
    // the request in the next frame shows.
    mgr->SetHoldMode(1);
    ASSERT_EQ(p0->state, PLSTATE_HOLD);
    gun->input[0].start = 1;
    frame();
    EXPECT_EQ(links.skips, 1);
    // Five frames are more than a whole three-frame cycle, so a countdown that kept running would
    // have asked again. It stays at the full 3 until START is released, and then drops to 2.
    for (int n = 0; n < 5; n++)
        frame();
    EXPECT_EQ(links.skips, 1) << "START held keeps the countdown";
    EXPECT_EQ(p0->skipCountdown, 3);
    gun->input[0].start = 0;
    frame();
    EXPECT_EQ(p0->skipCountdown, 2);
}

}  // namespace
