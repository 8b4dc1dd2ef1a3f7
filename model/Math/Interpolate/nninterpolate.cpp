// Keyframe interpolation kernels.
#include "model/Math/Interpolate/nninterpolate.h"

#include <cmath>
#include <cstring>

// Evaluates keyframe tracks: each kernel finds the key at or before the frame, holds the last
// key's value from there on, and otherwise blends it with the following key. Keys must be sorted
// by rising frame and there must be at least one, since the searches return 0 for an empty list
// and the kernels read that key. Floats, 32-bit angles and 16-bit angles differ in how they round
// and wrap, which the small helpers at the top settle; rotations share one quaternion routine. The
// only shared state is this trigger time, in frames, read by nnInterpolateTriggerU1.
float nngNodeUserMotionTriggerTime = 1.0f;

// Float to integer, truncated toward zero; NaN gives 0 and values beyond the
// range saturate, so no input is undefined.
static int64_t _nnTruncToInt64(float v)
{
    if (!(v == v))
        return 0;
    // As a float this constant rounds to exactly 2^63, the first value that no longer fits, so the
    // cast below sees only values in range.
    if (v >= 9.2233720e18f)
        return INT64_MAX;
    if (v <= -9.2233720e18f)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Goes through 64 bits so that the range can be tested before narrowing: 3e9 becomes INT32_MAX,
// and -2.9 becomes -2.
static int32_t _nnTruncToInt32(float v)
{
    const int64_t t = _nnTruncToInt64(v);
    if (t > INT32_MAX)
        return INT32_MAX;
    if (t < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(t);
}

// Keeps the low 16 bits as a signed value, so 40000 becomes -25536. For 16-bit angles this is one
// full turn taken off.
static int16_t _nnWrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// Subtracts in unsigned arithmetic because a signed overflow would be undefined; INT32_MAX minus
// -1 wraps to INT32_MIN.
static int32_t _nnSub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The product is formed in 64 bits and cut to its low 32: 3 times 0x40000000 gives 0xC0000000,
// read as -1073741824.
static int32_t _nnMul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * b));
}

// Whole-number frame of the 16-bit key searches.
static int16_t _nnFrame16(float frame)
{
    // Truncates first and wraps second: 12.9 gives 12, while 32768 gives -32768, so frames beyond
    // the 16-bit range do not stay in order.
    return _nnWrap16(static_cast<int32_t>(static_cast<uint32_t>(_nnTruncToInt64(frame))));
}

// Index of the last key at or before the frame (0 before the first key).
template <typename Key>
static int _nnFindKey(const Key* keys, int n, float frame)
{
    // The answer stays in [lo, hi): keys[lo] is at or before the frame unless lo is 0, and
    // keys[hi] is after it unless hi is n. With keys at 0, 10 and 20, frame 12 tests key 1 (lo =
    // 1), then key 2 (hi = 2), and returns 1. Among keys with the same frame the last one wins.
    int lo = 0, hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (frame >= keys[mid].frame)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The same search on whole frames, for keys with 16-bit frames. Only the choice of key is
// truncated; the blending kernels go on to use the fractional frame for their weight.
template <typename Key>
static int _nnFindKey16(const Key* keys, int n, float frame)
{
    const int f = _nnFrame16(frame);
    int lo = 0, hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (f >= keys[mid].frame)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Weight of the left key, 1 at f0 and 0 at f1: frame 12 between 10 and 20 gives -8 / -10 = 0.8.
// Before the first key it exceeds 1, so linear tracks extrapolate there, whereas after the last
// key they hold.
static float _nnBlendWeight(float f, float f0, float f1)
{
    return (f - f1) / (f0 - f1);
}

// x belongs to y0. With 1 and 2 at x = 0.8 the result is 0.8 + 0.4 = 1.2.
static float _nnBlend(float y0, float y1, float x)
{
    return y0 * x + y1 * (1.0f - x);
}

// Cubic through y0 at h = 0 and the next value at h = 1, with slopes m0 and m1 in value per frame,
// hence the factor df. The caller passes 3 and -2 times the value difference ready-made, because
// the angle kernels form these products in wrapping integers. With y0 = 0, a difference of 10 and
// flat slopes, h = 0.5 gives 0.5 * 0.5 * (30 - 10) = 5.
static float _nnHermite(float y0, float h, float df, float dv3, float dvm2, float m0, float m1)
{
    return y0 + h * (m0 * df + h * (dv3 - df * (2.0f * m0 + m1) + h * (dvm2 + df * (m0 + m1))));
}

void nnInterpolateConstantF1(const NNS_KEY_F1* keys, int n, float frame, float* out)
{
    *out = keys[_nnFindKey(keys, n, frame)].value;
}

void nnInterpolateLinearF1(const NNS_KEY_F1* keys, int n, float frame, float* out)
{
    const int k = _nnFindKey(keys, n, frame);
    // At or past the last key, which includes a track of one key, there is no keys[k + 1] to read,
    // so the value is held. The other blending kernels guard themselves the same way.
    if (k >= n - 1) {
        *out = keys[k].value;
        return;
    }
    const float x = _nnBlendWeight(frame, keys[k].frame, keys[k + 1].frame);
    *out = _nnBlend(keys[k].value, keys[k + 1].value, x);
}

void nnInterpolateSISplineF1(const NNS_KEY_SISPLINE_F1* keys, int n, float frame, float* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].value;
        return;
    }
    const NNS_KEY_SISPLINE_F1& a = keys[k];
    const NNS_KEY_SISPLINE_F1& b = keys[k + 1];
    // A segment is shaped by the outgoing slope of its left key and the incoming slope of its
    // right key; the other slope of each key belongs to the neighbouring segment.
    const float df = b.frame - a.frame;
    const float h = (frame - a.frame) / df;
    const float dv = b.value - a.value;
    *out = _nnHermite(a.value, h, df, 3.0f * dv, -2.0f * dv, a.out_slope, b.in_slope);
}

