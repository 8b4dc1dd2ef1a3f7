// The name entry of a finished credit play: each player in the table aims
// at a grid of 30 buttons (27 characters, back, forward, end) to enter a
// three-character name for the top-10 ranking record; a pair then sees its
// compatibility diagnosis. The game manager creates it in its name-entry
// states and deletes it once it reports that it has finished.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "toolkit/task/ml_task.h"

struct tagRANKDATA;
struct tagRANKDATA_BOTH;

enum : int {
    NAMEENTRY_BANK = 161,
    NAMEENTRY_BUTTONS = 30,
    NAMEENTRY_CHARACTERS = 27,
    NAMEENTRY_BUTTON_BACK = 27,
    NAMEENTRY_BUTTON_FORWARD = 28,
    NAMEENTRY_BUTTON_END = 29,
    NAMEENTRY_NAME_LENGTH = 3,
    NAMEENTRY_CONFIRMED_BANK = 28,
    NAMEENTRY_FORBID_JPN_NUM = 5,
    NAMEENTRY_FORBID_USA_NUM = 41,
    NAMEENTRY_FORBID_CHN_NUM = 37,
    NAMEENTRY_MUSIC_ENTRY = 66,
    NAMEENTRY_MUSIC_DIAGNOSIS = 67,
    NAMEENTRY_PROMPT_P1 = 65611,
    NAMEENTRY_PROMPT_P2 = 65633,
    NAMEENTRY_FLASH_VOICE = 65639,
    NAMEENTRY_VOICE_50 = 65638,
    NAMEENTRY_VOICE_60 = 65628,
    NAMEENTRY_VOICE_80 = 65627,
    NAMEENTRY_SE_END = 1937551,
    NAMEENTRY_SE_HOVER = 1937552,
    NAMEENTRY_SE_SHOT = 1937553,
    NAMEENTRY_SE_TICK = 1937554,
    NAMEENTRY_SE_START = 1937555,
    NAMEENTRY_SE_COMMENT_50 = 1937548,
    NAMEENTRY_SE_COMMENT_60 = 1937549,
    NAMEENTRY_SE_COMMENT_80 = 1937550,
    NAMEENTRY_REFUSAL_HOLD = 30,
    NAMEENTRY_CLOSING_FRAMES = 240,
    NAMEENTRY_DIAGNOSIS_FRAMES = 288,
};

// Bank-161 entry of each button's scene; each button's normal and hovered
// animation banks; the name-display bank of each character; the rank
// sprite's bank by rank; the score sprite's banks (1 and 2 the frame banks
// of players 1 and 2, 3 to 8 and 9 to 14 their digits); the comment banks.
extern const int32_t g_iNameEntry_Alphabet_Data[NAMEENTRY_BUTTONS];
extern const int32_t g_iNameEntry_Alphabet_AnimData[NAMEENTRY_BUTTONS][2];
extern const int32_t g_iNameEntry_NameEntry[29];
extern const int32_t g_iNameEntry_Player_Rank[10];
extern const int32_t g_iPlayer_Score[15];
extern const int32_t g_iDiagnosis_Comment[15];
// Refused names by language (0, 1, 2): three character indices each.
extern const int8_t g_iName_Forbid_JPN[NAMEENTRY_FORBID_JPN_NUM * 3];
extern const int8_t g_iName_Forbid_USA[NAMEENTRY_FORBID_USA_NUM * 3];
extern const int8_t g_iName_Forbid_EXP_CHN[NAMEENTRY_FORBID_CHN_NUM * 3];
// The names a player gets for an empty or refused name at the end.
extern const int8_t g_iNameEntry_DefaultName[2][NAMEENTRY_NAME_LENGTH];

// A button's rectangle in the 1360 x 768 layout.
struct NameEntryRect {
    float left, top, right, bottom;
};
NameEntryRect NameEntry_ButtonRect(int button);

class CMarzoNameEntryScreen : public MlTask {
public:
    // One player (mode 0 or 1) filling a one-player record.
    CMarzoNameEntryScreen(MlTask* parent, signed char playerMode, signed char rank, tagRANKDATA* record);
    // Both players filling a two-player record.
    CMarzoNameEntryScreen(MlTask* parent, signed char playerMode, signed char rank, tagRANKDATA_BOTH* record);
    // Clear, then the ranking-record write request.
    ~CMarzoNameEntryScreen() override;

