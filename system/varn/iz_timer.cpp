/*
 * Measures elapsed microseconds on two channels, each holding a start time and a frequency. A
 * count is the clock's present reading minus the channel's start, and the conversions scale by its
 * frequency. Initialise a channel before using it, since conversions give 0 until then. The forms
 * without a channel argument and the System forms only fix the channel and call the general ones.
 * All readings go through one replaceable clock function.
 */
#include "system/varn/iz_timer.h"

#include <sys/time.h>

#include <atomic>

#include "system/iz_error.h"

namespace {

struct IzTimerChannel {
    int64_t start;           // microseconds since the epoch at the last start or clear
    IzTimerCount frequency;  // counts per second; 0 before initialisation
};

const int CHANNEL_COUNT = 2;
const IzTimerCount MICRO_FREQUENCY = 1000000;

// Static storage starts zeroed, so before initialisation a count is the clock's whole reading, not
// an elapsed time.
IzTimerChannel _iz_timer_channels[CHANNEL_COUNT];

int64_t _izTimerWallClock() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Seconds are widened before multiplying so that the product is formed in 64 bits. 2 seconds
    // and 500 microseconds give 2000500.
    return int64_t(now.tv_sec) * 1000000 + int64_t(now.tv_usec);
}

// Read by every thread that reads a timer; a test may set it from another.
std::atomic<int64_t (*)()> _iz_timer_clock{_izTimerWallClock};

// The acquire load pairs with the release store in IzTimerSetClock, so whatever the setter
// prepared beforehand is visible to the clock function called here.
int64_t _izTimerNow() { return _iz_timer_clock.load(std::memory_order_acquire)(); }

bool _izTimerValid(uint8_t ch) { return ch < CHANNEL_COUNT; }

// Conversions do not check the channel: callers use 0 and 1 only. A channel
// above 1 reads as frequency 1 rather than outside the table.
IzTimerCount _izTimerFrequency(uint8_t ch) {
    return _izTimerValid(ch) ? _iz_timer_channels[ch].frequency : 1;
}

// Unsigned 64-bit product (wrapping) then quotient; a frequency of 0 (before
// initialisation) gives 0 rather than a division fault.
IzTimerCount _izTimerScale(IzTimerCount value, IzTimerCount multiplier, IzTimerCount divisor) {
    // Multiplying before dividing keeps the precision; the quotient is cut, not rounded.
    return divisor == 0 ? 0 : value * multiplier / divisor;
}

}  // namespace

// Null brings back the wall clock. Starts already stored are not converted, so clear the channels
// after changing the clock.
void IzTimerSetClock(int64_t (*now)()) { _iz_timer_clock.store(now ? now : _izTimerWallClock, std::memory_order_release); }

int IzTimerInitialize(uint8_t ch, const IzTimerInfo* info) {
    if (!_izTimerValid(ch)) {
        return 0;
    }
    // The frequency is fixed and info is not read, so one count equals one microsecond.
    _iz_timer_channels[ch].frequency = MICRO_FREQUENCY;
    _iz_timer_channels[ch].start = _izTimerNow();
    return 1;
}

void IzTimerClear(uint8_t ch) {
    if (!_izTimerValid(ch)) {
        IzErrorPrint("invalid ch");
        return;
    }
    _iz_timer_channels[ch].start = _izTimerNow();
}

// Does the same as IzTimerClear, except that an invalid channel is ignored without a message.
void IzTimerReset(uint8_t ch) {
    if (_izTimerValid(ch)) {
        _iz_timer_channels[ch].start = _izTimerNow();
    }
}

// Leaves the channel's start and frequency alone, so it can still be read afterwards.
void IzTimerFinish(uint8_t ch) {}

IzTimerCount IzTimerGetCount(uint8_t ch) {
    if (!_izTimerValid(ch)) {
        return 0;
    }
    // With a start of 5000000 and a clock reading of 5250000 the count is 250000, a quarter of a
    // second.
    return IzTimerCount(_izTimerNow() - _iz_timer_channels[ch].start);
}

