// Effect tasks without a display: the life time by the frame-time scale, the
// pause, the end of the trunk, the boss manager's end of all effects, the
// character effect's placement under a test character for every follow
// mode, the fixed placement, the colour override, and the branch matrix
// reader while the trunk runs and after it ended.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/enemies/boss_mgr.h"
#include "graphics/hy_model.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "tests/game/acr_effect_task_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using acrtest::Effect;
using efftask::StartTrunk;

// A boss effect as the boss's own effect tasks set themselves up.
class TestStandard : public CAcrStandard {
public:
    // The task takes over the trunk started here: Kill deletes it and clears the pointer, so a
    // test must not delete it and must not read it after the kill.
    TestStandard(MlTask* parent, CAvpVizovezo* package) : CAcrStandard(parent)
    {
        // The life time is armed together with a timer at zero. At scale 1 each unpaused frame
        // adds 1 to the timer, and the task is killed once it reaches 300.
        hasLife = 1;
        life = ACR_TASK_BOSS_LIFE;
        timer = 0.0f;
        hidden = 0;
        trunk = StartTrunk(package, 0);
    }
};

// The parent passed in is the character the effect follows, so tests that need a placement hang
// this task under a TestCharacter. The fixed matrix may be null. It is held by pointer, so it has
// to stay valid for as long as the task's phases are run.
class TestCoordinate : public CAcrCoordinate {
public:
    TestCoordinate(MlTask* parent, CAvpVizovezo* package, SpMatrix* fixed) : CAcrCoordinate(parent)
    {
        hasLife = 1;
        life = ACR_TASK_BOSS_LIFE;
        fixedMatrix = fixed;
        trunk = StartTrunk(package, 0);
    }
};

// A character with three nodes, a motion and a place of its own.
class TestCharacter : public MlTask, public CAcrCharacter {
public:
    explicit TestCharacter(MlTask* parent) : MlTask(parent)
    {
        for (KfMatrixNNGL& m : nodes)
            KfUnitMatrix(&m);
        position = KfVectorPoint(0.0f, 0.0f, 0.0f);
        rotation.Set(0, 0, 0);
    }
    // Hands out a pointer to the nodes rather than a copy, while position and rotation are copied
    // at the time of the call. The character must therefore outlive whatever keeps the node table,
    // such as the coordinate object.
    int GetAcrCharacter(SAcrCharacter* out) override
    {
        out->nodeMatrices = nodes;
        out->motion = motion;
        out->motionFrame = frame;
        out->position = position;
        out->rotation = rotation;
        return 1;
    }

    KfMatrixNNGL nodes[3];
    HyMotion* motion = nullptr;
    float frame = 0.0f;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
};

// Adds a frame that stops short of the clean-up. Frame() would also run ExecCleanUp, after which a
// task killed in that frame could no longer be asked for IsKilled or its timer.
class AcrTaskTest : public efftask::EffectTaskTest {
protected:
    // The phases up to Post, without the clean-up, so that a killed task can
    // still be looked at.
    void Phases()
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
    }
};

// Both cases run the same 300 units of life: 300 frames of 1 or 150 frames of 2. At scale 2 the
// timer stands at 298 after 149 frames, and the 150th takes it to 300.
TEST_F(AcrTaskTest, LifeTimeEndsTheTaskInPostOfItsLastFrameAtEitherScale)
{
    // An effect that never ends, so that the life time is the only thing that can kill the task
    // here.
    CAvpVizovezo* forever = Source(Effect(-1));
    struct Case {
        float scale;
        int frames;
    };
    for (const Case& c : {Case{1.0f, 300}, Case{2.0f, 150}}) {
        SCOPED_TRACE(c.scale);
        rate_.frameScale = c.scale;
        auto* task = new TestStandard(root_, forever);
        for (int f = 1; f < c.frames; f++) {
            Phases();
            ASSERT_FALSE(task->IsKilled()) << "frame " << f;
            // Phases leaves the clean-up out, so each frame the task survives is completed here.
            system_.ExecCleanUp();
        }
        ASSERT_NE(task->trunk, nullptr);
        // The last frame is run phase by phase to show that the kill falls in Post and not
        // earlier.
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        EXPECT_FALSE(task->IsKilled()) << "alive up to Post";
        EXPECT_FALSE(task->trunk->IsEnd()) << "the effect still runs";
        system_.ExecPost();
        EXPECT_TRUE(task->IsKilled());
        EXPECT_EQ(task->trunk, nullptr) << "Kill deleted the trunk";
        EXPECT_FLOAT_EQ(task->timer, 300.0f);
        // Removes the killed task so that the next scale starts with a tree holding only its own
        // effect.
        system_.ExecCleanUp();
    }
}

