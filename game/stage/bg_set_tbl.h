// The 27 built-in background sets: arrangements of background models,
// collision meshes, stage-part articles and effect players that
// CBgMgr::AddBgSet places in one call (the boss stages build their arenas
// from them).
#pragma once

#include <cstdint>

// Row types.
enum : int32_t {
    BG_ROW_MODEL_PAIR = 0,     // a main-pass and a reflection-pass model
    BG_ROW_MODEL = 1,          // a main-pass model
    BG_ROW_SCROLL_MODEL = 2,   // a scrolling main-pass model showing layer 4's picture
    BG_ROW_COLLISION = 3,      // a collision mesh
    BG_ROW_ARTICLE = 4,        // kind 1: an article; kind 2: a model pair
    BG_ROW_KIND2_COLLISION = 5,  // kind 2: a collision mesh
    BG_ROW_EFFECT = 6,         // kinds 1 and 2: an effect player
    BG_ROW_TYPE_NUM = 7,
    BG_SET_NUM = 27,
};

// One row (14 words).
struct BgSetRow {
    int32_t type;
    int32_t bank;
    int32_t index;         // 3-D object (or collision entry) of the bank
    int32_t articleType;   // row type 4
    int32_t articleParam;  // row type 4: class parameter A
    int32_t package;       // row type 6: the boss manager's effect package
    int32_t trunk;         // row type 6: trunk of the package
    float offset[3];       // added to the set's position
    int32_t rot[4];        // x, y, z in 16-bit turn units and a fourth word
};
static_assert(sizeof(BgSetRow) == 56, "a set row is 14 words");

struct BgSetTable {
    const BgSetRow* rows;
    int32_t num;
};

extern const BgSetTable BgSetTableList[BG_SET_NUM];

// The sets' names, by number.
extern const char* const BgSetNameList[BG_SET_NUM];
