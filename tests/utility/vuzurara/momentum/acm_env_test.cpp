/*
 * Checks modules that act on the scene around a leaf: 607 writes the leaf's colour into the
 * environment's background word, 401 sets the fog range, and 602 cuts the leaf loose from its
 * parent. The colour and detach tests play whole frames with Run. The fog test steps through the
 * phases of a frame by hand, because the moment at which the range is set is part of what it
 * checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/Fog/nnfog.h"
#include "tests/utility/vuzurara/momentum/acm_scene_fixture.h"
#include "utility/vuzurara/momentum/acm_env.h"

namespace {

using acmscene::F;
using acmscene::Mod;
using acmscene::Module;

class EnvironmentModules : public acmscene::SceneTest {};

TEST_F(EnvironmentModules, BackgroundColourWordFromTheLeafColour)
{
    struct Case {
        float r, g, b, a;
        uint32_t want;
    };
    // Red is the top byte and alpha the lowest. Each channel is multiplied by 255, cut toward zero
    // and reduced to its low byte without clamping: 0.5 gives 127 (7F), 1.5 gives 382 (17E, kept
    // as 7E), and -0.5 gives -127 (81).
    const std::vector<Case> cases = {
        {1, 0.5f, 0, 1, 0xFF7F00FFu},
        {1.5f, 0, 0, 1, 0x7E0000FFu},
        {0, 0, 1, 0.25f, 0x0000FF3Fu},
        {-0.5f, 0, 0, 0, 0x81000000u},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({Mod(607)});
        Env(0);
        env_->backgroundColor = 0x12345678u;
        trunk_.color.r = c.r;
        trunk_.color.g = c.g;
        trunk_.color.b = c.b;
        trunk_.color.a = c.a;
        Run(l, 1);
        EXPECT_EQ(env_->backgroundColor, c.want) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

TEST_F(EnvironmentModules, BackgroundColourNeedsAnEnvironment)
{
    _ackLeaf* l = Leaf({Mod(607)});
    Env(0);
    env_->backgroundColor = 0x12345678u;
    NoCamera();
    Run(l, 2);
    EXPECT_EQ(env_->backgroundColor, 0x12345678u);
}

TEST_F(EnvironmentModules, FogRangeIsSetInTheDrawPhaseOfEachFrameOfTheWindow)
{
    Module fog = Mod(401, {1, F(-10), F(50), F(0.25f), F(0.5f), F(0.75f)});
    fog.start = 1;
    fog.end = 2;
    _ackLeaf* l = Leaf({fog});
    EXPECT_TRUE(l->ModuleAt(0)->state & ACK_MOM_DRAWS);
    std::vector<std::pair<float, float>> seen;
    for (int frame = 0; frame < 4; ++frame) {
        // Puts a marker in place that the module's range of 10 to 50 cannot be mistaken for, so a
        // frame that sets no fog shows up as -1. The start is passed as -10 and expected as 10.
        nnSetFogLinearGL(-1, -1);
        inst_->SetCurrentLeafData(l->controlNo);
        l->ServerExec(&parent_);
        EXPECT_EQ(nngFogStart, -1) << "exec phase of frame " << frame;
        l->ServerDraw(nullptr);
        l->ServerPostExec();
        branch_.branchTime += 1;
        seen.push_back({nngFogStart, nngFogEnd});
    }
    const std::vector<std::pair<float, float>> want = {{-1, -1}, {10, 50}, {10, 50}, {-1, -1}};
    EXPECT_EQ(seen, want);
}

TEST_F(EnvironmentModules, DetachFreesTheLeafOnceItsClockReachesTheThreshold)
{
    struct Case {
        const char* name;
        uint32_t clock;
        float windowStart;
        int detachFrame;
    };
    // The threshold is 30 in each case. The leaf's own clock starts with the window, so a start of
    // 5 moves the detach to frame 35; the branch clock ignores the window start and stays at 30.
    const std::vector<Case> cases = {
        {"own clock", 0, 0, 30},
        {"own clock counts from the window start", 0, 5, 35},
        {"branch clock", 1, 5, 30},
    };
    for (const Case& c : cases) {
        Reset();
        Module detach = Mod(602, {F(30), c.clock});
        detach.start = c.windowStart;
        _ackLeaf* l = Leaf({detach});
        auto* mod = static_cast<_acmDetachCoordinate*>(l->ModuleAt(0));
        for (int frame = 0; frame < 45; ++frame) {
            // The parent moves one unit a frame, so the leaf's x tells when it stopped following.
            // It still follows on the detach frame itself and then keeps that value.
            parent_.m[12] = float(frame);
            Run(l, 1);
            const bool detached = frame >= c.detachFrame;
            EXPECT_EQ(l->matrix.m[12], float(detached ? c.detachFrame : frame)) << c.name << " frame " << frame;
            EXPECT_EQ(mod->done, detached ? 1u : 0u) << c.name << " frame " << frame;
            EXPECT_EQ((mod->flags & ACM_FLAG_DETACHED) != 0, detached) << c.name << " frame " << frame;
        }
    }
}

}  // namespace
