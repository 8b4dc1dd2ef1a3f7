// Test set-up of the camera code: data banks with camera motions written
// here, the camera set on the object manager, a task tree, and reference
// view matrices computed from look-at points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "model/Camera/nncamera.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Node/nnmotion.h"
#include "tests/game/bank_fixture.h"
#include "tests/graphics/kf_values.h"
#include "tests/graphics/nn_chunk_image.h"
#include "toolkit/task/ml_task.h"

namespace camtest {

inline KfVectorNNGL v3(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

// A camera motion over frames 0 to `end` whose camera sits at (x, y, z)
// looking at (tx, ty, tz) with up (0, 1, 0), the position's x running
// linearly from x0 at frame 0 to x1 at `end`.
struct MotionShape {
    float end;
    float x0, x1;
    float y, z;
    float tx, ty, tz;
};

inline std::vector<uint8_t> motionImage(const MotionShape& s) {
    using hytest::floatWord;
    hytest::ChunkLayout c;
    c.tag = "NLCA";
    c.words = {NNE_CAMERATYPE_TARGET_UPVECTOR, 2, 0, 0x2000, floatWord(1.3333334f), floatWord(1), floatWord(1000),
               floatWord(s.x0), floatWord(s.y), floatWord(s.z), floatWord(s.tx), floatWord(s.ty),
               floatWord(s.tz), floatWord(0), floatWord(1), floatWord(0)};
    c.pointers = {1};
    hytest::ChunkLayout m;
    m.tag = "NLMC";
    m.words = {NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT, floatWord(0), floatWord(s.end), 1, 5,
               NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, floatWord(0), floatWord(s.end),
               floatWord(0), floatWord(s.end), 2, 8, 15,
               floatWord(0), floatWord(s.x0), floatWord(s.end), floatWord(s.x1)};
    m.pointers = {4, 14};
    hytest::ChunkImage image = hytest::makeChunkImage({c, m});
    return banktest::izChunk("HCAM", image.bytes(), image.size);
}

// The view matrix of a camera at p looking at t with up u, built here.
inline KfMatrixNNGL lookAt(const KfVectorNNGL& p, const KfVectorNNGL& t, const KfVectorNNGL& u) {
    float f[3] = {t.x - p.x, t.y - p.y, t.z - p.z};
    float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& x : f) x /= fl;
    float s[3] = {f[1] * u.z - f[2] * u.y, f[2] * u.x - f[0] * u.z, f[0] * u.y - f[1] * u.x};
    float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (float& x : s) x /= sl;
    const float up[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    KfMatrixNNGL m;
    const float rows[3][3] = {{s[0], s[1], s[2]}, {up[0], up[1], up[2]}, {-f[0], -f[1], -f[2]}};
    const float pp[3] = {p.x, p.y, p.z};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m.m[c * 4 + r] = rows[r][c];
        m.m[12 + r] = -(rows[r][0] * pp[0] + rows[r][1] * pp[1] + rows[r][2] * pp[2]);
    }
    m.m[3] = m.m[7] = m.m[11] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}

inline void expectMatrixNear(const KfMatrixNNGL& a, const KfMatrixNNGL& b, float tol = 2e-3f) {
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
    }
}

inline void expectVecNear(const KfVectorNNGL& v, float x, float y, float z, float tol = 1e-3f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Banks and the object manager, the camera set and a task root.
class CamTest : public banktest::BankTest {
protected:
    void SetUp() override {
        banktest::BankTest::SetUp();
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override {
        delete root_;
        CamMgrExit();
        banktest::BankTest::TearDown();
    }
    HyCamera* camera(int i) { return g_CamMgr->GetCamera(i); }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
};

}  // namespace camtest
