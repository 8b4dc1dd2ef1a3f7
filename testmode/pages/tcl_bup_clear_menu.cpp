/*
 * Asks for confirmation, then wipes the credit and game records once. Deciding YES merely sets a
 * flag in the item; the menu's next OnTick sees it, sets m_done and does the work, after which
 * OnRender shows the completion text instead of the choices. OnEnter resets both flags, so the
 * page can be used again.
 */
#include "testmode/pages/tcl_bup_clear_menu.h"

#include "cabinet/platform/am_credit.h"
#include "game/app/config_mgr.h"
#include "system/iz_error.h"
#include "testmode/tcl/tcl_data.h"
#include "testmode/tcl/tcl_test.h"

TCL_BUP_CLEAR_ITEM::TCL_BUP_CLEAR_ITEM(const char* caption) : TCL_CURSOR_ITEM(caption), m_decided(0) {}

int TCL_BUP_CLEAR_ITEM::OnTick(unsigned int flags)
{
    if (m_decided)
        return 0;
    return TCL_CURSOR_ITEM::OnTick(flags);
}

void TCL_BUP_CLEAR_ITEM::OnDecide() { m_decided = 1; }

void TCL_BUP_CLEAR_ITEM::OnPrevious()
{
    if (!m_decided)
        TCL_CURSOR_ITEM::OnPrevious();
}

void TCL_BUP_CLEAR_ITEM::OnNext()
{
    if (!m_decided)
        TCL_CURSOR_ITEM::OnNext();
}

TCL_BUP_CLEAR_MENU::TCL_BUP_CLEAR_MENU()
    : m_done(0),
      m_second(0),
      m_title("BACKUP DATA CLEAR"),
      m_guide("", 0),
      m_clear("YES (CLEAR)"),
      m_cancel("NO (CANCEL)", nullptr)
{
    AddItem(&m_title);
    AddItem(&m_guide);
    AddItem(&m_clear);
    AddItem(&m_cancel);
    SetCursor(-1);
}

void TCL_BUP_CLEAR_MENU::OnEnter()
{
    m_done = 0;
    m_second = 0;
    m_clear.SetDecided(0);
    SetCursor(-1);
}

int TCL_BUP_CLEAR_MENU::OnTick(unsigned int flags)
{
    if (m_done) {
        // The cursor is still on the locked YES item, so the NO link is decided directly to leave
        // the page.
        if (flags & TCL_FLAG_DECIDE)
            m_cancel.OnDecide();
    } else if (m_clear.GetDecided()) {
        m_done = 1;
        // Clearing comes before the copies below: the record has to receive the emptied credits
        // and bookkeeping, not the old ones. Without a backup record the credit service and the
        // game data are still cleared, and just the copying and Save are skipped.
        amCreditClear();
        AM_SYSDATAwH_BACKUP* backup = TCL_BACKUP_INFO::m_this ? TCL_BACKUP_INFO::m_this->GetRecord() : nullptr;
        amCreditIsModified(1);
        if (backup)
            amCreditLoadData(reinterpret_cast<AM_CREDIT_DATA*>(backup->credit));
        amCreditIsModified(2);
        if (backup) {
            amCreditLoadBookkeeping(backup->bookkeeping);
            TCL_BACKUP_INFO::m_this->Save();
        }
        IzLogPrint("Backup Cleared");
        if (pConfigMgr)
            pConfigMgr->ClearUserBackupData();
    }
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_BUP_CLEAR_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR at = m_title.OnRender(start);
    if (m_done) {
        if (TCL_DRAW::m_this)
            TCL_DRAW::m_this->DrawText(TCL_LOCATOR(start.x + 7, 12), "COMPLETED", TCL_COLOR_WHITE,
                                       TCL_TEXT_ALIGN_CENTER2, 0);
    } else {
        at = m_clear.OnRender(at);
        at = m_cancel.OnRender(at);
    }
    // Row 26 also serves when there is no configuration manager.
    at.y = pConfigMgr && pConfigMgr->aspectClass == 4 ? 20 : 26;
    if (m_done) {
        m_guide.SetCaption("PRESS TEST BUTTON TO EXIT");
    } else {
        if (TCL_DRAW::m_this)
            TCL_DRAW::m_this->DrawText(at, "SELECT WITH SERVICE BUTTON", TCL_COLOR_WHITE, TCL_TEXT_ALIGN_CENTER, 0);
        m_guide.SetCaption("AND PRESS TEST BUTTON");
    }
    return m_guide.OnRender(at);
}
