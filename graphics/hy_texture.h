// The texture containers: HyTexture, an ordered set of texture units with the
// texture list the model library draws with (made from texture data, from a
// texture table chunk or from surfaces), and HyTextureSurface, one unit for
// render targets, depth and shadow textures, movie frames and fonts.
#pragma once

#include <cstdint>

#include "graphics/hy_container.h"
#include "graphics/hy_nn_texture.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/Texture/nntexlist.h"

class HyTextureSurface;

class HyTexture : public HyContainer {
public:
    // From texture data: "DDS ", "DSCK", "PVRT" (one texture), "GBIX" (one
    // texture after it), "DDM " or "PVMH" (a count of textures after it).
    // With size given, nothing outside the size bytes is read.
    explicit HyTexture(const void* data);
    HyTexture(const void* data, unsigned size);
    // From an "HTTB" chunk: each slot refers to a slot of base or of one of
    // the commonCount common textures.
    HyTexture(const void* table, HyTexture* base, HyTexture** common, int commonCount,
              unsigned size = HY_NN_SIZE_UNKNOWN);
    // One slot per surface, sharing its unit.
    HyTexture(const HyTextureSurface* const* surfaces, int n);
    ~HyTexture() override;

    void PreMoveChunk(void*, const void*) override {}
    void PostMoveChunk(const void*, void*) override {}

    // Puts the surface's unit into slot index; 1, or 0 for an index outside
    // the slots (or a surface without a unit: code 49 and the failure flag).
    int ChangeTextureBySurface(HyTextureSurface* surface, int index);
    // List entry index; null outside the slots.
    NNS_TEXINFO* GetTextureInfo(int index);
    // Brings the entries of loaded units up to date and makes the list the
    // model library's current one; 0 with code 48 when there are no slots.
    int _setup(unsigned);
    int _setupNum(int, int);
    // 0 without a list or while a sub-texture upload of an entry is queued.
    int SubTextureIsReady();

    int GetCount() const { return m_count; }
    HyTextureUnit* _getTextureUnit(int index) const;
    NNS_TEXLIST* GetTextureList() const { return m_list; }
    int GetListCurrent() const { return m_listCurrent; }

private:
    void _clear();
    void _fail(int code, int level = 3);
    int _allocSlots(int n);
    void _setData(const void* data, unsigned size);
    void _ready();

    int32_t m_count;
    HyTextureUnit** m_units;
    NNS_TEXLIST* m_list;
    int32_t m_listCurrent;
};

static_assert(sizeof(HyTexture) == 72, "container and four 32-bit fields");

class HyTextureSurface : public HyContainer {
public:
    // By format word (see HyTextureUnit); pixels is texture memory for words
    // of no special kind.
    HyTextureSurface(unsigned width, unsigned height, unsigned format, const void* pixels);
    // From texture memory (size bytes when known).
    explicit HyTextureSurface(const void* memory, unsigned size = HY_NN_SIZE_UNKNOWN);
    // Shares the unit of one slot of a texture.
    HyTextureSurface(const HyTexture* texture, int index);
    ~HyTextureSurface() override;

    void PreMoveChunk(void*, const void*) override {}
    void PostMoveChunk(const void*, void*) override {}

    int SubTextureIsReady() const;
    // The unit's GL texture name; 0 without a unit, surface or record.
    unsigned _getTexName() const;
    int _setup(unsigned flags);

    HyTextureUnit* GetUnit() const { return m_unit; }
    NNS_TEXLIST* GetTextureList() { return &m_list; }

private:
    // Container set-up common to the constructors; 0 when it failed (or,
    // with needSystem, when there is no texture system: code 24).
    int _start(bool needSystem);
    void _takeUnit(HyTextureUnit* unit, int listCount);

    HyTextureUnit* m_unit;
    NNS_TEXLIST m_list;
    NNS_TEXINFO m_entry;
};

static_assert(sizeof(HyTextureSurface) == 84, "container, unit, list and one entry");
