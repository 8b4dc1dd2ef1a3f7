// Mini game 15's feet: each orbits by itself, a pedal press brings it down
// and the landing stamps what lies under it, or stuns the player when a
// needle spider is there.
#include <cmath>

#include "game/app/config_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/pedalgames/spider03/pedal_game03.h"
#include "game/pedalgames/spider03/pedal_game03_local.h"
#include "graphics/kf_varn/kf_math.h"

using namespace pg03;

namespace {

int markerId(int p)
{
    return p == 0 ? PEDALGAME03_MARKER_P1 : PEDALGAME03_MARKER_P2;
}

// Recovers the foot's centre from its area, which OrbitStep moves even in the ready phases, when
// footCentre is not stored.
KfVectorNNGL areaCentre(const Rect& a)
{
    return KfVectorPoint((a.xMin + a.xMax) / 2.0f, 0.0f, (a.zMin + a.zMax) / 2.0f);
}

}  // namespace

void CPedalGame03::CtrlP1()
{
    _ctrl(0);
}

void CPedalGame03::CtrlP2()
{
    _ctrl(1);
}

// Each call runs one of three states: idle (stampTimer -1), where the foot orbits and a press is
// taken; stunned, which is entered only while idle; or stamping (stampTimer 0 or more), where
// OrbitStep is not called and the area stays put until _land has tested it.
void CPedalGame03::_ctrl(int p)
{
    FootControl& f = foot[p];
    const float s = Scale();
    if (f.stampTimer == -1) {
        if (f.stunned) {
            _stunStep(p);
            return;
        }
        // An absent player's foot neither stamps nor orbits.
        if (!IsPresent(p))
            return;
        if (cameraSettled && PedalPress(p)) {
            StartPairAt(stampEffect[p], footCentre[p][0], footCentre[p][1], true);
            f.stampTimer = 0;
        }
        // Runs on the press frame as well, as the last orbit step before the foot freezes; _land
        // tests the area this step leaves behind.
        OrbitStep(p, false);
        return;
    }
    // The window reaches one scaled frame past stampDelay: with a delay of 5 and s at 1, a timer
    // of 5 still enters, since 5 < 6.
    if (static_cast<float>(f.stampTimer) < static_cast<float>(f.stampDelay) + s) {
        f.stampTimer = PedalAdvance(f.stampTimer, s);
        if (f.stampTimer > f.stampDelay) {
            // Carries the timer further past the window, so the next call falls through to the
            // reset and a stamp lands once. This has to come before _land, which sets stampTimer
            // to -1 on a needle hit; advancing afterwards would spoil that idle mark.
            f.stampTimer = PedalAdvance(f.stampTimer, s);
            _land(p);
        }
        return;
    }
    f.stampTimer = -1;
}

