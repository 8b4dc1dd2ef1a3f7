/*
 * Plays lists of motions through module 500 and checks what reaches a recording scene object: the
 * motions attached, the frame numbers, the blend rates and the action numbers. A test fills Entry
 * and Record, MotionList turns them into the module's words, and MotionLeaf builds a leaf whose
 * motions have the given lengths. Play or Frame then runs it, and the recorded frames and the
 * global message list are read afterwards. Cases that loop over several setups call Reset before
 * building the next leaf.
 */
#include <cstdlib>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_motion_fixture.h"
#include "utility/vuzurara/momentum/acm_model_motion.h"
#include "utility/vuzurara/momentum/acm_model_set.h"
#include "utility/vuzurara/momentum/acm_motion_frame_set.h"
#include "utility/vuzurara/momentum/acm_motion_set.h"

namespace {

using acmmt::F;

// One list entry with defaults that play motion 0 once, forward and from end to end, so a test
// sets only what it is about.
struct Entry {
    uint32_t motion = 0;
    float speed = 1;
    // A start of -1 leaves the choice to the direction of play: frame 0 going forward, the last
    // frame when the speed is negative.
    float start = -1;
    float end = -1;
    // Counts the returns to the start, so 2 shows the motion three times; a negative count is
    // never used up.
    int32_t loops = 0;
    uint32_t slot = 0;
    uint32_t syncClock = 0;
    uint32_t syncLoop = 0;
    float hold = 0;
    float wait = 0;
    uint32_t loopBack = 0;

    std::vector<uint32_t> Words() const
    {
        // The order is the layout of the record the module reads, so it must not follow a mere
        // reordering of the fields. Floats go in as their bit patterns through F.
        return {motion, F(speed), F(start), F(end), uint32_t(loops), slot, syncClock, syncLoop, F(hold), F(wait),
                loopBack};
    }
};

// The settings that apply to the whole list; the defaults play the entries in order, once, without
// blending or messages.
struct Record {
    uint32_t selection = 0;
    int32_t repeat = 0;
    uint32_t source = 0;
    uint32_t link = 0;
    float linkLength = 1;
    uint32_t message = 0;
    int32_t a = 0, b = 0;
};

acmsc::Module MotionList(const Record& r, const std::vector<Entry>& entries)
{
    std::vector<std::vector<uint32_t>> list;
    for (const Entry& e : entries)
        list.push_back(e.Words());
    return acmmt::ListModule(500,
                             {r.selection, uint32_t(r.repeat), r.source, r.link, F(r.linkLength), 0, r.message,
                              uint32_t(r.a), uint32_t(r.b)},
                             5, list);
}

class MotionSet : public acmmt::MotionTest {
protected:
    // The cast is unchecked and holds only while the module under test, id 500, is the first on
    // the leaf.
    _acmMotionSet* Module(_ackLeaf* l) { return static_cast<_acmMotionSet*>(l->ModuleAt(0)); }
    // Motion slots of the package: after `models` model slots.
    std::vector<SpkEssenceBase*> Motions(const std::vector<unsigned>& order, unsigned models = 1)
    {
        std::vector<SpkEssenceBase*> out;
        for (unsigned i : order)
            out.push_back(Resource(models + i));
        return out;
    }
};

TEST_F(MotionSet, OrderedListWithRepeatOnePlaysTwiceThenStops)
{
    Record r;
    // Repeat counts the passes after the first, so 1 gives two passes over the three entries.
    r.repeat = 1;
    r.message = 1;
    r.a = 7;
    r.b = -2;
    Entry e0, e1, e2;
    e1.motion = 1;
    e2.motion = 2;
    _ackLeaf* l = MotionLeaf({MotionList(r, {e0, e1, e2})}, 0, 1, {4, 5, 6});
    Play(l, 60);
    const acmmt::RecordingSpangle* o = Object(l);
    EXPECT_EQ(Attached(o), Motions({0, 1, 2, 0, 1, 2}));
    EXPECT_TRUE(Module(l)->flags & ACM_MOTION_STOPPED);
    // Each entry shows 0 to its length - 1 (the next one's 0 is handed over
    // in the frame its predecessor ends); the stopped module holds 5.
    const std::vector<float> frames = LastFrames(o);
    const std::vector<float> pass = {0, 1, 2, 0, 0, 1, 2, 3, 0, 0, 1, 2, 3, 4, 0};
    for (size_t f = 0; f < pass.size(); ++f)
        EXPECT_EQ(frames[f], pass[f]) << f;
    EXPECT_EQ(frames.back(), 5.0f);
    // One message at the end of each entry, the last one as the list stops.
    ASSERT_EQ(acmmt::gMessages.size(), 6u);
    // The motion of 4 frames ends at time 3, and each later entry ends its own length after the
    // one before: 3 + 5 = 8, 8 + 6 = 14, 14 + 4 = 18, then 23 and 29.
    const float times[] = {3, 8, 14, 18, 23, 29};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(acmmt::gMessages[i].kind, 3u);
        EXPECT_EQ(acmmt::gMessages[i].time, times[i]);
        EXPECT_EQ(acmmt::gMessages[i].a, 7);
        EXPECT_EQ(acmmt::gMessages[i].b, -2);
    }
}

