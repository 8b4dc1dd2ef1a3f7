// The game's pause state: a small stack of pause levels flipped once per
// frame on request; while paused the game's per-frame routines return at once.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int16_t {
    PAUSE_LEVEL_RUNNING = 0,
    PAUSE_LEVEL_HOLD = 3,
    PAUSE_LEVEL_DEPTH = 4,
};

class CPauseMgr {
public:
    // InitLevel, then clears paused and the toggle request; 0.
    int Init();
    // Depth 0 with level 0 = running.
    void InitLevel();
    // One step per frame: a requested toggle pauses or resumes.
    void Main();
    // Asks for the pause state to flip in the next step; several requests
    // before it are one.
    void RequestToggle() { toggleRequest = 1; }
    int16_t GetLevel() const { return levels[depth]; }

    int16_t levels[PAUSE_LEVEL_DEPTH];
    int16_t depth;
    uint8_t paused;
    uint8_t toggleRequest;
};

static_assert(sizeof(CPauseMgr) == 12, "four levels, the depth and two flag bytes");
static_assert(offsetof(CPauseMgr, depth) == 8 && offsetof(CPauseMgr, paused) == 10 &&
                  offsetof(CPauseMgr, toggleRequest) == 11,
              "pause manager layout");

extern CPauseMgr g_CPauseMgr;
