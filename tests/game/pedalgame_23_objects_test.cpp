// The balloon pump game's objects: the prioritised state machine on a small
// recording owner, the zombie kinds read from the level patterns, the queue
// zombie driven frame by frame at frame-time scales 1 and 2, the pumping
// character's motion chain and the flying zombies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/pedalgames/balloon20/p20_objects.h"
#include "game/pedalgames/balloon20/p20_state.h"
#include "game/pedalgames/balloon20/p20_zombie.h"
#include "graphics/hy_model.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/pedalgame23_objects_fixture.h"

namespace {

using pg23test::BalloonTest;

// ---------------------------------------------------------------------------
// The state machine.

struct Owner {
    // Each callback appends one entry, so comparing the whole log checks which callbacks ran and
    // in what order.
    std::vector<std::string> log;
    // When this is set, A makes a request from inside the machine's own step. That is the only way
    // to see how Exec orders clearing `pending` against running the state.
    const TState<Owner>* requestInExec = nullptr;
    StateUtil<Owner> machine{this};

    void aInit() { log.push_back("A.Init"); }
    void aExec()
    {
        log.push_back("A.Exec");
        if (requestInExec)
            machine.Request(*requestInExec);
    }
    void aExit() { log.push_back("A.Exit"); }
    void bInit() { log.push_back("B.Init"); }
    void bExec() { log.push_back("B.Exec"); }
    void bExit() { log.push_back("B.Exit"); }
};

// States are told apart by name only in these tests. `kB` and `kBareB` are both called "B", so the
// log has to show which of them ran.
const TState<Owner> kA("A", &Owner::aInit, &Owner::aExec, &Owner::aExit);
const TState<Owner> kB("B", &Owner::bInit, &Owner::bExec, &Owner::bExit);
const TState<Owner> kBareB("B", nullptr, &Owner::bExec, nullptr);

using Log = std::vector<std::string>;

TEST(P20StateUtil, ARequestIsTakenAtTheNextStepWithExitInitThenExec)
{
    Owner o;
    // A new machine sits in a state called "None" that logs nothing, so the first real transition
    // has no Exit entry and leaves "None" as `previous`.
    EXPECT_STREQ(o.machine.current.name, "None");
    o.machine.Exec();
    EXPECT_TRUE(o.log.empty()) << "nothing runs before a request";

    o.machine.Request(kA);
    EXPECT_TRUE(o.log.empty()) << "a request does nothing by itself";
    o.machine.Exec();
    EXPECT_EQ(o.log, (Log{"A.Init", "A.Exec"}));
    EXPECT_STREQ(o.machine.previous.name, "None");

    o.log.clear();
    o.machine.Request(kB);
    o.machine.Exec();
    EXPECT_EQ(o.log, (Log{"A.Exit", "B.Init", "B.Exec"}));
    EXPECT_STREQ(o.machine.previous.name, "A");
    EXPECT_STREQ(o.machine.current.name, "B");

    // States without Init or Exit skip them.
    o.log.clear();
    // Going back to A first gives the next transition a state with an Exit, so the log shows
    // A.Exit followed directly by B.Exec, with no gap for the null Init.
    o.machine.Request(kA);
    o.machine.Exec();
    o.log.clear();
    o.machine.Request(kBareB);
    o.machine.Exec();
    EXPECT_EQ(o.log, (Log{"A.Exit", "B.Exec"}));
}

TEST(P20StateUtil, TheLaterOfTwoRequestsWinsAndAPendingPriorityTwoDropsNewOnes)
{
    Owner o;
    // Both requests have priority 1 and the second overwrites the first. A is never entered, so
    // neither its Init nor its Exit appears in the log.
    o.machine.Request(kA);
    o.machine.Request(kB);
    EXPECT_EQ(o.machine.pending.requestPriority, 1);
    EXPECT_EQ(o.machine.pending.word, 1);
    o.machine.Exec();
    EXPECT_EQ(o.log, (Log{"B.Init", "B.Exec"}));

    o.log.clear();
    // `kA` is const, so a copy carries the higher priority. It is written straight into `pending`,
    // because the priority seen after a plain Request above is 1.
    TState<Owner> strong = kA;
    strong.requestPriority = 2;
    o.machine.pending = strong;
    o.machine.Request(kB);
    EXPECT_STREQ(o.machine.pending.name, "A") << "dropped behind the priority-2 request";
    o.machine.Exec();
    // B is still current from the first half of the test, hence B.Exit before A's entries.
    EXPECT_EQ(o.log, (Log{"B.Exit", "A.Init", "A.Exec"}));
}

TEST(P20StateUtil, ThePendingRequestIsClearedEveryStepAndARequestFromExecCostsAFrame)
{
    Owner o;
    TState<Owner> held = kA;
    // A hold priority of 1 refuses requests of priority 1, since 1 does not outrank 1. It counts
    // once A is current, so A itself is still entered from "None" with request priority 1.
    held.holdPriority = 1;
    o.machine.pending = held;
    o.machine.pending.requestPriority = 1;
    o.machine.Exec();
    ASSERT_STREQ(o.machine.current.name, "A");

    // A request that does not outrank the hold priority is dropped, not kept.
    o.log.clear();
    o.machine.Request(kB);
    o.machine.Exec();
    // The refusal costs A nothing: it gets neither Exit nor a second Init, and its Exec runs in
    // the same step as usual.
    EXPECT_EQ(o.log, (Log{"A.Exec"}));
    EXPECT_STREQ(o.machine.pending.name, "None");
    EXPECT_EQ(o.machine.pending.requestPriority, 0);

    // A second owner uses the plain `kA` without a hold priority, so what is seen next is a delay
    // and not a refusal.
    Owner p;
    p.machine.Request(kA);
    p.machine.Exec();
    p.requestInExec = &kB;
    p.log.clear();
    p.machine.Exec();
    EXPECT_EQ(p.log, (Log{"A.Exec"})) << "the request from Exec waits";
    // B is still pending after the step, although a step clears `pending`. The clearing therefore
    // has to come before the state's Exec; done afterwards, it would wipe out every request a
    // state makes for itself.
    EXPECT_STREQ(p.machine.pending.name, "B");
    p.requestInExec = nullptr;
    p.log.clear();
    p.machine.Exec();
    EXPECT_EQ(p.log, (Log{"A.Exit", "B.Init", "B.Exec"}));
}

// ---------------------------------------------------------------------------
// Zombie kinds.

int letterKind(char c, int place)
{
    // The row is the letter from 'A' to 'R' and the column is the place within its group of three.
    // 'H' is row 7, {0, 2, 0}, so its three zombies are of kinds 0, 2 and 0.
    static const int k[18][3] = {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {1, 1, 0}, {1, 1, 2}, {2, 2, 0},
                                 {2, 2, 1}, {0, 2, 0}, {2, 0, 2}, {2, 1, 0}, {1, 2, 1}, {2, 1, 2},
                                 {1, 0, 1}, {1, 2, 2}, {2, 1, 1}, {0, 2, 2}, {0, 0, 2}, {2, 0, 0}};
    // A character outside 'A' to 'R' gives kind 1, which the rows with "Z" and the lower-case 'a'
    // below also expect.
    return c >= 'A' && c <= 'R' ? k[c - 'A'][place] : 1;
}

TEST(P20Zombie, JudgeZombieReadsThreeKindsPerLetterAndRepeatsThePattern)
{
    // The letter is serial / 3, wrapped at the pattern's length, and the place is serial % 3.
    // Serial 4 of "BPBQHRPH" is letter 1, 'P', place 1, so kind 2. Serial 6 of "CB" wraps back to
    // 'C' and gives 2. Serial 32767 of "R" has place 1 and gives 0. An empty pattern gives 1.
    struct Row {
        const char* pattern;
        short serial;
        int kind;
    } rows[] = {
        {"BPBQHRPH", 0, 0}, {"BPBQHRPH", 4, 2}, {"CB", 0, 2},  {"CB", 3, 0},   {"CB", 5, 0},
        {"CB", 6, 2},       {"CB", -4, 2},      {"HP", 1, 2},  {"HP", 2, 0},   {"Z", 0, 1},
        {"CZ", 3, 1},       {"Ca", 4, 1},       {"", 0, 1},    {"R", 32767, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CP20_Zombie::JudgeZombie(r.pattern, r.serial), r.kind)
            << "\"" << r.pattern << "\" serial " << r.serial;

    // Eight-letter patterns: zombie n is letter (n div 3) mod 8, place n mod 3.
    for (int level = -1; level <= 16; level++) {
        const char* p = CP20_Zombie::PatternOf(level);
        ASSERT_EQ(std::string(p).size(), 8u);
        for (short n = 0; n < 60; n++)
            EXPECT_EQ(CP20_Zombie::JudgeZombie(p, n), letterKind(p[(n / 3) % 8], n % 3)) << level << " " << n;
        // Eight letters of three zombies make 24, so serial 24 is the first zombie again.
        EXPECT_EQ(CP20_Zombie::JudgeZombie(p, 24), CP20_Zombie::JudgeZombie(p, 0));
    }
    EXPECT_STREQ(CP20_Zombie::PatternOf(1), "AEAEAEAE");
    EXPECT_STREQ(CP20_Zombie::PatternOf(2), "AECALKEA");
    EXPECT_STREQ(CP20_Zombie::PatternOf(3), "BPBQHRPH");
    EXPECT_STREQ(CP20_Zombie::PatternOf(4), "BPHIBIQP");
    EXPECT_STREQ(CP20_Zombie::PatternOf(5), "AAKLKAGE");
    for (int level : {0, 6, 15, -1})
        EXPECT_STREQ(CP20_Zombie::PatternOf(level), "CCFCCJCC");

    // Level 3 starts with 'B' {0, 0, 0} and 'P' {0, 2, 2}. The zombie tests below rely on this:
    // serial 0 gives them kind 0, and serials 4 and 5 give kind 2.
    std::vector<int> level3;
    for (short n = 0; n < 6; n++)
        level3.push_back(CP20_Zombie::JudgeZombie(CP20_Zombie::PatternOf(3), n));
    EXPECT_EQ(level3, (std::vector<int>{0, 0, 0, 0, 2, 2}));
}

// ---------------------------------------------------------------------------
// The queue zombie.

class P20ZombieTest : public BalloonTest {
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked here before the banks are loaded.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(loadObjectBanks());
    }
    // A zombie of row `slot` with serial `serial` of level 3 (kinds 0 0 0
    // 0 2 2 ...), waiting at `pos` after its first step.
    void make(CP20_Zombie& z, int pos, int serial = 0, int slot = 0)
    {
        // The order matters. Slot and serial are set before CreateZombie, which picks kind, object
        // and motions from them, and `queuePos` before the first step, which enters Wait and puts
        // `offset` at the place for that position. Callers read `offset` right after this helper.
        z.init();
        z.slot = uint8_t(slot);
        z.serial = int16_t(serial);
        z.CreateZombie(3);
        z.queuePos = int16_t(pos);
        z.Machine().Exec();
        ASSERT_STREQ(name(z), "CP20_Zombie::Wait");
    }
    static const char* name(CP20_Zombie& z) { return z.Machine().current.name; }
    // Steps until the zombie's state is no longer `state`; the steps taken.
    static int stepsIn(CP20_Zombie& z, const char* state, int limit = 200)
    {
        // The step that leaves `state` is counted too, and the next state's Init and Exec have
        // already run in it. The frame counts in the tests depend on this. The limit ends the loop
        // if a state is never left.
        int n = 0;
        while (std::string(name(z)) == state && n < limit) {
            z.Machine().Exec();
            n++;
        }
        return n;
    }
};

TEST_F(P20ZombieTest, CreateZombieTakesTheObjectAndMotionsOfItsKindAndSlot)
{
    // The serial decides the kind and with it the object, wait and great motions. The slot changes
    // only the two success motions: kind 0 has 43 and 44 in slot 0, but 45 and 46 in slot 1.
    struct Row {
        int serial, slot, kind, object, wait, ss, sl, great;
    } rows[] = {
        {0, 0, 0, 1, 47, 43, 44, 37},
        {4, 0, 2, 0, 34, 30, 31, 24},
        {1, 1, 0, 1, 47, 45, 46, 37},
        {5, 1, 2, 0, 34, 32, 33, 24},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "serial " << r.serial << " slot " << r.slot);
        CP20_Zombie z;
        make(z, 2, r.serial, r.slot);
        EXPECT_EQ(z.kind, r.kind);
        EXPECT_EQ(modelOf(z.model), bankModel(r.object));
        EXPECT_EQ(z.motions[CP20_Zombie::MOT_WAIT], motion135(r.wait));
        EXPECT_EQ(z.motions[CP20_Zombie::MOT_SUCCESS_START], motion135(r.ss));
        EXPECT_EQ(z.motions[CP20_Zombie::MOT_SUCCESS_LOOP], motion135(r.sl));
        EXPECT_EQ(z.motions[CP20_Zombie::MOT_GREAT], motion135(r.great));
        EXPECT_EQ(motionOf(z.model), motion135(r.wait));
        EXPECT_FLOAT_EQ(z.speed, 1.4f);
        // A second creation releases the first copy.
        const unsigned before = HyObjectManagerGetDestroyedContainerCount();
        z.CreateZombie(3);
        EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), before + 1);
    }
}

