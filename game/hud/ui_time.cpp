// The time display (seconds and hundredths, the clock face while a mini game
// gets ready, the warning display for the last 10 seconds), the time bonus
// and the count-down, all drawn in layer 18.
#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"

namespace {

// Bank 112 entries by kind (0: the game manager's screens, 1: mini games):
// crops, texture, seconds, hundredths, clock, warning, warning second.
struct TimeEntries {
    // One row supplies everything CreateTime needs: the crops and texture make one crops set that
    // the five sprites share, and the other five are scene entries.
    int crops, texture, seconds, hundredths, clock, warning, warningSecond;
};
const TimeEntries kTimeEntries[2] = {{201, 226, 190, 188, 65, 187, 69}, {202, 227, 191, 189, 66, 192, 70}};
// Used for a kind other than 0 or 1, so that the row table is not read out of range.
const TimeEntries kTimeEntriesOther = {0, 0, 0, 0, 0, 0, 0};

const int kBonusCrops = 212, kBonusTexture = 237, kBonusNumber = 52, kBonusLabel = 53;
const int kCountDownCrops = 215, kCountDownTexture = 240, kCountDownScene = 50;

// The clock face shows the size of the limit: 98.5, 59.5, 39.5, 29.5 and
// 19.5 seconds are the thresholds.
int _clockBank(float t)
{
    // Limits are in frames, 60 to the second, and the tests must run from the largest down because
    // the first match wins. A limit of 60 seconds is 3600 frames, which passes 3570 and gives bank
    // 3; 30 seconds is 1800 and gives bank 2.
    if (t > 5910.0f)
        return 6;
    if (t > 3570.0f)
        return 3;
    if (t > 2370.0f)
        return 5;
    if (t > 1770.0f)
        return 2;
    if (t > 1170.0f)
        return 1;
    return 0;
}

// Digit sprites count down through their frames: frame end - 1 shows 0.
void _showDigit(CCsPlayer* sprite, const CellSprite::CScene* scene, float value)
{
    const int end = scene != nullptr ? CsGetEndFrame(sprite) : -1;
    // The cast drops the fraction of the frame, which rounds a fractional value up. With an end
    // frame of 100, a value of 56.67 gives 42.33, so frame 42, the one that stands for 57.
    sprite->SetFrame(float(int(float(end - 1) - value)));
    if (scene != nullptr)
        sprite->CalcScene(false);
}

void _showFrame(CCsPlayer* sprite, const CellSprite::CScene* scene, float frame)
{
    sprite->SetFrame(frame);
    if (scene != nullptr)
        sprite->CalcScene(false);
}

}  // namespace

// Hides the display and releases the five scenes, then the crops set they share. CreateTime calls
// it first, so a second creation does not leave the earlier sprites behind.
void CGameUI::DestroyTime()
{
    timeShown = timeClockShown = timeWarningShown = timeWarningSecondShown = 0;
    GameUI_FreeScene(&timeSeconds, &timeSecondsScene);
    GameUI_FreeScene(&timeHundredths, &timeHundredthsScene);
    GameUI_FreeScene(&timeClock, &timeClockScene);
    GameUI_FreeScene(&timeWarning, &timeWarningScene);
    GameUI_FreeScene(&timeWarningSecond, &timeWarningSecondScene);
    GameUI_Free(timeCrops);
}

// Builds the sprites for a time limit given in frames. The display flags stay at 0 from
// DestroyTime, so nothing is drawn until timeShown is set.
void CGameUI::CreateTime(signed char kind, float time)
{
    DestroyTime();
    const bool known = kind == 0 || kind == 1;
    const TimeEntries& e = known ? kTimeEntries[int(kind)] : kTimeEntriesOther;
    timeCrops = CsNewCrops(GAMEUI_BANK, e.crops, e.texture);
    GameUI_BuildSprite(&timeSeconds, timeCrops, &timeSecondsScene, GAMEUI_BANK, e.seconds, 0);
    GameUI_BuildSprite(&timeHundredths, timeCrops, &timeHundredthsScene, GAMEUI_BANK, e.hundredths, 1);
    GameUI_BuildSprite(&timeClock, timeCrops, &timeClockScene, GAMEUI_BANK, e.clock, 0,
                       known ? _clockBank(time) : 0);
    GameUI_BuildSprite(&timeWarning, timeCrops, &timeWarningScene, GAMEUI_BANK, e.warning, 0);
    GameUI_BuildSprite(&timeWarningSecond, timeCrops, &timeWarningSecondScene, GAMEUI_BANK, e.warningSecond, 0);
}

