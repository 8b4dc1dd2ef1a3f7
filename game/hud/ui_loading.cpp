// The loading curtains of the interface task: two side panels that close
// over the picture in phases (frames of their animation) and open again,
// with a centre piece once both have closed; and the loading-rule screen
// that tells whether the coming mini game is played with the gun or the
// pedal and starts the matching voice at its 90th frame.
#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "toolkit/sound/ar_kdx_port.h"

// Drives two separate pieces of interface: the curtain panels, stepped through numbered phases,
// and the rule screen, a single sprite with voices. For the curtains, UpdateLoading stores a mode
// and sets the starting phases and frames, LoadingMain moves each side through _LoadingStep until
// it reaches the phase that mode wants, and CheckLoadingEnd answers whether a given mode is done.
// The limits in LoadingMain and CheckLoadingEnd have to agree, or a wait on the end would stop too
// early or not at all. The sprites come from the stage's bank for the curtains and from
// GAMEUI_BANK for the rule.
void GameUISelect_DrawUnit(CCsPlayer* sprite, const CellSprite::CScene* scene);

namespace {

// Phase boundaries as frames of the panels' animation.
const float s_LoadingPhaseTbl[6] = {0.0f, 12.0f, 23.0f, 34.0f, 46.0f, 150.0f};
// Phase p runs from table entry p to entry p + 1, so phase 1 covers frames 12 to 23. In phase 4
// the panels rest and only the centre piece plays, from 46 to 150.
constexpr int kPhaseCenter = 4;

constexpr int SE_LOADING_MOVE = 871972;
constexpr int SE_LOADING_CENTER = 871971;
constexpr int kMusicPort = 0;
constexpr unsigned kFadeFrames = 120;
constexpr float kRuleVoiceFrame = 90.0f;

// Entries of the stage bank: crops, texture, panels, backs, centre.
struct LoadingEntries {
    int crops, texture;
    int panel[GAMEUI_SIDE_NUM];
    int back[GAMEUI_SIDE_NUM];
    int center;
};
const LoadingEntries kLoading[2] = {
    {9, 12, {1, 4}, {0, 3}, 2},   // stages 0 to 2
    {13, 18, {3, 6}, {2, 5}, 4},  // stage 3
};

// The loading rule's crops and texture in bank 112.
constexpr int kRuleCrops = 211, kRuleTexture = 236;

GameUIFadeFunc s_fade = nullptr;

void fadeMusic()
{
    if (s_fade != nullptr)
        s_fade(kMusicPort, kFadeFrames, 0.0f, 1, -1);
    else
        ArKdxAutoFadeStart(kMusicPort, kFadeFrames, 0.0f, 1, -1);
}

// Callers ask for the phase after the present one, so phase 4 reads entry 5, the last, and a phase
// of -1 reads entry 0. The clamp keeps other values inside the table.
float boundary(int index)
{
    if (index < 0)
        index = 0;
    if (index > 5)
        index = 5;
    return s_LoadingPhaseTbl[index];
}

// Without a manager the result is -1, which matches none of the sub modes the callers test. A
// manager without a mini game gives 0, so a mixed device is then treated as sub mode 0.
int gameSubMode()
{
    if (pGameMgr == nullptr)
        return -1;
    return pGameMgr->miniGame != nullptr ? pGameMgr->miniGame->subPhase : 0;
}

void setFrame(CCsPlayer* sprite, const CellSprite::CScene* scene, float frame)
{
    if (scene == nullptr)
        return;
    sprite->SetFrame(frame);
    sprite->CalcScene(false);
}

void skip(CCsPlayer* sprite, const CellSprite::CScene* scene, float step)
{
    if (scene == nullptr)
        return;
    sprite->FrameSkip(step);
    sprite->CalcScene(false);
}

}  // namespace

// Null goes back to ArKdxAutoFadeStart with the same arguments.
void GameUILoading_SetFadeFunc(GameUIFadeFunc func) { s_fade = func; }

// Only clears the pointers and frees nothing, so it belongs before the first creation; called
// later it would lose the live sprites' data.
void CGameUI::_InitLoading()
{
    loadingCrops = nullptr;
    loadingPanelScene[0] = loadingPanelScene[1] = nullptr;
    loadingPanelBackScene[0] = loadingPanelBackScene[1] = nullptr;
    loadingCenterScene = nullptr;
    loadingRuleCrops = nullptr;
    loadingRuleScene = nullptr;
}

void CGameUI::_ClearSelectLoading()
{
    DestroySelectHint();
    DestroySelect();
    DestroyLoadingRule();
    DestroyLoading();
}

