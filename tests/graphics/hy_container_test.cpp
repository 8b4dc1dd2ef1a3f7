// Containers and the object manager with a small test container: tags,
// registration, chunk copies and empty chunks, destruction delays, the
// manager's own heap with garbage collection moving chunks, and the module's
// start and finish.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/hy_container.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/nn_file_image.h"

namespace {

// One record is made for each move callback. chunkSeen holds the container's own pointer at that
// moment, so a test can tell whether the callback ran before or after the pointer was switched.
struct Move {
    const void* from;
    const void* to;
    const void* chunkSeen;  // the container's chunk pointer during the call
};

// Keeps its storage in a static pool that deletion does not give back, so the
// tag word can still be read after the manager has deleted it.
class TestContainer : public HyContainer {
public:
    // The delay counts frame ends after Destroy: 0 is deleted at the first one, 1 at the second.
    explicit TestContainer(void* chunk = nullptr, int delay = 0) : HyContainer(chunk) { m_destroyDelay = delay; }
    // Counts every destructor run, whether the manager or a test did the deleting.
    ~TestContainer() override { deletions()++; }

    void PreMoveChunk(void* oldChunk, const void* newChunk) override {
        pre.push_back({oldChunk, newChunk, m_chunk});
    }
    void PostMoveChunk(const void* oldChunk, void* newChunk) override {
        post.push_back({oldChunk, newChunk, m_chunk});
    }

    // Hands out 64 slots in turn. The index is not reset between tests, so a slot comes round
    // again only after 64 further creations. A test that reads the tag of a deleted container
    // depends on its slot not having been reused by then.
    static void* operator new(size_t size) {
        alignas(16) static unsigned char pool[64][sizeof(TestContainer)];
        static unsigned next = 0;
        EXPECT_LE(size, sizeof(pool[0]));
        return pool[next++ % 64];
    }
    static void operator delete(void*) {}

    static int& deletions() {
        static int n = 0;
        return n;
    }

    std::vector<Move> pre;
    std::vector<Move> post;
};

// Reads the raw bytes instead of calling GetTypeTag, because the object may already have been
// destroyed. It depends on the tag lying at byte 4 of the object, so a change of layout in front
// of the tag must be followed here.
uint32_t tagOf(const void* object) {
    uint32_t tag;
    std::memcpy(&tag, static_cast<const uint8_t*>(object) + 4, 4);
    return tag;
}

int lastCode() {
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    return code;
}

// Tests compare this count before and after a step, since the last code alone cannot show whether
// a report is new or left from earlier.
int notifyCount() { return _hyNotifyGetLast(nullptr, nullptr); }

class ObjectManagerTest : public testing::Test {
protected:
    // The counter is static and outlives each test, so it has to start from zero here.
    void SetUp() override { TestContainer::deletions() = 0; }
    void TearDown() override { stop(); }

    // Without a heap of its own, heap_ stays null and the manager is started with a null heap. The
    // library has to be opened before the manager is initialised. A failed assertion in here
    // leaves only this helper, not the calling test.
    void start(bool ownHeap) {
        if (ownHeap) {
            // aligned_alloc wants a size that is a multiple of the alignment; 64 * 1024 is a
            // multiple of 64.
            area_ = std::aligned_alloc(64, AREA_SIZE);
            heap_ = new IzHeap(area_, AREA_SIZE, 16);
            ASSERT_TRUE(heap_->TestStatus(IZ_STATUS_READY));
        }
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(heap_), 1);
    }
    // Takes things down in reverse order: the manager before the heap it uses, and the heap before
    // the memory it sits in. Clearing the pointers and checking for a manager let a test call
    // this, or finish the module itself, and still have TearDown call it again. That is also why
    // the result of closing is ignored.
    void stop() {
        if (_hyObjectManagerGet()) {
            _hyObjectManagerFinish();
        }
        _hyObjectManagerCloseLibrary();
        delete heap_;
        heap_ = nullptr;
        std::free(area_);
        area_ = nullptr;
    }
    static void frameEnd() { ASSERT_EQ(_hyObjectManagerServer(), 1); }

    static constexpr unsigned AREA_SIZE = 64 * 1024;
    void* area_ = nullptr;
    IzHeap* heap_ = nullptr;
};

