#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hy_prim_high.h"
#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/hy_env_fixture.h"

namespace {

using hyenvtest::kSize;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kHalfRed = 0x80FF0000u;

int lastCode() {
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    return code;
}

KfMatrixNNGL identity() {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

// Four vertices of a screen rectangle in strip order at depth -10.
std::vector<KfPolygonVertex> rect(float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1 = 0,
                                  uint32_t c2 = 0, uint32_t c3 = 0) {
    return {{x0, y0, -10.0f, c0}, {x1, y0, -10.0f, c1 ? c1 : c0}, {x0, y1, -10.0f, c2 ? c2 : c0},
            {x1, y1, -10.0f, c3 ? c3 : c0}};
}

class HyPrimHighTest : public hyenvtest::EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        env_ = new HyEnv(64);
        camera_ = makeCamera();
        screen_ = makeScreen();
        env_->m_camera = camera_;
        env_->m_screen = screen_;
        _hy_env_current = env_;
        KfColorNNGL black;
        black.r = black.g = black.b = 0.0f;
        black.a = 1.0f;
        HySystemSetBackColorRGBA(&black);
    }
    void TearDown() override {
        HyPrimitiveEnd();
        _hy_env_current = nullptr;
        delete env_;
        if (camera_) {
            camera_->Destroy();
        }
        if (screen_) {
            screen_->Destroy();
        }
        EnvFixture::TearDown();
    }

    HySpkEnvEntry* lastEntry() { return env_->GetEntryCount() ? env_->GetEntry(env_->GetEntryCount() - 1) : nullptr; }
    // Screen pixel (x, y from the top) of the target.
    std::array<uint8_t, 4> at(int x, int y) { return pixel(x, kSize - 1 - y); }
    void render() { ASSERT_EQ(env_->Render(1, 1, 1), 1); }

    HyEnv* env_ = nullptr;
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
};

void expectColour(const std::array<uint8_t, 4>& p, int r, int g, int b, const char* where) {
    EXPECT_NEAR(p[0], r, 3) << where;
    EXPECT_NEAR(p[1], g, 3) << where;
    EXPECT_NEAR(p[2], b, 3) << where;
}

KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

TEST_F(HyPrimHighTest, Line2DListOfSevenVerticesDrawsThreeSegmentsInThePrimitiveColour) {
    env_->GetCurrentAttribute()->m_primColor = kGreen;
    const std::vector<KfVectorNNGL> v = {vec(2, 4.5f, -10),  vec(60, 4.5f, -10),  vec(2, 20.5f, -10), vec(60, 20.5f, -10),
                                         vec(2, 36.5f, -10), vec(60, 36.5f, -10), vec(2, 52.5f, -10)};
    ASSERT_EQ(HyLine2DDrawList(v.data(), 7, 2, 0), 1);
    render();
    for (int y : {4, 20, 36}) {
        expectColour(at(30, y), 0, 255, 0, "segment");
    }
    expectColour(at(30, 52), 0, 0, 0, "seventh vertex");
    expectColour(at(30, 12), 0, 0, 0, "between segments");
}

TEST_F(HyPrimHighTest, ShortArraysAreRefusedAndThreeVerticesDrawATriangle) {
    const KfPolygonVertex tri[3] = {{0, 0, -10, kRed}, {64, 0, -10, kRed}, {0, 64, -10, kRed}};
    const KfVectorNNGL one[1] = {vec(0, 0, -10)};
    EXPECT_EQ(HyPolygon2DDrawStrip(tri, 2, 0), 0);
    EXPECT_EQ(HyPolygon2DDrawList(tri, 3, 2, 0), 0);
    EXPECT_EQ(HyLine2DDrawStrip(one, 1, 0), 0);
    EXPECT_EQ(HyLine2DDrawStrip(static_cast<const KfVectorNNGL*>(nullptr), 4, 0), 0);
    EXPECT_EQ(env_->GetEntryCount(), 0);
    ASSERT_EQ(HyPolygon2DDrawStrip(tri, 3, 0), 1);
    render();
    expectColour(at(10, 10), 255, 0, 0, "inside");
    expectColour(at(54, 54), 0, 0, 0, "outside");
}

TEST_F(HyPrimHighTest, TwoDStripNearerThanTheNearPlaneIsDrawnAtTheNearPlane) {
    const KfPolygonVertex tri[4] = {{0, 0, -0.5f, kRed}, {64, 0, -0.5f, kRed}, {0, 64, -0.5f, kRed}, {64, 64, -0.5f, kRed}};
    ASSERT_EQ(HyPolygon2DDrawStrip(tri, 4, 0), 1);
    render();
    expectColour(at(32, 32), 255, 0, 0, "clamped to the near plane");
    GLfloat depth = 0.0f;
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_LT(depth, 0.01f) << "drawn at the near plane";
}

