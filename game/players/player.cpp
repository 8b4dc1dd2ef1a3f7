/*
 * Runs one player through a frame: the gun's position becomes an aim ray, and the ray feeds shots,
 * probes and sub-weapon throws. Pre clears the per-frame flags, Main refreshes the ray and steps
 * the state, and Post turns what Main fired into recoil output, so they must run in that order.
 * Events come in as numbered calls to SendMessage, which change life, stock and the statistics
 * slot of the current event row; GetPlayerParam reads them back. The event row, event skipping,
 * effect data and subtitles are reached through the PlayerGame table.
 */
#include "game/players/player.h"

#include <algorithm>
#include <cmath>

#include "game/io/gun_mgr.h"
#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"
#include "game/app/config_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "game/app/startup.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
#include "system/varn/iz_arcade_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

int _gameEventRow() { return pGameMgr ? pGameMgr->eventRow : 0; }

void _eventSkip()
{
    if (pEvtMgr)
        pEvtMgr->EventSkip();
}

// The player manager's package holds the players' effect data.
int _playersPackage(AckDataInst** data, AckMomServer** mom, AckLightServer** light)
{
    // The outputs are written only on success, so a caller has to preset its pointers and check
    // the result, as Player_StartEffect does.
    const CAvpVizovezo* p = pPlayerMgr ? pPlayerMgr->effectPackage : nullptr;
    if (p == nullptr || p->dataInst == nullptr)
        return 0;
    *data = p->dataInst;
    *mom = p->momServer;
    *light = p->lightServer;
    return 1;
}

// A missing subtitle manager counts as busy, which keeps TalkPlayer from writing a line at all.
int _subTitleBusy() { return pSubTitleMgr == nullptr || pSubTitleMgr->textBuf[0].use; }

}  // namespace

const PlayerGameLinks PlayerGameReal = {_gameEventRow, _eventSkip, _playersPackage, _subTitleBusy,
                                        STMgr_WriteSubTitle};
// Calls go through this pointer without a null check, so it must always point at a fully filled
// table.
const PlayerGameLinks* PlayerGame = &PlayerGameReal;

// SendMessage type 1 reads the first column as points. An entry worth 0 is still counted as
// collected but gives no score and no sound.
const int32_t ItemTable[PLAYER_ITEMS][2] = {{200, 0}, {400, 0}, {600, 0}, {800, 0}, {100, 0},
                                            {1000, 0}, {2000, 0}, {3000, 0}, {0, 0}};
// The row is the streak plus one, held at the last row: a first headshot reads row 2 for 120
// points, the next in a row reads 150.
const int32_t HeadshotScoreTable[PLAYER_HIT_ROWS] = {0, 0, 120, 150, 200, 280};

namespace {

enum {
    PL_MODE_TUTORIAL = 5,
    PL_MODE_DEMO = 6,
    PL_MODE_GAME = 8,
};

// The shot, probe, recoil, swing and throw times are lowered by FrameRateMgr_GetScale, so at a
// scale of 1 they are numbers of frames.
const float SHOT_INTERVAL = 3.0f;
const float PROBE_INTERVAL = 12.0f;
const float RECOIL_PULSE = 12.0f;
const float SWING_TIMER = 6.0f;
// The charge starts at 18 of 60, so even a short tap throws with about a third of full strength.
const float CHARGE_START = 18.0f;
const float CHARGE_FULL = 60.0f;
const float THROW_TIMER = 60.0f;
const float THROW_AT = 43.0f;  // the throw leaves 17 frames after the release
const float RESULT_TIMER = 60.0f;
const float HEADSHOT_TIMER = 300.0f;
const float JOIN_COOLDOWN = 180.0f;
const float LINE_TIME = 60.0f;
const int SIGHT_BRANCH = 1;

int _currentMode()
{
    IJvsGameHost* host = JvsGameHost_Get();
    // Without a host the mode is -1. That matches no PL_MODE value, so _stateStep asks for hold
    // mode instead of running the shots.
    return host ? host->GetCurrentMode() : -1;
}

// Effect steps are skipped at pause level 3 and above, and in a paused tutorial.
bool _effectsHeld()
{
    return g_CPauseMgr.GetLevel() >= PAUSE_LEVEL_HOLD || (_currentMode() == PL_MODE_TUTORIAL && g_CPauseMgr.paused);
}

const CGunMgr::INPUT_SET* _gun(int player)
{
    // Null means no input for this player: the trigger and buttons read as released and the aim
    // falls to screen position 0, 0.
    return pGunMgr && (player == 0 || player == 1) ? &pGunMgr->input[player] : nullptr;
}

void _seZero() { SoundMgr_SePlay(0, 1.0f); }

KfVectorNNGL _unit(float x, float y, float z)
{
    KfVectorNNGL v = KfVectorPoint(x, y, z);
    KfNormalizeVector(&v, &v);
    // The result is later passed through KfCalcPoint as a point, so w has to be 1 again after
    // normalising.
    v.w = 1.0f;
    return v;
}

void _deleteTrunk(AckTrunk*& trunk)
{
    delete trunk;
    trunk = nullptr;
}

// Finishes the sight's branch 1 and, when restart is set, starts it again on
// momentum list `list` of its leaf 1.
void _sightBranch(AckTrunk* sight, bool restart, unsigned list)
{
    if (!sight)
        return;
    sight->FinishBranch(SIGHT_BRANCH, 0);
    if (!restart)
        return;
    sight->StartBranch(SIGHT_BRANCH, 1);
    sight->SetCurrentMomlistId(SIGHT_BRANCH, 1, list);
}

}  // namespace