TEST_F(AcrTaskTest, PauseHoldsTheTimerAndTheTrunk)
{
    auto* task = new TestStandard(root_, Source(Effect(-1)));
    Frame();
    // The trunk's run time is taken after one normal frame, so the later checks compare against a
    // trunk that is already moving and not against its starting value.
    const float ran = task->trunk->runTime;
    EXPECT_FLOAT_EQ(task->timer, 1.0f);
    g_CPauseMgr.paused = 1;
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_FLOAT_EQ(task->timer, 1.0f);
    EXPECT_EQ(task->trunk->runTime, ran);
    g_CPauseMgr.paused = 0;
    Frame();
    EXPECT_FLOAT_EQ(task->timer, 2.0f);
    EXPECT_EQ(task->trunk->runTime, ran + 1.0f);
}

// Two kinds of task share one short effect, one directly under the root and one under a character,
// and have to be killed in the same frame. The check sits between Main and Draw, which pins the
// kill to Main.
TEST_F(AcrTaskTest, ATrunkThatEndsKillsTheTaskInMainOfThatFrame)
{
    CAvpVizovezo* brief = Source(Effect(3));
    auto* standard = new TestStandard(root_, brief);
    auto* chara = new TestCharacter(root_);
    auto* coordinate = new TestCoordinate(chara, brief, nullptr);
    int killedAt = 0;
    // No clean-up runs inside the loop, because both tasks are still read after the kill. The
    // limit of 20 frames only keeps a trunk that fails to end from looping for ever.
    for (int f = 1; f <= 20 && !killedAt; f++) {
        system_.ExecPre();
        system_.ExecMain();
        EXPECT_EQ(standard->IsKilled(), coordinate->IsKilled()) << "frame " << f;
        if (standard->IsKilled())
            killedAt = f;
        system_.ExecDraw();
        system_.ExecPost();
        if (!killedAt) {
            EXPECT_FALSE(standard->IsKilled()) << "not killed in Post before its trunk ended";
        }
    }
    EXPECT_GT(killedAt, 1);
    EXPECT_LT(killedAt, 10);
    // At scale 1 the timer gains at most 1 a frame, so a value below killedAt means that the frame
    // of the kill was not counted.
    EXPECT_LT(standard->timer, float(killedAt)) << "the life time had not run out";
    system_.ExecCleanUp();
}

