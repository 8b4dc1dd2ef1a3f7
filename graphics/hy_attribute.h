// The draw attribute: the record of draw settings (fog, depth, stencil,
// blending, material colour, texture disabling, shadow maps, matrix modes)
// that every environment keeps current and snapshots into each queued draw,
// and its set-up into the render-state context, the model library and the
// model draw flags.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_context.h"

// Control word bits.
enum : uint32_t {
    HY_ATTR_DIFFUSE = 0x1,
    HY_ATTR_DIFFUSE2 = 0x2,
    HY_ATTR_BLEND = 0x4,
    HY_ATTR_ALPHA = 0x8,
    HY_ATTR_DRAWFLAG_7 = 0x10,
    HY_ATTR_AMBIENT_BLACK = 0x20,
    HY_ATTR_FOG = 0x40,
    HY_ATTR_MATRIX_MODES = 0x7F00,
    HY_ATTR_DRAWFLAG_10 = 0x8000,
    HY_ATTR_NO_VIEW_CLIPPING = 0x10000,
    HY_ATTR_SHADOW_MAP0 = 0x20000,
    HY_ATTR_SHADOW_MAPS = 0x1E0000,
    HY_ATTR_TEXTURE_DISABLE = 0x200000,
    HY_ATTR_DRAWFLAG_31 = 0x400000,
    HY_ATTR_NO_FRAGMENT_LIGHT = 0x800000,
    HY_ATTR_DRAWFLAG_5 = 0x1000000,
    HY_ATTR_OPAQUE_PASS = 0x2000000,
    HY_ATTR_OPAQUE_PASS2 = 0x8000000,
    HY_ATTR_AMBIENT = 0x10000000,
    HY_ATTR_AMBIENT2 = 0x20000000,
};

// What control bit 21 adds to the model draw flags.
constexpr uint64_t HY_ATTR_TEXTURE_DISABLE_FLAGS = 0x03FDFC00800004C0ULL;

class HyAttribute {
public:
    // The defaults; colour and alpha are left unset.
    HyAttribute();

    void _setControl(uint32_t keepMask, uint32_t bits);

    void _setupFogMode();
    void _setupBufferMode();
    void _setupStencil();
    void _setupControlModel();
    void _setupMaterialCallBack();
    void _setupTextureLODBias();
    void _setupTextureDisable();
    void _setupShaderUserProfile();
    void _setupTextureMode();
    void _setupBlendModeModel();
    void _setupBlendModePrimitive();
    void _setupParameterPrimitive();
    void _setupTextureModePrimitive();

    // The depth writing and depth function the buffer set-up chooses for a
    // draw type (its low 3 bits: 5 the opaque pass, 2 the translucent pass).
    void _calcDepthMode(uint32_t drawType, int* depthMask, uint32_t* depthFunc) const;
    // The model library's primitive blend of a blend mode.
    static int _primitiveBlend(int blendMode);

    float m_color[3];
    float m_alpha;
    uint32_t m_textureDisable[2];  // low word, high word
    uint32_t m_control;
    uint32_t m_word[2];
    float m_lineWidth;
    uint32_t m_primColor;  // ARGB
    float m_fogFar;
    float m_fogNear;
    float m_fogNearAmount;
    float m_fogFarAmount;
    uint32_t m_fogColor;  // 0x00RRGGBB
    float m_float[2];
    NNS_MATERIALCALLBACK_FUNC m_materialCallback;
    float m_lodBias;
    uint32_t m_userProfile;
    int16_t m_sortPriority;
    uint8_t m_depthWriteOff[3];  // by store type
    uint8_t m_depthTestOn[3];
    uint8_t m_byte;
    uint8_t m_alphaWriteOff;
    float m_polygonOffset[2];  // factor, units
    int8_t m_blendMode;
    uint8_t m_textureMode;  // filter mode in bits 0-2, clamp mode in bits 3-5
    int32_t m_stencilTest;
    int32_t m_stencilOp;
    int32_t m_stencilValue;
    uint32_t m_stencilMask;
};
