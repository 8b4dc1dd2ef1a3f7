// The game manager over the simulated cabinet: the JVS board (coins, START,
// trigger, gun position), the credit module, the game input and the credit
// manager; the real job queue and data manager over bank files of one raw
// chunk each; a mode controller that records its requests; and scripted
// doubles for the HUD, the mini games, sounds and movies, installed through
// the game manager's links.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/hud/cs_player.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/io/gun_mgr.h"
#include "graphics/hy_objmanager.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/common/zero_area.h"

namespace gmtest {

// Bit masks within switch byte 0 of a player, the byte that button() sets on the board.
enum : uint8_t { SW_TRIGGER = 0x02, SW_START = 0x80 };

// A mode controller whose requests are recorded; it is never run.
class ModeRecorder : public CModeCtrl {
public:
    explicit ModeRecorder(MlTaskSystem* system) : CModeCtrl(system) {}
    // The mode does not change here; a test reads the last request and makes the switch itself, as
    // startPlay does.
    void SetNextMode(int mode) override { requests.push_back(mode); }
    std::vector<int> requests;
};

// A mini game whose end the test decides.
class ScriptedGame : public CMiniGame {
public:
    // The counter belongs to the World, because the number of deleted games has to be readable
    // after the game object is gone.
    ScriptedGame(MlTask* parent, int gameNo, signed char playerMode, signed char level, int* deleted)
        : CMiniGame(parent, gameNo, playerMode, level), deleted_(deleted)
    {
    }
    ~ScriptedGame() override { ++*deleted_; }

private:
    int* deleted_;
};

// One sound request; for streams the slot holds the channel.
struct Sound {
    int slot;
    int id;
    bool operator==(const Sound& o) const { return slot == o.slot && id == o.id; }
};

// What the game manager asked of the HUD, the mini games, sounds and movies,
// and the answers the test scripts.
struct World {
    World()
    {
        // The lambdas below capture nothing and find the test's World through self(), so one World
        // at a time can be in use.
        self() = this;
        links = {};
        links.setShown = [](int e, int on) { self()->shown[e] = on; };
        links.setCursor = [](int p, float x, float y, float z, float w) {
            self()->cursor[p][0] = x, self()->cursor[p][1] = y, self()->cursor[p][2] = z, self()->cursor[p][3] = w;
            self()->cursorWrites++;
        };
        links.createLife = [] { self()->log("createLife"); };
        links.resetLifeSprite = [](int p, int n) { self()->log("lifeSprite" + std::to_string(p) + "=" + std::to_string(n)); };
        links.createLoading = [](int s) { self()->log("createLoading" + std::to_string(s)); };
        links.updateLoading = [](signed char side, int kind, unsigned flag) {
            self()->log("updateLoading" + std::to_string(side) + std::to_string(kind) + std::to_string(flag));
        };
        // The end checks answer from plain members, so a test holds an animation by setting its
        // member to 0 and lets it end by setting it to 1.
        links.checkLoadingEnd = [](int) { return self()->loadingEnd; };
        links.createStageStartMovie = [](int s) { self()->log("stageStart" + std::to_string(s)); };
        links.checkStageStartMovieEnd = [] { return self()->stageStartEnd; };
        links.createHint = [] { self()->log("createHint"); };
        links.createSelect = [] { self()->log("createSelect"); };
        links.updateSelectPlayer = [](signed char row, signed char target) {
            self()->log("selectPlayer" + std::to_string(row) + "," + std::to_string(target));
        };
        links.checkSelectPlayerEnd = [] { return self()->selectPlayerEnd; };
        links.getDecided = [] { return self()->decided; };
        links.setDecided = [](int on) { self()->decided = on; };
        links.createMiniGamePic = [](int g) { self()->log("pic" + std::to_string(g)); };
        links.createMiniGameDemo = [](int g, signed char p) {
            self()->log("demo" + std::to_string(g) + "," + std::to_string(p));
        };
        links.checkMiniGameDemoEnd = [] { return self()->demoEnd; };
        links.miniGameDemoFrame = [] { return self()->demoFrame; };
        links.createLoadingRule = [](int g, signed char d, unsigned f) {
            self()->log("rule" + std::to_string(g) + "," + std::to_string(d) + "," + std::to_string(f));
        };
        links.checkGameOverEnd = [] { return self()->gameOverEnd; };
        links.newMiniGame = [](MlTask* parent, int g, signed char mode, signed char level) -> CMiniGame* {
            self()->log("new" + std::to_string(g) + "," + std::to_string(mode) + "," + std::to_string(level));
            // The game is created under the given parent and the World only remembers the latest
            // one. It does not delete it, so after the manager drops a game the pointer must not
            // be used until the next one is made.
            self()->game = new ScriptedGame(parent, g, mode, level, &self()->gamesDeleted);
            return self()->game;
        };
        links.st1BossCreateMgr = [](MlTask*) { self()->log("st1BossCreateMgr"); };
        links.miniGameCreateMgr = [](MlTask*) { self()->log("miniGameCreateMgr"); };
        links.seStart = [](int slot, int id, float volume) {
            EXPECT_EQ(volume, 1.0f);
            self()->se.push_back({slot, id});
        };
        links.seStop = [](int slot) { self()->seStops.push_back(slot); };
        links.streamStart = [](int ch, int id) { self()->streams.push_back({ch, id}); };
        links.streamStop = [](int ch) { self()->streamStops.push_back(ch); };
        links.getShown = [](int e) { return self()->shown[e]; };
        links.createContinue = [](signed char slot, unsigned a, unsigned b) {
            self()->log("continue" + std::to_string(slot) + "," + std::to_string(a) + "," + std::to_string(b));
        };
        links.updateContinue = [](signed char slot, float time, float total) {
            // The slot runs from -1 for the shared parts to 2, so it is moved up by one to index
            // the array: player 0's time is in element 1.
            self()->continueShown[slot + 1] = time;
            // A running offer reports the total 2400; the only other accepted call passes -1 for
            // both values.
            EXPECT_TRUE(total == 2400.0f || (time == -1.0f && total == -1.0f));
        };
        links.createContinueOver = [](signed char slot) { self()->log("over" + std::to_string(slot)); };
        links.freeContinue = [](signed char slot) { self()->log("freeContinue" + std::to_string(slot)); };
        links.createDark = [] { self()->log("createDark"); };
        links.destroyDark = [] {
            self()->log("destroyDark");
            // The flag is cleared together with the logged call, so that getShown reports the dark
            // screen as gone.
            self()->shown[GAMEUI_SHOWN_DARK] = 0;
        };
        links.createStageResult = [] { self()->log("createStageResult"); };
        links.createStageResultCSE = [](signed char mode, int r0, int r1, signed char* kind) {
            self()->log("resultCSE" + std::to_string(mode) + "," + std::to_string(r0) + "," + std::to_string(r1));
            *kind = self()->resultKind;
        };
        links.replaceLightning = [](int entry) { self()->lightning.push_back(entry); };
        links.createSecretEnding = [](signed char pattern) { self()->log("secret" + std::to_string(pattern)); };
        links.checkSecretEndingEnd = [] { return self()->secretEnd; };
        links.secretEndingFrame = [] { return self()->secretFrame; };
        links.finalScoreBGShown = [] { return self()->finalScoreBG; };
        links.createFinalScoreBG = [] { self()->finalScoreBG = 1; };
        links.destroyFinalScoreBG = [] { self()->finalScoreBG = 0; };
        links.checkFinalScoreEnd = [] { return self()->finalScoreEnd; };
        links.newNameEntry = [](MlTask*, signed char mode, signed char pos, tagRANKDATA* one,
                                tagRANKDATA_BOTH* both) -> CMarzoNameEntryScreen* {
            self()->log("nameEntry" + std::to_string(mode) + "," + std::to_string(pos));
            // The pointers to the manager's records are kept, so a test can look at or fill what a
            // real entry screen would have written.
            self()->entryRecord = one;
            self()->entryRecordBoth = both;
            // The scripted screen is only a token: the manager never looks inside.
            return reinterpret_cast<CMarzoNameEntryScreen*>(&self()->entryToken);
        };
        links.nameEntryTimeStopped = [](CMarzoNameEntryScreen*) { return self()->entryStopped; };
        links.nameEntryFinished = [](CMarzoNameEntryScreen*) { return self()->entryFinished; };
        links.nameEntryTimeUp = [](CMarzoNameEntryScreen*) { self()->log("timeUp"); };
        links.deleteNameEntry = [](CMarzoNameEntryScreen*) { self()->log("deleteNameEntry"); };
        links.createComingSoon = [] { self()->log("createComingSoon"); };
        links.checkComingSoonEnd = [] { return self()->comingSoonEnd; };
        links.clearSound = [] { self()->clears++; };
        links.movieLoad = [](int m) {
            self()->movies.push_back(m);
            // With the default movieRuns of 0 a loaded movie counts as finished at once. With 1 it
            // plays until the test sets moviePlaying to 0.
            self()->moviePlaying = self()->movieRuns;
        };
        links.moviePlay = [] { self()->moviePlays++; };
        links.movieIsPlay = [] { return self()->moviePlaying; };
        links.movieRelease = [] { self()->movieReleases++; };
        // A fixed seed gives the same random choices on each run.
        links.randomSeed = [] { return self()->seed; };
        GameLinks_Install(&links);
    }
    ~World()
    {
        // The links are taken out before self() is cleared, because each lambda that reaches the
        // World would go through a null pointer afterwards.
        GameLinks_Install(nullptr);
        self() = nullptr;
    }
    static World*& self()
    {
        // A static inside an inline function gives one shared pointer to every source that
        // includes this header.
        static World* p = nullptr;
        return p;
    }
    void log(const std::string& s) { calls.push_back(s); }
    // The whole text has to match, arguments included: "over0" does not find "over2".
    bool called(const std::string& s) const
    {
        for (const std::string& c : calls)
            if (c == s)
                return true;
        return false;
    }
    // Counts sound effects only; the stream starts are in their own list.
    int count(int id) const
    {
        int n = 0;
        for (const Sound& s : se)
            n += s.id == id;
        return n;
    }

