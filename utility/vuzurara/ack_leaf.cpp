/*
 * Builds one leaf of a playing effect and runs it through its exec, post-exec and draw phases.
 * Construction copies settings from the current leaf record, makes the spangle and attaches its
 * resources. A momentum list is then turned into a chain of modules that share the leaf's status
 * by pointer. Exec places the matrix from the parent and lets the modules alter it in list order,
 * post-exec advances the clocks and ends the leaf, and draw uses the matrix and clip flags that
 * exec left. The data instance has one current module record, so it is selected anew before each
 * module is made or called.
 */
#include "utility/vuzurara/ack_leaf.h"

#include <cstring>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace {

// The caller owns the matrix and releases it with _freeMatrix; null means the heap had no room.
SpMatrix* _newIdentity()
{
    auto* m = static_cast<SpMatrix*>(SpkHeapAlloc(sizeof(SpMatrix), 0));
    if (m)
        SpkMatrixUnit(m);
    return m;
}

void _freeMatrix(SpMatrix*& m)
{
    if (m)
        SpkHeapFree(m, 0);
    m = nullptr;
}

void _setBit(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}

}  // namespace

// The camera position is subtracted from elements 12 to 14, the translation, and no root is taken.
// *out stays untouched when the result is false.
bool _ackCameraDistance2(const SpMatrix* m, float* out)
{
    if (!_gpCurrentEnv || !_gpCurrentEnv->camera)
        return false;
    SpVector p;
    _gpCurrentEnv->camera->GetPosition(&p);
    const float dx = m->m[12] - p.x, dy = m->m[13] - p.y, dz = m->m[14] - p.z;
    *out = dx * dx + dy * dy + dz * dz;
    return true;
}

int _ackOnScreen(const SpMatrix* m, float radius)
{
    if (!_gpCurrentEnv)
        return 1;
    SpVector c(m->m[12], m->m[13], m->m[14], 1.0f);
    return _gpCurrentEnv->CheckInnerScreen(&c, radius, nullptr, nullptr) != 0;
}

// On a missing record or argument the constructor stops with the error flag set. The status was
// zeroed first, so the destructor still finds a null spangle, and the three phases return at once
// for such a leaf.
_ackLeaf::_ackLeaf(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafSetup* setup)
    : status{}, prev(nullptr), next(nullptr), parent(nullptr), child(nullptr), coordLeaf(nullptr), time(0),
      childTimer(0), controlNo(setup ? setup->controlNo : 0), trunkStatus(trunk), branchStatus(branch),
      dataInst(trunk ? trunk->dataInst : nullptr), life(-1), momentumList(nullptr), momlistMatrix(nullptr),
      childMatrix(nullptr), detachMatrix(nullptr), momlistId(-1), clipFlags(ACK_CLIP_NEW)
{
    flags = 0;
    SetTag("AKLF");
    SpkMatrixUnit(&matrix);
    _acdLeafControl* rec = dataInst ? dataInst->curLeaf : nullptr;
    status.leafData = rec;
    if (!rec || !setup || !trunk || !branch) {
        flags |= ACK_LEAF_FLAG_ERROR;
        return;
    }
    // The order matters: this call sets resourceKind, which _setupResource switches on, and clears
    // the spangle pointer without deleting anything, so it has to run before a spangle is made.
    _clearControlStatus(setup->makeNum, setup->makeIndex);
    _clearLifetimeStatus();
    _setupResource(setup->modelNo, setup->textureNo);
    _makeMomentumList(0, 0);
    // Kinds without a case in _setupResource, or a failed setup, leave no spangle to flag.
    if (status.spangle) {
        _setBit(status.spangle->primitiveFlags, 0x10, (rec->flags & 0x080) != 0);
        _setBit(status.spangle->primitiveFlags, 0x40, (rec->flags & 0x800) != 0);
    }
}