    // Until built: the sprites once bank 161 is in, and the scores.
    void Pre() override;
    void PreOut() override {}
    // Every frame, paused or not: the entry, the diagnosis or the closing.
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    void Init();
    // 0 while bank 161 is not loaded; else every sprite built, 1.
    int CheckReady();
    // The player's aim and trigger over the buttons.
    void CheckHitNamePlayer(signed char player);
    // The player's default name, when he takes part and is not done.
    void AssignName(signed char player);
    // 1 when the player's name is in the refused names of the language.
    int CheckIfForbidName(signed char player);
    void Affinity_GageUp();
    void Affinity_Flash();
    void Affinity_Scroll();
    // Mode 0 or 1: that player's name done; mode 2: both; else 0.
    int CheckIfTimeIsStop();
    static int N_Square(signed char base, signed char exponent);
    // Scenes and crops deleted, the interface's shoot points taken down,
    // bank 161 freed.
    void Clear();

    // The name characters of the player in the record; null for another player.
    int32_t* NameOf(int player);

    int8_t phase;
    int8_t playerMode;
    uint32_t timeOutRequest;
    uint32_t entryShown;
    uint32_t finished;
    uint32_t diagnosisFinished;
    uint32_t promptStarted[2];
    uint32_t jingleStarted;
    int16_t diagnosisCounter;
    int16_t closingCounter;
    uint32_t hoverMark[2][NAMEENTRY_BUTTONS];
    int32_t gaugeTickCounter;
    uint32_t startSoundPlayed;
    uint32_t voicePlayed;
    int8_t cursor[2];
    int8_t hoveredButton[2];
    uint32_t nameDone[2];
    uint32_t takingPart[2];
    uint32_t built;

    CCsTextureCrops* crops;
    CCsTextureCrops* scoreCrops;
    CCsPlayer background;
    CellSprite::CScene* backgroundScene;
    CCsPlayer header;
    CellSprite::CScene* headerScene;
    CCsPlayer diagnosisBackground;
    CellSprite::CScene* diagnosisBackgroundScene;
    CCsPlayer namePanel[2];
    CellSprite::CScene* namePanelScene[2];
    CCsPlayer rankSprite[2];
    CellSprite::CScene* rankScene;
    CCsPlayer cursorSprite[2];
    CellSprite::CScene* cursorScene;
    CCsPlayer button[NAMEENTRY_BUTTONS];
    CCsPlayer nameChar[2][NAMEENTRY_NAME_LENGTH];
    CellSprite::CScene* nameCharScene;
    CCsPlayer refusal;
    CellSprite::CScene* refusalScene;
    CCsPlayer gauge;
    CellSprite::CScene* gaugeScene;
    CCsPlayer comment;
    CellSprite::CScene* commentScene;
    CCsPlayer gaugeOverlay;
    CellSprite::CScene* gaugeOverlayScene;
    CCsPlayer scoreSprite[2];
    CellSprite::CScene* scoreScene;

    uint32_t entryOpen[2];
    uint32_t characterPending[2];
    CellSprite::CScene* buttonScene[NAMEENTRY_BUTTONS];
    NameEntryRect buttonRect[NAMEENTRY_BUTTONS];
    uint32_t characterShown[2][NAMEENTRY_NAME_LENGTH];
    int8_t diagnosisStep;
    uint32_t refusalShown;
    int32_t refusalTimer;
    tagRANKDATA* soloRecord;
    tagRANKDATA_BOTH* pairRecord;
    int8_t rank;
    int8_t compatibility;
    float gaugeValue;

private:
    void _construct(signed char playerMode, tagRANKDATA* solo, tagRANKDATA_BOTH* pair);
    void _setShootPointFlag(int player, int32_t on);
    void _showScore(int player, int32_t score);
    void _stepShownCharacters();
    void _confirmCharacters(int spritePlayer, const int32_t* name);
    void _commentStep();
    void _mainEntry();
};

