// The block heap core's reuse lists seen from outside: which released system
// blocks wait in every thread's lists, and a watch told of each one handed
// out again, for a tracer of the system allocator's blocks (the soak run's).
#pragma once

// A released system block that waits in a thread's lists for reuse: the
// memory the system allocator handed out for it, the bytes taken there for
// its class (a class's list keeps at most the kept bytes), and the thread's
// place among the threads whose lists are open.
struct IzHeapWaiting {
    void* memory;
    unsigned bytes;
    int thread;
};
// Called with the memory of each waiting block handed out again, on the
// thread that takes it, for a tracer of the system allocator's blocks (to
// which a block stays allocated while it waits). While one is set, every
// thread changes its lists under their lock, so _izHeapSystemGetWaiting can
// read them; set it before other threads use the heap (a thread in the middle
// of a change when it is set finishes that change without the lock). Null
// (the default): no call and no lock. Returns the previous one.
typedef void (*IzHeapReuseFunc)(void* memory);
IzHeapReuseFunc _izHeapSystemSetReuseWatch(IzHeapReuseFunc watch);
// The blocks that wait in every thread's lists now, each thread's lists read
// under their lock: writes the first `max` to `out` and returns how many
// wait, or -1 when no reuse watch is set. A thread's lists open at its first
// release of a system block and close at its end, when their blocks go back
// to the system.
int _izHeapSystemGetWaiting(IzHeapWaiting* out, int max);
