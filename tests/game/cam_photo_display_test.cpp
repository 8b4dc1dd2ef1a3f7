// Camera photos on the headless display, drawn into a 640 x 480 frame-buffer
// object (the game's screen, which the photo's post step sets up): the white
// border and the capture texture's texels where the layout maps onto the
// screen (x * 640 / 1360, y * 480 / 768); a kind with no capture texture draws
// nothing and its photo still ends on time.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/players/camera/cam_photo.h"
#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "tests/game/game_gl_context.h"
#include "tests/model/nnframe_fixture.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;  // the game's screen
constexpr int kTexels = 4;                  // the capture texture is kTexels x kTexels

// Texel (column, row) of the capture texture, row 0 first in memory (v = 0):
// every texel differs and none is white or black.
nntest::Rgba texel(int col, int row) { return {40 + 60 * col, 40 + 60 * row, (col + row) % 2 ? 200 : 0, 255}; }

bool near(nntest::Rgba got, nntest::Rgba want) {
    return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
}

// The capture textures are registered in the kit's buffer manager, whose
// entries live in the kit heap.
class CamPhotoDisplayTest : public KitHeapTest {
protected:
    CamPhotoDisplayTest() : KitHeapTest(16 * 1024, true) {}
    void SetUp() override {
        KitHeapTest::SetUp();
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        frame_ = std::make_unique<nntest::FrameTarget>(kWidth, kHeight);
        ASSERT_TRUE(frame_->ok());
        const NNS_SCREEN_CONFIG config = {kWidth, kHeight};
        nnConfigureSystemGL(&config);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        std::vector<uint8_t> pixels;
        for (int row = 0; row < kTexels; row++) {
            for (int col = 0; col < kTexels; col++) {
                const nntest::Rgba c = texel(col, row);
                pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
            }
        }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexels, kTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        info_ = {texture_, {0, 0, 0}};
        list_ = {1, &info_};
        _spkBufferManagerInit();

        root_ = new MlTask(&tasks_);
        mgr_ = new_CamPhotoMgr(root_);
    }
    void TearDown() override {
        delete root_;
        SpkBufferManagerDetach(0);
        SpkBufferManagerDetach(1);
        _spkBufferManagerExit();
        glDeleteTextures(1, &texture_);
        frame_.reset();
        KitHeapTest::TearDown();
    }
    // What the camera mini game writes to start a photo.
    void start(int kind, float l, float t, float r, float b) {
        CCamPhoto* p = mgr_->photo[kind];
        p->kind = kind;
        p->state = 1;
        p->topLeft.x = l;
        p->topLeft.y = t;
        p->bottomRight.x = r;
        p->bottomRight.y = b;
    }
    // The screen pixel under a layout point.
    nntest::Rgba at(float x, float y) const {
        return frame_->screenPixel(int(x * kWidth / 1360.0f), int(y * kHeight / 768.0f));
    }

    std::unique_ptr<nntest::FrameTarget> frame_;
    GLuint texture_ = 0;
    NNS_TEXINFO info_{};
    NNS_TEXLIST list_{};
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CCamPhotoMgr* mgr_ = nullptr;
};

struct PhotoRow {
    int kind;
    float l, t, r, b;  // viewfinder in layout units
};

class CamPhotoDisplayRows : public CamPhotoDisplayTest, public testing::WithParamInterface<PhotoRow> {};

TEST_P(CamPhotoDisplayRows, BorderIsWhiteAndThePictureShowsTheViewfinderTexels) {
    const PhotoRow& row = GetParam();
    SpkBufferManagerAttach(&list_, row.kind, 0);
    start(row.kind, row.l, row.t, row.r, row.b);
    mgr_->photo[row.kind]->time = 10.0f;  // on its target, opaque
    mgr_->Post();

    // The target rectangle, and the picture 10 units inside it.
    const float x0 = row.kind == 0 ? 30 : 730, y0 = 336, x1 = x0 + 600, y1 = 758;
    const nntest::Rgba white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    const float border[4][2] = {{x0 + 5, 550}, {x1 - 5, 550}, {x0 + 300, y0 + 5}, {x0 + 300, y1 - 5}};
    for (const auto& p : border) {
        EXPECT_TRUE(near(at(p[0], p[1]), white)) << "border at " << p[0] << ", " << p[1];
    }
    const float outside[3][2] = {{x0 - 10, 550}, {x1 + 10, 550}, {x0 + 300, y0 - 10}};
    for (const auto& p : outside) {
        EXPECT_TRUE(near(at(p[0], p[1]), black)) << "outside at " << p[0] << ", " << p[1];
    }
    const float scale = row.kind == 0 ? 0.625f : 1.0f;
    for (float fy : {0.125f, 0.375f, 0.625f, 0.875f}) {
        for (float fx : {0.125f, 0.375f, 0.625f, 0.875f}) {
            const float u = (row.l + fx * (row.r - row.l)) / 1360.0f * scale;
            const float v = (1.0f - (row.t + fy * (row.b - row.t)) / 768.0f) * scale;
            const int col = int(std::floor(u * kTexels)), texRow = int(std::floor(v * kTexels));
            const nntest::Rgba got = at(x0 + 10 + fx * 580, y0 + 10 + fy * 402);
            const nntest::Rgba want = texel(col, texRow);
            EXPECT_TRUE(near(got, want)) << "picture at " << fx << ", " << fy << ": got " << got.r << " " << got.g
                                         << " " << got.b << ", texel " << col << ", " << texRow;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CamPhotoDisplayRows,
                         testing::Values(PhotoRow{1, 0, 0, 1360, 768}, PhotoRow{0, 0, 0, 1360, 768},
                                         PhotoRow{1, 340, 192, 1020, 576}, PhotoRow{0, 680, 0, 1360, 384}));

TEST_F(CamPhotoDisplayTest, KindWithoutCaptureTextureDrawsNothingAndEndsOnTime) {
    SpkBufferManagerAttach(&list_, 0, 0);  // only kind 0 has a capture texture
    start(1, 0, 0, 1360, 768);
    // Frames are not cleared: anything drawn on any of them would remain.
    for (int i = 1; i <= 90; i++) {
        mgr_->Main();
        mgr_->Post();
        ASSERT_EQ(mgr_->photo[1]->state, 1) << "frame " << i;
    }
    mgr_->Main();
    EXPECT_EQ(mgr_->photo[1]->state, 0);
    EXPECT_EQ(mgr_->photo[1]->time, 0.0f);
    const std::vector<uint8_t> pixels = frame_->rgba();
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
    }
    EXPECT_EQ(lit, 0);
}

}  // namespace
