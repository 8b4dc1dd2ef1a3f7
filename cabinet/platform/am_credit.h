// Credit accounting: turns coin-counter readings and service switches into
// credits per player, keeps the coin bookkeeping, decides whether a player may
// start, formats the credit figure and queues coin sounds and coin events.
#pragma once
#include <cstddef>
#include <cstdint>

#include <semaphore.h>

// The 32-byte configuration (also stored in the platform's credit record).
enum {
    AM_CREDIT_CFG_MAX_CREDIT = 0,
    AM_CREDIT_CFG_SERVICE_LIMIT = 1,
    AM_CREDIT_CFG_PLAYERS = 2,
    AM_CREDIT_CFG_CHUTE_TYPE = 3,    // 0 common, 1 individual
    AM_CREDIT_CFG_SERVICE_TYPE = 4,  // 0 common, 1 individual
    AM_CREDIT_CFG_FREE_PLAY = 7,
    AM_CREDIT_CFG_COIN_RATE1 = 8,
    AM_CREDIT_CFG_COIN_RATE2 = 9,
    AM_CREDIT_CFG_BONUS_ADDER = 10,
    AM_CREDIT_CFG_COINS_PER_CREDIT = 11,
    AM_CREDIT_CFG_COST = 12,  // eight costs
    AM_CREDIT_CONFIG_SIZE = 32,
};

enum { AM_CREDIT_PLAYERS = 4, AM_CREDIT_POSITIONS = 3, AM_CREDIT_QUEUE = 16 };

// Credit data of one player.
struct AM_CREDIT_DATA {
    uint8_t credit;
    uint8_t remain;         // coins counted toward the next credit
    uint8_t coinToCredit;   // coins per credit in force
    uint8_t bonusRemain;    // coins counted toward the next bonus coin
    uint8_t serviceCount;   // service credits since the last coin
};
static_assert(sizeof(AM_CREDIT_DATA) == 5, "credit data");

// Bookkeeping words.
enum {
    AM_CREDIT_BOOK_COIN = 0,  // slots 1 to 4
    AM_CREDIT_BOOK_TOTAL_COIN = 4,
    AM_CREDIT_BOOK_COIN_CREDIT = 5,
    AM_CREDIT_BOOK_SERVICE_CREDIT = 6,
    AM_CREDIT_BOOK_TOTAL_CREDIT = 7,
    AM_CREDIT_BOOK_WORDS = 16,
};

struct AM_CREDIT_POSITION {
    uint16_t lastCounter[4];  // position 0: pending counter pulses per slot
    uint32_t pulseTimer;
    uint32_t previousBits;
    uint32_t serviceHold[4];
};

struct AM_CREDIT_EVENT {
    uint32_t type;  // 1 coin decrement, 2 coin counter pulse
    uint32_t value[3];
};
static_assert(sizeof(AM_CREDIT_EVENT) == 16, "credit event");

struct AM_CREDIT_INFO {
    uint8_t config[AM_CREDIT_CONFIG_SIZE];
    AM_CREDIT_DATA data[AM_CREDIT_PLAYERS];
    uint32_t bookkeeping[AM_CREDIT_BOOK_WORDS];
    int32_t modified[3];  // configuration, credit data, bookkeeping
    int32_t distributionCount;
    uint8_t distribution[AM_CREDIT_POSITIONS];
    AM_CREDIT_POSITION position[AM_CREDIT_POSITIONS];
    int32_t soundRead, soundWrite;
    uint8_t sound[AM_CREDIT_QUEUE];
    int32_t eventRead, eventWrite;
    AM_CREDIT_EVENT event[AM_CREDIT_QUEUE];
    sem_t semaphore;
};
extern AM_CREDIT_INFO amCreditInfo;

int amCreditInit(const uint8_t* config, const AM_CREDIT_DATA* data, const uint32_t* bookkeeping);
// Puts a new configuration in force while the service runs: the credits
// (cut to the new maximum), the coins counted toward the next credit (whole
// credits at the new rate become credits), the bonus and service counts,
// the queued sounds and events and the pending coin-meter pulses all go on.
// -1 for an invalid configuration, which changes nothing.
int amCreditApplyConfig(const uint8_t* config);
int amCreditExit();
int amCreditClear();
int amCreditClearRemain(int32_t clearCredits);
int amCreditSetDistribution(uint8_t first, uint8_t second);
int amCreditIsPresetConfig(const uint8_t* config);
int amCreditIsModified(uint32_t index);
int amCreditGetPlayer(uint32_t position, uint32_t slot);
int amCreditGetCoinRate(uint32_t slot);
int amCreditBookAddCoin(uint32_t bookSlot, uint32_t coins, uint32_t credits);
int amCreditBookAddService(uint32_t credits);
int amCreditAddCoin(uint8_t player, uint32_t coins);
int amCreditAddService(uint8_t player, uint32_t credits);
// counters: n 16-bit coin counters (positions 1 and 2); bits: coin switches
// in bits 0 to 3 (position 0), service switches in bits 4 to 7.
int amCreditUpdate(uint32_t position, uint32_t n, const uint16_t* counters, uint32_t bits);
int amCreditGetStatus(uint8_t player, uint8_t cost);
int amCreditIsEnough(uint8_t player, uint8_t cost);
int amCreditSetSound(uint8_t code);
int amCreditGetSound();
int amCreditSetEvent(uint32_t type, uint32_t v0, uint32_t v1, uint32_t v2);
// The oldest event in a static record, or null when there is none.
const AM_CREDIT_EVENT* amCreditGetEvent();
// A static text, or null in free play.
const char* amCreditGetCreditString(uint8_t player);
int amCreditLoadConfig(uint8_t* out);
int amCreditLoadData(AM_CREDIT_DATA* out);
int amCreditLoadBookkeeping(uint32_t* out);
