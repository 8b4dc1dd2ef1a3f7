/*
 * Shows the running clock and lets its fields be stepped one at a time. Each tick first refills
 * the calendar bytes from the system clock, then lets the items act on them, so a step starts from
 * the current time. A step sets the system clock at once through the date command; the hardware
 * clock follows when the page is left or destroyed.
 */
#include "testmode/tcl/tcl_clock_setting_menu.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "testmode/tcl/tcl_test.h"
#include "varenholt/sysroot/vh_sysroot.h"

// In the order of tm_wday, where 0 is Sunday.
static const char* const DAY_NAMES[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

static void _tclLocalNow(struct tm* out)
{
    time_t now = vhSysTime();
    localtime_r(&now, out);
}

// Fixed commands run from argument vectors, without a shell.
static void _tclCopyToHardwareClock()
{
    // Copies the system time to the hardware clock, which keeps it while the power is off.
    const char* const argv[] = {"hwclock", "--systohc", nullptr};
    vhSysRun(argv, nullptr);
}

static bool _tclLeapYear(int year)
{
    // 2024 and 2000 are leap years, 2100 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

TCL_CLOCK_SETTING_INTEGER_ITEM::TCL_CLOCK_SETTING_INTEGER_ITEM(const char* caption, uint8_t* value, int minimum,
                                                               int maximum, TCL_CALENDAR_TIME*)
    : TCL_INTEGER_ITEM(caption, value, minimum, maximum)
{
}

// Holding TEST keeps stepping: the decide is TEST's press-or-repeat.
int TCL_CLOCK_SETTING_INTEGER_ITEM::OnTick(unsigned int flags)
{
    return _CursorTick(flags, TCL_FLAG_REPEAT_TEST);
}

void TCL_CLOCK_SETTING_INTEGER_ITEM::IncrementValue()
{
    // The fields not being stepped come from the clock itself, since date needs a complete date
    // and time.
    struct tm now;
    _tclLocalNow(&now);
    int year = now.tm_year + 1900;
    int month = now.tm_mon + 1;
    int day = now.tm_mday;
    int hour = now.tm_hour;
    int minute = now.tm_min;
    int second = now.tm_sec;

    TCL_INTEGER_ITEM::IncrementValue();
    int value = GetValue();
    // The caption decides which field the stepped value replaces. A year value of 37 gives 2037
    // and 38 or more gives 2000, staying below the 2038 limit of a 32-bit time_t. Stepping the
    // seconds sets them to 0 whatever the value.
    if (strstr(m_caption, "YEAR"))
        year = value < 38 ? 2000 + value : 2000;
    else if (strstr(m_caption, "MONTH"))
        month = value;
    else if (strstr(m_caption, "DAY"))
        day = value;
    else if (strstr(m_caption, "HOUR"))
        hour = value;
    else if (strstr(m_caption, "MINUTE"))
        minute = value;
    else if (strstr(m_caption, "SECOND"))
        second = 0;

    // A day the month lacks becomes 1: stepping the month from January 31 gives February 1, and
    // stepping the year from February 29, 2024 gives February 1, 2025.
    if (month == 2) {
        if (day > (_tclLeapYear(year) ? 29 : 28))
            day = 1;
    } else if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) {
        day = 1;
    }

    char when[64];
    // Fields are not padded, as in "2024.2.9-13:5:0".
    snprintf(when, sizeof when, "%d.%d.%d-%d:%d:%d", year, month, day, hour, minute, second);
    const char* const argv[] = {"date", "-s", when, nullptr};
    vhSysRun(argv, nullptr);
}

TCL_CLOCK_SETTING_MENU::TCL_CLOCK_SETTING_MENU()
    : m_title("CLOCK SETTING"),
      m_date("", m_dateLine),
      m_year("YEAR", &m_calendar.year, 0, 50, &m_calendar),
      m_month("MONTH", &m_calendar.month, 1, 12, &m_calendar),
      m_day("DAY", &m_calendar.day, 1, 31, &m_calendar),
      m_hour("HOUR", &m_calendar.hour, 0, 23, &m_calendar),
      m_minute("MINUTE", &m_calendar.minute, 0, 59, &m_calendar),
      m_second("SECOND", &m_calendar.second, 0, 59, &m_calendar),
      m_exit("EXIT", nullptr),
      m_guide("SELECT WITH SERVICE AND PRESS TEST", 0)
{
    memset(&m_calendar, 0, sizeof m_calendar);
    m_dateLine[0] = '\0';
    AddItem(&m_title);
    AddItem(&m_date);
    AddItem(&m_year);
    AddItem(&m_month);
    AddItem(&m_day);
    AddItem(&m_hour);
    AddItem(&m_minute);
    AddItem(&m_second);
    AddItem(&m_exit);
    AddItem(&m_guide);
    SetCursor(-1);
}

TCL_CLOCK_SETTING_MENU::~TCL_CLOCK_SETTING_MENU()
{
    _tclCopyToHardwareClock();
}

void TCL_CLOCK_SETTING_MENU::_Refresh()
{
    struct tm now;
    _tclLocalNow(&now);
    // tm_year counts from 1900, so 2024 is 124 and is stored as 24; tm_mon starts at 0.
    m_calendar.year = (uint8_t)(now.tm_year - 100);
    m_calendar.month = (uint8_t)(now.tm_mon + 1);
    m_calendar.day = (uint8_t)now.tm_mday;
    m_calendar.hour = (uint8_t)now.tm_hour;
    m_calendar.minute = (uint8_t)now.tm_min;
    m_calendar.second = (uint8_t)now.tm_sec;
    m_calendar.dayOfWeek = (uint8_t)now.tm_wday;
    snprintf(m_dateLine, sizeof m_dateLine, "%4d/%2d/%2d(%s) %02d:%02d:%02d", m_calendar.year + 2000,
             m_calendar.month, m_calendar.day, DAY_NAMES[m_calendar.dayOfWeek % 7], m_calendar.hour,
             m_calendar.minute, m_calendar.second);
}

int TCL_CLOCK_SETTING_MENU::OnTick(unsigned int flags)
{
    // Must come before the items tick, or a step would start from the previous tick's values.
    _Refresh();
    return TCL_MENU::OnTick(flags);
}

void TCL_CLOCK_SETTING_MENU::OnExit()
{
    _tclCopyToHardwareClock();
}
