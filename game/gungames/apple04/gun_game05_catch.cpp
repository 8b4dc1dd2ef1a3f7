// The apple-tree game's catching: falling apples bounce off the catchers'
// heads towards the baskets or drop into the baskets, a collected apple
// credits a player's gauge share and the shooter's combo, the reaction
// models play, and in the last sub-phase the lamps light with the gauge.
#include <cmath>

#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/apple04/gun_game05_local.h"
#include "game/minigame/mini_game_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"

using namespace gun05;

namespace {

// Per catcher (left, right): head node and lift of the bounce test, basket
// nodes for the catch test and caught apples and for bounced apples, the
// head lift for bounced apples, catch distance, lowest y, x factor of a
// bounced apple.
struct CatcherRow {
    int headNode;
    float headLift;
    int catchNode;
    int bounceBasketNode;
    float bouncedHeadLift;
    float catchDistance;
    float lowestY;
    float bounceXFactor;
};
constexpr CatcherRow kRow[2] = {
    {17, 0.8f, 11, 11, 2.2f, 4.5f, -8.0f, 5.0f},
    {18, 1.2f, 11, 12, 1.5f, 6.5f, -12.0f, 4.0f},
};
constexpr int kBouncedHeadNode = 17;
constexpr float kHeadReach = 3.5f;
constexpr float kHeadRest = 3.3f;
constexpr float kCatchTop = 3.55f;
constexpr float kBounceLow = -13.0f, kBounceHigh = 3.05f;
constexpr float kApproach = 0.1f;

int CatcherOf(const SDRAWSTATE& d) { return d.position.x < 0.0f ? 0 : 1; }

float Dist3(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// v scaled to length len; a zero vector stays zero.
KfVectorNNGL Towards(const KfVectorNNGL& from, const KfVectorNNGL& to, float len)
{
    // From (0, 0, 0) to (3, 4, 0) with len 0.1 the length is 5 and the result (0.06, 0.08, 0).
    KfVectorNNGL v = KfVectorDirection(to.x - from.x, to.y - from.y, to.z - from.z);
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l > 0.0f) {
        v.x *= len / l;
        v.y *= len / l;
        v.z *= len / l;
    }
    return v;
}

}  // namespace

KfVectorNNGL CGunGame05::HeadPoint(int c, int node, float lift) const
{
    KfVectorNNGL h = NodePos(catcher[c], node, catcherPos[c], catcherRot[c], catcherScale[c]);
    h.y += lift * mg::Scale();
    return h;
}

// Follows the same chain as _drawBasket: catcher node, turn, then node 1 of the basket, so a
// change to the turn has to be made in both. Without a basket the catcher's node serves, and
// without a catcher or node the catcher's position.
KfVectorNNGL CGunGame05::BasketPoint(int c, int node) const
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    if (catcher[c] == nullptr ||
        !catcher[c]->GetNodeConverted(&m, &catcherPos[c], &catcherRot[c], &catcherScale[c], node))
        return catcherPos[c];
    // The basket hangs at the node turned by (0, 0x4000, 0xC000).
    const KfVectorNNGL at = KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    // The translation is taken out for the turn and put back after it, so the turn changes the
    // basket's direction and leaves its place alone.
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    KfRotateMatrixXYZ(&m, &m, 0, 0x4000, 0xC000);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    if (basket[c] == nullptr)
        return at;
    KfMatrixNNGL out;
    if (!basket[c]->GetNodeConverted(&out, &m, 1))
        return at;
    return KfVectorPoint(out.m[12], out.m[13], out.m[14]);
}