// Shows a remaining time in frames. Below 600 frames, or 10 seconds, it switches to the warning
// display unless digitsOnly is set, in which case the ordinary digits run down to the end.
void CGameUI::UpdateTime(float time, unsigned digitsOnly)
{
    if (time < 600.0f && digitsOnly == 0) {
        timeWarningShown = 1;
        // Maps the last 600 frames onto animation frames 0 to 999: 300 frames left gives 499 and
        // none left gives 999. Just under 600 the result can fall slightly below 0, and the cast
        // brings it to 0.
        const float f = float(int(999.0f - time / 600.0f * 1000.0f));
        _showFrame(&timeWarning, timeWarningScene, f);
        _showFrame(&timeWarningSecond, timeWarningSecondScene, f);
        return;
    }
    timeWarningShown = 0;
    const int whole = int(time);
    // Whole seconds come from integer division and the rest is scaled from sixtieths to
    // hundredths. At 754 frames that is 12 seconds and 34 frames, or about 56.67 hundredths.
    const float s = float(whole / 60);
    const float h = float(whole % 60) * 100.0f / 60.0f;
    _showDigit(&timeSeconds, timeSecondsScene, s);
    _showDigit(&timeHundredths, timeHundredthsScene, h);
}

void CGameUI::DestroyTimeBonus()
{
    timeBonusShown = 0;
    GameUI_FreeScene(&timeBonusNumber, &timeBonusNumberScene);
    GameUI_FreeScene(&timeBonusLabel, &timeBonusLabelScene);
    GameUI_Free(timeBonusCrops);
}

void CGameUI::CreateTimeBonus(signed char playerMode, int seconds)
{
    DestroyTimeBonus();
    timeBonusCrops = CsNewCrops(GAMEUI_BANK, kBonusCrops, kBonusTexture);
    // Banks 2 and 1 set the tens and ones digits; bank 0 then plays the
    // bonus animation showing them.
    GameUI_BuildSprite(&timeBonusNumber, timeBonusCrops, &timeBonusNumberScene, GAMEUI_BANK, kBonusNumber, 0, 2);
    // Each digit needs its own CalcScene before the bank changes, or the next bank and frame would
    // replace it unevaluated. A bonus of 25 seconds sets frame 2 here and frame 5 for the ones;
    // values from 0 to 99 give single digits.
    timeBonusNumber.SetFrame(float(seconds / 10));
    timeBonusNumber.CalcScene(false);
    timeBonusNumber.SetAnimBankNo(1);
    timeBonusNumber.SetFrame(float(seconds % 10));
    timeBonusNumber.CalcScene(false);
    timeBonusNumber.SetAnimBankNo(0);
    timeBonusNumber.SetFrame(0.0f);
    timeBonusNumber.CalcScene(false);
    // Player mode 0 takes label bank 1, mode 1 takes bank 2 and other modes fall back to bank 0.
    const int label = playerMode == 0 ? 1 : playerMode == 1 ? 2 : 0;
    GameUI_BuildSprite(&timeBonusLabel, timeBonusCrops, &timeBonusLabelScene, GAMEUI_BANK, kBonusLabel, 0, label);
    timeBonusShown = 1;
}

void CGameUI::DestroyCountDown()
{
    countDownShown = 0;
    GameUI_FreeScene(&countDown, &countDownScene);
    GameUI_Free(countDownCrops);
}