TEST_F(AcrTaskTest, TheBossManagersEndOfAllEffectsKillsOnlyWhenItIsPresentAndSet)
{
    // Static because the link is a plain function pointer: the lambda below can capture nothing,
    // but it may read a static. The value outlives the test, so it is set again before use.
    static int flag = 0;
    CAvpVizovezo* forever = Source(Effect(-1));
    auto* standard = new TestStandard(root_, forever);
    auto* chara = new TestCharacter(root_);
    auto* coordinate = new TestCoordinate(chara, forever, nullptr);
    // The fixture's SetUp installed null links, which leaves the boss manager's own function in
    // place.
    EXPECT_EQ(AcrTaskLinksGet().bossEndAllEffects, &BossMgr_EndAllEffects);
    for (int f = 0; f < 3; f++)
        Phases();
    EXPECT_FALSE(standard->IsKilled()) << "no boss manager: no kill";
    EXPECT_FALSE(coordinate->IsKilled());

    AcrTaskLinks links = {};
    links.bossEndAllEffects = [] { return flag; };
    AcrTaskLinks_Install(&links);
    flag = 0;
    Phases();
    EXPECT_FALSE(standard->IsKilled()) << "flag clear";
    g_CPauseMgr.paused = 1;
    // The flag is raised during the pause and stays raised, so the kill has to wait for the first
    // frame after the pause ends.
    flag = 1;
    Phases();
    EXPECT_FALSE(standard->IsKilled()) << "nothing while paused";
    g_CPauseMgr.paused = 0;
    Phases();
    EXPECT_TRUE(standard->IsKilled());
    EXPECT_TRUE(coordinate->IsKilled());
    // Only a handful of frames have been counted by now, so the life time cannot be what killed
    // the task.
    EXPECT_LT(standard->timer, ACR_TASK_BOSS_LIFE);
    system_.ExecCleanUp();
}

// --- The character effect.

// v turned by angle (16-bit turns) about an axis.
void Rotate(int axis, int angle, float v[3])
{
    // A full turn is 65536, so 0x4000 is a quarter turn. About y (axis 1) i is z and j is x, and
    // the point (1.5, 0, 0) goes to (0, 0, -1.5).
    const float a = float(angle) / 65536.0f * 2.0f * float(M_PI), c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    // Both components are saved first, since writing v[i] would otherwise spoil the value needed
    // for v[j].
    const float vi = v[i], vj = v[j];
    v[i] = c * vi - s * vj;
    v[j] = s * vi + c * vj;
}

// Where matrix m takes point q.
void Apply(const NNS_MTX44& m, const float q[3], float out[3])
{
    // The matrix is stored by columns with the translation in elements 12 to 14. out must not be
    // the same array as q, because q is read again for every row.
    for (int r = 0; r < 3; r++)
        out[r] = m.m[r] * q[0] + m.m[4 + r] * q[1] + m.m[8 + r] * q[2] + m.m[12 + r];
}

class AcrCoordinateTest : public AcrTaskTest {
protected:
    void SetUp() override
    {
        AcrTaskTest::SetUp();
        if (HasFatalFailure())
            return;
        chara_ = new TestCharacter(root_);
        chara_->position = KfVectorPoint(10.0f, 4.0f, -6.0f);
        chara_->rotation.Set(0x1000, 0x3000, -0x0800);
        // Node 1 serves as the character's root node. Its three components differ, so a swapped or
        // dropped axis shows up in the placement.
        KfVectorNNGL root = KfVectorPoint(2.0f, 9.0f, -3.0f);
        KfSetMatrixTranslation(&chara_->nodes[1], &root);
        // The motion starts at frame 2, so the character's frame 12.5 lies 10.5 frames into it,
        // which is the value the placement test expects.
        motionFile_ = hytest::motionFile({{0, {{2, 0}, {30, 1}}}}, 2.0f, 30.0f);
        motion_ = new HyMotion(motionFile_.data());
        chara_->motion = motion_;
        chara_->frame = 12.5f;
        task_ = new TestCoordinate(chara_, Source(Effect(-1)), nullptr);
        task_->coordinate = new SpkCordinateObject;
        ASSERT_NE(task_->coordinate, nullptr);
        // The offset: a quarter turn about y, then a step along x.
        KfUnitMatrix(&task_->offsetMatrix);
        // Each call applies its step before what the matrix already holds. Rotating first and
        // translating second therefore moves a point along x and then turns it; swapping the calls
        // would give another offset.
        KfRotateMatrixY(&task_->offsetMatrix, &task_->offsetMatrix, 0x4000);
        KfVectorNNGL step = KfVectorPoint(1.5f, 0.0f, 0.0f);
        KfTranslateMatrix(&task_->offsetMatrix, &task_->offsetMatrix, &step);
    }
    void TearDown() override
    {
        // The tasks go before the motion, which their coordinate object refers to. The base
        // TearDown kills the tree again, but by then it is empty.
        system_.KillAllTask();
        system_.ExecCleanUp();
        // Still null if SetUp stopped early on a fatal failure.
        if (motion_)
            motion_->Destroy();
        AcrTaskTest::TearDown();
    }
    // Where the test expects the placement to take q: the offset (a step of
    // 1.5 along x, then a quarter turn about y), minus the root node's offset
    // (its height only in follow mode 1), the character's rotation (x, then
    // y, then z) and its position.
    void Expected(int mode, const float q[3], float out[3]) const
    {
        float v[3] = {q[0] + 1.5f, q[1], q[2]};
        // For the origin the offset gives (0, 0, -1.5). Taking off the root node leaves (-2, -9,
        // 1.5) in mode 1 and (-2, 0, 1.5) in mode 0, before the character's rotation and position
        // are applied.
        Rotate(1, 0x4000, v);
        v[0] -= 2.0f;
        v[1] -= mode == 0 || (mode >= 2 && mode <= 4) ? 0.0f : 9.0f;  // only 0, 2, 3 and 4 keep the height
        v[2] += 3.0f;
        Rotate(0, 0x1000, v);
        Rotate(1, 0x3000, v);
        Rotate(2, -0x0800, v);
        out[0] = v[0] + 10.0f;
        out[1] = v[1] + 4.0f;
        out[2] = v[2] - 6.0f;
    }

