/*
 * Walks a list of timed keys and applies the current one's texture, surface or grid cell to the
 * leaf's spangle. _acmTextureKeyed checks the list and keeps the clock; its _Step moves the key
 * index and calls the subclass's _SetParam, which uses _beginKey to load the duration and find the
 * texture. ExecCalling1st has to run before stepping, since it applies the starting key and sets
 * the time that the first _Step consumes. A failed key sets the stopped bit, which a later key
 * succeeding in the same walk clears again; once a call begins with the stopped or ended bit set,
 * the walk stays halted.
 */
#include "utility/vuzurara/momentum/acm_texture_anim.h"

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/hy_spk_util_essence.h"

namespace {

const void* _keyRecord(const _acmGoalKeyList* list, unsigned i) { return list->entries[i]->record; }

}  // namespace

unsigned _acmTextureSurfaceCount(SpkEssenceBase* texture)
{
    // The cast gives null for a null pointer too, so one test covers both cases.
    return dynamic_cast<SpkEssenceTextureBase*>(texture) ? SpkTexGetSurfaceNum(texture) : 0;
}

// Cell 5 of a grid with 4 columns and 2 rows is column 1, row 1, giving u 0.25 to 0.5 and v 0.5 to
// 1. The cell number is not checked against the grid: cell 8 there would start at v = 1.
void _acmTextureCellUV(float uv[4], int cell, int columns, int rows)
{
    const float du = 1.0f / static_cast<float>(columns);
    const float dv = 1.0f / static_cast<float>(rows);
    const int column = cell % columns;
    const int row = cell / columns;
    uv[0] = static_cast<float>(column) * du;
    uv[1] = static_cast<float>(row) * dv;
    uv[2] = static_cast<float>(column + 1) * du;
    uv[3] = static_cast<float>(row + 1) * dv;
}

_acmTextureKeyed::_acmTextureKeyed(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf,
                                   unsigned blockBytes, unsigned keyBytes, bool randomStart)
    : _ackMomBase(trunk, branch, leaf),
      currentKey(nullptr),
      keyIndex(0),
      remainingTime(0.0f),
      timeToConsume(0.0f),
      block_(nullptr),
      keyCount_(0)
{
    if (IsOff())
        return;
    block_ = static_cast<const _acmTextureKeyParam*>(AcmParamRecord(this, blockBytes));
    if (!block_)
        return;
    const _acmGoalKeyList* keys = block_->keys;
    // The upper limit protects the narrowing to int below. On failure keyCount_ stays 0, so
    // ExecCalling1st applies no key.
    if (!keys || !AcmGoalKeysValid(this, keys, keyBytes) || keys->count == 0 || keys->count > INT32_MAX) {
        _stop();
        return;
    }
    keyCount_ = static_cast<int>(keys->count);
    // The randomStart argument must be tested first: the list animation passes false because its
    // 8-byte block ends before that field.
    if (randomStart && block_->randomStart == 1)
        keyIndex = static_cast<int32_t>(SpkRandomI(static_cast<unsigned>(keyCount_)));
}

_acmTextureKeyed::~_acmTextureKeyed() {}

SpkEssenceBase* _acmTextureKeyed::_beginKey(unsigned textureIndex)
{
    currentKey = _keyRecord(block_->keys, static_cast<unsigned>(keyIndex));
    // Works for all three key types because each record begins with its duration; a new key type
    // must do the same.
    const float duration = *static_cast<const float*>(currentKey);
    // A negative duration counts as 0: it would otherwise feed time back into
    // the key walk and keep it from ever finishing.
    remainingTime = duration > 0.0f ? duration : (duration < 0.0f ? 0.0f : duration);
    SpkEssenceBase* texture = _spangle() ? GetLeafTexture(textureIndex) : nullptr;
    if (!texture)
        _stop();
    return texture;
}

void _acmTextureKeyed::ExecCalling1st(SpMatrix*, float)
{
    if (keyCount_ > 0)
        _SetParam();
    // The counter's value so far becomes the first time to consume, so a module starting late
    // skips ahead through the keys. The key has to be applied before, as _Step compares against
    // its remaining time.
    timeToConsume = GetMyCounter();
}

// The step passed in is stored and consumed by the next call. With a 2 unit first key, a counter
// starting at 0 and steps of 1, the calls consume 0, 1 and 1, so the third call moves to the
// second key.
bool _acmTextureKeyed::_Step(float step)
{
    if (flags & (ACM_TEXTURE_STOPPED | ACM_TEXTURE_ENDED))
        return false;
    const int32_t startIndex = keyIndex;
    bool timedKey = false;
    // One call can pass several keys, carrying the surplus over: 5 units against durations of 2, 2
    // and 4 use up the first two keys and leave 3 remaining on the third.
    while (timeToConsume >= remainingTime) {
        int32_t next = keyIndex + 1;
        if (keyIndex >= keyCount_ - 1) {
            // Without looping the index stays on the last key, and what that key attached is left
            // in place.
            if (!block_->loop) {
                flags |= ACM_TEXTURE_ENDED;
                return false;
            }
            next = 0;
        }
        timeToConsume -= remainingTime;
        keyIndex = next;
        if (_SetParam()) {
            if (remainingTime > 0.0f)
                timedKey = true;
        } else {
            // The walk goes on past a failed key while time is left, so a later good key can clear
            // the stopped bit. If the walk ends on the failed key, the bit remains and the next
            // call returns at once.
            _stop();
        }
        // A full lap back to the starting key without one applied key of positive duration would
        // use up no time on further laps if all durations are 0, so the loop could never end; the
        // module stops instead.
        if (keyIndex == startIndex && !timedKey) {
            _stop();
            return false;
        }
    }
    remainingTime -= timeToConsume;
    timeToConsume = step;
    return true;
}

