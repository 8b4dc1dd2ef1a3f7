// The stage camera control: mode switches and their return modes, camera
// motions from a bank (cut frames, overflow, blends on the ease curve),
// shakes, the cross-fade copy, the lock-on offset with a stand-in for the
// enemies, the background-limited offset motion and the pause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_query.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/bg_mesh_writer.h"
#include "tests/game/cam_fixture.h"

namespace {

using camtest::expectMatrixNear;
using camtest::expectVecNear;
using camtest::lookAt;
using camtest::v3;

// Only the first two banks are ever written and loaded, and the wall bank only by the offset
// motion fixture below. The third stays unloaded in every test, so requests for it exercise the
// missing-data path.
const int CAM_BANK = 201;
const int WALL_BANK = 200;
const int NOT_LOADED_BANK = 202;
const float PI = 3.14159265f;

// Entries of the camera bank.
enum {
    // The enumerators are used as entry numbers in the bank, so their order must match the order
    // of the images written in SetUp.
    SWEEP,   // frames 0-10, eye (f, 1, 5) looking at (0, 1, 0)
    SLIDE,   // frames 0-10, eye (f, 1, 0) looking at (0, 1, -30): the offset motion
    SECOND,  // frames 0-20, eye (100 + f, 1, 5) looking at (0, 1, 0)
};

// Each test gets a freshly created manager and a camera bank that is already loaded. The tests set
// or read the fields of the current work record directly to reach a state without playing through
// many frames.
class CamCtrlMgrTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // Each image lists the last frame, the eye's x at the first and last frame, the fixed eye
        // y and z, then the fixed target. The eye moves one unit per frame, so an expected pose
        // follows directly from the frame number.
        writeBank(CAM_BANK, {{camtest::motionImage({10, 0, 10, 1, 5, 0, 1, 0}),
                              camtest::motionImage({10, 0, 10, 1, 0, 0, 1, -30}),
                              camtest::motionImage({20, 100, 120, 1, 5, 0, 1, 0})}});
        load(CAM_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(CAM_BANK), 1);
        mgr_ = new_CamCtrlMgr(root_);
        ASSERT_NE(mgr_, nullptr);
        // The free CamCtrlMgr functions used in the tests take no manager argument, and creation
        // has to register the new manager in this global. TearDown checks the reverse, that
        // deletion clears it.
        ASSERT_EQ(pCamCtrlMgr, mgr_);
        g_CPauseMgr.Init();
    }
    void TearDown() override {
        // A test's enemy object lives on that test's stack and is already gone here, so the global
        // query has to let go of it before anything else runs.
        EnemyQuery_Set(nullptr);
        // The pause state is global and one test leaves it paused. Resetting it keeps the hold
        // from reaching later tests.
        g_CPauseMgr.Init();
        delete mgr_;
        EXPECT_EQ(pCamCtrlMgr, nullptr);
        camtest::CamTest::TearDown();
    }
    CCamCtrlMgr::CamCtrlWork* w() { return mgr_->currentWork; }
    HyCamera* cam() { return mgr_->currentCamera; }
    // One frame as the game runs it: motions advance in Pre, the pose in Main.
    void frame() {
        // The order matters: Main shows the frame that the advance has just reached. A motion
        // started at frame 0 without a blend therefore shows frame 1 after the first call.
        mgr_->ExecCamMotionFrame();
        mgr_->Main();
    }
    // Fixed pose at the origin looking along -z.
    void fixAtOrigin() {
        KfVectorNNGL p = v3(0, 0, 0), t = v3(0, 0, -50), u = v3(0, 1, 0);
        // This also puts the control into mode 1, which many tests rely on as the mode to return
        // to. The pose reaches the camera only with the next Main.
        ASSERT_EQ(mgr_->SetFixPosition(&p, &t, &u), 1);
    }
    KfMatrixNNGL view() {
        KfMatrixNNGL m;
        cam()->GetMatrix(&m);
        return m;
    }
    static KfMatrixNNGL sweepView(float f) { return lookAt(v3(f, 1, 5), v3(0, 1, 0), v3(0, 1, 0)); }

    CCamCtrlMgr* mgr_ = nullptr;
};

