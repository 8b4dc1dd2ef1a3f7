/*
 * Builds the standard shader texts for many material and draw combinations on a real GL context,
 * then checks what the library compiled, bound and sent. A test configures a manager table,
 * registers profiles, builds them and looks up entries by the name derived from a profile. The
 * fallback tests inject a compile error to see which simpler program is shared, and the binding
 * tests read uniforms or local parameters back from GL. Library state is global, so the fixtures
 * reset it around every test.
 */
#include <gtest/gtest.h>

// Must stand before the GL headers, as glext.h declares the extension functions only when it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/DrawObj/nndrawstate.h"
#include "model/Light/nnlight.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbind.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/DrawObj/nndrawdivcolor.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnshader_fixture.h"

namespace {

using nntest::FixedMaterial;
using nntest::GLVertexList;
using nntest::StdMaterial;

// Draw flags are 64 bits wide with small counts packed into them: shadow maps from bit 29,
// parallel fragment lights from bit 16 and point fragment lights from bit 18. The user samplers
// are single bits, 58 to 63. The constants need the ull suffix, because such shifts do not fit in
// 32 bits.
constexpr uint64_t kShadow1 = 1ull << 29;
constexpr uint64_t kShadow2 = 2ull << 29;
constexpr uint64_t kFragParallel2 = 2ull << 16;
constexpr uint64_t kFragPoint1 = 1ull << 18;
constexpr uint64_t kAllUserSamplers = 0x3Full << 58;

// Switches on nearly every option. ShaderBindGL depends on the room for eight user uniforms and
// for up to four lights of each kind.
NNS_SHADER_CONFIG fullConfig()
{
    NNS_SHADER_CONFIG c = {};
    c.normalizeVtxNormal = 1;
    c.rescaleNormal = 1;
    c.maxParallelLight = 4;
    c.maxPointLight = 4;
    c.maxSpotLight = 4;
    c.lightAmbient = 1;
    c.pointLightDistAtten = 1;
    c.spotLightDistAtten = 1;
    c.fogModel = 2;
    c.distanceFog = 1;
    c.fragFog = 1;
    c.maxUserUniform = 8;
    c.halfFloat = 1;
    c.vtxSpecular = 1;
    c.calcVtxBinormal = 1;
    return c;
}

// Takes other branches than fullConfig: unequal light limits, -1 for distance attenuation, no user
// uniforms, and normalisation and fragment fog left at 0.
NNS_SHADER_CONFIG altConfig()
{
    NNS_SHADER_CONFIG c = {};
    c.maxParallelLight = 2;
    c.maxPointLight = 3;
    c.maxSpotLight = 1;
    c.pointLightDistAtten = -1;
    c.spotLightDistAtten = -1;
    c.fogModel = 1;
    c.noScaleEnvelope = 1;
    c.maxUserUniform = 0;
    return c;
}

NNS_SHADER_CONFIG basicConfig()
{
    NNS_SHADER_CONFIG c;
    nnSetUpShaderConfigBasicGL(&c);
    return c;
}

class ShaderGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        const NNS_SCREEN_CONFIG screen = {640, 480};
        nnConfigureSystemGL(&screen);
        ASSERT_TRUE(nntest::readStdShaderText("nnstdshader.vert", &vert_));
        ASSERT_TRUE(nntest::readStdShaderText("nnstdshader.frag", &frag_));
        // Preset texts, automatic registration and light counts are library globals that an
        // earlier test may have changed.
        nnaReleaseShaderSource();
        nnaSetShaderNameAutoRegist(0);
        nngNumParallelLight = 0;
        nngNumPointLight = 0;
        nngNumSpotLight = 0;
    }
    void TearDown() override
    {
        // Programs are released while the context is alive and the manager table is still
        // configured, since the entries naming them live in table_.
        nnReleaseShaderGL();
        nnaReleaseShaderSource();
        // GL only marks a program for deletion while it is current; unbinding it lets the deletion
        // finish.
        glUseProgramObjectARB(0);
        nnConfigureShaderGL(nullptr, nullptr, 0);  // the table dies with the fixture
    }
    void configure(const NNS_SHADER_CONFIG& config, int max = 64)
    {
        // The size is given in bytes and the table holds 32-bit words, hence the division by 4.
        // Calling configure again may move the storage, so the new pointer is passed on at once.
        table_.assign(static_cast<size_t>(nnCalcShaderManageBufferSizeGL(max)) / 4, 0);
        nnConfigureShaderGL(&config, table_.data(), max);
    }
    void build(const std::string& vert, const std::string& frag)
    {
        // The buffer is a member because the error source pointers of a stopped build point into
        // it after the call has returned.
        work_.assign(static_cast<size_t>(nnCalcBuildShaderWorkBufferSizeGL(
                         static_cast<int>(vert.size()), static_cast<int>(frag.size()))),
                     0);
        EXPECT_EQ(0, nnBuildShaderGL(work_.data(), vert.data(), static_cast<int>(vert.size()), frag.data(),
                                     static_cast<int>(frag.size())));
    }
    void build() { build(vert_, frag_); }
    // Derives a profile from material, vertex list and draw flags and returns its registration
    // result, which is not negative on success. The library takes the 64 flag bits as a low and a
    // high word.
    int regist(const NNS_MATERIALPTR& m, const NNS_VTXLISTPTR* v, uint64_t flags)
    {
        NNS_SHADER_PROFILE p;
        EXPECT_EQ(0, nnSetupShaderProfile(&p, &m, v, static_cast<uint32_t>(flags),
                                          static_cast<uint32_t>(flags >> 32)));
        return nnRegistShaderProfileGL(&p);
    }
    // Finds an entry through the four words of the profile's name. The result is null for a name
    // that has no built entry, and some tests rely on that.
    NNS_SHADER_MANAGER* entryOf(const NNS_SHADER_PROFILE& p)
    {
        const NNS_SHADER_NAME n = nnGetShaderNameGL(&p);
        return nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
    }
    // Compiles a source outside the library only to get the driver's message. The shader object is
    // deleted here, so the library's state does not change.
    static std::string compileLog(GLenum type, const char* source)
    {
        const GLhandleARB s = glCreateShaderObjectARB(type);
        glShaderSourceARB(s, 1, &source, nullptr);
        glCompileShaderARB(s);
        char log[4096] = {};
        glGetInfoLogARB(s, sizeof(log) - 1, nullptr, log);
        glDeleteObjectARB(s);
        return log;
    }
    // Returns 0 when no GLSL program is in use, as with assembly programs or fixed-function
    // drawing.
    static GLhandleARB currentProgram() { return glGetHandleARB(GL_PROGRAM_OBJECT_ARB); }

    testenv::GLContext gl_;
    std::string vert_;
    std::string frag_;
    std::vector<uint32_t> table_;
    std::vector<char> work_;
};

