/*
 * Checks how sub-weapons fly, bounce, explode and are thrown, by comparing the real objects with
 * positions and timers worked out here. The base fixture writes two collision floors to a bank,
 * starts the gun, collision, attack and sub-weapon managers and enables throwing; tests then make
 * weapons, advance them with frame and read their fields. Camera-relative flight needs cameraAt
 * first, which also sets the reference view and eye. Explosions are followed from the weapon
 * through the attack manager's waiting list into its queue. The player tests step only the throw
 * logic, so their weapons stay where they were made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/io/gun_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "graphics/hy_camera.h"
#include "tests/game/bg_mesh_writer.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/io/jvs_host_double.h"
#include "tests/game/player_fixture.h"

namespace {

using camtest::v3;

const int BANK = 201;
// The values index the chunks written to the bank and are also the entry numbers given to floor(),
// so the order must be the same in both.
enum { FLOOR, STICKY, ENTRY_NUM };
// Added to the vertical velocity once per frame, before the position moves.
const float G = -0.027222222f;

// Builds one 400 by 400 floor at y = 0 with the given material, centred on the origin so that the
// flights stay above it.
std::vector<uint8_t> floorChunk(int material)
{
    bgmesh::Mesh mesh;
    mesh.objects.push_back(
        {{bgmesh::triangles(material, bgmesh::quad({-200, 0, -200}, {-200, 0, 200}, {200, 0, -200}, {200, 0, 200}))}});
    std::vector<uint8_t> c = bgmesh::block(mesh);
    // Replaces the block's first four bytes with the tag, without the string's terminating zero.
    std::memcpy(c.data(), "HBCL", 4);
    return c;
}

KfVectorNNGL add(const KfVectorNNGL& a, const KfVectorNNGL& b) { return v3(a.x + b.x, a.y + b.y, a.z + b.z); }
KfVectorNNGL scale(const KfVectorNNGL& a, float s) { return v3(a.x * s, a.y * s, a.z * s); }

// The view rotation's transpose applied to v: camera space into the world.
KfVectorNNGL toWorld(const KfMatrixNNGL& view, const KfVectorNNGL& v)
{
    // Takes no translation, so it fits directions; for a position the caller adds the eye. The
    // transpose undoes the view only because its 3 by 3 part is a pure rotation.
    return v3(view.m[0] * v.x + view.m[1] * v.y + view.m[2] * v.z, view.m[4] * v.x + view.m[5] * v.y + view.m[6] * v.z,
              view.m[8] * v.x + view.m[9] * v.y + view.m[10] * v.z);
}
// The full view transform, with the translation in elements 12 to 14; eye + toWorld(view, ...)
// takes its result back to the world.
KfVectorNNGL toCamera(const KfMatrixNNGL& view, const KfVectorNNGL& p)
{
    return v3(view.m[0] * p.x + view.m[4] * p.y + view.m[8] * p.z + view.m[12],
              view.m[1] * p.x + view.m[5] * p.y + view.m[9] * p.z + view.m[13],
              view.m[2] * p.x + view.m[6] * p.y + view.m[10] * p.z + view.m[14]);
}

class SubWeaponTest : public camtest::CamTest {
protected:
    void SetUp() override
    {
        camtest::CamTest::SetUp();
        std::vector<std::vector<uint8_t>> chunks(ENTRY_NUM);
        chunks[FLOOR] = floorChunk(1);
        chunks[STICKY] = floorChunk(5);
        writeBank(BANK, {chunks});
        load(BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(BANK), 1);
        host.currentMode = 8;
        // The gun manager hangs in a task system that frame() does not run, so the inputs a test
        // writes are not replaced by a task between frames.
        gunRoot = new MlTask(&gunTasks);
        gun = new_GunMgr(gunRoot);
        bg = new_BgColliMgr(root_);
        atk = new_AttackColliMgr(root_);
        swm = new_SubWeaponMgr(root_);
        ASSERT_EQ(pSubWeaponMgr, swm);
        // The manager starts disabled and refuses every creation until the flag is cleared.
        EXPECT_EQ(swm->disabled, 1);
        swm->disabled = 0;
    }
    void TearDown() override
    {
        // These two roots belong to the fixture's own task systems, so they are deleted here; ctrl
        // is null when no test asked for a camera. The manager pointer can be checked only after
        // the base has taken down root_.
        delete ctrl;
        delete gunRoot;
        camtest::CamTest::TearDown();
        EXPECT_EQ(pSubWeaponMgr, nullptr);
    }
    void floor(int entry) { CBgColliMgr::CreateBgCollision(BANK, entry, nullptr, 0, nullptr); }
    // One game frame: the task phases in their fixed order. The frame numbers in the tests count
    // calls of this.
    void frame()
    {
        tasks_.ExecPre();
        tasks_.ExecMain();
        tasks_.ExecDraw();
        tasks_.ExecPost();
        tasks_.ExecCleanUp();
    }
    // Finds the first free slot before creating and returns what that slot then holds, so it also
    // relies on the manager filling the lowest free slot. The vectors are copied because the call
    // takes pointers that are not const. With all slots taken the test fails and null comes back.
    CSubWeapon* throwAt(const KfVectorNNGL& p, const KfVectorNNGL& v, unsigned straight, int player = 0)
    {
        KfVectorNNGL pp = p, vv = v;
        for (int i = 0; i < SW_SLOTS; i++) {
            if (swm->slots[i])
                continue;
            EXPECT_EQ(SWMgr_CreateSubWeapon(player, &pp, &vv, straight), 1);
            return swm->slots[i];
        }
        ADD_FAILURE() << "no free slot";
        return nullptr;
    }
    // The first call makes the camera control manager; until then there is no current camera and a
    // throw flies in the world. Later calls only move the camera. The reference view and eye are
    // updated with it, so they describe the new camera from here on.
    void cameraAt(const KfVectorNNGL& p, const KfVectorNNGL& t)
    {
        if (!ctrl) {
            ctrl = new MlTask(&ctrlTasks);
            ASSERT_NE(new_CamCtrlMgr(ctrl), nullptr);
            pCamCtrlMgr->currentCamera = camera(5);
        }
        HyCamera* cam = camera(5);
        cam->SetPosition(p.x, p.y, p.z);
        cam->SetTarget(t.x, t.y, t.z);
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
        cam->SetRoll(0);
        view = camtest::lookAt(p, t, v3(0, 1, 0));
        eye = p;
    }
    // Counts the queue alone: requests already done still count until they leave it, and those
    // waiting in m_AfterLoop do not.
    int countRequests(int type) const
    {
        int n = 0;
        for (const CAttackRequest& r : atk->m_Requests)
            n += r.type == type;
        return n;
    }

    pltest::LinksDouble links;
    testenv::JvsHostDouble host;
    MlTaskSystem gunTasks, ctrlTasks;
    MlTask* gunRoot = nullptr;
    MlTask* ctrl = nullptr;
    CGunMgr* gun = nullptr;
    CBgColliMgr* bg = nullptr;
    CAttackColliMgr* atk = nullptr;
    CSubWeaponMgr* swm = nullptr;
    // Set by cameraAt, so the view is meaningful only after a call of it.
    KfMatrixNNGL view;
    KfVectorNNGL eye;
};

// The flight over a floor of material 1 integrated here: gravity, the sweep
// of radius 0.5 touching the plane y = 0, and the bounce with its cool-down.
struct RefFlight {
    // Both must be set before the first step; the real flight begins two velocities ahead of the
    // throw point.
    KfVectorNNGL pos, vel;
    // Set to 3 by a contact and lowered by 1 in each step without one. A contact after none or one
    // free step finds 3 or 2 and is soft; after two free steps it finds 1 and is full again.
    float cooldown = 0.0f;
    int fullBounces = 0, softBounces = 0;
    bool soft = false;  // the last step was a second contact

    void step()
    {
        const KfVectorNNGL prev = pos;
        vel.y += G;
        pos = add(pos, vel);
        soft = false;
        if (pos.y >= 0.5f) {
            cooldown = std::max(0.0f, cooldown - 1.0f);
            return;
        }
        // A contact gives up the whole move of this step, but the velocity keeps the gravity just
        // added.
        pos = prev;
        const float N = 1.85f, D = 0.65f;
        const float m = -vel.y;  // n = (0, 1, 0), i = -vel
        // A fall at speed m leaves upwards at (f - 1) * m * D: 0.85 * 0.65 = 0.5525 m for a full
        // bounce, and with f = 1.3875 about 0.252 m for a soft one.
        const float f = cooldown <= 1.0f ? N : 0.75f * N;
        vel = v3(vel.x * D, (f * m + vel.y) * D, vel.z * D);
        if (cooldown <= 1.0f) {
            fullBounces++;
        } else {
            softBounces++;
            soft = true;
        }
        cooldown = 3.0f;
    }
};

TEST_F(SubWeaponTest, WorldFlightBouncesOffTheFloorAsIntegrated)
{
    floor(FLOOR);
    const KfVectorNNGL start = v3(1, 3, -2), v = v3(0.05f, 0.3f, -0.04f);
    CSubWeapon* sw = throwAt(start, v, 1);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->world, 1);
    RefFlight ref;
    // The constructor has already moved the weapon by two steps of its velocity, without gravity.
    ref.pos = add(start, scale(v, 2.0f));
    ref.vel = v;
    camtest::expectVecNear(sw->pos, ref.pos.x, ref.pos.y, ref.pos.z, 1e-6f);
    for (int n = 0; n < 85; n++) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        int32_t spinBefore[3];
        // The spin is random to this test, so only its change over the frame can be checked.
        std::memcpy(spinBefore, sw->spin, sizeof(spinBefore));
        frame();
        ref.step();
        ASSERT_EQ(sw->phase, 0);
        camtest::expectVecNear(sw->pos, ref.pos.x, ref.pos.y, ref.pos.z, 1e-4f);
        camtest::expectVecNear(sw->velocity, ref.vel.x, ref.vel.y, ref.vel.z, 1e-4f);
        EXPECT_NEAR(sw->bounceCooldown, ref.cooldown, 1e-5f);
        if (ref.soft) {
            // The cast cuts towards zero, so 101 becomes 80 and -101 becomes -80.
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(sw->spin[k], int32_t(float(spinBefore[k]) * 0.8f)) << "axis " << k;
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_GE(sw->spin[k], -2047);
            EXPECT_LE(sw->spin[k], 2048);
        }
        // The queued request follows the segment of this frame.
        EXPECT_EQ(sw->segment.first.y, sw->pos.y);
        // The segment runs from the new position back to the previous one, so its ends must not be
        // swapped.
        EXPECT_EQ(sw->segment.second.y, sw->prevPos.y);
    }
    // Guards the test itself: without both kinds of contact the comparison above would leave a
    // branch of the bounce untried.
    EXPECT_GE(ref.fullBounces, 2);
    EXPECT_GE(ref.softBounces, 1) << "the throw must reach a second contact within the cool-down";
    EXPECT_EQ(countRequests(ATKTYPE_SUBWEAPON), 1) << "its one request stays queued while it flies";
    // The fuse runs out at frame 90.
    for (int n = 85; n < 89; n++)
        frame();
    // 89 frames have run at this point: 85 compared and 4 more.
    EXPECT_EQ(sw->phase, 0);
    frame();
    EXPECT_EQ(sw->phase, 1);
}

TEST_F(SubWeaponTest, DropShadowWithinThirtyUnitsOfTheFloor)
{
    floor(FLOOR);
    struct Case {
        float y;
        bool on;
    } cases[] = {{10.0f, true}, {29.0f, true}, {35.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.y);
        CSubWeapon* sw = throwAt(v3(4, c.y, 5), v3(0, 0, 0), 1);
        // The shadow is found during a frame, not at creation. That frame also applies gravity, so
        // the strength is worked out from sw->pos.y: from height 10 the weapon is at 9.9728 and
        // the strength is 20.1272 / 30, about 0.671.
        frame();
        EXPECT_EQ(sw->shadowOn, c.on ? 1 : 0);
        if (c.on) {
            camtest::expectVecNear(sw->shadowPos, 4, 0.1f, 5, 1e-5f);
            EXPECT_NEAR(sw->shadowStrength, (30.0f + 0.1f - sw->pos.y) / 30.0f, 1e-5f);
        }
        sw->Kill();
        frame();
    }
}

// The weapon starts at y = 1.2 - 2 * 0.05 = 1.1. With gravity and the 0.5 radius it first touches
// in the fifth frame, n = 4, and explodes at n = 23.
TEST_F(SubWeaponTest, MaterialFiveLeavesItLyingAndExplodesItWithinTwentyFrames)
{
    floor(STICKY);
    CSubWeapon* sw = throwAt(v3(0, 1.2f, 0), v3(0.1f, -0.05f, 0), 1);
    KfVectorNNGL before = sw->velocity;
    int contact = -1, exploded = -1;
    for (int n = 0; n < 60 && exploded < 0; n++) {
        before = sw->velocity;
        frame();
        if (contact < 0 && sw->stuck) {
            contact = n;
            const float vy = before.y + G;
            // The contact only scales the velocity, gravity of this frame included, to 0.3;
            // nothing is reflected upwards.
            camtest::expectVecNear(sw->velocity, before.x * 0.3f, vy * 0.3f, before.z * 0.3f, 1e-6f);
            // The contact frame already counts as one of the twenty.
            EXPECT_EQ(sw->fuse, 19.0f);
        } else if (contact >= 0 && sw->phase == 0) {
            EXPECT_EQ(sw->bouncePending, 0);
            EXPECT_EQ(sw->velocity.x, before.x) << "no further bounce on material 5";
        }
        if (sw->phase == 1)
            exploded = n;
    }
    ASSERT_GE(contact, 0);
    EXPECT_EQ(exploded, contact + 19) << "the 20th frame counted from the contact";
    EXPECT_EQ(sw->stuck, 1);
    // After an explosion the fuse holds the frames the weapon still lives.
    EXPECT_EQ(sw->fuse, 90.0f);
    EXPECT_LT(sw->pos.y, 0.5f) << "later contacts let it sink instead of bouncing";
}

TEST_F(SubWeaponTest, ShotsCountOnlyAfterTwentyFramesAndTheThirdExplodesIt)
{
    CSubWeapon* sw = throwAt(v3(0, 50, 0), v3(0, 0.5f, 0), 1, 1);
    HitMsgParam shot = {};
    shot.kind = HITMSG_SHOT;
    // Shots in the first 19 frames are ignored and do not use up hits; the arm timer reaches 0 in
    // the 20th.
    for (int n = 0; n < 19; n++) {
        frame();
        sw->ColliHitMsg(&shot);
    }
    EXPECT_EQ(sw->hitsLeft, 3) << "armTimer " << sw->armTimer;
    HitMsgParam probe = {};
    probe.kind = HITMSG_FICTITIOUS;
    frame();
    EXPECT_EQ(sw->armTimer, 0.0f);
    sw->ColliHitMsg(&probe);
    EXPECT_EQ(sw->hitsLeft, 3) << "the aim probe does nothing";
    sw->ColliHitMsg(&shot);
    sw->ColliHitMsg(&shot);
    EXPECT_EQ(sw->phase, 0);
    EXPECT_EQ(sw->hitsLeft, 1);
    sw->ColliHitMsg(&shot);
    EXPECT_EQ(sw->phase, 1);
    EXPECT_EQ(sw->fuse, 90.0f);
    EXPECT_EQ(sw->disabled, 1);
    sw->ColliHitMsg(&shot);
    EXPECT_EQ(sw->hitsLeft, 0) << "no message counts after the explosion";

    // The sphere attack waits for the next scan; the own request is done.
    ASSERT_EQ(atk->m_AfterLoop.size(), 1u);
    const CAttackRequest& r = atk->m_AfterLoop[0];
    EXPECT_EQ(r.type, ATKTYPE_SPHERE);
    EXPECT_EQ(r.player, 1);
    EXPECT_EQ(r.u.f[3], 20.0f);
    EXPECT_EQ(r.u.i[4], 1);
    camtest::expectVecNear(r.Vec(3), sw->pos.x, sw->pos.y, sw->pos.z, 0.0f);
    camtest::expectVecNear(sw->explosionCentre, sw->pos.x, sw->pos.y, sw->pos.z, 0.0f);
    EXPECT_EQ(sw->explosionRadius, 20.0f);
    ASSERT_EQ(countRequests(ATKTYPE_SUBWEAPON), 1);
    // The finished request stays in the queue, marked done, until the next frame removes it.
    EXPECT_EQ(atk->m_Requests[0].done, 1);

    // GetExplodeFlag answers 1 for exactly one frame, the one after.
    KfVectorNNGL where = v3(0, 0, 0);
    EXPECT_EQ(swm->GetExplodeFlag(0, &where), 0);
    const KfVectorNNGL at = sw->pos;
    frame();
    EXPECT_EQ(swm->GetExplodeFlag(0, &where), 1);
    camtest::expectVecNear(where, at.x, at.y, at.z, 0.0f);
    // The position is optional; a null pointer still gets the flag.
    EXPECT_EQ(swm->GetExplodeFlag(0, nullptr), 1);
    EXPECT_EQ(swm->GetExplodeFlag(1, &where), 0);
    // The slots are 0 to 2, so this index is out of range and answers 0.
    EXPECT_EQ(swm->GetExplodeFlag(3, &where), 0);
    EXPECT_EQ(countRequests(ATKTYPE_SUBWEAPON), 0) << "the done request leaves the queue";
    EXPECT_EQ(countRequests(ATKTYPE_SPHERE), 1) << "the sphere joins the queue for the next frame";
    frame();
    EXPECT_EQ(swm->GetExplodeFlag(0, &where), 0);
    // The remaining life of 90 frames, then the slot is free.
    for (int n = 2; n < 89; n++)
        frame();
    // 89 frames have passed since the explosion: two single ones and 87 in the loop.
    EXPECT_EQ(swm->slots[0], sw);
    frame();
    EXPECT_EQ(swm->slots[0], nullptr);
}

TEST_F(SubWeaponTest, FuseExplosionAndDeflectionByACharacter)
{
    CSubWeapon* sw = throwAt(v3(0, 50, 0), v3(1.0f, 0.0f, 0.0f), 1);
    frame();
    const KfVectorNNGL prev = sw->prevPos;
    HitMsgParam touch = {};
    touch.kind = HITMSG_SUBWEAPON;
    // The height in the direction is dropped and the rest brought to unit length, so the normal
    // that acts is (-1, 0, 0).
    touch.SetVector(v3(-1.0f, 0.5f, 0.0f));
    sw->ColliHitMsg(&touch);
    EXPECT_EQ(sw->reflected, 1);
    camtest::expectVecNear(sw->pos, prev.x, prev.y, prev.z, 0.0f);
    // i = -v, n = (-1, 0, 0): 1.2 (n.i) n - i, halved, then held to 0.05.
    const KfVectorNNGL half = v3(-0.2f * 0.5f, G * 0.5f, 0.0f);
    const float len = std::sqrt(half.x * half.x + half.y * half.y);
    // Before the cap the velocity is (-0.1, -0.0136, 0), about 0.101 long; scaled to 0.05 it
    // becomes about (-0.0495, -0.0067, 0).
    camtest::expectVecNear(sw->velocity, half.x * 0.05f / len, half.y * 0.05f / len, 0.0f, 1e-6f);
    EXPECT_EQ(sw->fuse, 20.0f);
    const KfVectorNNGL v = sw->velocity;
    KfVectorNNGL n = v3(1, 0, 0);
    sw->ReflectSub(&n);
    camtest::expectVecNear(sw->velocity, v.x, v.y, v.z, 0.0f);
    EXPECT_EQ(sw->fuse, 20.0f) << "a deflection acts once";

    // A slow one is deflected without the cap.
    CSubWeapon* slow = throwAt(v3(0, 50, 10), v3(0.0f, 0.0f, 0.02f), 1);
    n = v3(0, 3, -2);
    slow->ReflectSub(&n);
    // m = n.i = 0.02 with n = (0, 0, -1): v = (1.2 * 0.02 - 0.02) (0, 0, -1) ... halved.
    camtest::expectVecNear(slow->velocity, 0.0f, 0.0f, -0.002f, 1e-6f);
    for (int k = 0; k < 20; k++)
        frame();
    EXPECT_EQ(sw->phase, 1) << "the fuse of 20 runs out";
    EXPECT_EQ(slow->phase, 1);
}

TEST_F(SubWeaponTest, CameraRelativeFlightThenWorldFlightWhenTheViewTurns)
{
    cameraAt(v3(0, 10, 30), v3(0, 10, 0));
    const KfVectorNNGL start = v3(0, 10, 29), v = v3(0.1f, 0.2f, -1.5f);
    CSubWeapon* sw = throwAt(start, v, 0);
    ASSERT_EQ(sw->world, 0);
    // The velocity is taken as camera space and not turned. The start is (0, 0, -1) there, so two
    // steps give (0.2, 0.4, -4), which is (0.2, 10.4, 26) in the world.
    KfVectorNNGL cam = add(toCamera(view, start), scale(v, 2.0f));
    KfVectorNNGL vel = v;
    KfVectorNNGL pos = add(eye, toWorld(view, cam));
    camtest::expectVecNear(sw->pos, pos.x, pos.y, pos.z, 1e-4f);
    for (int n = 0; n < 20; n++) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        frame();
        vel.y += G;  // gravity acts in camera space
        cam = add(cam, vel);
        pos = add(eye, toWorld(view, cam));
        ASSERT_EQ(sw->world, 0);
        camtest::expectVecNear(sw->camPos, cam.x, cam.y, cam.z, 1e-4f);
        camtest::expectVecNear(sw->pos, pos.x, pos.y, pos.z, 1e-3f);
    }
    // The camera turns: the flight leaves the camera with its last step.
    cameraAt(v3(0, 10, 30), v3(5, 10, 0));
    frame();
    vel.y += G;
    cam = add(cam, vel);
    const KfVectorNNGL prev = pos;
    // The last camera step is placed with the turned view, while prev came from the old one. The
    // world velocity is the difference, so it includes the sideways sweep of the turn and already
    // holds this frame's gravity.
    pos = add(eye, toWorld(view, cam));
    ASSERT_EQ(sw->world, 1);
    camtest::expectVecNear(sw->pos, pos.x, pos.y, pos.z, 1e-3f);
    KfVectorNNGL wv = v3(pos.x - prev.x, pos.y - prev.y, pos.z - prev.z);
    camtest::expectVecNear(sw->velocity, wv.x, wv.y, wv.z, 1e-3f);
    for (int n = 0; n < 5; n++) {
        frame();
        wv.y += G;
        pos = add(pos, wv);
    }
    camtest::expectVecNear(sw->pos, pos.x, pos.y, pos.z, 2e-3f);
}

TEST_F(SubWeaponTest, BossCatchCarriesItToTheMouthAndExplodesWithoutASphere)
{
    links.bossEats = true;
    links.bossPresent = true;
    links.bossNode = v3(10, 20, 30);
    // Must be set before the throw, which asks the boss at creation. The value reaches that
    // question as 51 / 255 = 0.2.
    gun->input[1].x = 51;
    const KfVectorNNGL start = v3(0, 5, 0);
    CSubWeapon* sw = throwAt(start, v3(0, 0, -1), 1, 1);
    ASSERT_EQ(links.eatGunX.size(), 1u);
    EXPECT_FLOAT_EQ(links.eatGunX[0], 0.2f);
    EXPECT_EQ(sw->phase, 2);
    EXPECT_EQ(sw->disabled, 1);
    for (int n = 1; n <= 25; n++) {
        frame();
        // The share of the way still to go. The path starts at the throw point itself, not two
        // steps ahead: after 5 frames t = 0.8 and the weapon is at (2, 8, 6).
        const float t = float(25 - n) / 25.0f;
        camtest::expectVecNear(sw->pos, 10 - 10 * t, 20 - 15 * t, 30 - 30 * t, 1e-4f);
    }
    for (int n = 0; n < 49; n++)
        frame();
    // 25 frames of travel and 49 at the mouth; the 75th frame explodes it.
    EXPECT_EQ(sw->phase, 2);
    frame();
    EXPECT_EQ(sw->phase, 1);
    EXPECT_EQ(sw->fuse, 50.0f);
    EXPECT_TRUE(atk->m_AfterLoop.empty()) << "a caught sub-weapon makes no sphere attack";
    camtest::expectVecNear(sw->pos, 10, 20, 30, 0.0f);
}

TEST_F(SubWeaponTest, ManagerSlotsDisabledAndInit)
{
    KfVectorNNGL p = v3(0, 50, 0), v = v3(0, 0, 0);
    CSubWeapon* a = throwAt(p, v, 1);
    CSubWeapon* b = throwAt(p, v, 1);
    CSubWeapon* c = throwAt(p, v, 1);
    EXPECT_EQ(swm->slots[0], a);
    EXPECT_EQ(swm->slots[1], b);
    EXPECT_EQ(swm->slots[2], c);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(SWMgr_CreateSubWeapon(0, &p, &v, 1), 0) << "three at once at most";
    b->Kill();
    // Kill frees the slot at once, without waiting for a frame.
    EXPECT_EQ(swm->slots[1], nullptr);
    frame();
    EXPECT_EQ(SWMgr_CreateSubWeapon(0, &p, &v, 1), 1);
    EXPECT_NE(swm->slots[1], nullptr);
    swm->disabled = 1;
    EXPECT_EQ(SWMgr_CreateSubWeapon(0, &p, &v, 1), 0);
    // The two survivors and the new one; the killed weapon's request is gone.
    EXPECT_EQ(countRequests(ATKTYPE_SUBWEAPON), 3);
    SWMgr_Init();
    for (CSubWeapon* s : swm->slots)
        EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(atk->m_Requests.empty());
    frame();
    delete swm;
    EXPECT_EQ(SWMgr_CreateSubWeapon(0, &p, &v, 1), 0) << "no manager";
    // Without a manager this must simply return.
    SWMgr_Init();
}

// ---------------------------------------------------------------------------
// The player's throw

class PlayerThrowTest : public SubWeaponTest {
protected:
    void SetUp() override
    {
        SubWeaponTest::SetUp();
        player = new CPlayer(root_, 0);
        player->state = PLSTATE_PLAY;
    }
    // One throw step with the second button as given; 1 when a sub-weapon
    // was made in it.
    int step(bool held)
    {
        gun->input[0].subWeaponButton = held ? 1 : 0;
        const int before = player->subWeapons;
        // Runs the throw logic alone, without frame(), so a new weapon is still at its starting
        // position when checked.
        player->ShotSWProc();
        return before - player->subWeapons;
    }
    CPlayer* player = nullptr;
};

TEST_F(PlayerThrowTest, ChargeSetsTheSpeedAndTheThrowLeavesSeventeenFramesAfterTheRelease)
{
    struct Case {
        int held;  // frames the button is held
        // The charge is 18 plus the frames held, up to 60: 41 frames give 59, and from 42 on it
        // stays at 60.
        float charge;
    } cases[] = {{1, 19.0f}, {20, 38.0f}, {41, 59.0f}, {42, 60.0f}, {70, 60.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held);
        // Removes the weapon of the case before, so the next one lands in slot 0 again.
        SWMgr_Init();
        player->subWeapons = 3;
        for (int n = 0; n < c.held; n++) {
            EXPECT_EQ(step(true), 0);
            EXPECT_EQ(player->throwMode, 1);
        }
        EXPECT_EQ(step(false), 0) << "nothing at the release";
        EXPECT_EQ(player->charge, c.charge);
        EXPECT_EQ(player->throwMode, 2);
        for (int n = 1; n < 17; n++)
            ASSERT_EQ(step(false), 0) << n << " frames after the release";
        ASSERT_EQ(step(false), 1) << "17 frames after the release";
        EXPECT_EQ(player->subWeapons, 2);
        CSubWeapon* sw = swm->slots[0];
        ASSERT_NE(sw, nullptr);
        // No camera: the ray starts at the origin along -z, the flight is in the world.
        const float k = c.charge / 60.0f;
        // Held for 20 frames, k = 38 / 60: the velocity is about (0, 0.317, -1.9) and the position
        // twice that, (0, 0.633, -3.8).
        camtest::expectVecNear(sw->velocity, 0.0f, 0.5f * k, -3.0f * k, 1e-5f);
        camtest::expectVecNear(sw->pos, 0.0f, k, -6.0f * k, 1e-5f);
        EXPECT_EQ(sw->world, 1);
        for (int n = 0; n < 43; n++)
            ASSERT_EQ(step(false), 0);
        // 17 + 43 = 60 frames after the release the throw is over and a new charge could begin.
        EXPECT_EQ(player->throwMode, 0);
        EXPECT_EQ(player->throwTimer, 0.0f);
    }
    EXPECT_EQ(player->shots[0], 0);
}

TEST_F(PlayerThrowTest, NoThrowWithoutStockOrWithFullSlots)
{
    player->subWeapons = 0;
    EXPECT_EQ(step(true), 0);
    EXPECT_EQ(player->throwMode, 0) << "no stock, no charge";

    KfVectorNNGL p = v3(0, 50, 0), v = v3(0, 0, 0);
    for (int i = 0; i < SW_SLOTS; i++)
        ASSERT_EQ(SWMgr_CreateSubWeapon(1, &p, &v, 1), 1);
    player->subWeapons = 2;
    player->charge = 30.0f;
    // Called directly, past the charge and the wait, so that only the refusal by the manager is
    // tested.
    player->ShotSW();
    EXPECT_EQ(player->subWeapons, 2) << "a throw with the slots full costs nothing";
    swm->disabled = 1;
    // Empties the slots but leaves the disabled flag, so the flag alone refuses the next throw.
    SWMgr_Init();
    player->ShotSW();
    EXPECT_EQ(player->subWeapons, 2) << "nor while throwing is disabled";
}

TEST_F(PlayerThrowTest, ACatchBetweenReleaseAndThrowKeepsTheStock)
{
    CPlayerMgr* mgr = new_PlayerMgr(root_);
    // The manager's own player is used here, not the fixture's, so the input is set by hand
    // instead of through step().
    CPlayer* p = mgr->players[0];
    p->state = PLSTATE_PLAY;
    p->subWeapons = 3;
    gun->input[0].subWeaponButton = 1;
    p->ShotSWProc();
    gun->input[0].subWeaponButton = 0;
    p->ShotSWProc();
    ASSERT_EQ(p->throwMode, 2);
    mgr->catching = 1;
    // 30 frames cover the 17 after which the throw would leave; the catch cancels it within them.
    for (int n = 0; n < 30; n++)
        p->ShotSWProc();
    EXPECT_EQ(p->throwMode, 0);
    EXPECT_EQ(p->subWeapons, 3);
    EXPECT_EQ(swm->slots[0], nullptr);
    mgr->catching = 0;
    for (int n = 0; n < 30; n++)
        p->ShotSWProc();
    EXPECT_EQ(p->subWeapons, 3) << "the interrupted throw is not made later";

    // With commentary on, the explosion's message opens the result window
    // and its end says the failure line when nothing was hit.
    mgr->commentaryOn = 1;
    p->SendMessage(7, 0, 0);
    EXPECT_EQ(p->resultTimer, 60.0f);
    p->SendMessage(8, 0, 0);
    EXPECT_EQ(p->resultHits, 1);
    // Takes back the hit just reported, so that the window ends with nothing hit.
    p->resultHits = 0;
    for (int n = 0; n < 60; n++)
        p->ShotSWProc();
    EXPECT_EQ(p->resultTimer, 0.0f);
    ASSERT_EQ(links.queue[0].inUse, 1);
    // The line is one of four, so only the range can be checked.
    EXPECT_GE(links.queue[0].text, 10);
    EXPECT_LE(links.queue[0].text, 13);
}

}  // namespace
