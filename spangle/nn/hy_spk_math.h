// The scene kit's value types and its vector, matrix, rotation and quaternion
// functions. Matrices are in GL column order (element 4 x column + row), the
// destination comes first, and a null last source means the destination itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/Math/Math/nnmath.h"

// x, y, z used by the operations; w carried only where a function says so.
// "SpVector v;" leaves the words uninitialised, "SpVector v{}" zeroes them.
struct SpVector : NNS_VEC4 {
    SpVector() = default;
    SpVector(float ax, float ay, float az, float aw = 0.0f) { x = ax; y = ay; z = az; w = aw; }

    SpVector& Init();
    void Set(float ax, float ay, float az);
    void Set(float ax, float ay, float az, float aw);
    void Set(const SpVector* v);
    void SetXY(float ax, float ay);
    void SetXY(const SpVector* v);
    SpVector& Add(float ax, float ay, float az);
    SpVector& Sub(float ax, float ay, float az);
    SpVector& Mul(float ax, float ay, float az);
    SpVector& Div(float ax, float ay, float az);
    SpVector& Add(const SpVector* v);
    SpVector& Sub(const SpVector* v);
    SpVector& Mul(const SpVector* v);
    SpVector& Div(const SpVector* v);
    SpVector& Mul(float s);
    SpVector& Div(float s);
    SpVector& operator+=(const SpVector& v);
    SpVector& operator-=(const SpVector& v);
    SpVector& operator*=(const SpVector& v);
    SpVector& operator/=(const SpVector& v);
    SpVector& operator*=(float s);
    SpVector& operator/=(float s);
    // The value-returning operators fill x, y, z; w of the result is unspecified.
    SpVector operator*(float s) const;
    SpVector operator/(float s) const;
    SpVector operator*(const SpVector& v) const;
    SpVector operator/(const SpVector& v) const;
    SpVector operator+(const SpVector& v) const;
    SpVector operator-(const SpVector& v) const;
    SpVector operator-() const;
    void Unit();
};

// Sixteen floats, uninitialised by default construction, zeroed by value
// initialisation.
struct SpMatrix : NNS_MTX44 {
    SpMatrix() = default;
};

// Angles in 16-bit turns (65536 to a turn), never reduced; the fourth word is
// not part of the value. (x, y, z) means Rz(z) Ry(y) Rx(x): X acts first.
struct SpRotation {
    int32_t x, y, z;
    int32_t reserved;

    void Init();
    void Set(int ax, int ay, int az);
    void Set(const SpRotation* r);
    void Add(int ax, int ay, int az);
    void Sub(int ax, int ay, int az);
    void Add(const SpRotation* r);
    void Sub(const SpRotation* r);
    SpRotation& operator+=(const SpRotation& r);
    SpRotation& operator-=(const SpRotation& r);
    SpRotation operator+(const SpRotation& r) const;
    SpRotation operator-(const SpRotation& r) const;
    SpRotation operator-() const;
};

// x, y, z vector part, w scalar part.
struct SpQuaternion : NNS_QUAT {
    SpQuaternion() = default;
};

struct SpColorReal : NNS_RGBA {
    SpColorReal() = default;
};

// Axis indices (0 x, 1 y, 2 z) choosing the order of SpkMatrix2Euler.
struct SpkMatrix2EulerFlg {
    int32_t i, j, k;
};

static_assert(sizeof(SpVector) == 16 && std::is_standard_layout_v<SpVector>);
static_assert(sizeof(SpMatrix) == 64 && std::is_standard_layout_v<SpMatrix>);
static_assert(sizeof(SpRotation) == 16 && offsetof(SpRotation, z) == 8);
static_assert(sizeof(SpQuaternion) == 16 && offsetof(SpQuaternion, w) == 12);
static_assert(sizeof(SpColorReal) == 16 && offsetof(SpColorReal, a) == 12);
static_assert(sizeof(SpkMatrix2EulerFlg) == 12);

// Radians to turn units (truncated toward zero) and back.
inline constexpr float SPK_RADIAN_TO_ANGLE = NN_RADIAN_TO_ANGLE;
inline constexpr float SPK_ANGLE_TO_RADIAN = NN_ANGLE_TO_RADIAN;
inline int _SpkRadianToAngle(float r) { return static_cast<int>(r * SPK_RADIAN_TO_ANGLE); }

void SpkVectorCopy(SpVector* dst, const SpVector* src);
void SpkVectorAdd(SpVector* dst, const SpVector* a, const SpVector* b);
void SpkVectorSub(SpVector* dst, const SpVector* a, const SpVector* b);
void SpkVectorMul(SpVector* dst, float s, const SpVector* src);
void SpkVectorInterpolate(SpVector* dst, const SpVector* a, const SpVector* b, float t);
float SpkVectorInnerProduct(const SpVector* a, const SpVector* b);
float SpkVectorGetScalar(const SpVector* v);
// With b given dst must not be a or b; b null: dst = old dst x a, safe in place.
void SpkVectorOuterProduct(SpVector* dst, const SpVector* a, const SpVector* b);
// A zero or unit source is copied whole (w included); otherwise xyz / length, w kept.
void SpkVectorNormalize(SpVector* dst, const SpVector* src);
void SpkVectorUnit(SpVector* dst, const SpVector* src);