    std::vector<uint32_t> motionFile_;
    HyMotion* motion_ = nullptr;
    TestCharacter* chara_ = nullptr;
    TestCoordinate* task_ = nullptr;
};

TEST_F(AcrCoordinateTest, PlacementFollowsTheCharacterRootAndOffsetByFollowMode)
{
    const float points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -1.0f, 2.0f}};
    // Besides 0 to 4 the list holds 5, 7 and -1, which have to behave like mode 1: values outside
    // the named modes take the root's height off.
    for (int mode : {0, 1, 2, 3, 4, 5, 7, -1}) {
        SCOPED_TRACE(mode);
        task_->followMode = mode;
        Frame();
        ASSERT_NE(task_->trunk, nullptr);
        for (const auto& q : points) {
            float got[3], want[3];
            Apply(task_->trunk->status.matrix, q, got);
            Expected(mode, q, want);
            for (int r = 0; r < 3; r++)
                EXPECT_NEAR(got[r], want[r], 1e-3f) << q[0] << "," << q[1] << "," << q[2] << " row " << r;
        }
    }
    EXPECT_EQ(task_->trunk->status.coordinateObject, task_->coordinate) << "the trunk follows the coordinate object";
    // The table is the character's own node array, so later changes to the nodes are seen without
    // handing it over again.
    EXPECT_EQ(task_->coordinate->nodeMatrixTable, reinterpret_cast<SpMatrix*>(chara_->nodes));
    EXPECT_EQ(task_->coordinate->nodeMotion, AcrNnMotion(motion_));
    EXPECT_FLOAT_EQ(task_->coordinate->GetMotionFrame(0), 10.5f) << "the frame counted from the motion's start";
}

TEST_F(AcrCoordinateTest, WithoutACoordinateObjectTheFixedMatrixPlacesTheTrunk)
{
    delete task_->coordinate;
    // Clearing the pointer is what selects the fixed matrix, and it also keeps the task from using
    // the deleted object.
    task_->coordinate = nullptr;
    SpMatrix fixed;
    SpkMatrixUnit(&fixed);
    fixed.m[0] = 2.0f;
    fixed.m[12] = 7.0f;
    fixed.m[13] = -8.0f;
    fixed.m[14] = 9.0f;
    task_->fixedMatrix = &fixed;
    Frame();
    ASSERT_NE(task_->trunk, nullptr);
    // Compared exactly, not within a tolerance, because the matrix is passed on without any
    // arithmetic. The scale of 2 in x would be lost if only the translation were taken.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(task_->trunk->status.matrix.m[i], fixed.m[i]) << i;
    EXPECT_EQ(task_->trunk->status.coordinateObject, nullptr);
}

