/*
 * Passes packets to callbacks from a worker, highest priority first. Each priority has its own
 * doubly linked list, threaded through the prev and next fields of the packets, which the queue
 * neither allocates nor frees. AddPacket and RemovePacket change a list under the lock and then
 * call Update, which asks the delegate to run _process; that pass takes packets with GetPacket
 * until none is left. Lists and callback slots are touched only under the lock, but the callbacks
 * run outside it.
 */
#include "middleware/fs/kelfs_queue.h"

#include "middleware/fs/kel_file_system.h"

int KelFsQueue::m_InitializationCount = 0;

void KelFsQueue::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    m_InitializationCount++;
}

void KelFsQueue::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    m_InitializationCount--;
}

KelFsQueue::KelFsQueue() : cs_(nullptr), delegate_(nullptr)
{
    for (int i = 0; i < NUM_PRIORITIES; i++)
        heads_[i] = tails_[i] = nullptr;
    for (int i = 0; i < NUM_CALLBACKS; i++) {
        callbacks_[i] = nullptr;
        users_[i] = nullptr;
    }
}

KelFsQueue* KelFsQueue::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    KelFsQueue* q = new (heap, KEL_HEAP_TYPE_FIX, "KelFsQueue", 4) KelFsQueue();
    if (q == nullptr) {
        kelErr_Notify(0, "E2006073175:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    KelError e;
    q->cs_ = KelCsObj::Create(heap, e);
    if (q->cs_ == nullptr) {
        kelErr_Notify(0, "E2006080201:Can not create critical section.");
        err = KEL_ERR_FAILURE;
        delete q;
        return nullptr;
    }
    q->delegate_ = KelDelegate::Create(heap, e);
    if (q->delegate_ == nullptr) {
        kelErr_Notify(0, "E2006082050:Can not create delegate.");
        err = KEL_ERR_FAILURE;
        // Destroyed by hand before the queue is deleted, in the same way as in Destroy, since cs_
        // is a separate object made on the heap.
        q->cs_->Destroy(e);
        delete q;
        return nullptr;
    }
    return q;
}

// The delegate goes first because the pass it runs uses both the lock and the queue. Packets still
// on the lists are not visited; they remain the business of whoever queued them.
void KelFsQueue::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    delegate_->Destroy(e);
    cs_->Destroy(e);
    delete this;
}

bool KelFsQueue::_enter()
{
    KelError e;
    cs_->Enter(e);
    if (e != KEL_ERR_NONE) {
        kelErr_Notify(0, "2007012921:Failed to enter critical section.");
        return false;
    }
    return true;
}

void KelFsQueue::_leave()
{
    KelError e;
    cs_->Leave(e);
    if (e != KEL_ERR_NONE)
        kelErr_Notify(0, "2007012922:Failed to leave critical section.");
}

// Takes the lowest free slot and returns its number, which is the ID that RemoveCallback expects.
// The slot also sets the calling order, so a callback that reuses a freed slot 0 runs before an
// older one in slot 1.
int KelFsQueue::AddCallback(Callback fn, void* user, KelError& err)
{
    err = KEL_ERR_NONE;
    if (fn == nullptr) {
        kelErr_Notify(0, "E2007102301:Null pointer is passed.");
        err = KEL_ERR_FAILURE;
        return -1;
    }
    int slot = -1;
    if (_enter()) {
        for (int i = 0; i < NUM_CALLBACKS && slot < 0; i++) {
            if (callbacks_[i] == nullptr) {
                callbacks_[i] = fn;
                users_[i] = user;
                slot = i;
            }
        }
        _leave();
    }
    // Reached both when the slots are full and when the lock could not be entered; either way the
    // result is -1.
    if (slot < 0) {
        kelErr_Notify(0, "E2007102302:Can not add callback function any more.");
        err = KEL_ERR_FAILURE;
    }
    return slot;
}

void KelFsQueue::RemoveCallback(int slot, KelError& err)
{
    err = KEL_ERR_NONE;
    if (slot < 0 || slot >= NUM_CALLBACKS) {
        kelErr_Notify(0, "E2007102303:Specified ID is out of range.");
        err = KEL_ERR_FAILURE;
        return;
    }
    if (!_enter())
        return;
    if (callbacks_[slot] == nullptr) {
        kelErr_Notify(0, "E2007102304:No function has been set on this ID.");
        err = KEL_ERR_FAILURE;
    } else {
        callbacks_[slot] = nullptr;
        users_[slot] = nullptr;
    }
    _leave();
}

// Whether the packet is on its priority's list (the caller holds the lock).
bool KelFsQueue::_isQueued(const Packet* packet) const
{
    // Walks the list rather than testing the links, because a packet alone on its list has both
    // links null, just like one that is not queued. Only the list of the current priority is
    // searched, so a packet's priority must not change while it waits.
    for (const Packet* p = heads_[packet->priority]; p != nullptr; p = p->next)
        if (p == packet)
            return true;
    return false;
}

// The priority indexes heads_ and tails_, so the range must be checked before either is touched.
static bool _kelFsQueueValidPacket(const KelFsQueue::Packet* packet)
{
    return packet != nullptr && packet->priority >= 0 && packet->priority < KelFsQueue::NUM_PRIORITIES;
}