// At most one apple bounces per call, as the first hit returns. z is not compared, and a bomb
// passes the head and goes on falling.
void CGunGame05::ColBetweenAppleAndHead()
{
    if (apples == nullptr || drawStates == nullptr)
        return;
    for (int i = 0; i < appleCount; i++) {
        SAPPLE& a = apples[i];
        const SDRAWSTATE& d = drawStates[i];
        if (a.state != APPLE_FALLING || a.bomb || !(d.position.y > kBounceLow && d.position.y < kBounceHigh))
            continue;
        const int c = CatcherOf(d);
        const KfVectorNNGL h = HeadPoint(c, kRow[c].headNode, kRow[c].headLift);
        if (std::fabs(d.position.x - h.x) > kHeadReach || std::fabs(d.position.y - h.y) > kHeadReach)
            continue;
        // A stunned catcher lets the apple pass.
        if (stunTimer[c] > 0)
            continue;
        a.state = APPLE_BOUNCED;
        Se(403222, 5.0f);
        HyMotion* bonk = catcherMotion[c][MOT_BONK];
        bonkFrame[c] = bonk ? bonk->GetStartMotionFrame() : 0.0f;
        if (catcher[c] && bonk)
            catcher[c]->SetMotionBlend(bonk, bonkFrame[c]);
        Effect(13203 + c, GUN05_BANK, 29, 63, h);
        return;
    }
}

// Unlike the head test this goes through all the apples, so several can be caught in one call. An
// apple that has already bounced is no longer falling and is passed over.
void CGunGame05::IsGetApple()
{
    if (apples == nullptr || drawStates == nullptr)
        return;
    for (int i = 0; i < appleCount; i++) {
        SAPPLE& a = apples[i];
        const SDRAWSTATE& d = drawStates[i];
        if (a.state != APPLE_FALLING || a.bomb || d.position.y > kCatchTop)
            continue;
        const int c = CatcherOf(d);
        const KfVectorNNGL b = BasketPoint(c, kRow[c].catchNode);
        // For the left catcher, an apple 3 units off in x and 3 in y is about 4.24 away, within
        // 4.5, and is caught unless it is below y -8 or the catcher is stunned.
        if (Dist3(d.position, b) <= kRow[c].catchDistance && d.position.y >= kRow[c].lowestY && stunTimer[c] <= 0) {
            lampUpdateWanted = 1;
            a.state = APPLE_CAUGHT;
        }
    }
}

// A new step of length 0.1 towards the basket is added to the old fall speed: at scale 1, straight
// above the basket with velocity y -0.5, the apple gets -0.6 and then -0.7. x and z do not build
// up, as they come from the new step alone.
void CGunGame05::_caught(int i)
{
    SAPPLE& a = apples[i];
    SDRAWSTATE& d = drawStates[i];
    const int c = CatcherOf(d);
    const float scale = mg::Scale();
    const KfVectorNNGL b = BasketPoint(c, kRow[c].catchNode);
    catchPoint[c] = b;
    const float u = a.velocity.y;
    a.velocity = Towards(d.position, b, kApproach);
    a.velocity.y += u * scale;
    a.velocity.x = 1.1f * scale * a.velocity.x;
    // Height alone decides here. catchPoint has to be set before this, since _collect passes its
    // address on to the gauge.
    if (b.y >= d.position.y)
        _collect(i, c);
    // The caught apple moves by its whole velocity each frame.
    d.position.x += a.velocity.x;
    d.position.y += a.velocity.y;
    d.position.z += a.velocity.z;
}

void CGunGame05::_bounced(int i)
{
    SAPPLE& a = apples[i];
    SDRAWSTATE& d = drawStates[i];
    const int c = CatcherOf(d);
    const float scale = mg::Scale();
    const KfVectorNNGL b = BasketPoint(c, kRow[c].bounceBasketNode);
    catchPoint[c] = b;
    const float u = a.velocity.y;
    a.velocity = Towards(d.position, b, kApproach);
    a.velocity.y += u * scale;
    // The factor 5.0 or 4.0, against 1.1 in _caught, allows up to 0.5 or 0.4 in x per frame at
    // scale 1, which carries the apple from the head over to the basket.
    a.velocity.x = kRow[c].bounceXFactor * scale * a.velocity.x;
    if (b.y >= d.position.y) {
        _collect(i, c);
        lampUpdateWanted = 1;
    }
    d.position.x += a.velocity.x * scale;
    d.position.y += a.velocity.y * scale;
    d.position.z += a.velocity.z * scale;
    // Resting on the head rather than sinking through it.
    const KfVectorNNGL h = HeadPoint(c, kBouncedHeadNode, kRow[c].bouncedHeadLift);
    // Near the head the y move is taken back while x and z stay, so the apple slides off sideways.
    // Its velocity is kept and goes on building up meanwhile.
    if (Dist3(d.position, h) <= kHeadRest)
        d.position.y -= a.velocity.y * scale;
}

