// The controller's side of the fire balls and the ice ball: shots and the
// shield against them, the return of the ice ball and its strike on the
// knocked-down boss.
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"

namespace {

constexpr float kBallShotRadius = 5.5f;
constexpr float kRushLead = 30.0f;

}  // namespace

// Each ball is handled by its state: done balls are freed, arrived ones meet the shield or hit the
// players, and flying ones can be shot. A ball set to FB_DONE by the shield stays in the list for
// this frame's Update; freeing happens only at the top of a later pass.
void CLastBoss03::UpdateFireBall()
{
    for (auto it = fireBalls.begin(); it != fireBalls.end();) {
        CFireBall* b = static_cast<CFireBall*>(*it);
        if (b->state == FB_DONE) {
            b->Clear();
            delete b;
            // erase returns the following element, so the loop must skip the increment at the
            // bottom.
            it = fireBalls.erase(it);
            continue;
        }
        if (b->state == FB_ARRIVED) {
            CameraShake();
            if (player != nullptr && player->Shielded()) {
                lb1::Se(-1, 1870034);
                b->state = FB_DONE;
                if (flashTrunk != nullptr) {
                    lb1::TrunkRestart(&flashTrunk, flashPackage);
                    flashOn = 1;
                }
            } else {
                lb1::Se(-1, 1870018);
                HitSequence(LB3_HIT_FIRE);
                ComboLoss();
            }
        } else if (b->state == FB_FLY && player != nullptr && player->shotNow &&
                   IzCollisionDistanceP2L(&b->position, &player->aimLine, nullptr) < kBallShotRadius) {
            // shotNow is not cleared here, so one shot can break several balls in the same frame,
            // each adding to the combo.
            b->state = FB_BROKEN;
            b->MakeBallBreak();
            lb1::Se(-1, 1870014);
            owner->Combo(static_cast<signed char>(player->gunPlayer));
        }
        b->Update();
        ++it;
    }
}

void CLastBoss03::_deleteFireBalls()
{
    for (CObjectBoss3* o : fireBalls) {
        CFireBall* b = static_cast<CFireBall*>(o);
        // The list holds raw pointers, so each ball is cleared and deleted here before the list is
        // emptied.
        b->Clear();
        delete b;
    }
    fireBalls.clear();
}

void CLastBoss03::DrawFireBall()
{
    for (CObjectBoss3* o : fireBalls)
        o->Draw();
}

void CLastBoss03::UpdateIceBall()
{
    if (iceBall == nullptr)
        return;
    CIceBall& ice = *iceBall;
    if (ice.state == IB_TO_PLAYERS && ice.reached) {
        if (player != nullptr && player->Shielded()) {
            // The same ball is launched again from where it is, towards one of seven hit points
            // picked at random.
            ice.InitIceBall(ice.position, Lb3_HitPoint(lb3::Random(7)), IB_TO_BOSS);
            lb1::Se(-1, 1870035);
        } else {
            ice.nextState = IB_BREAK;
            HitSequence(LB3_HIT_ICE);
            if (boss != nullptr)
                boss->nextState = BS_FALL;
            ComboLoss();
        }
        CameraShake();
    } else if (ice.state == IB_TO_BOSS && ice.reached && player != nullptr) {
        // A returned ball never counts as arrived while flights are moved
        // as they are; kept for a flight that would.
        KfVectorNNGL at = ice.position;
        owner->IncSuccessGauge(static_cast<signed char>(player->gunPlayer), targetHitGauge, &at, 0, 1, 0);
    }
    // rushCalled keeps the order from repeating on later frames. With flightTime 60 the test first
    // passes at elapsed 30, and the boss is given 60 - 30 - 1 = 29 frames.
    if (ice.state == IB_TO_BOSS && ice.flightTime - ice.elapsed <= kRushLead && !ice.rushCalled) {
        ice.rushCalled = 1;
        if (boss != nullptr)
            boss->CallBossRushToBall(ice.target, ice.flightTime - ice.elapsed - 1.0f);
    }
    ice.Update();
}

void CLastBoss03::UpdateIceBallCollisionBoss()
{
    if (boss == nullptr || iceBall == nullptr || player == nullptr)
        return;
    if (boss->state != BS_DOWN || iceBall->state != IB_TO_BOSS)
        return;
    // The reach is twice the boss's hitRadius: with a radius of 10, a ball closer than 20 counts.
    if (lb3::Length(lb3::Sub(iceBall->position, boss->position)) < 2.0f * boss->hitRadius) {
        KfVectorNNGL at = iceBall->position;
        // Credit goes to the shield player, who sent the ball back, not to the gun player.
        owner->IncSuccessGauge(static_cast<signed char>(player->shieldPlayer), iceHitGauge, &at, 0, 5, 0);
        iceBall->nextState = IB_BREAK;
    }
}
