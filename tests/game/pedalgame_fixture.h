// Pedal games over the mini-game fixture: the games' sounds, effect players
// and lights recorded (a live list of effect ids and a table that can be
// made full), the pedals of the simulated cabinet, and a frame that runs the
// game manager's mini game with its Main and Draw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/pedalgame01/pedal_game01.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/minigame_fixture.h"

namespace pgtest {

// Pedal bits of player 1's switch byte.
enum : uint8_t { SW_PEDAL1 = 0x08, SW_PEDAL2 = 0x04 };

// Records what a pedal game sends through its PedalGameCalls table. The callbacks in recording()
// capture nothing and reach the current recorder through cur(). A successful creation goes into
// both created and live, and a kill takes the id out of live only, so created keeps the history.
struct Rec {
    struct Fx {
        SAcrPlayCreateParam p;
    };
    struct Light {
        int scene, index;
        float r, g, b, dx, dy, dz;
        bool ambient;
    };
    std::vector<SAcrPlayCreateParam> created;
    // An id created twice stands here twice, and one killEffect removes both entries.
    std::vector<int> live;
    std::vector<int> kills;
    std::vector<std::pair<int, int>> se;  // slot, id
    // Runs parallel to se: the volume at an index belongs to the sound at that index.
    std::vector<float> seVolume;
    std::vector<int> seStops;
    std::vector<std::pair<int, float>> scales;  // id, x of the scale
    std::vector<std::pair<int, int>> rotations;  // id, z turn
    std::vector<Light> lights;
    int builds = 0;
    // While set, createEffect returns 0 and adds nothing to created or live.
    bool full = false;  // every creation fails

    bool alive(int id) const { return std::find(live.begin(), live.end(), id) != live.end(); }
    int createdCount(int id) const
    {
        return int(std::count_if(created.begin(), created.end(), [id](const auto& p) { return p.id == id; }));
    }
    // Searches from the newest creation back; null if the id was never created. The pointer leads
    // into created, so a later creation may invalidate it.
    const SAcrPlayCreateParam* lastCreated(int id) const
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }
    int played(int id) const
    {
        return int(std::count_if(se.begin(), se.end(), [id](const auto& s) { return s.second == id; }));
    }
    // Both ends of the range count.
    bool anyAliveIn(int lo, int hi) const
    {
        return std::any_of(live.begin(), live.end(), [&](int id) { return id >= lo && id <= hi; });
    }

    // Returns a reference, so the fixture sets the pointer by assignment. The callbacks follow it
    // without a null check, so it has to be set before a game makes a call.
    static Rec*& cur()
    {
        static Rec* r = nullptr;
        return r;
    }
};

inline PedalGameCalls recording()
{
    // Zeroed first, so an entry not assigned below stays null.
    PedalGameCalls c = {};
    c.seStart = [](int slot, int id, float v) {
        Rec::cur()->se.push_back({slot, id});
        Rec::cur()->seVolume.push_back(v);
    };
    c.seStop = [](int slot) { Rec::cur()->seStops.push_back(slot); };
    c.createEffect = [](SAcrPlayCreateParam* p) {
        if (Rec::cur()->full)
            return 0;
        Rec::cur()->created.push_back(*p);
        Rec::cur()->live.push_back(p->id);
        return 1;
    };
    c.isAlive = [](int id) { return Rec::cur()->alive(id) ? 1 : 0; };
    c.killEffect = [](int id) {
        std::vector<int>& l = Rec::cur()->live;
        const bool any = std::find(l.begin(), l.end(), id) != l.end();
        l.erase(std::remove(l.begin(), l.end(), id), l.end());
        // The id is noted even when the effect was not live; only the return value tells the two
        // cases apart.
        Rec::cur()->kills.push_back(id);
        return any ? 1 : 0;
    };
    c.killAllEffects = [] {
        // Empties live without adding to kills, so kills holds only ids that were killed singly.
        Rec::cur()->live.clear();
        return 1;
    };
    c.setPos = [](int, const KfVectorNNGL*) {};
    c.setScl = [](int id, const KfVectorNNGL* v) { Rec::cur()->scales.push_back({id, v->x}); };
    c.setRot = [](int id, int, int, int z) { Rec::cur()->rotations.push_back({id, z}); };
    c.buildShaders = [] { Rec::cur()->builds++; };
    c.setParallelLight = [](int scene, int index, float r, float g, float b, KfVectorNNGL* d) {
        Rec::cur()->lights.push_back({scene, index, r, g, b, d->x, d->y, d->z, false});
        return 1;
    };
    // Shares the list with the parallel lights, which keeps the order of all light calls; index
    // and direction are filled with 0.
    c.setGlobalAmbient = [](int scene, float r, float g, float b) {
        Rec::cur()->lights.push_back({scene, 0, r, g, b, 0, 0, 0, true});
        return 1;
    };
    return c;
}

class PedalGameTest : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        rec = Rec();
        Rec::cur() = &rec;
        const PedalGameCalls c = recording();
        PedalGame_SetCalls(&c);
        PedalGame01_InstallHooks();
        // Fixed seeds for both generators make each test's random numbers repeatable.
        KfRandomSeed(20261213);
        KfRandomSeedI(20261213);
    }
    void TearDown() override
    {
        // The base goes first, while the recorder is still set, so calls made during its teardown
        // still have somewhere to go.
        MiniGameTest::TearDown();
        PedalGame_SetCalls(nullptr);
        Rec::cur() = nullptr;
    }

    CMiniGame* mg() const { return pGameMgr ? pGameMgr->miniGame : nullptr; }
    // Null when no game runs or the running one is of another type.
    CPedalGame01* g13() const { return dynamic_cast<CPedalGame01*>(mg()); }

    // One frame in the task tree's order with the mini game's Main and Draw.
    void tick()
    {
        // Input is exchanged and read before the games run, so a pedal set before tick() counts in
        // that same tick.
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        // The game is looked up after the manager's Main and again after its own, since either may
        // end or replace it; Draw runs only if the same game is still current.
        if (CMiniGame* g = mg(); g && !g->IsKilled()) {
            g->Main();
            if (mg() == g)
                g->Draw();
        }
        if (ui)
            ui->Main();
        modeTasks.ExecCleanUp();
        tasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            tick();
    }
    // Both pedals sit in switch byte 0, so the player picks the bit and not the byte.
    void pedal(int player, bool down) { button(0, player ? SW_PEDAL2 : SW_PEDAL1, down); }

    // Enters game `gameNo` for the sides and runs it to its first play
    // frame; the recording starts afresh there.
    void toPlay(int gameNo, bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = gameNo;
        gm()->EnterMiniGame();
        ASSERT_NE(mg(), nullptr);
        // The limit turns a game that never reaches its play phase into a failure below instead of
        // an endless loop. In the rule phase start is held for one tick and released for the next,
        // so each round gives a new press.
        for (int i = 0; i < 3000 && mg() && mg()->phase != MG_LOOP; i++) {
            if (mg()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                tick();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            tick();
        }
        ASSERT_NE(mg(), nullptr);
        ASSERT_EQ(mg()->phase, MG_LOOP);
    }

    Rec rec;
};

}  // namespace pgtest
