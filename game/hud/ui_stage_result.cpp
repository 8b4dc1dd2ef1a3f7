// The elements that frame a stage: the stage-start title, the movie
// captions, the 3-D stage result (models, motions, a camera motion and two
// effects of bank 113) and the 2-D result board of bank 114 with each game's
// scores, the stage totals, the marks and the winner.
#include "game/hud/ui_stage_result.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"

// Builds, steps, draws and releases the screens around a stage, with a shown flag for each of
// them. A Create method first releases what an earlier call built, then loads crops and scenes
// from a data bank and sets the flag last. The 3-D result copies objects out of its bank, gives
// them motions and moves them and a camera frame by frame. The result board is composed in one
// sprite, one animation bank after another, and the winner and the mark are two further sprites
// over the same crops. _ClearResultEnding takes the sprites and objects down.
const int32_t s_ResultGameIDTbl[GAMEUI_MINI_GAME_NUM] = {
    0,  1,  2,  -1, 3,  4,  5,  6,  7,  8,  -1, 9,  -1, 10, -1, 11,
    12, 13, 14, 15, 16, 17, 18, -1, -1, 19, 20, 20, 20, 20, -1,
};

namespace {

constexpr int BANK_MINIRESULT = 113;
constexpr int BANK_MINIRESULT_CSE = 114;
constexpr int RESULT_EFFECT_1 = 10016;
constexpr int RESULT_EFFECT_2 = 10017;
constexpr int RESULT_LAYER = 5;
constexpr int RESULT_CAMERA = 5;
constexpr float RESULT_CAMERA_START = 80.0f;
constexpr int RESULT_FOVY = 8191;
constexpr float RESULT_ASPECT = 1360.0f / 768.0f;
constexpr int RESULT_ANIMATED = GAMEUI_RESULT_ANIMATED_NUM;

// Bank 113 entries of the 16 objects, and the motions of the first 14.
constexpr int kObjectEntry[GAMEUI_RESULT_OBJECT_NUM] = {0, 1, 2, 3, 4, 5, 6, 7, 14, 16, 17, 18, 10, 8, 12, 11};
// Paired with kObjectEntry by index, not by a fixed offset: slot 0 is object 0 with motion 28,
// slot 8 is object 14 with motion 41. A change to one list needs the same slot changed in the
// other.
constexpr int kMotionEntry[RESULT_ANIMATED] = {28, 29, 30, 31, 32, 33, 34, 35, 41, 43, 44, 45, 38, 36};
constexpr int kCameraMotionEntry = 7;

// Board entries of bank 114.
enum : int {
    BOARD_CROPS = 21,
    BOARD_TEXTURE = 23,
    BOARD_SCENE = 1,
    WINNER_SCENE = 2,
    MARK_SCENE = 0,
    // Game i owns the ten banks from 12 + 10 * i: four digits for each player, then two pictures.
    // Game 3 ends at bank 51, just before the totals at 52, so a fifth row would run into them.
    BOARD_GAME_BANK = 12,
    BOARD_GAME_BANKS = 10,
    BOARD_TOTAL_BANK = 52,
    BOARD_MARK_BANK = 10,
};

struct TextEntries {
    int crops;
    int texture;
    int scene;
};

// Movie text entries of stages 0 to 3 and texts 1 to 4 (0, 0, 0: none listed).
constexpr TextEntries kMovieText[GM_STAGE_NUM][4] = {
    {{7, 10, 5}, {8, 11, 6}, {0, 0, 0}, {0, 0, 0}},
    {{7, 10, 5}, {8, 11, 6}, {0, 0, 0}, {0, 0, 0}},
    {{7, 10, 6}, {8, 11, 5}, {0, 0, 0}, {0, 0, 0}},
    {{11, 16, 7}, {12, 17, 8}, {10, 15, 1}, {9, 14, 0}},
};

// The table must hold at least GM_STAGE_NUM entries; a stage outside that range never indexes it
// and gives `other` instead.
int _tableEntry(const int32_t* table, int stage, int other)
{
    return stage >= 0 && stage < GM_STAGE_NUM ? table[stage] : other;
}

// The scene goes before the crops, because the sprite was built over both and the crops may only
// go once it no longer plays.
void _free(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene)
{
    GameUI_FreeScene(sprite, scene);
    GameUI_Free(*crops);
}

// A sprite on a scene of the bank over shared crops: bank 0 unless given, frame 0, evaluated.
void _build(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene** scene, int bank, int entry, int animBank)
{
    // Without crops nothing is built and the scene pointer stays as the caller left it.
    if (crops == nullptr)
        return;
    GameUI_BuildSprite(sprite, crops, scene, bank, entry, 0, animBank);
}

HyCameraMotion* _cameraMotion()
{
    // The count must exceed the entry before the bank is asked for it: entry 7 needs at least 8
    // entries.
    if (CDataManager::GetDataNum(BANK_MINIRESULT) <= kCameraMotionEntry)
        return nullptr;
    return DataMgr_GetCameraMotion(BANK_MINIRESULT, kCameraMotionEntry);
}

HyMotion* _motion(int entry)
{
    if (CDataManager::GetDataNum(BANK_MINIRESULT) <= entry)
        return nullptr;
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(BANK_MINIRESULT, entry);
}

// The copies go back to the object manager, which deletes them at a frame end.
void _destroyObjects(HyObject3D* (&objects)[GAMEUI_RESULT_OBJECT_NUM])
{
    for (HyObject3D*& o : objects) {
        if (o != nullptr)
            o->Destroy();
        // Destroy only hands the copy back, so the slot is cleared here; the step and draw loops
        // test for null and would otherwise reach an object about to be deleted.
        o = nullptr;
    }
}

void _playResultEffect(int id, int package, int resource)
{
    SAcrPlayCreateParam p{};
    p.id = id;
    p.kind = 0;
    p.bank = BANK_MINIRESULT;
    p.packageEntry = package;
    p.resourceEntry = resource;
    p.layer = RESULT_LAYER;
    p.loop = 0;
    p.halted = 0;
    AcrPlyMgr_CreateAcrPlay(&p);
}

}  // namespace

