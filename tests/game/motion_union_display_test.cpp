/*
 * Checks the motion union of a scripted owner against poses computed independently: in double
 * precision from the bank's geometry, or by the model library itself. The fixture writes and loads
 * a model bank and a motion bank, and supplies the frame-rate manager. It then builds an owner
 * whose frame() runs Pre and Main. Tests change motions, step frames, and read the public records,
 * node queries, heap counters or queued draw entries. An owner must have its motion bank set and
 * its objects set up before the first change, and it must be released before the fixture tears
 * down its base.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/enemies/motion_union.h"
#include "graphics/hy_callback.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "model/Matrix/nntrs.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "system/iz_heap.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using namespace motiontest;

// The fixture loads only these two banks, so the refusal test can use the model bank as one
// without motions and 12 as one that was not loaded.
const int kModelBank = 10;
const int kMotionBank = 11;
// Slots 0 to 2 name display objects and slots 3 and 4 extra objects, with -1 leaving a slot empty.
// Here object 0 fills the first slot, so a duplicate of it receives the motion.
const int kNoDisp[MOTION_UNION_DISP_INDICES] = {0, -1, -1, -1, -1};

// The owner the enemy base will be: it records the union's hooks.
class TestOwner : public CMotionUnion {
public:
    // Counted before handing on to the base, so the tests can tell whether a change went through
    // it. The count rises when a running motion is replaced, but not for an owner's first motion
    // or a refused change.
    int Approach() override {
        approaches++;
        return CMotionUnion::Approach();
    }
    // Stores a copy of the vector and does not call the base. An owner that has run several
    // motions should therefore still hold exactly one entry.
    void FirstApproach(KfVectorNNGL* step) override { firstSteps.push_back(*step); }
    // One game frame. Pre comes before Main, and the tests read their results after both have run.
    void frame() {
        Pre();
        Main();
    }
    int approaches = 0;
    std::vector<KfVectorNNGL> firstSteps;
};

// The model-space pose of the test model, in double precision: the root at
// its translation, node 2 turned about y by `angle`.
struct Pose {
    nntest::Mat node[kNodes];
};

Pose pose(double rootX, double rootZ, int angle) {
    Pose p;
    p.node[0] = nntest::identity();
    // The height is the rest height whatever the motion, because the bank's motions move the root
    // in x and z only.
    p.node[1] = nntest::translate(rootX, kRootRest.y, rootZ);
    // Parent first, then the local offset, then the turn. Node 2 therefore turns in place, and
    // node 3, built on top of it, swings around it.
    p.node[2] = nntest::mul(nntest::mul(p.node[1], nntest::translate(kSpine.x, kSpine.y, kSpine.z)),
                            nntest::rotY(angle));
    p.node[3] = nntest::mul(p.node[2], nntest::translate(kArm.x, kArm.y, kArm.z));
    return p;
}

// The pose of a bank motion at a frame (the motions hold their ends).
Pose motionPose(int motion, float frame) {
    // A frame below the start is posed as frame 0. The fmin calls below do the same at the other
    // end.
    const float f = std::fmax(0.0f, frame);
    switch (motion) {
    case MOTION_MOVE:
        return pose(kRootRest.x, std::fmin(f, kMoveEnd), 0);
    case MOTION_SLIDE:
        return pose(kRootRest.x + 0.5 * std::fmin(f, kMoveEnd), std::fmin(f, kMoveEnd), 0);
    case MOTION_TURN:
        // The angle is an integer, so the interpolated turn is rounded to the nearest unit. Half
        // of kTurnEnd gives half of kQuarterTurn.
        return pose(kRootRest.x, 0.0, int(std::lround(kQuarterTurn * std::fmin(f, kTurnEnd) / kTurnEnd)));
    default:
        return pose(kRootRest.x, 0.0, 0);
    }
}

// Node translation minus the root's.
void offset(const Pose& p, int node, double out[3]) {
    for (int i = 0; i < 3; i++) {
        // Elements 12 to 14 of the matrix hold the translation. Node 1 is the root, so asking for
        // it gives zero.
        out[i] = p.node[node].m[12 + i] - p.node[1].m[12 + i];
    }
}

::testing::AssertionResult vecNear(const KfVectorNNGL& v, double x, double y, double z, double tol = 1e-4) {
    // A NaN component fails each comparison, so it is reported as a mismatch and does not slip
    // through.
    if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << "), want (" << x << ", "
                                         << y << ", " << z << ")";
}

// Quadratic ease in and out, with both halves meeting at 0.5. For example 0.25 gives 2 * 0.0625 =
// 0.125, and 0.75 gives 1 - 2 * 0.0625 = 0.875.
float ease(float w) { return w > 0.5f ? 1.0f - 2.0f * (1.0f - w) * (1.0f - w) : 2.0f * w * w; }

// The motion union over loaded model and motion banks on the program's GL
// context, with the frame-time scale in the test's hands.
class MotionUnionTest : public banktest::BankDisplayTestBase {
protected:
    void SetUp() override {
        banktest::BankDisplayTestBase::SetUp();
        // A fatal assertion only returns from the function it is in, so a failed base set-up has
        // to be checked for here before banks are written on top of it.
        if (HasFatalFailure()) {
            return;
        }
        writeBank(kModelBank, modelBank());
        writeBank(kMotionBank, motionBank());
        load(kModelBank);
        load(kMotionBank);
        // Confirms that both banks hold what the tests index into, so a bad bank stops the test
        // here and not at a later lookup.
        ASSERT_EQ(CDataManager::GetObject3DNum(kModelBank), 4);
        ASSERT_EQ(CDataManager::GetDataNum(kMotionBank), MOTION_COUNT);
        rate_.frameScale = 1.0f;
        // The union reads the frame scale through this global. Pointing it at the fixture's own
        // manager lets a test change the step by writing rate_.frameScale.
        pFrameRateMgr = &rate_;
        owner_ = newOwner(kNoDisp);
    }
    void TearDown() override {
        // The owner goes first, while the frame-rate manager and whatever the base set up are
        // still there. The global pointer is then cleared because rate_ dies with the fixture.
        owner_.reset();
        pFrameRateMgr = nullptr;
        _hy_env_current = nullptr;
        banktest::BankDisplayTestBase::TearDown();
    }

    std::unique_ptr<TestOwner> newOwner(const int disp[MOTION_UNION_DISP_INDICES], int model = 0) {
        auto owner = std::make_unique<TestOwner>();
        // Set before any change, because a change with bank -1 takes its motion from this bank.
        owner->m_iMotionBank = kMotionBank;
        // This must be an EXPECT: gtest's fatal assertions work only in functions returning void.
        // A failed set-up is recorded and the owner is returned all the same.
        EXPECT_EQ(owner->SetupObjects(kModelBank, model, kModelBank, disp), 1);
        return owner;
    }
    static HyMotion* motion(int index) { return static_cast<HyMotion*>(DataMgr_GetData(kMotionBank, index)); }
    static HyModel* model(int object) { return DataMgr_GetObject3D(kModelBank, object)->GetDrawState().model; }
    static const NNS_OBJECT* nnObject() { return model(0)->_getNnObject()->GetObject(); }
    static const NNS_MOTION* nnMotion(int index) { return motion(index)->_getNnMotion()->GetMotion(); }
    // The model library's pose of a motion at a frame.
    static std::vector<NNS_TRS> trs(int index, float frame) {
        std::vector<NNS_TRS> list(kNodes);
        // The reference comes straight from the library for the same object and motion, so the
        // fade tests compare the union's blending without relying on pose() above.
        nnCalcTRSListMotion(list.data(), nnObject(), nnMotion(index), frame);
        return list;
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) {
            owner_->frame();
        }
    }

    CFrameRateMgr rate_;
    std::unique_ptr<TestOwner> owner_;
};

// ---- frame stepping

struct StepCheck {
    int frame;  // 1 = the first Pre after the change
    float motionFrame;
    // 1 on the frame of a forward wrap, -1 on a backward one, and 0 otherwise, also while the
    // motion is held at its end.
    int loopEvent;
    // Set when the last allowed pass ends. With endless looping it is set on each wrap; with 2
    // loops the first wrap leaves it 0.
    int end;
    // Set over the last stretch of the final pass. With 1 loop it is 0 at frame 15 and 1 at 16,
    // which is 24 frames before the end at 40.
    int nearEnd;
    // Goes up on each wrap, and also on each frame a finished motion is held: with 1 loop it is 1
    // at step 31 and 10 at step 40.
    int loopCount;
};

struct StepCase {
    const char* name;
    // 0 repeats without limit; n above 0 plays n passes and then holds the last frame.
    int loops;
    float speed;
    float scale;
    // A fraction of the motion's range, not a frame: 0.5 of 10 to 40 starts at 25, and 1 starts at
    // 40.
    float start;
    std::vector<StepCheck> checks;
};

TEST_F(MotionUnionTest, FramesStepWrapAndHoldByLoopsSpeedAndScale) {
    // The idle motion runs over frames 10 to 40.
    const StepCase cases[] = {
        {"loops 0 wraps for ever",
         0,
         1.0f,
         1.0f,
         0.0f,
         {{1, 10, 0, 0, 0, 0},
          {2, 11, 0, 0, 0, 0},
          {30, 39, 0, 0, 1, 0},
          {31, 10, 1, 1, 1, 1},
          {32, 11, 0, 0, 0, 1},
          {61, 10, 1, 1, 1, 2},
          {91, 10, 1, 1, 1, 3}}},
        {"loops 1 holds the end",
         1,
         1.0f,
         1.0f,
         0.0f,
         {{6, 15, 0, 0, 0, 0},
          {7, 16, 0, 0, 1, 0},
          {30, 39, 0, 0, 1, 0},
          {31, 40, 0, 1, 1, 1},
          {32, 40, 0, 1, 1, 2},
          {40, 40, 0, 1, 1, 10}}},
        {"loops 2 wraps once then holds",
         2,
         1.0f,
         1.0f,
         0.0f,
         {{7, 16, 0, 0, 0, 0},
          {30, 39, 0, 0, 0, 0},
          {31, 10, 1, 0, 0, 1},
          {37, 16, 0, 0, 1, 1},
          {60, 39, 0, 0, 1, 1},
          {61, 40, 0, 1, 1, 2},
          {62, 40, 0, 1, 1, 3}}},
        {"speed -1 runs backwards and wraps to the end",
         0,
         -1.0f,
         1.0f,
         1.0f,
         {{1, 40, 0, 0, 0, 0},
          {2, 39, 0, 0, 0, 0},
          {8, 33, 0, 0, 1, 0},
          {31, 10, 0, 0, 1, 0},
          {32, 39, -1, 1, 1, 1},
          {33, 38, 0, 0, 0, 1}}},
        {"scale 2 doubles the step",
         0,
         1.0f,
         2.0f,
         0.0f,
         {{1, 10, 0, 0, 0, 0}, {2, 12, 0, 0, 0, 0}, {15, 38, 0, 0, 1, 0}, {16, 10, 1, 1, 1, 1}, {17, 12, 0, 0, 0, 1}}},
        {"speed 0.5 from halfway",
         1,
         0.5f,
         1.0f,
         0.5f,
         {{1, 25, 0, 0, 1, 0}, {3, 26, 0, 0, 1, 0}, {30, 39.5f, 0, 0, 1, 0}, {31, 40, 0, 1, 1, 1}}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each case, because the held first step and the loop count belong to the
        // owner's history.
        owner_ = newOwner(kNoDisp);
        rate_.frameScale = c.scale;
        SMotionParam p = {kMotionBank, MOTION_IDLE, 0, c.start, c.speed, 0, c.loops};
        ASSERT_EQ(owner_->ChangeMotion2(p), 1);
        size_t next = 0;
        // The checks are sparse, so frames run until the last one has been met. They must be
        // listed in rising order from 1 up: a step number that has already gone by is never
        // matched, and the loop would not end.
        for (int k = 1; next < c.checks.size(); k++) {
            owner_->frame();
            const StepCheck& e = c.checks[next];
            if (k != e.frame) {
                continue;
            }
            SCOPED_TRACE(k);
            next++;
            EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, e.motionFrame);
            EXPECT_EQ(owner_->m_MainLink.m_iLoopEvent, e.loopEvent);
            EXPECT_EQ(owner_->m_bEnd, e.end);
            EXPECT_EQ(owner_->m_bNearEnd, e.nearEnd);
            EXPECT_EQ(owner_->m_iLoopCount, e.loopCount);
            // The step is speed times scale even on a frame that holds, as the checks of step 1
            // show.
            EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fStep, c.speed * c.scale);
        }
    }
}

TEST_F(MotionUnionTest, OnlyTheFirstFrameAfterCreationHolds) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    owner_->frame();
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, 10.0f);
    // The same motion is started again without a link. It goes back to frame 10, yet the next step
    // already moves it to 11, with 10 as the previous frame, because the hold was spent by the
    // first motion.
    ASSERT_EQ(owner_->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    owner_->frame();
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, 11.0f) << "a later change starts moving at once";
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fPrevFrame, 10.0f);
}

// ---- overlay motions

TEST_F(MotionUnionTest, OverlaysHoldLoopOrDropAtTheirEnd) {
    struct Case {
        int mode;
        float speed;
        float frame;
        HyMotion* after;
        float afterFrame;
    };
    // The turn overlay runs over frames 0 to 32.
    const Case cases[] = {
        {MOTION_BLEND_END_HOLD, 1.0f, 31.5f, motion(MOTION_TURN), 32.0f},
        {MOTION_BLEND_END_LOOP, 1.0f, 31.5f, motion(MOTION_TURN), 0.5f},
        {0, 1.0f, 31.5f, nullptr, 32.5f},
        {MOTION_BLEND_END_HOLD, -1.0f, 0.5f, motion(MOTION_TURN), 0.0f},
        {MOTION_BLEND_END_LOOP, -1.0f, 0.5f, motion(MOTION_TURN), 31.5f},
        {3, -1.0f, 0.5f, nullptr, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " speed " << c.speed);
        owner_ = newOwner(kNoDisp);
        ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 0, 0.0f, 1.0f, -1, 0), 1);
        // Uses up the held first frame, so that both of the following frames advance the overlay.
        owner_->frame();
        // A reference into the owner's record, so the checks below see what the update wrote,
        // including a cleared motion pointer.
        SMotionBlendParts& b = owner_->m_MainLink.m_Blend[2];
        // Starts one step before the listed frame. Going forward, 30.5 becomes 31.5 and then 32.5,
        // which is held at 32, looped to 0.5, or left at 32.5 when the overlay is dropped. Modes 0
        // and 3 both drop it.
        b = {motion(MOTION_TURN), c.frame - 1.0f * c.speed, c.mode, 0, 0, c.speed};
        owner_->frame();
        EXPECT_EQ(b.m_bEnd, 0) << "one step before the end";
        owner_->frame();
        EXPECT_EQ(b.m_bEnd, 1);
        EXPECT_EQ(b.m_pMotion, c.after);
        EXPECT_FLOAT_EQ(b.m_fFrame, c.afterFrame);
    }
}

TEST_F(MotionUnionTest, AnOverlayReplacesTheNodesItMoves) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 0, 0.0f, 1.0f, -1, 0), 1);
    owner_->m_MainLink.m_Blend[0] = {motion(MOTION_TURN), 7.0f, MOTION_BLEND_END_HOLD, 0, 0, 1.0f};
    // The first of the four frames holds for the overlay as well as for the main motion, so the
    // overlay goes from 7 to 10 and the root from 0 to 3.
    frames(4);
    ASSERT_FLOAT_EQ(owner_->m_MainLink.m_Blend[0].m_fFrame, 10.0f);
    KfVectorNNGL v;
    owner_->GetNodePos(v, 3);
    double want[3];
    offset(motionPose(MOTION_TURN, 10.0f), 3, want);
    EXPECT_TRUE(vecNear(v, want[0], want[1], want[2])) << "the arm turned by the overlay";
    EXPECT_FLOAT_EQ(owner_->m_RootPos.z, 3.0f) << "the root still follows the main motion";
}

// ---- root motion

TEST_F(MotionUnionTest, RootStepIsTheTravelOfEveryFrameAlsoAcrossAWrap) {
    KfVectorNNGL d;
    EXPECT_EQ(owner_->GetMotionDiff(&d), 0) << "no current motion";
    ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 0, 0.0f, 1.0f, -1, 0), 1);
    EXPECT_EQ(owner_->GetMotionDiff(&d), 0) << "the frame of a change";
    owner_->frame();
    ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
    EXPECT_TRUE(vecNear(d, 0, 0, 0)) << "the first frame holds";
    bool wrapped = false;
    for (int k = 2; k <= 70; k++) {
        SCOPED_TRACE(k);
        owner_->frame();
        // Remembers whether a wrap happened at all. Without one, the constant step checked here
        // would say nothing about the jump from the last frame to the first.
        wrapped = wrapped || owner_->m_MainLink.m_iLoopEvent == 1;
        ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
        // On a wrap the root's position jumps back, so the plain difference of two positions would
        // be large and negative. The expected step stays at one unit, the same as on an ordinary
        // frame.
        EXPECT_TRUE(vecNear(d, 0, 0, 1));
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(owner_->m_iLoopCount, 2);
    // Reverses the running motion in place, without a change, so no frame is spent holding and
    // each of the next steps is -1.
    owner_->m_MainLink.m_fSpeed = -1.0f;
    for (int k = 0; k < 40; k++) {
        owner_->frame();
        ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
        EXPECT_TRUE(vecNear(d, 0, 0, -1)) << "backwards, also across the start";
    }
    ASSERT_EQ(owner_->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    EXPECT_EQ(owner_->GetMotionDiff(&d), 0) << "the frame of a change";
}

TEST_F(MotionUnionTest, MirroredRootStepTurnsX) {
    owner_->m_bMirror = 1;
    ASSERT_EQ(owner_->ChangeMotion(MOTION_SLIDE, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(2);
    KfVectorNNGL d;
    ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
    EXPECT_TRUE(vecNear(d, -0.5, 0, 1));
    // The flag is cleared without running a frame and the sign of x follows at once: mirroring is
    // applied when the step is asked for, not when it is recorded.
    owner_->m_bMirror = 0;
    ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
    EXPECT_TRUE(vecNear(d, 0.5, 0, 1));
}

TEST_F(MotionUnionTest, MatricesAreDrawnInPlaceAndTheRootKeepsItsTravel) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_SLIDE, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(7);  // frame 6
    const Pose p = motionPose(MOTION_SLIDE, 6.0f);
    // The slide moves half a unit in x and one in z per frame. Six frames from a rest x of 1.5
    // give 1.5 + 3 = 4.5 and z 6, and the frame before gives 4.0 and 5.
    EXPECT_TRUE(vecNear(owner_->m_RootPos, 4.5, 5, 6));
    EXPECT_TRUE(vecNear(owner_->m_PrevRootPos, 4.0, 5, 5));
    HyNnMatrixShot* shot = owner_->GetMatShot();
    ASSERT_EQ(shot->nodeCount, kNodes);
    EXPECT_TRUE(nntest::matNear(shot->nodeMatrices[0], p.node[0])) << "the top node is not moved";
    for (int n = 1; n < kNodes; n++) {
        SCOPED_TRACE(n);
        nntest::Mat want = p.node[n];
        // Only the horizontal travel is taken out of the matrices. The root's height stays in
        // them, so y is not adjusted here.
        want.m[12] -= 4.5;
        want.m[14] -= 6.0;
        EXPECT_TRUE(nntest::matNear(shot->nodeMatrices[n], want));
        KfMatrixNNGL drawn;
        ASSERT_EQ(owner_->m_pMotionObj->GetNodeMatrix(&drawn, n), 1);
        EXPECT_TRUE(nntest::matNear(drawn, want)) << "the motion object draws the same matrices";
    }
}

// ---- fades

TEST_F(MotionUnionTest, FadeWeightEasesIntoTheBlend) {
    const struct {
        float weight;
        float blend;
    } cases[] = {{0.75f, 0.875f}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.999f, 1.0f - 2.0f * 0.001f * 0.001f}};
    for (const auto& c : cases) {
        SMotionLinkParts l;
        l.Init(1);
        l.m_pMotion = motion(MOTION_IDLE);
        l.m_fFrame = 12.0f;
        l.m_fWeight = c.weight;
        // With no step the weight stays as set, so the blend shown is the ease curve of exactly
        // that weight.
        l.m_fWeightStep = 0.0f;
        l.FrameInc(0);
        EXPECT_FLOAT_EQ(l.m_fBlend, c.blend) << c.weight;
    }
    SMotionLinkParts l;
    l.Init(1);
    l.m_pMotion = motion(MOTION_IDLE);
    l.m_fWeight = 0.01f;
    l.m_fWeightStep = 0.5f;
    l.m_fBlend = 0.3f;
    l.FrameInc(0);
    EXPECT_EQ(l.m_fWeight, 0.0f) << "not below 0";
    EXPECT_EQ(l.m_fBlend, 0.0f);
    // The weight is already 0 here, so an update that still faded would bring the blend back to 0.
    // Finding 0.3 unchanged shows that the held path leaves the blend alone.
    l.m_fBlend = 0.3f;
    l.FrameInc(1);
    EXPECT_EQ(l.m_fBlend, 0.3f) << "a held record does not fade";
}

TEST_F(MotionUnionTest, LinkedChangeFadesTheOldPoseIntoTheNewOne) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_TURN, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(9);  // turn at frame 8
    ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 1, 0.0f, 1.0f, -1, 0), 1);
    EXPECT_EQ(owner_->approaches, 1) << "the old motion's last step is taken first";
    // The replaced motion moves into the first older record. The reference stays good because the
    // record itself is not replaced during the rest of the test.
    const SMotionLinkParts& old = owner_->m_SubLink[0];
    EXPECT_EQ(old.m_pMotion, motion(MOTION_TURN));
    EXPECT_FLOAT_EQ(old.m_fWeight, 0.999f);
    EXPECT_FLOAT_EQ(old.m_fWeightStep, 1.0f / 24.0f);
    EXPECT_EQ(owner_->m_MainLink.m_Blend[0].m_pMotion, nullptr);
    for (int k = 1; k <= 30; k++) {
        SCOPED_TRACE(k);
        owner_->frame();
        // Falls by 1/24 a frame from 0.999, so it is clamped to 0 from k = 24 on. The remaining
        // frames check that the new pose then stands alone.
        const float w = std::fmax(0.0f, 0.999f - k / 24.0f);
        ASSERT_NEAR(old.m_fWeight, w, 1e-5);
        if (w > 0.0f) {
            ASSERT_NEAR(old.m_fBlend, ease(old.m_fWeight), 1e-6);
        }
        // The library's link of the new pose towards the old one.
        std::vector<NNS_TRS> want = trs(MOTION_MOVE, owner_->m_MainLink.m_fFrame);
        // Once the weight is 0 the old pose must have no share, so the reference is the new
        // motion's pose unblended.
        if (old.m_fWeight > 0.0f) {
            const std::vector<NNS_TRS> before = trs(MOTION_TURN, old.m_fFrame);
            nnLinkMotion(want.data(), want.data(), before.data(), kNodes, old.m_fBlend);
        }
        for (int n = 0; n < kNodes; n++) {
            NNS_TRS got;
            owner_->GetNodePostureShot(got, n);
            EXPECT_NEAR(got.translation.z, want[n].translation.z, 1e-5) << n;
            EXPECT_NEAR(got.rotation.y, want[n].rotation.y, 1e-5) << n;
            EXPECT_NEAR(got.rotation.w, want[n].rotation.w, 1e-5) << n;
        }
    }
    // The change left the frame at 8, and 30 more frames make 38. Less the 32 frames of the turn,
    // that is 6.
    EXPECT_FLOAT_EQ(old.m_fFrame, 6.0f) << "the old motion ran on (and wrapped) while fading";
}

TEST_F(MotionUnionTest, QuickLinkedChangesDropTheOldestAndAnUnlinkedOneDropsAll) {
    // Five linked changes for one current and three older records: one more motion than can be
    // kept, so the first MOTION_MOVE falls out and the one current at the end is the last.
    const int order[] = {MOTION_MOVE, MOTION_TURN, MOTION_IDLE, MOTION_SLIDE, MOTION_MOVE};
    for (int m : order) {
        ASSERT_EQ(owner_->ChangeMotion(m, 1, 0.0f, 1.0f, -1, 0), 1);
        owner_->frame();
    }
    EXPECT_EQ(owner_->m_MainLink.m_pMotion, motion(MOTION_MOVE));
    EXPECT_EQ(owner_->m_SubLink[0].m_pMotion, motion(MOTION_SLIDE));
    EXPECT_EQ(owner_->m_SubLink[1].m_pMotion, motion(MOTION_IDLE));
    EXPECT_EQ(owner_->m_SubLink[2].m_pMotion, motion(MOTION_TURN)) << "the first motion is gone";
    // Three frames have run since the turn was replaced, so its weight is 0.999 - 3/24 = 0.874.
    EXPECT_GT(owner_->m_SubLink[2].m_fWeight, 0.8f);
    owner_->m_fBlendFrames = 12.0f;
    ASSERT_EQ(owner_->ChangeMotion(MOTION_IDLE, 1, 0.0f, 1.0f, -1, 0), 1);
    EXPECT_FLOAT_EQ(owner_->m_SubLink[0].m_fWeightStep, 1.0f / 12.0f) << "the fade takes the blend frames asked for";
    // The requested length serves one change. Afterwards it is back at 24, so a later change fades
    // at the usual rate unless it asks again.
    EXPECT_EQ(owner_->m_fBlendFrames, 24.0f);
    EXPECT_EQ(owner_->m_SubLink[2].m_pMotion, motion(MOTION_IDLE));
    // The link argument is 0, which clears the older records. A start of 0.25 over 32 frames is
    // frame 8, and the frame run below brings it to 9.
    ASSERT_EQ(owner_->ChangeMotion(MOTION_TURN, 0, 0.25f, 1.0f, -1, 0), 1);
    for (const SMotionLinkParts& l : owner_->m_SubLink) {
        EXPECT_EQ(l.m_pMotion, nullptr);
        EXPECT_EQ(l.m_fWeight, 0.0f);
    }
    owner_->frame();
    const std::vector<NNS_TRS> want = trs(MOTION_TURN, 9.0f);
    for (int n = 0; n < kNodes; n++) {
        NNS_TRS got;
        owner_->GetNodePostureShot(got, n);
        EXPECT_NEAR(got.rotation.y, want[n].rotation.y, 1e-6) << "nothing of the old poses remains, node " << n;
        EXPECT_NEAR(got.translation.z, want[n].translation.z, 1e-6) << n;
    }
}

TEST_F(MotionUnionTest, RootStepBlendsTheOlderStepsWithNestedWeights) {
    // Four records of the translating motion whose steps are their speeds.
    for (float speed : {1.0f, 2.0f, 3.0f, 4.0f}) {
        // One unit of travel per motion frame makes each record's step equal to its speed.
        // Afterwards the main record has 4 and the older ones, newest first, have 3, 2 and 1.
        ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 1, 0.0f, speed, -1, 0), 1);
        frames(3);
    }
    const float w0 = owner_->m_SubLink[0].m_fBlend;
    const float w1 = owner_->m_SubLink[1].m_fBlend;
    const float w2 = owner_->m_SubLink[2].m_fBlend;
    // The oldest record must still have a share and the newest older one must not cover
    // everything, otherwise the nested sum would collapse and prove little.
    ASSERT_GT(w2, 0.0f);
    ASSERT_LT(w0, 1.0f);
    KfVectorNNGL d;
    ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
    // Starts at the oldest step and works towards the newest: each older record's blend weighs
    // what has been gathered so far against the step of the next newer record, and the main step
    // comes last.
    double acc = 1.0;
    acc = acc * w2 + 2.0 * (1.0 - w2);
    acc = acc * w1 + 3.0 * (1.0 - w1);
    EXPECT_TRUE(vecNear(d, 0, 0, acc * w0 + 4.0 * (1.0 - w0)));
    owner_->m_SubLink[0].m_fSpeed = 0.0f;
    ASSERT_EQ(owner_->GetMotionDiff(&d), 1);
    // The gathered part is then 0, so what remains is the main step's own share, 4 * (1 - w0).
    EXPECT_TRUE(vecNear(d, 0, 0, 4.0 * (1.0 - w0))) << "a stopped newest older record drops the older steps";
}

// ---- changing motions

TEST_F(MotionUnionTest, ARefusedChangeTouchesOnlyTheBlendFrames) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_TURN, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(3);
    owner_->m_fBlendFrames = 10.0f;
    const struct {
        int index;
        int bank;
    } refused[] = {{MOTION_COUNT, -1}, {100, -1}, {-1, -1}, {0, kModelBank}, {0, 12}};
    for (const auto& r : refused) {
        SCOPED_TRACE(::testing::Message() << r.index << " of " << r.bank);
        const SMotionLinkParts main = owner_->m_MainLink;
        const int loopCount = owner_->m_iLoopCount;
        const int motionNo = owner_->m_iMotionNo;
        // Set again on each pass, because a refused change still puts the value back to 24.
        owner_->m_fBlendFrames = 10.0f;
        EXPECT_EQ(owner_->ChangeMotion(r.index, 1, 0.0f, 1.0f, r.bank, 0), 0);
        EXPECT_EQ(owner_->m_fBlendFrames, 24.0f);
        // Compares the whole record byte for byte with the copy taken above, so a change to a
        // field that is not named here is caught too.
        EXPECT_EQ(std::memcmp(&owner_->m_MainLink, &main, sizeof(main)), 0);
        EXPECT_EQ(owner_->m_SubLink[0].m_pMotion, nullptr);
        EXPECT_EQ(owner_->m_iLoopCount, loopCount);
        EXPECT_EQ(owner_->m_iMotionNo, motionNo);
        EXPECT_EQ(owner_->m_bMotionChanged, 0);
        EXPECT_EQ(owner_->approaches, 0);
    }
}

TEST_F(MotionUnionTest, TheFirstMotionStartsAtTheOffsetAndReportsTheRoot) {
    owner_->m_fStartFrame = 3.0f;
    ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 0, 0.5f, 1.0f, -1, 0), 1);
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, 3.0f) << "the offset wins over the fraction";
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fPrevFrame, 3.0f);
    EXPECT_EQ(owner_->approaches, 0);
    ASSERT_EQ(owner_->firstSteps.size(), 1u);
    EXPECT_TRUE(vecNear(owner_->firstSteps[0], kRootRest.x, kRootRest.y, 3.0));
    EXPECT_TRUE(vecNear(owner_->m_RootPos, kRootRest.x, kRootRest.y, 3.0));
    // The root's travel over the whole motion, not the part that remains after the start offset.
    EXPECT_TRUE(vecNear(owner_->m_MainLink.m_MotionDelta, 0, 0, kMoveEnd));
    EXPECT_EQ(owner_->m_MainLink.m_fWeight, 0.999f);
    KfMatrixNNGL m;
    owner_->GetNodeMatrix(m, 1);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
    EXPECT_FLOAT_EQ(m.m[13], kRootRest.y);
    EXPECT_FLOAT_EQ(m.m[14], 0.0f);

    ASSERT_EQ(owner_->ChangeMotion(MOTION_IDLE, 0, 0.5f, 1.0f, -1, 0), 1);
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, 25.0f) << "later motions start at the fraction";
    EXPECT_EQ(owner_->firstSteps.size(), 1u);
    EXPECT_EQ(owner_->approaches, 1);

    const struct {
        float offset;
        float fraction;
        int motion;
        float frame;
    } cases[] = {{0.5f, 0.5f, MOTION_IDLE, 25.0f},
                 {0.0f, 0.0f, MOTION_IDLE, 10.0f},
                 {0.0f, 2.0f, MOTION_IDLE, 40.0f},
                 {45.0f, 0.0f, MOTION_IDLE, 40.0f},
                 {1.0f, 0.0f, MOTION_IDLE, 11.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " " << c.fraction);
        owner_ = newOwner(kNoDisp);
        owner_->m_fStartFrame = c.offset;
        ASSERT_EQ(owner_->ChangeMotion(c.motion, 0, c.fraction, 1.0f, kMotionBank, 0), 1);
        EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, c.frame);
    }
}

TEST_F(MotionUnionTest, ChangeMotion2SetsLoopsOnlyAboveZero) {
    const struct {
        int loops;
        int want;
    } cases[] = {{3, 3}, {1, 1}, {0, 0}, {-2, 0}};
    for (const auto& c : cases) {
        SMotionParam p = {kMotionBank, MOTION_TURN, 1, 0.25f, 2.0f, 1, c.loops};
        ASSERT_EQ(owner_->ChangeMotion2(p), 1);
        EXPECT_EQ(owner_->m_MainLink.m_iLoops, c.want) << c.loops;
        // A quarter of the turn's 32 frames.
        EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, 8.0f);
        EXPECT_EQ(owner_->m_MainLink.m_fSpeed, 2.0f);
        EXPECT_EQ(owner_->m_MainLink.m_bDirect, 1);
        EXPECT_EQ(owner_->m_iMotionNo, MOTION_TURN);
    }
    SMotionParam bad = {kMotionBank, MOTION_COUNT, 0, 0.0f, 1.0f, 0, 2};
    EXPECT_EQ(owner_->ChangeMotion2(bad), 0);
}

// ---- node queries

TEST_F(MotionUnionTest, NodePositionsAreRelativeToTheRoot) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_TURN, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(6);  // frame 5
    KfVectorNNGL before3;
    owner_->GetNodePos(before3, 3);
    KfMatrixNNGL beforeMatrix;
    owner_->GetNodeMatrix(beforeMatrix, 3);
    owner_->frame();  // frame 6
    double want[3];
    offset(motionPose(MOTION_TURN, 6.0f), 3, want);
    KfVectorNNGL v;
    owner_->GetNodePos(v, 3);
    EXPECT_TRUE(vecNear(v, want[0], want[1], want[2]));
    owner_->GetNodePos(v, 1);
    EXPECT_TRUE(vecNear(v, 0, 0, 0));
    owner_->GetNodePos(v, 2);
    EXPECT_TRUE(vecNear(v, 0, 3, 0));
    // Measured from the root of the previous frame, with that frame's pose, so it equals what
    // GetNodePos gave before the last step.
    owner_->GetPrevNodePos(v, 3);
    offset(motionPose(MOTION_TURN, 5.0f), 3, want);
    EXPECT_TRUE(vecNear(v, want[0], want[1], want[2])) << "last frame's pose";
    EXPECT_TRUE(vecNear(v, before3.x, before3.y, before3.z));
    KfMatrixNNGL m;
    owner_->GetPrevNodeMatrix(m, 3);
    EXPECT_TRUE(nntest::matNear(m, beforeMatrix, 1e-6)) << "last frame's matrix as it was drawn";
    NNS_TRS t;
    owner_->GetNodePostureShot(t, 2);
    EXPECT_FLOAT_EQ(t.translation.y, kSpine.y);
    // The y part of a rotation about y is the sine of half the angle. The turn is a quarter circle
    // over kTurnEnd, hence pi/4 times the share played.
    EXPECT_NEAR(t.rotation.y, std::sin(M_PI / 4.0 * 6.0 / kTurnEnd), 1e-5);

    // Takes effect on the next query without another frame, for the current and the previous pose
    // alike.
    owner_->m_bMirror = 1;
    owner_->GetNodePos(v, 3);
    offset(motionPose(MOTION_TURN, 6.0f), 3, want);
    EXPECT_TRUE(vecNear(v, -want[0], want[1], want[2]));
    owner_->GetPrevNodePos(v, 3);
    EXPECT_TRUE(vecNear(v, -before3.x, before3.y, before3.z));

    // One below and one past the valid nodes. Both give a zero position and an identity matrix, so
    // nothing left over from the queries above may remain in the outputs.
    for (int node : {-1, kNodes}) {
        owner_->GetNodePos(v, node);
        EXPECT_TRUE(vecNear(v, 0, 0, 0)) << node;
        owner_->GetNodeMatrix(m, node);
        EXPECT_TRUE(nntest::matNear(m, nntest::identity())) << node;
    }
}

TEST_F(MotionUnionTest, NodePositionsAtOtherFramesAreRelativeToTheCurrentRoot) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_MOVE, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(9);  // frame 8
    KfVectorNNGL v;
    for (float f : {0.0f, 3.5f, 20.0f, kMoveEnd}) {
        owner_->GetNodePosByFrameNo(v, 3, f);
        // The pose is taken at f but the origin is the root at the current frame 8, so frame 0
        // lies at z = -8 and frame 20 at 12.
        EXPECT_TRUE(vecNear(v, kArm.x, kSpine.y, f - 8.0f)) << f;
    }
    KfVectorNNGL now;
    owner_->GetNodePos(now, 3);
    owner_->GetNodePosByFrameNo(v, 3, 8.0f);
    EXPECT_TRUE(vecNear(v, now.x, now.y, now.z)) << "the current frame";
    owner_->m_bMirror = 1;
    owner_->GetNodePosByFrameNo(v, 3, 20.0f);
    EXPECT_TRUE(vecNear(v, -kArm.x, kSpine.y, 12.0f));

    owner_ = newOwner(kNoDisp);
    ASSERT_EQ(owner_->ChangeMotion(MOTION_TURN, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(3);
    for (float f : {0.0f, 10.0f, 31.0f}) {
        double want[3];
        offset(motionPose(MOTION_TURN, f), 3, want);
        owner_->GetNodePosByFrameNo(v, 3, f);
        EXPECT_TRUE(vecNear(v, want[0], want[1], want[2])) << f;
    }
    EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, 2.0f) << "a query does not move the motion";
}

TEST_F(MotionUnionTest, SetFramePerPlacesTheFrameWithinTheMotion) {
    owner_->SetFramePer(0.5f);
    // A call before any motion is set must leave the record as it was.
    EXPECT_EQ(owner_->m_MainLink.m_fFrame, 0.0f) << "nothing without a motion";
    ASSERT_EQ(owner_->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    const struct {
        float t;
        float frame;
    } cases[] = {{1.5f, 40.0f}, {0.5f, 25.0f}, {0.0f, 10.0f}, {-1.0f, 10.0f}, {1.0f, 40.0f}};
    for (const auto& c : cases) {
        // The fraction is limited to 0 to 1 and then spread over 10 to 40, so 0.5 gives 25, and
        // 1.5 ends at 40 just as 1 does.
        owner_->SetFramePer(c.t);
        EXPECT_FLOAT_EQ(owner_->m_MainLink.m_fFrame, c.frame) << c.t;
    }
}

// ---- hooks

std::vector<std::pair<int, uint32_t>> g_nodeCalls;

// Records the call and lifts the node by 10, before its children are built.
void liftNode(int node, KfMatrixNNGL* matrix, uint32_t value) {
    g_nodeCalls.push_back({node, value});
    matrix->m[13] += 10.0f;
}

// An owner that marks node 2 for the node function every frame and moves
// node 3 one along z in the blended posture.
class HookOwner : public TestOwner {
public:
    void SetUserCallBack() override {
        // The value 77 travels with the mark and comes back as the last argument of the node
        // function, which is how the test recognises its own mark.
        m_pMotionObj->AddCallback(2, 77);
        HyCallbackSetModelFunction(liftNode);
    }
    // Works on the posture, before matrices are made from it, whereas liftNode changes a matrix.
    // The test tells the two apart by using z for one and y for the other.
    void EditPostureShotMaster(HyPostureShot* posture) override { posture->trs[3].translation.z += 1.0f; }
};

void noNodeCall(int, KfMatrixNNGL*, uint32_t) {}

TEST_F(MotionUnionTest, HooksEditThePostureAndNodeMarksLastOneFrame) {
    // The node function is global: later tests get back the one they had.
    struct Restore {
        HyModelNodeCallback saved = _hyCallbackGetModelFunction();
        ~Restore() { HyCallbackSetModelFunction(saved ? saved : noNodeCall); }
    } restore;
    auto owner = std::make_unique<HookOwner>();
    owner->m_iMotionBank = kMotionBank;
    ASSERT_EQ(owner->SetupObjects(kModelBank, 0, kModelBank, kNoDisp), 1);
    ASSERT_EQ(owner->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    // Drops calls made while setting up and changing the motion, so the list holds those of a
    // single frame.
    g_nodeCalls.clear();
    owner->frame();
    EXPECT_EQ(g_nodeCalls, (std::vector<std::pair<int, uint32_t>>{{2, 77}}));
    KfVectorNNGL v;
    owner->GetNodePos(v, 2);
    EXPECT_TRUE(vecNear(v, 0, kSpine.y + 10.0f, 0));
    owner->GetNodePos(v, 3);
    EXPECT_TRUE(vecNear(v, kArm.x, kSpine.y + 10.0f, 1.0f)) << "children follow the edited node";
    const _tHyNnTree* marks = owner->m_pMotionObj->GetDrawState().nodeList;
    for (int n = 0; n < kNodes; n++) {
        EXPECT_EQ(marks[n].flag & HY_OBJECT3D_NODE_CALLBACK, 0u) << "marks are cleared after use, node " << n;
    }
    owner->GetPrevNodePos(v, 3);
    // The z edit is there but the lift of 10 is not: the node function acted on the drawn
    // matrices, while the previous position is built from the stored posture.
    EXPECT_TRUE(vecNear(v, kArm.x, kSpine.y, 1.0f)) << "the previous shot has the edited posture only";
}

// ---- objects and drawing

// The kit heap that render environments keep their tables on.
class KitHeap {
public:
    // The block is 64 bytes longer than the size given to the heap. It has to outlive the heap,
    // which is why it is declared first.
    KitHeap() : block_(kBytes / 4 + 16, 0) {
        _spkHeapSystemInit();
        heap_ = std::make_unique<SpkHeap>(block_.data(), kBytes, 32);
        _spkHeapSetGlobal(heap_.get());
    }
    // The body runs before the members are destroyed, so the heap system is shut down while the
    // heap and its block still exist.
    ~KitHeap() { _spkHeapSystemFinish(); }

private:
    static constexpr unsigned kBytes = 1u << 20;
    std::vector<uint32_t> block_;
    std::unique_ptr<SpkHeap> heap_;
};

// A render environment made current whose queued entries tell what was drawn.
class DrawRecorder : private KitHeap {
public:
    DrawRecorder() : env_(16) { _hy_env_current = &env_; }
    ~DrawRecorder() { _hy_env_current = nullptr; }
    // Models of the entries queued since the last call.
    std::vector<HyModel*> take() {
        std::vector<HyModel*> models;
        // Entries stay in the environment, so seen_ marks where the last call stopped, and each
        // call returns just the later ones.
        for (int i = seen_; i < env_.GetEntryCount(); i++) {
            models.push_back(static_cast<const HyEnvEntryModel*>(env_.GetEntry(i)->data)->state.model);
        }
        seen_ = env_.GetEntryCount();
        return models;
    }

private:
    HyEnv env_;
    int seen_ = 0;
};

TEST_F(MotionUnionTest, DrawObjDispDrawsDisplayObjectsOrTheFirstExtraObject) {
    typedef std::vector<HyModel*> Models;
    struct Case {
        int disp[MOTION_UNION_DISP_INDICES];
        Models kind1;
        Models kind0;
    };
    // The second case leaves the first extra slot empty, so the second extra is drawn. The third
    // has no extra objects, and kind 0 falls back to the display objects. The last has neither and
    // draws nothing, although the main object exists.
    const Case cases[] = {
        {{1, 2, -1, 3, 0}, {model(1), model(2)}, {model(3)}},
        {{1, -1, 2, -1, 3}, {model(1), model(2)}, {model(3)}},
        {{-1, 1, 2, -1, -1}, {model(1), model(2)}, {model(1), model(2)}},
        {{-1, -1, -1, -1, -1}, {}, {}},
    };
    DrawRecorder draws;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.disp[0] << c.disp[1] << c.disp[2] << c.disp[3] << c.disp[4]);
        owner_ = newOwner(c.disp);
        // The first display object takes the motion when there is one, otherwise the main object
        // does. An object in slot 1 or 2 does not stand in for an empty slot 0.
        EXPECT_EQ(owner_->m_pMotionObj, c.disp[0] >= 0 ? owner_->m_pDispObj[0] : owner_->m_pObject);
        EXPECT_EQ(owner_->GetHyObject3D()->GetDrawState().model, model(0));
        owner_->DrawObjDisp(1);
        EXPECT_EQ(draws.take(), c.kind1);
        owner_->DrawObjDisp(0);
        EXPECT_EQ(draws.take(), c.kind0);
    }
}

TEST_F(MotionUnionTest, CreateDispObjDuplicatesTheDisplayObjectsAgain) {
    const int disp[MOTION_UNION_DISP_INDICES] = {1, -1, 2, 3, -1};
    owner_ = newOwner(disp);
    ASSERT_EQ(owner_->ChangeMotion(MOTION_TURN, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(2);
    HyObject3D* before[MOTION_UNION_DISP_INDICES] = {owner_->m_pDispObj[0], owner_->m_pDispObj[1],
                                                     owner_->m_pDispObj[2], owner_->m_pExtraObj[0],
                                                     owner_->m_pExtraObj[1]};
    HyObject3D* main = owner_->m_pObject;
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    EXPECT_EQ(owner_->CreateDispObj(), 1);
    // Three of the five slots are filled, so three objects go away. The main object is not among
    // them.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 3) << "the old ones are released";
    HyObject3D* after[MOTION_UNION_DISP_INDICES] = {owner_->m_pDispObj[0], owner_->m_pDispObj[1],
                                                    owner_->m_pDispObj[2], owner_->m_pExtraObj[0],
                                                    owner_->m_pExtraObj[1]};
    for (int i = 0; i < MOTION_UNION_DISP_INDICES; i++) {
        SCOPED_TRACE(i);
        if (disp[i] < 0) {
            EXPECT_EQ(after[i], nullptr);
            continue;
        }
        ASSERT_NE(after[i], nullptr);
        EXPECT_NE(after[i], before[i]) << "a new duplicate";
        EXPECT_EQ(after[i]->GetDrawState().model, model(disp[i]));
        EXPECT_EQ(after[i]->GetDrawState().duplicate, 1u);
    }
    EXPECT_EQ(owner_->m_pObject, main) << "the main object stays";
    // The motion object was the old first display object, so it has to be moved to the new one.
    // Otherwise the frame below would pose an object that has been released.
    EXPECT_EQ(owner_->m_pMotionObj, owner_->m_pDispObj[0]) << "the new first display object is posed";
    owner_->frame();
    KfMatrixNNGL drawn, want;
    owner_->GetNodeMatrix(want, 3);
    ASSERT_EQ(owner_->m_pMotionObj->GetNodeMatrix(&drawn, 3), 1);
    EXPECT_TRUE(nntest::matNear(drawn, want, 1e-6));
}

TEST_F(MotionUnionTest, AnotherMotionObjectGetsShotsOfItsOwn) {
    const int disp[MOTION_UNION_DISP_INDICES] = {1, -1, -1, -1, -1};
    owner_ = newOwner(disp);
    ASSERT_EQ(owner_->ChangeMotion(MOTION_SLIDE, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(4);
    IzHeapStatus before, after;
    IzHeapGetStatus(&before, 0);
    // A null argument selects the main object in place of the first display object.
    ASSERT_EQ(owner_->SetMotionObject(nullptr), 1);
    IzHeapGetStatus(&after, 0);
    EXPECT_EQ(after.usedCount, before.usedCount) << "six shots freed, six taken";
    EXPECT_EQ(owner_->m_pMotionObj, owner_->m_pObject);
    NNS_TRS t;
    owner_->GetNodePostureShot(t, 1);
    // The new shots start from the rest pose, so until the next frame the queries do not show the
    // motion that is running.
    EXPECT_FLOAT_EQ(t.translation.z, kRootRest.z) << "the rest pose";
    owner_->frame();
    KfMatrixNNGL drawn, want;
    owner_->GetNodeMatrix(want, 3);
    ASSERT_EQ(owner_->m_pObject->GetNodeMatrix(&drawn, 3), 1);
    EXPECT_TRUE(nntest::matNear(drawn, want, 1e-6)) << "the main object is posed now";
    // The change of object did not restart the motion: four frames had brought it to 3, and this
    // one makes it 4, with half as much travel in x.
    EXPECT_TRUE(vecNear(owner_->m_RootPos, kRootRest.x + 2.0, kRootRest.y, 4.0));
}

// ---- memory

TEST_F(MotionUnionTest, RunningMotionsNeverAllocate) {
    ASSERT_EQ(owner_->ChangeMotion(MOTION_SLIDE, 0, 0.0f, 1.0f, -1, 0), 1);
    owner_->frame();
    IzHeapStatus first, now;
    // Taken after the first frame, so storage set up by the owner or by starting its first motion
    // is part of the baseline.
    IzHeapGetStatus(&first, 0);
    KfVectorNNGL v;
    KfMatrixNNGL m;
    for (int k = 0; k < 80; k++) {
        // Linked changes at k = 5, 25, 45 and 65, alternating turn and move. Twenty frames apart
        // is less than the 24 of a fade, so each later change comes while the previous fade is
        // still running.
        if (k % 20 == 5) {
            ASSERT_EQ(owner_->ChangeMotion(k % 40 == 5 ? MOTION_TURN : MOTION_MOVE, 1, 0.9f, 1.0f, -1, 0), 1);
        }
        // Restarted each time around, so an overlay is active throughout the run and its cost is
        // covered too.
        owner_->m_MainLink.m_Blend[1] = {motion(MOTION_IDLE), 12.0f, MOTION_BLEND_END_LOOP, 0, 0, 1.0f};
        owner_->frame();
        owner_->GetMotionDiff(&v);
        owner_->GetNodePosByFrameNo(v, 3, float(k % 30));
        owner_->GetPrevNodeMatrix(m, 2);
        IzHeapGetStatus(&now, 0);
        // The whole status is compared after each frame, so a block taken and kept within a single
        // frame shows up at the frame that did it.
        ASSERT_EQ(std::memcmp(&now, &first, sizeof(now)), 0) << "frame " << k;
    }
    // Shows that the counters really track something: with an empty heap status the comparisons
    // above would hold without proving anything.
    EXPECT_GT(first.usedCount, 0u);
}

}  // namespace
