// The places in the frame order of the elements that live in modules of
// their own (gauge, stars, life, time, combo, target values, shoot points,
// selection, loading, rule screens, stage results, end-of-play sequences).
// Each routine here does nothing until its element is built: the element
// then defines it in its own module and its line here goes. The order of
// the calls stays in CGameUI::Main, Draw, Post and Clear.
#include "game/hud/game_ui.h"



void CGameUI::_PostEffects()
{
    _PostStarLife();
    _PostEquipmentSigns();
}
void CGameUI::_ClearOtherElements()
{
    DestroySuccessGauge();
    DestroyCombo(0);
    DestroyCombo(1);
    Clear_target_value(0);
    Clear_target_value(1);
    _ClearStarLifeTime();
    _ClearResultEnding();
}

