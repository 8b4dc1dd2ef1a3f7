// Render layers and shader loading without a display: the shader-flag
// tables and the initial-build record, shader pairs that cannot be read, the
// plain functions without an owner, and the frame's order of layer calls
// around the task phases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/shader_flag_tbl.h"
#include "game/render/env_mgr.h"
#include "game/render/shader_load.h"
#include "graphics/hy_objmanager.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/app_call_log.h"
#include "tests/game/cam_fixture.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"

namespace {

// All bits set. The tests expect this word right after the last pair of a table, so it also fixes
// where the table stops.
constexpr unsigned long long kEnd = ~0ULL;

// The first argument fills bits 0 to 31 and the second bits 32 to 63, because the shift binds
// tighter than the or: pair(0x10000, 2) is 0x200010000. A low value wider than 32 bits would run
// into the high half.
unsigned long long pair(unsigned long long low, unsigned long long high) { return high << 32 | low; }

TEST(ShaderFlagTblTest, DefaultTableIsOneTableOfEighteenPairsAndTheEnd) {
    unsigned long long* table = GetDefaultDrawObjShaderFlagTbl();
    EXPECT_EQ(table, GetDefaultDrawObjShaderFlagTbl());
    EXPECT_EQ(table, zelkDefaultDrawObjShaderFlagTbl);
    const unsigned long long lows[9] = {0x0, 0x10000, 0x20000, 0x40000, 0x50000, 0x60000, 0x80000, 0x90000, 0xA0000};
    for (int i = 0; i < 9; i++) {
        // Each low word takes two neighbouring entries, first with high word 0 and then with 2.
        // For i = 3 these are entries 6 and 7, both with the low word 0x40000.
        EXPECT_EQ(table[2 * i], pair(lows[i], 0)) << i;
        EXPECT_EQ(table[2 * i + 1], pair(lows[i], 2)) << i;
    }
    EXPECT_EQ(table[18], kEnd) << "the nineteenth pair ends the table";

    const std::vector<std::vector<unsigned long long>> lists = {
        {pair(0x10000, 0), pair(0x10000, 2), kEnd},
        {pair(0x10000, 0), pair(0x10000, 2), kEnd},
        {pair(0x10000, 0), pair(0x10000, 2), pair(0x10000, 0), pair(0x10000, 0x80002), kEnd},
    };
    const unsigned long long* const named[3] = {ShaderFlagTbl_LOW, ShaderFlagTbl_STANDARD, ShaderFlagTbl_ENEMY};
    for (int t = 0; t < 3; t++) {
        // This compares addresses: the list has to hold the named tables themselves, not equal
        // copies. The contents are compared entry by entry below.
        EXPECT_EQ(ShaderFlagTblList[t], named[t]) << t;
        // The expected lists include the end word, so its place is checked too: the third list
        // compares five entries, 0 to 4.
        for (size_t i = 0; i < lists[size_t(t)].size(); i++) {
            EXPECT_EQ(ShaderFlagTblList[t][i], lists[size_t(t)][i]) << t << "," << i;
        }
    }
}

TEST(ShaderFlagTblTest, InitialShaderBuildRestartsTheWorkRecord) {
    // None of these values is 0 or 44, so a field that the call leaves alone fails its check.
    _initialShaderBuildWork = {899, 7, 12345};
    InitialShaderBuild();
    EXPECT_EQ(_initialShaderBuildWork.next, 0);
    EXPECT_EQ(_initialShaderBuildWork.rowsPerStep, 44);
    EXPECT_EQ(_initialShaderBuildWork.spare, 0);
}

// "shader+" on a folder of the test's own.
class ShaderFileTest : public testing::Test {
protected:
    void SetUp() override {
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        // From here on, what the tests write into dir_ is what the loader finds on the shader
        // device.
        ASSERT_EQ(IzFileServerAssign(SHADER_FILE_DEVICE, IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
    }
    // TearDown runs before the members are destroyed, so the server is finished while the folder
    // of dir_ still exists.
    void TearDown() override { IzFileServerFinish(); }

    testenv::TempDir dir_;
    IzPrintCapture capture_;
};

TEST_F(ShaderFileTest, AMissingFileGivesNoProgramAndPrintsTheSizesItFound) {
    // 44 bytes.
    dir_.write("half.vert", "void main() { gl_Position = ftransform(); }\n");
    struct Case {
        const char* name;
        const char* line;
    };
    // The 44 bytes written above print as 0x2c. The second case shows that one stage without the
    // other still gives program 0.
    const Case cases[] = {
        {"none", "SHADER_SIZE none.vert:0x0  none.frag:0x0"},
        {"half", "SHADER_SIZE half.vert:0x2c  half.frag:0x0"},
    };
    for (const Case& c : cases) {
        // The captured pieces add up over the loop. Clearing them leaves only this case's output
        // in text().
        IzPrintCapture::pieces().clear();
        // A copy, because data() of a non-const string gives the writable buffer that the const
        // name cannot.
        std::string name = c.name;
        EXPECT_EQ(SetShadersFromFile(name.data()), 0u) << c.name;
        EXPECT_NE(IzPrintCapture::text().find(c.line), std::string::npos) << IzPrintCapture::text();
    }
}

TEST(EnvMgrTest, WithoutTheOwnerThePlainFunctionsDoNothing) {
    // The checks below mean something only while no earlier test has left an owner behind.
    ASSERT_EQ(g_EnvMgr, nullptr);
    EXPECT_EQ(EnvMgr_SetUIEnvOffset(4.0f, 0.0f), 0);
    EXPECT_EQ(EnvMgr_ClearRenderTex(0), 0);
    EXPECT_EQ(EnvMgr_InitGameScreenMag(), nullptr);
    // Hooks the owner did not install survive its exit.
    const ModeCtrlHooks saved = g_ModeCtrlHooks;
    // The hook answers 7 and not the 0 that the plain function gives without an owner, so the
    // check below can tell which of them is installed.
    g_ModeCtrlHooks.setUIEnvOffset = [](float, float) { return 7; };
    EnvMgrExit();
    ASSERT_NE(g_ModeCtrlHooks.setUIEnvOffset, nullptr);
    EXPECT_EQ(g_ModeCtrlHooks.setUIEnvOffset(0.0f, 0.0f), 7);
    g_ModeCtrlHooks = saved;
    EXPECT_EQ(g_EnvMgr, nullptr);
}

TEST(EnvMgrTest, LayerCapacitiesFollowTheLayerTable) {
    for (int n = 0; n < ENV_LAYER_NUM; n++) {
        // The ranges are 0 to 6 and 14 to 22 with 2048, 7 to 13 with 16, and 23 upwards with 1024.
        // So layer 13 gives 16, layer 14 gives 2048 and layer 23 gives 1024.
        const int expected = n >= 7 && n <= 13 ? 16 : n >= 23 ? 1024 : 2048;
        EXPECT_EQ(EnvMgrLayerCapacity(n), expected) << n;
    }
}

// A task that writes its phases into the call log.
class PhaseTask : public MlTask {
public:
    // The log is borrowed and has to outlive the task.
    PhaseTask(MlTaskSystem* system, std::vector<std::string>* log) : MlTask(system), log_(log) {}
    void Pre() override { log_->push_back("task:Pre"); }
    void Draw() override { log_->push_back("task:Draw"); }
    void Post() override { log_->push_back("task:Post"); }

private:
    std::vector<std::string>* log_;
};

TEST(EnvMgrFrameTest, LayerCamerasBeforeTheTasksAndTheLayersAfterTheMovieServer) {
    apptest::CallLog log;
    log.run = {"CEnvMgr::SetSpkCamera", "CEnvMgr::RenderEnv", "MlTaskSystem::ExecPre", "MlTaskSystem::ExecMain",
               "MlTaskSystem::ExecDraw", "MlTaskSystem::ExecPost", "MlTaskSystem::ExecCleanUp"};
    MlTaskSystem system;
    // The task writes into the same vector as the call log, so one list shows the order of task
    // phases and logged calls together.
    PhaseTask task(&system, &log.calls);
    MlTaskSystem* saved = g_TaskSystem;
    // AppMain works on the global task system. The old pointer goes back right after the call,
    // since the local system ends with this test.
    g_TaskSystem = &system;
    AppMain();  // without the owner the layer calls are made and do nothing
    g_TaskSystem = saved;

    // The 25 camera calls come first and five more entries follow, 30 in all. PhaseTask logs no
    // main phase, so task:Draw stands directly after task:Pre.
    std::vector<std::string> expected(25, "CEnvMgr::SetSpkCamera");
    for (const char* name : {"task:Pre", "task:Draw", "MlSfdSystemServer", "CEnvMgr::RenderEnv", "task:Post"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(log.Only({"CEnvMgr::", "task:", "MlSfdSystemServer"}), expected);
}


// Without a texture system the layers' render textures cannot be made; the
// failed containers are still listed with the object manager and must leave
// it through it, not be deleted under it.
class EnvMgrWithoutTexturesTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // The block counts 32-bit words: 16 MiB / 4 is 4194304 words, and the 16 extra words leave
        // 64 bytes beyond the size given to the heap.
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
    }
    // The layers go first, while their heap still exists, and the memory block outlives the heap
    // made in it. The test calls EnvMgrExit itself; the call here covers a test that stopped
    // early.
    void TearDown() override {
        EnvMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        camtest::CamTest::TearDown();
    }
    static constexpr unsigned kKitHeapBytes = 16u << 20;
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
};

TEST_F(EnvMgrWithoutTexturesTest, FailedRenderTexturesLeaveTheObjectManagerWithTheLayers) {
    HyObjectManager* objects = _hyObjectManagerGet();
    ASSERT_NE(objects, nullptr);
    // Counts are compared with this starting value, so containers listed by others do not matter.
    const unsigned before = objects->_getContainerCount();
    EnvMgrInit();
    ASSERT_NE(g_EnvMgr, nullptr);
    const unsigned layers = objects->_getContainerCount();
    ASSERT_EQ(g_EnvMgr->SetRenderTex(4, 64, 64, 0), 1);
    ASSERT_EQ(g_EnvMgr->SetRenderTex(2, 64, 64, 0), 1);
    EnvMgr_InitGameScreenMag();
    EXPECT_EQ(objects->_getContainerCount(), layers + 4) << "listed though they failed";
    // A second render texture for a layer replaces the failed first one.
    ASSERT_EQ(g_EnvMgr->SetRenderTex(4, 32, 32, 0), 1);
    for (int i = 0; i < 3; i++) {
        _hyObjectManagerServer();
    }
    // The replaced texture leaves through the manager's server, so the count is read only after
    // some rounds. Four again means that one container came and one went.
    EXPECT_EQ(objects->_getContainerCount(), layers + 4);
    EnvMgrExit();
    for (int i = 0; i < 3; i++) {
        _hyObjectManagerServer();
    }
    // Back to the count before EnvMgrInit: the containers of the layers and those of the failed
    // textures are both gone.
    EXPECT_EQ(objects->_getContainerCount(), before);
    EXPECT_EQ(objects->_getDestroyedContainerCount(), 0u);
}

}  // namespace
