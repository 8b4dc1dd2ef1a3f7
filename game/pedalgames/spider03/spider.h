// The spiders of game 15: plain objects that creep along a path graph, hop
// when a stamp lands nearby, run away from the arena centre when called off,
// and, once stamped, play a splash and fade out. Needle spiders move the same
// way but are shown only as an effect.
#pragma once

#include <cstdint>

#include "game/pedalgames/shared_pointer.h"
#include "game/pedalgames/spider03/spider_path.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyObject3D;

// The kinds of spider.
typedef int SPIDER_TYPE;
enum : int {
    SPIDER_SMALL = 0,
    SPIDER_MEDIUM = 1,
    SPIDER_GOLDEN = 2,
    SPIDER_NEEDLE_SMALL = 3,
    SPIDER_NEEDLE_MEDIUM = 4,
    SPIDER_NEEDLE_LARGE = 5,
    SPIDER_LIFE = 6,
    SPIDER_TYPE_NUM = 7,
};

// Speed (distance per creep step) and size (scale, base of the hit tests)
// of each kind.
struct SpiderTypeInfo {
    float speed;
    float size;
};
extern const SpiderTypeInfo spider_type_info[SPIDER_TYPE_NUM];

// The 3-D objects of bank 126 shown at each of the 60 animation frames, with
// an end mark.
enum { SPIDER_ANIM_FRAMES = 60 };
extern const int g_Spider_ModelTbl[SPIDER_ANIM_FRAMES + 1];
extern const int g_Spider_ModelGoldenTbl[SPIDER_ANIM_FRAMES + 1];
extern const int g_Spider_ModelLife[SPIDER_ANIM_FRAMES + 1];

inline constexpr int SPIDER_BANK = 126;
inline constexpr int SPIDER_GATE_BANK = 58;
inline constexpr int SPIDER_EFFECT_ID_BASE = 15200;
inline constexpr int SPIDER_DYING_FRAMES = 150;

// States and sub-states.
enum : int {
    SPIDER_STATE_ALIVE = 0,
    SPIDER_STATE_DYING = 1,
    SPIDER_STATE_DEAD = 2,
    SPIDER_SUB_CREEP = 1,
    SPIDER_SUB_JUMP = 2,
    SPIDER_SUB_ESCAPE = 5,
};

// The yaw (16-bit turn units) of a horizontal heading.
int Spider_HeadingYaw(const KfVectorNNGL& direction);

class CSpider : public Countable<CSpider> {
public:
    CSpider();
    ~CSpider() override;
    CSpider(const CSpider&) = delete;
    CSpider& operator=(const CSpider&) = delete;

    void Init();
    virtual void Main();
    virtual void Draw();
    void SetTarget(SharedPointer<CPathPoint>& point);
    void Clear();

    // The game's show spiders.
    void MoveEscape(KfVectorNNGL from);
    void JumpEscape();
    void LoadDataBank(int entry);
    void DrawEscapeSpider();

    SPIDER_TYPE type;
    int32_t state;
    int32_t subState;
    int32_t highlight;
    int32_t stamped;
    KfVectorNNGL position;
    float speed;
    float size;
    float alpha;
    SharedPointer<CPathPoint> target;
    KfVectorNNGL direction;
    uint32_t timer;
    float jumpSpeed;
    float jumpLaunchSpeed;
    HyObject3D* model;
    int32_t effectId;
    int32_t deathEffectPending;
    uint32_t animFrame;
    HyObject3D* drawGate;
    uint8_t landed;
    CAvpVizovezo* smallSplash;
    AckTrunk* smallSplashTrunk;
    CAvpVizovezo* largeSplash;
    AckTrunk* largeSplashTrunk;

protected:
    void _aliveUpdate();
    void _creep();
    void _advanceAnim();
    // The shared body of Draw and DrawEscapeSpider.
    void _draw(bool withAlpha);
};

class CNeedleSpider : public CSpider {
public:
    CNeedleSpider();
    ~CNeedleSpider() override;

    void Init();
    void Main() override;
    void Draw() override;
    void DrawNeedleSpider();
    void Clear();

    CAvpVizovezo* needleEffect;
    AckTrunk* needleTrunk;
    int32_t needleStarted;
};

// Four spider slots, empty after construction.
struct CSpiderGroup {
    SharedPointer<CSpider> spider[4];
};
