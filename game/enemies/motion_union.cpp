/*
 * Plays motions on a model and turns them into node matrices, with cross-fades between the current
 * motion and up to three earlier ones. ChangeMotion pushes the running record down a short chain
 * and starts a new one; Pre advances the frames and fade weights; Main blends the chain from
 * oldest to newest, builds the matrices and hands them to the posed object. Root travel is taken
 * out of the matrices sideways and returned by GetMotionDiff instead. The pose buffers are sized
 * for the posed model, so changing that object means allocating them anew.
 */
#include "game/enemies/motion_union.h"

#include <cstring>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "graphics/hy_callback.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"

namespace {

const uint32_t HEAP_TAG = 0;
// The default fade length. A weight starting at 0.999 loses 1/24 per frame at scale 1 and reaches
// zero on the 24th frame.
const float BLEND_FRAMES = 24.0f;
const float LEAD_FRAMES = 24.0f;
const float FIRST_WEIGHT = 0.999f;

float _start(const HyMotion* motion) { return motion ? motion->GetStartMotionFrame() : 0.0f; }

float _end(const HyMotion* motion) { return motion ? motion->GetMaxMotionFrame() : 0.0f; }

// Ease in and out of the fade: 2w^2 below one half, 1 - 2(1 - w)^2 above.
float _ease(float w) {
    if (w == 0.0f) {
        return 0.0f;
    }
    // Both halves give 0.5 at w = 0.5, so the curve has no jump; 0.75 gives 0.875 and 0.25 gives
    // 0.125.
    if (w > 0.5f) {
        const float r = 1.0f - w;
        return 1.0f - 2.0f * r * r;
    }
    return 2.0f * w * w;
}

// A frame that ran out of a motion's range, forwards past the end or
// backwards before the start: the edge it passed and where the next pass
// carries it.
struct Pass {
    bool passed;
    float edge;
    float wrapped;
};

Pass _pass(float frame, float speed, float start, float end) {
    // With a range of 10 to 40, frame 42 going forwards wraps to 12 and frame 8 going backwards
    // wraps to 38. Reaching the end exactly counts as passing it, while standing exactly on the
    // start does not.
    if (speed >= 0.0f) {
        return {frame >= end, end, frame - end + start};
    }
    return {frame < start, start, end - start + frame};
}

HyModel* _model(const HyObject3D* obj) { return obj ? obj->GetDrawState().model : nullptr; }

void _zero(KfVectorNNGL* v) {
    v->x = v->y = v->z = 0.0f;
    v->w = 0.0f;
}

void _translation(KfVectorNNGL* out, const KfMatrixNNGL& m) {
    out->x = m.m[12];
    out->y = m.m[13];
    out->z = m.m[14];
    out->w = 0.0f;
}

// The motion of a loaded bank entry, or null when the entry is none.
HyMotion* _bankMotion(int bank, int index) {
    if (index < 0 || index >= CDataManager::GetDataNum(bank)) {
        return nullptr;
    }
    return DataMgr_GetMotion(bank, index);
}

// Takes the pointer by reference so that the slot itself is cleared and the object cannot be
// destroyed twice through it.
void _release(HyObject3D*& obj) {
    if (obj) {
        obj->Destroy();
        obj = nullptr;
    }
}

}  // namespace

void SMotionBlendParts::Init() {
    m_pMotion = nullptr;
    m_fFrame = 0.0f;
    m_iEndMode = 0;
    m_bEnd = 0;
    m_bDirect = 0;
    m_fSpeed = 1.0f;
}

void SMotionBlendParts::FrameInc(float scale) {
    if (m_pMotion == nullptr) {
        return;
    }
    // The flag covers one frame. A held overlay passes its edge again on every step and so raises
    // it again, while a dropped one returns above and keeps it set.
    m_bEnd = 0;
    m_fFrame += m_fSpeed * scale;
    const Pass pass = _pass(m_fFrame, m_fSpeed, _start(m_pMotion), _end(m_pMotion));
    if (!pass.passed) {
        return;
    }
    if (m_iEndMode == MOTION_BLEND_END_HOLD) {
        m_fFrame = pass.edge;
    } else if (m_iEndMode == MOTION_BLEND_END_LOOP) {
        m_fFrame = pass.wrapped;
    } else {
        // Without a motion the overlay is skipped by _pose from now on.
        m_pMotion = nullptr;
    }
    m_bEnd = 1;
}

