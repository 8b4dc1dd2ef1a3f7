// The shared pointer, its counting base and the object factory: reference
// counting, what is allocated and freed and in which order, the shared live
// count and serial numbers, and the factory's failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "game/pedalgames/shared_pointer.h"

// The global allocator of this program passes through to malloc and free.
// While a test thread watches, it also records that thread's allocations and
// frees in order and can be told to fail one allocation, so the tests see the
// counters and objects being made and freed, and leaks, without a sanitizer.
namespace heapwatch {

// One entry of the record. Frees carry size 0, since the plain delete isn't told how large the
// block was.
struct Event {
    bool alloc;
    void* p;
    std::size_t size;
};

// The record is a fixed array because a growing container would call operator new from inside
// operator new. Events beyond it are only counted, in t_overflow.
constexpr int MAX_EVENTS = 64;
// Per thread, so that allocations made by other threads neither enter the record nor use up the
// failure index.
thread_local bool t_active = false;
// The index starts at 0, so the default of -1 never matches and nothing fails.
thread_local int t_failAt = -1;  // index of the watched allocation that fails
// Counts attempts, including the one made to fail, whereas the record holds only the blocks handed
// out.
thread_local int t_allocs = 0;
thread_local int t_count = 0;
thread_local int t_overflow = 0;
thread_local Event t_events[MAX_EVENTS];

void record(bool alloc, void* p, std::size_t size)
{
    if (t_count < MAX_EVENTS)
        t_events[t_count++] = {alloc, p, size};
    else
        t_overflow++;
}

}  // namespace heapwatch

void* operator new(std::size_t size)
{
    using namespace heapwatch;
    if (t_active) {
        // The index is compared before it is raised, so t_failAt = 1 lets the first allocation
        // through and fails the second. The throw comes before record, so a failed attempt leaves
        // no event.
        if (t_allocs++ == t_failAt)
            throw std::bad_alloc();
    }
    // malloc may answer a request for 0 bytes with null, which would look like a failure here, so
    // at least one byte is asked for. The event still keeps the requested size.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (t_active)
        record(true, p, size);
    return p;
}

void operator delete(void* p) noexcept
{
    // Deleting null is legal and frees nothing. Recording it would put Outstanding one too low for
    // each such call.
    if (p && heapwatch::t_active)
        heapwatch::record(false, p, 0);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// The nothrow forms go through the same pair, so that every block the
// program's code frees with delete came from this allocator (a sanitizer's
// own nothrow new would otherwise be freed here with free).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        // Going through the throwing form keeps the recording and the failure index in force. A
        // forced failure then reaches the caller as null.
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The language calls this form when a constructor throws inside a nothrow new, so that block is
// recorded as freed as well.
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

using SpCount = Countable<SharedPointer<int> >;

// Watches this thread's heap for the fixture's lifetime.
class HeapWatch {
public:
    explicit HeapWatch(int failAt = -1)
    {
        // Old events stay in the array, but with the count at 0 they are out of reach. Watching is
        // switched on last, once the counters are ready.
        heapwatch::t_count = heapwatch::t_overflow = heapwatch::t_allocs = 0;
        heapwatch::t_failAt = failAt;
        heapwatch::t_active = true;
    }
    ~HeapWatch() { Stop(); }
    // Ends the recording but keeps the events, so a test can stop first and then inspect them
    // without its own checks adding more.
    void Stop() { heapwatch::t_active = false; }

    int Count() const { return heapwatch::t_count; }
    // There is no range check, so tests first assert that enough events were recorded.
    const heapwatch::Event& operator[](int i) const { return heapwatch::t_events[i]; }
    // Watched allocations not yet freed.
    int Outstanding() const
    {
        int n = 0;
        for (int i = 0; i < heapwatch::t_count; i++)
            n += heapwatch::t_events[i].alloc ? 1 : -1;
        // A record cut short proves nothing about leaks. With at most 64 events n can't fall below
        // -64, so adding 1000 keeps the result from ever being the 0 the tests expect.
        return n + (heapwatch::t_overflow ? 1000 : 0);
    }
    int Allocations() const
    {
        int n = 0;
        for (int i = 0; i < heapwatch::t_count; i++)
            n += heapwatch::t_events[i].alloc;
        return n;
    }
};

struct Log {
    int baseDtor = 0;
    int derivedDtor = 0;
    int valueAtDeath = 0;
};
Log g_log;

// A small counted class whose destructor records its calls.
class Probe : public Countable<Probe> {
public:
    ~Probe() override
    {
        g_log.baseDtor++;
        // The value is copied out now because the object can't be read once it is gone. It tells
        // which of several probes died last.
        g_log.valueAtDeath = value;
    }
    int value = 7;
};

class DerivedProbe : public Probe {
public:
    // Runs before the base destructor, so one complete destruction raises both derivedDtor and
    // baseDtor by one.
    ~DerivedProbe() override { g_log.derivedDtor++; }
    // Makes the derived object larger than a Probe, so the recorded size shows which of the two
    // was allocated.
    int extra[8] = {};
};

struct Refused {};

class ThrowingProbe : public Probe {
public:
    // Probe is fully built when this throws, so its destructor runs during unwinding, while
    // ThrowingProbe's own never does.
    ThrowingProbe() { throw Refused(); }
};

// A list cell that owns the next one.
struct Cell {
    // The body runs before the member next is destroyed, so a cell is logged before it lets go of
    // the one after it.
    virtual ~Cell() { g_log.baseDtor++; }
    SharedPointer<Cell> next;
    int value = 0;
};

// Taking the pointer by value is the point, as the copy is a further holder for the length of the
// call.
int countInside(SharedPointer<Probe> p) { return p.GetCount(); }

class SharedPointerTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = Log(); }
};

