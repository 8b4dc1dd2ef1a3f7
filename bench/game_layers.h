// The game's render layers for the benchmark programs that draw: a 640 x 480
// pixel buffer of the display, the global and scene-kit heaps, the graphics
// system configured as the game configures it, the default spangle server,
// the camera set and the layers bound by the mode controller, with a black
// background. ok is false (error says why) when any of it could not start.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_display.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "toolkit/task/ml_task.h"

namespace benchlayers {

constexpr int kWidth = 640, kHeight = 480;
constexpr unsigned kGlobalHeapBytes = 64u << 20;
constexpr unsigned kKitHeapBytes = 32u << 20;

struct GameLayers {
    benchdisplay::GlContext gl{kWidth, kHeight};
    std::vector<unsigned char> heapArea;
    std::unique_ptr<IzHeap> heap;
    std::vector<uint32_t> kitBlock;
    std::unique_ptr<SpkHeap> kitHeap;
    void* buffer = nullptr;
    std::unique_ptr<SpkSpangleServer> server;
    MlTaskSystem tasks;
    std::unique_ptr<CModeCtrl> ctrl;
    bool ok = false;
    std::string error = "no display";

    GameLayers()
    {
        if (!gl.ok())
            return;
        // The shader builds' size lines are not part of the figures.
        IzErrorSetOutputLevel(IzErrorOutputLevel(0));
        heapArea.resize(kGlobalHeapBytes);
        heap = std::make_unique<IzHeap>(heapArea.data(), kGlobalHeapBytes, 32);
        IzHeapSetGlobal(heap.get());
        kitBlock.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap = std::make_unique<SpkHeap>(kitBlock.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap.get());
        _spkBufferManagerInit();
        SetInitialResolution(0, nullptr);
        HySystemConfigure c = {};
        c.framePerSecond = 59.94f;
        c.frameChangeCount = 1;
        c.displayWidth = kWidth;
        c.displayHeight = kHeight;
        c.frameBufferWidth = kWidth;
        c.frameBufferHeight = kHeight;
        c.screenFlag = 1;
        c.userUniformNum = 4;
        c.textureSystemParam = 4096;
        c.entryWorkSize = 1310720;
        c.printCharNum = 1024;
        c.printLineSize = 512;
        c.vertexPoolSize = 114688;
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer = std::aligned_alloc(64, (size + 63) & ~size_t(63));
        if (HySystemInit(reinterpret_cast<_XDisplay*>(gl.display), gl.drawable,
                         reinterpret_cast<__GLXcontextRec*>(gl.context), &c, buffer) != 1) {
            error = "graphics system";
            return;
        }
        server = std::make_unique<SpkSpangleServer>(4096);
        SpkSetDefaultSpangleServer(server.get());
        CamMgrInit();
        EnvMgrInit();
        ctrl = std::make_unique<CModeCtrl>(&tasks);
        ctrl->SetEnv();
        KfColorNNGL black = {};
        black.a = 1.0f;
        HySystemSetBackColorRGBA(&black);
        ok = true;
    }

    ~GameLayers()
    {
        ctrl.reset();
        EnvMgrExit();
        CamMgrExit();
        HySetPBufferDeactive();
        if (server) {
            SpkEraseDefaultSpangleServer();
            server.reset();
            for (int i = 0; i < 3; i++)
                _hyObjectManagerServer();
            HySystemFinish();
        }
        std::free(buffer);
        if (kitHeap) {
            _spkBufferManagerExit();
            _spkHeapSystemFinish();
        }
    }
};

// A folder of its own for the banks a benchmark writes, served as "data+"
// through the file server, the job queue and the data manager; the banks
// are freed and the folder removed with its files at the end.
struct BankFolder {
    std::string dir;
    bool started = false;

    // Makes the folder and starts the servers; false when it cannot.
    bool Open(const char* tag)
    {
        std::string name = std::string("/tmp/arcade-bench-") + tag + "XXXXXX";
        std::vector<char> tmpl(name.begin(), name.end());
        tmpl.push_back('\0');
        if (mkdtemp(tmpl.data()) == nullptr)
            return false;
        dir = tmpl.data();
        IzFileServerInitLibrary();
        IzFileServerInit();
        IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir + "/").c_str(), 0);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        started = true;
        return true;
    }
    // Writes the bank's file and loads it; false when either fails.
    bool Load(int bank, const std::vector<uint8_t>& bytes) const
    {
        FILE* f = fopen((dir + "/" + DataBankTypeTable[bank].name + ".bnk").c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        fclose(f);
        if (!written)
            return false;
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        return DataMgr_IsLoadDataBank(bank) != 0;
    }
    // Frees the banks and removes the folder; safe twice.
    void Close()
    {
        if (started) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
            started = false;
        }
        std::error_code ec;
        if (!dir.empty() && std::filesystem::remove_all(dir, ec) == static_cast<std::uintmax_t>(-1))
            fprintf(stderr, "could not remove %s\n", dir.c_str());
        dir.clear();
    }
    ~BankFolder() { Close(); }
};

}  // namespace benchlayers
