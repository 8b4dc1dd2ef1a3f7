// The last boss's phase banks and its move to the next phase, the registry
// of the games' task classes, and the links the game manager and the HUD
// take from the mini-game framework.
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_gauge.h"
#include "game/minigame/mini_game.h"
#include "game/minigame/mini_game_local.h"
#include "game/minigame/mini_game_mgr.h"

// Supplies the glue between the mini-game task and the rest of the game. A factory table indexed
// by game number turns a request from the game manager into a task, so the factories have to be
// registered through MiniGame_InstallHooks first. The last boss maps its sub-phase to a short bank
// list, and the load, check and unload methods all work from that list. ChangePhase_LastBoss ties
// them together, and MG_LASTBOSSLOAD then polls the check until the new banks are in.
void MiniGame_FillResultRanks();

namespace {

const int32_t kPhase1Banks[] = {93, 106};
const int32_t kPhase2Banks[] = {94, 107, 108};
const int32_t kPhase3Banks[] = {109};

// Only the even sub-phases own banks. Any other value gives an empty list, so loading and
// unloading do nothing and the load check succeeds at once.
MINIGAME_BANK_LIST lastBossBanks(int subPhase)
{
    switch (subPhase) {
    case 0: return {kPhase1Banks, 2};
    case 2: return {kPhase2Banks, 3};
    case 4: return {kPhase3Banks, 1};
    default: return {nullptr, 0};
    }
}

MiniGameFactory s_factories[MINIGAME_NUM] = {};

}  // namespace

CMiniGame* gamemgr_link::newMiniGame(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return MiniGame_New(parent, gameNo, playerMode, level);
}

namespace {

// The HUD's view of the running game: its player mode, both shares and
// the halves filled.
int readGame(GameUIMiniGameView* out)
{
    const CMiniGame* g = pGameMgr ? pGameMgr->miniGame : nullptr;
    if (!g)
        return 0;
    out->playerMode = g->playerMode;
    for (int s = 0; s < 2; s++) {
        out->rate[s] = g->gauge[s];
        out->halfReached[s] = g->shareDone[s];
    }
    return 1;
}

}  // namespace

void CMiniGame::LastBossLoadBank()
{
    const MINIGAME_BANK_LIST banks = lastBossBanks(subPhase);
    for (int i = 0; i < banks.num && g_pJobMgr; i++)
        if (!DataMgr_IsLoadDataBank(banks.banks[i]))
            g_pJobMgr->ReqEntryDataBank(banks.banks[i], 0, DataBankTypeTable[banks.banks[i]].bufferFlag);
}

int CMiniGame::CheckLastBossLoadBankEnd()
{
    const MINIGAME_BANK_LIST banks = lastBossBanks(subPhase);
    for (int i = 0; i < banks.num; i++)
        if (!DataMgr_IsLoadDataBank(banks.banks[i]))
            return 0;
    return 1;
}

void CMiniGame::LastBossUnloadBank()
{
    const MINIGAME_BANK_LIST banks = lastBossBanks(subPhase);
    for (int i = 0; i < banks.num && g_pJobMgr; i++)
        g_pJobMgr->ReqFreeDataBank(banks.banks[i], 0);
}

void CMiniGame::ChangePhase_LastBoss()
{
    // The bank lists are looked up from subPhase, so the old banks must be freed before it changes
    // and the new ones requested after.
    LastBossUnloadBank();
    if (subPhase == 0)
        subPhase = 2;
    else if (subPhase == 2)
        subPhase = 4;
    LastBossLoadBank();
    // Makes MG_CLEAR leave the music running and MG_INIT call Init without restarting it.
    keepMusic = 1;
    if (pGameMgr)
        pGameMgr->lastBossPhase = subPhase;
    // With no retry bonus left in the table, _ToRetryOrReady goes straight to MG_READY for the new
    // phase.
    if (MiniGame_ValidNo(gameNo))
        g_MiniGameTbl[gameNo].retryBonus = 0.0f;
    ChangePhaseInit();
    int device = -1;
    if (pGameMgr && pGameMgr->miniGame && MiniGame_ValidNo(pGameMgr->miniGame->gameNo))
        device = g_MiniGameTbl[pGameMgr->miniGame->gameNo].device;
    if (g_pGameUI)
        g_pGameUI->CreateLoadingRule(gameNo, static_cast<signed char>(device), 0);
}

void MiniGame_SetFactory(int gameNo, MiniGameFactory factory)
{
    if (MiniGame_ValidNo(gameNo))
        s_factories[gameNo] = factory;
}

CMiniGame* MiniGame_New(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    // An unregistered number yields null, as does an invalid one.
    if (!MiniGame_ValidNo(gameNo) || !s_factories[gameNo])
        return nullptr;
    return s_factories[gameNo](parent, gameNo, playerMode, level);
}

void MiniGame_InstallHooks()
{
    GameUI_SetMiniGameSource(readGame);
    MiniGame_FillResultRanks();
    MiniGame_InstallGames();
}
