// The render layers on the headless display: the owner over a started
// graphics system on the program's one GL context, its layers bound to the
// camera set by the mode controller through the hooks the owner installs,
// and a 640 x 480 frame-buffer object standing for the screen. Quads are
// recorded into layers as draw entries and read back after the layers render.
#include <gtest/gtest.h>

// Has to come before the GL headers: without it glext.h gives just the pointer types of functions
// such as glGetAttachedShaders, not the declarations that the calls below need.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/shader_load.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/common/test_env.h"
#include "tests/game/app_call_log.h"
#include "tests/game/game_gl_context.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

using Rgb = std::array<int, 3>;
// Every component is 0 or 255, so a colour survives the trip through floats and the frame buffer
// exactly and can be compared for equality.
const Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kGreen = {0, 255, 0}, kBlack = {0, 0, 0};
const Rgb kYellow = {255, 255, 0}, kMagenta = {255, 0, 255}, kCyan = {0, 255, 255};

// A rectangle in the layer's normalised device coordinates, its upper half
// in one colour and its lower half in another.
struct Quad {
    // y0 is the bottom edge. The lower colour fills y0 up to the middle, so y0 must be below y1
    // for the colour names to hold.
    float x0, y0, x1, y1;
    Rgb upper, lower;
};

void colour(const Rgb& c) { glColor4f(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f); }

// Callback of a recorded entry, run when its layer renders. It sets the GL state it depends on
// instead of relying on what earlier drawing left behind, so the result depends on the quad and
// the layer's target alone.
int drawQuad(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;  // opaque: drawn in the opaque pass only
    }
    // The entry holds a pointer to the quad, so the quad must live until the layer has rendered,
    // not just until it is recorded.
    const Quad* q = static_cast<const Quad*>(entry->data);
    glUseProgramObjectARB(0);
    // With both matrices at identity the vertices are already normalised device coordinates, and
    // the layer's own camera has no influence on where the quad lands.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The seam between the colours. Having two halves makes an upside-down picture visible, which
    // a single colour would not.
    const float mid = (q->y0 + q->y1) * 0.5f;
    glBegin(GL_QUADS);
    colour(q->lower);
    glVertex2f(q->x0, q->y0);
    glVertex2f(q->x1, q->y0);
    glVertex2f(q->x1, mid);
    glVertex2f(q->x0, mid);
    colour(q->upper);
    glVertex2f(q->x0, mid);
    glVertex2f(q->x1, mid);
    glVertex2f(q->x1, q->y1);
    glVertex2f(q->x0, q->y1);
    glEnd();
    return 1;
}

// Records the quad into layer n the way a drawing task does.
void record(int n, const Quad* quad) { layerdisplay::recordEntry(n, drawQuad, quad); }

class EnvMgrDisplayTest : public layerdisplay::LayerDisplayTest {};