// A non-zero blend also clears the overlays; otherwise they are left as they are.
void SMotionLinkParts::Init(unsigned blend) {
    m_pMotion = nullptr;
    m_fFrame = 0.0f;
    m_fPrevFrame = 0.0f;
    m_bEnd = 0;
    m_bNearEnd = 0;
    m_bDirect = 0;
    _zero(&m_MotionDelta);
    m_fLeadFrames = LEAD_FRAMES;
    m_iLoops = 0;
    m_iLoopEvent = 0;
    m_fSpeed = 1.0f;
    m_fStep = 1.0f;
    m_fWeight = 0.0f;
    m_fWeightStep = 0.0f;
    m_fBlend = 0.0f;
    if (blend) {
        BlendInit();
    }
}

void SMotionLinkParts::BlendInit() {
    for (SMotionBlendParts& b : m_Blend) {
        b.Init();
    }
}

// Looks one step ahead without moving the frame. It must run before FrameInc, which uses the
// m_fStep and m_bEnd set here. The return value says whether this step passes the end of the
// range, on whichever pass.
int SMotionLinkParts::LoopCheck() {
    m_bEnd = 0;
    m_bNearEnd = 0;
    m_fStep = m_fSpeed * FrameRateMgr_GetScale();
    if (m_pMotion == nullptr) {
        return 0;
    }
    const float start = _start(m_pMotion);
    const float end = _end(m_pMotion);
    const float next = m_fFrame + m_fStep;
    // A count of 0 means endless play, and there each pass counts as a final one, so the end flags
    // come up on every round.
    const bool finalPass = m_iLoops <= 1;
    int passed = 0;
    if (m_fSpeed > 0.0f) {
        passed = next >= end;
        if (finalPass) {
            m_bEnd = passed;
            // With an end at 60, a lead of 24 and a step of 1, the flag first comes up at frame
            // 35, because 36 + 24 reaches 60.
            m_bNearEnd = next + m_fLeadFrames >= end;
        }
    } else if (m_fSpeed < 0.0f) {
        passed = start > next;
        if (finalPass) {
            m_bEnd = passed;
            m_bNearEnd = start > next - m_fLeadFrames;
        }
    }
    return passed;
}

void SMotionLinkParts::FrameInc(int hold) {
    // Set even when the frame is held, so a held record shows no root travel.
    m_fPrevFrame = m_fFrame;
    m_iLoopEvent = 0;
    if (hold || m_pMotion == nullptr) {
        return;
    }
    const float scale = FrameRateMgr_GetScale();
    for (SMotionBlendParts& b : m_Blend) {
        b.FrameInc(scale);
    }
    m_fFrame += m_fStep;
    const Pass pass = _pass(m_fFrame, m_fSpeed, _start(m_pMotion), _end(m_pMotion));
    if (pass.passed) {
        // A count of 1 stops on the edge. A count of 2 drops to 1 here and wraps, so the motion
        // plays twice before it stops.
        if (m_iLoops == 1) {
            m_fFrame = pass.edge;
        } else {
            if (m_iLoops > 1) {
                m_iLoops--;
            }
            // Past the last pass (with the end not flagged) the frame holds.
            if (m_bEnd || m_iLoops > 0) {
                m_fFrame = pass.wrapped;
                // Tells _linkStep in which direction the frame wrapped, so that the travel of a
                // whole pass can be made good.
                m_iLoopEvent = m_fSpeed >= 0.0f ? 1 : -1;
            } else {
                m_fFrame = pass.edge;
            }
        }
    }
    // The current motion's weight step is 0, so its weight stays put; the fade starts when
    // ChangeMotion moves the record down the chain and gives it a step.
    if (m_fWeight > 0.0f) {
        m_fWeight -= m_fWeightStep * scale;
        if (m_fWeight < 0.0f) {
            m_fWeight = 0.0f;
        }
        m_fBlend = _ease(m_fWeight);
    }
}

