/*
 * Feedback and damage for a hit are two independent entry points that read the same HitMsgParam.
 * ColliHitMsg gives the blood and the sound and leaves the hit points alone, while
 * SetSpecialDamage lowers m_fHp and reports to the player manager. Neither calls the other, so a
 * shot that should both bleed and hurt needs both calls.
 */
#include <cmath>

#include "game/app/evt_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_hit.h"
#include "game/enemies/enemy_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/blood_effect.h"

// A shot's hit on an enemy (blood and a hit sound) and the separate road of
// damage: hit points, the per-hit message, the kill and the points.

const int32_t g_HitSndTbl[ENEMY_HIT_SOUND_KINDS * ENEMY_HIT_SOUND_COLUMNS] = {
    -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

enum : int {
    PART_NONE = -1,
    PART_NO_MESSAGE = -2,
    MESSAGE_SCORE = 0,
    MESSAGE_COUNTER = 8,
    MESSAGE_HIT = 9,
    KILL_POINTS = 100,
    KILL_POINTS_SMALL = 10,
};

void _sePlay(int id, float volume) {
    const EnemyMgrIoLinks& io = EnemyMgrIoLinksGet();
    if (io.sePlay) {
        io.sePlay(id, volume);
    } else {
        SoundMgr_SePlay(id, volume);
    }
}

void _send(int player, int type, int value) {
    if (pPlayerMgr) {
        pPlayerMgr->SendMessage(player, type, value, 0);
    }
}

}  // namespace

void CEnemyBase::ColliHitMsg(HitMsgParam* hit) {
    if (hit == nullptr || hit->kind != 0) {
        return;
    }
    // The countdown is reset before the part test, so a hit on no part still counts as activity
    // for the event timer.
    if (pEvtMgr && pEvtMgr->run) {
        pEvtMgr->run->countdown = EVT_TIMER_IDLE;
    }
    if (hit->part == PART_NONE) {
        return;
    }
    const int level = GetBloodLevel(hit->part);
    if (level != 0 && hit->noPosition == 0 && pEnemyMgr) {
        CBloodEffect** slot = pEnemyMgr->FreeBloodSlot();
        if (slot) {
            KfVectorNNGL pos = KfVectorPoint(hit->pos[0], hit->pos[1], hit->pos[2]);
            KfVectorNNGL dir = KfVectorPoint(hit->dir[0], hit->dir[1], hit->dir[2]);
            *slot = new CBloodEffect(pEnemyMgr, slot, level, &pos, &dir, 1.0f);
        }
    }
    // The draw comes before the class test, so each hit that gets this far moves the shared random
    // sequence on by one, sound or no sound.
    const uint32_t r = EnemyMgr_RandomDraw();
    const int k = hit->hitClass;
    if (k >= 1 && k < ENEMY_HIT_SOUND_KINDS) {
        // The table is flat with one row per class: class 2 with r % 3 == 1 reads entry 2 * 3 + 1
        // = 7. A negative id means silence.
        const int id = g_HitSndTbl[k * ENEMY_HIT_SOUND_COLUMNS + int(r % ENEMY_HIT_SOUND_COLUMNS)];
        if (id >= 0) {
            _sePlay(id, 1.0f);
        }
    }
}

// The float argument is ignored: ordinary damage is a fixed 1 hit point with no extra points.
void CEnemyBase::SetDamage(HitMsgParam* hit, float) { SetSpecialDamage(hit, 1.0f, 0); }

void CEnemyBase::SetSpecialDamage(HitMsgParam* hit, float damage, int points) {
    if (hit == nullptr || !m_bDamageEnable) {
        return;
    }
    const float old = m_fHp;
    m_fHp = m_fHp - damage > 0.0f ? m_fHp - damage : 0.0f;
    const int player = hit->player;
    if (hit->part != PART_NONE && hit->part != PART_NO_MESSAGE) {
        _send(player, MESSAGE_HIT, 0);
    }
    // Testing the old value as well makes the kill happen once. With 1 hit point and damage 1 the
    // first hit goes from 1 to 0 and kills, and a second hit starts at 0 and skips this block.
    if (m_fHp <= 0.0f && old > 0.0f) {
        _send(player, MESSAGE_SCORE, m_fHpMax > 1.0f ? KILL_POINTS : KILL_POINTS_SMALL);
        Change_DeadMode();
        if (hit->part == PART_NONE) {
            _send(player, MESSAGE_COUNTER, 0);
        }
    }
    // Sent on each accepted hit, even when points is 0, and after the kill points if there were
    // any.
    _send(player, MESSAGE_SCORE, points);
}
