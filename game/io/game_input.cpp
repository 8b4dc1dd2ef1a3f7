/*
 * Turns cabinet switches, gun channels and development devices into the presses and aim positions
 * the game asks for. CGameInput::Main refreshes one shared record per call, smooths the aim,
 * drives the lamps and books presses. The Input_ queries go through the current source of
 * g_InputMgr, which answers from that record or from g_Mouse and g_pPads. The cabinet source
 * answers 0 until new_GameInput has published the task, and the development devices need PadInit
 * first and PadUpdate each frame. Game state is reached through the InputGame table, so it can be
 * swapped as a whole.
 */
#include "game/io/game_input.h"

#include <cmath>

#include "cabinet/input/iz_mouse.h"
#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/startup.h"
#include "game/hud/cs_player.h"
#include "game/io/credit_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "game/render/env_mgr.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"

CGameInput* g_pGameInput = nullptr;
// Indexed by the LAMP_TIMER_ values. The timers are global, so they outlive the input task and are
// cleared only by LampCtrl.
float g_GameInputLampTimer[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// The constructor only allocates its own sources, so it does not depend on the order in which
// other globals are initialised.
CInputMgr g_InputMgr;
CMouseMgr g_Mouse = {};
IzPad* g_pPads[2] = {nullptr, nullptr};
// Updates left until the pads are created anew; 0 or less means none is pending.
int32_t g_iPadsRecleateDelay = -1;
namespace {

HyEnv* _layer(int n) { return g_EnvMgr ? g_EnvMgr->GetEnv(n) : nullptr; }
int _enableRender(int n) { return g_EnvMgr ? g_EnvMgr->IsEnableRender(n) : 0; }

}  // namespace

constexpr InputGameLinks InputGameBase = {
    .gameMgrExists = inputgame_link::gameMgrExists,
    .isInGame = GmMgr_IsInGame,
    .gameState = inputgame_link::gameState,
    .isUseGun = GmMgr_IsUseGun,
    .gameNo = inputgame_link::gameNo,
    .lastBossPhase = inputgame_link::lastBossPhase,
    .miniGameTimeLeft = inputgame_link::miniGameTimeLeft,
    .getContinue = inputgame_link::getContinue,
    .joinPending = inputgame_link::joinPending,
    .setStartRefused = inputgame_link::setStartRefused,
    .playerSendMessage = inputgame_link::playerSendMessage,
    .createAdvertiseAnimation = inputgame_link::createAdvertiseAnimation,
    .getLayer = _layer,
    .isEnableRender = _enableRender,
};
const InputGameLinks* InputGame = &InputGameBase;

// Any of A or C; B; L; R; the four directions, each also from the high word.
const IzPadVkConfig Pad_VK_Config[] = {
    {0x50, 0x0, 1u << 24, 0}, {0x20, 0x0, 1u << 25, 0}, {0x400, 0x500, 1u << 26, 0},
    {0x800, 0xA00, 1u << 27, 0}, {0x1, 0x1, 1u << 28, 0}, {0x2, 0x2, 1u << 29, 0},
    {0x4, 0x4, 1u << 30, 0}, {0x8, 0x8, 1u << 31, 0}, {0, 0, 0, 0},
};

enum { BONUS_GAME_STATE = 13, LAST_BOSS_GAME = 29, LAST_BOSS_BOTH_RULES_PHASE = 4 };
constexpr float LAMP_HOLD_FRAMES = 20.0f;
constexpr float IDP_BLINK_FRAMES = 600.0f;
// A continue is open while its countdown is above this.
constexpr float CONTINUE_OPEN_COUNT = 180.0f;

// ---------------------------------------------------------------------------
// Game-manager links

int InputGame_HasGameMgr() { return InputGame && InputGame->gameMgrExists && InputGame->gameMgrExists(); }

// Both must be tested first, since two waiting players would otherwise be reported as player 1
// alone.
int GetNowPlayerCode(int p1, int p2)
{
    if (p1 && p2)
        return 2;
    if (p1)
        return 0;
    if (p2)
        return 1;
    return -1;
}

int InputGame_ContinueCode()
{
    GameContinueState c = {};
    if (!InputGame_HasGameMgr() || !InputGame->getContinue || !InputGame->getContinue(&c))
        return -1;
    // An open shared continue decides alone: if its player byte is neither 0 nor 1 the answer is
    // -1, and the players' own continues are not consulted. A countdown of exactly 180 already
    // counts as closed.
    if (c.sharedActive && c.sharedCountdown > CONTINUE_OPEN_COUNT)
        return c.sharedPlayer == 0 || c.sharedPlayer == 1 ? c.sharedPlayer : -1;
    return GetNowPlayerCode(c.active[0] && c.countdown[0] > CONTINUE_OPEN_COUNT,
                            c.active[1] && c.countdown[1] > CONTINUE_OPEN_COUNT);
}

int InputGame_CostIndex(int player)
{
    // Code 2 stands for both players, so it matches either of them; -1 matches neither.
    const int code = InputGame_ContinueCode();
    return code == player || code == 2 ? 1 : 0;
}

// Calls a link only when a game manager exists and the member is set. The fallback 0 then fails
// comparisons such as the one with BONUS_GAME_STATE.
static int _gm(int (*fn)()) { return InputGame_HasGameMgr() && fn ? fn() : 0; }

// ---------------------------------------------------------------------------
// Reading the cabinet

static void _edges(uint8_t out[3], const JVS_SWITCH& sw, uint8_t bit)
{
    // Order and values follow the record: pressed, held, released, each reduced to 0 or 1. A held
    // 0x80 is therefore stored as 1, not 128.
    out[0] = (sw.pressed & bit) ? 1 : 0;
    out[1] = (sw.current & bit) ? 1 : 0;
    out[2] = (sw.released & bit) ? 1 : 0;
}

// Player 0 uses analog channels 0 and 1, player 1 channels 2 and 3. The return value becomes the
// aimValid flag, which decides whether Main updates the smoothed position.
static uint8_t _readGun(const JVS_SWITCH& sw, const JVS_NODE* node, int player, uint8_t pos[2])
{
    if (sw.current & 0x01)
        return 0;  // off screen: the position is kept
    GunAdjustValueType adjust = GunMgr_GetAdjust(player)->position;
    unsigned char x, y;
    int ok = GetAdjstGunPos(&x, &y, node->analog[2 * player].current, node->analog[2 * player + 1].current, &adjust,
                            0);
    pos[0] = x;
    pos[1] = y;
    return ok ? 1 : 0;
}

void InputGetJvs(CmwInputInfo& info)
{
    JVS_NODE* node = pJvsMgr ? pJvsMgr->GetNodeDataPtr(0) : nullptr;
    if (!node)
        return;
    // The first index is the player. Bit 0x04 of player 1's byte is player 2's pedal and bit 0x08
    // is player 1's own.
    const JVS_SWITCH& s1 = node->plSw[0][0];
    const JVS_SWITCH& s2 = node->plSw[1][0];
    // Both pedals are wired to player 1's switch byte.
    _edges(info.pedal2, s1, 0x04);
    _edges(info.pedal1, s1, 0x08);
    _edges(info.start1, s1, 0x80);
    _edges(info.start2, s2, 0x80);
    _edges(info.trigger1, s1, 0x02);
    _edges(info.trigger2, s2, 0x02);
    info.aimValid1 = _readGun(s1, node, 0, info.pos[0]);
    info.aimValid2 = _readGun(s2, node, 1, info.pos[1]);
    info.trailing[0] = 0;
    info.trailing[1] = 0;
}

// x = 0x40 and y = 0x80 pack to 0x8040; Main unpacks with & 0xFF and >> 8.
static uint16_t _packPos(const uint8_t pos[2]) { return uint16_t(pos[0] | (pos[1] << 8)); }

// ---------------------------------------------------------------------------
// The game input task

CGameInput::CGameInput(MlTask* parent) : MlTask(parent), inputEnabled(1), info() {}

CGameInput::~CGameInput()
{
    // A newer task may already have been published, and destroying an older one must not unpublish
    // it.
    if (g_pGameInput == this)
        g_pGameInput = nullptr;
}

// Seeding the history keeps the aim from gliding in from the corner. With a first x of 100, the
// average in Main starts at (100 + 3 * 100) / 4 = 100; from an empty history it would start at 25.
CGameInput* new_GameInput(MlTask* parent)
{
    CGameInput* task = new CGameInput(parent);
    g_pGameInput = task;
    InputGetJvs(task->info);
    for (int p = 0; p < 2; p++) {
        for (int k = 0; k < 3; k++)
            task->info.history[k][p] = _packPos(task->info.pos[p]);
        task->info.smooth[p][0] = task->info.pos[p][0];
        task->info.smooth[p][1] = task->info.pos[p][1];
    }
    return task;
}

MlTask* GameInput_NewTask(MlTask* parent) { return new_GameInput(parent); }

// The order matters: read the record, average it against the old history, then shift the history.
// With x now 100 and a history of 96, 92 and 88, the smoothed x is 376 / 4 = 94. Shifting first
// would count the new sample twice and drop the oldest.
void CGameInput::Main()
{
    InputGetJvs(info);
    const uint8_t valid[2] = {info.aimValid1, info.aimValid2};
    for (int p = 0; p < 2; p++) {
        // With the gun off screen the smoothed position holds its last value.
        if (!valid[p])
            continue;
        float sx = info.pos[p][0], sy = info.pos[p][1];
        for (int k = 0; k < 3; k++) {
            sx += float(info.history[k][p] & 0xFF);
            sy += float(info.history[k][p] >> 8);
        }
        info.smooth[p][0] = sx * 0.25f;
        info.smooth[p][1] = sy * 0.25f;
    }
    for (int p = 0; p < 2; p++) {
        // Copied from the oldest end so that no entry is overwritten before it moves on. This also
        // runs for an invalid aim, so the history fills with the kept position.
        info.history[2][p] = info.history[1][p];
        info.history[1][p] = info.history[0][p];
        info.history[0][p] = _packPos(info.pos[p]);
    }
    LampCtrl();

    CInputBase* source = g_InputMgr.GetCurrent();
    for (int p = 0; p < 2; p++) {
        // Asks the source rather than the record, so mouse and pad presses are booked too while
        // that source is current. IsEnable comes first because it also rejects a null source.
        if (g_InputMgr.IsEnable(source) && source->GunPress((signed char)p) && pConfigMgr)
            pConfigMgr->SetBookPlGunTriggerPress(p);
    }
    for (int p = 0; p < 2; p++) {
        if (g_InputMgr.IsEnable(source) && source->PedalPress((signed char)p) && pConfigMgr &&
            pConfigMgr->bookkeeping)
            pConfigMgr->bookkeeping->player[p].pedalPresses++;
    }
    // Without an override, a source put into current lasts only until this point. Setting
    // override_ does not select a source; it only stops this reset, so current must be set as
    // well.
    if (!g_InputMgr.override_)
        g_InputMgr.current = g_InputMgr.jvs;
}

static void _changePedalMode(int mode)
{
    // LampCtrl asks on repeated calls, so the change is passed on only when the mode differs.
    if (CPedalLampMgr::m_pPedalLampMgr && CPedalLampMgr::m_Mode != mode)
        CPedalLampMgr::ChangeMode(mode);
}

static void _changePanelMode(int mode)
{
    if (CPanelMgr::m_pPanelMgr && CPanelMgr::m_Mode != mode)
        CPanelMgr::ChangeMode(mode);
}

// Both timers above 0: both; one: that player's; none: 0.
static int _lampMode(float t1, float t2, int both, int only1, int only2)
{
    if (t1 > 0.0f && t2 > 0.0f)
        return both;
    if (t1 > 0.0f)
        return only1;
    if (t2 > 0.0f)
        return only2;
    return 0;
}

// Runs off the record that Main has just read. Outside a game or the bonus state it returns
// without touching lamps or timers, leaving the lamp modes to whoever set them.
void CGameInput::LampCtrl()
{
    if (!InputGame_HasGameMgr())
        return;
    const int running = _gm(InputGame->isInGame) || _gm(InputGame->gameState) == BONUS_GAME_STATE;
    if (!running)
        return;
    float* timer = g_GameInputLampTimer;
    // The timers are cleared along with the lamps, so a press from before the lock cannot light a
    // lamp once input is accepted again.
    if (!inputEnabled) {
        for (int i = 0; i < 4; i++)
            timer[i] = 0.0f;
        _changePedalMode(0);
        _changePanelMode(0);
        CPanelMgr::m_IdpPanelMode = 0;
        CPanelMgr::m_IdpCounter = 0.0f;
        return;
    }
    if (pCreditMgr) {
        if (pCreditMgr->inPlay[0]) {
            // The pedal tests the held byte, so its lamp stays lit while the pedal is down. The
            // trigger tests the pressed byte, so holding it lets the lamp go out after one hold
            // time.
            if (info.pedal1[1])
                timer[LAMP_TIMER_PEDAL1] = LAMP_HOLD_FRAMES;
            if (info.trigger1[0])
                timer[LAMP_TIMER_GUN1] = LAMP_HOLD_FRAMES;
        }
        if (pCreditMgr->inPlay[1]) {
            if (info.pedal2[1])
                timer[LAMP_TIMER_PEDAL2] = LAMP_HOLD_FRAMES;
            if (info.trigger2[0])
                timer[LAMP_TIMER_GUN2] = LAMP_HOLD_FRAMES;
        }
    }
    const int useGun = _gm(InputGame->isUseGun);
    const int lastBossBoth =
        _gm(InputGame->gameNo) == LAST_BOSS_GAME && _gm(InputGame->lastBossPhase) == LAST_BOSS_BOTH_RULES_PHASE;
    // Gun games leave the pedal lamps alone, except in the last boss phase that uses both. The
    // mode arguments are both, player 1, player 2, so player 1 alone is 3 and player 2 alone is 2.
    if (!useGun || lastBossBoth)
        _changePedalMode(_lampMode(timer[LAMP_TIMER_PEDAL1], timer[LAMP_TIMER_PEDAL2], 1, 3, 2));
    if (useGun)
        _changePanelMode(_lampMode(timer[LAMP_TIMER_GUN1], timer[LAMP_TIMER_GUN2], 7, 21, 22));
    float left = 0.0f;
    // Testing for mode 2 first makes this fire once on entry; otherwise the counter would be reset
    // on each call. Both ends of the range, 0 and 600, are included.
    if (CPanelMgr::m_IdpPanelMode != 2 && InputGame->miniGameTimeLeft && InputGame->miniGameTimeLeft(&left) &&
        left >= 0.0f && left <= IDP_BLINK_FRAMES) {
        CPanelMgr::m_IdpPanelMode = 2;
        CPanelMgr::m_IdpCounter = 0.0f;
    }
    // The timers drop after the lamp modes are chosen. At scale 1 a single press lights the lamp
    // for 20 calls, at scale 2 for 10. A timer may end slightly below 0, which the tests for above
    // 0 treat as expired.
    const float scale = FrameRateMgr_GetScale();
    for (int i = 0; i < 4; i++) {
        if (timer[i] > 0.0f)
            timer[i] -= scale;
    }
}

// ---------------------------------------------------------------------------
// Sources

static const CmwInputInfo* _record(signed char player)
{
    // Null for a player other than 0 or 1, which lets the queries below use p as a plain choice
    // between the two players.
    return g_pGameInput && (player == 0 || player == 1) ? &g_pGameInput->info : nullptr;
}

int CInputJvs::StartPress(signed char p) { auto r = _record(p); return r ? (p ? r->start2 : r->start1)[0] : 0; }
int CInputJvs::StartOn(signed char p) { auto r = _record(p); return r ? (p ? r->start2 : r->start1)[1] : 0; }
int CInputJvs::StartRelease(signed char p) { auto r = _record(p); return r ? (p ? r->start2 : r->start1)[2] : 0; }
int CInputJvs::GunPress(signed char p) { auto r = _record(p); return r ? (p ? r->trigger2 : r->trigger1)[0] : 0; }
int CInputJvs::GunOn(signed char p) { auto r = _record(p); return r ? (p ? r->trigger2 : r->trigger1)[1] : 0; }
int CInputJvs::GunRelease(signed char p) { auto r = _record(p); return r ? (p ? r->trigger2 : r->trigger1)[2] : 0; }
int CInputJvs::PedalPress(signed char p) { auto r = _record(p); return r ? (p ? r->pedal2 : r->pedal1)[0] : 0; }
int CInputJvs::PedalOn(signed char p) { auto r = _record(p); return r ? (p ? r->pedal2 : r->pedal1)[1] : 0; }
int CInputJvs::PedalRelease(signed char p) { auto r = _record(p); return r ? (p ? r->pedal2 : r->pedal1)[2] : 0; }

void CInputJvs::GetPosition(signed char player, KfVectorNNGL* out)
{
    const CmwInputInfo* r = _record(player);
    if (!r || !out)
        return;
    // The averaged aim moves in quarter steps, so it is floored to whole gun units before
    // conversion: 94.75 becomes 94. Without a record, out keeps what the caller put there.
    CsGunToLayout(std::floor(r->smooth[int(player)][0]), std::floor(r->smooth[int(player)][1]), &out->x, &out->y);
}

// edge: 0 pressed, 1 held, 2 released.
int CInputMouse::_mouse(signed char player, int edge, uint8_t mask) const
{
    (void)player;
    const uint8_t bits = edge == 0 ? g_Mouse.pressed : edge == 1 ? g_Mouse.held : g_Mouse.released;
    return bits & mask;
}

int CInputMouse::_pad(signed char player, int edge, uint64_t key) const
{
    (void)player;
    // Player 1 of this source plays on the first pad; the second pad is not consulted.
    const IzPad* pad = g_pPads[0];
    if (!pad)
        return 0;
    const uint64_t word = edge == 0 ? pad->m_pressed : edge == 1 ? pad->m_current : pad->m_released;
    // Reduced to 1 or 0 because the key mask is 64 bits wide and its high bits would be lost in an
    // int.
    return (word & key) ? 1 : 0;
}

// Writes one query per use: player 0 goes to the mouse mask, player 1 to the pad key, and another
// player gets 0.
#define MOUSE_SOURCE_QUERY(name, edge, mouseMask, padKey)                 \
    int CInputMouse::name(signed char player)                             \
    {                                                                     \
        if (player == 0)                                                  \
            return _mouse(player, edge, mouseMask);                       \
        if (player == 1)                                                  \
            return _pad(player, edge, padKey);                            \
        return 0;                                                         \
    }
// Edge and masks must match _mouse and _pad: 0, 1, 2 select pressed, held, released. Start pairs
// with mouse bit 4 and pad C, gun with 1 and Y, pedal with 2 and B.
MOUSE_SOURCE_QUERY(StartPress, 0, 4, IZ_PAD_C)
MOUSE_SOURCE_QUERY(StartOn, 1, 4, IZ_PAD_C)
MOUSE_SOURCE_QUERY(StartRelease, 2, 4, IZ_PAD_C)
MOUSE_SOURCE_QUERY(GunPress, 0, 1, IZ_PAD_Y)
MOUSE_SOURCE_QUERY(GunOn, 1, 1, IZ_PAD_Y)
MOUSE_SOURCE_QUERY(GunRelease, 2, 1, IZ_PAD_Y)
MOUSE_SOURCE_QUERY(PedalPress, 0, 2, IZ_PAD_B)
MOUSE_SOURCE_QUERY(PedalOn, 1, 2, IZ_PAD_B)
MOUSE_SOURCE_QUERY(PedalRelease, 2, 2, IZ_PAD_B)
#undef MOUSE_SOURCE_QUERY

void CInputMouse::GetPosition(signed char player, KfVectorNNGL* out)
{
    if (!out)
        return;
    // Screen pixels, given in the interface layout as every source's are.
    if (player == 0) {
        // The mouse position is in game screen pixels, so it is scaled by that size. The cursor of
        // the other player is scaled by the gun manager's own screen size instead.
        const SCREEN_SIZE& row = GetCurrentScreenSize();
        CsScreenToLayout(g_Mouse.position.x, g_Mouse.position.y, float(row.gameWidth), float(row.gameHeight), &out->x,
                         &out->y);
    } else if (pGunMgr) {
        unsigned w = 0, h = 0;
        GunMgr_GetScreenSize(&w, &h);
        CsScreenToLayout(float(pGunMgr->cursorX), float(pGunMgr->cursorY), float(w), float(h), &out->x, &out->y);
    }
}

// Members are initialised in declaration order, so current can take jvs only because jvs is
// declared before it.
CInputMgr::CInputMgr()
    : mouse(new CInputMouse()), jvs(new CInputJvs()), autoPlay(new CInputAutoPlay()), current(jvs),
      override_(nullptr), word(0)
{
}

// The manager owns its three sources. current merely points at a source and override_ is not
// deleted here, so a source of another origin must be freed by its owner.
CInputMgr::~CInputMgr()
{
    delete mouse;
    delete jvs;
    delete autoPlay;
    current = nullptr;
}

int CInputMgr::IsEnable(CInputBase* source) const
{
    // Null counts as disabled, so callers can pass GetCurrent() unchecked.
    if (!source)
        return 0;
    return source == autoPlay || source->IsEnable();
}

// ---------------------------------------------------------------------------
// Queries

int Input_GunPressSub(signed char player)
{
    CInputBase* s = g_InputMgr.GetCurrent();
    return g_InputMgr.IsEnable(s) ? s->GunPress(player) : 0;
}

int Input_PedalPressSub(signed char player)
{
    CInputBase* s = g_InputMgr.GetCurrent();
    return g_InputMgr.IsEnable(s) ? s->PedalPress(player) : 0;
}

// Stricter than the two press queries above, which ask the source without looking at inputEnabled
// or inPlay. The second argument is ignored.
int Input_PedalRelease(signed char player, signed char)
{
    if (!g_pGameInput || !g_pGameInput->inputEnabled || !pCreditMgr)
        return 0;
    if (player != 0 && player != 1)
        return 0;
    if (!pCreditMgr->inPlay[int(player)])
        return 0;
    CInputBase* s = g_InputMgr.GetCurrent();
    return g_InputMgr.IsEnable(s) ? s->PedalRelease(player) : 0;
}

// The current source's position; false while the source is disabled.
static bool _sourcePosition(signed char player, KfVectorNNGL* v)
{
    CInputBase* s = g_InputMgr.GetCurrent();
    if (!g_InputMgr.IsEnable(s))
        return false;
    // A source may leave the vector unwritten, as automatic play does, so it is initialised first.
    // The call still answers true in that case.
    v->Init();
    s->GetPosition(player, v);
    return true;
}

void Input_GetTargetPos(signed char player, int* x, int* y)
{
    KfVectorNNGL v;
    if (!_sourcePosition(player, &v))
        return;
    if (x)
        *x = int(v.x);
    if (y)
        *y = int(v.y);
}

void Input_GetTargetPos(signed char player, float* x, float* y)
{
    KfVectorNNGL v;
    if (!_sourcePosition(player, &v))
        return;
    // The position is in the interface layout: the fractions are of that frame.
    float fx = 0.0f, fy = 0.0f;
    // A target screen of 1 by 1 turns the conversion into fractions: x = 680 in the 1360 wide
    // layout gives 0.5.
    CsLayoutToScreen(v.x, v.y, 1.0f, 1.0f, &fx, &fy);
    if (x)
        *x = fx;
    if (y)
        *y = fy;
}

// Builds the ray in view space from the aim point, then optionally rotates it into the world.
// cameraPosition is written before the other checks, so it may have changed even when the answer
// is 0. The two unnamed vectors are not written.
int Input_GetTarget(signed char player, int layer, int camera, KfVectorNNGL* cameraPosition,
                    KfVectorNNGL* worldDirection, KfVectorNNGL*, KfVectorNNGL*, KfVectorNNGL* viewDirection)
{
    if (cameraPosition && (!pCamCtrlMgr || !pCamCtrlMgr->GetCamPosition(cameraPosition)))
        return 0;
    // A layer, camera or screen out of range or missing answers 0 rather
    // than reading through a null pointer.
    if (layer >= 25 || camera < 0 || camera > 17)
        return 0;
    HyEnv* env = layer < 0 ? _hy_env_current
                           : (InputGame && InputGame->getLayer ? InputGame->getLayer(layer) : nullptr);
    HyCamera* cam = nullptr;
    HyScreen* screen = nullptr;
    // Camera 0 needs the layer's environment. Cameras 1 to 17 do without it, and the size below
    // then falls back to the game screen.
    if (camera == 0) {
        cam = env ? env->m_camera : nullptr;
        screen = env ? env->m_screen : nullptr;
    } else if (g_CamMgr) {
        cam = g_CamMgr->GetCamera(camera);
        screen = g_CamMgr->GetScreen(camera);  // slot 18 + camera
    }
    if (!cam || !screen)
        return 0;
    float cx = 0.0f, cy = 0.0f;
    screen->GetCenter(&cx, &cy);
    const int fovy = cam->GetNNFovy();
    const float aspect = cam->GetNNAspect();
    float w, h;
    if (env && env->m_screen) {
        w = float(int(env->m_screen->GetWidth()));
        h = float(int(env->m_screen->GetHeight()));
    } else {
        const SCREEN_SIZE& row = GetCurrentScreenSize();
        w = float(row.gameWidth);
        h = float(row.gameHeight);
    }
    // Input_GetTargetPos leaves these alone while the source is disabled, and the ray then goes
    // through the screen's 0, 0 corner.
    float fx = 0.0f, fy = 0.0f;
    Input_GetTargetPos(player, &fx, &fy);
    const float sx = fx * w, sy = fy * h;
    // Corrects x when the screen's shape differs from the camera's aspect. A 16:9 screen with a
    // 4:3 camera gives k = 1.333, so an offset of 400 pixels counts as 300; equal shapes give 1.
    const float k = (w / h) / aspect;
    const float f = nnGetScreenFocusScale();
    const int half = fovy / 2;
    const float tanHalf = nnSin(half) / nnCos(half);
    KfVectorNNGL d;
    d.x = (sx - cx) / k;
    d.y = cy - sy;
    // The distance, in pixels, at which the view height fills the vertical field of view. With h =
    // 768, a 90 degree field and f = 1 it is -384, so a point 384 above the centre lies at 45
    // degrees. The view looks along negative z, and y is flipped above because screen y grows
    // downwards.
    d.z = -h / (tanHalf * f * 2.0f);
    d.w = 1.0f;
    KfNormalizeVector(&d, &d);
    // Set again so that w is 1 whatever the normalisation made of it; the vector is passed to
    // KfCalcPoint as a point below.
    d.w = 1.0f;
    if (worldDirection) {
        if (!pCamCtrlMgr || !pCamCtrlMgr->currentCamera)
            return 0;
        KfMatrixNNGL m;
        pCamCtrlMgr->currentCamera->GetMatrix(&m);
        // The translation is cleared before inverting, so the result only turns the direction.
        // Otherwise the camera's place in the world would be added to it.
        KfUnitMatrixTranslation(&m);
        nnInvertMatrix(&m, &m);
        KfCalcPoint(worldDirection, &m, &d);
    }
    if (viewDirection)
        *viewDirection = d;
    return 1;
}

// ---------------------------------------------------------------------------
// Development inputs

void CMouseMgr::Init()
{
    // Replaces client without freeing an earlier one, so a second Init must be preceded by Exit.
    client = new IzMouse();
    onScreen = 0;
    position.Init();
    previous.Init();
    difference.Init();
    position.x = position.y = position.z = 0.0f;
    previous = position;
    difference = position;
    valid = client ? 1 : 0;
}

void CMouseMgr::Update()
{
    // Saved before the early return, so previous equals position after an update that brings no
    // new position.
    previous = position;
    // Rebuilt from nothing on each update, so a button cannot stay set after the client is gone.
    held = pressed = released = repeat = 0;
    if (!client)
        return;
    const int x = client->GetPositionX(), y = client->GetPositionY();
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    // Outside the game screen, position and difference keep their last values from inside it. The
    // buttons below are read either way.
    if (x >= 0 && x < int(row.gameWidth) && y >= 0 && y < int(row.gameHeight)) {
        onScreen = 1;
        position.x = float(x);
        position.y = float(y);
        position.z = 0.0f;
        difference.x = float(client->GetDifferenceX());
        difference.y = float(client->GetDifferenceY());
        difference.z = 0.0f;
    } else {
        onScreen = 0;
    }
    // The bits are the ones CInputMouse tests: 1 for the gun, 2 for the pedal, 4 for start.
    static const struct { int button; uint8_t bit; } BUTTONS[] = {
        {IZ_MOUSE_BUTTON_LEFT, 1}, {IZ_MOUSE_BUTTON_RIGHT, 2}, {IZ_MOUSE_BUTTON_MIDDLE, 4}};
    for (const auto& b : BUTTONS) {
        if (client->On(b.button))
            held |= b.bit;
        if (client->Press(b.button))
            pressed |= b.bit;
        if (client->Release(b.button))
            released |= b.bit;
        if (client->Repeat(b.button))
            repeat |= b.bit;
    }
}

void CMouseMgr::Exit()
{
    delete client;
    // Update takes a null client as no mouse, so it may still be called after this.
    client = nullptr;
    valid = 0;
    onScreen = 0;
}

static void _createPads()
{
    for (int port = 0; port < 2; port++) {
        // On a rebuild this frees the earlier clients, so a pointer copied out of g_pPads before
        // it must not be used afterwards; fetch it again.
        delete g_pPads[port];
        IzPad* pad = new IzPad(port);
        pad->SetMode(1);
        // The first four analog entries are the X and Y values of sticks 1 and 2, as the pad test
        // screen labels them. The other entries keep the dead zone they were constructed with.
        for (int i = 0; i < 4; i++)
            pad->m_analog[i].deadZone = 32;
        // Both pads point at the same table, which must outlive them. Its last row is all zeros,
        // so new rows go before that one.
        pad->m_vkConfig = Pad_VK_Config;
        pad->m_repeat.delay = 30.0f;
        pad->m_repeat.interval = 4.0f;
        g_pPads[port] = pad;
    }
}

void PadInit()
{
    _createPads();
    // PadUpdate counts 3, 2, 1 and creates the pads again on its third call, replacing the ones
    // just made.
    g_iPadsRecleateDelay = 3;
    g_Mouse.Init();
}

void PadUpdate()
{
    g_Mouse.Update();
    if (g_iPadsRecleateDelay > 0) {
        g_iPadsRecleateDelay--;
        // Tested inside the countdown, so the rebuild happens once; at 0 the outer condition no
        // longer holds.
        if (g_iPadsRecleateDelay == 0)
            _createPads();
    }
}

void PadExit()
{
    // Taken by reference so that the null lands in the array itself, which CInputMouse::_pad
    // checks before reading a pad.
    for (IzPad*& pad : g_pPads) {
        delete pad;
        pad = nullptr;
    }
    g_Mouse.Exit();
}