TEST_F(CamCtrlMgrTest, CreationBindsCamerasFiveAndFourWithTheStartValues) {
    EXPECT_EQ(mgr_->mainCamera, camera(5));
    EXPECT_EQ(mgr_->crossFadeCamera, camera(4));
    EXPECT_EQ(mgr_->currentCamera, camera(5));
    EXPECT_EQ(mgr_->currentWork, &mgr_->work[0]);
    EXPECT_EQ(mgr_->crossFadeOn, 0);
    // Both records must carry the same start values, since either may drive a camera once a
    // cross-fade runs.
    for (const CCamCtrlMgr::CamCtrlWork& k : mgr_->work) {
        EXPECT_EQ(k.mode, 1);
        EXPECT_EQ(k.lockWithBoss, 1);
        EXPECT_EQ(k.motionSpeed, 1.0f);
        EXPECT_EQ(k.offsetMotionSpeed, 1.0f);
        EXPECT_EQ(k.fixRot.w, 1.0f);
        EXPECT_EQ(k.motion, nullptr);
        EXPECT_EQ(k.cutCount, 0);
    }
    // The start pose: the identity at the origin, looking 50 units along -z.
    mgr_->Main();
    expectMatrixNear(view(), lookAt(v3(0, 0, 0), v3(0, 0, -50), v3(0, 1, 0)));
}

TEST_F(CamCtrlMgrTest, FixPositionShowsTheLookAtPoseEveryFrame) {
    KfVectorNNGL p = v3(3, 4, 5), t = v3(-2, 1, -7), u = v3(0, 1, 0);
    ASSERT_EQ(mgr_->SetFixPosition(&p, &t, &u), 1);
    EXPECT_EQ(w()->mode, 1);
    const KfMatrixNNGL want = lookAt(p, t, u);
    // Moves the camera away behind the manager's back. The loop passes only if Main writes the
    // whole pose again and does not rely on what the camera still holds.
    cam()->SetPosition(50, 50, 50);
    for (int i = 0; i < 3; i++) {
        mgr_->Main();
        expectMatrixNear(view(), want);
    }
    KfVectorNNGL got;
    ASSERT_EQ(mgr_->GetCamPosition(&got), 1);
    expectVecNear(got, 3, 4, 5);
    KfVectorNNGL fwd;
    ASSERT_EQ(mgr_->GetCamTarget(&fwd), 1);
    // The target lies 50 units along the line of sight.
    const float len = std::sqrt(5 * 5 + 3 * 3 + 12 * 12.0f);
    // The direction is (-5, -3, -12) with length sqrt(178), about 13.34. Scaled to 50 units and
    // added to the eye it gives about (-15.74, -7.24, -39.97), not the target that was passed in.
    expectVecNear(fwd, 3 - 5 * 50 / len, 4 - 3 * 50 / len, 5 - 12 * 50 / len, 2e-3f);
    // All three pointers may be null; the call still reports success.
    EXPECT_EQ(CamCtrlMgr_SetFixPosition(nullptr, nullptr, nullptr), 1);
}

TEST_F(CamCtrlMgrTest, ModeSwitchResetsSpeedAndAimAndKeepsTemporaryModesOutOfReturnMode) {
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
    mgr_->ReqCamMotEnmTgt(1);
    EXPECT_EQ(w()->aimOn, 1);
    EXPECT_EQ(w()->aimWanted, 1);
    w()->motionSpeed = 0.3f;
    // The request returns 0, yet speed and aim are reset all the same, so callers cannot take a 0
    // as a sign that nothing changed.
    EXPECT_EQ(mgr_->SetCamCtrlMode(9, 0, 0), 0);
    EXPECT_EQ(w()->motionSpeed, 1.0f);
    EXPECT_EQ(w()->aimOn, 0);
    EXPECT_EQ(w()->aimWanted, 0);

    // For each mode the sequence is 1, temporary, 0, temporary. The return mode reads 1 after the
    // first three steps, because leaving a temporary mode does not record it, and becomes 0 only
    // when the temporary mode is entered from mode 0.
    for (int temp : {3, 4, 5, 6, 7, 8, 11}) {
        SCOPED_TRACE(temp);
        ASSERT_EQ(mgr_->SetCamCtrlMode(1, 0, 0), 1);
        ASSERT_EQ(mgr_->SetCamCtrlMode(temp, 0, 0), 1);
        EXPECT_EQ(w()->returnMode, 1);
        ASSERT_EQ(mgr_->SetCamCtrlMode(0, 0, 0), 1);
        EXPECT_EQ(w()->returnMode, 1) << "a temporary mode never becomes the return mode";
        ASSERT_EQ(mgr_->SetCamCtrlMode(temp, 0, 0), 1);
        EXPECT_EQ(w()->returnMode, 0);
    }
}

