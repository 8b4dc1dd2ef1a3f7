// Shader profiles, shader names and the shader manager table.
#include "model/Shader/nnshader.h"

#include <GL/gl.h>

#include <cstring>

#include "model/DrawObj/nndrawstate.h"
#include "model/System/nnsystem.h"

// Packs shader profiles into 128-bit names and back, derives profiles from materials, vertex lists
// and draw flags, and keeps the table of registered names. The rows below drive the packing: each
// holds a field's byte offset, its bias and its bit width. Registration appends new names, so the
// manager array holds built entries first and pending ones after them, and nnSearchShaderManager
// sees the built part alone. nnConfigureShaderGL must run before any registration, as it supplies
// the memory and resets both counts.
const int32_t nnsShaderProfileToNameTable[NNSHADER_PROFILE_FIELD_NUM][3] = {
    {0, 0, 1},    {4, 0, 1},    {8, 0, 1},    {12, 0, 2},   {16, 0, 2},   {20, 0, 2},
    {24, 0, 1},   {28, 0, 2},   {32, 0, 1},   {36, 0, 1},   {40, 0, 1},   {44, 0, 1},
    {48, 0, 1},   {52, 0, 1},   {56, 0, 1},   {60, 0, 1},   {64, 0, 1},   {68, 0, 1},
    {72, 0, 1},   {76, 0, 1},   {80, 0, 1},   {84, 0, 1},   {88, 0, 1},   {92, 0, 2},
    {96, 0, 1},   {100, 0, 1},  {104, 0, 1},  {108, 0, 1},  {112, 0, 1},  {116, 0, 1},
    {120, -3, 3}, {124, -3, 3}, {128, -3, 3}, {132, -3, 3}, {136, -3, 3}, {140, -3, 3},
    {144, -3, 3}, {148, -3, 3}, {152, 0, 6},  {156, 0, 8},  {160, 0, 3},
};

const char* const nngShaderLocationName[NNE_SHADER_LOC_NUM] = {
    "nngluNumParallelLight",   "nngluNumPointLight",         "nngluNumSpotLight",
    "nngluPointLightFallOffEnd", "nngluPointLightFallOffScale", "nngluSpotLightFallOffEnd",
    "nngluSpotLightFallOffScale", "nngluSpotLightAngleScale", "nngluTexBaseAlpha",
    "nngluTexDecalAlpha",      "nngluTexDecal2Alpha",        "nngluTexDecal3Alpha",
    "nngluTexShininessLevel",  "nngluTexDualParaboloidLevel", "nngluTexAddLevel",
    "nngluTexShadowColor",     "nngluTexShadow2Color",       "nngluTexUser1Param",
    "nngluTexUser2Param",      "nngluTexUser3Param",         "nngluTexUser4Param",
    "nngluTexUser5Param",      "nngluTexUser6Param",         "nngluTexUser7Param",
    "nngluTexUser8Param",      "nngltexNormal",              "nngltexBase",
    "nngltexDecal",            "nngltexDecal2",              "nngltexDecal3",
    "nngltexSpecular",         "nngltexShininess",           "nngltexDualParaboloid",
    "nngltexEnvMask",          "nngltexModulate",            "nngltexAdd",
    "nngltexOpacity",          "nngltexUser1",               "nngltexUser2",
    "nngltexUser3",            "nngltexUser4",               "nngltexUser5",
    "nngltexUser6",            "nngltexUser7",               "nngltexUser8",
    "nngltexShadow",           "nngltexShadow2",             "nngltexUserSampler2D1",
    "nngltexUserSampler2D2",   "nngltexUserSampler3D1",      "nngltexUserSampler3D2",
    "nngltexUserSamplerCube1", "nngltexUserSamplerCube2",    "nngluDualParaboloidMatrix",
    "nngluUserUniform",        "nngluPositionMatrix",        "nngluNormalMatrix",
};

