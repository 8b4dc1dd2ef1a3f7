// Item boxes: a breakable box (the enclosure) holding one item (the inner)
// that the players shoot to take: a life, a bomb, points, or one of the
// bell, frog, magician and bus specials. Box and item are hit shapes run from
// the article's own task phases.
#pragma once

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;
class CIArticle_Mount;
class CITEM00;
class CVodozuviMatrixCalculator;
class HyMotion;
class HyObject3D;

enum {
    ARTICLE_TYPE_ITEM00 = 20,
    ITEM_ENCLOSURE_KIND_NUM = 20,
    ITEM_NUM = 11,
    ITEM_KIND_FLOAT = 8,       // the box on a floating cube
    ITEM_KIND_EXPLODE_A = 6,   // boxes that explode when broken
    ITEM_KIND_EXPLODE_B = 16,
    ITEM_NONE = 0,
    ITEM_LIFE = 1,
    ITEM_BOMB = 2,
    ITEM_POINTS = 3,
    ITEM_BELL = 7,
    ITEM_FROG = 8,
    ITEM_MAGICIAN = 9,
    ITEM_BUS = 10,
    ITEM_MSG_SET_ITEM = 9,
    ITEM_PARAM_BUS = 315,
    ITEM_HIT_KIND = 258,
    ITEM_BANK = 62,
    ITEM_BELL_MOTION_ENTRY = 52,
    ITEM_FROG_MOTION_ENTRY = 53,
    ITEM_BELL_RINGS = 20,       // rings in total that take the bell
    ITEM_BELL_HOLD = 5,         // countdown after a ring
    ITEM_SPIN_STEP = 910,       // kind-0 turn per frame, 16-bit units
    ITEM_EMERGE_FRAMES = 20,
    ITEM_MAGICIAN_TRAIL = 8,
    ITEM_LAYER_FLIGHT = 16,
    ITEM_LIGHT_SCENE_TRUNK = 4,
    ITEM_LIGHT_SCENE_MODEL = 1,
};

constexpr float ITEM_SCALE_BIG = 3.0f;
constexpr float ITEM_EXPLOSION_RADIUS = 15.0f;
constexpr float ITEM_EXPLOSION_RISE = 3.0f;
constexpr float ITEM_FLOAT_RISE = 3.0f;
constexpr float ITEM_FLOAT_WATER_DROP = 2.0f;
constexpr float ITEM_BUS_JUMP = 1.0f;
constexpr float ITEM_BUS_GRAVITY = 0.3f;
constexpr float ITEM_BUS_SPEED = 0.1f;

// One pair of the item-code decoding table.
struct Item00Selector {
    int selector;
    int kind;
};
extern const Item00Selector Item00_ARSUBtoEnclosure[ITEM_ENCLOSURE_KIND_NUM];

// One row of the box table: hit shape, hits to break, effects and sound.
struct Item00EnclosureRow {
    int sphere;
    float a[3];
    float b[3];
    float radius;
    int hits;
    int trunk;
    int breakBranch;
    int riseBranch;
    int sound;
};
extern const Item00EnclosureRow Item00Table_Enclosure[ITEM_ENCLOSURE_KIND_NUM];

// One row of the item table: model, two unused words, hits to take.
struct Item00InnerRow {
    int bank;
    int index;
    float size;
    int group;
    int hits;
};
extern const Item00InnerRow Item00Table_Inner[ITEM_NUM];

// The enclosure kind of an item code (bits 8 to 23); 0 when unknown.
int Item00_DecodeKind(int code);
// The item number of an item code (low byte).
inline int Item00_DecodeItem(int code) { return code & 0xFF; }

// Common part of box and item: a capsule hit shape, effect trunks and the
// shake spring of a hit.
class CItemBoxParts : public CCharaCollision {
public:
    explicit CItemBoxParts(CITEM00* owner);
    ~CItemBoxParts() override;

    virtual void Init(int trunkNum);
    virtual void Main();
    virtual void Draw();
    virtual void Pre() {}
    virtual void Post();
    virtual void Kill();
    virtual void SetState(int state);
    virtual int GetState() const { return m_State; }
    virtual void ColiHitOn() { disabled = 0; }
    virtual void ColiHitOff() { disabled = 1; }
    void ColliHitMsg(HitMsgParam* hit) override;
    virtual void Message(int, int) {}
    virtual void SetParam(int, void*) {}

    // Draws object at matrix with the owner's layer, light scene 1 and a
    // shadow cast; nothing without an object.
    void DrawOtherObj(HyObject3D* object, const KfMatrixNNGL* matrix);

