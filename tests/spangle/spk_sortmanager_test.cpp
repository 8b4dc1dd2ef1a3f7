/*
 * Checks the depth sorting of spangles, the stable sort helper and the server that looks up
 * spangle factories by kind. The sorting tests follow one path: stub spangles are attached to a
 * manager, Sort orders them by group and depth, and a draw pass calls ServerDraw on each, which
 * appends to a global log that is compared with the expected order. Sort has to come between
 * attaching and drawing, and Release empties the frame list before the next round. The log and the
 * sort parameters are globals, so the fixture resets both before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_stable_sort.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

// One logged ServerDraw: which spangle, and the number the manager passed. The expected lists use
// 1 for a draw as opaque and 2 for a draw as translucent, so the same spangle can appear twice in
// one pass with different numbers.
struct DrawCall {
    int id;
    int call;
    bool operator==(const DrawCall&) const = default;
};

std::vector<DrawCall> g_drawn;

// A spangle at a fixed depth that logs its draw calls.
class LogSpangle : public SpkSpangleBase {
public:
    // The flags go straight into the base fields the manager reads. With the defaults, sort and
    // primitive flags both 0, a spangle draws once with call 1 in the opaque pass and once with
    // call 2 in the translucent pass, as the table in PassRulesFollowSortAndPrimitiveFlags shows.
    LogSpangle(int id_, float z_, int bias = 0, uint8_t sort = 0, uint32_t prim = 0) : id(id_), z(z_) {
        sortBias = bias;
        sortFlags = sort;
        primitiveFlags = prim;
    }
    int AttachResource(SpkEssenceBase*) override { return 0; }
    // Ignores the camera, so the order depends on the z given in the test alone; a camera is still
    // needed because Sort(nullptr) does not order anything new.
    float GetZDistanceToCamera(SpkCamera*) override { return z; }
    void ServerDraw(unsigned char call) override { g_drawn.push_back({id, call}); }
    int id;
    float z;
};

class SortManagerTest : public KitHeapTest {
protected:
    SortManagerTest() : KitHeapTest(1024 * 1024) {}
    // The base set-up runs first so that the manager and the camera are created after it. The
    // parameters are cleared because AttachSpangle copies them into each entry, and values left by
    // an earlier test would show up there.
    void SetUp() override {
        KitHeapTest::SetUp();
        g_drawn.clear();
        *_spkGetSortManagerParam() = {};
        manager = new SpkSpangleSortManager(4096);
        ASSERT_NE(manager, nullptr);
        camera = new SpkCamera();
        ASSERT_NE(camera, nullptr);
    }
    // Deletes both objects before the base tear-down, the reverse of the set-up order.
    void TearDown() override {
        delete manager;
        delete camera;
        KitHeapTest::TearDown();
    }
    // Runs one pass and returns a copy of what it drew. Clearing the log first keeps passes apart,
    // but the manager's own processed marks stay, so a second call for the same pass gives an
    // empty list until they are cleared.
    std::vector<DrawCall> drawPass(bool opaque) {
        g_drawn.clear();
        if (opaque) {
            manager->DrawOpaque(0.0f, 1);
        } else {
            manager->DrawTranslucent(0.0f, 0);
        }
        return g_drawn;
    }
    SpkSpangleSortManager* manager = nullptr;
    SpkCamera* camera = nullptr;
};

// Pins exact codes on both sides of 0 and of the range limits at -1 and 1. For example -1 gives
// 2^27 and -2 gives half of that, 2^26, while 0.5 and 1 give 2^39 plus 2047 and 4095. All the
// listed codes stay below 2^40, which leaves the bits from 40 up free for the group in a sort key.
TEST(SortDistanceCode, MatchesTheFourRanges) {
    struct Case {
        float z;
        uint64_t v;
    } cases[] = {
        {0.0f, 0x7FF8000000ULL},
        {0.5f, 0x8000000000ULL + 2047},
        {2.0f, 0xBFFFFFF000ULL},
        {-2.0f, 67108864ULL},
        {-1.0f, 134217728ULL},
        {1.0f, 0x8000000000ULL + 4095},
        {-0.5f, 0x7FF8000000ULL - (2047ULL << 27)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpkSpangleSortManager::_CalcDistanceCode(c.z), c.v) << "z = " << c.z;
    }
    // The code grows with the depth across the range boundaries.
    const float depths[] = {-100.0f, -1.0f, -0.25f, 0.0f, 0.25f, 1.0f, 3.0f, 1000.0f};
    // Compares neighbours only; with a strict less-than at each step, the whole list must be
    // increasing.
    for (size_t i = 1; i < std::size(depths); ++i) {
        EXPECT_LT(SpkSpangleSortManager::_CalcDistanceCode(depths[i - 1]),
                  SpkSpangleSortManager::_CalcDistanceCode(depths[i]));
    }
}

// Attaches in mixed depth order so that the result can't come from the attach order. The spangle
// at 20 has the one-pass flag, so both of its calls come together in the opaque pass and it is
// missing from the translucent one. The spangle at 10 is split between the passes, and the two
// translucent ones appear only in the second.
TEST_F(SortManagerTest, OpaqueDrawsNearFirstAndTranslucentFarFirst) {
    LogSpangle far(20, 20.0f, 0, SPK_SORT_BOTH_PASSES, SPK_PRIM_ONE_PASS);
    LogSpangle near(10, 10.0f, 0, SPK_SORT_BOTH_PASSES, 0);
    LogSpangle farT(30, 30.0f, 0, SPK_SORT_PASS_BY_TRANSLUCENT, SPK_PRIM_TRANSLUCENT);
    LogSpangle nearT(5, 5.0f, 0, SPK_SORT_PASS_BY_TRANSLUCENT, SPK_PRIM_TRANSLUCENT);
    for (LogSpangle* s : {&far, &nearT, &near, &farT}) {
        ASSERT_EQ(manager->AttachSpangle(s, 0, 0, 0), 1);
    }
    manager->Sort(camera);
    EXPECT_EQ(drawPass(true), (std::vector<DrawCall>{{10, 1}, {20, 1}, {20, 2}}));
    EXPECT_EQ(drawPass(false), (std::vector<DrawCall>{{30, 2}, {10, 2}, {5, 2}}));
}

TEST_F(SortManagerTest, HigherGroupComesLaterInBothPassesAndMinusOneIsGroup65535) {
    LogSpangle late(1, 1.0f, 1, SPK_SORT_BOTH_PASSES);
    LogSpangle early(0, 500.0f, 0, SPK_SORT_BOTH_PASSES);
    LogSpangle last(9, 0.5f, -2, SPK_SORT_BOTH_PASSES);  // attach bias 1 + sort bias -2 = -1
    ASSERT_EQ(manager->AttachSpangle(&last, 0, 0, 1), 1);
    ASSERT_EQ(manager->AttachSpangle(&late, 0, 0, 0), 1);
    ASSERT_EQ(manager->AttachSpangle(&early, 0, 0, 0), 1);
    manager->Sort(camera);
    // The entry attached first is read at index 2, since Sort rearranges the frame entries
    // themselves; an index from before Sort doesn't identify the same entry afterwards.
    EXPECT_EQ(manager->GetFrameEntry(2)->bias, -1);
    EXPECT_EQ(manager->GetFrameEntry(2)->opaqueKey >> 40, 65535u);
    EXPECT_EQ(drawPass(true), (std::vector<DrawCall>{{0, 1}, {1, 1}, {9, 1}}));
    EXPECT_EQ(drawPass(false), (std::vector<DrawCall>{{0, 2}, {1, 2}, {9, 2}}));
}

TEST_F(SortManagerTest, PassRulesFollowSortAndPrimitiveFlags) {
    // Each row holds the sort flags, the primitive flags and the call numbers expected in each
    // pass. With sort 0x02, for instance, adding primitive flag 0x20 moves call 2 into the opaque
    // pass, and 0x28 moves both calls into the translucent pass. Sort flag 0x10 suppresses both
    // passes whatever the primitive flags are.
    struct Case {
        uint8_t sort;
        uint32_t prim;
        std::vector<int> opaque;
        std::vector<int> translucent;
    } cases[] = {
        {0x01, 0x08, {}, {2}},
        {0x01, 0x00, {1}, {}},
        {0x02, 0x20, {1, 2}, {}},
        {0x02, 0x28, {}, {1, 2}},
        {0x02, 0x00, {1}, {2}},
        {0x00, 0x00, {1}, {2}},
        {0x04, 0x00, {1}, {}},
        {0x08, 0x00, {}, {2}},
        {0x10, 0x00, {}, {}},
        {0x10, 0x28, {}, {}},
    };
    for (const Case& c : cases) {
        // Drops the entry of the previous row, whose spangle went out of scope at the end of the
        // loop body, so each row sorts a single live spangle.
        manager->Release();
        LogSpangle s(1, 5.0f, 0, c.sort, c.prim);
        ASSERT_EQ(manager->AttachSpangle(&s), 1);
        manager->Sort(camera);
        std::vector<int> opaque, translucent;
        for (const DrawCall& d : drawPass(true)) {
            opaque.push_back(d.call);
        }
        for (const DrawCall& d : drawPass(false)) {
            translucent.push_back(d.call);
        }
        EXPECT_EQ(opaque, c.opaque) << "sort " << int(c.sort) << " prim " << c.prim;
        EXPECT_EQ(translucent, c.translucent) << "sort " << int(c.sort) << " prim " << c.prim;
    }
}

// A drawn entry is marked as processed for its pass, so repeating the pass draws nothing.
// ClearProcessedFlag(1) makes the opaque pass draw it again without another Sort.
TEST_F(SortManagerTest, AnEntryIsDrawnOncePerPassUntilTheNextSort) {
    LogSpangle s(1, 5.0f);
    ASSERT_EQ(manager->AttachSpangle(&s), 1);
    manager->Sort(camera);
    EXPECT_EQ(drawPass(true).size(), 1u);
    EXPECT_TRUE(drawPass(true).empty());
    manager->ClearProcessedFlag(1);
    EXPECT_EQ(drawPass(true).size(), 1u);
}

// The same spangle fills every slot, which shows that duplicates are accepted and each takes its
// own entry. The refused null takes none, or the 4096th attach would already fail.
TEST_F(SortManagerTest, CapacityBoundsTheFrameListAndNullIsRefused) {
    LogSpangle s(1, 5.0f);
    EXPECT_EQ(manager->AttachSpangle(nullptr), 0);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(manager->AttachSpangle(&s), 1) << i;
    }
    EXPECT_EQ(manager->AttachSpangle(&s), 0);
    EXPECT_EQ(manager->GetFrameCount(), 4096);
}

// The static spangle is attached once, outside the loop. The second round expects it exactly once
// again, so the copy made by the first Sort must be gone after Release while the static list keeps
// the original.
TEST_F(SortManagerTest, StaticEntriesSurviveReleaseAndAreCopiedAtEverySort) {
    LogSpangle fixed(7, 3.0f);
    LogSpangle frame(1, 1.0f);
    ASSERT_EQ(manager->AttachStaticSpangle(&fixed), 1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(manager->AttachSpangle(&frame), 1);
        manager->Sort(camera);
        EXPECT_EQ(drawPass(true), (std::vector<DrawCall>{{1, 1}, {7, 1}})) << "round " << round;
        manager->Release();
        EXPECT_EQ(manager->GetFrameCount(), 0);
        EXPECT_EQ(manager->GetStaticCount(), 1);
    }
    manager->ClearStaticSpangle();
    manager->Sort(camera);
    EXPECT_TRUE(drawPass(true).empty());
}

// The two pointers are made-up addresses that are only compared, so nothing may dereference them
// here. The one-argument AttachSpangle starts from a bias of 127, to which the spangle's own 3 is
// added, giving 130.
TEST_F(SortManagerTest, EntriesRecordTheCurrentRenderParameters) {
    SpkSortManagerParam* p = _spkGetSortManagerParam();
    p->attribute = reinterpret_cast<HyAttribute*>(0x100);
    p->lightPack = reinterpret_cast<HyLightPack*>(0x200);
    p->effectMark = 0;
    LogSpangle s(1, 1.0f, 3);
    ASSERT_EQ(manager->AttachSpangle(&s), 1);
    const _t_spkSortManageBlock* e = manager->GetFrameEntry(0);
    EXPECT_EQ(e->attribute, p->attribute);
    EXPECT_EQ(e->lightPack, p->lightPack);
    EXPECT_EQ(e->bias, 127 + 3);
    *p = {};
}

// Without a camera, Sort leaves the ordering as it was. Before the first real Sort that ordering
// is empty, so the attached entry isn't drawn.
TEST_F(SortManagerTest, SortWithoutCameraDrawsOnlyWhatTheLastSortOrdered) {
    LogSpangle a(1, 1.0f);
    LogSpangle b(2, 2.0f);
    ASSERT_EQ(manager->AttachSpangle(&a), 1);
    manager->Sort(nullptr);
    EXPECT_TRUE(drawPass(true).empty());
    manager->Sort(camera);
    manager->Release();
    // One entry was ordered last time; the two attached now are not read past it.
    ASSERT_EQ(manager->AttachSpangle(&b), 1);
    ASSERT_EQ(manager->AttachSpangle(&a), 1);
    manager->Sort(nullptr);
    EXPECT_TRUE(drawPass(true).empty());
}

TEST_F(SortManagerTest, EqualDepthsAllDraw) {
    // A deque keeps its elements in place as it grows; the manager holds pointers to them, which a
    // growing vector would leave dangling.
    std::deque<LogSpangle> many;
    for (int i = 0; i < 1000; ++i) {
        many.emplace_back(i, -1.0f);
        ASSERT_EQ(manager->AttachSpangle(&many.back()), 1);
    }
    manager->Sort(camera);
    EXPECT_EQ(drawPass(true).size(), 1000u);
    EXPECT_EQ(drawPass(false).size(), 1000u);
}

// Keys from a small range give long runs of ties; every length around the
// insertion runs and merge widths, in random, ascending and descending order.
TEST(SpkStableSort, MatchesStdStableSortOnTies) {
    // The index records the starting position, which is the only way to tell tied items apart and
    // so to see whether the sort is stable.
    struct Item {
        unsigned key;
        int index;
    };
    std::mt19937 rng(11);
    for (int count : {0, 1, 2, 15, 16, 17, 31, 33, 100, 1000, 4097}) {
        for (int shape = 0; shape < 3; ++shape) {
            std::vector<Item> items(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                const unsigned k = rng() % 7;
                // Shape 0 is random, 1 ascends and 2 descends, the last two in runs of up to five
                // equal keys. For count 17, the descending keys start 3, 3, 3, 2 because 17 / 5 is
                // 3 and 14 / 5 is 2.
                items[size_t(i)] = {shape == 0 ? k : shape == 1 ? unsigned(i / 5) : unsigned((count - i) / 5), i};
            }
            std::vector<Item> expected = items;
            std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
            std::vector<Item> scratch(items.size());
            SpkStableSortItems(items.data(), scratch.data(), count, [](const Item& it) { return it.key; });
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(items[size_t(i)].index, expected[size_t(i)].index) << "count " << count << " shape " << shape << " at " << i;
            }
        }
    }
}

// Entries at equal depths in one group keep their attach order in both orders,
// as std::stable_sort of the keys gives them.
TEST_F(SortManagerTest, EqualKeysKeepTheAttachOrderInBothPasses) {
    std::deque<LogSpangle> many;
    std::mt19937 rng(3);
    for (int i = 0; i < 600; ++i) {
        // Four depths (1, 11, 21, 31) and two groups make at most eight distinct keys for 600
        // entries, so long ties are certain.
        many.emplace_back(i, float(int(rng() % 4)) * 10.0f + 1.0f, int(rng() % 2), SPK_SORT_BOTH_PASSES);
        ASSERT_EQ(manager->AttachSpangle(&many.back(), 0, 0, 0), 1);
    }
    manager->Sort(camera);
    auto orderBy = [&](bool opaque) {
        std::vector<const LogSpangle*> order;
        for (const LogSpangle& s : many) {
            order.push_back(&s);
        }
        // Rebuilds the key independently: the group sits above bit 40 and the depth code below it.
        // For the translucent order only the depth part is inverted, so far comes first while
        // lower groups still precede higher ones.
        auto key = [&](const LogSpangle* s) {
            const uint64_t v = SpkSpangleSortManager::_CalcDistanceCode(s->z);
            return (uint64_t(uint32_t(s->sortBias) & 0xFFFF) << 40) + (opaque ? v : 0xFFFFFFFFFFULL - v);
        };
        std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return key(a) < key(b); });
        std::vector<DrawCall> calls;
        for (const LogSpangle* s : order) {
            calls.push_back({s->id, opaque ? 1 : 2});
        }
        return calls;
    };
    EXPECT_EQ(drawPass(true), orderBy(true));
    EXPECT_EQ(drawPass(false), orderBy(false));
    for (int i = 0; i < manager->GetFrameCount(); ++i) {
        EXPECT_EQ(manager->GetOpaqueOrder(i), manager->GetFrameEntry(i));
    }
}

// These factories are never called; the tests only compare their addresses with what the server
// returns.
SpkSpangleBase* makeA() { return nullptr; }
SpkSpangleBase* makeB() { return nullptr; }
unsigned kind0() { return 0; }
unsigned kind5() { return 5; }
unsigned kind8() { return 8; }

class SpangleServerTest : public KitHeapTest {
protected:
    SpangleServerTest() : KitHeapTest(1024 * 1024) {}
};

// Both registration orders are tried, so neither kind may hide the other. Kinds 10 and 3 were not
// registered and must give null instead of another kind's factory.
TEST_F(SpangleServerTest, KindsSharingABucketAreBothFound) {
    for (bool fiveFirst : {false, true}) {
        SpkSpangleServer* server = new SpkSpangleServer(0);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(std::string(server->GetTag(), 4), "SSGS");
        if (fiveFirst) {
            EXPECT_EQ(server->AttachSpangle(makeB, kind5), 1);
            EXPECT_EQ(server->AttachSpangle(makeA, kind0), 1);
        } else {
            EXPECT_EQ(server->AttachSpangle(makeA, kind0), 1);
            EXPECT_EQ(server->AttachSpangle(makeB, kind5), 1);
        }
        EXPECT_EQ(server->_GetSpangleSetup(0), &makeA);
        EXPECT_EQ(server->_GetSpangleSetup(5), &makeB);
        EXPECT_EQ(server->_GetSpangleSetup(10), nullptr);
        EXPECT_EQ(server->_GetSpangleSetup(3), nullptr);
        delete server;
    }
}

// The first factory for a kind stays in place when a second is refused, and a refused null leaves
// its kind unregistered.
TEST_F(SpangleServerTest, ASecondRegistrationOrANullFactoryIsRefused) {
    SpkSpangleServer* server = new SpkSpangleServer(0);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->AttachSpangle(makeA, kind8), 1);
    EXPECT_EQ(server->AttachSpangle(makeB, kind8), 0);
    EXPECT_EQ(server->_GetSpangleSetup(8), &makeA);
    EXPECT_EQ(server->AttachSpangle(nullptr, kind0), 0);
    EXPECT_EQ(server->_GetSpangleSetup(0), nullptr);
    delete server;
}

// A count of 0 creates no sort manager, so users of such a server have to expect a null
// m_pSortManager; any other count tested becomes its capacity.
TEST_F(SpangleServerTest, SlotCountDecidesTheSortManager) {
    SpkSpangleServer* none = new SpkSpangleServer(0);
    SpkSpangleServer* some = new SpkSpangleServer(4096);
    ASSERT_NE(none, nullptr);
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(none->m_pSortManager, nullptr);
    ASSERT_NE(some->m_pSortManager, nullptr);
    EXPECT_EQ(some->m_pSortManager->GetCapacity(), 4096);
    delete none;
    delete some;
}

TEST_F(SpangleServerTest, OnlyTheFirstDefaultServerIsKept) {
    SpkSpangleServer* first = new SpkSpangleServer(0);
    SpkSpangleServer* second = new SpkSpangleServer(0);
    EXPECT_EQ(SpkSetDefaultSpangleServer(first), 1);
    EXPECT_EQ(SpkSetDefaultSpangleServer(second), 0);
    EXPECT_EQ(_spkGetDefaultSpangleServer(), first);
    // Erasing only forgets the default server and does not delete it, so the test still owns both
    // objects and deletes them itself.
    SpkEraseDefaultSpangleServer();
    EXPECT_EQ(_spkGetDefaultSpangleServer(), nullptr);
    delete first;
    delete second;
}

}  // namespace
