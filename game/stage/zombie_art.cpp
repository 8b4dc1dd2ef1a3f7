/*
 * Animates and draws figures that serve as stage scenery, singly or as crowds that share one
 * model. Each constructor picks motions and start frames by kind; after that, Draw does both the
 * stepping and the drawing, and a pause stops only the stepping. Walkers change their place only
 * at a cycle end, when the root node's travel is added to the position or copy matrix just before
 * the frame wraps. Crowds keep parallel arrays of matrices, motions and frames in ArticleCopies,
 * which passes them to one multi-motion draw. The last function ties the classes to their type
 * codes.
 */
#include "game/stage/zombie_art.h"

#include <cstring>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/cboss00.h"
#include "game/stage/mot_art.h"
#include "game/stage/player_fig.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_heap.h"

namespace {

constexpr uint32_t HEAP_TAG = 0;

struct InPlaceRow {
    int kind, entry;
};
// Kind of an in-place figure to its entry of bank 352.
const InPlaceRow kInPlace[] = {{2, 228},  {3, 38},   {4, 229},  {5, 230},  {6, 223},  {7, 225},
                               {8, 206},  {9, 207},  {10, 208}, {11, 209}, {12, 210}, {13, 201},
                               {14, 202}, {15, 203}, {16, 204}, {17, 205}};
// Entry for kinds the table does not list, such as 1 or 18.
const int kInPlaceOther = 227;
const int kCrowdKind3 = 3;
const int kCrowdKind3Entry = 38;

// The offset is added to the motion's own start frame, or replaces it when absolute is set.
struct WalkRow {
    int entry;
    float offset;
    bool absolute;
};
// Kinds 29 to 46 of a walking figure: entry of bank 352 and cycle start.
const int kWalkFirst = 29, kWalkLast = 46;
// Indexed by kind - 29, so the rows must stay in kind order. Kind 37 is row 8 (entry 1, offset
// 48); kinds 40 and 44 share entry 8 but start at offsets 0 and 90.
const WalkRow kWalk[kWalkLast - kWalkFirst + 1] = {
    {75, 0, false}, {12, 0, false}, {13, 0, false},  {14, 0, false}, {15, 0, false}, {16, 0, false},
    {17, 0, false}, {18, 0, false}, {1, 48, false},  {2, 385, false}, {4, 461, true}, {8, 0, false},
    {9, 0, false},  {10, 0, false}, {11, 0, false},  {8, 90, false},  {5, 0, false},  {6, 0, false},
};
const WalkRow kWalkOther = {7, 0, false};

// Radians of a sub-entry to 16-bit turns.
int turnsOf(float radians) { return int(radians * 32768.0f / 3.1415927f); }

// Null without the environment manager, so callers test the result before they touch its
// attributes.
HyEnv* layerEnv(int layer) { return g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(layer) : nullptr; }

// Node 1's translation of the model posed by motion at frame.
KfVectorNNGL rootOfMotion(const HyObject3D* obj, const HyMotion* motion, float frame)
{
    // Stays a unit matrix when the model, the motion or node 1 is missing, which makes the travel
    // zero.
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    const HyModel* model = obj != nullptr ? obj->GetDrawState().model : nullptr;
    if (model != nullptr && model->_getNnObject() != nullptr && motion != nullptr &&
        motion->_getNnMotion() != nullptr && obj->GetNodeCount() > ZOMBIE_ROOT_NODE)
        model->_getNnObject()->GetNodeMatrixMotion(&m, ZOMBIE_ROOT_NODE, motion->_getNnMotion(), frame);
    // Elements 12 to 14 hold the translation. It is returned as a direction because the caller
    // adds it to a place.
    return KfVectorDirection(m.m[12], m.m[13], m.m[14]);
}

// Loop step of a walker's frame; at the cycle end `walk` runs before the
// frame returns to the start.
template <class Walk>
void walkStep(const HyMotion* motion, float* frame, Walk walk)
{
    *frame += FrameRateMgr_GetScale();
    // The callback must run before the wrap, while the frame still stands at the cycle's end;
    // afterwards the stride would be measured at the start. Any overshoot past the maximum is
    // dropped.
    if (*frame >= motion->GetMaxMotionFrame()) {
        walk();
        *frame = motion->GetStartMotionFrame();
    }
}

}  // namespace

