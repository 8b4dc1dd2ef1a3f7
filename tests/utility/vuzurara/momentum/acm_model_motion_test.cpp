/*
 * Plays lists of model motions through module 501 on a recording object and checks the motion
 * frames shown, the element's world matrix and the messages sent. A global node law says how the
 * root node moves per motion frame, and with carry set the element takes over that displacement
 * when a loop ends. Entry and Record build the parameter words, MotionLeaf creates the leaf with
 * the motion lengths, and Play steps it while the object records each frame. The node law is
 * global, so tests set it before playing.
 */
#include <cmath>
#include <cstring>

#include "tests/utility/vuzurara/momentum/acm_motion_fixture.h"
#include "utility/vuzurara/momentum/acm_model_motion.h"
#include "utility/vuzurara/momentum/acm_motion_set.h"

namespace {

using acmmt::F;

// One motion of the list. With the defaults it plays once over its full length; loops = -1 repeats
// it without end. The fix words are bit masks choosing which parts of the root's displacement are
// replaced by the fixed values.
struct Entry {
    uint32_t motion = 0;
    float end = -1;
    int32_t loops = 0;
    float hold = 0;
    float wait = 0;
    uint32_t translationFix = 0;
    float fixed[3] = {0, 0, 0};
    uint32_t rotationFix = 0;
    int32_t angles[3] = {0, 0, 0};

    // The word order is the layout the module reads, so a new field must go in at its exact place.
    std::vector<uint32_t> Words() const
    {
        return {motion,         F(end),        uint32_t(loops), F(hold),      F(wait),
                translationFix, F(fixed[0]),   F(fixed[1]),     F(fixed[2]),  rotationFix,
                uint32_t(angles[0]), uint32_t(angles[1]), uint32_t(angles[2])};
    }
};

// Settings shared by the whole list. The defaults play the entries in order, once, at speed 1,
// without carrying the element or sending a message.
struct Record {
    uint32_t selection = 0;
    int32_t repeat = 0;
    float speed = 1;
    uint32_t carry = 0;
    uint32_t message = 0;
    int32_t a = 0, b = 0;
};

acmsc::Module ModelMotionList(const Record& r, const std::vector<Entry>& entries)
{
    std::vector<std::vector<uint32_t>> list;
    for (const Entry& e : entries)
        list.push_back(e.Words());
    // Word 12, the last one, is the place of the entry list, so the index passed after the words
    // must change along with their number.
    return acmmt::ListModule(501,
                             {r.selection, uint32_t(r.repeat), 0, F(r.speed), 0, F(1), F(-1), r.carry, 0, r.message,
                              uint32_t(r.a), uint32_t(r.b), 0},
                             12, list);
}

class ModelMotion : public acmmt::MotionTest {
protected:
    // The cast is unchecked: i has to be the position of the model motion module, which is 1 when
    // a sender comes first.
    _acmModelMotionSet* Module(_ackLeaf* l, unsigned i = 0) { return static_cast<_acmModelMotionSet*>(l->ModuleAt(i)); }
};

void ExpectMatrixNear(const SpMatrix& a, const SpMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-3f) << i;
}

TEST_F(ModelMotion, CarriedElementJumpsByTheRootDisplacementAtEveryLoopEnd)
{
    acmmt::gNodeLaw.velocity[0] = 2;
    acmmt::gNodeLaw.velocity[2] = -0.5f;
    Record r;
    r.carry = 1;
    Entry e;
    e.loops = -1;
    _ackLeaf* l = MotionLeaf({ModelMotionList(r, {e})}, 0, 1, {60});
    Play(l, 200);
    // The loop ends while frame 59 is shown: the node has moved 59 x velocity.
    SpMatrix node;
    acmmt::NodeAt(&node, 59);
    const acmmt::RecordingSpangle* o = Object(l);
    for (int f = 0; f < 200; ++f) {
        SCOPED_TRACE(f);
        // Integer division counts finished loops: f = 58 gives 0, f = 59 gives 1 and f = 119 gives
        // 2. After one loop x is 59 x 2 = 118.
        const float loops = float((f + 1) / 60);
        EXPECT_NEAR(o->frames[f].world.m[12], loops * node.m[12], 1e-3f);
        EXPECT_NEAR(o->frames[f].world.m[13], 0.0f, 1e-3f);
        EXPECT_NEAR(o->frames[f].world.m[14], loops * node.m[14], 1e-3f);
    }
    // The motion is back at frame 0 in the same shown frame in which the element jumps, so the
    // root's return and the jump cancel out. Frame 0 is still due in the next step, hence 1 at
    // index 61.
    EXPECT_EQ(LastFrames(o)[59], 0.0f);
    EXPECT_EQ(LastFrames(o)[61], 1.0f);
}

