/*
 * Turns the settings held in an HyAttribute into render state for models and primitives. The
 * constructor only stores defaults; each setup method later passes one group of members on to the
 * Kf, nn or GL layer. Bits of m_control decide whether fog and the material overrides apply, while
 * depth settings are chosen by the current draw type. Two methods write the same draw-flag word,
 * each with a keep mask that spares the other's bits.
 */
#include "graphics/hy_attribute.h"

#include <GL/gl.h>

#include "graphics/hy_env.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/DrawPrim/nndrawprimitive.h"

namespace {

const uint32_t DRAW_TYPE_TRANSLUCENT = 2;
const uint32_t DRAW_TYPE_OPAQUE = 5;
// Bit 3 lies inside the keep mask below, whose 0x1F part covers bits 0 to 4, so the control set-up
// leaves it as the buffer set-up wrote it.
const uint64_t DRAW_FLAG_DEPTH_WRITE_OFF = 1ULL << 3;
// The low-word bits the model set-up may set are cleared first; the high word is only ORed.
const uint64_t CONTROL_MODEL_KEEP = 0xFFFFFFFF00000000ULL | 0x0C00F31FULL;

}  // namespace

// A control word of 0 means no fog and no material overrides. Depth testing starts on for all
// three store types, and depth writing starts off for the third alone.
HyAttribute::HyAttribute()
    : m_textureDisable{0, 0},
      m_control(0),
      m_word{0, 0},
      m_lineWidth(0.5f),
      m_primColor(0xFFFFFFFF),
      m_fogFar(-65536.0f),
      m_fogNear(-1.0f),
      m_fogNearAmount(0.0f),
      m_fogFarAmount(0.0f),
      m_fogColor(0xFFFFFFFF),
      m_float{0.5f, 1.0f},
      m_materialCallback(nullptr),
      m_lodBias(0.0f),
      m_userProfile(0),
      m_sortPriority(127),
      m_depthWriteOff{0, 0, 1},
      m_depthTestOn{1, 1, 1},
      m_byte(0),
      m_alphaWriteOff(0),
      m_polygonOffset{0.0f, 0.0f},
      m_blendMode(3),
      m_textureMode(7),
      m_stencilTest(KF_STENCIL_TEST_ALWAYS),
      m_stencilOp(KF_STENCIL_OP_KEEP),
      m_stencilValue(0),
      m_stencilMask(255) {}

// The mask names the bits that survive: control 0x0F with mask 0x0C and bits 0x01 becomes 0x0D.
void HyAttribute::_setControl(uint32_t keepMask, uint32_t bits) { m_control = (m_control & keepMask) | bits; }

void HyAttribute::_setupFogMode() {
    if (m_control & HY_ATTR_FOG) {
        _hySystemGetContext()->fogActive = 1;
        KfSetFogEnable();
        // The colour is packed with red in bits 16 to 23, so 0x00FF8040 gives 255, 128, 64; the
        // top byte is not used.
        KfSetFogColorRGB(uint8_t(m_fogColor >> 16), uint8_t(m_fogColor >> 8), uint8_t(m_fogColor));
        KfSetFogParam(m_fogNear, m_fogFar, m_fogNearAmount, m_fogFarAmount);
    } else {
        _hySystemGetContext()->fogActive = 0;
        KfSetFogDisable();
    }
}

void HyAttribute::_calcDepthMode(uint32_t drawType, int* depthMask, uint32_t* depthFunc) const {
    // Only the low three bits count, so a draw type of 13 is treated as 5, opaque. Types other
    // than 2 and 5 keep depth writes on and the GL_LEQUAL test.
    uint32_t t = drawType & 7;
    bool writeOff = (t == DRAW_TYPE_TRANSLUCENT && m_depthWriteOff[KF_STORE_TYPE_2]) ||
                    (t == DRAW_TYPE_OPAQUE && m_depthWriteOff[KF_STORE_TYPE_0]);
    // A test that is off becomes GL_ALWAYS; disabling the depth test in GL would stop depth writes
    // as well.
    bool always = (t == DRAW_TYPE_TRANSLUCENT && !m_depthTestOn[KF_STORE_TYPE_2]) ||
                  (t == DRAW_TYPE_OPAQUE && !m_depthTestOn[KF_STORE_TYPE_0]);
    *depthMask = writeOff ? 0 : 1;
    *depthFunc = always ? GL_ALWAYS : GL_LEQUAL;
}

