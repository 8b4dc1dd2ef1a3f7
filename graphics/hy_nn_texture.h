// The GL side of one texture: the NN texture surface (GL name, size, level
// count and filter settings), the DDS upload into GL, the 16 x 16 dummy
// texture that stands in for deferred uploads, and the process-wide loading
// defaults (tri-linear filtering, volatile textures, level reduce threshold).
#pragma once

#include <cstdint>

#include "graphics/hy_nn_texture_dds.h"
#include "model/Texture/nntexlist.h"

enum HyNnTextureDimension : int {
    HY_NN_TEXTURE_DIMENSION_2D = 0,
    HY_NN_TEXTURE_DIMENSION_3D = 1,
    HY_NN_TEXTURE_DIMENSION_CUBE = 2,
};

// Filter kinds 0-14 pick the minification filter and anisotropy; 0xFFFF in a
// set-up selects the default (kind 1, magnification 1 = GL_LINEAR).
constexpr unsigned short HY_NN_FILTER_DEFAULT = 0xFFFF;
constexpr unsigned short HY_NN_FILTER_KIND_COUNT = 15;

class HyNnTextureSurface {
public:
    HyNnTextureSurface();
    // Cleanup.
    ~HyNnTextureSurface();
    HyNnTextureSurface(const HyNnTextureSurface&) = delete;
    HyNnTextureSurface& operator=(const HyNnTextureSurface&) = delete;

    // Drops the queued sub-texture requests of the texture and deletes it
    // (never the dummy texture), then returns the record to the graphics heap.
    void Cleanup();

    // Immediate load of texture memory ("DDS ", "PVRT" or "DSCK" headed, size
    // bytes long when known) into a new GL name written to *info; 1, also when
    // the image itself is refused (the texture then has no storage); 0 when
    // the header tag is refused.
    int Setup(void* memory, NNS_TEXINFO* info, unsigned short kind, unsigned short mag,
              unsigned size = HY_NN_SIZE_UNKNOWN);
    // Deferred set-up: *info becomes the dummy texture; memory is not read.
    int SetupReq(void* memory, NNS_TEXINFO* info, unsigned short kind, unsigned short mag);
    // The deferred load into the surface's own record (a new GL name).
    int SetupExec(void* memory, unsigned size = HY_NN_SIZE_UNKNOWN);
    // Re-sends the levels of memory into the texture named by *info.
    int Reload(void* memory, NNS_TEXINFO* info, unsigned short kind, unsigned short mag,
               unsigned size = HY_NN_SIZE_UNKNOWN);
    // A new GL name of the dimension's target, with filters and no storage;
    // 0 without info.
    int SetupNullTexture(NNS_TEXINFO* info, unsigned width, unsigned height, HyNnTextureDimension dim,
                         unsigned short kind, unsigned short mag);

    int _setDefaultFilterMode(unsigned short kind, unsigned short mag);
    // Applies a kind (adjusted by the level count) and magnification; no GL
    // call when both are already current.
    int _setCurrentFilterMode(unsigned short kind, unsigned short mag);

    NNS_TEXINFO* GetTextureInfo() const { return m_info; }
    // Points the surface at its own copy of info from the graphics heap.
    void SetTextureInfo(const NNS_TEXINFO* info);

    // Loads dds (size bytes when known) into info: the number of levels sent,
    // 0 for no file, -1 when refused.
    int _hyNnLoadTextureMemoryOne(NNS_TEXINFO* info, const void* dds, unsigned size, unsigned reload);

    unsigned GetTarget() const { return m_target; }
    unsigned GetWidth() const { return m_width; }
    unsigned GetHeight() const { return m_height; }
    unsigned GetDepth() const { return m_depth; }
    int GetLevelCount() const { return m_levelCount; }
    unsigned short GetDefaultFilterKind() const { return m_defaultKind; }
    unsigned short GetDefaultMagnification() const { return m_defaultMag; }
    unsigned short GetCurrentFilterKind() const { return m_currentKind; }
    unsigned short GetCurrentMagnification() const { return m_currentMag; }

private:
    void _readSize(const void* dds, unsigned size);

    NNS_TEXINFO* m_info;
    uint32_t m_target;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_depth;
    int32_t m_levelCount;
    uint16_t m_defaultMag;
    uint16_t m_defaultKind;
    uint16_t m_currentMag;
    uint16_t m_currentKind;
};

static_assert(sizeof(HyNnTextureSurface) == 32, "record, five words, four 16-bit settings");

// Sends the levels of a DDS file (size bytes when known) to the texture bound
// on its target; the number of levels sent for the last face, or -1 when
// refused (code 28).
int _hyNnTexLoadDDSTexImage(unsigned name, const void* dds, unsigned reload, unsigned size = HY_NN_SIZE_UNKNOWN);

// Sets the minification filter and anisotropy of a filter kind (kinds past 14
// are GL_NEAREST) and the magnification (1 GL_LINEAR, else GL_NEAREST) on the
// texture bound to target.
void _hyNnApplyFilter(unsigned target, unsigned short kind, unsigned short mag);

// Leaves no shader or assembly program bound and 2-D texturing off, through
// an empty textured draw, as the drawing after a texture set-up expects.
void _hyNnResetTextureDrawState();

// A filter kind adjusted by a level count (mipmapped kinds for 2 or more
// levels, their plain forms below).
unsigned short _hyNnAdjustFilterKind(unsigned short kind, int levelCount);

unsigned HyNnGenerateDummyTexture();
int HyNnReleaseDummyTexture();
unsigned HyNnGetDummyTextureName();

void HyNnSetTextureReduceThreshold(unsigned bytes);
unsigned HyNnGetTextureReduceThreshold();
void HyNnSetTexMapDefaultTriLinear(unsigned on);
unsigned HyNnGetTexMapDefaultTriLinear();
void HyNnSetTexMapDefaultVolatileTexture(unsigned on);
unsigned HyNnGetTexMapDefaultVolatileTexture();
