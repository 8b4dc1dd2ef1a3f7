/*
 * Turns coin counters, switch bits and service buttons into credits for each player, and keeps the
 * totals, sounds and events that go with them. amCreditUpdate is the driver: it finds new coins,
 * asks which player and rate apply, adds the credits and books them. All of it lives in
 * amCreditInfo behind one semaphore that is not recursive. The helpers with a leading underscore
 * expect it to be held, while the public calls take it themselves and so must not be called with
 * it held. Callers start with amCreditInit, then poll the modified flags and both queues.
 */
#include "cabinet/platform/am_credit.h"

#include <cstdio>
#include <cstring>

#include "cabinet/platform/am_lib.h"

AM_CREDIT_INFO amCreditInfo;

static int s_open;
static AM_CREDIT_EVENT s_event;
static char s_creditString[16];

// The module's defaults, used when no valid configuration is given.
static const uint8_t Config_I[AM_CREDIT_CONFIG_SIZE] = {
    99, 9, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// This value has one of the condition bits set, so the first reading after amCreditInit never
// counts as coins. It only becomes the starting point for the next one, whatever the counter held
// at power-on.
static const uint16_t AM_CREDIT_COUNTER_BASELINE = 0x8000;
static const uint16_t AM_CREDIT_CONDITION_BITS = 0xC000;
// The timer runs from 13 down to 0 and the pulse goes out on the update after that, so two pulses
// are at least 14 updates apart.
static const uint32_t AM_CREDIT_PULSE_INTERVAL = 13;
static const uint32_t AM_CREDIT_SERVICE_HOLD = 7;

// Before amCreditInit (and after amCreditExit) there is no semaphore; the
// operations then work on the cleared state without one.
static void _amCreditLock()
{
    // sem_wait can return early on a signal; without the loop the caller would go on without
    // owning the state.
    if (s_open)
        while (sem_wait(&amCreditInfo.semaphore) != 0) {
        }
}

static void _amCreditUnlock()
{
    if (s_open)
        sem_post(&amCreditInfo.semaphore);
}

static const uint8_t* _cfg() { return amCreditInfo.config; }
static bool _freePlay() { return _cfg()[AM_CREDIT_CFG_FREE_PLAY] != 0; }
// With a common chute all players share entry 0 of the data.
static bool _commonChute() { return _cfg()[AM_CREDIT_CFG_CHUTE_TYPE] == 0; }
static bool _sharedService() { return !_commonChute() && _cfg()[AM_CREDIT_CFG_SERVICE_TYPE] == 0; }
// The count is capped at the array's size, so loops up to it stay inside data.
static int _players()
{
    int n = _cfg()[AM_CREDIT_CFG_PLAYERS];
    return n > AM_CREDIT_PLAYERS ? AM_CREDIT_PLAYERS : n;
}

static bool _inRange(uint8_t v, uint8_t lo, uint8_t hi) { return v >= lo && v <= hi; }

static bool _amCreditConfigValid(const uint8_t* c)
{
    if (!_inRange(c[0], 9, 99) || !_inRange(c[1], 1, 99) || !_inRange(c[2], 1, 4))
        return false;
    if (c[3] > 1 || c[4] > 1 || c[6] > 1 || c[7] > 1)
        return false;
    if (!_inRange(c[8], 1, 9) || !_inRange(c[9], 1, 9) || !_inRange(c[11], 1, 9))
        return false;
    // This field may be 0 or 2 to 9; 1 is the one small value refused.
    if (c[10] == 1 || c[10] > 9)
        return false;
    // The eight costs checked here match the limit of 8 in _amCreditGetStatus.
    for (int i = 0; i < 8; i++)
        if (!_inRange(c[AM_CREDIT_CFG_COST + i], 1, 9))
            return false;
    return true;
}

int amCreditInit(const uint8_t* config, const AM_CREDIT_DATA* data, const uint32_t* bookkeeping)
{
    // A second call starts afresh. The old semaphore must be destroyed before the memset wipes it,
    // and s_open is set again only at the end, when the state is complete.
    if (s_open)
        sem_destroy(&amCreditInfo.semaphore);
    s_open = 0;
    AM_CREDIT_INFO& s = amCreditInfo;
    memset(&s, 0, sizeof s);
    sem_init(&s.semaphore, 0, 1);
    for (int p = 0; p < AM_CREDIT_POSITIONS; p++) {
        // 0x20 means that the player is the slot number itself, as _amCreditGetPlayer decodes it.
        s.distribution[p] = 0x20;
        s.position[p].pulseTimer = AM_CREDIT_PULSE_INTERVAL;
        // Position 0 has no counters and uses this field for pulses still to be sent, so it starts
        // at 0 there.
        for (int slot = 0; slot < 4; slot++)
            s.position[p].lastCounter[slot] = p == 0 ? 0 : AM_CREDIT_COUNTER_BASELINE;
    }
    bool defaults = !config;
    if (config) {
        memcpy(s.config, config, sizeof s.config);
        defaults = !_amCreditConfigValid(s.config);
    }
    // A missing configuration and an invalid one are treated alike: the defaults are used, the
    // flag tells the caller to store them, and the call returns -2 although the module is ready.
    if (defaults) {
        memcpy(s.config, Config_I, sizeof s.config);
        s.modified[0] = 1;
    }
    int players = _players();
    if (data)
        memcpy(s.data, data, (size_t)players * sizeof(AM_CREDIT_DATA));
    uint8_t maxCredit = s.config[AM_CREDIT_CFG_MAX_CREDIT];
    uint8_t rate = s.config[AM_CREDIT_CFG_COINS_PER_CREDIT];
    if (defaults) {
        s.modified[1] = 1;
        for (int p = 0; p < players; p++) {
            // Data saved under an unusable configuration is discarded, even when the caller
            // supplied it.
            memset(&s.data[p], 0, sizeof s.data[p]);
            s.data[p].coinToCredit = rate;
        }
    } else {
        // Only whole credits survive a restart.
        AM_CREDIT_DATA before[AM_CREDIT_PLAYERS];
        memcpy(before, s.data, sizeof before);
        for (int p = 0; p < players; p++) {
            AM_CREDIT_DATA& d = s.data[p];
            if (d.credit > maxCredit)
                d.credit = maxCredit;
            d.remain = 0;
            d.bonusRemain = 0;
            d.serviceCount = 0;
            d.coinToCredit = rate;
        }
        // The flag is raised only if the adjustments changed something, which spares a needless
        // store at each start.
        s.modified[1] = memcmp(before, s.data, sizeof before) != 0;
    }
    if (bookkeeping)
        memcpy(s.bookkeeping, bookkeeping, sizeof s.bookkeeping);
    else
        s.modified[2] = 1;
    s_open = 1;
    return defaults ? -2 : 0;
}

int amCreditExit()
{
    if (s_open)
        sem_destroy(&amCreditInfo.semaphore);
    s_open = 0;
    memset(&amCreditInfo, 0, sizeof amCreditInfo);
    return 0;
}

int amCreditClear()
{
    _amCreditLock();
    // Every entry is cleared, also those beyond the configured number of players.
    for (AM_CREDIT_DATA& d : amCreditInfo.data) {
        memset(&d, 0, sizeof d);
        d.coinToCredit = _cfg()[AM_CREDIT_CFG_COINS_PER_CREDIT];
    }
    memset(amCreditInfo.bookkeeping, 0, sizeof amCreditInfo.bookkeeping);
    amCreditInfo.modified[1] = 1;
    amCreditInfo.modified[2] = 1;
    _amCreditUnlock();
    return 0;
}

int amCreditClearRemain(int32_t clearCredits)
{
    _amCreditLock();
    for (AM_CREDIT_DATA& d : amCreditInfo.data) {
        d.remain = 0;
        if (clearCredits)
            d.credit = 0;
    }
    amCreditInfo.modified[1] = 1;
    _amCreditUnlock();
    return 0;
}

int amCreditSetDistribution(uint8_t first, uint8_t second)
{
    _amCreditLock();
    // The count is also the highest position amCreditUpdate accepts, so 0 leaves only position 0
    // in use. A second value without a first is ignored.
    amCreditInfo.distributionCount = 0;
    amCreditInfo.distribution[0] = 0x20;
    if (first) {
        amCreditInfo.distribution[1] = first;
        amCreditInfo.distributionCount = 1;
        if (second) {
            amCreditInfo.distribution[2] = second;
            amCreditInfo.distributionCount = 2;
        }
    }
    _amCreditUnlock();
    return 0;
}

int amCreditIsPresetConfig(const uint8_t* config)
{
    if (!config)
        return 0;
    if (config[AM_CREDIT_CFG_BONUS_ADDER] != 0)
        return 0;
    uint8_t r1 = config[AM_CREDIT_CFG_COIN_RATE1], r2 = config[AM_CREDIT_CFG_COIN_RATE2];
    uint8_t cpc = config[AM_CREDIT_CFG_COINS_PER_CREDIT];
    if (r1 > 5 || r2 > 5 || cpc > 5)
        return 0;
    // Either one coin buys a credit, or both slots count each coin once. Rates 1 and 1 with 3
    // coins per credit pass, while rates 2 and 1 with 3 do not.
    return cpc == 1 || (r1 == 1 && r2 == 1) ? 1 : 0;
}

int amCreditIsModified(uint32_t index)
{
    if (index > 2)
        return 0;
    _amCreditLock();
    // Reading a flag also clears it, under one lock so that a change made meanwhile is not lost.
    // The caller has to store the block when it gets 1, since the next call returns 0. Index 0 is
    // the configuration, 1 the credit data and 2 the bookkeeping.
    int flag = amCreditInfo.modified[index];
    amCreditInfo.modified[index] = 0;
    _amCreditUnlock();
    return flag;
}

static int _amCreditGetPlayer(uint32_t position, uint32_t slot)
{
    if (_commonChute())
        return 0;
    if (position > 2)
        position = 1;
    // The high half of the byte picks the rule and the low half is a number: 0x11 is player 1 for
    // any slot, and 0x21 is the slot plus 1. With 0x21, slot 1 and two players the result is 2,
    // which is out of range and falls back to player 0.
    uint8_t d = amCreditInfo.distribution[position];
    int player = 0;
    if ((d & 0xF0) == 0x10)
        player = d & 0x0F;
    else if ((d & 0xF0) == 0x20)
        player = (int)slot + (d & 0x0F);
    if (player >= _players())
        player = 0;
    return player;
}

int amCreditGetPlayer(uint32_t position, uint32_t slot)
{
    _amCreditLock();
    int player = _amCreditGetPlayer(position, slot);
    _amCreditUnlock();
    return player;
}

static int _amCreditGetCoinRate(uint32_t slot)
{
    // Only a common chute tells the slots apart, with even slots on the first rate and odd ones on
    // the second.
    if (!_commonChute())
        return _cfg()[AM_CREDIT_CFG_COIN_RATE1];
    return _cfg()[(slot & 1) ? AM_CREDIT_CFG_COIN_RATE2 : AM_CREDIT_CFG_COIN_RATE1];
}

int amCreditGetCoinRate(uint32_t slot)
{
    _amCreditLock();
    int rate = _amCreditGetCoinRate(slot);
    _amCreditUnlock();
    return rate;
}

int amCreditBookAddCoin(uint32_t bookSlot, uint32_t coins, uint32_t credits)
{
    if (bookSlot > 3)
        return -1;
    _amCreditLock();
    uint32_t* book = amCreditInfo.bookkeeping;
    // The slot's own count and the totals change under one lock, so a reader never sees them
    // disagree.
    book[AM_CREDIT_BOOK_COIN + bookSlot] += coins;
    book[AM_CREDIT_BOOK_TOTAL_COIN] += coins;
    book[AM_CREDIT_BOOK_COIN_CREDIT] += credits;
    book[AM_CREDIT_BOOK_TOTAL_CREDIT] += credits;
    amCreditInfo.modified[2] = 1;
    _amCreditUnlock();
    return 0;
}

int amCreditBookAddService(uint32_t credits)
{
    _amCreditLock();
    amCreditInfo.bookkeeping[AM_CREDIT_BOOK_SERVICE_CREDIT] += credits;
    amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_CREDIT] += credits;
    amCreditInfo.modified[2] = 1;
    _amCreditUnlock();
    return 0;
}