TEST_F(HyPrimHighTest, PolyLine2DDrawsAtTheLineWidthAndRestoresOne) {
    env_->GetCurrentAttribute()->m_primColor = kRed;
    env_->GetCurrentAttribute()->m_lineWidth = 9.0f;
    const KfVectorNNGL v[2] = {vec(0, 32, -10), vec(64, 32, -10)};
    ASSERT_EQ(HyPolyLine2DDrawStrip(v, 2, 0), 1);
    render();
    expectColour(at(32, 29), 255, 0, 0, "three pixels off the line");
    expectColour(at(32, 20), 0, 0, 0, "far off the line");
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
}

TEST_F(HyPrimHighTest, Line3DWithPolygonVerticesDrawsInTheFirstVertexColour) {
    const KfPolygonVertex v[3] = {{-5, 0.05f, 0, kBlue}, {0, 0.05f, 0, kRed}, {5, 0.05f, 0, kRed}};
    ASSERT_EQ(HyLine3DDrawStrip(v, 3, 0), 1);
    render();
    expectColour(at(16, 31), 0, 0, 255, "first half");
    expectColour(at(48, 31), 0, 0, 255, "second half");
}

TEST_F(HyPrimHighTest, PolyLine3DIsRecordedButDrawsNothing) {
    const KfVectorNNGL v[2] = {vec(-5, 0, 0), vec(5, 0, 0)};
    env_->GetCurrentAttribute()->m_lineWidth = 9.0f;
    ASSERT_EQ(HyPolyLine3DDrawStrip(v, 2, 0), 1);
    EXPECT_EQ(lastCode(), 119);
    render();
    expectColour(at(32, 32), 0, 0, 0, "nothing drawn");
}

TEST_F(HyPrimHighTest, EntryDrawsInItsPhaseAndOnlyOncePerFrame) {
    const KfPolygonVertex quad[4] = {{0, 0, -10, kRed}, {64, 0, -10, kRed}, {0, 64, -10, kRed}, {64, 64, -10, kRed}};
    ASSERT_EQ(HyPolygon2DDrawStrip(quad, 4, 0), 1);
    HySpkEnvEntry* entry = lastEntry();
    const auto* work = static_cast<const HyStripEntryWork*>(entry->data);
    EXPECT_EQ(entry->controlFlags, 0x800u);
    EXPECT_EQ(_drawPrimitiveEntry(entry, env_, 2), 0);
    EXPECT_NE(work->vertices, nullptr);
    render();
    expectColour(at(32, 32), 255, 0, 0, "first drawing");
    EXPECT_EQ(work->vertices, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(_drawPrimitiveEntry(entry, env_, 3), 1);
    expectColour(at(32, 32), 0, 0, 0, "second drawing");
}

TEST_F(HyPrimHighTest, ConversionWritesThePoolForms) {
    const KfPolygonVertex pv[1] = {{1, 2, 3, 0x80FF0011u}};
    const KfTextureNormalVertex nv[1] = {{1, 2, 3, 4, 5, 6, 7, 8, 0xDEADBEEFu}};
    const auto* pc2 = static_cast<const NNS_PRIM2D_PC*>(_HyNnConvVtxFmtCore(pv, 1, _hyPrimitiveType(7)));
    ASSERT_NE(pc2, nullptr);
    EXPECT_EQ(pc2->x, 1.0f);
    EXPECT_EQ(pc2->y, 2.0f);
    EXPECT_EQ(pc2->color, 0xFF001180u);
    const auto* p3 = static_cast<const float*>(_HyNnConvVtxFmtCore(pv, 1, _hyPrimitiveType(12)));
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3[2], 3.0f);
    const auto* pnt = static_cast<const NNS_PRIM3D_PNT*>(_HyNnConvVtxFmtCore(nv, 1, _hyPrimitiveType(25)));
    ASSERT_NE(pnt, nullptr);
    EXPECT_EQ(pnt->nrm.z, 6.0f);
    EXPECT_EQ(pnt->v, 8.0f);
    EXPECT_EQ(_HyNnConvVtxFmtCore(pv, 1, _hyPrimitiveType(30)), nullptr);
    EXPECT_EQ(lastCode(), 119);
}

}  // namespace
