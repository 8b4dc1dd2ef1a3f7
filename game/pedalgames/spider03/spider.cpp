/*
 * Moves spiders along linked path points and draws them, with a state that runs from alive through
 * dying to dead. While alive, the update runs the sub-state (creep, hop or run away), then picks
 * the model for the current animation frame. A stamp sets the stamped flag and the dying state
 * from outside; the drawing code then starts one splash effect in place of the model while the
 * timer counts towards dead. Needle spiders reuse the same movement but show a looping-in-place
 * effect trunk that is created at their first drawing. Effect packages and trunks belong to the
 * spider that loaded them.
 */
#include "game/pedalgames/spider03/spider.h"

#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "model/Math/Math/nnmath.h"

// Indexed by kind, as speed then size. The manager recognises what was stamped by comparing sizes,
// so a changed size here must be matched in its hit and score tests.
const SpiderTypeInfo spider_type_info[SPIDER_TYPE_NUM] = {
    {0.2f, 0.5f}, {0.2f, 0.9f}, {0.2f, 1.3f}, {0.2f, 0.5f}, {0.2f, 0.6f}, {0.2f, 0.7f}, {0.2f, 1.1f},
};

// The end mark sits at index 60 and is not reached by the frame lookup, which takes the index
// modulo 60.
const int g_Spider_ModelTbl[SPIDER_ANIM_FRAMES + 1] = {
    73,  95,  117, 139, 161, 183, 187, 189, 191, 74,  76,  78,  80,  82,  84,  86,  88,  90,  92,  96,  98,
    100, 102, 104, 106, 108, 110, 112, 114, 118, 120, 122, 124, 126, 128, 130, 132, 134, 136, 140, 142,
    144, 146, 148, 150, 152, 154, 156, 158, 162, 164, 166, 168, 170, 172, 174, 176, 178, 180, 184, -1,
};
const int g_Spider_ModelGoldenTbl[SPIDER_ANIM_FRAMES + 1] = {
    94,  116, 138, 160, 182, 186, 188, 190, 192, 75,  77,  79,  81,  83,  85,  87,  89,  91,  93,  97,  99,
    101, 103, 105, 107, 109, 111, 113, 115, 119, 121, 123, 125, 127, 129, 131, 133, 135, 137, 141, 143,
    145, 147, 149, 151, 153, 155, 157, 159, 163, 165, 167, 169, 171, 173, 175, 177, 179, 181, 185, -1,
};
const int g_Spider_ModelLife[SPIDER_ANIM_FRAMES + 1] = {
    13, 24, 35, 46, 57, 68, 70, 71, 72, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26,
    27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 69, -1,
};

namespace {

// Bank items of the effect packages (package, resources).
constexpr int kSmallSplash[2] = {16, 36};
constexpr int kLargeSplash[2] = {17, 37};
constexpr int kNeedle[2] = {19, 39};
constexpr int kLightScene = 4;

float scale()
{
    return FrameRateMgr_GetScale();
}

// The fraction is dropped on every call, so 10 advanced by 1.5 gives 11, not 11.5.
uint32_t advance(uint32_t counter, float s)
{
    return static_cast<uint32_t>(static_cast<float>(counter) + s);
}

// Works in place. A zero vector stays zero instead of being divided by zero, so callers may pass
// two equal points' difference.
void normalise(KfVectorNNGL& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0.0f) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
}

HyEnv* layer5()
{
    return g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
}