// Frame coordinate of a Bezier segment as f0 + k1 t + k2 t^2 + k3 t^3.
struct NNBezierX {
    float f0, k1, k2, k3;
    float at(float t) const { return f0 + t * (k1 + t * (k2 + t * k3)); }
    // Derivative of at(), used as the divisor of the Newton steps and to detect flat stretches.
    float slope(float t) const { return k1 + t * (2.0f * k2 + t * 3.0f * k3); }
};

// Finds the curve parameter t at which the frame coordinate equals frame. The handles are offsets
// from their own keys, so the control points are x0, x0 + out_dx, x1 + in_dx and x1. Newton steps
// are tried first and bisection is the fallback. The keys must lie at different frames, because
// span is a divisor.
float nnSolveBezier(float x0, float out_dx, float x1, float in_dx, float frame)
{
    const float span = x1 - x0;
    const float e = span * (1.0f / 65536.0f);
    const float tiny = 1.0f / 4294967296.0f;
    const NNBezierX x = {x0, 3.0f * out_dx, 3.0f * (span + in_dx - 2.0f * out_dx),
                         3.0f * out_dx - 3.0f * in_dx - 2.0f * span};
    // The straight-line guess is already exact when the handles sit a third of the way in, where
    // k2 and k3 vanish.
    float t = (frame - x0) / span;
    const float g = x.at(t) - frame;
    // Comparing squares avoids an absolute value; the guess is accepted when it misses the frame
    // by less than span / 65536.
    if (e * e > g * g)
        return t;
    const float s = x.slope(t);
    // On a stretch this flat a Newton step would jump far away, so the search starts from the end
    // that lies on the root's side: g below 0 means the curve is still short of the frame, and t
    // becomes 1.
    if (s < e) {
        t = (g < 0.0f) ? 1.0f : 0.0f;
    } else {
        const float u = g / s;
        // A step smaller than 2^-16 in t counts as converged.
        if (u * u < tiny)
            return t;
        t -= u;
        if (t < 0.0f)
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
    }
    for (int test = 0; test < 7; ++test) {
        const float d = x.slope(t);
        // Written as a negated comparison so that a NaN slope also leaves the loop. Leaving here,
        // or using up the seven steps, leads to the bisection below.
        if (!(d >= e))
            break;
        const float u = (x.at(t) - frame) / d;
        if (u * u < tiny)
            return t;
        t -= u;
    }
    // Halves the interval 16 times, assuming that the coordinate rises with t. Starting at 0.5, a
    // point short of the frame moves low up to 0.5 and the next try is 0.75; otherwise it is 0.25.
    // The final t is the middle of an interval 2^-16 wide.
    float low = 0.0f, half = 0.5f;
    t = 0.5f;
    for (int i = 0; i < 16; ++i) {
        if (x.at(t) - frame < 0.0f)
            low = t;
        half *= 0.5f;
        t = low + half;
    }
    return t;
}