TEST_F(SharedPointerTest, FactoryMakesADefaultObjectAndOneCounterOfOne)
{
    // The count is static and shared by every probe in the program, so the tests compare against a
    // starting value, not against 0.
    const int probes = Probe::s_cnt;
    HeapWatch heap;
    {
        SharedPointer<Probe> p = ObjectFactory::GetObject<Probe>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p.GetCount(), 1);
        EXPECT_EQ(p->value, 7);
        EXPECT_EQ(Probe::s_cnt, probes + 1);
        // Object first, counter second. Other tests rely on this order when they read heap[0] and
        // heap[1] or choose which allocation fails.
        ASSERT_EQ(heap.Count(), 2);
        EXPECT_EQ(heap[0].p, p.Get());
        EXPECT_EQ(heap[0].size, sizeof(Probe));
        EXPECT_EQ(heap[1].size, sizeof(int32_t)) << "the counter is one integer of its own";
    }
    EXPECT_EQ(g_log.baseDtor, 1);
    EXPECT_EQ(Probe::s_cnt, probes);
    EXPECT_EQ(heap.Outstanding(), 0);
}

TEST_F(SharedPointerTest, LastOfThreeHoldersDeletesTheObjectOnceAndThenTheCounter)
{
    HeapWatch heap;
    void* object = nullptr;
    void* counter = nullptr;
    {
        // Declared in the outer block so that it outlives first and second and becomes the last
        // holder.
        SharedPointer<Probe> third;
        {
            SharedPointer<Probe> first = ObjectFactory::GetObject<Probe>();
            ASSERT_EQ(heap.Count(), 2);
            // The addresses are kept here because the frees are matched against them after all
            // holders are gone.
            object = heap[0].p;
            counter = heap[1].p;
            SharedPointer<Probe> second(first);
            third = second;
            EXPECT_EQ(first.GetCount(), 3);
            first->value = 42;
        }
        EXPECT_EQ(third.GetCount(), 1);
        EXPECT_EQ(g_log.baseDtor, 0) << "two holders gone, one left";
        EXPECT_EQ(third->value, 42);
        EXPECT_EQ(heap.Count(), 2) << "nothing freed or allocated while a holder remains";
    }
    EXPECT_EQ(g_log.baseDtor, 1);
    EXPECT_EQ(g_log.valueAtDeath, 42);
    ASSERT_EQ(heap.Count(), 4);
    EXPECT_FALSE(heap[2].alloc);
    EXPECT_EQ(heap[2].p, object) << "the object goes first";
    EXPECT_FALSE(heap[3].alloc);
    EXPECT_EQ(heap[3].p, counter) << "then its counter";
}

TEST_F(SharedPointerTest, AssignmentBetweenHoldersOfOneObjectLeavesTheCounter)
{
    HeapWatch heap;
    {
        SharedPointer<Probe> a = ObjectFactory::GetObject<Probe>();
        SharedPointer<Probe> b(a);
        const SharedPointer<Probe>& self = a;
        a = self;
        EXPECT_EQ(a.GetCount(), 2);
        b = a;
        a = b;
        EXPECT_EQ(a.GetCount(), 2);
        // The raw pointer is the one already held. Giving it a second counter would leave two
        // owners that don't know of each other, and the object would be deleted twice.
        a = a.Get();
        EXPECT_EQ(a.GetCount(), 2) << "the held pointer itself changes nothing";
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_EQ(heap.Count(), 2) << "no counter made or freed";
        EXPECT_EQ(g_log.baseDtor, 0);
    }
    EXPECT_EQ(g_log.baseDtor, 1);
    EXPECT_EQ(heap.Outstanding(), 0);
}

