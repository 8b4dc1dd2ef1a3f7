// Shoot points, muzzle flashes and equipment signs of the interface task,
// without a display: looks, stepping by the flags, the shot animation, the
// flash plays and the sign's branches and times.
#include <gtest/gtest.h>

#include <cmath>

#include "game/io/game_input.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/ui_shoot_point_fixture.h"

namespace shoottest {
namespace {

using uitest::queuedPicture;

// The enabled bytes and the look are separate state: CreateShootPoint's argument chooses the
// picture of both sides, whatever the two bytes hold.
TEST_F(ShootPointTest, CreateGivesBothMarkersTheLookAndKeepsTheEnabledBytes)
{
    EXPECT_EQ(ui_->shootPointEnabled[0], 1);
    EXPECT_EQ(ui_->shootPointEnabled[1], 1);
    EXPECT_EQ(ui_->equipmentSignTime[0], 0.0f);
    // With bytes 1 and 0 the pair differs from either argument, so a create that copied its
    // argument into them would fail: argument 1 would raise side 1's byte, argument 0 would clear
    // side 0's.
    ui_->shootPointEnabled[1] = 0;
    struct Case {
        unsigned enabled;
        int p1, p2;
    } cases[] = {{1, PIC_SHOOT_P1_ON, PIC_SHOOT_P2_ON}, {0, PIC_SHOOT_P1_OFF, PIC_SHOOT_P2_OFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enabled);
        // A leftover position is planted so the return to the origin has something to undo.
        ui_->shootPointPos[0].Set(5.0f, 6.0f, 0.0f);
        ui_->CreateShootPoint(c.enabled);
        EXPECT_EQ(ui_->shootPointShown, 1);
        ASSERT_NE(ui_->shootPointCrops, nullptr);
        EXPECT_EQ(ui_->shootPointPos[0].x, 0.0f) << "positions start again at the origin";
        // No evaluation until the first step.
        EXPECT_EQ(queuedPicture(&ui_->shootPoint[0], 0), -1);
        // Both sides are put in play because a side out of play is not stepped by shootPointShown,
        // and its picture would stay at -1.
        inPlay(true, true);
        frame();
        EXPECT_EQ(queuedPicture(&ui_->shootPoint[0], 0), c.p1);
        EXPECT_EQ(queuedPicture(&ui_->shootPoint[1], 0), c.p2);
        EXPECT_EQ(ui_->shootPointEnabled[0], 1);
        EXPECT_EQ(ui_->shootPointEnabled[1], 0);
    }
}

// With the bank loaded, a call changes the side's byte and rebuilds its look. Once the bank is
// freed, only the byte can follow.
TEST_F(ShootPointTest, EnableAndDisableSwitchOneSideAndOnlyTheByteWithoutTheBank)
{
    ui_->CreateShootPoint(1);
    inPlay(true, true);
    ui_->disable_shoot_point(1);
    frame();
    EXPECT_EQ(ui_->shootPointEnabled[1], 0);
    EXPECT_EQ(queuedPicture(&ui_->shootPoint[1], 0), PIC_SHOOT_P2_OFF);
    EXPECT_EQ(queuedPicture(&ui_->shootPoint[0], 0), PIC_SHOOT_P1_ON);
    ui_->enable_shoot_point(1);
    frame();
    EXPECT_EQ(ui_->shootPointEnabled[1], 1);
    EXPECT_EQ(queuedPicture(&ui_->shootPoint[1], 0), PIC_SHOOT_P2_ON);

    // Sides outside 0 and 1 are refused.
    ui_->disable_shoot_point(2);
    // The two refused values lie just outside either end of the two-element arrays, so a check of
    // one bound alone would not be enough.
    ui_->disable_shoot_point(-1);
    EXPECT_EQ(ui_->shootPointEnabled[0], 1);
    EXPECT_EQ(ui_->shootPointEnabled[1], 1);

    // Kept for comparison only: the same pointer after the call shows that no new look was built.
    CellSprite::CScene* scene = ui_->shootPointScene[0];
    freeBank(GAMEUI_BANK);
    ui_->disable_shoot_point(0);
    EXPECT_EQ(ui_->shootPointEnabled[0], 0);
    EXPECT_EQ(ui_->shootPointScene[0], scene) << "without bank 112 the look stays";
    // The element is taken down before another frame runs, so nothing steps a look whose bank has
    // been freed.
    ui_->ClearShootPoint();
}

// The frame counter of a marker tells how many times it was stepped. Three flags can step it, and
// the enabled byte has no say in that.
TEST_F(ShootPointTest, StepsFollowTheFlagsPlayAndNotTheEnabledByte)
{
    ui_->CreateShootPoint(1);
    inPlay(true, false);
    ui_->disable_shoot_point(0);
    frames(3);
    EXPECT_FLOAT_EQ(ui_->shootPoint[0].GetFrame(), 3.0f) << "in play, disabled: still stepped";
    EXPECT_FLOAT_EQ(ui_->shootPoint[1].GetFrame(), 0.0f) << "not in play: not stepped";

    // Side 1 is still out of play here, so its two steps come from this flag alone. Side 0 goes on
    // through shootPointShown and reaches 3 + 2 = 5.
    ui_->shootPointP2Shown = 1;
    frames(2);
    EXPECT_FLOAT_EQ(ui_->shootPoint[1].GetFrame(), 2.0f) << "flag 28 steps side 1 by itself";
    // Flags 26 and 27 both cover side 0: two steps a frame.
    ui_->shootPointP1Shown = 1;
    // Side 0 is at 5 before this frame. The common flag and its own flag step it once each, giving
    // 7.
    frame();
    EXPECT_FLOAT_EQ(ui_->shootPoint[0].GetFrame(), 7.0f);

    // Side 0 stays in play while the flags drop, so the unchanged 7 shows that being in play does
    // not step a marker by itself.
    ui_->shootPointShown = ui_->shootPointP1Shown = ui_->shootPointP2Shown = 0;
    frame();
    EXPECT_FLOAT_EQ(ui_->shootPoint[0].GetFrame(), 7.0f);
}

// Animation bank 0 is the idle loop and bank 1 the shot. The shot does not fall back to the loop
// by itself; it stays on its last frame until the look is built again.
TEST_F(ShootPointTest, ShotPlaysBankOneOnceAndHoldsItsLastFrame)
{
    ui_->CreateShootPoint(1);
    inPlay(true, true);
    // Moves the loop off frame 0, so that the 0 read after the shot proves a restart.
    frames(5);
    ui_->UpdateShootPoint_Shot(1);
    EXPECT_EQ(ui_->shootPoint[1].GetAnimBankNo(), 1);
    EXPECT_FLOAT_EQ(ui_->shootPoint[1].GetFrame(), 0.0f);
    // Running 20 frames past the end tells holding from wrapping: a looping shot would no longer
    // stand at kMarkerShotEnd.
    frames(kMarkerShotEnd + 20);
    EXPECT_EQ(ui_->shootPoint[1].GetAnimBankNo(), 1);
    EXPECT_FLOAT_EQ(ui_->shootPoint[1].GetFrame(), float(kMarkerShotEnd));
    EXPECT_EQ(ui_->shootPoint[0].GetAnimBankNo(), 0) << "the other side keeps looping";
    ui_->UpdateShootPoint_Shot(5);  // refused, no harm

    // The next build starts the loop again.
    ui_->enable_shoot_point(1);
    // Side 1 was already enabled, so enabling has to rebuild the look even when the byte does not
    // change.
    EXPECT_EQ(ui_->shootPoint[1].GetAnimBankNo(), 0);
}

// The links are the way from the game manager to the markers. The same ui_ object is checked after
// each call to see that the link arrived there.
TEST_F(ShootPointTest, TheGameManagersLinksReachTheMarkers)
{
    const GameMgrLinks& l = GameLinks();
    ASSERT_NE(l.setCursor, nullptr);
    EXPECT_EQ(l.streamStart, &recordStream) << "entries of others are kept";
    gamemgr_link::createShootPoint(0);
    ASSERT_NE(ui_->shootPointScene[1], nullptr);
    // The side comes first, then x and y. Non-zero values also give the take-down below a position
    // to reset.
    l.setCursor(1, 300.0f, 200.0f, 0.0f, 1.0f);
    EXPECT_EQ(ui_->shootPointPos[1].x, 300.0f);
    EXPECT_EQ(ui_->shootPointPos[1].y, 200.0f);
    gamemgr_link::updateShootPointShot(1);
    EXPECT_EQ(ui_->shootPoint[1].GetAnimBankNo(), 1);
    gamemgr_link::destroyShootPoint();
    EXPECT_EQ(ui_->shootPointShown, 0);
    EXPECT_EQ(ui_->shootPointCrops, nullptr);
    EXPECT_EQ(ui_->shootPointScene[0], nullptr);
    EXPECT_EQ(ui_->shootPointScene[1], nullptr);
    EXPECT_EQ(ui_->shootPointPos[1].x, 0.0f);
    frame();  // stepping and drawing a taken-down element is harmless
}

// ---------------------------------------------------------------------------
// Muzzle flash

class MuzzleFlashTest : public ShootPointTest {
protected:
    // A flash needs the effect-player manager to play in, and camera and screen 15 to turn the
    // gun's aim into a ray. Both are set up after the base fixture.
    void SetUp() override
    {
        ShootPointTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the failure must be
        // looked up here before its objects are used.
        if (HasFatalFailure())
            return;
        new_AcrPlayMgr(root_);
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        HyCamera* cam = g_CamMgr->GetCamera(15);
        ASSERT_NE(cam, nullptr);
        // The view angle, aspect and screen centre are fixed so that an aim gives the same ray in
        // every run.
        cam->SetNNFovy(0x2000);
        cam->SetNNAspect(4.0f / 3.0f);
        ASSERT_NE(g_CamMgr->GetScreen(15), nullptr);
        g_CamMgr->GetScreen(15)->SetCenter(320.0f, 240.0f);
    }
    void TearDown() override
    {
        // The tasks, flash players among them, are killed and cleaned up while the camera manager
        // still exists. The base fixture goes last, in reverse of SetUp.
        system_.KillAllTask();
        system_.ExecCleanUp();
        CamMgrExit();
        ShootPointTest::TearDown();
    }
    // Where a flash of the side should stand: 200 along the aim ray, then 200 up in z.
    static KfVectorNNGL expected(int side)
    {
        KfVectorNNGL dir;
        // Starting from zero lets the length check below also catch a call that reports success
        // without writing the ray.
        dir.Set(0.0f, 0.0f, 0.0f);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(Input_GetTarget(static_cast<signed char>(side), 16, 15, nullptr, nullptr, nullptr, nullptr, &dir),
                  1);
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // The factor 200 is a distance only if the ray has length 1.
        EXPECT_NEAR(len, 1.0f, 1e-4f);
        KfVectorNNGL p;
        // A ray of (0.6, 0, -0.8) gives (120, 0, -160 + 200) = (120, 0, 40), and a ray straight
        // down -z gives the origin.
        p.Set(dir.x * 200.0f, dir.y * 200.0f, dir.z * 200.0f + 200.0f);
        return p;
    }
};

// The game number chooses the bank and the pair of ids, and the side chooses within the pair: game
// 4 gives 10006 and 10007, game 0 gives 11301 and 11302.
TEST_F(MuzzleFlashTest, ATriggerPullPlaysTheSidesFlashAlongTheAimScaled)
{
    gun_.x[1] = 900.0f;
    gun_.y[1] = 100.0f;
    struct Case {
        int side, game, id, bank;
    } cases[] = {{0, 4, 10006, GAMEUI_BANK}, {1, 4, 10007, GAMEUI_BANK}, {0, 0, 11301, kGunGameBank},
                 {1, 0, 11302, kGunGameBank}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ui_->CreateMuzzleFlash(static_cast<signed char>(c.side), c.game);
        const std::vector<CAcrPlayBase*> list = plays(c.id);
        ASSERT_EQ(list.size(), 1u);
        const CAcrPlayBase* p = list[0];
        EXPECT_EQ(p->param.bank, c.bank);
        EXPECT_EQ(p->param.kind, ACR_KIND_PACKAGE);
        EXPECT_EQ(p->param.layer, 17);
        EXPECT_EQ(p->param.loop, 0);
        EXPECT_NE(p->package, nullptr) << "the flash's package loaded from its bank";
        // The wanted place is computed from the same aim input at this moment, so the check covers
        // what the flash does with the ray, not the ray itself.
        const KfVectorNNGL want = expected(c.side);
        EXPECT_NEAR(p->param.pos[0], want.x, 1e-3f);
        EXPECT_NEAR(p->param.pos[1], want.y, 1e-3f);
        EXPECT_NEAR(p->param.pos[2], want.z, 1e-3f);
        EXPECT_EQ(p->scale.x, 2.0f);
        EXPECT_EQ(p->scale.y, 2.0f);
        // The doubling is flat: x and y grow, z keeps its size.
        EXPECT_EQ(p->scale.z, 1.0f);
    }
    // Side 1 aims away from the centre, so its flash is off the axis.
    EXPECT_GT(std::fabs(plays(10007)[0]->param.pos[0]), 1.0f);
}

// One side has at most one flash of an id at a time. A new pull replaces the running one instead
// of adding to it.
TEST_F(MuzzleFlashTest, ASecondPullEndsTheRunningFlashAndStartsOneAtTheNewAim)
{
    ui_->CreateMuzzleFlash(0, 4);
    frame();
    ASSERT_EQ(plays(10006).size(), 1u);
    // The value is copied out because the next pull ends the player it is read from.
    const float firstX = plays(10006)[0]->param.pos[0];
    gun_.x[0] = 100.0f;
    ui_->CreateMuzzleFlash(0, 4);
    const std::vector<CAcrPlayBase*> list = plays(10006);
    // No frame runs between the second pull and this count, so the old flash must drop out of the
    // list within the call.
    ASSERT_EQ(list.size(), 1u) << "the first flash ended at once";
    EXPECT_NEAR(list[0]->param.pos[0], expected(0).x, 1e-3f);
    EXPECT_LT(list[0]->param.pos[0], firstX - 1.0f);
}

// The simulated cabinet under the flash: one JVS node whose guns the test
// aims and fires, read each frame by the game input, with the cabinet's
// source answering the aim and the trigger.
using guntest::CabinetGuns;

// Raw gun readings pass through the cabinet's exchange and input_->Main(), jvs_ then reports the
// pulls, and each pull creates a flash that looks up the aim for itself. The input has its own
// task system, and cabinetFrame steps it by hand.
class MuzzleFlashCabinetTest : public MuzzleFlashTest {
protected:
    void SetUp() override
    {
        cabinet_.Start();
        if (HasFatalFailure())
            return;
        // Set only after the cabinet has started, so TearDown neither stops a cabinet that failed
        // to start nor undoes a base SetUp that never ran.
        started_ = true;
        MuzzleFlashTest::SetUp();
        if (HasFatalFailure())
            return;
        inputRoot_ = new MlTask(&inputTasks_);
        input_ = new_GameInput(inputRoot_);
        ASSERT_EQ(g_pGameInput, input_);
        g_InputMgr.current = g_InputMgr.override_ = &jvs_;
        inPlay(true, true);
    }
    void TearDown() override
    {
        // The input goes first, as the cabinet it reads must outlive it.
        delete inputRoot_;
        inputRoot_ = nullptr;
        if (started_) {
            MuzzleFlashTest::TearDown();
            cabinet_.Stop();
        }
    }
    // Gun p aimed at the raw reading (x, y) with the trigger held or not.
    void gun(int p, uint16_t x, uint16_t y, bool trigger) { cabinet_.Aim(p, x, y, trigger); }
    // One frame: the JVS exchange, the game input's step, and the shot of
    // every side whose trigger was pulled this frame.
    void cabinetFrame(int game)
    {
        // The order matters: the exchange brings in the new reading, Main() takes it over, and
        // only then can GunPress tell a pull. Flashes are created before frame(), so they already
        // take part in this frame.
        cabinet_.exchange();
        input_->Main();
        for (int side = 0; side < 2; side++)
            if (jvs_.GunPress(static_cast<signed char>(side)))
                ui_->CreateMuzzleFlash(static_cast<signed char>(side), game);
        frame();
    }
    // Frames with the triggers released until the smoothed aim settles.
    void settle(int game)
    {
        // The triggers are not released here. The caller must have set them so with gun(), or the
        // first of these frames could fire.
        for (int i = 0; i < 30; i++)
            cabinetFrame(game);
    }
    void expectAt(const CAcrPlayBase* p, int side)
    {
        // The aim is read at the time of the call, so this must run before a further cabinet frame
        // moves it.
        const KfVectorNNGL want = expected(side);
        EXPECT_NEAR(p->param.pos[0], want.x, 1e-3f);
        EXPECT_NEAR(p->param.pos[1], want.y, 1e-3f);
        EXPECT_NEAR(p->param.pos[2], want.z, 1e-3f);
    }

