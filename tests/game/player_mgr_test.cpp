// The player manager over a real camera control and real players, with the
// managers built elsewhere (enemies, boss, stage objects, stage script,
// difficulty, blur, lights, effect package, sound) stood in for by its links:
// creation and joins, damage with its cool-down and sounds, catches with the
// escape gauge and their ends, the scripted push-down's pressure curve, the
// enemy push-down and its attack, throws with their grace, hold and select
// modes, and the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/render/blur_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_base.h"
#include "tests/game/cam_fixture.h"

namespace {

using camtest::expectVecNear;
using camtest::v3;

// The manager reads its effect chunks from this bank by number, and the tests also pass bank and
// entry to CatchPlayer as the camera's release motion. Both uses need the bank that SetUp writes.
const int EFFECT_BANK = 62;
const int OFFSET_MOTION = 13;

// What the manager asked of the managers it reaches through its links.
struct World {
    // The links are plain function pointers, so their lambdas cannot capture anything and reach
    // the current World through this pointer. For that reason one World can live at a time.
    static World*& self() {
        static World* p = nullptr;
        return p;
    }
    // The links are installed in the constructor. As world_ is a member of the fixture, they are
    // in place before SetUp builds the first manager, which already calls some of them.
    World() {
        self() = this;
        links.gachaGaugeRate = [](int adjust) {
            self()->gaugeAdjusts.push_back(adjust);
            return self()->gaugeRate;
        };
        links.gachaInputRate = [] { return self()->inputRate; };
        links.reportToScript = [](int value) { self()->reports.push_back(value); };
        links.isCatchEnd = [] { return self()->catchEnd; };
        links.pushDownEnd = [](unsigned attack) { self()->pushDownEnds.push_back(int(attack)); };
        links.releaseCatched = [] { self()->releaseCatched++; };
        links.countPushers = [] { return self()->pushers; };
        links.countPushAttackers = [] { return self()->attackers; };
        links.throwLock = [] { return self()->throwLock; };
        links.countThrowing = [] { return self()->throwing; };
        links.pushDownToAttack = [] { self()->toAttack++; };
        links.bossCanCatchCancel = [] { return self()->bossCancel; };
        links.messageArticle = [](int id, int message, int value) {
            self()->articleMessages.push_back({id, message, value});
        };
        links.setLightOff = [](int scene, int light) { self()->lightsOff.push_back({scene, light}); };
        links.setBlur = [](float a, float b) { self()->blur.push_back({a, b}); };
        // The returned pointer is the address of a plain int. It serves as a handle to compare and
        // must not be dereferenced. Each load returns the same address, so tests tell loads apart
        // by the count of deletions.
        links.loadEffectPackage = [](IzChunk* data, IzChunk* resources) {
            self()->packageChunks = {data, resources};
            return reinterpret_cast<CAvpVizovezo*>(&self()->package);
        };
        links.deleteEffectPackage = [](CAvpVizovezo* package) { self()->deletedPackages.push_back(package); };
        // The stand-in package holds no effect data: the players start no trunks.
        playerLinks = PlayerGameReal;
        playerLinks.effectPackage = [](AckDataInst**, AckMomServer**, AckLightServer**) { return 0; };
        PlayerGame = &playerLinks;
        // The volume is checked inside the link, so each sound the manager plays through it in any
        // of these tests must be at full volume.
        links.sePlay = [](int id, float volume) {
            EXPECT_EQ(volume, 1.0f);
            self()->sounds.push_back(id);
        };
        links.streamStart = [](int channel, int id) { self()->streams.push_back({channel, id}); };
        PlayerMgrGame = &links;
    }
    // TearDown has deleted the manager by the time this runs, so nothing calls the links once
    // self() is null.
    ~World() {
        PlayerGame = &PlayerGameReal;
        PlayerMgrGame = &PlayerMgrGameBase;
        self() = nullptr;
    }
    struct Message {
        int id, message, value;
        bool operator==(const Message& o) const { return id == o.id && message == o.message && value == o.value; }
    };
    // This clears most of the recorded calls but keeps the answers (rates, counts, flags). The
    // lights, the package chunks and the deleted packages are kept too, so the tests that check
    // those clear them themselves.
    void forget() {
        reports.clear();
        sounds.clear();
        streams.clear();
        blur.clear();
        pushDownEnds.clear();
        articleMessages.clear();
        gaugeAdjusts.clear();
        releaseCatched = toAttack = 0;
    }

    PlayerMgrLinks links = {};
    PlayerGameLinks playerLinks = {};
    float gaugeRate = 1.0f, inputRate = 1.0f;
    int catchEnd = 0, pushers = 0, attackers = 0, throwLock = 0, throwing = 0, bossCancel = 0;
    int releaseCatched = 0, toAttack = 0;
    int package = 0;
    std::vector<int> reports, sounds, pushDownEnds, gaugeAdjusts;
    std::vector<std::pair<int, int>> streams, lightsOff;
    std::vector<std::pair<float, float>> blur;
    std::vector<Message> articleMessages;
    std::pair<IzChunk*, IzChunk*> packageChunks = {nullptr, nullptr};
    std::vector<CAvpVizovezo*> deletedPackages;
};

// A stage-sprite object that counts its deletions.
struct CountedSprite : IzBase {
    // The counter belongs to the test and must outlive the object. The override relies on IzBase's
    // virtual destructor, because the holders delete the object through a base pointer.
    explicit CountedSprite(int* deaths) : deaths_(deaths) {}
    ~CountedSprite() override { (*deaths_)++; }
    int* deaths_;
};

// The four tag bytes at the start of a chunk are enough to tell which bank entry was handed over.
// A null chunk gives an empty string, so a failed lookup shows as a plain mismatch.
std::string chunkTag(IzChunk* chunk) { return chunk ? std::string(reinterpret_cast<const char*>(chunk), 4) : ""; }

class PlayerMgrTest : public camtest::CamTest {
protected:
    // The order matters: the bank, the mode and the camera must be ready before new_PlayerMgr,
    // which loads its effect package and lets players join while it is being built. The last step
    // drops the calls recorded during that creation.
    void SetUp() override {
        camtest::CamTest::SetUp();
        // The common bank: the players' effect data and resources at entries
        // 2 and 5, and the push-down attack's camera offset motion at 13.
        std::vector<std::vector<uint8_t>> entries;
        // The other entries are filler that keeps 2, 5 and 13 at their indices.
        for (int i = 0; i <= OFFSET_MOTION; i++) {
            if (i == 2) {
                entries.push_back(banktest::rawChunk("ABDA"));
            } else if (i == 5) {
                entries.push_back(banktest::rawChunk("ABRS"));
            } else if (i == OFFSET_MOTION) {
                entries.push_back(camtest::motionImage({10, 0, 10, 1, 0, 0, 1, -30}));
            } else {
                entries.push_back(banktest::rawChunk("ZZZZ"));
            }
        }
        writeBank(EFFECT_BANK, {entries});
        load(EFFECT_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(EFFECT_BANK), 1);
        g_CPauseMgr.Init();
        modeCtrl_ = new CModeCtrl(&modeTasks_);
        ModeCtrl = modeCtrl_;
        modeCtrl_->m_CurrentMode = MODE_GAME;
        cam_ = new_CamCtrlMgr(root_);
        ASSERT_NE(cam_, nullptr);
        KfVectorNNGL p = v3(0, 0, 0), t = v3(0, 0, -50), u = v3(0, 1, 0);
        // The fixed pose puts the camera at the origin looking along -z and leaves the control in
        // mode 1, the mode that later tests expect to return to.
        ASSERT_EQ(cam_->SetFixPosition(&p, &t, &u), 1);
        cam_->Main();
        mgr_ = new_PlayerMgr(root_);
        ASSERT_EQ(pPlayerMgr, mgr_);
        world_.forget();
    }
    // A test may already have deleted the manager or the camera. It then sets the pointer to null,
    // so the deletes here do nothing. The frame rate pointer must be cleared because it may point
    // at the member rate_, which dies with the fixture.
    void TearDown() override {
        delete mgr_;
        EXPECT_EQ(pPlayerMgr, nullptr);
        delete cam_;
        ModeCtrl = nullptr;
        delete modeCtrl_;
        g_CPauseMgr.Init();
        pFrameRateMgr = nullptr;
        PlayerGame = &PlayerGameReal;
        camtest::CamTest::TearDown();
    }

    CPlayer* pl(int i) { return mgr_->players[i]; }
    // Player i playing (state 3) with the life and score given and no cool-down.
    void play(int i, int life = 3, int score = 10000) {
        // The fields are written directly, so no join takes place and the joined flag is left as
        // it was. The cool-down is zeroed so that a hit in the same frame as an earlier one still
        // counts.
        pl(i)->state = PLSTATE_PLAY;
        pl(i)->life = life;
        pl(i)->score[0] = score;
        pl(i)->damageCooldown = 0.0f;
    }
    // Without a frame rate manager one call counts as one frame. After useRate(2) it counts as
    // two.
    void frame() { mgr_->Main(); }
    void frames(int n) {
        for (int i = 0; i < n; i++) frame();
    }
    CCamCtrlMgr::CamCtrlWork* cw() { return cam_->currentWork; }
    // A length of -1 stands for a shake that runs until it is stopped. Amplitudes are compared
    // with a small tolerance because some come from the gauge ratio; the other values must match
    // exactly.
    void expectShake(float x, float y, float z, float length, int roll, int type) {
        EXPECT_EQ(cw()->shakeOn, 1);
        expectVecNear(cw()->shakeAmp, x, y, z, 1e-6f);
        EXPECT_EQ(cw()->shakeLength, length);
        EXPECT_EQ(cw()->shakeRoll, roll);
        EXPECT_EQ(cw()->shakeType, type);
    }
    // A catch by an ordinary enemy with a fixed gauge factor.
    int catchBy(int kind, float time = 0.0f, int motionA = -1, int motionB = -1) {
        // The gauge becomes 10 times the difficulty rate times the factor, so with both at 1 each
        // such catch starts at 10. The owner 77 and the release blend 0.5 are values the tests
        // look for later.
        return mgr_->CatchPlayer(0, kind, 5, 1.0f, time, motionA, motionB, 77, 0.5f);
    }
    void useRate(float scale) {
        rate_.frameScale = scale;
        pFrameRateMgr = &rate_;
    }

