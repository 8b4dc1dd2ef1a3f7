// The background manager: the one task that draws a stage scene's background
// models (main pass and reflection passes, with a shared texture scroll),
// runs its background effect trunks and places whole background sets of
// models, collision meshes, stage-part articles and effect players.
// Reached through pBgMgr, null while no manager exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class CAvpVizovezo;
class CTrunk;
class HyObject3D;
struct BgSetRow;

enum : int32_t {
    BG_MODEL_NUM = 256,
    BG_TRUNK_NUM = 32,
    BG_PASS_MAIN = 0,
    BG_PASS_REFLECT = 1,
    BG_MODEL_SORT_GROUP = 127,
    BG_TRUNK_SORT_GROUP = 128,
    BG_SORT_GROUP_MAX = 65535,
    BG_LAYER_MAIN = 5,
    BG_LAYER_NUM = 25,          // layers 0 to 24 can be drawn into
    BG_SET_SCROLL_LAYER = 4,    // render layer whose picture set rows of type 2 show
    BG_LIGHT_SCENE_MODEL = 1,
    BG_LIGHT_SCENE_TRUNK = 4,
    BG_REFLECT_PLANES = 3,
    BG_REFLECT_FLAG = 2,        // reflection planes that show background objects
    BG_SET_KIND_NUM = 3,        // AddBgSet kinds 0 to 2
    BG_VODOZUVI_SHADER_FLAG_TABLE = 1,  // shader-flag table used while a package loads
};

constexpr float BG_TEXTURE_LOD_BIAS = -2.0f;
constexpr float BG_SET_SCROLL_SPEED = 0.001f;
// Shadow-cast bits of the draw attribute's control word cleared after each model.
constexpr uint32_t BG_SHADOW_CAST_CLEAR_MASK = 0xFFE1FFFFu;

class CBgMgr : public MlTask {
public:
    // One background model record (14 words); default construction leaves it
    // as it is, value initialisation zeroes it.
    struct BgModelData {
        BgModelData() = default;
        int32_t use;      // 1 in use, 0 free
        int32_t bank;
        int32_t index;    // 3-D object of the bank
        int32_t pass;     // BG_PASS_MAIN or BG_PASS_REFLECT
        int32_t old;      // marked at a scene cross-fade's start: hidden, freed at its end
        KfVectorNNGL pos;
        KfRotationNNGL rot;
        int32_t scroll;   // 1: the shared UV offset is applied
    };
    // One effect trunk record (18 words); default construction leaves it as
    // it is, value initialisation zeroes it.
    struct BgTrunkData {
        BgTrunkData() = default;
        int32_t key;
        CTrunk* trunk;    // null = free
        KfMatrixNNGL matrix;  // placement
    };

    // All records free, no scroll, LOD bias -2, an empty effect package, sort
    // groups 127 and 128; sets pBgMgr.
    explicit CBgMgr(MlTask* parent);
    // Deletes the running trunks and the package and clears pBgMgr; the
    // collision meshes and AddBgList are left to SetBgClear.
    ~CBgMgr() override;

    // Advances the texture scroll and the trunks (nothing while paused).
    void Main() override;
    // The trunks' post step (nothing while paused).
    void Post() override;
    // The main pass on layer 5, then each active reflection plane that shows
    // background objects on its layer.
    void Draw() override;
    // Draws the records of one pass into a layer (negative: the current
    // environment; 25 or more: nothing), then, in the main pass, the trunks.
    void DrawProc(int layer, unsigned pass);

    // Places set (0 to 26) at position (null: the origin) for kind 0, 1 or 2;
    // value is the script id of created articles and effect players. 0 when
    // the set or the kind is out of range (nothing added), else 1.
    int AddBgSet(int set, KfVectorNNGL* position, int kind, int value, unsigned);
    // A main-pass record as BgMgr_AddBgModel, then texture slot `texture` of
    // the bank's object shows render layer `layer`'s picture, also when no
    // record was free; 1.
    int AddChangeTexBgModel(int bank, int index, int texture, int layer, KfVectorNNGL* position,
                            KfRotationNNGL* rotation, float uSpeed, float vSpeed);
    // Reloads the effect package from items entry1 and entry2 of a bank; 0
    // (package kept) when the bank is not loaded, else 1.
    int SetVodozuviData(int bank, int entry1, int entry2);
    // Destroys every collision mesh listed in AddBgList, empties the list and
    // frees every model record; the trunks keep running. 1.
    int SetBgClear();

