/*
 * Runs what the two players share: creating them, dealing damage, and the struggle when something
 * grabs or pushes them down. A catch fills a gauge that gun swings drain. A push-down works on the
 * same gauge, and here full means overwhelmed and empty means escaped. Main advances the running
 * phases once per frame, while outside calls start them and feed in swings. Catch, push-down and
 * push attack share one set of gauge, timer and kind fields, so the start functions refuse to
 * overlap them. Calls into other modules go through a replaceable link table, and its entries are
 * tested before use.
 */
#include "game/players/player_mgr.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/difficulty.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/hud/cs_player.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/player.h"
#include "game/render/blur_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_base.h"

CPlayerMgr* pPlayerMgr = nullptr;
namespace {

void _realLightOff(int scene, int light) {
    if (pLightMgr) {
        pLightMgr->SetLightOff(scene, light);
    }
}

void _realSetBlur(float target, float speed) {
    if (pBlurMgr) {
        pBlurMgr->targetLevel = target;
        pBlurMgr->speed = speed;
    }
}

void _realStreamStart(int channel, int id) {
    if (pSoundMgr) {
        pSoundMgr->StreamStart(channel, id);
    }
}

}  // namespace

// The real calls: this module's own and those of the enemy manager, the boss
// manager, the stage objects and the effect packages.
constexpr PlayerMgrLinks PlayerMgrGameBase = {
    .gachaGaugeRate = Difficulty_GetGachaGaugeRate,
    .gachaInputRate = Difficulty_GetGachaInputRate,
    .reportToScript = EvtMgr_ReportToScript,
    .isCatchEnd = playermgr_link::isCatchEnd,
    .pushDownEnd = playermgr_link::pushDownEnd,
    .releaseCatched = EnemyMgr_ReleaseCatched,
    .countPushers = playermgr_link::countPushers,
    .countPushAttackers = playermgr_link::countPushAttackers,
    .throwLock = playermgr_link::throwLock,
    .countThrowing = playermgr_link::countThrowing,
    .pushDownToAttack = playermgr_link::pushDownToAttack,
    .bossCanCatchCancel = playermgr_link::bossCanCatchCancel,
    .messageArticle = playermgr_link::messageArticle,
    .setLightOff = _realLightOff,
    .setBlur = _realSetBlur,
    .loadEffectPackage = playermgr_link::loadEffectPackage,
    .deleteEffectPackage = playermgr_link::deleteEffectPackage,
    .sePlay = SoundMgr_SePlay,
    .streamStart = _realStreamStart,
};
// Read again on every call through _links(), so replacing the pointer takes effect at once, and
// null is allowed.
const PlayerMgrLinks* PlayerMgrGame = &PlayerMgrGameBase;

