// Credit accounting: coin sequences over configurations, service switches,
// switch coins and counter pulses, distribution, status and start, credit
// strings, queues, start-up normalisation and configuration checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_lib.h"

namespace {

// A valid configuration that a test bends one byte at a time. Bytes past the listed ones are zero.
// As the tests below use them, byte 0 is the credit maximum, 1 the service limit, 2 the player
// count, 3 the chute type, 7 free play, 10 the bonus adder, 11 the coins per credit and 12 onwards
// the price of each start item.
struct Config {
    uint8_t b[AM_CREDIT_CONFIG_SIZE] = {99, 9, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Returns the object itself so that changes chain, as in Config().set(0, 9).set(11, 2). On a
    // temporary the reference is good until the statement ends, which is long enough to copy it
    // into a row or pass its bytes to amCreditInit.
    Config& set(int i, uint8_t v)
    {
        b[i] = v;
        return *this;
    }
};

// Empties the queue as it reads, so a second call sees only sounds queued since. Zero is the
// library's answer for an empty queue and therefore ends the loop.
std::vector<int> drainSounds()
{
    std::vector<int> out;
    for (int s; (s = amCreditGetSound()) != 0;)
        out.push_back(s);
    return out;
}

// Copies each record as soon as it is fetched, so the result does not depend on how long the
// library's pointer stays good.
std::vector<AM_CREDIT_EVENT> drainEvents()
{
    std::vector<AM_CREDIT_EVENT> out;
    while (const AM_CREDIT_EVENT* e = amCreditGetEvent())
        out.push_back(*e);
    return out;
}

// Free play has no credit string and gives a null pointer, which must not reach the std::string
// constructor. The marker text makes such a case show up as an ordinary mismatch.
std::string creditString(uint8_t player)
{
    const char* s = amCreditGetCreditString(player);
    return s ? s : "<none>";
}

// SetUp opens nothing: a test calls start() or amCreditInit itself, because the configuration
// differs from test to test. The library state is global, so TearDown closes it and puts the debug
// level back for the next test.
class CreditTest : public ::testing::Test {
protected:
    void SetUp() override { amCreditDebugLevel = 0; }
    void TearDown() override
    {
        amCreditExit();
        amCreditDebugLevel = 0;
    }
    // Opens the library and then reads modification marks 1 and 2, since reading a mark clears it;
    // later checks then see only what the test itself changed. With the default distribution,
    // position 1 is served by slot and position 2 is refused. A failed assertion here leaves this
    // helper, not the calling test.
    void start(const Config& c, uint8_t first = 0x20, uint8_t second = 0)
    {
        ASSERT_EQ(amCreditInit(c.b, nullptr, nullptr), 0);
        amCreditSetDistribution(first, second);
        amCreditIsModified(1);
        amCreditIsModified(2);
    }
    // One update of position 1 with slot 1 at count and slot 2 unchanged.
    static void counter(uint16_t count, uint32_t position = 1, uint32_t bits = 0)
    {
        uint16_t counters[2] = {count, 0};
        ASSERT_EQ(amCreditUpdate(position, 2, counters, bits), 0);
    }
};

// Rows of coin sequences: readings of slot 1 at position 1 (the first reading
// is the baseline), with the expected credits, remainder, sounds, string and
// bookkeeping of coins and coin credits.
struct CoinRow {
    const char* name;
    Config config;
    std::vector<uint16_t> readings;
    int credits;
    int remain;
    std::vector<int> sounds;
    const char* string;
    uint32_t bookCoins;
    uint32_t bookCredits;
};

class CreditCoinTable : public CreditTest, public ::testing::WithParamInterface<CoinRow> {};

// Plays the readings one update at a time through amCreditUpdate, then compares all the places a
// coin leaves a trace. Sound 2 means at least one credit was gained and sound 1 that only the
// remainder grew. An update queues at most one sound however many coins it brought: 7 coins at 2
// per credit give 3 credits, remainder 1 and a single sound 2.
TEST_P(CreditCoinTable, CountsCoinsIntoCreditsSoundsAndBookkeeping)
{
    const CoinRow& row = GetParam();
    start(row.config);
    for (uint16_t r : row.readings)
        counter(r);
    EXPECT_EQ(amCreditInfo.data[0].credit, row.credits);
    EXPECT_EQ(amCreditInfo.data[0].remain, row.remain);
    EXPECT_EQ(drainSounds(), row.sounds);
    EXPECT_EQ(creditString(0), row.string);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_COIN], row.bookCoins);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_COIN], row.bookCoins);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_COIN_CREDIT], row.bookCredits);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_CREDIT], row.bookCredits);
}