// Computes the position afresh from orbitCounter instead of adding a step to the old one. The area
// is moved but not resized, so its width and depth must be set before the first call.
void CPedalGame03::OrbitStep(int p, bool ready)
{
    FootControl& f = foot[p];
    const bool two = playerMode == 2;
    // The stage whose rule applies: the ready phases follow stage 1.
    const int stage = ready ? 1 : subPhase == 4 ? 3 : subPhase == 2 ? 2 : 1;
    // A lone player gets the fixed period of 120 in stage 3, two players in stages 1 and 3.
    // Elsewhere orbitPeriod counts, and 120 replaces a value of zero or less, which could not
    // serve as the divisor below.
    int limit = f.orbitPeriod;
    if ((!two && stage == 3) || (two && (stage == 1 || stage == 3)))
        limit = 120;
    if (limit <= 0)
        limit = 120;
    // A full turn is 65536, so a counter of 30 with a limit of 120 gives 16384, a quarter turn.
    // Player 2 is shifted by half a turn.
    int a = f.orbitCounter * 65536 / limit;
    if (p == 1)
        a += 0x8000;
    float r = orbitRadius;
    if (stage == 2) {
        // Stage 2 leaves orbitRadius alone and widens this separate radius by 0.1 per call, up to
        // 9.0. Both feet share it.
        widenRadius = std::fmin(widenRadius + 0.1f, 9.0f);
        r = widenRadius;
    }
    const double cosA = KfCos(a);
    const double z = static_cast<double>(r) * KfSin(a) + 6.0;
    double x;
    // A lone foot follows an ellipse around x 5, twice as wide as it is deep; two players get
    // circles around x -7 and x 17. At radius 3 and angle 0 the lone foot is at x -1, and the
    // first of two players at x -10.
    if (!two)
        x = 5.0 - 2.0 * static_cast<double>(r) * cosA;
    else if (p == 0)
        x = -7.0 - static_cast<double>(r) * cosA;
    else
        x = 17.0 + static_cast<double>(r) * cosA;
    if (!ready) {
        footCentre[p][0] = static_cast<float>(x);
        footCentre[p][1] = static_cast<float>(z);
    }
    Rect& area = f.area;
    const double halfW = std::fabs(static_cast<double>(area.xMax) - area.xMin) / 2.0;
    const double halfD = std::fabs(static_cast<double>(area.zMax) - area.zMin) / 2.0;
    area.xMin = static_cast<float>(x - halfW);
    area.xMax = static_cast<float>(x + halfW);
    area.zMin = static_cast<float>(z - halfD);
    area.zMax = static_cast<float>(z + halfD);
    PedalSetEffectPos(markerId(p), KfVectorPoint(static_cast<float>(x), 0.0f, static_cast<float>(z)));
    f.orbitCounter = PedalAdvance(f.orbitCounter, Scale());
    if (f.orbitCounter >= limit)
        f.orbitCounter = 0;
}

void CPedalGame03::_stunStep(int p)
{
    FootControl& f = foot[p];
    // The call that ends the stun does nothing else; orbit and presses resume with the next one.
    if (f.stunTimer >= f.stunDuration) {
        f.stunTimer = 0;
        f.stunned = 0;
        return;
    }
    const float s = Scale();
    if (PedalEffectAlive(markerId(p))) {
        const KfVectorNNGL c = areaCentre(f.area);
        // The timer modulo 3 picks angles of 0, 120 and 240 degrees, so the marker shakes by 0,
        // about +0.17 and about -0.17 in x. The shake starts from the unmoved area each time and
        // does not add up.
        const int w = static_cast<int>(static_cast<float>(f.stunTimer % 3) / 3.0f * 65536.0f);
        float offset = 0.2f * KfSin(w);
        if (p == 1)
            offset *= s;
        PedalSetEffectPos(markerId(p), KfVectorPoint(c.x + offset, 0.0f, c.z));
    }
    // The stun runs out even when the marker cannot be shown.
    f.stunTimer = PedalAdvance(f.stunTimer, s);
}

int CPedalGame03::_catch(SharedPointer<CSpider>* spiders, int count, const Rect& area)
{
    int caught = 0;
    for (int i = 0; i < count; i++) {
        CSpider* d = spiders[i].Get();
        if (!d || d->state != SPIDER_STATE_ALIVE)
            continue;
        // The margin grows with the spider: size 0.6 is caught up to 0.75 outside the area, size
        // 1.0 up to 1.25. The bounds themselves are excluded.
        const float m = 1.25f * d->size;
        const float x = d->position.x;
        const float z = d->position.z;
        if (area.xMin - m < x && x < area.xMax + m && area.zMin - m < z && z < area.zMax + m) {
            // Leaving the alive state here keeps a later landing from counting the same spider
            // again.
            d->timer = 0;
            d->stamped = 1;
            d->state = SPIDER_STATE_DYING;
            caught++;
        }
    }
    return caught;
}

