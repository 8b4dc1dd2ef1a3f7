// A last-boss phase on the headless display: the render layers of
// layer_display_fixture.h, data banks the test writes and loads, recorded
// mini-game sounds, and a last-boss task (made directly under a root task)
// whose phase object the test sets; drawing goes through the task's draw
// dispatch, and the models it queued into layer 5 are read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/mini_game.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace lbdisplay {

class LastBossDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    // Writes and loads each (bank, bytes) pair.
    void start(const std::vector<std::pair<int, std::vector<uint8_t>>>& banks)
    {
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        for (const auto& b : banks) {
            banks_.writeBytes(b.first, b.second);
            arttest::Banks::load(b.first);
            ASSERT_EQ(DataMgr_IsLoadDataBank(b.first), 1) << b.first;
        }
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override
    {
        owner_.reset();
        tasks_.KillAllTask();
        tasks_.ExecCleanUp();
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    // The task for the player mode in a last-boss phase, holding the phase
    // object the factory makes for it (Init already run).
    template <class Phase>
    Phase& make(int mode, int subPhase)
    {
        owner_ = std::make_unique<CLastBoss>(root_, MINIGAME_LAST_BOSS, static_cast<signed char>(mode), 0);
        owner_->subPhase = static_cast<int8_t>(subPhase);
        auto* p = new Phase(owner_.get());
        owner_->phaseObject = p;
        p->Init();
        return *p;
    }
    // The task's draw in a phase; the models queued into layer 5, in order.
    std::vector<const HyModel*> drawAt(int phase)
    {
        HySystemEndFrame();
        owner_->phase = owner_->nextPhase = static_cast<int8_t>(phase);
        owner_->Draw();
        return models();
    }
    static std::vector<const HyEnvEntryModel*> modelEntries()
    {
        std::vector<const HyEnvEntryModel*> out;
        HyEnv* env = g_EnvMgr->GetEnv(5);
        for (int i = 0; i < env->GetEntryCount(); i++) {
            const HySpkEnvEntry* e = env->GetEntry(i);
            if (e->drawFunc == _hyEntryDrawModel && e->data)
                out.push_back(static_cast<const HyEnvEntryModel*>(e->data));
        }
        return out;
    }
    static std::vector<const HyModel*> models()
    {
        std::vector<const HyModel*> out;
        for (const HyEnvEntryModel* e : modelEntries())
            out.push_back(e->state.model);
        return out;
    }
    static const HyModel* of(const HyObject3D* o) { return o ? o->GetDrawState().model : nullptr; }
    static int count(const std::vector<const HyModel*>& drawn, const HyObject3D* o)
    {
        return o ? int(std::count(drawn.begin(), drawn.end(), of(o))) : -1;
    }
    // Entries queued into the screen-sprite layer 16.
    static int sprites() { return g_EnvMgr->GetEnv(16)->GetEntryCount(); }

    arttest::Banks banks_;
    mgtest::Calls calls_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    std::unique_ptr<CLastBoss> owner_;
};

}  // namespace lbdisplay
