// The event-script interpreter: stepping, flow control, scene changes with
// the 120-frame cross-fade, the fade overlay, clearing and fast-forward.
#include "game/app/evt_mgr.h"

#include <cstdio>

#include "game/io/gun_mgr.h"
#include "game/app/app_server.h"
#include "game/app/evt_cmd1.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/app/startup.h"
#include "game/enemies/enemy_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/hud/cs_player.h"
#include "game/hud/subtitle_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/blur_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_vector.h"
#include "graphics/varn/hy_system_varn.h"

CEvtMgr* pEvtMgr = nullptr;
int32_t Advertise_Finish_flag = 0;
int32_t Ending_Finish_flag = 0;
int32_t g_iEndingPattern = 0;

namespace {

// The real calls: the interpreter's own and those of the enemy, boss,
// background, stage-object, effect-player and screen-effect managers.
constexpr EvtLinks kOwnLinks = {
    .enemyKillZakoAll = evt_link::enemyKillZakoAll,
    .enemyDeleteVizovezoAll = evt_link::enemyDeleteVizovezoAll,
    .bossVanish = evt_link::bossVanish,
    .enemyKillBloodEffect = evt_link::enemyKillBloodEffect,
    .enemySetScriptHold = evt_link::enemySetScriptHold,
    .enemySetSceneReset = evt_link::enemySetSceneReset,
    .enemySetSceneStart = evt_link::enemySetSceneReset,
    .enemyStartCrossFade = EnemyMgr_StartCrossFade,
    .enemyFinishCrossFade = EnemyMgr_FinishCrossFade,
    .enemyKillEffectChildren = evt_link::enemyKillEffectChildren,
    .enemyExists = evt_link::enemyExists,
    .enemyActiveCount = EnemyMgr_GetNumActive,
    .enemyPressure = EnemyMgr_IsPressure,
    .enemyNearestDistance = evt_link::enemyNearestDistance,
    .bossStageStart = evt_link::bossStageStart,
    .bossStageGo = evt_link::bossStageGo,
    .bossStageExists = evt_link::bossStageExists,
    .bossStageEnded = evt_link::bossStageEnded,
    .bossStageKill = evt_link::bossStageKill,
    .bossStageMessage = evt_link::bossStageMessage,
    .bgSetClear = evt_link::bgSetClear,
    .bgAddModel = evt_link::bgAddModel,
    .bgClearVodozuvi = evt_link::bgClearVodozuvi,
    .bgDeleteVodozuviAll = evt_link::bgDeleteVodozuviAll,
    .bgSetSortKey = evt_link::bgSetSortKey,
    .bgStartCrossFade = evt_link::bgStartCrossFade,
    .bgFinishCrossFade = evt_link::bgFinishCrossFade,
    .articleKillAll = evt_link::articleKillAll,
    .articleStartCrossFade = ArticleMgr_StartCrossFade,
    .articleFinishCrossFade = ArticleMgr_FinishCrossFade,
    .acrCreate = evt_link::acrCreate,
    .acrKillAll = AcrPlyMgr_KillAcrPlayAll,
    .acrKillFromID = AcrPlyMgr_KillAcrPlayFromID,
    .acrSendMessage = evt_link::acrSendMessage,
    .acrIsEnd = AcrPlyMgr_IsEndTheID,
    .acrLoopNum = AcrPlyMgr_LoopNumTheID,
    .acrStartCrossFade = AcrPlyMgr_StartCrossFade,
    .acrFinishCrossFade = AcrPlyMgr_FinishCrossFade,
    .fogSet = EvtReal_FogSet,
    .fogOff = EvtReal_FogOff,
    .reflectIsReflect = EvtReal_ReflectIsReflect,
    .reflectSlotActive = EvtReal_ReflectSlotActive,
    .reflectStopSlot = EvtReal_ReflectStopSlot,
    .reflectSwitch = EvtReal_ReflectSwitch,
    .crossFadePass = EvtReal_CrossFadePass,
    .blurOff = EvtReal_BlurOff,
    .screenEffectsOff = ScreenEffects_Off,
    .movieIsPlay = EvtReal_MovieIsPlay,
};

constinit EvtLinks s_links = kOwnLinks;

// Commands one run may step through before it gives up for the frame: a
// loop without a wait (or a fast-forward through one) would otherwise never
// return.
constexpr int EVT_MAX_STEPS_PER_RUN = 100000;

bool isBranchOp(int32_t op) { return op == EVT_OP_SCENECHANGE || (op >= EVT_OP_IF && op <= EVT_OP_ENDIF); }

// Opcodes that end a fast-forward without running.
bool endsFastForward(int32_t op)
{
    return op == EVT_OP_END || op == EVT_OP_EXIT || op == EVT_OP_STAGECLEAR || op == EVT_OP_SCENECHANGE ||
           op == EVT_OP_NEXTSCENE || op == EVT_OP_STAGEEND;
}

bool jobsPending() { return g_pJobMgr && g_pJobMgr->GetTaken() != 0; }

void enemyHold(int on)
{
    if (s_links.enemySetScriptHold)
        s_links.enemySetScriptHold(on);
}

template <typename F>
void call(F f)
{
    if (f)
        f();
}

void crossFadePass(int on, float level) { (s_links.crossFadePass ? s_links.crossFadePass : EvtReal_CrossFadePass)(on, level); }

void blurOff() { (s_links.blurOff ? s_links.blurOff : EvtReal_BlurOff)(); }

}  // namespace

