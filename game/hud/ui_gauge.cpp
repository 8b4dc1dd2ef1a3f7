// The success gauge: a bar across the top that the left player fills from
// the left and the right player from the right, a heart where the fills
// meet, flashes while a fill rises or falls, the side plates with their coin
// hints, the success pop-ups and the end animations, and the retry bonus
// that refills the gauge to the rate kept from an earlier try. A side's fill
// is the frame of its bar animation; frame 100 is the middle.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_gauge.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// GAUGE_CROPS has no single scene beside it because its scenes come in left and right versions,
// listed in the tables below.
enum : int {
    GAUGE_END_B_CROPS = 206, GAUGE_END_B_TEXTURE = 231, GAUGE_END_B = 46,
    GAUGE_END_A_CROPS = 221, GAUGE_END_A_TEXTURE = 246, GAUGE_END_A = 181,
    GAUGE_HEART_CROPS = 208, GAUGE_HEART_TEXTURE = 233, GAUGE_HEART = 141,
    GAUGE_CROPS = 203, GAUGE_TEXTURE = 228,
    RETRY_CROPS = 210, RETRY_TEXTURE = 235, RETRY_PANEL = 164,
};

// Scene entries per side (left, right).
const int kPlayMark[2] = {59, 60};
const int kSuccessPop[2] = {68, 67};
const int kRetryMark[2] = {162, 163};
const int kBarOver[2] = {151, 138};
const int kWaitMark[2] = {90, 89};
// The first three entries of a side take turns while its fill rests past the middle; the fourth is
// drawn while the fill rises there.
const int kShine[2][4] = {{147, 148, 149, 150}, {134, 135, 136, 137}};
const int kPlatePlaying[2] = {56, 36};
const int kPlateAbsent[2] = {54, 34};
const int kHintInsertCoin[2] = {55, 35};
const int kHintEnoughCoins[2] = {58, 38};
const int kBarSteady[2] = {57, 37};
const int kFlashUp[2] = {154, 140};
const int kBarFill[2] = {152, 139};
const int kFlashDown[2] = {146, 33};
const int kBarDown[2] = {145, 32};

// Fills are compared in bar frames, not rates. The gauge counts as met when both fills add up to
// kMetFrames, for instance 120 and 78, so one side may make up for the other.
constexpr float kHalfFrame = 100.0f;
constexpr float kMetFrames = 198.0f;
constexpr int32_t kFlashFrames = 60;
constexpr int32_t kPopFrames = 100;
constexpr float kHeartStartX = 680.0f;
constexpr float kHeartStartY = 135.0f;
constexpr float kRetryMarkY = 12.0f;

constexpr int SE_RETRY_MARK = 871983;
constexpr int SE_RETRY_PANEL = 871984;
constexpr int SE_SUCCESS_LEFT = 872083;
constexpr int SE_SUCCESS_RIGHT = 872044;
constexpr int STREAM_RETRY_LEFT = 65618;
constexpr int STREAM_RETRY_RIGHT = 65658;

// When set, these replace the game manager's mini game and the sound manager as data source and
// stream player. Passing null to the setters brings the managers back.
GameUIMiniGameFunc s_miniGame = nullptr;
GameUIStreamFunc s_stream = nullptr;

// Differences within 0.0001 of zero count as zero.
float _snap(float v) { return std::fabs(v) < 0.0001f ? 0.0f : v; }

// The lower bound is included and the upper is not, so passing a mark counts once. For mark 120, a
// step from 119 to 120 is not a crossing, while the next one from 120 to 121 is. A loop back to a
// lower frame does not count.
bool _crossed(float before, float after, float mark) { return before <= mark && mark < after; }

float _dt() { return FrameRateMgr_GetScale(); }

// Timers are whole numbers: a scale of 2 takes 10 to 12, and any fraction of the sum is dropped.
int32_t _advance(int32_t timer) { return int32_t(float(timer) + _dt()); }

void _step(CCsPlayer& s)
{
    if (s.scene != nullptr)
        CsStep(&s);
}

// The frame is set even without a scene; just the scene calculation is guarded. Callers can
// therefore reset sprites that were not built.
void _toFrame(CCsPlayer& s, float frame)
{
    s.SetFrame(frame);
    if (s.scene != nullptr)
        s.CalcScene(false);
}