    World world_;
    MlTaskSystem modeTasks_;
    CModeCtrl* modeCtrl_ = nullptr;
    CCamCtrlMgr* cam_ = nullptr;
    CPlayerMgr* mgr_ = nullptr;
    CFrameRateMgr rate_;
};

// ---------------------------------------------------------------------------
// Creation

TEST_F(PlayerMgrTest, CreationSetsTheStartValuesLoadsThePackageAndSwitchesLightZeroOff) {
    // The manager from SetUp is deleted first so that a creation can be watched from clean
    // records. forget() keeps the lights and the deleted packages, hence the two extra clears.
    delete mgr_;
    world_.forget();
    world_.lightsOff.clear();
    world_.deletedPackages.clear();
    mgr_ = new_PlayerMgr(root_);
    EXPECT_EQ(pPlayerMgr, mgr_);
    ASSERT_NE(pl(0), nullptr);
    ASSERT_NE(pl(1), nullptr);
    EXPECT_EQ(pl(0)->index, 0);
    EXPECT_EQ(pl(1)->index, 1);
    EXPECT_EQ(pl(0)->GetParent(), mgr_);
    EXPECT_EQ(mgr_->releaseReady, 1);
    EXPECT_EQ(mgr_->throwGrace, 1);
    for (int32_t flag : {mgr_->holdOn, mgr_->holdSkippable, mgr_->selectOn, mgr_->commentaryOn, mgr_->catching,
                         mgr_->pushDown, mgr_->pushAttack, mgr_->thrown, mgr_->swingAccepted, mgr_->pushEndSoundOn,
                         mgr_->stageSpriteCount}) {
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(mgr_->stageSprite, nullptr);
    EXPECT_EQ(world_.lightsOff, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(mgr_->effectPackage, reinterpret_cast<CAvpVizovezo*>(&world_.package));
    EXPECT_EQ(chunkTag(world_.packageChunks.first), "ABDA");
    EXPECT_EQ(chunkTag(world_.packageChunks.second), "ABRS");
    // Loading again lets the first package go.
    mgr_->AcrInit();
    // Exactly one deletion is expected: that of the first package. The second load has the same
    // address here, and its own deletion comes with the manager's destructor, checked after the
    // next clear.
    EXPECT_EQ(world_.deletedPackages, std::vector<CAvpVizovezo*>{reinterpret_cast<CAvpVizovezo*>(&world_.package)});
    world_.deletedPackages.clear();
    delete mgr_;
    mgr_ = nullptr;
    EXPECT_EQ(pPlayerMgr, nullptr);
    EXPECT_EQ(world_.deletedPackages, std::vector<CAvpVizovezo*>{reinterpret_cast<CAvpVizovezo*>(&world_.package)});
}

TEST_F(PlayerMgrTest, WithoutTheCommonBankNoPackageIsMade) {
    delete mgr_;
    freeBank(EFFECT_BANK);
    ASSERT_EQ(DataMgr_IsLoadDataBank(EFFECT_BANK), 0);
    // Null chunks afterwards prove that the load link was not called at all, rather than called
    // with nothing. With no package held, the destructor must not call the delete link either.
    world_.packageChunks = {nullptr, nullptr};
    world_.deletedPackages.clear();
    mgr_ = new_PlayerMgr(root_);
    EXPECT_EQ(mgr_->effectPackage, nullptr);
    EXPECT_EQ(world_.packageChunks.first, nullptr);
    delete mgr_;
    mgr_ = nullptr;
    EXPECT_TRUE(world_.deletedPackages.empty());
}

TEST_F(PlayerMgrTest, PlayersMarkedInPlayByTheCreditManagerJoinInTheTutorialDemoAndGameModes) {
    delete mgr_;
    mgr_ = nullptr;
    // The credit manager has to exist with its marks set before the player manager is built,
    // because the join is decided during construction.
    CCreditMgr* credit = new_CreditMgr(root_);
    credit->inPlay[0] = 0;
    credit->inPlay[1] = 1;
    struct Case {
        int mode;
        bool joins;
    };
    // Just player 1 is marked, so player 0 has to stay off in each mode. This also shows that the
    // marks are read per player.
    for (const Case& c : {Case{MODE_TUTORIAL, true}, Case{MODE_DEMO, true}, Case{MODE_GAME, true},
                          Case{MODE_TITLE, false}, Case{MODE_ADVERTISE, false}}) {
        SCOPED_TRACE(c.mode);
        modeCtrl_->m_CurrentMode = c.mode;
        mgr_ = new_PlayerMgr(root_);
        EXPECT_EQ(pl(0)->state, PLSTATE_OFF);
        EXPECT_EQ(pl(0)->joined, 0);
        EXPECT_EQ(pl(1)->state, c.joins ? PLSTATE_JOIN : PLSTATE_OFF);
        EXPECT_EQ(pl(1)->joined, c.joins ? 1 : 0);
        delete mgr_;
        mgr_ = nullptr;
    }
    delete credit;
    // Without a credit manager nobody joins.
    modeCtrl_->m_CurrentMode = MODE_GAME;
    mgr_ = new_PlayerMgr(root_);
    EXPECT_EQ(pl(1)->state, PLSTATE_OFF);
}

// ---------------------------------------------------------------------------
// Damage

TEST_F(PlayerMgrTest, DamageTakesScoreAndLifeSetsTheCoolDownAndShakesTheCamera) {
    struct Case {
        int score, life, kind;
        int scoreAfter;
        float shakeY;
        int sound;  // -1: none
    };
    // A hit costs 700 points and the score stops at 0: 701 leaves 1, while 700 and 500 both leave
    // 0. Kind 14 shakes with 2 instead of 3, and kinds 27 and 38 hurt without a sound. Each life
    // given is at least 2, so no hit here is fatal.
    const Case cases[] = {
        {10000, 3, 0, 9300, 3.0f, 0}, {500, 3, 1, 0, 3.0f, 0},  {700, 2, 5, 0, 3.0f, 0},
        {701, 3, 14, 1, 2.0f, 0},     {2000, 3, 27, 1300, 3.0f, -1}, {2000, 3, 38, 1300, 3.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        world_.forget();
        // The shake of the previous case is switched off, or its values could satisfy the check
        // below.
        cam_->SetShake(nullptr, 0.0f, 0, 0, 0.0f);
        play(0, c.life, c.score);
        // A running headshot streak is set up so that the zeros below show the hit breaking it.
        pl(0)->headshotStreak = 3;
        pl(0)->headshotTimer = 200.0f;
        EXPECT_EQ(mgr_->DamagePlayer(0, c.kind), 1);
        EXPECT_EQ(pl(0)->score[0], c.scoreAfter);
        EXPECT_EQ(pl(0)->life, c.life - 1);
        EXPECT_EQ(pl(0)->headshotStreak, 0);
        EXPECT_EQ(pl(0)->headshotTimer, 0.0f);
        EXPECT_EQ(pl(0)->damageCooldown, 180.0f);
        EXPECT_EQ(pl(0)->hurt, 1);
        EXPECT_EQ(pl(0)->state, PLSTATE_PLAY);
        expectShake(0, c.shakeY, 0.5f, 10.0f, 512, 2);
        EXPECT_EQ(world_.sounds, c.sound < 0 ? std::vector<int>{} : std::vector<int>{c.sound});
        // Player 1, not in play, was left alone.
        EXPECT_EQ(pl(1)->damageCooldown, 0.0f);
    }
}

TEST_F(PlayerMgrTest, DamageSoundsFollowTheTableForEveryKind) {
    std::vector<int> expected;
    for (int kind = 0; kind < PLMGR_DAMAGE_KINDS; kind++) {
        // Two ranges of kinds are silent: 27 to 31 and everything from 37 up. The second table
        // column holds 24 for kinds 19 and 20, but DamagePlayer does not play it: the expected
        // list gets a single 0 for those kinds too.
        const bool silent = (kind >= 27 && kind <= 31) || kind >= 37;
        EXPECT_EQ(PDS_E_Table[kind][0], silent ? -1 : 0) << kind;
        EXPECT_EQ(PDS_E_Table[kind][1], kind == 19 || kind == 20 ? 24 : -1) << kind;
        // Life goes back to 5 and the cool-down to 0 before each kind. Otherwise the second hit
        // would be refused by the cool-down.
        play(0, 5);
        ASSERT_EQ(mgr_->DamagePlayer(0, kind), 1);
        if (!silent) expected.push_back(0);
    }
    EXPECT_EQ(world_.sounds, expected);
    // A kind outside the table hurts but plays nothing.
    world_.forget();
    // The values lie on both sides of the table, so the kind has to be range-checked before it is
    // used as an index.
    for (int kind : {-1, 39, 1000}) {
        play(0, 5);
        EXPECT_EQ(mgr_->DamagePlayer(0, kind), 1);
    }
    EXPECT_TRUE(world_.sounds.empty());
}

TEST_F(PlayerMgrTest, CoolDownStateAndPlayerNumberDecideWhetherAPlayerIsHurt) {
    play(0, 3);
    ASSERT_EQ(mgr_->DamagePlayer(0, 0), 1);
    EXPECT_EQ(mgr_->DamagePlayer(0, 0), 0) << "during the cool-down";
    EXPECT_EQ(pl(0)->life, 2);
    // Half a frame left still protects the player. The cool-down must reach 0; rounding it down to
    // an integer would let this hit through.
    pl(0)->damageCooldown = 0.5f;
    EXPECT_EQ(mgr_->DamagePlayer(0, 0), 0);
    pl(0)->damageCooldown = 0.0f;
    EXPECT_EQ(mgr_->DamagePlayer(0, 0), 1);
    EXPECT_EQ(pl(0)->life, 1);

    // Only state 3 is hurt.
    for (int state : {0, 1, 2, 4, 5, 8, 9, 10, 11}) {
        // Life and cool-down are restored each time, so the state alone can be the reason for the
        // refusal.
        pl(1)->state = state;
        pl(1)->life = 3;
        pl(1)->damageCooldown = 0.0f;
        EXPECT_EQ(mgr_->DamagePlayer(1, 0), 0) << state;
        EXPECT_EQ(pl(1)->life, 3) << state;
    }
    // Both: 1 whatever happened; unknown players: 0.
    pl(0)->state = PLSTATE_OFF;
    pl(1)->state = PLSTATE_OFF;
    world_.forget();
    // Number 2 addresses both players. The answer is 1 even though neither is in play, so callers
    // cannot take it as proof of a hit.
    EXPECT_EQ(mgr_->DamagePlayer(2, 0), 1);
    EXPECT_TRUE(world_.sounds.empty());
    EXPECT_EQ(mgr_->DamagePlayer(3, 0), 0);
    EXPECT_EQ(mgr_->DamagePlayer(-1, 0), 0);
    // Both are hit through the same call: each loses a life and each plays its own sound, which
    // gives two sounds.
    play(0, 3, 1000);
    play(1, 2, 1000);
    EXPECT_EQ(mgr_->DamagePlayer(2, 0), 1);
    EXPECT_EQ(pl(0)->life, 2);
    EXPECT_EQ(pl(1)->life, 1);
    EXPECT_EQ(world_.sounds.size(), 2u);
}

TEST_F(PlayerMgrTest, AFatalHitEndsInTheContinueEntryOnlyInTheGameMode) {
    struct Case {
        int mode;
        int lifeAfter, state, hurt;
    };
    // In the game mode the last life goes and the player enters the continue state without being
    // marked hurt. In the tutorial and the demo the life is held at 1 and the player plays on.
    for (const Case& c : {Case{MODE_GAME, 0, PLSTATE_CONTINUE_ENTRY, 0}, Case{MODE_TUTORIAL, 1, PLSTATE_PLAY, 1},
                          Case{MODE_DEMO, 1, PLSTATE_PLAY, 1}}) {
        SCOPED_TRACE(c.mode);
        modeCtrl_->m_CurrentMode = c.mode;
        play(0, 1);
        // The flag starts at the opposite of the expected value, so the check proves that the hit
        // wrote it and did not just leave it alone.
        pl(0)->hurt = 1 - c.hurt;
        EXPECT_EQ(mgr_->DamagePlayer(0, 3), 1);
        EXPECT_EQ(pl(0)->life, c.lifeAfter);
        EXPECT_EQ(pl(0)->state, c.state);
        EXPECT_EQ(pl(0)->hurt, c.hurt);
    }
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(PlayerMgrTest, SendMessageReachesPlayerZeroFirstThenPlayerOneAndIgnoresOtherNumbers) {
    // The score slot is asked during each player's message: what each player
    // had at that moment shows the order.
    static std::vector<std::pair<int, int>> seen;
    // The lambda below has to convert to a plain function pointer, so it cannot capture. The
    // manager and the samples are static for that reason.
    static CPlayerMgr* mgr;
    seen.clear();
    mgr = mgr_;
    // A copy of the current links is changed in one place, so the other calls the players make
    // keep working as before.
    PlayerGameLinks links = *PlayerGame;
    links.eventRow = [] {
        seen.push_back({mgr->players[0]->score[0], mgr->players[1]->score[0]});
        return 0;
    };
    PlayerGame = &links;
    play(0, 3, 0);
    play(1, 3, 0);
    // Message 0 adds its value to the score. Numbers 3 and -1 name nobody, so both scores must
    // still be 0 before the message to 2.
    mgr_->SendMessage(3, 0, 100, 0);
    mgr_->SendMessage(-1, 0, 100, 0);
    EXPECT_EQ(pl(0)->score[0], 0);
    EXPECT_EQ(pl(1)->score[0], 0);
    mgr_->SendMessage(2, 0, 100, 0);
    EXPECT_EQ(pl(0)->score[0], 100);
    EXPECT_EQ(pl(1)->score[0], 100);
    bool zeroFirst = false, oneFirst = false;
    for (const auto& s : seen) {
        // A sample of (100, 0) was taken after player 0 had the points and before player 1 did. A
        // sample of (0, 100) could come up only if player 1 were served first.
        zeroFirst = zeroFirst || (s.first == 100 && s.second == 0);
        oneFirst = oneFirst || (s.first == 0 && s.second == 100);
    }
    EXPECT_TRUE(zeroFirst);
    EXPECT_FALSE(oneFirst);
    mgr_->SendMessage(1, 0, 5, 0);
    EXPECT_EQ(pl(0)->score[0], 100);
    EXPECT_EQ(pl(1)->score[0], 105);
}

TEST_F(PlayerMgrTest, TheInputLinkSendsTheCreditManagersMessagesToThePlayers) {
    play(1, 3, 0);
    InputGame->playerSendMessage(1, 0, 250, 0);
    EXPECT_EQ(pl(1)->score[0], 250);
    EXPECT_EQ(pl(0)->score[0], 0);
    delete mgr_;
    mgr_ = nullptr;
    InputGame->playerSendMessage(1, 0, 250, 0);  // no manager: nothing
}

// ---------------------------------------------------------------------------
// Catches

// The subtitle queue the players' lines go into: the line said last.
struct LineQueue {
    // Like World, this gives captureless lambdas a way to their object, so one queue can be
    // installed at a time.
    static LineQueue*& self() {
        static LineQueue* p = nullptr;
        return p;
    }
    LineQueue() {
        self() = this;
        // The queue counts as busy until take() empties it. A test that leaves a line untaken may
        // find the next one refused.
        links.subTitleBusy = [] { return self()->text >= 0 ? 1 : 0; };
        links.writeSubTitle = [](int, int line, float, float, int) {
            self()->text = line;
            return 1;
        };
        PlayerGame = &links;
    }
    ~LineQueue() {
        PlayerGame = saved;
        self() = nullptr;
    }
    // The text of the line said since the last call (-1: none), queue emptied.
    int take() {
        const int said = text;
        text = -1;
        return said;
    }
    // saved and links are initialised before the constructor's body runs, so both refer to the
    // links that were active earlier. The destructor puts those back.
    const PlayerGameLinks* saved = PlayerGame;
    PlayerGameLinks links = *PlayerGame;
    int text = -1;
};

TEST_F(PlayerMgrTest, TheGrabLineIsSaidByThePlayerInPlayOrARandomOneOfBoth) {
    LineQueue lines;
    // Only player 1: the grabbed group 25-27 of player 1.
    play(1);
    for (int i = 0; i < 6; i++) {
        // Clearing the flag by hand drops the running catch without its release steps. With the
        // flag set, CatchPlayer would answer 1 and say nothing new.
        mgr_->catching = 0;
        ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_ENEMY), 1);
        const int text = lines.take();
        EXPECT_GE(text, 25);
        EXPECT_LE(text, 27);
    }
    // A boss catch: line type 4 + the game manager's eventRow (type 6 says 78).
    CGameMgr* game = new CGameMgr(root_);
    game->eventRow = 2;
    mgr_->catching = 0;
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_BOSS), 1);
    EXPECT_EQ(lines.take(), 78);
    game->eventRow = 1;
    mgr_->catching = 0;
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_BOSS), 1);
    EXPECT_EQ(lines.take(), 30) << "type 5: player 1's second boss line";
    delete game;
    // The scripted context says nothing.
    mgr_->catching = 0;
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_SCRIPT), 1);
    EXPECT_EQ(lines.take(), -1);
    // Both players: each speaks some of the time.
    play(0);
    // The fixed seed makes the 40 draws repeatable, so the demand that both players speak cannot
    // fail by chance from run to run.
    KfRandomSeedI(12345);
    int byZero = 0, byOne = 0;
    for (int i = 0; i < 40; i++) {
        mgr_->catching = 0;
        ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_ENEMY), 1);
        const int text = lines.take();
        ASSERT_GE(text, 22);
        ASSERT_LE(text, 27);
        (text <= 24 ? byZero : byOne)++;
    }
    EXPECT_GT(byZero, 0);
    EXPECT_GT(byOne, 0);
    // Damage says the line of the life left.
    play(0, 3);
    ASSERT_EQ(mgr_->DamagePlayer(0, 0), 1);
    EXPECT_EQ(lines.take(), 34);
}

