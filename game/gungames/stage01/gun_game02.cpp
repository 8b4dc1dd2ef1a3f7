// The stage show: tables, outlets, construction, set-up, loading, the work of
// Main by phase, the show phases and the clean-up.
#include "game/gungames/stage01/gun_game02.h"

#include "game/app/app_clock.h"
#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/stage01/gun_game02_local.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

// The three float tables here are read in Init and UpPhases. ZOMBSPEED and SUCCESSMARK are indexed
// by LevelRow(level), so they need 16 rows. SPEED_PHASE is indexed by showPhase, which UpPhases
// never raises above 2.
const float ZOMBSPEED[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const float SPEED_PHASE[3] = {1.2f, 1.5f, 2.3f};
// Higher levels add less gauge per lit frame, so the same threshold takes longer to reach. Going
// by steps alone, the first solo threshold of 0.125 needs about 379 steps at 0.00033 (level 0) and
// about 568 at 0.00022 (level 15).
const float SUCCESSMARK[16] = {0.00033f, 0.00033f, 0.00032f, 0.00032f, 0.00031f, 0.00031f, 0.00030f, 0.00030f,
                               0.00028f, 0.00027f, 0.00026f, 0.00025f, 0.00024f, 0.00023f, 0.00023f, 0.00022f};
// Crowd members per group. They add up to 84, which is GUN02_CROWD_NUM, and none may exceed
// GUN02_CROWD_GROUP_MAX (18), the width of the arrays InitAudienceTexture fills. They also fit the
// first-model table: group 0 takes models 26 to 41 and group 1 starts at 42.
const int32_t AudienceMotionMax[GUN02_CROWD_GROUPS] = {16, 16, 16, 18, 18};
const KfVectorNNGL BOXAPPERPOS[5] = {KfVectorPoint(35, -8, 22), KfVectorPoint(-35, -8, 20),
                                     KfVectorPoint(4, 22, -57), KfVectorPoint(60.9f, 13, -57),
                                     KfVectorPoint(-30.9f, 13, -57)};

namespace {
// First model of each crowd group in bank 70.
const int kCrowdFirst[GUN02_CROWD_GROUPS] = {26, 42, 58, 74, 92};
}  // namespace

// ---------------------------------------------------------------------------
// Helpers over the gun games' shared outlets

namespace gun02 {

void Effect(int id, int bank, int entryA, int entryB, int layer, const KfVectorNNGL& pos, int rotY)
{
    GunFx_Create(id, bank, entryA, entryB, layer, 0, pos, rotY);
}
bool Alive(int id) { return GunFx_Calls().alive(id) != 0; }
void KillFx(int id) { GunFx_Kill(id); }
void Se(int id, int slot) { mg::Calls().seStart(slot, id, 1.0f); }

// With no motion, StartOf and LastOf both give 0. A frame counter compared with them then falls
// back to 0 on each step, so the callers need no null check of their own.
float StartOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }
float LastOf(const HyMotion* m) { return m ? m->GetMaxMotionFrame() : 0.0f; }
HyMotion* MotionOf(const HyObject3D* model) { return model ? model->GetDrawState().motion : nullptr; }
// A level outside 0..15 falls back to row 0, which keeps the 16-row tables from being read out of
// bounds.
int LevelRow(int level) { return level >= 0 && level < 16 ? level : 0; }

}  // namespace gun02

using namespace gun02;

// ---------------------------------------------------------------------------
// Construction

CGunGame02::CGunGame02(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_)
{
    // Pointers first: _resetFields only forgets them.
    for (auto& g : audienceModels)
        for (HyObject3D*& m : g)
            m = nullptr;
    for (auto& g : audienceTextures)
        for (HyTexture*& t : g)
            t = nullptr;
    // These are pointers that FreeObject releases and _resetFields does not touch. Load calls
    // FreeObject before it creates anything, so they must be null by then or the first start would
    // free garbage.
    zombieObj[0] = zombieObj[1] = shamObj[0] = shamObj[1] = shadowObj[0] = shadowObj[1] = nullptr;
    crops1 = crops2 = nullptr;
    cheerScene = sparkSceneC = sparkSceneD = nullptr;
    layer15Camera = nullptr;
    _resetFields();
    scrollU = scrollV = 1.0f;
    seSlotOwn = pSoundMgr ? pSoundMgr->ReserveSeSlot() : -1;
}

