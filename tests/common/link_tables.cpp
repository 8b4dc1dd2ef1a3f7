/*
 * Compares the link tables the program has in place with their real counterparts, entry by entry,
 * and collects a message for each difference. scanAll feeds table after table to one Scan, which
 * gathers the messages and both counts in a single pass. The public functions each run a fresh
 * scan and return one part of it, so a result shows the tables as they stand at that call.
 */
#include "tests/common/link_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

    // A table is a plain row of function pointers; every entry must be set
    // and be the real set's. No table has an entry left empty on purpose.
    template <typename T>
    void table(const char* name, const T* t, const T* real) {
        // The division below is exact only for a whole number of pointers: a 24-byte table with
        // 8-byte pointers gives n = 3.
        static_assert(sizeof(T) % sizeof(Entry) == 0, "a link table holds function pointers only");
        const size_t n = sizeof(T) / sizeof(Entry);
        tables++;
        // Counted before the null check, so a table that is not there still adds to both totals.
        entries += int(n);
        if (t == nullptr) {
            missing.push_back(std::string(name) + " (no table)");
            return;
        }
        // Copying the bytes into arrays of one pointer type lets the loop index them whatever the
        // members' signatures are; the values are compared, never called.
        Entry row[sizeof(T) / sizeof(Entry)];
        Entry realRow[sizeof(T) / sizeof(Entry)];
        std::memcpy(row, t, sizeof(T));
        std::memcpy(realRow, real, sizeof(T));
        for (size_t i = 0; i < n; i++) {
            // Null is tested first, so an entry yields at most one message: a null second entry of
            // EvtLinks gives "EvtLinks[1]".
            if (row[i] == nullptr) {
                missing.push_back(std::string(name) + "[" + std::to_string(i) + "]");
            } else if (row[i] != realRow[i]) {
                missing.push_back(std::string(name) + "[" + std::to_string(i) + "] (not the real call)");
            }
        }
    }
};

Scan scanAll() {
    Scan s;
    s.table("GameMgrLinks", &GameLinks(), &GameLinksReal());
    s.table("EvtLinks", &EvtLinksGet(), &EvtLinksReal());
    s.table("EvtCmd2Links", &EvtCmd2LinksGet(), &EvtCmd2LinksReal());
    s.table("ModeCtrlHooks", &g_ModeCtrlHooks, &ModeCtrlHooksReal);
    s.table("AcrTaskLinks", &AcrTaskLinksGet(), &AcrTaskLinksReal());
    s.table("EnemyMgrLinks", &EnemyMgrLinksGet(), &EnemyMgrLinksReal);
    s.table("EnemyMgrIoLinks", &EnemyMgrIoLinksGet(), &EnemyMgrIoLinksReal());
    s.table("BgMgrLinks", &BgMgrLinksGet(), &BgMgrLinksReal());
    s.table("ArticleMgrLinks", &ArticleMgrLinksGet(), &ArticleMgrLinksReal());
    s.table("BranchLinks", &BranchLinksGet(), &BranchLinksReal());
    s.table("CraneSoundLinks", &Crane_GetSoundLinks(), &Crane_RealSoundLinks());
    s.table("ScreenLinks", &ScreenLinksGet(), &ScreenLinksReal());
    // From here on the table in place is handed over as a pointer, which can be null and end in
    // the "(no table)" message; the rows above pass an object's address.
    s.table("PlayerGameLinks", PlayerGame, &PlayerGameReal);
    s.table("SubWeaponGameLinks", SubWeaponGame, &SubWeaponGameReal);
    s.table("PlayerMgrLinks", PlayerMgrGame, &PlayerMgrGameBase);
    s.table("GunMgrGameLinks", GunMgrGame, &GunMgrGameReal);
    s.table("InputGameLinks", InputGame, &InputGameBase);
    s.table("ConfigPlayerStatsSource", ConfigMgrPlayerStats, &ConfigMgrPlayerStatsReal);
    return s;
}

}  // namespace

std::vector<std::string> MissingEntries() { return scanAll().missing; }
int TableCount() { return scanAll().tables; }
int EntryCount() { return scanAll().entries; }

}  // namespace linktables
