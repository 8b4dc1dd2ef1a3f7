// Binding the programs of shader profiles and sending their values.
#define GL_GLEXT_PROTOTYPES 1
#include "model/Shader/nnshaderbind.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "model/DrawObj/nndrawdivcolor.h"
#include "model/Light/nnlight.h"
#include "model/System/nnsystem.h"

// Picks the shader program for a mesh, primitive or print draw and sends it the values it reads. A
// draw becomes a profile, the profile a 128-bit name, and the name is looked up among the built
// entries; a miss falls back to the fixed shader or to no program. nngCurrentShaderManager carries
// the chosen entry on to the later matrix and user uniform sends, so a bind has to come first.
// nngPreShaderName holds the last mesh name, which lets nnBindShaderGL skip work while it stays
// the same. Values travel by uniform location for GLSL and by numbered local parameter for
// assembly programs.
float nngUserUniform[NNSHADER_USER_UNIFORM_NUM][4];

// Local parameters of the assembly programs.
enum {
    // The gaps between the numbers are the array sizes, so growing one block means moving those
    // after it, here and in the assembly programs that read them. Three light counts fill 0-2, and
    // each light block then takes four slots, one per light.
    NND_VP_NUM_LIGHT = 0,
    NND_VP_POINT_FALLOFF_END = 3,
    NND_VP_POINT_FALLOFF_SCALE = 7,
    NND_VP_SPOT_FALLOFF_END = 11,
    NND_VP_SPOT_FALLOFF_SCALE = 15,
    NND_VP_SPOT_ANGLE_SCALE = 19,
    NND_VP_TEX_USER_PARAM = 23,
    // Four slots per matrix: 31-94 has room for 16 position matrices, and 95-142 holds 16 normal
    // matrices at three slots each.
    NND_VP_PALETTE = 31,
    NND_VP_NORMAL_PALETTE = 95,
    NND_VP_USER_UNIFORM = 143,
    // Fragment programs have their own numbering, so these values may overlap the vertex ones.
    NND_FP_POINT_FALLOFF_END = 0,
    NND_FP_POINT_FALLOFF_SCALE = 4,
    NND_FP_TEX_BASE_ALPHA = 8,
    NND_FP_TEX_DECAL_ALPHA = 9,
    NND_FP_TEX_DECAL2_ALPHA = 10,
    NND_FP_TEX_DECAL3_ALPHA = 11,
    NND_FP_TEX_SHININESS_LEVEL = 12,
    NND_FP_TEX_DUALPARABOLOID_LEVEL = 13,
    NND_FP_TEX_ADD_LEVEL = 14,
    // Two slots, 15 and 16, one per shadow map.
    NND_FP_SHADOW_COLOR = 15,
    NND_FP_TEX_USER_PARAM = 17,
    // Three slots, 25-27, one for each group of three matrix floats.
    NND_FP_DUALPARABOLOID_MATRIX = 25,
    NND_FP_USER_UNIFORM = 28,
};

// The scalar travels in x, since a local parameter is always four floats wide. It lands in
// whichever vertex program is bound, so _nnBindEntry must run before it.
static void _nnVertexLocal1(int index, float v)
{
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, index, v, 0.0f, 0.0f, 0.0f);
}

static void _nnFragmentLocal1(int index, float v)
{
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, index, v, 0.0f, 0.0f, 0.0f);
}

// Three floats as a four-float parameter whose last component is 0.
static void _nnLocal3(GLenum target, int index, const float* v)
{
    glProgramLocalParameter4fARB(target, index, v[0], v[1], v[2], 0.0f);
}

// Leaves drawing to the fixed-function pipeline. nngCurrentShaderManager is not touched here, so
// callers that need it cleared do so themselves.
static void _nnUnbindAll()
{
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

// Switches between the two program kinds, turning the other one off. An entry of neither kind
// leaves the GL state as it was.
static void _nnBindEntry(const NNS_SHADER_MANAGER* e)
{
    if (e->kind == NNE_SHADER_KIND_ASM) {
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, e->vertex_program);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, e->fragment_program);
        // An active GLSL program object takes precedence over assembly programs, so it must be
        // released for these to run.
        glUseProgramObjectARB(0);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    } else if (e->kind == NNE_SHADER_KIND_GLSL) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glUseProgramObjectARB(e->program);
    }
}

