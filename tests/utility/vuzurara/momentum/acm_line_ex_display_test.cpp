// The line trail on the test display: one red ribbon line flying along +X in
// front of the fixture's camera covers the band between its tail and its
// head, and nothing beyond them or beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/momentum/acm_trail_fixture.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/momentum/acm_line_ex.h"

namespace {

using ackt::kWhite;

class LineTrailDisplay : public ackt::AckLeafDisplayTest {
protected:
    void AttachModules() override { AttachFamily(AcmTrailModules()); }

    // One white-textured primitive leaf running the module.
    void Play(const acmtx::Module& m)
    {
        ackw::Leaf leaf = PrimitiveLeaf({acmtx::WrittenMom(m)});
        leaf.flags = 0x002;  // no leaf polygon of its own
        PlayLeaf(leaf, ackt::TexturePackage(kWhite));
    }

    // The trail moves: the last frame's picture must not remain.
    void Frame() { RenderLeafAt(0, 0, 0, true); }

    bool Red(float x, float y) { return IsColourAt(x, y, 255, 0, 0, 8); }
    bool Empty(float x, float y) { return IsBackgroundAt(x, y); }
};

TEST_F(LineTrailDisplay, ARibbonLineCoversTheBandFromItsTailToItsHead)
{
    _acmLineExParam p;
    std::memset(&p, 0, sizeof(p));
    p.drawType = 1;
    p.pointCount = 6;
    p.shape = 2;
    p.base[0] = -3;
    p.width = 1.2f;
    p.blend = SPK_PRIM_BLEND_ALPHA;
    p.emitEnd = -1;
    p.interval = 100;
    p.life = 100;
    p.perSpawn = 1;
    p.velocityX[0] = p.velocityX[1] = 1;
    const acmtr::Keys red = {{0, 1, 0, 0, 1}};
    Play(acmtr::BuildRecord(_acmLineEx::GetId(), p, {{offsetof(_acmLineExParam, colorKeys), red}}));
    for (int f = 0; f < 6; f++)
        Frame();
    // Points at x = 3, 2, 1, 0, -1, -2: the band runs from -2 to 3, 1.2 high.
    for (float x : {-1.5f, -0.5f, 0.5f, 1.5f, 2.5f}) {
        EXPECT_TRUE(Red(x, 0)) << x;
        EXPECT_TRUE(Red(x, 0.4f)) << x;
        EXPECT_TRUE(Red(x, -0.4f)) << x;
        EXPECT_TRUE(Empty(x, 1.0f)) << x;
        EXPECT_TRUE(Empty(x, -1.0f)) << x;
    }
    EXPECT_TRUE(Empty(-2.6f, 0)) << "behind the tail";
    EXPECT_TRUE(Empty(3.6f, 0)) << "ahead of the head";
}

}  // namespace
