/*
 * Picks a texture and surface once in ExecCalling1st, then sends that choice to the leaf's spangle
 * on each ExecCallingNow. ControlCallback only replaces the stored choice, which takes effect at
 * the next such call. A choice outside the leaf's list or the texture's surfaces sets
 * ACM_TEXTURE_STOPPED, after which nothing is sent.
 */
#include "utility/vuzurara/momentum/acm_texture_set.h"

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_texture_anim.h"

_acmTextureSet::_acmTextureSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      texture(nullptr),
      textureCount(0),
      surfaceCount(0),
      textureIndex(0),
      surfaceNumber(0),
      block_(nullptr)
{
    SetTag("MTXS");
    if (IsOff())
        return;
    block_ = static_cast<const _acmTextureSetParam*>(AcmParamRecord(this, sizeof(_acmTextureSetParam)));
}

_acmTextureSet::~_acmTextureSet() {}

_ackMomBase* _acmTextureSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTextureSet(trunk, branch, leaf);
}

unsigned _acmTextureSet::GetId() { return 256; }

SpkEssenceBase* _acmTextureSet::_GetTexture(unsigned i) const { return GetLeafTexture(i); }

unsigned _acmTextureSet::_GetTextureCount() const { return GetLeafTextureCount(); }

void _acmTextureSet::_SetTexture()
{
    SpkSpangleBase* s = leafStatus ? leafStatus->spangle : nullptr;
    if (!s || !texture)
        return;
    s->AttachResource(texture);
    s->SetTextureSurfaceNumber(static_cast<unsigned>(surfaceNumber));
    s->AttachResource(texture);
}

void _acmTextureSet::ExecCalling1st(SpMatrix*, float)
{
    if (flags & ACM_TEXTURE_STOPPED)
        return;
    textureCount = static_cast<int32_t>(_GetTextureCount());
    if (textureCount <= 0) {
        flags |= ACM_TEXTURE_STOPPED;
        return;
    }
    // With the random switch set, the block's number is the upper bound of the draw and not the
    // choice itself; the + 1 makes that number part of the range.
    textureIndex = static_cast<int32_t>(block_->randomTexture ? SpkRandomI(block_->texture + 1) : block_->texture);
    // Compared as unsigned so that a block value above the int range, which turns negative in
    // textureIndex, is rejected as well.
    if (static_cast<unsigned>(textureIndex) >= static_cast<unsigned>(textureCount)) {
        flags |= ACM_TEXTURE_STOPPED;
        return;
    }
    texture = _GetTexture(static_cast<unsigned>(textureIndex));
    surfaceCount = static_cast<int32_t>(_acmTextureSurfaceCount(texture));
    surfaceNumber = static_cast<int32_t>(block_->randomSurface ? SpkRandomI(block_->surface + 1) : block_->surface);
    if (!texture || static_cast<unsigned>(surfaceNumber) >= static_cast<unsigned>(surfaceCount))
        flags |= ACM_TEXTURE_STOPPED;
}

void _acmTextureSet::ExecCallingNow(SpMatrix*, float)
{
    if (!(flags & ACM_TEXTURE_STOPPED))
        _SetTexture();
}

void _acmTextureSet::ControlCallback(int index, int surface)
{
    // textureCount is 0 until ExecCalling1st has filled it, so an earlier call selects texture 0
    // whatever the index.
    textureIndex = (index >= 0 && index < textureCount) ? index : 0;
    texture = _GetTexture(static_cast<unsigned>(textureIndex));
    surfaceCount = static_cast<int32_t>(_acmTextureSurfaceCount(texture));
    // The unsigned comparison sends a negative surface to -1 along with one that is too large.
    surfaceNumber = static_cast<unsigned>(surface) < static_cast<unsigned>(surfaceCount) ? surface : -1;
}
