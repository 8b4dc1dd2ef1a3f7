// The two pedal lamps (player 1 bit 0x20, player 2 bit 0x04 of the JVS
// request word), driven every frame by a small pattern machine: off, on, one
// side, a slow blink, or the attract patterns of the two tables.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

enum { PEDAL_LAMP_TBL_NUM = 192 };

class CPedalLampMgr {
public:
    // Marker object, direct 1, counter 0, mode 0.
    static void Init();
    // Clears the pedal-lamp bits and deletes the marker object.
    static void Finish();
    // One frame of the pattern machine, then the counter moves on.
    static void Exec();
    // The mode-change rule: only while the manager exists and only for a
    // mode other than the current one, LED bits 0, counter 0, direct 1 and
    // the new mode.
    static void ChangeMode(int mode);
    static int IsAdvertise();

    static int32_t m_Mode;       // 0 to 5
    static float m_Counter;      // +1.0 per frame
    static uint32_t m_LEDBit;
    static int32_t m_Direct;
    static CPedalLampMgr* m_pPedalLampMgr;  // exists while the manager exists

    // Attract patterns of player 1's and player 2's lamp, 8 frames an entry.
    static const uint8_t tbl_pl1[PEDAL_LAMP_TBL_NUM];
    static const uint8_t tbl_pl2[PEDAL_LAMP_TBL_NUM];
};

class TPedalLampMgr : public MlTask {
public:
    explicit TPedalLampMgr(MlTask* parent);
    ~TPedalLampMgr() override;
    void Main() override;
    void Draw() override {}
};

extern TPedalLampMgr* g_pTPedalLampMgr;

// Creates the task under parent, stores it in g_pTPedalLampMgr and
// initialises the pattern machine.
TPedalLampMgr* new_PedalLampMgr(MlTask* parent);
