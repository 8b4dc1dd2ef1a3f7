// Game stars: bursts that fly out of a hit and home in on the scoring
// player's portrait, drawn as effect trunks placed in front of the game
// camera at layout points. Also the layout-to-space conversion the add-life
// flights share, and the stars', life's and time's parts of Init, Clear and Post.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "model/System/nnsystem.h"

// Flies groups of stars out of a hit and then to the scoring player's head point in playerhead.
// UpdateGameStarA claims a run of slots for a side and fills their records; GameStarMain moves
// each record through burst, wait and homing and frees its trunk at the end; GameStarDraw draws
// what is in flight. Motion is worked out in layout coordinates, and GameUI_LayoutToSpace turns
// each new position into the space point the trunk is drawn at. Packages must outlive the trunks
// started on them, so the trunks are freed first.
const int32_t playerhead[2][2] = {{100, 120}, {1260, 120}};
// A full turn is 65536, so eight stars stand 8192 apart. GameStarMain moves angle 0 toward smaller
// y and 16384 toward larger x; 57344 is one step the other way from 0.
const int32_t m_angle[8] = {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344};
const int32_t m_angle3[3] = {8192, 0, 57344};
const int32_t m_angle4[4] = {0, 16384, 32768, 49152};
const int32_t m_angle5[5] = {0, 8192, 16384, 49152, 57344};
// Directions of successive single stars, picked by starFiveIndex, so that repeated launches fan
// out instead of following one line.
const int32_t m_angle_five[5] = {8192, 57344, 16384, 0, 49152};
// Drawing tilt for the same index as m_angle_five. It stays within one 8192 step of upright: index
// 2 flies at 16384 but tilts by 8192.
const int32_t m_angle_rot[5] = {8192, 57344, 8192, 0, 57344};

namespace {

// Bank 112 entries (package, resources) of the three star packages and of
// the success stars that replace the first two.
const int kStarPackage[3][2] = {{2, 18}, {9, 25}, {1, 17}};
const int kSuccessStar[2] = {7, 23};

constexpr int kLaunchLockFrames = 20;
constexpr int kBurstFrames = 35;
constexpr int kHomeDelay = 5;
constexpr float kHomeFrames = 15.0f;

bool _bankLoaded() { return DataMgr_IsLoadDataBank(GAMEUI_BANK) != 0; }

// GAMEUI_STAR_IDLE must stay below 1, since GameStarMain takes a burstTime of 1 or more as a
// running burst. Positions, lift and fiveIndex are not touched here.
void _setIdle(FLYHEARTA* r)
{
    r->groupStart = -1;
    r->homeTime = float(GAMEUI_STAR_IDLE);
    r->burstTime = GAMEUI_STAR_IDLE;
    r->kind = 0;
    r->homeDelay = GAMEUI_STAR_IDLE;
    r->angle = 0.0f;
    r->flyMode = 0.0f;
    r->speed = 0.0f;
}

// The exact float comparison holds because an idle homeTime is assigned from this same conversion,
// not counted down to it.
bool _isIdle(const FLYHEARTA& r) { return r.burstTime == GAMEUI_STAR_IDLE && r.homeTime == float(GAMEUI_STAR_IDLE); }

// Slots a launch of the kind uses; 0 for a kind outside 0..8.
int _groupSize(int kind)
{
    switch (kind) {
    case 0:
    case 8:
        return 8;
    case 1:
    case 6:
    case 7:
        return 1;
    case 2:
    case 3:
    case 4:
    case 5:
        return kind;
    default:
        return 0;
    }
}

// Gives the angle a star is drawn at, which differs from its flight angle: stars heading to larger
// x lean 8192, those heading to smaller x lean 57344. In a group of eight the four straight
// directions stay at 0.
int _tilt(const FLYHEARTA& r, int slot)
{
    const int p = slot - r.groupStart;
    switch (r.kind) {
    case 0:
    case 8:
        if (p == 1 || p == 3)
            return 8192;
        if (p == 5 || p == 7)
            return 57344;
        return 0;
    case 2:
        // Uses the slot's parity, not its place in the group, to match the angle UpdateGameStarA
        // gives kind 2.
        return (slot & 1) ? 57344 : 8192;
    case 3:
        return p == 0 ? 8192 : p == 1 ? 0 : 57344;
    case 4:
        return p == 1 ? 8192 : p == 3 ? 57344 : 0;
    case 5:
        return p == 0 ? 0 : (p == 1 || p == 2) ? 8192 : 57344;
    case 1:
    case 6:
    case 7:
        return (r.fiveIndex >= 0 && r.fiveIndex < 5) ? m_angle_rot[r.fiveIndex] : 0;
    default:
        return 0;
    }
}

// A slot that still has a trunk keeps it, so a relaunch into a busy slot goes on with the running
// effect. With no package the trunk is started without data.
void _startTrunk(AckTrunk** trunk, CAvpVizovezo* package)
{
    if (*trunk != nullptr)
        return;
    CTrunk* t = new CTrunk(1.0f);
    *trunk = t;
    if (package != nullptr)
        t->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    else
        t->Start(nullptr, 0, nullptr, nullptr, nullptr);
}

// Drawing also advances the effect by one frame step, so a second call in the same frame would
// play it at double speed. The matrix is set before ServerExec so that the step already runs at
// the new position.
void _drawTrunk(AckTrunk* trunk, const KfVectorNNGL& pos, int tilt, bool rotate)
{
    KfMatrixNNGL m;
    CsTranslation(&m, pos.x, pos.y, pos.z);
    if (rotate)
        KfRotateMatrixZ(&m, &m, tilt);
    AcrSetTrunkMatrix(trunk, &m);
    trunk->ServerExec(FrameRateMgr_GetScale());
    AcrSelectEffectLight();
    HyVuzuraraDraw(trunk);
}

}  // namespace