    GameMgrLinks links;
    std::vector<std::string> calls;
    std::vector<Sound> se, streams;
    std::vector<int> seStops, movies, streamStops;
    float continueShown[4] = {0, 0, 0, 0};  // last time shown: the shared parts, slots 0 to 2
    std::vector<int> lightning;
    signed char resultKind = 0;
    int secretEnd = 1, finalScoreEnd = 1, finalScoreBG = 0, comingSoonEnd = 1;
    float secretFrame = 0.0f;
    int entryToken = 0, entryStopped = 0, entryFinished = 0;
    tagRANKDATA* entryRecord = nullptr;
    tagRANKDATA_BOTH* entryRecordBoth = nullptr;
    int shown[GAMEUI_SHOWN_NUM] = {};
    float cursor[2][4] = {};
    int cursorWrites = 0;
    // The end flags at 1 let loading, the stage start, the player selection and the game-over
    // screen finish at once; the demo starts at 0 and runs until a test ends it.
    int loadingEnd = 1, stageStartEnd = 1, selectPlayerEnd = 1, demoEnd = 0, gameOverEnd = 1, decided = 0;
    float demoFrame = 0.0f;
    int movieRuns = 0;  // a loaded movie plays until the test stops it
    int moviePlaying = 0, moviePlays = 0, movieReleases = 0, clears = 0;
    uint64_t seed = 12345;
    ScriptedGame* game = nullptr;
    int gamesDeleted = 0;
};

// Every bank a play of the tests touches, as a file of one raw chunk.
inline std::vector<int> playBanks()
{
    // A bank that is missing here has no file in the temporary directory, so a test that leads the
    // manager to another bank needs its number added.
    std::vector<int> b = {1, 9, 68, 113, 114, 115, 161, 164, 191, 192, 193, 231, 239, 240, 324};
    for (int i = 117; i <= 124; i++)
        b.push_back(i);
    for (int i = 232; i <= 235; i++)
        b.push_back(i);
    for (int i = 82; i <= 104; i++)
        b.push_back(i);
    for (int i = 140; i <= 157; i++)
        b.push_back(i);
    return b;
}

// Builds the surroundings the manager needs from the bottom up: board, heap, file server, object
// manager, job queue, data manager, then the mode controller and the input and credit tasks.
// TearDown takes them apart with the tasks first. A test normally calls startPlay, changes fields
// or scripted answers, and steps with frame().
class GameMgrTest : public guntest::JvsGunTest {
protected:
    void SetUp() override
    {
        JvsGunTest::SetUp();
        area_.assign(32u << 20);
        heap_ = new IzHeap(area_.data(), unsigned(area_.size()), 32);
        // The global heap of before is remembered, because TearDown has to put it back before it
        // deletes this one.
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_);
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        // Paths that start with "data+" lead into the test's temporary directory, where the bank
        // files are written below.
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        // The archive is built once and shared by all the tests; the same bytes go under the name
        // of each bank.
        static const std::vector<uint8_t> dummy = banktest::archive({{banktest::rawChunk("DUMY")}});
        for (int bank : playBanks())
            dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", dummy.data(), dummy.size());

