// Material state for the meshsets of one draw call.
#define GL_GLEXT_PROTOTYPES 1
#include "model/Material/nnmaterial.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "model/DrawObj/nndrawdivcolor.h"
#include "model/Fog/nnfog.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbind.h"
#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// Fallback for GL headers that lack the anisotropic filter extension's name.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

// Texture units the fixed-function path enables; the vertex lists feed at most four.
static const int NND_FIXED_TEXUNIT_NUM = 4;

// Null means that nnPutMaterial goes straight to nnPutMaterialCore.
static NNS_MATERIALCALLBACK_FUNC nnsMaterialCallback = nullptr;
// All bits set stands for no flag sent yet, so the first material's flag differs and is sent.
static uint32_t nnsPrevMaterialFlag = 0xFFFFFFFFu;
// The caches hold these when dropped, so that a null record is still sent once.
static const NNS_MATERIAL_COLOR nnsNoColor = {};
static const NNS_MATERIAL_LOGIC nnsNoLogic = {};
// The colour and logic caches compare addresses, not contents. A record edited in place is not
// sent again until another record has taken its place or the caches are dropped.
static const NNS_MATERIAL_COLOR* nnsPrevMaterialColor = &nnsNoColor;
static const NNS_MATERIAL_LOGIC* nnsPrevMaterialLogic = &nnsNoLogic;

NNE_BOOL nnPutMaterial(NNS_DRAWCALLBACK_VAL* state)
{
    // The callback replaces the core path entirely and its result is handed back, so a callback
    // that wants the normal state has to call nnPutMaterialCore itself.
    if (nnsMaterialCallback != nullptr)
        return nnsMaterialCallback(state);
    return nnPutMaterialCore(state);
}

void nnSetMaterialCallback(NNS_MATERIALCALLBACK_FUNC callback)
{
    nnsMaterialCallback = callback;
}

NNS_MATERIALCALLBACK_FUNC nnGetMaterialCallback()
{
    return nnsMaterialCallback;
}

// Drops what is remembered about the last material and shader. nnPutMaterialCore calls it at the
// start of a run or on a reset; code that changes the same GL state by other means needs it before
// the next material, or unchanged records are skipped.
void nnInitPreviousMaterialValueGL()
{
    nnsPrevMaterialFlag = 0xFFFFFFFFu;
    nnsPrevMaterialColor = &nnsNoColor;
    nnsPrevMaterialLogic = &nnsNoLogic;
    std::memset(&nngPreShaderName, 0xFF, sizeof(nngPreShaderName));
}

