// The camera set (start values, the 2-D layer screens, a second init, the
// scene view matrix) and the mini-game camera control with its shared owner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/pedalgames/shared_pointer.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_layer.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_screen.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/cam_fixture.h"

namespace {

using camtest::expectMatrixNear;
using camtest::expectVecNear;
using camtest::lookAt;
using camtest::v3;

// Exercises the camera set behind g_CamMgr and the CCameraCtrl that drives its camera 5. Each test
// starts from the set and task root made by the fixture, changes plain fields or camera values,
// and reads the result back from the cameras or from GetCameraMatrix. The controller tests choose
// a mode, call Draw once per frame and compare the pose with a reference worked out in the test.
// The motions come from a bank loaded in SetUp and outlive the controllers, which is how the tests
// can see their frame rewound.
const int CAM_BANK = 201;

class CamMgrTest : public camtest::CamTest {};

TEST_F(CamMgrTest, InitGivesEveryCameraAndScreenItsStartValues) {
    for (int i = 0; i < CAMMGR_CAMERA_COUNT; i++) {
        SCOPED_TRACE(i);
        HyCamera* c = camera(i);
        ASSERT_NE(c, nullptr);
        // The slot array holds the cameras first and the screens from index 18 on, so camera i and
        // screen i sit 18 slots apart.
        EXPECT_EQ(g_CamMgr->slot[i], c);
        expectVecNear(*c->GetPosition(), 0, 1, 10, 0);
        expectVecNear(*c->GetTarget(), 0, 0, 0, 0);
        // Roll 0 levels the up vector (0, 1, 0) square to the line of sight.
        const KfVectorNNGL* up = c->GetUpVector();
        EXPECT_NEAR(up->x, 0, 1e-6f);
        // This is the dot product of up with the line of sight (0, -1, -10), which must be zero.
        // Up is therefore about (0, 0.995, -0.0995), the reason its y is only checked to be above
        // 0.99.
        EXPECT_NEAR(up->y * -1 + up->z * -10, 0, 1e-5f);
        EXPECT_GT(up->y, 0.99f);
        EXPECT_EQ(c->GetRoll(), 0);
        EXPECT_EQ(c->GetNNFovy(), 8191);
        EXPECT_FLOAT_EQ(c->GetNNAspect(), 640.0f / 480.0f);
        EXPECT_EQ(c->GetNNZNear(), 1.0f);
        EXPECT_EQ(c->GetNNZFar(), 10000.0f);
        HyScreen* s = g_CamMgr->GetScreen(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(g_CamMgr->slot[18 + i], s);
        float l, t, r, b, cx, cy;
        s->GetRect(&l, &t, &r, &b);
        s->GetCenter(&cx, &cy);
        // Screens 14 to 16 are the 2-D layers, whose size can come from the sprite resolution
        // function, so the next test covers them.
        if (i < 14 || i > 16) {
            EXPECT_EQ(r, 640.0f);
            EXPECT_EQ(b, 480.0f);
            EXPECT_EQ(cx, 320.0f);
            EXPECT_EQ(cy, 240.0f);
        }
    }
}

// Both sizes are odd so that the centre shows how it is halved: 1361 / 2 gives 680 and 767 / 2
// gives 383, without the .5.
int layoutSize(unsigned* w, unsigned* h) {
    *w = 1361;
    *h = 767;
    return 3;
}

TEST_F(CamMgrTest, TwoDLayerScreensTakeTheSpriteResolutionShownOverTheWholeScreen) {
    // The fixture has already made a set, and a second init would keep it, so it has to go before
    // the new resolution can take effect.
    CamMgrExit();
    EXPECT_EQ(g_CamMgr, nullptr);
    CamLayer_SetSpriteResolutionFunc(layoutSize);
    CamMgrInit();
    // Cleared straight after init so that the function does not carry over into later tests; the
    // screens keep the size they have taken.
    CamLayer_SetSpriteResolutionFunc(nullptr);
    ASSERT_NE(g_CamMgr, nullptr);
    for (int i = 14; i <= 16; i++) {
        SCOPED_TRACE(i);
        HyScreen* s = g_CamMgr->GetScreen(i);
        float l, t, r, b, cx, cy, dl, dt, dr, db;
        s->GetRect(&l, &t, &r, &b);
        s->GetCenter(&cx, &cy);
        s->GetDispRect(&dl, &dt, &dr, &db);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(t, 0.0f);
        EXPECT_EQ(r, 1361.0f);
        EXPECT_EQ(b, 767.0f);
        EXPECT_EQ(cx, 680.0f) << "integer halves";
        EXPECT_EQ(cy, 383.0f);
        // The display rectangle stays at 640 x 480 while the screen's own rectangle is 1361 x 767,
        // which stretches the layout over the whole screen.
        EXPECT_EQ(dr, 640.0f);
        EXPECT_EQ(db, 480.0f);
    }
}

TEST_F(CamMgrTest, SecondInitKeepsTheSetAndItsCameraStates) {
    CCamMgr* first = g_CamMgr;
    camera(3)->SetPosition(7, 8, 9);
    camera(3)->SetNNFovy(1234);
    // Position and field of view were moved off their start values first, so an init that reset
    // the cameras would show here.
    CamMgrInit();
    EXPECT_EQ(g_CamMgr, first);
    expectVecNear(*camera(3)->GetPosition(), 7, 8, 9, 0);
    EXPECT_EQ(camera(3)->GetNNFovy(), 1234);
}

TEST_F(CamMgrTest, CameraMatrixIsTheCurrentCameraOfTheControlManagerAndItsInverse) {
    KfMatrixNNGL m;
    GetCameraMatrix(&m);
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    // Without a control manager the result is the unit matrix, and the tolerance of 0 asks for it
    // exactly.
    expectMatrixNear(m, unit, 0) ;

    CCamCtrlMgr* mgr = new_CamCtrlMgr(root_);
    ASSERT_NE(mgr, nullptr);
    KfVectorNNGL p = v3(4, 5, 6), t = v3(-1, 2, -3), u = v3(0, 1, 0);
    ASSERT_EQ(mgr->SetFixPosition(&p, &t, &u), 1);
    GetCameraMatrix(&m);
    expectMatrixNear(m, lookAt(p, t, u));
    // Assigning currentCamera is enough to switch views: the next GetCameraMatrix reads camera 4
    // and no longer the fixed position.
    mgr->currentCamera = camera(4);
    camera(4)->SetPosition(1, 1, 1);
    camera(4)->SetTarget(1, 1, -5);
    GetCameraMatrix(&m);
    expectMatrixNear(m, lookAt(v3(1, 1, 1), v3(1, 1, -5), v3(0, 1, 0)));
    KfMatrixNNGL inv;
    GetCameraInvMatrix(&inv);
    // The translation of an inverse view matrix is the camera's own position, here (1, 1, 1).
    EXPECT_NEAR(inv.m[12], 1, 1e-4f);
    EXPECT_NEAR(inv.m[13], 1, 1e-4f);
    EXPECT_NEAR(inv.m[14], 1, 1e-4f);
    // Deleting the manager must also withdraw it from GetCameraMatrix, which then falls back to
    // the unit matrix.
    delete mgr;
    GetCameraMatrix(&m);
    expectMatrixNear(m, unit, 0);
}

// The mini-game camera on camera 5 of the set.
class CameraCtrlTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // In both motions x runs from 0 to the end frame, so the camera's x equals the frame
        // number: frame 2 puts it at (2, 1, 5) looking at (0, 1, 0). Object 0 ends at frame 4 and
        // object 1 at frame 10.
        writeBank(CAM_BANK, {{camtest::motionImage({4, 0, 4, 1, 5, 0, 1, 0}),
                              camtest::motionImage({10, 0, 10, 1, 5, 0, 1, 0})}});
        load(CAM_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(CAM_BANK), 1);
        shortMotion_ = static_cast<HyCameraMotion*>(DataMgr_GetData(CAM_BANK, 0));
        motion_ = static_cast<HyCameraMotion*>(DataMgr_GetData(CAM_BANK, 1));
        ASSERT_NE(shortMotion_, nullptr);
        ASSERT_NE(motion_, nullptr);
    }
    HyCamera* cam() { return camera(5); }
    HyCameraMotion* shortMotion_ = nullptr;
    HyCameraMotion* motion_ = nullptr;
};

