// Definition blocks of the standard shader and the preset standard texts.
#include "model/Shader/nnshadersource.h"

#include <cstdio>
#include <cstring>

// Turns a shader profile into the preprocessor definitions that specialise the one standard shader
// text, and keeps an optional preset of that text in the caller's memory. The definitions are
// first collected as a list, in which texture units and coordinate fields are numbered by running
// counters, and then printed as a fixed-size header or as compiler options. The preset stores each
// text behind an empty header slot, so a build only has to write the header to obtain a complete
// source. The preset state is global and points into a block that the caller owns.
NNS_PRESET_SHADER g_PresetShader;

namespace {

// Affects the header form alone. NND_FORM_SIGNED prints with "% d", which leaves a blank where a
// minus would stand, so 1 gives "( 1)" and -1 gives "(-1)".
enum { NND_FORM_PLAIN = 0, NND_FORM_SIGNED = 1 };

struct NNS_SHADER_DEFINE {
    const char* prefix;
    const char* name;
    int value;
    int form;
};

// Collects the 74 definitions in order, numbering texture units and
// texture-coordinate fields as the shader binding assigns them.
class ShaderDefineList {
public:
    // Keeps a reference, not a copy: the profile must not be null and must outlive the list.
    explicit ShaderDefineList(const NNS_SHADER_PROFILE* profile) : p_(*profile) {}