// --- Motion tables ---

HyMotion* ZombieInPlaceMotion(int kind, bool crowd)
{
    // Tested ahead of the table, which also lists kind 3 and would give the same entry number from
    // the other bank.
    if (crowd && kind == kCrowdKind3)
        return ArticleGetMotion(ZOMBIE_CROWD_KIND3_BANK, kCrowdKind3Entry);
    // The fallback stays unless a row matches. Kinds are unique in the table, so the scan need not
    // stop early.
    int entry = kInPlaceOther;
    for (const InPlaceRow& r : kInPlace)
        if (r.kind == kind)
            entry = r.entry;
    return ArticleGetMotion(ZOMBIE_MOTION_BANK, entry);
}

int ZombieWalkEntry(int kind, float* startOffset, bool* absolute)
{
    // The range test guards the array index: kinds 28 and 47 both get the fallback, entry 7 with
    // offset 0.
    const WalkRow& r = (kind >= kWalkFirst && kind <= kWalkLast) ? kWalk[kind - kWalkFirst] : kWalkOther;
    *startOffset = r.offset;
    *absolute = r.absolute;
    return r.entry;
}

HyMotion* ZombieWalkMotion(int kind, float* startFrame)
{
    float offset = 0.0f;
    bool absolute = false;
    HyMotion* motion = ArticleGetMotion(ZOMBIE_MOTION_BANK, ZombieWalkEntry(kind, &offset, &absolute));
    // For a motion that starts at frame 10, kind 37 begins at 10 + 48 = 58, while kind 39 begins
    // at 461 whatever the motion's start is.
    if (motion == nullptr)
        *startFrame = 0.0f;
    else
        *startFrame = absolute ? offset : motion->GetStartMotionFrame() + offset;
    return motion;
}

// --- Shared helpers ---

bool ArticleCharaPaused() { return g_CPauseMgr.GetLevel() > 0; }

// The setting lives in the enemy manager and outlasts the call, so each Draw here that turns it on
// must turn it off again before returning.
void ArticleCharaEnemyLodBias(unsigned on)
{
    if (pEnemyMgr != nullptr)
        pEnemyMgr->SetEnemyTextureLODBias(on);
}

int ArticleCharaReflectLayer(int plane, int flag)
{
    int layer = -1, mask = 0;
    // The flag is a bit test: flag 4 accepts a mask of 6 but not a mask of 3.
    if (pReflectMgr == nullptr || !pReflectMgr->IsReflect(plane, &layer, &mask, nullptr) || (mask & flag) == 0)
        return -1;
    return layer;
}

void ArticleCharaDrawReflections(CArticleBase* article, HyObject3D* object, int lightScene, int flag)
{
    for (int n = 0; n < ARTICLE_REFLECT_PLANES; n++) {
        const int layer = ArticleCharaReflectLayer(n, flag);
        if (layer >= 0)
            article->DrawCore(object, lightScene, layer);
    }
}

bool ArticleCharaInView(const KfVectorNNGL* centre, float radius)
{
    HyEnv* main = g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW) : nullptr;
    // No environment or camera counts as out of view, so a single figure then skips its main draw
    // and its pose update.
    if (main == nullptr || main->m_camera == nullptr)
        return false;
    return main->m_camera->CheckInnerSphere(nullptr, centre, radius, main->m_screen) != 0;
}

void ArticleCharaShadowPass(HyObject3D* object, const KfMatrixNNGL* matrix)
{
    for (int n = 0; n < SHADOW_WORK_NUM; n++) {
        if (pShadowMgr == nullptr || !pShadowMgr->work[n].enabled)
            continue;
        // Work 0 draws into layer 2, work 1 into layer 3, and so on; a work that is off or has no
        // environment is skipped without ending the loop.
        HyEnv* env = layerEnv(ARTICLE_SHADOW_LAYER_FIRST + n);
        if (env == nullptr)
            continue;
        // The attribute is stacked before each change of the control word, once to set the bit and
        // once to clear it, so the draw between them sees the bit on.
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_control |= ARTICLE_SHADOW_MAP_BIT;
        env->SetCurrentMatrix(matrix);
        if (object != nullptr)
            object->Draw();
        // The bit is taken off again so the layer's later drawers start clean.
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_control &= ~ARTICLE_SHADOW_MAP_BIT;
    }
}

