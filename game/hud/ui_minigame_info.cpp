// The elements that introduce a mini game: its preview picture, its demo
// (an animation of how it is played, shown as a still, played or skipped),
// its rule screen with the players' equipment signs, and the stage hint
// that tells how many mini games come before the boss and starts the
// matching voice. Also the game manager's links to these elements and to
// the shoot points.
#include <initializer_list>

#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/mini_game_tbl.h"
#include "game/hud/game_ui.h"

namespace {

// Banks of the last boss's demos.
enum : int {
    BANK_INTRO_LASTBOSS = 92,
    BANK_INTRO_LASTBOSS01 = 93,
    BANK_INTRO_LASTBOSS02 = 94,
};

// Bank 112 entries of the hint.
enum : int {
    // Both are indexes into the bank, so CreateHint compares them with the bank's entry count
    // before using them.
    HINT_CROPS = 213,
    HINT_TEXTURE = 238,
    HINT_SCENE_TWO_GAMES = 72,
    HINT_SCENE_THREE_GAMES = 73,
};

// The hint's voice starts when its frame passes this one.
constexpr float HINT_VOICE_FRAME = 90.0f;
constexpr int HINT_VOICE_PORT = 1;
constexpr int HINT_VOICE_TWO_GAMES = 65631;
constexpr int HINT_VOICE_THREE_GAMES = 65632;

// Entries of a sprite: crops, texture, scene.
struct Entries {
    // The bank number is shared: crops, texture and scene are entry indexes inside this one bank.
    int bank;
    int crops;
    int texture;
    int scene;
};

bool _inList(int gameNo, std::initializer_list<int> list)
{
    for (int n : list)
        if (n == gameNo)
            return true;
    return false;
}

// The games whose rule bank holds the common demo and rule layout.
bool _commonLayout(int gameNo)
{
    // These games differ only in their bank. The demo then takes crops 2, texture 4 and scene 0,
    // and the rule takes crops 3, texture 5 and scene 1.
    return _inList(gameNo, {1, 2, 4, 5, 6, 7, 8, 9, 11, 13, 15, 16, 17, 18, 19, 20, 22, 25});
}

// An invalid game number gives -1 instead of indexing the table, and the callers pass that -1 on
// as the bank.
int _ruleBank(int gameNo) { return MiniGame_ValidNo(gameNo) ? g_MiniGameTbl[gameNo].ruleBank : -1; }
int _previewBank(int gameNo) { return MiniGame_ValidNo(gameNo) ? g_MiniGameTbl[gameNo].previewBank : -1; }

// The demo's bank and entries for a game, variant and the last boss's sub-mode.
Entries _demoEntries(int gameNo, int variant, int subMode)
{
    const int rule = _ruleBank(gameNo);
    if (gameNo == 0)
        return {rule, 4, 7, 0};
    if (_commonLayout(gameNo))
        return {rule, 2, 4, 0};
    if (gameNo != MINIGAME_LAST_BOSS)
        return {rule, 0, 0, 0};
    // For variants -2 and -1 the sub-mode picks the demo, and variant -1 runs two sub-modes ahead.
    // For example (-2, 4) and (-1, 2) both give crops 5, texture 8 and scene 2.
    if (variant == -2 && subMode == 0)
        return {BANK_INTRO_LASTBOSS, 3, 6, 0};
    if ((variant == -2 && subMode == 2) || (variant == -1 && subMode == 0))
        return {BANK_INTRO_LASTBOSS, 4, 7, 1};
    if ((variant == -2 && subMode == 4) || (variant == -1 && subMode == 2))
        return {BANK_INTRO_LASTBOSS, 5, 8, 2};
    // Variants 0 and 2 have banks of their own and ignore the sub-mode.
    if (variant == 0)
        return {BANK_INTRO_LASTBOSS01, 2, 4, 0};
    if (variant == 2)
        return {BANK_INTRO_LASTBOSS02, 1, 2, 0};
    // Reached by combinations not listed above, such as variant -1 with sub-mode 4, or variant -2
    // with the -1 that stands for no game manager.
    return {BANK_INTRO_LASTBOSS, 0, 0, 0};
}

// Builds a sprite of an element on its entries, not looping; what
// GameUI_BuildSprite does, with crops made here.
void _buildElement(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene, const Entries& e,
                   int animBank)
{
    *crops = CsNewCrops(e.bank, e.crops, e.texture);
    // Without crops neither the scene nor the sprite is touched. The create methods don't learn of
    // this and still set their shown flag.
    if (*crops == nullptr)
        return;
    GameUI_BuildSprite(sprite, *crops, scene, e.bank, e.scene, 0, animBank);
}

void _freeElement(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene)
{
    GameUI_FreeScene(sprite, scene);
    GameUI_Free(*crops);
}

}  // namespace

