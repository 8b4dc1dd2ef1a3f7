// The mini-game table: one row per mini-game number 0 to 30 (kind, time
// limit, input device, input-sound and muzzle-flash flags, preview and rule
// banks, and the row's status and retry bonus in the current play), and the
// sounds of the rule demonstrations.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
    MINIGAME_NUM = 31,
    MINIGAME_BONUS = 21,      // the bonus slot machine
    MINIGAME_LAST_BOSS = 29,
};

enum : uint8_t {
    MINIGAME_KIND_NORMAL = 0,
    MINIGAME_KIND_BOSS = 1,
    MINIGAME_KIND_LAST_BOSS = 2,
    MINIGAME_KIND_NONE = 255,
};

enum : int32_t {
    MINIGAME_DEVICE_GUN = 0,
    MINIGAME_DEVICE_PEDAL = 1,
    MINIGAME_DEVICE_MIXED = 2,
};

enum : int32_t {
    MINIGAME_STATUS_AVAILABLE = 0,
    MINIGAME_STATUS_ENDED = 2,
    MINIGAME_STATUS_CLEARED = 3,
    MINIGAME_STATUS_FAILED = 4,
    MINIGAME_STATUS_DONE = 5,  // cleared in an earlier stage of this play
};

struct MINIGAME_TBL {
    uint8_t kind;
    float timeLimit;  // frames
    int32_t device;
    int32_t inputSe;
    int32_t muzzleFlash;
    int32_t previewBank;  // -1 none
    int32_t ruleBank;     // -1 none
    int32_t status;
    float retryBonus;
};
static_assert(sizeof(MINIGAME_TBL) == 36 && offsetof(MINIGAME_TBL, timeLimit) == 4 &&
                  offsetof(MINIGAME_TBL, status) == 28 && offsetof(MINIGAME_TBL, retryBonus) == 32,
              "a mini-game row is nine 32-bit words");

extern MINIGAME_TBL g_MiniGameTbl[MINIGAME_NUM];
// The stored values, for a reset of the whole table.
extern const MINIGAME_TBL g_MiniGameTblInit[MINIGAME_NUM];

// 1 when the number has a task class (3 and 14 have none).
int MiniGame_HasTask(int gameNo);
// The state that follows the creation of the game: 11 for the stage bosses
// and the last boss, 13 for the bonus game, 9 otherwise.
int MiniGame_NextState(int gameNo);
// The row's device byte; 255 for a number outside 0 to 30.
signed char MiniGame_Device(int gameNo);
int MiniGame_ValidNo(int gameNo);

// One sound of a rule demonstration: played in the demonstration's frame.
struct MINIGAME_DEMO_SE {
    int32_t gameNo;
    int32_t frame;
    int32_t sound;
};
enum { MINIGAME_DEMO_SE_NUM = 49 };
extern const MINIGAME_DEMO_SE s_MiniGameDemoSETbl[MINIGAME_DEMO_SE_NUM];