// In modes 0 and 1 both catchers work for the player of that number; otherwise each catcher has
// its own player.
int CGunGame05::CreditedPlayer(int c) const
{
    if (c == 0)
        return playerMode == 1 ? 1 : 0;
    return playerMode == 0 ? 0 : 1;
}

// The gauge share goes to the catcher's player but the combo to the shooter, so with two players
// one can fill the other's gauge. A golden apple is worth three plain ones.
void CGunGame05::_collect(int i, int c)
{
    SAPPLE& a = apples[i];
    a.state = APPLE_COLLECTED;
    const signed char q = static_cast<signed char>(CreditedPlayer(c));
    if (a.golden) {
        Se(403235, 1.0f);
        IncSuccessGauge(q, 3.0f * AppleValue(), &catchPoint[c], 0, 3, 0);
    } else {
        Se(403225, 1.0f);
        IncSuccessGauge(q, AppleValue(), &catchPoint[c], 0, 1, 0);
    }
    if (a.shooter == 0)
        Combo(0);
    else if (a.shooter == 1)
        Combo(1);
}

void CGunGame05::_collected(int i)
{
    SAPPLE& a = apples[i];
    if (a.golden)
        KillFx(13140 + i);
    const int h = i < GUN05_HALF_NUM ? 0 : 1;
    halfCollected[h] = 1;
    if (a.golden)
        goldenCollected[h] = 1;
    const int r = int(KfRandomI(5));
    if (!Calls().alive(13001 + r))
        Effect(13001 + r, GUN05_BANK, 15 + r, 49 + r, KfVectorPoint(0.0f, -27.0f, -23.0f));
    reactionPlaying[r] = 1;
    a.state = APPLE_HIDDEN;
    Refill(h, i);
}

// The rewind at the end leaves the model in its first pose, in which Draw goes on showing it until
// it is picked again.
void CGunGame05::_reactions()
{
    const float scale = mg::Scale();
    for (int k = 0; k < 5; k++) {
        if (!reactionPlaying[k])
            continue;
        Gun5Anim& r = reactionModel[k];
        r.frame += scale;
        if (r.motion && r.frame > r.motion->GetMaxMotionFrame()) {
            reactionPlaying[k] = 0;
            r.frame = r.motion->GetStartMotionFrame();
        }
        if (r.model)
            r.model->SetFrameMotion(r.frame);
    }
}

void CGunGame05::_lampUpdate()
{
    if (!lampUpdateWanted)
        return;
    lampUpdateWanted = 0;
    float g = gauge[0];
    if (playerMode == 1)
        g = gauge[1];
    else if (playerMode == 2)
        g = gauge[0] + gauge[1];
    // What gets lit is the rise since the last update, rounded down, so a half-full gauge wants
    // half the lamps. A gauge that stays or falls lights none, and none go out.
    const int wanted = int(g * float(GUN05_LAMP_NUM));
    for (int k = 0; k < wanted - lampsWanted && lampsLit < GUN05_LAMP_NUM; k++) {
        // The first unlit entries of lampOrder are the lamps still dark. The pick changes places
        // with the last of them, so it cannot be drawn again: with 0, 1, 2, 3 dark, a pick of
        // entry 1 leaves 0, 3, 2 in front.
        const int unlit = GUN05_LAMP_NUM - lampsLit;
        const int a = unlit > 1 ? int(KfRandomI(uint32_t(unlit))) : 0;
        const int n = lampOrder[a];
        lampOn[n] = 1;
        lamps[n].state = 2;
        lamps[n].counter = 0;
        lampOrder[a] = lampOrder[unlit - 1];
        lampOrder[unlit - 1] = n;
        lampsLit += 1;
    }
    lampsWanted = wanted;
}