    // Fills out in a fixed order and returns the count; out must have room for NNSHADER_DEFINE_NUM
    // entries. Absent features are defined too, with 0 or -1, so the number of entries does not
    // depend on the profile.
    int build(NNS_SHADER_DEFINE* out)
    {
        out_ = out;
        count_ = 0;
        // These values come from the global configuration and not from the profile, so changing it
        // alters the header of every profile made afterwards.
        const NNS_SHADER_CONFIG& c = nngShaderConfig;
        prof("NORMALIZE_VTX_NORMAL", c.normalizeVtxNormal, NND_FORM_PLAIN);
        prof("RESCALE_NORMAL", c.rescaleNormal, NND_FORM_PLAIN);
        prof("VTX_SPECULAR", c.vtxSpecular, NND_FORM_PLAIN);
        prof("MAX_PARALLEL_LIGHT", c.maxParallelLight, NND_FORM_SIGNED);
        prof("MAX_POINT_LIGHT", c.maxPointLight, NND_FORM_SIGNED);
        prof("MAX_SPOT_LIGHT", c.maxSpotLight, NND_FORM_SIGNED);
        prof("LIGHT_AMBIENT", c.lightAmbient, NND_FORM_PLAIN);
        prof("POINTLIGHT_DISTATTEN", c.pointLightDistAtten, NND_FORM_SIGNED);
        prof("SPOTLIGHT_DISTATTEN", c.spotLightDistAtten, NND_FORM_SIGNED);
        prof("CALC_VTX_BINORMAL", c.calcVtxBinormal, NND_FORM_PLAIN);
        prof("FOG_MODEL", c.fogModel, NND_FORM_SIGNED);
        prof("DISTANCE_FOG", c.distanceFog, NND_FORM_PLAIN);
        prof("FRAG_FOG", c.fragFog, NND_FORM_PLAIN);
        prof("MAX_USER_UNIFORM", c.maxUserUniform, NND_FORM_PLAIN);
        prof("HALF_FLOAT", c.halfFloat, NND_FORM_PLAIN);
        prof("NO_SCALE_ENVELOPE", c.noScaleEnvelope, NND_FORM_PLAIN);

        opt("LIGHTING", p_.lighting, NND_FORM_PLAIN);
        opt("SPECULAR", p_.specular, NND_FORM_PLAIN);
        opt("TWOSIDED_LIGHTING", p_.twoSidedLighting, NND_FORM_PLAIN);
        opt("TANGENT_SPACE", p_.normalMap != 0 ? 1 : 0, NND_FORM_PLAIN);
        opt("FRAG_LIGHTING", (p_.fragParallelLights > 0 || p_.fragPointLights > 0) ? 1 : 0, NND_FORM_PLAIN);
        opt("NUM_FRAG_PARALLEL_LIGHT", p_.fragParallelLights, NND_FORM_SIGNED);
        opt("NUM_FRAG_POINT_LIGHT", p_.fragPointLights, NND_FORM_SIGNED);

        // Order matters from here on: each texture present takes the next unit, so moving a line
        // renumbers all textures after it and would no longer match the binding.
        unit_ = 0;
        coord_ = 0;
        // A normal map, when present, takes unit 0 and the first coordinate field, and the
        // counters start at 1 for the rest. Without one they stay at 0 and the next texture gets
        // unit 0.
        if (p_.normalMap != 0) {
            opt("TEX_NORMAL", 0, NND_FORM_SIGNED);
            opt("NORMALMAP_AXLY", p_.normalMap == 2 ? 1 : 0, NND_FORM_SIGNED);
            opt("TEXCOORD_NORMAL", p_.texCoord[0], NND_FORM_SIGNED);
            unit_ = 1;
            coord_ = 1;
        } else {
            opt("TEX_NORMAL", -1, NND_FORM_SIGNED);
            opt("NORMALMAP_AXLY", 0, NND_FORM_SIGNED);
            opt("TEXCOORD_NORMAL", 0, NND_FORM_SIGNED);
        }
        group("TEX_BASE", "TEXCOORD_BASE", p_.texBase != 0);
        group("TEX_DECAL", "TEXCOORD_DECAL", p_.decals >= 1);
        group("TEX_DECAL2", "TEXCOORD_DECAL2", p_.decals >= 2);
        group("TEX_DECAL3", "TEXCOORD_DECAL3", p_.decals >= 3);
        group("TEX_SPECULAR", "TEXCOORD_SPECULAR", p_.texSpecular != 0);
        group("TEX_SHININESS", "TEXCOORD_SHININESS", p_.texShininess != 0);
        // Takes a unit but no coordinate field, so the two counters can drift apart. With normal
        // map, base, specular, dual paraboloid and environment mask, the mask gets unit 4 but
        // texCoord[3].
        opt("TEX_DUALPARABOLOID", p_.texDualParaboloid ? unit_++ : -1, NND_FORM_SIGNED);
        group("TEX_ENVMASK", "TEXCOORD_ENVMASK", p_.texEnvMask != 0);
        group("TEX_MODULATE", "TEXCOORD_MODULATE", p_.texModulate != 0);
        group("TEX_ADD", "TEXCOORD_ADD", p_.texAdd != 0);
        group("TEX_OPACITY", "TEXCOORD_OPACITY", p_.texOpacity != 0);
        static const char* const user_tex[8][2] = {
            {"TEX_USER1", "TEXCOORD_USER1"}, {"TEX_USER2", "TEXCOORD_USER2"},
            {"TEX_USER3", "TEXCOORD_USER3"}, {"TEX_USER4", "TEXCOORD_USER4"},
            {"TEX_USER5", "TEXCOORD_USER5"}, {"TEX_USER6", "TEXCOORD_USER6"},
            {"TEX_USER7", "TEXCOORD_USER7"}, {"TEX_USER8", "TEXCOORD_USER8"},
        };
        for (int u = 0; u < 8; ++u)
            group(user_tex[u][0], user_tex[u][1], p_.texUser[u] != 0);
        // Shadow maps and user samplers take units after all the grouped textures and, like the
        // dual paraboloid map, use no coordinate field. A shadow count of 2 defines both shadow
        // units.
        opt("TEX_SHADOW", p_.shadow >= 1 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SHADOW2", p_.shadow >= 2 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SAMPLER2D1", p_.userSampler2D1 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SAMPLER2D2", p_.userSampler2D2 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SAMPLER3D1", p_.userSampler3D1 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SAMPLER3D2", p_.userSampler3D2 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SAMPLERCUBE1", p_.userSamplerCube1 ? unit_++ : -1, NND_FORM_SIGNED);
        opt("TEX_SAMPLERCUBE2", p_.userSamplerCube2 ? unit_++ : -1, NND_FORM_SIGNED);
        // These two names stand outside the PROF and OPT families, so they are added directly with
        // their full spelling.
        add("", "NNGLD_USER_PROFILE", p_.userProfile, NND_FORM_SIGNED);
        add("", "NNGLD_USER_PROFILE_DRAWOBJ", p_.userProfileDrawObj, NND_FORM_SIGNED);
        opt("VERTEX_BLEND", p_.vertexBlend, NND_FORM_SIGNED);
        return count_;
    }

private:
    void add(const char* prefix, const char* name, int value, int form)
    {
        out_[count_++] = {prefix, name, value, form};
    }
    void prof(const char* name, int value, int form) { add("NNGLD_PROF_", name, value, form); }
    void opt(const char* name, int value, int form) { add("NNGLD_OPT_", name, value, form); }
    // Defines a texture's unit and its coordinate together. A texture that is absent gets unit -1
    // and coordinate 0 and moves neither counter, so the units in use have no gaps.
    void group(const char* tex, const char* coord, bool present)
    {
        if (!present) {
            opt(tex, -1, NND_FORM_SIGNED);
            opt(coord, 0, NND_FORM_SIGNED);
            return;
        }
        opt(tex, unit_++, NND_FORM_SIGNED);
        // Once the profile's coordinate fields are used up, further textures fall back to
        // coordinate 0 but still get units of their own. The bound check keeps the read inside
        // texCoord.
        opt(coord, coord_ < NNSHADER_TEXCOORD_NUM ? p_.texCoord[coord_] : 0, NND_FORM_SIGNED);
        ++coord_;
    }

