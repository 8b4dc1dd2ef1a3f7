// The sumo game's logic tests: the effect-player fixture (banks, kit heap,
// the real effect-player manager in a task tree) with bank 71 of
// gungame03_bank.h loaded, the mini games' sounds recorded with their
// volumes, and helpers that make a wrestler the way the game's set-up does
// and run him frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/gungames/sumo02/gun_game03.h"
#include "game/gungames/sumo02/sumo.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/gungame03_bank.h"

namespace sumotest {

struct Sound {
    int slot;  // -2: played in the first free slot through SePlay
    int id;
    float volume;
};

// Sounds of the mini-game outlets, in order.
inline std::vector<Sound>& sounds()
{
    static std::vector<Sound> s;
    return s;
}
inline int soundCount(int id)
{
    return int(std::count_if(sounds().begin(), sounds().end(), [id](const Sound& s) { return s.id == id; }));
}
inline MiniGameCalls recordingCalls()
{
    MiniGameCalls c = {};
    c.sePlay = [](int id, float v) { sounds().push_back({-2, id, v}); };
    c.seStart = [](int slot, int id, float v) { sounds().push_back({slot, id, v}); };
    c.seStop = [](int) {};
    c.streamStart = [](int, int) {};
    c.streamStop = [](int) {};
    c.clearOnGame = [] {};
    c.createEffect = [](int, int, int, int) { return 1; };
    c.killEffect = [](int) { return 1; };
    c.killAllEffects = [] { return 1; };
    return c;
}

inline HyMotion* M(int entry) { return static_cast<HyMotion*>(DataMgr_GetData(SUMO_BANK, entry)); }
inline HyObject3D* Object(int n) { return DataMgr_GetObject3D(SUMO_BANK, n); }
// The model copy was made from object n (same model, not the object itself).
inline bool CopyOf(const HyObject3D* copy, int n)
{
    const HyObject3D* o = Object(n);
    return copy && o && copy != o && copy->GetDrawState().model == o->GetDrawState().model;
}

// Live effect players with an id, and the first one's creation record.
inline int liveCount(int id)
{
    int n = 0;
    if (pAcrPlayMgr)
        for (CAcrPlayBase* p : pAcrPlayMgr->slots)
            if (p && !p->IsKilled() && p->param.id == id)
                n++;
    return n;
}
inline const SAcrPlayCreateParam* liveParam(int id)
{
    if (pAcrPlayMgr)
        for (CAcrPlayBase* p : pAcrPlayMgr->slots)
            if (p && !p->IsKilled() && p->param.id == id)
                return &p->param;
    return nullptr;
}

class SumoTest : public acrtest::AcrPlayTest {
protected:
    void SetUp() override
    {
        AcrPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<uint8_t> bytes = bankBytes();
        dir_.write(std::string(DataBankTypeTable[SUMO_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(SUMO_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(SUMO_BANK), 1);
        ASSERT_GE(CDataManager::GetObject3DNum(SUMO_BANK), kObjects);
        ASSERT_NE(M(235), nullptr);
        sounds().clear();
        const MiniGameCalls c = recordingCalls();
        MiniGame_SetCalls(&c);
        camera = SharedPointer<CCameraCtrl>(new CCameraCtrl());
    }
    void TearDown() override
    {
        delete game;
        game = nullptr;
        w = static_cast<CSumo*>(nullptr);
        camera = static_cast<CCameraCtrl*>(nullptr);
        Gun3_SetCalls(nullptr);
        MiniGame_SetCalls(nullptr);
        freeBank(SUMO_BANK);
        AcrPlayTest::TearDown();
    }

    // A wrestler as the game's set-up makes him: camera, body, home at
    // z -19.6, guard counts far off and a guard break after `breakAt` hits.
    void makeWrestler(bool second = false, int breakAt = 3)
    {
        w = ObjectFactory::GetObject<CSumo>();
        ASSERT_TRUE(w);
        w->SetCameraCtrl(camera);
        if (second)
            w->InitSumo2();
        else
            w->InitSumo();
        w->position = w->homePosition = KfVectorPoint(0.0f, 0.0f, -19.6f);
        w->InitGuardTime(1000, 2000, 3000, 4000);
        w->InitGuardBreakShoot(breakAt, breakAt);
    }
    // The wrestler standing in his attack (the rush skipped).
    void attacking()
    {
        makeWrestler();
        w->state = SUMO_ATTACK;
        w->rushStarted = 1;
        w->SetMotion(222);
        step();
    }
    // One frame: the wrestler, then the effect players' task tree.
    void step()
    {
        w->Main();
        Frame();
    }
    // Frames until pred holds (checked after each frame); the frames run,
    // or -1 when `limit` passed.
    template <typename Pred>
    int runUntil(Pred pred, int limit = 3000)
    {
        for (int n = 1; n <= limit; n++) {
            step();
            if (pred())
                return n;
        }
        return -1;
    }
    CGunGame03* makeGame(int playerMode, int level)
    {
        delete game;
        game = new CGunGame03(root_, GUN03_GAME_NO, static_cast<signed char>(playerMode),
                              static_cast<signed char>(level));
        return game;
    }
    // A line from 100 in front of p (along +z) towards -z.
    static IzCollisionLine lineAt(const KfVectorNNGL& p, float dx = 0.0f, float dy = 0.0f)
    {
        IzCollisionLine l;
        l.pos = KfVectorPoint(p.x + dx, p.y + dy, p.z + 100.0f);
        l.vec = KfVectorDirection(0.0f, 0.0f, -1.0f);
        return l;
    }
    // Every sphere but i moved far off, so that a line through i meets i alone.
    void isolate(int i)
    {
        for (int k = 0; k < SUMO_SPHERE_NUM; k++)
            if (k != i)
                w->spheres[k].center = KfVectorPoint(500.0f + 10.0f * float(k), 500.0f, 500.0f);
    }
    // A line through sphere i's centre.
    IzCollisionLine lineThrough(int i) const { return lineAt(w->spheres[i].center); }

    SharedPointer<CCameraCtrl> camera;
    SharedPointer<CSumo> w;
    CGunGame03* game = nullptr;
};

}  // namespace sumotest
