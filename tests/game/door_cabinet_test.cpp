// The breakable target and the trigger doors shot from the simulated
// cabinet: each gun is aimed at the object's projected position on the
// screen and pulled; the gun manager reads it, the player turns the reading
// into a shot from the stage camera, and the attack collision manager
// resolves the shot against the target's capsule or the door's quad. The
// per-hit messages are read from the players' statistics and the branch key
// from the event manager's script context.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/stage/branch00.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "model/System/nnsystem.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/io/jvs_host_double.h"
#include "tests/game/motdoor_fixture.h"

namespace {

using namespace motdoortest;

// The stage camera: at kEye looking along -z, 45 degrees of vertical field
// on the 640 x 480 screen centred at (320, 240).
const float kEyeX = 0.0f, kEyeY = 12.5f, kEyeZ = 100.0f;
const int kFovy = 0x2000;
const float kW = 640.0f, kH = 480.0f;

class DoorCabinetTest : public MoreDoorTest {
protected:
    void SetUp() override
    {
        cabinet_.Start();
        if (HasFatalFailure())
            return;
        started_ = true;
        MoreDoorTest::SetUp();
        if (HasFatalFailure())
            return;
        host_.currentMode = 8;  // the game mode: players shoot
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        focus_ = nnGetScreenFocusScale();
        nnSetScreenFocusScale(1.0f);
        HyCamera* cam = g_CamMgr->GetCamera(5);
        ASSERT_NE(cam, nullptr);
        cam->SetPosition(kEyeX, kEyeY, kEyeZ);
        cam->SetTarget(kEyeX, kEyeY, 0.0f);
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
        cam->SetRoll(0);
        cam->SetNNFovy(kFovy);
        cam->SetNNAspect(kW / kH);
        g_CamMgr->GetScreen(5)->SetCenter(kW / 2, kH / 2);
        ASSERT_NE(new_CamCtrlMgr(new MlTask(&ctrlTasks_)), nullptr);
        pCamCtrlMgr->currentCamera = cam;
        gun_ = new_GunMgr(new MlTask(&gunTasks_));
        // The attack manager's Post comes before the background manager's
        // (which removes the frame's quads), as in the game's task order.
        atk_ = new_AttackColliMgr(new MlTask(&atkTasks_));
        evt_ = new CEvtMgr(w_->world.root);
        players();
        for (CPlayer* p : pPlayerMgr->players)
            p->state = PLSTATE_JOIN;
        for (int p = 0; p < 2; p++)
            cabinet_.Aim(p, 32768, 32768, false);
        frame();
        for (CPlayer* p : pPlayerMgr->players)
            ASSERT_EQ(p->state, PLSTATE_PLAY);
    }
    void TearDown() override
    {
        if (!started_)
            return;
        w_.reset();
        atkTasks_.KillAllTask();
        atkTasks_.ExecCleanUp();
        gunTasks_.KillAllTask();
        gunTasks_.ExecCleanUp();
        ctrlTasks_.KillAllTask();
        ctrlTasks_.ExecCleanUp();
        CamMgrExit();
        nnSetScreenFocusScale(focus_);
        MoreDoorTest::TearDown();
        cabinet_.Stop();
    }