TEST_F(MotionSet, NegativeSpeedPlaysFromTheLastFrameDownToZero)
{
    Entry e;
    e.speed = -1;
    _ackLeaf* l = MotionLeaf({MotionList(Record(), {e})}, 0, 1, {5});
    Play(l, 12);
    const std::vector<float> frames = LastFrames(Object(l));
    // Five frames make 4 the last one, where play begins. Once stopped at 0 the module goes on
    // handing that frame over.
    const std::vector<float> expected = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(frames, expected);
    // LastFrames sees just the final value of each frame, so the very first value handed over is
    // checked separately.
    EXPECT_EQ(Object(l)->frames[0].frames.front().frame, 4.0f);
    EXPECT_TRUE(Module(l)->flags & ACM_MOTION_STOPPED);
}

TEST_F(MotionSet, HoldPausesAtEachLoopEndAndEveryLoopEndSendsTheMessage)
{
    Record r;
    r.message = 1;
    Entry e;
    e.loops = 2;
    e.hold = 10;
    _ackLeaf* l = MotionLeaf({MotionList(r, {e})}, 0, 1, {5});
    Play(l, 50);
    // Frames shown at the start of each frame: 0 1 2 3 4, then 4 for ten more
    // frames, back to 0 at the loop end.
    std::vector<float> shown;
    for (const acmmt::FrameRecord& f : Object(l)->frames)
        shown.push_back(f.frames.back().frame);
    std::vector<float> expected;
    for (int loop = 0; loop < 2; ++loop) {
        for (float f : {0, 1, 2, 3})
            expected.push_back(f);
        // The end frame is shown once by normal play and ten more times by the hold, which makes
        // each of the two loops 15 frames long.
        expected.insert(expected.end(), 11, 4.0f);
    }
    for (float f : {0, 1, 2, 3, 4})
        expected.push_back(f);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << i;
    ASSERT_EQ(acmmt::gMessages.size(), 3u);
    // The message waits for the hold to finish: the loops cover frames 0 to 14 and 15 to 29. The
    // last showing starts at 30 and ends at 34 with no hold.
    EXPECT_EQ(acmmt::gMessages[0].time, 14.0f);
    EXPECT_EQ(acmmt::gMessages[1].time, 29.0f);
    EXPECT_EQ(acmmt::gMessages[2].time, 34.0f);
}