NNS_SHADER_CONFIG nngShaderConfig;
// Parallel arrays inside the caller's block: the built part of the search table must list the same
// names in the same order as the managers.
NNS_SHADER_NAME* nngpShaderManagerSearchTable;
NNS_SHADER_MANAGER* nngpShaderManager;
int nngShaderMaxNum;
int nngShaderCurrentNum;
int nngBuildShaderCurrentNum;
NNS_SHADER_MANAGER* nngCurrentShaderManager;
// All ones cannot come from nnGetShaderNameGL: the packed widths total 76 bits, so the top word of
// a packed name is 0.
NNS_SHADER_NAME nngPreShaderName = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
NNS_SHADER_NAME nngFixedShaderName;
NNS_SHADER_NAME nngPrintShaderName;
int nngShaderNameAutoRegist = 0;
int nngUseAm1UserData = 1;
const NNS_SHADER_PROFILE nngFixedShaderProfile = {};
const NNS_SHADER_PROFILE nngPrintShaderProfile = [] {
    NNS_SHADER_PROFILE p = {};
    p.texBase = 1;
    return p;
}();

// Compares bytes, so on a little-endian machine this is not the numeric order of the words: 0x100
// sorts before 0x1. The built names must be sorted by this same function for the binary search to
// work.
int nnCompareShaderName(const NNS_SHADER_NAME* a, const NNS_SHADER_NAME* b)
{
    return std::memcmp(a, b, sizeof(NNS_SHADER_NAME));
}

static NNS_SHADER_NAME _nnMakeName(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    NNS_SHADER_NAME n = {{w0, w1, w2, w3}};
    return n;
}

void nnSetUpShaderConfigBasicGL(NNS_SHADER_CONFIG* config)
{
    std::memset(config, 0, sizeof(*config));
    config->halfFloat = 1;
}

int nnCalcShaderManageBufferSizeGL(int max)
{
    return max * NNSHADER_MANAGE_SIZE;
}

// The block is used in place, so the caller must keep it alive: max names come first, then max
// manager entries. A null block or negative max gives capacity 0, where every registration fails
// with -1. A null config keeps the settings already stored.
void nnConfigureShaderGL(const NNS_SHADER_CONFIG* config, void* block, int max)
{
    if (config != nullptr)
        nngShaderConfig = *config;
    if (block == nullptr || max < 0)
        max = 0;
    nngpShaderManagerSearchTable = static_cast<NNS_SHADER_NAME*>(block);
    nngpShaderManager = (block != nullptr) ? reinterpret_cast<NNS_SHADER_MANAGER*>(
                                                 static_cast<char*>(block) + max * sizeof(NNS_SHADER_NAME))
                                           : nullptr;
    nngShaderMaxNum = max;
    nngShaderCurrentNum = 0;
    nngBuildShaderCurrentNum = 0;
    nngCurrentShaderManager = nullptr;
    // Nothing bound before belongs to the new table.
    std::memset(&nngPreShaderName, 0xFF, sizeof(nngPreShaderName));
    nnRegistDefaultShader();
}

// Ten registrations add at most six entries, since a duplicate returns the existing index:
// untextured 2D and unlit untextured 3D equal the fixed profile, while textured 2D and unlit
// textured 3D with coordinate mode 0 equal the print profile. The two global names are set even if
// the table is too small to take their entries.
void nnRegistDefaultShader()
{
    nngFixedShaderName = nnGetShaderNameGL(&nngFixedShaderProfile);
    nnRegistShaderProfileGL(&nngFixedShaderProfile);
    nngPrintShaderName = nnGetShaderNameGL(&nngPrintShaderProfile);
    nnRegistShaderProfileGL(&nngPrintShaderProfile);
    nnRegistPrimitive2DShaderGL(0);
    nnRegistPrimitive2DShaderGL(1);
    for (int lighting = 0; lighting <= 1; ++lighting) {
        nnRegistPrimitive3DShaderGL(lighting, 0, 0);
        nnRegistPrimitive3DShaderGL(lighting, 1, 0);
        nnRegistPrimitive3DShaderGL(lighting, 1, 1);
    }
}

void nnInitShaderProfileGL(NNS_SHADER_PROFILE* profile)
{
    *profile = nngFixedShaderProfile;
}

// 128-bit name arithmetic on four little-endian words.
static void _nnNameShiftLeft(uint32_t* w, int n)
{
    // Goes from the top word down so that each word still sees its lower neighbour's old bits. n
    // must be 1 to 31, because shifting a 32-bit word by 32 is undefined.
    for (int i = 3; i > 0; --i)
        w[i] = (w[i] << n) | (w[i - 1] >> (32 - n));
    w[0] <<= n;
}