static void _nnDisableTextureUnits(int from)
{
    // The smaller of the two counts is the end. With 8 units and from = 2, units 2 and 3 are
    // disabled; when from is at or past the end, nothing is disabled and unit 0 just becomes
    // active.
    const int units = nngGLExtensions.texture_units < NND_FIXED_TEXUNIT_NUM ? nngGLExtensions.texture_units
                                                                           : NND_FIXED_TEXUNIT_NUM;
    for (int unit = from; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Sends a known state without a material record: no culling, lighting or fog, ordinary alpha
// blending and a depth test that lets equal depth pass. It does not update the material caches,
// which still describe the last record sent.
void nnPutFixedMaterialGL()
{
    glDisable(GL_CULL_FACE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    glDisable(GL_LIGHTING);
    nnPutFogSwitchGL(0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    _nnDisableTextureUnits(0);
    nnBindFixedShaderGL();
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, nngColorWhite);
}

static void _nnPutCulling(uint64_t drawflag, uint32_t material_flag)
{
    // The two-bit draw field overrides the material: 1 draws both sides, 2 culls front faces and 3
    // culls back faces. With 0 the material decides, and its bit 0x1 turns culling off.
    switch ((drawflag >> NND_DRAWOBJ_SHIFT_CULL) & 3) {
    case 1:
        glDisable(GL_CULL_FACE);
        break;
    case 2:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case 3:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        if (material_flag & 0x1) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        break;
    }
}

void nnPutMaterialFlagGL(const NNS_DRAWCALLBACK_VAL* state, uint32_t flag)
{
    const uint64_t df = state->drawflag;
    _nnPutCulling(df, flag);
    // Either bit turns on two-sided lighting, for the fixed path and for vertex programs alike.
    // Bit 0x10 also makes nnPutMaterialCore send a separate back colour for a GL description.
    if (flag & 0x18) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    } else {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    }
    if ((df & NNE_DRAWOBJ_FLAG_NO_LIGHTING) || (flag & 0x2))
        glDisable(GL_LIGHTING);
    else
        glEnable(GL_LIGHTING);
    // Fog needs the global switch on and the material's bit 0x4 clear.
    nnPutFogSwitchGL(nngFogSwitch != 0 && (flag & 0x4) == 0 ? 1 : 0);
    glDepthMask(((flag & 0x100) || (df & NNE_DRAWOBJ_FLAG_NO_DEPTH_WRITE)) ? GL_FALSE : GL_TRUE);
    // The draw flag blocks all four channels at once. Otherwise a set material bit blocks its
    // channel: 0x1200 stops red and alpha, while green and blue are still written.
    if (df & NNE_DRAWOBJ_FLAG_NO_COLOR_WRITE)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    else
        glColorMask((flag & 0x200) ? GL_FALSE : GL_TRUE, (flag & 0x400) ? GL_FALSE : GL_TRUE,
                    (flag & 0x800) ? GL_FALSE : GL_TRUE, (flag & 0x1000) ? GL_FALSE : GL_TRUE);
    // The cache keeps the material's flag alone, although the state sent above also depends on the
    // draw flags and the fog switch. After a change in those, the caches must be dropped for an
    // equal flag to be sent again.
    nnsPrevMaterialFlag = flag;
}

// Colour control on three channels; replace sets alpha to 1, the others keep it.
static void _nnApplyColorControl(float* rgba, const NNS_MATCTRL_COLOR& ctrl)
{
    // Results are not clamped: adding 0.5 to a channel at 0.75 gives 1.25. A mode outside the
    // three leaves the colour unchanged.
    const float c[3] = {ctrl.r, ctrl.g, ctrl.b};
    switch (ctrl.mode) {
    case NNE_MATCTRL_MODE_REPLACE:
        rgba[0] = c[0];
        rgba[1] = c[1];
        rgba[2] = c[2];
        rgba[3] = 1.0f;
        break;
    case NNE_MATCTRL_MODE_ADD:
        for (int i = 0; i < 3; ++i)
            rgba[i] += c[i];
        break;
    case NNE_MATCTRL_MODE_MULTIPLY:
        for (int i = 0; i < 3; ++i)
            rgba[i] *= c[i];
        break;
    default:
        break;
    }
}

static float _nnApplyAlphaControl(float alpha)
{
    // Alpha has its own control, separate from the colour ones, and is not clamped here either.
    switch (nngMatCtrlAlpha.mode) {
    case NNE_MATCTRL_MODE_REPLACE:
        return nngMatCtrlAlpha.alpha;
    case NNE_MATCTRL_MODE_ADD:
        return alpha + nngMatCtrlAlpha.alpha;
    case NNE_MATCTRL_MODE_MULTIPLY:
        return alpha * nngMatCtrlAlpha.alpha;
    default:
        return alpha;
    }
}

void nnPutMaterialColorGL(uint32_t face, const NNS_DRAWCALLBACK_VAL* state, const NNS_MATERIAL_COLOR* color)
{
    // A null record leaves both the GL colours and the cached pointer as they were.
    if (color == nullptr)
        return;
    const uint64_t df = state->drawflag;
    if (color->flag & 0x1) {
        // The face and mode are chosen before the enable, because enabling colour material at once
        // copies the current colour into the tracked properties.
        glColorMaterial(face, color->color_material_mode);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    // While colour material is on, the tracked properties follow the current colour, so white is
    // what they hold until a vertex colour arrives.
    glColor4fv(nngColorWhite);
    glSecondaryColor3fv(nngColorWhite);

    float ambient[4] = {color->ambient.r, color->ambient.g, color->ambient.b, color->ambient.a};
    if (df & NNE_DRAWOBJ_FLAG_MATCTRL_AMBIENT) {
        // Replace leaves the ambient alpha at 1; in the other modes it ends as the material's own.
        const bool replace = nngMatCtrlAmbient.mode == NNE_MATCTRL_MODE_REPLACE;
        _nnApplyColorControl(ambient, nngMatCtrlAmbient);
        if (!replace)
            ambient[3] = color->ambient.a;
    }
    glMaterialfv(face, GL_AMBIENT, ambient);

    float diffuse[4] = {color->diffuse.r, color->diffuse.g, color->diffuse.b, color->diffuse.a};
    if (df & NNE_DRAWOBJ_FLAG_MATCTRL_DIFFUSE) {
        _nnApplyColorControl(diffuse, nngMatCtrlDiffuse);
        // Replace would have set alpha to 1, so the material's value is put back before the alpha
        // control acts on it. A material alpha of 0.5 under a multiply control of 0.5 ends at
        // 0.25, whatever the colour control did.
        diffuse[3] = color->diffuse.a;
    }
    if (df & NNE_DRAWOBJ_FLAG_MATCTRL_ALPHA)
        diffuse[3] = _nnApplyAlphaControl(diffuse[3]);
    glMaterialfv(face, GL_DIFFUSE, diffuse);

    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!(df & NNE_DRAWOBJ_FLAG_NO_SPECULAR)) {
        specular[0] = color->specular.r;
        specular[1] = color->specular.g;
        specular[2] = color->specular.b;
        specular[3] = color->specular.a;
        // The level scales the colour before the control is applied. A channel of 0.5 with level 2
        // and an add of 0.25 gives 1.25, while a replace control discards the scaled value.
        if (color->flag & 0x2) {
            for (int i = 0; i < 3; ++i)
                specular[i] *= color->level;
        }
        if (df & NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR)
            _nnApplyColorControl(specular, nngMatCtrlSpecular);
    } else {
        std::memcpy(specular, nngColorBlack, sizeof(specular));
    }
    glMaterialfv(face, GL_SPECULAR, specular);

    // GL rejects a shininess above its limit and would keep the previous material's value, so the
    // value is capped first.
    const float shininess =
        color->shininess < nngGLExtensions.max_shininess ? color->shininess : nngGLExtensions.max_shininess;
    glMaterialf(face, GL_SHININESS, shininess);
    const float emission[4] = {color->emission.r, color->emission.g, color->emission.b, color->emission.a};
    glMaterialfv(face, GL_EMISSION, emission);
    // This runs for a single face too, so a caller that sends front and back separately has to set
    // the cache to the front record afterwards.
    nnsPrevMaterialColor = color;
}

void nnPutMaterialLogicGL(const NNS_DRAWCALLBACK_VAL* state, const NNS_MATERIAL_LOGIC* logic)
{
    const uint64_t df = state->drawflag;
    // A null record counts as flag 0, which turns logic op, alpha test and depth test off. It also
    // keeps the branches below from reading through the null pointer.
    const uint32_t flag = logic != nullptr ? logic->flag : 0;
    // The draw call's blend mode takes the place of the material's blending alone; logic op, alpha
    // test and depth test still follow the record.
    if (df & NNE_DRAWOBJ_FLAG_MATCTRL_BLEND) {
        glEnable(GL_BLEND);
        switch (nngMatCtrlBlendMode) {
        case 0:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case 1:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
            break;
        case 2:
            // The reverse equation subtracts the weighted source from the target: 0.8 in the
            // buffer, with a source of 0.5 at alpha 0.4, becomes 0.8 - 0.2 = 0.6.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            break;
        default:
            // Another mode turns blending on with the factors and equation that were last set.
            break;
        }
    } else if (flag & 0x1) {
        glEnable(GL_BLEND);
        if (flag & 0x2)
            glBlendFuncSeparate(logic->src_factor, logic->dst_factor, logic->src_alpha_factor,
                                logic->dst_alpha_factor);
        else
            glBlendFunc(logic->src_factor, logic->dst_factor);
        glBlendColor(logic->blend_color.r, logic->blend_color.g, logic->blend_color.b, logic->blend_color.a);
        glBlendEquation(logic->blend_equation);
    } else {
        glDisable(GL_BLEND);
    }
    if (flag & 0x4) {
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(logic->logic_op);
    } else {
        glDisable(GL_COLOR_LOGIC_OP);
    }
    // The draw flag can switch the test off but cannot force it on for a material without bit 0x8.
    if ((df & NNE_DRAWOBJ_FLAG_NO_ALPHA_TEST) || !(flag & 0x8)) {
        glDisable(GL_ALPHA_TEST);
    } else {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(logic->alpha_func, logic->alpha_ref);
    }
    if (flag & 0x10) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(logic->depth_func);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Null is stored as well, so a following material that also has no logic record is not sent
    // again.
    nnsPrevMaterialLogic = logic;
}

int nnGetStdShaderTextureSlot(uint32_t type)
{
    // The position in this table is the slot that indexes nngMatCtrlTexOffsetGL and
    // nngMatCtrlTexLodBiasGL, so reordering it would attach controls to other textures. Kind 0x80
    // gives slot 3.
    static const uint32_t kinds[NNMATCTRL_TEXSLOT_NUM] = {
        0x1, 0x2, 0x4, 0x80, 0x100, 0x8, 0x200, 0x800, 0x10, 0x20,
        0x40, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x400,
    };
    const uint32_t kind = type & NNE_TEXKIND_MASK;
    for (int slot = 0; slot < NNMATCTRL_TEXSLOT_NUM; ++slot) {
        // The match is exact, so a type with two kind bits set finds no slot and gets -1.
        if (kind == kinds[slot])
            return slot;
    }
    return -1;
}

static void _nnBindTexture(int unit, const NNS_TEXINFO* info, int32_t index)
{
    // A descriptor's own texture info wins over its index. An index of 0 or more needs a current
    // texture list to refer to; without one the unit is given a null info instead.
    if (info != nullptr)
        nnSetTexInfo(unit, info);
    else if (index < 0 || nngCurrentTextureList != nullptr)
        nnSetTextureNum(unit, index);
    else
        nnSetTexInfo(unit, nullptr);
}

// Offset by a control mode (1 replace, 2 add, 3 multiply) over the
// descriptor's offset; false when the mode is none of them.
static bool _nnControlOffset(const NNS_MATCTRL_TEXOFFSET& ctrl, const float* offset)
{
    // The translation multiplies the current matrix, so the caller must have selected and reset
    // the texture matrix. Under multiply, a control u of 2 over an offset of 0.25 moves by 0.5. On
    // false nothing was applied, and the caller can use another offset.
    switch (ctrl.mode) {
    case NNE_MATCTRL_MODE_REPLACE:
        glTranslatef(ctrl.u, ctrl.v, 0.0f);
        return true;
    case NNE_MATCTRL_MODE_ADD:
        glTranslatef(ctrl.u + offset[0], ctrl.v + offset[1], 0.0f);
        return true;
    case NNE_MATCTRL_MODE_MULTIPLY:
        glTranslatef(ctrl.u * offset[0], ctrl.v * offset[1], 0.0f);
        return true;
    default:
        return false;
    }
}

static void _nnPutWrapFilterLod(const float* border, const NNS_TEXMAP_FILTER* filter, const NNS_TEXMAP_LOD* lod,
                                uint32_t wrap_s, uint32_t wrap_t)
{
    // These settings belong to the texture object bound on the active unit, so the bind has to
    // come first. Null border, filter or lod leaves that part of the object as it was.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap_s));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap_t));
    if (border != nullptr)
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    if (filter != nullptr) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter->mag_filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter->min_filter);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, filter->max_anisotropy);
    }
    if (lod != nullptr) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, lod->base_level);
        // 1000 is GL's initial maximum level, taken here as no limit given, so the texture keeps
        // the one it has.
        if (lod->max_level != 1000)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lod->max_level);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, lod->min_lod);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, lod->max_lod);
    }
}

