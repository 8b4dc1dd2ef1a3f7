/*
 * Shows one animated sprite that ends its own task at the last frame, and holds a second task that
 * waits for the ending script's finish flag.
 */
#include "game/screens/coming_soon.h"

#include "game/app/evt_mgr.h"
#include "game/app/job_que.h"

CComingSoon::CComingSoon(MlTask* parent)
    : MlTask(parent), soonScene(nullptr), soonCrops(nullptr), soonTexture(nullptr)
{
}

CComingSoon::~CComingSoon()
{
    // The sprite goes before the bank it was built from.
    Screen_FreeSprite(&soonSprite, &soonCrops, &soonScene);
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(SOON_BANK, 0);
}

void CComingSoon::Pre()
{
    if (Screen_IsReady(this) || !Screen_BankLoaded(SOON_BANK))
        return;
    Screen_BuildSprite(&soonSprite, &soonCrops, &soonScene, &soonTexture, SOON_BANK, SOON_ENTRY_SCENE,
                       SOON_ENTRY_CROPS, SOON_ENTRY_TEXTURE, CS_DEFAULT_PRIORITY);
    Screen_SetReady(this);
}

void CComingSoon::Main()
{
    if (!IsReady())
        return;
    if (CsIsEnd(&soonSprite))
        Kill();
}

void CComingSoon::Draw()
{
    if (!IsReady())
        return;
    Hud_SetLayer(16);
    // The animation advances only here, so without Draw calls Main would never see the end frame.
    CsStep(&soonSprite);
    CsDraw(&soonSprite, nullptr);
}

void CEndingScreen::Main()
{
    if (Screen_IsReady(this) && Ending_Finish_flag != 0)
        Kill();
}
