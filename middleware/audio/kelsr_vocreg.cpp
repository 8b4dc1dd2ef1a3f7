/*
 * Keeps a pool of voice registers through which one side hands sound chunks, parameters and
 * command bits to the render side. A register joins a control block and a parameter block to a
 * work buffer. The manager builds the registers up front in a heap of their own, publishes their
 * block addresses as an array and moves them between a free and a used list. Setters write
 * straight into the shared blocks, while the register's Execute trades chunks with the joint. Sync
 * requests travel separately, as a linked command queue that the manager's Execute sweeps.
 */
#include "middleware/audio/kelsr_vocreg.h"

#include <cstring>

#include "middleware/audio/kelsr_vocreg_slave.h"
#include "middleware/base/kel_error.h"

namespace {
uint32_t W(int32_t a) { return (uint32_t)KelAllocator::GetWorstExtraSize(a); }
}

KelSrVoiceReg* KelSrVoiceReg::Create(_kelheap_struct* heap, uint32_t channels, int32_t owns)
{
    KelSrVoiceReg* r = new (heap, KEL_HEAP_TYPE_FIX, "vocreg", 4) KelSrVoiceReg(heap, channels, owns);
    if (r == nullptr) {
        kelErr_NotifyGeneric(0, "E06083035", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!r->Initialize()) {
        delete r;
        return nullptr;
    }
    return r;
}

// One register can take three blocks from its heap, the object, ControlInfo and Parameters, hence
// three times the worst overhead.
uint32_t KelSrVoiceReg::GetRequiredMemorySize(int32_t alignment) { return 3 * W(alignment) + 540; }

int32_t KelSrVoiceReg::Initialize()
{
    // A register that does not own its blocks succeeds without allocating; it gets its pointers
    // later through SetComponentAddresses.
    if (!owns_)
        return 1;
    control_ = (ControlInfo*)kelHeap_AllocFix(heap_, sizeof(ControlInfo), "ControlInfo", GetAlignment());
    if (control_ == nullptr) {
        kelErr_NotifyGeneric(0, "E07032904", KEL_ERR_NO_MEMORY);
        Finalize();
        return 0;
    }
    params_ = (Parameters*)kelHeap_AllocFix(heap_, sizeof(Parameters), "Parameters", GetAlignment());
    if (params_ == nullptr) {
        kelErr_NotifyGeneric(0, "E07032905", KEL_ERR_NO_MEMORY);
        Finalize();
        return 0;
    }
    memset(control_, 0, sizeof(ControlInfo));
    memset(params_, 0, sizeof(Parameters));
    return 1;
}

void KelSrVoiceReg::Finalize()
{
    if (!owns_)
        return;
    if (params_ != nullptr)
        kelHeap_Free(heap_, params_);
    if (control_ != nullptr)
        kelHeap_Free(heap_, control_);
    params_ = nullptr;
    control_ = nullptr;
}

void KelSrVoiceReg::Destroy()
{
    Finalize();
    delete this;
}

int32_t KelSrVoiceReg::AllocateBuffer(_kelheap_struct* heap, uint32_t size)
{
    // A register holds one buffer at a time, so a second request fails here and leaves the first
    // untouched.
    if (control_->bufferAddress != 0)
        return 0;
    // Rounds up to a multiple of 16: 100 becomes 112, and 112 stays 112. The rounded size is what
    // bufferSize records.
    size = (size + 15) & ~15u;
    unsigned char* b = (unsigned char*)kelHeap_AllocTemporary(heap, (int32_t)size, "VocRegBuffer", GetAlignment());
    if (b == nullptr) {
        kelErr_NotifyGeneric(0, "E07032906", KEL_ERR_NO_MEMORY);
        return 0;
    }
    // The heap is remembered because it need not be the one the register itself lives in: the
    // manager passes its own heap_, while its registers come from regHeap_.
    bufferHeap_ = heap;
    buffer_ = b;
    control_->bufferAddress = (uintptr_t)b;
    control_->bufferSize = size;
    return 1;
}

int32_t KelSrVoiceReg::ReallocateBuffer(_kelheap_struct* heap, uint32_t size)
{
    // An existing buffer is neither moved nor grown. With 112 bytes in place, a request for 100
    // returns 1 and one for 200 returns 0.
    if (control_->bufferAddress != 0)
        return control_->bufferSize >= size ? 1 : 0;
    return AllocateBuffer(heap, size);
}

void KelSrVoiceReg::FreeBuffer()
{
    if (buffer_ != nullptr && bufferHeap_ != nullptr)
        kelHeap_Free(bufferHeap_, buffer_);
    buffer_ = nullptr;
    control_->bufferAddress = 0;
    control_->bufferSize = 0;
}

void KelSrVoiceReg::GetComponentAddresses(ComponentAddresses* out) const
{
    out->control = control_;
    out->parameters = params_;
    out->buffer = buffer_;
}

void KelSrVoiceReg::SetComponentAddresses(const ComponentAddresses& in)
{
    // An owning register ignores foreign addresses, since taking them over would lose its own
    // blocks and make Finalize free someone else's.
    if (owns_)
        return;
    control_ = in.control;
    params_ = in.parameters;
    buffer_ = in.buffer;
}

KelSrVoiceRegMaster* KelSrVoiceRegMaster::Create(_kelheap_struct* heap, uint32_t channels)
{
    KelSrVoiceRegMaster* r = new (heap, KEL_HEAP_TYPE_FIX, "KelSrVoiceRegMaster", 4) KelSrVoiceRegMaster(heap, channels);
    if (r == nullptr) {
        kelErr_NotifyGeneric(0, "E06083032", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!r->Initialize()) {
        delete r;
        return nullptr;
    }
    return r;
}

// With the base part this comes to four overheads and 540 + 68 = 608 bytes per register, so a
// change to either constant also moves the size of the manager's register heap.
uint32_t KelSrVoiceRegMaster::GetRequiredMemorySize() { return W(4) + KelSrVoiceReg::GetRequiredMemorySize(4) + 68; }

int32_t KelSrVoiceRegMaster::Initialize()
{
    if (!KelSrVoiceReg::Initialize())
        return 0;
    // Clear writes through control_, so the base class has to have allocated the blocks first.
    Clear();
    return 1;
}

// Wipes the whole control block, including bufferAddress and bufferSize, but leaves buffer_ alone.
// A caller must therefore free the buffer first or save and restore both fields; otherwise
// AllocateBuffer would see no buffer and overwrite the pointer to the old one.
void KelSrVoiceRegMaster::Clear()
{
    memset(control_, 0, sizeof(ControlInfo));
    // Both counts start at 1 because the slot at the current index counts as taken even while
    // empty. The first chunk Execute posts thus lands in slot 1 and raises putCount to 2.
    control_->putCount = 1;
    control_->returnCount = 1;
    putIndex_ = 0;
    returnIndex_ = 0;
    sj_ = nullptr;
    voice_ = nullptr;
}

void KelSrVoiceRegMaster::ReleaseConnectionSrVoice()
{
    uintptr_t address = control_->bufferAddress;
    uint32_t size = control_->bufferSize;
    Clear();
    control_->bufferAddress = address;
    control_->bufferSize = size;
}

void KelSrVoiceRegMaster::SetCommandStatus(uint32_t command, int32_t on)
{
    // Only the exact value 1 sets the bits; any other value, nonzero ones included, clears them.
    if (on == 1)
        control_->command |= command;
    else
        control_->command &= ~command;
}

// Play, Release and Stop exclude one another: each clears the other two bits before setting its
// own, so the last call wins. The pause and resume bits are left as they are.
void KelSrVoiceRegMaster::Play()
{
    SetCommandStatus(COMMAND_STOP, 0);
    SetCommandStatus(COMMAND_RELEASE, 0);
    SetCommandStatus(COMMAND_PLAY, 1);
}

void KelSrVoiceRegMaster::Release()
{
    SetCommandStatus(COMMAND_PLAY, 0);
    SetCommandStatus(COMMAND_STOP, 0);
    SetCommandStatus(COMMAND_RELEASE, 1);
}

void KelSrVoiceRegMaster::Stop()
{
    SetCommandStatus(COMMAND_PLAY, 0);
    SetCommandStatus(COMMAND_RELEASE, 0);
    SetCommandStatus(COMMAND_STOP, 1);
}

void KelSrVoiceRegMaster::Pause(int32_t pause)
{
    SetCommandStatus(pause == 1 ? COMMAND_PAUSE : COMMAND_RESUME, 1);
    SetCommandStatus(pause == 1 ? COMMAND_RESUME : COMMAND_PAUSE, 0);
}

void KelSrVoiceRegMaster::SetCreateParams(uint32_t channels, float samplingRate)
{
    params_->channels = channels;
    params_->samplingRate = samplingRate;
}

void KelSrVoiceRegMaster::SetEnvelope(float delay, float attack, float hold, float decay, float release,
                                      float sustain)
{
    float* e = params_->envelope;
    e[0] = delay;
    e[1] = attack;
    e[2] = hold;
    e[3] = decay;
    e[4] = release;
    e[5] = sustain;
}

void KelSrVoiceRegMaster::SetFilterCutOff(float low, float high)
{
    params_->lowCutOff = low;
    params_->highCutOff = high;
}

void KelSrVoiceRegMaster::SetPriority(int32_t priority)
{
    params_->priority = priority;
    priority_ = priority;
}

// Adds up the chunk lengths Execute stored in the put slots, in the unit of SJ_CHUNK's len; there
// is no division by channel count or sample size.
uint32_t KelSrVoiceRegMaster::GetNumPutSamples() const
{
    uint32_t sum = 0;
    for (int i = 0; i < RING_SLOTS; i++)
        sum += control_->putSize[i];
    return sum;
}

// Runs in two stages: first it gives returned chunks back to the joint, then it posts new data
// from the joint into the put slots. A slot with a zero start address is free. Both loops are
// bounded by RING_SLOTS, so one call does a limited amount of work.
void KelSrVoiceRegMaster::Execute()
{
    ControlInfo* ci = control_;
    for (int pass = 0; pass < RING_SLOTS; pass++) {
        uint32_t r = returnIndex_;
        if (ci->returnSize[r] != 0) {
            // Without a joint the returned chunk is dropped, but its slot is still cleared so that
            // the ring can move on.
            if (sj_ != nullptr) {
                SJ_CHUNK ck = {(char*)ci->returnStart[r], (int32_t)ci->returnSize[r]};
                kelSj_PutOutputChunk(sj_, &ck, ci->returnSize[r]);
            }
            ci->returnStart[r] = 0;
            ci->returnSize[r] = 0;
        }
        uint32_t next = (r + 1) % RING_SLOTS;
        // The index stays on the present slot until the following one holds a chunk, so further
        // data returned in the present slot is still found on a later call.
        if (ci->returnStart[next] == 0)
            break;
        returnIndex_ = next;
        ci->returnCount--;
    }
    if (sj_ == nullptr)
        return;
    for (int pass = 0; pass < RING_SLOTS; pass++) {
        SJ_CHUNK ck;
        kelSj_GetChunk(sj_, 1, 0xFFFFFFFFu, &ck);
        if (ck.len <= 0)
            break;
        uint32_t w = putIndex_;
        uint32_t next = (w + 1) % RING_SLOTS;
        // A chunk that starts where the current slot ends extends that slot instead of using a new
        // one: a slot at 1000 with size 200 and a chunk at 1200 with length 100 become one slot of
        // size 300.
        if (ci->putStart[w] != 0 && ci->putStart[w] + ci->putSize[w] == (uintptr_t)ck.data) {
            ci->putSize[w] += (uint32_t)ck.len;
        } else if (ci->putCount <= 3 && ci->putStart[next] == 0) {
            putIndex_ = next;
            ci->putStart[next] = (uintptr_t)ck.data;
            ci->putSize[next] = (uint32_t)ck.len;
            ci->putCount++;
        } else {
            // No slot is free, so the chunk goes back to the same line of the joint it was taken
            // from and can be fetched again later.
            kelSj_UngetChunk(sj_, 1, &ck);
        }
    }
}

KelSrVoiceRegManagerMaster* KelSrVoiceRegManagerMaster::Create(_kelheap_struct* heap, uint32_t numRegisters,
                                                               uint32_t channels)
{
    KelSrVoiceRegManagerMaster* m = new (heap, KEL_HEAP_TYPE_FIX, "KelSrVoiceRegManagerMaster", 4)
        KelSrVoiceRegManagerMaster(heap, numRegisters, channels);
    if (m == nullptr) {
        kelErr_NotifyGeneric(0, "E06083033", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!m->Initialize()) {
        delete m;
        return nullptr;
    }
    return m;
}

void KelSrVoiceRegManagerMaster::Destroy()
{
    Finalize();
    delete this;
}

uint32_t KelSrVoiceRegManagerMaster::GetRequiredMemorySize(uint32_t channels, uint32_t format)
{
    return KelSrVoiceRegSlave::GetRequiredMemorySize(channels, format);
}

uint32_t KelSrVoiceRegManagerMaster::GetRequiredMemorySizeForSrVoiceRegMasters() const
{
    // For 8 registers this gives 8 * 608 = 4864 bytes plus 34 worst overheads: four for each
    // register and two for the heap as a whole.
    return numRegisters_ * KelSrVoiceRegMaster::GetRequiredMemorySize() + 2 * W(4);
}

int32_t KelSrVoiceRegManagerMaster::Initialize()
{
    registers_ = (KelSrVoiceRegMaster**)kelHeap_AllocFix(heap_, (int32_t)(numRegisters_ * sizeof(void*) + 4),
                                                         "KelSrVoiceRegMaster*", GetAlignment());
    if (registers_ == nullptr) {
        kelErr_NotifyGeneric(0, "E06122701", KEL_ERR_NO_MEMORY);
        Finalize();
        return 0;
    }
    // Finalize skips null entries, so the array has to be zeroed before _createRegisters can fail
    // halfway.
    memset(registers_, 0, numRegisters_ * sizeof(void*));
    if (!_createRegisters()) {
        Finalize();
        return 0;
    }
    addresses_ = (KelSrVoiceReg::ComponentAddresses*)kelHeap_AllocFix(
        heap_, (int32_t)(numRegisters_ * sizeof(KelSrVoiceReg::ComponentAddresses) + 4), "Addresses", GetAlignment());
    if (addresses_ == nullptr) {
        kelErr_NotifyGeneric(0, "E07040200", KEL_ERR_NO_MEMORY);
        Finalize();
        return 0;
    }
    // Entry i describes registers_[i]. The addresses are gathered once, before GetFreeVoiceReg
    // allocates any work buffer; AllocateBuffer announces later buffers through bufferAddress in
    // the control block.
    for (uint32_t i = 0; i < numRegisters_; i++)
        registers_[i]->GetComponentAddresses(&addresses_[i]);
    return 1;
}

int32_t KelSrVoiceRegManagerMaster::_createRegisters()
{
    uint32_t size = GetRequiredMemorySizeForSrVoiceRegMasters();
    regBlock_ = kelHeap_AllocFix(heap_, (int32_t)size, "MasterReg", GetAlignment());
    if (regBlock_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2008020600A", KEL_ERR_NO_MEMORY);
        return 0;
    }
    regHeap_ = kelHeap_CreateNoSerialize(regBlock_, (int32_t)size);
    if (regHeap_ == nullptr)
        return 0;
    for (uint32_t i = 0; i < numRegisters_; i++) {
        KelSrVoiceRegMaster* r = KelSrVoiceRegMaster::Create(regHeap_, channels_);
        if (r == nullptr)
            return 0;  // Finalize destroys the ones made
        registers_[i] = r;
        KelListItem* item = r;
        item->prev = nullptr;
        // Each new register goes to the head, so three registers end up in the order 2, 1, 0.
        // Released ones are appended at the tail instead, which puts off their reuse.
        item->next = freeHead_;
        if (freeHead_ != nullptr)
            freeHead_->prev = item;
        else
            freeTail_ = item;
        freeHead_ = item;
    }
    return 1;
}

// The order matters: work buffers belong to heap_ but are freed through the registers, the
// registers live in regHeap_, and regHeap_ lies inside regBlock_. Each must go before what
// contains it. Pointers are reset along the way, so a second call, or one after a partly failed
// Initialize, finds nothing to free twice.
void KelSrVoiceRegManagerMaster::Finalize()
{
    while (commandHead_ != nullptr) {
        KelSrVoiceRegManagerCommand* c = commandHead_;
        commandHead_ = c->next;
        kelHeap_Free(heap_, c);
    }
    commandTail_ = firstCommand_ = nullptr;
    if (addresses_ != nullptr)
        kelHeap_Free(heap_, addresses_);
    addresses_ = nullptr;
    if (registers_ != nullptr) {
        for (uint32_t i = 0; i < numRegisters_; i++) {
            if (registers_[i] == nullptr)
                continue;
            if (registers_[i]->GetBufferAddress() != nullptr)
                registers_[i]->FreeBuffer();
            registers_[i]->Destroy();
            registers_[i] = nullptr;
        }
        kelHeap_Free(heap_, registers_);
        registers_ = nullptr;
    }
    freeHead_ = freeTail_ = usedHead_ = usedTail_ = nullptr;
    if (regHeap_ != nullptr)
        kelHeap_Destroy(regHeap_);
    regHeap_ = nullptr;
    if (regBlock_ != nullptr)
        kelHeap_Free(heap_, regBlock_);
    regBlock_ = nullptr;
}

// The item must be in the list given by head and tail: a null prev is taken to mean it is the
// head. Its links are cleared afterwards, which kelSrList_InsertHead requires of a new item.
void kelSrList_Unlink(KelListItem*& head, KelListItem*& tail, KelListItem* item)
{
    if (item->prev != nullptr)
        item->prev->next = item->next;
    else
        head = item->next;
    if (item->next != nullptr)
        item->next->prev = item->prev;
    else
        tail = item->prev;
    item->prev = item->next = nullptr;
}

int32_t kelSrList_InsertHead(KelListItem*& head, KelListItem*& tail, KelListItem* item)
{
    // A sole list member has two null links, so the comparison with head is needed to catch it
    // being inserted again.
    if (item->prev != nullptr || item->next != nullptr || item == head) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "KelList: Internal Error2\n:");
        return 0;
    }
    if (head == nullptr && tail != nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "KelList: Internal Error3\n:");
        return 0;
    }
    item->next = head;
    if (head != nullptr)
        head->prev = item;
    else
        tail = item;
    head = item;
    return 1;
}

