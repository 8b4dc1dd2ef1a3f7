// The apple-tree game: tables, construction, set-up, loading, the per-frame
// work by phase and the clean-up.
#include "game/gungames/apple04/gun_game05.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/gungames/apple04/gun_game05_local.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {
// Runs one play of the apple-tree game from set-up to clean-up. Main picks the work by phase:
// set-up builds the apples and loads the models, the ready phases bring the starting apples out
// one at a time, the loop moves, bounces and catches them, and the end phases finish the falls and
// play the closing motions. Apples and draw states are parallel arrays that share one index, and
// the per-catcher arrays use 0 for the left and 1 for the right. Flags that start at 1 make
// one-off steps run once per play. Effects, projections and aim rays leave through a replaceable
// call table.
KfVectorNNGL P(float x, float y) { return KfVectorPoint(x, y, -10.0f); }
}  // namespace

// The row number is the apple's index everywhere else. Rows 0 to 14 have negative x and rows 15 to
// 29 positive x, which is what makes the left and right halves, so a row may only move within its
// own half.
const KfVectorNNGL CGunGame05::RanApple[GUN05_APPLE_NUM] = {
    P(-38, 12),     P(-34, 10),     P(-27, 11.5f),  P(-38.7f, 25),  P(-19, 10.5f),  P(-34.3f, 28.4f),
    P(-15, 12.5f),  P(-12, 8),      P(-8.7f, 16.3f), P(-7.2f, 20.9f), P(-11.2f, 28.8f), P(-15.1f, 31.9f),
    P(-8.3f, 30.5f), P(-21.9f, 21.9f), P(-22.4f, 31.5f), P(9.2f, 14.5f), P(13.6f, 17.7f), P(17.5f, 20.7f),
    P(21.8f, 18.7f), P(24, 23.2f),   P(24, 13.1f),   P(28.3f, 27.6f), P(19, 15.1f),   P(12.4f, 9.4f),
    P(17, 7.2f),    P(33, 24),      P(39, 27.5f),   P(38.2f, 22.1f), P(47.4f, 24.3f), P(48.5f, 20.3f),
};
// Each index from 0 to 14 occurs once. InitApple sets the first ten entries waiting, so the last
// five (3, 0, 4, 13 and 10) start hidden.
const int32_t CGunGame05::Apple_Appear_Both_P1[GUN05_HALF_NUM] = {1, 2, 6, 7, 8, 9, 12, 11, 14, 5, 3, 0, 4, 13, 10};
// The same for indices 15 to 29; here 22, 17, 21, 27 and 19 start hidden.
const int32_t CGunGame05::Apple_Appear_Both_P2[GUN05_HALF_NUM] = {24, 23, 15, 16, 18, 20, 26, 28,
                                                                  29, 25, 22, 17, 21, 27, 19};
// Value of one apple by level, read through AppleValue. Smaller values mean more steps: level 0
// gives 25 and level 15 gives 90. Levels 5 and 6 share the same value.
const float CGunGame05::m_ndiff[16] = {1 / 50.f,  1 / 52.f,  1 / 54.f,  1 / 56.f,  1 / 58.f,  1 / 60.f,
                                       1 / 60.f,  1 / 80.f,  1 / 100.f, 1 / 120.f, 1 / 130.f, 1 / 140.f,
                                       1 / 150.f, 1 / 160.f, 1 / 170.f, 1 / 180.f};
// Used when playerMode is 2. Each divisor is ten less than in the table above, so an apple counts
// for more and fewer steps are needed, 20 instead of 25 at level 0.
const float CGunGame05::m_ndiff_2P[16] = {1 / 40.f,  1 / 42.f,  1 / 44.f,  1 / 46.f,  1 / 48.f,  1 / 50.f,
                                          1 / 50.f,  1 / 70.f,  1 / 90.f,  1 / 110.f, 1 / 120.f, 1 / 130.f,
                                          1 / 140.f, 1 / 150.f, 1 / 160.f, 1 / 170.f};
