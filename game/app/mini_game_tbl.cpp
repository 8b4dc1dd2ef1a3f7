/*
 * Keeps the mini-game settings twice, as a constant table and as a live copy filled from it during
 * static initialisation. The game number is the row index, so rows cannot be reordered. Small
 * lookups check a number, pick the state that follows a game's creation and read its device from
 * the live copy. A second table times the sounds of the rule demonstrations.
 */
#include "game/app/mini_game_tbl.h"

#include <cstring>

// kind, time limit, device, input sound, muzzle flash, preview bank, rule bank
const MINIGAME_TBL g_MiniGameTblInit[MINIGAME_NUM] = {
    {1, 1800, 0, 1, 0, -1, 82, 0, 0},     // 0  stage-1 boss
    {0, 1200, 0, 0, 0, 140, 83, 0, 0},    // 1
    {0, 600, 0, 0, 0, 141, 84, 0, 0},     // 2
    {255, 5940, 0, 0, 0, -1, -1, 0, 0},   // 3  no game
    {0, 1800, 0, 1, 1, 142, 85, 0, 0},    // 4
    {0, 1200, 0, 0, 0, 143, 86, 0, 0},    // 5
    {0, 1800, 0, 1, 1, 144, 87, 0, 0},    // 6
    {0, 1800, 0, 1, 0, 145, 88, 0, 0},    // 7
    {0, 1800, 0, 0, 0, 146, 89, 0, 0},    // 8
    {0, 1800, 0, 0, 0, 147, 90, 0, 0},    // 9
    {255, 5940, 0, 1, 1, -1, -1, 0, 0},   // 10
    {0, 1800, 0, 1, 1, 148, 91, 0, 0},    // 11
    {255, 5940, 0, 1, 1, -1, -1, 0, 0},   // 12
    {0, 1200, 1, 1, 0, 149, 95, 0, 0},    // 13
    {255, 5940, 1, 1, 0, -1, -1, 0, 0},   // 14 no game
    {0, 1200, 1, 1, 0, 150, 96, 0, 0},    // 15
    {0, 1800, 1, 1, 0, 151, 97, 0, 0},    // 16
    {0, 1800, 1, 1, 0, 152, 98, 0, 0},    // 17
    {0, 1200, 1, 1, 0, 153, 99, 0, 0},    // 18
    {1, 2400, 1, 1, 0, -1, 100, 0, 0},    // 19 stage-3 boss
    {1, 2400, 0, 1, 1, -1, 101, 0, 0},    // 20 stage-2 boss
    {0, 1200, 1, 1, 0, -1, 102, 0, 0},    // 21 bonus slot machine
    {0, 1800, 1, 1, 0, 156, 103, 0, 0},   // 22
    {255, 5940, 1, 1, 0, -1, -1, 0, 0},   // 23
    {255, 5940, 1, 1, 0, -1, -1, 0, 0},   // 24
    {0, 1800, 1, 1, 0, 157, 104, 0, 0},   // 25
    {2, 3600, 0, 1, 0, -1, -1, 0, 0},     // 26 last boss phases
    {2, 600, 1, 1, 0, -1, -1, 0, 0},      // 27
    {2, 3600, 0, 1, 0, -1, -1, 0, 0},     // 28
    {2, 5940, 2, 1, 1, -1, 92, 0, 0},     // 29 last boss
    {255, 1800, 0, 1, 1, -1, -1, 0, 0},   // 30 development sample
};

// Zero until the memcpy below runs among the static initialisers, so a static constructor in
// another file may still find zeros here.
MINIGAME_TBL g_MiniGameTbl[MINIGAME_NUM];

namespace {
// The live table starts as the stored one.
[[maybe_unused]] const bool s_tableReady = (std::memcpy(g_MiniGameTbl, g_MiniGameTblInit, sizeof(g_MiniGameTbl)), true);
}  // namespace

