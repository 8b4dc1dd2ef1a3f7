// The cloth the stage-1 boss wears: fourteen cloth pieces, each attached to
// one node of the boss model. The boss steps and draws only the first head
// cloth and the first long cloth; the others are built and destroyed with it.
#pragma once

#include <cstdint>

#include "game/enemies/boss_cloth.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

struct HyNnMatrixShot;

inline constexpr int ST1BOSSCLOTH_PIECES = 14;
inline constexpr int ST1BOSSCLOTH_CLOTHS = 12;
// Piece indices: matrix i is the attach matrix of piece i.
enum : int {
    ST1BOSSCLOTH_HEAD00 = 0,
    ST1BOSSCLOTH_HEAD01 = 1,
    ST1BOSSCLOTH_L00 = 2,
    ST1BOSSCLOTH_L01 = 3,
    ST1BOSSCLOTH_S00A = 4,
    ST1BOSSCLOTH_S00B = 5,
    ST1BOSSCLOTH_CHAIN_FIRST = 6,
    ST1BOSSCLOTH_PIERCE_FIRST = 12,
};

class CST1BOSSCLOTH {
public:
    // Builds the pieces in order and gives every one the push range
    // (0.03, 0, -0.03); first frame 1.
    CST1BOSSCLOTH();
    // Deletes every piece (a pendulum's model belongs to the bank).
    virtual ~CST1BOSSCLOTH();
    CST1BOSSCLOTH(const CST1BOSSCLOTH&) = delete;
    CST1BOSSCLOTH& operator=(const CST1BOSSCLOTH&) = delete;

    // Matrix i = translation by position x rotation (x, y, z) x the shot's
    // matrix of node msc_iNodeNum[i]; a node the shot lacks (or no shot)
    // leaves the placement alone.
    void CalcAttachMatrix(const KfVectorNNGL* position, const KfRotationNNGL* rotation, const HyNnMatrixShot* shot);
    // The owner's pre-step: the attach matrices, then PreCalc of the first
    // head cloth (matrix 0) and the first long cloth (matrix 2).
    void ClothPreCalc(const KfVectorNNGL* position, const KfRotationNNGL* rotation, const HyNnMatrixShot* shot);
    // Once per frame after the owner's states: the joint scan, the attach
    // matrices and Calc of the two stepped pieces.
    void ClothCalc(const KfVectorNNGL* position, const KfRotationNNGL* rotation, const HyNnMatrixShot* shot);
    // Draw of the first head cloth, then of the first long cloth.
    void ClothDraw();

    // The cloth pieces in piece order (indices 0 to 11).
    CClothPiece* GetClothPiece(int i) const;

    static const int msc_iNodeNum[ST1BOSSCLOTH_PIECES];

    KfMatrixNNGL m_AttachMtx[ST1BOSSCLOTH_PIECES];
    CCloth_Head00* m_pHead00;
    CCloth_Head01* m_pHead01;
    CCloth_L00* m_pL00;
    CCloth_L01* m_pL01;
    CCloth_S00* m_pS00[2];
    CCloth_Chain00* m_pChain00[6];
    CCloth_Pierce00* m_pPierce00[2];
    int32_t m_bFirstFrame;
};