TEST_F(SharedPointerTest, AssigningNullDeletesOnlyWhenTheLastHolderLetsGo)
{
    HeapWatch heap;
    SharedPointer<Probe> empty;
    empty = static_cast<Probe*>(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(heap.Count(), 0) << "null into an empty pointer does nothing";

    SharedPointer<Probe> only = ObjectFactory::GetObject<Probe>();
    SharedPointer<Probe> other(only);
    // The count goes from 2 to 1, so only this holder becomes empty and the object lives on
    // through other.
    only = nullptr;
    EXPECT_FALSE(only);
    EXPECT_EQ(only.GetCount(), 0);
    EXPECT_EQ(other.GetCount(), 1);
    EXPECT_EQ(g_log.baseDtor, 0);

    other = nullptr;
    EXPECT_EQ(g_log.baseDtor, 1);
    EXPECT_FALSE(other);
    EXPECT_EQ(heap.Outstanding(), 0) << "object and counter both freed";
}

TEST_F(SharedPointerTest, AssigningAnotherObjectReleasesTheOldOne)
{
    HeapWatch heap;
    {
        SharedPointer<Probe> a = ObjectFactory::GetObject<Probe>();
        SharedPointer<Probe> b = ObjectFactory::GetObject<Probe>();
        a->value = 1;
        b->value = 2;
        // a was the only holder of the object with value 1, so its count drops to 0 and it dies,
        // while the object with value 2 goes to two holders.
        a = b;
        EXPECT_EQ(g_log.baseDtor, 1);
        EXPECT_EQ(g_log.valueAtDeath, 1) << "a's old object died";
        EXPECT_EQ(a.GetCount(), 2);
        EXPECT_EQ(a->value, 2);

        // Another holder keeps the old object alive; the raw pointer starts a
        // counter of its own.
        a = new Probe;
        EXPECT_EQ(g_log.baseDtor, 1);
        // The shared object went from 2 holders to 1 and survives through b, and the new probe
        // starts at 1.
        EXPECT_EQ(a.GetCount(), 1);
        EXPECT_EQ(b.GetCount(), 1);
        EXPECT_EQ(a->value, 7);

        SharedPointer<Probe> empty;
        a = empty;
        EXPECT_EQ(g_log.baseDtor, 2);
        EXPECT_FALSE(a);
        EXPECT_EQ(a.GetCount(), 0);
    }
    // Two probes had died before the block ended, and the third is the one b still held.
    EXPECT_EQ(g_log.baseDtor, 3);
    EXPECT_EQ(heap.Outstanding(), 0);
}

TEST_F(SharedPointerTest, ACopyPassedByValueHoldsTheObjectForTheCallOnly)
{
    SharedPointer<Probe> p = ObjectFactory::GetObject<Probe>();
    EXPECT_EQ(countInside(p), 2);
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_EQ(g_log.baseDtor, 0);
    EXPECT_EQ(p->value, 7);
}

TEST_F(SharedPointerTest, AnEmptyPointerCopiesToAnEmptyOneWithoutACounter)
{
    HeapWatch heap;
    SharedPointer<Probe> empty;
    SharedPointer<Probe> copy(empty);
    SharedPointer<Probe> assigned = ObjectFactory::GetObject<Probe>();
    assigned = copy;
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_FALSE(assigned);
    EXPECT_EQ(countInside(empty), 0);
    EXPECT_EQ(heap.Allocations(), 2) << "only the factory's object and counter";
    EXPECT_EQ(heap.Outstanding(), 0);
}

TEST_F(SharedPointerTest, ADerivedObjectDiesThroughItsOwnDestructor)
{
    HeapWatch heap;
    {
        // The pointer is typed as Probe, so the whole object is destroyed only because Probe's
        // destructor is virtual.
        SharedPointer<Probe> base(new DerivedProbe);
        SharedPointer<Probe> copy(base);
        ASSERT_GE(heap.Count(), 1);
        EXPECT_EQ(heap[0].size, sizeof(DerivedProbe));
    }
    EXPECT_EQ(g_log.derivedDtor, 1);
    EXPECT_EQ(g_log.baseDtor, 1);
    EXPECT_EQ(heap.Outstanding(), 0) << "the whole derived object freed";
}

// A cell whose only holder is the previous cell: taking it over from there
// must not read the source after the previous cell is gone.
TEST_F(SharedPointerTest, TakingOverTheNextCellFromTheReleasedOneKeepsIt)
{
    HeapWatch heap;
    {
        SharedPointer<Cell> head = ObjectFactory::GetObject<Cell>();
        head->next = ObjectFactory::GetObject<Cell>();
        head->next->value = 2;
        // Releasing the first cell destroys its next, which is the very source of this assignment.
        // The second cell must be counted up to 2 before that, so that the release brings it back
        // to 1 and not to 0.
        head = head->next;
        EXPECT_EQ(g_log.baseDtor, 1) << "the first cell is gone";
        ASSERT_TRUE(head);
        EXPECT_EQ(head->value, 2);
        EXPECT_EQ(head.GetCount(), 1);
    }
    EXPECT_EQ(g_log.baseDtor, 2);
    EXPECT_EQ(heap.Outstanding(), 0);
}

TEST_F(SharedPointerTest, EveryConstructionOfAnyElementTypeIsCountedWithAFreshSerial)
{
    SharedPointer<Probe> holder = ObjectFactory::GetObject<Probe>();
    SharedPointer<Probe> empty;
    SharedPointer<int> ints(new int(5));
    // Taken after the three pointers above exist, so they are part of the baseline. s_IDcnt holds
    // the serial the next construction will get.
    const int32_t live = SpCount::s_cnt;
    const int32_t serial = SpCount::s_IDcnt;

    struct Case {
        const char* name;
        int32_t (*make)(SharedPointer<Probe>& holder, SharedPointer<Probe>& empty);
    };
    // Each entry constructs exactly one SharedPointer and returns its serial before the temporary
    // ends, so expected can rise by one per case. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const Case cases[] = {
        {"default", [](SharedPointer<Probe>&, SharedPointer<Probe>&) { return SharedPointer<Probe>().GetID(); }},
        {"from a pointer",
         [](SharedPointer<Probe>&, SharedPointer<Probe>&) { return SharedPointer<Probe>(new Probe).GetID(); }},
        {"from null", [](SharedPointer<Probe>&, SharedPointer<Probe>&) { return SharedPointer<Probe>(nullptr).GetID(); }},
        {"copy of a holder", [](SharedPointer<Probe>& h, SharedPointer<Probe>&) { return SharedPointer<Probe>(h).GetID(); }},
        {"copy of an empty one",
         [](SharedPointer<Probe>&, SharedPointer<Probe>& e) { return SharedPointer<Probe>(e).GetID(); }},
        {"another element type",
         [](SharedPointer<Probe>&, SharedPointer<Probe>&) { return SharedPointer<double>().GetID(); }},
    };
    int32_t expected = serial;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(holder, empty), expected) << "each takes the next serial";
        EXPECT_EQ(SpCount::s_IDcnt, expected + 1) << "and it is never handed out again";
        EXPECT_EQ(SpCount::s_cnt, live) << "the temporary is counted off at its end";
        expected++;
    }

    // Live while it exists, for every element type alike.
    {
        SharedPointer<int> a(ints);
        SharedPointer<Probe> b(holder);
        // After the six cases expected stands at serial + 6, so a gets that number and b, of
        // another element type, the next one.
        EXPECT_EQ(SpCount::s_cnt, live + 2);
        EXPECT_EQ(a.GetID(), expected);
        EXPECT_EQ(b.GetID(), expected + 1);
        EXPECT_NE(a.GetID(), ints.GetID()) << "a copy does not take its source's serial";
    }
    EXPECT_EQ(SpCount::s_cnt, live);
}