TEST_F(P20ZombieTest, AtTheFrontAnAdvancePlaysTheJudgedReactionThenParksOutOfSight)
{
    struct Row {
        int judgement;
        const char* state;
        int motion;
        float length;
    } rows[] = {
        {1, "CP20_Zombie::Great", 37, pg23bank::GREAT_END},
        {2, "CP20_Zombie::Good", 40, pg23bank::GOOD_END},
        {3, "CP20_Zombie::Bad", 36, pg23bank::BAD_END},
    };
    for (float scale : {1.0f, 2.0f}) {
        setScale(scale);
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " judgement " << r.judgement);
            CP20_Zombie z;
            make(z, P20_QUEUE_FRONT);
            EXPECT_FLOAT_EQ(z.offset.x, 21.0f);
            EXPECT_FLOAT_EQ(z.offset.z, -20.0f);
            z.Machine().Exec();
            EXPECT_STREQ(name(z), "CP20_Zombie::Wait") << "no advance, no reaction";

            // The judgement has to be in place before the step that sees `advance`, because that
            // step uses up the advance and picks the reaction.
            z.judgement = int16_t(r.judgement);
            z.advance = 1;
            z.Machine().Exec();
            // The position changes at once, while the reaction is requested from inside Wait's
            // Exec and so begins one step later.
            EXPECT_EQ(z.queuePos, P20_QUEUE_LEAVING);
            EXPECT_EQ(z.advance, 0);
            EXPECT_STREQ(name(z), "CP20_Zombie::Wait") << "the reaction starts at the next step";
            z.Machine().Exec();
            ASSERT_STREQ(name(z), r.state);
            EXPECT_EQ(motionOf(z.model), motion135(r.motion));
            // The reaction fades in from kind 0's wait motion, 47. The rate rises by 0.125 per
            // frame of motion, which spreads the fade over 8 frames: 0.125 after the first step at
            // scale 1, and 0.25 at scale 2.
            EXPECT_EQ(z.model->GetDrawState().linkMotion, motion135(47));
            EXPECT_FLOAT_EQ(z.model->GetDrawState().linkRate, scale * 0.125f);
            // The leading 1 is the step above that entered the reaction. With a length of 15 at
            // scale 2, for example, the end is reached in frame 8 and the count is 9.
            const int frames = 1 + stepsIn(z, r.state);
            // The reaction reached its end in frame ceil(length / scale) and
            // asked for Wait, taken one step later.
            EXPECT_EQ(frames, int(std::ceil(r.length / scale)) + 1);
            EXPECT_STREQ(name(z), "CP20_Zombie::Wait");
            EXPECT_EQ(z.queuePos, P20_QUEUE_GONE);
            EXPECT_FLOAT_EQ(z.offset.x, 60.0f);
            EXPECT_FLOAT_EQ(z.offset.y, 0.0f);
            EXPECT_FLOAT_EQ(z.offset.z, -20.0f);
            // Out of sight it stays put whatever comes.
            z.advance = 1;
            for (int i = 0; i < 30; i++)
                z.Machine().Exec();
            EXPECT_STREQ(name(z), "CP20_Zombie::Wait");
            EXPECT_EQ(z.queuePos, P20_QUEUE_GONE);
        }
    }
}

