// Carriers simulated as point masses joined by distance constraints: the
// crane hook with its hanging load (an article riders stand on) and the
// floating cube that bobs on a water level (driven by its owner).
#pragma once

#include <cstdint>

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_components.h"
#include "game/stage/mount_obj.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;

enum {
    ARTICLE_TYPE_CRANE01 = 27,

    CRANE_POINT_NUM = 13,
    CRANE_BIND_NUM = 14,
    CRANE_STATE_ACTIVE = 8,  // class parameter B while the crane runs
    CRANE_MSG_LOWER = 1,
    CRANE_MSG_ACTIVATE = 10,
    CRANE_HIT_KIND = 258,
    CRANE_MODEL_BANK = 265,  // "stage02_e00"
    CRANE_HOOK_MODEL = 1,
    CRANE_ROPE_MODEL = 2,
    CRANE_HITS_HELD = 3,      // counted hits the hook takes before it lets go
    CRANE_SWAY_STEP = 256,    // turn units per step: one sway is 256 steps
    CRANE_RELEASE_STREAM = 15,  // stream file of archive 0
    CRANE_RELEASE_PORT = 2,
    CRANE_RELEASE_EFFECT = 2,
    CRANE_PLAYER_HIT_MSG = 9,
    CRANE_QUAD_MATERIAL = 7,
    CRANE_DRAW_LAYER = 5,
    CRANE_EFFECT_LIGHT_SCENE = 4,
    CRANE_HOOK_TURN = 0x2000,

    FLOAT_POINT_NUM = 8,
    FLOAT_BIND_NUM = 16,
    FLOAT_TURN = 0x8000,

    POINT_MASS_PASSES = 10,
};

constexpr float CRANE_GRAVITY = 0.098f;
constexpr float CRANE_HIT_PUSH = 0.098f;
constexpr float CRANE_RAISE = 30.0f;         // point 0 stands this far above the article position
constexpr float CRANE_LOWER_STEP = 0.1f;     // per frame at frame-time scale 1
constexpr float CRANE_LOWER_DEPTH = 30.0f;   // the anchor stops this far below its rest height
constexpr float CRANE_END_DEPTH = 130.0f;    // the released load has fallen this far below the anchor's rest
constexpr float CRANE_SWAY = 1.5f;
constexpr float CRANE_HIT_RADIUS = 3.0f;
constexpr float CRANE_CAPSULE_HEIGHT = 0.1f;
constexpr float CRANE_MOUNT_DROP = 25.0f;    // mount point below the hook matrix
constexpr float CRANE_ROPE_RAISE = 100.0f;
constexpr float FLOAT_GRAVITY = 0.0196f;
constexpr float FLOAT_BUOYANCY = 0.1f;
constexpr float POINT_MASS_FACTOR = 0.2f;
constexpr float POINT_MASS_DAMPING = 0.99f;

// One point mass.
struct ControlPointType {
    ControlPointType() = default;
    KfVectorNNGL pos;
    KfVectorNNGL prev;  // position at the end of the last step
    KfVectorNNGL vel;   // w stays 1
    KfVectorNNGL ext;   // (0, 0, 0, 1), unused
};

// One distance constraint between points a and b.
struct CtrlBindType {
    int32_t a;
    int32_t b;
    float length;
    float lengthCopy;
};

// A bind-table row; a row (-1, -1) ends the table.
struct CtrlBindPair {
    int32_t a;
    int32_t b;
};

extern const CtrlBindPair g_CraneBindTable[CRANE_BIND_NUM + 1];
extern const CtrlBindPair g_FloatBindTable[FLOAT_BIND_NUM + 1];

// Places the points at m x local[i] at rest, allocates the binds of table
// (up to its (-1, -1) row) with their current lengths, and answers the bind
// array (null when the heap is short; *count 0 then).
CtrlBindType* CtrlPointInit(ControlPointType* points, const float (*local)[3], int n, const KfMatrixNNGL* m,
                            const CtrlBindPair* table, int* count);
