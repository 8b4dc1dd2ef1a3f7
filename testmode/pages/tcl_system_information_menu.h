// The "SYSTEM INFORMATION" page: what the board reports about itself (mother
// board, storage device, base board, graphics and sound), with a hidden edit
// of the static record's region and model type opened by TEST after ten
// SERVICE presses.
#pragma once
#include <cstdint>

#include "cabinet/platform/am_osinfo.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"
#include "testmode/tcl/tcl_toggle_item.h"

// SERVICE presses that, followed by TEST, open the region and model edit.
enum { TCL_SYSTEM_INFORMATION_EDIT_COUNT = 10 };

// The system-information query the page fills its lines from; a seam for
// tests, holding amOsinfoGetSystemInformation.
typedef int (*TclSystemInformationQuery)(AM_SYSTEMINFO* info);
extern TclSystemInformationQuery tclSystemInformationQuery;

class TCL_SYSTEM_INFORMATION_MENU : public TCL_MENU {
public:
    TCL_SYSTEM_INFORMATION_MENU();

    // Runs the hidden edit, then ticks the page.
    int OnTick(unsigned int flags) override;
    // Refills every line from the board's facts and the static record.
    void OnEnter() override;

    enum {
        SERIAL, KERNEL, BOOT, REGION, MODEL, MEMORY, CPU, STORAGE_MODEL, STORAGE_SIZE, BASE_SERIAL, BASE_FIRM,
        BASE_RAM, GRAPHICS, BIOS, SOUND, TEXT_COUNT
    };
    const char* GetText(int which) const { return m_text[which]; }
    int IsEditing() const { return m_editing; }
    int GetEditStep() const { return m_editStep; }

private:
    void _SetRegionText();

    char m_text[TEXT_COUNT][64];
    uint8_t m_regionValue;
    uint8_t m_modelValue;
    TCL_TITLE_ITEM m_title;
    TCL_ITEM m_motherBoard;
    TCL_STRING_ITEM m_serial;
    TCL_STRING_ITEM m_kernel;
    TCL_STRING_ITEM m_boot;
    TCL_STRING_ITEM m_region;
    TCL_TOGGLE_ITEM m_regionToggle;
    TCL_STRING_ITEM m_model;
    TCL_TOGGLE_ITEM m_modelToggle;
    TCL_STRING_ITEM m_memory;
    TCL_STRING_ITEM m_cpu;
    TCL_ITEM m_storageDevice;
    TCL_STRING_ITEM m_storageModel;
    TCL_STRING_ITEM m_storageSize;
    TCL_ITEM m_baseBoard;
    TCL_STRING_ITEM m_baseSerial;
    TCL_STRING_ITEM m_baseFirm;
    TCL_STRING_ITEM m_baseRam;
    TCL_ITEM m_graphicBoard;
    TCL_STRING_ITEM m_graphicsId;
    TCL_STRING_ITEM m_bios;
    TCL_ITEM m_soundBoard;
    TCL_STRING_ITEM m_sound;
    TCL_GUIDE_ITEM m_guide;
    int m_serviceCount;
    int m_editing;
    int m_editStep;
};
