// The elements that close a play or react outside it: the staff roll, the
// final score over its looping background, the secret endings, the
// coming-soon banner, the new-comer notice, the attract reactions to a
// trigger or pedal press and the good-job slot. Also the install of the game
// manager's and the input layer's links to these and the stage elements.
#include <cstdint>

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_stage_result.h"
#include "game/io/game_input.h"
#include "graphics/hy_object3d.h"

namespace {

enum : int {
    BANK_FINAL_SCORE = 161,   // "ranking_cse"
    BANK_STAFF_ROLL = 164,    // "staffroll"
    BANK_SECRET_ENDING = 231, // "secret_ending"
    BANK_MINIRESULT = 113,
    LIGHTNING_OBJECT = 14,
};

// The new-comer panel plays from its closed frame to its open one and stops.
constexpr float NEWCOMER_PANEL_FROM = 23.0f;
constexpr float NEWCOMER_PANEL_TO = 34.0f;

// The attract reactions by count: scene entries (gun, pedal) and sound effects (gun, pedal).
struct Advertise {
    // In both arrays index 0 is the gun and index 1 the pedal. The row is chosen by
    // advertiseCount.
    int scene[2];
    int sound[2];
};
constexpr Advertise kAdvertise[3] = {
    {{39, 42}, {872132, 872131}},
    {{40, 43}, {872127, 872126}},
    {{41, 44}, {872130, 872128}},
};

// The sprite lets go of its scene before the crops are freed, the order the Destroy functions here
// rely on.
void _free(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene)
{
    GameUI_FreeScene(sprite, scene);
    GameUI_Free(*crops);
}

// Crops and a sprite on one scene of a bank, not looping unless asked, bank 0, frame 0, evaluated.
void _build(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene, int bank, int cropsEntry,
            int textureEntry, int sceneEntry, unsigned loop = 0)
{
    *crops = CsNewCrops(bank, cropsEntry, textureEntry);
    // Without crops the scene is not created and the sprite is left alone, so the later tests for
    // a null scene treat the element as absent.
    if (*crops != nullptr)
        GameUI_BuildSprite(sprite, *crops, scene, bank, sceneEntry, loop, 0);
}

// A missing scene counts as finished; otherwise a caller waiting for the end of an element that
// could not be built would wait for ever.
int _endOf(CCsPlayer* sprite, const CellSprite::CScene* scene) { return scene != nullptr ? CsIsEnd(sprite) : 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Staff roll

void CGameUI::CreateStaffRoll()
{
    // The Create functions for the end-of-play elements destroy the previous instance first, so
    // calling one twice restarts the element instead of leaking its crops and scene.
    DestroyStaffRoll();
    // Region 0 has a roll of its own in scene 0; the other regions share scene 1.
    const int scene = ConfigMgr_GetRegion() == 0 ? 0 : 1;
    _build(&staffRoll, &staffRollCrops, &staffRollScene, BANK_STAFF_ROLL, 2, 3, scene);
    staffRollShown = 1;
}

void CGameUI::DestroyStaffRoll()
{
    staffRollShown = 0;
    _free(&staffRoll, &staffRollCrops, &staffRollScene);
}

// ---------------------------------------------------------------------------
// Final score and its background

void CGameUI::CreateFinalScoreBG()
{
    DestroyFinalScoreBG();
    // The last argument makes the background loop, unlike the other elements built through _build,
    // which play once.
    _build(&finalScoreBG, &finalScoreBGCrops, &finalScoreBGScene, BANK_FINAL_SCORE, 52, 55, 35, 1);
    finalScoreBGShown = 1;
}

void CGameUI::DestroyFinalScoreBG()
{
    finalScoreBGShown = 0;
    _free(&finalScoreBG, &finalScoreBGCrops, &finalScoreBGScene);
}

// Composes the scores of the stages up to the current one and both totals into a single sprite,
// then the panel that fits the stage and the player mode. Without a game manager the digits are
// left out and the stage counts as 0.
void CGameUI::CreateFinalScore(signed char playerMode)
{
    DestroyFinalScore();
    finalScoreCrops = CsNewCrops(BANK_FINAL_SCORE, 50, 53);
    if (finalScoreCrops != nullptr) {
        finalScoreScene = CsNewScene(BANK_FINAL_SCORE, 9);
        finalScore.Initialize(finalScoreCrops, finalScoreScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    }
    const CGameMgr* gm = pGameMgr;
    const int stage = gm != nullptr ? gm->stage : 0;
    if (gm != nullptr) {
        // Runs up to and including the current stage, with GM_STAGE_NUM as a bound on the score
        // arrays.
        for (int s = 0; s <= stage && s < GM_STAGE_NUM; s++) {
            // A stage takes ten banks, five for each side: stage 2 starts at 33 for side 0 and at
            // 38 for side 1. Stage 3 would end at 52, just before the totals at 53 and 59.
            GameUI_ComposeDigits(&finalScore, finalScoreScene, 13 + 10 * s, 5, gm->stageScore[0][s]);
            GameUI_ComposeDigits(&finalScore, finalScoreScene, 18 + 10 * s, 5, gm->stageScore[1][s]);
        }
        GameUI_ComposeDigits(&finalScore, finalScoreScene, 53, 6, gm->totalScore[0]);
        GameUI_ComposeDigits(&finalScore, finalScoreScene, 59, 6, gm->totalScore[1]);
    }
    // The panel banks lie in groups of three in reverse stage order, so stage 3 starts at 0 and
    // stage 0, like any other value, at 9.
    int base = 9;
    if (stage == 1)
        base = 6;
    else if (stage == 2)
        base = 3;
    else if (stage == 3)
        base = 0;
    // Within the group, offset 1 is for player mode 0, offset 2 for mode 1 and offset 0 for the
    // rest. Stage 2 in mode 1 gives 3 + 2 = 5.
    const int own = base + (playerMode == 0 ? 1 : playerMode == 1 ? 2 : 0);
    GameUI_Compose(&finalScore, finalScoreScene, own, 0);
    finalScoreShown = 1;
}

int CGameUI::CheckFinalScoreEnd() { return _endOf(&finalScore, finalScoreScene); }

void CGameUI::DestroyFinalScore()
{
    finalScoreShown = 0;
    _free(&finalScore, &finalScoreCrops, &finalScoreScene);
}

// ---------------------------------------------------------------------------
// Secret ending

void CGameUI::CreateSecretEnding(signed char number)
{
    DestroySecretEnding();
    // Endings are numbered from 1 and scenes from 0, so ending 3 plays scene 2. A number outside 1
    // to 4 falls back to scene 0.
    const int scene = number >= 1 && number <= 4 ? number - 1 : 0;
    _build(&secretEnding, &secretEndingCrops, &secretEndingScene, BANK_SECRET_ENDING, 4, 5, scene);
    secretEndingShown = 1;
}

int CGameUI::CheckSecretEndingEnd() { return _endOf(&secretEnding, secretEndingScene); }

void CGameUI::DestroySecretEnding()
{
    secretEndingShown = 0;
    _free(&secretEnding, &secretEndingCrops, &secretEndingScene);
}

// ---------------------------------------------------------------------------
// Coming soon

void CGameUI::CreateComingSoon()
{
    DestroyComingSoon();
    _build(&comingSoon, &comingSoonCrops, &comingSoonScene, GAMEUI_BANK, 222, 247, 143);
    comingSoonShown = 1;
}

int CGameUI::CheckComingSoonEnd() { return _endOf(&comingSoon, comingSoonScene); }

void CGameUI::DestroyComingSoon()
{
    comingSoonShown = 0;
    _free(&comingSoon, &comingSoonCrops, &comingSoonScene);
}

// ---------------------------------------------------------------------------
// New comer

void CGameUI::CreateNewComer(signed char side)
{
    // Unlike the other end-of-play elements, a notice already on screen is kept and the new
    // request is dropped, even if it is for the other side.
    if (newComerShown)
        return;
    _build(&newComerBanner, &newComerCrops, &newComerBannerScene, GAMEUI_BANK, 219, 244, 155);

    const int stage = pGameMgr != nullptr ? pGameMgr->stage : 0;
    const int bank = stage >= 0 && stage < GM_STAGE_NUM ? g_StageBankTbl[stage] : -1;
    int crops = 0, texture = 0, panel = 0, back = 0;
    // Stages 0 to 2 use the same entry numbers, each in the bank of its own stage, and stage 3 has
    // a different set. Side 1 on stage 1 gets crops 9, texture 12, panel 4 and back 3. A side
    // other than 0 and 1 leaves both scene entries at 0.
    if (stage >= 0 && stage <= 2) {
        crops = 9;
        texture = 12;
        if (side == 0) {
            panel = 1;
            back = 0;
        } else if (side == 1) {
            panel = 4;
            back = 3;
        }
    } else if (stage == 3) {
        crops = 13;
        texture = 18;
        if (side == 0) {
            panel = 3;
            back = 2;
        } else if (side == 1) {
            panel = 6;
            back = 5;
        }
    }
    newComerPanelCrops = CsNewCrops(bank, crops, texture);
    if (newComerPanelCrops != nullptr) {
        // The panel and its back part use the same crops, which is why DestroyNewComer frees both
        // scenes before it frees newComerPanelCrops once.
        const struct {
            CCsPlayer* sprite;
            CellSprite::CScene** scene;
            int entry;
        } parts[2] = {{&newComerPanel, &newComerPanelScene, panel}, {&newComerPanelBack, &newComerPanelBackScene, back}};
        for (const auto& p : parts) {
            *p.scene = CsNewScene(bank, p.entry);
            p.sprite->Initialize(newComerPanelCrops, *p.scene, 0, 1.0f, CS_DEFAULT_PRIORITY);
            p.sprite->SetFrame(NEWCOMER_PANEL_FROM);
            // Evaluates the start frame at once, so a draw that comes before the first step
            // already shows the closed panel.
            if (*p.scene != nullptr)
                p.sprite->CalcScene(false);
        }
    }
    newComerShown = 1;
}

void CGameUI::DestroyNewComer()
{
    newComerShown = 0;
    GameUI_FreeScene(&newComerPanel, &newComerPanelScene);
    GameUI_FreeScene(&newComerPanelBack, &newComerPanelBackScene);
    GameUI_Free(newComerPanelCrops);
    _free(&newComerBanner, &newComerCrops, &newComerBannerScene);
}

void CGameUI::_MainNewComer()
{
    if (!newComerShown)
        return;
    GameUI_Step(&newComerBanner, newComerBannerScene);
    // The front panel's frame decides for both parts and is read before either moves, so they stop
    // on the same step. From 23 to 34 that is eleven steps at one frame a step. The banner above
    // has no such limit.
    if (newComerPanelScene != nullptr && newComerPanel.GetFrame() < NEWCOMER_PANEL_TO) {
        GameUI_Step(&newComerPanelBack, newComerPanelBackScene);
        GameUI_Step(&newComerPanel, newComerPanelScene);
    }
}

void CGameUI::_DrawNewComer()
{
    if (!newComerShown)
        return;
    GameUI_Draw(&newComerBanner, newComerBannerScene);
    GameUI_Draw(&newComerPanelBack, newComerPanelBackScene);
    GameUI_Draw(&newComerPanel, newComerPanelScene);
}

// ---------------------------------------------------------------------------
// Attract reactions

void CGameUI::CreateAdvertiseAnimation(unsigned gun)
{
    // A press during a running reaction is ignored and does not advance the count, so no reaction
    // is skipped.
    if (advertiseShown)
        return;
    // Advances before use and wraps from 2 to 0; a negative count also goes to 0. The count
    // survives DestroyAdvertiseAnimation, so successive reactions go through the rows of
    // kAdvertise in turn.
    advertiseCount = int8_t(advertiseCount + 1);
    if (advertiseCount > 2 || advertiseCount < 0)
        advertiseCount = 0;
    DestroyAdvertiseAnimation();
    const Advertise& a = kAdvertise[advertiseCount];
    // Zero means the pedal. With the count at 1 and gun 0 this picks scene 43 and sound 872126.
    const int device = gun ? 0 : 1;
    _build(&advertise, &advertiseCrops, &advertiseScene, GAMEUI_BANK, 204, 229, a.scene[device]);
    GameUI_SePlay(a.sound[device], 1.0f);
    advertiseShown = 1;
}

void CGameUI::DestroyAdvertiseAnimation()
{
    advertiseShown = 0;
    _free(&advertise, &advertiseCrops, &advertiseScene);
}

void CGameUI::_MainAdvertise()
{
    if (!advertiseShown)
        return;
    GameUI_Step(&advertise, advertiseScene);
    // Removes itself at the end, which lets the next press start a new reaction. If the scene
    // could not be built, _endOf returns 1 and the element goes on its first step instead of
    // blocking later ones.
    if (_endOf(&advertise, advertiseScene))
        DestroyAdvertiseAnimation();
}

void CGameUI::_DrawAdvertise()
{
    if (advertiseShown)
        GameUI_Draw(&advertise, advertiseScene);
}

// ---------------------------------------------------------------------------
// Good job

void CGameUI::DestroyGoodJob()
{
    goodJobShown = 0;
    _free(&goodJob, &goodJobCrops, &goodJobScene);
}

void CGameUI::_MainGoodJob()
{
    if (goodJobShown)
        GameUI_Step(&goodJob, goodJobScene);
}

void CGameUI::_DrawGoodJob()
{
    if (goodJobShown)
        GameUI_Draw(&goodJob, goodJobScene);
}

// ---------------------------------------------------------------------------
// Stepping and drawing of the end-of-play sprites

void CGameUI::_MainComingSoon()
{
    // Steps but does not remove: the end-of-play elements stay shown after their last frame until
    // their Destroy function is called, unlike the attract reaction.
    if (comingSoonShown)
        GameUI_Step(&comingSoon, comingSoonScene);
}

void CGameUI::_MainStaffRoll()
{
    if (staffRollShown)
        GameUI_Step(&staffRoll, staffRollScene);
}

void CGameUI::_MainFinalScoreBG()
{
    if (finalScoreBGShown)
        GameUI_Step(&finalScoreBG, finalScoreBGScene);
}

void CGameUI::_MainFinalScore()
{
    if (finalScoreShown)
        GameUI_Step(&finalScore, finalScoreScene);
}

void CGameUI::_MainSecretEnding()
{
    if (secretEndingShown)
        GameUI_Step(&secretEnding, secretEndingScene);
}

void CGameUI::_DrawComingSoon()
{
    if (comingSoonShown)
        GameUI_Draw(&comingSoon, comingSoonScene);
}

void CGameUI::_DrawStaffRoll()
{
    if (staffRollShown)
        GameUI_Draw(&staffRoll, staffRollScene);
}

void CGameUI::_DrawFinalScoreBG()
{
    if (finalScoreBGShown)
        GameUI_Draw(&finalScoreBG, finalScoreBGScene);
}

void CGameUI::_DrawFinalScore()
{
    if (finalScoreShown)
        GameUI_Draw(&finalScore, finalScoreScene);
}

void CGameUI::_DrawSecretEnding()
{
    if (secretEndingShown)
        GameUI_Draw(&secretEnding, secretEndingScene);
}

// Each Destroy call resets its flag and frees its objects whether or not the element is shown, so
// this can run at any stage of an ending. advertiseCount keeps its value, so the attract reactions
// carry on from where they were.
void CGameUI::_ClearEndings()
{
    DestroyStaffRoll();
    DestroyFinalScoreBG();
    DestroyFinalScore();
    DestroySecretEnding();
    DestroyComingSoon();
    DestroyNewComer();
    DestroyAdvertiseAnimation();
    DestroyGoodJob();
}

// ---------------------------------------------------------------------------
// Links

namespace {

// Read anew on each call, so the links follow the current g_pGameUI and hold no pointer of their
// own.
CGameUI* ui() { return g_pGameUI; }

}  // namespace

void gamemgr_link::createStageStartMovie(int stage) { if (ui()) ui()->CreateStageStartMovie(stage); }

// Without the UI the end checks report 1, so a game manager waiting for an element that cannot
// exist goes on.
int gamemgr_link::checkStageStartMovieEnd() { return ui() ? ui()->CheckStageStartMovieEnd() : 1; }

void gamemgr_link::destroyStageStartMovie() { if (ui()) ui()->DestroyStageStartMovie(); }

void gamemgr_link::createMovieText(int stage, int text) { if (ui()) ui()->CreateMovieText(stage, text); }

void gamemgr_link::destroyMovieText() { if (ui()) ui()->DestroyMovieText(); }

void gamemgr_link::createStaffRoll() { if (ui()) ui()->CreateStaffRoll(); }

void gamemgr_link::destroyStaffRoll() { if (ui()) ui()->DestroyStaffRoll(); }

void gamemgr_link::createStageResult() { if (ui()) ui()->CreateStageResult(); }

void gamemgr_link::createStageResultCSE(signed char playerMode, int rank0, int rank1, signed char* kind)
{
    // Both pointers are tested before `kind` is read; if either is null no result is created.
    if (ui() == nullptr || kind == nullptr)
        return;
    ui()->CreateStageResultCSE(playerMode, rank0, rank1, *kind);
}

// The result's current lightning (object 14) replaced by a new copy of the entry.
void gamemgr_link::replaceLightning(int entry)
{
    CGameUI* u = ui();
    if (u == nullptr)
        return;
    // A reference to the array element, so the assignment below stores the new copy in the place
    // of the old one.
    HyObject3D*& o = u->resultObjects[LIGHTNING_OBJECT];
    // The old object is destroyed before its pointer is overwritten, as nothing else here would
    // still reach it.
    if (o != nullptr)
        o->Destroy();
    o = CDataManager::DuplicateObject3D(BANK_MINIRESULT, entry);
}

void gamemgr_link::freeStageResult() { if (ui()) ui()->FreeStageResult(); }

void gamemgr_link::createSecretEnding(signed char pattern) { if (ui()) ui()->CreateSecretEnding(pattern); }

int gamemgr_link::checkSecretEndingEnd() { return ui() ? ui()->CheckSecretEndingEnd() : 1; }

void gamemgr_link::destroySecretEnding() { if (ui()) ui()->DestroySecretEnding(); }

float gamemgr_link::secretEndingFrame()
{
    // The frame is read just when the scene exists; before the ending is created, or without the
    // UI, the result is 0.
    return ui() && ui()->secretEndingScene != nullptr ? ui()->secretEnding.GetFrame() : 0.0f;
}

void gamemgr_link::createFinalScoreBG() { if (ui()) ui()->CreateFinalScoreBG(); }

void gamemgr_link::destroyFinalScoreBG() { if (ui()) ui()->DestroyFinalScoreBG(); }

// This asks whether the background is on screen, not whether it has ended, so the answer without
// the UI is 0 and not 1.
int gamemgr_link::finalScoreBGShown() { return ui() ? ui()->finalScoreBGShown : 0; }

void gamemgr_link::createFinalScore(signed char playerMode) { if (ui()) ui()->CreateFinalScore(playerMode); }

int gamemgr_link::checkFinalScoreEnd() { return ui() ? ui()->CheckFinalScoreEnd() : 1; }

void gamemgr_link::destroyFinalScore() { if (ui()) ui()->DestroyFinalScore(); }

void gamemgr_link::createComingSoon() { if (ui()) ui()->CreateComingSoon(); }

int gamemgr_link::checkComingSoonEnd() { return ui() ? ui()->CheckComingSoonEnd() : 1; }

void gamemgr_link::destroyComingSoon() { if (ui()) ui()->DestroyComingSoon(); }

// Any nonzero kind, a negative one included, becomes a nonzero unsigned value and selects the gun
// reaction; 0 selects the pedal.
void inputgame_link::createAdvertiseAnimation(int kind) { if (ui()) ui()->CreateAdvertiseAnimation(unsigned(kind)); }