// The caller owns the returned trunk and must delete it. Null comes back when there is no effect
// data or the trunk does not start, so every user has to check for it.
AckTrunk* Player_StartEffect(unsigned list)
{
    AckDataInst* data = nullptr;
    AckMomServer* mom = nullptr;
    AckLightServer* light = nullptr;
    if (!PlayerGame->effectPackage(&data, &mom, &light) || !data)
        return nullptr;
    AckTrunk* trunk = new AckTrunk(1.0f);
    if (!trunk->Start(data, list, nullptr, mom, light)) {
        delete trunk;
        return nullptr;
    }
    return trunk;
}

CPlayer::CPlayer(MlTask* parent, signed char idx) : MlTask(parent), index(idx)
{
    // These must be null before Init runs, because AcrInit deletes whatever trunks the members
    // point at.
    sight = muzzle = nullptr;
    spareTrunk[0] = spareTrunk[1] = nullptr;
    stageSprite = nullptr;
    Init();
}

CPlayer::~CPlayer()
{
    // Clears the output bit in case the player goes away while firing; otherwise nothing here
    // would switch it off again.
    if (pJvsMgr)
        pJvsMgr->m_ReqBit &= ~_recoilBit();
    DeleteTrunks();
    delete stageSprite;
}

void CPlayer::DeleteTrunks()
{
    _deleteTrunk(sight);
    _deleteTrunk(muzzle);
    _deleteTrunk(spareTrunk[0]);
    _deleteTrunk(spareTrunk[1]);
}

void CPlayer::Kill()
{
    // The pointers become null here, so the destructor's own DeleteTrunks does not delete them a
    // second time.
    DeleteTrunks();
    MlTask::Kill();
}

int CPlayer::Init()
{
    state = PLSTATE_OFF;
    oneCoin = 1;
    joined = 0;
    subWeaponStart = 3;
    lifeInitial = ConfigMgr_GetLifeInitial();
    // Without a config manager the maximum equals the starting life, so a player at full life
    // gains nothing from life messages but score.
    lifeMax = pConfigMgr ? pConfigMgr->GetLifeMax() : lifeInitial;
    life = lifeInitial;
    damageCooldown = 0.0f;
    headshotTimer = 0.0f;
    swingTimer = 0.0f;
    shotInterval = probeInterval = 0.0f;
    recoilPulse = 0;
    recoilPulseLeft = 0.0f;
    recoilOn = firedThisFrame = 0;
    hurt = 0;
    skipCountdown = 0;
    shotThisFrame = aimRefreshed = probeSent = 0;
    cameraPos = KfVectorPoint(0, 0, 0);
    aimDir = viewDir = mirrorDir = doubleDir = KfVectorPoint(0, 0, -1);
    lastShot.origin = lastShot.dir = lastProbe.origin = lastProbe.dir = KfVectorPoint(0, 0, 0);
    KfUnitMatrix(&muzzleMatrix);
    GunMgr_Init(uint8_t(index));
    subWeapons = 3;
    _clearThrow();
    stageSprite = nullptr;
    AcrInit();
    SndInit();
    GameParameterInit();
    // -1 marks a group with no line said yet, which lets _pickLine draw from the whole group.
    for (int32_t& l : lastLine)
        l = -1;
    return -1;
}

void CPlayer::GameParameterInit()
{
    for (int s = 0; s < PLAYER_SLOTS; s++) {
        score[s] = shots[s] = hits[s] = countB[s] = countC[s] = countD[s] = 0;
        for (int r = 0; r < PLAYER_HIT_ROWS; r++)
            hitKinds[r][s] = 0;
        grades[s] = 6;
    }
    for (int32_t& i : items)
        i = 0;
    headshotStreak = 0;
    headshotTimer = 0.0f;
}

void CPlayer::AcrInit()
{
    // Makes a repeated call possible without leaking the trunks of the previous one.
    DeleteTrunks();
    sight = Player_StartEffect(index == 0 ? 25 : 26);
}

// The players keep no sound state of their own.
void CPlayer::SndInit() {}

// Returns the throw to mode 0, which waits for the button; mode 1 charges while it is held and
// mode 2 runs the timer after release. The sight's branches are not touched, so a caller that may
// interrupt a throw has to finish them itself.
void CPlayer::_clearThrow()
{
    throwTimer = 0.0f;
    thrownOnce = 0;
    throwMode = 0;
    resultTimer = 0.0f;
    resultHits = 0;
    charge = 0.0f;
}

int CPlayer::ScoreSlot() const
{
    const int row = PlayerGame->eventRow();
    // A row outside the slot table would index past the statistics.
    return row >= 0 && row < PLAYER_SLOTS ? row : 0;
}

int CPlayer::CheckPlayerGameMode(unsigned wide) const
{
    // Both tests are ranges, so they depend on the numeric order of the PLSTATE values. A state
    // inserted between the bounds becomes part of the range.
    return (state >= PLSTATE_JOIN && state <= PLSTATE_SPARE7) ||
           (wide && state >= PLSTATE_CONTINUE_ENTRY && state <= PLSTATE_CONTINUE);
}

