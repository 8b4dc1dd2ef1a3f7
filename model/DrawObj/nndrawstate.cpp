// Material-control settings and the texture kind mask of the draw flags.
#include "model/DrawObj/nndrawstate.h"

// Holds the process-wide material override settings and turns the texture-removal bits of a draw
// flag into a mask of kinds. Setters overwrite plain globals, so a value stays in force until the
// next call that replaces it. Nothing here locks or queues, and setting a control touches no draw
// flag. Matrices are copied in by value, so a caller's matrix need not outlive the call.
static constexpr NNS_MTX44 nnsIdentity = {
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// Static storage zeroes the controls without initializers, so their modes start at 0, which leaves
// the material's values alone.
NNS_MATCTRL_COLOR nngMatCtrlDiffuse;
NNS_MATCTRL_COLOR nngMatCtrlAmbient;
NNS_MATCTRL_COLOR nngMatCtrlSpecular;
NNS_MATCTRL_ALPHA nngMatCtrlAlpha;
int32_t nngMatCtrlBlendMode;
// A null-matrix call made before any matrix was stored keeps this identity rather than an all-zero
// matrix.
NNS_MATCTRL_ENVTEXMTX nngMatCtrlEnvTexMatrix = {1, nnsIdentity};
NNS_MATCTRL_TEXOFFSET nngMatCtrlTexOffset[NNMATCTRL_TEXUNIT_NUM];
NNS_MATCTRL_TEXOFFSET nngMatCtrlTexOffsetGL[NNMATCTRL_TEXSLOT_NUM];
NNS_MATCTRL_TEXLODBIAS nngMatCtrlTexLodBiasGL[NNMATCTRL_TEXSLOT_NUM];
NNS_MATCTRL_SHADOWMAP nngMatCtrlShadowMap[NNMATCTRL_SHADOWMAP_NUM] = {
    {0, nnsIdentity, {0.0f, 0.0f, 0.0f, 0.0f}},
    {0, nnsIdentity, {0.0f, 0.0f, 0.0f, 0.0f}},
};
uint32_t nngMatCtrlUserSampler[NNMATCTRL_USER_SAMPLER_NUM];
float nngDualParaboloidMatrix33[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// Texture kind removed by each of draw flag bits 42 to 57.
static const uint32_t nnsTextureMaskKind[16] = {
    0x1, 0x8, 0x200, 0x400, 0x800, 0x10, 0x20, 0x40,
    0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000,
};

// Starts from all 20 kind bits and clears one per set flag bit. Flag bits 42 and 44 give bits =
// 0x5, which removes 0x1 and 0x200 and returns 0xFFDFE. Kinds 0x2, 0x4, 0x80 and 0x100 have no
// table entry, so they always remain.
uint32_t nnGetTextureMask(uint64_t drawflag)
{
    uint32_t mask = NNE_TEXKIND_MASK;
    // The 16-bit mask cuts off flag bits 58 to 63, which belong to the user sampler field.
    const uint32_t bits = static_cast<uint32_t>(drawflag >> NND_DRAWOBJ_SHIFT_TEXMASK) & 0xFFFF;
    for (int i = 0; i < 16; ++i) {
        if (bits & (1u << i))
            mask &= ~nnsTextureMaskKind[i];
    }
    return mask;
}

static void _nnSetControlColor(NNS_MATCTRL_COLOR* c, int mode, float r, float g, float b)
{
    c->mode = mode;
    c->r = r;
    c->g = g;
    c->b = b;
}

void nnSetMaterialControlDiffuse(int mode, float r, float g, float b)
{
    _nnSetControlColor(&nngMatCtrlDiffuse, mode, r, g, b);
}

void nnSetMaterialControlAmbient(int mode, float r, float g, float b)
{
    _nnSetControlColor(&nngMatCtrlAmbient, mode, r, g, b);
}

void nnSetMaterialControlSpecularGL(int mode, float r, float g, float b)
{
    _nnSetControlColor(&nngMatCtrlSpecular, mode, r, g, b);
}

void nnSetMaterialControlAlpha(int mode, float alpha)
{
    nngMatCtrlAlpha.mode = mode;
    nngMatCtrlAlpha.alpha = alpha;
}

void nnSetMaterialControlBlendMode(int mode)
{
    nngMatCtrlBlendMode = mode;
}

void nnSetMaterialControlEnvTexMatrix(int sw, const NNS_MTX44* mtx)
{
    nngMatCtrlEnvTexMatrix.sw = sw;
    // sw is already stored by now, so passing null switches the control while keeping its matrix.
    if (mtx != nullptr)
        nngMatCtrlEnvTexMatrix.mtx = *mtx;
}

// count must be the length of table, as it is the only bound: index 8 is dropped for the 8 texture
// units but accepted for the 20 slots.
static void _nnSetTexOffset(NNS_MATCTRL_TEXOFFSET* table, int count, int index, int mode, float u,
                            float v)
{
    if (index < 0 || index >= count)
        return;
    table[index].mode = mode;
    table[index].u = u;
    table[index].v = v;
}

void nnSetMaterialControlTextureOffset(int unit, int mode, float u, float v)
{
    _nnSetTexOffset(nngMatCtrlTexOffset, NNMATCTRL_TEXUNIT_NUM, unit, mode, u, v);
}

void nnSetMaterialControlTextureOffsetGL(int slot, int mode, float u, float v)
{
    _nnSetTexOffset(nngMatCtrlTexOffsetGL, NNMATCTRL_TEXSLOT_NUM, slot, mode, u, v);
}

void nnSetMaterialControlTextureLodBiasGL(int slot, int mode, float bias)
{
    if (slot < 0 || slot >= NNMATCTRL_TEXSLOT_NUM)
        return;
    nngMatCtrlTexLodBiasGL[slot].mode = mode;
    nngMatCtrlTexLodBiasGL[slot].bias = bias;
}

void nnSetMaterialControlShadowMapGL(int index, uint32_t texture, const NNS_MTX44* mtx, float p1,
                                     float p2, float p3)
{
    if (index < 0 || index >= NNMATCTRL_SHADOWMAP_NUM)
        return;
    NNS_MATCTRL_SHADOWMAP& s = nngMatCtrlShadowMap[index];
    s.texture = texture;
    // Null skips only the matrix; texture and the three parameters are still replaced.
    if (mtx != nullptr)
        s.mtx = *mtx;
    s.param[0] = p1;
    s.param[1] = p2;
    s.param[2] = p3;
}

void nnSetMaterialControlUserSamplerGL(int sampler, uint32_t texture)
{
    if (sampler < 0 || sampler >= NNMATCTRL_USER_SAMPLER_NUM)
        return;
    nngMatCtrlUserSampler[sampler] = texture;
}

void nnSetDualParaboloidMatrixGL(const NNS_MTX44* mtx)
{
    if (mtx == nullptr)
        return;
    // Takes the first three elements of each of the first three groups of four, skipping 3, 7, 11
    // and the last group, 12 to 15, so m[4] lands in element 3.
    static const int element[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        nngDualParaboloidMatrix33[i] = mtx->m[element[i]];
}
