// Two free-running microsecond timers on the wall clock: channel 0, the
// normal timer, and channel 1, the system timer. Counts are 64-bit; unit
// conversions go through each channel's frequency.
#pragma once

#include <cstdint>

typedef uint64_t IzTimerCount;

// Initialisation record; no field of it is read.
struct IzTimerInfo {
    uint32_t reserved;
};

enum : uint8_t {
    IZ_TIMER_CHANNEL_NORMAL = 0,
    IZ_TIMER_CHANNEL_SYSTEM = 1,
};

// Channel 0.
int IzTimerInitialize(const IzTimerInfo* info);
void IzTimerClear();
IzTimerCount IzTimerGetCount();
IzTimerCount IzTimerGetFrequency();
IzTimerCount IzTimerMicroToCount(IzTimerCount microseconds);
IzTimerCount IzTimerMilliToCount(IzTimerCount milliseconds);
IzTimerCount IzTimerCountToMicro(IzTimerCount count);
IzTimerCount IzTimerCountToMilli(IzTimerCount count);

// Channel 1.
int IzTimerSystemInitialize(const IzTimerInfo* info);
void IzTimerSystemClear();
void IzTimerSystemFinish();
IzTimerCount IzTimerSystemGetCount();
IzTimerCount IzTimerSystemGetFrequency();
IzTimerCount IzTimerSystemMicroToCount(IzTimerCount microseconds);
IzTimerCount IzTimerSystemMilliToCount(IzTimerCount milliseconds);
IzTimerCount IzTimerSystemCountToMicro(IzTimerCount count);
IzTimerCount IzTimerSystemCountToMilli(IzTimerCount count);

// The wall clock the channels read, in microseconds; null restores the
// system's (gettimeofday). Tests drive the timers with a clock of their own.
void IzTimerSetClock(int64_t (*now)());

// Any channel: ch above 1 returns 0 (initialise, count), 1 (frequency),
// prints "invalid ch" (clear) or does nothing (reset). The conversions do not
// check ch.
int IzTimerInitialize(uint8_t ch, const IzTimerInfo* info);
void IzTimerClear(uint8_t ch);
void IzTimerReset(uint8_t ch);
void IzTimerFinish(uint8_t ch);
IzTimerCount IzTimerGetCount(uint8_t ch);
IzTimerCount IzTimerGetFrequency(uint8_t ch);
IzTimerCount IzTimerMicroToCount(uint8_t ch, IzTimerCount microseconds);
IzTimerCount IzTimerMilliToCount(uint8_t ch, IzTimerCount milliseconds);
IzTimerCount IzTimerCountToMicro(uint8_t ch, IzTimerCount count);
IzTimerCount IzTimerCountToMilli(uint8_t ch, IzTimerCount count);

// second - first, wrapping.
IzTimerCount IzTimerDiffCount(IzTimerCount first, IzTimerCount second);
