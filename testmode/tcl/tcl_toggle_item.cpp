/*
 * Steps a caller-owned byte through a null-ended list of texts and shows the text at that index
 * behind the cursor caption. The constructor and SetValueList count the entries once, so a list
 * must not change its length while the item uses it. OnDecide moves the index through
 * IncrementValue; GetCaption reads it through GetValue and rebuilds the joined text in a member
 * buffer, so the returned pointer shows the latest call.
 */
#include "testmode/tcl/tcl_toggle_item.h"

#include <algorithm>

const char* tclTemplateTable_CommonIndivi[] = {"COMMON", "INDIVIDUAL", nullptr};
const char* tclTemplateTable_Enabler[] = {"DISABLE", "ENABLE", nullptr};
const char* tclTemplateTable_Enabler_MAIN[] = {"MAIN", nullptr};
const char* tclTemplateTable_Enabler_MAIN_EXT[] = {"MAIN", "MAIN+EXT", nullptr};
const char* tclTemplateTable_Result[] = {"\tCHECK\t", "GOOD ", "BAD  ", "N/A  ", "     ", nullptr};
const char* tclTemplateTable_ModelType[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", nullptr};
const char* tclTemplateTable_Region[] = {"JP", "US", "EX", nullptr};
const char* tclTemplateTable_CpuModel[] = {"UNKNOWN", "3.00", "2.80", nullptr};

static int _tclCountList(const char* const* list)
{
    int n = 0;
    while (list && list[n])
        n++;
    return n;
}

TCL_TOGGLE_ITEM::TCL_TOGGLE_ITEM(const char* caption, uint8_t* value, const char* const* list)
    : TCL_CURSOR_ITEM(caption), m_value(value), m_list(list), m_count(_tclCountList(list))
{
    m_valueCaption[0] = '\0';
}

void TCL_TOGGLE_ITEM::OnDecide()
{
    IncrementValue();
}

const char* TCL_TOGGLE_ITEM::GetCaption()
{
    const char* cursorCaption = TCL_CURSOR_ITEM::GetCaption();
    const char* entry = nullptr;
    if (m_count > 0)
        entry = m_list[std::min(GetValue(), m_count - 1)];
    tclJoinText(m_valueCaption, cursorCaption, entry);
    return m_valueCaption;
}

int TCL_TOGGLE_ITEM::GetValue()
{
    return m_value ? *m_value : 0;
}

void TCL_TOGGLE_ITEM::SetValue(int value)
{
    if (m_value)
        *m_value = (uint8_t)std::clamp(value, 0, m_count);
}

void TCL_TOGGLE_ITEM::IncrementValue()
{
    if (!m_value)
        return;
    // The sum is an int, so 255 gives 256 and wraps to 0 through the comparison. An empty list
    // also ends at 0, because 1 >= 0.
    int next = *m_value + 1;
    *m_value = (uint8_t)(next >= m_count ? 0 : next);
    SetChanged(1);
}

void TCL_TOGGLE_ITEM::SetValueList(const char* const* list)
{
    // The old index may lie beyond a shorter new list, so it starts again at the first entry.
    if (m_value)
        *m_value = 0;
    m_list = list;
    m_count = _tclCountList(list);
    m_valueCaption[0] = '\0';
}
