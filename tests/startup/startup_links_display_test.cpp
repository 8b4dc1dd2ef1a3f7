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
#include "game/enemies/enemy_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/screens/screen_common.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "game/stage/branch00.h"
#include "game/stage/crane01.h"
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

// A stand-in in any table is seen, and so is an entry a test's own set
// leaves null; the real set put back is clean again.
TEST(StartUpLinks, AStandInOrAMissingEntryIsReported)
{
    struct Case {
        const char* what;
        void (*install)();
        void (*restore)();
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"boss end of the effect tasks",
         [] {
             const AcrTaskLinks l = {[] { return 0; }};
             AcrTaskLinks_Install(&l);
         },
         [] { AcrTaskLinks_Install(nullptr); },
         {"AcrTaskLinks[0] (not the real call)"}},
        {"boss package of the backgrounds",
         [] {
             const BgMgrLinks l = {[](int) -> CAvpVizovezo* { return nullptr; }};
             BgMgrLinks_Install(&l);
         },
         [] { BgMgrLinks_Install(nullptr); },
         {"BgMgrLinks[0] (not the real call)"}},
        {"package load of the stage objects",
         [] {
             const ArticleMgrLinks l = {[](CAvpVizovezo*, IzChunk*, IzChunk*) { return 0; }};
             ArticleMgrLinks_Install(&l);
         },
         [] { ArticleMgrLinks_Install(nullptr); },
         {"ArticleMgrLinks[0] (not the real call)"}},
        {"a branch's own set without sounds",
         [] {
             const BranchLinks l = {};
             BranchLinks_Install(&l);
         },
         [] { BranchLinks_Install(nullptr); },
         {"BranchLinks[0]", "BranchLinks[1]", "BranchLinks[2]"}},
        {"crane stream",
         [] {
             const CraneSoundLinks l = {nullptr, [](int, int) { return 0; }};
             Crane_SetSoundLinks(&l);
         },
         [] { Crane_SetSoundLinks(nullptr); },
         {"CraneSoundLinks[1] (not the real call)"}},
        {"board-ID watch of the screens", [] { ScreenLinksGet().idDrawWatch = [](int, float, float) {}; },
         [] { ScreenLinks_Reset(); }, {"ScreenLinks[2] (not the real call)"}},
        {"enemy manager's package load",
         [] {
             EnemyMgrIoLinks l = EnemyMgrIoLinksReal();
             l.loadPackage = [](CAvpVizovezo*, IzChunk*, IzChunk*) { return 0; };
             EnemyMgrIoLinks_Install(&l);
         },
         [] { EnemyMgrIoLinks_Install(nullptr); },
         {"EnemyMgrIoLinks[3] (not the real call)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.install();
        EXPECT_EQ(linktables::MissingEntries(), c.expected);
        c.restore();
        EXPECT_EQ(linktables::MissingEntries(), std::vector<std::string>{});
    }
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
