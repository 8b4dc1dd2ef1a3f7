// The in-game interface task: the one task that steps and draws every 2-D
// element of the play (gauge, life, time, selection, loading curtains,
// results, continue, game over, overlays) in a fixed order over render
// layers 5 and 16 to 21. The game flow drives each element through its
// Create / Update / Check...End / Destroy operations on g_pGameUI.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/hud/cs_player.h"
#include "toolkit/task/ml_task.h"

// Banks the elements of this module read.
inline constexpr int GAMEUI_BANK = 112;           // "minigameui", resident
inline constexpr int GAMEUI_BANK_GAMEOVER = 68;   // "gameover"
inline constexpr int GAMEUI_SIDE_NUM = 2;
inline constexpr int GAMEUI_MINI_GAME_NUM = 31;

// The shown flags of the 43 elements, one 32-bit word each, in this order.
struct GameUIShown {
    int32_t advertiseShown;
    int32_t stageStartShown;
    int32_t movieTextShown;
    int32_t loadingShown;
    int32_t selectShown;
    int32_t selectHintShown;
    int32_t selectDecided;
    int32_t loadingRuleShown;
    int32_t stageResultShown;
    int32_t resultBoardShown;
    int32_t staffRollShown;
    int32_t finalScoreShown;
    int32_t finalScoreBGShown;
    int32_t secretEndingShown;
    int32_t gameOverShown;
    int32_t comingSoonShown;
    int32_t continueShown;
    int32_t hintShown;
    int32_t miniGamePicShown;
    int32_t miniGameDemoShown;
    int32_t timeShown;
    int32_t timeClockShown;
    int32_t timeWarningShown;
    int32_t timeWarningSecondShown;
    int32_t timeBonusShown;
    int32_t lifeShown;
    int32_t shootPointShown;
    int32_t shootPointP1Shown;
    int32_t shootPointP2Shown;
    int32_t darkPlayed;
    int32_t darkHeld;
    int32_t blackFirstShown;
    int32_t blackSecondShown;
    int32_t blackThirdShown;
    int32_t blackCuePending;
    int32_t miniGameRuleShown;
    int32_t equipmentSignAllowed;
    int32_t newComerShown;
    int32_t countDownShown;
    int32_t gaugeShown;
    int32_t starShown;
    int32_t addLifeShown;
    int32_t goodJobShown;
};

inline constexpr int GAMEUI_SHOWN_FLAG_NUM = 43;
static_assert(sizeof(GameUIShown) == GAMEUI_SHOWN_FLAG_NUM * 4, "43 contiguous words");
static_assert(offsetof(GameUIShown, loadingShown) == 3 * 4 && offsetof(GameUIShown, gameOverShown) == 14 * 4 &&
                  offsetof(GameUIShown, continueShown) == 16 * 4 && offsetof(GameUIShown, darkPlayed) == 29 * 4 &&
                  offsetof(GameUIShown, blackFirstShown) == 31 * 4 &&
                  offsetof(GameUIShown, blackCuePending) == 34 * 4 && offsetof(GameUIShown, gaugeShown) == 39 * 4 &&
                  offsetof(GameUIShown, goodJobShown) == 42 * 4,
              "the flag block's order");

// The continue element's count-down sprites: sides 0 and 1 (a player's
// offer) and 2 (the shared offer, which has no second sprite).
inline constexpr int GAMEUI_CONTINUE_SIDE_NUM = 3;

// Frame of the result panel's icon bank for each mini-game number 0 to 30.
extern const int32_t game_icon_lable[GAMEUI_MINI_GAME_NUM];

class CGameUI : public MlTask, public GameUIShown {
public:
    explicit CGameUI(MlTask* parent);
    // Takes every element down and clears g_pGameUI.
    ~CGameUI() override;

    void Init();
    void Clear();

    void Pre() override {}
    void Main() override;
    void Draw() override;
    void Post() override;

    // The flag of block word `index` (0 to 42); null outside.
    int32_t* ShownWord(int index);

