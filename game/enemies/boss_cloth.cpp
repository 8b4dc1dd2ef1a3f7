/*
 * Swings the bosses' cloth by letting the model's own pose build call back into a joint
 * simulation. Construction copies the model, builds its rest pose into a matrix shot and hangs a
 * swing joint on each chain bone. Each frame PreCalc predicts where the bones go, Calc rebuilds
 * the shot while a node callback aims, collides and limits the listed bones, and Draw renders the
 * result. They must run in that order, as each uses what the one before left in the joints or the
 * model. The pendulum has no Calc, so its Draw follows PreCalc directly.
 */
#include "game/enemies/boss_cloth.h"

#include <new>

#include "game/app/data_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_heap.h"

namespace {

// The piece travels through the node callback's 32-bit value.
static_assert(sizeof(void*) == sizeof(uint32_t));

CClothPiece* _piece(uint32_t value) { return reinterpret_cast<CClothPiece*>(uintptr_t(value)); }

HyModel* _model(const HyObject3D* obj) { return obj ? obj->GetDrawState().model : nullptr; }

void _releaseObject(HyObject3D*& obj) {
    if (obj) {
        obj->Destroy();
        obj = nullptr;
    }
}

// The three random draws of a push, in x, y, z order; every draw advances
// the float random state even for a zero bound.
void _randomPush(KfVectorNNGL* force, const KfVectorNNGL& range) {
    // Each draw is its own statement because C++ leaves the evaluation order of call arguments
    // open; folded into the call below, the axes could swap their random numbers.
    const float x = KfRandom(range.x);
    const float y = KfRandom(range.y);
    const float z = KfRandom(range.z);
    *force = KfVectorDirection(x, y, z);
}

void _translation(KfVectorNNGL* out, const HyNnMatrixShot* shot, int node) {
    KfGetMatrixTranslation(out, &shot->nodeMatrices[node]);
}

// One bone step inside the node callback: aim at the prediction, push out
// of the body shapes, limit, integrate, and hand the rotation to the node.
void _stepBone(CClothPiece* p, int index, KfMatrixNNGL* matrix) {
    if (p == nullptr || index < 0 || index >= p->GetJointNum() || p->m_pJoint[index] == nullptr) {
        return;
    }
    CSwingJoint* j = p->m_pJoint[index];
    CJoint* joint = j->m_pJoint;
    // m_PrePos comes from the piece's PreCalc and m_World is stored by Calc before the pose build
    // starts. The tip is then read back from the joint, so the collision test uses where the bone
    // ended up, not the raw prediction.
    joint->SetPos(&j->m_PrePos, &p->m_World);

    KfVectorNNGL tip, out;
    joint->GetPos(&tip, &p->m_World);
    if (g_pCAttackColliMgr != nullptr) {
        const float radius = CLOTH_BODY_RADIUS;
        // Two push-outs at most: the second test catches a tip that the first push moved into
        // another shape. The velocity is cut once, even when both tests hit.
        if (g_pCAttackColliMgr->CheckVsJoint(&tip, &radius, &out)) {
            joint->SetPos(&out, &p->m_World);
            j->m_Velocity = j->m_Velocity * SWING_PUSH_KEEP;
            joint->GetPos(&tip, &p->m_World);
            if (g_pCAttackColliMgr->CheckVsJoint(&tip, &radius, &out)) {
                joint->SetPos(&out, &p->m_World);
            }
        }
    }

    if (!joint->Calc(1, j->m_UpOption ? &j->m_UpVector : nullptr)) {
        j->m_Velocity = j->m_Velocity * CLOTH_LIMIT_KEEP;
    }
    // Read after the pushes and limits, so the integration starts from the corrected tip.
    KfVectorNNGL current, rest;
    joint->GetPos(&current, &p->m_World);
    joint->GetDefPos(&rest, &p->m_World);
    j->CSwingBase::Calc(&current, &rest);
    KfCopyMatrixRotation(matrix, &joint->m_Rotation);
}

// The joint of a node in a piece laid out as its description says; -1 for
// a node outside its chains.
int _jointOfNode(const ClothPieceDesc& d, int node) {
    for (int c = 0; c < d.chains; c++) {
        // For CCloth_L01 (7 bones, chains at 4, 13 and 22) node 15 gives i = 11 in chain 0, out of
        // range, then i = 2 in chain 1, so joint 1 x 7 + 2 = 9. Node 11 lies between chains and
        // ends at -1.
        const int i = node - d.firstNode[c];
        if (i >= 0 && i < d.bones) {
            return c * d.bones + i;
        }
    }
    return -1;
}

void _callback(const ClothPieceDesc& d, int node, KfMatrixNNGL* matrix, uint32_t piece) {
    const int index = _jointOfNode(d, node);
    if (index >= 0) {
        _stepBone(_piece(piece), index, matrix);
    }
}

const int kChain00Stepped[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const int kS00Stepped[] = {4, 5, 6, 7, 8, 9, 10};
// Just the first two bones of each 9-bone chain. The other seven still get a joint and a PreCalc,
// but no callback turns them.
const int kL00Stepped[] = {4, 5, 15, 16, 26, 27};
const int kL01Stepped[] = {4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27, 28};
const int kHead00Stepped[] = {3, 4, 8, 9};
const int kHead01Stepped[] = {3, 4, 5, 6, 8, 9, 10, 11};

// The hair piece's bone nodes in joint order.
const int kHairNodes[CLOTH_MAX_JOINTS] = {5,  6,  7,  8,  9,  10, 11, 14, 15, 16, 17, 18, 19, 20,
                                          23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 37, 38, 39, 40,
                                          41, 43, 44, 46, 47, 49, 50, 52, 53, 55, 56, 59, 60};

template <size_t N>
constexpr int _count(const int (&)[N]) {
    return int(N);
}

}  // namespace

// Mass falls along the chain: here the last bone, 10, gets 60 - 5 x 10 = 10, and a longer chain
// must keep that above zero. Chains times bones must fit CLOTH_MAX_JOINTS; the largest piece here
// is CCloth_L00 with 3 x 9 = 27.
const ClothPieceDesc CCloth_Chain00::s_Desc = {
    0, 1, 11, {3, 0, 0}, kChain00Stepped, _count(kChain00Stepped), 60.0f, 5.0f, 0.7f, 2.6f, CCloth_Chain00_Callback};
const ClothPieceDesc CCloth_S00::s_Desc = {
    5, 1, 7, {4, 0, 0}, kS00Stepped, _count(kS00Stepped), 2.5f, 0.2f, 0.8f, 7.4f, CCloth_S00_Callback};
const ClothPieceDesc CCloth_L00::s_Desc = {
    1, 3, 9, {4, 15, 26}, kL00Stepped, _count(kL00Stepped), 2.0f, 0.2f, 0.9f, 5.4f, CCloth_L00_Callback};
const ClothPieceDesc CCloth_L01::s_Desc = {
    2, 3, 7, {4, 13, 22}, kL01Stepped, _count(kL01Stepped), 4.0f, 0.5f, 0.9f, 5.4f, CCloth_L01_Callback};
const ClothPieceDesc CCloth_Head00::s_Desc = {
    3, 2, 4, {3, 8, 0}, kHead00Stepped, _count(kHead00Stepped), 0.5f, 0.01f, 0.7f, 2.4f, CCloth_Head00_Callback};
const ClothPieceDesc CCloth_Head01::s_Desc = {
    4, 2, 4, {3, 8, 0}, kHead01Stepped, _count(kHead01Stepped), 0.5f, 0.01f, 0.7f, 2.4f, CCloth_Head01_Callback};

// The node callback receives no description, so each kind has its own function that binds one. The
// piece passed must be built from that same description, or nodes would map to the wrong joints.
void CCloth_Chain00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    _callback(CCloth_Chain00::s_Desc, node, matrix, piece);
}
void CCloth_S00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    _callback(CCloth_S00::s_Desc, node, matrix, piece);
}
void CCloth_L00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    _callback(CCloth_L00::s_Desc, node, matrix, piece);
}
void CCloth_L01_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    _callback(CCloth_L01::s_Desc, node, matrix, piece);
}
void CCloth_Head00_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    _callback(CCloth_Head00::s_Desc, node, matrix, piece);
}
void CCloth_Head01_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    _callback(CCloth_Head01::s_Desc, node, matrix, piece);
}