// Every slot idle with its trunks deleted, the next slots and single-star
// indices 0, the packages deleted and the stars hidden.
void GameUI_TakeDownStars(CGameUI* ui)
{
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
            _setIdle(&ui->starRecord[side][s]);
            GameUI_Free(ui->starTrunk[side][s]);
            GameUI_Free(ui->starTrunkSecond[side][s]);
        }
        ui->starNext[side] = 0;
        ui->starFiveIndex[side] = 0;
    }
    // The packages go after the loop above has freed every trunk that runs on their data.
    for (CAvpVizovezo*& p : ui->starPackage)
        GameUI_Free(p);
    ui->starShown = 0;
}

// Draws without rotation, but advances the trunk just as the stars' own drawing does.
void GameUI_DrawEffectTrunk(AckTrunk* trunk, const KfVectorNNGL& pos) { _drawTrunk(trunk, pos, 0, false); }

// Casts a ray from the camera through the layout point and puts the result on a sphere. The output
// is first set to the origin, which is what the caller gets when the screen or camera is missing
// or a divisor is 0.
void GameUI_LayoutToSpace(float lx, float ly, KfVectorNNGL* out)
{
    out->x = out->y = out->z = 0.0f;
    out->w = 1.0f;
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(5) : nullptr;
    HyScreen* layer = env != nullptr ? env->m_screen : nullptr;
    HyScreen* screen = g_CamMgr != nullptr ? g_CamMgr->GetScreen(5) : nullptr;
    HyCamera* camera = g_CamMgr != nullptr ? g_CamMgr->GetCamera(5) : nullptr;
    if (layer == nullptr || screen == nullptr || camera == nullptr)
        return;
    const float W = layer->GetWidth();
    const float H = layer->GetHeight();
    float cx = 0.0f, cy = 0.0f;
    screen->GetCenter(&cx, &cy);
    const int h = camera->GetNNFovy() / 2;
    const float f = nnGetScreenFocusScale();
    const float th = KfTan(h);
    if (th == 0.0f || f == 0.0f)
        return;
    float px = 0.0f, py = 0.0f;
    CsLayoutToScreen(lx, ly, W, H, &px, &py);
    // The offset from the screen centre in pixels, with y flipped because screen y grows downward.
    // dz is the distance at which a screen of height H fills the field of view, negative as the
    // view looks along -z.
    float dx = px - cx, dy = cy - py, dz = -H / (th * f * 2.0f);
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len > 0.0f) {
        dx /= len;
        dy /= len;
        dz /= len;
    }
    // Scales the radius to the camera's field of view: with a fovy of 8191, h is 4095 and k is
    // 200. A narrower view gives a larger k.
    const float k = KfTan(4095) / th * 200.0f;
    out->x = dx * k;
    out->y = dy * k;
    // Adding k moves the sphere so that the centre of the screen lands on the origin: there dx and
    // dy are 0, dz is -1, and z is -k + k = 0.
    out->z = dz * k + k;
}

