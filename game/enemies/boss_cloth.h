// The bosses' cloth pieces: six cloth models of data bank 324 whose bones
// swing as chains of swing joints, stepped inside the model's node callback,
// and a pendulum ornament. Each owns a copy of its model and its node
// matrices; the owner runs PreCalc, Calc and Draw with the world matrix of
// the boss node that carries the piece.
#pragma once

#include <cstdint>

#include "game/enemies/swing_joint.h"
#include "graphics/hy_callback.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;
struct HyNnMatrixShot;

inline constexpr int CLOTH_BANK = 324;
inline constexpr int CLOTH_PIERCE_OBJECT = 6;
// Enough joint slots for the largest piece the callbacks serve (the hair).
inline constexpr int CLOTH_MAX_JOINTS = 41;
inline constexpr int CLOTH_MAX_CHAINS = 3;
inline constexpr float CLOTH_SPRING = 0.003f;
inline constexpr float CLOTH_GRAVITY = 1.0f;
inline constexpr int CLOTH_LIMIT = 8192;
inline constexpr float CLOTH_BODY_RADIUS = 0.01f;
// Share of the velocity kept by a bone whose angle limit holds.
inline constexpr float CLOTH_LIMIT_KEEP = 0.5f;
// Draw-attribute control bits around a piece's draws.
inline constexpr uint32_t CLOTH_SHADOW_CAST_CLEAR = 0xFFE1FFFFu;
inline constexpr uint32_t CLOTH_SHADOW_MAP_BIT = 0x200000u;
inline constexpr int CLOTH_DRAW_LAYER = 5;
inline constexpr int CLOTH_SHADOW_LAYER = 2;

// The fixed description of one kind of cloth piece.
struct ClothPieceDesc {
    int object;                         // bank-324 object
    int chains;                         // chains of consecutive bone nodes
    int bones;                          // bones per chain
    int firstNode[CLOTH_MAX_CHAINS];    // node of bone 0 of each chain
    const int* stepped;                 // nodes whose callback Calc asks for, ascending
    int steppedCount;
    float massStart, massStep;          // mass of bone i: start - step x i
    float damping;
    float lastLength;                   // length of each chain's last bone
    HyModelNodeCallback callback;
};

// The layout and work the six cloth pieces share (no virtual operations).
class CClothPiece {
public:
    // Builds from the description: the model copy, its rest-pose shot and
    // the joints. Without the bank, the object, enough nodes or the heap
    // block, the piece has no model and no joints and does nothing.
    explicit CClothPiece(const ClothPieceDesc* desc);
    // Deletes the joints (each its bone), frees the shot and the model copy.
    ~CClothPiece();
    CClothPiece(const CClothPiece&) = delete;
    CClothPiece& operator=(const CClothPiece&) = delete;

    // Random push and predicted position of every bone, bone index by
    // bone index across the chains.
    void PreCalc(const KfMatrixNNGL* world);
    // Stores the world matrix and rebuilds the pose from the rest pose,
    // stepping the piece's listed nodes through its callback.
    void Calc(const KfMatrixNNGL* world);
    // Draws into layer 5 (the layer argument is not used) and the shadow
    // maps the shadow manager has on.
    void Draw(const KfMatrixNNGL* world, int layer);

    int GetJointNum() const { return m_JointNum; }
    const ClothPieceDesc* GetDesc() const { return m_pDesc; }

    HyObject3D* m_pModel;
    HyNnMatrixShot* m_pShot;
    KfVectorNNGL m_RandomRange;
    CSwingJoint* m_pJoint[CLOTH_MAX_JOINTS];
    KfMatrixNNGL m_World;

private:
    void _build();
    void _release();
    const ClothPieceDesc* m_pDesc;
    int32_t m_JointNum;
};

class CCloth_Chain00 : public CClothPiece {
public:
    CCloth_Chain00();
    static const ClothPieceDesc s_Desc;
};
class CCloth_S00 : public CClothPiece {
public:
    CCloth_S00();
    static const ClothPieceDesc s_Desc;
};
class CCloth_L00 : public CClothPiece {
public:
    CCloth_L00();
    static const ClothPieceDesc s_Desc;
};
class CCloth_L01 : public CClothPiece {
public:
    CCloth_L01();
    static const ClothPieceDesc s_Desc;
};
class CCloth_Head00 : public CClothPiece {
public:
    CCloth_Head00();
    static const ClothPieceDesc s_Desc;
};
class CCloth_Head01 : public CClothPiece {
public:
    CCloth_Head01();
    static const ClothPieceDesc s_Desc;
};

// Node callbacks: the value is the piece; each serves a fixed set of nodes
// and leaves every other node's matrix untouched.
void CCloth_Chain00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);
void CCloth_S00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);
void CCloth_L00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);
void CCloth_L01_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);
void CCloth_Head00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);
void CCloth_Head01_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);
// A hair piece of 41 bones (nodes 5-11, 14-20, 23-27, 30-34, 37-41, 43-44,
// 46-47, 49-50, 52-53, 55-56, 59-60 in joint order); a piece with fewer
// joints is left alone.
void CCloth_Hair_zp02a_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece);

// Draws a model as a shadow caster: into layer 5, then into the layer of
// each shadow map that is on; nothing without a model or a layer 5.
void ClothDrawCaster(HyObject3D* model, const KfMatrixNNGL* matrix);

// The pendulum ornament.
class CCloth_Pierce00 {
public:
    // The pendulum with its fixed values; its model is bank 324's own object
    // 6 when the bank holds more than 6 objects, else none.
    CCloth_Pierce00();
    // Deletes the pendulum; its model belongs to the bank.
    ~CCloth_Pierce00();
    CCloth_Pierce00(const CCloth_Pierce00&) = delete;
    CCloth_Pierce00& operator=(const CCloth_Pierce00&) = delete;

    // Random push, then the pendulum's PreCalc.
    void PreCalc(const KfMatrixNNGL* pivot);
    // The model turned by the pendulum's angles under the pivot, as a cloth
    // piece draws; nothing without a model.
    void Draw(const KfMatrixNNGL* pivot, int layer);

    KfVectorNNGL m_RandomRange;
    CSwingObject* m_pSwing;
};

inline constexpr float PIERCE_MASS = 5.0f;
inline constexpr float PIERCE_DAMPING = 0.5f;
inline constexpr float PIERCE_LENGTH = 3.0f;