TEST_F(EnvMgrDisplayTest, StartUpHoldsTwentyFiveLayersWithLayerFiveCurrent) {
    CEnvMgr* owner = g_EnvMgr;
    for (int n = 0; n < ENV_LAYER_NUM; n++) {
        ASSERT_NE(owner->m_pEnv[n], nullptr) << n;
        // Layers 0 to 6 and 14 to 22 hold 2048 entries, 7 to 13 hold 16, and the last two, 23 and
        // 24, hold 1024.
        const int capacity = n <= 6 || (n >= 14 && n <= 22) ? 2048 : n <= 13 ? 16 : 1024;
        EXPECT_EQ(owner->m_pEnv[n]->GetMaxEntries(), capacity) << n;
        // Layer 24 alone starts with rendering off; a later test records into it and expects
        // nothing on the screen.
        EXPECT_EQ(owner->IsEnableRender(n), n <= 23 ? 1 : 0) << n;
        EXPECT_EQ(g_ModeCtrlHooks.getLayer(n), owner->m_pEnv[n]) << "the mode controller's layer " << n;
        if (n != ENV_LAYER_MAIN) {
            EXPECT_EQ(owner->m_pColorTex[n], nullptr) << n;
            EXPECT_EQ(owner->m_pDepthTex[n], nullptr) << n;
        }
    }
    EXPECT_EQ(owner->m_nCurrentEnv, 5);
    EXPECT_EQ(_hy_env_current, owner->m_pEnv[5]);
    ASSERT_NE(g_pEnvPBuffer, nullptr);
    EXPECT_EQ(g_pEnvPBuffer->GetWidth(), 640);
    EXPECT_EQ(g_pEnvPBuffer->GetHeight(), 512);
    EXPECT_NE(g_pEnvPBuffer->GetDrawable(), 0u);
    // The mode controller's sizing reached the owner: the game screen's textures.
    ASSERT_NE(owner->m_pColorTex[5], nullptr);
    ASSERT_NE(owner->m_pDepthTex[5], nullptr);

    // Moves away from the start-up layer first, so that the refused calls below are seen to keep
    // 16 and not to fall back to 5.
    EXPECT_EQ(owner->SetEnv(16), owner->m_pEnv[16]);
    EXPECT_EQ(_gpCurrentEnv, owner->m_pEnv[16]->GetSpkEnv());
    // The nearest numbers outside the valid range of 0 to 24. A refusal must leave the owner's
    // index and both global pointers in step.
    for (int bad : {25, -1}) {
        EXPECT_EQ(owner->SetEnv(bad), nullptr) << bad;
        EXPECT_EQ(owner->m_nCurrentEnv, 16) << bad;
        EXPECT_EQ(_hy_env_current, owner->m_pEnv[16]) << bad;
        EXPECT_EQ(_gpCurrentEnv, owner->m_pEnv[16]->GetSpkEnv()) << bad;
    }

    EnvMgrInit();
    EXPECT_EQ(g_EnvMgr, owner) << "a second start keeps the first owner";
    // The hooks stay callable after the owner is gone and have to answer with null or 0, since the
    // mode controller can still hold them.
    EnvMgrExit();
    EXPECT_EQ(g_EnvMgr, nullptr);
    EXPECT_EQ(g_pEnvPBuffer, nullptr);
    EXPECT_EQ(_hy_env_current, nullptr);
    EXPECT_EQ(g_ModeCtrlHooks.getLayer(0), nullptr) << "no layer once the owner is gone";
    EXPECT_EQ(g_ModeCtrlHooks.setUIEnvOffset(1.0f, 1.0f), 0);
}