// The parameter is an index into the array of three configurations at the top of the test.
class ShaderBuildConfigs : public ShaderGL, public ::testing::WithParamInterface<int> {};

TEST_P(ShaderBuildConfigs, EveryDerivedProfileCompilesAndLinksWithoutFallback)
{
    const NNS_SHADER_CONFIG configs[3] = {basicConfig(), fullConfig(), altConfig()};
    configure(configs[GetParam()]);
    // The materials range from no texture at all to eight textures at once, so that each optional
    // block of the shader texts is compiled in some combination.
    StdMaterial plain(0, {});
    StdMaterial based(0, {{NNE_TEXKIND_BASE, 0, 1.0f}});
    StdMaterial decals(0, {{NNE_TEXKIND_NORMAL | NNE_TEXTYPE_NORMALMAP_AXLY, 0, 1},
                           {NNE_TEXKIND_BASE, 1, 1},
                           {NNE_TEXKIND_DECAL, 2, 1},
                           {NNE_TEXKIND_DECAL2, 3, 1},
                           {NNE_TEXKIND_DECAL3, -1, 1}});
    StdMaterial rich(0, {{NNE_TEXKIND_BASE, 0, 1},
                         {NNE_TEXKIND_SPECULAR, 0, 1},
                         {NNE_TEXKIND_SHININESS, 1, 1},
                         {NNE_TEXKIND_DUALPARABOLOID, 0, 1},
                         {NNE_TEXKIND_ENVMASK, -2, 1},
                         {NNE_TEXKIND_MODULATE, 2, 1},
                         {NNE_TEXKIND_ADD, -1, 1},
                         {NNE_TEXKIND_OPACITY, 3, 1}});
    StdMaterial users(0x8, {{0x1000, 0, 1}, {0x2000, 1, 1}, {0x4000, 2, 1}, {0x8000, 3, 1},
                            {0x10000, -1, 1}, {0x20000, -2, 1}, {0x40000, 0, 1}, {0x80000, 1, 1}},
                      0x300, 5);
    StdMaterial unlit(0x2, {{NNE_TEXKIND_BASE, -2, 1}});
    FixedMaterial fixed(0, {{0x100, GL_MODULATE}, {0x200, GL_DECAL}, {0x1, GL_ADD}});
    FixedMaterial twosided(0x18, {});
    // The vertex lists lead to different blend counts: no matrix index, one index, three indices
    // with two weights, and four indices with three weights.
    GLVertexList rigid(NNE_VTXTYPE_POSITION | NNE_VTXTYPE_NORMAL,
                       {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_NORMAL, 3}});
    GLVertexList skin1(NNE_VTXTYPE_POSITION | NNE_VTXTYPE_MTXIDX,
                       {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_MTXIDX, 1}});
    GLVertexList skin3(NNE_VTXTYPE_POSITION | NNE_VTXTYPE_MTXIDX | NNE_VTXTYPE_WEIGHT,
                       {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_WEIGHT, 2}, {NNE_VTXTYPE_MTXIDX, 3}});
    GLVertexList skin4(NNE_VTXTYPE_POSITION | NNE_VTXTYPE_MTXIDX | NNE_VTXTYPE_WEIGHT,
                       {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_WEIGHT, 3}, {NNE_VTXTYPE_MTXIDX, 4}});
    const NNS_MATERIALPTR* materials[] = {&plain.ptr, &based.ptr, &decals.ptr, &rich.ptr,
                                          &users.ptr, &unlit.ptr, &fixed.ptr, &twosided.ptr};
    const uint64_t shader = NNE_DRAWOBJ_FLAG_SHADER;
    // Each row pairs a vertex list with draw flags. The second row asks for two parallel and one
    // point fragment light, two shadow maps and all user samplers; the last sets light and shadow
    // bits without the shader flag.
    const struct {
        const NNS_VTXLISTPTR* vtx;
        uint64_t flags;
    } draws[] = {
        {&rigid.ptr, 0},
        {&skin3.ptr, shader | kFragParallel2 | kFragPoint1 | kShadow2 | kAllUserSamplers | (2ull << 34)},
        {&skin1.ptr, shader | kShadow1 | NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR},
        {&skin4.ptr, shader | (1ull << 16) | (3ull << 18) | NNE_DRAWOBJ_FLAG_NO_SPECULAR},
        {&rigid.ptr, kFragParallel2 | kShadow1},
    };
    // Eight materials times five draws give 40 registrations, and one more follows. Different
    // draws may lead to the same name, so the number of names is only checked against a lower
    // limit.
    for (const NNS_MATERIALPTR* m : materials) {
        for (const auto& d : draws)
            ASSERT_GE(regist(*m, d.vtx, d.flags), 0);
    }
    ASSERT_GE(regist(plain.ptr, &rigid.ptr, NNE_DRAWOBJ_FLAG_NO_TEXTURE | NNE_DRAWOBJ_FLAG_NO_LIGHTING), 0);
    const int registered = nnGetCurrentShaderProfileNumberGL();
    ASSERT_GT(registered, 30);

    build();

    int built = -1;
    int reg = -1;
    EXPECT_EQ(0, nnaGetShaderBuildNum(&built, &reg));
    // The build finished every registered name instead of stopping at a failing one.
    EXPECT_EQ(registered, built);
    EXPECT_EQ(nullptr, nnGetErrorVertexShaderSourceGL());
    EXPECT_EQ(nullptr, nnGetErrorFragmentShaderSourceGL());
    EXPECT_EQ(0u, nnGetErrorShaderProgramObjectGL());
    std::set<uint32_t> programs;
    for (int i = 0; i < built; ++i) {
        const NNS_SHADER_MANAGER& e = nngpShaderManager[i];
        EXPECT_EQ(NNE_SHADER_KIND_GLSL, e.kind) << i;
        EXPECT_NE(0u, e.program) << i;
        programs.insert(e.program);
        GLint linked = 0;
        glGetObjectParameterivARB(e.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_EQ(1, linked) << i;
        if (i > 0) {
            // A result strictly below zero means that the search table ascends and holds no name
            // twice.
            EXPECT_LT(nnCompareShaderName(&nngpShaderManagerSearchTable[i - 1], &nngpShaderManagerSearchTable[i]), 0);
        }
    }
    // A fallback would share a program: every name got its own.
    EXPECT_EQ(static_cast<size_t>(built), programs.size());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// These values index the configuration array, so a further configuration also needs a further
// value here.
INSTANTIATE_TEST_SUITE_P(Configs, ShaderBuildConfigs, ::testing::Values(0, 1, 2));

// Two lit profiles made here differ only in shadow map count and parallel fragment lights, the two
// properties that the fallback reduces.
NNS_SHADER_PROFILE litProfile(int shadow, int frag_parallel)
{
    NNS_SHADER_PROFILE p = {};
    p.lighting = 1;
    p.specular = 1;  // keeps it apart from the default profiles
    p.texBase = 1;
    p.shadow = shadow;
    p.fragParallelLights = frag_parallel;
    return p;
}

// One fallback scenario: which preprocessor condition breaks the shader, which simpler profiles
// already exist, and which of them the failing profile should share.
struct FallbackCase {
    // Placed behind #if in the vertex text. It must hold for the failing profile and be false for
    // every profile in before, or the build would already stop there.
    const char* fails_when;
    std::vector<NNS_SHADER_PROFILE> before;  // registered and built ahead of the failing one
    int shares_with;                          // index into before, -1: the build stops
};

class ShaderFallback : public ShaderGL, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ShaderFallback, FailingProfileTakesTheFirstBuiltReducedProfile)
{
    const FallbackCase& c = GetParam();
    NNS_SHADER_CONFIG config = fullConfig();
    configure(config);
    // Names are built in the order of registration, so the candidates must be registered before
    // the profile that fails.
    for (const NNS_SHADER_PROFILE& p : c.before)
        nnRegistShaderProfileGL(&p);
    const NNS_SHADER_PROFILE failing = litProfile(2, 1);
    const int failing_index = nnRegistShaderProfileGL(&failing);
    // The library puts its option defines in front of this text, so the condition can test them,
    // and #error turns a match into a compile failure.
    const std::string vert = std::string("#if ") + c.fails_when + "\n#error profile not supported here\n#endif\n" + vert_;
    build(vert, frag_);

