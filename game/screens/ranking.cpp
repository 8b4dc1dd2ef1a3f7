/*
 * Runs a timed show of two ranking tables, pairs and then single players, over a 3-D background.
 * Pre polls until both data banks are loaded, builds the sprites, objects and display records once
 * and marks the task ready; Main and Draw return at once before that. Scores pass from the
 * settings through DateInterface into small digit arrays, and SetData turns those into sprite
 * frames on the first Main call. From then on rankCounter and rankState steer everything:
 * _moveRows looks up the current slide in kBlocks, Main changes state at fixed counts, and Draw
 * picks the table by state.
 */
#include "game/screens/ranking.h"

#include <initializer_list>

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// Duplicated 3-D objects of bank 160, in the order of rankObject.
constexpr int kObjectOrder[RANKING_OBJECTS] = {0, 3, 1, 2};
// rankObject slots of 3-D objects 0, 1 and 2 (drawn) and of object 1
// (scrolled).
constexpr int kDrawnObjects[3] = {0, 2, 3};
constexpr int kScrolledObject = 2;
constexpr float kRowY[5] = {208.0f, 328.0f, 448.0f, 568.0f, 688.0f};
constexpr float kHeadingLoopFrame = 67.0f;

// One group of five rows moving in or out.
struct RowBlock {
    int state;
    int firstRow;   // rows firstRow, firstRow - 1, ... firstRow - 4
    float from, to;  // active while from < c <= to
    float window;   // the first row's window begins after c = window
    bool slideIn;
    float snapAt;   // x at or below it is snapped
};
// Each state has one slide in and one slide out. The counter is reset only on entering state 2, so
// the blocks of state 1 carry on from 278, where state 0 hands over, and those of state 3
// likewise. Rows 9 to 5 come first, then 4 to 0. Five rows with windows of 15 counts need 75
// counts, so a shorter block would stop its last row on the way.
constexpr RowBlock kBlocks[] = {
    {0, 9, 67, 202, 67, true, 660}, {0, 9, 202, 277, 202, false, -560},
    {1, 4, 278, 353, 278, true, 660}, {1, 4, 413, 488, 413, false, -570},
    {2, 9, 67, 142, 67, true, 660}, {2, 9, 202, 277, 202, false, -570},
    {3, 4, 278, 353, 278, true, 660}, {3, 4, 413, 488, 413, false, -570},
};
constexpr float kSnapIn = 668.0f;
constexpr float kSnapOut = -585.0f;

// Splits a score into decimal digits, ones first: 12345 gives 5, 4, 3, 2, 1, 0. A negative score
// counts as 0, and above 999999 only the low six digits remain.
void _digits(int32_t* out, int32_t value)
{
    uint32_t v = value < 0 ? 0u : uint32_t(value);
    for (int k = 0; k < RANKING_SCORE_DIGITS; k++) {
        out[k] = int32_t(v % 10u);
        v /= 10u;
    }
}

// Selects the bank, optionally sets the frame, and evaluates.
void _compose(CCsPlayer* sprite, int bank, int frame = -1)
{
    sprite->SetAnimBankNo(bank);
    if (frame >= 0)
        sprite->SetFrame(float(frame));
    sprite->CalcScene(false);
}

// Leaves the new scene in *scene, where Exit finds it to free it with the sprite, and evaluates
// frame 0 of the chosen bank.
void _start(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene** scene, int entry, unsigned loop,
            int bank)
{
    *scene = CsNewScene(RANKING_BANK_CSE, entry);
    sprite->Initialize(crops, *scene, loop, 1.0f, CS_DEFAULT_PRIORITY);
    _compose(sprite, bank, 0);
}

void _setLights()
{
    if (pLightMgr == nullptr)
        return;
    KfVectorNNGL d0;
    d0.x = -2.0f;
    d0.y = 1.0f;
    d0.z = -1.0f;
    d0.w = 0.0f;
    pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 1.126f, &d0, 1, 60.0f, -1, -1);
    KfVectorNNGL d1;
    d1.x = 2.5f;
    d1.y = 1.0f;
    d1.z = 1.0f;
    d1.w = 0.0f;
    pLightMgr->SetParallelLight(0, 1, 0.5f, 0.48f, 0.32f, &d1, 1, 60.0f, -1, -1);
}

