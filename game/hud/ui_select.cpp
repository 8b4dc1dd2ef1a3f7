// The route and mini-game selection screen of the interface task: the stage
// map with its path segments, place markers, device signs, preview
// pictures, cleared stamps and bonus marks, the walking player marker, the
// closing enemy, the overview panel, and the hint that asks for a shot. The
// game manager owns the choice; this element only shows its state.
#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/app/mini_game_tbl.h"
#include "game/hud/game_ui.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// The selection arrays are indexed by position and then row. kPathMax is the number of segment
// slots that DestroySelect walks, so no stage's pathNum may exceed it.
constexpr int kPosNum = 4;
constexpr int kRowNum = 3;
constexpr int kPathMax = 14;

// Per-stage entries of the map bank (232 + stage).
struct SelectStageEntries {
    // These crops serve the map, overview panel, random picks, pictures, signs, stamps and bonus
    // marks. The hint builds its own crops from the same two entries.
    int mapCrops, mapTexture;
    // These crops serve the start mark, the place cells and the path segments. The player marker
    // makes a second set from the same entries.
    int pathCrops, pathTexture;
    int map;
    int overview;  // -1: the stage has no overview panel
    int start;
    // Number of path segments. It must match the row count of the stage's PathTbl array, since
    // kPathTbl keeps only a pointer and the length is lost.
    int pathNum;
    int sign;
    int stamp;
    int bonus;
    // Scene entry of the player marker. Which of its animation banks plays comes from kMarkerTbl.
    int marker;
    int hint;
    // Where the start mark is drawn; its scene is placed by this offset.
    float startX, startY;
};

// Indexed by the stage number from 0. The last row has overview -1, which is why the step and draw
// code skip the panel when the stage is 3.
const SelectStageEntries kStage[SELECT_STAGE_NUM] = {
    {24, 26, 25, 27, 8, 9, 0, 8, 15, 14, 3, 10, 13, 242.0f, 386.0f},
    {35, 37, 36, 38, 13, 14, 0, 14, 19, 18, 3, 15, 17, 55.0f, 394.0f},
    {41, 43, 42, 44, 17, 18, 2, 14, 24, 23, 5, 20, 22, 56.0f, 442.0f},
    {25, 27, 26, 28, 8, -1, 0, 8, 16, 15, 3, 13, 14, 55.0f, 483.0f},
};

// The enemy's entries in bank 115.
constexpr int kEnemyCrops = 3, kEnemyTexture = 5, kEnemyScene = 1;

// Preview picture entries per stage, position and row (-1: none).
const int32_t s_SelectPicTbl[SELECT_STAGE_NUM][kPosNum][kRowNum] = {
    {{5, 7, -1}, {4, 6, -1}, {-1, -1, -1}, {-1, -1, -1}},
    {{8, 7, -1}, {11, 12, 9}, {6, 10, -1}, {-1, -1, -1}},
    {{11, -1, -1}, {13, 12, 10}, {9, -1, -1}, {-1, -1, -1}},
    {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}},
};

// Path segments: per state class 0 to 3 the (scene entry, animation bank).
// Every row plays its own entry; the banks by class are 3, 0, 2, 1.
struct PathCell {
    // The scene entry is the same across a row, so a change of state only changes the bank.
    int32_t entry;
    int32_t bank;
};
using PathRow = PathCell[4];

// PATH_ROW(19) gives {19, 3}, {19, 0}, {19, 2}, {19, 1}. The column is the class from pathClass.
#define PATH_ROW(e) {{e, 3}, {e, 0}, {e, 2}, {e, 1}}
const PathRow PathTbl_ST1[8] = {PATH_ROW(19), PATH_ROW(20), PATH_ROW(17), PATH_ROW(18),
                                PATH_ROW(22), PATH_ROW(23), PATH_ROW(16), PATH_ROW(21)};
const PathRow PathTbl_ST2[14] = {PATH_ROW(27), PATH_ROW(26), PATH_ROW(24), PATH_ROW(25), PATH_ROW(23),
                                 PATH_ROW(22), PATH_ROW(31), PATH_ROW(32), PATH_ROW(33), PATH_ROW(34),
                                 PATH_ROW(28), PATH_ROW(29), PATH_ROW(21), PATH_ROW(30)};
const PathRow PathTbl_ST3[14] = {PATH_ROW(34), PATH_ROW(35), PATH_ROW(30), PATH_ROW(29), PATH_ROW(39),
                                 PATH_ROW(38), PATH_ROW(36), PATH_ROW(37), PATH_ROW(31), PATH_ROW(32),
                                 PATH_ROW(27), PATH_ROW(28), PATH_ROW(26), PATH_ROW(40)};