static NNS_SHADER_MANAGER* _nnSearchName(const NNS_SHADER_NAME& n)
{
    return nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
}

static int _nnMin3(int a, int b, int c)
{
    const int m = a < b ? a : b;
    return m < c ? m : c;
}

// Numbers of active lights after limiting, as sent to the programs.
struct NNS_LIGHT_COUNTS {
    int parallel;
    int point;
    int spot;
};

// Limits the active lights of each class to the configured maximum and then to a range the senders
// can index. With 6 point lights active and a maximum of 8, the first step gives 6 and the second
// 4.
static NNS_LIGHT_COUNTS _nnLightCounts()
{
    NNS_LIGHT_COUNTS c;
    c.parallel = nngNumParallelLight < nngShaderConfig.maxParallelLight ? nngNumParallelLight
                                                                         : nngShaderConfig.maxParallelLight;
    c.point = nngNumPointLight < nngShaderConfig.maxPointLight ? nngNumPointLight : nngShaderConfig.maxPointLight;
    c.spot = nngNumSpotLight < nngShaderConfig.maxSpotLight ? nngNumSpotLight : nngShaderConfig.maxSpotLight;
    // The light tables hold four entries of each class.
    c.parallel = c.parallel < 0 ? 0 : c.parallel;
    // Point and spot counts are loop bounds over four-entry tables and four-slot parameter blocks,
    // so they stop at 4. The parallel count is only sent as a number and indexes nothing here.
    c.point = c.point < 0 ? 0 : (c.point > 4 ? 4 : c.point);
    c.spot = c.spot < 0 ? 0 : (c.spot > 4 ? 4 : c.spot);
    return c;
}

// Light counts and fall-off tables.
static void _nnSendLights(const NNS_SHADER_MANAGER* e)
{
    const NNS_LIGHT_COUNTS c = _nnLightCounts();
    if (e->kind == NNE_SHADER_KIND_ASM) {
        _nnVertexLocal1(NND_VP_NUM_LIGHT + 0, static_cast<float>(c.parallel));
        _nnVertexLocal1(NND_VP_NUM_LIGHT + 1, static_cast<float>(c.point));
        _nnVertexLocal1(NND_VP_NUM_LIGHT + 2, static_cast<float>(c.spot));
        // Point fall-off goes to both stages, while the spot values go to the vertex program
        // alone.
        for (int i = 0; i < c.point; ++i) {
            _nnVertexLocal1(NND_VP_POINT_FALLOFF_END + i, nngPointLightFallOffEnd[i]);
            _nnVertexLocal1(NND_VP_POINT_FALLOFF_SCALE + i, nngPointLightFallOffScale[i]);
            _nnFragmentLocal1(NND_FP_POINT_FALLOFF_END + i, nngPointLightFallOffEnd[i]);
            _nnFragmentLocal1(NND_FP_POINT_FALLOFF_SCALE + i, nngPointLightFallOffScale[i]);
        }
        for (int i = 0; i < c.spot; ++i) {
            _nnVertexLocal1(NND_VP_SPOT_FALLOFF_END + i, nngSpotLightFallOffEnd[i]);
            _nnVertexLocal1(NND_VP_SPOT_FALLOFF_SCALE + i, nngSpotLightFallOffScale[i]);
            _nnVertexLocal1(NND_VP_SPOT_ANGLE_SCALE + i, nngSpotLightAngleScale[i]);
        }
        return;
    }
    if (e->kind != NNE_SHADER_KIND_GLSL)
        return;
    const int32_t* loc = e->location;
    glUniform1iARB(loc[NNE_SHADER_LOC_NUM_PARALLEL_LIGHT], c.parallel);
    glUniform1iARB(loc[NNE_SHADER_LOC_NUM_POINT_LIGHT], c.point);
    glUniform1iARB(loc[NNE_SHADER_LOC_NUM_SPOT_LIGHT], c.spot);
    // With no lights of a class its arrays are not sent, and the program keeps their earlier
    // values; the count of 0 has already been sent.
    if (c.point > 0) {
        glUniform1fvARB(loc[NNE_SHADER_LOC_POINT_FALLOFF_END], c.point, nngPointLightFallOffEnd);
        glUniform1fvARB(loc[NNE_SHADER_LOC_POINT_FALLOFF_SCALE], c.point, nngPointLightFallOffScale);
    }
    if (c.spot > 0) {
        glUniform1fvARB(loc[NNE_SHADER_LOC_SPOT_FALLOFF_END], c.spot, nngSpotLightFallOffEnd);
        glUniform1fvARB(loc[NNE_SHADER_LOC_SPOT_FALLOFF_SCALE], c.spot, nngSpotLightFallOffScale);
        glUniform1fvARB(loc[NNE_SHADER_LOC_SPOT_ANGLE_SCALE], c.spot, nngSpotLightAngleScale);
    }
}

