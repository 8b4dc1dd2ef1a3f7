/*
 * Simulates swinging parts as damped springs: bones aimed by angle and a pendulum hung from a
 * pivot. A step first predicts a point from its velocity in PreCalc, then fits that point to a
 * fixed length and to angle limits, and lastly lets CSwingBase::Calc turn the gap between
 * prediction and result into the next velocity. CJoint does the fitting for a bone, keeping its
 * direction in the parent node's frame, while CSwingObject does it for itself in the pivot's
 * frame. PreCalc must therefore run before Calc, since both share m_PrePos and m_Velocity.
 */
#include "game/enemies/swing_joint.h"

#include "game/players/collision/attack_colli_mgr.h"
#include "game/stage/article_components.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"

namespace {

// Angles are integers with 65536 to a full turn. A difference of exactly half a turn still counts
// as within the limit.
constexpr int HALF_TURN = 32768;
constexpr float PENDULUM_TEST_RADIUS = 0.1f;

// Angle differences are compared on the 16-bit circle: past a limit means
// more than half a turn the other way round.
bool _beyond(int a) { return (a & 0xFFFF) > HALF_TURN; }

int _u16(int a) { return a & 0xFFFF; }

KfVectorNNGL _vec(float x, float y, float z) { return KfVectorDirection(x, y, z); }

void _mul(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b) { nnMultiplyMatrix(dst, a, b); }

// 1 with the inverse written; 0 for a singular matrix.
int _invert(KfMatrixNNGL* dst, const KfMatrixNNGL* src) { return nnInvertMatrix(dst, src); }

void _translation(KfVectorNNGL* out, const KfMatrixNNGL* m) { KfGetMatrixTranslation(out, m); }

// v scaled to length; 0 and v unchanged when v has no usable length.
int _toLength(KfVectorNNGL* v, float length) {
    const float l = KfGetVectorScalar(v);
    // Written as a negated test so that a NaN length is rejected along with zero.
    if (!(l > 0.0f)) {
        return 0;
    }
    *v = *v * (length / l);
    return 1;
}

// Angles about Y and Z of a direction, as the bone frames use them.
void _angleZY(const KfVectorNNGL& v, int* y, int* z) { GetAngleZY(v.x, v.y, v.z, y, z); }

}  // namespace

// Turns angles back into a vector. Joints pass a bone along +X with Y and Z angles, the pendulum
// passes a vector along -Y with X and Z angles.
void SwingRotateVector(KfVectorNNGL* dst, int x, int y, int z, const KfVectorNNGL* v) {
    KfMatrixNNGL r;
    KfUnitMatrix(&r);
    KfRotateMatrixXYZ(&r, &r, x, y, z);
    KfCalcVector(dst, &r, v);
}

// ---- CSwingBase ----

CSwingBase::CSwingBase(float mass, float spring, float damping, float gravity)
    : m_Mass(mass), m_Spring(spring), m_Damping(damping), m_Gravity(gravity) {
    m_Pos.Init();
    m_PrePos.Init();
    m_Velocity.Init();
    m_Force.Init();
}

CSwingBase::~CSwingBase() {}

void CSwingBase::PreCalc(const KfVectorNNGL* p) { m_PrePos = *p + m_Velocity; }

// Expects m_PrePos from PreCalc. The correction feeds whatever the constraints took away from the
// prediction back into the velocity, so a blocked point loses speed. Only the spring pull and
// m_Force are divided by mass, which must not be zero; with spring 0.5, damping 0.2, mass 2 and a
// rest point 1 unit away, the pull is 0.4 and adds 0.2 before friction.
void CSwingBase::Calc(const KfVectorNNGL* current, const KfVectorNNGL* rest) {
    m_Pos = *current;
    const float keep = 1.0f - m_Damping;
    const KfVectorNNGL correction = (*current - m_PrePos) * keep;
    const KfVectorNNGL pull = ((*rest - *current) * m_Spring) * keep;
    const KfVectorNNGL acceleration = (pull + m_Force) / m_Mass;
    KfVectorNNGL d = correction + acceleration;
    d.y = d.y - SWING_GRAVITY * m_Gravity;
    d = d * SWING_FRICTION;
    m_Velocity = m_Velocity * SWING_FRICTION + d;
}

