/*
 * Runs one effect as an array of branch slots, one for each branch record of its trunk data. Start
 * fills the slots of the branches that begin at once. Then each frame goes through ServerExec,
 * which sets the step and runs the branches, and ServerPostExec, which advances the clock, sends
 * due messages and replaces ended branches through the chain table. ServerDraw draws what is
 * there. The data instance holds the current trunk and branch selection, so the code selects
 * records before it makes, runs or deletes a branch. An empty slot is null, and _end empties and
 * frees everything.
 */
#include "utility/vuzurara/ack_trunk.h"

#include <cstring>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_server.h"

_ackPreBranchNode* AckTrunk::_preBranchExec = nullptr;

AckTrunk::AckTrunk(float step)
    : trunkNo(0), trunkData(nullptr), status{}, branches(nullptr), branchNum(0), chain(nullptr), xyClipOut(0),
      zClipOut(0), waitTime(0), runTime(0), messageIndex(0), hadLeaves(0), deferredPending(0)
{
    flags = 0;
    SetTag("AKTR");
    SpkMatrixUnit(&status.matrix);
    SpkMatrixUnit(&status.matrix2);
    status.fixedStep = step;
    status.step = step;
    status.color.r = status.color.g = status.color.b = status.color.a = 1.0f;
}

AckTrunk::~AckTrunk()
{
    _end();
}

bool AckTrunk::_active() const
{
    return (flags & ACK_TRUNK_FLAG_STARTED) && !(flags & (ACK_TRUNK_FLAG_ENDED | ACK_TRUNK_FLAG_ERROR));
}

// The selection is state of the data instance, not of the trunk, so the entry points set it again
// instead of counting on what an earlier call left.
void AckTrunk::_selectTrunk()
{
    if (status.dataInst)
        status.dataInst->SetCurrentTrunkData(trunkNo);
}

bool AckTrunk::_selectBranch(unsigned i)
{
    return status.dataInst && status.dataInst->SetCurrentBranchData(i) != 0;
}

// A branchId of -1 matches every branch record. The test reads only the data, so it can be true
// for a slot that is empty at the moment; callers check the slot themselves.
bool AckTrunk::_matches(unsigned i, int branchId)
{
    return trunkData && i < trunkData->branchCount &&
           (branchId == -1 || trunkData->branches[i]->branchId == branchId);
}

// Calls the head of the callback list only; a function registered later gets its turn once those
// before it are released.
void AckTrunk::_callPreBranch(unsigned i)
{
    if (_preBranchExec && _preBranchExec->func)
        _preBranchExec->func(i);
}

int AckTrunk::Start(AckDataInst* inst, unsigned n, SpkSpangleBase* coordinateObject, AckMomServer* server,
                    AckLightServer*)
{
    // Each refusal here comes before any field of the trunk is changed. An ended trunk is refused
    // too; Restart clears the flags first.
    if ((flags & (ACK_TRUNK_FLAG_STARTED | ACK_TRUNK_FLAG_RUNNING | ACK_TRUNK_FLAG_ENDED)) || !inst ||
        n >= inst->GetTrunkDataNum() || !inst->SetCurrentTrunkData(n))
        return 0;
    flags |= ACK_TRUNK_FLAG_STARTED;
    status.dataInst = inst;
    trunkNo = n;
    trunkData = inst->curTrunk;
    branchNum = trunkData->branchCount;
    status.coordinateObject = coordinateObject;
    status.debug = (trunkData->flags & 0x20) ? 1 : 0;
    status.momServer = server ? server : _ackGetDefaultMomentumServer();
    // Room for at least one entry, so that a trunk without branches still gets arrays and a null
    // pointer can only mean that the heap is full.
    const unsigned count = branchNum ? branchNum : 1;
    branches = static_cast<_ackBranch**>(SpkHeapAlloc(4 * count, 0));
    chain = static_cast<_ackBranchChainEntry*>(SpkHeapAlloc(sizeof(_ackBranchChainEntry) * count, 0));
    if (!branches || !chain) {
        _releaseBranchArray();
        _releaseBranchChainArray();
        flags |= ACK_TRUNK_FLAG_ERROR;
        return 0;
    }
    // Every slot is cleared before the first branch is made, because each branch receives the
    // whole array.
    for (unsigned i = 0; i < branchNum; ++i) {
        branches[i] = nullptr;
        chain[i].pending = 0;
        chain[i].useMatrix = 0;
    }
    // Only branches with flag 0x1 begin with the trunk; the others wait for a chain link or
    // StartBranch. A message callback has to be set before Start to hear of the branches made
    // here.
    for (unsigned i = 0; i < branchNum; ++i)
        if (trunkData->branches[i]->flags & 0x1)
            _newBranch(i, nullptr);
    return 1;
}