// Value side of the curve, evaluated at the t that nnSolveBezier found for the frame. o and r are
// the handle offsets from y0 and y1. With values 0 and 8, zero handles and t = 0.5, s is 8 and the
// result is 0.25 * (24 - 8) = 4.
static float _nnBezierValue(float y0, float y1, float o, float r, float t)
{
    const float dv = y1 - y0;
    const float s = dv + r - o;
    return y0 + t * (3.0f * o + t * (3.0f * (s - o) + t * (-2.0f * s - (r - o))));
}

void nnInterpolateBezierF1(const NNS_KEY_BEZIER_F1* keys, int n, float frame, float* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].value;
        return;
    }
    const NNS_KEY_BEZIER_F1& a = keys[k];
    const NNS_KEY_BEZIER_F1& b = keys[k + 1];
    const float t = nnSolveBezier(a.frame, a.out_dx, b.frame, b.in_dx, frame);
    *out = _nnBezierValue(a.value, b.value, a.out_dy, b.in_dy, t);
}

void nnInterpolateConstantF2(const NNS_KEY_F2* keys, int n, float frame, float* out)
{
    const NNS_KEY_F2& key = keys[_nnFindKey(keys, n, frame)];
    out[0] = key.value[0];
    out[1] = key.value[1];
}

void nnInterpolateLinearF2(const NNS_KEY_F2* keys, int n, float frame, float* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        out[0] = keys[k].value[0];
        out[1] = keys[k].value[1];
        return;
    }
    const float x = _nnBlendWeight(frame, keys[k].frame, keys[k + 1].frame);
    out[0] = _nnBlend(keys[k].value[0], keys[k + 1].value[0], x);
    out[1] = _nnBlend(keys[k].value[1], keys[k + 1].value[1], x);
}

void nnInterpolateConstantF3(const NNS_KEY_F3* keys, int n, float frame, float* out)
{
    const NNS_KEY_F3& key = keys[_nnFindKey(keys, n, frame)];
    out[0] = key.x;
    out[1] = key.y;
    out[2] = key.z;
}

void nnInterpolateLinearF3(const NNS_KEY_F3* keys, int n, float frame, float* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        // Passing the last key as a track of length one makes the search return 0, so exactly this
        // key is copied.
        nnInterpolateConstantF3(keys + k, 1, frame, out);
        return;
    }
    const NNS_KEY_F3& a = keys[k];
    const NNS_KEY_F3& b = keys[k + 1];
    const float x = _nnBlendWeight(frame, a.frame, b.frame);
    out[0] = _nnBlend(a.x, b.x, x);
    out[1] = _nnBlend(a.y, b.y, x);
    out[2] = _nnBlend(a.z, b.z, x);
}

void nnInterpolateConstantA32_1(const NNS_KEY_A32_1* keys, int n, float frame, int32_t* out)
{
    *out = keys[_nnFindKey(keys, n, frame)].angle;
}

void nnInterpolateLinearA32_1(const NNS_KEY_A32_1* keys, int n, float frame, int32_t* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].angle;
        return;
    }
    // The angles are blended as plain numbers, without choosing the short way round as the 16-bit
    // kernels do. Passing through float also drops low bits of angles beyond 2^24.
    const float x = _nnBlendWeight(frame, keys[k].frame, keys[k + 1].frame);
    *out = _nnTruncToInt32(
        _nnBlend(static_cast<float>(keys[k].angle), static_cast<float>(keys[k + 1].angle), x));
}

void nnInterpolateSISplineA32_1(const NNS_KEY_SISPLINE_A32* keys, int n, float frame, int32_t* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].angle;
        return;
    }
    const NNS_KEY_SISPLINE_A32& a = keys[k];
    const NNS_KEY_SISPLINE_A32& b = keys[k + 1];
    const float df = b.frame - a.frame;
    const float h = (frame - a.frame) / df;
    // The difference and its multiples wrap at 32 bits before they become floats, so an overflow
    // turns the direction of the curve instead of being undefined.
    const int32_t dv = _nnSub32(b.angle, a.angle);
    *out = _nnTruncToInt32(_nnHermite(static_cast<float>(a.angle), h, df,
                                      static_cast<float>(_nnMul32(3, dv)),
                                      static_cast<float>(_nnMul32(-2, dv)), a.out_slope, b.in_slope));
}