TEST_F(P20ZombieTest, FurtherBackAnAdvanceStartsARandomDelayByPlaceThenARunOfOnePlace)
{
    // The waiting places lie 9 apart behind the front place at x = 21. The index is 2 - position,
    // so position 2 is at 30 and position -2 at 66.
    const float placeX[5] = {30.0f, 39.0f, 48.0f, 57.0f, 66.0f};
    for (float scale : {1.0f, 2.0f}) {
        setScale(scale);
        for (int pos = 2; pos >= -2; pos--) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " position " << pos);
            CP20_Zombie z;
            make(z, pos);
            EXPECT_FLOAT_EQ(z.offset.x, placeX[2 - pos]);
            z.advance = 1;
            z.Machine().Exec();
            ASSERT_EQ(z.delayRunning, 1);
            // The delay ran from its first frame.
            const float drawn = z.delay + scale;
            // The lower bound grows by 4 for each place further back: position 2 draws from 4 up
            // to 8, position -2 from 20 up to 24. The zombies nearer the front therefore start
            // first.
            const float base = 4.0f + 4.0f * float(2 - pos);
            EXPECT_GE(drawn, base);
            EXPECT_LT(drawn, base + 4.0f);
            // The place is not given up while the delay runs; the position goes up only when the
            // run starts.
            EXPECT_EQ(z.queuePos, pos);

            // The leading 1 is the step that started the delay. A drawn delay of 5.5 at scale 2
            // runs out in frame 3, and the run is taken in step 4.
            int frames = 1 + stepsIn(z, "CP20_Zombie::Wait");
            // The delay ran out in frame ceil(delay / scale) and the run was
            // taken one step later.
            EXPECT_EQ(frames, int(std::ceil(drawn / scale)) + 1);
            ASSERT_STREQ(name(z), "CP20_Zombie::Run");
            EXPECT_EQ(z.queuePos, pos + 1);
            EXPECT_EQ(motionOf(z.model), motion135(48));

            frames = stepsIn(z, "CP20_Zombie::Run");
            // There is no extra 1 here. Run's first frame was already played in the last step of
            // the previous count, which balances the switching step counted in this one. The run
            // plays at the zombie's speed of 1.4 times the frame-time scale.
            EXPECT_EQ(frames, int(std::ceil(pg23bank::RUN_END / (1.4f * scale))));
            ASSERT_STREQ(name(z), "CP20_Zombie::Wait");
            // The front place is not in the table: for position 2 the index 1 - pos would be -1,
            // so 21 is tested separately.
            EXPECT_FLOAT_EQ(z.offset.x, pos + 1 == 3 ? 21.0f : placeX[1 - pos]) << "at the next place";
        }
    }
}

