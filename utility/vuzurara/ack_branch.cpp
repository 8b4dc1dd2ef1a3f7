/*
 * Makes, runs, draws and deletes the leaves of one effect branch, each from a control record of
 * the trunk's data instance. A flat branch keeps one list of leaves per record; a nested one keeps
 * the first record's leaves in leafLists and hangs the next record's below each leaf. ServerExec
 * places the branch and makes leaves, ServerPostExec removes ended ones and moves the clocks on,
 * and ServerDraw draws by the clip flags the exec left. The walks share the data instance's
 * current record, so they select again before running a leaf. Ending frees the arrays but keeps
 * controlCount, so leafLists must be tested first.
 */
#include "utility/vuzurara/ack_branch.h"

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"

namespace {

// Shared scratch of the node lookups; the phases are not re-entrant.
SpMatrix s_nodeMatrix;
_ackLeafSetup s_leafSetup;

// Returns raw memory that callers clear themselves. A count of 0 still asks for one element, so
// null means a failed allocation and not an empty branch.
template <typename T>
T* _allocArray(unsigned n)
{
    return static_cast<T*>(SpkHeapAlloc(static_cast<unsigned>(sizeof(T)) * (n ? n : 1), 0));
}

template <typename T>
void _freeArray(T*& p)
{
    if (p)
        SpkHeapFree(p, 0);
    p = nullptr;
}

// Draws how many leaves one make yields; rate is compared with a draw over 100. A negative
// maxField gives lo itself. Otherwise the draw spans hi + 1 - lo, so lo 2 and hi 5 draw over 4
// before rounding.
int _makeCount(float rate, float lo, float hi, float maxField)
{
    if (SpkRandom(100.0f) > rate)
        return 0;
    if (maxField < 0)
        return static_cast<int>(lo);
    const int n = static_cast<int>(lo + SpkRoundOff(SpkRandom(hi + 1.0f - lo)));
    return n < 0 ? 0 : n;
}

}  // namespace

// Takes the data instance's current branch as control data, so the caller must select that branch
// first. Failures only set the error flag, which the per-frame methods test.
_ackBranch::_ackBranch(_ackTrunkStatus* trunk, _ackBranch** table, const SpMatrix* initial)
    : status{}, primitiveCount(0), primitiveControls(nullptr), trunkStatus(trunk),
      dataInst(trunk ? trunk->dataInst : nullptr), branchControl(dataInst ? dataInst->curBranch : nullptr),
      branchTable(table), leafLists(nullptr), branchFlags(0), delayTime(0), makeTimers(nullptr), madeFirst(nullptr),
      controlCount(0), leafRequests(nullptr)
{
    flags = 0;
    SetTag("AKBR");
    SpkMatrixUnit(&status.matrix);
    SpkMatrixUnit(&initialMatrix);
    // A null trunk ends here too, before it is read below.
    if (!branchControl) {
        flags |= ACK_BRANCH_FLAG_ERROR;
        return;
    }
    const _acdBranchControl* r = branchControl;
    controlCount = r->leafControlCount;
    leafLists = _allocArray<_ackLeaf*>(controlCount);
    makeTimers = _allocArray<float>(controlCount);
    madeFirst = _allocArray<int32_t>(controlCount);
    leafRequests = _allocArray<_ackLeafRequest>(controlCount);
    // Each array is tested on its own, so one failed allocation still leaves the others cleared
    // for _endForBranchChain to walk and free.
    if (!leafRequests)
        flags |= ACK_BRANCH_FLAG_ERROR;
    else
        std::memset(leafRequests, 0, sizeof(_ackLeafRequest) * controlCount);
    branchFlags |= ACK_BRANCH_CREATION_ON;
    if (!leafLists)
        flags |= ACK_BRANCH_FLAG_ERROR;
    else
        std::memset(leafLists, 0, sizeof(_ackLeaf*) * controlCount);
    if (!makeTimers || !madeFirst) {
        flags |= ACK_BRANCH_FLAG_ERROR;
    } else {
        std::memset(makeTimers, 0, sizeof(float) * controlCount);
        std::memset(madeFirst, 0, sizeof(int32_t) * controlCount);
    }
    if (initial) {
        branchFlags |= ACK_BRANCH_OWN_MATRIX;
        initialMatrix = *initial;
    }
    status.branchTime = 0;
    status.repeatCount = r->repeatCount;
    status.flagBit2 = (r->flags & 0x004) ? 1 : 0;
    status.flagBit9 = (r->flags & 0x200) ? 1 : 0;
    status.coordinateObject = trunk->coordinateObject;
    status.spangleGroup = r->spangleGroup;
}

