/*
 * Runs the in-game interface as one task: Main steps the elements each frame and Draw submits them
 * layer by layer, gated by a shared block of shown flags. The GameUI_ functions at the top are
 * helpers that build, step, draw and release single sprites. The link functions at the end are the
 * way in for the game manager; they reach the object through g_pGameUI and do nothing, or return a
 * default, while there is none. new_GameUI sets that pointer and the destructor clears it.
 */
#include "game/hud/game_ui.h"

#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/sound_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"

CGameUI* g_pGameUI = nullptr;

namespace {

// While this is null, GameUI_SePlay goes to the sound manager; setting null again restores that
// route.
GameUISePlayFunc s_sePlay = nullptr;

// The effect plays the interface starts (stars, add-life, equipment signs)
// that must not outlive it.
const int kEffectIds[] = {10016, 10017, 10012, 10013, 10008, 10009, 10010, 11301, 11302, 10006, 10007};

// The order of the flag block, word by word.
int32_t GameUIShown::* const kShownOrder[GAMEUI_SHOWN_FLAG_NUM] = {
    &GameUIShown::advertiseShown,       &GameUIShown::stageStartShown,
    &GameUIShown::movieTextShown,       &GameUIShown::loadingShown,
    &GameUIShown::selectShown,          &GameUIShown::selectHintShown,
    &GameUIShown::selectDecided,        &GameUIShown::loadingRuleShown,
    &GameUIShown::stageResultShown,     &GameUIShown::resultBoardShown,
    &GameUIShown::staffRollShown,       &GameUIShown::finalScoreShown,
    &GameUIShown::finalScoreBGShown,    &GameUIShown::secretEndingShown,
    &GameUIShown::gameOverShown,        &GameUIShown::comingSoonShown,
    &GameUIShown::continueShown,        &GameUIShown::hintShown,
    &GameUIShown::miniGamePicShown,     &GameUIShown::miniGameDemoShown,
    &GameUIShown::timeShown,            &GameUIShown::timeClockShown,
    &GameUIShown::timeWarningShown,     &GameUIShown::timeWarningSecondShown,
    &GameUIShown::timeBonusShown,       &GameUIShown::lifeShown,
    &GameUIShown::shootPointShown,      &GameUIShown::shootPointP1Shown,
    &GameUIShown::shootPointP2Shown,    &GameUIShown::darkPlayed,
    &GameUIShown::darkHeld,             &GameUIShown::blackFirstShown,
    &GameUIShown::blackSecondShown,     &GameUIShown::blackThirdShown,
    &GameUIShown::blackCuePending,      &GameUIShown::miniGameRuleShown,
    &GameUIShown::equipmentSignAllowed, &GameUIShown::newComerShown,
    &GameUIShown::countDownShown,       &GameUIShown::gaugeShown,
    &GameUIShown::starShown,            &GameUIShown::addLifeShown,
    &GameUIShown::goodJobShown,
};

}  // namespace

void GameUI_SetSePlayer(GameUISePlayFunc func) { s_sePlay = func; }

void GameUI_SePlay(int id, float volume)
{
    if (s_sePlay != nullptr)
        s_sePlay(id, volume);
    else
        SoundMgr_SePlay(id, volume);
}

// Overwrites *scene without releasing what it held, so an earlier scene must be freed first. The
// scene is bound before the bank and frame are chosen, and CalcScene comes last so that the sprite
// can be drawn at frame 0 before its first step. Returns 1 when that evaluation succeeds.
int GameUI_BuildSprite(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene** scene, int bank, int entry,
                       unsigned loop, int animBank)
{
    *scene = CsNewScene(bank, entry);
    sprite->Initialize(crops, *scene, loop, 1.0f, CS_DEFAULT_PRIORITY);
    sprite->SetAnimBankNo(animBank);
    sprite->SetFrame(0.0f);
    return sprite->CalcScene(false) ? 1 : 0;
}

// Clears the sprite's own pointers too, because it would otherwise still refer to the released
// scene. The crops are only unbound, not freed, and their owner must release them. With texCrops
// null, GameUI_Draw skips the sprite.
void GameUI_FreeScene(CCsPlayer* sprite, CellSprite::CScene** scene)
{
    GameUI_Free(*scene);
    sprite->scene = nullptr;
    sprite->texCrops = nullptr;
}