TEST_F(CamCtrlMgrTest, WithoutEnemiesModesTwoAndThreeReturnOverTenAndThirtyFrames) {
    const struct {
        int mode;
        float frames;
    } cases[] = {{2, 10.0f}, {3, 30.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        fixAtOrigin();
        ASSERT_EQ(mgr_->SetCamCtrlMode(k.mode, 0, 0), 1);
        EXPECT_EQ(w()->returnMode, 1);
        // No enemy query is set, so a single Main is enough to leave the lock-on mode. It goes
        // back to the mode recorded on entry and starts a blend instead of jumping.
        mgr_->Main();
        EXPECT_EQ(w()->mode, 1);
        EXPECT_EQ(w()->interpOn, 1);
        EXPECT_EQ(w()->interpLength, k.frames);
    }
}

TEST_F(CamCtrlMgrTest, LockOnSetUpFromModesOneAndNineSetsTheTurnLimitAndDistances) {
    for (int from : {1, 9}) {
        for (int to : {2, 10}) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            fixAtOrigin();
            if (from == 9) {
                ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
            }
            // Clearing the fields first proves that the values checked below are written by the
            // mode switch and are not left over from creation or from the previous round.
            w()->rotLimitOn = 0;
            w()->rotLimit = 0;
            w()->lockSpeedMax = 0;
            w()->distNear = w()->distFar = 0;
            ASSERT_EQ(mgr_->SetCamCtrlMode(to, 0, 0), 1);
            EXPECT_EQ(w()->rotLimitOn, 1);
            EXPECT_EQ(w()->rotLimit, 0x800);
            EXPECT_FLOAT_EQ(w()->lockSpeedMax, 0.07f);
            EXPECT_EQ(w()->distNear, 10.0f);
            EXPECT_EQ(w()->distFar, 80.0f);
            EXPECT_EQ(w()->distSpeedOn, 1);
            expectVecNear(w()->lockOffset, 0, 0, 0);
            // With no enemy centre to measure, the span takes this small value. With a centre 20
            // units ahead, the lock offset test expects 20.
            EXPECT_FLOAT_EQ(w()->lockOffsetSpan, 0.01f);
        }
    }
}

// Enemies with a centre at a chosen point and a nearest distance.
class OneCentre : public CEnemyQuery {
public:
    int GetCamLiveCount() override { return 1; }
    int GetCamPresentCount() override { return 1; }
    // The other arguments are ignored, so every request gets the same point and the test alone
    // decides where the enemy is.
    int GetEnemyCenter(KfVectorNNGL* out, float, unsigned, unsigned) override {
        *out = centre;
        return 1;
    }
    float GetNearestEnemyDistance(const KfVectorNNGL*) override { return nearest; }
    KfVectorNNGL centre = v3(0, 0, 0);
    float nearest = 30.0f;
};

TEST_F(CamCtrlMgrTest, LockOffsetDropsItsVerticalPartFromThreeAndTheWholeFromTen) {
    OneCentre enemies;
    EnemyQuery_Set(&enemies);
    // The camera at the origin looks along -z; the centre's foot on that line
    // is (0, 0, -20), so the offset is minus the centre's sideways part.
    const struct {
        float dx, dy;
        float ox, oy;
    } cases[] = {
        {2, 2.9f, -2, -2.9f}, {2, 3, -2, 0}, {2, -3, -2, 0}, {-1, -2.5f, 1, 2.5f},
        {9.9f, 1, -9.9f, -1}, {8, 6, 0, 0},  {0, 10, 0, 0},
    };
    // The full length is tested before the vertical part is dropped. For (8, 6) it is exactly 10,
    // so the whole offset goes; dropping the vertical part first would leave 8 and keep -8. For
    // (9.9, 1) it is about 9.95 and both parts stay. Both limits are inclusive, and the vertical
    // one works in either direction.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << ", " << k.dy);
        // The offset is worked out on the switch into mode 2, so each round has to go back to the
        // fixed pose and enter the mode again.
        fixAtOrigin();
        enemies.centre = v3(k.dx, k.dy, -20);
        ASSERT_EQ(mgr_->SetCamCtrlMode(2, 0, 0), 1);
        expectVecNear(w()->lockOffset, k.ox, k.oy, 0);
        EXPECT_FLOAT_EQ(w()->lockOffsetSpan, 20.0f);
        // The reference target is the centre plus the offset. (2, 2.9) is pulled onto the line of
        // sight at (0, 0, -20), (2, 3) only to (0, 3, -20), and (8, 6) stays where it is.
        expectVecNear(w()->lockRefTarget, k.dx + k.ox, k.dy + k.oy, -20);
    }
}