        mode = new ModeRecorder(&modeTasks);
        // ModeCtrl has to point at the recorder before the credit manager and the play use it, so
        // that their mode changes are recorded.
        ModeCtrl = mode;
        mode->m_pModeTbl = MainModeInitFuncTbl;
        mode->m_CurrentMode = MODE_TITLE;
        root = new MlTask(&tasks);
        // The input and the credit manager become children of root, which is why TearDown deletes
        // only root.
        input = new_GameInput(root);
        credit = new_CreditMgr(root);
        uint8_t* c = IzArcadeServerGetSharedContext()->sysCredit.config;
        std::memcpy(c, ConfigDefaultCreditConfig, 32);
        // One coin makes one credit and both costs are 1, with free play off, so startPlay can
        // insert exactly one coin per player. The values are written before amCreditInit reads the
        // block.
        c[AM_CREDIT_CFG_COST] = 1;
        c[AM_CREDIT_CFG_COST + 1] = 1;
        c[AM_CREDIT_CFG_CHUTE_TYPE] = 0;
        c[AM_CREDIT_CFG_FREE_PLAY] = 0;
        c[AM_CREDIT_CFG_COINS_PER_CREDIT] = 1;
        ASSERT_EQ(amCreditInit(c, nullptr, nullptr), 0);
        amCreditSetDistribution(0x20, 0);
        for (auto& d : amCreditInfo.data)
            d.coinToCredit = 1;
        node().SetCoin(1, 0x10);
        exchange();
        exchange();
        // Ready; the credit display waits for bank 112, which is marked loaded.
        savedDisplayBank_ = DataBankEntryInfo[CREDIT_BANK];
        displayData_.resize(256);
        // The entry points at memory of this fixture, so no load job is needed for it.
        DataBankEntryInfo[CREDIT_BANK] = {};
        DataBankEntryInfo[CREDIT_BANK].dataNum = 256;
        DataBankEntryInfo[CREDIT_BANK].data = displayData_.data();
        DataBankEntryInfo[CREDIT_BANK].state = DATA_BANK_STATE_LOADED;
        for (int i = 0; i < 3; i++)
            frame();
        // The tests depend on a ready credit manager; checking it here makes a broken set-up fail
        // at once and not as a missing credit later.
        ASSERT_EQ(credit->ready, 1);
    }
    void TearDown() override
    {
        delete root;
        delete mode;
        // The manager has to be gone together with the tasks and the controller; one that is left
        // over would reach into the next test.
        EXPECT_EQ(pGameMgr, nullptr);
        ModeCtrl = nullptr;
        // The input object went with root, so the global pointer returns to the base object and
        // does not dangle.
        InputGame = &InputGameBase;
        g_ModeCtrlHooks.newGameMgr = ModeCtrlHooksReal.newGameMgr;
        // The real entry returns before all banks are freed, because the made-up one points into
        // displayData_, which the data manager did not allocate.
        DataBankEntryInfo[CREDIT_BANK] = savedDisplayBank_;
        g_pJobMgr->ReqFreeAllDataBank();
        // The request only queues the release; Flush works it off while the data manager and the
        // file server still exist.
        g_pJobMgr->Flush();
        DataMgr_Finish();
        JobMgr_Finish();
        for (int i = 0; i < 3; i++)
            _hyObjectManagerServer();
        _hyObjectManagerFinish();
        _hyObjectManagerCloseLibrary();
        IzFileServerFinish();
        // The old heap becomes the global one first, so that nothing allocates from or frees to
        // the heap deleted next.
        IzHeapSetGlobal(previousHeap_);
        delete heap_;
        JvsGunTest::TearDown();
    }

