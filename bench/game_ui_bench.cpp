// One frame of the in-game interface of a busy two-player mini game on the
// headless display: the success gauge, both target-value counters and combo
// counters, both life icons, the time display, all 200 game stars flying
// with their effect trunks and both add-life flights; CGameUI's Main, Draw
// and Post and the render of layers 16 to 21 to glFinish, set against the
// 16.7 ms of a frame at 60 frames per second. The interface's data is the
// tests' bank 112 (cell-sprite scenes from the cell-sprite writer, effects
// from the effect writer drawing one textured square each); the GL is Mesa's
// software renderer.
//
// The peer, BM_GameUIDrawOnly, is the same scene with the same elements up
// (posed by one whole frame before timing) drawn the same way: Draw with its
// star and add-life trunks executed, their post-exec and the render of the
// same layers to glFinish, with the interface's Main left out (no gauge,
// life, clock, star flight or add-life steps). Same banks, layers, display
// and renderer in the same program, and both report the stars flying, so
// the pair shows what the interface's own per-frame logic adds to the least
// work that puts this frame on the screen.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_display.h"
#include "bench/effect_bench_parts.h"
#include "bench/game_layers.h"
#include "game/io/credit_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/startup.h"
#include "game/app/std_shader.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_gauge.h"
#include "game/hud/ui_star.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acm_attach_all.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/common/bank_builder.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/ui_gauge_bank.h"
#include "tests/game/ui_star_bank.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "toolkit/task/ml_task.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

constexpr int kFirstLayer = 16, kLastLayer = 21;

std::vector<uint8_t> itemBytes(const ackw::Image& image)
{
    std::vector<uint8_t> bytes(image.bytes);
    std::memcpy(bytes.data(), image.words.data(), image.bytes);
    return bytes;
}

// Bank 112: the interface's test entries, the gauge's, counters' and
// combos', the life, time and star entries, with every star and add-life
// effect a square of half side 4 textured in one colour.
std::vector<uint8_t> interfaceBank()
{
    bankbuild::BankBuilder b;
    uitest::addInterfaceEntries(b);
    gaugetest::addGaugeEntries(b);
    startest::addLifeTimeEntries(b);
    ackw::Leaf square;
    square.resourceKind = 8;
    square.drawType = SPK_PRIM_BLEND_ALPHA;
    square.halfWidth = square.halfHeight = 4.0f;
    square.screenRadius = 0.5f;
    square.lists[0] = {0};
    square.momLists = {ackw::MomList{}};
    ackw::Branch branch;
    branch.flags = 0x1;  // started with the trunk
    branch.leaves = {square};
    ackw::Trunk trunk;
    trunk.branches = {branch};
    const std::vector<uint8_t> effect = itemBytes(ackw::WriteABDA(ackt::OneTrunkEffect(trunk)));
    ackw::Package pkg;
    pkg.resources.resize(1);
    pkg.resources[0].magic = "BTEX";
    pkg.resources[0].payload = {1};
    const std::vector<uint8_t> texture = itemBytes(ackw::WriteABRS(pkg));
    for (int e : {1, 2, 5, 6, 7, 9})
        b.raw(e, effect);
    for (int e : {17, 18, 21, 22, 23, 25})
        b.raw(e, texture);
    return b.build();
}

std::vector<uint8_t> gameOverBank()
{
    bankbuild::BankBuilder b;
    uitest::addGameOverEntries(b);
    return b.build();
}