TEST_F(PlayerMgrTest, CatchNeedsAPlayerInPlayAndAnOngoingCatchOrPushDownDecidesTheAnswer) {
    EXPECT_EQ(catchBy(0), 0) << "nobody in play";
    EXPECT_EQ(mgr_->catching, 0);
    play(0);
    ASSERT_EQ(catchBy(PLMGR_CATCH_END_REPORT, 100.0f), 1);
    EXPECT_EQ(mgr_->catching, 1);
    EXPECT_EQ(mgr_->catchTimeTotal, 100.0f);
    EXPECT_EQ(mgr_->catchTimeLeft, 100.0f);
    EXPECT_EQ(mgr_->catchOwner, 77);
    EXPECT_EQ(mgr_->releaseBlend, 0.5f);
    // The gauge is moved off its start value of 10 so that a refill by the second catch would
    // show.
    mgr_->gauge = 3.0f;
    world_.forget();
    // Each argument differs from the first catch's. The answer is still 1, meaning a catch is
    // running, but kind, time, owner and gauge stay those of the first, and no blur or rate call
    // is made.
    EXPECT_EQ(mgr_->CatchPlayer(1, PLMGR_CATCH_CONTEXT_BOSS, 9, 2.0f, 7.0f, 1, 2, 3, 0.1f), 1);
    EXPECT_EQ(mgr_->catchKind, PLMGR_CATCH_END_REPORT) << "the second catch changes nothing";
    EXPECT_EQ(mgr_->catchTimeTotal, 100.0f);
    EXPECT_EQ(mgr_->catchOwner, 77);
    EXPECT_EQ(mgr_->gauge, 3.0f);
    EXPECT_TRUE(world_.blur.empty());
    EXPECT_TRUE(world_.gaugeAdjusts.empty());

    mgr_->catching = 0;
    // A push-down answers the other way round: the catch is refused with 0 and the catching flag
    // stays clear. The attack that follows a push-down refuses in the same way.
    ASSERT_EQ(mgr_->StartScriptPushDown(60.0f, 0), 1);
    EXPECT_EQ(catchBy(0), 0) << "during a push-down";
    EXPECT_EQ(mgr_->catching, 0);
    mgr_->pushDown = 0;
    mgr_->pushAttack = 1;
    EXPECT_EQ(catchBy(0), 0) << "during the push-down attack";
}