void nnInterpolateBezierA32_1(const NNS_KEY_BEZIER_A32* keys, int n, float frame, int32_t* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].angle;
        return;
    }
    const NNS_KEY_BEZIER_A32& a = keys[k];
    const NNS_KEY_BEZIER_A32& b = keys[k + 1];
    const float t = nnSolveBezier(a.frame, a.out_dx, b.frame, b.in_dx, frame);
    *out = _nnTruncToInt32(_nnBezierValue(static_cast<float>(a.angle), static_cast<float>(b.angle),
                                          a.out_dy, b.in_dy, t));
}

void nnInterpolateConstantA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_ANGLE3* out)
{
    const NNS_KEY_A32_3& key = keys[_nnFindKey(keys, n, frame)];
    *out = {key.x, key.y, key.z};
}

// Starts from y1 and adds a share of the wrapped difference: 100 and 200 at x = 0.25 give 200 - 25
// = 175. nnInterpolateLinearA32_1 blends two floats instead, so rounding and large differences can
// come out differently, and one form should not be swapped for the other.
static int32_t _nnDifferenceForm(int32_t y0, int32_t y1, float x)
{
    return _nnTruncToInt32(static_cast<float>(y1) + static_cast<float>(_nnSub32(y0, y1)) * x);
}

void nnInterpolateLinearA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_ANGLE3* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = {keys[k].x, keys[k].y, keys[k].z};
        return;
    }
    const NNS_KEY_A32_3& a = keys[k];
    const NNS_KEY_A32_3& b = keys[k + 1];
    const float x = _nnBlendWeight(frame, a.frame, b.frame);
    *out = {_nnDifferenceForm(a.x, b.x, x), _nnDifferenceForm(a.y, b.y, x),
            _nnDifferenceForm(a.z, b.z, x)};
}

// Any order value other than the two tested falls back to XYZ.
static void _nnAngleQuaternion(NNS_QUAT* q, int32_t x, int32_t y, int32_t z, int order)
{
    if (order == NNE_ROTATION_XZY)
        nnMakeRotateXZYQuaternion(q, x, y, z);
    else if (order == NNE_ROTATION_ZXY)
        nnMakeRotateZXYQuaternion(q, x, y, z);
    else
        nnMakeRotateXYZQuaternion(q, x, y, z);
}

// Squad is a request only: segments without a neighbouring key on both sides are blended with
// Slerp.
enum class NNQuatBlend { Lerp, Slerp, Squad };

// The shared tail of every quaternion kernel: the key quaternions come from
// quat(i), which converts angle keys on demand.
template <typename Key, typename ToQuat>
static void _nnQuaternionKernel(const Key* keys, int n, int k, float frame, NNS_QUAT* out,
                                NNQuatBlend blend, ToQuat quat)
{
    NNS_QUAT q0 = quat(k);
    if (k >= n - 1) {
        *out = q0;
        return;
    }
    const NNS_QUAT q1 = quat(k + 1);
    // Here t grows from 0 at the left key to 1 at the right one, the opposite sense of
    // _nnBlendWeight.
    const float t = (frame - keys[k].frame) / (keys[k + 1].frame - keys[k].frame);
    if (blend == NNQuatBlend::Lerp) {
        nnLerpQuaternion(out, &q0, &q1, t);
    } else if (blend == NNQuatBlend::Squad && k > 0 && k < n - 2) {
        // The condition above guarantees that keys k - 1 and k + 2 exist. With four keys just the
        // middle segment, k = 1, qualifies. Each end of the segment gets an inner control
        // quaternion from itself and its two neighbours.
        const NNS_QUAT qp = quat(k - 1);
        const NNS_QUAT qn = quat(k + 2);
        NNS_QUAT a, b;
        nnSplineQuaternion(&a, &qp, &q0, &q1);
        nnSplineQuaternion(&b, &q0, &q1, &qn);
        nnSquadQuaternion(out, &q0, &a, &b, &q1, t);
    } else {
        nnSlerpQuaternion(out, &q0, &q1, t);
    }
}

