// Mini game 17, the step game: a leader on the stage dances a phrase and
// each of its steps lights a marker on the players' track; then a cursor
// runs along the track and each player repeats the phrase by pressing the
// pedal as the cursor passes each marker. Hits count towards a combo and
// the gauge, a phrase whose every step was hit scores more, near misses and
// passed steps break the combo. Leader turn and players' turn alternate
// through up to nine phrases at a steady 30 frames per second.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;
class HyEnv;

inline constexpr int PEDALGAME05_GAME_NO = 17;
inline constexpr int PEDALGAME05_BANK = 128;     // stage, characters, motions
inline constexpr int PEDALGAME05_UI_BANK = 319;  // the track's sprites
inline constexpr int PEDALGAME05_SETS = 3;
inline constexpr int PEDALGAME05_PHRASES = 10;
inline constexpr int PEDALGAME05_SLOTS = 32;
inline constexpr int PEDALGAME05_MOTION_ROWS = 15;
inline constexpr int PEDALGAME05_MOTION_COLS = 5;
inline constexpr int PEDALGAME05_OBJECTS = 18;
inline constexpr int PEDALGAME05_LEADER_SLOTS = 9;
inline constexpr int PEDALGAME05_DANCER_SLOTS = 10;

// The phrases of each set: 1 where a slot of the track holds a step.
extern const int32_t (&FootStep_All)[PEDALGAME05_SETS][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
// The leader's dance motions of each phrase, ended by -1 (rows 10-14 unused).
extern const int32_t FootMotion[PEDALGAME05_SETS][PEDALGAME05_MOTION_ROWS][PEDALGAME05_MOTION_COLS];
// Frames from a dance's start at which its k-th step lands.
extern const float SEKeyFrame[7];

// Leader motion slots.
enum : int {
    LEAD_IDLE = 0,
    LEAD_DANCE1 = 1,
    LEAD_DANCE2 = 2,
    LEAD_DANCE3 = 3,
    LEAD_DANCE5 = 4,
    LEAD_DANCE7 = 5,
    LEAD_SETUP = 6,
    LEAD_FAILED = 7,
    LEAD_SUCCESS = 8,
};
// Dancer motion slots.
enum : int {
    DANCE_FINISH_A = 0,
    DANCE_STEP_A = 1,
    DANCE_RETURN_A = 2,
    DANCE_STEP_B = 3,
    DANCE_FINISH_B = 4,
    DANCE_RETURN_B = 5,
    DANCE_FIRST_STEP = 6,
    DANCE_STANDING = 7,
    DANCE_FAILED = 8,
    DANCE_SUCCESS = 9,
};
// A dancer's motion state and sub-state.
enum : int { DANCER_STANDING = 0, DANCER_A = 1, DANCER_B = 2 };
enum : int { SUB_IDLE = 0, SUB_FIRST = 1, SUB_FINISH = 2, SUB_STEP = 3, SUB_RETURN = 4 };

// What the 2-D layer draws (`viewState`).
enum : int {
    P05_VIEW_LEAD_1P = 0,
    P05_VIEW_PLAY_1P = 1,
    P05_VIEW_LEAD_2P = 2,
    P05_VIEW_PLAY_2P = 3,
    P05_VIEW_LEAD_BOTH = 8,
    P05_VIEW_PLAY_BOTH = 9,
    P05_VIEW_SUCCESS = 10,
    P05_VIEW_FAILED = 11,
    P05_VIEW_SETUP = 12,
};

// One character's shown motion: the motion and its frame, kept by the game
// so that the rules run the same whether or not the bank holds the model.
struct SP05Motion {
    HyMotion* motion;
    float frame;
};

class CPedalGame05 : public CPedalGameFrame {
public:
    CPedalGame05(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame05() override;

    bool PhaseMain() override;
    void Draw() override;

    void Init();
    void Load();
    void Clear();
    // player 0: player 1; 1: player 2 beside player 1; 2: player 2 alone.
    void CheckFoot(int player, int slot, int phrase);
    void CursorsMove();
    void LeadMotionControl();
    void Player1MotionContrl();
    void Player2MotionContrl();

    // Copies set s of the tables into the pattern and the motion list.
    void UseSet(int s);
    // The gauge step of the level and mode.
    float GetDifficultyNum() const;
    // The track's end: the last step's marker x + 60 (slots 1 to 31 of player
    // 1's step map), else 1380.
    float EndX() const;
    // The last slot of the phrase with a step; -1 for none.
    int LastStepSlot(int phrase) const;
    // Starts dance entry `motionIndex` of the current phrase (or idles).
    void StartPhraseDance();
    // The dancer of player q (0 or 1) takes its step after a press.
    void DancerStep(int q);
    // One frame of the dancer of player q.
    void DancerMotionControl(int q);
    // Restarts a character's motion at its start frame.
    static void Restart(SP05Motion& m, HyMotion* motion);
    void RestartLeader(int slot);
    void RestartDancer(int q, int slot);

    static const float m_ndiff[16];
    static const float m_ndiff_2P[16];

    // Rules.
    int32_t setNo;  // the set chosen in phase 3
    int32_t pattern[PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
    int32_t motionList[PEDALGAME05_PHRASES + 1][PEDALGAME05_MOTION_COLS];
    uint8_t stepMap[2][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
    uint8_t revealed[2][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
    uint8_t missed[2][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
    uint8_t pending[2][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
    KfVectorNNGL markerPos[2][PEDALGAME05_PHRASES][PEDALGAME05_SLOTS];
    KfVectorNNGL cursor[2];
    KfVectorNNGL wipe[2];
    int32_t wipeActive[2];
    int32_t phraseIndex;
    int32_t turnCount;
    int32_t turnTimer;
    int32_t motionIndex;
    int32_t leaderMode;
    int32_t viewState;
    int32_t revealPending;
    float countdown;
    int32_t countdownActive;
    int32_t cuePending;
    float cueTimer;
    int32_t hitCount[2][PEDALGAME05_PHRASES];
    uint8_t doneFlag[2][PEDALGAME05_PHRASES];
    uint8_t pressed[2];
    uint8_t lock[2];
    int32_t debounce[2];
    uint8_t phraseEnd;
    int32_t subPhaseDone[2];
    uint8_t leaderStart;
    uint8_t firstReady;
    uint8_t firstSuccess;
    uint8_t firstFailed;
    int32_t endSoundTimer;
    uint8_t blink;
    float leaderSpeed;
    float blinkTime;  // time left seen by the last blink test; < 0 unset
    // Dancers: motion state and sub-state.
    int32_t dancerState[2];
    int32_t dancerSub[2];

    // Characters' and stage parts' motions.
    SP05Motion leader;
    SP05Motion dancer[2];
    SP05Motion stageAnim[5];  // objects 12, 6, 1, 3, 13
    // Drawing.
    KfVectorNNGL camPos;
    KfVectorNNGL camTarget;
    KfRotationNNGL spin;
    float pulse;
    int32_t pulseGrow;
    // Bank-owned objects (null when the bank holds fewer) and the owned
    // highlight copy in slot 15.
    HyObject3D* objects[PEDALGAME05_OBJECTS];
    HyMotion* stageMotions[6];  // 26, 27, 24, 25, 21, 28
    HyMotion* leaderMotions[PEDALGAME05_LEADER_SLOTS];
    HyMotion* dancerMotions[2][PEDALGAME05_DANCER_SLOTS];
    // Sprites, all over one crop set.
    CCsTextureCrops* crops;
    enum {
        SPR_HIT1,
        SPR_HIT2,
        SPR_MISS1,
        SPR_MISS2,
        SPR_MARKER1,
        SPR_MARKER2,
        SPR_PANEL1,
        SPR_PANEL2,
        SPR_TURN1,
        SPR_TURN2,
        SPR_LEAD1,
        SPR_LEAD2,
        SPR_LEADFRAME1,
        SPR_LEADFRAME2,
        SPR_CURSOR1,
        SPR_CURSOR2,
        SPR_ENDFLAG,
        SPR_WIPE1,
        SPR_WIPE2,
        SPR_NUM
    };
    CellSprite::CScene* scenes[SPR_NUM];
    CCsPlayer sprites[SPR_NUM];

private:
    void PhaseInit();
    void PlayFrame();
    void LeaderTurn();
    void PlayersTurn();
    void EndFrame(bool success);
    void EveryPhase();
    // The 3-D stage and characters into layer 5.
    void DrawStage(HyEnv* env);
    // The 2-D layer of the view state; `env` null: the rules of the view
    // still run, nothing is queued.
    void DrawTrack(HyEnv* env);
    // The revealed markers of track t drawn `lift` units up, with the turn
    // step on the leading track.
    void DrawRevealed(HyEnv* env, int t, float lift, bool leading);
    // The un-hit markers of track t and its cursor, hit and miss sprites.
    void DrawPlay(HyEnv* env, int t, const KfVectorNNGL& at, float lift);
    void SetupLoops();
    void AnimateStage();
    void RunMotionControls();
    void EndMotions(bool success);
    // The players whose tracks the mode shows: bit 0 player 1, bit 1 player 2.
    int Tracks() const;
    // The phrase index kept within the tables.
    int Phrase() const;
};

// Registers CPedalGame05 as the task of mini game 17.
void PedalGame05_InstallHooks();
