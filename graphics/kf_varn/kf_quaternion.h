// Quaternions of the render-state layer and the conversions between Euler
// angles, quaternions and matrices (XYZ: x acts first; ZXY: z acts first).
#pragma once

#include "graphics/kf_varn/kf_matrix.h"

#include <cstdint>

// Axis indices (0 x, 1 y, 2 z) that choose the order of KfMatrix2Euler.
struct KfMatrix2EulerFlg {
    int32_t i, j, k;
};

static_assert(sizeof(KfMatrix2EulerFlg) == 12);

void KfSetQuaternion(KfQuaternionNNGL* q, float x, float y, float z, float w);
void KfCopyQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src);
void KfAddQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b);
void KfSubQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b);
void KfScaleQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src, float s);
// dst = b a (Hamilton product): a acts first.
void KfMulQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b);
void KfConjugateQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src);
void KfInverseQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src);
float KfInnerProductQuaternion(const KfQuaternionNNGL* a, const KfQuaternionNNGL* b);
float KfGetQuaternionLength(const KfQuaternionNNGL* q);
// 1, or 0 and all zeros for a zero quaternion.
int KfNormalizeQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src);
void KfCreateQuaternion(KfQuaternionNNGL* dst, const KfVectorNNGL* axis, int angle);
void KfQuaternionRotationArc(KfQuaternionNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b);
void KfAngleToQuaternionXYZ(KfQuaternionNNGL* dst, int x, int y, int z);
void KfAngleToQuaternionZXY(KfQuaternionNNGL* dst, int x, int y, int z);
void KfRotationToQuaternionXYZ(KfQuaternionNNGL* dst, const KfRotationNNGL* r);
void KfRotationToQuaternionZXY(KfQuaternionNNGL* dst, const KfRotationNNGL* r);
void KfRadianToQuaternionXYZ(KfQuaternionNNGL* dst, const KfVectorNNGL* radians);
void KfRadianToQuaternionZXY(KfQuaternionNNGL* dst, const KfVectorNNGL* radians);
// Not provided: report graphics notification 119 and leave dst untouched.
void KfQuaternionToRadianXYZ(KfVectorNNGL* dst, const KfQuaternionNNGL* q);
void KfQuaternionToRadianZXY(KfVectorNNGL* dst, const KfQuaternionNNGL* q);
// Vector part of the XYZ quaternion from the library sine and cosine; w kept.
void KfAngleToQuaternion(KfVectorNNGL* dst, const KfVectorNNGL* radians);
void KfQuaternionToMatrix(KfMatrixNNGL* m, const KfQuaternionNNGL* q);
void KfMatrixToQuaternion(KfQuaternionNNGL* q, const KfMatrixNNGL* m);
void KfQuaternionRotateVector(KfVectorNNGL* dst, const KfQuaternionNNGL* q, const KfVectorNNGL* v);
void KfGetQuaternionSlerp(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b,
                          float t);
void KfGetQuaternionLerp(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b,
                         float t);
void KfQuaternionToRotationXYZ(KfRotationNNGL* dst, const KfQuaternionNNGL* q);
void KfQuaternionToRotationZXY(KfRotationNNGL* dst, const KfQuaternionNNGL* q);

// Euler angles in radians, each a whole number of 16-bit turns; w kept.
void KfMatrix2XYZEuler(KfVectorNNGL* v, const KfMatrixNNGL* m);
void KfMatrix2ZXYEuler(KfVectorNNGL* v, const KfMatrixNNGL* m);
void KfMatrix2Euler(KfVectorNNGL* v, const KfMatrixNNGL* m, const KfMatrix2EulerFlg* flg);