    // --- Black element (flags 31 to 34)
    int CreateBlack(signed char type);
    void UpdateBlack();
    void DestroyBlack();
    // --- Dark overlay (flags 29 and 30): held keeps the first frame.
    void CreateDark(unsigned held);
    void DestroyDark();
    // --- Continue element (flag 16)
    void CreateContinue(signed char side, unsigned banner, unsigned dialog);
    void CreateContinueOver(signed char side);
    void UpdateContinue(signed char side, float left, float total);
    void DestroyContinueDialog();
    // One side's count-down sprites taken down; -1 the whole element.
    void DestroyContinue(signed char side);
    // --- Game over (flag 14), from bank 68.
    int CreateGameOver(unsigned flag);
    int CheckGameOverEnd();
    void DestroyGameOver();
    // --- Mini-game result panel and its banner.
    void Create_mini_result(signed char mode, int game);
    void Create_mini_result_goodjob(signed char side);
    void Clear_mini_result();
    void Clear_mini_result_goodjob();

    // Combo counters and target values: run every frame whatever the flags.
    void UpdateCombo();
    void Update_target_value();
    void Draw_target_value();

    // Black element.
    CCsTextureCrops* blackCrops;
    CCsPlayer blackFirst;    // A
    CCsPlayer blackSecond[2];  // B1, B2
    CCsPlayer blackThird;    // D
    CellSprite::CScene* blackFirstScene;
    CellSprite::CScene* blackSecondScene[2];
    CellSprite::CScene* blackThirdScene;

    // Dark overlay.
    CCsTextureCrops* darkCrops;
    CCsPlayer dark;
    CellSprite::CScene* darkScene;

    // Continue element.
    CCsTextureCrops* continueCrops;
    CCsPlayer continueBanner;  // M
    CellSprite::CScene* continueBannerScene;
    CCsTextureCrops* continueDialogCrops;
    CCsPlayer continueDialog;
    CellSprite::CScene* continueDialogScene;
    CCsPlayer continueCount[GAMEUI_CONTINUE_SIDE_NUM];  // P
    CellSprite::CScene* continueCountScene[GAMEUI_CONTINUE_SIDE_NUM];
    CCsPlayer continueSmall[GAMEUI_SIDE_NUM];  // Q
    CellSprite::CScene* continueSmallScene[GAMEUI_SIDE_NUM];

    // Game over.
    CCsTextureCrops* gameOverCrops;
    CCsPlayer gameOverFirst;  // A
    CCsPlayer gameOverMain;   // B
    CellSprite::CScene* gameOverFirstScene;
    CellSprite::CScene* gameOverMainScene;

    // Mini-game result panel: values written by the mini-game framework.
    int32_t resultTarget[GAMEUI_SIDE_NUM];
    int32_t resultCombo[GAMEUI_SIDE_NUM];
    int32_t resultScore[GAMEUI_SIDE_NUM];
    int32_t resultRank[GAMEUI_SIDE_NUM];
    uint8_t miniResult[GAMEUI_SIDE_NUM];
    uint8_t miniResultGoodjob[GAMEUI_SIDE_NUM];
    CCsTextureCrops* miniResultCrops;
    CCsPlayer miniResultPanel;  // R
    CellSprite::CScene* miniResultScene;
    CCsTextureCrops* goodjobCrops;
    CCsPlayer goodjobBanner;  // G
    CellSprite::CScene* goodjobScene;
    CCsTextureCrops* topRankCrops;
    CCsPlayer topRank;  // P
    CellSprite::CScene* topRankScene;

    // State of later elements that Init gives its idle values.
    int32_t starLaunchLock;
    int32_t loadingMode;
    int32_t loadingPhase[GAMEUI_SIDE_NUM];
    // Success-gauge values at rest.
    int32_t gaugeMarksEnabled;
    int32_t retryBonusMode;
    float heartPos[2];
    int32_t gaugeSteadyResets;
    int32_t gaugeFlashIndependent;
    int32_t gaugePendingFlash;
    int32_t gaugeOverride;
    int32_t gaugeDir[GAMEUI_SIDE_NUM];

private:
    // Element parts of Main and Draw, in the frame order.
    void _MainDark();
    void _MainBlack();
    void _MainGameOver();
    void _MainContinue();
    void _MainMiniResult();
    void _DrawDark();
    void _DrawBlackFirst();
    void _DrawBlackSecond();
    void _DrawBlackThird();
    void _DrawGameOver();
    void _DrawContinue();
    void _DrawMiniResult();