    // One frame: the JVS exchange and the gun manager's reading, the
    // articles' quads and the players' shots, the attack scan, the end.
    void frame()
    {
        cabinet_.exchange();
        gun_->Main();
        w_->frame();
        atkTasks_.ExecPost();
        w_->endFrame();
    }
    // Screen pixel of a world point in front of the camera.
    static void project(const KfVectorNNGL& at, float* sx, float* sy)
    {
        const float f = kH / (2.0f * std::tan(float(kFovy / 2) / 65536.0f * 2.0f * 3.14159265f));
        const float depth = kEyeZ - at.z;
        *sx = kW / 2 + (at.x - kEyeX) * f / depth;
        *sy = kH / 2 - (at.y - kEyeY) * f / depth;
    }
    // Gun p aimed at the world point, the trigger released, until its
    // reading settles there.
    void aimAt(int p, const KfVectorNNGL& at)
    {
        float sx = 0, sy = 0;
        project(at, &sx, &sy);
        cabinet_.RawAt(gun_, p, sx, sy, &raw_[p][0], &raw_[p][1]);
        cabinet_.Aim(p, raw_[p][0], raw_[p][1], false);
        for (int i = 0; i < 3; i++)
            frame();
    }
    // n pulls of gun p at its aim: each pull is one frame with the trigger
    // held, then two released (the shot interval is three frames).
    void pull(int p, int n)
    {
        for (int i = 0; i < n; i++) {
            cabinet_.Aim(p, raw_[p][0], raw_[p][1], true);
            frame();
            cabinet_.Aim(p, raw_[p][0], raw_[p][1], false);
            frame();
            frame();
        }
    }
    int shotsOf(int p) const
    {
        int n = 0;
        for (int s : pPlayerMgr->players[p]->shots)
            n += s;
        return n;
    }
    int branchKey() const { return evt_->main.vars[BRANCH_KEY_VAR]; }

    // A trigger door of the kind at x, turned so that its quad faces the
    // camera; the world centre of its quad in *centre.
    CTRIGDOOR01* facingDoor(int kind, float x, KfVectorNNGL* centre)
    {
        for (int rot : {0x4000, 0xC000}) {
            SArticleCreateParam p = doortest::doorRecord(ARTICLE_TYPE_TRIGDOOR01, kind, DOOR_STATE_CLOSED);
            p.pos[0] = x;
            p.rot[1] = rot;
            CTRIGDOOR01* d = w_->create<CTRIGDOOR01>(p);
            if (d == nullptr)
                return nullptr;
            // The quad of kinds 10, 45 and 46 spans z 0 to 15 and y 0 to 25 on
            // the door's x = 0 plane.
            const KfVectorNNGL local = KfVectorPoint(0.0f, 12.5f, 7.5f);
            KfCalcPoint(centre, &d->m_DoorMatrix, &local);
            w_->frame();
            const KfVectorNNGL eye = KfVectorPoint(kEyeX, kEyeY, kEyeZ);
            IzCollisionLine l = {eye, KfVectorDirection(2 * (centre->x - eye.x), 2 * (centre->y - eye.y),
                                                        2 * (centre->z - eye.z))};
            const bool faces = CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 1) == 1 && spColliHitMsg == d;
            w_->endFrame();
            if (faces)
                return d;
            d->Vanish();
            w_->world.cleanUp();
        }
        return nullptr;
    }

    guntest::CabinetGuns cabinet_;
    bool started_ = false;
    guntest::ConfigScope config_;
    guntest::GameLinksDouble links_;
    testenv::JvsHostDouble host_;
    MlTaskSystem ctrlTasks_, gunTasks_, atkTasks_;
    CGunMgr* gun_ = nullptr;
    CAttackColliMgr* atk_ = nullptr;
    CEvtMgr* evt_ = nullptr;
    uint16_t raw_[2][2] = {};
    float focus_ = 1.0f;
};

