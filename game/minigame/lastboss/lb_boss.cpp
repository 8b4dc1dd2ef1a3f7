/*
 * Runs the boss as a state machine in which _goTo changes state, motion frame and entry effects
 * together. State 0 is the opening, 1 a pause, 2 the approach, 6 to 8 the attacks and 3 the
 * retreat, which leads back to 1; a fatal hit goes through 5 to 1 instead. boss_state_control
 * rebuilds the marker flags on each step, and take_damage relies on showTarget to accept a hit.
 * refresh_nodes then derives head, hit nodes and focus from the new pose, and boss_elf_control
 * places the trunks at them.
 */
#include "game/minigame/lastboss/lb_boss.h"

#include "game/minigame/lastboss/lb1_common.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

// Indexed by state in refresh_nodes: state 6 looks at node 25, state 7 at node 62. The states stop
// at 8, one short of the last entry.
const int32_t attention_node_list[10] = {60, 60, 60, 60, 60, 60, 25, 62, 60, 4};

namespace {

// Runs parallel to kNodeRadii, entry by entry. Node 60 appears four times, once with radius 15 and
// three times with radius 1, so a node id does not identify an entry.
constexpr int32_t kNodeIds[LB_BOSS_NODE_NUM] = {6,  8,  9,  11, 15, 16, 18, 22, 23, 27,
                                                28, 30, 64, 65, 67, 60, 58, 60, 60, 60};
constexpr float kNodeRadii[LB_BOSS_NODE_NUM] = {15, 10, 10, 10, 10, 10, 10, 18, 18, 10,
                                                8,  8,  10, 8,  8,  15, 15, 1,  1,  1};
// Motion item of each state (state 4 is never entered).
constexpr int32_t kMotionItems[LB_BOSS_STATE_NUM] = {36, 35, 38, 39, -1, 34, 37, 43, 33};
// Attack packages of states 6, 7 and 8.
constexpr int32_t kAttackItems[3][2] = {{2, 16}, {3, 17}, {1, 15}};
// Frames past the motion's start at which an attack lands, by state 6, 7, 8.
constexpr float kAttackMoment[3] = {91.0f, 51.0f, 114.0f};
constexpr int32_t kIceFogNodes[LB_BOSS_ICE_FOG_NUM] = {28, 65, 30, 67, 27, 64};

constexpr float kStartZ = -150.0f;
constexpr float kRetreatEndZ = 100.0f;
constexpr float kHeadLowY = -18.0f;

const KfVectorNNGL kOrigin = KfVectorPoint(0.0f, 0.0f, 0.0f);

KfMatrixNNGL translation(const KfVectorNNGL& p)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
    return m;
}

}  // namespace

C_lb_boss::C_lb_boss()
    : iceFogOn(0),
      active(0),
      cannotDie(0),
      starTime(0),
      dying(0),
      seLatch{0, 0, 0, 0},
      attackSeLatch(0),
      attackLanded(0),
      cycle(0),
      state(0),
      model(nullptr),
      motion{},
      hp(1.0f),
      frame(0.0f),
      speed(1.0f),
      attackPackage{},
      attackTrunk(nullptr),
      iceFogPackage(nullptr),
      iceFogTrunk{},
      hitPackage(nullptr),
      hitTrunk(nullptr),
      showTarget(0),
      showHpBar(0),
      hpBarFrame(0.0f),
      hpBarScene(nullptr),
      markerCrops(nullptr),
      targetScene(nullptr)
{
    for (int i = 0; i < LB_BOSS_NODE_NUM; i++) {
        nodeId[i] = kNodeIds[i];
        nodePos[i] = kOrigin;
        nodeRadius[i] = kNodeRadii[i];
    }
    pos = headPos = focusPos = KfVectorPoint(0.0f, 0.0f, kStartZ);
    rot.Set(0, 0, 0);
    rot.reserved = 0;
    scale = KfVectorPoint(1.0f, 1.0f, 1.0f);

    model = lb1::Model(1);
    // State 4 keeps a null motion, so _goTo must not be given 4.
    for (int s = 0; s < LB_BOSS_STATE_NUM; s++)
        motion[s] = kMotionItems[s] >= 0 ? lb1::Motion(kMotionItems[s]) : nullptr;
    frame = lb1::StartFrame(motion[0]);
    for (int i = 0; i < 3; i++)
        attackPackage[i] = lb1::Package(kAttackItems[i][0], kAttackItems[i][1]);
    iceFogPackage = lb1::Package(4, 18);
    hitPackage = lb1::Package(0, 14);

    markerCrops = CsNewCrops(lb1::SPRITE_BANK, 21, 26);
    hpBarScene = CsNewScene(lb1::SPRITE_BANK, 2);
    hpBarSprite.Initialize(markerCrops, hpBarScene, 1, 1.0f, CS_DEFAULT_PRIORITY);
    hpBarSprite.SetAnimBankNo(0);
    // The bar starts at its end frame although HP is full, so hp_bar_cal runs it back toward frame
    // 0 over the first steps.
    hpBarFrame = float(CsGetEndFrame(&hpBarSprite));
    hpBarSprite.SetFrame(0.0f);
    hpBarSprite.CalcScene(false);
    targetScene = CsNewScene(lb1::SPRITE_BANK, 13);
    CsSetup(&targetSprite, markerCrops, targetScene, 0, 1);
}

