/*
 * Turns START presses and credit state into paid starts, mode requests and a sprite-based credit
 * display. Two entry points share one manager object: the service call compares credit strings,
 * raises the change flag and drives the lamps, while the per-frame Main reads that flag, handles
 * START and raises lamp requests. Sprites are fixed storage inside the manager; the display is
 * chosen by pointing references at them, and a null reference means nothing is shown there. Main
 * must first see the I/O side enabled and then the sprite bank loaded before layouts are chosen;
 * Draw then walks the references without changing them.
 */
#include "game/io/credit_mgr.h"

#include <cstring>

#include "cabinet/platform/am_credit.h"
#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/credit_sprite.h"
#include "game/io/game_input.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"

CCreditMgr* pCreditMgr = nullptr;

// Indexed by CreditGraphic, so the order here must follow that enum; BuildSprites copies these
// numbers into each sprite's entry.
const int32_t CreditGraphicEntry[CREDIT_GR_NUM] = {168, 167, 176, 177, 180, 179, 166};

namespace {

// The digit sprites take six consecutive entries from DIGIT_ENTRY_FIRST, 169 to 174, one per
// character position. The character itself is chosen by animation bank, not by entry.
enum { DIGIT_ENTRY_FIRST = 169, SPRITE_PRIORITY = 2000, LABEL_FRAME = 30, MESSAGE_CREDIT_CHANGED = 12,
       ADVERTISE_GUN = 1, ADVERTISE_PEDAL = 0, LAMP_ON_MS = 500 };

void _defaultSeStart(int slot, int id, float volume)
{
    if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}

void _defaultSfdRelease(int slot)
{
    if (pSfdMgr)
        pSfdMgr->Release(slot);
}

uint64_t _defaultNowMilli() { return CConfigMgr::NowMilli(); }

// These pointers stay non-null: they start at the defaults, and CreditMgr_SetCalls puts a default
// back wherever it is given null. That is why _seStart and the clock read call through them
// unchecked.
CreditMgrCalls s_calls = {_defaultSeStart, _defaultSfdRelease, _defaultNowMilli, CreditSprite_Draw};

void _seStart(int id) { s_calls.seStart(0, id, 1.0f); }

// Null until the JVS manager exists, so callers test the result before reading the configuration.
ARCADE_CONTEXT* _context() { return pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr; }

int _mode() { return ModeCtrl_GetCurrentMode(); }

// The out-of-game modes: advertise to ranking, and the logo.
bool _outOfGame(int mode) { return (mode >= MODE_ADVERTISE && mode <= MODE_RANKING) || mode == MODE_LOGO; }

// In these modes Main stops before the sprite update and START handling once the sprites are
// built, and Draw shows nothing.
bool _quietMode(int mode) { return mode == MODE_POWER_ON || mode == MODE_WARNING || mode == MODE_IO_ERROR; }

// Aspect classes 2 and 4 take the second value of each bank pair.
int _pick(int usual, int wide)
{
    // Without a config manager the aspect becomes -1, which matches neither class and so selects
    // the usual value.
    const int aspect = pConfigMgr ? pConfigMgr->aspectClass : -1;
    return aspect == 2 || aspect == 4 ? wide : usual;
}

// The reference itself records what a side is showing, so comparing addresses is enough to tell a
// cost graphic from a status graphic. Replacing the reference with a copy of the sprite would
// break the alternation in _sideStatusStep.
bool _isCost(const CreditSprite* s, const CCreditMgr* m, int side)
{
    return s && (s == &m->graphic[CREDIT_GR_START_COST][side] || s == &m->graphic[CREDIT_GR_CONTINUE_COST][side]);
}

void _compute(CreditSprite* s, float frame)
{
    // The counter goes up even when the frame value is the same as before, so repeated computes
    // remain distinguishable.
    s->frame = frame;
    s->computed++;
}

}  // namespace

// Each member falls back on its own, so a caller can replace one call and leave the others null.
// Passing a null struct restores the whole set.
void CreditMgr_SetCalls(const CreditMgrCalls* calls)
{
    s_calls.seStart = calls && calls->seStart ? calls->seStart : _defaultSeStart;
    s_calls.sfdRelease = calls && calls->sfdRelease ? calls->sfdRelease : _defaultSfdRelease;
    s_calls.nowMilli = calls && calls->nowMilli ? calls->nowMilli : _defaultNowMilli;
    s_calls.drawSprite = calls && calls->drawSprite ? calls->drawSprite : CreditSprite_Draw;
}

