// The odd-one-out game: construction and clean-up, the per-frame work by
// phase with the turn cycle and the stage advance, the wave loading, the
// aim and trigger test and the judging of a shot.
#include "game/gungames/circuit09/gun_game09.h"

#include "game/app/data_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"
#include "utility/vuzurara/ack_trunk.h"

void Gun09_Se(int id, float volume) { mg::Calls().seStart(-1, id, volume); }

// The old effect is deleted even when the package is not ready, so *t is either a freshly started
// trunk or null. The slot owns the trunk, and it must be deleted before the package whose data and
// servers it was started with.
void Gun09_RestartTrunk(AckTrunk** t, CAvpVizovezo* package)
{
    delete *t;
    *t = nullptr;
    if (!package || !package->IsLoaded())
        return;
    CTrunk* n = new CTrunk(1.0f);
    n->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    *t = n;
}

namespace {

void DeleteTrunk(AckTrunk** t)
{
    delete *t;
    *t = nullptr;
}

// A trigger pull of the player counts this frame.
bool Pulled(int p)
{
    // The press is read last, so it is not asked for while input is off or the player is not
    // playing.
    return mg::InputEnabled() && mg::Playing(p) && Input_GunPressSub(static_cast<signed char>(p));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CGunGame09::CGunGame09(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), targetCount(0), camera(nullptr), spriteCrops(nullptr),
      signScenes{}, gaugeCrops(nullptr), gaugeScene(nullptr), readyCrops(nullptr), readyScene(nullptr),
      frameCrops(nullptr), frameScenes{}, hitFxPackage(nullptr), missFxPackage(nullptr), enemyFxPackage(nullptr),
      arenaFxPackage(nullptr), timeoutFxPackage(nullptr), cursorFxPackage{}, shotFxPackage{}, hitFx(nullptr),
      missFx(nullptr), arenaFx(nullptr), timeoutFx(nullptr), cursorFx{}, shotFx{}, savedLayer5Camera(nullptr),
      savedLayer15Camera(nullptr)
{
    // The initialiser list has already set camera to null, which matters because ParamReset
    // deletes it before making a new one.
    frameMgr[0].init();
    frameMgr[1].init();
    enemyFx.clear();
    // The cameras of layers 5 and 15 are remembered before ParamReset sets up the game's own, so
    // that clear can put them back.
    if (g_EnvMgr) {
        if (HyEnv* e = g_EnvMgr->GetEnv(5))
            savedLayer5Camera = e->m_camera;
        if (HyEnv* e = g_EnvMgr->GetEnv(15))
            savedLayer15Camera = e->m_camera;
    }
    ParamReset();
}

CGunGame09::~CGunGame09()
{
    // Harmless after an MG_CLEAR, since clear nulls each pointer it frees. The camera that
    // ParamReset made afterwards is released here.
    clear();
    std::vector<AckTrunk*>().swap(enemyFx);
}

// In mode 2 the number is per player and _loop doubles it: level 4 asks for 12 alone, or 6 each,
// which is 12 together. A level outside 0 to 15 gets the middle value 12 or 6, and an unknown mode
// keeps the current target.
int CGunGame09::TargetFor(int mode, int lv, int current)
{
    if (mode == 0 || mode == 1) {
        static const int8_t kOne[16] = {10, 11, 11, 11, 12, 12, 12, 13, 13, 14, 15, 16, 17, 18, 19, 20};
        return lv >= 0 && lv <= 15 ? kOne[lv] : 12;
    }
    if (mode == 2) {
        static const int8_t kTwo[16] = {5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 9, 9, 10, 10};
        return lv >= 0 && lv <= 15 ? kTwo[lv] : 6;
    }
    return current;
}

// Puts the game back to its state before loading. Apart from the camera, pointers are set to null
// without being freed, so call it from the constructor or after clear; at another time it would
// leak what they own.
void CGunGame09::ParamReset()
{
    delete camera;
    camera = new G09CAM();
    camera->initiate();
    backGround[0] = backGround[1] = nullptr;
    for (G09EnemyGroup*& g : groups)
        g = nullptr;
    heroes[0] = heroes[1] = nullptr;
    spriteCrops = gaugeCrops = readyCrops = frameCrops = nullptr;
    signScenes[0] = signScenes[1] = signScenes[2] = nullptr;
    gaugeScene = readyScene = nullptr;
    frameScenes[0] = frameScenes[1] = nullptr;
    hitFxPackage = missFxPackage = enemyFxPackage = arenaFxPackage = timeoutFxPackage = nullptr;
    for (int p = 0; p < 2; p++) {
        cursorFxPackage[p] = shotFxPackage[p] = nullptr;
        cursorFx[p] = shotFx[p] = nullptr;
    }
    hitFx = missFx = arenaFx = timeoutFx = nullptr;
    for (int r = 0; r < GUN09_CROWD_ROWS; r++) {
        // Rows have different lengths, so the flat index is the row's start plus the place in the
        // row. The random first frame keeps the figures of a row from moving in step.
        for (int i = 0; i < G09_CrowdRowSize[r]; i++) {
            const int k = G09_CrowdRowStart[r] + i;
            crowdModels[k] = nullptr;
            crowdTextures[k] = nullptr;
            crowdFrames[k] = int32_t(KfRandomI(uint32_t(G09_CrowdRowSize[r])));
        }
    }
    groupWidth = 60.0f;
    groupDepth = 50.0f;
    // At 0 the turn counts as already over. The first group is loaded once Pre has taken the timer
    // below -30, about 31 frames at scale 1.
    turnTimer = 0.0f;
    turnLength = 160.0f;
    stageChanged = 0;
    stage = 1;
    stage2SoundTimer = stage3SoundTimer = 0;
    leaderHits = 0;
    waveEntry[0] = waveEntry[1] = waveEntry[2] = waveEntry[3] = 0;
    waveCount = 0;
    waveRow = 0;
    waveHeight = 0.0f;
    loadPending = 1;
    heroesShown = 1;
    firstReady = 1;
    successDelay = missDelay = 0;
    successSignOn = failSignOn = 0;
    // Armed means that the next enemy aimed at makes the sound. CheckGunCollision disarms it after
    // playing and arms it again when the aimed enemy changes.
    aimSoundArmed[0] = aimSoundArmed[1] = 1;
    lastAimed[0] = lastAimed[1] = 0;
    shotFxTimer[0] = shotFxTimer[1] = 0;
    hitFxOn = missFxOn = timeoutFxOn = 0;
    timeoutArmed = 0;
    targetCount = TargetFor(playerMode, level, targetCount);
}

void CGunGame09::_deleteEnemyFx()
{
    for (AckTrunk*& t : enemyFx)
        DeleteTrunk(&t);
    enemyFx.clear();
}

// Frees users before what they use: the trunks go before the packages they were started from. Each
// pointer is nulled, so a second call is harmless.
void CGunGame09::clear()
{
    delete camera;
    camera = nullptr;
    for (G09BackGround*& b : backGround) {
        delete b;
        b = nullptr;
    }
    for (G09EnemyGroup*& g : groups) {
        delete g;
        g = nullptr;
    }
    for (G09NPC*& h : heroes) {
        delete h;
        h = nullptr;
    }
    for (CellSprite::CScene** s : {&signScenes[0], &signScenes[1], &signScenes[2], &gaugeScene, &readyScene,
                                   &frameScenes[0], &frameScenes[1]}) {
        delete *s;
        *s = nullptr;
    }
    for (CCsTextureCrops** c : {&spriteCrops, &gaugeCrops, &readyCrops, &frameCrops}) {
        delete *c;
        *c = nullptr;
    }
    // The players keep no pointer into what was freed.
    for (CCsPlayer* p : {&markPlayer, &successSign, &failSign, &timeGauge, &readyPlayer, &aimLoop[0], &aimLock[0],
                         &aimTrail[0], &aimLoop[1], &aimLock[1], &aimTrail[1]}) {
        p->scene = nullptr;
        p->texCrops = nullptr;
    }
    // Must stay above the loop that deletes the packages, because running trunks hold the
    // packages' data and servers.
    DeleteTrunk(&hitFx);
    DeleteTrunk(&missFx);
    _deleteEnemyFx();
    for (int p = 0; p < 2; p++)
        DeleteTrunk(&cursorFx[p]);
    for (int p = 0; p < 2; p++)
        DeleteTrunk(&shotFx[p]);
    DeleteTrunk(&arenaFx);
    DeleteTrunk(&timeoutFx);
    for (CAvpVizovezo** k : {&hitFxPackage, &missFxPackage, &enemyFxPackage, &cursorFxPackage[0], &cursorFxPackage[1],
                             &shotFxPackage[0], &shotFxPackage[1], &arenaFxPackage, &timeoutFxPackage}) {
        delete *k;
        *k = nullptr;
    }
    for (int i = 0; i < GUN09_CROWD_NUM; i++) {
        // The crowd models are released through Destroy, not delete, while the texture pointers
        // are merely dropped.
        if (crowdModels[i])
            crowdModels[i]->Destroy();
        crowdModels[i] = nullptr;
        crowdTextures[i] = nullptr;
    }
    // The game's own camera was deleted at the top, so the layers are given back the cameras saved
    // by the constructor.
    if (g_EnvMgr) {
        if (HyEnv* e = g_EnvMgr->GetEnv(5))
            e->m_camera = savedLayer5Camera;
        if (HyEnv* e = g_EnvMgr->GetEnv(15))
            e->m_camera = savedLayer15Camera;
        if (HyEnv* e = g_EnvMgr->GetEnv(5)) {
            e->_stackAttribute();
            if (HyAttribute* a = e->GetCurrentAttribute())
                a->m_sortPriority = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// The frame

G09EnemyGroup* CGunGame09::CurrentGroup() const
{
    // The orientation is used as an index into the four groups, so a value outside 0 to 3 yields
    // null, and callers must test for it.
    if (!camera || camera->orientation < 0 || camera->orientation > 3)
        return nullptr;
    return groups[camera->orientation];
}

// True in the frame in which a quarter turn arrives. It compares with the value stored by Pre, so
// Pre has to run before Main in each frame.
bool CGunGame09::OrientationChanged() const { return camera && camera->orientation != camera->prevOrientation; }

void CGunGame09::Pre()
{
    if (camera)
        camera->prevOrientation = camera->orientation;
    // Runs on below zero by design: _loop waits for -30 before it changes the turn, which leaves a
    // pause after time is up.
    turnTimer -= mg::Scale();
}

void CGunGame09::_objectSteps()
{
    if (backGround[1])
        backGround[1]->FrameStep();
    for (G09NPC* h : heroes)
        if (h)
            h->FrameStep();
}

void CGunGame09::_endStep()
{
    _objectSteps();
    // A value other than 0 is left as it is, so the end work is reported once.
    if (endWorkDone == 0)
        endWorkDone = 1;
}

void CGunGame09::Main()
{
    if (!mg::Paused()) {
        switch (phase) {
        case MG_INIT:
            initiate();
            InitCombo();
            // Read after initiate, in the same step, so the gauge has as many steps as hits are
            // asked for.
            gaugeSteps = targetCount;
            break;
        case MG_READY:
            if (firstReady) {
                init_target_value(targetCount);
                Gun09_Se(GUN09_SE_READY);
                firstReady = 0;
            }
            readyPlayer.NextFrameSkip(1.0f);
            readyPlayer.CalcScene(false);
            _objectSteps();
            break;
        case MG_LOOP: _loop(); break;
        case MG_SUCCESS:
        case MG_FAILED:
        case MG_RESULT: _endStep(); break;
        case MG_CLOSE:
            // Closing after a result just keeps the figures moving. If the game closes without
            // success or failure, the normal play step goes on.
            if (succeeded || failed)
                _endStep();
            else
                _loop();
            break;
        // The order matters: ParamReset overwrites the pointers that clear has to free.
        case MG_CLEAR:
            clear();
            ParamReset();
            break;
        default: break;
        }
    }
    CMiniGame::Main();
}

void CGunGame09::_loop()
{
    const float scale = mg::Scale();
    // 1. Stage advance.
    const int T = playerMode == 2 ? targetCount * 2 : targetCount;
    // With T = 12 the limit is 2.4, so the third hit opens stage 2, and the sixth opens stage 3
    // below. The test on stage lets each step happen once. stageChanged stays set until
    // EnemyGroupload uses it for a special wave.
    if (float(leaderHits) >= 0.2f * float(T) && stage < 2) {
        ChangePhase();
        stage2SoundTimer = 80;
        stageChanged = 1;
        stage++;
    }
    if (float(leaderHits) >= 0.5f * float(T) && stage < 3) {
        ChangePhase();
        stage3SoundTimer = 80;
        stageChanged = 1;
        stage++;
    }
    // 2. Stage calls.
    if (stage2SoundTimer > 0) {
        stage2SoundTimer = int32_t(float(stage2SoundTimer) - scale);
        if (stage2SoundTimer <= 0) {
            Gun09_Se(GUN09_SE_STAGE, 2.0f);
            Gun09_Se(GUN09_SE_STAGE2, 2.0f);
        }
    }
    if (stage3SoundTimer > 0) {
        stage3SoundTimer = int32_t(float(stage3SoundTimer) - scale);
        if (stage3SoundTimer <= 0) {
            Gun09_Se(GUN09_SE_STAGE, 2.0f);
            Gun09_Se(GUN09_SE_STAGE3, 2.0f);
        }
    }
    if (!camera)
        return;
    // 3. The quarter turn.
    if (camera->turning)
        camera->__CameraCircuit_Step(camera->__StepAngleCal());
    // 4. Turn change.
    if (turnTimer < -30.0f) {
        if (loadPending) {
            // Must come before StartTurn, as the load works out the group to fill from the
            // orientation the camera still has.
            turnLength = float(EnemyGroupload(subPhase, camera->direction));
            camera->StartTurn();
            loadPending = 0;
        }
        // Relies on StartTurn having raised turning. Otherwise the new turn would begin in the
        // same frame, before the camera has moved.
        if (!camera->turning)
            ResetTurn();
    }
    // 5, 6.
    _objectSteps();
    // The heroes are hidden from the first quarter turn on.
    if (OrientationChanged())
        heroesShown = 0;
    // 7, 8.
    G09EnemyGroup* g = CurrentGroup();
    if (g) {
        g->active = 1;
        // Aiming counts only while time is left and nobody has shot. A wave of one also holds the
        // clock for as long as it is in front.
        if (turnTimer > 0.0f) {
            if (!g->shot)
                CheckAllCollision(g, playerMode);
            // ResetTurn lowers the flag again when the next turn starts.
            if (g->count == 1)
                clockStop = 1;
        } else if (!g->shot && timeoutArmed && g->count > 2) {
            Gun09_RestartTrunk(&timeoutFx, timeoutFxPackage);
            timeoutFxOn = 1;
            Gun09_Se(GUN09_SE_TIMEOUT_0, 2.0f);
            Gun09_Se(GUN09_SE_TIMEOUT_1, 2.0f);
            combo[0] = combo[1] = 0;
            if (g_pGameUI) {
                g_pGameUI->DestroyCombo(0);
                g_pGameUI->DestroyCombo(1);
            }
            timeoutArmed = 0;
        }
        // 9.
        g->AllSequence();
        // After AllSequence, so it sees the group's state of this frame.
        Judgment(g, playerMode);
    }
    // 10. Signs.
    markPlayer.NextFrameSkip(1.0f);
    // A sign that is off is held on frame 0, so it plays from the beginning once it is switched
    // on.
    if (successSignOn)
        successSign.NextFrameSkip(1.0f);
    else
        successSign.SetFrame(0.0f);
    if (failSignOn)
        failSign.NextFrameSkip(1.0f);
    else
        failSign.SetFrame(0.0f);
    markPlayer.CalcScene(false);
    successSign.CalcScene(false);
    failSign.CalcScene(false);
    // 11. Turn-time gauge.
    if (OrientationChanged())
        timeGauge.SetFrame(0.0f);
    else if (!(g && g->shot))
        timeGauge.SetFrame(turnTimer > 0.0f ? 160.0f - (turnTimer / 160.0f) * 160.0f : 160.0f);
    timeGauge.CalcScene(false);
    // 12, 13.
    frameMgr[0].FrameUpdate(&aimLoop[0], &aimLock[0], &aimTrail[0]);
    frameMgr[1].FrameUpdate(&aimLoop[1], &aimLock[1], &aimTrail[1]);
    UpdateACRO(g, playerMode);
}

// Starts the turn once the camera has arrived. It re-arms what may happen once per turn: the next
// load, the time-out and the two delays that Judgment counts down.
void CGunGame09::ResetTurn()
{
    turnTimer = turnLength;
    clockStop = 0;
    loadPending = 1;
    successDelay = missDelay = 30;
    timeoutArmed = 1;
    frameMgr[0].init();
    frameMgr[1].init();
    lastAimed[0] = lastAimed[1] = 0;
}

// Shared by both endings. The camera goes to a fixed view, each hero gets its own motion and the
// enemy groups are emptied. A missing hero or motion is passed over.
void CGunGame09::_endScene(int heroMotion0, int heroMotion1, int se)
{
    if (camera) {
        camera->eye = KfVectorPoint(0, 15, 20);
        camera->lookAt = KfVectorPoint(0, 15, -300);
        if (CCameraCtrl* c = camera->cameraCtrl.Get()) {
            c->restPos = camera->eye;
            c->target = camera->lookAt;
            c->up = KfVectorPoint(0, 1, 0);
        }
    }
    const int motions[2] = {heroMotion0, heroMotion1};
    for (int i = 0; i < 2; i++) {
        G09NPC* h = heroes[i];
        if (!h)
            continue;
        HyMotion* m = DataMgr_GetMotion(GUN09_BANK, motions[i]);
        h->motion = m;
        if (h->model && m)
            h->model->SetMotion(m);
        // Comes after the motion is replaced, so that the frame belongs to the new motion and not
        // the old one.
        h->ResetMotionFrame();
    }
    for (G09EnemyGroup* g : groups)
        if (g)
            g->enemyclear();
    Gun09_Se(se);
}

void CGunGame09::SuccessInit() { _endScene(142, 139, GUN09_SE_SUCCESS); }
void CGunGame09::FailedInit() { _endScene(140, 137, GUN09_SE_FAILED); }

// ---------------------------------------------------------------------------
// Waves, aiming and judging

int CGunGame09::EnemyGroupload(signed char, int direction)
{
    const int32_t* row = nullptr;
    switch (stage) {
    case 1:
        if (stageChanged) {
            row = G09_Special_enemy_group;
            waveCount = 1;
            stageChanged = 0;
        } else {
            // Stepped before use, so the first wave of the game is row 1 and row 0 comes after row
            // 7. Special waves do not move the row.
            waveRow = (waveRow + 1) % 8;
            row = G09_Phase1_enemy_group[waveRow];
            waveCount = 3;
        }
        break;
    case 2:
        if (stageChanged) {
            row = G09_Special_enemy_group;
            waveCount = 1;
            stageChanged = 0;
        } else {
            // The row number carries over from stage 1, and the remainder brings it into this
            // table's range: from row 7 the next is (7 + 1) % 7 = 1.
            waveRow = (waveRow + 1) % 7;
            row = G09_Phase2_enemy_group[waveRow];
            waveCount = 3 + int(KfRandomI(2));
        }
        break;
    case 3:
        if (stageChanged) {
            row = G09_Special_enemy_group3;
            waveCount = 1;
            stageChanged = 0;
        } else {
            waveRow = (waveRow + 1) % 12;
            row = G09_Phase3_enemy_group[waveRow];
            waveCount = 4;
        }
        break;
    default: break;
    }
    // The entries are copied to a member, and the call below passes them in the order 1, 0, 3, 2.
    if (row)
        for (int k = 0; k < 4; k++)
            waveEntry[k] = row[k];
    waveHeight = 0.0f;
    // The group the camera faces after the quarter turn.
    static const int kNextMinus[4] = {3, 2, 0, 1};
    // Orientation numbers do not run in turning order. Turning plus visits 0, 2, 1, 3 and turning
    // minus 0, 3, 1, 2, so 0 and 1 lie opposite each other. Both tables must agree with the way
    // the camera turns, or the wave would be loaded into a group that is out of view.
    static const int kNextPlus[4] = {2, 3, 1, 0};
    const int o = camera && camera->orientation >= 0 && camera->orientation <= 3 ? camera->orientation : 0;
    const int next = direction < 0 ? kNextMinus[o] : kNextPlus[o];
    if (G09EnemyGroup* g = groups[next])
        g->enemyinit(GUN09_BANK, waveEntry[1], waveEntry[0], waveEntry[3], waveEntry[2], waveCount, waveHeight);
    // The caller stores this as turnLength, and ResetTurn copies it to the timer when the camera
    // arrives. A special wave gets a quarter of the normal time.
    return waveCount == 1 ? 40 : 160;
}

void CGunGame09::CheckAllCollision(G09EnemyGroup* group, signed char mode)
{
    switch (mode) {
    case 0: CheckGunCollision(group, 0); break;
    case 1: CheckGunCollision(group, 1); break;
    case 2:
        CheckGunCollision(group, 0);
        CheckGunCollision(group, 1);
        break;
    default: break;
    }
}

// Treats each enemy as an upright line and measures how near the aim ray passes. Aiming alone
// flags the enemy and moves the player's frame onto it; with the trigger pulled, the first enemy
// in list order that fits takes the shot and the search ends.
void CGunGame09::CheckGunCollision(G09EnemyGroup* group, int p)
{
    if (!group || p < 0 || p > 1)
        return;
    const bool pulled = Pulled(p);
    if (pulled)
        Gun09_Se(GUN09_SE_SHOT);
    if (turnTimer <= 0.0f)
        return;
    IzCollisionLine ray;
    const bool haveRay = GunFx_Calls().aimRay(p, &ray.pos, &ray.vec);
    int aimed = 0;
    if (haveRay) {
        for (size_t i = 0; i < group->enemies.size(); i++) {
            G09Enemy* e = group->enemies[i];
            IzCollisionLine axis;
            axis.pos = e->position;
            axis.vec = KfVectorDirection(0, 1, 0);
            KfVectorNNGL q, r;
            const float d = IzCollisionDistanceL2L(&axis, &ray, &q, &r);
            // Lines have no ends, so the height limits on q cut the axis down to the figure's
            // span; without them, aiming far above would count. Written as a negation, the test
            // also rejects a distance that is not a number.
            if (!(d <= 8.5f && q.y >= -6.0f && q.y <= 21.0f))
                continue;
            // One more than the index, so that 0 can mean that no enemy is aimed at.
            aimed = int(i) + 1;
            if (p == 0)
                e->inputInfo.aimedBy1 = 1;
            else
                e->inputInfo.aimedBy2 = 1;
            KfVectorNNGL ui;
            // If the position cannot be projected, the frame goes to 0, 0 instead of keeping its
            // old place.
            if (GameUI_ProjectToLayout(&e->position, &ui))
                frameMgr[p].Place(ui.x, ui.y, &aimTrail[p]);
            else
                frameMgr[p].Place(0.0f, 0.0f, &aimTrail[p]);
            if (aimSoundArmed[p]) {
                Gun09_Se(GUN09_SE_SHOT);
                aimSoundArmed[p] = 0;
            }
            if (pulled) {
                // A special wave has nothing to judge, so no lock is shown and no shooter is
                // recorded.
                if (group->count == 1) {
                    e->inputInfo.shot = 1;
                } else {
                    frameMgr[p].FrameHit();
                    // The other player's frame is taken away, since this wave now belongs to p.
                    frameMgr[1 - p].init();
                    Gun09_Se(p == 0 ? GUN09_SE_LOCK_P1 : GUN09_SE_LOCK_P2);
                    Gun09_Se(GUN09_SE_LOCK);
                    e->inputInfo.shot = 1;
                    // Judgment reads this later to decide whose gauge and combo change.
                    group->shooter = int8_t(p);
                }
                return;
            }
        }
    }
    if (aimed != lastAimed[p])
        aimSoundArmed[p] = 1;
    lastAimed[p] = aimed;
}

void CGunGame09::Judgment(G09EnemyGroup* group, signed char)
{
    if (!group || !group->shot)
        return;
    if (group->count == 1) {
        // There is no right or wrong here, so missDelay serves just as a latch: ResetTurn sets it
        // to 30, one voice plays, and -101 keeps it silent until the next turn.
        if (missDelay > 0) {
            static const int kVoices[4] = {GUN09_SE_SPECIAL_0, GUN09_SE_SPECIAL_1, GUN09_SE_SPECIAL_2,
                                           GUN09_SE_SPECIAL_3};
            Gun09_Se(kVoices[KfRandomI(4)], 6.0f);
            missDelay = -101;
        }
        return;
    }
    const int shooter = group->shooter;
    if (group->leaderShot) {
        // Counts down from 30 before the result is shown. At scale 1 it takes 31 frames to reach
        // -1, the next frame pays, and -101 lies below both ranges so that a hit pays once per
        // turn.
        if (successDelay >= 0) {
            successDelay = int32_t(float(successDelay) - mg::Scale());
            clockStop = 1;
        } else if (successDelay >= -99) {
            KfVectorNNGL at = KfVectorPoint(group->leaderPos.x, group->leaderPos.y + 10.5f, group->leaderPos.z);
            at.w = group->leaderPos.w;
            // The small extra keeps rounding from leaving the sum short of a half: with a target
            // of 12, twelve hits give 0.5 + 0.0012.
            const double amount = 0.5 / double(targetCount) + 0.0001;
            IncSuccessGauge(static_cast<signed char>(shooter), float(amount), &at, 0, 4, 0);
            Combo(static_cast<signed char>(shooter));
            Gun09_Se(GUN09_SE_HIT_0);
            Gun09_Se(GUN09_SE_HIT_2);
            Gun09_Se(GUN09_SE_HIT_1);
            leaderHits++;
            Gun09_RestartTrunk(&hitFx, hitFxPackage);
            hitFxOn = 1;
            // Shortens or extends what is left of the turn, so each hit is followed by the same
            // wait of 20 plus the 30 below zero. A miss uses 40 instead.
            turnTimer = 20.0f;
            successSignOn = 1;
            successDelay = -101;
            clockStop = 0;
        }
        return;
    }
    // The same countdown and latch as for a hit, on its own counter.
    if (missDelay >= 0) {
        missDelay = int32_t(float(missDelay) - mg::Scale());
        clockStop = 1;
    } else if (missDelay >= -99) {
        Gun09_Se(GUN09_SE_MISS_0);
        Gun09_Se(GUN09_SE_MISS_1);
        Gun09_Se(GUN09_SE_MISS_2);
        // The shooter is checked before it indexes the two combo counters.
        if (shooter >= 0 && shooter <= 1)
            combo[shooter] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(shooter));
        if (camera)
            if (CCameraCtrl* c = camera->cameraCtrl.Get()) {
                c->InitShake();
                c->mode = 1;
                c->counter = 0;
            }
        Gun09_RestartTrunk(&missFx, missFxPackage);
        missFxOn = 1;
        turnTimer = 40.0f;
        failSignOn = 1;
        missDelay = -101;
        clockStop = 0;
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace {
CMiniGame* MakeGunGame09(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame09(parent, gameNo, playerMode, level);
}
}  // namespace

// Has to run before a game with this number is created, since this is where the number is tied to
// the class.
void GunGame09_InstallHooks() { MiniGame_SetFactory(GUN09_GAME_NO, MakeGunGame09); }