// Adds credits to one entry, stopping at the maximum; the coin remainder is
// dropped at the cap. The sum is taken wider than 8 bits so that a large gain
// stops at the maximum instead of wrapping.
static void _amCreditGain(AM_CREDIT_DATA& d, uint32_t gained)
{
    uint32_t maxCredit = _cfg()[AM_CREDIT_CFG_MAX_CREDIT];
    uint32_t total = d.credit + gained;
    // Reaching the maximum exactly also drops the remainder. Callers therefore set remain before
    // this call; setting it afterwards would bring the coins back at the cap.
    if (total >= maxCredit) {
        total = maxCredit;
        d.remain = 0;
    }
    d.credit = (uint8_t)total;
}

int amCreditApplyConfig(const uint8_t* config)
{
    // The configuration is checked before the lock is taken, since only the caller's bytes are
    // read; a bad one changes nothing.
    if (!config || !_amCreditConfigValid(config))
        return -1;
    _amCreditLock();
    AM_CREDIT_INFO& s = amCreditInfo;
    if (memcmp(s.config, config, sizeof s.config) != 0) {
        memcpy(s.config, config, sizeof s.config);
        s.modified[0] = 1;
    }
    AM_CREDIT_DATA before[AM_CREDIT_PLAYERS];
    memcpy(before, s.data, sizeof before);
    uint8_t rate = s.config[AM_CREDIT_CFG_COINS_PER_CREDIT];
    uint8_t maxCredit = s.config[AM_CREDIT_CFG_MAX_CREDIT];
    for (int p = 0; p < _players(); p++) {
        AM_CREDIT_DATA& d = s.data[p];
        d.coinToCredit = rate;
        if (d.credit > maxCredit)
            d.credit = maxCredit;
        // Coins that now make whole credits become credits; the rest stay
        // counted toward the next one.
        uint32_t coins = d.remain;
        // With 3 coins waiting and a new rate of 2, one credit is added and 1 coin stays. Unlike
        // amCreditInit, this leaves the bonus remainder and the service count alone.
        d.remain = (uint8_t)(coins % rate);
        _amCreditGain(d, coins / rate);
    }
    if (memcmp(before, s.data, sizeof before) != 0)
        s.modified[1] = 1;
    _amCreditUnlock();
    return 0;
}

