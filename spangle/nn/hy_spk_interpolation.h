// Interpolation of the scene kit: a Kochanek-Bartels spline through timed 3-D
// keys, forward-difference steppers along a quadratic Bezier curve, and four
// stateless evaluators on small float arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/nn/hy_spk_math.h"

// A kit object (tag "IZIK"): the spline itself comes from the kit heap when
// made with new; its key array comes from the global array new.
class SpkInterpolationKBSpline : public SpkBase {
public:
    // One key, 22 floats; callers build arrays of these with SetKey.
    struct Key {
        float time;
        float reserved;
        SpVector pos;
        SpVector inTangent;
        SpVector outTangent;
        float unused[3];
        float tension;
        float continuity;
        float bias;
        float easeTo;
        float easeFrom;
    };

    SpkInterpolationKBSpline();
    SpkInterpolationKBSpline(const Key* keys, unsigned n);
    ~SpkInterpolationKBSpline() override;
    SpkInterpolationKBSpline(const SpkInterpolationKBSpline&) = delete;
    SpkInterpolationKBSpline& operator=(const SpkInterpolationKBSpline&) = delete;

    // Copies the keys and computes their tangents. 0 when fewer than two keys
    // are given or the copy cannot be allocated; the spline is then empty.
    int Create(const Key* keys, unsigned n);
    static void SetKey(Key& k, float time, float x, float y, float z, float tension, float continuity,
                       float bias, float easeTo, float easeFrom);
    // Nothing is written while the spline is empty (GetState() == 0).
    void GetPosition(float& x, float& y, float& z, float t);
    void GetPosition(SpVector& v, float t);
    // Recomputes the tangents; call it after changing the closed flag.
    void calcPositionDerivs();
    static float Ease(float t, float easeA, float easeB);
    int GetState() const;
    // Clears the fields without freeing the key array.
    void Initialize();

    void CompDeriv(Key* prev, Key* cur, Key* next);
    static void CompDerivFirst(Key* k0, Key* k1, Key* k2);
    static void CompDerivLast(Key* a, Key* b, Key* last);
    static void CompDerivFirst2(Key* k0, Key* k1);
    static void CompDerivLast2(Key* k0, Key* k1);

    // The rules over any key array, shared with the effect engine's spline.
    // CompDerivPeriod is CompDeriv with the time of the last key passed in;
    // CalcDerivs and Evaluate need at least two keys.
    static void CompDerivPeriod(Key* prev, Key* cur, Key* next, float lastTime);
    // A global-heap copy of n keys; null when it cannot be allocated.
    static Key* CopyKeys(const Key* keys, unsigned n);
    static void CalcDerivs(Key* keys, unsigned n, int closed);
    static void Evaluate(const Key* keys, unsigned n, int periodic, float t, float& x, float& y, float& z);

    const char* Tag() const { return tag; }
    bool IsClosed() const { return closed != 0; }
    void SetClosed(bool on) { closed = on ? 1 : 0; }
    bool IsCyclic() const { return cyclic != 0; }
    void SetCyclic(bool on) { cyclic = on ? 1 : 0; }
    unsigned GetKeyCount() const { return keyCount; }
    const Key* GetKeys() const { return keys; }

private:
    Key* keys;
    unsigned keyCount;
    int lastIndex;
    int closed;
    int cyclic;
    int state;
};

static_assert(sizeof(SpkInterpolationKBSpline::Key) == 22 * 4);
static_assert(offsetof(SpkInterpolationKBSpline::Key, pos) == 8);
static_assert(offsetof(SpkInterpolationKBSpline::Key, outTangent) == 40);
static_assert(offsetof(SpkInterpolationKBSpline::Key, tension) == 68);
static_assert(offsetof(SpkInterpolationKBSpline::Key, easeFrom) == 84);

// Steps B(start), B(start + step), ... of the quadratic Bezier through p[0..2]
// with two additions per call; the parameter is not bounded.
class SpkInterpolationBezierAD3 {
public:
    SpkInterpolationBezierAD3() : v(0.0f), d1(0.0f), d2(0.0f) {}
    SpkInterpolationBezierAD3(const float* p, float start, float step);
    void Create(const float* p, float start, float step);
    float Next();

private:
    float v, d1, d2;
};

// The same per component for three control points; Next() returns the
// current point (w not meaningful) and advances.
class SpkInterpolationBezierAD3Point {
public:
    SpkInterpolationBezierAD3Point() = default;
    SpkInterpolationBezierAD3Point(const SpVector* p, float start, float step);
    void Create(const SpVector* p, float start, float step);
    SpVector* Next();

private:
    SpkInterpolationBezierAD3 axis[3];
    SpVector result;
};

// The quadratic through samples at 0, 1 and 2.
float SpkInterpolationNeville3(const float* p, float t);
// p0 start value, p1 end value, p2 start slope, p3 end slope.
float SpkInterpolationHermite(const float* p, float t);
float SpkInterpolationBezier3(const float* p, float t);
float SpkInterpolationBezier4(const float* p, float t);