    CabinetGuns cabinet_;
    bool started_ = false;
    CInputJvs jvs_;
    MlTaskSystem inputTasks_;
    MlTask* inputRoot_ = nullptr;
    CGameInput* input_ = nullptr;
};

TEST_F(MuzzleFlashCabinetTest, TriggerPullsOnTheCabinetPlayEachSidesFlashAtItsAim)
{
    struct Case {
        int game, id[2], bank;
    } cases[] = {{4, {10006, 10007}, GAMEUI_BANK}, {0, {11301, 11302}, kGunGameBank}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        // Gun 0 points at the middle of the 16-bit range, 65536 / 2, and gun 1 well away from it
        // on both axes. The pull below repeats the same readings, so only the trigger changes.
        gun(0, 32768, 32768, false);
        gun(1, 60000, 8000, false);
        settle(c.game);
        EXPECT_TRUE(plays(c.id[0]).empty() && plays(c.id[1]).empty()) << "no flash without a pull";
        gun(0, 32768, 32768, true);
        gun(1, 60000, 8000, true);
        cabinetFrame(c.game);
        for (int side = 0; side < 2; side++) {
            SCOPED_TRACE(side);
            const std::vector<CAcrPlayBase*> list = plays(c.id[side]);
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0]->param.bank, c.bank);
            EXPECT_EQ(list[0]->param.layer, 17);
            EXPECT_EQ(list[0]->scale.x, 2.0f);
            EXPECT_EQ(list[0]->scale.y, 2.0f);
            EXPECT_EQ(list[0]->scale.z, 1.0f);
            expectAt(list[0], side);
        }
        // The two guns aim apart, so the flashes stand apart.
        EXPECT_GT(std::fabs(plays(c.id[0])[0]->param.pos[0] - plays(c.id[1])[0]->param.pos[0]), 1.0f);
        // Holding the trigger is not a new pull.
        CAcrPlayBase* held = plays(c.id[0])[0];
        cabinetFrame(c.game);
        ASSERT_EQ(plays(c.id[0]).size(), 1u);
        // The count alone would not show a second pull, since that also leaves one flash. The
        // unchanged player does.
        EXPECT_EQ(plays(c.id[0])[0], held);
        // A released frame ends the case, so the next pull of these guns counts as new.
        gun(0, 32768, 32768, false);
        gun(1, 60000, 8000, false);
        cabinetFrame(c.game);
    }
}

