/*
 * Tests the server that maps a chunk's id to a factory, and SpkMakeEssence, which uses the default
 * server to turn a chunk into an attached essence. Small fake factories and a fake essence write
 * to a shared log, so the order of calls can be checked. The default server is one global pointer,
 * so each test clears it before and after, and the fixture owns the server it points to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

class KitEssence : public KitHeapTest {
protected:
    KitEssence() : KitHeapTest(64 * 1024, true) {}
    void SetUp() override {
        KitHeapTest::SetUp();
        SpkEraseDefaultEssenceServer();
        server_ = new SpkEssenceServer;
        ASSERT_NE(server_, nullptr);
    }
    void TearDown() override {
        // The global pointer is cleared before the server is deleted, so it never refers to a dead
        // object. Erasing just forgets the server; the test still has to delete it.
        SpkEraseDefaultEssenceServer();
        delete server_;
        KitHeapTest::TearDown();
    }

    SpkEssenceServer* server_ = nullptr;
};

// The log is shared by all tests in this program, so a test that reads it must clear it first.
std::vector<std::string> g_calls;

// A stand-alone essence whose attach result is fixed by the factory, so that success and failure
// can both be produced at will.
struct TestEssence : SpkEssenceBase {
    explicit TestEssence(int ok) : ok_(ok) {}
    unsigned GetMatchingId() override { return SpkMakeId('T', 'E', 'S', 'T'); }
    int AttachChunkData(SpChunk* chunk) override {
        // The magic is four bytes without a terminator, hence the explicit length.
        g_calls.push_back("attach " + std::string(reinterpret_cast<char*>(chunk->magic), 4));
        chunk_ = chunk;
        return ok_;
    }
    int ok_;
    SpChunk* chunk_ = nullptr;
};

SpkEssenceBase* MakeGood(SpChunk* c) {
    g_calls.push_back("factory " + std::string(reinterpret_cast<char*>(c->magic), 4));
    return new TestEssence(1);
}
SpkEssenceBase* MakeBad(SpChunk*) { return new TestEssence(0); }
// This factory and the next do the same, but they are separate functions so that a lookup can be
// checked by address.
SpkEssenceBase* MakeNone(SpChunk*) { return nullptr; }
SpkEssenceBase* MakeOther(SpChunk*) { return nullptr; }

unsigned IdNLIF() { return 0x4E4C4946; }
unsigned IdDDM() { return 0x44444D20; }
unsigned IdDDS() { return 0x44445320; }
unsigned IdDBLK() { return 0x44424C4B; }
unsigned Id0() { return 0; }
unsigned Id5() { return 5; }
unsigned IdBAD0() { return SpkMakeId('B', 'A', 'D', '0'); }
unsigned IdNONE() { return SpkMakeId('N', 'O', 'N', 'E'); }

TEST_F(KitEssence, ServerHasItsTagAndStartsEmpty) {
    EXPECT_EQ(std::string(server_->tag, 4), "SSES");
    EXPECT_EQ(server_->flags & 3u, 0u);
    EXPECT_EQ(server_->_GetEssenceSetup(IdNLIF()), nullptr);
}

TEST_F(KitEssence, KitIdsLandInTheirBucketsAndAreFound) {
    // The first letter goes into the top byte, the reverse of the chunk tag values used for model
    // files.
    EXPECT_EQ(SpkMakeId('N', 'L', 'I', 'F'), 0x4E4C4946u);
    ASSERT_EQ(server_->AttachEssence(MakeGood, IdNLIF), 1);
    ASSERT_EQ(server_->AttachEssence(MakeBad, IdDDM), 1);
    ASSERT_EQ(server_->AttachEssence(MakeNone, IdDDS), 1);
    ASSERT_EQ(server_->AttachEssence(MakeOther, IdDBLK), 1);
    // The expected buckets match the id modulo 5: 0x44444D20 and 0x44424C4B leave 0, 0x44445320
    // leaves 1 and 0x4E4C4946 leaves 2. Within a bucket the entries stay in the order of
    // registration.
    ASSERT_NE(server_->buckets[0], nullptr);
    EXPECT_EQ(server_->buckets[0]->id, IdDDM());
    ASSERT_NE(server_->buckets[0]->next, nullptr);
    EXPECT_EQ(server_->buckets[0]->next->id, IdDBLK());
    ASSERT_NE(server_->buckets[1], nullptr);
    EXPECT_EQ(server_->buckets[1]->id, IdDDS());
    ASSERT_NE(server_->buckets[2], nullptr);
    EXPECT_EQ(server_->buckets[2]->id, IdNLIF());
    EXPECT_EQ(server_->_GetEssenceSetup(IdNLIF()), &MakeGood);
    EXPECT_EQ(server_->_GetEssenceSetup(IdDDM()), &MakeBad);
    EXPECT_EQ(server_->_GetEssenceSetup(IdDDS()), &MakeNone);
    EXPECT_EQ(server_->_GetEssenceSetup(IdDBLK()), &MakeOther);
}

TEST_F(KitEssence, DuplicateOrNullRegistrationIsRefused) {
    ASSERT_EQ(server_->AttachEssence(MakeGood, IdNLIF), 1);
    // A second factory for a known id is refused and the first one stays; it is not replaced.
    EXPECT_EQ(server_->AttachEssence(MakeBad, IdNLIF), 0);
    EXPECT_EQ(server_->_GetEssenceSetup(IdNLIF()), &MakeGood);
    EXPECT_EQ(server_->AttachEssence(nullptr, IdDDS), 0);
    EXPECT_EQ(server_->_GetEssenceSetup(IdDDS()), nullptr);
}

TEST_F(KitEssence, IdsSharingABucketAreBothFound) {
    ASSERT_EQ(server_->AttachEssence(MakeGood, Id0), 1);
    ASSERT_EQ(server_->AttachEssence(MakeBad, Id5), 1);
    EXPECT_EQ(server_->_GetEssenceSetup(0), &MakeGood);
    EXPECT_EQ(server_->_GetEssenceSetup(5), &MakeBad);
    // 10 falls into the same bucket as 0 and 5 but was not registered, so the lookup must compare
    // ids and not take whatever the bucket holds.
    EXPECT_EQ(server_->_GetEssenceSetup(10), nullptr);
}

TEST_F(KitEssence, SecondDefaultServerIsRefusedUntilTheFirstIsErased) {
    SpkEssenceServer* other = new SpkEssenceServer;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SpkSetDefaultEssenceServer(server_), 1);
    // A default that is already set is not replaced; it has to be erased first.
    EXPECT_EQ(SpkSetDefaultEssenceServer(other), 0);
    EXPECT_EQ(_spkGetDefaultEssenceServer(), server_);
    SpkEraseDefaultEssenceServer();
    EXPECT_EQ(_spkGetDefaultEssenceServer(), nullptr);
    EXPECT_EQ(SpkSetDefaultEssenceServer(other), 1);
    EXPECT_EQ(_spkGetDefaultEssenceServer(), other);
    SpkEraseDefaultEssenceServer();
    delete other;
}

TEST_F(KitEssence, MakingAnEssenceCallsTheFactoryThenAttach) {
    ASSERT_EQ(server_->AttachEssence(MakeGood, IdNLIF), 1);
    ASSERT_EQ(server_->AttachEssence(MakeBad, IdBAD0), 1);
    ASSERT_EQ(server_->AttachEssence(MakeNone, IdNONE), 1);
    ASSERT_EQ(SpkSetDefaultEssenceServer(server_), 1);
    SpChunk chunk = {};
    std::memcpy(chunk.magic, "NLIF", 4);
    g_calls.clear();
    SpkEssenceBase* e = SpkMakeEssence(&chunk);
    ASSERT_NE(e, nullptr);
    // TestEssence sets no tag of its own, so this one comes from the base constructor.
    EXPECT_EQ(std::string(e->tag, 4), "SPEB");
    EXPECT_EQ(static_cast<TestEssence*>(e)->chunk_, &chunk);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"factory NLIF", "attach NLIF"}));
    delete e;

    std::memcpy(chunk.magic, "BAD0", 4);
    // Attach fails after the essence was made. The caller gets null and has no pointer to free, so
    // SpkMakeEssence itself has to delete the object.
    EXPECT_EQ(SpkMakeEssence(&chunk), nullptr);
    std::memcpy(chunk.magic, "NONE", 4);
    EXPECT_EQ(SpkMakeEssence(&chunk), nullptr);
    std::memcpy(chunk.magic, "DDS ", 4);
    // This id has no factory in the server, unlike NONE, whose factory exists and returns null.
    EXPECT_EQ(SpkMakeEssence(&chunk), nullptr);
}

}  // namespace