static void _nnNameShiftRight(uint32_t* w, int n)
{
    // Runs upwards for the same reason: w[i + 1] must still be unshifted when its low bits are
    // taken.
    for (int i = 0; i < 3; ++i)
        w[i] = (w[i] >> n) | (w[i + 1] << (32 - n));
    w[3] >>= n;
}

static int32_t _nnProfileField(const NNS_SHADER_PROFILE* profile, int field)
{
    int32_t v;
    // Fields are reached by byte offset, so each one must be a 4-byte integer; memcpy avoids
    // reading it through a mismatched pointer type.
    std::memcpy(&v, reinterpret_cast<const char*>(profile) + nnsShaderProfileToNameTable[field][0], 4);
    return v;
}

NNS_SHADER_NAME nnGetShaderNameGL(const NNS_SHADER_PROFILE* profile)
{
    uint32_t w[4] = {0, 0, 0, 0};
    // Packing runs from the last row to the first, which leaves row 0 in the lowest bits, where
    // nnGetShaderProfileGL starts reading.
    for (int field = NNSHADER_PROFILE_FIELD_NUM - 1; field >= 0; --field) {
        const int width = nnsShaderProfileToNameTable[field][2];
        const int32_t bias = nnsShaderProfileToNameTable[field][1];
        // Makes room before the field is added. With bias -3 and width 3, a value of -1 is stored
        // as 2, and the range that survives is -3 to 4.
        _nnNameShiftLeft(w, width);
        // Masked so that a value outside its range cannot spoil its neighbours.
        w[0] |= static_cast<uint32_t>(_nnProfileField(profile, field) - bias) & ((1u << width) - 1u);
    }
    return _nnMakeName(w[0], w[1], w[2], w[3]);
}

void nnGetShaderProfileGL(NNS_SHADER_PROFILE* profile, uint32_t w0, uint32_t w1, uint32_t w2,
                          uint32_t w3)
{
    uint32_t w[4] = {w0, w1, w2, w3};
    char* base = reinterpret_cast<char*>(profile);
    for (int field = 0; field < NNSHADER_PROFILE_FIELD_NUM; ++field) {
        const int width = nnsShaderProfileToNameTable[field][2];
        // Reverses the bias: a stored 2 with bias -3 gives -1 again. A value that the mask cut
        // while packing comes back cut.
        const int32_t v = static_cast<int32_t>(w[0] & ((1u << width) - 1u)) + nnsShaderProfileToNameTable[field][1];
        std::memcpy(base + nnsShaderProfileToNameTable[field][0], &v, 4);
        _nnNameShiftRight(w, width);
    }
}

static void _nnGetProfileOfName(NNS_SHADER_PROFILE* profile, const NNS_SHADER_NAME& n)
{
    nnGetShaderProfileGL(profile, n.name[0], n.name[1], n.name[2], n.name[3]);
}

void nnGetShaderProfileOneGL(NNS_SHADER_PROFILE* profile, int index)
{
    if (index < 0 || index >= nngShaderCurrentNum) {
        nnInitShaderProfileGL(profile);
        return;
    }
    _nnGetProfileOfName(profile, nngpShaderManager[index].name);
}

int nnGetUnbuildShaderProfileOneGL(NNS_SHADER_PROFILE* profile)
{
    // The count includes the profile handed out, so 1 means it is the last one waiting. At 0 the
    // caller's profile is left untouched.
    const int pending = nngShaderCurrentNum - nngBuildShaderCurrentNum;
    if (pending > 0)
        _nnGetProfileOfName(profile, nngpShaderManager[nngBuildShaderCurrentNum].name);
    return pending;
}

int nnGetUnbuildShaderProfileNumberGL()
{
    return nngShaderCurrentNum - nngBuildShaderCurrentNum;
}

int nnGetCurrentShaderProfileNumberGL()
{
    return nngShaderCurrentNum;
}

int nnaGetShaderBuildNum(int* built, int* registered)
{
    if (built != nullptr)
        *built = nngBuildShaderCurrentNum;
    if (registered != nullptr)
        *registered = nngShaderCurrentNum;
    return nngShaderCurrentNum - nngBuildShaderCurrentNum;
}

