// A texture unit: one GL texture held through its NN texture surface,
// registered with the texture system and shared by reference count. A unit
// made while background loading is on carries the dummy texture until its
// queued upload runs.
#pragma once

#include <cstdint>

#include "graphics/hy_nn_texture.h"
#include "system/iz_base.h"

class HyTextureSystem;

// High byte of a format word: the kind of texture a unit makes.
enum : uint32_t {
    HY_TEXTURE_FORMAT_NULL = 0xF2,        // an empty two-dimensional texture name
    HY_TEXTURE_FORMAT_NONE = 0xF3,        // no GL texture at all
    HY_TEXTURE_FORMAT_COLOR = 0xF5,       // two-dimensional colour storage
    HY_TEXTURE_FORMAT_DEPTH_STENCIL = 0xF6,
    HY_TEXTURE_FORMAT_DEPTH = 0xF7,
    HY_TEXTURE_FORMAT_DEPTH_LINEAR = 0xF8,  // filtered, compared depth
    HY_TEXTURE_FORMAT_CUBE = 0xF9,
};

class HyTextureUnit : public IzBase {
public:
    // By format word; a word of another kind reads pixels as texture memory.
    HyTextureUnit(HyTextureSystem* system, NNS_TEXINFO* info, unsigned width, unsigned height, unsigned format,
                  const void* pixels);
    // From texture memory ("DDS ", "PVRT" or "DSCK" headed; size bytes when known).
    HyTextureUnit(HyTextureSystem* system, const void* memory, NNS_TEXINFO* info, unsigned size = HY_NN_SIZE_UNKNOWN);
    // Leaves the system's lists, releases pending memory and the surface.
    ~HyTextureUnit() override;

    // The texture-memory path; 1, or 0 with the failure bit set.
    int _setDDSTexture(void* memory, NNS_TEXINFO* info, unsigned size = HY_NN_SIZE_UNKNOWN);
    // Performs the queued upload (if any) and moves the unit to the uploaded list.
    int ExecLoad();
    // Re-sends new pixels of the same size and format; 0 with code 37 without a surface.
    int _reload(NNS_TEXINFO* info, const void* memory, unsigned size = HY_NN_SIZE_UNKNOWN);
    int _setCurrentFilterMode(unsigned short kind, unsigned short mag);
    // The surface's record, width and height (null and 0 without a surface).
    NNS_TEXINFO* _getTexInfo() const;
    unsigned _getWidth() const;
    unsigned _getHeight() const;
    int _setup(unsigned);
    int SubTextureIsReady() const;

    void _addManage();
    void _removeManage();
    void _addLoad();
    void _initParam();

    // One more user / one user fewer: the unit deletes itself below 1.
    void _addReference() { m_refCount++; }
    void _releaseReference();

    HyNnTextureSurface* GetSurface() const { return m_surface; }
    HyTextureSystem* GetSystem() const { return m_system; }
    int GetReferenceCount() const { return m_refCount; }
    uint32_t GetFormat() const { return m_format; }
    const void* GetPendingMemory() const { return m_pending; }
    int IsLoaded() const { return m_loaded; }

private:
    friend class HyTextureSystem;

    void _construct(HyTextureSystem* system);
    int _setFormatTexture(NNS_TEXINFO* info, unsigned width, unsigned height, unsigned format);
    void _unlinkLoad();
    void _releasePending();

    HyNnTextureSurface* m_surface;
    HyTextureUnit* m_next;
    HyTextureUnit* m_prev;
    int m_refCount;
    HyTextureSystem* m_system;
    uint32_t m_format;
    void* m_pending;
    int m_loaded;
    HyTextureUnit* m_loadNext;
    HyTextureUnit* m_loadPrev;
    unsigned m_pendingSize;   // bytes of the pending memory
    int m_pendingOwned;       // 1 when the pending memory is the unit's own copy
    int m_loadList;           // which load list holds the unit: none, queue or uploaded
};