// ---- CJoint ----

CJoint::CJoint(HyNnMatrixShot* shot, int node, int parentNode, float length, int minY, int maxY, int minZ,
               int maxZ)
    : m_pShot(shot),
      m_Node(node),
      m_ParentNode(parentNode),
      m_Length(length),
      m_MinY(minY),
      m_MaxY(maxY),
      m_MinZ(minZ),
      m_MaxZ(maxZ),
      m_Twist(0),
      m_RestY(0),
      m_RestZ(0) {
    KfUnitMatrix(&m_Rotation);
    m_Direction = _vec(length, 0.0f, 0.0f);
}

const KfMatrixNNGL* CJoint::_matrix(int node) const {
    static KfMatrixNNGL s_unit = [] {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        return m;
    }();
    // A missing shot or an out-of-range node falls back to the identity, so callers never have to
    // test for null, and a joint without a parent node works directly in model space.
    if (m_pShot == nullptr || m_pShot->nodeMatrices == nullptr || node < 0 || node >= m_pShot->nodeCount) {
        return &s_unit;
    }
    return &m_pShot->nodeMatrices[node];
}

void CJoint::_pivot(KfVectorNNGL* out, const KfMatrixNNGL* world) const {
    KfMatrixNNGL wa;
    _mul(&wa, world, _matrix(m_Node));
    _translation(out, &wa);
}

void CJoint::InitDefPos() {
    const KfMatrixNNGL* ma = _matrix(m_Node);
    const KfVectorNNGL bone = _vec(m_Length, 0.0f, 0.0f);
    const KfVectorNNGL up = _vec(0.0f, 1.0f, 0.0f);

    KfMatrixNNGL invB;
    // With a singular parent matrix the rest angles and the direction keep their earlier values;
    // the twist below is still computed.
    if (_invert(&invB, _matrix(m_ParentNode))) {
        KfVectorNNGL d;
        KfCalcVector(&d, ma, &bone);
        KfCalcVector(&d, &invB, &d);
        int y = 0, z = 0;
        _angleZY(d, &y, &z);
        m_RestY = _u16(y);
        m_RestZ = _u16(z);
        SwingRotateVector(&m_Direction, 0, m_RestY, m_RestZ, &bone);
    }

    // The roll about the bone, linear in the cosine between the node's Y
    // axis and the Y axis of the frame its X axis alone would give.
    KfVectorNNGL v1, v2, v3;
    KfCalcVector(&v1, ma, &bone);
    KfCalcVector(&v2, ma, &up);
    int a1 = 0, a2 = 0;
    _angleZY(v1, &a1, &a2);
    SwingRotateVector(&v3, 0, a1, a2, &up);
    // Assuming unit axes, aligned ones give 16384 - 16384 = 0, perpendicular ones 16384 (a quarter
    // turn) and opposite ones 32768. In between it differs from the true angle: at 60 degrees the
    // cosine is 0.5, giving 8192, which is 45 degrees.
    const int cosine = int(KfInnerProduct(&v3, &v2) * 16384.0f);
    int twist = _u16(16384 - cosine);
    KfVectorNNGL side;
    KfOuterProduct(&side, &v3, &v2);
    // The cosine has no sign, so the side on which the cross product lies along the bone decides
    // the direction of the roll.
    if (KfInnerProduct(&v1, &side) < 0.0f) {
        twist = -twist;
    }
    m_Twist = twist;
}

void CJoint::SetPos(const KfVectorNNGL* target, const KfMatrixNNGL* world) {
    KfVectorNNGL pivot;
    _pivot(&pivot, world);
    KfMatrixNNGL wb, inv;
    _mul(&wb, world, _matrix(m_ParentNode));
    if (!_invert(&inv, &wb)) {
        return;
    }
    KfVectorNNGL v = *target - pivot;
    KfCalcVector(&v, &inv, &v);
    // Only the direction of the target counts. A target on the pivot has none, so the previous
    // direction stays.
    if (_toLength(&v, m_Length)) {
        m_Direction = v;
    }
}

void CJoint::GetPos(KfVectorNNGL* out, const KfMatrixNNGL* world) const {
    KfVectorNNGL pivot, d;
    _pivot(&pivot, world);
    KfMatrixNNGL wb;
    _mul(&wb, world, _matrix(m_ParentNode));
    KfCalcVector(&d, &wb, &m_Direction);
    *out = pivot + d;
}

