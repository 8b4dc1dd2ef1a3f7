// Mini game 16's cars: the player cars on the pedals, their crashes and
// their way back, the computer car's timed speed orders and the enemy cars
// of leg 3 on their schedule of offsets from the course.
#include <algorithm>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/pedalgames/carrace04/pedal_game04_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

using p04::Scale;

// Bounds the speed to 0.02 .. 0.3. Even a car that slows for a long time keeps creeping forward,
// because 0.02 and not 0 is the floor.
float clampSpeed(float v)
{
    if (v > 0.3f)
        v = 0.3f;
    if (v < 0.02f)
        v = 0.02f;
    return v;
}

}  // namespace

CCarBase::CCarBase() : visible(1), model(nullptr)
{
    position = KfVectorPoint(0.0f, 0.0f, 0.0f);
    rotation.Set(0, 0x4000, 0);
    rotation.reserved = 0;
    scale = KfVectorPoint(0.05f, 0.05f, 0.05f);
    second = KfVectorPoint(0.0f, 0.0f, 0.0f);
    speed = KfVectorPoint(0.1f, 0.0f, 0.0f);
}

CCarBase::~CCarBase()
{
    // The car owns its model copy, so a copy must not be shared between two cars. Load frees the
    // old one before it stores a new one here.
    PedalDestroyObject(model);
}

// Moves the car along x, then holds it in a window around the reference, for which PlayerCarStep
// passes the camera eye. The side of the course picks the window: with reference.x at 10, a car at
// z -1.8 stays in 6 .. 14.5 and one at z 2.1 in 6.5 .. 13.6. The speed is left as it was, even at
// an edge.
void CCarBase::CarUpdate(KfVectorNNGL reference)
{
    position.x += speed.x * Scale();
    const float lo = position.z <= 0.0f ? reference.x - 4.0f : reference.x - 3.5f;
    const float hi = position.z <= 0.0f ? reference.x + 4.5f : reference.x + 3.6f;
    if (position.x < lo)
        position.x = lo;
    if (position.x > hi)
        position.x = hi;
}

CPlayerCar::CPlayerCar() : protection(0), present(0), boost(0), state(0) {}

// Tests the point against a flat box, 1.0 to either side in x and 0.2 in z, borders included.
// Height is ignored, so a point above or below the car counts as a hit too.
int CPlayerCar::CarCollsion(KfVectorNNGL point)
{
    return position.x - 1.0f <= point.x && point.x <= position.x + 1.0f && position.z - 0.2f <= point.z &&
                   point.z <= position.z + 0.2f
               ? 1
               : 0;
}

CComCar::CComCar() : speedMode(0) {}

void CPedalGame04::ReadyShow()
{
    if (!cameraCtrl || !cameraCtrl->finished || !cars || !comCar)
        return;
    const float s = Scale();
    comCar->visible = 1;
    // The limit is tested before the step, so a value may pass its end for one call and is set
    // back on the next. The z moves of both cars below work the same way.
    if (courseSpeed >= 0.2f)
        courseSpeed = 0.2f;
    else
        courseSpeed += 0.1f * s;
    CPlayerCar& a = cars[0];
    a.position.y = 1.6f;
    a.position.x += a.speed.x * s;
    if (a.position.z <= -1.8f)
        a.position.z = -1.8f;
    else
        a.position.z -= 0.1f * s;
    CPlayerCar& b = cars[1];
    b.position.y = 1.6f;
    b.position.x += b.speed.x * s;
    if (b.position.z >= 1.9f)
        b.position.z = 1.9f;
    else
        b.position.z += 0.1f * s;
    comCar->position.x += comCar->speed.x * s;
    // Set after the moves, so the new speeds first count in the next call.
    a.speed = KfVectorPoint(0.07f, 0.0f, 0.0f);
    b.speed = KfVectorPoint(0.07f, 0.0f, 0.0f);
    comCar->speed = KfVectorPoint(0.15f, 0.0f, 0.0f);
}