void CCloth_Hair_zp02a_Callback(int node, KfMatrixNNGL* matrix, uint32_t piece) {
    for (int i = 0; i < CLOTH_MAX_JOINTS; i++) {
        if (kHairNodes[i] == node) {
            CClothPiece* p = _piece(piece);
            // Joint i matches kHairNodes[i] only in a piece that has all 41 bones.
            if (p != nullptr && p->GetJointNum() >= CLOTH_MAX_JOINTS) {
                _stepBone(p, i, matrix);
            }
            return;
        }
    }
}

// ---- CClothPiece ----

CClothPiece::CClothPiece(const ClothPieceDesc* desc)
    : m_pModel(nullptr), m_pShot(nullptr), m_pJoint{}, m_pDesc(desc), m_JointNum(0) {
    m_RandomRange.Init();
    KfUnitMatrix(&m_World);
    _build();
}

void CClothPiece::_build() {
    const ClothPieceDesc& d = *m_pDesc;
    m_pModel = CDataManager::DuplicateObject3D(CLOTH_BANK, d.object);
    HyModel* model = _model(m_pModel);
    // Highest node among the chains: for CCloth_L00 it is 26 + 9 - 1 = 34, so the model needs at
    // least 35 nodes.
    int lastNode = 0;
    for (int c = 0; c < d.chains; c++) {
        if (d.firstNode[c] + d.bones - 1 > lastNode) {
            lastNode = d.firstNode[c] + d.bones - 1;
        }
    }
    // A model without the piece's nodes would have its bones read outside
    // the shot: it is treated as missing.
    if (model == nullptr || model->GetNodeCount() <= lastNode) {
        _releaseObject(m_pModel);
        return;
    }
    m_pShot = static_cast<HyNnMatrixShot*>(IzHeapAlloc(HyMatrixShotGetSize(model), 0));
    if (m_pShot == nullptr) {
        _release();
        return;
    }
    HyInitMatrixShot(m_pShot, model);
    // No callback is registered yet, so this is the undisturbed rest pose, from which the bone
    // lengths below are measured.
    HyMatrixShotMakeByModel(m_pShot, model, m_pModel->GetDrawState().nodeList);

    for (int c = 0; c < d.chains; c++) {
        for (int i = 0; i < d.bones; i++) {
            const int node = d.firstNode[c] + i;
            const float mass = d.massStart - d.massStep * float(i);
            float length = d.lastLength;
            // A bone reaches to the next node of its chain. The last has none and takes the fixed
            // length: in CCloth_S00 nodes 4 to 9 are measured and node 10 gets 7.4.
            if (i < d.bones - 1) {
                KfVectorNNGL a, b;
                _translation(&a, m_pShot, node + 1);
                _translation(&b, m_pShot, node);
                const KfVectorNNGL bone = a - b;
                length = KfGetVectorScalar(&bone);
            }
            CJoint* joint = new (std::nothrow)
                CJoint(m_pShot, node, node - 1, length, -CLOTH_LIMIT, CLOTH_LIMIT, -CLOTH_LIMIT, CLOTH_LIMIT);
            CSwingJoint* swing =
                joint ? new (std::nothrow) CSwingJoint(mass, CLOTH_SPRING, d.damping, CLOTH_GRAVITY, joint) : nullptr;
            // If only the swing joint failed, the bone has no owner yet and is deleted here; if
            // the bone itself failed, the delete acts on null.
            if (swing == nullptr) {
                delete joint;
                _release();
                return;
            }
            joint->InitDefPos();
            m_pJoint[m_JointNum++] = swing;
        }
    }
    // The model draws the rest pose until the first step, and its node
    // memory exists before any step needs it.
    m_pModel->CopyNodeMatrix(m_pShot->nodeMatrices, m_pShot->nodeCount);
}

