// Cell-sprite animations inside the scene kit: the 'DBLK' essence factory
// making scene ("SCNE") and crop-set ("TEXC") essences, and the spangle of
// kind 4 that binds a scene, a crop set and a texture and draws its player.
#pragma once

#include "spangle/cellsprite/cs_player_sp.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_spangle.h"

inline constexpr unsigned SPANGLE_KIND_CELL_SPRITE = 4;

// 'DBLK', the id the essence factory is registered under.
unsigned essenceCS_GetMatchingID();
// A scene or crop-set essence by the block's tag; null for any other tag, a
// chunk too small to hold a block header, or no kit heap.
SpkEssenceBase* SetUpNNCellSpriteInstance(SpChunk* chunk);

class SpkEssenceCellSpriteCSA : public SpkEssenceBase {
public:
    SpkEssenceCellSpriteCSA();
    ~SpkEssenceCellSpriteCSA() override;
    unsigned GetMatchingId() override;
    // Reads the chunk's block into a new scene (partial for a refused or
    // short block); 1.
    int AttachChunkData(SpChunk* chunk) override;

    void* spare;
    CellSprite::CScene* scene;
};

class SpkEssenceCellSpriteCSC : public SpkEssenceBase {
public:
    SpkEssenceCellSpriteCSC();
    ~SpkEssenceCellSpriteCSC() override;
    unsigned GetMatchingId() override;
    int AttachChunkData(SpChunk* chunk) override;

    void* spare;
    CellSprite::CCsTextureCropsSP* crops;
};

class SpangleCellSprite : public SpkSpangleBase {
public:
    SpangleCellSprite();
    ~SpangleCellSprite() override;

    static SpkSpangleBase* SetUp();
    static unsigned GetId();

    // Scene, crop set (clearing its texture) or texture by the essence's tag;
    // makes the player once all three are there. 1.
    int AttachResource(SpkEssenceBase* essence) override;
    void ServerDraw(unsigned char pass) override;
    void SetMotionFrame(float frame) override;
    void SetMotionFrame(unsigned index, float frame) override;
    // Switches to the bank at once, looping, at its end frame.
    void SetCellSpriteActionNo(unsigned bank) override;
    // Bank 0's end frame whichever bank plays; 0 without a scene.
    float GetCellSpriteMotionMaxFrame() override;

    CellSprite::CCsPlayerSP* player;
    CellSprite::CCsTextureCropsSP* crops;
    CellSprite::CScene* scene;
};

// out = the 3 x 3 part of m applied to v (to out itself when v is null).
void _MatrixCalcVector(SpVector* out, const SpMatrix* m, SpVector* v);