// The current attribute after a copy on write; null without a layer.
HyAttribute* attr(HyEnv* env)
{
    if (!env)
        return nullptr;
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

// Translation to (x, y, z), then the turn about y, then the uniform scale.
void placement(KfMatrixNNGL* m, float x, float y, float z, int yaw, float size)
{
    KfUnitMatrix(m);
    KfVectorNNGL t;
    t.Set(x, y, z);
    t.w = 1.0f;
    KfSetMatrixTranslation(m, &t);
    KfRotateMatrixY(m, m, yaw);
    nnScaleMatrix(m, m, size, size, size);
}

void deleteTrunk(AckTrunk*& trunk)
{
    // The pointer is passed by reference and cleared, so a later delete of the same slot does
    // nothing.
    delete trunk;
    trunk = nullptr;
}

// A new trunk placed by `m`, started with the package's data (nothing to
// play without a package).
AckTrunk* startTrunk(CAvpVizovezo* package, const KfMatrixNNGL& m)
{
    // The caller owns the trunk and gets one even when the package is not loaded; it then just has
    // nothing started in it.
    CTrunk* trunk = new CTrunk(1.0f);
    AcrSetTrunkMatrix(trunk, &m);
    if (package && package->IsLoaded())
        trunk->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    return trunk;
}

void drawTrunk(AckTrunk* trunk)
{
    AcrSelectEffectLight();
    HyVuzuraraDraw(trunk);
}

}  // namespace

// Measures the angle from the -x axis, with 65536 units to a full turn: heading -x gives 0, +z
// gives 16384, +x gives 32768 and -z gives 49152.
int Spider_HeadingYaw(const KfVectorNNGL& direction)
{
    KfVectorNNGL u = direction;
    normalise(u);
    const float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // The arc cosine alone covers half a turn, so the sign of z selects which half the heading
    // lies in.
    if (u.z > 0.0f)
        return KfArcCos(-u.x / len);
    if (u.z < 0.0f)
        return 65536 - KfArcCos(-u.x / len);
    if (u.x < 0.0f)
        return 0;
    if (u.x > 0.0f)
        return 32768;
    // Reached by a zero heading, which has no angle of its own.
    return 0;
}

// ---------------------------------------------------------------------------
// CSpider

CSpider::CSpider()
    : type(SPIDER_SMALL),
      state(SPIDER_STATE_ALIVE),
      subState(SPIDER_SUB_CREEP),
      highlight(0),
      stamped(0),
      speed(0.0f),
      size(1.0f),
      alpha(1.0f),
      timer(0),
      jumpSpeed(0.0f),
      jumpLaunchSpeed(0.0f),
      model(nullptr),
      effectId(SPIDER_EFFECT_ID_BASE),
      deathEffectPending(1),
      animFrame(0),
      drawGate(nullptr),
      landed(0),
      smallSplash(nullptr),
      smallSplashTrunk(nullptr),
      largeSplash(nullptr),
      largeSplashTrunk(nullptr)
{
    position.Set(0.0f, 0.0f, 0.0f);
    position.w = 1.0f;
    direction.Set(1.0f, 0.0f, 0.0f);
    direction.w = 0.0f;
    // Runs last because Init deletes whatever the splash pointers hold; they must already be null
    // from the initialiser list.
    Init();
}

CSpider::~CSpider()
{
    Clear();
    target = SharedPointer<CPathPoint>();
}

// Resets the life cycle and reloads the effects, but leaves kind, speed, size, position, direction
// and target as they were.
void CSpider::Init()
{
    highlight = 0;
    stamped = 0;
    landed = 0;
    jumpSpeed = 0.0f;
    jumpLaunchSpeed = 0.0f;
    deathEffectPending = 1;
    // A second Init must not leak the packages of the first.
    deleteTrunk(smallSplashTrunk);
    // Trunks play from their package's data, so they are deleted before the packages.
    deleteTrunk(largeSplashTrunk);
    delete smallSplash;
    delete largeSplash;
    smallSplash = AvpVizovezo_LoadFromBank(SPIDER_BANK, kSmallSplash[0], kSmallSplash[1], 0);
    largeSplash = AvpVizovezo_LoadFromBank(SPIDER_BANK, kLargeSplash[0], kLargeSplash[1], 0);
    // At most 128 effect players run at once, so a free id is always found.
    effectId = SPIDER_EFFECT_ID_BASE;
    while (PedalEffectAlive(effectId))
        effectId++;
    state = SPIDER_STATE_ALIVE;
    subState = SPIDER_SUB_CREEP;
    timer = 0;
    animFrame = 0;
    drawGate = PedalGetObject3D(SPIDER_GATE_BANK, 0);
    alpha = 1.0f;
}