    // Places of the elements built elsewhere (each element fills its own).
    void _MainSuccessGauge();
    void _MainLife();
    void _MainTimeClock();
    void _MainTimeBonus();
    void _MainGameStars();
    void _MainAddLife();
    void _MainLoading();
    void _MainLoadingRule();
    void _MainHint();
    void _MainSelect();
    void _MainStageResult();
    void _MainSelectHint();
    void _MainEquipmentSigns();
    void _MainNewComer();
    void _MainCountDown();
    void _MainShootPoints();
    void _MainMiniGamePic();
    void _MainMiniGameDemo();
    void _MainMiniGameRule();
    void _MainAdvertise();
    void _MainStageStartMovie();
    void _MainMovieText();
    void _MainComingSoon();
    void _MainResultBoard();
    void _MainStaffRoll();
    void _MainFinalScoreBG();
    void _MainFinalScore();
    void _MainSecretEnding();
    void _MainGoodJob();
    void _DrawStageResultModels();
    void _DrawStageStartMovie();
    void _DrawMovieText();
    void _DrawComingSoon();
    void _DrawSuccessGauge();
    void _DrawResultBoard();
    void _DrawStaffRoll();
    void _DrawFinalScoreBG();
    void _DrawFinalScore();
    void _DrawSecretEnding();
    void _DrawSelect();
    void _DrawMiniGamePic();
    void _DrawMiniGameDemo();
    void _DrawGameStars();
    void _DrawAddLife();
    void _DrawMiniGameRule();
    void _DrawCombo();
    void _DrawNewComer();
    void _DrawCountDown();
    void _DrawTime();
    void _DrawTimeBonus();
    void _DrawEquipmentSigns();
    void _DrawAdvertise();
    void _DrawGoodJob();
    void _DrawLoading();
    void _DrawSelectHint();
    void _DrawLife();
    void _DrawHint();
    void _DrawRetryBonus();
    void _DrawLoadingRule();
    void _DrawShootPoints();
    void _PostEffects();
    // The parts of Clear for the elements built elsewhere.
    void _ClearOtherElements();
};

extern CGameUI* g_pGameUI;

// Creates the task under the parent and stores it in g_pGameUI.
CGameUI* new_GameUI(MlTask* parent);

// Where the elements play their sound effects (SoundMgr_SePlay by default;
// null restores it).
typedef void (*GameUISePlayFunc)(int id, float volume);
void GameUI_SetSePlayer(GameUISePlayFunc func);
void GameUI_SePlay(int id, float volume);

// Deletes an owned crops or scene object and nulls the pointer.
template <typename T>
inline void GameUI_Free(T*& p)
{
    delete p;
    p = nullptr;
}

// The element pattern's sprite building: a new scene on the bank entry into
// *scene, then Initialize (loop, speed 1.0, priority 5000), the animation
// bank, frame 0 and one evaluation, whose result is returned.
int GameUI_BuildSprite(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene** scene, int bank, int entry,
                       unsigned loop, int animBank = 0);
// Deletes a sprite's scene; the sprite forgets its scene and crops, so it
// reads as ended and is never drawn from freed data.
void GameUI_FreeScene(CCsPlayer* sprite, CellSprite::CScene** scene);
// One step of a sprite that has a scene (NextFrameSkip(1.0), CalcScene).
void GameUI_Step(CCsPlayer* sprite, const CellSprite::CScene* scene);
// Draws a sprite that has a scene, when visible, on the screen through a unit matrix.
void GameUI_Draw(CCsPlayer* sprite, const CellSprite::CScene* scene);
// A sprite's switch to a bank: queued bank dropped, bank, loop, frame 0, evaluated.
void GameUI_SetBank(CCsPlayer* sprite, int animBank, bool loop);

// Fills the start-up's creation of the task, the mode controller's reach of
// it and the game manager's links to the black, dark, continue and
// game-over elements and the display flags (read-modify-write).
void GameUI_InstallHooks();