// Runs one car's cycle: 1 is driving, 2 crashed, 3 coming back. CheckCarCollision leads from 1 to
// 2, and the cases here lead from 2 to 3 and back to 1; in state 0 nothing happens. The caller
// must have the cars allocated and pass 0 or 1.
void CPedalGame04::PlayerCarStep(int p)
{
    const float s = Scale();
    CPlayerCar& car = cars[p];
    switch (car.state) {
    case 1:
        car.protection = std::max(0, static_cast<int>(static_cast<float>(car.protection) - s));
        // The order matters: the pedal sets the speed, the speed moves the car, and the collision
        // test then sees the new place.
        Car_Control(static_cast<signed char>(p));
        car.CarUpdate(cameraEye);
        CheckCarCollision(static_cast<signed char>(p));
        p04::AdvanceWrap(car.model, s);
        break;
    case 2:
        car.protection = std::max(0, static_cast<int>(static_cast<float>(car.protection) - s));
        // A crashed car is not moved in this state; it waits until CourseX() lies 14 ahead of it,
        // and is then put back 4 behind.
        if (car.position.x <= CourseX() - 14.0f) {
            p04::Play(driver[p], driverDrive[p], 0.0f);
            car.speed = KfVectorPoint(0.3f, 0.0f, 0.0f);
            car.position = p == 0 ? KfVectorPoint(CourseX() - 4.0f, 1.6f, -1.8f)
                                  : KfVectorPoint(CourseX() - 4.0f, 1.65f, 2.1f);
            car.state = 3;
            p04::Play(car.model, carDrive[p], 2.0f);
            PedalSeStart(-1, P04SE_BACK_IN);
        }
        p04::AdvanceWrap(car.model, s);
        break;
    case 3:
        car.CarUpdate(cameraEye);
        // Pedals and collisions are not looked at until the car has caught up with CourseX(). The
        // 90 units of protection then keep it from crashing again at once.
        if (car.position.x >= CourseX()) {
            car.speed = KfVectorPoint(courseSpeed, 0.0f, 0.0f);
            car.protection = 90;
            car.state = 1;
        }
        p04::AdvanceWrap(car.model, s);
        break;
    default:
        break;
    }
}

// Handles the release, the press and the held pedal in that order. Press and release both bring
// the car back to the course speed, and from there holding adds 0.002 per unit of Scale() while
// letting go takes off the same amount.
void CPedalGame04::Car_Control(signed char p)
{
    if (!cars || (p != 0 && p != 1))
        return;
    const float s = Scale();
    CPlayerCar& car = cars[p];
    if (PedalRelease(p)) {
        PedalSeStop(SeSlot(p == 0 ? 1 : 2));
        PedalSeStart(SeSlot(p == 0 ? 3 : 4), p == 0 ? P04SE_RELEASE_P1 : P04SE_RELEASE_P2);
        // The drive motions restart only if the press pose is still on; for player 1 the timer
        // below may have ended it already.
        if (car.boost) {
            p04::Play(car.model, carDrive[p], 2.0f);
            p04::Play(driver[p], driverDrive[p], 0.0f);
            car.boost = 0;
        }
        car.speed = KfVectorPoint(courseSpeed, 0.0f, 0.0f);
    }
    if (PedalPress(p)) {
        const int id = P04FX_PRESS + p;
        // A quick second press finds the old effect alive under the same id, so it is ended before
        // the restart.
        if (PedalEffectAlive(id))
            PedalKillEffect(id);
        PedalStartEffect(id, PEDALGAME04_BANK, 5, 16, 5, car.position.x - 0.8f, car.position.y + 0.1f,
                         car.position.z - 0.2f);
        PedalSeStop(SeSlot(p == 0 ? 3 : 4));
        PedalSeStart(SeSlot(p == 0 ? 1 : 2), p == 0 ? P04SE_PRESS_P1 : P04SE_PRESS_P2);
        if (car.boost == 0) {
            if (p == 0) {
                p04::Play(driver[0], driverPress[0], 0.0f);
                p04::Play(car.model, carPress[0], 2.0f);
                // At a Scale() of 1 the pose ends on the 26th held call, when the timer first
                // falls below 0. Player 2 has no timer and keeps the pose until the release.
                boostTimer = 25.0f;
            } else {
                p04::Play(car.model, carPress[1], 2.0f);
                p04::Play(driver[1], driverPress[1], 0.0f);
            }
            car.boost = 1;
        }
        car.speed = KfVectorPoint(courseSpeed, 0.0f, 0.0f);
    }
    if (PedalHeld(p)) {
        car.speed.x = clampSpeed(car.speed.x + 0.002f * s);
        // Player 1's boost pose runs out on any held pedal.
        if (cars[0].boost) {
            boostTimer -= s;
            if (boostTimer < 0.0f) {
                p04::Play(cars[0].model, carDrive[0], 2.0f);
                p04::Play(driver[0], driverDrive[0], 0.0f);
                cars[0].boost = 0;
            }
        }
        return;
    }
    car.speed.x = clampSpeed(car.speed.x - 0.002f * s);
}