TEST_F(P20ZombieTest, AnAdvanceThatArrivesWhileRunningWaitsAndThenStartsTheDelayAtOnce)
{
    CP20_Zombie z;
    make(z, 0);
    z.advance = 1;
    z.Machine().Exec();
    stepsIn(z, "CP20_Zombie::Wait");
    ASSERT_STREQ(name(z), "CP20_Zombie::Run");
    // The second advance arrives in the middle of the run. It has to be kept, or the zombie would
    // end up one place behind the queue.
    z.advance = 1;
    z.Machine().Exec();
    EXPECT_EQ(z.advance, 1) << "kept while running";
    EXPECT_EQ(z.delayRunning, 0);
    stepsIn(z, "CP20_Zombie::Run");
    ASSERT_STREQ(name(z), "CP20_Zombie::Wait");
    EXPECT_EQ(z.queuePos, 1);
    EXPECT_EQ(z.delayRunning, 1) << "the first waiting step started the delay";
    EXPECT_EQ(z.advance, 0);
    // From position 1 the delay is drawn from 4 + 4 x 1 = 8 up to 12. The 1 added back is the
    // frame already counted down by the first waiting step.
    EXPECT_GE(z.delay + 1.0f, 8.0f);
    EXPECT_LT(z.delay + 1.0f, 12.0f);
}