void CSpider::SetTarget(SharedPointer<CPathPoint>& point)
{
    target = point;
}

// Called from each full creep step and again from Main, so at scale 1 a creeping spider advances
// two animation frames per update.
void CSpider::_advanceAnim()
{
    animFrame = advance(animFrame, scale());
    if (animFrame >= SPIDER_ANIM_FRAMES)
        animFrame = 0;
}

void CSpider::Main()
{
    const float s = scale();
    if (state == SPIDER_STATE_ALIVE) {
        // Movement comes first: it may set the dying state and zero the timer, and the model
        // chosen below is then the last one picked.
        _aliveUpdate();
        const int* table = g_Spider_ModelTbl;
        if (type == SPIDER_LIFE)
            table = g_Spider_ModelLife;
        else if (type == SPIDER_GOLDEN)
            table = g_Spider_ModelGoldenTbl;
        model = PedalGetObject3D(SPIDER_BANK, table[animFrame % SPIDER_ANIM_FRAMES]);
        _advanceAnim();
    } else if (state == SPIDER_STATE_DYING) {
        if (timer < static_cast<uint32_t>(SPIDER_DYING_FRAMES)) {
            // Linear fade over 150 counts: a timer of 75 gives an alpha of 0.5.
            alpha = 1.0f - static_cast<float>(timer) / static_cast<float>(SPIDER_DYING_FRAMES);
        } else {
            state = SPIDER_STATE_DEAD;
            // Drawing skips the model only in the dying state, so a dead spider drawn before its
            // removal must have zero alpha to stay invisible.
            alpha = 0.0f;
        }
        _advanceAnim();
    }
    timer = advance(timer, s);
}

void CSpider::_aliveUpdate()
{
    const float s = scale();
    switch (subState) {
    case SPIDER_SUB_CREEP:
        _creep();
        break;
    case SPIDER_SUB_JUMP: {
        // The new height is worked out with the speed before gravity is applied and kept aside
        // while the spider creeps.
        const float h = position.y + s * jumpSpeed;
        // Creeping measures a 3-D distance to the path point, so the hop height is taken out
        // first; otherwise a spider in the air could fail to register a point it passes over.
        position.y = 0.0f;
        jumpSpeed = jumpSpeed - 0.2f * s;
        _creep();
        // The hop ends when the fall is as fast as the launch. Launched at 1.6 with scale 1, the
        // speed drops by 0.2 per update, so the hop lasts about 16 updates and peaks near 7.2.
        if (jumpSpeed <= -jumpLaunchSpeed) {
            subState = SPIDER_SUB_CREEP;
            jumpSpeed = jumpLaunchSpeed;
            position.y = 0.0f;
            timer = 0;
        } else {
            position.y = h;
        }
        break;
    }
    // Runs straight away from the point (5, 6) on the ground and ignores the path. A spider
    // exactly on that point gets a zero direction and stays put.
    case SPIDER_SUB_ESCAPE: {
        KfVectorNNGL d;
        d.Set(position.x - 5.0f, 0.0f, position.z - 6.0f);
        d.w = 0.0f;
        normalise(d);
        direction = d;
        position.x += 0.8f * d.x;
        position.z += 0.8f * d.z;
        break;
    }
    default:
        break;
    }
}