TEST_F(MotionSet, RandomFirstChoiceHoldsItsLastFrame)
{
    for (unsigned seed : {3u, 8u, 21u}) {
        SCOPED_TRACE(seed);
        Reset();
        acmmt::gMessages.clear();
        std::srand(seed);
        // Drawing once from the same seed predicts the module's choice. The seed is set again
        // after the leaf is built, so this works only while that choice is the first draw made
        // during play.
        const unsigned chosen = SpkRandomI(3);
        Record r;
        r.selection = 2;
        r.source = 2;
        r.message = 1;
        Entry e0, e1, e2;
        e1.motion = 1;
        e2.motion = 2;
        _ackLeaf* l = MotionLeaf({MotionList(r, {e0, e1, e2})}, 0, 1, {4, 5, 6});
        std::srand(seed);
        Play(l, 30);
        EXPECT_EQ(Attached(Object(l)), Motions({chosen}));
        // The motions are 4, 5 and 6 frames long, so choice 2 must rest on frame 5.
        EXPECT_EQ(LastFrames(Object(l)).back(), float(4 + chosen - 1));
        // The list asks for messages, yet none is sent, because a held last frame does not count
        // as the end of an entry.
        EXPECT_TRUE(acmmt::gMessages.empty());
    }
}

TEST_F(MotionSet, SynchronisingClockPlacesTheStartFrame)
{
    struct Case {
        int32_t loops;
        uint32_t syncLoop;
        float first;      // first frame handed over
        int32_t loopsLeft;
    };
    // A clock of 13 over 10 frames is one whole loop and 3 frames, so play starts at 3. With
    // syncLoop set the whole loop is also taken off the count, 5 to 4. A count of 0 has no loop to
    // give up and rests on the last frame, 9, while -1 stays endless.
    for (const Case& k : {Case{5, 0, 3, 5}, Case{5, 1, 3, 4}, Case{0, 1, 9, 0}, Case{-1, 1, 3, -1}}) {
        SCOPED_TRACE(k.loops);
        SCOPED_TRACE(k.syncLoop);
        Reset();
        Entry e;
        e.loops = k.loops;
        e.syncClock = 1;
        e.syncLoop = k.syncLoop;
        _ackLeaf* l = MotionLeaf({MotionList(Record(), {e})}, 0, 1, {10});
        branch_.branchTime = 13;
        Frame(l);
        // A single Frame is run here instead of Play, and its record is closed before frames[0] is
        // read.
        Object(l)->EndFrame();
        EXPECT_EQ(Object(l)->frames[0].frames.front().frame, k.first);
        EXPECT_EQ(Module(l)->loopCount, k.loopsLeft);
    }
}

TEST_F(MotionSet, MotionLinkBlendsIntoTheNextMotion)
{
    struct Case {
        float length;
        uint32_t slot;
        std::vector<float> rates;
        float linkFrame;
    };
    // A link of 4 frames hands over five rates, 0 to 1 in steps of 1/4, because both ends are
    // included.
    const Case cases[] = {
        {4, 0, {0, 0.25f, 0.5f, 0.75f, 1}, 4},
        {-1, 0, {0, 0.25f, 0.5f, 0.75f, 1}, 4},  // the new motion's length, 4 frames
        {4, 1, {}, 0},                           // a motion slot allows no link
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        SCOPED_TRACE(k.slot);
        Reset();
        Record r;
        r.link = 1;
        r.linkLength = k.length;
        Entry e0, e1;
        e0.slot = e1.slot = k.slot;
        e1.motion = 1;
        _ackLeaf* l = MotionLeaf({MotionList(r, {e0, e1})}, 0, 1, {3, 4});
        Play(l, 12);
        std::vector<float> rates;
        for (const acmmt::FrameRecord& f : Object(l)->frames) {
            for (const acmmt::LinkCall& c : f.links) {
                rates.push_back(c.rate);
                EXPECT_TRUE(c.flagged);
                EXPECT_EQ(c.frame, k.linkFrame);
            }
        }
        EXPECT_EQ(rates, k.rates);
        // The blend starts in the frame the second motion is attached.
        if (!k.rates.empty()) {
            // The first motion has 3 frames and ends in frame 2, so the blend's first rate, 0, has
            // to appear there and not one frame later.
            EXPECT_EQ(Object(l)->frames[2].links.size(), 1u);
        }
        // Reaching rate 1 has to clear the flag on the scene object as well as the module's own,
        // so that neither still reports a blend.
        EXPECT_EQ(Object(l)->primitiveFlags & SPK_PRIM_MOTION_LINK, 0u);
        EXPECT_FALSE(Module(l)->workFlags & ACM_MOTION_LINKING);
    }
}