// Draws with an identity matrix, so the sprite appears where its own scene data puts it. _drawAt
// is for the parts whose position is worked out at run time.
void _draw(CCsPlayer& s)
{
    if (s.scene == nullptr || s.texCrops == nullptr)
        return;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    CsDraw(&s, &unit);
}

void _drawAt(CCsPlayer& s, float x, float y)
{
    if (s.scene == nullptr || s.texCrops == nullptr)
        return;
    KfMatrixNNGL m;
    CsTranslation(&m, x, y, 0.0f);
    CsDraw(&s, &m);
}

// Mode 0 is the left player alone, 1 the right alone and 2 both. A mode of -1 matches neither
// side.
bool _playing(int playerMode, int side) { return playerMode == side || playerMode == 2; }

// The fallback source knows the player mode alone. Rates and half marks are reported as zero, so
// InitSuccessGauge starts both fills empty with it.
int _managerMiniGame(GameUIMiniGameView* out)
{
    if (pGameMgr == nullptr || pGameMgr->miniGame == nullptr)
        return 0;
    out->playerMode = pGameMgr->miniGame->playerMode;
    out->rate[0] = out->rate[1] = 0.0f;
    out->halfReached[0] = out->halfReached[1] = 0;
    return 1;
}

}  // namespace

void GameUI_SetMiniGameSource(GameUIMiniGameFunc func) { s_miniGame = func; }

// The defaults are written before a source is asked, so a caller that ignores the return value, as
// the draw methods do, still sees mode -1 with zero rates instead of stale data.
int GameUI_ReadMiniGame(GameUIMiniGameView* out)
{
    *out = GameUIMiniGameView{-1, {0.0f, 0.0f}, {0, 0}};
    return s_miniGame != nullptr ? s_miniGame(out) : _managerMiniGame(out);
}

void GameUI_SetStreamPlayer(GameUIStreamFunc func) { s_stream = func; }

// An installed player takes over completely. With neither a player nor a sound manager the request
// is dropped.
void GameUI_StreamStart(int port, int id)
{
    if (s_stream != nullptr)
        s_stream(port, id);
    else if (pSoundMgr != nullptr)
        pSoundMgr->StreamStart(port, id);
}

// Turns rates into frames for the other methods: a fill is rate times this value, so with an end
// frame of 200 a rate of 0.25 would be frame 50. It reads the steady bar, which must be built
// first; otherwise the result is -1.
int CGameUI::GaugeBarEndFrame(int side)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM || gaugeBarSteadyScene[side] == nullptr)
        return -1;
    return CsGetEndFrame(&gaugeBarSteady[side]);
}

