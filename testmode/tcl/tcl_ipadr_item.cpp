/*
 * Lets an operator change a four-octet address one decimal digit at a time. OnTick keeps m_work
 * equal to the stored address while idle and turns key flags into OnDecide, OnCursorLR and
 * OnCursorUD calls. During editing those calls touch only m_work and m_position, and the stored
 * address changes only when decide falls on SET. GetCaption formats m_work into the two text lines
 * that OnRender then draws.
 */
#include "testmode/tcl/tcl_ipadr_item.h"

#include <cstdio>
#include <cstring>

#include "testmode/tcl/tcl_test.h"

TCL_IPADR_ITEM::TCL_IPADR_ITEM(const char* caption, const uint8_t* autoAddress, const int* state, uint32_t* address)
    : TCL_CURSOR_ITEM(caption),
      m_editing(0),
      m_position(POSITION_CANCEL),
      m_autoAddress(autoAddress),
      m_state(state),
      m_address(address)
{
    memset(m_work, 0, sizeof m_work);
    if (m_address)
        memcpy(m_work, m_address, sizeof m_work);
    m_addressLine[0] = '\0';
    m_markLine[0] = '\0';
}

int TCL_IPADR_ITEM::OnTick(unsigned int flags)
{
    // Idle refreshes pick up changes made to the address elsewhere; a refresh during editing would
    // wipe out the digits entered so far.
    if (!m_editing && m_address)
        memcpy(m_work, m_address, sizeof m_work);
    m_hasCursor = (flags & TCL_FLAG_CURSOR) != 0;
    if (!m_hasCursor)
        return 0;
    // Decide comes before the direction keys, so it also settles whether this tick's keys edit the
    // address or move between items.
    if (flags & TCL_FLAG_DECIDE)
        OnDecide();
    if (m_editing) {
        if (flags & TCL_FLAG_PRESS_UP)
            OnCursorUD(1);
        else if (flags & TCL_FLAG_PRESS_DOWN)
            OnCursorUD(-1);
        else if (flags & TCL_FLAG_PRESS_LEFT)
            OnCursorLR(-1);
        else if (flags & TCL_FLAG_PRESS_RIGHT)
            OnCursorLR(1);
        else if (flags & TCL_FLAG_REPEAT_SERVICE)
            OnCursorLR(1);
    } else {
        if (flags & TCL_FLAG_PREVIOUS)
            OnPrevious();
        else if (flags & TCL_FLAG_NEXT)
            OnNext();
    }
    return 0;
}

void TCL_IPADR_ITEM::OnDecide()
{
    if (!m_address)
        return;
    if (!m_editing) {
        m_editing = 1;
        // Editing opens on CANCEL, so a second decide leaves without storing anything.
        m_position = POSITION_CANCEL;
        memcpy(m_work, m_address, sizeof m_work);
    } else if (m_position == POSITION_SET) {
        memcpy(m_address, m_work, sizeof m_work);
        m_editing = 0;
        SetChanged(1);
    } else if (m_position == POSITION_CANCEL) {
        m_editing = 0;
        memcpy(m_work, m_address, sizeof m_work);
    } else {
        // On a digit, decide raises it as the up key does.
        OnCursorUD(1);
    }
}

void TCL_IPADR_ITEM::OnCursorLR(int d)
{
    // The fourteen positions form a ring: left from 0 goes to CANCEL (13), and right from 13 goes
    // to 0.
    if (d < 0)
        m_position = m_position == 0 ? POSITION_CANCEL : m_position - 1;
    else if (d > 0)
        m_position = m_position == POSITION_CANCEL ? 0 : m_position + 1;
}

void TCL_IPADR_ITEM::OnCursorUD(int d)
{
    if (m_position >= POSITION_SET || d == 0)
        return;
    // Position 7 gives octet 2 and digit 1, the tens of the third octet.
    uint8_t& octet = m_work[m_position / 3];
    int digit = m_position % 3;
    octet = d < 0 ? DecrementIpAdr(octet, digit) : IncrementIpAdr(octet, digit);
}