// Differences are taken modulo 256, so 0x00FE to 0x0103 is 5 coins. In the capped row 0x10 to 0x24
// is 20 coins, worth 10 credits at 2 each; 9 are kept, and the books show 20 coins but 9 credits.
// In the last row the tenth coin is booked although it gains nothing. With the bonus adder at 3,
// the third coin brings one extra, so 3 coins make 4 credits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CreditCoinTable,
    ::testing::Values(
        CoinRow{"baseline_counts_nothing", Config(), {0x0010}, 0, 0, {}, "0 ", 0, 0},
        CoinRow{"one_coin_one_credit", Config(), {0x0010, 0x0011}, 1, 0, {2}, "1 ", 1, 1},
        CoinRow{"first_coin_of_two", Config().set(11, 2), {0x0010, 0x0011}, 0, 1, {1}, "1/2", 1, 0},
        CoinRow{"two_coins_at_two_per_credit", Config().set(11, 2), {0x0010, 0x0011, 0x0012}, 1, 0, {1, 2}, "1 ", 2,
                1},
        CoinRow{"three_and_a_half", Config().set(11, 2), {0x0010, 0x0017}, 3, 1, {2}, "3 1/2", 7, 3},
        CoinRow{"bonus_adder_three", Config().set(10, 3), {0x0010, 0x0011, 0x0012, 0x0013}, 4, 0, {2, 2, 2}, "4 ",
                3, 4},
        CoinRow{"chute_multiplier", Config().set(8, 3), {0x0010, 0x0011}, 3, 0, {2}, "3 ", 1, 3},
        CoinRow{"condition_bit_skipped_then_resumes", Config(), {0x0010, 0x4012, 0x0013, 0x0014}, 1, 0, {2}, "1 ", 1, 1},
        CoinRow{"wrap_modulo_256", Config(), {0x00FE, 0x0103}, 5, 0, {2}, "5 ", 5, 5},
        CoinRow{"capped_at_maximum", Config().set(0, 9).set(11, 2), {0x0010, 0x0024}, 9, 0, {2}, "9 ", 20, 9},
        CoinRow{"max_gains_nothing_no_sound", Config().set(0, 9), {0x0010, 0x0019, 0x001A}, 9, 0, {2}, "9 ", 10,
                9}),
    [](const ::testing::TestParamInfo<CoinRow>& info) { return std::string(info.param.name); });

// One coin is already waiting, so this one would complete a credit at 2 coins each. At the maximum
// of 9 nothing can be gained: the call returns 0, the number of credits added, and the waiting
// coin is lost too.
TEST_F(CreditTest, AtMaximumACoinDropsTheRemainderAndQueuesNoSound)
{
    start(Config().set(0, 9).set(11, 2));
    amCreditInfo.data[0].credit = 9;
    amCreditInfo.data[0].remain = 1;
    EXPECT_EQ(amCreditAddCoin(0, 1), 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 9);
    EXPECT_EQ(amCreditInfo.data[0].remain, 0);
    EXPECT_TRUE(drainSounds().empty());
}

// The output is captured in two parts to pin the message to the third coin, the one that completes
// the bonus; the first two must stay silent.
TEST_F(CreditTest, BonusMessageAtDebugLevel)
{
    start(Config().set(10, 3));
    amCreditDebugLevel = 1;
    ::testing::internal::CaptureStderr();
    amCreditAddCoin(0, 1);
    amCreditAddCoin(0, 1);
    std::string first = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    amCreditAddCoin(0, 1);
    std::string third = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.find("Bonus"), std::string::npos);
    EXPECT_NE(third.find("Bonus 1 coin(s)."), std::string::npos);
    EXPECT_EQ(amCreditInfo.data[0].credit, 4);
}

