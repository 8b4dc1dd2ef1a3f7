// The game's test task rendering its top menu through the game's drawing
// back end on the headless display: the cursor marker read back from the
// frame.
#include "tests/testmode/testmode_display_fixture.h"

#include <memory>

#include "graphics/kf_varn/kf_print.h"
#include "testmode/pages/tcl_app_test_menu.h"
#include "testmode/pages/test_mode.h"
#include "tests/testmode/tcl_pages_fixture.h"
#include "toolkit/task/ml_task.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

using tcltest::TestmodeDrawDisplay;

TEST_F(TestmodeDrawDisplay, TestTaskDrawsTheCursorMarkerBeforeTheLinkUnderIt)
{
    // The pages' system queries answer from a fixture folder.
    testenv::TempDir sysroot;
    vhSysReset();
    vhSysSetRoot(sysroot.path().c_str());
    MlTaskSystem system;
    MlTask* mode = new MlTask(&system);
    CTestMode* task = nullptr;
    tcltest::captureStdout([&] { task = new CTestMode(mode); });
    system.ExecMain();
    system.ExecPost();
    KfFlushPrint();
    // "->" in the two cells before the first link on row 4, blanks before
    // the second on row 5; the caption follows from column 30.
    EXPECT_GT(whiteInCell(28, 4), 0);
    EXPECT_GT(whiteInCell(29, 4), 0);
    EXPECT_EQ(whiteInCell(28, 5), 0);
    EXPECT_EQ(whiteInCell(29, 5), 0);
    EXPECT_GT(whiteInCell(30, 5), 0) << "the second link's caption";

    task->GetTopMenu()->SetCursor(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    system.ExecMain();
    system.ExecPost();
    KfFlushPrint();
    EXPECT_EQ(whiteInCell(28, 4), 0);
    EXPECT_GT(whiteInCell(28, 5), 0) << "the marker moved with the cursor";
    EXPECT_GT(whiteInCell(29, 5), 0);
    vhSysReset();
    vhSysSetRoot(nullptr);
}

}  // namespace