void CtrlBindFree(CtrlBindType* binds);
// One relaxation of bind b: both ends move towards its rest length by the
// solver's factor.
void CtrlBindRelax(ControlPointType* points, const CtrlBindType& b);
// velocity := (position - previous) x damping; previous := position.
void CtrlPointSettle(ControlPointType* points, int n);

class CCRANE01 : public CMountObj, public CCharaCollision {
public:
    CCRANE01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CCRANE01() override;

    KfMatrixNNGL GetMountMatrix(int mountNo) override { return m_MountMatrix; }
    int IsReach(int) override { return m_Reached; }
    int IsEnd() override { return m_End; }

    // 10 activates; 1 starts lowering and reserves a sound-effect slot.
    void Message(int msg, int arg) override;
    // The step while the crane is active.
    void Main() override;
    void Draw() override;
    void Post() override;
    // While lowering, a shot-stopping quad under the mount point (also while paused).
    void Pre() override;
    // A counted shot pushes the hook; the fourth lets the load go.
    void ColliHitMsg(HitMsgParam* hit) override;
    void Kill() override;

    void CalcCrane();
    void CtrlPointFix();
    void Deatach();

    int GetState() const { return m_ParamB; }
    AckTrunk* Trunk() const { return m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Trunk[0] : nullptr; }

    CIArticle_Vodozuvi m_Vodozuvi;
    KfVectorNNGL m_HitCentre;
    float m_HitRadius;
    IzCollisionCapsule m_Capsule;
    int m_HitCount;
    int m_Attached;
    KfVectorNNGL m_Anchor;
    KfVectorNNGL m_AnchorRest;
    KfMatrixNNGL m_HookMatrix;
    KfMatrixNNGL m_RopeMatrix;
    KfMatrixNNGL m_MountMatrix;
    HyObject3D* m_HookObj;
    HyObject3D* m_RopeObj;
    int m_Hit;
    ControlPointType m_Point[CRANE_POINT_NUM];
    CtrlBindType* m_Bind;
    int m_SwayCount;
    int m_BindNum;
    int m_Lowering;
    int m_Reached;
    int m_End;
    int m_SeSlot;
    int m_Pin[CRANE_POINT_NUM];

private:
    void _releaseSeSlot();
};

// A floating cube: not an article; its owner steps it with CalcOnly.
class CFloatObj : public CIArticle_Mount {
public:
    CFloatObj(const KfVectorNNGL& position, const KfRotationNNGL& rotation, float waterLevel);
    ~CFloatObj() override;
    CFloatObj(const CFloatObj&) = delete;
    CFloatObj& operator=(const CFloatObj&) = delete;

    KfMatrixNNGL GetMountMatrix(int) override { return m_MountMatrix; }
    // One step (nothing while paused).
    void CalcOnly() override;

    ControlPointType m_Point[FLOAT_POINT_NUM];
    CtrlBindType* m_Bind;
    int m_BindNum;
    KfMatrixNNGL m_MountMatrix;
    float m_WaterLevel;

private:
    void _mountMatrix();
};

// Deletes the component's trunks (ended without their data when the stage
// package they came from has gone), then releases the component.
void CarrierReleaseTrunks(CIArticle_Vodozuvi* v);

// Sound outlets of the crane (null: the sound manager's own).
struct CraneSoundLinks {
    void (*seStop)(int slot);
    int (*streamStart)(int port, int id);
};
// Copies the table in; null puts back the sound manager's outlets.
void Crane_SetSoundLinks(const CraneSoundLinks* links);
// The outlets in use, and the sound manager's, which they are unless a test
// set its own.
const CraneSoundLinks& Crane_GetSoundLinks();
const CraneSoundLinks& Crane_RealSoundLinks();

// Enters the crane (27), escalator (30), elevator (28) and lift (25) in the
// article type table, leaving the other codes as they are.
void Crane_InstallHooks();