TEST_F(MuzzleFlashCabinetTest, ASecondPullOnTheCabinetEndsTheFlashAndStartsOneAtTheNewAim)
{
    gun(0, 32768, 32768, false);
    settle(4);
    gun(0, 32768, 32768, true);
    cabinetFrame(4);
    ASSERT_EQ(plays(10006).size(), 1u);
    const float firstX = plays(10006)[0]->param.pos[0];
    // Released and moved left while the flash still plays, then pulled again.
    gun(0, 8000, 32768, false);
    // Five frames let the aim start moving left without outlasting the flash. The aim need not
    // have settled, because expectAt compares with the aim of the moment.
    for (int i = 0; i < 5; i++)
        cabinetFrame(4);
    ASSERT_EQ(plays(10006).size(), 1u) << "the first flash still plays";
    gun(0, 8000, 32768, true);
    cabinetFrame(4);
    const std::vector<CAcrPlayBase*> list = plays(10006);
    ASSERT_EQ(list.size(), 1u) << "the first flash ended at once";
    expectAt(list[0], 0);
    EXPECT_LT(list[0]->param.pos[0], firstX - 1.0f);
}

// ---------------------------------------------------------------------------
// Equipment signs

TEST_F(ShootPointTest, TheSignWakesTheBranchOfSideDeviceAndVariant)
{
    // A branch number is 10000 x (side + 1), plus 10 for devices 0 and 2 or 20 for devices 1 and
    // 7, plus the variant: side 1, device 1, variant 2 gives 20000 + 20 + 2 = 20022. Variant 4
    // wakes nothing, though the sign is still built.
    struct Case {
        int side, device, variant;
        std::vector<int32_t> awake;
    } cases[] = {
        {1, 1, 2, {20022}}, {0, 2, 0, {10010}}, {0, 0, 3, {10013}}, {1, 7, 1, {20021}}, {0, 1, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << c.device << " " << c.variant);
        // Side 0 is requested several times in a row. That works because a sign with time 99999 is
        // rebuilt by the next request; with a limited time the first picture would stay.
        ui_->CreateGameSignEquipment(static_cast<signed char>(c.side), 99999.0f, static_cast<signed char>(c.device),
                                     static_cast<signed char>(c.variant));
        ASSERT_NE(ui_->equipmentSignPackage[c.side], nullptr);
        ASSERT_NE(ui_->equipmentSignTrunk[c.side], nullptr);
        EXPECT_EQ(awakeBranches(ui_->equipmentSignTrunk[c.side]), c.awake);
        EXPECT_EQ(ui_->equipmentSignTime[c.side], 99999.0f);
        EXPECT_EQ(ui_->equipmentSignTrunk[c.side]->status.matrix.m[14], 67.5f) << "placed 67.5 along z";
    }
}

