// The game's momentum modules played in small effects on the game's momentum
// server: the registration list, translate-erase, texture swap and get-object.
#include <gtest/gtest.h>

#include <set>

#include "game/render/acm_blur_belt.h"
#include "game/render/acm_cam_motion_set.h"
#include "game/render/acm_scratch.h"
#include "game/render/acm_small_modules.h"
#include "game/render/acm_tex_screen_game.h"
#include "tests/game/acm_game_fixture.h"
#include "utility/vuzurara/momentum/acm_blur_belt.h"
#include "utility/vuzurara/momentum/acm_rotate_basic.h"
#include "utility/vuzurara/momentum/acm_translate_goal.h"

namespace {

using acmgame::AcmGameTest;
using acmtx::Block;
using acmtx::Module;

// The registrations the server holds under id.
unsigned Registered(AckMomServer* s, unsigned id)
{
    // Only the chain that id falls into, modulo kBuckets, is walked. Counting on past the first
    // match is what makes a double registration show up as 2.
    unsigned n = 0;
    for (AckMomServer::Node* node = s->buckets[id % AckMomServer::kBuckets]; node; node = node->next)
        n += node->id == id;
    return n;
}

// Id 0 with a position and two zero words. The tests put it ahead of the module under test, so the
// leaf starts from a known position other than the origin.
Module Translate(float x, float y, float z)
{
    Module m{0, {}};
    m.block.F(x).F(y).F(z).W(0).W(0);
    return m;
}
// mode picks the axes. relative 0 sends them to 0, while 1 sends them to the branch's own
// translation, as the axis test below checks.
Module Erase(int32_t mode, uint32_t relative)
{
    Module m{5080, {}};
    m.block.I(mode).W(relative);
    return m;
}
// The first word, 0xAB, has no effect on the picture here; it is read back from the module's kept
// member. key is the number under which the buffer manager holds the texture list. Tests that
// leave end at -1 count on the window staying open while they step.
Module Swap(uint32_t leafTexture, uint32_t slot, int32_t key, float end = -1)
{
    Module m{810003, {}};
    m.block.W(0xAB).W(leafTexture).W(slot).I(key);
    m.end = end;
    return m;
}
// slot indexes the two get-object tables, which hold the leaf's object and its matrix.
Module GetObject(int32_t slot)
{
    Module m{5002, {}};
    m.block.I(slot);
    return m;
}

// Reads the world matrix, so the branch's translation is included: a leaf at x 3 under a branch at
// x 10 gives 13. The leaf must exist and have its object.
SpVector Position(const _ackLeaf* l)
{
    SpVector t;
    SpkMatrixGetTranslate(&t, &l->status.spangle->worldMatrix);
    return t;
}

}  // namespace

// ---- registration ----

