// Movie display: turns the frames the control takes from the player into
// textures (one RGBA texture through the frame converter, or the three 8-bit
// planes Y, Cr and Cb as they come from the decoder) and draws them as a
// screen-aligned quad into a render environment.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/movie/ml_sfd_control.h"

class HyEnv;
class HyTextureSurface;

constexpr uint32_t ML_SFD_TAG_DISPLAY = 0x53464444u;  // "SFDD", first letter high

// Surface formats: an empty two-dimensional texture the display defines itself.
constexpr unsigned ML_SFD_SURFACE_RGBA = 0xF2000004u;
constexpr unsigned ML_SFD_SURFACE_PLANE = 0xF2000010u;

// The draw attribute's blend-mode value.
typedef int32_t KfBlendMode;

class MlSfdDisplay : public virtual MlSfdControl {
public:
    MlSfdDisplay();
    ~MlSfdDisplay() override;

    int CreateTexture() override;
    void DestroyTexture() override;
    void _setupFrame(void* handle, MwsfdFrmObj* frame) override;
    virtual void Draw();

    // Picture size: the creation record's width and height, the height halved
    // for composition 33 (colour above, alpha below).
    int GetWidth() const;
    int GetHeight() const;

    HyEnv* GetEnv() const;
    void SetEnv(HyEnv* env);
    unsigned GetSortGroup() const;
    void SetSortGroup(unsigned group);
    unsigned GetFilterMode() const;
    void SetFilterMode(unsigned mode);
    KfBlendMode GetBlendMode() const;
    void SetBlendMode(KfBlendMode mode);
    uint32_t GetBaseColor(unsigned corner) const;
    void SetBaseColor(uint32_t color, unsigned corner);
    void SetBaseColor(uint32_t color);
    float GetDrawWidth() const;
    void SetDrawWidth(float width);
    float GetDrawHeight() const;
    void SetDrawHeight(float height);
    const KfVectorNNGL* GetPosition() const;
    void SetPosition(const KfVectorNNGL* position);

    int DrawDisplayInfo(unsigned x, unsigned y, unsigned size, uint32_t color);
    void ShowDisplayInfo();

    // Read by the game's own shader drawing: the RGBA or Y texture, the
    // second chroma plane's texture and the first chroma plane's texture.
    HyTextureSurface* m_textureSurface;
    uint8_t* m_convertBuffer;
    HyTextureSurface* m_secondSurface;
    HyTextureSurface* m_thirdSurface;
    uint32_t m_texName[3];
    // Set by the caller before PlayStart: with buffer format 3 the planes
    // are uploaded as three luminance textures.
    uint32_t m_planeSwitch;

private:
    HyTextureSurface* _createSurface(unsigned width, unsigned height, unsigned format, int index);
    int _isPlaneLayout() const;

    float m_drawWidth;
    float m_drawHeight;
    KfVectorNNGL m_position;
    uint32_t m_baseColor[4];
    HyEnv* m_env;
    unsigned m_filterMode;
    unsigned m_sortGroup;
    KfBlendMode m_blendMode;
};
