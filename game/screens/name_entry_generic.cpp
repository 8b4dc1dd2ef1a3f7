/*
 * Lets up to two ranked players shoot a three-character name with their guns and stores it in
 * their rows of the solo ranking table. The screen task owns the 30 button sprites, their hit
 * rectangles and the clock; its two player tasks read and change that button state through their
 * screen pointer. A player's Main averages the aim, marks the hovered button and turns a trigger
 * press into a character, an erase, a space or the end. Shooting the end button and running out of
 * time both go through the refused-name check, then the registration, then the closing. Once both
 * players are finished, the owner is expected to call FadeOut.
 */
#include "game/screens/name_entry_generic.h"

#include <algorithm>

#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/screens/result.h"
#include "graphics/kf_varn/kf_matrix.h"

// Scene entry of each button, indexed by button number. The order breaks at the end: button 26
// uses entry 39, erase 36, the empty position 38 and end 37.
const int32_t g_iNameEntry_SprData[GNAME_BUTTONS] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                     25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 39, 36, 38, 37};
const int32_t g_iNameEntry_SprBank[GNAME_CHARACTERS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
// Animation bank of each character in the small layout: the character index plus 30, where the
// large layout uses the index itself.
const int32_t g_iNameEntry_SprBank_VGA[GNAME_CHARACTERS] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                                                            44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
// "AAA": characters 0 to 25 are A to Z.
const int32_t g_iNameEntry_Default[GNAME_NAME_LENGTH] = {0, 0, 0};
// The rows after the sentinel are zero-filled and would read as 0, 0, 0, which is also the default
// name, so a scan has to stop at the sentinel.
const int32_t g_iNameEntry_NGWord[GNAME_NGWORD_NUM][GNAME_NAME_LENGTH] = {
    {0, 18, 18},   // ASS
    {5, 20, 2},    // FUC
    {5, 20, 10},   // FUK
    {18, 4, 23},   // SEX
    {10, 10, 10},  // KKK
    {13, 8, 6},    // NIG
    {19, 8, 19},   // TIT
    {3, 8, 10},    // DIK
    {2, 20, 12},   // CUM
    {5, 0, 6},     // FAG
    {6, 0, 24},    // GAY
    {18, 7, 8},    // SHI
    {15, 8, 18},   // PIS
    {22, 19, 5},   // WTF
    {GNAME_NGWORD_END, 0, 0},
};

void (*g_NameEntrySeStop)(int slot) = nullptr;

namespace {

void _seStop(int slot)
{
    if (g_NameEntrySeStop)
        g_NameEntrySeStop(slot);
    else
        SoundMgr_SeStop(slot);
}

void _init(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene* scene, int priority)
{
    if (scene)
        sprite->Initialize(crops, scene, 1, 1.0f, priority);
}

void _show(CCsPlayer* sprite, int bank, float frame)
{
    sprite->SetAnimBankNo(bank);
    sprite->SetFrame(frame);
    sprite->CalcScene(false);
}

// Starts one bank and queues the next. The frame is left as it was, so a caller that has just
// shown another frame must reset it, as the screen's Init does for the timer.
void _banks(CCsPlayer* sprite, int bank, int queued)
{
    sprite->SetAnimBankNo(bank);
    sprite->nextAnimBank = queued;
    sprite->SetLoop(false);
}

// Clearing the queued bank keeps an earlier queued animation from following the closing one.
void _leave(CCsPlayer* sprite, int bank)
{
    sprite->SetAnimBankNo(bank);
    sprite->nextAnimBank = -1;
    sprite->SetFrame(0.0f);
    sprite->SetLoop(false);
}

}  // namespace

void NameEntry_RegistName(int position, int c0, int c1, int c2)
{
    // The position indexes the ten rows directly, so it is checked before the row is formed; a
    // missing config or table drops the name silently.
    if (position < 0 || position > 9 || pConfigMgr == nullptr || pConfigMgr->rankings == nullptr)
        return;
    tagRANKDATA& row = pConfigMgr->rankings->solo[position];
    row.name[0] = c0;
    row.name[1] = c1;
    row.name[2] = c2;
    row.name[3] = GNAME_NGWORD_END;
}

bool NameEntry_IsRefused(const int32_t name[GNAME_NAME_LENGTH])
{
    for (const auto& word : g_iNameEntry_NGWord) {
        if (word[0] == GNAME_NGWORD_END)
            return false;
        // Position by position equality: an empty position is -1, which no listed word contains,
        // so 5, -1, 2 is accepted although 5, 20, 2 is refused.
        if (word[0] == name[0] && word[1] == name[1] && word[2] == name[2])
            return true;
    }
    return false;
}

// ---- the player ----

CNameEntryPlayer::CNameEntryPlayer(CNameEntryScreen* screen_, CCsTextureCrops* crops_, int player_)
    : MlTask(screen_), screen(screen_), prevTrigger(0), player(player_), cursorPos(0), character{-1, -1, -1},
      finished(0), registered(0), cursorShown(1), aimValid(0), cursorX(0.0f), cursorY(0.0f), aimX(0.0f), aimY(0.0f),
      sampleX{}, sampleY{}, sampleIndex(0), sampleCount(0), crops(crops_), cursorScene(nullptr), digitScene(nullptr),
      rankScene(nullptr), markerScene(nullptr), nameCharScene(nullptr),
      large(Screen_LargeLayout(Screen_AspectClass()))
{
    Init();
}

CNameEntryPlayer::~CNameEntryPlayer()
{
    // The seven digit sprites share one scene and the three name sprites another, so those sprites
    // are let go one by one and the shared scene is deleted once afterwards.
    Screen_FreeScene(&cursor, &cursorScene);
    for (CCsPlayer& d : digit)
        Screen_ForgetSprite(&d);
    delete digitScene;
    Screen_FreeScene(&rank, &rankScene);
    Screen_FreeScene(&marker, &markerScene);
    for (CCsPlayer& c : nameChar)
        Screen_ForgetSprite(&c);
    delete nameCharScene;
}

int CNameEntryPlayer::Position() const
{
    return screen->host.info ? screen->host.info[player & 1].position : -1;
}

void CNameEntryPlayer::Init()
{
    const int position = Position();
    // A player without a ranking position counts as finished at once and is not set ready. His
    // Main, Draw and FadeOut then return early, and BothFinished does not wait for him.
    if (position < 0) {
        finished = 1;
        return;
    }
    const int score = screen->host.info[player & 1].score;
    cursorScene = CsNewScene(GNAME_BANK, player == 0 ? 2 : 3);
    rankScene = CsNewScene(GNAME_BANK, 5);
    markerScene = CsNewScene(GNAME_BANK, 4);
    nameCharScene = CsNewScene(GNAME_BANK, 1);
    digitScene = CsNewScene(GNAME_BANK, 0);
    _init(&cursor, crops, cursorScene, 2000);
    if (cursorScene)
        cursor.SetAnimBankNo(large ? 0 : 2);
    for (int i = 0; i < GNAME_DIGITS; i++) {
        if (digitScene == nullptr)
            break;
        digit[i].Initialize(crops, digitScene, 0, 0.0f, 4000);
        // The digit's value is the frame within the digit bank, so a 7 shows frame 7. A negative
        // result selects a separate bank for that place instead.
        const int d = ScoreMeter_Digit(score, i);
        if (d >= 0)
            _show(&digit[i], large ? 1 : 5, float(d));
        else
            _show(&digit[i], large ? 2 : 6, 0.0f);
    }
    _init(&marker, crops, markerScene, 4000);
    if (markerScene)
        marker.SetAnimBankNo(large ? 0 : 2);
    // The ranks' banks come in pairs, opening then resting: position 3 plays 6 then 7 in the large
    // layout, 27 then 28 in the small one. Positions past 9 share the artwork of the last.
    const int p = position >= 0 && position <= 9 ? position : 9;
    _init(&rank, crops, rankScene, 3000);
    if (rankScene)
        _banks(&rank, (large ? 0 : 21) + 2 * p, (large ? 1 : 22) + 2 * p);
    for (CCsPlayer& c : nameChar) {
        _init(&c, crops, nameCharScene, 3000);
        if (nameCharScene) {
            c.SetLoop(false);
            _show(&c, large ? 27 : 57, 100.0f);
        }
    }
    Screen_SetReady(this);
}

void CNameEntryPlayer::CursorMain()
{
    float x = 0.0f, y = 0.0f;
    uint32_t offScreen = 0;
    if (pGunMgr) {
        const CGunMgr::INPUT_SET& in = pGunMgr->input[player & 1];
        CsGunToLayout(float(in.x), float(in.y), &x, &y, CsSetFrame(large));
        offScreen = in.offScreen ? 1 : 0;
    }
    // The sample arrays form a ring of eight. The count grows with the index up to 8 and stays
    // there when the index wraps to 0, so the third sample on screen gives an average over three.
    sampleX[sampleIndex] = x;
    sampleY[sampleIndex] = y;
    sampleCount = std::max(sampleCount, sampleIndex + 1);
    sampleIndex = (sampleIndex + 1) % GNAME_SAMPLES;
    if (offScreen) {
        // Off the screen the samples start again; the aim keeps its value.
        sampleIndex = 0;
        sampleCount = 0;
    } else {
        float sx = 0.0f, sy = 0.0f;
        for (int i = 0; i < sampleCount; i++) {
            sx += sampleX[i];
            sy += sampleY[i];
        }
        // The count was raised to at least 1 above, so this division has a non-zero divisor even
        // on the first sample.
        aimX = sx / float(sampleCount);
        aimY = sy / float(sampleCount);
    }
    // For the first 25 frames of the shot animation the drawn cursor stays where the shot landed,
    // while the averaged aim goes on moving underneath. aimValid is held during that time too.
    const bool shotHold = cursor.GetAnimBankNo() == (large ? 1 : 3) && !(cursor.GetFrame() > GNAME_SHOT_HOLD_FRAME);
    if (!shotHold) {
        cursorX = aimX;
        cursorY = aimY;
        aimValid = offScreen ? 0 : 1;
    }
    // After the end button is shot the cursor remains until its animation passes the hold frame;
    // OnTimeOut hides it directly.
    if (finished && cursorShown && cursor.GetFrame() > GNAME_SHOT_HOLD_FRAME)
        cursorShown = 0;
}

void CNameEntryPlayer::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    CsStep(&cursor);
    for (CCsPlayer& d : digit)
        CsStep(&d);
    for (CCsPlayer& c : nameChar)
        CsStep(&c);
    CsStep(&marker);
    CsStep(&rank);
    // Runs for a finished player as well, because hiding his cursor happens in there.
    CursorMain();
    if (!aimValid || finished)
        return;
    const int hovered = screen->ButtonAt(aimX, aimY);
    // A button in state 2 is skipped, otherwise hovering would cut its hit animation short.
    if (hovered >= 0 && screen->button[hovered].state != 2) {
        CNameEntryScreen::Button& b = screen->button[hovered];
        screen->buttonSprite[hovered].SetAnimBankNo(large ? 2 : 7);
        b.state = 1;
        // Set again each frame the aim rests on the button. When the aim leaves, the screen's Main
        // counts the two frames down and returns the button to idle.
        b.highlight = GNAME_HOVER_FRAMES;
    }
    if (pGunMgr) {
        const int32_t trigger = pGunMgr->input[player & 1].trigger;
        // Reacts to the change from released to pressed, so holding the trigger gives one shot.
        if (trigger && prevTrigger == 0) {
            // The cursor may still be frozen at the previous shot, so it jumps to the present aim
            // before the hit test.
            cursorX = aimX;
            cursorY = aimY;
            cursor.SetAnimBankNo(large ? 1 : 3);
            cursor.nextAnimBank = large ? 0 : 2;
            cursor.SetLoop(false);
            cursor.SetFrame(0.0f);
            Screen_SePlay(0, 1.0f);
            const int shot = screen->ButtonAt(cursorX, cursorY);
            if (shot >= 0)
                OnShotCharacter(shot);
        }
        prevTrigger = trigger;
    }
}

