// The blur and cross-fade managers: the blur level's approach to its target,
// and on the headless display the overlays recorded into layer 5 over the
// render layers of the mode controller's camera set, with the trail of a
// moved square read back from the screen.
#include <gtest/gtest.h>

#include <vector>

#include "game/render/blur_mgr.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_screen.h"
#include "tests/game/layer_display_fixture.h"

namespace {

// The level after each of the given frames at scale 1 (no frame-rate manager).
std::vector<float> levels(float level, float target, float speed, int frames) {
    // The task system and the root are locals, so the manager is deleted by hand before they go
    // out of scope. That also lets the helper check that pBlurMgr is null again, and each call
    // starts from a fresh manager.
    MlTaskSystem tasks;
    MlTask root(&tasks);
    CBlurMgr* blur = new_BlurMgr(&root);
    EXPECT_EQ(pBlurMgr, blur);
    blur->level = level;
    blur->targetLevel = target;
    blur->speed = speed;
    std::vector<float> out;
    for (int i = 0; i < frames; i++) {
        // Main is called directly, so one call is one frame and no other task takes part.
        blur->Main();
        out.push_back(blur->level);
    }
    delete blur;
    EXPECT_EQ(pBlurMgr, nullptr);
    return out;
}

TEST(BlurMgrLevelTest, RisesToTheCatchLevelAndStaysFromTheThirteenthFrame) {
    const std::vector<float> up = levels(0.0f, 0.65f, 0.05f, 20);
    for (int i = 0; i < 12; i++) {
        EXPECT_NEAR(up[size_t(i)], 0.05f * float(i + 1), 1e-5f) << "frame " << i + 1;
        EXPECT_LT(up[size_t(i)], 0.65f) << "frame " << i + 1;
    }
    for (int i = 12; i < 20; i++) {
        // Twelve steps of 0.05 reach 0.60 and the thirteenth arrives at 0.65. The compare is
        // exact, so a rounding remainder from the repeated additions is not accepted.
        EXPECT_EQ(up[size_t(i)], 0.65f) << "frame " << i + 1;
    }
}

TEST(BlurMgrLevelTest, FallsToZeroOverSixtyFiveFramesAtTheSlowRelease) {
    const std::vector<float> down = levels(0.65f, 0.0f, 0.01f, 70);
    // Index 63 is frame 64: 0.65 less 64 steps of 0.01 leaves about 0.01, and the upper bound
    // gives a little room for float error. The next step ends at exactly 0 and must not go below
    // it.
    EXPECT_GT(down[63], 0.0f) << "still on at frame 64";
    EXPECT_LT(down[63], 0.0101f);
    for (int i = 64; i < 70; i++) {
        EXPECT_EQ(down[size_t(i)], 0.0f) << "frame " << i + 1;
    }
    for (size_t i = 1; i < down.size(); i++) {
        EXPECT_LE(down[i], down[i - 1]);
    }
    // A new manager starts without a trail.
    EXPECT_EQ(levels(0.0f, 0.0f, 0.05f, 1)[0], 0.0f);
}

using layerdisplay::Rgb;

// A solid rectangle in normalised device coordinates, drawn opaque with the
// matrices put back afterwards (the batches drawn later rely on them).
struct Square {
    float x0, y0, x1, y1;
    float r, g, b;
};

int drawSquare(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;  // opaque: the opaque pass only
    }
    const Square* s = static_cast<const Square*>(entry->data);
    // With no shader and identity matrices the vertices are taken directly as device coordinates.
    // Texture, light, tests and blending are turned off so that the pixels get exactly the
    // square's colour.
    glUseProgramObjectARB(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(s->r, s->g, s->b, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(s->x0, s->y0);
    glVertex2f(s->x1, s->y0);
    glVertex2f(s->x1, s->y1);
    glVertex2f(s->x0, s->y1);
    glEnd();
    // The modelview matrix is popped first because its stack is still the selected one. The
    // projection follows, and the mode ends on modelview.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return 1;
}

// The render layers as the game sets them up, with a task root for the managers.
class BlurMgrDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(layerdisplay::LayerDisplayTest::SetUp());
        // The trail is drawn from layer 5's own colour texture, so without it the tests in this
        // class have nothing to show.
        ASSERT_NE(g_EnvMgr->m_pColorTex[ENV_LAYER_MAIN], nullptr);
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override {
        delete root_;
        layerdisplay::LayerDisplayTest::TearDown();
    }

    HyEnv* env5() { return g_EnvMgr->GetEnv(ENV_LAYER_MAIN); }
    // The one primitive batch recorded into layer 5, with its first unit.
    const HyPrimitiveEntryUnit* onlyBatch(const HySpkEnvEntry** entry = nullptr) {
        // ASSERT macros work just in functions returning void, so this one records the failure and
        // returns null. Callers have to test the result before they use it.
        EXPECT_EQ(env5()->GetEntryCount(), 1);
        if (env5()->GetEntryCount() != 1) {
            return nullptr;
        }
        HySpkEnvEntry* e = env5()->GetEntry(0);
        if (entry) {
            *entry = e;
        }
        const auto* work = static_cast<const HyPrimitiveEntryWork*>(e->data);
        EXPECT_NE(work, nullptr);
        EXPECT_EQ(work ? work->closed : 0, 1);
        return work ? work->first : nullptr;
    }
    void recordSquare(const Square* s) {
        HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
        HySpkEnvEntry* e = env->_getHySpkEntryPrimitive();
        ASSERT_NE(e, nullptr);
        e->drawFunc = drawSquare;
        // The entry keeps a pointer to the caller's square, which must therefore live until the
        // frame is rendered. The cast is needed because data is not const; drawSquare only reads
        // through it.
        e->data = const_cast<Square*>(s);
    }
    void renderFrame() {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        glFinish();
    }

    MlTask* root_ = nullptr;
};

TEST_F(BlurMgrDisplayTest, TrailBatchCoversTheScreenAtTheLevelsAlphaInThePassGroup) {
    CBlurMgr* blur = new_BlurMgr(root_);
    ASSERT_NE(blur, nullptr);
    for (float off : {0.0f, -0.25f}) {
        blur->level = off;
        blur->Draw();
        EXPECT_EQ(env5()->GetEntryCount(), 0) << "level " << off << " records nothing";
    }
    // A different layer is made current, so the check after Draw shows that the manager selects
    // the main layer by itself.
    g_EnvMgr->SetEnv(16);
    blur->level = 0.5f;
    blur->Draw();
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, ENV_LAYER_MAIN);
    const HySpkEnvEntry* entry = nullptr;
    const HyPrimitiveEntryUnit* unit = onlyBatch(&entry);
    ASSERT_NE(unit, nullptr);
    // 0xFFFF as a signed 16-bit value is -1. The group holds for this one entry; the next check
    // sees the layer back at 127, so later entries are not drawn in the wrong group.
    EXPECT_EQ(entry->priority, int16_t(0xFFFF)) << "recorded in the passes' draw group";
    EXPECT_EQ(env5()->GetCurrentAttribute()->m_sortPriority, 127) << "the group is put back";
    EXPECT_EQ(unit->state.kind, HY_PRIM_2D_TEXTURE);
    EXPECT_EQ(unit->state.blendMode, BLUR_BLEND_MODE);
    ASSERT_NE(unit->state.texture, nullptr);
    EXPECT_EQ(unit->state.texture, g_EnvMgr->m_pColorTex[5]->GetUnit()) << "layer 5's own picture";
    ASSERT_EQ(unit->count, 4);
    const auto* v = static_cast<const NNS_PRIM3D_PCT*>(unit->vertices);
    float l, t, r, b;
    env5()->m_screen->GetRect(&l, &t, &r, &b);
    // The corners run top left, top right, bottom left, bottom right. v is 1 at the top because
    // the rows of a rendered texture count upwards from the bottom.
    const float expected[4][4] = {{l, t, 0, 1}, {r, t, 1, 1}, {l, b, 0, 0}, {r, b, 1, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].pos.x, expected[i][0]) << i;
        EXPECT_EQ(v[i].pos.y, expected[i][1]) << i;
        EXPECT_EQ(v[i].pos.z, -1.0f) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        // The top byte 0x7F is the alpha, 0.5 * 255 = 127.5 cut to 127, over white.
        // HyPrimitiveRGBA moves it to the byte order the vertices use.
        EXPECT_EQ(v[i].color, HyPrimitiveRGBA(0x7FFFFFFFu)) << i;
    }
    HySystemEndFrame();
    delete blur;
}

