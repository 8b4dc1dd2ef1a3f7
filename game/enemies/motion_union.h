// The motion union: poses an enemy's skinned model from data-bank motions.
// One current motion and up to three older ones fading out after a change,
// each with up to five overlay motions; every frame it advances their frames,
// blends their poses, builds the node matrices drawn in place, and reports
// the root's travel as a step the owner adds to its position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "model/Matrix/nntrs.h"

class HyMotion;
class HyObject3D;
struct HyNnMatrixShot;
struct HyPostureShot;

enum : int {
    MOTION_UNION_SUB_LINKS = 3,
    MOTION_UNION_BLENDS = 5,
    MOTION_UNION_DISP_OBJECTS = 3,
    MOTION_UNION_EXTRA_OBJECTS = 2,
    MOTION_UNION_DISP_INDICES = MOTION_UNION_DISP_OBJECTS + MOTION_UNION_EXTRA_OBJECTS,
};

// Overlay end modes: hold at the end, loop; any other value drops the motion.
enum : int {
    MOTION_BLEND_END_HOLD = 1,
    MOTION_BLEND_END_LOOP = 2,
};

// One overlay motion laid over a playing motion's pose.
struct SMotionBlendParts {
    HyMotion* m_pMotion;
    float m_fFrame;
    int m_iEndMode;
    int m_bEnd;  // set in the frame the end (or the start, backwards) is passed
    int m_bDirect;
    float m_fSpeed;

    void Init();
    // Advances by speed x scale and applies the end mode.
    void FrameInc(float scale);
};

static_assert(sizeof(SMotionBlendParts) == 24, "six 32-bit words");

// One playing motion: the current one or an older one fading out.
struct SMotionLinkParts {
    HyMotion* m_pMotion;
    float m_fFrame;
    float m_fPrevFrame;
    int m_bEnd;      // the final pass reaches the end in this frame's step
    int m_bNearEnd;  // the final pass comes within m_fLeadFrames of the end
    int m_bDirect;
    KfVectorNNGL m_MotionDelta;  // root translation at the end minus at the start
    float m_fLeadFrames;
    int m_iLoops;      // 0 or negative: for ever; 1: once and hold; n: n passes
    int m_iLoopEvent;  // +1 wrapped forwards this frame, -1 backwards, else 0
    float m_fSpeed;
    float m_fStep;        // speed x frame-time scale, set by LoopCheck
    float m_fWeight;      // fade parameter, falls from 0.999 to 0
    float m_fWeightStep;  // fall of the weight per frame
    float m_fBlend;       // eased weight of this motion under a newer one
    SMotionBlendParts m_Blend[MOTION_UNION_BLENDS];

    // Resets the record, and its overlay motions when blend is set.
    void Init(unsigned blend);
    void BlendInit();
    // Sets m_fStep and the end flags of the final pass; 1 whenever this
    // frame's step passes the end (the start, backwards) whatever the loops.
    int LoopCheck();
    // Advances the overlays, the frame (wrapping or holding by the loops) and
    // the fade; held or without a motion only the previous frame is taken.
    void FrameInc(int hold);
};

static_assert(sizeof(SMotionLinkParts) == 192, "the record and five overlays");
static_assert(offsetof(SMotionLinkParts, m_MotionDelta) == 24);
static_assert(offsetof(SMotionLinkParts, m_Blend) == 72);

// The request record of ChangeMotion2.
struct SMotionParam {
    int bank;
    int index;
    unsigned link;
    float start;
    float speed;
    unsigned direct;
    int loops;
};

static_assert(sizeof(SMotionParam) == 28, "seven words");

class CMotionUnion {
public:
    // Current and older records reset, no objects, blend frames 24, first
    // frame pending.
    CMotionUnion();
    // Frees the six shots and releases the six objects.
    virtual ~CMotionUnion();
    CMotionUnion(const CMotionUnion&) = delete;
    CMotionUnion& operator=(const CMotionUnion&) = delete;