TEST_F(CameraCtrlTest, NewControllerHasTheStartValues) {
    CCameraCtrl c;
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.nextMode, 0);
    EXPECT_EQ(c.springDamping, 0.8f);
    EXPECT_EQ(c.springPos, 0.0f);
    EXPECT_EQ(c.springVel, 1.0f);
    EXPECT_EQ(c.springStiffness, 2.0f);
    expectVecNear(c.restPos, 5, 50, 20, 0);
    expectVecNear(c.target, 5, 0, 5, 0);
    expectVecNear(c.up, 0, 0, -1, 0);
    EXPECT_EQ(c.fovy, 8191);
    EXPECT_EQ(c.motion, nullptr);
    EXPECT_EQ(c.counter, 0);
    EXPECT_EQ(c.hold, 0);
    EXPECT_EQ(c.finished, 0);
    // In mode 0 Draw places the camera at restPos looking at target, and it counts the frame as
    // well.
    c.Draw();
    expectMatrixNear(*cam()->GetMatrix(), lookAt(v3(5, 50, 20), v3(5, 0, 5), v3(0, 0, -1)));
    EXPECT_EQ(c.counter, 1);
}

TEST_F(CameraCtrlTest, SpringPunchesOneUnitAndSettlesIntoModeZeroAtRest) {
    CCameraCtrl c;
    c.restPos = v3(0, 0, 10);
    c.target = v3(0, 0, 0);
    c.up = v3(0, 1, 0);
    c.mode = 1;
    // Reference spring, computed here in double precision.
    double pos = 0, vel = 1;
    int frames = 0;
    bool crossed = false;
    // The limit of 500 makes a spring that never settles fail the test and not hang it.
    while (c.mode == 1 && frames < 500) {
        pos += vel;
        // The velocity uses the position already moved in this frame, so the order of the two
        // lines matters. The first frames give pos 1, 0.2 and -0.76, putting the eye at z 9, 9.8
        // and 10.76; the third is already past the rest position.
        vel = (vel - 2.0 * pos) * 0.8;
        c.Draw();
        frames++;
        KfVectorNNGL eye;
        cam()->GetPosition(&eye);
        EXPECT_NEAR(eye.z, 10 - pos, 1e-4) << "frame " << frames;
        if (frames == 1) {
            EXPECT_NEAR(eye.z, 9.0f, 1e-6f) << "one unit toward the target";
        }
        crossed = crossed || pos < 0;
    }
    EXPECT_TRUE(crossed) << "the camera swings back past its rest position";
    EXPECT_LT(std::fabs(pos), 0.01);
    EXPECT_LT(std::fabs(vel), 0.01);
    EXPECT_GT(frames, 3);
    EXPECT_EQ(c.mode, 0);
    // The Draw that leaves mode 1 still shows the last small offset of the spring; only the
    // following one puts the camera exactly at rest.
    c.Draw();
    expectVecNear(*cam()->GetPosition(), 0, 0, 10, 0);
}