CGunGame02::~CGunGame02()
{
    // Clear still uses the camera control to set fovy, so the shared pointer is dropped after it.
    // MG_CLEAR may already have run Clear; a second run finds the owned pointers null and frees
    // nothing twice.
    Clear();
    if (pSoundMgr && seSlotOwn >= 0 && seSlotOwn < 16)
        pSoundMgr->ReleaseSeSlot(seSlotOwn);
    camera = SharedPointer<CCameraCtrl>();
}

// Every play field to 0 (or its resting value); what is held is not freed.
void CGunGame02::_resetFields()
{
    curtainAlpha = 0.0f;
    curtainObj = nullptr;
    endMotion[0] = endMotion[1] = nullptr;
    for (int k = 0; k < 5; k++)
        setA[k] = setB[k] = nullptr;
    cycleTimerA = cycleTimerB = 0;
    for (int i = 0; i < 3; i++) {
        bgLightModels[i] = nullptr;
        bgLightFrames[i] = 0.0f;
        bgLightDone[i] = 0;
    }
    bgLightMotion = nullptr;
    bgLightMode = 0;
    lightClock = 0;
    cameraPos = KfVectorPoint(0.0f, 0.0f, 0.0f);
    cameraTarget = cameraPos;
    bgItemModel = nullptr;
    bgItemDraw = SDRAWSTATE();
    for (int z = 0; z < 2; z++) {
        performerShown[z] = 0;
        performerState[z] = 0;
        performerEffectIds[z] = 0;
        performerDraw[z] = SDRAWSTATE();
        performerKind[z] = 0;
        performerFlag[z] = 0;
        propDraw[z] = SDRAWSTATE();
        zombieDraw[z] = SDRAWSTATE();
        zombieState[z] = 0;
        shamTrigger[z] = 0;
        shamOffset[z] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        motionIndex[z] = 0;
        for (HyMotion*& m : zombieMotion[z])
            m = nullptr;
        motionFrame[z] = 0.0f;
        aimDraw[z] = SDRAWSTATE();
        lightCheck[z] = 0;
        jumpPrep[z] = jumpAir[z] = jumpLand[z] = nullptr;
        // Init uses the same helper, so a replay and a fresh object begin a player's shine, combo
        // and route progress from identical values.
        _resetPlay(z);
        playerActive[z] = 0;
        cheerInterval[z] = 0;
        performerVariant[z] = 0;
        jumpGravity[z] = 0.0f;
        jumpVelocity[z] = jumpStart[z] = jumpTarget[z] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        jumpTime[z] = 0.0f;
        playerShown[z] = 0;
        lastRayPoint[z] = lastRayDir[z] = KfVectorPoint(0.0f, 0.0f, 0.0f);
    }
    readyCamDone = readySeDone = startSeDone = 0;
    readyStamp = 0;
    endShowSet = 0;
    for (int32_t& id : effectIds)
        id = 0;
    ruleStamp = 0;
    successMark = 0.0f;
    crowdStep = 0;
    for (int32_t& f : audiencePicks)
        f = 0;
    lifeBoxObj = nullptr;
    lifeBoxPos = KfVectorPoint(0.0f, 0.0f, 0.0f);
    lifeBoxScale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    lifeBoxRadius = 0.0f;
    lifeBoxTaken = lifeBoxEnable = lifeBoxShown = 0;
    lifeBoxStamp = 0;
    lifeBoxDelay = 0.0f;
    stageMark = KfVectorPoint(0.0f, 0.0f, 0.0f);
    performerSpeed = 0.0f;
    speedTime = 0.0f;
    showPhase = 0;
    for (int i = 0; i < GUN02_FIREWORKS; i++) {
        fireworkEffectIds[i] = 0;
        fireStamp[i] = 0;
        lightThresholds[i] = 0.0f;
        lightEnabled[i] = 0;
    }
    performerPeriod = 0;
    retryTargetDone = 0;
    speedFactor = 0.0f;
    fireLastStamp = 0;
    setObj2a = setObj1 = setObj2b = nullptr;
    setMotion = nullptr;
    bgItem1Model = bgItem2Model = nullptr;
    bgItem1Motion = bgItem2Motion = nullptr;
    setFrame = bgItem1Frame = bgItem2Frame = 0.0f;
}

// What one player (and the zombie of the same number) starts each play with.
void CGunGame02::_resetPlay(int i)
{
    shineTime[i] = 0.0f;
    shine[i] = 0;
    shineRun[i] = 0;
    spotState[i] = 0;
    zombieLit[i] = 0;
    // Zero would mean player 0, so "nobody" needs a value that is not a player index.
    litBy[i] = GUN02_NOBODY;
    comboShine[i] = 0.0f;
    comboStamp[i] = 0;
    moveStep[i] = 0;
    moveRepeat[i] = 0;
    lastRayGood[i] = 0;
}

