// The raster cut the replayed plays run under: while it is on, a clear
// reaches one pixel and a frame-buffer copy into a texture one texel, the
// game's scissor calls are answered as made; once it is off, the game's own
// scissor state holds again and copies are whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/common/gl_context.h"
#include "tests/common/raster_cut.h"
#include "tests/model/nnframe_fixture.h"

// After the fixture, which asks GL for its extension prototypes first.
#include <GL/glx.h>

namespace {

// The game's window size: the scissor state this leaves behind for later
// runs in the program is that of a fresh context of the window.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr int kSide = 4;  // texture side
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;  // RGBA bytes, little-endian

void clearTo(uint32_t rgba) {
    glClearColor((rgba & 0xFF) / 255.0f, (rgba >> 8 & 0xFF) / 255.0f, (rgba >> 16 & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t pixelAt(int x, int y) {
    uint32_t p = 0;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

std::vector<uint32_t> texels() {
    std::vector<uint32_t> t(kSide * kSide);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    return t;
}

class RasterCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        ASSERT_TRUE(target_.ok());
    }
    void TearDown() override {
        rastercut::Set(false);
        glScissor(0, 0, kWindowWidth, kWindowHeight);
        glDisable(GL_SCISSOR_TEST);
    }
    testenv::GLContext gl_;
    nntest::FrameTarget target_{64, 64};  // pbuffer draws are read back through it
};

TEST_F(RasterCutTest, ClearsReachOnePixelAndTheGameScissorHoldsOnceTheCutIsOff) {
    clearTo(kRed);
    rastercut::Set(true);
    glScissor(10, 20, 30, 40);
    glEnable(GL_SCISSOR_TEST);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 20);
    EXPECT_EQ(box[2], 30);
    EXPECT_EQ(box[3], 40);
    clearTo(kGreen);
    EXPECT_EQ(pixelAt(0, 0), kGreen);
    EXPECT_EQ(pixelAt(1, 0), kRed);
    EXPECT_EQ(pixelAt(15, 25), kRed);

    rastercut::Set(false);
    clearTo(kBlue);
    EXPECT_EQ(pixelAt(15, 25), kBlue);   // inside the game's box
    EXPECT_EQ(pixelAt(1, 0), kRed);      // outside it
    EXPECT_EQ(pixelAt(45, 30), kRed);
    glDisable(GL_SCISSOR_TEST);
    clearTo(kBlue);
    EXPECT_EQ(pixelAt(1, 0), kBlue);
}

TEST_F(RasterCutTest, CopiesIntoATextureReachOneTexelUnderTheCut) {
    const std::vector<uint32_t> blue(kSide * kSide, kBlue);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
    clearTo(kRed);

    rastercut::Set(true);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kSide, kSide);
    std::vector<uint32_t> want = blue;
    want[0] = kRed;
    EXPECT_EQ(texels(), want);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    rastercut::Set(false);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kSide, kSide);
    EXPECT_EQ(texels(), std::vector<uint32_t>(kSide * kSide, kRed));
    glDeleteTextures(1, &tex);
}

// A second GL context on the display and config of the test's own, drawing
// into a small pixel buffer of its own.
class SecondContext {
public:
    SecondContext() {
        dpy_ = glXGetCurrentDisplay();
        first_ = glXGetCurrentContext();
        firstDraw_ = glXGetCurrentDrawable();
        int id = 0;
        if (dpy_ == nullptr || glXQueryContext(dpy_, first_, GLX_FBCONFIG_ID, &id) != Success) {
            return;
        }
        const int want[] = {GLX_FBCONFIG_ID, id, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(dpy_, DefaultScreen(dpy_), want, &n);
        if (configs == nullptr || n < 1) {
            return;
        }
        const int size[] = {GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None};
        pbuffer_ = glXCreatePbuffer(dpy_, configs[0], size);
        context_ = glXCreateNewContext(dpy_, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
    }
    ~SecondContext() {
        if (context_ != nullptr) {
            glXDestroyContext(dpy_, context_);
        }
        if (pbuffer_ != 0) {
            glXDestroyPbuffer(dpy_, pbuffer_);
        }
    }
    bool ok() const { return context_ != nullptr && pbuffer_ != 0; }
    bool makeCurrent() { return glXMakeContextCurrent(dpy_, pbuffer_, pbuffer_, context_) == True; }
    bool backToFirst() { return glXMakeContextCurrent(dpy_, firstDraw_, firstDraw_, first_) == True; }

private:
    Display* dpy_ = nullptr;
    GLXContext first_ = nullptr;
    GLXDrawable firstDraw_ = 0;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
};

// Scissor state belongs to a GL context (the game's layers draw in a pixel
// buffer's context of their own): a context made current while the cut is on
// takes it, and once the cut is off it draws with its own state again.
// (Going back to the test's own pixel-buffer context after drawing in a
// second one fails with an X error under the software GL, so the test stays
// in the second.)
TEST_F(RasterCutTest, AContextMadeCurrentTakesTheCutAsItStands) {
    rastercut::Set(true);
    SecondContext layer;
    ASSERT_TRUE(layer.ok());
    ASSERT_TRUE(layer.makeCurrent());
    clearTo(kGreen);
    EXPECT_EQ(pixelAt(0, 0), kGreen);
    EXPECT_NE(pixelAt(5, 5), kGreen);  // a new buffer's own contents
    rastercut::Set(false);
    clearTo(kRed);
    EXPECT_EQ(pixelAt(5, 5), kRed);
}

}  // namespace