// The scene pointer serves as the test that the element is loaded; without one the sprite is left
// as it is.
void GameUI_Step(CCsPlayer* sprite, const CellSprite::CScene* scene)
{
    if (scene != nullptr)
        CsStep(sprite);
}

void GameUI_Draw(CCsPlayer* sprite, const CellSprite::CScene* scene)
{
    if (scene == nullptr || sprite->texCrops == nullptr)
        return;
    // CsDraw takes a matrix, and the unit matrix leaves the cells at their own layout positions.
    // CsDraw also tests the sprite's visible switch, so a hidden sprite needs no test here.
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    CsDraw(sprite, &unit);
}

void GameUI_SetBank(CCsPlayer* sprite, int animBank, bool loop)
{
    // Drops a queued bank first; otherwise NextFrameSkip would switch to it once the new bank
    // reached its end frame.
    sprite->nextAnimBank = -1;
    sprite->SetAnimBankNo(animBank);
    sprite->SetLoop(loop);
    sprite->SetFrame(0.0f);
    // Evaluated at once, so a draw before the next step already shows frame 0 of the new bank.
    sprite->CalcScene(false);
}

CGameUI::CGameUI(MlTask* parent) : MlTask(parent), GameUIShown{} { Init(); }

CGameUI::~CGameUI()
{
    Clear();
    // The pointer may already name a newer interface made by new_GameUI, which must stay reachable
    // when an older one is destroyed.
    if (g_pGameUI == this)
        g_pGameUI = nullptr;
}

// Gives access to the flags by number, in the order of kShownOrder and not by memory layout: index
// 3 is loadingShown, index 20 timeShown. An index outside the table gives null, which callers must
// test unless their range is known to be good.
int32_t* CGameUI::ShownWord(int index)
{
    if (index < 0 || index >= GAMEUI_SHOWN_FLAG_NUM)
        return nullptr;
    return &(static_cast<GameUIShown*>(this)->*kShownOrder[index]);
}

// Sets the starting state and nulls the scene and crop pointers without freeing them. On an object
// that has already loaded elements, Clear has to run first or those resources are lost.
void CGameUI::Init()
{
    // The bound keeps i inside the table, so ShownWord can't return null here.
    for (int i = 0; i < GAMEUI_SHOWN_FLAG_NUM; i++)
        *ShownWord(i) = 0;

    blackCrops = nullptr;
    blackFirstScene = blackThirdScene = nullptr;
    blackSecondScene[0] = blackSecondScene[1] = nullptr;
    darkCrops = nullptr;
    darkScene = nullptr;
    continueCrops = continueDialogCrops = nullptr;
    continueBannerScene = continueDialogScene = nullptr;
    for (CellSprite::CScene*& s : continueCountScene)
        s = nullptr;
    for (CellSprite::CScene*& s : continueSmallScene)
        s = nullptr;
    gameOverCrops = nullptr;
    gameOverFirstScene = gameOverMainScene = nullptr;

    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        resultTarget[s] = resultCombo[s] = resultScore[s] = resultRank[s] = 0;
        miniResult[s] = miniResultGoodjob[s] = 0;
        loadingPhase[s] = 0;
        gaugeDir[s] = 3;
    }
    miniResultCrops = goodjobCrops = topRankCrops = nullptr;
    miniResultScene = goodjobScene = topRankScene = nullptr;

    starLaunchLock = 0;
    loadingMode = -1;
    gaugeMarksEnabled = 1;
    retryBonusMode = 0;
    heartPos[0] = 680.0f;
    heartPos[1] = 135.0f;
    gaugeSteadyResets = 1;
    gaugeFlashIndependent = 1;
    gaugePendingFlash = 1;
    gaugeOverride = 0;
    _InitSelect();
    _InitLoading();
    _InitShootPoint();
    _InitMiniGameInfo();
    _InitStarLifeTime();
}

// Stops the effect plays by id first, then releases the elements group by group. A new element
// that loads resources needs its release added here, since the destructor relies on this call
// alone.
void CGameUI::Clear()
{
    for (int id : kEffectIds)
        AcrPlyMgr_KillAcrPlayFromID(id);
    _ClearOtherElements();
    _ClearSelectLoading();
    _ClearShootAndMiniGameInfo();
    DestroyContinue(-1);
    DestroyBlack();
    DestroyDark();
    DestroyGameOver();
    Clear_mini_result();
    Clear_mini_result_goodjob();
}