int64_t CGunGame02::Now() { return int64_t(IzTimerSystemCountToMilli(AppClockSystemGetCount())); }

// ---------------------------------------------------------------------------
// Set-up

void CGunGame02::Init()
{
    // 1. Timers and flags.
    curtainAlpha = 1.0f;
    // The two set-piece counters run over the same 75 frames, and starting B at 15 puts it ahead
    // of A instead of in step with it.
    cycleTimerA = 0;
    cycleTimerB = 15;
    readyCamDone = readySeDone = startSeDone = 0;
    lightCheck[0] = lightCheck[1] = 0;
    endShowSet = 0;
    retryTargetDone = 0;
    // Shine, combo and route progress go back to the start here because the constructor's reset
    // covers just the first play of the object.
    for (int p = 0; p < 2; p++)
        _resetPlay(p);
    cameraPos = KfVectorPoint(0.0f, 30.0f, 200.0f);
    cameraTarget = KfVectorPoint(0.0f, 15.0f, 100.0f);
    // 2. A new camera control on the play view.
    camera = new CCameraCtrl();
    CCameraCtrl* cam = camera.Get();
    cam->restPos = cameraPos;
    cam->target = cameraTarget;
    cam->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
    // 3.
    propDraw[0].rotation.x = propDraw[1].rotation.x = 0x4000;
    bgItemModel = nullptr;
    performerKind[0] = int32_t(KfRandomI(2));
    performerKind[1] = int32_t(KfRandomI(2));
    const int32_t ids[13] = {18000, 18021, 18022, 18005, 18006, 18011, 18012,
                             18007, 18008, 18009, 18010, 18001, 18002};
    for (int k = 0; k < 13; k++)
        effectIds[k] = ids[k];
    // 4.
    cheerInterval[0] = 18 + 3 * int32_t(KfRandomI(6));
    // The interval is drawn separately for each side, from 18 to 33 frames in steps of 3; a draw
    // of 2, for example, gives 24.
    cheerInterval[1] = 18 + 3 * int32_t(KfRandomI(6));
    bgItemDraw = SDRAWSTATE();
    bgItemDraw.position = KfVectorPoint(0.0f, -9.3f, 0.0f);
    // 5. The doubles and the routes.
    for (int z = 0; z < 2; z++) {
        performerFlag[z] = 1;
        performerShown[z] = 1;
        performerState[z] = 23;
        performerEffectIds[z] = G02FX_SHAM + z;
        // Picks one of three routes for each zombie, 0 to 2, matching the GUN02_TABLE_ROUTES rows
        // of the movement tables.
        performerVariant[z] = int32_t(KfRandomI(3));
    }
    // 6.
    for (int32_t& f : audiencePicks)
        f = int32_t(KfRandomI(8));
    // 7.
    if (playerMode == 0) {
        playerActive[0] = 1;
        playerActive[1] = 0;
    } else if (playerMode == 1) {
        playerActive[0] = 0;
        playerActive[1] = 1;
    } else if (playerMode == 2) {
        playerActive[0] = playerActive[1] = 1;
    }
    // At the start a zombie is on stage exactly when the player of the same number takes part, so
    // a solo game shows one zombie.
    playerShown[0] = playerActive[0];
    playerShown[1] = playerActive[1];
    // 8. By level; a level outside the tables reads row 0.
    const int row = LevelRow(level);
    successMark = SUCCESSMARK[row];
    // With two players each step is slightly larger: 0.00033 / 0.95 is about 0.000347. UpPhases
    // also doubles its thresholds then, because it compares them with the sum of both gauges.
    if (playerMode == 2)
        successMark /= 0.95f;
    showPhase = 0;
    speedTime = 0.0f;
    // Must be set before performerSpeed, which multiplies it in, and performerSpeed in turn before
    // performerPeriod, which divides by it.
    speedFactor = SPEED_PHASE[0];
    performerSpeed = ZOMBSPEED[row] * speedFactor;
    // Length of a jump in frames, so that a jump covers about 150 frames of zombie motion. The
    // cast cuts off the fraction: at speed 1.2 the float quotient lies just below 125 and the
    // result is 124.
    performerPeriod = int64_t(150.0f / performerSpeed);
    // 9.
    InitCombo();
    // 10.
    stageMark = KfVectorPoint(670.0f, 0.0f, 0.0f);
    performerDraw[0].position = KfVectorPoint(performerKind[0] == 1 ? -66.1f : 0.16f, -8.0f, 4.0f);
    performerDraw[1].position = KfVectorPoint(performerKind[1] == 1 ? -45.1f : 21.01f, -8.0f, 32.0f);
    const float delays[GUN02_FIREWORKS] = {0, 5, 10, 15, 20, 25};
    // Arms the six fireworks with effect ids 18013 to 18018 and delays 5 frames apart, so that
    // they do not all start together.
    for (int i = 0; i < GUN02_FIREWORKS; i++) {
        fireworkEffectIds[i] = G02FX_FIREWORK + i;
        lightEnabled[i] = 1;
        lightThresholds[i] = delays[i];
    }
    layer15Camera = nullptr;
    // Remembers the camera of environment 15 so that Clear can put it back. If there is no such
    // environment the pointer stays null and Clear skips that step.
    if (g_EnvMgr)
        if (HyEnv* env = g_EnvMgr->SetEnv(15))
            layer15Camera = env->m_camera;
}

