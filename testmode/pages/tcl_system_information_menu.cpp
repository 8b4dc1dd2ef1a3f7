/*
 * Fills the page's text rows on entry from the system information query, the static record and the
 * output of lspci and lsmod; the line items show those rows. OnTick sits in front of the base
 * menu's tick as an input filter that runs the hidden edit, first of the region and then of the
 * model type. Choices are made in the page's own bytes, copied into the record in memory as each
 * step is confirmed, and saved once after the second step.
 */
#include "testmode/pages/tcl_system_information_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/platform/am_sysdata.h"
#include "testmode/tcl/tcl_data.h"
#include "testmode/tcl/tcl_test.h"
#include "varenholt/sysroot/vh_sysroot.h"

TclSystemInformationQuery tclSystemInformationQuery = amOsinfoGetSystemInformation;

// Copies text of at most limit characters into a 64-character line.
static void _tclSetLine(char* line, const char* text, size_t limit = 63)
{
    // At most limit characters are read, so a fixed-size field that fills up without a terminator
    // can be passed with its size. The cap of 63 leaves the last byte of a row for the terminator.
    size_t n = strnlen(text, limit < 63 ? limit : 63);
    memcpy(line, text, n);
    line[n] = '\0';
}

// Whether a tool's output holds the text, as "tool | grep text" succeeds.
static bool _tclToolShows(const char* tool, const char* text)
{
    // A tool that cannot be run or exits with an error counts as not showing the text.
    const char* const argv[] = {tool, nullptr};
    std::string output;
    return vhSysRun(argv, &output) == 0 && output.find(text) != std::string::npos;
}

static AM_SYSDATAwH_STATIC* _tclStaticRecord()
{
    // Null while no static info object exists; the callers then show fallbacks or skip the record.
    return TCL_STATIC_INFO::m_this ? TCL_STATIC_INFO::m_this->GetRecord() : nullptr;
}

// The string items get the addresses of rows in m_text, so rewriting a row is enough to change its
// line. Region and model type each have a plain line and a toggle, of which one is visible at a
// time. The toggles work on m_regionValue and m_modelValue, so stepping one leaves the record
// alone until TEST confirms it.
TCL_SYSTEM_INFORMATION_MENU::TCL_SYSTEM_INFORMATION_MENU()
    : m_regionValue(0),
      m_modelValue(0),
      m_title("SYSTEM INFORMATION"),
      m_motherBoard("MOTHER BOARD"),
      m_serial("  SERIAL NO.     ", m_text[SERIAL]),
      m_kernel("  KERNEL VERSION ", m_text[KERNEL]),
      m_boot("  BOOT VERSION   ", m_text[BOOT]),
      m_region("  REGION         ", m_text[REGION]),
      m_regionToggle("REGION         ", &m_regionValue, tclTemplateTable_Region),
      m_model("  MODEL TYPE     ", m_text[MODEL]),
      m_modelToggle("MODEL TYPE     ", &m_modelValue, tclTemplateTable_ModelType),
      m_memory("  MEMORY SIZE    ", m_text[MEMORY]),
      m_cpu("  CPU MODEL      ", m_text[CPU]),
      m_storageDevice("STORAGE DEVICE"),
      m_storageModel("  STORAGE MODEL  ", m_text[STORAGE_MODEL]),
      m_storageSize("  STORAGE SIZE   ", m_text[STORAGE_SIZE]),
      m_baseBoard("BASE BOARD"),
      m_baseSerial("  SERIAL NO.     ", m_text[BASE_SERIAL]),
      m_baseFirm("  FIRM VERSION   ", m_text[BASE_FIRM]),
      m_baseRam("  BACKUP RAM     ", m_text[BASE_RAM]),
      m_graphicBoard("GRAPHIC BOARD"),
      m_graphicsId("  DEVICE ID      ", m_text[GRAPHICS]),
      m_bios("  BIOS VERSION   ", m_text[BIOS]),
      m_soundBoard("SOUND BOARD"),
      m_sound("  ", m_text[SOUND]),
      m_guide("PRESS TEST TO EXIT", 1),
      m_serviceCount(0),
      m_editing(0),
      m_editStep(0)
{
    memset(m_text, 0, sizeof m_text);
    TCL_ITEM* items[] = {&m_title,     &m_motherBoard,  &m_serial,       &m_kernel,      &m_boot,
                         &m_region,    &m_regionToggle, &m_model,        &m_modelToggle, &m_memory,
                         &m_cpu,       &m_storageDevice, &m_storageModel, &m_storageSize, &m_baseBoard,
                         &m_baseSerial, &m_baseFirm,    &m_baseRam,      &m_graphicBoard, &m_graphicsId,
                         &m_bios,      &m_soundBoard,   &m_sound,        &m_guide};
    for (TCL_ITEM* item : items)
        AddItem(item);
    m_regionToggle.SetVisible(0);
    m_modelToggle.SetVisible(0);
    SetCursor(-1);
}