// Brings the configured count into 0 to NNSHADER_USER_UNIFORM_NUM, so that a send never reads past
// nngUserUniform.
static int _nnUserUniformCount()
{
    const int n = nngShaderConfig.maxUserUniform;
    return n < 0 ? 0 : (n > NNSHADER_USER_UNIFORM_NUM ? NNSHADER_USER_UNIFORM_NUM : n);
}

// Sends the first n stored vectors, in both stages for assembly programs. A count of 0 sends
// nothing.
static void _nnSendUserUniforms(const NNS_SHADER_MANAGER* e)
{
    const int n = _nnUserUniformCount();
    if (n == 0)
        return;
    if (e->kind == NNE_SHADER_KIND_ASM) {
        for (int i = 0; i < n; ++i) {
            glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, NND_VP_USER_UNIFORM + i, nngUserUniform[i]);
            glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, NND_FP_USER_UNIFORM + i, nngUserUniform[i]);
        }
    } else if (e->kind == NNE_SHADER_KIND_GLSL) {
        glUniform4fvARB(e->location[NNE_SHADER_LOC_USER_UNIFORM], n, &nngUserUniform[0][0]);
    }
}

// Sampler units in the order the definition block numbers them.
static void _nnSendSamplers(const NNS_SHADER_MANAGER* e, const NNS_SHADER_PROFILE& p)
{
    const int32_t* loc = e->location;
    int unit = 0;
    // An absent texture takes no unit, because the counter advances only inside the test.
    auto sampler = [&](bool present, int location) {
        if (present)
            glUniform1iARB(loc[location], unit++);
    };
    sampler(p.normalMap != 0, NNE_SHADER_LOC_TEXSAMPLER_NORMAL);
    sampler(p.texBase != 0, NNE_SHADER_LOC_TEXSAMPLER_BASE);
    sampler(p.decals >= 1, NNE_SHADER_LOC_TEXSAMPLER_DECAL);
    sampler(p.decals >= 2, NNE_SHADER_LOC_TEXSAMPLER_DECAL2);
    sampler(p.decals >= 3, NNE_SHADER_LOC_TEXSAMPLER_DECAL3);
    sampler(p.texSpecular != 0, NNE_SHADER_LOC_TEXSAMPLER_SPECULAR);
    sampler(p.texShininess != 0, NNE_SHADER_LOC_TEXSAMPLER_SHININESS);
    sampler(p.texDualParaboloid != 0, NNE_SHADER_LOC_TEXSAMPLER_DUALPARABOLOID);
    sampler(p.texEnvMask != 0, NNE_SHADER_LOC_TEXSAMPLER_ENVMASK);
    sampler(p.texModulate != 0, NNE_SHADER_LOC_TEXSAMPLER_MODULATE);
    sampler(p.texAdd != 0, NNE_SHADER_LOC_TEXSAMPLER_ADD);
    sampler(p.texOpacity != 0, NNE_SHADER_LOC_TEXSAMPLER_OPACITY);
    for (int u = 0; u < 8; ++u)
        sampler(p.texUser[u] != 0, NNE_SHADER_LOC_TEXSAMPLER_USER1 + u);
    // Sent whether or not the profile has a dual paraboloid texture. GL ignores a uniform sent to
    // location -1.
    glUniformMatrix3fvARB(loc[NNE_SHADER_LOC_DUALPARABOLOID_MATRIX], 1, GL_FALSE, nngDualParaboloidMatrix33);
    // Shadow maps are numbered after the material textures and before the user samplers, and each
    // brings its colour along.
    if (p.shadow >= 1) {
        sampler(true, NNE_SHADER_LOC_TEXSAMPLER_SHADOW);
        glUniform3fvARB(loc[NNE_SHADER_LOC_TEX_SHADOW_COLOR], 1, nngMatCtrlShadowMap[0].param);
    }
    if (p.shadow >= 2) {
        sampler(true, NNE_SHADER_LOC_TEXSAMPLER_SHADOW2);
        glUniform3fvARB(loc[NNE_SHADER_LOC_TEX_SHADOW2_COLOR], 1, nngMatCtrlShadowMap[1].param);
    }
    sampler(p.userSampler2D1 != 0, NNE_SHADER_LOC_TEXSAMPLER_USER_2D1);
    sampler(p.userSampler2D2 != 0, NNE_SHADER_LOC_TEXSAMPLER_USER_2D2);
    sampler(p.userSampler3D1 != 0, NNE_SHADER_LOC_TEXSAMPLER_USER_3D1);
    sampler(p.userSampler3D2 != 0, NNE_SHADER_LOC_TEXSAMPLER_USER_3D2);
    sampler(p.userSamplerCube1 != 0, NNE_SHADER_LOC_TEXSAMPLER_USER_CUBE1);
    sampler(p.userSamplerCube2 != 0, NNE_SHADER_LOC_TEXSAMPLER_USER_CUBE2);
}