// The row is the damage kind. The first column is the sound _damageOne plays, where -1 means
// silence, as for kinds 27 to 31, 37 and 38.
const int32_t PDS_E_Table[PLMGR_DAMAGE_KINDS][2] = {
    {0, -1}, {0, -1},  {0, -1},  {0, -1},  {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1},
    {0, -1}, {0, -1},  {0, -1},  {0, -1},  {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, 24},
    {0, 24}, {0, -1},  {0, -1},  {0, -1},  {0, -1}, {0, -1}, {0, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {-1, -1}, {-1, -1},
};

namespace {

enum {
    DAMAGE_SCORE = 700,
    DAMAGE_COOLDOWN = 180,
    DAMAGE_KIND_LIGHT_SHAKE = 14,
    DAMAGE_KIND_CATCH = 17,
    LINE_GRABBED = 3,
    LINE_GRABBED_BY_BOSS = 4,
    LINE_DAMAGE = 10,
    EFFECT_DATA_ENTRY = 2,
    EFFECT_RESOURCE_ENTRY = 5,
    // Row of the push-down rate table used in the tutorial or without a game manager.
    LEVEL_WITHOUT_GAME = 8,
    ARTICLE_MESSAGE_SWING = 16,
    VOICE_CHANNEL = 1,
    VOICE_ESCAPED = 0,
    SE_COMMON = 0,
};

// Added to pushFactor per unit of scaled frame time: 300 units raise it from 1.0 to 1.9.
const float PUSH_FACTOR_GROWTH = 0.003f;
const float PUSH_END_SOUND_DELAY = 5.0f;
const float RETURN_FRAMES = 30.0f;

// With a null pointer this gives a table of null entries, so callers need to test only the entry
// they want and not the table as well.
const PlayerMgrLinks& _links() {
    static const PlayerMgrLinks none = {};
    return PlayerMgrGame ? *PlayerMgrGame : none;
}

// Light 0 of light set 0 off: through the link when one is installed, else
// on the light manager when it exists.
void _lightOff() {
    if (_links().setLightOff) {
        _links().setLightOff(0, 0);
    } else if (pLightMgr) {
        pLightMgr->SetLightOff(0, 0);
    }
}

void _sePlay(int id) {
    if (_links().sePlay) {
        _links().sePlay(id, 1.0f);
    } else {
        SoundMgr_SePlay(id, 1.0f);
    }
}

void _streamStart(int channel, int id) {
    if (_links().streamStart) {
        _links().streamStart(channel, id);
    } else if (pSoundMgr) {
        pSoundMgr->StreamStart(channel, id);
    }
}

// Unlike the sound, light and blur helpers this has no fallback: without the link the report is
// dropped.
void _report(int value) {
    if (_links().reportToScript) {
        _links().reportToScript(value);
    }
}

// The blur trail's target level and speed: through the link when one is
// installed, else on the blur manager when it exists.
void _setBlur(float target, float speed) {
    if (_links().setBlur) {
        _links().setBlur(target, speed);
    } else if (pBlurMgr) {
        pBlurMgr->targetLevel = target;
        pBlurMgr->speed = speed;
    }
}

int _isTutorial() { return ModeCtrl_GetCurrentMode() == MODE_TUTORIAL; }

// The camera mode, or -1 without camera control.
int _camMode() { return pCamCtrlMgr ? pCamCtrlMgr->currentWork->mode : -1; }

// Goes back to the mode the current camera work holds in returnMode, blending over RETURN_FRAMES.
void _camReturn() {
    if (pCamCtrlMgr) {
        pCamCtrlMgr->SetCamCtrlMode(pCamCtrlMgr->currentWork->returnMode, 1, RETURN_FRAMES);
    }
}

void _camMode(int mode, float frames) {
    if (pCamCtrlMgr) {
        pCamCtrlMgr->SetCamCtrlMode(mode, 0, frames);
    }
}

void _shake(KfVectorNNGL amp, float length, int roll, int type, float delay) {
    if (pCamCtrlMgr) {
        pCamCtrlMgr->SetShake(&amp, length, roll, type, delay);
    }
}

// Replaces the running shake with one of zero amplitude and zero length. This is how an endless
// shake is ended here.
void _stopShake() { _shake(KfVectorPoint(0, 0, 0), 0.0f, 0, 2, 0.0f); }

// Is the camera shake endless (length -1)?
int _shakeEndless() {
    float length = 0.0f;
    // Without camera control, or when GetShakeParam returns 0, the length is not meaningful and
    // the answer is no.
    if (pCamCtrlMgr == nullptr || !pCamCtrlMgr->GetShakeParam(nullptr, &length, nullptr, nullptr)) {
        return 0;
    }
    return length == -1.0f;
}

// Packs two yes/no answers into the player code used throughout: 2 for both, 0 or 1 for that
// player alone, -1 for neither. Test against -1, since player 0 alone gives 0.
int _playCode(int p0, int p1) {
    if (p0 && p1) {
        return 2;
    }
    if (p0) {
        return 0;
    }
    return p1 ? 1 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and set-up

CPlayerMgr::CPlayerMgr(MlTask* parent) : MlTask(parent) {
    // Set before the players are created, so that anything their construction reaches can already
    // find the manager.
    pPlayerMgr = this;
    players[0] = players[1] = nullptr;
    releaseReady = 1;
    holdOn = holdSkippable = selectOn = commentaryOn = 0;
    catching = 0;
    catchTimeTotal = catchTimeLeft = 0.0f;
    releaseMotionA = releaseMotionB = -1;
    releaseBlend = 0.0f;
    catchOwner = catchKind = 0;
    pushDown = 0;
    pushFactor = 1.0f;
    pushAttack = thrown = 0;
    throwGrace = 1;
    throwGraceLeft = 0.0f;
    gauge = gaugeMax = 0.0f;
    swingTotal[0] = swingTotal[1] = 0.0f;
    swingAccepted = 0;
    pushEndSoundOn = 0;
    pushEndSoundLeft = 0.0f;
    effectPackage = nullptr;
    // Owned by the manager and deleted in the destructor.
    csCrops = CsNewCrops(PLMGR_SPRITE_BANK, PLMGR_SPRITE_CROPS, PLMGR_SPRITE_TEXTURE);
    SprInit();
    AcrInit();
    _lightOff();
    for (int i = 0; i < PLMGR_PLAYER_NUM; i++) {
        players[i] = new CPlayer(this, static_cast<signed char>(i));
    }
    const int mode = ModeCtrl_GetCurrentMode();
    // Players the credit manager already counts as in play enter through the join state. In other
    // modes they stay as their constructor left them.
    if ((mode == MODE_TUTORIAL || mode == MODE_DEMO || mode == MODE_GAME) && pCreditMgr) {
        for (int i = 0; i < PLMGR_PLAYER_NUM; i++) {
            if (pCreditMgr->inPlay[i]) {
                players[i]->joined = 1;
                players[i]->state = PLSTATE_JOIN;
            }
        }
    }
}

CPlayerMgr::~CPlayerMgr() {
    // A newer manager may have taken over the global pointer, so it is cleared only while it still
    // points here.
    if (pPlayerMgr == this) {
        pPlayerMgr = nullptr;
    }
    delete stageSprite;
    stageSprite = nullptr;
    stageSpriteCount = 0;
    delete csCrops;
    csCrops = nullptr;
    if (effectPackage && _links().deleteEffectPackage) {
        _links().deleteEffectPackage(effectPackage);
    }
    effectPackage = nullptr;
}

CPlayerMgr* new_PlayerMgr(MlTask* parent) { return new CPlayerMgr(parent); }

void CPlayerMgr::AcrInit() {
    // A package loaded before is not left behind.
    if (effectPackage && _links().deleteEffectPackage) {
        _links().deleteEffectPackage(effectPackage);
    }
    // Cleared before the checks below, so each early return leaves null and not a pointer to the
    // deleted package.
    effectPackage = nullptr;
    if (!DataMgr_IsLoadDataBank(PLMGR_EFFECT_BANK) || _links().loadEffectPackage == nullptr) {
        return;
    }
    // A bank too short to hold both chunks (or holding something else there)
    // gives no package.
    IzChunk* data = DataMgr_GetChunkAs(PLMGR_EFFECT_BANK, EFFECT_DATA_ENTRY, DATA_KIND_ABDA);
    IzChunk* resources = DataMgr_GetChunkAs(PLMGR_EFFECT_BANK, EFFECT_RESOURCE_ENTRY, DATA_KIND_ABRS);
    if (data == nullptr || resources == nullptr) {
        return;
    }
    // The standard shader flag table must be active while the package loads. The default table is
    // put back right after, so later loads do not pick up this one.
    HyNnSetShaderFlagTable(ShaderFlagTblList[SHADER_FLAG_TBL_STANDARD]);
    effectPackage = _links().loadEffectPackage(data, resources);
    HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());
}

// Drops any running catch, push-down, attack or throw on the spot, without the reports, damage or
// camera return that a normal end brings. The gauge and timer values stay, but are not used until
// the next start sets them.
void CPlayerMgr::Init() {
    throwGrace = 1;
    catching = pushDown = pushAttack = thrown = pushEndSoundOn = 0;
    _lightOff();
    // A shake with a finite length is left to run out. Only the endless one that a push-down keeps
    // up has to be stopped by hand.
    if (_shakeEndless()) {
        _stopShake();
    }
}

// Only forgets the object and does not delete it. One that is still held must go through
// ReleaseStageSpriteData instead, or it leaks.
void CPlayerMgr::SprInit() {
    stageSprite = nullptr;
    stageSpriteCount = 0;
}

void PlMgr_Init() {
    if (pPlayerMgr) {
        pPlayerMgr->Init();
    }
}

// ---------------------------------------------------------------------------
// Queries

int CPlayerMgr::GetNowPlayer(unsigned wide) {
    return _playCode(players[0] && players[0]->CheckPlayerGameMode(wide),
                     players[1] && players[1]->CheckPlayerGameMode(wide));
}

int CPlayerMgr::GetUntilPlayer() {
    // Goes by the joined flag and not by the play state, so the result can differ from
    // GetNowPlayer.
    return _playCode(players[0] && players[0]->joined, players[1] && players[1]->joined);
}

// Acts only once neither player is in states 1 to 7. Then each player that is not off is moved to
// the start of the continue, whichever of states 8 to 11 it was in. Returns 1 when that happened.
int CPlayerMgr::CheckGameContinue() {
    if (GetNowPlayer(0) != -1) {
        return 0;
    }
    for (CPlayer* p : players) {
        if (p && p->state != PLSTATE_OFF) {
            p->state = PLSTATE_CONTINUE_START;
        }
    }
    return 1;
}

// Player 2 means the camera itself. For 0 and 1 the point is set in camera space and taken to the
// world by the inverse camera matrix.
int CPlayerMgr::GetPlayerPosition(KfVectorNNGL* out, int player, float scale, unsigned force) {
    if (player == 2) {
        return pCamCtrlMgr ? pCamCtrlMgr->GetCamPosition(out) : 0;
    }
    if (player != 0 && player != 1) {
        return 0;
    }
    KfVectorNNGL local = KfVectorPoint(0, 0, 0);
    // Two players stand 5 units left and right of the camera, times scale: player 1 with scale 2
    // is at x = 10. A lone player stays at the centre unless force is set.
    if (GetNowPlayer(0) == 2 || force) {
        local.x = (player == 0 ? -5.0f : 5.0f) * scale;
    }
    KfMatrixNNGL inv;
    GetCameraInvMatrix(&inv);
    KfCalcPoint(out, &inv, &local);
    return 1;
}

int CPlayerMgr::GetPlayerShotVector(KfVectorNNGL* aimDir, KfVectorNNGL* mirrorDir, KfVectorNNGL* doubleDir,
                                    KfVectorNNGL*, int player) {
    // The code for both players is answered with player 0's aim. The vectors are those stored on
    // the player, not computed here, and the unnamed fourth output is never written. On a 0 result
    // no output is touched.
    if (player == 2) {
        player = 0;
    }
    if (player != 0 && player != 1) {
        return 0;
    }
    const CPlayer* p = players[player];
    if (p == nullptr) {
        return 0;
    }
    if (aimDir) {
        *aimDir = p->aimDir;
    }
    if (mirrorDir) {
        *mirrorDir = p->mirrorDir;
    }
    if (doubleDir) {
        *doubleDir = p->doubleDir;
    }
    return 1;
}

void CPlayerMgr::GetPlayerShot2DPosition(int player, float* x, float* y, unsigned* shot, unsigned* onScreen) {
    if (player == 2) {
        player = 0;
    }
    if ((player == 0 || player == 1) && players[player]) {
        players[player]->GetPlayerShot2DPosition(x, y, shot, onScreen);
        return;
    }
    // Without such a player the two flags are cleared, but x and y keep what the caller had in
    // them.
    if (shot) {
        *shot = 0;
    }
    if (onScreen) {
        *onScreen = 0;
    }
}

int CPlayerMgr::IsThrowShotDisable() {
    // Shots are blocked once the grace time of a throw has run out and until _throwStep clears
    // thrown. Camera mode 8 lifts the block.
    return thrown && !throwGrace && _camMode() != 8;
}

// How far the players are pressed down, from 0 to 1: always 1 during the attack, the gauge's share
// during a push-down (5 of 10 gives 0.5), otherwise 0. A catch gives 0 even though it uses the
// same gauge.
float CPlayerMgr::GetPushDownRatio() const {
    if (pushAttack) {
        return 1.0f;
    }
    if (pushDown) {
        // A push-down without a gauge counts as escaped.
        return gaugeMax > 0.0f ? gauge / gaugeMax : 0.0f;
    }
    return 0.0f;
}

float PlMgr_GetPushDownRatio() { return pPlayerMgr ? pPlayerMgr->GetPushDownRatio() : 0.0f; }

void inputgame_link::playerSendMessage(int player, int type, int value, int arg) {
    if (pPlayerMgr) {
        pPlayerMgr->SendMessage(player, type, value, arg);
    }
}

int PlMgr_GetOneCoinFlag() {
    if (pPlayerMgr == nullptr) {
        return 0;
    }
    const CPlayer* const* p = pPlayerMgr->players;
    // Needs both players to exist and both to have the flag; one alone gives 0.
    return p[0] && p[1] && p[0]->oneCoin && p[1]->oneCoin;
}

// ---------------------------------------------------------------------------
// Messages and events

void CPlayerMgr::SendMessage(int player, int type, int value, int arg) {
    if ((player == 0 || player == 2) && players[0]) {
        players[0]->SendMessage(type, value, arg);
    }
    if ((player == 1 || player == 2) && players[1]) {
        players[1]->SendMessage(type, value, arg);
    }
}

int CPlayerMgr::DamagePlayer(int player, int kind) {
    // For both players the result is 1 even if neither could be hurt. Only a call for one player
    // tells whether the hit landed.
    if (player == 2) {
        _damageOne(0, kind);
        _damageOne(1, kind);
        return 1;
    }
    if (player != 0 && player != 1) {
        return 0;
    }
    return _damageOne(player, kind);
}

int CPlayerMgr::_damageOne(int player, int kind) {
    CPlayer* p = players[player];
    // A hit counts only in the play state, not on hold or in selection, and not while the cooldown
    // of the previous hit still runs.
    if (p == nullptr || p->state != PLSTATE_PLAY || p->damageCooldown > 0.0f) {
        return 0;
    }
    const int slot = p->ScoreSlot();
    // The score stops at zero: 1000 becomes 300, while 700 or less becomes 0.
    p->score[slot] = p->score[slot] > DAMAGE_SCORE ? p->score[slot] - DAMAGE_SCORE : 0;
    p->life -= 1;
    p->headshotStreak = 0;
    p->headshotTimer = 0.0f;
    // Outside the main game mode the last life cannot be lost, so those modes never reach the
    // continue state below.
    if (ModeCtrl_GetCurrentMode() != MODE_GAME && p->life < 1) {
        p->life = 1;
    }
    // Kinds outside the table play nothing.
    if (kind >= 0 && kind < PLMGR_DAMAGE_KINDS && PDS_E_Table[kind][0] != -1) {
        _sePlay(PDS_E_Table[kind][0]);
    }
    p->damageCooldown = float(DAMAGE_COOLDOWN);
    _shake(KfVectorPoint(0, kind == DAMAGE_KIND_LIGHT_SHAKE ? 2.0f : 3.0f, 0.5f), 10.0f, 512, 2, 0.0f);
    p->TalkPlayer(LINE_DAMAGE);
    if (p->life > 0) {
        p->hurt = 1;
    } else {
        p->hurt = 0;
        // This state lies outside 1 to 7, so GetNowPlayer(0) no longer counts the player from here
        // on.
        p->state = PLSTATE_CONTINUE_ENTRY;
    }
    return 1;
}

// Starts a catch of whoever is playing; the first argument is ignored. Returns 0 when nobody plays
// or a push-down or its attack runs. During a catch it returns 1 but keeps the running one
// unchanged, so a second catcher does not refill the gauge or replace the owner.
int CPlayerMgr::CatchPlayer(int, int kind, int rateIndex, float rateFactor, float time, int motionA, int motionB,
                            int owner, float blend) {
    const int who = GetNowPlayer(0);
    if (who == -1) {
        return 0;
    }
    if (catching) {
        return 1;
    }
    if (pushDown || pushAttack) {
        return 0;
    }
    catching = 1;
    catchTimeTotal = catchTimeLeft = time;
    swingAccepted = 0;
    releaseMotionA = motionA;
    releaseMotionB = motionB;
    releaseBlend = blend;
    catchOwner = owner;
    catchKind = kind;
    float full;
    // The marker gives a fixed gauge that doubles with two players. Otherwise the difficulty
    // decides: a rate of 2 with a factor of 1.5 gives 2 * 10 * 1.5 = 30.
    if (rateIndex == PLMGR_GAUGE_FIXED_MARKER) {
        full = who == 2 ? 1000.0f : 500.0f;
    } else {
        const float rate = _links().gachaGaugeRate ? _links().gachaGaugeRate(rateIndex) : Difficulty_GetGachaGaugeRate(rateIndex);
        full = rate * 10.0f * rateFactor;
    }
    // A catch starts with a full gauge, and swings must bring it down to 0.
    gauge = gaugeMax = full;
    swingTotal[0] = swingTotal[1] = 0.0f;
    const int context = _context();
    if (context == PLMGR_CATCH_CONTEXT_ENEMY) {
        _camMode(4, 10.0f);
        _shake(KfVectorPoint(0, 0, 1.0f), 10.0f, 512, 2, 0.0f);
    }
    _setBlur(0.65f, 0.05f);
    // A catch from the script has no spoken line, so it ends here with the blur already set.
    if (context == PLMGR_CATCH_CONTEXT_SCRIPT) {
        return 1;
    }
    int line = LINE_GRABBED;
    if (context == PLMGR_CATCH_CONTEXT_BOSS) {
        line = LINE_GRABBED_BY_BOSS + (pGameMgr ? pGameMgr->eventRow : 0);
    }
    const int speaker = who == 2 ? int(KfRandomI(2)) : who;
    if (players[speaker]) {
        players[speaker]->TalkPlayer(line);
    }
    return 1;
}

// Carries out what the kind of catch asks for at its end. Escaping can only be reported. Failing
// can hurt both players, be reported, or both, and then the damage comes before the report.
void CPlayerMgr::_endReport(int escaped) {
    const int end = _endKind();
    if (escaped) {
        if (end == PLMGR_CATCH_END_REPORT || end == PLMGR_CATCH_END_BOTH) {
            _report(PLMGR_REPORT_ESCAPED);
        }
        return;
    }
    if (end == PLMGR_CATCH_END_DAMAGE || end == PLMGR_CATCH_END_BOTH) {
        DamagePlayer(2, DAMAGE_KIND_CATCH);
    }
    if (end == PLMGR_CATCH_END_REPORT || end == PLMGR_CATCH_END_BOTH) {
        _report(PLMGR_REPORT_NOT_ESCAPED);
    }
}

void CPlayerMgr::ReleasePlayer(unsigned escaped) {
    catching = 0;
    // The camera is handed back only if it is still in the mode CatchPlayer set for an enemy
    // catch. If something else has taken it over, it is left alone.
    const int enemyCatchInView = _context() == PLMGR_CATCH_CONTEXT_ENEMY && _camMode() == 4;
    if (escaped) {
        if (_links().releaseCatched) {
            _links().releaseCatched();
        }
        if (enemyCatchInView) {
            _camReturn();
        }
        _endReport(1);
        _setBlur(0.0f, 0.05f);
        _sePlay(SE_COMMON);
        const int who = GetNowPlayer(0);
        if (who != -1) {
            // With both players a draw is made; the voice is the same either way.
            if (who == 2) {
                KfRandomI(2);
            }
            _streamStart(VOICE_CHANNEL, VOICE_ESCAPED);
        }
        return;
    }
    releaseReady = 0;
    if (enemyCatchInView) {
        // The release motion needs both numbers; with either at -1 the camera simply returns. The
        // camera manager needs no null test here, because _camMode() gives 4 only when it exists.
        if (releaseMotionA != -1 && releaseMotionB != -1) {
            pCamCtrlMgr->SetCamOffsetMotion(releaseMotionA, releaseMotionB, releaseBlend, -1);
        } else {
            _camReturn();
        }
    }
    _endReport(0);
    _setBlur(0.0f, 0.01f);
}

int CPlayerMgr::PushDownAttackPlayer(int) {
    // Called before both checks, so also when nobody plays or the attack already runs.
    if (_links().pushDownToAttack) {
        _links().pushDownToAttack();
    }
    if (GetNowPlayer(0) == -1) {
        return 0;
    }
    if (pushAttack) {
        return 1;
    }
    // The push-down turns into the attack: one flag goes down as the other goes up, and
    // GetPushDownRatio then stays at 1 until _pushAttackStep ends it.
    pushDown = 0;
    pushAttack = 1;
    if (pCamCtrlMgr) {
        pCamCtrlMgr->SetCamOffsetMotion(62, 13, -1.0f, 6);
    }
    _shake(KfVectorPoint(0, -0.3f, 0.5f), 10.0f, 1024, 2, 5.0f);
    pushEndSoundOn = 1;
    pushEndSoundLeft = PUSH_END_SOUND_DELAY;
    return 1;
}

int CPlayerMgr::JumpingEnemy(int, int) {
    if (GetNowPlayer(0) == -1) {
        return 0;
    }
    // During a catch the camera keeps its catch mode.
    if (!catching) {
        _camMode(3, 10.0f);
    }
    return 1;
}

// Takes one swing off the gauge. Swings are ignored outside a catch or push-down, and until Main
// has run once since it began.
void CPlayerMgr::InputSwing(int player, float strength) {
    if (player != 0 && player != 1) {
        return;
    }
    if (!(catching || pushDown) || !swingAccepted) {
        return;
    }
    const int context = _context();
    if (catching && context == PLMGR_CATCH_CONTEXT_BOSS) {
        // In a boss's grip swings count only while the boss allows it. Without the link they never
        // do.
        if (_links().bossCanCatchCancel == nullptr || !_links().bossCanCatchCancel()) {
            return;
        }
    }
    // Once the time of a script push-down is up, swings no longer help and _pressureCurve drives
    // the gauge to full.
    if (pushDown && context == PLMGR_CATCH_CONTEXT_SCRIPT && catchTimeTotal > 0.0f && catchTimeLeft <= 0.0f) {
        return;
    }
    if (catching && (catchKind & PLMGR_CATCH_FLAVOUR_MASK) == PLMGR_CATCH_FLAVOUR_ARTICLE &&
        _links().messageArticle) {
        // The article gets the strength in whole percent, rounded down: 0.756 is sent as 75.
        _links().messageArticle(catchOwner, ARTICLE_MESSAGE_SWING, int(std::floor(100.0f * strength)));
    }
    const float g = _links().gachaInputRate ? _links().gachaInputRate() : Difficulty_GetGachaInputRate();
    gauge -= g * strength;
    if (gauge < 0.0f) {
        gauge = 0.0f;
    }
    // Adds the full amount even when the gauge hit zero on the way, so the two totals can exceed
    // what was drained.
    swingTotal[player] += g * strength;
    // A catch ends right here. An emptied push-down is ended by the next _pushDownStep, which
    // finds a ratio of 0.
    if (catching && gauge <= 0.0f) {
        ReleasePlayer(1);
    }
}

int CPlayerMgr::StartScriptPushDown(float frames, int kind) {
    if (catching || pushDown || pushAttack) {
        return 0;
    }
    // With a time of 0 or less there is no limit: the pressure curve does not run, and the gauge
    // moves only through swings.
    catchTimeTotal = catchTimeLeft = frames;
    // The context bits are replaced by the script's; the other bits of kind still decide what
    // happens at the end.
    catchKind = (kind & ~PLMGR_CATCH_CONTEXT_MASK) | PLMGR_CATCH_CONTEXT_SCRIPT;
    pushDown = 1;
    gaugeMax = 10.0f;
    // Starts half full, because the first step would end the push-down at once at either 0 or
    // gaugeMax.
    gauge = 5.0f;
    pushFactor = 1.0f;
    swingAccepted = 0;
    swingTotal[0] = swingTotal[1] = 0.0f;
    return 1;
}

// ---------------------------------------------------------------------------
// Hold and select modes

void CPlayerMgr::SetHoldMode(unsigned skippable) {
    holdOn = 1;
    holdSkippable = int32_t(skippable);
    for (CPlayer* p : players) {
        // Covers states 1 to 7, and the previous state is not kept. ResetHoldMode therefore sends
        // the players to the start state, not back to where they were.
        if (p && p->CheckPlayerGameMode(0)) {
            p->state = PLSTATE_HOLD;
        }
    }
}

void CPlayerMgr::ResetHoldMode() {
    holdOn = 0;
    holdSkippable = 0;
    for (CPlayer* p : players) {
        if (p && p->state == PLSTATE_HOLD) {
            p->state = PLSTATE_START;
        }
    }
}

void CPlayerMgr::SetSelectMode() {
    // Ends the hold first so that its flags do not stay set during the selection.
    if (holdOn) {
        ResetHoldMode();
    }
    selectOn = 1;
    for (CPlayer* p : players) {
        if (p && p->CheckPlayerGameMode(0)) {
            p->state = PLSTATE_SELECT;
        }
    }
}

void CPlayerMgr::ResetSelectMode() {
    selectOn = 0;
    for (CPlayer* p : players) {
        if (p && p->state == PLSTATE_SELECT) {
            p->state = PLSTATE_START;
        }
    }
}

void CPlayerMgr::ReleaseStageSpriteData() {
    for (CPlayer* p : players) {
        if (p) {
            delete p->stageSprite;
            // Cleared after the delete, so calling this again, or destroying the manager later,
            // does not delete an object twice.
            p->stageSprite = nullptr;
        }
    }
    delete stageSprite;
    stageSprite = nullptr;
    stageSpriteCount = 0;
}

// ---------------------------------------------------------------------------
// Per frame

void CPlayerMgr::Main() {
    // While paused nothing below runs, so timers, gauge and delayed sound all stand still.
    if (g_CPauseMgr.paused) {
        return;
    }
    const float dt = FrameRateMgr_GetScale();
    if (catching) {
        if (catchTimeTotal > 0.0f) {
            catchTimeLeft -= dt;
        }
        // The time counted down above does not end a catch by itself; only this link does.
        if (_links().isCatchEnd && _links().isCatchEnd()) {
            ReleasePlayer(0);
        }
    }
    if (pushDown) {
        _pushDownStep(dt);
    }
    // Comes after the push-down step, so an attack begun there is tested in the same frame. If no
    // attacker is counted by then, the attack is over at once.
    if (pushAttack) {
        _pushAttackStep();
    }
    if (thrown) {
        _throwStep(dt);
    }
    if (pushEndSoundOn) {
        pushEndSoundLeft -= dt;
        if (pushEndSoundLeft <= 0.0f) {
            _sePlay(SE_COMMON);
            pushEndSoundOn = 0;
        }
    }
    // Swings count from the frame after a catch or push-down began, so that
    // the gun movement of the moment of the grab does not count against it.
    if (catching || pushDown) {
        swingAccepted = 1;
    }
}

void CPlayerMgr::_pushDownStep(float dt) {
    pushFactor += PUSH_FACTOR_GROWTH * dt;
    if (catchTimeTotal > 0.0f) {
        catchTimeLeft -= dt;
    }
    // The swing flag is still 0 in the first frame, so the pressure starts together with the
    // swings.
    if (_context() == PLMGR_CATCH_CONTEXT_SCRIPT && catchTimeTotal > 0.0f && swingAccepted) {
        _pressureCurve();
    }
    const float r = GetPushDownRatio();
    if (r <= 0.0f) {
        _pushDownEscaped();
        return;
    }
    const int pushers = _links().countPushers ? _links().countPushers() : 0;
    // With nobody left pushing, the players are free whatever the gauge says. A script push-down
    // has no such pushers and ends by its gauge alone.
    if (pushers == 0 && _context() != PLMGR_CATCH_CONTEXT_SCRIPT) {
        _pushDownEscaped();
        return;
    }
    if (r >= 1.0f) {
        _pushDownOverwhelmed();
        return;
    }
    if (pCamCtrlMgr) {
        float length = 0.0f;
        const int on = pCamCtrlMgr->GetShakeParam(nullptr, &length, nullptr, nullptr);
        // Renews the endless shake with the current ratio, but leaves a finite one, such as that
        // of a hit, to finish first. At a ratio of 0.5 the amplitude is 0.3 and the roll 64.
        if (!on || length == -1.0f) {
            _shake(KfVectorPoint(0, 0, 0.6f * r), -1.0f, int(std::floor(128.0f * r)), 0, 0.0f);
        }
    }
}

void CPlayerMgr::_pressureCurve() {
    // An emptied gauge is left at 0, so that the pressure cannot undo an escape before
    // _pushDownStep sees it.
    if (!(gaugeMax > 0.0f) || !(gauge / gaugeMax > 0.0f)) {
        return;
    }
    // Runs from 0.5 at the start to 1.5 when the time is up, and on beyond that afterwards.
    const float p = 1.5f - catchTimeLeft / catchTimeTotal;
    // 16 turns of the curve over the push-down's time, in 65536 units per turn.
    const int angle = int(1048576.0f * p);
    // The mask keeps the angle within one turn. The absolute value makes two pushes of each turn,
    // 32 in all. At the start p = 0.5 is exactly 8 turns, so the pressure begins at zero.
    const float s = std::fabs(std::sin(float(angle & 0xFFFF) * (6.2831853f / 65536.0f)));
    if (catchTimeLeft > 0.0f) {
        int level = LEVEL_WITHOUT_GAME;
        if (!_isTutorial() && pGameMgr) {
            // Held to 0 to 15 to stay within the rows of the rate table.
            level = pGameMgr->level < 0 ? 0 : pGameMgr->level > 15 ? 15 : pGameMgr->level;
        }
        const float rate = difficulty_pushdown_gacha_event_rate[level];
        // The weak part of each push adds nothing, which leaves gaps in which swings gain ground.
        // At the peak, with rate and factor 1, a step adds 0.09.
        if (s >= 0.3f) {
            gauge += s * 0.09f * rate * pushFactor;
            if (gauge > gaugeMax) {
                gauge = gaugeMax;
            }
        }
        if (gauge >= gaugeMax) {
            // While time remains the gauge is kept just short of full, for example 9.99 of 10, so
            // the players cannot be overwhelmed early.
            gauge = gaugeMax - 0.01f * pushFactor;
        }
    } else {
        // With the time up each step adds at least 0.6, so even an almost empty gauge of 10 fills
        // within 17 steps.
        gauge += 0.4f * p * pushFactor;
        if (gauge > gaugeMax) {
            gauge = gaugeMax;
        }
    }
}

void CPlayerMgr::_pushDownEscaped() {
    pushDown = 0;
    if (_context() == PLMGR_CATCH_CONTEXT_ENEMY && _links().pushDownEnd) {
        _links().pushDownEnd(0);
    }
    _stopShake();
    // Only camera mode 5 is handed back; another mode belongs to something else by now.
    if (_camMode() == 5) {
        _camReturn();
    }
    if (GetPushDownRatio() <= 0.0f) {
        _sePlay(SE_COMMON);
        if (GetNowPlayer(0) != -1) {
            _streamStart(VOICE_CHANNEL, VOICE_ESCAPED);
        }
    }
    _endReport(1);
}

void CPlayerMgr::_pushDownOverwhelmed() {
    pushDown = 0;
    const int enemy = _context() == PLMGR_CATCH_CONTEXT_ENEMY;
    if (enemy && _links().pushDownEnd) {
        _links().pushDownEnd(1);
    }
    // Must come before the attack starts, since the attack sets a shake of its own that this would
    // wipe out.
    _stopShake();
    // Only an enemy's push-down leads to the attack. The others go straight to their damage or
    // report.
    if (enemy) {
        PushDownAttackPlayer(2);
    }
    _endReport(0);
}

void CPlayerMgr::_pushAttackStep() {
    const int attackers = _links().countPushAttackers ? _links().countPushAttackers() : 0;
    // The attack has no timer here and lasts as long as attackers are counted. Without the link
    // the count is 0, and it ends at the first step.
    if (attackers > 0) {
        return;
    }
    pushAttack = 0;
    const int mode = _camMode();
    if (mode == 6 || mode == 11) {
        _camReturn();
    }
}

void CPlayerMgr::_throwStep(float dt) {
    // The grace time runs down even while the lock below keeps the throw from ending.
    if (throwGrace) {
        throwGraceLeft -= dt;
        if (throwGraceLeft <= 0.0f) {
            throwGrace = 0;
            throwGraceLeft = 0.0f;
        }
    }
    if (_links().throwLock && _links().throwLock()) {
        return;
    }
    const int throwing = _links().countThrowing ? _links().countThrowing() : 0;
    const int mode = _camMode();
    // Over when nobody is throwing any more and the camera has left mode 11. Clearing thrown also
    // lifts the block in IsThrowShotDisable.
    if (throwing == 0 && mode != 11) {
        thrown = 0;
        if (mode == 7 || mode == 8) {
            _camReturn();
        }
    }
}