void kelSrList_Remove(KelListItem*& head, KelListItem*& tail, KelListItem* item)
{
    if (item == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "KelList: Internal Error5\n:");
        return;
    }
    // An item with no prev that is not the head either is in no list. Unlinking it would set head
    // to its null next and lose the whole list, so it is ignored.
    if (item->prev != nullptr || head == item)
        kelSrList_Unlink(head, tail, item);
}

// Overwrites both links unchecked, so the item must already have been unlinked from its former
// list.
void kelSrList_Append(KelListItem*& head, KelListItem*& tail, KelListItem* item)
{
    item->next = nullptr;
    item->prev = tail;
    if (tail != nullptr)
        tail->next = item;
    else
        head = item;
    tail = item;
}

// Frees the buffers that ReleaseVoiceReg left pending, once the discard bit is no longer set. Only
// the free list needs a walk, because pending registers are placed there on release.
void KelSrVoiceRegManagerMaster::_reclaimBuffers()
{
    for (KelListItem* i = freeHead_; i != nullptr; i = i->next) {
        KelSrVoiceRegMaster* r = static_cast<KelSrVoiceRegMaster*>(i);
        if (r->bufferPending && (r->GetControlInfoAddress()->command & KelSrVoiceReg::COMMAND_DISCARD) == 0) {
            r->FreeBuffer();
            r->bufferPending = 0;
        }
    }
}

