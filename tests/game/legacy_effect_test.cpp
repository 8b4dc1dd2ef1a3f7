// The older effect-task family without a display: the fading element, the
// 3-D object's motion and material frames and its Clear, and the effect task
// following a matrix source or a 3-D object until its trunk ends.
#include <gtest/gtest.h>

#include <vector>

#include "game/render/legacy_effect.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "tests/game/acr_effect_task_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using acrtest::Effect;

// Steps the older effect tasks through frames and checks what they write to their trunk: colour,
// step, matrix and coordinate object. A test attaches the trunk and any source to the task's
// element or effect first, then calls Frame, since the values are picked up while the task runs. A
// CObject3D is no task of the system here, so tests call its Main by hand. Where an effect ends,
// the passes are run one by one so that the killed task can still be read before the clean-up.
const NNS_VEC3 kOne = {1, 1, 1};

class LegacyTest : public efftask::EffectTaskTest {
protected:
    // The tasks are killed and cleaned up before the motions are destroyed, because a task may
    // still point to an object using them. The base fixture comes down last, as the tasks need it
    // until then.
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        for (HyContainer* c : made_)
            c->Destroy();
        EffectTaskTest::TearDown();
    }
    // A two-node model and a motion over frames 0 to `end`.
    HyModel* Model()
    {
        files_.push_back(hytest::modelFile({{-1, {0, 0, 0}, {0, 0, 0}, kOne}, {0, {1, 0, 0}, {0, 0, 0}, kOne}}));
        return new HyModel(files_.back().data(), 0);
    }
    HyMotion* Motion(float end)
    {
        // The two keys lie on the first and last frame: Motion(10.0f) gets {0, 0} and {10, 1} over
        // the range 0 to 10.
        files_.push_back(hytest::motionFile({{1, {{0, 0}, {end, 1}}}}, 0.0f, end));
        auto* m = new HyMotion(files_.back().data());
        // TearDown destroys the motion through this list, even if the test's object has dropped
        // its pointer by then.
        made_.push_back(m);
        return m;
    }

    // Models and motions are built on pointers into these buffers, so they must last for the whole
    // test. Growing the outer vector moves the inner ones, which keeps their data at the same
    // address.
    std::vector<std::vector<uint32_t>> files_;
    std::vector<HyContainer*> made_;
};

// A player whose element fades an effect of leaves living `life` frames.
class FadingPlayer : public CEffectPlayer {
public:
    FadingPlayer(MlTask* parent, AckTrunk* trunk) : CEffectPlayer(parent)
    {
        element.trunk = trunk;
        element.active = 1;
        element.alive = 1;
        element.draw = 1;
        element.fade = 1;
    }
};

TEST_F(LegacyTest, AFadingElementReachesNoColourAfterSixtyFramesAndStaysThereUntilItsTrunkEnds)
{
    auto* player = new FadingPlayer(root_, StartTrunk(Effect(90)));
    AckTrunk* trunk = player->element.trunk;
    for (int f = 1; f <= 80; f++) {
        Frame();
        ASSERT_EQ(player->element.trunk, trunk) << "frame " << f;
        // The fade is linear over 60 frames and takes all four components together: frame 15 gives
        // 1 - 15/60 = 0.75, frame 45 gives 0.25, and from frame 60 on it stays 0.
        const float want = f < 60 ? 1.0f - float(f) / 60.0f : 0.0f;
        const SpColorReal& c = trunk->status.color;
        ASSERT_NEAR(c.r, want, 1e-5f) << "frame " << f;
        ASSERT_EQ(c.g, c.r);
        ASSERT_EQ(c.b, c.r);
        ASSERT_EQ(c.a, c.r);
    }
    // The timer stops at 60 although 80 frames have run, which keeps the colour from going below
    // 0.
    EXPECT_EQ(player->element.fadeTimer, 60.0f);
    int f = 80;
    // No clean-up runs in this loop, so the player can still be read after it is killed. The limit
    // of 120 ends the loop if the trunk never does.
    while (!player->IsKilled() && f < 120) {
        system_.ExecPre();
        system_.ExecMain();
        f++;
        // The trunk is read only while the player lives, since the player drops it on ending.
        if (!player->IsKilled()) {
            ASSERT_EQ(trunk->status.color.a, 0.0f);
        }
        system_.ExecDraw();
        system_.ExecPost();
    }
    EXPECT_TRUE(player->IsKilled()) << "the ended trunk ends the player";
    EXPECT_EQ(player->element.alive, 0);
    EXPECT_EQ(player->element.trunk, nullptr);
    // Reaching zero colour at frame 60 must not end the player; it has to last beyond frame 85,
    // until the effect itself ends.
    EXPECT_GT(f, 85);
    system_.ExecCleanUp();
}

