/*
 * Puts up a two-page gamepad diagnostic and runs a sample mode, as two independent tasks. In the
 * pad test, Main turns the page from the mouse state that the gun manager's hook supplies, and
 * Draw branches on that page. One page prints the pad clients handed to the constructor, the other
 * reads the current pad server's ports directly, so a mapped key can be compared with the port
 * data. In the sample task a single frame counter paces both the random point and the request for
 * the next mode.
 */
#include "game/io/dev_test.h"

#include "cabinet/input/iz_pad.h"
#include "game/app/mode_ctrl.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mode.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_print.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Light/nnlight.h"

int32_t CSampleTest::m_disp = 0;

// ---------------------------------------------------------------------------
// Pad test

CDevPadTest::CDevPadTest(MlTask* parent, IzPad* padA, IzPad* padB)
    : MlTask(parent), m_Frame(0), m_Start(0), m_Page(0), m_PadA(padA), m_PadB(padB)
{
}

CDevPadTest::~CDevPadTest() {}

void CDevPadTest::Main()
{
    if (m_Start < 1)
        m_Start++;
    // Zeroed first, so a missing gun manager or hook reads as no press and the page stays put.
    GunMgrMouse mouse = {0.0f, 0.0f, 0, 0};
    if (GunMgrGame && GunMgrGame->readMouse)
        GunMgrGame->readMouse(&mouse);
    if (mouse.pressed & 1)
        m_Page = m_Page ? 0 : 1;
    m_Frame++;
}

namespace {

// One printed row: y is the text row, format takes one string, and key is the mask tested against
// the pad's held keys.
struct PadKeyLine {
    int y;
    const char* format;
    uint64_t key;
};

// Rows are 8 apart, with a gap of 16 between groups. The last is at 248, which leaves 264 free for
// the analog rows that _drawPads adds below.
const PadKeyLine kPadKeyLines[] = {
    {64, "IZ_PAD_UP    :%s", IZ_PAD_UP},
    {72, "IZ_PAD_DOWN  :%s", IZ_PAD_DOWN},
    {80, "IZ_PAD_LEFT  :%s", IZ_PAD_LEFT},
    {88, "IZ_PAD_RIGHT :%s", IZ_PAD_RIGHT},
    {104, "IZ_PAD_VUP   :%s", IZ_PAD_VK_UP},
    {112, "IZ_PAD_VDOWN :%s", IZ_PAD_VK_DOWN},
    {120, "IZ_PAD_VLEFT :%s", IZ_PAD_VK_LEFT},
    {128, "IZ_PAD_VRIGHT:%s", IZ_PAD_VK_RIGHT},
    {144, "IZ_PAD_START :%s", IZ_PAD_START},
    {152, "IZ_PAD_SELECT:%s", IZ_PAD_SELECT},
    {168, "IZ_PAD_A     :%s", IZ_PAD_A},
    {176, "IZ_PAD_B     :%s", IZ_PAD_B},
    {184, "IZ_PAD_C     :%s", IZ_PAD_C},
    {192, "IZ_PAD_X     :%s", IZ_PAD_X},
    {200, "IZ_PAD_Y     :%s", IZ_PAD_Y},
    {208, "IZ_PAD_Z     :%s", IZ_PAD_Z},
    {224, "IZ_PAD_R     :%s", IZ_PAD_R},
    {232, "IZ_PAD_L     :%s", IZ_PAD_L},
    {240, "IZ_PAD_R2    :%s", IZ_PAD_R2},
    {248, "IZ_PAD_L2    :%s", IZ_PAD_L2},
};

// The position in this list is the index into the pad's m_analog, so the order must not change.
// Entry k is printed at 264 + 8 * k, the last at 352.
const char* const kPadAnalogFormats[12] = {
    "IZ_PAD_AKEY_Y1   :%4d", "IZ_PAD_AKEY_X1   :%4d", "IZ_PAD_AKEY_Y2   :%4d", "IZ_PAD_AKEY_X2   :%4d",
    "IZ_PAD_AKEY_L1   :%4d", "IZ_PAD_AKEY_R1   :%4d", "IZ_PAD_AKEY_L2   :%4d", "IZ_PAD_AKEY_R2   :%4d",
    "IZ_PAD_AKEY_UP   :%4d", "IZ_PAD_AKEY_DOWN :%4d", "IZ_PAD_AKEY_LEFT :%4d", "IZ_PAD_AKEY_RIGHT:%4d",
};

}  // namespace