KelSrVoiceRegMaster* KelSrVoiceRegManagerMaster::GetFreeVoiceReg(uint32_t channels, uint32_t format)
{
    _reclaimBuffers();
    KelListItem* item = freeHead_;
    // Registers with a pending buffer are on the free list but cannot be handed out yet, so the
    // first one without is taken.
    while (item != nullptr && static_cast<KelSrVoiceRegMaster*>(item)->bufferPending)
        item = item->next;
    if (item == nullptr)
        return nullptr;
    KelSrVoiceRegMaster* r = static_cast<KelSrVoiceRegMaster*>(item);
    KelListItem* before = item->prev;
    kelSrList_Unlink(freeHead_, freeTail_, item);
    kelSrList_Append(usedHead_, usedTail_, item);
    // The register is already on the used list at this point, so a failed allocation has to undo
    // the move. If A is pending and B fails in the list A, B, C, then before is A and A's next is
    // C, and B goes back between them.
    if (!r->AllocateBuffer(heap_, GetRequiredMemorySize(channels, format))) {
        kelErr_NotifyGeneric(0, "E08012501", KEL_ERR_NO_MEMORY);
        kelSrList_Unlink(usedHead_, usedTail_, item);
        // Back where it was in the free list.
        item->prev = before;
        item->next = before != nullptr ? before->next : freeHead_;
        if (item->next != nullptr)
            item->next->prev = item;
        else
            freeTail_ = item;
        if (before != nullptr)
            before->next = item;
        else
            freeHead_ = item;
        return nullptr;
    }
    return r;
}

