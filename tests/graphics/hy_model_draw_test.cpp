/*
 * Pins down the choices model drawing makes before geometry is submitted: which parts a phase
 * draws, how instances are ordered by depth, and which motion an instance uses. The helpers are
 * called directly with tables and made-up records, so no model or graphics context is set up. The
 * last two tests call the draw functions on zeroed records and judge them by return value and by
 * two pieces of global state, the notify record and the culling counters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/hy_model_draw.h"
#include "graphics/kf_varn/kf_notify.h"

namespace {

struct MaskCase {
    uint32_t control;
    uint32_t type;
    unsigned phase;
    // A bit set of parts: 2 is the translucent part, 1 and 4 are the opaque and third parts.
    uint32_t mask;
};

TEST(ModelDrawPartMask, PhaseAndControlWordChooseTheParts) {
    // With no control bits set, the phase filters the type: 7 gives 7 & 5 = 5 in phase 1 and 7 & 2
    // = 2 in phase 2. The override bits ignore the type, so type 2 still yields 7. In the last row
    // 0x13 comes out as 3 because type bits above the low three are dropped.
    const MaskCase cases[] = {
        {0x8, 7, 1, 0},                   // material alpha: nothing in the opaque phase
        {0x8, 1, 2, 7},                   // ... every part in the translucent phase
        {0x0, 2, 1, 0},                   // translucent-only object skipped in phase 1
        {0x0, 2, 2, 2},                   // ... drawn with its translucent part in phase 2
        {0x0, 7, 1, 5},                   // opaque and third parts in phase 1
        {0x0, 7, 2, 2},
        {0x2000000, 2, 1, 7},             // opaque-pass bits draw everything in phase 1
        {0x8000000, 2, 1, 7},
        {0x2000000, 7, 2, 0},             // ... and nothing in phase 2
        {0x2000008, 7, 1, 7},             // both rules: each phase draws everything
        {0x2000008, 7, 2, 7},
        {0x8, 6, 0, 6},                   // any other phase: the type's parts
        {0x2000000, 0x13, 3, 3},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(_hyDrawModelPartMask(c.control, c.type, c.phase), c.mask)
            << "control " << std::hex << c.control << " type " << c.type << " phase " << c.phase;
    }
}

// The list is taken by value so that sorting leaves the caller's copy in its original order for
// the next direction.
std::vector<float> sortedKeys(std::vector<NNS_MTX44*> list, bool farToNear) {
    std::qsort(list.data(), list.size(), sizeof(NNS_MTX44*), farToNear ? sortMultiMotionFarToNear
                                                                        : sortMultiMotionNearToFar);
    std::vector<float> keys;
    for (NNS_MTX44* p : list) {
        // 99 marks a null entry; it cannot be confused with the depths used here, which are all
        // negative.
        keys.push_back(p ? p->m[14] : 99.0f);
    }
    return keys;
}

TEST(ModelDrawSort, InstancesSortByViewDepthWithLeftOutOnesAtTheCheapEnd) {
    NNS_MTX44 m[4] = {};
    // View depth is negative in front of the camera, so -1 is nearest and -9 farthest. The
    // repeated -1 exercises a tie.
    const float z[4] = {-5.0f, -1.0f, -9.0f, -1.0f};
    for (int i = 0; i < 4; i++) {
        m[i].m[14] = z[i];
    }
    const std::vector<NNS_MTX44*> list = {&m[0], nullptr, &m[1], &m[2], nullptr, &m[3]};
    EXPECT_EQ(sortedKeys(list, false), (std::vector<float>{-1, -1, -5, -9, 99, 99}));
    EXPECT_EQ(sortedKeys(list, true), (std::vector<float>{99, 99, -9, -5, -1, -1}));
    NNS_MTX44* a = &m[1];
    NNS_MTX44* b = &m[3];
    NNS_MTX44* none = nullptr;
    // qsort hands over pointers to elements, hence the addresses of pointers. Equal depths and two
    // nulls must both compare as 0, or the ordering would be inconsistent.
    EXPECT_EQ(sortMultiMotionNearToFar(&a, &b), 0);
    EXPECT_EQ(sortMultiMotionFarToNear(&a, &b), 0);
    EXPECT_EQ(sortMultiMotionNearToFar(&none, &none), 0);
}

TEST(ModelDrawInstances, MotionListEntriesFallBackToTheOwnMotionOnlyWithFrames) {
    // Invented addresses serve as identities; the helper may compare or copy them but must not
    // dereference them.
    HyMotion* own = reinterpret_cast<HyMotion*>(0x100);
    HyMotion* a = reinterpret_cast<HyMotion*>(0x200);
    HyMotion* c = reinterpret_cast<HyMotion*>(0x300);
    HyMotion* list[3] = {a, nullptr, c};
    float frames[3] = {0, 1, 2};
    struct Case {
        HyMotion** motions;
        float* frames;
        bool included[3];
        HyMotion* motion[3];
    };
    // A non-null list entry wins. A null entry, or a missing list, falls back to the record's own
    // motion only when frames are given; otherwise the instance is left out.
    const Case cases[] = {
        {list, frames, {true, true, true}, {a, own, c}},
        {list, nullptr, {true, false, true}, {a, nullptr, c}},
        {nullptr, frames, {true, true, true}, {own, own, own}},
        {nullptr, nullptr, {false, false, false}, {nullptr, nullptr, nullptr}},
    };
    for (const Case& k : cases) {
        HyEnvEntryModel r = {};
        r.state.motion = own;
        r.motionList = k.motions;
        r.frameList = k.frames;
        for (int i = 0; i < 3; i++) {
            // Starting from a non-null marker shows that the output is overwritten with null even
            // when the instance is left out.
            HyMotion* m = reinterpret_cast<HyMotion*>(0x1);
            EXPECT_EQ(_hyDrawModelInstanceMotion(&r, i, &m), k.included[i]) << i;
            EXPECT_EQ(m, k.motion[i]) << i;
        }
    }
}

TEST(ModelDrawMembers, UnimplementedMembersNotifyAndDrawNothing) {
    HyEnvEntryModel r = {};
    KfMatrixNNGL view;
    KfUnitMatrix(&view);
    const HyDrawModelFunc members[] = {HyDrawMatrixShotMorph,        HyDrawModelChain,
                                       HyDrawCollisionModel,         HyDrawCollisionMotion,
                                       HyDrawCollisionMotionLink,    HyDrawCollisionModelMultitude,
                                       HyDrawCollisionModelChain};
    for (HyDrawModelFunc f : members) {
        // The return value is a running count, so comparing it with its earlier value keeps the
        // check independent of notifications raised before.
        const int before = _hyNotifyGetLast(nullptr, nullptr);
        EXPECT_EQ(f(&r, &view), 0);
        int level = 0;
        int code = 0;
        EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 1);
        EXPECT_EQ(level, 3);
        EXPECT_EQ(code, 119);
    }
    const int before = _hyNotifyGetLast(nullptr, nullptr);
    // Unlike the members above, this one reports success and raises no notification.
    EXPECT_EQ(HyDrawCollisionMatrixShot(&r, &view), 1);
    EXPECT_EQ(_hyNotifyGetLast(nullptr, nullptr), before);
}

TEST(ModelDrawMembers, RecordsWithoutAModelDrawNothingAndCountNothing) {
    // The counters are global, so they are cleared before the calls whose effect is measured.
    HyDrawModel_ResetCullingInfo();
    HyEnvEntryModel r = {};
    KfMatrixNNGL view;
    KfUnitMatrix(&view);
    const HyDrawModelFunc members[] = {HyDrawModel,          HyDrawMotion,           HyDrawMotionLink,
                                       HyDrawMatrixShot,     HyDrawModelMorph,       HyDrawModelMorphMotion,
                                       HyDrawModelMultitude, HyDrawModelMultiMotion, HyDrawMatrixShotMorphMotion};
    for (HyDrawModelFunc f : members) {
        EXPECT_EQ(f(&r, &view), 0);
    }
    // Starting at -1 makes the zero checks fail if the getter leaves its outputs unwritten.
    int requests = -1;
    int culled = -1;
    HyDrawModel_GetCullingInfo(requests, culled);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(culled, 0);
    EXPECT_EQ(_hyDrawModelEntryObject(&r), nullptr);
    EXPECT_EQ(_hyDrawModelEntryObject(nullptr), nullptr);
}

}  // namespace
