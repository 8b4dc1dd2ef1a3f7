/*
 * Runs thrown bombs from creation to blast. The manager hands a free slot to a new sub-weapon,
 * which queues one attack request pointing at its own swept segment and then advances by phase: 0
 * flying, 2 held by the boss, 1 exploded. Flight is computed in camera space or in the world; the
 * change to world flight goes one way and happens on a bounce, a deflection, a camera turn or the
 * loss of the camera. Explode moves phase 0 or 2 to phase 1, where the fuse is reused as the time
 * left for the effect, and Kill then frees the slot. Timers and motion advance by the frame-rate
 * scale, and Main and Post stand still while the game is paused.
 */
#include "game/players/sub_weapon.h"

#include <algorithm>
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/io/gun_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "utility/vuzurara/ack_trunk.h"

const SwHit SwHitTable[SW_MATERIALS] = {
    {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.70f, 0.62f, 0},
    {0.0f, 0.30f, 0},  {1.65f, 0.55f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0},
    {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0}, {1.85f, 0.65f, 0},
    {1.85f, 0.65f, 0},
};

const SubWeaponGameLinks SubWeaponGameReal = {St1BossAI_EatsSubweapon, St1BossAI_NodePos};
const SubWeaponGameLinks* SubWeaponGame = &SubWeaponGameReal;
CSubWeaponMgr* pSubWeaponMgr = nullptr;
// Serial number given to each sub-weapon; Explode uses it to find its own request in the attack
// queue.
int32_t CSubWeapon::s_iID = 0;

namespace {

void _lightScene(int scene)
{
    if (pLightMgr)
        pLightMgr->SetLightScene(scene);
}

}  // namespace

