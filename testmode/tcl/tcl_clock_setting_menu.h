// The "CLOCK SETTING" page: shows the local date and time, steps one field
// of it per decide (setting the system clock at once) and copies the system
// time into the hardware clock on leaving.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_integer_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"

struct TCL_CALENDAR_TIME {
    uint8_t year;  // years since 2000
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t dayOfWeek;  // 0 Sunday
};
static_assert(sizeof(TCL_CALENDAR_TIME) == 7, "seven bytes");

// One field of the clock: decided (and repeated while TEST is held) it steps
// the field and sets the system clock to the local time with that field
// changed.
class TCL_CLOCK_SETTING_INTEGER_ITEM : public TCL_INTEGER_ITEM {
public:
    TCL_CLOCK_SETTING_INTEGER_ITEM(const char* caption, uint8_t* value, int minimum, int maximum,
                                   TCL_CALENDAR_TIME* calendar);

    int OnTick(unsigned int flags) override;
    void IncrementValue() override;
};

class TCL_CLOCK_SETTING_MENU : public TCL_MENU {
public:
    TCL_CLOCK_SETTING_MENU();
    // Copies the system time into the hardware clock once more.
    ~TCL_CLOCK_SETTING_MENU() override;

    // Refreshes the calendar and the date line from the local time, then
    // ticks the page.
    int OnTick(unsigned int flags) override;
    // Copies the system time into the hardware clock.
    void OnExit() override;

    const TCL_CALENDAR_TIME& GetCalendar() const { return m_calendar; }
    const char* GetDateLine() const { return m_dateLine; }

private:
    void _Refresh();

    TCL_CALENDAR_TIME m_calendar;
    char m_dateLine[64];
    TCL_TITLE_ITEM m_title;
    TCL_STRING_ITEM m_date;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_year;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_month;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_day;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_hour;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_minute;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_second;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};