// The modules go first, because they hold a pointer to this leaf's status, and the spangle is
// deleted after them. The three matrices are owned by the leaf and may be null.
_ackLeaf::~_ackLeaf()
{
    _eraseMomentumList();
    _freeMatrix(childMatrix);
    _freeMatrix(momlistMatrix);
    _freeMatrix(detachMatrix);
    delete status.spangle;
    status.spangle = nullptr;
}

void _ackLeaf::_clearControlStatus(unsigned makeNum, unsigned makeIndex)
{
    status.spangle = nullptr;
    status.leafFlags = 0;
    status.resourceKind = status.leafData ? status.leafData->resourceKind : 0;
    status.resourceList = status.leafData ? &status.leafData->resources : nullptr;
    status.localTimeRate = 1.0f;
    status.makeCount = static_cast<uint16_t>(makeNum);
    status.makeIndex = static_cast<uint16_t>(makeIndex);
}

// A negative lifeMin gives -1, which ServerPostExec treats as endless, as it does a life of 0. A
// negative lifeMax means no random part. Otherwise a rounded random amount is added: with lifeMin
// 10 and lifeMax 20 the random call gets 11.
void _ackLeaf::_clearLifetimeStatus()
{
    const _acdLeafControl* rec = status.leafData;
    if (!rec || rec->lifeMin < 0)
        life = -1;
    else if (rec->lifeMax < 0)
        life = rec->lifeMin;
    else
        life = rec->lifeMin + SpkRoundOff(SpkRandom(rec->lifeMax + 1.0f - rec->lifeMin));
}

// The default server maps the kind to a setup function that makes the object; the leaf owns the
// result. Null without a server or a registered function.
SpkSpangleBase* _ackLeaf::_makeSpangle(unsigned kind)
{
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    SpkSpangleSetupFunc setup = server ? server->_GetSpangleSetup(kind) : nullptr;
    return setup ? setup() : nullptr;
}

// A list entry is a pointer to a resource number, not the resource, so two lookups are needed. A
// missing entry or resource is skipped silently; the caller has checked i against the list's
// count.
void _ackLeaf::_attach(int32_t** list, unsigned i)
{
    if (!status.spangle || !list || !list[i] || !dataInst)
        return;
    SpkEssenceBase* e = dataInst->GetResourcePtr(static_cast<unsigned>(*list[i]));
    if (e)
        status.spangle->AttachResource(e);
}

// The spangle's group word is its sort bias: the sort manager orders its draw
// groups by it, so all leaves of a branch draw in the branch's group.
void _ackLeaf::_setGroup()
{
    if (status.spangle && branchStatus)
        status.spangle->sortBias = static_cast<int32_t>(branchStatus->spangleGroup);
}

// Kind 0 replaces an existing spangle, while the other kinds keep theirs. modelNo picks from list
// A and textureNo from list D, and a negative or too large number attaches nothing from that list.
void _ackLeaf::_setupObjectiveResource(signed char modelNo, signed char textureNo)
{
    const _acdLeafControl* rec = status.leafData;
    const _acdLeafResource& r = rec->resources;
    delete status.spangle;
    status.spangle = _makeSpangle(0);
    if (!status.spangle)
        return;
    status.spangle->blendMode = rec->drawType;
    _setBit(status.spangle->primitiveFlags, 0x4, (rec->flags & 0x400) != 0);
    _setGroup();
    if (r.countA > 0 && modelNo >= 0 && static_cast<unsigned>(modelNo) < r.countA)
        _attach(r.listA, static_cast<unsigned>(modelNo));
    if (r.countD > 0 && textureNo >= 0 && static_cast<unsigned>(textureNo) < r.countD)
        _attach(r.listD, static_cast<unsigned>(textureNo));
    if (r.countB > 0)
        _attach(r.listB, 0);
    if (r.countC > 0)
        _attach(r.listC, 0);
    // The second entry of list C is optional and is attached only when its resource carries the
    // tag "NXMT"; other types are ignored.
    if (r.countC > 1 && r.listC && r.listC[1] && dataInst) {
        SpkEssenceBase* e = dataInst->GetResourcePtr(static_cast<unsigned>(*r.listC[1]));
        if (e && std::memcmp(e->GetTag(), "NXMT", 4) == 0)
            status.spangle->AttachResource(e);
    }
}