int GameUI_MovieTextEntries(int stage, int text, int* crops, int* texture, int* scene)
{
    // Starts as the "none" answer, so a stage or text out of range still fills all three outputs.
    // Texts count from 1: stage 2, text 1 reads kMovieText[2][0] and gives 7, 10, 6.
    TextEntries e{0, 0, 0};
    if (stage >= 0 && stage < GM_STAGE_NUM && text >= 1 && text <= 4)
        e = kMovieText[stage][text - 1];
    *crops = e.crops;
    *texture = e.texture;
    *scene = e.scene;
    // All three entries are tested because 0 can be a real one: stage 3, text 4 uses scene 0.
    return e.crops != 0 || e.texture != 0 || e.scene != 0;
}

// One item of a composed board: the bank at the frame, evaluated over the
// casts the earlier items left.
void GameUI_Compose(CCsPlayer* sprite, const CellSprite::CScene* scene, int bank, int frame)
{
    if (scene == nullptr)
        return;
    sprite->SetAnimBankNo(bank);
    sprite->SetFrame(float(frame));
    sprite->CalcScene(false);
}

// `count` decimal digits of value (negative taken as 0), least significant
// first, each the frame of the next bank from `bank`.
void GameUI_ComposeDigits(CCsPlayer* sprite, const CellSprite::CScene* scene, int bank, int count, int32_t value)
{
    // Four digits of 123 from bank 12 set banks 12 to 15 to frames 3, 2, 1 and 0, so leading zeros
    // are shown. A value too long for `count` loses its high digits: 12345 in four digits shows
    // 2345.
    uint32_t v = value < 0 ? 0u : uint32_t(value);
    for (int i = 0; i < count; i++) {
        GameUI_Compose(sprite, scene, bank + i, int(v % 10u));
        v /= 10u;
    }
}

// ---------------------------------------------------------------------------
// Stage start

void CGameUI::CreateStageStartMovie(int stage)
{
    // Releases an earlier title first; its pointers are overwritten below.
    DestroyStageStartMovie();
    const int bank = _tableEntry(g_MovieBankTbl, stage, -1);
    const bool known = stage >= 0 && stage < GM_STAGE_NUM;
    stageStartCrops = CsNewCrops(bank, known ? 1 : 0, known ? 2 : 0);
    _build(&stageStart, stageStartCrops, &stageStartScene, bank, 0, 0);
    stageStartShown = 1;
}

