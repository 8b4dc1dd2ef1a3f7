// Blood effects without a display: the placement along the shot direction
// (both pitch branches and a shot with a negative sine), the push out to 30
// units from the camera, the scale, the trunk of each kind from the player
// manager's blood package, the end that clears the owner's slot, the effect
// without a package, Kill, and the pause.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/blood_effect.h"
#include "graphics/hy_camera.h"
#include "tests/game/acr_effect_task_fixture.h"

namespace {

// The blood package: 31 trunks, trunk n living 3 + n frames.
ackw::Effect BloodEffectData()
{
    ackw::Effect effect;
    for (int n = 0; n < 31; n++) {
        ackw::Branch b;
        b.flags = 0x1;
        b.leaves = {acrtest::Leaf(3.0f + float(n))};
        ackw::Trunk t;
        t.branches = {b};
        effect.trunks.push_back(t);
    }
    return effect;
}

KfVectorNNGL V(float x, float y, float z) { return KfVectorPoint(x, y, z); }

// Effects hang under root_ in system_, which Frame steps, while the managers they read sit in
// others_. A test changes what an effect sees by changing the package or the camera before calling
// Make.
class BloodTest : public efftask::EffectTaskTest {
protected:
    void SetUp() override
    {
        EffectTaskTest::SetUp();
        if (HasFatalFailure())
            return;
        // The managers the effect reads live in a tree of their own, which
        // the test does not run.
        othersRoot_ = new MlTask(&others_);
        players_ = new_PlayerMgr(othersRoot_);
        ASSERT_EQ(pPlayerMgr, players_);
        blood_ = Source(BloodEffectData());
        players_->effectPackage = blood_;
    }
    void TearDown() override
    {
        // The effects are deleted first, while the player manager and the camera still exist. The
        // managers follow, and the camera goes last because the camera-control manager holds a
        // pointer to it.
        system_.KillAllTask();
        system_.ExecCleanUp();
        if (players_ != nullptr)
            players_->effectPackage = nullptr;  // the test's own package
        others_.KillAllTask();
        others_.ExecCleanUp();
        if (camera_ != nullptr)
            camera_->Destroy();
        EffectTaskTest::TearDown();
    }
    // A camera-control manager whose camera stands at p.
    void CameraAt(const KfVectorNNGL& p)
    {
        // The first call builds the camera and its manager, and later calls just move the camera.
        // A test that never calls this runs with pCamCtrlMgr null.
        if (camera_ == nullptr) {
            camera_ = new HyCamera();
            new CCamCtrlMgr(othersRoot_);
            ASSERT_NE(pCamCtrlMgr, nullptr);
            pCamCtrlMgr->currentCamera = camera_;
        }
        camera_->SetPosition(p.x, p.y, p.z);
    }
    CBloodEffect* Make(int kind, KfVectorNNGL hit, KfVectorNNGL dir, float scale = 1.0f)
    {
        // The effect gets the address of slot_ so that it can empty it when it ends. hit and dir
        // are this function's own parameters, so their addresses are good during the constructor
        // call and no longer.
        slot_ = new CBloodEffect(root_, &slot_, kind, &hit, &dir, scale);
        return slot_;
    }