int AckTrunk::Restart()
{
    if (!(flags & ACK_TRUNK_FLAG_STARTED) && !(flags & ACK_TRUNK_FLAG_ENDED))
        return 0;
    if (!status.dataInst)
        return 0;
    // _end must run while the old flags stand, since it frees the branches and arrays; clearing
    // the flags afterwards is what lets Start accept the trunk again.
    _end();
    flags = 0;
    return Start(status.dataInst, trunkNo, status.coordinateObject, status.momServer, nullptr);
}

void AckTrunk::_newBranch(unsigned i, const SpMatrix* start)
{
    // The slot must be empty on entry, as its pointer is overwritten without a delete; callers run
    // _deleteBranch first. The branch record is selected before the constructor runs, and a failed
    // selection leaves the slot as it was.
    if (!branches || i >= branchNum || !_selectBranch(i))
        return;
    branches[i] = new _ackBranch(&status, branches, start);
    const _acdBranchControl* r = trunkData->branches[i];
    if (status.messageCallBack && (r->flags & 0x20))
        status.messageCallBack(1, runTime, r->messageValue1, r->messageValue2);
}

void AckTrunk::_deleteBranch(unsigned i)
{
    if (!branches || i >= branchNum || !branches[i])
        return;
    // Selected first so that the branch's teardown runs with its own records current, not those of
    // the branch handled before it.
    _selectBranch(i);
    delete branches[i];
    branches[i] = nullptr;
}

void AckTrunk::_releaseBranchArray()
{
    // Frees the array alone. The branches in it must already be deleted, or nothing would point to
    // them any more.
    if (branches)
        SpkHeapFree(branches, 0);
    branches = nullptr;
}

void AckTrunk::_releaseBranchChainArray()
{
    if (chain)
        SpkHeapFree(chain, 0);
    chain = nullptr;
}

int AckTrunk::_isXYClipOut()
{
    xyClipOut = 0;
    // Either of the bits 0x1 and 0x2 asks for the test, but only 0x1 makes ServerExec skip the
    // branches; with 0x2 alone the result is just recorded.
    if ((trunkData->flags & 0x3) && !_ackOnScreen(&status.matrix, trunkData->screenRadius))
        xyClipOut = 1;
    return xyClipOut;
}

int AckTrunk::_isZClipOut()
{
    zClipOut = 0;
    float d = 0;
    // Bits 0x8 and 0x10 ask for the test and only 0x8 makes ServerExec skip the branches. A
    // farDistance of 0 or less turns it off.
    if ((trunkData->flags & 0x18) && trunkData->farDistance > 0 && _ackCameraDistance2(&status.matrix, &d) &&
        d > trunkData->farDistance)
        zClipOut = 1;
    return zClipOut;
}

