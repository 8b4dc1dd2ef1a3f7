// Life icons in the lower corners and the heart that flies from the point
// of an awarded life to the icon, which then shows the new count.
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"
#include "game/io/credit_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"

// Keeps one life icon per side and plays an effect when a life is won: a trunk travels to the
// icon, rests there, and then the icon is switched to the side's count. UpdateAddLifeEffect fills
// the side's record with the start point and two counters, AddLifeEffectMain runs the counters
// down, and _DrawAddLife draws from the same record. The sprites and packages are built only while
// the GAMEUI_BANK data is loaded.
const int32_t LifeLiveAnimBankTbl[20] = {14, 9, 8, 7, 6, 5, 10, 11, 12, 13, 14, 9, 8, 7, 6, 5, 10, 11, 12, 13};
const int32_t LifeDieAnimBankTbl[40] = {
    4,  3,  2,  1,  0,  18, 17, 16, 15, 15, 4,  3,  2,  1,  0,  18, 17, 16, 15, 15,
    23, 22, 21, 20, 19, 27, 26, 25, 24, 24, 23, 22, 21, 20, 19, 27, 26, 25, 24, 24,
};
const int32_t lifecoordinate[2][2] = {{100, 650}, {1260, 650}};

void GameUI_DrawEffectTrunk(AckTrunk* trunk, const KfVectorNNGL& pos);

namespace {

const int kLifeCrops = 217;
const int kLifeTexture = 242;
const int kLifeScene[2] = {144, 165};
const int kAddLifePackage[2][2] = {{5, 21}, {6, 22}};
constexpr int kFlyFrames = 40;
constexpr int kHoldFrames = 30;

int _lives(int side)
{
    if (pGameMgr == nullptr)
        return 0;
    // Counts are 0 to 9; anything else shows the empty icon.
    const int lives = pGameMgr->life[side];
    return (lives >= 0 && lives < 10) ? lives : 0;
}

}  // namespace

void CGameUI::DestroyLife()
{
    GameUI_Free(lifeCrops);
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
        GameUI_FreeScene(&lifeIcon[side], &lifeIconScene[side]);
}

void CGameUI::CreateLife()
{
    DestroyLife();
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    lifeCrops = CsNewCrops(GAMEUI_BANK, kLifeCrops, kLifeTexture);
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
        GameUI_BuildSprite(&lifeIcon[side], lifeCrops, &lifeIconScene[side], GAMEUI_BANK, kLifeScene[side], 1,
                           LifeLiveAnimBankTbl[side * 10]);
}

// Each side owns ten table entries: side 1 with 3 lives reads index 13, which is bank 7. A count
// outside 0 to 9 uses the entry for 0, bank 14, so the index cannot leave the side's own row.
void CGameUI::SetLifeIcon(int side, int lives)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM || lifeIconScene[side] == nullptr)
        return;
    if (lives < 0 || lives > 9)
        lives = 0;
    lifeIcon[side].nextAnimBank = -1;
    lifeIcon[side].CalcScene(false);
    GameUI_SetBank(&lifeIcon[side], LifeLiveAnimBankTbl[side * 10 + lives], true);
}

void CGameUI::CreateAddLifeEffect()
{
    if (DataMgr_IsLoadDataBank(GAMEUI_BANK))
        for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
            // A second creation replaces the packages; a running flight keeps
            // no pointer into the old ones.
            GameUI_Free(addLifeTrunk[side]);
            GameUI_Free(addLifePackage[side]);
            addLifePackage[side] =
                AvpVizovezo_LoadFromBank(GAMEUI_BANK, kAddLifePackage[side][0], kAddLifePackage[side][1], 0);
        }
    // Set even when the bank is not loaded; the flight then runs on a trunk started without data.
    addLifeShown = 1;
}

void CGameUI::UpdateAddLifeEffect(signed char side, KfVectorNNGL* position)
{
    if (side < 0 || side >= GAMEUI_SIDE_NUM || position == nullptr)
        return;
    ADDLIFE& a = addLifeRecord[side];
    GameUI_ProjectToLayout(position, &a.screenPos);
    a.spacePos = *position;
    a.flyTime = kFlyFrames;
    a.holdTime = kHoldFrames;
    // An award during a running flight only resets the position and the counters; the trunk
    // already there goes on without a new Start.
    if (addLifeTrunk[side] == nullptr) {
        CTrunk* t = new CTrunk(1.0f);
        addLifeTrunk[side] = t;
        CAvpVizovezo* package = addLifePackage[side];
        if (package != nullptr)
            t->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
        else
            t->Start(nullptr, 0, nullptr, nullptr, nullptr);
    }
}

void CGameUI::AddLifeEffectMain()
{
    const float dt = FrameRateMgr_GetScale();
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        ADDLIFE& a = addLifeRecord[side];
        const float tx = float(lifecoordinate[side][0]);
        const float ty = float(lifecoordinate[side][1]);
        // At a frame scale of 1 the flight takes 40 calls and the rest 30, so the 71st call comes
        // here. The count is read now and not at the award.
        if (a.holdTime < 1) {
            if (addLifeTrunk[side] != nullptr) {
                GameUI_Free(addLifeTrunk[side]);
                SetLifeIcon(side, _lives(side));
            }
        } else if (a.flyTime >= 1) {
            const int t = a.flyTime;
            // Distance left over frames left gives even steps: 400 units at t = 40 and dt = 1 move
            // 10 a call.
            a.stepX = (tx - a.screenPos.x) / float(t) * dt;
            a.screenPos.x += a.stepX;
            // The t * t / 2 term bends the path into an arc. With 350 left at t = 40 and dt = 1
            // the step is (350 - 800) / 40 = -11.25, away from the corner; at t = 1 the integer
            // division gives 0, so the last step lands on ty.
            a.stepY = ((ty - a.screenPos.y) - float((t * t) / 2)) * dt / float(t);
            a.screenPos.y += a.stepY;
            GameUI_LayoutToSpace(float(int(a.screenPos.x)), float(int(a.screenPos.y)), &a.spacePos);
            a.flyTime = int(float(a.flyTime) - dt);
        } else {
            a.holdTime = int(float(a.holdTime) - dt);
        }
    }
}

void CGameUI::_MainLife()
{
    if (!lifeShown)
        return;
    // The icon of a side that is not in play stands still, yet _DrawLife draws it.
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
        if (pCreditMgr != nullptr && pCreditMgr->inPlay[side])
            GameUI_Step(&lifeIcon[side], lifeIconScene[side]);
}

void CGameUI::_MainAddLife()
{
    if (addLifeShown)
        AddLifeEffectMain();
}

void CGameUI::_DrawLife()
{
    if (!lifeShown)
        return;
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
        GameUI_Draw(&lifeIcon[side], lifeIconScene[side]);
}

void CGameUI::_DrawAddLife()
{
    if (!addLifeShown)
        return;
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
        if (addLifeRecord[side].holdTime > 0 && addLifeTrunk[side] != nullptr)
            GameUI_DrawEffectTrunk(addLifeTrunk[side], addLifeRecord[side].spacePos);
}