void _ackLeaf::_setupCellSpriteResource()
{
    const _acdLeafResource& r = status.leafData->resources;
    if (!status.spangle)
        status.spangle = _makeSpangle(4);
    if (!status.spangle)
        return;
    if (r.countA > 0)
        _attach(r.listA, 0);
    // The two entries of list B are attached as a pair: with countB 1 neither is.
    if (r.countB >= 2) {
        _attach(r.listB, 0);
        _attach(r.listB, 1);
    }
}

// The texture number is ignored and entry 0 of list A is used. Blend mode and flag 0x4 are written
// only when the spangle is made, whereas group, size and corners are written again on each call.
void _ackLeaf::_setupPrimitiveResource(signed char)
{
    const _acdLeafControl* rec = status.leafData;
    if (!status.spangle) {
        status.spangle = _makeSpangle(8);
        if (!status.spangle)
            return;
        status.spangle->blendMode = rec->drawType;
        _setBit(status.spangle->primitiveFlags, 0x4, (rec->flags & 0x400) != 0);
    }
    if (rec->resources.countA > 0)
        _attach(rec->resources.listA, 0);
    _setGroup();
    // The object comes from a function looked up by kind, so its type is checked before the
    // primitive's own fields are written.
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(status.spangle);
    if (!prim)
        return;
    prim->leafHalfWidth = rec->halfWidth;
    prim->leafHalfHeight = rec->halfHeight;
    prim->SetUpLeafPrimitive();  // corners (-w, h), (-w, -h), (w, h), (w, -h)
}

void _ackLeaf::_setupResource(signed char modelNo, signed char textureNo)
{
    if (!status.leafData)
        return;
    const _acdLeafResource& r = status.leafData->resources;
    switch (status.resourceKind) {
    case 0:
        _setupObjectiveResource(modelNo, textureNo);
        break;
    case 4:
        _setupCellSpriteResource();
        break;
    case 5:
        if (!status.spangle)
            status.spangle = _makeSpangle(5);
        if (r.countB > 0)
            _attach(r.listB, 0);
        break;
    case 7:
        if (!status.spangle)
            status.spangle = _makeSpangle(7);
        if (r.countA > 0)
            _attach(r.listA, 0);
        if (r.countB > 0)
            _attach(r.listB, 0);
        break;
    case 8:
        _setupPrimitiveResource(textureNo);
        break;
    default:
        break;
    }
}

// Makes record i of the current list the data instance's current one. Module constructors copy
// their record pointer from there, so this has to succeed before a setup function is called.
bool _ackLeaf::_selectModule(unsigned i)
{
    return dataInst && dataInst->SetCurrentMomData(momlistId, i) != 0;
}

// Builds the whole list or nothing: if one record, setup function or module is missing, the
// modules made so far are deleted and the leaf goes into error. The old list is always erased
// first.
unsigned _ackLeaf::_makeMomentumList(unsigned, unsigned)
{
    _eraseMomentumList();
    if (!dataInst || !trunkStatus || !trunkStatus->momServer) {
        flags |= ACK_LEAF_FLAG_ERROR;
        return 0;
    }
    const unsigned n = dataInst->GetMomNum(momlistId);
    _ackMomBase* tail = nullptr;
    for (unsigned i = 0; i < n; ++i) {
        _ackMomBase* m = nullptr;
        if (_selectModule(i)) {
            AckMomSetupFunc f = trunkStatus->momServer->_GetMomentumSetup(dataInst->curMom->momentumId);
            if (f)
                m = f(trunkStatus, branchStatus, &status);
        }
        if (!m) {
            _eraseMomentumList();
            flags |= ACK_LEAF_FLAG_ERROR;
            return 0;
        }
        m->next = nullptr;
        // Appending at the tail keeps the chain in record order, which the loops that count i
        // alongside m rely on.
        if (tail)
            tail->next = m;
        else
            momentumList = m;
        tail = m;
    }
    return n;
}