void CGameUI::CreateLoading(int stage)
{
    DestroyLoading();
    // Set ahead of the checks below, so a stage that is out of range or not loaded also leaves
    // both sides at -1, not yet moved. loadingShown stays 0 after creation, unlike
    // loadingRuleShown, which CreateLoadingRule sets itself.
    loadingPhase[0] = loadingPhase[1] = -1;
    if (stage < 0 || stage >= GM_STAGE_NUM)
        return;
    const int bank = g_StageBankTbl[stage];
    if (!DataMgr_IsLoadDataBank(bank))
        return;
    const LoadingEntries& e = kLoading[stage == 3 ? 1 : 0];
    loadingCrops = CsNewCrops(bank, e.crops, e.texture);
    GameUI_BuildSprite(&loadingPanel[0], loadingCrops, &loadingPanelScene[0], bank, e.panel[0], 0);
    GameUI_BuildSprite(&loadingPanel[1], loadingCrops, &loadingPanelScene[1], bank, e.panel[1], 0);
    GameUI_BuildSprite(&loadingPanelBack[0], loadingCrops, &loadingPanelBackScene[0], bank, e.back[0], 0);
    GameUI_BuildSprite(&loadingPanelBack[1], loadingCrops, &loadingPanelBackScene[1], bank, e.back[1], 0);
    GameUI_BuildSprite(&loadingCenter, loadingCrops, &loadingCenterScene, bank, e.center, 0);
}

void CGameUI::DestroyLoading()
{
    loadingShown = 0;
    GameUI_Free(loadingCrops);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        GameUI_FreeScene(&loadingPanel[s], &loadingPanelScene[s]);
        GameUI_FreeScene(&loadingPanelBack[s], &loadingPanelBackScene[s]);
    }
    GameUI_FreeScene(&loadingCenter, &loadingCenterScene);
}

// Modes 0, 3 and 4 put both sides at a fixed phase: 0, 3 and 2, at frames 0, 34 and 23. Mode 1
// picks the start from where each side stands. Mode 2 has no case here: it only stores the mode,
// and LoadingMain then runs the panels back from their present frames.
void CGameUI::UpdateLoading(signed char, int mode, unsigned)
{
    loadingMode = mode;
    // Every sprite, or one side's pair with the centre piece, to a frame.
    auto all = [this](float frame) {
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
            setFrame(&loadingPanel[s], loadingPanelScene[s], frame);
            setFrame(&loadingPanelBack[s], loadingPanelBackScene[s], frame);
        }
        setFrame(&loadingCenter, loadingCenterScene, frame);
    };
    // The centre piece is shared, so when both sides are set in turn its frame is that of the last
    // one.
    auto side = [this](int s, float frame) {
        setFrame(&loadingPanel[s], loadingPanelScene[s], frame);
        setFrame(&loadingPanelBack[s], loadingPanelBackScene[s], frame);
        setFrame(&loadingCenter, loadingCenterScene, frame);
    };
    switch (mode) {
    case 0:
        GameUI_SePlay(SE_LOADING_MOVE, 1.0f);
        loadingPhase[0] = loadingPhase[1] = 0;
        all(0.0f);
        break;
    case 1:
        GameUI_SePlay(SE_LOADING_MOVE, 1.0f);
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
            switch (loadingPhase[s]) {
            case 0:
            case 1:
                side(s, boundary(loadingPhase[s]));
                break;
            case 3:
                loadingPhase[s] = 1;
                side(s, boundary(1));
                break;
            case 4:
                loadingPhase[s] = 0;
                side(s, boundary(0));
                break;
            default:
                // Phase 2 is already open; a side not yet moved (-1)
                // stays where it is and opens from there.
                break;
            }
        }
        break;
    case 3:
        loadingPhase[0] = loadingPhase[1] = 3;
        all(boundary(3));
        fadeMusic();
        break;
    case 4:
        loadingPhase[0] = loadingPhase[1] = 2;
        all(boundary(2));
        fadeMusic();
        break;
    default:
        break;
    }
}

