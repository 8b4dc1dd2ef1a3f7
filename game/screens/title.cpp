/*
 * Shows the title picture over a movie and counts frames to a fixed end. Pre waits for a job
 * signal and two banks that the constructor does not request, then builds the sprite and starts
 * the movie. From there Main works from titleElapsed alone, while region and language pick the
 * picture and the voice. The destructor frees both banks.
 */
#include "game/screens/title.h"

#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/sfd_mgr.h"
#include "middleware/movie/mwsfdset.h"
#include "toolkit/movie/ml_sfd_simple.h"

int Title_SceneEntry(int regionColumn, int language, int titleLanguage)
{
    if (regionColumn == 1)
        return 1;
    // Only in region 2 does language matter: language 1 gives scene 1 or 2 by title language,
    // language 2 gives scene 0, and others fall through to 2.
    if (regionColumn == 2) {
        if (language == 1)
            return titleLanguage == 1 ? 1 : 2;
        if (language == 2)
            return 0;
    }
    return 2;
}

int Title_CallKey(int regionColumn, int language, int titleLanguage)
{
    // The same case in which Title_SceneEntry picks scene 2 for language 1, so picture and voice
    // agree; change the two together.
    return regionColumn == 2 && language == 1 && titleLanguage != 1 ? TITLE_CALL_EXPORT : TITLE_CALL;
}

CTitle::CTitle(MlTask* parent) : MlTask(parent), titleElapsed(0.0f), titleCrops(nullptr), titleScene(nullptr) {}

CTitle::~CTitle()
{
    // Covers a task destroyed before Main reached its end and released the row.
    if (pSfdMgr)
        pSfdMgr->Release(0);
    Screen_SetBackColor(0.0f, 0.0f, 0.0f, 1.0f);
    Screen_FreeSprite(&titleSprite, &titleCrops, &titleScene);
    if (g_pJobMgr) {
        g_pJobMgr->ReqFreeDataBank(SCREEN_BANK_TITLE, 0);
        g_pJobMgr->ReqFreeDataBank(SCREEN_BANK_SE_TITLE, 0);
    }
}

void CTitle::Pre()
{
    if (IsReady())
        return;
    if (g_pJobMgr == nullptr || g_pJobMgr->GetSignal(0) == 0 || !Screen_BankLoaded(SCREEN_BANK_TITLE) ||
        !Screen_BankLoaded(SCREEN_BANK_SE_TITLE))
        return;
    const int scene =
        Title_SceneEntry(Screen_RegionColumn(), Screen_GetLanguage(), Screen_GetTitleLanguage());
    Screen_BuildSprite(&titleSprite, &titleCrops, &titleScene, nullptr, SCREEN_BANK_TITLE, scene, TITLE_ENTRY_CROPS,
                       TITLE_ENTRY_TEXTURE, CS_DEFAULT_PRIORITY);
    // Compacts memory (bounded by one frame), then starts the prepared movie.
    SfdMgr_Play(0);
    Screen_SePlay(TITLE_SE_START, 1.0f);
    Screen_SetReady(this);
}

void CTitle::Main()
{
    if (!IsReady())
        return;
    const float before = titleElapsed;
    titleElapsed += FrameRateMgr_GetScale();
    const float after = titleElapsed;
    titleSprite.NextFrameSkip(1.0f);
    titleSprite.CalcScene(false);
    // The limit lies between before and after on one step only, even if a step jumps over it, as
    // from 59.5 to 61. Without a movie on that step the mute is not tried again.
    if (before <= float(TITLE_MUTE_FRAME) && after > float(TITLE_MUTE_FRAME) && pSfdMgr && pSfdMgr->slot[0].movie)
        mwPlySetOutVol(pSfdMgr->slot[0].movie->GetHandle(), TITLE_MUTE_VOLUME);
    if (before <= float(TITLE_CALL_FRAME) && after > float(TITLE_CALL_FRAME))
        Screen_StreamStart(1, Title_CallKey(Screen_RegionColumn(), Screen_GetLanguage(), Screen_GetTitleLanguage()));
    // Tests after alone, so this block would run again on a further Main call.
    if (after > float(TITLE_END_FRAME)) {
        if (pSfdMgr)
            pSfdMgr->Release(0);
        Screen_RequestNextMode();
        Screen_SetBackColor(0.0f, 0.0f, 0.0f, 0.1f);
        SetFlags(GetFlags() | ML_TASK_FLAGS_CONSTRUCT_FAILED);
    }
}

void CTitle::Draw()
{
    if (!IsReady())
        return;
    Hud_SetLayer(16);
    CsDraw(&titleSprite, nullptr);
}

MlTask* new_Title(MlTask* parent) { return new CTitle(parent); }