// The decrement event depends on where a reading lands, not on coins having arrived. 0x00FE to
// 0x0100 is 2 coins and ends on low byte 0, so one event of type 1 is queued for position 1.
TEST_F(CreditTest, CounterReachingLowByteZeroQueuesCoinDecrement)
{
    start(Config(), 0x10, 0x11);
    counter(0x00FE);
    counter(0x0100);
    EXPECT_EQ(amCreditInfo.data[0].credit, 2);
    std::vector<AM_CREDIT_EVENT> events = drainEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 1u);
    EXPECT_EQ(events[0].value[0], 1u);
    EXPECT_EQ(events[0].value[1], 1u);
    EXPECT_EQ(events[0].value[2], 0x0100u);

    // The second board goes from 0x00FE to 0x0102, which is 4 coins that pass low byte 0 without
    // stopping on it, so no event follows. Its first slot reads 0x8000 and adds nothing. The total
    // becomes 2 + 4 = 6 in entry 0, and the coins are booked under index 3, slot index 1 plus 2
    // for the second position.
    uint16_t second[2] = {0x8000, 0x00FE};
    ASSERT_EQ(amCreditUpdate(2, 2, second, 0), 0);
    second[1] = 0x0102;
    ASSERT_EQ(amCreditUpdate(2, 2, second, 0), 0);
    EXPECT_TRUE(drainEvents().empty());
    // Position 2 credits player 1 and books on slot 2 + 1.
    EXPECT_EQ(amCreditInfo.data[1].credit, 0);  // common chute: entry 0
    EXPECT_EQ(amCreditInfo.data[0].credit, 6);
    EXPECT_EQ(amCreditInfo.bookkeeping[3], 4u);
}

// The rise from 0x0005 to 0x0009 spans a reading with bit 0x4000 set, and those 4 steps are not
// credited afterwards. Counting resumes from 0x0009, so 0x000A is exactly one coin.
TEST_F(CreditTest, ConditionReadingDoesNotDisturbNextDifference)
{
    start(Config());
    counter(0x0005);  // baseline
    counter(0x4007);  // condition: skipped but remembered
    counter(0x0009);  // last was a condition reading: baseline again
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    counter(0x000A);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
}

// The switch is bit 0x10, and the counter is held at 0x8000 so that no coin can interfere. Six
// updates give nothing and the seventh gives the credit. Holding on for 93 more, 100 in all, must
// not repeat it. The credit has its own book entry, also counts in the credit total, and sounds
// like a coin credit.
TEST_F(CreditTest, ServiceSwitchNeedsSevenUpdatesAndGivesOneCredit)
{
    start(Config());
    for (int i = 0; i < 6; i++)
        counter(0x8000, 1, 0x10);
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    counter(0x8000, 1, 0x10);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    for (int i = 0; i < 93; i++)
        counter(0x8000, 1, 0x10);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_SERVICE_CREDIT], 1u);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_CREDIT], 1u);
    EXPECT_EQ(drainSounds(), std::vector<int>{2});
}

// Byte 1 sets the limit to 2, so the third service credit returns 0. A coin clears the count and
// allows service again, which leaves 2 + 1 + 1 = 4 credits.
TEST_F(CreditTest, ServiceCreditsStopAtLimitUntilACoin)
{
    start(Config().set(1, 2));
    EXPECT_EQ(amCreditAddService(0, 1), 1);
    EXPECT_EQ(amCreditAddService(0, 1), 1);
    EXPECT_EQ(amCreditAddService(0, 1), 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 2);
    amCreditAddCoin(0, 1);
    EXPECT_EQ(amCreditAddService(0, 1), 1);
    EXPECT_EQ(amCreditInfo.data[0].credit, 4);
}

