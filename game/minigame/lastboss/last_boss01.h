// The first phase of the last boss: the boss comes toward the players and is
// shot at the head; each hurt turns the camera to a chained star behind the
// players, whose chains must be broken before the camera turns back. Landed
// attacks and core hits cost the combos and three seconds. This object runs
// the phase for the last-boss task and draws its scene.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/lastboss/lb_boss.h"
#include "game/minigame/lastboss/lb_star.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"

namespace CellSprite {
class CScene;
}
struct IzCollisionLine;

enum : int32_t {
    LB1_LEVEL_NUM = 16,
    LB1_BG_BANK = 105,  // "lastboss": the background models
    LB1_GAUGE_STEPS = 100,
    LB1_CORE_COOLDOWN = 60,
    LB1_CHAIN_DAMAGE = 35,
    LB1_TIME_PENALTY = 180,
};

// Camera modes of the phase.
enum : int32_t {
    LB1_CAM_BOSS = 0,
    LB1_CAM_BACK = 1,  // turning back to the boss
    LB1_CAM_TURN = 2,  // turning to the star
    LB1_CAM_STAR = 3,
};

class CLastBoss01 : public CBaseBoss {
public:
    explicit CLastBoss01(CMiniGame* owner);
    ~CLastBoss01() override;
    CLastBoss01(const CLastBoss01&) = delete;
    CLastBoss01& operator=(const CLastBoss01&) = delete;

    void Init() override;
    void InitDraw() override {}
    void ReadyLogic() override;
    void ReadyDraw() override;
    void ReTryLogic() override {}
    void ReTryDraw() override { ReadyDraw(); }
    void SuccessLogic() override;
    void SuccessDraw() override;
    void FailLogic() override {}
    void FailDraw() override {}
    void CloseLogic() override {}
    void CloseDraw() override { SuccessDraw(); }
    void ResultLogic() override {}
    void ResultDraw() override { SuccessDraw(); }
    void Clear() override;
    void ClearDraw() override {}
    void Main() override { update(); }
    void Draw() override;
    virtual void SuccessInit() {}
    virtual void FailedInit() {}

    // The background models of bank 105, object 1 scrolled by bgScroll.
    void bg_draw();

    static CBaseBoss* Make(CMiniGame* owner) { return new CLastBoss01(owner); }

    CMiniGame* owner;
    SharedPointer<C_lb_boss> boss;
    SharedPointer<C_lb_star> star;
    float swingRadius;
    float bgScroll;
    float gaugeStep[LB1_LEVEL_NUM];
    float bossDamage[3][LB1_LEVEL_NUM];
    KfVectorNNGL camPos, camTarget, camUp;
    uint8_t playing[2];
    uint8_t targetValueSet;
    uint8_t successEffectOn;
    int32_t cameraMode;
    CCsTextureCrops* hitCrops;
    CellSprite::CScene* hitSceneA;
    CellSprite::CScene* hitSceneB;
    CCsPlayer p1AttackSprite, p1HitSprite, p2AttackSprite, p2HitSprite;

private:
    void update();
    void input_boss();
    void input_star();
    void take_dam();
    void pos_get_close_to_target(KfVectorNNGL* pos, KfVectorNNGL* goal, float rate);

    // The boss's step and node refresh while it is active.
    void _bossStep();
    void _scrollStep();
    // One frame of the camera's half-circle turn (dir +1 to the star, -1
    // back); true when the turn has ended.
    bool _turn(float dir);
    // The owner's level kept inside the tables.
    int _level() const;
    // The trigger gate of player p and its aim line; false when the shot
    // does not count or the aim gives no line.
    bool _shot(int p, IzCollisionLine* line) const;
    void _cameraAndLights();
    // A refused shot's sound, one of two at random.
    void _refusedSe();
    CCsPlayer* _attackSprite(int p) { return p == 0 ? &p1AttackSprite : &p2AttackSprite; }
    CCsPlayer* _hitSprite(int p) { return p == 0 ? &p1HitSprite : &p2HitSprite; }
};

// Registers the first phase's object with the last-boss task.
void LastBoss01_InstallHooks();
