/*
 * Runs a boss's on-screen gauges and its share of damage and state handling. The constructor loads
 * one scene and player per HUD sprite and scales the hit points by difficulty; after that, Main
 * moves the displayed value toward the real one and steps the animations, and Draw shows them. The
 * Set...Disp methods mostly just select an animation bank, and the step methods called from Main
 * notice when that bank has ended and move on to the next one or clear the display flag. That flag
 * gates both stepping and drawing, so a gauge being hidden stays visible until its hide animation
 * has finished.
 */
#include "game/enemies/boss_base.h"

#include "game/app/config_mgr.h"
#include "game/app/difficulty.h"
#include "game/app/game_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"

// Score for the kill, indexed by the game manager's stage; index 5 pays 2500.
const int32_t g_PtsTbl[BOSS_STAGE_NUM] = {1500, 1500, 1500, 1500, 1500, 2500};

namespace {

// Scene entry of bank 64 and draw priority of each sprite.
const int kSceneEntry[BOSS_HUD_NUM] = {4, 3, 2, 1, 0, 7, 6};
const int kPriority[BOSS_HUD_NUM] = {5000, 4998, 4996, 4994, 4992, 5000, 5000};

enum : int {
    PART_NONE = -1,
    PART_NO_MESSAGE = -2,
    MESSAGE_SCORE = 0,
    MESSAGE_COUNTER = 8,
    MESSAGE_HIT = 9,
    BOSS_LAYER = 16,
};

void _send(int player, int type, int value) {
    if (pPlayerMgr) {
        pPlayerMgr->SendMessage(player, type, value, 0);
    }
}

// Every gauge bank has a value for the wide classes 2 and 4 and one for the rest.
bool _wide() {
    // Without a config manager the class is -1, which selects the banks for the rest.
    const int c = pConfigMgr ? pConfigMgr->aspectClass : -1;
    return c == 2 || c == 4;
}

// Hold, appear and hide banks shared by the frames, bars and the cancel gauge.
int _hold() { return CBossBase::Bank(0, 3); }
int _appear() { return CBossBase::Bank(1, 4); }
int _hide() { return CBossBase::Bank(2, 5); }

}  // namespace

int CBossBase::Bank(int wide, int other) { return _wide() ? wide : other; }

int CBossBase::EndFrame(CCsPlayer* sprite) { return CsGetEndFrame(sprite); }

// Selects the bank before the frame, since the frame belongs to that bank. A negative loop keeps
// the player's current loop setting, and eval applies the pose to the scene at once.
void CBossBase::_set(CCsPlayer& p, int bank, float frame, int loop, bool eval) {
    p.SetAnimBankNo(bank);
    if (loop >= 0) {
        p.SetLoop(loop != 0);
    }
    p.SetFrame(frame);
    if (eval) {
        p.CalcScene(false);
    }
}

// The bank test matters because a frame number alone could also match while another animation is
// playing.
bool CBossBase::_atEnd(CCsPlayer& p, int bank) {
    return p.GetAnimBankNo() == bank && p.GetFrame() >= float(EndFrame(&p));
}

CBossBase::CBossBase(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** owner)
    : CEnemyBase(parent, param),
      m_pWeakPointPlayer(nullptr),
      m_ppOwner(owner),
      m_fBossHp(0.0f),
      m_fBossHpMax(1.0f),
      m_bBossHpZero(0),
      m_bHpDisp(1),
      m_bCancelDisp(1),
      m_bWeakPointDisp(0),
      m_fCancelLine(1.0f),
      m_fHpDispValue(0.0f),
      m_fHpDispFloor(0.0f),
      m_bHpDispEase(1) {
    CCsTextureCrops* crops = pPlayerMgr ? pPlayerMgr->csCrops : nullptr;
    for (int i = 0; i < BOSS_HUD_NUM; i++) {
        m_Hud[i].scene = CsNewScene(BOSS_HUD_BANK, kSceneEntry[i]);
        m_Hud[i].player.Initialize(crops, m_Hud[i].scene, 0, 1.0f, kPriority[i]);
    }
    _set(_sprite(BOSS_HUD_HP_FRAME), _appear(), 0.0f);
    CCsPlayer& line = _sprite(BOSS_HUD_CANCEL_LINE);
    // The end frame depends on the current bank and is worked out before _set runs, so the bank
    // has to be selected beforehand.
    line.SetAnimBankNo(Bank(0, 4));
    _set(line, Bank(0, 4), float(EndFrame(&line)) * m_fCancelLine);
    _set(line, Bank(2, 6), 0.0f);
    for (int i : {BOSS_HUD_HP_BAR, BOSS_HUD_CANCEL_FRAME, BOSS_HUD_CANCEL_BAR}) {
        _set(_sprite(i), _appear(), 0.0f);
    }
    // The rate is applied before the current and displayed values are copied, so the gauge starts
    // full at the scaled maximum.
    const float rate = Difficulty_GetBossHPRate();
    m_fHpMax = m_fHpMax * rate;
    m_fHp = m_fHpMax;
    m_fHpDispValue = m_fHpMax;
}

