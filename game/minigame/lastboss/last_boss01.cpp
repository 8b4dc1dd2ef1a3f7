// The first phase of the last boss: set-up, camera, shots and damage feedback.
#include "game/minigame/lastboss/last_boss01.h"

#include <cmath>

#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/light_mgr.h"
#include "spangle/cellsprite/cs_data.h"
#include "system/iz_collision.h"

namespace {

// HP one accepted head shot takes, by cycle mod 3, for the level bands
// 0, 1-2, 3-6, 7-10, 11-12, 13-14, 15; one player, then two players.
constexpr float kDamage1P[7][3] = {{0.25f, 0.5f, 0.167f},   {0.167f, 0.334f, 0.125f}, {0.125f, 0.25f, 0.1f},
                                   {0.1f, 0.167f, 0.077f},  {0.091f, 0.143f, 0.072f}, {0.084f, 0.125f, 0.067f},
                                   {0.077f, 0.112f, 0.063f}};
// Every value is lower than its one-player counterpart, as two guns can hit the same boss: band 0,
// cycle 0 takes 0.167 instead of 0.25.
constexpr float kDamage2P[7][3] = {{0.167f, 0.25f, 0.112f}, {0.125f, 0.2f, 0.091f},   {0.1f, 0.167f, 0.077f},
                                   {0.077f, 0.112f, 0.063f}, {0.072f, 0.1f, 0.059f},  {0.067f, 0.091f, 0.056f},
                                   {0.063f, 0.084f, 0.053f}};
// Indexed by level 0 to 15; level 9 is in band 3, so with one player and cycle 1 a head shot takes
// 0.167.
constexpr int kLevelBand[LB1_LEVEL_NUM] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6};

// Attack sprite's animation bank by the boss's attack state 6, 7, 8:
// two players (player 1, player 2), then one player (either side).
constexpr int kAttackBank2P[3][2] = {{6, 3}, {5, 2}, {7, 4}};
constexpr int kAttackBank1P[3] = {1, 0, 2};

constexpr float kHeadRadius = 10.0f;
constexpr float kCoreRadius = 4.0f;
constexpr float kChainRadius = 5.0f;
constexpr float kCloseZ = 100.0f;  // the boss can be hurt once it has passed this
const KfVectorNNGL kCamRest = KfVectorPoint(0.0f, -13.5f, 380.0f);

// Parks a sprite on its last frame. take_dam advances only sprites that are short of their end, so
// a parked one rests until its frame is set back to 0.
void endFrame(CCsPlayer* s)
{
    s->SetFrame(float(CsGetEndFrame(s)));
}

void destroyCombo(int p)
{
    if (g_pGameUI != nullptr)
        g_pGameUI->DestroyCombo(static_cast<signed char>(p));
}

}  // namespace

