// Screens on a started graphics system: defaults from the display size, the
// rectangle setters, clamping, and _setup reaching the GL viewport and scissor
// box and the model library's screen record.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "graphics/hy_objmanager.h"
#include "graphics/hy_screen.h"
#include "model/System/nnsystem.h"
#include "tests/graphics/hy_system_fixture.h"

namespace {

// Starts the graphics system for a test and gives it one screen, made with the default settings.
// The screen can't be created before start() has succeeded, which is why SetUp asserts on the
// result first.
class HyScreenTest : public hytest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_EQ(start(hytest::gameConfiguration()), 1);
        screen_ = new HyScreen();
    }
    void TearDown() override {
        screen_->Destroy();
        // The frame has to end between Destroy and the count: the check expects neither live nor
        // destroyed containers to remain, so a screen a test forgets to destroy fails here.
        HySystemEndFrame();
        EXPECT_EQ(HyObjectManagerGetContainerCount() + HyObjectManagerGetDestroyedContainerCount(), 0u);
        SystemFixture::TearDown();
    }

    void expectRect(float l, float t, float r, float b) {
        float v[4];
        screen_->GetRect(&v[0], &v[1], &v[2], &v[3]);
        EXPECT_EQ(v[0], l);
        EXPECT_EQ(v[1], t);
        EXPECT_EQ(v[2], r);
        EXPECT_EQ(v[3], b);
    }

    HyScreen* screen_ = nullptr;
};

void expectBox(GLenum which, GLint x, GLint y, GLint w, GLint h) {
    // Filled with -1 because glGetIntegerv leaves the array alone on an error; zeros could pass
    // for a real origin.
    GLint box[4] = {-1, -1, -1, -1};
    glGetIntegerv(which, box);
    EXPECT_EQ(box[0], x);
    EXPECT_EQ(box[1], y);
    EXPECT_EQ(box[2], w);
    EXPECT_EQ(box[3], h);
}

TEST_F(HyScreenTest, NewScreenCoversTheDisplay) {
    EXPECT_EQ(screen_->GetTypeTag(), IzMakeTypeTag('H', 'S', 'C', 'R'));
    EXPECT_TRUE(screen_->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(screen_->GetChunk(), nullptr);
    expectRect(0, 0, 640, 480);
    float l, t, r, b;
    screen_->GetDispRect(&l, &t, &r, &b);
    EXPECT_EQ(r, 640.0f);
    EXPECT_EQ(b, 480.0f);
    float x, y;
    screen_->GetCenter(&x, &y);
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 240.0f);
    screen_->GetOrthoRate(&x, &y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    screen_->GetSize(&x, &y);
    EXPECT_EQ(x, 640.0f);
    EXPECT_EQ(y, 480.0f);

    screen_->_setup();
    expectBox(GL_VIEWPORT, 0, 0, 640, 480);
    expectBox(GL_SCISSOR_BOX, 0, 0, 640, 480);
    EXPECT_EQ(nngScreen.width, 640.0f);
    EXPECT_EQ(nngScreen.center_x, 320.0f);
}

TEST_F(HyScreenTest, DisplayRectangleBecomesViewportAndScissorBox) {
    screen_->SetDispRect(100, 50, 300, 250);
    // Moving the display rectangle leaves the screen's own rectangle and size alone, so these
    // still read 640 by 480.
    EXPECT_EQ(screen_->GetWidth(), 640.0f);
    EXPECT_EQ(screen_->GetHeight(), 480.0f);
    expectRect(0, 0, 640, 480);
    screen_->SetCenter(111, 77);
    screen_->_setup();
    // Width and height come from the edges, 300 - 100 and 250 - 50. The top edge 50 goes to GL as
    // y unchanged; a flip against the height 480 would give 230.
    expectBox(GL_VIEWPORT, 100, 50, 200, 200);
    expectBox(GL_SCISSOR_BOX, 100, 50, 200, 200);
    EXPECT_EQ(nngScreen.width, 640.0f);
    EXPECT_EQ(nngScreen.height, 480.0f);
    EXPECT_EQ(nngScreen.center_x, 111.0f);
    EXPECT_EQ(nngScreen.center_y, 77.0f);

    // Fractions are cut toward zero.
    screen_->SetDispRect(10.9f, 20.5f, 30.2f, 40.99f);
    screen_->_setup();
    // The size is cut after the subtraction: 30.2 - 10.9 = 19.3 gives 19, whereas cutting the
    // edges first would give 30 - 10 = 20.
    expectBox(GL_VIEWPORT, 10, 20, 19, 20);
}

TEST_F(HyScreenTest, RectangleSettersKeepWidthAndHeight) {
    // Adds one offset to each edge, so negative right and bottom values shrink the rectangle: 640
    // - 10 = 630 and 480 - 10 = 470.
    screen_->AddRect(10, 10, -10, -10);
    expectRect(10, 10, 630, 470);
    EXPECT_EQ(screen_->GetWidth(), 620.0f);
    EXPECT_EQ(screen_->GetHeight(), 460.0f);

    IzVectorXY lt = {5, 6}, rb = {105, 56};
    screen_->SetRect(&lt, &rb);
    expectRect(5, 6, 105, 56);
    float l, t, r, b;
    // Unlike SetDispRect, which leaves the screen rectangle alone, SetRect moves the display
    // rectangle along with it.
    screen_->GetDispRect(&l, &t, &r, &b);
    EXPECT_EQ(l, 5.0f);
    EXPECT_EQ(b, 56.0f);
    EXPECT_EQ(screen_->GetWidth(), 100.0f);
    EXPECT_EQ(screen_->GetHeight(), 50.0f);

    screen_->SetOrthoRate(2, 3);
    HyScreen* copy = new HyScreen();
    copy->CopyScreen(screen_);
    // A null source must leave the values copied just before untouched; the checks below would
    // show a reset.
    copy->CopyScreen(nullptr);
    IzVectorXY cl, cr;
    copy->GetRect(&cl, &cr);
    EXPECT_EQ(cl.x, 5.0f);
    EXPECT_EQ(cr.y, 56.0f);
    float x, y;
    copy->GetOrthoRate(&x, &y);
    EXPECT_EQ(y, 3.0f);
    EXPECT_EQ(copy->GetHeight(), 50.0f);
    // TearDown destroys screen_ alone, so the copy has to go here or the container count would not
    // reach zero.
    copy->Destroy();
}

TEST_F(HyScreenTest, ClippingRectClampsToTheDisplay) {
    IzVectorXY rect[2] = {{-5, -5}, {700, 500}};
    screen_->_clippingRect(rect);
    EXPECT_EQ(rect[0].x, 0.0f);
    EXPECT_EQ(rect[0].y, 0.0f);
    // The upper limit is the last pixel, 640 - 1 and 480 - 1, not the edge that GetRect reports.
    EXPECT_EQ(rect[1].x, 639.0f);
    EXPECT_EQ(rect[1].y, 479.0f);

    IzVectorXY inside[2] = {{10, 20}, {30, 40}};
    screen_->_clippingRect(inside);
    EXPECT_EQ(inside[0].x, 10.0f);
    EXPECT_EQ(inside[1].y, 40.0f);
}

}  // namespace