// ---------------------------------------------------------------------------
// Aim

int CPlayer::GetTarget(int layer, int camera, KfVectorNNGL* cameraPosOut, KfVectorNNGL* aimOut,
                       KfVectorNNGL* mirrorOut, KfVectorNNGL* doubleOut, KfVectorNNGL* viewOut)
{
    // Results are collected in locals and written out at the end, so a failed call leaves the
    // caller's previous ray as it was. Main and Shot rely on this.
    KfVectorNNGL camPos = KfVectorPoint(0, 0, 0);
    if (cameraPosOut && (!pCamCtrlMgr || !pCamCtrlMgr->GetCamPosition(&camPos)))
        return 0;
    // A camera or layer out of range, or a camera without a screen, gives no ray.
    if (layer >= 25 || camera < 0 || camera > 17 || !g_CamMgr)
        return 0;
    HyCamera* cam = g_CamMgr->GetCamera(camera);
    HyScreen* screen = g_CamMgr->GetScreen(camera);
    if (!cam || !screen)
        return 0;
    float cx = 0.0f, cy = 0.0f;
    screen->GetCenter(&cx, &cy);
    const int fovy = cam->GetNNFovy();
    const float aspect = cam->GetNNAspect();
    // A negative layer takes the current environment. If there is no environment, or it has no
    // screen, the size comes from the current screen size row.
    HyEnv* env = layer < 0 ? _hy_env_current : (g_ModeCtrlHooks.getLayer ? g_ModeCtrlHooks.getLayer(layer) : nullptr);
    float w, h;
    if (env && env->m_screen) {
        w = float(int(env->m_screen->GetWidth()));
        h = float(int(env->m_screen->GetHeight()));
    } else {
        const SCREEN_SIZE& row = GetCurrentScreenSize();
        w = float(row.gameWidth);
        h = float(row.gameHeight);
    }
    const CGunMgr::INPUT_SET* gun = _gun(index);
    // Dividing by 255 maps the gun's reading to 0 to 1, which is then scaled to pixels of the
    // chosen screen.
    const float gx = gun ? float(gun->x) / 255.0f : 0.0f;
    const float gy = gun ? float(gun->y) / 255.0f : 0.0f;
    const float sx = gx * w, sy = gy * h;
    const int half = fovy / 2;
    const float tanHalf = nnSin(half) / nnCos(half);
    // Builds the view ray through the pixel. The depth is the distance at which the screen height
    // fills the field of view: with h = 720, a 90 degree fovy and a focus scale of 1 it is -360,
    // so a pixel 360 above the centre gives a ray 45 degrees up. The x offset is corrected by the
    // ratio of screen aspect to camera aspect, and cy - sy turns downward pixels into an upward
    // axis.
    const KfVectorNNGL v = _unit((sx - cx) / (w / h / aspect), cy - sy, -h / (tanHalf * nnGetScreenFocusScale() * 2.0f));
    // The mirror ray passes through the point opposite the aim across the view axis. The double
    // ray has twice the sideways slope, so 0.5 to the right per unit of depth becomes 1.
    const KfVectorNNGL mirror = _unit(-v.x, -v.y, v.z);
    const KfVectorNNGL twice = _unit(2.0f * v.x, 2.0f * v.y, v.z);
    KfVectorNNGL world[3] = {v, mirror, twice};
    if (aimOut || mirrorOut || doubleOut) {
        if (!pCamCtrlMgr || !pCamCtrlMgr->currentCamera)
            return 0;
        KfMatrixNNGL m;
        pCamCtrlMgr->currentCamera->GetMatrix(&m);
        // With the translation dropped, the inverted matrix only rotates. Leaving it in would
        // shift the directions by the camera position when KfCalcPoint is applied.
        KfUnitMatrixTranslation(&m);
        nnInvertMatrix(&m, &m);
        for (KfVectorNNGL& d : world) {
            KfCalcPoint(&d, &m, &d);
            d.w = 1.0f;
        }
    }
    if (cameraPosOut)
        *cameraPosOut = camPos;
    if (aimOut)
        *aimOut = world[0];
    if (mirrorOut)
        *mirrorOut = world[1];
    if (doubleOut)
        *doubleOut = world[2];
    // This is the ray before rotation, still in camera space. A call that asks for it alone
    // therefore works without a current camera.
    if (viewOut)
        *viewOut = v;
    return 1;
}

void CPlayer::GetPlayerShot2DPosition(float* x, float* y, unsigned* shot, unsigned* onScreen)
{
    const CGunMgr::INPUT_SET* gun = _gun(index);
    // The position is written only when both pointers are given. Without a gun it reads 0, 0, yet
    // the player still counts as on screen below.
    if (x && y) {
        *x = gun ? float(gun->x) / 255.0f : 0.0f;
        *y = gun ? float(gun->y) / 255.0f : 0.0f;
    }
    if (shot)
        *shot = unsigned(shotThisFrame);
    if (onScreen)
        *onScreen = gun ? (gun->offScreen ? 0u : 1u) : 1u;
}

// ---------------------------------------------------------------------------
// Frame

