/*
 * Checks shader registration and small model utilities without a GL context. A recording callback
 * takes the place of the real registration function: it logs the flag pairs it is given and plays
 * back scripted answers, so a test can see both what was asked and how the answers are combined.
 * The callback, the table and the build mode are process-wide, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "spangle/nn/varenholt/nnutil_varn.h"

namespace {

std::vector<std::pair<uint32_t, uint32_t>> g_regist;
std::vector<int> g_answers;

// Answers are used up from the front, and an empty script answers 0. The object is not looked at,
// which is why the fixture can pass the address of a plain int.
int RecordRegist(const NNS_OBJECT*, uint32_t low, uint32_t high) {
    g_regist.emplace_back(low, high);
    const int r = g_answers.empty() ? 0 : g_answers.front();
    if (!g_answers.empty()) {
        g_answers.erase(g_answers.begin());
    }
    return r;
}

class ShaderSettings : public testing::Test {
protected:
    void SetUp() override {
        g_regist.clear();
        g_answers.clear();
        _spkSetShaderRegistFunc(RecordRegist);
        ASSERT_EQ(SpkSetShaderRegistDrawObj(DefaultSpkShaderRegistDrawObjTbl), 1);
    }
    void TearDown() override {
        _spkSetShaderRegistFunc(nullptr);
        SpkSetShaderRegistDrawObj(DefaultSpkShaderRegistDrawObjTbl);
    }
    const NNS_OBJECT* object_ = reinterpret_cast<const NNS_OBJECT*>(&dummy_);
    int dummy_ = 0;
};

TEST_F(ShaderSettings, DefaultTableRegistersBothDrawFlagPairs) {
    EXPECT_EQ(SpkGetShaderRegistDrawObj(), DefaultSpkShaderRegistDrawObjTbl);
    g_answers = {3, 5};
    EXPECT_EQ(SpkRegistObjectShaderProfilesGL(object_), 5);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0x10000, 0}, {0x10000, 2}};
    EXPECT_EQ(g_regist, expected);
}

TEST_F(ShaderSettings, ResultIsTheLastPositiveOrMinusOne) {
    // A later failure does not overwrite an earlier success: 4 then -1 gives 4, while 0 then -1
    // has no positive answer and gives -1.
    g_answers = {4, -1};
    EXPECT_EQ(SpkRegistObjectShaderProfilesGL(object_), 4);
    g_answers = {0, -1};
    EXPECT_EQ(SpkRegistObjectShaderProfilesGL(object_), -1);
    g_regist.clear();
    EXPECT_EQ(SpkRegistObjectShaderProfilesGL(nullptr), -1);
    EXPECT_TRUE(g_regist.empty());
}

TEST_F(ShaderSettings, EndPairAt512IsAcceptedAndAt513Refused) {
    std::vector<unsigned long long> ok(513, 0x10000ull);
    // All ones marks the end. At index 512 it leaves 512 pairs to register, and since the empty
    // script answers 0 each time, the result is -1.
    ok[512] = ~0ull;
    EXPECT_EQ(SpkSetShaderRegistDrawObj(ok.data()), 1);
    // The same pointer comes back, so a table must outlive its use as the current one.
    EXPECT_EQ(SpkGetShaderRegistDrawObj(), ok.data());
    EXPECT_EQ(SpkRegistObjectShaderProfilesGL(object_), -1);
    EXPECT_EQ(g_regist.size(), 512u);

    std::vector<unsigned long long> tooLong(514, 0x10000ull);
    tooLong[513] = ~0ull;
    EXPECT_EQ(SpkSetShaderRegistDrawObj(tooLong.data()), 0);
    EXPECT_EQ(SpkGetShaderRegistDrawObj(), ok.data());
    EXPECT_EQ(SpkSetShaderRegistDrawObj(nullptr), 0);
    EXPECT_EQ(SpkGetShaderRegistDrawObj(), ok.data());
}

TEST(ShaderBuildMode, IsRecorded) {
    EXPECT_EQ(SpkGetBuildShaderSynchMode(), 0u);
    SpkSetBuildShaderSynchMode(1);
    EXPECT_EQ(SpkGetBuildShaderSynchMode(), 1u);
    EXPECT_EQ(SpkBuildStdShaderFromTransfer(), 0);
    SpkSetBuildShaderSynchMode(0);
}

TEST(ModelUtility, MemSetUsesTheLowByte) {
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // 0x1FF is cut to 0xFF. Bytes 0 and 5 border the filled range and must survive.
    nnuMemSet(bytes + 1, 0x1FF, 4);
    EXPECT_EQ(bytes[0], 1);
    for (int i = 1; i < 5; i++) {
        EXPECT_EQ(bytes[i], 0xFF);
    }
    EXPECT_EQ(bytes[5], 6);
    void* p = nnuMemAlloc(32);
    ASSERT_NE(p, nullptr);
    nnuMemFree(p);
}

TEST(ModelUtility, TimerGivesTheMicrosecondField) {
    nnuTmrInit();
    for (int i = 0; i < 20; i++) {
        const int t = nnuTmrGet();
        EXPECT_GE(t, 0);
        EXPECT_LE(t, 999999);
    }
    // The difference is a plain subtraction, -999980 here, with no wrap over the second.
    EXPECT_EQ(nnuTmrDiff(10, 999990), 10 - 999990);
}

TEST(ModelUtility, CustomShaderPathIsKeptAndCut) {
    nnuCustomShaderSetFilePath("../fs/shader/");
    EXPECT_STREQ(nnuCustomShaderGetFilePath(), "../fs/shader/");
    const std::string longPath(400, 'a');
    nnuCustomShaderSetFilePath(longPath.c_str());
    // One byte of the buffer is kept for the terminator.
    EXPECT_EQ(std::string(nnuCustomShaderGetFilePath()), longPath.substr(0, NNU_CUSTOM_SHADER_PATH_SIZE - 1));
    nnuCustomShaderSetFilePath("");
}

}  // namespace