void AckTrunk::ServerExec(float step)
{
    if (!_active())
        return;
    // Written as a negated comparison so that a NaN step becomes 0 as well as a negative one.
    if (!(step > 0))
        step = 0;
    // A second call before ServerPostExec runs the branches with step 0 and keeps its own step for
    // that phase. Calls with 1 and then 2 execute with 1 and 0, and the post phase then uses 2. A
    // third call would replace the kept step.
    if (status.execDone) {
        status.deferredStep = step;
        deferredPending = 1;
        step = 0;
        if (!(flags & ACK_TRUNK_FLAG_RUNNING))
            return;
    } else if (!(flags & ACK_TRUNK_FLAG_RUNNING)) {
        // With startDelay 2 and steps of 1, two calls only count the wait up to 2 and the third
        // begins to run. A delay of 0 runs on the first call.
        if (waitTime >= trunkData->startDelay) {
            flags |= ACK_TRUNK_FLAG_RUNNING;
        } else {
            waitTime += step;
            return;
        }
    }
    _selectTrunk();
    status.step = step;
    // status.step is already set at this point, so a trunk that skips its branches here still ages
    // in ServerPostExec.
    if (_isXYClipOut() && (trunkData->flags & 0x1))
        return;
    if (_isZClipOut() && (trunkData->flags & 0x8))
        return;
    for (unsigned i = 0; i < branchNum; ++i) {
        if (!branches[i])
            continue;
        _callPreBranch(i);
        _selectBranch(i);
        branches[i]->ServerExec();
    }
    status.execDone = 1;
}

void AckTrunk::ServerPostExec()
{
    if (!_active() || !(flags & ACK_TRUNK_FLAG_RUNNING))
        return;
    _selectTrunk();
    // The kept step has to be in place before the branches' post phase and the clock below read
    // status.step.
    if (status.execDone && deferredPending) {
        status.step = status.deferredStep;
        status.deferredStep = 0;
        deferredPending = 0;
    }
    for (unsigned i = 0; i < branchNum; ++i) {
        if (!branches[i])
            continue;
        _selectBranch(i);
        branches[i]->ServerPostExec();
    }
    if (status.step != 0) {
        runTime += status.step;
        // A negative life never ends the trunk. One that ends here returns at once, so messages
        // that fall due in the same frame are not sent and no chained branch starts.
        if (trunkData->life >= 0 && runTime >= trunkData->life) {
            _end();
            return;
        }
    }
    if (status.messageCallBack) {
        // A long step can pass several message times, so the loop sends all that are due. It goes
        // in list order and stops at the first one not yet due, which expects the list to be
        // sorted by time.
        while (messageIndex < trunkData->messageCount && runTime >= trunkData->messages[messageIndex]->time) {
            const _acdTrunkMessage* m = trunkData->messages[messageIndex];
            status.messageCallBack(0, runTime, m->messageValue1, m->messageValue2);
            ++messageIndex;
        }
    }
    _selectTrunk();
    _allBranchChain(0);
    status.execDone = 0;
}

void AckTrunk::ServerDraw()
{
    if (!_active() || !(flags & ACK_TRUNK_FLAG_RUNNING))
        return;
    _selectTrunk();
    for (unsigned i = 0; i < branchNum; ++i) {
        if (!branches[i])
            continue;
        // Same order as in ServerExec: the callback runs first and the branch record is selected
        // after it, so whatever the callback does to the selection is undone before the branch
        // draws.
        _callPreBranch(i);
        _selectBranch(i);
        branches[i]->ServerDraw();
    }
}

void AckTrunk::_allBranchChain(unsigned noRepeat)
{
    if (!branches || !chain)
        return;
    // The first pass handles ended branches: it notes the targets of their links, deletes them and
    // repeats those with repeats left. Chained targets start in the second pass, so one named by
    // several ended branches is made once.
    for (unsigned s = 0; s < branchNum; ++s) {
        _ackBranch* b = branches[s];
        if (!b || !b->IsEnded())
            continue;
        _selectBranch(s);
        const _acdBranchControl* r = trunkData->branches[s];
        for (unsigned k = 0; k < r->chainCount; ++k) {
            const _acdBranchChain* link = r->chains[k];
            const unsigned t = link->target;
            if (t >= branchNum)
                continue;
            // A target that is still in its slot is left alone unless the link has flag 0x1, which
            // forces a restart.
            if (!branches[t] || (link->flags & 0x1))
                chain[t].pending = 1;
            // Cleared for each link, so when several links name the same target the last one
            // decides whether a start matrix is used.
            chain[t].useMatrix = 0;
            if (chain[t].pending && (link->flags & 0x2)) {
                // Copied by value now, because the source branch is deleted before the target is
                // made.
                chain[t].matrix = b->initialMatrix;
                chain[t].useMatrix = 1;
                if (!link->keepRotation)
                    SpkMatrixUnitRotate(&chain[t].matrix, &chain[t].matrix);
            }
        }
        // Read before the delete, since the count lives in the branch.
        const int32_t repeat = b->status.repeatCount;
        _deleteBranch(s);
        // A negative count repeats without end, except when noRepeat is set. A count of 3 gives a
        // new branch with 2, then one with 1, and then none, so the branch plays three times.
        if (repeat < 0) {
            if (!noRepeat)
                _newBranch(s, nullptr);
        } else if (repeat - 1 > 0) {
            _newBranch(s, nullptr);
            if (branches[s])
                branches[s]->status.repeatCount = repeat - 1;
        }
    }
    for (unsigned e = 0; e < branchNum; ++e) {
        if (!chain[e].pending)
            continue;
        // The slot may hold a running branch that a link forces to restart, or a repeat made in
        // the first pass; either gives way to the chained start.
        _deleteBranch(e);
        _newBranch(e, chain[e].useMatrix ? &chain[e].matrix : nullptr);
        chain[e].pending = 0;
    }
}

