// The per-player ranking screen's name entry for the one-player table:
// each ranked player moves a cursor, smoothed over his gun's last eight aim
// samples, over 30 buttons (27 characters, erase, empty position, end) and
// shoots a three-character name within 30 seconds; a refused name becomes
// the default name, and the name goes into the player's ranking row.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "toolkit/task/ml_task.h"

struct TPLRANKPLAYERINFO;

enum : int {
    GNAME_BANK = 158,
    GNAME_BUTTONS = 30,
    GNAME_CHARACTERS = 27,
    GNAME_BUTTON_ERASE = 27,
    GNAME_BUTTON_SPACE = 28,
    GNAME_BUTTON_END = 29,
    GNAME_NAME_LENGTH = 3,
    GNAME_SAMPLES = 8,
    GNAME_NGWORD_NUM = 56,
    GNAME_NGWORD_END = -999,
    GNAME_DIGITS = 7,
};

inline constexpr float GNAME_TIME = 30.0f;
inline constexpr float GNAME_HIT_FRAMES = 30.0f;
inline constexpr float GNAME_HOVER_FRAMES = 2.0f;
inline constexpr float GNAME_SHOT_HOLD_FRAME = 25.0f;

extern const int32_t g_iNameEntry_SprData[GNAME_BUTTONS];
extern const int32_t g_iNameEntry_SprBank[GNAME_CHARACTERS];
extern const int32_t g_iNameEntry_SprBank_VGA[GNAME_CHARACTERS];
extern const int32_t g_iNameEntry_Default[GNAME_NAME_LENGTH];
// Refused names, three character indices each (-1 empty), ended by an
// entry whose first value is -999.
extern const int32_t g_iNameEntry_NGWord[GNAME_NGWORD_NUM][GNAME_NAME_LENGTH];

// The stop of the warning's sound slot; null: the sound manager's (tests
// watch it).
extern void (*g_NameEntrySeStop)(int slot);

// Row `position` of the one-player table: name words 1 to 3 and -999 in
// word 4; a position outside 0 to 9 changes nothing.
void NameEntry_RegistName(int position, int c0, int c1, int c2);
// True when the name equals an entry of the refused-name table.
bool NameEntry_IsRefused(const int32_t name[GNAME_NAME_LENGTH]);

// What the name entry needs of its parent screen: the records and the
// pending sound.
struct NameEntryHost {
    const TPLRANKPLAYERINFO* info;  // two records
    int32_t* pendingSound;
};

class CNameEntryScreen;

class CNameEntryPlayer : public MlTask {
public:
    CNameEntryPlayer(CNameEntryScreen* screen, CCsTextureCrops* crops, int player);
    ~CNameEntryPlayer() override;

    void Init();
    void Pre() override {}
    void PreOut() override {}
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }
    void CursorMain();
    void OnShotCharacter(int button);
    void OnTimeOut();
    void RegistName();
    void FadeOut();
    int Position() const;

    CNameEntryScreen* screen;
    int32_t prevTrigger;
    int32_t player;
    int32_t cursorPos;
    int32_t character[GNAME_NAME_LENGTH];
    uint32_t finished;
    uint32_t registered;
    uint32_t cursorShown;
    uint32_t aimValid;
    float cursorX, cursorY;
    float aimX, aimY;
    float sampleX[GNAME_SAMPLES];
    float sampleY[GNAME_SAMPLES];
    int32_t sampleIndex;
    int32_t sampleCount;
    CCsTextureCrops* crops;
    CCsPlayer cursor;
    CellSprite::CScene* cursorScene;
    CCsPlayer digit[GNAME_DIGITS];
    CellSprite::CScene* digitScene;
    CCsPlayer rank;
    CellSprite::CScene* rankScene;
    CCsPlayer marker;
    CellSprite::CScene* markerScene;
    CCsPlayer nameChar[GNAME_NAME_LENGTH];
    CellSprite::CScene* nameCharScene;

private:
    void _refusedCheck();
    void _closeName();
    void _setCharacterBank(int k);
    bool large;
};

class CNameEntryScreen : public MlTask {
public:
    struct Button {
        float left, top, right, bottom;
        int32_t state;  // 0 idle, 1 hovered, 2 hit
        float highlight;
    };

    // The parent is the ranking screen, which hands over its records and
    // its pending sound.
    CNameEntryScreen(MlTask* parent, CCsTextureCrops* crops, const NameEntryHost& host);
    // Scenes deleted; the ranking record is to be written.
    ~CNameEntryScreen() override;

    void Init();
    void Pre() override {}
    void PreOut() override {}
    // The 30-second timer with its warnings, the buttons' highlights.
    void Main() override;
    // The sprites stepped, the timer shown, the warning silenced once both
    // players are finished.
    void MainOut() override;
    void Draw() override;

    bool IsReady() const { return Screen_IsReady(this); }
    void SetCharacterHit(int button);
    void FadeOut();
    bool BothFinished() const;
    // The first button whose rectangle strictly contains (x, y), or -1.
    int ButtonAt(float x, float y) const;
    void RequestSound() { if (host.pendingSound) *host.pendingSound = 0; }

    NameEntryHost host;
    CNameEntryPlayer* players[2];
    CCsTextureCrops* crops;
    float remaining;
    int32_t warningCount;
    CCsPlayer title;
    CellSprite::CScene* titleScene;
    CCsPlayer timer;
    CellSprite::CScene* timerScene;
    CCsPlayer buttonSprite[GNAME_BUTTONS];
    CellSprite::CScene* buttonScene[GNAME_BUTTONS];
    Button button[GNAME_BUTTONS];

private:
    bool large;
};
