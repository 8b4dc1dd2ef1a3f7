/*
 * Checks that HyCallbackSetModelFunction installs a given function and, for null, still returns 1
 * but keeps the one already installed; the two empty callbacks serve just as distinct addresses.
 */
#include <gtest/gtest.h>

#include "graphics/hy_callback.h"

namespace {

void firstCallback(int, KfMatrixNNGL*, uint32_t) {}
void secondCallback(int, KfMatrixNNGL*, uint32_t) {}

}  // namespace

TEST(HyCallbackTest, NullLeavesTheInstalledNodeCallbackInPlace) {
    EXPECT_EQ(HyCallbackSetModelFunction(firstCallback), 1);
    EXPECT_EQ(_hyCallbackGetModelFunction(), &firstCallback);
    EXPECT_EQ(HyCallbackSetModelFunction(nullptr), 1);
    EXPECT_EQ(_hyCallbackGetModelFunction(), &firstCallback);
    HyCallbackSetModelFunction(secondCallback);
    EXPECT_EQ(_hyCallbackGetModelFunction(), &secondCallback);
}
