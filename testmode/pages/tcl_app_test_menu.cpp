/*
 * Wires the test pages held as members to their links and draws the result. The order given by
 * GetLink drives both the constructor, which registers the links, and OnRender, which stacks them,
 * so selection order and screen order agree. Each drawn item returns the position for the next
 * one.
 */
#include "testmode/pages/tcl_app_test_menu.h"

#include "testmode/pages/tcl_game_page.h"

TCL_APP_TEST_MENU::TCL_APP_TEST_MENU()
    : m_title("GAME TEST MODE"),
      m_systemInformationLink("SYSTEM INFORMATION            ", &m_systemInformation),
      m_storageInformationLink("STORAGE INFORMATION           ", &m_storageInformation),
      m_monitorTestLink("MONITOR TEST                  ", &m_monitorTest),
      m_coinAssignmentsLink("COIN ASSIGNMENTS              ", &m_coinAssignments),
      m_clockSettingLink("CLOCK SETTING                 ", &m_clockSetting),
      m_networkSettingLink("NETWORK SETTING               ", &m_networkSetting),
      m_inputTestLink("INPUT TEST                    ", &m_inputTest),
      m_outputTestLink("OUTPUT TEST                   ", &m_outputTest),
      m_gameAssignmentsLink("GAME ASSIGNMENTS              ", &m_gameAssignments),
      m_gunSettingLink("CONTROLLER CALIBRATION SETTING", &m_gunSetting),
      m_bookkeepingLink("BOOKKEEPING                   ", &m_bookkeeping),
      m_backupClearLink("BACKUP DATA CLEAR             ", &m_backupClear),
      m_exitLink("EXIT                          ", nullptr),
      m_guide("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON", 0)
{
    AddItem(&m_title);
    for (int k = 0; k < LINK_COUNT; k++)
        AddItem(GetLink(k));
    AddItem(&m_guide);
    SetCursor(0);
}

TCL_LINK_ITEM* TCL_APP_TEST_MENU::GetLink(int k)
{
    // The array takes its size from the list, not from LINK_COUNT: a new link needs both changed,
    // or the range check below would let an index past the end through or hide the last link.
    TCL_LINK_ITEM* const links[] = {
        &m_systemInformationLink, &m_storageInformationLink, &m_monitorTestLink,  &m_coinAssignmentsLink,
        &m_clockSettingLink,      &m_networkSettingLink,    &m_inputTestLink,          &m_outputTestLink,   &m_gameAssignmentsLink,
        &m_gunSettingLink,        &m_bookkeepingLink,        &m_backupClearLink,  &m_exitLink,
    };
    return k >= 0 && k < LINK_COUNT ? links[k] : nullptr;
}

void TCL_APP_TEST_MENU::OnEnter() {}
void TCL_APP_TEST_MENU::OnCoExit() {}

TCL_LOCATOR TCL_APP_TEST_MENU::OnRender(const TCL_LOCATOR& position)
{
    TCL_LOCATOR at = m_title.OnRender(position);
    for (int k = 0; k < LINK_COUNT; k++)
        at = GetLink(k)->OnRender(at);
    // Only the row is replaced; the column comes from the last link, so the guide stays put when
    // links are added.
    at.y = TclGameGuideRow();
    return m_guide.OnRender(at);
}