    if (c.shares_with < 0) {
        // Every name ahead of the failing one was built, so the count of built names equals its
        // index.
        EXPECT_EQ(failing_index, nngBuildShaderCurrentNum);
        EXPECT_EQ(work_.data(), nnGetErrorVertexShaderSourceGL());
        // The vertex text starts 3000 bytes into the work buffer, and one more byte separates it
        // from the fragment source. A vertex text of 10000 bytes would put the fragment source at
        // offset 13001.
        EXPECT_EQ(work_.data() + vert.size() + 3001, nnGetErrorFragmentShaderSourceGL());
        EXPECT_EQ(0u, nnGetErrorVertexShaderObjectGL());
        // No shader object is kept after the failure, so the message is obtained by compiling the
        // reported source again.
        const std::string log = compileLog(GL_VERTEX_SHADER_ARB, nnGetErrorVertexShaderSourceGL());
        EXPECT_NE(std::string::npos, log.find("profile not supported here")) << log;
        EXPECT_EQ(nullptr, entryOf(failing));
        return;
    }
    EXPECT_EQ(nngShaderCurrentNum, nngBuildShaderCurrentNum);
    EXPECT_EQ(nullptr, nnGetErrorVertexShaderSourceGL());
    const NNS_SHADER_MANAGER* e = entryOf(failing);
    const NNS_SHADER_MANAGER* shared = entryOf(c.before[static_cast<size_t>(c.shares_with)]);
    // Asserted, not just expected, because both pointers are read below.
    ASSERT_NE(nullptr, e);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(NNE_SHADER_KIND_GLSL, e->kind);
    EXPECT_EQ(shared->program, e->program);
    // Release deletes the shared program once.
    nnReleaseShaderGL();
    // Deleting a program name that no longer exists raises a GL error, so a second deletion for
    // the sharing entry would show here.
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_EQ(0, nngBuildShaderCurrentNum);
}

// The first case loses only the second shadow map. In the second the profile without shadows wins
// over the one that also lacks fragment lights, although that one was registered first. The third
// has to drop both, and the fourth has no candidate and stops.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderFallback,
    ::testing::Values(FallbackCase{"NNGLD_OPT_TEX_SHADOW2 >= 0", {litProfile(1, 1), litProfile(0, 1)}, 0},
                      FallbackCase{"NNGLD_OPT_TEX_SHADOW >= 0", {litProfile(0, 0), litProfile(0, 1)}, 1},
                      FallbackCase{"NNGLD_OPT_TEX_SHADOW >= 0 || NNGLD_OPT_FRAG_LIGHTING", {litProfile(0, 0)}, 0},
                      FallbackCase{"NNGLD_OPT_TEX_SHADOW >= 0 || NNGLD_OPT_FRAG_LIGHTING", {}, -1}));

