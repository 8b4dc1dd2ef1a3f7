// The stage show (mini game 1) over the mini-game fixture with its banks
// (gungame02_bank.h), the system clock driven by the test, and the game's
// effect players and aim rays through recording outlets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/stage01/gun_game02.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/gungame02_bank.h"
#include "tests/game/minigame_fixture.h"

namespace g02test {

// What the game did with its effect players, and the aim rays it is given.
struct Fx {
    int id, bank, a, b, layer;
    float x, y, z;
    int rotY;
};
struct Rec {
    std::vector<Fx> made;
    std::vector<int> live, kills;
    std::vector<std::pair<int, KfVectorNNGL>> moved;
    bool ray[2] = {false, false};
    KfVectorNNGL rayPoint[2], rayDir[2];
    int count(int id) const
    {
        return int(std::count_if(made.begin(), made.end(), [id](const Fx& f) { return f.id == id; }));
    }
    const Fx* last(int id) const
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }
    bool alive(int id) const { return std::count(live.begin(), live.end(), id) > 0; }
    void end(int id) { live.erase(std::remove(live.begin(), live.end(), id), live.end()); }
    void clear()
    {
        made.clear();
        kills.clear();
        moved.clear();
    }
};
inline Rec*& current()
{
    static Rec* r = nullptr;
    return r;
}
inline int recCreate(const SAcrPlayCreateParam* p)
{
    current()->made.push_back({p->id, p->bank, p->packageEntry, p->resourceEntry, p->layer, p->pos[0], p->pos[1],
                               p->pos[2], p->rot[1]});
    current()->live.push_back(p->id);
    return 1;
}
inline int recKill(int id)
{
    current()->kills.push_back(id);
    current()->end(id);
    return 1;
}
inline int recAlive(int id) { return current()->alive(id) ? 1 : 0; }
inline void recMove(int id, KfVectorNNGL p) { current()->moved.push_back({id, p}); }
inline bool recRay(int player, KfVectorNNGL* point, KfVectorNNGL* dir)
{
    if (!current()->ray[player])
        return false;
    *point = current()->rayPoint[player];
    *dir = current()->rayDir[player];
    return true;
}

// The system timer in milliseconds, moved by the tests and the frames.
inline IzTimerCount& clockMs()
{
    static IzTimerCount ms = 0;
    return ms;
}
inline IzTimerCount testClock() { return IzTimerSystemMilliToCount(clockMs()); }

class Gun02Test : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        IzTimerSystemInitialize(nullptr);
        clockMs() = 100000;
        AppClockSetSource(nullptr, testClock);
        const std::vector<uint8_t> show = showBank();
        dir_.write(std::string(DataBankTypeTable[GUN02_BANK].name) + ".bnk", show.data(), show.size());
        const std::vector<uint8_t> sprites = spriteBank(false);
        dir_.write(std::string(DataBankTypeTable[GUN02_SPRITE_BANK].name) + ".bnk", sprites.data(), sprites.size());
        current() = &rec;
        const GunFxCalls c = {recCreate, recKill, recAlive, recMove, nullptr, recMove, recRay, nullptr, nullptr};
        GunFx_SetCalls(&c);
        GunGame02_InstallHooks();
        KfRandomSeedI(12345);
    }
    void TearDown() override
    {
        if (own_) {
            delete own_;
            own_ = nullptr;
        }
        GunFx_SetCalls(nullptr);
        current() = nullptr;
        AppClockSetSource(nullptr, nullptr);
        FrameRateMgr_Finish();
        MiniGameTest::TearDown();
    }
    void setScale(float s)
    {
        if (!pFrameRateMgr)
            pFrameRateMgr = new CFrameRateMgr();
        pFrameRateMgr->frameScale = s;
    }
    CGunGame02* g() const { return own_ ? own_ : (pGameMgr ? dynamic_cast<CGunGame02*>(pGameMgr->miniGame) : nullptr); }
    // One frame of the running game (16 ms of the clock), drawn when asked.
    void frame(bool draw = false)
    {
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        if (CGunGame02* game = g(); game && !game->IsKilled()) {
            game->Main();
            if (draw)
                game->Draw();
        }
        if (ui)
            ui->Main();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
        clockMs() += 16;
    }
    // Frames until the game has asked for phase p: the next frame is p's first.
    bool runTo(int p, int limit = 2000)
    {
        for (int i = 0; i < limit && !(g() && g()->nextPhase == p); i++) {
            // The rule screen ends on START of the playing side.
            const int side = g() && g()->playerMode == 1 ? 1 : 0;
            const bool rule = g() && g()->phase == MG_RULE;
            if (rule)
                button(side, gmtest::SW_START, true);
            frame();
            if (rule)
                button(side, gmtest::SW_START, false);
        }
        return g() && g()->nextPhase == p;
    }
    void press(int player)
    {
        button(player, gmtest::SW_START, true);
        frame();
        button(player, gmtest::SW_START, false);
        frame();
    }
    // Enters game 1 for the sides through the game manager.
    void enter(bool p0, bool p1)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = GUN02_GAME_NO;
        gm()->EnterMiniGame();
        ASSERT_NE(g(), nullptr);
    }
    // A game of its own (no game manager) set up as INIT does, over the
    // loaded banks.
    CGunGame02* standalone(int playerMode, int level)
    {
        g_pJobMgr->ReqEntryDataBank(GUN02_BANK, 0, 0);
        g_pJobMgr->ReqEntryDataBank(GUN02_SPRITE_BANK, 0, 0);
        g_pJobMgr->Flush();
        EXPECT_EQ(DataMgr_IsLoadDataBank(GUN02_BANK), 1);
        EXPECT_EQ(DataMgr_IsLoadDataBank(GUN02_SPRITE_BANK), 1);
        delete own_;
        own_ = new CGunGame02(root, GUN02_GAME_NO, static_cast<signed char>(playerMode),
                              static_cast<signed char>(level));
        own_->phase = own_->nextPhase = MG_INIT;
        own_->Main();
        return own_;
    }
    HyMotion* data(int n) const { return static_cast<HyMotion*>(DataMgr_GetData(GUN02_BANK, n)); }
    KfVectorNNGL node(int z, int n) const
    {
        KfMatrixNNGL m;
        const SDRAWSTATE& d = g()->zombieDraw[z];
        g()->zombieObj[z]->GetNodeConverted(&m, &d.position, &d.rotation, &d.scale, n);
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    }

    Rec rec;
    CGunGame02* own_ = nullptr;
};

}  // namespace g02test
