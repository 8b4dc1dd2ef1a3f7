#include "game/stage/bg_set_tbl.h"

#include <array>
#include <cstddef>

namespace {

// Banks of the sets.
enum : int32_t {
    BANK_ST1_PARTS = 254,   // "stage01_zboss01": scroll models, collision meshes, stage parts
    BANK_ST1_MODELS = 256,  // "stage01_zboss03": the arena's models
    BANK_ST2 = 268,         // "stage02_zboss00"
    BANK_ST4 = 288,         // "stage04_zboss00"
    BANK_ST6_ROOM = 305,
};

// The stage-part article class the sets place.
constexpr int32_t ARTICLE_STAGEPARTS00 = 9;

constexpr BgSetRow row(int32_t type, int32_t bank, int32_t index, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    return BgSetRow{type, bank, index, 0, 0, 0, 0, {x, y, z}, {0, 0, 0, 0}};
}

constexpr BgSetRow article(int32_t bank, int32_t index, int32_t param, float z)
{
    BgSetRow r = row(BG_ROW_ARTICLE, bank, index, 0.0f, 0.0f, z);
    r.articleType = ARTICLE_STAGEPARTS00;
    r.articleParam = param;
    return r;
}

constexpr BgSetRow effect(int32_t package, int32_t trunk, float z)
{
    BgSetRow r = row(BG_ROW_EFFECT, 0, 0, 0.0f, 0.0f, z);
    r.package = package;
    r.trunk = trunk;
    return r;
}

// A stage-1 boss arena block. The arena's models come first as pairs of a
// model (bank 256, object 4k) and its scrolling screen (object 4k + 3, 2.5
// above), with the floor's collision mesh (bank 254, object 5) as row 4;
// then per block a group of four collision meshes (objects 29 to 32) and
// four stage parts (objects 20, 22, 24, 26 with class parameters 1 to 4).
// The blocks lie 136 apart along z in two interleaved runs, the first from
// -185.5, the second from -117.5. Extra parts (object 28, parameters 5 on)
// follow at the last block, and the effect rows play trunks 0, 1, ... of
// the boss's package 1, each at the block of its number.
constexpr float blockZ(int block, int blocks)
{
    const int firstRun = (blocks + 1) / 2;
    return block < firstRun ? -185.5f + 136.0f * float(block) : -117.5f + 136.0f * float(block - firstRun);
}

template <int Pairs, int Screens, int Blocks, int ExtraParts, int Effects>
constexpr std::array<BgSetRow, Pairs + Screens + 1 + Blocks * 8 + ExtraParts + Effects> arenaBlock()
{
    std::array<BgSetRow, Pairs + Screens + 1 + Blocks * 8 + ExtraParts + Effects> rows{};
    std::size_t r = 0;
    int models = 0, screens = 0;
    bool floor = false;
    while (models < Pairs || screens < Screens || !floor) {
        if (r == 4 && !floor) {
            rows[r++] = row(BG_ROW_COLLISION, BANK_ST1_PARTS, 5);
            floor = true;
        } else if (models < Pairs && (models <= screens || screens >= Screens)) {
            rows[r++] = row(BG_ROW_MODEL_PAIR, BANK_ST1_MODELS, 4 * models);
            models++;
        } else if (screens < Screens) {
            rows[r++] = row(BG_ROW_SCROLL_MODEL, BANK_ST1_MODELS, 4 * screens + 3, 0.0f, 2.5f);
            screens++;
        } else {
            rows[r++] = row(BG_ROW_COLLISION, BANK_ST1_PARTS, 5);
            floor = true;
        }
    }
    for (int b = 0; b < Blocks; b++) {
        const float z = blockZ(b, Blocks);
        for (int i = 0; i < 4; i++)
            rows[r++] = row(BG_ROW_KIND2_COLLISION, BANK_ST1_PARTS, 29 + i, 0.0f, 0.0f, z);
        for (int i = 0; i < 4; i++)
            rows[r++] = article(BANK_ST1_PARTS, 20 + 2 * i, 1 + i, z);
    }
    for (int i = 0; i < ExtraParts; i++)
        rows[r++] = article(BANK_ST1_PARTS, 28, 5 + i, blockZ(Blocks - 1, Blocks));
    for (int i = 0; i < Effects; i++)
        rows[r++] = effect(1, i, blockZ(i < Blocks ? i : 0, Blocks));
    return rows;
}

// A run of rows of one type over objects 0, 1, ... of a bank.
template <int N>
constexpr std::array<BgSetRow, N> objectRun(int32_t type, int32_t bank, float y = 0.0f, int32_t rotY = 0)
{
    std::array<BgSetRow, N> rows{};
    for (int i = 0; i < N; i++) {
        rows[std::size_t(i)] = row(type, bank, i, 0.0f, y);
        rows[std::size_t(i)].rot[1] = rotY;
    }
    return rows;
}

// The last stage-2 block: its models, with three stage parts (class
// parameters 9 to 11) among them as rows 56 to 58.
constexpr std::array<BgSetRow, 98> stage2Block0402()
{
    std::array<BgSetRow, 98> rows = objectRun<98>(BG_ROW_MODEL, BANK_ST2);
    for (int i = 0; i < 3; i++)
        rows[std::size_t(56 + i)] = article(BANK_ST2, 56 + i, 9 + i, 0.0f);
    return rows;
}

constexpr auto kStage01BossIntro00 = objectRun<9>(BG_ROW_SCROLL_MODEL, BANK_ST1_PARTS);
constexpr auto kStage01aBossBlock01 = arenaBlock<7, 7, 6, 0, 3>();
constexpr auto kStage01aBossBlock02 = arenaBlock<7, 7, 8, 0, 4>();
constexpr auto kStage01aBossBlock03 = arenaBlock<13, 14, 14, 1, 7>();
constexpr auto kStage01aBossBlock03L = arenaBlock<6, 6, 9, 0, 2>();
constexpr auto kStage01aBossBlock04 = arenaBlock<3, 3, 6, 0, 1>();
constexpr auto kStage01aBossBlock04L = arenaBlock<6, 6, 6, 0, 3>();
constexpr auto kStage01aBossBlock04R = arenaBlock<6, 6, 6, 0, 3>();
constexpr auto kStage01aBossBlock05 = arenaBlock<3, 3, 7, 0, 1>();
constexpr auto kStage01aBossBlock05L = arenaBlock<6, 6, 6, 0, 3>();
constexpr auto kStage01aBossBlock06 = arenaBlock<4, 4, 7, 0, 1>();
constexpr auto kStage01aBossBlock06L = arenaBlock<6, 6, 6, 0, 2>();
constexpr auto kStage01aBossBlock07 = arenaBlock<4, 4, 7, 0, 1>();
constexpr auto kStage01aBossBlock07L = arenaBlock<6, 6, 6, 0, 2>();
constexpr auto kStage01aBossBlock08 = arenaBlock<3, 3, 3, 0, 0>();
constexpr auto kStage01aBossBlock08L = arenaBlock<6, 6, 6, 0, 2>();
constexpr auto kStage02BossBase = objectRun<50>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock01 = objectRun<51>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock01L = objectRun<25>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock01U = objectRun<26>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock02 = objectRun<25>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock03 = objectRun<26>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock0401 = objectRun<51>(BG_ROW_MODEL, BANK_ST2);
constexpr auto kStage02BossBlock0402 = stage2Block0402();
constexpr auto kStage04BossClock = objectRun<8>(BG_ROW_MODEL_PAIR, BANK_ST4);
constexpr auto kStage04BossClockDown = objectRun<8>(BG_ROW_MODEL_PAIR, BANK_ST4, -200.0f);
constexpr auto kStage06VesslerRoom_yoru = objectRun<3>(BG_ROW_MODEL_PAIR, BANK_ST6_ROOM, 0.0f, 49152);

template <std::size_t N>
constexpr BgSetTable entry(const std::array<BgSetRow, N>& rows)
{
    return BgSetTable{rows.data(), int32_t(N)};
}

}  // namespace

