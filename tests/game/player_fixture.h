// Test stand-ins for what the players and sub-weapons reach of the game
// manager, the event interpreter, the subtitle manager and the stage-1 boss:
// answered from fields a test sets and recorded calls. Installed while it
// lives.
#pragma once

#include <vector>

#include "game/players/player.h"
#include "game/players/sub_weapon.h"

namespace pltest {

class LinksDouble {
public:
    LinksDouble()
    {
        current() = this;
        player_ = {&rowLink, &skipLink, nullptr, &entryLink, &styleLink, &showLink, nullptr};
        weapon_ = {&eatLink, &nodeLink, nullptr, nullptr};
        PlayerGame = &player_;
        SubWeaponGame = &weapon_;
        clearQueue();
    }
    ~LinksDouble()
    {
        PlayerGame = nullptr;
        SubWeaponGame = nullptr;
        current() = nullptr;
    }
    void clearQueue()
    {
        for (PlayerSubTitleEntry& e : queue)
            e = PlayerSubTitleEntry{0, -1, -1, 0.0f, -1, -1, -1};
        shown.clear();
    }

    int row = 0;
    int skips = 0;
    bool noManager = false;
    PlayerSubTitleEntry queue[PLAYER_SUBTITLE_QUEUE];
    int32_t style[2] = {111, 222};
    std::vector<int> shown;
    // Boss: whether it eats a thrown sub-weapon, and its mouth node.
    bool bossEats = false;
    bool bossPresent = false;
    KfVectorNNGL bossNode = {};
    std::vector<float> eatGunX;

private:
    static LinksDouble*& current()
    {
        static LinksDouble* self = nullptr;
        return self;
    }
    static int rowLink() { return current()->row; }
    static void skipLink() { current()->skips++; }
    static PlayerSubTitleEntry* entryLink(int i)
    {
        return current()->noManager || i < 0 || i >= PLAYER_SUBTITLE_QUEUE ? nullptr : &current()->queue[i];
    }
    static int32_t styleLink(int flag) { return current()->style[flag ? 1 : 0]; }
    static void showLink(int i) { current()->shown.push_back(i); }
    static int eatLink(float gunX, int)
    {
        current()->eatGunX.push_back(gunX);
        return current()->bossEats ? 1 : 0;
    }
    static int nodeLink(int node, KfVectorNNGL* out)
    {
        if (!current()->bossPresent || node != SW_BOSS_MOUTH_NODE)
            return 0;
        *out = current()->bossNode;
        return 1;
    }

    PlayerGameLinks player_;
    SubWeaponGameLinks weapon_;
};

}  // namespace pltest
