// Test stand-ins for what the players and sub-weapons reach of the game
// manager, the event interpreter, the subtitle manager and the stage-1 boss:
// answered from fields a test sets and recorded calls. Installed while it
// lives.
#pragma once

#include <vector>

#include "game/players/player.h"
#include "game/players/sub_weapon.h"

// One entry of the subtitle queue as the double keeps it.
struct PlayerSubTitleEntry {
    int32_t inUse;
    int32_t styleFlag;
    int32_t text;
    float time;
    float delay;
    int32_t voice;
    int32_t styleValue;
};

namespace pltest {

class LinksDouble {
public:
    LinksDouble()
    {
        current() = this;
        player_ = PlayerGameReal;
        player_.eventRow = &rowLink;
        player_.eventSkip = &skipLink;
        player_.subTitleBusy = &busyLink;
        player_.writeSubTitle = &writeLink;
        weapon_ = {&eatLink, &nodeLink};
        PlayerGame = &player_;
        SubWeaponGame = &weapon_;
        clearQueue();
    }
    ~LinksDouble()
    {
        PlayerGame = &PlayerGameReal;
        SubWeaponGame = &SubWeaponGameReal;
        current() = nullptr;
    }
    void clearQueue()
    {
        for (PlayerSubTitleEntry& e : queue)
            e = PlayerSubTitleEntry{0, -1, -1, 0.0f, -1.0f, -1, -1};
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
    static int busyLink() { return current()->noManager || current()->queue[0].inUse; }
    // The subtitle manager's protocol: the first free entry takes the line
    // with the manager's style value of its window, and the first entry
    // without delay is shown at once.
    static int writeLink(int window, int line, float time, float delay, int voice)
    {
        LinksDouble* d = current();
        if (d->noManager)
            return 0;
        for (int i = 0; i < PLAYER_SUBTITLE_QUEUE; i++) {
            PlayerSubTitleEntry& e = d->queue[i];
            if (e.inUse)
                continue;
            e = PlayerSubTitleEntry{1, window, line, time, delay, voice, d->style[window ? 1 : 0]};
            if (i == 0 && delay == 0.0f)
                d->shown.push_back(i);
            return 1;
        }
        return 0;
    }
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