const PathRow PathTbl_ST4[8] = {PATH_ROW(17), PATH_ROW(18), PATH_ROW(19), PATH_ROW(20),
                                PATH_ROW(21), PATH_ROW(22), PATH_ROW(23), PATH_ROW(24)};
#undef PATH_ROW
// The order must follow the stage numbers, and each array is read up to pathNum of the same stage.
const PathRow* const kPathTbl[SELECT_STAGE_NUM] = {PathTbl_ST1, PathTbl_ST2, PathTbl_ST3, PathTbl_ST4};

// The marker's banks: waiting, then walking to rows 0, 1 and 2 (0: none).
struct MarkerRow {
    // A row applies when stage and position match and route is either -1 or the row the player
    // came from.
    int8_t stage, pos, route;  // route -1: any
    int8_t wait, to[3];
};
// UpdateSelectPlayer takes the first row that matches. With stage 0, position 1 and route 0 the
// marker waits on bank 3, walks to row 0 on bank 4 and to row 1 on bank 6; row 2 has no walk.
const MarkerRow kMarkerTbl[] = {
    {0, 0, -1, 1, {2, 11, 0}},  {0, 1, 0, 3, {4, 6, 0}},     {0, 1, 1, 12, {13, 14, 0}},
    {0, 2, 0, 5, {8, 8, 8}},    {0, 2, 1, 7, {9, 9, 9}},     {1, 0, -1, 1, {2, 16, 0}},
    {1, 1, 0, 3, {4, 9, 0}},    {1, 1, 1, 17, {0, 21, 18}},  {1, 2, 0, 5, {6, 12, 0}},
    {1, 2, 1, 10, {11, 22, 0}}, {1, 2, 2, 19, {20, 23, 0}},  {1, 3, 0, 7, {8, 8, 8}},
    {1, 3, 1, 13, {14, 14, 14}}, {2, 0, -1, 1, {2, 16, 0}},  {2, 1, 0, 3, {4, 9, 0}},
    {2, 1, 1, 17, {0, 18, 20}}, {2, 2, 0, 5, {6, 12, 0}},    {2, 2, 1, 10, {11, 19, 0}},
    {2, 2, 2, 21, {22, 23, 0}}, {2, 3, 0, 7, {8, 8, 8}},     {2, 3, 1, 13, {14, 14, 14}},
    {3, 0, -1, 1, {2, 8, 0}},   {3, 1, 0, 3, {4, 14, 0}},    {3, 1, 1, 9, {15, 10, 0}},
    {3, 2, 0, 5, {6, 6, 6}},    {3, 2, 1, 11, {12, 12, 12}},
};

// Optional callback, told of each sprite just before it is drawn, together with its offset.
// Sprites that are skipped are not reported.
GameUIDrawWatch s_drawWatch = nullptr;

// What the game manager tells this element.
struct SelectView {
    // These defaults are what the element sees without a game manager: stage 0, position 0 and no
    // row aimed at.
    int stage = 0;
    int pos = 0;
    int route = 0;
    int aim[kRowNum] = {0, 0, 0};
    int over = 0;
    float enemyX = -1.0f;
};

// Takes a fresh copy of the manager's state on each call, so nothing here goes stale between
// frames. A method that needs several values from the same moment should call it once.
SelectView view()
{
    SelectView v;
    if (pGameMgr == nullptr)
        return v;
    v.stage = pGameMgr->stage;
    // The position is the number of games cleared so far and is not limited here. Code that
    // indexes by it checks validPos first.
    v.pos = pGameMgr->clearCount;
    v.route = pGameMgr->prevPathRow;
    for (int r = 0; r < kRowNum; r++)
        v.aim[r] = pGameMgr->rowLit[r];
    // The selection ends without a choice when the manager gives up the
    // route for the bonus game and closes the curtains.
    v.over = pGameMgr->bonusPending && pGameMgr->selectDecided ? 1 : 0;
    v.enemyX = pGameMgr->enemyMarker.x;
    return v;
}

bool validStage(int stage) { return stage >= 0 && stage < SELECT_STAGE_NUM; }
bool validPos(int pos) { return pos >= 0 && pos < kPosNum; }

// Does no range check, so stage, position and row must already be valid.
const SELECT_TBL& place(int stage, int pos, int row) { return g_SelectTbl[stage][pos][row]; }
// True when the table names a game at the place. This is separate from valid, which asks the game
// manager: cells are shown for places with a game, pictures and signs for valid ones.
bool hasGame(int stage, int pos, int row) { return place(stage, pos, row).gameNo != -1; }
bool valid(int stage, int pos, int row) { return GmMgr_IsSelectPosValid(stage, pos, row) != 0; }

