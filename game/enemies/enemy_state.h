// The numbers of an enemy's two machines: the modes (what the body does,
// entered through a change entry that may refuse), the states of the only
// enemy kind (driven through Init, Exec and Exit entries) and the priority
// levels of state requests.
#pragma once

enum ENEMYMODEDEF : int {
    ENEMY_MODE_WAIT = 0,
    ENEMY_MODE_WALK = 1,
    ENEMY_MODE_RUN = 2,
    ENEMY_MODE_BACK = 3,
    ENEMY_MODE_ATTACK_WAIT = 4,
    ENEMY_MODE_ATTACK = 5,
    ENEMY_MODE_DAMAGE = 6,
    ENEMY_MODE_PUSHDOWN = 7,
    ENEMY_MODE_PUSHDOWN_WALK = 8,
    ENEMY_MODE_THROW = 9,
    ENEMY_MODE_LYNCH = 10,
    ENEMY_MODE_CATCH = 11,
    ENEMY_MODE_CATCH_FAILURE = 12,
    ENEMY_MODE_DOMINO = 13,
    ENEMY_MODE_DEAD = 14,
    ENEMY_MODE_DEAD_BOMB = 15,
    ENEMY_MODE_DEAD_WALL = 16,
    ENEMY_MODE_END = 17,
    ENEMY_MODE_NONE = 18,  // the initial value; accepted without an entry
};

enum ENEMYSTATEDEF : int {
    ST1BOSS_WAIT = 0,
    ST1BOSS_PRESTART = 1,
    ST1BOSS_AREA01 = 2,
    ST1BOSS_AREA03 = 3,
    ST1BOSS_AREA04 = 4,
    ST1BOSS_AREA06 = 5,
    ST1BOSS_SUBWEAPON = 6,
    ST1BOSS_EPILOGUE = 7,
    ENEMY_STATE_NUM = 8,
};

// Priority of a state request; 0 means none pending.
enum STATELVDEF : int {
    STATE_LEVEL_NONE = 0,
    STATE_LEVEL_BOSS_AI = 1,        // the boss AI's own requests
    STATE_LEVEL_SHUTTER_MAX = 3,    // highest level refused before the shutter line
    STATE_LEVEL_MGR_ENEMY = 4,      // the enemy manager's requests to ordinary enemies
    STATE_LEVEL_MGR_BOSS = 6,       // the enemy manager's requests to the boss
    STATE_LEVEL_DEAD_MIN = 7,       // the least level a dead enemy accepts
};