CMotionUnion::CMotionUnion()
    : m_pMatShot(nullptr),
      m_pPrevMatShot(nullptr),
      m_pWorkMatShot(nullptr),
      m_pPosture(nullptr),
      m_pWorkPosture(nullptr),
      m_pMainPosture(nullptr),
      m_bNearEnd(0),
      m_bEnd(0),
      m_iLoopCount(0),
      m_fStartFrame(0.0f),
      m_pObject(nullptr),
      m_iDispBank(-1),
      m_pDispObj{},
      m_pExtraObj{},
      m_pMotionObj(nullptr),
      m_fBlendFrames(BLEND_FRAMES),
      m_bMotionChanged(0),
      m_iMotionBank(-1),
      m_iModelNo(-1),
      m_iMotionNo(-1),
      m_bFirstFrame(1),
      m_bMirror(0) {
    MyInit(1);
    LinkInit(1);
    _zero(&m_RootPos);
    _zero(&m_PrevRootPos);
    for (int& n : m_aDispNo) {
        n = -1;
    }
}

CMotionUnion::~CMotionUnion() {
    _freeShots();
    _releaseObjects();
}

void CMotionUnion::MyInit(unsigned blend) { m_MainLink.Init(blend); }

void CMotionUnion::LinkInit(unsigned blend) {
    for (SMotionLinkParts& l : m_SubLink) {
        l.Init(blend);
    }
}

// Replaces everything held so far with fresh duplicates and remembers the display numbers for
// CreateDispObj. A null dispNo gives no display objects. The first display object is posed, or the
// main model where there is none. Returns 0 if the main model or a buffer could not be had.
int CMotionUnion::SetupObjects(int modelBank, int modelNo, int dispBank, const int dispNo[MOTION_UNION_DISP_INDICES]) {
    _freeShots();
    _releaseObjects();
    m_iModelNo = modelNo;
    m_iDispBank = dispBank;
    m_pObject = CDataManager::DuplicateObject3D(modelBank, modelNo);
    for (int i = 0; i < MOTION_UNION_DISP_INDICES; i++) {
        m_aDispNo[i] = dispNo ? dispNo[i] : -1;
        _dispObject(i, m_aDispNo[i] >= 0 ? CDataManager::DuplicateObject3D(dispBank, m_aDispNo[i]) : nullptr);
    }
    if (m_pObject == nullptr) {
        IzErrorPrint("CMotionUnion: no model (%d,%d).\n", modelBank, modelNo);
    }
    m_pMotionObj = m_pDispObj[0] ? m_pDispObj[0] : m_pObject;
    if (m_pObject == nullptr || m_pMotionObj == nullptr) {
        return 0;
    }
    _allocShots();
    return _ready() ? 1 : 0;
}

int CMotionUnion::CreateDispObj() {
    // Read before the objects are destroyed; below it is only compared as a pointer.
    HyModel* before = _model(m_pMotionObj);
    const bool followed = m_pMotionObj != nullptr && m_pMotionObj == m_pDispObj[0];
    for (int i = 0; i < MOTION_UNION_DISP_INDICES; i++) {
        HyObject3D* obj = _dispObject(i);
        if (obj) {
            if (obj == m_pMotionObj) {
                // Cleared before the object goes, so that SetMotionObject does not call
                // DeleteAllCallback on a destroyed object.
                m_pMotionObj = nullptr;
            }
            obj->Destroy();
        }
        _dispObject(i, m_aDispNo[i] >= 0 ? CDataManager::DuplicateObject3D(m_iDispBank, m_aDispNo[i]) : nullptr);
    }
    // The released first display object must not stay the posed object.
    if (followed || m_pMotionObj == nullptr) {
        HyObject3D* next = m_pDispObj[0] ? m_pDispObj[0] : m_pObject;
        // With the same model the buffers still fit, so only the pointer moves and the current
        // pose survives.
        if (_model(next) == before) {
            m_pMotionObj = next;
        } else {
            SetMotionObject(next);
        }
    }
    return 1;
}

// Null selects the main model. The buffers are freed and built again on every call, even for the
// same object, because their size depends on the model's nodes; the pose goes back to rest until a
// motion is read.
int CMotionUnion::SetMotionObject(HyObject3D* obj) {
    if (obj == nullptr) {
        obj = m_pObject;
    }
    if (m_pMotionObj && m_pMotionObj != obj) {
        m_pMotionObj->DeleteAllCallback();
    }
    m_pMotionObj = obj;
    _freeShots();
    if (obj) {
        _allocShots();
    }
    return _ready() ? 1 : 0;
}