int amCreditAddCoin(uint8_t player, uint32_t coins)
{
    _amCreditLock();
    if (_freePlay() || player >= AM_CREDIT_PLAYERS) {
        _amCreditUnlock();
        return 0;
    }
    amDebugPrint(amCreditDebugLevel, "Inserted %d coin(s).", (int)coins);
    AM_CREDIT_DATA& d = amCreditInfo.data[_commonChute() ? 0 : player];
    uint8_t before = d.credit;
    uint32_t bonus = 0;
    uint8_t adder = _cfg()[AM_CREDIT_CFG_BONUS_ADDER];
    if (adder) {
        // Every full group of adder coins earns one more coin. With an adder of 4, 3 coins carried
        // over and 2 new ones, the sum is 5: one bonus coin, and 1 carried on.
        uint32_t sum = d.bonusRemain + coins;
        bonus = sum / adder;
        d.bonusRemain = (uint8_t)(sum % adder);
        if (bonus)
            amDebugPrint(amCreditDebugLevel, "Bonus %d coin(s).", (int)bonus);
    }
    uint32_t rate = _cfg()[AM_CREDIT_CFG_COINS_PER_CREDIT];
    // The rate is 0 while the state is cleared, before amCreditInit or after amCreditExit; this
    // avoids a division by zero.
    if (rate == 0)
        rate = 1;
    // New coins, bonus and leftover are pooled: 2 + 1 + 1 at a rate of 2 make two credits with
    // nothing left.
    uint32_t count = coins + bonus + d.remain;
    d.remain = (uint8_t)(count % rate);
    _amCreditGain(d, count / rate);
    // A coin resets the service count, so service credits become available again up to the limit.
    // With shared service that count is kept in entry 0 for everyone.
    if (_sharedService())
        amCreditInfo.data[0].serviceCount = 0;
    else
        d.serviceCount = 0;
    amCreditInfo.modified[1] = 1;
    // The gain is measured after the cap, so the bookkeeping gets the credits really added and not
    // those paid for.
    int gained = d.credit - before;
    bool belowMax = before < _cfg()[AM_CREDIT_CFG_MAX_CREDIT];
    _amCreditUnlock();
    // Sounds are queued after the unlock because amCreditSetSound takes the semaphore itself and
    // would otherwise wait forever. 2 stands for a gained credit and 1 for coins that did not
    // complete one; a player already at the maximum gets none.
    if (belowMax) {
        if (gained > 0)
            amCreditSetSound(2);
        else if (coins)
            amCreditSetSound(1);
    }
    return gained;
}

