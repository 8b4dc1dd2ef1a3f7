/*
 * Checks AckDataInst, which joins a relocated effect with the essences made from resource
 * packages, and the ABRS package functions it builds on. The instance keeps cursors that select
 * trunk, branch, leaf and momentum in turn, and slot tables that hold an essence, a virtual id and
 * an attach serial for each resource. Essences are made through the default essence server, so the
 * fixture sets one up before an instance is constructed. Two global counters record each essence
 * made and deleted, which lets the tests follow ownership through attaching, detaching,
 * overwriting and destruction.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_essence.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_data_inst.h"

namespace {

// Shared by all tests in the fixture: SetUp sets both counters to 0, and TearDown requires them to
// be equal.
int g_made = 0;
int g_deleted = 0;

// An essence that counts its constructions and deletions.
struct CountedEssence : SpkEssenceBase {
    CountedEssence() { g_made++; }
    ~CountedEssence() override { g_deleted++; }
    // The answer is 'TEST' even for an essence made for a 'TEX2' resource, since both ids share
    // one factory. Tests tell essences apart by the chunk they hold.
    unsigned GetMatchingId() override { return SpkMakeId('T', 'E', 'S', 'T'); }
    int AttachChunkData(SpChunk* c) override {
        chunk = c;
        return 1;
    }
    SpChunk* chunk = nullptr;
};

SpkEssenceBase* MakeCounted(SpChunk*) { return new CountedEssence; }
// Stands for a factory that is registered but makes nothing, which is how the tests bring about
// the missing-essence status.
SpkEssenceBase* MakeNothing(SpChunk*) { return nullptr; }
unsigned IdTEST() { return SpkMakeId('T', 'E', 'S', 'T'); }
unsigned IdTEX2() { return SpkMakeId('T', 'E', 'X', '2'); }
unsigned IdNULL() { return SpkMakeId('N', 'U', 'L', 'L'); }

ackw::Resource Res(int32_t virtualId, const char* magic = "TEST", uint16_t flags = 0) {
    ackw::Resource r;
    r.magic = magic;
    r.flags = flags;
    r.virtualId = virtualId;
    r.payload = {uint32_t(virtualId)};
    return r;
}

// Takes up a slot and carries an id but has no chunk, so no essence is made for it.
ackw::Resource Virtual(int32_t virtualId) {
    ackw::Resource r;
    r.virtualOnly = true;
    r.virtualId = virtualId;
    return r;
}

ackw::Image Package(std::vector<ackw::Resource> resources, uint16_t flags = 0) {
    ackw::Package p;
    p.flags = flags;
    p.resources = std::move(resources);
    return ackw::WriteABRS(p);
}

// A kit heap that must be empty again after each test, a default essence
// server knowing 'TEST' and 'TEX2' (counted essences) and 'NULL' (declines).
class AckData : public KitHeapTest {
protected:
    explicit AckData(unsigned heapBytes = 64 * 1024) : KitHeapTest(heapBytes, true) {}
    void SetUp() override {
        KitHeapTest::SetUp();
        g_made = g_deleted = 0;
        SpkEraseDefaultEssenceServer();
        server_ = new SpkEssenceServer;
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(server_->AttachEssence(MakeCounted, IdTEST), 1);
        ASSERT_EQ(server_->AttachEssence(MakeCounted, IdTEX2), 1);
        ASSERT_EQ(server_->AttachEssence(MakeNothing, IdNULL), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(server_), 1);
        effect_ = ackw::WriteABDA(ackw::SampleEffect());
    }
    void TearDown() override {
        // The default is cleared before the server is deleted, so it does not outlive the object
        // it refers to. Both happen before the base TearDown looks at the heap.
        SpkEraseDefaultEssenceServer();
        delete server_;
        EXPECT_EQ(g_made, g_deleted) << "essences left undeleted";
        KitHeapTest::TearDown();
    }
    AckDataInst* NewInst() {
        AckDataInst* inst = new AckDataInst(effect_.chunk(), 0, 0);
        EXPECT_NE(inst, nullptr);
        return inst;
    }
    // Reads the slot table directly, because GetResourcePtr answers null while the instance is in
    // error. The cast is valid only because every essence in these tests is a CountedEssence.
    CountedEssence* Slot(AckDataInst* inst, unsigned i) { return static_cast<CountedEssence*>(inst->resources[i]); }

    SpkEssenceServer* server_ = nullptr;
    ackw::Image effect_;
};

TEST_F(AckData, ConstructionRelocatesTheEffectAndSelectsTrunkZero) {
    AckDataInst* inst = new AckDataInst(effect_.chunk(), 12, -3);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(std::string(inst->tag, 4), "ACBS");
    EXPECT_EQ(inst->status, ACK_DATA_OK);
    EXPECT_FALSE(inst->InError());
    EXPECT_EQ(inst->header, reinterpret_cast<_acdHeader*>(effect_.chunk()));
    EXPECT_EQ(effect_.chunk()->flags, 0x100);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(inst->curTrunk), effect_.at(effect_.trunks[0]));
    EXPECT_EQ(inst->essenceServer, server_);
    EXPECT_EQ(inst->userParam1, 12);
    EXPECT_EQ(inst->userParam2, -3);
    EXPECT_EQ(inst->GetTrunkDataNum(), 3u);
    EXPECT_EQ(inst->CheckExistTrunkData(0), 1);
    EXPECT_EQ(inst->CheckExistTrunkData(1), 0);
    EXPECT_EQ(inst->GetOptionParam(2), 42);
    // No package has been attached yet, so no virtual slot is waiting for an essence and the
    // answer is 1.
    EXPECT_EQ(inst->CheckVirtualResourceAttached(nullptr), 1);
    delete inst;

    // Breaks the magic of the effect for a second instance. Construction still yields an object,
    // with null header and trunk, and its status stays free of errors; callers have to notice the
    // refusal from the trunk count of 0 or the failed selection.
    std::memcpy(effect_.at(0), "XXXX", 4);
    testing::internal::CaptureStderr();
    inst = new AckDataInst(effect_.chunk(), 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Doz][Err]ABDA is wrong.\n");
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->header, nullptr);
    EXPECT_EQ(inst->curTrunk, nullptr);
    EXPECT_FALSE(inst->InError()) << "a refused effect is not an error of the instance";
    EXPECT_EQ(inst->GetTrunkDataNum(), 0u);
    EXPECT_EQ(inst->SetCurrentTrunkData(0), 0);
    delete inst;
}

// A selection works only below a record that is already selected, and a refused one returns 0 and
// leaves the cursor where it was. The pointer checks after each refusal cover the second half of
// that rule.
TEST_F(AckData, CursorsSelectInOrderAndRefuseWithoutMoving) {
    AckDataInst* inst = NewInst();
    // Turns an offset noted by the writer into an address, so cursors of different record types
    // can be compared in the same way.
    auto rec = [&](uint32_t offset) { return static_cast<void*>(effect_.at(offset)); };

    EXPECT_EQ(inst->SetCurrentLeafData(0), 0) << "no branch selected yet";
    EXPECT_EQ(inst->SetCurrentTrunkData(3), 0);
    EXPECT_EQ(static_cast<void*>(inst->curTrunk), rec(effect_.trunks[0]));
    ASSERT_EQ(inst->SetCurrentBranchData(0), 1);
    EXPECT_EQ(static_cast<void*>(inst->curBranch), rec(effect_.branches[0]));
    EXPECT_EQ(inst->SetCurrentBranchData(2), 0);
    EXPECT_EQ(static_cast<void*>(inst->curBranch), rec(effect_.branches[0]));
    ASSERT_EQ(inst->SetCurrentLeafData(0), 1);
    EXPECT_EQ(static_cast<void*>(inst->curLeaf), rec(effect_.leaves[0]));
    EXPECT_EQ(inst->SetCurrentLeafData(2), 0);
    EXPECT_EQ(static_cast<void*>(inst->curLeaf), rec(effect_.leaves[0]));

    // The first list (id 3) answers for -1.
    EXPECT_EQ(static_cast<void*>(inst->GetMomlist(-1)), rec(effect_.momLists[0]));
    EXPECT_EQ(static_cast<void*>(inst->GetMomlist(7)), rec(effect_.momLists[1]));
    EXPECT_EQ(inst->GetMomlist(8), nullptr);
    EXPECT_EQ(inst->GetMomNum(-1), 2u);
    EXPECT_EQ(inst->GetMomNum(7), 1u);
    EXPECT_EQ(inst->GetMomNum(8), 0u);
    ASSERT_EQ(inst->SetCurrentMomData(-1, 1), 1);
    EXPECT_EQ(static_cast<void*>(inst->curMom), rec(effect_.moms[1]));
    EXPECT_EQ(inst->curMom->momentumId, 40u);
    // List 7 exists but has a single record, so index 1 is refused; the next line fails earlier,
    // as no list has id 8. Neither moves the cursor from the second record of list 3.
    EXPECT_EQ(inst->SetCurrentMomData(7, 1), 0);
    EXPECT_EQ(inst->SetCurrentMomData(8, 0), 0);
    EXPECT_EQ(static_cast<void*>(inst->curMom), rec(effect_.moms[1]));
    ASSERT_EQ(inst->SetCurrentMomData(7, 0), 1);
    EXPECT_EQ(inst->curMom->momentumId, 101u);

    // Selecting a record clears the cursors below it.
    ASSERT_EQ(inst->SetCurrentLeafData(1), 1);
    EXPECT_EQ(inst->curMom, nullptr);
    EXPECT_EQ(inst->GetMomlist(-1), nullptr) << "a leaf without lists";
    EXPECT_EQ(inst->SetCurrentMomData(-1, 0), 0);
    ASSERT_EQ(inst->SetCurrentBranchData(1), 1);
    EXPECT_EQ(inst->curLeaf, nullptr);
    ASSERT_EQ(inst->SetCurrentTrunkData(2), 1);
    EXPECT_EQ(inst->curBranch, nullptr);
    // Slot 2 holds the second trunk that was written, because slot 1 is empty and has no record in
    // the image.
    EXPECT_EQ(static_cast<void*>(inst->curTrunk), rec(effect_.trunks[1]));

    // An empty trunk slot selects no record, and nothing can be selected below it.
    ASSERT_EQ(inst->SetCurrentTrunkData(1), 1);
    EXPECT_EQ(inst->curTrunk, nullptr);
    EXPECT_EQ(inst->SetCurrentBranchData(0), 0);
    delete inst;
}

TEST_F(AckData, ResourcesBecomeEssencesUnderSerialsAndVirtualIds) {
    AckDataInst* inst = NewInst();
    // One slot of each kind: a real resource, a virtual one, a real one flagged to get no essence,
    // and another virtual one. Only the first leads to an essence, so g_made becomes 1.
    ackw::Image first = Package({Res(10), Virtual(20), Res(30, "TEST", ACK_RESOURCE_FLAG_NO_ESSENCE), Virtual(21)});
    EXPECT_EQ(inst->AttachResource(first.chunk()), 1u);
    EXPECT_EQ(inst->status, ACK_DATA_OK);
    ASSERT_EQ(inst->resourceNum, 4u);
    EXPECT_EQ(g_made, 1);
    ASSERT_NE(Slot(inst, 0), nullptr);
    EXPECT_EQ(Slot(inst, 0)->chunk, reinterpret_cast<SpChunk*>(first.at(first.resources[0])));
    EXPECT_EQ(inst->GetResourcePtr(0), inst->resources[0]);
    EXPECT_EQ(inst->resources[1], nullptr);
    EXPECT_EQ(inst->resources[2], nullptr) << "a resource flagged 0x40 gets no essence";
    const std::vector<int32_t> ids(inst->virtualIds, inst->virtualIds + 4);
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 2, 21})) << "flag 0x40 takes the slot's own number";
    const std::vector<uint32_t> serials(inst->attachSerials, inst->attachSerials + 4);
    // A slot takes the serial of the call when the package had a chunk for it, so the flagged slot
    // shows 1 although its essence is null. The virtual slots stay at 0.
    EXPECT_EQ(serials, (std::vector<uint32_t>{1, 0, 1, 0}));

    // A second package fills only the slots still empty.
    ackw::Image second = Package({Res(40), Res(41, "TEX2"), Res(42), Res(43)});
    // What counts as empty is the essence pointer, not the serial. Slot 0 is full and stays as it
    // is, while slot 2 is filled despite its serial of 1. That makes three new essences, four in
    // all.
    EXPECT_EQ(inst->AttachResource(second.chunk()), 2u);
    EXPECT_EQ(g_made, 4);
    EXPECT_EQ(Slot(inst, 0)->chunk, reinterpret_cast<SpChunk*>(first.at(first.resources[0])));
    EXPECT_EQ(Slot(inst, 1)->chunk, reinterpret_cast<SpChunk*>(second.at(second.resources[1])));
    const std::vector<uint32_t> serials2(inst->attachSerials, inst->attachSerials + 4);
    EXPECT_EQ(serials2, (std::vector<uint32_t>{1, 2, 2, 2}));
    EXPECT_EQ(inst->virtualIds[0], 10);
    EXPECT_EQ(inst->virtualIds[3], 43);

    // Detaching by serial removes exactly what that call attached.
    EXPECT_EQ(inst->DetachResource(2, 0), 1);
    EXPECT_EQ(g_deleted, 3);
    EXPECT_NE(inst->resources[0], nullptr);
    EXPECT_EQ(inst->resources[1], nullptr);
    EXPECT_EQ(inst->resources[3], nullptr);
    // No package was given serial 7. The second argument of 1 removes everything whatever its
    // serial, so the essence left in slot 0 goes too.
    EXPECT_EQ(inst->DetachResource(7, 1), 1);
    EXPECT_EQ(g_deleted, 4);
    EXPECT_EQ(inst->resources[0], nullptr);

    // Zero resources: nothing attached, only the serial counts.
    ackw::Image none = Package({});
    // An empty package still uses up a serial, and so the return value is 3. The serials of
    // detached packages are not handed out again.
    EXPECT_EQ(inst->AttachResource(none.chunk()), 3u);
    EXPECT_EQ(g_made, 4);
    delete inst;
    EXPECT_EQ(g_deleted, 4);
}

TEST_F(AckData, StatusCodesAndTheErrorBit) {
    ackw::Image pkg = Package({Res(1), Res(2, "NULL"), Res(3)});

    // Null package: status 2, serial not counted; a later package clears it.
    AckDataInst* inst = NewInst();
    // The return value 0 means no serial was given, which is why the next package still gets 1.
    EXPECT_EQ(inst->AttachResource(nullptr), 0u);
    EXPECT_EQ(inst->status, ACK_DATA_NO_PACKAGE);
    EXPECT_TRUE(inst->InError());
    ackw::Image good = Package({Res(1)});
    EXPECT_EQ(inst->AttachResource(good.chunk()), 1u);
    EXPECT_EQ(inst->status, ACK_DATA_OK);
    EXPECT_FALSE(inst->InError());
    delete inst;

    // A resource no factory makes: status 4; what came before stays attached.
    inst = NewInst();
    // The failed call does count: it returns serial 1 although the package stopped at its second
    // resource. Slot 0 was filled before that, slot 1 has no essence, and slot 2 is not tried
    // although its factory would have worked.
    EXPECT_EQ(inst->AttachResource(pkg.chunk()), 1u);
    EXPECT_EQ(inst->status, ACK_DATA_NO_ESSENCE);
    EXPECT_TRUE(inst->InError());
    EXPECT_NE(inst->resources[0], nullptr);
    EXPECT_EQ(inst->resources[1], nullptr);
    EXPECT_EQ(inst->resources[2], nullptr) << "nothing is attached once in error";
    EXPECT_EQ(inst->GetResourcePtr(0), nullptr) << "an instance in error answers null";
    // One essence came from the good package of the first instance and one from the first resource
    // here.
    EXPECT_EQ(g_made, 2);
    delete inst;
    EXPECT_EQ(g_deleted, 2) << "an instance in error still deletes what it owns";

    // No default essence server: 17, then 4 at the first resource.
    SpkEraseDefaultEssenceServer();
    inst = NewInst();
    EXPECT_EQ(inst->status, ACK_DATA_NO_ESSENCE_SERVER);
    EXPECT_TRUE(inst->InError());
    ackw::Image virtualOnly = Package({Virtual(5)});
    // A virtual resource needs no essence, so attaching this package succeeds without a server and
    // resets the status to OK. The missing server shows again only with the next package, where
    // slot 0 is still empty and needs an essence.
    EXPECT_EQ(inst->AttachResource(virtualOnly.chunk()), 1u);
    EXPECT_EQ(inst->status, ACK_DATA_OK);
    EXPECT_FALSE(inst->InError());
    EXPECT_EQ(inst->virtualIds[0], 5);
    ackw::Image needsEssence = Package({Res(6)});
    EXPECT_EQ(inst->AttachResource(needsEssence.chunk()), 2u);
    EXPECT_EQ(inst->status, ACK_DATA_NO_ESSENCE);
    EXPECT_TRUE(inst->InError());
    delete inst;
}

TEST_F(AckData, OverwrittenResourcesAreDeletedOnlyWhenOwned) {
    AckDataInst* inst = NewInst();
    // Id 21 is given to two slots on purpose, so that one essence can end up in both and must
    // still be deleted just once.
    ackw::Image pkg = Package({Virtual(20), Virtual(21), Virtual(21), Res(30), Virtual(22)});
    ASSERT_EQ(inst->AttachResource(pkg.chunk()), 1u);
    CountedEssence* outside = new CountedEssence;
    CountedEssence* handed = new CountedEssence;
    CountedEssence* keptByOne = new CountedEssence;
    ASSERT_TRUE(outside && handed && keptByOne);

    // The third argument decides the ownership: with 0 the essence stays the caller's, with 1 the
    // instance deletes it. The essence is found again by slot number, while the replacement is
    // addressed by virtual id.
    EXPECT_EQ(inst->OverwriteResourceInstance(outside, 20, 0), 1);
    EXPECT_EQ(inst->GetResourcePtr(0), outside);
    EXPECT_EQ(inst->OverwriteResourceInstance(handed, 21, 1), 1);
    EXPECT_EQ(inst->GetResourcePtr(1), handed);
    EXPECT_EQ(inst->GetResourcePtr(2), handed) << "every slot of the id";
    EXPECT_EQ(inst->OverwriteResourceInstance(keptByOne, 22, 1), 1);
    // Replacing an owned essence normally deletes the old one. Here old and new are the same
    // object, so deleting it would leave the slot with a dangling pointer.
    EXPECT_EQ(inst->OverwriteResourceInstance(keptByOne, 22, 1), 1) << "the same essence again is kept";
    EXPECT_EQ(inst->OverwriteResourceInstance(outside, 99, 0), 0);
    EXPECT_EQ(inst->OverwriteResourceInstance(nullptr, 20, 0), 0);
    EXPECT_EQ(inst->OverwriteResourceInstance(outside, -1, 0), 0);

    // The packaged essence of id 30 is replaced by one made from another chunk.
    ackw::Image other = Package({Res(31, "TEX2")});
    SpChunk* replacement = reinterpret_cast<SpChunk*>(other.at(other.resources[0]));
    // The essence for id 30 belonged to the instance, as it was made from the package, so it is
    // deleted at once. The new one is owned in the same way.
    EXPECT_EQ(inst->OverwriteResource(replacement, 30), 1);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(static_cast<CountedEssence*>(inst->GetResourcePtr(3))->chunk, replacement);
    EXPECT_EQ(inst->OverwriteResource(replacement, 99), 0);
    EXPECT_EQ(inst->OverwriteResource(nullptr, 30), 0);
    EXPECT_EQ(inst->OverwriteResource(replacement, -1), 0);

    delete inst;
    // Four deletions in all: the packaged essence of id 30 earlier, then handed, keptByOne and the
    // replacement now. The essence in slot 0 is left alone, as it was passed with ownership 0.
    EXPECT_EQ(g_deleted, 4) << "handed (in two slots) once, keptByOne once, the replacement once";
    // Deleted by the test because nobody else owns it, and only after the instance that still held
    // its pointer. This brings the deletions up to the five essences made.
    delete outside;
}

TEST_F(AckData, LargerLaterPackageFillsOnlyTheSlotsThatExist) {
    AckDataInst* inst = NewInst();
    ackw::Image small = Package({Virtual(1), Virtual(2)});
    ASSERT_EQ(inst->AttachResource(small.chunk()), 1u);
    // The first package fixed the number of slots at 2. Only the resources with ids 3 and 4 find a
    // place, so two essences are made and the other two resources are reported in the log and
    // dropped.
    ackw::Image large = Package({Res(3), Res(4), Res(5), Res(6)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(inst->AttachResource(large.chunk()), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Doz][Err]ABRS has 4 resources, 2 slots.\n");
    EXPECT_EQ(inst->resourceNum, 2u);
    EXPECT_EQ(g_made, 2);
    EXPECT_EQ(inst->virtualIds[1], 4);
    // Entries written past the end of the two-slot tables would damage the neighbouring heap
    // blocks, which this check is meant to show.
    EXPECT_EQ(heap_.CheckConsistency(0), 1);
    delete inst;
}

// A kit heap with room for an instance but not for the slot tables of 1000 resources.
class AckDataSmallHeap : public AckData {
protected:
    AckDataSmallHeap() : AckData(6 * 1024) {}
};

TEST_F(AckDataSmallHeap, SlotTablesThatDoNotFitLeaveStatus8AndNoTables) {
    SpkHeapStatus empty;
    heap_.GetStatus(&empty, 0);
    // The heap is measured before and after the instance is made, so the tables can be told apart
    // from the instance itself. At four bytes an entry, three tables of 1000 slots need 12,000
    // bytes, against a heap of 6,144.
    AckDataInst* inst = NewInst();
    SpkHeapStatus withInst;
    heap_.GetStatus(&withInst, 0);
    std::vector<ackw::Resource> many;
    for (int i = 0; i < 1000; i++) {
        many.push_back(Virtual(i));
    }
    ackw::Image pkg = Package(many);
    testing::internal::CaptureStderr();
    EXPECT_EQ(inst->AttachResource(pkg.chunk()), 1u);
    // Ends the capture and drops the text, since this test makes no claim about what is logged.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(inst->status, ACK_DATA_NO_MEMORY);
    EXPECT_TRUE(inst->InError());
    EXPECT_EQ(inst->resourceNum, 0u);
    EXPECT_EQ(inst->resources, nullptr);
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    // Equal block counts show that a table which did fit was given back when a later one failed,
    // and did not stay behind half used.
    EXPECT_EQ(after.usedCount, withInst.usedCount) << "no table is kept";
    EXPECT_EQ(inst->GetResourcePtr(0), nullptr);
    // Detaching everything has to cope with null tables and still reports 1.
    EXPECT_EQ(inst->DetachResource(0, 1), 1);
    delete inst;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(after.usedBytes, empty.usedBytes);
}

TEST_F(AckData, PackageAccessorsNeedARelocatedPackage) {
    ackw::Image pkg = Package({Res(7), Virtual(-5)}, 0x0013);
    _abrHeader* h = reinterpret_cast<_abrHeader*>(pkg.chunk());
    EXPECT_EQ(AckVersionCheckABRS(pkg.chunk()), 1);
    EXPECT_EQ(AckGetResourceNum(h), 2u);
    // Before relocation the package answers only its resource count; the chunk is null and the id
    // is 0 rather than the -5 stored for slot 1.
    EXPECT_EQ(AckGetResourceData(h, 0), nullptr);
    EXPECT_EQ(AckGetVirtualResourceId(h, 1), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(AckSolveChunkABRS(pkg.chunk()), h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // 0x0013 becomes 0x0113: only the relocated bit is added here. In an effect chunk, by
    // contrast, the whole flags word is overwritten with 0x100.
    EXPECT_EQ(h->flags, 0x0113) << "the other flag bits are kept";
    EXPECT_EQ(AckGetResourceData(h, 0), reinterpret_cast<SpChunk*>(pkg.at(pkg.resources[0])));
    EXPECT_EQ(AckGetResourceData(h, 1), nullptr);
    EXPECT_EQ(AckGetResourceData(h, 2), nullptr);
    EXPECT_EQ(AckGetVirtualResourceId(h, 0), 7);
    EXPECT_EQ(AckGetVirtualResourceId(h, 1), -5);
    const std::vector<uint32_t> relocated = pkg.words;
    EXPECT_EQ(AckSolveChunkABRS(pkg.chunk()), h);
    EXPECT_EQ(pkg.words, relocated) << "a second solve changes nothing";

    // The version is checked by AckVersionCheckABRS only.
    pkg.setWord(16, 2005080901);
    // Solving a package does not look at the version, relocated or not, so a caller who cares has
    // to ask AckVersionCheckABRS separately.
    EXPECT_EQ(AckVersionCheckABRS(pkg.chunk()), 0);
    EXPECT_EQ(AckSolveChunkABRS(pkg.chunk()), h);
    EXPECT_EQ(AckVersionCheckABRS(nullptr), 0);
    EXPECT_EQ(AckGetResourceNum(nullptr), 0u);
    std::memcpy(pkg.at(0), "ABDA", 4);
    EXPECT_EQ(AckGetResourceNum(h), 0u);
    EXPECT_EQ(AckGetResourceData(h, 0), nullptr);
}

struct PackageCase {
    const char* name;
    void (*damage)(ackw::GuardedCopy& g, const ackw::Image& img);
    bool nullChunk;
    // When false, other lines may come before lastLine and only the end of the log is compared.
    bool only;  // the line is all that is logged
    const char* lastLine;
};

// Every refusal has to return null and leave the bytes as the damage left them, so a package must
// be checked in full before its first offset is converted.
TEST_F(AckData, RefusedPackagesLogTheirLinesWithoutAccessOutsideThem) {
    constexpr const char* kOutside = "[Doz][Err]ABRS records lie outside the chunk.\n";
    const PackageCase cases[] = {
        {"null", [](ackw::GuardedCopy&, const ackw::Image&) {}, true, true, "[Doz][Err]ABRS chunk is NULL.\n"},
        {"wrong magic", [](ackw::GuardedCopy& g, const ackw::Image&) { std::memcpy(g.at(0), "ABDA", 4); }, false, true,
         "[Doz][Err]ABRS is wrong.\n"},
        {"missing POF0", [](ackw::GuardedCopy& g, const ackw::Image& img) { std::memcpy(g.at(img.pof0), "FOP0", 4); },
         false, true, "[Doz][Err]Not found POF0.\n"},
        {"POF0 offset beyond the chunk",
         [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(24, img.bytes); }, false, true,
         "[Doz][Err]Not found POF0.\n"},
        {"offset list beyond the chunk",
         [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.pof0 + 4, 0x10000); }, false, false,
         "[Doz][Err]ABRS POF0 list is broken.\n"},
        {"size shorter than the header", [](ackw::GuardedCopy& g, const ackw::Image&) {
             // Sizes of 8 and 16 make 24 bytes in all, which leaves no room for the POF0 offset
             // word that starts at byte 24.
             g.setWord(4, 8);
             g.setWord(8, 16);
         },
         false, true, "[Doz][Err]ABRS is shorter than its header.\n"},
        {"resource table running past the end",
         [](ackw::GuardedCopy& g, const ackw::Image&) { g.setWord(20, 0x10000000); }, false, true, kOutside},
        {"resource offset beyond the chunk",
         [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(28, img.bytes + 8); }, false, true, kOutside},
        {"resource chunk larger than the package",
         [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.resources[0] + 4, img.bytes); }, false,
         true, kOutside},
        {"resource header shorter than a chunk header",
         [](ackw::GuardedCopy& g, const ackw::Image& img) { g.setWord(img.resources[0] + 8, 8); }, false, true,
         kOutside},
    };
    for (const PackageCase& k : cases) {
        // The first resource has a chunk of its own, which the cases on resource sizes need in
        // order to have something to damage. The virtual one covers a slot without a chunk.
        const ackw::Image img = Package({Res(1), Virtual(2)});
        ackw::GuardedCopy g(img);
        k.damage(g, img);
        const std::vector<uint8_t> before = g.bytes();
        testing::internal::CaptureStderr();
        _abrHeader* solved = AckSolveChunkABRS(k.nullChunk ? nullptr : g.chunk());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(solved, nullptr) << k.name;
        if (k.only) {
            EXPECT_EQ(log, k.lastLine) << k.name;
        }
        // Asserted before the subtraction below, which would wrap around for a shorter log.
        ASSERT_GE(log.size(), std::strlen(k.lastLine)) << k.name << ": " << log;
        EXPECT_EQ(log.substr(log.size() - std::strlen(k.lastLine)), k.lastLine) << k.name << ": " << log;
        EXPECT_EQ(g.bytes(), before) << k.name;
    }
}

}  // namespace