// Builds the sprites, while InitSuccessGauge puts them into their starting state. A call on an
// existing gauge clears the targets, the fills and gaugeEnd, then returns because gaugeCrops is
// already there.
void CGameUI::CreateSuccessGauge(int playerMode)
{
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        gaugeTarget[s] = gaugeValue[s] = 0.0f;
    gaugeEnd = 0;
    if (gaugeCrops != nullptr)
        return;
    gaugeSteadyResets = 1;
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;

    gaugeEndBCrops = CsNewCrops(GAMEUI_BANK, GAUGE_END_B_CROPS, GAUGE_END_B_TEXTURE);
    GameUI_BuildSprite(&gaugeEndB, gaugeEndBCrops, &gaugeEndBScene, GAMEUI_BANK, GAUGE_END_B, 0);
    gaugeEndACrops = CsNewCrops(GAMEUI_BANK, GAUGE_END_A_CROPS, GAUGE_END_A_TEXTURE);
    GameUI_BuildSprite(&gaugeEndA, gaugeEndACrops, &gaugeEndAScene, GAMEUI_BANK, GAUGE_END_A, 0);
    gaugeCrops = CsNewCrops(GAMEUI_BANK, GAUGE_CROPS, GAUGE_TEXTURE);
    gaugeHeartCrops = CsNewCrops(GAMEUI_BANK, GAUGE_HEART_CROPS, GAUGE_HEART_TEXTURE);
    GameUI_BuildSprite(&gaugeHeart, gaugeHeartCrops, &gaugeHeartScene, GAMEUI_BANK, GAUGE_HEART, 1);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        GameUI_BuildSprite(&gaugePlayMark[s], gaugeCrops, &gaugePlayMarkScene[s], GAMEUI_BANK, kPlayMark[s], 1);
        GameUI_BuildSprite(&gaugeSuccessPop[s], gaugeCrops, &gaugeSuccessPopScene[s], GAMEUI_BANK, kSuccessPop[s], 0);
    }
    retryBonusCrops = CsNewCrops(GAMEUI_BANK, RETRY_CROPS, RETRY_TEXTURE);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        GameUI_BuildSprite(&retryBonusMark[s], retryBonusCrops, &retryBonusMarkScene[s], GAMEUI_BANK, kRetryMark[s], 0);
    GameUI_BuildSprite(&retryBonusPanel, retryBonusCrops, &retryBonusPanelScene, GAMEUI_BANK, RETRY_PANEL, 0);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        GameUI_BuildSprite(&gaugeBarOver[s], gaugeCrops, &gaugeBarOverScene[s], GAMEUI_BANK, kBarOver[s], 1);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        GameUI_BuildSprite(&gaugeWaitMark[s], gaugeCrops, &gaugeWaitMarkScene[s], GAMEUI_BANK, kWaitMark[s], 1);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        for (int k = 0; k < 4; k++)
            GameUI_BuildSprite(&gaugeShine[s][k], gaugeCrops, &gaugeShineScene[s][k], GAMEUI_BANK, kShine[s][k], 1);
    // The flag must be 0 here, or SuccessGauge_insert_coin would take the plates as already loaded
    // and return. The call also has to follow the creation of gaugeCrops, which the plates are
    // built on.
    insertCoinShown = 0;
    SuccessGauge_insert_coin(playerMode);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        GameUI_BuildSprite(&gaugeBarSteady[s], gaugeCrops, &gaugeBarSteadyScene[s], GAMEUI_BANK, kBarSteady[s], 0);
        GameUI_BuildSprite(&gaugeFlashUp[s], gaugeCrops, &gaugeFlashUpScene[s], GAMEUI_BANK, kFlashUp[s], 1);
        GameUI_BuildSprite(&gaugeBarFill[s], gaugeCrops, &gaugeBarFillScene[s], GAMEUI_BANK, kBarFill[s], 0);
        GameUI_BuildSprite(&gaugeFlashDown[s], gaugeCrops, &gaugeFlashDownScene[s], GAMEUI_BANK, kFlashDown[s], 1);
        GameUI_BuildSprite(&gaugeBarDown[s], gaugeCrops, &gaugeBarDownScene[s], GAMEUI_BANK, kBarDown[s], 0);
    }
}

// Brings a built gauge to the start of a try. It needs the scenes from CreateSuccessGauge, since
// the start fills depend on the steady bar's end frame. It also undoes the override and flash
// settings made by GaugeEndFailed.
void CGameUI::InitSuccessGauge(int playerMode)
{
    insertCoinShown = 0;
    SuccessGauge_insert_coin(playerMode);
    heartPos[0] = kHeartStartX;
    heartPos[1] = kHeartStartY;
    gaugeOverride = 0;
    gaugeEnd = 0;
    gaugeFlashIndependent = 1;
    gaugeSteadyResets = 1;
    gaugePendingFlash = 1;

    GameUIMiniGameView game;
    GameUI_ReadMiniGame(&game);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        gaugeRiseFlashTime[s] = gaugeFallFlashTime[s] = 0;
        gaugeRiseFlash[s] = gaugeFallFlash[s] = 0;
        gaugeDir[s] = 0;
        _toFrame(gaugeFlashUp[s], 0.0f);
        gaugeBarOver[s].SetLoop(true);
        _toFrame(gaugeBarOver[s], 0.0f);
        gaugeWaitMark[s].SetLoop(true);
        _toFrame(gaugeWaitMark[s], 0.0f);
        // A side that had reached the half mark starts at its kept rate, while another side starts
        // from 0. Target and value are set equal, so the bar rests at once instead of running up
        // to the start.
        const float start = game.halfReached[s] ? game.rate[s] * float(GaugeBarEndFrame(s)) : 0.0f;
        gaugeTarget[s] = gaugeValue[s] = start;
        UpdateGaugeCoordinate(static_cast<signed char>(s), game.rate[s]);
        _toFrame(gaugeBarSteady[s], start);
        _toFrame(gaugeBarFill[s], start);
        _toFrame(gaugeBarDown[s], start);
        gaugeSuccessPop[s].SetLoop(false);
        _toFrame(gaugeSuccessPop[s], 0.0f);
        _toFrame(gaugePlayMark[s], 0.0f);
        gaugeSuccessTime[s] = 0;
    }
    _toFrame(gaugeHeart, 0.0f);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        _toFrame(retryBonusMark[s], 0.0f);
    _toFrame(retryBonusPanel, 0.0f);
    gaugeEndA.SetLoop(false);
    _toFrame(gaugeEndA, 0.0f);
    gaugeEndB.SetLoop(false);
    _toFrame(gaugeEndB, 0.0f);
}