bool GameUI_ProjectToLayout(const KfVectorNNGL* position, KfVectorNNGL* out)
{
    HyScreen* screen = g_CamMgr != nullptr ? g_CamMgr->GetScreen(5) : nullptr;
    HyCamera* camera = g_CamMgr != nullptr ? g_CamMgr->GetCamera(5) : nullptr;
    // On false the output is left untouched, so a caller has to give it a default first, as
    // UpdateGameStarA does.
    if (position == nullptr || screen == nullptr || camera == nullptr)
        return false;
    KfMatrixNNGL m;
    GetCameraMatrix(&m);
    KfVectorNNGL p;
    camera->CalculateProjection(&m, position, &p, screen);
    CsScreenToLayout(p.x, p.y, screen->GetWidth(), screen->GetHeight(), &out->x, &out->y);
    out->z = p.z;
    out->w = position->w;
    return true;
}

// ---------------------------------------------------------------------------

void CGameUI::CreateGameStar()
{
    if (_bankLoaded()) {
        heartTargetX[0] = heartTargetX[1] = 0;
        GameUI_TakeDownStars(this);
        for (int i = 0; i < 3; i++)
            starPackage[i] = AvpVizovezo_LoadFromBank(GAMEUI_BANK, kStarPackage[i][0], kStarPackage[i][1], 0);
    }
    starShown = 1;
}

// Swaps both sides to the success star. The records are kept, so a star in flight goes on moving
// but has no trunk to draw until its slot is launched again.
void CGameUI::ReLoadGameStar()
{
    if (_bankLoaded()) {
        // The trunks run on the packages' data: they go first.
        for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
            for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
                GameUI_Free(starTrunk[side][s]);
                starTrunkSecond[side][s] = nullptr;
            }
        for (int i = 0; i < 2; i++) {
            GameUI_Free(starPackage[i]);
            starPackage[i] = AvpVizovezo_LoadFromBank(GAMEUI_BANK, kSuccessStar[0], kSuccessStar[1], 0);
        }
    }
    starShown = 1;
}

// Starts one group for a side. The kind sets the number of stars, their directions and how far the
// side's next slot moves.
void CGameUI::UpdateGameStarA(signed char side, signed char, KfVectorNNGL* position, int, int, int kind,
                              unsigned lock)
{
    // A launch during the lock is dropped, not queued.
    if (starLaunchLock > 0)
        return;
    KfVectorNNGL launch;
    launch.x = launch.y = launch.z = 0.0f;
    launch.w = 1.0f;
    // With no position, or when the projection fails, the group starts at layout point 0, 0.
    if (position != nullptr)
        GameUI_ProjectToLayout(position, &launch);
    starLift = 8.0f / 49.0f;
    starSpeed = 40.0f / 7.0f;
    if (side == 0 || side == 1) {
        const int count = _groupSize(kind);
        // A launch always fits in the side's slots: a group that would pass
        // the last slot starts again at slot 0. A kind outside 0..8 launches
        // nothing and leaves the next slot where it was.
        if (count > 0) {
            int n = starNext[side];
            // Both sums are tested because a kind can move the next slot further than it fills:
            // kind 6 fills one slot but moves six. With two slots left, kind 5 starts again at 0.
            if (n < 0 || n + count > GAMEUI_STAR_NUM || n + kind > GAMEUI_STAR_NUM) {
                n = 0;
                starNext[side] = 0;
            }
            const int groupStart = n;
            CAvpVizovezo* package = starPackage[side];
            for (int s = n; s < n + count; s++) {
                _startTrunk(&starTrunk[side][s], package);
                FLYHEARTA& r = starRecord[side][s];
                r.kind = kind;
                r.flyMode = 1.0f;
                r.speed = starSpeed;
                r.groupStart = groupStart;
                r.screenPos = launch;
                GameUI_LayoutToSpace(launch.x, launch.y, &r.spacePos);
                const int p = s - groupStart;
                switch (kind) {
                case 0:
                case 8:
                    r.angle = float(m_angle[p]);
                    break;
                case 1:
                case 6:
                case 7:
                    r.angle = float(m_angle_five[starFiveIndex[side]]);
                    // Stored in the record because starFiveIndex moves on at the end of this call,
                    // while _tilt needs the index for the whole burst.
                    r.fiveIndex = starFiveIndex[side];
                    break;
                case 2:
                    r.angle = (s & 1) ? 57344.0f : 8192.0f;
                    break;
                case 3:
                    r.angle = float(m_angle3[p]);
                    break;
                case 4:
                    r.angle = float(m_angle4[p]);
                    break;
                // Only kind 5 gets here: _groupSize gives 0 for kinds outside 0..8 and the others
                // have their own case, so p stays within 0..4.
                default:
                    r.angle = float(m_angle5[p]);
                    break;
                }
                // All three timers are set at once, but the wait and the homing do not count until
                // the burst is over.
                r.homeTime = kHomeFrames;
                r.burstTime = kBurstFrames;
                r.homeDelay = kHomeDelay;
                starUsesSecond[side][s] = 0;
                r.lift = starLift;
            }
            // Moves by the kind, not by the count, so kind 0 fills eight slots and leaves the next
            // slot where it was. After the check above the sum is at most GAMEUI_STAR_NUM, and the
            // modulo only turns that value into 0.
            starNext[side] = (starNext[side] + kind) % GAMEUI_STAR_NUM;
        }
        // Every launch for a valid side moves the index on, not just single stars; it runs 0 to 4
        // and starts over.
        const int five = starFiveIndex[side] + 1;
        starFiveIndex[side] = five > 4 ? 0 : five;
    }
    if (lock != 0)
        starLaunchLock = kLaunchLockFrames;
}

