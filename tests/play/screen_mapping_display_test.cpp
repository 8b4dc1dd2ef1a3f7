// Every 2-D element on the screen, whatever its size: the in-game interface's
// elements and the out-of-game screens drawn over a probe data tree, the
// project manifest's banks with every scene a small cell at the layout
// origin, so that what lands where is the elements' own placing and the one
// mapping onto the screen; the mini games' own 2-D elements over the
// generated tree, whose cells stand where the games move them. Each drawn
// quad (the vertices the draws submit to the render layers, read before any
// rendering) must lie inside the screen of its layer, for player 1 and
// player 2, on the 640 x 480 screen and on a 1024 x 600 one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/io/credit_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/app/job_que.h"
#include "game/app/mini_game_tbl.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_gauge.h"
#include "game/hud/ui_star.h"
#include "game/players/camera/cam_layer.h"
#include "game/players/camera/cam_mgr.h"
#include "game/app/config_mgr.h"
#include "game/screens/coming_soon.h"
#include "game/screens/name_entry.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"
#include "game/screens/tutorial.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/lastboss/last_boss01.h"
#include "game/minigame/lastboss/last_boss02.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"
#include "game/minigame/lastboss/lb_boss.h"
#include "game/minigame/mini_game.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "game/gungames/circuit09/gun_game09.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/gungames/stage01/gun_game02.h"
#include "game/gungames/zombie_door21/gun_game21.h"
#include "game/pedalgames/balloon20/p20_zombie.h"
#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "game/pedalgames/race10/pedal_game10.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "game/pedalgames/step05/pedal_game05.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/DrawPrim/nndrawprimitive.h"
#include "system/iz_fileserver.h"
#include "tests/common/screen_quads.h"
#include "tests/common/test_env.h"
#include "tests/game/layer_display_fixture.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"