    CITEM00* m_Owner;
    int m_HitHold;
    int m_State;
    int m_StateFrames;
    int m_TrunkNum;
    AckTrunk** m_Trunk;
    KfMatrixNNGL* m_TrunkMatrix;
    IzCollisionCapsule m_Capsule;  // point A, point B, radius
    int m_Hit;
    int m_LastPlayer;
    int m_HitCount;
    int m_FrameCounter;
    KfMatrixNNGL m_ShakeMatrix;
    KfVectorNNGL m_ShakeOffset;
    KfVectorNNGL m_ShakeVelocity;

protected:
    // Steps the trunks, clears the hit flag and runs the shake spring.
    void CommonStep();
    // The render layer of trunk i while it steps and draws.
    virtual int TrunkLayer(int) const { return ARTICLE_LAYER_NEW; }
    // A sphere (capsule of height 0.1) or capsule from a to b carried by m.
    void SetShape(const KfMatrixNNGL* m, const KfVectorNNGL& a, const KfVectorNNGL* b, float radius);
    void DrawTrunk(int i);
};

class CItemBoxEnclosure : public CItemBoxParts {
public:
    explicit CItemBoxEnclosure(CITEM00* owner);
    ~CItemBoxEnclosure() override;

    void Init(int kind, CAvpVizovezo* package, const KfMatrixNNGL* matrix, HyObject3D* model);
    void Init(int kind, CAvpVizovezo* package, CIArticle_Mount* carrier, HyObject3D* model);
    using CItemBoxParts::Init;
    void Main() override;
    void Draw() override;
    void Kill() override;
    void SetParam(int, void*) override {}
    void StartBreak();
    void UpdateCollision();

    CVodozuviMatrixCalculator* m_Rise;
    int m_Kind;
    const Item00EnclosureRow* m_Row;
    CIArticle_Mount* m_Carrier;
    CAvpVizovezo* m_Package;
    HyObject3D* m_Model;
    KfMatrixNNGL m_Matrix;
    KfMatrixNNGL m_InnerBase;
    KfVectorNNGL m_ExplosionCentre;
    float m_ExplosionRadius;
    int m_Spin;

private:
    void _initCommon(int kind, CAvpVizovezo* package, const KfMatrixNNGL* matrix, HyObject3D* model);
};

struct ItemMagicianRam {
    KfVectorNNGL position;
    int trailCount;
    int moveCount;
    int vertical;
    int horizontal;
    int resting;
    int timer;
    KfVectorNNGL trail[ITEM_MAGICIAN_TRAIL];  // entry 0 the newest
    KfVectorNNGL step;
};
struct BELL_RAM {
    float frame;
    HyMotion* motion;
    int rings[2];
    KfMatrixNNGL rotation;
};
struct FLOG_RAM {
    float frame;
    HyMotion* motion;
    KfMatrixNNGL rotation;
};
struct BUS_RAM {
    KfVectorNNGL position;
    KfVectorNNGL velocity;
    KfVectorNNGL destination;
    float ground;
    KfMatrixNNGL rotation;
};

class CItemBoxInner : public CItemBoxParts {
public:
    explicit CItemBoxInner(CITEM00* owner);
    ~CItemBoxInner() override;

    void Init(int item, CAvpVizovezo* package);
    using CItemBoxParts::Init;
    void Main() override;
    void Draw() override;
    void Kill() override;
    // 315: five words into the bus parameters.
    void SetParam(int kind, void* data) override;
    void SetItem(int n);
    void ItemGet();
    void ItemGotten();
    void Calc_Bell(int first);
    void Calc_Flog(int first);
    void Calc_Magician(int first);
    void Calc_Bus(int first);
    void UpdateCollision();

    int m_BellCount;
    int m_Item;
    const Item00InnerRow* m_Row;
    HyObject3D* m_Object;
    CAvpVizovezo* m_Package;
    KfMatrixNNGL m_Matrix;
    CVodozuviMatrixCalculator* m_Flight;
    int m_Getter;
    ItemMagicianRam m_Magician;
    BELL_RAM m_Bell;
    FLOG_RAM m_Flog;
    BUS_RAM m_Bus;
    KfMatrixNNGL m_FrogMatrix;
    int32_t m_BusParam[5];
    int m_Started;
    int m_SkipFirstDraw;

protected:
    int TrunkLayer(int i) const override;
};

class CITEM00 : public CArticleBase {
public:
    CITEM00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CITEM00() override;

    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override;
    void Kill() override;
    // 9: the item becomes item arg.
    void Message(int msg, int arg) override;
    void SetParam(int kind, void* data) override;

    int m_Code;
    KfMatrixNNGL m_Placement;
    CIArticle_Mount* m_Float;
    CItemBoxEnclosure* m_Enclosure;
    CItemBoxInner* m_Inner;
    int m_EnclosureKind;
};

// The outlet of the boxes' and items' sounds; null puts back the sound
// manager's.
using ItemSePlayer = void (*)(int id, float volume);
void Item_SetSePlayer(ItemSePlayer player);

// Registers type 20 with the article manager.
void Item_InstallHooks();
