// The street game's object, phases, loop sounds, zombies and backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/app/sound_mgr.h"
#include "game/players/camera/cam_photo.h"
#include "graphics/hy_screen.h"
#include "tests/game/gungame10_fixture.h"

namespace {

using g10test::PhotoGameTest;

KfRotationNNGL NoTurn()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    return r;
}

// A zombie of model `model` (44 to 51) standing at (x, 0, z) in group `group`.
void AddAt(CZombieManager* m, int model, int group, float x, float z)
{
    // Height 0, no turn and a scale of 1 make the places of a zombie and its effects easy to work
    // out from x and z.
    m->AddZombie(1, group, GUN10_BANK, model, GUN10_MOTION_BANK, 1, 1, KfVectorPoint(x, 0, z), NoTurn(),
                 KfVectorPoint(1, 1, 1), 0xFFFF);
}

// ---------------------------------------------------------------------------
// Construction and loop sounds

TEST_F(PhotoGameTest, SevenLoopSlotsAreReservedAndFreedByTheDestructor)
{
    ASSERT_NO_FATAL_FAILURE(play());
    // The slots are copied so that sorting them does not disturb the game's own order, which the
    // requests below depend on.
    std::vector<int> slots(g()->loopSlots, g()->loopSlots + GUN10_LOOP_SLOTS);
    for (int s : slots) {
        // Slot 0 is not among those reserved.
        ASSERT_GE(s, 1);
        ASSERT_LE(s, 15);
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1);
    }
    // std::unique compares neighbours, so the list has to be sorted first for equal slots to be
    // found.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end()) << "seven different slots";
    ASSERT_NE(g_pCamPhotoMgr, nullptr) << "the camera-photo manager is made";

    // Requests take the reserved slots in turn and clear their flags; a stop
    // by name frees the record.
    run("LoopSoundRequest(SND_SE_ST5_CAR_ENG_HI);");
    run("LoopSoundRequest(SND_SE_ST5_CAR_IDLE00);");
    ASSERT_EQ(g()->loopSounds.size(), 2u);
    EXPECT_EQ(g()->loopSounds.front().slot, g()->loopSlots[0]);
    EXPECT_EQ(g()->loopSounds.back().slot, g()->loopSlots[1]);
    EXPECT_EQ(pSoundMgr->seSlotInUse[g()->loopSlots[0]], 0);
    EXPECT_TRUE(calls.started(g()->loopSlots[0], 747904));
    EXPECT_TRUE(calls.started(g()->loopSlots[1], 747907));
    run("LoopSoundStop(SND_SE_ST5_CAR_ENG_HI);");
    ASSERT_EQ(g()->loopSounds.size(), 1u);
    EXPECT_EQ(g()->loopSounds.front().sound, 747907);
    EXPECT_EQ(calls.seStops.back(), g()->loopSlots[0]);
    // The second slot is still busy with its own sound, so the search for a free one begins again
    // at the first reserved slot and does not simply move on to the third.
    run("LoopSoundRequest(SND_SE_ST5_CAR_START);");
    EXPECT_EQ(g()->loopSounds.back().slot, g()->loopSlots[0]) << "the freed slot is taken again";

    // Destruction: the flags of the reserved slots are cleared and the fog
    // switched off.
    pSoundMgr->seSlotInUse[g()->loopSlots[1]] = 1;
    // The slot numbers are copied because the game object that holds them is gone by the time the
    // flags are read.
    const std::vector<int> mine(g()->loopSlots, g()->loopSlots + GUN10_LOOP_SLOTS);
    ASSERT_EQ(pFogMgr->GetFogEnable(), 1);
    // The manager's pointer is cleared and both task lists are cleaned up before the checks, which
    // read the state left behind by the destructor.
    pGameMgr->miniGame->Kill();
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();
    tasks.ExecCleanUp();
    for (int s : mine)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 0) << s;
    EXPECT_EQ(pFogMgr->GetFogEnable(), 0);
}

TEST_F(PhotoGameTest, WithEverySlotBusyTheLoopSoundsTakeAnyFreeSlot)
{
    // The flags are set before the game is made, because the slots are reserved during its
    // construction.
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
        pSoundMgr->seSlotInUse[s] = 1;
    ASSERT_NO_FATAL_FAILURE(play());
    for (int s : g()->loopSlots)
        EXPECT_EQ(s, -1);
    // Without a reserved slot the sound is still requested, with -1 as its slot, and is still
    // recorded, so it can be stopped later.
    run("LoopSoundRequest(SND_SE_ST5_CAR_ENG_HI);");
    ASSERT_EQ(g()->loopSounds.size(), 1u);
    EXPECT_EQ(g()->loopSounds.front().slot, -1);
    EXPECT_TRUE(calls.started(-1, 747904));
    // A request normally clears the flag of its reserved slot. With -1 there is no such flag, and
    // using it as an index would write outside the array.
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << "no flag is touched";
}