// Individual chutes with byte 4 at 0 share the service switch. One press credits both players, so
// the call returns 2, and both draw on one count with a limit of 1. A coin for either player frees
// it: here player 1 pays and player 0's service works again.
TEST_F(CreditTest, SharedServiceCountInIndividualChute)
{
    start(Config().set(3, 1).set(4, 0).set(1, 1));
    EXPECT_EQ(amCreditAddService(1, 1), 2);  // both players
    EXPECT_EQ(amCreditAddService(0, 1), 0);  // shared limit reached
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    EXPECT_EQ(amCreditInfo.data[1].credit, 1);
    amCreditAddCoin(1, 1);  // resets the shared count
    EXPECT_EQ(amCreditAddService(0, 1), 2);
}

// A credit follows each press, but the counter pulses are spread out. Presses come at updates 1, 3
// and 5 and the pulses at 14, 28 and 42, well inside the 66 updates made. Position 0 carries
// switches without counters, so a null counter pointer is accepted here.
TEST_F(CreditTest, SwitchCoinsPulseCounterAtMostOnceEveryFourteenUpdates)
{
    start(Config());
    // Three presses of coin switch 1 on position 0.
    std::vector<int> pulseAt;
    uint32_t seq[] = {1, 0, 1, 0, 1, 0};
    int update = 0;
    for (uint32_t bits : seq) {
        ++update;
        ASSERT_EQ(amCreditUpdate(0, 0, nullptr, bits), 0);
        // Draining after each update is what ties a pulse to its update number; draining once at
        // the end would lose the spacing.
        for (const AM_CREDIT_EVENT& e : drainEvents()) {
            EXPECT_EQ(e.type, 2u);
            EXPECT_EQ(e.value[0], 1u);
            pulseAt.push_back(update);
        }
    }
    for (int i = 0; i < 60; i++) {
        ++update;
        ASSERT_EQ(amCreditUpdate(0, 0, nullptr, 0), 0);
        for (const AM_CREDIT_EVENT& e : drainEvents()) {
            EXPECT_EQ(e.type, 2u);
            EXPECT_EQ(e.value[0], 1u);
            pulseAt.push_back(update);
        }
    }
    EXPECT_EQ(amCreditInfo.data[0].credit, 3);
    EXPECT_EQ(amCreditInfo.bookkeeping[0], 3u);
    ASSERT_EQ(pulseAt.size(), 3u);
    EXPECT_EQ(pulseAt[0], 14);
    EXPECT_EQ(pulseAt[1] - pulseAt[0], 14);
    EXPECT_EQ(pulseAt[2] - pulseAt[1], 14);
}

// The bytes first and second are the distribution for positions 1 and 2, while slot counts from 0.
// A byte of 0x20 picks the player by slot, and 0x10 or 0x11 fixes the board to player 0 or 1.
struct DistRow {
    const char* name;
    uint8_t chute;
    uint8_t first, second;
    uint32_t position, slot;
    int player;
};

class CreditDistribution : public CreditTest, public ::testing::WithParamInterface<DistRow> {};

// Checks the same answer twice: as returned by amCreditGetPlayer and as acted on by
// amCreditUpdate. The tested slot goes from 0x8000 to 0x0001, which is its baseline, and then to
// 0x0002, which is one coin. The other slots stay at 0x8000 and count nothing.
TEST_P(CreditDistribution, CreditsThePlayerTheDistributionNames)
{
    const DistRow& row = GetParam();
    start(Config().set(3, row.chute), row.first, row.second);
    EXPECT_EQ(amCreditGetPlayer(row.position, row.slot), row.player);
    uint16_t counters[4] = {0x8000, 0x8000, 0x8000, 0x8000};
    ASSERT_EQ(amCreditUpdate(row.position, 4, counters, 0), 0);
    counters[row.slot] = 0x0001;
    ASSERT_EQ(amCreditUpdate(row.position, 4, counters, 0), 0);
    counters[row.slot] = 0x0002;
    ASSERT_EQ(amCreditUpdate(row.position, 4, counters, 0), 0);
    for (int p = 0; p < 2; p++)
        EXPECT_EQ(amCreditInfo.data[p].credit, p == row.player ? 1 : 0) << "player " << p;
}