_ackBranch::~_ackBranch()
{
    _endForBranchChain();
    // a branch in error may still hold the arrays that were allocated
    _freeArray(leafLists);
    _freeArray(makeTimers);
    _freeArray(madeFirst);
    _freeArray(leafRequests);
    _freeArray(primitiveControls);
}

_acdLeafControl* _ackBranch::_select(unsigned record)
{
    if (!dataInst || !dataInst->SetCurrentLeafData(record))
        return nullptr;
    return dataInst->curLeaf;
}

float _ackBranch::_cameraDistance() const
{
    float d = 0;
    _ackCameraDistance2(&status.matrix, &d);
    return d;
}

// Bit 0x008 makes an off-screen branch skip its exec, bit 0x010 only its draw, which ServerDraw
// decides from the flag set here.
int _ackBranch::_isXYClipOut()
{
    const _acdBranchControl* r = branchControl;
    branchFlags &= ~ACK_BRANCH_OFF_SCREEN;
    if ((r->flags & 0x018) && !_ackOnScreen(&status.matrix, r->screenRadius))
        branchFlags |= ACK_BRANCH_OFF_SCREEN;
    return (r->flags & 0x008) && (branchFlags & ACK_BRANCH_OFF_SCREEN);
}

// Bit 0x040 concerns the exec and 0x080 the draw. Without a camera or a positive farDistance the
// branch does not count as too far.
int _ackBranch::_isZClipOut()
{
    const _acdBranchControl* r = branchControl;
    branchFlags &= ~ACK_BRANCH_TOO_FAR;
    if ((r->flags & 0x0c0) && r->farDistance > 0 && _gpCurrentEnv && _gpCurrentEnv->camera &&
        _cameraDistance() > r->farDistance)
        branchFlags |= ACK_BRANCH_TOO_FAR;
    return (r->flags & 0x040) && (branchFlags & ACK_BRANCH_TOO_FAR);
}

// Mode 0 keeps the matrix ServerExec chose, mode 2 replaces it with the place of another branch's
// first leaf, and other modes apply a node of the trunk's object to it. With no leaf to follow, or
// in those other modes no object or node, the matrix stays as it was.
void _ackBranch::_coordinate()
{
    const _acdBranchControl* r = branchControl;
    const bool hasNode = r->nodeIndex != -1 || r->nodeName;
    if (r->coordMode == 0)
        return;
    if (r->coordMode == 2) {
        if (!branchTable || !branchTable[r->refBranch])
            return;
        _ackBranch* ref = branchTable[r->refBranch];
        if (!ref->leafLists || !ref->leafLists[0])
            return;
        _ackLeaf* leaf = ref->leafLists[0];
        status.coordinateObject = leaf->status.spangle;
        if (!hasNode || !leaf->status.spangle) {
            status.matrix = leaf->matrix;
            if (!r->keepRotation)
                SpkMatrixUnitRotate(&status.matrix, &status.matrix);
            return;
        }
        if (r->nodeName)
            leaf->status.spangle->GetNodeMatrix(&s_nodeMatrix, r->nodeName);
        else
            leaf->status.spangle->GetNodeMatrix(&s_nodeMatrix, static_cast<unsigned>(r->nodeIndex));
        if (!r->keepRotation)
            SpkMatrixUnitRotate(&s_nodeMatrix, &s_nodeMatrix);
        SpkMatrixMul(&status.matrix, &leaf->matrix, &s_nodeMatrix);
        return;
    }
    status.coordinateObject = trunkStatus->coordinateObject;
    SpkSpangleBase* obj = status.coordinateObject;
    if (!hasNode || !obj)
        return;
    if (r->keepRotation) {
        SpMatrix in = status.matrix;
        if (r->nodeName)
            obj->GetNodeConverted(&status.matrix, &in, r->nodeName);
        else
            obj->GetNodeConverted(&status.matrix, &in, r->nodeIndex);
        return;
    }
    if (r->nodeName)
        obj->GetNodeMatrix(&s_nodeMatrix, r->nodeName);
    else
        obj->GetNodeMatrix(&s_nodeMatrix, static_cast<unsigned>(r->nodeIndex));
    SpkMatrixUnitRotate(&s_nodeMatrix, &s_nodeMatrix);
    SpMatrix in = status.matrix;
    SpkMatrixMul(&status.matrix, &in, &s_nodeMatrix);
}