TEST_F(ObjectManagerTest, DestroyedContainerIsDeletedAfterItsDelayOfFrames) {
    start(false);
    // The container with the longer delay is created and destroyed first, so the order of deletion
    // below can only come from the delays.
    TestContainer* late = new TestContainer(nullptr, 1);
    TestContainer* soon = new TestContainer(nullptr, 0);
    EXPECT_EQ(HyObjectManagerGetContainerCount(), 2u);
    late->Destroy();
    soon->Destroy();
    EXPECT_EQ(late->GetListState(), uint32_t(HY_CONTAINER_DESTROYED));
    EXPECT_EQ(HyObjectManagerGetContainerCount(), 0u);
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 2u);
    EXPECT_EQ(TestContainer::deletions(), 0) << "nothing is deleted at the call";

    // The delay of 0 has run out here, while the delay of 1 has one more frame end to go.
    frameEnd();  // end of frame N
    EXPECT_EQ(TestContainer::deletions(), 1);
    EXPECT_EQ(tagOf(soon), IZ_TYPE_TAG_DEAD);
    EXPECT_EQ(tagOf(late), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 1u);

    frameEnd();  // end of frame N + 1
    EXPECT_EQ(TestContainer::deletions(), 2);
    EXPECT_EQ(tagOf(late), IZ_TYPE_TAG_DEAD);
    EXPECT_EQ(_hyObjectManagerGet()->_getTotalCount(), 0u);
}

TEST_F(ObjectManagerTest, DestroyTwiceIsDestroyOnceAndUnregisteredDestroyDoesNothing) {
    start(false);
    TestContainer* c = new TestContainer();
    c->Destroy();
    c->Destroy();
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 1u);
    frameEnd();
    EXPECT_EQ(TestContainer::deletions(), 1);
    // A second frame end would bring out a container that had been queued twice.
    frameEnd();
    EXPECT_EQ(TestContainer::deletions(), 1);

    // A container made while no manager exists is never registered.
    stop();
    // Taken after stop(), so that reports made while stopping are not counted.
    int before = notifyCount();
    TestContainer* orphan = new TestContainer();
    EXPECT_EQ(notifyCount(), before + 1);
    EXPECT_EQ(lastCode(), 19);
    EXPECT_TRUE(orphan->TestStatus(0x40000000u));
    EXPECT_EQ(orphan->GetListState(), uint32_t(HY_CONTAINER_UNREGISTERED));
    // A manager started later does not take the orphan in, so Destroy queues nothing and the test
    // has to delete the container itself.
    start(false);
    orphan->Destroy();
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 0u);
    frameEnd();
    EXPECT_EQ(TestContainer::deletions(), 1);
    delete orphan;
    EXPECT_EQ(lastCode(), 19) << "destruction without a manager reports too";
    EXPECT_EQ(tagOf(orphan), IZ_TYPE_TAG_DEAD);
}