TEST_F(ShaderGL, BrokenTextStopsTheBuildAndItsSourceGivesTheCompilerLog)
{
    configure(basicConfig());
    const std::string broken = "void main() { gl_Position = undefined_thing; }\n";
    build(broken, frag_);
    EXPECT_EQ(0, nngBuildShaderCurrentNum);
    // The configuration alone registers six default names. The broken text fails on the first, so
    // none is built.
    EXPECT_EQ(6, nngShaderCurrentNum);
    ASSERT_EQ(work_.data(), nnGetErrorVertexShaderSourceGL());
    const std::string source = nnGetErrorVertexShaderSourceGL();
    // The reported source is what the compiler saw, with the generated defines starting at its
    // first character.
    EXPECT_EQ(0u, source.find("#define NNGLD_PROF_NORMALIZE_VTX_NORMAL (0)\n"));
    EXPECT_NE(std::string::npos, source.find(broken));
    const std::string log = compileLog(GL_VERTEX_SHADER_ARB, source.c_str());
    EXPECT_NE(std::string::npos, log.find("undefined_thing")) << log;
    EXPECT_EQ(0u, nnGetErrorVertexShaderObjectGL());
    EXPECT_EQ(0u, nnGetErrorFragmentShaderObjectGL());

    // A good build afterwards finishes every name and clears the sources.
    build();
    // The names stay registered after a failed build, so a second build with good texts completes
    // them all.
    EXPECT_EQ(6, nngBuildShaderCurrentNum);
    EXPECT_EQ(nullptr, nnGetErrorVertexShaderSourceGL());
}

TEST_F(ShaderGL, PresetTextsAreBuiltOneNamePerCall)
{
    configure(basicConfig());
    // The preset buffer has the same size as a work buffer, because the builds below use it in
    // place of one and pass null texts with zero lengths.
    std::vector<char> preset(static_cast<size_t>(nnCalcBuildShaderWorkBufferSizeGL(
        static_cast<int>(vert_.size()), static_cast<int>(frag_.size()))));
    nnaSetShaderSource(preset.data(), vert_.data(), frag_.data(), static_cast<int>(vert_.size()),
                       static_cast<int>(frag_.size()));
    ASSERT_EQ(1, nnaIsSetShaderSource());
    // Each call builds the next unbuilt name: the count goes from 0 to 1 to 2, and nnBuildShaderGL
    // then finishes the other four.
    EXPECT_EQ(0, nnBuild1ShaderGL(nullptr, nullptr, 0, nullptr, 0));
    EXPECT_EQ(1, nngBuildShaderCurrentNum);
    EXPECT_EQ(6, nngShaderCurrentNum);
    EXPECT_EQ(5, nnGetUnbuildShaderProfileNumberGL());
    EXPECT_EQ(0, nnBuild1ShaderGL(nullptr, nullptr, 0, nullptr, 0));
    EXPECT_EQ(2, nngBuildShaderCurrentNum);
    EXPECT_EQ(0, nnBuildShaderGL(nullptr, nullptr, 0, nullptr, 0));
    EXPECT_EQ(6, nngBuildShaderCurrentNum);
    // The first 3000 bytes are room for the defines of each name, and the text behind them is
    // still intact after six builds.
    EXPECT_EQ(0, std::memcmp(preset.data() + 3000, vert_.data(), vert_.size()));
}