const BgSetTable BgSetTableList[BG_SET_NUM] = {
    entry(kStage01BossIntro00),     entry(kStage01aBossBlock01),  entry(kStage01aBossBlock02),
    entry(kStage01aBossBlock03),    entry(kStage01aBossBlock03L), entry(kStage01aBossBlock04),
    entry(kStage01aBossBlock04L),   entry(kStage01aBossBlock04R), entry(kStage01aBossBlock05),
    entry(kStage01aBossBlock05L),   entry(kStage01aBossBlock06),  entry(kStage01aBossBlock06L),
    entry(kStage01aBossBlock07),    entry(kStage01aBossBlock07L), entry(kStage01aBossBlock08),
    entry(kStage01aBossBlock08L),   entry(kStage02BossBase),      entry(kStage02BossBlock01),
    entry(kStage02BossBlock01L),    entry(kStage02BossBlock01U),  entry(kStage02BossBlock02),
    entry(kStage02BossBlock03),     entry(kStage02BossBlock0401), entry(kStage02BossBlock0402),
    entry(kStage04BossClock),       entry(kStage04BossClockDown), entry(kStage06VesslerRoom_yoru),
};

const char* const BgSetNameList[BG_SET_NUM] = {
    "BgSet_Stage01BossIntro00",    "BgSet_Stage01aBossBlock01",   "BgSet_Stage01aBossBlock02",
    "BgSet_Stage01aBossBlock03",   "BgSet_Stage01aBossBlock03L",  "BgSet_Stage01aBossBlock04",
    "BgSet_Stage01aBossBlock04L",  "BgSet_Stage01aBossBlock04R",  "BgSet_Stage01aBossBlock05",
    "BgSet_Stage01aBossBlock05L",  "BgSet_Stage01aBossBlock06",   "BgSet_Stage01aBossBlock06L",
    "BgSet_Stage01aBossBlock07",   "BgSet_Stage01aBossBlock07L",  "BgSet_Stage01aBossBlock08",
    "BgSet_Stage01aBossBlock08L",  "BgSet_Stage02BossBase",       "BgSet_Stage02BossBlock01",
    "BgSet_Stage02BossBlock01L",   "BgSet_Stage02BossBlock01U",   "BgSet_Stage02BossBlock02",
    "BgSet_Stage02BossBlock03",    "BgSet_Stage02BossBlock0401",  "BgSet_Stage02BossBlock0402",
    "BgSet_Stage04BossClock",      "BgSet_Stage04BossClockDown",  "BgSet_Stage06VesslerRoom_yoru",
};