void CSpider::_creep()
{
    const float s = scale();
    // One whole step per started unit of scale: 1.0 gives one step, 1.5 and 2.0 give two. Small
    // steps keep the arrival test below valid at low frame rates.
    for (int i = 0; static_cast<float>(i) < s; i++) {
        if (!target) {
            state = SPIDER_STATE_DYING;
            timer = 0;
            return;
        }
        KfVectorNNGL diff;
        diff.Set(target->position.x - position.x, target->position.y - position.y,
                 target->position.z - position.z);
        const float d2 = diff.x * diff.x + diff.y * diff.y + diff.z * diff.z;
        // Arrival means being closer than one step; squares are compared to avoid a root. The
        // spider keeps its old heading for this step and turns to the new point on the next.
        if (d2 < speed * speed) {
            target = target->GetNextConnectPoint();
            if (!target) {
                // The path has run out. The stamped flag is still clear, so this spider disappears
                // without a splash.
                state = SPIDER_STATE_DYING;
                timer = 0;
            }
        } else {
            normalise(diff);
            // Turns 30 percent of the way per step, which rounds the corners: heading (1, 0, 0)
            // with the point towards (0, 0, 1) becomes (0.7, 0, 0.3) before normalising.
            direction.x += 0.3f * (diff.x - direction.x);
            direction.y += 0.3f * (diff.y - direction.y);
            direction.z += 0.3f * (diff.z - direction.z);
            normalise(direction);
        }
        position.x += speed * direction.x;
        position.y += speed * direction.y;
        position.z += speed * direction.z;
        _advanceAnim();
    }
}

void CSpider::Draw()
{
    _draw(true);
}

void CSpider::DrawEscapeSpider()
{
    _draw(false);
}

void CSpider::_draw(bool withAlpha)
{
    HyEnv* env = layer5();
    if (env) {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        env->SetCurrentMatrix(&unit);
    }
    // Both objects must be present, even for the splash of a dying spider. Leaving here also comes
    // before any attribute is changed.
    if (!model || !drawGate)
        return;
    const int yaw = Spider_HeadingYaw(direction);
    KfRotationNNGL rot;
    // The quarter turn makes a heading along +z a rotation of 0.
    rot.Set(0, yaw - 16384, 0);
    rot.reserved = 0;
    KfVectorNNGL scl;
    scl.Set(size, size, size);
    scl.w = 1.0f;
    if (withAlpha) {
        if (HyAttribute* a = attr(env))
            a->_setControl(0xFFFFFFFFu, 9);
        if (HyAttribute* a = attr(env)) {
            a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
            a->m_alpha = alpha;
        }
    }
    if (highlight)
        if (HyAttribute* a = attr(env))
            a->m_userProfile = 2;
    if (state != SPIDER_STATE_DYING) {
        model->Draw(&position, &rot, &scl);
    } else if (deathEffectPending && stamped) {
        // Cleared at once so that later drawings continue this splash instead of restarting it.
        deathEffectPending = 0;
        KfMatrixNNGL m;
        // Draw puts the splash on the ground even if the spider was stamped in mid-hop;
        // DrawEscapeSpider uses the spider's own height.
        placement(&m, position.x, withAlpha ? 0.0f : position.y, position.z, yaw - 16384, size);
        const bool large = size > 1.0f;
        AckTrunk*& trunk = large ? largeSplashTrunk : smallSplashTrunk;
        deleteTrunk(trunk);
        trunk = startTrunk(large ? largeSplash : smallSplash, m);
    }
    // Must use the same size test as the start above, or the running splash would not be found.
    AckTrunk* trunk = size > 1.0f ? largeSplashTrunk : smallSplashTrunk;
    if (trunk) {
        // The splash is stepped here and not in Main, so its pace depends on one drawing per
        // frame.
        trunk->ServerExec(scale());
        trunk->ServerPostExec();
        drawTrunk(trunk);
    }
    if (withAlpha)
        if (HyAttribute* a = attr(env))
            a->_setControl(static_cast<uint32_t>(-10), 0);
    // Undoes the highlight mark so that it does not carry over to what is drawn next on this
    // layer.
    if (HyAttribute* a = attr(env))
        a->m_userProfile = 0;
}

