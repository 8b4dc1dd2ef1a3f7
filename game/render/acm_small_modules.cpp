/*
 * Overwrites chosen axes of a leaf's translation, swaps one entry of its texture list while it is
 * drawn, and records its object and matrix in global tables. These are three separate modules that
 * share no state with one another. The texture swap has two halves: DrawCallingNow builds a
 * private copy of the source list once, refreshes one entry and attaches it, and
 * DrawCallingFinished attaches the source again if the copy is still showing. The global tables
 * are indexed by a slot from each module's parameters.
 */
#include "game/render/acm_small_modules.h"

#include <cstring>

#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

// Returns null when there is no kit heap or it is full. The zeroing is what gives CopyFrom its
// empty size tables when the source has none.
void* _heapAlloc(unsigned bytes)
{
    void* p = SpkBase::_pHeap ? SpkBase::_pHeap->Alloc(bytes, 0) : nullptr;
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

// Accepts null, so CopyFrom can free all three blocks after a partial failure without testing
// each.
void _heapFree(void* p)
{
    if (p && SpkBase::_pHeap)
        SpkBase::_pHeap->Free(p, 0);
}

}  // namespace

// ---- translate-erase ----

_acmTranslateErase::_acmTranslateErase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf)
{
    SetTag("MRER");
    AcmParamRecord(this, sizeof(_acmTranslateEraseParam));
}

_ackMomBase* _acmTranslateErase::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTranslateErase(trunk, branch, leaf);
}

unsigned _acmTranslateErase::GetId() { return 5080; }

void _acmTranslateErase::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || m == nullptr)
        return;
    const auto* p = AcmParam<_acmTranslateEraseParam>(this);
    // r starts at zero and takes the branch's translation only in relative mode with a branch
    // present, so a missing branch falls back to zero. In mode 4, relative, with the branch at (5,
    // 6, 7), a leaf at (1, 2, 3) ends at (5, 6, 3).
    SpVector t, r(0, 0, 0);
    SpkMatrixGetTranslate(&t, m);
    if (p->relative && branchStatus)
        SpkMatrixGetTranslate(&r, &branchStatus->matrix);
    bool x = false, y = false, z = false;
    switch (p->mode) {
    case 1: x = true; break;
    case 2: y = true; break;
    case 3: z = true; break;
    case 4: x = y = true; break;
    case 5: y = z = true; break;
    case 6: x = z = true; break;
    default: x = y = z = true; break;
    }
    if (x)
        t.x = r.x;
    if (y)
        t.y = r.y;
    if (z)
        t.z = r.z;
    SpkMatrixSetTranslate(m, &t);
}

// ---- the swap texture ----

SpkEssenceTextureSwap::SpkEssenceTextureSwap() = default;

SpkEssenceTextureSwap::~SpkEssenceTextureSwap()
{
    // The entries name other essences' GL textures: free only what this
    // essence allocated, so that the base deletes no texture.
    if (texList)
        _heapFree(texListMemory);
    _heapFree(widthTable);
    _heapFree(heightTable);
    // The base destructor runs after this body and must find no pointers to blocks already freed.
    texList = nullptr;
    texListMemory = nullptr;
    widthTable = nullptr;
    heightTable = nullptr;
}

// Meant for a new object: the members are overwritten without freeing earlier blocks. They are set
// only after all allocations succeed, so a failure leaves the object as it was.
int SpkEssenceTextureSwap::CopyFrom(const SpkEssenceTextureBase* source)
{
    if (source == nullptr || source->texList == nullptr || source->texList->count <= 0)
        return 0;
    const int n = source->texList->count;
    void* block = _heapAlloc(unsigned(nnEstimateTexlistSize(n)));
    auto* widths = static_cast<uint32_t*>(_heapAlloc(unsigned(n) * 4));
    auto* heights = static_cast<uint32_t*>(_heapAlloc(unsigned(n) * 4));
    if (!block || !widths || !heights) {
        _heapFree(block);
        _heapFree(widths);
        _heapFree(heights);
        return 0;
    }
    NNS_TEXLIST* list = nullptr;
    // The list is laid out inside block, so block is the pointer to free later; it is kept as
    // texListMemory.
    nnSetUpTexlist(&list, n, block);
    // A plain copy of the entries: both lists now name the same GL textures, and no texture is
    // duplicated.
    std::memcpy(list->entries, source->texList->entries, sizeof(NNS_TEXINFO) * unsigned(n));
    if (source->widthTable)
        std::memcpy(widths, source->widthTable, unsigned(n) * 4);
    if (source->heightTable)
        std::memcpy(heights, source->heightTable, unsigned(n) * 4);
    texList = list;
    texListMemory = block;
    widthTable = widths;
    heightTable = heights;
    AttachChunkData(nullptr);
    return 1;
}

// ---- texture swap ----

_acmTextureSwap::_acmTextureSwap(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      swapTexture(nullptr),
      sourceTexture(nullptr),
      kept(0),
      leafTexture(0),
      slot(0),
      bufferKey(0)
{
    SetTag("TRSR");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_acmTextureSwapParam));
}