// Trunks go before the packages they were started from. Both sprites use markerCrops, which is
// deleted once; the model and the motions are not deleted here.
C_lb_boss::~C_lb_boss()
{
    lb1::TrunkDelete(&attackTrunk);
    for (CAvpVizovezo*& p : attackPackage) {
        delete p;
        p = nullptr;
    }
    for (AckTrunk*& t : iceFogTrunk)
        lb1::TrunkDelete(&t);
    delete iceFogPackage;
    lb1::TrunkDelete(&hitTrunk);
    delete hitPackage;
    delete hpBarScene;
    delete markerCrops;
    delete targetScene;
}

KfVectorNNGL C_lb_boss::cal_node_pos(int node) const { return lb1::NodePos(model, node, pos, rot, scale); }

// The state has to be set first, because boss_elf_play chooses its effects by it: _goTo(7) starts
// attackPackage[1].
void C_lb_boss::_goTo(int s)
{
    state = s;
    frame = lb1::StartFrame(motion[s]);
    boss_elf_play();
}

// Restores HP and advances the attack order. The opening enters state 1 without coming through
// here, so the first approach still has cycle 0 and ends in state 6.
void C_lb_boss::_newCycle()
{
    dying = 0;
    showTarget = 1;
    hp = 1.0f;
    cycle += 1;
    _goTo(1);
}

// The latch is cleared again while the frame is at or below the mark, which re-arms the sound each
// time a looping motion starts over.
void C_lb_boss::_timedSe(int latch, float mark, int id)
{
    if (frame > lb1::StartFrame(motion[state]) + mark) {
        if (!seLatch[latch]) {
            lb1::Se(-1, id);
            seLatch[latch] = 1;
        }
    } else {
        seLatch[latch] = 0;
    }
}

void C_lb_boss::boss_state_control()
{
    // Both flags are decided afresh on each step, so a handler below that wants a marker hidden
    // must clear it on every step it applies.
    showTarget = showHpBar = 0;
    switch (state) {
    case 1:
    case 5:
        showHpBar = 1;
        break;
    case 2:
    case 6:
    case 7:
    case 8:
        showTarget = showHpBar = 1;
        break;
    default:
        break;
    }
    if (state == 2 || state == 3)
        _loopState();
    else
        _playOnceState();
    // headPos comes from the last refresh_nodes, so this tests the pose of the step before. A head
    // below -18 cannot be hit.
    if (headPos.y < kHeadLowY)
        showTarget = 0;
}

