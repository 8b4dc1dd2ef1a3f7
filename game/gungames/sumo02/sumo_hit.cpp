// The wrestler's hit spheres, the reaction to a shot and his afterimages.
#include <cmath>

#include "game/gungames/sumo02/sumo.h"
#include "game/gungames/sumo02/sumo_local.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"

using namespace gun03;

namespace {

// Turns the posed body into hit spheres, finds the sphere a shot passes through, picks the
// reaction, and runs the afterimages of the sidesteps. UpdateCollision refreshes the centres from
// the body nodes; GetHurtJoint tests a line against them and sets the state, motion and counters
// that Main acts on. The sphere number links these parts: radii, centres and motion choices use
// the same order. _playGhost creates the afterimage effects and ExecGhostSumo places and steps
// them.
KfVectorNNGL Mix(const KfVectorNNGL& a, float ka, const KfVectorNNGL& b, float kb)
{
    return KfVectorPoint(a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb);
}

}  // namespace

void CSumo::UpdateCollision()
{
    KfVectorNNGL p[23];
    for (int n = 3; n <= 22; n++)
        p[n] = NodePosition(n);
    // Sphere 0 sits one unit beyond node 18, away from node 17.
    KfVectorNNGL d = KfVectorDirection(p[18].x - p[17].x, p[18].y - p[17].y, p[18].z - p[17].z);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Coinciding nodes leave d at zero instead of dividing by it, and sphere 0 then sits on node
    // 18.
    if (len > 0.0f)
        d = KfVectorDirection(d.x / len, d.y / len, d.z / len);
    spheres[0].center = KfVectorPoint(p[18].x + d.x, p[18].y + d.y, p[18].z + d.z);
    spheres[1].center = Mix(p[17], 0.5f, p[12], 0.5f);
    spheres[2].center = p[11];
    // Two thirds of the way from node 3 to node 4: coordinates 0 and 3 give 2.
    spheres[3].center = Mix(p[3], 1.0f / 3.0f, p[4], 2.0f / 3.0f);
    spheres[4].center = Mix(p[4], 0.5f, p[5], 0.5f);
    spheres[5].center = p[6];
    spheres[6].center = Mix(p[7], 1.0f / 3.0f, p[8], 2.0f / 3.0f);
    spheres[7].center = Mix(p[8], 0.5f, p[9], 0.5f);
    spheres[8].center = p[10];
    spheres[9].center = Mix(p[14], 0.5f, p[15], 0.5f);
    spheres[10].center = Mix(p[15], 2.0f / 3.0f, p[16], 1.0f / 3.0f);
    spheres[11].center = p[16];
    spheres[12].center = Mix(p[20], 0.5f, p[21], 0.5f);
    spheres[13].center = Mix(p[21], 2.0f / 3.0f, p[22], 1.0f / 3.0f);
    spheres[14].center = p[22];
    for (IzCollisionSphere& s : spheres)
        s.center.w = 1.0f;
}

int CSumo::PickSphere(const IzCollisionLine& line) const
{
    float best = 1000000000.0f;
    int result = -1;
    for (int i = 0; i < SUMO_SPHERE_NUM; i++) {
        KfVectorNNGL foot;
        const float d = IzCollisionDistanceP2L(&spheres[i].center, &line, &foot);
        const float r = spheres[i].radius;
        // Touching is a miss, and so is a distance that is not a number.
        if (!(r > d))
            continue;
        const float fx = foot.x - line.pos.x, fy = foot.y - line.pos.y, fz = foot.z - line.pos.z;
        // The smallest key wins, and an equal one keeps the lower sphere number. A foot 10 away
        // with d 3 and r 4 gives 10 - 5 = 5.
        const float key = std::sqrt(fx * fx + fy * fy + fz * fz) - std::sqrt(d * d + r * r);
        if (key < best) {
            best = key;
            result = i;
        }
    }
    return result;
}

namespace {

// Back (state 5) and hit (state 6) motions by sphere; sphere 2 draws one of
// three.
int BackMotion(int sphere)
{
    static const int kSphere2[3] = {155, 156, 157};
    if (sphere == 0) return 164;
    if (sphere == 1) return 161;
    if (sphere == 2) return kSphere2[KfRandomI(3)];
    if (sphere <= 5) return 168;
    if (sphere <= 8) return 172;
    if (sphere <= 11) return 166;
    return 170;
}
// Groups the spheres as BackMotion does, so a change of sphere order must reach both. A miss must
// be sorted out beforehand: -1 would fall into the group up to 5.
int HitMotion(int sphere)
{
    static const int kSphere2[3] = {160, 158, 159};
    if (sphere == 0) return 165;
    if (sphere == 1) return 162;
    if (sphere == 2) return kSphere2[KfRandomI(3)];
    if (sphere <= 5) return 169;
    if (sphere <= 8) return 173;
    if (sphere <= 11) return 167;
    return 171;
}

}  // namespace