TEST_F(CameraCtrlTest, ModeFiveHandsOverAfter120FramesEvenWhileSwinging) {
    CCameraCtrl c;
    // No damping and a weak spring keep the swing alive, so only the frame count can end mode 5.
    c.springDamping = 1.0f;
    c.springStiffness = 0.01f;
    c.nextMode = 3;
    c.mode = 5;
    for (int i = 0; i <= 120; i++) {
        c.Draw();
        ASSERT_EQ(c.mode, 5) << i;
    }
    EXPECT_EQ(c.counter, 121);
    // The loop made 121 Draws in mode 5. This one switches to nextMode, and the counter starts
    // over and counts the same Draw, hence 1.
    c.Draw();
    EXPECT_EQ(c.mode, 3);
    EXPECT_EQ(c.counter, 1);
}

TEST_F(CameraCtrlTest, PushOvershootsItsSpeedByLessThanAStepThenSprings) {
    CCameraCtrl c;
    c.restPos = v3(0, 0, 0);
    c.target = v3(0, 0, -10);
    c.up = v3(0, 1, 0);
    c.pushDir[0] = 1;
    c.pushLeft = 5.0f;
    c.pushStep = 0.3f;
    c.pushSpeed = 0;
    c.pushSpeedMax = 1.0f;
    // A leftover spring position, there to show that the change to mode 1 resets it to 0.
    c.springPos = 3;
    c.mode = 2;
    float travelled = 0, fastest = 0;
    while (c.mode == 2) {
        c.Draw();
        // The Draw that leaves mode 2 is not sampled, so travelled keeps the last position reached
        // by pushing.
        if (c.mode == 2) {
            fastest = std::fmax(fastest, c.pushSpeed);
            travelled = c.restPos.x;
            EXPECT_NEAR(cam()->GetPosition()->x, travelled, 1e-6f);
        }
    }
    EXPECT_GT(fastest, 1.0f);
    // Speeds growing by 0.3 pass the maximum of 1.0 for the first time at 1.2, inside the allowed
    // range of 1.0 to 1.3.
    EXPECT_LT(fastest, 1.0f + 0.3f);
    EXPECT_LE(c.pushLeft, 0.0f);
    // The push may run past its 5 units, and pushLeft then goes negative by the same amount.
    EXPECT_NEAR(travelled, 5.0f - c.pushLeft, 1e-5f);
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(c.springPos, 0.0f);
    EXPECT_EQ(c.springVel, 1.0f);
}