TEST_F(P20ZombieTest, ABurstWhileRunningToTheFrontTurnsTheRunIntoBadWhereTheRunBroughtIt)
{
    for (int slot : {0, 1}) {
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " scale " << scale);
            setScale(scale);
            CP20_Zombie z;
            make(z, 2, 0, slot);
            z.advance = 1;
            z.Machine().Exec();
            stepsIn(z, "CP20_Zombie::Wait");
            ASSERT_STREQ(name(z), "CP20_Zombie::Run");
            // `queuePos` is already the front position while the zombie is still running there, so
            // an advance now is answered with a reaction and not with another delay.
            ASSERT_EQ(z.queuePos, 3);
            z.Machine().Exec();
            const float x = z.offset.x;
            const float z0 = z.offset.z;
            // During a run the movement comes from the motion's node while `offset` stays put. An
            // interrupted run therefore has to add the distance covered so far to `offset`, or the
            // zombie would jump back to its old place.
            EXPECT_FLOAT_EQ(x, 30.0f) << "the offset stays at the old place while running";

            z.advance = 1;
            z.judgement = 3;
            z.Machine().Exec();
            // Two run steps of 1.4 x scale along a run moving node 1 by
            // (3, 0, 9) over its length.
            const float f = 3.0f * 1.4f * scale / pg23bank::RUN_END;
            EXPECT_EQ(z.queuePos, P20_QUEUE_LEAVING);
            // The motion's own axes are turned into the scene's: its z becomes movement towards
            // smaller x, and its x becomes movement along z with opposite signs for the two slots.
            EXPECT_NEAR(z.offset.x, x - pg23bank::kRunZ * f, 1e-4f);
            EXPECT_NEAR(z.offset.z, z0 + (slot == 0 ? 1.0f : -1.0f) * pg23bank::kRunX * f, 1e-4f);
            EXPECT_FLOAT_EQ(z.offset.y, 0.0f);
            z.Machine().Exec();
            EXPECT_STREQ(name(z), "CP20_Zombie::Bad") << "Bad replaced the Wait request of the same step";
        }
    }
}

TEST_F(P20ZombieTest, TheSuccessSignalEndsEveryWaitingZombieInSuccessLoop)
{
    // The four zombies cover the places the signal can find them in: at the front, further back in
    // slot 1, already parked out of sight, and in the middle of a reaction.
    CP20_Zombie front, back, gone, reacting;
    make(front, 3);
    make(back, 1, 0, 1);
    make(gone, P20_QUEUE_GONE);
    make(reacting, 3, 4);
    reacting.judgement = 1;
    reacting.advance = 1;
    reacting.Machine().Exec();
    reacting.Machine().Exec();
    ASSERT_STREQ(name(reacting), "CP20_Zombie::Great");
    for (CP20_Zombie* z : {&front, &back, &gone, &reacting})
        z->successSignal = 1;
    // Sixty steps leave time for the reaction to finish and for SuccessStart to play through. The
    // signal is set only once, so it has to be kept until the reacting zombie is back in Wait.
    for (int i = 0; i < 60; i++)
        for (CP20_Zombie* z : {&front, &back, &gone, &reacting})
            z->Machine().Exec();
    for (CP20_Zombie* z : {&front, &back, &gone, &reacting}) {
        EXPECT_STREQ(name(*z), "CP20_Zombie::SuccessLoop");
        EXPECT_EQ(motionOf(z->model), z->motions[CP20_Zombie::MOT_SUCCESS_LOOP]);
        // After this many steps a frame still below the end shows that the loop motion wraps.
        EXPECT_LT(z->motionFrame, float(pg23bank::SUCCESS_LOOP_END));
    }
    EXPECT_EQ(back.motions[CP20_Zombie::MOT_SUCCESS_LOOP], motion135(46)) << "slot 1's loop";
    EXPECT_EQ(reacting.motions[CP20_Zombie::MOT_SUCCESS_LOOP], motion135(31)) << "kind 2's loop";
    EXPECT_EQ(reacting.Machine().previous.name, std::string("CP20_Zombie::SuccessStart"));
}

// ---------------------------------------------------------------------------
// The pumping character.

