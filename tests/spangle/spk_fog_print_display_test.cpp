/*
 * Checks that the fog helpers reach GL state and that SpkPrint formats its text, cuts it to its
 * buffer and hands it to the print queue. Fog is read back with GL queries, and print is measured
 * by the number of characters that nnFlushPrint returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Fog/nnfog.h"
#include "model/Print/nnprint.h"
#include "model/System/nnsystem.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnframe_fixture.h"

namespace {

class SpkGL : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.ok()) << gl_.error(); }
    testenv::GLContext gl_{128, 64};
};

TEST_F(SpkGL, FogRangeReachesGLAsNonNegativeDistances)
{
    // The signs are dropped on the way to GL, so -10 and -200 must come back as 10 and 200.
    SpkFogSetRange(-10.0f, -200.0f);
    SpkFogSetSwitch(1);
    GLfloat start = 0, end = 0;
    GLint mode = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 200.0f);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_TRUE(glIsEnabled(GL_FOG));

    SpColorReal c;
    c.r = 0.25f;
    c.g = 0.5f;
    c.b = 0.75f;
    c.a = 0.0f;  // alpha is not passed
    SpkFogSetColor(&c);
    GLfloat color[4] = {};
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);

    SpkFogSetSwitch(0);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpkGL, PrintQueuesTheFormattedTextCutAtTheBuffer)
{
    // Print draws into an off-screen frame, as the model library's print tests do.
    nntest::FrameTarget frame(128, 64);
    ASSERT_TRUE(frame.ok());
    const NNS_SCREEN_CONFIG config = {128, 64};
    nnConfigureSystemGL(&config);
    // The queue has room for 256 characters, more than the 120 printed below, so a shorter count
    // comes from the text buffer and not from the queue. It must stay alive until nnExitPrint.
    std::vector<NNS_PRINT_CHAR> queue(256);
    nnInitPrint(queue.data(), static_cast<int>(queue.size()), nullptr);
    SpkPrint(1, 2, "HP %d%%", 42);
    // The text becomes "HP 42%", six characters with the space counted.
    EXPECT_EQ(nnFlushPrint(), 6);
    const std::string longText(120, 'y');
    SpkPrint(0, 0, "%s", longText.c_str());
    // One byte of the buffer is kept for the terminator.
    EXPECT_EQ(nnFlushPrint(), static_cast<int>(SPK_PRINT_BUFFER_SIZE - 1));
    // Text is drawn as given, not formatted a second time.
    SpkPrint(0, 0, "%s", "%d%s");
    // All four characters of "%d%s" arrive. A second formatting pass would look for arguments that
    // were never passed.
    EXPECT_EQ(nnFlushPrint(), 4);
    nnExitPrint();
}

}  // namespace