bool AckTrunk::IsEnd()
{
    _selectTrunk();
    // hadLeaves keeps a trunk that has not shown a leaf yet from counting as ended. It is set
    // below when a call finds leaves running, so the answer depends on asking while they live.
    if (InError() || !branches)
        return hadLeaves != 0;
    for (unsigned i = 0; i < branchNum; ++i) {
        _ackBranch* b = branches[i];
        if (!b)
            continue;
        const _acdBranchControl* r = trunkData->branches[i];
        if (b->IsEnded()) {
            // An ended branch with links still has successors to start in the next chain pass, so
            // the effect goes on.
            if (r->chainCount > 0)
                return false;
            continue;
        }
        if (b->_isLeafsRunning()) {
            hadLeaves = 1;
            return false;
        }
        if (r->life > 0)
            return false;
        // Without leaves and without a life, a branch still counts as going on while one of its
        // leaf controls has yet to make its first leaf.
        for (unsigned k = 0; k < b->controlCount; ++k)
            if (b->madeFirst && !b->madeFirst[k])
                return false;
    }
    return hadLeaves != 0;
}

int AckTrunk::IsBranchRunning(int branchId)
{
    if (InError() || !branches)
        return 0;
    for (unsigned i = 0; i < branchNum; ++i) {
        _ackBranch* b = branches[i];
        // Unlike in IsEnd, an ended branch counts as not running even when it has links.
        if (!b || !_matches(i, branchId) || b->IsEnded())
            continue;
        if (b->_isLeafsRunning() || trunkData->branches[i]->life > 0)
            return 1;
        for (unsigned k = 0; k < b->controlCount; ++k)
            if (b->madeFirst && !b->madeFirst[k])
                return 1;
    }
    return 0;
}

int AckTrunk::StopCreation(int branchId)
{
    int any = 0;
    for (unsigned i = 0; branches && i < branchNum; ++i) {
        if (!_matches(i, branchId))
            continue;
        // Reports that a record matched, even if its slot is empty and there is nothing to switch.
        any = 1;
        if (branches[i])
            branches[i]->branchFlags &= ~ACK_BRANCH_CREATION_ON;
    }
    return any;
}

int AckTrunk::ResumeCreation(int branchId)
{
    int any = 0;
    for (unsigned i = 0; branches && i < branchNum; ++i) {
        if (!_matches(i, branchId))
            continue;
        any = 1;
        if (branches[i])
            branches[i]->branchFlags |= ACK_BRANCH_CREATION_ON;
    }
    return any;
}

int AckTrunk::SleepBranch(int branchId)
{
    if (InError() || !branches)
        return 0;
    int any = 0;
    for (unsigned i = 0; i < branchNum; ++i)
        if (branches[i] && _matches(i, branchId)) {
            branches[i]->flags |= ACK_BRANCH_FLAG_SLEEPING;
            any = 1;
        }
    return any;
}