void _ackLeaf::_eraseMomentumList()
{
    while (momentumList) {
        // The link is read before the delete, since it lives in the module being freed.
        _ackMomBase* n = momentumList->next;
        delete momentumList;
        momentumList = n;
    }
}

// Walks i links from the head; an index past the end gives null.
_ackMomBase* _ackLeaf::ModuleAt(unsigned i) const
{
    _ackMomBase* m = momentumList;
    while (m && i--)
        m = m->next;
    return m;
}

// The local rate counts only while its flag is set: a trunk step of 2 with a rate of 0.5 gives 1.
float _ackLeaf::_leafStep() const
{
    if (status.leafFlags & ACK_LEAF_TIME_RATE)
        return trunkStatus->step * status.localTimeRate;
    return trunkStatus->step;
}

// A record with the fixed-step flag ignores both the trunk step and the leaf's local rate.
float _ackLeaf::_moduleStep(const _acdMomControl* rec) const
{
    if (rec && (rec->flags & ACK_MOMREC_FIXED_STEP))
        return trunkStatus->fixedStep;
    return _leafStep();
}

// Record flag 0x004 stops exec off screen and 0x008 only hides the drawing, so the screen test
// runs for either but the result is true only for 0x004. ServerDraw reads the stored clip flag for
// the other.
bool _ackLeaf::_isXYClipOut()
{
    const _acdLeafControl* rec = status.leafData;
    clipFlags &= static_cast<uint16_t>(~ACK_CLIP_SCREEN);
    if ((rec->flags & 0x00c) && !_ackOnScreen(&matrix, rec->screenRadius))
        clipFlags |= ACK_CLIP_SCREEN;
    return (rec->flags & 0x004) && (clipFlags & ACK_CLIP_SCREEN);
}

// Works like the screen test, with 0x010 for exec and 0x020 for drawing.
bool _ackLeaf::_isZClipOut()
{
    const _acdLeafControl* rec = status.leafData;
    clipFlags &= static_cast<uint16_t>(~ACK_CLIP_DISTANCE);
    float d = 0;
    if ((rec->flags & 0x030) && _ackCameraDistance2(&matrix, &d)) {
        // d is a squared distance, so the record's limits act as squares: a farDistance of 100
        // cuts beyond 10 units. A limit of zero or less is switched off.
        if ((rec->farDistance > 0 && d > rec->farDistance) || (rec->nearDistance > 0 && d < rec->nearDistance))
            clipFlags |= ACK_CLIP_DISTANCE;
    }
    return (rec->flags & 0x010) && (clipFlags & ACK_CLIP_DISTANCE);
}

