// The checkout's data tree before this program's first case (see
// checkout_tree_test.cpp): the display program runs tools/play on it too.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/common/checkout_tree.h"
#include "tests/tools/checkout_tree_probe.h"

namespace {
namespace checkout_tree_display_test {

const ::testing::Environment* const kTree =
    ::testing::AddGlobalTestEnvironment(testenv::CheckoutTreeEnvironment("test_tools_display"));

TEST(CheckoutTreeDisplay, ThisProgramWritesAStaleTreeBeforeItsFirstCase) {
    checkout_tree_probe::ExpectTheTreeWrittenBeforeTheFirstCase("test_tools_display");
}

// Run only by the case above, in a second run of this program.
TEST(CheckoutTreeProbe, DISABLED_RunsAfterTheTree) { std::printf("%s\n", checkout_tree_probe::kRan); }

}  // namespace checkout_tree_display_test
}  // namespace