// Gives the screen x that belongs to a rate, moving right for side 0 and left for side 1. Rate 0
// gives 211 and 1161, rate 0.5 gives 700 and 670, and rate 1 gives 1188 and 178, the fraction
// being cut off. The rising fill pulls the heart toward it, and RetryBonusDraw places its marks
// there.
void CGameUI::UpdateGaugeCoordinate(signed char side, float rate)
{
    if (side == 0)
        heartTargetX[0] = int32_t(211.5f + rate * 488.5f * 2.0f);
    else if (side == 1)
        heartTargetX[1] = int32_t(1161.6279f - rate * 491.62793f * 2.0f);
}

// A number outside 0 to 3 leaves the bank as it is, but the animation is rewound in either case.
void CGameUI::UpdateSuccessGaugeHeart(int n)
{
    // Every heart variant shows bank 0.
    if (n >= 0 && n <= 3)
        gaugeHeart.SetAnimBankNo(0);
    _toFrame(gaugeHeart, 0.0f);
}

namespace {

// Plates and hints of both sides by player mode; `insertCoin` picks the
// insert-coin hint over the enough-coins hint on the absent side.
void _loadPlates(CGameUI* ui, int playerMode, bool insertCoin)
{
    // Both sides are freed before the mode is checked, so a mode outside 0 to 2 leaves the gauge
    // without plates and hints.
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        GameUI_FreeScene(&ui->gaugePlate[s], &ui->gaugePlateScene[s]);
        GameUI_FreeScene(&ui->coinHint[s], &ui->coinHintScene[s]);
    }
    if (playerMode < 0 || playerMode > 2)
        return;
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        const bool playing = _playing(playerMode, s);
        GameUI_BuildSprite(&ui->gaugePlate[s], ui->gaugeCrops, &ui->gaugePlateScene[s], GAMEUI_BANK,
                           playing ? kPlatePlaying[s] : kPlateAbsent[s], 1);
        // A playing side has no coin hint; an absent side gets its hint together with the other
        // plate.
        ui->coinHintShown[s] = playing ? 0 : 1;
        if (!playing)
            GameUI_BuildSprite(&ui->coinHint[s], ui->gaugeCrops, &ui->coinHintScene[s], GAMEUI_BANK,
                               insertCoin ? kHintInsertCoin[s] : kHintEnoughCoins[s], 1);
    }
}

}  // namespace

// insertCoinShown remembers which hint is loaded, so repeated calls do not rebuild the plates. A
// change of player mode alone is not noticed; InitSuccessGauge clears the flag to force a reload.
void CGameUI::SuccessGauge_insert_coin(int playerMode)
{
    if (insertCoinShown != 0)
        return;
    _loadPlates(this, playerMode, true);
    insertCoinShown = 1;
}

// Works only from the insert-coin state, so the plates must have been loaded by
// SuccessGauge_insert_coin before.
void CGameUI::SuccessGauge_enough_coin(int playerMode)
{
    if (insertCoinShown != 1)
        return;
    _loadPlates(this, playerMode, false);
    insertCoinShown = 0;
}