// Angle keys are converted inside the lambda, so only the keys that the chosen blend needs are
// turned into quaternions: one when holding, two for a plain blend, four for Squad.
static void _nnQuatA32(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order,
                       NNQuatBlend blend)
{
    const int k = _nnFindKey(keys, n, frame);
    _nnQuaternionKernel(keys, n, k, frame, out, blend, [&](int i) {
        NNS_QUAT q;
        _nnAngleQuaternion(&q, keys[i].x, keys[i].y, keys[i].z, order);
        return q;
    });
}

void nnInterpolateLerpA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order)
{
    _nnQuatA32(keys, n, frame, out, order, NNQuatBlend::Lerp);
}

void nnInterpolateSlerpA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order)
{
    _nnQuatA32(keys, n, frame, out, order, NNQuatBlend::Slerp);
}

void nnInterpolateSquadA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order)
{
    _nnQuatA32(keys, n, frame, out, order, NNQuatBlend::Squad);
}

void nnInterpolateConstantA16_1(const NNS_KEY_A16_1* keys, int n, float frame, int16_t* out)
{
    *out = keys[_nnFindKey16(keys, n, frame)].angle;
}

// The 16-bit angle from y1 towards y0 the short way, in 16.16 fixed point.
static int16_t _nnShortestWay16(int16_t y0, int16_t y1, int32_t r)
{
    // Wrapping the difference is what selects the short way. From 30000 and -30000 it is 60000,
    // which wraps to -5536; at half weight, r = 32768, the result is -30000 - 2768 = -32768,
    // halfway across the wrap instead of near 0. Inside a segment r stays within 0 to 65536, so
    // the product fits 32 bits.
    const int32_t d = _nnWrap16(static_cast<int32_t>(y0) - y1);
    return _nnWrap16(static_cast<int32_t>(y1) + (_nnMul32(d, r) >> 16));
}

// The left key's weight scaled by 65536: frame 12 between 10 and 20 gives 52428. At the left key
// it is 65536, which lets _nnShortestWay16 return y0 exactly.
static int32_t _nnFixedWeight(float frame, float f0, float f1)
{
    return _nnTruncToInt32((frame - f1) * 65536.0f / (f0 - f1));
}

void nnInterpolateLinearA16_1(const NNS_KEY_A16_1* keys, int n, float frame, int16_t* out)
{
    const int k = _nnFindKey16(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].angle;
        return;
    }
    const int32_t r = _nnFixedWeight(frame, keys[k].frame, keys[k + 1].frame);
    *out = _nnShortestWay16(keys[k].angle, keys[k + 1].angle, r);
}

void nnInterpolateSISplineA16_1(const NNS_KEY_SISPLINE_A16* keys, int n, float frame, int16_t* out)
{
    const int k = _nnFindKey16(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].angle;
        return;
    }
    const NNS_KEY_SISPLINE_A16& a = keys[k];
    const NNS_KEY_SISPLINE_A16& b = keys[k + 1];
    const float df = static_cast<float>(static_cast<int32_t>(b.frame) - a.frame);
    const float h = (frame - static_cast<float>(a.frame)) / df;
    // The spline also follows the short way, so it may run past 16 bits and is wrapped only at the
    // end: from 30000 to -30000 the difference is 5536, the curve ends at 35536, and that wraps to
    // -30000.
    const int32_t dv = _nnWrap16(static_cast<int32_t>(b.angle) - a.angle);
    const float v = _nnHermite(static_cast<float>(a.angle), h, df, static_cast<float>(3 * dv),
                               static_cast<float>(-2 * dv), a.out_slope, b.in_slope);
    *out = _nnWrap16(static_cast<int32_t>(static_cast<uint32_t>(_nnTruncToInt64(v))));
}

void nnInterpolateConstantA16_3(const NNS_KEY_A16_3* keys, int n, float frame, int16_t* out)
{
    const NNS_KEY_A16_3& key = keys[_nnFindKey16(keys, n, frame)];
    out[0] = key.x;
    out[1] = key.y;
    out[2] = key.z;
}