const MINIGAME_TBL* game(int gameNo)
{
    // Table entries without a game hold -1, which ends up here as a null pointer, so callers must
    // test the result.
    return gameNo >= 0 && gameNo < MINIGAME_NUM ? &g_MiniGameTbl[gameNo] : nullptr;
}
bool cleared(int gameNo)
{
    // A place without a game counts as not cleared.
    const MINIGAME_TBL* g = game(gameNo);
    return g != nullptr && g->status == MINIGAME_STATUS_DONE;
}

// The row of s_SelectRandomTbl naming the place, -1 for a fixed place.
int randomIndex(int stage, int pos, int row)
{
    // The index is more than a yes or no: it also selects the scene entry in CreateSelect and the
    // key list in randomPicBank.
    for (int i = 0; i < SELECT_RANDOM_NUM; i++)
        if (s_SelectRandomTbl[i][0] == stage && s_SelectRandomTbl[i][1] == pos && s_SelectRandomTbl[i][2] == row)
            return i;
    return -1;
}

// Bank of a value among keys (banks[i] for keys[i]), other otherwise.
int bankOf(int value, const int* keys, const int* banks, int n, int other)
{
    // keys and banks are parallel arrays of length n. The first match wins, and an unlisted value
    // gets the bank passed as other.
    for (int i = 0; i < n; i++)
        if (keys[i] == value)
            return banks[i];
    return other;
}

// The counts 6 and 4 are written out at each call of bankOf, so adding a key means adding its bank
// and changing those calls too.
const int kFirstKeys[] = {22, 16, 1, 11, 17, 18};
const int kFirstBanks[] = {1, 2, 3, 4, 5, 6};
const int kSecondKeys[] = {7, 6, 25, 9};
const int kSecondBanks[] = {1, 2, 3, 4};

// The preview picture's bank of a random place by its random index.
int randomPicBank(int index, int gameNo)
{
    static const int keys[] = {13, 15, 2, 4};
    static const int banks[] = {0, 1, 2, 3};
    // The index picks both the key list and the bank for unlisted games. Game 15 gives bank 1 for
    // index 0 and 1, while an unlisted game gives 3 for index 0 and 2 for index 1.
    switch (index) {
    case 0:
        return bankOf(gameNo, keys, banks, 4, 3);
    case 1:
        return bankOf(gameNo, keys, banks, 4, 2);
    case 2:
    case 3:
        return bankOf(gameNo, kFirstKeys, kFirstBanks, 6, 0);
    default:
        return bankOf(gameNo, kSecondKeys, kSecondBanks, 4, 0);
    }
}

// The stage-2 random pick's bank (the order of the games differs from the pictures').
int stage2PickBank(int gameNo, int other)
{
    // Games 2 and 15 swap places compared with randomPicBank: here game 2 is bank 1 and game 15 is
    // bank 2.
    static const int keys[] = {13, 2, 15, 4};
    static const int banks[] = {0, 1, 2, 3};
    return bankOf(gameNo, keys, banks, 4, other);
}

int cellBank(int cellState)
{
    // States 1 and 2 look the same. A value outside 0 to 3 falls to bank 3 instead of failing.
    switch (cellState) {
    case 0:
        return 4;
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    default:
        return 3;
    }
}

// State 0 is class 0, state 3 is class 2, and other values are class 1. With PATH_ROW that means
// banks 3, 2 and 0 in turn.
int pathClass(int state) { return state == 0 ? 0 : state == 3 ? 2 : 1; }