// Appends at the tail, so packets of equal priority are served in the order they were added. The
// packet must stay alive until it has been removed or handled.
void KelFsQueue::AddPacket(Packet* packet, KelError& err)
{
    err = KEL_ERR_NONE;
    if (!_kelFsQueueValidPacket(packet)) {
        kelErr_Notify(0, "E2007102305:Invalid packet is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return;
    }
    if (_enter()) {
        // Linking a waiting packet a second time would overwrite its links and break the list, so
        // it is refused and keeps its place.
        if (_isQueued(packet)) {
            kelErr_Notify(0, "E2006073175:Same packet has already been on the queue.");
            err = KEL_ERR_FAILURE;
        } else {
            int pr = packet->priority;
            packet->prev = tails_[pr];
            packet->next = nullptr;
            // On an empty list the packet becomes both head and tail; otherwise the old tail is
            // made to point to it.
            if (tails_[pr] != nullptr)
                tails_[pr]->next = packet;
            else
                heads_[pr] = packet;
            tails_[pr] = packet;
        }
        _leave();
    }
    // Asked for after the lock is left, and even when a duplicate was refused. The separate error
    // variable keeps that refusal in err.
    KelError e;
    Update(e);
}

// Returns 1 only if the packet was still waiting. After a 0 it may already be in the hands of the
// callbacks, so the caller must not take it as idle. A null or invalid packet gives 0 without an
// error.
int KelFsQueue::RemovePacket(Packet* packet, KelError& err)
{
    err = KEL_ERR_NONE;
    if (!_kelFsQueueValidPacket(packet))
        return 0;
    int found = 0;
    if (_enter()) {
        if (_isQueued(packet)) {
            int pr = packet->priority;
            // A missing neighbour means the packet is at that end, so the head or tail moves
            // instead. For a lone packet both become null.
            if (packet->prev != nullptr)
                packet->prev->next = packet->next;
            else
                heads_[pr] = packet->next;
            if (packet->next != nullptr)
                packet->next->prev = packet->prev;
            else
                tails_[pr] = packet->prev;
            packet->prev = nullptr;
            packet->next = nullptr;
            found = 1;
        }
        _leave();
    }
    KelError e;
    Update(e);
    return found;
}

KelFsQueue::Packet* KelFsQueue::GetPacket(KelError& err)
{
    err = KEL_ERR_NONE;
    Packet* packet = nullptr;
    if (!_enter())
        return nullptr;
    // Starts again from the highest priority on each call, so an urgent packet added during a pass
    // overtakes lower ones already waiting.
    for (int pr = NUM_PRIORITIES - 1; pr >= 0 && packet == nullptr; pr--) {
        packet = heads_[pr];
        if (packet != nullptr) {
            heads_[pr] = packet->next;
            if (heads_[pr] != nullptr)
                heads_[pr]->prev = nullptr;
            else
                tails_[pr] = nullptr;
            // Cleared links let the packet be queued again without dragging along its old
            // neighbours.
            packet->prev = nullptr;
            packet->next = nullptr;
        }
    }
    _leave();
    return packet;
}

// Puts a packet back at the head, so it is the next one served at its priority, ahead of those
// added earlier. Unlike AddPacket it does not call Update: a pass still running will pick the
// packet up, otherwise it waits for the next pass.
void KelFsQueue::ReturnPacket(Packet* packet, KelError& err)
{
    err = KEL_ERR_NONE;
    if (!_kelFsQueueValidPacket(packet)) {
        kelErr_Notify(0, "E2007102305:Invalid packet is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return;
    }
    if (!_enter())
        return;
    if (_isQueued(packet)) {
        kelErr_Notify(0, "E2006073175:Same packet has already been on the queue.");
        err = KEL_ERR_FAILURE;
    } else {
        int pr = packet->priority;
        packet->prev = nullptr;
        packet->next = heads_[pr];
        if (heads_[pr] != nullptr)
            heads_[pr]->prev = packet;
        else
            tails_[pr] = packet;
        heads_[pr] = packet;
    }
    _leave();
}

void KelFsQueue::Update(KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    delegate_->TryBeginInvoke(&KelFsQueue::_process, this, e);
}

// One pass of the worker: every packet in service order, each handed to slot
// 0 and then slot 1.
void KelFsQueue::_process(void* self)
{
    KelFsQueue* q = static_cast<KelFsQueue*>(self);
    for (;;) {
        Packet* packet = q->GetPacket(KelFs::ErrorContainer);
        if (packet == nullptr)
            break;
        // The slots are copied under the lock and called after leaving it, so a long callback does
        // not hold up threads that add packets. A callback removed in between may still get this
        // one packet, so its user data must outlive the call.
        Callback fns[NUM_CALLBACKS] = {nullptr, nullptr};
        void* users[NUM_CALLBACKS] = {nullptr, nullptr};
        if (q->_enter()) {
            for (int i = 0; i < NUM_CALLBACKS; i++) {
                fns[i] = q->callbacks_[i];
                users[i] = q->users_[i];
            }
            q->_leave();
        }
        // Both callbacks get the same pointer, so the one in slot 0 must not free the packet while
        // slot 1 is in use.
        for (int i = 0; i < NUM_CALLBACKS; i++)
            if (fns[i] != nullptr)
                fns[i](users[i], packet);
    }
}