namespace {

namespace fs = std::filesystem;

// The probe cell: small, near the layout origin, so that a quad lands where
// the element places its sprite.
constexpr int kProbeAt = 16, kProbeSide = 8, kProbeBanks = 64;

// The banks the elements and screens below read.
const std::vector<int> kBanks = {GAMEUI_BANK, GAMEUI_BANK_GAMEOVER, 113, 114, BANK_MINISELECT, 161, 164, 231};

// The project manifest's banks (no media); with `probe`, each scene row a
// probe cell with enough animation banks for every element, else the
// generated tree's own cells.
std::string writeTree(const std::string& root, bool probe)
{
    std::string text;
    if (!makefs::ReadFile(testenv::sourceDir() + "/fs-src/manifest.txt", &text))
        return "cannot read the manifest";
    makefs::Manifest m = makefs::ParseManifest(text);
    if (!m.errors.empty())
        return m.errors.front();
    m.movies.clear();
    m.archives.clear();
    m.soundLists.clear();
    for (auto& [bank, rows] : m.banks)
        for (auto& [entry, row] : rows.entries)
            if (probe && row.kind == "HCSA") {
                row.props["x"] = row.props["y"] = std::to_string(kProbeAt);
                row.props["w"] = row.props["h"] = std::to_string(kProbeSide);
                row.props["frames"] = "60";
                row.props["banks"] = std::to_string(kProbeBanks);
            }
    const makefs::TreeReport report = makefs::WriteTree(m, root + "/fs");
    return report.errors.empty() ? "" : report.errors.front();
}

struct ScreenSize {
    unsigned width, height;
};
ScreenSize s_spriteSize{640, 480};
int probeResolution(unsigned* w, unsigned* h)
{
    *w = s_spriteSize.width;
    *h = s_spriteSize.height;
    return 1;
}

GameUIMiniGameView s_view{};
int readView(GameUIMiniGameView* out)
{
    *out = s_view;
    return 1;
}

// A case's name as a test name.
std::string caseName(const char* name)
{
    std::string n;
    for (const char* c = name; *c != '\0'; c++)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

using screenquads::Quad;

class ScreenMappingTest : public layerdisplay::LayerDisplayTest {
protected:
    static void SetUpTestSuite()
    {
        tree_ = new testenv::TempDir();
        treeProblem_ = writeTree(tree_->path(), true);
    }
    static void TearDownTestSuite()
    {
        delete tree_;
        tree_ = nullptr;
        delete generated_;
        generated_ = nullptr;
    }
    // The tree the case reads: the probe tree, or the generated tree for
    // the elements whose placing lies in their scenes' cells.
    virtual bool probeTree() const { return true; }

    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(treeProblem_, "");
        if (!probeTree() && generated_ == nullptr) {
            generated_ = new testenv::TempDir();
            generatedProblem_ = writeTree(generated_->path(), false);
        }
        ASSERT_EQ(generatedProblem_, "");
        const testenv::TempDir* tree = probeTree() ? tree_ : generated_;
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (tree->path() + "/fs/test/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        started_ = true;
        for (int bank : kBanks)
            load(bank);
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        GameUI_SetMiniGameSource(&readView);
        CamLayer_SetSpriteResolutionFunc(&probeResolution);
    }
    void TearDown() override
    {
        CamLayer_SetSpriteResolutionFunc(nullptr);
        s_spriteSize = {640, 480};
        GameUI_SetMiniGameSource(nullptr);
        pFrameRateMgr = nullptr;
        if (started_) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        LayerDisplayTest::TearDown();
    }

    void load(int bank)
    {
        if (DataMgr_IsLoadDataBank(bank))
            return;
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        EXPECT_TRUE(DataMgr_IsLoadDataBank(bank)) << "bank " << bank;
    }

    // The 2-D layers' screens take the size, as the camera manager gives
    // them the sprite resolution at start-up.
    void useScreen(ScreenSize s)
    {
        s_spriteSize = s;
        g_CamMgr->InitAllCamera();
    }

    // Empties every layer, the frame's entry work and its vertex pool, as a
    // rendered frame leaves them.
    static void dropRecorded()
    {
        for (int n = 0; n < ENV_LAYER_NUM; n++)
            if (HyEnv* env = g_EnvMgr->GetEnv(n))
                env->_cleanupEntry();
        _hySystemReleaseAllEntry();
        _hySystemReleaseAllVtxPool();
    }

    // Every layer's: a game may draw a sprite in screen mode into its
    // scene's layer.
    static std::vector<Quad> recorded() { return screenquads::Recorded(0, ENV_LAYER_NUM - 1); }

    // Every quad inside its screen; at least one quad.
    static void expectOnScreen(const std::vector<Quad>& quads)
    {
        EXPECT_FALSE(quads.empty()) << "nothing drawn";
        for (const Quad& q : quads)
            EXPECT_TRUE(q.inside()) << q.where();
    }

    // Runs `frames` frames of the tasks (the data manager's jobs done
    // before each), checks what the last one drew and ends the tasks.
    void expectOnScreenAfter(MlTaskSystem& tasks, int frames)
    {
        for (int f = 0; f <= frames; f++) {
            dropRecorded();
            g_pJobMgr->Flush();
            tasks.ExecPre();
            tasks.ExecMain();
            tasks.ExecDraw();
            tasks.ExecPost();
            tasks.ExecCleanUp();
        }
        expectOnScreen(recorded());
        dropRecorded();
        tasks.KillAllTask();
        tasks.ExecCleanUp();
        g_pJobMgr->Flush();
    }

    CFrameRateMgr rate_{};
    bool started_ = false;
    static testenv::TempDir* tree_;
    static std::string treeProblem_;
    static testenv::TempDir* generated_;
    static std::string generatedProblem_;
};

testenv::TempDir* ScreenMappingTest::tree_ = nullptr;
std::string ScreenMappingTest::treeProblem_;
testenv::TempDir* ScreenMappingTest::generated_ = nullptr;
std::string ScreenMappingTest::generatedProblem_;

const ScreenSize kSizes[] = {{640, 480}, {1024, 600}};

// ---------------------------------------------------------------------------
// The in-game interface

// One element shown for a player (0 or 1) by the interface task, which then
// runs `frames` frames before the frame whose draws are read.
struct Element {
    const char* name;
    std::function<void(CGameUI&, CGameMgr&, int player)> show;
    int frames = 2;
};

const Element kElements[] = {
    {"black", [](CGameUI& ui, CGameMgr&, int) { ui.CreateBlack(2); }},
    {"dark", [](CGameUI& ui, CGameMgr&, int) { ui.CreateDark(1); }},
    {"continue count-down", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.continueMusic = 1;
         ui.CreateContinue(-1, 0, 0);
         ui.CreateContinue(static_cast<signed char>(p), 0, 0);
     }},
    {"continue prompt", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.continueMusic = 0;
         ui.CreateContinue(-1, 0, 0);
         ui.CreateContinue(static_cast<signed char>(p), 0, 0);
     }},
    {"continue shared", [](CGameUI& ui, CGameMgr&, int) { ui.CreateContinue(-1, 1, 1); }},
    {"game over", [](CGameUI& ui, CGameMgr&, int) { ui.CreateGameOver(0); }},
    {"mini-game result",
     [](CGameUI& ui, CGameMgr&, int p) {
         ui.Create_mini_result(static_cast<signed char>(p), 5);
         ui.Create_mini_result_goodjob(static_cast<signed char>(p));
     }},
    {"two players' mini-game result",
     [](CGameUI& ui, CGameMgr&, int p) {
         ui.Create_mini_result(2, 5);
         ui.Create_mini_result_goodjob(static_cast<signed char>(p));
     }},
    {"success gauge and retry bonus",
     [](CGameUI& ui, CGameMgr&, int p) {
         s_view = GameUIMiniGameView{static_cast<int8_t>(p), {0.5f, 0.5f}, {0, 0}};
         ui.CreateSuccessGauge(p);
         ui.InitSuccessGauge(p);
         ui.gaugeShown = 1;
         ui.retryBonusMode = 1;
     }},
    {"two players' success gauge",
     [](CGameUI& ui, CGameMgr&, int) {
         s_view = GameUIMiniGameView{2, {1.0f, 1.0f}, {1, 1}};
         ui.CreateSuccessGauge(2);
         ui.InitSuccessGauge(2);
         ui.gaugeShown = 1;
         ui.retryBonusMode = 1;
     }},
    {"combo", [](CGameUI& ui, CGameMgr&, int p) { ui.CreateCombo(static_cast<signed char>(p), 123); }},
    {"target value", [](CGameUI& ui, CGameMgr&, int p) { ui.Create_target_value(static_cast<signed char>(p), 35, 0); },
     40},
    {"shoot points",
     [](CGameUI& ui, CGameMgr&, int p) {
         pCreditMgr->inPlay[p] = 1;
         ui.CreateShootPoint(1);
         ui.enable_shoot_point(p);
         ui.SetShootPointPos(p, p == 0 ? 200.0f : 1160.0f, 600.0f, 0.0f, 1.0f);
     }},
    {"life", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.life[p] = 3;
         ui.CreateLife();
         ui.lifeShown = 1;
     }},
    {"time", [](CGameUI& ui, CGameMgr&, int p) {
         ui.CreateTime(static_cast<signed char>(p), 3000.0f);
         ui.timeShown = 1;
     }},
    {"time bonus", [](CGameUI& ui, CGameMgr&, int p) { ui.CreateTimeBonus(static_cast<signed char>(p), 30); }},
    {"count-down", [](CGameUI& ui, CGameMgr&, int) { ui.CreateCountDown(); }},
    {"coming soon", [](CGameUI& ui, CGameMgr&, int) { ui.CreateComingSoon(); }},
    {"newcomer", [](CGameUI& ui, CGameMgr&, int p) { ui.CreateNewComer(static_cast<signed char>(p)); }},
    {"advertise", [](CGameUI& ui, CGameMgr&, int p) { ui.CreateAdvertiseAnimation(unsigned(p)); }},
    {"hint", [](CGameUI& ui, CGameMgr&, int) { ui.CreateHint(); }},
    {"final score", [](CGameUI& ui, CGameMgr&, int p) {
         ui.CreateFinalScoreBG();
         ui.CreateFinalScore(static_cast<signed char>(p));
     }},
    {"stage results", [](CGameUI& ui, CGameMgr&, int p) {
         signed char winner = -1;
         ui.CreateStageResultCSE(static_cast<signed char>(p), 1, 2, winner);
     }},
    {"route map, stage 1", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.stage = 0;
         gm.clearCount = p;
         ui.CreateSelect();
         ui.CreateSelectHint();
     }},
    {"route map, stage 2", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.stage = 1;
         gm.clearCount = p;
         ui.CreateSelect();
     }},
    {"route map, stage 3", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.stage = 2;
         gm.clearCount = p;
         ui.CreateSelect();
     }},
    {"route map, stage 4", [](CGameUI& ui, CGameMgr& gm, int p) {
         gm.stage = 3;
         gm.clearCount = p;
         ui.CreateSelect();
     }},
};