bool _paused() { return g_CPauseMgr.paused != 0; }

}  // namespace

int Ranking_LetterFrame(int32_t c)
{
    if (c == -1)
        return 26;
    if (c == 26)
        return 27;
    return c;
}

CRanking::CRanking(MlTask* parent, int) : MlTask(parent)
{
    SoundMgr_ClearOnGame();
    Init();
}

CRanking::~CRanking() { Exit(); }

void CRanking::Init()
{
    firstFrame = 1;
    // The task can be deleted before Pre has built anything, so what Pre fills starts as null and
    // Exit can run at any stage.
    for (HyObject3D*& o : rankObject)
        o = nullptr;
    rankCamera = new CCameraCtrl();
    soloHeadingScene = pairHeadingScene = nullptr;
    for (int i = 0; i < RANKING_ROWS; i++)
        pairRowScene[i] = soloRowScene[i] = nullptr;
    rankCrops = nullptr;
    rankCounter = 0.0f;
    uvScroll = 0.0f;
    rankState = 0;
    pairDisplay = new RANKING_STRUCT_BOTH[RANKING_ROWS];
    soloDisplay = new RANKING_STRUCT_1P[RANKING_ROWS];
    soloRecords = nullptr;
    pairRecords = nullptr;
    for (int i = 0; i < RANKING_ROWS; i++) {
        for (KfVectorNNGL* pos : {&pairRowPos[i], &soloRowPos[i]}) {
            pos->x = float(RANKING_ROW_START_X);
            // Rows 0 to 4 and rows 5 to 9 share the same five heights, row 7 standing at 448 like
            // row 2. This works because one group has slid out before the other comes in.
            pos->y = kRowY[i % 5];
            pos->z = 0.0f;
            pos->w = 1.0f;
        }
    }
    if (g_pJobMgr) {
        g_pJobMgr->ReqEntryDataBank(RANKING_BANK_3D, 0, 0);
        g_pJobMgr->ReqEntryDataBank(RANKING_BANK_CSE, 0, 0);
    }
    // Must come before _setLights, which writes to pLightMgr and does nothing when there is none.
    new_LightMgr(this);
    if (pFogMgr)
        pFogMgr->FogOff();
    _setLights();
    Screen_SetAttractLamps();
}

void CRanking::Exit()
{
    Screen_StreamStop(1);
    Screen_StreamStop(0);
    // The copies go back to the object manager, which deletes them at a frame end.
    for (HyObject3D*& o : rankObject) {
        if (o)
            o->Destroy();
        o = nullptr;
    }
    // Sprites and scenes go before rankCrops, since every sprite was initialised with those crops.
    Screen_FreeScene(&soloHeading, &soloHeadingScene);
    Screen_FreeScene(&pairHeading, &pairHeadingScene);
    for (int i = 0; i < RANKING_ROWS; i++) {
        Screen_FreeScene(&pairRow[i], &pairRowScene[i]);
        Screen_FreeScene(&soloRow[i], &soloRowScene[i]);
    }
    delete rankCrops;
    rankCrops = nullptr;
    delete[] pairDisplay;
    pairDisplay = nullptr;
    delete[] soloDisplay;
    soloDisplay = nullptr;
    // A mode change frees every bank before it deletes the screen: a camera
    // motion whose bank is gone is forgotten rather than rewound.
    if (rankCamera && !Screen_BankLoaded(RANKING_BANK_3D))
        rankCamera->motion = nullptr;
    rankCamera = static_cast<CCameraCtrl*>(nullptr);
    if (pFogMgr)
        pFogMgr->FogOff();
    if (g_pJobMgr) {
        // The banks are given up last, after the objects, scenes and crops built from them. Flush
        // then works off the queued requests before the task is gone.
        g_pJobMgr->ReqFreeDataBank(RANKING_BANK_3D, 0);
        g_pJobMgr->ReqFreeDataBank(RANKING_BANK_CSE, 0);
        g_pJobMgr->Flush();
    }
}

