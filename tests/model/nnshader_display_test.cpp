#include <gtest/gtest.h>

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
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnshader_fixture.h"

namespace {

using nntest::FixedMaterial;
using nntest::GLVertexList;
using nntest::StdMaterial;

constexpr uint64_t kShadow1 = 1ull << 29;
constexpr uint64_t kShadow2 = 2ull << 29;
constexpr uint64_t kFragParallel2 = 2ull << 16;
constexpr uint64_t kFragPoint1 = 1ull << 18;
constexpr uint64_t kAllUserSamplers = 0x3Full << 58;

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
        nnaReleaseShaderSource();
        nnaSetShaderNameAutoRegist(0);
        nngNumParallelLight = 0;
        nngNumPointLight = 0;
        nngNumSpotLight = 0;
    }
    void TearDown() override
    {
        nnReleaseShaderGL();
        nnaReleaseShaderSource();
        glUseProgramObjectARB(0);
    }
    void configure(const NNS_SHADER_CONFIG& config, int max = 64)
    {
        table_.assign(static_cast<size_t>(nnCalcShaderManageBufferSizeGL(max)) / 4, 0);
        nnConfigureShaderGL(&config, table_.data(), max);
    }
    void build(const std::string& vert, const std::string& frag)
    {
        work_.assign(static_cast<size_t>(nnCalcBuildShaderWorkBufferSizeGL(
                         static_cast<int>(vert.size()), static_cast<int>(frag.size()))),
                     0);
        EXPECT_EQ(0, nnBuildShaderGL(work_.data(), vert.data(), static_cast<int>(vert.size()), frag.data(),
                                     static_cast<int>(frag.size())));
    }
    void build() { build(vert_, frag_); }
    int regist(const NNS_MATERIALPTR& m, const NNS_VTXLISTPTR* v, uint64_t flags)
    {
        NNS_SHADER_PROFILE p;
        EXPECT_EQ(0, nnSetupShaderProfile(&p, &m, v, static_cast<uint32_t>(flags),
                                          static_cast<uint32_t>(flags >> 32)));
        return nnRegistShaderProfileGL(&p);
    }
    NNS_SHADER_MANAGER* entryOf(const NNS_SHADER_PROFILE& p)
    {
        const NNS_SHADER_NAME n = nnGetShaderNameGL(&p);
        return nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
    }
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
    static GLhandleARB currentProgram() { return glGetHandleARB(GL_PROGRAM_OBJECT_ARB); }

    testenv::GLContext gl_;
    std::string vert_;
    std::string frag_;
    std::vector<uint32_t> table_;
    std::vector<char> work_;
};

class ShaderBuildConfigs : public ShaderGL, public ::testing::WithParamInterface<int> {};

TEST_P(ShaderBuildConfigs, EveryDerivedProfileCompilesAndLinksWithoutFallback)
{
    const NNS_SHADER_CONFIG configs[3] = {basicConfig(), fullConfig(), altConfig()};
    configure(configs[GetParam()]);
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
            EXPECT_LT(nnCompareShaderName(&nngpShaderManagerSearchTable[i - 1], &nngpShaderManagerSearchTable[i]), 0);
        }
    }
    // A fallback would share a program: every name got its own.
    EXPECT_EQ(static_cast<size_t>(built), programs.size());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

INSTANTIATE_TEST_SUITE_P(Configs, ShaderBuildConfigs, ::testing::Values(0, 1, 2));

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

struct FallbackCase {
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
    for (const NNS_SHADER_PROFILE& p : c.before)
        nnRegistShaderProfileGL(&p);
    const NNS_SHADER_PROFILE failing = litProfile(2, 1);
    const int failing_index = nnRegistShaderProfileGL(&failing);
    const std::string vert = std::string("#if ") + c.fails_when + "\n#error profile not supported here\n#endif\n" + vert_;
    build(vert, frag_);

