/*
 * Turns a mode number into a pattern for six LEDs and a separate lamp, and writes it to the JVS
 * request bits. The task's Main calls Exec, which takes its blink and table phases from one frame
 * counter, outputs the mode's pattern, lets the IDP mode override the lamp, and then advances the
 * counter. The scan modes also carry a shift register and a direction between frames. This state
 * is static and shared by all callers. new_PanelMgr creates the task before Init, and destroying
 * the task runs Finish.
 */
#include "game/io/panel_mgr.h"

#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"

int32_t CPanelMgr::m_Mode = 0;
float CPanelMgr::m_Counter = 0.0f;
uint32_t CPanelMgr::m_LEDBit = 0;
int32_t CPanelMgr::m_Direct = 1;
int32_t CPanelMgr::m_IdpPanelMode = 0;
float CPanelMgr::m_IdpCounter = 0.0f;
CPanelMgr* CPanelMgr::m_pPanelMgr = nullptr;

const uint8_t CPanelMgr::tbl_LED3[4] = {0, 8, 16, 32};
const uint8_t CPanelMgr::tbl_LED3Rev[4] = {0, 4, 2, 1};
const uint8_t CPanelMgr::tbl_LEDPair[4] = {0, 12, 18, 33};

TPanelMgr* g_pTPanelMgr = nullptr;

constexpr uint32_t PANEL_LED_SHIFT = 9;
constexpr uint32_t PANEL_LEDS_ALL = 0x3F;
// Start of a scan up: shows nothing, then grows in from LED 0.
constexpr uint32_t PANEL_SCAN_LOW = 0xE0;
// Start of a scan down: shows nothing, then grows in from LED 5.
constexpr uint32_t PANEL_SCAN_HIGH = 0x70000;

static void _panelOut(uint32_t leds, bool idp)
{
    // Both masks are passed even when their bits are 0, so a lamp that is off gets cleared instead
    // of keeping its last state.
    JvsMgr_SetReqBits(JVS_OUT_PANEL_LEDS | JVS_OUT_IDP_LAMP,
                      ((leds & PANEL_LEDS_ALL) << PANEL_LED_SHIFT) | (idp ? JVS_OUT_IDP_LAMP : 0));
}

// The register is wider than the display. 0xE0 lies just below bit 8 and 0x70000 above bit 13, so
// both start values show as 0.
static uint32_t _shown() { return (CPanelMgr::m_LEDBit >> 8) & PANEL_LEDS_ALL; }

// A scan restarts at every frame whose (n / 3) mod 8 is 0.
static bool _scanResetPoint(int n) { return (n / 3) % 8 == 0; }

void CPanelMgr::Init()
{
    if (!m_pPanelMgr)
        m_pPanelMgr = new CPanelMgr;
    // m_LEDBit needs no reset here: count 0 is a scan reset point, which reloads it before it is
    // shown.
    m_Direct = 1;
    m_Mode = 0;
    m_Counter = 0.0f;
    m_IdpPanelMode = 0;
    m_IdpCounter = 0.0f;
}

void CPanelMgr::Finish()
{
    JvsMgr_SetReqBits(JVS_OUT_PANEL_LEDS | JVS_OUT_IDP_LAMP, 0);
    delete m_pPanelMgr;
    m_pPanelMgr = nullptr;
}

void CPanelMgr::ChangeMode(int mode)
{
    // Asking for the running mode changes nothing, so a caller may ask every frame without
    // restarting the pattern.
    if (!m_pPanelMgr || m_Mode == mode)
        return;
    m_LEDBit = 0;
    m_Counter = 0.0f;
    m_Direct = 1;
    m_Mode = mode;
}

int CPanelMgr::IsAdvertise() { return JvsGameHost_IsAdvertise(); }

void CPanelMgr::LEDUp(int n)
{
    // Counts 0 to 2 of a 24-count cycle load the start value and the other 21 shift it. 0xE0
    // becomes 0x1C0, 0x380, 0x700, shown as 0x01, 0x03, 0x07; after nine shifts the bar has left
    // LED 5 and the row stays dark until the reload.
    m_LEDBit = _scanResetPoint(n) ? PANEL_SCAN_LOW : m_LEDBit << 1;
}

void CPanelMgr::LEDDown(int n)
{
    // Three shifts pass before anything shows: 0x70000 becomes 0xE000, shown as 0x20.
    m_LEDBit = _scanResetPoint(n) ? PANEL_SCAN_HIGH : m_LEDBit >> 1;
}

