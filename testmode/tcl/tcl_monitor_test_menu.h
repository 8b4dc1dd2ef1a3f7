// "MONITOR TEST": a colour gradation page and a grid page shown one after
// the other, each drawing its full-screen pattern behind its title and guide.
#pragma once

#include "testmode/tcl/tcl_continuous_menu.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_title_item.h"

class TCL_GRADATION_TEST_MENU : public TCL_MENU {
public:
    TCL_GRADATION_TEST_MENU();
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
    // Red, green, blue and white ramps of 32 steps in a white frame on black.
    void GradationTest();

private:
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
};

class TCL_GRID_TEST_MENU : public TCL_MENU {
public:
    TCL_GRID_TEST_MENU();
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
    // A white grid of 8 x 8 cells, each with a double border, on black.
    void GridTest();

private:
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
};

class TCL_MONITOR_TEST_MENU : public TCL_CONTINUOUS_MENU {
public:
    TCL_MONITOR_TEST_MENU();

private:
    TCL_GRADATION_TEST_MENU m_gradation;
    TCL_GRID_TEST_MENU m_grid;
};
