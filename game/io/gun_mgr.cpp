/*
 * Builds one reading per player per frame from a gun, mouse or pad, with an 8-bit position and a
 * set of flags, and can lay recorded input over player 1's. Main applies a pending demonstration
 * request, lets MainProc fill both input sets, copies them to live, and only then lets
 * DemoDataExec overwrite input[0], so the live trigger and button flags still follow the real
 * controls during playback. Gun positions and swings pass through the per-player calibration;
 * mouse and pad positions are scaled by screen size alone. The free functions reach the manager
 * through pGunMgr and do nothing or return 0 while it is null.
 */
#include "game/io/gun_mgr.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "cabinet/input/iz_pad.h"
#include "game/app/game_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/io/game_input.h"
#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"
#include "game/render/env_mgr.h"
#include "game/screens/demo.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_error.h"

CGunMgr* pGunMgr = nullptr;
namespace {

int _gameEventActive() { return pGameMgr && (pGameMgr->eventRow != 0 || pGameMgr->eventTable != 0) ? 1 : 0; }

void _restoreRenderLayer()
{
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(g_EnvMgr->m_nCurrentEnv);
}

void _readMouse(GunMgrMouse* out)
{
    out->x = g_Mouse.position.x;
    out->y = g_Mouse.position.y;
    out->held = g_Mouse.held;
    out->pressed = g_Mouse.pressed;
}

IzPad* _pad(int port) { return port == 0 || port == 1 ? g_pPads[port] : nullptr; }

}  // namespace

// The initialisers are positional, so their order must match the members of GunMgrGameLinks.
const GunMgrGameLinks GunMgrGameReal = {Demo_ScreenCounter, _gameEventActive, _restoreRenderLayer, _readMouse, _pad};
const GunMgrGameLinks* GunMgrGame = &GunMgrGameReal;
DemoRecRow demorecbuf[GUN_DEMO_ROWS] = {};
uint64_t _zelk_random_seed = 0;
uint64_t _zelk_random_seed_int = 0;

// Every row of the screen-size table is 640 x 480.
enum { GUN_DEFAULT_WIDTH = 640, GUN_DEFAULT_HEIGHT = 480 };

static int _currentMode()
{
    IJvsGameHost* host = JvsGameHost_Get();
    // -1 equals no mode constant, so without a host the gun code behaves as in an ordinary mode:
    // off-screen is reported and _demoRow goes on to its row 0 case.
    return host ? host->GetCurrentMode() : -1;
}

void GunMgr_GetScreenSize(unsigned* width, unsigned* height)
{
    // A zero size would divide by zero in the calibration and the pad cursor.
    if (pConfigMgr && pConfigMgr->screenWidth && pConfigMgr->screenHeight) {
        *width = pConfigMgr->screenWidth;
        *height = pConfigMgr->screenHeight;
    } else {
        *width = GUN_DEFAULT_WIDTH;
        *height = GUN_DEFAULT_HEIGHT;
    }
}

const ConfigGunAdjust* GunMgr_GetAdjust(unsigned player)
{
    // Keeps the index within the two-entry gun array whatever the caller passes; 2 becomes 0.
    player &= 1;
    if (pConfigMgr && pConfigMgr->settings)
        return &pConfigMgr->settings->gun[player];
    return &ConfigDefaultSettings[CONFIG_REGION_JAPAN].gun[player];
}

// ---------------------------------------------------------------------------
// Calibration

// One axis of the position calibration; 1 inside the calibrated range. The
// lower side stretches the range by m so that the calibrated minimum lands
// 32 pixels in from the edge.
static int _adjustAxis(unsigned char* out, unsigned short raw, uint16_t minimum, uint16_t centre, uint16_t maximum,
                       unsigned dimension)
{
    // 32 pixels as a share of half the screen: 0.1 for a width of 640, about 0.133 for a height of
    // 480.
    const float m = 32.0f / (float(dimension) * 0.5f);
    const float r = float(raw);
    if (raw < centre) {
        // With minimum 1000, centre 2000 and m 0.1, span is 1100 and low is 890; raw 1000 then
        // gives 110 * 128 / 1100 = 12.8, stored as 12, and raw 889 is out of range.
        const float span = (float(centre) - float(minimum)) * (1.0f + m);
        const float low = float(minimum) - m * span;
        // This also guards the division below: if the minimum is not under the centre, low is at
        // least the minimum, so every raw value under the centre leaves here.
        if (low > r) {
            *out = 0;
            return 0;
        }
        int v = int(std::floor((r - low) * 128.0f / span));
        *out = (unsigned char)(v > 128 ? 128 : v < 0 ? 0 : v);
        return 1;
    }
    const float d = r - float(centre);
    // The upper side is widened by the same factor. With centre 2000, maximum 3000 and m 0.1, raw
    // 3000 gives 244, raw 3100 computes 256 and is capped at 255, and raw 3101 is out of range.
    const float span = (float(maximum) - float(centre)) * (1.0f + m);
    if (d > span) {
        *out = 255;
        return 0;
    }
    // A maximum at the centre leaves only the centre itself in range.
    if (span <= 0.0f) {
        *out = 128;
        return 1;
    }
    int v = int(std::floor(d * 128.0f / span + 128.0f));
    *out = (unsigned char)(v < 128 ? 128 : v > 255 ? 255 : v);
    return 1;
}

