// The game's camera-aware motion set (5000) on model, camera and
// resource-less leaves whose scene objects record what the module hands them.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/render/acm_attach_all.h"
#include "game/render/acm_cam_motion_set.h"
#include "game/render/acr_play_mgr.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_motion_fixture.h"

namespace {

using acmmt::F;

// A camera motion essence ending at the frame its resource payload gives.
struct TestCameraMotion : SpkEssenceCameraMotion {
    // The record is zeroed because loading fills in nothing but its end frame; the other fields
    // must read as 0.
    TestCameraMotion()
    {
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        SetTag("NXCM");
    }
    // Has to agree with IdTestCameraMotion and with the magic the camera test gives its resource,
    // or the payload would not reach this class.
    unsigned GetMatchingId() override { return SpkMakeId('T', 'C', 'A', 'M'); }
    // Copies the first 4 bytes after the chunk header as the float end frame, and refuses a null
    // chunk or a shorter payload. The motion pointer refers to the member record, so it is valid
    // only as long as this object lives.
    int AttachChunkData(SpChunk* chunk) override
    {
        if (!chunk || chunk->dataSize < 4)
            return 0;
        std::memcpy(&record.end_frame, reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize, 4);
        motion = &record;
        return 1;
    }
    NNS_MOTION record;
};
SpkEssenceBase* MakeTestCameraMotion(SpChunk*) { return new TestCameraMotion; }
unsigned IdTestCameraMotion() { return SpkMakeId('T', 'C', 'A', 'M'); }

// One motion record with defaults that play motion 0 forward once. The -1 in start and end leaves
// the range to the motion itself.
struct Rec {
    uint32_t motion = 0;
    float speed = 1;
    float start = -1;
    float end = -1;
    int32_t repeats = 0;
    uint32_t slot = 0;
    uint32_t syncKind = 0;
    uint32_t syncLoops = 0;
    float repeatWait = 0;
    float endWait = 0;
    uint32_t fromDefault = 0;