void CRanking::_restartCamera()
{
    // Mode 4 marks a motion already started here, which is left to run. Otherwise the motion is
    // rewound to frame 0 and the count and finished flag are cleared, so that Main does not take
    // the old end for a new one.
    CCameraCtrl* cam = rankCamera.Get();
    if (cam == nullptr || cam->mode == 4)
        return;
    if (cam->motion)
        cam->motion->SetFrame(0.0f);
    cam->mode = 4;
    cam->counter = 0;
    cam->finished = 0;
}

void CRanking::Pre()
{
    if (_paused() || IsReady())
        return;
    // Both banks are needed at once, so nothing is built while either is missing and the next call
    // tries again. Screen_SetReady below makes the build happen a single time.
    if (!Screen_BankLoaded(RANKING_BANK_3D) || !Screen_BankLoaded(RANKING_BANK_CSE))
        return;
    for (int i = 0; i < RANKING_OBJECTS; i++)
        rankObject[i] = CDataManager::DuplicateObject3D(RANKING_BANK_3D, kObjectOrder[i]);
    // The motion has to be set before _restartCamera, which rewinds whatever motion the camera
    // holds.
    if (rankCamera) {
        rankCamera->motion = DataMgr_GetCameraMotion(RANKING_BANK_3D, RANKING_ENTRY_CAMERA);
        _restartCamera();
    }
    rankCrops = CsNewCrops(RANKING_BANK_CSE, RANKING_ENTRY_CROPS, RANKING_ENTRY_TEXTURE);
    _start(&soloHeading, rankCrops, &soloHeadingScene, RANKING_ENTRY_HEADING, 1, 3);
    _start(&pairHeading, rankCrops, &pairHeadingScene, RANKING_ENTRY_HEADING, 1, 0);
    for (int i = 0; i < RANKING_ROWS; i++) {
        _start(&pairRow[i], rankCrops, &pairRowScene[i], RANKING_ENTRY_PAIR_ROW, 0, 0);
        _start(&soloRow[i], rankCrops, &soloRowScene[i], RANKING_ENTRY_SOLO_ROW, 0, 0);
    }
    DateInterface();
    Screen_SetReady(this);
    Screen_StreamStart(0, RANKING_MUSIC);
}

void CRanking::DateInterface()
{
    // Without a settings record the pointers are null and the display rows keep the zeros from
    // their constructors, which SetData composes like any other data.
    soloRecords = pConfigMgr && pConfigMgr->rankings ? pConfigMgr->rankings->solo : nullptr;
    pairRecords = pConfigMgr && pConfigMgr->rankings ? pConfigMgr->rankings->pair : nullptr;
    for (int i = 0; i < RANKING_ROWS; i++) {
        if (soloRecords && soloDisplay) {
            const tagRANKDATA& r = soloRecords[i];
            RANKING_STRUCT_1P& d = soloDisplay[i];
            for (int k = 0; k < 3; k++)
                d.soloName[k] = r.name[k];
            _digits(d.soloScoreDigit, r.score);
            d.soloSide = r.player;
        }
        if (pairRecords && pairDisplay) {
            const tagRANKDATA_BOTH& r = pairRecords[i];
            RANKING_STRUCT_BOTH& d = pairDisplay[i];
            for (int k = 0; k < 3; k++) {
                d.pairName1[k] = r.name1[k];
                d.pairName2[k] = r.name2[k];
            }
            _digits(d.pairScore1Digit, r.score1);
            _digits(d.pairScore2Digit, r.score2);
            const int32_t rate = r.syncRate;
            d.pairRateDigit[0] = rate % 10;
            d.pairRateDigit[1] = rate / 10 % 10;
            d.pairRateDigit[2] = rate / 100;
        }
    }
}