int GetAdjstGunPos(unsigned char* x, unsigned char* y, unsigned short rawX, unsigned short rawY,
                   GunAdjustValueType* adjust, int)
{
    unsigned width, height;
    GunMgr_GetScreenSize(&width, &height);
    // Both axes are evaluated before the && so that y is written even when x is out of range.
    int okX = _adjustAxis(x, rawX, adjust->minX, adjust->centerX, adjust->maxX, width);
    int okY = _adjustAxis(y, rawY, adjust->minY, adjust->centerY, adjust->maxY, height);
    return okX && okY;
}

static float _accelAxis(unsigned short raw, uint16_t fullScale)
{
    // Distance from mid-scale; the sign is dropped, so a swing in either direction counts alike.
    int d = std::abs(int(raw) - 32768);
    // With a full scale of 16000 the threshold is 6000, so a distance of 11000 gives 5000 / 10000
    // = 0.5.
    const int threshold = int(0.375f * float(fullScale));
    if (d <= threshold)
        return 0.0f;
    if (d > fullScale)
        d = fullScale;
    // Only a full scale of 0 gets here; it would otherwise divide 0 by 0.
    if (fullScale - threshold <= 0)
        return 0.0f;
    return float(d - threshold) / float(fullScale - threshold);
}

void GetAdjstGunAccel(float* a, float* b, unsigned short rawA, unsigned short rawB, GunAccelAdjustValueType* adjust)
{
    *a = _accelAxis(rawA, adjust->fullScale1);
    *b = _accelAxis(rawB, adjust->fullScale2);
}

// ---------------------------------------------------------------------------
// The manager

CGunMgr::CGunMgr(MlTask* parent) : MlTask(parent)
{
    for (int p = 0; p < 2; p++) {
        // Init leaves source untouched, so it has to be set here.
        input[p].source = GUN_SOURCE_JVS;
        live[p].source = GUN_SOURCE_JVS;
        Init(&input[p]);
        Init(&live[p]);
    }
    unsigned width, height;
    GunMgr_GetScreenSize(&width, &height);
    cursorX = int32_t(width / 2);
    cursorY = int32_t(height / 2);
    // Both 0 and 1 are real requests, hence -1 for none pending.
    demoRequest = -1;
    demoMode = 0;
    demoFrame = 0;
}

CGunMgr::~CGunMgr()
{
    // A replaced manager must not clear its successor.
    if (pGunMgr == this)
        pGunMgr = nullptr;
}

void CGunMgr::Init(INPUT_SET* set)
{
    set->x = 0;
    set->y = 0;
    set->trigger = 0;
    set->offScreen = 0;
    set->subWeaponButton = 0;
    set->swing = 0;
    set->swingSecondAxis = 0;
    set->swingStrength = 0.0f;
    set->start = 0;
}

CGunMgr* new_GunMgr(MlTask* parent)
{
    CGunMgr* mgr = new CGunMgr(parent);
    pGunMgr = mgr;
    return mgr;
}

MlTask* GunMgr_NewTask(MlTask* parent) { return new_GunMgr(parent); }

void GunMgr_ClearDemoFlag()
{
    // Goes through demoRequest, so playback stops at the start of the next Main and not in the
    // middle of a frame.
    if (pGunMgr)
        pGunMgr->demoRequest = 0;
}

int GunMgr_LiveTriggerHeld(int player)
{
    return pGunMgr && (player == 0 || player == 1) ? pGunMgr->live[player].trigger != 0 : 0;
}

int GunMgr_LiveSubWeaponHeld(int player)
{
    return pGunMgr && (player == 0 || player == 1) ? pGunMgr->live[player].subWeaponButton != 0 : 0;
}

void GunMgr_Init(unsigned char player)
{
    if (!pGunMgr || player > 1)
        return;
    CGunMgr::Init(&pGunMgr->input[player]);
    CGunMgr::Init(&pGunMgr->live[player]);
}

void CGunMgr::Main()
{
    if (demoRequest != -1) {
        demoMode = demoRequest;
        // Starting playback rewinds to the first frame; a request of 0 leaves demoFrame where it
        // stood.
        if (demoMode)
            demoFrame = 0;
        demoRequest = -1;
    }
    MainProc(&input[0], 0);
    MainProc(&input[1], 1);
    live[0] = input[0];
    live[1] = input[1];
    DemoDataExec(&input[0], 0);
}