void CPlayer::Pre()
{
    // Must run before Main in each frame: with the flags left set, Main would keep the old ray and
    // ReqFictitiousShot would send nothing.
    aimRefreshed = 0;
    probeSent = 0;
}

void CPlayer::Main()
{
    shotThisFrame = 0;
    // ReqFictitiousShot may already have refreshed the ray in this frame. The flag is set even if
    // GetTarget fails, so the old ray then serves for the whole frame.
    if (!aimRefreshed) {
        GetTarget(5, 5, &cameraPos, &aimDir, &mirrorDir, &doubleDir, &viewDir);
        aimRefreshed = 1;
    }
    // Set again by ShotProc and read by _recoilPost, so it has to keep its value from here until
    // Post.
    firedThisFrame = 0;
    const float dt = FrameRateMgr_GetScale();
    const bool paused = g_CPauseMgr.paused != 0;
    // A pause stops these timers and the recoil pulse below, but _stateStep still runs.
    if (!paused) {
        damageCooldown -= dt;
        if (damageCooldown < 0.0f)
            damageCooldown = 0.0f;
        headshotTimer = std::max(0.0f, headshotTimer - dt);
    }
    _stateStep();
    if (!_effectsHeld())
        AcrMain();
    if (!paused && recoilPulse) {
        recoilPulseLeft -= dt;
        if (recoilPulseLeft <= 0.0f)
            recoilPulse = 0;
    }
}

void CPlayer::_stateStep()
{
    // The set-up states hand over to the state they choose within the frame;
    // the bound only guards against a manager that keeps changing it back.
    for (int round = 0; round < 8; round++) {
        const int before = state;
        switch (state) {
        // A plain join takes three rounds within one frame: JOIN sets START, START sets PLAY, and
        // the PLAY case then runs the shots and returns.
        case PLSTATE_JOIN:
            _join();
            break;
        case PLSTATE_START:
            _gameStart();
            break;
        case PLSTATE_PLAY: {
            const int mode = _currentMode();
            if (mode == PL_MODE_TUTORIAL || mode == PL_MODE_DEMO || mode == PL_MODE_GAME) {
                // ShotSWProc comes after both shot steps, so a charge that begins in this frame
                // blocks them from the next frame on.
                ShotProc();
                FicShotProc();
                ShotSWProc();
                SwingProc();
            } else if (pPlayerMgr) {
                pPlayerMgr->SetHoldMode(1);
            }
            return;
        }
        case PLSTATE_SELECT:
            // In this state ShotProc only reports the trigger through shotThisFrame; no attack is
            // requested and no recoil starts.
            ShotProc();
            return;
        // Settles within the frame: an allowed continue passes through CONTINUE_START to CONTINUE,
        // while a refused one, or a missing player manager, ends in OUT.
        case PLSTATE_CONTINUE_ENTRY:
            oneCoin = 0;
            state = pPlayerMgr && pPlayerMgr->CheckGameContinue() ? PLSTATE_CONTINUE_START : PLSTATE_OUT;
            break;
        case PLSTATE_CONTINUE_START:
            state = PLSTATE_CONTINUE;
            break;
        default:
            return;
        }
        if (state == before)
            return;
    }
}

void CPlayer::_join()
{
    joined = 1;
    life = lifeInitial;
    damageCooldown = JOIN_COOLDOWN;
    GunMgr_Init(uint8_t(index));
    shotInterval = probeInterval = 0.0f;
    shotThisFrame = 0;
    subWeapons = subWeaponStart;
    _clearThrow();
    // Hold outranks select, and without a manager the player starts at once. _stateStep does not
    // move a player out of HOLD or SELECT, so another caller has to set the next state.
    if (pPlayerMgr && pPlayerMgr->holdOn)
        state = PLSTATE_HOLD;
    else if (pPlayerMgr && pPlayerMgr->selectOn)
        state = PLSTATE_SELECT;
    else
        state = PLSTATE_START;
}

void CPlayer::_gameStart()
{
    // Repeats _join's input resets so that nothing pressed or timed before START carries over into
    // play.
    GunMgr_Init(uint8_t(index));
    shotInterval = probeInterval = 0.0f;
    shotThisFrame = 0;
    _clearThrow();
    hurt = 0;
    recoilPulse = 0;
    if (sight) {
        // _clearThrow resets only the throw's values, so a charge mark still running on branch 1
        // is ended here.
        sight->FinishBranch(0, 0);
        sight->FinishBranch(1, 0);
    }
    state = PLSTATE_PLAY;
}

// ---------------------------------------------------------------------------
// Shots, probe and swing

void CPlayer::ShotProc()
{
    const float dt = FrameRateMgr_GetScale();
    // Counted down before the early returns, so the interval also runs out while shooting is
    // blocked. At scale 1 a held trigger fires on every third frame; at scale 2 the interval goes
    // 3, 1, 0 and it fires on every second.
    shotInterval = std::max(0.0f, shotInterval - dt);
    if (pPlayerMgr && pPlayerMgr->IsThrowShotDisable())
        return;
    // Only charging blocks normal shots; once the button is released (mode 2) they are allowed
    // again.
    if (state == PLSTATE_PLAY && throwMode == 1)
        return;
    const CGunMgr::INPUT_SET* gun = _gun(index);
    if (!gun || !gun->trigger || gun->offScreen)
        return;
    // Set before the interval check, so the recoil stays on between the shots of a held trigger
    // instead of dropping out.
    if (state == PLSTATE_PLAY)
        firedThisFrame = 1;
    if (shotInterval > 0.0f)
        return;
    shotInterval = SHOT_INTERVAL;
    if (state == PLSTATE_PLAY)
        Shot();
    shotThisFrame = 1;
}

