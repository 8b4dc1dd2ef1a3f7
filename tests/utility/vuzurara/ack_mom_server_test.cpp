/*
 * Checks a registry that maps momentum ids to setup functions through five hash buckets of linked
 * nodes, and the single slot that names the default registry. Each test gets a fresh server on a
 * small kit heap, and the fixture compares heap use before and after, so a node that is not
 * released fails the test that made it. The default slot lives outside the server, so the fixture
 * clears it both before and after a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/spangle/kit_heap_fixture.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace {

// The bodies are alike because the tests only compare the addresses that a lookup returns.
_ackMomBase* SetUpA(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
_ackMomBase* SetUpB(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
_ackMomBase* SetUpC(_ackTrunkStatus*, _ackBranchStatus*, _ackLeafStatus*) { return nullptr; }
// An id picks its bucket by the remainder of division by 5: 2, 7 and 12 all fall into bucket 2,
// and 810001 into bucket 1.
unsigned Id2() { return 2; }
unsigned Id7() { return 7; }
unsigned Id12() { return 12; }
unsigned Id810001() { return 810001; }

class AckMomentumServer : public KitHeapTest {
protected:
    AckMomentumServer() : KitHeapTest(64 * 1024, true) {}
    void SetUp() override {
        KitHeapTest::SetUp();
        AckEraseDefaultMomentumServer();
        // Taken before the server is made, so whatever the server itself takes from the kit heap
        // must be returned as well.
        heap_.GetStatus(&before_, 0);
        server_ = new AckMomServer;
        ASSERT_NE(server_, nullptr);
    }
    void TearDown() override {
        AckEraseDefaultMomentumServer();
        delete server_;
        SpkHeapStatus after;
        heap_.GetStatus(&after, 0);
        EXPECT_EQ(after.usedBytes, before_.usedBytes) << "the server gives its nodes back";
        EXPECT_EQ(after.freeCount, before_.freeCount);
        KitHeapTest::TearDown();
    }

    AckMomServer* server_ = nullptr;
    SpkHeapStatus before_{};
};

TEST_F(AckMomentumServer, StartsEmptyWithItsTag) {
    // The length is given because the tag is compared as four characters, with no reliance on a
    // terminator.
    EXPECT_EQ(std::string(server_->tag, 4), "AKMS");
    EXPECT_EQ(server_->flags & 3u, 0u);
    EXPECT_EQ(server_->_GetMomentumSetup(0), nullptr);
}

TEST_F(AckMomentumServer, IdsSharingABucketAreKeptApartAndRepeatsRefused) {
    ASSERT_EQ(server_->AttachMomentum(SetUpA, Id2), 1);
    ASSERT_EQ(server_->AttachMomentum(SetUpB, Id7), 1);
    // A repeated id is refused even with a different setup function, and the first registration
    // stays in force.
    EXPECT_EQ(server_->AttachMomentum(SetUpC, Id2), 0);
    EXPECT_EQ(server_->_GetMomentumSetup(2), SetUpA);
    EXPECT_EQ(server_->_GetMomentumSetup(7), SetUpB);
    ASSERT_NE(server_->buckets[2], nullptr);
    EXPECT_EQ(server_->buckets[2]->id, 2u);
    ASSERT_NE(server_->buckets[2]->next, nullptr);
    EXPECT_EQ(server_->buckets[2]->next->id, 7u);
    EXPECT_EQ(server_->buckets[2]->next->next, nullptr) << "the refused 2 was not appended";
    for (unsigned b : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(server_->buckets[b], nullptr) << b;
    }
    EXPECT_EQ(server_->_GetMomentumSetup(12), nullptr) << "same bucket, never registered";

    ASSERT_EQ(server_->AttachMomentum(SetUpC, Id810001), 1);
    EXPECT_EQ(server_->_GetMomentumSetup(810001), SetUpC);
    EXPECT_EQ(server_->buckets[1]->id, 810001u);
}

TEST_F(AckMomentumServer, RefusesNullFactoriesAndRepeatsInAnEmptyBucket) {
    EXPECT_EQ(server_->AttachMomentum(nullptr, Id12), 0);
    EXPECT_EQ(server_->AttachMomentum(SetUpA, nullptr), 0);
    EXPECT_EQ(server_->buckets[2], nullptr);
    ASSERT_EQ(server_->AttachMomentum(SetUpA, Id12), 1);
    EXPECT_EQ(server_->AttachMomentum(SetUpB, Id12), 0);
    EXPECT_EQ(server_->_GetMomentumSetup(12), SetUpA);
    // Bucket 2 holds a node now, but its id is 12, so the lookup must compare ids and not just
    // find the bucket filled.
    EXPECT_EQ(server_->_GetMomentumSetup(2), nullptr);
}

TEST_F(AckMomentumServer, OneDefaultServerAtATime) {
    EXPECT_EQ(_ackGetDefaultMomentumServer(), nullptr);
    ASSERT_EQ(AckSetDefaultMomentumServer(server_), 1);
    AckMomServer* second = new AckMomServer;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(AckSetDefaultMomentumServer(second), 0);
    EXPECT_EQ(_ackGetDefaultMomentumServer(), server_);
    // Erasing empties the slot without deleting the server, which the fixture still owns and
    // deletes later.
    AckEraseDefaultMomentumServer();
    EXPECT_EQ(_ackGetDefaultMomentumServer(), nullptr);
    EXPECT_EQ(AckSetDefaultMomentumServer(second), 1);
    EXPECT_EQ(_ackGetDefaultMomentumServer(), second);
    delete second;
}

TEST_F(AckMomentumServer, ExhaustedKitHeapRegistersNothing) {
    // Registered while there is still memory, so the failed attempt below has an existing chain
    // that it must leave intact.
    ASSERT_EQ(server_->AttachMomentum(SetUpA, Id2), 1);
    std::vector<void*> hog;
    testing::internal::CaptureStderr();
    while (void* p = SpkHeapAlloc(16, 0)) {
        hog.push_back(p);
    }
    EXPECT_EQ(server_->AttachMomentum(SetUpB, Id7), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(server_->_GetMomentumSetup(7), nullptr);
    EXPECT_EQ(server_->buckets[2]->next, nullptr);
    // The blocks have to go back before TearDown, which compares the used bytes with the earlier
    // snapshot.
    for (void* p : hog) {
        SpkHeapFree(p, 0);
    }
}

}  // namespace