// Returns 0 for an index other than 0 or 1 or when there is no context. Layout code reads 0 as no
// cost to show and leaves that cost graphic out.
int CreditMgr_Cost(int index)
{
    ARCADE_CONTEXT* ctx = _context();
    return ctx && (index == 0 || index == 1) ? ctx->sysCredit.config[AM_CREDIT_CFG_COST + index] : 0;
}

int CreditMgr_IsIndividual()
{
    ARCADE_CONTEXT* ctx = _context();
    return ctx && ctx->sysCredit.config[AM_CREDIT_CFG_CHUTE_TYPE] != 0;
}

int CreditMgr_IsFreePlay()
{
    ARCADE_CONTEXT* ctx = _context();
    return ctx && ctx->sysCredit.config[AM_CREDIT_CFG_FREE_PLAY] != 0;
}

// ---------------------------------------------------------------------------

CCreditMgr::CCreditMgr(MlTask* parent)
    : MlTask(parent), ready(0), startAccept(1), startPaid{0, 0}, inPlay{0, 0}, displayOn(1), spritesBuilt(0),
      spriteMode(CREDIT_SPR_NONE), cropsEntry(-1), cropsValue(0), graphic{}, popupLabel{}, sideDigit{},
      popupDigit{}, freePlay{}, commonCost(nullptr), commonStatus(nullptr), commonLabel(nullptr),
      commonDigit{}, sideStatus{}, sideLabel{}, sideDigitRef{}, popupRef{}, blinkClock(0.0f), blinkWrap(0),
      costToggle{0, 0}, changed(0), changedPlayer(0), creditString{}, lampRequest{0, 0}, continueFlag(0)
{
}

CCreditMgr::~CCreditMgr()
{
    // Clears the global only if it still points here, so destroying an older manager does not drop
    // a newer one.
    if (pCreditMgr == this)
        pCreditMgr = nullptr;
    // The drawer's players belong to this manager's sprites.
    CreditSprite_Release();
}

CCreditMgr* new_CreditMgr(MlTask* parent)
{
    CCreditMgr* mgr = new CCreditMgr(parent);
    // The most recently created manager becomes the global one that the service call and
    // CreditMgr_SetStartAccept act on.
    pCreditMgr = mgr;
    return mgr;
}

MlTask* CreditMgr_NewTask(MlTask* parent) { return new_CreditMgr(parent); }

void CreditMgr_Init() {}

void CreditMgr_SetStartAccept()
{
    if (pCreditMgr)
        pCreditMgr->startAccept = 1;
}

int CCreditMgr::GetNowPlayer(int p1, int p2) { return GetNowPlayerCode(p1, p2); }

// Resets each sprite to a known state and marks those whose entry lies past the end of the bank.
// With 176 entries, for example, entry 175 is usable and entry 176 is flagged empty, so SprDraw
// skips it.
void CCreditMgr::BuildSprites()
{
    const int entries = CDataManager::GetDataNum(CREDIT_BANK);
    cropsEntry = CREDIT_ENTRY_CROPS;
    cropsValue = int32_t(uintptr_t(DataMgr_GetDataAs(CREDIT_BANK, CREDIT_ENTRY_CROPS_VALUE, DATA_KIND_HTEX)));
    auto init = [entries](CreditSprite* s, int entry) {
        *s = CreditSprite{};
        s->entry = entry;
        s->empty = entry >= entries ? 1 : 0;
        s->loop = 1;
        s->speed = 1.0f;
        s->priority = SPRITE_PRIORITY;
    };
    for (int side = 0; side < 2; side++) {
        for (int g = 0; g < CREDIT_GR_NUM; g++)
            init(&graphic[g][side], CreditGraphicEntry[g]);
        for (int d = 0; d < CREDIT_DIGITS; d++)
            init(&sideDigit[side][d], DIGIT_ENTRY_FIRST + d);
        init(&freePlay[side], CREDIT_ENTRY_FREE_PLAY);
    }
    init(&popupLabel, CreditGraphicEntry[CREDIT_GR_LABEL]);
    for (int d = 0; d < CREDIT_DIGITS; d++)
        init(&popupDigit[d], DIGIT_ENTRY_FIRST + d);
    spritesBuilt = 1;
    // No layout is requested as NONE, so the next CheckSpriteMode in an attract or game mode sees
    // a difference and runs the full layout setup.
    spriteMode = CREDIT_SPR_NONE;
}