// Sends what depends on the program and the current light and shadow state, not on the material's
// texture levels. nnBindShaderGL calls it only when the name changes.
static void _nnSendProgramValues(const NNS_SHADER_MANAGER* e, const NNS_SHADER_PROFILE& p,
                                 bool std_material)
{
    _nnSendLights(e);
    if (e->kind == NNE_SHADER_KIND_ASM) {
        // The assembly route sends the matrix only for standard shader materials; the GLSL route
        // sends it for other materials as well.
        if (std_material) {
            for (int row = 0; row < 3; ++row)
                _nnLocal3(GL_FRAGMENT_PROGRAM_ARB, NND_FP_DUALPARABOLOID_MATRIX + row,
                          &nngDualParaboloidMatrix33[row * 3]);
        }
        if (p.shadow >= 1)
            _nnLocal3(GL_FRAGMENT_PROGRAM_ARB, NND_FP_SHADOW_COLOR, nngMatCtrlShadowMap[0].param);
        if (p.shadow >= 2)
            _nnLocal3(GL_FRAGMENT_PROGRAM_ARB, NND_FP_SHADOW_COLOR + 1, nngMatCtrlShadowMap[1].param);
    } else if (e->kind == NNE_SHADER_KIND_GLSL) {
        _nnSendSamplers(e, p);
    } else {
        // An entry that is neither kind has no program to receive user uniforms.
        return;
    }
    _nnSendUserUniforms(e);
}

// One texture level to its uniform (GLSL) or local parameters (assembly).
static void _nnSendLevel(const NNS_SHADER_MANAGER* e, int location, int fragment_local,
                         int vertex_local, float level)
{
    if (e->kind == NNE_SHADER_KIND_GLSL) {
        glUniform1fARB(e->location[location], level);
    } else if (e->kind == NNE_SHADER_KIND_ASM) {
        _nnFragmentLocal1(fragment_local, level);
        if (vertex_local >= 0)
            _nnVertexLocal1(vertex_local, level);
    }
}