void HyAttribute::_setupBufferMode() {
    KfSetZBufferMaskAll(m_depthWriteOff[0], m_depthWriteOff[1], m_depthWriteOff[2]);
    KfSetZBufferTestAll(m_depthTestOn[0], m_depthTestOn[1], m_depthTestOn[2]);
    // The primitive masks and functions follow the draw type set at this moment, so it must be set
    // before this call.
    uint32_t drawType = HyNnObjectGetDrawType();
    int depthMask;
    uint32_t depthFunc;
    _calcDepthMode(drawType, &depthMask, &depthFunc);
    nnSetPrimitive2DDepthMaskGL(depthMask);
    nnSetPrimitive3DDepthMaskGL(depthMask);
    nnSetPrimitive2DDepthFuncGL(depthFunc);
    nnSetPrimitive3DDepthFuncGL(depthFunc);
    nnSetPrimitive2DAlphaMaskGL(m_alphaWriteOff == 0);
    nnSetPrimitive3DAlphaMaskGL(m_alphaWriteOff == 0);
    // Can stay enabled all the time, since the default factor and units of 0 shift nothing.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(m_polygonOffset[0], m_polygonOffset[1]);
    // Every type except translucent takes its write setting from store type 0 here.
    int store = (drawType & 7) == DRAW_TYPE_TRANSLUCENT ? KF_STORE_TYPE_2 : KF_STORE_TYPE_0;
    HyNnObjectSetDrawFlag(~DRAW_FLAG_DEPTH_WRITE_OFF, m_depthWriteOff[store] ? DRAW_FLAG_DEPTH_WRITE_OFF : 0);
}

void HyAttribute::_setupStencil() {
    KfSetStencilTestType(KfStencilTestType(m_stencilTest));
    KfSetStencilOpType(KfStencilOpType(m_stencilOp));
    KfSetStencilVal(m_stencilValue);
    KfSetStencilMask(m_stencilMask);
}

