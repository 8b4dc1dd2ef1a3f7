// Mini games over the simulated cabinet: the game manager of
// game_mgr_fixture.h (JVS board, credits, game input, job queue and data
// manager over bank files) with the mini-game framework installed, a small
// test game derived from CMiniGame, the real interface task over a bank 112
// written with the bank builder (life icons, loading curtain, dark overlay)
// on a kit heap of its own, rule banks holding a demo and a rule scene,
// empty bank files under every number the games' lists name, a sound
// manager whose slot flags are real, and the sounds and effect players the
// framework asks for recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/app/game_links.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_gauge.h"
#include "game/minigame/mini_game.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/game_mgr_fixture.h"
#include "tests/game/game_ui_fixture.h"

namespace mgtest {

// Frames of the interface and rule sprites the tests rely on.
constexpr int32_t kCurtainEnd = 400;  // the loading curtain passes 360
constexpr int32_t kLifeEnd = 20;      // every life animation
constexpr int32_t kDemoEnd = 10;
constexpr int32_t kRuleEnd = 300;
constexpr int32_t kLoadingEnd = 200;
constexpr int32_t kCountDownEnd = 200;  // the loading screen's sprites pass its last boundary
constexpr int32_t kGaugeBarEnd = 200;   // a full side's fill

// What the framework played and started.
struct Calls {
    struct Se {
        int slot;  // -2: a one-shot in the first free slot
        int id;
        float volume = 1.0f;
    };
    struct Effect {
        int id, packageEntry, resourceEntry, layer;
    };
    std::vector<Se> se;
    std::vector<int> seStops;
    std::vector<std::pair<int, int>> streams;  // port, key
    std::vector<int> streamStops;
    int clears = 0;
    std::vector<Effect> effects;
    std::vector<int> kills;
    int killAlls = 0;
    std::vector<int> live;  // ids created and not killed yet

    int count(int id) const
    {
        return int(std::count_if(se.begin(), se.end(), [id](const Se& s) { return s.id == id; }));
    }
    bool played(int id) const { return count(id) > 0; }
    bool started(int slot, int id) const
    {
        return std::any_of(se.begin(), se.end(), [&](const Se& s) { return s.slot == slot && s.id == id; });
    }
    bool voice(int key) const
    {
        return std::find(streams.begin(), streams.end(), std::make_pair(1, key)) != streams.end();
    }
    int effectCount(int id) const
    {
        return int(std::count_if(effects.begin(), effects.end(), [id](const Effect& e) { return e.id == id; }));
    }
    bool alive(int id) const { return std::find(live.begin(), live.end(), id) != live.end(); }
    void clear() { *this = Calls(); }

    static Calls*& current()
    {
        static Calls* c = nullptr;
        return c;
    }
};

inline MiniGameCalls recordingCalls()
{
    MiniGameCalls c = {};
    c.sePlay = [](int id, float v) { Calls::current()->se.push_back({-2, id, v}); };
    c.seStart = [](int slot, int id, float v) { Calls::current()->se.push_back({slot, id, v}); };
    c.seStop = [](int slot) { Calls::current()->seStops.push_back(slot); };
    c.streamStart = [](int port, int key) { Calls::current()->streams.push_back({port, key}); };
    c.streamStop = [](int port) { Calls::current()->streamStops.push_back(port); };
    c.clearOnGame = [] { Calls::current()->clears++; };
    c.createEffect = [](int id, int a, int b, int layer) {
        Calls::current()->effects.push_back({id, a, b, layer});
        Calls::current()->live.push_back(id);
        return 1;
    };
    c.killEffect = [](int id) {
        std::vector<int>& live = Calls::current()->live;
        const bool any = std::find(live.begin(), live.end(), id) != live.end();
        live.erase(std::remove(live.begin(), live.end(), id), live.end());
        Calls::current()->kills.push_back(id);
        return any ? 1 : 0;
    };
    c.killAllEffects = [] {
        Calls::current()->live.clear();
        Calls::current()->killAlls++;
        return 1;
    };
    return c;
}

// The small test game: on each trigger press of a playing side during play
// it adds `step` to that side's gauge share (written directly), or, with
// `useService`, asks the gauge service for it.
class TestGame : public CMiniGame {
public:
    TestGame(MlTask* parent, int gameNo, signed char playerMode, signed char level)
        : CMiniGame(parent, gameNo, playerMode, level)
    {
        live() = this;
    }
    ~TestGame() override
    {
        if (live() == this)
            live() = nullptr;
    }
    void Main() override
    {
        if (!g_CPauseMgr.paused && phase == MG_LOOP && g_pGameInput && g_pGameInput->inputEnabled) {
            for (int s = 0; s < 2; s++) {
                if (!(pCreditMgr && pCreditMgr->inPlay[s]) || !Input_GunPressSub(static_cast<signed char>(s)))
                    continue;
                if (useService)
                    IncSuccessGauge(static_cast<signed char>(s), step, nullptr, 0, 0, 0);
                else
                    gauge[s] += step;
            }
        }
        CMiniGame::Main();
    }
    void ChangePhaseInit() override { changePhaseInits++; }
    void SuccessInit() override { successInits++; }
    void FailedInit() override { failedInits++; }
    void BossSuccess() override { bossSuccesses++; }
    void BossFailed() override { bossFailures++; }

