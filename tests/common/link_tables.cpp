#include "tests/common/link_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "game/app/config_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/io/game_input.h"
#include "game/io/gun_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/acr_effect_task.h"
#include "game/screens/screen_common.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "game/stage/branch00.h"
#include "game/stage/crane01.h"

namespace linktables {
namespace {

using Entry = void (*)();

struct Scan {
    std::vector<std::string> missing;
    int tables = 0;
    int entries = 0;

    // A table is a plain row of function pointers; `leftEmpty` lists the
    // indices its comments mark as empty on purpose.
    template <typename T>
    void table(const char* name, const T* t, std::set<size_t> leftEmpty = {}) {
        static_assert(sizeof(T) % sizeof(Entry) == 0, "a link table holds function pointers only");
        const size_t n = sizeof(T) / sizeof(Entry);
        tables++;
        entries += int(n);
        if (t == nullptr) {
            missing.push_back(std::string(name) + " (no table)");
            return;
        }
        Entry row[sizeof(T) / sizeof(Entry)];
        std::memcpy(row, t, sizeof(T));
        for (size_t i = 0; i < n; i++) {
            if (row[i] == nullptr && !leftEmpty.count(i)) {
                missing.push_back(std::string(name) + "[" + std::to_string(i) + "]");
            }
        }
    }
};

#define LINK_INDEX(T, member) (offsetof(T, member) / sizeof(Entry))

Scan scanAll() {
    Scan s;
    s.table("GameMgrLinks", &GameLinks());
    s.table("EvtLinks", &EvtLinksGet());
    s.table("EvtCmd2Links", &EvtCmd2LinksGet());
    s.table("ModeCtrlHooks", &g_ModeCtrlHooks);
    s.table("AcrTaskLinks", &AcrTaskLinksGet());
    s.table("EnemyMgrLinks", &EnemyMgrLinksGet());
    s.table("EnemyMgrIoLinks", &EnemyMgrIoLinksGet());
    s.table("BgMgrLinks", &BgMgrLinksGet());
    s.table("ArticleMgrLinks", &ArticleMgrLinksGet());
    s.table("BranchLinks", &BranchLinksGet());
    s.table("CraneSoundLinks", &Crane_GetSoundLinks());
    s.table("ScreenLinks", &ScreenLinksGet());
    s.table("PlayerGameLinks", PlayerGame);
    s.table("SubWeaponGameLinks", SubWeaponGame);
    s.table("PlayerMgrLinks", PlayerMgrGame);
    s.table("GunMgrGameLinks", GunMgrGame);
    s.table("InputGameLinks", InputGame);
    s.table("ConfigPlayerStatsSource", ConfigMgrPlayerStats);
    return s;
}

}  // namespace

std::vector<std::string> MissingEntries() { return scanAll().missing; }
int TableCount() { return scanAll().tables; }
int EntryCount() { return scanAll().entries; }

}  // namespace linktables
