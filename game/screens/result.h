// The stand-alone stage result screen: for each player in play a panel
// with three meters (accuracy, headshots, score) that fill with ticking
// sounds, a rank letter per meter, the stage rank counted up to its letter
// and the bonus lives, which it then grants; a stage banner, a remark and a
// reply subtitle and music go with it. It runs at 30 frames per second and
// ends itself after 900 frames. Nothing in the game constructs it.
//
// The meters' fill, tick and digit logic (CScoreMeter) is shared with the
// per-player ranking screen, whose meters differ only in their banks, the
// fill start and the fade-out.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "game/screens/stage_rank.h"
#include "toolkit/task/ml_task.h"

enum : int {
    RESULT_BANK = 162,
    RESULT_ENTRY_CROPS = 12,
    RESULT_ENTRY_TEXTURE = 13,
    RESULT_ENTRY_FRAME = 4,
    RESULT_ENTRY_BANNER = 8,
    RESULT_ENTRY_PANEL_1P = 10,
    RESULT_ENTRY_PANEL_2P = 11,
    RESULT_ENTRY_LETTER_A = 7,
    RESULT_ENTRY_LETTER_B = 6,
    RESULT_ENTRY_BONUS = 0,
    RESULT_MUSIC = 21,
    RESULT_RATE_MIN = 10,
    RESULT_RATE_CAP = 20,
    RESULT_RESTORE_RATE_MIN = 5,
    RESULT_RESTORE_RATE_CAP = 10,
    RESULT_SUBTITLE_NUM = 12,
};

inline constexpr float RESULT_ENDED_TIME = 440.0f;
inline constexpr float RESULT_END_TIME = 900.0f;

// Text lines of the remark and the reply by row x 6 + column, and their
// voice streams (zero: the lines have no voice of their own).
extern const int32_t result_subtitle_tbl[RESULT_SUBTITLE_NUM];
extern const int32_t result_subtitle_voice[RESULT_SUBTITLE_NUM];
extern const int32_t result_subtitle_henji_tbl[RESULT_SUBTITLE_NUM];
extern const int32_t result_subtitle_henji_voice[RESULT_SUBTITLE_NUM];

// Kinds of meter.
enum : int {
    METER_ACCURACY = 0,
    METER_HEADSHOT = 1,
    METER_SCORE = 2,
    METER_DIGITS = 7,
    METER_BARS = 4,
};

// The fill of a meter: (timer - start) / 36 clamped to 0..1.
float ScoreMeter_Fill(float timer, float fillStart);
// Digit i (0 the units) of a meter showing f: the digit's frame, or -1 for
// a blank leading digit (the units always show, so 0 shows a single 0).
int ScoreMeter_Digit(int f, int i);

// Where a meter's pictures are: the bank, the entries and the animation
// banks, each pair {large layout, other layouts}.
struct ScoreMeterLayout {
    int bank;
    int barEntry, digitEntry, letterEntry, frameEntry, barsEntry;
    int bar[2];
    int digitStart[2], digitShown[2], digitBlank[2];
    // Rank letter of sub-rank k: letterBase + 2k, queued one after.
    int letterBase[2];
    int frame[2], frameQueued[2];
    int bars[2];
    float startDelay;
    float fillStart;
    // The rank letter plays once the timer exceeds kind x 29 + this.
    float letterTime;
};

// One meter of a player's panel. The derived meters fill in value, bar
// values and sub-rank from their records before Setup.
class CScoreMeter : public MlTask {
public:
    CScoreMeter(MlTask* parent, CCsTextureCrops* crops, int player, int kind, int32_t* pendingSound,
                const ScoreMeterLayout& layout);
    ~CScoreMeter() override;

