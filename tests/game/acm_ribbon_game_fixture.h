// Test fixture of the game's ribbon modules (swing trail, scratch strip): the
// ribbon fixture's primitive leaf, camera and stand-in model, with the game's
// momentum server in place of the engine family's.
#pragma once

#include "game/render/acm_attach_all.h"
#include "tests/utility/vuzurara/momentum/acm_ribbon_fixture.h"

namespace acmgame {

class GameRibbonTest : public acmrb::RibbonTest {
protected:
    void SetUp() override
    {
        RibbonTest::SetUp();
        if (HasFatalFailure())
            return;
        delete moms_;
        moms_ = new AckMomServer;
        _acvAttachAllSystemMomentums(moms_);
    }
};

}  // namespace acmgame