CClothPiece::~CClothPiece() { _release(); }

// Joints go before the shot, because their bones were built on a pointer to it. The count covers
// only stored joints, so this also serves a half-finished build, and the reset fields let the
// destructor run it again.
void CClothPiece::_release() {
    for (int i = 0; i < m_JointNum; i++) {
        delete m_pJoint[i];
        m_pJoint[i] = nullptr;
    }
    if (m_pShot != nullptr) {
        IzHeapFree(m_pShot, 0);
        m_pShot = nullptr;
    }
    m_JointNum = 0;
    _releaseObject(m_pModel);
}

void CClothPiece::PreCalc(const KfMatrixNNGL* world) {
    const ClothPieceDesc& d = *m_pDesc;
    if (m_JointNum == 0) {
        return;
    }
    // Bones outside, chains inside: CCloth_L01 visits joints 0, 7, 14, 1, 8, 15 and so on.
    // Swapping the loops would hand the random numbers to different bones.
    for (int i = 0; i < d.bones; i++) {
        for (int c = 0; c < d.chains; c++) {
            CSwingJoint* j = m_pJoint[c * d.bones + i];
            _randomPush(&j->m_Force, m_RandomRange);
            KfVectorNNGL tip;
            // The shot still holds the pose of the last Calc, or the rest pose before the first
            // one.
            j->m_pJoint->GetPos(&tip, world);
            j->CSwingBase::PreCalc(&tip);
            j->MakeUpVector(world);
        }
    }
}

void CClothPiece::Calc(const KfMatrixNNGL* world) {
    m_World = *world;
    if (m_pModel == nullptr || m_pShot == nullptr) {
        return;
    }
    const ClothPieceDesc& d = *m_pDesc;
    // The function is installed only around this build and the node requests are deleted after it,
    // or the next Calc would add them a second time.
    HyCallbackSetModelFunction(d.callback);
    for (int i = 0; i < d.steppedCount; i++) {
        m_pModel->AddCallback(d.stepped[i], uint32_t(reinterpret_cast<uintptr_t>(this)));
    }
    // Starts from the model's node list, not the last shot; the swing carries over between frames
    // in the joints.
    HyMatrixShotMakeByModel(m_pShot, _model(m_pModel), m_pModel->GetDrawState().nodeList);
    m_pModel->DeleteAllCallback();
    HyCallbackSetModelFunction(nullptr);
    m_pModel->CopyNodeMatrix(m_pShot->nodeMatrices, m_pShot->nodeCount);
}