// Sends the texture levels of a material. A standard shader material takes them from its
// descriptors; a GLDESC material has base and first decal set to 1.0. A missing material sends
// nothing.
static void _nnSendMaterialValues(const NNS_SHADER_MANAGER* e, const NNS_MATERIALPTR* material)
{
    if (material == nullptr || material->material == nullptr)
        return;
    if (material->type & NNE_MATERIALTYPE_STDSHADER) {
        const NNS_MATERIAL_STDSHADER_DESC* m =
            static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(material->material);
        struct KindLevel {
            uint32_t kind;
            int location;  // -1: the kind sends nothing
            int fragment_local;
            int vertex_local;
        };
        // Row order must match the order of the material's texture descriptors, since levels are
        // found by position and not by kind. Kinds without a level keep a row with location -1
        // because they still occupy a descriptor.
        static const KindLevel order[] = {
            {NNE_TEXKIND_BASE, NNE_SHADER_LOC_TEX_BASE_ALPHA, NND_FP_TEX_BASE_ALPHA, -1},
            {NNE_TEXKIND_DECAL, NNE_SHADER_LOC_TEX_DECAL_ALPHA, NND_FP_TEX_DECAL_ALPHA, -1},
            {NNE_TEXKIND_DECAL2, NNE_SHADER_LOC_TEX_DECAL2_ALPHA, NND_FP_TEX_DECAL2_ALPHA, -1},
            {NNE_TEXKIND_DECAL3, NNE_SHADER_LOC_TEX_DECAL3_ALPHA, NND_FP_TEX_DECAL3_ALPHA, -1},
            {NNE_TEXKIND_SPECULAR, -1, 0, -1},
            {NNE_TEXKIND_SHININESS, NNE_SHADER_LOC_TEX_SHININESS_LEVEL, NND_FP_TEX_SHININESS_LEVEL, -1},
            {NNE_TEXKIND_DUALPARABOLOID, NNE_SHADER_LOC_TEX_DUALPARABOLOID_LEVEL,
             NND_FP_TEX_DUALPARABOLOID_LEVEL, -1},
            {NNE_TEXKIND_ENVMASK, -1, 0, -1},
            {NNE_TEXKIND_MODULATE, -1, 0, -1},
            {NNE_TEXKIND_ADD, NNE_SHADER_LOC_TEX_ADD_LEVEL, NND_FP_TEX_ADD_LEVEL, -1},
            {NNE_TEXKIND_OPACITY, -1, 0, -1},
        };
        const uint32_t kinds = m->tex_kinds;
        // A normal map takes descriptor 0 and has no level, so counting starts after it. For a
        // material with normal, base, specular and add kinds, base reads descriptor 1, specular
        // passes over 2, and add reads 3.
        int index = (kinds & NNE_TEXKIND_NORMAL) ? 1 : 0;
        auto level = [&](int location, int fragment_local, int vertex_local) {
            // Only descriptors the material has are read.
            if (location >= 0 && m->texdesc != nullptr && index < m->texdesc_count)
                _nnSendLevel(e, location, fragment_local, vertex_local, m->texdesc[index].level);
            // Advances even when nothing was sent, which keeps later kinds lined up with their
            // descriptors.
            ++index;
        };
        for (const KindLevel& k : order) {
            if (kinds & k.kind)
                level(k.location, k.fragment_local, k.vertex_local);
        }
        // User textures follow the fixed kinds, and their levels go to the vertex program too.
        for (int u = 0; u < 8; ++u) {
            if (kinds & (NNE_TEXKIND_USER1 << u))
                level(NNE_SHADER_LOC_TEX_USER1_PARAM + u, NND_FP_TEX_USER_PARAM + u, NND_VP_TEX_USER_PARAM + u);
        }
    } else if (material->type & NNE_MATERIALTYPE_GLDESC) {
        _nnSendLevel(e, NNE_SHADER_LOC_TEX_BASE_ALPHA, NND_FP_TEX_BASE_ALPHA, -1, 1.0f);
        _nnSendLevel(e, NNE_SHADER_LOC_TEX_DECAL_ALPHA, NND_FP_TEX_DECAL_ALPHA, -1, 1.0f);
    }
}