static void _nnMultEnvControlMatrix()
{
    glMultMatrixf(nngMatCtrlEnvTexMatrix.mtx.m);
}

void nnPutMaterialTextureOneGL(int unit, const NNS_DRAWCALLBACK_VAL* state, const NNS_TEXMAP_DESC* desc)
{
    const uint64_t df = state->drawflag;
    _nnBindTexture(unit, desc->texinfo, desc->index);
    // The enable acts on the active unit, so it depends on the bind above having made this unit
    // active.
    if (unit < NND_FIXED_TEXUNIT_NUM)
        glEnable(GL_TEXTURE_2D);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    bool offset_done = false;
    // The unit check keeps the index inside nngMatCtrlTexOffset; units beyond it use the
    // descriptor's offset.
    if ((df & NNE_DRAWOBJ_FLAG_MATCTRL_TEXOFFSET) && unit < NNMATCTRL_TEXUNIT_NUM)
        offset_done = _nnControlOffset(nngMatCtrlTexOffset[unit], desc->offset);
    // Bit 0x40000000 suppresses the descriptor's own offset, but not one set by a control.
    if (!offset_done && !(desc->type & 0x40000000))
        glTranslatef(desc->offset[0], desc->offset[1], 0.0f);
    // The scale is multiplied in after the translation, so it acts on the coordinate first: 0.5
    // with scale 2 and offset 0.25 gives 1.25.
    if (desc->type & 0x10000)
        glScalef(desc->scale[0], desc->scale[1], 1.0f);

    // Bit 0x1 alone generates environment coordinates, and one of the four higher bits alone uses
    // coordinates from the vertices. A mixture or none of them leaves coordinate generation as it
    // stands.
    switch (desc->type & 0xF01) {
    case 0x1:
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        if ((df & NNE_DRAWOBJ_FLAG_MATCTRL_ENVTEXMTX) && nngMatCtrlEnvTexMatrix.sw == 0) {
            const float* m = nngMatCtrlEnvTexMatrix.mtx.m;
            // The matrix is stored by columns, so a step of four picks out a row. S and T become
            // the first two rows applied to the eye-space position.
            const float plane_s[4] = {m[0], m[4], m[8], m[12]};
            const float plane_t[4] = {m[1], m[5], m[9], m[13]};
            // With an eye-space w of 1 this plane yields a constant q of 1, so the projective
            // divide changes nothing.
            const float plane_q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            glEnable(GL_TEXTURE_GEN_Q);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            // GL transforms an eye plane by the inverse of the model-view matrix current at the
            // call. Loading identity keeps the planes in eye space, and the push and pop preserve
            // the caller's matrix.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glTexGenfv(GL_S, GL_EYE_PLANE, plane_s);
            glTexGenfv(GL_T, GL_EYE_PLANE, plane_t);
            glTexGenfv(GL_Q, GL_EYE_PLANE, plane_q);
            glPopMatrix();
            glMatrixMode(GL_TEXTURE);
        } else {
            glDisable(GL_TEXTURE_GEN_Q);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            if (df & NNE_DRAWOBJ_FLAG_MATCTRL_ENVTEXMTX)
                _nnMultEnvControlMatrix();
            // The last matrix multiplied in is the first to act: sphere coordinates pass through
            // nngEnvMtx, then the control matrix if there is one, then the scale and offset.
            glMultMatrixf(nngEnvMtx.m);
        }
        break;
    case 0x100:
    case 0x200:
    case 0x400:
    case 0x800:
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        break;
    default:
        break;
    }
    glMatrixMode(GL_MODELVIEW);

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(desc->env_mode));
    if (desc->combine != nullptr) {
        // The order of the names is the order of the 16-bit values in the combine record, so the
        // two must change together. GL uses these settings while the environment mode is
        // GL_COMBINE.
        static const GLenum names[14] = {
            GL_COMBINE_RGB,   GL_SOURCE0_RGB,   GL_OPERAND0_RGB,   GL_SOURCE1_RGB,   GL_OPERAND1_RGB,
            GL_SOURCE2_RGB,   GL_OPERAND2_RGB,  GL_COMBINE_ALPHA,  GL_SOURCE0_ALPHA, GL_OPERAND0_ALPHA,
            GL_SOURCE1_ALPHA, GL_OPERAND1_ALPHA, GL_SOURCE2_ALPHA, GL_OPERAND2_ALPHA,
        };
        uint16_t values[14];
        std::memcpy(values, desc->combine, sizeof(values));
        for (int i = 0; i < 14; ++i)
            glTexEnvi(GL_TEXTURE_ENV, names[i], values[i]);
    }
    const float env_color[4] = {desc->env_color.r, desc->env_color.g, desc->env_color.b, desc->env_color.a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, env_color);

    _nnPutWrapFilterLod(desc->border_color, desc->filter, desc->lod, desc->wrap_s, desc->wrap_t);
    // The bias set here belongs to the texture unit, not the texture object, which is why it is
    // kept apart from the shared settings.
    if (desc->lod != nullptr)
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, desc->lod->lod_bias);
}