TEST_F(ShaderGL, ReleaseDeletesProgramsAndClearingAllowsARebuild)
{
    configure(basicConfig());
    build();
    ASSERT_EQ(6, nngBuildShaderCurrentNum);
    std::vector<GLhandleARB> programs;
    // The program names are copied now, because the release resets the table's built count and the
    // entries can no longer be relied on.
    for (int i = 0; i < 6; ++i)
        programs.push_back(nngpShaderManager[i].program);
    nnReleaseShaderGL();
    EXPECT_EQ(0, nngBuildShaderCurrentNum);
    for (GLhandleARB p : programs)
        EXPECT_FALSE(glIsProgram(p));
    nnClearShaderProfilesGL();
    // Clearing drops the profiles but registers the six default names again, so a build has work
    // to do at once.
    EXPECT_EQ(6, nngShaderCurrentNum);
    build();
    EXPECT_EQ(6, nngBuildShaderCurrentNum);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// A standard-shader material with eight coordinate textures and a dual-
// paraboloid map, drawn with shaders, two shadow maps, two user samplers and
// a user profile; lights and controls set to recognisable values.
class ShaderBindGL : public ShaderGL {
protected:
    void SetUp() override
    {
        ShaderGL::SetUp();
        configure(fullConfig());
        // Bits 58 and 62 request the 2D and the cube user sampler that the binding test expects on
        // units 11 and 12, and 1 << 16 requests one parallel fragment light.
        flags_ = NNE_DRAWOBJ_FLAG_SHADER | kShadow2 | (1ull << 58) | (1ull << 62) | (1ull << 16) | (3ull << 34);
        // The three counts differ, so a count sent to the wrong uniform is noticed. The values in
        // the loop below differ per index for the same reason.
        nngNumParallelLight = 2;
        nngNumPointLight = 3;
        nngNumSpotLight = 1;
        for (int i = 0; i < 4; ++i) {
            nngPointLightFallOffEnd[i] = 10.0f + i;
            nngPointLightFallOffScale[i] = 0.5f + i;
            nngSpotLightFallOffEnd[i] = 20.0f + i;
            nngSpotLightFallOffScale[i] = 0.25f + i;
            nngSpotLightAngleScale[i] = -2.0f - i;
        }
        const NNS_MTX44 id = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        nnSetMaterialControlShadowMapGL(0, 0, &id, 0.1f, 0.2f, 0.3f);
        nnSetMaterialControlShadowMapGL(1, 0, &id, 0.4f, 0.5f, 0.6f);
        // Only the upper 3 by 3 part should reach the shader. The 9s fill the elements that must
        // be left out, so a wrong stride would bring one into the result.
        const NNS_MTX44 dp = {{0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 1, 9, 9, 9, 9, 1}};
        nnSetDualParaboloidMatrixGL(&dp);
        // Uniform i becomes (i, 2i, 3i, 4i), so uniform 2 is (2, 4, 6, 8).
        for (int i = 0; i < 8; ++i)
            nnSetUserUniformGL(i, 1.0f * i, 2.0f * i, 3.0f * i, 4.0f * i);
        std::memset(&state_, 0, sizeof(state_));
        state_.material_index = 0;
        // No material has index -1, so the first bind counts as a change of material and sends the
        // material's values.
        state_.prev_material_index = -1;
        state_.material = &material_.ptr;
        state_.vtxlist = &rigid_.ptr;
        state_.drawflag = flags_;
    }
    void TearDown() override
    {
        // These controls are library globals that would outlive the fixture, so they return to
        // neutral values before the base class releases the shaders.
        nnSetMaterialControlShadowMapGL(0, 0, nullptr, 0, 0, 0);
        nnSetMaterialControlShadowMapGL(1, 0, nullptr, 0, 0, 0);
        const NNS_MTX44 id = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        nnSetDualParaboloidMatrixGL(&id);
        std::memset(nngUserUniform, 0, sizeof(nngUserUniform));
        ShaderGL::TearDown();
    }
    // Reads the material and vertex list from state_, so a test that swaps either has to do so
    // before calling this.
    NNS_SHADER_PROFILE profile(uint64_t flags)
    {
        NNS_SHADER_PROFILE p;
        nnSetupShaderProfile(&p, state_.material, state_.vtxlist, static_cast<uint32_t>(flags),
                             static_cast<uint32_t>(flags >> 32));
        return p;
    }
    // Gives -1 for a uniform that the linked program does not use, even if the source declares it.
    GLint loc(const char* name) { return glGetUniformLocationARB(currentProgram(), name); }
    int getInt(const char* name)
    {
        // Reading a missing uniform leaves the variable untouched, so this start value makes the
        // comparison fail, where a zero could pass by chance.
        GLint v = -12345;
        glGetUniformivARB(currentProgram(), loc(name), &v);
        return v;
    }
    float getFloat(const char* name)
    {
        // Room for 16 floats, as GL writes every component of the uniform, up to a whole 4 by 4
        // matrix, however few the caller wants.
        GLfloat v[16] = {-12345.0f};
        glGetUniformfvARB(currentProgram(), loc(name), v);
        return v[0];
    }
    std::vector<float> getFloats(const char* name, int n)
    {
        std::vector<float> v(16, -12345.0f);
        glGetUniformfvARB(currentProgram(), loc(name), v.data());
        v.resize(static_cast<size_t>(n));
        return v;
    }

    // The third number is the texture's level, different for each entry so that a mix-up shows.
    // The position in the list becomes the texture unit in the sampler checks.
    StdMaterial material_{0, {{NNE_TEXKIND_NORMAL, 0, 0.9f},
                              {NNE_TEXKIND_BASE, 1, 0.25f},
                              {NNE_TEXKIND_DECAL, 2, 0.5f},
                              {NNE_TEXKIND_DECAL2, 3, 0.75f},
                              {NNE_TEXKIND_SPECULAR, 0, 0.8f},
                              {NNE_TEXKIND_SHININESS, 1, 0.125f},
                              {NNE_TEXKIND_DUALPARABOLOID, 0, 0.625f},
                              {NNE_TEXKIND_ADD, -1, 0.375f},
                              {NNE_TEXKIND_USER1, -2, 0.875f}},
                          0x200};
    GLVertexList rigid_{NNE_VTXTYPE_POSITION | NNE_VTXTYPE_NORMAL,
                        {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_NORMAL, 3}}};
    uint64_t flags_ = 0;
    NNS_DRAWCALLBACK_VAL state_;
};