// Binds the program for one meshset and sends only what has changed since the previous call. An
// unchanged name skips the search, the bind and the light, sampler and user uniform sends, leaving
// at most the material levels.
void nnBindShaderGL(NNS_DRAWCALLBACK_VAL* state)
{
    if (nngBuildShaderCurrentNum == 0) {
        _nnUnbindAll();
        return;
    }
    NNS_SHADER_PROFILE p;
    // The 64-bit draw flag is passed as its low and high halves. A material of neither type yields
    // an all-zero profile, which is still named and looked up.
    nnSetupShaderProfile(&p, state->material, state->vtxlist, static_cast<uint32_t>(state->drawflag),
                         static_cast<uint32_t>(state->drawflag >> 32));
    // The fragment light counts are part of the name, so they are cut to the lights that are
    // active and allowed. A profile asking for 4 parallel lights with 2 active and a maximum of 3
    // looks for the program with 2.
    if (p.lighting == 1 && (p.fragParallelLights > 0 || p.fragPointLights > 0)) {
        p.fragParallelLights = _nnMin3(p.fragParallelLights, nngNumParallelLight, nngShaderConfig.maxParallelLight);
        p.fragPointLights = _nnMin3(p.fragPointLights, nngNumPointLight, nngShaderConfig.maxPointLight);
        p.fragParallelLights = p.fragParallelLights < 0 ? 0 : p.fragParallelLights;
        p.fragPointLights = p.fragPointLights < 0 ? 0 : p.fragPointLights;
    }
    const NNS_SHADER_NAME name = nnGetShaderNameGL(&p);
    const bool same_name = nnCompareShaderName(&name, &nngPreShaderName) == 0;
    if (same_name) {
        if (nngCurrentShaderManager == nullptr)
            return;
    } else {
        NNS_SHADER_MANAGER* e = _nnSearchName(name);
        nngCurrentShaderManager = e;
        if (e == nullptr) {
            // Registering only records the name for a later build, so this draw still uses the
            // fixed shader. A full table makes the registration fail without effect on the draw.
            if (nngShaderNameAutoRegist)
                nnRegistShaderProfileGL(&p);
            // Overwrites the remembered name so that the next call searches again and can pick up
            // the program once it is built.
            std::memset(&nngPreShaderName, 0xFF, sizeof(nngPreShaderName));
            nnBindFixedShaderGL();
            return;
        }
        _nnBindEntry(e);
        _nnSendProgramValues(e, p, state->material != nullptr &&
                                       (state->material->type & NNE_MATERIALTYPE_STDSHADER) != 0);
    }
    // Levels are stored per program, so a newly bound one needs them even if the material is the
    // same. With the same program, a new material index or a reset request triggers the send.
    if (!same_name || state->material_index != state->prev_material_index || state->reset != 0)
        _nnSendMaterialValues(nngCurrentShaderManager, state->material);
    nngPreShaderName = name;
}

// Binds the fixed shader without sending it any values. If that is not built either, drawing goes
// to the fixed-function pipeline and the current entry is null, which turns later matrix and user
// uniform sends into no-ops.
void nnBindFixedShaderGL()
{
    if (nngBuildShaderCurrentNum == 0) {
        _nnUnbindAll();
        return;
    }
    NNS_SHADER_MANAGER* e = _nnSearchName(nngFixedShaderName);
    nngCurrentShaderManager = e;
    if (e == nullptr) {
        _nnUnbindAll();
        return;
    }
    _nnBindEntry(e);
}

// Binds the entry of a primitive or print profile; null when it is not built.
static NNS_SHADER_MANAGER* _nnBindProfile(const NNS_SHADER_NAME& name)
{
    NNS_SHADER_MANAGER* e = _nnSearchName(name);
    nngCurrentShaderManager = e;
    if (e != nullptr)
        _nnBindEntry(e);
    return e;
}

// Primitives and print use a single texture, expected on unit 0, with a base alpha of 1.0.
static void _nnSendBaseTexture(const NNS_SHADER_MANAGER* e)
{
    if (e->kind == NNE_SHADER_KIND_GLSL) {
        glUniform1iARB(e->location[NNE_SHADER_LOC_TEXSAMPLER_BASE], 0);
        glUniform1fARB(e->location[NNE_SHADER_LOC_TEX_BASE_ALPHA], 1.0f);
    } else if (e->kind == NNE_SHADER_KIND_ASM) {
        _nnFragmentLocal1(NND_FP_TEX_BASE_ALPHA, 1.0f);
    }
}