void CGunGame02::InitLifeBox()
{
    // The range of the draw must equal the number of rows in BOXAPPERPOS, which is 5.
    const int row = int(KfRandomI(5));
    lifeBoxTaken = 0;
    lifeBoxPos = BOXAPPERPOS[row];
    lifeBoxScale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    lifeBoxRadius = 4.0f;
}

void CGunGame02::InitAudienceTexture()
{
    // A second start would otherwise leave the first start's copies behind.
    for (int g = 0; g < GUN02_CROWD_GROUPS; g++) {
        // Releasing walks the full array width, while the loop below fills just
        // AudienceMotionMax[g] places. The rest of a 16-member group therefore stays null, and
        // users of these arrays must expect that.
        for (int k = 0; k < GUN02_CROWD_GROUP_MAX; k++) {
            if (audienceModels[g][k])
                audienceModels[g][k]->Destroy();
            audienceModels[g][k] = nullptr;
            audienceTextures[g][k] = nullptr;
        }
        for (int k = 0; k < AudienceMotionMax[g]; k++) {
            HyObject3D* m = CDataManager::DuplicateObject3D(GUN02_BANK, kCrowdFirst[g] + k);
            audienceModels[g][k] = m;
            // The texture is borrowed from the copied model and has no release of its own. It must
            // be set to null whenever the model is destroyed, as FreeObject does too.
            audienceTextures[g][k] = m ? m->GetDrawState().texture : nullptr;
        }
    }
}

// Rewinds the three lights and leaves them all stopped. The caller decides which one runs; Load
// and Main's MG_INIT both follow this call by starting light 0.
void CGunGame02::InitBGLight(int mode)
{
    bgLightMode = mode;
    lightClock = 0;
    for (int i = 0; i < 3; i++) {
        bgLightFrames[i] = 0.0f;
        bgLightDone[i] = 0;
        if (bgLightModels[i]) {
            bgLightModels[i]->SetMotion(bgLightMotion);
            bgLightModels[i]->SetFrameMotion(0.0f);
        }
    }
}

void CGunGame02::InitBgItem()
{
    bgItem1Model = DataMgr_GetObject3D(GUN02_BANK, 3);
    bgItem1Motion = DataMgr_GetMotion(GUN02_BANK, 179);
    bgItem2Model = DataMgr_GetObject3D(GUN02_BANK, 2);
    bgItem2Motion = DataMgr_GetMotion(GUN02_BANK, 178);
    bgItem1Frame = bgItem2Frame = 0.0f;
    // Both items are put on frame 0 of their own motion, matching the counters reset above that
    // _frameWork then advances. A missing model is skipped.
    for (auto [m, mo] : {std::pair{bgItem1Model, bgItem1Motion}, std::pair{bgItem2Model, bgItem2Motion}}) {
        if (m) {
            m->SetMotion(mo);
            m->SetFrameMotion(0.0f);
        }
    }
    bgItemModel = DataMgr_GetObject3D(GUN02_BANK, 1);
}

// ---------------------------------------------------------------------------
// Loading and clean-up

namespace {

HyMotion* Motion(int n) { return DataMgr_GetMotion(GUN02_BANK, n); }

// Takes the address of the pointer so that it can be nulled after Destroy. That is what lets
// FreeObject run repeatedly, from Load, Clear and the destructor.
void FreeModel(HyObject3D** m)
{
    if (*m)
        (*m)->Destroy();
    *m = nullptr;
}

}  // namespace