void CPlayer::Shot()
{
    if (g_pCAttackColliMgr) {
        const CAttackRequest req = CAttackRequest::Line(ATKTYPE_LINE, index, cameraPos, aimDir);
        g_pCAttackColliMgr->ReqAttack(&req);
    }
    lastShot.origin = cameraPos;
    lastShot.dir = aimDir;
    // Counted per trigger shot, even when no attack manager took the request.
    shots[ScoreSlot()] += 1;
    // The previous flash is cut off so that every shot starts its own, and the old trunk is not
    // leaked.
    _deleteTrunk(muzzle);
    muzzle = Player_StartEffect(index == 0 ? 11 : 12);
    // Straight ahead is the fallback, since a failed GetTarget leaves u unchanged.
    KfVectorNNGL u = KfVectorPoint(0, 0, -1);
    GetTarget(16, 15, nullptr, nullptr, nullptr, nullptr, &u);
    KfUnitMatrix(&muzzleMatrix);
    // The added 200 in z cancels the depth of a centred aim: u = (0, 0, -1) gives (0, 0, 0). Other
    // aims move the flash away from that point in their own direction.
    const KfVectorNNGL t = KfVectorPoint(200.0f * u.x, 200.0f * u.y, 200.0f * u.z + 200.0f);
    KfSetMatrixTranslation(&muzzleMatrix, &t);
}

void CPlayer::FicShotProc()
{
    const float dt = FrameRateMgr_GetScale();
    probeInterval = std::max(0.0f, probeInterval - dt);
    if (pPlayerMgr && (pPlayerMgr->catching || pPlayerMgr->pushDown || pPlayerMgr->IsThrowShotDisable()))
        return;
    if (throwMode == 1)
        return;
    const CGunMgr::INPUT_SET* gun = _gun(index);
    // Unlike ShotProc, a probe needs no trigger and also goes out when there is no gun input; only
    // an off-screen gun stops it.
    if (gun && gun->offScreen)
        return;
    if (probeInterval > 0.0f)
        return;
    probeInterval = PROBE_INTERVAL;
    ReqFictitiousShot();
}

void CPlayer::ReqFictitiousShot()
{
    // Limits probes to one per frame whoever asks for them. Pre opens the next one.
    if (probeSent)
        return;
    probeSent = 1;
    // A request may come before Main has run, so the ray is refreshed here if needed and Main then
    // keeps it.
    if (!aimRefreshed) {
        GetTarget(5, 5, &cameraPos, &aimDir, &mirrorDir, &doubleDir, &viewDir);
        aimRefreshed = 1;
    }
    if (g_pCAttackColliMgr) {
        const CAttackRequest req = CAttackRequest::Line(ATKTYPE_FICTITIOUS, index, cameraPos, aimDir);
        g_pCAttackColliMgr->ReqAttack(&req);
    }
    lastProbe.origin = cameraPos;
    lastProbe.dir = aimDir;
}

void CPlayer::SwingProc()
{
    // Swings count just in the two situations that also stop probes and cancel throws.
    if (!pPlayerMgr || !(pPlayerMgr->catching || pPlayerMgr->pushDown))
        return;
    const CGunMgr::INPUT_SET* gun = _gun(index);
    if (!gun || !gun->swing)
        return;
    pPlayerMgr->InputSwing(index, gun->swingStrength);
    // Restarted only after it has run out in Post, so steady swinging does not keep extending it.
    if (swingTimer <= 0.0f)
        swingTimer = SWING_TIMER;
}

// ---------------------------------------------------------------------------
// Sub-weapon throw

void CPlayer::ShotSWProc()
{
    const float dt = FrameRateMgr_GetScale();
    // Cancels a throw at any stage. If it was released but has not left yet, ShotSW has not run
    // and no sub-weapon is spent.
    if (pPlayerMgr && (pPlayerMgr->catching || pPlayerMgr->pushDown || pPlayerMgr->IsThrowShotDisable())) {
        resultTimer = 0.0f;
        throwMode = 0;
        throwTimer = 0.0f;
        _sightBranch(sight, false, 0);
        return;
    }
    if (resultTimer > 0.0f) {
        resultTimer -= dt;
        if (resultTimer <= 0.0f) {
            resultTimer = 0.0f;
            if (pPlayerMgr && pPlayerMgr->commentaryOn) {
                // The window opened by message type 7 is judged when it closes: four or more hits
                // give one comment, none gives another, and one to three pass in silence.
                if (resultHits >= 4)
                    TalkPlayer(1);
                else if (resultHits <= 0)
                    TalkPlayer(2);
            }
        }
    }
    const CGunMgr::INPUT_SET* gun = _gun(index);
    const bool held = gun && gun->subWeaponButton;
    if (throwMode == 0) {
        if (subWeapons >= 1 && held) {
            throwMode = 1;
            // The press frame only sets the start value. With the button let go on the next frame,
            // at scale 1 the throw uses 19 of 60.
            charge = CHARGE_START;
            _sightBranch(sight, true, 0);
        }
        return;
    }
    if (throwMode == 1) {
        charge = std::min(CHARGE_FULL, charge + dt);
        if (held)
            return;
        throwMode = 2;
        throwTimer = THROW_TIMER;
        // Arms the single throw of this release; the code below runs in this same frame.
        thrownOnce = 0;
        _sightBranch(sight, true, 1);
    }
    // The release frame already counts down, so the throw leaves 17 frames later.
    if (throwMode == 2) {
        throwTimer -= dt;
        // At scale 1 the release frame lowers the timer from 60 to 59, and it reads 42 seventeen
        // frames later. The flag stops the remaining frames down to 0 from throwing again.
        if (!thrownOnce && throwTimer < THROW_AT) {
            ShotSW();
            thrownOnce = 1;
        }
        if (throwTimer <= 0.0f) {
            // Until this reset the button is ignored, so a new charge has to wait the full 60
            // units after a release.
            throwMode = 0;
            throwTimer = 0.0f;
            _sightBranch(sight, false, 0);
        }
    }
}