void CNameEntryPlayer::_setCharacterBank(int k)
{
    const int c = character[k];
    if (c < 0 || c >= GNAME_CHARACTERS)
        return;
    _show(&nameChar[k], large ? g_iNameEntry_SprBank[c] : g_iNameEntry_SprBank_VGA[c], 0.0f);
}

void CNameEntryPlayer::OnShotCharacter(int b)
{
    if (b >= 0 && b < GNAME_CHARACTERS) {
        // The position stops at 2, so further shots replace the last character: shooting 0, 1, 2,
        // 3 leaves 0, 1, 3.
        cursorPos = std::min(int(cursorPos), 2);
        Screen_SePlay(0, 1.0f);
        screen->SetCharacterHit(b);
        // The character has to be stored first, since _setCharacterBank reads it back from the
        // array.
        character[cursorPos] = b;
        _setCharacterBank(cursorPos);
        if (cursorPos < 2)
            cursorPos++;
    } else if (b == GNAME_BUTTON_ERASE) {
        const int old = std::min(int(cursorPos), 2);
        // Nothing to erase at the first position: no sound and no button animation.
        if (character[old] < 0 && old == 0)
            return;
        Screen_SePlay(0, 1.0f);
        screen->SetCharacterHit(GNAME_BUTTON_ERASE);
        // With 0, 1, -1 and the cursor at 2, the cursor goes to 1 and, as position 2 is empty,
        // character 1 is the one cleared.
        if (cursorPos > 0)
            cursorPos--;
        // An empty position takes back the character before it.
        const int k = character[old] < 0 && old > 0 ? old - 1 : old;
        _show(&nameChar[k], large ? 27 : 57, 100.0f);
        _show(&nameChar[k], large ? 27 : 57, 0.0f);
        character[k] = -1;
    } else if (b == GNAME_BUTTON_SPACE) {
        // Leaves an empty position and moves on. At the last position there is nowhere to move, so
        // the shot has no effect.
        if (cursorPos < 2) {
            Screen_SePlay(0, 1.0f);
            screen->SetCharacterHit(GNAME_BUTTON_SPACE);
            character[cursorPos] = -1;
            cursorPos++;
        }
    } else if (b == GNAME_BUTTON_END) {
        screen->SetCharacterHit(GNAME_BUTTON_END);
        // The check must come before the registration, which copies the characters as they stand
        // and accepts one call. Closing comes last because it animates the final characters and
        // ends the player's input.
        _refusedCheck();
        RegistName();
        screen->RequestSound();
        _closeName();
    }
}