TEST_F(EnvMgrDisplayTest, RenderTexturesByLayer) {
    CEnvMgr* owner = g_EnvMgr;
    struct Case {
        int layer;
        unsigned size;
        bool colour, depth;
    };
    // The kind of texture depends on the layer, not on an argument: 2 and 3 get depth alone, 7 and
    // 1 colour alone.
    const Case cases[] = {{2, 1024, false, true}, {3, 1024, false, true}, {7, 512, true, false}, {1, 256, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(owner->SetRenderTex(c.layer, c.size, c.size, 0), 1) << c.layer;
        HyTextureSurface* made = c.colour ? owner->m_pColorTex[c.layer] : owner->m_pDepthTex[c.layer];
        ASSERT_NE(made, nullptr) << c.layer;
        EXPECT_EQ(owner->m_pColorTex[c.layer] != nullptr, c.colour) << c.layer;
        EXPECT_EQ(owner->m_pDepthTex[c.layer] != nullptr, c.depth) << c.layer;
        EXPECT_EQ(width(made), c.size) << c.layer;
        EXPECT_EQ(height(made), c.size) << c.layer;
        glBindTexture(GL_TEXTURE_2D, made->_getTexName());
        GLint compare = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
        // Depth textures are set up for shadow lookups, where sampling compares the R coordinate
        // with the stored depth. Colour textures have to keep comparison off.
        EXPECT_EQ(compare, c.depth ? GL_COMPARE_R_TO_TEXTURE : GL_NONE) << c.layer;
    }
    EXPECT_EQ(SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr), nullptr) << "only layer 0 registers";

    // Layer 5's textures belong to the game-screen sizing.
    HyTextureSurface* colour5 = owner->m_pColorTex[5];
    HyTextureSurface* depth5 = owner->m_pDepthTex[5];
    EXPECT_EQ(owner->SetRenderTex(5, 64, 64, 0), 1);
    EXPECT_EQ(EnvMgr_ClearRenderTex(5), 1);
    EXPECT_EQ(owner->m_pColorTex[5], colour5);
    EXPECT_EQ(owner->m_pDepthTex[5], depth5);

    // Layer 0: one buffer 10, always the newest texture's list.
    EXPECT_EQ(owner->SetRenderTex(0, 256, 256, 0), 1);
    // Replaces the 256 texture while its list is registered. The buffer must then point at the 128
    // texture's list, because the old one went away with its texture.
    EXPECT_EQ(owner->SetRenderTex(0, 128, 128, 0), 1);
    ASSERT_NE(owner->m_pColorTex[0], nullptr);
    EXPECT_EQ(width(owner->m_pColorTex[0]), 128u);
    unsigned value = 0;
    EXPECT_EQ(SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, &value), owner->m_pColorTex[0]->GetTextureList());
    EXPECT_EQ(value, 2u);
    // One detach empties the buffer. Had the second SetRenderTex added a registration instead of
    // renewing the first, one would still be found here.
    SpkBufferManagerDetach(ENV_SCENE_TEXTURE_BUFFER);
    EXPECT_EQ(SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr), nullptr) << "registered exactly once";
    // Registers the list again, because the detach above removed it, so that clearing has both a
    // texture and a registration to withdraw.
    EXPECT_EQ(owner->SetRenderTex(0, 128, 128, 0), 1);
    EXPECT_EQ(EnvMgr_ClearRenderTex(0), 1);
    EXPECT_EQ(SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr), nullptr);
    EXPECT_EQ(owner->m_pColorTex[0], nullptr);
    EXPECT_EQ(EnvMgr_ClearRenderTex(2), 1);
    EXPECT_EQ(owner->m_pDepthTex[2], nullptr);

    // Destroying the owner withdraws a registered layer-0 list with its texture.
    EXPECT_EQ(owner->SetRenderTex(0, 64, 64, 0), 1);
    EnvMgrExit();
    EXPECT_EQ(SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr), nullptr);
}

TEST_F(EnvMgrDisplayTest, GameScreenSizeFollowsTheRenderWidth) {
    for (unsigned renderWidth : {640u, 320u}) {
        GameScreenWidth = renderWidth;
        HyTextureSurface* depth = EnvMgr_InitGameScreenMag();
        // The height is three quarters of the width: 640 gives 480 and 320 gives 240. The second
        // round also shows that existing textures are resized and not kept.
        const unsigned w = renderWidth, h = renderWidth * 3 / 4;
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth, g_EnvMgr->m_pDepthTex[5]);
        ASSERT_NE(g_EnvMgr->m_pColorTex[5], nullptr);
        for (HyTextureSurface* s : {g_EnvMgr->m_pColorTex[5], depth}) {
            EXPECT_EQ(width(s), w) << renderWidth;
            EXPECT_EQ(height(s), h) << renderWidth;
        }
        float l, t, r, b;
        // The layer's screen rectangle has to follow the textures, or the scene would be drawn at
        // a size different from its target.
        g_EnvMgr->m_pEnv[5]->m_screen->GetRect(&l, &t, &r, &b);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(t, 0.0f);
        EXPECT_EQ(r, float(w));
        EXPECT_EQ(b, float(h));
    }
}