TEST_F(ObjectManagerTest, AllocateChunkMakesAnEmptyChunkOnce) {
    start(false);
    TestContainer* c = new TestContainer();
    EXPECT_EQ(c->GetTypeTag(), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(c->GetTargetPlatform(), 0) << "no chunk";
    ASSERT_EQ(c->AllocateChunk(20), 1);
    // The 16-byte header holds the magic, the body size, the header size and a zero word. The 20
    // bytes asked for are rounded up to 32, which makes 48 bytes with the header.
    const uint32_t* words = static_cast<const uint32_t*>(c->GetChunk());
    EXPECT_EQ(words[0], 0x454D5054u);
    // The magic 0x454D5054 is stored low byte first, so it reads as TPME in memory.
    EXPECT_EQ(std::memcmp(words, "TPME", 4), 0);
    EXPECT_EQ(words[1], 32u);
    EXPECT_EQ(words[2], 16u);
    EXPECT_EQ(words[3], 0u);
    void* first = c->GetChunk();
    // A second call is refused and leaves the first chunk in place, so pointers to it stay valid.
    EXPECT_EQ(c->AllocateChunk(64), 0);
    EXPECT_EQ(c->GetChunk(), first);
    c->Destroy();
}

TEST_F(ObjectManagerTest, ChunkCopiesTakeTheSizeOfTheirKind) {
    start(false);
    // Any chunk: header size + body size, whatever follows.
    std::vector<uint8_t> plain(64, 0xEE);
    // A body of 24 plus a header of 16 gives 40. The buffer is 64 bytes long, so the 24 filler
    // bytes behind the chunk must not be counted.
    const uint32_t header[4] = {0x54534554u, 24, 16, 0x00000123u};
    std::memcpy(plain.data(), header, sizeof(header));
    EXPECT_EQ(HyObjectManager::_getChunkCopySize(plain.data()), 40u);
    TestContainer* c = new TestContainer(plain.data());
    ASSERT_NE(c->GetChunk(), nullptr);
    EXPECT_NE(c->GetChunk(), plain.data());
    EXPECT_EQ(std::memcmp(c->GetChunk(), plain.data(), 40), 0);
    // The 3 comes from the low bits of the fourth header word, 0x123.
    EXPECT_EQ(c->GetTargetPlatform(), 3);
    c->Destroy();

    // A model-library image: its resource size, not its first chunk's header.
    hytest::FileImage image = hytest::makeFileImage({1, 2, 3, 4}, {});
    // The two ways of measuring must differ for this image, or the next check would pass whichever
    // one was used.
    ASSERT_NE(HyNnGetResourceSize(image.bytes()), image.word(4) + image.word(8));
    EXPECT_EQ(HyObjectManager::_getChunkCopySize(image.bytes()), HyNnGetResourceSize(image.bytes()));
    EXPECT_EQ(HyNnGetResourceSize(image.bytes()), image.size);
    TestContainer* model = new TestContainer(image.bytes());
    ASSERT_NE(model->GetChunk(), nullptr);
    EXPECT_EQ(std::memcmp(model->GetChunk(), image.bytes(), image.size), 0);
    model->Destroy();
}

TEST_F(ObjectManagerTest, FailedCopyMarksTheContainer) {
    start(true);
    // The header claims 0x7FFFFFF0 + 16 = 0x80000000 bytes, far beyond the 64 KB heap, so the
    // allocation has to fail. Only 16 bytes really exist behind the pointer, so the test relies on
    // failing before anything is copied.
    std::vector<uint32_t> huge = {0x54534554u, 0x7FFFFFF0u, 16, 0};
    TestContainer* c = new TestContainer(huge.data());
    EXPECT_EQ(lastCode(), 21);
    EXPECT_TRUE(c->TestStatus(0x40000000u));
    EXPECT_EQ(c->GetChunk(), nullptr);
    EXPECT_EQ(c->GetListState(), uint32_t(HY_CONTAINER_LIVE)) << "still registered, to be destroyed";
    c->Destroy();
    frameEnd();
    EXPECT_EQ(TestContainer::deletions(), 1);
}

TEST_F(ObjectManagerTest, CollectionMovesChunksAndTellsTheirContainers) {
    start(true);
    TestContainer* c[3];
    for (int i = 0; i < 3; i++) {
        c[i] = new TestContainer();
        ASSERT_EQ(c[i]->AllocateChunk(96), 1);
        // Fills the body behind the 16-byte header with a value of its own for each container, so
        // that contents mixed up or lost in a move show up.
        std::memset(static_cast<uint8_t*>(c[i]->GetChunk()) + 16, 0x10 + i, 96);
    }
    void* before[3] = {c[0]->GetChunk(), c[1]->GetChunk(), c[2]->GetChunk()};
    // Destroying the middle container is what opens a gap for the collection to close.
    c[1]->Destroy();
    HyObjectManagerCollectGarbage();
    EXPECT_EQ(c[0]->GetChunk(), before[0]) << "nothing moves before the frame end";
    // This one call both deletes container 1, whose delay is 0, and carries out the requested
    // collection.
    frameEnd();
    EXPECT_EQ(_hyObjectManagerGet()->_getCollectionRequest(), 0u);

    int moved = 0;
    // Container 1 is gone by now. Which of the other two moves depends on where the heap placed
    // them, so each may either have stayed or have moved exactly once.
    for (int i : {0, 2}) {
        ASSERT_EQ(c[i]->pre.size(), c[i]->post.size());
        if (c[i]->pre.empty()) {
            EXPECT_EQ(c[i]->GetChunk(), before[i]);
        } else {
            moved++;
            ASSERT_EQ(c[i]->pre.size(), 1u);
            EXPECT_EQ(c[i]->pre[0].from, before[i]);
            EXPECT_EQ(c[i]->pre[0].chunkSeen, before[i]);
            EXPECT_EQ(c[i]->post[0].from, before[i]);
            EXPECT_EQ(c[i]->post[0].to, c[i]->pre[0].to);
            EXPECT_EQ(c[i]->post[0].chunkSeen, before[i]) << "the chunk pointer changes after PostMoveChunk";
            EXPECT_EQ(c[i]->GetChunk(), c[i]->post[0].to);
            EXPECT_NE(c[i]->GetChunk(), before[i]);
        }
        const uint8_t* chunk = static_cast<const uint8_t*>(c[i]->GetChunk());
        EXPECT_EQ(std::memcmp(chunk, "TPME", 4), 0);
        for (int b = 0; b < 96; b++) {
            ASSERT_EQ(chunk[16 + b], 0x10 + i) << "container " << i << " byte " << b;
        }
    }
    // Without this the loop would also pass if the collection had moved nothing.
    EXPECT_GE(moved, 1);
    c[0]->Destroy();
    c[2]->Destroy();
}

TEST_F(ObjectManagerTest, CollectionWithoutAHeapOnlyClearsTheRequest) {
    start(false);
    TestContainer* a = new TestContainer();
    TestContainer* b = new TestContainer();
    ASSERT_EQ(a->AllocateChunk(16), 1);
    ASSERT_EQ(b->AllocateChunk(16), 1);
    void* chunkA = a->GetChunk();
    b->Destroy();
    HyObjectManagerCollectGarbage();
    EXPECT_EQ(_hyObjectManagerGet()->_getCollectionRequest(), 1u);
    frameEnd();
    EXPECT_EQ(_hyObjectManagerGet()->_getCollectionRequest(), 0u);
    EXPECT_EQ(a->GetChunk(), chunkA);
    EXPECT_TRUE(a->pre.empty());
    IzHeapStatus status;
    // Filled with ones first, so the zeros below must have been written by the call.
    std::memset(&status, 0xFF, sizeof(status));
    EXPECT_EQ(HyObjectManagerGetHeapStatus(&status), 1);
    EXPECT_EQ(status.areaSize, 0u);
    EXPECT_EQ(status.blockCount, 0u);
    a->Destroy();
}

TEST_F(ObjectManagerTest, ModuleStartAndFinishReportTheirFaults) {
    start(false);
    EXPECT_EQ(_hyObjectManagerGet()->GetTypeTag(), IzMakeTypeTag('H', 'O', 'M', 'N'));
    // A second start is refused while a manager exists, and so is closing the library; each
    // reports its own code.
    EXPECT_EQ(_hyObjectManagerInit(nullptr), 0);
    EXPECT_EQ(lastCode(), 18);
    EXPECT_EQ(_hyObjectManagerCloseLibrary(), 0);
    EXPECT_EQ(lastCode(), 17);

    TestContainer* live = new TestContainer(nullptr, 0);
    // No frame end follows, so the delay of 3 is still running when the manager finishes, and
    // finishing deletes the container regardless.
    TestContainer* waiting = new TestContainer(nullptr, 3);
    waiting->Destroy();
    // Finishing succeeds even though a live container remains; the leftover is only reported.
    EXPECT_EQ(_hyObjectManagerFinish(), 1);
    EXPECT_EQ(lastCode(), 20);
    EXPECT_EQ(TestContainer::deletions(), 1) << "the destroyed one is deleted, the live one left alone";
    EXPECT_EQ(tagOf(live), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(live->GetObjectManager(), nullptr) << "no longer tied to the finished manager";
    EXPECT_EQ(_hyObjectManagerFinish(), 0);
    EXPECT_EQ(lastCode(), 19);
    EXPECT_EQ(_hyObjectManagerCloseLibrary(), 1);
    // The live container was left to the test, which can delete it even after the library is
    // closed.
    delete live;

    // With no manager, these calls return null or zero instead of failing.
    EXPECT_EQ(HyObjectManagerAllocBuffer(16), nullptr);
    EXPECT_EQ(HyObjectManagerGetContainerCount(), 0u);
    IzHeapStatus status;
    EXPECT_EQ(HyObjectManagerGetHeapStatus(&status), 0);
}

TEST_F(ObjectManagerTest, BuffersComeFromTheManagersHeap) {
    start(true);
    EXPECT_EQ(HyObjectManagerGetHeap(), heap_);
    // The baseline is read first because the heap need not be empty at this point; only the
    // difference of one block matters.
    IzHeapStatus before;
    HyObjectManagerGetHeapStatus(&before);
    void* buffer = HyObjectManagerAllocBuffer(100);
    ASSERT_NE(buffer, nullptr);
    // The buffer must start inside the area given to the heap, which shows it did not come from
    // the general allocator.
    EXPECT_GE(buffer, area_);
    EXPECT_LT(buffer, static_cast<uint8_t*>(area_) + AREA_SIZE);
    IzHeapStatus during;
    HyObjectManagerGetHeapStatus(&during);
    EXPECT_EQ(during.usedCount, before.usedCount + 1);
    HyObjectManagerFreeBuffer(buffer);
    IzHeapStatus after;
    HyObjectManagerGetHeapStatus(&after);
    EXPECT_EQ(after.usedCount, before.usedCount);
}

}  // namespace