void nnInterpolateLinearA16_3(const NNS_KEY_A16_3* keys, int n, float frame, int16_t* out)
{
    const int k = _nnFindKey16(keys, n, frame);
    if (k >= n - 1) {
        nnInterpolateConstantA16_3(keys + k, 1, frame, out);
        return;
    }
    const NNS_KEY_A16_3& a = keys[k];
    const NNS_KEY_A16_3& b = keys[k + 1];
    // One weight serves the three axes, but each axis picks its own short way round.
    const int32_t r = _nnFixedWeight(frame, a.frame, b.frame);
    out[0] = _nnShortestWay16(a.x, b.x, r);
    out[1] = _nnShortestWay16(a.y, b.y, r);
    out[2] = _nnShortestWay16(a.z, b.z, r);
}

// The key is chosen by whole frame while the kernel derives t from the fractional one, so motion
// stays smooth between 16-bit key frames.
static void _nnQuatA16(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order,
                       NNQuatBlend blend)
{
    const int k = _nnFindKey16(keys, n, frame);
    _nnQuaternionKernel(keys, n, k, frame, out, blend, [&](int i) {
        NNS_QUAT q;
        _nnAngleQuaternion(&q, keys[i].x, keys[i].y, keys[i].z, order);
        return q;
    });
}

void nnInterpolateLerpA16_3(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order)
{
    _nnQuatA16(keys, n, frame, out, order, NNQuatBlend::Lerp);
}

void nnInterpolateSlerpA16_3(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order)
{
    _nnQuatA16(keys, n, frame, out, order, NNQuatBlend::Slerp);
}

void nnInterpolateSquadA16_3(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order)
{
    _nnQuatA16(keys, n, frame, out, order, NNQuatBlend::Squad);
}

void nnInterpolateConstantQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out)
{
    *out = keys[_nnFindKey(keys, n, frame)].value;
}

static void _nnQuatKeys(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out,
                        NNQuatBlend blend)
{
    const int k = _nnFindKey(keys, n, frame);
    _nnQuaternionKernel(keys, n, k, frame, out, blend, [&](int i) { return keys[i].value; });
}

void nnInterpolateLerpQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out)
{
    _nnQuatKeys(keys, n, frame, out, NNQuatBlend::Lerp);
}

void nnInterpolateSlerpQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out)
{
    _nnQuatKeys(keys, n, frame, out, NNQuatBlend::Slerp);
}

void nnInterpolateSquadQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out)
{
    _nnQuatKeys(keys, n, frame, out, NNQuatBlend::Squad);
}

void nnInterpolateConstantU1(const NNS_KEY_U1* keys, int n, float frame, uint32_t* out)
{
    *out = keys[_nnFindKey(keys, n, frame)].value;
}

void nnInterpolateLinearU1(const NNS_KEY_U1* keys, int n, float frame, uint32_t* out)
{
    const int k = _nnFindKey(keys, n, frame);
    if (k >= n - 1) {
        *out = keys[k].value;
        return;
    }
    // Blending in float loses low bits of values above 2^24, so linear keys do not suit packed
    // flags. The result is truncated: 10 and 20 at weight 0.75 give 12.5 and store 12. A negative
    // extrapolated value wraps modulo 2^32.
    const float x = _nnBlendWeight(frame, keys[k].frame, keys[k + 1].frame);
    const float y0 = static_cast<float>(static_cast<double>(keys[k].value));
    const float y1 = static_cast<float>(static_cast<double>(keys[k + 1].value));
    *out = static_cast<uint32_t>(static_cast<uint64_t>(_nnTruncToInt64(_nnBlend(y0, y1, x))));
}

// A key's value lasts for the trigger time, end included, and then turns to 0. With a key at 10
// and a time of 1.0, frame 11 still yields the value and returns 1, while frame 11.5 stores 0 and
// returns 0. Frames before the first key also yield its value, since only the upper end is tested.
int nnInterpolateTriggerU1(const NNS_KEY_U1* keys, int n, float frame, uint32_t* out)
{
    const NNS_KEY_U1& key = keys[_nnFindKey(keys, n, frame)];
    if (frame > key.frame + nngNodeUserMotionTriggerTime) {
        *out = 0;
        return 0;
    }
    *out = key.value;
    return 1;
}

// The frame is cut to a whole 16-bit number before the search, although the comparison runs in
// float: a key at 12.5 takes effect only from frame 13.
void nnInterpolateConstantS32_1(const NNS_KEY_S32* keys, int n, float frame, int32_t* out)
{
    *out = keys[_nnFindKey(keys, n, static_cast<float>(_nnFrame16(frame)))].value;
}