TEST_F(AcmGameTest, RegistrationFindsTheEngineAndGameModulesAndKeepsTheFirstOfARepeat)
{
    // The engine's modules and the game's of the list by id, each once.
    const unsigned engine[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  810001, 20,  21,  22,  23,
                               24,  25,  26,  27,  28,  29,  30,  31,  40,  41,  42,  43,  44,     45,  46,  47,  48,
                               49,  50,  60,  61,  62,  63,  450, 451, 452, 150, 612, 300, 370,    373, 374, 602, 302,
                               301, 303, 401, 200, 201, 202, 203, 204, 205, 206, 207, 502, 500,    501, 101, 103, 106,
                               120, 105, 122, 611, 102, 230, 250, 253, 256, 251, 254, 255, 550,    650, 600, 613, 607,
                               702, 701, 709, 712, 708, 700, 706, 705, 711, 704, 707, 703, 710};
    // Guards the table itself: an id lost or added while editing stops the test here, before the
    // sums below are compared.
    ASSERT_EQ(std::size(engine), 98u);
    // The game's own.
    const unsigned game[] = {5080, 5021, 5022, 810003, 5002, 371,  372,  400,  351,  352, 350,
                             353,  810004, 810008, 5001, 5003, 5004, 5008, 5000, 5031, 5032};
    // Exactly 1 is asked for, so an id that is absent (0) and one that was added twice (2) both
    // fail.
    for (unsigned id : engine)
        EXPECT_EQ(Registered(moms_, id), 1u) << id;
    for (unsigned id : game)
        EXPECT_EQ(Registered(moms_, id), 1u) << id;
    // Counts the nodes of the whole server. With each listed id held once, a total of 98 + 21 =
    // 119 leaves no room for an id outside the two tables.
    unsigned nodes = 0;
    for (AckMomServer::Node* head : moms_->buckets)
        for (AckMomServer::Node* n = head; n; n = n->next)
            nodes++;
    EXPECT_EQ(nodes, std::size(engine) + std::size(game)) << "nothing besides the list";
    // Ids between and around the listed ones answer none.
    std::set<unsigned> listed(std::begin(engine), std::end(engine));
    // The scans below take 1000 ids from each start, 0 to 999, 4990 to 5989 and 809990 to 810989,
    // which covers the listed ids and their neighbours.
    listed.insert(std::begin(game), std::end(game));
    for (unsigned first : {0u, 4990u, 809990u})
        for (unsigned id = first; id < first + 1000; id++)
            if (!listed.count(id)) {
                EXPECT_EQ(moms_->_GetMomentumSetup(id), nullptr) << id;
            }
    // The counts above would still hold if two ids had traded places. Comparing the factory's
    // address ties an id to its class.
    EXPECT_EQ(moms_->_GetMomentumSetup(9), &_acmTranslateSpline::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(21), &_acmRotateAdd::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5080), &_acmTranslateErase::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5021), &_acmTexScreen_2::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5022), &_acmTexScreenP::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(810003), &_acmTextureSwap::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5002), &_zelkacmZelkgetobject::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5000), &_acmCameraNoAspectMotionSet::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5031), &_acmBlurBelt2::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(5032), &_acmScratch::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(120), &_acmBlurBelt::SetUp);
    EXPECT_EQ(moms_->_GetMomentumSetup(12), nullptr);

    // A second pass changes nothing; a null server is ignored.
    _acvAttachAllSystemMomentums(moms_);
    // The chains are counted again because a repeated node would lengthen its chain, while a
    // lookup by id could still give the same answer as before.
    unsigned again = 0;
    for (AckMomServer::Node* head : moms_->buckets)
        for (AckMomServer::Node* n = head; n; n = n->next)
            again++;
    EXPECT_EQ(again, nodes);
    // Nothing can be read back after this call, so returning from it is the whole check.
    _acvAttachAllSystemMomentums(nullptr);
}

TEST_F(AcmGameTest, EffectsGetTheModulesTheirIdsName)
{
    // Forty zero words serve as the belt's parameters. Their values don't matter, since the test
    // looks only at which class is made.
    Module belt{120, {}};
    for (int i = 0; i < 40; i++)
        belt.block.W(0);
    PlayModules({Erase(0, 0), belt});
    Step();
    ASSERT_NE(LeafOf(), nullptr);
    // The list keeps the order of the record: translate-erase comes first and the belt hangs on
    // its next pointer.
    _ackMomBase* first = LeafOf()->momentumList;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<_acmTranslateErase*>(first), nullptr);
    // Four bytes are compared, so the tag needs no terminating zero.
    EXPECT_EQ(std::memcmp(first->GetTag(), "MRER", 4), 0);
    EXPECT_EQ(first->state & ACK_MOM_DRAWS, 0u) << "translate-erase does not draw";
    ASSERT_NE(first->next, nullptr);
    EXPECT_NE(dynamic_cast<_acmBlurBelt*>(first->next), nullptr);
}