void _acmTextureKeyed::ExecCallingNow(SpMatrix*, float step) { _Step(step); }

_acmTextureListAnimation::_acmTextureListAnimation(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                   _ackLeafStatus* leaf)
    : _acmTextureKeyed(trunk, branch, leaf, 8, sizeof(_acmTextureListKey), false)
{
    SetTag("MTLA");
}

_acmTextureListAnimation::~_acmTextureListAnimation() {}

_ackMomBase* _acmTextureListAnimation::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTextureListAnimation(trunk, branch, leaf);
}

unsigned _acmTextureListAnimation::GetId() { return 255; }

bool _acmTextureListAnimation::_SetParam()
{
    const auto* key = static_cast<const _acmTextureListKey*>(_keyRecord(block_->keys, unsigned(keyIndex)));
    SpkEssenceBase* texture = _beginKey(key->texture);
    if (!texture)
        return false;
    // Clears a stop left by a failed key earlier in the same walk.
    flags &= static_cast<uint16_t>(~ACM_TEXTURE_STOPPED);
    _spangle()->AttachResource(texture);
    return true;
}

_acmTextureSurfaceAnimation::_acmTextureSurfaceAnimation(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                         _ackLeafStatus* leaf)
    : _acmTextureKeyed(trunk, branch, leaf, 12, sizeof(_acmTextureSurfaceKey), true)
{
    SetTag("MTSA");
}

_acmTextureSurfaceAnimation::~_acmTextureSurfaceAnimation() {}

_ackMomBase* _acmTextureSurfaceAnimation::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf)
{
    return new _acmTextureSurfaceAnimation(trunk, branch, leaf);
}

unsigned _acmTextureSurfaceAnimation::GetId() { return 250; }

bool _acmTextureSurfaceAnimation::_SetParam()
{
    const auto* key = static_cast<const _acmTextureSurfaceKey*>(_keyRecord(block_->keys, unsigned(keyIndex)));
    SpkEssenceBase* texture = _beginKey(key->texture);
    if (!texture)
        return false;
    // The negative test comes before the cast, which would turn -1 into a huge unsigned number.
    if (key->surface < 0 || static_cast<unsigned>(key->surface) >= _acmTextureSurfaceCount(texture)) {
        _stop();
        return false;
    }
    flags &= static_cast<uint16_t>(~ACM_TEXTURE_STOPPED);
    _spangle()->AttachResource(texture);
    _spangle()->SetTextureSurfaceNumber(static_cast<unsigned>(key->surface));
    return true;
}

_acmTexturePatternAnimation::_acmTexturePatternAnimation(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                         _ackLeafStatus* leaf)
    : _acmTextureKeyed(trunk, branch, leaf, 12, sizeof(_acmTexturePatternKey), true), uv{0.0f, 0.0f, 1.0f, 1.0f}
{
    SetTag("MTPA");
}

_acmTexturePatternAnimation::~_acmTexturePatternAnimation() {}

_ackMomBase* _acmTexturePatternAnimation::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf)
{
    return new _acmTexturePatternAnimation(trunk, branch, leaf);
}

unsigned _acmTexturePatternAnimation::GetId() { return 251; }

bool _acmTexturePatternAnimation::_SetParam()
{
    const auto* key = static_cast<const _acmTexturePatternKey*>(_keyRecord(block_->keys, unsigned(keyIndex)));
    SpkEssenceBase* texture = _beginKey(key->texture);
    if (!texture)
        return false;
    // With 4 columns and 0 rows the grid is 4 by 4. The test below keeps zero out of the divisions
    // in _acmTextureCellUV.
    const int rows = key->rows == 0 ? key->columns : key->rows;
    if (key->columns < 1 || rows < 1) {
        _stop();
        return false;
    }
    flags &= static_cast<uint16_t>(~ACM_TEXTURE_STOPPED);
    _spangle()->SetTextureSurfaceNumber(key->surface);
    _spangle()->AttachResource(texture);
    _acmTextureCellUV(uv, key->cell, key->columns, rows);
    return true;
}

// The cell computed by _SetParam reaches the spangle here, on every call that consumed its time
// and not just when the key changes. After the list ends, no further coordinates are sent.
void _acmTexturePatternAnimation::ExecCallingNow(SpMatrix*, float step)
{
    if (_Step(step) && _spangle())
        _spangle()->SetUV(0, uv[0], uv[1], uv[2], uv[3]);
}
