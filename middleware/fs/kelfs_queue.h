// The asynchronous I/O request queue: sixteen priority lists of packets served
// one at a time by a worker thread, which hands each packet to the registered
// callbacks.
#pragma once
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_delegate.h"
#include "middleware/base/kel_error.h"

class KelFsQueue : public KelAllocator {
public:
    // The head of every queued request; the rest belongs to its sender.
    struct Packet {
        Packet* prev = nullptr;
        Packet* next = nullptr;
        int priority = 0;  // 0 to 15; 15 is served first
    };
    typedef void (*Callback)(void* user, Packet* packet);
    enum { NUM_PRIORITIES = 16, NUM_CALLBACKS = 2 };

    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    static KelFsQueue* Create(_kelheap_struct* heap, KelError& err);
    // Ends and joins the worker, then frees the queue.
    void Destroy(KelError& err);

    // The slot (0 or 1) that received fn, or -1.
    int AddCallback(Callback fn, void* user, KelError& err);
    void RemoveCallback(int slot, KelError& err);

    // Appends at the end of its priority; a packet already queued or of a
    // priority outside 0 to 15 is refused.
    void AddPacket(Packet* packet, KelError& err);
    // 1 when the packet was waiting and is now taken off, 0 otherwise.
    int RemovePacket(Packet* packet, KelError& err);
    // The first packet of the highest non-empty priority, unlinked, or null.
    Packet* GetPacket(KelError& err);
    // Puts a packet back at the front of its priority, ahead of the waiting.
    void ReturnPacket(Packet* packet, KelError& err);
    // Starts the worker's pass unless one is running (that pass sees the
    // packets queued meanwhile; pollers call this again).
    void Update(KelError& err);

private:
    KelFsQueue();
    ~KelFsQueue() {}
    bool _enter();
    void _leave();
    bool _isQueued(const Packet* packet) const;
    static void _process(void* self);

    KelCsObj* cs_;
    KelDelegate* delegate_;
    Packet* heads_[NUM_PRIORITIES];
    Packet* tails_[NUM_PRIORITIES];
    Callback callbacks_[NUM_CALLBACKS];
    void* users_[NUM_CALLBACKS];

    static int m_InitializationCount;
};