CBossBase::~CBossBase() {
    // The owner's pointer is cleared only if it still refers to this boss, so a replacement stored
    // there survives.
    if (m_ppOwner && *m_ppOwner == this) {
        *m_ppOwner = nullptr;
    }
    for (HudRecord& r : m_Hud) {
        // The player lets go of its scene before the scene is deleted, so it is not left holding a
        // dangling pointer.
        r.player.SetScene(nullptr);
        r.player.scene = nullptr;
        delete r.scene;
        r.scene = nullptr;
    }
}

void CBossBase::Main() {
    CEnemyBase::Main();
    if (m_bHpDispEase) {
        if (m_fHpDispValue != m_fHp) {
            // The shown value drops by a fixed share of the maximum per call, stopping at the
            // floor or the real hit points, whichever is higher. With a floor of 300 and 100 hit
            // points left, it rests at 300. If the real value rises above the shown one, the
            // display jumps up to it.
            float v = m_fHpDispValue - m_fHpMax * BOSS_HP_DISP_FALL;
            v = v > m_fHpDispFloor ? v : m_fHpDispFloor;
            m_fHpDispValue = v > m_fHp ? v : m_fHp;
        }
    } else {
        m_fHpDispValue = m_fHp;
    }
    if (_stepped(BOSS_HUD_HP_FRAME)) {
        _hpGauge();
    }
    if (_stepped(BOSS_HUD_CANCEL_FRAME)) {
        _cancelGauge();
    }
    if (_stepped(BOSS_HUD_WEAK_POINT)) {
        _weakPoint();
    }
}

void CBossBase::_hpGauge() {
    CCsPlayer& frame = _sprite(BOSS_HUD_HP_FRAME);
    // End checks come before the step, so a last frame reached in one call is acted on in the
    // next.
    if (_atEnd(frame, _appear())) {
        frame.SetAnimBankNo(_hold());
        frame.SetLoop(true);
    }
    if (_atEnd(frame, _hide())) {
        m_bHpDisp = 0;
    }
    CsStep(&frame);

    CCsPlayer& line = _sprite(BOSS_HUD_CANCEL_LINE);
    // Once its first animation ends, the line is posed again at the cancel fraction and then loops
    // in its resting bank.
    if (_atEnd(line, Bank(2, 6))) {
        line.SetAnimBankNo(Bank(0, 4));
        _set(line, Bank(0, 4), float(EndFrame(&line)) * m_fCancelLine);
        line.SetAnimBankNo(Bank(1, 5));
        line.SetLoop(true);
    }
    CsStep(&line);

    CCsPlayer& bar = _sprite(BOSS_HUD_HP_BAR);
    if (_atEnd(bar, _appear())) {
        bar.SetAnimBankNo(_hold());
    }
    if (bar.GetAnimBankNo() == _hold()) {
        // In the hold bank the frame stands for lost health, not time: frame 0 is full and the end
        // frame is empty. With 750 of 1000 shown and an end frame of 60, t is 0.25 and the frame
        // is 15. A zero maximum counts as empty.
        const float t = m_fHpMax != 0.0f ? 1.0f - m_fHpDispValue / m_fHpMax : 1.0f;
        bar.SetFrame(t * float(EndFrame(&bar)));
    } else {
        bar.NextFrameSkip(1.0f);
    }
    bar.CalcScene(false);
}