// Rises by 0.025 per entry up to 0.3 at index 12, then in wider steps to 0.5. Entry 0 is zero.
const float CGunGame05::WalkSpeed[16] = {0.0f,  0.025f, 0.05f, 0.075f, 0.1f,  0.125f, 0.15f, 0.175f,
                                         0.2f,  0.225f, 0.25f, 0.275f, 0.3f,  0.35f,  0.4f,  0.5f};
// Added to an anchor to place the apple's draw state: anchor 0 at (-38, 12, -10) puts its apple at
// (-37.748, 14.563, -9.78).
const KfVectorNNGL CGunGame05::kHangOffset = KfVectorDirection(0.252f, 2.563f, 0.22f);

// These values hold for a bare record only; InitApple then overwrites the y velocity, the hit
// radius and the state of each apple it makes.
SAPPLE::SAPPLE()
    : velocity(KfVectorDirection(0.0f, 0.0f, 0.0f)), acceleration(KfVectorDirection(0.0f, -0.035f, 0.0f)),
      hitRadius(1.5f), spare(0), state(APPLE_HIDDEN), spin(0), shooter(0), golden(0), bomb(0), bombLast(0),
      spareWord{0, 0}, fuseTimer(-1.0f)
{
}

Gun5Light::Gun5Light() : state(0), counter(0) {}

// ---------------------------------------------------------------------------
// Outlets

namespace gun05 {
namespace {

int _create(const SAcrPlayCreateParam* p)
{
    // The manager gets a pointer to a local copy, so the caller's const record cannot be changed
    // through it. p itself must not be null.
    SAcrPlayCreateParam copy = *p;
    const int r = AcrPlyMgr_CreateAcrPlay(&copy);
    HyNnBuildStandardShader();
    return r;
}
void _setPos(int id, KfVectorNNGL pos)
{
    // Without an effect manager the move is dropped silently; the scale call below does the same.
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetPos(id, pos);
}
void _setScl(int id, KfVectorNNGL scl)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetScl(id, scl);
}
bool _project(const KfVectorNNGL* point, KfVectorNNGL* out) { return GameUI_ProjectToLayout(point, out); }
bool _aimRay(int player, KfVectorNNGL* point, KfVectorNNGL* direction)
{
    // The three trailing outputs are not wanted here and are passed as null; only the ray's point
    // and direction come back.
    return Input_GetTarget(static_cast<signed char>(player), 5, 0, point, direction, nullptr, nullptr, nullptr) != 0;
}

// Filled by position, so the order must follow the members of Gun5Calls exactly.
const Gun5Calls kDefaults = {_create, AcrPlyMgr_KillAcrPlayFromID, AcrPlyMgr_IsAliveTheID, _setPos, _setScl,
                             _project, _aimRay};
// The live table behind Calls. It is defined after kDefaults in the same file, so the copy taken
// at start-up sees the defaults already filled in.
Gun5Calls s_calls = kDefaults;

}  // namespace

const Gun5Calls& Calls() { return s_calls; }

void Effect(int id, int bank, int entryA, int entryB, const KfVectorNNGL& pos)
{
    // Zeroing the record first means that every field not set below goes out as zero. The id is
    // what KillFx later uses to find the effect again.
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = bank;
    p.packageEntry = entryA;
    p.resourceEntry = entryB;
    p.layer = 5;
    p.pos[0] = pos.x;
    p.pos[1] = pos.y;
    p.pos[2] = pos.z;
    p.rot[1] = ACR_PLAY_ROT_Y;
    s_calls.create(&p);
}
void KillFx(int id)
{
    // An id that has ended or was never started is skipped, so callers need not track which
    // effects are running.
    if (s_calls.alive(id))
        s_calls.kill(id);
}
void Se(int id, float volume) { mg::Calls().seStart(-1, id, volume); }

}  // namespace gun05