TEST_F(AcrCoordinateTest, ColourOverrideHandsW1W2W3W0ToTheTrunkUnlessHidden)
{
    // The first value is the alpha: 0.1, 0.2, 0.3, 0.4 arrive as r 0.2, g 0.3, b 0.4 and a 0.1.
    // Draw is called directly, so no other phase touches the colour in between.
    task_->colourOverride = 1;
    const float w[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(w, w + 4, task_->overrideValues);
    task_->hidden = 1;
    task_->Draw();
    EXPECT_EQ(task_->trunk->status.color.r, 1.0f) << "a hidden task touches nothing";
    task_->hidden = 0;
    task_->Draw();
    EXPECT_EQ(task_->trunk->status.color.r, 0.2f);
    EXPECT_EQ(task_->trunk->status.color.g, 0.3f);
    EXPECT_EQ(task_->trunk->status.color.b, 0.4f);
    EXPECT_EQ(task_->trunk->status.color.a, 0.1f);

    task_->colourOverride = 0;
    // The override left 0.2 here, so red is set back by hand to show that a Draw without the
    // override does not write it again.
    task_->trunk->status.color.r = 1.0f;
    task_->Draw();
    EXPECT_EQ(task_->trunk->status.color.r, 1.0f) << "no override: the trunk's own colour";
}

// --- The branch matrix reader.

TEST_F(AcrTaskTest, GetMatrixReadsTheNamedBranchWhileTheTrunkRunsAndKeepsTheLastOne)
{
    ackw::Effect effect = Effect(4);
    effect.trunks[0].branches[0].branchId = 7;
    CAvpVizovezo* package = Source(effect);
    AckTrunk* trunk = efftask::StartTrunk(package);
    CVodozuviMatrixCalculator calc;
    calc.trunk = trunk;
    calc.node = 7;
    KfMatrixNNGL out;

    KfMatrixNNGL last;
    for (int f = 1; !trunk->IsEnd() && f < 20; f++) {
        KfUnitMatrix(&calc.baseMatrix);
        // The base moves every frame, to (1, 2, 3) and then (2, 4, 3), so a matrix left over from
        // the frame before would fail the checks.
        KfVectorNNGL at = KfVectorPoint(float(f), 2.0f * float(f), 3.0f);
        KfTranslateMatrix(&calc.baseMatrix, &calc.baseMatrix, &at);
        AcrSetTrunkMatrix(trunk, &calc.baseMatrix);
        trunk->ServerExec(1.0f);
        if (trunk->IsEnd())
            break;
        // Read between ServerExec and ServerPostExec, while the trunk is known to be still
        // running.
        const SpMatrix* top = trunk->_getMatrixPtr(7);
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(calc.GetMatrix(&out), 1) << "frame " << f;
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(out.m[i], top->m[i]) << i;
        EXPECT_FLOAT_EQ(out.m[12], float(f)) << "the branch sits at the owner's base matrix";
        last = out;
        trunk->ServerPostExec();
    }
    ASSERT_TRUE(trunk->IsEnd());
    KfMatrixNNGL after;
    // The fill value shows that GetMatrix writes its output even when it returns 0: the caller
    // gets the last matrix read while the trunk ran.
    KfFillMatrix(&after, -5.0f);
    EXPECT_EQ(calc.GetMatrix(&after), 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(after.m[i], last.m[i]) << i;

    calc.node = 8;  // no branch has this id
    // The test owns this trunk, and deletes it while its package is still held by the fixture. The
    // calculator's pointer is cleared before the next call so that it does not reach the deleted
    // trunk.
    delete trunk;
    calc.trunk = nullptr;
    EXPECT_EQ(calc.GetMatrix(&after), 0);
    EXPECT_EQ(after.m[12], last.m[12]);
}

}  // namespace
