// One segment of the scrolling race's course: it owns the hearts, golden
// hearts, frogs, oil cans and wooden boxes lying on it, holds its duck and
// its three background pieces through shared pointers, and keeps its own
// copy of both players' characters, which the game and every other segment
// share.
#pragma once

#include <cstdint>
#include <vector>

#include "game/pedalgames/race10/race_objects.h"
#include "game/pedalgames/shared_pointer.h"

class P10_Stage {
public:
    // An empty segment at the origin: no objects, no characters.
    P10_Stage();
    // clear, then the backgrounds (last to first) and the duck, then the
    // array buffers, then player 2's character and player 1's.
    virtual ~P10_Stage();
    P10_Stage(const P10_Stage&) = delete;
    P10_Stage& operator=(const P10_Stage&) = delete;

    // Keeps its own copy of both characters.
    void GetPlayer(SharedPointer<CTovin> tovin, SharedPointer<CTovina> tovina);
    // Deletes the objects of the five arrays, each array from its first
    // entry on (null entries skipped); the arrays end empty with their
    // buffers kept.
    void clear();

    SharedPointer<CTovin> tovin;
    SharedPointer<CTovina> tovina;
    std::vector<P10Heart*> hearts;
    std::vector<P10Heart*> goldHearts;
    std::vector<CCorpseFrog*> frogs;
    std::vector<COilcan*> cans;
    std::vector<CWoodbox*> boxes;
    SharedPointer<P10_Duck> duck;
    SharedPointer<CBackGround> backgrounds[3];

    // Play values.
    int32_t laneMarks[4];
    int8_t layout[3][10];
    int8_t heartGrid[4][4];
    float canAmplitude;
    float canPeriod;
    float clock;
    KfVectorNNGL position;
    KfVectorNNGL startPosition;
    uint8_t placed;
    uint8_t farBank;
    int32_t pendingPoints[2];
    KfVectorNNGL eventPosition[2];
    uint8_t comboBreak[2];
};