    void PreOut() override {}
    // Start delay, fill with a tick every 3 frames, bars or digits, the
    // rank letter with its sound (not while paused, once set up).
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }
    // The value the meter shows at the current fill.
    int Shown() const;

    int32_t* pendingSound;
    ScoreMeterLayout layout;
    float timer;
    float startDelay;
    int32_t player;
    int32_t kind;
    float value;
    float barValue[METER_BARS];
    int32_t subRank;
    float soundCountdown;
    CCsTextureCrops* crops;
    CCsPlayer bar;
    CellSprite::CScene* barScene;
    CCsPlayer digit[METER_DIGITS];
    CellSprite::CScene* digitScene;
    CCsPlayer letter;
    CellSprite::CScene* letterScene;
    CCsPlayer headFrame;
    CellSprite::CScene* headFrameScene;
    CCsPlayer headBar[METER_BARS];
    CellSprite::CScene* headBarScene;
    uint32_t rankSoundDone;
    uint32_t faded;

protected:
    // Takes the value and sub-rank of the meter's kind from a player's
    // record, then builds the sprites and sets the ready bit.
    void SetupFrom(float accuracy, int accuracyRank, const int32_t headshots[METER_BARS], int headshotRank,
                   float score, int scoreRank);
    void Setup();
    // One frame of a faded meter: its pictures step instead of filling.
    void StepFaded();
    void RequestSound() { if (pendingSound) *pendingSound = 0; }
    int Pick(const int (&pair)[2]) const { return pair[large ? 0 : 1]; }

    bool large;
};

class CResultScreen;

class CResultMeter : public CScoreMeter {
public:
    CResultMeter(CResultScreen* screen, CCsTextureCrops* crops, int player, int kind);
    void Init();

    CResultScreen* screen;
};

class CResultPlayer : public MlTask {
public:
    CResultPlayer(CResultScreen* screen, CCsTextureCrops* crops, int player);
    ~CResultPlayer() override;

    // Absent when the player is not in play; else the sprites, the meters
    // under the screen, set up.
    void Init();
    void PreOut() override {}
    // First sound at 60, stage-rank count-up from 280, second letter at
    // 340, bonus lives at 380, final panel at 440.
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }

    CResultScreen* screen;
    float timer;
    int32_t player;
    uint32_t absent;
    uint32_t firstSoundDone;
    uint32_t letterSoundDone;
    uint32_t bonusDone;
    int32_t rankSteps;
    int32_t stageRank;
    int32_t bonusLives;
    CCsTextureCrops* crops;
    CCsPlayer panel;
    CellSprite::CScene* panelScene;
    CCsPlayer letterA;
    CellSprite::CScene* letterAScene;
    CCsPlayer letterB;
    CellSprite::CScene* letterBScene;
    CCsPlayer bonus;
    CellSprite::CScene* bonusScene;
    CResultMeter* meter[3];
};

class CResultScreen : public MlTask {
public:
    // The creator's inputs: both players' records, the stage number and the
    // subtitle row (0 or 1) and column (0 to 5). The creator queues bank 162
    // and then a value job setting value slot 0.
    CResultScreen(MlTask* parent, const TRESULTPLAYERINFO info[2], int stage, int subtitleRow, int subtitleColumn);
    // No extra server rounds, crops and scenes deleted, bank 162 freed.
    ~CResultScreen() override;

    // Waits for value slot 0, then builds the sprites, players, subtitles,
    // music and 30 frames per second; afterwards counts the time, sets
    // ended past 440 and ends past 900 once the job queue is empty.
    void Pre() override;
    void PreOut() override {}
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }

    float timer;
    TRESULTPLAYERINFO info[2];
    int32_t stage;
    int32_t subtitleRow;
    int32_t subtitleColumn;
    CCsTextureCrops* crops;
    void* texture;
    CCsPlayer frameSprite;
    CellSprite::CScene* frameScene;
    CCsPlayer bannerSprite;
    CellSprite::CScene* bannerScene;
    CResultPlayer* players[2];
    int32_t pendingSound;
    uint32_t ended;
};

// Offsets of player 2's half and of the meters' parts, {large, other}.
inline constexpr float SCORE_METER_PLAYER2_X[2] = {470.0f, 280.0f};
// True while the game is held by the pause manager.
bool Screen_Paused();
