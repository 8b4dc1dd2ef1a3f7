// The stage boss: an enemy that brings its own on-screen gauges (hit points
// with a cancel-line marker, the cancel gauge of the current attack area and
// a weak-point marker, each a cell-sprite animation of data bank 64 over the
// player manager's crop set, drawn in layer 16 with the boss), scales
// its hit points by the difficulty and replaces the enemy's state-request
// rule. The creator keeps the boss in a slot that the destructor empties.
#pragma once

#include <cstdint>

#include "game/enemies/enemy_base.h"
#include "game/hud/cs_player.h"

enum : int {
    BOSS_HUD_BANK = 64,      // data bank of the gauge scenes
    BOSS_HUD_NUM = 7,
    BOSS_HUD_HP_FRAME = 0,   // hit-point gauge frame
    BOSS_HUD_CANCEL_LINE = 1,  // cancel-line marker on the hit-point gauge
    BOSS_HUD_HP_BAR = 2,     // hit-point gauge bar
    BOSS_HUD_CANCEL_FRAME = 3,
    BOSS_HUD_CANCEL_BAR = 4,
    BOSS_HUD_SPARE = 5,      // set up, never advanced
    BOSS_HUD_WEAK_POINT = 6,
    BOSS_STAGE_NUM = 6,      // stages with kill points in g_PtsTbl
};

// Kill points of a boss by the game manager's stage index.
extern const int32_t g_PtsTbl[BOSS_STAGE_NUM];

// The share of the maximum the shown hit points fall by each frame.
constexpr float BOSS_HP_DISP_FALL = 0.002f;
// Where the cancel bar stops short of its end while area hit points remain.
constexpr float BOSS_CANCEL_BAR_LIMIT = 0.99f;

class CBossBase : public CEnemyBase {
public:
    // One sprite with the scene it plays (the scene is owned).
    struct HudRecord {
        CCsPlayer player;
        CellSprite::CScene* scene = nullptr;
    };

    // owner: the creator's slot for the boss (may be null); the creator
    // stores the new boss there itself.
    CBossBase(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** owner);
    // Empties the owner slot when it still names the boss and deletes the scenes.
    ~CBossBase() override;

    // The enemy's step, then (also while paused) the gauges.
    void Main() override;
    // When layer 16 is drawn this frame: made current and the gauges drawn
    // in it (DrawHud); then the enemy's draw.
    void Draw() override;
    // The gauges Main steps, each while it is on, on the 2-D screen of the
    // current layer: the hit-point gauge (frame, cancel line and bar), the
    // cancel gauge (frame and bar) and the weak-point marker.
    void DrawHud();

    // Hides the hit-point gauge; the arguments have no effect.
    void SetBossHpDisp(unsigned, unsigned);
    void SetHpCancelLine(float fraction);
    void SetCancelDisp(unsigned show, unsigned immediate);
    // node -1 hides; kind, pos and the last two arguments have no effect.
    void SetWeakPointDisp(unsigned show, int kind, int node, const KfVectorNNGL* pos, unsigned, unsigned);

    // x times the difficulty's boss hit-point rate.
    float PlusHP(float x) override;
    void GetCenterPos(KfVectorNNGL& out) override;
    // The boss rule: refused after mode End; after mode Dead only mode End
    // or a level of 6 or more; otherwise any level at least the pending one.
    int SetState(int state, int level) override;
    // Damage to the boss's enemy hit points (never below 0) with the hit
    // message, the kill's points of the stage and the call's points.
    void SetSpecialDamage(HitMsgParam* hit, float damage, int points) override;
    void SetUserCallBack() override {}

    // The animation bank of a gauge by the screen-aspect class: wide (class
    // 2 or 4) or the other.
    static int Bank(int wide, int other);
    // The end frame of a sprite's current bank (-1 without a scene).
    static int EndFrame(CCsPlayer* sprite);

    HudRecord m_Hud[BOSS_HUD_NUM];
    CCsPlayer* m_pWeakPointPlayer;
    CEnemyBase** m_ppOwner;
    float m_fBossHp;
    float m_fBossHpMax;
    int m_bBossHpZero;
    int m_bHpDisp;
    int m_bCancelDisp;
    int m_bWeakPointDisp;
    float m_fCancelLine;
    float m_fHpDispValue;
    float m_fHpDispFloor;
    int m_bHpDispEase;

private:
    void _hpGauge();
    void _cancelGauge();
    void _weakPoint();
    // Sprite i belongs to a gauge that is on (Main steps it); never the spare.
    bool _stepped(int i) const;
    // Sets bank and frame, optionally the loop, and evaluates.
    static void _set(CCsPlayer& p, int bank, float frame, int loop = -1, bool eval = true);
    static bool _atEnd(CCsPlayer& p, int bank);
    CCsPlayer& _sprite(int i) { return m_Hud[i].player; }
};