void nnPutMaterialStdShaderTextureOneGL(int unit, const NNS_DRAWCALLBACK_VAL* state,
                                        const NNS_TEXMAP_STDSHADER_DESC* desc)
{
    const uint64_t df = state->drawflag;
    _nnBindTexture(unit, desc->texinfo, desc->index);
    // The slot is looked up just when a control that uses it is active, and -1 otherwise.
    const int slot = (df & (NNE_DRAWOBJ_FLAG_MATCTRL_TEXLODBIAS | NNE_DRAWOBJ_FLAG_MATCTRL_TEXOFFSET))
                         ? nnGetStdShaderTextureSlot(desc->type)
                         : -1;

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // A dual-paraboloid texture keeps the identity matrix: offset, scale and environment matrices
    // are passed over.
    if ((desc->type & NNE_TEXKIND_MASK) != NNE_TEXKIND_DUALPARABOLOID) {
        if (df & NNE_DRAWOBJ_FLAG_MATCTRL_TEXOFFSET) {
            if (slot >= 0) {
                // The control of the texture's slot comes first, then the control of its unit, and
                // the descriptor's own offset applies when neither has a valid mode.
                bool done = _nnControlOffset(nngMatCtrlTexOffsetGL[slot], desc->offset);
                if (!done && unit < NNMATCTRL_TEXUNIT_NUM)
                    done = _nnControlOffset(nngMatCtrlTexOffset[unit], desc->offset);
                if (!done && !(desc->type & 0x40000000))
                    glTranslatef(desc->offset[0], desc->offset[1], 0.0f);
            }
        } else if (!(desc->type & 0x40000000)) {
            glTranslatef(desc->offset[0], desc->offset[1], 0.0f);
        }
        // The scale bit here is 0x20000000, not the 0x10000 of the fixed path's descriptors.
        if (desc->type & 0x20000000)
            glScalef(desc->scale[0], desc->scale[1], 1.0f);
        // Source -1 takes the environment matrix, preceded by the control matrix when that is
        // active. Source -2 takes the control matrix alone, and other sources take neither.
        if (desc->coord_source == -1) {
            if (df & NNE_DRAWOBJ_FLAG_MATCTRL_ENVTEXMTX)
                _nnMultEnvControlMatrix();
            glMultMatrixf(nngEnvMtx.m);
        } else if (desc->coord_source == -2 && (df & NNE_DRAWOBJ_FLAG_MATCTRL_ENVTEXMTX)) {
            _nnMultEnvControlMatrix();
        }
    }
    glMatrixMode(GL_MODELVIEW);

    _nnPutWrapFilterLod(desc->border_color, desc->filter, desc->lod, desc->wrap_s, desc->wrap_t);
    // Without a lod record the bias starts at 0, so add gives the control's bias and multiply
    // stays at 0. A record bias of -0.5 under multiply by 2 becomes -1.
    float bias = desc->lod != nullptr ? desc->lod->lod_bias : 0.0f;
    if ((df & NNE_DRAWOBJ_FLAG_MATCTRL_TEXLODBIAS) && slot >= 0) {
        const NNS_MATCTRL_TEXLODBIAS& ctrl = nngMatCtrlTexLodBiasGL[slot];
        if (ctrl.mode == NNE_MATCTRL_MODE_REPLACE)
            bias = ctrl.bias;
        else if (ctrl.mode == NNE_MATCTRL_MODE_ADD)
            bias += ctrl.bias;
        else if (ctrl.mode == NNE_MATCTRL_MODE_MULTIPLY)
            bias *= ctrl.bias;
    }
    // Sent even when it is 0, because the unit would otherwise keep the bias of the texture that
    // used it before.
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
}