// One index runs over two arrays: the first MOTION_UNION_DISP_OBJECTS slots go to m_pDispObj and
// the others to m_pExtraObj. The old pointer is overwritten, not destroyed, so the caller must
// release it first.
void CMotionUnion::_dispObject(int i, HyObject3D* obj) {
    if (i < MOTION_UNION_DISP_OBJECTS) {
        m_pDispObj[i] = obj;
    } else {
        m_pExtraObj[i - MOTION_UNION_DISP_OBJECTS] = obj;
    }
}

HyObject3D* CMotionUnion::_dispObject(int i) const {
    return i < MOTION_UNION_DISP_OBJECTS ? m_pDispObj[i] : m_pExtraObj[i - MOTION_UNION_DISP_OBJECTS];
}

void CMotionUnion::_releaseObjects() {
    // The posed object is just an alias, either of an object released below or of one handed in
    // from outside, so it is cleared and not destroyed here.
    m_pMotionObj = nullptr;
    _release(m_pObject);
    for (HyObject3D*& obj : m_pDispObj) {
        _release(obj);
    }
    for (HyObject3D*& obj : m_pExtraObj) {
        _release(obj);
    }
}

// The old buffers must be freed beforehand, as the pointers are overwritten. Either all six are
// allocated or none is kept.
void CMotionUnion::_allocShots() {
    const HyModel* model = _model(m_pMotionObj);
    const HyModel* mainModel = _model(m_pObject);
    const unsigned matSize = HyMatrixShotGetSize(model);
    const unsigned postureSize = HyPostureShotGetSize(model);
    m_pMatShot = static_cast<HyNnMatrixShot*>(IzHeapAlloc(matSize, HEAP_TAG));
    m_pPrevMatShot = static_cast<HyNnMatrixShot*>(IzHeapAlloc(matSize, HEAP_TAG));
    m_pWorkMatShot = static_cast<HyNnMatrixShot*>(IzHeapAlloc(matSize, HEAP_TAG));
    m_pPosture = static_cast<HyPostureShot*>(IzHeapAlloc(postureSize, HEAP_TAG));
    m_pWorkPosture = static_cast<HyPostureShot*>(IzHeapAlloc(postureSize, HEAP_TAG));
    // Sized by the main model, whose node count may differ from that of the posed one.
    m_pMainPosture = static_cast<HyPostureShot*>(IzHeapAlloc(HyPostureShotGetSize(mainModel), HEAP_TAG));
    if (!_ready()) {
        IzErrorPrint("CMotionUnion: no memory for the shots.\n");
        _freeShots();
        return;
    }
    HyInitMatrixShot(m_pMatShot, model);
    HyInitMatrixShot(m_pPrevMatShot, model);
    HyInitMatrixShot(m_pWorkMatShot, model);
    HyInitPostureShot(m_pPosture, model);
    HyInitPostureShot(m_pWorkPosture, model);
    HyInitPostureShot(m_pMainPosture, mainModel);
    HyPostureShotMakeByModel(m_pPosture, model);
    // Node queries before the first motion read the rest pose.
    HyMatrixShotMakeByPostureShot(m_pMatShot, model, m_pPosture, nullptr);
    HyMatrixShotMakeByPostureShot(m_pPrevMatShot, model, m_pPosture, nullptr);
}

void CMotionUnion::_freeShots() {
    void* shots[] = {m_pMatShot, m_pPrevMatShot, m_pWorkMatShot, m_pPosture, m_pWorkPosture, m_pMainPosture};
    for (void* p : shots) {
        if (p) {
            IzHeapFree(p, HEAP_TAG);
        }
    }
    m_pMatShot = m_pPrevMatShot = m_pWorkMatShot = nullptr;
    m_pPosture = m_pWorkPosture = m_pMainPosture = nullptr;
}

bool CMotionUnion::_ready() const {
    return m_pMatShot && m_pPrevMatShot && m_pWorkMatShot && m_pPosture && m_pWorkPosture && m_pMainPosture &&
           m_pMotionObj;
}

// Node 1 is taken as the root where the model has more than one node, node 0 otherwise.
int CMotionUnion::_rootNode() const { return m_pMatShot && m_pMatShot->nodeCount > 1 ? 1 : 0; }