    // The record added in the first free place, or -1 when all are in use.
    // Null position or rotation: zero. A non-zero speed turns the record's
    // scroll on and sets the shared speeds (a zero speed resets its axis).
    int AddModelRecord(int bank, int index, int pass, const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                       float uSpeed, float vSpeed);
    // The bank's object of a record, or null when the index is outside the
    // bank's objects or the object is absent.
    static HyObject3D* RecordObject(const BgModelData& record);

    BgModelData m_Model[BG_MODEL_NUM];
    float m_UvOffset[2];
    float m_UvSpeed[2];
    float m_TexLODBias;
    CAvpVizovezo* m_Vizovezo;
    BgTrunkData m_Trunk[BG_TRUNK_NUM];
    int32_t m_ModelSortGroup;
    int32_t m_TrunkSortGroup;

private:
    void _addSetRow(const BgSetRow& row, const KfVectorNNGL& base, int kind, int value);
};

static_assert(sizeof(CBgMgr::BgModelData) == 56, "model record is 14 words");
static_assert(sizeof(CBgMgr::BgTrunkData) == 72, "trunk record is 18 words");

// The single manager; null while none exists.
extern CBgMgr* pBgMgr;

// Creates the manager as a child task of parent.
CBgMgr* new_BgMgr(MlTask* parent);

// The keys of the collision meshes the background sets created, in order of
// creation. Its capacity doubles when full (1 when empty); released at exit.
class CBgKeyList {
public:
    CBgKeyList() = default;
    ~CBgKeyList();
    CBgKeyList(const CBgKeyList&) = delete;
    CBgKeyList& operator=(const CBgKeyList&) = delete;

    void Add(int32_t key);
    // Empties the list and releases its store.
    void Clear();
    int32_t Count() const { return m_Num; }
    int32_t Capacity() const { return m_Capacity; }
    int32_t operator[](int32_t i) const { return m_Keys[i]; }

private:
    int32_t* m_Keys = nullptr;
    int32_t m_Num = 0;
    int32_t m_Capacity = 0;
};

extern CBgKeyList AddBgList;

// Plain functions over pBgMgr; each does nothing and returns 0 without it.
// The draw defaults (texture LOD bias 0, the model and trunk sort groups),
// put back by the mode controller when it frees every data bank.
void BgMgr_ResetDrawDefaults();
// A main-pass record; 0 when all 256 records are in use, else 1.
int BgMgr_AddBgModel(int bank, int index, KfVectorNNGL* position, KfRotationNNGL* rotation, float uSpeed,
                     float vSpeed);
// Starts trunk `trunkNo` of the package in the first free trunk record,
// placed at position turned by rotation; 0 without a loaded package or a
// free record.
int BgMgr_AddBgVodozuvi(int key, int trunkNo, KfVectorNNGL* position, KfRotationNNGL* rotation);
// Deletes the running trunks under key, all of them for -1; 1.
int BgMgr_ClearBgVodozuvi(int key);
// Marks every record in use as the old scene's; 1.
int BgMgr_StartCrossFade();
// Frees every marked record; 1.
int BgMgr_FinishCrossFade();

// What the background manager reads of the boss manager: BossMgr_Package,
// replaceable by a test (a test's null entry finds no package).
struct BgMgrLinks {
    // The boss manager's effect package in slot n, or null.
    CAvpVizovezo* (*bossVizovezo)(int n);
};
BgMgrLinks& BgMgrLinksGet();
// The boss manager's own set, which the links hold unless a test installed its own.
const BgMgrLinks& BgMgrLinksReal();
// Installs a set (copied); null puts back the boss manager's own.
void BgMgrLinks_Install(const BgMgrLinks* links);