void ArticleCharaLoopFrame(const HyMotion* motion, float* frame)
{
    *frame += FrameRateMgr_GetScale();
    // Wraps to the start itself, not by the remainder: with start 0, maximum 60 and a scale of 2,
    // frame 59 becomes 61 and then 0. The motion must not be null.
    if (*frame >= motion->GetMaxMotionFrame())
        *frame = motion->GetStartMotionFrame();
}

float ArticleCharaRecordFrame(const SArticleCreateParam* param)
{
    return param->param17 > 0.0f ? param->param17 : 0.0f;
}

float ArticleCharaRandomPhase(const HyMotion* motion)
{
    const float start = motion->GetStartMotionFrame();
    // Spreads figures with the same motion over its cycle so they do not move in step. Start 10,
    // maximum 70 and a random value of 0.25 give frame 25.
    return start + (motion->GetMaxMotionFrame() - start) * KfRandom(1.0f);
}

float ArticleCharaWordFloat(const int32_t* entry, int w)
{
    float f;
    // Copies the bits and converts nothing: the word 0x3F800000 becomes 1.0. Reading through a
    // cast pointer would break the aliasing rules.
    std::memcpy(&f, &entry[w], sizeof f);
    return f;
}

// --- Copies ---

ArticleCopies::~ArticleCopies() { Release(); }

// Sizes every array by the record's copy count. The arrays belong to this object until Release.
bool ArticleCopies::Allocate(const SArticleCreateParam* param, bool withKinds)
{
    // Frees the arrays of an earlier call, which would otherwise leak when the pointers are
    // overwritten.
    Release();
    const int n = param->multiCount;
    if (n <= 0)
        return false;
    // Set before the allocations because Ready() tests the count together with the three arrays.
    m_Num = n;
    m_Matrix = static_cast<KfMatrixNNGL*>(IzHeapAlloc(sizeof(KfMatrixNNGL) * unsigned(n), HEAP_TAG));
    m_Motion = static_cast<HyMotion**>(IzHeapAlloc(sizeof(HyMotion*) * unsigned(n), HEAP_TAG));
    m_Frame = static_cast<float*>(IzHeapAlloc(sizeof(float) * unsigned(n), HEAP_TAG));
    if (withKinds)
        m_Kind = static_cast<int*>(IzHeapAlloc(sizeof(int) * unsigned(n), HEAP_TAG));
    if (!Ready() || (withKinds && m_Kind == nullptr)) {
        // A short heap leaves the group without copies rather than half-filled.
        Release();
        return false;
    }
    // Gives every copy a defined state before the list is read, so a copy without a motion is
    // skipped by the step loops.
    for (int i = 0; i < n; i++) {
        KfUnitMatrix(&m_Matrix[i]);
        m_Motion[i] = nullptr;
        m_Frame[i] = 0.0f;
        if (m_Kind != nullptr)
            m_Kind[i] = 0;
    }
    // Without a list, Read stops here, but the copies remain with unit matrices and null motions,
    // and Ready() is still true.
    return param->data != nullptr;
}

void ArticleCopies::PlaceFromEntry(int i, const int32_t* entry)
{
    // Words 4 to 6 are the position, 7 to 9 the rotation and 10 to 12 the scale, so a sub-entry
    // must have at least 13 words.
    const KfVectorNNGL pos =
        KfVectorPoint(ArticleCharaWordFloat(entry, 4), ArticleCharaWordFloat(entry, 5), ArticleCharaWordFloat(entry, 6));
    KfRotationNNGL rot;
    // Half a turn is 32768, so an angle of half pi radians becomes 16384. The cast drops the
    // fraction.
    rot.x = turnsOf(ArticleCharaWordFloat(entry, 7));
    rot.y = turnsOf(ArticleCharaWordFloat(entry, 8));
    rot.z = turnsOf(ArticleCharaWordFloat(entry, 9));
    rot.reserved = 0;
    const KfVectorNNGL scale = KfVectorPoint(ArticleCharaWordFloat(entry, 10), ArticleCharaWordFloat(entry, 11),
                                             ArticleCharaWordFloat(entry, 12));
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    // Composed on a unit parent, which keeps the copy relative to the article; DrawOn supplies the
    // article's own matrix through the environment.
    HyObject3DComposeTRS(&m_Matrix[i], &unit, &pos, &rot, &scale);
}

