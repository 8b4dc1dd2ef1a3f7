// "CONTROLLER CALIBRATION SETTING": the pages that take each player's gun
// calibration by three shots (top-left, bottom-right, centre), put it back
// to the defaults, and check it by drawing a cross where each gun points,
// with the game's own aim mapping. The calibration lives in the settings
// store's operator settings record, which the store writes back later.
#pragma once
#include <cstdint>

#include "game/app/config_mgr.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

// One player's calibration: raw gun readings at the top-left target (left,
// top), the centre target and the bottom-right target (right, bottom), in
// the settings record's layout.
typedef GunAdjustValueType GunAdjustSaveValueType;

extern const GunAdjustSaveValueType DefaultGunAdjustValue;

// A calibration target in screen pixels, with the pixel position of its
// message (whose arrow points at the target) and the message format.
struct AdjustTargetPosType {
    int32_t x, y;
    int32_t messageX, messageY;
    const char* message;
};
enum { TCL_GUN_ADJUST_STEPS = 3 };
extern const AdjustTargetPosType AdjustTargetPos[TCL_GUN_ADJUST_STEPS];

// One snapshot of the cabinet's raw inputs, player 1 first in each pair.
struct RawSwitchType {
    int service;
    int test;
    int start[2];
    int trigger[2];
    int button2[2];  // bit 7 of the second switch byte
    int offScreen[2];
    uint16_t gunX[2];
    uint16_t gunY[2];
    uint16_t accelX[2];
    uint16_t accelY[2];
};

// Fills the snapshot from the arcade context; 1, or 0 with the snapshot
// untouched when there is none.
int GetRawSwitch(RawSwitchType& raw);
// Draws the aim cross of player 0, 1, or both (-1) through the calibrations
// adjust[0] (player 1) and adjust[1], or the player's off-screen notice.
// Draws nothing without an arcade context.
void GunMarkTest(GunAdjustSaveValueType* adjust, int player);

// "CONTROLLER MARK CHECK": both players' crosses with the stored calibration.
class TCL_GUN_MARK_MENU : public TCL_MENU {
public:
    TCL_GUN_MARK_MENU();
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

private:
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
    GunAdjustSaveValueType m_adjust[2];
};

// One player's calibration: shooting (state 0), calculating (1, 61 ticks)
// and checking (2), where TEST stores and SERVICE cancels. The calibration
// pages act on presses, so the TEST press that opened a page, still held,
// does nothing on it.
class TCL_GUN_ADJUSTMENT_MENU : public TCL_MENU {
public:
    explicit TCL_GUN_ADJUSTMENT_MENU(int player);
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    void OnExit() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
    // Asks the test root to close the top page; nothing without a root.
    void ExitMenu();

    int GetState() const { return m_state; }
    int GetStep() const { return m_step; }
    const GunAdjustSaveValueType& GetNewAdjust() const { return m_adjust[m_player]; }

private:
    int m_player;
    int m_state;
    int m_step;
    int m_countdown;
    int m_tickCount;
    GunAdjustSaveValueType m_adjust[2];
    int m_previousTrigger;
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
};

// Puts one player's calibration back to DefaultGunAdjustValue after TEST.
class TCL_GUN_DEFAULT_ADJUSTMENT_MENU : public TCL_MENU {
public:
    explicit TCL_GUN_DEFAULT_ADJUSTMENT_MENU(int player);
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
    // Writes the default calibration into the settings record and marks it
    // changed.
    void DecideSetDefault();
    void ExitMenu();

private:
    int m_written;
    int m_confirmed;
    int m_player;
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
};

class TCL_GUNSETTING_MENU : public TCL_MENU {
public:
    TCL_GUNSETTING_MENU();
    ~TCL_GUNSETTING_MENU() override;
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

private:
    TCL_ITEM m_blank;
    TCL_TITLE_ITEM m_title;
    TCL_GUN_MARK_MENU m_markMenu;
    TCL_LINK_ITEM m_markLink;
    TCL_GUN_ADJUSTMENT_MENU m_adjustMenu1;
    TCL_LINK_ITEM m_adjustLink1;
    TCL_GUN_DEFAULT_ADJUSTMENT_MENU m_defaultMenu1;
    TCL_LINK_ITEM m_defaultLink1;
    TCL_GUN_ADJUSTMENT_MENU m_adjustMenu2;
    TCL_LINK_ITEM m_adjustLink2;
    TCL_GUN_DEFAULT_ADJUSTMENT_MENU m_defaultMenu2;
    TCL_LINK_ITEM m_defaultLink2;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};
