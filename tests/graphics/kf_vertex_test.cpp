#include <gtest/gtest.h>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vertex.h"

#include <cmath>

namespace {

// A quarter turn about z with a translation that Rotate must ignore.
KfMatrixNNGL QuarterTurnZ()
{
    KfMatrixNNGL i, m;
    KfUnitMatrix(&i);
    KfRotateMatrixZ(&m, &i, 0x4000);
    m.m[12] = 10;
    m.m[13] = 20;
    m.m[14] = 30;
    return m;
}

}  // namespace

TEST(KfTextureNormalVertex, RotateTurnsPositionAndNormalWithoutTranslationAndKeepsTheRest)
{
    KfTextureNormalVertex v = {1, 2, 3, 0, 1, 0, 0.25f, 0.75f, 0xDEADBEEF};
    const KfMatrixNNGL m = QuarterTurnZ();
    v.Rotate(&m);
    // (x, y) -> (-y, x) for a quarter turn; z untouched.
    EXPECT_NEAR(v.x, -2, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    EXPECT_NEAR(v.z, 3, 1e-6);
    EXPECT_NEAR(v.nx, -1, 1e-6);
    EXPECT_NEAR(v.ny, 0, 1e-6);
    EXPECT_NEAR(v.nz, 0, 1e-6);
    // The vector call writes a w; nothing of it may reach the next fields.
    EXPECT_EQ(v.u, 0.25f);
    EXPECT_EQ(v.v, 0.75f);
    EXPECT_EQ(v.reserved, 0xDEADBEEFu);
}

TEST(KfTextureNormalVertex, UnitNormalisesThePositionNotTheNormal)
{
    struct Case {
        float x, y, z, ex, ey, ez;
    } cases[] = {
        {3, 0, 4, 0.6f, 0, 0.8f},
        {0, 0, 0, 0, 0, 0},  // a zero position stays as it is
        {0, 1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        KfTextureNormalVertex v = {c.x, c.y, c.z, 0, 5, 0, 1, 2, 7};
        v.Unit();
        EXPECT_NEAR(v.x, c.ex, 1e-6);
        EXPECT_NEAR(v.y, c.ey, 1e-6);
        EXPECT_NEAR(v.z, c.ez, 1e-6);
        EXPECT_EQ(v.ny, 5.0f);
        EXPECT_EQ(v.u, 1.0f);
        EXPECT_EQ(v.reserved, 7u);
        EXPECT_FALSE(std::isnan(v.x));
    }
}