// ---------------------------------------------------------------------------
// Phases

TEST_F(PhotoGameTest, ReadyShowsTheBackdropOnceAndLoopTakesItDown)
{
    // The test halts in READY instead of using play(), since the backdrop is gone once the play
    // phase has begun.
    ASSERT_TRUE(enterTo(GUN10_GAME_NO, MG_READY));
    EXPECT_EQ(g()->gaugeSteps, 100);
    EXPECT_EQ(CBgColliMgr::ms_pList.size(), 3u) << "meshes 28, 32 and 35";
    steps(3);
    EXPECT_EQ(fx.count(GUN10_FX_SCENE), 1) << "once, however long READY lasts";
    const ggtest::Fx* f = fx.last(GUN10_FX_SCENE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bank, 78);
    EXPECT_EQ(f->a, 8);
    EXPECT_EQ(f->b, 22);
    EXPECT_EQ(f->layer, 5);
    EXPECT_TRUE(fx.scales.empty()) << "not mirrored";
    ASSERT_EQ(g()->backgrounds.size(), 15u);
    EXPECT_EQ(g()->backgrounds.front()->model, DataMgr_GetObject3D(GUN10_BANK, 34));
    EXPECT_EQ(g()->backgrounds.back()->model, DataMgr_GetObject3D(GUN10_BANK, 18));
    EXPECT_EQ(g()->targetDone, 1);

    // An empty script keeps the built-in content from changing the lights or backgrounds while the
    // test looks at them.
    script({});
    // Put the lights elsewhere: the first play frame restores them.
    KfVectorNNGL dir = KfVectorDirection(1, 0, 0);
    pLightMgr->SetParallelLight(0, 0, 0.1f, 0.1f, 0.1f, &dir, 1, 60.0f, -1, -1);
    // The loop ends at the first counted play frame, which is the one that restores the lights and
    // kills the backdrop.
    for (int i = 0; i < 3000 && g()->loopFrames == 0; i++)
        step();
    ASSERT_EQ(g()->phase, MG_LOOP);
    EXPECT_FALSE(fx.alive(GUN10_FX_SCENE));
    EXPECT_EQ(fx.killCount(GUN10_FX_SCENE), 1);
    float r, gr, b;
    KfVectorNNGL d;
    pLightMgr->GetParallelLight(0, 0, &r, &gr, &b, &d);
    EXPECT_FLOAT_EQ(r, 2.02f);
    EXPECT_FLOAT_EQ(gr, 1.7f);
    EXPECT_FLOAT_EQ(b, 1.2f);
    // The angles are in units of 65536 to the turn, so they are about 209 degrees about X and 338
    // about Y.
    const KfVectorNNGL want = Gun10_LightDirection(38037, 61495);
    EXPECT_NEAR(d.x, want.x, 1e-4);
    EXPECT_NEAR(d.z, want.z, 1e-4);
    EXPECT_EQ(g()->loopFrames, 1);
    // The counter stops at 2 although three more frames have passed, so it can tell the first play
    // frame from later ones but cannot measure time.
    steps(3);
    EXPECT_EQ(g()->loopFrames, 2) << "counted up to 2";
}

