/*
 * Turns cell-sprite chunks into essences and plays them as a spangle. The factory picks the
 * essence class from the block's tag, and AttachChunkData then builds the scene or crop set that
 * the essence owns. The spangle borrows those pointers and owns just the player, so the essences
 * must outlive it. SetMotionFrame evaluates a frame into the player's queue, and ServerDraw draws
 * that queue with the world matrix.
 */
#include "spangle/cellsprite/cs_spangle.h"

#include <cstring>
#include <new>

#include "model/Texture/nntexlist.h"
#include "spangle/nn/hy_spk_essence_texture.h"

namespace {

// The block of a cell-sprite chunk and the bytes it may take.
void* _chunkBlock(SpChunk* chunk, unsigned* available)
{
    *available = chunk->dataSize;
    return reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize;
}

bool _tagIs(const SpkBase* object, const char* tag)
{
    // The tag has no terminating zero, so exactly four bytes are compared; a string compare would
    // run on into the next field.
    return memcmp(object->GetTag(), tag, 4) == 0;
}

} // namespace

unsigned essenceCS_GetMatchingID()
{
    return SpkMakeId('D', 'B', 'L', 'K');
}

SpkEssenceBase* SetUpNNCellSpriteInstance(SpChunk* chunk)
{
    // The size is checked before the tag at bytes 4 to 7 of the block is read. The essence
    // returned holds no data until AttachChunkData is called.
    if (chunk == nullptr || chunk->dataSize < CellSprite::kBlockHeaderSize) {
        return nullptr;
    }
    unsigned available = 0;
    const uint8_t* block = static_cast<const uint8_t*>(_chunkBlock(chunk, &available));
    if (memcmp(block + 4, "SCNE", 4) == 0) {
        return new SpkEssenceCellSpriteCSA();
    }
    if (memcmp(block + 4, "TEXC", 4) == 0) {
        return new SpkEssenceCellSpriteCSC();
    }
    return nullptr;
}

SpkEssenceCellSpriteCSA::SpkEssenceCellSpriteCSA() : spare(nullptr), scene(nullptr) {}

SpkEssenceCellSpriteCSA::~SpkEssenceCellSpriteCSA()
{
    delete scene;
}

unsigned SpkEssenceCellSpriteCSA::GetMatchingId()
{
    return SpkMakeId('S', 'C', 'N', 'E');
}

int SpkEssenceCellSpriteCSA::AttachChunkData(SpChunk* chunk)
{
    SetTag("SCNE");
    // Spangles keep a plain copy of this pointer, so a second attach must not happen while one
    // still plays the old scene. A null chunk gives an empty scene.
    delete scene;
    scene = nullptr;
    if (chunk != nullptr) {
        unsigned available = 0;
        void* block = _chunkBlock(chunk, &available);
        scene = new CellSprite::CScene(block, available);
    } else {
        scene = new CellSprite::CScene();
    }
    return 1;
}

SpkEssenceCellSpriteCSC::SpkEssenceCellSpriteCSC() : spare(nullptr), crops(nullptr) {}

SpkEssenceCellSpriteCSC::~SpkEssenceCellSpriteCSC()
{
    delete crops;
}

unsigned SpkEssenceCellSpriteCSC::GetMatchingId()
{
    return SpkMakeId('T', 'E', 'X', 'C');
}

int SpkEssenceCellSpriteCSC::AttachChunkData(SpChunk* chunk)
{
    SetTag("TEXC");
    delete crops;
    crops = nullptr;
    if (chunk != nullptr) {
        unsigned available = 0;
        void* block = _chunkBlock(chunk, &available);
        crops = new CellSprite::CCsTextureCropsSP(block, available);
    } else {
        crops = new CellSprite::CCsTextureCropsSP();
    }
    return 1;
}

SpangleCellSprite::SpangleCellSprite() : player(nullptr), crops(nullptr), scene(nullptr) {}

SpangleCellSprite::~SpangleCellSprite()
{
    delete player;
}

SpkSpangleBase* SpangleCellSprite::SetUp()
{
    return new SpangleCellSprite();
}

unsigned SpangleCellSprite::GetId()
{
    return SPANGLE_KIND_CELL_SPRITE;
}

int SpangleCellSprite::AttachResource(SpkEssenceBase* essence)
{
    if (essence == nullptr) {
        return 1;
    }
    // The casts rely on the tag, which the scene and crop-set essences receive in AttachChunkData,
    // so attach their chunks first. A texture must follow its crop set: it is ignored while crops
    // is null, and attaching a crop set clears it. Crop set, texture, scene makes a player;
    // texture, crop set, scene does not.
    if (_tagIs(essence, "SCNE")) {
        scene = static_cast<SpkEssenceCellSpriteCSA*>(essence)->scene;
    } else if (_tagIs(essence, "TEXC")) {
        crops = static_cast<SpkEssenceCellSpriteCSC*>(essence)->crops;
        if (crops != nullptr) {
            crops->SetTexture(nullptr);
        }
    } else if (_tagIs(essence, "TEX ")) {
        if (crops != nullptr) {
            crops->SetTexture(static_cast<SpkEssenceTextureBase*>(essence)->GetTextureList());
        }
    }
    if (scene != nullptr && crops != nullptr && player == nullptr && crops->GetTexture() != nullptr) {
        player = new CellSprite::CCsPlayerNN();
        player->Initialize(crops, scene, 1, 1.0f, 5000);
    }
    return 1;
}

void SpangleCellSprite::ServerDraw(unsigned char)
{
    if (player != nullptr) {
        player->Draw(&worldMatrix);
    }
}

void SpangleCellSprite::SetMotionFrame(float frame)
{
    if (player != nullptr) {
        player->SetFrame(frame);
        // Evaluates the new frame into the queue, which ServerDraw only reads.
        player->CalcScene(false);
    }
}

void SpangleCellSprite::SetMotionFrame(unsigned, float frame)
{
    SetMotionFrame(frame);
}

void SpangleCellSprite::SetCellSpriteActionNo(unsigned bank)
{
    if (player != nullptr) {
        // Queuing turns looping off; SkipAnimation takes the bank at once and turns it on again.
        player->SetNextAnimBank(int(bank));
        player->SkipAnimation();
    }
}

float SpangleCellSprite::GetCellSpriteMotionMaxFrame()
{
    if (scene == nullptr || scene->GetAnimBankCount() <= 0) {
        return 0.0f;
    }
    return float(scene->GetAnimBank(0)->GetEndFrame());
}

void _MatrixCalcVector(SpVector* out, const SpMatrix* m, SpVector* v)
{
    // Copied first, because out may be the input and is overwritten component by component.
    const SpVector in = v != nullptr ? *v : *out;
    const float* f = m->m;
    out->x = f[0] * in.x + f[1] * in.y + f[2] * in.z;
    out->y = f[4] * in.x + f[5] * in.y + f[6] * in.z;
    out->z = f[8] * in.x + f[9] * in.y + f[10] * in.z;
}