void SpkMatrixUnit(SpMatrix* m);
void SpkMatrixCopy(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixSetRotate(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixGetRotate(SpMatrix* dst, const SpMatrix* src);
float SpkMatrixGetElement(const SpMatrix* m, unsigned i, unsigned j);
void SpkMatrixSetElement(SpMatrix* m, unsigned i, unsigned j, float v);
void SpkMatrixSetRotateColumn(SpMatrix* m, unsigned i, const SpVector* v);
void SpkMatrixGetRotateColumn(SpVector* v, const SpMatrix* m, unsigned i);
void SpkMatrixUnitRotate(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixUnitTranslate(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixSetTranslate(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixSetTranslate(SpMatrix* dst, const SpVector* v);
void SpkMatrixGetTranslate(SpVector* v, const SpMatrix* m);
// Transposed rotation with the source's translation kept.
void SpkMatrixTranspose(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixAdd(SpMatrix* dst, const SpMatrix* a, const SpMatrix* b);
void SpkMatrixSub(SpMatrix* dst, const SpMatrix* a, const SpMatrix* b);

// dst = a b (b acts first); b null: dst = dst a.
void SpkMatrixMul(SpMatrix* dst, const SpMatrix* a, const SpMatrix* b);
// Affine inverse; a singular rotation part gives sixteen zeros.
void SpkMatrixInvert(SpMatrix* dst, const SpMatrix* src);
void SpkMatrixRotateX(SpMatrix* dst, int a, const SpMatrix* src);
void SpkMatrixRotateY(SpMatrix* dst, int a, const SpMatrix* src);
void SpkMatrixRotateZ(SpMatrix* dst, int a, const SpMatrix* src);
void SpkMatrixRotateXRadian(SpMatrix* dst, float r, const SpMatrix* src);
void SpkMatrixRotateYRadian(SpMatrix* dst, float r, const SpMatrix* src);
void SpkMatrixRotateZRadian(SpMatrix* dst, float r, const SpMatrix* src);
// dst = S Rz Ry Rx.
void SpkMatrixRotateXYZ(SpMatrix* dst, int x, int y, int z, const SpMatrix* src);
void SpkMatrixRotate(SpMatrix* dst, const SpRotation* r, const SpMatrix* src);
void SpkMatrixRotateXYZRadian(SpMatrix* dst, float x, float y, float z, const SpMatrix* src);
// dst = S Ry Rx Rz.
void SpkMatrixRotateZXY(SpMatrix* dst, int x, int y, int z, const SpMatrix* src);
void SpkMatrixTranslateX(SpMatrix* dst, float d, const SpMatrix* src);
void SpkMatrixTranslateY(SpMatrix* dst, float d, const SpMatrix* src);
void SpkMatrixTranslateZ(SpMatrix* dst, float d, const SpMatrix* src);
void SpkMatrixTranslateXYZ(SpMatrix* dst, float x, float y, float z, const SpMatrix* src);
void SpkMatrixTranslate(SpMatrix* dst, const SpVector* v, const SpMatrix* src);
void SpkMatrixScaleX(SpMatrix* dst, float s, const SpMatrix* src);
void SpkMatrixScaleY(SpMatrix* dst, float s, const SpMatrix* src);
void SpkMatrixScaleZ(SpMatrix* dst, float s, const SpMatrix* src);
void SpkMatrixScaleXYZ(SpMatrix* dst, float sx, float sy, float sz, const SpMatrix* src);
void SpkMatrixScale(SpMatrix* dst, const SpVector* s, const SpMatrix* src);
void SpkMatrixCalcPoint(SpVector* dst, const SpMatrix* m, const SpVector* src);
void SpkMatrixCalcVector(SpVector* dst, const SpMatrix* m, const SpVector* src);

void SpkRotationToQuaternionXYZ(SpQuaternion* q, const SpRotation* r);
// Rotation matrix of (x, y, -z, w); translation 0; q is not normalised.
void SpkQuaternionQuaternionToMatrix(SpMatrix* m, const SpQuaternion* q);
void SpkQuaternionQuaternionToAngleXYZ(SpRotation* r, const SpQuaternion* q);
// Euler angles in radians, each a whole number of turn units; v.w unchanged.
SpVector* SpkMatrix2XYZEular(SpVector* v, SpMatrix* m);
SpVector* SpkMatrix2Euler(SpVector* v, const SpMatrix* m, const SpkMatrix2EulerFlg* f);
// The axis must not be the zero vector; its length does not matter.
void SpkQuaternionCreate(SpQuaternion* q, const SpVector* axis, int a);
void SpkQuaternionCreate(SpQuaternion* q, float x, float y, float z, int a);
void SpkQuaternionCreate(SpQuaternion* q, float x, float y, float z, float w);
// Hamilton product a b; dst must not be a or b.
void SpkQuaternionMul(SpQuaternion* dst, const SpQuaternion* a, const SpQuaternion* b);
void SpkQuaternionMul(SpQuaternion* q, const SpQuaternion* a);
void SpkQuaternionMul(SpQuaternion* dst, const SpQuaternion* src, float s);
void SpkQuaternionMul(SpQuaternion* q, float s);
void SpkQuaternionAdd(SpQuaternion* dst, const SpQuaternion* a, const SpQuaternion* b);
void SpkQuaternionSub(SpQuaternion* dst, const SpQuaternion* a, const SpQuaternion* b);
void SpkQuaternionAdd(SpQuaternion* q, const SpQuaternion* a);
void SpkQuaternionSub(SpQuaternion* q, const SpQuaternion* a);
void SpkQuaternionConjugate(SpQuaternion* dst, const SpQuaternion* src);
void SpkQuaternionConjugate(SpQuaternion* q);
// Per angle, no shortest-path handling.
void SpkRotationInterpolate(SpRotation* d, const SpRotation* a, const SpRotation* b, float t);
// The rotation that turns +Z toward (x, y, z); r.z = 0.
void SpkVectorToRotation(SpRotation* r, float x, float y, float z);
void SpkVectorToRotation(SpRotation* r, const SpVector* from, const SpVector* to);
