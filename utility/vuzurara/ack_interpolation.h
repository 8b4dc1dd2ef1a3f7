// The effect engine's curves: a Kochanek-Bartels spline through timed 3-D
// keys, quadratic Bezier steppers and four scalar formulas. They are the scene
// kit's curves under the engine's names and base, and give the same results.
#pragma once

#include <cstdint>

#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/ack_base.h"

// An engine object tagged "ACIK"; the key array comes from the global array new.
class _ackInterpolationKBSpline : public _ackBase {
public:
    // The kit's key record: time, word, position, both tangents, shape values.
    using Key = SpkInterpolationKBSpline::Key;

    _ackInterpolationKBSpline();
    _ackInterpolationKBSpline(const Key* keys, unsigned n);
    ~_ackInterpolationKBSpline() override;
    _ackInterpolationKBSpline(const _ackInterpolationKBSpline&) = delete;
    _ackInterpolationKBSpline& operator=(const _ackInterpolationKBSpline&) = delete;

    // Frees the previous keys, copies n keys and computes their tangents; 1.
    // 0 with state 0 when no key is given or the copy cannot be allocated.
    // A single key is held and answers its own position at every time.
    int Create(const Key* keys, unsigned n);
    // Tag "ACIK", state 0, keys forgotten without freeing them; 0.
    int Initialize();
    int GetState() const;
    static void SetKey(Key& k, float time, float x, float y, float z, float tension, float continuity, float bias,
                       float easeIn, float easeOut);
    // The position at time t; the origin without keys, the key itself with one.
    void GetPosition(float& x, float& y, float& z, float t);
    void GetPosition(SpVector& v, float t);
    // Recomputes the tangents (after closed is changed).
    void calcPositionDerivs();

    static float Ease(float h, float easeOut, float easeIn);
    void CompDeriv(Key* prev, Key* k, Key* next);
    static void CompDerivFirst(Key* k0, Key* k1, Key* k2);
    static void CompDerivLast(Key* kA, Key* kB, Key* kLast);
    static void CompDerivFirst2(Key* k0, Key* k1);
    static void CompDerivLast2(Key* k0, Key* k1);

    Key* keys;
    uint32_t keyCount;
    uint32_t lastKey;
    uint32_t closed;  // a loop: closed tangents, time wraps
    uint32_t repeat;  // time wraps, open tangents
    uint32_t state;
};

static_assert(sizeof(void*) != 4 || sizeof(_ackInterpolationKBSpline) == 40, "spline fields after the base");

// Steps the quadratic Bezier through three values from a start parameter by a
// fixed step: Next() returns the current value and advances.
class _ackInterpolationBezierAD3 : public SpkInterpolationBezierAD3 {
public:
    _ackInterpolationBezierAD3() = default;
    _ackInterpolationBezierAD3(const float p[3], float t0, float dt);
};

// The same per coordinate for three points; Next() returns the current point.
class _ackInterpolationBezierAD3Point : public SpkInterpolationBezierAD3Point {
public:
    _ackInterpolationBezierAD3Point() = default;
    _ackInterpolationBezierAD3Point(const SpVector p[3], float t0, float dt);
};

// The parabola through (0, p0), (1, p1), (2, p2) at x.
float _ackInterpolationNeville3(const float p[3], float x);
// p = start value, end value, start tangent, end tangent.
float _ackInterpolationHermite(const float p[4], float x);
float _ackInterpolationBezier3(const float p[3], float x);
float _ackInterpolationBezier4(const float p[4], float x);
