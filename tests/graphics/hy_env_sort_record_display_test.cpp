// The sort manager's parameter record names the environment rendered last;
// destroying that environment clears the record, so a later draw through the
// sort manager cannot reach the freed environment or its entry records.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "tests/graphics/hy_env_fixture.h"

namespace {

class HyEnvSortRecordTest : public hyenvtest::EnvFixture {};

TEST_F(HyEnvSortRecordTest, DestroyingTheRenderedEnvironmentClearsTheSortRecordAndOnlyThatOne) {
    hyenvtest::Quad q{1, {1, 1, 1, 1}, 1};
    auto rendered = std::make_unique<HyEnv>(4);
    auto other = std::make_unique<HyEnv>(4);
    ASSERT_NE(queue(rendered.get(), &q, 0.0f), nullptr);
    ASSERT_EQ(rendered->Render(1, 1, 0), 1);
    const SpkSortManagerParam* record = _spkGetSortManagerParam();
    ASSERT_EQ(record->env, rendered.get());
    ASSERT_NE(record->attribute, nullptr);

    other.reset();
    EXPECT_EQ(record->env, rendered.get()) << "another environment's end leaves the record";
    endFrame();
    rendered.reset();
    EXPECT_EQ(record->env, nullptr);
    EXPECT_EQ(record->attribute, nullptr);
    EXPECT_EQ(record->lightPack, nullptr);
    EXPECT_EQ(record->userUniform, nullptr);
}

}  // namespace
