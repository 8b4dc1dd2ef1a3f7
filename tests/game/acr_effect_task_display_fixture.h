// Test set-up of the effect tasks on the headless display: the game's render
// layers (layer_display_fixture.h), the effect tests' essence, spangle and
// momentum servers, a package the test holds whose trunks never end, a task
// tree run phase by phase, and the layers in which a trunk was queued.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "toolkit/task/ml_task.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace efftaskdisplay {

class EffectTaskDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        g_CPauseMgr.Init();
        SpkEraseDefaultEssenceServer();
        essences_ = std::make_unique<SpkEssenceServer>();
        ASSERT_EQ(essences_->AttachEssence(ackt::MakeTest, ackt::IdTest), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_.get()), 1);
        ASSERT_EQ(server_->AttachSpangle(ackt::MakePrimitive, ackt::Kind8), 1);
        moms_ = std::make_unique<AckMomServer>();
        ASSERT_EQ(moms_->AttachMomentum(ackt::MakeProbe, ackt::ProbeId), 1);
        effect_ = ackw::WriteABDA(acrtest::Effect(-1));
        resources_ = ackw::WriteABRS(acrtest::Resources());
        package_ = std::make_unique<CAvpVizovezo>();
        package_->startTrunks = 0;
        package_->momServer = moms_.get();
        ASSERT_EQ(package_->Load(reinterpret_cast<IzChunk*>(effect_.chunk()),
                                 reinterpret_cast<IzChunk*>(resources_.chunk())),
                  1);
        root_ = new MlTask(&effectTasks_);
    }
    void TearDown() override
    {
        effectTasks_.KillAllTask();
        effectTasks_.ExecCleanUp();
        HySystemEndFrame();
        package_.reset();
        moms_.reset();
        SpkEraseDefaultEssenceServer();
        essences_.reset();
        g_CPauseMgr.Init();
        LayerDisplayTest::TearDown();
    }

    // A never-ending trunk of the test's package (the caller owns it).
    AckTrunk* NewTrunk()
    {
        AckTrunk* t = new CTrunk(1.0f);
        EXPECT_EQ(t->Start(package_->GetDataInst(), 0, nullptr, package_->GetMomServer(), nullptr), 1);
        return t;
    }
    // The draw phase of the tree; the layers in which the trunk was queued,
    // the frame's entries then dropped.
    std::vector<int> DrawnIn(const AckTrunk* trunk)
    {
        effectTasks_.ExecDraw();
        std::vector<int> layers = QueuedIn(trunk);
        HySystemEndFrame();
        return layers;
    }
    static std::vector<int> QueuedIn(const AckTrunk* trunk)
    {
        std::vector<int> layers;
        for (int n = 0; n < ENV_LAYER_NUM; n++) {
            HyEnv* env = g_EnvMgr->GetEnv(n);
            for (int i = 0; env && i < env->GetEntryCount(); i++) {
                const HySpkEnvEntry* e = env->GetEntry(i);
                if (e->data && *static_cast<AckTrunk* const*>(e->data) == trunk)
                    layers.push_back(n);
            }
        }
        return layers;
    }
    // The entry of the trunk in layer n, or null.
    static const HySpkEnvEntry* EntryOf(const AckTrunk* trunk, int n)
    {
        HyEnv* env = g_EnvMgr->GetEnv(n);
        for (int i = 0; env && i < env->GetEntryCount(); i++) {
            const HySpkEnvEntry* e = env->GetEntry(i);
            if (e->data && *static_cast<AckTrunk* const*>(e->data) == trunk)
                return e;
        }
        return nullptr;
    }

    std::unique_ptr<SpkEssenceServer> essences_;
    std::unique_ptr<AckMomServer> moms_;
    ackw::Image effect_, resources_;
    std::unique_ptr<CAvpVizovezo> package_;
    MlTaskSystem effectTasks_;
    MlTask* root_ = nullptr;
};

}  // namespace efftaskdisplay
