/*
 * Runs the attract play as a task on top of the stage managers and the event script. The
 * constructor builds the managers and resets the script, Pre makes the game-start sprite once its
 * bank is in, and Main and Draw animate and show it. The script drives the rest: it can call for
 * the board-ID lines through Advertise_ShowSerialID, and Advertise_Finish_flag makes Main ask for
 * the next mode.
 */
#include "game/screens/advertise.h"

#include "game/app/evt_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "game/screens/sprite_screen.h"

const int32_t advertise_drawstring_table[SCREEN_ID_CHARSET_NUM] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                                   10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                                   20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                                                   30, 31, 32, 33, 34, 35, 36};
// The same order as the first table, shifted by 37: index 5 gives 5 there and 42 here.
const int32_t advertise_drawstring_table_VGA[SCREEN_ID_CHARSET_NUM] = {37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                                                       47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
                                                                       57, 58, 59, 60, 61, 62, 63, 64, 65, 66,
                                                                       67, 68, 69, 70, 71, 72, 73};

CAdvertise* g_pAdvertise = nullptr;

CAdvertise::CAdvertise(MlTask* parent) : MlTask(parent)
{
    Advertise_Finish_flag = 0;
    idTimer = 0.0f;
    g_pAdvertise = this;
    GameInitMgr(this);
    SoundMgr_ClearOnGame();
    Screen_SetBackColor(0.0f, 0.0f, 0.0f, 0.1f);
    if (pLightMgr) {
        pLightMgr->SetLightUniform1(0.0f, 0.0f, 0.0f, 0.0f);
        pLightMgr->SetLightUniform2(1.0f, 1.0f, 1.0f, 4.0f, 0.0f);
    }
    if (pEvtMgr) {
        pEvtMgr->ClearEventTable();
        pEvtMgr->SetExtraEventTable(0, 0);
        pEvtMgr->main.state = 0;
    }
    // Must be null before the first frame: Main and Draw take a non-null gameStartScene as the
    // sign that the sprite exists.
    idScene = nullptr;
    idCrops = nullptr;
    idTexture = nullptr;
    gameStartScene = nullptr;
    gameStartCrops = nullptr;
    Screen_SetAttractLamps();
    Init();
    if (g_pGameUI)
        g_pGameUI->CreateBlack(1);
}

CAdvertise::~CAdvertise()
{
    if (pSfdMgr)
        pSfdMgr->Release(0);
    Screen_FreeSprite(&idSprite, &idCrops, &idScene);
    Screen_FreeSprite(&gameStartSprite, &gameStartCrops, &gameStartScene);
    if (g_pAdvertise == this)
        g_pAdvertise = nullptr;
    if (g_pGameUI && g_pGameUI->advertiseShown)
        g_pGameUI->DestroyAdvertiseAnimation();
}

void CAdvertise::Init() { Screen_FormatIdLines(idLines); }

void CAdvertise::CreateGameStartCse()
{
    // Tested here as well as in Pre, because the method is public and can be called on its own.
    if (!Screen_BankLoaded(SCREEN_BANK_MINIGAMEUI))
        return;
    Screen_BuildSprite(&gameStartSprite, &gameStartCrops, &gameStartScene, nullptr, SCREEN_BANK_MINIGAMEUI,
                       ADVERTISE_START_SCENE, ADVERTISE_START_CROPS, ADVERTISE_START_TEXTURE, CS_DEFAULT_PRIORITY);
    gameStartSprite.SetAnimBankNo(0);
    gameStartSprite.SetFrame(0.0f);
    // Computes the scene at frame 0, ahead of Main's first step.
    gameStartSprite.CalcScene(false);
}

void CAdvertise::ShowSerialID()
{
    // A request that comes before the bank is loaded is dropped, not kept for later.
    if (!Screen_BankLoaded(SCREEN_BANK_LOGO))
        return;
    Screen_BuildSprite(&idSprite, &idCrops, &idScene, &idTexture, SCREEN_BANK_LOGO, ID_ENTRY_SCENE, ID_ENTRY_CROPS,
                       ID_ENTRY_TEXTURE, ID_PRIORITY);
    // Each successful call starts the full 240 frames again.
    idTimer = float(ADVERTISE_ID_FRAMES);
}

void CAdvertise::Pre()
{
    // Tries again on each pass until the bank is loaded; the ready bit then keeps the sprite from
    // being built twice.
    if (IsReady() || !Screen_BankLoaded(SCREEN_BANK_MINIGAMEUI))
        return;
    CreateGameStartCse();
    Screen_SetReady(this);
}

void CAdvertise::Main()
{
    if (gameStartScene) {
        gameStartSprite.NextFrameSkip(1.0f);
        gameStartSprite.CalcScene(false);
    }
    if (pEvtMgr)
        pEvtMgr->main.vars[ADVERTISE_VAR_LANGUAGE] =
            Screen_GetLanguage() == 0 ? ADVERTISE_VAR_LANGUAGE_0 : ADVERTISE_VAR_LANGUAGE_OTHER;
    // The flag is not cleared here, so the request repeats each frame until this task goes away.
    if (Advertise_Finish_flag)
        Screen_RequestNextMode();
}

void CAdvertise::Draw()
{
    if (g_EnvMgr && g_EnvMgr->IsEnableRender(16) && gameStartScene) {
        Hud_SetLayer(16);
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        CsDraw(&gameStartSprite, &unit);
    }
    // Called even when no lines were requested; idTimer is then still 0 from the constructor.
    Screen_DrawIdLines(&idSprite, idLines, &idTimer, advertise_drawstring_table, advertise_drawstring_table_VGA);
}

MlTask* new_Advertise(MlTask* parent) { return new CAdvertise(parent); }

void Advertise_ShowSerialID()
{
    // Without a live advertise screen the script's request has no effect.
    if (g_pAdvertise)
        g_pAdvertise->ShowSerialID();
}