void _ackLeaf::ServerExec(SpMatrix* parentMatrix)
{
    if (flags & (ACK_LEAF_FLAG_ENDED | ACK_LEAF_FLAG_ERROR))
        return;
    const _acdLeafControl* rec = status.leafData;
    // A new leaf has not been placed yet, so its first pass skips clipping. Later passes test the
    // matrix left by the previous exec. A clipped leaf keeps that matrix, but ServerPostExec still
    // ages it.
    if (!(clipFlags & ACK_CLIP_NEW)) {
        if (_isXYClipOut() || _isZClipOut())
            return;
    }
    // Once the trunk's exec is marked done, further passes reach only leaves that asked to run
    // repeatedly.
    if (trunkStatus->execDone && !(status.leafFlags & ACK_LEAF_RUNS_REPEATED))
        return;
    SpMatrix identity;
    SpkMatrixUnit(&identity);
    // A detached leaf stops following its parent and starts from the matrix saved at detachment,
    // or from identity if that could not be allocated.
    const SpMatrix* base = (status.leafFlags & ACK_LEAF_DETACHED) ? (detachMatrix ? detachMatrix : &identity)
                                                                  : (parentMatrix ? parentMatrix : &identity);
    matrix = *base;
    if (!rec->keepRotation)
        SpkMatrixUnitRotate(&matrix, &matrix);
    const _acdMomList* list = dataInst->GetMomlist(momlistId);
    if (list && list->coordMode != 0) {
        if (!momlistMatrix)
            momlistMatrix = _newIdentity();
        if (momlistMatrix) {
            // The translation is copied out first because the call writes to matrix.
            SpVector t(matrix.m[12], matrix.m[13], matrix.m[14], 1.0f);
            SpkMatrixTranslate(&matrix, &t, momlistMatrix);
        }
    }
    // The trunk's colour and the default texture coordinates are put back on each pass, so the
    // modules start from them and not from their previous results.
    if (status.spangle) {
        status.spangle->CtrlMaterialColor(SPK_COLOR_BLEND_SET, &trunkStatus->color);
        status.spangle->CtrlGeneralColor(SPK_COLOR_BLEND_SET, &trunkStatus->color);
        if (status.resourceKind == 8)
            status.spangle->SetUV(0, 0.0f, 0.0f, 1.0f, 1.0f);
        else
            status.spangle->ClearUV();
    }
    // Cleared before the loop, so that after it these bits tell only what this pass's modules did.
    status.leafFlags &= static_cast<uint16_t>(~(ACK_LEAF_MODULE_FLAG1 | ACK_LEAF_COLOR_SET));
    unsigned i = 0;
    for (_ackMomBase* m = momentumList; m; m = m->next, ++i) {
        _selectModule(i);
        // The step is worked out inside the loop, so a module that changes the local time rate
        // already affects the modules after it.
        m->_serverExec(&matrix, _moduleStep(m->momData));
    }
    // Detaching takes effect on the next pass: the modules of this one still worked from the
    // parent, whose matrix is now saved as the fixed base.
    if ((status.leafFlags & ACK_LEAF_DETACHED) && !detachMatrix) {
        detachMatrix = static_cast<SpMatrix*>(SpkHeapAlloc(sizeof(SpMatrix), 0));
        if (detachMatrix)
            *detachMatrix = parentMatrix ? *parentMatrix : identity;
    }
    // The spangle gets the matrix only after the modules have finished with it.
    if (status.spangle) {
        status.spangle->worldMatrix = matrix;
        status.spangle->ServerExec();
    }
}

void _ackLeaf::ServerPostExec()
{
    if (flags & (ACK_LEAF_FLAG_ENDED | ACK_LEAF_FLAG_ERROR))
        return;
    unsigned i = 0;
    for (_ackMomBase* m = momentumList; m; m = m->next, ++i) {
        _selectModule(i);
        m->ClearExternControlParam();
        m->localTime += _moduleStep(m->momData);
    }
    const float step = _leafStep();
    // Tested before time advances. With startTime 2 and step 1, the first two passes leave
    // childTimer at 0 and the third makes it 1 while time becomes 3.
    if (time >= status.leafData->startTime)
        childTimer += step;
    time += step;
    clipFlags &= static_cast<uint16_t>(~ACK_CLIP_NEW);
    // A life of 3 with step 1 ends the leaf in its third pass; from then on the phases return
    // early.
    if (life > 0 && time >= life)
        flags |= ACK_LEAF_FLAG_ENDED;
    if (status.spangle)
        status.spangle->ServerPostExec();
}