// Moves one side a step, or changes its phase once the frame has reached the boundary. The change
// also puts the sprites exactly on the boundary, which removes any overshoot: phase 0 at frame
// 12.5 becomes phase 1 at frame 12. The centre piece is not stepped here, only set at phase
// changes.
void CGameUI::_LoadingStep(int s, bool forward)
{
    if (loadingPanelScene[s] == nullptr)
        return;
    const int p = loadingPhase[s];
    const float frame = loadingPanel[s].GetFrame();
    if (forward) {
        if (frame >= boundary(p + 1)) {
            loadingPhase[s] = p + 1;
            if (p + 1 < kPhaseCenter) {
                setFrame(&loadingPanel[s], loadingPanelScene[s], boundary(p + 1));
                setFrame(&loadingPanelBack[s], loadingPanelBackScene[s], boundary(p + 1));
                setFrame(&loadingCenter, loadingCenterScene, boundary(p + 1));
            } else {
                // On entering phase 4 the panels keep their frame; the centre piece is put at 46,
                // where LoadingMain looks for it to start the sound.
                setFrame(&loadingCenter, loadingCenterScene, boundary(kPhaseCenter));
            }
            return;
        }
        skip(&loadingPanel[s], loadingPanelScene[s], 1.0f);
        skip(&loadingPanelBack[s], loadingPanelBackScene[s], 1.0f);
        return;
    }
    // Backward, phase p runs down to the start of phase p - 1: phase 3 at frame 34 steps until 23
    // and becomes phase 2. Phase 0 has nothing before it.
    if (p < 1)
        return;
    if (frame <= boundary(p - 1)) {
        loadingPhase[s] = p - 1;
        setFrame(&loadingPanel[s], loadingPanelScene[s], boundary(p - 1));
        setFrame(&loadingPanelBack[s], loadingPanelBackScene[s], boundary(p - 1));
        setFrame(&loadingCenter, loadingCenterScene, boundary(p - 1));
        return;
    }
    skip(&loadingPanel[s], loadingPanelScene[s], -1.0f);
    skip(&loadingPanelBack[s], loadingPanelBackScene[s], -1.0f);
}

void CGameUI::LoadingMain()
{
    switch (loadingMode) {
    case 0:
        // A side in play stops at phase 1, frame 12; the other goes on to phase 2, frame 23.
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (loadingPhase[s] <= (GmMgr_InPlay(s) ? 0 : 1))
                _LoadingStep(s, true);
        break;
    case 1:
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (loadingPhase[s] < 2)
                _LoadingStep(s, true);
        break;
    case 2:
        // The same resting places as in mode 0, reached from above: phase 1 for a side in play,
        // phase 2 otherwise.
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (loadingPhase[s] > (GmMgr_InPlay(s) ? 1 : 2))
                _LoadingStep(s, false);
        break;
    case 3:
    case 4:
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (loadingPhase[s] < kPhaseCenter)
                _LoadingStep(s, true);
        // The centre piece waits for both sides. The sound starts while it still stands at 46; the
        // step below then moves it past that frame, so later calls stay silent. Stepping ends at
        // 150, entry 5.
        if (loadingPhase[0] == kPhaseCenter && loadingPhase[1] == kPhaseCenter && loadingCenterScene != nullptr) {
            const float frame = loadingCenter.GetFrame();
            if (frame <= boundary(kPhaseCenter))
                GameUI_SePlay(SE_LOADING_CENTER, 1.0f);
            if (frame < boundary(loadingPhase[0] + 1) || frame < boundary(loadingPhase[1] + 1))
                skip(&loadingCenter, loadingCenterScene, 1.0f);
        }
        break;
    default:
        break;
    }
}

// Judges the mode passed in, not loadingMode. For modes 3 and 4 the centre piece's frame decides:
// below phase 4 it was last set to the start of a phase and so lies under the next boundary, and
// in phase 4 it has to reach 150. Modes without a case, 2 among them, count as ended at once.
int CGameUI::CheckLoadingEnd(int mode)
{
    switch (mode) {
    case 0:
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (loadingPhase[s] < (GmMgr_InPlay(s) ? 1 : 2))
                return 0;
        return 1;
    case 1:
        return loadingPhase[0] >= 2 && loadingPhase[1] >= 2 ? 1 : 0;
    case 3:
    case 4: {
        const float frame = loadingCenter.GetFrame();
        return frame >= boundary(loadingPhase[0] + 1) && frame >= boundary(loadingPhase[1] + 1) ? 1 : 0;
    }
    default:
        return 1;
    }
}

void CGameUI::_MainLoading()
{
    if (loadingShown)
        LoadingMain();
}