void ArticleCopies::DrawOn(CArticleBase* article, HyObject3D* object, int layer)
{
    if (!article->IsReady() || !Ready())
        return;
    // An article without the new-scene flag goes to the old scene's layer, whatever layer was
    // asked for.
    HyEnv* env = layerEnv(article->GetNewSceneFlag() ? layer : int(ARTICLE_LAYER_OLD));
    if (env == nullptr)
        return;
    KfMatrixNNGL m;
    article->MakeMatrix(&m);
    env->SetCurrentMatrix(&m);
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(ARTICLE_LIGHT_SCENE_MULTI);
    ShadowMgr_SetShadowCast(env);
    if (object != nullptr)
        object->DrawMultiMotion(m_Matrix, m_Num, m_Motion, m_Frame);
    // Takes the shadow-cast bits off in a newly stacked attribute once the copies are drawn, so
    // the draw itself still has them.
    if (pShadowMgr != nullptr) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_control &= ARTICLE_SHADOW_CAST_CLEAR_MASK;
    }
}

namespace {

// The article's own motion of a crowd or group (loop) and its pose.
void ownMotionStep(CArticleMotion* a)
{
    if (a->m_Motion != nullptr)
        ArticleCharaLoopFrame(a->m_Motion, &a->m_Frame);
    // The pose is set even without a motion, at the unchanged frame.
    if (a->m_Obj != nullptr)
        a->m_Obj->SetFrameMotion(a->m_Frame);
}

}  // namespace

void ArticleCopies::StepInPlace()
{
    for (int i = 0; i < m_Num; i++) {
        const HyMotion* motion = m_Motion[i];
        if (motion == nullptr)
            continue;
        m_Frame[i] += FrameRateMgr_GetScale();
        const float max = motion->GetMaxMotionFrame();
        if (m_Frame[i] < max)
            continue;
        // Crowds have no kind array, so their copies always loop; only groups read with kinds can
        // hold.
        const bool hold = m_Kind != nullptr && (m_Kind[i] == ARTICLE_KIND_HOLD_A || m_Kind[i] == ARTICLE_KIND_HOLD_B);
        // A held copy keeps stepping and is put back each time it reaches the maximum: with
        // maximum 60 and a scale of 1 it goes 59, 60, 59, and so appears still.
        m_Frame[i] = hold ? max - 1.0f : motion->GetStartMotionFrame();
    }
}

void ArticleCopies::Release()
{
    // Each pointer is tested because a failed Allocate may leave some of them null. Clearing them
    // below lets the destructor call this again without a double free.
    if (m_Matrix != nullptr)
        IzHeapFree(m_Matrix, HEAP_TAG);
    if (m_Motion != nullptr)
        IzHeapFree(m_Motion, HEAP_TAG);
    if (m_Frame != nullptr)
        IzHeapFree(m_Frame, HEAP_TAG);
    if (m_Kind != nullptr)
        IzHeapFree(m_Kind, HEAP_TAG);
    m_Matrix = nullptr;
    m_Motion = nullptr;
    m_Frame = nullptr;
    m_Kind = nullptr;
    m_Num = 0;
}

void ArticleCharaDrawInPlaceCopies(CArticleMotion* a, ArticleCopies* copies)
{
    ArticleCharaEnemyLodBias(1);
    // A pause freezes the frames, but the draws below go on, so the crowd stays visible.
    if (!ArticleCharaPaused()) {
        ownMotionStep(a);
        copies->StepInPlace();
    }
    copies->DrawOn(a, a->m_Obj, ARTICLE_LAYER_NEW);
    // Turned off before the reflection draws, which therefore run without the bias.
    ArticleCharaEnemyLodBias(0);
    for (int n = 0; n < ARTICLE_REFLECT_PLANES; n++) {
        const int layer = ArticleCharaReflectLayer(n, ZOMBIE_REFLECT_FLAG);
        if (layer >= 0)
            copies->DrawOn(a, a->m_Obj, layer);
    }
}

// --- CZOMBIE00 ---