void CRanking::SetData()
{
    for (int i = 0; i < RANKING_ROWS; i++) {
        if (pairDisplay && pairRowScene[i]) {
            const RANKING_STRUCT_BOTH& d = pairDisplay[i];
            CCsPlayer* row = &pairRow[i];
            // The rate picks frames in several banks, where a digit's frame is the digit plus one
            // and 11 stands for an unused leading place. A rate of 87 gives frame 8 in bank 2,
            // then 8, 9 and 11 in banks 5, 6 and 7. A rate of 100 gives frame 10 in bank 2, then
            // 1, 1 and 2.
            const int o = d.pairRateDigit[0], t = d.pairRateDigit[1], h = d.pairRateDigit[2];
            const bool zero = o == 0 && t == 0 && h == 0;
            const bool hundred = o == 0 && t == 0 && h == 1;
            _compose(row, 1, hundred ? 0 : 1);
            // Later matches replace earlier ones; without one bank 2 keeps
            // the frame bank 1 left.
            int frame = -1;
            if (zero)
                frame = 0;
            if (t >= 1 && t <= 9)
                frame = t;
            if (h == 1)
                frame = 10;
            _compose(row, 2, frame);
            _compose(row, 3, i);
            _compose(row, 4, zero ? 0 : 1);
            _compose(row, 5, zero ? 0 : o + 1);
            _compose(row, 6, t > 0 || h == 1 ? t + 1 : 11);
            _compose(row, 7, h == 1 ? 2 : 11);
            for (int k = 0; k < 3; k++) {
                // Name banks count from the last character, so bank 8 takes character 2 and bank
                // 10 takes character 0.
                _compose(row, 8 + k, Ranking_LetterFrame(d.pairName1[2 - k]));
                _compose(row, 11 + k, Ranking_LetterFrame(d.pairName2[2 - k]));
            }
            for (int k = 0; k < RANKING_SCORE_DIGITS; k++) {
                _compose(row, 14 + k, d.pairScore1Digit[k]);
                _compose(row, 20 + k, d.pairScore2Digit[k]);
            }
            // Composed last so that bank 0 is the one left selected when Main steps the row.
            _compose(row, 0, 0);
        }
        if (soloDisplay && soloRowScene[i]) {
            const RANKING_STRUCT_1P& d = soloDisplay[i];
            CCsPlayer* row = &soloRow[i];
            _compose(row, 2, i);
            for (int k = 0; k < 3; k++)
                _compose(row, 3 + k, Ranking_LetterFrame(d.soloName[2 - k]));
            // The player side chooses the set of score banks, 6 to 11 for side 0 and 12 to 17
            // otherwise, and below also the bank left selected for stepping.
            const int digitBank = d.soloSide == 0 ? 6 : 12;
            for (int k = 0; k < RANKING_SCORE_DIGITS; k++)
                _compose(row, digitBank + k, d.soloScoreDigit[k]);
            _compose(row, d.soloSide == 0 ? 0 : 1, 0);
        }
    }
}

void CRanking::_moveRows()
{
    const float c = rankCounter;
    for (const RowBlock& b : kBlocks) {
        if (b.state != rankState || !(c > b.from && c <= b.to))
            continue;
        // States 0 and 1 move the pair rows, 2 and 3 the solo rows. Main's heading step and Draw
        // split the states in the same way, and all three must agree or the table that moves is
        // not the one drawn.
        KfVectorNNGL* pos = b.state < 2 ? pairRowPos : soloRowPos;
        for (int j = 0; j < 5; j++) {
            KfVectorNNGL& p = pos[b.firstRow - j];
            // Row j starts 15 counts after the row before it: in state 0, row 9 moves on counts 68
            // to 82 and row 8 on 83 to 97. Fifteen steps of 83 make 1245, so a row comes from 1920
            // to 675 and leaves from 675 to -570, where a later pass of the same block sets it to
            // -585.
            const float start = b.window + float(RANKING_ROW_WINDOW * j);
            if (c > start && c <= start + float(RANKING_ROW_WINDOW))
                p.x -= float(RANKING_ROW_STEP);
            else if (p.x <= b.snapAt)
                p.x = b.slideIn ? kSnapIn : kSnapOut;
        }
    }
}