// Frame 1 draws a red square on the left; frame 2 a blue one on the right
// with the trail at 0.5: the left holds the old red at about half, the
// right the new blue over the old black at about half, elsewhere black.
TEST_F(BlurMgrDisplayTest, MovedSquareLeavesItsOldColourAtHalfAlpha) {
    CBlurMgr* blur = new_BlurMgr(root_);
    ASSERT_NE(blur, nullptr);
    const Square left{-0.8f, -0.3f, -0.2f, 0.3f, 1.0f, 0.0f, 0.0f};
    const Square right{0.2f, -0.3f, 0.8f, 0.3f, 0.0f, 0.0f, 1.0f};
    recordSquare(&left);
    blur->Draw();  // level 0: no trail
    renderFrame();
    // On a screen 640 wide, pixel 160 lies at -0.5 and pixel 480 at 0.5, the middles of the two
    // squares.
    EXPECT_EQ(pixel(160, 240), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(480, 240), (Rgb{0, 0, 0}));
    HySystemEndFrame();

    // The square is recorded before the trail, so the old picture is blended over it. At alpha 127
    // of 255 the old red keeps 127, and the new blue under old black keeps 255 - 127 = 128.
    recordSquare(&right);
    blur->level = 0.5f;
    blur->Draw();
    renderFrame();
    const Rgb old = pixel(160, 240), now = pixel(480, 240);
    EXPECT_NEAR(old[0], 127, 3) << "old red at about half";
    EXPECT_EQ(old[1], 0);
    EXPECT_EQ(old[2], 0);
    EXPECT_EQ(now[0], 0);
    EXPECT_NEAR(now[2], 128, 3) << "new blue under the old black at about half";
    EXPECT_EQ(pixel(320, 440), (Rgb{0, 0, 0}));
    EXPECT_EQ(env5()->GetCurrentAttribute()->m_sortPriority, 127) << "layer 5's draw group is 127 again";
    HySystemEndFrame();
    delete blur;
}

