// Swing joints: the point integrator that makes the bosses' cloth, chains
// and pendants swing (gravity, a spring toward the rest point, a push and
// damping), the bone geometry that turns a swung tip back into a node
// rotation within angle limits, and a free pendulum below a pivot matrix.
// One step per call; no frame-time scale enters.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;
struct HyNnMatrixShot;

// Gravity per step for a gravity factor of 1: the single-precision value
// nearest 9.8 / 360.
inline constexpr float SWING_GRAVITY = 0.027222222f;
// Share of the velocity and of the increment that survives a step.
inline constexpr float SWING_FRICTION = 0.97f;
// Share of the velocity kept when a body shape pushes the point out.
inline constexpr float SWING_PUSH_KEEP = 0.3f;

// A point mass: position, the position it would reach unconstrained, and its
// velocity as a displacement per step.
class CSwingBase {
public:
    // Velocity and force zero; position and prediction are set by the first
    // PreCalc and Calc.
    CSwingBase(float mass, float spring, float damping, float gravity);
    virtual ~CSwingBase();

    // predicted position = p + velocity.
    virtual void PreCalc(const KfVectorNNGL* p);
    // One integration step: current is this step's constrained position,
    // rest the point the spring pulls toward (both world space).
    virtual void Calc(const KfVectorNNGL* current, const KfVectorNNGL* rest);

    KfVectorNNGL m_Pos;
    KfVectorNNGL m_PrePos;
    KfVectorNNGL m_Velocity;
    float m_Mass;
    float m_Spring;
    KfVectorNNGL m_Force;
    float m_Damping;
    float m_Gravity;
};

// The bone geometry of one swing joint: the node's position is the pivot,
// the parent node's matrix the frame of reference; the direction of the
// bone lives in that frame and keeps the joint's length. Angles are
// 16-bit turns.
class CJoint {
public:
    // Rest angles 0, rotation identity, direction (length, 0, 0); the creator
    // then calls InitDefPos.
    CJoint(HyNnMatrixShot* shot, int node, int parentNode, float length, int minY, int maxY, int minZ, int maxZ);

    // Rest angles, direction and twist from the shot's (rest) pose. A
    // singular parent matrix keeps the direction and rest angles as they are.
    void InitDefPos();
    // Aims the bone at a world point at the joint's length. A target at the
    // pivot or a singular frame keeps the previous direction.
    void SetPos(const KfVectorNNGL* target, const KfMatrixNNGL* world);
    // World position of the tip.
    void GetPos(KfVectorNNGL* out, const KfMatrixNNGL* world) const;
    // World position of the tip at the rest angles.
    void GetDefPos(KfVectorNNGL* out, const KfMatrixNNGL* world) const;
    // Applies the angle limits and builds the bone's model-space rotation;
    // 1 when no limit was reached, 0 when the direction was clamped. With an
    // up vector (model space) the rotation is rolled about the bone toward it.
    int Calc(unsigned int unused, const KfVectorNNGL* up);

    HyNnMatrixShot* m_pShot;
    int32_t m_Node;
    int32_t m_ParentNode;
    float m_Length;
    int32_t m_MinY, m_MaxY, m_MinZ, m_MaxZ;
    int32_t m_Twist;
    int32_t m_RestY, m_RestZ;
    KfMatrixNNGL m_Rotation;
    KfVectorNNGL m_Direction;

private:
    // The shot's matrix of a node; the identity for a node the shot lacks.
    const KfMatrixNNGL* _matrix(int node) const;
    // Translation of world x the node's matrix.
    void _pivot(KfVectorNNGL* out, const KfMatrixNNGL* world) const;
};

// The swing element at the tip of one bone of a cloth model.
class CSwingJoint : public CSwingBase {
public:
    // Owns the joint. With the up option set, the bone is rolled each step
    // toward neighbour A's predicted position minus neighbour B's.
    CSwingJoint(float mass, float spring, float damping, float gravity, CJoint* joint, int upOption = 0,
                CSwingJoint* upA = nullptr, CSwingJoint* upB = nullptr);
    ~CSwingJoint() override;

    // With the up option and both neighbours: the up vector of this step in
    // model space (the rotation part of the inverse world matrix applied to
    // A's prediction minus B's). Otherwise nothing.
    void MakeUpVector(const KfMatrixNNGL* world);

    CJoint* m_pJoint;
    int32_t m_UpOption;
    CSwingJoint* m_pUpA;
    CSwingJoint* m_pUpB;
    KfVectorNNGL m_UpVector;
};

// A pendulum of fixed length hanging below a pivot matrix, within absolute
// angle limits about X and Z.
class CSwingObject : public CSwingBase {
public:
    // model is not owned; tip is in the pivot's local frame.
    CSwingObject(float mass, float spring, float damping, float gravity, HyObject3D* model, float length,
                 const KfVectorNNGL* tip, int minX, int maxX, int minZ, int maxZ);
    ~CSwingObject() override;

    using CSwingBase::Calc;
    using CSwingBase::PreCalc;
    // predicted position = pivot applied to the tip + velocity.
    void PreCalc(const KfMatrixNNGL* pivot);
    // The pendulum step: length, body push, angles and limits, integration.
    // A predicted point at the pivot or a singular pivot keeps the previous
    // tip direction.
    void Calc(const KfMatrixNNGL* pivot);

    HyObject3D* m_pModel;
    KfVectorNNGL m_Tip;
    float m_Length;
    int32_t m_AngleX, m_AngleZ;
    int32_t m_MinX, m_MaxX, m_MinZ, m_MaxZ;
};

// A bone-follow record: an identity quaternion and seven scalars. Nothing
// in the game reads it yet.
struct CFollowBone {
    CFollowBone();
    KfQuaternionNNGL m_Quat;
    float m_Value[7];
};

// dst = identity turned by KfRotateMatrixXYZ with (x, y, z) applied to v.
void SwingRotateVector(KfVectorNNGL* dst, int x, int y, int z, const KfVectorNNGL* v);
