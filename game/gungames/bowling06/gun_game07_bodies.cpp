// The bowling game's bodies: the pins with their two spheres and the ball.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "game/gungames/gun_fx.h"
#include "game/minigame/mini_game_local.h"
#include "model/Math/Math/nnmath.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

// Simulates pins and ball as bodies that trade pushes: a contact becomes a Receive_a_power call,
// which changes velocity and spin, and Integrate or Move later turns those into position and
// matrices. Velocity is distance and spin is angle, 65536 to a turn, for one unscaled step;
// mg::Scale() stretches both when a body moves. Hit has to run for the whole rack before
// Integrate, because it compares pins by the sphere positions Integrate last stored. The pins
// share s_StrikeSEFlag, so after one knock has sounded the rest stay silent until it is set to 1
// again.
int32_t Ctarget::s_StrikeSEFlag = 1;
// Copying is deleted for both classes, so the constructors and destructors keep these counts
// exact.
int32_t Ctarget::s_live = 0;
int32_t Cball::s_live = 0;

namespace {

KfVectorNNGL Zero() { return KfVectorDirection(0.0f, 0.0f, 0.0f); }

// The base matrix translated to a position.
void Translated(KfMatrixNNGL* out, const KfMatrixNNGL& base, const KfVectorNNGL& pos)
{
    *out = base;
    KfTranslateTargetMatrix(out, &pos);
}

KfVectorNNGL Add(const KfVectorNNGL& a, const KfVectorNNGL& b) { return KfVectorDirection(a.x + b.x, a.y + b.y, a.z + b.z); }
KfVectorNNGL Sub(const KfVectorNNGL& a, const KfVectorNNGL& b) { return KfVectorDirection(a.x - b.x, a.y - b.y, a.z - b.z); }
KfVectorNNGL Mul(const KfVectorNNGL& a, float k) { return KfVectorDirection(a.x * k, a.y * k, a.z * k); }
float Dot(const KfVectorNNGL& a, const KfVectorNNGL& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const KfVectorNNGL& a) { return std::sqrt(Dot(a, a)); }
KfVectorNNGL Cross(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    return KfVectorDirection(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// A zero vector stays zero.
KfVectorNNGL Normalise(const KfVectorNNGL& a)
{
    const float l = Length(a);
    return l > 0.0f ? Mul(a, 1.0f / l) : KfVectorDirection(0.0f, 0.0f, 0.0f);
}
// Add, Sub and Mul build directions; a position has to be a point again before a matrix's
// translation can act on it.
KfVectorNNGL AsPoint(const KfVectorNNGL& a) { return KfVectorPoint(a.x, a.y, a.z); }

// along = n (n . F), rest = F - along, with n the unit vector from P to B.
void Split(const KfVectorNNGL& centre, const KfVectorNNGL& point, const KfVectorNNGL& push, KfVectorNNGL* along,
           KfVectorNNGL* rest)
{
    // With centre (0, 0, 0), point (0, 0, -1) and push (3, 0, 4), n is (0, 0, 1), along (0, 0, 4)
    // and rest (3, 0, 0). If point and centre coincide, n is zero and the whole push becomes rest.
    const KfVectorNNGL n = Normalise(Sub(centre, point));
    *along = Mul(n, Dot(n, push));
    *rest = Sub(push, *along);
}

// The push rule: velocity += along + 0.9 rest; spin += k |rest| normalise(rest x (B - P)).
void Push(KfVectorNNGL* velocity, KfVectorNNGL* spin, const KfVectorNNGL& centre, const KfVectorNNGL& point,
          const KfVectorNNGL& push, float k)
{
    KfVectorNNGL along, rest;
    Split(centre, point, push, &along, &rest);
    const KfVectorNNGL dv = Add(along, Mul(rest, 0.9f));
    velocity->x += dv.x;
    velocity->y += dv.y;
    velocity->z += dv.z;
    // The lever's direction counts but not its length, as the cross product is normalised. With
    // along (0, 0, 4), rest (3, 0, 0), lever (0, 0, 1) and k 1600, velocity gains (2.7, 0, 4) and
    // spin.y falls by 4800, about 26 degrees a step.
    const KfVectorNNGL ds = Mul(Normalise(Cross(rest, Sub(centre, point))), k * Length(rest));
    spin->x += ds.x;
    spin->y += ds.y;
    spin->z += ds.z;
}

// An axis rotation of the base matrix, multiplied onto the orientation from
// the left: rotation = R x rotation.
void Turn(KfMatrixNNGL* step, KfMatrixNNGL* rotation, const KfMatrixNNGL& base, int axis, int32_t angle)
{
    if (axis == 0)
        KfRotateMatrixX(step, &base, angle);
    else if (axis == 1)
        KfRotateMatrixY(step, &base, angle);
    else
        KfRotateMatrixZ(step, &base, angle);
    // The product goes to a local because rotation is still being read as an operand.
    KfMatrixNNGL r;
    nnMultiplyMatrix(&r, step, rotation);
    *rotation = r;
}

KfVectorNNGL Apply(const KfMatrixNNGL& m, const KfVectorNNGL& local)
{
    KfVectorNNGL out;
    const KfVectorNNGL p = AsPoint(local);
    KfCalcPoint(&out, &m, &p);
    out.w = 1.0f;
    return out;
}

// A knocked pin's sphere below the floor (y 1.8) or past a wall (x +-9.4)
// is held there and pushes back: u is its displacement plus the along part
// of the other sphere's; `side` the factor of the two components across the
// held one.
void HoldSphere(Ctarget* pin, weight_ball* sphere, const weight_ball& other, float side)
{
    KfVectorNNGL along, rest;
    pin->Separate_power(&along, &rest, other.predicted, other.displacement);
    // For a sphere at y 1.5 with u (0.1, -0.2, 0) and side 0.2, the push is (-0.02, 0.18, 0). The
    // floor is tested first, so a sphere that is both too low and past a wall gets only the
    // floor's push in this call.
    const KfVectorNNGL u = Add(sphere->displacement, along);
    KfVectorNNGL& p = sphere->predicted;
    if (p.y < 1.8f) {
        p.y = 1.8f;
        pin->Receive_a_power(KfVectorPoint(p.x, 1.8f, p.z), KfVectorDirection(-side * u.x, -0.9f * u.y, -side * u.z));
    } else if (p.x > 9.4f || p.x < -9.4f) {
        p.x = p.x > 9.4f ? 9.4f : -9.4f;
        pin->Receive_a_power(KfVectorPoint(p.x, p.y, p.z), KfVectorDirection(-0.9f * u.x, -side * u.y, -side * u.z));
    }
}

// Sphere centres relative to the pin's own. A standing pin rests at y 2.61, which puts its lower
// sphere at 1.81, just above the 1.8 where HoldSphere starts to push.
const KfVectorNNGL kUpper = KfVectorPoint(0.0f, 2.0f, 0.0f);
const KfVectorNNGL kLower = KfVectorPoint(0.0f, -0.8f, 0.0f);

}  // namespace

// ---------------------------------------------------------------------------
// Pins

Ctarget::Ctarget()
    : active(1), knocked(0), creditPending(0), position(KfVectorPoint(0, 0, 0)), velocity(Zero()), spin(Zero()),
      index(0), model(DataMgr_GetObject3D(GUN07_BANK, 61)), motion(nullptr), motionFrame(0.0f)
{
    s_live++;
    motion = DataMgr_GetMotion(GUN07_BANK, KfRandomI(2) != 0 ? 106 : 105);
    if (motion) {
        const float start = motion->GetStartMotionFrame(), max = motion->GetMaxMotionFrame();
        // Both orders of start and max are handled, so the span given to KfRandom is never
        // negative.
        motionFrame = start <= max ? start + KfRandom(max - start) : max + KfRandom(start - max);
        if (model) {
            model->SetMotion(motion);
            model->SetFrameMotion(motionFrame);
        }
    }
    KfUnitMatrix(&baseMatrix);
    KfUnitMatrix(&stepMatrix);
    KfUnitMatrix(&rotation);
    KfUnitMatrix(&world);
    // The pin is left at the origin with index 0. Its maker has to set index before Hit or Knock,
    // which use it to choose the pins to test and the effect id.
    Translated(&translation, baseMatrix, position);
    spheres[0].position = KfVectorPoint(0.0f, 2.0f, 0.0f);
    spheres[1].position = KfVectorPoint(0.0f, -0.8f, 0.0f);
    for (weight_ball& s : spheres) {
        // A lower-indexed pin may read this displacement before this pin's own first Hit, so it
        // has to start at zero.
        s.predicted = s.position;
        s.displacement = Zero();
        s.radius = 0.8f;
        s.weight = 0.5f;
    }
}

// Model and motion came from the data manager and are not released here.
Ctarget::~Ctarget() { s_live--; }

void Ctarget::Receive_a_power(KfVectorNNGL point, KfVectorNNGL push) { Push(&velocity, &spin, position, point, push, 1600.0f); }

void Ctarget::Separate_power(KfVectorNNGL* along, KfVectorNNGL* rest, KfVectorNNGL point, KfVectorNNGL push)
{
    Split(position, point, push, along, rest);
}

// Orientation, velocity and spin are kept; only the place changes.
void Ctarget::PlaceAt(const KfVectorNNGL& p)
{
    position = AsPoint(p);
    Translated(&translation, baseMatrix, position);
    nnMultiplyMatrix(&world, &translation, &rotation);
    spheres[0].position = Apply(world, kUpper);
    spheres[1].position = Apply(world, kLower);
}

void Ctarget::Knock()
{
    // One pin can touch several spheres in a pass; the early return keeps it to one credit and one
    // effect.
    if (knocked)
        return;
    knocked = 1;
    creditPending = 1;
    if (s_StrikeSEFlag) {
        s_StrikeSEFlag = 0;
        mg::Calls().seStart(-1, GUN07_SE_KNOCK, 1.0f);
    }
    // Each index has its own effect id, so pin 3 uses 22103 and does not disturb another pin's
    // effect.
    const int id = GUN07_FX_KNOCK + index;
    GunFx_Create(id, GUN07_BANK, 2, 9, 5, 0, position, 0);
    GunFx_Calls().setScl(id, KfVectorDirection(3.0f, 3.0f, 3.0f));
}

// Changes velocity and spin, and lifts a standing pin out of the floor; the move itself is left to
// Integrate. When called in index order, the higher-indexed pins have not had their Hit yet, so
// their displacements are still those of the step before.
void Ctarget::Hit(Ctarget** pins, Cball* ball)
{
    const float s = mg::Scale();
    // Gravity: off the centre on a knocked pin (it tips), straight down on a
    // standing one.
    if (knocked) {
        for (weight_ball& w : spheres)
            Receive_a_power(w.position, KfVectorDirection(0.0f, -0.01f * s * w.weight, 0.0f));
    } else {
        velocity.y -= 0.005f * s;
    }
    // Where the spheres would be one unscaled step on.
    KfMatrixNNGL t, r = rotation, step, w;
    Translated(&t, baseMatrix, Add(position, velocity));
    // Works on copies, so the real orientation stays put. The order z, x, y has to match
    // Integrate, or the predicted spheres would not lie where the pin goes.
    Turn(&step, &r, baseMatrix, 2, int32_t(spin.z));
    Turn(&step, &r, baseMatrix, 0, int32_t(spin.x));
    Turn(&step, &r, baseMatrix, 1, int32_t(spin.y));
    nnMultiplyMatrix(&w, &t, &r);
    spheres[0].predicted = Apply(w, kUpper);
    spheres[1].predicted = Apply(w, kLower);
    for (weight_ball& b : spheres)
        b.displacement = Sub(b.predicted, b.position);

    // Floor and walls.
    if (!knocked) {
        if (position.y < 2.61f) {
            position.y = 2.61f;
            // Half the fall speed comes back: -0.4 gives 0.2. From -0.08 it would be 0.04, below
            // the 0.05 limit, so the pin comes to rest instead of trembling.
            const float bounce = -0.5f * velocity.y;
            velocity.y = bounce < 0.05f ? 0.0f : bounce;
        }
    } else {
        // The upper sphere against floor and walls with the lower one's pull,
        // then the lower with the (held) upper's.
        HoldSphere(this, &spheres[0], spheres[1], 0.2f);
        HoldSphere(this, &spheres[1], spheres[0], 0.1f);
    }

    // Against the higher-indexed pins, each pair once a pass.
    for (int k = index + 1; k < GUN07_PIN_NUM; k++) {
        Ctarget* other = pins[k];
        if (!other || !other->active || other == this)
            continue;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++) {
                const KfVectorNNGL d = Sub(spheres[i].predicted, other->spheres[j].position);
                if (Length(d) >= spheres[i].radius + other->spheres[j].radius)
                    continue;
                const KfVectorNNGL n = Normalise(d);
                // The relative motion along the line of contact, given to this pin and, negated,
                // to the other. If this pin moves at -0.3 in x towards a still one, it gets +0.3
                // and the other -0.3, so a push through both centres hands the motion over.
                const KfVectorNNGL along =
                    Mul(n, Dot(n, Sub(other->spheres[j].displacement, spheres[i].displacement)));
                Receive_a_power(spheres[i].position, along);
                other->Receive_a_power(other->spheres[j].position, Mul(along, -1.0f));
                Knock();
                other->Knock();
            }
    }

    // Against the ball.
    if (!ball)
        return;
    for (int i = 0; i < 2; i++) {
        const KfVectorNNGL d = Sub(spheres[i].predicted, ball->position);
        if (Length(d) >= ball->radius + spheres[i].radius)
            continue;
        const KfVectorNNGL n = Normalise(d);
        // The ball takes a tenth of what the pin gets. At velocity (0, 0, -2) straight into a
        // still sphere, along is (0, 0, -2): the pin is pushed by -4 in z, and the ball by +0.4,
        // which leaves it at -1.6.
        const KfVectorNNGL along = Mul(n, Dot(n, Sub(ball->velocity, spheres[i].displacement)));
        Receive_a_power(spheres[i].position, Mul(along, 2.0f));
        ball->Receive_a_power(spheres[i].predicted, Mul(along, -0.2f));
        Knock();
    }
}

void Ctarget::Integrate()
{
    const float s = mg::Scale();
    if (knocked) {
        motionFrame = 0.0f;
    } else if (motion) {
        motionFrame += s;
        // The standing motion loops one frame short of its end: with a maximum of 60, any frame
        // above 59 goes back to the start.
        if (motionFrame > motion->GetMaxMotionFrame() - 1.0f)
            motionFrame = motion->GetStartMotionFrame();
    }
    if (model && motion && model->GetDrawState().motion)
        model->SetFrameMotion(motionFrame);
    position.x += s * velocity.x;
    position.y += s * velocity.y;
    position.z += s * velocity.z;
    Translated(&translation, baseMatrix, position);
    // The cast drops fractions, so a scaled spin below one unit does not turn the pin.
    Turn(&stepMatrix, &rotation, baseMatrix, 2, int32_t(spin.z * s));
    Turn(&stepMatrix, &rotation, baseMatrix, 0, int32_t(spin.x * s));
    Turn(&stepMatrix, &rotation, baseMatrix, 1, int32_t(spin.y * s));
    nnMultiplyMatrix(&world, &translation, &rotation);
    spheres[0].position = Apply(world, kUpper);
    spheres[1].position = Apply(world, kLower);
}

// ---------------------------------------------------------------------------
// Ball

Cball::Cball(int32_t slot)
    : position(KfVectorPoint(0.0f, 22.2f, -155.0f)), velocity(Zero()), spin(Zero()), returnModel(nullptr),
      returnMotion(nullptr), returnFrame(0.0f), soundSlot(slot), radius(2.2f), rolling(0), landed(0), trailState(0)
{
    s_live++;
    KfUnitMatrix(&baseMatrix);
    KfUnitMatrix(&stepMatrix);
    KfUnitMatrix(&rotation);
    KfUnitMatrix(&world);
    Translated(&translation, baseMatrix, position);
}

// Stops neither the rolling sound nor the trail; whoever deletes a moving ball has to end both.
Cball::~Cball() { s_live--; }

void Cball::Receive_a_power(KfVectorNNGL point, KfVectorNNGL push) { Push(&velocity, &spin, position, point, push, 2000.0f); }

void Cball::Move(bool, bool)
{
    const float s = mg::Scale();
    // Angle units for each unit travelled, from the radius of the step before: at 2.2 it is about
    // 4741, or 26 degrees.
    const float a = 65536.0f / (2.0f * radius * 3.1415926f);
    const float v = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // Grows evenly between speeds 1 and 2: at 1.5 the radius is 2.75 and the trail scale t is
    // 0.64. The speed was read before friction.
    radius = v >= 2.0f ? 3.3f : (v <= 1.0f ? 2.2f : 2.2f * (1.0f + 0.5f * (v - 1.0f)));
    const float t = (radius - 2.2f) * 0.8f + 0.2f;
    // The point is straight above the centre, so the whole pull is along and adds no spin.
    Receive_a_power(KfVectorPoint(position.x, position.y + 1.0f, position.z), KfVectorDirection(0.0f, -0.05f, 0.0f));
    // Rolling friction, shared by the components by their part of the speed;
    // none past the head pin.
    if (v > 0.0f) {
        // Friction ends at z -350, ten units before the head pin's -360.
        const bool past = position.z < -350.0f;
        const float cx = past ? 0.0f : std::fabs(velocity.x) / v;
        const float cz = past ? 0.0f : std::fabs(velocity.z) / v;
        auto slow = [s](float* c, float share) {
            // At scale 1 a velocity of (0.3, 0, -0.4) has shares 0.6 and 0.8 and loses 0.0012 and
            // 0.0016, so the speed drops by 0.002. Stopping at exactly zero keeps friction from
            // reversing the ball and lets the tests for rest below succeed.
            const float d = share * 0.002f * s;
            if (std::fabs(*c) <= d)
                *c = 0.0f;
            else
                *c -= *c > 0.0f ? d : -d;
        };
        if (cx > 0.0f)
            slow(&velocity.x, cx);
        if (cz > 0.0f)
            slow(&velocity.z, cz);
    }
    if (position.x + velocity.x > 8.6f) {
        // The side wall returns the full speed; the move below then carries the ball away from it.
        velocity.x = -velocity.x;
        position.x = 8.6f;
    }
    if (position.x + velocity.x < -8.6f) {
        velocity.x = -velocity.x;
        position.x = -8.6f;
    }
    position.x += s * velocity.x;
    position.y += s * velocity.y;
    position.z += s * velocity.z;
    // Rolling follows from the velocity alone: this overwrites any spin that pushes have added
    // since the last step.
    spin = KfVectorDirection(velocity.z * a, velocity.y * a, -velocity.x * a);
    if (position.y < 2.2f) {
        if (!landed) {
            landed = 1;
            mg::Calls().seStart(-1, GUN07_SE_LAND, 1.0f);
        }
        // Each bounce keeps half the speed, so -1 becomes 0.5. The height held is 2.2 even when
        // the radius has grown.
        velocity.y = -0.5f * velocity.y;
        position.y = 2.2f;
    }
    Translated(&translation, baseMatrix, position);
    Turn(&stepMatrix, &rotation, baseMatrix, 2, int32_t(spin.z * s));
    Turn(&stepMatrix, &rotation, baseMatrix, 0, int32_t(spin.x * s));
    nnMultiplyMatrix(&world, &translation, &rotation);
    // The rolling sound needs the ball's own slot: without one it would
    // start in a free slot that nothing could stop.
    if (velocity.x == 0.0f && velocity.z == 0.0f) {
        if (soundSlot >= 0)
            mg::Calls().seStop(soundSlot);
        rolling = 0;
    } else if (!rolling && soundSlot >= 0) {
        mg::Calls().seStart(soundSlot, GUN07_SE_ROLL, 1.0f);
        // Keeps the sound from being started anew each step; coming to rest clears it, so a later
        // push can start it again.
        rolling = 1;
    }
    const GunFxCalls& fx = GunFx_Calls();
    const KfVectorNNGL behind = KfVectorPoint(position.x, position.y, position.z - 3.0f);
    if (v >= 1.0f) {
        if (trailState != 2) {
            // Clears a leftover under the same id before the one new trail is made; later steps
            // only move and scale it.
            GunFx_Kill(GUN07_FX_TRAIL);
            GunFx_Create(GUN07_FX_TRAIL, GUN07_BANK, 1, 8, 5, 1, position, 0);
            trailState = 2;
        }
        fx.setPos(GUN07_FX_TRAIL, behind);
        fx.setScl(GUN07_FX_TRAIL, KfVectorDirection(t, t, t));
    } else {
        GunFx_Kill(GUN07_FX_TRAIL);
        trailState = 0;
    }
    // The trail's heading; a ball at rest has none (atan of 0 / 0).
    KfRotationNNGL heading;
    const bool still = velocity.x == 0.0f && velocity.z == 0.0f;
    // Half a turn is 32768, so velocity (0.5, -0.5) in x and z gives about -8192. With z alone
    // zero the quotient is infinite and atan still gives a quarter turn.
    heading.Set(0, still ? 0 : int32_t(std::atan(velocity.x / velocity.z) / 3.141592502593994 * 32768.0), 0);
    fx.setRot(GUN07_FX_TRAIL, heading);
}