void Gun5_SetCalls(const Gun5Calls* calls)
{
    using gun05::kDefaults;
    // The table is copied, so the caller's struct need not outlive the call. A null pointer
    // restores everything, and a partly filled table gets the defaults member by member. A new
    // member of Gun5Calls needs a line here as well as an entry in kDefaults.
    gun05::s_calls = calls ? *calls : kDefaults;
    Gun5Calls& c = gun05::s_calls;
    c.create = c.create ? c.create : kDefaults.create;
    c.kill = c.kill ? c.kill : kDefaults.kill;
    c.alive = c.alive ? c.alive : kDefaults.alive;
    c.setPos = c.setPos ? c.setPos : kDefaults.setPos;
    c.setScl = c.setScl ? c.setScl : kDefaults.setScl;
    c.project = c.project ? c.project : kDefaults.project;
    c.aimRay = c.aimRay ? c.aimRay : kDefaults.aimRay;
}

using namespace gun05;

// ---------------------------------------------------------------------------
// Construction

CGunGame05::CGunGame05(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), apples(nullptr), drawStates(nullptr), fuseSeSlot(-1)
{
    // This leaves the two arrays, the sound slot, the lamp records and the catchers' places and
    // turns untouched. That is why the initialiser list and the lines below set them separately.
    _resetFields();
    for (int k = 0; k < GUN05_LAMP_NUM; k++)
        lamps[k] = Gun5Light();
    catcherPos[0] = catcherPos[1] = KfVectorPoint(0.0f, 0.0f, 0.0f);
    catcherRot[0].Set(0, 0, 0);
    catcherRot[1].Set(0, 0, 0);
    catcherBase[0] = catcherBase[1] = catcherPos[0];
    // Reserved once for the object's whole life and kept across replays; -1 when there is no sound
    // manager.
    fuseSeSlot = pSoundMgr ? pSoundMgr->ReserveSeSlot() : -1;
}

CGunGame05::~CGunGame05()
{
    // The range test also rejects the -1 of a slot that was not reserved.
    if (pSoundMgr && fuseSeSlot >= 0 && fuseSeSlot < 16)
        pSoundMgr->ReleaseSeSlot(fuseSeSlot);
    Clear();
}

// Every play field to its start value; the pointers to objects are dropped
// (Clear frees them first where that matters).
void CGunGame05::_resetFields()
{
    lampUpdateWanted = 0;
    lampsWanted = 0;
    // Main passes this to InitApple, so it has to be set before the apples are made.
    appleCount = GUN05_APPLE_NUM;
    successModel = openingModel = Gun5Anim();
    nearA2 = near4 = near0 = nearB2 = Gun5Anim();
    for (Gun5Anim& r : reactionModel)
        r = Gun5Anim();
    for (int k = 0; k < 5; k++) {
        bombModel[k] = nullptr;
        reactionPlaying[k] = 0;
    }
    for (int k = 0; k < GUN05_LAMP_NUM; k++) {
        lampModel[k] = nullptr;
        lampOn[k] = 0;
        lampOrder[k] = k;
    }
    lampsLit = 0;
    far[0] = far[1] = far[2] = nullptr;
    for (HyObject3D*& m : appleModel)
        m = nullptr;
    catchMarker = nullptr;
    for (int c = 0; c < 2; c++) {
        catcherState[c] = CATCHER_IDLE;
        catcherFacing[c] = 0;
        catcher[c] = nullptr;
        basket[c] = nullptr;
        for (HyMotion*& m : catcherMotion[c])
            m = nullptr;
        catcherFrame[c] = 0.0f;
        catcherScale[c] = KfVectorPoint(1.0f, 1.0f, 1.0f);
        halfCollected[c] = goldenCollected[c] = 0;
        stunTimer[c] = 0;
        // Indexed by outcome and not by catcher: 0 is success and 1 is failure, as _endSetUp uses
        // it. It sits in this loop only because both have two entries.
        endStarted[c] = 0;
        bonkFrame[c] = 0.0f;
        cycleCount[c] = 0;
        stunModel[c] = Gun5Anim();
        catchPoint[c] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        // Equals the ten apples per half that InitApple marks as waiting.
        refillCount[c] = 10;
        swapped[c] = 0;
        sparklePackage[c] = nullptr;
        basketSparkle[c] = nullptr;
    }
    bombMarkCount = bombCount = 0;
    failDropCount = 0;
    for (int i = 0; i < GUN05_APPLE_NUM; i++) {
        // With 65536 units to a full turn, 182 is about one degree.
        swingSpeed[i] = 182;
        swingCount[i] = 0;
        regrowTimer[i] = -1;
    }
    goldenCount = 0;
    appearCount = 0;
    // Cleared by the first _mainReady call, so the target value is set once although the retry
    // bonus and ready phases both run that method.
    readyPending = 1;
    camDistance = 80.0f;
    // Each flag guards a step whose condition can stay true for many frames; the step clears its
    // flag when it runs.
    subPhase2Pending = subPhase4Pending = ruleLightsPending = timeSePending = 1;
    bombsAlive = 0;
    shakeTimer = 0.0f;
    smokePackage = nullptr;
    headSmoke = nullptr;
}