void CPlayer::ShotSW()
{
    const KfVectorNNGL s = cameraPos;
    // 0.7 is the sine of about 44 degrees, so this marks aims steeper than that, up or down.
    const int straight = aimDir.y >= 0.7f || aimDir.y <= -0.7f;
    const KfVectorNNGL& d = straight ? aimDir : viewDir;
    const KfVectorNNGL c = KfVectorPoint(s.x + d.x * 500.0f, s.y + d.y * 500.0f, s.z + d.z * 500.0f);
    KfVectorNNGL p = s;
    if (pPlayerMgr)
        pPlayerMgr->GetPlayerPosition(&p, index, 0.1f, 1);
    // Strength scales the speed and the lift together: a full charge gives speed 3 plus 0.5
    // upward, a charge of 19 gives about 0.95 plus 0.16.
    const float k = charge / CHARGE_FULL;
    KfVectorNNGL v = _unit(c.x - p.x, c.y - p.y, c.z - p.z);
    v = KfVectorPoint(v.x * 3.0f * k, v.y * 3.0f * k + 0.5f * k, v.z * 3.0f * k);
    // A failed creation costs no sub-weapon and makes no sound. It is not tried again, because
    // ShotSWProc marks the throw as done either way.
    if (!SWMgr_CreateSubWeapon(index, &p, &v, unsigned(straight)))
        return;
    subWeapons -= 1;
    if (pPlayerMgr && pPlayerMgr->commentaryOn)
        TalkPlayer(0);
    _seZero();
}

// ---------------------------------------------------------------------------
// Effects and the end of the frame

void CPlayer::AcrMain()
{
    const float dt = FrameRateMgr_GetScale();
    if (muzzle) {
        AcrSetLayerUnit(PLAYER_MUZZLE_LAYER);
        AcrSetTrunkMatrix(muzzle, &muzzleMatrix);
        muzzle->ServerExec(dt);
        // Checked after the step, so a finished flash is gone before Post and Draw, which both
        // skip a null trunk.
        if (muzzle->IsEnd())
            _deleteTrunk(muzzle);
    }
    if (sight) {
        KfMatrixNNGL m;
        if (pCamCtrlMgr && pCamCtrlMgr->currentCamera) {
            pCamCtrlMgr->currentCamera->GetMatrix(&m);
            // The inverted camera matrix carries an offset given in camera space into the world,
            // which keeps the sight in front of the view as the camera turns.
            nnInvertMatrix(&m, &m);
        } else {
            // Without a camera the sight stays in front of the origin.
            KfUnitMatrix(&m);
        }
        KfVectorNNGL t = KfVectorPoint(0, 0, -200.0f);
        // While charging or throwing, the sight leans towards the aim: a viewDir.x of 0.5 moves it
        // 1 unit sideways at a depth of 200.
        if (throwMode == 1 || throwMode == 2) {
            t.x += 2.0f * viewDir.x;
            t.y += 2.0f * viewDir.y;
        }
        KfTranslateMatrix(&m, &m, &t);
        AcrSetLayerUnit(PLAYER_SIGHT_LAYER);
        AcrSetTrunkMatrix(sight, &m);
        sight->ServerExec(dt);
    }
}

// The trunks stepped by AcrMain are queued in their layers' effect draws.
void CPlayer::Draw()
{
    // The layer is selected again before drawing, because AcrMain or the other trunk may have left
    // a different one set.
    if (muzzle && g_EnvMgr && g_EnvMgr->IsEnableRender(PLAYER_MUZZLE_LAYER) && AcrSetLayerUnit(PLAYER_MUZZLE_LAYER)) {
        AcrSelectEffectLight();
        HyVuzuraraDraw(muzzle);
    }
    if (sight && g_EnvMgr && g_EnvMgr->IsEnableRender(PLAYER_SIGHT_LAYER) && AcrSetLayerUnit(PLAYER_SIGHT_LAYER)) {
        AcrSelectEffectLight();
        HyVuzuraraDraw(sight);
    }
}

uint32_t CPlayer::_recoilBit() const { return index == 0 ? JVS_OUT_RECOIL_P1 : JVS_OUT_RECOIL_P2; }