TEST_F(DoorCabinetTest, TheTargetBreaksOnTheTenthShotFromTheGunsAndCountsEachForTheShooter)
{
    // Two targets at the camera's height, the second turned off by message 11.
    auto target = [&](int id, float x) {
        SArticleCreateParam p = arttest::record(id, ARTICLE_TYPE_ST1CTR01, x);
        p.pos[1] = kEyeY;
        return w_->create<CST1CTR01>(p);
    };
    CST1CTR01* t = target(300, -20.0f);
    CST1CTR01* off = target(301, 20.0f);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(off, nullptr);
    off->Message(ST1CTR_MSG_HIT_OFF, 0);
    const KfVectorNNGL centre = KfVectorPoint(-20.0f, kEyeY + 0.05f, 0.0f);

    // Beside the target: shots go out but hit nothing.
    aimAt(0, KfVectorPoint(-40.0f, kEyeY, 0.0f));
    pull(0, 2);
    EXPECT_EQ(shotsOf(0), 2);
    EXPECT_EQ(t->m_HitsLeft, ST1CTR_HITS);

    aimAt(0, centre);
    aimAt(1, centre);
    pull(0, 5);
    pull(1, 4);
    EXPECT_FALSE(t->IsBroken());
    EXPECT_EQ(t->m_HitsLeft, 1);
    EXPECT_EQ(hitsOf(0), 5);
    EXPECT_EQ(hitsOf(1), 4);
    EXPECT_NE(branchKey(), ST1CTR_BRANCH_KEY);
    EXPECT_EQ(t->disabled, 0);

    pull(1, 1);
    EXPECT_TRUE(t->IsBroken());
    EXPECT_EQ(t->m_LastPlayer, 1);
    EXPECT_EQ(hitsOf(1), 5);
    EXPECT_EQ(branchKey(), ST1CTR_BRANCH_KEY);
    EXPECT_EQ(t->disabled, 1);
    ASSERT_GT(t->m_Vodozuvi.m_Num, 0);
    EXPECT_NE(t->m_Vodozuvi.m_Trunk[0], nullptr) << "the break effect runs";
    // Hits are off: a further shot neither counts nor sets the key again.
    evt_->main.vars[BRANCH_KEY_VAR] = 0;
    pull(0, 2);
    EXPECT_EQ(hitsOf(0), 5);
    EXPECT_EQ(branchKey(), 0);

    // The target turned off by message 11 takes no shot.
    aimAt(0, KfVectorPoint(20.0f, kEyeY + 0.05f, 0.0f));
    pull(0, 3);
    EXPECT_EQ(off->m_HitsLeft, ST1CTR_HITS);
    EXPECT_EQ(hitsOf(0), 5);
    EXPECT_FALSE(off->IsBroken());
}

TEST_F(DoorCabinetTest, TriggerDoorsCountTheGunsShotsForTheShooterAndKind10OpensOnTheFifth)
{
    struct Case {
        int kind;
        float x;
        bool opensOnFifth;
    } cases[] = {{10, -35.0f, true}, {45, 0.0f, false}, {46, 35.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        evt_->main.vars[BRANCH_KEY_VAR] = 0;
        KfVectorNNGL centre;
        CTRIGDOOR01* d = facingDoor(c.kind, c.x, &centre);
        ASSERT_NE(d, nullptr) << "one of the quarter turns faces the camera";
        const int before0 = hitsOf(0), before1 = hitsOf(1);
        aimAt(0, centre);
        aimAt(1, centre);
        // Disabled: the shots reach the quad but are not counted.
        pull(0, 2);
        EXPECT_EQ(d->m_HitsLeft, TRIGDOOR_SHOTS);
        EXPECT_EQ(hitsOf(0), before0);
        d->Message(TRIGDOOR_MSG_ENABLE, 0);
        pull(0, 3);
        pull(1, 1);
        EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "four shots leave it closed";
        EXPECT_EQ(hitsOf(0) - before0, 3);
        EXPECT_EQ(hitsOf(1) - before1, 1);
        pull(1, 1);
        EXPECT_EQ(hitsOf(1) - before1, 2);
        if (c.opensOnFifth) {
            EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
            EXPECT_EQ(branchKey(), TRIGDOOR_BRANCH_KEY);
            // No longer closed: shots are not counted.
            pull(0, 1);
            EXPECT_EQ(hitsOf(0) - before0, 3);
        } else {
            EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "gun shots never open it";
            EXPECT_EQ(branchKey(), 0);
            pull(0, 2);
            EXPECT_EQ(hitsOf(0) - before0, 5) << "every counted shot is a hit for the shooter";
        }
        d->Vanish();
        w_->world.cleanUp();
    }
}

}  // namespace
