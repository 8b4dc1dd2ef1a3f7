/*
 * Runs the star and the chain that holds it, each with its own motion and state, plus the chain
 * nodes that take damage. reset starts a round and main advances it: body, chain, positions, node
 * effects and finally sounds. The nodes' HP links the two state machines: while anyWhole is true
 * the chain cycles through states 3, 2 and 1, and once it is false the body changes motion and the
 * chain moves on to state 4, which raises done. exposed, set by the chain state, controls the
 * core's motion and the star's drift.
 */
#include "game/minigame/lastboss/lb_star.h"

#include "game/minigame/lastboss/lb1_common.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

const KfVectorNNGL kOpenPos = KfVectorPoint(0.0f, 50.0f, 550.0f);
const KfVectorNNGL kResetPos = KfVectorPoint(0.0f, 22.0f, 470.0f);
const KfVectorNNGL kRisePos = KfVectorPoint(0.0f, 350.0f, 550.0f);
constexpr float kMoveRate = 3.0f;
constexpr float kOpenFrames = 80.0f;     // chain state 0 opens the star after these
constexpr float kFinaleOpen = 120.0f;    // the finale keeps it open this long
constexpr float kFinaleDone = 140.0f;    // and reports done after these
constexpr int32_t kChainMotionItems[LB_STAR_CHAIN_STATE_NUM] = {45, 46, 47, 48, 49};

bool validSlot(int slot) { return slot >= 0 && slot < 16; }

// Ignores numbers outside 0 to 15, such as the -1 a slot holds before one is assigned.
void stopSlot(int slot)
{
    if (validSlot(slot))
        lb1::SeStop(slot);
}