int CGunGame02::Load()
{
    // 1, 2: the 2-D elements; a previous start's are released first.
    FreeObject();
    crops1 = CsNewCrops(GUN02_SPRITE_BANK, 5, 7);
    crops2 = CsNewCrops(GUN02_SPRITE_BANK, 4, 6);
    cheerScene = CsNewScene(GUN02_SPRITE_BANK, 0);
    sparkSceneC = CsNewScene(GUN02_SPRITE_BANK, 2);
    sparkSceneD = CsNewScene(GUN02_SPRITE_BANK, 3);
    // The two cheer players share one scene and one set of crops, and the spark players share
    // crops2. FreeObject therefore deletes each scene and crop set through its own field and never
    // through a player.
    CsSetup(&cheerA, crops1, cheerScene, 0, 0);
    CsSetup(&cheerB, crops1, cheerScene, 0, 0);
    CsSetup(&sparkC, crops2, sparkSceneC, 0, 0);
    CsSetup(&sparkD, crops2, sparkSceneD, 0, 0);
    // 3. The stage pieces (the bank's own models).
    curtainObj = DataMgr_GetObject3D(GUN02_BANK, 0);
    InitBgItem();
    // The three entries hold the same bank model, so the model cannot remember three positions in
    // the motion. Each light's progress is kept in bgLightFrames instead.
    for (HyObject3D*& m : bgLightModels)
        m = DataMgr_GetObject3D(GUN02_BANK, 7);
    bgLightMotion = Motion(181);
    // The pieces alternate in the bank: setA takes the even models 8 to 16 and setB the odd ones 9
    // to 17.
    for (int k = 0; k < 5; k++) {
        setA[k] = DataMgr_GetObject3D(GUN02_BANK, 8 + 2 * k);
        setB[k] = DataMgr_GetObject3D(GUN02_BANK, 9 + 2 * k);
    }
    lifeBoxObj = DataMgr_GetObject3D(GUN02_LIFEBOX_BANK, 2);
    // 4. The zombies' motions.
    static const int kMotions[2][12] = {{213, 214, 215, 216, 217, 218, 219, 220, 227, 226, 224, 225},
                                        {188, 189, 190, 191, 192, 193, 194, 195, 208, 207, 205, 206}};
    // Columns are preparation, air and landing. The numbers do not rise in that order: for zombie
    // 1 the air motion is 223 and the landing 222.
    static const int kJumps[2][3] = {{221, 223, 222}, {196, 200, 199}};
    for (int z = 0; z < 2; z++) {
        for (int k = 0; k < 12; k++)
            zombieMotion[z][k] = Motion(kMotions[z][k]);
        jumpPrep[z] = Motion(kJumps[z][0]);
        jumpAir[z] = Motion(kJumps[z][1]);
        jumpLand[z] = Motion(kJumps[z][2]);
    }
    // 5. The zombies, their doubles and shadows.
    static const int kModel[2] = {110, 24};
    for (int z = 0; z < 2; z++) {
        // The zombie and its double are separate copies of the same model, so setting a motion or
        // frame on one does not move the other. Being copies, they have to be destroyed in
        // FreeObject.
        zombieObj[z] = CDataManager::DuplicateObject3D(GUN02_BANK, kModel[z]);
        shamObj[z] = CDataManager::DuplicateObject3D(GUN02_BANK, kModel[z]);
        shadowObj[z] = CDataManager::DuplicateObject3D(GUN02_BANK, 112);
        const int k = z;  // zombie 1 starts on motion 0, zombie 2 on motion 1
        HyMotion* m = zombieMotion[z][k];
        // A flat index over both zombies' 12 motions. Zombie 2 starting on motion 1 gets 12 * 1 +
        // 1 = 13.
        motionIndex[z] = 12 * z + k;
        // Has to be set before _setMotion, which takes the frame to show from motionFrame[z].
        motionFrame[z] = StartOf(m);
        _setMotion(z, m);
    }
    // 6.
    InitBGLight(0);
    bgLightFrames[0] = StartOf(bgLightMotion);
    bgLightDone[0] = 1;
    return 1;
}

void CGunGame02::_setMotion(int z, HyMotion* m)
{
    if (zombieObj[z]) {
        zombieObj[z]->SetMotion(m);
        zombieObj[z]->SetFrameMotion(motionFrame[z]);
    }
}