// Checked against the current matrices, but it holds for the previous ones too, since both are set
// up from the same model.
bool CMotionUnion::_validNode(int node) const { return m_pMatShot && node >= 0 && node < m_pMatShot->nodeCount; }

// Reads the root straight from the motion, so it still contains the travel that _drawInPlace
// removes from the matrices. The motion must not be null.
void CMotionUnion::_rootTranslation(KfVectorNNGL* out, const HyMotion* motion, float frame) const {
    KfMatrixNNGL m;
    motion->GetLocalMatrix(&m, _model(m_pMotionObj), frame, _rootNode());
    _translation(out, m);
}

// Fills the work posture from the record's motion at its frame with its
// overlays laid over it.
void CMotionUnion::_pose(const SMotionLinkParts& link) {
    const HyModel* model = _model(m_pMotionObj);
    // The work posture is shared by all records, so the result has to be used before the next
    // _pose call.
    HyPostureShotMakeByMotion(m_pWorkPosture, model, link.m_pMotion, link.m_fFrame);
    for (const SMotionBlendParts& b : link.m_Blend) {
        if (b.m_pMotion) {
            HyPostureShotMakeByMotionBlend(m_pWorkPosture, model, m_pWorkPosture, b.m_pMotion, b.m_fFrame);
        }
    }
}

// Starts a motion from a bank, where a negative bank means m_iMotionBank. With link set, the
// running motion fades out under the new one; otherwise the chain is cleared for a hard cut. An
// unknown motion returns 0 and leaves the playing one alone, but still resets the fade length to
// its default.
int CMotionUnion::ChangeMotion(int index, unsigned link, float start, float speed, int bank, unsigned direct) {
    const bool had = m_MainLink.m_pMotion != nullptr;
    if (bank < 0) {
        bank = m_iMotionBank;
    }
    HyMotion* motion = _ready() ? _bankMotion(bank, index) : nullptr;
    if (motion == nullptr) {
        m_fBlendFrames = BLEND_FRAMES;
        return 0;
    }
    if (had) {
        Approach();
    }
    m_iMotionNo = index;
    if (had) {
        if (link) {
            // The records shift from the far end so that none is overwritten before it is copied;
            // the oldest drops out.
            m_SubLink[2] = m_SubLink[1];
            m_SubLink[1] = m_SubLink[0];
            m_SubLink[0] = m_MainLink;
            m_MainLink.Init(1);
            // From here on the outgoing record's weight falls, reaching zero after m_fBlendFrames
            // frames at scale 1.
            m_SubLink[0].m_fWeightStep = 1.0f / m_fBlendFrames;
        } else {
            LinkInit(1);
            MyInit(1);
        }
    }
    SMotionLinkParts& cur = m_MainLink;
    cur.m_pMotion = motion;
    cur.m_bDirect = int(direct);
    const float first = _start(motion);
    const float last = _end(motion);
    // The start is a share of the range: 0.25 in 10 to 50 gives frame 20. For the very first
    // motion, an m_fStartFrame of at least 1 is used instead, as an offset in frames.
    float frame = !had && m_fStartFrame >= 1.0f ? first + m_fStartFrame : first + (last - first) * start;
    if (frame > last) {
        frame = last;
    }
    cur.m_fFrame = frame;
    cur.m_fPrevFrame = frame;
    m_bMotionChanged = 1;

    const HyModel* model = _model(m_pMotionObj);
    // The previous matrices are taken from the new motion's starting pose. The posture is left
    // holding it, and Main builds them from it once more.
    HyPostureShotMakeByMotion(m_pPosture, model, motion, frame);
    EditPostureShotMaster(m_pPosture);
    HyMatrixShotMakeByPostureShot(m_pPrevMatShot, model, m_pPosture, nullptr);
    EditMatrixShot(m_pPrevMatShot);
    m_PrevRootPos = m_RootPos;

    KfVectorNNGL atEnd, atStart;
    _rootTranslation(&atEnd, motion, last);
    _rootTranslation(&atStart, motion, first);
    // The root travel of one whole pass, which _linkStep needs when the frame wraps.
    cur.m_MotionDelta = atEnd - atStart;

    cur.m_fWeight = FIRST_WEIGHT;
    cur.m_fSpeed = speed;
    cur.m_bNearEnd = cur.m_bEnd = 0;
    m_bNearEnd = m_bEnd = 0;
    m_iLoopCount = 0;
    cur.m_iLoops = 0;
    // A fade length set beforehand serves one change only.
    m_fBlendFrames = BLEND_FRAMES;
    m_PrevRootPos = m_RootPos;
    if (had) {
        return 1;
    }
    // With no motion before this one, the current matrices are filled as well, so node queries
    // have a pose before Main runs.
    HyPostureShotMakeByMotion(m_pPosture, model, motion, frame);
    EditPostureShotMaster(m_pPosture);
    HyMatrixShotMakeByPostureShot(m_pMatShot, model, m_pPosture, nullptr);
    KfVectorNNGL t;
    // Read before _drawInPlace takes the root's x and z away, so FirstApproach gets the unshifted
    // position.
    _translation(&t, m_pMatShot->nodeMatrices[_rootNode()]);
    _drawInPlace(m_pMatShot);
    FirstApproach(&t);
    return 1;
}