IzTimerCount IzTimerGetFrequency(uint8_t ch) { return _izTimerFrequency(ch); }

IzTimerCount IzTimerMicroToCount(uint8_t ch, IzTimerCount microseconds) {
    return _izTimerScale(microseconds, _izTimerFrequency(ch), 1000000);
}

IzTimerCount IzTimerMilliToCount(uint8_t ch, IzTimerCount milliseconds) {
    // At the fixed frequency 250 milliseconds become 250 * 1000000 / 1000 = 250000 counts.
    return _izTimerScale(milliseconds, _izTimerFrequency(ch), 1000);
}

IzTimerCount IzTimerCountToMicro(uint8_t ch, IzTimerCount count) {
    return _izTimerScale(count, 1000000, _izTimerFrequency(ch));
}

IzTimerCount IzTimerCountToMilli(uint8_t ch, IzTimerCount count) {
    // Partial milliseconds are dropped: 1500 counts give 1500 * 1000 / 1000000 = 1.
    return _izTimerScale(count, 1000, _izTimerFrequency(ch));
}

// The earlier count goes first: 100 and 350 give 250.
IzTimerCount IzTimerDiffCount(IzTimerCount first, IzTimerCount second) { return second - first; }

int IzTimerInitialize(const IzTimerInfo* info) { return IzTimerInitialize(IZ_TIMER_CHANNEL_NORMAL, info); }
void IzTimerClear() { IzTimerClear(IZ_TIMER_CHANNEL_NORMAL); }
IzTimerCount IzTimerGetCount() { return IzTimerGetCount(IZ_TIMER_CHANNEL_NORMAL); }
IzTimerCount IzTimerGetFrequency() { return IzTimerGetFrequency(IZ_TIMER_CHANNEL_NORMAL); }
IzTimerCount IzTimerMicroToCount(IzTimerCount us) { return IzTimerMicroToCount(IZ_TIMER_CHANNEL_NORMAL, us); }
IzTimerCount IzTimerMilliToCount(IzTimerCount ms) { return IzTimerMilliToCount(IZ_TIMER_CHANNEL_NORMAL, ms); }
IzTimerCount IzTimerCountToMicro(IzTimerCount count) { return IzTimerCountToMicro(IZ_TIMER_CHANNEL_NORMAL, count); }
IzTimerCount IzTimerCountToMilli(IzTimerCount count) { return IzTimerCountToMilli(IZ_TIMER_CHANNEL_NORMAL, count); }

// Initialising or clearing through these forms writes only the system channel's entry in the
// table.
int IzTimerSystemInitialize(const IzTimerInfo* info) { return IzTimerInitialize(IZ_TIMER_CHANNEL_SYSTEM, info); }
void IzTimerSystemClear() { IzTimerClear(IZ_TIMER_CHANNEL_SYSTEM); }
void IzTimerSystemFinish() { IzTimerFinish(IZ_TIMER_CHANNEL_SYSTEM); }
IzTimerCount IzTimerSystemGetCount() { return IzTimerGetCount(IZ_TIMER_CHANNEL_SYSTEM); }
IzTimerCount IzTimerSystemGetFrequency() { return IzTimerGetFrequency(IZ_TIMER_CHANNEL_SYSTEM); }
IzTimerCount IzTimerSystemMicroToCount(IzTimerCount us) { return IzTimerMicroToCount(IZ_TIMER_CHANNEL_SYSTEM, us); }
IzTimerCount IzTimerSystemMilliToCount(IzTimerCount ms) { return IzTimerMilliToCount(IZ_TIMER_CHANNEL_SYSTEM, ms); }
IzTimerCount IzTimerSystemCountToMicro(IzTimerCount count) {
    return IzTimerCountToMicro(IZ_TIMER_CHANNEL_SYSTEM, count);
}
IzTimerCount IzTimerSystemCountToMilli(IzTimerCount count) {
    return IzTimerCountToMilli(IZ_TIMER_CHANNEL_SYSTEM, count);
}