// Rebuilds the profile on each call and looks up its name; nnRegistPrimitive2DShaderGL is the
// matching way to register it beforehand. A miss goes to the fixed shader.
void nnBindPrimitive2DShaderGL(int textured)
{
    if (nngBuildShaderCurrentNum == 0) {
        _nnUnbindAll();
        return;
    }
    NNS_SHADER_PROFILE p;
    nnMakePrimitive2DShaderProfile(&p, textured);
    const NNS_SHADER_MANAGER* e = _nnBindProfile(nnGetShaderNameGL(&p));
    if (e == nullptr) {
        nnBindFixedShaderGL();
        return;
    }
    if (textured || e->kind == NNE_SHADER_KIND_ASM)
        _nnSendBaseTexture(e);
}

void nnBindPrimitive3DShaderGL(int lighting, int textured, int coord_mode)
{
    if (nngBuildShaderCurrentNum == 0) {
        _nnUnbindAll();
        return;
    }
    NNS_SHADER_PROFILE p;
    nnMakePrimitive3DShaderProfile(&p, lighting, textured, coord_mode);
    const NNS_SHADER_MANAGER* e = _nnBindProfile(nnGetShaderNameGL(&p));
    if (e == nullptr) {
        nnBindFixedShaderGL();
        return;
    }
    // Light values are sent on each call, not just when the program changes, so lit primitives
    // follow the current lights.
    if (p.lighting)
        _nnSendLights(e);
    if (textured)
        _nnSendBaseTexture(e);
}

// Uses the ready-made nngPrintShaderName, so no profile is packed here. Unlike the primitives, a
// miss goes straight to the fixed-function pipeline and not to the fixed shader.
void nnBindPrintShaderGL()
{
    if (nngBuildShaderCurrentNum == 0) {
        _nnUnbindAll();
        return;
    }
    const NNS_SHADER_MANAGER* e = _nnBindProfile(nngPrintShaderName);
    if (e == nullptr) {
        _nnUnbindAll();
        return;
    }
    _nnSendBaseTexture(e);
}

// Sets a debug colour derived from the shader name, so meshsets that share a name share a colour.
// Black marks a name with no built program.
void nnPutColorShader(const NNS_DRAWCALLBACK_VAL* state)
{
    if (nngBuildShaderCurrentNum == 0) {
        glColor4fv(nngColorBlack);
        return;
    }
    const NNS_OBJECT* object = state->object;
    // Stays null if any index on the way from subobject to meshset to vertex list is out of range;
    // each is checked before it is used.
    const NNS_VTXLISTPTR* vtxlist = nullptr;
    if (object != nullptr && state->subobj_index >= 0 && state->subobj_index < object->subobj_count) {
        const NNS_SUBOBJ& sub = object->subobjs[state->subobj_index];
        if (state->meshset_index >= 0 && state->meshset_index < sub.meshset_count) {
            const int v = sub.meshsets[state->meshset_index].vtxlist_index;
            if (v >= 0 && v < object->vtxlist_count)
                vtxlist = &object->vtxlists[v];
        }
    }
    // The debug colour bits are removed so that turning the display on does not alter the profile
    // being shown.
    const uint64_t flags = state->drawflag & ~NNE_DRAWOBJ_FLAG_DEBUG_COLOR_MASK;
    NNS_SHADER_PROFILE p;
    nnSetupShaderProfile(&p, state->material, vtxlist, static_cast<uint32_t>(flags),
                         static_cast<uint32_t>(flags >> 32));
    const NNS_SHADER_NAME name = nnGetShaderNameGL(&p);
    // The four words of the name seed the colour.
    if (_nnSearchName(name) != nullptr)
        nnSetDivColorRandomA(4, name.name);
    else
        glColor4fv(nngColorBlack);
}