// ---------------------------------------------------------------------------
// Set-up

void CGunGame05::Init()
{
    // The arrays are released here rather than dropped: a game that runs
    // INIT again would otherwise leak the previous play's apples.
    delete[] apples;
    delete[] drawStates;
    apples = nullptr;
    drawStates = nullptr;
    // Runs after the arrays are freed, and before the catchers are placed because it does not
    // place them.
    _resetFields();
    catcherPos[0] = KfVectorPoint(-14.0f, -23.0f, -10.0f);
    catcherPos[1] = KfVectorPoint(16.0f, -23.5f, -6.0f);
    // A three-quarter turn here and a quarter turn for the other, so the two catchers start half a
    // turn apart.
    catcherRot[0].Set(0, 0xc000, 0);
    catcherRot[1].Set(0, 0x4000, 0);
    // The base starts at the catcher's place; _subPhases later shifts it outward.
    catcherBase[0] = catcherPos[0];
    catcherBase[1] = catcherPos[1];
    InitCombo();
    if (pLightMgr) {
        KfVectorNNGL dir = KfVectorDirection(0.0f, 0.0f, 20.0f);
        pLightMgr->SetParallelLight(0, 0, 1.0f, 0.7f, 1.0f, &dir, 1, 60.0f, -1, -1);
    }
}

void CGunGame05::InitApple(int n)
{
    delete[] apples;
    delete[] drawStates;
    // Both the anchor table and the per-apple timer arrays have thirty rows, so a larger n would
    // run past them. Zero or less yields empty arrays.
    n = n < 0 ? 0 : (n > GUN05_APPLE_NUM ? GUN05_APPLE_NUM : n);
    apples = new SAPPLE[n];
    drawStates = new SDRAWSTATE[n];
    for (int i = 0; i < n; i++) {
        regrowTimer[i] = -1;
        swingCount[i] = int32_t(KfRandomI(21));
        swingSpeed[i] = 182;
        SDRAWSTATE& d = drawStates[i];
        d.position.Set(RanApple[i].x + kHangOffset.x, RanApple[i].y + kHangOffset.y, RanApple[i].z + kHangOffset.z);
        d.position.w = 1.0f;
        d.scale.Set(1.0f, 1.0f, 1.0f);
        d.scale.w = 1.0f;
        d.rotation.y = int32_t(KfRandom(65536.0f));
        // Centres the swing: count 10 gives 10 x 182 - 1820 = 0 and hangs straight, count 0 gives
        // -1820, about ten degrees to one side, and count 20 the same to the other.
        d.rotation.z = swingCount[i] * 182 - 1820;
        apples[i].velocity.y = -0.5f;
        // Replaces the constructor's 1.5. The unit is the 1360 x 768 screen layout, not world
        // space.
        apples[i].hitRadius = 50.0f;
        // With all thirty apples the split falls at 15, matching the halves of the anchor table.
        const int32_t* table = i < n / 2 ? Apple_Appear_Both_P1 : Apple_Appear_Both_P2;
        apples[i].state = APPLE_HIDDEN;
        // Only the first ten table entries are searched. Apple 5 is entry 9 of the left table and
        // becomes waiting; apple 3 is entry 10 and stays hidden. A full tree starts with twenty
        // waiting apples.
        for (int k = 0; k < 10; k++)
            if (table[k] == i)
                apples[i].state = APPLE_WAITING;
    }
}

float CGunGame05::AppleValue() const
{
    // A level outside 0 to 15 uses row 0 rather than reading beyond the table.
    const int l = level >= 0 && level < 16 ? level : 0;
    return playerMode == 2 ? m_ndiff_2P[l] : m_ndiff[l];
}