// Frame += step; at end - 1 or later back to the start; shown on the model.
void loopMotion(HyObject3D* model, HyMotion* motion, float* frame, float step)
{
    *frame += step;
    if (*frame >= lb1::EndFrame(motion) - 1.0f)
        *frame = lb1::StartFrame(motion);
    if (model != nullptr) {
        model->SetMotion(motion);
        model->SetFrameMotion(*frame);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// C_lb_chain_node

C_lb_chain_node::C_lb_chain_node()
    : pos(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      crops(nullptr),
      scene(nullptr),
      damagedPackage(nullptr),
      brokenPackage(nullptr),
      trunk(nullptr),
      active(1),
      hp(LB_CHAIN_HP_FULL),
      seSlot(-1)
{
    KfUnitMatrix(&matrix);
    damagedPackage = lb1::Package(11, 25);
    brokenPackage = lb1::Package(10, 24);
    crops = CsNewCrops(lb1::SPRITE_BANK, 21, 26);
    scene = CsNewScene(lb1::SPRITE_BANK, 13);
    CsSetup(&sprite, crops, scene, 0, 1);
}

// The trunk was started from one of the two packages, so it is removed before them.
C_lb_chain_node::~C_lb_chain_node()
{
    lb1::TrunkDelete(&trunk);
    delete damagedPackage;
    delete brokenPackage;
    delete crops;
    delete scene;
}

// Plays a node's reaction to a hit. It reads hp, so the caller must lower hp first: at full HP no
// trunk starts, between full and 0 the damaged one does, and at 0 or less the broken one with an
// extra sound.
void C_lb_chain_node::elf_play()
{
    lb1::KillEffect(lb1::EFFECT_BOSS);
    lb1::Effect(lb1::EFFECT_BOSS, 0, 14, 5, pos);
    lb1::Se(-1, 1870014);
    // All nodes are given the star's seSlotB, so a new voice cuts off the one before it, whichever
    // node it came from.
    stopSlot(seSlot);
    int voice;
    // The second draw splits the remaining two thirds in half, so with even draws each of the
    // three voices comes up one time in three.
    if (lb1::Random(3) == 0)
        voice = 1870051;
    else
        voice = lb1::Random(2) == 0 ? 1870055 : 1870056;
    lb1::Se(seSlot, voice);
    lb1::TrunkDelete(&trunk);
    if (hp < LB_CHAIN_HP_FULL) {
        if (hp > 0) {
            lb1::TrunkRestart(&trunk, damagedPackage);
        } else {
            lb1::TrunkRestart(&trunk, brokenPackage);
            lb1::Se(-1, 1870013);
        }
    }
}

// Uses the matrix that main stores just before this call.
void C_lb_chain_node::elf_control()
{
    if (trunk != nullptr)
        lb1::TrunkFollow(trunk, matrix);
}

// ---------------------------------------------------------------------------
// C_lb_star

C_lb_star::C_lb_star()
    : active(0),
      done(0),
      coreHit(0),
      bodyState(0),
      coreCooldown(0),
      chainState(0),
      seTimerA(0),
      seLimitA(0),
      seTimerB(0),
      seLimitB(0),
      seSlotA(-1),
      seSlotB(-1),
      bodyModel(nullptr),
      chainModel(nullptr),
      attachedModel(nullptr),
      bodyMotion{},
      chainMotion{},
      coreModel(nullptr),
      coreMotion(nullptr),
      coreFrame(0.0f),
      exposed(0),
      bodyFrame(0.0f),
      bodySpeed(1.0f),
      chainFrame(0.0f),
      chainSpeed(1.0f)
{
    _placement(kOpenPos);
    attachedPos = kOpenPos;
    seLimitA = 120 + lb1::Random(61);
    seLimitB = 120 + lb1::Random(61);
    bodyModel = lb1::Model(4);
    chainModel = lb1::Model(3);
    attachedModel = lb1::Model(0);
    coreModel = lb1::Model(2);
    bodyMotion[0] = lb1::Motion(50);
    bodyMotion[1] = lb1::Motion(44);
    for (int s = 0; s < LB_STAR_CHAIN_STATE_NUM; s++)
        chainMotion[s] = lb1::Motion(kChainMotionItems[s]);
    coreMotion = lb1::Motion(51);
    bodyFrame = lb1::StartFrame(bodyMotion[0]);
    chainFrame = lb1::StartFrame(chainMotion[0]);
    coreFrame = lb1::StartFrame(coreMotion);
    seSlotA = lb1::ReserveSlot();
    seSlotB = lb1::ReserveSlot();
    // A slot may stay empty if no object is obtained, which is why later loops test each pointer.
    for (SharedPointer<C_lb_chain_node>& c : chain) {
        c = ObjectFactory::GetObject<C_lb_chain_node>();
        if (c)
            c->seSlot = seSlotB;
    }
}

C_lb_star::~C_lb_star()
{
    lb1::ReleaseSlot(seSlotA);
    lb1::ReleaseSlot(seSlotB);
    // Assigning null gives up this object's share of each node.
    for (SharedPointer<C_lb_chain_node>& c : chain)
        c = static_cast<C_lb_chain_node*>(nullptr);
}

void C_lb_star::_placement(const KfVectorNNGL& at)
{
    pos = bodyNode1Pos = focusPos = at;
    rot.Set(0, lb1::ROT_HALF, 0);
    rot.reserved = 0;
    scale = KfVectorPoint(1.0f, 1.0f, 1.0f);
}

void C_lb_star::_timers()
{
    coreCooldown = 0;
    bodySpeed = chainSpeed = 1.0f;
    seTimerA = seTimerB = 0;
    seLimitA = 120 + lb1::Random(61);
    seLimitB = 120 + lb1::Random(61);
}

// Tells whether the chain still holds. An empty slot counts as broken, and any HP above 0 counts
// as whole.
bool C_lb_star::anyWhole() const
{
    for (const SharedPointer<C_lb_chain_node>& c : chain) {
        if (c && c->hp > 0)
            return true;
    }
    return false;
}

KfVectorNNGL C_lb_star::chainNodePos(int node) const { return lb1::NodePos(chainModel, node, pos, rot, scale); }

// Rewinds both state machines and repairs the chain for a new round. exposed is not touched here;
// chain state 0 sets it again on the next call of main.
void C_lb_star::reset()
{
    active = 1;
    done = 0;
    _placement(kResetPos);
    _timers();
    bodyState = 0;
    bodyFrame = lb1::StartFrame(bodyMotion[0]);
    _goChain(0);
    for (SharedPointer<C_lb_chain_node>& c : chain) {
        if (!c)
            continue;
        c->active = 1;
        c->hp = LB_CHAIN_HP_FULL;
        CsSetup(&c->sprite, c->crops, c->scene, 0, 1);
        // Removes the damaged or broken effect left from the last round, which would otherwise go
        // on following the repaired node.
        lb1::TrunkDelete(&c->trunk);
    }
    lb1::KillEffect(lb1::EFFECT_STAR);
    lb1::Effect(lb1::EFFECT_STAR, 12, 26, 5, pos);
    lb1::Se(seSlotA, 1870015);
}

void C_lb_star::main()
{
    if (!active)
        return;
    // The states go first because they set exposed and pose the models; the node positions below
    // are read from those poses.
    star_state_control();
    chain_state_control();
    star_elf_control();
    if (exposed) {
        // Drifts from the reset place to the open one, about 85 units away, at a rate of 3 per
        // unit of scale.
        lb1::Approach(&pos, kOpenPos, kMoveRate * lb1::Scale());
        if (coreCooldown > 0) {
            coreCooldown = int32_t(float(coreCooldown) - lb1::Scale());
            // A scale above the remaining count would leave a negative value, so it is held at 0.
            if (coreCooldown < 0)
                coreCooldown = 0;
        }
    }
    // States 1 to 3 look at the core, and state 0 and the exposed part of state 4 at the idle
    // node. Once state 4 closes the star, focusPos is left as it was, so the focus does not rise
    // with the star.
    if (chainState >= 1 && chainState <= 3)
        focusPos = chainNodePos(LB_STAR_CORE_NODE);
    else if (!(chainState == 4 && !exposed))
        focusPos = chainNodePos(LB_STAR_IDLE_NODE);
    attachedPos = lb1::NodePos(bodyModel, 3, pos, rot, scale);
    attachedPos.z += 10.0f;
    bodyNode1Pos = lb1::NodePos(bodyModel, 1, pos, rot, scale);
    // Chain slot i belongs to model node LB_CHAIN_FIRST_NODE + i. Inactive nodes are placed as
    // well, so their positions stay current.
    for (int i = 0; i < LB_STAR_CHAIN_NUM; i++) {
        if (!chain[i])
            continue;
        chain[i]->matrix = lb1::NodeMatrix(chainModel, LB_CHAIN_FIRST_NODE + i, pos, rot, scale);
        chain[i]->pos = KfVectorPoint(chain[i]->matrix.m[12], chain[i]->matrix.m[13], chain[i]->matrix.m[14]);
    }
    for (SharedPointer<C_lb_chain_node>& c : chain) {
        if (!c || !c->active)
            continue;
        // A broken node's marker stops moving, but its trunk is still placed below, so the broken
        // effect stays on the chain.
        if (c->hp > 0) {
            c->sprite.NextFrameSkip(1.0f);
            c->sprite.CalcScene(false);
        }
        c->elf_control();
    }
    se_contrl();
}

void C_lb_star::star_state_control()
{
    const int s = bodyState == 1 ? 1 : 0;
    if (!lb1::PlayOnce(bodyModel, bodyMotion[s], &bodyFrame, bodySpeed))
        return;
    // The change waits for the idle motion to finish, so the body does not jump when the last node
    // breaks. State 1 then repeats until reset.
    if (s == 0 && !anyWhole()) {
        bodyState = 1;
        bodyFrame = lb1::StartFrame(bodyMotion[1]);
    } else {
        bodyFrame = lb1::StartFrame(bodyMotion[s]);
    }
}

void C_lb_star::_goChain(int s)
{
    chainState = s;
    chainFrame = lb1::StartFrame(chainMotion[s]);
}

void C_lb_star::chain_state_control()
{
    const int s = chainState;
    HyMotion* m = chainMotion[s];
    const float start = lb1::StartFrame(m);
    switch (s) {
    case 0:
        // The star stays closed for the first 80 frames of the opening and is exposed for the
        // rest.
        exposed = chainFrame > start + kOpenFrames ? 1 : 0;
        if (lb1::PlayOnce(chainModel, m, &chainFrame, chainSpeed))
            _goChain(3);
        break;
    case 1:
    case 2:
    case 3:
        exposed = 1;
        if (!anyWhole()) {
            // With the whole chain broken the current motion runs at double speed, which shortens
            // the wait for the finale without cutting the motion off.
            if (lb1::PlayOnce(chainModel, m, &chainFrame, chainSpeed * 2.0f)) {
                _goChain(4);
                // Ends the sound that reset started in seSlotA.
                stopSlot(seSlotA);
                lb1::Se(-1, 1870012);
            }
        } else if (lb1::PlayOnce(chainModel, m, &chainFrame, chainSpeed)) {
            // Repeats the order 3, 2, 1, 3 while any node is whole.
            _goChain(s == 3 ? 2 : s == 2 ? 1 : 3);
        }
        break;
    case 4:
        if (chainFrame <= start + kFinaleOpen) {
            exposed = 1;
        } else {
            // exposed still holds the previous step's value here, so the closing sound plays on
            // the one step where it drops. It has to be tested before it is cleared.
            if (exposed)
                lb1::Se(-1, 1870078);
            exposed = 0;
            lb1::Approach(&pos, kRisePos, kMoveRate * lb1::Scale());
        }
        if (lb1::PlayOnce(chainModel, m, &chainFrame, chainSpeed))
            _goChain(0);
        // Looks the start frame up again because _goChain(0) may just have changed the state; the
        // frame then equals the new start and done is not raised by the old count.
        if (chainFrame > lb1::StartFrame(chainMotion[chainState]) + kFinaleDone)
            done = 1;
        break;
    default:
        break;
    }
    if (exposed)
        loopMotion(coreModel, coreMotion, &coreFrame, lb1::Scale());
}

void C_lb_star::star_elf_play() {}

void C_lb_star::star_elf_control() { lb1::MoveEffect(lb1::EFFECT_STAR, attachedPos); }

// Both timers stand still during the opening and after the chain is broken, so neither sound plays
// then.
void C_lb_star::se_contrl()
{
    if (chainState == 0 || !anyWhole())
        return;
    seTimerA = int32_t(float(seTimerA) + lb1::Scale());
    if (seTimerA > seLimitA) {
        // Uses the slot of the nodes' voices, so the idle voice and a hit voice do not overlap.
        // The first wait is 120 plus a draw, later ones 240 plus a draw.
        stopSlot(seSlotB);
        lb1::Se(seSlotB, lb1::Random(2) == 0 ? 1870049 : 1870050);
        seTimerA = 0;
        seLimitA = 240 + lb1::Random(61);
    }
    seTimerB = int32_t(float(seTimerB) + lb1::Scale());
    if (seTimerB > seLimitB) {
        lb1::Se(-1, 872032);
        seTimerB = 0;
        seLimitB = 200 + lb1::Random(101);
    }
}