TEST_F(CamCtrlMgrTest, MotionFramesBetweenACutAndTheFrameBeforeShowTheFrameBefore) {
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
    // The cut marks the first frame of a new shot. A fraction between 3 and 4 would mix the poses
    // of two shots, so 3.9 shows frame 3, while 2.5 lies before that gap and is interpolated as
    // usual.
    ASSERT_EQ(mgr_->EntryCamChangeFrame(4.0f), 1);
    ASSERT_EQ(mgr_->EntryCamChangeFrame(8.0f), 1);
    const struct {
        float frame, shown;
    } cases[] = {{2.5f, 2.5f}, {3.0f, 3.0f}, {3.25f, 3.0f}, {3.9f, 3.0f}, {4.0f, 4.0f},
                 {6.5f, 6.5f}, {7.5f, 7.0f}, {8.0f, 8.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.frame);
        w()->motion->SetFrame(k.frame);
        // Main alone is called, without the motion advance, so the frame set by hand is exactly
        // the one shown.
        mgr_->Main();
        expectMatrixNear(view(), sweepView(k.shown));
        EXPECT_EQ(w()->motion->GetFrame(), k.frame) << "the frame itself is kept";
    }
    // Two cuts are already entered, so these thirty fill the list to its limit of 32. Frames past
    // the end of the motion are accepted too. The next entry is refused and leaves the count
    // alone.
    for (int i = 2; i < 32; i++) {
        EXPECT_EQ(mgr_->EntryCamChangeFrame(20.0f + i), 1);
    }
    EXPECT_EQ(w()->cutCount, 32);
    EXPECT_EQ(mgr_->EntryCamChangeFrame(99.0f), 0);
    EXPECT_EQ(w()->cutCount, 32);
}

TEST_F(CamCtrlMgrTest, MotionHoldsItsLastFrameWithTheOverflowAndTheNextStartsThere) {
    for (int mode : {9, 10}) {
        SCOPED_TRACE(mode);
        fixAtOrigin();
        ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
        // This holds in the second round as well, although the first round ended with an overflow.
        // Passing through mode 1 means the overflow is not carried into the new motion.
        EXPECT_EQ(w()->motion->GetFrame(), 0.0f) << "from mode 1 a motion starts at 0";
        if (mode == 10) {
            ASSERT_EQ(mgr_->SetCamCtrlMode(10, 0, 0), 1);
            // Entering mode 10 turns this on. With it off, the motion advances by motionSpeed
            // alone, which the numbers below depend on.
            w()->distSpeedOn = 0;
        }
        // Set after the mode switch, because a switch puts the speed back to 1.
        w()->motionSpeed = 0.75f;
        w()->motion->SetFrame(9.5f);
        frame();
        EXPECT_EQ(w()->motion->GetFrame(), 10.0f);
        // 9.5 plus 0.75 is 10.25: the frame is held at 10 and the remaining 0.25 is kept.
        EXPECT_FLOAT_EQ(w()->motionOverflow, 0.25f);
        frame();
        EXPECT_EQ(w()->motion->GetFrame(), 10.0f);
        // The overflow is worked out anew each frame from the held frame, 10 plus 0.75, and does
        // not add up to 1.
        EXPECT_FLOAT_EQ(w()->motionOverflow, 0.75f);
        const KfMatrixNNGL held = view();
        frame();
        EXPECT_EQ(w()->motion->GetFrame(), 10.0f);
        if (mode == 9) {
            EXPECT_EQ(std::memcmp(&held, cam()->GetMatrix(), sizeof(held)), 0) << "the last pose stays";
        }
    }
    // In mode 9 the next motion starts at the overflow.
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
    w()->motion->SetFrame(9.5f);
    frame();
    frame();
    // The speed is 1 again after the switch out of mode 10. 9.5 gives an overflow of 0.5 in the
    // first frame, and the held 10 gives 1 in the second.
    ASSERT_FLOAT_EQ(w()->motionOverflow, 1.0f);
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SECOND, 0, 0, nullptr, 0), 1);
    EXPECT_FLOAT_EQ(w()->motion->GetFrame(), 1.0f);
    // The overflow is used up by the start, so it cannot be applied to a later motion a second
    // time.
    EXPECT_EQ(w()->motionOverflow, 0.0f);
    mgr_->Main();
    expectMatrixNear(view(), lookAt(v3(101, 1, 5), v3(0, 1, 0), v3(0, 1, 0)));
}