class P20CreatorTest : public BalloonTest {
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(loadObjectBanks());
        // The index is the motion number used by SetMotionCreator. Motions 9 and 10 share item 73,
        // so `curMotion` tells them apart but the body's motion does not.
        const int items[P20_CREATOR_MOTIONS] = {69, 80, 78, 75, 83, 85, 64, 66, 87, 73, 73};
        for (int m = 0; m < P20_CREATOR_MOTIONS; m++)
            c.motions[m] = motion135(items[m]);
        // The fixture owns both copies and destroys them in TearDown before the base class tears
        // down.
        c.body = PedalDuplicateObject3D(P20_OBJ_BANK, 17);
        c.prop = PedalDuplicateObject3D(P20_OBJ_BANK, 13);
        c.propMotionA = motion135(82);
        c.propMotionB = motion135(77);
        c.body->SetMotion(c.motions[0]);
        c.prop->SetMotion(c.propMotionA);
        c.init();
    }
    void TearDown() override
    {
        PedalDestroyObject(c.body);
        PedalDestroyObject(c.prop);
        BalloonTest::TearDown();
    }
    CP20_Creator c;
};

TEST_F(P20CreatorTest, AskingForTheCurrentMotionChangesNothing)
{
    for (int i = 0; i < 5; i++)
        c.update();
    // Motion 0 is already current after `init`, so the request leaves the frame at 5 and starts no
    // cross-fade.
    c.SetMotionCreator(0);
    EXPECT_EQ(c.curMotion, 0);
    EXPECT_FLOAT_EQ(c.motionFrame, 5.0f);
    EXPECT_FLOAT_EQ(c.blendFrame, 0.0f);
    c.SetMotionCreator(3);
    c.update();
    c.update();
    c.SetMotionCreator(3);
    EXPECT_EQ(c.curMotion, 3);
    EXPECT_EQ(c.prevMotion, 0);
    EXPECT_FLOAT_EQ(c.motionFrame, 2.0f) << "kept playing, not restarted";
    // `blendFrame` keeps the frame the old motion had at the switch, here 5, while `motionFrame`
    // counts the new motion from 0.
    EXPECT_FLOAT_EQ(c.blendFrame, 5.0f);
}

TEST_F(P20CreatorTest, MotionOneLeadsToThePumpingLoopWhichIsNotCrossFadedAfterItFirstWraps)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        setScale(scale);
        // The same character is used for both scales, so it is reset before each pass.
        c.init();
        c.SetMotionCreator(1);
        EXPECT_EQ(motionOf(c.body), c.motions[1]);
        int frames = 0;
        while (c.curMotion == 1 && frames < 50) {
            c.update();
            frames++;
            // The update that reaches the end of motion 1 has already switched to motion 2, so the
            // prop is checked only while motion 1 is still current.
            if (c.curMotion == 1) {
                EXPECT_EQ(motionOf(c.prop), c.propMotionB) << "prop follows in motion 1";
                EXPECT_FLOAT_EQ(c.prop->GetDrawState().frame, c.motionFrame);
            }
        }
        // The follow-up motion is set in the same update that reaches the end. The zombies' state
        // machine, by contrast, needs one more step for a change.
        EXPECT_EQ(frames, int(std::ceil(pg23bank::HOLD_START_END / scale)));
        ASSERT_EQ(c.curMotion, 2);
        EXPECT_EQ(c.prevMotion, 1);
        EXPECT_EQ(c.noBlend, 0);
        EXPECT_EQ(motionOf(c.body), c.motions[2]);
        EXPECT_EQ(c.body->GetDrawState().linkMotion, c.motions[1]);
        EXPECT_FLOAT_EQ(c.body->GetDrawState().linkRate, 0.0f) << "switched at frame 0";

        c.update();
        EXPECT_FLOAT_EQ(c.body->GetDrawState().linkRate, scale * 0.125f);
        while (c.noBlend == 0 && frames < 100) {
            c.update();
            frames++;
        }
        // `noBlend` is set when the loop wraps to frame 0. Without it the fade rate, which follows
        // the frame, would start at 0 again and fade in from motion 1 at every wrap.
        ASSERT_EQ(c.noBlend, 1);
        EXPECT_EQ(c.curMotion, 2) << "the loop restarts itself";
        EXPECT_FLOAT_EQ(c.motionFrame, 0.0f);
        // At scale 1 six updates reach frame 6, where a fade would still be at 0.75, so a
        // cross-fade started by the wrap would show here.
        for (int i = 0; i < 6; i++) {
            c.update();
            EXPECT_EQ(c.body->GetDrawState().linkMotion, nullptr) << "no cross-fade after the wrap";
            EXPECT_FLOAT_EQ(c.body->GetDrawState().frame, c.motionFrame);
        }
        EXPECT_EQ(c.curMotion, 2);
        c.SetMotionCreator(3);
        c.update();
        EXPECT_EQ(c.noBlend, 0);
        EXPECT_EQ(c.body->GetDrawState().linkMotion, c.motions[2]) << "a switch blends again";
        EXPECT_EQ(motionOf(c.prop), c.propMotionA) << "prop follows in motion 3";
        EXPECT_FLOAT_EQ(c.prop->GetDrawState().frame, c.motionFrame);
    }
}

