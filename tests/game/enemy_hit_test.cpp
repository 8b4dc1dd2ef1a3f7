// An enemy hit by a shot (blood slots, hit sounds, the script's wait
// countdown) and the damage road (hit points, the per-hit message, the kill
// reported once, the points).
#include <gtest/gtest.h>

#include "game/app/evt_mgr.h"
#include "game/enemies/enemy_hit.h"
#include "game/io/gun_mgr.h"
#include "game/render/blood_effect.h"
#include "tests/game/enemy_mgr_fixture.h"

namespace {

using namespace enemymgrtest;

// Runs the generator's recurrence n times; the 64-bit product wraps, which is well defined for
// unsigned. The result is the seed expected after exactly n draws, so comparing seeds counts
// draws: step(777, 1) is 777 * 6364136223846793005 + 1 modulo 2^64, and an untouched seed means no
// draw at all.
uint64_t step(uint64_t seed, int n) {
    for (int i = 0; i < n; i++) {
        seed = seed * 6364136223846793005ULL + 1;
    }
    return seed;
}

class EnemyHitTest : public EnemyMgrTest {
protected:
    // The base set-up has to come first, since it makes the manager that zako() uses. The event
    // manager is put under root_, which the base tear-down deletes, so this class needs no
    // tear-down of its own.
    void SetUp() override {
        EnemyMgrTest::SetUp();
        evt_ = new_EvtMgr(root_);
        ASSERT_EQ(pEvtMgr, evt_);
        ASSERT_NE(evt_->run, nullptr);
        enemy_ = zako(1, pt(0, 0, -40));
        // Seeded last, so that draws made during set-up cannot shift the values the tests compare
        // with.
        _zelk_random_seed_int = 777;
    }
    // A shot of player 1 on part 3 with sound kind 1 at (1, 2, -40).
    static HitMsgParam shot() {
        HitMsgParam h = {};
        h.player = 1;
        h.dir[2] = -1.0f;
        h.part = 3;
        h.hitClass = 1;
        h.pos[0] = 1.0f;
        h.pos[1] = 2.0f;
        h.pos[2] = -40.0f;
        return h;
    }
    // Counts slots that are not null without looking at what they point to, so a marker that is no
    // real effect counts too.
    int bloodCount() const {
        int n = 0;
        for (CBloodEffect* b : mgr_->m_pBloodEffect) {
            n += b ? 1 : 0;
        }
        return n;
    }
    CPlayer* player(int i) { return players_->players[i]; }
    int score(int i) { return player(i)->score[player(i)->ScoreSlot()]; }
    int hits(int i) { return player(i)->hits[player(i)->ScoreSlot()]; }

    CEvtMgr* evt_ = nullptr;
    ZakoEnemy* enemy_ = nullptr;
};

TEST_F(EnemyHitTest, HitSoundTableHasNoSoundInRowZeroAndSoundZeroElsewhere) {
    for (int k = 0; k < ENEMY_HIT_SOUND_KINDS; k++) {
        for (int c = 0; c < ENEMY_HIT_SOUND_COLUMNS; c++) {
            // The table is flat with three columns to a row: kind 2, column 1 is entry 7. A -1
            // means no sound, while 0 is a real sound id.
            EXPECT_EQ(g_HitSndTbl[k * 3 + c], k == 0 ? -1 : 0) << k << "," << c;
        }
    }
}

TEST_F(EnemyHitTest, AHitMakesBloodInTheFirstFreeSlotAndOneSoundAndCancelsTheScriptCountdown) {
    evt_->run->countdown = 40.0f;
    // Any non-null pointer makes the slot taken. This one points at the slot itself and must never
    // be used as an effect, so it is removed right after the hit.
    mgr_->m_pBloodEffect[0] = reinterpret_cast<CBloodEffect*>(&mgr_->m_pBloodEffect[0]);  // taken
    HitMsgParam h = shot();
    enemy_->ColliHitMsg(&h);
    mgr_->m_pBloodEffect[0] = nullptr;
    EXPECT_EQ(evt_->run->countdown, EVT_TIMER_IDLE);
    CBloodEffect* blood = mgr_->m_pBloodEffect[1];
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->GetParent(), mgr_);
    // The effect keeps the address of its slot in the manager's array, so the slot it was given
    // can be told from the effect alone.
    EXPECT_EQ(blood->slot, &mgr_->m_pBloodEffect[1]);
    // The log holds sound ids, so this is one sound with id 0, not an empty log.
    EXPECT_EQ(sounds_.plays, std::vector<int>{0});
    EXPECT_EQ(_zelk_random_seed_int, step(777, 1));
    EXPECT_EQ(enemy_->m_fHp, enemy_->m_fHpMax) << "a hit takes no hit points";
}

