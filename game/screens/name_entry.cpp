/*
 * Lets one or two players shoot a three-character name on a grid of buttons, then either closes or
 * plays the compatibility result of a two-player game. Names are written straight into the
 * caller's ranking record, where -1 marks an empty place. Pre waits for the data bank and builds
 * the sprites once; after that Main works by phase: 0 for entry, 1 for the compatibility steps, 2
 * for the closing wait of a one-player game. Entry ends when nameDone is set for both players, and
 * a player who is not taking part counts as done from the start. The game manager polls the
 * finished flags and raises the time-out through the link functions at the end.
 */
#include "game/screens/name_entry.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/job_que.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/screens/screen_common.h"

// Scene entry in the bank for each button. Buttons and characters share their numbering up to
// NAMEENTRY_CHARACTERS, but the entries do not run in step: button 5 uses entry 6.
const int32_t g_iNameEntry_Alphabet_Data[NAMEENTRY_BUTTONS] = {0,  1,  2,  3,  4,  6,  7,  8,  14, 15,
                                                               16, 17, 18, 19, 20, 21, 23, 24, 25, 26,
                                                               27, 28, 29, 30, 31, 32, 22, 41, 46, 5};
// Animation banks per button: the first while nobody aims at it, the second while it is aimed at.
const int32_t g_iNameEntry_Alphabet_AnimData[NAMEENTRY_BUTTONS][2] = {
    {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
    {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2},
    {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
// Animation bank of the name sprite for each character index.
const int32_t g_iNameEntry_NameEntry[29] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                            15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
// Bank for each ranking position. It has ten entries, which is why CheckReady tests the rank
// against 10 before reading it.
const int32_t g_iNameEntry_Player_Rank[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// Indices 1 and 2 are the closing banks for the two players, 3 to 8 the first player's digits and
// 9 to 14 the second's, lowest digit first.
const int32_t g_iPlayer_Score[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// Three groups of five comments: 0 to 4 for rates of 80 to 100, 5 to 9 for 60 to 79, 10 to 14 for
// 50 to 59.
const int32_t g_iDiagnosis_Comment[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Character indices 0 to 25 are the letters A to Z, 26 the closing mark.
#define NE_NAME(a, b, c) int8_t((a) - 'A'), int8_t((b) - 'A'), int8_t((c) - 'A')

// Each name takes three consecutive values with no separator, so a new entry also needs the count
// constant raised. This list is used for language 0.
const int8_t g_iName_Forbid_JPN[NAMEENTRY_FORBID_JPN_NUM * 3] = {
    NE_NAME('U', 'N', 'K'), NE_NAME('K', 'S', 'O'), NE_NAME('C', 'H', 'N'), NE_NAME('M', 'N', 'K'),
    NE_NAME('S', 'H', 'N'),
};
// Used for language 1.
const int8_t g_iName_Forbid_USA[NAMEENTRY_FORBID_USA_NUM * 3] = {
    NE_NAME('A', 'S', 'S'), NE_NAME('A', 'R', 'S'), NE_NAME('A', 'N', 'L'), NE_NAME('B', 'U', 'M'),
    NE_NAME('C', 'U', 'M'), NE_NAME('C', 'M', 'M'), NE_NAME('C', 'O', 'K'), NE_NAME('C', 'C', 'K'),
    NE_NAME('D', 'I', 'K'), NE_NAME('D', 'I', 'C'), NE_NAME('D', 'C', 'K'), NE_NAME('D', 'M', 'N'),
    NE_NAME('F', 'U', 'K'), NE_NAME('F', 'C', 'K'), NE_NAME('F', 'U', 'C'), NE_NAME('F', 'K', 'U'),
    NE_NAME('F', 'K', 'N'), NE_NAME('F', 'U', 'X'), NE_NAME('H', 'O', 'E'), NE_NAME('J', 'I', 'Z'),
    NE_NAME('J', 'I', 'S'), NE_NAME('K', 'K', 'K'), NE_NAME('N', 'A', 'Z'), NE_NAME('P', 'E', 'E'),
    NE_NAME('P', 'I', 'S'), NE_NAME('P', 'S', 'S'), NE_NAME('P', 'O', 'O'), NE_NAME('P', 'U', 'S'),
    NE_NAME('P', 'R', 'N'), NE_NAME('S', 'E', 'X'), NE_NAME('S', 'X', 'X'), NE_NAME('S', 'H', 'T'),
    NE_NAME('S', 'H', 'I'), NE_NAME('T', 'I', 'T'), NE_NAME('T', 'T', 'S'), NE_NAME('T', 'W', 'T'),
    NE_NAME('V', 'A', 'G'), NE_NAME('W', 'T', 'F'), NE_NAME('X', 'X', 'X'), NE_NAME('B', 'J', 'B'),
    NE_NAME('F', 'A', 'T'),
};
// Used for language 2.
const int8_t g_iName_Forbid_EXP_CHN[NAMEENTRY_FORBID_CHN_NUM * 3] = {
    NE_NAME('A', 'S', 'S'), NE_NAME('A', 'R', 'S'), NE_NAME('C', 'U', 'M'), NE_NAME('C', 'O', 'K'),
    NE_NAME('D', 'I', 'K'), NE_NAME('D', 'I', 'C'), NE_NAME('D', 'C', 'K'), NE_NAME('F', 'U', 'K'),
    NE_NAME('F', 'C', 'K'), NE_NAME('F', 'U', 'C'), NE_NAME('F', 'K', 'U'), NE_NAME('J', 'I', 'Z'),
    NE_NAME('K', 'K', 'K'), NE_NAME('N', 'A', 'Z'), NE_NAME('P', 'I', 'S'), NE_NAME('P', 'O', 'O'),
    NE_NAME('P', 'R', 'N'), NE_NAME('S', 'E', 'X'), NE_NAME('S', 'H', 'T'), NE_NAME('T', 'I', 'T'),
    NE_NAME('V', 'A', 'G'), NE_NAME('W', 'T', 'F'), NE_NAME('X', 'X', 'X'), NE_NAME('T', 'M', 'D'),
    NE_NAME('C', 'N', 'M'), NE_NAME('N', 'M', 'B'), NE_NAME('N', 'M', 'D'), NE_NAME('S', 'B', 'B'),
    NE_NAME('W', 'B', 'D'), NE_NAME('M', 'L', 'B'), NE_NAME('G', 'U', 'N'), NE_NAME('B', 'T', 'M'),
    NE_NAME('L', 'J', 'L'), NE_NAME('Z', 'Z', 'Z'), NE_NAME('S', 'H', 'A'), NE_NAME('B', 'E', 'N'),
    NE_NAME('C', 'A', 'O'),
};
// One default per player. AssignName writes these without checking them; neither appears in the
// lists above, and a replacement should keep it so.
const int8_t g_iNameEntry_DefaultName[2][NAMEENTRY_NAME_LENGTH] = {{NE_NAME('P', 'L', 'A')},
                                                                   {NE_NAME('P', 'L', 'B')}};

#undef NE_NAME

namespace {

// Bank-161 entries.
constexpr int kEntryCrops = 52, kEntryTexture = 55;
// The score digits come from a crops and texture pair of their own, separate from the rest of the
// screen.
constexpr int kEntryScoreCrops = 50, kEntryScoreTexture = 53;
constexpr int kEntryBackground = 37, kEntryHeader = 49, kEntryDiagnosisBackground = 33;
constexpr int kEntryNamePanel[2] = {47, 48};
constexpr int kEntryRank = 45, kEntryCursor = 42, kEntryNameChar = 43, kEntryRefusal = 44;
constexpr int kEntryGauge = 34, kEntryComment = 38, kEntryGaugeOverlay = 40, kEntryScore = 10;

constexpr float kHeaderY = 73.0f;
// Offset of the second player's half: that player's third character sits at 640 + 360 + 2 * 80 =
// 1160.
constexpr float kPlayerX = 640.0f;
constexpr float kRankX = 335.0f, kRankY = 607.0f;
constexpr float kCharX = 360.0f, kCharStep = 80.0f, kCharY = 696.0f;
constexpr float kCursorStep = 80.0f;
// The cursor moves to the next place only after its own animation has passed this frame.
constexpr float kCursorMoveFrame = 8.0f;
constexpr float kConfirmedCloseFrame = 58.0f;
// A default name appears with its characters already at this frame instead of at the start of
// their animation.
constexpr float kAssignedFrame = 8.0f;

// A sprite on a scene of its own or a shared one: the crops, loop, speed,
// priority 5000, the initial bank, one evaluation.
void _build(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene* scene, unsigned loop, float speed,
            int bank)
{
    // A missing scene leaves the sprite uninitialized, so the rest of the class tests the scene
    // pointer before it steps or draws a sprite.
    if (scene == nullptr)
        return;
    sprite->Initialize(crops, scene, loop, speed, CS_DEFAULT_PRIORITY);
    sprite->SetAnimBankNo(bank);
    // Evaluated once here, so the sprite has a valid picture even if it is drawn before its first
    // step.
    sprite->CalcScene(false);
}

void _deleteScene(CellSprite::CScene** scene)
{
    delete *scene;
    *scene = nullptr;
}

// Evaluates at once, so a Draw in the same frame already shows the new bank.
void _show(CCsPlayer* sprite, int bank, float frame)
{
    sprite->SetAnimBankNo(bank);
    sprite->SetFrame(frame);
    sprite->CalcScene(false);
}

}  // namespace

NameEntryRect NameEntry_ButtonRect(int i)
{
    const float left = 149.0f + 106.2f * float(i % 10);
    const float top = 147.0f + 106.7f * float(i / 10);
    return {left, top, left + 106.2f, top + 106.7f};
}

CMarzoNameEntryScreen::CMarzoNameEntryScreen(MlTask* parent, signed char mode, signed char rankPos,
                                             tagRANKDATA* record)
    : MlTask(parent)
{
    // Sets the defaults first, because the branches below override some of them. Init, called
    // last, leaves phase, finished, entryShown, rank and compatibility untouched.
    _construct(mode, record, nullptr);
    if (rankPos >= 0) {
        entryShown = 1;
        finished = 0;
        phase = 0;
        // The record itself is emptied and later filled in place, so it must outlive the screen.
        if (soloRecord)
            for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
                soloRecord->name[k] = -1;
        Screen_StreamStart(0, NAMEENTRY_MUSIC_ENTRY);
        _setShootPointFlag(mode, 1);
    } else {
        // Not in the table: nothing is shown and the game manager deletes
        // the screen on its next frame.
        finished = 1;
        phase = 2;
        entryShown = 0;
    }
    diagnosisFinished = 0;
    rank = rankPos;
    compatibility = -1;
    Init();
}

// Unlike the one-player form, a pair outside the table still gets its compatibility result, so it
// starts in phase 1 with the name entry marked finished.
CMarzoNameEntryScreen::CMarzoNameEntryScreen(MlTask* parent, signed char mode, signed char rankPos,
                                             tagRANKDATA_BOTH* record)
    : MlTask(parent)
{
    _construct(mode, nullptr, record);
    if (rankPos >= 0) {
        entryShown = 1;
        phase = 0;
        finished = 0;
        if (pairRecord)
            for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
                pairRecord->name1[k] = pairRecord->name2[k] = -1;
        Screen_StreamStart(0, NAMEENTRY_MUSIC_ENTRY);
        _setShootPointFlag(0, 1);
        _setShootPointFlag(1, 1);
    } else {
        entryShown = 0;
        finished = 1;
        phase = 1;
        Screen_StreamStart(0, NAMEENTRY_MUSIC_DIAGNOSIS);
    }
    diagnosisFinished = 0;
    rank = rankPos;
    // Only the low byte of the rate is kept and then read as signed, so the value has to stay
    // below 128. Without a record the rate is -1, which lies below every comment band.
    compatibility = pairRecord ? int8_t(uint8_t(pairRecord->syncRate & 0xFF)) : int8_t(-1);
    Init();
}

// Leaves the crops null, so Clear can run even if the bank never arrived and nothing was built.
void CMarzoNameEntryScreen::_construct(signed char mode, tagRANKDATA* solo, tagRANKDATA_BOTH* pair)
{
    playerMode = mode;
    soloRecord = solo;
    pairRecord = pair;
    phase = 0;
    timeOutRequest = entryShown = finished = diagnosisFinished = 0;
    crops = scoreCrops = nullptr;
    gaugeValue = 0.0f;
    refusalTimer = 0;
}

// The rankings are marked as changed on every exit, including a visit where no name was entered.
CMarzoNameEntryScreen::~CMarzoNameEntryScreen()
{
    Clear();
    if (pConfigMgr)
        pConfigMgr->rankingsDirty = 1;
}

// Resets the per-player state and all scene pointers, then asks for the bank. Entry stays closed
// until CheckReady opens it.
void CMarzoNameEntryScreen::Init()
{
    for (int p = 0; p < 2; p++) {
        cursor[p] = 0;
        hoveredButton[p] = -1;
        nameDone[p] = 0;
        takingPart[p] = 0;
        promptStarted[p] = 0;
        entryOpen[p] = 0;
        characterPending[p] = 0;
        for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
            characterShown[p][k] = 0;
        for (int i = 0; i < NAMEENTRY_BUTTONS; i++)
            hoverMark[p][i] = 0;
    }
    jingleStarted = 0;
    gaugeTickCounter = 0;
    startSoundPlayed = 0;
    voicePlayed = 0;
    diagnosisCounter = 0;
    closingCounter = 0;
    switch (playerMode) {
    case 0:
        takingPart[0] = 1;
        // The absent player counts as done, so the test for both names in _mainEntry works for one
        // and two players alike.
        nameDone[1] = 1;
        break;
    case 1:
        takingPart[1] = 1;
        nameDone[0] = 1;
        break;
    case 2:
        takingPart[0] = takingPart[1] = 1;
        break;
    default:
        break;
    }
    timeOutRequest = 0;
    built = 0;
    backgroundScene = headerScene = diagnosisBackgroundScene = nullptr;
    namePanelScene[0] = namePanelScene[1] = nullptr;
    rankScene = cursorScene = nameCharScene = refusalScene = nullptr;
    gaugeScene = commentScene = gaugeOverlayScene = scoreScene = nullptr;
    for (int i = 0; i < NAMEENTRY_BUTTONS; i++) {
        buttonScene[i] = nullptr;
        buttonRect[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    diagnosisStep = 0;
    refusalShown = 0;
    refusalTimer = 0;
    if (!Screen_BankLoaded(NAMEENTRY_BANK) && g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(NAMEENTRY_BANK, 0, 0);
    // Seeds the random pick of the comment in Affinity_Scroll.
    std::srand(unsigned(std::time(nullptr)));
}

// Returns 0 until the bank is in, then builds everything in one go. It must not succeed twice,
// since new scenes would overwrite and leak the old ones; the built flag in Pre sees to that.
int CMarzoNameEntryScreen::CheckReady()
{
    if (!Screen_BankLoaded(NAMEENTRY_BANK))
        return 0;
    const int bank = NAMEENTRY_BANK;
    crops = CsNewCrops(bank, kEntryCrops, kEntryTexture);
    scoreCrops = CsNewCrops(bank, kEntryScoreCrops, kEntryScoreTexture);
    backgroundScene = CsNewScene(bank, kEntryBackground);
    _build(&background, crops, backgroundScene, 0, 0.1f, 0);
    headerScene = CsNewScene(bank, kEntryHeader);
    _build(&header, crops, headerScene, 1, 1.0f, 0);
    diagnosisBackgroundScene = CsNewScene(bank, kEntryDiagnosisBackground);
    _build(&diagnosisBackground, crops, diagnosisBackgroundScene, 1, 1.0f, 0);
    // Without a rank there is no scene, and the rank sprites are neither built, stepped nor drawn.
    if (rank >= 0)
        rankScene = CsNewScene(bank, kEntryRank);
    cursorScene = CsNewScene(bank, kEntryCursor);
    nameCharScene = CsNewScene(bank, kEntryNameChar);
    scoreScene = CsNewScene(bank, kEntryScore);
    for (int p = 0; p < 2; p++) {
        namePanelScene[p] = CsNewScene(bank, kEntryNamePanel[p]);
        _build(&namePanel[p], crops, namePanelScene[p], 0, 0.3f, 0);
        if (rank >= 0 && rank < 10)
            _build(&rankSprite[p], crops, rankScene, 0, 0.2f, g_iNameEntry_Player_Rank[int(rank)]);
        _build(&cursorSprite[p], crops, cursorScene, 1, 1.0f, 0);
        // All six name sprites share one scene, as do both players' cursors, ranks and scores.
        // Clear therefore deletes each shared scene once, not once per sprite.
        for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
            _build(&nameChar[p][k], crops, nameCharScene, 0, 1.0f, 0);
        _build(&scoreSprite[p], scoreCrops, scoreScene, 0, 1.0f, 0);
        // From here the cursor is drawn, as the sprites behind it now exist.
        entryOpen[p] = 1;
        characterPending[p] = 0;
    }
    for (int i = 0; i < NAMEENTRY_BUTTONS; i++) {
        buttonScene[i] = CsNewScene(bank, g_iNameEntry_Alphabet_Data[i]);
        _build(&button[i], crops, buttonScene[i], 1, 1.0f, g_iNameEntry_Alphabet_AnimData[i][0]);
        buttonRect[i] = NameEntry_ButtonRect(i);
    }
    refusalScene = CsNewScene(bank, kEntryRefusal);
    _build(&refusal, crops, refusalScene, 0, 0.1f, 0);
    gaugeScene = CsNewScene(bank, kEntryGauge);
    _build(&gauge, crops, gaugeScene, 0, 0.3f, 0);
    commentScene = CsNewScene(bank, kEntryComment);
    _build(&comment, crops, commentScene, 0, 0.1f, 0);
    gaugeOverlayScene = CsNewScene(bank, kEntryGaugeOverlay);
    _build(&gaugeOverlay, crops, gaugeOverlayScene, 0, 0.3f, 0);
    return 1;
}

// Power by repeated multiplication: base 10 with exponent 3 gives 10 * 10 * 10 = 1000. A negative
// exponent gives -1.
int CMarzoNameEntryScreen::N_Square(signed char base, signed char exponent)
{
    if (exponent < 0)
        return -1;
    if (exponent == 0)
        return 1;
    if (exponent == 1)
        return base;
    return base * N_Square(base, static_cast<signed char>(exponent - 1));
}

// Each digit has its own bank, and the bank's frame is the digit's value. For the second player
// and a score of 12345, digit 2 is 12345 / 100 % 10 = 3, shown as frame 3 of table entry 3 + 6 + 2
// = 11. Only six digits exist, so 1234567 would show as 234567.
void CMarzoNameEntryScreen::_showScore(int p, int32_t score)
{
    if (scoreScene == nullptr)
        return;
    CCsPlayer* s = &scoreSprite[p];
    for (int d = 0; d < 6; d++) {
        s->SetAnimBankNo(g_iPlayer_Score[3 + 6 * p + d]);
        s->SetFrame(float(score / N_Square(10, static_cast<signed char>(d)) % 10));
        s->CalcScene(false);
    }
    // This bank stays selected afterwards, so it is the one Main goes on stepping.
    s->SetAnimBankNo(g_iPlayer_Score[1 + p]);
    s->CalcScene(false);
}

// Tries again on each call until the bank has loaded, then never again.
void CMarzoNameEntryScreen::Pre()
{
    // A one-player play outside the table shows nothing.
    if (built || (soloRecord && rank < 0))
        return;
    if (!CheckReady())
        return;
    if (pairRecord) {
        _showScore(0, pairRecord->score1);
        _showScore(1, pairRecord->score2);
    } else if (soloRecord && (playerMode == 0 || playerMode == 1)) {
        _showScore(playerMode, soloRecord->score);
    }
    built = 1;
}

// In a one-player game both indices lead to the same name, so callers must test takingPart or
// nameDone before writing for the absent player. The result is null when there is no record or the
// index is out of range.
int32_t* CMarzoNameEntryScreen::NameOf(int p)
{
    if (soloRecord)
        return p == 0 || p == 1 ? soloRecord->name : nullptr;
    if (pairRecord)
        return p == 0 ? pairRecord->name1 : p == 1 ? pairRecord->name2 : nullptr;
    return nullptr;
}

// Any index other than 0 or 1 is ignored.
void CMarzoNameEntryScreen::_setShootPointFlag(int p, int32_t on)
{
    if (g_pGameUI == nullptr)
        return;
    if (p == 0)
        g_pGameUI->shootPointP1Shown = on;
    else if (p == 1)
        g_pGameUI->shootPointP2Shown = on;
}

// Only characters that were entered or assigned advance; empty places stay at the frame they were
// built with.
void CMarzoNameEntryScreen::_stepShownCharacters()
{
    if (nameCharScene == nullptr)
        return;
    for (int p = 0; p < 2; p++)
        for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
            if (characterShown[p][k])
                CsStep(&nameChar[p][k]);
}

// The sprite row and the name are separate arguments because a one-player game passes its single
// name for both rows. Empty places are skipped so they do not play the confirmation.
void CMarzoNameEntryScreen::_confirmCharacters(int spritePlayer, const int32_t* name)
{
    if (name == nullptr || nameCharScene == nullptr)
        return;
    for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
        if (name[k] != -1)
            _show(&nameChar[spritePlayer][k], NAMEENTRY_CONFIRMED_BANK, 0.0f);
}

// The player panels advance in every phase, before the work of the phase itself.
void CMarzoNameEntryScreen::Main()
{
    for (int p = 0; p < 2; p++) {
        if (!takingPart[p])
            continue;
        if (namePanelScene[p])
            CsStep(&namePanel[p]);
        if (rankScene)
            CsStep(&rankSprite[p]);
        if (scoreScene)
            CsStep(&scoreSprite[p]);
        if (entryShown && cursorScene) {
            CsStep(&cursorSprite[p]);
            // A shot character leaves the cursor in place until its animation passes frame 8. The
            // cursor then returns to its idle bank and moves on, stopping at the third place.
            if (characterPending[p] && cursorSprite[p].GetFrame() > kCursorMoveFrame) {
                characterPending[p] = 0;
                cursorSprite[p].SetAnimBankNo(0);
                if (cursor[p] < 2)
                    cursor[p]++;
            }
        }
    }
    switch (phase) {
    case 0:
        _mainEntry();
        break;
    case 1:
        _stepShownCharacters();
        // Each step moves itself on by setting diagnosisStep: fill the gauge, flash it, pick the
        // comment, then hold the comment.
        switch (diagnosisStep) {
        case 0:
            Affinity_GageUp();
            break;
        case 1:
            Affinity_Flash();
            break;
        case 2:
            Affinity_Scroll();
            break;
        case 3:
            _commentStep();
            break;
        default:
            break;
        }
        break;
    case 2: {
        _stepShownCharacters();
        const float scale = FrameRateMgr_GetScale();
        // The counter grows once for each shown character past frame 58, so at a scale of 1 a full
        // name adds 3 per call and a single letter adds 1. The count needs at least one shown
        // character, which holds because an empty name is always replaced by the default.
        for (int p = 0; p < 2; p++)
            for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
                if (characterShown[p][k] && nameChar[p][k].GetFrame() > kConfirmedCloseFrame)
                    closingCounter = int16_t(int(float(closingCounter) + scale));
        if (closingCounter > NAMEENTRY_CLOSING_FRAMES)
            finished = 1;
        break;
    }
    default:
        break;
    }
}

// Runs the entry phase: the prompts, the move to the next phase, the time-out, the refusal notice,
// then the shooting. The test for both names comes before the shooting, so a name confirmed in
// this call changes the phase in the next one.
void CMarzoNameEntryScreen::_mainEntry()
{
    if (playerMode != 1 && !promptStarted[0]) {
        Screen_StreamStart(1, NAMEENTRY_PROMPT_P1);
        promptStarted[0] = 1;
    }
    if (playerMode != 0 && !promptStarted[1]) {
        Screen_StreamStart(1, NAMEENTRY_PROMPT_P2);
        promptStarted[1] = 1;
    }
    if (nameDone[0] && nameDone[1]) {
        // A pair goes on to the compatibility result with its own music. Setting finished here
        // does not end the screen, since nameEntryFinished looks at diagnosisFinished for two
        // players.
        if (playerMode == 2) {
            phase = 1;
            finished = 1;
            Screen_StreamStop(0);
            Screen_StreamStart(0, NAMEENTRY_MUSIC_DIAGNOSIS);
        } else {
            phase = 2;
        }
        if (soloRecord) {
            _confirmCharacters(0, soloRecord->name);
            _confirmCharacters(1, soloRecord->name);
        } else if (pairRecord) {
            _confirmCharacters(0, pairRecord->name1);
            _confirmCharacters(1, pairRecord->name2);
        }
    }
    // Time is up: an empty or forbidden name is replaced by the default, and any other name is
    // accepted as it stands, even with empty places. AssignName itself skips players who are done
    // or not taking part.
    if (timeOutRequest) {
        for (int p = 0; p < 2; p++) {
            const int32_t* name = NameOf(p);
            const bool empty = name && name[0] == -1 && name[1] == -1 && name[2] == -1;
            if (CheckIfForbidName(static_cast<signed char>(p)) || empty) {
                AssignName(static_cast<signed char>(p));
            } else if (takingPart[p] && !nameDone[p]) {
                nameDone[p] = 1;
                entryOpen[p] = 0;
                _setShootPointFlag(p, 0);
            }
        }
        // Cleared after one pass, so the end sound plays once per time-out.
        timeOutRequest = 0;
        Screen_SePlay(NAMEENTRY_SE_END, 3.0f);
    }
    // While the refusal notice is up, the return below skips all aiming and shooting, for both
    // players. The notice plays to frame 3 and is then held for NAMEENTRY_REFUSAL_HOLD.
    if (refusalShown) {
        if (refusalScene) {
            if (refusal.GetFrame() < 3.0f)
                CsStep(&refusal);
            if (refusal.GetFrame() > 2.9f)
                refusalTimer = int32_t(float(refusalTimer) + FrameRateMgr_GetScale());
        }
        if (refusalTimer > NAMEENTRY_REFUSAL_HOLD) {
            refusalShown = 0;
            // Rewound here, so the next refusal plays from its start.
            refusal.SetFrame(0.0f);
            refusalTimer = 0;
        }
        return;
    }
    if (backgroundScene)
        CsStep(&background);
    if (!startSoundPlayed) {
        Screen_SePlay(NAMEENTRY_SE_START, 2.0f);
        startSoundPlayed = 1;
    }
    for (int i = 0; i < NAMEENTRY_BUTTONS; i++)
        if (buttonScene[i])
            CsStep(&button[i]);
    // The header is evaluated but not stepped.
    if (headerScene)
        header.CalcScene(false);
    _stepShownCharacters();
    // Called for both players whatever the mode; a player who is absent or done is turned away
    // inside.
    CheckHitNamePlayer(0);
    CheckHitNamePlayer(1);
    // With two players a button returns to its idle bank only when neither is aiming at it.
    // CheckHitNamePlayer cannot decide this alone: one player's miss would undo the other's
    // highlight.
    if (playerMode == 2) {
        for (int i = 0; i < NAMEENTRY_BUTTONS; i++) {
            if (!buttonScene[i])
                continue;
            bool hovered = false;
            for (int p = 0; p < 2; p++)
                if (hoveredButton[p] == i && !nameDone[p])
                    hovered = true;
            if (!hovered)
                button[i].SetAnimBankNo(g_iNameEntry_Alphabet_AnimData[i][0]);
        }
    }
}

// Tests one player's aim against every button, then acts on a shot. The four kinds of button write
// a character, step the cursor back, step it forward, or end the entry.
void CMarzoNameEntryScreen::CheckHitNamePlayer(signed char p)
{
    int x = 0, y = 0;
    Input_GetTargetPos(p, &x, &y);
    if (p < 0 || p > 1 || !takingPart[int(p)] || nameDone[int(p)])
        return;
    const int pl = p;
    int32_t* name = NameOf(pl);
    bool insideAny = false;
    for (int i = 0; i < NAMEENTRY_BUTTONS; i++) {
        const NameEntryRect r = NameEntry_ButtonRect(i);
        const float fx = float(x), fy = float(y);
        // The comparisons are strict, so an aim exactly on a shared edge hits neither button and
        // can never trigger two.
        const bool inside = r.left < fx && fx < r.right && r.top < fy && fy < r.bottom;
        CCsPlayer* b = &button[i];
        if (!inside) {
            hoverMark[pl][i] = 0;
            // In a one-player game nobody else can be aiming here, so the button goes idle at
            // once.
            if (soloRecord && pl == playerMode && buttonScene[i]) {
                b->SetAnimBankNo(g_iNameEntry_Alphabet_AnimData[i][0]);
                b->CalcScene(false);
            }
            continue;
        }
        insideAny = true;
        if (!buttonScene[i])
            continue;
        if (playerMode == 2)
            hoveredButton[pl] = int8_t(i);
        // The mark limits the hover sound to the moment the aim enters the button; it is cleared
        // when the aim leaves.
        if (!hoverMark[pl][i]) {
            Screen_SePlay(NAMEENTRY_SE_HOVER, 1.0f);
            hoverMark[pl][i] = 1;
        }
        b->SetAnimBankNo(g_iNameEntry_Alphabet_AnimData[i][1]);
        b->CalcScene(false);
        // Everything above is only aiming. From here on input must be enabled and the trigger
        // pressed.
        if (g_pGameInput == nullptr || g_pGameInput->inputEnabled == 0 || !Input_GunPressSub(p))
            continue;
        if (i < NAMEENTRY_CHARACTERS) {
            Screen_SePlay(NAMEENTRY_SE_SHOT, 1.0f);
            // The cursor does not move yet; Main does that after the animation. A second shot
            // before then overwrites the same place and restarts the animation.
            const int at = cursor[pl];
            characterShown[pl][at] = 1;
            if (nameCharScene)
                _show(&nameChar[pl][at], g_iNameEntry_NameEntry[i], 0.0f);
            if (name)
                name[at] = i;
            characterPending[pl] = 1;
            if (cursorScene)
                _show(&cursorSprite[pl], 1, 0.0f);
        } else if (i == NAMEENTRY_BUTTON_BACK) {
            Screen_SePlay(NAMEENTRY_SE_SHOT, 1.0f);
            // Stepping back erases nothing; the old character stays until another is shot in its
            // place.
            if (cursor[pl] > 0)
                cursor[pl]--;
        } else if (i == NAMEENTRY_BUTTON_FORWARD) {
            Screen_SePlay(NAMEENTRY_SE_SHOT, 1.0f);
            if (cursor[pl] < 2)
                cursor[pl]++;
        } else {
            // The remaining button ends the entry. An empty name takes the default, a forbidden
            // one raises the notice and leaves the entry open, and any other is confirmed.
            Screen_SePlay(NAMEENTRY_SE_END, 3.0f);
            const bool empty = name == nullptr || (name[0] == -1 && name[1] == -1 && name[2] == -1);
            if (empty) {
                AssignName(p);
            } else if (CheckIfForbidName(p)) {
                refusalShown = 1;
                b->SetAnimBankNo(1);
                if (refusalScene)
                    _show(&refusal, 0, 0.0f);
            } else {
                // Empty places are allowed. Stepping forward can leave a name such as 0, -1, 2,
                // which confirms the first and third characters and leaves the second unshown.
                for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++) {
                    if (name[k] != -1) {
                        characterShown[pl][k] = 1;
                        if (nameCharScene)
                            _show(&nameChar[pl][k], NAMEENTRY_CONFIRMED_BANK, 0.0f);
                    } else {
                        characterShown[pl][k] = 0;
                    }
                }
                entryOpen[pl] = 0;
                b->SetAnimBankNo(1);
                b->CalcScene(false);
                // Releases the button, so the two-player pass in _mainEntry can return it to idle.
                hoveredButton[pl] = -1;
                nameDone[pl] = 1;
                _setShootPointFlag(pl, 0);
            }
        }
    }
    // Without this the last button would stay lit after the aim has left the grid.
    if (playerMode == 2 && !insideAny)
        hoveredButton[pl] = -1;
}

// The language picks the list; any other language forbids nothing. All three characters must
// match, and since the lists hold only letters, a name with an empty place never matches.
int CMarzoNameEntryScreen::CheckIfForbidName(signed char p)
{
    const int8_t* table = nullptr;
    int count = 0;
    switch (Screen_GetLanguage()) {
    case 0:
        table = g_iName_Forbid_JPN;
        count = NAMEENTRY_FORBID_JPN_NUM;
        break;
    case 1:
        table = g_iName_Forbid_USA;
        count = NAMEENTRY_FORBID_USA_NUM;
        break;
    case 2:
        table = g_iName_Forbid_EXP_CHN;
        count = NAMEENTRY_FORBID_CHN_NUM;
        break;
    default:
        return 0;
    }
    const int32_t* name = NameOf(p);
    if (name == nullptr)
        return 0;
    for (int e = 0; e < count; e++) {
        const int8_t* entry = table + 3 * e;
        if (name[0] == entry[0] && name[1] == entry[1] && name[2] == entry[2])
            return 1;
    }
    return 0;
}

// Replaces all three characters, including any already entered, and closes the player's entry. The
// row is chosen by the player, so a lone second player gets the second default.
void CMarzoNameEntryScreen::AssignName(signed char p)
{
    if (p < 0 || p > 1 || nameDone[int(p)] || !takingPart[int(p)])
        return;
    const int pl = p;
    int32_t* name = NameOf(pl);
    for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++) {
        const int c = g_iNameEntry_DefaultName[pl][k];
        if (name)
            name[k] = c;
        if (nameCharScene)
            _show(&nameChar[pl][k], g_iNameEntry_NameEntry[c], kAssignedFrame);
        characterShown[pl][k] = 1;
    }
    nameDone[pl] = 1;
    entryOpen[pl] = 0;
    _setShootPointFlag(pl, 0);
}

// The gauge frame equals the value reached so far and grows by 1 per call, while the tick sound
// follows the frame-rate scale. For a rate of 75 the value passes it on call 76, is set back to 75
// and the flash begins. A rate of -1 ends the step on the first call.
void CMarzoNameEntryScreen::Affinity_GageUp()
{
    if (gaugeScene == nullptr)
        return;
    gauge.SetFrame(gaugeValue);
    gauge.CalcScene(false);
    gaugeValue += 1.0f;
    gaugeTickCounter = int32_t(float(gaugeTickCounter) + FrameRateMgr_GetScale());
    if (gaugeTickCounter % 20 == 0)
        Screen_SePlay(NAMEENTRY_SE_TICK, 3.0f);
    // The overlay advances between 60 and 80, changes to bank 1 at 80 and then runs on. The value
    // moves in whole steps, so it meets 80 exactly once.
    if (gaugeOverlayScene) {
        if (gaugeValue > 60.0f && gaugeValue < 80.0f)
            CsStep(&gaugeOverlay);
        if (std::fabs(gaugeValue - 80.0f) < 0.00001f)
            _show(&gaugeOverlay, 1, 0.0f);
        if (gaugeValue > 80.0f)
            CsStep(&gaugeOverlay);
    }
    if (gaugeValue > float(compatibility)) {
        gaugeValue = float(compatibility);
        diagnosisStep = 1;
        _show(&gauge, 1, 0.0f);
    }
}

// Plays gauge bank 1 past frame 29, then hands over to bank 2. The voice starts on the first call
// only.
void CMarzoNameEntryScreen::Affinity_Flash()
{
    if (gaugeScene)
        CsStep(&gauge);
    if (!jingleStarted) {
        Screen_StreamStart(1, NAMEENTRY_FLASH_VOICE);
        jingleStarted = 1;
    }
    if (gauge.GetFrame() > 29.0f) {
        diagnosisStep = 2;
        _show(&gauge, 2, 0.0f);
    }
}

// Waits for gauge bank 2 to pass frame 9, then picks the comment once, as the step moves on
// straight away.
void CMarzoNameEntryScreen::Affinity_Scroll()
{
    if (gaugeScene)
        CsStep(&gauge);
    if (!(gauge.GetFrame() > 9.0f))
        return;
    diagnosisStep = 3;
    const int c = compatibility;
    // Varies the comment within its group of five: a rate of 65 with r = 3 takes table entry 8. A
    // rate below 50 always gets bank 10 and no sound; a rate above 100 gets neither comment nor
    // sound.
    const int r = std::rand() % 5;
    int bank = -1, sound = 0;
    if (c < 50) {
        bank = 10;
    } else if (c < 60) {
        bank = g_iDiagnosis_Comment[10 + r];
        sound = NAMEENTRY_SE_COMMENT_50;
    } else if (c < 80) {
        bank = g_iDiagnosis_Comment[5 + r];
        sound = NAMEENTRY_SE_COMMENT_60;
    } else if (c <= 100) {
        bank = g_iDiagnosis_Comment[r];
        sound = NAMEENTRY_SE_COMMENT_80;
    }
    if (bank >= 0 && commentScene)
        _show(&comment, bank, 0.0f);
    if (sound)
        Screen_SePlay(sound, 3.0f);
}

// The hold starts counting once the comment has passed frame 13, and diagnosisFinished is what the
// game manager waits for.
void CMarzoNameEntryScreen::_commentStep()
{
    if (commentScene == nullptr)
        return;
    CsStep(&comment);
    if (comment.GetFrame() > 13.0f) {
        diagnosisCounter = int16_t(int(float(diagnosisCounter) + FrameRateMgr_GetScale()));
        if (diagnosisCounter >= NAMEENTRY_DIAGNOSIS_FRAMES)
            diagnosisFinished = 1;
    }
    // The voice starts with the first counted frame, after the comment has come in. Its bands
    // match those in Affinity_Scroll and should be changed together with them; rates below 50 stay
    // silent.
    if (diagnosisCounter >= 1 && !voicePlayed) {
        voicePlayed = 1;
        const int c = compatibility;
        if (c >= 50 && c < 60)
            Screen_StreamStart(1, NAMEENTRY_VOICE_50);
        else if (c >= 60 && c < 80)
            Screen_StreamStart(1, NAMEENTRY_VOICE_60);
        else if (c >= 80 && c <= 100)
            Screen_StreamStart(1, NAMEENTRY_VOICE_80);
    }
    if (gaugeScene)
        CsStep(&gauge);
}

// Reports whether everyone taking part has a name. A mode other than 0, 1 or 2 never reports it.
int CMarzoNameEntryScreen::CheckIfTimeIsStop()
{
    switch (playerMode) {
    case 0:
        return nameDone[0] ? 1 : 0;
    case 1:
        return nameDone[1] ? 1 : 0;
    case 2:
        return nameDone[0] && nameDone[1] ? 1 : 0;
    default:
        return 0;
    }
}

// The players' panels appear in every phase; phase 2 draws nothing else.
void CMarzoNameEntryScreen::Draw()
{
    if (!Hud_SetLayer(16))
        return;
    for (int p = 0; p < 2; p++) {
        if (!takingPart[p])
            continue;
        const float px = kPlayerX * float(p);
        if (namePanelScene[p])
            CsDrawLayout(&namePanel[p], 0.0f, 0.0f);
        if (rankScene)
            CsDrawLayout(&rankSprite[p], px + kRankX, kRankY);
        if (scoreScene)
            CsDrawLayout(&scoreSprite[p], 0.0f, 0.0f);
        if (entryShown) {
            // The cursor disappears when the player's entry closes, while the name stays on
            // screen.
            if (cursorScene && entryOpen[p])
                CsDrawLayout(&cursorSprite[p], kCursorStep * float(cursor[p]) + px, 0.0f);
            if (nameCharScene)
                for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
                    CsDrawLayout(&nameChar[p][k], px + kCharX + kCharStep * float(k), kCharY);
        }
    }
    if (phase == 0) {
        if (backgroundScene)
            CsDrawLayout(&background, 0.0f, 0.0f);
        if (headerScene)
            CsDrawLayout(&header, 0.0f, kHeaderY);
        // Buttons are drawn with no offset, so their places come from the scenes. The rectangles
        // of NameEntry_ButtonRect have to agree with that artwork.
        for (int i = 0; i < NAMEENTRY_BUTTONS; i++)
            if (buttonScene[i])
                CsDrawLayout(&button[i], 0.0f, 0.0f);
        if (refusalShown && refusalScene)
            CsDrawLayout(&refusal, 0.0f, 0.0f);
    } else if (phase == 1) {
        if (diagnosisBackgroundScene)
            CsDrawLayout(&diagnosisBackground, 0.0f, 0.0f);
        const bool hasGauge = gaugeScene != nullptr;
        if (diagnosisStep == 0) {
            if (hasGauge)
                CsDrawLayout(&gauge, 0.0f, 0.0f);
            if (gaugeOverlayScene)
                CsDrawLayout(&gaugeOverlay, 0.0f, 0.0f);
        } else if (diagnosisStep == 1 || diagnosisStep == 2) {
            if (hasGauge)
                CsDrawLayout(&gauge, 0.0f, 0.0f);
        } else if (diagnosisStep == 3) {
            if (commentScene)
                CsDrawLayout(&comment, 0.0f, 0.0f);
            if (hasGauge)
                CsDrawLayout(&gauge, 0.0f, 0.0f);
        }
    }
}

// Sprites let go first, then the scenes and crops they refer to are deleted, and the bank they
// were made from is freed last. Pointers are nulled on the way, so it works on a screen that was
// never built.
void CMarzoNameEntryScreen::Clear()
{
    CCsPlayer* sprites[] = {&background, &header, &diagnosisBackground, &refusal, &gauge, &comment, &gaugeOverlay};
    for (CCsPlayer* s : sprites)
        Screen_ForgetSprite(s);
    for (int p = 0; p < 2; p++) {
        Screen_ForgetSprite(&namePanel[p]);
        Screen_ForgetSprite(&rankSprite[p]);
        Screen_ForgetSprite(&cursorSprite[p]);
        Screen_ForgetSprite(&scoreSprite[p]);
        for (int k = 0; k < NAMEENTRY_NAME_LENGTH; k++)
            Screen_ForgetSprite(&nameChar[p][k]);
        _deleteScene(&namePanelScene[p]);
    }
    for (int i = 0; i < NAMEENTRY_BUTTONS; i++) {
        Screen_ForgetSprite(&button[i]);
        _deleteScene(&buttonScene[i]);
    }
    CellSprite::CScene** scenes[] = {&backgroundScene, &headerScene, &diagnosisBackgroundScene, &rankScene,
                                     &cursorScene,     &nameCharScene, &refusalScene, &gaugeScene,
                                     &commentScene,    &gaugeOverlayScene, &scoreScene};
    for (CellSprite::CScene** s : scenes)
        _deleteScene(s);
    delete crops;
    crops = nullptr;
    delete scoreCrops;
    scoreCrops = nullptr;
    if (g_pGameUI) {
        // Takes down both players' aim marks, which a screen deleted in the middle of entry would
        // otherwise leave on.
        g_pGameUI->shootPointShown = 0;
        g_pGameUI->shootPointP1Shown = 0;
        g_pGameUI->shootPointP2Shown = 0;
        g_pGameUI->ClearShootPoint();
    }
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(NAMEENTRY_BANK, 0);
}

// ---------------------------------------------------------------------------
// The game manager's links

CMarzoNameEntryScreen* gamemgr_link::newNameEntry(MlTask* parent, signed char mode, signed char position, tagRANKDATA* record,
                                     tagRANKDATA_BOTH* both)
{
    // The mode decides which record is used: the pair record for 2, the single one for anything
    // else. The other pointer is ignored.
    if (mode == 2)
        return new CMarzoNameEntryScreen(parent, mode, position, both);
    return new CMarzoNameEntryScreen(parent, mode, position, record);
}

int gamemgr_link::nameEntryTimeStopped(CMarzoNameEntryScreen* s) { return s->CheckIfTimeIsStop(); }

// For two players finished is already set when the compatibility result begins, so that flag alone
// would end the screen too early.
int gamemgr_link::nameEntryFinished(CMarzoNameEntryScreen* s) { return s->playerMode == 2 ? int(s->diagnosisFinished) : int(s->finished); }

// Only leaves a request; _mainEntry acts on it at its next call, so it has no effect outside phase
// 0.
void gamemgr_link::nameEntryTimeUp(CMarzoNameEntryScreen* s) { s->timeOutRequest = 1; }

void gamemgr_link::deleteNameEntry(CMarzoNameEntryScreen* s) { delete s; }

