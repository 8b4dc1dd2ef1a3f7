/*
 * Drives effect leaves through their frames and checks when they end, how fast they age, where
 * they stand, and what they draw and attach. Apart from the colour clamp test, each test fills
 * leaf records, passes them to Load, builds a leaf with Make by record index and steps it with
 * Frame. Values a leaf takes up when it is built, such as the branch's spangle group, are set
 * before Make. The parent matrix, trunk status and leaf flags are changed between frames to steer
 * the next one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/utility/vuzurara/ack_effect_fixture.h"

namespace {

using namespace ackt;
using AckLeaf = AckEffectTest;

TEST_F(AckLeaf, LifeEndsInThePostExecWhereTimeReachesItAndNeverForMinusOneOrZero)
{
    // With one time unit per frame, a life of 3 is reached in the post-exec of frame 3. Both -1
    // and 0 mean no limit, so those leaves must outlast all ten frames and endedAt keeps its 0.
    struct Case {
        float lifeMin;
        int endsAfterFrames;  // 0: never within 10 frames
    };
    const Case cases[] = {{3, 3}, {1, 1}, {-1, 0}, {0, 0}};
    std::vector<ackw::Leaf> recs;
    for (const Case& c : cases)
        recs.push_back(Record(c.lifeMin));
    Load(recs);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        _ackLeaf* l = Make(i);
        ASSERT_FALSE(l->InError());
        int endedAt = 0;
        for (int f = 1; f <= 10 && !endedAt; ++f) {
            Frame(l);
            if (l->IsEnded())
                endedAt = f;
        }
        EXPECT_EQ(endedAt, cases[i].endsAfterFrames) << "lifeMin " << cases[i].lifeMin;
    }
}

TEST_F(AckLeaf, HalfTimeRateAgesLeafAndModuleClocksExceptFixedStepRecords)
{
    Load({Record(-1, -1, {ProbeRecord(), ProbeRecord(ACK_MOMREC_FIXED_STEP)})});
    _ackLeaf* l = Make(0);
    ASSERT_FALSE(l->InError());
    // Over four frames the leaf and the scaled module advance by 0.5 each time and reach 2, while
    // the fixed-step module takes 2 each time and reaches 8. The leaf's rate does not touch the
    // fixed step.
    trunk_.fixedStep = 2.0f;
    l->status.localTimeRate = 0.5f;
    l->status.leafFlags |= ACK_LEAF_TIME_RATE;
    for (int f = 0; f < 4; ++f) {
        Frame(l);
        l->status.leafFlags |= ACK_LEAF_TIME_RATE;  // exec clears only 0x01 and 0x02
    }
    EXPECT_FLOAT_EQ(l->time, 2.0f);
    auto* scaled = static_cast<Probe*>(l->ModuleAt(0));
    auto* fixed = static_cast<Probe*>(l->ModuleAt(1));
    EXPECT_FLOAT_EQ(scaled->localTime, 2.0f);
    EXPECT_FLOAT_EQ(fixed->localTime, 8.0f);
    EXPECT_EQ(scaled->steps, std::vector<float>(4, 0.5f));
    EXPECT_EQ(fixed->steps, std::vector<float>(4, 2.0f));
}

TEST_F(AckLeaf, UnknownModuleIdLeavesTheLeafInErrorUntouchedByEveryPhase)
{
    // One bad record spoils the whole leaf: the first module record is valid, yet momentumList
    // stays null. The spangle still exists, so its counters can show that no phase reached it.
    ackw::Mom unknown = ProbeRecord();
    unknown.momentumId = 99;
    Load({Record(-1, -1, {ProbeRecord(), unknown})});
    _ackLeaf* l = Make(0);
    EXPECT_TRUE(l->InError());
    EXPECT_EQ(l->momentumList, nullptr);
    auto* s = static_cast<CountingSpangle*>(l->status.spangle);
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 3; ++f)
        Frame(l);
    EXPECT_EQ(s->execs + s->postExecs + s->draws, 0);
    EXPECT_FLOAT_EQ(l->time, 0.0f);
    EXPECT_EQ(l->_setCurrentMomlistId(0), 0);
}

TEST_F(AckLeaf, DistanceClipSkipsTheExecOnceTheLeafIsNoLongerNew)
{
    struct Case {
        float nearDistance, farDistance;
        int execs;  // of three frames, the leaf 20 units from the camera
    };
    // The leaf is 20 units away and the expected results follow the squared distance, 400, against
    // the raw limits. A far limit of 100 or a near limit of 1000 clips, while far 1000 and near
    // 100 do not. The last case also shows that a far limit of 0 does not clip, although both clip
    // flags are set.
    const Case cases[] = {{0, 100, 1}, {0, 1000, 3}, {1000, 0, 1}, {100, 0, 3}};
    std::vector<ackw::Leaf> recs;
    for (const Case& c : cases) {
        ackw::Leaf r = Record(-1);
        r.flags = 0x010 | 0x020;
        r.nearDistance = c.nearDistance;
        r.farDistance = c.farDistance;
        recs.push_back(r);
    }
    Load(recs);
    SpkEnv* saved = _gpCurrentEnv;
    SpkEnv env(4, 0);
    ASSERT_NE(env.camera, nullptr);
    env.camera->SetPosition(0, 0, 0);
    env.camera->SetTarget(5, 0, 0);
    env.camera->SetUpVector(0, 1, 0);
    // The global now points at a local object, so the saved pointer has to be restored before env
    // goes out of scope.
    _gpCurrentEnv = &env;
    parent_.m[12] = 20;
    for (unsigned i = 0; i < std::size(cases); ++i) {
        _ackLeaf* l = Make(i);
        auto* s = static_cast<CountingSpangle*>(l->status.spangle);
        ASSERT_NE(s, nullptr);
        for (int f = 0; f < 3; ++f)
            Frame(l);
        // A clipped leaf counts 1 and not 0, because its first exec runs while it is still new.
        EXPECT_EQ(s->execs, cases[i].execs) << "case " << i;
        EXPECT_EQ((l->clipFlags & ACK_CLIP_DISTANCE) != 0, cases[i].execs == 1) << "case " << i;
    }
    _gpCurrentEnv = saved;
}

TEST_F(AckLeaf, DetachMatrixHoldsTheLeafWhereItWas)
{
    Load({Record(-1)});
    _ackLeaf* l = Make(0);
    // Three different parent positions tell the cases apart: 5 from before the flag, 7 at the
    // first exec after it, and 40, which a leaf still following its parent would show.
    parent_.m[12] = 5;
    Frame(l);
    l->status.leafFlags |= ACK_LEAF_DETACHED;
    parent_.m[12] = 7;
    Frame(l);  // captures the parent matrix of this exec
    parent_.m[12] = 40;
    Frame(l);
    EXPECT_FLOAT_EQ(l->matrix.m[12], 7.0f);
    EXPECT_FLOAT_EQ(l->status.spangle->worldMatrix.m[12], 7.0f);
}

TEST_F(AckLeaf, MomentumListCoordinateModesPlaceTheLeafFromTheListMatrix)
{
    ackw::Leaf r = Record(-1);
    ackw::MomList second;
    second.id = 3;
    second.coordMode = 1;
    second.moms = {ProbeRecord()};
    r.momLists.push_back(second);
    Load({r});
    _ackLeaf* l = Make(0);
    parent_.m[12] = 2;
    Frame(l);
    // Switching lists copies the current placement, x = 2, into momlistMatrix. With the parent
    // then moved to 10, the leaf lands at 2 + 10 = 12. An id that no list carries, such as 8
    // below, returns 0.
    ASSERT_EQ(l->_setCurrentMomlistId(3), 1);
    ASSERT_NE(l->momlistMatrix, nullptr);
    EXPECT_FLOAT_EQ(l->momlistMatrix->m[12], 2.0f);
    ASSERT_NE(l->momentumList, nullptr);
    parent_.m[12] = 10;
    Frame(l);
    // momlistMatrix translated by the parent's translation
    EXPECT_FLOAT_EQ(l->matrix.m[12], 12.0f);
    EXPECT_EQ(l->_setCurrentMomlistId(8), 0);
}

TEST_F(AckLeaf, EachResourceKindMakesItsSpangleAndAttachesTheListedResources)
{
    // The four lists are A to D in order. In the first case modelNo 1 picks slot 1 from A,
    // textureNo 1 picks slot 2 from D, B adds slot 2 as well, and C adds 3 and 4. Kind 5 ignores
    // A, and kind 9 makes no spangle at all.
    struct Case {
        uint32_t kind;
        std::vector<int32_t> lists[4];
        signed char modelNo, textureNo;
        std::vector<int32_t> expected;  // resource slots attached, in order
    };
    const Case cases[] = {
        {0, {{0, 1}, {2}, {3, 4}, {1, 2}}, 1, 1, {1, 2, 2, 3, 4}},  // entry 1 of C is "NXMT"
        {0, {{0}, {}, {3, 2}, {}}, 0, 0, {0, 3}},                   // entry 1 of C not "NXMT"
        {4, {{1}, {2}, {}, {}}, 0, 0, {1}},                         // one B entry is not enough
        {4, {{1}, {2, 3}, {}, {}}, 0, 0, {1, 2, 3}},
        {5, {{1}, {2}, {}, {}}, 0, 0, {2}},
        {7, {{1}, {2}, {}, {}}, 0, 0, {1, 2}},
        {9, {{1}, {2}, {}, {}}, 0, 0, {}},
    };
    std::vector<ackw::Leaf> recs;
    for (const Case& c : cases) {
        ackw::Leaf r = Record(-1);
        r.resourceKind = c.kind;
        for (int i = 0; i < 4; ++i)
            r.lists[i] = c.lists[i];
        recs.push_back(r);
    }
    Load(recs);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        _ackLeaf* l = Make(i, cases[i].modelNo, cases[i].textureNo);
        auto* s = static_cast<CountingSpangle*>(l->status.spangle);
        if (cases[i].kind == 9) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr) << "case " << i;
        EXPECT_EQ(s->kind, cases[i].kind);
        // Slots become pointers so that the comparison covers identity, order and repeats; slot 2
        // is expected twice in the first case.
        std::vector<SpkEssenceBase*> expected;
        for (int32_t slot : cases[i].expected)
            expected.push_back(inst_->GetResourcePtr(slot));
        EXPECT_EQ(s->attached, expected) << "case " << i;
    }
}

TEST_F(AckLeaf, ModelSpangleTakesDrawTypeRecordFlagsAndTheBranchGroup)
{
    ackw::Leaf r = Record(-1);
    r.drawType = 6;
    r.flags = 0x400 | 0x080 | 0x800;
    Load({r});
    branch_.spangleGroup = 9;
    _ackLeaf* l = Make(0);
    ASSERT_NE(l->status.spangle, nullptr);
    EXPECT_EQ(l->status.spangle->blendMode, 6u);
    EXPECT_EQ(l->status.spangle->sortBias, 9);
    // The mask tests that the three bits 0x40, 0x10 and 0x04 are all set and leaves other
    // primitive flags open.
    EXPECT_EQ(l->status.spangle->primitiveFlags & 0x54u, 0x54u);
}

TEST_F(AckLeaf, PrimitiveLeafGetsItsQuadFromHalfSizesAndIsDrawnWithLeafFlag2)
{
    ackw::Leaf r = Record(-1);
    // For kind 8 the first list supplies the texture, here slot 1.
    r.resourceKind = 8;
    r.halfWidth = 3;
    r.halfHeight = 2;
    r.flags = 0x002;
    r.lists[0] = {1};
    Load({r});
    branch_.spangleGroup = 4;
    _ackLeaf* l = Make(0);
    auto* p = dynamic_cast<SpkSpanglePrimitive*>(l->status.spangle);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sortBias, 4);
    EXPECT_EQ(p->texture, inst_->GetResourcePtr(1));
    // The corners run left top, left bottom, right top, right bottom, at plus or minus the half
    // sizes 3 and 2.
    const float corners[4][2] = {{-3, 2}, {-3, -2}, {3, 2}, {3, -2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p->leafPolygon[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(p->leafPolygon[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(p->leafPolygon[i].z, 0.0f);
    }
    EXPECT_FLOAT_EQ(p->leafHalfWidth, 3.0f);
    EXPECT_FLOAT_EQ(p->leafHalfHeight, 2.0f);
    trunk_.sortedDraw = 1;  // no sort manager: nothing queued, nothing drawn directly
    Frame(l);
    EXPECT_TRUE(p->primitiveFlags & SPK_PRIM_NO_LEAF_POLYGON);
}

TEST_F(AckLeaf, ModelLeafDrawsItsSpangleEachFrameUnlessFlag2HidesIt)
{
    // The same flag that hides a model leaf does not keep a primitive leaf from its draw step, as
    // the previous test shows.
    for (uint32_t flags : {0u, 0x002u}) {
        ackw::Leaf r = Record(-1);
        r.flags = flags;
        Load({r});
        _ackLeaf* l = Make(0);
        auto* s = dynamic_cast<CountingSpangle*>(l->status.spangle);
        ASSERT_NE(s, nullptr);
        Frame(l);
        Frame(l);
        EXPECT_EQ(s->draws, flags ? 0 : 2) << "flags " << flags;
        Reset();
    }
}

TEST_F(AckLeaf, ColourClipClampsEachChannelIntoZeroToOne)
{
    SpColorReal c;
    c.r = -0.5f;
    c.g = 0.25f;
    c.b = 1.5f;
    c.a = 1.0f;
    _ackLeaf::_colorRealClip(&c);
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST_F(AckLeaf, DeletingLeavesReturnsTheKitHeap)
{
    ackw::Leaf r = Record(-1);
    ackw::MomList second;
    second.id = 2;
    second.coordMode = 1;
    second.moms = {ProbeRecord()};
    r.momLists.push_back(second);
    Load({r});
    // Taken after Load, so the effect's own memory is in both snapshots and only the leaf's
    // allocations can make a difference.
    SpkHeapStatus before;
    heap_.GetStatus(&before, 0);
    _ackLeaf* l = Make(0);
    Frame(l);
    l->status.leafFlags |= ACK_LEAF_DETACHED;
    Frame(l);
    // The leaf must really hold its optional matrices before it is deleted, or the heap comparison
    // would not cover their release.
    ASSERT_NE(l->_getCoordMatrixPtr(), nullptr);
    ASSERT_EQ(l->_setCurrentMomlistId(2), 1);
    ASSERT_NE(l->detachMatrix, nullptr);
    // Drops the fixture's pointer to the leaf, which this test deletes itself.
    leaves_.clear();
    delete l;
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

}  // namespace