// Adds the two bar fills and compares them with 198: frames 120 and 78 meet, 120 and 77 do not.
// The snap lets a sum that misses by a rounding error, such as 197.99995, pass. It reads
// gaugeBarFill, which a falling gauge does not move.
int CGameUI::CheckSuccessGaugeEnd()
{
    return _snap(gaugeBarFill[0].GetFrame() - kMetFrames + gaugeBarFill[1].GetFrame()) >= 0.0f ? 1 : 0;
}

// Switches both sides to the falling bar and the falling flash. The override stops
// SuccessGaugeMain from moving the fills, so the bars stay where they were.
void CGameUI::GaugeEndFailed()
{
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        gaugeDir[s] = 2;
        if (gaugeBarDown[s].scene != nullptr)
            gaugeBarDown[s].CalcScene(false);
        gaugeFallFlash[s] = 1;
        gaugeRiseFlash[s] = 0;
        gaugeRiseFlashTime[s] = 90;
    }
    gaugeOverride = 2;
    gaugeSteadyResets = 0;
    // With this at 0, the idle rise flash clears the fall timer on each step, so the fall flash
    // does not reach its 60 frames and keeps running for as long as this state lasts.
    gaugeFlashIndependent = 0;
}

// The part up to the gaugeCrops test runs on every call; the rest, which resets the per-side
// state, runs only if the main crops exist.
void CGameUI::DestroySuccessGauge()
{
    gaugeMarksEnabled = 1;
    gaugeOverride = 0;
    retryBonusMode = 0;
    GameUI_Free(gaugeEndBCrops);
    GameUI_FreeScene(&gaugeEndB, &gaugeEndBScene);
    GameUI_Free(gaugeEndACrops);
    GameUI_FreeScene(&gaugeEndA, &gaugeEndAScene);
    GameUI_Free(gaugeHeartCrops);
    GameUI_FreeScene(&gaugeHeart, &gaugeHeartScene);
    GameUI_Free(retryBonusCrops);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        GameUI_FreeScene(&retryBonusMark[s], &retryBonusMarkScene[s]);
    GameUI_FreeScene(&retryBonusPanel, &retryBonusPanelScene);
    heartPos[0] = kHeartStartX;
    heartPos[1] = kHeartStartY;
    if (gaugeCrops == nullptr)
        return;
    GameUI_Free(gaugeCrops);
    gaugePendingFlash = gaugeFlashIndependent = gaugeSteadyResets = 1;
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        GameUI_FreeScene(&gaugePlate[s], &gaugePlateScene[s]);
        GameUI_FreeScene(&coinHint[s], &coinHintScene[s]);
        GameUI_FreeScene(&gaugeBarSteady[s], &gaugeBarSteadyScene[s]);
        GameUI_FreeScene(&gaugeFlashUp[s], &gaugeFlashUpScene[s]);
        GameUI_FreeScene(&gaugeBarFill[s], &gaugeBarFillScene[s]);
        GameUI_FreeScene(&gaugeFlashDown[s], &gaugeFlashDownScene[s]);
        GameUI_FreeScene(&gaugeBarDown[s], &gaugeBarDownScene[s]);
        // The marks, pop-ups and shines live on the same crops: they go too,
        // so that a later creation does not leave them behind.
        GameUI_FreeScene(&gaugeBarOver[s], &gaugeBarOverScene[s]);
        GameUI_FreeScene(&gaugeWaitMark[s], &gaugeWaitMarkScene[s]);
        GameUI_FreeScene(&gaugePlayMark[s], &gaugePlayMarkScene[s]);
        GameUI_FreeScene(&gaugeSuccessPop[s], &gaugeSuccessPopScene[s]);
        for (int k = 0; k < 4; k++)
            GameUI_FreeScene(&gaugeShine[s][k], &gaugeShineScene[s][k]);
        gaugeTarget[s] = gaugeValue[s] = 0.0f;
        gaugeRiseFlashTime[s] = gaugeFallFlashTime[s] = 0;
        gaugeRiseFlash[s] = gaugeFallFlash[s] = 0;
        gaugeSuccessTime[s] = 0;
        // Direction 3 matches no case in SuccessGaugeDraw, so no bar is drawn until
        // InitSuccessGauge sets a direction again.
        gaugeDir[s] = 3;
    }
    gaugeEnd = 0;
}