EvtLinks& EvtLinksGet() { return s_links; }

const EvtLinks& EvtLinksReal() { return kOwnLinks; }

void EvtLinks_Install(const EvtLinks* links) { s_links = links ? *links : kOwnLinks; }

// The cross-fade overlay on the cross-fade manager (the level is left alone
// when switching it off).
void EvtReal_CrossFadePass(int on, float level)
{
    if (pCrossFadeMgr) {
        pCrossFadeMgr->on = on;
        if (on)
            pCrossFadeMgr->level = level;
    }
}

// The motion-blur trail off at once.
void EvtReal_BlurOff()
{
    if (pBlurMgr) {
        pBlurMgr->level = 0.0f;
        pBlurMgr->targetLevel = 0.0f;
    }
}

void EvtReal_FogSet(float r, float g, float b, float nearZ, float farZ, int on, float frames)
{
    if (pFogMgr)
        pFogMgr->FogSet(r, g, b, nearZ, farZ, unsigned(on), frames);
}

void EvtReal_FogOff()
{
    if (pFogMgr)
        pFogMgr->FogOff();
}

int EvtReal_ReflectIsReflect() { return pReflectMgr && pReflectMgr->IsReflect(0, nullptr, nullptr, nullptr) ? 1 : 0; }

int EvtReal_ReflectSlotActive(int slot)
{
    return pReflectMgr && slot >= 0 && slot < REFLECT_PLANE_NUM && pReflectMgr->work[slot].active ? 1 : 0;
}

void EvtReal_ReflectStopSlot(int slot)
{
    if (!EvtReal_ReflectSlotActive(slot))
        return;
    CReflectMgr::REFLECT_WORK& w = pReflectMgr->work[slot];
    w.active = 0;
    EnvMgr_ClearRenderTex(w.layer);
    LightMgr_ResetEnvLight(w.layer);
}

static ReflectPlane _reflectPlane(const float* point, const float* normal)
{
    ReflectPlane plane;
    plane.point = KfVectorPoint(point[0], point[1], point[2]);
    plane.normal = KfVectorDirection(normal[0], normal[1], normal[2]);
    return plane;
}

void EvtReal_ReflectStart(const float* point, const float* normal, int a, int b, int c, int d, int e)
{
    if (pReflectMgr) {
        ReflectPlane plane = _reflectPlane(point, normal);
        pReflectMgr->StartReflect(&plane, a, b, c, d, e);
    }
}

void EvtReal_ReflectChange(const float* point, const float* normal, int a)
{
    if (pReflectMgr) {
        ReflectPlane plane = _reflectPlane(point, normal);
        pReflectMgr->ChangeReflectParam(&plane, a);
    }
}

void EvtReal_ReflectSwitch(int slot, int on)
{
    if (pReflectMgr && slot >= 0 && slot < REFLECT_PLANE_NUM)
        pReflectMgr->work[slot].follow = on;
}

int EvtReal_MovieIsPlay(int slot) { return pSfdMgr && pSfdMgr->IsPlay(slot) ? 1 : 0; }

// ---------------------------------------------------------------------------
// Context