// Runs one frame in a fixed order: readiness, sprites, credit change, START presses, then the
// out-of-game work. A press accepted earlier in the frame can therefore be turned into play by the
// later loop in the same call.
void CCreditMgr::Main()
{
    // The frame that sets ready also returns, so credit work begins on the following frame.
    if (!ready) {
        if (pJvsMgr && bEnableJvs)
            ready = 1;
        return;
    }
    const int mode = _mode();
    if (!spritesBuilt) {
        if (!DataMgr_IsLoadDataBank(CREDIT_BANK))
            return;
        // The building frame skips SprMain, so the references stay null until the next update
        // picks a layout.
        BuildSprites();
    } else {
        if (_quietMode(mode))
            return;
        SprMain();
    }

    if (changed) {
        if (InputGame && InputGame->playerSendMessage)
            InputGame->playerSendMessage(2, MESSAGE_CREDIT_CHANGED, 0, 0);
        // Skipped while a mode change is already requested, and on the title itself, which needs
        // no switch.
        if (ModeCtrl && !ModeCtrl->m_ChangeRequest && mode != MODE_TITLE && _outOfGame(mode)) {
            ModeCtrl->SetNextMode(MODE_TITLE);
            displayOn = 1;
        }
        // The popup belongs to the game layouts while the full display is off. It starts after
        // SprMain has run, so this frame shows frame 0 and the clock advances from the next one.
        if ((spriteMode == CREDIT_SPR_GAME_COMMON || spriteMode == CREDIT_SPR_GAME_INDIVIDUAL) && !displayOn)
            _startPopup();
    }

    // Each player passes through the same gates: not already paid, no join pending, input source
    // enabled, START pressed and not in play. Only then is the credit module asked, so a press by
    // someone already playing never reaches it.
    if (startAccept) {
        CInputBase* source = g_InputMgr.GetCurrent();
        for (int i = 0; i < 2; i++) {
            if (startPaid[i])
                continue;
            if (InputGame_HasGameMgr() && InputGame->joinPending && InputGame->joinPending(i))
                continue;
            // The source is tested before StartPress is called on it, so the order of these
            // conditions matters.
            if (!g_InputMgr.IsEnable(source) || !source->StartPress((signed char)i) || inPlay[i])
                continue;
            const int cost = InputGame_CostIndex(i);
            if (ready && amCreditIsEnough(uint8_t(i), uint8_t(cost))) {
                // Latched so the same player is not asked to pay again. In out-of-game modes the
                // loop further down clears it; in other modes this function returns first and
                // leaves it set.
                startPaid[i] = 1;
                _seStart(i == 0 ? CREDIT_SE_START_P1 : CREDIT_SE_START_P2);
                _seStart(CREDIT_SE_START);
            } else if (InputGame_HasGameMgr() && InputGame->setStartRefused) {
                InputGame->setStartRefused(i);
            }
        }
    }

    if (!_outOfGame(mode))
        return;
    // A credit change leads to the title only when neither player has paid or is playing, so a
    // start accepted this frame is not answered with this request.
    if (changed && mode != MODE_TITLE && !startPaid[0] && !startPaid[1] && !inPlay[0] && !inPlay[1] && ModeCtrl)
        ModeCtrl->SetNextMode(MODE_TITLE);
    // Requests a blinking lamp for a player who could start now. The service call clears the
    // request on each pass, so it has to be raised again every frame.
    for (int i = 0; i < 2; i++) {
        if (!inPlay[i] && amCreditGetStatus(uint8_t(i), uint8_t(InputGame_CostIndex(i))) == 2)
            lampRequest[i] = 1;
    }
    for (int i = 0; i < 2; i++) {
        if (!startPaid[i])
            continue;
        // Moves the player from paid to playing. Clearing the first flag keeps the mode request
        // and start time from being repeated next frame.
        startPaid[i] = 0;
        inPlay[i] = 1;
        if (pConfigMgr) {
            pConfigMgr->playerStart[i] = CConfigMgr::NowMilli();
            pConfigMgr->playFlags[i][CONFIG_PLAY_PAID_START] = 1;
            pConfigMgr->playFlags[i][CONFIG_PLAY_PLAYED] = 1;
        }
        if (mode == MODE_ADVERTISE || mode == MODE_TITLE)
            s_calls.sfdRelease(0);
        if (ModeCtrl)
            ModeCtrl->SetNextMode(MODE_GAME);
    }
    // Tests two ranges instead of calling _outOfGame, so a mode value lying strictly between title
    // and tutorial, or the logo outside both, triggers no animation.
    const bool attract = (mode >= MODE_ADVERTISE && mode <= MODE_TITLE) ||
                         (mode >= MODE_TUTORIAL && mode <= MODE_RANKING);
    if (attract && g_pGameInput && g_pGameInput->inputEnabled && InputGame && InputGame->createAdvertiseAnimation) {
        if (Input_GunPressSub(0) || Input_GunPressSub(1))
            InputGame->createAdvertiseAnimation(ADVERTISE_GUN);
        if (Input_PedalPressSub(0) || Input_PedalPressSub(1))
            InputGame->createAdvertiseAnimation(ADVERTISE_PEDAL);
    }
}

