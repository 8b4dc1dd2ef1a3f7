/*
 * Keeps a private copy of a spline's keys and leaves the arithmetic to the Spangle kit. Create
 * copies the keys and has their derivatives computed, after which GetPosition evaluates the curve
 * at a time t; until Create succeeds, state is 0 and the position is the origin. The Bezier,
 * Hermite and Neville wrappers hold no data of their own and pass their arguments straight on.
 */
#include "utility/vuzurara/ack_interpolation.h"

#include "spangle/nn/hy_spk_util.h"

using Kit = SpkInterpolationKBSpline;

_ackInterpolationKBSpline::_ackInterpolationKBSpline() { Initialize(); }

// Delegates first so that keys is null when Create deletes it. A failed Create shows only in
// GetState, which then gives 0.
_ackInterpolationKBSpline::_ackInterpolationKBSpline(const Key* k, unsigned n) : _ackInterpolationKBSpline()
{
    Create(k, n);
}

_ackInterpolationKBSpline::~_ackInterpolationKBSpline() { delete[] keys; }

int _ackInterpolationKBSpline::Initialize()
{
    SetTag("ACIK");
    // Drops the pointer without freeing it, so this is for an instance that holds no keys; Create
    // replaces existing ones.
    keys = nullptr;
    keyCount = 0;
    lastKey = 0;
    closed = 0;
    repeat = 0;
    state = 0;
    return 0;
}

int _ackInterpolationKBSpline::GetState() const { return static_cast<int>(state); }

int _ackInterpolationKBSpline::Create(const Key* k, unsigned n)
{
    // The old keys go before the new ones are copied, so k must not point into them. Any failure
    // below leaves the instance empty with state 0.
    delete[] keys;
    keys = nullptr;
    keyCount = 0;
    lastKey = 0;
    state = 0;
    if (!k || n == 0) {
        SpkLogPrint("[Doz][Err]KBSpline has no key.\n");
        return 0;
    }
    keys = Kit::CopyKeys(k, n);
    if (!keys) {
        SpkLogPrint("[Doz][Err]KBSpline: no memory for %u keys.\n", n);
        return 0;
    }
    keyCount = n;
    lastKey = n - 1;
    state = 1;
    // Uses closed as it stands now; changing closed later needs another call to update the
    // derivatives. Create itself leaves closed and repeat alone.
    calcPositionDerivs();
    return 1;
}

void _ackInterpolationKBSpline::SetKey(Key& k, float time, float x, float y, float z, float tension,
                                       float continuity, float bias, float easeIn, float easeOut)
{
    Kit::SetKey(k, time, x, y, z, tension, continuity, bias, easeIn, easeOut);
}

void _ackInterpolationKBSpline::calcPositionDerivs()
{
    // A single key has no neighbour to derive from; GetPosition returns its position directly.
    if (keys && keyCount >= 2)
        Kit::CalcDerivs(keys, keyCount, closed);
}

void _ackInterpolationKBSpline::GetPosition(float& x, float& y, float& z, float t)
{
    if (state != 1 || !keys || keyCount == 0) {
        x = y = z = 0.0f;
        return;
    }
    if (keyCount == 1) {
        x = keys[0].pos.x;
        y = keys[0].pos.y;
        z = keys[0].pos.z;
        return;
    }
    // Either flag has the same effect here, while the derivatives depend on closed alone, so
    // repeat can change without recomputing them.
    Kit::Evaluate(keys, keyCount, closed || repeat, t, x, y, z);
}

void _ackInterpolationKBSpline::GetPosition(SpVector& v, float t) { GetPosition(v.x, v.y, v.z, t); }

float _ackInterpolationKBSpline::Ease(float h, float easeOut, float easeIn) { return Kit::Ease(h, easeOut, easeIn); }

void _ackInterpolationKBSpline::CompDeriv(Key* prev, Key* k, Key* next)
{
    // The period is the held curve's last time; without keys, the next key's.
    const float lastTime = (keys && keyCount) ? keys[lastKey].time : next->time;
    Kit::CompDerivPeriod(prev, k, next, lastTime);
}

void _ackInterpolationKBSpline::CompDerivFirst(Key* k0, Key* k1, Key* k2) { Kit::CompDerivFirst(k0, k1, k2); }

void _ackInterpolationKBSpline::CompDerivLast(Key* kA, Key* kB, Key* kLast) { Kit::CompDerivLast(kA, kB, kLast); }

void _ackInterpolationKBSpline::CompDerivFirst2(Key* k0, Key* k1) { Kit::CompDerivFirst2(k0, k1); }

void _ackInterpolationKBSpline::CompDerivLast2(Key* k0, Key* k1) { Kit::CompDerivLast2(k0, k1); }

_ackInterpolationBezierAD3::_ackInterpolationBezierAD3(const float p[3], float t0, float dt)
    : SpkInterpolationBezierAD3(p, t0, dt)
{
}

_ackInterpolationBezierAD3Point::_ackInterpolationBezierAD3Point(const SpVector p[3], float t0, float dt)
    : SpkInterpolationBezierAD3Point(p, t0, dt)
{
}

// An array parameter is just a pointer, so its length goes unchecked: callers must supply three
// values here and four where p[4] is declared.
float _ackInterpolationNeville3(const float p[3], float x) { return SpkInterpolationNeville3(p, x); }

float _ackInterpolationHermite(const float p[4], float x) { return SpkInterpolationHermite(p, x); }

float _ackInterpolationBezier3(const float p[3], float x) { return SpkInterpolationBezier3(p, x); }

float _ackInterpolationBezier4(const float p[4], float x) { return SpkInterpolationBezier4(p, x); }
