/*
 * Runs the logo, rating and warning screens as tasks that wait for one data bank, build their
 * sprites once and play them. CSpriteScreen requests the bank in its constructor and gives it back
 * in its destructor; CWarnDisp does neither and only waits for it. Pre polls for the bank and sets
 * the ready flag, which gates Main and Draw. The logo and rating screens end with their animation,
 * the warning screen by counted frames.
 */
#include "game/screens/sprite_screen.h"

#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/sound_mgr.h"
#include "game/io/credit_mgr.h"
#include "varenholt/bootmark/vh_bootmark.h"

RatingEntries Rating_Entries(int language)
{
    // Language 0 has its own entries and any other value shares the second set, so language 3
    // gives scene 2, crops 15 and texture 21.
    return language == 0 ? RatingEntries{9, 18, 24} : RatingEntries{2, 15, 21};
}

CSpriteScreen::CSpriteScreen(MlTask* parent)
    : MlTask(parent), mainScene(nullptr), mainCrops(nullptr), mainTexture(nullptr), idTimer(0.0f),
      idScene(nullptr), idCrops(nullptr), idTexture(nullptr)
{
    SoundMgr_ClearOnGame();
    if (g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(SCREEN_BANK_LOGO, 0, 0);
    Screen_SetBackColor(0.0f, 0.0f, 0.0f, 0.1f);
    vhBootMarkerTouch(BOOT_MARKER_MWLOGO);
    Screen_FormatIdLines(idLines);
}

CSpriteScreen::~CSpriteScreen()
{
    Screen_FreeSprite(&mainSprite, &mainCrops, &mainScene);
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(SCREEN_BANK_LOGO, 0);
    // idScene and idCrops are still null here on the rating screen, whose Pre builds only the main
    // sprite.
    Screen_FreeSprite(&idSprite, &idCrops, &idScene);
}

void CSpriteScreen::Main()
{
    if (!IsReady())
        return;
    // Draw advances mainSprite, so the end tested here was reached by an earlier Draw.
    if (CsIsEnd(&mainSprite))
        Screen_RequestNextMode();
}

void CSpriteScreen::Draw()
{
    if (!IsReady())
        return;
    Hud_SetLayer(16);
    mainSprite.NextFrameSkip(1.0f);
    mainSprite.CalcScene(false);
    CsDraw(&mainSprite, nullptr);
    Screen_DrawIdLines(&idSprite, idLines, &idTimer, drawstring_table, drawstring_table_VGA);
}

void CLogoScreen::Pre()
{
    MlTask::Pre();
    // The ready test makes the build run once; a bank that is not in yet means another try on the
    // next Pre.
    if (IsReady() || !Screen_BankLoaded(SCREEN_BANK_LOGO))
        return;
    Screen_BuildSprite(&mainSprite, &mainCrops, &mainScene, &mainTexture, SCREEN_BANK_LOGO, LOGO_ENTRY_SCENE,
                       LOGO_ENTRY_CROPS, LOGO_ENTRY_TEXTURE, CS_DEFAULT_PRIORITY);
    mainSprite.SetAnimBankNo(0);
    Screen_BuildSprite(&idSprite, &idCrops, &idScene, &idTexture, SCREEN_BANK_LOGO, ID_ENTRY_SCENE, ID_ENTRY_CROPS,
                       ID_ENTRY_TEXTURE, ID_PRIORITY);
    idTimer = float(LOGO_ID_FRAMES);
    Screen_StreamStart(1, LOGO_STREAM);
    // Must come last, because Main and Draw use the sprites as soon as the flag is set.
    Screen_SetReady(this);
}

CRatingScreen::~CRatingScreen()
{
    // Also runs when the screen goes before Pre has hidden the display.
    if (pCreditMgr)
        pCreditMgr->displayOn = 1;
}

void CRatingScreen::Pre()
{
    if (IsReady() || !Screen_BankLoaded(SCREEN_BANK_LOGO))
        return;
    const RatingEntries e = Rating_Entries(Screen_GetLanguage());
    Screen_BuildSprite(&mainSprite, &mainCrops, &mainScene, &mainTexture, SCREEN_BANK_LOGO, e.scene, e.crops,
                       e.texture, CS_DEFAULT_PRIORITY);
    if (pCreditMgr)
        pCreditMgr->displayOn = 0;
    Screen_SetReady(this);
}

CWarnDisp::CWarnDisp(MlTask* parent)
    : MlTask(parent), warnElapsed(0.0f), warnScene(nullptr), warnCrops(nullptr), warnTexture(nullptr)
{
}

CWarnDisp::~CWarnDisp() { Screen_FreeSprite(&warnSprite, &warnCrops, &warnScene); }

void CWarnDisp::Pre()
{
    if (IsReady() || !Screen_BankLoaded(SCREEN_BANK_LOGO))
        return;
    Screen_BuildSprite(&warnSprite, &warnCrops, &warnScene, &warnTexture, SCREEN_BANK_LOGO, WARN_ENTRY_SCENE,
                       WARN_ENTRY_CROPS, WARN_ENTRY_TEXTURE, CS_DEFAULT_PRIORITY);
    warnSprite.SetAnimBankNo(Screen_LargeLayout(Screen_AspectClass()) ? 0 : 1);
    Screen_SetReady(this);
}

void CWarnDisp::Main()
{
    if (!IsReady())
        return;
    warnSprite.NextFrameSkip(1.0f);
    warnSprite.CalcScene(false);
    // Tested before this frame is added: at a scale of 1 the 602nd ready call is the first to see
    // 601 and ask.
    if (warnElapsed > float(WARN_FRAMES))
        Screen_RequestNextMode();
    warnElapsed += FrameRateMgr_GetScale();
}

void CWarnDisp::Draw()
{
    if (!IsReady())
        return;
    // A named object, so that it lives until the function returns and covers the CsDraw call.
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(16);
    CsDraw(&warnSprite, nullptr);
}

MlTask* new_LogoScreen(MlTask* parent) { return new CLogoScreen(parent); }
MlTask* new_RatingScreen(MlTask* parent) { return new CRatingScreen(parent); }
MlTask* new_WarnDisp(MlTask* parent) { return new CWarnDisp(parent); }