void C_lb_boss::_playOnceState()
{
    // The state is copied because _goTo may change it before the function ends.
    const int s = state;
    // The constructor sets state 0 without _goTo, so its entry effects are started here. The test
    // is for exactly 0, before PlayOnce moves the frame.
    if (s == 0 && frame == 0.0f) {
        lb1::Effect(lb1::EFFECT_BOSS, 13, 27, 5, kOrigin);
        boss_elf_play();
    }
    const bool ended = lb1::PlayOnce(model, motion[s], &frame, speed);
    const float start = lb1::StartFrame(motion[s]);
    switch (s) {
    case 0:
        _timedSe(0, 30.0f, 1870038);
        _timedSe(1, 150.0f, 1870079);
        if (ended)
            _goTo(1);
        break;
    case 1:
        // iceFogOn keeps the fog from restarting on each later step, and from starting twice after
        // reset, which has already started it.
        if (frame > start + 20.0f && !iceFogOn)
            ice_fog_reset();
        if (ended)
            _goTo(2);
        break;
    case 5:
        if (frame > start + 50.0f)
            starTime = 1;
        if (ended) {
            // Takes over the z the motion has carried the walk node to, while the model still
            // holds that pose; otherwise the boss would jump back when the next motion begins.
            pos.z = cal_node_pos(LB_BOSS_WALK_NODE).z;
            _newCycle();
        } else if (pos.z > kStartZ) {
            pos.z -= lb1::Scale();
        }
        break;
    case 6:
    case 7:
    case 8:
        // State 7, for example, lands once the frame is more than 51 past the start. attackSeLatch
        // limits the landing to once per attack and is cleared by the frames before the mark.
        if (frame > start + kAttackMoment[s - 6]) {
            if (!attackSeLatch) {
                lb1::Se(-1, 1870010);
                attackLanded = 1;
                attackSeLatch = 1;
                ice_fog_kill();
            }
            // From the landing on, take_damage refuses shots because showTarget is off.
            showTarget = showHpBar = 0;
        } else {
            attackSeLatch = 0;
        }
        if (ended) {
            _goTo(3);
            showTarget = showHpBar = 0;
        }
        break;
    default:
        break;
    }
}

void C_lb_boss::_loopState()
{
    const int s = state;
    HyMotion* m = motion[s];
    const float last = lb1::EndFrame(m) - 1.0f;
    if (model != nullptr)
        model->SetMotion(m);
    frame += lb1::Scale();
    // The walk is part of the motion, and pos stays put during a loop. At the end the last pose is
    // set first, then the walk node's z becomes the boss's, and the next loop starts from there.
    if (frame >= last) {
        if (model != nullptr)
            model->SetFrameMotion(last);
        pos.z = cal_node_pos(LB_BOSS_WALK_NODE).z;
        if (s == 2) {
            frame = lb1::StartFrame(m);
            // Restarts the approach effect at the new position.
            boss_elf_play();
        } else if (pos.z >= kRetreatEndZ) {
            // The retreat repeats whole loops until one ends below z 100: ending at 130 walks on,
            // ending at 90 starts a new cycle.
            frame = lb1::StartFrame(m);
        } else {
            _newCycle();
        }
    }
    if (model != nullptr)
        model->SetFrameMotion(frame);
    if (s == 2) {
        _timedSe(2, 22.0f, 1870032);
        _timedSe(3, 53.0f, 1870033);
        // Comes last because it may change state, and _timedSe reads the motion of the current
        // state.
        boss_ai();
    }
}

// The attack rotates with the cycle: cycle 4 gives kind 1, so state 7 starts once z is past 180.
// During the approach pos.z changes at loop ends, so an attack begins at one of those.
void C_lb_boss::boss_ai()
{
    static const float kReach[3] = {200.0f, 180.0f, 200.0f};
    const int kind = cycle % 3;
    if (pos.z > kReach[kind]) {
        _goTo(6 + kind);
        lb1::Se(-1, 1870009);
    }
}

void C_lb_boss::boss_elf_play()
{
    // Clears what the previous state left running, so states without a case below simply end up
    // with no such effect.
    lb1::KillEffect(lb1::EFFECT_FOLLOW);
    lb1::TrunkDelete(&attackTrunk);
    switch (state) {
    case 0:
        lb1::Effect(lb1::EFFECT_BOSS, 5, 19, 5, KfVectorPoint(pos.x, pos.y - 20.0f, pos.z));
        lb1::Effect(lb1::EFFECT_BOSS, 6, 20, 5, kOrigin);
        break;
    case 2:
        lb1::Effect(lb1::EFFECT_BOSS, 7, 21, 5, pos);
        break;
    case 6:
    case 7:
    case 8:
        lb1::TrunkRestart(&attackTrunk, attackPackage[state - 6]);
        break;
    default:
        break;
    }
}