void SEvtContext::Reset()
{
    state = 0;
    sceneKind = 0;
    current = nullptr;
    elapsed = 0.0f;
    waitTimer = EVT_TIMER_IDLE;
    countdown = EVT_TIMER_IDLE;
    stallTimer = EVT_TIMER_IDLE;
    skip = 0;
    loopMark = nullptr;
    for (SEvtLoopSound& s : loopSounds) {
        s.slot = -1;
        s.soundId = 0;
    }
    for (int32_t& a : multiArticle)
        a = 0;
    multiCount = 0;
    multiList = nullptr;
    for (int32_t& v : vars)
        v = EVT_VAR_UNSET;
}

// ---------------------------------------------------------------------------
// Creation

CEvtMgr::CEvtMgr(MlTask* parent)
    : MlTask(parent), run(&main), crossFading(0), crossFadeLeft(0.0f), fadeOn(0), fadeType(0), fadeLeft(0.0f),
      fadeTotal(0.0f), skipMode(0)
{
    main.Reset();
    crossFade.Reset();
    pEvtMgr = this;
    ExtraServerExecTimes = 0;
}

CEvtMgr::~CEvtMgr()
{
    ClearEventTable();
    if (pEvtMgr == this)
        pEvtMgr = nullptr;
    ExtraServerExecTimes = 0;
}

CEvtMgr* new_EvtMgr(MlTask* parent) { return new CEvtMgr(parent); }

void EvtMgr_ReportToScript(int value)
{
    if (pEvtMgr)
        pEvtMgr->run->vars[1] = value;
}

// ---------------------------------------------------------------------------
// Tables

int CEvtMgr::SetEventTable(int row, int table, int key)
{
    // A row or table outside the stored data is reported and leaves the
    // context without a script instead of reading past the tables.
    if (row < 0 || row >= EVT_EVENT_DATA_ROWS || table < 0 || table >= 1) {
        std::fprintf(stderr, "EvtMgr: no event table %d of row %d\n", table, row);
        run->current = nullptr;
        return 0;
    }
    const SEvtTable& t = g_EventData[row][table];
    run->current = t.script;
    for (int i = 0; i < t.indexCount; i++) {
        if (t.index[i].key == key) {
            run->current = t.script + t.index[i].offset;
            break;
        }
    }
    if (run == &main && pGunMgr)
        pGunMgr->demoRequest = ModeCtrl_GetCurrentMode() == 6 ? 1 : 0;
    return 1;
}

int CEvtMgr::SetExtraEventTable(int, int)
{
    const SEvtTable& t = g_ExtraEventData[0];
    run->current = t.script;
    for (int i = 0; i < t.indexCount; i++) {
        if (t.index[i].key == EVT_KEY_RESTART) {
            run->current = t.script + t.index[i].offset;
            break;
        }
    }
    GunMgr_ClearDemoFlag();
    return 1;
}

void CEvtMgr::StopLoopSounds(SEvtContext* ctx)
{
    for (SEvtLoopSound& s : ctx->loopSounds) {
        if (pSoundMgr && s.slot >= 0 && s.slot < SOUND_SE_SLOT_NUM && pSoundMgr->seSlotInUse[s.slot]) {
            gamelink::seStop(s.slot);
            pSoundMgr->ReleaseSeSlot(s.slot);
        }
        s.slot = -1;
    }
}

