/*
 * Edits the simple coin rates in m_credit, a private copy of the credit record that the toggles
 * and rate items point straight into. OnEnter fills the copy from the bundle's buffer, OnTick
 * writes it back before a sub-page opens, OnCoExit picks up what the sub-page left there and
 * OnExit returns it. This page saves the record only if an item's changed flag is set, so the
 * flags are cleared whenever the copy has just been loaded.
 */
#include "testmode/pages/tcl_coin_assignments_menu.h"

#include <cstdio>
#include <cstring>

#include "testmode/tcl/tcl_data.h"
#include "testmode/tcl/tcl_test.h"

TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::TCL_COIN_ASSIGNMENTS_COINRATE_ITEM(const char* caption,
                                                                       AM_SYSDATAwH_CREDIT* credit, int chute)
    : TCL_CURSOR_ITEM(caption), m_credit(credit), m_chute(chute)
{
}

void TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::OnDecide()
{
    uint8_t* b = tclCreditBytes(m_credit);
    // A zero simple-rate flag marks a detail setting, which the steps below cannot express, so it
    // restarts at 1 for 1 with the bonus off.
    if (b[TCL_CREDIT_SIMPLE_RATE] == 0 || b[TCL_CREDIT_FREE_PLAY] == 1) {
        b[TCL_CREDIT_SIMPLE_RATE] = 1;
        b[TCL_CREDIT_FREE_PLAY] = 0;
        b[TCL_CREDIT_MULTIPLIER1] = 1;
        b[TCL_CREDIT_MULTIPLIER2] = 1;
        b[TCL_CREDIT_BONUS_ADDER] = 0;
        b[TCL_CREDIT_COINS_PER_CREDIT] = 1;
    } else if (m_chute == 0) {
        // At most one side of chute 1's simple rate exceeds 1. From 5 coins for 1 credit, the
        // count reaches 6 and turns into 1 coin for 2 credits; from 1 coin for 5 credits, the
        // multiplier reaches 6 and turns into free play.
        if (b[TCL_CREDIT_MULTIPLIER1] == 1) {
            // Chute 2 falls back to 1 credit too, because both chutes share the coins per credit.
            b[TCL_CREDIT_MULTIPLIER2] = 1;
            b[TCL_CREDIT_COINS_PER_CREDIT]++;
            if (b[TCL_CREDIT_COINS_PER_CREDIT] > 5) {
                b[TCL_CREDIT_COINS_PER_CREDIT] = 1;
                b[TCL_CREDIT_MULTIPLIER1] = 2;
            }
        } else {
            b[TCL_CREDIT_MULTIPLIER1]++;
            if (b[TCL_CREDIT_MULTIPLIER1] > 5) {
                b[TCL_CREDIT_MULTIPLIER1] = 1;
                b[TCL_CREDIT_MULTIPLIER2] = 1;
                b[TCL_CREDIT_FREE_PLAY] = 1;
            }
        }
    } else if (b[TCL_CREDIT_COINS_PER_CREDIT] == 1) {
        b[TCL_CREDIT_MULTIPLIER2]++;
        if (b[TCL_CREDIT_MULTIPLIER2] > 5)
            b[TCL_CREDIT_MULTIPLIER2] = 1;
    }
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::OnRender(const TCL_LOCATOR& position)
{
    const uint8_t* b = tclCreditBytes(m_credit);
    if (m_chute == 1)
        SetDisabled(b[TCL_CREDIT_CHUTE_TYPE] == 1);
    int shown = tclCreditShownChute(m_credit, m_chute);
    if (!GetVisible())
        return position;
    TCL_LOCATOR next = TCL_ITEM::OnRender(position);
    char line[TCL_TEXT_SIZE];
    // Free play is tested first, since the simple-rate flag stays 1 when OnDecide turns free play
    // on.
    if (b[TCL_CREDIT_FREE_PLAY] == 1)
        snprintf(line, sizeof line, "    FREE PLAY");
    else if (b[TCL_CREDIT_SIMPLE_RATE])
        snprintf(line, sizeof line, "    %d COIN(S) COUNT AS %d CREDIT(S)", b[TCL_CREDIT_COINS_PER_CREDIT],
                 b[TCL_CREDIT_MULTIPLIER1 + shown]);
    else
        snprintf(line, sizeof line, "    DETAIL SETTING");
    _Draw(next, line, _TextColour(), GetCaptionAlign(), 0);
    next.Move(0, 1);
    return next;
}

TCL_COIN_ASSIGNMENTS_MENU::TCL_COIN_ASSIGNMENTS_MENU()
    : m_title("COIN ASSIGNMENTS", " "),
      m_chuteType("COIN CHUTE TYPE        ", tclCreditBytes(&m_credit) + TCL_CREDIT_CHUTE_TYPE,
                  tclTemplateTable_CommonIndivi),
      m_serviceType("SERVICE TYPE           ", tclCreditBytes(&m_credit) + TCL_CREDIT_SERVICE_TYPE,
                    tclTemplateTable_CommonIndivi),
      m_rate1("COIN CHUTE #1 COIN TO CREDIT RATE", &m_credit, 0),
      m_rate2("COIN CHUTE #2 COIN TO CREDIT RATE", &m_credit, 1),
      m_detailLink("DETAIL SETTING", &m_detailMenu),
      m_gameCostLink("GAME COST SETTING", &m_gameCostMenu),
      m_exit("EXIT", nullptr),
      m_guide("SELECT WITH SERVICE AND PRESS TEST", 0)
{
    memset(&m_credit, 0, sizeof m_credit);
    tclCreditRepairRates(&m_credit);
    AddItem(&m_title);
    AddItem(&m_chuteType);
    AddItem(&m_serviceType);
    AddItem(&m_rate1);
    AddItem(&m_rate2);
    m_detailLinkIndex = AddItem(&m_detailLink);
    m_gameCostLinkIndex = AddItem(&m_gameCostLink);
    AddItem(&m_exit);
    AddItem(&m_guide);
    SetCursor(-1);
}

void TCL_COIN_ASSIGNMENTS_MENU::_ClearChanged()
{
    m_chuteType.SetChanged(0);
    m_serviceType.SetChanged(0);
    m_rate1.SetChanged(0);
    m_rate2.SetChanged(0);
}

int TCL_COIN_ASSIGNMENTS_MENU::OnTick(unsigned int flags)
{
    int cursor = GetCursor();
    // Must run before the base tick: the sub-page loads its own copy from the buffer on entry, and
    // would otherwise miss edits made here and not yet stored.
    if ((flags & TCL_FLAG_DECIDE) && (cursor == m_detailLinkIndex || cursor == m_gameCostLinkIndex)) {
        printf("TCL_COIN_ASSIGNMENTS_MENU::OnTick Enter co-menu\n");
        if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
            *buffer = m_credit;
    }
    return TCL_MENU::OnTick(flags);
}

void TCL_COIN_ASSIGNMENTS_MENU::OnEnter()
{
    printf("TCL_COIN_ASSIGNMENTS_MENU::OnEnter\n");
    if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
        m_credit = *buffer;
    tclCreditRepairRates(&m_credit);
    _ClearChanged();
}

void TCL_COIN_ASSIGNMENTS_MENU::OnCoExit()
{
    AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer();
    // OnTick left the buffer equal to the copy, so a difference means the sub-page stored
    // something. When they are equal, the changed flags stay up and OnExit still saves earlier
    // edits.
    if (!buffer || memcmp(buffer, &m_credit, sizeof m_credit) == 0)
        return;
    printf("TCL_COIN_ASSIGNMENTS_MENU::OnCoExit changed setting\n");
    m_credit = *buffer;
    _ClearChanged();
}

void TCL_COIN_ASSIGNMENTS_MENU::OnExit()
{
    // Done even without a change, so rates repaired on entry reach the buffer; that alone does not
    // trigger a save.
    if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
        *buffer = m_credit;
    if (!(m_chuteType.GetChanged() || m_serviceType.GetChanged() || m_rate1.GetChanged() || m_rate2.GetChanged()))
        return;
    printf("TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting\n");
    if (TCL_CREDIT_CONFIG::m_this)
        TCL_CREDIT_CONFIG::m_this->Save();
}