TEST_F(CamCtrlMgrTest, MotionRequestsForMissingDataLeaveModeAndMotion) {
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
    HyCameraMotion* before = w()->motion;
    // A bank that is not loaded is rejected before anything is stored, so the running motion plays
    // on.
    EXPECT_EQ(mgr_->SetCamMotion(NOT_LOADED_BANK, 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(w()->mode, 9);
    EXPECT_EQ(w()->motion, before);
    EXPECT_EQ(mgr_->SetCamOffsetMotion(NOT_LOADED_BANK, 0, -1, 1), 0);
    EXPECT_EQ(w()->mode, 9);
    EXPECT_EQ(w()->offsetMotion, nullptr);
    // A missing entry of a loaded bank stores the null entry and fails.
    EXPECT_EQ(mgr_->SetCamMotion(CAM_BANK, 7, 0, 0, nullptr, 0), 0);
    // Here a failed request does replace the motion pointer while the mode stays 9. Code that runs
    // in mode 9 must therefore cope with a null motion, as the two calls below do.
    EXPECT_EQ(w()->motion, nullptr);
    EXPECT_EQ(w()->mode, 9);
    EXPECT_EQ(mgr_->EntryCamChangeFrame(1.0f), 0);
    EXPECT_EQ(CamCtrlMgr_GetCamMotionFrame(), 0.0f);
}

TEST_F(CamCtrlMgrTest, MotionFrameIsZeroOnceItsBankIsFreed) {
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 0, 0, nullptr, 0), 1);
    w()->motion->SetFrame(3.0f);
    EXPECT_EQ(CamCtrlMgr_GetCamMotionFrame(), 3.0f);
    freeBank(CAM_BANK);
    // The record still holds its old motion pointer at this point, so the function cannot judge by
    // that pointer alone.
    EXPECT_EQ(CamCtrlMgr_GetCamMotionFrame(), 0.0f);
    // The pointer would lead into the freed bank, so the test drops it before the manager is torn
    // down.
    w()->motion = nullptr;
}

TEST_F(CamCtrlMgrTest, BlendFollowsTheEaseCurveWithoutAdvancingTheMotion) {
    KfVectorNNGL p = v3(0, 1, 40), t = v3(0, 1, 0), u = v3(0, 1, 0);
    ASSERT_EQ(mgr_->SetFixPosition(&p, &t, &u), 1);
    // Brings the fixed pose into the camera before the motion is requested, so that the blend has
    // (0, 1, 40) to start from.
    mgr_->Main();
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 1, 10.0f, nullptr, 0), 1);
    ASSERT_EQ(w()->interpOn, 1);
    // From (0, 1, 40) to the motion's first pose (0, 1, 5): both look at the
    // origin's line, so the blend only slides the eye along z.
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        const float h = 5.0f;
        // The first half eases in on a cosine, the second eases out on a sine, and they meet at
        // 0.5. At i = 2, c is about 0.095 and the eye is at z 36.7; at i = 8, c is about 0.905 and
        // z is 8.3. The last step, i = 9, reaches only about 0.976.
        const float c = i < 5 ? (1 - std::cos(i / h * PI / 2)) * 0.5f : 0.5f + 0.5f * std::sin((i - h) / h * PI / 2);
        frame();
        EXPECT_EQ(w()->motion->GetFrame(), 0.0f) << "motions wait for the blend";
        KfMatrixNNGL inv;
        cam()->GetMatrix(&inv);
        // The camera holds a view matrix. Its inverse carries the eye position in the last
        // elements, with z at index 14.
        nnInvertMatrix(&inv, &inv);
        EXPECT_NEAR(inv.m[14], 40 + (5 - 40) * c, 0.02f);
        if (i == 5) {
            EXPECT_NEAR(inv.m[14], 22.5f, 1e-3f) << "c = 0.5 at half the length";
        }
    }
    // The blend ends within its tenth frame, so the motion takes its first step in the eleventh
    // and shows frame 1.
    EXPECT_EQ(w()->interpOn, 0);
    frame();
    EXPECT_EQ(w()->motion->GetFrame(), 1.0f);
    expectMatrixNear(view(), sweepView(1.0f));
}