int overviewBank(int stage, int pos, int route)
{
    // Stage 0 has one panel bank per position. The other stages that own a panel split position 1
    // by the route taken, so their later positions move up by one: position 2 is bank 3.
    if (stage == 0)
        return pos == 0 ? 0 : pos == 1 ? 1 : 2;
    switch (pos) {
    case 0:
        return 0;
    case 1:
        return route == 0 ? 1 : 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

// Builds a sprite of the element: a scene on the bank entry, Initialize
// (loop, speed 1.0, priority), the bank (none: the default stays), frame 0,
// one evaluation.
void build(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene** scene, int bank, int entry,
           unsigned loop, int priority, int animBank)
{
    *scene = CsNewScene(bank, entry);
    // The bank and frame are set after Initialize has tied the sprite to its scene, and the
    // evaluation comes last so that the first draw already shows frame 0 of the chosen bank.
    sprite->Initialize(crops, *scene, loop, 1.0f, priority);
    if (animBank >= 0)
        sprite->SetAnimBankNo(animBank);
    sprite->SetFrame(0.0f);
    sprite->CalcScene(false);
}

bool drawable(const CCsPlayer* sprite, const CellSprite::CScene* scene)
{
    // One test decides for both the watch and the draw, so the watch hears only of sprites that go
    // on to the draw call.
    return scene != nullptr && sprite->texCrops != nullptr && sprite->visible;
}

void drawUnit(CCsPlayer* sprite, const CellSprite::CScene* scene)
{
    if (!drawable(sprite, scene))
        return;
    // Drawn without an offset, so the watch is told 0, 0.
    if (s_drawWatch != nullptr)
        s_drawWatch(sprite, 0.0f, 0.0f);
    GameUI_Draw(sprite, scene);
}

void drawAt(CCsPlayer* sprite, const CellSprite::CScene* scene, float x, float y)
{
    if (!drawable(sprite, scene))
        return;
    if (s_drawWatch != nullptr)
        s_drawWatch(sprite, x, y);
    CsDrawLayout(sprite, x, y);
}

}  // namespace

void GameUISelect_SetDrawWatch(GameUIDrawWatch watch) { s_drawWatch = watch; }

// Shared with the loading screen's module: the watched draws.
void GameUISelect_DrawUnit(CCsPlayer* sprite, const CellSprite::CScene* scene) { drawUnit(sprite, scene); }

// Must run before the first CreateSelect, which starts by freeing what these pointers hold.
void CGameUI::_InitSelect()
{
    selectHintHidden = 1;
    selectCrops = selectPathCrops = selectMarkerCrops = selectEnemyCrops = selectHintCrops = nullptr;
    selectMapScene = selectOverviewScene = selectStartScene = nullptr;
    selectMarkerScene = selectEnemyScene = selectHintScene = nullptr;
    for (CellSprite::CScene*& s : selectRandomPickScene)
        s = nullptr;
    for (CellSprite::CScene*& s : selectPathScene)
        s = nullptr;
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++)
            selectPicScene[p][r] = selectSignScene[p][r] = selectClearStampScene[p][r] =
                selectBonusMarkScene[p][r] = selectCellScene[p][r] = nullptr;
    // -1 means that no stage is built. UpdateSelectPic, _MainSelect and _DrawSelect return at once
    // on it.
    selectStage = -1;
}

// Takes down the whole screen except the hint, which has its own crops and its own
// DestroySelectHint.
void CGameUI::DestroySelect()
{
    selectShown = 0;
    GameUI_Free(selectCrops);
    GameUI_Free(selectPathCrops);
    GameUI_Free(selectMarkerCrops);
    GameUI_Free(selectEnemyCrops);
    GameUI_FreeScene(&selectMap, &selectMapScene);
    GameUI_FreeScene(&selectOverview, &selectOverviewScene);
    for (int i = 0; i < 4; i++)
        GameUI_FreeScene(&selectRandomPick[i], &selectRandomPickScene[i]);
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++) {
            GameUI_FreeScene(&selectPic[p][r], &selectPicScene[p][r]);
            GameUI_FreeScene(&selectSign[p][r], &selectSignScene[p][r]);
            GameUI_FreeScene(&selectClearStamp[p][r], &selectClearStampScene[p][r]);
            GameUI_FreeScene(&selectBonusMark[p][r], &selectBonusMarkScene[p][r]);
            GameUI_FreeScene(&selectCell[p][r], &selectCellScene[p][r]);
        }
    GameUI_FreeScene(&selectStart, &selectStartScene);
    for (int j = 0; j < kPathMax; j++)
        GameUI_FreeScene(&selectPath[j], &selectPathScene[j]);
    GameUI_FreeScene(&selectMarker, &selectMarkerScene);
    GameUI_FreeScene(&selectEnemy, &selectEnemyScene);
    selectStage = -1;
}