TEST_F(SharedPointerTest, AssignmentChangesNeitherSerialsNorTheLiveCount)
{
    SharedPointer<Probe> a = ObjectFactory::GetObject<Probe>();
    SharedPointer<Probe> b;
    const int32_t idA = a.GetID();
    const int32_t idB = b.GetID();
    const int32_t live = SpCount::s_cnt;
    const int32_t next = SpCount::s_IDcnt;
    // The first probe passes to b and dies when b is set to null. The second dies when a takes
    // over the empty b, which makes the two destructor calls checked below.
    b = a;
    a = new Probe;
    b = nullptr;
    a = b;
    EXPECT_EQ(a.GetID(), idA);
    EXPECT_EQ(b.GetID(), idB);
    EXPECT_EQ(SpCount::s_cnt, live);
    EXPECT_EQ(SpCount::s_IDcnt, next);
    EXPECT_EQ(g_log.baseDtor, 2);
}

TEST_F(SharedPointerTest, CountedClassesKeepTheirOwnCountAndSerials)
{
    const int32_t probes = Probe::s_cnt;
    const int32_t pointers = SpCount::s_cnt;
    const int32_t nextProbe = Probe::s_IDcnt;
    {
        Probe one;
        DerivedProbe two;
        Probe copy(one);
        EXPECT_EQ(one.GetID(), nextProbe);
        // DerivedProbe gets its counting from Probe, so it draws on the same serials and live
        // count and has none of its own.
        EXPECT_EQ(two.GetID(), nextProbe + 1);
        EXPECT_EQ(copy.GetID(), nextProbe + 2);
        // A copy construction takes a new serial, but assignment leaves the target with the one it
        // was born with.
        copy = two;
        EXPECT_EQ(copy.GetID(), nextProbe + 2);
        EXPECT_EQ(Probe::s_cnt, probes + 3);
        EXPECT_EQ(SpCount::s_cnt, pointers) << "probes are not shared pointers";
    }
    EXPECT_EQ(Probe::s_cnt, probes);
    EXPECT_EQ(Probe::s_IDcnt, nextProbe + 3);
}

