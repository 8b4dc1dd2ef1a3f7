/*
 * Works out lengths, directions and angles between points, and turns model-view matrices so that
 * one local axis follows the line of sight. The three HyMatrixFixCameraAxis functions share one
 * routine steered by a rule table: it compares the axis with the direction to the object, builds
 * the shortest rotation between the two as a quaternion and applies it about the object's
 * position. No state is kept apart from the constant table.
 */
#include "graphics/hy_vector_util.h"

#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_quaternion.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_NOT_IMPLEMENTED = 119;
const int HALF_TURN = 0x8000;
// Compared with s = sqrt(2(d + 1)), so it is reached when the cosine d falls below about -0.99995.
const float OPPOSITE_LIMIT = 0.01f;

enum HyAxisFix { FIX_X, FIX_Y, FIX_Z };

typedef void (*HyRotateFunc)(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle);

struct HyAxisFixRule {
    float axis[3];        // the local axis that is turned
    int zeroComponent;    // component of the position cleared first, -1 none
    float turn[9];        // fixed quarter turn of the wanted direction, row by row
    HyRotateFunc fallback;  // half turn when the axis points against the wanted one
};

// Built once on first use.
const HyAxisFixRule& _hyAxisFixRule(HyAxisFix fix) {
    // An unturned object straight ahead, q = (0, 0, -1), gives r = (1, 0, 0), (0, 1, 0) and (0, 0,
    // -1) for X, Y and Z. That is the rule's own axis each time, so such a matrix needs no turn.
    static const HyAxisFixRule rules[3] = {
        {{1.0f, 0.0f, 0.0f}, 1, {0, 0, -1, 0, 1, 0, 1, 0, 0}, KfRotateMatrixY},
        {{0.0f, 1.0f, 0.0f}, 0, {1, 0, 0, 0, 0, -1, 0, 1, 0}, KfRotateMatrixZ},
        {{0.0f, 0.0f, -1.0f}, -1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, KfRotateMatrixX},
    };
    return rules[fix];
}

void _hyMatrixFixCameraAxis(KfMatrixNNGL* dst, const KfMatrixNNGL* src, HyAxisFix fix) {
    const HyAxisFixRule& rule = _hyAxisFixRule(fix);
    const float* m = src->m;

    KfVectorNNGL a;
    // The matrix is stored by columns, so this takes the axis through the 3x3 part and leaves the
    // translation out.
    a.x = m[0] * rule.axis[0] + m[4] * rule.axis[1] + m[8] * rule.axis[2];
    a.y = m[1] * rule.axis[0] + m[5] * rule.axis[1] + m[9] * rule.axis[2];
    a.z = m[2] * rule.axis[0] + m[6] * rule.axis[1] + m[10] * rule.axis[2];
    a.w = 0.0f;
    KfNormalizeVector(&a, nullptr);

    // The full position stays in p as the pivot, while q may lose a component below.
    const float p[3] = {m[12], m[13], m[14]};
    KfVectorNNGL q;
    q.x = p[0];
    q.y = p[1];
    q.z = p[2];
    q.w = 0.0f;
    float* qc = &q.x;
    if (rule.zeroComponent >= 0) {
        qc[rule.zeroComponent] = 0.0f;
    }
    KfNormalizeVector(&q, nullptr);
    KfVectorNNGL r;
    r.x = rule.turn[0] * q.x + rule.turn[1] * q.y + rule.turn[2] * q.z;
    r.y = rule.turn[3] * q.x + rule.turn[4] * q.y + rule.turn[5] * q.z;
    r.z = rule.turn[6] * q.x + rule.turn[7] * q.y + rule.turn[8] * q.z;
    r.w = 0.0f;

    const float d = KfInnerProduct(&a, &r);
    // For unit vectors at angle t, s is 2 cos(t/2) and the cross product has length sin t, so c /
    // s has length sin(t/2) and s / 2 is the quaternion's w. At 90 degrees d = 0, s = 1.414 and w
    // = 0.707.
    const float s = KfSqrt((d + 1.0f) * 2.0f);
    // Nearly opposite vectors have a cross product near zero, which gives no usable rotation axis,
    // and s would be a divisor near 0.
    if (s < OPPOSITE_LIMIT) {
        rule.fallback(dst, src, HALF_TURN);
        return;
    }
    KfVectorNNGL c;
    KfOuterProduct(&c, &a, &r);
    KfQuaternionNNGL rotation;
    rotation.x = c.x / s;
    rotation.y = c.y / s;
    rotation.z = c.z / s;
    rotation.w = s * 0.5f;
    KfMatrixNNGL turn;
    KfQuaternionToMatrix(&turn, &rotation);
    // The rotation about the point p: T(p) R T(-p).
    float* t = turn.m;
    for (int row = 0; row < 3; row++) {
        t[12 + row] = p[row] - (t[row] * p[0] + t[4 + row] * p[1] + t[8 + row] * p[2]);
    }
    nnMultiplyMatrix(dst, &turn, src);
}

}  // namespace

void _HyPointToVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b) {
    dst->x = a->x - b->x;
    dst->y = a->y - b->y;
    dst->z = a->z - b->z;
    dst->w = 0.0f;
}

void _HyVectorCalcPoint2Length(KfVectorNNGL* dst, const KfVectorNNGL* from, const KfVectorNNGL* to, float length) {
    KfVectorNNGL d;
    _HyPointToVector(&d, to, from);
    KfNormalizeVector(&d, nullptr);
    // Copied before dst is written, so dst may be from.
    const KfVectorNNGL origin = *from;
    dst->x = d.x * length + origin.x;
    dst->y = d.y * length + origin.y;
    dst->z = d.z * length + origin.z;
    dst->w = 1.0f;
}

float _HyVectorToLength(float x, float y, float z) { return KfSqrt(x * x + y * y + z * z); }

float _HyVectorToLength(const KfVectorNNGL* a, const KfVectorNNGL* b) {
    return _HyVectorToLength(b->x - a->x, b->y - a->y, b->z - a->z);
}

float _HyVectorToLength(const KfVectorNNGL* v) { return KfGetVectorScalar(v); }

void HyVectorToRotation(KfRotationNNGL* rot, float x, float y, float z) {
    rot->y = KfArcTan2(x, z);
    // Direction (1, 0, 0) gives a yaw of a quarter turn, 0x4000, and no pitch. The pitch is
    // negated because a positive turn about x takes +z toward -y.
    rot->x = -KfArcTan2(y, KfSqrt(x * x + z * z));
    rot->z = 0;
}

void HyVectorToRotation(KfRotationNNGL* rot, const KfVectorNNGL* from, const KfVectorNNGL* to) {
    HyVectorToRotation(rot, to->x - from->x, to->y - from->y, to->z - from->z);
}

void HyVectorToRotation(KfRotationNNGL* rot, const KfVectorNNGL* v) { HyVectorToRotation(rot, v->x, v->y, v->z); }

void HyMatrixFixCameraAxisX(KfMatrixNNGL* dst, const KfMatrixNNGL* src) { _hyMatrixFixCameraAxis(dst, src, FIX_X); }
void HyMatrixFixCameraAxisY(KfMatrixNNGL* dst, const KfMatrixNNGL* src) { _hyMatrixFixCameraAxis(dst, src, FIX_Y); }
void HyMatrixFixCameraAxisZ(KfMatrixNNGL* dst, const KfMatrixNNGL* src) { _hyMatrixFixCameraAxis(dst, src, FIX_Z); }

void HyMatrixCreateDecal(KfMatrixNNGL*, const KfVectorNNGL*, const KfVectorNNGL*, const KfVectorNNGL*) {
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
}