// The number of apples whose values add up to at least half a gauge, hence the rounding up: 0.5 /
// (1/50) is 25. The gauge steps and the ready phase's target both come from here, so they agree.
int32_t CGunGame05::StepCount() const { return int32_t(std::ceil(0.5f / AppleValue())); }

// ---------------------------------------------------------------------------
// Loading and clean-up

namespace {

HyMotion* Entry(int n) { return DataMgr_GetMotion(GUN05_BANK, n); }

// Gives a copy that Clear hands back through Free, unlike the lamp models, which are fetched
// directly from the bank.
HyObject3D* Dup(int n, int bank = GUN05_BANK) { return CDataManager::DuplicateObject3D(bank, n); }

float StartOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }

void Animate(Gun5Anim* a, int model, int motion)
{
    // A missing model or motion leaves the record partly filled and nothing attached; the frame
    // still gets the motion's start, or 0 without one.
    a->model = Dup(model);
    a->motion = Entry(motion);
    a->frame = StartOf(a->motion);
    if (a->model && a->motion) {
        a->model->SetMotion(a->motion);
        a->model->SetFrameMotion(a->frame);
    }
}

// A model copy goes back to the object manager, which destroys it when the
// frame is over; deleting it directly would leave the manager's list
// pointing at freed memory.
void Free(HyObject3D** m)
{
    // Clearing the pointer afterwards makes a second call on the same slot do nothing.
    if (*m)
        (*m)->Destroy();
    *m = nullptr;
}

}  // namespace

void CGunGame05::Load()
{
    Animate(&successModel, 6, 142);
    // The slots do not follow the entry numbers: slot 1 holds entry 3 and slot 2 holds entry 2.
    const int apple[4] = {1, 3, 2, 4};
    for (int k = 0; k < 4; k++)
        appleModel[k] = Dup(apple[k]);
    for (int k = 0; k < 5; k++)
        bombModel[k] = Dup(56 + k);
    Animate(&openingModel, 0, 139);
    Animate(&nearA2, 62, 167);
    Animate(&near4, 54, 158);
    Animate(&near0, 53, 158);
    Animate(&nearB2, 63, 168);
    far[0] = Dup(9);
    far[1] = Dup(8);
    far[2] = Dup(46);
    catchMarker = Dup(0, GUN05_MARK_BANK);
    for (int k = 0; k < 5; k++) {
        Animate(&reactionModel[k], 10 + k, 150 + k);
        reactionPlaying[k] = 0;
    }
    // A restart after a join starts with every lamp off and still.
    for (int k = 0; k < GUN05_LAMP_NUM; k++) {
        lampModel[k] = DataMgr_GetObject3D(GUN05_BANK, 15 + k);
        lampOn[k] = 0;
        lampOrder[k] = k;
        lamps[k] = Gun5Light();
    }
    lampsLit = 0;
    Animate(&stunModel[0], 68, 162);
    Animate(&stunModel[1], 66, 159);
    const int models[2][2] = {{50, 67}, {48, 61}};
    // The columns must stay in the order of the MOT_ enum, since catcherMotion is indexed by it.
    // The last column repeats the motion numbers given to the stun models above.
    const int motions[2][7] = {{172, 170, 164, 163, 143, 138, 162}, {171, 169, 161, 160, 144, 145, 159}};
    for (int c = 0; c < 2; c++) {
        basket[c] = Dup(models[c][0]);
        catcher[c] = Dup(models[c][1]);
        for (int k = 0; k < 7; k++)
            catcherMotion[c][k] = Entry(motions[c][k]);
        catcherFrame[c] = StartOf(catcherMotion[c][MOT_IDLE]);
        if (catcher[c] && catcherMotion[c][MOT_IDLE]) {
            catcher[c]->SetMotion(catcherMotion[c][MOT_IDLE]);
            catcher[c]->SetFrameMotion(catcherFrame[c]);
        }
        // Copies the place set by Init, so Load has to run after it.
        catcherBase[c] = catcherPos[c];
    }
    sparklePackage[0] = AvpVizovezo_LoadFromBank(GUN05_BANK, 25, 59, 0);
    sparklePackage[1] = AvpVizovezo_LoadFromBank(GUN05_BANK, 26, 60, 0);
    smokePackage = AvpVizovezo_LoadFromBank(GUN05_BANK, 23, 57, 0);
}