int CEvtMgr::ClearEventTable()
{
    EvtStageClear(this, run, true);
    if (pLightMgr) {
        pLightMgr->SetLightUniform1(0.0f, 0.0f, 0.0f, 0.0f);
        pLightMgr->SetLightUniform2(0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    }
    if (pShadowMgr) {
        pShadowMgr->Disable(0);
        pShadowMgr->Disable(1);
    }
    call(s_links.screenEffectsOff);
    return ClearEventTableScene(0);
}

int CEvtMgr::ClearEventTableScene(int flags)
{
    run->current = nullptr;
    run->elapsed = 0.0f;
    enemyHold(0);
    call(s_links.enemySetSceneReset);
    TelopMgr_KillTelopAll();
    call(s_links.bgSetClear);
    PlMgr_Init();
    STMgr_Clear();
    if (!(flags & 1))
        SWMgr_Init();
    return 1;
}

int EvtReflectSlotActive(int slot)
{
    return (s_links.reflectSlotActive ? s_links.reflectSlotActive : EvtReal_ReflectSlotActive)(slot);
}

void EvtReflectStopSlot(int slot) { (s_links.reflectStopSlot ? s_links.reflectStopSlot : EvtReal_ReflectStopSlot)(slot); }

void CEvtMgr::StartCrossFade()
{
    const bool reflecting = (s_links.reflectIsReflect ? s_links.reflectIsReflect : EvtReal_ReflectIsReflect)() != 0;
    if (reflecting && EvtReflectSlotActive(0))
        EvtReflectStopSlot(0);
    crossFadePass(1, 1.0f);
    blurOff();
    call(s_links.bgStartCrossFade);
    if (pCamCtrlMgr)
        pCamCtrlMgr->StartCrossFade();
    call(s_links.enemyStartCrossFade);
    call(s_links.articleStartCrossFade);
    TelopMgr_StartCrossFade();
    call(s_links.acrStartCrossFade);
    crossFade = main;
    crossFading = 1;
    crossFadeLeft = EVT_CROSS_FADE_FRAMES;
    main.elapsed = 0.0f;
}

// ---------------------------------------------------------------------------
// Scene change and stage end

int CEvtMgr::SceneChange(SEvtContext* ctx, const int32_t* cmd)
{
    const int32_t route = EvtArgIOr(cmd, 0, 0);
    const int32_t next = EvtArgIOr(cmd, 1, 0);
    const int32_t mode = EvtArgIOr(cmd, 2, 0);
    const int32_t flags = EvtArgc(cmd) >= 4 ? EvtArgI(cmd, 3) : 0;
    if ((route == 291 || route == 292 || route == 293) && route != ctx->vars[1])
        return EVT_NEXT;
    if (mode == 294) {
        ClearEventTableScene(flags & 255);
    } else {
        ctx->current = EvtNextCommand(cmd);
        StartCrossFade();
    }
    if (ctx->sceneKind == EVT_SCENE_STAGE) {
        int row = 0, table = 0;
        if (pGameMgr) {
            row = pGameMgr->eventRow;
            pGameMgr->eventTable = next;
            table = next;
        }
        SEvtContext* was = run;
        run = &main;
        SetEventTable(row, table, EVT_KEY_SCENE);
        run = was;
    }
    // The context goes on from its (new) current; none means it waits.
    return ctx->current ? EVT_GOTO : EVT_HALT;
}

int CEvtMgr::StageEnd(SEvtContext*)
{
    ClearEventTable();
    switch (run->sceneKind) {
    case EVT_SCENE_STOP:
        run->state = 1;
        break;
    case EVT_SCENE_ADVERTISE:
        run->state = 1;
        Advertise_Finish_flag = 1;
        break;
    case EVT_SCENE_ENDING:
        run->state = 1;
        Ending_Finish_flag = 1;
        break;
    default:
        break;
    }
    return EVT_HALT;
}

// ---------------------------------------------------------------------------
// Running

void CEvtMgr::_run(SEvtContext* ctx)
{
    for (int steps = 0; ctx->current; steps++) {
        if (steps >= EVT_MAX_STEPS_PER_RUN) {
            std::fprintf(stderr, "EvtMgr: %d commands without a wait; the run stops for this frame\n", steps);
            return;
        }
        const int32_t* cmd = ctx->current;
        const int32_t op = cmd[0];
        if (ctx->skip && !isBranchOp(op)) {
            ctx->current = EvtNextCommand(cmd);
            continue;
        }
        if (skipMode && endsFastForward(op))
            return;
        int result = EVT_NEXT;
        if (op >= 0 && op < EVT_OPCODE_NUM && g_EvtCommandTable[op])
            result = g_EvtCommandTable[op](this, ctx, cmd);
        if (skipMode && op == EVT_OP_HOLDMODEOFF)
            return;
        switch (result) {
        case EVT_NEXT:
            ctx->current = EvtNextCommand(cmd);
            break;
        case EVT_GOTO:
            break;
        case EVT_WAIT:
        case EVT_HALT:
        default:
            return;
        }
    }
}

void CEvtMgr::MainProc()
{
    SEvtContext* ctx = run;
    if (ctx->state == 1)
        return;
    if (ctx->countdown != EVT_TIMER_IDLE) {
        ctx->countdown -= FrameRateMgr_GetScale();
        if (ctx->countdown <= 0.0f) {
            enemyHold(0);
            ctx->countdown = EVT_TIMER_IDLE;
        }
    }
    _run(ctx);
}

int CEvtMgr::EventSkip()
{
    if (crossFading || !run->current || jobsPending())
        return 0;
    if (run->countdown != EVT_TIMER_IDLE) {
        enemyHold(0);
        run->countdown = EVT_TIMER_IDLE;
    }
    skipMode = 1;
    _run(run);
    skipMode = 0;
    STMgr_Clear();
    gamelink::streamStop(1);
    return 1;
}

void CEvtMgr::_crossFadeSide(bool on)
{
    run = on ? &crossFade : &main;
    if (pCamCtrlMgr) {
        pCamCtrlMgr->currentWork = &pCamCtrlMgr->work[on ? 1 : 0];
        pCamCtrlMgr->currentCamera = on ? pCamCtrlMgr->crossFadeCamera : pCamCtrlMgr->mainCamera;
    }
}

void CEvtMgr::Pre()
{
    if (g_CPauseMgr.paused)
        return;
    const float scale = FrameRateMgr_GetScale();
    main.elapsed += scale;
    if (pCamCtrlMgr)
        pCamCtrlMgr->ExecCamMotionFrame();
    if (crossFading) {
        _crossFadeSide(true);
        crossFade.elapsed += scale;
        if (pCamCtrlMgr)
            pCamCtrlMgr->ExecCamMotionFrame();
        _crossFadeSide(false);
    }
}

void CEvtMgr::Main()
{
    if (g_CPauseMgr.paused)
        return;
    const float scale = FrameRateMgr_GetScale();
    MainProc();
    if (crossFading) {
        _crossFadeSide(true);
        MainProc();
        _crossFadeSide(false);
        crossFadePass(1, crossFadeLeft / EVT_CROSS_FADE_FRAMES);
        crossFadeLeft -= scale;
        if (crossFadeLeft <= 0.0f) {
            crossFadePass(0, 0.0f);
            call(s_links.bgFinishCrossFade);
            call(s_links.enemyFinishCrossFade);
            call(s_links.articleFinishCrossFade);
            TelopMgr_FinishCrossFade();
            call(s_links.acrFinishCrossFade);
            if (pCamCtrlMgr)
                pCamCtrlMgr->crossFadeOn = 0;
            crossFading = 0;
        }
    }
    fadeLeft -= scale;
    if (fadeLeft < 0.0f) {
        fadeLeft = 0.0f;
        if (fadeType == EVT_FADE_BLACK_IN || fadeType == EVT_FADE_WHITE_IN)
            fadeOn = 0;
    }
}

// ---------------------------------------------------------------------------
// Fade overlay

void CEvtMgr::StartFade(int type, int frames)
{
    fadeOn = 1;
    fadeType = type;
    fadeTotal = float(frames);
    fadeLeft = float(frames);
    if (skipMode) {
        if (type == EVT_FADE_BLACK_IN || type == EVT_FADE_WHITE_IN)
            fadeOn = 0;
        else
            fadeLeft = 0.0f;
    }
}

uint32_t CEvtMgr::FadeColor() const
{
    if (!fadeOn)
        return 0;
    const float t = fadeTotal != 0.0f ? fadeLeft / fadeTotal : 1.0f;
    uint32_t alpha = 0, grey = 255;
    switch (fadeType) {
    case EVT_FADE_BLACK_OUT: alpha = uint8_t(int((1.0f - t) * 255.0f)); grey = 0; break;
    case EVT_FADE_BLACK_IN: alpha = uint8_t(int(t * 255.0f)); grey = 0; break;
    case EVT_FADE_WHITE_OUT: alpha = uint8_t(int((1.0f - t) * 255.0f)); break;
    case EVT_FADE_WHITE_IN: alpha = uint8_t(int(t * 255.0f)); break;
    default: break;
    }
    return alpha * 16777216u + grey * 65793u;
}

void CEvtMgr::Draw()
{
    if (g_CPauseMgr.paused || !fadeOn)
        return;
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(EVT_FADE_LAYER))
        return;
    // The whole screen of the layer, whatever its size.
    float w = 0.0f, h = 0.0f;
    CsScreenSize(g_EnvMgr->SetEnv(EVT_FADE_LAYER), &w, &h);
    const uint32_t color = FadeColor();
    const KfPolygonVertex v[4] = {
        {0.0f, 0.0f, -1.51f, color}, {w, 0.0f, -1.51f, color}, {0.0f, h, -1.51f, color}, {w, h, -1.51f, color}};
    KfMatrixNNGL identity;
    for (int i = 0; i < 16; i++)
        identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    HyPrimitiveBegin();
    HyPrimitiveSetType(4, 1);
    HyPrimitiveSetPolygonVertex(v, 4, 4, &identity);
    HyPrimitiveEnd();
}
