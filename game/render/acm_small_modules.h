// Three small momentum modules of the game: translate-erase pins chosen axes
// of a leaf's position, texture-swap shows a texture registered in the scene
// kit's buffer manager in one slot of the leaf's texture list, and get-object
// publishes the leaf's scene object and matrix in a 16-entry table.
#pragma once

#include <cstdint>

#include "spangle/nn/hy_spk_essence_texture.h"
#include "utility/vuzurara/ack_mom_base.h"

// Parameter blocks (effect data, little-endian 32-bit words).
struct _acmTranslateEraseParam {
    int32_t mode;      // 1 x, 2 y, 3 z, 4 x y, 5 y z, 6 x z, anything else all three
    uint32_t relative; // set: the chosen axes take the branch's translation, else 0
};
struct _acmTextureSwapParam {
    uint32_t kept;       // kept, not used
    uint32_t leafTexture; // which of the leaf's textures the swap copies
    uint32_t slot;       // texture-list entry that shows the buffer's texture
    int32_t bufferKey;   // scene-kit buffer holding the texture list to show
};
struct _zelkacmZelkgetobjectParam {
    int32_t slot;
};

class _acmTranslateErase : public _ackMomBase {
public:
    _acmTranslateErase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCallingNow(SpMatrix* m, float step) override;
};

// A texture whose list is a copy of another texture's list with one entry
// replaced. It owns its list block and size tables (kit heap) but not the GL
// textures its entries name: those belong to the source and to the buffer.
class SpkEssenceTextureSwap : public SpkEssenceTextureBase {
public:
    SpkEssenceTextureSwap();
    ~SpkEssenceTextureSwap() override;

    // Copies the source's list, entry for entry, and its size tables (zeroed
    // tables when the source has none); 0 (nothing kept) when the source has
    // no list or the kit heap cannot hold the copy.
    int CopyFrom(const SpkEssenceTextureBase* source);
};

class _acmTextureSwap : public _ackMomBase {
public:
    _acmTextureSwap(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTextureSwap() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    void DrawCallingFinished(SpMatrix* m, float step) override;

    SpkEssenceTextureSwap* swapTexture;
    SpkEssenceBase* sourceTexture;
    uint32_t kept;
    uint32_t leafTexture;
    uint32_t slot;
    int32_t bufferKey;
};

inline constexpr int ZELK_GETOBJ_SLOTS = 16;
extern SpkSpangleBase* zelkgetobjSpSpBase[ZELK_GETOBJ_SLOTS];
extern SpMatrix zelkgetobjSpMatrix[ZELK_GETOBJ_SLOTS];
// Clears the 16 object entries.
void zelkgetobjInit();

class _zelkacmZelkgetobject : public _ackMomBase {
public:
    _zelkacmZelkgetobject(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_zelkacmZelkgetobject() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

private:
    // The parameter block's slot, kept so that destruction does not read
    // effect data that may already be gone; -1 for a module that is off.
    int32_t slot_;
};
