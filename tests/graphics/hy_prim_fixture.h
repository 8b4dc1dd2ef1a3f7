// A render environment with a camera and a full-target screen made current
// for primitive drawing, with pixel checks in screen coordinates.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/hy_env_fixture.h"

namespace hyprimtest {

using hyenvtest::kSize;

// Colours are packed as alpha, red, green, blue from the top byte down; 0x80 in the top byte of
// kHalfRed is an alpha of 128 / 255, about one half.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kHalfRed = 0x80FF0000u;

inline int lastCode() {
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    return code;
}

inline KfMatrixNNGL identity() {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

// Four vertices of a screen rectangle in strip order at depth -10.
inline std::vector<KfPolygonVertex> rect(float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1 = 0,
                                  uint32_t c2 = 0, uint32_t c3 = 0) {
    // Zero for c1, c2 or c3 means "same as c0", so those corners cannot be given fully transparent
    // black. The order is top left, top right, bottom left, bottom right.
    return {{x0, y0, -10.0f, c0}, {x1, y0, -10.0f, c1 ? c1 : c0}, {x0, y1, -10.0f, c2 ? c2 : c0},
            {x1, y1, -10.0f, c3 ? c3 : c0}};
}

class PrimFixture : public hyenvtest::EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        // A failed ASSERT in the base setup only leaves that function. Returning here keeps the
        // pointers null, which TearDown copes with.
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
        // Closes a batch that a test left open, while its environment still exists and is current.
        // Without an open batch the call just returns 0.
        HyPrimitiveEnd();
        _hy_env_current = nullptr;
        // The environment goes before the camera and screen it points to.
        delete env_;
        if (camera_) {
            camera_->Destroy();
        }
        if (screen_) {
            screen_->Destroy();
        }
        EnvFixture::TearDown();
    }

    // Records one batch of one polygon unit; returns its entry.
    HySpkEnvEntry* record(int kind, const std::vector<KfPolygonVertex>& v, int perPrimitive, int translucent = 0) {
        EXPECT_EQ(HyPrimitiveBegin(), 1);
        // Begin has just added the batch's entry at the end of the list, so the last entry is the
        // one to return.
        HySpkEnvEntry* entry = lastEntry();
        EXPECT_EQ(HyPrimitiveSetType(kind, translucent), 1);
        const KfMatrixNNGL m = identity();
        EXPECT_EQ(HyPrimitiveSetPolygonVertex(v.data(), int(v.size()), perPrimitive, &m), 1);
        EXPECT_EQ(HyPrimitiveEnd(), 1);
        return entry;
    }
    // Gives null for an empty environment instead of indexing entry -1.
    HySpkEnvEntry* lastEntry() { return env_->GetEntryCount() ? env_->GetEntry(env_->GetEntryCount() - 1) : nullptr; }
    // Screen pixel (x, y from the top) of the target.
    std::array<uint8_t, 4> at(int x, int y) { return pixel(x, kSize - 1 - y); }
    // A failed ASSERT here ends only this helper; the calling test runs on.
    void render() { ASSERT_EQ(env_->Render(1, 1, 1), 1); }

    HyEnv* env_ = nullptr;
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
};

// Allows 3 steps of rounding per channel and ignores alpha.
inline void expectColour(const std::array<uint8_t, 4>& p, int r, int g, int b, const char* where) {
    EXPECT_NEAR(p[0], r, 3) << where;
    EXPECT_NEAR(p[1], g, 3) << where;
    EXPECT_NEAR(p[2], b, 3) << where;
}

inline KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

}  // namespace hyprimtest
