// A cursor item stepping an 8-bit index through a null-ended list of texts
// on decide, and the value lists of the system pages.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_cursor_item.h"

class TCL_TOGGLE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_TOGGLE_ITEM(const char* caption, uint8_t* value, const char* const* list);

    void OnDecide() override;
    // The cursor caption and the entry at the index (the last entry for an
    // index beyond the list, "(null)" without entries).
    const char* GetCaption() override;

    // The index, or 0 without a value.
    virtual int GetValue();
    // Stores the smaller of value and the entry count; changed is kept.
    virtual void SetValue(int value);
    // index + 1, or 0 at the end of the list; sets changed.
    virtual void IncrementValue();

    // Index 0, the new list and its count.
    void SetValueList(const char* const* list);
    int GetEntryCount() const { return m_count; }

protected:
    uint8_t* m_value;
    const char* const* m_list;
    int m_count;
    char m_valueCaption[TCL_TEXT_SIZE];
};

extern const char* tclTemplateTable_CommonIndivi[];
extern const char* tclTemplateTable_Enabler[];
extern const char* tclTemplateTable_Enabler_MAIN[];
extern const char* tclTemplateTable_Enabler_MAIN_EXT[];
extern const char* tclTemplateTable_Result[];
extern const char* tclTemplateTable_ModelType[];
extern const char* tclTemplateTable_Region[];
extern const char* tclTemplateTable_CpuModel[];