TEST_F(CamCtrlMgrTest, ShakeOfLengthZeroStopsAndChangesNothingElse) {
    KfVectorNNGL amp = v3(1, 2, 3);
    ASSERT_EQ(mgr_->SetShake(&amp, 40, 100, 3, 0), 1);
    // One step puts the record in the middle of a shake, so that resetting the time or any other
    // field by mistake would show in the comparison.
    mgr_->Main();
    const CCamCtrlMgr::CamCtrlWork before = *w();
    KfVectorNNGL other = v3(9, 9, 9);
    ASSERT_EQ(mgr_->SetShake(&other, 0, 7, 1, 5), 1);
    EXPECT_EQ(w()->shakeOn, 0);
    CCamCtrlMgr::CamCtrlWork expect = before;
    expect.shakeOn = 0;
    // Comparing the whole record shows that none of the new amplitude, roll, type or delay was
    // stored, only the flag was cleared.
    EXPECT_EQ(std::memcmp(&expect, w(), sizeof(expect)), 0);

    KfVectorNNGL outAmp = v3(-1, -1, -1);
    float length = 0;
    int roll = -5, type = -6;
    // A stopped shake returns 0 but still writes the length. The other outputs keep the marker
    // values they were filled with above.
    EXPECT_EQ(mgr_->GetShakeParam(&outAmp, &length, &roll, &type), 0);
    EXPECT_EQ(length, 40.0f);
    expectVecNear(outAmp, -1, -1, -1);
    EXPECT_EQ(roll, -5);
    EXPECT_EQ(type, -6);
    ASSERT_EQ(mgr_->SetShake(&amp, -1, 0, 0, 0), 1);
    // Each output pointer may be null. A length of -1 counts as a running shake.
    EXPECT_EQ(mgr_->GetShakeParam(nullptr, &length, nullptr, nullptr), 1);
    EXPECT_EQ(length, -1.0f);
}

TEST_F(CamCtrlMgrTest, TypeThreeShakeMovesByItsAmplitudeAtThreeQuarters) {
    fixAtOrigin();
    KfVectorNNGL amp = v3(1, 0, 0);
    ASSERT_EQ(mgr_->SetShake(&amp, 40, 0, 3, 0), 1);
    for (int i = 0; i < 40; i++) {
        // Read before Main, because Main places the camera for this time and then advances it.
        const float t = w()->shakeTime;
        mgr_->Main();
        KfVectorNNGL pos;
        cam()->GetPosition(&pos);
        // g falls from 1 to 0 over the length, which gives one full sine cycle without any random
        // part. At t = 10 g is 0.75 and the eye is at x = +1; at t = 30 it is at -1.
        const float g = (40 - t) / 40;
        // The camera's own x axis (up x forward) is the world's -x here.
        const float want = -std::sin(g * 2 * PI);
        EXPECT_NEAR(pos.x, want, 2e-3f) << "shakeTime " << t;
        EXPECT_NEAR(pos.y, 0, 1e-4f);
        if (t == 30.0f) {
            EXPECT_NEAR(pos.x, -1.0f, 1e-4f) << "g = 0.25: exactly the amplitude";
        }
    }
    EXPECT_EQ(w()->shakeOn, 0);
}

TEST_F(CamCtrlMgrTest, DelayedShakeWaitsAndTypeOneFadesInThenHoldsFullStrength) {
    fixAtOrigin();
    KfVectorNNGL amp = v3(1, 1, 1);
    ASSERT_EQ(mgr_->SetShake(&amp, 10, 0, 1, 3), 1);
    for (int i = 0; i < 3; i++) {
        mgr_->Main();
        KfVectorNNGL pos;
        cam()->GetPosition(&pos);
        expectVecNear(pos, 0, 0, 0, 1e-6f);
    }
    // The delay is counted apart from the shake's own time, so the fade-in starts from 0 once the
    // wait is over.
    EXPECT_EQ(w()->shakeTime, 0.0f);
    float biggest = 0;
    for (int i = 0; i < 10; i++) {
        const float t = w()->shakeTime;
        mgr_->Main();
        KfVectorNNGL pos;
        cam()->GetPosition(&pos);
        // The displacement itself is not predicted, only its limit. That grows with time: nothing
        // but the tolerance at t = 0, 0.5 at t = 5 and 0.9 in the last frame.
        const float bound = t / 10 + 1e-4f;
        EXPECT_LE(std::fabs(pos.x), bound);
        EXPECT_LE(std::fabs(pos.y), bound);
        EXPECT_LE(std::fabs(pos.z), bound);
        biggest = std::fmax(biggest, std::fabs(pos.x));
    }
    EXPECT_GT(biggest, 0.0f);
    EXPECT_EQ(w()->shakeOn, 1);
    // When the fade-in is complete the shake does not stop. It turns into type 0 with length -1
    // and goes on until it is stopped.
    EXPECT_EQ(w()->shakeType, 0);
    EXPECT_EQ(w()->shakeLength, -1.0f);
    float full = 0;
    for (int i = 0; i < 30; i++) {
        mgr_->Main();
        KfVectorNNGL pos;
        cam()->GetPosition(&pos);
        EXPECT_LE(std::fabs(pos.x), 1.0f + 1e-4f);
        full = std::fmax(full, std::fabs(pos.x));
    }
    EXPECT_GT(full, 0.5f) << "full strength after the fade-in";
    EXPECT_EQ(w()->shakeOn, 1);
}

