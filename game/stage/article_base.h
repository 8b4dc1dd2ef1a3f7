// Stage objects ("articles"): the common base of every placed object of a
// stage (doors, vehicles, cranes, props, triggers...). An article is a task
// under the article manager, created by type code from a creation record and
// reached afterwards by its script id.
#pragma once

#include <cstdint>

#include "game/app/evt_cmd2.h"  // SArticleCreateParam, the 20-word creation record
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyEnv;
class HyMotion;
class HyObject3D;

enum : uint32_t {
    // Bit of the task's flags word set once construction has finished; the
    // base draw operations draw nothing while it is clear.
    ARTICLE_FLAG_READY = 0x20000000u,
};

enum {
    ARTICLE_SLOT_NUM = 1024,   // article slots of the manager
    ARTICLE_MOUNT_NUM = 32,    // mount-table entries
    ARTICLE_TYPE_NUM = 44,     // type codes 0 to 43
    ARTICLE_LAYER_NEW = 5,     // render layer of the current scene's articles
    ARTICLE_LAYER_OLD = 4,     // render layer of the old scene during a cross-fade
    ARTICLE_LAYER_NUM = 25,    // layers 0 to 24 can be chosen by DrawCore
    ARTICLE_LIGHT_SCENE = 4,   // light scene of the base Draw
    ARTICLE_LIGHT_SCENE_MULTI = 2,  // light scene of DrawMultiMotion
};

// Shadow-cast control bits of a render environment's draw attribute that an
// article clears again after drawing.
constexpr uint32_t ARTICLE_SHADOW_CAST_CLEAR_MASK = 0xFFE1FFFFu;

static_assert(sizeof(SArticleCreateParam) == 80, "creation record is 20 words");

// Sub-entry strides of the multi-create lists (command words, header included).
enum {
    ARTICLE_MULTI_ENTRY_WORDS_CROWD = 13,  // 11 arguments
    ARTICLE_MULTI_ENTRY_WORDS_GROUP = 16,  // 14 arguments
};

class CArticleBase : public MlTask {
public:
    // The common part of every article constructor: task under parent (the
    // manager), fields copied from the record, a motionless duplicate of the
    // model entry unless the model index is negative, ready and new-scene
    // flags set, slot remembered. The record is only read.
    CArticleBase(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Releases the model object and clears the slot that holds the article.
    ~CArticleBase() override;

    void Main() override {}
    // Draws the model object at the article's matrix on layer 5 (4 for an
    // old-scene article) with light scene 4.
    void Draw() override;

    // The model object; the index is ignored.
    virtual HyObject3D* GetObj(int index);
    virtual int GetNumObjs();
    // Kills the article; it stays in its slot until the frame's clean-up.
    virtual void Vanish();
    virtual void Message(int msg, int arg);
    virtual void GetParam(int kind, void* a, void* b);
    virtual void SetParam(int kind, void* data);

    // Draws object with the article's matrix and the given light scene. The
    // layer is 4 for an old-scene article; otherwise a negative layer keeps
    // the current environment, 0 to 24 selects that layer, 25 or more none
    // (nothing drawn).
    void DrawCore(HyObject3D* object, int lightScene, int layer);
    // Draws count copies of object, copy i at matrices[i] relative to the
    // article's matrix, posed by motions[i] at frames[i]. The last two
    // arguments are not used.
    void DrawMultiMotion(HyObject3D* object, KfMatrixNNGL* matrices, int count, const HyMotion** motions,
                         float* frames, int, int);

    bool IsReady() const { return (GetFlags() & ARTICLE_FLAG_READY) != 0; }
    void SetReady(bool ready)
    {
        SetFlags(ready ? (GetFlags() | ARTICLE_FLAG_READY) : (GetFlags() & ~ARTICLE_FLAG_READY));
    }
    int GetNewSceneFlag() const { return m_NewScene; }
    void SetNewSceneFlag(int on) { m_NewScene = on; }
    int GetScriptID() const { return m_ScriptID; }
    int GetTypeCode() const { return m_TypeCode; }
    // The render layer the base draw operations use now (5 or 4).
    int GetDrawLayer() const { return m_NewScene ? ARTICLE_LAYER_NEW : ARTICLE_LAYER_OLD; }
    // Unit, translate by the position, rotate X, Y, Z, scale.
    void MakeMatrix(KfMatrixNNGL* out) const;

    HyObject3D* m_Obj;        // owned duplicate of the model entry; null = none
    CArticleBase** m_Slot;    // the manager slot holding this article
    int m_NewScene;           // 1 from construction; cleared by a cross-fade start
    int m_ScriptID;           // record word 0
    int m_TypeCode;           // record word 1
    int m_ParamB;             // record word 3
    int m_ModelBank;          // record word 13
    int m_ModelIndex;         // record word 14
    KfVectorNNGL m_Position;  // record words 4 to 6
    KfRotationNNGL m_Rotation;  // record words 7 to 9, 16-bit turn units
    KfVectorNNGL m_Scale;     // record words 10 to 12

private:
    // The environment a draw uses: nullptr when none is chosen.
    HyEnv* _chooseEnv(int layer) const;
    void _drawWith(HyEnv* env, HyObject3D* object, int lightScene);
};

// The creator of one type code: builds the class under parent from the record
// and answers its article part, or null when it could not be made.
typedef CArticleBase* (*ArticleCreateFunc)(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

// The usual creator of a class T built as T(parent, param, slot).
template <class T>
CArticleBase* ArticleCreateOf(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
{
    return new T(parent, param, slot);
}