int amCreditAddService(uint8_t player, uint32_t credits)
{
    _amCreditLock();
    if (_freePlay() || player >= AM_CREDIT_PLAYERS) {
        _amCreditUnlock();
        return 0;
    }
    amDebugPrint(amCreditDebugLevel, "Service %d credit(s).", (int)credits);
    uint8_t maxCredit = _cfg()[AM_CREDIT_CFG_MAX_CREDIT];
    uint8_t limit = _cfg()[AM_CREDIT_CFG_SERVICE_LIMIT];
    int gained = 0;
    if (_sharedService()) {
        AM_CREDIT_DATA& shared = amCreditInfo.data[0];
        if (shared.serviceCount < limit) {
            bool granted = false;
            // Shared service gives the credits to every player below the maximum, and gained is
            // the sum: one credit for two players returns 2.
            for (int p = 0; p < _players(); p++) {
                AM_CREDIT_DATA& d = amCreditInfo.data[p];
                if (d.credit >= maxCredit)
                    continue;
                uint8_t before = d.credit;
                _amCreditGain(d, credits);
                gained += d.credit - before;
                granted = true;
            }
            // One press uses up one service count however many players it reached, and none if all
            // were full.
            if (granted)
                shared.serviceCount++;
        }
    } else {
        AM_CREDIT_DATA& d = amCreditInfo.data[_commonChute() ? 0 : player];
        if (d.serviceCount < limit && d.credit < maxCredit) {
            uint8_t before = d.credit;
            _amCreditGain(d, credits);
            gained = d.credit - before;
            d.serviceCount++;
        }
    }
    amCreditInfo.modified[1] = 1;
    _amCreditUnlock();
    if (gained > 0)
        amCreditSetSound(2);
    return gained;
}

