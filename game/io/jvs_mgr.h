// The game's handle on the JVS arcade server: it gates every access to the
// shared arcade record behind the "JVS present" and "JVS enabled" flags,
// owns the word of cabinet outputs (lamps, recoil, panel LEDs) that goes to
// the I/O board each frame, turns the recoil bits into rate-limited pulses,
// and runs the I/O check that sends the cabinet to the I/O error mode.
#pragma once

#include <cstdint>

#include "system/varn/iz_arcade_server.h"

// Output bits, the same in the request word and the output word.
constexpr uint32_t JVS_OUT_PEDAL_LAMP_P2 = 0x04;
constexpr uint32_t JVS_OUT_RECOIL_P2 = 0x08;  // pulse
constexpr uint32_t JVS_OUT_START_LAMP_P2 = 0x10;
constexpr uint32_t JVS_OUT_PEDAL_LAMP_P1 = 0x20;
constexpr uint32_t JVS_OUT_RECOIL_P1 = 0x40;  // pulse
constexpr uint32_t JVS_OUT_START_LAMP_P1 = 0x80;
constexpr uint32_t JVS_OUT_PANEL_LEDS = 0x7E00;  // LED k (0 to 5) is bit 9 + k
constexpr uint32_t JVS_OUT_IDP_LAMP = 0x8000;

// Service runs that a recoil pulse blocks its bit for, the pulse's own run included.
enum { JVS_RECOIL_PULSE_RUNS = 3 };

class CJvsMgr {
public:
    CJvsMgr();

    // Both words and both pulse counters 0.
    void Init();
    // Starts the arcade server and waits until its status reads 2; returns 2.
    int PowOnInit();
    // The 8-millisecond service: turns the request word into the output word.
    void ExecServer();
    // Adds the general-output command with the output word's 3 low bytes
    // (bits 0 to 7 first) to node record 0's request; the builder's result,
    // 0 while JVS is off or no node is there to take it.
    int JvspReqGeneralOutput1();
    // The shared arcade record when force is nonzero or JVS is present and
    // enabled, else null.
    ARCADE_CONTEXT* GetArcadeContext(int force);
    // Node record 0 while JVS is present and enabled, else null; the index
    // is not used.
    JVS_NODE* GetNodeDataPtr(int index);
    // Stores flag in the arcade record's test-mode word while JVS is present
    // and enabled.
    void SetTestModeFlag(int flag);

    uint32_t m_ReqBit;     // outputs as the game asks for them
    uint32_t m_OutBit;     // outputs as they are sent
    int32_t m_PulseP2;     // pulse counter of bit 0x08
    int32_t m_PulseP1;     // pulse counter of bit 0x40
};

extern CJvsMgr* pJvsMgr;
// Number of the last I/O check failure: 0 no board or a JVS error, 1 the
// node lacks inputs or outputs, 3 the credit configuration is not common.
extern int32_t g_JvsErrNo;

// Creates the manager on its first call (later calls reuse it) and
// initialises it.
void JvsMgr_Init();
// The manager's power-on start; 2, or 0 without a manager.
int JvsMgr_PowOnInit();
void JvsMgr_DebugInit();
// 1 once JVS is present and the arcade server's status is 3 (and sets JVS
// enabled then), else 0.
int JvsMgr_CheckStart();

// CJvsMgr::SetTestModeFlag on the manager, nothing without one; the settings
// store calls it with 0 when the test mode ends.
void JvsMgr_SetTestModeFlag(int flag);

// The I/O check: 1 when the cabinet's I/O board is usable, else 0 with
// g_JvsErrNo set to the first failing condition.
int CheckIoValid();
// START lamps of player 1 (bit 0x80) and player 2 (bit 0x10): on when the
// argument is nonzero; other bits are left as they are.
void OutputPlStartLamp(int p1, int p2);
// Frame counters of the lamp pattern machines: +1.0 per frame, taken back by
// a multiple of every pattern's period (7680 frames) before a float could
// no longer count on, so the patterns never freeze however long the cabinet
// runs.
enum { JVS_LAMP_COUNTER_WRAP = 7680 * 2000 };
float JvsMgr_NextLampCount(float counter);
// Sets or clears bits of the request word; every lamp writer goes through
// here so it touches only its own bits. Nothing without a manager.
void JvsMgr_SetReqBits(uint32_t mask, uint32_t value);