void CNameEntryPlayer::_refusedCheck()
{
    if (!NameEntry_IsRefused(character))
        return;
    for (int k = 0; k < GNAME_NAME_LENGTH; k++) {
        character[k] = g_iNameEntry_Default[k];
        // Updates the sprite too, so the name on the screen matches the one about to be stored.
        _setCharacterBank(k);
    }
}

void CNameEntryPlayer::_closeName()
{
    for (int k = 0; k < GNAME_NAME_LENGTH; k++)
        if (character[k] >= 0)
            _show(&nameChar[k], large ? 28 : 58, 0.0f);
    finished = 1;
}

void CNameEntryPlayer::OnTimeOut()
{
    // A player who has already ended his name, or had no ranking position, keeps his result.
    if (finished)
        return;
    screen->RequestSound();
    _refusedCheck();
    RegistName();
    _closeName();
    cursorShown = 0;
}

void CNameEntryPlayer::RegistName()
{
    if (registered)
        return;
    // Set before writing, so the row receives one name per player object.
    registered = 1;
    NameEntry_RegistName(Position(), character[0], character[1], character[2]);
}

void CNameEntryPlayer::FadeOut()
{
    if (!IsReady())
        return;
    for (CCsPlayer& d : digit) {
        _leave(&d, large ? 3 : 7);
        d.SetSpeed(1.0f);
    }
    for (int k = 0; k < GNAME_NAME_LENGTH; k++)
        if (character[k] >= 0)
            _leave(&nameChar[k], large ? 29 : 59);
    _leave(&rank, large ? 20 : 41);
}

