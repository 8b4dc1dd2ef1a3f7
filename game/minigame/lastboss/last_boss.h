// The last boss's task: a mini game in three phases that hands each frame's
// phase of the base to the phase object of the current last-boss phase, and
// the failure effect common to all three.
#pragma once

#include <cstdint>

#include "game/minigame/mini_game.h"

struct SAcrPlayCreateParam;

enum : int32_t {
    LASTBOSS_FIRST_GAME = 26,  // 26, 27, 28 name the three phases; 29 is the fight
    LASTBOSS_FAIL_EFFECT = 33001,
    LASTBOSS_FAIL_BANK = 105,  // "lastboss"
};

// The interface of a last-boss phase object; the owner calls it only
// through these operations.
class CBaseBoss {
public:
    virtual ~CBaseBoss() {}
    virtual void Init() = 0;
    virtual void InitDraw() = 0;
    virtual void ReadyLogic() = 0;
    virtual void ReadyDraw() = 0;
    virtual void ReTryLogic() = 0;
    virtual void ReTryDraw() = 0;
    virtual void SuccessLogic() = 0;
    virtual void SuccessDraw() = 0;
    virtual void FailLogic() = 0;
    virtual void FailDraw() = 0;
    virtual void CloseLogic() = 0;
    virtual void CloseDraw() = 0;
    virtual void ResultLogic() = 0;
    virtual void ResultDraw() = 0;
    virtual void Clear() = 0;
    virtual void ClearDraw() = 0;
    virtual void Main() = 0;
    virtual void Draw() = 0;
};

// Makes the phase object of a last-boss phase for its owner.
typedef CBaseBoss* (*LastBossPhaseFactory)(CMiniGame* owner);
// Registers the phase object of subPhase 0, 2 or 4 (other values are
// ignored); null removes it.
void LastBoss_SetPhaseFactory(int subPhase, LastBossPhaseFactory factory);

// Where the failure effect goes: the effect-player manager by default. Tests
// watch it; null members (or a null set) restore the defaults.
struct LastBossEffectCalls {
    int (*create)(SAcrPlayCreateParam* param);
    int (*alive)(int id);
    int (*kill)(int id);
};
void LastBoss_SetEffectCalls(const LastBossEffectCalls* calls);

class CLastBoss : public CMiniGame {
public:
    CLastBoss(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Clears and deletes a live phase object.
    ~CLastBoss() override;

    // The phase object's logic of the phase (nothing while the pause
    // manager holds the game), then the base's Main.
    void Main() override;
    // The phase object's drawing of the phase while render layer 5 is enabled.
    void Draw() override;

    // Once per failure phase: the failure effect 33001 started anew.
    void CommonFailLogic();

    static CMiniGame* Make(MlTask* parent, int gameNo, signed char playerMode, signed char level);

    CBaseBoss* phaseObject;
    uint8_t failEffectOn;

private:
    void _createPhaseObject();
    void _deletePhaseObject();
};