void CGunGame05::Clear()
{
    for (int c = 0; c < 2; c++) {
        // Deleting these needs their full types, which the header only forward-declares; the
        // effect includes at the top supply them.
        delete basketSparkle[c];
        basketSparkle[c] = nullptr;
        delete sparklePackage[c];
        sparklePackage[c] = nullptr;
    }
    delete headSmoke;
    headSmoke = nullptr;
    delete smokePackage;
    smokePackage = nullptr;
    Free(&successModel.model);
    for (HyObject3D*& m : appleModel)
        Free(&m);
    Free(&openingModel.model);
    Free(&nearA2.model);
    Free(&near4.model);
    Free(&near0.model);
    Free(&nearB2.model);
    for (HyObject3D*& m : far)
        Free(&m);
    Free(&catchMarker);
    for (Gun5Anim& r : reactionModel)
        Free(&r.model);
    for (int c = 0; c < 2; c++) {
        Free(&basket[c]);
        Free(&catcher[c]);
    }
    for (HyObject3D*& m : bombModel)
        Free(&m);
    Free(&stunModel[0].model);
    Free(&stunModel[1].model);
    // The lamp models belong to the bank: only forgotten.
    for (HyObject3D*& m : lampModel)
        m = nullptr;
    delete[] apples;
    apples = nullptr;
    delete[] drawStates;
    drawStates = nullptr;
    // The layer's attribute belongs to the shared environment and outlives this game, so fog is
    // switched off and the three depth-write settings are put to 0, 0 and 1 for whatever uses the
    // layer next.
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(5)) {
            if (HyAttribute* a = env->GetCurrentAttribute()) {
                a->m_control &= ~HY_ATTR_FOG;
                a->m_depthWriteOff[0] = 0;
                a->m_depthWriteOff[1] = 0;
                a->m_depthWriteOff[2] = 1;
            }
        }
    }
    // Effects started by fixed id do not end with the object. 13201 is the one _endSetUp starts on
    // failure.
    KillFx(10014);
    KillFx(13201);
    mg::killAllEffects();
}

// ---------------------------------------------------------------------------
// Per frame