int CSumo::GetHurtJoint(IzCollisionLine& line)
{
    // A shot refused here leaves lastHitJoint as it was, unlike a miss, which stores -1.
    if (!rushStarted)
        return -1;
    const int result = PickSphere(line);
    lastHitJoint = result;
    if (result < 0)
        return result;
    switch (state) {
    case SUMO_GUARD:
        guardHitCount += 1;
        break;
    case SUMO_DAMAGE_TO_PROTECT:
        break;
    case SUMO_PROTECT: {
        HyMotion* flinch = Motion(204);
        blendFrame = StartOf(flinch);
        blendEnd = LastOf(flinch);
        if (bodyModel)
            bodyModel->SetMotionBlend(flinch, blendFrame);
        blending = 1;
        Se(349688);
        break;
    }
    default:
        // During a sidestep the hit is counted and heard but he goes on moving; the reaction
        // starts only with moveDir at -1.
        if (moveDir == -1) {
            entered = 0;
            if (homePosition.z <= -22.5f) {
                state = SUMO_HIT;
                // At -22.5 or deeper the hit's travel is dropped, so it cannot push him further: a
                // hip at -23 comes here, one at -10 keeps the travel of its back motion. The flag
                // must be set before SetMotion, which reads it.
                keepHomeDepth = 0;
                SetMotion(HitMotion(result));
            } else {
                state = SUMO_BACK;
                keepHomeDepth = 1;
                SetMotion(BackMotion(result));
            }
        }
        hitCount += 1;
        Se(349688, 2.0f);
        break;
    }
    return result;
}

KfVectorNNGL CSumo::GetSumoHipPosition() { return NodePosition(SUMO_HIP_NODE); }

namespace {

// The world matrix of a body node at the wrestler's placement; the
// placement alone without a body.
KfMatrixNNGL NodeMatrix(const CSumo& s, int node)
{
    KfMatrixNNGL m;
    if (!s.bodyModel || !s.bodyModel->GetNodeConverted(&m, &s.position, &s.rotation, &s.scale, node)) {
        KfUnitMatrix(&m);
        HyObject3DComposeTRS(&m, &m, &s.position, &s.rotation, &s.scale);
    }
    return m;
}

}  // namespace

// Starts afterimage `follow` at the hip and `anchored` at body node 1.
void CSumo::_playGhost(int follow, int anchored)
{
    const KfMatrixNNGL m2 = NodeMatrix(*this, 2);
    const KfMatrixNNGL m1 = NodeMatrix(*this, 1);
    const int entries[2] = {follow, anchored};
    const KfMatrixNNGL* at[2] = {&m2, &m1};
    for (int k = 0; k < 2; k++) {
        SumoGhost& g = ghost[entries[k]];
        // A sidestep begun while the last effect still exists replaces it.
        delete g.effect;
        g.effect = nullptr;
        if (!g.package || !g.package->IsLoaded())
            continue;
        CTrunk* t = new CTrunk(1.0f);
        AcrSetTrunkMatrix(t, at[k]);
        t->Start(g.package->GetDataInst(), 0, nullptr, g.package->GetMomServer(), g.package->GetLightServer());
        g.effect = t;
    }
    // Played once per sidestep, even when neither package is loaded.
    mg::Calls().sePlay(349697, 1.0f);
}

void CSumo::PlayGhostLeft() { _playGhost(0, 2); }

void CSumo::PlayGhostRight() { _playGhost(1, 3); }

void CSumo::ExecGhostSumo()
{
    const float dt = mg::Scale() > 0.0f ? mg::Scale() : 0.0f;
    const KfMatrixNNGL m2 = NodeMatrix(*this, 2);
    for (int k = 0; k < 2; k++) {
        if (AckTrunk* t = ghost[k].effect) {
            AcrSetTrunkMatrix(t, &m2);
            t->ServerExec(dt);
            t->ServerPostExec();
        }
    }
    // Entries 2 and 3 are placed at node 1 once per sidestep and then left behind, while 0 and 1
    // follow the hip on each call.
    if (!ghostAnchored) {
        const KfMatrixNNGL m1 = NodeMatrix(*this, 1);
        for (int k = 2; k < 4; k++)
            if (ghost[k].effect)
                AcrSetTrunkMatrix(ghost[k].effect, &m1);
        ghostAnchored = 1;
    }
}