    if (c.shares_with < 0) {
        EXPECT_EQ(failing_index, nngBuildShaderCurrentNum);
        EXPECT_EQ(work_.data(), nnGetErrorVertexShaderSourceGL());
        EXPECT_EQ(work_.data() + vert.size() + 3001, nnGetErrorFragmentShaderSourceGL());
        EXPECT_EQ(0u, nnGetErrorVertexShaderObjectGL());
        const std::string log = compileLog(GL_VERTEX_SHADER_ARB, nnGetErrorVertexShaderSourceGL());
        EXPECT_NE(std::string::npos, log.find("profile not supported here")) << log;
        EXPECT_EQ(nullptr, entryOf(failing));
        return;
    }
    EXPECT_EQ(nngShaderCurrentNum, nngBuildShaderCurrentNum);
    EXPECT_EQ(nullptr, nnGetErrorVertexShaderSourceGL());
    const NNS_SHADER_MANAGER* e = entryOf(failing);
    const NNS_SHADER_MANAGER* shared = entryOf(c.before[static_cast<size_t>(c.shares_with)]);
    ASSERT_NE(nullptr, e);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(NNE_SHADER_KIND_GLSL, e->kind);
    EXPECT_EQ(shared->program, e->program);
    // Release deletes the shared program once.
    nnReleaseShaderGL();
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_EQ(0, nngBuildShaderCurrentNum);
}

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
    EXPECT_EQ(6, nngShaderCurrentNum);
    ASSERT_EQ(work_.data(), nnGetErrorVertexShaderSourceGL());
    const std::string source = nnGetErrorVertexShaderSourceGL();
    EXPECT_EQ(0u, source.find("#define NNGLD_PROF_NORMALIZE_VTX_NORMAL (0)\n"));
    EXPECT_NE(std::string::npos, source.find(broken));
    const std::string log = compileLog(GL_VERTEX_SHADER_ARB, source.c_str());
    EXPECT_NE(std::string::npos, log.find("undefined_thing")) << log;
    EXPECT_EQ(0u, nnGetErrorVertexShaderObjectGL());
    EXPECT_EQ(0u, nnGetErrorFragmentShaderObjectGL());

    // A good build afterwards finishes every name and clears the sources.
    build();
    EXPECT_EQ(6, nngBuildShaderCurrentNum);
    EXPECT_EQ(nullptr, nnGetErrorVertexShaderSourceGL());
}

TEST_F(ShaderGL, PresetTextsAreBuiltOneNamePerCall)
{
    configure(basicConfig());
    std::vector<char> preset(static_cast<size_t>(nnCalcBuildShaderWorkBufferSizeGL(
        static_cast<int>(vert_.size()), static_cast<int>(frag_.size()))));
    nnaSetShaderSource(preset.data(), vert_.data(), frag_.data(), static_cast<int>(vert_.size()),
                       static_cast<int>(frag_.size()));
    ASSERT_EQ(1, nnaIsSetShaderSource());
    EXPECT_EQ(0, nnBuild1ShaderGL(nullptr, nullptr, 0, nullptr, 0));
    EXPECT_EQ(1, nngBuildShaderCurrentNum);
    EXPECT_EQ(6, nngShaderCurrentNum);
    EXPECT_EQ(5, nnGetUnbuildShaderProfileNumberGL());
    EXPECT_EQ(0, nnBuild1ShaderGL(nullptr, nullptr, 0, nullptr, 0));
    EXPECT_EQ(2, nngBuildShaderCurrentNum);
    EXPECT_EQ(0, nnBuildShaderGL(nullptr, nullptr, 0, nullptr, 0));
    EXPECT_EQ(6, nngBuildShaderCurrentNum);
    EXPECT_EQ(0, std::memcmp(preset.data() + 3000, vert_.data(), vert_.size()));
}

TEST_F(ShaderGL, ReleaseDeletesProgramsAndClearingAllowsARebuild)
{
    configure(basicConfig());
    build();
    ASSERT_EQ(6, nngBuildShaderCurrentNum);
    std::vector<GLhandleARB> programs;
    for (int i = 0; i < 6; ++i)
        programs.push_back(nngpShaderManager[i].program);
    nnReleaseShaderGL();
    EXPECT_EQ(0, nngBuildShaderCurrentNum);
    for (GLhandleARB p : programs)
        EXPECT_FALSE(glIsProgram(p));
    nnClearShaderProfilesGL();
    EXPECT_EQ(6, nngShaderCurrentNum);
    build();
    EXPECT_EQ(6, nngBuildShaderCurrentNum);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

}  // namespace