// Steps the elements in a fixed order and tests no shown flag itself, so a step is called even
// while its element is hidden.
void CGameUI::Main()
{
    _MainSuccessGauge();
    _MainLife();
    _MainTimeClock();
    _MainTimeBonus();
    // Counts down once a frame and stops at 0. It runs before _MainGameStars, so a lock of 1 on
    // entry is already 0 when the stars are stepped in the same frame.
    if (starLaunchLock > 0)
        starLaunchLock--;
    _MainGameStars();
    _MainAddLife();
    _MainLoading();
    _MainLoadingRule();
    _MainHint();
    _MainSelect();
    _MainStageResult();
    _MainSelectHint();
    _MainDark();
    _MainBlack();
    _MainEquipmentSigns();
    _MainNewComer();
    _MainCountDown();
    _MainShootPoints();
    _MainMiniGamePic();
    _MainMiniGameDemo();
    _MainMiniGameRule();
    _MainAdvertise();
    _MainStageStartMovie();
    _MainMovieText();
    _MainGameOver();
    _MainComingSoon();
    _MainResultBoard();
    _MainStaffRoll();
    _MainFinalScoreBG();
    _MainFinalScore();
    _MainSecretEnding();
    _MainContinue();
    UpdateCombo();
    Update_target_value();
    _MainMiniResult();
    _MainGoodJob();
}

// Hud_SetLayer makes a layer current and returns 0 while it is not enabled, which drops that whole
// block for the frame. Each draw call has to stay inside the block of its own layer, because the
// calls that follow draw into whichever layer was set last. Only some elements have their flag
// tested here; the other draw functions are called regardless.
void CGameUI::Draw()
{
    // The flag is tested first, so layer 5 is not made current when there is no stage result to
    // draw.
    if (stageResultShown && Hud_SetLayer(5))
        _DrawStageResultModels();

    if (Hud_SetLayer(16)) {
        _DrawStageStartMovie();
        _DrawMovieText();
        _DrawGameOver();
        _DrawComingSoon();
        // The same flag also gates the retry bonus, which is drawn later in layer 20.
        if (gaugeShown)
            _DrawSuccessGauge();
        _DrawResultBoard();
        _DrawStaffRoll();
        _DrawFinalScoreBG();
        _DrawFinalScore();
        _DrawSecretEnding();
        _DrawSelect();
    }

    if (Hud_SetLayer(18)) {
        _DrawMiniGamePic();
        _DrawMiniGameDemo();
        if (starShown)
            _DrawGameStars();
        _DrawAddLife();
        _DrawMiniGameRule();
        _DrawDark();
        _DrawBlackFirst();
        _DrawCombo();
        Draw_target_value();
        _DrawMiniResult();
        _DrawBlackSecond();
        _DrawBlackThird();
        _DrawNewComer();
        _DrawCountDown();
        _DrawTime();
        _DrawTimeBonus();
    }

    if (equipmentSignAllowed && Hud_SetLayer(19))
        _DrawEquipmentSigns();

    if (Hud_SetLayer(20)) {
        _DrawAdvertise();
        _DrawGoodJob();
        _DrawLoading();
        // The hint is left out once a selection has been decided, whatever its own shown flag
        // says.
        if (!selectDecided)
            _DrawSelectHint();
        _DrawLife();
        _DrawHint();
        if (gaugeShown)
            _DrawRetryBonus();
    }

    if (Hud_SetLayer(21)) {
        _DrawLoadingRule();
        _DrawShootPoints();
        _DrawContinue();
    }
}

void CGameUI::Post() { _PostEffects(); }

// Replaces the global pointer without deleting an earlier interface; that one stays alive until it
// is destroyed elsewhere.
CGameUI* new_GameUI(MlTask* parent)
{
    g_pGameUI = new CGameUI(parent);
    return g_pGameUI;
}

// ---------------------------------------------------------------------------
// Start-up wiring

MlTask* modectrl_link::getGameUI() { return g_pGameUI; }