void TCL_SYSTEM_INFORMATION_MENU::_SetRegionText()
{
    AM_SYSDATAwH_STATIC* record = _tclStaticRecord();
    // A missing record gives -1, which falls outside 0 to 2 and so shows "Unknown" without
    // indexing the table.
    int region = record ? record->region : -1;
    _tclSetLine(m_text[REGION], region >= 0 && region <= 2 ? tclTemplateTable_Region[region] : "Unknown");
}

void TCL_SYSTEM_INFORMATION_MENU::OnEnter()
{
    printf("TCL_SYSTEM_INFORMATION_MENU - OnEnter()\n");
    AM_SYSTEMINFO info;
    // Cleared first, so a field the query leaves alone reads as empty text or 0, which the tests
    // below turn into disabled lines or "Unknown".
    memset(&info, 0, sizeof info);
    tclSystemInformationQuery(&info);
    m_serviceCount = 0;
    m_editing = 0;
    m_editStep = 0;
    m_guide.SetVisible(0);

    // The serial text is bounded by the record it lies in.
    AM_SYSDATAwH_STATIC* record = _tclStaticRecord();
    if (record) {
        _tclSetLine(m_text[SERIAL], record->boardId, sizeof record->boardId + 1);
        snprintf(m_text[MODEL], 64, "%d", record->modelType);
    }
    _tclSetLine(m_text[KERNEL], info.kernelRelease, sizeof info.kernelRelease);

    char* boot = m_text[BOOT];
    // The version is appended piece by piece in hexadecimal, each piece limited to the room left
    // in the row: major 1, minor 5 and build 0x2A give "1.05(BUILD 002A)".
    snprintf(boot, 64, "%X", info.bootMajor);
    size_t n = strlen(boot);
    snprintf(boot + n, 64 - n, ".%02X", info.bootMinor);
    n = strlen(boot);
    snprintf(boot + n, 64 - n, "(BUILD %04X)", info.bootBuild);

    _SetRegionText();
    snprintf(m_text[MEMORY], 64, "%d MB", (int)info.memoryMB);
    int board = amOsinfoGetBoardType();
    // A board type outside 0 to 2 falls back to the first table entry.
    _tclSetLine(m_text[CPU], tclTemplateTable_CpuModel[board >= 0 && board <= 2 ? board : 0]);

    // An empty disk model stands for no storage device.
    if (info.diskModel[0] == '\0') {
        m_storageDevice.SetDisabled(1);
        m_storageModel.SetDisabled(1);
        m_storageSize.SetDisabled(1);
    } else {
        _tclSetLine(m_text[STORAGE_MODEL], info.diskModel, sizeof info.diskModel);
        snprintf(m_text[STORAGE_SIZE], 64, "%d MB", (int)info.diskCapacityMB);
    }

    // Three cases: without the lspci match the whole base board group is hidden; with it but
    // without the basebd module only a placeholder firmware version is set; with both, the queried
    // values are shown.
    if (!_tclToolShows("lspci", "MPC8272")) {
        m_baseBoard.SetVisible(0);
        m_baseSerial.SetVisible(0);
        m_baseFirm.SetVisible(0);
        m_baseRam.SetVisible(0);
    } else if (!_tclToolShows("lsmod", "basebd")) {
        _tclSetLine(m_text[BASE_FIRM], "-.--");
    } else {
        _tclSetLine(m_text[BASE_SERIAL], info.baseboardSerial[0] ? info.baseboardSerial : "Unknown",
                    sizeof info.baseboardSerial);
        _tclSetLine(m_text[BASE_FIRM], info.baseboardFirmware[0] ? info.baseboardFirmware : "Unknown",
                    sizeof info.baseboardFirmware);
        // Shifting by 10 divides by 1024, so 524288 shows as "512 KB".
        if (info.sramSize)
            snprintf(m_text[BASE_RAM], 64, "%d KB", (int)(info.sramSize >> 10));
        else
            _tclSetLine(m_text[BASE_RAM], "Unknown");
    }

    _tclSetLine(m_text[GRAPHICS], info.graphicsCard, sizeof info.graphicsCard);
    _tclSetLine(m_text[BIOS], info.videoBios, sizeof info.videoBios);
    _tclSetLine(m_text[SOUND], info.soundController, sizeof info.soundController);
    m_guide.SetVisible(1);
}