void _ackBranch::ServerExec()
{
    if ((flags & (ACK_BRANCH_FLAG_ENDED | ACK_BRANCH_FLAG_ERROR)) || !leafLists)
        return;
    const _acdBranchControl* r = branchControl;
    const bool first = _firstExec();
    // While _firstExec holds, each exec adds a step until the delay is reached: with startDelay 2
    // and step 1, two execs only count and the third starts the branch.
    if (first) {
        if (!IsStarted()) {
            if (delayTime >= r->startDelay) {
                flags |= ACK_BRANCH_FLAG_STARTED;
            } else {
                delayTime += trunkStatus->step;
                return;
            }
        }
    }
    if (!IsStarted() || IsSleeping())
        return;
    // With 0x002 set the matrix is not renewed from the trunk and keeps its last value, a unit
    // matrix at first. A branch's own matrix overrides both.
    if (!(r->flags & 0x002))
        status.matrix = trunkStatus->matrix;
    if (branchFlags & ACK_BRANCH_OWN_MATRIX)
        status.matrix = initialMatrix;
    _coordinate();
    // A clipped branch makes and runs no leaves, but ServerPostExec ignores the clip flags, so its
    // time and life go on.
    if (_isXYClipOut() || _isZClipOut())
        return;
    if (first) {
        _makeLeaf(&leafLists[0], 0, nullptr);
        primitiveCount = 0;
    }
    for (unsigned i = 0; i < controlCount; ++i) {
        _ackLeafRequest& q = leafRequests[i];
        // Pending requests reach living leaves here. Bit 0x1 is dropped once this record's leaves
        // have run, while 0x2 stays for _makeLeaf to read.
        if (first && (q.requestFlags & 0x1)) {
            for (_ackLeaf* l = leafLists[i]; l; l = l->next) {
                if (l->child)
                    _rsetCurrentMomlistId(l->child, static_cast<unsigned>(q.leafId), q.momListId, i + 1);
                _acdLeafControl* rec = _select(i);
                if (rec && rec->leafId == q.leafId)
                    l->_setCurrentMomlistId(q.momListId);
            }
        }
        for (_ackLeaf* l = leafLists[i]; l; l = l->next) {
            _select(i);
            l->ServerExec(&status.matrix);
            if (l->child)
                _execLeafServerExec(l->child, &status.matrix, i + 1);
        }
        if (first)
            q.requestFlags &= static_cast<uint8_t>(~0x1);
    }
}

// Siblings in a nested branch share one parent, so the matrix is chosen once, from the list's
// first leaf; the recursive call chooses again for their children. childCoordMode 1 takes the
// parent's coordinate matrix, other values the parent's own matrix or that of the followed leaf.
void _ackBranch::_execLeafServerExec(_ackLeaf* list, SpMatrix* m, unsigned record)
{
    if (!list)
        return;
    SpMatrix* use = m;
    if (_nested()) {
        _ackLeaf* parent = list->parent;
        if (parent) {
            if (parent->status.leafFlags & ACK_LEAF_RUNS_REPEATED)
                list->status.leafFlags |= ACK_LEAF_RUNS_REPEATED;
            const _acdLeafControl* k = _select(record);
            const _acdLeafControl* p = parent->status.leafData;
            if (!k || !p)
                return;
            if (k->childCoordMode != 1) {
                use = &parent->matrix;
                if ((k->flags & 0x200) && list->coordLeaf)
                    use = &list->coordLeaf->matrix;
            } else {
                SpMatrix* cm = parent->_getCoordMatrixPtr();
                if (!cm)
                    return;
                // The coordinate matrix is worked out anew only for a parent of kind 0 with an
                // object; for other parents it is used as it stands.
                if (p->resourceKind == 0 && parent->status.spangle) {
                    if (k->followNodeRotation) {
                        parent->status.spangle->GetNodeConverted(cm, &parent->matrix, k->nodeIndex);
                    } else {
                        parent->status.spangle->GetNodeMatrix(&s_nodeMatrix, static_cast<unsigned>(k->nodeIndex));
                        SpkMatrixUnitRotate(&s_nodeMatrix, &s_nodeMatrix);
                        SpkMatrixMul(cm, &parent->matrix, &s_nodeMatrix);
                    }
                }
                use = cm;
            }
        }
    }
    for (_ackLeaf* l = list; l; l = l->next) {
        _select(record);
        l->ServerExec(use);
        if (l->child)
            _execLeafServerExec(l->child, use, record + 1);
    }
}

