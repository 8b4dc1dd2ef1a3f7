// An IPv4 address editor: shows the stored address under its label and,
// decided, edits a working copy digit by digit until "SET" stores it or
// "CANCEL" drops it. Grey and unselectable while automatic addressing is on.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_cursor_item.h"

class TCL_IPADR_ITEM : public TCL_CURSOR_ITEM {
public:
    // Edit positions: 0 to 11 the twelve digits, then "SET" and "CANCEL".
    enum { POSITION_SET = 12, POSITION_CANCEL = 13 };

    // address: the four octets in memory order; state: the DHCP status word.
    TCL_IPADR_ITEM(const char* caption, const uint8_t* autoAddress, const int* state, uint32_t* address);

    int OnTick(unsigned int flags) override;
    // The label, then the address line, and the mark line while editing: two rows.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    // Rebuilds the address and mark lines; returns the cursor caption.
    const char* GetCaption() override;
    int GetDisabled() override;
    void OnDecide() override;

    virtual void OnCursorUD(int d);
    virtual void OnCursorLR(int d);

    // The octet with one decimal digit (0 hundreds, 1 tens, 2 units) raised
    // or lowered, kept within 0 to 255.
    static unsigned char IncrementIpAdr(unsigned char value, int digit);
    static unsigned char DecrementIpAdr(unsigned char value, int digit);

    int IsEditing() const { return m_editing; }
    int GetPosition() const { return m_position; }
    const char* GetAddressLine() const { return m_addressLine; }
    const char* GetMarkLine() const { return m_markLine; }

protected:
    int m_editing;
    int m_position;
    const uint8_t* m_autoAddress;
    const int* m_state;
    uint32_t* m_address;
    uint8_t m_work[4];
    char m_addressLine[TCL_TEXT_SIZE];
    char m_markLine[TCL_TEXT_SIZE];
};
