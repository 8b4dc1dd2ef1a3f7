// Zombie figures as stage scenery: a single figure playing a motion in place
// from a random phase, a single figure that walks forward by its motion's
// root travel at each cycle end, and the crowd forms of both, whose copies
// come from the stage script's multi-create list and draw in one
// multi-motion draw. None of them collides or can be hit; all animation
// happens in Draw. Also the helpers the other figure and motion articles
// share (pause, enemy LOD bias, reflections, copy lists).
#pragma once

#include <cstdint>

#include "game/stage/article_components.h"

class HyMotion;
class HyObject3D;

enum {
    ARTICLE_TYPE_ZOMBIE00 = 2,
    ARTICLE_TYPE_ZOMBIE01 = 3,
    ARTICLE_TYPE_ZOMBIE00_M = 4,
    ARTICLE_TYPE_ZOMBIE01_M = 5,
    ZOMBIE_MOTION_BANK = 352,        // "znall"
    ZOMBIE_CROWD_KIND3_BANK = 338,   // "zn01a": the crowd's kind 3
    ZOMBIE_LIGHT_SCENE = 2,
    ZOMBIE_ROOT_NODE = 1,
    ZOMBIE_REFLECT_FLAG = 4,         // reflection planes that show figures, crowds and groups
    ARTICLE_REFLECT_PLANES = 3,
    ARTICLE_SHADOW_LAYER_FIRST = 2,
    ARTICLE_KIND_HOLD_A = 50,  // object kinds that hold their last frame
    ARTICLE_KIND_HOLD_B = 51,  // shadow work n draws into layer 2 + n
};

// Culling sphere of a single figure: radius 10 about the position raised by 10.
constexpr float ZOMBIE_CULL_RADIUS = 10.0f;
constexpr float ZOMBIE_CULL_RAISE = 10.0f;
// Control bit of a shadow-map pass.
constexpr uint32_t ARTICLE_SHADOW_MAP_BIT = 0x200000u;

// Motion of an in-place figure of the given kind (bank 352; the crowd's kind
// 3 takes bank 338 entry 38), or null when the entry is not loaded.
HyMotion* ZombieInPlaceMotion(int kind, bool crowd);
// Entry (bank 352) of a walking figure's kind and the offset of the cycle's
// start frame from the motion start; *absolute is set when the start frame
// is the offset itself (kind 39).
int ZombieWalkEntry(int kind, float* startOffset, bool* absolute);
// Motion of a walking figure and its cycle start frame (0 without motion).
HyMotion* ZombieWalkMotion(int kind, float* startFrame);

// --- Shared by the figure and motion articles ---

// The game's pause state.
bool ArticleCharaPaused();
// The enemy texture LOD bias on or off (nothing without the enemy manager).
void ArticleCharaEnemyLodBias(unsigned on);
// Layer of reflection plane n when it is active and its flags include flag;
// -1 otherwise (also without the reflection manager).
int ArticleCharaReflectLayer(int plane, int flag);
// Draws object into the layer of every active plane 0 to 2 whose flags
// include flag, with DrawCore and the light scene.
void ArticleCharaDrawReflections(CArticleBase* article, HyObject3D* object, int lightScene, int flag);
// Sphere test of layer 5's camera (false without the camera).
bool ArticleCharaInView(const KfVectorNNGL* centre, float radius);
// The shadow-map passes of an object: for each shadow work that is on, layer
// 2 + n with the shadow-map bit, the matrix and a draw; the bit is cleared
// again afterwards.
void ArticleCharaShadowPass(HyObject3D* object, const KfMatrixNNGL* matrix);
// Motion step of the in-place kinds: frame += the frame-time scale and a
// wrap to the start at or past max.
void ArticleCharaLoopFrame(const HyMotion* motion, float* frame);
// The frame a figure of this Part starts from: word 17 when positive, else 0.
float ArticleCharaRecordFrame(const SArticleCreateParam* param);
// Random phase start + (max - start) x KfRandom(1).
float ArticleCharaRandomPhase(const HyMotion* motion);