void C_lb_boss::boss_elf_control()
{
    lb1::MoveEffect(lb1::EFFECT_FOLLOW, pos);
    for (int i = 0; i < LB_BOSS_ICE_FOG_NUM; i++) {
        if (iceFogTrunk[i] != nullptr)
            lb1::TrunkFollow(iceFogTrunk[i], translation(cal_node_pos(kIceFogNodes[i])));
    }
    if (hitTrunk != nullptr)
        lb1::TrunkFollow(hitTrunk, translation(headPos));
    if (attackTrunk != nullptr) {
        KfMatrixNNGL m = translation(pos);
        // Turns the attack effect by ROT_HALF about y on top of the boss's position; the fog and
        // hit trunks are moved without a turn.
        KfRotateTargetMatrixY(&m, lb1::ROT_HALF);
        lb1::TrunkFollow(attackTrunk, m);
    }
}

void C_lb_boss::ice_fog_reset()
{
    for (AckTrunk*& t : iceFogTrunk)
        lb1::TrunkRestart(&t, iceFogPackage);
    iceFogOn = 1;
}

void C_lb_boss::ice_fog_kill()
{
    for (AckTrunk*& t : iceFogTrunk)
        lb1::TrunkDelete(&t);
    iceFogOn = 0;
}

// HP of exactly 0 still counts as alive, so it takes a hit that goes below 0 to finish the boss.
// With 0.05 left, 0.1 damage gives -0.05 and ends the cycle, or leaves 0.01 when cannotDie is set.
// Refused shots have no effect or sound.
bool C_lb_boss::take_damage(float damage)
{
    if (dying || !showTarget)
        return false;
    lb1::TrunkRestart(&hitTrunk, hitPackage);
    lb1::Se(-1, 1870039);
    const float h = hp - damage;
    if (h >= 0.0f) {
        hp = h;
    } else if (cannotDie) {
        hp = 0.01f;
    } else {
        hp = h;
        get_hurt();
        // Blocks further hits until _newCycle, and hides the marker at once rather than at the
        // next step.
        dying = 1;
        showTarget = 0;
    }
    return true;
}

void C_lb_boss::get_hurt()
{
    _goTo(5);
    ice_fog_kill();
    lb1::Effect(lb1::EFFECT_BOSS, 8, 22, 15, kOrigin);
}

void C_lb_boss::reset()
{
    active = 1;
    pos.z = cal_node_pos(LB_BOSS_WALK_NODE).z;
    _newCycle();
    // Starts the fog right away instead of waiting for the 20-frame mark in state 1.
    ice_fog_reset();
}

void C_lb_boss::hp_bar_cal()
{
    // Frame 0 is a full bar and 100 an empty one, so HP 0.75 aims at frame 25. HP at or below 0,
    // or above 1, aims at 100.
    const float goal = (hp > 0.0f && hp <= 1.0f) ? (1.0f - hp) * 100.0f : 100.0f;
    const float step = 2.0f * lb1::Scale();
    // Moves 2 frames per unit of scale and settles on the goal when within one step, which stops
    // the bar from swinging around it.
    if (hpBarFrame > goal + step)
        hpBarFrame -= step;
    else if (goal - step > hpBarFrame)
        hpBarFrame += step;
    else
        hpBarFrame = goal;
    hpBarSprite.SetFrame(hpBarFrame);
    hpBarSprite.CalcScene(false);
    targetSprite.NextFrameSkip(1.0f);
    targetSprite.CalcScene(false);
}

void C_lb_boss::refresh_nodes()
{
    headPos = cal_node_pos(LB_BOSS_HEAD_NODE);
    for (int i = 0; i < LB_BOSS_NODE_NUM; i++)
        nodePos[i] = cal_node_pos(nodeId[i]);
    focusPos = cal_node_pos(attention_node_list[state]);
}