TEST_F(ShaderBindGL, BindingSendsEveryProgramAndMaterialValue)
{
    const NNS_SHADER_PROFILE p = profile(flags_);
    ASSERT_GE(nnRegistShaderProfileGL(&p), 0);
    build();
    const NNS_SHADER_MANAGER* e = entryOf(p);
    ASSERT_NE(nullptr, e);

    nnBindShaderGL(&state_);
    // Asserted because every uniform below is read from the current program.
    ASSERT_EQ(e, nngCurrentShaderManager);
    ASSERT_EQ(e->program, currentProgram());
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));

    EXPECT_EQ(2, getInt("nngluNumParallelLight"));
    EXPECT_EQ(3, getInt("nngluNumPointLight"));
    EXPECT_EQ(1, getInt("nngluNumSpotLight"));
    // Index 2 was set to 10 + 2, and the scale at index 1 on the next line to 0.5 + 1.
    EXPECT_FLOAT_EQ(12.0f, getFloat("nngluPointLightFallOffEnd[2]"));
    EXPECT_FLOAT_EQ(1.5f, getFloat("nngluPointLightFallOffScale[1]"));
    EXPECT_FLOAT_EQ(20.0f, getFloat("nngluSpotLightFallOffEnd[0]"));
    EXPECT_FLOAT_EQ(0.25f, getFloat("nngluSpotLightFallOffScale[0]"));
    EXPECT_FLOAT_EQ(-2.0f, getFloat("nngluSpotLightAngleScale[0]"));

    // The nine material textures take units 0 to 8 in list order, followed by the two shadow maps
    // on 9 and 10 and the user samplers on 11 and 12.
    const struct {
        const char* name;
        int unit;
    } samplers[] = {{"nngltexNormal", 0},   {"nngltexBase", 1},      {"nngltexDecal", 2},
                    {"nngltexDecal2", 3},   {"nngltexSpecular", 4},  {"nngltexShininess", 5},
                    {"nngltexDualParaboloid", 6}, {"nngltexAdd", 7}, {"nngltexUser1", 8},
                    {"nngltexShadow", 9},   {"nngltexShadow2", 10},  {"nngltexUserSampler2D1", 11},
                    {"nngltexUserSamplerCube1", 12}};
    for (const auto& s : samplers) {
        ASSERT_NE(-1, loc(s.name)) << s.name;
        EXPECT_EQ(s.unit, getInt(s.name)) << s.name;
    }
    const struct {
        const char* name;
        float level;
    } levels[] = {{"nngluTexBaseAlpha", 0.25f},      {"nngluTexDecalAlpha", 0.5f},
                  {"nngluTexDecal2Alpha", 0.75f},    {"nngluTexShininessLevel", 0.125f},
                  {"nngluTexDualParaboloidLevel", 0.625f}, {"nngluTexAddLevel", 0.375f},
                  {"nngluTexUser1Param", 0.875f}};
    for (const auto& l : levels) {
        ASSERT_NE(-1, loc(l.name)) << l.name;
        EXPECT_FLOAT_EQ(l.level, getFloat(l.name)) << l.name;
    }
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f}), getFloats("nngluTexShadowColor", 3));
    EXPECT_EQ((std::vector<float>{0.4f, 0.5f, 0.6f}), getFloats("nngluTexShadow2Color", 3));
    // The columns of the matrix without their fourth elements, so none of the 9s appears.
    EXPECT_EQ((std::vector<float>{0, 1, 0, -1, 0, 0, 0, 0, 1}), getFloats("nngluDualParaboloidMatrix", 9));
    EXPECT_EQ((std::vector<float>{2, 4, 6, 8}), getFloats("nngluUserUniform[2]", 4));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), getFloats("nngluUserUniform[0]", 4));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ShaderBindGL, ValuesAreSentOncePerNameAndPerMaterial)
{
    const NNS_SHADER_PROFILE p = profile(flags_);
    nnRegistShaderProfileGL(&p);
    build();
    nnBindShaderGL(&state_);
    ASSERT_EQ(entryOf(p), nngCurrentShaderManager);
    // Both uniforms are overwritten behind the library's back. A value that survives a bind proves
    // that the library did not send it again.
    glUniform1iARB(loc("nngluNumParallelLight"), 7);
    glUniform1fARB(loc("nngluTexBaseAlpha"), 9.0f);

    state_.prev_material_index = 0;  // the same material again
    nnBindShaderGL(&state_);
    EXPECT_EQ(7, getInt("nngluNumParallelLight"));
    EXPECT_FLOAT_EQ(9.0f, getFloat("nngluTexBaseAlpha"));

    state_.material_index = 1;  // another material of the same profile
    nnBindShaderGL(&state_);
    // The program has not changed, so the light count stays at 7, while the new material index
    // brings the base alpha back to 0.25.
    EXPECT_EQ(7, getInt("nngluNumParallelLight"));
    EXPECT_FLOAT_EQ(0.25f, getFloat("nngluTexBaseAlpha"));

    glUniform1fARB(loc("nngluTexBaseAlpha"), 9.0f);
    state_.prev_material_index = 1;
    // Both indices are 1 now, so only the reset flag can cause the material values to be sent.
    state_.reset = 1;
    nnBindShaderGL(&state_);
    EXPECT_FLOAT_EQ(0.25f, getFloat("nngluTexBaseAlpha"));
}

TEST_F(ShaderBindGL, FragmentLightsAreCutToTheLightsSwitchedOn)
{
    // The draw asks for two point and two parallel fragment lights, but only one parallel light is
    // on. The bind should therefore look for a profile with 0 and 1, which is the one registered
    // by hand below.
    state_.drawflag = (2ull << 18) | (2ull << 16);
    nngNumPointLight = 0;
    nngNumParallelLight = 1;
    NNS_SHADER_PROFILE reduced = profile(state_.drawflag);
    reduced.fragPointLights = 0;
    reduced.fragParallelLights = 1;
    nnRegistShaderProfileGL(&reduced);
    build();
    nnBindShaderGL(&state_);
    EXPECT_EQ(entryOf(reduced), nngCurrentShaderManager);
    EXPECT_TRUE(nntest::sameName(nnGetShaderNameGL(&reduced), nngPreShaderName));
}

TEST_F(ShaderBindGL, UnbuiltNameBindsTheFixedShaderAndIsRegisteredOnce)
{
    // Only the default names are built here, so the profile of state_ is unknown to the first
    // bind.
    build();
    nnaSetShaderNameAutoRegist(1);
    const int before = nngShaderCurrentNum;
    nnBindShaderGL(&state_);
    // Automatic registration adds the missing name during the bind, but drawing uses the fixed
    // shader until a build has run.
    EXPECT_EQ(before + 1, nngShaderCurrentNum);
    EXPECT_EQ(entryOf(nngFixedShaderProfile)->program, currentProgram());
    const NNS_SHADER_NAME ones = {{~0u, ~0u, ~0u, ~0u}};
    // The remembered name is all ones and not the requested one, so the substitute is not mistaken
    // for the real program, and the bind after the build still finds it.
    EXPECT_TRUE(nntest::sameName(ones, nngPreShaderName));
    nnBindShaderGL(&state_);
    EXPECT_EQ(before + 1, nngShaderCurrentNum);
    EXPECT_EQ(1, nnGetUnbuildShaderProfileNumberGL());
    build();
    nnBindShaderGL(&state_);
    EXPECT_EQ(entryOf(profile(flags_))->program, currentProgram());
}