TEST_F(EnvMgrDisplayTest, InterfaceOffsetIsTakenFromTheScreenRectangle) {
    HyScreen* screen = g_EnvMgr->m_pEnv[23]->m_screen;
    float l, t, r, b;
    screen->GetRect(&l, &t, &r, &b);
    struct Case {
        float x, y;
    };
    // The repeated 4 must give l + 4 again, not l + 8, because each offset starts from the base
    // rectangle. The last case, 0 and 0, brings the display rectangle back to the base.
    for (const Case& c : {Case{4.0f, 0.0f}, Case{4.0f, 0.0f}, Case{0.0f, -4.0f}, Case{0.0f, 0.0f}}) {
        EXPECT_EQ(g_ModeCtrlHooks.setUIEnvOffset(c.x, c.y), 1);
        float dl, dt, dr, db;
        screen->GetDispRect(&dl, &dt, &dr, &db);
        EXPECT_EQ(dl, l + c.x) << "calls do not add up";
        EXPECT_EQ(dt, t + c.y);
        EXPECT_EQ(dr, r + c.x);
        EXPECT_EQ(db, b + c.y);
    }
    // Takes the screen away to reach the refusal, then puts it back so that the layer owns its
    // screen again when the fixture ends.
    g_EnvMgr->m_pEnv[23]->m_screen = nullptr;
    EXPECT_EQ(EnvMgr_SetUIEnvOffset(4.0f, 0.0f), 0);
    g_EnvMgr->m_pEnv[23]->m_screen = screen;
}

// A task that draws the main-scene quad into layer 5 and notes what the
// scene kit's camera of layer 5 held when the tasks began.
class SceneTask : public MlTask {
public:
    SceneTask(MlTaskSystem* system, const Quad* quad, std::vector<std::string>* log)
        : MlTask(system), quad_(quad), log_(log) {}
    void Pre() override {
        log_->push_back("task:Pre");
        const SpkCamera* kit = g_EnvMgr->m_pEnv[5]->GetSpkEnv()->camera;
        // -1 means that no camera was bound; it cannot be mistaken for the 321 that the frame test
        // sets.
        cameraZ = kit ? kit->position.z : -1.0f;
    }
    void Draw() override {
        log_->push_back("task:Draw");
        // Recording in Draw puts the entry into the layer before RenderEnv runs in the same frame.
        record(5, quad_);
    }
    void Post() override { log_->push_back("task:Post"); }
    float cameraZ = -1.0f;

private:
    const Quad* quad_;
    std::vector<std::string>* log_;
};

TEST_F(EnvMgrDisplayTest, OneFramePastesTheMainSceneUprightAndOpaque) {
    // A distinctive distance on the layer's own camera. Finding it in the scene kit's camera
    // proves that it was copied there during this frame.
    g_EnvMgr->m_pEnv[5]->m_camera->SetPosition(0.0f, 0.0f, 321.0f);
    const Quad scene{-0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue};
    apptest::CallLog log;
    log.run = {"CEnvMgr::SetSpkCamera", "CEnvMgr::RenderEnv", "MlTaskSystem::ExecPre", "MlTaskSystem::ExecMain",
               "MlTaskSystem::ExecDraw", "MlTaskSystem::ExecPost", "MlTaskSystem::ExecCleanUp"};
    // Declared before the task, so it is destroyed after it and the task never outlives its
    // system.
    MlTaskSystem system;
    SceneTask task(&system, &scene, &log.calls);
    MlTaskSystem* saved = g_TaskSystem;
    // AppMain works on the global task system. The saved one is restored before the local system
    // goes out of scope, so no dangling pointer remains.
    g_TaskSystem = &system;
    clearScreen();
    AppMain();
    g_TaskSystem = saved;

    // One camera call for each of the 25 layers comes before the first task step. Rendering then
    // has to fall between Draw, which fills the layers, and Post.
    std::vector<std::string> order(25, "CEnvMgr::SetSpkCamera");
    for (const char* name : {"task:Pre", "task:Draw", "MlSfdSystemServer", "CEnvMgr::RenderEnv", "task:Post"}) {
        order.push_back(name);
    }
    EXPECT_EQ(log.Only({"CEnvMgr::", "task:", "MlSfdSystemServer"}), order);
    EXPECT_EQ(task.cameraZ, 321.0f) << "the layer cameras reach the scene kit before the tasks run";

    // The quad covers the middle half: red above blue, upright.
    EXPECT_EQ(pixel(320, 300), kRed);
    EXPECT_EQ(pixel(320, 180), kBlue);
    // Outside it the layer's clear colour, pasted over the green.
    EXPECT_EQ(pixel(20, 20), kBlack);
    EXPECT_EQ(pixel(620, 460), kBlack);
    HySystemEndFrame();
}