void CJoint::GetDefPos(KfVectorNNGL* out, const KfMatrixNNGL* world) const {
    KfVectorNNGL pivot, rest, d;
    _pivot(&pivot, world);
    const KfVectorNNGL bone = _vec(m_Length, 0.0f, 0.0f);
    // Rebuilt from the rest angles, not from m_Direction, so the result follows the parent's
    // motion but not the swing.
    SwingRotateVector(&rest, 0, m_RestY, m_RestZ, &bone);
    KfMatrixNNGL wb;
    _mul(&wb, world, _matrix(m_ParentNode));
    KfCalcVector(&d, &wb, &rest);
    *out = pivot + d;
}

int CJoint::Calc(unsigned int, const KfVectorNNGL* up) {
    int a = 0, b = 0;
    _angleZY(m_Direction, &a, &b);
    a = _u16(a);
    b = _u16(b);
    // The differences may be negative or wrap, which the 16-bit test absorbs. With m_MaxY 4096, a
    // dY of 5000 gives -904, or 64632 when masked, and is clamped; a dY of -536 gives 4632 and
    // passes.
    const int dY = a - m_RestY;
    const int dZ = b - m_RestZ;
    int y = a, z = b;
    bool clamped = false;
    // Both tests see the unclamped difference: when both hold, the lower
    // limit wins.
    if (_beyond(m_MaxY - dY)) {
        y = m_RestY + m_MaxY;
        clamped = true;
    }
    if (_beyond(dY - m_MinY)) {
        y = m_RestY + m_MinY;
        clamped = true;
    }
    if (_beyond(m_MaxZ - dZ)) {
        z = m_RestZ + m_MaxZ;
        clamped = true;
    }
    if (_beyond(dZ - m_MinZ)) {
        z = m_RestZ + m_MinZ;
        clamped = true;
    }
    if (clamped) {
        // Both angles are used even if one was clamped; the other keeps its measured value, and
        // the length is restored to m_Length.
        const KfVectorNNGL bone = _vec(m_Length, 0.0f, 0.0f);
        SwingRotateVector(&m_Direction, 0, y, z, &bone);
    }

    KfVectorNNGL v;
    // The parent matrix is read as it stands now, so the parent's pose must be up to date before
    // this call. No world matrix is applied, which leaves m_Rotation in model space.
    KfCalcVector(&v, _matrix(m_ParentNode), &m_Direction);
    int a2 = 0, b2 = 0;
    _angleZY(v, &a2, &b2);
    KfUnitMatrix(&m_Rotation);
    KfRotateMatrixXYZ(&m_Rotation, &m_Rotation, m_Twist, _u16(a2), _u16(b2));

    if (up != nullptr) {
        // The roll comes from the model-space up vector.
        int rollX = 0, angleY = 0;
        GetAngleXY(up->x, up->y, up->z, &rollX, &angleY);
        KfRotateMatrixX(&m_Rotation, &m_Rotation, -rollX);
    }
    return clamped ? 0 : 1;
}

// ---- CSwingJoint ----

CSwingJoint::CSwingJoint(float mass, float spring, float damping, float gravity, CJoint* joint, int upOption,
                         CSwingJoint* upA, CSwingJoint* upB)
    : CSwingBase(mass, spring, damping, gravity), m_pJoint(joint), m_UpOption(upOption), m_pUpA(upA), m_pUpB(upB) {
    m_UpVector.Init();
}

// The joint is owned and must come from new, unshared. The two up references are not deleted here.
CSwingJoint::~CSwingJoint() { delete m_pJoint; }

void CSwingJoint::MakeUpVector(const KfMatrixNNGL* world) {
    if (!m_UpOption || m_pUpA == nullptr || m_pUpB == nullptr) {
        return;
    }
    KfMatrixNNGL inv;
    if (!_invert(&inv, world)) {
        return;
    }
    // Uses predicted positions, so PreCalc must already have run on both references. Transforming
    // the difference as a vector drops the translation and leaves a model-space direction.
    const KfVectorNNGL d = m_pUpA->m_PrePos - m_pUpB->m_PrePos;
    KfCalcVector(&m_UpVector, &inv, &d);
}

