// Cell-sprite players the scene kit shows: a crop set that knows its texture
// list, a player with the controls of a drawn sprite (flips, colour factors,
// blend mode, queued bank, priority), and the player that draws its queue as
// textured, vertex-coloured quads through the model library's 2-D primitives.
#pragma once

#include <cstdint>

#include "spangle/cellsprite/cs_player.h"

struct NNS_TEXLIST;
struct SpMatrix;

struct SpColorRealEx {
    float r, g, b, a;
};

namespace CellSprite {

class CCsTextureCropsSP : public CTexCrops {
public:
    CCsTextureCropsSP() = default;
    explicit CCsTextureCropsSP(void* data);
    CCsTextureCropsSP(void* data, unsigned available);
    // The model library's texture list of a texture essence; not owned.
    void* GetTexture() const;
    void SetTexture(void* texture);

private:
    void* m_texture = nullptr;
};

// Control flag bit 0: draw with the player's blend mode instead of the faces' blending.
inline constexpr unsigned CS_CONTROL_OWN_BLEND = 0x1;

class CCsPlayerSP : public CSpritePlayer {
public:
    struct TextureExchange {
        int32_t textureIndex;
        void* texture;
        uint32_t a, b;
    };
    static constexpr int kExchangeSlots = 4;

    CCsPlayerSP();
    ~CCsPlayerSP() override;

    virtual void _DrawProcess(unsigned int mode, SpMatrix* matrix);

    bool Initialize(CCsTextureCropsSP* crops, CScene* scene, unsigned int loop, float speed, int priority);
    void SetCsScene(CScene* scene);
    void SetCsTextures(CCsTextureCropsSP* crops);
    // The current bank plays to its end once, then the queued bank starts looping.
    void SetNextAnimBank(int bank);
    int GetNextAnimBank() const;
    void CancelNextAnimBank();
    void NextFrameSkip(float step);
    void SkipAnimation();
    // The current bank's end frame, -1 without a scene.
    int GetEndFrame();
    void Draw(SpMatrix* matrix);
    void Draw3D(SpMatrix* matrix);

    unsigned GetFlipH() const;
    void SetFlipH(unsigned int flip);
    unsigned GetFlipV() const;
    void SetFlipV(unsigned int flip);
    float GetColorR() const;
    float GetColorG() const;
    float GetColorB() const;
    float GetColorA() const;
    void SetColorR(float v);
    void SetColorG(float v);
    void SetColorB(float v);
    void SetColorA(float v);
    void GetColor(SpColorRealEx* out) const;
    void SetColor(SpColorRealEx* c);
    unsigned GetBlendMode() const;
    void SetBlendMode(unsigned int mode);
    unsigned GetControlFlag() const;
    void SetControlFlag(unsigned int bits);
    void ResetControlFlag(unsigned int bits);
    int GetPriority() const;
    void SetPriority(int priority);
    // slot 0 to 3; anything else is ignored.
    void RegistTextureExchange(int slot, int textureIndex, void* texture, unsigned int a, unsigned int b);
    int CancelTextureExchange(int slot);
    const TextureExchange* GetTextureExchange(int slot) const;

protected:
    // Switches to the queued bank at frame 0, looping.
    void _takeNextBank();

    uint32_t m_flipH;
    uint32_t m_flipV;
    SpColorRealEx m_color;
    uint32_t m_blendMode;
    uint32_t m_control;
    int32_t m_priority;
    int32_t m_nextBank;
    CCsTextureCropsSP* m_csCrops;
    CScene* m_csScene;
    TextureExchange m_exchange[kExchangeSlots];
};

class CCsPlayerNN : public CCsPlayerSP {
public:
    // Mode 0 is the 2-D use, mode 1 scales the quads by (0.1, -0.1) first.
    void _DrawProcess(unsigned int mode, SpMatrix* matrix) override;
};

} // namespace CellSprite
