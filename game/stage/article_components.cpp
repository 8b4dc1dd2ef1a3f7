/*
 * Supplies the parts stage objects are assembled from: motion playback on an article's objects,
 * ownership of effect trunks, morph targets and lip data, render-texture set-up, and conversion of
 * directions to angles. The channel and trunk components share one pattern: Init releases what was
 * held, allocates parallel arrays and sets the count last, so a failed allocation leaves an empty
 * component and the loops over the count do nothing. A motion channel is filled by SetMotion and
 * then driven by one Advance per frame. Motion look-ups go through ArticleGetMotion, whose null
 * answer is carried along as "no motion".
 */
#include "game/stage/article_components.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/art_collision.h"
#include "game/stage/article_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "system/iz_heap.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

constexpr uint32_t HEAP_TAG = 0;
constexpr float CAMERA_DISTANCE = 200.0f;

// Allocates n elements of T from the global heap, each set to value.
template <typename T>
T* allocFilled(int n, T value)
{
    // Elements are assigned into raw memory without being constructed, so T must be a plain type
    // such as a number or pointer. Callers have to test for null.
    T* p = static_cast<T*>(IzHeapAlloc(unsigned(n) * sizeof(T), HEAP_TAG));
    if (p != nullptr) {
        for (int i = 0; i < n; i++)
            p[i] = value;
    }
    return p;
}

// Takes the pointer by reference and nulls it, which makes a second release harmless.
template <typename T>
void freeArray(T*& p)
{
    if (p != nullptr)
        IzHeapFree(p, HEAP_TAG);
    p = nullptr;
}

// The second angle of a direction, given the first (both in 16-bit turns):
// the cosine of the first when it lies within an eighth turn of 0 or of a
// half turn, else its sine, scales the component that is not in the plane of
// the first; a negative factor turns the answer by a half turn.
int secondAngle(int first, float across, float cosSide, float sinSide)
{
    float f;
    int angle;
    // Picks whichever of cosine and sine is larger in size, so the quotient stays well away from
    // 0/0. First angle 0 gives 0x2000, bit clear, cosine; 0x4000 gives 0x6000, bit set, sine;
    // 0x8000 gives 0xA000, bit clear, cosine again.
    if (((first + 0x2000) & 0x4000) == 0) {
        f = KfCos(first);
        angle = KfArcTan2(across * f, cosSide);
    } else {
        f = KfSin(first);
        angle = KfArcTan2(across * f, sinSide);
    }
    // A negative factor has flipped the sign of both arctangent arguments, which is a half turn of
    // error. For the direction (-1, 0, 0) in GetAngleZY the first angle is a half turn, the
    // arctangent gives another half turn, and adding 0x8000 wraps it to 0.
    if (f < 0.0f)
        angle = int(int16_t(uint16_t(angle + 0x8000)));
    return angle;
}

}  // namespace

HyMotion* ArticleGetMotion(int bank, int index)
{
    if (index < 0 || index >= CDataManager::GetDataNum(bank))
        return nullptr;
    return DataMgr_GetMotion(bank, index);
}

CArticleMotion::CArticleMotion(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_Motion(nullptr), m_Frame(0.0f), m_ParamA(param->param2)
{
    if (param->param15 != -1 && param->param16 != -1) {
        m_Motion = ArticleGetMotion(param->param15, param->param16);
        // A virtual call inside a constructor stops at the class being built, so a GetObj override
        // in a derived class is not used here.
        HyObject3D* obj = GetObj(0);
        if (obj != nullptr)
            obj->SetMotion(m_Motion);
        if (m_Motion != nullptr)
            m_Frame = m_Motion->GetStartMotionFrame();
    }
}

void CArticleMotion::Draw()
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(ARTICLE_MOTION_LIGHT_SCENE);
    CArticleBase::Draw();
}

