// The two modes of the mode controller that belong to the cabinet's I/O:
// the power-on mode (mode 0), which steps the start-up sequence once per
// frame and then hands over to the region's first attract mode (or, on a
// start the boot program's marker sent to the operator test mode, keeps the
// test task below it until the operator leaves), and the I/O
// error screen (mode 11), which shows the I/O check's failure until the
// cabinet is restarted.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "spangle/cellsprite/cs_data.h"
#include "spangle/cellsprite/cs_player.h"
#include "toolkit/task/ml_task.h"

// Data bank of the error screen and its entries.
enum {
    JVS_ERR_BANK = 111,
    JVS_ERR_ENTRY_SCENE = 4,
    JVS_ERR_ENTRY_CROPS = 17,
    JVS_ERR_ENTRY_TEXLIST = 23,
    JVS_ERR_PRIORITY = 5000,
    JVS_ERR_LAYER = 16,
};

class CJvsCon : public MlTask {
public:
    explicit CJvsCon(MlTask* parent);
    ~CJvsCon() override;
    void Main() override;
    void Draw() override {}

    int32_t m_Frame;  // frames since the mode started
    int32_t m_Step;   // start-up step; negative once finished
};

class CJvsErr : public MlTask {
public:
    explicit CJvsErr(MlTask* parent);
    ~CJvsErr() override;
    void Pre() override;
    void Main() override;
    void Draw() override;

    // Animation bank for an I/O check failure and the settings' aspect
    // class: 0 -> 0, 1 -> 1, 3 -> 3, other -> 4; banks 0, 1 and 4 become 5,
    // 6 and 8 unless the aspect class is 2 or 4.
    static int ChooseAnimBank(int errNo, int aspectClass);

    float m_Time;  // elapsed frames of frame-time scale
    int32_t m_Ready;
    CCsPlayer m_Player;
    CellSprite::CScene* m_pScene;
    CCsTextureCrops* m_pCrops;  // its texture: entry 23
    void* m_pTexList;           // entry 23
};

// Region column of the mode table: the static record's region byte 1 or 2,
// else (or without JVS) 0.
int JvsMode_RegionColumn();

// Mode factories: create the mode task under the mode controller and hand it
// to the controller; nothing without a controller.
void NewJVS_CON();
void NewJVS_ERR();