class InterfaceMappingTest : public ScreenMappingTest, public testing::WithParamInterface<Element> {};

TEST_P(InterfaceMappingTest, EveryQuadLiesOnTheScreenForEitherPlayerAndSize)
{
    const Element& e = GetParam();
    for (const ScreenSize size : kSizes) {
        useScreen(size);
        for (int player = 0; player < 2; player++) {
            SCOPED_TRACE(testing::Message() << e.name << ", player " << player + 1 << ", " << size.width << " x "
                                            << size.height);
            for (int stage = 0; stage < GM_STAGE_NUM && stage < 4; stage++)
                load(BANK_SELECT_ST01 + stage);
            MlTaskSystem idle;
            MlTask* idleRoot = new MlTask(&idle);
            pCreditMgr = new CCreditMgr(idleRoot);
            CGameMgr* gm = new CGameMgr(idleRoot);
            gm->stage = 0;
            gm->life[0] = gm->life[1] = 3;
            MlTaskSystem tasks;
            CGameUI* ui = new_GameUI(new MlTask(&tasks));
            e.show(*ui, *gm, player);
            expectOnScreenAfter(tasks, e.frames);
            idle.KillAllTask();
            idle.ExecCleanUp();
            pGameMgr = nullptr;
            pCreditMgr = nullptr;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, InterfaceMappingTest, testing::ValuesIn(kElements),
                         [](const testing::TestParamInfo<Element>& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Out-of-game screens

tagRANKDATA s_solo{};
tagRANKDATA_BOTH s_pair{};

// A screen and the banks the mode controller has loaded for it.
struct Screen {
    const char* name;
    std::function<MlTask*(MlTask* root)> make;
    std::vector<int> banks = {};
    int frames = 30;
};

const Screen kScreens[] = {
    {"logo", [](MlTask* r) -> MlTask* { return new CLogoScreen(r); }},
    {"rating", [](MlTask* r) -> MlTask* { return new CRatingScreen(r); }},
    {"warning", [](MlTask* r) -> MlTask* { return new CWarnDisp(r); }, {SCREEN_BANK_LOGO}},
    {"title", [](MlTask* r) -> MlTask* { return new CTitle(r); }, {SCREEN_BANK_TITLE, SCREEN_BANK_SE_TITLE}},
    {"tutorial", [](MlTask* r) -> MlTask* { return new CTutorial(r); }},
    {"coming soon", [](MlTask* r) -> MlTask* { return new CComingSoon(r); }, {SOON_BANK}},
    {"name entry, player 1", [](MlTask* r) -> MlTask* { return new CMarzoNameEntryScreen(r, 0, 0, &s_solo); }},
    {"name entry, player 2", [](MlTask* r) -> MlTask* { return new CMarzoNameEntryScreen(r, 1, 0, &s_solo); }},
    {"name entry, both players", [](MlTask* r) -> MlTask* { return new CMarzoNameEntryScreen(r, 2, 0, &s_pair); }},
};

class ScreenTest : public ScreenMappingTest, public testing::WithParamInterface<Screen> {};

TEST_P(ScreenTest, EveryQuadLiesOnTheScreenForEitherSize)
{
    const Screen& s = GetParam();
    for (const ScreenSize size : kSizes) {
        SCOPED_TRACE(testing::Message() << s.name << ", " << size.width << " x " << size.height);
        useScreen(size);
        for (int bank : s.banks)
            load(bank);
        MlTaskSystem tasks;
        s.make(new MlTask(&tasks));
        g_pJobMgr->SetSignal(0, 1);
        expectOnScreenAfter(tasks, s.frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Over the generated tree: elements whose placing lies partly in their
// scenes' cells (a sprite moved to a point has its picture around the
// origin, a full-screen picture covers the frame), so the tree's own cells
// are drawn.

class GeneratedTreeTest : public ScreenMappingTest {
protected:
    bool probeTree() const override { return false; }

    // Every quad of the frame's draws inside its screen; the first one
    // outside, and how many, reported.
    static void expectDrawnOnScreen()
    {
        const std::vector<Quad> quads = recorded();
        dropRecorded();
        EXPECT_FALSE(quads.empty()) << "nothing drawn";
        const auto outside = std::count_if(quads.begin(), quads.end(), [](const Quad& q) { return !q.inside(); });
        const auto first = std::find_if(quads.begin(), quads.end(), [](const Quad& q) { return !q.inside(); });
        EXPECT_EQ(outside, 0) << "of " << quads.size() << ", first " << first->where();
    }
};

// The black element frames the picture: its second part (the advertise and
// demonstration screens' kinds 1 and 0) is two opaque black bands along the
// screen's top and bottom, its first part (kinds 1 and 2) a full-screen
// black fade that is clear until a movie's end lets it run, and its third
// (kind 2) stays inside the screen; at each size.
TEST_F(GeneratedTreeTest, TheBlackElementFramesThePictureAndFadesItOnlyAtAMoviesEnd)
{
    for (const ScreenSize size : kSizes) {
        useScreen(size);
        for (signed char kind = 0; kind < 3; kind++) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", " << size.width << " x " << size.height);
            MlTaskSystem tasks;
            CGameUI* ui = new_GameUI(new MlTask(&tasks));
            ASSERT_EQ(ui->CreateBlack(kind), 1);
            auto frame = [&](bool step) {
                dropRecorded();
                tasks.ExecPre();
                if (step)
                    tasks.ExecMain();
                tasks.ExecDraw();
                return recorded();
            };
            // The fade's alpha, -1 when no full-screen quad of the element is drawn.
            auto fade = [&](const std::vector<Quad>& quads) {
                for (const Quad& q : quads)
                    if (screenquads::DrawsFrom(q, ui->blackCrops) && q.left <= 0.5f && q.top <= 0.5f &&
                        q.right >= q.width - 0.5f && q.bottom >= q.height - 0.5f)
                        return int(q.colour & 0xFFu);
                return -1;
            };
            const std::vector<Quad> quads = frame(true);
            int top = 0, bottom = 0;
            for (const Quad& q : quads) {
                EXPECT_TRUE(q.inside()) << q.where();
                if (!screenquads::DrawsFrom(q, ui->blackCrops) || (q.colour & 0xFFu) != 0xFFu || q.colour >> 8 != 0u)
                    continue;
                // An opaque black band across the whole width, a sixteenth of the height.
                EXPECT_LE(q.left, 0.5f) << q.where();
                EXPECT_GE(q.right, q.width - 0.5f) << q.where();
                EXPECT_NEAR(q.bottom - q.top, q.height / 16.0f, 1.0f) << q.where();
                top += q.top <= 0.5f;
                bottom += q.bottom >= q.height - 0.5f;
            }
            EXPECT_EQ(top, kind == 2 ? 0 : 1);
            EXPECT_EQ(bottom, kind == 2 ? 0 : 1);
            EXPECT_EQ(fade(quads), kind == 0 ? -1 : 0) << "the first part starts clear";
            if (kind == 2) {
                // A movie plays: the movie state holds the fade at its start.
                for (int i = 0; i < 30; i++) {
                    ui->UpdateBlack();
                    EXPECT_EQ(fade(frame(false)), 0);
                    frame(true);
                }
                // The movie has ended: the fade runs to black over its 180 frames.
                ui->UpdateBlack();
                int alpha = 0;
                for (int i = 0; i < 90; i++)
                    alpha = fade(frame(true));
                EXPECT_GT(alpha, 100);
                EXPECT_LT(alpha, 160);
                for (int i = 0; i < 85; i++)
                    alpha = std::max(alpha, fade(frame(true)));
                EXPECT_GT(alpha, 240);
            }
            dropRecorded();
            tasks.KillAllTask();
            tasks.ExecCleanUp();
        }
    }
}

// A game shows the time (the clock face of a 99-second limit while it gets
// ready; in play the digits from 99 seconds down and the warning display of
// the last ten seconds) and, for each playing player,
// the life icon on the bank of the player's life count and the target
// counter of the game (its layers, the introduction over), inside the
// screen at each size.
TEST_F(GeneratedTreeTest, EachGamesTimeLivesAndTargetCounterShow)
{
    for (const ScreenSize size : kSizes) {
        useScreen(size);
        for (int game = 0; game < MINIGAME_NUM - 1; game++) {
            for (int player = 0; player < 2; player++) {
                MlTaskSystem tasks;
                CGameUI* ui = new_GameUI(new MlTask(&tasks));
                ui->CreateLife();
                ui->SetLifeIcon(player, 3);
                ui->lifeShown = 1;
                ui->CreateTime(1, 5940.0f);
                ui->timeShown = 1;
                ui->Create_target_value(static_cast<signed char>(player), 35, game);
                ui->targetIntroState[player] = 2;
                const struct {
                    float time;
                    int clock;
                } times[] = {{5940.0f, 1}, {5940.0f, 0}, {3000.0f, 0}, {599.0f, 0}};
                for (const auto& t : times) {
                    SCOPED_TRACE(testing::Message() << "game " << game << ", player " << player + 1 << ", time "
                                                    << t.time << (t.clock ? " on the clock" : "") << ", "
                                                    << size.width << " x " << size.height);
                    ui->timeClockShown = t.clock;
                    ui->UpdateTime(t.time, 0);
                    for (int f = 0; f < 2; f++) {
                        dropRecorded();
                        tasks.ExecPre();
                        tasks.ExecMain();
                        tasks.ExecDraw();
                    }
                    const std::vector<Quad> quads = recorded();
                    const struct {
                        const char* name;
                        const CCsTextureCrops* crops;
                    } parts[] = {{"time", ui->timeCrops},
                                 {"life", ui->lifeCrops},
                                 {"target counter", ui->targetValueCrops[player]}};
                    for (const auto& part : parts)
                        EXPECT_TRUE(std::any_of(quads.begin(), quads.end(),
                                                [&](const Quad& q) { return screenquads::DrawsFrom(q, part.crops); }))
                            << part.name << " not drawn";
                    for (const Quad& q : quads)
                        EXPECT_TRUE(q.inside()) << q.where();
                }
                dropRecorded();
                tasks.KillAllTask();
                tasks.ExecCleanUp();
            }
        }
    }
}

// The step game's track in every view of each player mode (player 1 alone,
// player 2 alone, both): signs, panels and frames, the revealed and the
// pending markers of every phrase of every set, the end flag at the phrase's
// end, the cursor with its hit and miss sprites along the track up to its
// last step, and the wipe on its way to the end. (Past the last step the
// cursor runs on to the end, 60 further: beyond the layout's right edge
// after a step in slot 28.)
TEST_F(GeneratedTreeTest, TheStepGamesTrackLiesOnTheScreen)
{
    load(PEDALGAME05_BANK);
    load(PEDALGAME05_UI_BANK);
    for (const ScreenSize size : kSizes) {
        useScreen(size);
        for (int mode = 0; mode < 3; mode++) {
            const int lead = mode == 0 ? P05_VIEW_LEAD_1P : mode == 1 ? P05_VIEW_LEAD_2P : P05_VIEW_LEAD_BOTH;
            MlTaskSystem tasks;
            auto* game = new CPedalGame05(new MlTask(&tasks), PEDALGAME05_GAME_NO, static_cast<signed char>(mode), 0);
            for (int set = 0; set < PEDALGAME05_SETS; set++) {
                game->UseSet(set);
                game->Init();
                game->Load();
                game->phase = MG_LOOP;
                game->leaderMode = 2;
                std::memset(game->revealed, 1, sizeof game->revealed);
                for (int r = 0; r + 1 < PEDALGAME05_PHRASES; r++) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << ", set " << set << ", phrase " << r << ", "
                                                    << size.width << " x " << size.height);
                    game->phraseIndex = r;
                    const float end = game->EndX();
                    game->viewState = lead;
                    game->Draw();
                    expectDrawnOnScreen();
                    game->viewState = lead + 1;
                    for (float x = 85.0f; x <= end - 60.0f; x += 40.0f) {
                        game->wipeActive[0] = game->wipeActive[1] = 0;
                        game->cursor[0].x = game->cursor[1].x = x;
                        game->Draw();
                        expectDrawnOnScreen();
                    }
                    for (float x = 85.0f; x + 125.0f < end; x += end / 30.0f) {
                        game->wipeActive[0] = game->wipeActive[1] = 1;
                        game->wipe[0].x = game->wipe[1].x = x;
                        game->Draw();
                        expectDrawnOnScreen();
                    }
                }
            }
            tasks.KillAllTask();
            tasks.ExecCleanUp();
            g_pJobMgr->Flush();
        }
    }
}

// ---------------------------------------------------------------------------
// The mini games' own 2-D elements (beyond the interface's), over the
// generated tree: each game set up as its play sets it up, brought to the
// moment its elements show, for player 1 and for player 2.

using Crops = std::vector<const CCsTextureCrops*>;
// Reads the frame's draws: every quad inside the screen, and each crop set
// named drawn from.
using Check = std::function<void(const char* moment, const Crops& drawn)>;

// Pedal game 20 for a player mode, through its start-up phase and, with
// `ready`, its ready phase too.
CPedalGame08* ReadyPedalGame20(MlTask* root, int mode, bool ready = true) {
    auto* g = new CPedalGame08(root, PEDALGAME08_GAME_NO, static_cast<signed char>(mode), 0);
    g->phase = MG_INIT;
    g->PhaseMain();
    if (ready) {
        g->phase = MG_READY;
        g->PhaseMain();
    }
    return g;
}

struct GameCase {
    const char* name;
    std::vector<int> banks;
    // Builds the game under `root` for player mode `player` (0 or 1), shows
    // its 2-D elements and checks each moment.
    std::function<void(MlTask* root, int player, const Check& check)> run;
};

const GameCase kGames[] = {
    {"gun game 1: cheers and sparks", {GUN02_BANK, GUN02_SPRITE_BANK},
     [](MlTask* root, int player, const Check& check) {
         auto* g = new CGunGame02(root, GUN02_GAME_NO, static_cast<signed char>(player), 0);
         g->Init();
         g->Load();
         g->phase = MG_LOOP;
         g->Draw();
         check("in play", {g->crops1, g->crops2});
     }},
    {"gun game 6: strike and spare signs", {GUN07_SIGN_BANK},
     [](MlTask* root, int player, const Check& check) {
         auto* g = new CGunGame07(root, GUN07_GAME_NO, static_cast<signed char>(player), 0);
         g->init_cse();
         g->spareFrame = g->strikeFrame = 0.0f;
         g->draw_cse();
         check("both signs", {g->cseCrops[0]});
     }},
    {"gun game 8: ready, signs, turn gauge, mark and aim frames", {GUN09_BANK, GUN09_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         auto* g = new CGunGame09(root, GUN09_GAME_NO, static_cast<signed char>(player), 0);
         g->initiate();
         // The sprites' first frame, as the phases step them.
         for (CCsPlayer* sprite : {&g->readyPlayer, &g->markPlayer, &g->successSign, &g->failSign, &g->timeGauge,
                                   &g->aimLoop[player], &g->aimLock[player], &g->aimTrail[player]})
             sprite->CalcScene(false);
         g->phase = MG_READY;
         g->Draw();
         check("ready", {g->readyCrops});
         // A wave of the first stage, the camera's quarter turn made to it.
         g->phase = MG_LOOP;
         g->stage = 1;
         ASSERT_NE(g->camera, nullptr);
         G09CAM& cam = *g->camera;
         g->EnemyGroupload(static_cast<signed char>(player), cam.direction);
         cam.StartTurn();
         while (cam.turning)
             cam.__CameraCircuit_Step(cam.__StepAngleCal());
         G09EnemyGroup* group = g->CurrentGroup();
         ASSERT_NE(group, nullptr);
         ASSERT_GT(group->count, 2);
         g->Draw();
         check("turn gauge", {g->gaugeCrops});
         g->successSignOn = 1;
         g->Draw();
         check("success sign", {g->gaugeCrops, g->spriteCrops});
         g->successSignOn = 0;
         g->failSignOn = 1;
         g->Draw();
         check("failure sign and mark", {g->gaugeCrops, g->spriteCrops});
         g->failSignOn = 0;
         // The aim frame over each enemy of the turn, as the aim places it,
         // then its trail and its lock.
         G09_Frame_Mgr& aim = g->frameMgr[player];
         for (G09Enemy* e : group->enemies) {
             KfVectorNNGL at;
             ASSERT_TRUE(GameUI_ProjectToLayout(&e->position, &at));
             aim.Place(at.x, at.y, &g->aimTrail[player]);
             g->Draw();
             check("aim taken", {g->gaugeCrops});
             aim.Place(at.x, at.y, &g->aimTrail[player]);
             g->Draw();
             check("aim frame", {g->gaugeCrops, g->frameCrops});
             aim.FrameUpdate(&g->aimLoop[player], &g->aimLock[player], &g->aimTrail[player]);
             g->Draw();
             check("aim trail", {g->gaugeCrops, g->frameCrops});
             aim.Place(at.x, at.y, &g->aimTrail[player]);
             aim.FrameHit();
             g->Draw();
             check("aim lock", {g->gaugeCrops, g->frameCrops});
             aim.init();
         }
     }},
    {"gun game 9: view finders and results", {GUN10_UI_BANK},
     [](MlTask*, int player, const Check& check) {
         CPlyerManager m;
         m.InitPlayMgr();
         m.SetPlayeFlag(player);
         // The finder wherever the gun points, held whole on the layout;
         // the result inside it once a photograph is judged.
         const float at[][2] = {{680.0f, 384.0f}, {0.0f, 0.0f}, {1360.0f, 0.0f}, {0.0f, 768.0f}, {1360.0f, 768.0f}};
         for (const auto& a : at)
             for (int state : {0, 2}) {
                 m.finderPos[player] = KfVectorPoint(a[0], a[1], 0.0f);
                 m.CheckPointPos(&m.finderPos[player]);
                 m.finderState[player] = state;
                 m.Draw();
                 if (state == 2)
                     check("result", {m.crops[0], m.crops[1]});
                 else
                     check("finder", {m.crops[0]});
             }
     }},
    {"gun game 11: door markers", {GUN21_BANK, GUN21_MARKER_BANK},
     [](MlTask* root, int player, const Check& check) {
         auto* g = static_cast<CGunGame21*>(GunGame21_New(root, GUN21_GAME_NO, static_cast<signed char>(player), 0));
         g->Load();
         g->phase = MG_LOOP;
         for (int i = 0; i < GUN21_DOOR_NUM; i++)
             g->doorStates[i] = 0;
         g->Draw();
         EXPECT_EQ(g->markersQueued, (1u << GUN21_DOOR_NUM) - 1) << "every closed door marked";
         check("in play", {g->markerCrops[0]});
     }},
    {"pedal game 20: players' splash hints", {PEDALGAME08_BANK, PEDALGAME08_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* g = ReadyPedalGame20(root, mode, false);
             g->phase = MG_READY;
             g->splashDone[0] = g->splashDone[1] = false;
             g->Draw();
             check(mode == 2 ? "both players" : "one player", {g->crops});
         }
     }},
    {"pedal game 20: bat markers in flight", {PEDALGAME08_BANK, PEDALGAME08_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* g = ReadyPedalGame20(root, mode);
             ASSERT_TRUE(g->star);
             // A bat from every place of the grid around the star, flying
             // to either side of the camera, followed from its birth (no
             // marker while it is born) to the camera.
             g->phase = MG_LOOP;
             for (int t = 0; t < BAT_GRID_NUM; t++) {
                 auto* bat = new CBat();
                 bat->InitBat(g->batGrid[t] + g->star->position,
                              KfVectorPoint(t % 2 == 0 ? -10.0f : 10.0f, -113.0f, -275.5f), static_cast<signed char>(mode));
                 g->bats.push_back(bat);
             }
             for (int f = 1; f <= 100; f++) {
                 for (CBat* bat : g->bats)
                     bat->UpdateBat();
                 if (f % 20 != 0)
                     continue;
                 g->Draw();
                 const std::string moment = "bats in flight, frame " + std::to_string(f);
                 check(moment.c_str(), {g->bats.front()->crops});
             }
         }
     }},
    {"pedal game 20: star marker on its path", {PEDALGAME08_BANK, PEDALGAME08_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* g = ReadyPedalGame20(root, mode);
             ASSERT_TRUE(g->star);
             // The last star phase, in which the marker follows the star
             // along its routes, through the star's own steps.
             g->phase = MG_LOOP;
             CStar& star = *g->star;
             star.SetPhase(2);
             star.screenState = STAR_ON_PATH;
             for (int f = 1; f <= 300; f++) {
                 star.Main();
                 star.Update();
                 if (f % 30 != 0)
                     continue;
                 g->Draw();
                 const std::string moment = "star on its path, frame " + std::to_string(f);
                 check(moment.c_str(), {star.crops});
             }
         }
     }},
    {"pedal game 22: lane marks", {RACE10_BANK, PEDALGAME10_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         auto* g = new CPedalGame10(root, PEDALGAME10_GAME_NO, static_cast<signed char>(player), 0);
         g->phase = MG_INIT;
         g->PhaseMain();
         // The camera rises to its place of the play while the game gets ready.
         g->phase = MG_READY;
         for (int f = 0; f < 150; f++)
             g->PhaseMain();
         g->phase = MG_LOOP;
         for (CCsPlayer& sprite : g->sprites)  // their first frame, as the play steps them
             sprite.CalcScene(false);
         for (int mark : {1, 2}) {
             for (int32_t& m : g->laneMarks)
                 m = mark;
             g->Draw();
             check(mark == 1 ? "first marks on every row" : "second marks on every row", {g->crops});
         }
     }},
    {"pedal game 23: balloon gauges", {P20_BANK, P20_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* g = new CPedalGame20(root, PEDALGAME20_GAME_NO, static_cast<signed char>(mode), 0);
             g->Init();
             g->LoadData();
             g->phase = MG_LOOP;
             g->Draw();
             check(mode == 2 ? "both players" : "one player", {g->gaugeCrops});
         }
     }},
    {"pedal game 25: no sprite shown", {PEDALGAME22_BANK, PEDALGAME22_UI_BANK},
     [](MlTask* root, int player, const Check& check) {
         // Its two sprites are set up but nothing sets them going.
         auto* g = new CPedalGame22(root, PEDALGAME22_GAME_NO, static_cast<signed char>(player), 0);
         g->phase = MG_INIT;
         g->PhaseMain();
         for (int phase : {MG_RETRYBONUS, MG_READY, MG_LOOP}) {
             g->phase = static_cast<signed char>(phase);
             g->Draw();
             check("set up", {});
         }
     }},
    {"last boss, first phase: boss target, health bar, chain targets, attack and hit sprites",
     {lb1::BANK, LB1_BG_BANK, lb1::SPRITE_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* owner = new CLastBoss(root, MINIGAME_LAST_BOSS, static_cast<signed char>(mode), 0);
             owner->phase = MG_LOOP;
             CLastBoss01 phase(owner);
             phase.Init();
             // The boss comes on through the play's own steps: its entrance
             // (as long as the bank's motion) and 60 frames more, in which
             // the camera turns from the opening view to the boss.
             for (int f = 0; f < 60 || (phase.boss && phase.boss->state == 0 && f < 1200); f++)
                 phase.Main();
             for (int f = 0; f < 60; f++)
                 phase.Main();
             ASSERT_TRUE(phase.boss);
             ASSERT_NE(phase.boss->state, 0) << "the boss never came on";
             C_lb_boss& boss = *phase.boss;
             for (CCsPlayer* sprite : {&phase.p1AttackSprite, &phase.p1HitSprite, &phase.p2AttackSprite,
                                       &phase.p2HitSprite}) {
                 sprite->SetFrame(0.0f);
                 sprite->CalcScene(false);
             }
             boss.showTarget = boss.showHpBar = 0;
             phase.Draw();
             check(mode == 2 ? "both players' attack and hit" : "attack and hit", {phase.hitCrops});
             boss.showTarget = boss.showHpBar = 1;
             boss.starTime = 0;
             phase.Draw();
             check("target and health bar", {phase.hitCrops, boss.markerCrops});
             // The boss calls the star: the camera turns to it and its
             // chain opens, each node marked while it holds.
             boss.starTime = 1;
             ASSERT_TRUE(phase.star);
             C_lb_star& star = *phase.star;
             for (int f = 0; f < 600 && !(phase.cameraMode == LB1_CAM_STAR && star.exposed); f++)
                 phase.Main();
             ASSERT_EQ(phase.cameraMode, LB1_CAM_STAR);
             ASSERT_TRUE(star.exposed);
             Crops chain;
             for (const SharedPointer<C_lb_chain_node>& c : star.chain) {
                 ASSERT_TRUE(c);
                 ASSERT_GT(c->hp, 0);
                 chain.push_back(c->crops);
             }
             for (int f = 0; f < 90; f++) {
                 phase.Main();
                 if (f % 30 != 0)
                     continue;
                 phase.Draw();
                 check("chain targets", chain);
             }
         }
     }},
    {"last boss, second phase: play animation", {LB2_STAGE_BANK, LB2_BANK, LB2_SPRITE_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* owner = new CLastBoss(root, MINIGAME_LAST_BOSS, static_cast<signed char>(mode), 0);
             owner->phase = MG_LOOP;
             CLastBoss02 phase(owner);
             phase.Init();
             ASSERT_TRUE(phase.sprite.visible);
             // Drawn in screen mode into the scene's layer, over its frames.
             for (int f = 0; f < 90; f++) {
                 if (f % 30 == 0) {
                     phase.Draw();
                     check("play animation", {phase.spriteCrops});
                 }
                 CsStep(&phase.sprite);
             }
         }
     }},
    {"last boss, third phase: cut-in, hit overlays, fire balls, weak-point mark and health gauge",
     {lb3::BANK, lb3::END_BANK, lb3::SPRITE_BANK},
     [](MlTask* root, int player, const Check& check) {
         for (int mode : {player, 2}) {
             auto* owner = new CLastBoss(root, MINIGAME_LAST_BOSS, static_cast<signed char>(mode), 0);
             owner->phase = MG_LOOP;
             pCreditMgr = new CCreditMgr(root);
             CLastBoss03 phase(owner);
             phase.Init();
             ASSERT_NE(phase.player, nullptr);
             ASSERT_NE(phase.boss, nullptr);
             CBOSS03& boss = *phase.boss;
             ASSERT_NE(boss.model, nullptr);
             // The boss risen to its circling, where it throws its volleys
             // (none thrown on its own here).
             boss.nextState = BS_CIRCLE;
             boss.Update();
             std::fill(std::begin(boss.volleyDone), std::end(boss.volleyDone), 1);
             // The battle hands over to a cut-in.
             phase.gameState = phase.nextGameState = GS_BATTLE;
             phase.nextGameState = GS_CUTIN;
             phase.Main();
             check("cut-in", {phase.cutInCrops});
             phase.gameState = phase.nextGameState = GS_BATTLE;
             CLB3Player& hit = *phase.player;
             hit.hitActive = 1;
             hit.hitSideP1 = mode != 1;
             hit.hitSideP2 = mode != 0;
             for (CCsPlayer* sprite : {hit.hitSpriteP1, &hit.overlayP1, hit.hitSpriteP2, &hit.overlayP2})
                 if (sprite != nullptr)
                     sprite->CalcScene(false);
             phase.Draw();
             check(mode == 2 ? "both players hit" : "player hit", {hit.hitCrops});
             hit.hitActive = 0;
             // The weak-point mark and the health gauge over the circling:
             // both hidden for its first 180 motion frames (the motion steps
             // as the boss is drawn), then shown.
             for (int f = 1; f <= 300; f++) {
                 boss.Update();
                 phase.Draw();
                 if (f % 100 != 0)
                     continue;
                 const std::string moment = "circling, frame " + std::to_string(f);
                 check(moment.c_str(), f < 180 ? Crops{} : Crops{boss.markCrops, boss.hpCrops});
             }
             // Every volley of fire balls, from the circling boss's mouth
             // towards the camera, followed through the flight.
             for (int v = 0; v < LB3_VOLLEY_NUM; v++)
                 boss.CraeteFireBall(v);
             ASSERT_FALSE(phase.fireBalls.empty());
             Crops balls;
             for (CObjectBoss3* o : phase.fireBalls)
                 balls.push_back(static_cast<CFireBall*>(o)->spriteCrops);
             for (int f = 1; f < 150; f++) {
                 for (CObjectBoss3* o : phase.fireBalls)
                     static_cast<CFireBall*>(o)->Update();
                 if (f % 30 != 0)
                     continue;
                 phase.Draw();
                 const std::string moment = "fire balls in flight, frame " + std::to_string(f);
                 check(moment.c_str(), balls);
             }
             pCreditMgr = nullptr;
         }
     }},
    {"gun games 10 and 12: nothing of their own", {},
     [](MlTask* root, int player, const Check& check) {
         auto* a = new CGunGame20(root, GUN20_GAME_NO, static_cast<signed char>(player), 0);
         auto* b = new CGunGame22(root, GUN22_GAME_NO, static_cast<signed char>(player), 0);
         a->phase = b->phase = MG_LOOP;
         a->Draw();
         b->Draw();
         check("in play", {});
     }},
};

