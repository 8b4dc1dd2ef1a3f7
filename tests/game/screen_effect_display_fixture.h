// The glare and post-effect managers over the render layers on the headless
// display: the game's pass programs from a "shader+" folder of the test's own
// (copied from fs/shader, some pairs left out on request), a task root, and
// a main scene of solid rectangles recorded into layer 5.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/render/shader_load.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_prim_low.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/solid_rects.h"
#include "tests/system/iz_print_capture.h"

namespace screeneffect {

using Rect = solidrects::Rect;

// Names of the ten pass programs of fs/shader.
inline const std::vector<std::string>& passProgramNames() {
    static const std::vector<std::string> names = {"GetBrightArea", "GaussH",        "GaussV",       "GlareCompose",
                                                   "Monochrome",    "Sepia",         "Solarization", "Posterization",
                                                   "DoF",           "Laplacian"};
    return names;
}

class ScreenEffectDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(layerdisplay::LayerDisplayTest::SetUp());
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        fileServer_ = true;
        ASSERT_NO_FATAL_FAILURE(useShaders({}));
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override {
        delete root_;
        if (fileServer_) {
            IzFileServerFinish();
        }
        layerdisplay::LayerDisplayTest::TearDown();
    }
    // The "shader+" folder holds every pass program but the named files.
    void useShaders(const std::set<std::string>& missing) {
        for (const std::string& name : passProgramNames()) {
            for (const char* ending : {".vert", ".frag"}) {
                const std::string file = name + ending;
                std::string text;
                ASSERT_TRUE(testenv::readFile(testenv::sourceDir() + "/fs/shader/" + file, &text)) << file;
                if (missing.count(file) == 0) {
                    dir_.write(file, text);
                } else {
                    std::remove(dir_.file(file).c_str());
                }
            }
        }
        IzFileServerUnassign(SHADER_FILE_DEVICE);
        ASSERT_EQ(IzFileServerAssign(SHADER_FILE_DEVICE, IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
    }

    HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    void recordScene(const std::vector<Rect>* rects) {
        layerdisplay::recordEntry(ENV_LAYER_MAIN, solidrects::draw, rects);
    }
    void renderFrame() {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        glFinish();
    }
    // The one batch recorded into layer n (null, with a failure, when not one).
    const HyPrimitiveEntryUnit* onlyBatch(int n) {
        EXPECT_EQ(layer(n)->GetEntryCount(), 1) << "layer " << n;
        if (layer(n)->GetEntryCount() != 1) {
            return nullptr;
        }
        const HySpkEnvEntry* e = layer(n)->GetEntry(0);
        EXPECT_EQ(e->priority, int16_t(0xFFFF)) << "the passes' draw group; layer " << n;
        EXPECT_EQ(layer(n)->GetCurrentAttribute()->m_sortPriority, 127) << "the group is put back; layer " << n;
        const auto* work = static_cast<const HyPrimitiveEntryWork*>(e->data);
        EXPECT_EQ(work ? work->closed : 0, 1);
        const HyPrimitiveEntryUnit* unit = work ? work->first : nullptr;
        if (unit) {
            EXPECT_EQ(unit->state.kind, HY_PRIM_2D_SHADER) << n;
            EXPECT_EQ(unit->state.clampMode, 3) << n;
            EXPECT_EQ(unit->count, 4) << n;
            EXPECT_EQ(unit->next, nullptr) << n;
        }
        return unit;
    }
    // The corners of a recorded quad: (x, y, u, v) each.
    static void expectQuad(const HyPrimitiveEntryUnit* unit, float w, float h) {
        const auto* v = static_cast<const NNS_PRIM3D_PCT*>(unit->vertices);
        const float expected[4][4] = {{0, 0, 0, 1}, {w, 0, 1, 1}, {0, h, 0, 0}, {w, h, 1, 0}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(v[i].pos.x, expected[i][0]) << i;
            EXPECT_EQ(v[i].pos.y, expected[i][1]) << i;
            EXPECT_EQ(v[i].pos.z, -1.0f) << i;
            EXPECT_EQ(v[i].u, expected[i][2]) << i;
            EXPECT_EQ(v[i].v, expected[i][3]) << i;
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu) << i;
        }
    }
    // Each located uniform of a setting is where its own program has it.
    static void expectLocations(const HyPrimitiveShaderSetting& s, const char* sampler,
                                const std::vector<const char*>& ints, const std::vector<const char*>& floats) {
        ASSERT_NE(s.program, 0);
        const GLhandleARB p = GLhandleARB(s.program);
        EXPECT_EQ(s.samplerLocation, glGetUniformLocationARB(p, sampler)) << sampler;
        EXPECT_GE(s.samplerLocation, 0) << sampler;
        ASSERT_EQ(s.intCount, int(ints.size()));
        for (size_t i = 0; i < ints.size(); i++) {
            EXPECT_EQ(s.intLocation[i], glGetUniformLocationARB(p, ints[i])) << ints[i];
        }
        ASSERT_EQ(s.floatCount, int(floats.size()));
        for (size_t i = 0; i < floats.size(); i++) {
            EXPECT_EQ(s.floatLocation[i], glGetUniformLocationARB(p, floats[i])) << floats[i];
        }
    }
    static bool isProgram(int32_t program) { return program != 0 && glIsProgram(GLuint(program)) == GL_TRUE; }
    static int brightness(const layerdisplay::Rgb& c) { return c[0] + c[1] + c[2]; }

    bool fileServer_ = false;
    testenv::TempDir dir_;
    IzPrintCapture capture_;
    MlTask* root_ = nullptr;
};

}  // namespace screeneffect