namespace {

const float GRAVITY_Y = -0.027222222f;
// The times below are in units of the frame-rate scale: 90 lasts 90 frames at scale 1 and 180
// frames at scale 0.5.
const float ARM_TIME = 20.0f;
const float FUSE = 90.0f;
const float FUSE_SHORT = 20.0f;
const float CATCH_FUSE = 50.0f;
const float CATCH_DELAY = 25.0f;
const float BOUNCE_COOLDOWN = 3.0f;
const float EXPLOSION_RADIUS = 20.0f;
const float SWEEP_RADIUS = 0.5f;
const float SHADOW_RANGE = 30.0f;
const int STICKY_MATERIAL = 5;
const eColOrder SW_COLLI_ORDER = eColOrder(9);

KfVectorNNGL _add(const KfVectorNNGL& a, const KfVectorNNGL& b) { return KfVectorPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
KfVectorNNGL _sub(const KfVectorNNGL& a, const KfVectorNNGL& b) { return KfVectorPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
KfVectorNNGL _scale(const KfVectorNNGL& a, float s) { return KfVectorPoint(a.x * s, a.y * s, a.z * s); }
float _dot(const KfVectorNNGL& a, const KfVectorNNGL& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float _length(const KfVectorNNGL& a) { return std::sqrt(_dot(a, a)); }

// Normalises a copy and sets w back to 1, so the result has the same form as the vectors from
// KfVectorPoint.
KfVectorNNGL _unit(const KfVectorNNGL& a)
{
    KfVectorNNGL v = KfVectorPoint(a.x, a.y, a.z);
    KfNormalizeVector(&v, &v);
    v.w = 1.0f;
    return v;
}

// The inverse of the view matrix's rotation: camera space into the world.
KfMatrixNNGL _invRotation(const KfMatrixNNGL& view)
{
    KfMatrixNNGL m = view;
    KfUnitMatrixTranslation(&m);
    nnInvertMatrix(&m, &m);
    return m;
}

KfVectorNNGL _rotate(const KfMatrixNNGL& m, const KfVectorNNGL& v)
{
    KfVectorNNGL out;
    KfVectorNNGL in = KfVectorPoint(v.x, v.y, v.z);
    KfCalcPoint(&out, &m, &in);
    out.w = 1.0f;
    return out;
}

// The camera's current viewing direction; 0 without a camera.
int _viewDirection(KfVectorNNGL* out)
{
    KfVectorNNGL p, t;
    if (!pCamCtrlMgr || !pCamCtrlMgr->GetCamPosition(&p) || !pCamCtrlMgr->GetCamTarget(&t))
        return 0;
    *out = _unit(_sub(t, p));
    return 1;
}

// Null when the bank is not loaded or holds too few objects; Draw then skips that model or shadow,
// while the flight goes on without it.
HyObject3D* _bankObject(int index)
{
    if (!DataMgr_IsLoadDataBank(SW_MODEL_BANK) || CDataManager::GetObject3DNum(SW_MODEL_BANK) <= index)
        return nullptr;
    return DataMgr_GetObject3D(SW_MODEL_BANK, index);
}

}  // namespace

// ---------------------------------------------------------------------------
// Manager

CSubWeaponMgr::CSubWeaponMgr(MlTask* parent) : MlTask(parent), disabled(1)
{
    for (CSubWeapon*& s : slots)
        s = nullptr;
    pSubWeaponMgr = this;
}

CSubWeaponMgr::~CSubWeaponMgr()
{
    // The sub-weapons are children and go with the manager; their slots must
    // not be written after the manager is gone.
    for (CSubWeapon*& s : slots) {
        if (s)
            s->slot = nullptr;
        s = nullptr;
    }
    if (pSubWeaponMgr == this)
        pSubWeaponMgr = nullptr;
}

CSubWeaponMgr* new_SubWeaponMgr(MlTask* parent) { return new CSubWeaponMgr(parent); }

void CSubWeaponMgr::Init()
{
    // Kill empties the slot through the sub-weapon's back pointer while this loop runs; that works
    // because s is a copy of the pointer and the array itself does not change size.
    for (CSubWeapon* s : slots)
        if (s)
            s->Kill();
    if (g_pCAttackColliMgr)
        g_pCAttackColliMgr->DestroyAttackList();
}

void SWMgr_Init()
{
    if (pSubWeaponMgr)
        pSubWeaponMgr->Init();
}

int CSubWeaponMgr::CreateSubWeapon(int player, const KfVectorNNGL* pos, const KfVectorNNGL* velocity,
                                   unsigned straight)
{
    if (disabled || !pos || !velocity)
        return 0;
    for (CSubWeapon*& s : slots) {
        if (s)
            continue;
        // The sub-weapon keeps the address of this slot and clears it in _release, so the slot
        // array must stay in place for as long as the sub-weapon can reach it.
        s = new CSubWeapon(this, &s, player, pos, velocity, straight);
        return 1;
    }
    return 0;
}

int SWMgr_CreateSubWeapon(int player, KfVectorNNGL* pos, KfVectorNNGL* velocity, unsigned straight)
{
    return pSubWeaponMgr ? pSubWeaponMgr->CreateSubWeapon(player, pos, velocity, straight) : 0;
}

// The answer is 1 for a single unpaused frame: Explode sets explodeMark, the next Main turns it
// into exploded, and the Main after that clears exploded again. The slot stays occupied
// throughout, so pos is still valid.
int CSubWeaponMgr::GetExplodeFlag(int i, KfVectorNNGL* pos)
{
    if (i < 0 || i >= SW_SLOTS || !slots[i] || !slots[i]->exploded)
        return 0;
    if (pos)
        *pos = slots[i]->pos;
    return 1;
}

// ---------------------------------------------------------------------------
// Sub-weapon

int CSubWeapon::CameraFrame(KfVectorNNGL* camPos, KfMatrixNNGL* view)
{
    if (!pCamCtrlMgr || !pCamCtrlMgr->currentCamera || !pCamCtrlMgr->GetCamPosition(camPos))
        return 0;
    pCamCtrlMgr->currentCamera->GetMatrix(view);
    return 1;
}

// Sets the whole state, decides at once whether the boss catches the throw, places the bomb and
// queues its attack request. The base class receives the addresses of placement and model, so both
// must stay members of this object.
CSubWeapon::CSubWeapon(MlTask* parent, CSubWeapon** s, int who, const KfVectorNNGL* start,
                       const KfVectorNNGL* v, unsigned straight)
    : MlTask(parent),
      CCharaCollision(nullptr, nullptr, nullptr, &placement, nullptr, &model, COLLI_KIND_SUBWEAPON, nullptr),
      slot(s),
      thrower(who)
{
    model = _bankObject(2);
    shadowModel = _bankObject(0);
    phase = 0;
    explodeMark = exploded = 0;
    shadowOn = 0;
    shadowStrength = 0.0f;
    shadowPos = KfVectorPoint(0, 0, 0);
    catchDelay = catchTimer = 0.0f;
    catchStart = KfVectorPoint(0, 0, 0);
    riding = 0;
    KfUnitMatrix(&rideMatrix);
    bouncePending = 0;
    lastMaterial = 0;
    bounceNormal = KfVectorPoint(0, 1, 0);
    explosionCentre = KfVectorPoint(0, 0, 0);
    explosionRadius = 0.0f;

    // The gun's horizontal input is scaled by 255, so 51 becomes 0.2; without a gun manager or for
    // another player number it is 0.
    const float gunX = pGunMgr && (who == 0 || who == 1) ? float(pGunMgr->input[who].x) / 255.0f : 0.0f;
    // The catch is settled here, not during the flight: a caught bomb starts in phase 2, so Move
    // returns early for it and Main carries it to the boss.
    if (SubWeaponGame->bossEatsSubweapon(gunX, who)) {
        phase = 2;
        disabled = 1;
        catchStart = *start;
        catchDelay = CATCH_DELAY;
        catchTimer = CATCH_FUSE;
    }

    pos = prevPos = KfVectorPoint(start->x, start->y, start->z);
    KfVectorNNGL eye;
    KfMatrixNNGL view;
    // Without a camera there is no camera space to fly in: the flight is
    // in the world from the start.
    world = straight || !CameraFrame(&eye, &view) ? 1 : 0;
    camPos = pos;
    if (!world)
        KfCalcPoint(&camPos, &view, &pos);

    velocity = KfVectorPoint(v->x, v->y, v->z);
    gravity = KfVectorPoint(0.0f, GRAVITY_Y, 0.0f);
    rotation[0] = rotation[1] = rotation[2] = 0;
    _newSpin();

    if (world) {
        // The bomb starts two velocity steps ahead of the throw point, while prevPos stays at the
        // throw point, so the first segment covers that gap.
        pos = _add(pos, _scale(velocity, 2.0f));
    } else {
        camPos = _add(camPos, _scale(velocity, 2.0f));
        pos = _add(eye, _rotate(_invRotation(view), camPos));
    }
    KfUnitMatrix(&placement);
    KfSetMatrixTranslation(&placement, &pos);

    effectOn = 0;
    effect = nullptr;
    armTimer = ARM_TIME;
    fuse = FUSE;
    bounceCooldown = 0.0f;
    reflected = stuck = 0;
    hitsLeft = 3;
    id = s_iID++;
    segment.first = pos;
    segment.second = prevPos;
    // Queued once for the whole flight. The request holds the address of segment, so Main and
    // ReflectSub only rewrite the segment and need not queue again.
    request = CAttackRequest::SubWeapon(thrower, &segment, this, id);
    if (g_pCAttackColliMgr)
        g_pCAttackColliMgr->ReqAttack(&request);
    if (!_viewDirection(&camDir))
        camDir = KfVectorPoint(0, 0, -1);
}

CSubWeapon::~CSubWeapon()
{
    // The queue must not keep a reference to this sub-weapon or its segment.
    if (g_pCAttackColliMgr) {
        for (std::vector<CAttackRequest>* q : {&g_pCAttackColliMgr->m_Requests, &g_pCAttackColliMgr->m_AfterLoop}) {
            q->erase(std::remove_if(q->begin(), q->end(),
                                    [this](const CAttackRequest& r) {
                                        return r.type == ATKTYPE_SUBWEAPON && r.Weapon() == this;
                                    }),
                     q->end());
        }
    }
    _release();
}

// Can run twice, from Kill and again from the destructor: slot and effect are null after the first
// run. The slot is cleared only if it still holds this object.
void CSubWeapon::_release()
{
    if (slot && *slot == this)
        *slot = nullptr;
    slot = nullptr;
    delete effect;
    effect = nullptr;
}

// Frees the slot and the effect before the task's own Kill, so a new bomb can take the slot
// without waiting for the destructor.
void CSubWeapon::Kill()
{
    _release();
    MlTask::Kill();
}

void CSubWeapon::_newSpin()
{
    // Taking the random value from 2048 allows positive and negative spin, so each axis can turn
    // either way.
    for (int32_t& s : spin)
        s = 2048 - int32_t(KfRandomI(4096));
}

// Turns the camera-space velocity into a world velocity, so that it can be combined with world
// normals. Without a camera the numbers are kept as they are. No path sets world back to 0, and
// camPos is not used after this.
void CSubWeapon::_toWorldFlight()
{
    if (world)
        return;
    KfVectorNNGL eye;
    KfMatrixNNGL view;
    if (CameraFrame(&eye, &view))
        velocity = _rotate(_invRotation(view), velocity);
    world = 1;
}

void CSubWeapon::Main()
{
    if (g_CPauseMgr.paused)
        return;
    const float dt = FrameRateMgr_GetScale();
    if (phase == 0) {
        Move();
        armTimer = std::max(0.0f, armTimer - dt);
        fuse -= dt;
        if (fuse <= 0.0f) {
            Explode();
            // From here the fuse no longer counts down to the blast but to Kill, giving the effect
            // 90 units to play.
            fuse = FUSE;
        }
    } else if (phase == 1) {
        exploded = explodeMark ? 1 : 0;
        explodeMark = 0;
        fuse -= dt;
        if (fuse <= 0.0f) {
            // Must return at once: Kill has deleted the effect, and the code below would start a
            // new one for a finished sub-weapon.
            Kill();
            return;
        }
    } else if (phase == 2) {
        KfVectorNNGL node = KfVectorPoint(0, 0, 0);
        SubWeaponGame->bossNodePos(SW_BOSS_MOUTH_NODE, &node);
        if (catchDelay > 0.0f) {
            catchDelay = std::max(0.0f, catchDelay - dt);
            // t falls from 1 to 0 over 25 units, so the bomb moves in a straight line from the
            // throw point to the boss's node, even if the node moves. With 10 units left t is 0.4,
            // and 60% of the way is done.
            const float t = catchDelay / CATCH_DELAY;
            pos = _add(node, _scale(_sub(catchStart, node), t));
        } else {
            catchTimer -= dt;
            // Counts only after arrival, so a caught bomb explodes about 75 units after the throw:
            // 25 travelling and 50 held.
            if (catchTimer <= 0.0f) {
                Explode();
                fuse = CATCH_FUSE;
            }
            pos = node;
        }
    }
    if (phase == 0 || phase == 2)
        _shadow();
    else
        shadowOn = 0;
    // Asked for again each frame until it succeeds, and normally obtained well before the blast.
    // It is neither advanced nor drawn until Explode sets effectOn.
    if (!effect)
        effect = Player_StartEffect(10);
    if (effectOn && effect) {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfSetMatrixTranslation(&m, &pos);
        AcrSetLayerUnit(SW_LAYER);
        AcrSetTrunkMatrix(effect, &m);
        effect->ServerExec(dt);
    }
    segment.first = pos;
    segment.second = prevPos;
}

// Looks for ground up to 100 units straight below, but shows a shadow only within 30. Strength is
// 1 minus height / 30: at 7.5 above the shadow plane it is 0.75, and at 30 it reaches 0.
void CSubWeapon::_shadow()
{
    shadowOn = 0;
    IzCollisionLine line;
    line.pos = pos;
    line.vec = KfVectorPoint(0.0f, -100.0f, 0.0f);
    if (!CBgColliMgr::CheckCollision(&line, 0, SW_COLLI_ORDER, 0))
        return;
    // The plane lies 0.1 above the hit point, which keeps the shadow from coinciding with the
    // ground surface.
    const float g = sPosInter.y + 0.1f;
    const float above = pos.y - g;
    if (above > 0.0f && above <= SHADOW_RANGE) {
        shadowOn = 1;
        shadowPos = KfVectorPoint(pos.x, g, pos.z);
        shadowStrength = (SHADOW_RANGE + g - pos.y) / SHADOW_RANGE;
    }
}

// One flight step: gravity, movement, a sweep against the background, the bounce, spin, and last
// the check for leaving camera space. Velocity is updated before position, and in camera space
// gravity pulls along the camera's vertical axis.
void CSubWeapon::Move()
{
    if (phase != 0)
        return;
    const float dt = FrameRateMgr_GetScale();
    prevPos = pos;
    velocity = _add(velocity, _scale(gravity, dt));
    KfVectorNNGL eye = KfVectorPoint(0, 0, 0);
    KfMatrixNNGL view;
    if (!world && !CameraFrame(&eye, &view))
        _toWorldFlight();
    if (world) {
        pos = _add(pos, _scale(velocity, dt));
    } else {
        camPos = _add(camPos, _scale(velocity, dt));
        pos = _add(eye, _rotate(_invRotation(view), camPos));
    }

    IzCollisionSphere sphere;
    sphere.center = pos;
    sphere.radius = SWEEP_RADIUS;
    // The sweep gets a copy, so prevPos stays intact for stepping back on a bounce.
    KfVectorNNGL from = prevPos;
    // Both sides: a face approached from its front must stop the sphere at
    // its radius, not only once its centre has passed through.
    if (CBgColliMgr::CheckCollision(&sphere, &from, 1, nullptr, SW_COLLI_ORDER, 0)) {
        bounceNormal = _unit(sColNorm);
        bouncePending = 1;
        const int m = int(sMaterialBG);
        // A material outside the table bounces as material 0.
        lastMaterial = m >= 0 && m < SW_MATERIALS ? m : 0;
        // Only the first contact with the sticky material is handled as a bounce. Later ones are
        // ignored, so the bomb sinks on through it at reduced speed.
        if (stuck && lastMaterial == STICKY_MATERIAL)
            bouncePending = 0;
    }

    if (!bouncePending) {
        bounceCooldown = std::max(0.0f, bounceCooldown - dt);
    } else {
        // Steps back to the last position before the contact, then goes to world flight first,
        // because the normal is in world space and the velocity must be too.
        pos = prevPos;
        _toWorldFlight();
        const SwHit& hit = SwHitTable[lastMaterial];
        if (lastMaterial == STICKY_MATERIAL) {
            // Only ever shortens the fuse: 70 left becomes 20, but 12 left stays 12.
            fuse = std::min(fuse, FUSE_SHORT);
            stuck = 1;
        }
        const KfVectorNNGL i = _scale(velocity, -1.0f);
        const KfVectorNNGL& n = bounceNormal;
        const float m = _dot(n, i);
        // The cooldown is set to 3 at each bounce and falls only in frames without one, so a full
        // bounce with new spin and sound needs about 2 units of free flight since the last. Closer
        // contacts take the softer branch, where 1.85 becomes 1.3875 and the spin drops to 80%.
        // This lets a bomb settle without rattling.
        if (bounceCooldown <= 1.0f) {
            velocity = _sub(_scale(n, hit.reflect * m), i);
            _newSpin();
            if (hit.se != -1)
                SoundMgr_SePlay(hit.se, 1.0f);
        } else {
            velocity = _sub(_scale(n, 0.75f * hit.reflect * m), i);
            for (int32_t& s : spin)
                s = int32_t(float(s) * 0.8f);
        }
        velocity = _scale(velocity, hit.damping);
        bounceCooldown = BOUNCE_COOLDOWN;
        bouncePending = 0;
    }

    for (int k = 0; k < 3; k++)
        rotation[k] += int32_t(float(spin[k]) * dt);

    if (!world) {
        KfVectorNNGL f;
        if (_viewDirection(&f)) {
            // A turn of more than about 1.8 degrees since the last frame releases the bomb from
            // the camera once it is at least 20 units away; otherwise a distant bomb would swing
            // sideways with the view.
            if (_dot(f, camDir) < 0.9995f && _length(_sub(pos, eye)) >= 20.0f) {
                world = 1;
                // The world velocity is taken from the distance actually covered this frame, so
                // the path continues smoothly and includes the camera's own motion. A scale of 0
                // would divide by zero, hence the test.
                if (dt > 0.0f)
                    velocity = _scale(_sub(pos, prevPos), 1.0f / dt);
            }
            camDir = f;
        }
    }
}

// Callers set the fuse for the effect's duration, since this method leaves it alone. A bomb held
// by the boss gets no sphere attack and no explosion centre, but still has sound, message and
// effect.
void CSubWeapon::Explode()
{
    if (phase != 2) {
        explosionCentre = pos;
        explosionRadius = EXPLOSION_RADIUS;
        if (g_pCAttackColliMgr) {
            const CAttackRequest r = CAttackRequest::Sphere(thrower, pos, EXPLOSION_RADIUS, 1);
            g_pCAttackColliMgr->ReqAttackAfterLoop(&r);
        }
    }
    if (g_pCAttackColliMgr) {
        // Ends the flight's own request by marking it done instead of erasing it, so the vector
        // keeps its size and a loop over it stays valid.
        for (CAttackRequest& r : g_pCAttackColliMgr->m_Requests)
            if (r.type == ATKTYPE_SUBWEAPON && r.player == thrower && r.u.i[2] == id)
                r.done = 1;
    }
    disabled = 1;
    SoundMgr_SePlay(0, 1.0f);
    if (pPlayerMgr)
        pPlayerMgr->SendMessage(thrower, 7, 0, 0);
    phase = 1;
    explodeMark = 1;
    effectOn = 1;
}

// Reacts only in flight. Shots during the first 20 units are ignored and do not count; after that
// the third hit explodes the bomb.
void CSubWeapon::ColliHitMsg(HitMsgParam* msg)
{
    if (!msg || phase != 0)
        return;
    if (msg->kind == HITMSG_SHOT) {
        if (armTimer > 0.0f)
            return;
        hitsLeft -= 1;
        if (hitsLeft == 0) {
            Explode();
            fuse = FUSE;
        }
    } else if (msg->kind == HITMSG_SUBWEAPON) {
        const KfVectorNNGL n = msg->GetVector();
        ReflectSub(&n);
    }
}

// Works once per bomb. The normal is flattened so the push is horizontal. With velocity -0.4 along
// z and a normal of +z, 1.2 * 0.4 - 0.4 gives 0.08, halved to 0.04; anything faster than 0.05 is
// cut to that length.
void CSubWeapon::ReflectSub(const KfVectorNNGL* normal)
{
    if (reflected || !normal)
        return;
    pos = prevPos;
    _toWorldFlight();
    const KfVectorNNGL n = _unit(KfVectorPoint(normal->x, 0.0f, normal->z));
    const KfVectorNNGL i = _scale(velocity, -1.0f);
    const float m = _dot(n, i);
    velocity = _sub(_scale(n, 1.2f * m), i);
    _newSpin();
    velocity = _scale(velocity, 0.5f);
    const float l = _length(velocity);
    if (l > 0.05f)
        velocity = _scale(velocity, 0.05f / l);
    fuse = std::min(fuse, FUSE_SHORT);
    reflected = 1;
    // The queued request reads this segment, so it is refreshed here instead of keeping the old
    // path until the next Main.
    segment.first = pos;
    segment.second = prevPos;
}

void CSubWeapon::Post()
{
    if (!g_CPauseMgr.paused && effectOn && effect)
        effect->ServerPostExec();
}

void CSubWeapon::Draw()
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(SW_LAYER) : nullptr;
    if (env == nullptr)
        return;
    if ((phase == 0 || phase == 2) && model) {
        // placement is the matrix whose address the base class received, and after the constructor
        // it is rebuilt only here, with the current position and rotation.
        KfUnitMatrix(&placement);
        KfSetMatrixTranslation(&placement, &pos);
        KfRotateTargetMatrixXYZ(&placement, rotation[0], rotation[1], rotation[2]);
        env->SetCurrentMatrix(&placement);
        _lightScene(SW_LIGHT_SCENE_MODEL);
        model->Draw();
    }
    if (shadowOn && shadowModel) {
        // The shadow blends by its strength; the layer's attributes are put
        // back for the draws that follow.
        env->PushAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute()) {
            a->m_control |= HY_ATTR_BLEND | HY_ATTR_ALPHA;
            a->m_alpha = shadowStrength;
        }
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfSetMatrixTranslation(&m, &shadowPos);
        // Elements 0 and 10 scale x and z, so the shadow shrinks as it fades: strength 0.75 gives
        // a scale of 0.15 on both axes.
        m.m[0] *= 0.2f * shadowStrength;
        m.m[10] *= 0.2f * shadowStrength;
        env->SetCurrentMatrix(&m);
        _lightScene(SW_LIGHT_SCENE_MODEL);
        shadowModel->Draw();
        env->PopAttribute();
    }
    if (effectOn && effect) {
        // The unit matrix is enough because Main has already put the position into the effect's
        // trunk matrix; using it here as well would apply the offset twice.
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        env->SetCurrentMatrix(&unit);
        _lightScene(SW_LIGHT_SCENE_EFFECT);
        _lightScene(ACR_TASK_LIGHT_SCENE);
        HyVuzuraraDraw(effect);
    }
}
