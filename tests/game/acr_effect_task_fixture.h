// Test set-up of the effect tasks, blood effects and the older effect tasks
// without a display: the effect players' set-up (acr_play_fixture.h) with the
// frame-time scale in the test's hands, the boss link cleared, and trunks
// started on packages the test holds.
#pragma once

#include <gtest/gtest.h>

#include "game/app/frame_rate_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/stage/trunk.h"
#include "tests/game/acr_play_fixture.h"

namespace efftask {

// A started trunk of the package (the caller owns it).
inline AckTrunk* StartTrunk(CAvpVizovezo* package, unsigned trunkNo = 0)
{
    AckTrunk* t = new CTrunk(1.0f);
    EXPECT_EQ(t->Start(package->GetDataInst(), trunkNo, nullptr, package->GetMomServer(), package->GetLightServer()),
              1);
    return t;
}

class EffectTaskTest : public acrtest::AcrPlayTest {
protected:
    void SetUp() override
    {
        AcrPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        AcrTaskLinks_Install(nullptr);
    }
    void TearDown() override
    {
        // The tasks go before the packages and servers they use.
        system_.KillAllTask();
        system_.ExecCleanUp();
        AcrTaskLinks_Install(nullptr);
        pFrameRateMgr = nullptr;
        AcrPlayTest::TearDown();
    }
    // Trunk 0 of a package made from the effect.
    AckTrunk* StartTrunk(const ackw::Effect& effect) { return efftask::StartTrunk(Source(effect)); }

    CFrameRateMgr rate_;
};

}  // namespace efftask