void CGameUI::SuccessGaugeMain(int playerMode)
{
    // A pause freezes the gauge, except in retry bonus mode 1, whose animation has to run on while
    // the game is paused.
    if (!g_CPauseMgr.paused || retryBonusMode == 1) {
        const float dt = _dt();
        _step(gaugeHeart);
        _step(gaugeWaitMark[0]);
        _step(gaugeWaitMark[1]);

        if (retryBonusMode == 1) {
            const float before = retryBonusMark[0].GetFrame();
            _step(retryBonusMark[0]);
            // Frame 120 of the left mark is the clock for both sides, even if the right player is
            // alone. The fills restart at 0 with the kept rate as target, and the movement code
            // further down then runs them up.
            if (_crossed(before, retryBonusMark[0].GetFrame(), 120.0f)) {
                GameUI_SePlay(SE_RETRY_MARK, 1.0f);
                GameUIMiniGameView game;
                GameUI_ReadMiniGame(&game);
                for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
                    if (!_playing(playerMode, s))
                        continue;
                    gaugeValue[s] = 0.0f;
                    gaugeTarget[s] = game.rate[s] * float(GaugeBarEndFrame(s));
                }
            }
            _step(retryBonusMark[1]);
            const float panelBefore = retryBonusPanel.GetFrame();
            _step(retryBonusPanel);
            // Port 1 carries the stream of a single player, or the left one when two play; the
            // right one then goes to port 2 so that both can sound together.
            if (_crossed(panelBefore, retryBonusPanel.GetFrame(), 1.0f)) {
                GameUI_SePlay(SE_RETRY_PANEL, 1.0f);
                if (playerMode == 0 || playerMode == 2)
                    GameUI_StreamStart(1, STREAM_RETRY_LEFT);
                if (playerMode == 1)
                    GameUI_StreamStart(1, STREAM_RETRY_RIGHT);
                if (playerMode == 2)
                    GameUI_StreamStart(2, STREAM_RETRY_RIGHT);
            }
        }

        for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
            // a. The success pop-up of a side past the middle.
            if (_snap(gaugeBarFill[s].GetFrame() - kHalfFrame) >= 0.0f) {
                // The sound hangs on the pop-up passing frame 1, and the pop-up does not loop
                // after InitSuccessGauge, so it is heard once per try. If marks are disabled at
                // that moment, the sound is skipped and not made up later.
                const float before = gaugeSuccessPop[s].GetFrame();
                _step(gaugeSuccessPop[s]);
                if (gaugeMarksEnabled && _crossed(before, gaugeSuccessPop[s].GetFrame(), 1.0f)) {
                    if (s == 0 && playerMode != 1)
                        GameUI_SePlay(SE_SUCCESS_LEFT, 1.0f);
                    if (s == 1 && playerMode != 0)
                        GameUI_SePlay(SE_SUCCESS_RIGHT, 1.0f);
                }
            }
            // b. The play mark loops on a playing side and rests elsewhere.
            if (_playing(playerMode, s)) {
                gaugePlayMark[s].SetLoop(true);
                _step(gaugePlayMark[s]);
            } else {
                gaugePlayMark[s].SetLoop(false);
                _toFrame(gaugePlayMark[s], 0.0f);
            }
            // c. The fill moves toward its target.
            if (gaugeOverride == 1 || gaugeOverride == 2) {
                // With an override the direction is forced and gaugeValue keeps its last fill.
                gaugeDir[s] = gaugeOverride;
            } else {
                const float target = gaugeTarget[s];
                float fill = gaugeValue[s];
                if (target > fill) {
                    if (gaugeRiseFlashTime[s] <= 0)
                        _toFrame(gaugeFlashUp[s], 0.0f);
                    _step(gaugeFlashUp[s]);
                    // A falling flash still running is left to finish before the rise flash may
                    // start. While the fill rises the timer is put back to 0 each step, so the
                    // flash goes on for about 60 frames after the rise stops.
                    if (gaugeFallFlashTime[s] <= 0) {
                        gaugeRiseFlash[s] = 1;
                        gaugeRiseFlashTime[s] = 0;
                    }
                    gaugeDir[s] = 1;
                    // The fill covers a tenth of the gap per frame but at least one frame, and
                    // stops exactly at the target. From 30 toward 80 the step is 5; with a gap of
                    // 5 it is 1 instead of 0.5, so the bar does not creep forever.
                    const float stepSize = std::fmax(1.0f, (target - fill) * 10.0f / 100.0f);
                    fill = std::fmin(target, fill + stepSize * dt);
                    // Only a fill past the middle pulls the heart, by a tenth of the distance per
                    // frame: from x 680 toward 760 it moves 8. Its height does not change here.
                    if (fill > kHalfFrame)
                        heartPos[0] += (float(heartTargetX[s]) - heartPos[0]) * 10.0f / 100.0f * dt;
                    _toFrame(gaugeBarFill[s], fill);
                    _toFrame(gaugeBarDown[s], fill);
                    _toFrame(gaugeBarOver[s], fill);
                } else if (_snap(fill - 1.0f - target) >= 0.0f) {
                    if (gaugeRiseFlashTime[s] <= 0)
                        _toFrame(gaugeFlashDown[s], 0.0f);
                    _step(gaugeFlashDown[s]);
                    if (gaugeRiseFlashTime[s] <= 0) {
                        gaugeFallFlash[s] = 1;
                        gaugeFallFlashTime[s] = 0;
                    }
                    gaugeDir[s] = 2;
                    // The target is below, so the rise formula's floor of one frame applies.
                    fill -= std::fmax(1.0f, (target - fill) * 10.0f / 100.0f) * dt;
                    // Only gaugeBarDown follows the fall. gaugeBarFill keeps the frame of the last
                    // rise, and that is the frame the middle tests and CheckSuccessGaugeEnd go by.
                    _toFrame(gaugeBarDown[s], fill);
                } else {
                    // This branch also takes a fill less than one frame above its target, such as
                    // 40.5 over 40, which keeps the bar from trembling. When gaugeSteadyResets is
                    // 0 the last direction stays, and one rise flash is given if it is still
                    // pending.
                    if (gaugeSteadyResets == 1) {
                        gaugeDir[s] = 0;
                    } else if (gaugePendingFlash == 1) {
                        gaugeRiseFlash[s] = 1;
                        gaugePendingFlash = 0;
                    }
                    _step(gaugePlate[s]);
                    if (coinHintShown[s])
                        _step(coinHint[s]);
                    _toFrame(gaugeBarSteady[s], fill);
                    _toFrame(gaugeBarDown[s], fill);
                    _toFrame(gaugeFlashDown[s], 0.0f);
                }
                gaugeValue[s] = fill;
            }
            // d. Flash timers.
            if (gaugeRiseFlash[s] == 0 || gaugeRiseFlashTime[s] >= kFlashFrames) {
                gaugeRiseFlash[s] = 0;
                gaugeRiseFlashTime[s] = 0;
                // When the flashes are not independent, one that is at rest holds the other's
                // timer at 0. The rise flash is handled first, so its reset reaches the fall timer
                // within the same step.
                if (gaugeFlashIndependent == 0)
                    gaugeFallFlashTime[s] = 0;
            } else {
                _step(gaugeFlashUp[s]);
                gaugeRiseFlashTime[s] = _advance(gaugeRiseFlashTime[s]);
            }
            if (gaugeFallFlash[s] == 0 || gaugeFallFlashTime[s] >= kFlashFrames) {
                gaugeFallFlash[s] = 0;
                gaugeFallFlashTime[s] = 0;
                if (gaugeFlashIndependent == 0)
                    gaugeRiseFlashTime[s] = 0;
            } else {
                _step(gaugeFlashDown[s]);
                gaugeFallFlashTime[s] = _advance(gaugeFallFlashTime[s]);
            }
        }
    }
    // This stands outside the pause test, so the end animations play on during a pause. They wait
    // until the fills have met as well as for gaugeEnd.
    if (CheckSuccessGaugeEnd() && gaugeEnd) {
        _step(gaugeEndA);
        _step(gaugeEndB);
    }
}