TEST_F(LegacyTest, AnElementWithoutFadeKeepsItsColourAndAnInactiveOneStandsStill)
{
    auto* player = new FadingPlayer(root_, StartTrunk(Effect(-1)));
    player->element.fade = 0;
    Frame();
    Frame();
    AckTrunk* trunk = player->element.trunk;
    EXPECT_EQ(trunk->status.color.a, 1.0f);
    // An inactive element must leave the run time exactly where it was, yet the player stays
    // alive.
    const float ran = trunk->runTime;
    player->element.active = 0;
    Frame();
    EXPECT_EQ(trunk->runTime, ran);
    EXPECT_FALSE(player->IsKilled());
}

TEST_F(LegacyTest, ObjectMainHoldsTheMotionAtItsEndAndWrapsTheMaterialFrame)
{
    CObject3D o;
    o.model = Model();
    o.object = new HyObject3D(o.model, Motion(10.0f));
    o.materialMotion = Motion(10.0f);
    o.motionSpeed = 4.0f;
    o.materialSpeed = 3.0f;
    struct Step {
        float scale, frame, material;
    };
    // With a range of 10, the motion goes 4, 8, then 12 held at 10. The material frame goes 3, 6,
    // 9, then 12 wrapped to 2. The last step, at half scale, adds 1.5 to give 3.5, while the
    // motion stays at 10.
    for (const Step& s : {Step{1, 4, 3}, Step{1, 8, 6}, Step{1, 10, 9}, Step{1, 10, 2}, Step{0.5f, 10, 3.5f}}) {
        rate_.frameScale = s.scale;
        o.Main();
        EXPECT_FLOAT_EQ(o.VehicleGetFrame(), s.frame);
        EXPECT_FLOAT_EQ(o.materialFrame, s.material);
    }
    EXPECT_NE(o.VehicleGetObject(), nullptr);
    EXPECT_NE(o.VehicleGetMotion(), nullptr);
    EXPECT_EQ(o.VehicleGetMatrix(), &o.matrix);
}

TEST_F(LegacyTest, ClearReleasesTheObjectAndModelAndSetsTheSixWordsToMinusOne)
{
    CObject3D o;
    o.model = Model();
    o.object = new HyObject3D(o.model);
    o.materialMotion = Motion(5.0f);
    // Filled with another value first, so that the -1 found later must come from Clear.
    for (int32_t& w : o.words)
        w = 7;
    EXPECT_EQ(o.Clear(), -1);
    EXPECT_EQ(o.object, nullptr);
    EXPECT_EQ(o.model, nullptr);
    EXPECT_EQ(o.materialMotion, nullptr);
    for (int32_t w : o.words)
        EXPECT_EQ(w, -1);
    EXPECT_EQ(o.VehicleGetFrame(), 0.0f);
    EXPECT_EQ(o.VehicleGetObject(), nullptr);
    // Main and a second Clear both have to accept an object whose pointers are already null.
    o.Main();  // nothing left to step
    EXPECT_EQ(o.Clear(), -1);
}

