// The game's test task: owns the test menus (drawing object, menu root, top
// menu, data bundle and its record buffers), turns TEST and SERVICE into the
// root's input each frame, renders the page stack after the frame's drawing,
// and sends the game back to its attract cycle once the top menu is closed.
#pragma once

#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_sysdata.h"
#include "testmode/tcl/tcl_data.h"
#include "toolkit/task/ml_task.h"

class TESTMODE_DRAW;
class TCL_TEST;
class TCL_APP_TEST_MENU;

class CTestMode : public MlTask {
public:
    // A child of parent with the top menu pushed and the JVS manager in
    // its test mode; the platform records the pages show and the boot record
    // of the running game are loaded.
    explicit CTestMode(MlTask* parent);
    // Deletes the bundle, the top menu, the root and the drawing object.
    ~CTestMode() override;

    // One tick of the root with TEST and SERVICE as they are held; once the
    // stack is empty, leaves the test mode (every frame while the task lives).
    void Main() override;
    void Draw() override;
    // Renders the page stack from column 28, row 2.
    void Post() override;

    TESTMODE_DRAW* GetDrawObject() const { return m_draw; }
    TCL_TEST* GetTest() const { return m_test; }
    TCL_APP_TEST_MENU* GetTopMenu() const { return m_top; }
    TCL_DATA* GetData() const { return m_data; }

private:
    TESTMODE_DRAW* m_draw;
    TCL_TEST* m_test;
    TCL_APP_TEST_MENU* m_top;
    TCL_DATA* m_data;

    // The bundle's record buffers; they outlive the bundle.
    AM_SYSDATAwH_STATIC m_static;
    AM_SYSDATAwH_NETWORK_TYPE m_networkType;
    AM_SYSDATAwH_NETWORK m_network[3];
    AM_SYSDATAwH_CREDIT m_credit;
    AM_SYSDATAwH_BACKUP m_backup;
    AM_SYSDATA_BOOT m_boot;
    uint8_t m_switches[64];
    _AM_JVS_NODE_INFO m_nodeInfo;
    AM_JVS_REQ m_request;
    AM_JVS_ACK m_ack;
};