int CMotionUnion::ChangeMotion2(const SMotionParam& param) {
    const int result = ChangeMotion(param.index, param.link, param.start, param.speed, param.bank, param.direct);
    // Written after the call because ChangeMotion sets the count to 0. Negative counts also become
    // 0, which means endless.
    m_MainLink.m_iLoops = param.loops > 0 ? param.loops : 0;
    return result;
}

// Runs ahead of Main in a frame. Each record gets its LoopCheck before its FrameInc, and the end
// flags are those of the current motion only.
void CMotionUnion::Pre() {
    for (SMotionLinkParts& l : m_SubLink) {
        l.LoopCheck();
    }
    if (m_MainLink.LoopCheck()) {
        m_iLoopCount++;
    }
    m_bNearEnd = m_MainLink.m_bNearEnd;
    m_bEnd = m_MainLink.m_bEnd;
    // The first call holds the frames, so the starting pose is shown before anything moves.
    const int hold = m_bFirstFrame;
    for (SMotionLinkParts& l : m_SubLink) {
        l.FrameInc(hold);
    }
    m_MainLink.FrameInc(hold);
    m_bFirstFrame = 0;
}

void CMotionUnion::Main() {
    if (!_ready()) {
        m_bMotionChanged = 0;
        return;
    }
    const HyModel* model = _model(m_pMotionObj);
    const size_t poseBytes = sizeof(NNS_TRS) * size_t(m_pPosture->nodeCount);
    // Last frame's matrices, drawn in place as they were.
    HyMatrixShotMakeByPostureShot(m_pPrevMatShot, model, m_pPosture, nullptr);
    EditMatrixShot(m_pPrevMatShot);
    m_PrevRootPos = m_RootPos;
    SetUserCallBack();
    HyPostureShotMakeByModel(m_pPosture, model);

    bool took[MOTION_UNION_SUB_LINKS + 1] = {};
    // Goes from the oldest record to the newest, so that each is blended over the result of the
    // older ones.
    for (int i = MOTION_UNION_SUB_LINKS - 1; i >= 0; i--) {
        const SMotionLinkParts& l = m_SubLink[i];
        if (l.m_pMotion == nullptr || !(l.m_fWeight > 0.0f)) {
            continue;
        }
        took[i] = true;
        _pose(l);
        const SMotionLinkParts* older = i + 1 < MOTION_UNION_SUB_LINKS ? &m_SubLink[i + 1] : nullptr;
        // The ratio comes from the older record, whose m_fBlend is its remaining share. If the
        // older one did not take part, the pose is copied and the chain starts afresh here.
        if (older && took[i + 1] && older->m_fWeight > 0.0f) {
            nnLinkMotion(m_pPosture->trs, m_pWorkPosture->trs, m_pPosture->trs, m_pPosture->nodeCount,
                         older->m_fBlend);
        } else {
            std::memcpy(m_pPosture->trs, m_pWorkPosture->trs, poseBytes);
        }
    }
    if (m_MainLink.m_pMotion) {
        _pose(m_MainLink);
        if (took[0] && m_SubLink[0].m_fWeight > 0.0f) {
            nnLinkMotion(m_pPosture->trs, m_pWorkPosture->trs, m_pPosture->trs, m_pPosture->nodeCount,
                         m_SubLink[0].m_fBlend);
        } else {
            std::memcpy(m_pPosture->trs, m_pWorkPosture->trs, poseBytes);
        }
    }

    EditPostureShotMaster(m_pPosture);
    HyMatrixShotMakeByPostureShot(m_pMatShot, model, m_pPosture, m_pMotionObj->GetDrawState().nodeList);
    // Callbacks set by SetUserCallBack last for this one build of the matrices.
    m_pMotionObj->DeleteAllCallback();
    HyCallbackSetModelFunction(nullptr);
    EditMatrixShot(m_pMatShot);
    if (m_MainLink.m_pMotion) {
        m_pMotionObj->CopyNodeMatrix(m_pMatShot->nodeMatrices, m_pMatShot->nodeCount);
    }
    m_bMotionChanged = 0;
}