TEST_F(ModelMotion, CarriesAlongWithAModelFilesRootNode)
{
    // A model file of one node and a 60-frame node motion moving it 120
    // along x, loaded as essences by the kit and shown by its model object.
    acmmt::gModelObjects = true;
    // The order fixes the resource indices used below: 0 is the model and 1 its motion.
    files_ = {acmmt::FileResource(acmmt::OneNodeModel()), acmmt::FileResource(acmmt::MoveXMotion(60, 120))};
    Record r;
    r.carry = 1;
    Entry e;
    e.loops = -1;
    _ackLeaf* l = MotionLeaf({ModelMotionList(r, {e})}, 0, 1, {60});
    ASSERT_NE(Resource(0), nullptr);
    ASSERT_NE(Resource(1), nullptr);
    EXPECT_EQ(std::memcmp(Resource(1)->tag, "NXMO", 4), 0);
    ASSERT_NE(l->status.spangle, nullptr);
    ASSERT_EQ(l->status.spangle->AttachResource(Resource(0)), 1);
    for (int f = 0; f < 130; ++f) {
        SCOPED_TRACE(f);
        Frame(l);
        // Frame is called directly here instead of Play, so the test moves the branch time on
        // itself.
        branch_.branchTime += trunk_.step;
        // Each loop ends while frame 59 is shown: the node is at 118.
        const float loops = float((f + 1) / 60);
        EXPECT_NEAR(l->status.spangle->worldMatrix.m[12], loops * 118.0f, 1e-3f);
        EXPECT_NEAR(l->status.spangle->worldMatrix.m[13], 0.0f, 1e-4f);
    }
    SpMatrix node;
    ASSERT_EQ(l->status.spangle->GetNodeMatrix(&node, 0u), 1);
    // The node moves 120 / 60 = 2 per motion frame. Its matrix holds just that movement; the 2 x
    // 118 = 236 carried by now is in the world matrix alone.
    EXPECT_NEAR(node.m[12], 2.0f * l->status.spangle->GetMotionFrame(0), 1e-3f);
}

// Three loops of 10 frames at velocity 2 would carry the element 3 x 18 = 54 along x; with carry
// at 0 it has to stay at 0.
TEST_F(ModelMotion, WithoutCarryTheElementStays)
{
    acmmt::gNodeLaw.velocity[0] = 2;
    Entry e;
    e.loops = -1;
    _ackLeaf* l = MotionLeaf({ModelMotionList(Record(), {e})}, 0, 1, {10});
    Play(l, 30);
    EXPECT_EQ(Object(l)->frames.back().world.m[12], 0.0f);
}

TEST_F(ModelMotion, RotationFixTurnsByTheFixedAnglePerLoop)
{
    // The root's own turn must have no effect once the angle is fixed, so three different turns
    // share one expected result.
    for (float turn : {50.0f, -120.0f, 0.0f}) {
        SCOPED_TRACE(turn);
        Reset();
        acmmt::gNodeLaw = acmmt::NodeLaw();
        acmmt::gNodeLaw.turnX = turn;
        Record r;
        r.carry = 1;
        Entry e;
        e.loops = -1;
        e.rotationFix = 1;
        e.angles[0] = 90;
        _ackLeaf* l = MotionLeaf({ModelMotionList(r, {e})}, 0, 1, {20});
        Play(l, 80);
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        for (int loops = 0; loops <= 4; ++loops) {
            SCOPED_TRACE(loops);
            SpMatrix expected;
            // 90 degrees at 182 angle units each make 16380 per loop.
            SpkMatrixRotateX(&expected, 16380 * loops, &unit);
            // Loop n is complete at frame 20n - 1, so the fourth is seen at index 79, the last of
            // the 80 played.
            const int f = loops == 0 ? 0 : loops * 20 - 1;
            ExpectMatrixNear(Object(l)->frames[f].world, expected);
        }
    }
}

