// Sample-counting timers: the renderer's sample clocks (the first one is the
// clock of the whole cue-based audio) and the audio side's countdown timers
// driven by that clock.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/fs/kelfs_list.h"

class KelSrTimer : public KelAllocator, public KelListItem {
public:
    static KelSrTimer* Create(_kelheap_struct* heap);
    virtual void Destroy();
    virtual ~KelSrTimer() {}

    // Adds the sign-extended count to the total.
    void Execute(int32_t samples) { total_ += (uint64_t)(int64_t)samples; }
    uint64_t GetValue() const { return total_; }

private:
    KelSrTimer() = default;
    uint64_t total_ = 0;
};

class KelSrTimerManager : public KelAllocator {
public:
    // Creates the manager and attaches its default timer (the manager is
    // returned without it when the timer cannot be made).
    static KelSrTimerManager* Create(_kelheap_struct* heap);
    // Destroys every timer, then the manager.
    virtual void Destroy();
    virtual ~KelSrTimerManager() {}

    void AttachTimer(KelSrTimer* timer);
    // Unlinks and destroys the timer; one not in the list is left alone.
    void DetachTimer(KelSrTimer* timer);
    void Execute(int32_t samples);
    // The first timer's total; 0 when the manager holds no timer.
    uint64_t GetDefaultTimerValue() const;
    KelSrTimer* GetDefaultTimer() const { return static_cast<KelSrTimer*>(first_); }

private:
    KelSrTimerManager() = default;
    KelListItem* first_ = nullptr;
    KelListItem* last_ = nullptr;
    _kelheap_struct* heap_ = nullptr;
};

class KelAuTimer : public KelAllocator, public KelListItem {
public:
    static KelAuTimer* Create(_kelheap_struct* heap);
    virtual void Destroy();
    virtual ~KelAuTimer() {}

    int32_t GetCounter() const { return counter_; }
    void AddCounter(int32_t n) { counter_ += n; }
    // Counts down by the samples elapsed since the previous update (low 32
    // bits, wrapping); the first update only records the time.
    void UpdateCounter(uint64_t now);
    void Execute(uint64_t now) { UpdateCounter(now); }

private:
    KelAuTimer() = default;
    int32_t counter_ = 0;
    uint64_t lastTime_ = 0;
};

class KelAuTimerManager : public KelAllocator {
public:
    static KelAuTimerManager* Create(_kelheap_struct* heap);
    // Unlinks its timers and deletes the manager only: the timers belong to
    // their users.
    virtual void Destroy();
    virtual ~KelAuTimerManager() {}

    void AttachTimer(KelAuTimer* timer);
    // Unlinks the timer without destroying it.
    void DetachTimer(KelAuTimer* timer);
    void Execute(uint64_t now);
    uint64_t GetExecutionCount() const { return executions_; }

private:
    KelAuTimerManager() = default;
    KelListItem* first_ = nullptr;
    KelListItem* last_ = nullptr;
    uint64_t executions_ = 0;
};
