// Test set-up of the standard shaders and the scene-kit start: a global heap
// large enough for the kit's 32 MB block, the file server with "shader+" on
// the checkout's standard shader pair (or on a folder of the test's own), and
// the printed lines collected. Everything the code under test sets up is
// taken down again so each case starts alike.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/shader_flag_tbl.h"
#include "game/app/std_shader.h"
#include "graphics/hy_nn_shader_manager.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbind.h"
#include "spangle/kernel/hy_spk_system.h"
#include "spangle/nn/varenholt/nnutil_varn.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/common/test_env.h"
#include "tests/system/iz_print_capture.h"
#include "tests/common/zero_area.h"

namespace stdshadertest {

inline std::string stdShaderFolder() { return testenv::sourceDir() + "/fs/shader/"; }

inline bool sameStatus(const IzHeapStatus& a, const IzHeapStatus& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class StdShaderTestBase : public testing::Test {
protected:
    void SetUp() override {
        area_.assign(48u << 20);
        heap_ = new IzHeap(area_.data(), unsigned(area_.size()), 32);
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_);
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_NO_FATAL_FAILURE(assignShaders(stdShaderFolder()));
    }
    void TearDown() override {
        AcvMgrExit();
        ReleaseStdShaderSpk();
        HyNnReleaseStandardShaderSource();
        HyNnShaderRelease();
        HyNnSetBuildShaderSynchMode(0);
        HyNnSetShaderNameAutoRegist(0);
        HyNnSetShaderFlagTable(defaultDrawObjShaderFlagTbl);
        SpkSetShaderRegistDrawObj(DefaultSpkShaderRegistDrawObjTbl);
        HyNnSetShaderFragmentLightNum(3, 3);
        if (SpkIsDivedarudSystemStarted()) {
            SpkExitDivedarudSystem();
        }
        _initialShaderBuildWork = {0, INITIAL_SHADER_ROWS_PER_STEP, 0};
        IzFileServerFinish();
        IzHeapSetGlobal(previousHeap_);
        delete heap_;
    }

    void assignShaders(const std::string& folder) {
        IzFileServerUnassign(STD_SHADER_DEVICE);
        ASSERT_EQ(IzFileServerAssign(STD_SHADER_DEVICE, IZFS_DEVICE_HOST, folder.c_str(), 0), 1);
    }
    // The scene kit alone, over a block of the test's own.
    void startKit() {
        kitBlock_.assign(8u << 20);
        SpkInitDivedarudSystem(kitBlock_.data(), unsigned(kitBlock_.size()));
        ASSERT_EQ(SpkIsDivedarudSystemStarted(), 1);
    }
    static IzHeapStatus heapStatus() {
        IzHeapStatus s;
        IzHeapGetStatus(&s, 0);
        return s;
    }
    static std::string printed() { return IzPrintCapture::text(); }
    static std::string fileText(const char* name) {
        std::string text;
        EXPECT_TRUE(testenv::readFile(stdShaderFolder() + name, &text)) << name;
        return text;
    }

    IzPrintCapture capture_;
    testenv::TempDir dir_;

private:
    testarea::ZeroArea<> area_;
    testarea::ZeroArea<> kitBlock_;
    IzHeap* heap_ = nullptr;
    IzHeap* previousHeap_ = nullptr;
};

}  // namespace stdshadertest
