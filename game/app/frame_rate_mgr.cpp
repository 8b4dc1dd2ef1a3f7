/*
 * Paces frames by polling the app clock and turns each measured frame into a time scale. Exec
 * waits first and applies a requested configuration afterwards, so a change does not disturb the
 * frame just measured. The free functions work on the one manager behind pFrameRateMgr, and
 * cfg_backup carries the configuration between them.
 */
#include "game/app/frame_rate_mgr.h"

#include "game/app/app_clock.h"

tagFRAMERATE_CONFIG cfg_backup = {0, 1, FRAMERATE_STANDARD_MIN_TICKS, FRAMERATE_STANDARD_MAX_TICKS,
                                  FRAMERATE_STANDARD_MIN_TICKS};

CFrameRateMgr* pFrameRateMgr = nullptr;

CFrameRateMgr::CFrameRateMgr()
    : mode(0),
      changeRequest(0),
      lastTime(0),
      previousTime(0),
      tickMultiple(1),
      frameTicks(FRAMERATE_STANDARD_MIN_TICKS),
      wholeScale(1),
      frameTicksF(float(FRAMERATE_STANDARD_MIN_TICKS)),
      frameScale(1.0f),
      pending(cfg_backup),
      tickLength(1),
      minTicks(FRAMERATE_STANDARD_MIN_TICKS),
      maxTicks(FRAMERATE_STANDARD_MAX_TICKS),
      ticksPerFrame(float(FRAMERATE_STANDARD_MIN_TICKS)) {}

void CFrameRateMgr::Init(const tagFRAMERATE_CONFIG* config) {
    Init0(config);
    // Drops an earlier request, which would otherwise replace this configuration at the next Exec.
    changeRequest = 0;
}

void CFrameRateMgr::Init0(const tagFRAMERATE_CONFIG* config) {
    if (config != &cfg_backup) {
        cfg_backup = *config;
    }
    mode = config->mode;
    tickMultiple = config->tickMultiple;
    minTicks = config->minTicks;
    maxTicks = config->maxTicks;
    ticksPerFrame = float(config->ticksPerFrame);
    tickLength = int32_t(IzTimerSystemMicroToCount(FRAMERATE_TICK_MICRO));
    // Measuring restarts here, so time spent before this call is not charged to the next frame.
    lastTime = AppClockSystemGetCount();
}

void CFrameRateMgr::Wait() {
    previousTime = lastTime;
    // A zero multiple or tick length would divide by zero: both count as 1.
    const uint64_t multiple = tickMultiple > 0 ? uint64_t(tickMultiple) : 1;
    const uint64_t length = tickLength > 0 ? uint64_t(tickLength) : 1;
    const uint64_t least = minTicks > 0 ? uint64_t(minTicks) : 0;
    IzTimerCount now;
    uint64_t ticks;
    // Leaves on a multiple at or above the minimum: with multiple 2 and minimum 5 it stops at 6
    // ticks, and a frame already at 7 waits for 8.
    do {
        now = AppClockSystemGetCount();
        ticks = (now - previousTime) / length;
    } while (ticks % multiple != 0 || ticks < least);
    if (ticks >= uint64_t(maxTicks > 0 ? maxTicks : 0)) {
        // A frame at the cap restarts from now and the excess is dropped: 25 ticks count as 20.
        lastTime = now;
        ticks = uint64_t(maxTicks > 0 ? maxTicks : 0);
    } else {
        // Advances by whole ticks, so the remainder of a 5.4-tick frame counts towards the next.
        lastTime = previousTime + ticks * length;
    }
    frameTicks = int32_t(ticks);
    frameTicksF = float(frameTicks);
    frameScale = ticksPerFrame != 0.0f ? frameTicksF / ticksPerFrame : 1.0f;
    // Truncates: 7 ticks over 5 give a scale of 1.4 and a whole scale of 1.
    wholeScale = int32_t(frameScale);
}

void CFrameRateMgr::Exec() {
    if (mode == 0) {
        Wait();
    }
    if (changeRequest) {
        changeRequest = 0;
        Init0(&pending);
    }
}

void FrameRateMgr_Init(const tagFRAMERATE_CONFIG* config) {
    if (pFrameRateMgr == nullptr) {
        pFrameRateMgr = new CFrameRateMgr();
    }
    pFrameRateMgr->Init(config);
}

void FrameRateMgr_Finish() {
    if (pFrameRateMgr) {
        pFrameRateMgr->Finish();
        delete pFrameRateMgr;
        pFrameRateMgr = nullptr;
    }
}

void FrameRateMgr_ChangeRate(int minTicks, int maxTicks) {
    cfg_backup.minTicks = minTicks;
    cfg_backup.maxTicks = maxTicks;
    if (pFrameRateMgr) {
        pFrameRateMgr->pending = cfg_backup;
        pFrameRateMgr->changeRequest = 1;
    }
}

float FrameRateMgr_GetScale() { return pFrameRateMgr ? pFrameRateMgr->frameScale : 1.0f; }
