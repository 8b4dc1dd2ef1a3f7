#include "game/screens/screens_install.h"

#include "game/app/evt_cmd2.h"
#include "game/app/mode_ctrl.h"
#include "game/screens/advertise.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"

void Screens_InstallHooks()
{
    ModeCtrlHooks hooks = g_ModeCtrlHooks;
    hooks.newLogoScreen = &new_LogoScreen;
    hooks.newRatingScreen = &new_RatingScreen;
    hooks.newWarnDisp = &new_WarnDisp;
    hooks.newAdvertise = &new_Advertise;
    hooks.newTitle = &new_Title;
    g_ModeCtrlHooks = hooks;

    EvtCmd2Links links = EvtCmd2LinksGet();
    links.advertiseShowSerialID = &Advertise_ShowSerialID;
    EvtCmd2Links_Install(&links);
}