void CBossBase::_cancelGauge() {
    CCsPlayer& frame = _sprite(BOSS_HUD_CANCEL_FRAME);
    if (_atEnd(frame, _appear())) {
        frame.SetAnimBankNo(_hold());
        frame.SetLoop(true);
    }
    if (_atEnd(frame, _hide())) {
        m_bCancelDisp = 0;
    }
    CsStep(&frame);

    CCsPlayer& bar = _sprite(BOSS_HUD_CANCEL_BAR);
    if (_atEnd(bar, _appear())) {
        bar.SetAnimBankNo(_hold());
    }
    if (bar.GetAnimBankNo() == _hold()) {
        // The division relies on _stepped, which lets Main call this only while the maximum is
        // above zero.
        float t = 1.0f - m_fBossHp / m_fBossHpMax;
        // While any area hit points remain, the bar is held at the limit, so it looks empty only
        // when they are really gone.
        if (m_fBossHp > 0.0f && t > BOSS_CANCEL_BAR_LIMIT && t < 1.0f) {
            t = BOSS_CANCEL_BAR_LIMIT;
        }
        bar.SetFrame(t * float(EndFrame(&bar)));
    } else {
        bar.NextFrameSkip(1.0f);
    }
    bar.CalcScene(false);
}

void CBossBase::_weakPoint() {
    CCsPlayer* marker = m_pWeakPointPlayer;
    // The marker pointer stays null until SetWeakPointDisp has been called once.
    if (marker == nullptr) {
        return;
    }
    CsStep(marker);
    // The marker's banks run in another order than the gauges': the first pair appears, the second
    // loops and the third hides.
    if (_atEnd(*marker, Bank(0, 3))) {
        _set(*marker, Bank(1, 4), 0.0f, 1);
    }
    if (_atEnd(*marker, Bank(2, 5))) {
        m_bWeakPointDisp = 0;
    }
}

void CBossBase::Draw() {
    // A disabled layer skips only the HUD; the base class still draws.
    if (g_EnvMgr && g_EnvMgr->IsEnableRender(BOSS_LAYER)) {
        g_EnvMgr->SetEnv(BOSS_LAYER);
        DrawHud();
    }
    CEnemyBase::Draw();
}

// Decides for both Main and DrawHud whether a sprite is live, so the parts of one gauge start and
// stop together.
bool CBossBase::_stepped(int i) const {
    switch (i) {
    case BOSS_HUD_HP_FRAME:
    case BOSS_HUD_CANCEL_LINE:
    case BOSS_HUD_HP_BAR:
        return m_bHpDisp != 0;
    case BOSS_HUD_CANCEL_FRAME:
    case BOSS_HUD_CANCEL_BAR:
        return m_bCancelDisp && m_fBossHpMax > 0.0f;
    case BOSS_HUD_WEAK_POINT:
        return m_bWeakPointDisp != 0;
    default:
        return false;
    }
}

void CBossBase::DrawHud() {
    // Their priorities set their depths, which decide what lies over what.
    for (int i = 0; i < BOSS_HUD_NUM; i++) {
        if (_stepped(i) && m_Hud[i].scene) {
            CsDraw(&m_Hud[i].player, nullptr);
        }
    }
}

// Starts hiding the hit point gauge; m_bHpDisp stays set until _hpGauge sees the frame's hide bank
// end.
void CBossBase::SetBossHpDisp(unsigned, unsigned) {
    CCsPlayer& bar = _sprite(BOSS_HUD_HP_BAR);
    bar.SetAnimBankNo(_hold());
    const float t = m_fHpMax != 0.0f ? 1.0f - m_fHpDispValue / m_fHpMax : 1.0f;
    // Evaluates the bar at its current fill before switching banks, so that the hide animation
    // starts from that pose.
    _set(bar, _hold(), t * float(EndFrame(&bar)));
    _set(_sprite(BOSS_HUD_HP_FRAME), _hide(), 0.0f, 0);
    _set(_sprite(BOSS_HUD_CANCEL_LINE), Bank(3, 7), 0.0f, 0);
    _set(bar, _hide(), 0.0f);
}

// Moves the line to a fraction of its position bank, then restores the bank and frame that were
// playing, so its animation carries on undisturbed. With an end frame of 60, 0.5 poses it at frame
// 30.
void CBossBase::SetHpCancelLine(float fraction) {
    m_fCancelLine = fraction;
    CCsPlayer& line = _sprite(BOSS_HUD_CANCEL_LINE);
    const int bank = line.GetAnimBankNo();
    const float frame = line.GetFrame();
    line.SetAnimBankNo(Bank(0, 4));
    _set(line, Bank(0, 4), float(EndFrame(&line)) * fraction);
    _set(line, bank, frame);
}