namespace {

// The game manager's display flags: life, loading, black (its first part),
// the dark overlay (held when the manager shows it) and the time with its
// warning's two flags; the selection marker and the shoot points belong to
// their own elements.
int32_t* _shownFlag(int element)
{
    // Null means either no interface or an element without a single flag of its own. The dark
    // overlay falls in the second group: setShown and getShown handle it before they come here,
    // because its state is spread over two flags.
    if (g_pGameUI == nullptr)
        return nullptr;
    switch (element) {
    case GAMEUI_SHOWN_LIFE:
        return &g_pGameUI->lifeShown;
    case GAMEUI_SHOWN_LOADING:
        return &g_pGameUI->loadingShown;
    case GAMEUI_SHOWN_BLACK:
        return &g_pGameUI->blackFirstShown;
    case GAMEUI_SHOWN_TIME:
        return &g_pGameUI->timeShown;
    case GAMEUI_SHOWN_TIME_WARNING:
        return &g_pGameUI->timeWarningShown;
    case GAMEUI_SHOWN_TIME_WARNING_SECOND:
        return &g_pGameUI->timeWarningSecondShown;
    case GAMEUI_SHOWN_SHOOT_POINT:
        return &g_pGameUI->shootPointShown;
    case GAMEUI_SHOWN_SELECT_MARKER:
        return &g_pGameUI->selectHintShown;
    default:
        return nullptr;
    }
}

}  // namespace

// Showing the dark overlay only sets darkHeld, while hiding it clears darkPlayed as well;
// otherwise getShown would still report a played overlay. For the other elements the value is
// stored as given, so setting 5 reads back as 5.
void gamemgr_link::setShown(int element, int on)
{
    if (element == GAMEUI_SHOWN_DARK) {
        if (g_pGameUI != nullptr) {
            g_pGameUI->darkHeld = on ? 1 : 0;
            if (!on)
                g_pGameUI->darkPlayed = 0;
        }
        return;
    }
    if (int32_t* flag = _shownFlag(element))
        *flag = on;
}

int gamemgr_link::getShown(int element)
{
    // Either flag counts as shown, and the result is 0 or 1 whatever values they hold.
    if (element == GAMEUI_SHOWN_DARK)
        return g_pGameUI != nullptr && (g_pGameUI->darkPlayed || g_pGameUI->darkHeld) ? 1 : 0;
    const int32_t* flag = _shownFlag(element);
    return flag != nullptr ? *flag : 0;
}

void gamemgr_link::createBlack(int kind)
{
    // The kind is narrowed to a signed char, so only -128 to 127 pass through unchanged; 255
    // arrives as -1.
    if (g_pGameUI)
        g_pGameUI->CreateBlack(static_cast<signed char>(kind));
}

void gamemgr_link::updateBlack()
{
    if (g_pGameUI)
        g_pGameUI->UpdateBlack();
}

void gamemgr_link::destroyBlack()
{
    if (g_pGameUI)
        g_pGameUI->DestroyBlack();
}

void gamemgr_link::createGameOver(unsigned flag)
{
    if (g_pGameUI)
        g_pGameUI->CreateGameOver(flag);
}

// Without an interface the answer is 1, so a caller waiting for the game-over display to end is
// not held up.
int gamemgr_link::checkGameOverEnd() { return g_pGameUI ? g_pGameUI->CheckGameOverEnd() : 1; }

void gamemgr_link::destroyGameOver()
{
    if (g_pGameUI)
        g_pGameUI->DestroyGameOver();
}

void gamemgr_link::destroyContinueDialog()
{
    if (g_pGameUI)
        g_pGameUI->DestroyContinueDialog();
}

void gamemgr_link::createContinue(signed char side, unsigned banner, unsigned dialog)
{
    if (g_pGameUI)
        g_pGameUI->CreateContinue(side, banner, dialog);
}

void gamemgr_link::updateContinue(signed char side, float left, float total)
{
    if (g_pGameUI)
        g_pGameUI->UpdateContinue(side, left, total);
}

void gamemgr_link::createContinueOver(signed char side)
{
    if (g_pGameUI)
        g_pGameUI->CreateContinueOver(side);
}

void gamemgr_link::freeContinue(signed char side)
{
    // The side is signed, so the -1 that Clear passes to DestroyContinue can be given here as
    // well.
    if (g_pGameUI)
        g_pGameUI->DestroyContinue(side);
}

// The game manager's overlay behind the continue prompt is held.
void gamemgr_link::createDark()
{
    if (g_pGameUI)
        g_pGameUI->CreateDark(1);
}

void gamemgr_link::destroyDark()
{
    if (g_pGameUI)
        g_pGameUI->DestroyDark();
}