void nnPutMaterialTextureShadowMap(int unit, int ignored, int index)
{
    (void)ignored;
    if (index < 0 || index >= NNMATCTRL_SHADOWMAP_NUM)
        return;
    // The unit is made active first, since both the bind and the texture matrix apply to the
    // active unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, nngMatCtrlShadowMap[index].texture);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(nngMatCtrlShadowMap[index].mtx.m);
    glMatrixMode(GL_MODELVIEW);
}

// Shadow maps and user samplers after the material's textures, from unit on;
// returns the next free unit.
static void _nnPutShadowAndUserSamplers(const NNS_DRAWCALLBACK_VAL* state, int unit, int units)
{
    const uint64_t df = state->drawflag;
    const int shadows = static_cast<int>((df >> NND_DRAWOBJ_SHIFT_SHADOWMAP) & 3);
    // One or two maps are possible; field values 0 and 3 give none.
    const int shadow_count = shadows == 1 ? 1 : shadows == 2 ? 2 : 0;
    for (int i = 0; i < shadow_count; ++i) {
        // Running out of units here also drops the user samplers, which come after the shadow
        // maps.
        if (unit >= units)
            return;
        nnPutMaterialTextureShadowMap(unit++, 0, i);
    }
    static const GLenum targets[NNMATCTRL_USER_SAMPLER_NUM] = {
        GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP,
    };
    for (int s = 0; s < NNMATCTRL_USER_SAMPLER_NUM; ++s) {
        if (!((df >> (NND_DRAWOBJ_SHIFT_USER_SAMPLER + s)) & 1))
            continue;
        if (unit >= units)
            return;
        // Units are packed without gaps, so a sampler's unit depends on what precedes it. With
        // three material textures, one shadow map and samplers 0 and 2 requested, the map takes
        // unit 3 and the samplers units 4 and 5.
        glActiveTexture(GL_TEXTURE0 + unit++);
        glBindTexture(targets[s], nngMatCtrlUserSampler[s]);
    }
}