    // Once per frame before Main: end flags, loop count, frame advance.
    virtual void Pre();
    // Blends the pose and builds the current (and previous) node matrices.
    virtual void Main();
    // This frame's root-motion step in model space; 0 in the frame of a
    // change or without a current motion.
    virtual int GetMotionDiff(KfVectorNNGL* out);
    virtual HyObject3D* GetHyObject3D();
    virtual HyNnMatrixShot* GetMatShot();
    // Node offsets from the root in model space (x negated when mirrored);
    // zero for a node outside the model.
    virtual void GetNodePos(KfVectorNNGL& out, int node);
    virtual void GetPrevNodePos(KfVectorNNGL& out, int node);
    // At frame start + frame of the current motion, relative to the current
    // root (its x and z under the motion, the drawn root's y).
    virtual void GetNodePosByFrameNo(KfVectorNNGL& out, int node, float frame);
    // Copies of the node's matrix of this frame or the last; the identity
    // for a node outside the model.
    virtual void GetNodeMatrix(KfMatrixNNGL& out, int node);
    virtual void GetPrevNodeMatrix(KfMatrixNNGL& out, int node);
    virtual void GetNodePostureShot(NNS_TRS& out, int node);
    // Starts motion `index` of `bank` (negative: the union's motion bank) at
    // the fraction `start` of its length; `link` fades the old motion out
    // over m_fBlendFrames. 0 when the entry is not a motion of a loaded bank.
    virtual int ChangeMotion(int index, unsigned link, float start, float speed, int bank, unsigned direct);
    virtual int ChangeMotion2(const SMotionParam& param);
    // Hooks for the owner.
    virtual int Approach();
    virtual void FirstApproach(KfVectorNNGL* step);
    virtual void SetUserCallBack();
    virtual void EditPostureShotMaster(HyPostureShot* posture);
    // Keeps the root's translation in m_RootPos and removes its x and z from
    // every matrix from the root on, so the model is drawn in place.
    virtual void EditMatrixShot(HyNnMatrixShot* shot);
    // Kind not 0: the display objects; kind 0: the first extra object that
    // exists, else the display objects.
    virtual void DrawObjDisp(int kind);

    // The current frame at the fraction t of the current motion, limited to
    // its start and end.
    void SetFramePer(float t);
    void MyInit(unsigned blend);
    void LinkInit(unsigned blend);

    // The owner's objects: the main object from (modelBank, modelNo), the
    // display and extra objects from dispBank by the five indices (-1 none),
    // then the shots for the motion object. 0 when the main object or a shot
    // cannot be had.
    int SetupObjects(int modelBank, int modelNo, int dispBank, const int dispNo[MOTION_UNION_DISP_INDICES]);
    // Releases the five display objects and duplicates each again from its
    // index; the motion object follows the new first display object. 1.
    int CreateDispObj();
    // Makes obj (null: the main object) the object motions pose, with the
    // six shots allocated again for it and the result posture at its rest
    // pose. 0 when a shot cannot be had.
    int SetMotionObject(HyObject3D* obj);

    SMotionLinkParts m_MainLink;
    SMotionLinkParts m_SubLink[MOTION_UNION_SUB_LINKS];
    HyNnMatrixShot* m_pMatShot;
    HyNnMatrixShot* m_pPrevMatShot;
    HyNnMatrixShot* m_pWorkMatShot;
    KfVectorNNGL m_RootPos;
    KfVectorNNGL m_PrevRootPos;
    HyPostureShot* m_pPosture;
    HyPostureShot* m_pWorkPosture;
    HyPostureShot* m_pMainPosture;
    int m_bNearEnd;
    int m_bEnd;
    int m_iLoopCount;
    float m_fStartFrame;
    HyObject3D* m_pObject;
    int m_iDispBank;
    int m_aDispNo[MOTION_UNION_DISP_INDICES];
    HyObject3D* m_pDispObj[MOTION_UNION_DISP_OBJECTS];
    HyObject3D* m_pExtraObj[MOTION_UNION_EXTRA_OBJECTS];
    HyObject3D* m_pMotionObj;
    float m_fBlendFrames;
    int m_bMotionChanged;
    int m_iMotionBank;
    int m_iModelNo;
    int m_iMotionNo;
    int m_bFirstFrame;
    int m_bMirror;

private:
    bool _ready() const;
    int _rootNode() const;
    void _allocShots();
    void _freeShots();
    void _releaseObjects();
    void _dispObject(int i, HyObject3D* obj);
    HyObject3D* _dispObject(int i) const;
    void _pose(const SMotionLinkParts& link);
    void _drawInPlace(HyNnMatrixShot* shot);
    void _rootTranslation(KfVectorNNGL* out, const HyMotion* motion, float frame) const;
    void _linkStep(KfVectorNNGL* out, const SMotionLinkParts& link) const;
    void _nodeOffset(KfVectorNNGL& out, const HyNnMatrixShot* shot, int node) const;
    bool _validNode(int node) const;
};
