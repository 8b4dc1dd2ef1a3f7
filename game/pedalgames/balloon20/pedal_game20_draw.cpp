// The balloon pump game's drawing: the scene (backgrounds, props, stands,
// pumping characters, flying zombies, queues, balloons, size guides and
// bursts) with its draw priorities, colour offsets and depth-write masks in
// layer 5, the shadows of stands and zombies, and the gauges in layer 16.
#include <algorithm>

#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// Switched on as a pair for the shadows and the balloon pass, and off again afterwards.
constexpr uint32_t kBlendBits = HY_ATTR_DIFFUSE2 | HY_ATTR_ALPHA;

// Every setter below goes through here, so _stackAttribute runs before each write to the current
// attribute. The result may be null, which is why each setter tests it.
HyAttribute* changing(HyEnv* env)
{
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

void priority(HyEnv* env, int value)
{
    if (HyAttribute* a = changing(env))
        a->m_sortPriority = static_cast<int16_t>(value);
}

void colour(HyEnv* env, float r, float g, float b, float fourth)
{
    if (HyAttribute* a = changing(env)) {
        a->m_color[0] = r;
        a->m_color[1] = g;
        a->m_color[2] = b;
        a->m_alpha = fourth;
    }
}

void colour(HyEnv* env, const float c[4])
{
    colour(env, c[0], c[1], c[2], c[3]);
}

// True stores 1 in the three m_depthWriteOff entries, so "on" means that depth writing is off.
void depthMask(HyEnv* env, bool on)
{
    if (HyAttribute* a = changing(env))
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = on ? 1 : 0;
}

void blendBits(HyEnv* env, bool on)
{
    if (HyAttribute* a = changing(env))
        a->_setControl(on ? 0xFFFFFFFFu : ~kBlendBits, on ? kBlendBits : 0);
}

// The angle counts 0x10000 to a full turn, so 0x4000 and 0xc000 are quarter turns in opposite
// directions, one for each slot. Set takes three angles, so the reserved field is cleared by hand.
KfRotationNNGL turn(int y)
{
    KfRotationNNGL r;
    r.Set(0, y, 0);
    r.reserved = 0;
    return r;
}

void draw(HyObject3D* o, const KfVectorNNGL& at, const KfRotationNNGL& rot, const KfVectorNNGL& scale)
{
    if (o)
        o->Draw(&at, &rot, &scale);
}

void draw(HyObject3D* o, const KfVectorNNGL& at, const KfRotationNNGL& rot, float scale = 1.0f)
{
    draw(o, at, rot, KfVectorPoint(scale, scale, scale));
}

// A node's translation turned to the slot: (-z, y, x) on the right,
// (z, y, -x) on the left for the balloons, (-z, y, -x) for the shadows.
KfVectorNNGL turned(const KfVectorNNGL& t, int slot, bool shadow)
{
    // A node at (1, 2, 3) becomes (-3, 2, 1) for slot 0. For slot 1 it gives (3, 2, -1) for a
    // balloon but (-3, 2, -1) for a shadow, because drawShadow still multiplies x by side, which
    // turns -3 into 3.
    if (slot == 0)
        return KfVectorPoint(-t.z, t.y, t.x);
    return KfVectorPoint(shadow ? -t.z : t.z, t.y, -t.x);
}

}  // namespace

void CPedalGame20::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    g_EnvMgr->SetEnv(5);
    if (phase != MG_READY && phase != MG_LOOP && phase != MG_SUCCESS && phase != MG_FAILED && phase != MG_CLOSE)
        return;
    // curEnv is what drawShadow draws into, so it must hold layer 5 until the scene is done;
    // _drawGauges then replaces it with layer 16.
    curEnv = g_EnvMgr->SetEnv(5);
    if (!curEnv || !curEnv->GetCurrentAttribute())
        return;
    // The positions used by the scene are absolute, so the current matrix has to be the identity.
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    curEnv->SetCurrentMatrix(&identity);
    _drawScene(curEnv);
    _drawGauges();
}