_acmTextureSwap::~_acmTextureSwap() { delete swapTexture; }

_ackMomBase* _acmTextureSwap::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTextureSwap(trunk, branch, leaf);
}

unsigned _acmTextureSwap::GetId() { return 810003; }

void _acmTextureSwap::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    const auto* p = AcmParam<_acmTextureSwapParam>(this);
    kept = p->kept;
    leafTexture = p->leafTexture;
    slot = p->slot;
    bufferKey = p->bufferKey;
}

void _acmTextureSwap::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !leafStatus || !leafStatus->spangle)
        return;
    // Built at the first draw that finds a usable source, then kept for the module's life. Later
    // changes to the source's list do not reach the copy.
    if (swapTexture == nullptr) {
        SpkEssenceBase* source = GetLeafTexture(leafTexture);
        // The cast below is unchecked, so the four tag bytes are what proves that the source is a
        // texture.
        if (source == nullptr || std::memcmp(source->GetTag(), "TEX ", 4) != 0)
            return;
        auto* swap = new SpkEssenceTextureSwap;
        if (swap == nullptr || !swap->CopyFrom(static_cast<SpkEssenceTextureBase*>(source))) {
            // Waits: the next draw tries again.
            SpkLogPrint("texture swap: no memory for the swap texture\n");
            delete swap;
            return;
        }
        sourceTexture = source;
        swapTexture = swap;
    }
    const auto* found = static_cast<const NNS_TEXLIST*>(SpkBufferManagerGetData(bufferKey, nullptr));
    // Without a buffer texture nothing is attached, so the leaf keeps the texture it has.
    if (found == nullptr || found->entries == nullptr || found->count <= 0)
        return;
    NNS_TEXLIST* list = swapTexture->texList;
    // Rewritten on each draw, so a new texture in the buffer shows at once. A slot past the end,
    // such as 4 in a list of 4, changes no entry, but the copy is still attached.
    if (slot < unsigned(list->count))
        list->entries[slot] = found->entries[0];
    leafStatus->spangle->AttachResource(swapTexture);
}

void _acmTextureSwap::DrawCallingFinished(SpMatrix*, float)
{
    if (IsOff() || sourceTexture == nullptr || !leafStatus || !leafStatus->spangle)
        return;
    // The scene object shows the swap texture until the source goes back.
    if (leafStatus->spangle->GetTexture() == swapTexture) {
        // Reached only while the swap is still attached, so a texture set by other code in the
        // meantime is not replaced.
        leafStatus->spangle->AttachResource(sourceTexture);
        sourceTexture = nullptr;
    }
}

// ---- get-object ----

SpkSpangleBase* zelkgetobjSpSpBase[ZELK_GETOBJ_SLOTS];
// zelkgetobjInit leaves the matrices alone, so a matrix can outlast its object entry.
SpMatrix zelkgetobjSpMatrix[ZELK_GETOBJ_SLOTS];

void zelkgetobjInit()
{
    for (SpkSpangleBase*& e : zelkgetobjSpSpBase)
        e = nullptr;
}

_zelkacmZelkgetobject::_zelkacmZelkgetobject(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                             _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), slot_(-1)
{
    SetTag("MALD");
    state |= ACK_MOM_DRAWS;
    // If the record check fails, slot_ stays -1, which both ExecCallingNow and the destructor
    // reject.
    if (AcmParamRecord(this, sizeof(_zelkacmZelkgetobjectParam)))
        slot_ = AcmParam<_zelkacmZelkgetobjectParam>(this)->slot;
}

// Keeps the table from pointing at the leaf's object after the module is gone. Modules with the
// same slot share one entry: the last write wins, and destroying either one clears it.
_zelkacmZelkgetobject::~_zelkacmZelkgetobject()
{
    const int32_t s = slot_;
    if (s >= 0 && s < ZELK_GETOBJ_SLOTS)
        zelkgetobjSpSpBase[s] = nullptr;
}

_ackMomBase* _zelkacmZelkgetobject::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _zelkacmZelkgetobject(trunk, branch, leaf);
}

unsigned _zelkacmZelkgetobject::GetId() { return 5002; }

// Clears all 16 entries, including those of other modules, which fill theirs again on their next
// ExecCallingNow.
void _zelkacmZelkgetobject::ExecCalling1st(SpMatrix*, float)
{
    if (!IsOff())
        zelkgetobjInit();
}

void _zelkacmZelkgetobject::ExecCallingNow(SpMatrix* m, float)
{
    const int32_t s = slot_;
    if (s < 0 || s >= ZELK_GETOBJ_SLOTS || m == nullptr)
        return;
    // Written on each call, so the entry follows the leaf. The table only borrows the pointer.
    zelkgetobjSpSpBase[s] = leafStatus ? leafStatus->spangle : nullptr;
    zelkgetobjSpMatrix[s] = *m;
}