    // The order of the words is the record's layout as the module reads it, so a new member must
    // go in at its place. Floats travel as their bit patterns.
    std::vector<uint32_t> Words() const
    {
        return {motion, F(speed), F(start), F(end), uint32_t(repeats), slot, syncKind, syncLoops, F(repeatWait),
                F(endWait), fromDefault};
    }
};

// The list's header values, by default one pass in list order with no blend and no message.
struct Head {
    uint32_t order = 0;
    int32_t loops = 0;
    uint32_t source = 0;
    uint32_t blend = 0;
    float blendLength = 1;
    uint32_t message = 0;
    int32_t kind = 0, value = 0;
};

// Builds the module from header and records. The constant 0 after the blend length keeps the
// message in word 6, and the signed members are cast so that -1 keeps its bits.
acmsc::Module List(const Head& h, const std::vector<Rec>& recs)
{
    std::vector<std::vector<uint32_t>> list;
    for (const Rec& r : recs)
        list.push_back(r.Words());
    return acmmt::ListModule(_acmCameraNoAspectMotionSet::GetId(),
                             {h.order, uint32_t(h.loops), h.source, h.blend, F(h.blendLength), 0, h.message,
                              uint32_t(h.kind), uint32_t(h.value)},
                             5, list);
}

// Tests describe a list with Head and Rec, load it with MotionLeaf and step it with Play. The
// recording scene object then tells which motions were attached and which frames were handed over.
class CamMotionSet : public acmmt::MotionTest {
protected:
    void SetUp() override
    {
        acmmt::MotionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested before the servers are used.
        if (HasFatalFailure())
            return;
        // The game's server replaces the fixture's, since the module under test is registered by
        // the game's list.
        delete moms_;
        moms_ = new AckMomServer;
        _acvAttachAllSystemMomentums(moms_);
        ASSERT_EQ(essences_->AttachEssence(MakeTestCameraMotion, IdTestCameraMotion), 1);
        ASSERT_EQ(spangles_->AttachSpangle(acmmt::MakeRecording<5>, ackt::Kind<5>), 1);
        // This flag is a global that outlives a test, so a value left by an earlier one must not
        // leak in.
        gChgCameraNoAspectMotion = 0;
    }
    void TearDown() override
    {
        // The hooks are global too, and the one set by the sound test writes to a vector local to
        // that test. They are removed before the base class takes the scene down.
        AcrPlyMgr_SetSoundHooks(nullptr, nullptr);
        acmmt::MotionTest::TearDown();
    }
    static _acmCameraNoAspectMotionSet* Module(_ackLeaf* l)
    {
        return dynamic_cast<_acmCameraNoAspectMotionSet*>(l->ModuleAt(0));
    }
    // Motions of the package in the order given (after one model slot).
    std::vector<SpkEssenceBase*> Motions(const std::vector<unsigned>& order)
    {
        std::vector<SpkEssenceBase*> out;
        for (unsigned i : order)
            out.push_back(Resource(1 + i));
        return out;
    }
    // The frame each recorded frame handed over first (the exec's own).
    static std::vector<float> Shown(const acmmt::RecordingSpangle* o)
    {
        std::vector<float> out;
        // A frame in which nothing was handed over shows as -1.
        for (const acmmt::FrameRecord& r : o->frames)
            out.push_back(r.frames.empty() ? -1.0f : r.frames.front().frame);
        return out;
    }
};

// The loop count is the number of extra passes, so 2 gives three passes and six attachments.
// Motions of 3 and 4 frames make a pass of 7, so 40 frames outlast even three passes. Finishing
// raises the stopped flag but does not switch the module off.
TEST_F(CamMotionSet, ListOrderPlaysTheRecordsAndItsPassesThenFinishes)
{
    struct Case {
        int32_t loops;
        std::vector<unsigned> played;
    };
    for (const Case& c : {Case{0, {0, 1}}, Case{1, {0, 1, 0, 1}}, Case{2, {0, 1, 0, 1, 0, 1}}}) {
        SCOPED_TRACE(c.loops);
        Reset();
        Head h;
        h.loops = c.loops;
        Rec r0, r1;
        r1.motion = 1;
        _ackLeaf* l = MotionLeaf({List(h, {r0, r1})}, 0, 1, {3, 4});
        Play(l, 40);
        EXPECT_EQ(Attached(Object(l)), Motions(c.played));
        EXPECT_TRUE(Module(l)->flags & ACM_MOTION_STOPPED);
        EXPECT_FALSE(Module(l)->IsOff());
        EXPECT_EQ(Shown(Object(l)).back(), 3.0f) << "holds the last frame of the last record";
    }
}

// Compares the shown frame step by step. The end frame is exclusive, so a motion of 4 shows 0 to
// 3, and a finished record holds its last frame.
TEST_F(CamMotionSet, FramesOfARecord)
{
    struct Case {
        const char* what;
        Rec rec;
        std::vector<float> shown;
    };
    Rec backward;
    backward.speed = -1;
    Rec waits;  // one repeat held 3 frames, then 2 frames of end wait
    waits.repeats = 1;
    waits.repeatWait = 3;
    waits.endWait = 2;
    Rec range;  // frames 1 to 3, then back to the default start 0
    // Start 1 and end 3 show frames 1 and 2. The repeat then begins at the default start and shows
    // 0, 1 and 2, and 2 is held.
    range.start = 1;
    range.end = 3;
    range.repeats = 1;
    range.fromDefault = 1;
    const Case cases[] = {
        {"speed -1 from M - 1 down to 0", backward, {4, 3, 2, 1, 0, 0, 0}},
        {"repeat and end waits", waits, {0, 1, 2, 3, 3, 3, 3, 0, 1, 2, 3, 3, 3, 3, 3}},
        {"start, end and loop from the default start", range, {1, 2, 0, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // The backward case gets a motion of 5 instead of 4, so it starts at frame 4.
        _ackLeaf* l = MotionLeaf({List(Head(), {c.rec})}, 0, 1, {4 + float(c.rec.speed < 0)});
        Play(l, int(c.shown.size()));
        EXPECT_EQ(Shown(Object(l)), c.shown);
    }
}

// With loop counting on, the loops already passed are taken off the repeats: 5 repeats leave 4 and
// play goes on at 13 - 10 = 3. With 0 repeats the record is already over and shows its last frame
// 9, and endless repeats (-1) end the same way.
TEST_F(CamMotionSet, SyncedLoopCountingWithEndlessRepeatsGoesToTheEndAtOnce)
{
    struct Case {
        int32_t repeats;
        float first;
        int32_t left;
    };
    // Branch time 13 on a motion of 10 frames: 3 frames on, 1 loop counted.
    for (const Case& c : {Case{-1, 9, 0}, Case{5, 3, 4}, Case{0, 9, 0}}) {
        SCOPED_TRACE(c.repeats);
        Reset();
        Rec r;
        r.repeats = c.repeats;
        r.syncKind = 1;
        r.syncLoops = 1;
        _ackLeaf* l = MotionLeaf({List(Head(), {r})}, 0, 1, {10});
        // The branch time must be in place before the first frame, where the record is synced to
        // it.
        branch_.branchTime = 13;
        Play(l, 1);
        EXPECT_EQ(Object(l)->frames[0].frames.front().frame, c.first);
        EXPECT_EQ(Module(l)->repeatsLeft, c.left);
    }
}

// Learns the record in advance by drawing a number from the same seed, then checks that this one
// motion is attached and held. Unlike list order, the stopped flag stays clear.
TEST_F(CamMotionSet, OrderTwoHoldsTheLastFrameOfItsDrawnRecord)
{
    for (unsigned seed : {3u, 8u, 21u}) {
        SCOPED_TRACE(seed);
        Reset();
        std::srand(seed);
        const unsigned chosen = SpkRandomI(3);
        Head h;
        h.order = 2;
        h.source = 2;
        Rec r0, r1, r2;
        r1.motion = 1;
        r2.motion = 2;
        _ackLeaf* l = MotionLeaf({List(h, {r0, r1, r2})}, 0, 1, {4, 5, 6});
        // Seeding again after loading makes the module's draw repeat the one above, whatever
        // loading took from the generator.
        std::srand(seed);
        Play(l, 30);
        EXPECT_EQ(Attached(Object(l)), Motions({chosen}));
        // The motions last 4, 5 and 6 frames, so drawn record 2 ends on frame 4 + 2 - 1 = 5.
        EXPECT_EQ(Shown(Object(l)).back(), float(4 + chosen - 1));
        EXPECT_FALSE(Module(l)->flags & ACM_MOTION_STOPPED);
    }
}

TEST_F(CamMotionSet, ACameraLeafTakesTheCameraMotionsFrames)
{
    // Resource 0 is the model slot and resource 1 becomes the camera motion, whose payload of 6
    // makes it show frames 0 to 5.
    files_.resize(2);
    files_[1].magic = "TCAM";
    files_[1].payload = {F(6)};
    _ackLeaf* l = MotionLeaf({List(Head(), {Rec()})}, 5, 1, {0});
    ASSERT_NE(Object(l), nullptr);
    Play(l, 8);
    EXPECT_EQ(Attached(Object(l)), std::vector<SpkEssenceBase*>{Resource(1)});
    EXPECT_EQ(Shown(Object(l)), (std::vector<float>{0, 1, 2, 3, 4, 5, 5, 5}));
    EXPECT_FALSE(Module(l)->IsOff());
}

TEST_F(CamMotionSet, MissingMotionsSetTheErrorFlag)
{
    Rec past;
    // With two motions the valid numbers are 0 and 1, so 2 is the first one past the end.
    past.motion = 2;
    _ackLeaf* l = MotionLeaf({List(Head(), {past})}, 0, 1, {4, 4});
    Play(l, 3);
    EXPECT_TRUE(Module(l)->IsOff()) << "motion 2 of two";
    EXPECT_TRUE(Attached(Object(l)).empty());

    Reset();
    l = MotionLeaf({List(Head(), {})}, 0, 1, {4});
    // An empty list is turned down at loading, before a frame has run.
    EXPECT_TRUE(Module(l)->IsOff()) << "an empty list";
    Play(l, 2);
    EXPECT_EQ(gChgCameraNoAspectMotion, 0);
}

// The first argument picks what to set: 0 the record, 1 the frame, 2 the speed. Frame and speed
// arrive as float bits in the int, hence the bit casts.
TEST_F(CamMotionSet, ControlCallbackSetsRecordFrameAndSpeed)
{
    Rec r0, r1;
    r1.motion = 1;
    _ackLeaf* l = MotionLeaf({List(Head(), {r0, r1})}, 0, 1, {10, 10});
    Play(l, 2);
    _acmCameraNoAspectMotionSet* m = Module(l);
    m->ControlCallback(0, 1);
    EXPECT_EQ(m->recordNo, 1u);
    EXPECT_EQ(m->frame, 0.0f);
    ASSERT_EQ(Object(l)->current.attached.size(), 1u);
    EXPECT_EQ(Object(l)->current.attached[0], Resource(2)) << "applied at once";
    EXPECT_EQ(gChgCameraNoAspectMotion, 0) << "no switch";
    // The list has two records, so number 7 is ignored and record 1 stays current.
    m->ControlCallback(0, 7);
    EXPECT_EQ(m->recordNo, 1u) << "no such record";
    m->ControlCallback(1, std::bit_cast<int>(6.5f));
    EXPECT_EQ(m->frame, 6.5f);
    m->ControlCallback(2, std::bit_cast<int>(0.5f));
    EXPECT_EQ(m->speed, 0.5f);
    Play(l, 1);
    EXPECT_EQ(Object(l)->frames.back().frames.back().frame, 6.5f) << "the exec hands the frame set";
    // The frame is handed over before it advances: 6.5 is shown, then the speed of 0.5 makes it 7.
    EXPECT_EQ(m->frame, 7.0f);
}

// A blend length of 4 gives a step of 1 / 4 per frame, so five frames carry a rate. Playing 8
// frames covers the short first record, the blend and its end.
TEST_F(CamMotionSet, ABlendAtASwitchRaisesTheRateByItsStep)
{
    Head h;
    h.blend = 1;
    h.blendLength = 4;
    Rec r0, r1;
    r1.motion = 1;
    _ackLeaf* l = MotionLeaf({List(h, {r0, r1})}, 0, 1, {2, 10});
    Play(l, 8);
    // Record 1 starts in frame 2; the blend hands rates 0, 0.25 ... 1.0 with
    // the link bit set, and ends once the rate passes 1.0.
    std::vector<float> rates;
    for (const acmmt::FrameRecord& f : Object(l)->frames)
        for (const acmmt::LinkCall& c : f.links) {
            rates.push_back(c.rate);
            EXPECT_TRUE(c.flagged);
            EXPECT_EQ(c.frame, 4.0f);
        }
    EXPECT_EQ(rates, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f}));
    // The link bit must be gone from the object as well as from the module's work flags, or later
    // frames would still count as blended.
    EXPECT_EQ(Object(l)->primitiveFlags & SPK_PRIM_MOTION_LINK, 0u);
    EXPECT_FALSE(Module(l)->workFlags & ACM_MOTION_LINKING);

    // A length of -1.0 ends the blend at once.
    Reset();
    h.blendLength = -1;
    l = MotionLeaf({List(h, {r0, r1})}, 0, 1, {2, 10});
    Play(l, 8);
    // Two attachments show that the switch did take place, only without blended frames.
    EXPECT_EQ(Attached(Object(l)).size(), 2u);
    for (const acmmt::FrameRecord& f : Object(l)->frames)
        EXPECT_TRUE(f.links.empty());
    EXPECT_EQ(Object(l)->primitiveFlags & SPK_PRIM_MOTION_LINK, 0u);
}

TEST_F(CamMotionSet, TheCutFlagReadsOneAfterASwitchUntilTheNextExec)
{
    Rec r0, r1;
    r1.motion = 1;
    _ackLeaf* l = MotionLeaf({List(Head(), {r0, r1})}, 0, 1, {2, 10});
    std::vector<int32_t> flags;
    for (int f = 0; f < 5; f++) {
        // Plays one frame at a time, because the flag lasts for a single frame and would be missed
        // after a longer run.
        Play(l, 1);
        flags.push_back(gChgCameraNoAspectMotion);
    }
    // Record 0 shows frames 0 and 1 and switches in the second frame.
    EXPECT_EQ(flags, (std::vector<int32_t>{0, 1, 0, 0, 0}));
    // A switch, then the module goes away: its destruction clears the flag.
    Reset();
    l = MotionLeaf({List(Head(), {r0, r1})}, 0, 1, {2, 10});
    // Stops right after the switch, while the flag is up. No further exec runs to clear it, so the
    // 0 after Reset comes from the module's destruction.
    Play(l, 2);
    EXPECT_EQ(gChgCameraNoAspectMotion, 1);
    Reset();
    EXPECT_EQ(gChgCameraNoAspectMotion, 0);
}

TEST_F(CamMotionSet, LoopMessagesPlayTheSoundOfTheirValue)
{
    std::vector<int> played;
    // A lambda passed as a plain function pointer cannot capture, so it reaches the local vector
    // through this static pointer.
    static std::vector<int>* sink;
    sink = &played;
    AcrPlyMgr_SetSoundHooks([](int id, float) { sink->push_back(id); }, nullptr);
    Head h;
    h.loops = -1;
    h.message = 1;
    h.kind = 10;
    // The sound heard is 51001 + 196608 = 247609, so the callback does not pass the value on
    // unchanged.
    h.value = 51001;
    Rec r;
    // Two repeats make three runs of 3 frames, and with endless passes 18 frames hold two passes,
    // hence six sounds.
    r.repeats = 2;
    _ackLeaf* l = MotionLeaf({List(h, {r})}, 0, 1, {3});
    trunk_.messageCallBack = AcrPlyMgr_MessageCallback;
    Play(l, 18);
    // Two repeats and the switch at the end: three loops every 9 frames.
    EXPECT_EQ(played, (std::vector<int>(6, 247609)));
    h.message = 0;
    Reset();
    // Cleared after Reset, so that a sound from taking down the first leaf would not count against
    // the second.
    played.clear();
    l = MotionLeaf({List(h, {r})}, 0, 1, {3});
    trunk_.messageCallBack = AcrPlyMgr_MessageCallback;
    Play(l, 18);
    EXPECT_TRUE(played.empty()) << "without word 6 no message";
}

}  // namespace
