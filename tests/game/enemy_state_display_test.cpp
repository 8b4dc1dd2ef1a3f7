/*
 * Drives an enemy through two machines, the mode that SetMode changes at once and the state that
 * SetState merely requests, and checks when each accepts or refuses. A mode change asks an entry
 * of the mode table, and the test enemy's accept list decides the answer. A state request waits
 * with its level until a frame has run the old state's Exec; Exit and Init then follow in that
 * same frame. The two meet where a mode limits state requests, and where the ending mode removes
 * the enemy after enough frames in one state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enemies/enemy_base.h"
#include "tests/game/enemy_fixture.h"

namespace {

using namespace enemytest;
using Calls = std::vector<std::string>;

class EnemyStateTest : public EnemyTestBase {
protected:
    // The links' lambda captures nothing, so the flag needs static storage to be reachable from
    // it. It outlives a test, and writing it changes the lambda's answer without installing the
    // links again.
    static int& shutterMove() {
        static int flag = 0;
        return flag;
    }
    void installShutterMove(int flag) {
        shutterMove() = flag;
        EnemyMgrLinks links = {};
        links.shutterMove = [] { return shutterMove(); };
        EnemyMgrLinks_Install(&links);
    }
};

// ---- modes

TEST_F(EnemyStateTest, RefusedModeLeavesModeAndPreviousMode) {
    TestEnemy* e = create();
    // Entry numbers the test enemy lets through: 1 belongs to WALK, so the later ATTACK is
    // refused.
    e->accept = {1};
    ASSERT_EQ(e->SetMode(ENEMY_MODE_WALK), 1);
    // A marker value: an accepted change sets the step to -1, so a surviving 4 shows that a
    // refusal does not reset it.
    e->m_iModeStep = 4;
    EXPECT_EQ(e->SetMode(ENEMY_MODE_ATTACK), 0);
    EXPECT_EQ(e->m_iMode, ENEMY_MODE_WALK);
    EXPECT_EQ(e->m_iPrevMode, ENEMY_MODE_NONE);
    EXPECT_EQ(e->m_iModeStep, 4);
    // The entry saw the new mode and the old one while it decided.
    EXPECT_EQ(e->execModeSeen, ENEMY_MODE_ATTACK);
    EXPECT_EQ(e->execPrevModeSeen, ENEMY_MODE_WALK);
}

TEST_F(EnemyStateTest, ModeNoneIsAcceptedWithoutAnEntry) {
    TestEnemy* e = create();
    e->accept = {1};
    ASSERT_EQ(e->SetMode(ENEMY_MODE_WALK), 1);
    e->m_iModeStep = 7;
    e->entered.clear();
    EXPECT_EQ(e->SetMode(ENEMY_MODE_NONE), 1);
    EXPECT_TRUE(e->entered.empty());
    EXPECT_EQ(e->m_iMode, ENEMY_MODE_NONE);
    EXPECT_EQ(e->m_iPrevMode, ENEMY_MODE_WALK);
    EXPECT_EQ(e->m_iModeStep, -1);
}

TEST_F(EnemyStateTest, SameModeAgainKeepsThePreviousMode) {
    TestEnemy* e = create();
    e->accept = {1, 6};
    ASSERT_EQ(e->SetMode(ENEMY_MODE_WALK), 1);
    ASSERT_EQ(e->SetMode(ENEMY_MODE_DAMAGE), 1);
    EXPECT_EQ(e->m_iPrevMode, ENEMY_MODE_WALK);
    e->m_iModeStep = 2;
    // The repeat still counts as an entry, with the step going from 2 to -1, but the previous mode
    // is not overwritten with DAMAGE.
    EXPECT_EQ(e->SetMode(ENEMY_MODE_DAMAGE), 1);
    EXPECT_EQ(e->m_iMode, ENEMY_MODE_DAMAGE);
    EXPECT_EQ(e->m_iPrevMode, ENEMY_MODE_WALK);
    EXPECT_EQ(e->m_iModeStep, -1);
}

TEST_F(EnemyStateTest, ModesOutsideTheTableRunTheWaitEntry) {
    TestEnemy* e = create();
    e->accept = {0};
    // Entry 0 answers for 40, yet the number is stored as given rather than turned into WAIT.
    EXPECT_EQ(e->SetMode(40), 1);
    EXPECT_EQ(e->entered, std::vector<int>{0});
    EXPECT_EQ(e->m_iMode, 40);
}

TEST_F(EnemyStateTest, BaseEntriesRefuseEveryModeAndExecAsksForWait) {
    SEnemyCreateRideParam p = record();
    CEnemyBase* e = new CEnemyBase(root_, &p);
    // ENEMY_MODE_NONE bounds the loop because it is accepted without asking an entry.
    for (int mode = 0; mode < ENEMY_MODE_NONE; mode++) {
        EXPECT_EQ(e->SetMode(mode), 0) << mode;
        EXPECT_EQ(e->m_iMode, ENEMY_MODE_NONE);
        EXPECT_EQ(e->m_iPrevMode, ENEMY_MODE_NONE);
    }
    frames(3);
    EXPECT_EQ(e->m_iMode, ENEMY_MODE_NONE) << "the base WAIT Exec's request for Wait is refused";
}

// ---- state requests

TEST_F(EnemyStateTest, RequestsOfOneFrameKeepTheHigherLevelAndTheLaterOfEqualLevels) {
    struct Case {
        int firstLevel, secondLevel;
        int want;
    };
    // Levels 4 then 1 keep state 1; 4 then 4, and 1 then 6, take state 2. The wanted state thus
    // also tells whether the second call returns 1 or 0.
    const Case cases[] = {{4, 1, 1}, {4, 4, 2}, {1, 6, 2}};
    for (const Case& c : cases) {
        TestEnemy* e = create();
        EXPECT_EQ(e->SetState(1, c.firstLevel), 1);
        EXPECT_EQ(e->SetState(2, c.secondLevel), c.want == 2 ? 1 : 0);
        EXPECT_EQ(e->m_iNextState, c.want) << c.firstLevel << " then " << c.secondLevel;
        frame();
        EXPECT_EQ(e->m_iState, c.want);
        EXPECT_EQ(e->m_iPrevState, 0);
        // The commit clears the level, so a request in the next frame does not compete with this
        // one.
        EXPECT_EQ(e->m_iStateLevel, 0);
        delete e;
    }
}

TEST_F(EnemyStateTest, DeadEnemiesTakeOnlyLevelSevenAndAbove) {
    struct Case {
        const char* what;
        int level;
        int want;
    };
    // Zero hit points and mode DEAD block alike: level 6 is refused and level 7 goes through.
    const Case cases[] = {{"hp", 4, 0}, {"hp", 6, 0}, {"hp", 7, 1}, {"mode", 4, 0}, {"mode", 6, 0}, {"mode", 7, 1}};
    for (const Case& c : cases) {
        TestEnemy* e = create();
        if (std::string(c.what) == "hp") {
            e->m_fHp = 0.0f;
        } else {
            e->accept = {14};
            ASSERT_EQ(e->SetMode(ENEMY_MODE_DEAD), 1);
        }
        EXPECT_EQ(e->SetState(3, c.level), c.want) << c.what << " " << c.level;
        EXPECT_EQ(e->m_iStateLevel, c.want ? c.level : 0);
        delete e;
    }
}

TEST_F(EnemyStateTest, PreviousModeEndRefusesEveryRequest) {
    TestEnemy* e = create();
    e->m_iPrevMode = ENEMY_MODE_END;
    for (int level : {1, 4, 6, 7, 100}) {
        EXPECT_EQ(e->SetState(2, level), 0) << level;
    }
    EXPECT_EQ(e->m_iStateLevel, 0);
}

TEST_F(EnemyStateTest, BeforeTheShutterLowLevelsWaitForTheShutterToMove) {
    struct Case {
        bool manager;
        int shutterMoves;
        int mode;
        int level;
        int want;
    };
    // The first row is the refused one: manager present, shutter still, no mode yet, level 3. Each
    // later row changes one of these conditions and is accepted.
    const Case cases[] = {
        {true, 0, ENEMY_MODE_NONE, 3, 0}, {true, 0, ENEMY_MODE_NONE, 4, 1}, {true, 1, ENEMY_MODE_NONE, 3, 1},
        {true, 0, ENEMY_MODE_WAIT, 3, 1}, {false, 0, ENEMY_MODE_NONE, 3, 1},
    };
    for (const Case& c : cases) {
        if (c.manager) {
            installShutterMove(c.shutterMoves);
        } else {
            EnemyMgrLinks_Install(nullptr);
        }
        TestEnemy* e = create(ENEMY_CREATE_BEFORE_SHUTTER);
        e->accept = {0};
        if (c.mode == ENEMY_MODE_WAIT) {
            ASSERT_EQ(e->SetMode(ENEMY_MODE_WAIT), 1);
        }
        EXPECT_EQ(e->SetState(1, c.level), c.want)
            << c.manager << " " << c.shutterMoves << " " << c.mode << " " << c.level;
        delete e;
    }
}

TEST_F(EnemyStateTest, RequestFromAnExecIsCommittedInTheSameFrame) {
    TestEnemy* e = create();
    frame();
    e->calls.clear();
    e->requestInExec = ST1BOSS_AREA01;
    frame();
    // The request is picked up once Exec returns. The new state's first Exec comes a frame later,
    // which is why the time is 0 here and 1 after the next frame.
    EXPECT_EQ(e->calls, (Calls{"Exec 0", "Exit 0", "Init 2"}));
    EXPECT_EQ(e->m_iState, ST1BOSS_AREA01);
    EXPECT_EQ(e->m_iPrevState, ST1BOSS_WAIT);
    EXPECT_EQ(e->m_fStateTime, 0.0f);
    e->calls.clear();
    frame();
    EXPECT_EQ(e->calls, (Calls{"Exec 2"}));
    EXPECT_EQ(e->m_fStateTime, 1.0f);
}

TEST_F(EnemyStateTest, RequestFromAnotherTaskSeesOneMoreExecOfTheOldState) {
    TestEnemy* e = create();
    frame();
    e->calls.clear();
    ASSERT_EQ(e->SetState(ST1BOSS_PRESTART, STATE_LEVEL_MGR_BOSS), 1);
    EXPECT_EQ(e->m_iState, ST1BOSS_WAIT);
    frame();
    EXPECT_EQ(e->calls, (Calls{"Exec 0", "Exit 0", "Init 1"}));
    EXPECT_EQ(e->m_iState, ST1BOSS_PRESTART);
    e->calls.clear();
    frame();
    EXPECT_EQ(e->calls, (Calls{"Exec 1"}));
}

TEST_F(EnemyStateTest, RequestOfTheCurrentStateRestartsItButKeepsThePreviousState) {
    TestEnemy* e = create();
    ASSERT_EQ(e->SetState(ST1BOSS_PRESTART, 4), 1);
    frame();
    frames(3);
    // The committing frame leaves the time at 0 and the three frames after it add 1 each.
    EXPECT_EQ(e->m_fStateTime, 3.0f);
    e->calls.clear();
    ASSERT_EQ(e->SetState(ST1BOSS_PRESTART, 4), 1);
    frame();
    EXPECT_EQ(e->calls, (Calls{"Exec 1", "Exit 1", "Init 1"}));
    EXPECT_EQ(e->m_iPrevState, ST1BOSS_WAIT);
    EXPECT_EQ(e->m_fStateTime, 0.0f);
}

TEST_F(EnemyStateTest, EnemyInModeEndLeavesAfterFiftyFramesInItsState) {
    TestEnemy* e = create();
    e->accept = {17};
    ASSERT_EQ(e->SetMode(ENEMY_MODE_END), 1);
    frames(49);
    ASSERT_TRUE(alive(e));
    frame();
    EXPECT_FALSE(alive(e));
}

TEST_F(EnemyStateTest, PendingRequestPostponesTheRemovalOfAnEndingEnemy) {
    TestEnemy* e = create();
    e->accept = {17};
    ASSERT_EQ(e->SetMode(ENEMY_MODE_END), 1);
    frames(49);
    // The request is committed in the fiftieth frame, where removal was due, and resets the time
    // to 0. The count starts over, so the enemy leaves after 50 more frames.
    ASSERT_EQ(e->SetState(ST1BOSS_AREA01, 4), 1);
    frame();
    ASSERT_TRUE(alive(e));
    EXPECT_EQ(e->m_iState, ST1BOSS_AREA01);
    EXPECT_EQ(e->m_fStateTime, 0.0f);
    frames(49);
    ASSERT_TRUE(alive(e));
    frame();
    EXPECT_FALSE(alive(e));
}

TEST_F(EnemyStateTest, DominoModeIsEnteredAgainEveryFrameBeforeAStillShutter) {
    installShutterMove(0);
    TestEnemy* e = create(ENEMY_CREATE_BEFORE_SHUTTER);
    e->accept = {13};
    ASSERT_EQ(e->SetMode(ENEMY_MODE_DOMINO), 1);
    e->entered.clear();
    frames(3);
    EXPECT_EQ(e->entered, (std::vector<int>{13, 13, 13}));
    shutterMove() = 1;
    e->entered.clear();
    frames(2);
    EXPECT_TRUE(e->entered.empty());
    // With the flag back at 0 the shutter would count as still, so the missing manager alone
    // explains why nothing is entered.
    EnemyMgrLinks_Install(nullptr);
    shutterMove() = 0;
    frames(2);
    EXPECT_TRUE(e->entered.empty()) << "no re-trigger without a manager";
}

}  // namespace
