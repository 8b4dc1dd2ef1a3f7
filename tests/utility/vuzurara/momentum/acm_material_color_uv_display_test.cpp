// Colour and UV modules seen on the test display: one textured primitive
// leaf whose module list colours it or scrolls its texture is run and drawn
// straight into a rendered environment, and glReadPixels reads the result.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

constexpr unsigned kTexSize = 16;
using ackt::kWhite;
// A8R8G8B8 words of the two halves of the test texture.
constexpr uint32_t kLeftTexel = 0xFFC02020u;
constexpr uint32_t kRightTexel = 0xFF20C040u;

using ackw::writer_detail::Bits;

// A 16 x 16 DDS image, the left half of one colour and the right of another.
std::vector<uint32_t> TwoColourDds(uint32_t left, uint32_t right)
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(kTexSize, kTexSize, 1));
    for (unsigned i = 0; i < kTexSize * kTexSize; i++)
        textest::putWord(file.bytes, 128 + 4 * i, (i % kTexSize) < kTexSize / 2 ? left : right);
    return ackt::DdsWords(std::move(file));
}

class ColourUvDisplay : public ackt::AckLeafDisplayTest {
protected:
    // Plays one primitive leaf of half size 1 at the origin, textured with
    // the given halves and moved by the modules.
    void Play(const std::vector<ackw::Mom>& moms, uint32_t left, uint32_t right)
    {
        ackw::Leaf leaf = PrimitiveLeaf(moms);
        leaf.halfWidth = leaf.halfHeight = 1.0f;
        leaf.screenRadius = 0.5f;
        PlayLeaf(leaf, ackt::DdsPackage(TwoColourDds(left, right)));
    }

    // One frame: the leaf runs, the environment clears and projects, the leaf draws.
    void Frame() { RenderLeafAt(0, 0, 0, false); }

    // The pixel column of the world x (y = 0).
    static int Column(float x) { return Project(x, 0.0f).first; }
    // The pixel row of the world y (x = 0), as glReadPixels counts rows.
    static int Row(float y) { return Project(0.0f, -y).second; }
    bool IsPixel(int x, int y, uint32_t texel)
    {
        const auto p = pixel(x, y);
        const int want[3] = {int((texel >> 16) & 0xFF), int((texel >> 8) & 0xFF), int(texel & 0xFF)};
        int off = 0;
        for (int i = 0; i < 3; ++i)
            off += std::abs(p[i] - want[i]);
        return off <= 48;
    }
    // Most of the 3 x 3 pixels around (x, y) show the colour.
    bool Is(int x, int y, uint32_t texel)
    {
        return Mostly(x, y, [&](int px, int py) { return IsPixel(px, py, texel); });
    }
};

ackw::Mom Module(uint32_t id, std::vector<uint32_t> param)
{
    ackw::Mom m;
    m.momentumId = id;
    m.param = std::move(param);
    return m;
}

TEST_F(ColourUvDisplay, ANormalColourModuleDrawsTheLeafRed)
{
    Play({Module(200, {Bits(1), Bits(0), Bits(0), Bits(1), 0, 0})}, kWhite, kWhite);
    Frame();
    EXPECT_TRUE(Is(32, 32, 0xFFFF0000u));
    EXPECT_TRUE(Is(Column(-1.0f) + 3, 32, 0xFFFF0000u));
    EXPECT_TRUE(Is(Column(-1.0f) - 3, 32, 0xFF000000u)) << "outside the quad";
}

TEST_F(ColourUvDisplay, AScrollOfHalfAUnitShowsTheRightHalfAtTheLeft)
{
    const int left = Column(-1.0f) + 3;
    const int right = Column(1.0f) - 3;
    const int row = Row(0.0f);
    // u = fmod(0.5 x time, 1): 0 at time 0, 0.5 at time 1.
    ackw::Mom scroll = Module(301, {Bits(0.5f), Bits(0), 0, 0});
    Play({scroll}, kLeftTexel, kRightTexel);
    Frame();
    EXPECT_TRUE(Is(left, row, kLeftTexel)) << "time 0: no offset";
    EXPECT_TRUE(Is(right, row, kRightTexel)) << "time 0: no offset";
    Frame();
    EXPECT_TRUE(Is(left, row, kRightTexel)) << "time 1: offset 0.5";
    EXPECT_TRUE(Is(right, row, kLeftTexel)) << "time 1: offset 0.5, wrapped";
}

}  // namespace