class GameTest : public GeneratedTreeTest, public testing::WithParamInterface<GameCase> {};

TEST_P(GameTest, EveryQuadLiesOnTheScreenForEitherPlayerAndSize)
{
    const GameCase& c = GetParam();
    for (int bank : c.banks)
        load(bank);
    for (const ScreenSize size : kSizes) {
        useScreen(size);
        for (int player = 0; player < 2; player++) {
            MlTaskSystem tasks;
            dropRecorded();
            c.run(new MlTask(&tasks), player, [&](const char* moment, const Crops& drawn) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << moment << ", player " << player + 1 << ", "
                                                << size.width << " x " << size.height);
                const std::vector<Quad> quads = recorded();
                dropRecorded();
                for (const CCsTextureCrops* crops : drawn)
                    EXPECT_TRUE(std::any_of(quads.begin(), quads.end(),
                                            [&](const Quad& q) { return screenquads::DrawsFrom(q, crops); }))
                        << "a crop set not drawn";
                if (drawn.empty()) {
                    EXPECT_TRUE(quads.empty()) << quads.size() << " quads, first " << quads.front().where();
                }
                for (const Quad& q : quads)
                    EXPECT_TRUE(q.inside()) << q.where();
            });
            tasks.KillAllTask();
            tasks.ExecCleanUp();
            g_pJobMgr->Flush();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Games, GameTest, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<GameCase>& info) { return caseName(info.param.name); });

