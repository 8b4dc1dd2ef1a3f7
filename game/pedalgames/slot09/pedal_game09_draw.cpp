// The slot machine's drawing: the body and pieces, the payout panel whose
// lamps chase while the reels spin and blink the result while it is shown,
// the pedal buttons of the present sides and the effect trunks.
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/pedalgames/slot09/pedal_game09.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// The chase: item c lights for 5 frames, c = 0..8.
constexpr int kChaseItems[9] = {20, 19, 26, 27, 21, 22, 23, 24, 25};
constexpr int kIdleDisplay = 9;

// The payout lamp (item) and display of a last result; -1 none.
struct Payout {
    // The result field is matched against lastResult, while lamp and display index items and
    // displays. The penalty row, -10, lights item 27 and shows no display.
    int result, lamp, display;
};
constexpr Payout kPayout[8] = {{-10, 27, -1}, {2, 19, 0}, {5, 20, 1}, {10, 21, 2},
                               {20, 22, 3},   {30, 23, 5}, {50, 24, 6}, {100, 25, 8}};

// Finds the row by a linear search. A value without a row, such as PEDALGAME09_NO_RESULT, gives
// null, so the caller must test the pointer.
const Payout* payoutOf(int result)
{
    for (const Payout& p : kPayout)
        if (p.result == result)
            return &p;
    return nullptr;
}

void lightScene4()
{
    if (pLightMgr)
        pLightMgr->SetLightScene(4);
}

}  // namespace

void CPedalGame09::_DrawItem(CItem* item)
{
    if (item && item->model)
        item->model->Draw(&item->position, &item->rotation, &item->scale);
}

// A non-zero run also steps the trunk by the frame scale before it is drawn. Without both a trunk
// and its package nothing happens.
void CPedalGame09::_DrawTrunk(AckTrunk* trunk, CAvpVizovezo* package, int run)
{
    if (!trunk || !package)
        return;
    if (run) {
        trunk->ServerExec(FrameRateMgr_GetScale());
        trunk->ServerPostExec();
    }
    lightScene4();
    HyVuzuraraDraw(trunk);
}

void CPedalGame09::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(ENV_LAYER_MAIN))
        return;
    g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    if (camera)
        camera->Draw();
    if (machineCopy)
        machineCopy->Draw(&bodyPos, &bodyRot, &bodyScale);

    _DrawItem(items[0].Get());
    _DrawItem(machine.Get());
    _DrawItem(items[1].Get());
    _DrawItem(lever.Get());
    _DrawItem(buttons[SLOT09_BUTTON_ORNAMENT].Get());
    for (int i : {2, 4, 6, 8})
        _DrawItem(items[i].Get());
    _DrawItem(reels[0].Get());
    _DrawItem(reels[1].Get());
    _DrawItem(buttons[SLOT09_BUTTON_FLASH1].Get());
    _DrawItem(buttons[SLOT09_BUTTON_FLASH2].Get());
    for (int i = 10; i <= 18; i++)
        _DrawItem(items[i].Get());

    // One counter times both the chase and the blink. The wrap at 60000 keeps it bounded however
    // long the machine is drawn.
    panelBlink = PedalAdvance(panelBlink, FrameRateMgr_GetScale());
    if (panelBlink >= 60000)
        panelBlink -= 60000;

    if (lastResult == PEDALGAME09_NO_RESULT) {
        // At panelBlink 12 the index is 12 / 5 = 2, item 26; at 47 it is 9 % 9 = 0, item 20 again.
        // A pause hides the chasing lamp but not the idle display.
        if (!g_CPauseMgr.paused)
            _DrawItem(items[kChaseItems[(panelBlink / 5) % 9]].Get());
        _DrawItem(displays[kIdleDisplay].Get());
    } else {
        const Payout* pay = payoutOf(lastResult);
        // Counts 0 to 3 draw the lamps and 4 to 7 leave them dark, then the cycle repeats.
        if ((panelBlink / 4) % 2 == 0) {
            _DrawItem(items[3].Get());
            _DrawItem(items[5].Get());
            // The lamp of the side that played: fixed with one player, and with two the side that
            // stopped the second reel. It stays -1 while lastStopper is 0.
            int lamp = -1;
            if (playerMode == 0)
                lamp = 7;
            else if (playerMode == 1)
                lamp = 9;
            else if (lastStopper == 1 || lastStopper == 2)
                lamp = lastStopper == 1 ? 7 : 9;
            if (lamp >= 0)
                _DrawItem(items[lamp].Get());
            if (pay)
                _DrawItem(items[pay->lamp].Get());
        }
        // Outside the blink test, so the display stays steady while its lamp flashes.
        if (pay && pay->display >= 0)
            _DrawItem(displays[pay->display].Get());
    }

    // A sideMapping of 0 leaves only the first pedal button and 1 only the second; other values
    // draw both.
    if (sideMapping != 1)
        _DrawItem(buttons[SLOT09_BUTTON_PEDAL1].Get());
    if (sideMapping != 0)
        _DrawItem(buttons[SLOT09_BUTTON_PEDAL2].Get());

    // Run is 0 because PlayFrame already steps this trunk; stepping it here too would play it at
    // double speed. The lamp trunks are stepped as they are drawn.
    _DrawTrunk(payoutTrunk, payoutPackage, 0);
    for (int i = 0; i < PEDALGAME09_LAMP_NUM; i++)
        _DrawTrunk(lampTrunk[i], lampPackage[i], 1);
}