int nnRegistShaderNameGL(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    const NNS_SHADER_NAME n = _nnMakeName(w0, w1, w2, w3);
    // Pending entries are in call order, so all names are scanned. Doing this before the capacity
    // test means a known name is still found when the table is full.
    for (int i = 0; i < nngShaderCurrentNum; ++i) {
        if (nnCompareShaderName(&nngpShaderManager[i].name, &n) == 0)
            return i;
    }
    if (nngShaderCurrentNum >= nngShaderMaxNum)
        return -1;
    NNS_SHADER_MANAGER& e = nngpShaderManager[nngShaderCurrentNum];
    // Overwrites whatever the caller's block held, so a new entry starts with no programs.
    e.name = n;
    e.kind = NNE_SHADER_KIND_NONE;
    e.program = 0;
    e.vertex_program = 0;
    e.fragment_program = 0;
    return nngShaderCurrentNum++;
}

int nnRegistShaderProfileGL(const NNS_SHADER_PROFILE* profile)
{
    const NNS_SHADER_NAME n = nnGetShaderNameGL(profile);
    return nnRegistShaderNameGL(n.name[0], n.name[1], n.name[2], n.name[3]);
}

NNS_SHADER_MANAGER* nnSearchShaderManager(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    const int built = nngBuildShaderCurrentNum;
    if (built <= 0)
        return nullptr;
    const NNS_SHADER_NAME n = _nnMakeName(w0, w1, w2, w3);
    int low = 0;
    int high = built;
    // Keeps low at the last entry known to be not greater than n. For a match at index 3 of 5, mid
    // 2 moves low to 2, mid 3 moves low to 3, mid 4 moves high to 4, and the loop ends.
    while (low + 1 < high) {
        const int mid = (low + high) / 2;
        if (nnCompareShaderName(&nngpShaderManagerSearchTable[mid], &n) <= 0)
            low = mid;
        else
            high = mid;
    }
    // The loop never compares entry 0, and a name smaller than it also ends with low at 0, so
    // equality must be tested here.
    if (nnCompareShaderName(&nngpShaderManager[low].name, &n) == 0)
        return &nngpShaderManager[low];
    return nullptr;
}

NNS_SHADER_NAME* nnGetShaderNameListGL()
{
    // Refreshes the pending tail only, since nnSearchShaderManager relies on the built part. The
    // result is the live table, not a copy, and holds nngShaderCurrentNum names.
    for (int i = nngBuildShaderCurrentNum; i < nngShaderCurrentNum; ++i)
        nngpShaderManagerSearchTable[i] = nngpShaderManager[i].name;
    return nngpShaderManagerSearchTable;
}

void nnClearShaderProfilesGL()
{
    // Forgets pending registrations and keeps built ones. The default names may have been pending,
    // so they are registered again; those already built are found and not added twice.
    nngShaderCurrentNum = nngBuildShaderCurrentNum;
    nnRegistDefaultShader();
}

int nnaSetShaderNameAutoRegist(int on)
{
    nngShaderNameAutoRegist = on;
    return on;
}

void nnaSetUseAm1UserData(int on)
{
    nngUseAm1UserData = on;
}

static int _nnIsNonZero(float v)
{
    return !(v == 0.0f);  // a NaN counts as non-zero
}

static int _nnHasSpecularColor(const NNS_MATERIAL_COLOR* color)
{
    return _nnIsNonZero(color->specular.r) || _nnIsNonZero(color->specular.g) ||
           _nnIsNonZero(color->specular.b);
}

// Sets the profile's flag of one standard-shader texture kind; 0 for a kind
// that is none of them. Decal kinds set the decal count.
static int _nnSetStdShaderTexture(NNS_SHADER_PROFILE* p, uint32_t kind, uint32_t type)
{
    switch (kind) {
    case NNE_TEXKIND_NORMAL:
        p->normalMap = (type & NNE_TEXTYPE_NORMALMAP_AXLY) ? 2 : 1;
        return 1;
    case NNE_TEXKIND_BASE:
        p->texBase = 1;
        return 1;
    case NNE_TEXKIND_DECAL:
        // Assigned, not counted: the decal descriptor listed last decides the value.
        p->decals = 1;
        return 1;
    case NNE_TEXKIND_DECAL2:
        p->decals = 2;
        return 1;
    case NNE_TEXKIND_DECAL3:
        p->decals = 3;
        return 1;
    case NNE_TEXKIND_SPECULAR:
        p->texSpecular = 1;
        return 1;
    case NNE_TEXKIND_SHININESS:
        p->texShininess = 1;
        return 1;
    case NNE_TEXKIND_DUALPARABOLOID:
        p->texDualParaboloid = 1;
        return 1;
    case NNE_TEXKIND_ENVMASK:
        p->texEnvMask = 1;
        return 1;
    case NNE_TEXKIND_MODULATE:
        p->texModulate = 1;
        return 1;
    case NNE_TEXKIND_ADD:
        p->texAdd = 1;
        return 1;
    case NNE_TEXKIND_OPACITY:
        p->texOpacity = 1;
        return 1;
    default:
        for (int u = 0; u < 8; ++u) {
            // Needs exactly one user bit: a kind masked to 0 or with two bits set matches nothing.
            if (kind == (NNE_TEXKIND_USER1 << u)) {
                p->texUser[u] = 1;
                return 1;
            }
        }
        return 0;
    }
}