void CPlayer::_recoilPost()
{
    const uint32_t bit = _recoilBit();
    // First frame of a burst. The output bit is raised only in the export region with the
    // dip-switch bit set at start; otherwise it is cleared, but the pulse runs in both cases.
    if (firedThisFrame && !recoilOn) {
        const ARCADE_CONTEXT* ctx = pJvsMgr ? pJvsMgr->GetArcadeContext(1) : nullptr;
        const bool kick = ConfigMgr_GetRegion() == CONFIG_REGION_EXPORT && ctx && (ctx->dipswAtStart & 4);
        if (pJvsMgr) {
            if (kick)
                pJvsMgr->m_ReqBit |= bit;
            else
                pJvsMgr->m_ReqBit &= ~bit;
        }
        recoilOn = 1;
        if (!recoilPulse) {
            recoilPulse = 1;
            recoilPulseLeft = RECOIL_PULSE;
        }
    } else if (firedThisFrame) {
        // While firing goes on, Main ends each pulse and a new one of random length follows here.
        // The output bit is left as the first frame set it.
        if (!recoilPulse) {
            recoilPulse = 1;
            recoilPulseLeft = KfRandom(RECOIL_PULSE);
        }
    } else if (recoilOn) {
        // Releasing the trigger drops the output at once; a pulse still running is left for Main
        // to count down.
        if (pJvsMgr)
            pJvsMgr->m_ReqBit &= ~bit;
        recoilOn = 0;
    }
}

void CPlayer::Post()
{
    _recoilPost();
    swingTimer = std::max(0.0f, swingTimer - FrameRateMgr_GetScale());
    if (!_effectsHeld()) {
        for (AckTrunk* t : {sight, muzzle, spareTrunk[0], spareTrunk[1]})
            if (t)
                t->ServerPostExec();
    }
    // The countdown spaces out the skips. Set to 3 and lowered in the same Post, it allows the
    // next skip three frames later. Frames with start held do not lower it, so holding the button
    // delays the next skip.
    if (state == PLSTATE_HOLD && pPlayerMgr && pPlayerMgr->holdSkippable && skipCountdown <= 0) {
        skipCountdown = 3;
        PlayerGame->eventSkip();
    }
    const CGunMgr::INPUT_SET* gun = _gun(index);
    if (skipCountdown > 0 && !(gun && gun->start))
        skipCountdown -= 1;
}

// ---------------------------------------------------------------------------
// Messages, statistics and lines

void CPlayer::_addScore(int points)
{
    score[ScoreSlot()] += points;
}

void CPlayer::SendMessage(int type, int value, int arg)
{
    const int s = ScoreSlot();
    switch (type) {
    case 0:
        _addScore(value);
        break;
    case 1:
        // Item numbers outside the table are ignored rather than counted past it.
        if (value >= 0 && value < PLAYER_ITEMS) {
            items[value] += 1;
            const int points = ItemTable[value][0];
            if (points > 0) {
                _addScore(points);
                _seZero();
            }
        }
        break;
    case 2:
        life += 1;
        // Life gained at the maximum is turned into 1000 points instead.
        if (life > lifeMax) {
            life = lifeMax;
            _addScore(1000);
        }
        _seZero();
        _seZero();
        break;
    case 3:
        // Gives two lives up to the maximum; unlike type 2, the surplus earns no points.
        life = std::min(life + 2, lifeMax);
        _seZero();
        _seZero();
        break;
    case 4:
        subWeapons += 1;
        // A sub-weapon beyond the maximum is turned into 500 points.
        if (subWeapons > PLAYER_SUBWEAPON_MAX) {
            subWeapons = PLAYER_SUBWEAPON_MAX;
            _addScore(500);
        }
        _seZero();
        _seZero();
        break;
    case 5:
        // Only fills up to the starting stock; a player who holds more keeps it.
        if (subWeapons < subWeaponStart) {
            subWeapons = subWeaponStart;
            _seZero();
        }
        break;
    case 7:
        if (state == PLSTATE_PLAY) {
            if (pPlayerMgr && pPlayerMgr->commentaryOn) {
                // Opens the window in which type 8 messages are counted; ShotSWProc closes it and
                // picks the comment. A second message restarts the count.
                resultTimer = RESULT_TIMER;
                resultHits = 0;
            }
            if (pCamCtrlMgr) {
                KfVectorNNGL amp = KfVectorPoint(0.0f, 1.0f, 0.0f);
                pCamCtrlMgr->SetShake(&amp, 15.0f, 256, 2, 0.0f);
            }
        }
        break;
    case 8:
        if (state == PLSTATE_PLAY && resultTimer > 0.0f)
            resultHits += 1;
        break;
    case 9:
        hits[s] += 1;
        break;
    case 10:
        countB[s] += 1;
        break;
    case 11:
        countC[s] += 1;
        break;
    case 12:
    case 13:
        // Going back to the entry state makes _stateStep ask the player manager again whether a
        // continue is allowed. In other states the message does nothing.
        if (state == PLSTATE_CONTINUE_START || state == PLSTATE_CONTINUE)
            state = PLSTATE_CONTINUE_ENTRY;
        break;
    case 14:
        if (value == 2) {
            headshotStreak = std::min(headshotStreak + 1, int32_t(PLAYER_HEADSHOT_STREAK_MAX));
            headshotTimer = HEADSHOT_TIMER;
            // The row follows the raised streak: a first headshot gives streak 1 and row 2, a
            // second gives row 3. Rows 0 and 1 are left to the other two hit kinds.
            const int r = std::min(headshotStreak + 1, PLAYER_HIT_ROWS - 1);
            hitKinds[r][s] = std::min(hitKinds[r][s] + 1, int32_t(PLAYER_HIT_COUNT_MAX));
            _addScore(HeadshotScoreTable[r]);
        } else if (value == 1) {
            // This hit kind breaks the streak, while value 0 below is counted without touching it.
            headshotStreak = 0;
            headshotTimer = 0.0f;
            hitKinds[1][s] = std::min(hitKinds[1][s] + 1, int32_t(PLAYER_HIT_COUNT_MAX));
        } else if (value == 0) {
            hitKinds[0][s] = std::min(hitKinds[0][s] + 1, int32_t(PLAYER_HIT_COUNT_MAX));
        }
        break;
    case 15:
        if (value >= 0 && value < PLAYER_SLOTS)
            grades[value] = arg;
        break;
    default:
        break;
    }
    // _addScore does not cap the score, so the one slot a message can have raised is capped here
    // on the way out.
    if (score[s] > PLAYER_SCORE_MAX)
        score[s] = PLAYER_SCORE_MAX;
}

