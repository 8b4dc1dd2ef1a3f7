// A frame-rate manager of the test's own in the game's place, so that a test
// chooses the frame-time scale the games read; the manager before comes back
// at Restore (or when the fixture goes).
#pragma once

#include "game/app/frame_rate_mgr.h"

namespace pgtest {

class TestFrameRate : public CFrameRateMgr {
public:
    ~TestFrameRate() { Restore(); }

    // In place from now on, at the frame-time scale given.
    void Install(float scale)
    {
        if (!installed_) {
            saved_ = pFrameRateMgr;
            pFrameRateMgr = this;
            installed_ = true;
        }
        frameScale = scale;
    }
    void Restore()
    {
        if (installed_) {
            pFrameRateMgr = saved_;
            installed_ = false;
        }
    }

private:
    CFrameRateMgr* saved_ = nullptr;
    bool installed_ = false;
};

}  // namespace pgtest