void CPedalGame03::_land(int p)
{
    FootControl& f = foot[p];
    const signed char sp = static_cast<signed char>(p);
    if (CCameraCtrl* c = cameraCtrl.Get()) {
        c->InitShake();
        c->mode = 1;
        c->counter = 0;
    }
    // Needles are counted before the kill, so a single needle spider in the area spares the
    // manager's other spiders there. Without a manager both results stay 0 and the landing still
    // goes on.
    CSpiderManager* m = spiderManager.Get();
    const int needles = m ? (p == 0 ? m->NeedleSpiderInAreaP1(f.area) : m->NeedleSpiderInAreaP2(f.area)) : 0;
    int score = 0;
    if (!f.stunned && needles == 0 && m)
        score = m->_killSpiderInArea(f.area.xMin, f.area.zMin, f.area.xMax, f.area.zMax);
    KfVectorNNGL centre = areaCentre(f.area);

    // The demonstration spiders are not the manager's, so they are caught here, whatever the
    // needle count says.
    if (subPhase == 0) {
        const int k = _catch(demoSpiders, 8, f.area);
        if (k > 0) {
            for (int i = 0; i < k; i++)
                Combo(sp);
            IncSuccessGauge(sp, static_cast<float>(k) * 0.5f / targetValue, &centre, 0, 1, 0);
            PedalSeStart(-1, PEDALGAME03_SE_SCORED, 10.0f);
        } else if (p == 1) {
            PedalSeStart(-1, PEDALGAME03_SE_EMPTY, 1.0f);
        }
    }

    if (needles > 0) {
        StartPairAt(needleEffect[p], footCentre[p][0], footCentre[p][1], true);
        PedalSeStart(-1, p == 0 ? PEDALGAME03_SE_NEEDLE_P1 : PEDALGAME03_SE_NEEDLE_P2, 1.0f);
        // The idle mark lets _ctrl enter the stun on the next call, without the reset call that
        // follows an ordinary landing.
        f.stampTimer = -1;
        f.stunned = 1;
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(sp);
        PedalSeStart(-1, PEDALGAME03_SE_NEEDLE, 1.0f);
    } else {
        if (subPhase == 4) {
            if (stage3Timer > 130) {
                const int g = _catch(goldenSpiders, 6, f.area);
                if (g == 0) {
                    PedalSeStart(-1, PEDALGAME03_SE_EMPTY, 1.0f);
                } else {
                    for (int i = 0; i < g; i++)
                        Combo(sp);
                    // Golden spiders pay a fixed share that ignores targetValue: three at once add
                    // 0.3 with two players and 0.15 otherwise.
                    const float step = playerMode == 2 ? 0.1f : 0.05f;
                    IncSuccessGauge(sp, static_cast<float>(g) * step, &centre, 0, (score + 1) / 2, 0);
                    PedalSeStart(-1, PEDALGAME03_SE_GOLDEN, 1.0f);
                }
            } else {
                PedalSeStart(-1, PEDALGAME03_SE_EMPTY, 1.0f);
            }
        }
        if (score > 0) {
            // The combo grows by the number of kills but the gauge by their score: a score of 10
            // against a targetValue of 50 adds 0.1.
            const int kills = m ? m->lastKillCount : 0;
            for (int i = 0; i < kills; i++)
                Combo(sp);
            IncSuccessGauge(sp, static_cast<float>(score) / targetValue * 0.5f, &centre, 0, (score + 1) / 2, 0);
            PedalSeStart(-1, PEDALGAME03_SE_SCORED, 10.0f);
        } else {
            PedalSeStart(-1, PEDALGAME03_SE_EMPTY, 1.0f);
        }
        // The flag is cleared even when the player's lives are full, so one stamp pays out once;
        // the combo counts it in either case.
        if (m && m->lifeStamped) {
            Combo(sp);
            const int lives = pGameMgr ? pGameMgr->life[p] : -1;
            const int max = pConfigMgr ? pConfigMgr->GetLifeMax() : 0;
            if (lives < max) {
                if (pGameMgr)
                    pGameMgr->life[p] = lives + 1;
                if (g_pGameUI)
                    g_pGameUI->UpdateAddLifeEffect(sp, &m->lifePosition);
            }
            m->lifeStamped = 0;
        }
    }
    if (m)
        m->AliveSpiderJump(centre, 30.0f);
}