void CBossBase::SetCancelDisp(unsigned show, unsigned immediate) {
    CCsPlayer& frame = _sprite(BOSS_HUD_CANCEL_FRAME);
    CCsPlayer& bar = _sprite(BOSS_HUD_CANCEL_BAR);
    // The immediate path skips the appear and hide animations: it sets the flag directly and, when
    // showing, goes straight to the hold banks.
    if (immediate) {
        m_bCancelDisp = int(show);
        if (show) {
            frame.SetAnimBankNo(_hold());
            frame.SetLoop(true);
            bar.SetAnimBankNo(_hold());
        }
    } else if (show) {
        m_bCancelDisp = 1;
        _set(frame, _appear(), 0.0f, 0);
        // Poses the bar full before its appear animation begins.
        _set(bar, _hold(), 0.0f);
        _set(bar, _appear(), 0.0f);
    } else {
        // The flag is left set here, because _cancelGauge must keep stepping the frame to its end
        // before clearing it.
        _set(frame, _hide(), 0.0f, 0);
        _set(bar, _hide(), 0.0f);
    }
}

void CBossBase::SetWeakPointDisp(unsigned show, int, int node, const KfVectorNNGL*, unsigned, unsigned) {
    m_pWeakPointPlayer = &_sprite(BOSS_HUD_WEAK_POINT);
    // A node of -1 counts as a request to hide. Hiding leaves the flag alone, so a marker already
    // off stays off.
    if (show && node != -1) {
        m_bWeakPointDisp = int(show);
        _set(*m_pWeakPointPlayer, Bank(0, 3), 0.0f, 0);
    } else {
        _set(*m_pWeakPointPlayer, Bank(2, 5), 0.0f, 0, false);
    }
}

// Scales an amount by the same rate as the maximum, keeping added hit points in proportion.
float CBossBase::PlusHP(float x) { return x * Difficulty_GetBossHPRate(); }

void CBossBase::GetCenterPos(KfVectorNNGL& out) { CEnemyBase::GetCenterPos(out); }

// Records a requested state and returns 1, or returns 0 if it is refused. Nothing is accepted once
// the previous mode is the end mode. After death, a request needs at least the boss manager's
// level unless the current mode is already the end mode. Otherwise a level equal to the current
// one is enough to replace the pending state.
int CBossBase::SetState(int state, int level) {
    if (m_iPrevMode == ENEMY_MODE_END) {
        return 0;
    }
    if (m_iPrevMode == ENEMY_MODE_DEAD) {
        if (m_iMode != ENEMY_MODE_END && level < STATE_LEVEL_MGR_BOSS) {
            return 0;
        }
    } else if (level < m_iStateLevel) {
        return 0;
    }
    m_iNextState = state;
    m_iStateLevel = level;
    return 1;
}

// The boss AI keeps the area hit points in m_fBossHp and never calls this;
// here the damage does come off the enemy hit points, so a boss made without
// that AI can be killed and scored like any enemy.
void CBossBase::SetSpecialDamage(HitMsgParam* hit, float damage, int points) {
    if (hit == nullptr || !m_bDamageEnable) {
        return;
    }
    const float old = m_fHp;
    // Hit points stop at zero: 30 left and 50 damage gives 0, not -20.
    m_fHp = m_fHp - damage > 0.0f ? m_fHp - damage : 0.0f;
    const int player = hit->player;
    if (hit->part != PART_NONE && hit->part != PART_NO_MESSAGE) {
        _send(player, MESSAGE_HIT, 0);
    }
    // Testing the old value makes the kill count once; later hits on a boss at zero still send
    // their own points below.
    if (m_fHp <= 0.0f && old > 0.0f) {
        const int stage = pGameMgr ? pGameMgr->stage : 0;
        if (stage >= 0 && stage < BOSS_STAGE_NUM) {
            _send(player, MESSAGE_SCORE, g_PtsTbl[stage]);
        }
        Change_DeadMode();
        // A killing hit without a part sends the counter message, whereas PART_NO_MESSAGE sends
        // neither that nor the hit message.
        if (hit->part == PART_NONE) {
            _send(player, MESSAGE_COUNTER, 0);
        }
    }
    _send(player, MESSAGE_SCORE, points);
}