TEST_F(EnvMgrDisplayTest, LayersWithoutThePasteTheSpareLayerAndATextureLayer) {
    CEnvMgr* owner = g_EnvMgr;
    ASSERT_EQ(owner->SetRenderTex(7, 512, 512, 0), 1);
    // Matches the layer's rectangle and centre to its 512 texture, so that the middle of the quad
    // falls on texel 256, 256.
    owner->m_pEnv[7]->m_screen->SetRect(0.0f, 0.0f, 512.0f, 512.0f);
    owner->m_pEnv[7]->m_screen->SetCenter(256.0f, 256.0f);
    // Covers the whole screen, so if layer 24 were drawn both green checks below would turn
    // magenta.
    const Quad spare{-1.0f, -1.0f, 1.0f, 1.0f, kMagenta, kMagenta};
    const Quad pass{-0.5f, -0.5f, 0.5f, 0.5f, kCyan, kCyan};
    // On the 640 x 480 screen this spans x 32 to 128 and y 24 to 96; the pixel checked for yellow,
    // 80, 60, is its centre.
    const Quad sprite{-0.9f, -0.9f, -0.6f, -0.6f, kYellow, kYellow};
    // Two frames: the first renders every layer once, the second skips the
    // empty ones; neither may paste layer 5.
    for (int frame = 0; frame < 2; frame++) {
        clearScreen();
        record(24, &spare);
        record(7, &pass);
        record(16, &sprite);
        // Cameras are bound before rendering, in the order a full frame uses. Here -1 stands for
        // all layers instead of a single one.
        owner->SetSpkCamera(-1);
        owner->RenderEnv(-1);
        EXPECT_EQ(pixel(320, 240), kGreen) << "no paste, no layer 24, no layer 7 on screen; frame " << frame;
        EXPECT_EQ(pixel(600, 440), kGreen) << frame;
        EXPECT_EQ(pixel(80, 60), kYellow) << "layer 16 draws into the frame buffer; frame " << frame;
        EXPECT_EQ(texel(owner->m_pColorTex[7], 256, 256), kCyan) << "layer 7 lands in its texture; frame " << frame;
        // The layer 7 quad spans texels 128 to 384, so 10, 10 lies outside it and shows the
        // texture's clear colour.
        EXPECT_EQ(texel(owner->m_pColorTex[7], 10, 10), kBlack) << frame;
        HySystemEndFrame();
    }
}