void CNameEntryPlayer::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    KfMatrixNNGL m;
    if (aimValid && cursorShown) {
        CsTranslation(&m, cursorX, cursorY, 0.0f);
        CsDraw(&cursor, &m);
    }
    // The small layout's offsets are 0.6 of the large ones. Digits step to the left, so digit 0 is
    // the rightmost, while the name's characters step to the right.
    const float x = player == 1 ? (large ? 628.0f : 376.8f) : 0.0f;
    const float digitStep = large ? -26.0f : -15.6f;
    const float charStep = large ? 82.0f : 49.2f;
    CsTranslation(&m, x, 0.0f, 0.0f);
    CsDraw(&rank, &m);
    for (int i = 0; i < GNAME_DIGITS; i++) {
        CsTranslation(&m, x + digitStep * float(i), 0.0f, 0.0f);
        CsDraw(&digit[i], &m);
    }
    for (int i = 0; i < GNAME_NAME_LENGTH; i++) {
        CsTranslation(&m, x + charStep * float(i), 0.0f, 0.0f);
        CsDraw(&nameChar[i], &m);
    }
    if (!finished && cursorPos < 3) {
        CsTranslation(&m, x + charStep * float(cursorPos), 0.0f, 0.0f);
        CsDraw(&marker, &m);
    }
}