TEST_F(LegacyTest, AnEffectTaskFollowsItsMatrixSourceAndEndsWithItsTrunk)
{
    auto* source = new CMatrixEffectTask(root_);
    source->effect.trunk = StartTrunk(Effect(-1));  // keeps the source alive
    KfVectorNNGL at = KfVectorPoint(3.0f, -4.0f, 5.0f);
    KfTranslateMatrix(&source->matrix, &source->matrix, &at);
    auto* task = new CEffectTask(root_);
    task->effect.trunk = StartTrunk(Effect(4));
    task->effect.matrixSource = source;
    task->effect.timeScale = 2.0f;
    AckTrunk* trunk = task->effect.trunk;
    Frame();
    EXPECT_EQ(trunk->status.matrix.m[12], 3.0f);
    EXPECT_EQ(trunk->status.matrix.m[13], -4.0f);
    EXPECT_EQ(trunk->status.step, 2.0f) << "time scale x frame-time scale";
    // Only the source is changed here. The trunk showing 9 after the next frame proves that the
    // matrix is taken anew on each frame, not once at the start.
    source->matrix.m[14] = 9.0f;
    Frame();
    EXPECT_EQ(trunk->status.matrix.m[14], 9.0f);
    // Two frames have already run, so the count goes on from 2.
    int f = 2;
    for (; f < 20 && !task->IsKilled(); f++) {
        system_.ExecPre();
        system_.ExecMain();
        // Leaves before the clean-up, because the checks below still read the killed task.
        if (task->IsKilled())
            break;
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    EXPECT_TRUE(task->IsKilled());
    EXPECT_EQ(task->effect.trunk, nullptr);
    EXPECT_EQ(task->effect.matrixSource, nullptr) << "End forgets the source";
    EXPECT_LT(f, 10);
    system_.ExecCleanUp();
}

TEST_F(LegacyTest, AnEffectTaskFollowsA3DObjectsMatrixAndMotionFrame)
{
    CObject3D o;
    o.model = Model();
    o.object = new HyObject3D(o.model, Motion(20.0f));
    o.motionSpeed = 3.0f;
    KfVectorNNGL at = KfVectorPoint(-1.0f, 2.0f, 6.0f);
    KfTranslateMatrix(&o.matrix, &o.matrix, &at);
    auto* task = new CEffectTask(root_);
    task->effect.trunk = StartTrunk(Effect(-1));
    task->effect.coordinate = new SpkCordinateObject;
    task->effect.followed = &o;
    for (int f = 1; f <= 3; f++) {
        // The object steps before the task, so the task sees this frame's motion: 3, 6 and 9, all
        // below the end at 20 where it would be held.
        o.Main();
        Frame();
        EXPECT_FLOAT_EQ(task->effect.coordinate->GetMotionFrame(0), 3.0f * float(f));
    }
    const AckTrunk* trunk = task->effect.trunk;
    EXPECT_EQ(trunk->status.coordinateObject, task->effect.coordinate);
    EXPECT_EQ(task->effect.coordinate->nodeMotion, o.VehicleGetMotion());
    EXPECT_EQ(trunk->status.matrix.m[12], -1.0f);
    EXPECT_EQ(trunk->status.matrix.m[14], 6.0f);

    // Kill must drop the followed object at once: it is a local of this test, while the task
    // system runs on into TearDown. The further Frame shows that the system can go on after it.
    task->Kill();
    EXPECT_EQ(task->effect.followed, nullptr);
    EXPECT_EQ(task->effect.coordinate, nullptr);
    Frame();
}

// A source of a matrix and node matrices.
class TestSource : public CCoordinateSource {
public:
    KfMatrixNNGL* GetMatrix() override { return &matrix; }
    KfMatrixNNGL* GetNodeMatrices() override { return nodes; }
    KfMatrixNNGL matrix;
    KfMatrixNNGL nodes[2];
};

TEST_F(LegacyTest, AnEffectTaskFollowsACoordinateSourcesMatrixAndNodes)
{
    TestSource src;
    // Starting from the unit matrix leaves the y translation in m[13] as the only difference.
    KfUnitMatrix(&src.matrix);
    src.matrix.m[13] = 12.0f;
    auto* task = new CEffectTask(root_);
    task->effect.trunk = StartTrunk(Effect(-1));
    task->effect.coordinate = new SpkCordinateObject;
    task->effect.coordinateSource = &src;
    Frame();
    EXPECT_EQ(task->effect.trunk->status.matrix.m[13], 12.0f);
    // Compares addresses, so the table has to be the source's own array and not a copy; the values
    // in the nodes play no part.
    EXPECT_EQ(task->effect.coordinate->nodeMatrixTable, reinterpret_cast<SpMatrix*>(src.nodes));
    EXPECT_EQ(task->effect.trunk->status.coordinateObject, task->effect.coordinate);
}

}  // namespace