    MlTaskSystem others_;
    MlTask* othersRoot_ = nullptr;
    CPlayerMgr* players_ = nullptr;
    CAvpVizovezo* blood_ = nullptr;
    HyCamera* camera_ = nullptr;
    CBloodEffect* slot_ = nullptr;
};

// v turned by angle (radians) about an axis.
void Rotate(int axis, float a, float v[3])
{
    const float c = std::cos(a), s = std::sin(a);
    // The two turned components follow the axis in cyclic order: axis 0 turns y towards z, axis 1
    // turns z towards x. So a yaw a about axis 1 takes (0, 0, 1) to (sin a, 0, cos a).
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    // Both old values are kept, because the second assignment still needs v[i] from before the
    // turn.
    const float vi = v[i], vj = v[j];
    v[i] = c * vi - s * vj;
    v[j] = s * vi + c * vj;
}

TEST_F(BloodTest, ThePlacementTurnsAlongTheShotByTheAxisItLiesNearer)
{
    // The test's own yaw and pitch: against x within an eighth of a turn of
    // the x axis (by the sine of the yaw), else against z (by its cosine),
    // half a turn further when that factor is negative.
    struct Case {
        const char* name;
        KfVectorNNGL dir;
        bool sine;
    };
    for (const Case& c : {Case{"+x", V(2, -1, 0), true}, Case{"-x", V(-2, 1, 0.2f), true},
                          Case{"+z", V(0, -1, 2), false}, Case{"-z", V(0.3f, 0.5f, -2), false},
                          Case{"mostly x", V(3, 1, 1), true}}) {
        SCOPED_TRACE(c.name);
        const KfVectorNNGL hit = V(40, 5, -50);
        CBloodEffect* e = Make(0, hit, c.dir);
        // With x as the first argument the yaw is 0 along +z and a quarter turn along +x, which
        // matches the direction in which Rotate turns about axis 1.
        const float yaw = std::atan2(c.dir.x, c.dir.z);
        const float s = c.sine ? std::sin(yaw) : std::cos(yaw);
        // For "+x" the yaw is a quarter turn, s is 1 and the pitch is atan2(1, 2), about 0.46,
        // which tips +z downwards like the shot. For "-x" s is about -0.995 and atan2 gives about
        // 2.68; taking off half a turn leaves -0.46, an upward tilt.
        float pitch = std::atan2(-c.dir.y * s, c.sine ? c.dir.x : c.dir.z);
        if (s < 0)
            pitch -= float(M_PI);
        // The origin tests the translation alone; the other two points bring in the axes, so a
        // wrong sign or a swapped axis shows.
        const float points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -1, 2}};
        for (const auto& q : points) {
            float v[3] = {q[0], q[1], q[2]};
            // Pitch comes before yaw, since the tilt is about the effect's own x axis. In the
            // other order a sideways shot would be tilted about the wrong line.
            Rotate(0, pitch, v);
            Rotate(1, yaw, v);
            const float want[3] = {v[0] + hit.x, v[1] + hit.y, v[2] + hit.z};
            for (int r = 0; r < 3; r++) {
                // The matrix is stored by columns: elements 0 to 2, 4 to 6 and 8 to 10 are the
                // axes and 12 to 14 the place.
                const float got = e->matrix.m[r] * q[0] + e->matrix.m[4 + r] * q[1] + e->matrix.m[8 + r] * q[2] +
                                  e->matrix.m[12 + r];
                EXPECT_NEAR(got, want[r], 2e-3f) << q[0] << "," << q[1] << "," << q[2] << " row " << r;
            }
        }
        e->Kill();
    }
}

TEST_F(BloodTest, HitsNearerThanThirtyUnitsArePushedAlongTheLineFromTheCamera)
{
    const KfVectorNNGL eye = V(1, 2, 3);
    CameraAt(eye);
    struct Case {
        KfVectorNNGL offset;  // from the camera
        KfVectorNNGL want;
    };
    // The offset (6, 0, 8) is 10 long, so it is tripled to (18, 0, 24) and lands at (19, 2, 27)
    // from the eye (1, 2, 3). The third offset is exactly 30 long and the fourth 45, and both stay
    // where they are.
    for (const Case& c : {Case{V(6, 0, 8), V(19, 2, 27)}, Case{V(0, -3, 4), V(1, -16, 27)},
                          Case{V(0, 18, 24), V(1, 20, 27)}, Case{V(0, 0, -45), V(1, 2, -42)}}) {
        const KfVectorNNGL hit = V(eye.x + c.offset.x, eye.y + c.offset.y, eye.z + c.offset.z);
        SCOPED_TRACE(testing::Message() << hit.x << "," << hit.y << "," << hit.z);
        CBloodEffect* e = Make(0, hit, V(0, 0, 1));
        EXPECT_NEAR(e->matrix.m[12], c.want.x, 1e-4f);
        EXPECT_NEAR(e->matrix.m[13], c.want.y, 1e-4f);
        EXPECT_NEAR(e->matrix.m[14], c.want.z, 1e-4f);
        e->Kill();
    }
}

TEST_F(BloodTest, WithoutACameraControlTheOriginIsTheCamera)
{
    ASSERT_EQ(pCamCtrlMgr, nullptr);
    CBloodEffect* e = Make(0, V(0, 0, 10), V(0, 0, 1));
    EXPECT_NEAR(e->matrix.m[14], 30.0f, 1e-4f);
}

