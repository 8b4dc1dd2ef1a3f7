// The render-environment fixture leaves the object library's draw state as it
// found it: display tests of other fixtures run after it in one process.
#include <gtest/gtest.h>

#include "graphics/hy_nn_class_wrapper.h"
#include "tests/graphics/hy_env_fixture.h"

namespace {

// The fixture run by hand around one render of a queued quad.
class RenderOnce : public hyenvtest::EnvFixture {
public:
    void TestBody() override {}
    // The draw type and matrix flag seen right after the render.
    void run(uint32_t* typeAfterRender, uint32_t* flagAfterRender) {
        SetUp();
        {
            HyEnv env(4);
            hyenvtest::Quad q{1, {1, 1, 1, 1}, 1};
            ASSERT_NE(queue(&env, &q, 0.0f), nullptr);
            ASSERT_EQ(env.Render(1, 1, 0), 1);
            *typeAfterRender = HyNnObjectGetDrawType();
            *flagAfterRender = HyNnObjectGetCalcMtxFlag();
            endFrame();
        }
        TearDown();
    }
};

TEST(HyEnvFixtureTest, TearDownRestoresTheDrawTypeAndMatrixFlagARenderLeaves) {
    const uint32_t type = HyNnObjectGetDrawType();
    const uint32_t flag = HyNnObjectGetCalcMtxFlag();
    uint32_t typeAfterRender = type;
    uint32_t flagAfterRender = flag;
    RenderOnce().run(&typeAfterRender, &flagAfterRender);
    EXPECT_NE(typeAfterRender, type) << "the render leaves its translucent pass's draw type";
    EXPECT_NE(flagAfterRender, flag);
    EXPECT_EQ(HyNnObjectGetDrawType(), type);
    EXPECT_EQ(HyNnObjectGetCalcMtxFlag(), flag);
}

}  // namespace
