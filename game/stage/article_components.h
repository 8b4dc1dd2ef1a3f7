// The kit the stage-object classes are built from: intermediate article
// classes (one motion, morph, effects, render texture), the motion and effect
// components an article embeds, the morph and lip-data holders, the removal
// of the information telop and the direction-to-angle functions.
#pragma once

#include <cstdint>

#include "game/stage/article_base.h"
#include "system/iz_base.h"

class AckTrunk;
class HyMorph;
class HyMorphTarget;
class SpkSpangleBase;

enum {
    ARTICLE_MOTION_LIGHT_SCENE = 2,  // light scene the motion and morph articles select before drawing
    ARTICLE_RENDER_TEX_LAYERS = 3,
    ARTICLE_CAMERA_LAYER_LAST = 17,  // layers 0 to 17 have a camera of their own
};

// The motion entry (bank, index) of a loaded bank, or null when the entry is
// missing or holds no node motion.
HyMotion* ArticleGetMotion(int bank, int index);

// An article playing one motion on its model object.
class CArticleMotion : public CArticleBase {
public:
    // Class parameter A from record word 2; with record words 15 and 16 both
    // not -1 that entry becomes the motion, is put on GetObj(0) and the frame
    // starts at its start frame.
    CArticleMotion(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Light scene 2 (when the light manager exists), then the base draw.
    void Draw() override;

    HyMotion* m_Motion;  // a data-bank entry; null = none
    float m_Frame;
    int m_ParamA;  // record word 2
};

// The morph variant: the same fields, construction and draw as CArticleMotion.
class CArticleMorph : public CArticleMotion {
public:
    CArticleMorph(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CArticleMotion(parent, param, slot)
    {
    }
};

// An article whose effects run elsewhere: it neither moves nor draws.
class CArticleVodozuvi : public CArticleBase {
public:
    CArticleVodozuvi(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CArticleBase(parent, param, slot)
    {
    }
    void Main() override {}
    void Draw() override {}
    void Post() override {}
};

// An article owning up to three render-texture layers. The derived class sets
// the layers, sizes and aspect, then calls Init for each layer.
class CArticleRenderTex : public CArticleBase {
public:
    // Layers -1 (none), sizes 0, aspect 1.
    CArticleRenderTex(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Ends the render textures of the first layer and of the second and third
    // unless they are -1.
    ~CArticleRenderTex() override;

    // The layer (the current environment for a negative one) gets the screen
    // rectangle (0, 0, width, height) and its centre, becomes a render-texture
    // layer of the texture size, and its camera (layers 0 to 17) looks from
    // (0, 0, 200) at the origin with up +y, roll 0 and the aspect.
    void Init(int layer);

    int m_Layer[ARTICLE_RENDER_TEX_LAYERS];
    int m_ScreenWidth;
    int m_ScreenHeight;
    int m_TexWidth;
    int m_TexHeight;
    float m_Aspect;
};

// Motion channels an article plays on its objects. Channel i starts with
// motion id (-1, -1), object index i, no motion, no loop and frame 0.
class CIArticle_Motion {
public:
    CIArticle_Motion();
    // Frees the channel arrays.
    ~CIArticle_Motion();
    CIArticle_Motion(const CIArticle_Motion&) = delete;
    CIArticle_Motion& operator=(const CIArticle_Motion&) = delete;

    // Stores the owner and allocates n channels at their start values (any
    // earlier channels are freed); n = 0 leaves no channel. The middle
    // argument is not used.
    void Init(CArticleBase* owner, int, unsigned n);
    // Channel ch plays motion (bank, entry): it is put on the owner's object of
    // the channel (object index >= 0) and the frame starts at its start frame.
    // 0 for a channel outside the table; 1 otherwise (also when the entry
    // holds no motion: the channel then has none).
    int SetMotion(int ch, int bank, int entry, int loop);
    // Every frame += the frame-time scale; a channel at or past its motion's
    // max frame wraps to frame - max + start when looping, else stays at max;
    // then each channel poses its object at its frame.
    void Advance();
    // Frees the arrays; the count becomes 0.
    void Release();

    CArticleBase* m_Owner;
    int m_Num;
    int (*m_MotionID)[2];  // (data bank, entry) per channel
    int* m_ObjIndex;
    HyMotion** m_Motion;
    int* m_Loop;
    float* m_Frame;
};

// Effect trunks an article runs, each with an optional coordinate object.
class CIArticle_Vodozuvi {
public:
    CIArticle_Vodozuvi();
    // Releases whatever its owner has not released.
    ~CIArticle_Vodozuvi();
    CIArticle_Vodozuvi(const CIArticle_Vodozuvi&) = delete;
    CIArticle_Vodozuvi& operator=(const CIArticle_Vodozuvi&) = delete;

    // count trunk places, all empty (any earlier places are released).
    void Init(CArticleBase* owner, int count);
    // Deletes every trunk and coordinate object (both return to the scene-kit
    // heap), frees the arrays and sets the count to 0. Safe to call twice.
    void Release();

    int m_Num;
    AckTrunk** m_Trunk;
    SpkSpangleBase** m_Coordinate;
    CArticleBase* m_Owner;
};

// A morph object with its targets; the holder owns all of them.
class QorMorphObj : public IzBase {
public:
    // count empty target places.
    explicit QorMorphObj(int count);
    // Destroys the morph object and every target.
    ~QorMorphObj() override;
    QorMorphObj(const QorMorphObj&) = delete;
    QorMorphObj& operator=(const QorMorphObj&) = delete;

    int m_Num;
    HyMorph* m_Morph;
    HyMorphTarget** m_Target;
};

// Lip-sync data in one heap buffer, freed with the holder.
class QorLipData : public IzBase {
public:
    // A buffer of size bytes (null when size is 0 or the heap is short).
    explicit QorLipData(unsigned size);
    ~QorLipData() override;
    QorLipData(const QorLipData&) = delete;
    QorLipData& operator=(const QorLipData&) = delete;

    void* m_Buffer;
};

// Kills the first telop of kind 0 in slot order; nothing without a telop manager.
void KillInfoTelop();

// Directions to two angles in 16-bit turns.
// ZY: rotating +X by (0, a, b) in X, Y, Z order points it along (x, y, z).
void GetAngleZY(float x, float y, float z, int* a, int* b);
// XY: rotating +Z about y by b, then about x by a points it along (x, y, z).
void GetAngleXY(float x, float y, float z, int* a, int* b);
// ZX: rotating +Y by (a, 0, b) in X, Y, Z order points it along (x, y, z).
void GetAngleZX(float x, float y, float z, int* a, int* b);

// Enters the classes of this kit that have a type code (CARTCOLLISION, 43) in
// the article manager's type table, leaving the other codes as they are.
void ArticleComponents_InstallHooks();