int amCreditUpdate(uint32_t position, uint32_t n, const uint16_t* counters, uint32_t bits)
{
    _amCreditLock();
    // The position is tested before it is used as an index. The lock is released again at once
    // because the calls made for each slot take it themselves.
    bool refused = position > (uint32_t)amCreditInfo.distributionCount || (position != 0 && !counters);
    bool idle = !refused && amCreditInfo.distribution[position] == 0;
    _amCreditUnlock();
    if (refused)
        return -1;
    if (idle)
        return 0;
    // This position's record is worked on outside the lock, so updates of one position must not
    // overlap.
    AM_CREDIT_POSITION& pos = amCreditInfo.position[position];

    if (position != 0) {
        uint32_t slots = n < 4 ? n : 4;
        for (uint32_t slot = 0; slot < slots; slot++) {
            uint16_t now = counters[slot];
            uint16_t last = pos.lastCounter[slot];
            // A coin counts only if neither this reading nor the last carries a condition bit. A
            // flagged reading is still remembered below, so the one after it merely sets a new
            // starting point.
            if (!(now & AM_CREDIT_CONDITION_BITS) && !(last & AM_CREDIT_CONDITION_BITS) &&
                (now & 0xFF) != (last & 0xFF)) {
                // The difference is taken in 8 bits so that a counter rolling over still works:
                // from 0xFE to 0x01 is 3 coins.
                uint32_t coins = (uint32_t)(uint8_t)((now & 0xFF) - (last & 0xFF));
                int player = amCreditGetPlayer(position, slot);
                int gained = amCreditAddCoin((uint8_t)player, coins * (uint32_t)amCreditGetCoinRate(slot));
                // Slots 0 and 1 of position 2 are booked as 2 and 3, which keeps them apart from
                // position 1. The books get the plain coin count, before the rate is applied.
                amCreditBookAddCoin(position == 1 ? slot : slot + 2, coins, (uint32_t)gained);
                // A counter whose low byte came round to 0 asks for the board's
                // counter to be decremented by its upper byte.
                if ((now & 0xFF) == 0)
                    amCreditSetEvent(1, position, slot + 1, now & 0xFF00);
            }
            pos.lastCounter[slot] = now;
        }
    } else {
        for (uint32_t slot = 0; slot < 4; slot++) {
            uint32_t bit = 1u << slot;
            // A coin is counted when its switch bit goes from set to clear, so a bit that stays
            // set counts once.
            if ((pos.previousBits & bit) && !(bits & bit)) {
                int player = amCreditGetPlayer(0, slot);
                int gained = amCreditAddCoin((uint8_t)player, (uint32_t)amCreditGetCoinRate(slot));
                amCreditBookAddCoin(slot, 1, (uint32_t)gained);
                // Each coin adds a pulse that is still owed for this slot; the timer below spaces
                // them out.
                pos.lastCounter[slot]++;
            }
        }
        if (pos.pulseTimer) {
            pos.pulseTimer--;
        } else {
            uint32_t mask = 0;
            // One pulse is taken from every slot that owes some and all go into a single event:
            // slots 0 and 2 give the mask 5.
            for (uint32_t slot = 0; slot < 4; slot++)
                if (pos.lastCounter[slot]) {
                    pos.lastCounter[slot]--;
                    mask |= 1u << slot;
                }
            if (mask) {
                amCreditSetEvent(2, mask, 0, 0);
                pos.pulseTimer = AM_CREDIT_PULSE_INTERVAL;
            }
        }
    }

    for (uint32_t slot = 0; slot < 4; slot++) {
        if (bits & (0x10u << slot)) {
            // The credit is given on the seventh update in a row with the bit set, and only once
            // per press. Later updates raise the count to 8 and it is set back to 7, so it never
            // equals 7 at this test again until the button is released.
            if (++pos.serviceHold[slot] == AM_CREDIT_SERVICE_HOLD) {
                int gained = amCreditAddService((uint8_t)amCreditGetPlayer(position, slot), 1);
                amCreditBookAddService((uint32_t)gained);
            }
            if (pos.serviceHold[slot] > AM_CREDIT_SERVICE_HOLD)
                pos.serviceHold[slot] = AM_CREDIT_SERVICE_HOLD;
        } else {
            pos.serviceHold[slot] = 0;
        }
    }
    // The bits are saved last because the edge test above needs those of the previous call.
    pos.previousBits = bits;
    return 0;
}

