/*
 * Checks how control values are mapped through graphs onto voice parameters. The tests build a
 * small cue sheet image, load it and fetch patterns by name; a pattern evaluates its graphs at an
 * input value and folds the results into a voice parameter packet. Further tests cover a control's
 * random range and a group whose slots hold several patterns and combine those that share a
 * control name. The random callback is global to the library, so TearDown puts the default one
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_modac.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelau_utility.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "tests/middleware/csb_writer.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

csbtest::Graph Graph(uint8_t type, std::vector<csbtest::Point> points, float outMin = 0.0f, float outMax = 1.0f)
{
    csbtest::Graph g;
    g.type = type;
    g.outMin = outMin;
    g.outMax = outMax;
    g.points = std::move(points);
    return g;
}

// Output 0.2 at input 0 and 1 at input 1.
csbtest::Graph Ramp(uint8_t type)
{
    return Graph(type, {{0, 2000}, {10000, 10000}});
}

// Output y at every input.
csbtest::Graph Flat(uint8_t type, float y)
{
    return Graph(type, {{0, 10000}}, 0.0f, y);
}

csbtest::Modac Pattern(const std::string& control, const std::string& pattern, std::vector<csbtest::Graph> graphs,
                       uint8_t range = 0)
{
    csbtest::Modac m;
    // The two names serve different lookups: the sheet finds a pattern by its pattern name, while
    // groups and players address it by its control name.
    m.control = control;
    m.pattern = pattern;
    m.graphs = std::move(graphs);
    m.range = range;
    return m;
}

class ModacTest : public fstest::FsTest {
protected:
    void SetUp() override
    {
        fstest::FsTest::SetUp();
        KelError e;
        KelFs::Initialize(e);
        ASSERT_EQ(e, 0);
        sheet = KelAuCueSheetLoc::CreateLoc(heap.get(), e);
        ASSERT_NE(sheet, nullptr);
    }
    void TearDown() override
    {
        KelError e;
        KelAu::SetRandomCallback(&KelAu::RandomFunctionObject::DefaultRandomFunction, 0x7FFFFFFF, e);
        // The group goes before the sheet, since its slots were filled with patterns taken from
        // that sheet.
        if (group != nullptr)
            group->Destroy();
        sheet->Destroy(e);
        KelFs::Finalize(e);
        fstest::FsTest::TearDown();
    }
    // Loads a sheet holding the patterns.
    void load(std::vector<csbtest::Modac> modacs)
    {
        // One cue, one synth and one sound element form the smallest frame around the patterns;
        // the tests use only the patterns.
        csbtest::Sheet s;
        s.cues = {{"c", 1, "p", "", 0}};
        s.synths = {{}};
        s.synths[0].name = "p";
        s.synths[0].sound = "se";
        s.elements = {{"se", std::vector<uint8_t>(32, 0), 0, 1, 0, 48000, 16}};
        s.modacs = std::move(modacs);
        image = csbtest::Build(s);
        KelError e;
        sheet->SetCueSheetBinaryFile(image.data(), (uint32_t)image.size(), e);
        ASSERT_EQ(e, 0);
    }
    KelAuModacPattern* pattern(const char* name)
    {
        KelAuModacPattern* p = sheet->GetModacPattern(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    KelAuModacGroup* makeGroup(uint32_t slots = 8)
    {
        group = KelAuModacGroup::Create(heap.get(), slots);
        EXPECT_NE(group, nullptr);
        return group;
    }

    KelAuCueSheetLoc* sheet = nullptr;
    KelAuModacGroup* group = nullptr;
    // A member, so that the loaded bytes outlive load() and are still there when TearDown destroys
    // the sheet.
    std::vector<uint8_t> image;
};

TEST_F(ModacTest, GraphInterpolatesBetweenPointsAndHoldsOutsideThem)
{
    load({Pattern("speed", "ramp", {Ramp(1)})});
    KelAuModacPattern* p = pattern("ramp");
    // The ramp rises from 0.2 to 1, so 0.25 gives 0.2 + 0.8 * 0.25 = 0.4. Inputs below 0 or above
    // 1 keep the value of the nearest end point.
    const struct {
        float x, y;
    } cases[] = {{-1.0f, 0.2f}, {0.0f, 0.2f}, {0.25f, 0.4f}, {0.5f, 0.6f}, {1.0f, 1.0f}, {3.0f, 1.0f}};
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(p->GetValue(c.x, 1), c.y) << c.x;
}

TEST_F(ModacTest, GraphWithoutPointsAnswersZero)
{
    load({Pattern("speed", "empty", {Graph(1, {})})});
    KelAuModacPattern* p = pattern("empty");
    ASSERT_EQ(p->GetNumGraphs(), 1u);
    EXPECT_FLOAT_EQ(p->GetValue(0.5f, 1), 0.0f);
    // Preset to -1 to show that both limits are really written, as 0, when there is no graph
    // point.
    float hi = -1, lo = -1;
    p->GetInputRange(&hi, &lo);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_EQ(lo, 0.0f);
}

TEST_F(ModacTest, PatternFoldsEachGraphTypeIntoThePacket)
{
    load({Pattern("k", "volume", {Flat(0, 0.5f)}), Pattern("k", "pitch2", {Flat(1, 0.25f), Flat(1, 0.5f)}),
          Pattern("k", "dry2", {Flat(7, 0.3f)}), Pattern("k", "high", {Flat(4, 0.4f)}),
          Pattern("k", "wet", {Flat(14, 0.7f)}), Pattern("k", "angle", {Flat(21, 0.5f)})});
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket base;
    kelAuPacket_SetDefault(&base, &player);
    // Offsets and gains are set away from their neutral values so that each kind of folding shows.
    // Volume multiplies the gain, 0.8 * 0.5 = 0.4, and leaves the offset; the two pitch graphs are
    // each scaled by the gain and added, -50 + 0.5 + 1 = -48.5.
    base.volume = {0.1f, 0.8f};
    base.pitch = {-50.0f, 2.0f};
    for (int c = 0; c < 8; c++)
        base.drySendOffset[c] = 0.1f * (float)c;
    base.filterLowHigh.pair[1][0] = 0.9f;
    base.filterLowHigh.pair[1][1] = 0.5f;

    KelAuVoiceParameterPacket p = base;
    pattern("volume")->SetVoiceParameters(&p, 0.0f);
    EXPECT_FLOAT_EQ(p.volume.gain, 0.4f);
    EXPECT_FLOAT_EQ(p.volume.offset, 0.1f);

    p = base;
    pattern("pitch2")->SetVoiceParameters(&p, 0.0f);
    EXPECT_FLOAT_EQ(p.pitch.offset, -50.0f + 2.0f * 0.25f + 2.0f * 0.5f);

    p = base;
    pattern("dry2")->SetVoiceParameters(&p, 0.0f);
    for (int c = 0; c < 8; c++)
        EXPECT_FLOAT_EQ(p.drySendOffset[c], base.drySendOffset[c] + (c == 2 ? 0.3f : 0.0f)) << c;

    p = base;
    pattern("high")->SetVoiceParameters(&p, 0.0f);
    // This one works on the distance from 1: an offset of 1 - 0.9 = 0.1 plus the gain 0.5 times 1
    // - 0.4 = 0.6 makes 0.4, so the result is 0.6.
    EXPECT_FLOAT_EQ(p.filterLowHigh.pair[1][0], 1.0f - (0.1f + 0.5f * 0.6f));

    p = base;
    pattern("wet")->SetVoiceParameters(&p, 0.0f);
    EXPECT_FLOAT_EQ(p.wetSendOffset[1], 0.7f);
    EXPECT_FLOAT_EQ(p.wetSendOffset[0], 0.0f);

    p = base;
    pattern("angle")->SetVoiceParameters(&p, 0.0f);
    EXPECT_FLOAT_EQ(p.pan3dAngle.offset, 0.5f);
}

TEST_F(ModacTest, GateGraphAddsItsValueAndTurnsTheGateOnOnce)
{
    load({Pattern("k", "gate", {Ramp(23)})});
    KelAuPlayerLoc player;
    KelAuVoiceParameterPacket p;
    kelAuPacket_SetDefault(&p, &player);
    pattern("gate")->SetVoiceParameters(&p, 0.5f);
    EXPECT_FLOAT_EQ(p.modacGateValue, 0.6f);
    EXPECT_EQ(p.modacGateOn, 1u);
    // Clearing the flag by hand shows that a second pass still adds its value, 0.6 + 0.2 = 0.8,
    // but does not raise the flag again.
    p.modacGateOn = 0;
    pattern("gate")->SetVoiceParameters(&p, 0.0f);
    EXPECT_FLOAT_EQ(p.modacGateValue, 0.8f);
    EXPECT_EQ(p.modacGateOn, 0u) << "the set flag was already up";
}

// At namespace scope because the callback is a plain function and can carry no state of its own.
int32_t fixedDraw;
int32_t FixedRandom(int32_t)
{
    return fixedDraw;
}

TEST_F(ModacTest, ControlRandomisesWithinItsRangeClampedToOne)
{
    KelError e;
    ASSERT_EQ(KelAu::SetRandomCallback(&FixedRandom, 100, e), 1);
    KelAuModacControl* c = KelAuModacControl::Create(heap.get(), 0.9f);
    ASSERT_NE(c, nullptr);
    // Around 0.9 the range 0.3 spans 0.6 to 1.2, and the upper end is cut to 1 before the draw: 50
    // of 100 therefore lands at 0.6 + 0.4 / 2 = 0.8 and not at 0.9.
    const struct {
        int32_t draw;
        float expected;
    } cases[] = {{0, 0.6f}, {50, 0.8f}, {100, 1.0f}};
    for (auto& k : cases) {
        fixedDraw = k.draw;
        EXPECT_NEAR(c->Randomize(0.3f), k.expected, 1e-6f) << k.draw;
    }
    // The range becomes offset plus gain times the argument, -0.3 + 0.3 = 0, so the draw no longer
    // matters.
    c->SetRandomRange(-0.3f, 1.0f);
    EXPECT_FLOAT_EQ(c->Randomize(0.3f), 0.9f) << "no range left";

    c->SetRandomRange(0.0f, 1.0f);
    fixedDraw = 0;
    // With the flag at 0 the last result is returned although a new draw would give 0.6; with 1
    // the draw takes place.
    c->SetControlFlag(0);
    EXPECT_FLOAT_EQ(c->GetRandomizedValue(0.3f), 0.9f) << "kept value";
    c->SetControlFlag(1);
    EXPECT_NEAR(c->GetRandomizedValue(0.3f), 0.6f, 1e-6f) << "drawn again";
    c->Destroy();
}

TEST_F(ModacTest, GroupRefusesSlotsOutOfRangeOrOccupied)
{
    load({Pattern("k", "a", {Ramp(1)})});
    makeGroup();
    KelAuModacPattern* a = pattern("a");
    // Eight slots are numbered 0 to 7, so 8 is the first index refused. An occupied slot is
    // refused too, and keeps its first entry.
    EXPECT_EQ(group->CreateModac(a, 8), 0);
    EXPECT_EQ(errors.count("E06092601:Specified index(%d) exceeds the maximum number of MODACs(%d)"), 1u);
    EXPECT_EQ(errors.lastParam(0), 8);
    EXPECT_EQ(errors.lastParam(1), 8);
    EXPECT_EQ(group->CreateModac(a, 7), 1);
    EXPECT_EQ(group->CreateModac(a, 7), 0);
    EXPECT_EQ(errors.count("E06092602:A MODAC already exist in specified index(%d)"), 1u);
    EXPECT_EQ(group->GetControlName(8), nullptr);
    EXPECT_EQ(errors.count("E06092604:Specified index(%d) exceeds the maximum number of MODACs(%d)"), 1u);
    EXPECT_EQ(group->GetControlName(0), nullptr);
    EXPECT_STREQ(group->GetControlName(7), "k");
    group->DestroyModac(7);
    EXPECT_EQ(group->GetControlName(7), nullptr);
}

TEST_F(ModacTest, GroupParameterValueMultipliesVolumesAndAddsOthers)
{
    load({Pattern("k", "v1", {Flat(0, 0.5f), Flat(1, 0.25f)}), Pattern("k", "v2", {Flat(0, 0.4f), Flat(1, 0.5f)}),
          Pattern("other", "o", {Flat(0, 0.1f)})});
    makeGroup();
    ASSERT_EQ(group->CreateModac(pattern("v1"), 0), 1);
    ASSERT_EQ(group->CreateModac(pattern("v2"), 3), 1);
    ASSERT_EQ(group->CreateModac(pattern("o"), 5), 1);
    int32_t found = 0;
    // Only slots with the control name "k" count: volumes multiply, 0.5 * 0.4 = 0.2, and type 1
    // adds, 0.25 + 0.5 = 0.75. The third pattern's 0.1 stays out of it.
    EXPECT_FLOAT_EQ(group->GetParameterValue("k", 0, nullptr, &found), 0.2f);
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(group->GetParameterValue("k", 1, nullptr, &found), 0.75f);
    found = 0;
    // With no match the volume query answers 1, the neutral factor, and leaves the flag down; it
    // was cleared above because the earlier queries had set it.
    EXPECT_FLOAT_EQ(group->GetParameterValue("none", 0, nullptr, &found), 1.0f);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(group->GetNumUsed("k"), 2u);
    EXPECT_EQ(group->IsExistControlName("other"), 1);
    EXPECT_EQ(group->IsExistControlName("none"), 0);
    EXPECT_STREQ(group->GetControlNamePointer("other"), "other");
}

TEST_F(ModacTest, GroupEvaluatesAtThePlayersControlOrZero)
{
    load({Pattern("speed", "ramp", {Ramp(1)})});
    KelAuPlayerLoc player;
    makeGroup();
    ASSERT_EQ(group->CreateModac(pattern("ramp"), 0), 1);

    KelAuVoiceParameterPacket p;
    kelAuPacket_SetDefault(&p, &player);
    // The player has no "speed" control, so the ramp is evaluated at 0 and adds 0.2 to the pitch
    // offset.
    group->SetVoiceParametersForPlay(&p);
    EXPECT_FLOAT_EQ(p.pitch.offset, 0.2f) << "no control: value 0";

    KelError e;
    player.SetModac("speed", 0.5f, e);
    EXPECT_EQ(errors.count("W06030303A:Not have '%s' MODAC Control\n"), 1u) << "the player's own group lacks it";
    // The slot number is checked before the name: slot 8 is refused as too big, slot 0 gets as far
    // as the lookup, which finds no such pattern for this player.
    EXPECT_EQ(player.AttachModac("ramp", 8, e), -1);
    EXPECT_EQ(errors.count("E06092500:Specified slot_no is too big."), 1u);
    EXPECT_EQ(player.AttachModac("ramp", 0, e), -1);
    EXPECT_EQ(errors.count("E06092502:Not exist AISC '%s'"), 1u);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(player.GetModacValue("speed", 1, e), 0.0f);
    EXPECT_EQ(errors.count("W08042200:Cue is not set by a player."), 1u);
}

}  // namespace