namespace {

// The main draw of a single figure when in view: layer 5 with light scene 2,
// then the shadow-map passes at the figure's matrix.
void drawFigure(CArticleBase* a)
{
    a->DrawCore(a->m_Obj, ZOMBIE_LIGHT_SCENE, ARTICLE_LAYER_NEW);
    KfMatrixNNGL m;
    a->MakeMatrix(&m);
    // The shadow layers have environments of their own, so the figure's matrix is handed over for
    // each to set.
    ArticleCharaShadowPass(a->m_Obj, &m);
}

}  // namespace

CZOMBIE00::CZOMBIE00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot)
{
    m_Frame = ArticleCharaRecordFrame(param);
    m_Motion = ZombieInPlaceMotion(m_ParamA, false);
    if (m_Obj != nullptr)
        m_Obj->SetMotion(m_Motion);
    m_Frame = m_Motion != nullptr ? ArticleCharaRandomPhase(m_Motion) : 0.0f;
}

bool CZOMBIE00::InView() const
{
    // With radius and raise both 10, a figure at height 0 gets a sphere from 0 to 20 that rests on
    // its base point.
    const KfVectorNNGL centre = KfVectorPoint(m_Position.x, m_Position.y + ZOMBIE_CULL_RAISE, m_Position.z);
    return ArticleCharaInView(&centre, ZOMBIE_CULL_RADIUS);
}

void CZOMBIE00::Draw()
{
    const bool visible = InView();
    ArticleCharaEnemyLodBias(1);
    if (!ArticleCharaPaused() && m_Motion != nullptr) {
        // The frame advances even when the figure is culled, so it comes back into view at the
        // right phase; only the posing is saved.
        ArticleCharaLoopFrame(m_Motion, &m_Frame);
        if (visible && m_Obj != nullptr)
            m_Obj->SetFrameMotion(m_Frame);
    }
    if (visible)
        drawFigure(this);
    ArticleCharaEnemyLodBias(0);
    // Not tied to the view test, since a reflecting plane can show a figure that the main camera
    // does not see directly.
    ArticleCharaDrawReflections(this, m_Obj, ZOMBIE_LIGHT_SCENE, ZOMBIE_REFLECT_FLAG);
}

// --- CZOMBIE01 ---

CZOMBIE01::CZOMBIE01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot)
{
    m_Frame = ArticleCharaRecordFrame(param);
    float start = 0.0f;
    m_Motion = ZombieWalkMotion(m_ParamA, &start);
    if (m_Obj != nullptr)
        m_Obj->SetMotion(m_Motion);
    m_Frame = start;
}

KfVectorNNGL CZOMBIE01::RootTravel() const
{
    KfMatrixNNGL node;
    // Without an object or a node matrix the travel is zero, and the figure walks on the spot.
    if (m_Obj == nullptr || !m_Obj->GetNodeMatrix(&node, ZOMBIE_ROOT_NODE))
        KfUnitMatrix(&node);
    // Scaled before the turn, so each factor acts along the model's own axis: a travel of 12 along
    // z with scale 2 is 24 long, and the rotation then only changes its direction.
    const KfVectorNNGL scaled =
        KfVectorDirection(node.m[12] * m_Scale.x, node.m[13] * m_Scale.y, node.m[14] * m_Scale.z);
    KfMatrixNNGL turn;
    KfUnitMatrix(&turn);
    KfRotateMatrixXYZ(&turn, &turn, m_Rotation.x, m_Rotation.y, m_Rotation.z);
    KfVectorNNGL out;
    KfCalcVector(&out, &turn, &scaled);
    return out;
}

bool CZOMBIE01::InView() const
{
    // Within a cycle the body moves away from m_Position, which changes only at the cycle end, so
    // the sphere has to follow the root.
    const KfVectorNNGL root = RootTravel();
    const KfVectorNNGL centre =
        KfVectorPoint(m_Position.x + root.x, m_Position.y + root.y + ZOMBIE_CULL_RAISE, m_Position.z + root.z);
    return ArticleCharaInView(&centre, ZOMBIE_CULL_RADIUS);
}