void CClothPiece::Draw(const KfMatrixNNGL* world, int) { ClothDrawCaster(m_pModel, world); }

CCloth_Chain00::CCloth_Chain00() : CClothPiece(&s_Desc) {}
CCloth_S00::CCloth_S00() : CClothPiece(&s_Desc) {}
CCloth_L00::CCloth_L00() : CClothPiece(&s_Desc) {}
CCloth_L01::CCloth_L01() : CClothPiece(&s_Desc) {}
CCloth_Head00::CCloth_Head00() : CClothPiece(&s_Desc) {}
CCloth_Head01::CCloth_Head01() : CClothPiece(&s_Desc) {}

// ---- Drawing ----

void ClothDrawCaster(HyObject3D* model, const KfMatrixNNGL* matrix) {
    if (model == nullptr || g_EnvMgr == nullptr) {
        return;
    }
    // Layer 5 becomes current without changing the layer the manager remembers.
    const int remembered = g_EnvMgr->m_nCurrentEnv;
    HyEnv* main = g_EnvMgr->SetEnv(CLOTH_DRAW_LAYER);
    // Put back before the null test, so the early return leaves the remembered layer alone as
    // well.
    g_EnvMgr->m_nCurrentEnv = remembered;
    if (main == nullptr) {
        return;
    }
    ShadowMgr_SetShadowCast(main);
    main->SetCurrentMatrix(matrix);
    model->Draw();
    if (pShadowMgr == nullptr) {
        return;
    }
    main->_stackAttribute();
    main->GetCurrentAttribute()->_setControl(CLOTH_SHADOW_CAST_CLEAR, 0);
    for (int i = 0; i < SHADOW_WORK_NUM; i++) {
        if (pShadowMgr == nullptr || !pShadowMgr->work[i].enabled) {
            continue;
        }
        // Shadow map i uses layer 2 + i, so map 1 draws into layer 3. A map whose layer is missing
        // is skipped and the rest still draw.
        HyEnv* env = g_EnvMgr->SetEnv(CLOTH_SHADOW_LAYER + i);
        if (env == nullptr) {
            continue;
        }
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(0xFFFFFFFFu, CLOTH_SHADOW_MAP_BIT);
        env->SetCurrentMatrix(matrix);
        model->Draw();
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(~CLOTH_SHADOW_MAP_BIT, 0);
    }
}

// ---- CCloth_Pierce00 ----

CCloth_Pierce00::CCloth_Pierce00() {
    m_RandomRange.Init();
    HyObject3D* model = nullptr;
    // Objects count from 0, so object 6 needs a count of at least 7. Otherwise the pendulum is
    // made with a null model, which ClothDrawCaster ignores.
    if (CDataManager::GetObject3DNum(CLOTH_BANK) > CLOTH_PIERCE_OBJECT) {
        model = DataMgr_GetObject3D(CLOTH_BANK, CLOTH_PIERCE_OBJECT);
    }
    const KfVectorNNGL tip = KfVectorDirection(0.0f, -PIERCE_LENGTH, 0.0f);
    m_pSwing = new (std::nothrow) CSwingObject(PIERCE_MASS, CLOTH_SPRING, PIERCE_DAMPING, CLOTH_GRAVITY, model, PIERCE_LENGTH, &tip,
                                -CLOTH_LIMIT, CLOTH_LIMIT, -CLOTH_LIMIT, CLOTH_LIMIT);
}

CCloth_Pierce00::~CCloth_Pierce00() { delete m_pSwing; }

void CCloth_Pierce00::PreCalc(const KfMatrixNNGL* pivot) {
    if (m_pSwing == nullptr) {
        return;
    }
    _randomPush(&m_pSwing->m_Force, m_RandomRange);
    m_pSwing->PreCalc(pivot);
}

void CCloth_Pierce00::Draw(const KfMatrixNNGL* pivot, int) {
    if (m_pSwing == nullptr) {
        return;
    }
    KfMatrixNNGL m;
    // The Y angle is 0, so the ornament swings about X and Z without twisting round its length,
    // which runs along Y.
    KfRotateMatrixXYZ(&m, pivot, m_pSwing->m_AngleX, 0, m_pSwing->m_AngleZ);
    ClothDrawCaster(m_pSwing->m_pModel, &m);
}