int AckTrunk::ResumeBranch(int branchId)
{
    if (InError() || !branches)
        return 0;
    int any = 0;
    for (unsigned i = 0; i < branchNum; ++i)
        if (branches[i] && _matches(i, branchId)) {
            branches[i]->flags &= static_cast<uint16_t>(~ACK_BRANCH_FLAG_SLEEPING);
            any = 1;
        }
    return any;
}

int AckTrunk::StartBranch(int branchId, unsigned restart)
{
    if (InError() || !branches)
        return 0;
    int any = 0;
    for (unsigned i = 0; i < branchNum; ++i) {
        if (!_matches(i, branchId))
            continue;
        // A branch still in its slot is replaced only when restart is nonzero; an empty slot is
        // filled either way.
        if (branches[i] && !restart)
            continue;
        _deleteBranch(i);
        _newBranch(i, nullptr);
        any = 1;
    }
    return any;
}

int AckTrunk::FinishBranch(int branchId, unsigned onlyStopCreation)
{
    if (InError() || !branches)
        return 0;
    int any = 0;
    for (unsigned i = 0; i < branchNum; ++i) {
        if (!branches[i] || !_matches(i, branchId))
            continue;
        any = 1;
        if (onlyStopCreation) {
            branches[i]->branchFlags &= ~ACK_BRANCH_CREATION_ON;
        } else {
            _selectBranch(i);
            branches[i]->_endForBranchChain();
        }
    }
    // Runs at once, not in the next post phase, so successors of the finished branches start right
    // here. The argument 1 keeps endless branches from coming straight back; a positive repeat
    // count still applies.
    _allBranchChain(1);
    return any;
}

void AckTrunk::SetMomentumControlId(int branchId, int id, int a, int b)
{
    if (InError() || !branches)
        return;
    for (unsigned i = 0; i < branchNum; ++i)
        if (branches[i] && _matches(i, branchId)) {
            _selectBranch(i);
            branches[i]->_setMomentumControlId(id, a, b);
        }
}

void AckTrunk::SetCurrentMomlistId(int branchId, unsigned leafId, unsigned listId)
{
    if (InError() || !branches)
        return;
    for (unsigned i = 0; i < branchNum; ++i)
        if (branches[i] && _matches(i, branchId)) {
            _selectBranch(i);
            branches[i]->_setCurrentMomlistId(leafId, listId);
        }
}

int AckTrunk::_changeResource(int branchId, int leafId, signed char number, bool model)
{
    if (!status.dataInst)
        return 0;
    for (unsigned i = 0; branches && i < branchNum; ++i) {
        if (!branches[i] || !_matches(i, branchId))
            continue;
        const _acdBranchControl* r = trunkData->branches[i];
        for (unsigned k = 0; k < r->leafControlCount; ++k) {
            // The branch is addressed by k, the index of the leaf control, not by leafId; several
            // controls may share an id and each is changed. The result is 1 even when nothing
            // matched.
            if (r->leafControls[k]->leafId != leafId)
                continue;
            _selectBranch(i);
            if (model)
                branches[i]->_changeCurrentModel(static_cast<int>(k), number);
            else
                branches[i]->_changeCurrentTexture(static_cast<int>(k), number);
        }
    }
    return 1;
}

int AckTrunk::ChangeCurrentTexture(int branchId, int leafId, signed char number)
{
    return _changeResource(branchId, leafId, number, false);
}

int AckTrunk::ChangeCurrentModel(int branchId, int leafId, signed char number)
{
    return _changeResource(branchId, leafId, number, true);
}

void AckTrunk::SetAlphaNotUpdateOn()
{
    for (unsigned i = 0; branches && i < branchNum; ++i)
        if (branches[i])
            branches[i]->SetAlphaNotUpdateOn();
}

void AckTrunk::SetAlphaNotUpdateOff()
{
    for (unsigned i = 0; branches && i < branchNum; ++i)
        if (branches[i])
            branches[i]->SetAlphaNotUpdateOff();
}

void AckTrunk::SetMessageCallBack(AckMessageCallBack cb) { status.messageCallBack = cb; }