TEST_F(CameraCtrlTest, MotionModeEndsNearItsEndButTheLastBossVariantHolds) {
    {
        CCameraCtrl c;
        c.motion = shortMotion_;
        c.mode = 4;
        c.Draw();
        EXPECT_EQ(c.mode, 0);
        EXPECT_EQ(c.finished, 1);
        EXPECT_EQ(c.counter, 1);
        // One Draw moved the motion to frame 1, and its pose there, x = 1, becomes the new rest
        // position for mode 0.
        expectVecNear(c.restPos, 1, 1, 5);
        // The aspect is that of the layout, 1360 / 768.
        EXPECT_FLOAT_EQ(cam()->GetNNAspect(), 1.7708334f);
        EXPECT_EQ(cam()->GetNNZFar(), 10000.0f);
    }
    EXPECT_EQ(shortMotion_->GetFrame(), 0.0f) << "the destructor rewinds the motion";
    CCameraCtrl c;
    c.motion = motion_;
    c.mode = 4;
    for (int i = 0; i < 20; i++) {
        c.DrawLastBoss03();
        EXPECT_EQ(c.mode, 4);
        EXPECT_EQ(c.finished, 0);
        // The frame goes up by one per call and stops at 9, one short of the motion's end at 10,
        // so the camera stays at x = 9.
        EXPECT_EQ(motion_->GetFrame(), std::fmin(float(i + 1), 9.0f));
    }
    expectMatrixNear(*cam()->GetMatrix(), lookAt(v3(9, 1, 5), v3(0, 1, 0), v3(0, 1, 0)));
}

TEST_F(CameraCtrlTest, HeldMotionNeitherCountsDownNorAdvancesButPosesTheCamera) {
    CCameraCtrl c;
    c.motion = motion_;
    motion_->SetFrame(2.0f);
    c.delay = 3.0f;
    c.hold = 1;
    c.mode = 4;
    for (int i = 0; i < 4; i++) {
        // Moved away before every Draw, so the matrix can only match if a held motion still poses
        // the camera.
        cam()->SetPosition(40, 40, 40);
        c.Draw();
        EXPECT_EQ(c.delay, 3.0f);
        EXPECT_EQ(motion_->GetFrame(), 2.0f);
        expectMatrixNear(*cam()->GetMatrix(), lookAt(v3(2, 1, 5), v3(0, 1, 0), v3(0, 1, 0)));
    }
    c.hold = 0;
    for (int i = 0; i < 3; i++) {
        c.Draw();
        // The delay of 3 drops by one per Draw, and the Draw that uses it up also advances the
        // motion: frames 2, 2, 3.
        EXPECT_EQ(motion_->GetFrame(), i < 2 ? 2.0f : 3.0f) << "the delay runs out first";
    }
}

TEST_F(CameraCtrlTest, ModesAboveFiveOnlyAdvanceTheCounter) {
    CCameraCtrl c;
    c.mode = 6;
    cam()->SetPosition(3, 3, 3);
    const KfMatrixNNGL before = *cam()->GetMatrix();
    for (int i = 0; i < 3; i++) {
        c.Draw();
    }
    EXPECT_EQ(c.counter, 3);
    EXPECT_EQ(std::memcmp(&before, cam()->GetMatrix(), sizeof(before)), 0);
}

TEST_F(CameraCtrlTest, LastSharedReleaseDeletesTheControllerAndRewindsItsMotion) {
    // Shared pointers to CCameraCtrl are counted under the int instance, and the test compares
    // with the count found at the start, not with zero.
    const int32_t live = Countable<SharedPointer<int> >::s_cnt;
    {
        SharedPointer<CCameraCtrl> a = ObjectFactory::GetObject<CCameraCtrl>();
        EXPECT_EQ(a.GetCount(), 1);
        a->motion = motion_;
        motion_->SetFrame(6.0f);
        {
            SharedPointer<CCameraCtrl> b;
            b = a;
            EXPECT_EQ(a.GetCount(), 2);
            EXPECT_EQ(Countable<SharedPointer<int> >::s_cnt, live + 2);
        }
        EXPECT_EQ(a.GetCount(), 1);
        EXPECT_EQ(motion_->GetFrame(), 6.0f) << "a release that is not the last keeps the controller";
        SharedPointer<CCameraCtrl> c;
        c = a;
        // Assigning null gives up a's share only; c is now the last owner, and leaving the scope
        // deletes the controller.
        a = static_cast<CCameraCtrl*>(nullptr);
        EXPECT_EQ(c.GetCount(), 1);
        EXPECT_EQ(motion_->GetFrame(), 6.0f);
    }
    EXPECT_EQ(motion_->GetFrame(), 0.0f);
    EXPECT_EQ(Countable<SharedPointer<int> >::s_cnt, live);
}

}  // namespace
