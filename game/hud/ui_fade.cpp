// The interface elements that frame the play: the black pictures around the
// stage movies and attract screens, the dark overlay, the continue prompt
// with its per-player count-down, and game over.
#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"

namespace {

// Bank 112 entries of the elements.
enum : int {
    // A _CROPS and a _TEXTURE entry go together into one CsNewCrops call; the other entries are
    // scenes built on the resulting crops. The three black parts share a single pair, and so do
    // the continue banner and the count-downs.
    BLACK_CROPS = 214,
    BLACK_TEXTURE = 239,
    BLACK_FIRST = 193,
    BLACK_SECOND_1 = 63,
    BLACK_SECOND_2 = 64,
    BLACK_THIRD = 196,
    DARK_CROPS = 216,
    DARK_TEXTURE = 241,
    DARK_SCENE = 87,
    CONTINUE_CROPS = 200,
    CONTINUE_TEXTURE = 225,
    CONTINUE_BANNER = 71,
    CONTINUE_DIALOG_CROPS = 218,
    CONTINUE_DIALOG_TEXTURE = 243,
    CONTINUE_DIALOG = 142,
    // Bank 68 entries.
    GAMEOVER_CROPS = 2,
    GAMEOVER_TEXTURE = 3,
    GAMEOVER_FIRST = 1,
    GAMEOVER_MAIN = 0,
};

// The count-down entry of sides 0, 1 and 2.
const int kContinueEntry[GAMEUI_CONTINUE_SIDE_NUM] = {183, 184, 182};

// The black element's cue, at this frame of its first part's bank 1.
constexpr float BLACK_CUE_FRAME = 135.0f;
// Both cue sounds are played together in _MainBlack, at the moment the third part is taken away.
constexpr int SE_BLACK_CUE_1 = 872075;
constexpr int SE_BLACK_CUE_2 = 872036;
// The count-down's end, per side.
constexpr int SE_CONTINUE_END_P1 = 872074;
constexpr int SE_CONTINUE_END_P2 = 872035;
// The count-down runs over 300 frames of its bank.
constexpr float CONTINUE_FRAMES = 300.0f;

// Side 0 plays the first sound, side 1 the second. Side 2, the shared count-down, passes both
// tests and plays both.
void _continueEndSound(int side)
{
    if (side != 1)
        GameUI_SePlay(SE_CONTINUE_END_P1, 1.0f);
    if (side != 0)
        GameUI_SePlay(SE_CONTINUE_END_P2, 1.0f);
}

// The end of a count-down on bank 1: it loops bank 2 from then on.
bool _continueEnded(CCsPlayer* sprite, const CellSprite::CScene* scene)
{
    // The bank test lets this succeed once per run: after the switch to bank 2 the sprite is no
    // longer on bank 1, so the end of the looping bank does not trigger the end sound again. A
    // missing scene counts as not ended.
    if (scene == nullptr || !CsIsEnd(sprite) || sprite->GetAnimBankNo() != 1)
        return false;
    GameUI_SetBank(sprite, 2, true);
    return true;
}

// The movie state leaving its movie lights no start lamps.
bool _movieLeaving()
{
    // _MainBlack asks this before it requests lamps, so the requests stop as soon as movieDone is
    // set, even though the third part may still be on show.
    return pGameMgr != nullptr && pGameMgr->state == GM_MOVIE && pGameMgr->movieDone != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Black

int CGameUI::CreateBlack(signed char type)
{
    // Non-null crops mean the element already exists, so a second call changes nothing and returns
    // 0, the same answer as when the bank is not loaded. To change the type, call DestroyBlack
    // first.
    if (blackCrops != nullptr || !DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return 0;
    blackCrops = CsNewCrops(GAMEUI_BANK, BLACK_CROPS, BLACK_TEXTURE);
    GameUI_BuildSprite(&blackFirst, blackCrops, &blackFirstScene, GAMEUI_BANK, BLACK_FIRST, 1);
    GameUI_BuildSprite(&blackSecond[0], blackCrops, &blackSecondScene[0], GAMEUI_BANK, BLACK_SECOND_1, 1);
    GameUI_BuildSprite(&blackSecond[1], blackCrops, &blackSecondScene[1], GAMEUI_BANK, BLACK_SECOND_2, 1);
    // The returned value is the build result of this third part alone; the results of the earlier
    // builds are dropped.
    const int result = GameUI_BuildSprite(&blackThird, blackCrops, &blackThirdScene, GAMEUI_BANK, BLACK_THIRD, 1);
    // All parts are built whatever the type, and the type just picks the ones on show: 0 the
    // second pair, 1 the first part with the second pair, 2 the first and third parts with the
    // sound cue armed. Another value sets no flag.
    switch (type) {
    case 0:
        blackSecondShown = 1;
        break;
    case 1:
        blackFirstShown = 1;
        blackSecondShown = 1;
        break;
    case 2:
        blackFirstShown = 1;
        blackThirdShown = 1;
        blackCuePending = 1;
        break;
    default:
        break;
    }
    return result;
}

// Starts the closing stage: the first part goes to bank 1, and _MainBlack looks for the cue frame
// and the end on that bank alone. Until this is called, the first part reaching the end of another
// bank removes nothing.
void CGameUI::UpdateBlack()
{
    if (blackCrops == nullptr || blackFirstScene == nullptr)
        return;
    GameUI_SetBank(&blackFirst, 1, false);
}

// Clears the show flags and the cue along with the scenes, because CreateBlack sets flags for its
// type but does not clear those left from an earlier one.
void CGameUI::DestroyBlack()
{
    blackFirstShown = blackSecondShown = blackThirdShown = blackCuePending = 0;
    GameUI_FreeScene(&blackFirst, &blackFirstScene);
    GameUI_FreeScene(&blackSecond[0], &blackSecondScene[0]);
    GameUI_FreeScene(&blackSecond[1], &blackSecondScene[1]);
    GameUI_FreeScene(&blackThird, &blackThirdScene);
    GameUI_Free(blackCrops);
}

void CGameUI::_MainBlack()
{
    if (blackFirstShown && blackFirstScene != nullptr) {
        CsStep(&blackFirst);
        if (blackFirst.GetAnimBankNo() == 1) {
            // The end of bank 1 removes the whole element without a call to DestroyBlack.
            if (CsIsEnd(&blackFirst)) {
                // The crops go with the first part, so the third part's
                // scene goes too rather than being drawn from them.
                blackFirstShown = 0;
                GameUI_FreeScene(&blackFirst, &blackFirstScene);
                GameUI_FreeScene(&blackSecond[0], &blackSecondScene[0]);
                GameUI_FreeScene(&blackSecond[1], &blackSecondScene[1]);
                GameUI_FreeScene(&blackThird, &blackThirdScene);
                GameUI_Free(blackCrops);
            }
            // The test is "at or past" frame 135, so a step that jumps from 134.5 to 136 still
            // fires the cue. blackCuePending, set for type 2, is cleared here so that the later
            // frames of the bank do not repeat the sounds.
            if (blackFirst.GetFrame() >= BLACK_CUE_FRAME && blackCuePending) {
                GameUI_SePlay(SE_BLACK_CUE_1, 1.0f);
                GameUI_SePlay(SE_BLACK_CUE_2, 1.0f);
                blackThirdShown = 0;
                blackCuePending = 0;
                GameUI_FreeScene(&blackThird, &blackThirdScene);
            }
        }
    }
    if (blackSecondShown) {
        GameUI_Step(&blackSecond[0], blackSecondScene[0]);
        GameUI_Step(&blackSecond[1], blackSecondScene[1]);
    }
    if (blackThirdShown) {
        GameUI_Step(&blackThird, blackThirdScene);
        // The lamp request is renewed on each step while the third part is shown, for the sides in
        // play. It stops when the cue hides that part.
        if (pCreditMgr != nullptr && !_movieLeaving())
            for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
                if (pCreditMgr->inPlay[side])
                    pCreditMgr->lampRequest[side] = 1;
    }
}

void CGameUI::_DrawBlackFirst()
{
    if (blackFirstShown)
        GameUI_Draw(&blackFirst, blackFirstScene);
}

void CGameUI::_DrawBlackSecond()
{
    if (blackSecondShown) {
        GameUI_Draw(&blackSecond[0], blackSecondScene[0]);
        GameUI_Draw(&blackSecond[1], blackSecondScene[1]);
    }
}

void CGameUI::_DrawBlackThird()
{
    if (blackThirdShown)
        GameUI_Draw(&blackThird, blackThirdScene);
}

// ---------------------------------------------------------------------------
// Dark overlay

void CGameUI::CreateDark(unsigned held)
{
    // An overlay that is still up is removed first, so a new call replaces it and only one of
    // darkPlayed and darkHeld is set afterwards. This happens even when the bank turns out not to
    // be loaded, which leaves no overlay at all.
    DestroyDark();
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    darkCrops = CsNewCrops(GAMEUI_BANK, DARK_CROPS, DARK_TEXTURE);
    GameUI_BuildSprite(&dark, darkCrops, &darkScene, GAMEUI_BANK, DARK_SCENE, 0);
    // A held overlay is drawn but not stepped, so it stays on its picture until DestroyDark. A
    // played one is stepped by _MainDark and removes itself when its animation ends.
    if (held)
        darkHeld = 1;
    else
        darkPlayed = 1;
}

void CGameUI::DestroyDark()
{
    darkPlayed = darkHeld = 0;
    GameUI_FreeScene(&dark, &darkScene);
    GameUI_Free(darkCrops);
}

void CGameUI::_MainDark()
{
    // A held overlay leaves here too, since darkPlayed is 0 for it.
    if (!darkPlayed || darkScene == nullptr)
        return;
    CsStep(&dark);
    if (CsIsEnd(&dark))
        DestroyDark();
}

void CGameUI::_DrawDark()
{
    if (darkPlayed || darkHeld)
        GameUI_Draw(&dark, darkScene);
}

// ---------------------------------------------------------------------------
// Continue

void CGameUI::CreateContinue(signed char side, unsigned banner, unsigned dialog)
{
    // Side -1 builds the shared parts and must come first: the count-downs of sides 0 to 2 use
    // continueCrops, and without it their calls do nothing. The parameter is signed char because
    // plain char may be unsigned, and -1 would then not match.
    if (side == -1) {
        // Rebuilding the shared parts also drops the count-downs of all sides, so those have to be
        // created again afterwards.
        DestroyContinue(-1);
        if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
            return;
        continueCrops = CsNewCrops(GAMEUI_BANK, CONTINUE_CROPS, CONTINUE_TEXTURE);
        if (banner)
            GameUI_BuildSprite(&continueBanner, continueCrops, &continueBannerScene, GAMEUI_BANK, CONTINUE_BANNER, 0);
        if (dialog) {
            continueDialogCrops = CsNewCrops(GAMEUI_BANK, CONTINUE_DIALOG_CROPS, CONTINUE_DIALOG_TEXTURE);
            GameUI_BuildSprite(&continueDialog, continueDialogCrops, &continueDialogScene, GAMEUI_BANK,
                               CONTINUE_DIALOG, 1);
        }
        continueShown = 1;
        return;
    }
    if (side < 0 || side >= GAMEUI_CONTINUE_SIDE_NUM || continueCrops == nullptr)
        return;
    // Freeing the old scene first lets the same side be created repeatedly, for a fresh
    // count-down.
    GameUI_FreeScene(&continueCount[side], &continueCountScene[side]);
    GameUI_BuildSprite(&continueCount[side], continueCrops, &continueCountScene[side], GAMEUI_BANK,
                       kContinueEntry[side], 0);
    // Side 2 has a full count-down but no small one, so continueSmall is indexed with 0 and 1
    // only.
    if (side == 2)
        return;
    GameUI_FreeScene(&continueSmall[side], &continueSmallScene[side]);
    GameUI_BuildSprite(&continueSmall[side], continueCrops, &continueSmallScene[side], GAMEUI_BANK,
                       kContinueEntry[side], 0);
}

// Rebuilds a side's sprites from the same entries as CreateContinue, differing in the extra last
// argument of 1. It needs the shared crops as well and returns quietly without them.
void CGameUI::CreateContinueOver(signed char side)
{
    if (side < 0 || side >= GAMEUI_CONTINUE_SIDE_NUM || continueCrops == nullptr)
        return;
    GameUI_FreeScene(&continueCount[side], &continueCountScene[side]);
    GameUI_BuildSprite(&continueCount[side], continueCrops, &continueCountScene[side], GAMEUI_BANK,
                       kContinueEntry[side], 0, 1);
    if (side == 2)
        return;
    GameUI_FreeScene(&continueSmall[side], &continueSmallScene[side]);
    GameUI_BuildSprite(&continueSmall[side], continueCrops, &continueSmallScene[side], GAMEUI_BANK,
                       kContinueEntry[side], 0, 1);
}

void CGameUI::UpdateContinue(signed char side, float left, float total)
{
    if (side == -1) {
        if (continueBannerScene != nullptr) {
            // The banner's frame is the time gone by, not scaled to the count-down's 300 frames.
            // With total 600 and left 450 it stands at frame 150.
            continueBanner.SetFrame(total - left);
            continueBanner.CalcScene(false);
        }
        return;
    }
    if (side < 0 || side >= GAMEUI_CONTINUE_SIDE_NUM)
        return;
    CCsPlayer* p = &continueCount[side];
    CCsPlayer* q = side < 2 ? &continueSmall[side] : nullptr;
    const CellSprite::CScene* pScene = continueCountScene[side];
    const CellSprite::CScene* qScene = side < 2 ? continueSmallScene[side] : nullptr;
    if (left >= 0.0f) {
        // Maps the time left onto the 300 frames: with total 600 and left 450 this is 300 - 450 /
        // 2 = 75. A full count gives frame 0 and left 0 gives frame 300. The total must be above
        // zero, as it ends up in a divisor.
        const float frame = CONTINUE_FRAMES - left / (total / CONTINUE_FRAMES);
        if (pScene != nullptr) {
            p->SetFrame(frame);
            p->CalcScene(false);
        }
        if (qScene != nullptr) {
            q->SetFrame(frame);
            q->CalcScene(false);
        }
    } else {
        // Once left is negative the clock no longer sets the frame, and the sprites run on by one
        // frame per call. This is what carries the looping bank 2. A missing scene returns before
        // the end checks below.
        if (pScene == nullptr)
            return;
        p->NextFrameSkip(1.0f);
        p->CalcScene(false);
        if (q != nullptr) {
            if (qScene == nullptr)
                return;
            q->NextFrameSkip(1.0f);
            q->CalcScene(false);
        }
    }
    // Each sprite that ends plays the side's end sound.
    if (_continueEnded(p, pScene))
        _continueEndSound(side);
    if (q != nullptr && _continueEnded(q, qScene))
        _continueEndSound(side);
}

// The dialog has crops of its own, so it can be removed while the banner and count-downs stay on
// screen.
void CGameUI::DestroyContinueDialog()
{
    GameUI_FreeScene(&continueDialog, &continueDialogScene);
    GameUI_Free(continueDialogCrops);
}

// Sides 0 to 2 drop just their own count-downs and keep the shared crops for the others. Side -1
// removes everything, and other values are ignored.
void CGameUI::DestroyContinue(signed char side)
{
    if (side >= 0 && side < GAMEUI_CONTINUE_SIDE_NUM) {
        GameUI_FreeScene(&continueCount[side], &continueCountScene[side]);
        if (side < 2)
            GameUI_FreeScene(&continueSmall[side], &continueSmallScene[side]);
        return;
    }
    if (side != -1)
        return;
    continueShown = 0;
    GameUI_FreeScene(&continueBanner, &continueBannerScene);
    DestroyContinueDialog();
    for (int s = 0; s < GAMEUI_CONTINUE_SIDE_NUM; s++)
        GameUI_FreeScene(&continueCount[s], &continueCountScene[s]);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        GameUI_FreeScene(&continueSmall[s], &continueSmallScene[s]);
    GameUI_Free(continueCrops);
}

// The dialog is the one part stepped here. The banner and the count-downs get their frames from
// UpdateContinue, so they stand still unless that is called.
void CGameUI::_MainContinue()
{
    if (continueShown)
        GameUI_Step(&continueDialog, continueDialogScene);
}

void CGameUI::_DrawContinue()
{
    if (!continueShown)
        return;
    // The two layouts exclude each other: with continueMusic set, the banner and the full
    // count-downs are drawn, otherwise the two small ones. UpdateContinue moves both sets, so the
    // picture stays in step if the flag changes midway.
    if (pGameMgr != nullptr && pGameMgr->continueMusic) {
        GameUI_Draw(&continueBanner, continueBannerScene);
        for (int s = 0; s < GAMEUI_CONTINUE_SIDE_NUM; s++)
            GameUI_Draw(&continueCount[s], continueCountScene[s]);
    } else {
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            GameUI_Draw(&continueSmall[s], continueSmallScene[s]);
    }
    GameUI_Draw(&continueDialog, continueDialogScene);
}

// ---------------------------------------------------------------------------
// Game over

int CGameUI::CreateGameOver(unsigned flag)
{
    // The old screen goes even if the bank check below fails, so a return of 0 means nothing is
    // shown.
    DestroyGameOver();
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK_GAMEOVER))
        return 0;
    gameOverCrops = CsNewCrops(GAMEUI_BANK_GAMEOVER, GAMEOVER_CROPS, GAMEOVER_TEXTURE);
    // A non-zero flag leaves the first part out, and the main part appears alone.
    if (flag == 0)
        GameUI_BuildSprite(&gameOverFirst, gameOverCrops, &gameOverFirstScene, GAMEUI_BANK_GAMEOVER, GAMEOVER_FIRST,
                           0);
    const int result = GameUI_BuildSprite(&gameOverMain, gameOverCrops, &gameOverMainScene, GAMEUI_BANK_GAMEOVER,
                                          GAMEOVER_MAIN, 0);
    gameOverShown = 1;
    return result;
}

// Also answers 1 before creation and after DestroyGameOver, so a caller that waits for the end is
// not stuck when the bank was not loaded. Reaching the end frees nothing; DestroyGameOver has to
// be called.
int CGameUI::CheckGameOverEnd()
{
    // Without its scene the sprite reads end frame -1: ended.
    return gameOverMainScene == nullptr || CsIsEnd(&gameOverMain) ? 1 : 0;
}

void CGameUI::DestroyGameOver()
{
    gameOverShown = 0;
    GameUI_FreeScene(&gameOverFirst, &gameOverFirstScene);
    GameUI_FreeScene(&gameOverMain, &gameOverMainScene);
    GameUI_Free(gameOverCrops);
}

void CGameUI::_MainGameOver()
{
    if (!gameOverShown)
        return;
    GameUI_Step(&gameOverFirst, gameOverFirstScene);
    GameUI_Step(&gameOverMain, gameOverMainScene);
}

void CGameUI::_DrawGameOver()
{
    if (!gameOverShown)
        return;
    GameUI_Draw(&gameOverFirst, gameOverFirstScene);
    GameUI_Draw(&gameOverMain, gameOverMainScene);
}
