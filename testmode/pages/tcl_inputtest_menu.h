// "INPUT TEST": every cabinet input the game uses, shown live for both
// players (START, gun trigger, gun position, gun screen state, pedal) with
// the SERVICE and TEST switches; the page is left with TEST and SERVICE held
// together, so TEST alone can be shown.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

// Two texts for a value: entry 0 for 0, entry 1 for anything else.
extern const char* const tclInputTestTable_OnOff[2];
extern const char* const tclInputTestTable_InOut[2];

// Caption and one player-independent value: "%s             %s".
class TCL_INPUTTEST_BOOL_1_ITEM : public TCL_ITEM {
public:
    TCL_INPUTTEST_BOOL_1_ITEM(const char* caption, const char* const* table, const int32_t* value);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

protected:
    const char* const* m_table;
    const int32_t* m_value;
};

// Caption and both players' values: "%s         %s     %s".
class TCL_INPUTTEST_BOOL_2_ITEM : public TCL_ITEM {
public:
    TCL_INPUTTEST_BOOL_2_ITEM(const char* caption, const char* const* table, const int32_t* value1,
                              const int32_t* value2);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

protected:
    const char* const* m_table;
    const int32_t* m_value[2];
};

// Caption and both players' bytes in lowercase hexadecimal.
class TCL_INPUTTEST_HEX2_2_ITEM : public TCL_ITEM {
public:
    TCL_INPUTTEST_HEX2_2_ITEM(const char* caption, const uint8_t* value1, const uint8_t* value2);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

protected:
    const uint8_t* m_value[2];
};

// Caption and both players' 16-bit values in lowercase hexadecimal.
class TCL_INPUTTEST_HEX4_2_ITEM : public TCL_ITEM {
public:
    TCL_INPUTTEST_HEX4_2_ITEM(const char* caption, const uint16_t* value1, const uint16_t* value2);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

protected:
    const uint16_t* m_value[2];
};

// The input test's guide: with its exit flag set it closes the page while
// TEST and SERVICE are both held. With the bottom flag it sits centred on
// the screen's last row but one, otherwise one row below its position.
class TCL_INPUTTEST_GUIDE_ITEM : public TCL_ITEM {
public:
    TCL_INPUTTEST_GUIDE_ITEM(const char* caption, int exitFlag, int bottom);

    int OnTick(unsigned int flags) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual int GetExitOnDecide();
    virtual void SetExitOnDecide(int exitFlag);

protected:
    int32_t m_exit;
    int m_bottom;
};

class TCL_INPUTTEST_MENU : public TCL_MENU {
public:
    TCL_INPUTTEST_MENU();
    ~TCL_INPUTTEST_MENU() override;

    // Takes the inputs from the arcade context (without one they keep their
    // last values), then ticks the items.
    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    // The values the lines show, player 1 first.
    int32_t m_start[2];
    int32_t m_trigger[2];
    int32_t m_outOfScreen[2];
    int32_t m_service;
    int32_t m_test;
    int32_t m_pedal[2];
    uint8_t m_gunX[2];
    uint8_t m_gunY[2];

private:
    TCL_TITLE_ITEM m_title;
    TCL_TITLE_ITEM m_header;
    TCL_INPUTTEST_BOOL_2_ITEM m_startItem;
    TCL_INPUTTEST_BOOL_2_ITEM m_triggerItem;
    TCL_INPUTTEST_BOOL_2_ITEM m_pedalItem;
    TCL_INPUTTEST_HEX2_2_ITEM m_xItem;
    TCL_INPUTTEST_HEX2_2_ITEM m_yItem;
    TCL_INPUTTEST_BOOL_2_ITEM m_screenItem;
    TCL_INPUTTEST_BOOL_1_ITEM m_serviceItem;
    TCL_INPUTTEST_BOOL_1_ITEM m_testItem;
    TCL_INPUTTEST_GUIDE_ITEM m_guide;
};