TEST_F(PlayerMgrTest, TheGaugeComesFromTheMarkerOrTheDifficultyRate) {
    struct Case {
        int both;
        int rateIndex;
        float rateFactor;
        float gauge;
    };
    world_.gaugeRate = 0.85f;
    // The marker gives 500 for one player in play and 1000 for two, ignoring both factor and
    // difficulty. Other indices go to the difficulty link unchanged and the result is scaled: 10 *
    // 0.85 * 2 = 17 and 10 * 0.85 * 1 = 8.5. In that branch the number of players makes no
    // difference.
    for (const Case& c : {Case{1, PLMGR_GAUGE_FIXED_MARKER, 3.0f, 1000.0f}, Case{0, PLMGR_GAUGE_FIXED_MARKER, 3.0f, 500.0f},
                          Case{0, 8, 2.0f, 17.0f}, Case{1, -30, 1.0f, 8.5f}}) {
        SCOPED_TRACE(c.rateIndex);
        world_.forget();
        mgr_->catching = 0;
        play(0);
        pl(1)->state = c.both ? PLSTATE_PLAY : PLSTATE_OFF;
        // Totals left from an earlier catch must be cleared by the new one.
        mgr_->swingTotal[0] = mgr_->swingTotal[1] = 4.0f;
        ASSERT_EQ(mgr_->CatchPlayer(0, PLMGR_CATCH_CONTEXT_SCRIPT, c.rateIndex, c.rateFactor, 0.0f, -1, -1, 0, 0.0f), 1);
        EXPECT_NEAR(mgr_->gauge, c.gauge, 1e-4f);
        EXPECT_EQ(mgr_->gaugeMax, mgr_->gauge);
        EXPECT_EQ(mgr_->swingTotal[0], 0.0f);
        EXPECT_EQ(mgr_->swingTotal[1], 0.0f);
        EXPECT_EQ(world_.gaugeAdjusts,
                  c.rateIndex == PLMGR_GAUGE_FIXED_MARKER ? std::vector<int>{} : std::vector<int>{c.rateIndex});
    }
}

TEST_F(PlayerMgrTest, AnEnemyCatchTurnsTheCameraToModeFourWithAShakeAndTheBlur) {
    play(0);
    ASSERT_EQ(cw()->mode, 1);
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_ENEMY), 1);
    EXPECT_EQ(cw()->mode, 4);
    // The mode before the catch is kept as the one to go back to when the catch ends.
    EXPECT_EQ(cw()->returnMode, 1);
    expectShake(0, 0, 1.0f, 10.0f, 512, 2);
    EXPECT_EQ(world_.blur, (std::vector<std::pair<float, float>>{{0.65f, 0.05f}}));

    // Other contexts leave the camera.
    for (int context : {PLMGR_CATCH_CONTEXT_BOSS, PLMGR_CATCH_CONTEXT_SCRIPT}) {
        mgr_->catching = 0;
        // Camera mode and shake are put back before each catch, so a change seen afterwards can
        // come just from that catch.
        cam_->SetCamCtrlMode(1, 0, 0.0f);
        cam_->SetShake(nullptr, 0.0f, 0, 0, 0.0f);
        ASSERT_EQ(catchBy(context), 1);
        EXPECT_EQ(cw()->mode, 1) << context;
        EXPECT_EQ(cw()->shakeOn, 0) << context;
    }
}

TEST_F(PlayerMgrTest, WithoutTheBlurLinkTheCatchSetsTheBlurManagersTarget) {
    // With the link null the manager falls back to the blur manager itself. It sets the target and
    // the speed there and leaves the level alone.
    world_.links.setBlur = nullptr;
    CBlurMgr* blur = new_BlurMgr(root_);
    ASSERT_NE(blur, nullptr);
    play(0);
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_ENEMY), 1);
    EXPECT_EQ(blur->targetLevel, 0.65f);
    EXPECT_EQ(blur->speed, 0.05f);
    EXPECT_EQ(blur->level, 0.0f) << "the level follows in the blur manager's own frames";
    EXPECT_TRUE(world_.blur.empty());
    delete blur;
}

TEST_F(PlayerMgrTest, SwingsCountFromTheFrameAfterTheCatchAndEscapeAtZero) {
    play(0);
    play(1);
    world_.inputRate = 1.2f;
    ASSERT_EQ(mgr_->CatchPlayer(0, PLMGR_CATCH_END_REPORT, 0, 1.0f, 0.0f, -1, -1, 0, 0.0f), 1);
    // The rate link answers 1 and the factor is 1, so the gauge is 10 whatever the index. The
    // input rate of 1.2 applies to the swings and not to the gauge.
    ASSERT_EQ(mgr_->gaugeMax, 10.0f);
    EXPECT_EQ(mgr_->swingAccepted, 0);
    mgr_->InputSwing(0, 1.0f);
    EXPECT_EQ(mgr_->gauge, 10.0f) << "not accepted yet";
    // Swings are opened by the manager's frame after the catch, not by CatchPlayer. A swing sent
    // in between is dropped and not stored.
    frame();
    EXPECT_EQ(mgr_->swingAccepted, 1);
    mgr_->InputSwing(0, 2.0f);
    mgr_->InputSwing(1, 1.5f);
    mgr_->InputSwing(2, 1.0f);  // not a player
    // Swings of 2.0 and 1.5 are each multiplied by 1.2: the gauge falls by 4.2 to 5.8, and the
    // players' totals become 2.4 and 1.8. The third swing names no player and counts for nothing.
    EXPECT_NEAR(mgr_->gauge, 10.0f - 1.2f * 3.5f, 1e-5f);
    EXPECT_NEAR(mgr_->swingTotal[0], 2.4f, 1e-5f);
    EXPECT_NEAR(mgr_->swingTotal[1], 1.8f, 1e-5f);
    EXPECT_EQ(mgr_->catching, 1);
    world_.forget();
    // The swing is worth 12 against a gauge of 5.8. The gauge stops at 0 while the total takes the
    // full amount, 1.8 + 12 = 13.8. The escape happens inside this call, without waiting for a
    // frame.
    mgr_->InputSwing(1, 10.0f);
    EXPECT_EQ(mgr_->gauge, 0.0f);
    EXPECT_NEAR(mgr_->swingTotal[1], 13.8f, 1e-4f);
    EXPECT_EQ(mgr_->catching, 0) << "escaped";
    EXPECT_EQ(world_.reports, std::vector<int>{PLMGR_REPORT_ESCAPED});
    EXPECT_EQ(world_.releaseCatched, 1);
    EXPECT_EQ(world_.blur, (std::vector<std::pair<float, float>>{{0.0f, 0.05f}}));
    EXPECT_EQ(world_.sounds, std::vector<int>{0});
    EXPECT_EQ(world_.streams, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(mgr_->releaseReady, 1);
    // After the catch swings do nothing.
    mgr_->InputSwing(0, 1.0f);
    EXPECT_EQ(mgr_->gauge, 0.0f);
}

TEST_F(PlayerMgrTest, BossAndStageObjectCatchesGateAndForwardTheSwings) {
    play(0);
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_BOSS), 1);
    frame();
    mgr_->InputSwing(0, 1.0f);
    EXPECT_EQ(mgr_->gauge, 10.0f) << "the boss does not let go now";
    // For a boss catch the boss is asked at each swing. While it refuses, the swing is lost; once
    // it allows it, the gauge drops from 10 to 9.
    world_.bossCancel = 1;
    mgr_->InputSwing(0, 1.0f);
    EXPECT_EQ(mgr_->gauge, 9.0f);

    mgr_->catching = 0;
    ASSERT_EQ(mgr_->CatchPlayer(0, PLMGR_CATCH_FLAVOUR_ARTICLE, 0, 1.0f, 0.0f, -1, -1, 1234, 0.0f), 1);
    frame();
    // The catch's owner, 1234, receives message 16 with the swing in hundredths, cut to an
    // integer: 0.456 becomes 45. The gauge still loses the full 0.456.
    mgr_->InputSwing(0, 0.456f);
    EXPECT_EQ(world_.articleMessages, (std::vector<World::Message>{{1234, 16, 45}}));
    EXPECT_NEAR(mgr_->gauge, 10.0f - 0.456f, 1e-5f);
}