static void _tclSplit(int value, int* digits)
{
    digits[0] = value / 100;
    digits[1] = value / 10 % 10;
    digits[2] = value % 10;
}

static int _tclJoin(const int* digits)
{
    return digits[0] * 100 + digits[1] * 10 + digits[2];
}

unsigned char TCL_IPADR_ITEM::IncrementIpAdr(unsigned char value, int digit)
{
    if (digit < 0 || digit > 2)
        return value;
    int digits[3];
    _tclSplit(value, digits);
    digits[digit] = digits[digit] == 9 ? 0 : digits[digit] + 1;
    // No carry reaches the other digits. Raising the hundreds of 250 gives 350, which is too
    // large, so the digit restarts at 0 and the result is 50.
    if (_tclJoin(digits) >= 256)
        digits[digit] = 0;
    return (unsigned char)_tclJoin(digits);
}

unsigned char TCL_IPADR_ITEM::DecrementIpAdr(unsigned char value, int digit)
{
    if (digit < 0 || digit > 2)
        return value;
    int digits[3];
    _tclSplit(value, digits);
    digits[digit] = digits[digit] == 0 ? 9 : digits[digit] - 1;
    // A 0 wraps to the highest digit that still fits. Lowering the hundreds of 56 tries 956 and
    // walks down to 156, since 256 is still too large.
    while (_tclJoin(digits) > 255 && digits[digit] > 0)
        digits[digit]--;
    return (unsigned char)_tclJoin(digits);
}

int TCL_IPADR_ITEM::GetDisabled()
{
    return (m_autoAddress && *m_autoAddress) || TCL_CURSOR_ITEM::GetDisabled();
}

const char* TCL_IPADR_ITEM::GetCaption()
{
    int state = m_state ? *m_state : 0;
    bool automatic = m_autoAddress && *m_autoAddress;
    // Dashes replace the digits only when addressing is automatic and the state is 2 or 3; a null
    // state pointer counts as 0.
    if (!automatic || (state != 2 && state != 3))
        snprintf(m_addressLine, sizeof m_addressLine, "    %3d.%3d.%3d.%3d %s %s", m_work[0], m_work[1], m_work[2],
                 m_work[3], m_editing ? "SET" : "   ", m_editing ? "CANCEL" : "      ");
    else
        snprintf(m_addressLine, sizeof m_addressLine, "    ---.---.---.--- %s %s", "   ", "      ");

    m_markLine[0] = '\0';
    if (m_editing) {
        // A tab, 30 blanks and a tab: the whole mark blinks. Index 1 + c is
        // display column c once the leading tab is dropped.
        char* mark = m_markLine;
        mark[0] = '\t';
        memset(mark + 1, ' ', 30);
        mark[31] = '\t';
        mark[32] = '\0';
        // Digits start at column 4, and each finished octet adds one column for its dot: position
        // 3 lands on column 8.
        if (m_position < POSITION_SET)
            mark[1 + 4 + m_position + m_position / 3] = '_';
        else if (m_position == POSITION_SET)
            memset(mark + 1 + 20, '_', 3);
        else
            memset(mark + 1 + 24, '_', 6);
    }
    return TCL_CURSOR_ITEM::GetCaption();
}

TCL_LOCATOR TCL_IPADR_ITEM::OnRender(const TCL_LOCATOR& position)
{
    if (!GetVisible())
        return position;
    // The base render calls GetCaption, which rebuilds both lines, so it must run before they are
    // drawn.
    TCL_LOCATOR line = TCL_ITEM::OnRender(position);
    unsigned int colour = _TextColour();
    _Draw(line, m_addressLine, colour, GetCaptionAlign(), 0);
    if (m_editing)
        _Draw(line, m_markLine, colour, GetCaptionAlign(), TCL_DRAW_OPTION_LOWER);
    return TCL_LOCATOR(line.x, line.y + 1);
}