void CGameUI::CreateSelect()
{
    // Comes before the checks below, so when the stage is invalid or its bank is not loaded the
    // old screen is gone and nothing replaces it.
    DestroySelect();
    const SelectView v = view();
    const int stage = v.stage;
    const int bank = BANK_SELECT_ST01 + stage;
    if (!validStage(stage) || !DataMgr_IsLoadDataBank(bank))
        return;
    const SelectStageEntries& e = kStage[stage];
    // The built stage is remembered because the sprites belong to it. Stepping and drawing use
    // this value, not the manager's current stage.
    selectStage = stage;

    // 1-2: the map.
    selectCrops = CsNewCrops(bank, e.mapCrops, e.mapTexture);
    build(&selectMap, selectCrops, &selectMapScene, bank, e.map, 1, 8000, 0);
    // 3: the overview panel.
    if (e.overview >= 0)
        build(&selectOverview, selectCrops, &selectOverviewScene, bank, e.overview, 1, 7000,
              overviewBank(stage, v.pos, v.route));
    // 4: the random picks.
    if (stage == 2) {
        // The two picks share scene entry 19 and differ only in bank. They show the games at row 1
        // of positions 0 and 2, with banks 3 and 1 for a game that stage2PickBank doesn't list.
        build(&selectRandomPick[0], selectCrops, &selectRandomPickScene[0], bank, 19, 1, 7000,
              stage2PickBank(place(2, 0, 1).gameNo, 3));
        build(&selectRandomPick[1], selectCrops, &selectRandomPickScene[1], bank, 19, 1, 7000,
              stage2PickBank(place(2, 2, 1).gameNo, 1));
    } else if (stage == 3) {
        // Pairs of position and row, ordered so that pick i belongs to position i / 2. _MainSelect
        // relies on this order.
        const int where[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; i++) {
            const int g = place(3, where[i][0], where[i][1]).gameNo;
            // The first two picks, both at position 0, use the first key list; the two at position
            // 1 use the second.
            const int b = i < 2 ? bankOf(g, kFirstKeys, kFirstBanks, 6, 0) : bankOf(g, kSecondKeys, kSecondBanks, 4, 0);
            build(&selectRandomPick[i], selectCrops, &selectRandomPickScene[i], bank, 9 + i, 1, 7000, b);
        }
    }
    // 5-6: pictures, signs, stamps and bonus marks of the valid places.
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++) {
            if (!valid(stage, p, r))
                continue;
            const int g = place(stage, p, r).gameNo;
            const bool done = cleared(g);
            int entry = s_SelectPicTbl[stage][p][r];
            // A fixed picture starts on bank 2 when its game is cleared and on bank 3 when not.
            int picBank = done ? 2 : 3;
            if (entry < 0) {
                const int index = randomIndex(stage, p, r);
                if (index >= 0) {
                    // In the order of s_SelectRandomTbl, so a change to the rows there must be
                    // made here too.
                    static const int kRandomEntry[SELECT_RANDOM_NUM] = {15, 16, 4, 5, 6, 7};
                    entry = kRandomEntry[index];
                    // Random pictures keep groups of banks per state, with the game's bank added
                    // to 8 or 12. Index 0 with game 15 has base bank 1, so it uses bank 9 when
                    // cleared and 13 when not.
                    picBank = randomPicBank(index, g) + (done ? 8 : 12);
                }
            }
            // A place with neither a table entry nor a random row falls back to scene entry 0.
            build(&selectPic[p][r], selectCrops, &selectPicScene[p][r], bank, entry < 0 ? 0 : entry, 0, 3000,
                  picBank);
            const MINIGAME_TBL* info = game(g);
            build(&selectSign[p][r], selectCrops, &selectSignScene[p][r], bank, e.sign, 1, 2000,
                  info != nullptr && info->device == MINIGAME_DEVICE_PEDAL ? 1 : 0);
            // The stamp and the bonus mark are built for each valid place, whether it has earned
            // them or not. _DrawSelect decides frame by frame which ones appear.
            build(&selectClearStamp[p][r], selectCrops, &selectClearStampScene[p][r], bank, e.stamp, 0, 4800, 0);
            build(&selectBonusMark[p][r], selectCrops, &selectBonusMarkScene[p][r], bank, e.bonus, 1, 2000, -1);
        }
    // 7: the route.
    selectPathCrops = CsNewCrops(bank, e.pathCrops, e.pathTexture);
    build(&selectStart, selectPathCrops, &selectStartScene, bank, e.start, 1, 5000, 1);
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++) {
            // Cells are built for places with a game even when they can't be chosen now, so the
            // map shows the whole route.
            if (!hasGame(stage, p, r))
                continue;
            const SELECT_TBL& t = place(stage, p, r);
            const MINIGAME_TBL* info = game(t.gameNo);
            const int kind = info != nullptr ? int(info->kind) : int(MINIGAME_KIND_NONE);
            int entry;
            // The scene entry tells a boss place from an ordinary one. On stage 3 the last boss
            // counts instead of the boss, and stage 2 keeps its cells two entries higher, at 4 and
            // 2.
            if (stage == 2)
                entry = kind == MINIGAME_KIND_BOSS ? 4 : 2;
            else if (stage == 3)
                entry = kind == MINIGAME_KIND_LAST_BOSS ? 2 : 0;
            else
                entry = kind == MINIGAME_KIND_BOSS ? 2 : 0;
            build(&selectCell[p][r], selectPathCrops, &selectCellScene[p][r], bank, entry, 1, 5000,
                  cellBank(t.sign));
        }
    for (int j = 0; j < e.pathNum; j++) {
        // The state is read here once and the segment does not loop. On stage 0, segment 0 in
        // state 3 becomes entry 19 on bank 2.
        const PathCell& c = kPathTbl[stage][j][pathClass(g_PathState[j])];
        build(&selectPath[j], selectPathCrops, &selectPathScene[j], bank, c.entry, 0, 6000, c.bank);
    }
    // 8: the player marker on its own crops of the same data.
    selectMarkerCrops = CsNewCrops(bank, e.pathCrops, e.pathTexture);
    build(&selectMarker, selectMarkerCrops, &selectMarkerScene, bank, e.marker, 1, 4000, 0);
    // Puts the marker on its waiting animation. This must follow the build, since
    // UpdateSelectPlayer does nothing while the marker has no scene.
    UpdateSelectPlayer(static_cast<signed char>(v.route), -1);
    // 9: the enemy.
    if (DataMgr_IsLoadDataBank(BANK_MINISELECT)) {
        selectEnemyCrops = CsNewCrops(BANK_MINISELECT, kEnemyCrops, kEnemyTexture);
        build(&selectEnemy, selectEnemyCrops, &selectEnemyScene, BANK_MINISELECT, kEnemyScene, 1, 1800, 0);
    }
    // Set last, so stepping and drawing begin only after the build has run through.
    selectShown = 1;
}