// A folder of its own for the bank files, removed with its files.
struct BankFolder {
    std::string path;
    BankFolder()
    {
        char tmpl[] = "/tmp/arcade-bench-banksXXXXXX";
        if (mkdtemp(tmpl) != nullptr)
            path = tmpl;
    }
    ~BankFolder()
    {
        if (path.empty())
            return;
        const std::string cmd = "rm -rf '" + path + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", path.c_str());
    }
    bool write(int bank, const std::vector<uint8_t>& bytes) const
    {
        FILE* f = fopen((path + "/" + DataBankTypeTable[bank].name + ".bnk").c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return fclose(f) == 0 && ok;
    }
};

int readMiniGame(GameUIMiniGameView* out)
{
    *out = GameUIMiniGameView{2, {0.6f, 0.4f}, {0, 0}};
    return 1;
}

// The render layers as the game sets them up, the banks, the effect servers
// and the interface task with every element of a busy mini game running.
struct Scene {
    benchlayers::GameLayers base;
    BankFolder dir;
    SpkEssenceServer* essences = nullptr;
    AckMomServer* moms = nullptr;
    CAcvMgr acv{nullptr};
    MlTaskSystem uiTasks;
    MlTaskSystem idleTasks;
    MlTask* idleRoot = nullptr;
    MlTask* root = nullptr;
    CGameUI* ui = nullptr;
    bool banks = false;
    bool ok = false;
    std::string error = base.error;

    Scene()
    {
        if (!base.ok)
            return;
        base.server->AttachSpangle(SpkNNSpanglePrimitive::SetUp, SpkNNSpanglePrimitive::GetId);
        SpkEraseDefaultEssenceServer();
        essences = new SpkEssenceServer;
        benchfx::drawWithGl = true;
        essences->AttachEssence(benchfx::MakeBenchTexture, benchfx::BenchTextureId);
        SpkSetDefaultEssenceServer(essences);
        moms = new AckMomServer;
        _acvAttachAllSystemMomentums(moms);
        acv.pMomServer = moms;
        g_AcvMgr = &acv;
        g_CPauseMgr.Init();

        IzFileServerInitLibrary();
        IzFileServerInit();
        IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir.path + "/").c_str(), 0);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        banks = true;
        const std::vector<uint8_t> ui112 = interfaceBank(), over = gameOverBank();
        if (!dir.write(GAMEUI_BANK, ui112) || !dir.write(GAMEUI_BANK_GAMEOVER, over)) {
            error = "bank files";
            return;
        }
        for (int bank : {int(GAMEUI_BANK), int(GAMEUI_BANK_GAMEOVER)}) {
            g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
            g_pJobMgr->Flush();
            if (!DataMgr_IsLoadDataBank(bank)) {
                error = "interface banks";
                return;
            }
        }

        // Both players in play with lives, as the elements read them.
        idleRoot = new MlTask(&idleTasks);
        pCreditMgr = new CCreditMgr(idleRoot);
        pCreditMgr->inPlay[0] = pCreditMgr->inPlay[1] = 1;
        new CGameMgr(idleRoot);
        pGameMgr->life[0] = 3;
        pGameMgr->life[1] = 4;
        GameUI_SetMiniGameSource(&readMiniGame);
        GameUI_SetSePlayer([](int, float) {});
        GameUI_SetStreamPlayer([](int, int) {});
        // Layout points project through camera 5 as the game poses it.
        g_CamMgr->GetCamera(5)->SetNNFovy(0x1FFF);
        g_CamMgr->GetScreen(5)->SetCenter(320.0f, 240.0f);