// At a frame scale of 1 a star bursts for 35 calls. The wait of 5 begins in the 35th call, homing
// runs from the 40th to the 54th, and the slot turns idle in that last call.
void CGameUI::GameStarMain()
{
    const float dt = FrameRateMgr_GetScale();
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
            FLYHEARTA& r = starRecord[side][s];
            if (r.burstTime >= 1) {
                const int a = int(r.angle);
                const float vx = r.speed * KfSin(a);
                // Speed carries the star along its angle while lift pulls it toward larger y. This
                // line and vx use the speed from before the decrease below.
                r.screenPos.y -= (KfCos(a) * r.speed - r.lift) * dt;
                r.speed -= dt * r.lift;
                // Lift fades to about 0 over the 35 calls. At a scale of 1 the speed loses 18
                // times starLift in all, going from about 5.71 to 2.78.
                r.lift -= starLift / 35.0f;
                r.screenPos.x += vx * dt;
                // The cast drops the fraction, so the count falls by at least one a call: 35 less
                // 0.5 becomes 34.
                r.burstTime = int(float(r.burstTime) - dt);
                GameUI_LayoutToSpace(r.screenPos.x, r.screenPos.y, &r.spacePos);
                starTilt[side][s] = _tilt(r, s);
            }
            if (r.burstTime >= 1)
                continue;
            if (r.homeTime > 0.0f) {
                if (r.homeDelay < 1) {
                    // The remaining distance over the remaining time gives an even speed: 150
                    // units with 15 frames left is 10 a frame, and so is 140 with 14. The last
                    // step at homeTime 1 lands on the target.
                    r.screenPos.x += (float(playerhead[side][0]) - r.screenPos.x) / r.homeTime * dt;
                    r.screenPos.y += (float(playerhead[side][1]) - r.screenPos.y) / r.homeTime * dt;
                    r.homeTime -= dt;
                    GameUI_LayoutToSpace(r.screenPos.x, r.screenPos.y, &r.spacePos);
                }
                r.homeDelay = int(float(r.homeDelay) - dt);
            }
            // Ends the flight and frees the trunk, so the next launch starts a new one. Idle slots
            // pass through here as well and are simply reset to the same values.
            if (r.homeTime <= 0.0f) {
                r.burstTime = GAMEUI_STAR_IDLE;
                r.homeDelay = GAMEUI_STAR_IDLE;
                r.homeTime = float(GAMEUI_STAR_IDLE);
                r.screenPos.x = r.screenPos.y = r.screenPos.z = 0.0f;
                r.spacePos.x = r.spacePos.y = r.spacePos.z = 0.0f;
                if (starTrunk[side][s] != nullptr)
                    GameUI_Free(starTrunk[side][s]);
                else
                    GameUI_Free(starTrunkSecond[side][s]);
            }
        }
    }
}