TEST_F(PlayerMgrTest, TheEndKindDecidesWhatFollowsACatch) {
    struct Case {
        int end;
        bool damage;
        std::vector<int> escapedReports, failedReports;
    };
    // The end kind settles two separate things: whether a failed escape hurts, and whether the
    // script gets 291 for escaped or 292 for failed. 0x80 is none of the known ends and behaves
    // like 0.
    const Case cases[] = {
        {0x00, false, {}, {}},
        {PLMGR_CATCH_END_DAMAGE, true, {}, {}},
        {PLMGR_CATCH_END_REPORT, false, {291}, {292}},
        {PLMGR_CATCH_END_BOTH, true, {291}, {292}},
        {0x80, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        // Escaped.
        play(0, 3, 1000);
        play(1, 3, 1000);
        world_.forget();
        // The end kind and the context share one number and are joined with OR. The boss context
        // is used here so that the camera plays no part.
        ASSERT_EQ(mgr_->CatchPlayer(0, c.end | PLMGR_CATCH_CONTEXT_BOSS, 0, 0.1f, 0.0f, -1, -1, 0, 0.0f), 1);
        mgr_->ReleasePlayer(1);
        EXPECT_EQ(world_.reports, c.escapedReports);
        EXPECT_EQ(pl(0)->life, 3);

        // Not escaped: the enemy manager reports the grab over.
        world_.forget();
        // Set to 1 by hand so that the 0 checked below must have been written by the failed
        // ending.
        mgr_->releaseReady = 1;
        ASSERT_EQ(mgr_->CatchPlayer(0, c.end | PLMGR_CATCH_CONTEXT_BOSS, 0, 0.1f, 0.0f, -1, -1, 0, 0.0f), 1);
        // While the enemies do not report the grab over, a frame leaves the catch running. The
        // next one sees the flag and ends it.
        frame();
        EXPECT_EQ(mgr_->catching, 1);
        world_.catchEnd = 1;
        frame();
        world_.catchEnd = 0;
        EXPECT_EQ(mgr_->catching, 0);
        EXPECT_EQ(mgr_->releaseReady, 0);
        EXPECT_EQ(world_.reports, c.failedReports);
        EXPECT_EQ(pl(0)->life, c.damage ? 2 : 3);
        EXPECT_EQ(pl(1)->life, c.damage ? 2 : 3);
        // A failed escape with damage hits both players in play: each goes from 3 lives to 2, and
        // 1000 - 700 leaves 300 points.
        EXPECT_EQ(pl(0)->score[0], c.damage ? 300 : 1000);
        // After a failed escape the blur fades at 0.01, more slowly than the 0.05 of an escape.
        EXPECT_EQ(world_.blur.back(), (std::pair<float, float>{0.0f, 0.01f}));
        EXPECT_EQ(world_.releaseCatched, 0);
    }
}

TEST_F(PlayerMgrTest, AnEnemyCatchEndingUnescapedPlaysTheReleaseMotionOrReturnsTheCamera) {
    play(0);
    ASSERT_EQ(catchBy(0, 0.0f, EFFECT_BANK, OFFSET_MOTION), 1);
    ASSERT_EQ(cw()->mode, 4);
    // Releasing with 0 means not escaped. The motion given at the catch then runs as mode 11,
    // takes the catch's release blend of 0.5 as its end frame, and returns to mode 1, the one
    // before the catch, not to the catch's mode 4.
    mgr_->ReleasePlayer(0);
    EXPECT_EQ(cw()->mode, 11) << "the offset motion";
    EXPECT_EQ(cw()->offsetEndFrame, 0.5f);
    EXPECT_EQ(cw()->offsetReturnMode, 1);

    cam_->SetCamCtrlMode(1, 0, 0.0f);
    // A bank without an entry number is not a usable motion, so the camera goes straight back. An
    // escape does the same, as the last release shows.
    ASSERT_EQ(catchBy(0, 0.0f, EFFECT_BANK, -1), 1);
    mgr_->ReleasePlayer(0);
    EXPECT_EQ(cw()->mode, 1) << "back to the previous mode";

    ASSERT_EQ(catchBy(0), 1);
    mgr_->ReleasePlayer(1);
    EXPECT_EQ(cw()->mode, 1);
}

TEST_F(PlayerMgrTest, CatchTimeCountsDownByTheFrameScaleOnlyWhenTimed) {
    play(0);
    useRate(2.0f);
    ASSERT_EQ(catchBy(0, 30.0f), 1);
    // Five frames at scale 2 take 10 off the 30. A catch with a total of 0 is untimed: its
    // remaining time stays at 0 and does not run negative.
    frames(5);
    EXPECT_EQ(mgr_->catchTimeLeft, 20.0f);
    mgr_->catching = 0;
    ASSERT_EQ(catchBy(0, 0.0f), 1);
    frames(5);
    EXPECT_EQ(mgr_->catchTimeLeft, 0.0f);
    g_CPauseMgr.paused = 1;
    // A timed catch is set up by hand, so the unchanged 10 is due to the pause and not to the
    // untimed case before it.
    mgr_->catchTimeTotal = mgr_->catchTimeLeft = 10.0f;
    frames(3);
    EXPECT_EQ(mgr_->catchTimeLeft, 10.0f) << "paused";
}

// ---------------------------------------------------------------------------
// Push-downs

// The scripted push-down's gauge over one frame, as the pressure curve runs.
struct Pressure {
    // The model repeats the manager's arithmetic independently. rate is the strength that depends
    // on the level, and factor is a slow ramp that makes the pressure grow the longer the
    // push-down lasts.
    float gauge, gaugeMax, total, left, factor, rate;
    void step(float dt) {
        // Ramp and time move first, so the pressure below already uses this frame's values.
        factor += 0.003f * dt;
        left -= dt;
        // An empty gauge gets no pressure, so once swings have brought it to 0 it cannot climb
        // again.
        if (!(gauge / gaugeMax > 0.0f)) return;
        // p runs from 0.5 with the full time left to 1.5 when it is up. An angle of 65536 is one
        // full turn and 1048576 is 16 times that, so the whole time spans 16 turns, or 32 pulses
        // of the absolute sine.
        const float p = 1.5f - left / total;
        const int angle = int(1048576.0f * p);
        const double s = std::fabs(std::sin(2.0 * 3.14159265358979 * double(angle % 65536) / 65536.0));
        if (left > 0.0f) {
            // The weak part of each pulse, below 0.3, adds nothing, which gives the players short
            // rests.
            if (s >= 0.3) gauge = std::min(gaugeMax, float(gauge + s * 0.09 * rate * factor));
            // While time is left a full gauge is pulled back just under the maximum. The players
            // therefore cannot be overwhelmed before the time is up.
            if (gauge >= gaugeMax) gauge = gaugeMax - 0.01f * factor;
        } else {
            // After the time is up there are no pulses: the gauge rises steadily until it is full,
            // which ends the push-down.
            gauge = std::min(gaugeMax, gauge + 0.4f * p * factor);
        }
    }
};

TEST_F(PlayerMgrTest, TheScriptedPressureCurveFollowsTheLevelsRateAndEndsOverwhelmed) {
    struct Case {
        const char* name;
        int mode, gameMgr, level;
        float rate;
        int end;
    };
    // The rates are those the levels are expected to give: 5.0 at level 3 and 7.2 at level 15. The
    // tutorial uses 6.0, the same value as when there is no game manager to ask.
    const Case cases[] = {
        {"level 3", MODE_GAME, 1, 3, 5.0f, PLMGR_CATCH_END_REPORT},
        {"level 15", MODE_GAME, 1, 15, 7.2f, PLMGR_CATCH_END_BOTH},
        {"no game manager", MODE_GAME, 0, 0, 6.0f, PLMGR_CATCH_END_REPORT},
        {"tutorial", MODE_TUTORIAL, 1, 0, 6.0f, PLMGR_CATCH_END_DAMAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modeCtrl_->m_CurrentMode = c.mode;
        CGameMgr* game = c.gameMgr ? new CGameMgr(root_) : nullptr;
        if (game) game->level = c.level;
        play(0, 3, 5000);
        play(1, 3, 5000);
        world_.forget();
        cam_->SetShake(nullptr, 0.0f, 0, 0, 0.0f);  // the last case's damage shake
        // The enemy context is passed on purpose. The start replaces it with the script context
        // and keeps just the end kind, and the gauge begins at half of its maximum.
        ASSERT_EQ(mgr_->StartScriptPushDown(100.0f, c.end | PLMGR_CATCH_CONTEXT_ENEMY), 1);
        EXPECT_EQ(mgr_->catchKind, c.end | PLMGR_CATCH_CONTEXT_SCRIPT);
        EXPECT_EQ(mgr_->gauge, 5.0f);
        EXPECT_EQ(mgr_->gaugeMax, 10.0f);
        Pressure model{5.0f, 10.0f, 100.0f, 100.0f, 1.0f, c.rate};
        // The first frame only makes swings acceptable.
        frame();
        // The first frame moves the ramp and the time but leaves the gauge alone, so the model is
        // advanced by hand and not through step().
        model.factor += 0.003f;
        model.left -= 1.0f;
        EXPECT_EQ(mgr_->gauge, 5.0f);
        int n = 1;
        bool sawFullPressure = false;
        // The limit of 600 stops the loop if the push-down fails to end.
        while (mgr_->pushDown && n < 600) {
            model.step(1.0f);
            frame();
            n++;
            // In the frame that ends it the gauge and the shake no longer follow the curve, so the
            // comparison is skipped.
            if (!mgr_->pushDown) break;
            ASSERT_NEAR(mgr_->gauge, model.gauge, 1e-3f) << "frame " << n;
            ASSERT_LT(mgr_->gauge, 10.0f);
            sawFullPressure = sawFullPressure || model.gauge > 9.9f;
            // The shake follows the ratio.
            const float r = mgr_->gauge / 10.0f;
            // The shake grows with the gauge: at half full it is 0.3 along z with a roll of 64. It
            // is endless, so the ending has to switch it off.
            expectShake(0, 0, 0.6f * r, -1.0f, int(std::floor(128.0f * r)), 0);
        }
        EXPECT_TRUE(sawFullPressure) << "the full gauge is held below 1 while time is left";
        // In frame 100 the time is exactly 0 and the ramp stands near 1.3, so the gauge gains
        // about 0.4 * 1.5 * 1.3 = 0.78. That is enough to close the small gap below 10.
        EXPECT_EQ(n, 100) << "overwhelmed in the frame the time ran out";
        EXPECT_EQ(mgr_->pushDown, 0);
        EXPECT_EQ(mgr_->pushAttack, 0) << "a scripted push-down has no attack";
        EXPECT_TRUE(world_.pushDownEnds.empty());
        const bool damage = c.end == PLMGR_CATCH_END_DAMAGE || c.end == PLMGR_CATCH_END_BOTH;
        EXPECT_EQ(world_.reports, c.end == PLMGR_CATCH_END_DAMAGE ? std::vector<int>{} : std::vector<int>{292});
        EXPECT_EQ(pl(0)->life, damage ? 2 : 3);
        EXPECT_EQ(pl(1)->score[0], damage ? 4300 : 5000);
        if (damage) {
            expectShake(0, 3.0f, 0.5f, 10.0f, 512, 2);  // the damage's own shake
        } else {
            EXPECT_EQ(cw()->shakeOn, 0) << "the pressure shake stopped";
        }
        delete game;
    }
}

TEST_F(PlayerMgrTest, SwingsThatEmptyTheScriptedGaugeEscapeAndReport291) {
    play(0);
    // A time of 600 keeps the push-down far from running out, so the swing alone can end it.
    ASSERT_EQ(mgr_->StartScriptPushDown(600.0f, PLMGR_CATCH_END_REPORT), 1);
    frame();
    ASSERT_EQ(mgr_->swingAccepted, 1);
    mgr_->InputSwing(0, 100.0f);
    EXPECT_EQ(mgr_->gauge, 0.0f);
    // This differs from an ordinary catch, which ends inside InputSwing. Here the swing just
    // empties the gauge and the next frame notices it.
    EXPECT_EQ(mgr_->pushDown, 1) << "the push-down ends in the manager's frame";
    frame();
    EXPECT_EQ(mgr_->pushDown, 0);
    EXPECT_EQ(world_.reports, std::vector<int>{291});
    EXPECT_EQ(world_.sounds, std::vector<int>{0});
    EXPECT_EQ(world_.streams, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(cw()->shakeOn, 0);
    EXPECT_TRUE(world_.pushDownEnds.empty()) << "not an enemy push-down";
}

// The players' manager starts out reporting through the event interpreter:
// a scripted push-down that reports writes 291 (escaped) or 292 (not
// escaped) into variable 1 of the stage script's run context.
TEST_F(PlayerMgrTest, APushDownThatReportsWritesItsResultIntoTheScriptsVariableOne) {
    ASSERT_EQ(PlayerMgrGameBase.reportToScript, &EvtMgr_ReportToScript);
    PlayerMgrLinks links = *PlayerMgrGame;
    links.reportToScript = PlayerMgrGameBase.reportToScript;
    PlayerMgrGame = &links;
    // The interpreter under a tree of its own that no frame steps: only its
    // run context is read.
    MlTaskSystem scriptTasks;
    // The interpreter hangs under this root, so deleting the root at the end deletes it too and
    // clears pEvtMgr.
    MlTask* scriptRoot = new MlTask(&scriptTasks);
    CEvtMgr* evt = new_EvtMgr(scriptRoot);
    ASSERT_EQ(pEvtMgr, evt);
    struct Case {
        int end;
        bool escape;
        int reported;
    };
    for (const Case& c : {Case{PLMGR_CATCH_END_REPORT, true, 291}, Case{PLMGR_CATCH_END_BOTH, true, 291},
                          Case{PLMGR_CATCH_END_REPORT, false, 292}, Case{PLMGR_CATCH_END_BOTH, false, 292}}) {
        SCOPED_TRACE(c.end);
        SCOPED_TRACE(c.escape);
        play(0, 3, 5000);
        // The variable is cleared so that a result left by the previous case cannot pass for this
        // one.
        evt->run->vars[1] = 0;
        // The escaping cases get 600 frames so that the swing comes well in time. The others get
        // 100 and are left to run out.
        ASSERT_EQ(mgr_->StartScriptPushDown(c.escape ? 600.0f : 100.0f, c.end), 1);
        frame();
        if (c.escape) {
            mgr_->InputSwing(0, 100.0f);
        }
        for (int n = 0; mgr_->pushDown && n < 600; n++) {
            frame();
        }
        ASSERT_EQ(mgr_->pushDown, 0);
        EXPECT_EQ(evt->run->vars[1], c.reported);
    }
    delete scriptRoot;
    EXPECT_EQ(pEvtMgr, nullptr);
}

TEST_F(PlayerMgrTest, SwingsDoNothingOnceTheScriptedTimeIsUp) {
    play(0);
    ASSERT_EQ(mgr_->StartScriptPushDown(2.0f, PLMGR_CATCH_END_REPORT), 1);
    // After three frames the time stands at -1. The push-down is still running because the gauge
    // has gone from 5 to about 5.6 and then 6.4, short of 10. In this phase even a swing of 100
    // changes nothing.
    frames(3);
    ASSERT_EQ(mgr_->pushDown, 1);
    ASSERT_LE(mgr_->catchTimeLeft, 0.0f);
    const float before = mgr_->gauge;
    mgr_->InputSwing(0, 100.0f);
    EXPECT_EQ(mgr_->gauge, before);
}

TEST_F(PlayerMgrTest, AScriptedPushDownStartsOnlyWhenNothingElseRuns) {
    play(0);
    // A catch, a push-down attack and a running push-down each block the start. The last call
    // shows that a second start is refused, not treated as already done.
    ASSERT_EQ(catchBy(0), 1);
    EXPECT_EQ(mgr_->StartScriptPushDown(10.0f, 0), 0);
    mgr_->catching = 0;
    mgr_->pushAttack = 1;
    EXPECT_EQ(mgr_->StartScriptPushDown(10.0f, 0), 0);
    mgr_->pushAttack = 0;
    EXPECT_EQ(mgr_->StartScriptPushDown(10.0f, 0), 1);
    EXPECT_EQ(mgr_->StartScriptPushDown(10.0f, 0), 0);
}

// An enemy push-down as the enemy manager starts it.
void enemyPushDown(CPlayerMgr* m, int end, float gauge) {
    // The fields are written directly with both times at 0. Swings start closed, so a test has to
    // run one frame before InputSwing has any effect.
    m->pushDown = 1;
    m->catchKind = end | PLMGR_CATCH_CONTEXT_ENEMY;
    m->catchTimeTotal = m->catchTimeLeft = 0.0f;
    m->gaugeMax = 10.0f;
    m->gauge = gauge;
    m->pushFactor = 1.0f;
    m->swingAccepted = 0;
}

TEST_F(PlayerMgrTest, AnEnemyPushDownOverwhelmingThePlayersTurnsIntoTheAttack) {
    play(0, 3, 5000);
    play(1, 3, 5000);
    // Some pushers must remain, since a count of 0 would end the push-down as an escape in the
    // first frame.
    world_.pushers = 2;
    world_.attackers = 2;
    cam_->SetCamCtrlMode(5, 0, 0.0f);
    enemyPushDown(mgr_, PLMGR_CATCH_END_REPORT, 4.0f);
    frame();
    EXPECT_EQ(mgr_->pushDown, 1);
    EXPECT_NEAR(mgr_->pushFactor, 1.003f, 1e-6f);
    EXPECT_EQ(mgr_->gauge, 4.0f) << "no pressure curve for an enemy push-down";
    // At a gauge of 4 out of 10 the shake is 0.6 * 0.4 = 0.24, and the roll is 128 * 0.4 = 51.2,
    // cut to 51.
    expectShake(0, 0, 0.24f, -1.0f, 51, 0);
    EXPECT_FLOAT_EQ(mgr_->GetPushDownRatio(), 0.4f);
    EXPECT_FLOAT_EQ(PlMgr_GetPushDownRatio(), 0.4f);

    // A full gauge ends the push-down in the next frame. The end link gets 1 because an attack
    // follows; an escape passes 0.
    mgr_->gauge = 10.0f;
    frame();
    EXPECT_EQ(mgr_->pushDown, 0);
    EXPECT_EQ(mgr_->pushAttack, 1);
    EXPECT_EQ(world_.pushDownEnds, std::vector<int>{1});
    EXPECT_EQ(world_.toAttack, 1);
    EXPECT_EQ(cw()->mode, 11) << "the attack's offset motion";
    EXPECT_EQ(cw()->offsetReturnMode, 6);
    expectShake(0, -0.3f, 0.5f, 10.0f, 1024, 2);
    EXPECT_EQ(cw()->shakeDelay, 5.0f);
    EXPECT_EQ(world_.reports, std::vector<int>{292});
    // The report end kind costs no life at this point. While the attack runs the ratio reads 1,
    // although the push-down itself is over.
    EXPECT_EQ(pl(0)->life, 3);
    EXPECT_EQ(mgr_->GetPushDownRatio(), 1.0f);

    // The attack's sound comes 5 frames after it began (4 more after this one).
    world_.forget();
    EXPECT_EQ(mgr_->pushEndSoundOn, 1);
    frames(3);
    EXPECT_TRUE(world_.sounds.empty());
    frame();
    EXPECT_EQ(world_.sounds, std::vector<int>{0});
    EXPECT_EQ(mgr_->pushEndSoundOn, 0);

    // The attack ends when no enemy keeps its attack flag.
    frames(3);
    EXPECT_EQ(mgr_->pushAttack, 1);
    // The attack lasts as long as enemies are counted in it. Its end takes the camera to mode 1
    // and not to 6, the return mode stored for the offset motion.
    world_.attackers = 0;
    frame();
    EXPECT_EQ(mgr_->pushAttack, 0);
    EXPECT_EQ(cw()->mode, 1) << "back from the offset motion";
    EXPECT_EQ(mgr_->GetPushDownRatio(), 0.0f);
}

TEST_F(PlayerMgrTest, AnEnemyPushDownEndsEscapedWhenTheGaugeEmptiesOrNoPusherIsLeft) {
    play(0);
    world_.pushers = 1;
    for (int pushersLeft : {1, 0}) {
        SCOPED_TRACE(pushersLeft);
        world_.forget();
        // Mode 1 is set before mode 5 so that 1 is what the camera remembers as its previous mode.
        cam_->SetCamCtrlMode(1, 0, 0.0f);
        cam_->SetCamCtrlMode(5, 0, 0.0f);
        enemyPushDown(mgr_, PLMGR_CATCH_END_BOTH, 6.0f);
        frame();
        ASSERT_EQ(mgr_->swingAccepted, 1);
        if (pushersLeft) {
            // Either way out counts as an escape: an emptied gauge with a pusher still there, or
            // no pusher left with the gauge at 6.
            mgr_->InputSwing(0, 6.0f);
        } else {
            world_.pushers = 0;
        }
        frame();
        world_.pushers = 1;
        EXPECT_EQ(mgr_->pushDown, 0);
        EXPECT_EQ(mgr_->pushAttack, 0);
        EXPECT_EQ(world_.pushDownEnds, std::vector<int>{0});
        EXPECT_EQ(cw()->mode, 1) << "camera back from mode 5";
        EXPECT_EQ(cw()->shakeOn, 0);
        EXPECT_EQ(world_.reports, std::vector<int>{291});
        EXPECT_EQ(world_.sounds, std::vector<int>{0});
        EXPECT_EQ(world_.streams, (std::vector<std::pair<int, int>>{{1, 0}}));
        EXPECT_EQ(pl(0)->life, 3);
    }
}

TEST_F(PlayerMgrTest, PushDownAttackPlayerNeedsAPlayerInPlayAndStartsOnce) {
    // With nobody in play the answer is 0 and no attack starts, yet the enemies have already been
    // told to attack by then.
    EXPECT_EQ(mgr_->PushDownAttackPlayer(0), 0);
    EXPECT_EQ(world_.toAttack, 1) << "the enemies are turned over first";
    EXPECT_EQ(mgr_->pushAttack, 0);
    play(1);
    enemyPushDown(mgr_, 0, 5.0f);
    EXPECT_EQ(mgr_->PushDownAttackPlayer(0), 1);
    EXPECT_EQ(mgr_->pushDown, 0);
    EXPECT_EQ(mgr_->pushAttack, 1);
    EXPECT_EQ(mgr_->pushEndSoundLeft, 5.0f);
    // The timer is changed so that a restart, which would set it back to 5, can be seen.
    mgr_->pushEndSoundLeft = 2.0f;
    EXPECT_EQ(mgr_->PushDownAttackPlayer(0), 1);
    EXPECT_EQ(mgr_->pushEndSoundLeft, 2.0f) << "already running";
}

// ---------------------------------------------------------------------------
// Throws and jumps

TEST_F(PlayerMgrTest, ShotsStayAllowedDuringTheThrowGraceAndTheThrowEndsWithTheThrowers) {
    useRate(2.0f);
    world_.throwing = 1;
    mgr_->thrown = 1;
    mgr_->throwGrace = 1;
    mgr_->throwGraceLeft = 9.0f;
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 0);
    // At scale 2 each frame takes 2 from the grace: 9 goes to 1 after four frames. The fifth would
    // give -1, so it is held at 0 and the grace ends.
    frames(4);
    EXPECT_EQ(mgr_->throwGrace, 1);
    EXPECT_EQ(mgr_->throwGraceLeft, 1.0f);
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 0);
    frame();
    EXPECT_EQ(mgr_->throwGrace, 0);
    EXPECT_EQ(mgr_->throwGraceLeft, 0.0f);
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 1);
    cam_->SetCamCtrlMode(8, 0, 0.0f);
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 0) << "camera mode 8";
    // Held by the lock, and by the camera in mode 11.
    world_.throwing = 0;
    // No enemy is throwing any more, but the lock alone keeps the throw going. After it, the
    // camera's offset motion (mode 11) does the same. The throw ends when all three have let go.
    world_.throwLock = 1;
    frame();
    EXPECT_EQ(mgr_->thrown, 1);
    world_.throwLock = 0;
    cw()->mode = 11;
    frame();
    EXPECT_EQ(mgr_->thrown, 1);
    cw()->mode = 8;
    frame();
    EXPECT_EQ(mgr_->thrown, 0);
    EXPECT_EQ(cw()->mode, 1) << "back from the throw's camera";
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 0);
}