// Guards the table index: 0 to 30 pass.
int MiniGame_ValidNo(int gameNo) { return gameNo >= 0 && gameNo < MINIGAME_NUM; }

// The kind column cannot replace this test: rows 10, 12, 23, 24 and 30 are also of kind 255 and
// yet pass.
int MiniGame_HasTask(int gameNo) { return MiniGame_ValidNo(gameNo) && gameNo != 3 && gameNo != 14; }

int MiniGame_NextState(int gameNo)
{
    // The number alone decides, not the kind: 26 to 28 share the last boss's kind 2 but get 9, as
    // does a number outside the table.
    switch (gameNo) {
    case 0:
    case 19:
    case 20:
    case 29:
        return 11;
    case MINIGAME_BONUS:
        return 13;
    default:
        return 9;
    }
}

signed char MiniGame_Device(int gameNo)
{
    // The return type is signed, so the 255 for a bad number reaches the caller as -1; compare
    // with that, not with 255.
    return MiniGame_ValidNo(gameNo) ? static_cast<signed char>(g_MiniGameTbl[gameNo].device & 0xFF)
                                    : static_cast<signed char>(255);
}

enum : int32_t { SE_DEMO_SHOT = 1716964, SE_DEMO_END = 1716965 };

// Rows are grouped by game with rising frames, and each group closes with SE_DEMO_END. The games
// listed are the ones that have a preview bank. The array size is fixed in the header: a row too
// many does not compile, and a missing one leaves a row of zeros.
const MINIGAME_DEMO_SE s_MiniGameDemoSETbl[MINIGAME_DEMO_SE_NUM] = {
    {1, 90, SE_DEMO_SHOT},   {1, 205, SE_DEMO_END},   {2, 95, SE_DEMO_SHOT},   {2, 181, SE_DEMO_END},
    {4, 1, 1716961},         {4, 78, SE_DEMO_SHOT},   {4, 120, 1716962},       {4, 191, SE_DEMO_END},
    {5, 119, SE_DEMO_SHOT},  {5, 210, SE_DEMO_END},   {6, 90, SE_DEMO_SHOT},   {6, 170, SE_DEMO_END},
    {7, 87, SE_DEMO_SHOT},   {7, 152, SE_DEMO_SHOT},  {7, 166, SE_DEMO_SHOT},  {7, 220, SE_DEMO_END},
    {8, 70, SE_DEMO_SHOT},   {8, 97, SE_DEMO_SHOT},   {8, 190, SE_DEMO_END},   {9, 107, SE_DEMO_SHOT},
    {9, 150, SE_DEMO_END},   {11, 95, SE_DEMO_SHOT},  {11, 212, SE_DEMO_END},  {13, 71, SE_DEMO_SHOT},
    {13, 98, SE_DEMO_SHOT},  {13, 191, SE_DEMO_END},  {15, 75, SE_DEMO_SHOT},  {15, 103, SE_DEMO_SHOT},
    {15, 191, SE_DEMO_END},  {16, 81, SE_DEMO_SHOT},  {16, 107, SE_DEMO_SHOT}, {16, 145, SE_DEMO_SHOT},
    {16, 167, SE_DEMO_SHOT}, {16, 190, SE_DEMO_SHOT}, {16, 208, SE_DEMO_END},  {17, 75, SE_DEMO_SHOT},
    {17, 102, SE_DEMO_SHOT}, {17, 195, SE_DEMO_END},  {18, 80, SE_DEMO_SHOT},  {18, 145, SE_DEMO_SHOT},
    {18, 160, SE_DEMO_SHOT}, {18, 235, SE_DEMO_END},  {22, 80, SE_DEMO_SHOT},  {22, 107, SE_DEMO_SHOT},
    {22, 190, SE_DEMO_END},  {25, 145, SE_DEMO_SHOT}, {25, 203, SE_DEMO_SHOT}, {25, 210, SE_DEMO_SHOT},
    {25, 260, SE_DEMO_END},
};
