// Shots of game 20 in their fixed order (windmills and tower, walls, the
// star's weak point or body, the devilons, the bats), and the windmills'
// turning, damage, break-up and fall.
#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

// The summed sub-areas may exceed the triangle's area by this fraction: the
// rounding of Heron's formula must not turn a crossing inside the triangle
// away, while a point clearly outside still misses.
constexpr float kAreaTolerance = 1e-4f;

// The height below which BreakWindmills hides each falling mill.
const float kMillFloor[3] = {-40.0f, -60.0f, -70.0f};
// The row follows bossPhase, 0 or anything else, and the column is the mill. The spin gained from
// a hit is added on top.
const float kSpinBase[2][3] = {{100.0f, 200.0f, 150.0f}, {200.0f, 400.0f, 300.0f}};

}  // namespace

// The normal is not brought to unit length: it is the cross product of two edges, so it is zero
// when the points lie on one line. Callers have to check for that.
P08Plane GetPlaneFromPoints(const KfVectorNNGL& a, const KfVectorNNGL& b, const KfVectorNNGL& c)
{
    P08Plane plane;
    plane.point = a;
    const KfVectorNNGL ab = b - a;
    const KfVectorNNGL ac = c - a;
    KfOuterProduct(&plane.normal, &ab, &ac);
    plane.normal.w = 0.0f;
    return plane;
}

// Heron's formula: sides 3, 4 and 5 give s = 6 and q = 6 * 3 * 2 * 1 = 36, so the area is 6. For a
// nearly flat triangle rounding can push q below zero, which counts as no area instead of reaching
// the square root.
float AcreageOfTriangle(const KfVectorNNGL& a, const KfVectorNNGL& b, const KfVectorNNGL& c)
{
    const float l1 = (a - b).Length();
    const float l2 = (a - c).Length();
    const float l3 = (c - b).Length();
    const float s = (l1 + l2 + l3) * 0.5f;
    const float q = s * (s - l1) * (s - l2) * (s - l3);
    return q > 0.0f ? KfSqrt(q) : 0.0f;
}

// Finds where the line meets the triangle's plane, then compares areas. The three triangles
// between that point and the corners add up to the whole area when the point is inside and to more
// when it is outside. With an area of 50, a sum up to about 50.005 still counts as a hit. The
// crossing is written only on success, and cross may be null.
bool P08LineThroughTriangle(const IzCollisionLine& line, const KfVectorNNGL& a, const KfVectorNNGL& b,
                            const KfVectorNNGL& c, KfVectorNNGL* cross)
{
    const P08Plane plane = GetPlaneFromPoints(a, b, c);
    // A triangle without area has no plane to cross.
    if (plane.normal.LengthSquare() <= 0.0f)
        return false;
    KfVectorNNGL planeWords[2] = {plane.point, plane.normal};
    KfVectorNNGL p;
    if (IzCollisionDistanceL2PL(&line, planeWords, &p) != 0.0f)
        return false;
    const float whole = AcreageOfTriangle(a, b, c);
    const float parts = AcreageOfTriangle(p, a, b) + AcreageOfTriangle(p, a, c) + AcreageOfTriangle(p, b, c);
    if (parts > whole * (1.0f + kAreaTolerance))
        return false;
    if (cross)
        *cross = p;
    return true;
}

// ---------------------------------------------------------------------------
// Shots.