// With no scene it answers 1, so a wait on a title that was not built ends at once.
int CGameUI::CheckStageStartMovieEnd() { return stageStartScene != nullptr ? CsIsEnd(&stageStart) : 1; }

void CGameUI::DestroyStageStartMovie()
{
    stageStartShown = 0;
    _free(&stageStart, &stageStartCrops, &stageStartScene);
}

// ---------------------------------------------------------------------------
// Movie text

void CGameUI::CreateMovieText(int stage, int text)
{
    DestroyMovieText();
    const int bank = _tableEntry(g_StageBankTbl, stage, -1);
    int crops, texture, scene;
    GameUI_MovieTextEntries(stage, text, &crops, &texture, &scene);
    movieTextCrops = CsNewCrops(bank, crops, texture);
    _build(&movieText, movieTextCrops, &movieTextScene, bank, scene, 0);
    movieTextShown = 1;
}

void CGameUI::DestroyMovieText()
{
    movieTextShown = 0;
    _free(&movieText, &movieTextCrops, &movieTextScene);
}

// ---------------------------------------------------------------------------
// Stage result (3-D)

void CGameUI::CreateStageResult()
{
    // Hidden while it is rebuilt, so that _MainStageResult does not step a half-filled set. The
    // two effects are killed by id because they are started again under the same ids at the end.
    stageResultShown = 0;
    _destroyObjects(resultObjects);
    for (float& f : resultFrames)
        f = 0.0f;
    AcrPlyMgr_KillAcrPlayFromID(RESULT_EFFECT_1);
    AcrPlyMgr_KillAcrPlayFromID(RESULT_EFFECT_2);

    for (int i = 0; i < GAMEUI_RESULT_OBJECT_NUM; i++)
        resultObjects[i] = CDataManager::DuplicateObject3D(BANK_MINIRESULT, kObjectEntry[i]);
    // Kept for the whole method: the second loop reads each motion's start frame after the first
    // has attached it. A missing motion stays null and its object starts at frame 0.
    HyMotion* motions[RESULT_ANIMATED] = {};
    for (int i = 0; i < RESULT_ANIMATED; i++) {
        motions[i] = _motion(kMotionEntry[i]);
        if (resultObjects[i] != nullptr && motions[i] != nullptr)
            resultObjects[i]->SetMotion(motions[i]);
    }
    // The motion is the bank's own, not a copy, so its frame has to be set again on each creation;
    // otherwise a second result would go on from where the first one stopped.
    resultCameraMotion = _cameraMotion();
    if (resultCameraMotion != nullptr)
        resultCameraMotion->SetFrame(RESULT_CAMERA_START);
    for (int i = 0; i < RESULT_ANIMATED; i++) {
        if (resultObjects[i] == nullptr)
            continue;
        resultFrames[i] = motions[i] != nullptr ? motions[i]->GetStartMotionFrame() : 0.0f;
        resultObjects[i]->SetFrameMotion(resultFrames[i]);
    }
    _playResultEffect(RESULT_EFFECT_1, 1, 4);
    _playResultEffect(RESULT_EFFECT_2, 0, 3);
    stageResultShown = 1;
}

void CGameUI::_MainStageResult()
{
    if (!stageResultShown)
        return;
    const float scale = FrameRateMgr_GetScale();
    if (resultCameraMotion != nullptr) {
        // The motion advances even when the camera is absent, which keeps it in time with the
        // models.
        resultCameraMotion->AddFrame(scale);
        HyCamera* camera = g_CamMgr != nullptr ? g_CamMgr->GetCamera(RESULT_CAMERA) : nullptr;
        if (camera != nullptr) {
            camera->ExecMotion(resultCameraMotion, 0);
            // Written after ExecMotion on every frame, so these lens values win over any the
            // motion has put in the camera.
            camera->SetNNFovy(RESULT_FOVY);
            camera->SetNNAspect(RESULT_ASPECT);
            camera->SetNNZNear(1.0f);
            camera->SetNNZFar(10000.0f);
        }
    }
    for (int i = 0; i < RESULT_ANIMATED; i++) {
        HyObject3D* o = resultObjects[i];
        if (o == nullptr)
            continue;
        // Past its end the object holds its last pose.
        if (resultFrames[i] < o->GetFrameMotionMax()) {
            // The test comes before the step, so the last frame can pass the maximum by less than
            // one step: with a maximum of 100 and a scale of 1, 99.5 goes to 100.5 and then stays.
            resultFrames[i] += scale;
            o->SetFrameMotion(resultFrames[i]);
        }
    }
}