// Restart passes this object on to Start, so the last one set here is kept across a restart.
void AckTrunk::SetCoordinateObject(SpkSpangleBase* obj) { status.coordinateObject = obj; }

bool AckTrunk::IsEnableRunCounter() const
{
    // Without trunk data, as before Start, the answer is true.
    return !trunkData || !(trunkData->flags & 0x80);
}

_ackBranch* AckTrunk::_getBranch(int branchId)
{
    for (unsigned i = 0; branches && i < branchNum; ++i)
        if (_matches(i, branchId))
            return branches[i];
    return nullptr;
}

SpMatrix* AckTrunk::_getMatrixPtr(int branchId)
{
    _ackBranch* b = InError() ? nullptr : _getBranch(branchId);
    return b ? b->_getTopMatrixPtr() : nullptr;
}

SpkSpangleBase* AckTrunk::_getObjectPtr(int branchId)
{
    _ackBranch* b = InError() ? nullptr : _getBranch(branchId);
    return b ? b->_getTopObjectPtr() : nullptr;
}

SpMatrix* AckTrunk::_getTopMatrixPtr()
{
    _ackBranch* b = (InError() || !branches || !branchNum) ? nullptr : branches[0];
    return b ? b->_getTopMatrixPtr() : nullptr;
}

SpkSpangleBase* AckTrunk::_getTopObjectPtr()
{
    _ackBranch* b = (InError() || !branches || !branchNum) ? nullptr : branches[0];
    return b ? b->_getTopObjectPtr() : nullptr;
}

void AckTrunk::_end()
{
    // The destructor, Restart and the end of life all come here, so a second call must do nothing.
    // The flag is set before the branches are deleted.
    if (IsEnded())
        return;
    flags |= ACK_TRUNK_FLAG_ENDED;
    // A trunk that was never started has no data instance and owns no arrays.
    if (!status.dataInst)
        return;
    _selectTrunk();
    status.execDone = 0;
    deferredPending = 0;
    for (unsigned i = 0; branches && i < branchNum; ++i)
        _deleteBranch(i);
    _releaseBranchArray();
    _releaseBranchChainArray();
}

void AckTrunk::DirectDrawInitial(const SpMatrix*) {}

void AckSetPreBranchExecCallback(AckPreBranchFunc fn)
{
    auto* node = static_cast<_ackPreBranchNode*>(SpkHeapAlloc(sizeof(_ackPreBranchNode), 0));
    // With no heap left the function is silently not registered.
    if (!node)
        return;
    node->func = fn;
    node->next = nullptr;
    node->prev = nullptr;
    _ackPreBranchNode* tail = AckTrunk::_preBranchExec;
    while (tail && tail->next)
        tail = tail->next;
    if (tail) {
        tail->next = node;
        node->prev = tail;
    } else {
        AckTrunk::_preBranchExec = node;
    }
}

// Exec and draw share one list, so a function set through either is called in both phases. Setting
// it through both makes two entries, which need two releases.
void AckSetPreBranchDrawCallback(AckPreBranchFunc fn) { AckSetPreBranchExecCallback(fn); }

void AckReleasePreBranchExecCallback(AckPreBranchFunc fn)
{
    // Null empties the whole list; otherwise only the first entry with this function goes.
    if (!fn) {
        while (AckTrunk::_preBranchExec) {
            _ackPreBranchNode* n = AckTrunk::_preBranchExec->next;
            SpkHeapFree(AckTrunk::_preBranchExec, 0);
            AckTrunk::_preBranchExec = n;
        }
        return;
    }
    for (_ackPreBranchNode* n = AckTrunk::_preBranchExec; n; n = n->next) {
        if (n->func != fn)
            continue;
        if (n->prev)
            n->prev->next = n->next;
        else
            AckTrunk::_preBranchExec = n->next;
        if (n->next)
            n->next->prev = n->prev;
        // The loop must not go on after this, as its step would read the freed node; the return
        // sees to that.
        SpkHeapFree(n, 0);
        return;
    }
}

void AckReleasePreBranchDrawCallback(AckPreBranchFunc fn) { AckReleasePreBranchExecCallback(fn); }