void CDevPadTest::Draw()
{
    KfPrint(208, 32, "Developing Gamepad TEST(%d/%d)", m_Page + 1, 2);
    if (m_Page == 0)
        _drawPads();
    else
        _drawPorts();
}

void CDevPadTest::_drawPads()
{
    IzPad* const pads[2] = {m_PadA, m_PadB};
    for (int i = 0; i < 2; i++) {
        const int x = 32 + 240 * i;
        KfPrint(x, 48, "PORT_%c", 'A' + i);
        // A port without a client shows its heading only.
        if (!pads[i])
            continue;
        const uint64_t keys = pads[i]->m_current;
        for (const PadKeyLine& line : kPadKeyLines)
            KfPrint(x + 16, line.y, line.format, (keys & line.key) ? "ON " : "OFF");
        for (int k = 0; k < 12; k++)
            KfPrint(x + 16, 264 + 8 * k, kPadAnalogFormats[k], int(pads[i]->m_analog[k].raw));
    }
}

void CDevPadTest::_drawPorts()
{
    IzPadServer* server = IzPadServerGetCurrent();
    if (!server)
        return;
    for (int i = 0; i < 2; i++) {
        const IzPadPort* port = server->GetPort(i);
        const int x = 48 + 240 * i;
        KfPrint(x - 16, 48, "PORT_%c", 'A' + i);
        KfPrint(x, 64, "num_buttons[%d]", int(port->m_numButtons));
        KfPrint(x, 72, "num_axis   [%d]", int(port->m_numAxes));
        KfPrint(x, 80, "tmp_buttons[%08x]", unsigned(port->m_buttons));
        int axes = port->m_numAxes;
        // The row above prints the reported count as it came; only the loop is limited, so it does
        // not index m_axis past IZ_JS_MAX_AXES.
        if (axes > IZ_JS_MAX_AXES)
            axes = IZ_JS_MAX_AXES;
        for (int n = 0; n < axes; n++)
            KfPrint(x, 88 + 8 * n, "tmp_axes(%d)[%f]", n, double(port->m_axis[n]));
    }
}

// ---------------------------------------------------------------------------
// Sample mode task

CSampleTest::CSampleTest(MlTask* parent) : MlTask(parent), m_X(0), m_Y(0), m_Frame(0) {}

CSampleTest::~CSampleTest() {}

// A draw below a bound of at least 1, so a display not yet sized cannot
// divide by zero.
static int32_t _randomBelow(float bound)
{
    // The fraction is dropped: 1360.7 gives 1360. A NaN bound fails the comparison too and gives
    // 1.
    const uint32_t n = bound >= 1.0f ? uint32_t(bound) : 1u;
    return int32_t(KfRandomI(n));
}

void CSampleTest::Main()
{
    // True at frame 0 as well, so the first call already picks a point; the next picks come at
    // 120, 240 and so on.
    if (m_Frame % 120 == 0) {
        m_X = _randomBelow(HySystemGetDisplayWidth());
        m_Y = _randomBelow(HySystemGetDisplayHeight());
    }
    // The mode number indexes the table below, so a negative or too large one must be turned away
    // first.
    if (ModeCtrl && ModeCtrl->m_pModeTbl && ModeCtrl->m_CurrentMode >= 0 && ModeCtrl->m_CurrentMode < MODE_NUM) {
        const INITFUNCTBL_TYPE& row = ModeCtrl->m_pModeTbl[ModeCtrl->m_CurrentMode];
        // A duration of 0 means no time limit. The counter is raised after this test, so a
        // duration of 600 first passes on the 602nd call, with m_Frame at 601. The request repeats
        // on later calls for as long as this task runs and the current row's duration stays
        // exceeded.
        if (row.duration && m_Frame > row.duration)
            ModeCtrl->SetNextMode(row.next[JvsMode_RegionColumn()]);
    }
    m_Frame++;
}

void CSampleTest::Draw()
{
    // Without the camera manager or camera 5 the light setup is skipped, but the render layer is
    // still restored below.
    HyCamera* camera = g_CamMgr ? g_CamMgr->GetCamera(5) : nullptr;
    if (camera) {
        nnSetLightMatrix(camera->GetMatrix());
        nnPutLightSettings();
    }
    if (GunMgrGame && GunMgrGame->restoreRenderLayer)
        GunMgrGame->restoreRenderLayer();
}