TEST_F(SharedPointerTest, FactoryGivesAnEmptyPointerWhenNothingIsAllocated)
{
    const int32_t probes = Probe::s_cnt;
    // Index 0 fails the very first request, which is the one for the object.
    HeapWatch heap(0);
    SharedPointer<Probe> p = ObjectFactory::GetObject<Probe>();
    EXPECT_FALSE(p);
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_EQ(heap.Allocations(), 0) << "no counter without an object";
    EXPECT_EQ(Probe::s_cnt, probes) << "nothing constructed";
}

TEST_F(SharedPointerTest, AThrowingConstructorLeavesNoMemoryBehind)
{
    const int32_t probes = Probe::s_cnt;
    const int32_t pointers = SpCount::s_cnt;
    HeapWatch heap;
    EXPECT_THROW(ObjectFactory::GetObject<ThrowingProbe>(), Refused);
    // Stopped before the checks, so that nothing they allocate enters the record.
    heap.Stop();
    EXPECT_EQ(Probe::s_cnt, probes);
    EXPECT_EQ(SpCount::s_cnt, pointers);
    EXPECT_EQ(g_log.baseDtor, 1) << "the constructed base is unwound";
    int objects = 0;
    // Counted by size because the record may also hold other blocks. Exactly one match shows that
    // the object's memory really was obtained before the constructor threw.
    for (int i = 0; i < heap.Count(); i++)
        objects += heap[i].alloc && heap[i].size == sizeof(ThrowingProbe);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(heap.Outstanding(), 0);
}

TEST_F(SharedPointerTest, ACounterThatCannotBeMadeLeavesNeitherObjectNorCount)
{
    const int32_t probes = Probe::s_cnt;
    const int32_t pointers = SpCount::s_cnt;
    {
        // Index 0 is the object and index 1 its counter, so the probe is already built when the
        // failure comes.
        HeapWatch heap(1);
        EXPECT_THROW(ObjectFactory::GetObject<Probe>(), std::bad_alloc);
        heap.Stop();
        EXPECT_EQ(g_log.baseDtor, 1) << "the object is deleted, not left without an owner";
        EXPECT_EQ(heap.Outstanding(), 0);
    }
    {
        SharedPointer<Probe> p;
        HeapWatch heap(1);
        // new Probe succeeds as index 0 and the counter fails inside the assignment. By then the
        // assignment alone knows the object, so it has to delete it before the exception leaves,
        // and p stays empty.
        EXPECT_THROW(p = new Probe, std::bad_alloc);
        heap.Stop();
        EXPECT_FALSE(p);
        // One probe from the factory case above and one from this assignment.
        EXPECT_EQ(g_log.baseDtor, 2);
        EXPECT_EQ(heap.Outstanding(), 0);
    }
    EXPECT_EQ(Probe::s_cnt, probes);
    EXPECT_EQ(SpCount::s_cnt, pointers);
}

}  // namespace
