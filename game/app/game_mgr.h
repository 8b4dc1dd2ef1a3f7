// The game manager: one credit play as a state machine of 31 states (stage
// start and movie, route selection, rule demonstration and mini game, stage
// boss, bonus game, results, ranking, endings, name entry and game over). It
// owns the running mini-game task, the play's bookkeeping of both players,
// the banks it loaded itself and two reserved sound-effect slots.
#pragma once

#include <cstdint>

#include "game/app/config_mgr.h"
#include "game/app/game_links.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class CMarzoNameEntryScreen;

enum GameMgrState : int32_t {
    GM_INIT = 0,
    GM_STAGESTARTINIT,
    GM_STAGESTART,
    GM_MOVIEINIT,
    GM_MOVIE,
    GM_SELECTINIT,
    GM_SELECTDEMO,
    GM_SELECT,
    GM_MINIGAMEDEMO,
    GM_MINIGAME,
    GM_BOSSINIT,
    GM_BOSS,
    GM_BONUSGAMEINIT,
    GM_BONUSGAME,
    GM_RESULTINIT,
    GM_RESULT,
    GM_CALCRANKINIT,
    GM_ENDINGMOVIEINIT,
    GM_ENDINGMOVIE,
    GM_STAFFROLLINIT,
    GM_STAFFROLL,
    GM_SECRETENDINGINIT,
    GM_SECRETENDING,
    GM_FINALSCOREINIT,
    GM_FINALSCORE,
    GM_NAMEENTRYINIT,
    GM_NAMEENTRY,
    GM_GAMEOVERINIT,
    GM_GAMEOVER,
    GM_COMINGSOONINIT,
    GM_COMINGSOON,
    GM_STATE_NUM,
};

enum : int32_t {
    GM_BANK_LIST_NUM = 10,
    GM_STAGE_NUM = 4,
    GM_LEVEL_MAX = 15,
    BANK_GAMEOVER = 68,
    BANK_DARK = 112,
    BANK_STAFFROLL = 164,
    SOUND_STREAM_MUSIC = 0,
    SOUND_STREAM_VOICE = 1,
};

// The continue offer is open while its countdown is above this.
constexpr float GM_CONTINUE_OPEN = 180.0f;

struct GameResultSlot {
    int32_t gameNo;
    int32_t value[2];
};

class CGameMgr : public MlTask {
public:
    explicit CGameMgr(MlTask* parent);
    ~CGameMgr() override;

    void Main() override;
    void Draw() override {}

    // Runs the routine of the current state; 1 when it switched to a state
    // that runs in the same frame.
    int RunState();

    void StartPlayerReq(int player);
    void ClearPlayerReq(int player);
    int ClearPlayerResult(signed char player);
    // A player who pressed START with credit, or whose join is pending, is
    // started (both marks cleared); used by the selection and set-up states.
    void StartPendingPlayers(bool creditStartsToo);
    // Starts the player with the initial lives and its life sprite reset.
    void JoinPlayer(int player);

    // Mini games.
    void EnterMiniGame();
    void ResetMiniGame();
    void MiniGameClear();
    // Deletes the running mini game (it is killed; the clean-up frees it).
    void DeleteMiniGame();
    void SetPlayerModeFromPlay();

    // Selection.
    void ResetPath();
    void ChangePathState();
    void AssignRandomGame();
    void LoadSelectBank();
    int CheckLoadSelectBank();
    void UnloadSelectBank();
    // Frees bank 193 and takes it off the bank list: the selection is left.
    void LeaveSelectBank();
    void MainSelect();
    int SelectOver();
    // The row the player aims at (-1 none) by the scan rule of the map.
    int AimRow(float x, float y) const;
    void ChooseRow(int row);

    // Banks of the manager's own list.
    void EntryOwnBank(int bank);
    void FreeOwnBank(int bank);
    // Requests a bank unless it is loaded.
    static void RequestBank(int bank);
    static void FreeBank(int bank);
    static int IsLoaded(int bank);

    // The state routines.
    int GM_INIT_func();
    int GM_STAGESTARTINIT_func();
    int GM_STAGESTART_func();
    int GM_MOVIEINIT_func();
    int GM_MOVIE_func();
    int GM_SELECTINIT_func();
    int GM_SELECTDEMO_func();
    int GM_SELECT_func();
    int GM_MINIGAMEDEMO_func();
    int GM_MINIGAME_func();
    int GM_BOSSINIT_func();
    int GM_BOSS_func();
    int GM_BONUSGAMEINIT_func();
    int GM_BONUSGAME_func();
    int GM_RESULTINIT_func();
    int GM_RESULT_func();
    int GM_CALCRANKINIT_func();
    int GM_SECRETENDINGINIT_func();
    int GM_SECRETENDING_func();
    int GM_FINALSCOREINIT_func();
    int GM_FINALSCORE_func();
    int GM_NAMEENTRYINIT_func();
    int GM_NAMEENTRY_func();
    int GM_GAMEOVERINIT_func();
    int GM_GAMEOVER_func();
    int GM_COMINGSOONINIT_func();
    int GM_COMINGSOON_func();

