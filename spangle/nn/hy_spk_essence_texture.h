// Texture essences: a "DDS " chunk holding one image or a "DDM " chunk holding
// several become GL textures in a model-library texture list that the essence
// owns, with the size of each image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_essence.h"

class SpkEssenceTextureBase : public SpkEssenceBase {
public:
    SpkEssenceTextureBase();
    // Deletes the list's GL textures and frees the list and the size tables.
    ~SpkEssenceTextureBase() override;

    unsigned GetMatchingId() override;
    // Marks the essence a texture ("TEX ") without reading the chunk; 1.
    int AttachChunkData(SpChunk* chunk) override;
    // From the size tables; 0 without a width table or past the textures.
    virtual unsigned GetTextureSizeW(unsigned surface);
    virtual unsigned GetTextureSizeH(unsigned surface);

    NNS_TEXLIST* GetTextureList() const { return texList; }

    NNS_TEXLIST* texList;
    void* texListMemory;
    uint32_t* widthTable;
    uint32_t* heightTable;

protected:
    // Replaces what the essence holds by a list of n cleared entries from the
    // kit heap; 0 with a message when the heap cannot supply it.
    int _SetUpTextureList(int n);
    void _ReleaseTextures();
};

class SpkEssenceTextureDDS : public SpkEssenceTextureBase {
public:
    SpkEssenceTextureDDS();
    ~SpkEssenceTextureDDS() override;

    unsigned GetMatchingId() override;
    // Loads the chunk's image into one new texture; 0 when the image is
    // refused (the texture name stays, without data).
    int AttachChunkData(SpChunk* chunk) override;
    // The image's size, whatever the surface.
    unsigned GetTextureSizeW(unsigned surface) override;
    unsigned GetTextureSizeH(unsigned surface) override;

    uint32_t width;
    uint32_t height;
};

class SpkEssenceTextureDDM : public SpkEssenceTextureBase {
public:
    SpkEssenceTextureDDM();
    ~SpkEssenceTextureDDM() override;

    unsigned GetMatchingId() override;
    // Loads every image of the container; 0 and nothing allocated when the
    // magic is not "DDM ".
    int AttachChunkData(SpChunk* chunk) override;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkEssenceTextureBase, texList) == 16 && offsetof(SpkEssenceTextureBase, heightTable) == 28 &&
              sizeof(SpkEssenceTextureBase) == 32);
static_assert(offsetof(SpkEssenceTextureDDS, width) == 32 && sizeof(SpkEssenceTextureDDS) == 40);
static_assert(sizeof(SpkEssenceTextureDDM) == 32);
#pragma GCC diagnostic pop

// The factories registered under 'DDS ' and 'DDM ': a new essence from the kit
// heap, or null when it is exhausted. The chunk is not read.
SpkEssenceBase* SetUpNNTextureDDSInstance(SpChunk* chunk);
SpkEssenceBase* SetUpNNTextureDDMInstance(SpChunk* chunk);