// A server whose 5080 is a factory that meets an exhausted kit heap; the
// game's list then cannot replace it.
AcmGameTest* g_exhauster = nullptr;
// Starts at an address that is neither null nor usable. Finding null here after the effect has run
// proves that the factory was called and that SetUp itself returned null.
_ackMomBase* g_madeWithoutRoom = reinterpret_cast<_ackMomBase*>(1);
_ackMomBase* SetUpWithoutRoom(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
// Gives the failing factory the same id as the game's translate-erase, so the two compete for one
// registration.
unsigned EraseId() { return 5080; }

// Lets the free factory function below fill and refill the fixture's heap, which it reaches
// through g_exhauster.
class AcmGameExhausted : public AcmGameTest {
public:
    void ExhaustNow() { Exhaust(); }
    void RefillNow() { Refill(); }
};

_ackMomBase* SetUpWithoutRoom(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    // The cast holds because g_exhauster is set in just one place, a test of this very class. It
    // must be set while the effect creates its modules.
    auto* test = static_cast<AcmGameExhausted*>(g_exhauster);
    // The heap is full for this one SetUp call alone. It is refilled before returning, so the
    // engine can go on to build the second leaf.
    test->ExhaustNow();
    g_madeWithoutRoom = _acmTranslateErase::SetUp(t, b, l);
    test->RefillNow();
    return g_madeWithoutRoom;
}

TEST_F(AcmGameExhausted, SetUpWithoutRoomReturnsNullAndTheEffectRunsWithoutTheModule)
{
    // Each class's SetUp on an exhausted heap.
    Exhaust();
    // An all-zero leaf is enough, since each SetUp below is expected to give up for want of
    // memory.
    _ackLeafStatus leaf{};
    EXPECT_EQ(_acmTranslateErase::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_acmTextureSwap::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_zelkacmZelkgetobject::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_acmTexScreen_2::SetUp(&trunk_, &branch_, &leaf), nullptr);
    EXPECT_EQ(_acmTexScreenP::SetUp(&trunk_, &branch_, &leaf), nullptr);
    Refill();

    // In an effect: the engine leaves the failed leaf without modules and
    // the rest of the effect runs on.
    delete moms_;
    // A fresh server is needed because the first registration of an id is kept: the failing
    // factory must be attached before the game's list brings its own 5080.
    moms_ = new AckMomServer;
    ASSERT_EQ(moms_->AttachMomentum(SetUpWithoutRoom, EraseId), 1);
    _acvAttachAllSystemMomentums(moms_);
    // Set before the effect starts and cleared after both steps, so the factory finds the test
    // whenever the engine calls it.
    g_exhauster = this;
    Play({PrimitiveRecord({Translate(3, 4, 5), Erase(0, 0)}), PrimitiveRecord({Translate(3, 4, 5)})});
    Step();
    Step();
    g_exhauster = nullptr;
    EXPECT_EQ(g_madeWithoutRoom, nullptr);
    EXPECT_FALSE(player_->InError());
    // The first leaf may be gone or still there. If it is there it has no modules at all, not even
    // the translate listed ahead of the one that failed.
    if (LeafOf(0)) {
        EXPECT_EQ(LeafOf(0)->momentumList, nullptr);
    }
    ASSERT_NE(LeafOf(1), nullptr);
    ASSERT_NE(LeafOf(1)->momentumList, nullptr);
    // The second leaf reaching (3, 4, 5) shows that the engine went on past the failure and still
    // runs modules.
    const SpVector p = Position(LeafOf(1));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 5);
    Step();
    EXPECT_FALSE(player_->IsEnded());
}

// ---- translate-erase ----

TEST_F(AcmGameTest, TranslateEraseZeroesOrCopiesTheChosenAxes)
{
    // x, y and z tell which axes the mode is expected to erase.
    struct Case {
        int32_t mode;
        bool x, y, z;
    };
    // Modes 1 to 3 take a single axis and 4 to 6 a pair. The values outside that range, 0, 7 and
    // -3, take all three.
    const Case cases[] = {{0, true, true, true},  {1, true, false, false}, {2, false, true, false},
                          {3, false, false, true}, {4, true, true, false}, {5, false, true, true},
                          {6, true, false, true},  {7, true, true, true},  {-3, true, true, true}};
    // Unlike numbers on each axis expose a mix-up. An axis left alone ends at branch plus leaf: 10
    // + 3 = 13, 20 + 4 = 24, 30 + 5 = 35.
    const SpVector branch(10, 20, 30);
    for (uint32_t relative : {0u, 1u}) {
        for (const Case& c : cases) {
            PlayModules({Translate(3, 4, 5), Erase(c.mode, relative)});
            for (int f = 0; f < 3; f++) {
                // The branch matrix is rebuilt ahead of each step, so that every frame runs with
                // the branch at exactly (10, 20, 30).
                SpkMatrixUnit(&player_->status.matrix);
                SpkMatrixSetTranslate(&player_->status.matrix, &branch);
                Step();
            }
            ASSERT_NE(LeafOf(), nullptr);
            const SpVector p = Position(LeafOf());
            // Mode 4 with relative 1, for example, gives x 10 and y 20 from the branch and leaves
            // z at 35.
            const SpVector r = relative ? branch : SpVector(0, 0, 0);
            EXPECT_FLOAT_EQ(p.x, c.x ? r.x : 13) << "mode " << c.mode << " relative " << relative;
            EXPECT_FLOAT_EQ(p.y, c.y ? r.y : 24) << "mode " << c.mode << " relative " << relative;
            EXPECT_FLOAT_EQ(p.z, c.z ? r.z : 35) << "mode " << c.mode << " relative " << relative;
            // Ends this effect so the next case starts with a new leaf and new modules.
            Stop();
        }
    }
}