// The mapping itself: the layout's corners reach the screen's corners at
// each size, and the guns' full scale reaches the layout's far corner.
TEST_F(ScreenMappingTest, TheLayoutCornersAndTheGunsFullScaleReachTheScreenCorners)
{
    for (const ScreenSize size : kSizes) {
        useScreen(size);
        HyEnv* env = g_EnvMgr->SetEnv(16);
        ASSERT_NE(env, nullptr);
        float w = 0.0f, h = 0.0f;
        CsScreenSize(nullptr, &w, &h);
        EXPECT_EQ(w, float(size.width));
        EXPECT_EQ(h, float(size.height));
        float x = 0.0f, y = 0.0f;
        CsLayoutToScreen(CS_LAYOUT_WIDTH, CS_LAYOUT_HEIGHT, w, h, &x, &y);
        EXPECT_FLOAT_EQ(x, w);
        EXPECT_FLOAT_EQ(y, h);
        float lx = 0.0f, ly = 0.0f;
        CsGunToLayout(CS_GUN_FULL_SCALE, CS_GUN_FULL_SCALE, &lx, &ly);
        EXPECT_FLOAT_EQ(lx, CS_LAYOUT_WIDTH);
        EXPECT_FLOAT_EQ(ly, CS_LAYOUT_HEIGHT);
        {
            const CsFrameScope small(CS_FRAME_SMALL);
            CsLayoutToScreen(640.0f, 480.0f, w, h, &x, &y, CsCurrentFrame());
            EXPECT_FLOAT_EQ(x, w);
            EXPECT_FLOAT_EQ(y, h);
        }
        EXPECT_EQ(CsCurrentFrame().width, CS_LAYOUT_WIDTH) << "the scope put the interface frame back";
    }
}

}  // namespace