// Leaves the pointers null, so Draw shows nothing afterwards. The path target is kept; the
// destructor releases it.
void CSpider::Clear()
{
    model = nullptr;
    drawGate = nullptr;
    if (stamped)
        PedalKillEffect(effectId);
    deleteTrunk(smallSplashTrunk);
    delete smallSplash;
    smallSplash = nullptr;
    deleteTrunk(largeSplashTrunk);
    delete largeSplash;
    largeSplash = nullptr;
}

void CSpider::MoveEscape(KfVectorNNGL from)
{
    KfVectorNNGL d;
    d.Set(position.x - from.x, 0.0f, position.z - from.z);
    d.w = 0.0f;
    normalise(d);
    direction = d;
    position.x += 0.4f * d.x;
    position.z += 0.4f * d.z;
}

// A hop on the spot for a spider not driven by Main. The caller sets both jump speeds first; after
// landing the height stays at 0.001 until Init clears the landed flag.
void CSpider::JumpEscape()
{
    const float s = scale();
    if (landed == 0) {
        position.y += s * jumpSpeed;
        jumpSpeed -= 0.2f * s;
    }
    if (jumpSpeed <= -jumpLaunchSpeed) {
        landed = 1;
        position.y = 0.001f;
    }
}

void CSpider::LoadDataBank(int entry)
{
    // Gives a spider something to draw before its first Main, which replaces the model while it is
    // alive.
    model = PedalGetObject3D(SPIDER_BANK, entry);
    drawGate = PedalGetObject3D(SPIDER_GATE_BANK, 0);
}

// ---------------------------------------------------------------------------
// CNeedleSpider

CNeedleSpider::CNeedleSpider() : needleEffect(nullptr), needleTrunk(nullptr), needleStarted(0)
{
    // The base constructor has already run its own Init; this one sets up just the needle effect.
    Init();
}

CNeedleSpider::~CNeedleSpider()
{
    Clear();
}

void CNeedleSpider::Init()
{
    needleStarted = 0;
    deleteTrunk(needleTrunk);
    delete needleEffect;
    needleEffect = AvpVizovezo_LoadFromBank(SPIDER_BANK, kNeedle[0], kNeedle[1], 0);
}

void CNeedleSpider::Main()
{
    CSpider::Main();
    // There is no trunk until the first drawing, so the effect starts to advance after that.
    if (needleTrunk) {
        needleTrunk->ServerExec(scale());
        needleTrunk->ServerPostExec();
    }
}

// The override lets a needle spider held through a base pointer, as in the manager's dying list,
// still appear as its effect.
void CNeedleSpider::Draw()
{
    DrawNeedleSpider();
}

void CNeedleSpider::DrawNeedleSpider()
{
    const int yaw = Spider_HeadingYaw(direction);
    KfMatrixNNGL m;
    placement(&m, position.x, position.y, position.z, yaw - 16384, size);
    if (needleStarted == 0) {
        deleteTrunk(needleTrunk);
        needleTrunk = new CTrunk(1.0f);
        needleStarted = 1;
    }
    // Set at every drawing so that the effect follows the spider. Repeating the start below also
    // lets it begin later if the package was not loaded the first time.
    AcrSetTrunkMatrix(needleTrunk, &m);
    // Starts only once: a started trunk ignores the call.
    if (needleEffect && needleEffect->IsLoaded())
        needleTrunk->Start(needleEffect->GetDataInst(), 0, nullptr, needleEffect->GetMomServer(),
                           needleEffect->GetLightServer());
    drawTrunk(needleTrunk);
}

void CNeedleSpider::Clear()
{
    // Trunk before package, as in the base class, whose own Clear runs separately from its
    // destructor.
    deleteTrunk(needleTrunk);
    delete needleEffect;
    needleEffect = nullptr;
}
