// Camera cuts: the camera motion set module of a running effect switches to
// its next record, and in that frame the stage camera control ends a running
// blend and takes the camera motion's pose at once, reporting the cut.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/acm_cam_motion_set.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using camtest::lookAt;
using camtest::v3;

constexpr int kCamBank = 201;

// A leaf without resources running the motion set over two records in list
// order: record 0 shows frames 0 and 1 and the set switches to record 1 in
// the leaf's second frame.
ackw::Effect cutEffect()
{
    using acmsc::F;
    // Head: order 0, no loops, source 0, no blend, blend length 1, the list
    // at word 5, no messages.
    acmsc::Param param({0, 0, 0, 0, F(1.0f), 0, 0, 0, 0});
    // Record: motion, speed, start, end, repeats, slot, sync kind, synced
    // loops, repeat wait, end wait, loop from the default start.
    param.ListAt(5, {{0, F(1.0f), F(0.0f), F(2.0f), 0, 0, 0, 0, F(0.0f), F(0.0f), 0},
                     {0, F(1.0f), F(0.0f), F(10.0f), 0, 0, 0, 0, F(0.0f), F(0.0f), 0}});
    ackw::Mom mom;
    mom.momentumId = _acmCameraNoAspectMotionSet::GetId();
    mom.param = param.words;
    for (size_t w : param.pointers)
        mom.paramRefs.push_back(uint32_t(4 * w));
    ackw::Leaf leaf = effbank::quietLeaf(-1, {mom});
    leaf.resourceKind = 7;
    ackw::Effect effect;
    effect.trunks = {effbank::branchTrunk({leaf})};
    return effect;
}

class CamCutTest : public effbank::EffectBankTestT<camtest::CamTest> {
protected:
    void SetUp() override
    {
        EffectBankTestT::SetUp();
        if (HasFatalFailure())
            return;
        // Frames 0-10, eye (f, 1, 5) looking at (0, 1, 0).
        bankbuild::BankBuilder b;
        b.raw(0, camtest::motionImage({10, 0, 10, 1, 5, 0, 1, 0}));
        writeBank(kCamBank, b);
        load(kCamBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(kCamBank), 1);
        g_CPauseMgr.Init();
        gChgCameraNoAspectMotion = 0;
        mgr_ = new_CamCtrlMgr(root_);
        ASSERT_NE(mgr_, nullptr);
        effect_ = ackw::WriteABDA(cutEffect());
        package_ = ackw::WriteABRS(ackw::Package{});
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        inst_->AttachResource(package_.chunk());
        trunk_ = new AckTrunk(1.0f);
        ASSERT_EQ(trunk_->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    }
    void TearDown() override
    {
        delete trunk_;
        delete inst_;
        delete mgr_;
        g_CPauseMgr.Init();
        EffectBankTestT::TearDown();
    }
    // One game frame: the effect's exec, the camera motion's advance, the
    // camera control step, the effect's post step.
    void frame()
    {
        trunk_->ServerExec(1.0f);
        mgr_->ExecCamMotionFrame();
        mgr_->Main();
        trunk_->ServerPostExec();
    }
    KfMatrixNNGL view()
    {
        KfMatrixNNGL m;
        mgr_->mainCamera->GetMatrix(&m);
        return m;
    }
    // Fixed at (0, 1, 40) looking at the origin's line, then a 30-frame
    // blend into the camera motion.
    void startBlend()
    {
        KfVectorNNGL p = v3(0, 1, 40), t = v3(0, 1, 0), u = v3(0, 1, 0);
        ASSERT_EQ(mgr_->SetFixPosition(&p, &t, &u), 1);
        mgr_->Main();
        ASSERT_EQ(mgr_->SetCamMotion(kCamBank, 0, 1, 30.0f, nullptr, 0), 1);
        ASSERT_EQ(mgr_->currentWork->interpOn, 1);
    }

    CCamCtrlMgr* mgr_ = nullptr;
    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    AckTrunk* trunk_ = nullptr;
};

TEST_F(CamCutTest, ASwitchOfTheMotionSetEndsTheBlendInItsFrame)
{
    ASSERT_NO_FATAL_FAILURE(startBlend());
    // First frame: no switch, the blend goes on away from the motion's pose.
    frame();
    EXPECT_EQ(gChgCameraNoAspectMotion, 0);
    EXPECT_EQ(mgr_->GetCamCut(), 0);
    EXPECT_EQ(mgr_->currentWork->interpOn, 1);
    KfMatrixNNGL inv = view();
    nnInvertMatrix(&inv, &inv);
    EXPECT_GT(inv.m[14], 30.0f) << "still near the fixed pose";

    // Second frame: the module switches records; the blend is gone and the
    // camera shows the motion at its first frame.
    frame();
    ASSERT_EQ(gChgCameraNoAspectMotion, 1);
    EXPECT_EQ(mgr_->GetCamCut(), 1);
    EXPECT_EQ(mgr_->currentWork->interpOn, 0);
    EXPECT_EQ(mgr_->currentWork->motion->GetFrame(), 0.0f) << "the motion did not run during the blend";
    camtest::expectMatrixNear(view(), lookAt(v3(0, 1, 5), v3(0, 1, 0), v3(0, 1, 0)));

    // Third frame: no cut; the motion plays on.
    frame();
    EXPECT_EQ(gChgCameraNoAspectMotion, 0);
    EXPECT_EQ(mgr_->GetCamCut(), 0);
    camtest::expectMatrixNear(view(), lookAt(v3(1, 1, 5), v3(0, 1, 0), v3(0, 1, 0)));
}

TEST_F(CamCutTest, TheCrossFadeCameraIsCutInTheSameFrame)
{
    ASSERT_NO_FATAL_FAILURE(startBlend());
    ASSERT_EQ(mgr_->StartCrossFade(), 1);
    ASSERT_EQ(mgr_->work[1].interpOn, 1);
    frame();
    EXPECT_EQ(mgr_->work[0].interpOn, 1);
    EXPECT_EQ(mgr_->work[1].interpOn, 1);
    frame();
    EXPECT_EQ(mgr_->GetCamCut(), 1);
    EXPECT_EQ(mgr_->work[0].interpOn, 0);
    EXPECT_EQ(mgr_->work[1].interpOn, 0);
    KfMatrixNNGL fade;
    mgr_->crossFadeCamera->GetMatrix(&fade);
    camtest::expectMatrixNear(fade, lookAt(v3(0, 1, 5), v3(0, 1, 0), v3(0, 1, 0)));
}

}  // namespace