void CPedalGame08::Shoot(int p)
{
    if (p != 0 && p != 1)
        return;
    if (!g_pGameInput || !g_pGameInput->inputEnabled || !pCreditMgr || !pCreditMgr->inPlay[p])
        return;
    if (!Input_GunPressSub(static_cast<signed char>(p)))
        return;
    // Set before the star and the aim line are checked, so a trigger pull counts as a shot even
    // when nothing can be tested.
    shot[p] = true;
    if (!star)
        return;
    const KfVectorNNGL s = star->position;
    IzCollisionLine line;
    line.pos.Init();
    line.vec.Init();
    // Without an aim line the shot tests nothing.
    if (!Input_GetTarget(static_cast<signed char>(p), 5, 0, &line.pos, &line.vec, nullptr, nullptr, nullptr))
        return;
    line.pos.w = 1.0f;
    line.vec.w = 0.0f;

    // The windmill test must stay on the left of the condition: it also records blade damage,
    // which has to happen at any star depth. The obstacle stops the shot only while the star is
    // behind z = -218. With the star at -200 a blade is damaged and the shot goes on to the wall
    // test, which can still stop it because -200 is below -193.
    if (GunLineCollisionWithWindmill(line) && s.z < -218.0f)
        return;
    for (const auto& t : TriangeListForScreen) {
        if (P08LineThroughTriangle(line, SCREENPOINTLIST[t[0]], SCREENPOINTLIST[t[1]], SCREENPOINTLIST[t[2]], nullptr) &&
            s.z < -193.0f)
            return;
    }

    const signed char sp = static_cast<signed char>(p);
    KfVectorNNGL weak;
    // Only a weak point hit at rotation.y == 0 hurts the star; at another angle it just earns the
    // smaller gaugeStar call. A hit on the star does not end the shot, so the swarm and the bats
    // are tested as well.
    if (star->CheckCollision(line, &weak)) {
        hit[p] = true;
        if (star->rotation.y == 0) {
            star->Hurt();
            PedalSeStart(-1, P08SE_HURT_B);
            IncSuccessGauge(sp, gaugeHurt, &weak, 0, 2, 0);
        } else {
            IncSuccessGauge(sp, gaugeStar, &weak, 0, 1, 0);
        }
    } else if (star->hurtTimer <= 0 && star->rotation.y == 0 && star->screenState == STAR_ON_PATH && star->body) {
        const int nodes = star->body->GetNodeCount();
        // The reach grows with the star: a scale of 1.5 accepts nodes up to 3 units from the line.
        const float reach = 2.0f * star->scale.x;
        for (int n = 0; n <= 68 && n < nodes; n++) {
            if (n >= 42 && n <= 46)
                continue;
            KfVectorNNGL at;
            if (!star->BodyNode(n, &at))
                continue;
            KfVectorNNGL foot;
            foot.Init();
            if (IzCollisionDistanceP2L(&at, &line, &foot) > reach)
                continue;
            if (!PedalEffectAlive(P08FX_STAR_BODY)) {
                PedalStartEffect(P08FX_STAR_BODY, PEDALGAME08_BANK, 9, 26, 5, foot.x, foot.y, foot.z);
                PedalSetEffectRot(P08FX_STAR_BODY, g_rot.x, g_rot.y, g_rot.z);
            }
            hit[p] = true;
            IncSuccessGauge(sp, gaugeStar, &at, 0, 1, 0);
            PedalSeStart(-1, P08SE_BODY_HIT_A);
            PedalSeStart(-1, P08SE_BODY_HIT_B);
            // One node is enough; going on would pay the gauge again for neighbouring nodes on the
            // same line.
            break;
        }
    }

    if (devilon) {
        CDevilon& d = *devilon;
        int killed = 0;
        KfVectorNNGL last;
        last.Init();
        // Each pass fells the first living member on the line, and clearing alive lets the next
        // pass find another. One shot can therefore fell several, and the loop ends as soon as a
        // pass finds none.
        for (int pass = 0; pass < DEVILON_NUM; pass++) {
            int found = -1;
            for (int i = 0; i < DEVILON_NUM; i++) {
                if (d.alive[i] && IzCollisionDistanceP2L(&d.sphere[i].center, &line, nullptr) <= d.sphere[i].radius) {
                    found = i;
                    break;
                }
            }
            if (found < 0)
                break;
            d.frame[found] = d.fallMotion ? d.fallMotion->GetStartMotionFrame() : 0.0f;
            d.alive[found] = false;
            // CDevilon::Draw picks this flag up, clears it and starts the fall effect at the
            // member's centre.
            d.falling[found] = true;
            PedalSeStart(-1, P08SE_SHOT_DOWN);
            last = d.sphere[found].center;
            killed++;
        }
        if (killed > 0) {
            hit[p] = true;
            // The whole group is paid in one call at the place of the last member found: three
            // kills at a gauge of 2 give 6.
            if (killed * gaugeDevilon > 0.0f)
                IncSuccessGauge(sp, killed * gaugeDevilon, &last, 0, 1, 0);
        }
    }

    // There is no break, so one line can bring down several bats, each paid separately. BatBeKill
    // only changes the state and PassBats does the removal, so the list stays intact during this
    // loop.
    for (CBat* bat : bats) {
        if (bat->state != BAT_FLYING)
            continue;
        // With the constructor's radius of 10 and scale of 0.5, a bat is hit within 5 units of the
        // line.
        if (IzCollisionDistanceP2L(&bat->position, &line, nullptr) > bat->radius * bat->scale.x)
            continue;
        bat->BatBeKill();
        PedalSeStart(-1, P08SE_SHOT_DOWN);
        hit[p] = true;
        if (gaugeBat > 0.0f)
            IncSuccessGauge(sp, gaugeBat, &bat->position, 0, 1, 0);
    }
}

