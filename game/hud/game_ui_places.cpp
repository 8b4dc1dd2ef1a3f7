// The places in the frame order of the elements that live in modules of
// their own (gauge, stars, life, time, combo, target values, shoot points,
// selection, loading, rule screens, stage results, end-of-play sequences).
// Each routine here does nothing until its element is built: the element
// then defines it in its own module and its line here goes. The order of
// the calls stays in CGameUI::Main, Draw, Post and Clear.
#include "game/hud/game_ui.h"

void CGameUI::_MainSuccessGauge() {}
void CGameUI::_MainLife() {}
void CGameUI::_MainTimeClock() {}
void CGameUI::_MainTimeBonus() {}
void CGameUI::_MainGameStars() {}
void CGameUI::_MainAddLife() {}
void CGameUI::_MainLoading() {}
void CGameUI::_MainLoadingRule() {}
void CGameUI::_MainHint() {}
void CGameUI::_MainSelect() {}
void CGameUI::_MainStageResult() {}
void CGameUI::_MainSelectHint() {}
void CGameUI::_MainEquipmentSigns() {}
void CGameUI::_MainNewComer() {}
void CGameUI::_MainCountDown() {}
void CGameUI::_MainShootPoints() {}
void CGameUI::_MainMiniGamePic() {}
void CGameUI::_MainMiniGameDemo() {}
void CGameUI::_MainMiniGameRule() {}
void CGameUI::_MainAdvertise() {}
void CGameUI::_MainStageStartMovie() {}
void CGameUI::_MainMovieText() {}
void CGameUI::_MainComingSoon() {}
void CGameUI::_MainResultBoard() {}
void CGameUI::_MainStaffRoll() {}
void CGameUI::_MainFinalScoreBG() {}
void CGameUI::_MainFinalScore() {}
void CGameUI::_MainSecretEnding() {}
void CGameUI::_MainGoodJob() {}

void CGameUI::_DrawStageResultModels() {}
void CGameUI::_DrawStageStartMovie() {}
void CGameUI::_DrawMovieText() {}
void CGameUI::_DrawComingSoon() {}
void CGameUI::_DrawSuccessGauge() {}
void CGameUI::_DrawResultBoard() {}
void CGameUI::_DrawStaffRoll() {}
void CGameUI::_DrawFinalScoreBG() {}
void CGameUI::_DrawFinalScore() {}
void CGameUI::_DrawSecretEnding() {}
void CGameUI::_DrawSelect() {}
void CGameUI::_DrawMiniGamePic() {}
void CGameUI::_DrawMiniGameDemo() {}
void CGameUI::_DrawGameStars() {}
void CGameUI::_DrawAddLife() {}
void CGameUI::_DrawMiniGameRule() {}
void CGameUI::_DrawCombo() {}
void CGameUI::_DrawNewComer() {}
void CGameUI::_DrawCountDown() {}
void CGameUI::_DrawTime() {}
void CGameUI::_DrawTimeBonus() {}
void CGameUI::_DrawEquipmentSigns() {}
void CGameUI::_DrawAdvertise() {}
void CGameUI::_DrawGoodJob() {}
void CGameUI::_DrawLoading() {}
void CGameUI::_DrawSelectHint() {}
void CGameUI::_DrawLife() {}
void CGameUI::_DrawHint() {}
void CGameUI::_DrawRetryBonus() {}
void CGameUI::_DrawLoadingRule() {}
void CGameUI::_DrawShootPoints() {}

void CGameUI::_PostEffects() {}
void CGameUI::_ClearOtherElements() {}

void CGameUI::UpdateCombo() {}
void CGameUI::Update_target_value() {}
void CGameUI::Draw_target_value() {}