void CMotionUnion::EditMatrixShot(HyNnMatrixShot* shot) { _drawInPlace(shot); }

void CMotionUnion::_drawInPlace(HyNnMatrixShot* shot) {
    if (shot == nullptr || shot->nodeCount <= 1) {
        return;
    }
    // Node 1 is itself shifted by the loop, so its position has to be copied first. Only x and z
    // are removed; the height stays in the matrices.
    _translation(&m_RootPos, shot->nodeMatrices[1]);
    for (int i = 1; i < shot->nodeCount; i++) {
        shot->nodeMatrices[i].m[12] -= m_RootPos.x;
        shot->nodeMatrices[i].m[14] -= m_RootPos.z;
    }
}

// The record's root travel since its previous frame, with the travel of a
// whole pass added or taken away in a frame that wrapped.
void CMotionUnion::_linkStep(KfVectorNNGL* out, const SMotionLinkParts& link) const {
    if (link.m_pMotion == nullptr) {
        _zero(out);
        return;
    }
    KfVectorNNGL now, before;
    _rootTranslation(&now, link.m_pMotion, link.m_fFrame);
    _rootTranslation(&before, link.m_pMotion, link.m_fPrevFrame);
    *out = now - before;
    if (link.m_iLoopEvent > 0) {
        *out += link.m_MotionDelta;
    } else if (link.m_iLoopEvent < 0) {
        *out -= link.m_MotionDelta;
    }
}

// Blends the root travel of the chain with the same weights as the pose. Returns 0 and leaves out
// unwritten without a motion, or between a ChangeMotion and the next Main.
int CMotionUnion::GetMotionDiff(KfVectorNNGL* out) {
    if (m_bMotionChanged || m_MainLink.m_pMotion == nullptr || !_ready()) {
        return 0;
    }
    const float w0 = m_SubLink[0].m_fBlend;
    const float w1 = m_SubLink[1].m_fBlend;
    const float w2 = m_SubLink[2].m_fBlend;
    KfVectorNNGL acc, d;
    _zero(&acc);
    // An outgoing motion with speed 0 adds no travel, and the older records behind it are left out
    // too.
    if (w0 > 0.0f && m_SubLink[0].m_fSpeed != 0.0f) {
        if (w2 > 0.0f) {
            _linkStep(&acc, m_SubLink[2]);
        }
        if (w1 > 0.0f) {
            _linkStep(&d, m_SubLink[1]);
            acc = acc * w2 + d * (1.0f - w2);
        }
        _linkStep(&d, m_SubLink[0]);
        acc = acc * w1 + d * (1.0f - w1);
    }
    _linkStep(&d, m_MainLink);
    *out = acc * w0 + d * (1.0f - w0);
    if (m_bMirror) {
        out->x = -out->x;
    }
    return 1;
}

HyObject3D* CMotionUnion::GetHyObject3D() { return m_pObject; }

HyNnMatrixShot* CMotionUnion::GetMatShot() { return m_pMatShot; }

void CMotionUnion::_nodeOffset(KfVectorNNGL& out, const HyNnMatrixShot* shot, int node) const {
    if (!_validNode(node)) {
        _zero(&out);
        return;
    }
    KfVectorNNGL root;
    _translation(&out, shot->nodeMatrices[node]);
    _translation(&root, shot->nodeMatrices[_rootNode()]);
    // In a shot drawn in place the root's x and z are already 0, so this mainly takes off its
    // height.
    out -= root;
    if (m_bMirror) {
        out.x = -out.x;
    }
}

void CMotionUnion::GetNodePos(KfVectorNNGL& out, int node) { _nodeOffset(out, m_pMatShot, node); }