TEST_F(PhotoGameTest, SuccessKillsTheEffectsOnceStopsLoopSoundsAndShowsTheMirroredScene)
{
    ASSERT_NO_FATAL_FAILURE(play());
    script({});
    step();
    run("LoopSoundRequest(SND_SE_ST5_CAR_ENG_HI);");
    // Three effects are entered as alive: one inside the game's range, one on its last id and one
    // just past it. The last two catch a range that is off by one.
    fx.live.push_back(GUN10_FX_SHUTTER);
    fx.live.push_back(GUN10_FX_LAST);
    fx.live.push_back(GUN10_FX_LAST + 1);
    // A filled gauge with the clock about to run out leads to SUCCESS; the failure test does the
    // same with both gauges empty.
    g()->gauge[0] = 1.0f;
    g()->timeLeft = 0.5f;
    for (int i = 0; i < 5 && g()->phase != MG_SUCCESS; i++)
        step();
    ASSERT_EQ(g()->phase, MG_SUCCESS);
    // The phase has changed but its own work has not been checked yet; this step gives it a frame
    // in which to run.
    step();
    EXPECT_EQ(fx.killCount(GUN10_FX_SHUTTER), 1);
    EXPECT_EQ(fx.killCount(GUN10_FX_LAST), 1);
    EXPECT_EQ(fx.killCount(GUN10_FX_LAST + 1), 0) << "outside the game's range";
    EXPECT_TRUE(g()->loopSounds.empty());
    const size_t stops = calls.seStops.size();
    EXPECT_GE(stops, 1u);
    const ggtest::Fx* f = fx.last(GUN10_FX_SCENE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->a, 13);
    EXPECT_EQ(f->b, 27);
    ASSERT_FALSE(fx.scales.empty());
    EXPECT_EQ(fx.scales.back().first, GUN10_FX_SCENE);
    // Turning both x and z negative has the same effect on the model as half a turn about Y.
    EXPECT_EQ(fx.scales.back().second.x, -1.0f);
    EXPECT_EQ(fx.scales.back().second.y, 1.0f);
    EXPECT_EQ(fx.scales.back().second.z, -1.0f);

    // Later frames: no more kills, but loop sounds are stopped every frame.
    fx.live.push_back(GUN10_FX_SHUTTER);
    // The record is put in directly, without a request, to show that the list is emptied in each
    // frame of the phase while the effects are killed on entry alone.
    g()->loopSounds.push_back({5, 747904});
    step();
    ASSERT_EQ(g()->phase, MG_SUCCESS);
    EXPECT_EQ(fx.killCount(GUN10_FX_SHUTTER), 1);
    EXPECT_TRUE(g()->loopSounds.empty());
    EXPECT_EQ(calls.seStops.back(), 5);
    // One of the two is the backdrop shown in READY, as the log has not been cleared since; the
    // other is the closing scene.
    EXPECT_EQ(fx.count(GUN10_FX_SCENE), 2) << "the closing scene starts once";
}

TEST_F(PhotoGameTest, FailureShowsSceneOne)
{
    ASSERT_NO_FATAL_FAILURE(play());
    script({});
    // Both gauges are emptied, so the end of the clock leads to FAILED. Its scene uses 4 and 18
    // where success uses 13 and 27.
    g()->gauge[0] = g()->gauge[1] = 0.0f;
    g()->timeLeft = 0.5f;
    for (int i = 0; i < 5 && g()->phase != MG_FAILED; i++)
        step();
    ASSERT_EQ(g()->phase, MG_FAILED);
    step();
    const ggtest::Fx* f = fx.last(GUN10_FX_SCENE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->a, 4);
    EXPECT_EQ(f->b, 18);
}

TEST_F(PhotoGameTest, ASecondInitReplacesTheCameraAndTheManagers)
{
    ASSERT_NO_FATAL_FAILURE(play());
    run("CameraMotionSet(gungame10,st5_sc01_00_Camera);");
    // The motion is moved off frame 0 so that the rewind by the old camera control can be seen.
    cam()->motion->SetFrame(12.0f);
    // The motion belongs to the bank and outlives the camera control, so it can still be read
    // after Init. The old control and manager are kept as addresses to compare and must not be
    // followed.
    HyCameraMotion* motion = cam()->motion;
    const CCameraCtrl* oldCam = cam();
    const CZombieManager* oldZm = zm();
    // This zombie must not turn up in the new manager, which has to start empty.
    AddAt(zm(), 44, 20, 0, 0);
    g()->Init();
    EXPECT_NE(cam(), oldCam);
    EXPECT_NE(zm(), oldZm);
    EXPECT_EQ(motion->GetFrame(), 0.0f) << "the old camera control was released";
    EXPECT_TRUE(zm()->zombies.empty());
    EXPECT_EQ(cam()->mode, 0);
    EXPECT_EQ(cam()->motion, nullptr);
    EXPECT_EQ(cam()->restPos.z, 70.0f);
    EXPECT_EQ(cam()->up.y, 1.0f);
    EXPECT_EQ(CBgColliMgr::ms_pList.size(), 3u) << "the meshes are built anew, not added";
    EXPECT_EQ(g()->car, DataMgr_GetObject3D(GUN10_BANK, 1));
    EXPECT_EQ(g()->carMotion, DataMgr_GetData(GUN10_BANK, 108));
    EXPECT_EQ(g()->markerModel, DataMgr_GetObject3D(GUN10_BANK, 9));
    EXPECT_EQ(g()->markerModelCentre, DataMgr_GetObject3D(GUN10_BANK, 10));
}

