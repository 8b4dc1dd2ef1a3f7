// Gun games over the simulated cabinet: the mini-game fixture (game
// manager, JVS board, credits, game input, interface task over a real bank
// 112, recorded sounds) with a gun game registered for its number and made
// by the game manager, banks written with the bank builder from the items
// of gungame_bank.h, effect players recorded through the gun
// games' outlets, frame stepping at a chosen frame-time scale, and aim rays
// from camera 5's eye through a chosen world point (the trigger itself
// comes from the cabinet).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/render/acr_play_mgr.h"
#include "tests/common/bank_builder.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/gungame_bank.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace ggtest {

// ---------------------------------------------------------------------------
// Effect players through the gun games' outlets

struct Fx {
    int id, bank, a, b, layer;
    KfVectorNNGL pos;
};

struct FxRecord {
    std::vector<Fx> made;
    std::vector<int> live;
    std::vector<int> kills;
    std::vector<std::pair<int, KfVectorNNGL>> moves;  // setPos
    std::vector<std::pair<int, KfVectorNNGL>> scales;
    std::vector<std::pair<int, KfRotationNNGL>> turns;
    int slots = ACR_PLAY_SLOT_NUM;  // creation fails once this many are live

    int count(int id) const
    {
        return int(std::count_if(made.begin(), made.end(), [id](const Fx& f) { return f.id == id; }));
    }
    int countEntries(int id, int a, int b) const
    {
        return int(std::count_if(made.begin(), made.end(),
                                 [&](const Fx& f) { return f.id == id && f.a == a && f.b == b; }));
    }
    bool alive(int id) const { return std::find(live.begin(), live.end(), id) != live.end(); }
    int liveCount(int id) const { return int(std::count(live.begin(), live.end(), id)); }
    const Fx* last(int id) const
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }
    const KfVectorNNGL* lastMove(int id) const
    {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it)
            if (it->first == id)
                return &it->second;
        return nullptr;
    }
    int killCount(int id) const { return int(std::count(kills.begin(), kills.end(), id)); }
    void clear()
    {
        const int s = slots;
        *this = FxRecord();
        slots = s;
    }

    static FxRecord*& current()
    {
        static FxRecord* r = nullptr;
        return r;
    }
};

// Aim rays: per player an eye and a world point (none: no ray); the aim's
// and a projected point's x as screen fractions.
struct AimState {
    bool on[2] = {false, false};
    KfVectorNNGL eye[2], target[2];
    float aimX[2] = {0.5f, 0.5f};
    bool projects = true;
    float screenX = 0.5f;
    static AimState*& current()
    {
        static AimState* a = nullptr;
        return a;
    }
};

inline GunFxCalls recordingFxCalls()
{
    GunFxCalls c = {};
    c.create = [](const SAcrPlayCreateParam* p) {
        FxRecord* r = FxRecord::current();
        if (int(r->live.size()) >= r->slots)
            return 0;
        r->made.push_back({p->id, p->bank, p->packageEntry, p->resourceEntry, p->layer,
                           KfVectorPoint(p->pos[0], p->pos[1], p->pos[2])});
        r->live.push_back(p->id);
        return 1;
    };
    c.kill = [](int id) {
        FxRecord* r = FxRecord::current();
        r->kills.push_back(id);
        const bool any = r->alive(id);
        r->live.erase(std::remove(r->live.begin(), r->live.end(), id), r->live.end());
        return any ? 1 : 0;
    };
    c.alive = [](int id) { return FxRecord::current()->alive(id) ? 1 : 0; };
    c.setPos = [](int id, KfVectorNNGL p) { FxRecord::current()->moves.push_back({id, p}); };
    c.setRot = [](int id, KfRotationNNGL r) { FxRecord::current()->turns.push_back({id, r}); };
    c.setScl = [](int id, KfVectorNNGL s) { FxRecord::current()->scales.push_back({id, s}); };
    c.aimRay = [](int player, KfVectorNNGL* origin, KfVectorNNGL* dir) {
        AimState* a = AimState::current();
        if (!a || player < 0 || player > 1 || !a->on[player])
            return false;
        *origin = a->eye[player];
        const KfVectorNNGL& t = a->target[player];
        const KfVectorNNGL& e = a->eye[player];
        const float dx = t.x - e.x, dy = t.y - e.y, dz = t.z - e.z;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        *dir = KfVectorDirection(dx / len, dy / len, dz / len);
        return true;
    };
    c.screenX = [](const KfVectorNNGL*, float* x) {
        AimState* a = AimState::current();
        if (!a || !a->projects)
            return false;
        *x = a->screenX;
        return true;
    };
    c.aimX = [](int player, float* x) {
        AimState* a = AimState::current();
        if (!a || player < 0 || player > 1)
            return false;
        *x = a->aimX[player];
        return true;
    };
    return c;
}