void nnPutMaterialTexturesGL(const NNS_DRAWCALLBACK_VAL* state, const NNS_TEXMAP_DESC* desc, int count)
{
    const uint32_t mask = nnGetTextureMask(state->drawflag);
    const int units = nngGLExtensions.texture_units;
    int unit = 0;
    for (int i = 0; i < count; ++i) {
        // A texture that the mask leaves out takes no unit, and later ones move down: if the
        // second of three is masked, the third lands on unit 1.
        if (!(desc[i].type & mask))
            continue;
        if (unit >= units) {
            _nnDisableTextureUnits(unit);
            return;
        }
        nnPutMaterialTextureOneGL(unit++, state, &desc[i]);
    }
    // Fixed units left over from the previous material are switched off before the extra samplers
    // are bound. Those are bound without an enable, so shaders can read them while fixed-function
    // texturing ignores them.
    _nnDisableTextureUnits(unit);
    _nnPutShadowAndUserSamplers(state, unit, units);
}

void nnPutMaterialStdShaderTexturesGL(const NNS_DRAWCALLBACK_VAL* state, const NNS_TEXMAP_STDSHADER_DESC* desc,
                                      int count)
{
    const uint32_t mask = nnGetTextureMask(state->drawflag);
    const int units = nngGLExtensions.texture_units;
    int unit = 0;
    for (int i = 0; i < count; ++i) {
        if (!(desc[i].type & mask))
            continue;
        // When the units run out, the remaining textures are dropped along with the shadow maps
        // and user samplers.
        if (unit >= units)
            return;
        nnPutMaterialStdShaderTextureOneGL(unit++, state, &desc[i]);
    }
    _nnPutShadowAndUserSamplers(state, unit, units);
}

