/*
 * Runs leaves carrying colour modules with ids 200 to 207 for a chosen number of frames and
 * compares the colours left on the leaf's spangle. The builders below pack parameter words in the
 * order the modules read them, with lists and tables attached separately. Each test builds a leaf,
 * sets trunk or camera state, calls Run and then reads the spangle, so the state has to be in
 * place before the Run that should see it. Loops over cases call Reset first where each case needs
 * a new leaf.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_material_color.h"

namespace {

using acmsc::F;
using acmsc::Mod;
using acmsc::Module;
using acmsc::Param;

struct Rgba {
    float r, g, b, a;
};

// Target 0 blends into the material colour and 1 into the general colour. Mode 0 multiplies, 1
// adds, 2 subtracts and 3 replaces; the tests expect mode 9 to leave the colour alone.
Module Normal(Rgba c, uint32_t target, uint32_t mode)
{
    return Mod(200, {F(c.r), F(c.g), F(c.b), F(c.a), target, mode});
}

// One key of a goal list: a target value for a single channel and the frames taken to reach it. A
// time of 0 arrives at once, and jumpKey is the key index a control message of kind 0 leads to.
std::vector<uint32_t> Key(float target, float time, uint32_t proceed = 0, int32_t jumpKey = 0)
{
    return {F(target), 0, F(time), F(1), 0, proceed, uint32_t(jumpKey)};
}

// Target and time are each written twice, as the two ends of a random range. Equal ends leave
// nothing to chance, so the tests can expect exact colours.
std::vector<uint32_t> RandomKey(float target, float time)
{
    return {F(target), F(target), 0, F(time), F(time), F(1), F(1), 0, 0, 0};
}

// Goal (204) or random goal (205) with one key list per channel.
Module Walks(uint32_t id, const std::vector<std::vector<std::vector<uint32_t>>>& lists, std::vector<uint32_t> tail)
{
    // Four leading words are reserved for the channel lists in the order red, green, blue, alpha;
    // ListAt fills them by index, so the tail has to start at word 4.
    std::vector<uint32_t> head = {0, 0, 0, 0};
    head.insert(head.end(), tail.begin(), tail.end());
    Module m = Mod(id, head);
    // Reads lists[0] to lists[3] without a bounds check, so callers must pass four lists, using an
    // empty one for a channel without keys.
    for (size_t c = 0; c < 4; ++c)
        m.param.ListAt(c, lists[c]);
    return m;
}

// Each row is a lookup key followed by its colour. The key is a distance for module 206 and an
// angle in degrees for module 207, and the tests list rows in ascending order.
std::vector<std::vector<uint32_t>> Table(const std::vector<std::pair<float, Rgba>>& entries)
{
    std::vector<std::vector<uint32_t>> out;
    for (const auto& [key, c] : entries)
        out.push_back({F(key), F(c.r), F(c.g), F(c.b), F(c.a)});
    return out;
}

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kBlack{0, 0, 0, 1};
constexpr Rgba kRed{1, 0, 0, 1};
constexpr Rgba kBlue{0, 0, 1, 1};

class MaterialColor : public acmsc::SendColourTest {
protected:
    SpkSpangleBase* Spangle(_ackLeaf* l) { return l->status.spangle; }

    void ExpectColor(const SpColorReal& got, Rgba want, const std::string& what, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " red";
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " green";
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " blue";
        EXPECT_NEAR(got.a, want.a, tolerance) << what << " alpha";
    }
};

TEST_F(MaterialColor, NormalBlendsIntoTheMaterialOrGeneralColour)
{
    struct Case {
        const char* name;
        std::vector<Module> mods;
        Rgba trunk;
        Rgba material;
        Rgba general;
        // Whether both the spangle's material colour flag and the leaf's colour-set flag are
        // expected; blending into the general colour raises neither.
        bool flags;
    };
    const Rgba grey{0.2f, 0.4f, 0.6f, 0.8f};
    const std::vector<Case> cases = {
        {"multiply on white", {Normal(kRed, 0, 0)}, kWhite, kRed, kWhite, true},
        {"set over grey", {Normal(kRed, 0, 3)}, grey, kRed, grey, true},
        {"add", {Normal({0.1f, 0, 0, 0}, 0, 1)}, grey, {0.3f, 0.4f, 0.6f, 0.8f}, grey, true},
        {"subtract", {Normal({0.1f, 0.1f, 0.1f, 0.1f}, 0, 2)}, grey, {0.1f, 0.3f, 0.5f, 0.7f}, grey, true},
        {"unknown mode", {Normal(kRed, 0, 9)}, grey, grey, grey, true},
        {"two multiply", {Normal({1, 0.5f, 1, 1}, 0, 0), Normal({0.5f, 1, 1, 1}, 0, 0)}, kWhite, {0.5f, 0.5f, 1, 1},
         kWhite, true},
        {"general colour", {Normal(kRed, 1, 0)}, kWhite, kWhite, kRed, false},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf(c.mods);
        // The trunk colour is the starting value for both the material and the general colour,
        // which is why a grey trunk also shows up in the untouched one.
        trunk_.color.r = c.trunk.r, trunk_.color.g = c.trunk.g, trunk_.color.b = c.trunk.b, trunk_.color.a = c.trunk.a;
        // Two frames show that the blend starts afresh each time: adding 0.1 to a red of 0.2 must
        // still give 0.3, not 0.4.
        Run(l, 2);
        ExpectColor(Spangle(l)->materialColor, c.material, c.name);
        ExpectColor(Spangle(l)->generalColor, c.general, c.name);
        EXPECT_EQ((Spangle(l)->primitiveFlags & SPK_PRIM_MATERIAL_COLOR) != 0, c.flags) << c.name;
        // Post-exec leaves the leaf's flag of the frame in place until the next exec.
        EXPECT_EQ((l->status.leafFlags & ACK_LEAF_COLOR_SET) != 0, c.flags) << c.name;
    }
}

TEST_F(MaterialColor, LawsGiveTheirColourFrameByFrame)
{
    struct Case {
        const char* name;
        Module mod;
        std::map<int, Rgba> want;  // frame -> material colour after it
    };
    // Sin: period 60; red high 1 low 0, the others high = low = 1.
    const Module sin = Mod(201, {F(60), F(1), F(0), F(1), F(1), F(1), F(1), F(1), F(1), F(0), 0, 0, 0});
    // Every range has equal ends, so the random module must follow the plain sine: 0.5 + 0.5 x
    // sin(360 x 15 / 60 degrees) = 1 at frame 15, and 0 at frame 45.
    const Module randomSin =
        Mod(203, {F(60), F(60), F(1), F(1), F(0), F(0), F(1), F(1), F(1), F(1), F(1), F(1), F(1), F(1),
                  F(1), F(1), F(1), F(1), F(0), F(0), 0, 0, 0, 0});
    // Red walks from the white start to 0 in 30 frames, so it is at 0.5 after frame 15; the other
    // channels reach 1 at once.
    const auto fade = Walks(204, {{Key(0, 30)}, {Key(1, 0)}, {Key(1, 0)}, {Key(1, 0)}}, {0, 0, 0});
    const auto randomFade =
        Walks(205, {{RandomKey(0, 30)}, {RandomKey(1, 0)}, {RandomKey(1, 0)}, {RandomKey(1, 0)}}, {0, 0, 0, 0});
    // In the last case red ranges from 0 to 256, which makes the expected value the first table
    // entry itself.
    const std::vector<Case> cases = {
        {"sin", sin, {{0, {0.5f, 1, 1, 1}}, {15, kWhite}, {30, {0.5f, 1, 1, 1}}, {45, {0, 1, 1, 1}}}},
        {"random sin, fixed ranges", randomSin, {{0, {0.5f, 1, 1, 1}}, {15, kWhite}, {45, {0, 1, 1, 1}}}},
        {"goal fades red and holds", fade,
         {{0, kWhite}, {15, {0.5f, 1, 1, 1}}, {30, {0, 1, 1, 1}}, {40, {0, 1, 1, 1}}}},
        {"random goal, fixed ranges", randomFade, {{15, {0.5f, 1, 1, 1}}, {40, {0, 1, 1, 1}}}},
        {"random normal, table draw", Mod(202, {F(0), F(256), F(1), F(1), F(1), F(1), F(1), F(1), 0, 0, 3}),
         {{0, {float(_ackEffRndTable[0]), 1, 1, 1}}}},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({c.mod});
        int frame = 0;
        // The map hands out frames in ascending order, which matters because a leaf can only be
        // run forward here.
        for (const auto& [at, want] : c.want) {
            // Frame numbers start at 0, so reaching frame 15 takes 16 runs: one for frame 0, then
            // 15 + 1 - 1 = 15 more.
            Run(l, at + 1 - frame);
            frame = at + 1;
            ExpectColor(Spangle(l)->materialColor, want, std::string(c.name) + " frame " + std::to_string(at));
        }
    }
}

TEST_F(MaterialColor, GoalControlMessagesMoveOnlyTheSelectedChannels)
{
    const std::vector<std::vector<uint32_t>> keys = {Key(0.9f, 0, 0, 1), Key(0.5f, 0), Key(0.2f, 0)};
    Module m = Walks(204, {keys, keys, keys, keys}, {0, 0, 3});
    // Must equal the first argument of the _setMomentumControlId calls below, or the messages
    // would not reach this module.
    m.controlId = 6;
    _ackLeaf* l = Leaf({m});
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, {0.9f, 0.9f, 0.9f, 0.9f}, "start");
    // For kind 1 the high half is the key index and the low bits select channels: 0x20001 sends
    // channel bit 1, red, to key 2, whose target is 0.2.
    l->_setMomentumControlId(6, 1, 0x20001);
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, {0.2f, 0.9f, 0.9f, 0.9f}, "red to key 2");
    l->_setMomentumControlId(6, 0, 0xC);  // blue and alpha to their jump key 1
    l->_setMomentumControlId(6, 1, 0x70002);  // no key 7: ignored
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, {0.2f, 0.9f, 0.5f, 0.5f}, "kind 0");
}

// Red's two keys take no time and lead on to each other, so following them would not use up a
// frame. Red has to stop, here at 0.3, while alpha goes on from 1 to 0 over 10 frames and stands
// at 0.5 after the sixth run, which keeps the module on.
TEST_F(MaterialColor, AChannelOfInstantLoopingKeysStopsOnItsLastTarget)
{
    const std::vector<std::vector<uint32_t>> held = {Key(1, 0)};
    _ackLeaf* l = Leaf({Walks(204, {{Key(0.3f, 0, 1), Key(0.6f, 0, 1)}, held, held, {Key(0, 10)}}, {0, 0, 3})});
    Run(l, 6);
    EXPECT_FALSE(l->ModuleAt(0)->IsOff());
    ExpectColor(Spangle(l)->materialColor, {0.3f, 1, 1, 0.5f}, "red stopped, alpha walking");
}

TEST_F(MaterialColor, CameraDistanceLooksUpTheTable)
{
    const auto table = Table({{100, kWhite}, {500, kBlack}});
    Module m = Mod(206, {0, 3, 0});
    m.param.ListAt(2, table);
    _ackLeaf* l = Leaf({m});
    struct Case {
        float x;
        Rgba want;
    };
    // Distances outside the table take the nearest end row, and those between rows are
    // interpolated: (300 - 100) / (500 - 100) = 0.5 gives mid grey.
    for (Case c : {Case{50, kWhite}, Case{300, {0.5f, 0.5f, 0.5f, 1}}, Case{800, kBlack}}) {
        Camera(SpVector(c.x, 0, 0), SpVector(0, 0, 0));
        Run(l, 1);
        ExpectColor(Spangle(l)->materialColor, c.want, "distance " + std::to_string(c.x));
    }
    NoCamera();
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, kBlack, "no camera keeps the last colour");
}

TEST_F(MaterialColor, CameraDirectionLooksUpTheAngleToTheLineOfSight)
{
    // The direction is (0, 0, 2), so its length must not influence the angle. Looking along +z
    // gives 0 degrees, along +x 90 degrees and halfway between the rows, and along -z 180 degrees.
    Module m = Mod(207, {F(0), F(0), F(2), 0, 3, 0});
    m.param.ListAt(5, Table({{0, kRed}, {180, kBlue}}));
    _ackLeaf* l = Leaf({m});
    Camera(SpVector(0, 0, 0), SpVector(0, 0, 10));
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, kRed, "along");
    Camera(SpVector(0, 0, 0), SpVector(10, 0, 0));
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, {0.5f, 0, 0.5f, 1}, "across", 1e-3f);
    Camera(SpVector(0, 0, 0), SpVector(0, 0, -10));
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, kBlue, "against", 1e-3f);
    NoCamera();
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, kBlue, "no camera", 1e-3f);
}

TEST_F(MaterialColor, RandomNormalOfKindThreeAppliesWhiteInAFirstFrameWithoutStep)
{
    // Fixes the C library's random sequence, so draws taken from it repeat from run to run.
    std::srand(3);
    _ackLeaf* l = Leaf({Mod(202, {F(0), F(0.5f), F(0), F(0.5f), F(0), F(0.5f), F(0), F(0.5f), 3, 0, 3})});
    trunk_.step = 0;
    Run(l, 1);
    ExpectColor(Spangle(l)->materialColor, kWhite, "first frame");
    trunk_.step = 1;
    Run(l, 1);
    const SpColorReal c = Spangle(l)->materialColor;
    // White would fail the upper bound, so this also proves that a draw replaced the first frame's
    // colour.
    for (float v : {c.r, c.g, c.b, c.a}) {
        EXPECT_GT(v, 0);
        EXPECT_LT(v, 0.5f);
    }
}

TEST_F(MaterialColor, EmptyKeyListsAndTablesSwitchModulesOff)
{
    const std::vector<std::vector<uint32_t>> one = {Key(0.5f, 0)};
    Module emptyDire = Mod(207, {F(0), F(0), F(1), 0, 3, 0});
    emptyDire.param.ListAt(5, {});
    Module emptyDist = Mod(206, {0, 0, 0});
    emptyDist.param.ListAt(2, {});
    Camera(SpVector(10, 0, 0), SpVector(0, 0, 0));
    struct Case {
        const char* name;
        Module mod;
        // One empty channel list switches a whole goal module off, so red does not move to 0.5
        // either. The distance module stays on with an empty table but leaves the colour white.
        bool off;
    };
    const std::vector<Case> cases = {
        {"goal, empty green list", Walks(204, {one, {}, one, one}, {0, 0, 0}), true},
        {"random goal, empty alpha list", Walks(205, {{RandomKey(1, 0)}, {RandomKey(1, 0)}, {RandomKey(1, 0)}, {}},
                                                 {0, 0, 0, 0}),
         true},
        {"direction, empty table", emptyDire, true},
        {"distance, empty table", emptyDist, false},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({c.mod});
        Run(l, 2);
        EXPECT_EQ(l->ModuleAt(0)->IsOff(), c.off) << c.name;
        ExpectColor(Spangle(l)->materialColor, kWhite, c.name);
    }
}

}  // namespace