void CPanelMgr::LEDLeftRight(int n)
{
    // The reset condition holds for three counts in a row and the direction flips at each, so the
    // odd number leaves it reversed. From direct 1, counts 0, 1, 2 load high, low, high and leave
    // -1, so counts 3 to 23 shift down; counts 24 to 26 leave +1 and the next run shifts up.
    if (m_Direct > 0) {
        if (_scanResetPoint(n)) {
            m_LEDBit = PANEL_SCAN_HIGH;
            m_Direct = -1;
        } else {
            m_LEDBit <<= 1;
        }
    } else {
        if (_scanResetPoint(n)) {
            m_LEDBit = PANEL_SCAN_LOW;
            m_Direct = 1;
        } else {
            m_LEDBit >>= 1;
        }
    }
}

void CPanelMgr::Exec()
{
    int n = int(m_Counter);
    int blink;
    switch (m_Mode) {
    case 5:
    case 18:
        blink = (n / 15) % 2;
        break;
    case 6:
    case 19:
        blink = (n / 10) % 2;
        break;
    default:
        blink = (n / 30) % 2;
        break;
    }
    // A table entry is held for 6 counts: count 13 gives step 2, which is 16 in tbl_LED3.
    int step = (n / 6) % 4;

    switch (m_Mode) {
    case 0:
    case 16:
        _panelOut(0, false);
        break;
    case 1:
        _panelOut(PANEL_LEDS_ALL, true);
        break;
    case 2:
        LEDUp(n);
        _panelOut(_shown(), false);
        break;
    case 3:
        LEDDown(n);
        _panelOut(_shown(), false);
        break;
    case 4:
    case 5:
    case 6:
        _panelOut(blink ? PANEL_LEDS_ALL : 0, false);
        break;
    case 7:
        _panelOut(PANEL_LEDS_ALL, false);
        break;
    case 8:
        LEDLeftRight(n);
        _panelOut(_shown(), false);
        break;
    case 9:
        _panelOut(0, blink != 0);
        break;
    case 10:
        _panelOut(0, true);
        break;
    case 11:
        _panelOut(0x3E, false);
        break;
    case 12:
        _panelOut(0x3C, false);
        break;
    case 13:
    case 21:
        _panelOut(0x38, false);
        break;
    case 14:
        _panelOut(0x30, false);
        break;
    case 15:
        _panelOut(0x20, false);
        break;
    case 17:
    case 18:
    case 19:
        // The lamp takes the opposite blink phase, so it is lit while the LEDs are dark.
        _panelOut(blink ? PANEL_LEDS_ALL : 0, blink == 0);
        break;
    case 20:
        if (IsAdvertise()) {
            LEDLeftRight(n);
            _panelOut(_shown(), blink != 0);
        } else {
            // The switch has already chosen this case, so mode 0's dark output is written here as
            // well; otherwise the last pattern would stay for one more frame.
            ChangeMode(0);
            _panelOut(0, false);
        }
        break;
    case 22:
        _panelOut(0x07, false);
        break;
    case 23:
        _panelOut(tbl_LEDPair[step], false);
        break;
    case 24:
        _panelOut(tbl_LED3Rev[step], false);
        break;
    case 25:
        _panelOut(tbl_LED3[step], false);
        break;
    default:
        break;
    }

    // Comes after the pattern's output so that its lamp bit wins. IDP mode 0 leaves the lamp to
    // the pattern and holds m_IdpCounter still.
    if (m_IdpPanelMode) {
        bool on = m_IdpPanelMode == 1 || (m_IdpPanelMode == 2 && (int(m_IdpCounter) / 10) % 2 == 1);
        JvsMgr_SetReqBits(JVS_OUT_IDP_LAMP, on ? JVS_OUT_IDP_LAMP : 0);
        m_IdpCounter = JvsMgr_NextLampCount(m_IdpCounter);
    }
    m_Counter = JvsMgr_NextLampCount(m_Counter);
}

TPanelMgr::TPanelMgr(MlTask* parent) : MlTask(parent) {}

TPanelMgr::~TPanelMgr()
{
    CPanelMgr::Finish();
    // The pointer is cleared only if it still names this task, so a newer task's entry survives.
    if (g_pTPanelMgr == this)
        g_pTPanelMgr = nullptr;
}

void TPanelMgr::Main() { CPanelMgr::Exec(); }

TPanelMgr* new_PanelMgr(MlTask* parent)
{
    TPanelMgr* task = new TPanelMgr(parent);
    g_pTPanelMgr = task;
    CPanelMgr::Init();
    return task;
}