// Anything that names no existing player falls back to player 0: 0x12 asks for player 2 of two,
// and slot 2 lies beyond both players. A common chute ignores the distribution's player and uses
// entry 0, even on the board fixed to player 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, CreditDistribution,
    ::testing::Values(DistRow{"individual_by_slot_0", 1, 0x20, 0, 1, 0, 0},
                      DistRow{"individual_by_slot_1", 1, 0x20, 0, 1, 1, 1},
                      DistRow{"individual_fixed_first_board", 1, 0x10, 0x11, 1, 1, 0},
                      DistRow{"individual_fixed_second_board", 1, 0x10, 0x11, 2, 0, 1},
                      DistRow{"individual_player_out_of_range", 1, 0x12, 0, 1, 0, 0},
                      DistRow{"individual_slot_beyond_players", 1, 0x20, 0, 1, 2, 0},
                      DistRow{"common_always_entry_0", 0, 0x10, 0x11, 2, 1, 0}),
    [](const ::testing::TestParamInfo<DistRow>& info) { return std::string(info.param.name); });

// A second distribution byte of 0 means there is no second board, so position 2 is refused like
// position 5. At position 1 the refusal comes from the missing counters. The entry still holds its
// start-up mark 0x8000, so the refused calls stored no reading there.
TEST_F(CreditTest, UpdateRefusesBadPositionsAndMissingCounters)
{
    start(Config(), 0x20, 0);
    uint16_t counters[2] = {1, 2};
    EXPECT_EQ(amCreditUpdate(2, 2, counters, 0), -1);
    EXPECT_EQ(amCreditUpdate(1, 2, nullptr, 0), -1);
    EXPECT_EQ(amCreditUpdate(5, 2, counters, 0), -1);
    EXPECT_EQ(amCreditUpdate(0xFFFFFFFFu, 2, counters, 0x01), -1);
    EXPECT_EQ(amCreditInfo.position[1].lastCounter[0], 0x8000);
}

// Item 0 costs 2 credits and item 1 costs 3. Status is 0 with no credit, 1 with some but too few,
// and 2 with enough, so 2 credits give status 2 for item 0 and 1 for item 1. Items run from 0 to
// 7. Despite its name, amCreditIsEnough also takes the price when it returns 1.
TEST_F(CreditTest, StatusAndStart)
{
    Config c;
    c.set(12, 2).set(13, 3);
    start(c);
    EXPECT_EQ(amCreditGetStatus(0, 0), 0);
    amCreditAddCoin(0, 1);
    EXPECT_EQ(amCreditGetStatus(0, 0), 1);
    // Set by hand because the bonus adder is off here; the zero expected after the paid start is
    // then a real change.
    amCreditInfo.data[0].bonusRemain = 1;
    amCreditAddCoin(0, 1);
    EXPECT_EQ(amCreditGetStatus(0, 0), 2);
    EXPECT_EQ(amCreditGetStatus(0, 1), 1);
    EXPECT_EQ(amCreditGetStatus(1, 0), 2);  // common chute answers from entry 0
    EXPECT_EQ(amCreditGetStatus(0, 8), 0);
    EXPECT_EQ(amCreditGetStatus(2, 0), 0);  // player equal to the player count
    EXPECT_EQ(amCreditIsEnough(0, 1), 0);
    // Clears the mark left by the coins, so the 1 read after the start can come only from
    // spending. The second read gives 0 because reading clears the mark.
    amCreditIsModified(1);
    EXPECT_EQ(amCreditIsEnough(1, 0), 1);
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    EXPECT_EQ(amCreditInfo.data[0].bonusRemain, 0);
    EXPECT_EQ(amCreditIsModified(1), 1);
    EXPECT_EQ(amCreditIsModified(1), 0);
}

// Free play answers as if there were enough credit for items 0 and 7 while both balances stay 0.
// Coins add nothing, and there is no string to show.
TEST_F(CreditTest, FreePlay)
{
    start(Config().set(7, 1));
    EXPECT_EQ(amCreditGetStatus(0, 0), 2);
    EXPECT_EQ(amCreditGetStatus(1, 7), 2);
    EXPECT_EQ(amCreditIsEnough(1, 7), 1);
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    EXPECT_EQ(amCreditInfo.data[1].credit, 0);
    EXPECT_EQ(amCreditAddCoin(0, 3), 0);
    EXPECT_EQ(amCreditGetCreditString(0), nullptr);
}

