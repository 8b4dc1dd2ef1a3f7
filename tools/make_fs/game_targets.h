// What a replay's gun can aim at: the live targets the running game shows,
// read from the game's own state and queries and put on the screen through
// its camera projection.
#pragma once

#include <vector>

namespace replay {

// One target on the screen: its place in gun units (0 to 255 on each axis)
// and its distance from the camera.
struct ScreenTarget {
    int x = 0;
    int y = 0;
    float distance = 0.0f;
};

// Every live target on the screen: in a mini game's play its own targets
// (the stage-1 boss's marked teeth, the wrestler's hit spheres once he
// rushes, the hanging apples that are not bombs), otherwise the enemy
// manager's living enemies and boss.
std::vector<ScreenTarget> GameTargets();

// The nearest of them (GameView::nearestTarget); false when there is none.
bool NearestGameTarget(int* x, int* y);

}  // namespace replay