TEST_F(CamCtrlMgrTest, CrossFadeCopiesTheWholeRecordAndTheSecondCameraFollowsExactly) {
    KfVectorNNGL p = v3(0, 1, 40), t = v3(0, 1, 0), u = v3(0, 1, 0);
    ASSERT_EQ(mgr_->SetFixPosition(&p, &t, &u), 1);
    mgr_->Main();
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 1, 10.0f, nullptr, 0), 1);
    KfVectorNNGL amp = v3(0.5f, 0.25f, 0);
    ASSERT_EQ(mgr_->SetShake(&amp, 30, 0, 3, 0), 1);
    // One step leaves both the blend and the shake partly run, so the copy has to take over
    // counters as well as settings.
    mgr_->Main();
    ASSERT_EQ(mgr_->StartCrossFade(), 1);
    EXPECT_EQ(mgr_->crossFadeOn, 1);
    EXPECT_EQ(std::memcmp(&mgr_->work[0], &mgr_->work[1], sizeof(mgr_->work[0])), 0);
    // One of the blend's ten frames is already spent, so twelve more cover its end and three
    // frames after it. The records must stay equal byte for byte across that change.
    for (int i = 0; i < 12; i++) {
        mgr_->Main();
        EXPECT_EQ(std::memcmp(&mgr_->work[0], &mgr_->work[1], sizeof(mgr_->work[0])), 0);
        KfMatrixNNGL a, b;
        camera(5)->GetMatrix(&a);
        camera(4)->GetMatrix(&b);
        expectMatrixNear(a, b, 1e-6f);
    }
    // Main steps both records and cameras, and must leave the current pointers on the first pair,
    // since requests and queries go through them.
    EXPECT_EQ(mgr_->currentWork, &mgr_->work[0]);
    EXPECT_EQ(mgr_->currentCamera, camera(5));
}

TEST_F(CamCtrlMgrTest, WhileThePauseHoldsTheGameMainChangesNothing) {
    ASSERT_EQ(mgr_->SetCamMotion(CAM_BANK, SWEEP, 1, 10.0f, nullptr, 0), 1);
    KfVectorNNGL amp = v3(1, 1, 1);
    ASSERT_EQ(mgr_->SetShake(&amp, 30, 50, 0, 0), 1);
    mgr_->StartCrossFade();
    g_CPauseMgr.RequestToggle();
    // The request alone does not pause; the pause manager's own step carries it out.
    g_CPauseMgr.Main();
    ASSERT_NE(g_CPauseMgr.paused, 0);
    // Blend, shake and cross-fade are all active here, so a single step that slipped through the
    // pause would change a counter or a pose.
    const CCamCtrlMgr::CamCtrlWork before = mgr_->work[0];
    const KfMatrixNNGL view5 = view();
    KfMatrixNNGL view4;
    camera(4)->GetMatrix(&view4);
    for (int i = 0; i < 3; i++) {
        mgr_->Main();
    }
    EXPECT_EQ(std::memcmp(&before, &mgr_->work[0], sizeof(before)), 0);
    EXPECT_EQ(std::memcmp(&view5, camera(5)->GetMatrix(), sizeof(view5)), 0);
    EXPECT_EQ(std::memcmp(&view4, camera(4)->GetMatrix(), sizeof(view4)), 0);
}