TEST_F(BloodTest, ScaleTwoDoublesTheAxesAndKeepsThePlace)
{
    KfVectorNNGL hit = V(5, 6, 70), dir = V(1, -1, 1);
    // These effects have no owner slot, so a null slot pointer must be accepted. The hit is more
    // than 30 units from the origin, so the push does not enter the comparison.
    auto* a = new CBloodEffect(root_, nullptr, 0, &hit, &dir, 1.0f);
    auto* b = new CBloodEffect(root_, nullptr, 0, &hit, &dir, 2.0f);
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(b->matrix.m[i], 2.0f * a->matrix.m[i], 1e-5f) << i;
    for (int i = 12; i < 16; i++)
        EXPECT_EQ(b->matrix.m[i], a->matrix.m[i]) << i;
    // The ratio above would also hold if both matrices shared a wrong factor, so the length of one
    // axis is checked by itself.
    const float* m = a->matrix.m;
    EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 1.0f, 1e-4f) << "scale 1 keeps unit axes";
}

TEST_F(BloodTest, EachKindPlaysItsTrunkOfTheBloodPackage)
{
    struct Case {
        int kind, trunk;
    };
    // The trunk comes from a table and not from the kind number itself: kinds 0 and 1 share trunk
    // 0, and kind 9 plays trunk 27.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{9, 27}, Case{12, 30}, Case{13, 15}, Case{14, 14}}) {
        SCOPED_TRACE(c.kind);
        CBloodEffect* e = Make(c.kind, V(0, 0, 50), V(0, 0, 1));
        EXPECT_EQ(e->started, 1);
        ASSERT_NE(e->trunk, nullptr);
        EXPECT_EQ(e->trunk->trunkNo, unsigned(c.trunk));
        EXPECT_EQ(e->trunk->status.dataInst, blood_->GetDataInst());
        e->Kill();
        EXPECT_EQ(e->trunk, nullptr) << "Kill deletes the trunk";
        EXPECT_TRUE(e->IsKilled());
        Frame();
    }
    for (int kind : {-1, 15}) {
        CBloodEffect* e = Make(kind, V(0, 0, 50), V(0, 0, 1));
        EXPECT_EQ(e->started, 0) << "kind " << kind << " is outside the table";
        EXPECT_EQ(e->trunk, nullptr);
        e->Kill();
        Frame();
    }
}

TEST_F(BloodTest, TheEndOfTheTrunkClearsTheSlotAndKillsTheEffect)
{
    CBloodEffect* e = Make(0, V(0, 0, 50), V(0, 0, 1));
    int f = 0;
    for (; f < 20 && slot_ != nullptr; f++) {
        // The passes are run one by one so that the effect can be looked at between Main and the
        // clean-up. After ExecCleanUp a killed effect is deleted and e must not be read.
        system_.ExecPre();
        system_.ExecMain();
        if (slot_ == nullptr) {
            EXPECT_TRUE(e->IsKilled()) << "cleared and killed in the same Main";
            EXPECT_EQ(e->trunk, nullptr);
        }
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    EXPECT_EQ(slot_, nullptr);
    // f is the number of frames run, including the one that emptied the slot. Trunk 0 has a leaf
    // of 3 frames, and the bounds leave some room around that.
    EXPECT_GT(f, 2);
    EXPECT_LT(f, 10);
}

TEST_F(BloodTest, WithoutABloodPackageTheEffectLivesUnstartedAndKeepsItsSlot)
{
    players_->effectPackage = nullptr;
    CBloodEffect* e = Make(0, V(0, 0, 50), V(0, 0, 1));
    EXPECT_EQ(e->started, 0);
    EXPECT_EQ(e->trunk, nullptr);
    for (int f = 0; f < 20; f++)
        Frame();
    EXPECT_EQ(slot_, e);
    EXPECT_FALSE(e->IsKilled());
    e->Kill();
    Frame();
    EXPECT_EQ(slot_, nullptr) << "the deleted effect leaves no stale slot";
}

TEST_F(BloodTest, ThePauseHoldsMainAndPost)
{
    CBloodEffect* slot = Make(13, V(0, 0, 50), V(0, 0, 1));  // trunk 15: 18 frames
    Frame();
    const float ran = slot->trunk->runTime;
    g_CPauseMgr.paused = 1;
    // Thirty frames are more than the 18 the trunk lives, so an effect that kept running would
    // have ended and emptied its slot.
    for (int f = 0; f < 30; f++)
        Frame();
    ASSERT_EQ(slot_, slot) << "a paused effect does not end";
    EXPECT_EQ(slot->trunk->runTime, ran);
    g_CPauseMgr.paused = 0;
    Frame();
    EXPECT_EQ(slot->trunk->runTime, ran + 1.0f);
}

}  // namespace