int TCL_SYSTEM_INFORMATION_MENU::OnTick(unsigned int flags)
{
    AM_SYSDATAwH_STATIC* record = _tclStaticRecord();
    if (!m_editing) {
        // Presses add up over the whole visit, and one arriving in the same tick as TEST still
        // counts towards the ten.
        if (flags & TCL_FLAG_PRESS_SERVICE)
            m_serviceCount++;
        if ((flags & TCL_FLAG_DECIDE) && m_serviceCount >= TCL_SYSTEM_INFORMATION_EDIT_COUNT) {
            m_regionToggle.SetValue(record ? record->region : 0);
            m_region.SetVisible(0);
            m_regionToggle.SetVisible(1);
            m_serviceCount = 0;
            m_editing = 1;
            // TEST has to confirm the two edit steps now, so the guide's exit is switched off
            // until the second is done.
            m_guide.SetExitOnDecide(0);
            SetCursor(-1);
            // The opening press is used up here; otherwise the menu would also act on it in this
            // tick.
            flags &= ~TCL_FLAG_DECIDE;
        }
    } else if (flags & TCL_FLAG_DECIDE) {
        // During the edit the two buttons trade places for the base menu: TEST arrives there as a
        // SERVICE press, and SERVICE, in the last branch, as a decide.
        flags = (flags & ~TCL_FLAG_DECIDE) | TCL_FLAG_PRESS_SERVICE;
        // Step 0 takes the region into the record and swaps the toggle for the model type's.
        // Nothing is saved yet, so both values go out together in step 1.
        if (m_editStep == 0) {
            if (record)
                record->region = m_regionValue;
            _SetRegionText();
            m_regionToggle.SetVisible(0);
            m_region.SetVisible(1);
            m_modelToggle.SetValue(record ? record->modelType : 0);
            m_model.SetVisible(0);
            m_modelToggle.SetVisible(1);
            SetCursor(-1);
            m_editStep = 1;
        } else {
            if (record)
                record->modelType = m_modelValue;
            // The table is indexed only up to 9. After an edit the line shows the table's name,
            // while OnEnter shows the plain number.
            _tclSetLine(m_text[MODEL], m_modelValue <= 9 ? tclTemplateTable_ModelType[m_modelValue] : "Unknown");
            m_modelToggle.SetVisible(0);
            m_model.SetVisible(1);
            m_editStep = 0;
            if (TCL_STATIC_INFO::m_this)
                TCL_STATIC_INFO::m_this->Save();
            m_guide.SetExitOnDecide(1);
            m_editing = 0;
        }
    } else if (flags & TCL_FLAG_PRESS_SERVICE) {
        flags = (flags & ~TCL_FLAG_PRESS_SERVICE) | TCL_FLAG_DECIDE;
    }
    // The base sees the rewritten flags, not the ones passed in.
    return TCL_MENU::OnTick(flags);
}
