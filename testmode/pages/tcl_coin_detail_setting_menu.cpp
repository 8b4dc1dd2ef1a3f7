/*
 * Edits the multipliers, bonus adder and coins per credit in the menu's own credit copy and
 * previews their effect. The rate items change bytes of that copy in place, and the two table
 * items compute from the same bytes at each render, so an edit shows at the next draw. The helpers
 * at the top also serve the parent page and settle zero rates, shared chutes and a missing bundle
 * in one place. OnEnter loads the copy from the bundle's buffer; OnExit derives the mode flags,
 * writes the buffer and saves, but only after a change.
 */
#include "testmode/pages/tcl_coin_detail_setting_menu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cabinet/platform/am_credit.h"
#include "testmode/tcl/tcl_data.h"

// The coin row is 43 characters long and gives each count 4 columns, with the first digit at index
// 9. BuildLines pads its own lines to match, so a change of spacing here needs one there.
const char tclTemplateTable_ShowRate[2][3][64] = {
    {"COIN CHUTE #1 OPERATION                    ", "COIN     1   2   3   4   5   6   7   8   9 ", "CREDIT"},
    {"COIN CHUTE #2 OPERATION                    ", "COIN     1   2   3   4   5   6   7   8   9 ", "CREDIT"},
};

void tclCreditRepairRates(AM_SYSDATAwH_CREDIT* record)
{
    uint8_t* bytes = tclCreditBytes(record);
    for (int offset : {TCL_CREDIT_MULTIPLIER1, TCL_CREDIT_MULTIPLIER2, TCL_CREDIT_COINS_PER_CREDIT})
        if (bytes[offset] == 0)
            bytes[offset] = 1;
}

int tclCreditShownChute(AM_SYSDATAwH_CREDIT* record, int chute)
{
    return chute == 1 && tclCreditBytes(record)[TCL_CREDIT_CHUTE_TYPE] == 1 ? 0 : chute;
}

AM_SYSDATAwH_CREDIT* tclCreditBuffer()
{
    return TCL_DATA::m_this ? TCL_DATA::m_this->m_creditConfig.GetRecord() : nullptr;
}

// Chute 2's lines are grey while both chutes share chute 1's numbers.
static int _tclCoinShownChute(TCL_ITEM* item, AM_SYSDATAwH_CREDIT* credit, int chute)
{
    if (chute == 1)
        item->SetDisabled(tclCreditBytes(credit)[TCL_CREDIT_CHUTE_TYPE] == 1);
    return tclCreditShownChute(credit, chute);
}

TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::TCL_COIN_DETAIL_SETTING_COINRATE_ITEM(const char* caption,
                                                                             AM_SYSDATAwH_CREDIT* credit, int chute)
    : TCL_CURSOR_ITEM(caption), m_credit(credit), m_chute(chute)
{
}

void TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::OnDecide()
{
    // Offsets 40 and 41 are adjacent, so adding the chute index selects its multiplier. This is
    // the chute's own byte, even when OnRender shows chute 1's number instead.
    uint8_t& multiplier = tclCreditBytes(m_credit)[TCL_CREDIT_MULTIPLIER1 + m_chute];
    multiplier = multiplier + 1 > 9 ? 1 : multiplier + 1;
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::OnRender(const TCL_LOCATOR& position)
{
    int shown = _tclCoinShownChute(this, m_credit, m_chute);
    if (!GetVisible())
        return position;
    TCL_LOCATOR next = TCL_ITEM::OnRender(position);
    char line[TCL_TEXT_SIZE];
    snprintf(line, sizeof line, "    1 COIN COUNT AS %d COIN(S)",
             tclCreditBytes(m_credit)[TCL_CREDIT_MULTIPLIER1 + shown]);
    _Draw(next, line, _TextColour(), GetCaptionAlign(), 0);
    next.Move(0, 1);
    return next;
}

TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM(AM_SYSDATAwH_CREDIT* credit)
    : TCL_CURSOR_ITEM(" "), m_credit(credit)
{
}

void TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::OnDecide()
{
    uint8_t& adder = tclCreditBytes(m_credit)[TCL_CREDIT_BONUS_ADDER];
    // A bonus on every single coin is not offered: 0 jumps to 2, and BuildLines ignores an adder
    // of 1. From 9 the sum 10 exceeds the limit and gives 0.
    adder = adder == 0 ? 2 : adder + 1 > 9 ? 0 : adder + 1;
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::OnRender(const TCL_LOCATOR& position)
{
    int adder = tclCreditBytes(m_credit)[TCL_CREDIT_BONUS_ADDER];
    char caption[TCL_TEXT_SIZE];
    if (adder)
        snprintf(caption, sizeof caption, "BONUS ADDER       %d COINS GIVE", adder);
    else
        snprintf(caption, sizeof caption, "BONUS ADDER       NO BONUS ADDER");
    SetCaption(caption);
    if (!GetVisible())
        return position;
    TCL_LOCATOR next = TCL_ITEM::OnRender(position);
    if (adder)
        _Draw(next, "                    1 EXTRA COIN", _TextColour(), GetCaptionAlign(), 0);
    // The second row is taken even when no bonus line is drawn, so the items below keep their
    // places.
    next.Move(0, 1);
    return next;
}

TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM(AM_SYSDATAwH_CREDIT* credit)
    : TCL_CURSOR_ITEM(" "), m_credit(credit)
{
}

void TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::OnDecide()
{
    uint8_t& coins = tclCreditBytes(m_credit)[TCL_CREDIT_COINS_PER_CREDIT];
    coins = coins == 0 ? 1 : coins + 1 > 9 ? 1 : coins + 1;
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::OnRender(const TCL_LOCATOR& position)
{
    char caption[TCL_TEXT_SIZE];
    snprintf(caption, sizeof caption, "COIN TO CREDIT    %d COIN(S) 1 CREDIT",
             tclCreditBytes(m_credit)[TCL_CREDIT_COINS_PER_CREDIT]);
    SetCaption(caption);
    return TCL_ITEM::OnRender(position);
}

TCL_COIN_DETAIL_SETTING_SHOW_RATE::TCL_COIN_DETAIL_SETTING_SHOW_RATE(AM_SYSDATAwH_CREDIT* credit, int chute)
    : TCL_ITEM(" "), m_credit(credit), m_chute(chute)
{
    printf("TCL_COIN_DETAIL_SETTING_SHOW_RATE - GetCoinInfo()\n");
}

// Both buffers must hold TCL_TEXT_SIZE characters. With multiplier 2, adder 4 and 3 coins per
// credit, 4 coins make 8 units plus 8 / 4 = 2 bonus units, 10 in all; 10 / 3 prints 3 in the
// credit line and the remainder prints 1/3 below it.
void TCL_COIN_DETAIL_SETTING_SHOW_RATE::BuildLines(char* credit, char* fraction)
{
    const uint8_t* bytes = tclCreditBytes(m_credit);
    int chute = tclCreditShownChute(m_credit, m_chute);
    int multiplier = bytes[TCL_CREDIT_MULTIPLIER1 + chute];
    int adder = bytes[TCL_CREDIT_BONUS_ADDER];
    // A rate not yet repaired (drawn before the page's entry) counts as 1.
    int perCredit = bytes[TCL_CREDIT_COINS_PER_CREDIT] ? bytes[TCL_CREDIT_COINS_PER_CREDIT] : 1;
    snprintf(credit, TCL_TEXT_SIZE, "%s", tclTemplateTable_ShowRate[m_chute][2]);
    snprintf(fraction, TCL_TEXT_SIZE, "       ");
    for (int coins = 1; coins <= 9; coins++) {
        int units = multiplier * coins;
        // The test also keeps an adder of 0, meaning no bonus, out of the division.
        if (adder > 1)
            units += units / adder;
        size_t c = strlen(credit), f = strlen(fraction);
        snprintf(credit + c, TCL_TEXT_SIZE - c, "%4d", units / perCredit);
        // A fraction of single digits fills exactly 4 characters, like the blank used for whole
        // credits, which keeps the columns aligned.
        if (units % perCredit)
            snprintf(fraction + f, TCL_TEXT_SIZE - f, " %d/%d", units % perCredit, perCredit);
        else
            snprintf(fraction + f, TCL_TEXT_SIZE - f, "    ");
    }
    // The closing space makes 6 + 9 * 4 + 1 = 43 characters, as long as the coin and fraction
    // lines; centring would otherwise shift the columns against each other.
    size_t c = strlen(credit);
    snprintf(credit + c, TCL_TEXT_SIZE - c, " ");
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_SHOW_RATE::OnRender(const TCL_LOCATOR& position)
{
    // Called just for the disabled state; BuildLines works out the chute itself.
    _tclCoinShownChute(this, m_credit, m_chute);
    if (!GetVisible())
        return position;
    char credit[TCL_TEXT_SIZE], fraction[TCL_TEXT_SIZE];
    BuildLines(credit, fraction);
    const char* lines[4] = {tclTemplateTable_ShowRate[m_chute][0], tclTemplateTable_ShowRate[m_chute][1], credit,
                            fraction};
    TCL_LOCATOR at(position.x, position.y + 1);
    for (const char* line : lines) {
        _Draw(at, line, _TextColour(), TCL_TEXT_ALIGN_CENTER, 0);
        at.Move(0, 1);
    }
    return at;
}

TCL_COIN_DETAIL_SETTING_MENU::TCL_COIN_DETAIL_SETTING_MENU()
    : m_title("COIN ASSIGNMENTS", "DETAIL SETTING"),
      m_rate1("COIN CHUTE #1 MULTIPLIER", &m_credit, 0),
      m_rate2("COIN CHUTE #2 MULTIPLIER", &m_credit, 1),
      m_bonus(&m_credit),
      m_creditRate(&m_credit),
      m_exit("EXIT", nullptr),
      m_show1(&m_credit, 0),
      m_show2(&m_credit, 1),
      m_guide("SELECT WITH SERVICE AND PRESS TEST", 0)
{
    // The items already point at m_credit, so it is cleared here and refilled in OnEnter without
    // ever moving.
    memset(&m_credit, 0, sizeof m_credit);
    tclCreditRepairRates(&m_credit);
    AddItem(&m_title);
    AddItem(&m_rate1);
    AddItem(&m_rate2);
    AddItem(&m_bonus);
    AddItem(&m_creditRate);
    AddItem(&m_exit);
    AddItem(&m_show1);
    AddItem(&m_show2);
    AddItem(&m_guide);
    SetCursor(-1);
}

int TCL_COIN_DETAIL_SETTING_MENU::_AnyChanged()
{
    return m_rate1.GetChanged() || m_rate2.GetChanged() || m_bonus.GetChanged() || m_creditRate.GetChanged();
}

void TCL_COIN_DETAIL_SETTING_MENU::OnEnter()
{
    printf("TCL_COIN_DETAIL_SETTING_MENU::OnEnter\n");
    if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
        m_credit = *buffer;
    tclCreditRepairRates(&m_credit);
    m_rate1.SetChanged(0);
    m_rate2.SetChanged(0);
    m_bonus.SetChanged(0);
    m_creditRate.SetChanged(0);
}

void TCL_COIN_DETAIL_SETTING_MENU::OnExit()
{
    printf("TCL_COIN_DETAIL_SETTING_MENU::OnExit\n");
    // An unchanged visit leaves the buffer alone, and the parent's OnCoExit then finds it equal to
    // its own copy.
    if (!_AnyChanged())
        return;
    uint8_t* bytes = tclCreditBytes(&m_credit);
    bytes[TCL_CREDIT_FREE_PLAY] = 0;
    // The parent page reads this flag: 1 lets it show and step the rate, 0 makes it show DETAIL
    // SETTING.
    bytes[TCL_CREDIT_SIMPLE_RATE] = amCreditIsPresetConfig(m_credit.config) ? 1 : 0;
    if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
        *buffer = m_credit;
    printf("TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting\n");
    if (TCL_CREDIT_CONFIG::m_this)
        TCL_CREDIT_CONFIG::m_this->Save();
}