void CGameUI::SuccessGaugeDraw()
{
    GameUIMiniGameView game;
    GameUI_ReadMiniGame(&game);
    const int playerMode = game.playerMode;
    const bool met = CheckSuccessGaugeEnd() != 0;

    _drawAt(gaugeHeart, heartPos[0], heartPos[1]);
    // The right side is drawn first, so the left one lies on top where they overlap.
    for (int s = 1; s >= 0; s--) {
        const float fill = gaugeBarFill[s].GetFrame();
        switch (gaugeDir[s]) {
        case 0:
            if (fill <= kHalfFrame) {
                _draw(gaugeBarSteady[s]);
            } else {
                // The counter runs from 0 to 18 and picks the shine: 0 to 6 the first, 7 to 12 the
                // second, 13 to 18 the third. Both sides share it, so it advances twice per draw
                // when both rest past the middle.
                const int c = gaugeShineCount;
                CCsPlayer& shine = gaugeShine[s][c <= 6 ? 0 : (c <= 12 ? 1 : 2)];
                _toFrame(shine, gaugeBarSteady[s].GetFrame());
                _draw(shine);
                gaugeShineCount = c + 1 >= 19 ? 0 : c + 1;
                _draw(gaugeBarOver[s]);
            }
            break;
        case 1:
            gaugeShineCount = 0;
            if (met) {
                _draw(gaugeBarFill[s]);
            } else if (fill > kHalfFrame) {
                _draw(gaugeShine[s][3]);
                _draw(gaugeBarOver[s]);
            } else {
                _draw(gaugeBarFill[s]);
            }
            break;
        case 2:
            _draw(gaugeBarDown[s]);
            break;
        default:
            break;
        }
        _draw(gaugePlayMark[s]);

        if (_snap(fill - kHalfFrame) >= 0.0f) {
            // The wait mark is for two players: this side is past the middle, is not flashing from
            // a fall, and the fills have not met yet.
            if (playerMode == 2 && gaugeMarksEnabled && !gaugeFallFlash[s] && !met)
                _draw(gaugeWaitMark[s]);
            if (gaugeMarksEnabled && _playing(playerMode, s)) {
                // The pop-up is drawn until its timer reaches 100 frames, and targetValueVisible
                // stays 0 for that time. The timer advances here in the draw, so it also runs
                // during a pause.
                if (gaugeSuccessTime[s] < kPopFrames) {
                    targetValueVisible[s] = 0;
                    _draw(gaugeSuccessPop[s]);
                } else {
                    targetValueVisible[s] = 1;
                }
                gaugeSuccessTime[s] = _advance(gaugeSuccessTime[s]);
            }
        }

        // A flash takes the place of the plate and the coin hint, and a rise flash goes before a
        // fall flash.
        if (gaugeRiseFlash[s]) {
            _draw(gaugeFlashUp[s]);
        } else if (gaugeFallFlash[s]) {
            _draw(gaugeFlashDown[s]);
        } else {
            _draw(gaugePlate[s]);
            if (coinHintShown[s])
                _draw(coinHint[s]);
        }
    }
    // Drawn last so that they cover both sides. The first follows the heart to wherever the fills
    // have pulled it.
    if (gaugeEnd) {
        _drawAt(gaugeEndA, heartPos[0], heartPos[1]);
        _draw(gaugeEndB);
    }
}

void CGameUI::RetryBonusDraw()
{
    if (!retryBonusMode)
        return;
    GameUIMiniGameView game;
    GameUI_ReadMiniGame(&game);
    const int playerMode = game.playerMode;
    if (playerMode < 0 || playerMode > 2)
        return;
    // The mark stands at the x of the side's rate, showing how far the gauge will be refilled.
    // UpdateGaugeCoordinate has to be called with that rate beforehand.
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        if (_playing(playerMode, s))
            _drawAt(retryBonusMark[s], float(heartTargetX[s]), kRetryMarkY);
    _draw(retryBonusPanel);
}

// Nothing is stepped while no mini game can be read. Drawing does not depend on gaugeShown here,
// as SuccessGaugeDraw is called without that test.
void CGameUI::_MainSuccessGauge()
{
    if (!gaugeShown)
        return;
    GameUIMiniGameView game;
    if (GameUI_ReadMiniGame(&game))
        SuccessGaugeMain(game.playerMode);
}

void CGameUI::_DrawSuccessGauge() { SuccessGaugeDraw(); }
void CGameUI::_DrawRetryBonus() { RetryBonusDraw(); }
