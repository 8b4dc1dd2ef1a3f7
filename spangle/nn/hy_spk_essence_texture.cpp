/*
 * Turns texture chunks into GL textures that an essence owns, along with their sizes. A factory
 * makes an empty essence, and AttachChunkData then finds the payload behind the chunk header,
 * builds a cleared texture list and hands the bytes to the image loader. The single-image class
 * keeps its size in two fields, while the container class fills two tables indexed by surface.
 * Attaching uploads through GL, so a context must be current. The base destructor releases the
 * list and the tables for both classes.
 */
#include "spangle/nn/hy_spk_essence_texture.h"

#include <GL/gl.h>

#include <cstring>

#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/nnutil_texture.h"

namespace {

// The payload of a texture chunk and its size; null when the header is not whole.
const uint8_t* _textureChunkData(const SpChunk* chunk, unsigned* size)
{
    if (chunk == nullptr || chunk->headerSize < SPK_CHUNK_BASE_HEADER_SIZE) {
        SpkLogPrint("texture chunk without a whole header\n");
        return nullptr;
    }
    *size = chunk->dataSize;
    return reinterpret_cast<const uint8_t*>(chunk) + chunk->headerSize;
}

// Returns null both when no kit heap is set and when it is exhausted, so callers test one result.
// Clearing makes a size entry that nothing fills read as 0.
void* _allocCleared(unsigned bytes)
{
    void* p = SpkBase::_pHeap ? SpkBase::_pHeap->Alloc(bytes, 0) : nullptr;
    if (p) {
        std::memset(p, 0, bytes);
    }
    return p;
}

void _free(void* p)
{
    if (p && SpkBase::_pHeap) {
        SpkBase::_pHeap->Free(p, 0);
    }
}

}  // namespace

SpkEssenceTextureBase::SpkEssenceTextureBase()
    : texList(nullptr), texListMemory(nullptr), widthTable(nullptr), heightTable(nullptr)
{
}

SpkEssenceTextureBase::~SpkEssenceTextureBase() { _ReleaseTextures(); }

unsigned SpkEssenceTextureBase::GetMatchingId() { return SpkMakeId('G', 'B', 'I', 'X'); }

int SpkEssenceTextureBase::AttachChunkData(SpChunk*)
{
    SetTag("TEX ");
    return 1;
}

unsigned SpkEssenceTextureBase::GetTextureSizeW(unsigned surface)
{
    // The unsigned comparison also turns away a negative index, which arrives here as a very large
    // number.
    if (widthTable == nullptr || texList == nullptr || surface >= unsigned(texList->count)) {
        return 0;
    }
    return widthTable[surface];
}

unsigned SpkEssenceTextureBase::GetTextureSizeH(unsigned surface)
{
    if (widthTable == nullptr || heightTable == nullptr || texList == nullptr ||
        surface >= unsigned(texList->count)) {
        return 0;
    }
    return heightTable[surface];
}

int SpkEssenceTextureBase::_SetUpTextureList(int n)
{
    // Releasing first lets an essence be attached again without losing its earlier textures and
    // blocks.
    _ReleaseTextures();
    texListMemory = _allocCleared(unsigned(nnEstimateTexlistSize(n)));
    if (texListMemory == nullptr) {
        SpkLogPrint("texture essence: no memory for %d textures\n", n);
        return 0;
    }
    nnSetUpTexlist(&texList, n, texListMemory);
    return 1;
}

void SpkEssenceTextureBase::_ReleaseTextures()
{
    // The textures go first, while the list memory naming them is still allocated. Each pointer is
    // cleared afterwards, so a failed attach can call this and the destructor can call it again
    // without a double free.
    if (texList) {
        nnuTexRelease(texList);
        texList = nullptr;
    }
    _free(texListMemory);
    _free(widthTable);
    _free(heightTable);
    texListMemory = nullptr;
    widthTable = nullptr;
    heightTable = nullptr;
}

SpkEssenceTextureDDS::SpkEssenceTextureDDS() : width(0), height(0) {}

SpkEssenceTextureDDS::~SpkEssenceTextureDDS() = default;

unsigned SpkEssenceTextureDDS::GetMatchingId() { return SpkMakeId('D', 'D', 'S', ' '); }

int SpkEssenceTextureDDS::AttachChunkData(SpChunk* chunk)
{
    unsigned size = 0;
    const uint8_t* dds = _textureChunkData(chunk, &size);
    if (dds == nullptr || !_SetUpTextureList(1)) {
        return 0;
    }
    // The loader is given no texture name, so the new texture must be bound before it runs. The
    // filter call relies on the same binding and needs the level count the loader returns.
    glGenTextures(1, &texList->entries[0].texname);
    glBindTexture(GL_TEXTURE_2D, texList->entries[0].texname);
    const int levels = _nnuTexLoadDDSTexImage2D(dds, size, &width, &height);
    if (levels <= 0) {
        return 0;
    }
    _nnuTexSetLoadedFilter(levels);
    SetTag("TEX ");
    return 1;
}

unsigned SpkEssenceTextureDDS::GetTextureSizeW(unsigned) { return width; }
unsigned SpkEssenceTextureDDS::GetTextureSizeH(unsigned) { return height; }

SpkEssenceTextureDDM::SpkEssenceTextureDDM() = default;

SpkEssenceTextureDDM::~SpkEssenceTextureDDM() = default;

unsigned SpkEssenceTextureDDM::GetMatchingId() { return SpkMakeId('D', 'D', 'M', ' '); }

int SpkEssenceTextureDDM::AttachChunkData(SpChunk* chunk)
{
    unsigned size = 0;
    const uint8_t* ddm = _textureChunkData(chunk, &size);
    // A missing payload and a refused container both end up as a negative count. A count of 0 is
    // accepted: the list is empty, no tables are made, and size queries answer 0.
    const int n = ddm ? _smpDdmGetTextureCount(ddm, size) : -1;
    if (n < 0) {
        return 0;
    }
    if (!_SetUpTextureList(n)) {
        return 0;
    }
    if (n > 0) {
        widthTable = static_cast<uint32_t*>(_allocCleared(unsigned(n) * 4));
        heightTable = static_cast<uint32_t*>(_allocCleared(unsigned(n) * 4));
        if (widthTable == nullptr || heightTable == nullptr) {
            SpkLogPrint("texture essence: no memory for %d sizes\n", n);
            _ReleaseTextures();
            return 0;
        }
    }
    _smpDdmLoadMemory(texList, ddm, size, widthTable, heightTable);
    SetTag("TEX ");
    return 1;
}

SpkEssenceBase* SetUpNNTextureDDSInstance(SpChunk*) { return new SpkEssenceTextureDDS(); }

SpkEssenceBase* SetUpNNTextureDDMInstance(SpChunk*) { return new SpkEssenceTextureDDM(); }
