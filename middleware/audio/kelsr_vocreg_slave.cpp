/*
 * Carries out on the render side what the master registers post. Each pass of the manager first
 * creates or activates synchronisation groups, then runs every register, then advances the groups,
 * so a play command finds a group requested in the same pass. A register builds its heap, input
 * joint and voice core inside the shared work buffer, feeds the joint from the put ring and gives
 * consumed chunks back through the return ring. Heap, joint and core are created and dropped
 * together, and the command word is cleared once the register has acted on it.
 */
#include "middleware/audio/kelsr_vocreg_slave.h"

#include <cstring>

#include "middleware/base/kel_error.h"

namespace {
// Worst overhead the heap adds to one allocation at alignment 4.
uint32_t W() { return (uint32_t)KelAllocator::GetWorstExtraSize(4); }
// Bytes set aside for each register object in the manager's block; the assertion below checks it
// where pointers have four bytes.
const uint32_t kRegisterSize = 100;
}
static_assert(sizeof(void*) != 4 || sizeof(KelSrVoiceRegSlave) + 4 <= kRegisterSize,
              "a slave register and its heap word fit the share given to it");

KelSrVoiceRegSlave* KelSrVoiceRegSlave::Create(_kelheap_struct* blockHeap, _kelheap_struct* managerHeap,
                                               KelSrObjSlave* slave, KelSrVoiceRegManagerSlave* manager,
                                               uint32_t index, uint32_t channels,
                                               const ComponentAddresses& addresses)
{
    KelSrVoiceRegSlave* r = new (blockHeap, KEL_HEAP_TYPE_FIX, "KelSrVoiceRegSlave", 4)
        KelSrVoiceRegSlave(blockHeap, managerHeap, slave, manager, index, channels);
    if (r == nullptr) {
        kelErr_NotifyGeneric(0, "E06083034", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // The addresses must be set before Initialize, which writes to the control block at once.
    r->SetComponentAddresses(addresses);
    if (!r->Initialize()) {
        delete r;
        return nullptr;
    }
    return r;
}

uint32_t KelSrVoiceRegSlave::GetRequiredMemorySize(uint32_t channels, uint32_t format)
{
    // A core size of 0 is passed on as 0, so the caller does not mistake the joint's share alone
    // for a usable size.
    uint32_t core = KelSrVoiceCoreSj::GetRequiredMemorySize(channels, format);
    if (core == 0)
        return 0;
    // The arguments 1 and 6 must match those used to create the joint in CreateVocCoreAndPlay, or
    // the buffer is sized for a different joint.
    return core + kelSjWithoutCS_GetRequiredMemorySizeUniversal(1, 6);
}

int32_t KelSrVoiceRegSlave::Initialize()
{
    Clear();
    _resetRings();
    return 1;
}

void KelSrVoiceRegSlave::Finalize()
{
    // The voice goes first, since its teardown still writes to the control block that the base
    // class may let go.
    if (core_ != nullptr)
        DestroyVocCore();
    _leaveGroups();
    KelSrVoiceReg::Finalize();
}

// Virtual, so a derived register can supply another kind of core for the same work heap and joint.
KelSrVoiceCoreSj* KelSrVoiceRegSlave::CreateVoiceCoreSj(KelSrObjSlave* slave, _kelheap_struct* heap,
                                                        KelSjObj* input, uint32_t channels, float samplingRate,
                                                        uint32_t index, KelSrVocCore::Status* statusTarget,
                                                        uint32_t format, uint32_t streamFlag)
{
    return KelSrVoiceCoreSj::Create(slave, heap, input, channels, samplingRate, index, statusTarget, format,
                                    streamFlag);
}

// The ring indices follow the master register's, which restart only when the
// master clears the register (handing it back, which posts discard).
void KelSrVoiceRegSlave::Clear()
{
    // The command word is left alone: Execute tears a core down in the middle of a pass and still
    // has to read the remaining command bits.
    control_->status = STATUS_IDLE;
    pauseFactors_ = 0;
}

void KelSrVoiceRegSlave::_resetRings()
{
    // 1 stands for no step ahead. The slot contents are not touched here.
    control_->putCount = 1;
    control_->returnCount = 1;
    putRead_ = 0;
    returnWrite_ = 0;
}

int32_t KelSrVoiceRegSlave::GetCommandStatus(uint32_t command) const { return (control_->command & command) != 0; }

void KelSrVoiceRegSlave::ClearCommand() { control_->command = 0; }

int32_t KelSrVoiceRegSlave::IsRequiringParamters() const
{
    // Tells the manager whether to fetch the parameter block before Execute runs.
    return (control_->command & (COMMAND_PLAY | COMMAND_UPDATE | COMMAND_PARAMS)) != 0;
}

// The work heap exists exactly as long as a voice does, so it doubles as the sign that the buffer
// is in use.
int32_t KelSrVoiceRegSlave::IsRequiringBuffer() const { return workHeap_ != nullptr; }

// Each factor holds the voice on its own. With command (1) and sync (2) both set the value is 3;
// clearing sync leaves 1, and the voice stays paused.
void KelSrVoiceRegSlave::Pause(uint32_t factor, int32_t on)
{
    if (on)
        pauseFactors_ |= (uint8_t)factor;
    else
        pauseFactors_ &= (uint8_t)~factor;
}

int32_t KelSrVoiceRegSlave::IsPaused() const { return pauseFactors_ != 0; }

void KelSrVoiceRegSlave::PauseControlForVocCore()
{
    KelSrVocCore* core = GetVocCore();
    // Both sides are reduced to 0 or 1 before comparing, and the core is called only when its
    // state has to change.
    if (core != nullptr && (core->IsPaused() != 0) != (IsPaused() != 0))
        core->Pause(IsPaused() ? 1 : 0);
}

void KelSrVoiceRegSlave::SetParametersToVocCore()
{
    KelSrVocCore* core = GetVocCore();
    if (core == nullptr)
        return;
    // Looks at the command again because replacing a running voice clears the pause factors after
    // Execute has set them. Without this, a pause posted together with play would be lost.
    if (GetCommandStatus(COMMAND_PAUSE))
        Pause(PAUSE_BY_COMMAND, 1);
    else if (GetCommandStatus(COMMAND_RESUME))
        Pause(PAUSE_BY_COMMAND, 0);
    // Comes before the core is started, so a voice that has to wait for its group starts out
    // paused.
    PauseControlForVocCore();
    const Parameters* p = params_;
    core->SetPitch(p->pitch);
    core->SetPredelayTime(p->predelay);
    core->SetEnvelope(p->envelope[0], p->envelope[1], p->envelope[2], p->envelope[3], p->envelope[4],
                      p->envelope[5]);
    for (uint32_t i = 0; i < 8; i++)
        core->SetDrySendLevel(i, p->drySend[i]);
    core->SetFilterCutOff(p->lowCutOff, p->highCutOff);
    core->SetVolume(p->volume);
    for (uint32_t i = 0; i < 8; i++)
        for (uint32_t j = 0; j < 8; j++)
            core->SetDrySendLevelEachChannel(i, j, p->drySendEachChannel[i][j]);
    core->SetWetSendLevel(0, p->wetSend[0]);
    core->SetWetSendLevel(1, p->wetSend[1]);
}

void KelSrVoiceRegSlave::Execute()
{
    ControlInfo* ci = control_;
    // Discard comes first, so a play posted in the same pass starts with fresh rings, and a pause
    // in the same word is not wiped by the teardown.
    if (GetCommandStatus(COMMAND_DISCARD)) {
        if (core_ != nullptr)
            DestroyVocCore();
        _resetRings();
    }
    if (GetCommandStatus(COMMAND_PAUSE))
        Pause(PAUSE_BY_COMMAND, 1);
    else if (GetCommandStatus(COMMAND_RESUME))
        Pause(PAUSE_BY_COMMAND, 0);
    if (GetCommandStatus(COMMAND_PLAY)) {
        // Playing again replaces the running voice; the new one needs the same work buffer, so the
        // old one has to be gone first.
        if (core_ != nullptr)
            StopAndDestroyVocCore();
        CreateVocCoreAndPlay();
    } else if (core_ != nullptr && (GetCommandStatus(COMMAND_RELEASE) || GetCommandStatus(COMMAND_STOP))) {
        // A paused voice is dropped at once instead of being asked to fade out or stop.
        if (IsPaused())
            StopAndDestroyVocCore();
        else if (GetCommandStatus(COMMAND_RELEASE))
            GetVocCore()->Release();
        else
            GetVocCore()->Stop();
    }
    if (core_ != nullptr) {
        // The core was given the address of this status, and 0 is taken as the end of the voice.
        // The test also runs in the pass that built the core, so the status has to be non-zero by
        // then.
        if (statusTarget_ == 0)
            StopAndDestroyVocCore();
        else if (GetCommandStatus(COMMAND_UPDATE))
            SetParametersToVocCore();
    }
    // A work heap implies a joint here, because every failed start drops both. New data goes in
    // before consumed chunks are fetched, and the counters are taken last so they reflect both
    // moves.
    if (workHeap_ != nullptr) {
        PutChunk();
        GetChunk();
        ci->remaining = kelSj_GetTotalSize(inputSj_, 1) / 4;
        ci->played = GetVocCore() != nullptr ? GetVocCore()->GetNumPlayedSamples() : 0;
    }
    // This test and the next run in order, so a voice with data and no group can go from STARTED
    // through DATA to PLAYING in a single pass.
    if (ci->status == STATUS_STARTED && ci->remaining > 0)
        ci->status = STATUS_DATA;
    // With a group, the register waits in DATA until the group reports that it is synchronised.
    // Groups advance after the registers, so a change made there is seen one pass later.
    if (ci->status == STATUS_DATA && core_ != nullptr &&
        (syncGroup_ == nullptr || syncGroup_->IsSynchronized())) {
        ci->status = STATUS_PLAYING;
        Pause(PAUSE_BY_SYNC, 0);
    }
    // Hands a sync pause lifted just above to the core in this same pass.
    PauseControlForVocCore();
    lastStatus_ = (int32_t)ci->status;
}

void KelSrVoiceRegSlave::CreateVocCoreAndPlay()
{
    uint32_t size = control_->bufferSize;
    void* buffer = (void*)control_->bufferAddress;
    // The heap is laid over the master's buffer, so everything the voice needs lives there and
    // nothing is taken from the manager's heap.
    workHeap_ = buffer != nullptr ? kelHeap_CreateNoSerialize(buffer, (int32_t)size) : nullptr;
    if (workHeap_ != nullptr)
        inputSj_ = kelSjWithoutCS_CreateUniversal(workHeap_, 1, 6);
    // The joint pointer was nulled by the previous teardown, so this one test covers a missing
    // buffer, a failed heap and a failed joint.
    if (inputSj_ == nullptr) {
        StopAndDestroyVocCore();
        return;
    }
    if (params_->syncId != 0) {
        // An unknown id or a refused registration ends the play in STOPPED; the voice does not
        // start unsynchronised.
        KelSrVocRegSync* group = manager_->GetVocRegSync(params_->syncId);
        if (group == nullptr || !group->Register(this)) {
            StopAndDestroyVocCore();
            return;
        }
        // Stored only after Register succeeded, so teardown does not invalidate the register in a
        // group it never joined.
        syncGroup_ = group;
        Pause(PAUSE_BY_SYNC, 1);
    }
    core_ = CreateVoiceCoreSj(slave_, workHeap_, inputSj_, params_->channels, params_->samplingRate, index_,
                              &statusTarget_, params_->format, params_->streamFlag);
    // By now the register may already be in a group; the teardown takes it out again.
    if (core_ == nullptr) {
        StopAndDestroyVocCore();
        return;
    }
    // Levels, envelope and pause state are in place before Start, so the first output already uses
    // them.
    SetParametersToVocCore();
    core_->GetVocCore()->Start();
    control_->status = STATUS_STARTED;
}

void KelSrVoiceRegSlave::_leaveGroups()
{
    // DetachSync removes every entry of the group at the head, so the head changes each time round
    // and the loop ends.
    while (causerOf_.head != nullptr)
        DetachSync(static_cast<KelSrVocRegSync*>(KelSrRefList::ObjectOf(causerOf_.head)));
    if (syncGroup_ != nullptr)
        syncGroup_->Invalidate(this);
    syncGroup_ = nullptr;
}

void KelSrVoiceRegSlave::DestroyVocCore()
{
    // Groups are left first. The core, then the joint, then the heap follow, because the core
    // reads from the joint and both live in the heap. The memory itself stays with the master.
    _leaveGroups();
    if (core_ != nullptr)
        core_->Destroy();
    core_ = nullptr;
    if (inputSj_ != nullptr)
        kelSj_Destroy(inputSj_);
    inputSj_ = nullptr;
    if (workHeap_ != nullptr)
        kelHeap_Destroy(workHeap_);
    workHeap_ = nullptr;
    statusTarget_ = 0;
    // Sets the status to IDLE and drops all pause factors.
    Clear();
}

void KelSrVoiceRegSlave::StopAndDestroyVocCore()
{
    DestroyVocCore();
    // Has to follow the teardown, which leaves the status at IDLE.
    control_->status = STATUS_STOPPED;
}

// Moves filled slots into the data side of the joint. The read position rests on the last slot
// taken and steps on when the next one is filled. With the position at 0, slots 1 and 2 filled and
// putCount 3: step to 1 (count 2), hand over 1, step to 2 (count 1), hand over 2, and stop because
// slot 3 is empty.
void KelSrVoiceRegSlave::PutChunk()
{
    ControlInfo* ci = control_;
    for (int pass = 0; pass < RING_SLOTS; pass++) {
        uint32_t r = putRead_;
        if (ci->putStart[r] != 0) {
            // With fewer than three entries in the chain pool, the chunk stays in its slot and is
            // tried again at the next pass.
            if (kelSjUni_GetNumChainPool(inputSj_) < 3)
                return;
            SJ_CHUNK ck = {(char*)ci->putStart[r], (int32_t)ci->putSize[r]};
            kelSj_PutChunk(inputSj_, 1, &ck);
            // A start of 0 marks the slot as empty, so it is cleared once the joint has the chunk.
            ci->putStart[r] = 0;
            ci->putSize[r] = 0;
        }
        uint32_t next = (r + 1) % RING_SLOTS;
        if (ci->putStart[next] == 0)
            return;
        putRead_ = next;
        ci->putCount--;
    }
}

// Takes consumed chunks from side 0 of the joint and puts them into the return ring, at most four
// in one call; the rest wait for the next pass.
void KelSrVoiceRegSlave::GetChunk()
{
    ControlInfo* ci = control_;
    for (int pass = 0; pass < RING_SLOTS; pass++) {
        SJ_CHUNK ck;
        kelSj_GetChunk(inputSj_, 0, 0x7FFFFFFF, &ck);
        if (ck.len <= 0)
            return;
        uint32_t w = returnWrite_;
        uint32_t next = (w + 1) % RING_SLOTS;
        // Adjacent chunks share a slot: a slot with start 0x1000 and size 0x200 followed by a
        // chunk of 0x100 bytes at 0x1200 becomes size 0x300. This keeps the four slots from
        // filling up with small pieces.
        if (ci->returnStart[w] != 0 && ci->returnStart[w] + ci->returnSize[w] == (uintptr_t)ck.data) {
            ci->returnSize[w] += (uint32_t)ck.len;
        } else if (ci->returnCount <= 3 && ci->returnStart[next] == 0) {
            returnWrite_ = next;
            ci->returnStart[next] = (uintptr_t)ck.data;
            ci->returnSize[next] = (uint32_t)ck.len;
            ci->returnCount++;
        } else {
            // The chunk goes back to the joint, so its memory is not lost while the ring is full.
            kelSj_UngetChunk(inputSj_, 0, &ck);
            return;
        }
    }
}

int32_t KelSrVoiceRegSlave::AttachSync(KelSrVocRegSync* group)
{
    // The list entry comes from the manager's heap, because the work heap exists only while a
    // voice does.
    if (!causerOf_.Append(managerHeap_, group)) {
        kelErr_NotifyGeneric(0, "E08043000B", KEL_ERR_NO_MEMORY);
        return 0;
    }
    return 1;
}

void KelSrVoiceRegSlave::DetachSync(KelSrVocRegSync* group)
{
    causerOf_.RemoveAll(group);
    group->Invalidate(this);
}

KelSrVoiceRegManagerSlave* KelSrVoiceRegManagerSlave::Create(_kelheap_struct* heap, KelSrObjSlave* slave,
                                                             uint32_t numRegisters, uint32_t channels,
                                                             KelSrVoiceReg::ComponentAddresses* addresses,
                                                             KelSrVoiceRegManagerCommand** firstCommand)
{
    KelSrVoiceRegManagerSlave* m = new (heap, KEL_HEAP_TYPE_FIX, "KelSrVoiceRegManagerSlave", 4)
        KelSrVoiceRegManagerSlave(heap, numRegisters, channels, firstCommand);
    if (m == nullptr) {
        kelErr_NotifyGeneric(0, "E06083035", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!m->Initialize(slave, addresses)) {
        // A plain delete is enough: a failed Initialize has already released what it had
        // allocated.
        delete m;
        return nullptr;
    }
    return m;
}

void KelSrVoiceRegManagerSlave::Destroy()
{
    Finalize();
    delete this;
}

uint32_t KelSrVoiceRegManagerSlave::GetRequiredMemorySizeForSrVoiceRegSlaves() const
{
    // One overhead for the block's own heap and one for each register: two registers need 3 * W()
    // + 200 bytes.
    return W() + (W() + kRegisterSize) * numRegisters_;
}

int32_t KelSrVoiceRegManagerSlave::Initialize(KelSrObjSlave* slave, KelSrVoiceReg::ComponentAddresses* addresses)
{
    registers_ = (KelSrVoiceRegSlave**)kelHeap_AllocFix(heap_, (int32_t)(numRegisters_ * sizeof(void*) + 4),
                                                        "KelSrVoiceRegSlave*", GetAlignment());
    if (registers_ == nullptr) {
        kelErr_NotifyGeneric(0, "E06122702", KEL_ERR_NO_MEMORY);
        return 0;
    }
    // Null entries let the cleanup tell registers that were made from those that were not when
    // creation fails halfway.
    memset(registers_, 0, numRegisters_ * sizeof(void*));
    if (!_createSrVoiceRegSlaves(slave, addresses)) {
        Finalize();
        return 0;
    }
    return 1;
}

// Puts all registers into one block with its own heap. The address array must have an entry for
// each register. On failure it returns with the work half done and leaves the cleanup to
// Initialize.
int32_t KelSrVoiceRegManagerSlave::_createSrVoiceRegSlaves(KelSrObjSlave* slave,
                                                           KelSrVoiceReg::ComponentAddresses* addresses)
{
    uint32_t size = GetRequiredMemorySizeForSrVoiceRegSlaves();
    block_ = kelHeap_AllocFix(heap_, (int32_t)size, "SlaveReg", GetAlignment());
    if (block_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2008020601A", KEL_ERR_NO_MEMORY);
        return 0;
    }
    blockHeap_ = kelHeap_CreateNoSerialize(block_, (int32_t)size);
    if (blockHeap_ == nullptr)
        return 0;
    for (uint32_t i = 0; i < numRegisters_; i++) {
        registers_[i] = CreateSrVoiceRegSlave(slave, i, addresses[i]);
        if (registers_[i] == nullptr)
            return 0;
    }
    return 1;
}

KelSrVoiceRegSlave* KelSrVoiceRegManagerSlave::CreateSrVoiceRegSlave(
    KelSrObjSlave* slave, uint32_t index, const KelSrVoiceReg::ComponentAddresses& addresses)
{
    // The object goes into the block heap, while its later group entries are taken from the
    // manager's heap, as the block has no room planned for them.
    return KelSrVoiceRegSlave::Create(blockHeap_, heap_, slave, this, index, channels_, addresses);
}

// Registers live in the block heap, so they are destroyed before it, and the block returns to the
// manager's heap last. Pointers are nulled on the way, so a second call finds nothing to do.
void KelSrVoiceRegManagerSlave::_destroySrVoiceRegSlaves()
{
    if (registers_ != nullptr) {
        for (uint32_t i = 0; i < numRegisters_; i++) {
            if (registers_[i] != nullptr)
                registers_[i]->Destroy();
            registers_[i] = nullptr;
        }
    }
    if (blockHeap_ != nullptr)
        kelHeap_Destroy(blockHeap_);
    blockHeap_ = nullptr;
    if (block_ != nullptr)
        kelHeap_Free(heap_, block_);
    block_ = nullptr;
}

void KelSrVoiceRegManagerSlave::Finalize()
{
    // Registers first: they leave their groups before the groups go.
    _destroySrVoiceRegSlaves();
    while (groups_.head != nullptr) {
        KelSrVocRegSync* g = static_cast<KelSrVocRegSync*>(KelSrRefList::ObjectOf(groups_.head));
        // The entry is removed while the group is still valid, and Release then gives up the
        // manager's hold on it.
        groups_.RemoveAll(g);
        g->Release();
    }
    if (registers_ != nullptr)
        kelHeap_Free(heap_, registers_);
    registers_ = nullptr;
}

KelSrVoiceRegManagerCommand* KelSrVoiceRegManagerSlave::GetFirstCommand() const
{
    // Read through the published address at each call, so commands the master queued since the
    // last pass are found.
    return firstCommand_ != nullptr ? *firstCommand_ : nullptr;
}

void KelSrVoiceRegManagerSlave::Execute()
{
    Lock();
    for (KelSrVoiceRegManagerCommand* c = GetFirstCommand(); c != nullptr; c = c->next) {
        // The loop steps along the original record and works on what the hook returns, which lets
        // a derived manager substitute a local copy and write it back below.
        KelSrVoiceRegManagerCommand* command = GetCommandContentsFromSlave(c);
        if (command->processed)
            continue;
        ProcessCommand(command);
        PutCommandContentsFromSlave(command);
    }
    Unlock();
    for (uint32_t i = 0; i < numRegisters_; i++) {
        KelSrVoiceRegSlave* r = registers_[i];
        Lock();
        // Control comes before parameters and buffer, since the command word decides whether the
        // parameters are needed.
        GetControlInfoFromMaster(i);
        if (r->IsRequiringParamters())
            GetParametersFromMaster(i);
        if (r->IsRequiringBuffer())
            GetBufferFromMaster(i);
        r->Execute();
        // Asked again because Execute may just have built or dropped the voice.
        if (r->IsRequiringBuffer())
            PutBufferToMaster(i);
        // Cleared before the control block is handed back, so the master gets an empty command
        // word and no command runs twice.
        r->ClearCommand();
        PutControlInfoToMaster(i);
        Unlock();
    }
    KelListItem* item = groups_.head;
    while (item != nullptr) {
        // Saved first, because the list entry may be gone after RemoveAll.
        KelListItem* next = item->next;
        KelSrVocRegSync* g = static_cast<KelSrVocRegSync*>(KelSrRefList::ObjectOf(item));
        g->Execute();
        // A group goes once all its registers have left; until then registers may still point at
        // it.
        if (g->IsAllInvalidated()) {
            groups_.RemoveAll(g);
            g->Release();
        }
        item = next;
    }
}

void KelSrVoiceRegManagerSlave::ProcessCommand(KelSrVoiceRegManagerCommand* command)
{
    switch (command->kind) {
    case 0:
        AddVocRegSync(command->id);
        break;
    case 1: {
        KelSrVocRegSync* existing = GetVocRegSync(command->relatedId);
        // When the group to take over from has already gone, the new one is created as a plain
        // group, so its id is still valid for voices that use it.
        if (existing != nullptr)
            AddVocRegSyncFromExistingSyncAsCausers(command->id, existing);
        else
            AddVocRegSync(command->id);
        break;
    }
    case 2: {
        KelSrVocRegSync* g = GetVocRegSync(command->id);
        if (g != nullptr)
            g->Activate();
        else
            kelErr_Notify1(0, "E08051401A:Sync is not exist. ID:%d", (intptr_t)command->id);
        break;
    }
    default:
        break;
    }
    // Also reached for failed and unknown requests, which lets the master free the record.
    command->processed = 1;
}

// Takes over the group in both outcomes: when the list cannot grow, the group is released here and
// the caller must not touch it again.
int32_t KelSrVoiceRegManagerSlave::_addGroup(KelSrVocRegSync* group)
{
    if (!groups_.Append(heap_, group)) {
        kelErr_NotifyGeneric(0, "E08043000B", KEL_ERR_NO_MEMORY);
        group->Release();
        return 0;
    }
    return 1;
}

int32_t KelSrVoiceRegManagerSlave::AddVocRegSync(uint32_t id)
{
    KelSrVocRegSync* g = KelSrVocRegSync::Create(heap_, id);
    if (g == nullptr) {
        kelErr_Notify1(0, "E08052300A:Failed to Create Sync ID:%d", (intptr_t)id);
        return 0;
    }
    return _addGroup(g);
}

int32_t KelSrVoiceRegManagerSlave::AddVocRegSyncFromExistingSyncAsCausers(uint32_t id, KelSrVocRegSync* existing)
{
    KelSrVocRegSync* g = KelSrVocRegSync::Create(heap_, id, existing);
    if (g == nullptr) {
        kelErr_Notify1(0, "E08052301A:Failed to Create Sync ID:%d", (intptr_t)id);
        return 0;
    }
    return _addGroup(g);
}

// Linear search; null when no group has the id, which callers treat as a normal case.
KelSrVocRegSync* KelSrVoiceRegManagerSlave::GetVocRegSync(uint32_t id) const
{
    for (KelListItem* i = groups_.head; i != nullptr; i = i->next) {
        KelSrVocRegSync* g = static_cast<KelSrVocRegSync*>(KelSrRefList::ObjectOf(i));
        if (g->GetId() == id)
            return g;
    }
    return nullptr;
}