// ---------------------------------------------------------------------------
// Zombies

TEST_F(PhotoGameTest, ZombieMotionsLoopAndTheScreenPlaceIsNode31Projected)
{
    ASSERT_NO_FATAL_FAILURE(play());
    script({});
    AddAt(zm(), 44, 20, 3, -10);
    CZOMBIE* z = zm()->zombies.front();
    // This counter gives the number of frames a dying zombie stays in view; the next test follows
    // it frame by frame.
    EXPECT_EQ(z->dyingCounter, 2);
    // The motion moves one frame per step and the last frame itself is shown; the wrap to 0 comes
    // one step after it.
    for (int i = 0; i < int(g10test::kZombieEnd); i++)
        step();
    EXPECT_FLOAT_EQ(z->motionFrame, g10test::kZombieEnd);
    step();
    EXPECT_FLOAT_EQ(z->motionFrame, 0.0f) << "past the last frame it starts again";

    // Node 31 stands kNodeHeight above the zombie's place.
    EXPECT_NEAR(z->worldPos.x, 3.0f, 1e-4);
    EXPECT_NEAR(z->worldPos.y, g10test::kNodeHeight, 1e-4);
    EXPECT_NEAR(z->worldPos.z, -10.0f, 1e-4);
    HyCamera* c = g_CamMgr->GetCamera(5);
    HyScreen* s = g_CamMgr->GetScreen(5);
    KfMatrixNNGL m;
    // The expected place is worked out here with the same camera, screen and matrix, from the
    // known position of the node.
    GetCameraMatrix(&m);
    const KfVectorNNGL p = KfVectorPoint(3, g10test::kNodeHeight, -10);
    KfVectorNNGL out;
    c->CalculateProjection(&m, &p, &out, s);
    // The projection gives pixels of the actual screen, and the zombie stores them rescaled to
    // 1360 by 768. On a screen half as wide, an x of 340 would be stored as 680.
    EXPECT_NEAR(z->screenPos.x, out.x * 1360.0f / s->GetWidth(), 1e-2);
    EXPECT_NEAR(z->screenPos.y, out.y * 768.0f / s->GetHeight(), 1e-2);
    // The third part holds the z in the world, not a projected depth.
    EXPECT_FLOAT_EQ(z->screenPos.z, -10.0f);
}

TEST_F(PhotoGameTest, APhotographedZombieDiesWithTwoEffectsAndIsRemoved)
{
    ASSERT_NO_FATAL_FAILURE(play());
    script({});
    // The backdrop from READY is still in the log, so it is cleared to leave the zombies' effects
    // alone in the list.
    fx.clear();
    AddAt(zm(), 44, 90, 0, 0);
    AddAt(zm(), 50, 90, 5, 0);
    AddAt(zm(), 46, 91, 9, 0);
    step();
    // State 3 is the dying state. The zombie of model 46 is left alone and has to survive.
    for (CZOMBIE* z : zm()->zombies)
        if (z->modelEntry != 46)
            z->nextState = 3;
    // After this step the dying zombies are still there without effects. The second step makes the
    // effects with the zombies still in view, and the third removes them.
    step();
    EXPECT_EQ(zm()->zombies.size(), 3u);
    EXPECT_TRUE(fx.made.empty());
    step();
    ASSERT_EQ(zm()->zombies.size(), 3u) << "visible for two frames";
    ASSERT_EQ(fx.made.size(), 4u);
    struct Want {
        int id, a, b, layer;
        float x, y;
    };
    // Each zombie makes two effects with consecutive ids: one at height 10 in layer 15, whose
    // numbers depend on the model, and one at height -5 in layer 5, which is the same for both.
    // They stand at the zombie's x, 0 or 5.
    const Want want[] = {{25002, 9, 23, 15, 0, 10},
                         {25003, 1, 15, 5, 0, -5},
                         {25004, 12, 26, 15, 5, 10},
                         {25005, 1, 15, 5, 5, -5}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(fx.made[i].id, want[i].id) << i;
        EXPECT_EQ(fx.made[i].bank, 78);
        EXPECT_EQ(fx.made[i].a, want[i].a) << i;
        EXPECT_EQ(fx.made[i].b, want[i].b) << i;
        EXPECT_EQ(fx.made[i].layer, want[i].layer) << i;
        EXPECT_FLOAT_EQ(fx.made[i].pos.x, want[i].x) << i;
        EXPECT_FLOAT_EQ(fx.made[i].pos.y, want[i].y) << i;
    }
    step();
    ASSERT_EQ(zm()->zombies.size(), 1u) << "gone on the next frame";
    EXPECT_EQ(zm()->zombies.front()->modelEntry, 46);

    // With every zombie id alive the effects are skipped.
    fx.clear();
    // With no free id the effects are left out, but the zombie must still die and be removed on
    // time.
    for (int id = GUN10_FX_ZOMBIE_FIRST; id <= GUN10_FX_ZOMBIE_LAST; id++)
        fx.live.push_back(id);
    zm()->zombies.front()->nextState = 3;
    steps(3);
    EXPECT_TRUE(fx.made.empty());
    EXPECT_TRUE(zm()->zombies.empty());
}