// A protected car is not tested. Otherwise a skull, or in leg 3 an enemy car, sends the car into
// state 2.
void CPedalGame04::CheckCarCollision(signed char p)
{
    CPlayerCar& car = cars[p];
    if (car.protection != 0)
        return;
    bool hit = false;
    for (int i = 0; skulls && i < PEDALGAME04_SKULL_NUM; i++) {
        if (car.CarCollsion(skulls[i].position)) {
            // The loop does not look at skullInUse, so the struck skull is moved away as well as
            // released.
            skulls[i].position.x = 0.0f;
            skullInUse[i] = 0;
            hit = true;
        }
    }
    if (subPhase == 4) {
        const float x = car.position.x;
        // Compares x alone. With CourseX() at 100, enemy 0 at offset -3 stands at 97 and hits at
        // 99.735 or less; enemy 2 at offset +2 stands at 102 and hits at 100.9 or more.
        if (p == 0 && enemy[0] && enemy[2])
            hit = hit || x <= enemy[0]->position.x + 2.735f || x >= enemy[2]->position.x - 1.1f;
        if (p == 1 && enemy[1] && enemy[3])
            hit = hit || x <= enemy[1]->position.x + 2.985f || x >= enemy[3]->position.x - 1.6f;
    }
    if (!hit)
        return;
    // Protection also bars the car from catching hearts and makes it blink until it has run down.
    car.protection = 240;
    if (p == 0)
        PedalStartEffect(P04FX_CRASH, PEDALGAME04_BANK, 1, 12, 5, car.position.x, car.position.y, car.position.z);
    else
        PedalStartEffect(P04FX_CRASH + 1, PEDALGAME04_BANK, 2, 13, 5, car.position.x, car.position.y,
                         car.position.z);
    p04::Play(car.model, carCrash[p], 2.0f);
    car.speed = KfVectorPoint(0.0f, 0.0f, 0.0f);
    p04::Play(driver[p], driverCrash[p], 0.0f);
    PedalSeStart(-1, P04SE_CRASH);
    car.state = 2;
    combo[p] = 0;
    if (g_pGameUI)
        g_pGameUI->DestroyCombo(p);
}

void CPedalGame04::ComOrders()
{
    const int pat = comPattern < 0 || comPattern > 2 ? 0 : comPattern;
    const float s = Scale();
    for (int r = 0; r < 200; r++) {
        const float t = ComControl[pat][r][0];
        // The window includes playTime and excludes its end, so a clock that advances by Scale()
        // meets an order once. At playTime 173 and a scale of 1, the order at 173.8 is taken now.
        // Filler rows with time 0 can match at the very start and give kind 0, slowing down.
        if (playTime <= t && t < playTime + s) {
            comCar->speedMode = ComControl[pat][r][1] == 1.0f ? 2 : 0;
            comCar->speed = KfVectorPoint(courseSpeed, 0.0f, 0.0f);
            return;
        }
    }
}

// Changes the speed but does not move the car. Mode 0 slows at half the rate at which mode 2
// speeds up: from 0.2 at a scale of 1, ten calls give 0.19 or 0.22.
void CPedalGame04::Car_Com_Control()
{
    if (!comCar)
        return;
    const float s = Scale();
    float v = comCar->speed.x;
    if (comCar->speedMode == 0)
        v -= 0.002f * s * 0.5f;
    else if (comCar->speedMode == 2)
        v += 0.002f * s;
    comCar->speed = KfVectorPoint(clampSpeed(v), 0.0f, 0.0f);
}

// Follows the car's current row of start, end, from and to. Inside the row's time it drives
// towards the offset; outside it falls through to the default move.
void CPedalGame04::EnyCarMove(int i)
{
    if (i < 0 || i >= PEDALGAME04_ENEMY_NUM || !enemy[i])
        return;
    CCarBase& car = *enemy[i];
    const float s = Scale();
    const float T = static_cast<float>(leg3Time);
    const float x0 = CourseX();
    const int pat = enemyPattern < 0 || enemyPattern > 2 ? 0 : enemyPattern;
    const int step = std::min(std::max(enemyStep[i], 0), 9);
    const int32_t* row = EnyPos[pat][i][step];
    const float start = static_cast<float>(row[0]);
    const float end = static_cast<float>(row[1]);
    const float from = static_cast<float>(row[2]);
    const float to = static_cast<float>(row[3]);
    if (row[0] != -1) {
        // Only a car that starts 7 or more away is announced, 60 units ahead: a row starting at
        // 120 sounds its warning when leg3Time reaches 60. _drawLeg3 shows the sign while the flag
        // is set.
        if ((from <= -7.0f || from >= 7.0f) && T <= start - 60.0f && start - 60.0f < T + s) {
            PedalSeStart(SeSlot(6 + i), P04SE_WARNING);
            enemyWarning[i] = 1;
        }
        if (T <= start && start < T + s)
            PedalSeStop(SeSlot(6 + i));
        const bool active = start <= T && T < end;
        if (active)
            enemyWarning[i] = 0;
        if (T < end) {
            if (active) {
                // The car is not placed at `from`; it gains the row's difference on top of the
                // course speed. From -9 to -5 in 60 units adds about 0.067 per unit. An active row
                // has end above start, so the divisor is not zero.
                car.position.x += (courseSpeed + (to - from) / (end - start)) * s;
                if (to - from <= 0.0f)
                    car.position.x = std::max(car.position.x, x0 + to);
                else
                    car.position.x = std::min(car.position.x, x0 + to);
                return;
            }
        } else if (enemyStep[i] < 9) {
            // One row is passed per call. The zero rows after the schedule end at 0, so they are
            // passed in turn until step 9 stays.
            enemyStep[i]++;
        }
    }
    // The default move keeps the car out of the gap -3 .. +2 around the course.
    float& x = car.position.x;
    if (x0 < x && x < x0 + 2.0f)
        x = x0 + 2.0f;
    if (x0 - 3.0f < x && x < x0) {
        x = x0 - 3.0f;
        return;
    }
    x += courseSpeed * s;
}