void CCreditMgr::_startPopup()
{
    // Restarting the clock gives the popup its full duration, even if an earlier one was still
    // showing.
    blinkClock = 0.0f;
    popupRef[0] = &popupLabel;
    // Keeps the index inside the four stored credit strings; an out-of-range value falls back to
    // player 0.
    const int player = changedPlayer >= 0 && changedPlayer < 4 ? changedPlayer : 0;
    // Slot 0 holds the label, so the six characters go into slots 1 to 6.
    SetDigitNum(creditString[player], popupRef + 1, popupDigit);
    for (CreditSprite* ref : popupRef) {
        if (ref)
            _compute(ref, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Layouts

void CCreditMgr::CheckSpriteMode()
{
    // Picks the layout from the mode and the chute setting, and sets it up only when it differs
    // from the current one. Modes outside the attract group and the game keep whatever layout is
    // active.
    const int mode = _mode();
    const int individual = CreditMgr_IsIndividual();
    int want;
    if (_outOfGame(mode))
        want = individual ? CREDIT_SPR_ADVER_INDIVIDUAL : CREDIT_SPR_ADVER_COMMON;
    else if (mode == MODE_GAME)
        want = individual ? CREDIT_SPR_GAME_INDIVIDUAL : CREDIT_SPR_GAME_COMMON;
    else
        return;
    if (want == spriteMode)
        return;
    switch (want) {
    case CREDIT_SPR_ADVER_COMMON: SetSpriteMode_ADVER_COMMON(); break;
    case CREDIT_SPR_ADVER_INDIVIDUAL: SetSpriteMode_ADVER_INDIVIDUAL(); break;
    case CREDIT_SPR_GAME_COMMON: SetSpriteMode_GAME_COMMON(); break;
    default: SetSpriteMode_GAME_INDIVIDUAL(); break;
    }
}

void CCreditMgr::SetSpriteMode_ADVER_COMMON() { _setupLayout(CREDIT_SPR_ADVER_COMMON); }
void CCreditMgr::SetSpriteMode_ADVER_INDIVIDUAL() { _setupLayout(CREDIT_SPR_ADVER_INDIVIDUAL); }
void CCreditMgr::SetSpriteMode_GAME_COMMON() { _setupLayout(CREDIT_SPR_GAME_COMMON); }
void CCreditMgr::SetSpriteMode_GAME_INDIVIDUAL() { _setupLayout(CREDIT_SPR_GAME_INDIVIDUAL); }

// Placement bank, frame 0, computed; then the content bank with its loop
// flag, frame 0, computed.
void CCreditMgr::_prepare(CreditSprite* s, int placement, int content, int loop)
{
    // The sprite ends with the content bank active; the placement bank survives in its own field.
    // Two computes are needed because each one sees a different value in bank.
    s->placement = placement;
    s->bank = placement;
    _compute(s, 0.0f);
    s->bank = content;
    s->loop = loop;
    _compute(s, 0.0f);
}

// Prepares the sprites a layout uses, applies the prices, then rebuilds the references from
// nothing. The attract common layout uses side 0 storage alone; the others fill both sides.
void CCreditMgr::_setupLayout(int layout)
{
    const int content = _pick(17, 8), costContent = _pick(25, 9), digitContent = _pick(28, 8);
    if (layout == CREDIT_SPR_ADVER_COMMON) {
        for (int g = CREDIT_GR_START_COST; g <= CREDIT_GR_CONTINUE_COST; g++)
            _prepare(&graphic[g][0], _pick(17, 0), costContent, 0);
        for (int g = CREDIT_GR_NO_CREDIT; g <= CREDIT_GR_ENTRY; g++)
            _prepare(&graphic[g][0], _pick(10, 1), content, 1);
        _prepare(&graphic[CREDIT_GR_LABEL][0], _pick(11, 2), content, 1);
        _prepare(&freePlay[0], _pick(11, 2), content, 1);
        for (CreditSprite& d : sideDigit[0])
            _prepare(&d, _pick(22, 2), digitContent, 1);
    } else {
        for (int s = 0; s < 2; s++) {
            // The side number shifts the placement bank by two: side 0 gets 20 or 3 and side 1
            // gets 22 or 5, depending on aspect.
            for (int g = CREDIT_GR_START_COST; g <= CREDIT_GR_CONTINUE_COST; g++)
                _prepare(&graphic[g][s], _pick(20 + 2 * s, 3 + 2 * s), costContent, 0);
            for (int g = CREDIT_GR_NO_CREDIT; g <= CREDIT_GR_ENTRY; g++)
                _prepare(&graphic[g][s], _pick(12 + 2 * s, 3 + 2 * s), content, 1);
            _prepare(&graphic[CREDIT_GR_LABEL][s], _pick(13 + 2 * s, 4 + 2 * s), content, 1);
            _prepare(&freePlay[s], _pick(13 + 2 * s, 4 + 2 * s), content, 1);
            for (CreditSprite& d : sideDigit[s])
                _prepare(&d, _pick(24 + 2 * s, 4 + 2 * s), digitContent, 1);
        }
        if (layout != CREDIT_SPR_ADVER_INDIVIDUAL) {
            _prepare(&popupLabel, _pick(16, 7), content, 0);
            for (CreditSprite& d : popupDigit)
                _prepare(&d, _pick(27, 7), digitContent, 0);
        }
    }
    // The price picks the animation bank, so a cost of 2 selects bank 9. This must come after
    // _prepare, which overwrites bank; a cost of 0 leaves the prepared bank in place.
    const int cost1 = CreditMgr_Cost(0), cost2 = CreditMgr_Cost(1);
    for (int s = 0; s < 2; s++) {
        if (cost1 > 0)
            graphic[CREDIT_GR_START_COST][s].bank = cost1 + 7;
        if (cost2 > 0)
            graphic[CREDIT_GR_CONTINUE_COST][s].bank = cost2 + 7;
    }
    displayOn = 1;
    spriteMode = layout;

    // Draw walks common, side and popup references whatever the layout, so leftovers from the
    // previous layout would still be drawn if they were not cleared.
    commonCost = commonStatus = commonLabel = nullptr;
    for (int s = 0; s < 2; s++) {
        sideStatus[s] = sideLabel[s] = nullptr;
        for (CreditSprite*& r : sideDigitRef[s])
            r = nullptr;
    }
    for (CreditSprite*& r : commonDigit)
        r = nullptr;
    for (CreditSprite*& r : popupRef)
        r = nullptr;
    if (layout == CREDIT_SPR_ADVER_COMMON) {
        commonCost = cost2 > 0 ? Gr(CREDIT_GR_CONTINUE_COST, 0) : cost1 > 0 ? Gr(CREDIT_GR_START_COST, 0) : nullptr;
        commonStatus = Gr(CREDIT_GR_NO_CREDIT, 0);
        commonLabel = Gr(CREDIT_GR_LABEL, 0);
    } else {
        for (int s = 0; s < 2; s++) {
            sideStatus[s] = Gr(CREDIT_GR_NO_CREDIT, s);
            sideLabel[s] = Gr(CREDIT_GR_LABEL, s);
        }
    }
}

// ---------------------------------------------------------------------------
// Sprite update

void CCreditMgr::SprMain()
{
    CheckSpriteMode();
    // The wrap flag lives for one update and is the tick on which graphics alternate. With a frame
    // scale of 1 it comes every 90 updates; the clock restarts at zero and drops any excess.
    blinkWrap = 0;
    blinkClock += FrameRateMgr_GetScale();
    if (blinkClock >= float(CREDIT_POPUP_FRAMES)) {
        blinkClock = 0.0f;
        blinkWrap = 1;
    }
    switch (spriteMode) {
    case CREDIT_SPR_ADVER_COMMON: _updateCommon(); break;
    case CREDIT_SPR_ADVER_INDIVIDUAL: _updateIndividual(); break;
    case CREDIT_SPR_GAME_COMMON:
    case CREDIT_SPR_GAME_INDIVIDUAL: SprMain_GAME_INDIVIDUAL(); break;
    default: return;
    }
    if (displayOn) {
        CreditSprite* graphics[] = {commonCost, commonStatus, sideStatus[0], sideStatus[1]};
        for (CreditSprite* s : graphics) {
            if (s)
                _compute(s, blinkClock);
        }
        CreditSprite* labels[] = {commonLabel, sideLabel[0], sideLabel[1]};
        for (CreditSprite* s : labels) {
            if (s)
                _compute(s, LABEL_FRAME);
        }
        for (int d = 0; d < CREDIT_DIGITS; d++) {
            CreditSprite* digits[] = {commonDigit[d], sideDigitRef[0][d], sideDigitRef[1][d]};
            for (CreditSprite* s : digits) {
                if (s)
                    _compute(s, LABEL_FRAME);
            }
        }
        // The full display and the popup exclude each other, so any popup is dropped while the
        // full display is on.
        for (CreditSprite*& r : popupRef)
            r = nullptr;
    } else {
        // The first wrap after _startPopup ends the popup, which gives it one run of
        // CREDIT_POPUP_FRAMES.
        if (blinkWrap) {
            for (CreditSprite*& r : popupRef)
                r = nullptr;
        }
        for (CreditSprite* r : popupRef) {
            if (r)
                _compute(r, blinkClock);
        }
    }
}

static CreditSprite* _statusGraphic(CCreditMgr* m, int side, int status)
{
    return m->Gr(status == 2 ? CREDIT_GR_READY : status == 1 ? CREDIT_GR_SHORT_CREDIT : CREDIT_GR_NO_CREDIT, side);
}

void CCreditMgr::_updateCommon()
{
    const int cost1 = CreditMgr_Cost(0), cost2 = CreditMgr_Cost(1);
    CreditSprite* start = Gr(CREDIT_GR_START_COST, 0);
    CreditSprite* cont = Gr(CREDIT_GR_CONTINUE_COST, 0);
    // With both prices set, the shared cost graphic swaps between start and continue on each wrap.
    // With one price it stays as it is.
    if (commonCost && blinkWrap && cost1 > 0 && cost2 > 0)
        commonCost = commonCost == start ? cont : start;
    if (commonStatus) {
        const int status = amCreditGetStatus(0, 0);
        if (status == 2) {
            commonCost = nullptr;
            commonStatus = Gr(CREDIT_GR_READY, 0);
        } else {
            commonStatus = _statusGraphic(this, 0, status);
            // Reached after the ready state or free play removed the cost graphic. The continue
            // test runs second, so when both prices are set the continue graphic comes back first.
            if (!commonCost) {
                if (cost1 > 0) {
                    commonCost = start;
                    start->bank = cost1 + 7;
                }
                if (cost2 > 0) {
                    commonCost = cont;
                    cont->bank = cost2 + 7;
                }
            }
        }
    }
    if (commonLabel) {
        const char* text = amCreditGetCreditString(0);
        if (text) {
            // Leaving free play brings the credit label back.
            commonLabel = Gr(CREDIT_GR_LABEL, 0);
            SetDigitNum(text, commonDigit, sideDigit[0]);
        } else {
            // A null credit string is handled as free play: no cost, a ready status, the free play
            // sprite in place of the label, and no digits.
            commonCost = nullptr;
            commonStatus = Gr(CREDIT_GR_READY, 0);
            commonLabel = &freePlay[0];
            for (CreditSprite*& r : commonDigit)
                r = nullptr;
        }
    }
}

// The status step of one side: status 2 shows ready; otherwise each wrap
// alternates between a cost graphic and the status graphic.
void CCreditMgr::_sideStatusStep(int s, int status, int offerStart)
{
    if (status == 2) {
        sideStatus[s] = Gr(CREDIT_GR_READY, s);
        return;
    }
    const int cost1 = CreditMgr_Cost(0), cost2 = CreditMgr_Cost(1);
    // With both prices offered and the toggle at 0, successive wraps show start cost, status,
    // continue cost, status. The full cycle takes four wraps, or 360 frames at a scale of 1.
    if (blinkWrap) {
        if (_isCost(sideStatus[s], this, s)) {
            sideStatus[s] = _statusGraphic(this, s, status);
        } else {
            const bool start = offerStart && cost1 > 0, cont = cost2 > 0;
            if (start && cont) {
                sideStatus[s] = Gr(costToggle[s] ? CREDIT_GR_CONTINUE_COST : CREDIT_GR_START_COST, s);
                costToggle[s] ^= 1;
            } else if (start) {
                sideStatus[s] = Gr(CREDIT_GR_START_COST, s);
            } else if (cont) {
                sideStatus[s] = Gr(CREDIT_GR_CONTINUE_COST, s);
            }
        }
    }
    // Between wraps a status graphic follows the current status at once, while a cost graphic
    // stays up until the next wrap.
    if (!_isCost(sideStatus[s], this, s))
        sideStatus[s] = _statusGraphic(this, s, status);
}

void CCreditMgr::_updateIndividual()
{
    for (int s = 0; s < 2; s++) {
        if (sideStatus[s])
            _sideStatusStep(s, amCreditGetStatus(uint8_t(s), 0), 1);
        if (!sideLabel[s])
            continue;
        const char* text = amCreditGetCreditString(uint8_t(s));
        if (text) {
            sideLabel[s] = Gr(CREDIT_GR_LABEL, s);
            SetDigitNum(text, sideDigitRef[s], sideDigit[s]);
        } else {
            // Written after _sideStatusStep so that free play overrides whatever status that step
            // chose.
            sideStatus[s] = Gr(CREDIT_GR_READY, s);
            sideLabel[s] = &freePlay[s];
            for (CreditSprite*& r : sideDigitRef[s])
                r = nullptr;
        }
    }
}

// A paid start or a pending join of the side's player that is not in play yet.
int CCreditMgr::_entryRule(int s) const
{
    // Being in play outranks the other conditions, so a paid flag still set for an active player
    // does not show the entry graphic.
    if (inPlay[s])
        return 0;
    if (startPaid[s])
        return 1;
    return InputGame_HasGameMgr() && InputGame->joinPending && InputGame->joinPending(s) ? 1 : 0;
}

// A side has a status graphic only while starts are accepted and its player is not yet playing.
int CCreditMgr::_showSide(int s) const { return startAccept && !inPlay[s]; }

// Serves both game layouts; the shared one differs in which credit string side 1 reads and in how
// Draw places the result.
void CCreditMgr::SprMain_GAME_INDIVIDUAL()
{
    for (int s = 0; s < 2; s++) {
        if (!_showSide(s)) {
            sideStatus[s] = nullptr;
        } else {
            // The reference was nulled while the side was hidden, so it gets a starting graphic
            // again before the status step examines it.
            if (!sideStatus[s])
                sideStatus[s] = Gr(CREDIT_GR_NO_CREDIT, s);
            const int cost = InputGame_CostIndex(s);
            if (_entryRule(s))
                sideStatus[s] = Gr(CREDIT_GR_ENTRY, s);
            else
                _sideStatusStep(s, amCreditGetStatus(uint8_t(s), uint8_t(cost)), cost != 1);
        }
    }
    const int individual = CreditMgr_IsIndividual();
    for (int s = 0; s < 2; s++) {
        if (!sideLabel[s])
            continue;
        // With shared credits both sides read player 0's string.
        const int player = s == 0 ? 0 : (individual ? 1 : 0);
        const char* text = amCreditGetCreditString(uint8_t(player));
        if (text) {
            sideLabel[s] = Gr(CREDIT_GR_LABEL, s);
            SetDigitNum(text, sideDigitRef[s], sideDigit[s]);
        } else {
            // Free play replaces the status chosen above, so the hidden and entry cases have to be
            // decided again here.
            if (inPlay[s] || !_showSide(s))
                sideStatus[s] = nullptr;
            else
                sideStatus[s] = Gr(_entryRule(s) ? CREDIT_GR_ENTRY : CREDIT_GR_READY, s);
            sideLabel[s] = &freePlay[s];
            for (CreditSprite*& r : sideDigitRef[s])
                r = nullptr;
        }
    }
}

// Banks run from the base: digits at +0 to +9, space at +10, slash at +11. With base 28, "3/10"
// gives banks 31, 39, 29 and 28, and the last two references become null. Other characters use the
// base bank, the same as '0', characters past the sixth are ignored, and null text clears all six.
void CCreditMgr::SetDigitNum(const char* text, CreditSprite** refs, CreditSprite* sprites)
{
    const int base = _pick(28, 8);
    size_t length = text ? std::strlen(text) : 0;
    for (int i = 0; i < CREDIT_DIGITS; i++) {
        if (size_t(i) >= length) {
            refs[i] = nullptr;
            continue;
        }
        const char c = text[i];
        int bank = base;
        if (c >= '0' && c <= '9')
            bank = base + (c - '0');
        else if (c == ' ')
            bank = base + 10;
        else if (c == '/')
            bank = base + 11;
        refs[i] = &sprites[i];
        sprites[i].bank = bank;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CCreditMgr::SprDraw(CreditSprite* ref, float x, float y)
{
    // Accepting null lets Draw pass whole reference arrays without checking each slot.
    if (ref && !ref->empty && s_calls.drawSprite)
        s_calls.drawSprite(ref, x, y);
}

void CCreditMgr::Draw()
{
    const int mode = _mode();
    if (!ready || _quietMode(mode) || !spritesBuilt)
        return;
    if (!InputGame || !InputGame->isEnableRender || !InputGame->isEnableRender(CREDIT_LAYER))
        return;
    if (!displayOn) {
        for (CreditSprite* r : popupRef)
            SprDraw(r, 0.0f, 0.0f);
        return;
    }
    // This height affects the common references, which are filled only in the shared attract
    // layout.
    const float y = mode == MODE_TUTORIAL ? 20.0f : mode == MODE_RANKING ? 27.0f : 70.0f;
    SprDraw(commonCost, 0.0f, y);
    SprDraw(commonStatus, 0.0f, y);
    SprDraw(commonLabel, 0.0f, y);
    for (CreditSprite* r : commonDigit)
        SprDraw(r, 0.0f, y);
    const float statusY = spriteMode == CREDIT_SPR_GAME_COMMON ? 24.0f : 0.0f;
    for (CreditSprite* r : sideStatus)
        SprDraw(r, 0.0f, statusY);
    // Both sides carry the same shared credit text in this layout, so one copy is drawn, shifted
    // right by 320, and the second side is skipped.
    if (spriteMode == CREDIT_SPR_GAME_COMMON) {
        SprDraw(sideLabel[0], 320.0f, 0.0f);
        for (CreditSprite* r : sideDigitRef[0])
            SprDraw(r, 320.0f, 0.0f);
        return;
    }
    for (int s = 0; s < 2; s++) {
        SprDraw(sideLabel[s], 0.0f, 0.0f);
        for (CreditSprite* r : sideDigitRef[s])
            SprDraw(r, 0.0f, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Service

void CreditMgr_ExecServer()
{
    // Works without Main, but needs both the manager and an arcade context; otherwise neither the
    // lamps nor the stored strings are touched.
    CCreditMgr* m = pCreditMgr;
    ARCADE_CONTEXT* ctx = _context();
    if (!m || !ctx)
        return;
    if (m->ready && DataMgr_IsLoadDataBank(CREDIT_COIN_BANK) && ctx->testMode == 0) {
        const int code = amCreditGetSound();
        if (code == 1)
            _seStart(CREDIT_SE_COIN1);
        else if (code == 2)
            _seStart(CREDIT_SE_COIN2);
        // Cleared on each eligible pass, so the flag describes the latest comparison. In free play
        // it stays 0 and the stored strings keep their last contents.
        m->changed = 0;
        if (!CreditMgr_IsFreePlay()) {
            // Individual chutes have four strings to watch; shared credits are compared through
            // player 0 alone.
            const int players = CreditMgr_IsIndividual() ? 4 : 1;
            for (int p = 0; p < players; p++) {
                const char* text = amCreditGetCreditString(uint8_t(p));
                // The zeroed buffer and the 15-character limit guarantee a terminator, and null
                // text compares as an empty string.
                char now[sizeof m->creditString[p]] = {};
                if (text)
                    std::strncpy(now, text, sizeof now - 1);
                // Stored strings start empty, so the first non-empty text also counts as a change.
                // If several players change in one pass, the highest index is kept for the popup.
                if (std::strcmp(now, m->creditString[p]) != 0) {
                    m->changed = 1;
                    m->changedPlayer = p;
                }
                std::memcpy(m->creditString[p], now, sizeof now);
            }
        }
    }
    // Requested lamps are lit for the first half of each second: at 12345 ms the remainder is 345
    // and they are on, at 12700 ms it is 700 and they are off.
    if (s_calls.nowMilli() % 1000 < LAMP_ON_MS)
        OutputPlStartLamp(m->lampRequest[0], m->lampRequest[1]);
    else
        OutputPlStartLamp(0, 0);
    // Requests are dropped in the dark half too, so a lamp goes out once Main stops asking for it.
    m->lampRequest[0] = 0;
    m->lampRequest[1] = 0;
}

// ---------------------------------------------------------------------------
// Start-up wiring

