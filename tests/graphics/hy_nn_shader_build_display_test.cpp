/*
 * Runs the standard shader builder against a real GL context. Registering a model adds shader
 * profiles to a pending list, and a build call turns pending profiles into programs: all at once,
 * or one per frame step. Programs come from GLSL source, from cached assembly files, or from an
 * external compiler, depending on global switches. The order is fixed: configure, name the
 * folders, load the source, register models, then build. TearDown() releases the sources and
 * shaders and resets the build switches for the next test.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_nn_shader_manager.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "system/iz_error.h"
#include "tests/common/gl_context.h"
#include "tests/common/test_env.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/model/nnshader_fixture.h"

namespace {

const NNS_VEC3 ONE = {1, 1, 1};

// The smallest programs that still draw something: they pass position and colour through, which is
// enough for the driver to accept them.
const char* const VERTEX_PROGRAM = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
const char* const FRAGMENT_PROGRAM = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";

class ShaderBuildTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        NNS_SCREEN_CONFIG screen = {64, 64};
        nnConfigureSystemGL(&screen);
        ASSERT_TRUE(nntest::readStdShaderText("nnstdshader.vert", &vert_));
        ASSERT_TRUE(nntest::readStdShaderText("nnstdshader.frag", &frag_));
        NNS_SHADER_CONFIG config;
        nnSetUpShaderConfigBasicGL(&config);
        HyNnShaderConfigure(&config, 1024);
        // Configuring already registers some profiles. Their number is kept so that tests can tell
        // them from those a model adds.
        defaults_ = nnGetCurrentShaderProfileNumberGL();
        HyNnSetShaderNameAutoRegist(0);
        // Starts from plain GLSL building with one profile per step; tests that need the cache or
        // the compiler switch it on themselves.
        HyNnSetBuildShaderSynchMode(1);
        HyNnSetUsePreCompiledShader(0);
        HyNnSetBuildShaderCgc(0);
        // Sources and compiled files both go to the temporary folder, so no cache file exists
        // unless a test writes one.
        HyNnSetCgcFileName(dir_.path().c_str(), dir_.path().c_str(), "nnstdshader", ".vert", ".frag");
    }
    void TearDown() override {
        HyNnReleaseStandardShaderSource();
        HyNnShaderRelease();
        HyNnSetBuildShaderSynchMode(0);
        HyNnSetUsePreCompiledShader(0);
        HyNnSetBuildShaderCgc(0);
        glUseProgramObjectARB(0);
    }
    void load(const std::string& vert, const std::string& frag) {
        HyNnLoadStandardShaderSource(vert.data(), unsigned(vert.size()), frag.data(), unsigned(frag.size()));
    }
    // A model of one standard-shader quad.
    void registerModel(uint32_t type) {
        // The wrapper reads this buffer in place, so the fixture keeps it. Growing files_ moves
        // the vectors but not their contents, and earlier wrappers stay valid.
        std::vector<uint32_t>& file = files_.emplace_back();
        hytest::ModelFile f;
        uint32_t chunk = f.beginChunk("NLOB");
        f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, ONE}}, type, true, 0.5f,
                                             {1, 1, 1, 1}, -1, true));
        file = f.build();
        wrappers_.emplace_back(new HyNnObject(file.data(), 0, 4 * file.size()));
        ASSERT_NE(wrappers_.back()->GetObject(), nullptr);
    }
    static int pending() { return nnGetUnbuildShaderProfileNumberGL(); }
    // The cache file of the first pending profile.
    std::string cacheFile(const char* extension, NNS_SHADER_PROFILE* profile) {
        // This only looks at the first pending profile and doesn't take it off the list. Calls for
        // .vert and .frag therefore name the same profile as long as nothing is built in between.
        EXPECT_GT(nnGetUnbuildShaderProfileOneGL(profile), 0);
        NNS_SHADER_NAME n = nnGetShaderNameGL(profile);
        char name[400];
        // The four name words are printed highest first, eight hex digits each: {1, 2, 3, 4}
        // becomes 00000004000000030000000200000001.
        std::snprintf(name, sizeof(name), "%s/nnstdshader_%08x%08x%08x%08x%s", dir_.path().c_str(), n.name[3],
                      n.name[2], n.name[1], n.name[0], extension);
        return name;
    }
    static void write(const std::string& path, const char* text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        // A failure here leaves only this helper; the calling test runs on.
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }

    // Members are destroyed in reverse order: the wrappers go before the files they read, and the
    // context goes last.
    testenv::GLContext gl_;
    testenv::TempDir dir_;
    std::string vert_, frag_;
    int defaults_ = 0;
    std::vector<std::vector<uint32_t>> files_;
    std::vector<std::unique_ptr<HyNnObject>> wrappers_;
};

// Global because the hook is a plain function pointer and has no place for a test's own data.
std::vector<std::pair<uint32_t, uint32_t>> g_pairs;

int recordPair(const NNS_OBJECT* object, uint32_t low, uint32_t high) {
    g_pairs.push_back({low, high});
    // Passes the pair on to the real registration, so the profiles exist and can be built while
    // being recorded.
    return nnRegistObjectShaderProfilesGL(object, low, high);
}

TEST_F(ShaderBuildTest, ModelRegistersEveryPairOfTheDefaultTableAndAllBuild) {
    load(vert_, frag_);
    g_pairs.clear();
    _hyNnSetShaderRegistFunc(&recordPair);
    int before = nnGetCurrentShaderProfileNumberGL();
    registerModel(NNE_OBJTYPE_STDSHADER | 1);
    // Null takes the hook out again, so registrations of later tests aren't recorded.
    _hyNnSetShaderRegistFunc(nullptr);
    ASSERT_EQ(g_pairs.size(), size_t(HY_NN_DEFAULT_SHADER_FLAG_PAIRS));
    const uint32_t lights[6] = {0, 0x10000, 0x20000, 0x40000, 0x50000, 0x60000};
    for (int i = 0; i < 36; i++) {
        // The table runs through three values from bit 29 up, six light settings and two high
        // words: 3 * 6 * 2 = 36. Entry 13 has 13 / 12 = 1, giving 0x20000000, light index 6 % 6 =
        // 0 and, being odd, high word 2.
        uint32_t low = uint32_t(i / 12) << 29 | lights[(i / 2) % 6];
        EXPECT_EQ(g_pairs[i], std::make_pair(low, uint32_t(i % 2 ? 2 : 0))) << i;
    }
    EXPECT_EQ(g_pairs[36], std::make_pair(0x800004C0u, 0x03FDFC00u));
    EXPECT_EQ(g_pairs[37], std::make_pair(0x800004C0u, 0x03FDFC02u));
    EXPECT_GT(nnGetCurrentShaderProfileNumberGL(), before);
    // Nothing has been built yet, so the profiles from configuration are pending too.
    EXPECT_EQ(pending(), nnGetCurrentShaderProfileNumberGL());
    EXPECT_GE(HyNnBuildStandardShader(), 0);
    EXPECT_EQ(pending(), 0);
}

TEST_F(ShaderBuildTest, ModelWithoutStdShaderBitRegistersHighWordsZeroOnly) {
    load(vert_, frag_);
    g_pairs.clear();
    _hyNnSetShaderRegistFunc(&recordPair);
    registerModel(1);
    _hyNnSetShaderRegistFunc(nullptr);
    ASSERT_EQ(g_pairs.size(), size_t(HY_NN_DEFAULT_SHADER_FLAG_PAIRS));
    for (size_t i = 0; i < g_pairs.size(); i++) {
        // Without the standard-shader bit the same number of pairs is registered, but bit 2 is
        // cleared in the high word: entry 37 changes from 0x03FDFC02 to 0x03FDFC00.
        EXPECT_EQ(g_pairs[i].second & 2, 0u) << i;
    }
    EXPECT_EQ(g_pairs[37].second, 0x03FDFC00u);
}

TEST_F(ShaderBuildTest, BrokenFragmentSourcePrintsTheErrorWithTheLogAndClearsTheProfiles) {
    load(vert_, "void main( { this is not a shader");
    registerModel(NNE_OBJTYPE_STDSHADER | 1);
    // Makes sure the model added profiles, or the return to defaults_ below would prove nothing.
    ASSERT_GT(nnGetCurrentShaderProfileNumberGL(), defaults_);
    IzErrorSetOutputMode(IZ_ERROR_OUTPUT_STDERR);
    IzErrorOutputLevel level = IzErrorGetOutputLevel();
    // The message has to get past the output level to be captured; the old level is put back
    // before any check can fail.
    IzErrorSetOutputLevel(2);
    testing::internal::CaptureStderr();
    int result = HyNnBuildStandardShader();
    std::string out = testing::internal::GetCapturedStderr();
    IzErrorSetOutputLevel(level);
    EXPECT_EQ(result, -2);
    EXPECT_NE(out.find("Compile error in fragment shader.\n"), std::string::npos) << out;
    // Eight characters beyond the fixed message show that the driver's own log follows it.
    EXPECT_GT(out.size(), std::string("Compile error in fragment shader.\n").size() + 8) << "the GL info log";
    EXPECT_EQ(nnGetCurrentShaderProfileNumberGL(), defaults_) << "only the default profiles are left";
}

TEST_F(ShaderBuildTest, SynchModeBuildsOneProfilePerFrameStep) {
    load(vert_, frag_);
    registerModel(NNE_OBJTYPE_STDSHADER | 1);
    int left = pending();
    // At least three must be pending, so that both steps have work and something is still left.
    ASSERT_GT(left, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(HyNnExecBuild1Shader(), 0);
        EXPECT_EQ(pending(), left - 1 - i);
    }
}

TEST_F(ShaderBuildTest, FrameStepWithNothingPendingTouchesNoGLState) {
    load(vert_, frag_);
    ASSERT_GE(HyNnBuildStandardShader(), 0);
    ASSERT_EQ(pending(), 0);
    HyNnSetUsePreCompiledShader(1);
    // Blending serves as a marker: it is off before the step, and a step with nothing to build
    // must not turn it on.
    glDisable(GL_BLEND);
    EXPECT_EQ(HyNnExecBuild1Shader(), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ShaderBuildTest, CachePathLoadsWrittenProgramsAndFallsBackToGLSLWhenMissing) {
    load(vert_, frag_);
    HyNnSetUsePreCompiledShader(1);
    NNS_SHADER_PROFILE profile;
    // Both halves are written, since the profile is to be loaded wholly from the cache.
    write(cacheFile(".vert", &profile), VERTEX_PROGRAM);
    write(cacheFile(".frag", &profile), FRAGMENT_PROGRAM);
    int left = pending();
    EXPECT_EQ(HyNnExecBuild1Shader(), 0);
    EXPECT_EQ(pending(), left - 1);
    NNS_SHADER_NAME n = nnGetShaderNameGL(&profile);
    const NNS_SHADER_MANAGER* e = nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, NNE_SHADER_KIND_ASM);
    EXPECT_NE(e->vertex_program, 0u);
    EXPECT_NE(e->fragment_program, 0u);

    NNS_SHADER_PROFILE next;
    // Called only to fetch the next pending profile; no file is written, so its build has to fall
    // back to GLSL.
    cacheFile(".vert", &next);
    EXPECT_EQ(HyNnExecBuild1Shader(), 0);
    EXPECT_EQ(pending(), left - 2);
    n = nnGetShaderNameGL(&next);
    e = nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, NNE_SHADER_KIND_GLSL);
}

TEST_F(ShaderBuildTest, RejectedVertexProgramFailsAndIsRetriedNextFrame) {
    load(vert_, frag_);
    HyNnSetUsePreCompiledShader(1);
    NNS_SHADER_PROFILE profile;
    write(cacheFile(".vert", &profile), "!!ARBvp1.0\nNOT_AN_INSTRUCTION result.position;\nEND\n");
    write(cacheFile(".frag", &profile), FRAGMENT_PROGRAM);
    int left = pending();
    EXPECT_EQ(HyNnExecBuild1Shader(), -1);
    // A failed build leaves the profile first in the list, so the next step tries the same one
    // again.
    EXPECT_EQ(pending(), left);
    EXPECT_EQ(HyNnExecBuild1Shader(), -1);
    // Replacing the file on disk is enough to recover, which shows that each attempt reads it
    // anew.
    write(cacheFile(".vert", &profile), VERTEX_PROGRAM);
    EXPECT_EQ(HyNnExecBuild1Shader(), 0);
    EXPECT_EQ(pending(), left - 1);
}

TEST_F(ShaderBuildTest, CompilerCommandLineAndARunWithoutACompilerFails) {
    load(vert_, frag_);
    HyNnSetUsePreCompiledShader(1);
    HyNnSetBuildShaderCgc(1);
    std::string source = dir_.path() + "/src";
    // Null arguments leave the other names as SetUp() set them. The source folder is never
    // created, so the run fails even where a compiler is installed.
    HyNnSetCgcFileName(source.c_str(), nullptr, nullptr, nullptr, nullptr);
    NNS_SHADER_PROFILE profile;
    std::string output = cacheFile(".vert", &profile);
    int left = pending();
    EXPECT_EQ(HyNnExecBuild1Shader(), -1);
    EXPECT_EQ(pending(), left);

    std::vector<char> defines(NNSHADER_OPTION_SIZE + 64, 0);
    nnMakeShaderHeader(defines.data(), &profile, 1);
    std::string expected = "cgc -oglsl -profile vp40 -o " + output + " " + defines.data() + "-I" + source + " " +
                           source + "/nnstdshader.vert -nowarn=7506,7529";
    // The command is kept after a failed run, so it can be compared word for word.
    EXPECT_EQ(std::string(_hyNnGetLastCgcCommand()), expected);
    // A search limited to position 0 tests that the text begins with this define.
    EXPECT_EQ(std::string(defines.data()).rfind("-DNNGLD_PRECOMPILE_BY_CGC", 0), 0u) << defines.data();
}

// The game keeps SIGINT and SIGTERM blocked for the thread that waits for
// them; the compiler it runs gets them as any program does, so Ctrl-C ends it.
// The mask is read where the process becomes the compiler (the exec seam):
// under qemu-user the program it runs would start with the emulator's own
// mask, whatever the game's, so only the process's own mask shows a fault.
std::string g_execMaskFile;

int ReportMaskAtExec(const char*, char* const[]) {
    // Only calls safe after a fork of a process with threads.
    sigset_t now;
    // With a null new set the call changes nothing and only reads the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    // One digit for each signal, 1 when blocked, so "00" means that both get through.
    const char mask[3] = {char('0' + sigismember(&now, SIGINT)), char('0' + sigismember(&now, SIGTERM)), '\n'};
    const int fd = open(g_execMaskFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!write(fd, mask, sizeof(mask));
        close(fd);
    }
    // Leaves at once, without the parent's exit handlers or a second flush of its buffered output.
    // The code 1 makes the build count as failed.
    _exit(1);
}

TEST_F(ShaderBuildTest, TheCompilerRunsWithTheStopSignalsLetThrough) {
    load(vert_, frag_);
    HyNnSetUsePreCompiledShader(1);
    HyNnSetBuildShaderCgc(1);
    g_execMaskFile = dir_.path() + "/blocked";
    int (*const realExec)(const char*, char* const[]) = _hyNnCompilerExec;
    _hyNnCompilerExec = ReportMaskAtExec;
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // A forked process inherits this mask, so the file would read "11" if the launcher didn't
    // unblock the signals.
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    EXPECT_EQ(HyNnExecBuild1Shader(), -1);
    // Mask and exec function are put back before the assertions, so a failure can't leave them
    // changed for later tests.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    _hyNnCompilerExec = realExec;

    std::ifstream in(g_execMaskFile);
    std::string mask;
    ASSERT_TRUE(in >> mask) << "the compiler's process did not reach its exec";
    EXPECT_EQ(mask, "00") << "SIGINT and SIGTERM blocked (1) in the compiler's process: " << mask;
}

}  // namespace