// ---- the screen ----

CNameEntryScreen::CNameEntryScreen(MlTask* parent, CCsTextureCrops* crops_, const NameEntryHost& host_)
    : MlTask(parent), host(host_), players{}, crops(crops_), remaining(GNAME_TIME), warningCount(0),
      titleScene(nullptr), timerScene(nullptr), buttonScene{}, button{},
      large(Screen_LargeLayout(Screen_AspectClass()))
{
    Init();
}

CNameEntryScreen::~CNameEntryScreen()
{
    Screen_FreeScene(&title, &titleScene);
    Screen_FreeScene(&timer, &timerScene);
    for (int i = 0; i < GNAME_BUTTONS; i++)
        Screen_FreeScene(&buttonSprite[i], &buttonScene[i]);
    // The names written into the table are to be stored.
    if (pConfigMgr)
        pConfigMgr->rankingsDirty = 1;
}

void CNameEntryScreen::Init()
{
    titleScene = CsNewScene(GNAME_BANK, 7);
    timerScene = CsNewScene(GNAME_BANK, 6);
    _init(&title, crops, titleScene, CS_DEFAULT_PRIORITY);
    if (titleScene)
        _banks(&title, large ? 0 : 3, large ? 1 : 4);
    _init(&timer, crops, timerScene, CS_DEFAULT_PRIORITY);
    if (timerScene) {
        // Frame 2000 is the full clock by MainOut's formula, 5000 - 30 * 100. The opening bank is
        // then put in front of it, starting at frame 0.
        _show(&timer, large ? 1 : 5, 2000.0f);
        _banks(&timer, large ? 0 : 4, large ? 1 : 5);
        timer.SetFrame(0.0f);
    }
    for (int i = 0; i < GNAME_BUTTONS; i++) {
        buttonScene[i] = CsNewScene(GNAME_BANK, g_iNameEntry_SprData[i]);
        CCsPlayer& s = buttonSprite[i];
        _init(&s, crops, buttonScene[i], CS_DEFAULT_PRIORITY);
        // The button keeps its zeroed rectangle, which ButtonAt's strict comparisons cannot match,
        // so it can't be shot.
        if (buttonScene[i] == nullptr)
            continue;
        _banks(&s, large ? 0 : 5, large ? 1 : 6);
        // The draw records are read right after this, so the scene is calculated once here to have
        // them.
        s.CalcScene(false);
        // The button's rectangle: the corners of its third draw record.
        if (const CellSprite::TDRAWQUEUE* q = s.GetQueueCount() > 2 ? s.GetDrawQueue(2) : nullptr) {
            button[i].left = q->corner[0].x;
            button[i].top = q->corner[0].y;
            button[i].right = q->corner[3].x;
            button[i].bottom = q->corner[3].y;
        }
    }
    players[0] = new CNameEntryPlayer(this, crops, 0);
    players[1] = new CNameEntryPlayer(this, crops, 1);
    Screen_SetReady(this);
}