TEST_F(PlayerMgrTest, WithoutCameraControlAThrowWithoutGraceDisablesShots) {
    mgr_->thrown = 1;
    mgr_->throwGrace = 0;
    delete cam_;
    cam_ = nullptr;
    // With no camera there is no mode 8 to make an exception, so the ended grace alone decides.
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 1);
    mgr_->thrown = 0;
    EXPECT_EQ(mgr_->IsThrowShotDisable(), 0);
}

TEST_F(PlayerMgrTest, JumpingEnemyTurnsTheCameraUnlessACatchRuns) {
    // Nobody is in play, so the jump is refused and the camera stays where it is.
    EXPECT_EQ(mgr_->JumpingEnemy(0, 0), 0);
    EXPECT_EQ(cw()->mode, 1);
    play(0);
    EXPECT_EQ(mgr_->JumpingEnemy(0, 0), 1);
    EXPECT_EQ(cw()->mode, 3);
    cam_->SetCamCtrlMode(1, 0, 0.0f);
    ASSERT_EQ(catchBy(PLMGR_CATCH_CONTEXT_BOSS), 1);
    // During a catch the answer is still 1 but the camera is not turned, so the return value does
    // not tell whether mode 3 was set.
    EXPECT_EQ(mgr_->JumpingEnemy(0, 0), 1);
    EXPECT_EQ(cw()->mode, 1);
}