// Kind of a fixed-function texture by its environment mode; prev is the
// kind of the descriptor before it (0 for the first).
static uint32_t _nnFixedTextureKind(uint32_t env_mode, int index, uint32_t prev)
{
    switch (env_mode) {
    case GL_REPLACE:
        return NNE_TEXKIND_BASE;
    case GL_MODULATE:
        // A first texture has none before it to modulate, so it serves as the base.
        return index == 0 ? NNE_TEXKIND_BASE : NNE_TEXKIND_MODULATE;
    case GL_DECAL:
        return NNE_TEXKIND_DECAL;
    case GL_BLEND:
        return NNE_TEXKIND_MODULATE;
    case GL_ADD:
        return NNE_TEXKIND_ADD;
    case 0x8570:  // GL_COMBINE
        return NNE_TEXKIND_DECAL;
    default:
        // An unknown mode repeats the previous kind; at the first descriptor that is 0, which sets
        // no flag.
        return prev;
    }
}

static int32_t _nnFixedTextureCoord(uint32_t type)
{
    // Lower bits win: 0x600 gives 1, and bit 0x1 matters only when none of these four is set.
    if (type & 0x100)
        return 0;
    if (type & 0x200)
        return 1;
    if (type & 0x400)
        return 2;
    if (type & 0x800)
        return 3;
    return (type & 0x1) ? -1 : 0;
}

// The texture step of the derivation; returns the texture units it uses.
static int _nnSetupProfileTextures(NNS_SHADER_PROFILE* p, const NNS_MATERIALPTR* material,
                                   uint32_t mask)
{
    const int units = nngGLExtensions.texture_units;
    int coords = 0;
    int used = 0;
    if (material->type & NNE_MATERIALTYPE_STDSHADER) {
        const NNS_MATERIAL_STDSHADER_DESC* m =
            static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(material->material);
        const int count = (m->texdesc == nullptr) ? 0 : (m->texdesc_count < units ? m->texdesc_count : units);
        // Stops when the coordinate slots are full, so descriptors after that are neither flagged
        // nor counted as used.
        for (int i = 0; i < count && coords < NNSHADER_TEXCOORD_NUM; ++i) {
            const NNS_TEXMAP_STDSHADER_DESC& d = m->texdesc[i];
            // Counts positions, not textures: with three descriptors and the middle one masked
            // out, used is 3 while coords is 2, and the middle unit stays unavailable to shadow
            // maps and user samplers.
            used = i + 1;
            const uint32_t kind = d.type & mask;
            if (!_nnSetStdShaderTexture(p, kind, d.type))
                continue;
            // A dual-paraboloid texture takes no slot, so the next texture's source follows
            // directly after the previous one.
            if (kind != NNE_TEXKIND_DUALPARABOLOID)
                p->texCoord[coords++] = d.coord_source;
        }
        return used;
    }
    const NNS_MATERIAL_GLDESC* m = static_cast<const NNS_MATERIAL_GLDESC*>(material->material);
    const int count = (m->texdesc == nullptr) ? 0 : (m->texdesc_count < units ? m->texdesc_count : units);
    uint32_t prev = 0;
    for (int i = 0; i < count && coords < NNSHADER_TEXCOORD_NUM; ++i) {
        const NNS_TEXMAP_DESC& d = m->texdesc[i];
        used = i + 1;
        // prev keeps the kind before masking, so a masked-out texture still passes its kind on to
        // an unknown mode after it.
        prev = _nnFixedTextureKind(d.env_mode, i, prev);
        const uint32_t kind = prev & mask;
        if (kind == NNE_TEXKIND_BASE)
            p->texBase = 1;
        else if (kind == NNE_TEXKIND_DECAL)
            p->decals = 1;
        else if (kind == NNE_TEXKIND_MODULATE)
            p->texModulate = 1;
        else if (kind == NNE_TEXKIND_ADD)
            p->texAdd = 1;
        else
            continue;
        p->texCoord[coords++] = _nnFixedTextureCoord(d.type);
    }
    return used;
}