        root = new MlTask(&uiTasks);
        ui = new_GameUI(root);
        ui->CreateSuccessGauge(2);
        ui->InitSuccessGauge(2);
        ui->gaugeShown = 1;
        ui->Create_target_value(0, 35, 0);
        ui->Create_target_value(1, 123, 1);
        ui->CreateLife();
        ui->lifeShown = 1;
        ui->CreateTime(1, 3600.0f);
        ui->timeShown = 1;
        ui->CreateGameStar();
        ui->CreateAddLifeEffect();
        if (ui->starPackage[0] == nullptr || ui->starPackage[1] == nullptr || ui->addLifePackage[0] == nullptr) {
            error = "star packages";
            return;
        }
        keepBusy(0);
        ok = flyingStars() == 2 * GAMEUI_STAR_NUM && ui->addLifeTrunk[0] != nullptr && ui->addLifeTrunk[1] != nullptr;
        if (!ok)
            error = "not every star slot or add-life flight flies";
    }

    // Keeps every element running: the stars of both sides relaunched into
    // all 100 slots when they have flown home (twelve groups of eight, one
    // of four), the add-life flights restarted when done, the combos counting
    // and the clock running.
    void keepBusy(int frame)
    {
        KfVectorNNGL hit = KfVectorPoint(0.0f, 0.0f, -50.0f);
        for (int side = 0; side < 2; side++) {
            const signed char s = static_cast<signed char>(side);
            if (ui->starTrunk[side][0] == nullptr) {
                ui->starNext[side] = 0;
                for (int g = 0; g < 12; g++)
                    ui->UpdateGameStarA(s, 1, nullptr, 100, 0, 8, 0);
                ui->UpdateGameStarA(s, 1, nullptr, 100, 0, 4, 0);
                // Launch points spread over the layout, as hits all over the screen.
                for (int k = 0; k < GAMEUI_STAR_NUM; k++) {
                    ui->starRecord[side][k].screenPos.x = float(200 + (k * 97) % 960);
                    ui->starRecord[side][k].screenPos.y = float(200 + (k * 61) % 400);
                }
            }
            if (ui->addLifeTrunk[side] == nullptr) {
                ui->UpdateAddLifeEffect(s, &hit);
                ui->addLifeRecord[side].screenPos.x = 600.0f;
                ui->addLifeRecord[side].screenPos.y = 300.0f;
            }
            if (frame % 20 == 0)
                ui->CreateCombo(s, 10 + frame / 20 % 90);
        }
        ui->UpdateTime(3600.0f - float(frame % 3000), 0);
    }
    int flyingStars() const
    {
        int n = 0;
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < GAMEUI_STAR_NUM; s++)
                if (ui->starTrunk[side][s] != nullptr)
                    n++;
        return n;
    }

    ~Scene()
    {
        uiTasks.KillAllTask();
        uiTasks.ExecCleanUp();
        idleTasks.KillAllTask();
        idleTasks.ExecCleanUp();
        pGameMgr = nullptr;
        pCreditMgr = nullptr;
        GameUI_SetMiniGameSource(nullptr);
        GameUI_SetSePlayer(nullptr);
        GameUI_SetStreamPlayer(nullptr);
        if (banks) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        g_AcvMgr = nullptr;
        delete moms;
        SpkPrimitiveCleanup();
        SpkEraseDefaultEssenceServer();
        delete essences;
    }

    // One frame: the interface's Main (unless logic is false), Draw and Post
    // around the render of its layers.
    void frame(benchdisplay::FrameSplit* split, bool logic = true)
    {
        if (split)
            split->start();
        if (logic)
            ui->Main();
        ui->Draw();
        for (int n = kFirstLayer; n <= kLastLayer; n++) {
            g_EnvMgr->SetSpkCamera(n);
            g_EnvMgr->RenderEnv(n);
        }
        HySetPBufferDeactive();
        ui->Post();
        if (split)
            split->engineDone();
        glFinish();
        if (split)
            split->rendererDone();
        HySystemEndFrame();
    }
};

// Times frames of a busy scene; logic false leaves the interface's Main out
// of the timed frames.
void RunFrames(benchmark::State& state, bool logic)
{
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // The first frame, a whole one, pays the GL driver's one-time set-up and
    // poses the elements as a whole frame leaves them.
    scene.frame(nullptr);
    int frame = 1;
    long stars = 0;
    benchdisplay::FrameSplit split;
    for (auto _ : state) {
        state.PauseTiming();
        scene.keepBusy(frame++);
        stars += scene.flyingStars();
        state.ResumeTiming();
        scene.frame(&split, logic);
    }
    split.report(state);
    state.counters["stars"] = state.iterations() > 0 ? double(stars) / double(state.iterations()) : 0.0;
}

void BM_GameUIBusyFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_GameUIBusyFrame)->Unit(benchmark::kMillisecond);

// The peer: the same elements drawn and rendered without the interface's Main.
void BM_GameUIDrawOnly(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_GameUIDrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