void CGameUI::_DrawStageResultModels()
{
    // One unit matrix serves all the models, including the last two slots, which get no motion.
    // Slots whose copy failed are skipped.
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    for (HyObject3D* o : resultObjects)
        if (o != nullptr)
            o->Draw(&unit);
}

// ---------------------------------------------------------------------------
// Stage result board

void CGameUI::CreateStageResultCSE(signed char playerMode, int markP1, int markP2, signed char& winner)
{
    // Composes the whole board once from the game manager's scores. It also reports the winner
    // through the reference: 0 or 1 for a player, 2 for a draw.
    resultBoardShown = 0;
    _free(&resultBoard, &resultBoardCrops, &resultBoardScene);
    GameUI_FreeScene(&resultWinner, &resultWinnerScene);
    GameUI_FreeScene(&resultMark, &resultMarkScene);

    resultBoardCrops = CsNewCrops(BANK_MINIRESULT_CSE, BOARD_CROPS, BOARD_TEXTURE);
    if (resultBoardCrops != nullptr) {
        resultBoardScene = CsNewScene(BANK_MINIRESULT_CSE, BOARD_SCENE);
        resultBoard.Initialize(resultBoardCrops, resultBoardScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    }

    const int stage = pGameMgr != nullptr ? pGameMgr->stage : 0;
    const bool knownStage = stage >= 0 && stage < GM_STAGE_NUM;
    // -1 makes the loop below run zero times, so pGameMgr is not read when it is null or the stage
    // is unknown.
    const int games = knownStage && pGameMgr != nullptr ? s_StageMiniGameNumberTbl[stage] : -1;
    constexpr int kSlots = int(sizeof(pGameMgr->result) / sizeof(pGameMgr->result[0]));
    // The bound is inclusive: a table value of 2 composes rows 0, 1 and 2. The slot count also
    // limits it, so the result array is not overrun.
    for (int i = 0; i <= games && i < kSlots; i++) {
        const GameResultSlot& r = pGameMgr->result[i];
        const int b = BOARD_GAME_BANK + BOARD_GAME_BANKS * i;
        GameUI_ComposeDigits(&resultBoard, resultBoardScene, b, 4, r.value[0]);
        GameUI_ComposeDigits(&resultBoard, resultBoardScene, b + 4, 4, r.value[1]);
        // A negative game number composes no picture but its scores are still written. A number
        // past the table gives picture -1.
        if (r.gameNo >= 0) {
            const int picture = r.gameNo < GAMEUI_MINI_GAME_NUM ? s_ResultGameIDTbl[r.gameNo] : -1;
            GameUI_Compose(&resultBoard, resultBoardScene, b + 8, picture);
            GameUI_Compose(&resultBoard, resultBoardScene, b + 9, picture);
        }
    }
    int32_t total[2] = {0, 0};
    if (pGameMgr != nullptr && knownStage) {
        total[0] = pGameMgr->stageScore[0][stage];
        total[1] = pGameMgr->stageScore[1][stage];
    }
    GameUI_ComposeDigits(&resultBoard, resultBoardScene, BOARD_TOTAL_BANK, 5, total[0]);
    GameUI_ComposeDigits(&resultBoard, resultBoardScene, BOARD_TOTAL_BANK + 5, 5, total[1]);
    GameUI_Compose(&resultBoard, resultBoardScene, BOARD_MARK_BANK, GameUI_ResultMarkFrame(markP1));
    GameUI_Compose(&resultBoard, resultBoardScene, BOARD_MARK_BANK + 1, GameUI_ResultMarkFrame(markP2));

    // Stages 1 and 2 use banks 5 to 9 and the others 0 to 4, in the same order: draw, player 1
    // ahead, player 2 ahead, player 1 alone, player 2 alone. Player 2 alone on stage 2 is 5 + 4 =
    // 9.
    const int base = stage == 1 || stage == 2 ? 5 : 0;
    int own = base;
    if (playerMode == 0) {
        own = base + 3;
        winner = 0;
    } else if (playerMode == 1) {
        own = base + 4;
        winner = 1;
    } else if (playerMode == 2) {
        // Only the two-player mode compares totals; a single player is the winner whatever the
        // score.
        if (total[0] > total[1]) {
            own = base + 1;
            winner = 0;
        } else if (total[1] > total[0]) {
            own = base + 2;
            winner = 1;
        } else {
            winner = 2;
        }
    }
    // Composed last, so the sprite is left on this bank and _MainResultBoard steps it from there.
    GameUI_Compose(&resultBoard, resultBoardScene, own, 0);

    // Another player mode leaves the winner as it was; the board then shows the draw.
    const bool knownMode = playerMode >= 0 && playerMode <= 2;
    const int winnerBank = !knownMode ? 0 : winner == 0 ? 1 : winner == 1 ? 2 : 0;
    _build(&resultWinner, resultBoardCrops, &resultWinnerScene, BANK_MINIRESULT_CSE, WINNER_SCENE, winnerBank);

    // A mark is shown only for mark value 0. With two players, bank 0 means both have it, 1 or 2
    // just that player, and -1 leaves the mark sprite without a scene.
    int markBank = -1;
    if (playerMode == 0 && markP1 == 0)
        markBank = 1;
    else if (playerMode == 1 && markP2 == 0)
        markBank = 2;
    else if (playerMode == 2)
        markBank = markP1 == 0 && markP2 == 0 ? 0 : markP1 == 0 ? 1 : markP2 == 0 ? 2 : -1;
    if (markBank >= 0)
        _build(&resultMark, resultBoardCrops, &resultMarkScene, BANK_MINIRESULT_CSE, MARK_SCENE, markBank);
    resultBoardShown = 1;
}

// A mark out of range looks like mark 1, since both give frame 0.
int GameUI_ResultMarkFrame(int mark)
{
    switch (mark) {
    case 0:
        return 3;
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

// The winner and mark scenes go before the board, whose crops they share. The 3-D copies are only
// hidden here; _ClearResultEnding or the next CreateStageResult hands them back.
void CGameUI::FreeStageResult()
{
    stageResultShown = 0;
    resultBoardShown = 0;
    GameUI_FreeScene(&resultWinner, &resultWinnerScene);
    GameUI_FreeScene(&resultMark, &resultMarkScene);
    _free(&resultBoard, &resultBoardCrops, &resultBoardScene);
}

void CGameUI::_MainStageStartMovie()
{
    if (stageStartShown)
        GameUI_Step(&stageStart, stageStartScene);
}

void CGameUI::_MainMovieText()
{
    if (movieTextShown)
        GameUI_Step(&movieText, movieTextScene);
}

void CGameUI::_MainResultBoard()
{
    if (!resultBoardShown)
        return;
    GameUI_Step(&resultBoard, resultBoardScene);
    GameUI_Step(&resultWinner, resultWinnerScene);
    // The mark may have no scene while the board is shown, as markBank can stay -1.
    GameUI_Step(&resultMark, resultMarkScene);
}

void CGameUI::_DrawStageStartMovie()
{
    if (stageStartShown)
        GameUI_Draw(&stageStart, stageStartScene);
}

void CGameUI::_DrawMovieText()
{
    if (movieTextShown)
        GameUI_Draw(&movieText, movieTextScene);
}

void CGameUI::_DrawResultBoard()
{
    if (!resultBoardShown)
        return;
    GameUI_Draw(&resultBoard, resultBoardScene);
    GameUI_Draw(&resultWinner, resultWinnerScene);
    GameUI_Draw(&resultMark, resultMarkScene);
}

void CGameUI::_ClearResultEnding()
{
    DestroyStageStartMovie();
    DestroyMovieText();
    _destroyObjects(resultObjects);
    // Only the pointer is dropped: the motion belongs to the bank and is not deleted here.
    resultCameraMotion = nullptr;
    FreeStageResult();
    _ClearEndings();
}