static int32_t _nnVertexBlendCount(const NNS_VTXLISTPTR* vtxlist)
{
    if (vtxlist == nullptr || !(vtxlist->type & NNE_VTXLISTTYPE_GL) || vtxlist->vtxlist == nullptr)
        return 0;
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(vtxlist->vtxlist);
    if (!(list->type & NNE_VTXTYPE_MTXIDX) || list->array_count < 1 || list->arrays == nullptr)
        return 0;
    for (int i = 0; i < list->array_count; ++i) {
        if (list->arrays[i].type & NNE_VTXTYPE_MTXIDX)
            return list->arrays[i].size;
    }
    return 0;
}

int nnSetupShaderProfile(NNS_SHADER_PROFILE* profile, const NNS_MATERIALPTR* material,
                         const NNS_VTXLISTPTR* vtxlist, uint32_t drawflag_lo, uint32_t drawflag_hi)
{
    NNS_SHADER_PROFILE& p = *profile;
    nnInitShaderProfileGL(profile);
    // On every -1 return the caller's profile already holds the fixed defaults.
    if (material == nullptr || material->material == nullptr)
        return -1;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    const uint64_t flags = (static_cast<uint64_t>(drawflag_hi) << 32) | drawflag_lo;
    const bool std_shader = (material->type & NNE_MATERIALTYPE_STDSHADER) != 0;
    uint32_t mat_flag;
    uint32_t user;
    const NNS_MATERIAL_COLOR* color;
    // A material with both type bits is read as a standard-shader one, here and in
    // _nnSetupProfileTextures; the two must agree on the descriptor's layout.
    if (std_shader) {
        const NNS_MATERIAL_STDSHADER_DESC* m =
            static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(material->material);
        mat_flag = m->flag;
        user = m->user;
        color = m->color;
    } else if (material->type & NNE_MATERIALTYPE_GLDESC) {
        const NNS_MATERIAL_GLDESC* m = static_cast<const NNS_MATERIAL_GLDESC*>(material->material);
        mat_flag = m->flag;
        user = m->user;
        color = m->color;
    } else {
        return -1;
    }

    // When unlit, the light fields keep their fixed-profile values, so materials that differ only
    // in light settings share one name.
    if (!(mat_flag & 0x2) && !(flags & NNE_DRAWOBJ_FLAG_NO_LIGHTING)) {
        p.lighting = 1;
        // The no-specular flag beats the material-controlled one, and either beats the colour.
        // Without them a null colour gives 0, and only standard-shader materials also need a
        // non-zero level.
        if (flags & NNE_DRAWOBJ_FLAG_NO_SPECULAR)
            p.specular = 0;
        else if (flags & NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR)
            p.specular = 1;
        else
            p.specular = (color != nullptr && _nnHasSpecularColor(color) &&
                          (!std_shader || _nnIsNonZero(color->level)))
                             ? 1
                             : 0;
        p.twoSidedLighting = (mat_flag >> 3) & 1;
        p.fragParallelLights = static_cast<int32_t>((flags >> NND_DRAWOBJ_SHIFT_FRAG_PARALLEL_LIGHT) & 3);
        p.fragPointLights = static_cast<int32_t>((flags >> NND_DRAWOBJ_SHIFT_FRAG_POINT_LIGHT) & 3);
    }

    int used = 0;
    if (!(flags & NNE_DRAWOBJ_FLAG_NO_TEXTURE))
        used = _nnSetupProfileTextures(&p, material, nnGetTextureMask(flags));

    if (std_shader) {
        const NNS_MATERIAL_STDSHADER_DESC* m =
            static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(material->material);
        p.userProfile = (material->type & NNE_MATERIALTYPE_USER_PROFILE) ? static_cast<int32_t>(m->user_profile) : 0;
        if (nngUseAm1UserData) {
            // Relies on the lighting result set above, so an unlit material is not given the 4
            // here.
            if ((user & 0x200) && p.lighting == 1)
                p.userProfile |= 4;
            if (user & 0x100)
                p.userProfile |= 8;
        }
    }

    if (!(flags & NNE_DRAWOBJ_FLAG_NO_TEXTURE)) {
        int free_units = nngGLExtensions.texture_units - used;
        const int shadow = static_cast<int>((flags >> NND_DRAWOBJ_SHIFT_SHADOWMAP) & 3);
        // Shadow maps take units before user samplers. With 8 units and 7 used, a request for 2
        // falls back to 1 and leaves none for samplers; a request value of 3 gives no shadow.
        if (shadow == 2 && free_units >= 2) {
            p.shadow = 2;
            free_units -= 2;
        } else if ((shadow == 2 || shadow == 1) && free_units >= 1) {
            p.shadow = 1;
            free_units -= 1;
        }
        int32_t* samplers[6] = {&p.userSampler2D1, &p.userSampler2D2, &p.userSampler3D1,
                                &p.userSampler3D2, &p.userSamplerCube1, &p.userSamplerCube2};
        for (int s = 0; s < 6; ++s) {
            // Samplers are granted in array order; once the units run out, the remaining requests
            // are dropped without an error.
            if ((flags >> (NND_DRAWOBJ_SHIFT_USER_SAMPLER + s)) & 1) {
                if (free_units <= 0)
                    break;
                *samplers[s] = 1;
                --free_units;
            }
        }
    }

    p.userProfileDrawObj = static_cast<int32_t>((flags >> NND_DRAWOBJ_SHIFT_USER_PROFILE) & 0xFF);
    // Draws without the shader flag get 0 whatever their vertex list, so vertex lists do not
    // multiply their names.
    p.vertexBlend = (flags & NNE_DRAWOBJ_FLAG_SHADER) ? _nnVertexBlendCount(vtxlist) : 0;
    return 0;
}