void CGunGame05::Main()
{
    // While paused the base class still gets its step; only this game's own work stands still.
    if (mg::Paused()) {
        CMiniGame::Main();
        return;
    }
    switch (phase) {
    case MG_INIT:
        // The order matters: Init sets the apple count and the catcher places, InitApple needs the
        // count, and Load copies the places.
        Init();
        InitApple(appleCount);
        Load();
        gaugeSteps = StepCount();
        break;
    case MG_RULE:
        if (ruleLightsPending) {
            if (pLightMgr) {
                KfVectorNNGL d0 = KfVectorDirection(-3.0f, 10.0f, 3.0f);
                KfVectorNNGL d1 = KfVectorDirection(3.0f, -10.0f, -3.0f);
                KfVectorNNGL d2 = KfVectorDirection(0.0f, 0.0f, 1.0f);
                pLightMgr->SetParallelLight(0, 0, 0.841f, 0.891f, 1.0f, &d0, 1, 60.0f, -1, -1);
                pLightMgr->SetParallelLight(0, 1, 1.0f, 0.96f, 0.885f, &d1, 1, 60.0f, -1, -1);
                pLightMgr->SetParallelLight(1, 0, 1.0f, 1.0f, 1.0f, &d2, 1, 60.0f, -1, -1);
            }
            // Cleared even when there is no light manager, so the set-up is not tried again.
            ruleLightsPending = 0;
        }
        break;
    case MG_RETRYBONUS:
    // The retry bonus shares this step, and appearCount carries on from one phase to the next.
    case MG_READY:
        _mainReady();
        break;
    case MG_LOOP:
        _mainLoop();
        break;
    case MG_SUCCESS:
    case MG_FAILED:
        _mainEnd(phase == MG_SUCCESS);
        break;
    case MG_CLOSE: {
        Update();
        if (succeeded)
            MotionPlay(successModel.model, 1.0f);
        for (int c = 0; c < 2; c++)
            MotionPlay(catcher[c], 1.0f);
        break;
    }
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    CMiniGame::Main();
}

void CGunGame05::_mainReady()
{
    if (readyPending) {
        init_target_value(StepCount());
        readyPending = 0;
    }
    appearCount += 1;
    // Apple 0 is looked at on call 1, apple 1 on calls 2 and 3, and apple 29 on calls 58 and 59.
    // Hidden apples are passed over, leaving a gap in the rhythm. This counts calls and ignores
    // the frame-time scale.
    const int n = appearCount / 2;
    if (n <= GUN05_APPLE_NUM - 1 && n < appleCount && apples && apples[n].state == APPLE_WAITING)
        Regrow(n, false);
    MotionControl();
}

namespace {

void LoopMotion(Gun5Anim* a)
{
    if (!a->model || !a->model->GetDrawState().motion)
        return;
    // The length comes from the motion attached to the model, not from the record's own motion
    // pointer. On reaching the end the frame returns to the start and any overshoot is dropped.
    const HyMotion* m = a->model->GetDrawState().motion;
    a->frame += mg::Scale();
    if (a->frame >= m->GetMaxMotionFrame())
        a->frame = m->GetStartMotionFrame();
    a->model->SetFrameMotion(a->frame);
}

}  // namespace

void CGunGame05::_mainLoop()
{
    const float scale = mg::Scale();
    for (int c = 0; c < 2; c++) {
        if (basketSparkle[c]) {
            basketSparkle[c]->ServerExec(scale);
            basketSparkle[c]->ServerPostExec();
        }
    }
    // Comparing the previous and the present time catches the crossing even when no frame lands
    // exactly on 1735. The flag keeps it to once per play.
    if (timeLeftPrev >= 1735.0f && timeLeft < 1735.0f && timeSePending) {
        Se(403228, 1.0f);
        Se(403229, 1.0f);
        timeSePending = 0;
    }
    // The time runs down, so its remainder by 60 rises only when a multiple of 60 is passed: 1740
    // to 1739 goes from 0 to 59 and sounds, while 1739 to 1738 goes from 59 to 58 and does not.
    const int p = int(timeLeftPrev) % 60, c = int(timeLeft) % 60;
    if (c > p)
        Se(403231, 1.0f);
    Update();
    // The head test comes before the basket test, so an apple within reach of both meets the head
    // first.
    ColBetweenAppleAndHead();
    MotionControl();
    IsGetApple();
    _subPhases();
    // Read after _subPhases, so a change made in this frame already selects the scenery to
    // advance.
    if (subPhase == 0)
        LoopMotion(&near0);
    else if (subPhase == 4)
        LoopMotion(&near4);
    for (int k = 0; k < 2; k++) {
        // The counter keeps running after the bounce is over, but the blend is written only up to
        // one frame before the motion's end. It has to be set back for a bounce to play again.
        bonkFrame[k] += scale;
        const HyMotion* bonk = catcherMotion[k][MOT_BONK];
        if (catcher[k] && bonk && bonkFrame[k] <= bonk->GetMaxMotionFrame() - 1.0f)
            catcher[k]->SetMotionBlend(bonkFrame[k]);
    }
}

void CGunGame05::_subPhases()
{
    // Both players' gauges count together. Modes 0 and 1 switch at 0.595 and above 0.745, the
    // other modes at 0.19 and above 0.49. Only the first limit includes equality.
    const float s = gauge[0] + gauge[1];
    const bool one = playerMode == 0 || playerMode == 1;
    const bool first = one ? s >= 0.595f : s >= 0.19f;
    const bool second = one ? s > 0.745f : s > 0.49f;
    if (first && subPhase2Pending) {
        // Both tests run in the same call, so a gauge that jumps past the two limits at once
        // changes phase twice in one frame.
        ChangePhase();
        // Moves the bases apart: from Init's places, -14 becomes -16 and 16 becomes 20.
        catcherBase[0].x -= 2.0f;
        catcherBase[1].x += 4.0f;
        subPhase2Pending = 0;
    }
    if (second && subPhase4Pending) {
        ChangePhase();
        subPhase4Pending = 0;
    }
}

void CGunGame05::_mainEnd(bool success)
{
    mg::seStop(fuseSeSlot);
    // Cleared before Update, so a catcher stunned at the end of play is not still stunned in the
    // closing scene.
    stunTimer[0] = stunTimer[1] = 0;
    Update();
    for (int c = 0; c < 2; c++)
        if (catcher[c])
            catcher[c]->ResetMotionBlend();
    if (success) {
        for (int i = 0; i < appleCount; i++)
            if (apples[i].state == APPLE_FALLING || apples[i].state == APPLE_BOUNCED)
                FinishFall(i, true);
    } else {
        failDropCount = int32_t(float(failDropCount) + mg::Scale());
        for (int i = 0; i < appleCount; i++) {
            SAPPLE& a = apples[i];
            // After a wait of 30 the apples are released by index: count 30 drops apple 0 and
            // count 59 apple 29. At 60 the sequence starts again and reaches apples that were not
            // hanging the first time. Waiting apples have their timer put back to 180 on every
            // call.
            if (a.state == APPLE_HANGING && failDropCount >= 30 && i == (failDropCount - 30) % 30)
                a.state = APPLE_FALLING;
            else if (a.state == APPLE_FALLING || a.state == APPLE_BOUNCED)
                FinishFall(i, false);
            else if (a.state == APPLE_WAITING)
                regrowTimer[i] = 180;
        }
    }
    _endSetUp(success);
}

void CGunGame05::_endSetUp(bool success)
{
    const int k = success ? 0 : 1;
    // The first call for an outcome only sets the scene and returns; later calls advance the
    // motions.
    if (!endStarted[k]) {
        for (int c = 0; c < 2; c++) {
            delete basketSparkle[c];
            basketSparkle[c] = nullptr;
        }
        for (int c = 0; c < 2; c++) {
            // Takes the x of the catcher's node 1 as it now stands, before the turn and the motion
            // are replaced. Done later, it would read the new pose and the catcher would jump
            // sideways.
            catcherPos[c].x = gun05::NodePos(catcher[c], 1, catcherPos[c], catcherRot[c], catcherScale[c]).x;
            catcherRot[c].y = 0;
            HyMotion* m = catcherMotion[c][success ? MOT_SUCCESS : MOT_FAILURE];
            catcherFrame[c] = StartOf(m);
            if (catcher[c] && m) {
                catcher[c]->SetMotion(m);
                catcher[c]->SetFrameMotion(catcherFrame[c]);
            }
        }
        if (!success) {
            Se(403230, 5.0f);
            Effect(13201, GUN05_BANK, 21, 55, KfVectorPoint(0.0f, -27.0f, -23.0f));
        }
        endStarted[k] = 1;
        return;
    }
    if (success)
        MotionPlay(successModel.model, 1.0f);
    // Rows are success and failure, columns the catchers. Each motion plays once and holds this
    // many frames before its end: a failure motion of 100 frames stops at 95 for the left catcher
    // and 97 for the right.
    const float margin[2][2] = {{1.0f, 1.0f}, {5.0f, 3.0f}};
    for (int c = 0; c < 2; c++) {
        const HyMotion* m = catcherMotion[c][success ? MOT_SUCCESS : MOT_FAILURE];
        if (!m)
            continue;
        const float hold = m->GetMaxMotionFrame() - margin[k][c];
        catcherFrame[c] += mg::Scale();
        if (catcherFrame[c] > hold)
            catcherFrame[c] = hold;
        if (catcher[c])
            catcher[c]->SetFrameMotion(catcherFrame[c]);
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace {
CMiniGame* MakeGunGame05(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame05(parent, gameNo, playerMode, level);
}
}  // namespace

// Has to run before mini game 4 is requested, as this is the only place here that ties the number
// to the class.
void GunGame05_InstallHooks() { MiniGame_SetFactory(GUN05_GAME_NO, MakeGunGame05); }