static int _amCreditGetStatus(uint8_t player, uint8_t cost)
{
    if (player >= _players() || cost >= 8)
        return 0;
    if (_freePlay())
        return 2;
    const AM_CREDIT_DATA& d = amCreditInfo.data[_commonChute() ? 0 : player];
    // 2 means enough for this cost, 1 some credit or loose coins but too little, and 0 nothing at
    // all or an argument out of range.
    if (d.credit >= _cfg()[AM_CREDIT_CFG_COST + cost])
        return 2;
    return d.credit || d.remain ? 1 : 0;
}

int amCreditGetStatus(uint8_t player, uint8_t cost)
{
    _amCreditLock();
    int status = _amCreditGetStatus(player, cost);
    _amCreditUnlock();
    return status;
}

int amCreditIsEnough(uint8_t player, uint8_t cost)
{
    _amCreditLock();
    // Test and deduction share one lock, so two callers cannot spend the same credits. The test
    // guarantees that credit covers the cost, which keeps the subtraction from going below 0.
    int ok = _amCreditGetStatus(player, cost) == 2;
    if (ok) {
        AM_CREDIT_DATA& d = amCreditInfo.data[_commonChute() ? 0 : player];
        if (!_freePlay())
            d.credit = (uint8_t)(d.credit - _cfg()[AM_CREDIT_CFG_COST + cost]);
        // Coins counted toward a bonus lapse once a play is bought, in free play too.
        d.bonusRemain = 0;
        amCreditInfo.modified[1] = 1;
    }
    _amCreditUnlock();
    return ok;
}

