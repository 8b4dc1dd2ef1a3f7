// "CONTROLLER SPEED": the pages that show the guns' two-axis speed sensors
// as bar gauges, take a player's sensor maxima from the strongest shake, and
// put them back to the defaults. The maxima live in the settings store's
// operator settings record, which the store writes back later.
#pragma once
#include <cstdint>

#include "game/app/config_mgr.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

enum : uint16_t {
    TCL_GUN_ACCEL_DEFAULT_X = 29952,
    TCL_GUN_ACCEL_DEFAULT_Y = 28672,
};

// The stored maxima of player 1 (player 0) or player 2 (any other value).
void GetGunAccelAdjustValue(GunAccelAdjustValueType* value, int player);
// Stores the default maxima for player 1 (player 0) or player 2 (any other
// value) and marks the settings record changed.
void SetGunAccelDefault(int player);
// The current sensor distances |reading - 0x8000| of player 0 (channels 4
// and 5) or 1 (6 and 7), x first; nothing for another player or while the
// JVS node record is not there.
void GetRawGunAccel(unsigned short* distance, int player);

// One axis as a bar gauge 11 cells wide with its peak mark, the stored
// maximum and the current level (level = distance / 256, 0 to 128).
class TCL_GUN_ACCEL_CHECK_SUBITEM : public TCL_ITEM {
public:
    TCL_GUN_ACCEL_CHECK_SUBITEM();
    // Draws the gauge at the cell and lets a peak older than 120 renders
    // fall to the current level.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

    // A new distance: the current level, and the peak when it is higher.
    void Update(int distance);
    void SetMaxLevel(int level) { m_maxLevel = level; }
    void SetPeakToCurrent() { m_peakLevel = m_currentLevel; }
    int GetMaxLevel() const { return m_maxLevel; }
    int GetPeakLevel() const { return m_peakLevel; }
    int GetCurrentLevel() const { return m_currentLevel; }

private:
    int m_maxLevel;
    int m_peakLevel;
    int m_currentLevel;
    float m_frameWidth;
    float m_frameHeight;
    int m_holdCount;
    int m_showPeak;
};

// One player's two gauges under their headings.
class TCL_GUN_ACCEL_CHECK_ITEM : public TCL_ITEM {
public:
    explicit TCL_GUN_ACCEL_CHECK_ITEM(int player);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

    TCL_GUN_ACCEL_CHECK_SUBITEM& Gauge(int axis) { return axis ? m_y : m_x; }

private:
    int m_player;
    TCL_GUN_ACCEL_CHECK_SUBITEM m_x;
    TCL_GUN_ACCEL_CHECK_SUBITEM m_y;
};

// "CONTROLLER SPEED CHECK": both players' gauges against their stored
// maxima; TEST leaves.
class TCL_GUN_ACCEL_CHECK_MENU : public TCL_MENU {
public:
    TCL_GUN_ACCEL_CHECK_MENU();
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    TCL_GUN_ACCEL_CHECK_ITEM& Player(int player) { return player ? m_player2 : m_player1; }

private:
    // Reads the four distances and feeds them to the gauges.
    void _Update();

    int32_t m_distance[4];  // player 1 x, y, player 2 x, y
    uint16_t m_maximum[4];
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
    TCL_GUN_ACCEL_CHECK_ITEM m_player1;
    TCL_GUN_ACCEL_CHECK_ITEM m_player2;
};

// One player's maxima from the strongest shake: shaking (state 0),
// calculating (1, 122 ticks), confirming (2), stored (3), closing (4).
class TCL_GUN_ACCEL_ADJUSTMENT_MENU : public TCL_MENU {
public:
    explicit TCL_GUN_ACCEL_ADJUSTMENT_MENU(int player);
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
    // The shaking screen's levels: now and peak of both axes.
    void PutAccelValue(TCL_LOCATOR at);

    int GetState() const { return m_state; }

private:
    void _Close();

    int m_state;
    uint8_t m_confirm;
    uint16_t m_newMax[2];
    uint16_t m_current[2];
    uint16_t m_peak[2];
    int m_blink;
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
    TCL_GUN_ACCEL_CHECK_ITEM m_gauges;
    int m_player;
    int m_wait;
};

// Puts one player's maxima back to the defaults after TEST.
class TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU : public TCL_MENU {
public:
    explicit TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU(int player);
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

private:
    int m_state;
    uint8_t m_pending;
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
    int m_player;
};

// "CONTROLLER SPEED SETTING": links to the speed pages; the cursor starts on
// EXIT at every entry. No menu of the test mode opens it.
class TCL_GUN_ACCEL_SETTING_MENU : public TCL_MENU {
public:
    TCL_GUN_ACCEL_SETTING_MENU();
    void OnEnter() override;
    void OnExit() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

private:
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
    TCL_ITEM m_blank;
    TCL_GUN_ACCEL_CHECK_MENU m_checkMenu;
    TCL_GUN_ACCEL_ADJUSTMENT_MENU m_adjustMenu1;
    TCL_GUN_ACCEL_ADJUSTMENT_MENU m_adjustMenu2;
    TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU m_defaultMenu1;
    TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU m_defaultMenu2;
    TCL_LINK_ITEM m_checkLink;
    TCL_LINK_ITEM m_adjustLink1;
    TCL_LINK_ITEM m_adjustLink2;
    TCL_LINK_ITEM m_defaultLink1;
    TCL_LINK_ITEM m_defaultLink2;
    TCL_LINK_ITEM m_exit;
};