// A nested child counts on its parent's time and childTimer, everything else on branchTime and
// makeTimers. The first make needs only startTime to be reached; later ones also need a full
// interval, creation switched on, time left in duration and a lucky draw.
int _ackBranch::_isMakeLeaf(_acdLeafControl* rec, unsigned a, _ackLeaf* parent)
{
    if (_nested() && a > 0 && parent) {
        if (parent->time < rec->startTime)
            return 0;
        if (!(parent->clipFlags & ACK_CLIP_FIRST_CHILD)) {
            parent->clipFlags |= ACK_CLIP_FIRST_CHILD;
            return 1;
        }
        if (!(rec->interval > 0 && rec->interval <= parent->childTimer))
            return 0;
        parent->childTimer = std::fmod(parent->childTimer, rec->interval);
        if (!(branchFlags & ACK_BRANCH_CREATION_ON))
            return 0;
        if (!(rec->duration < 0 || rec->duration > parent->time - rec->startTime))
            return 0;
        return SpkRandom(1.0f) < rec->nearRate;
    }
    if (status.branchTime < rec->startTime)
        return 0;
    if (!madeFirst[a]) {
        madeFirst[a] = 1;
        return 1;
    }
    // An interval of 0 allows the first make only, and testing it keeps a zero divisor from fmod.
    if (!(rec->interval != 0 && rec->interval <= makeTimers[a]))
        return 0;
    // Keeping the remainder holds the rhythm: with interval 5 and the timer at 12, one make is
    // tried and 2 stays. The interval is used up even when a test below refuses.
    makeTimers[a] = std::fmod(makeTimers[a], rec->interval);
    if (!(branchFlags & ACK_BRANCH_CREATION_ON))
        return 0;
    // A negative duration sets no limit. With startTime 10 and duration 30, makes stop once
    // branchTime reaches 40.
    if (!(rec->duration < 0 || rec->duration > status.branchTime - rec->startTime))
        return 0;
    return SpkRandom(1.0f) < rec->nearRate;
}

// Blends the near and far settings by camera distance. With blendNear 100, blendFar 300 and
// distance 150, u is 0.25, so nearMin 8 and farMin 4 give a low bound of 7. A negative blend
// distance means the near settings alone.
int _ackBranch::_getLeafMakeNum(_acdLeafControl* l)
{
    const float d = _cameraDistance();
    if (l->blendNear < 0 || l->blendFar < 0 || d < l->blendNear)
        return _makeCount(l->nearRate, l->nearMin, l->nearMax, l->nearMax);
    if (d > l->blendFar)
        return _makeCount(l->farRate, l->farMin, l->farMax, l->farMax);
    const float span = l->blendFar - l->blendNear;
    const float u = span > 0 ? (d - l->blendNear) / span : 0.0f;
    const float rate = l->nearRate - (l->nearRate - l->farRate) * u;
    const float lo = l->nearMin - (l->nearMin - l->farMin) * u;
    const float hi = l->nearMax - (l->nearMax - l->farMax) * u;
    return _makeCount(rate, lo, hi, l->farMax);
}

_ackLeaf* _ackBranch::_ancestorAt(_ackLeaf* leaf, unsigned level) const
{
    _ackLeaf* a = leaf;
    while (a && a->controlNo != level)
        a = a->parent;
    return a;
}