int CPlayer::GetPlayerParam(int type, int idx, int row)
{
    if (state == PLSTATE_OFF)
        return 0;
    // Types 0 to 8 read the slot of the current event row, types 9 to 16 the slot given by idx.
    const int s = ScoreSlot();
    // Slot, item and row indices outside their tables read as 0.
    const bool slotOk = idx >= 0 && idx < PLAYER_SLOTS;
    switch (type) {
    case 0:
        return score[s];
    case 1:
        return life;
    case 2:
        return subWeapons;
    case 3:
        return shots[s];
    case 4:
        return hits[s];
    case 5:
        return countB[s];
    case 6:
        return countC[s];
    case 7:
        return countD[s];
    case 8:
        // Here idx is the hit row, whereas in type 15 it is the slot and row gives the hit row.
        return idx >= 0 && idx < PLAYER_HIT_ROWS ? hitKinds[idx][s] : 0;
    case 9:
        return slotOk ? score[idx] : 0;
    case 10:
        return slotOk ? shots[idx] : 0;
    case 11:
        return slotOk ? hits[idx] : 0;
    case 12:
        return slotOk ? countB[idx] : 0;
    case 13:
        return slotOk ? countC[idx] : 0;
    case 14:
        return slotOk ? countD[idx] : 0;
    case 15:
        return slotOk && row >= 0 && row < PLAYER_HIT_ROWS ? hitKinds[row][idx] : 0;
    case 16:
        return slotOk ? grades[idx] : 0;
    case 17:
        return idx >= 0 && idx < PLAYER_ITEMS ? items[idx] : 0;
    default:
        return 0;
    }
}

int CPlayer::_pickLine(int group, int n)
{
    int i;
    if (lastLine[group] < 0) {
        i = int(KfRandomI(uint32_t(n)));
    } else {
        // Avoids saying the same line twice running: the draw covers one line fewer, and a match
        // moves up by one. With three lines and 1 said last, a draw of 0 stays 0 and a draw of 1
        // becomes 2. A group therefore needs at least two lines.
        const int r = int(KfRandomI(uint32_t(n - 1)));
        i = r == lastLine[group] ? r + 1 : r;
    }
    lastLine[group] = i;
    return i;
}

void CPlayer::_sayLine(int text, int styleFlag, int delay)
{
    PlayerGame->writeSubTitle(styleFlag, text, LINE_TIME, float(delay), 0);
}

void CPlayer::TalkPlayer(int type)
{
    if (!CheckPlayerGameMode(0) || type < 0 || type > 10)
        return;
    // A line that finds the subtitle busy is dropped, not queued, and is not recorded in lastLine.
    if (PlayerGame->subTitleBusy())
        return;
    const bool p0 = index == 0;
    // Groups of several lines: first text for each player and the count.
    struct Group {
        int first0, first1, n, delay;
    };
    // In the first group player 0 uses texts 0 to 2 and the other player 3 to 5. The row number is
    // also the index into lastLine.
    static const Group groups[5] = {{0, 3, 3, 0}, {6, 14, 4, 0}, {10, 18, 4, 0}, {22, 25, 3, 30}, {28, 30, 2, 30}};
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
        const Group& g = groups[type];
        const int i = _pickLine(type, g.n);
        _sayLine((p0 ? g.first0 : g.first1) + i, 1, g.delay);
        break;
    }
    case 5:
    case 7:
    case 8:
    case 9:
        // Records the first line of the last group as said, so a type 4 call that follows picks
        // the other one.
        lastLine[4] = 0;
        _sayLine(p0 ? 28 : 30, 1, 30);
        break;
    case 6:
        lastLine[4] = 0;
        _sayLine(78, 0, 30);
        break;
    case 10:
        // Only the last two lives have a line; at any other count the call stays silent.
        if (life == 2)
            _sayLine(p0 ? 34 : 35, 1, 0);
        else if (life == 1)
            _sayLine(p0 ? 32 : 36, 1, 0);
        break;
    }
}