    static TestGame*& live()
    {
        static TestGame* g = nullptr;
        return g;
    }
    static CMiniGame* make(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    {
        return new TestGame(parent, gameNo, playerMode, level);
    }

    float step = 0.25f;
    bool useService = false;
    int changePhaseInits = 0, successInits = 0, failedInits = 0, bossSuccesses = 0, bossFailures = 0;
};

// Every bank a game's lists, rule screen and last-boss phases name.
inline std::vector<int> gameBanks()
{
    std::vector<int> banks = {93, 94, 106, 107, 108, 109};
    for (int g = 0; g < MINIGAME_NUM; g++) {
        for (const MINIGAME_BANK_LIST* l : {&s_BankListTbl_All[g], &s_SEBankListTbl_All[g]})
            for (int i = 0; i < l->num; i++)
                banks.push_back(l->banks[i]);
        if (g_MiniGameTblInit[g].ruleBank >= 0)
            banks.push_back(g_MiniGameTblInit[g].ruleBank);
    }
    std::sort(banks.begin(), banks.end());
    banks.erase(std::unique(banks.begin(), banks.end()), banks.end());
    return banks;
}

class MiniGameTest : public gmtest::GameMgrTest {
protected:
    void SetUp() override
    {
        GameMgrTest::SetUp();
        if (HasFatalFailure())
            return;
        std::copy(std::begin(g_MiniGameTblInit), std::end(g_MiniGameTblInit), std::begin(g_MiniGameTbl));
        static const std::vector<uint8_t> dummy = banktest::archive({{banktest::rawChunk("DUMY")}});
        for (int bank : gameBanks())
            dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", dummy.data(), dummy.size());
        for (int g = 0; g < MINIGAME_NUM; g++)
            if (g_MiniGameTblInit[g].ruleBank >= 0)
                writeRuleBank(g_MiniGameTblInit[g].ruleBank, kRuleEnd);
        // The interface's stars and flights make their trunks on the kit heap.
        ASSERT_NO_FATAL_FAILURE(kit_.Start());
        // Bank 112: the credit display's stand-in is replaced by a real bank.
        DataBankEntryInfo[GAMEUI_BANK] = {};
        static const std::vector<uint8_t> bytes = [] {
            bankbuild::BankBuilder hud;
            uitest::addInterfaceEntries(hud);
            addInterfaceEntries(hud);
            return hud.build();
        }();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK].name) + ".bnk", bytes.data(), bytes.size());
        g_pJobMgr->ReqEntryDataBank(GAMEUI_BANK, 0, 0);
        // Stage 1's bank with the loading screen that CLOSE plays.
        static const std::vector<uint8_t> stageBytes = [] {
            bankbuild::BankBuilder stage;
            stage.crops(9, {uitest::pictureCrops()});
            for (int entry = 0; entry <= 4; entry++)
                stage.scene(entry, uitest::spriteScene(6, {kLoadingEnd}));
            return stage.build();
        }();
        dir_.write(std::string(DataBankTypeTable[121].name) + ".bnk", stageBytes.data(), stageBytes.size());
        g_pJobMgr->ReqEntryDataBank(121, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(DataMgr_IsLoadDataBank(GAMEUI_BANK), 1);

        sound_ = new CSoundMgr{};
        pSoundMgr = sound_;
        calls.clear();
        Calls::current() = &calls;
        const MiniGameCalls recording = recordingCalls();
        MiniGame_SetCalls(&recording);
        g_CPauseMgr.Init();
        MiniGame_InstallHooks();
        // The game manager's own set with the real mini-game task and
        // scene managers.
        GameMgrLinks links = GameLinks();
        links.newMiniGame = GameLinksReal().newMiniGame;
        links.miniGameCreateMgr = GameLinksReal().miniGameCreateMgr;
        GameLinks_Install(&links);
        for (int g = 0; g < MINIGAME_NUM; g++)
            MiniGame_SetFactory(g, &TestGame::make);
        ui = new_GameUI(root);
        ui->CreateLoading(0);
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        for (int g = 0; g < MINIGAME_NUM; g++)
            MiniGame_SetFactory(g, nullptr);
        MiniGame_SetCalls(nullptr);
        Calls::current() = nullptr;
        GameUI_SetMiniGameSource(nullptr);
        g_CPauseMgr.Init();
        if (ui) {
            ui->Kill();
            tasks.ExecCleanUp();
        }
        kit_.Finish();
        pSoundMgr = nullptr;
        delete sound_;
        g_pJobMgr->ReqFreeDataBank(GAMEUI_BANK, 0);
        g_pJobMgr->ReqFreeDataBank(121, 0);
        g_pJobMgr->Flush();
        std::copy(std::begin(g_MiniGameTblInit), std::end(g_MiniGameTblInit), std::begin(g_MiniGameTbl));
        GameMgrTest::TearDown();
    }