// Shader pairs of a "shader+" folder of the test's own.
class ShaderLoadDisplayTest : public testing::Test {
protected:
    // The context must be current before any shader call, and the file server must be running
    // before a device is assigned. The device points at the temporary folder, so the loader finds
    // the files by their bare names.
    void SetUp() override {
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        ASSERT_TRUE(gametest::glContext().makeCurrent());
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign(SHADER_FILE_DEVICE, IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        dir_.write("good.vert", kVertex);
        dir_.write("good.frag", kFragment);
        dir_.write("bad.vert", kVertex);
        // The missing semicolon after vec4(1.0) breaks this source alone; its vertex partner is
        // the good one, so just one of the two compile errors is expected.
        dir_.write("bad.frag", "void main() { gl_FragColor = vec4(1.0) }\n");
    }
    void TearDown() override { IzFileServerFinish(); }

    static constexpr const char* kVertex =
        "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
    static constexpr const char* kFragment =
        "uniform sampler2D tex;\nvoid main() { gl_FragColor = texture2D(tex, gl_TexCoord[0].st); }\n";
    testenv::TempDir dir_;
    IzPrintCapture capture_;
};

// The shader objects attached to a program.
std::vector<GLuint> attached(GLuint program) {
    // Room for four, though a pair attaches two. The result takes just the count GL reports, which
    // leaves out the unused zeros. A shader that is deleted while attached stays in this list, so
    // an empty list proves detachment.
    GLuint shaders[4] = {};
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, shaders);
    return std::vector<GLuint>(shaders, shaders + count);
}

TEST_F(ShaderLoadDisplayTest, AValidPairLinksAndKeepsNoShaderObjects) {
    // An array and not a string literal, since the loader takes a pointer to writable characters.
    char name[] = "good";
    const unsigned program = SetShadersFromFile(name);
    ASSERT_NE(program, 0u);
    EXPECT_EQ(glIsProgram(program), GL_TRUE);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_TRUE(attached(program).empty()) << "both shaders detached";
    char line[128];
    // Sizes are printed in hexadecimal and count the bytes of each file, without a terminating
    // zero.
    std::snprintf(line, sizeof(line), "SHADER_SIZE good.vert:0x%x  good.frag:0x%x",
                  unsigned(std::string(kVertex).size()), unsigned(std::string(kFragment).size()));
    EXPECT_NE(IzPrintCapture::text().find(line), std::string::npos) << IzPrintCapture::text();
    EXPECT_EQ(IzPrintCapture::text().find("--Error"), std::string::npos);
    // The shaders were deleted, not merely detached: a fresh program with
    // hand-made texts leaves nothing behind either.
    const GLhandleARB other = glCreateProgramObjectARB();
    // Writable copies, because the function takes the texts as non-const bytes.
    std::string v = kVertex, f = kFragment;
    EXPECT_EQ(handShadersToOpenGL(unsigned(other), reinterpret_cast<unsigned char*>(v.data()),
                                  reinterpret_cast<unsigned char*>(f.data())),
              1);
    EXPECT_TRUE(attached(GLuint(other)).empty());
    glDeleteObjectARB(other);
    glDeleteObjectARB(GLhandleARB(program));
}

TEST_F(ShaderLoadDisplayTest, ABrokenFragmentSourcePrintsItsErrorAndTheLinkLog) {
    // Makes and drops a program to learn which names GL is handing out now. Shaders and programs
    // share one range of names, so the check at the end looks at four names from here on.
    const GLuint before = glCreateProgram();
    glDeleteProgram(before);
    char name[] = "bad";
    EXPECT_EQ(SetShadersFromFile(name), 0u);
    const std::string text = IzPrintCapture::text();
    EXPECT_NE(text.find("--Error FRAG COMPILE ---"), std::string::npos) << text;
    EXPECT_EQ(text.find("--Error VERT COMPILE ---"), std::string::npos) << text;
    // The link log follows the compile error.
    const size_t error = text.find("--Error FRAG COMPILE ---");
    ASSERT_NE(error, std::string::npos);
    // The search starts at the compile error, which checks the order as well as the presence. It
    // relies on the driver's link log containing the lower-case word.
    EXPECT_NE(text.find("link", error), std::string::npos) << text;
    // The failed program was deleted: the name made just before is not a program.
    for (GLuint n = before; n < before + 4; n++) {
        EXPECT_EQ(glIsProgram(n), GL_FALSE) << n;
    }
}

}  // namespace