// Moves a picture of the current position off the bank chosen at creation. The second argument is
// ignored.
void CGameUI::UpdateSelectPic(signed char row, unsigned)
{
    if (selectStage < 0 || pGameMgr == nullptr)
        return;
    const SelectView v = view();
    // The sprites belong to the built stage, so a request is dropped when the manager has moved to
    // another one or when the place can't be chosen.
    if (v.stage != selectStage || !validPos(v.pos) || row < 0 || row >= kRowNum || !valid(v.stage, v.pos, row))
        return;
    const int index = randomIndex(v.stage, v.pos, row);
    // Fixed pictures go to bank 0 and random ones to the game's base bank, without the 8 or 12
    // that CreateSelect adds.
    const int bank = index < 0 ? 0 : randomPicBank(index, place(v.stage, v.pos, row).gameNo);
    if (selectPicScene[v.pos][row] != nullptr)
        GameUI_SetBank(&selectPic[v.pos][row], bank, selectPic[v.pos][row].IsLoop());
}

void CGameUI::UpdateSelectPlayer(signed char route, signed char choice)
{
    if (selectMarkerScene == nullptr)
        return;
    // Bank 0 is used when no row matches or when choice lies outside -1 to 2. CreateSelectHint
    // passes -2 to get exactly this.
    int bank = 0;
    // Only waiting loops. A walk plays once, so that CheckSelectPlayerEnd can report its end.
    bool loop = choice == -1;
    if (pGameMgr == nullptr) {
        loop = false;
    } else if (choice >= -1 && choice <= 2) {
        // The range test above also protects m.to[choice]. Stage 0, position 1, route 1 and choice
        // 1 lead to bank 14.
        const SelectView v = view();
        for (const MarkerRow& m : kMarkerTbl) {
            if (m.stage != v.stage || m.pos != v.pos || (m.route >= 0 && m.route != route))
                continue;
            bank = choice == -1 ? m.wait : m.to[choice];
            break;
        }
    }
    GameUI_SetBank(&selectMarker, bank, loop);
}

int CGameUI::CheckSelectPlayerEnd() { return CsIsEnd(&selectMarker); }

void CGameUI::CreateSelectHint()
{
    // Without a game manager the hint of stage 0 is used.
    const int stage = pGameMgr != nullptr ? pGameMgr->stage : 0;
    const int bank = BANK_SELECT_ST01 + stage;
    if (!validStage(stage) || !DataMgr_IsLoadDataBank(bank))
        return;
    // Only reached once the bank is known to be loaded, so a failed call leaves an existing hint
    // in place.
    DestroySelectHint();
    // Starts hidden. _MainSelectHint brings it up on the first update in which no valid row is
    // aimed at.
    selectHintHidden = 1;
    selectHintCrops = CsNewCrops(bank, kStage[stage].mapCrops, kStage[stage].mapTexture);
    build(&selectHint, selectHintCrops, &selectHintScene, bank, kStage[stage].hint, 1, CS_DEFAULT_PRIORITY, 0);
    selectHintShown = 1;
    // Choice -2 takes the marker off its waiting loop and puts it on bank 0, played once.
    UpdateSelectPlayer(static_cast<signed char>(view().route), -2);
}

void CGameUI::DestroySelectHint()
{
    selectHintShown = 0;
    GameUI_Free(selectHintCrops);
    GameUI_FreeScene(&selectHint, &selectHintScene);
}

