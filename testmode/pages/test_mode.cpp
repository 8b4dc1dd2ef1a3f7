#include "testmode/pages/test_mode.h"

#include <cstring>

#include "game/app/config_mgr.h"
#include "game/io/jvs_mgr.h"
#include "testmode/pages/tcl_app_test_menu.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/pages/testmode_draw.h"
#include "testmode/tcl/tcl_test.h"

enum : int {
    TEST_MODE_SW_TEST = 0x81,
    TEST_MODE_SW_SERVICE = 0x30002,
};

CTestMode::CTestMode(MlTask* parent) : MlTask(parent)
{
    memset(&m_static, 0, sizeof m_static);
    memset(&m_networkType, 0, sizeof m_networkType);
    memset(m_network, 0, sizeof m_network);
    memset(&m_credit, 0, sizeof m_credit);
    memset(&m_backup, 0, sizeof m_backup);
    memset(m_switches, 0, sizeof m_switches);
    memset(&m_nodeInfo, 0, sizeof m_nodeInfo);
    memset(&m_request, 0, sizeof m_request);
    memset(&m_ack, 0, sizeof m_ack);

    // The cabinet's monitor stands upright: text runs horizontally.
    m_draw = new TESTMODE_DRAW;
    m_draw->Init(0);
    // The bundle keeps a copy of the boot record taken as it is built: the
    // record of the running game is read first.
    tclReadBootRecord(&m_boot);
    m_data = new TCL_DATA(&m_static, &m_networkType, &m_network[0], &m_network[1], &m_network[2], &m_credit,
                          &m_backup, &m_boot, m_switches, &m_nodeInfo, &m_request, &m_ack);
    // The records the pages show as they find them; the pages reload what
    // they change.
    m_data->m_staticInfo.Load();
    m_data->m_networkType.Load();
    m_data->m_networkConfig[0].Load();
    m_data->m_networkConfig[2].Load();
    m_data->m_creditConfig.Load();
    m_data->m_backupInfo.Load();
    m_test = new TCL_TEST;
    m_top = new TCL_APP_TEST_MENU;
    m_test->AddMenu(m_top);
    JvsMgr_SetTestModeFlag(1);
}

CTestMode::~CTestMode()
{
    delete m_data;
    delete m_top;
    delete m_test;
    delete m_draw;
}

void CTestMode::Main()
{
    const int word = GetSwSysOn();
    unsigned int raw = 0;
    if (word & TEST_MODE_SW_TEST)
        raw |= TCL_RAW_TEST;
    if (word & TEST_MODE_SW_SERVICE)
        raw |= TCL_RAW_SERVICE;
    if (m_test->OnTick(raw) < 1)
        ConfigMgr_ExitTestMode();
}

void CTestMode::Draw() {}

void CTestMode::Post() { m_test->OnRender(TCL_LOCATOR(28, 2)); }