void CRanking::Main()
{
    if (_paused() || !IsReady())
        return;
    if (firstFrame) {
        SetData();
        _compose(&pairHeading, 0, 0);
        rankState = 0;
        Screen_StreamStart(1, RANKING_PAIR_VOICE);
        firstFrame = 0;
    }
    // Keeps the background camera looping: a motion that has finished is rewound and put back in
    // mode 4.
    if (rankCamera && rankCamera->finished && rankCamera->mode != 4)
        _restartCamera();
    // The offset falls and wraps into the range 0 to 1, so the first step at scale 1 gives 0.9999
    // and a full turn takes about 10000 calls.
    uvScroll -= 0.0001f * FrameRateMgr_GetScale();
    if (uvScroll < 0.0f)
        uvScroll += 1.0f;
    // Counts calls in whole steps, unlike uvScroll, which follows the frame rate scale. The row
    // windows need exactly 15 steps each, and the tests for 489 and 488 below would miss with
    // fractions.
    rankCounter += 1.0f;
    const float c = rankCounter;
    for (int i = 0; i < RANKING_ROWS; i++) {
        CsStep(&pairRow[i]);
        CsStep(&soloRow[i]);
    }
    if (rankState < 2) {
        CsStep(&pairHeading);
        if (pairHeading.GetFrame() >= kHeadingLoopFrame)
            _compose(&pairHeading, 1, 0);
    } else {
        CsStep(&soloHeading);
        if (soloHeading.GetFrame() >= kHeadingLoopFrame) {
            soloHeading.nextAnimBank = -1;
            _compose(&soloHeading, 4, 10);
        }
    }
    _moveRows();
    switch (rankState) {
    case 0:
        if (c > 277.0f)
            rankState = 1;
        break;
    case 1:
        if (c == 489.0f)
            _compose(&pairHeading, 2, 0);
        // State 1 ends on count 504. The reset lets the solo table use the same kind of timetable
        // from the start, beginning with count 1 on the next call.
        if (c > 503.0f) {
            rankState = 2;
            rankCounter = 0.0f;
            Screen_StreamStart(1, RANKING_SOLO_VOICE);
        }
        break;
    case 2:
        if (c > 277.0f)
            rankState = 3;
        break;
    default:
        if (c == 488.0f)
            _compose(&soloHeading, 5, 0);
        // Reached on count 519 and repeated on each later call until the task goes away.
        if (c > 518.0f)
            Screen_RequestNextMode();
        break;
    }
}

void CRanking::Draw()
{
    if (_paused() || !IsReady())
        return;
    if (Hud_SetLayer(5) && _hy_env_current) {
        HyEnv* env = _hy_env_current;
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        env->SetCurrentMatrix(&unit);
        env->_stackAttribute();
        HyAttribute* a = env->GetCurrentAttribute();
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
        KfVectorNNGL origin;
        origin.x = origin.y = origin.z = 0.0f;
        origin.w = 1.0f;
        KfRotationNNGL rotation;
        rotation.Set(0, 0, 0);
        KfVectorNNGL scale;
        scale.x = scale.y = scale.z = scale.w = 1.0f;
        for (int slot : kDrawnObjects)
            if (rankObject[slot])
                rankObject[slot]->Draw(&origin, &rotation, &scale);
        if (rankCamera)
            rankCamera->Draw();
    }
    // Row places are in the 1360 x 768 interface layout.
    if (Hud_SetLayer(16)) {
        const bool pairs = rankState < 2;
        CsDrawLayout(pairs ? &pairHeading : &soloHeading, 0.0f, 0.0f);
        for (int i = 0; i < RANKING_ROWS; i++) {
            const KfVectorNNGL& pos = pairs ? pairRowPos[i] : soloRowPos[i];
            CsDrawLayout(pairs ? &pairRow[i] : &soloRow[i], pos.x, pos.y);
        }
    }
    if (rankObject[kScrolledObject])
        rankObject[kScrolledObject]->SetUvOffset(uvScroll, 1.0f);
}

MlTask* new_Ranking(MlTask* parent, int mode) { return new CRanking(parent, mode); }
