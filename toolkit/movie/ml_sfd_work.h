// Movie work memory: the memory a movie object gives the movie library for
// its player, from registered blocks and heaps with limits and priorities,
// and from the global heap when none of them can serve a request.
#pragma once

#include <cstdint>

#include "toolkit/movie/ml_sfd_control.h"

class IzHeap;

constexpr uint32_t ML_SFD_TAG_WORK = 0x53464457u;  // "SFDW", first letter high

enum : uint32_t {
    ML_SFD_WORK_SYSTEM_HEAP = 0,
    ML_SFD_WORK_USER_HEAP = 1,
    ML_SFD_WORK_USER_AREA = 2,
};

struct MlSfdHeapInfo {
    IzHeap* heap;
    uint32_t max_sum;
    uint32_t max_one;
    uint32_t min_one;
    uint32_t use_size;
    MlSfdHeapInfo* next;
    MlSfdHeapInfo* prev;
    uint32_t priority;
};

struct MlSfdMemInfo {
    void* buffer;
    uint32_t size;
    uint32_t max_one;
    uint32_t min_one;
    uint32_t use_size;
    MlSfdMemInfo* next;
    MlSfdMemInfo* prev;
    uint32_t priority;
};

struct MlSfdAllocInfo {
    uint32_t kind;
    void* pointer;
    uint32_t size;
    void* block;
    uint32_t work_size;
    MlSfdAllocInfo* next;
    MlSfdAllocInfo* prev;
};

class MlSfdWork : public virtual MlSfdControl {
public:
    MlSfdWork();
    ~MlSfdWork() override;

    void* AllocWork(unsigned size, unsigned align) override;
    int FreeWork(void* p) override;
    int IsWorkDivide(unsigned size) override;

    int RegistHeap(IzHeap* heap, unsigned max_sum, unsigned max_one, unsigned min_one, unsigned priority);
    int RegistMemory(void* buffer, unsigned size, unsigned max_one, unsigned min_one, unsigned priority);
    int UnregistHeap(IzHeap* heap);
    int UnregistMemory(void* buffer);
    int UnregistHeap();
    int UnregistMemory();
    void ShowWorkInfo();

    const MlSfdHeapInfo* GetHeapList() const { return m_heaps; }
    const MlSfdMemInfo* GetMemoryList() const { return m_memories; }
    const MlSfdAllocInfo* GetAllocList() const { return m_allocs; }

private:
    int _isUse(const MlSfdHeapInfo* entry) const;
    int _isUse(const MlSfdMemInfo* entry) const;
    void _pushAlloc(MlSfdAllocInfo* record);

    MlSfdHeapInfo* m_heaps;
    MlSfdMemInfo* m_memories;
    MlSfdAllocInfo* m_allocs;
};
