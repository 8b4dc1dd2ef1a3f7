/*
 * Checks the one-call drawing functions for lines and polygons, which take a whole vertex array
 * and record it as an entry of the current environment. Nothing appears until the environment
 * renders, so most tests record, render and then probe pixels on and off the shape. Refused input
 * returns 0 and records no entry. The last two tests look below that level, at the life of an
 * entry's pooled vertices and at the conversion that produces them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hy_prim_high.h"
#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/hy_prim_fixture.h"

namespace {

using namespace hyprimtest;
using HyPrimHighTest = PrimFixture;

TEST_F(HyPrimHighTest, Line2DListOfSevenVerticesDrawsThreeSegmentsInThePrimitiveColour) {
    env_->GetCurrentAttribute()->m_primColor = kGreen;
    const std::vector<KfVectorNNGL> v = {vec(2, 4.5f, -10),  vec(60, 4.5f, -10),  vec(2, 20.5f, -10), vec(60, 20.5f, -10),
                                         vec(2, 36.5f, -10), vec(60, 36.5f, -10), vec(2, 52.5f, -10)};
    // Two vertices make a segment, so seven give 7 / 2 = 3 segments and the last vertex is
    // ignored. The y values end in .5 to run through pixel centres: 4.5 lights row 4.
    ASSERT_EQ(HyLine2DDrawList(v.data(), 7, 2, 0), 1);
    render();
    for (int y : {4, 20, 36}) {
        expectColour(at(30, y), 0, 255, 0, "segment");
    }
    expectColour(at(30, 52), 0, 0, 0, "seventh vertex");
    expectColour(at(30, 12), 0, 0, 0, "between segments");
}

TEST_F(HyPrimHighTest, ShortArraysAreRefusedAndThreeVerticesDrawATriangle) {
    const KfPolygonVertex tri[3] = {{0, 0, -10, kRed}, {64, 0, -10, kRed}, {0, 64, -10, kRed}};
    const KfVectorNNGL one[1] = {vec(0, 0, -10)};
    // A polygon strip needs three vertices and a line strip two. The list call is refused although
    // it has three vertices, because it asks for primitives of only two.
    EXPECT_EQ(HyPolygon2DDrawStrip(tri, 2, 0), 0);
    EXPECT_EQ(HyPolygon2DDrawList(tri, 3, 2, 0), 0);
    EXPECT_EQ(HyLine2DDrawStrip(one, 1, 0), 0);
    EXPECT_EQ(HyLine2DDrawStrip(static_cast<const KfVectorNNGL*>(nullptr), 4, 0), 0);
    EXPECT_EQ(env_->GetEntryCount(), 0);
    ASSERT_EQ(HyPolygon2DDrawStrip(tri, 3, 0), 1);
    render();
    // The long edge of the triangle runs where x + y = 64, so (10, 10) is inside with a sum of 20
    // and (54, 54) outside with 108.
    expectColour(at(10, 10), 255, 0, 0, "inside");
    expectColour(at(54, 54), 0, 0, 0, "outside");
}

TEST_F(HyPrimHighTest, TwoDStripNearerThanTheNearPlaneIsDrawnAtTheNearPlane) {
    const KfPolygonVertex tri[4] = {{0, 0, -0.5f, kRed}, {64, 0, -0.5f, kRed}, {0, 64, -0.5f, kRed}, {64, 64, -0.5f, kRed}};
    // At a depth of -0.5 the quad would be clipped away by the near plane; it must be moved onto
    // it and keep its screen place.
    ASSERT_EQ(HyPolygon2DDrawStrip(tri, 4, 0), 1);
    render();
    expectColour(at(32, 32), 255, 0, 0, "clamped to the near plane");
    GLfloat depth = 0.0f;
    glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_LT(depth, 0.01f) << "drawn at the near plane";
}

TEST_F(HyPrimHighTest, PolyLine2DDrawsAtTheLineWidthAndRestoresOne) {
    env_->GetCurrentAttribute()->m_primColor = kRed;
    env_->GetCurrentAttribute()->m_lineWidth = 9.0f;
    const KfVectorNNGL v[2] = {vec(0, 32, -10), vec(64, 32, -10)};
    ASSERT_EQ(HyPolyLine2DDrawStrip(v, 2, 0), 1);
    render();
    // A width of 9 around y 32 reaches about 4.5 pixels either way, so row 29 is covered and row
    // 20 is not.
    expectColour(at(32, 29), 255, 0, 0, "three pixels off the line");
    expectColour(at(32, 20), 0, 0, 0, "far off the line");
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // Line width is GL state that outlives the draw, so a width left at 9 would thicken later
    // lines.
    EXPECT_EQ(width, 1.0f);
}

TEST_F(HyPrimHighTest, Line3DWithPolygonVerticesDrawsInTheFirstVertexColour) {
    const KfPolygonVertex v[3] = {{-5, 0.05f, 0, kBlue}, {0, 0.05f, 0, kRed}, {5, 0.05f, 0, kRed}};
    ASSERT_EQ(HyLine3DDrawStrip(v, 3, 0), 1);
    render();
    // The middle vertex falls at screen x 32, so the two probes sit on different segments. Red
    // vertices at the middle and end must not tint either one. The small y offset of 0.05 lifts
    // the line off the boundary between rows 31 and 32.
    expectColour(at(16, 31), 0, 0, 255, "first half");
    expectColour(at(48, 31), 0, 0, 255, "second half");
}

TEST_F(HyPrimHighTest, PolyLine3DIsRecordedButDrawsNothing) {
    const KfVectorNNGL v[2] = {vec(-5, 0, 0), vec(5, 0, 0)};
    env_->GetCurrentAttribute()->m_lineWidth = 9.0f;
    // Recording succeeds and returns 1, yet leaves code 119 behind.
    ASSERT_EQ(HyPolyLine3DDrawStrip(v, 2, 0), 1);
    EXPECT_EQ(lastCode(), 119);
    render();
    expectColour(at(32, 32), 0, 0, 0, "nothing drawn");
}

TEST_F(HyPrimHighTest, EntryDrawsInItsPhaseAndOnlyOncePerFrame) {
    const KfPolygonVertex quad[4] = {{0, 0, -10, kRed}, {64, 0, -10, kRed}, {0, 64, -10, kRed}, {64, 64, -10, kRed}};
    ASSERT_EQ(HyPolygon2DDrawStrip(quad, 4, 0), 1);
    HySpkEnvEntry* entry = lastEntry();
    const auto* work = static_cast<const HyStripEntryWork*>(entry->data);
    EXPECT_EQ(entry->controlFlags, 0x800u);
    // Asking for a phase that is not the entry's returns 0 and leaves the vertices in place for
    // the right one.
    EXPECT_EQ(_drawPrimitiveEntry(entry, env_, 2), 0);
    EXPECT_NE(work->vertices, nullptr);
    render();
    expectColour(at(32, 32), 255, 0, 0, "first drawing");
    // Drawing clears the vertex pointer, and this is what stops a second drawing.
    EXPECT_EQ(work->vertices, nullptr);
    // The first drawing is wiped so that red at the probe could only come from the second call,
    // which still returns 1.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(_drawPrimitiveEntry(entry, env_, 3), 1);
    expectColour(at(32, 32), 0, 0, 0, "second drawing");
}

TEST_F(HyPrimHighTest, ConversionWritesThePoolForms) {
    const KfPolygonVertex pv[1] = {{1, 2, 3, 0x80FF0011u}};
    const KfTextureNormalVertex nv[1] = {{1, 2, 3, 4, 5, 6, 7, 8, 0xDEADBEEFu}};
    const auto* pc2 = static_cast<const NNS_PRIM2D_PC*>(_HyNnConvVtxFmtCore(pv, 1, _hyPrimitiveType(7)));
    ASSERT_NE(pc2, nullptr);
    EXPECT_EQ(pc2->x, 1.0f);
    EXPECT_EQ(pc2->y, 2.0f);
    // The packed colour is rotated left by one byte, from alpha first to alpha last: 0x80FF0011
    // becomes 0xFF001180.
    EXPECT_EQ(pc2->color, 0xFF001180u);
    const auto* p3 = static_cast<const float*>(_HyNnConvVtxFmtCore(pv, 1, _hyPrimitiveType(12)));
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3[2], 3.0f);
    const auto* pnt = static_cast<const NNS_PRIM3D_PNT*>(_HyNnConvVtxFmtCore(nv, 1, _hyPrimitiveType(25)));
    ASSERT_NE(pnt, nullptr);
    // The source fields count up from 1, so a swapped field shows: position is 1 to 3, normal 4 to
    // 6, texture coordinates 7 and 8.
    EXPECT_EQ(pnt->nrm.z, 6.0f);
    EXPECT_EQ(pnt->v, 8.0f);
    // A type without a conversion gives null and code 119.
    EXPECT_EQ(_HyNnConvVtxFmtCore(pv, 1, _hyPrimitiveType(30)), nullptr);
    EXPECT_EQ(lastCode(), 119);
}

}  // namespace