void CGameUI::GameStarDraw()
{
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
            const FLYHEARTA& r = starRecord[side][s];
            if (_isIdle(r))
                continue;
            AckTrunk* trunk = nullptr;
            // The flag picks which of the slot's two trunks is drawn; any other value draws
            // nothing.
            if (starUsesSecond[side][s] == 0)
                trunk = starTrunk[side][s];
            else if (starUsesSecond[side][s] == 1)
                trunk = starTrunkSecond[side][s];
            // starTilt is only updated during the burst, so a star keeps its last tilt on the way
            // to the player's head.
            if (trunk != nullptr)
                _drawTrunk(trunk, r.spacePos, starTilt[side][s], true);
        }
    }
}

void CGameUI::_MainGameStars()
{
    if (starShown)
        GameStarMain();
}

void CGameUI::_DrawGameStars() { GameStarDraw(); }

// ---------------------------------------------------------------------------
// Stars', life's and time's parts of Init, Clear and Post

void CGameUI::_InitStarLifeTime()
{
    // Sets pointers to null without freeing them, so it may only run before anything is created.
    // Later, _ClearStarLifeTime is the one that releases.
    starLift = 8.0f / 49.0f;
    starSpeed = 40.0f / 7.0f;
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        starNext[side] = 0;
        starFiveIndex[side] = 0;
        for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
            _setIdle(&starRecord[side][s]);
            // Set here because _setIdle leaves the index, the lift and the two positions alone.
            starRecord[side][s].fiveIndex = 0;
            starRecord[side][s].lift = 0.0f;
            starRecord[side][s].screenPos.Init();
            starRecord[side][s].spacePos.Init();
            starTilt[side][s] = 0;
            starUsesSecond[side][s] = 0;
            starTrunk[side][s] = nullptr;
            starTrunkSecond[side][s] = nullptr;
        }
        lifeIconScene[side] = nullptr;
        addLifePackage[side] = nullptr;
        addLifeTrunk[side] = nullptr;
        ADDLIFE& a = addLifeRecord[side];
        a.screenPos.Init();
        a.spacePos.Init();
        a.flyTime = GAMEUI_STAR_IDLE;
        a.holdTime = 0;
        a.stepX = a.stepY = 0.0f;
    }
    for (CAvpVizovezo*& p : starPackage)
        p = nullptr;
    lifeCrops = nullptr;
    timeCrops = timeBonusCrops = countDownCrops = nullptr;
    timeSecondsScene = timeHundredthsScene = timeClockScene = timeWarningScene = timeWarningSecondScene = nullptr;
    timeBonusNumberScene = timeBonusLabelScene = countDownScene = nullptr;
}

void CGameUI::_ClearStarLifeTime()
{
    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        // The trunk goes before the package whose data it plays.
        GameUI_Free(addLifeTrunk[side]);
        GameUI_Free(addLifePackage[side]);
        addLifeRecord[side].flyTime = GAMEUI_STAR_IDLE;
        addLifeRecord[side].screenPos.Init();
        addLifeRecord[side].spacePos.Init();
    }
    GameUI_TakeDownStars(this);
    addLifeShown = 0;
    DestroyLife();
    lifeShown = 0;
    DestroyTime();
    DestroyTimeBonus();
    DestroyCountDown();
}

void CGameUI::_PostStarLife()
{
    if (starShown)
        for (int side = 0; side < GAMEUI_SIDE_NUM; side++)
            for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
                // Both trunks of a slot get their post step if they exist, whatever starUsesSecond
                // says and whether or not the record is idle.
                if (starTrunk[side][s] != nullptr)
                    starTrunk[side][s]->ServerPostExec();
                if (starTrunkSecond[side][s] != nullptr)
                    starTrunkSecond[side][s]->ServerPostExec();
            }
    if (addLifeShown)
        for (AckTrunk* t : addLifeTrunk)
            if (t != nullptr)
                t->ServerPostExec();
}