TEST_F(BlurMgrDisplayTest, CrossFadeLaysLayerFourOverTheSceneWhileOn) {
    // The fade reads layer 4, which gets a render texture here. It is made larger than the game
    // picture, so the texture coordinates cannot simply be 1.
    ASSERT_EQ(g_EnvMgr->SetRenderTex(CROSS_FADE_SOURCE_LAYER, 2048, 1024, 0), 1);
    ASSERT_NE(g_EnvMgr->m_pColorTex[4], nullptr);
    auto* fade = new CCrossFadeMgr(root_);
    EXPECT_EQ(pCrossFadeMgr, fade);
    fade->level = 0.5f;
    // The level is already 0.5, so the empty layer shows that the on switch alone holds the
    // overlay back.
    fade->Draw();
    EXPECT_EQ(env5()->GetEntryCount(), 0) << "off: nothing";

    fade->on = 1;
    fade->Draw();
    const HySpkEnvEntry* entry = nullptr;
    const HyPrimitiveEntryUnit* unit = onlyBatch(&entry);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(entry->priority, int16_t(0xFFFF));
    EXPECT_EQ(env5()->GetCurrentAttribute()->m_sortPriority, 127);
    EXPECT_EQ(unit->state.kind, HY_PRIM_2D_TEXTURE);
    EXPECT_EQ(unit->state.texture, g_EnvMgr->m_pColorTex[4]->GetUnit());
    ASSERT_EQ(unit->count, 4);
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    const float w = float(s.gameWidth), h = float(s.gameHeight);
    // Only the part of the texture that the picture fills is used. A 640 by 480 picture would give
    // u up to 640 / 2048 = 0.3125 and v from 480 / 1024 = 0.46875 at the top to 0 at the bottom.
    const float expected[4][4] = {
        {0, 0, 0, h / 1024.0f}, {w, 0, w / 2048.0f, h / 1024.0f}, {0, h, 0, 0}, {w, h, w / 2048.0f, 0}};
    const auto* v = static_cast<const NNS_PRIM3D_PCT*>(unit->vertices);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].pos.x, expected[i][0]) << i;
        EXPECT_EQ(v[i].pos.y, expected[i][1]) << i;
        EXPECT_EQ(v[i].pos.z, -1.0f) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        // In the vertex colour the alpha is the lowest byte, and 0.5 * 255 is again cut to 127.
        EXPECT_EQ(v[i].color & 0xFFu, 127u) << "alpha " << i;
        EXPECT_EQ(v[i].color >> 8, 0xFFFFFFu) << "white " << i;
    }
    HySystemEndFrame();

    // The manager's destructor releases layer 4's textures even though the test created them, so
    // nothing may use them after this.
    delete fade;
    EXPECT_EQ(pCrossFadeMgr, nullptr);
    EXPECT_EQ(g_EnvMgr->m_pColorTex[4], nullptr) << "layer 4's textures freed";
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[4], nullptr);
}

}  // namespace
