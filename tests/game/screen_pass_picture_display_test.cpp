// The screen passes' pictures against plain reference programs: the glare,
// depth-of-field and Gaussian-blur passes drawn with the shader folder's
// programs give, texel for texel and pixel for pixel, what the same passes
// give with the programs of tests/game/pass_reference/ (each pass written out
// plainly: its arithmetic worked out at every pixel, every coordinate
// clamped, the picture coordinates interpolated with perspective) in their
// place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

// A solid rectangle in normalised device coordinates at depth z (-1 near, 1 far).
struct DepthRect {
    float x0, y0, x1, y1, z;
    float r, g, b;
};

// Draws the rectangles with depth writes, so that layer 5's depth texture
// holds several depths for the depth-of-field composite.
int drawDepthRects(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;
    }
    const auto* rects = static_cast<const std::vector<DepthRect>*>(entry->data);
    solidrects::BeginFlat(true);
    glBegin(GL_QUADS);
    for (const DepthRect& s : *rects) {
        glColor4f(s.r, s.g, s.b, 1.0f);
        glVertex3f(s.x0, s.y0, s.z);
        glVertex3f(s.x1, s.y0, s.z);
        glVertex3f(s.x1, s.y1, s.z);
        glVertex3f(s.x0, s.y1, s.z);
    }
    glEnd();
    solidrects::EndFlat(true);
    return 1;
}

// Bright and dark panels at several depths, some touching the screen's edges
// (where the blurs' taps run past the picture), over a far backdrop.
const std::vector<DepthRect> kScene = {
    {-1.0f, -1.0f, 1.0f, 1.0f, 0.99f, 0.10f, 0.15f, 0.20f}, {-1.0f, 0.5f, -0.4f, 1.0f, -0.4f, 1.00f, 0.95f, 0.80f},
    {-0.6f, -0.4f, -0.2f, 0.4f, 0.2f, 1.00f, 1.00f, 1.00f}, {0.1f, 0.2f, 0.5f, 0.6f, 0.5f, 0.90f, 0.30f, 0.20f},
    {0.2f, -1.0f, 1.0f, -0.3f, 0.9f, 0.95f, 1.00f, 0.98f},  {0.7f, 0.3f, 0.72f, 0.9f, 0.0f, 1.00f, 1.00f, 0.20f},
    {-0.9f, -0.8f, -0.7f, -0.7f, -0.8f, 0.20f, 0.90f, 1.00f},
};

// What one frame left on the screen and in the textures of the pass layers
// that drew.
struct Pictures {
    std::vector<uint8_t> screen;
    std::vector<std::vector<uint8_t>> textures;
};

class ScreenPassPictureDisplayTest : public screeneffect::ScreenEffectDisplayTest {
protected:
    // The shader folder with the reference programs over the named pass files.
    void useReference(const std::vector<std::string>& files) {
        ASSERT_NO_FATAL_FAILURE(useShaders({}));
        for (const std::string& file : files) {
            std::string text;
            ASSERT_TRUE(testenv::readFile(testenv::sourceDir() + "/tests/game/pass_reference/" + file, &text))
                << file;
            dir_.write(file, text);
        }
    }

    static std::vector<uint8_t> textureOf(int n) {
        HyTextureSurface* s = g_EnvMgr->m_pColorTex[n];
        if (s == nullptr) {
            return {};
        }
        std::vector<uint8_t> t(size_t(width(s)) * size_t(height(s)) * 4);
        glBindTexture(GL_TEXTURE_2D, s->_getTexName());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        return t;
    }