    void exchange()
    {
        // Hides the base class's function of the same name; the qualified call inside keeps it
        // from calling itself.
        guntest::quietly([this] { JvsGunTest::exchange(); });
    }
    CGameMgr* gm() const { return pGameMgr; }
    // The game's half of a frame: JVS exchange, game input, credit manager,
    // game manager, then the clean-up of killed tasks.
    void frameGame()
    {
        // The order matters: the exchange brings in the switches and coins, the input reads them,
        // the credit manager turns them into starts, and the game manager sees these in the same
        // frame. Thus one frame after a START is enough for an offer to be taken.
        exchange();
        input->Main();
        if (credit)
            credit->Main();
        // There is no manager before startPlay and after endPlay, and the cabinet's part of the
        // frame has to run then too.
        if (pGameMgr)
            pGameMgr->Main();
        // Killed tasks are removed only after the manager's step, so it can still use them until
        // it returns.
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
    }
    // The job queue's step of the frame, with the file server's service.
    void frameJobs()
    {
        // At most eight job steps run per frame, so a long load spreads over several frames. The
        // file server is served before each step, because a job that waits for a read could not go
        // on otherwise.
        for (int i = 0; i < 8; i++) {
            IzFileServerExecute();
            if (g_pJobMgr->DoAJob() == 0)
                break;
        }
    }
    void frame()
    {
        // The manager runs first, so a load it asks for can begin in the same frame.
        frameGame();
        frameJobs();
    }
    // Frames until the game manager's state is `state`; false after `limit`.
    bool runTo(int state, int limit = 400)
    {
        // The state is tested before each frame, so no frame runs when it is already reached. The
        // test after the loop covers the last frame.
        for (int i = 0; i < limit; i++) {
            if (gm() && gm()->state == state)
                return true;
            frame();
        }
        return gm() && gm()->state == state;
    }
    // Sets the switch on the board only; the game sees it at the next exchange, so a test calls
    // frame() after it.
    void button(int player, uint8_t mask, bool down) { node().SetButton(player, 0, mask, down); }
    // A press frame, then a release frame.
    void press(int player, uint8_t mask)
    {
        button(player, mask, true);
        frame();
        // The release gets a frame of its own; without it a second press would look like a button
        // that is still held.
        button(player, mask, false);
        frame();
    }
    void coin(int n = 1)
    {
        node().InsertCoins(1, uint16_t(n));
        // Exchanges at once but runs no frame, so the managers react to the coin in the next
        // frame.
        exchange();
    }
    // Raw gun channels whose calibrated position lands on the pixel (x, y)
    // of the 1360 x 768 aim frame; the smoothing settles over four frames.
    void aim(int player, float x, float y)
    {
        const ConfigGunAdjust* adjust = GunMgr_GetAdjust(unsigned(player));
        // A copy, taken once, so both searches work with the same calibration.
        GunAdjustValueType a = adjust->position;
        // Finds by halving the smallest raw value whose pixel is not below the wanted one. It
        // needs a position that rises with the raw value. The first try is 32767; if its pixel is
        // too small, the search goes on from 32768. A pixel out of reach ends at 65535.
        auto search = [&](float wanted, bool vertical) {
            unsigned lo = 0, hi = 65535;
            while (lo < hi) {
                const unsigned mid = (lo + hi) / 2;
                unsigned char bx = 0, by = 0;
                // The axis not searched for is held at its calibrated centre, so the two searches
                // do not depend on each other.
                GetAdjstGunPos(&bx, &by, uint16_t(vertical ? a.centerX : mid), uint16_t(vertical ? mid : a.centerY),
                               &a, 0);
                float lx = 0.0f, ly = 0.0f;
                CsGunToLayout(float(bx), float(by), &lx, &ly);
                const float px = vertical ? ly : lx;
                if (px < wanted)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return uint16_t(lo);
        };
        node().SetGun(player, search(x, false), search(y, true));
        // Without these frames the smoothed position would still lie between the old aim and the
        // new one. They are full frames, so countdowns and states move on by four as well.
        for (int i = 0; i < 4; i++)
            frame();
    }
    // Coins and START for the players, then the game mode with its manager.
    void startPlay(bool p0 = true, bool p1 = false)
    {
        coin(int(p0) + int(p1));
        if (p0)
            press(0, SW_START);
        if (p1)
            press(1, SW_START);
        // Checks both players, so a start that was booked for the wrong side is noticed too.
        ASSERT_EQ(credit->inPlay[0], int(p0));
        ASSERT_EQ(credit->inPlay[1], int(p1));
        ASSERT_FALSE(mode->requests.empty());
        ASSERT_EQ(mode->requests.back(), int(MODE_GAME));
        // The recorder only noted the request, so the mode is switched by hand before NewGAME
        // creates the manager as the mode's task.
        mode->m_CurrentMode = MODE_GAME;
        NewGAME();
        ASSERT_NE(pGameMgr, nullptr);
        ASSERT_EQ(mode->m_pModeTask, pGameMgr);
        input->inputEnabled = 1;
    }

    guntest::ConfigScope config;
    // Built before SetUp and destroyed after TearDown, so the links are still installed and the
    // counter of deleted games still exists while the tasks are taken down.
    World world;
    // Two systems, because frameGame cleans up only the mode's tasks; the input and the credit
    // manager live under root in the other one until TearDown.
    MlTaskSystem tasks, modeTasks;
    ModeRecorder* mode = nullptr;
    MlTask* root = nullptr;
    CGameInput* input = nullptr;
    CCreditMgr* credit = nullptr;
    testenv::TempDir dir_;

private:
    testarea::ZeroArea<> area_;
    IzHeap* heap_ = nullptr;
    IzHeap* previousHeap_ = nullptr;
    DATABANKENTRYINFO savedDisplayBank_{};
    // Backs the made-up credit display bank, so it must keep its size and place while that entry
    // is in the table.
    std::vector<DATABANKDATA> displayData_;
};

}  // namespace gmtest