CArticleRenderTex::CArticleRenderTex(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      m_Layer{-1, -1, -1},
      m_ScreenWidth(0),
      m_ScreenHeight(0),
      m_TexWidth(0),
      m_TexHeight(0),
      m_Aspect(1.0f)
{
}

CArticleRenderTex::~CArticleRenderTex()
{
    EnvMgr_ClearRenderTex(m_Layer[0]);
    for (int i = 1; i < ARTICLE_RENDER_TEX_LAYERS; i++) {
        if (m_Layer[i] != -1)
            EnvMgr_ClearRenderTex(m_Layer[i]);
    }
}

// The derived class must have stored sizes and aspect beforehand; with the constructor's zeros the
// screen rectangle would be empty. A 512 by 256 screen gets its centre at (256, 128). The
// environment, render-texture and camera steps are independent, and a missing manager skips just
// its own.
void CArticleRenderTex::Init(int layer)
{
    HyEnv* env = nullptr;
    if (layer < 0)
        env = _hy_env_current;
    else if (g_EnvMgr != nullptr)
        env = g_EnvMgr->GetEnv(layer);
    if (env != nullptr && env->m_screen != nullptr) {
        env->m_screen->SetRect(0.0f, 0.0f, float(m_ScreenWidth), float(m_ScreenHeight));
        env->m_screen->SetCenter(float(m_ScreenWidth) * 0.5f, float(m_ScreenHeight) * 0.5f);
    }
    if (g_EnvMgr != nullptr)
        g_EnvMgr->SetRenderTex(layer, unsigned(m_TexWidth), unsigned(m_TexHeight), 0);
    if (layer >= 0 && layer <= ARTICLE_CAMERA_LAYER_LAST && g_CamMgr != nullptr) {
        HyCamera* camera = g_CamMgr->GetCamera(layer);
        if (camera != nullptr) {
            camera->SetPosition(0.0f, 0.0f, CAMERA_DISTANCE);
            camera->SetTarget(0.0f, 0.0f, 0.0f);
            camera->SetUpVector(0.0f, 1.0f, 0.0f);
            camera->SetRoll(0);
            camera->SetNNAspect(m_Aspect);
        }
    }
}

CIArticle_Motion::CIArticle_Motion()
    : m_Owner(nullptr),
      m_Num(0),
      m_MotionID(nullptr),
      m_ObjIndex(nullptr),
      m_Motion(nullptr),
      m_Loop(nullptr),
      m_Frame(nullptr)
{
}

CIArticle_Motion::~CIArticle_Motion() { Release(); }

void CIArticle_Motion::Init(CArticleBase* owner, int, unsigned n)
{
    Release();
    m_Owner = owner;
    if (n == 0)
        return;
    const int count = int(n);
    // Allocated without a fill because its elements are arrays, which cannot be assigned whole;
    // the loop below writes the -1 pairs.
    m_MotionID = static_cast<int(*)[2]>(IzHeapAlloc(unsigned(count) * sizeof(int[2]), HEAP_TAG));
    m_ObjIndex = allocFilled<int>(count, 0);
    m_Motion = allocFilled<HyMotion*>(count, nullptr);
    m_Loop = allocFilled<int>(count, 0);
    m_Frame = allocFilled<float>(count, 0.0f);
    // The arrays are used in parallel, so one failure gives up the whole set. The count is still 0
    // at this point.
    if (m_MotionID == nullptr || m_ObjIndex == nullptr || m_Motion == nullptr || m_Loop == nullptr ||
        m_Frame == nullptr) {
        Release();
        m_Owner = owner;
        return;
    }
    for (int i = 0; i < count; i++) {
        m_MotionID[i][0] = -1;
        m_MotionID[i][1] = -1;
        m_ObjIndex[i] = i;
    }
    // Set last: the other methods bound their indices by this count.
    m_Num = count;
}

int CIArticle_Motion::SetMotion(int ch, int bank, int entry, int loop)
{
    if (ch < 0 || ch >= m_Num)
        return 0;
    m_MotionID[ch][0] = bank;
    m_MotionID[ch][1] = entry;
    m_Motion[ch] = ArticleGetMotion(bank, entry);
    // A negative object index leaves the channel keeping time without driving an object.
    if (m_ObjIndex[ch] >= 0 && m_Owner != nullptr) {
        HyObject3D* obj = m_Owner->GetObj(m_ObjIndex[ch]);
        if (obj != nullptr)
            obj->SetMotion(m_Motion[ch]);
    }
    m_Frame[ch] = m_Motion[ch] != nullptr ? m_Motion[ch]->GetStartMotionFrame() : 0.0f;
    m_Loop[ch] = loop;
    return 1;
}

void CIArticle_Motion::Advance()
{
    const float step = FrameRateMgr_GetScale();
    for (int i = 0; i < m_Num; i++) {
        // A channel without a motion keeps counting, with no wrap or limit.
        m_Frame[i] += step;
        const HyMotion* motion = m_Motion[i];
        if (motion == nullptr)
            continue;
        const float max = motion->GetMaxMotionFrame();
        // With start 0 and max 60, frame 60.5 becomes 0.5 when the loop value is exactly 1; any
        // other value holds it at 60.
        if (m_Frame[i] >= max)
            m_Frame[i] = m_Loop[i] == 1 ? m_Frame[i] - max + motion->GetStartMotionFrame() : max;
    }
    // Frames have already advanced, so a component without an owner still keeps time.
    if (m_Owner == nullptr)
        return;
    for (int i = 0; i < m_Num; i++) {
        if (m_ObjIndex[i] < 0)
            continue;
        HyObject3D* obj = m_Owner->GetObj(m_ObjIndex[i]);
        if (obj != nullptr)
            obj->SetFrameMotion(m_Frame[i]);
    }
}

void CIArticle_Motion::Release()
{
    freeArray(m_MotionID);
    freeArray(m_ObjIndex);
    freeArray(m_Motion);
    freeArray(m_Loop);
    freeArray(m_Frame);
    m_Num = 0;
}

CIArticle_Vodozuvi::CIArticle_Vodozuvi() : m_Num(0), m_Trunk(nullptr), m_Coordinate(nullptr), m_Owner(nullptr) {}

CIArticle_Vodozuvi::~CIArticle_Vodozuvi() { Release(); }

void CIArticle_Vodozuvi::Init(CArticleBase* owner, int count)
{
    Release();
    m_Owner = owner;
    if (count <= 0)
        return;
    m_Trunk = allocFilled<AckTrunk*>(count, nullptr);
    m_Coordinate = allocFilled<SpkSpangleBase*>(count, nullptr);
    // m_Num is still 0 here, so Release frees whichever array was obtained without walking the
    // missing one.
    if (m_Trunk == nullptr || m_Coordinate == nullptr) {
        Release();
        return;
    }
    m_Num = count;
}

void CIArticle_Vodozuvi::Release()
{
    // The objects must go before the arrays that hold their pointers. Deleting a null place does
    // nothing.
    for (int i = 0; i < m_Num; i++) {
        // Trunks (CTrunk included) and coordinate objects both return to the
        // scene-kit heap through their own delete.
        delete m_Trunk[i];
        m_Trunk[i] = nullptr;
        delete m_Coordinate[i];
        m_Coordinate[i] = nullptr;
    }
    freeArray(m_Trunk);
    freeArray(m_Coordinate);
    m_Num = 0;
}

QorMorphObj::QorMorphObj(int count) : m_Num(0), m_Morph(nullptr), m_Target(nullptr)
{
    if (count > 0) {
        m_Target = allocFilled<HyMorphTarget*>(count, nullptr);
        // The count stays 0 when the allocation fails, so the destructor has no targets to visit.
        if (m_Target != nullptr)
            m_Num = count;
    }
}

QorMorphObj::~QorMorphObj()
{
    if (m_Morph != nullptr)
        m_Morph->Destroy();
    for (int i = 0; i < m_Num; i++) {
        if (m_Target[i] != nullptr)
            m_Target[i]->Destroy();
    }
    freeArray(m_Target);
}

QorLipData::QorLipData(unsigned size) : m_Buffer(size ? IzHeapAlloc(size, HEAP_TAG) : nullptr) {}

QorLipData::~QorLipData() { freeArray(m_Buffer); }

void KillInfoTelop()
{
    // Kind 0 is the information telop; the telop manager kills the first of
    // that kind in slot order and stops.
    TelopMgr_KillTelopFromID(0);
}

// For (1, 0, -1) b is 0 and a is 0x2000, an eighth turn about y.
void GetAngleZY(float x, float y, float z, int* a, int* b)
{
    *b = KfArcTan2(y, x);
    *a = secondAngle(*b, -z, x, y);
}

// For (0, -1, 1) a is 0x2000 and b is 0; an exact eighth turn already takes the sine branch.
void GetAngleXY(float x, float y, float z, int* a, int* b)
{
    *a = KfArcTan2(-y, z);
    *b = secondAngle(*a, x, z, -y);
}

// For (0, 1, 1) b is 0 and a is 0x2000.
void GetAngleZX(float x, float y, float z, int* a, int* b)
{
    *b = KfArcTan2(-x, y);
    *a = secondAngle(*b, z, y, -x);
}

// Until this has run, CreateArticle refuses the type unless another call has registered a creator
// for it.
void ArticleComponents_InstallHooks()
{
    ArticleMgr_RegisterType(ARTICLE_TYPE_ARTCOLLISION, ArticleCreateOf<CARTCOLLISION>);
}