    // The level from the operator's difficulty, once per play.
    void ResetDifficulty();
    int GM_ENDINGMOVIEINIT_func();
    int GM_ENDINGMOVIE_func();
    int GM_STAFFROLLINIT_func();
    int GM_STAFFROLL_func();
    // A player in play pressed START this frame.
    int StartPressInPlay() const;
    // The row's status word of the current game (a dummy outside 0 to 30).
    int32_t& GameStatus();
    // Judges an ended ordinary game or boss: status, bookkeeping, level and
    // lives; boss: the bigger retry step.
    void JudgeSuccess();
    void JudgeFailure(bool boss);
    void SetBookWin();
    void SetBookLose();

    // Continues: opens the offers of players who lost their last life (boss:
    // after a failed boss game); the per-frame step of every offer.
    void CheckContinue(unsigned boss);
    void DoContinue();
    // The stage ranks of both players from the stage's result slots and the
    // rank thresholds of their games.
    void JudgeStageRanks();
    // Two players' sync rate from their shares (50 to 100).
    int SyncRate() const;
    // The secret-ending pattern of a cleared play (0 none).
    int SecretEndingPattern(int syncRate) const;

    int32_t state;
    int32_t eventRow;
    int32_t eventTable;
    int32_t level;
    int32_t stage;
    int32_t life[2];
    int32_t clearCount;
    int32_t step;
    int32_t step2;
    int32_t movieDone;
    int32_t gameCleared;
    int32_t gameNo;
    CMiniGame* miniGame;
    int32_t rowLit[3];
    int32_t selectDecided;
    int32_t aimRow[2];
    int32_t lastAimRow[2];
    int32_t pathRow;
    int32_t prevPathRow;
    KfVectorNNGL enemyMarker;
    float enemyMarkerTime;
    int32_t bossNext;
    int8_t playerMode;
    int32_t continueMusic;
    int32_t continueOn[3];
    float continueTime[3];
    int32_t continuing[3];
    int32_t continuesUsed[2];
    int32_t joinRequest[2];
    int32_t startNoCredit[2];
    int32_t continueByLoss[2];
    int32_t bonusPending;
    int8_t endedPlayers;
    int32_t gameOver;
    int32_t firstSelect;
    int8_t lastBossPhase;
    int32_t comboSum[2];
    int32_t comboBest[2];
    GameResultSlot result[5];
    int32_t share[31][2];
    int32_t stageScore[2][4];
    int32_t stageRank[2][4];
    int8_t resultKind;
    int32_t totalScore[2];
    int8_t secretEnding;
    int32_t banks[GM_BANK_LIST_NUM];
    float timer;
    int32_t seHandle[2];
    CMarzoNameEntryScreen* nameEntry;
    int8_t rankPos;
    tagRANKDATA rankData;
    tagRANKDATA_BOTH rankDataBoth;
};

extern CGameMgr* pGameMgr;

extern const int32_t g_StageBankTbl[GM_STAGE_NUM];
extern const int32_t g_MovieBankTbl[GM_STAGE_NUM];
extern const int32_t s_StageStartMovieVoiceTbl[GM_STAGE_NUM];
extern const int32_t s_StageMiniGameNumberTbl[GM_STAGE_NUM];

// The stage-1 bank list: (bank, flags); flag bit 0: loaded at stage start.
struct GameBankListEntry {
    int32_t bank;
    int32_t flags;
};
enum { GM_STAGE1_BANK_NUM = 9 };
extern const GameBankListEntry g_Stage1BankList[GM_STAGE1_BANK_NUM];

// The game mode's factory: the manager under the mode controller, made its
// mode task.
MlTask* GameMgr_New(MlTask* parent);

// The credit manager marks the player (0 or 1) in play; 0 without it.
int GmMgr_InPlay(int player);
// The player's aim from the current input source, truncated to whole
// pixels; (0, 0) while the source (other than auto play) is disabled.
void GmMgr_ReadAim(int player, float* x, float* y);

int GmMgr_ClearPlayerResult(signed char player);
int GmMgr_IsInGame();
int GmMgr_IsUseGun();

// The in-game managers of the attract screen's demonstration scene.
void GameInitMgr(MlTask* parent);

