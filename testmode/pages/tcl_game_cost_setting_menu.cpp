/*
 * Lets the operator edit the eight game costs on a private copy of the credit settings. OnEnter
 * copies the shared credit buffer into m_credit and captions the lines from the "GBID" element;
 * the integer items are bound to bytes of that copy. OnExit copies it back and saves only if a
 * line reports a change, so the shared buffer keeps its old values while the page is open.
 */
#include "testmode/pages/tcl_game_cost_setting_menu.h"

#include <cstdio>
#include <cstring>

#include "cabinet/platform/am_chunk_data.h"
#include "testmode/pages/tcl_coin_detail_setting_menu.h"
#include "testmode/tcl/tcl_data.h"
#include "varenholt/sysroot/vh_sysroot.h"

static const char* const DEFAULT_CAPTIONS[TCL_GAME_COST_COUNT] = {
    "%d CREDIT(S) AS COST1", "%d CREDIT(S) AS COST2", "%d CREDIT(S) AS COST3", "%d CREDIT(S) AS COST4",
    "%d CREDIT(S) AS COST5", "%d CREDIT(S) AS COST6", "%d CREDIT(S) AS COST7", "%d CREDIT(S) AS COST8",
};

TCL_GAME_COST_SETTING_MENU::TCL_GAME_COST_SETTING_MENU()
    : m_title("COIN ASSIGNMENTS", "GAME COST SETTING"),
      m_cost{
          {DEFAULT_CAPTIONS[0], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 0, 1, 9},
          {DEFAULT_CAPTIONS[1], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 1, 1, 9},
          {DEFAULT_CAPTIONS[2], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 2, 1, 9},
          {DEFAULT_CAPTIONS[3], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 3, 1, 9},
          {DEFAULT_CAPTIONS[4], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 4, 1, 9},
          {DEFAULT_CAPTIONS[5], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 5, 1, 9},
          {DEFAULT_CAPTIONS[6], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 6, 1, 9},
          {DEFAULT_CAPTIONS[7], tclCreditBytes(&m_credit) + TCL_CREDIT_COST1 + 7, 1, 9},
      },
      m_exit("EXIT", nullptr),
      m_guide("SELECT WITH SERVICE AND PRESS TEST", 0)
{
    // The items already hold addresses inside m_credit, so it may be cleared or overwritten but
    // not moved.
    memset(&m_credit, 0, sizeof m_credit);
    memset(m_names, 0, sizeof m_names);
    AddItem(&m_title);
    for (TCL_INTEGER_ITEM& cost : m_cost)
        AddItem(&cost);
    AddItem(&m_exit);
    AddItem(&m_guide);
    SetCursor(-1);
}

void TCL_GAME_COST_SETTING_MENU::OnEnter()
{
    printf("TCL_GAME_COST_SETTING_MENU::OnEnter\n");
    if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
        m_credit = *buffer;
    // Clearing the changed flags makes OnExit count edits of this visit only; lines hidden by an
    // earlier visit are shown again before the names are read.
    for (TCL_INTEGER_ITEM& cost : m_cost) {
        cost.SetChanged(0);
        cost.SetVisible(1);
    }

    // A short element leaves the names it does not reach empty.
    memset(m_names, 0, sizeof m_names);
    // Passed in as the room in m_names and tested afterwards as the length delivered.
    uint32_t size = sizeof m_names;
    std::string path = vhSysPath(TCL_BOOT_CHUNK_FILE);
    int result = amChunkDataGet(path.c_str(), "GBID", m_names, &size);
    bool named = result == 0 && size != 0;
    for (int k = 0; k < TCL_GAME_COST_COUNT; k++) {
        if (!named) {
            m_cost[k].SetCaption(DEFAULT_CAPTIONS[k]);
            continue;
        }
        // For k = 2 the name starts at 256 + 32 * 2 = 320; the last one, k = 7, starts at 480 and
        // ends exactly at the buffer's 512 bytes.
        const char* name = m_names + TCL_GAME_COST_NAMES + TCL_GAME_COST_NAME_SIZE * k;
        // A name may fill all 32 bytes without a terminator, hence the bounded length.
        size_t length = strnlen(name, TCL_GAME_COST_NAME_SIZE);
        if (length == 0) {
            m_cost[k].SetVisible(0);
            continue;
        }
        // The caption is a value format: a percent sign of the name is
        // doubled so that it shows as itself.
        char caption[TCL_TEXT_SIZE] = "%d ";
        size_t at = strlen(caption);
        // One name character can take two places, and the terminator needs one more: "50%" becomes
        // "%d 50%%". A name too long for the caption is cut.
        for (size_t i = 0; i < length && at + 2 < sizeof caption; i++) {
            if (name[i] == '%')
                caption[at++] = '%';
            caption[at++] = name[i];
        }
        caption[at] = '\0';
        m_cost[k].SetCaption(caption);
    }
}

void TCL_GAME_COST_SETTING_MENU::OnExit()
{
    printf("TCL_GAME_COST_SETTING_MENU::OnExit\n");
    int changed = 0;
    for (TCL_INTEGER_ITEM& cost : m_cost)
        changed |= cost.GetChanged();
    if (!changed)
        return;
    // The buffer is updated before Save is called, and the whole record is copied, not just the
    // cost bytes.
    if (AM_SYSDATAwH_CREDIT* buffer = tclCreditBuffer())
        *buffer = m_credit;
    printf("TCL_GAME_COST_SETTING_MENU::OnExit save setting\n");
    if (TCL_CREDIT_CONFIG::m_this)
        TCL_CREDIT_CONFIG::m_this->Save();
}