// Must run before the first create or clear, because those free whatever the pointers hold before
// building anew. The shown flags are not set here.
void CGameUI::_InitMiniGameInfo()
{
    miniGamePicCrops = miniGameDemoCrops = miniGameRuleCrops = hintCrops = nullptr;
    miniGamePicScene = miniGameDemoScene = miniGameRuleScene = hintScene = nullptr;
}

void CGameUI::_ClearShootAndMiniGameInfo()
{
    ClearShootPoint();
    // DestroyMiniGameRule below also removes both signs. Removing them here as well does not
    // depend on the rule screen.
    DestroyGameSignEquipment(0);
    DestroyGameSignEquipment(1);
    DestroyMiniGamePic();
    DestroyMiniGameDemo();
    DestroyMiniGameRule();
    DestroyHint();
}

// ---------------------------------------------------------------------------
// Picture

void CGameUI::CreateMiniGamePic(int gameNo)
{
    // The flag stays: the new picture follows the old one without a gap.
    _freeElement(&miniGamePic, &miniGamePicCrops, &miniGamePicScene);
    // The listed games keep the picture at crops 1 and texture 2 of their preview bank, the others
    // at 0 and 0. Game 3 uses 1 and 2, game 2 uses 0 and 0; the scene is entry 0 for both.
    const bool second = _inList(gameNo, {0, 1, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 17, 21, 24});
    const int bank = _previewBank(gameNo);
    _buildElement(&miniGamePic, &miniGamePicCrops, &miniGamePicScene, {bank, second ? 1 : 0, second ? 2 : 0, 0},
                  0);
    miniGamePicShown = 1;
}

void CGameUI::DestroyMiniGamePic()
{
    miniGamePicShown = 0;
    _freeElement(&miniGamePic, &miniGamePicCrops, &miniGamePicScene);
}

// ---------------------------------------------------------------------------
// Demo

void CGameUI::CreateMiniGameDemo(int gameNo, signed char variant)
{
    // Leaves before the destroy, so a demo that is already up stays untouched when the bonus game
    // is asked for.
    if (gameNo == MINIGAME_BONUS)
        return;
    DestroyMiniGameDemo();
    // The sub-mode is read once, at creation. A later change of lastBossPhase needs a new create
    // to show.
    const int subMode = pGameMgr != nullptr ? pGameMgr->lastBossPhase : -1;
    _buildElement(&miniGameDemo, &miniGameDemoCrops, &miniGameDemoScene, _demoEntries(gameNo, variant, subMode), 0);
    miniGameDemoShown = 1;
}

void CGameUI::UpdateMiniGameDemo()
{
    if (!miniGameDemoShown)
        return;
    // Jumps straight to the last frame. The scene is evaluated right after, so the sprite shows
    // that frame's pose without waiting for the next step.
    miniGameDemo.SetFrame(float(CsGetEndFrame(&miniGameDemo)));
    if (miniGameDemoScene != nullptr)
        miniGameDemo.CalcScene(false);
}

// Answers 1 when no demo is shown, so a caller that waits for the end is not held up.
int CGameUI::CheckMiniGameDemoEnd() { return miniGameDemoShown ? CsIsEnd(&miniGameDemo) : 1; }

void CGameUI::DestroyMiniGameDemo()
{
    miniGameDemoShown = 0;
    _freeElement(&miniGameDemo, &miniGameDemoCrops, &miniGameDemoScene);
}

// ---------------------------------------------------------------------------
// Rule