// The copies of a crowd or group: count, per-copy matrices, motions and
// frames on the block heap, read from the multi-create list at a stride.
struct ArticleCopies {
    ArticleCopies() = default;
    ~ArticleCopies();
    ArticleCopies(const ArticleCopies&) = delete;
    ArticleCopies& operator=(const ArticleCopies&) = delete;

    // Allocates the arrays for record word 18 copies (plus the kinds when
    // withKinds); false when there are none or an allocation failed (the
    // copies are then empty).
    bool Allocate(const SArticleCreateParam* param, bool withKinds);
    // Allocates the copies and reads sub-entry i of the list at the stride
    // (words) into copy matrix i, then fill(i, entry) sets the rest.
    template <class Fill>
    void Read(const SArticleCreateParam* param, int stride, bool withKinds, Fill fill)
    {
        if (!Allocate(param, withKinds))
            return;
        for (int i = 0; i < m_Num; i++) {
            const int32_t* entry = param->data + i * stride;
            PlaceFromEntry(i, entry);
            fill(i, entry);
        }
    }
    // Copy matrix i from a sub-entry: translation, rotation X, Y, Z in turns
    // from radians, scale.
    void PlaceFromEntry(int i, const int32_t* entry);
    bool Ready() const { return m_Num > 0 && m_Matrix && m_Motion && m_Frame; }
    // Draws the copies on a layer with light scene 2, as DrawMultiMotion
    // does for layer 5 (layer 4 for an old-scene article).
    void DrawOn(CArticleBase* article, HyObject3D* object, int layer);
    // Every copy with a motion: frame += the frame-time scale; at or past
    // max a copy of kind 50 or 51 holds at max - 1, the others go back to
    // the start.
    void StepInPlace();
    void Release();

    int m_Num = 0;
    KfMatrixNNGL* m_Matrix = nullptr;
    HyMotion** m_Motion = nullptr;
    float* m_Frame = nullptr;
    int* m_Kind = nullptr;  // object groups only
};

// The draw of the in-place crowds and object groups: under the enemy LOD
// bias, unless paused the article's own motion (loop) and pose and the copy
// steps, the multi-motion draw; then the copies again into every active
// reflection plane with flag 4.
void ArticleCharaDrawInPlaceCopies(CArticleMotion* article, ArticleCopies* copies);

// Reads word w of a script command as a float.
float ArticleCharaWordFloat(const int32_t* entry, int w);

// Type 2: one figure in place from a random phase.
class CZOMBIE00 : public CArticleMotion {
public:
    CZOMBIE00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    // Culling, the motion step, the pose, the draw with shadow passes under
    // the enemy LOD bias, and reflections (flag 4) also when culled.
    void Draw() override;
    bool InView() const;
};

// Type 3: one walking figure.
class CZOMBIE01 : public CArticleMotion {
public:
    CZOMBIE01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    // The motion step; at the cycle end the position gains the root travel
    // of the cycle (scaled, turned, y 0) and the frame goes back to the
    // start. Drawn like CZOMBIE00 when the root point is in view; no
    // reflections.
    void Draw() override;
    // Node 1 of the pose, scaled and turned (not placed).
    KfVectorNNGL RootTravel() const;
    bool InView() const;
};

// Types 4 and 5: crowds of in-place or walking figures (13-word sub-entries).
class CZOMBIE00_M : public CArticleMotion {
public:
    CZOMBIE00_M(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    void Draw() override;
    ArticleCopies m_Copies;
};

class CZOMBIE01_M : public CArticleMotion {
public:
    CZOMBIE01_M(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    // Nothing at all without copies; each copy walks one cycle's root travel
    // (turned and scaled by its matrix, y 0) at its cycle end.
    void Draw() override;
    ArticleCopies m_Copies;
};

// Enters every class of the figure, motion, player-figure and cut-scene
// boss articles in the article manager's type table (codes 2 to 7, 12, 13,
// 14 and 19), leaving the other codes as they are.
void ArticleChara_InstallHooks();