TEST_F(PhotoGameTest, APendingPhotoFreezesZombiesCameraScriptAndClock)
{
    ASSERT_NO_FATAL_FAILURE(play());
    // FRAME_5 is still ahead when the freeze begins, so the sound behind it shows whether the
    // script kept running.
    script({"CameraMotionSet(gungame10,st5_sc01_00_Camera);", "FRAME_5:", "SoundRequest(SND_SE_ST5_CAR_START);"});
    AddAt(zm(), 44, 90, 0, 0);
    step();
    step();
    CZOMBIE* z = zm()->zombies.front();
    z->nextState = 3;
    // An entry in this list is a photo not yet dealt with. While the list is not empty, the game
    // holds the zombies, the camera and the clock by their separate flags.
    g()->photoList.push_back(KfVectorPoint(0, 0, 0));
    step();  // this frame's zombie step runs, then the freeze is set
    EXPECT_EQ(zm()->frozen, 1);
    EXPECT_EQ(cam()->hold, 1);
    EXPECT_EQ(g()->clockStop, 1);
    const float frameNow = z->motionFrame, camNow = camFrame(), timeNow = g()->timeLeft;
    const int dying = z->dyingCounter;
    // Twenty steps would be more than enough to reach FRAME_5 and to finish the dying, so
    // unchanged values prove a real stop.
    steps(20);
    EXPECT_EQ(z->motionFrame, frameNow);
    EXPECT_EQ(z->dyingCounter, dying);
    EXPECT_EQ(zm()->zombies.size(), 1u);
    EXPECT_EQ(camFrame(), camNow);
    EXPECT_EQ(g()->timeLeft, timeNow);
    EXPECT_EQ(soundCount(747910), 0) << "the script is held";
    g()->photoList.clear();
    // The flags are lifted by the game's own step once the list is empty; clearing the list does
    // not touch them by itself.
    step();
    EXPECT_EQ(zm()->frozen, 0);
    EXPECT_EQ(cam()->hold, 0);
    EXPECT_EQ(g()->clockStop, 0);
    // Eight steps carry the camera past frame 5 and let the dying counter run out, picking up
    // where each had stopped.
    steps(8);
    EXPECT_TRUE(zm()->zombies.empty());
    EXPECT_EQ(soundCount(747910), 1);
    EXPECT_LT(g()->timeLeft, timeNow);
}

TEST_F(PhotoGameTest, ArticleDestroyRemovesOnlyItsGroupWhateverTheState)
{
    ASSERT_NO_FATAL_FAILURE(play());
    AddAt(zm(), 44, 90, 0, 0);
    AddAt(zm(), 46, 91, 1, 0);
    AddAt(zm(), 48, 90, 2, 0);
    // The last zombie, of group 90, is already dying. It must go at once with its group and not
    // wait for its counter.
    zm()->zombies.back()->nextState = 3;
    zm()->zombies.back()->state = 3;
    // Group 95 has no zombies, and destroying it changes nothing; nor does the second destroy of
    // group 90 below.
    run("ArticleDestroy(95);");
    EXPECT_EQ(zm()->zombies.size(), 3u);
    run("ArticleDestroy(90);");
    ASSERT_EQ(zm()->zombies.size(), 1u);
    EXPECT_EQ(zm()->zombies.front()->groupId, 91);
    run("ArticleDestroy(90);");
    EXPECT_EQ(zm()->zombies.size(), 1u);
}

}  // namespace