CLastBoss01::CLastBoss01(CMiniGame* o)
    : owner(o),
      swingRadius(0.0f),
      bgScroll(0.0f),
      gaugeStep{},
      bossDamage{},
      camPos(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      camTarget(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      camUp(KfVectorPoint(0.0f, 1.0f, 0.0f)),
      playing{0, 0},
      targetValueSet(0),
      successEffectOn(0),
      cameraMode(LB1_CAM_BOSS),
      hitCrops(nullptr),
      hitSceneA(nullptr),
      hitSceneB(nullptr)
{
}

// The sprites go with the object; the star is released before the boss.
CLastBoss01::~CLastBoss01()
{
    // The crops and scenes are not freed here: CLastBoss calls Clear before it deletes a phase
    // object.
    star = SharedPointer<C_lb_star>();
    boss = SharedPointer<C_lb_boss>();
}

int CLastBoss01::_level() const
{
    const int l = owner->level;
    // Clamped because the result indexes gaugeStep and bossDamage: -1 becomes 0 and 20 becomes 15.
    return l < 0 ? 0 : (l >= LB1_LEVEL_NUM ? LB1_LEVEL_NUM - 1 : l);
}

void CLastBoss01::Init()
{
    const bool two = owner->playerMode == 2;
    for (int l = 0; l < LB1_LEVEL_NUM; l++) {
        gaugeStep[l] = two ? 1.0f / 300.0f : 1.0f / 600.0f;
        // The indexes change order here: the source tables go by band and cycle, bossDamage by
        // cycle and level. This spares input_boss the choice of player count and band.
        for (int c = 0; c < 3; c++)
            bossDamage[c][l] = two ? kDamage2P[kLevelBand[l]][c] : kDamage1P[kLevelBand[l]][c];
    }
    successEffectOn = 0;
    cameraMode = LB1_CAM_BOSS;

    boss = ObjectFactory::GetObject<C_lb_boss>();
    if (boss) {
        boss->active = 1;
        // Set at the start and lifted by update once the boss has come past kCloseZ.
        boss->cannotDie = 1;
        boss->ice_fog_reset();
    }
    star = ObjectFactory::GetObject<C_lb_star>();
    if (star)
        star->active = 1;

    camPos = KfVectorPoint(0.0f, -13.5f, 80.0f);
    camTarget = KfVectorPoint(0.0f, 37.0f, 100.0f);
    camUp = KfVectorPoint(0.0f, 1.0f, 0.0f);
    swingRadius = 100.0f;
    bgScroll = 0.0f;
    // Player modes 0 and 1 are a single player on side 0 or 1, mode 2 is both. The shot and damage
    // code test these flags, not the mode.
    playing[0] = owner->playerMode == 0 || owner->playerMode == 2;
    playing[1] = owner->playerMode == 1 || owner->playerMode == 2;

    // A repeated Init (a restart) does not leak the previous sprite data.
    Clear();
    hitCrops = CsNewCrops(lb1::SPRITE_BANK, 19, 24);
    hitSceneA = CsNewScene(lb1::SPRITE_BANK, 7);
    hitSceneB = CsNewScene(lb1::SPRITE_BANK, 10);
    auto setup = [this](CCsPlayer* s, CellSprite::CScene* scene, int bank) {
        s->Initialize(hitCrops, scene, 0, 1.0f, CS_DEFAULT_PRIORITY);
        s->SetAnimBankNo(bank);
    };
    switch (owner->playerMode) {
    case 2:
        setup(&p1AttackSprite, hitSceneA, 5);
        setup(&p1HitSprite, hitSceneA, 9);
        setup(&p2AttackSprite, hitSceneB, 2);
        setup(&p2HitSprite, hitSceneB, 6);
        break;
    case 0:
        setup(&p1AttackSprite, hitSceneA, 0);
        setup(&p1HitSprite, hitSceneA, 4);
        break;
    case 1:
        setup(&p2AttackSprite, hitSceneA, 0);
        setup(&p2HitSprite, hitSceneB, 1);
        break;
    default:
        break;
    }
    for (CCsPlayer* s : {&p1AttackSprite, &p1HitSprite, &p2AttackSprite, &p2HitSprite})
        endFrame(s);

    targetValueSet = 0;
    owner->InitCombo();
    if (pLightMgr != nullptr)
        pLightMgr->SetLightExtraType(2, 0, 6, 0.3569f, 0.7607f, 0.9569f, 60.0f);
    owner->gaugeSteps = LB1_GAUGE_STEPS;
}

void CLastBoss01::Clear()
{
    delete hitCrops;
    hitCrops = nullptr;
    delete hitSceneA;
    hitSceneA = nullptr;
    delete hitSceneB;
    hitSceneB = nullptr;
}

void CLastBoss01::pos_get_close_to_target(KfVectorNNGL* pos, KfVectorNNGL* goal, float rate)
{
    lb1::Approach(pos, *goal, rate * lb1::Scale());
}

void CLastBoss01::_bossStep()
{
    // An inactive boss is frozen, not merely hidden: while the camera is on the star its state,
    // nodes and HP bar do not move.
    if (!boss || !boss->active)
        return;
    boss->boss_state_control();
    boss->boss_elf_control();
    boss->refresh_nodes();
    boss->hp_bar_cal();
}

void CLastBoss01::_scrollStep()
{
    bgScroll -= 0.001f * lb1::Scale();
    // Keeps the scroll from going below 0: 0.0005 less 0.001 is -0.0005, which wraps to 0.9995.
    // One addition is enough as long as a step is under 1.
    if (bgScroll < 0.0f)
        bgScroll += 1.0f;
}

void CLastBoss01::ReadyLogic()
{
    if (boss) {
        boss->active = 1;
        pos_get_close_to_target(&camTarget, &boss->focusPos, 50.0f);
    }
    _bossStep();
    // CLastBoss calls this on the frames of both the retry bonus and the ready phase, so the flag
    // holds the target value to one set-up per Init.
    if (!targetValueSet) {
        targetValueSet = 1;
        owner->init_target_value(100);
    }
    _scrollStep();
}

void CLastBoss01::SuccessLogic()
{
    // The success phase may last many frames; the flag starts the effect on the first one only.
    // Init re-arms it.
    if (successEffectOn)
        return;
    lb1::Effect(lb1::EFFECT_BOSS, 9, 23, 5, KfVectorPoint(0.0f, 0.0f, 0.0f));
    successEffectOn = 1;
}

// The target swings on a half circle of radius R about the camera position:
// z moves by (x / R + 0.1) x R / 12 per frame and x follows from the circle.
// A radius under 1 (camera and target at the same depth) has no circle to
// swing on: the turn ends at once instead of dividing by zero.
bool CLastBoss01::_turn(float dir)
{
    const float r = swingRadius;
    if (r < 1.0f) {
        camTarget.x = 0.0f;
        return true;
    }
    // The 0.1 gets the swing going where x is 0. With r 100, the target 100 in front of the camera
    // and scale 1, the first step is 0.1 x 100 / 12, about 0.83; dz is then about 99.17 and x
    // about 12.9. A dir of -1 runs the same path back.
    camTarget.z += dir * (camTarget.x / r + 0.1f) * (r / 12.0f) * lb1::Scale();
    const float dz = camPos.z - camTarget.z;
    const float d2 = dz * dz;
    // The half circle is over once the target is farther than r from the camera in depth. The
    // margin of 0.1 lets d2 slightly exceed r * r without ending the turn, and fmax below keeps
    // the root from a negative value in that band.
    if (d2 > r * r + 0.1f) {
        camTarget.x = 0.0f;
        return true;
    }
    camTarget.x = std::sqrt(std::fmax(0.0f, r * r - d2));
    return false;
}

void CLastBoss01::update()
{
    // Both objects are needed, as the code below uses them without further tests; if either is
    // missing, shots and damage feedback stop too.
    if (!boss || !star)
        return;
    KfVectorNNGL rest = kCamRest;
    // The modes form a ring: boss, turn, star, back, boss. starTime begins the trip and star->done
    // ends the star's part, while the two turns end when _turn says so. The active flags set here
    // decide which of the steps after the switch have any effect this frame.
    switch (cameraMode) {
    case LB1_CAM_BOSS:
        if (boss->cannotDie && boss->pos.z > kCloseZ)
            boss->cannotDie = 0;
        boss->active = 1;
        star->active = 0;
        if (boss->state != 0) {
            pos_get_close_to_target(&camPos, &rest, 0.8f);
            pos_get_close_to_target(&camTarget, &boss->focusPos, 1.8f);
        }
        if (boss->starTime) {
            cameraMode = LB1_CAM_TURN;
            // _turn needs the radius fixed before the swing starts, since the depth distance it is
            // measured from changes with each step.
            swingRadius = std::trunc(std::fabs(camPos.z - camTarget.z));
            star->reset();
            lb1::Se(-1, 1870048);
        }
        break;
    case LB1_CAM_TURN:
        boss->active = 1;
        star->active = 1;
        if (_turn(1.0f)) {
            // Cleared before the star mode begins; a value left from the last visit would end that
            // mode at once.
            star->done = 0;
            cameraMode = LB1_CAM_STAR;
            boss->active = 0;
            boss->ice_fog_kill();
            lb1::Se(-1, 1870077);
        }
        break;
    case LB1_CAM_STAR:
        boss->active = 0;
        star->active = 1;
        pos_get_close_to_target(&camPos, &rest, 0.5f);
        pos_get_close_to_target(&camTarget, &star->focusPos, 1.8f);
        if (star->done) {
            cameraMode = LB1_CAM_BACK;
            swingRadius = std::trunc(std::fabs(camPos.z - camTarget.z));
            // The boss is reset while still out of play, before the way back makes it active
            // again.
            boss->reset();
        }
        break;
    case LB1_CAM_BACK:
        boss->active = 1;
        star->active = 1;
        if (_turn(-1.0f)) {
            // Must be 0 before the boss mode resumes, or the next update would start another turn.
            boss->starTime = 0;
            star->active = 0;
            lb1::KillEffect(lb1::EFFECT_STAR);
            cameraMode = LB1_CAM_BOSS;
        }
        break;
    default:
        break;
    }
    // The order matters: the boss moves before shots at it are tested, the star likewise, and
    // take_dam comes after both so that a core hit raised by input_star is answered in the same
    // frame.
    _bossStep();
    input_boss();
    star->main();
    input_star();
    take_dam();
    _scrollStep();
}

// A press counts while the side plays, the game input is on and the credit
// manager has the side in the game. A press whose aim query gives no line
// (no camera) is a miss: there is nothing to test it against.
bool CLastBoss01::_shot(int p, IzCollisionLine* line) const
{
    const signed char player = static_cast<signed char>(p);
    if (!playing[p] || !mg::InputEnabled() || !mg::Playing(p) || !Input_GunPressSub(player))
        return false;
    return Input_GetTarget(player, 5, 0, &line->pos, &line->vec, nullptr, nullptr, nullptr) != 0;
}

void CLastBoss01::_refusedSe()
{
    lb1::Se(-1, lb1::Random(2) == 0 ? 1870036 : 1870037);
}

void CLastBoss01::input_boss()
{
    if (!boss || !boss->active)
        return;
    C_lb_boss& b = *boss;
    const int level = _level();
    // Cycles 0, 1, 2 use the three columns in turn and cycle 3 starts again at the first. The
    // value is read once, so both players' shots in a frame ask for the same damage.
    const float damage = bossDamage[b.cycle % 3][level];
    for (int p = 0; p < 2; p++) {
        IzCollisionLine line;
        if (!_shot(p, &line))
            continue;
        const signed char player = static_cast<signed char>(p);
        // The head is tested before the body nodes and ends the shot either way, so a refused head
        // shot plays one refusal sound and earns no gauge or combo.
        if (IzCollisionDistanceP2L(&b.headPos, &line, nullptr) < kHeadRadius) {
            if (!b.take_damage(damage)) {
                _refusedSe();
                continue;
            }
            KfVectorNNGL head = b.headPos;
            owner->IncSuccessGauge(player, gaugeStep[level], &head, 1, 1, 0);
            // The state is read after take_damage, so it is the one the hit leaves the boss in.
            // State 5 adds 100 steps to the one already given: 101/600 of the gauge for one
            // player, 101/300 for two.
            if (b.state == 5) {
                owner->IncSuccessGauge(player, gaugeStep[level] * 100.0f, &head, 1, 5, 0);
                lb1::Se(-1, 1870027);
            } else {
                lb1::Se(-1, 1870029);
            }
            owner->Combo(player);
            continue;
        }
        for (int i = 0; i < LB_BOSS_NODE_NUM; i++) {
            if (IzCollisionDistanceP2L(&b.nodePos[i], &line, nullptr) < b.nodeRadius[i]) {
                _refusedSe();
                // Node radii may overlap, so the search stops at the first hit and a shot makes
                // one refusal sound.
                break;
            }
        }
    }
}

void CLastBoss01::input_star()
{
    if (!star || !star->active)
        return;
    C_lb_star& s = *star;
    for (int p = 0; p < 2; p++) {
        IzCollisionLine line;
        if (!_shot(p, &line) || !s.exposed)
            continue;
        const KfVectorNNGL core = s.chainNodePos(LB_STAR_CORE_NODE);
        // The core is a target to avoid: hitting it raises coreHit, which take_dam turns into a
        // lost combo and a time penalty. During the cooldown a shot at the core falls through to
        // the chain test below.
        if (s.coreCooldown == 0 && IzCollisionDistanceP2L(&core, &line, nullptr) < kCoreRadius) {
            s.coreHit = 1;
            lb1::Se(-1, 872030);
            s.coreCooldown = LB1_CORE_COOLDOWN;
            continue;
        }
        C_lb_chain_node* hit = nullptr;
        for (SharedPointer<C_lb_chain_node>& c : s.chain) {
            // Nodes without HP no longer stop shots. The first match in chain order is taken, not
            // the nearest to the player, and one shot damages one node.
            if (c && c->hp >= 1 && IzCollisionDistanceP2L(&c->pos, &line, nullptr) < kChainRadius) {
                hit = &*c;
                break;
            }
        }
        if (hit == nullptr)
            continue;
        // Stops at 0, so hp never goes negative.
        hit->hp = hit->hp > LB1_CHAIN_DAMAGE ? hit->hp - LB1_CHAIN_DAMAGE : 0;
        hit->elf_play();
        // The bank follows the HP left: 68 and up is 0, 34 to 67 is 1, 1 to 33 is 2. At 0 the last
        // bank stays, though the sprite is still rewound below.
        if (hit->hp >= 68)
            hit->sprite.SetAnimBankNo(0);
        else if (hit->hp >= 34)
            hit->sprite.SetAnimBankNo(1);
        else if (hit->hp >= 1)
            hit->sprite.SetAnimBankNo(2);
        hit->sprite.SetFrame(0.0f);
        hit->sprite.CalcScene(false);
        if (!s.anyWhole()) {
            // Only slots 0 to 15 are stopped; the sound is then started with the slot value as it
            // stands.
            if (s.seSlotB >= 0 && s.seSlotB < 16)
                lb1::SeStop(s.seSlotB);
            lb1::Se(s.seSlotB, 1870057);
        }
        owner->Combo(static_cast<signed char>(p));
    }
}

void CLastBoss01::take_dam()
{
    if (boss && boss->attackLanded) {
        owner->combo[0] = 0;
        owner->combo[1] = 0;
        destroyCombo(0);
        destroyCombo(1);
        // The flag is consumed here, so one landed attack is answered once.
        boss->attackLanded = 0;
        const int s = boss->state;
        // States 6 to 8 become rows 0 to 2; state 7 with two players picks banks 5 and 2. In any
        // other state the sprites keep their bank and are only rewound.
        if (s >= 6 && s <= 8) {
            if (owner->playerMode == 2) {
                p1AttackSprite.SetAnimBankNo(kAttackBank2P[s - 6][0]);
                p2AttackSprite.SetAnimBankNo(kAttackBank2P[s - 6][1]);
            } else if (owner->playerMode == 0) {
                p1AttackSprite.SetAnimBankNo(kAttackBank1P[s - 6]);
            } else if (owner->playerMode == 1) {
                p2AttackSprite.SetAnimBankNo(kAttackBank1P[s - 6]);
            }
        }
        for (int p = 0; p < 2; p++) {
            if (!playing[p])
                continue;
            _attackSprite(p)->SetFrame(0.0f);
            _hitSprite(p)->SetFrame(0.0f);
        }
        if (playing[0])
            lb1::Se(-1, 872069);
        if (playing[1])
            lb1::Se(-1, 872030);
        owner->timePenalty = float(LB1_TIME_PENALTY);
    }
    if (star && star->coreHit) {
        star->coreHit = 0;
        for (int p = 0; p < 2; p++) {
            if (!playing[p])
                continue;
            // A core hit replays just the hit sprite; the attack sprite belongs to the boss's own
            // attacks.
            _hitSprite(p)->SetFrame(0.0f);
            owner->combo[p] = 0;
            destroyCombo(p);
        }
        lb1::Se(-1, 872030);
        // Assigned, not added, so a boss attack and a core hit in the same frame cost a single
        // penalty.
        owner->timePenalty = float(LB1_TIME_PENALTY);
    }
    for (int p = 0; p < 2; p++) {
        if (!playing[p])
            continue;
        // Runs on every call, not just after damage, and carries rewound sprites on until they
        // reach their end frame and rest there.
        for (CCsPlayer* s : {_attackSprite(p), _hitSprite(p)}) {
            if (s->GetFrame() < float(CsGetEndFrame(s))) {
                s->NextFrameSkip(1.0f);
                s->CalcScene(false);
            }
        }
    }
}

// Has to run before the game enters MG_INIT with sub-phase 0; without the factory no object of
// this class is made.
void LastBoss01_InstallHooks() { LastBoss_SetPhaseFactory(0, CLastBoss01::Make); }
