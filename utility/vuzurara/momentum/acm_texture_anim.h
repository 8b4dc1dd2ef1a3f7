// The keyed texture animations: a list of keys, each shown on the leaf's
// scene object for its duration, choosing a texture of the leaf's list, a
// surface of it, or a cell of a texture laid out as a grid of pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// Bits of the SpkBase flag word shared by the texture animations.
inline constexpr uint16_t ACM_TEXTURE_STOPPED = ACM_FLAG_STOPPED;
inline constexpr uint16_t ACM_TEXTURE_ENDED = 0x10;

struct _acmTextureListKey {
    float duration;
    uint32_t texture;
};

struct _acmTextureSurfaceKey {
    float duration;
    uint32_t texture;
    int32_t surface;
};

struct _acmTexturePatternKey {
    float duration;
    uint32_t texture;
    uint32_t surface;
    int32_t columns;
    int32_t rows;  // 0: as many as columns
    int32_t cell;
};

struct _acmTextureKeyParam {
    const _acmGoalKeyList* keys;
    uint32_t loop;
    uint32_t randomStart;  // not in the list animation's 8-byte block
};

static_assert(sizeof(_acmTextureListKey) == 8 && sizeof(_acmTextureSurfaceKey) == 12 &&
                  sizeof(_acmTexturePatternKey) == 24 && offsetof(_acmTexturePatternKey, cell) == 20,
              "texture key records");
static_assert(sizeof(void*) != 4 || sizeof(_acmTextureKeyParam) == 12, "keyed texture block");

// The number of surfaces of a texture essence; 0 for null or an essence that
// is not a texture.
unsigned _acmTextureSurfaceCount(SpkEssenceBase* texture);

// Left u, top v, right u, bottom v of cell n of a grid, numbered row by row.
// Columns and rows must be at least 1.
void _acmTextureCellUV(float uv[4], int cell, int columns, int rows);

// The stepping the three keyed animations share; each applies its own keys.
class _acmTextureKeyed : public _ackMomBase {
public:
    _acmTextureKeyed(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf, unsigned blockBytes,
                     unsigned keyBytes, bool randomStart);
    ~_acmTextureKeyed() override;

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    bool IsStopped() const { return (flags & ACM_TEXTURE_STOPPED) != 0; }
    bool IsEnded() const { return (flags & ACM_TEXTURE_ENDED) != 0; }

    const void* currentKey;
    int32_t keyIndex;
    float remainingTime;
    float timeToConsume;

protected:
    // Applies the key at the key index; true when its texture (and surface)
    // was found and the spangle was told.
    virtual bool _SetParam() = 0;
    // Steps 3 and 4 of a call; true when the call consumed its time (the key
    // list neither ended nor stopped on the way).
    bool _Step(float step);
    // Makes the key at the key index current; its texture, or null (stopped).
    SpkEssenceBase* _beginKey(unsigned textureIndex);
    void _stop() { flags |= ACM_TEXTURE_STOPPED; }
    SpkSpangleBase* _spangle() const { return leafStatus ? leafStatus->spangle : nullptr; }

    const _acmTextureKeyParam* block_;
    int keyCount_;
};

class _acmTextureListAnimation : public _acmTextureKeyed {
public:
    _acmTextureListAnimation(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTextureListAnimation() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

protected:
    bool _SetParam() override;
};

class _acmTextureSurfaceAnimation : public _acmTextureKeyed {
public:
    _acmTextureSurfaceAnimation(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTextureSurfaceAnimation() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

protected:
    bool _SetParam() override;
};

class _acmTexturePatternAnimation : public _acmTextureKeyed {
public:
    _acmTexturePatternAnimation(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTexturePatternAnimation() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCallingNow(SpMatrix* m, float step) override;

    float uv[4];

protected:
    // A key with fewer than 1 column (or negative rows) stops the module.
    bool _SetParam() override;
};