TEST_F(EnemyHitTest, IgnoredAndPartlessHits) {
    // Word 0 other than 0: nothing at all.
    evt_->run->countdown = 40.0f;
    HitMsgParam h = shot();
    h.kind = 1;
    enemy_->ColliHitMsg(&h);
    EXPECT_EQ(evt_->run->countdown, 40.0f);
    EXPECT_EQ(bloodCount(), 0);
    EXPECT_TRUE(sounds_.plays.empty());
    // An unchanged seed shows that the hit was dropped before the random draw.
    EXPECT_EQ(_zelk_random_seed_int, 777u);

    // Part -1: the countdown is cancelled, nothing else.
    h = shot();
    // The fresh shot has kind 0 again, so only the part differs. The countdown goes idle although
    // the rest is skipped, so the cancel does not depend on a valid part.
    h.part = -1;
    enemy_->ColliHitMsg(&h);
    EXPECT_EQ(evt_->run->countdown, EVT_TIMER_IDLE);
    EXPECT_EQ(bloodCount(), 0);
    EXPECT_TRUE(sounds_.plays.empty());
    EXPECT_EQ(_zelk_random_seed_int, 777u);
}

TEST_F(EnemyHitTest, SoundKindsAndBloodSwitches) {
    struct Case {
        int kind;
        int noBlood;
        bool sound;
        int blood;
    };
    // Kinds 1 and 6 sound, while 0, 7 and -3 on either side of them are silent but still bleed.
    // The last row sets noPosition, which drops the blood and keeps the sound.
    const Case cases[] = {
        {0, 0, false, 1}, {7, 0, false, 1}, {1, 0, true, 1}, {6, 0, true, 1}, {-3, 0, false, 1}, {3, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " no blood " << c.noBlood);
        // The same enemy serves all rows, so blood, sounds and seed are put back before each one;
        // otherwise the counts would add up.
        EnemyMgr_KillBloodEffect();
        cleanUp();
        sounds_.plays.clear();
        _zelk_random_seed_int = 5;
        HitMsgParam h = shot();
        h.hitClass = c.kind;
        h.noPosition = c.noBlood;
        enemy_->ColliHitMsg(&h);
        EXPECT_EQ(_zelk_random_seed_int, step(5, 1)) << "one draw whatever the kind";
        EXPECT_EQ(sounds_.plays, c.sound ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(bloodCount(), c.blood);
    }
}

// A kind that asks for no blood on part 5.
class NoBloodPart : public ZakoEnemy {
public:
    using ZakoEnemy::ZakoEnemy;
    int GetBloodLevel(int part) override { return part == 5 ? 0 : 2; }
};

TEST_F(EnemyHitTest, BloodLevelZeroOrNoManagerDropsOnlyTheBlood) {
    SEnemyCreateParam p = enemyRecord(2, pt(0, 0, -30));
    // This enemy is a child of the manager but is not entered in m_pEnemy, so the test ends it
    // itself with Kill().
    NoBloodPart* e = new NoBloodPart(mgr_, &p);
    HitMsgParam h = shot();
    h.part = 5;
    e->ColliHitMsg(&h);
    EXPECT_EQ(bloodCount(), 0);
    EXPECT_EQ(sounds_.plays.size(), 1u);
    // Part 4 has blood level 2. The total of 1 after both hits comes from this one alone.
    h.part = 4;
    e->ColliHitMsg(&h);
    EXPECT_EQ(bloodCount(), 1);
    e->Kill();
}

TEST_F(EnemyHitTest, ThirtyLiveBloodEffectsLeaveTheNextHitWithoutOneUntilASlotIsFreed) {
    HitMsgParam h = shot();
    for (int i = 0; i < ENEMY_MGR_BLOOD_NUM; i++) {
        enemy_->ColliHitMsg(&h);
    }
    EXPECT_EQ(bloodCount(), 30);
    // Index 7 lies in the middle of a full array, so refilling it shows that the search goes back
    // to a freed slot instead of carrying on from the last one used.
    CBloodEffect* seventh = mgr_->m_pBloodEffect[7];
    enemy_->ColliHitMsg(&h);
    EXPECT_EQ(bloodCount(), 30);
    EXPECT_EQ(sounds_.plays.size(), 31u) << "the sound still plays";

    seventh->Kill();
    cleanUp();
    EXPECT_EQ(mgr_->m_pBloodEffect[7], nullptr) << "an ended effect frees its slot";
    enemy_->ColliHitMsg(&h);
    ASSERT_NE(mgr_->m_pBloodEffect[7], nullptr);
    EXPECT_EQ(mgr_->m_pBloodEffect[7]->slot, &mgr_->m_pBloodEffect[7]);

    // Answers 1 when there was blood to kill and 0 when there was none. The slots are empty at
    // once, before cleanUp() deletes the tasks.
    EXPECT_EQ(EnemyMgr_KillBloodEffect(), 1);
    EXPECT_EQ(bloodCount(), 0);
    EXPECT_EQ(EnemyMgr_KillBloodEffect(), 0);
    cleanUp();
}

TEST_F(EnemyHitTest, DamageEndsAtZeroReportsTheKillOnceAndThenThePoints) {
    enemy_->accept = {ENEMY_MODE_DEAD};
    ASSERT_EQ(enemy_->m_fHp, 250.0f);
    const int score0 = score(1), hits0 = hits(1);
    HitMsgParam h = shot();
    // 250 - 300 would be -50, but the hit points stop at 0. The shooter gets 100 for the kill plus
    // the call's 50, and one hit.
    enemy_->SetSpecialDamage(&h, 300.0f, 50);
    EXPECT_EQ(enemy_->m_fHp, 0.0f);
    EXPECT_EQ(score(1), score0 + 100 + 50);
    EXPECT_EQ(hits(1), hits0 + 1);
    EXPECT_EQ(enemy_->entered, std::vector<int>{ENEMY_MODE_DEAD});
    EXPECT_EQ(score(0), 0) << "only the shooting player";

    // Dead: hits and the call's points still count, the kill never again.
    enemy_->SetSpecialDamage(&h, 10.0f, 7);
    // 157 is 100 + 50 + 7: the second call adds its own 7 and no second 100.
    EXPECT_EQ(score(1), score0 + 157);
    EXPECT_EQ(hits(1), hits0 + 2);
    EXPECT_EQ(enemy_->entered.size(), 1u);
    // The two damage calls played nothing, so the single sound in the log comes from this hit.
    enemy_->ColliHitMsg(&h);
    EXPECT_EQ(sounds_.plays.size(), 1u) << "a dead enemy still sounds";
}

TEST_F(EnemyHitTest, KillPointsHitMessagesAndDisabledDamageByTable) {
    struct Case {
        float hpMax, hp, damage;
        int part, points, enable;
        int scoreGain, hitGain;
        float hpAfter;
    };
    // A maximum of 1 hit point pays 10 for the kill, where 250 pays 100. In the second row 100 -
    // 40 leaves 60, so just the call's 5 points count. Part -2 loses the hit count but still pays
    // for the kill.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 3, 0, 1, 10, 1, 0.0f},      // small enemy: 10
        {250.0f, 100.0f, 40.0f, 3, 5, 1, 5, 1, 60.0f}, // no kill
        {250.0f, 10.0f, 20.0f, -2, 0, 1, 100, 0, 0.0f},  // part -2: no per-hit message
        {250.0f, 10.0f, 20.0f, 3, 9, 0, 0, 0, 10.0f},  // damage disabled: nothing at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hp " << c.hp << "/" << c.hpMax << " part " << c.part);
        // One enemy is reused and revived by writing its hit points. Its accept set stays empty,
        // so a request for the dead mode is answered 0, yet the kill points are still paid.
        enemy_->m_fHpMax = c.hpMax;
        enemy_->m_fHp = c.hp;
        enemy_->m_bDamageEnable = c.enable;
        const int score0 = score(1), hits0 = hits(1);
        HitMsgParam h = shot();
        h.part = c.part;
        enemy_->SetSpecialDamage(&h, c.damage, c.points);
        EXPECT_EQ(enemy_->m_fHp, c.hpAfter);
        EXPECT_EQ(score(1) - score0, c.scoreGain);
        EXPECT_EQ(hits(1) - hits0, c.hitGain);
    }
    // SetDamage is one point of damage and no points; PlusHP answers its argument.
    enemy_->m_bDamageEnable = 1;
    enemy_->m_fHp = 5.0f;
    HitMsgParam h = shot();
    // The 99 has no effect on the result: 5 falls to 4.
    enemy_->SetDamage(&h, 99.0f);
    EXPECT_EQ(enemy_->m_fHp, 4.0f);
    EXPECT_EQ(enemy_->PlusHP(3.5f), 3.5f);
}

TEST_F(EnemyHitTest, WithoutPlayerManagerHitPointsStillFallAndTheEnemyStillDies) {
    // Points and hit counts live in the players, so with their manager gone only the enemy's side
    // can be checked. 250 - 1000 still stops at 0.
    delete players_;
    players_ = nullptr;
    enemy_->accept = {ENEMY_MODE_DEAD};
    HitMsgParam h = shot();
    h.part = -1;
    enemy_->SetSpecialDamage(&h, 1000.0f, 3);
    EXPECT_EQ(enemy_->m_fHp, 0.0f);
    EXPECT_EQ(enemy_->entered, std::vector<int>{ENEMY_MODE_DEAD});
}

}  // namespace
