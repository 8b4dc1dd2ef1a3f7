// The panel's six LEDs (bits 9 to 14 of the JVS request word) and the IDP
// panel lamp (bit 0x8000), driven every frame by a pattern machine of 26
// modes (blinks, scans, ping-pong, fixed bars, small tables) and a separate
// IDP lamp mode.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class CPanelMgr {
public:
    // Marker object, direct 1, mode 0, counter 0, IDP mode 0, IDP counter 0.
    static void Init();
    // Clears the LED and IDP bits and deletes the marker object.
    static void Finish();
    // One frame: the mode's LEDs and IDP lamp, the IDP mode, the counter.
    static void Exec();
    // The mode-change rule: only while the manager exists and only for a
    // mode other than the current one, LED bits 0, counter 0, direct 1 and
    // the new mode. The IDP mode is written directly.
    static void ChangeMode(int mode);
    static int IsAdvertise();
    // Scans of the pattern register; the six LEDs show bits 8 to 13.
    static void LEDUp(int n);
    static void LEDDown(int n);
    static void LEDLeftRight(int n);

    static int32_t m_Mode;          // 0 to 25
    static float m_Counter;         // +1.0 per frame
    static uint32_t m_LEDBit;       // pattern register of the scans
    static int32_t m_Direct;        // +1 or -1
    static int32_t m_IdpPanelMode;  // 0 to 2
    static float m_IdpCounter;
    static CPanelMgr* m_pPanelMgr;  // exists while the manager exists

    static const uint8_t tbl_LED3[4];      // {0, 8, 16, 32}
    static const uint8_t tbl_LED3Rev[4];   // {0, 4, 2, 1}
    static const uint8_t tbl_LEDPair[4];   // {0, 12, 18, 33}
};

class TPanelMgr : public MlTask {
public:
    explicit TPanelMgr(MlTask* parent);
    ~TPanelMgr() override;
    void Main() override;
    void Draw() override {}
};

extern TPanelMgr* g_pTPanelMgr;

// Creates the task under parent, stores it in g_pTPanelMgr and initialises
// the pattern machine.
TPanelMgr* new_PanelMgr(MlTask* parent);
