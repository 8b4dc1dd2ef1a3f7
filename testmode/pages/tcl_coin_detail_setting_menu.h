// The "DETAIL SETTING" sub-page of the coin assignments: the chute
// multipliers, the bonus adder, the coins per credit and, for each chute, a
// table of what one to nine coins give. It edits a copy of the credit record
// handed over through the data bundle and stores it only when left changed.
#pragma once
#include <cstdint>

#include "cabinet/platform/am_sysdata.h"
#include "testmode/tcl/tcl_cursor_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

// Byte offsets of the credit settings in the 64-byte credit record.
enum {
    TCL_CREDIT_CHUTE_TYPE = 35,
    TCL_CREDIT_SERVICE_TYPE = 36,
    TCL_CREDIT_SIMPLE_RATE = 38,
    TCL_CREDIT_FREE_PLAY = 39,
    TCL_CREDIT_MULTIPLIER1 = 40,
    TCL_CREDIT_MULTIPLIER2 = 41,
    TCL_CREDIT_BONUS_ADDER = 42,
    TCL_CREDIT_COINS_PER_CREDIT = 43,
    TCL_CREDIT_COST1 = 44,
    TCL_CREDIT_RECORD_SIZE = 64,
};

// The record's bytes, addressed by the offsets above.
inline uint8_t* tclCreditBytes(AM_SYSDATAwH_CREDIT* record) { return reinterpret_cast<uint8_t*>(record); }
// Multipliers and coins per credit of 0 become 1, so no rate divides by 0.
void tclCreditRepairRates(AM_SYSDATAwH_CREDIT* record);
// The chute whose numbers a chute's line shows: chute 2 (index 1) shows
// chute 1's while the chute type is "INDIVIDUAL".
int tclCreditShownChute(AM_SYSDATAwH_CREDIT* record, int chute);
// The data bundle's credit buffer, or null without a bundle.
AM_SYSDATAwH_CREDIT* tclCreditBuffer();

// The rate table texts per chute: header, coin line, credit line.
extern const char tclTemplateTable_ShowRate[2][3][64];

class TCL_COIN_DETAIL_SETTING_COINRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM(const char* caption, AM_SYSDATAwH_CREDIT* credit, int chute);
    // The chute's multiplier + 1, from 9 back to 1.
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual void OnEnter() {}

private:
    AM_SYSDATAwH_CREDIT* m_credit;
    int m_chute;
};

class TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM(AM_SYSDATAwH_CREDIT* credit);
    // 0, 2, 3 ... 9, 0.
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual void OnEnter() {}

private:
    AM_SYSDATAwH_CREDIT* m_credit;
};

class TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM(AM_SYSDATAwH_CREDIT* credit);
    // 1 ... 9, 1.
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual void OnEnter() {}

private:
    AM_SYSDATAwH_CREDIT* m_credit;
};

// What one to nine coins on a chute give, in credits and fractions.
class TCL_COIN_DETAIL_SETTING_SHOW_RATE : public TCL_ITEM {
public:
    TCL_COIN_DETAIL_SETTING_SHOW_RATE(AM_SYSDATAwH_CREDIT* credit, int chute);
    // An empty row, then header, coin, credit and fraction lines, centred.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

    // The credit and fraction lines for the chute's numbers as they stand.
    void BuildLines(char* credit, char* fraction);

private:
    AM_SYSDATAwH_CREDIT* m_credit;
    int m_chute;
};

class TCL_COIN_DETAIL_SETTING_MENU : public TCL_MENU {
public:
    TCL_COIN_DETAIL_SETTING_MENU();

    // Takes the bundle's credit buffer, repairs its rates and clears the
    // items' changed flags.
    void OnEnter() override;
    // Left changed: free play off, the simple-rate flag from the preset
    // judgement, the buffer updated and the record stored.
    void OnExit() override;

    AM_SYSDATAwH_CREDIT& GetCredit() { return m_credit; }

private:
    int _AnyChanged();

    AM_SYSDATAwH_CREDIT m_credit;
    TCL_TITLE_ITEM m_title;
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM m_rate1;
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM m_rate2;
    TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM m_bonus;
    TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM m_creditRate;
    TCL_LINK_ITEM m_exit;
    TCL_COIN_DETAIL_SETTING_SHOW_RATE m_show1;
    TCL_COIN_DETAIL_SETTING_SHOW_RATE m_show2;
    TCL_GUIDE_ITEM m_guide;
};