// Returns null on every call; its effect is to tell the limit callback, if one is set, with the
// synth name in both name fields.
KelSrVoiceRegMaster* KelSrVoiceRegManagerMaster::FindLowPriorityReg(int32_t, uint32_t, uint32_t,
                                                                    const char* synthName)
{
    if (limitCallback_ != nullptr) {
        KelSrVoiceLimitInformation info = {1, synthName, synthName};
        limitCallback_(limitUser_, &info);
    }
    return nullptr;
}

void KelSrVoiceRegManagerMaster::ReleaseVoiceReg(KelSrVoiceRegMaster* reg)
{
    if (reg == nullptr)
        return;
    // The register must be on the used list. Releasing one that is already free would unlink it
    // against the wrong head and tail.
    kelSrList_Unlink(usedHead_, usedTail_, reg);
    kelSrList_Append(freeHead_, freeTail_, reg);
    // A chain still built in the buffer keeps it until the render side has
    // carried out the discard command.
    uint32_t status = reg->GetStatus();
    bool chainAlive = status >= KelSrVoiceReg::STATUS_STARTED;
    if (chainAlive && reg->GetBufferAddress() != nullptr) {
        // Resets the control block but keeps the buffer's address and size there, since the render
        // side may still be using that memory. bufferPending then holds the register back until
        // _reclaimBuffers frees it.
        reg->ReleaseConnectionSrVoice();
        reg->bufferPending = 1;
    } else {
        reg->FreeBuffer();
        reg->Clear();
    }
    // Comes last because both branches above zero the command bits and would wipe out a command
    // posted earlier.
    reg->DiscardFirst();
}

