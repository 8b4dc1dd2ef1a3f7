// The game's own start-up on the generated data tree, as the game program
// runs it, leaves every link table complete and every seam with a real set
// holding the real calls: no call the game makes across its subsystems is
// silently absent or replaced once the frame loop runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/app_call.h"
#include "game/app/my_app.h"
#include "tests/common/link_tables.h"
#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

// Looks at the tables once the first frames have run, then ends the run.
class FirstFrames : public AppCallRecorder {
public:
    bool Call(const char* name) override {
        if (std::strcmp(name, "glXSwapBuffers") == 0 && ++frames == kFrames) {
            missing = linktables::MissingEntries();
            if (myapp) {
                myapp->_bQuit = 1;
            }
        }
        return true;
    }

    static constexpr int kFrames = 3;
    int frames = 0;
    std::vector<std::string> missing = {"the loop never ran"};
};

TEST(StartUpLinks, TheTablesHoldTheRealCallsBeforeTheStartUp) {
    EXPECT_EQ(linktables::MissingEntries(), std::vector<std::string>{});
}

TEST(StartUpLinks, TheGameRunsItsFramesWithEveryLinkTableEntryInPlace) {
    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    VhJvsChain board(1);
    FirstFrames run;
    EXPECT_EQ(playrun::RunGame(root.path(), board, run), 0);
    EXPECT_EQ(run.frames, FirstFrames::kFrames);
    EXPECT_EQ(run.missing, std::vector<std::string>{}) << testing::PrintToString(run.missing);
    std::printf("%d link tables, %d entries\n", linktables::TableCount(), linktables::EntryCount());
}

}  // namespace