    // A rule bank: a demo scene (entry 0) and a rule scene of three banks
    // (entry 1) for the common layout, the same for the stage-1 boss's
    // entries 7 and 8, and crops for both layouts.
    // The bytes depend on the rule's end alone, so each is built once a
    // program: every test's set-up writes a rule bank for each game.
    void writeRuleBank(int bank, int32_t ruleEnd)
    {
        static std::map<int32_t, std::vector<uint8_t>> built;
        auto it = built.find(ruleEnd);
        if (it == built.end()) {
            bankbuild::BankBuilder b;
            const std::vector<cstest::CropList> crops = {uitest::pictureCrops()};
            for (int entry : {2, 3, 4, 5})
                b.crops(entry, crops);
            b.scene(0, uitest::spriteScene(1, {kDemoEnd, kDemoEnd, kDemoEnd}));
            b.scene(1, uitest::spriteScene(2, {ruleEnd, ruleEnd, ruleEnd}));
            b.scene(7, uitest::spriteScene(1, {kDemoEnd}));
            b.scene(8, uitest::spriteScene(2, {ruleEnd, ruleEnd, ruleEnd}));
            it = built.emplace(ruleEnd, b.build()).first;
        }
        const std::vector<uint8_t>& bytes = it->second;
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    void writeBank(int bank, const banktest::BankLists& lists)
    {
        const std::vector<uint8_t> bytes = banktest::archive(lists);
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // Star, add-life and equipment-sign effects, life icons (crops 217,
    // scenes 144 and 165 with 28 banks), the loading curtains (crops 211,
    // scenes 61, 62, 133) and the count-down (scene 50).
    static void addInterfaceEntries(bankbuild::BankBuilder& b)
    {
        // The stars', add-life flights' and equipment signs' effects (the
        // interface starts trunks on them).
        for (int e : {1, 2, 5, 6, 7, 9, 15})
            b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000))));
        for (int e : {17, 18, 21, 22, 23, 25, 31})
            b.raw(e, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        const std::vector<cstest::CropList> crops = {uitest::pictureCrops()};
        b.crops(217, crops);
        b.crops(211, crops);
        b.scene(144, uitest::spriteScene(3, std::vector<int32_t>(28, kLifeEnd)));
        b.scene(165, uitest::spriteScene(4, std::vector<int32_t>(28, kLifeEnd)));
        for (int entry : {61, 62, 133})
            b.scene(entry, uitest::spriteScene(5, {kCurtainEnd}));
        // The count-down and the crops of the time elements.
        for (int e : {201, 202, 212, 215})
            b.crops(e, crops);
        b.scene(50, uitest::spriteScene(7, {kCountDownEnd}));
        // The gauge's crops and bars: steady, fill, fall and over-half, left
        // side then right.
        b.crops(203, crops);
        for (int e : {57, 152, 145, 151, 37, 139, 32, 138})
            b.scene(e, uitest::spriteScene(8, {kGaugeBarEnd}));
    }

    // The game's half of a frame: JVS exchange, game input, credit manager,
    // pause manager, game manager (which hands the phase over), the mini
    // game and the interface.
    void stepGame()
    {
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        if (TestGame* g = TestGame::live(); g && !g->IsKilled()) {
            g->Main();
            phases.push_back(g->phase);
        }
        if (ui)
            ui->Main();
    }
    // A whole frame with the game that current() answers (read again after
    // the game manager's step, which may end it): its Main, and its Draw
    // when asked and it is still the same game, between the game manager
    // and the interface; its phase after Main is recorded.
    template <class Current>
    void frameWith(Current current, bool draw = false)
    {
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        if (CMiniGame* g = current(); g && !g->IsKilled()) {
            g->Main();
            phases.push_back(g->phase);
            if (draw && current() == g)
                g->Draw();
        }
        if (ui)
            ui->Main();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    // A whole frame: the game's half, the clean-up, the credit service and
    // the job queue's step.
    void step()
    {
        stepGame();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            step();
    }
    TestGame* game() const { return TestGame::live(); }
    int phase() const { return game() ? game()->phase : -1; }
    // Frames until the game's phase is `p`; false after `limit` frames.
    bool runToPhase(int p, int limit = 1200)
    {
        for (int i = 0; i < limit; i++) {
            if (game() && game()->phase == p)
                return true;
            step();
        }
        return game() && game()->phase == p;
    }
    // Frames while the phase stays `p`: how many frames it lasted.
    int framesIn(int p, int limit = 2000)
    {
        int n = 0;
        while (game() && game()->phase == p && n < limit) {
            step();
            n++;
        }
        return n;
    }
    void pressStep(int player, uint8_t mask)
    {
        button(player, mask, true);
        step();
        button(player, mask, false);
        step();
    }
    // Starts the play for the sides and enters mini game `gameNo` the way
    // the game manager does after its rule demonstration.
    void enterGame(int gameNo, bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = gameNo;
        gm()->EnterMiniGame();
        ASSERT_NE(game(), nullptr);
        ASSERT_EQ(gm()->miniGame, game());
        phases.clear();
    }
    // Enters the game with the sides playing and the last-boss phase stored,
    // and runs it to its first play frame (a rule screen ended with START
    // of the first playing side); the calls and the road start afresh.
    void toLoop(int gameNo, bool p0 = true, bool p1 = false, int8_t bossPhase = 0)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->lastBossPhase = bossPhase;
        gm()->gameNo = gameNo;
        gm()->EnterMiniGame();
        ASSERT_NE(game(), nullptr);
        for (int i = 0; i < 2000 && phase() != MG_LOOP; i++) {
            if (phase() == MG_RULE)
                pressStep(p0 ? 0 : 1, gmtest::SW_START);
            else
                step();
        }
        ASSERT_EQ(phase(), MG_LOOP);
        calls.clear();
        phases.clear();
    }
    // A fresh fixture inside a test that runs a table of games.
    void again()
    {
        TearDown();
        SetUp();
    }
    // Phases in the order they ran, each once.
    std::vector<int> road() const
    {
        std::vector<int> r;
        for (int p : phases)
            if (r.empty() || r.back() != p)
                r.push_back(p);
        return r;
    }

    CGameUI* ui = nullptr;
    Calls calls;
    std::vector<int> phases;

private:
    CSoundMgr* sound_ = nullptr;
    acrtest::EffectKit kit_;
};

}  // namespace mgtest