// ---------------------------------------------------------------------------
// Stage reset, modes and continues

TEST_F(PlayerMgrTest, InitResetsTheStageFlagsAndStopsOnlyAnEndlessShake) {
    world_.lightsOff.clear();
    // Each flag starts at the opposite of the value that Init should give it. The hold and
    // commentary flags are set as well because they must survive the reset.
    mgr_->throwGrace = 0;
    mgr_->catching = mgr_->pushDown = mgr_->pushAttack = mgr_->thrown = mgr_->pushEndSoundOn = 1;
    mgr_->holdOn = mgr_->commentaryOn = 1;
    KfVectorNNGL amp = v3(0, 1, 0);
    cam_->SetShake(&amp, 20.0f, 0, 2, 0.0f);
    PlMgr_Init();
    EXPECT_EQ(mgr_->throwGrace, 1);
    for (int32_t flag : {mgr_->catching, mgr_->pushDown, mgr_->pushAttack, mgr_->thrown, mgr_->pushEndSoundOn}) {
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(mgr_->holdOn, 1);
    EXPECT_EQ(mgr_->commentaryOn, 1);
    EXPECT_EQ(world_.lightsOff, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(cw()->shakeOn, 1) << "a timed shake goes on";
    // A length of -1 makes this shake endless, unlike the 20 frames above, so the second Init
    // stops it.
    cam_->SetShake(&amp, -1.0f, 0, 0, 0.0f);
    mgr_->Init();
    EXPECT_EQ(cw()->shakeOn, 0);
}

TEST_F(PlayerMgrTest, HoldAndSelectModesMovePlayersBetweenTwoFourAndFive) {
    play(0);
    pl(1)->state = PLSTATE_CONTINUE_ENTRY;
    mgr_->SetHoldMode(1);
    EXPECT_EQ(mgr_->holdOn, 1);
    EXPECT_EQ(mgr_->holdSkippable, 1);
    EXPECT_EQ(pl(0)->state, PLSTATE_HOLD);
    EXPECT_EQ(pl(1)->state, PLSTATE_CONTINUE_ENTRY);
    // Leaving the hold sends a held player to the start state and not straight back to play. The
    // player in the continue entry was not held and is not moved.
    mgr_->ResetHoldMode();
    EXPECT_EQ(mgr_->holdOn, 0);
    EXPECT_EQ(mgr_->holdSkippable, 0);
    EXPECT_EQ(pl(0)->state, PLSTATE_START);

    // State 7 counts as being in play, so the hold takes it too. The argument 0 here makes a hold
    // that cannot be skipped.
    pl(1)->state = PLSTATE_SPARE7;
    mgr_->SetHoldMode(0);
    EXPECT_EQ(pl(1)->state, PLSTATE_HOLD);
    mgr_->SetSelectMode();
    EXPECT_EQ(mgr_->holdOn, 0) << "the select mode leaves the hold mode";
    EXPECT_EQ(mgr_->selectOn, 1);
    EXPECT_EQ(pl(0)->state, PLSTATE_SELECT);
    EXPECT_EQ(pl(1)->state, PLSTATE_SELECT);
    // A player who has left the select state in the meantime keeps the state it has. The reset
    // moves just those still selecting.
    pl(1)->state = PLSTATE_PLAY;
    mgr_->ResetSelectMode();
    EXPECT_EQ(mgr_->selectOn, 0);
    EXPECT_EQ(pl(0)->state, PLSTATE_START);
    EXPECT_EQ(pl(1)->state, PLSTATE_PLAY);
}

TEST_F(PlayerMgrTest, WhoIsInPlayByStateAndWhoHasJoined) {
    struct Case {
        int s0, s1;
        int narrow, wide;
    };
    // The answers are -1 for nobody, 0 or 1 for that player alone and 2 for both. States 8 to 11
    // count just in the wide query: with 9 and 3 the narrow one gives player 1 and the wide one
    // gives both. States 0 and 12 count in neither.
    const Case cases[] = {{0, 0, -1, -1}, {3, 0, 0, 0},  {0, 7, 1, 1},  {1, 5, 2, 2},
                          {8, 0, -1, 0},  {9, 3, 1, 2},  {11, 10, -1, 2}, {12, 0, -1, -1}};
    for (const Case& c : cases) {
        pl(0)->state = c.s0;
        pl(1)->state = c.s1;
        EXPECT_EQ(mgr_->GetNowPlayer(0), c.narrow) << c.s0 << "," << c.s1;
        EXPECT_EQ(mgr_->GetNowPlayer(1), c.wide) << c.s0 << "," << c.s1;
    }
    const int joined[][3] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 2}};
    for (const auto& j : joined) {
        pl(0)->joined = j[0];
        pl(1)->joined = j[1];
        EXPECT_EQ(mgr_->GetUntilPlayer(), j[2]);
    }
}

TEST_F(PlayerMgrTest, CheckGameContinueMovesEveryoneOutOfPlayToTheContinueStart) {
    pl(0)->state = PLSTATE_CONTINUE_ENTRY;
    pl(1)->state = PLSTATE_PLAY;
    // One player still in play is enough to refuse, and the waiting player is not moved either.
    EXPECT_EQ(mgr_->CheckGameContinue(), 0);
    EXPECT_EQ(pl(0)->state, PLSTATE_CONTINUE_ENTRY);
    pl(1)->state = PLSTATE_OFF;
    EXPECT_EQ(mgr_->CheckGameContinue(), 1);
    // The waiting player goes on to the continue start while one who is off stays off. A player
    // who is out is moved, and the other, already at the continue start, does not hold the second
    // call up.
    EXPECT_EQ(pl(0)->state, PLSTATE_CONTINUE_START);
    EXPECT_EQ(pl(1)->state, PLSTATE_OFF);
    pl(1)->state = PLSTATE_OUT;
    EXPECT_EQ(mgr_->CheckGameContinue(), 1);
    EXPECT_EQ(pl(1)->state, PLSTATE_CONTINUE_START);
}