// Releases what this object created: duplicated models, scenes and crops. Models and motions
// fetched with DataMgr_GetObject3D and DataMgr_GetMotion belong to the bank and are not touched.
// Each pointer is nulled, so calling it again does nothing.
void CGunGame02::FreeObject()
{
    for (int z = 0; z < 2; z++) {
        FreeModel(&zombieObj[z]);
        FreeModel(&shamObj[z]);
        FreeModel(&shadowObj[z]);
    }
    // The players only borrow the scenes and crops.
    for (CCsPlayer* s : {&cheerA, &cheerB, &sparkC, &sparkD}) {
        // Detached before the deletes below, so that no player is left pointing at a deleted scene
        // or crop set.
        s->scene = nullptr;
        s->texCrops = nullptr;
    }
    delete cheerScene;
    cheerScene = nullptr;
    delete sparkSceneC;
    sparkSceneC = nullptr;
    delete sparkSceneD;
    sparkSceneD = nullptr;
    delete crops1;
    crops1 = nullptr;
    delete crops2;
    crops2 = nullptr;
    for (int g = 0; g < GUN02_CROWD_GROUPS; g++) {
        for (int k = 0; k < GUN02_CROWD_GROUP_MAX; k++) {
            FreeModel(&audienceModels[g][k]);
            audienceTextures[g][k] = nullptr;
        }
    }
}

// Ends the show and undoes its changes to shared state. Effects are killed before the models go,
// and the camera settings and the environment 15 camera saved in Init are put back afterwards. It
// runs from MG_CLEAR and again from the destructor, so each step has to bear repeating.
void CGunGame02::Clear()
{
    mg::killAllEffects();
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(5)) {
            env->_stackAttribute();
            if (HyAttribute* a = env->GetCurrentAttribute())
                a->m_sortPriority = 1;
        }
    }
    FreeObject();
    if (CCameraCtrl* cam = camera.Get())
        cam->fovy = 8191;
    if (HyCamera* c5 = CameraCtrl_GetLayerCamera())
        c5->SetNNFovy(8191);
    // The null test matters: without a camera saved by Init, this would wipe the environment's
    // current one.
    if (g_EnvMgr && layer15Camera)
        if (HyEnv* env = g_EnvMgr->GetEnv(15))
            env->m_camera = layer15Camera;
}

// ---------------------------------------------------------------------------
// Per frame

void CGunGame02::Main()
{
    // While paused the base class still runs, but none of the show's counters, zombies or lights
    // advance.
    if (mg::Paused()) {
        CMiniGame::Main();
        return;
    }
    // One clock reading is taken per call and passed down, so the stamps and comparisons made with
    // it in this frame agree.
    const int64_t now = Now();
    switch (phase) {
    case MG_INIT: {
        Init();
        Load();
        InitAudienceTexture();
        InitLifeBox();
        // The box is set up but left switched off.
        lifeBoxStamp = now;
        // A delay of 10 to 15 whole seconds in milliseconds; a draw of 3 gives 13000.
        lifeBoxDelay = float(10 + KfRandomI(6)) * 1000.0f;
        lifeBoxEnable = 0;
        lifeBoxShown = 0;
        crowdStep = 0;
        if (pLightMgr) {
            KfVectorNNGL dir = KfVectorPoint(0.0f, 0.0f, 20.0f);
            pLightMgr->SetParallelLight(0, 2, 1.0f, 1.0f, 1.0f, &dir, 1, 60.0f, -1, -1);
        }
        // Repeats what Load did at its end and leaves the same state: light 0 running from its
        // start frame, the other two stopped.
        InitBGLight(0);
        bgLightFrames[0] = StartOf(bgLightMotion);
        bgLightDone[0] = 1;
        // Comes after Load, which fills the motion tables and puts each zombie on its first
        // motion. From here the zombies follow their routes.
        GotoNextState(0, nullptr);
        GotoNextState(1, nullptr);
        gaugeSteps = 100;
        break;
    }
    case MG_RULE:
        // Rewritten on each frame of the rule phase, so it ends up holding the time of the last
        // one.
        ruleStamp = now;
        break;
    case MG_RETRYBONUS:
        // Sets the flag that _readyWork also tests, so the target is set once per start whether
        // the bonus phase comes first or the game goes straight to ready.
        if (!retryTargetDone) {
            retryTargetDone = 1;
            init_target_value(100);
        }
        _readyWork(now);
        _frameWork(now);
        break;
    case MG_READY:
        _readyWork(now);
        _frameWork(now);
        break;
    case MG_LOOP:
        _frameWork(now);
        break;
    case MG_SUCCESS:
    case MG_FAILED:
        _endShow();
        break;
    case MG_RESULT:
    case MG_CLOSE:
        crowdStep = 1;
        break;
    case MG_CLEAR:
        crowdStep = 1;
        KillFx(G02FX_SHINE);
        Clear();
        break;
    default:
        break;
    }
    CMiniGame::Main();
}