static int _nnMaterialTextureCount(const NNS_MATERIALPTR* entry)
{
    if (entry == nullptr || entry->material == nullptr)
        return 0;
    // The shader type is tested before the GL description, in the same order as nnPutMaterialCore,
    // so an entry with both bits is read as the same record in both places.
    if (entry->type & NNE_MATERIALTYPE_STDSHADER)
        return static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(entry->material)->texdesc_count;
    if (entry->type & NNE_MATERIALTYPE_GLDESC)
        return static_cast<const NNS_MATERIAL_GLDESC*>(entry->material)->texdesc_count;
    return 0;
}

static uint32_t _nnMaterialFlag(const NNS_MATERIALPTR* entry)
{
    if (entry == nullptr || entry->material == nullptr || !(entry->type & 0x3))
        return 0;
    // This relies on the flag being the first 32-bit word of the record, so it has to stay first
    // in both descriptor types.
    return *static_cast<const uint32_t*>(entry->material);
}

// Debug views: the fixed material and a flat colour per mode; no material cache is touched.
static void _nnPutDebugMaterial(NNS_DRAWCALLBACK_VAL* state)
{
    const uint64_t df = state->drawflag;
    nnPutDisableTexturesGL();
    nnPutFixedMaterialGL();
    // The normal display keeps the plain fixed material, with culling off and no colour chosen.
    if (df & NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK)
        return;
    // Culling comes after the fixed material, which has just turned it off.
    _nnPutCulling(df, _nnMaterialFlag(state->material));
    switch ((df >> NND_DRAWOBJ_SHIFT_DEBUG_COLOR) & 7) {
    case 1:
        nnPutWireColor();
        break;
    case 2:
        nnPutColorNTexture(static_cast<uint32_t>(_nnMaterialTextureCount(state->material)));
        break;
    case 4:
        nnPutColorMeshset(state->meshset_index, state->subobj_index);
        break;
    case 5:
        nnPutColorMaterial(state->material_index);
        break;
    case 6:
        nnPutColorNWeight(state->vtxlist);
        break;
    case 7:
        nnPutColorShader(state);
        break;
    default:
        break;
    }
}