// ---- texture swap ----

TEST_F(AcmGameTest, TextureSwapShowsTheBufferOnceRegisteredAndRestoresAtTheWindowEnd)
{
    // Only the first entry may appear in the leaf. The second, 556, and the reserved words 7, 8, 9
    // are there to show which entry was taken and that it came over whole.
    NNS_TEXINFO bufferEntries[2] = {{555, {7, 8, 9}}, {556, {0, 0, 0}}};
    NNS_TEXLIST buffer{2, bufferEntries};
    // Taken before the effect exists and compared after Stop, so a swap texture or list that was
    // not given back would show as a difference.
    const SpkHeapStatus before = HeapStatus();
    PlayModules({Swap(0, 1, 77, 5)});
    SpkEssenceBase* own = nullptr;
    for (int f = 1; f <= 2; f++) {
        Step();
        ASSERT_NE(Primitive(), nullptr);
        own = inst_->GetResourcePtr(0);
        EXPECT_EQ(Primitive()->texture, own) << "frame " << f << ": nothing under the key yet";
    }
    // Attached after two frames have run: the module has to look the key up again while playing,
    // not just once at its start.
    SpkBufferManagerAttach(&buffer, 77, 0);
    // The window's end, 5, counts frames from 0, so the sixth step is the last one that shows the
    // swap.
    for (int f = 3; f <= 6; f++) {
        Step();
        auto* swap = dynamic_cast<SpkEssenceTextureSwap*>(Primitive()->texture);
        ASSERT_NE(swap, nullptr) << "frame " << f;
        EXPECT_EQ(std::memcmp(swap->GetTag(), "TEX ", 4), 0);
        ASSERT_EQ(swap->texList->count, 2);
        // The swap has a list of its own, copied from the leaf's with one slot replaced: {101,
        // 102} becomes {101, 555}. The leaf's list must keep 102, or there would be nothing to go
        // back to.
        EXPECT_EQ(swap->texList->entries[0].texname, 101u) << "the leaf's own first texture";
        EXPECT_EQ(swap->texList->entries[1].texname, 555u) << "the buffer's first texture in slot 1";
        EXPECT_EQ(swap->texList->entries[1].reserved[0], 7u);
        EXPECT_EQ(swap->GetTextureSizeW(0), 0u) << "the source has no size tables";
        EXPECT_EQ(static_cast<SpkEssenceTextureBase*>(own)->texList->entries[1].texname, 102u)
            << "the leaf's own list is untouched";
        EXPECT_EQ(ModuleOf<_acmTextureSwap>()->slot, 1u);
        EXPECT_EQ(ModuleOf<_acmTextureSwap>()->kept, 0xABu);
    }
    // The window ended after frame 6: the draws' end puts the own texture back.
    Step();
    Step();
    EXPECT_EQ(Primitive()->texture, own);
    // The list and its entries are locals of this test, so the key is taken out before they go out
    // of scope.
    SpkBufferManagerDetach(77);
    Stop();
    const SpkHeapStatus after = HeapStatus();
    EXPECT_EQ(after.usedCount, before.usedCount);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
}

TEST_F(AcmGameTest, TextureSwapIgnoresATextureNotTypedTex)
{
    // The buffer is registered from the start, so the leaf texture's type, TXTR, is the one thing
    // that can hold the swap back.
    NNS_TEXINFO entry{555, {0, 0, 0}};
    NNS_TEXLIST buffer{1, &entry};
    SpkBufferManagerAttach(&buffer, 77, 0);
    PlayModules({Swap(0, 0, 77)}, OneTexture("TXTR", 2));
    for (int f = 0; f < 3; f++)
        Step();
    EXPECT_EQ(Primitive()->texture, inst_->GetResourcePtr(0));
    // The module holds no swap texture either, so the refusal comes before anything is kept.
    EXPECT_EQ(ModuleOf<_acmTextureSwap>()->swapTexture, nullptr);
    SpkBufferManagerDetach(77);
}