void _ackLeaf::ServerDraw(SpMatrix*)
{
    if (flags & (ACK_LEAF_FLAG_ENDED | ACK_LEAF_FLAG_ERROR))
        return;
    const _acdLeafControl* rec = status.leafData;
    // Flag 0x200 ties drawing to a coordinate leaf: without one nothing is drawn.
    if ((rec->flags & 0x200) && !coordLeaf)
        return;
    if ((rec->flags & 0x008) && (clipFlags & ACK_CLIP_SCREEN))
        return;
    if ((rec->flags & 0x020) && (clipFlags & ACK_CLIP_DISTANCE))
        return;
    unsigned i = 0;
    for (_ackMomBase* m = momentumList; m; m = m->next, ++i) {
        _selectModule(i);
        if (m->state & ACK_MOM_DRAWS)
            m->_serverDraw(&matrix, _moduleStep(m->momData));
    }
    if (!status.spangle)
        return;
    // Flag 0x002 hides the leaf polygon of a primitive and every other kind whole.
    if (rec->flags & 0x002) {
        status.spangle->primitiveFlags |= SPK_PRIM_NO_LEAF_POLYGON;
        if (status.resourceKind != 8)
            return;
    }
    _setBit(status.spangle->primitiveFlags, 0x20, (rec->flags & 0x100) != 0);
    // Alpha below 1 is enough on its own. With flag 0x100 a translucency of 0, or one with bit
    // 0x8, counts too: 8 is translucent, 4 is not.
    const bool translucent = status.spangle->materialColor.a < 1.0f ||
                             ((rec->flags & 0x100) && (rec->translucency == 0 || (rec->translucency & 0x8)));
    _setBit(status.spangle->primitiveFlags, SPK_PRIM_TRANSLUCENT, translucent);
    _serverObjectiveDraw();
}

// Only kinds 0, 4 and 8 are drawn here. With sorted drawing the spangle is merely handed to the
// sort manager, and without a manager it is not drawn in this pass.
void _ackLeaf::_serverObjectiveDraw()
{
    const unsigned k = status.resourceKind;
    if (!status.spangle || (k != 0 && k != 4 && k != 8))
        return;
    status.spangle->worldMatrix = matrix;
    if (trunkStatus->sortedDraw) {
        SpkSpangleServer* server = _spkGetDefaultSpangleServer();
        if (server && server->m_pSortManager)
            server->m_pSortManager->AttachSpangle(status.spangle);
        return;
    }
    status.spangle->ServerDraw(0);
}

void _ackLeaf::DirectDrawInitial(const SpMatrix*) {}

// Limits each channel to 0..1, so 1.3 becomes 1 and -0.2 becomes 0.
void _ackLeaf::_colorRealClip(SpColorReal* c)
{
    float* v[4] = {&c->r, &c->g, &c->b, &c->a};
    for (float* f : v)
        *f = *f < 0 ? 0 : (*f > 1 ? 1 : *f);
}

int _ackLeaf::_setCurrentMomlistId(unsigned id)
{
    if (InError() || !dataInst)
        return 0;
    const _acdMomList* list = dataInst->GetMomlist(static_cast<int>(id));
    // The record found must carry the requested id itself; otherwise the current list stays in
    // place.
    if (!list || list->momListId != static_cast<int32_t>(id))
        return 0;
    momlistId = static_cast<int16_t>(id);
    _eraseMomentumList();
    if (list->coordMode != 0) {
        if (!momlistMatrix)
            momlistMatrix = _newIdentity();
        if (!momlistMatrix)
            return 0;
        *momlistMatrix = matrix;
        SpMatrix node;
        if (list->coordMode == 2 && status.spangle && status.spangle->GetNodeMatrix(&node, list->nodeIndex)) {
            SpMatrix product;
            SpkMatrixMul(&product, momlistMatrix, &node);
            *momlistMatrix = product;
        }
        if (!list->keepRotation)
            SpkMatrixUnitRotate(momlistMatrix, momlistMatrix);
    }
    // Cleared before the new modules are made, so the old list's request to run repeatedly does
    // not carry over to them.
    status.leafFlags &= static_cast<uint16_t>(~ACK_LEAF_RUNS_REPEATED);
    _makeMomentumList(0, 0);
    return 1;
}

// The id is offered to the whole list; each module compares it with its own record's controlId.
void _ackLeaf::_setMomentumControlId(int controlId, int a, int b)
{
    unsigned i = 0;
    for (_ackMomBase* m = momentumList; m; m = m->next, ++i) {
        _selectModule(i);
        m->_setMomentumControlId(controlId, a, b);
    }
}

// Made on first use and kept until the leaf is destroyed; the leaf frees it, not the caller.
SpMatrix* _ackLeaf::_getCoordMatrixPtr()
{
    if (!childMatrix)
        childMatrix = _newIdentity();
    return childMatrix;
}