uint32_t KelSrVoiceRegManagerMaster::_generateSyncId()
{
    uint32_t id = nextSyncId_;
    nextSyncId_ = NextSyncId(nextSyncId_);
    return id;
}

// Appends a command to the queue and refreshes firstCommand_, the pointer whose address
// GetFirstCommandAddress gives out. The callers use kind 0 for a new id, 1 for a new id tied to an
// existing one and 2 for activation. On failure the queue is unchanged.
int32_t KelSrVoiceRegManagerMaster::_addCommand(uint32_t kind, uint32_t id, uint32_t related, const char* code)
{
    KelSrVoiceRegManagerCommand* c = (KelSrVoiceRegManagerCommand*)kelHeap_AllocTemporary(
        heap_, sizeof(KelSrVoiceRegManagerCommand), "KelSrVoiceRegManagerCommand", GetAlignment());
    if (c == nullptr) {
        kelErr_NotifyGeneric(0, code, KEL_ERR_NO_MEMORY);
        return 0;
    }
    c->prev = commandTail_;
    c->next = nullptr;
    c->zero = 0;
    c->processed = 0;
    c->kind = kind;
    c->id = id;
    c->relatedId = related;
    if (commandTail_ != nullptr)
        commandTail_->next = c;
    else
        commandHead_ = c;
    commandTail_ = c;
    firstCommand_ = commandHead_;
    return 1;
}