// Stops at the first bad index, unsupported material or full table and returns -1, keeping what
// was registered so far. Success returns the table's total count, not the number added.
int nnRegistObjectShaderProfilesGL(const NNS_OBJECT* object, uint32_t drawflag_lo,
                                   uint32_t drawflag_hi)
{
    if (object == nullptr)
        return -1;
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ& sub = object->subobjs[s];
        for (int k = 0; k < sub.meshset_count; ++k) {
            const NNS_MESHSET& ms = sub.meshsets[k];
            if (ms.material_index < 0 || ms.material_index >= object->material_count ||
                ms.vtxlist_index < 0 || ms.vtxlist_index >= object->vtxlist_count)
                return -1;
            NNS_SHADER_PROFILE profile;
            if (nnSetupShaderProfile(&profile, &object->materials[ms.material_index],
                                     &object->vtxlists[ms.vtxlist_index], drawflag_lo, drawflag_hi) < 0)
                return -1;
            if (nnRegistShaderProfileGL(&profile) < 0)
                return -1;
        }
    }
    return nngShaderCurrentNum;
}

void nnMakePrimitive2DShaderProfile(NNS_SHADER_PROFILE* profile, int textured)
{
    nnInitShaderProfileGL(profile);
    if (textured) {
        profile->texBase = 1;
        profile->texCoord[0] = 0;
    }
}

void nnMakePrimitive3DShaderProfile(NNS_SHADER_PROFILE* profile, int lighting, int textured,
                                    int coord_mode)
{
    nnInitShaderProfileGL(profile);
    profile->lighting = lighting ? 1 : 0;
    if (textured) {
        profile->texBase = 1;
        // Mode 1 stores -1, the same value _nnFixedTextureCoord gives for bit 0x1; other modes
        // store 0.
        profile->texCoord[0] = (coord_mode == 1) ? -1 : 0;
    }
}

int nnRegistPrimitive2DShaderGL(int textured)
{
    NNS_SHADER_PROFILE p;
    // The profile is only a temporary, as registration keeps just the name packed from it.
    nnMakePrimitive2DShaderProfile(&p, textured);
    return nnRegistShaderProfileGL(&p);
}

int nnRegistPrimitive3DShaderGL(int lighting, int textured, int coord_mode)
{
    NNS_SHADER_PROFILE p;
    nnMakePrimitive3DShaderProfile(&p, lighting, textured, coord_mode);
    return nnRegistShaderProfileGL(&p);
}