    const NNS_SHADER_PROFILE& p_;
    NNS_SHADER_DEFINE* out_ = nullptr;
    int count_ = 0;
    int unit_ = 0;
    int coord_ = 0;
};

}  // namespace

// Must equal the number of entries ShaderDefineList::build adds, since it sizes the array that
// build fills without a check. Adding a definition there means raising it here.
inline constexpr int NNSHADER_DEFINE_NUM = 74;

// Prints one definition list in two layouts. Both stop at the first definition that does not fit,
// so what is written is made of whole definitions.
char* nnMakeShaderHeader(char* buffer, const NNS_SHADER_PROFILE* profile, int option)
{
    NNS_SHADER_DEFINE defs[NNSHADER_DEFINE_NUM];
    ShaderDefineList list(profile);
    const int count = list.build(defs);
    char* p = buffer;
    if (option != 0) {
        char* const end = buffer + NNSHADER_OPTION_SIZE;
        p += std::snprintf(p, static_cast<size_t>(end - p), "%s%s ", "-D", "NNGLD_PRECOMPILE_BY_CGC");
        for (int i = 0; i < count; ++i) {
            const int n = std::snprintf(p, static_cast<size_t>(end - p), "%s%s%s=%d ", "-D", defs[i].prefix,
                                        defs[i].name, defs[i].value);
            // A result of at least the space left means the text was cut off. As p has not moved,
            // the NUL written after the loop removes the partial option.
            if (n < 0 || n >= end - p)
                break;
            p += n;
        }
        *p = '\0';
        return p;
    }
    // The header has no NUL of its own: lines go through a scratch buffer.
    char line[160];
    // The last of the 3000 bytes is reserved for the closing newline, which leaves 2999 for lines
    // and padding.
    char* const end = buffer + NNSHADER_HEADER_SIZE - 1;
    for (int i = 0; i < count; ++i) {
        // The parentheses keep a negative value in one piece inside an expression. A base texture
        // on unit 1 gives "#define NNGLD_OPT_TEX_BASE ( 1)".
        const char* format = defs[i].form == NND_FORM_SIGNED ? "%s %s%s (% d)\n" : "%s %s%s (%d)\n";
        const int n = std::snprintf(line, sizeof(line), format, "#define", defs[i].prefix, defs[i].name,
                                    defs[i].value);
        if (n < 0 || n >= static_cast<int>(sizeof(line)) || n > end - p)
            break;
        std::memcpy(p, line, static_cast<size_t>(n));
        p += n;
    }
    char* const last = p;
    // Padding to a fixed size lets the shader text sit at a constant offset, and it wipes what a
    // longer header for another profile left in the same slot.
    std::memset(p, ' ', static_cast<size_t>(end - p));
    *end = '\n';
    return last;
}

char* nnMakeStdShaderHeaderGL(char* buffer, const NNS_SHADER_PROFILE* profile)
{
    return nnMakeShaderHeader(buffer, profile, 0);
}

// The header slots are left unwritten; nnBuildShaderGL fills them for each profile. The block must
// stay alive until the preset is released or replaced, since only addresses into it are kept.
void nnaSetShaderSource(void* work, const char* vertex, const char* fragment, int vertex_length,
                        int fragment_length)
{
    if (work == nullptr || vertex == nullptr || fragment == nullptr || vertex_length < 0 ||
        fragment_length < 0) {
        // Unusable arguments also drop an earlier preset, so builds go back to the texts passed to
        // them.
        nnaReleaseShaderSource();
        return;
    }
    char* block = static_cast<char*>(work);
    g_PresetShader.vertex_slot = block;
    g_PresetShader.vertex_text = block + NNSHADER_HEADER_SIZE;
    // Same layout as a build without a preset. With a 100-byte vertex text the fragment slot is at
    // offset 3101 and the fragment text at 6101.
    g_PresetShader.fragment_slot = block + vertex_length + NNSHADER_HEADER_SIZE + 1;
    g_PresetShader.fragment_text = g_PresetShader.fragment_slot + NNSHADER_HEADER_SIZE;
    std::memcpy(g_PresetShader.vertex_text, vertex, static_cast<size_t>(vertex_length));
    // The lengths decide how much is copied, so the inputs need no NUL; the terminator GL relies
    // on is added here.
    g_PresetShader.vertex_text[vertex_length] = '\0';
    std::memcpy(g_PresetShader.fragment_text, fragment, static_cast<size_t>(fragment_length));
    g_PresetShader.fragment_text[fragment_length] = '\0';
}

// Forgets the addresses without freeing anything, as the block belongs to the caller.
void nnaReleaseShaderSource()
{
    g_PresetShader = NNS_PRESET_SHADER{};
}

int nnaIsSetShaderSource()
{
    // One pointer is enough to test, because all four are set and cleared together.
    return g_PresetShader.vertex_slot != nullptr ? 1 : 0;
}
