// The sumo game's task: construction, the set-up with its values by level,
// the success and failure hooks, the per-frame work by phase with the three
// stages, the shots of both players, the camera follow and the clean-up.
#include "game/gungames/sumo02/gun_game03.h"

#include <cstdlib>
#include <ctime>

#include "game/app/data_mgr.h"
#include "game/gungames/sumo02/sumo_local.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"

using namespace gun03;

// Runs a shooting round as a state machine: Main picks the work for the base class's current
// phase, then lets the base run. Set-up builds models, camera and wrestler from a row of level
// values; the play phase then runs one stage a frame, followed by both players' shots. Shots and
// stages meet in two shared values: a counted hit raises the base's gauge and adds the same step
// to pushProgress, which the first two stages compare with their goals, while the last stage
// watches the gauge. Init must run before anything else, because the other methods rely on the
// values it resets.
const int32_t CGunGame03::kCrowdBase[GUN03_CROWD_ROWS] = {2, 18, 35, 53, 77};

namespace {

// Values by level: hits per counted guard hit, the pace that turns the
// stage goals into gauge amounts, the first guard count's base and spread,
// the guard-break range, the second stage's goal and the hits that fill
// the gauge.
struct LevelRow {
    int32_t perStep;
    float pace;
    int32_t guardBase, guardSpread;
    int32_t breakMax, breakMin;
    float secondGoal;
    float hits;
};
// Indexed directly by level, 0 to 15. The break range is stored with its maximum first, so {…, 6,
// 3, …} means 3 to 6; keep that order when editing a row.
const LevelRow kLevels[16] = {
    {1, 5.0f, 10, 11, 6, 3, 27, 40},    {1, 4.0f, 10, 11, 7, 4, 37, 50},    {1, 4.0f, 10, 11, 8, 5, 37, 50},
    {2, 4.0f, 10, 11, 9, 6, 37, 50},    {2, 3.64f, 5, 6, 10, 7, 37, 55},    {2, 3.64f, 5, 6, 11, 8, 37, 55},
    {3, 3.64f, 5, 6, 12, 9, 37, 55},    {3, 3.34f, 10, 6, 13, 10, 37, 60}, {3, 2.86f, 10, 6, 14, 11, 37, 70},
    {4, 2.5f, 10, 6, 15, 12, 37, 80},   {4, 2.35f, 10, 6, 16, 13, 37, 85}, {4, 2.22f, 10, 11, 17, 14, 37, 90},
    {5, 2.1f, 10, 11, 18, 15, 37, 95},  {5, 2.0f, 10, 11, 19, 16, 37, 100}, {5, 1.9f, 10, 11, 20, 17, 37, 105},
    {6, 1.82f, 10, 11, 21, 18, 37, 110},
};

int32_t Whole(float v) { return int32_t(v); }

// The gauge is full: the two shares add up to 1 (within the base's own
// rounding tolerance, since the base fills it to exactly 1 by a subtraction).
bool Full(const float gauge[2]) { return mg::Snap(gauge[0] + gauge[1] - 1.0f) >= 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CGunGame03::CGunGame03(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), arenaModel(nullptr), distanceDivisor(1.0f), hitsPerStep(1),
      guardTime1(0), guardTime2(0), guardTime3(0), guardTime4(0), guardBreakMax(0), guardBreakMin(0),
      gaugeSteps(0.0f)
{
    // Init sets farLimit just for levels inside the table, so it needs a defined value here for
    // the others.
    nearLimit = farLimit = 0.0f;
    // The pointers must be null before Init, whose first act on the models is to release them;
    // uninitialised ones would be released as if they were real.
    for (auto& row : crowdModels)
        for (HyObject3D*& m : row)
            m = nullptr;
    Init();
}

CGunGame03::~CGunGame03()
{
    Clear();
    // A camera still held by a wrestler may point at a camera motion of
    // bank 71; once the bank is gone it must not rewind it.
    if (!DataMgr_IsLoadDataBank(SUMO_BANK)) {
        for (SharedPointer<CSumo>* w : {&wrestlerA, &wrestlerB, &wrestlerC})
            if (*w && (*w)->camera)
                (*w)->camera->motion = nullptr;
        if (camera)
            camera->motion = nullptr;
    }
    camera = static_cast<CCameraCtrl*>(nullptr);
    wrestlerA = static_cast<CSumo*>(nullptr);
    wrestlerB = static_cast<CSumo*>(nullptr);
    wrestlerC = static_cast<CSumo*>(nullptr);
}

// ---------------------------------------------------------------------------
// Set-up and the end hooks

void CGunGame03::Init()
{
    std::srand(unsigned(std::time(nullptr)));
    // Fixed for the whole play: it selects the wrestler, the gauge scale and the signs. StageGoal
    // reads playerMode instead, so the two are not interchangeable.
    startPlayerMode = playerMode;
    signTimer = arenaMotionDone = 0;
    lookX = 0.0f;
    eyeZ = 0.0f;
    pushProgress = 0.0f;
    protectEffect[0] = protectEffect[1] = 0;
    protectStarted = 0;
    introFirst = 1;
    introSe[0] = introSe[1] = 0;
    introTimer = 0;
    crowdTimer = 0;
    // First crowd sound after 60 to 179 ticks; _play draws later gaps from 120 to 239.
    crowdInterval = std::rand() % 120 + 60;
    failTimerRunning = failTimer = 0;
    crowdTick = 0;
    playFrames = sinceHit = 0;
    // Models of an earlier start are released, not only forgotten: a restart
    // after a join runs the set-up again without the clean-up in between.
    Release(&arenaModel);
    for (int r = 0; r < GUN03_CROWD_ROWS; r++) {
        for (int i = 0; i < GUN03_CROWD_SLOTS; i++) {
            Release(&crowdModels[r][i]);
            crowdTexture[r][i] = nullptr;
        }
    }
    wrestlerA = static_cast<CSumo*>(nullptr);
    wrestlerB = static_cast<CSumo*>(nullptr);
    wrestlerC = static_cast<CSumo*>(nullptr);
    camera = static_cast<CCameraCtrl*>(nullptr);
    shotOrigin = KfVectorPoint(0.0f, 0.0f, 30.0f);
    aimPlaneNormal = KfVectorDirection(0.0f, 0.0f, 1.0f);
    // A point far outside the scene stands for "no shot yet", until _ctrl projects the first shot
    // onto the aim plane.
    hitPointP1 = hitPointP2 = KfVectorPoint(10000.0f, 10000.0f, 10000.0f);
    distanceScale = startPlayerMode == 2 ? 180.0f : 200.0f;
    shotSkipP1 = shotSkipP2 = -1;
    hitCountP1 = hitCountP2 = 0;
    eventChance = 10;
    nearLimit = 7.0f;
    // A level outside the table keeps the constructor's values on a first start: divisor 1, one
    // hit per step and gaugeSteps 0, which _ctrl turns into a single step.
    if (level >= 0 && level <= 15) {
        const LevelRow& row = kLevels[level];
        hitsPerStep = row.perStep;
        distanceDivisor = row.pace;
        // The four guard counts always ascend, each 40 to 50 above the one before. At level 0 the
        // first is 10 to 20; if it is 15, the second falls between 55 and 65.
        guardTime1 = row.guardBase + int32_t(KfRandomI(uint32_t(row.guardSpread)));
        guardBreakMin = row.breakMin;
        guardBreakMax = row.breakMax;
        farLimit = row.secondGoal;
        gaugeSteps = row.hits;
        guardTime2 = guardTime1 + 40 + int32_t(KfRandomI(11));
        guardTime3 = guardTime2 + 40 + int32_t(KfRandomI(11));
        guardTime4 = guardTime3 + 40 + int32_t(KfRandomI(11));
        // Two players get a gauge a tenth shorter, and the result may be fractional: 55 becomes
        // 49.5. Users of the value take its whole part, here 49.
        if (startPlayerMode == 2)
            gaugeSteps *= 0.9f;
    }
    for (int32_t& f : crowdPicks)
        f = int32_t(KfRandomI(16));
}

void CGunGame03::SuccessInit()
{
    if (CSumo* w = Wrestler().Get()) {
        w->state = SUMO_WIN;
        w->rushStarted = 0;
        w->winLock = 1;
        w->motionSwitch = 0;
        w->protecting = 0;
        // The last joint hit chooses the motion: 0 to 2 give 196, while 3 to 15 and -1 give 197.
        // Any other value leaves the current motion running.
        const int j = w->lastHitJoint;
        if (j >= 0 && j <= 2)
            w->SetMotion(196);
        else if ((j >= 3 && j <= 15) || j == -1)
            w->SetMotion(197);
        Se(349685);
    }
    Se(349690);
    Se(349701);
}

// Puts the wrestler into his failure state and starts the timer that _end counts; the effect at
// his position follows from there, after a delay.
void CGunGame03::FailedInit()
{
    if (CSumo* w = Wrestler().Get()) {
        w->SetFail();
        w->failBegin = 1;
    }
    failTimerRunning = 1;
    Se(349689);
    Se(349701);
}

// ---------------------------------------------------------------------------
// Per frame

void CGunGame03::Main()
{
    // A pause holds back this game's own work, but the base's Main below still runs. Phase work
    // comes first, so it acts on the phase as it stood at the start of the frame.
    if (!mg::Paused()) {
        switch (phase) {
        case MG_INIT: _setUp(); break;
        case MG_RETRYBONUS:
        case MG_READY: _intro(); break;
        case MG_LOOP: _play(); break;
        case MG_SUCCESS:
        case MG_FAILED:
        case MG_RESULT:
        case MG_CLOSE: _end(); break;
        case MG_CLEAR: Clear(); break;
        default: break;
        }
    }
    CMiniGame::Main();
}

void CGunGame03::_setUp()
{
    Init();
    InitCombo();
    arenaModel = Copy(1);
    camera = new CCameraCtrl();
    // A reference to the slot that Wrestler() will return for this mode, so filling it here makes
    // the wrestler visible to the rest of the class. The other slot stays empty, as Init left it.
    SharedPointer<CSumo>& w = startPlayerMode == 1 ? wrestlerB : wrestlerA;
    w = ObjectFactory::GetObject<CSumo>();
    wrestlerC = ObjectFactory::GetObject<CSumo>();
    for (SharedPointer<CSumo>* s : {&w, &wrestlerC})
        if (*s)
            (*s)->SetCameraCtrl(camera);
    eyeZ = 15.7f;
    if (camera) {
        camera->restPos = KfVectorPoint(0.0f, 10.0f, eyeZ);
        camera->target = KfVectorPoint(0.0f, 10.0f, 0.0f);
        camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
    }
    if (w) {
        if (startPlayerMode == 1)
            w->InitSumo2();
        else
            w->InitSumo();
        // Home lies just in front of the plane z = -20 that _ctrl projects shots onto, so impact
        // marks appear about at his depth.
        w->position = w->homePosition = KfVectorPoint(0.0f, 0.0f, -19.6f);
        w->InitGuardTime(guardTime1, guardTime2, guardTime3, guardTime4);
        w->InitGuardBreakShoot(guardBreakMin, guardBreakMax);
    }
    SetLight();
    for (int r = 0; r < GUN03_CROWD_ROWS; r++) {
        for (int i = 0; i < GUN03_CROWD_SLOTS; i++) {
            // Each row takes 16 consecutive model numbers from its base: row 0 uses 2 to 17, row 2
            // uses 35 to 50. A failed copy leaves a null model and a null texture.
            crowdModels[r][i] = Copy(kCrowdBase[r] + i);
            crowdTexture[r][i] = crowdModels[r][i] ? crowdModels[r][i]->GetDrawState().texture : nullptr;
        }
    }
    // The base has a member of the same name, hence the qualifier. It gets the whole part, the
    // same number _ctrl divides by, so gauge and hit amounts agree.
    CMiniGame::gaugeSteps = Whole(gaugeSteps);
}

void CGunGame03::_intro()
{
    if (introFirst) {
        Se(349692);
        introFirst = 0;
        init_target_value(Whole(gaugeSteps));
    }
    introTimer = Whole(float(introTimer) + mg::Scale());
    if (introTimer > 30) {
        if (!introSe[0]) {
            Se(349698);
            // Besides stopping a repeat, this opens the else-branch: the second sound needs more
            // than 85 ticks and the first sound already played in an earlier frame.
            introSe[0] = 1;
        } else if (introTimer > 85 && !introSe[1]) {
            Se(349700);
            introSe[1] = 1;
        }
    }
    if (Wrestler())
        Wrestler()->Main();
    // Held at zero through the intro, so the count of frames without a hit starts with the play
    // itself.
    sinceHit = 0;
}

void CGunGame03::_play()
{
    crowdTimer = Whole(float(crowdTimer) + mg::Scale());
    if (crowdTimer > crowdInterval) {
        Se(349699);
        crowdTimer = 0;
        crowdInterval = std::rand() % 120 + 120;
    }
    SetLight();
    playFrames += 1;
    sinceHit += 1;
    // The stage runs before the shots, so a hit taken this frame can end a stage in the next frame
    // at the earliest. Sub-phases without a case still take shots.
    switch (subPhase) {
    case 0: _stage0(); break;
    case 2: _stage2(); break;
    case 4: _stage4(); break;
    default: break;
    }
    CtrlP1();
    CtrlP2();
}

// Converts a goal in hits to the unit of pushProgress. Level 0 with one player: 7 / ((200 / 5 + 1)
// * 2) = 0.0854, and a hit adds 0.5 / 40 = 0.0125, so the seventh counted hit (0.0875) passes it.
// With two players the goal doubles, since both add to the same pushProgress.
float CGunGame03::StageGoal(int k) const
{
    const float goal = (k == 0 ? nearLimit : farLimit) / ((distanceScale / distanceDivisor + 1.0f) * 2.0f);
    return playerMode == 2 ? goal * 2.0f : goal;
}

void CGunGame03::_stage0()
{
    if (pushProgress > StageGoal(0)) {
        ChangePhase();
        Restart(12305, 17, 36, KfVectorPoint(0.0f, 0.0f, 0.0f));
    }
    if (Wrestler())
        Wrestler()->Main();
}

void CGunGame03::_stage2()
{
    if (camera)
        camera->restPos = KfVectorPoint(0.0f, 10.0f, eyeZ);
    // Pulls the camera back from 15.7 to just past 35.7 in about 67 frames. The step is per frame
    // and not scaled by mg::Scale().
    if (eyeZ < 35.7f)
        eyeZ += 0.3f;
    // pushProgress is not reset between stages, so this goal counts from the start of the play: at
    // level 0 with one player, 27 counted hits in total, not 27 more.
    if (pushProgress > StageGoal(1)) {
        ChangePhase();
        KillFx(12305);
        Effect(12306, 18, 37, KfVectorPoint(0.0f, 0.0f, 0.0f));
    }
    if (Wrestler())
        Wrestler()->Main();
}

void CGunGame03::_stage4()
{
    CSumo* w = Wrestler().Get();
    const bool full = Full(gauge);
    // One roll a frame, shared by both players. He sidesteps when a player who takes part is
    // aiming at him, whether or not that player fires, but not while he guards or once the gauge
    // is full.
    if (!full && int32_t(KfRandomI(101)) < eventChance) {
        for (int p = 0; p < 2; p++) {
            const bool belongs = startPlayerMode == 2 || startPlayerMode == p;
            if (w && CheckSumoAvoid(static_cast<signed char>(p)) == 1 && belongs && w->state != SUMO_GUARD)
                w->UpdateNewDirection();
        }
    }
    // protectStarted makes this a one-time switch; without it the full gauge would put him back at
    // the start of covering up every frame.
    if (full && !protectStarted) {
        if (w) {
            w->protecting = 1;
            w->ChangeSumoModel();
            w->state = SUMO_DAMAGE_TO_PROTECT;
            w->entered = 0;
        }
        protectEffect[startPlayerMode == 1 ? 1 : 0] = 1;
        protectStarted = 1;
        KillFx(12305);
        Effect(12306, 18, 37, KfVectorPoint(0.0f, 0.0f, 0.0f));
    }
    // The flag set above is consumed in the same frame, so the effect at his hip and the first
    // sign are created once.
    if (protectEffect[0]) {
        Restart(12307, 16, 35, wrestlerA ? wrestlerA->GetSumoHipPosition() : KfVectorPoint(0.0f, 0.0f, 0.0f));
        protectEffect[0] = 0;
        if (g_pGameUI) {
            g_pGameUI->CreateGameSignEquipment(0, 6.0f, 0, 2);
            if (startPlayerMode == 2)
                g_pGameUI->CreateGameSignEquipment(1, 6.0f, 0, 2);
        }
    } else if (protectEffect[1]) {
        Restart(12308, 15, 34, wrestlerB ? wrestlerB->GetSumoHipPosition() : KfVectorPoint(0.0f, 0.0f, 0.0f));
        protectEffect[1] = 0;
        if (g_pGameUI)
            g_pGameUI->CreateGameSignEquipment(1, 6.0f, 0, 2);
    }
    if (full && signTimer < 180) {
        // Alternates in blocks of six ticks: 0 to 5 recreate the signs, 6 to 11 leave them alone,
        // and so on up to 180. Old signs are destroyed first so that they do not pile up.
        if ((signTimer / 6) % 2 == 0 && g_pGameUI) {
            g_pGameUI->DestroyGameSignEquipment(0);
            g_pGameUI->DestroyGameSignEquipment(1);
            for (int p = 0; p < 2; p++)
                if (startPlayerMode == 2 || startPlayerMode == p)
                    g_pGameUI->CreateGameSignEquipment(static_cast<signed char>(p), 12.0f, 0, 2);
        }
        signTimer = Whole(float(signTimer) + mg::Scale());
    }
    if (w) {
        w->Main();
        // Read after the wrestler's Main, so the camera follows the direction he has this frame.
        if (w->moveDir == 0 || w->moveDir == 3)
            Camera_Left_To_Right();
        else if (w->moveDir == 1 || w->moveDir == 2)
            Camera_Right_To_Left();
    }
}

void CGunGame03::_end()
{
    CSumo* w = Wrestler().Get();
    if (w)
        w->Main();
    if (failTimerRunning) {
        failTimer = Whole(float(failTimer) + mg::Scale());
        // Clearing failTimerRunning below makes the effect a single one, though this method keeps
        // running through the remaining end phases.
        if (failTimer > 40) {
            Restart(12303, 3, 22, w ? w->position : KfVectorPoint(0.0f, 0.0f, 0.0f));
            failTimerRunning = 0;
        }
    }
    endWorkDone = 1;
}

void CGunGame03::Clear()
{
    if (pFogMgr)
        pFogMgr->FogOff();
    Release(&arenaModel);
    if (playerMode == 1)
        wrestlerB = static_cast<CSumo*>(nullptr);
    else
        wrestlerA = static_cast<CSumo*>(nullptr);
    for (int r = 0; r < GUN03_CROWD_ROWS; r++) {
        for (int i = 0; i < GUN03_CROWD_SLOTS; i++) {
            Release(&crowdModels[r][i]);
            crowdTexture[r][i] = nullptr;
        }
    }
    camera = static_cast<CCameraCtrl*>(nullptr);
    // The impact mark of the shots has a number outside the 12300 to 12308 range, so it is removed
    // separately.
    KillFx(12001);
    for (int id = 12300; id <= 12308; id++)
        KillFx(id);
}

// ---------------------------------------------------------------------------
// Shots

void CGunGame03::CtrlP1() { _ctrl(0); }

void CGunGame03::CtrlP2() { _ctrl(1); }

void CGunGame03::_ctrl(int p)
{
    int32_t& lock = p == 0 ? shotSkipP1 : shotSkipP2;
    // The call after a shot only lifts the lock and returns, so a player can fire on every second
    // call at most.
    if (lock != -1) {
        lock = -1;
        return;
    }
    if (!g_pGameInput || !g_pGameInput->inputEnabled || !pCreditMgr || !pCreditMgr->inPlay[p] ||
        !Input_GunPressSub(static_cast<signed char>(p)))
        return;
    Se(349695);
    lock = 0;
    KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f), dir = KfVectorDirection(0.0f, 0.0f, 0.0f);
    // Without an aim ray (no camera to shoot through) the shot keeps its
    // sound and lock but cannot reach the plane or a sphere.
    if (!Calls().aimRay(p, &origin, &dir))
        return;
    KfVectorNNGL& aim = p == 0 ? hitPointP1 : hitPointP2;
    // The projection plane passes through this point. For a ray from z = 15.7 straight along -z, t
    // is (-20 - 15.7) / -1 = 35.7. A ray parallel to the plane keeps the previous aim point.
    shotOrigin.z = -20.0f;
    const KfVectorNNGL& n = aimPlaneNormal;
    const float across = dir.x * n.x + dir.y * n.y + dir.z * n.z;
    if (across != 0.0f) {
        const float t = ((shotOrigin.x - origin.x) * n.x + (shotOrigin.y - origin.y) * n.y +
                         (shotOrigin.z - origin.z) * n.z) / across;
        aim = KfVectorPoint(origin.x + dir.x * t, origin.y + dir.y * t, origin.z + dir.z * t);
    }
    IzCollisionLine line = {origin, dir};
    CSumo* w = Wrestler().Get();
    const int sphere = w ? w->GetHurtJoint(line) : -1;
    Restart(12001, p == 0 ? 11 : 12, p == 0 ? 30 : 31, aim);
    Calls().setScl(12001, KfVectorDirection(0.1f, 0.1f, 0.1f));
    const signed char side = static_cast<signed char>(p);
    // A missing wrestler also gives -1 and leaves here, which is why w is used below without a
    // null check. The impact mark has been shown by then; a miss costs the player his combo.
    if (sphere < 0) {
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(side);
        return;
    }
    Combo(side);
    // A level outside the table leaves no hit count: one hit then fills it.
    const int32_t steps = Whole(gaugeSteps) > 0 ? Whole(gaugeSteps) : 1;
    const float amount = 0.5f / float(steps);
    const float extra = p == 0 ? 0.000001f : 0.0f;
    if (w->state == SUMO_GUARD) {
        int32_t& hits = p == 0 ? hitCountP1 : hitCountP2;
        hits += 1;
        // With hitsPerStep 3, a player's guarded hits 3, 6 and 9 count and those between add
        // nothing. Each player has his own count, so two players cannot complete a step together.
        if (hitsPerStep > 0 && hits % hitsPerStep == 0) {
            IncSuccessGauge(side, amount, &aim, 0, 1, 0);
            pushProgress += amount;
        }
        Se(349696, 2.0f);
        sinceHit = 0;
        return;
    }
    // Player 0's share gets a millionth more per unguarded hit; pushProgress takes the plain
    // amount, so stage goals do not depend on who fired.
    IncSuccessGauge(side, amount + extra, &aim, 0, 1, 0);
    pushProgress += amount;
    Restart(12304, p == 0 ? 9 : 10, p == 0 ? 28 : 29, aim);
    Calls().setScl(12304, KfVectorDirection(0.5f, 0.5f, 0.5f));
    if (w->state == SUMO_DAMAGE_TO_PROTECT || w->state == SUMO_PROTECT)
        sinceHit = 0;
    else
        PlaySE_HitFat(sphere);
}

// Returns 1 as soon as the player's aim line passes within the radius of one of the wrestler's
// spheres, measured from the sphere's centre to the nearest point on the line. No wrestler or no
// aim ray gives 0.
int CGunGame03::CheckSumoAvoid(signed char player)
{
    CSumo* w = Wrestler().Get();
    KfVectorNNGL origin, dir;
    if (!w || !Calls().aimRay(player, &origin, &dir))
        return 0;
    const IzCollisionLine line = {origin, dir};
    for (const IzCollisionSphere& s : w->spheres) {
        KfVectorNNGL foot;
        const float d = IzCollisionDistanceP2L(&s.center, &line, &foot);
        const float r = s.radius;
        const float fx = foot.x - origin.x, fy = foot.y - origin.y, fz = foot.z - origin.z;
        if (d < r && KfSqrt(fx * fx + fy * fy + fz * fz) - KfSqrt(d * d + r * r) < 1000000000.0f)
            return 1;
    }
    return 0;
}

// Moves the look-at point towards +2 by 0.1 a frame at scale 1, so a full sweep from -2 takes
// about 40 frames. Both directions share lookX, so a turn continues from the current point without
// a jump.
void CGunGame03::Camera_Left_To_Right()
{
    if (camera)
        camera->target = KfVectorPoint(lookX, 10.0f, 0.0f);
    lookX += 0.1f * mg::Scale();
    if (lookX > 2.0f)
        lookX = 2.0f;
}

void CGunGame03::Camera_Right_To_Left()
{
    if (camera)
        camera->target = KfVectorPoint(lookX, 10.0f, 0.0f);
    lookX -= 0.1f * mg::Scale();
    if (lookX < -2.0f)
        lookX = -2.0f;
}

void CGunGame03::SetLight()
{
    if (!pLightMgr)
        return;
    KfVectorNNGL dir = KfVectorPoint(200.0f, 50.0f, 30.0f);
    pLightMgr->SetParallelLight(0, 0, 1.2f, 1.2f, 1.2f, &dir, 1, 60.0f, -1, -1);
}

// Picks the sound by sphere index: 0 has its own, 1 and 2 share one, and 3 to 14 draw at random
// from three consecutive numbers. Other indices stay silent.
void CGunGame03::PlaySE_HitFat(int sphere)
{
    if (sphere == 0)
        Se(349687);
    else if (sphere == 1 || sphere == 2)
        Se(349684);
    else if (sphere >= 3 && sphere <= 14)
        Se(349681 + int(KfRandomI(3)));
}

// ---------------------------------------------------------------------------
// Registration

namespace {
CMiniGame* MakeGunGame03(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame03(parent, gameNo, playerMode, level);
}
}  // namespace

// Must run before a game with this number is requested, since it links the number to the function
// that builds the game.
void GunGame03_InstallHooks() { MiniGame_SetFactory(GUN03_GAME_NO, MakeGunGame03); }
