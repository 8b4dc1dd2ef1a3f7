// Frame pacing and the frame-time scale: the frame loop waits at the end of
// each frame until a whole number of 1/300-second ticks has passed, and every
// game timer advances by the ticks counted over the ticks of a 60 Hz frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/varn/iz_timer.h"

struct tagFRAMERATE_CONFIG {
    int32_t mode;           // 0: tick pacing, the only mode
    int32_t tickMultiple;   // a frame's tick count is a multiple of it
    int32_t minTicks;       // a frame lasts at least this many ticks
    int32_t maxTicks;       // counted ticks of one frame are capped here
    int32_t ticksPerFrame;  // ticks of a standard frame: divisor of the scale
};

static_assert(sizeof(tagFRAMERATE_CONFIG) == 20, "five 32-bit words");

enum : int32_t {
    FRAMERATE_TICK_MICRO = 3333,
    FRAMERATE_STANDARD_MIN_TICKS = 5,
    FRAMERATE_STANDARD_MAX_TICKS = 20,
};

// The configuration last applied; rate changes edit only its tick limits.
extern tagFRAMERATE_CONFIG cfg_backup;

class CFrameRateMgr {
public:
    CFrameRateMgr();

    // Init0, then clears the change request.
    void Init(const tagFRAMERATE_CONFIG* config);
    // Takes the configuration (also into cfg_backup) and starts measuring now.
    void Init0(const tagFRAMERATE_CONFIG* config);
    void Finish() {}
    // End of a frame: waits for the frame's ticks, publishes the scale, then
    // applies a change requested during the frame.
    void Exec();
    // The busy wait and the scale alone.
    void Wait();

    int32_t mode;
    int32_t changeRequest;
    IzTimerCount lastTime;
    IzTimerCount previousTime;
    int32_t tickMultiple;
    int32_t frameTicks;
    int32_t wholeScale;
    float frameTicksF;
    float frameScale;
    tagFRAMERATE_CONFIG pending;
    int32_t tickLength;
    int32_t minTicks;
    int32_t maxTicks;
    float ticksPerFrame;
};

extern CFrameRateMgr* pFrameRateMgr;

// Creates the manager when there is none, then Init.
void FrameRateMgr_Init(const tagFRAMERATE_CONFIG* config);
// Deletes the manager and clears the pointer.
void FrameRateMgr_Finish();
// Requests (minTicks, maxTicks) from the end of the current frame on; the
// other words stay those of start-up.
void FrameRateMgr_ChangeRate(int minTicks, int maxTicks);
// The frame-time scale; 1.0 without a manager.
float FrameRateMgr_GetScale();
