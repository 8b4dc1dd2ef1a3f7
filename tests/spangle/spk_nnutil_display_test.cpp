/*
 * Compiles the standard shader pair on a live GL context, first from files under a set path and
 * then from source text handed over in a transfer record. The fixture registers the shader names
 * beforehand, so a build has a known number to reach. Success is judged by the return code
 * together with nngBuildShaderCurrentNum matching nngShaderCurrentNum.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/varenholt/nnutil_varn.h"
#include "tests/common/gl_context.h"
#include "tests/common/test_env.h"

namespace {

// The model library's basic configuration registers its default names, which
// the standard shader build then compiles.
class StdShaderBuild : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        const NNS_SCREEN_CONFIG screen = {640, 480};
        nnConfigureSystemGL(&screen);
        nnaReleaseShaderSource();
        NNS_SHADER_CONFIG config;
        nnSetUpShaderConfigBasicGL(&config);
        // The size is divided by 4 because the table holds 32-bit words. Both calls take the same
        // 64, so the table fits the capacity it is configured with.
        table_.assign(size_t(nnCalcShaderManageBufferSizeGL(64)) / 4, 0);
        nnConfigureShaderGL(&config, table_.data(), 64);
        // With nothing registered, the counter comparison in the tests would pass as 0 against 0.
        ASSERT_GT(nngShaderCurrentNum, 0);
    }
    void TearDown() override {
        nnReleaseShaderGL();
        nnaReleaseShaderSource();
        nnuCustomShaderSetFilePath("");
        nnConfigureShaderGL(nullptr, nullptr, 0);  // the table dies with the fixture
    }
    static std::string StdDir() { return testenv::sourceDir() + "/fs/shader/"; }

    testenv::GLContext gl_;
    std::vector<uint32_t> table_;
};

TEST_F(StdShaderBuild, BuildsTheProjectsStandardPair) {
    nnuCustomShaderSetFilePath(StdDir().c_str());
    EXPECT_EQ(nnuBuildShader(), 1);
    EXPECT_EQ(nngBuildShaderCurrentNum, nngShaderCurrentNum);
}

TEST_F(StdShaderBuild, MissingFileOrBrokenSourceFails) {
    testenv::TempDir dir;
    nnuCustomShaderSetFilePath((dir.path() + "/").c_str());
    EXPECT_EQ(nnuBuildShader(), -1);

    std::string frag;
    ASSERT_TRUE(testenv::readFile(StdDir() + "nnstdshader.frag", &frag));
    // The fragment file is now present, so the vertex file alone is missing.
    dir.write("nnstdshader.frag", frag);
    EXPECT_EQ(nnuBuildShader(), -1);
    dir.write("nnstdshader.vert", "void main() { gl_Position = not_declared; }\n");
    EXPECT_EQ(nnuBuildShader(), -1);
    EXPECT_LT(nngBuildShaderCurrentNum, nngShaderCurrentNum);
}

TEST_F(StdShaderBuild, TransferRecordBuildsOnlyInSynchronousMode) {
    std::vector<uint32_t> area(16 * 1024);
    SpkHeap heap(area.data(), unsigned(area.size() * 4), 32);
    _spkHeapSystemInit();
    _spkHeapSetGlobal(&heap);
    _spkTransferInit();
    std::string vert;
    std::string frag;
    ASSERT_TRUE(testenv::readFile(StdDir() + "nnstdshader.vert", &vert));
    ASSERT_TRUE(testenv::readFile(StdDir() + "nnstdshader.frag", &frag));
    std::vector<char> work(size_t(nnCalcBuildShaderWorkBufferSizeGL(int(vert.size()), int(frag.size()))));
    // The record carries addresses as 32-bit words, so each pointer must fit in 32 bits. The
    // buffers behind them live until the end of the test.
    const uint32_t record[5] = {uint32_t(uintptr_t(work.data())), uint32_t(uintptr_t(vert.data())),
                                uint32_t(uintptr_t(frag.data())), uint32_t(vert.size()), uint32_t(frag.size())};
    EXPECT_EQ(SpkBuildStdShaderFromTransfer(), 0);
    SpkTransferAttachData(record, SPK_STD_SHADER_DATA_NAME, sizeof(record), 0);
    // The record is already attached, so this 0 comes from the mode: value 1 holds the build back,
    // value 0 lets it run.
    SpkSetBuildShaderSynchMode(1);
    EXPECT_EQ(SpkBuildStdShaderFromTransfer(), 0);
    EXPECT_EQ(nngBuildShaderCurrentNum, 0);
    SpkSetBuildShaderSynchMode(0);
    EXPECT_EQ(SpkBuildStdShaderFromTransfer(), 1);
    EXPECT_EQ(nngBuildShaderCurrentNum, nngShaderCurrentNum);
    _spkTransferExit();
    _spkHeapSystemFinish();
}

}  // namespace
