#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hy_prim_high.h"
#include "graphics/hy_prim_low.h"
#include "graphics/varn/hy_shape_varn.h"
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

class HyShapeTest : public hyenvtest::EnvFixture {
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

const HyStripEntryWork* work(HyEnv* env, int i) { return static_cast<const HyStripEntryWork*>(env->GetEntry(i)->data); }

TEST_F(HyShapeTest, SphereRecordsOneListOfBandsFromPoleToPole) {
    const HySphereData d = {vec(1, 2, 3), kRed, 4, 8};
    ASSERT_EQ(HyPolygon3DDrawSphere(&d, 0), 1);
    ASSERT_EQ(env_->GetEntryCount(), 1);
    const HyStripEntryWork* w = work(env_, 0);
    EXPECT_EQ(w->perStrip, 20);
    EXPECT_EQ(w->count, 80);
    const auto* v = static_cast<const NNS_PRIM3D_PC*>(w->vertices);
    EXPECT_EQ(v[0].pos.z, 3.0f);
    EXPECT_EQ(v[0].pos.x, 0.0f);
    EXPECT_EQ(v[79].pos.z, -3.0f);
    EXPECT_EQ(v[0].color, 0xFF0000FFu);

    const HySphereData flat = {vec(1, 1, 0), kRed, 4, 8};
    EXPECT_EQ(HyPolygon3DDrawSphere(&flat, 0), 0);
    EXPECT_EQ(HyLine3DDrawSphere(&flat, 0), 0);
    EXPECT_EQ(env_->GetEntryCount(), 1);
}

TEST_F(HyShapeTest, CapsuleRoundsOddLatitudeUpAndPutsItsPolesBeyondTheEnds) {
    const KfMatrixNNGL* before = env_->GetCurrentMatrix();
    const HyCapsuleData d = {vec(0, 0, 0), vec(0, 0, 10), vec(1, 1, 1), kRed, 5, 8};
    ASSERT_EQ(HyPolygon3DDrawCapsule(&d, 0), 1);
    EXPECT_EQ(env_->GetCurrentMatrix(), before);
    ASSERT_EQ(env_->GetEntryCount(), 3);
    // L = 6: three bands per hemisphere.
    EXPECT_EQ(work(env_, 0)->count, 3 * 20);
    EXPECT_EQ(work(env_, 1)->count, 3 * 20);
    EXPECT_EQ(work(env_, 2)->count, 20);
    struct Case {
        int entry;
        int vertex;
        float worldZ;
    };
    const Case cases[] = {{0, 0, 11.0f}, {1, 59, -1.0f}, {2, 0, 10.0f}, {2, 1, 0.0f}};
    for (const Case& c : cases) {
        const auto* v = static_cast<const NNS_PRIM3D_PC*>(work(env_, c.entry)->vertices);
        const float* m = env_->GetEntry(c.entry)->GetWorldMatrix()->m;
        const float z = m[2] * v[c.vertex].pos.x + m[6] * v[c.vertex].pos.y + m[10] * v[c.vertex].pos.z + m[14];
        EXPECT_NEAR(z, c.worldZ, 1e-3f) << c.entry << " " << c.vertex;
    }
    ASSERT_EQ(HyLine3DDrawCapsule(&d, 0), 1);
    EXPECT_EQ(env_->GetCurrentMatrix(), before);
    const HyCapsuleData bad = {vec(0, 0, 0), vec(0, 0, 10), vec(1, 0, 1), kRed, 5, 8};
    EXPECT_EQ(HyPolygon3DDrawCapsule(&bad, 0), 0);
    EXPECT_EQ(env_->GetCurrentMatrix(), before);
}

TEST_F(HyShapeTest, CircleNeedsThreeDivisionsAndWithInnerRadiiZeroIsAFilledDisc) {
    EXPECT_EQ(HyPolygon3DDrawCircle(2.0f, 2.0f, kRed, 0.0f, 0.0f, kRed, 2, 0), 0);
    EXPECT_EQ(env_->GetEntryCount(), 0);
    ASSERT_EQ(HyPolygon3DDrawCircle(2.0f, 3.0f, kRed, 0.0f, 0.0f, kGreen, 4, 0), 1);
    const HyStripEntryWork* w = work(env_, 0);
    EXPECT_EQ(w->count, 10);
    const auto* v = static_cast<const NNS_PRIM3D_PC*>(w->vertices);
    const float outer[5][2] = {{0, 3}, {2, 0}, {0, -3}, {-2, 0}, {0, 3}};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(v[2 * j].pos.x, 0.0f);
        EXPECT_EQ(v[2 * j].pos.y, 0.0f);
        EXPECT_NEAR(v[2 * j + 1].pos.x, outer[j][0], 1e-3f) << j;
        EXPECT_NEAR(v[2 * j + 1].pos.y, outer[j][1], 1e-3f) << j;
    }
    render();
    const auto centre = at(32, 32);
    EXPECT_GT(centre[1], 200) << "the inner colour at the centre";
    EXPECT_LT(centre[0], 40);
    expectColour(at(2, 2), 0, 0, 0, "outside the diamond");
}

TEST_F(HyShapeTest, WireCircleDrawsInItsColourAndRestoresThePrimitiveColour) {
    env_->GetCurrentAttribute()->m_primColor = kBlue;
    const KfVectorNNGL radii[1] = {vec(0.5f, 0.5f, 0)};
    ASSERT_EQ(HyLine3DDrawCircle(radii, 8, 0), 1);
    const HyCircleData d = {4.0f, 4.0f, kRed, 0, 0, 0, 16};
    ASSERT_EQ(HyLine3DDrawCircle(&d, 0), 1);
    EXPECT_EQ(env_->GetCurrentAttribute()->m_primColor, kBlue);
    EXPECT_EQ(work(env_, 0)->color, kBlue);
    EXPECT_EQ(work(env_, 1)->color, kRed);
}

}  // namespace