TEST_F(ShootPointTest, ALimitedSignOnlyTakesTheNewTimeAndAHeldOneIsRebuilt)
{
    ui_->CreateGameSignEquipment(0, 300.0f, 0, 1);
    AckTrunk* trunk = ui_->equipmentSignTrunk[0];
    // This would be branch 10023 if the sign were rebuilt. Since 300 is still running, the request
    // only sets the time, even to a shorter one.
    ui_->CreateGameSignEquipment(0, 30.0f, 1, 3);
    EXPECT_EQ(ui_->equipmentSignTrunk[0], trunk);
    EXPECT_EQ(awakeBranches(trunk), std::vector<int32_t>{10011}) << "the picture stays";
    EXPECT_EQ(ui_->equipmentSignTime[0], 30.0f);

    ui_->CreateGameSignEquipment(1, 99999.0f, 0, 0);
    ui_->CreateGameSignEquipment(1, 99999.0f, 1, 2);
    EXPECT_EQ(awakeBranches(ui_->equipmentSignTrunk[1]), std::vector<int32_t>{20022});
    // The time of the running sign decides, not that of the request: 99999 was held, so this
    // limited request still changes the picture.
    ui_->CreateGameSignEquipment(1, 30.0f, 0, 3);
    EXPECT_EQ(awakeBranches(ui_->equipmentSignTrunk[1]), std::vector<int32_t>{20013})
        << "a held sign follows every request";
    EXPECT_EQ(ui_->equipmentSignTime[1], 30.0f);

    ui_->CreateGameSignEquipment(7, 30.0f, 0, 0);  // no such side: nothing
}