// One node object serves all three mills, placed by each mill's own position, turn and scale. The
// corners are nodes 1 to 8, hence the need for at least nine nodes; on false the array is left
// unwritten.
bool CPedalGame08::BladeCorners(int w, KfVectorNNGL corners[8]) const
{
    if (!windmillNodes || windmillNodes->GetNodeCount() < 9)
        return false;
    const Windmill& m = mill[w];
    for (int k = 0; k < 8; k++) {
        KfMatrixNNGL at;
        windmillNodes->GetNodeConverted(&at, &m.pos, &m.rot, &m.scale, k + 1);
        KfGetMatrixTranslation(&corners[k], &at);
        corners[k].w = 1.0f;
    }
    return true;
}

// Stops at the first blade triangle crossed, so a shot damages one mill at most. The tower is
// tried only after all blades and blocks the shot without taking damage.
bool CPedalGame08::GunLineCollisionWithWindmill(const IzCollisionLine& line)
{
    for (int w = 0; w < 3; w++) {
        KfVectorNNGL c[8];
        if (!BladeCorners(w, c))
            continue;
        Windmill& m = mill[w];
        for (int t = 0; t < 4; t++) {
            KfVectorNNGL cross;
            if (!P08LineThroughTriangle(line, c[TriangeList[t][0]], c[TriangeList[t][1]], c[TriangeList[t][2]],
                                        &cross))
                continue;
            // Spin does not add up: a hit during a running spin leaves the speed as it is.
            if (m.spin <= 0.1f)
                m.spin = bossPhase == 0 ? 240.0f : 2400.0f;
            m.hits++;
            // Hits rise by one at a time, so each equality matches once and the model is swapped
            // once per stage.
            if (m.hits == 8 || m.hits == g_hitMaxCunt - 5) {
                PedalDestroyObject(windmillModel[w]);
                windmillModel[w] = PedalDuplicateObject3D(PEDALGAME08_BANK, m.hits == 8 ? 11 : 12);
            }
            const int id = P08FX_BLADE + t;
            PedalStartEffect(id, PEDALGAME08_BANK, 10, 27, 5, cross.x, cross.y, cross.z);
            PedalSetEffectScl(id, KfVectorPoint(2, 2, 2));
            PedalSeStart(-1, P08SE_BLADE);
            return true;
        }
    }
    for (const auto& t : TriangeListForTower)
        if (P08LineThroughTriangle(line, POINTLIST[t[0]], POINTLIST[t[1]], POINTLIST[t[2]], nullptr))
            return true;
    return false;
}

void CPedalGame08::PlayWindmill()
{
    const float s = FrameRateMgr_GetScale();
    const int row = bossPhase == 0 ? 0 : 1;
    for (int w = 0; w < 3; w++) {
        Windmill& m = mill[w];
        // In phase 0 a freshly hit middle mill turns by 240 + 200 = 440 units per step at frame
        // scale 1.
        m.rot.z = static_cast<int32_t>(static_cast<float>(m.rot.z) - s * (m.spin + kSpinBase[row][w]));
    }
}

void CPedalGame08::SpinDown()
{
    for (Windmill& m : mill)
        m.spin = m.spin >= 0.0f ? m.spin - 80.0f : 0.0f;
}

void CPedalGame08::BreakWindmills()
{
    const float s = FrameRateMgr_GetScale();
    for (int w = 0; w < 3; w++) {
        Windmill& m = mill[w];
        // Reaching the limit is not enough: with a limit of 30 the 31st hit starts the fall. The
        // flag is not cleared here, so the fall carries on in later calls.
        if (m.hits > g_hitMaxCunt)
            m.falling = true;
        if (!m.falling)
            continue;
        // CPedalGame08::Draw shows a falling mill only on odd counts up to MG_LOOP, which makes it
        // blink.
        m.fallCount++;
        m.rot.x = static_cast<int32_t>(static_cast<float>(m.rot.x) + 910.0f * s);
        m.pos.y -= 2.0f * s;
        if (m.pos.y < kMillFloor[w])
            m.visible = false;
    }
}