void CGameUI::_MainSelect()
{
    if (!selectShown || selectStage < 0)
        return;
    const int stage = selectStage;
    // The stage is the one built, but the position is the manager's current one, so the animated
    // pick moves on with the progress.
    const int pos = view().pos;
    GameUI_Step(&selectMap, selectMapScene);
    if (stage != 3)
        GameUI_Step(&selectOverview, selectOverviewScene);
    if (stage == 2) {
        // Only the pick of the current position is animated. The other one is still drawn,
        // standing on the frame it last had.
        if (pos == 0)
            GameUI_Step(&selectRandomPick[0], selectRandomPickScene[0]);
        if (pos == 2)
            GameUI_Step(&selectRandomPick[1], selectRandomPickScene[1]);
    } else if (stage == 3) {
        // Picks 0 and 1 run at position 0, and picks 2 and 3 at position 1.
        for (int i = 0; i < 4; i++)
            if (pos == i / 2)
                GameUI_Step(&selectRandomPick[i], selectRandomPickScene[i]);
    }
    GameUI_Step(&selectMarker, selectMarkerScene);
    GameUI_Step(&selectEnemy, selectEnemyScene);
    for (int j = 0; j < kStage[stage].pathNum; j++)
        GameUI_Step(&selectPath[j], selectPathScene[j]);
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++)
            if (hasGame(stage, p, r))
                GameUI_Step(&selectCell[p][r], selectCellScene[p][r]);
    GameUI_Step(&selectStart, selectStartScene);
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++)
            if (valid(stage, p, r)) {
                GameUI_Step(&selectPic[p][r], selectPicScene[p][r]);
                GameUI_Step(&selectClearStamp[p][r], selectClearStampScene[p][r]);
                GameUI_Step(&selectSign[p][r], selectSignScene[p][r]);
                GameUI_Step(&selectBonusMark[p][r], selectBonusMarkScene[p][r]);
            }
}

void CGameUI::_MainSelectHint()
{
    if (!selectHintShown || selectHintScene == nullptr)
        return;
    const SelectView v = view();
    bool aimed = false;
    // Both checks are needed before asking about rows. An aim counts only on a row that can be
    // chosen, so pointing at a closed one leaves the hint up.
    if (validStage(v.stage) && validPos(v.pos))
        for (int r = 0; r < kRowNum; r++)
            if (v.aim[r] && valid(v.stage, v.pos, r))
                aimed = true;
    if (selectHintHidden) {
        // The hint returns from its first frame, not from where it was hidden. The return below
        // leaves the first step to the next update.
        if (!aimed) {
            selectHintHidden = 0;
            selectHint.SetFrame(0.0f);
            selectHint.CalcScene(false);
        }
        return;
    }
    GameUI_Step(&selectHint, selectHintScene);
    // Hides after the step. The flag takes effect in _DrawSelectHint and holds until the aim
    // leaves the valid rows.
    if (aimed)
        selectHintHidden = 1;
}

void CGameUI::_DrawSelect()
{
    if (!selectShown || selectStage < 0)
        return;
    const int stage = selectStage;
    const SelectView v = view();
    const SelectStageEntries& e = kStage[stage];
    drawUnit(&selectMap, selectMapScene);
    if (stage != 3)
        drawUnit(&selectOverview, selectOverviewScene);
    if (stage == 2) {
        // Both picks use the same scene, so the offset is what sets them apart on the map.
        drawAt(&selectRandomPick[0], selectRandomPickScene[0], 332.0f, 644.0f);
        drawAt(&selectRandomPick[1], selectRandomPickScene[1], 1011.0f, 645.0f);
    } else if (stage == 3) {
        for (int i = 0; i < 4; i++)
            drawUnit(&selectRandomPick[i], selectRandomPickScene[i]);
    }
    for (int j = 0; j < e.pathNum; j++)
        drawUnit(&selectPath[j], selectPathScene[j]);
    drawAt(&selectStart, selectStartScene, e.startX, e.startY);
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++) {
            if (!hasGame(stage, p, r))
                continue;
            const SELECT_TBL& t = place(stage, p, r);
            // The cell at position 2, row 0 of stage 3 has a second spot, used while path segment
            // 7 is in state 1. Otherwise its table position applies.
            if (stage == 3 && p == 2 && r == 0 && g_PathState[7] == 1)
                drawAt(&selectCell[p][r], selectCellScene[p][r], 1286.0f, 334.0f);
            else
                drawAt(&selectCell[p][r], selectCellScene[p][r], t.marker[0], t.marker[1]);
        }
    for (int p = 0; p < kPosNum; p++)
        for (int r = 0; r < kRowNum; r++)
            if (valid(stage, p, r) && cleared(place(stage, p, r).gameNo))
                drawAt(&selectClearStamp[p][r], selectClearStampScene[p][r], place(stage, p, r).marker[0],
                       place(stage, p, r).marker[1]);
    drawUnit(&selectMarker, selectMarkerScene);
    if (validPos(v.pos)) {
        // Pictures appear only for aimed rows and disappear once the choice is made or the
        // selection is over. Signs and bonus marks below don't depend on this.
        if (!selectDecided && !v.over)
            for (int r = 0; r < kRowNum; r++)
                if (v.aim[r] && valid(stage, v.pos, r))
                    drawUnit(&selectPic[v.pos][r], selectPicScene[v.pos][r]);
        for (int r = 0; r < kRowNum; r++) {
            if (!valid(stage, v.pos, r))
                continue;
            // From route 0 row 2 is out of reach here, and from route 1 row 0 is. The same pairs
            // have a 0 as their walk in kMarkerTbl, so the two must be changed together.
            if ((stage == 1 || stage == 2) && v.pos == 1 && ((v.route == 0 && r == 2) || (v.route == 1 && r == 0)))
                continue;
            const SELECT_TBL& t = place(stage, v.pos, r);
            drawAt(&selectSign[v.pos][r], selectSignScene[v.pos][r], t.marker2[0], t.marker2[1]);
            const MINIGAME_TBL* info = game(t.gameNo);
            // A game missing from the table, or one whose bonus is zero, shows no mark.
            if (info != nullptr && info->retryBonus > 0.0f)
                drawAt(&selectBonusMark[v.pos][r], selectBonusMarkScene[v.pos][r], t.marker2[0], t.marker2[1]);
        }
    }
    // The manager moves the enemy: its x is read anew each frame and y stays 0. If the enemy's
    // bank was not loaded there is no scene, and drawAt skips it.
    drawAt(&selectEnemy, selectEnemyScene, v.enemyX, 0.0f);
}