void CGunGame02::_readyWork(int64_t now)
{
    if (!retryTargetDone) {
        retryTargetDone = 1;
        init_target_value(100);
    }
    // The stamp is taken on the first call alone. When MG_READY follows MG_RETRYBONUS the time
    // keeps counting from the bonus phase, and _frameWork measures its 4000 ms from there.
    if (!readySeDone) {
        readySeDone = 1;
        Se(279146);
        readyStamp = now;
    }
    if (!readyCamDone) {
        readyCamDone = 1;
        Se(279146);
        SetCameraMotion();
        if (CCameraCtrl* cam = camera.Get()) {
            // A control already in mode 4 is left running; otherwise the motion is rewound and the
            // counter and finished flag cleared, so that it plays from the beginning.
            if (cam->mode != 4) {
                if (cam->motion)
                    cam->motion->SetFrame(0.0f);
                cam->mode = 4;
                cam->counter = 0;
                cam->finished = 0;
            }
            cam->fovy = 12925;
        }
    }
    if (pFogMgr) {
        pFogMgr->SetFogEnable(1);
        pFogMgr->FogSet(0.6f, 0.6f, 1.0f, -80.0f, -900.0f, 0, 10.0f);
    }
}

void CGunGame02::_frameWork(int64_t now)
{
    // Counters below advance by this factor instead of by 1, which ties their speed to the game's
    // frame scale.
    const float scale = mg::Scale();
    // 1.
    if (phase == MG_LOOP && !startSeDone && now - readyStamp >= 4000) {
        startSeDone = 1;
        Se(279155);
    }
    // 2.
    UpPhases();
    // 3. Background items and the stage set.
    bgItem1Frame += scale;
    if (bgItem1Frame > LastOf(bgItem1Motion))
        bgItem1Frame = 0.0f;
    if (bgItem1Model)
        bgItem1Model->SetFrameMotion(bgItem1Frame);
    // The second item plays at half speed, so with a scale of 1 a 60-frame motion would take about
    // 120 frames.
    bgItem2Frame += 0.5f * scale;
    if (bgItem2Frame > LastOf(bgItem2Motion))
        bgItem2Frame = 0.0f;
    if (bgItem2Model)
        bgItem2Model->SetFrameMotion(bgItem2Frame);
    if (showPhase == 1) {
        setFrame += scale;
        if (setFrame > LastOf(setMotion))
            setFrame = StartOf(setMotion);
        if (setObj2a)
            setObj2a->SetFrameMotion(setFrame);
        // The offset is applied first and advanced afterwards. It grows by 0.02 per frame and
        // wraps at 1, so the texture comes round in about 50 frames at scale 1. scrollU starts at
        // 1.0, so its first step wraps to 0.02.
        if (setObj1)
            setObj1->SetUvOffset(scrollU, scrollV);
        scrollU += 0.02f * scale;
        if (scrollU > 1.0f)
            scrollU -= 1.0f;
    } else if (showPhase == 2) {
        setFrame += scale;
        // In this phase the loop turns back 10 frames before the motion's end, unlike phase 1,
        // which plays it out.
        if (setFrame > LastOf(setMotion) - 10.0f)
            setFrame = StartOf(setMotion);
        if (setObj2b)
            setObj2b->SetFrameMotion(setFrame);
    }
    // 4.
    PlayFireWorks();
    // 5.
    if (phase == MG_LOOP)
        lightCheck[0] = lightCheck[1] = 1;
    // 6.
    cycleTimerA = int32_t(float(cycleTimerA) + scale);
    if (cycleTimerA >= 75)
        cycleTimerA = 0;
    cycleTimerB = int32_t(float(cycleTimerB) + scale);
    if (cycleTimerB >= 75)
        cycleTimerB = 0;
    // 7.
    SpectatorCSEUpdate();
    UpdateGameLight();
    _lightLevel();
    // 8.
    _shamAppear();
    // The zombies are stepped before the aim and light check further down, so those work with this
    // frame's state and not the last one's.
    updateZombState();
    UpdateShamZombie();
    // 9.
    CalGunPos();
    // 10.
    for (int i = 0; i < 2; i++) {
        // The results of the last frame are wiped just before the light check. A zombie that is
        // not lit again in this frame therefore counts as dark when the sound is decided at the
        // end.
        shine[i] = 0;
        zombieLit[i] = 0;
        litBy[i] = GUN02_NOBODY;
    }
    // 11.
    for (int p = 0; p < 2; p++)
        if (playerActive[p] && lightCheck[p])
            CheckLightCol(p);
    // 12.
    if (HyCamera* c5 = CameraCtrl_GetLayerCamera()) {
        // Copied after the aim and light check, so these two fields still held the previous
        // frame's view during those steps.
        c5->GetPosition(&cameraPos);
        c5->GetTarget(&cameraTarget);
    }
    PlaySpotLinghtACR();
    PlayRoleShine();
    // 13.
    _comboWindows(Now());
    // 14.
    _lifeBoxStep(now);
    // 15.
    crowdStep = 1 - crowdStep;
    // 16.
    if (!zombieLit[0] && !zombieLit[1])
        mg::seStop(seSlotOwn);
}