void CGameUI::_DrawLoading()
{
    if (!loadingShown)
        return;
    // Modes 3 and 4 start both sides at the same phase and step them alike, so side 0 is taken for
    // both. From here on the centre piece replaces all four panel sprites.
    if (loadingPhase[0] == kPhaseCenter) {
        GameUISelect_DrawUnit(&loadingCenter, loadingCenterScene);
        return;
    }
    // Both backs go first so that the panels are drawn over them.
    GameUISelect_DrawUnit(&loadingPanelBack[0], loadingPanelBackScene[0]);
    GameUISelect_DrawUnit(&loadingPanelBack[1], loadingPanelBackScene[1]);
    GameUISelect_DrawUnit(&loadingPanel[0], loadingPanelScene[0]);
    GameUISelect_DrawUnit(&loadingPanel[1], loadingPanelScene[1]);
}

// ---------------------------------------------------------------------------
// The loading rule

void CGameUI::CreateLoadingRule(int gameNo, signed char device, unsigned flag)
{
    DestroyLoadingRule();
    int entry;
    int stream = flag ? 65544 : 65541;
    // The bonus game is tested before the device, so it has one entry and one voice whatever the
    // device or flag. For the rest, flag picks the voice and the device picks the entry: a mixed
    // device in sub mode 4 without flag gives entry 133 and stream 65541.
    if (gameNo == MINIGAME_BONUS) {
        entry = 75;
        stream = 65545;
    } else if (device == MINIGAME_DEVICE_GUN) {
        entry = flag ? 77 : 62;
    } else if (device == MINIGAME_DEVICE_PEDAL) {
        entry = flag ? 78 : 61;
    } else if (device == MINIGAME_DEVICE_MIXED) {
        switch (gameSubMode()) {
        case 0:
            entry = flag ? 77 : 62;
            break;
        case 2:
            entry = flag ? 78 : 61;
            break;
        case 4:
            entry = flag ? 76 : 133;
            break;
        default:
            entry = 0;
            break;
        }
    } else {
        entry = 0;
    }
    // Leaving here keeps the rule hidden and silent, since the old one is already destroyed and
    // the voice starts only at the end.
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    const int num = CDataManager::GetDataNum(GAMEUI_BANK);
    // Entries the bank does not hold are left out: an empty crop set, no
    // texture (the crops entry itself is no texture), an empty scene.
    loadingRuleCrops = num > kRuleCrops
                           ? CsNewCrops(GAMEUI_BANK, kRuleCrops, num > kRuleTexture ? kRuleTexture : kRuleCrops)
                           : new CCsTextureCrops();
    loadingRuleScene = num > entry ? CsNewScene(GAMEUI_BANK, entry) : new CellSprite::CScene();
    loadingRule.Initialize(loadingRuleCrops, loadingRuleScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    loadingRule.SetFrame(0.0f);
    loadingRule.CalcScene(false);
    gamelink::streamStart(SOUND_CHANNEL_VOICE, stream);
    loadingRuleShown = 1;
}

void CGameUI::DestroyLoadingRule()
{
    loadingRuleShown = 0;
    GameUI_Free(loadingRuleCrops);
    GameUI_FreeScene(&loadingRule, &loadingRuleScene);
}

void CGameUI::_MainLoadingRule()
{
    if (!loadingRuleShown || loadingRuleScene == nullptr)
        return;
    const float before = loadingRule.GetFrame();
    GameUI_Step(&loadingRule, loadingRuleScene);
    const float after = loadingRule.GetFrame();
    // True only on the step that passes frame 90: 89 to 90 does not count, 90 to 91 does, and so
    // does 89.5 to 90.5. Comparing both frames keeps the voice from being missed when a step jumps
    // over 90.
    if (!(before <= kRuleVoiceFrame && after > kRuleVoiceFrame))
        return;
    const int gameNo = pGameMgr != nullptr ? pGameMgr->gameNo : -1;
    // The device comes from the table entry of the manager's current game, not from the device
    // given to CreateLoadingRule. The range check guards the table against a missing manager's -1.
    const int device = gameNo >= 0 && gameNo < MINIGAME_NUM ? g_MiniGameTbl[gameNo].device : -1;
    int id = 0;
    if (device == MINIGAME_DEVICE_GUN) {
        id = 65543;
    } else if (device == MINIGAME_DEVICE_PEDAL) {
        id = 65542;
    } else if (device == MINIGAME_DEVICE_MIXED) {
        const int sub = gameSubMode();
        id = sub == 0 ? 65543 : sub == 2 ? 65542 : sub == 4 ? 65660 : 0;
    }
    // No device names no voice: stream 0 would be a piece of music.
    if (id != 0)
        gamelink::streamStart(SOUND_CHANNEL_VOICE, id);
}

void CGameUI::_DrawLoadingRule()
{
    if (loadingRuleShown)
        GameUISelect_DrawUnit(&loadingRule, loadingRuleScene);
}