// ---------------------------------------------------------------------------
// Positions and aims

TEST_F(PlayerMgrTest, PlayerPositionsSitBesideTheCameraOnlyWithTwoPlayersOrWhenForced) {
    // A camera at (10, 2, 30) looking along +x: camera x is world +z.
    KfVectorNNGL p = v3(10, 2, 30), t = v3(60, 2, 30), u = v3(0, 1, 0);
    ASSERT_EQ(cam_->SetFixPosition(&p, &t, &u), 1);
    cam_->Main();
    KfVectorNNGL out, camPos;
    // Number 2 asks for the camera's own place, without any sideways shift.
    ASSERT_EQ(mgr_->GetPlayerPosition(&camPos, 2, 1.0f, 0), 1);
    expectVecNear(camPos, 10, 2, 30);
    play(0);
    for (int player : {0, 1}) {
        EXPECT_EQ(mgr_->GetPlayerPosition(&out, player, 2.0f, 0), 1);
        expectVecNear(out, 10, 2, 30);
    }
    // The shift is 5 units times the given factor, with player 0 to the left and player 1 to the
    // right. Here 30 - 5 * 2 = 20, and further down 30 + 5 * 0.5 = 32.5.
    EXPECT_EQ(mgr_->GetPlayerPosition(&out, 0, 2.0f, 1), 1);
    expectVecNear(out, 10, 2, 20);
    play(1);
    EXPECT_EQ(mgr_->GetPlayerPosition(&out, 0, 2.0f, 0), 1);
    expectVecNear(out, 10, 2, 20);
    EXPECT_EQ(mgr_->GetPlayerPosition(&out, 1, 0.5f, 0), 1);
    expectVecNear(out, 10, 2, 32.5f);
    EXPECT_EQ(mgr_->GetPlayerPosition(&out, 3, 1.0f, 0), 0);
    delete cam_;
    cam_ = nullptr;
    // Without a camera there is nothing to measure from, so even the camera's own place is
    // refused.
    EXPECT_EQ(mgr_->GetPlayerPosition(&out, 2, 1.0f, 0), 0);
}

TEST_F(PlayerMgrTest, ShotVectorsAndGunPositionsComeFromTheNamedPlayer) {
    pl(0)->aimDir = v3(1, 0, 0);
    pl(0)->mirrorDir = v3(2, 0, 0);
    pl(0)->doubleDir = v3(3, 0, 0);
    pl(1)->aimDir = v3(0, 1, 0);
    pl(1)->mirrorDir = v3(0, 2, 0);
    pl(1)->doubleDir = v3(0, 3, 0);
    KfVectorNNGL a, m, d, spare = v3(9, 9, 9);
    // The fourth output is not written, so its start value of 9 must still be there afterwards.
    ASSERT_EQ(mgr_->GetPlayerShotVector(&a, &m, &d, &spare, 1), 1);
    expectVecNear(a, 0, 1, 0);
    expectVecNear(m, 0, 2, 0);
    expectVecNear(d, 0, 3, 0);
    expectVecNear(spare, 9, 9, 9);
    // Null outputs are skipped. Number 2 falls back to player 0, while 3 is refused.
    ASSERT_EQ(mgr_->GetPlayerShotVector(&a, nullptr, nullptr, nullptr, 2), 1);
    expectVecNear(a, 1, 0, 0);
    EXPECT_EQ(mgr_->GetPlayerShotVector(&a, &m, &d, nullptr, 3), 0);

    // Both flags start at 7 so that the zeros show they are cleared even for a player number that
    // does not exist.
    unsigned shot = 7, onScreen = 7;
    mgr_->GetPlayerShot2DPosition(5, nullptr, nullptr, &shot, &onScreen);
    EXPECT_EQ(shot, 0u);
    EXPECT_EQ(onScreen, 0u);
    pl(0)->shotThisFrame = 1;
    pl(1)->shotThisFrame = 0;
    mgr_->GetPlayerShot2DPosition(2, nullptr, nullptr, &shot, nullptr);
    EXPECT_EQ(shot, 1u) << "player 2 means player 0";
    mgr_->GetPlayerShot2DPosition(1, nullptr, nullptr, &shot, nullptr);
    EXPECT_EQ(shot, 0u);
}

// ---------------------------------------------------------------------------
// Odds and ends

TEST_F(PlayerMgrTest, OneCoinFlagNeedsTheManagerAndBothPlayers) {
    pl(0)->oneCoin = 1;
    pl(1)->oneCoin = 1;
    EXPECT_EQ(PlMgr_GetOneCoinFlag(), 1);
    pl(1)->oneCoin = 0;
    EXPECT_EQ(PlMgr_GetOneCoinFlag(), 0);
    delete mgr_;
    mgr_ = nullptr;
    // The free functions look the manager up on each call, so after its deletion they give 0 or do
    // nothing.
    EXPECT_EQ(PlMgr_GetOneCoinFlag(), 0);
    PlMgr_Init();  // nothing without a manager
    EXPECT_EQ(PlMgr_GetPushDownRatio(), 0.0f);
}

TEST_F(PlayerMgrTest, ReleaseStageSpriteDataDeletesEveryHeldObject) {
    // The counter is shared by the player's object and the manager's own. The release deletes
    // both, clears the pointers and sets the count to 0.
    int deaths = 0;
    pl(0)->stageSprite = new CountedSprite(&deaths);
    mgr_->stageSprite = new CountedSprite(&deaths);
    mgr_->stageSpriteCount = 4;
    mgr_->ReleaseStageSpriteData();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(pl(0)->stageSprite, nullptr);
    EXPECT_EQ(mgr_->stageSprite, nullptr);
    EXPECT_EQ(mgr_->stageSpriteCount, 0);
    // The second call finds null pointers, so nothing is deleted twice.
    mgr_->ReleaseStageSpriteData();
    EXPECT_EQ(deaths, 2);
    // The destructor deletes the manager's own.
    mgr_->stageSprite = new CountedSprite(&deaths);
    delete mgr_;
    mgr_ = nullptr;
    EXPECT_EQ(deaths, 3);
}

TEST_F(PlayerMgrTest, NothingMovesWhileThePauseHoldsTheGame) {
    play(0);
    enemyPushDown(mgr_, 0, 5.0f);
    // A pusher is present and the two timers stand at 1, so a single unpaused frame would change
    // the values checked below. Five paused frames must leave them as they are.
    world_.pushers = 1;
    mgr_->thrown = 1;
    mgr_->throwGraceLeft = 1.0f;
    mgr_->pushEndSoundOn = 1;
    mgr_->pushEndSoundLeft = 1.0f;
    g_CPauseMgr.paused = 1;
    frames(5);
    EXPECT_EQ(mgr_->pushFactor, 1.0f);
    EXPECT_EQ(mgr_->swingAccepted, 0);
    EXPECT_EQ(mgr_->throwGraceLeft, 1.0f);
    EXPECT_EQ(mgr_->pushEndSoundLeft, 1.0f);
    EXPECT_TRUE(world_.sounds.empty());
}

}  // namespace

namespace {

// The camera's frame step rebuilds both players' aim rays through the pose
// it has just set, and holds (camera and aim alike) while the stage
// script's interpreter is stopped.
TEST_F(PlayerMgrTest, TheCameraStepRebuildsTheAimThroughItsNewPoseUnlessTheScriptIsStopped) {
    MlTaskSystem scriptTasks;
    MlTask* scriptRoot = new MlTask(&scriptTasks);
    CEvtMgr* evt = new_EvtMgr(scriptRoot);
    ASSERT_EQ(pEvtMgr, evt);
    // The fixed pose the camera holds: at (10, 2, 3) looking along -x.
    KfVectorNNGL p = v3(10, 2, 3), t = v3(-40, 2, 3), u = v3(0, 1, 0);
    ASSERT_EQ(cam_->SetFixPosition(&p, &t, &u), 1);
    struct Case {
        int scriptState;
        bool steps;
    };
    // State 1 is the stopped interpreter. It comes first, so the camera and the aim are first seen
    // standing still and then moving under the same set-up.
    for (const Case& c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.scriptState);
        evt->run->state = c.scriptState;
        // Somebody moved the camera since: the step puts it back.
        cam_->currentCamera->SetPosition(0.0f, 0.0f, 0.0f);
        cam_->currentCamera->SetTarget(0.0f, 0.0f, -50.0f);
        for (int i = 0; i < PLMGR_PLAYER_NUM; i++) {
            pl(i)->aimRefreshed = 0;
            // A place the camera does not take marks the players' data as untouched until the aim
            // is rebuilt.
            pl(i)->cameraPos = v3(-1, -1, -1);
        }
        cam_->Main();
        KfVectorNNGL at;
        ASSERT_EQ(cam_->GetCamPosition(&at), 1);
        if (!c.steps) {
            expectVecNear(at, 0, 0, 0);
        } else {
            expectVecNear(at, 10, 2, 3);
        }
        for (int i = 0; i < PLMGR_PLAYER_NUM; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pl(i)->aimRefreshed, c.steps ? 1 : 0);
            if (!c.steps) {
                expectVecNear(pl(i)->cameraPos, -1, -1, -1);
                continue;
            }
            // The ray through the camera as it now stands.
            KfVectorNNGL from, aim;
            // GetTarget works out a ray from the camera as it stands after the step. The stored
            // aim matches it just when the rebuild came after the new pose was set; an aim built
            // before that would still look along -z.
            ASSERT_EQ(pl(i)->GetTarget(5, 5, &from, &aim, nullptr, nullptr, nullptr), 1);
            expectVecNear(pl(i)->cameraPos, 10, 2, 3);
            expectVecNear(pl(i)->aimDir, aim.x, aim.y, aim.z);
            EXPECT_LT(pl(i)->aimDir.x, 0.0f) << "the ray looks along -x";
        }
    }
    delete scriptRoot;
    EXPECT_EQ(pEvtMgr, nullptr);
}

}  // namespace
