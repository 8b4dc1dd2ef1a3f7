/*
 * Checks how clip states pick a colour index and how the setters write the global bound colours.
 * The colours are library state shared by the tests, so the setter test puts back what it changes
 * before the test of the defaults reads the same table.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/Node/nndrawcircumsphere.h"

namespace {

TEST(BoundColours, ClipStatesMapToTheirColourIndices)
{
    // Combined states have results of their own: 34, which is 32 + 2, gives 3 as 2 does, though 32
    // alone gives 4. 17, which is 16 + 1, gives 2, while 1 gives 1 and 16 gives 6, as 8, 12 and -1
    // do.
    const struct {
        int state, index;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {34, 3}, {4, 5}, {17, 2}, {32, 4}, {8, 6}, {12, 6}, {16, 6}, {-1, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, nnEstCircumColNum(c.state)) << c.state;
}

TEST(BoundColours, SettersChangeOnlyTheNamedTableEntry)
{
    const NNS_RGBA node1 = nngNodeCircumCol[1], node2 = nngNodeCircumCol[2];
    nnSetClipBoundColor(NNE_CIRCUM_NODE, 2, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(0.3f, nngNodeCircumCol[2].b);
    EXPECT_FLOAT_EQ(0.4f, nngNodeCircumCol[2].a);
    EXPECT_FLOAT_EQ(node1.r, nngNodeCircumCol[1].r);
    nnSetCircumsphereColor(NNE_CIRCUM_NODE, 2, node2.r, node2.g, node2.b, node2.a);

    // The object colour ignores the index; unknown kinds and indices outside the table change nothing.
    const NNS_RGBA object = nngObjCircumCol;
    nnSetCircumsphereColor(NNE_CIRCUM_OBJECT, 99, 0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(0.5f, nngObjCircumCol.r);
    nngObjCircumCol = object;
    NNS_RGBA before[NNCIRCUM_COLOR_NUM];
    std::copy(nngNodeCircumCol, nngNodeCircumCol + NNCIRCUM_COLOR_NUM, before);
    nnSetCircumsphereColor(NNE_CIRCUM_NODE, 8, 0.5f, 0.5f, 0.5f, 1.0f);
    nnSetCircumsphereColor(NNE_CIRCUM_NODE, -1, 0.5f, 0.5f, 0.5f, 1.0f);
    nnSetCircumsphereColor(0x800, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    for (int i = 0; i < NNCIRCUM_COLOR_NUM; ++i)
        EXPECT_FLOAT_EQ(before[i].r, nngNodeCircumCol[i].r) << i;
    EXPECT_FLOAT_EQ(object.r, nngObjCircumCol.r);
}

TEST(BoundColours, DefaultsAreTranslucent)
{
    EXPECT_FLOAT_EQ(0.3f, nngObjCircumCol.a);
    EXPECT_FLOAT_EQ(1.0f, nngNodeCircumCol[0].g);
    EXPECT_FLOAT_EQ(0.0f, nngNodeCircumCol[0].r);
    EXPECT_FLOAT_EQ(0.3f, nngNodeCircumCol[6].a);
    EXPECT_FLOAT_EQ(0.0f, nngNodeCircumCol[7].a);
}

}  // namespace
