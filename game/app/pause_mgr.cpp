/*
 * Flips the pause state at most once per step: pausing stacks a hold level, resuming drops back to
 * the level beneath, and a full stack reuses its top.
 */
#include "game/app/pause_mgr.h"

CPauseMgr g_CPauseMgr;

int CPauseMgr::Init() {
    InitLevel();
    paused = 0;
    toggleRequest = 0;
    return 0;
}

void CPauseMgr::InitLevel() {
    depth = 0;
    levels[0] = PAUSE_LEVEL_RUNNING;
}

void CPauseMgr::Main() {
    if (!toggleRequest) {
        return;
    }
    toggleRequest = 0;
    if (!paused) {
        if (depth + 1 < PAUSE_LEVEL_DEPTH) {
            depth++;
        }
        levels[depth] = PAUSE_LEVEL_HOLD;
        paused = 1;
    } else {
        if (depth > 0) {
            depth--;
        }
        paused = 0;
    }
}