// Mode 11 over a wall at x = 5 (z -2 to 2, y 0 to 4, facing -x).
class CamOffsetMotionTest : public CamCtrlMgrTest {
protected:
    void SetUp() override {
        CamCtrlMgrTest::SetUp();
        std::vector<uint8_t> wall = bgmesh::block([] {
            bgmesh::Mesh mesh;
            mesh.spheres = false;
            mesh.centre = {5, 2, 0};
            mesh.radius = 10;
            mesh.objects.push_back(
                {{bgmesh::triangles(1, bgmesh::quad({5, 0, -2}, {5, 0, 2}, {5, 4, -2}, {5, 4, 2}))}});
            return mesh;
        }());
        std::memcpy(wall.data(), "HBCL", 4);
        writeBank(WALL_BANK, {{wall}});
        load(WALL_BANK);
        bg_ = new_BgColliMgr(root_);
        CBgColliMgr::CreateBgCollision(WALL_BANK, 0, nullptr, 0, nullptr);
        // Exactly one collision mesh must be registered, otherwise the sweep test would run
        // without its wall.
        ASSERT_EQ(CBgColliMgr::ms_pList.size(), 1u);
    }
    void TearDown() override {
        // The collision manager was created under the same root as the cameras, so it goes before
        // the base class takes its own setup down.
        delete bg_;
        CamCtrlMgrTest::TearDown();
    }
    CBgColliMgr* bg_ = nullptr;
};

TEST_F(CamOffsetMotionTest, SphereStopsAtTheWallAndTheModeEndsIntoItsReturnMode) {
    fixAtOrigin();
    ASSERT_EQ(mgr_->SetCamOffsetMotion(CAM_BANK, SLIDE, -1, 1), 1);
    EXPECT_EQ(w()->mode, 11);
    EXPECT_EQ(w()->offsetReturnMode, 1);
    int stopped = 0;
    for (int i = 1; i < 9; i++) {
        SCOPED_TRACE(i);
        frame();
        ASSERT_EQ(w()->mode, 11);
        KfVectorNNGL pos, target;
        ASSERT_EQ(mgr_->GetCamPosition(&pos), 1);
        ASSERT_EQ(mgr_->GetCamTarget(&target), 1);
        // The motion's eye is at x = i and the camera's sphere reaches 0.5 ahead of it, so it
        // stops at 4.5 in front of the wall at 5. Frames 1 to 4 are free and frames 5 to 8 are
        // held back.
        const float want = std::fmin(float(i), 4.5f);
        expectVecNear(pos, want, 1, 0, 2e-3f);
        EXPECT_LE(pos.x, 4.5f + 1e-3f) << "the camera never passes into the wall";
        stopped += pos.x < float(i) - 0.1f;
        // 30 units along the motion camera's line of sight from its own eye.
        const float dx = -float(i), dz = -30.0f, len = std::sqrt(dx * dx + dz * dz);
        // Only the eye is held back; the direction still comes from the motion. At i = 8 it is
        // (-8, 0, -30), so the target lies at about (-3.23, 1, -28.99), seen from an eye at 4.5.
        expectVecNear(target, pos.x + dx * 30 / len, 1, dz * 30 / len, 2e-3f);
        expectVecNear(w()->lastSafePos, pos.x, pos.y, pos.z, 1e-4f);
    }
    EXPECT_GT(stopped, 0);
    // The motion is held one frame before its end, where the mode ends.
    frame();
    EXPECT_EQ(w()->offsetMotion->GetFrame(), 9.0f);
    EXPECT_EQ(w()->mode, 1);
    EXPECT_EQ(w()->interpOn, 1);
    // The mode leaves through a blend of 20 frames into the return mode stored at the request.
    EXPECT_EQ(w()->interpLength, 20.0f);
    frame();
    EXPECT_EQ(w()->offsetMotion->GetFrame(), 9.0f);
}

TEST_F(CamOffsetMotionTest, ShakeInModeElevenOnlyCountsDown) {
    fixAtOrigin();
    ASSERT_EQ(mgr_->SetCamOffsetMotion(CAM_BANK, SLIDE, -1, 1), 1);
    KfVectorNNGL amp = v3(3, 3, 3);
    ASSERT_EQ(mgr_->SetShake(&amp, 20, 1000, 0, 0), 1);
    for (int i = 1; i < 4; i++) {
        frame();
        KfVectorNNGL pos;
        mgr_->GetCamPosition(&pos);
        // An amplitude of 3 would far exceed the tolerance if the shake reached the pose. The
        // three frames stay short of the wall's limit at 4.5, so the expected x is simply the
        // frame number.
        expectVecNear(pos, float(i), 1, 0, 2e-3f);
        EXPECT_EQ(w()->shakeTime, float(i));
    }
}

}  // namespace