TEST_F(P20CreatorTest, MotionTenHoldsItsLastFrameAndTheChainFollowsEachMotionsEnd)
{
    c.SetMotionCreator(10);
    // Thirty updates go past the end of the motion, so a frame still equal to the end means it is
    // held and not wrapped.
    for (int i = 0; i < 30; i++)
        c.update();
    EXPECT_EQ(c.curMotion, 10);
    EXPECT_FLOAT_EQ(c.motionFrame, float(pg23bank::BURST_HOLD_END));
    EXPECT_FLOAT_EQ(c.body->GetDrawState().frame, float(pg23bank::BURST_HOLD_END));
    EXPECT_EQ(motionOf(c.prop), c.propMotionB);
    EXPECT_FLOAT_EQ(c.prop->GetDrawState().frame, float(pg23bank::BURST_HOLD_END));

    const struct {
        int from, to;
    } chain[] = {{0, 9}, {1, 2}, {3, 8}, {4, 5}, {6, 7}};
    for (const auto& step : chain) {
        // Asking for the current motion does nothing, so the character is moved to another motion
        // first to make sure the tested one starts from frame 0. Motion 0 needs a different one,
        // hence 5.
        c.SetMotionCreator(uint8_t(step.from == 0 ? 5 : 0));
        c.SetMotionCreator(uint8_t(step.from));
        int n = 0;
        while (c.curMotion == step.from && n < 100) {
            c.update();
            n++;
        }
        EXPECT_EQ(c.curMotion, step.to) << "after " << step.from;
    }

    // The prop is left alone outside motions 1, 3 and 10.
    c.SetMotionCreator(3);
    c.update();
    c.update();
    const float propFrame = c.prop->GetDrawState().frame;
    c.SetMotionCreator(4);
    for (int i = 0; i < 5; i++)
        c.update();
    EXPECT_FLOAT_EQ(c.prop->GetDrawState().frame, propFrame);
    EXPECT_EQ(motionOf(c.prop), c.propMotionA) << "motion 3's prop motion stays after it";
}

// ---------------------------------------------------------------------------
// The flying zombies.

class P20FlyTest : public BalloonTest {
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(loadObjectBanks());
    }
};

TEST_F(P20FlyTest, InitDrawsItsRandomNumbersInOrderAndTheLeftSideMirrorsOnlyX)
{
    for (int side : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        auto* g = new CP20_FlyZombieGrup();
        // The count is set before `init` to show that `init` leaves it alone; the caller has to
        // set the number of active members itself.
        g->count = 7;
        KfRandomSeed(77);
        g->init(int8_t(side));
        EXPECT_EQ(g->count, 7) << "count untouched";
        // Members drift towards their targets and stay on their side.
        CP20_FlyZombieGrup drift;
        // The same seed gives this group the same start and target points as `g`, which stays
        // untouched for the exact comparison below.
        KfRandomSeed(77);
        drift.init(int8_t(side));
        drift.count = P20_FLY_ZOMBIE_NUM;
        // The velocity starts at 0.002 of the distance and shrinks by 0.998 per call, so the steps
        // add up to at most 0.998 of the way and the target is never passed. After 600 calls about
        // 70 percent is covered.
        for (int f = 0; f < 600; f++)
            drift.update();
        for (const CP20_FlyZombie& z : drift.members)
            EXPECT_GT(z.position.x * float(side), 0.0f);
        KfRandomSeed(77);
        for (int i = 0; i < P20_FLY_ZOMBIE_NUM; i++) {
            const CP20_FlyZombie& z = g->members[i];
            // The draws have to stay in this order, one per statement: frame, start x, y, z, then
            // target x, y, z. Swapping two would hand each the other's random number. The side is
            // applied after the draw, so both sides use up the same sequence.
            const float frame = float(pg23bank::FLY_END) * KfRandom(1.0f);
            const float sx = (KfRandom(35.0f) + 2.0f) * float(side);
            const float sy = KfRandom(15.0f) + 100.0f;
            const float sz = KfRandom(25.0f) - 100.0f;
            const float tx = (KfRandom(160.0f) + 2.0f) * float(side);
            const float ty = KfRandom(50.0f) + 25.0f;
            const float tz = -150.0f - KfRandom(25.0f);
            EXPECT_FLOAT_EQ(z.frame, frame) << i;
            EXPECT_FLOAT_EQ(z.position.x, sx) << i;
            EXPECT_FLOAT_EQ(z.position.y, sy) << i;
            EXPECT_FLOAT_EQ(z.position.z, sz) << i;
            EXPECT_FLOAT_EQ(z.velocity.x, (tx - sx) * 0.002f) << i;
            EXPECT_FLOAT_EQ(z.velocity.y, (ty - sy) * 0.002f) << i;
            EXPECT_FLOAT_EQ(z.velocity.z, (tz - sz) * 0.002f) << i;
            EXPECT_EQ(g->marked[i], 0);
            EXPECT_EQ(modelOf(z.model), bankModel(3));
            EXPECT_EQ(motionOf(z.model), motion135(21));
            EXPECT_FLOAT_EQ(z.model->GetDrawState().frame, frame);
            if (side < 0) {
                EXPECT_LT(z.position.x, 0.0f);
                EXPECT_LT(tx, 0.0f);
            }
        }
        delete g;
    }
}