// ---- CSwingObject ----

CSwingObject::CSwingObject(float mass, float spring, float damping, float gravity, HyObject3D* model, float length,
                           const KfVectorNNGL* tip, int minX, int maxX, int minZ, int maxZ)
    : CSwingBase(mass, spring, damping, gravity),
      m_pModel(model),
      m_Tip(*tip),
      m_Length(length),
      m_AngleX(0),
      m_AngleZ(0),
      m_MinX(minX),
      m_MaxX(maxX),
      m_MinZ(minZ),
      m_MaxZ(maxZ) {}

CSwingObject::~CSwingObject() {}

void CSwingObject::PreCalc(const KfMatrixNNGL* pivot) {
    KfVectorNNGL p;
    KfCalcPoint(&p, pivot, &m_Tip);
    m_PrePos = p + m_Velocity;
}

// m_Tip is kept in the pivot's frame, so the tip is carried along as the pivot moves. If the pivot
// matrix is singular, the last tip is used in place of the prediction.
void CSwingObject::Calc(const KfMatrixNNGL* pivot) {
    KfMatrixNNGL inv;
    const int invertible = _invert(&inv, pivot);
    KfVectorNNGL d = m_Tip;
    if (invertible) {
        KfVectorNNGL p;
        KfCalcPoint(&p, &inv, &m_PrePos);
        if (_toLength(&p, m_Length)) {
            d = p;
        }
    }

    if (g_pCAttackColliMgr != nullptr) {
        KfVectorNNGL centre, out;
        KfCalcPoint(&centre, pivot, &d);
        const float radius = PENDULUM_TEST_RADIUS;
        if (g_pCAttackColliMgr->CheckVsJoint(&centre, &radius, &out)) {
            if (invertible) {
                KfVectorNNGL p;
                KfCalcPoint(&p, &inv, &out);
                // The pushed-out point is pulled back to the pendulum's length, so a hit can
                // change only the angle. The limits below are applied afterwards and override the
                // push.
                if (_toLength(&p, m_Length)) {
                    d = p;
                }
            }
            m_Velocity = m_Velocity * SWING_PUSH_KEEP;
        }
    }

    // Negated so that a tip hanging straight down gives a vector along +Y, matching the zero-angle
    // pose of hang.
    const KfVectorNNGL up = -d;
    GetAngleZX(up.x, up.y, up.z, &m_AngleX, &m_AngleZ);
    // Each test sees the previous one's result: when both would hold, the
    // upper limit stays.
    bool clamped = false;
    if (_beyond(m_MaxX - m_AngleX)) {
        m_AngleX = m_MaxX;
        clamped = true;
    }
    // Relies on the range spanning at most half a turn: after a clamp to 8192 with a minimum of
    // -8192, the difference is 16384 and this test stays false.
    if (_beyond(m_AngleX - m_MinX)) {
        m_AngleX = m_MinX;
        clamped = true;
    }
    if (_beyond(m_MaxZ - m_AngleZ)) {
        m_AngleZ = m_MaxZ;
        clamped = true;
    }
    if (_beyond(m_AngleZ - m_MinZ)) {
        m_AngleZ = m_MinZ;
        clamped = true;
    }
    const KfVectorNNGL hang = _vec(0.0f, -m_Length, 0.0f);
    if (clamped) {
        SwingRotateVector(&d, m_AngleX, 0, m_AngleZ, &hang);
        // Drops the speed that drove the tip into the limit. The base Calc below then builds a new
        // velocity from the correction, spring and gravity alone.
        m_Velocity.x = m_Velocity.y = m_Velocity.z = 0.0f;
    }

    m_Tip = d;
    KfVectorNNGL current, rest;
    KfCalcPoint(&current, pivot, &d);
    KfCalcPoint(&rest, pivot, &hang);
    CSwingBase::Calc(&current, &rest);
}

// ---- CFollowBone ----

CFollowBone::CFollowBone() : m_Value{1.0f, 0.0f, 0.0f, 1.0f, 0.1f, 0.0f, 0.0f} {
    // The identity quaternion, meaning no rotation.
    m_Quat.x = 0.0f;
    m_Quat.y = 0.0f;
    m_Quat.z = 0.0f;
    m_Quat.w = 1.0f;
}