    // Makes both managers with the current shader folder, renders one frame
    // of the scene with glare on or off and the post effect (none for -1),
    // and reads back the screen and the textures of the given layers.
    Pictures render(bool glare, int effect, const std::vector<int>& layers) {
        Pictures p;
        new_GlareMgr(root_);
        new_PEffectMgr(root_);
        EXPECT_NE(pGlareMgr, nullptr);
        EXPECT_NE(pPEffectMgr, nullptr);
        if (pGlareMgr == nullptr || pPEffectMgr == nullptr) {
            return p;
        }
        pGlareMgr->CalcCommonParam();
        pPEffectMgr->CalcCommonParam();
        HyCamera* camera = layer(5)->m_camera;
        camera->SetNNZNear(1.0f);
        camera->SetNNZFar(10000.0f);
        GlareParam g{5.0f, 1.0f, 0.6f};
        GlareMgr_On(&g);
        pGlareMgr->on = glare ? 1 : 0;
        // Focus from 2 to 4 units: the panels lie in front of, inside and
        // behind it, the backdrop at the far blur distance.
        DoFParam d{3.0f, 1.0f, 2.0f, 4.0f, 20.0f};
        pPEffectMgr->Set_DoFParam(&d);
        if (effect >= 0) {
            pPEffectMgr->effect = effect;
        }
        pPEffectMgr->on = effect >= 0 ? 1 : 0;

        layerdisplay::recordEntry(ENV_LAYER_MAIN, drawDepthRects, &kScene);
        pGlareMgr->Draw();
        pPEffectMgr->Draw();
        renderFrame();
        for (int n : layers) {
            p.textures.push_back(textureOf(n));
        }
        HySetPBufferDeactive();
        p.screen.resize(size_t(layerdisplay::kLayerWidth) * layerdisplay::kLayerHeight * 4);
        glReadPixels(0, 0, layerdisplay::kLayerWidth, layerdisplay::kLayerHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     p.screen.data());
        HySystemEndFrame();
        delete pGlareMgr;
        delete pPEffectMgr;
        return p;
    }

    // Number of bytes that differ, with the largest difference.
    static int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* largest) {
        *largest = 0;
        if (a.size() != b.size()) {
            *largest = 256;
            return int(a.size() > b.size() ? a.size() : b.size());
        }
        int n = 0;
        for (size_t i = 0; i < a.size(); i++) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            n += d != 0;
            *largest = d > *largest ? d : *largest;
        }
        return n;
    }
};

// The files the reference programs stand in for.
const std::vector<std::string> kReferenceFiles = {
    "GetBrightArea.vert", "GetBrightArea.frag", "GaussH.vert",       "GaussH.frag", "GaussV.vert",
    "GaussV.frag",        "GlareCompose.vert",  "GlareCompose.frag", "DoF.vert",    "DoF.frag"};

TEST_F(ScreenPassPictureDisplayTest, PassesDrawWhatThePlainReferenceProgramsDraw) {
    struct Case {
        const char* name;
        bool glare;
        int effect;
        std::vector<int> layers;  // the pass layers that draw into textures
    };
    // Glare with depth of field, as a stage draws them together; the
    // Gaussian-blur effect, whose vertical pass draws onto the screen.
    for (const Case& c :
         {Case{"glare and depth of field", true, PEFFECT_DOF, {7, 8, 10, 11, 12}},
          Case{"Gaussian blur", false, PEFFECT_GAUSS, {8}}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(useShaders({}));
        const Pictures ours = render(c.glare, c.effect, c.layers);
        ASSERT_NO_FATAL_FAILURE(useReference(kReferenceFiles));
        const Pictures reference = render(c.glare, c.effect, c.layers);
        ASSERT_NO_FATAL_FAILURE(useShaders({}));
        const Pictures plain = render(false, -1, {});

        int largest = 0;
        EXPECT_EQ(differences(ours.screen, reference.screen, &largest), 0) << "largest difference " << largest;
        ASSERT_EQ(ours.textures.size(), c.layers.size());
        ASSERT_EQ(reference.textures.size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); i++) {
            EXPECT_FALSE(ours.textures[i].empty()) << "layer " << c.layers[i];
            EXPECT_EQ(differences(ours.textures[i], reference.textures[i], &largest), 0)
                << "layer " << c.layers[i] << ", largest difference " << largest;
        }
        // The comparison has something to compare: the passes changed the
        // scene's picture over much of the screen.
        const int changed = differences(ours.screen, plain.screen, &largest);
        EXPECT_GT(changed, int(ours.screen.size() / 40)) << "the passes left the scene as it was";
        EXPECT_GT(largest, 40);
    }
}

}  // namespace