TEST_F(P20FlyTest, UpdateDecaysTheVelocityPerCallWhateverTheFrameTimeAndLoopsTheMotion)
{
    for (float scale : {1.0f, 2.0f}) {
        setScale(scale);
        CP20_FlyZombieGrup g;
        g.init(1);
        g.count = 2;
        const CP20_FlyZombie before0 = g.members[0];
        const CP20_FlyZombie before2 = g.members[2];
        g.update();
        const CP20_FlyZombie& z = g.members[0];
        EXPECT_FLOAT_EQ(z.velocity.x, before0.velocity.x * 0.998f);
        EXPECT_FLOAT_EQ(z.velocity.y, before0.velocity.y * 0.998f);
        // The velocity is reduced first and the position moves by the reduced value. Neither
        // depends on the scale; only the motion frame does.
        EXPECT_FLOAT_EQ(z.position.x, before0.position.x + before0.velocity.x * 0.998f);
        EXPECT_FLOAT_EQ(z.position.z, before0.position.z + before0.velocity.z * 0.998f);
        // At the end the frame goes back to exactly 0, and any part beyond the end is dropped.
        const float expectFrame = before0.frame + scale >= pg23bank::FLY_END ? 0.0f : before0.frame + scale;
        EXPECT_FLOAT_EQ(z.frame, expectFrame);
        EXPECT_FLOAT_EQ(g.members[2].position.x, before2.position.x) << "inactive members stay";
        for (int i = 0; i < 40; i++) {
            g.update();
            EXPECT_LT(g.members[1].frame, float(pg23bank::FLY_END));
        }
    }
}

TEST_F(P20FlyTest, WithCountZeroUpdateAndTheFailureDoNothing)
{
    CP20_FlyZombieGrup g;
    g.init(-1);
    g.count = 0;
    HyObject3D* model = g.members[0].model;
    const CP20_FlyZombie before = g.members[0];
    g.update();
    g.initFaild();
    g.updateFaild();
    EXPECT_EQ(g.members[0].model, model);
    EXPECT_FLOAT_EQ(g.members[0].position.y, before.position.y);
    EXPECT_FLOAT_EQ(g.members[0].frame, before.frame);
    EXPECT_TRUE(rec.created.empty());
}

TEST_F(P20FlyTest, TheFailureBurstsEveryActiveMemberIntoItsBurstObjectByMarkAndItFallsPerCall)
{
    CP20_FlyZombieGrup g;
    g.init(1);
    g.count = 3;
    // The mark is set after `init`, which clears all of them.
    g.marked[1] = 1;
    const CP20_FlyZombie before[3] = {g.members[0], g.members[1], g.members[2]};
    const float before3y = g.members[3].position.y;
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    g.initFaild();
    // Only the three active members have their model replaced, so exactly three copies are
    // released.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 3);
    ASSERT_EQ(rec.created.size(), 3u);
    for (int i = 0; i < 3; i++) {
        const SAcrPlayCreateParam& p = rec.created[size_t(i)];
        EXPECT_EQ(p.id, i + 2);
        EXPECT_EQ(p.kind, 0);
        EXPECT_EQ(p.bank, P20_BANK);
        EXPECT_EQ(p.packageEntry, 1);
        EXPECT_EQ(p.resourceEntry, 10);
        EXPECT_EQ(p.layer, 5);
        EXPECT_FLOAT_EQ(p.pos[1], before[i].position.y + 2.0f);
        EXPECT_EQ(p.rot[1], 0x8000);
        EXPECT_EQ(p.halted, 0);
        // The marked member gets object 11 and the unmarked ones object 4.
        EXPECT_EQ(modelOf(g.members[i].model), bankModel(i == 1 ? 11 : 4));
        EXPECT_EQ(g.members[i].motion, before[i].motion) << "keeps its motion";
    }
    EXPECT_EQ(rec.scales, (std::vector<std::pair<int, float>>{{2, 10.0f}, {3, 10.0f}, {4, 10.0f}}));
    EXPECT_EQ(modelOf(g.members[3].model), bankModel(3)) << "inactive members keep theirs";
    setScale(2.0f);
    g.updateFaild();
    g.updateFaild();
    // Two calls at scale 2 lower the member by 2, which is 1 per call. A fall that followed the
    // frame time would give 4.
    EXPECT_FLOAT_EQ(g.members[0].position.y, before[0].position.y - 2.0f);
    EXPECT_FLOAT_EQ(g.members[3].position.y, before3y) << "inactive members do not fall";
}

TEST_F(P20FlyTest, TheGroupsDestructorReleasesEveryModel)
{
    auto* g = new CP20_FlyZombieGrup();
    g->init(1);
    g->count = 2;
    g->initFaild();
    // The count is taken after the failure has replaced two models, so the difference is the
    // destructor's work alone. It covers the whole group, burst objects and inactive members
    // included, not just the first `count`.
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    delete g;
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + P20_FLY_ZOMBIE_NUM);
}

}  // namespace