TEST_F(ShaderBindGL, StandardBindsSelectTheDefaultProfiles)
{
    build();
    NNS_SHADER_PROFILE p;
    nnMakePrimitive3DShaderProfile(&p, 1, 1, 1);
    EXPECT_EQ(-1, p.texCoord[0]);
    nnBindPrimitive3DShaderGL(1, 1, 1);
    ASSERT_EQ(entryOf(p), nngCurrentShaderManager);
    EXPECT_EQ(entryOf(p)->program, currentProgram());
    // The standard binds send the light counts too; 2 is the count set in SetUp.
    EXPECT_EQ(2, getInt("nngluNumParallelLight"));
    EXPECT_EQ(0, getInt("nngltexBase"));
    EXPECT_FLOAT_EQ(1.0f, getFloat("nngluTexBaseAlpha"));

    nnBindPrintShaderGL();
    EXPECT_EQ(entryOf(nngPrintShaderProfile)->program, currentProgram());
    EXPECT_FLOAT_EQ(1.0f, getFloat("nngluTexBaseAlpha"));
    nnBindPrimitive2DShaderGL(0);
    EXPECT_EQ(entryOf(nngFixedShaderProfile)->program, currentProgram());
    nnBindFixedShaderGL();
    EXPECT_EQ(entryOf(nngFixedShaderProfile), nngCurrentShaderManager);

    nnReleaseShaderGL();
    // With every program released there is nothing to select, so the bind must end in
    // fixed-function drawing with neither kind of program active.
    nnBindFixedShaderGL();
    EXPECT_EQ(0u, currentProgram());
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

TEST_F(ShaderBindGL, PaletteMatricesAndTheirNormalMatricesReachTheProgram)
{
    GLVertexList skin(NNE_VTXTYPE_POSITION | NNE_VTXTYPE_MTXIDX | NNE_VTXTYPE_WEIGHT,
                      {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_WEIGHT, 2}, {NNE_VTXTYPE_MTXIDX, 3}});
    state_.vtxlist = &skin.ptr;
    const NNS_SHADER_PROFILE p = profile(flags_);
    // Three matrix indices per vertex give a blend of three, which is why three palette slots are
    // filled below.
    ASSERT_EQ(3, p.vertexBlend);
    nnRegistShaderProfileGL(&p);
    build();
    nnBindShaderGL(&state_);
    ASSERT_EQ(entryOf(p), nngCurrentShaderManager);
    const NNS_MTX44 m[3] = {
        {{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1}},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // singular
        {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
    };
    // Slot i receives m[indices[i]]: slot 0 gets m[2], slot 1 gets m[0] and slot 2 gets the
    // singular m[1].
    const uint16_t indices[3] = {2, 0, 1};
    nnPutShaderUniformMatrices(m, indices, 3);
    const std::vector<float> m2(m[2].m, m[2].m + 16);
    EXPECT_EQ(m2, getFloats("nngluPositionMatrix[0]", 16));
    // The normal matrix is the inverse transpose of the upper 3 by 3 part, so scales of 2, 4 and
    // 0.5 become 0.5, 0.25 and 2.
    EXPECT_EQ((std::vector<float>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 2}), getFloats("nngluNormalMatrix[1]", 9));
    // A singular matrix has no inverse, and its normal matrix is sent as zeros.
    EXPECT_EQ((std::vector<float>(9, 0.0f)), getFloats("nngluNormalMatrix[2]", 9));
    EXPECT_EQ((std::vector<float>{0, 1, 0, -1, 0, 0, 0, 0, 1}), getFloats("nngluNormalMatrix[0]", 9));
}

TEST_F(ShaderBindGL, ShaderDebugColourFollowsTheBuiltName)
{
    NNS_SUBOBJ sub = {};
    NNS_MESHSET ms = {};
    NNS_OBJECT object = {};
    ms.vtxlist_index = 0;
    sub.meshset_count = 1;
    sub.meshsets = &ms;
    object.subobj_count = 1;
    object.subobjs = &sub;
    object.vtxlist_count = 1;
    object.vtxlists = &rigid_.ptr;
    state_.object = &object;
    // The profile below is made from flags_ without these extra bits, so the test also shows that
    // they do not change the shader's name.
    state_.drawflag = flags_ | (7ull << 12);
    const NNS_SHADER_PROFILE p = profile(flags_);
    nnRegistShaderProfileGL(&p);
    build();
    const NNS_SHADER_NAME n = nnGetShaderNameGL(&p);
    // The library's own colour function supplies the expected value for this name, read back from
    // GL's current colour.
    nnSetDivColorRandomA(4, n.name);
    GLfloat expected[4];
    glGetFloatv(GL_CURRENT_COLOR, expected);
    // Overwrites the expected colour, so that a call which sets nothing cannot pass.
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    nnPutColorShader(&state_);
    GLfloat got[4];
    glGetFloatv(GL_CURRENT_COLOR, got);
    EXPECT_EQ(0, std::memcmp(expected, got, sizeof(got)));

    state_.drawflag |= 1ull << 11;  // no textures: a name that is not built
    nnPutColorShader(&state_);
    glGetFloatv(GL_CURRENT_COLOR, got);
    EXPECT_EQ(0, std::memcmp(nngColorBlack, got, sizeof(got)));
}

// Compiles an ARB assembly program and leaves it bound to the target. GL reports error position -1
// for accepted text; a failure is recorded, but the name is returned anyway.
GLuint loadProgram(GLenum target, const char* text)
{
    GLuint id = 0;
    glGenProgramsARB(1, &id);
    glBindProgramARB(target, id);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    GLint error_pos = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &error_pos);
    EXPECT_EQ(-1, error_pos) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    return id;
}

