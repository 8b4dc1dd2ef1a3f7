/*
 * Builds the boss's fourteen cloth pieces, works out an attach matrix for each from the boss's
 * placement and current pose, and passes two of those matrices to the first head cloth and the
 * first long cloth. The piece index ties the parts together, since it selects the matrix, the node
 * number and the piece pointer. ClothPreCalc and ClothCalc both refill m_AttachMtx, and ClothDraw
 * reads what the last of them left there, so a matrix pass has to come before drawing.
 */
#include "game/enemies/st1boss_cloth.h"

#include <new>

#include "game/players/collision/attack_colli_mgr.h"
#include "graphics/hy_shot.h"
#include "model/Math/Math/nnmath.h"

namespace {

const float kPushX = 0.03f;
const float kPushY = 0.0f;
const float kPushZ = -0.03f;

void _setRange(KfVectorNNGL* range) { range->Set(kPushX, kPushY, kPushZ); }

}  // namespace

// Entry i is the model node that piece i hangs on, so the order must follow the piece indices:
// index 2, the first long cloth, uses node 160, and the last two entries belong to the pierce
// pieces.
const int CST1BOSSCLOTH::msc_iNodeNum[ST1BOSSCLOTH_PIECES] = {125, 126, 160, 161, 162, 163, 137,
                                                              57,  85,  31,  19,  11,  127, 128};

CST1BOSSCLOTH::CST1BOSSCLOTH() {
    for (KfMatrixNNGL& m : m_AttachMtx) {
        KfUnitMatrix(&m);
    }
    // A failed nothrow allocation gives a null pointer instead of an exception, which is why the
    // range setup, PreCalc, Calc and Draw test the pointers they use.
    m_pHead00 = new (std::nothrow) CCloth_Head00();
    m_pHead01 = new (std::nothrow) CCloth_Head01();
    m_pL00 = new (std::nothrow) CCloth_L00();
    m_pL01 = new (std::nothrow) CCloth_L01();
    for (CCloth_S00*& p : m_pS00) {
        p = new (std::nothrow) CCloth_S00();
    }
    for (CCloth_Chain00*& p : m_pChain00) {
        p = new (std::nothrow) CCloth_Chain00();
    }
    for (CCloth_Pierce00*& p : m_pPierce00) {
        p = new (std::nothrow) CCloth_Pierce00();
    }
    m_bFirstFrame = 1;
    for (int i = 0; i < ST1BOSSCLOTH_CLOTHS; i++) {
        if (CClothPiece* p = GetClothPiece(i)) {
            _setRange(&p->m_RandomRange);
        }
    }
    // GetClothPiece answers for indices 0 to 11 and gives null for 12 and 13, so the two pierce
    // pieces need this pass of their own.
    for (CCloth_Pierce00* p : m_pPierce00) {
        if (p) {
            _setRange(&p->m_RandomRange);
        }
    }
}

CST1BOSSCLOTH::~CST1BOSSCLOTH() {
    delete m_pHead00;
    delete m_pHead01;
    delete m_pL00;
    delete m_pL01;
    for (CCloth_S00* p : m_pS00) {
        delete p;
    }
    for (CCloth_Chain00* p : m_pChain00) {
        delete p;
    }
    for (CCloth_Pierce00* p : m_pPierce00) {
        delete p;
    }
}

CClothPiece* CST1BOSSCLOTH::GetClothPiece(int i) const {
    switch (i) {
    case ST1BOSSCLOTH_HEAD00:
        return m_pHead00;
    case ST1BOSSCLOTH_HEAD01:
        return m_pHead01;
    case ST1BOSSCLOTH_L00:
        return m_pL00;
    case ST1BOSSCLOTH_L01:
        return m_pL01;
    case ST1BOSSCLOTH_S00A:
    case ST1BOSSCLOTH_S00B:
        return m_pS00[i - ST1BOSSCLOTH_S00A];
    default:
        // Index 8, for example, gives m_pChain00[2].
        if (i >= ST1BOSSCLOTH_CHAIN_FIRST && i < ST1BOSSCLOTH_PIERCE_FIRST) {
            return m_pChain00[i - ST1BOSSCLOTH_CHAIN_FIRST];
        }
        return nullptr;
    }
}

void CST1BOSSCLOTH::CalcAttachMatrix(const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                                     const HyNnMatrixShot* shot) {
    for (int i = 0; i < ST1BOSSCLOTH_PIECES; i++) {
        KfMatrixNNGL& m = m_AttachMtx[i];
        KfUnitMatrix(&m);
        KfTranslateMatrix(&m, &m, position);
        KfRotateMatrixXYZ(&m, &m, rotation->x, rotation->y, rotation->z);
        const int node = msc_iNodeNum[i];
        // The node numbers go up to 163, so a model with fewer nodes would be read past the end of
        // its matrix array without the count test.
        if (shot != nullptr && shot->nodeMatrices != nullptr && node < shot->nodeCount) {
            nnMultiplyMatrix(&m, &m, &shot->nodeMatrices[node]);
        }
    }
}

void CST1BOSSCLOTH::ClothPreCalc(const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                                 const HyNnMatrixShot* shot) {
    CalcAttachMatrix(position, rotation, shot);
    if (m_pHead00) {
        m_pHead00->PreCalc(&m_AttachMtx[ST1BOSSCLOTH_HEAD00]);
    }
    if (m_pL00) {
        m_pL00->PreCalc(&m_AttachMtx[ST1BOSSCLOTH_L00]);
    }
}

void CST1BOSSCLOTH::ClothCalc(const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                              const HyNnMatrixShot* shot) {
    if (g_pCAttackColliMgr != nullptr) {
        g_pCAttackColliMgr->ScanVsJoint();
    }
    CalcAttachMatrix(position, rotation, shot);
    if (m_pHead00) {
        m_pHead00->Calc(&m_AttachMtx[ST1BOSSCLOTH_HEAD00]);
    }
    if (m_pL00) {
        m_pL00->Calc(&m_AttachMtx[ST1BOSSCLOTH_L00]);
    }
}

void CST1BOSSCLOTH::ClothDraw() {
    if (m_pHead00) {
        m_pHead00->Draw(&m_AttachMtx[ST1BOSSCLOTH_HEAD00], CLOTH_DRAW_LAYER);
    }
    if (m_pL00) {
        m_pL00->Draw(&m_AttachMtx[ST1BOSSCLOTH_L00], CLOTH_DRAW_LAYER);
    }
}
