#include "game/pedalgames/race10/race_stage.h"

#include <cstring>

namespace {

// Deletes every object of the array from its first entry on; the buffer is
// kept.
template <typename T>
void clearArray(std::vector<T*>& array)
{
    while (!array.empty()) {
        delete array.front();
        array.erase(array.begin());
    }
}

}  // namespace

P10_Stage::P10_Stage()
    : laneMarks{0, 0, 0, 0}, canAmplitude(4.0f), canPeriod(60.0f), clock(0.0f), placed(0), farBank(0),
      pendingPoints{-1, -1}, comboBreak{0, 0}
{
    std::memset(layout, 0, sizeof(layout));
    std::memset(heartGrid, 0, sizeof(heartGrid));
    position.Set(0.0f, 0.0f, 0.0f);
    position.w = 1.0f;
    startPosition = position;
    eventPosition[0] = eventPosition[1] = position;
}

// The members then go in reverse order: the backgrounds from the last, the
// duck, the array buffers from the boxes back to the hearts, then player 2's
// character and player 1's.
P10_Stage::~P10_Stage()
{
    clear();
}

void P10_Stage::GetPlayer(SharedPointer<CTovin> p1, SharedPointer<CTovina> p2)
{
    tovin = p1;
    tovina = p2;
}

void P10_Stage::clear()
{
    clearArray(hearts);
    clearArray(goldHearts);
    clearArray(frogs);
    clearArray(cans);
    clearArray(boxes);
}