void HyAttribute::_setupControlModel() {
    const uint32_t f = m_control;
    // Collects the new flags so that they replace the old ones in a single call at the end.
    uint64_t v = 0;
    if (f & HY_ATTR_BLEND) {
        // Mode 4 becomes 1, mode 5 becomes 2, and the others, the default 3 included, become 0.
        nnSetMaterialControlBlendMode(m_blendMode == 4 ? 1 : m_blendMode == 5 ? 2 : 0);
        v |= 1ULL << 25;
    }
    if (f & (HY_ATTR_DIFFUSE | HY_ATTR_DIFFUSE2 | HY_ATTR_AMBIENT_BLACK | HY_ATTR_AMBIENT | HY_ATTR_AMBIENT2)) {
        if (f & (HY_ATTR_DIFFUSE | HY_ATTR_DIFFUSE2)) {
            // When both diffuse bits are set, the first wins and the mode is 1. The ambient call
            // below follows the same rule and uses the same colour.
            nnSetMaterialControlDiffuse((f & HY_ATTR_DIFFUSE) ? 1 : 2, m_color[0], m_color[1], m_color[2]);
            v |= 1ULL << 20;
        }
        if (f & (HY_ATTR_AMBIENT | HY_ATTR_AMBIENT2)) {
            nnSetMaterialControlAmbient((f & HY_ATTR_AMBIENT) ? 1 : 2, m_color[0], m_color[1], m_color[2]);
            v |= 1ULL << 21;
        }
        // Placed after the coloured ambient so that black wins when both are asked for.
        if (f & HY_ATTR_AMBIENT_BLACK) {
            nnSetMaterialControlAmbient(1, 0.0f, 0.0f, 0.0f);
            v |= 1ULL << 21;
        }
    }
    if (f & HY_ATTR_ALPHA) {
        nnSetMaterialControlAlpha(3, m_alpha);
        v |= 1ULL << 23;
    }
    if (f & HY_ATTR_DRAWFLAG_7) {
        v |= 1ULL << 7;
    }
    // An inverted bit: fragment lighting flags are added unless the control word forbids them.
    if (!(f & HY_ATTR_NO_FRAGMENT_LIGHT)) {
        v |= HyNnGetShaderFragmentLightFlag();
    }
    if (f & HY_ATTR_DRAWFLAG_10) {
        v |= 1ULL << 10;
    }
    if (f & HY_ATTR_DRAWFLAG_5) {
        v |= 1ULL << 5;
    }
    // Shadow maps of the rendering environment selected by bits 17 to 20; the
    // count set up goes to bits 29 and 30, at most two.
    if (_hy_env_render) {
        int unit = 0;
        for (int k = 0; k < 4; ++k) {
            if (!(f & (HY_ATTR_SHADOW_MAP0 << k))) {
                continue;
            }
            HyShadowMap* map = _hy_env_render->GetShadowMap(k);
            if (map && map->_setup(unit)) {
                // Counts in the two-bit field at bits 29 and 30: the first map gives 0x20000000,
                // the second 0x40000000, which sets bit 30 and ends the loop.
                v += 0x20000000ULL;
                if (v & (1ULL << 30)) {
                    break;
                }
                // Moves on only after a successful set-up, so a map that is absent or fails leaves
                // no gap in the units.
                ++unit;
            }
        }
    }
    if (f & HY_ATTR_TEXTURE_DISABLE) {
        v |= HY_ATTR_TEXTURE_DISABLE_FLAGS;
    }
    if (f & HY_ATTR_DRAWFLAG_31) {
        v |= 1ULL << 31;
    }
    HyNnObjectSetDrawFlag(CONTROL_MODEL_KEEP, v);
    HyNnSetViewClipping((f & HY_ATTR_NO_VIEW_CLIPPING) ? 0 : 1);
}

void HyAttribute::_setupMaterialCallBack() { KfSetMaterialCallBack(m_materialCallback); }

void HyAttribute::_setupTextureLODBias() { KfSetTextureLODBias(m_lodBias); }

void HyAttribute::_setupTextureDisable() {
    // Word 0 holds flags 0 to 31 and word 1 flags 32 to 63; the cast before the shift keeps the
    // high word from being lost.
    uint64_t flags = (uint64_t(m_textureDisable[1]) << 32) | m_textureDisable[0];
    if (m_control & HY_ATTR_TEXTURE_DISABLE) {
        flags |= HY_ATTR_TEXTURE_DISABLE_FLAGS;
    }
    KfSetTextureDisable(flags);
}

void HyAttribute::_setupShaderUserProfile() { KfSetShaderUserProfile(m_userProfile); }

void HyAttribute::_setupTextureMode() {}

void HyAttribute::_setupBlendModeModel() {}

// Modes without a case, such as the default 3, give 1.
int HyAttribute::_primitiveBlend(int blendMode) {
    switch (blendMode) {
    case 4: return 0;
    case 5: return 2;
    case 8: return 3;
    case 9: return 4;
    default: return 1;
    }
}

void HyAttribute::_setupBlendModePrimitive() { nnSetPrimitiveBlend(_primitiveBlend(m_blendMode)); }

// GL rejects a width of 0 or less with GL_INVALID_VALUE, so the member must stay positive.
void HyAttribute::_setupParameterPrimitive() { glLineWidth(m_lineWidth); }

void HyAttribute::_setupTextureModePrimitive() {}