// Rebuilds the flags from zero each frame but leaves x, y and swingStrength alone, so a gun
// pointing off the screen keeps the position last stored.
void CGunMgr::MainProc(INPUT_SET* set, unsigned char player)
{
    set->trigger = 0;
    set->offScreen = 0;
    set->subWeaponButton = 0;
    set->swing = 0;
    set->swingSecondAxis = 0;
    set->start = 0;
    switch (set->source) {
    case GUN_SOURCE_JVS:
        // The node record holds two players' switch bytes and guns.
        if (player < 2)
            _readJvs(set, player);
        break;
    case GUN_SOURCE_MOUSE:
        _readMouse(set);
        break;
    case GUN_SOURCE_PAD:
        _readPad(set);
        break;
    default:
        break;
    }
}

void CGunMgr::_readJvs(INPUT_SET* set, unsigned p)
{
    // Null unless JVS is present and enabled; the flags then stay cleared, offScreen included.
    JVS_NODE* node = pJvsMgr ? pJvsMgr->GetNodeDataPtr(0) : nullptr;
    if (!node)
        return;
    const uint8_t b1 = node->plSw[p][0].current;
    const uint8_t b2 = node->plSw[p][1].current;
    // A copy, because the calibration functions take non-const pointers while the store hands out
    // a const one.
    ConfigGunAdjust adjust = *GunMgr_GetAdjust(p);

    bool onScreen = false;
    if (!(b1 & 0x01)) {
        // Locals are needed because GetAdjstGunPos writes its outputs even when it fails; only an
        // in-range result may replace the stored position. Player 0 aims with channels 0 and 1,
        // player 1 with 2 and 3.
        unsigned char x, y;
        if (GetAdjstGunPos(&x, &y, node->analog[2 * p].current, node->analog[2 * p + 1].current, &adjust.position,
                           0)) {
            set->x = x;
            set->y = y;
            onScreen = true;
        }
    }
    // The tutorial never tells the player that the gun left the screen.
    if (!onScreen && _currentMode() != GUN_MODE_TUTORIAL)
        set->offScreen = 1;

    if (b1 & 0x80)
        set->start = 1;
    if (b1 & 0x02)
        set->trigger = 1;
    if (b2 & 0x80)
        set->subWeaponButton = 1;

    float a, b;
    // Swing channels follow the four aiming ones: 4 and 5 for player 0, 6 and 7 for player 1.
    GetAdjstGunAccel(&a, &b, node->analog[4 + 2 * p].current, node->analog[5 + 2 * p].current, &adjust.accel);
    if (a > 0.0f || b > 0.0f) {
        set->swing = 1;
        // The stronger axis sets the strength: 0.2 and 0.5 give 0.5, with swingSecondAxis set as
        // well.
        set->swingStrength = a > b ? a : b;
        if (b > 0.0f)
            set->swingSecondAxis = 1;
    }
}

// A fraction of the screen as the 8-bit position: the low byte of
// (fraction x 65535) / 256, each step truncated toward zero.
static uint8_t _mouseAxis(float position, unsigned dimension)
{
    // For a width of 640, position 320 scales to 32767.5 and ends as 127, and position 640 ends as
    // 255.
    float scaled = position / float(dimension) * 65535.0f;
    // Positions far off the screen saturate instead of overflowing the conversion.
    if (!(scaled > float(INT_MIN)))
        scaled = float(INT_MIN);
    else if (scaled >= float(INT_MAX))
        scaled = float(INT_MAX - 127);
    // The negated test above also catches NaN, and INT_MAX - 127 is the largest float below 2^31,
    // so this conversion stays in range.
    return uint8_t(int(scaled) / 256);
}

void CGunMgr::_readMouse(INPUT_SET* set)
{
    GunMgrMouse mouse = {0.0f, 0.0f, 0, 0};
    if (GunMgrGame && GunMgrGame->readMouse)
        GunMgrGame->readMouse(&mouse);
    unsigned width, height;
    GunMgr_GetScreenSize(&width, &height);
    set->x = _mouseAxis(mouse.x, width);
    set->y = _mouseAxis(mouse.y, height);
    // These fields receive the masked bit itself, so a set flag may be 1, 2 or 4; test them
    // against zero, not against 1. The middle button drives both subWeaponButton and start.
    set->trigger = mouse.held & 1;
    set->offScreen = 0;
    set->subWeaponButton = mouse.held & 4;
    // Taken from pressed, not held, so one click swings for a single frame.
    set->swing = mouse.pressed & 2;
    set->swingSecondAxis = mouse.pressed & 2;
    set->start = mouse.held & 4;
    if (mouse.pressed & 2)
        set->swingStrength = 1.0f;
}