// In a nested branch only an ancestor can be followed, so leaf->parent must be set before the
// call. In a flat one it is the head of the other record's list, which may be empty or be the leaf
// itself.
_ackLeaf* _ackBranch::_followed(_ackLeaf* leaf, const _acdLeafControl* rec) const
{
    if (_nested()) {
        if (rec->coordControl >= leaf->controlNo)
            return nullptr;
        return _ancestorAt(leaf->parent, rec->coordControl);
    }
    if (rec->coordControl >= controlCount)
        return nullptr;
    return leafLists[rec->coordControl];
}

// Goes on to the next record whether or not this one made leaves. In a nested branch that happens
// for each leaf in the list, old ones included, since each has its own child timer; controlCount
// bounds the depth.
void _ackBranch::_makeLeaf(_ackLeaf** list, unsigned a, _ackLeaf* parent)
{
    if (a >= controlCount)
        return;
    _acdLeafControl* rec = _select(a);
    if (!rec)
        return;
    if (_isMakeLeaf(rec, a, parent)) {
        _ackLeaf* tail = *list;
        while (tail && tail->next)
            tail = tail->next;
        // Sent once per due make, before the count is drawn, so it goes out even when no leaf
        // results.
        if ((rec->flags & 0x001) && trunkStatus->messageCallBack)
            trunkStatus->messageCallBack(2, status.branchTime, rec->messageValue1, rec->messageValue2);
        const int n = _getLeafMakeNum(rec);
        for (int i = 0; i < n; ++i) {
            _select(a);
            if (!dataInst->CheckVirtualResourceAttached(rec))
                continue;
            s_leafSetup = {static_cast<uint32_t>(n), static_cast<uint32_t>(i), a, leafRequests[a].modelNo,
                           leafRequests[a].textureNo};
            auto* leaf = new _ackLeaf(trunkStatus, &status, &s_leafSetup);
            if (!leaf)
                continue;
            // The 0x2 test keeps a record with leafId 0 from matching a cleared request, whose
            // leafId is 0 as well.
            if (rec->leafId == leafRequests[a].leafId && (leafRequests[a].requestFlags & 0x2))
                leaf->_setCurrentMomlistId(leafRequests[a].momListId);
            leaf->prev = tail;
            leaf->next = nullptr;
            leaf->parent = parent;
            if (tail)
                tail->next = leaf;
            else
                *list = leaf;
            tail = leaf;
            // Two leaves of kind 0 are joined object to object by Attach; other pairs keep a
            // coordLeaf pointer. _deleteFinishedLeafs undoes both.
            if (rec->flags & 0x200) {
                _ackLeaf* f = _followed(leaf, rec);
                if (f && f != leaf) {
                    const _acdLeafControl* frec = f->status.leafData;
                    if (rec->resourceKind != 0 || !frec || frec->resourceKind != 0)
                        leaf->coordLeaf = f;
                    else if (f->status.spangle)
                        f->status.spangle->Attach(leaf->status.spangle);
                }
            }
        }
    }
    if (_nested()) {
        for (_ackLeaf* l = *list; l; l = l->next)
            _makeLeaf(&l->child, a + 1, l);
    } else if (a + 1 < controlCount) {
        _makeLeaf(&leafLists[a + 1], a + 1, nullptr);
    }
}

// The order matters: the first leaf's matrix must be saved before ended leaves are deleted, and
// ending the branch comes last because it frees the arrays used above.
void _ackBranch::ServerPostExec()
{
    if (!IsStarted() || (flags & (ACK_BRANCH_FLAG_ENDED | ACK_BRANCH_FLAG_ERROR)) || IsSleeping() || !leafLists)
        return;
    for (unsigned i = 0; i < controlCount; ++i)
        _execLeafServerPostExec(leafLists[i], nullptr, i);
    if (leafLists[0] && leafLists[0]->IsEnded())
        initialMatrix = leafLists[0]->matrix;
    for (unsigned i = 0; i < controlCount; ++i) {
        _select(i);
        _deleteFinishedLeafs(&leafLists[i]);
    }
    // A step below 0.01 holds the timers, branchTime and life still, though ended leaves are
    // already gone.
    const float step = trunkStatus->step;
    if (step < 0.01f)
        return;
    for (unsigned i = 0; i < controlCount; ++i) {
        _acdLeafControl* rec = branchControl->leafControls[i];
        if (rec->startTime <= status.branchTime) {
            _ackLeaf* l = leafLists[i];
            // The list's first leaf sets the timer's pace: a localTimeRate of 0.5 with step 1 adds
            // 0.5, so intervals take twice as long.
            const bool scaled = l && (l->status.leafFlags & ACK_LEAF_TIME_RATE);
            makeTimers[i] += scaled ? step * l->status.localTimeRate : step;
        }
    }
    status.branchTime += step;
    // A negative life never runs out. Time is added before the test, so life 60 with step 1 ends
    // the branch on the 60th step.
    if (branchControl->life >= 0 && status.branchTime >= branchControl->life)
        _endForBranchChain();
}