// Walks through the forms at 2 coins per credit: a bare fraction with no credits, "3 1/2" with
// both parts, and "3 " with its trailing space when nothing remains.
TEST_F(CreditTest, CreditStrings)
{
    start(Config().set(11, 2));
    EXPECT_EQ(creditString(0), "0/2");
    amCreditInfo.data[0].remain = 1;
    EXPECT_EQ(creditString(0), "1/2");
    amCreditInfo.data[0].credit = 3;
    EXPECT_EQ(creditString(0), "3 1/2");
    amCreditInfo.data[0].remain = 0;
    EXPECT_EQ(creditString(0), "3 ");
    // The divisor comes from the player's entry, not from the configuration. At one coin per
    // credit a fraction has no meaning, so a leftover remainder is not shown.
    amCreditInfo.data[0].coinToCredit = 1;
    amCreditInfo.data[0].remain = 1;
    EXPECT_EQ(creditString(0), "3 ");
}

// Both queues take 15 entries and refuse the sixteenth with -1. What was refused leaves no trace:
// entries come out in the order they went in, and the last is still 15.
TEST_F(CreditTest, QueuesHoldFifteenEntries)
{
    start(Config());
    for (int i = 1; i <= 15; i++) {
        EXPECT_EQ(amCreditSetSound((uint8_t)i), 0);
        EXPECT_EQ(amCreditSetEvent(1, (uint32_t)i, 0, 0), 0);
    }
    EXPECT_EQ(amCreditSetSound(16), -1);
    EXPECT_EQ(amCreditSetEvent(1, 16, 0, 0), -1);
    std::vector<int> sounds = drainSounds();
    ASSERT_EQ(sounds.size(), 15u);
    EXPECT_EQ(sounds.front(), 1);
    EXPECT_EQ(sounds.back(), 15);
    std::vector<AM_CREDIT_EVENT> events = drainEvents();
    ASSERT_EQ(events.size(), 15u);
    EXPECT_EQ(events.back().value[0], 15u);
    EXPECT_EQ(amCreditGetSound(), 0);
    EXPECT_EQ(amCreditGetEvent(), nullptr);
}

// The text is compared whole, with the type in decimal, the three values in hexadecimal and no
// line break at the end.
TEST_F(CreditTest, EventMessageAtDebugLevel)
{
    start(Config());
    amCreditDebugLevel = 1;
    ::testing::internal::CaptureStderr();
    amCreditSetEvent(1, 2, 3, 0x100);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "am_credit.c:amCreditSetEvent: 1 - 0x2 0x3 0x100");
}

// A result of -2 still leaves a working library: the defaults are loaded, they equal an unchanged
// Config, and marks 0, 1 and 2 are raised. A maximum of 8 is too small, while other tests run with
// 9.
TEST_F(CreditTest, InvalidConfigurationTakesDefaults)
{
    Config bad;
    bad.set(0, 8);
    EXPECT_EQ(amCreditInit(bad.b, nullptr, nullptr), -2);
    uint8_t out[32];
    ASSERT_EQ(amCreditLoadConfig(out), 0);
    EXPECT_EQ(memcmp(out, Config().b, 32), 0);
    EXPECT_EQ(amCreditIsModified(0), 1);
    EXPECT_EQ(amCreditIsModified(1), 1);
    EXPECT_EQ(amCreditIsModified(2), 1);
    EXPECT_EQ(amCreditIsModified(3), 0);
    EXPECT_EQ(amCreditInit(nullptr, nullptr, nullptr), -2);
    // Each row breaks one byte of an otherwise valid configuration, so a wrong answer points to
    // that byte. The bonus adder may be 0 or 9 but not 1, and byte 5 takes even 200.
    struct {
        int index;
        uint8_t value;
    } invalid[] = {{1, 0}, {2, 5}, {3, 2}, {4, 2}, {6, 2}, {7, 2}, {8, 0}, {9, 10}, {10, 1}, {11, 0}, {19, 10}};
    for (auto& row : invalid)
        EXPECT_EQ(amCreditInit(Config().set(row.index, row.value).b, nullptr, nullptr), -2) << row.index;
    EXPECT_EQ(amCreditInit(Config().set(10, 9).set(5, 200).b, nullptr, nullptr), 0);
}

