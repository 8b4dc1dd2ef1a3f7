// The in-game interface task: the one task that steps and draws every 2-D
// element of the play (gauge, life, time, selection, loading curtains,
// results, continue, game over, overlays) in a fixed order over render
// layers 5 and 16 to 21. The game flow drives each element through its
// Create / Update / Check...End / Destroy operations on g_pGameUI.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/hud/ui_star.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class CAvpVizovezo;
class HyCameraMotion;
class HyObject3D;

// Banks the elements of this module read.
inline constexpr int GAMEUI_BANK = 112;           // "minigameui", resident
inline constexpr int GAMEUI_BANK_GAMEOVER = 68;   // "gameover"
inline constexpr int GAMEUI_SIDE_NUM = 2;
inline constexpr int GAMEUI_MINI_GAME_NUM = 31;
// The 3-D stage result's objects, the first of them animated.
inline constexpr int GAMEUI_RESULT_OBJECT_NUM = 16;
inline constexpr int GAMEUI_RESULT_ANIMATED_NUM = 14;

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
    // --- Success gauge (flag 39) with the retry bonus (ui_gauge.cpp).
    void CreateSuccessGauge(int playerMode);
    void InitSuccessGauge(int playerMode);
    void UpdateGaugeCoordinate(signed char side, float rate);
    void UpdateSuccessGaugeHeart(int n);
    void SuccessGauge_insert_coin(int playerMode);
    void SuccessGauge_enough_coin(int playerMode);
    int CheckSuccessGaugeEnd();
    void GaugeEndFailed();
    void DestroySuccessGauge();
    void SuccessGaugeMain(int playerMode);
    void SuccessGaugeDraw();
    void RetryBonusDraw();
    // The end frame of a side's bar animation (-1 without its scene).
    int GaugeBarEndFrame(int side);

    int32_t gaugeShineCount = 0;
    int32_t retryBonusMode;
    int32_t gaugeMarksEnabled;
    float heartPos[2];
    int32_t gaugeSuccessTime[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t gaugeRiseFlashTime[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t gaugeFallFlashTime[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t gaugeSteadyResets;
    int32_t gaugeRiseFlash[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t gaugeFallFlash[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t gaugeFlashIndependent;
    int32_t gaugePendingFlash;
    int32_t gaugeEnd = 0;
    int32_t heartTargetX[GAMEUI_SIDE_NUM] = {0, 0};
    float gaugeTarget[GAMEUI_SIDE_NUM] = {0.0f, 0.0f};
    float gaugeValue[GAMEUI_SIDE_NUM] = {0.0f, 0.0f};
    int32_t gaugeDir[GAMEUI_SIDE_NUM];
    int32_t gaugeOverride;
    CCsTextureCrops* gaugeCrops = nullptr;
    CCsPlayer gaugePlate[GAMEUI_SIDE_NUM];
    CCsPlayer coinHint[GAMEUI_SIDE_NUM];
    uint8_t coinHintShown[GAMEUI_SIDE_NUM] = {0, 0};
    uint8_t insertCoinShown = 0;
    CCsPlayer gaugeBarSteady[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeFlashUp[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeBarFill[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeFlashDown[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeBarDown[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeBarOver[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeWaitMark[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeShine[GAMEUI_SIDE_NUM][4];
    CCsPlayer gaugePlayMark[GAMEUI_SIDE_NUM];
    CCsPlayer gaugeSuccessPop[GAMEUI_SIDE_NUM];
    CCsPlayer retryBonusMark[GAMEUI_SIDE_NUM];
    CCsTextureCrops* retryBonusCrops = nullptr;
    CCsPlayer retryBonusPanel;
    CCsPlayer gaugeHeart;
    CCsTextureCrops* gaugeHeartCrops = nullptr;
    CCsPlayer gaugeEndA;
    CCsTextureCrops* gaugeEndACrops = nullptr;
    CCsPlayer gaugeEndB;
    CCsTextureCrops* gaugeEndBCrops = nullptr;
    // The scenes the gauge sprites own (null while down).
    CellSprite::CScene* gaugePlateScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* coinHintScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeBarSteadyScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeFlashUpScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeBarFillScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeFlashDownScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeBarDownScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeBarOverScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeWaitMarkScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeShineScene[GAMEUI_SIDE_NUM][4] = {};
    CellSprite::CScene* gaugePlayMarkScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* gaugeSuccessPopScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* retryBonusMarkScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* retryBonusPanelScene = nullptr;
    CellSprite::CScene* gaugeHeartScene = nullptr;
    CellSprite::CScene* gaugeEndAScene = nullptr;
    CellSprite::CScene* gaugeEndBScene = nullptr;

    // --- Combo counters (ui_combo.cpp): a sprite is shown while its crops are set.
    void CreateCombo(signed char side, int count);
    void DestroyCombo(signed char side);

    CCsPlayer comboLabel[GAMEUI_SIDE_NUM];
    CCsTextureCrops* comboLabelCrops[GAMEUI_SIDE_NUM] = {};
    CCsPlayer comboHundred[GAMEUI_SIDE_NUM];
    CCsTextureCrops* comboHundredCrops[GAMEUI_SIDE_NUM] = {};
    CCsPlayer comboTens[GAMEUI_SIDE_NUM];
    CCsTextureCrops* comboTensCrops[GAMEUI_SIDE_NUM] = {};
    CCsPlayer comboOne[GAMEUI_SIDE_NUM];
    CCsTextureCrops* comboOneCrops[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* comboLabelScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* comboHundredScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* comboTensScene[GAMEUI_SIDE_NUM] = {};
    CellSprite::CScene* comboOneScene[GAMEUI_SIDE_NUM] = {};

    // --- Target value counters (ui_target_value.cpp).
    void Create_target_value(signed char side, int target, int game);
    void Clear_target_value(int side);

    CellSprite::CScene* targetValueScene[GAMEUI_SIDE_NUM] = {};
    CCsTextureCrops* targetValueCrops[GAMEUI_SIDE_NUM] = {};
    CCsPlayer targetValueSprite[GAMEUI_SIDE_NUM];
    uint8_t targetValueVisible[GAMEUI_SIDE_NUM] = {0, 0};
    uint8_t targetValueShown[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetValueGame = 0;
    int32_t targetValueTarget[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetValueCount[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetIconState[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetIconFrame[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetIntroState[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetIntroFrame[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetHitState[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetHitFrame[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetIntroCountState[GAMEUI_SIDE_NUM] = {0, 0};
    int32_t targetIntroCountFrame[GAMEUI_SIDE_NUM] = {0, 0};

    // --- Route and mini-game selection (flags 4 to 6), ui_select.cpp.
    void CreateSelect();
    void DestroySelect();
    void UpdateSelectPic(signed char row, unsigned extra);
    void UpdateSelectPlayer(signed char route, signed char choice);
    int CheckSelectPlayerEnd();
    // The hint the game manager builds at the selection start.
    void CreateSelectHint();
    void DestroySelectHint();
    int32_t selectHintHidden;
    CCsTextureCrops* selectCrops;
    CCsTextureCrops* selectPathCrops;
    CCsTextureCrops* selectMarkerCrops;
    CCsTextureCrops* selectEnemyCrops;
    CCsTextureCrops* selectHintCrops;
    CCsPlayer selectMap;
    CCsPlayer selectOverview;
    CCsPlayer selectRandomPick[4];
    CCsPlayer selectPic[4][3];
    CCsPlayer selectSign[4][3];
    CCsPlayer selectClearStamp[4][3];
    CCsPlayer selectBonusMark[4][3];
    CCsPlayer selectCell[4][3];
    CCsPlayer selectStart;
    CCsPlayer selectPath[14];
    CCsPlayer selectMarker;
    CCsPlayer selectEnemy;
    CCsPlayer selectHint;
    CellSprite::CScene* selectMapScene;
    CellSprite::CScene* selectOverviewScene;
    CellSprite::CScene* selectRandomPickScene[4];
    CellSprite::CScene* selectPicScene[4][3];
    CellSprite::CScene* selectSignScene[4][3];
    CellSprite::CScene* selectClearStampScene[4][3];
    CellSprite::CScene* selectBonusMarkScene[4][3];
    CellSprite::CScene* selectCellScene[4][3];
    CellSprite::CScene* selectStartScene;
    CellSprite::CScene* selectPathScene[14];
    CellSprite::CScene* selectMarkerScene;
    CellSprite::CScene* selectEnemyScene;
    CellSprite::CScene* selectHintScene;
    // The stage the screen was built for (-1 while down).
    int32_t selectStage;

    // --- Loading screens (flags 3 and 7), ui_loading.cpp.
    void CreateLoading(int stage);
    void DestroyLoading();
    void UpdateLoading(signed char side, int mode, unsigned extra);
    int CheckLoadingEnd(int mode);
    void LoadingMain();
    void CreateLoadingRule(int gameNo, signed char device, unsigned flag);
    void DestroyLoadingRule();
    CCsTextureCrops* loadingCrops;
    CCsPlayer loadingPanel[GAMEUI_SIDE_NUM];
    CCsPlayer loadingPanelBack[GAMEUI_SIDE_NUM];
    CCsPlayer loadingCenter;
    CellSprite::CScene* loadingPanelScene[GAMEUI_SIDE_NUM];
    CellSprite::CScene* loadingPanelBackScene[GAMEUI_SIDE_NUM];
    CellSprite::CScene* loadingCenterScene;
    CCsTextureCrops* loadingRuleCrops;
    CCsPlayer loadingRule;
    CellSprite::CScene* loadingRuleScene;

    // --- Shoot points, muzzle flash and equipment signs (ui_shoot_point.cpp).
    void CreateShootPoint(unsigned enabled);
    void enable_shoot_point(int side);
    void disable_shoot_point(int side);
    void UpdateShootPoint_Shot(signed char side);
    // The flow's take-down of the markers: flag 26 off, crops and scenes
    // deleted, positions back to (0, 0, 0).
    void ClearShootPoint();
    // The aim position the game manager writes (layout units).
    void SetShootPointPos(int side, float x, float y, float z, float w);
    void CreateMuzzleFlash(signed char side, int game);
    void CreateGameSignEquipment(signed char side, float time, signed char device, signed char variant);
    // One side's sign taken down: trunk and package deleted, time 0.
    void DestroyGameSignEquipment(int side);

    KfVectorNNGL shootPointPos[GAMEUI_SIDE_NUM];
    CCsTextureCrops* shootPointCrops;
    CCsPlayer shootPoint[GAMEUI_SIDE_NUM];
    CellSprite::CScene* shootPointScene[GAMEUI_SIDE_NUM];
    float equipmentSignTime[GAMEUI_SIDE_NUM];
    CAvpVizovezo* equipmentSignPackage[GAMEUI_SIDE_NUM];
    AckTrunk* equipmentSignTrunk[GAMEUI_SIDE_NUM];
    uint8_t shootPointEnabled[GAMEUI_SIDE_NUM];

    // --- Game stars (flag 40), ui_star.cpp.
    void CreateGameStar();
    void ReLoadGameStar();
    void UpdateGameStarA(signed char side, signed char, KfVectorNNGL* position, int, int, int kind, unsigned lock);
    void GameStarMain();
    void GameStarDraw();
    float starLift;
    float starSpeed;
    int32_t starFiveIndex[GAMEUI_SIDE_NUM];
    int32_t starTilt[GAMEUI_SIDE_NUM][GAMEUI_STAR_NUM];
    FLYHEARTA starRecord[GAMEUI_SIDE_NUM][GAMEUI_STAR_NUM];
    int32_t starUsesSecond[GAMEUI_SIDE_NUM][GAMEUI_STAR_NUM];
    int32_t starNext[GAMEUI_SIDE_NUM];
    CAvpVizovezo* starPackage[3];
    AckTrunk* starTrunk[GAMEUI_SIDE_NUM][GAMEUI_STAR_NUM];
    AckTrunk* starTrunkSecond[GAMEUI_SIDE_NUM][GAMEUI_STAR_NUM];

    // --- Life icons (flag 25) and add-life flights (flag 41), ui_life.cpp.
    void CreateLife();
    // The game manager's take-down of the icons: crops and scenes deleted.
    void DestroyLife();
    // The side's icon shows `lives` (looping, frame 0).
    void SetLifeIcon(int side, int lives);
    void CreateAddLifeEffect();
    void UpdateAddLifeEffect(signed char side, KfVectorNNGL* position);
    void AddLifeEffectMain();
    CCsTextureCrops* lifeCrops;
    CCsPlayer lifeIcon[GAMEUI_SIDE_NUM];
    CellSprite::CScene* lifeIconScene[GAMEUI_SIDE_NUM];
    CAvpVizovezo* addLifePackage[GAMEUI_SIDE_NUM];
    ADDLIFE addLifeRecord[GAMEUI_SIDE_NUM];
    AckTrunk* addLifeTrunk[GAMEUI_SIDE_NUM];

    // --- Time display, time bonus and count-down (flags 20 to 24, 38), ui_time.cpp.
    void CreateTime(signed char kind, float time);
    void UpdateTime(float time, unsigned digitsOnly);
    void DestroyTime();
    void CreateTimeBonus(signed char playerMode, int seconds);
    void DestroyTimeBonus();
    void CreateCountDown();
    void DestroyCountDown();
    CCsTextureCrops* timeCrops;
    CCsPlayer timeSeconds;
    CCsPlayer timeHundredths;
    CCsPlayer timeClock;
    CCsPlayer timeWarning;
    CCsPlayer timeWarningSecond;
    CellSprite::CScene* timeSecondsScene;
    CellSprite::CScene* timeHundredthsScene;
    CellSprite::CScene* timeClockScene;
    CellSprite::CScene* timeWarningScene;
    CellSprite::CScene* timeWarningSecondScene;
    CCsTextureCrops* timeBonusCrops;
    CCsPlayer timeBonusNumber;
    CCsPlayer timeBonusLabel;
    CellSprite::CScene* timeBonusNumberScene;
    CellSprite::CScene* timeBonusLabelScene;
    CCsTextureCrops* countDownCrops;
    CCsPlayer countDown;
    CellSprite::CScene* countDownScene;

    // --- Mini-game picture, demo, rule and the stage hint (ui_minigame_info.cpp).
    void CreateMiniGamePic(int gameNo);
    void DestroyMiniGamePic();
    void CreateMiniGameDemo(int gameNo, signed char variant);
    void UpdateMiniGameDemo();
    int CheckMiniGameDemoEnd();
    void DestroyMiniGameDemo();
    void CreateMiniGameRule(int gameNo, signed char playerMode);
    int CheckMiniGameRuleEnd();
    void DestroyMiniGameRule();
    void CreateHint();
    int CheckHintEnd();
    void DestroyHint();

    CCsTextureCrops* miniGamePicCrops;
    CCsPlayer miniGamePic;
    CellSprite::CScene* miniGamePicScene;
    CCsTextureCrops* miniGameDemoCrops;
    CCsPlayer miniGameDemo;
    CellSprite::CScene* miniGameDemoScene;
    CCsTextureCrops* miniGameRuleCrops;
    CCsPlayer miniGameRule;
    CellSprite::CScene* miniGameRuleScene;
    CCsTextureCrops* hintCrops;
    CCsPlayer hint;
    CellSprite::CScene* hintScene;

    // --- Stage start, movie text and stage results (ui_stage_result.cpp).
    void CreateStageStartMovie(int stage);
    int CheckStageStartMovieEnd();
    void DestroyStageStartMovie();
    void CreateMovieText(int stage, int text);
    void DestroyMovieText();
    void CreateStageResult();
    void CreateStageResultCSE(signed char playerMode, int markP1, int markP2, signed char& winner);
    // The game manager's take-down of both results.
    void FreeStageResult();
    CCsTextureCrops* stageStartCrops = nullptr;
    CCsPlayer stageStart;
    CellSprite::CScene* stageStartScene = nullptr;
    CCsTextureCrops* movieTextCrops = nullptr;
    CCsPlayer movieText;
    CellSprite::CScene* movieTextScene = nullptr;
    HyCameraMotion* resultCameraMotion = nullptr;
    HyObject3D* resultObjects[GAMEUI_RESULT_OBJECT_NUM] = {};
    float resultFrames[GAMEUI_RESULT_ANIMATED_NUM] = {};
    CCsTextureCrops* resultBoardCrops = nullptr;
    CCsPlayer resultBoard;
    CCsPlayer resultWinner;
    CCsPlayer resultMark;
    CellSprite::CScene* resultBoardScene = nullptr;
    CellSprite::CScene* resultWinnerScene = nullptr;
    CellSprite::CScene* resultMarkScene = nullptr;

    // --- End-of-play sequences and attract reactions (ui_ending.cpp).
    void CreateStaffRoll();
    void DestroyStaffRoll();
    void CreateFinalScoreBG();
    void DestroyFinalScoreBG();
    void CreateFinalScore(signed char playerMode);
    int CheckFinalScoreEnd();
    void DestroyFinalScore();
    void CreateSecretEnding(signed char number);
    int CheckSecretEndingEnd();
    void DestroySecretEnding();
    void CreateComingSoon();
    int CheckComingSoonEnd();
    void DestroyComingSoon();
    void CreateNewComer(signed char side);
    void DestroyNewComer();
    void CreateAdvertiseAnimation(unsigned gun);
    void DestroyAdvertiseAnimation();
    void DestroyGoodJob();
    CCsTextureCrops* staffRollCrops = nullptr;
    CCsPlayer staffRoll;
    CellSprite::CScene* staffRollScene = nullptr;
    CCsTextureCrops* finalScoreCrops = nullptr;
    CCsPlayer finalScore;
    CellSprite::CScene* finalScoreScene = nullptr;
    CCsTextureCrops* finalScoreBGCrops = nullptr;
    CCsPlayer finalScoreBG;
    CellSprite::CScene* finalScoreBGScene = nullptr;
    CCsTextureCrops* secretEndingCrops = nullptr;
    CCsPlayer secretEnding;
    CellSprite::CScene* secretEndingScene = nullptr;
    CCsTextureCrops* comingSoonCrops = nullptr;
    CCsPlayer comingSoon;
    CellSprite::CScene* comingSoonScene = nullptr;
    CCsTextureCrops* newComerCrops = nullptr;
    CCsTextureCrops* newComerPanelCrops = nullptr;
    CCsPlayer newComerBanner;
    CCsPlayer newComerPanel;
    CCsPlayer newComerPanelBack;
    CellSprite::CScene* newComerBannerScene = nullptr;
    CellSprite::CScene* newComerPanelScene = nullptr;
    CellSprite::CScene* newComerPanelBackScene = nullptr;
    int8_t advertiseCount = 0;
    CCsTextureCrops* advertiseCrops = nullptr;
    CCsPlayer advertise;
    CellSprite::CScene* advertiseScene = nullptr;
    CCsTextureCrops* goodJobCrops = nullptr;
    CCsPlayer goodJob;
    CellSprite::CScene* goodJobScene = nullptr;

private:
    // Stage-result and ending parts of Clear.
    void _ClearResultEnding();
    void _ClearEndings();
    // Shoot-point, sign and mini-game introduction parts of Init, Clear and Post.
    void _InitShootPoint();
    void _InitMiniGameInfo();
    void _ClearShootAndMiniGameInfo();
    void _PostEquipmentSigns();
    void _BuildShootPoint(int side, bool enabled);
    void _DrawShootPoint(int side);
    // Selection and loading parts of Init and Clear.
    void _InitSelect();
    void _InitLoading();
    void _ClearSelectLoading();
    // One forward or backward step of a loading side.
    void _LoadingStep(int side, bool forward);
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
    // Stars, life and time parts of Init, Clear and Post.
    void _InitStarLifeTime();
    void _ClearStarLifeTime();
    void _PostStarLife();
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
    static_assert(sizeof(T) > 0, "the full type must be seen where it is deleted");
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
// Every game star idle with its trunks deleted, the next slots 0, the three
// star packages deleted and the stars hidden.
void GameUI_TakeDownStars(CGameUI* ui);

// The branch ids of the equipment sign's effect and the key that selects
// one: (a x 1000 + b) x 10 + variant, a 1 for side 0 and 2 otherwise, b 1
// for the gun or both devices and 2 otherwise.
inline constexpr int GAMEUI_EQUIPMENT_BRANCH_NUM = 16;
extern const int32_t s_EquipmentAcrIDTbl[GAMEUI_EQUIPMENT_BRANCH_NUM];
int GameUI_EquipmentBranchKey(int side, int device, int variant);

// Tests watch the positioned and unit draws of the selection and loading
// sprites (sprite, x, y); null stops watching.
typedef void (*GameUIDrawWatch)(const CCsPlayer* sprite, float x, float y);
void GameUISelect_SetDrawWatch(GameUIDrawWatch watch);
// Where the loading screen fades the music (ArKdxAutoFadeStart by default; null restores it).
typedef void (*GameUIFadeFunc)(int port, unsigned frames, float target, int stopAtEnd, int track);
void GameUILoading_SetFadeFunc(GameUIFadeFunc func);
