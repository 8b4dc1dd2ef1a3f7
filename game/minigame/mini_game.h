// The base task of every mini game: the phase machine from loading to the
// finish, the play state both players share (success gauge, clock, combo,
// target values, result score), the join of a side during play, the press
// sounds, and the report of the end through the game's row of
// g_MiniGameTbl. A game derived from it adds its own scene and rules.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyObject3D;

// Phase numbers (`phase`, `nextPhase`).
enum MiniGamePhase : int8_t {
    MG_LOADINIT = 0,
    MG_LOADWAIT = 1,
    MG_LASTBOSSLOAD = 2,
    MG_INIT = 3,
    MG_RULE = 4,
    MG_DEMO = 5,
    MG_RETRYBONUS = 6,
    MG_READY = 7,
    MG_LOOP = 8,
    MG_SUCCESS = 9,
    MG_FAILED = 10,
    MG_RESULT = 11,
    MG_CLOSE = 12,
    MG_CLEAR = 13,
    MG_FINISH = 14,
};

class CMiniGame : public MlTask {
public:
    CMiniGame(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CMiniGame() override;

    void Main() override;
    void Draw() override {}

    // Resets the play state for a (new) try.
    void Init();

    // Hooks a game may override, in this order.
    virtual void ChangePhaseInit() {}
    virtual void SuccessInit() {}
    virtual void FailedInit() {}
    virtual void BossSuccess() {}
    virtual void BossFailed() {}

    // Phase functions.
    void MG_LOADINIT_func();
    void MG_LASTBOSSLOAD_func();
    void MG_INIT_func();
    void MG_RULE_func();
    void MG_DEMO_func();
    void MG_RETRYBONUS_func();
    void MG_READY_func();
    void MG_LOOP_func();
    void SuccessMain();
    void FailedMain();
    void MG_SUCCESS_func();
    void MG_FAILED_func();
    void MG_CLOSE_func();
    void MG_CLEAR_func();

    // Play services.
    void IncSuccessGauge(signed char player, float amount, KfVectorNNGL* position, unsigned, int starKind,
                         unsigned starFlags);
    void Combo(signed char player);
    int InitCombo();
    void ChangePhase();
    void GetTimeBonus(int seconds);
    void init_target_value(int count);
    void update_target_value(int player, float total);
    int GetLifeBox(signed char player, KfVectorNNGL* position);

    // Result.
    void mini_result_init();
    void mini_result_main();
    void CalcMiniResult();

    // Last-boss banks and the move to the next last-boss phase.
    void LastBossLoadBank();
    int CheckLastBossLoadBankEnd();
    void LastBossUnloadBank();
    void ChangePhase_LastBoss();

    int32_t gameNo;
    int8_t playerMode;
    int8_t level;
    int8_t subPhase;
    int8_t phase;
    int8_t nextPhase;
    float phaseTimer;
    float phaseTimerPrev;
    float timeLeft;
    float timeLeftPrev;
    int32_t seSlot;
    int32_t gaugeSteps;
    float gauge[2];
    float gaugeTotal[2];
    int32_t phaseStep;
    int32_t endWorkDone;
    int32_t succeeded;
    int32_t failed;
    int32_t shareDone[2];
    int32_t spareWord[2];
    int32_t joined;
    int32_t clockStop;
    int32_t keepMusic;
    float timePenalty;
    int32_t resultSeStep;
    int32_t resultStep;
    int32_t resultFrame;
    int32_t shownTarget[2];
    int32_t shownCombo[2];
    int32_t score[2];
    int32_t rank[2];
    int32_t targetValue[2];
    int32_t maxCombo[2];
    int32_t combo[2];
    int32_t targetCount[2];
    uint8_t shotEffects[2];

private:
    // Phase 1 and phase 14 of Main.
    void _LoadWait();
    void _Finish();
    void _CoinHint();
    void _JoinDuringPlay();
    void _PressSounds();
    void _RuleRows();
    // Shared tail of RULE and INIT: RETRYBONUS or READY.
    void _ToRetryOrReady();
    // Wrong-device signs of LOOP.
    void _WrongDeviceSigns();
    // 1 once every side's life-lost animation has ended (FAILED).
    int _LifeLostDone();

    // FAILED started the life-lost animations of this failure.
    uint8_t m_lifeLostStarted;
};

// Per mini game: the data banks and the sound-effect banks it loads.
struct MINIGAME_BANK_LIST {
    const int32_t* banks;
    int32_t num;
};
extern const MINIGAME_BANK_LIST s_BankListTbl_All[31];
extern const MINIGAME_BANK_LIST s_SEBankListTbl_All[31];
extern const int32_t s_BGM_All[31];

// Rule screen rows: equipment signs (game, side, frame, code), sounds (game,
// frame, kind) and voices (game, frame, stream), by player mode.
struct MG_RULE_EQUIPMENT {
    int32_t gameNo;
    int32_t side;
    int32_t frame;
    int32_t code;  // 3 sign flag on, 2 off, 1 pressed, 0 released
};
struct MG_RULE_SOUND {
    int32_t gameNo;
    int32_t frame;
    int32_t value;  // sound kind (1 or 2) or voice stream
};
enum : int32_t {
    MG_RULE_EQUIPMENT_P1_NUM = 254,
    MG_RULE_EQUIPMENT_P2_NUM = 249,
    MG_RULE_EQUIPMENT_BOTH_NUM = 514,
    MG_RULE_SE_NUM = 29,
    MG_RULE_VOICE_NUM = 47,
};
extern const std::array<MG_RULE_EQUIPMENT, MG_RULE_EQUIPMENT_P1_NUM> s_RuleEquipmentTbl_P1;
extern const std::array<MG_RULE_EQUIPMENT, MG_RULE_EQUIPMENT_P2_NUM> s_RuleEquipmentTbl_P2;
extern const std::array<MG_RULE_EQUIPMENT, MG_RULE_EQUIPMENT_BOTH_NUM> s_RuleEquipmentTbl_Both;
extern const MG_RULE_SOUND s_RuleSETbl_P1[MG_RULE_SE_NUM];
extern const MG_RULE_SOUND s_RuleSETbl_P2[MG_RULE_SE_NUM];
extern const MG_RULE_SOUND s_RuleSETbl_Both[MG_RULE_SE_NUM];
extern const MG_RULE_SOUND s_RuleVoiceTbl_P1[MG_RULE_VOICE_NUM];
extern const MG_RULE_SOUND s_RuleVoiceTbl_P2[MG_RULE_VOICE_NUM];
extern const MG_RULE_SOUND s_RuleVoiceTbl_Both[MG_RULE_VOICE_NUM];

// Sounds of the demonstrations before last-boss phases 2 and 3.
struct MG_DEMO_SE {
    int32_t frame;
    int32_t sound;
};
extern const MG_DEMO_SE s_LastBossDemoSETbl_Phase2[7];
extern const MG_DEMO_SE s_LastBossDemoSETbl_Phase3[7];

// Time bonus in seconds by game and by second left (column 20: 20 s or more).
extern const int32_t s_TimeBonusTbl[31][21];
// Combo sounds by combo - 1 (the last for every longer combo) and the
// voices of combos 10 to 100 by player.
extern const int32_t s_ComboSeTbl[23];
extern const int32_t s_ComboVoiceTbl[2][10];

// Effect players of the phases (interface bank 112).
enum : int32_t {
    MG_EFFECT_READY = 10008,
    MG_EFFECT_SUCCESS = 10009,
    MG_EFFECT_FAILED_LATE = 10010,
    MG_EFFECT_GAUGE_FULL = 10012,
    MG_EFFECT_FAILED = 10013,
};

// Advances the model's motion by the frame-time scale times speed; 1 when
// it has reached (and holds at) its last frame, 0 otherwise or without one.
int MotionPlay(HyObject3D* model, float speed);

// Where the mini games' sounds and effect players go: the sound manager and
// the effect-player manager by default. Tests watch them; null members (or
// a null set) restore the defaults.
struct MiniGameCalls {
    void (*sePlay)(int id, float volume);
    void (*seStart)(int slot, int id, float volume);
    void (*seStop)(int slot);
    void (*streamStart)(int port, int key);
    void (*streamStop)(int port);
    void (*clearOnGame)();
    // An effect player from bank 112 (kind package, rotation (0, 0x8000, 0)).
    int (*createEffect)(int id, int packageEntry, int resourceEntry, int layer);
    int (*killEffect)(int id);
    int (*killAllEffects)();
};
void MiniGame_SetCalls(const MiniGameCalls* calls);

// Makes the task of a mini-game number; null: the number has no task here.
typedef CMiniGame* (*MiniGameFactory)(MlTask* parent, int gameNo, signed char playerMode, signed char level);
// Registers the task class of a game number (0 to 30); null removes it.
void MiniGame_SetFactory(int gameNo, MiniGameFactory factory);
CMiniGame* MiniGame_New(MlTask* parent, int gameNo, signed char playerMode, signed char level);

// Fills the game manager's mini-game creation and manager set-up, the HUD's
// reader of the running game and the result rank thresholds, and registers
// the sample game and the last boss (read-modify-write).
void MiniGame_InstallHooks();