// Attributes are set as the drawing goes and hold until the next setter call, so the order
// matters. The models drawn without the blend bits come first for both slots, then the balloons,
// size guides and bursts with them. The blend bits and the priority are put back at the end.
void CPedalGame20::_drawScene(HyEnv* env)
{
    const KfRotationNNGL none = turn(0);
    priority(env, 127);
    for (HyObject3D* b : background)
        draw(b, KfVectorPoint(centreX + 2.0f, 0.0f, 0.0f), none);
    if (keptMode == 0) {
        draw(creators[0].prop, KfVectorPoint(9.0f, 0.0f, -18.0f), turn(0xc000));
    } else {
        draw(creators[0].prop, KfVectorPoint(9.0f, 5.6f, -22.0f), turn(0xc000));
        if (keptMode == 2)
            draw(creators[1].prop, KfVectorPoint(-9.0f, 0.0f, -18.0f), turn(0x4000));
        draw(modeProp, KfVectorPoint(5.0f, 0.0f, -20.0f), none);
    }

    const int slots = PlayersToFree();
    for (int j = 0; j < slots; j++) {
        priority(env, 1);
        draw(stand[j], KfVectorPoint(side[j] * 12.0f, 0.0f, -20.0f), none);
        draw(creators[j].body, creators[j].position, turn(j == 0 ? 0x4000 : 0xc000));
        const CP20_FlyZombieGrup& g = flyGroups[j];
        for (int i = 0; i < g.count && i < P20_FLY_ZOMBIE_NUM; i++)
            draw(g.members[i].model, g.members[i].position, none, 2.0f);
        drawShadow(static_cast<unsigned char>(j));
        priority(env, 3);
        for (int k = 0; k < ZombiesToFree(); k++) {
            CP20_Zombie& z = zombies[j][k];
            if (z.queuePos == P20_QUEUE_GONE || !z.model)
                continue;
            // The pose is set right before drawing from the zombie's own frame. Offsets are kept
            // as for slot 0, and slot 1 mirrors only x and turns the other way.
            z.model->SetFrameMotion(z.motionFrame);
            const KfVectorNNGL at = KfVectorPoint(j == 0 ? z.offset.x : -z.offset.x, z.offset.y, z.offset.z);
            draw(z.model, at, turn(j == 0 ? 0xc000 : 0x4000));
        }
    }

    blendBits(env, true);
    for (int j = 0; j < slots; j++) {
        const KfRotationNNGL carrierTurn = turn(j == 0 ? 0xc000 : 0x4000);
        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++) {
            // Both balloons can be active at once: the released one flies off while the next is
            // being pumped.
            CP20_Balloon& balloon = balloons[P20_BALLOONS_PER_PLAYER * j + b];
            if (!balloon.active)
                continue;
            priority(env, 5);
            // The carrier needs the neutral colour set again here, since the body of the previous
            // balloon leaves its own offset in the attribute.
            colour(env, 0.0f, 0.0f, 0.0f, 1.0f);
            draw(balloon.carrier, balloon.position, carrierTurn);
            colour(env, balloon.colourOffset);
            // The body hangs on node 0 of the carrier at its current pose, so moving the carrier's
            // motion frame is what makes the balloon fly.
            const KfVectorNNGL t = turned(P20_NodeTranslation(balloon.carrier, 0), j, false);
            if (!balloonHidden[j]) {
                depthMask(env, true);
                const KfVectorNNGL at = KfVectorPoint(balloon.position.x + t.x, balloon.position.y + t.y + 3.8f,
                                                      balloon.position.z + t.z);
                draw(balloon.body, at, carrierTurn, balloon.scale);
                depthMask(env, false);
            }
        }
        CP20_Balloon& cur = CurrentBalloon(j);
        priority(env, 2);
        colour(env, 0.0f, 0.0f, 0.0f, fade);
        depthMask(env, true);
        // A full balloon has scale 1 + size, and the guide is drawn just under that: for size 16
        // it is 16.983 against 17.
        draw(sizeGuide[j], KfVectorPoint(j == 0 ? 12.0f : -12.0f, 17.3f, -20.0f), cur.rotation,
             (cur.size + 1.0f) * 0.999f);
        depthMask(env, false);
        // The burst takes the balloon's scale at the moment it went over full, which stays
        // unchanged until _cooldown resets the balloon.
        if (players[j].burstPending && burst[j]) {
            burst[j]->SetFrameMotion(burstFrame[j]);
            colour(env, cur.colourOffset);
            draw(burst[j], KfVectorPoint(side[j] * 12.0f, 10.5f, -20.0f), none, cur.scale);
        }
    }
    blendBits(env, false);
    priority(env, 127);
}

