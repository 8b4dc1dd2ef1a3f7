/*
 * Checks the order in which the packet queue serves its callbacks, and the linked list on its own.
 * The queue tests stall the worker with a "gate" packet, queue the others behind it, and then let
 * it go, so the order does not depend on timing. Worker and test share the recorder, whose mutex
 * guards its flags and vectors. Packets and list items belong to the test and are linked through
 * their own prev and next pointers, so they must stay alive for as long as they are queued or
 * listed.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "middleware/fs/kelfs_list.h"
#include "middleware/fs/kelfs_queue.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/base_test_helpers.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

// The callbacks cast to this type without a check, so nothing else may go on the queue.
// returnsLeft says how many more times the first callback hands the packet back.
struct NamedPacket : KelFsQueue::Packet {
    std::string name;
    int returnsLeft = 0;
};

// Records the service order seen by both callback slots; the packet named
// "gate" holds the worker until the test opens it.
struct Recorder {
    KelFsQueue* queue = nullptr;
    std::mutex m;
    std::condition_variable cv;
    bool gateHeld = false;
    bool gateOpen = false;
    std::vector<std::string> slot0, slot1;

    static void first(void* user, KelFsQueue::Packet* p)
    {
        Recorder* r = static_cast<Recorder*>(user);
        NamedPacket* np = static_cast<NamedPacket*>(p);
        // It has to be a unique_lock: the wait below releases the mutex while it sleeps, which
        // lets the test get in to open the gate. The time limit turns a forgotten gate into a
        // failure instead of a hang.
        std::unique_lock<std::mutex> g(r->m);
        r->slot0.push_back(np->name);
        if (np->name == "gate") {
            r->gateHeld = true;
            r->cv.notify_all();
            EXPECT_TRUE(r->cv.wait_for(g, testwait::Limit(), [&] { return r->gateOpen; })) << "the gate never opened";
        }
        // The packet is returned from inside its own callback, with the recorder's mutex held. The
        // second slot still sees this pass, so a packet returned once shows up twice in both
        // vectors.
        if (np->returnsLeft > 0) {
            np->returnsLeft--;
            KelError e;
            r->queue->ReturnPacket(np, e);
        }
    }
    static void second(void* user, KelFsQueue::Packet* p)
    {
        Recorder* r = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> g(r->m);
        r->slot1.push_back(static_cast<NamedPacket*>(p)->name);
    }
    // Counts the second slot because it is called last: once a packet is in slot1, it is in slot0
    // as well.
    size_t served()
    {
        std::lock_guard<std::mutex> g(m);
        return slot1.size();
    }
};

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelError e;
        queue = KelFsQueue::Create(heap.get(), e);
        ASSERT_NE(queue, nullptr);
        rec.queue = queue;
    }
    void TearDown() override { Shut(); }
    // Opens the gate and destroys the queue, whose worker may still hold a
    // packet in its callback: a test whose packets are its own locals calls
    // it before they go, so that the worker never reads a packet that is gone.
    void Shut()
    {
        if (queue == nullptr) {
            return;
        }
        KelError e;
        {
            std::lock_guard<std::mutex> g(rec.m);
            rec.gateOpen = true;
            rec.cv.notify_all();
        }
        // The lock must be gone by now, as the callback needs the mutex again to get out of its
        // wait.
        queue->Destroy(e);
        // Makes the later call from TearDown return at once when a test has already shut the
        // queue.
        queue = nullptr;
    }
    static NamedPacket packet(const std::string& name, int priority)
    {
        NamedPacket p;
        p.name = name;
        p.priority = priority;
        return p;
    }

    KelErrCapture errors;
    TestKelHeap heap{16384, true};
    KelFsQueue* queue = nullptr;
    Recorder rec;
};

TEST_F(QueueTest, ServesByPriorityAndAReturnedPacketKeepsItsTurn)
{
    KelError e;
    ASSERT_EQ(queue->AddCallback(&Recorder::first, &rec, e), 0);
    ASSERT_EQ(queue->AddCallback(&Recorder::second, &rec, e), 1);
    NamedPacket gate = packet("gate", 0);
    NamedPacket a8 = packet("8a", 8), b8 = packet("8b", 8), p9 = packet("9", 9), dropped = packet("3", 3);
    a8.returnsLeft = 1;

    // The gate has the lowest priority here and would be overtaken, so it goes in alone and the
    // test waits until the worker has it.
    queue->AddPacket(&gate, e);
    {
        std::unique_lock<std::mutex> g(rec.m);
        ASSERT_TRUE(rec.cv.wait_for(g, testenv::Scaled(std::chrono::seconds(30)), [&] { return rec.gateHeld; }));
    }
    // The worker holds the gate: it can no longer be taken back.
    EXPECT_EQ(queue->RemovePacket(&gate, e), 0);
    queue->AddPacket(&a8, e);
    queue->AddPacket(&b8, e);
    queue->AddPacket(&p9, e);
    queue->AddPacket(&dropped, e);
    EXPECT_EQ(queue->RemovePacket(&dropped, e), 1);
    // Cleared links are the sign that a packet is off the queue.
    EXPECT_EQ(dropped.prev, nullptr);
    EXPECT_EQ(dropped.next, nullptr);
    {
        std::lock_guard<std::mutex> g(rec.m);
        rec.gateOpen = true;
        rec.cv.notify_all();
    }
    ASSERT_TRUE(fstest::waitFor([&] {
        KelError u;
        queue->Update(u);
        // Five services from four packets: gate, 9, 8b, and 8a twice.
        return rec.served() >= 5;
    }));
    // 9 comes first though it was added third. 8a and 8b keep their order of arrival, and the
    // returned 8a goes ahead of 8b rather than behind it.
    std::vector<std::string> expected = {"gate", "9", "8a", "8a", "8b"};
    std::lock_guard<std::mutex> g(rec.m);
    EXPECT_EQ(rec.slot0, expected);
    EXPECT_EQ(rec.slot1, expected);
}

TEST_F(QueueTest, CallbackSlotsAreLimitedAndChecked)
{
    KelError e;
    // The null function takes no slot, so the next callback still gets ID 0.
    EXPECT_EQ(queue->AddCallback(nullptr, nullptr, e), -1);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007102301:Null pointer is passed."), 1u);
    EXPECT_EQ(queue->AddCallback(&Recorder::first, &rec, e), 0);
    EXPECT_EQ(queue->AddCallback(&Recorder::second, &rec, e), 1);
    EXPECT_EQ(queue->AddCallback(&Recorder::second, &rec, e), -1);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007102302:Can not add callback function any more."), 1u);

    // The IDs are 0 and 1, so 2 is the first one out of range. An ID in range whose slot is empty
    // gets a message of its own.
    queue->RemoveCallback(2, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007102303:Specified ID is out of range."), 1u);
    queue->RemoveCallback(0, e);
    EXPECT_EQ(e, 0);
    queue->RemoveCallback(0, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2007102304:No function has been set on this ID."), 1u);
    // The freed slot is handed out again while slot 1 stays taken.
    EXPECT_EQ(queue->AddCallback(&Recorder::first, &rec, e), 0);
}

TEST_F(QueueTest, RefusesPacketsAlreadyQueuedOrOfABadPriority)
{
    KelError e;
    NamedPacket gate = packet("gate", 0), p = packet("p", 5), bad = packet("bad", 16);
    ASSERT_EQ(queue->AddCallback(&Recorder::first, &rec, e), 0);
    queue->AddPacket(&gate, e);
    {
        std::unique_lock<std::mutex> g(rec.m);
        ASSERT_TRUE(rec.cv.wait_for(g, testenv::Scaled(std::chrono::seconds(30)), [&] { return rec.gateHeld; }));
    }
    // With the worker held, p is sure to stay queued. Returning it and adding it again then fail
    // alike, which gives the count of 2.
    queue->AddPacket(&p, e);
    EXPECT_EQ(e, 0);
    queue->ReturnPacket(&p, e);
    EXPECT_EQ(e, -1);
    queue->AddPacket(&p, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2006073175:Same packet has already been on the queue."), 2u);
    // A bad priority gives -2, not the -1 of a packet queued twice.
    queue->AddPacket(&bad, e);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(queue->RemovePacket(&p, e), 1);
    EXPECT_EQ(queue->RemovePacket(&p, e), 0);
    // The worker still holds the gate, a local of this test.
    Shut();
}

struct Item : KelListItem {
    int id;
    explicit Item(int i) : id(i) {}
};

// Follows the next pointers directly, so it checks the links as well as the order. The cast
// requires that only Items are on the list.
static std::vector<int> walk(KelFsList* list)
{
    KelError e;
    std::vector<int> ids;
    for (KelListItem* it = list->GetFirstItem(e); it != nullptr; it = it->next)
        ids.push_back(static_cast<Item*>(it)->id);
    return ids;
}

TEST(FsListTest, KeepsOrderWhileItemsLeaveFromAnyPlace)
{
    KelErrCapture errors;
    // The 96-byte area need not be aligned.
    alignas(8) unsigned char buffer[KELFS_LIST_BUFFER_SIZE + 2];
    KelError e;
    // Since the array starts on an 8-byte boundary, an offset of 2 is certain to be misaligned.
    KelFsList* list = KelFsList::Create(buffer + 2, KELFS_LIST_BUFFER_SIZE, e);
    ASSERT_NE(list, nullptr);
    Item a(1), b(2), c(3), d(4);
    for (Item* it : {&a, &b, &c, &d})
        list->AddToList(it, e);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 2, 3, 4}));
    list->RemoveFromList(&b, e);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(b.prev, nullptr);
    EXPECT_EQ(b.next, nullptr);
    // After one from the middle, the last and then the first item leave, so both ends of the list
    // have to be updated. Adding a again shows that the new end is right.
    list->RemoveFromList(&d, e);
    list->RemoveFromList(&a, e);
    EXPECT_EQ(walk(list), (std::vector<int>{3}));
    list->AddToList(&a, e);
    EXPECT_EQ(walk(list), (std::vector<int>{3, 1}));
    // An item that is not on the list is left alone.
    list->RemoveFromList(&b, e);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(walk(list), (std::vector<int>{3, 1}));
    EXPECT_EQ(errors.size(), 0u);

    // c is still linked. Adding it again would break the chain, so it is refused and the list
    // stays as it was.
    list->AddToList(&c, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("KelList: Internal Error1\n:"), 1u);
    list->RemoveFromList(nullptr, e);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("KelList: Internal Error5\n:"), 1u);
    EXPECT_EQ(walk(list), (std::vector<int>{3, 1}));
    list->Destroy(e);
}

TEST(FsListTest, CreationNeedsABufferThatHoldsTheList)
{
    KelErrCapture errors;
    alignas(8) unsigned char buffer[KELFS_LIST_BUFFER_SIZE];
    KelError e;
    EXPECT_EQ(KelFsList::Create(nullptr, KELFS_LIST_BUFFER_SIZE, e), nullptr);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(errors.count("E2007022310:Null pointer is passed."), 1u);
    EXPECT_EQ(KelFsList::Create(buffer, 64, e), nullptr);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(errors.count("E2007022311:Can not allocate memory."), 1u);
}

}  // namespace
