/*
 * Plugs screen factories into the mode controller's hook table and two functions into the event
 * script's links, then calls name entry's own installer. Both tables are fetched whole, changed
 * and put back, so a hook or link that is not assigned here goes back with the value it already
 * had.
 */
#include "game/screens/screens_install.h"

#include "game/app/evt_cmd2.h"
#include "game/app/mode_ctrl.h"
#include "game/io/gun_mgr.h"
#include "game/screens/advertise.h"
#include "game/screens/demo.h"
#include "game/screens/name_entry.h"
#include "game/screens/ranking.h"
#include "game/screens/stage_rank.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"
#include "game/screens/tutorial.h"

void Screens_InstallHooks()
{
    ModeCtrlHooks hooks = g_ModeCtrlHooks;
    hooks.newLogoScreen = &new_LogoScreen;
    hooks.newRatingScreen = &new_RatingScreen;
    hooks.newWarnDisp = &new_WarnDisp;
    hooks.newAdvertise = &new_Advertise;
    hooks.newTitle = &new_Title;
    hooks.newTutorial = &new_Tutorial;
    hooks.newDemo = &new_Demo;
    hooks.newRanking = &new_Ranking;
    g_ModeCtrlHooks = hooks;

    EvtCmd2Links links = EvtCmd2LinksGet();
    links.advertiseShowSerialID = &Advertise_ShowSerialID;
    links.resultSetPlayerRank = &Result_SetPlayerRank;
    EvtCmd2Links_Install(&links);

    NameEntry_InstallHooks();
}