TEST_F(ModelMotion, TranslationFixReplacesTheFixedAxes)
{
    acmmt::gNodeLaw.velocity[0] = 1;
    acmmt::gNodeLaw.velocity[1] = 2;
    acmmt::gNodeLaw.velocity[2] = 3;
    struct Case {
        // Bits 1, 2 and 4 fix x, y and z. After one loop the node is at (9, 18, 27), so 1 gives
        // (5, 18, 27) and 6 gives (9, 6, 7). Bit 8 drops the whole translation and outweighs bit 1
        // in the value 9.
        uint32_t fix;
        float expected[3];  // after one loop of 10 frames (frame 9 shown)
    };
    const Case cases[] = {
        {1, {5, 18, 27}},
        {6, {9, 6, 7}},
        {9, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fix);
        Reset();
        Record r;
        r.carry = 1;
        Entry e;
        e.loops = -1;
        e.translationFix = k.fix;
        e.fixed[0] = 5;
        e.fixed[1] = 6;
        e.fixed[2] = 7;
        _ackLeaf* l = MotionLeaf({ModelMotionList(r, {e})}, 0, 1, {10});
        Play(l, 10);
        const SpMatrix& w = Object(l)->frames[9].world;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(w.m[12 + i], k.expected[i], 1e-4f) << i;
        EXPECT_NEAR(w.m[0], 1.0f, 1e-4f);
    }
}

TEST_F(ModelMotion, SentSpeedAndStartFrameHoldForTheirFrameOnly)
{
    struct Case {
        // Selects what the sender overrides: 0 is the start frame and 1 the speed.
        uint32_t index;
        float value;
        float start, end;  // the sender's window
        std::vector<float> frames;
    };
    // Speed 2 during time 5 makes a single step of two, from 5 to 7. A start frame of 70 wraps in
    // the 60-frame motion to 70 - 60 = 10.
    const Case cases[] = {
        {1, 2, 5, 5, {0, 1, 2, 3, 4, 5, 7, 8, 9}},
        {0, 70, 0, 0, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {0, 30, 0, 0, {30, 31, 32, 33, 34, 35, 36, 37, 38}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        Reset();
        acmsc::Module sender = acmsc::Mod(700);
        sender.param = acmsc::SendParam({F(k.value)}, {k.index});
        sender.start = k.start;
        sender.end = k.end;
        Entry e;
        e.loops = -1;
        _ackLeaf* l = MotionLeaf({sender, ModelMotionList(Record(), {e})}, 0, 1, {60});
        Play(l, int(k.frames.size()));
        std::vector<float> shown = LastFrames(Object(l));
        EXPECT_EQ(shown, k.frames);
        // The sent value must not be written into the module's own fields, or it would outlast the
        // sender's window.
        EXPECT_EQ(Module(l, 1)->speed, 1.0f);
        EXPECT_EQ(Module(l, 1)->startFrame, 0.0f);
    }
}

TEST_F(ModelMotion, OrderedListWithoutRepeatSendsOneMessageAndStops)
{
    Record r;
    r.message = 1;
    r.a = 4;
    r.b = 9;
    Entry e0, e1;
    e1.motion = 1;
    _ackLeaf* l = MotionLeaf({ModelMotionList(r, {e0, e1})}, 0, 1, {3, 4});
    Play(l, 30);
    ASSERT_EQ(acmmt::gMessages.size(), 1u);
    EXPECT_EQ(acmmt::gMessages[0].kind, 3u);
    // The motions last 3 + 4 = 7 frames, so the list ends at time 6, counted from 0.
    EXPECT_EQ(acmmt::gMessages[0].time, 6.0f);
    EXPECT_EQ(acmmt::gMessages[0].a, 4);
    EXPECT_EQ(acmmt::gMessages[0].b, 9);
    EXPECT_TRUE(Module(l)->flags & ACM_MOTION_STOPPED);
    EXPECT_EQ(Module(l)->played, 2u);
    // Motion n is resource n + 1, so motions 0 and 1 attach resources 1 and 2, each once.
    EXPECT_EQ(Attached(Object(l)), (std::vector<SpkEssenceBase*>{Resource(1), Resource(2)}));
    EXPECT_TRUE(Object(l)->frames.back().frames.empty());
}

TEST_F(ModelMotion, LeafThatIsNotAModelSwitchesItOff)
{
    acmmt::gNodeLaw.velocity[0] = 2;
    Record r;
    r.carry = 1;
    Entry e;
    e.loops = -1;
    // The leaf kind is 4 here, where the other tests pass 0 for a model. Carry and a moving node
    // are set so that a module left running would show up in the world matrix.
    _ackLeaf* l = MotionLeaf({ModelMotionList(r, {e})}, 4, 1, {});
    Play(l, 20);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    EXPECT_EQ(Object(l)->frames.back().world.m[12], 0.0f);
    // A negative entry stands for a frame shown without a motion.
    EXPECT_TRUE(LastFrames(Object(l)).back() < 0);
}

}  // namespace
