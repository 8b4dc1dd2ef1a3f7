/*
 * Checks the standard shaders' constant tables, the stepwise registration of the initial list and
 * the loading of the shader pair, without drawing anything. The table cases need no fixture and
 * read the data directly. The registration cases configure the shader manager without sources,
 * then call the step function and watch names appear in the manager. The loading cases follow the
 * texts from the shader folder into the scene kit's transfer data and back out, with heap status
 * compared to show that nothing stays behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/app/shader_flag_tbl.h"
#include "game/app/std_shader.h"
#include "model/Shader/nnshaderbuild.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "tests/game/std_shader_fixture.h"

namespace {

using stdshadertest::sameStatus;
using stdshadertest::StdShaderTestBase;

// All bits set marks the end of a flag table and is not an entry itself.
constexpr unsigned long long END = ~0ULL;

// Copies a table up to its end mark. The limit of 64 keeps a missing mark from turning into an
// endless loop, and the caller then checks separately that the mark follows the last entry.
std::vector<unsigned long long> entries(const unsigned long long* table) {
    std::vector<unsigned long long> out;
    for (int i = 0; i < 64 && table[i] != END; i++) {
        out.push_back(table[i]);
    }
    return out;
}

TEST(StdShaderTables, ConfigurationWordsAreTheGameProfileValues) {
    NNS_SHADER_CONFIG c;
    // Filling with a non-zero pattern makes a word the set-up forgets stand out; most expected
    // words are 0 and could otherwise match by chance.
    std::memset(&c, 0x5A, sizeof(c));
    StdShaderSetUpConfig(&c);
    const NNS_SHADER_CONFIG expected = {1, 0, 2, 2, 0, 0, 0, 0, 1, 0, 0, 4, 1, 0, 0, 0};
    // Compared word by word, so a failure names the position instead of only saying that the
    // structures differ.
    const int32_t* got = reinterpret_cast<const int32_t*>(&c);
    const int32_t* want = reinterpret_cast<const int32_t*>(&expected);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(got[i], want[i]) << "word " << i;
    }
}

TEST(StdShaderTables, FlagTablesHoldExactlyTheirEntriesAndTheAllOnesEnd) {
    std::vector<unsigned long long> defaults;
    // Nine low values, each alone and with bit 33 added, give the 18 entries checked below:
    // 0x10000 yields 0x10000 and 0x200010000.
    for (unsigned long long low : {0x0ull, 0x10000ull, 0x20000ull, 0x40000ull, 0x50000ull, 0x60000ull, 0x80000ull,
                                   0x90000ull, 0xA0000ull}) {
        defaults.push_back(low);
        defaults.push_back(low | 1ull << 33);
    }
    const struct {
        const char* name;
        const unsigned long long* table;
        std::vector<unsigned long long> want;
    } cases[] = {
        {"default", zelkDefaultDrawObjShaderFlagTbl, defaults},
        {"LOW", ShaderFlagTbl_LOW, {0x10000, 0x200010000}},
        {"STANDARD", ShaderFlagTbl_STANDARD, {0x10000, 0x200010000}},
        {"ENEMY", ShaderFlagTbl_ENEMY, {0x10000, 0x200010000, 0x10000, 0x8000200010000}},
    };
    // Comparing as vectors keeps order and repeats significant, which matters for ENEMY, where
    // 0x10000 stands twice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entries(c.table), c.want);
        EXPECT_EQ(c.table[c.want.size()], END);
    }
    EXPECT_EQ(entries(zelkDefaultDrawObjShaderFlagTbl).size(), 18u);
    EXPECT_EQ(ShaderFlagTblList[0], ShaderFlagTbl_LOW);
    EXPECT_EQ(ShaderFlagTblList[1], ShaderFlagTbl_STANDARD);
    EXPECT_EQ(ShaderFlagTblList[2], ShaderFlagTbl_ENEMY);
}

TEST(StdShaderTables, InitialListRowsAreDistinctValidShaderNames) {
    const uint32_t first[4][4] = {{0, 0x036DB6D8, 0, 0}, {0, 0x036DB6D8, 0x200, 0}, {0, 0x036DB6D8, 0x400, 0},
                                  {0, 0x036DB6D8, 0x600, 0}};
    for (int r = 0; r < 4; r++) {
        for (int w = 0; w < 4; w++) {
            EXPECT_EQ(initialShaderListTable[r][w], first[r][w]) << "row " << r << " word " << w;
        }
    }
    // A failed insert, with second false, means that an earlier row had the same four words.
    std::set<std::vector<uint32_t>> seen;
    for (int r = 0; r < INITIAL_SHADER_LIST_NUM; r++) {
        const auto& row = initialShaderListTable[size_t(r)];
        ASSERT_EQ(row[3], 0u) << "row " << r;
        EXPECT_TRUE(seen.insert({row[0], row[1], row[2], row[3]}).second) << "row " << r << " repeats a name";
        // The name decodes to a profile that encodes back to it.
        NNS_SHADER_PROFILE p;
        // The way there and back catches bits that no profile field holds: they would be lost in
        // decoding and the re-encoded name would differ.
        nnGetShaderProfileGL(&p, row[0], row[1], row[2], row[3]);
        const NNS_SHADER_NAME n = nnGetShaderNameGL(&p);
        ASSERT_EQ(std::vector<uint32_t>(n.name, n.name + 4), std::vector<uint32_t>(row.begin(), row.end()))
            << "row " << r;
        for (int k = 0; k < NNSHADER_TEXCOORD_NUM; k++) {
            ASSERT_EQ(p.texCoord[k], 0) << "row " << r;
        }
        // Agrees with the limit of two lights of each sort that start-up sets.
        ASSERT_LE(p.fragParallelLights, 2);
        ASSERT_LE(p.fragPointLights, 2);
    }
}

class StdShaderTest : public StdShaderTestBase {
protected:
    // The shader manager configured as start-up does, without sources so
    // that builds wait and only registration is seen.
    void configure() {
        NNS_SHADER_CONFIG c;
        StdShaderSetUpConfig(&c);
        // The manager gets its capacity before any row is registered. InitialShaderBuild then only
        // sets the list back to row 0; the rows go in through InitialShaderBuildExecServer.
        HyNnShaderConfigure(&c, STD_SHADER_PROFILE_CAPACITY);
        InitialShaderBuild();
    }
    static bool registered(const std::array<uint32_t, 4>& row) {
        for (int i = 0; i < nngShaderCurrentNum; i++) {
            const NNS_SHADER_NAME& n = nngpShaderManager[i].name;
            // All four words must match, as names in the list can differ in a single word: rows 0
            // and 1 differ only in the third.
            if (std::equal(row.begin(), row.end(), n.name)) {
                return true;
            }
        }
        return false;
    }
};

// With 899 rows at 44 a step, twenty steps cover 880 and the twenty-first takes the remaining 19.
TEST_F(StdShaderTest, InitialBuildRegistersFortyFourRowsPerStepAndIsReadyAtTheTwentyFirst) {
    configure();
    // Starts with values the function would not report, so the checks show that both fields are
    // really written, even while the build is not ready.
    tagSHADER_INITIAL_BUILD_STATUS s = {7, -1.0f};
    EXPECT_EQ(InitialShaderBuildGetStatus(&s), 0);
    EXPECT_EQ(s.fraction, 0.0f);

    int step = 0;
    // The limit of 30 ends the test with a wrong step count, rather than hanging, if the build
    // never becomes ready.
    while (!IsInitialShaderBuildReady() && step < 30) {
        const int result = InitialShaderBuildExecServer();
        step++;
        EXPECT_EQ(result, IsInitialShaderBuildReady());
        const int ready = InitialShaderBuildGetStatus(&s);
        EXPECT_EQ(ready, s.ready);
        if (step == 1) {
            EXPECT_EQ(s.fraction, 44.0f / 899.0f);
            EXPECT_EQ(s.ready, 0);
            // Rows count from 0, so the first step ends with row 43 and row 44 belongs to the
            // second.
            EXPECT_TRUE(registered(initialShaderListTable[43]));
            EXPECT_FALSE(registered(initialShaderListTable[44]));
        }
        if (step == 20) {
            EXPECT_EQ(s.ready, 0);
            EXPECT_LT(s.fraction, 1.0f);
        }
    }
    EXPECT_EQ(step, 21);
    EXPECT_EQ(s.ready, 1);
    EXPECT_EQ(s.fraction, 1.0f);
    for (const auto& row : initialShaderListTable) {
        ASSERT_TRUE(registered(row));
    }

    // Kept to show that a further step after the end leaves the manager as it is.
    const int count = nngShaderCurrentNum;
    EXPECT_EQ(InitialShaderBuildExecServer(), 1);
    EXPECT_EQ(nngShaderCurrentNum, count) << "a finished build registers nothing";
    EXPECT_EQ(InitialShaderBuildGetStatus(&s), 1);
    EXPECT_EQ(s.fraction, 1.0f);

    InitialShaderBuild();
    EXPECT_EQ(InitialShaderBuildGetStatus(&s), 0) << "the build starts over from row 0";
    EXPECT_EQ(s.fraction, 0.0f);
}

TEST_F(StdShaderTest, AStepRecordWithoutRowsPerStepStillAdvances) {
    configure();
    // A step size of 0 still moves on by one row; otherwise a loop waiting for the build to be
    // ready would never end.
    _initialShaderBuildWork.rowsPerStep = 0;
    InitialShaderBuildExecServer();
    EXPECT_EQ(_initialShaderBuildWork.next, 1);
}

TEST_F(StdShaderTest, MissingShaderFileGivesAClearErrorAndLoadsNothing) {
    const struct {
        const char* name;
        bool withVertex;
    } cases[] = {{"no files", false}, {"no fragment file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::TempDir folder;
        if (c.withVertex) {
            folder.write(STD_SHADER_VERTEX_FILE, fileText(STD_SHADER_VERTEX_FILE));
        }
        // Points the shader device at the test's own folder instead of the checkout's, which the
        // fixture assigned.
        ASSERT_NO_FATAL_FAILURE(assignShaders(folder.path() + "/"));
        // The set-up also fails without a kit, so one is started here to leave the missing file as
        // the only cause.
        startKit();
        // Drops the lines of the previous round, so that its messages cannot satisfy this round's
        // searches.
        IzPrintCapture::clear();
        const IzHeapStatus before = heapStatus();
        EXPECT_EQ(SetUpStdShaderSpk(), 0);
        EXPECT_EQ(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr), nullptr);
        EXPECT_TRUE(sameStatus(heapStatus(), before)) << "nothing is kept";

        EXPECT_EQ(NNInitStandardShader(), 0);
        const std::string missing = c.withVertex ? STD_SHADER_FRAGMENT_FILE : STD_SHADER_VERTEX_FILE;
        EXPECT_NE(printed().find("cannot read \"" + missing + "\" on \"shader+\""), std::string::npos) << printed();
        EXPECT_NE(printed().find("STDSHADER SIZE 0"), std::string::npos);
        EXPECT_EQ(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr), nullptr);
        EXPECT_EQ(HyNnBuildStandardShader(), 0) << "nothing to build from";
        // The rest of the set-up is done all the same.
        EXPECT_EQ(HyNnGetShaderFlagTable(), zelkDefaultDrawObjShaderFlagTbl);
        EXPECT_EQ(SpkGetShaderRegistDrawObj(), ShaderFlagTbl_STANDARD);
        // Ended inside the loop because the next round starts the kit again over the same member
        // block.
        SpkExitDivedarudSystem();
        HyNnShaderRelease();
    }
}

TEST_F(StdShaderTest, SceneKitGetsZeroEndedTextsAndGivesThemBack) {
    startKit();
    const IzHeapStatus before = heapStatus();
    ASSERT_EQ(SetUpStdShaderSpk(), 1);
    const auto* record =
        static_cast<const HyNnSpkShaderData*>(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr));
    ASSERT_NE(record, nullptr);
    // The kit hands back the very record that was registered, not a copy, so the record has to
    // live as long as the registration.
    EXPECT_EQ(record, s_SpkShaderSource.record);
    const std::string vertex = fileText(STD_SHADER_VERTEX_FILE), fragment = fileText(STD_SHADER_FRAGMENT_FILE);
    ASSERT_EQ(record->vertexLength, vertex.size());
    ASSERT_EQ(record->fragmentLength, fragment.size());
    // Built with the stored length instead of up to the first zero, so the whole text is compared;
    // the ending zero lies just past that length and is checked on its own.
    EXPECT_EQ(std::string(record->vertex, record->vertexLength), vertex);
    EXPECT_EQ(std::string(record->fragment, record->fragmentLength), fragment);
    EXPECT_EQ(record->vertex[record->vertexLength], '\0');
    EXPECT_EQ(record->fragment[record->fragmentLength], '\0');
    ASSERT_NE(record->work, nullptr);
    // The work buffer depends on both text lengths; the block may be larger than needed but not
    // smaller.
    EXPECT_GE(IzHeapGetBlockSize(record->work, 0),
              unsigned(nnCalcBuildShaderWorkBufferSizeGL(int(vertex.size()), int(fragment.size()))));
    EXPECT_EQ(s_SpkShaderSource.work, record->work);
    EXPECT_EQ(s_SpkShaderSource.vertex, record->vertex);
    EXPECT_EQ(s_SpkShaderSource.fragment, record->fragment);

    // A second set-up replaces the first rather than being refused by the kit.
    ASSERT_EQ(SetUpStdShaderSpk(), 1);
    // One release is enough after two set-ups, and the heap comparison below shows that the first
    // set-up's blocks went when the second replaced them.
    EXPECT_EQ(ReleaseStdShaderSpk(), 1);
    EXPECT_EQ(SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr), nullptr);
    EXPECT_EQ(s_SpkShaderSource.record, nullptr);
    EXPECT_EQ(s_SpkShaderSource.vertex, nullptr);
    EXPECT_TRUE(sameStatus(heapStatus(), before));
    EXPECT_EQ(ReleaseStdShaderSpk(), 1) << "releasing twice is harmless";
}

TEST_F(StdShaderTest, WithoutTheSceneKitTheSourcesAreNotLentAndNothingIsKept) {
    const IzHeapStatus before = heapStatus();
    // The shader files are in place here, so the 0 comes from the kit not running. The texts
    // already read must then be freed again, which the heap comparison checks.
    EXPECT_EQ(SetUpStdShaderSpk(), 0);
    EXPECT_NE(printed().find("the scene kit did not take \"STD_SHADER_DATA_BUFF\""), std::string::npos);
    EXPECT_EQ(s_SpkShaderSource.record, nullptr);
    EXPECT_TRUE(sameStatus(heapStatus(), before));
}

}  // namespace