void CGunMgr::_readPad(INPUT_SET* set)
{
    // Port 0 is read whichever player's set is being filled, and the cursor is shared too.
    IzPad* pad = GunMgrGame && GunMgrGame->pad ? GunMgrGame->pad(0) : nullptr;
    unsigned width, height;
    GunMgr_GetScreenSize(&width, &height);
    uint64_t keys = 0;
    if (pad) {
        const int32_t x1 = pad->m_analog[1].raw;
        const int32_t y1 = pad->m_analog[0].raw;  // stored negated by the pad
        // Integer division makes a small dead zone: deflections from -3 to 3 do not move the
        // cursor, while 100 moves it 25 pixels.
        cursorX += x1 / 4;
        cursorY -= y1 / 4;
        if (x1)
            IzLogPrint("x %d", x1);
        if (y1)
            IzLogPrint("y %d", y1);
        keys = pad->m_current;
    }
    if (cursorX < 0)
        cursorX = 0;
    if (cursorX > int32_t(width))
        cursorX = int32_t(width);
    if (cursorY < 0)
        cursorY = 0;
    if (cursorY > int32_t(height))
        cursorY = int32_t(height);
    // The cursor may equal the width, which gives 256; the cap below keeps that from wrapping to
    // 0. The clamping above also makes the unsigned conversion valid.
    const unsigned x = unsigned(cursorX) * 256u / width;
    const unsigned y = unsigned(cursorY) * 256u / height;
    set->x = uint8_t(x > 255 ? 255 : x);
    set->y = uint8_t(y > 255 ? 255 : y);
    set->trigger = (keys & IZ_PAD_Y) ? 1 : 0;
    set->offScreen = (keys & IZ_PAD_B) ? 1 : 0;
    set->subWeaponButton = (keys & IZ_PAD_SELECT) ? 1 : 0;
    if (keys & IZ_PAD_L) {
        set->swing = 1;
        set->swingStrength = 1.0f;
    }
    set->start = (keys & IZ_PAD_C) ? 1 : 0;
}

// The recording row for the current mode, or -1 for no playback.
int CGunMgr::_demoRow() const
{
    const int mode = _currentMode();
    if (mode == GUN_MODE_TUTORIAL)
        return GUN_DEMO_ROW_TUTORIAL;
    // The screen's counter serves directly as the row number; DemoDataExec rejects values outside
    // the table.
    if (mode == GUN_MODE_DEMO)
        return GunMgrGame && GunMgrGame->demoScreenCounter ? GunMgrGame->demoScreenCounter() : -1;
    if (GunMgrGame && GunMgrGame->gameEventActive && GunMgrGame->gameEventActive())
        return -1;
    return 0;
}

void CGunMgr::DemoDataExec(INPUT_SET* set, unsigned char)
{
    if (demoMode != 1)
        return;
    // Without a usable row or aim array the function returns before the increment, so demoFrame
    // waits.
    const int row = _demoRow();
    if (row < 0 || row >= GUN_DEMO_ROWS)
        return;
    const DemoRecRow& rec = demorecbuf[row];
    if (!rec.aim)
        return;
    // Frames past the end of the recording leave the live reading.
    const int f = demoFrame;
    if (f >= 0 && f < rec.frames) {
        set->x = rec.aim[2 * f];
        set->y = rec.aim[2 * f + 1];
        if (rec.buttons) {
            // A value of 0x09 means trigger and swing. The recording has no bits for start and
            // offScreen, which keep their live values.
            const uint8_t bits = rec.buttons[f];
            set->trigger = bits & 1;
            set->swingSecondAxis = (bits >> 1) & 1;
            set->subWeaponButton = (bits >> 2) & 1;
            set->swing = (bits >> 3) & 1;
        }
        if (rec.swing)
            set->swingStrength = rec.swing[f] != 0.0f ? 2.0f : 0.0f;
        if (rec.seeds) {
            // Reseeding on every frame makes the random draws repeat along with the recorded
            // input.
            KfRandomSeed(rec.seeds[2 * f]);
            KfRandomSeedI(rec.seeds[2 * f + 1]);
        }
        if (rec.seedCopies) {
            _zelk_random_seed = rec.seedCopies[2 * f];
            _zelk_random_seed_int = rec.seedCopies[2 * f + 1];
        }
    }
    // While the pause level is above 0 the same frame is applied again. The counter also runs past
    // the recording's end, stopping at 16383.
    if (g_CPauseMgr.GetLevel() <= 0 && demoFrame + 1 < GUN_DEMO_FRAME_LIMIT)
        demoFrame++;
}