// ---------------------------------------------------------------------------
// The fixture

class GunGameTest : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        fx.clear();
        aims = AimState();
        seen.clear();
        FxRecord::current() = &fx;
        AimState::current() = &aims;
        const GunFxCalls c = recordingFxCalls();
        GunFx_SetCalls(&c);
        savedRate_ = pFrameRateMgr;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
            modeTasks.ExecCleanUp();
            tasks.ExecCleanUp();
        }
        pFrameRateMgr = savedRate_;
        GunFx_SetCalls(nullptr);
        FxRecord::current() = nullptr;
        AimState::current() = nullptr;
        MiniGameTest::TearDown();
    }

    // Writes a bank file under its number (loaded by the game's own
    // loading phases).
    void writeBuilt(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }

    void setScale(float s) { rate_.frameScale = s; }

    CMiniGame* current() const { return pGameMgr ? pGameMgr->miniGame : nullptr; }

    // One frame of the game's half as the game manager runs it: JVS
    // exchange, game input, credit manager, pause manager, game manager, the
    // mini game's Main and Draw, the interface; then clean-up, credit
    // service and the job queue.
    void frame()
    {
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        if (CMiniGame* g = current(); g && !g->IsKilled()) {
            g->Main();
            seen.push_back(g->phase);
            if (drawEachFrame && !g->IsKilled())
                g->Draw();
        }
        if (ui)
            ui->Main();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // A trigger press of the player held for one frame, then released (the
    // release is seen with the next frame, so two shots need a frame
    // between them).
    void shoot(int player)
    {
        button(player, gmtest::SW_TRIGGER, true);
        frame();
        button(player, gmtest::SW_TRIGGER, false);
    }
    // Enters mini game `gameNo` for the sides the way the game manager does
    // and runs it to its first play frame (the rule screen ended with START
    // of the first playing side).
    void enterToLoop(int gameNo, bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        if (retryBonus >= 0.0f)
            g_MiniGameTbl[gameNo].retryBonus = retryBonus;
        gm()->gameNo = gameNo;
        gm()->level = gameLevel;
        gm()->EnterMiniGame();
        ASSERT_NE(current(), nullptr);
        for (int i = 0; i < 3000 && current() && current()->phase != MG_LOOP; i++) {
            if (current()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                frame();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            frame();
        }
        ASSERT_NE(current(), nullptr);
        ASSERT_EQ(current()->phase, MG_LOOP);
    }
    // Enters the game and runs it until its phase is `p` (false if not
    // within `limit` frames).
    bool enterTo(int gameNo, int p, bool p0 = true, bool p1 = false, int limit = 3000)
    {
        startPlay(p0, p1);
        gm()->gameNo = gameNo;
        gm()->level = gameLevel;
        gm()->EnterMiniGame();
        for (int i = 0; i < limit && current() && current()->phase != p; i++) {
            if (current()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                frame();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            frame();
        }
        return current() && current()->phase == p;
    }
    // The player's aim ray from `eye` through the world point.
    void aimAt(int player, const KfVectorNNGL& eye, const KfVectorNNGL& point)
    {
        aims.on[player] = true;
        aims.eye[player] = eye;
        aims.target[player] = point;
    }
    void aimOff(int player) { aims.on[player] = false; }

    FxRecord fx;
    AimState aims;
    std::vector<int> seen;  // phases of the frames run
    bool drawEachFrame = true;
    int gameLevel = 0;         // the level the game manager gives the game
    float retryBonus = -1.0f;  // the saved retry bonus enterToLoop gives the game (< 0: the table's)

    // Pays each player's hits through the gauge, `perHit` a hit, then scores
    // the game with the players' best combos.
    void scoreHits(const int hits[2], const int combo[2], float perHit)
    {
        CMiniGame* g = current();
        for (int p = 0; p < 2; p++)
            for (int h = 0; h < hits[p]; h++) {
                KfVectorNNGL at = KfVectorPoint(0.0f, 0.0f, 0.0f);
                g->IncSuccessGauge(static_cast<signed char>(p), perHit, &at, 0, 1, 0);
            }
        for (int p = 0; p < 2; p++)
            g->maxCombo[p] = combo[p];
        g->CalcMiniResult();
    }

private:
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
};

}  // namespace ggtest