// The position-invariant option leaves the vertex transform to GL, so this program writes only a
// colour.
const char kVertexProgram[] =
    "!!ARBvp1.0\n"
    "OPTION ARB_position_invariant;\n"
    "PARAM counts = program.local[0];\n"
    "MOV result.color, counts;\n"
    "END\n";
const char kFragmentProgram[] =
    "!!ARBfp1.0\n"
    "PARAM base = program.local[8];\n"
    "MUL result.color, fragment.color, base.x;\n"
    "END\n";

TEST_F(ShaderBindGL, AssemblyProgramsRegisterAndReceiveLocalParameters)
{
    build();
    const int built = nngBuildShaderCurrentNum;
    const int registered = nngShaderCurrentNum;
    // The program objects are passed on to the library, which deletes them when they are replaced
    // or released; the test never deletes them.
    const NNS_SHADER_COMPILED compiled = {NNE_SHADER_KIND_ASM, 0, loadProgram(GL_VERTEX_PROGRAM_ARB, kVertexProgram),
                                          loadProgram(GL_FRAGMENT_PROGRAM_ARB, kFragmentProgram)};
    const NNS_SHADER_PROFILE p = profile(flags_);
    nnRegistCompiledShaderProfileGL(&compiled, &p);
    // Both counts rise by one, as a precompiled profile needs no build.
    EXPECT_EQ(registered + 1, nngShaderCurrentNum);
    EXPECT_EQ(built + 1, nngBuildShaderCurrentNum);
    const NNS_SHADER_MANAGER* e = entryOf(p);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(NNE_SHADER_KIND_ASM, e->kind);

    nnBindShaderGL(&state_);
    ASSERT_EQ(e, nngCurrentShaderManager);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // A GLSL program in use would take precedence over the enabled assembly programs.
    EXPECT_EQ(0u, currentProgram());
    GLint bound = 0;
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(static_cast<GLint>(compiled.vertex_program), bound);

    auto local = [](GLenum target, int index) {
        std::vector<float> v(4, -1.0f);
        glGetProgramLocalParameterfvARB(target, static_cast<GLuint>(index), v.data());
        return v;
    };
    const GLenum vp = GL_VERTEX_PROGRAM_ARB;
    const GLenum fp = GL_FRAGMENT_PROGRAM_ARB;
    // Every value has a four-component register, with a scalar in x and zeros behind it. Arrays
    // take consecutive registers, which is why the checks below are written as a base plus an
    // index.
    EXPECT_EQ((std::vector<float>{2, 0, 0, 0}), local(vp, 0));
    EXPECT_EQ((std::vector<float>{3, 0, 0, 0}), local(vp, 1));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), local(vp, 2));
    EXPECT_EQ((std::vector<float>{12, 0, 0, 0}), local(vp, 3 + 2));
    EXPECT_EQ((std::vector<float>{1.5f, 0, 0, 0}), local(vp, 7 + 1));
    EXPECT_EQ((std::vector<float>{-2, 0, 0, 0}), local(vp, 19));
    EXPECT_EQ((std::vector<float>{0.875f, 0, 0, 0}), local(vp, 23));
    // 11 is also the unit on which the GLSL binding test finds the first 2D user sampler.
    EXPECT_EQ((std::vector<float>{11, 0, 0, 0}), local(fp, 1));
    EXPECT_EQ((std::vector<float>{0.25f, 0, 0, 0}), local(fp, 8));
    EXPECT_EQ((std::vector<float>{0.75f, 0, 0, 0}), local(fp, 10));
    EXPECT_EQ((std::vector<float>{0.625f, 0, 0, 0}), local(fp, 13));
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0}), local(fp, 15));
    EXPECT_EQ((std::vector<float>{0.4f, 0.5f, 0.6f, 0}), local(fp, 16));
    EXPECT_EQ((std::vector<float>{0.875f, 0, 0, 0}), local(fp, 17));
    // First column of the dual-paraboloid matrix, with its fourth element 9 replaced by 0; the
    // register checked next holds the third column.
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0}), local(fp, 25));
    EXPECT_EQ((std::vector<float>{0, 0, 1, 0}), local(fp, 27));
    // User uniforms reach both stages, from register 143 in the vertex program and from 28 in the
    // fragment program.
    EXPECT_EQ((std::vector<float>{7, 14, 21, 28}), local(vp, 143 + 7));
    EXPECT_EQ((std::vector<float>{3, 6, 9, 12}), local(fp, 28 + 3));

    const NNS_MTX44 m = {{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1}};
    const uint16_t index = 0;
    nnPutShaderUniformMatrices(&m, &index, 1);
    // The fourth matrix column, the translation, has a register of its own. The next check reads
    // the second column of the normal matrix, where the scale of 4 has become 0.25.
    EXPECT_EQ((std::vector<float>{1, 2, 3, 1}), local(vp, 34));
    EXPECT_EQ((std::vector<float>{0, 0.25f, 0, 0}), local(vp, 96));

    // Registering again for a built name replaces its objects in place.
    const NNS_SHADER_COMPILED again = {NNE_SHADER_KIND_ASM, 0, loadProgram(GL_VERTEX_PROGRAM_ARB, kVertexProgram),
                                       loadProgram(GL_FRAGMENT_PROGRAM_ARB, kFragmentProgram)};
    nnRegistCompiledShaderProfileGL(&again, &p);
    // The count stays the same because the entry is reused; the checks after it show the new
    // objects in place and the old ones deleted.
    EXPECT_EQ(built + 1, nngBuildShaderCurrentNum);
    EXPECT_EQ(again.vertex_program, entryOf(p)->vertex_program);
    EXPECT_FALSE(glIsProgramARB(compiled.vertex_program));
    EXPECT_FALSE(glIsProgramARB(compiled.fragment_program));
    nnReleaseShaderGL();
    EXPECT_FALSE(glIsProgramARB(again.vertex_program));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

}  // namespace
