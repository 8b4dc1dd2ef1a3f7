/*
 * Checks the shader manager's settings and its lending of source text, without a GL context.
 * Names, switches and the flag table are global, so each test that changes them puts usable values
 * back. The last test sets up a small heap and the transfer system, publishes the sources as a
 * named record, and takes everything down in reverse order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/hy_nn_shader_manager.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/varenholt/nnutil_varn.h"

namespace {

TEST(HyNnShaderConfig, CgcNamesAreCutAt259Characters) {
    // Longer than the limit, so the first 259 characters must remain; the other names show that
    // each has its own slot.
    std::string folder(300, 'f');
    HyNnSetCgcFileName(folder.c_str(), "out", "base", ".v", ".f");
    EXPECT_EQ(std::string(HyNnGetCgcFileName(0)), folder.substr(0, 259));
    EXPECT_EQ(std::string(HyNnGetCgcFileName(1)), "out");
    EXPECT_EQ(std::string(HyNnGetCgcFileName(4)), ".f");
    EXPECT_EQ(HyNnGetCgcFileName(5), nullptr);
    HyNnSetCgcFileName("../shader", "../compiledshader", "nnstdshader", ".vert", ".frag");
}

TEST(HyNnShaderConfig, NullFlagTableIsRefusedAndTheTableKept) {
    EXPECT_EQ(HyNnGetShaderFlagTable(), defaultDrawObjShaderFlagTbl);
    EXPECT_EQ(HyNnSetShaderFlagTable(nullptr), 0);
    EXPECT_EQ(HyNnGetShaderFlagTable(), defaultDrawObjShaderFlagTbl);
    // Each entry packs the high word above the low one, and ~0 ends the table.
    unsigned long long table[2] = {0x10000, ~0ULL};
    EXPECT_EQ(HyNnSetShaderFlagTable(table), 1);
    EXPECT_EQ(HyNnGetShaderFlagTable(), table);
    // The manager keeps the pointer and makes no copy, so the default must return before the local
    // table goes out of scope.
    HyNnSetShaderFlagTable(defaultDrawObjShaderFlagTbl);
    EXPECT_EQ(defaultDrawObjShaderFlagTbl[HY_NN_DEFAULT_SHADER_FLAG_PAIRS], ~0ULL);
    // Splits into high word 2 and low word 0x20000000.
    EXPECT_EQ(defaultDrawObjShaderFlagTbl[13], 0x0000000220000000ULL);
}

TEST(HyNnShaderConfig, SwitchesAreKeptAndSynchModeReachesTheKit) {
    EXPECT_EQ(HyNnSetBuildShaderSynchMode(1), 1);
    EXPECT_EQ(HyNnGetBuildShaderSynchMode(), 1u);
    EXPECT_EQ(SpkGetBuildShaderSynchMode(), 1u);
    HyNnSetBuildShaderSynchMode(0);
    EXPECT_EQ(SpkGetBuildShaderSynchMode(), 0u);
    EXPECT_EQ(HyNnSetUsePreCompiledShader(1), 1);
    EXPECT_EQ(HyNnGetUsePreCompiledShader(), 1u);
    HyNnSetUsePreCompiledShader(0);
    EXPECT_EQ(HyNnSetBuildShaderCgc(1), 1);
    EXPECT_EQ(HyNnGetBuildShaderCgc(), 1u);
    HyNnSetBuildShaderCgc(0);
    // Any nonzero value counts as on: 5 is answered with 1.
    EXPECT_EQ(HyNnSetShaderNameAutoRegist(5), 1);
    EXPECT_EQ(HyNnSetShaderNameAutoRegist(0), 0);
}

TEST(HyNnShaderConfig, SourcesAreLentToTheKitOnlyWhenAllArePresent) {
    std::vector<uint32_t> block(64 * 1024 / 4, 0);
    // The heap has to be in place before the transfer system starts.
    _spkHeapSystemInit();
    SpkHeap* heap = new SpkHeap(block.data(), unsigned(4 * block.size()), 32);
    _spkHeapSetGlobal(heap);
    _spkTransferInit();
    // Drops text another test may have left loaded, so the refusal below really starts from
    // nothing.
    HyNnReleaseStandardShaderSource();
    EXPECT_EQ(HyNnSetSpkShaderSource(), 0);
    EXPECT_EQ(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr), nullptr);

    const std::string vert = "void main() { gl_Position = ftransform(); }";
    const std::string frag = "void main() { gl_FragColor = vec4(1.0); }";
    // Length 0 counts as a missing source, and one present half isn't enough to lend.
    EXPECT_EQ(HyNnLoadStandardShaderSource(vert.data(), unsigned(vert.size()), frag.data(), 0), 0);
    EXPECT_EQ(HyNnSetSpkShaderSource(), 0) << "a missing fragment length";

    HyNnLoadStandardShaderSource(vert.data(), unsigned(vert.size()), frag.data(), unsigned(frag.size()));
    ASSERT_EQ(HyNnSetSpkShaderSource(), 1);
    auto* record = static_cast<const HyNnSpkShaderData*>(
        SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->work, nullptr);
    // Compared by the stored length, so the check doesn't rely on a terminator.
    EXPECT_EQ(std::string(record->vertex, record->vertexLength), vert);
    EXPECT_EQ(std::string(record->fragment, record->fragmentLength), frag);
    EXPECT_NE(record->vertex, vert.data()) << "a copy of the text";

    // The record is withdrawn while the text is still loaded; once the text is gone too, lending
    // is refused again.
    HyNnReleaseSpkShaderSource();
    EXPECT_EQ(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr), nullptr);
    HyNnReleaseStandardShaderSource();
    EXPECT_EQ(HyNnSetSpkShaderSource(), 0);
    _spkTransferExit();
    _spkHeapSystemFinish();
    // The heap goes after the systems that used it, and its memory block after that, at the end of
    // the scope.
    delete heap;
}

}  // namespace