void CPedalGame20::drawShadow(unsigned char slot)
{
    HyEnv* env = curEnv;
    if (!env)
        return;
    const int row = ZombiesToFree();
    KfVectorNNGL at[P20_ZOMBIE_ROW];
    float scale[P20_ZOMBIE_ROW];
    float height[P20_ZOMBIE_ROW];
    // All places are worked out before anything is drawn. Each model is posed first because the
    // node translation is read from the current pose; without a model the shadow lies at the
    // zombie's offset.
    for (int k = 0; k < row; k++) {
        CP20_Zombie& z = zombies[slot][k];
        if (z.model)
            z.model->SetFrameMotion(z.motionFrame);
        const KfVectorNNGL t = turned(P20_NodeTranslation(z.model, 1), slot, true);
        const KfVectorNNGL p = KfVectorPoint(z.offset.x + t.x, z.offset.y + t.y, z.offset.z + t.z);
        // The value falls from 1 at y 0 to 0 at y 40, so a higher zombie has a wider and fainter
        // shadow. For kind 0 at y 20 it is 0.5, giving scale 1.3 * 1.5 = 1.95 and alpha 0.175,
        // against 1.3 and 0.35 on the ground.
        height[k] = std::max(0.0f, (40.0f - p.y) / 40.0f);
        scale[k] = (z.kind == 0 ? 1.3f : 1.8f) * (2.0f - height[k]);
        // Each shadow lies 0.05 above the one before it, so overlapping shadows of a row do not
        // share a plane.
        at[k] = KfVectorPoint(side[slot] * p.x, float(k) * 0.05f, p.z);
    }
    const KfRotationNNGL none = turn(0);
    blendBits(env, true);
    colour(env, 0.0f, 0.0f, 0.0f, 0.3f);
    priority(env, 1);
    draw(standShadow[slot][0], KfVectorPoint(side[slot] * 5.0f, 0.005f, -20.0f), none, 1.7f);
    priority(env, 0);
    draw(standShadow[slot][1], KfVectorPoint(side[slot] * 12.0f, 0.001f, -20.0f), none, 1.2f);
    for (int k = 0; k < row; k++) {
        priority(env, k + 2);
        colour(env, 0.0f, 0.0f, 0.0f, 0.35f * height[k]);
        draw(zombieShadow[slot][k], at[k], none, scale[k]);
    }
    // The caller goes on to draw zombies without blending, so the shadow colour and the blend bits
    // must not stay set.
    colour(env, 0.0f, 0.0f, 0.0f, 1.0f);
    priority(env, 127);
    blendBits(env, false);
}

void CPedalGame20::_drawGauges()
{
    curEnv = g_EnvMgr->SetEnv(16);
    if (!curEnv)
        return;
    auto drawSprite = [](CCsPlayer& p, KfMatrixNNGL* m) {
        if (p.scene && p.texCrops)
            p._DrawProcess(0, m);
    };
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    // A single gauge is moved by -280. With two, slot 0 is drawn with the identity before the same
    // matrix is moved by -370 for slot 1, so the order of these calls fixes which gauge goes
    // where.
    if (PlayersToFree() < 2) {
        const KfVectorNNGL by = KfVectorDirection(-280.0f, 0.0f, 0.0f);
        KfTranslateMatrix(&m, &m, &by);
        drawSprite(gaugeSprite[0], &m);
    } else {
        drawSprite(gaugeSprite[0], &m);
        const KfVectorNNGL by = KfVectorDirection(-370.0f, 0.0f, 0.0f);
        KfTranslateMatrix(&m, &m, &by);
        drawSprite(gaugeSprite[1], &m);
    }
}
