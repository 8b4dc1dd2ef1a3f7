// Set-up of the crane, escalator, elevator and lift tests: the door fixture's
// banks and article world with these classes in the type table, a sound
// manager whose effect slots can be filled, and the crane's sound outlets
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/app/sound_mgr.h"
#include "game/stage/crane01.h"
#include "game/stage/elevator.h"
#include "tests/game/door01_fixture.h"

namespace cranetest {

// The crane's sound calls, in order.
struct SoundCalls {
    std::vector<int> stops;                   // slots stopped
    std::vector<std::pair<int, int>> streams;  // (port, id) started
};
inline SoundCalls& calls()
{
    static SoundCalls c;
    return c;
}

class CarrierTest : public doortest::DoorBankTest {
protected:
    void SetUp() override
    {
        DoorBankTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 4; i++)
            saved_[i] = ArticleMgr_GetTypeCreator(kTypes[i]);
        Crane_InstallHooks();
        sound_ = std::make_unique<CSoundMgr>();
        savedSound_ = pSoundMgr;
        pSoundMgr = sound_.get();
        calls() = SoundCalls{};
        const CraneSoundLinks links = {[](int slot) { calls().stops.push_back(slot); },
                                       [](int port, int id) {
                                           calls().streams.push_back({port, id});
                                           return 1;
                                       }};
        Crane_SetSoundLinks(&links);
    }
    void TearDown() override
    {
        DoorBankTest::TearDown();
        Crane_SetSoundLinks(nullptr);
        pSoundMgr = savedSound_;
        for (int i = 0; i < 4; i++)
            ArticleMgr_RegisterType(kTypes[i], saved_[i]);
    }

    // A record of the type with class parameters A and B at (x, y, z).
    static SArticleCreateParam record(int type, int paramA, int paramB, KfVectorNNGL at = KfVectorPoint(0, 0, 0))
    {
        SArticleCreateParam p = arttest::record(100, type);
        p.param2 = paramA;
        p.param3 = paramB;
        p.pos[0] = at.x;
        p.pos[1] = at.y;
        p.pos[2] = at.z;
        return p;
    }
    template <class T>
    T* make(int type, int paramA, int paramB, KfVectorNNGL at = KfVectorPoint(0, 0, 0))
    {
        return w_->create<T>(record(type, paramA, paramB, at));
    }

    std::unique_ptr<CSoundMgr> sound_;

private:
    static constexpr int kTypes[4] = {ARTICLE_TYPE_CRANE01, ARTICLE_TYPE_ESCALATOR01, ARTICLE_TYPE_ELEVATOR01,
                                      ARTICLE_TYPE_SHUTTER_ST2_LIFT};
    ArticleCreateFunc saved_[4] = {};
    CSoundMgr* savedSound_ = nullptr;
};

}  // namespace cranetest
