// Test data and set-up of the trigger doors, motion doors, morph doors and
// the breakable target: motion banks with the entries these doors name (each
// turns leaf node 1 a quarter turn about y and moves leaf node 2 along x over
// a known frame range), the door model and stage effect package of the door
// fixture, the door world with these classes installed, and a player manager
// whose players count the hit messages.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/stage/motdoor.h"
#include "game/stage/st1ctr01.h"
#include "game/stage/trigdoor01.h"
#include "tests/game/door01_fixture.h"

namespace motdoortest {

using doortest::Range;

// bank -> entry -> (start, max).
inline const std::map<int, std::map<int, Range>>& ranges()
{
    static const std::map<int, std::map<int, Range>> r = {
        {239, {{79, {0, 20}}, {81, {0, 24}}, {82, {0, 30}}, {83, {0, 20}}, {84, {0, 40}}, {85, {0, 24}},
               {86, {0, 24}}, {87, {0, 40}}, {88, {0, 40}}}},
        {245, {{15, {0, 20}}, {16, {0, 20}}}},
        {257, {{59, {0, 40}}}},
        {261, {{14, {0, 60}}}},
        {278, {{12, {0, 30}}}},
    };
    return r;
}

inline banktest::BankLists bank(int n)
{
    const std::map<int, Range>& entries = ranges().at(n);
    std::vector<std::vector<uint8_t>> items;
    for (int i = 0; i <= entries.rbegin()->first; i++) {
        auto it = entries.find(i);
        items.push_back(it != entries.end() ? doortest::doorMotion(it->second) : banktest::rawChunk("ZZZZ"));
    }
    return {items};
}

// The type codes of the motion and morph doors, the placeholder door, the
// trigger door and the target, installed while it lives (their earlier
// creators put back at the end).
class MoreDoorTypes {
public:
    static constexpr int kCount = 5;
    static constexpr int kTypes[kCount] = {ARTICLE_TYPE_DOOR00, ARTICLE_TYPE_MOTDOOR00, ARTICLE_TYPE_MMTDOOR00,
                                           ARTICLE_TYPE_TRIGDOOR01, ARTICLE_TYPE_ST1CTR01};
    MoreDoorTypes()
    {
        for (int i = 0; i < kCount; i++)
            saved_[i] = ArticleMgr_GetTypeCreator(kTypes[i]);
        DoorMore_InstallHooks();
    }
    ~MoreDoorTypes()
    {
        for (int i = 0; i < kCount; i++)
            ArticleMgr_RegisterType(kTypes[i], saved_[i]);
    }

private:
    ArticleCreateFunc saved_[kCount] = {};
};

// The door banks, the door world with this work's types installed (their
// earlier creators put back at the end) and the stage package.
class MoreDoorTest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        banktest::BankTest::SetUp();
        kit_ = std::make_unique<doortest::KitHeap>();
        for (const auto& b : ranges()) {
            writeBank(b.first, bank(b.first));
            load(b.first);
        }
        writeBank(doortest::kEffectBank, doortest::effectBank());
        load(doortest::kEffectBank);
        writeBank(doortest::kDoorModelBank, banktest::BankLists{{doortest::doorModelChunk()}});
        load(doortest::kDoorModelBank);
        w_ = std::make_unique<doortest::DoorWorld>();
        types_ = std::make_unique<MoreDoorTypes>();
        ASSERT_EQ(w_->world.mgr->SetVodozuviData(doortest::kEffectBank, 0, 1), 1);
    }
    void TearDown() override
    {
        w_.reset();
        types_.reset();
        kit_.reset();
        banktest::BankTest::TearDown();
    }

    template <class T>
    T* make(int type, int kind, int state, int id = 100, int model = -1)
    {
        return w_->create<T>(doortest::doorRecord(type, kind, state, id, model));
    }

    // A player manager under the world's root; its players count hits.
    CPlayerMgr* players()
    {
        if (pPlayerMgr == nullptr)
            new_PlayerMgr(w_->world.root);
        return pPlayerMgr;
    }
    // The hits player p has counted over all stage slots.
    static int hitsOf(int p)
    {
        if (pPlayerMgr == nullptr || pPlayerMgr->players[p] == nullptr)
            return -1;
        int n = 0;
        for (int h : pPlayerMgr->players[p]->hits)
            n += h;
        return n;
    }

    // Lines at height 10 along x and z, both ways, through the 40-unit square
    // around the origin that a quad of this frame stops.
    static int linesStopped()
    {
        int n = 0;
        for (float s = -20.0f; s <= 20.0f; s += 1.0f) {
            for (float dir : {1.0f, -1.0f}) {
                IzCollisionLine l = {KfVectorPoint(-50.0f * dir, 10.0f, s), KfVectorDirection(100.0f * dir, 0, 0)};
                IzCollisionLine m = {KfVectorPoint(s, 10.0f, -50.0f * dir), KfVectorDirection(0, 0, 100.0f * dir)};
                n += CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 1) == 1;
                n += CBgColliMgr::CheckCollision(&m, 0, eColOrder(1), 1) == 1;
            }
        }
        return n;
    }

    static constexpr const int (&kTypes)[MoreDoorTypes::kCount] = MoreDoorTypes::kTypes;
    std::unique_ptr<doortest::KitHeap> kit_;
    std::unique_ptr<doortest::DoorWorld> w_;
    std::unique_ptr<MoreDoorTypes> types_;
};

}  // namespace motdoortest