void CGameUI::CreateMiniGameRule(int gameNo, signed char playerMode)
{
    // Also removes both equipment signs, so signs of an earlier player mode don't linger beside
    // the new ones.
    DestroyMiniGameRule();
    const int rule = _ruleBank(gameNo);
    if (!DataMgr_IsLoadDataBank(rule)) {
        // Nothing to show: the rule phase ends at once.
        miniGameRuleShown = 1;
        return;
    }
    // Games without a case below use entries 0, 0, 0 of their rule bank and have no animation per
    // player mode.
    Entries e{rule, 0, 0, 0};
    bool byMode = true;
    if (gameNo == 0)
        e = {rule, 5, 8, 1};
    else if (gameNo == MINIGAME_BONUS)
        e = {rule, 1, 2, 0};
    else if (_commonLayout(gameNo))
        e = {rule, 3, 5, 1};
    else if (gameNo == MINIGAME_LAST_BOSS)
        e = {BANK_INTRO_LASTBOSS01, 3, 5, 1};
    else
        byMode = false;
    // Player mode 0 plays animation bank 1, mode 1 plays bank 2, and other modes play bank 0.
    int animBank = 0;
    if (byMode)
        animBank = playerMode == 0 ? 1 : playerMode == 1 ? 2 : 0;
    _buildElement(&miniGameRule, &miniGameRuleCrops, &miniGameRuleScene, e, animBank);

    // Mode 0 gives a sign to player 0, mode 1 to player 1, and mode 2 to both. DestroyMiniGameRule
    // takes the signs down together with the rule screen.
    const signed char device = MiniGame_Device(gameNo);
    const signed char variant = gameNo == 1 ? 3 : 0;
    if (playerMode == 0 || playerMode == 2)
        CreateGameSignEquipment(0, 99999.0f, device, variant);
    if (playerMode == 1 || playerMode == 2)
        CreateGameSignEquipment(1, 99999.0f, device, variant);
    miniGameRuleShown = 1;
}

// Asks the sprite directly and, unlike the demo and hint checks, does not look at the shown flag.
int CGameUI::CheckMiniGameRuleEnd() { return CsIsEnd(&miniGameRule); }

void CGameUI::DestroyMiniGameRule()
{
    miniGameRuleShown = 0;
    _freeElement(&miniGameRule, &miniGameRuleCrops, &miniGameRuleScene);
    DestroyGameSignEquipment(0);
    DestroyGameSignEquipment(1);
}

// ---------------------------------------------------------------------------
// Hint

namespace {

// The number of mini games of the current stage before its boss; 0 without
// a game manager or outside the stages.
int _stageGameCount()
{
    // The range check keeps the stage inside s_StageMiniGameNumberTbl. The 0 returned here matches
    // neither hint scene nor voice.
    if (pGameMgr == nullptr || pGameMgr->stage < 0 || pGameMgr->stage >= GM_STAGE_NUM)
        return 0;
    return s_StageMiniGameNumberTbl[pGameMgr->stage];
}

}  // namespace

void CGameUI::CreateHint()
{
    // A hint that is already up keeps running. Restarting it would rewind the frame and let the
    // voice start again.
    if (hintShown)
        return;
    // The bank may hold fewer entries than the hint needs, so each index is checked against the
    // count. A missing texture is passed as -1.
    const int num = CDataManager::GetDataNum(GAMEUI_BANK);
    if (num > HINT_CROPS)
        hintCrops = CsNewCrops(GAMEUI_BANK, HINT_CROPS, num > HINT_TEXTURE ? HINT_TEXTURE : -1);
    const int count = _stageGameCount();
    // Only stages with two or three games have a scene. For other counts hintScene is not built,
    // yet the hint still counts as shown.
    const int scene = count == 2 ? HINT_SCENE_TWO_GAMES : count == 3 ? HINT_SCENE_THREE_GAMES : -1;
    if (scene >= 0 && num > scene)
        GameUI_BuildSprite(&hint, hintCrops, &hintScene, GAMEUI_BANK, scene, 0, 0);
    hintShown = 1;
}

int CGameUI::CheckHintEnd() { return hintShown ? CsIsEnd(&hint) : 1; }

void CGameUI::DestroyHint()
{
    hintShown = 0;
    _freeElement(&hint, &hintCrops, &hintScene);
}

// ---------------------------------------------------------------------------
// Frame