void CGameUI::_DrawSelectHint()
{
    // The hint does not check selectShown. It has its own flag and goes away as soon as a choice
    // is made or the selection is over.
    if (selectHintShown && !selectDecided && !view().over && !selectHintHidden)
        drawUnit(&selectHint, selectHintScene);
}

// ---------------------------------------------------------------------------
// The game manager's selection and loading links.

void gamemgr_link::createSelect()
{
    // As with the other links, a call without an interface object is dropped.
    if (g_pGameUI)
        g_pGameUI->CreateSelect();
}

void gamemgr_link::destroySelect()
{
    if (g_pGameUI)
        g_pGameUI->DestroySelect();
}

void gamemgr_link::destroySelectHint()
{
    if (g_pGameUI)
        g_pGameUI->DestroySelectHint();
}

// The manager names the map bank; the hint reads the stage's own.
void gamemgr_link::createSelectMarker(int)
{
    if (g_pGameUI)
        g_pGameUI->CreateSelectHint();
}

void gamemgr_link::updateSelectPlayer(signed char route, signed char choice)
{
    if (g_pGameUI)
        g_pGameUI->UpdateSelectPlayer(route, choice);
}

// Gives 1 without an interface, so a wait for the walk to end can finish.
int gamemgr_link::checkSelectPlayerEnd() { return g_pGameUI ? g_pGameUI->CheckSelectPlayerEnd() : 1; }

void gamemgr_link::updateSelectPic(signed char row, unsigned extra)
{
    if (g_pGameUI)
        g_pGameUI->UpdateSelectPic(row, extra);
}

// The flag lives in the interface object, so without one the answer is 0, not decided.
int gamemgr_link::getDecided() { return g_pGameUI ? g_pGameUI->selectDecided : 0; }

// Besides storing the choice state, this flag hides the aimed pictures and the shot hint on the
// next draw. It is separate from the manager's own selectDecided, which view reads.
void gamemgr_link::setDecided(int on)
{
    if (g_pGameUI)
        g_pGameUI->selectDecided = on;
}

void gamemgr_link::createLoading(int stage)
{
    if (g_pGameUI)
        g_pGameUI->CreateLoading(stage);
}

void gamemgr_link::updateLoading(signed char side, int mode, unsigned extra)
{
    if (g_pGameUI)
        g_pGameUI->UpdateLoading(side, mode, extra);
}

// Counts as finished without an interface, whatever the mode, so that loading is not held up.
int gamemgr_link::checkLoadingEnd(int mode) { return g_pGameUI ? g_pGameUI->CheckLoadingEnd(mode) : 1; }

void gamemgr_link::destroyLoading()
{
    if (g_pGameUI)
        g_pGameUI->DestroyLoading();
}

void gamemgr_link::createLoadingRule(int gameNo, signed char device, unsigned flag)
{
    if (g_pGameUI)
        g_pGameUI->CreateLoadingRule(gameNo, device, flag);
}

