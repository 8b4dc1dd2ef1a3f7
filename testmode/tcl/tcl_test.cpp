/*
 * Builds one flag word per tick from the raw buttons and pending page changes, then hands it to
 * the top page only. Removal is spread over ticks: DeleteMenu records a request, the next OnTick
 * sends the exit flag and pops the page afterwards, and the tick after that tells the uncovered
 * page through the coexit flag. Pages are held by pointer and never deleted here.
 */
#include "testmode/tcl/tcl_test.h"

#include <cstring>

#include "testmode/tcl/tcl_menu.h"

enum { DELETE_IDLE = 0, DELETE_REQUESTED = 1, DELETE_RUNNING = 2 };

TCL_TEST::TCL_TEST()
    : m_repeatDelay(60),
      m_repeatInterval(6),
      m_previousFlags(0),
      m_deleteState(DELETE_IDLE),
      m_added(0),
      m_removed(0),
      m_count(0),
      m_firstTick(1)
{
    memset(m_holdCount, 0, sizeof m_holdCount);
    memset(m_stack, 0, sizeof m_stack);
}

TCL_TEST::~TCL_TEST() {}

int TCL_TEST::OnTick(unsigned int raw)
{
    uint32_t held = raw & TCL_FLAG_HELD_MASK;
    uint32_t flags;
    // Buttons already down at the first tick count as held, not as pressed.
    if (m_firstTick) {
        m_firstTick = 0;
        flags = held;
    } else {
        uint32_t pressed = held & ~(m_previousFlags & TCL_FLAG_HELD_MASK);
        flags = held | (pressed << 8);
    }

    for (int i = 0; i < 8; i++) {
        if (flags & (1u << i)) {
            // A counter at its top continues at the same repeat phase.
            if (m_holdCount[i] == 255)
                m_holdCount[i] = (uint8_t)(m_repeatDelay + (255 - m_repeatDelay) % m_repeatInterval + 1);
            else
                m_holdCount[i]++;
        } else {
            m_holdCount[i] = 0;
        }
        int count = m_holdCount[i];
        // The bit is set on the press itself, then at hold counts 60, 66, 72 and so on.
        if ((flags & (1u << (8 + i))) ||
            (count >= m_repeatDelay && (count - m_repeatDelay) % m_repeatInterval == 0))
            flags |= 1u << (16 + i);
    }

    if (flags & (TCL_FLAG_PRESS_SERVICE | TCL_FLAG_PRESS_DOWN))
        flags |= TCL_FLAG_NEXT;
    if (flags & TCL_FLAG_PRESS_UP)
        flags |= TCL_FLAG_PREVIOUS;

    if (m_removed) {
        m_removed = 0;
        flags |= TCL_FLAG_COEXIT;
    }
    if (m_added) {
        m_added = 0;
        flags |= TCL_FLAG_ENTER;
    }
    if (m_deleteState == DELETE_REQUESTED) {
        m_deleteState = DELETE_RUNNING;
        flags |= TCL_FLAG_EXIT;
    }

    if (m_count > 0)
        m_stack[m_count - 1]->OnTick(flags);
    // The pop waits until the page has ticked, so the page receives its exit flag while still on
    // the stack.
    if (m_deleteState == DELETE_RUNNING)
        DeleteMenuPost();

    m_previousFlags = flags;
    return m_count;
}

TCL_LOCATOR TCL_TEST::OnRender(const TCL_LOCATOR& start)
{
    if (m_count == 0)
        return start;
    return m_stack[m_count - 1]->OnRender(start);
}

int TCL_TEST::AddMenu(TCL_MENU* page)
{
    if (!page || m_count >= TCL_TEST_MAX_MENU)
        return -1;
    page->m_parentTest = this;
    m_stack[m_count] = page;
    // The enter flag goes out on the next tick, to whichever page is then on top.
    m_added = 1;
    return m_count++;
}

void TCL_TEST::DeleteMenu()
{
    // Only a request, so an item can call this during its own page's tick without the page leaving
    // the stack under it.
    m_deleteState = DELETE_REQUESTED;
}

void TCL_TEST::DeleteMenuPost()
{
    m_removed = 1;
    m_deleteState = DELETE_IDLE;
    if (m_count > 0)
        m_stack[--m_count] = nullptr;
}
