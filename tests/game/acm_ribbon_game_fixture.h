// Test fixture of the game's ribbon modules (swing trail, scratch strip): the
// ribbon fixture's primitive leaf, camera and stand-in model, with the game's
// momentum server in place of the engine family's.
#pragma once

#include <vector>

#include "game/render/acm_attach_all.h"
#include "tests/game/acm_game_fixture.h"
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

// A whole effect of one primitive leaf on the game's server whose trunk is
// bound to a stand-in model through its coordinate object: node 0 at
// (f, 0, 0) and node 1 at (f, 2, 0) at motion frame f.
class RibbonEffectTest : public AcmGameTest {
protected:
    void SetUp() override
    {
        AcmGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // Scene objects come from the kit heap, which exists from here on.
        model_ = new acmrb::StandInModel(acmrb::MovingNodes({SpVector(0, 0, 0), SpVector(0, 2, 0)},
                                                            {SpVector(1, 0, 0), SpVector(1, 0, 0)}));
        ASSERT_NE(model_, nullptr);
    }
    void TearDown() override
    {
        Stop();
        delete model_;
        AcmGameTest::TearDown();
    }
    void PlayOnModel(const std::vector<acmtx::Module>& modules)
    {
        ackw::Branch branch;
        branch.flags = 0x1;
        branch.leaves = {PrimitiveRecord(modules)};
        ackw::Trunk trunk;
        trunk.branches = {branch};
        effect_ = ackw::WriteABDA(ackt::OneTrunkEffect(trunk));
        package_ = ackw::WriteABRS(OneTexture());
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        player_ = new AckTrunk(1.0f);
        ASSERT_EQ(player_->Start(inst_, 0, model_, moms_, nullptr), 1);
    }
    // One frame of the effect with the model at motion frame f.
    std::vector<acmsc::Drawn> StepAt(int f)
    {
        model_->SetMotionFrame(float(f));
        return Step();
    }

    acmrb::StandInModel* model_ = nullptr;
};

}  // namespace acmgame