bool CNameEntryScreen::BothFinished() const
{
    return (players[0] == nullptr || players[0]->finished) && (players[1] == nullptr || players[1]->finished);
}

int CNameEntryScreen::ButtonAt(float x, float y) const
{
    for (int i = 0; i < GNAME_BUTTONS; i++) {
        const Button& b = button[i];
        // The edges do not count, and where rectangles overlap the lower button number wins.
        if (b.left < x && x < b.right && b.top < y && y < b.bottom)
            return i;
    }
    return -1;
}

void CNameEntryScreen::SetCharacterHit(int i)
{
    if (i < 0 || i >= GNAME_BUTTONS)
        return;
    CCsPlayer& s = buttonSprite[i];
    s.SetAnimBankNo(large ? 3 : 8);
    s.SetFrame(0.0f);
    s.SetLoop(false);
    // Raised for the length of the hit animation; Main restores the default when the highlight
    // runs out.
    s.priority = 4000;
    button[i].state = 2;
    button[i].highlight = GNAME_HIT_FRAMES;
}

void CNameEntryScreen::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    const float dt = FrameRateMgr_GetScale();
    if (!BothFinished()) {
        // The clock stands still while the timer's opening bank plays. dt is measured in frames,
        // 60 to the second.
        if (timer.GetAnimBankNo() != (large ? 0 : 4))
            remaining -= dt / 60.0f;
        // warningCount makes each threshold fire once: below 10 seconds it goes from 0 to 1, below
        // 5 seconds from 1 to 2.
        if ((warningCount == 0 && remaining < 10.0f) || (warningCount == 1 && remaining < 5.0f)) {
            Screen_SeStart(0, 0, 1.0f);
            warningCount++;
        }
        // OnTimeOut finishes both players, so this branch is not entered again on the next pass.
        if (remaining <= 0.0f) {
            _seStop(0);
            remaining = 0.0f;
            for (CNameEntryPlayer* p : players)
                if (p)
                    p->OnTimeOut();
        }
    }
    for (int i = 0; i < GNAME_BUTTONS; i++) {
        Button& b = button[i];
        if (!(b.highlight > 0.0f))
            continue;
        b.highlight -= dt;
        // Hover and hit end in the same way, the one after 2 frames and the other after 30.
        if (b.highlight <= 0.0f) {
            b.highlight = 0.0f;
            b.state = 0;
            buttonSprite[i].SetAnimBankNo(large ? 1 : 6);
            buttonSprite[i].priority = CS_DEFAULT_PRIORITY;
        }
    }
}

void CNameEntryScreen::MainOut()
{
    if (Screen_Paused() || !IsReady())
        return;
    CsStep(&title);
    if (timer.GetAnimBankNo() == (large ? 0 : 4)) {
        CsStep(&timer);
    } else {
        // The frame is computed from the time left, not stepped, so the display follows the clock:
        // 30 seconds give frame 2000, 10 seconds 4000 and 0 gives 5000.
        timer.SetFrame(5000.0f - remaining * 100.0f);
        timer.CalcScene(false);
    }
    for (CCsPlayer& s : buttonSprite)
        CsStep(&s);
    // Covers players who finish early with a warning running; at time zero Main has already
    // stopped it. The value -1 keeps the stop from being repeated.
    if (BothFinished() && remaining > 0.0f && warningCount > 0) {
        _seStop(0);
        warningCount = -1;
    }
}

void CNameEntryScreen::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    CsDraw(&title, nullptr);
    CsDraw(&timer, nullptr);
    for (CCsPlayer& s : buttonSprite)
        CsDraw(&s, nullptr);
}

void CNameEntryScreen::FadeOut()
{
    _leave(&title, large ? 2 : 5);
    _leave(&timer, large ? 3 : 7);
    for (CCsPlayer& s : buttonSprite)
        _leave(&s, large ? 4 : 9);
    for (CNameEntryPlayer* p : players)
        if (p)
            p->FadeOut();
}