void _ackBranch::_execLeafServerPostExec(_ackLeaf* list, SpMatrix*, unsigned record)
{
    for (_ackLeaf* l = list; l; l = l->next) {
        _select(record);
        l->ServerPostExec();
        if (l->child)
            _execLeafServerPostExec(l->child, nullptr, record + 1);
    }
}

// Works from the bottom up: a leaf goes only when it has ended and has no children left, so no
// child keeps a dangling parent. The list comes by address because its head may be removed.
void _ackBranch::_deleteFinishedLeafs(_ackLeaf** list)
{
    _ackLeaf* l = *list;
    while (l) {
        _ackLeaf* nx = l->next;
        if (l->child)
            _deleteFinishedLeafs(&l->child);
        if (!l->child && l->IsEnded()) {
            if (l->prev)
                l->prev->next = l->next;
            else
                *list = l->next;
            if (l->next)
                l->next->prev = l->prev;
            const _acdLeafControl* rec = l->status.leafData;
            if (rec && (rec->flags & 0x200)) {
                _ackLeaf* f = _nested() ? (rec->coordControl < l->controlNo ? _ancestorAt(l->parent, rec->coordControl)
                                                                            : nullptr)
                                        : (rec->coordControl < controlCount ? leafLists[rec->coordControl] : nullptr);
                if (f && f != l && rec->resourceKind == 0 && f->status.leafData &&
                    f->status.leafData->resourceKind == 0 && f->status.spangle)
                    f->status.spangle->Detach(l->status.spangle);
            }
            // Searching the top lists is enough: in a nested branch the links _makeLeaf sets point
            // at ancestors, and this leaf has no descendants left.
            l->coordLeaf = nullptr;
            // leaves following this one lose their link
            for (unsigned i = 0; i < controlCount; ++i)
                for (_ackLeaf* o = leafLists[i]; o; o = o->next)
                    if (o->coordLeaf == l)
                        o->coordLeaf = nullptr;
            delete l;
        }
        l = nx;
    }
}

// Deletes leaves whether or not they have ended. Nothing is unlinked, so the caller must drop its
// pointer to the list.
void _ackBranch::_deleteAllLeafs(_ackLeaf* list, unsigned record)
{
    _ackLeaf* l = list;
    while (l) {
        _ackLeaf* nx = l->next;
        if (l->child)
            _deleteAllLeafs(l->child, record + 1);
        delete l;
        l = nx;
    }
}

// The ended flag makes a second call do nothing, so life's end, _end and the destructor can all
// come here. Leaves go before the array that holds them. With a positive chainCount the first
// leaf's matrix outlives it in initialMatrix.
void _ackBranch::_endForBranchChain()
{
    if (IsEnded())
        return;
    if (branchControl && branchControl->chainCount > 0 && leafLists && leafLists[0])
        initialMatrix = leafLists[0]->matrix;
    if (leafLists)
        for (unsigned i = 0; i < controlCount; ++i) {
            _deleteAllLeafs(leafLists[i], i);
            leafLists[i] = nullptr;
        }
    _freeArray(primitiveControls);
    _freeArray(makeTimers);
    _freeArray(madeFirst);
    _freeArray(leafLists);
    _freeArray(leafRequests);
    flags |= ACK_BRANCH_FLAG_ENDED;
}

void _ackBranch::_end() { _endForBranchChain(); }