void CGameUI::_MainHint()
{
    if (!hintShown || hintScene == nullptr)
        return;
    // The frame is read on both sides of the step, so the voice starts on the step that crosses
    // frame 90, whatever its size. A step from 89.5 to 90.5 or from 90 to 91 triggers it; one from
    // 91 to 92 does not.
    const float before = hint.GetFrame();
    GameUI_Step(&hint, hintScene);
    const float after = hint.GetFrame();
    if (before <= HINT_VOICE_FRAME && after > HINT_VOICE_FRAME && pGameMgr != nullptr) {
        const int count = _stageGameCount();
        if (count == 2)
            gamelink::streamStart(HINT_VOICE_PORT, HINT_VOICE_TWO_GAMES);
        else if (count == 3)
            gamelink::streamStart(HINT_VOICE_PORT, HINT_VOICE_THREE_GAMES);
    }
}

void CGameUI::_MainMiniGamePic()
{
    if (miniGamePicShown)
        GameUI_Step(&miniGamePic, miniGamePicScene);
}

void CGameUI::_MainMiniGameDemo()
{
    if (miniGameDemoShown)
        GameUI_Step(&miniGameDemo, miniGameDemoScene);
}

void CGameUI::_MainMiniGameRule()
{
    if (miniGameRuleShown)
        GameUI_Step(&miniGameRule, miniGameRuleScene);
}

void CGameUI::_DrawMiniGamePic()
{
    if (miniGamePicShown)
        GameUI_Draw(&miniGamePic, miniGamePicScene);
}

void CGameUI::_DrawMiniGameDemo()
{
    if (miniGameDemoShown)
        GameUI_Draw(&miniGameDemo, miniGameDemoScene);
}

void CGameUI::_DrawMiniGameRule()
{
    if (miniGameRuleShown)
        GameUI_Draw(&miniGameRule, miniGameRuleScene);
}

void CGameUI::_DrawHint()
{
    if (hintShown)
        GameUI_Draw(&hint, hintScene);
}

// ---------------------------------------------------------------------------
// The game manager's links

void gamemgr_link::setCursor(int player, float x, float y, float z, float w)
{
    // The links may be called while no interface object exists. The ones that only act then do
    // nothing, and the ones that return a value give a neutral answer.
    if (g_pGameUI)
        g_pGameUI->SetShootPointPos(player, x, y, z, w);
}

void gamemgr_link::createShootPoint(unsigned enabled)
{
    if (g_pGameUI)
        g_pGameUI->CreateShootPoint(enabled);
}

void gamemgr_link::updateShootPointShot(signed char player)
{
    if (g_pGameUI)
        g_pGameUI->UpdateShootPoint_Shot(player);
}

void gamemgr_link::destroyShootPoint()
{
    if (g_pGameUI)
        g_pGameUI->ClearShootPoint();
}

void gamemgr_link::createMiniGamePic(int gameNo)
{
    if (g_pGameUI)
        g_pGameUI->CreateMiniGamePic(gameNo);
}

void gamemgr_link::destroyMiniGamePic()
{
    if (g_pGameUI)
        g_pGameUI->DestroyMiniGamePic();
}

void gamemgr_link::createMiniGameDemo(int gameNo, signed char variant)
{
    if (g_pGameUI)
        g_pGameUI->CreateMiniGameDemo(gameNo, variant);
}

void gamemgr_link::updateMiniGameDemo()
{
    if (g_pGameUI)
        g_pGameUI->UpdateMiniGameDemo();
}

// Reports the end when there is no interface, so the game manager's wait can finish.
int gamemgr_link::checkMiniGameDemoEnd() { return g_pGameUI ? g_pGameUI->CheckMiniGameDemoEnd() : 1; }

float gamemgr_link::miniGameDemoFrame()
{
    // The frame is read only from a demo that is shown and has a scene. In other cases 0 is
    // returned, the same value as a demo at its start.
    return g_pGameUI && g_pGameUI->miniGameDemoShown && g_pGameUI->miniGameDemoScene ? g_pGameUI->miniGameDemo.GetFrame()
                                                                                       : 0.0f;
}

void gamemgr_link::createHint()
{
    if (g_pGameUI)
        g_pGameUI->CreateHint();
}

// As with the demo, a missing interface counts as finished.
int gamemgr_link::checkHintEnd() { return g_pGameUI ? g_pGameUI->CheckHintEnd() : 1; }

void gamemgr_link::destroyHint()
{
    if (g_pGameUI)
        g_pGameUI->DestroyHint();
}

