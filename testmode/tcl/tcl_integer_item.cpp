/*
 * Shows and steps a byte owned by the caller, which must outlive the item. Deciding steps the
 * value and sets the changed flag; GetCaption puts the current value into the cursor item's
 * caption.
 */
#include "testmode/tcl/tcl_integer_item.h"

#include <cstdio>
#include <cstring>

// Understands only "%%" and "%d" with an optional width; any other "%" is copied as it stands.
// "%02d" with 7 gives a blank and "7", since the zero counts only as a width digit. out needs
// TCL_TEXT_SIZE bytes, and longer results are cut.
void tclFormatValue(char* out, const char* format, int value)
{
    size_t used = 0;
    const size_t room = TCL_TEXT_SIZE - 1;
    for (const char* p = format; *p && used < room;) {
        if (p[0] == '%' && p[1] == '%') {
            out[used++] = '%';
            p += 2;
            continue;
        }
        if (p[0] == '%') {
            const char* q = p + 1;
            int width = 0;
            while (*q >= '0' && *q <= '9' && width < 100)
                width = width * 10 + (*q++ - '0');
            if (*q == 'd' && width < 64) {
                char number[TCL_TEXT_SIZE + 16];
                int n = snprintf(number, sizeof number, "%*d", width, value);
                for (int i = 0; i < n && used < room; i++)
                    out[used++] = number[i];
                p = q + 1;
                continue;
            }
        }
        out[used++] = *p++;
    }
    out[used] = '\0';
}

TCL_INTEGER_ITEM::TCL_INTEGER_ITEM(const char* caption, uint8_t* value, int minimum, int maximum)
    : TCL_CURSOR_ITEM(caption), m_value(value), m_min(minimum), m_max(maximum)
{
    m_valueCaption[0] = '\0';
}

void TCL_INTEGER_ITEM::OnDecide()
{
    IncrementValue();
}

const char* TCL_INTEGER_ITEM::GetCaption()
{
    tclFormatValue(m_valueCaption, TCL_CURSOR_ITEM::GetCaption(), GetValue());
    return m_valueCaption;
}

int TCL_INTEGER_ITEM::GetValue()
{
    return m_value ? *m_value : m_min;
}

// These two leave the value alone, even if it is now out of range.
void TCL_INTEGER_ITEM::SetMaxValue(int maximum) { m_max = maximum; }
void TCL_INTEGER_ITEM::SetMinValue(int minimum) { m_min = minimum; }

void TCL_INTEGER_ITEM::IncrementValue()
{
    if (!m_value)
        return;
    // The sum is an int, so 255 becomes 256 and still exceeds a maximum of 255. With a range of 0
    // to 59, 59 steps to 0.
    int next = *m_value + 1;
    if (next > m_max)
        next = m_min;
    *m_value = (uint8_t)next;
    SetChanged(1);
}

TCL_INTEGERLIMIT_ITEM::TCL_INTEGERLIMIT_ITEM(const char* caption, uint8_t* value, int minimum, int maximum)
    : TCL_INTEGER_ITEM(caption, value, minimum, maximum)
{
}

int TCL_INTEGERLIMIT_ITEM::GetValueMin() { return m_min; }
int TCL_INTEGERLIMIT_ITEM::GetValueMax() { return m_max; }

// Unlike SetMinValue, this pulls the value into range at once: 3 with a new minimum of 5 becomes 5
// and is marked changed. Without a value the limit stays as it was.
void TCL_INTEGERLIMIT_ITEM::SetValueMin(int minimum)
{
    if (!m_value)
        return;
    m_min = minimum;
    if (*m_value < minimum) {
        *m_value = (uint8_t)minimum;
        SetChanged(1);
    }
}

void TCL_INTEGERLIMIT_ITEM::SetValueMax(int maximum)
{
    if (!m_value)
        return;
    m_max = maximum;
    if (*m_value > maximum) {
        *m_value = (uint8_t)maximum;
        SetChanged(1);
    }
}