void _ackBranch::ServerDraw()
{
    if (!IsStarted() || (flags & (ACK_BRANCH_FLAG_ENDED | ACK_BRANCH_FLAG_ERROR)) || IsSleeping() || !leafLists)
        return;
    const uint32_t f = branchControl->flags;
    if (((f & 0x010) && (branchFlags & ACK_BRANCH_OFF_SCREEN)) || ((f & 0x080) && (branchFlags & ACK_BRANCH_TOO_FAR)))
        return;
    // The last draw's array lives until here. primitiveCount sizes the new one and returns to 0
    // before the leaves draw; with a count of 0 the pointer stays null.
    _freeArray(primitiveControls);
    if (primitiveCount > 0) {
        primitiveControls = _allocArray<_ackPrimitiveControl>(primitiveCount);
        primitiveCount = 0;
    }
    for (unsigned i = 0; i < controlCount; ++i)
        _execLeafServerDraw(leafLists[i], nullptr, i);
}

void _ackBranch::_execLeafServerDraw(_ackLeaf* list, SpMatrix*, unsigned record)
{
    for (_ackLeaf* l = list; l; l = l->next) {
        _select(record);
        l->ServerDraw(nullptr);
        if (l->child)
            _execLeafServerDraw(l->child, nullptr, record + 1);
    }
}

// Only notes the request in each record with this leafId, replacing an earlier one; living leaves
// get it in ServerExec.
void _ackBranch::_setCurrentMomlistId(unsigned leafId, unsigned momListId)
{
    if (InError() || !leafRequests)
        return;
    for (unsigned b = 0; b < controlCount; ++b) {
        const _acdLeafControl* rec = _select(b);
        if (rec && rec->leafId == static_cast<int32_t>(leafId)) {
            leafRequests[b].leafId = static_cast<int32_t>(leafId);
            leafRequests[b].momListId = momListId;
            leafRequests[b].requestFlags |= 0x3;  // pending, and standing for leaves made later
        }
    }
}

void _ackBranch::_rsetCurrentMomlistId(_ackLeaf* list, unsigned leafId, unsigned momListId, unsigned record)
{
    for (_ackLeaf* l = list; l; l = l->next) {
        if (l->child)
            _rsetCurrentMomlistId(l->child, leafId, momListId, record + 1);
        const _acdLeafControl* rec = _select(record);
        if (rec && rec->leafId == static_cast<int32_t>(leafId))
            l->_setCurrentMomlistId(momListId);
    }
}

// A nested branch is searched down the first child of each level, with null when a level has none.
// record must be below controlCount.
_ackLeaf* _ackBranch::_firstOfRecord(unsigned record) const
{
    if (!leafLists)
        return nullptr;
    if (!_nested())
        return leafLists[record];
    _ackLeaf* l = leafLists[0];
    while (l && l->controlNo != record)
        l = l->child;
    return l;
}

void _ackBranch::_setupFrom(_ackLeaf* first, unsigned record)
{
    for (_ackLeaf* l = first; l; l = l->next)
        l->_setupResource(leafRequests[record].modelNo, leafRequests[record].textureNo);
}

void _ackBranch::_changeCurrentModel(int record, signed char index)
{
    if (InError() || record < 0 || static_cast<unsigned>(record) >= controlCount || !leafRequests)
        return;
    // Stored first because _setupFrom reads it from here, and so does _makeLeaf for later leaves.
    leafRequests[record].modelNo = index;
    _changeCurrentResource(record);
}

void _ackBranch::_changeCurrentTexture(int record, signed char index)
{
    if (InError() || record < 0 || static_cast<unsigned>(record) >= controlCount || !leafRequests)
        return;
    leafRequests[record].textureNo = index;
    _changeCurrentResource(record);
}

void _ackBranch::_changeCurrentResource(int record)
{
    if (InError() || record < 0 || static_cast<unsigned>(record) >= controlCount || !leafRequests || !leafLists)
        return;
    _select(static_cast<unsigned>(record));
    _setupFrom(_firstOfRecord(static_cast<unsigned>(record)), static_cast<unsigned>(record));
}

void _ackBranch::_controlIds(_ackLeaf* list, unsigned record, int controlId, int a, int b)
{
    for (_ackLeaf* l = list; l; l = l->next) {
        if (l->child)
            _controlIds(l->child, record + 1, controlId, a, b);
        _select(record);
        l->_setMomentumControlId(controlId, a, b);
    }
}