// The accepted rows have equal ratios, no bonus and at most 5 on either side: 1:1 with 5 coins per
// credit, or 5:5 with 1. Raising both sides at once, as in 3:3 with 2 coins, is not a preset.
TEST_F(CreditTest, PresetConfigurations)
{
    struct {
        uint8_t r1, r2, bonus, cpc;
        int preset;
    } rows[] = {{1, 1, 0, 1, 1}, {1, 1, 0, 5, 1}, {5, 5, 0, 1, 1}, {2, 1, 0, 2, 0},
                {1, 1, 2, 1, 0}, {6, 1, 0, 1, 0}, {1, 1, 0, 6, 0}, {3, 3, 0, 2, 0}};
    for (auto& r : rows)
        EXPECT_EQ(amCreditIsPresetConfig(Config().set(8, r.r1).set(9, r.r2).set(10, r.bonus).set(11, r.cpc).b),
                  r.preset);
}

// From the first entry only the 5 whole credits survive; the started coin, bonus and service
// counts are reset and the rate returns to the configured 1. The 120 credits are cut to the
// maximum of 99. These repairs raise mark 1, while the bookkeeping is consistent and leaves mark 2
// down.
TEST_F(CreditTest, RestartKeepsWholeCreditsOnly)
{
    AM_CREDIT_DATA data[4] = {{5, 1, 7, 2, 3}, {120, 0, 1, 0, 0}};
    uint32_t book[16] = {3, 0, 0, 0, 3};
    ASSERT_EQ(amCreditInit(Config().b, data, book), 0);
    EXPECT_EQ(amCreditIsModified(1), 1);
    EXPECT_EQ(amCreditIsModified(2), 0);
    AM_CREDIT_DATA out[4] = {};
    ASSERT_EQ(amCreditLoadData(out), 0);
    EXPECT_EQ(out[0].credit, 5);
    EXPECT_EQ(out[0].remain, 0);
    EXPECT_EQ(out[0].coinToCredit, 1);
    EXPECT_EQ(out[0].bonusRemain, 0);
    EXPECT_EQ(out[0].serviceCount, 0);
    EXPECT_EQ(out[1].credit, 99);
    uint32_t bookOut[16];
    ASSERT_EQ(amCreditLoadBookkeeping(bookOut), 0);
    EXPECT_EQ(bookOut[4], 3u);

    // Data that needs no repair must not be reported as modified.
    AM_CREDIT_DATA clean[4] = {{5, 0, 1, 0, 0}, {2, 0, 1, 0, 0}};
    ASSERT_EQ(amCreditInit(Config().b, clean, book), 0);
    EXPECT_EQ(amCreditIsModified(1), 0);
}

// Three coins at 2 per credit are 1 credit and remainder 1, and clearing the remainder keeps the
// credit. The coins are also booked so that the zero after amCreditClear proves something. Book
// slots run from 0 to 3, so 4 is refused. Clearing gives even entry 3, beyond the two players, the
// configured rate.
TEST_F(CreditTest, ClearAndClearRemain)
{
    start(Config().set(11, 2));
    amCreditAddCoin(0, 3);
    amCreditBookAddCoin(0, 3, 1);
    EXPECT_EQ(amCreditBookAddCoin(4, 1, 1), -1);
    amCreditClearRemain(0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    EXPECT_EQ(amCreditInfo.data[0].remain, 0);
    amCreditClear();
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    EXPECT_EQ(amCreditInfo.data[3].coinToCredit, 2);
    EXPECT_EQ(amCreditInfo.bookkeeping[0], 0u);
    EXPECT_EQ(amCreditIsModified(2), 1);
}

}  // namespace