NNE_BOOL nnPutMaterialCore(NNS_DRAWCALLBACK_VAL* state)
{
    const uint64_t df = state->drawflag;
    // Either debug field bypasses the material records, the caches and the shader bind at the end.
    if (df & (NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK | NNE_DRAWOBJ_FLAG_DEBUG_COLOR_MASK)) {
        _nnPutDebugMaterial(state);
        return 1;
    }
    if (state->prev_material_index == -1 || state->reset != 0) {
        nnInitPreviousMaterialValueGL();
    } else if (state->prev_material_index == state->material_index) {
        // The same material as the last draw needs no new state, but a different vertex list can
        // call for another shader.
        if ((df & NNE_DRAWOBJ_FLAG_SHADER) && state->vtxlist_index != state->prev_vtxlist_index)
            nnBindShaderGL(state);
        return 1;
    }
    const NNS_MATERIALPTR* entry = state->material;
    if (entry != nullptr && entry->material != nullptr && (entry->type & NNE_MATERIALTYPE_STDSHADER)) {
        const NNS_MATERIAL_STDSHADER_DESC* m = static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(entry->material);
        // Flag, colour and logic are checked separately, so two materials that share a colour
        // record send it once. Textures have no such cache and are set for each new material.
        if (m->flag != nnsPrevMaterialFlag)
            nnPutMaterialFlagGL(state, m->flag);
        if (m->color != nnsPrevMaterialColor)
            nnPutMaterialColorGL(GL_FRONT_AND_BACK, state, m->color);
        if (m->logic != nnsPrevMaterialLogic)
            nnPutMaterialLogicGL(state, m->logic);
        if (df & NNE_DRAWOBJ_FLAG_NO_TEXTURE)
            nnPutDisableTexturesGL();
        else
            nnPutMaterialStdShaderTexturesGL(state, m->texdesc, m->texdesc_count);
    } else if (entry != nullptr && entry->material != nullptr && (entry->type & NNE_MATERIALTYPE_GLDESC)) {
        const NNS_MATERIAL_GLDESC* m = static_cast<const NNS_MATERIAL_GLDESC*>(entry->material);
        if (m->flag != nnsPrevMaterialFlag)
            nnPutMaterialFlagGL(state, m->flag);
        if (m->color != nnsPrevMaterialColor) {
            if (m->flag & 0x10) {
                nnPutMaterialColorGL(GL_FRONT, state, m->color);
                nnPutMaterialColorGL(GL_BACK, state, m->back_color);
                // The back call may have left the back record in the cache. Storing the front one
                // makes the comparison above work for the next material that shares it.
                nnsPrevMaterialColor = m->color;
            } else {
                nnPutMaterialColorGL(GL_FRONT_AND_BACK, state, m->color);
            }
        }
        if (m->logic != nnsPrevMaterialLogic)
            nnPutMaterialLogicGL(state, m->logic);
        if (df & NNE_DRAWOBJ_FLAG_NO_TEXTURE) {
            nnPutDisableTexturesGL();
            // Fixed-function texturing also follows the enable of each unit, so those are switched
            // off as well.
            _nnDisableTextureUnits(0);
        } else {
            nnPutMaterialTexturesGL(state, m->texdesc, m->texdesc_count);
        }
    }
    // The shader is bound after the material state, and also when the entry is empty or of neither
    // type, in which case the earlier material state stays in force.
    nnBindShaderGL(state);
    return 1;
}