TEST_F(ShootPointTest, SignTimesRunDownWhetherOrNotSignsMayBeDrawnAndAZeroTimeIsIdle)
{
    // With drawing forbidden, the count-down below shows that time does not depend on the signs
    // being visible.
    ui_->equipmentSignAllowed = 0;
    ui_->CreateGameSignEquipment(0, 5.0f, 0, 0);
    ui_->CreateGameSignEquipment(1, 0.0f, 1, 0);
    AckTrunk* idle = ui_->equipmentSignTrunk[1];
    ASSERT_NE(idle, nullptr) << "built and run once";
    const float idleTime = idle->runTime;
    EXPECT_EQ(awakeBranches(idle), std::vector<int32_t>{20020});
    frames(3);
    EXPECT_FLOAT_EQ(ui_->equipmentSignTime[0], 2.0f);
    EXPECT_EQ(ui_->equipmentSignTime[1], 0.0f);
    EXPECT_EQ(idle->runTime, idleTime) << "a sign with time 0 is not stepped";
    frames(3);
    // Six frames have run on a time of 5. The check leaves open whether the time stops at 0 or
    // goes below it.
    EXPECT_LE(ui_->equipmentSignTime[0], 0.0f);
    EXPECT_NE(ui_->equipmentSignTrunk[0], nullptr) << "an expired sign keeps its effect until rebuilt";
    // An expired sign is rebuilt by the next request.
    AckTrunk* old = ui_->equipmentSignTrunk[0];
    // With no time left the sign no longer counts as limited and running, so device and variant
    // are taken again: 10010 becomes 10021.
    ui_->CreateGameSignEquipment(0, 30.0f, 1, 1);
    EXPECT_EQ(awakeBranches(ui_->equipmentSignTrunk[0]), std::vector<int32_t>{10021});
    (void)old;
}

TEST_F(ShootPointTest, TheFrameStepsAShownSign)
{
    ui_->CreateGameSignEquipment(0, 100.0f, 0, 0);
    AckTrunk* trunk = ui_->equipmentSignTrunk[0];
    const float before = trunk->runTime;
    frames(4);
    EXPECT_GT(trunk->runTime, before);
    // One unit is taken per frame: 100 - 4 = 96.
    EXPECT_FLOAT_EQ(ui_->equipmentSignTime[0], 96.0f);
    // From here on the local trunk pointer must not be used, as the sign has given up its effect.
    ui_->DestroyGameSignEquipment(0);
    EXPECT_EQ(ui_->equipmentSignTrunk[0], nullptr);
    EXPECT_EQ(ui_->equipmentSignPackage[0], nullptr);
    EXPECT_EQ(ui_->equipmentSignTime[0], 0.0f);
}

}  // namespace
}  // namespace shoottest