void CGameUI::CreateCountDown()
{
    DestroyCountDown();
    countDownCrops = CsNewCrops(GAMEUI_BANK, kCountDownCrops, kCountDownTexture);
    countDownScene = CsNewScene(GAMEUI_BANK, kCountDownScene);
    countDown.Initialize(countDownCrops, countDownScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    // Evaluates the first frame at once, so the scene is ready even if it is drawn before the
    // first step.
    countDown.SetFrame(0.0f);
    countDown.CalcScene(false);
    countDownShown = 1;
}

void CGameUI::_MainTimeClock()
{
    // The clock has no end test, unlike the bonus and the count-down; it keeps stepping until its
    // flag is cleared.
    if (timeClockShown)
        GameUI_Step(&timeClock, timeClockScene);
}

void CGameUI::_MainTimeBonus()
{
    if (!timeBonusShown)
        return;
    GameUI_Step(&timeBonusNumber, timeBonusNumberScene);
    GameUI_Step(&timeBonusLabel, timeBonusLabelScene);
    // The number's animation alone decides when the bonus ends, and the label is released with it
    // even if its own animation is longer. Destroying also clears the flag, so later steps and
    // draws return early.
    if (CsIsEnd(&timeBonusNumber))
        DestroyTimeBonus();
}

void CGameUI::_MainCountDown()
{
    if (!countDownShown)
        return;
    GameUI_Step(&countDown, countDownScene);
    // Tested after the step, so the count-down removes itself in the same call in which it reaches
    // its end.
    if (CsIsEnd(&countDown))
        DestroyCountDown();
}

void CGameUI::_DrawCountDown()
{
    if (countDownShown)
        GameUI_Draw(&countDown, countDownScene);
}

void CGameUI::_DrawTime()
{
    if (!timeShown)
        return;
    // The three displays exclude each other: the clock face comes before everything else, then the
    // warning, then the digits. The warning second has its own flag, which UpdateTime leaves
    // alone.
    if (timeClockShown) {
        GameUI_Draw(&timeClock, timeClockScene);
    } else if (!timeWarningShown) {
        GameUI_Draw(&timeSeconds, timeSecondsScene);
        GameUI_Draw(&timeHundredths, timeHundredthsScene);
    } else {
        GameUI_Draw(&timeWarning, timeWarningScene);
        if (timeWarningSecondShown)
            GameUI_Draw(&timeWarningSecond, timeWarningSecondScene);
    }
}

void CGameUI::_DrawTimeBonus()
{
    if (!timeBonusShown)
        return;
    GameUI_Draw(&timeBonusNumber, timeBonusNumberScene);
    GameUI_Draw(&timeBonusLabel, timeBonusLabelScene);
}

// ---------------------------------------------------------------------------
// The game manager's links

void gamemgr_link::createLife()
{
    // Each of these links does nothing while no CGameUI exists, so the game manager may call them
    // before the UI is created or after it is gone.
    if (g_pGameUI)
        g_pGameUI->CreateLife();
}

void gamemgr_link::resetLifeSprite(int player, int lives)
{
    if (g_pGameUI)
        g_pGameUI->SetLifeIcon(player, lives);
}

void gamemgr_link::destroyLifeSprites()
{
    if (g_pGameUI)
        g_pGameUI->DestroyLife();
}

void gamemgr_link::createTime(signed char kind, float frames)
{
    if (g_pGameUI)
        g_pGameUI->CreateTime(kind, frames);
}

void gamemgr_link::destroyTime()
{
    if (g_pGameUI)
        g_pGameUI->DestroyTime();
}

// The selection and name-entry screens' time: the digits, or the warning
// display at a frame.
void gamemgr_link::showTime(int warning, int seconds, int hundredths, float frame)
{
    CGameUI* ui = g_pGameUI;
    if (ui == nullptr)
        return;
    if (warning) {
        ui->timeWarningShown = 1;
        // Both warning sprites get the same whole frame, which keeps them in step.
        _showFrame(&ui->timeWarning, ui->timeWarningScene, float(int(frame)));
        _showFrame(&ui->timeWarningSecond, ui->timeWarningSecondScene, float(int(frame)));
    } else {
        ui->timeWarningShown = 0;
        _showDigit(&ui->timeSeconds, ui->timeSecondsScene, float(seconds));
        _showDigit(&ui->timeHundredths, ui->timeHundredthsScene, float(hundredths));
    }
}