int amCreditSetSound(uint8_t code)
{
    _amCreditLock();
    int next = (amCreditInfo.soundWrite + 1) % AM_CREDIT_QUEUE;
    int result = -1;
    // One place of the ring stays empty, since equal indexes mean that it is empty. When it is
    // full, the new code is dropped and the result is -1.
    if (next != amCreditInfo.soundRead) {
        amCreditInfo.sound[amCreditInfo.soundWrite] = code;
        amCreditInfo.soundWrite = next;
        result = 0;
    }
    _amCreditUnlock();
    return result;
}

int amCreditGetSound()
{
    _amCreditLock();
    // 0 reports an empty queue.
    int code = 0;
    if (amCreditInfo.soundRead != amCreditInfo.soundWrite) {
        code = amCreditInfo.sound[amCreditInfo.soundRead];
        amCreditInfo.soundRead = (amCreditInfo.soundRead + 1) % AM_CREDIT_QUEUE;
    }
    _amCreditUnlock();
    return code;
}

int amCreditSetEvent(uint32_t type, uint32_t v0, uint32_t v1, uint32_t v2)
{
    _amCreditLock();
    int next = (amCreditInfo.eventWrite + 1) % AM_CREDIT_QUEUE;
    int result = -1;
    if (next != amCreditInfo.eventRead) {
        amCreditInfo.event[amCreditInfo.eventWrite] = AM_CREDIT_EVENT{type, {v0, v1, v2}};
        amCreditInfo.eventWrite = next;
        result = 0;
        amDebugPrint(amCreditDebugLevel, "%s:%s: %d - 0x%X 0x%X 0x%X", "am_credit.c", "amCreditSetEvent", (int)type,
                     v0, v1, v2);
    }
    _amCreditUnlock();
    return result;
}

const AM_CREDIT_EVENT* amCreditGetEvent()
{
    _amCreditLock();
    const AM_CREDIT_EVENT* out = nullptr;
    if (amCreditInfo.eventRead != amCreditInfo.eventWrite) {
        // The event is copied out so that its place in the ring can be reused. The returned
        // pointer refers to this one static copy and holds only until the next event is fetched.
        s_event = amCreditInfo.event[amCreditInfo.eventRead];
        amCreditInfo.eventRead = (amCreditInfo.eventRead + 1) % AM_CREDIT_QUEUE;
        out = &s_event;
    }
    _amCreditUnlock();
    return out;
}

const char* amCreditGetCreditString(uint8_t player)
{
    _amCreditLock();
    const char* out = nullptr;
    if (!_freePlay() && player < AM_CREDIT_PLAYERS) {
        const AM_CREDIT_DATA& d = amCreditInfo.data[_commonChute() ? 0 : player];
        int c = d.credit, r = d.remain, q = d.coinToCredit;
        // At 3 coins per credit, 2 credits read "2 " and with one more coin "2 1/3", while one
        // coin alone reads "1/3" and nothing "0/3". At a rate of 1 or less only the credits are
        // shown. All players share the buffer, so the text lasts until the next call.
        if (q <= 1 || (c > 0 && r == 0))
            snprintf(s_creditString, sizeof s_creditString, "%s%d ", "", c);
        else if (c > 0)
            snprintf(s_creditString, sizeof s_creditString, "%s%d %d/%d", "", c, r, q);
        else
            snprintf(s_creditString, sizeof s_creditString, "%s%d/%d", "", r, q);
        out = s_creditString;
    }
    _amCreditUnlock();
    return out;
}

int amCreditLoadConfig(uint8_t* out)
{
    if (!out)
        return -1;
    _amCreditLock();
    memcpy(out, amCreditInfo.config, AM_CREDIT_CONFIG_SIZE);
    _amCreditUnlock();
    return 0;
}

int amCreditLoadData(AM_CREDIT_DATA* out)
{
    if (!out)
        return -1;
    _amCreditLock();
    // Only the configured players are copied; the caller's further entries keep what they had.
    memcpy(out, amCreditInfo.data, (size_t)_players() * sizeof(AM_CREDIT_DATA));
    _amCreditUnlock();
    return 0;
}

int amCreditLoadBookkeeping(uint32_t* out)
{
    if (!out)
        return -1;
    _amCreditLock();
    // The lock makes this one consistent snapshot; out must have room for the whole bookkeeping
    // array.
    memcpy(out, amCreditInfo.bookkeeping, sizeof amCreditInfo.bookkeeping);
    _amCreditUnlock();
    return 0;
}
