// A started graphics system on the test display's own GL context (so pixel
// buffers can share with it), a kit heap, a default spangle server with its
// sort manager, and a 64 x 64 frame-buffer object to draw into.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/hy_env.h"
#include "graphics/hy_nn_class_wrapper.h"

// Has to be defined before gl.h, which can pull in glext.h itself. Without it the prototypes of
// calls such as glGenFramebuffers are not declared.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/common/gl_context.h"
#include "tests/graphics/hy_system_fixture.h"

namespace hyenvtest {

inline constexpr int kSize = 64;

// A quad that the draw function puts at the entry's draw matrix: opaque
// quads draw in phase 1, translucent ones (alpha < 1) blend in phase 2.
struct Quad {
    int id;
    float rgba[4];
    float half;  // half the side
};

struct DrawLog {
    int id;
    int phase;
    // Lets whole vectors of records be compared in a single EXPECT_EQ.
    bool operator==(const DrawLog&) const = default;
};

inline constexpr unsigned kKitHeapBytes = 4u << 20;

// A static inside an inline function gives one log for the whole program, whichever source file
// draws. SetUp empties it for each test.
inline std::vector<DrawLog>& drawLog() {
    static std::vector<DrawLog> log;
    return log;
}

// The entry's draw callback. It logs the call before deciding whether to draw, so the log shows
// the order of both passes, including calls that put nothing on the target.
inline int drawQuad(HySpkEnvEntry* entry, HyEnv* env, unsigned char phase) {
    const Quad* q = static_cast<const Quad*>(entry->data);
    drawLog().push_back({q->id, phase});
    const bool translucent = q->rgba[3] < 1.0f;
    // Leaves when pass and quad do not match: an opaque quad in phase 2, or a translucent one in
    // another phase. Alpha 0.5 draws in phase 2 only, alpha 1 in phase 1.
    if ((phase == 2) != translucent) {
        return 1;
    }
    // Goes back to the fixed pipeline, since a bound shader program would ignore the matrices and
    // the colour set below.
    glUseProgramObjectARB(0);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(reinterpret_cast<const float*>(&env->GetSpkEnv()->projectionMatrix));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(entry->GetDrawMatrix()->m);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Translucent quads test depth but do not write it. Opaque quads in front still hide them,
    // while they cannot hide one another.
    glDepthMask(translucent ? GL_FALSE : GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (translucent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glColor4fv(q->rgba);
    glBegin(GL_QUADS);
    glVertex3f(-q->half, -q->half, 0.0f);
    glVertex3f(q->half, -q->half, 0.0f);
    glVertex3f(q->half, q->half, 0.0f);
    glVertex3f(-q->half, q->half, 0.0f);
    glEnd();
    glDisable(GL_BLEND);
    return 1;
}

// Sets up and tears down everything a render needs. The zero, null and false starting values
// matter: a failed assertion ends SetUp early, TearDown still runs, and it uses them to tell what
// was created.
class EnvFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues the quad at world position z (x = y = 0) in env.
    HySpkEnvEntry* queue(HyEnv* env, Quad* quad, float z);
    // A camera at (0, 0, 10) looking at the origin with fovy 0x2000, near 1, far 100.
    HyCamera* makeCamera();
    // A screen covering the whole target.
    HyScreen* makeScreen();
    std::array<uint8_t, 4> pixel(int x, int y);
    void bindTarget();
    void endFrame();

    uint8_t* buffer_ = nullptr;
    std::vector<uint32_t> kitBlock_;
    void* kitHeap_ = nullptr;
    void* server_ = nullptr;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    bool started_ = false;
    // A render leaves the object draw type and matrix flag of its last pass;
    // later tests in the same process expect the library's own values.
    uint32_t drawType_ = 0, calcMtxFlag_ = 0;
};


inline void EnvFixture::SetUp() {
    drawLog().clear();
    // Read before anything is started, so that TearDown can put back the values the process had
    // before this test.
    drawType_ = HyNnObjectGetDrawType();
    calcMtxFlag_ = HyNnObjectGetCalcMtxFlag();
    kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
    _spkHeapSystemInit();
    kitHeap_ = new SpkHeap(kitBlock_.data(), kKitHeapBytes, 32);
    _spkHeapSetGlobal(static_cast<SpkHeap*>(kitHeap_));

    testenv::CurrentGL gl;
    const std::string glError = testenv::makeSharedPbufferCurrent(kSize, &gl);
    ASSERT_TRUE(glError.empty()) << glError;

    HySystemConfigure c = hytest::gameConfiguration();
    c.displayWidth = kSize;
    c.displayHeight = kSize;
    const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to the
    // next 64: 1000 becomes 1024.
    buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
    // Set before the call, so HySystemFinish also runs when HySystemInit fails its assertion.
    started_ = true;
    ASSERT_EQ(HySystemInit(gl.display, gl.drawable, gl.context, &c, buffer_), 1);

    SpkSpangleServer* server = new SpkSpangleServer(4096);
    ASSERT_NE(server, nullptr);
    SpkSetDefaultSpangleServer(server);
    server_ = server;

    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
    // Attaches the new render buffers as well as binding, so it has to come before the
    // completeness check.
    bindTarget();
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kSize, kSize);
    glScissor(0, 0, kSize, kSize);
}

// Tests call this again after a frame end, so that the next render and pixel read use this target.
inline void EnvFixture::bindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

inline void EnvFixture::TearDown() {
    // The server stops being the default before it is deleted, so the default does not refer to a
    // deleted object.
    SpkEraseDefaultSpangleServer();
    delete static_cast<SpkSpangleServer*>(server_);
    server_ = nullptr;
    if (fbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
    }
    if (started_) {
        // The system works in buffer_, so it is finished before the buffer is freed.
        HySystemFinish();
        started_ = false;
    }
    std::free(buffer_);
    buffer_ = nullptr;
    _spkHeapSystemFinish();
    delete static_cast<SpkHeap*>(kitHeap_);
    HyNnObjectSetDrawType(0, drawType_);
    HyNnObjectSetCalcMtxFlag(calcMtxFlag_);
}

// Leaves its matrix as the environment's current one. It returns null when the table is full. The
// entry keeps only the pointer to the quad, so the quad must outlive the render.
inline HySpkEnvEntry* EnvFixture::queue(HyEnv* env, Quad* quad, float z) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[14] = z;
    env->SetCurrentMatrix(&m);
    HySpkEnvEntry* e = env->_getHySpkEntryPrimitive();
    if (e) {
        e->drawFunc = drawQuad;
        e->data = quad;
    }
    return e;
}

// The caller owns the result and ends it with Destroy. makeScreen works the same way.
inline HyCamera* EnvFixture::makeCamera() {
    HyCamera* camera = new HyCamera();
    camera->SetPosition(0.0f, 0.0f, 10.0f);
    camera->SetTarget(0.0f, 0.0f, 0.0f);
    camera->SetUpVector(0.0f, 1.0f, 0.0f);
    camera->SetNNFovy(0x2000);
    camera->SetNNAspect(1.0f);
    camera->SetNNZNear(1.0f);
    camera->SetNNZFar(100.0f);
    return camera;
}

inline HyScreen* EnvFixture::makeScreen() {
    HyScreen* screen = new HyScreen();
    screen->SetRect(0.0f, 0.0f, float(kSize), float(kSize));
    screen->SetCenter(kSize / 2.0f, kSize / 2.0f);
    return screen;
}

inline std::array<uint8_t, 4> EnvFixture::pixel(int x, int y) {
    std::array<uint8_t, 4> p{};
    // Waits for drawing to finish, then reads one pixel from the bound frame buffer. GL counts y
    // from the bottom.
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

inline void EnvFixture::endFrame() { HySystemEndFrame(); }

}  // namespace hyenvtest