// Moves the show up by at most one phase per call. A gauge that leaps from 0 to 0.7 passes phase 1
// in one frame and reaches phase 2 in the next. Phase 2 matches neither condition, so showPhase
// cannot run past the end of SPEED_PHASE.
void CGunGame02::UpPhases()
{
    const bool both = playerActive[0] && playerActive[1];
    float s;
    if (both)
        s = gauge[0] + gauge[1];
    else
        s = playerActive[1] ? gauge[1] : gauge[0];
    // Two players are measured by the sum of their gauges, so the limits double: 0.25 and 0.6
    // against 0.125 and 0.3 for one. With two players at 0.2 and 0.06 the sum is 0.26 and phase 1
    // begins.
    const float first = both ? 0.25f : 0.125f;
    const float second = both ? 0.6f : 0.3f;
    if (!((showPhase == 0 && s >= first) || (showPhase == 1 && s >= second)))
        return;
    // Raised before the calls below because SetCameraMotion, the speed table, ChangeBgParam and
    // the choice of music all read the new value.
    showPhase += 1;
    SetCameraMotion();
    if (CCameraCtrl* cam = camera.Get()) {
        if (cam->mode != 4) {
            if (cam->motion)
                cam->motion->SetFrame(0.0f);
            cam->mode = 4;
            cam->counter = 0;
            cam->finished = 0;
        }
    }
    ChangePhase();
    speedFactor = SPEED_PHASE[showPhase];
    performerSpeed = ZOMBSPEED[LevelRow(level)] * speedFactor;
    ChangeBgParam(showPhase);
    // The old music is stopped before the new track starts on the same stream: 35 for phase 1, 58
    // for phase 2.
    mg::streamStop(0);
    mg::streamStart(0, showPhase == 1 ? 35 : 58);
}

void CGunGame02::SetCameraMotion()
{
    // Camera motions 62, 63 and 64 belong to show phases 0, 1 and 2. This just swaps the motion;
    // the callers rewind it and set mode 4.
    if (CCameraCtrl* cam = camera.Get())
        cam->motion = DataMgr_GetCameraMotion(GUN02_BANK, 62 + showPhase);
    if (showPhase == 1 || showPhase == 2)
        Se(279155);
}

void CGunGame02::ChangeBgParam(int n)
{
    // Holds the animated piece of whichever set is chosen, so that the motion start below is
    // written once. The pointers are stored apart, setObj2a for phase 1 and setObj2b for phase 2,
    // and _frameWork steps the one that matches showPhase.
    HyObject3D* second;
    if (n == 1) {
        setObj1 = DataMgr_GetObject3D(GUN02_BANK, 18);
        setObj2a = second = DataMgr_GetObject3D(GUN02_BANK, 19);
        setMotion = Motion(182);
    } else if (n == 2) {
        setObj1 = DataMgr_GetObject3D(GUN02_BANK, 21);
        setObj2b = second = DataMgr_GetObject3D(GUN02_BANK, 20);
        setMotion = Motion(183);
    } else {
        return;
    }
    // Both sets share setFrame and setMotion, so the frame must restart here; otherwise the new
    // motion would pick up at the old one's position.
    setFrame = StartOf(setMotion);
    if (second) {
        second->SetMotion(setMotion);
        second->SetFrameMotion(setFrame);
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace {
// The level is passed on unchecked; LevelRow deals with values outside the tables.
CMiniGame* MakeGunGame02(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame02(parent, gameNo, playerMode, level);
}
}  // namespace

// Stores the maker function under game number 1 and builds nothing itself, so it has to run before
// that game is asked for.
void GunGame02_InstallHooks() { MiniGame_SetFactory(GUN02_GAME_NO, MakeGunGame02); }