TEST_F(AcmGameTest, TextureSwapWaitsWithoutRoomForTheSwapTextureAndTriesAgain)
{
    NNS_TEXINFO entry{555, {0, 0, 0}};
    NNS_TEXLIST buffer{1, &entry};
    SpkBufferManagerAttach(&buffer, 77, 0);
    // The window opens on the third frame; the heap is full for its first draws.
    Module swap = Swap(0, 0, 77);
    // Frames count from 0, so start 2 is the third step. The leaf and its module are made during
    // the first two, while there is still memory.
    swap.start = 2;
    PlayModules({swap});
    Step();
    Step();
    Exhaust();
    // Both streams are caught, so the test does not depend on which of them the message goes to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Step();
    Step();
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    Refill();
    EXPECT_NE(printed.find("swap texture"), std::string::npos) << printed;
    EXPECT_EQ(ModuleOf<_acmTextureSwap>()->swapTexture, nullptr);
    EXPECT_FALSE(ModuleOf<_acmTextureSwap>()->IsOff()) << "waiting, not failed";
    // One step after the refill is enough, because the module tries again on its next frame.
    Step();
    auto* shown = dynamic_cast<SpkEssenceTextureSwap*>(Primitive()->texture);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->texList->entries[0].texname, 555u);
    SpkBufferManagerDetach(77);
}

// ---- get-object ----

TEST_F(AcmGameTest, GetObjectPublishesTheLaterLeafAndClearsItsSlot)
{
    // Record 2 runs after record 1; one of them lives 4 frames. Record 0 names
    // slot 16 (its first exec clears the table before the others write).
    for (unsigned shortLived : {1u, 2u}) {
        // A non-null mark in each entry. Without it, a table that was empty from the start would
        // pass for one the module had cleared.
        SpkSpangleBase* sentinel = reinterpret_cast<SpkSpangleBase*>(&trunk_);
        for (SpkSpangleBase*& e : zelkgetobjSpSpBase)
            e = sentinel;
        ackw::Leaf outside = PrimitiveRecord({GetObject(16)});
        // The x positions 1 and 2 name the leaves: element 12 of the published matrix tells which
        // of them wrote it.
        ackw::Leaf early = PrimitiveRecord({Translate(1, 0, 0), GetObject(3)});
        ackw::Leaf late = PrimitiveRecord({Translate(2, 0, 0), GetObject(3)});
        (shortLived == 1 ? early : late).lifeMin = 4;
        (shortLived == 1 ? early : late).lifeMax = 4;
        Play({outside, early, late});
        Step();
        for (int i = 0; i < ZELK_GETOBJ_SLOTS; i++)
            if (i != 3) {
                EXPECT_EQ(zelkgetobjSpSpBase[i], nullptr) << "first exec clears entry " << i;
            }
        ASSERT_NE(LeafOf(2), nullptr);
        EXPECT_EQ(zelkgetobjSpSpBase[3], LeafOf(2)->status.spangle) << "the later leaf wins";
        EXPECT_FLOAT_EQ(zelkgetobjSpMatrix[3].m[12], 2.0f);
        EXPECT_EQ(ModuleOf<_zelkacmZelkgetobject>(0)->IsOff(), false);
        // The short-lived leaf ends: its module's destruction clears slot 3.
        bool cleared = false;
        // A life of 4 frames ends well inside 8 steps. The limit keeps the loop finite should the
        // leaf stay alive.
        for (int f = 0; f < 8 && !cleared; f++) {
            Step();
            // The slot is looked at in the very step that finds the leaf gone, because the
            // surviving leaf fills it again on the next one.
            if (LeafOf(shortLived) == nullptr) {
                EXPECT_EQ(zelkgetobjSpSpBase[3], nullptr) << shortLived;
                cleared = true;
            }
        }
        EXPECT_TRUE(cleared) << shortLived;
        // The other takes the slot again next frame; nothing else is written.
        const unsigned other = 3 - shortLived;
        // other is the surviving record, 3 - 1 = 2 or 3 - 2 = 1, and also that leaf's x position,
        // which the matrix check below uses.
        Step();
        ASSERT_NE(LeafOf(other), nullptr);
        EXPECT_EQ(zelkgetobjSpSpBase[3], LeafOf(other)->status.spangle) << shortLived;
        EXPECT_FLOAT_EQ(zelkgetobjSpMatrix[3].m[12], float(other));
        for (int i = 0; i < ZELK_GETOBJ_SLOTS; i++)
            if (i != 3) {
                EXPECT_EQ(zelkgetobjSpSpBase[i], nullptr) << i;
            }
        // Ending the effect clears it.
        Stop();
        // The table holds plain pointers to leaf objects, so an entry must not outlive the effect.
        EXPECT_EQ(zelkgetobjSpSpBase[3], nullptr);
    }
}