// Reaches only leaves that exist now; the branch stores nothing for later ones.
void _ackBranch::_setMomentumControlId(int controlId, int a, int b)
{
    if (!leafLists)
        return;
    for (unsigned i = 0; i < controlCount; ++i)
        _controlIds(leafLists[i], i, controlId, a, b);
}

// The bit goes into the control record that a list's first leaf points to, so whatever else reads
// that record sees it. Empty lists are passed over.
void _ackBranch::SetAlphaNotUpdateOn()
{
    if (!leafLists)
        return;
    for (unsigned i = 0; i < controlCount; ++i)
        if (leafLists[i] && leafLists[i]->status.leafData)
            leafLists[i]->status.leafData->flags |= 0x400;
}

void _ackBranch::SetAlphaNotUpdateOff()
{
    if (!leafLists)
        return;
    for (unsigned i = 0; i < controlCount; ++i)
        if (leafLists[i] && leafLists[i]->status.leafData)
            leafLists[i]->status.leafData->flags &= ~0x400u;
}

// The top lists are enough, since a nested leaf is kept while it has children.
int _ackBranch::_isLeafsRunning() const
{
    if (!leafLists)
        return 0;
    for (unsigned i = 0; i < controlCount; ++i)
        if (leafLists[i])
            return 1;
    return 0;
}

SpMatrix* _ackBranch::_getTopMatrixPtr() const
{
    // The pointer is good only until the leaf is deleted. controlCount is tested because an empty
    // branch still has a one-slot array, which the constructor does not clear.
    return (leafLists && controlCount && leafLists[0]) ? &leafLists[0]->matrix : nullptr;
}

SpkSpangleBase* _ackBranch::_getTopObjectPtr() const
{
    return (leafLists && controlCount && leafLists[0]) ? leafLists[0]->status.spangle : nullptr;
}

void _ackBranch::DirectDrawInitial(const SpMatrix*) {}

void _ackBranch::_execLeafDirectDrawInitial(_ackLeaf*, const SpMatrix*, unsigned) {}

// Sorts from the largest key down, both ends included. The strict test keeps equal keys in order;
// 3, 5, 4 becomes 5, 3, 4 and then 5, 4, 3.
void _ackBranch::_insertSort(_ackPrimitiveControl* a, int first, int last)
{
    for (int i = first + 1; i <= last; ++i) {
        const _ackPrimitiveControl v = a[i];
        int j = i - 1;
        while (j >= first && a[j].key < v.key) {
            a[j + 1] = a[j];
            --j;
        }
        a[j + 1] = v;
    }
}

// Sorts from the largest key down, without keeping equal keys in order. Each round splits a range,
// stacks the right part and goes on with the left; ranges of up to 11 entries go to the insertion
// sort.
void _ackBranch::_quickSort(_ackPrimitiveControl* a, unsigned n)
{
    if (!a || n < 2)
        return;
    struct Range {
        int first, last;
    };
    Range stack[32];
    int depth = 0;
    int first = 0, last = static_cast<int>(n) - 1;
    for (;;) {
        if (last - first <= 10) {
            _insertSort(a, first, last);
            if (depth == 0)
                return;
            --depth;
            first = stack[depth].first;
            last = stack[depth].last;
            continue;
        }
        // The mean lies between two keys of the range, so both scans meet a key that stops them
        // inside it. With 2 in front and 8 at the back it is 5, and the two trade places.
        const float pivot = (a[first].key + a[last].key) * 0.5f;
        int up = first, down = last;
        while (up <= down) {
            while (a[up].key > pivot)
                ++up;
            while (a[down].key < pivot)
                --down;
            if (up <= down) {
                const _ackPrimitiveControl t = a[up];
                a[up] = a[down];
                a[down] = t;
                ++up;
                --down;
            }
        }
        // When all 32 slots are taken, a recursive call sorts the right part with a stack of its
        // own.
        if (depth < 32 && up < last) {
            stack[depth++] = {up, last};
        } else if (up < last) {
            _quickSort(a + up, static_cast<unsigned>(last - up + 1));
        }
        if (down > first) {
            last = down;
        } else {
            if (depth == 0)
                return;
            --depth;
            first = stack[depth].first;
            last = stack[depth].last;
        }
    }
}