void CZOMBIE01::Draw()
{
    const bool visible = InView();
    if (!ArticleCharaPaused() && m_Motion != nullptr) {
        // RootTravel reads the pose as last set on the object, since the new frame is applied only
        // further down. Height is left out, so the figure stays at its level.
        walkStep(m_Motion, &m_Frame, [this] {
            const KfVectorNNGL travel = RootTravel();
            m_Position.x += travel.x;
            m_Position.z += travel.z;
        });
        // Posing after the step makes the root's return to its start coincide with the jump of the
        // position, so the walk looks continuous.
        if (visible && m_Obj != nullptr)
            m_Obj->SetFrameMotion(m_Frame);
    }
    ArticleCharaEnemyLodBias(1);
    if (visible)
        drawFigure(this);
    ArticleCharaEnemyLodBias(0);
}

// --- Crowds ---

CZOMBIE00_M::CZOMBIE00_M(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot)
{
    m_Frame = ArticleCharaRecordFrame(param);
    m_Copies.Read(param, ARTICLE_MULTI_ENTRY_WORDS_CROWD, false, [this](int i, const int32_t* e) {
        // Word 2 of a sub-entry is the kind; true lets kind 3 use the crowd's own bank.
        HyMotion* motion = ZombieInPlaceMotion(e[2], true);
        m_Copies.m_Motion[i] = motion;
        m_Copies.m_Frame[i] = motion != nullptr ? ArticleCharaRandomPhase(motion) : 0.0f;
    });
}

void CZOMBIE00_M::Draw() { ArticleCharaDrawInPlaceCopies(this, &m_Copies); }

CZOMBIE01_M::CZOMBIE01_M(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot)
{
    m_Frame = ArticleCharaRecordFrame(param);
    m_Copies.Read(param, ARTICLE_MULTI_ENTRY_WORDS_CROWD, false, [this](int i, const int32_t* e) {
        // The start frame is written straight into the copy's slot, and is 0 when the motion is
        // not loaded.
        m_Copies.m_Motion[i] = ZombieWalkMotion(e[2], &m_Copies.m_Frame[i]);
    });
}

void CZOMBIE01_M::Draw()
{
    // Must stay ahead of the bias call, or an early return would leave the bias on.
    if (!IsReady() || !m_Copies.Ready())
        return;
    ArticleCharaEnemyLodBias(1);
    if (!ArticleCharaPaused()) {
        ownMotionStep(this);
        for (int i = 0; i < m_Copies.m_Num; i++) {
            const HyMotion* motion = m_Copies.m_Motion[i];
            if (motion == nullptr)
                continue;
            walkStep(motion, &m_Copies.m_Frame[i], [&] {
                KfMatrixNNGL& copy = m_Copies.m_Matrix[i];
                // Node 1 is evaluated from the copy's motion, because the one shared object is
                // posed by the article's own motion and not by any copy's.
                const KfVectorNNGL root = rootOfMotion(m_Obj, motion, m_Copies.m_Frame[i]);
                KfVectorNNGL travel;
                // The copy matrix already holds scale and rotation, so the travel comes out in the
                // article's space and can be added to elements 12 and 14.
                KfCalcVector(&travel, &copy, &root);
                copy.m[12] += travel.x;
                copy.m[14] += travel.z;
            });
        }
    }
    m_Copies.DrawOn(this, m_Obj, ARTICLE_LAYER_NEW);
    ArticleCharaEnemyLodBias(0);
}

// --- Registration ---

void ArticleChara_InstallHooks()
{
    // Pairs each type code with the creator of its class, the motion, player and boss articles
    // included; a new class needs a line here to be created by code.
    ArticleMgr_RegisterType(ARTICLE_TYPE_ZOMBIE00, ArticleCreateOf<CZOMBIE00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ZOMBIE01, ArticleCreateOf<CZOMBIE01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ZOMBIE00_M, ArticleCreateOf<CZOMBIE00_M>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ZOMBIE01_M, ArticleCreateOf<CZOMBIE01_M>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_MOT00, ArticleCreateOf<CMOT00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_MOT00_M, ArticleCreateOf<CMOT00_M>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_MOTBG0001, ArticleCreateOf<CMOTBG0001>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_PLAYER00, ArticleCreateOf<CPLAYER00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_CPLAYER00, ArticleCreateOf<CCPLAYER00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_CBOSS00, ArticleCreateOf<CCBOSS00>);
}