void CMotionUnion::GetPrevNodePos(KfVectorNNGL& out, int node) { _nodeOffset(out, m_pPrevMatShot, node); }

// Gives a node's position at another frame, counted from the motion's start and measured from the
// root where it is now. Other frames are posed from the current motion alone, without overlays,
// fades or the edit hooks, and overwrite the work buffers.
void CMotionUnion::GetNodePosByFrameNo(KfVectorNNGL& out, int node, float frame) {
    const HyMotion* motion = m_MainLink.m_pMotion;
    if (motion == nullptr || !_validNode(node)) {
        _zero(&out);
        return;
    }
    const float at = _start(motion) + frame;
    if (at == m_MainLink.m_fFrame) {
        GetNodePos(out, node);
        return;
    }
    const HyModel* model = _model(m_pMotionObj);
    HyPostureShotMakeByMotion(m_pWorkPosture, model, motion, at);
    HyMatrixShotMakeByPostureShot(m_pWorkMatShot, model, m_pWorkPosture, nullptr);
    KfVectorNNGL root;
    // Taken at the current frame, so travel up to the asked frame stays in the result: a root at z
    // 20 now and at 50 then gives 30. The height comes from the current matrices, which still hold
    // it.
    _rootTranslation(&root, motion, m_MainLink.m_fFrame);
    root.y = m_pMatShot->nodeMatrices[_rootNode()].m[13];
    _translation(&out, m_pWorkMatShot->nodeMatrices[node]);
    out -= root;
    if (m_bMirror) {
        out.x = -out.x;
    }
}

// Returns the matrix as drawn in place; unlike the position queries it does not apply m_bMirror. A
// bad node gives the unit matrix.
void CMotionUnion::GetNodeMatrix(KfMatrixNNGL& out, int node) {
    if (_validNode(node)) {
        out = m_pMatShot->nodeMatrices[node];
    } else {
        KfUnitMatrix(&out);
    }
}

void CMotionUnion::GetPrevNodeMatrix(KfMatrixNNGL& out, int node) {
    if (_validNode(node)) {
        out = m_pPrevMatShot->nodeMatrices[node];
    } else {
        KfUnitMatrix(&out);
    }
}

void CMotionUnion::GetNodePostureShot(NNS_TRS& out, int node) {
    if (m_pPosture && node >= 0 && node < m_pPosture->nodeCount) {
        out = m_pPosture->trs[node];
    } else {
        std::memset(&out, 0, sizeof(out));
        // A rotation with w 1 and scales of 1 make the fallback a neutral transform instead of one
        // that collapses the node.
        out.rotation.w = 1.0f;
        out.scale = {1.0f, 1.0f, 1.0f};
    }
}

void CMotionUnion::SetFramePer(float t) {
    const HyMotion* motion = m_MainLink.m_pMotion;
    if (motion == nullptr) {
        return;
    }
    const float start = _start(motion);
    const float end = _end(motion);
    // Half of a range of 10 to 50 gives frame 30, and shares outside 0 to 1 are clamped to the
    // edges. The next Pre copies this frame to m_fPrevFrame before stepping, so the jump does not
    // count as travel.
    float frame = start + (end - start) * t;
    if (frame < start) {
        frame = start;
    }
    if (frame > end) {
        frame = end;
    }
    m_MainLink.m_fFrame = frame;
}

// Called by ChangeMotion before the running record is moved or cleared; the result is not used
// there.
int CMotionUnion::Approach() { return 1; }

void CMotionUnion::FirstApproach(KfVectorNNGL*) {}

void CMotionUnion::SetUserCallBack() {}

// Called on the finished local pose before matrices are made from it, both in Main and for the
// starting pose in ChangeMotion.
void CMotionUnion::EditPostureShotMaster(HyPostureShot*) {}

void CMotionUnion::DrawObjDisp(int kind) {
    if (kind == 0) {
        for (HyObject3D* obj : m_pExtraObj) {
            if (obj) {
                obj->Draw();
                // For kind 0 the first extra object found is drawn in place of the display
                // objects; with none present, the display objects are drawn after all.
                return;
            }
        }
    }
    for (HyObject3D* obj : m_pDispObj) {
        if (obj) {
            obj->Draw();
        }
    }
}