// Computes the inverse transpose of the upper-left 3x3 as cofactors divided by the determinant,
// which keeps normals perpendicular to surfaces under non-uniform scale. For a scale of (2, 1, 1)
// the determinant is 2 and the diagonal cofactors are 1, 2, 2, giving 0.5, 1, 1. The result is
// stored by column, like the source.
void nnCalcShaderNormalMatrix(float* dst9, const NNS_MTX44* m)
{
    // a(r, c) is row r, column c of the upper-left 3x3.
    auto a = [m](int r, int c) { return m->m[c * 4 + r]; };
    float cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Wrapping the indices builds the cofactor sign in. For r = 0, c = 1 this gives
            // a(1,2)*a(2,0) - a(1,0)*a(2,2), already the negated minor.
            const int r0 = (r + 1) % 3, r1 = (r + 2) % 3;
            const int c0 = (c + 1) % 3, c1 = (c + 2) % 3;
            cof[r][c] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    }
    const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    for (int r = 0; r < 3; ++r) {
        // A singular matrix gives all zeros instead of a division by zero.
        for (int c = 0; c < 3; ++c)
            dst9[c * 3 + r] = (det == 0.0f) ? 0.0f : cof[r][c] / det;
    }
}

// Gathers the matrices named by indices into a compact palette, derives a normal matrix for each,
// and sends both to the current entry. Slot k of the palette is matrices[indices[k]]. The indices
// are not checked, so the caller must keep them inside the matrix array.
void nnPutShaderUniformMatrices(const NNS_MTX44* matrices, const uint16_t* indices, int count)
{
    const NNS_SHADER_MANAGER* e = nngCurrentShaderManager;
    if (e == nullptr || matrices == nullptr || indices == nullptr || count <= 0)
        return;
    // The local arrays have this many entries, so matrices beyond the limit are dropped.
    if (count > NNSHADER_PALETTE_MATRIX_NUM)
        count = NNSHADER_PALETTE_MATRIX_NUM;
    NNS_MTX44 position[NNSHADER_PALETTE_MATRIX_NUM];
    float normal[NNSHADER_PALETTE_MATRIX_NUM][9];
    for (int k = 0; k < count; ++k) {
        position[k] = matrices[indices[k]];
        nnCalcShaderNormalMatrix(normal[k], &position[k]);
    }
    if (e->kind == NNE_SHADER_KIND_ASM) {
        // Each matrix column fills one parameter. Palette matrix 1 uses slots 35-38 for position
        // and 98-100 for its normal matrix.
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < 4; ++c)
                glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, NND_VP_PALETTE + 4 * k + c,
                                              &position[k].m[c * 4]);
            for (int c = 0; c < 3; ++c)
                _nnLocal3(GL_VERTEX_PROGRAM_ARB, NND_VP_NORMAL_PALETTE + 3 * k + c, &normal[k][c * 3]);
        }
    } else if (e->kind == NNE_SHADER_KIND_GLSL) {
        // The whole palette goes in one call, which relies on NNS_MTX44 being 16 packed floats.
        // GL_FALSE matches the column-major storage.
        glUniformMatrix4fvARB(e->location[NNE_SHADER_LOC_POSITION_MATRIX], count, GL_FALSE, position[0].m);
        glUniformMatrix3fvARB(e->location[NNE_SHADER_LOC_NORMAL_MATRIX], count, GL_FALSE, normal[0]);
    }
}

// Only stores the vector; it reaches a program at the next nnPutUserUniformGL or when
// nnBindShaderGL binds a different name. An index out of range is ignored.
void nnSetUserUniformGL(int n, float x, float y, float z, float w)
{
    if (n < 0 || n >= NNSHADER_USER_UNIFORM_NUM)
        return;
    nngUserUniform[n][0] = x;
    nngUserUniform[n][1] = y;
    nngUserUniform[n][2] = z;
    nngUserUniform[n][3] = w;
}

// Needed after changing user uniforms while the same mesh program stays in use, because
// nnBindShaderGL does not send them again for an unchanged name.
void nnPutUserUniformGL()
{
    if (nngCurrentShaderManager != nullptr)
        _nnSendUserUniforms(nngCurrentShaderManager);
}