TEST_F(MotionSet, CellSpriteLeafReceivesTheActionNumbers)
{
    // The leaf has no motion lengths here, so this value supplies the 3 frames that each entry
    // lasts.
    acmmt::gCellFrames = 3;
    Entry e0, e1;
    e0.slot = 7;
    e1.motion = 1;
    e1.slot = 3;
    _ackLeaf* l = MotionLeaf({MotionList(Record(), {e0, e1})}, 4, 2, {});
    Play(l, 10);
    std::vector<unsigned> actions;
    for (const acmmt::FrameRecord& f : Object(l)->frames)
        actions.insert(actions.end(), f.actions.begin(), f.actions.end());
    EXPECT_EQ(actions, (std::vector<unsigned>{7, 3}));
    // The first entry covers frames 0 to 2, and the change of action falls in the frame where it
    // ends.
    EXPECT_EQ(Object(l)->frames[2].actions, std::vector<unsigned>{3});
    EXPECT_TRUE(Attached(Object(l)).empty());
    // Frames go to the entry's slot over the sprite's length.
    EXPECT_EQ(LastFrames(Object(l), 7)[1], 1.0f);
    EXPECT_EQ(LastFrames(Object(l), 3).back(), 2.0f);
}

TEST_F(MotionSet, ControlPlaysTheEntryItNames)
{
    Entry e0, e1;
    e1.motion = 1;
    e1.start = 2;
    _ackLeaf* l = MotionLeaf({MotionList(Record(), {e0, e1})}, 0, 1, {10, 6});
    Play(l, 3);
    Module(l)->ControlCallback(0, 1);
    // Entry 5 does not exist in a list of two, so this call must leave the choice of entry 1 in
    // place.
    Module(l)->ControlCallback(0, 5);
    Play(l, 2);
    EXPECT_EQ(Attached(Object(l)), Motions({0, 1}));
    EXPECT_EQ(Module(l)->infoIndex, 1u);
    // Three frames have run, so index 3 is the first one after the call and shows the start of
    // entry 1, not a continuation of the first motion.
    EXPECT_EQ(LastFrames(Object(l))[3], 2.0f);
    EXPECT_EQ(LastFrames(Object(l))[4], 3.0f);
}

TEST_F(MotionSet, BadListsAndLeavesSwitchItOff)
{
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        uint32_t kind;
    };
    Entry far;
    far.motion = 4;
    // Index 4 lies past the single motion of kind 0 and past the two models of kind 4, so the same
    // entry serves both range checks.
    const Case cases[] = {
        {"empty list", {}, 0},
        {"motion past the leaf's motions", {far}, 0},
        {"cell sprite past its models", {far}, 4},
        {"leaf kind without motions", {Entry()}, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Reset();
        _ackLeaf* l = MotionLeaf({MotionList(Record(), k.entries)}, k.kind, 2, {5});
        Play(l, 3);
        EXPECT_TRUE(l->ModuleAt(0)->IsOff());
        // The scene object can be null, as for a leaf of kind 6; where there is one, nothing may
        // have been attached before the module went off.
        if (Object(l)) {
            EXPECT_TRUE(Attached(Object(l)).empty());
        }
    }
}

TEST_F(MotionSet, RegistrationPassListsTheModelAndMotionModules)
{
    AckMomServer server;
    EXPECT_GT(AcmRegisterGameModules(&server), 0);
    // Comparing the function pointers shows that each id leads to its own class, which a check for
    // non-null would not.
    EXPECT_EQ(server._GetMomentumSetup(230), _acmModelSet::SetUp);
    EXPECT_EQ(server._GetMomentumSetup(500), _acmMotionSet::SetUp);
    EXPECT_EQ(server._GetMomentumSetup(501), _acmModelMotionSet::SetUp);
    EXPECT_EQ(server._GetMomentumSetup(502), _acmMotionFrameSet::SetUp);
}

}  // namespace
