/*
 * Plays a leaf that carries camera modules 450, 451, 452 or 550 and checks what they write into
 * the camera of the current environment. Each test builds the leaf from module records, sets the
 * camera up with Env, runs frames and then reads env_->camera. The camera keeps its state from
 * frame to frame, which is how the relative modes add up, so loops over cases call Reset before
 * each one. Angles are expected in units of 65536 to the full turn, so 90 degrees is 16384.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "tests/utility/vuzurara/momentum/acm_scene_fixture.h"
#include "utility/vuzurara/momentum/acm_camera.h"

namespace {

using acmscene::ExpectVector;
using acmscene::F;
using acmscene::Mod;
using acmscene::Send;

// A quarter turn: x goes to -z, z goes to x.
SpMatrix QuarterTurn()
{
    SpMatrix m = acmscene::Unit();
    m.m[0] = 0;
    m.m[2] = -1;
    m.m[8] = 1;
    m.m[10] = 0;
    return m;
}

class CameraModules : public acmscene::SceneTest {
protected:
    // The up vector a camera at this position and target has with the roll.
    SpVector UpWithRoll(int roll)
    {
        // The expected value comes from a second, local camera given the same lens, position and
        // target, so the module is compared with the kit's own roll and the camera under test is
        // not changed by asking. The up vector is read after SetRoll, once the view is in place.
        SpkCamera ref;
        ref.fieldOfView = env_->camera->fieldOfView;
        ref.aspect = env_->camera->aspect;
        ref.nearClip = env_->camera->nearClip;
        ref.farClip = env_->camera->farClip;
        ref.SetPosition(&env_->camera->position);
        ref.SetTarget(&env_->camera->target);
        ref.SetRoll(roll);
        return ref.upVector;
    }
    void ExpectRoll(int roll, const std::string& what)
    {
        const SpVector want = UpWithRoll(roll);
        ExpectVector(env_->camera->upVector, want.x, want.y, want.z, what, 1e-3f);
    }
};

TEST_F(CameraModules, PositionAndTargetFollowTheLeaf)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t relative;
        bool turned;
        int frames;
        SpVector want;
    };
    // Absolute takes the leaf's place as it is. Relative puts the old point (5, 0, 0) through the
    // leaf's matrix: (6, 2, 3) after one frame and (7, 4, 6) after two, because the second frame
    // starts from the first one's result. With the turned leaf (5, 0, 0) first becomes (0, 0, -5),
    // and adding (1, 2, 3) gives (1, 2, -2).
    const std::vector<Case> cases = {
        {"position absolute", 450, 0, false, 1, SpVector(1, 2, 3)},
        {"position absolute twice", 450, 0, false, 2, SpVector(1, 2, 3)},
        {"position relative", 450, 1, false, 1, SpVector(6, 2, 3)},
        {"position relative, carried twice", 450, 1, false, 2, SpVector(7, 4, 6)},
        {"position relative, turned leaf", 450, 1, true, 1, SpVector(1, 2, -2)},
        {"target absolute", 451, 0, true, 1, SpVector(1, 2, 3)},
        {"target relative", 451, 1, false, 1, SpVector(6, 2, 3)},
        {"target relative, carried twice", 451, 1, false, 2, SpVector(7, 4, 6)},
        {"target relative, turned leaf", 451, 1, true, 1, SpVector(1, 2, -2)},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({Mod(c.id, {c.relative})});
        Parent(l, c.turned ? QuarterTurn() : acmscene::Unit(), SpVector(1, 2, 3));
        Env(0, SpVector(5, 0, 0), SpVector(5, 0, 0));
        // Copied by value before the run, since the references taken afterwards see the camera as
        // the module left it.
        const SpVector other = c.id == 450 ? env_->camera->target : env_->camera->position;
        Run(l, c.frames);
        const SpVector& got = c.id == 450 ? env_->camera->position : env_->camera->target;
        const SpVector& untouched = c.id == 450 ? env_->camera->target : env_->camera->position;
        ExpectVector(got, c.want.x, c.want.y, c.want.z, c.name);
        ExpectVector(untouched, other.x, other.y, other.z, c.name);
    }
}

TEST_F(CameraModules, RollComesFromSentDegrees)
{
    struct Case {
        const char* name;
        uint32_t relative;
        float sent;
        std::vector<int> rolls;  // after each frame
    };
    // One degree is 65536 / 360 = 182.04, kept as 182. Absolute has to show the same 182 on every
    // frame, while relative grows by that step.
    const std::vector<Case> cases = {
        {"absolute 90 degrees", 0, 90, {16384, 16384}},
        {"absolute 1 degree stays", 0, 1, {182, 182, 182}},
        {"relative 1 degree a frame adds up", 1, 1, {182, 364, 546}},
    };
    for (const Case& c : cases) {
        Reset();
        // The roll module sits second in the list, which is why it is fetched with ModuleAt(1)
        // below.
        _ackLeaf* l = Leaf({Send(c.sent), Mod(452, {c.relative})});
        Env(0, SpVector(0, 0, 0), SpVector(0, 0, 10));
        for (size_t i = 0; i < c.rolls.size(); ++i) {
            Run(l, 1);
            const std::string what = std::string(c.name) + " frame " + std::to_string(i);
            EXPECT_EQ(static_cast<_acmCameraRoll*>(l->ModuleAt(1))->rollApplied, c.rolls[i]) << what;
            ExpectRoll(c.rolls[i], what);
        }
    }
}

TEST_F(CameraModules, RollWithoutASentValueIsZero)
{
    // The send covers frame 0 only. On the next frame the roll has to drop to 0 and not hold the
    // 8192 of the frame before.
    _ackLeaf* l = Leaf({Send(45, 0, 0), Mod(452, {0})});
    Env(0, SpVector(0, 0, 0), SpVector(0, 0, 10));
    Run(l, 1);
    ExpectRoll(8192, "sent 45");
    Run(l, 1);
    ExpectRoll(0, "nothing sent");
}

TEST_F(CameraModules, PerspectiveTakesTheSentValueAndMarksTheCamera)
{
    // The two sends overlap on frame 0 and their values add: 30 + 15 = 45 degrees, or 8192. Frame
    // 1 has only the 30, which is 5461.33 cut to 5461, and frame 2 has none and gives 0.
    _ackLeaf* l = Leaf({Send(30, 0, 1), Send(15, 0, 0), Mod(550)});
    Env(0);
    // Read for its side effect: the checks below count on this call clearing the mark, so that a 1
    // after a run comes from that run.
    env_->camera->IsUpdateCamera();
    Run(l, 1);
    EXPECT_EQ(env_->camera->fieldOfView, 8192);
    EXPECT_EQ(env_->camera->IsUpdateCamera(), 1);
    Run(l, 1);
    EXPECT_EQ(env_->camera->fieldOfView, 5461);
    EXPECT_EQ(env_->camera->IsUpdateCamera(), 1);
    Run(l, 1);
    EXPECT_EQ(env_->camera->fieldOfView, 0);
    EXPECT_EQ(env_->camera->IsUpdateCamera(), 1);
}

TEST_F(CameraModules, NothingHappensWithoutACamera)
{
    for (uint32_t id : {450u, 451u, 452u, 550u}) {
        Reset();
        _ackLeaf* l = Leaf({Send(90), Mod(id, {1})});
        Parent(l, acmscene::Unit(), SpVector(1, 2, 3));
        Env(0, SpVector(5, 0, 0), SpVector(5, 0, 9));
        env_->camera->IsUpdateCamera();
        const int fov = env_->camera->fieldOfView;
        SpkEnv* withCamera = env_;
        SpkCamera* camera = env_->camera;
        // Two cases in one go: an environment whose camera is null, then NoCamera. The camera is
        // put back before the checks; had module 450 reached it, its position would have moved
        // from (5, 0, 0) to (6, 2, 3).
        env_->camera = nullptr;
        Run(l, 2);
        NoCamera();
        Run(l, 1);
        env_->camera = camera;
        _gpCurrentEnv = withCamera;
        ExpectVector(camera->position, 5, 0, 0, "position");
        ExpectVector(camera->target, 5, 0, 9, "target");
        ExpectVector(camera->upVector, 0, 1, 0, "up");
        EXPECT_EQ(camera->IsUpdateCamera(), 0) << id;
        EXPECT_EQ(camera->fieldOfView, fov);
    }
}

}  // namespace