uint32_t KelSrVoiceRegManagerMaster::GetNewSyncId()
{
    uint32_t id = _generateSyncId();
    // Returns 0 when the command could not be queued. The id drawn is used up even then, as the
    // counter has already moved on.
    return _addCommand(0, id, 0, "E08022000A") ? id : 0;
}

uint32_t KelSrVoiceRegManagerMaster::GetNewSyncId(uint32_t existing)
{
    uint32_t id = _generateSyncId();
    return _addCommand(1, id, existing, "E08022601A") ? id : 0;
}

int32_t KelSrVoiceRegManagerMaster::ActivateSync(uint32_t id) { return _addCommand(2, id, 0, "E08051400A"); }

// Drops the commands marked as processed and keeps the others in order. If the first and third of
// three are marked, the second ends up as both head and tail.
void KelSrVoiceRegManagerMaster::Execute()
{
    KelSrVoiceRegManagerCommand* c = commandHead_;
    while (c != nullptr) {
        // Read before the command may be freed below.
        KelSrVoiceRegManagerCommand* next = c->next;
        if (c->processed) {
            if (c->prev != nullptr)
                c->prev->next = c->next;
            else
                commandHead_ = c->next;
            if (c->next != nullptr)
                c->next->prev = c->prev;
            else
                commandTail_ = c->prev;
            kelHeap_Free(heap_, c);
        }
        c = next;
    }
    // The former first command may have been freed in the sweep, so the published pointer has to
    // follow the new head.
    firstCommand_ = commandHead_;
    _reclaimBuffers();
}

KelSrVoiceReg::ComponentAddresses* KelSrVoiceRegManagerMaster::GetAddressesArray() const { return addresses_; }

KelSrVoiceRegManagerCommand** KelSrVoiceRegManagerMaster::GetFirstCommandAddress() { return &firstCommand_; }

int32_t KelSrVoiceRegManagerMaster::IsSyncUsing(uint32_t id) const
{
    // Only registers in use are searched, so one stops counting as soon as ReleaseVoiceReg moves
    // it to the free list.
    for (KelListItem* i = usedHead_; i != nullptr; i = i->next)
        if (static_cast<KelSrVoiceRegMaster*>(i)->IsUsingSync(id))
            return 1;
    return 0;
}
