// What a soak cycle leaves behind in the C heap: the program's malloc family
// forwards to the C library's and counts the blocks live, small (under
// 64 KiB, by their usable size) and large apart: the large ones come and go
// with the software GL's drawing buffers. While the trace is on it also notes
// every block made with the call stack that made it and the record after
// which it was made, forgetting it when it is released; Kept() counts the
// blocks live that were made before a given record, Live() and Report() sum
// the blocks still live by call stack. The block heap's system blocks that
// wait in its per-thread reuse lists are released by the program though the
// C heap still holds them: Kept() and Live() leave out the blocks the heap
// says wait at that moment, and a block the heap hands out again is noted
// afresh, as if made then (Reuse, the heap's reuse watch while the trace is
// on). Include in one unit of a program only.
#pragma once

#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "system/iz_heapcore.h"
#include "system/iz_heapcore_watch.h"

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace alloctrace {

// Deep enough to reach the program's own call below the software GL's
// frames.
constexpr int kDepth = 28;
constexpr size_t kSlots = size_t(1) << 20;

struct Entry {
    void* p;  // null: empty
    size_t size;  // usable
    int tag;
    void* stack[kDepth];
};

constexpr size_t kSmall = 64 * 1024;
inline std::atomic<long long> s_smallBlocks{0}, s_smallBytes{0}, s_largeBlocks{0}, s_largeBytes{0};

inline void Count(size_t usable, int sign) {
    (usable < kSmall ? s_smallBlocks : s_largeBlocks) += sign;
    (usable < kSmall ? s_smallBytes : s_largeBytes) += sign * (long long)usable;
}

// An allocator that takes its blocks from the C library directly, past the
// counting: the soak run's own records of the counts, a block or so more
// each cycle, would otherwise grow the counts they record.
template <typename T>
struct Raw {
    using value_type = T;
    Raw() = default;
    template <typename U>
    Raw(const Raw<U>&) {}
    T* allocate(size_t n) {
        void* p = __libc_malloc(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { __libc_free(p); }
    template <typename U>
    bool operator==(const Raw<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const Raw<U>&) const {
        return false;
    }
};

inline Entry* s_table = nullptr;
inline volatile bool s_on = false;
inline volatile int s_tag = 0;  // the record after which blocks now made come
inline pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
inline thread_local bool t_inside = false;

inline size_t Slot(const void* p) { return (uintptr_t(p) >> 3) * 2654435761u % kSlots; }

// Counts a block made by the malloc family's entry that called it and, while
// the trace is on, notes it with its stack, which starts at that entry's
// caller. Counting and noting happen under one lock, so Kept() finds the two
// agreeing.
__attribute__((noinline)) inline void Note(void* p) {
    if (p == nullptr) {
        return;
    }
    const size_t usable = malloc_usable_size(p);
    if (!s_on || t_inside) {
        Count(usable, 1);
        return;
    }
    t_inside = true;
    void* stack[kDepth + 2] = {};
    backtrace(stack, kDepth + 2);  // [0] this function, [1] the malloc entry
    Entry e = {};
    e.p = p;
    e.size = usable;
    e.tag = s_tag;
    std::memcpy(e.stack, stack + 2, sizeof(e.stack));
    pthread_mutex_lock(&s_lock);
    Count(usable, 1);
    for (size_t i = Slot(p), n = 0; n < kSlots; i = (i + 1) % kSlots, n++) {
        if (s_table[i].p == nullptr) {
            s_table[i] = e;
            break;
        }
    }
    pthread_mutex_unlock(&s_lock);
    t_inside = false;
}

// Uncounts a block about to be released and forgets it. The table keeps no
// marks of released slots (the entries after one move back into it), so a
// trace that stays on for a whole run does not slow down as blocks come and
// go.
inline void Forget(void* p) {
    if (p == nullptr) {
        return;
    }
    const size_t usable = malloc_usable_size(p);
    if (s_table == nullptr || t_inside) {
        Count(usable, -1);
        return;
    }
    pthread_mutex_lock(&s_lock);
    Count(usable, -1);
    size_t i = Slot(p);
    for (size_t n = 0; n < kSlots && s_table[i].p != nullptr && s_table[i].p != p; n++) {
        i = (i + 1) % kSlots;
    }
    if (s_table[i].p == p) {
        for (size_t j = (i + 1) % kSlots; s_table[j].p != nullptr; j = (j + 1) % kSlots) {
            const size_t home = Slot(s_table[j].p);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                s_table[i] = s_table[j];
                i = j;
            }
        }
        s_table[i].p = nullptr;
    }
    pthread_mutex_unlock(&s_lock);
}

// The entry of a noted block, or null (s_lock held).
inline Entry* Find(const void* p) {
    for (size_t i = Slot(p), n = 0; n < kSlots && s_table[i].p != nullptr; i = (i + 1) % kSlots, n++) {
        if (s_table[i].p == p) {
            return &s_table[i];
        }
    }
    return nullptr;
}

// A block the heap hands out again from its reuse lists, on the thread that
// takes it: noted as made now, with the stack from the heap's hand-out on
// (a block made before the trace began is noted from now on).
__attribute__((noinline)) inline void Reuse(void* p) {
    if (!s_on || t_inside || p == nullptr) {
        return;
    }
    t_inside = true;
    void* stack[kDepth + 1] = {};
    backtrace(stack, kDepth + 1);  // [0] this function
    pthread_mutex_lock(&s_lock);
    Entry* e = Find(p);
    if (e == nullptr) {
        for (size_t i = Slot(p), n = 0; n < kSlots; i = (i + 1) % kSlots, n++) {
            if (s_table[i].p == nullptr) {
                e = &s_table[i];
                e->p = p;
                e->size = malloc_usable_size(p);
                break;
            }
        }
    }
    if (e != nullptr) {
        e->tag = s_tag;
        std::memcpy(e->stack, stack + 1, sizeof(e->stack));
    }
    pthread_mutex_unlock(&s_lock);
    t_inside = false;
}

// The blocks waiting in the heap's reuse lists, read under s_lock so that
// none of them is handed out again (Reuse waits for the lock) or released
// (Forget waits) before the caller has counted them; sorted by memory.
struct Waiting {
    std::vector<IzHeapWaiting, Raw<IzHeapWaiting>> blocks;
    int read = 0;  // blocks the heap listed (-1: no reuse watch set)
    bool Has(const void* p) const {
        const auto at = std::lower_bound(blocks.begin(), blocks.end(), p,
                                         [](const IzHeapWaiting& w, const void* q) { return w.memory < q; });
        return at != blocks.end() && at->memory == p;
    }
};
inline Waiting s_waiting;

inline void ReadWaitingLocked() {
    if (s_waiting.blocks.capacity() < 4096) {
        s_waiting.blocks.reserve(4096);
    }
    for (;;) {
        s_waiting.blocks.resize(s_waiting.blocks.capacity());
        s_waiting.read = _izHeapSystemGetWaiting(s_waiting.blocks.data(), int(s_waiting.blocks.size()));
        if (s_waiting.read <= int(s_waiting.blocks.size())) {
            break;
        }
        s_waiting.blocks.reserve(size_t(s_waiting.read) * 2);  // the C library's own blocks, uncounted
    }
    s_waiting.blocks.resize(size_t(std::max(s_waiting.read, 0)));
    std::sort(s_waiting.blocks.begin(), s_waiting.blocks.end(),
              [](const IzHeapWaiting& a, const IzHeapWaiting& b) { return a.memory < b.memory; });
}

// Starts noting blocks (the table made on the first start), each tagged with
// `tag`, the record after which it was made.
inline void Start(int tag) {
    if (s_table == nullptr) {
        void* stack[2];
        backtrace(stack, 2);  // loads the unwinder before any block is noted
        s_table = static_cast<Entry*>(
            mmap(nullptr, kSlots * sizeof(Entry), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    }
    s_tag = tag;
    s_on = true;
}

// Stops noting and forgets every block noted.
inline void Stop() {
    s_on = false;
    if (s_table != nullptr) {
        pthread_mutex_lock(&s_lock);
        madvise(s_table, kSlots * sizeof(Entry), MADV_DONTNEED);  // zeroes the table
        pthread_mutex_unlock(&s_lock);
    }
}

// The tag of the blocks made from now on.
inline void Tag(int tag) { s_tag = tag; }

// The blocks live now less those noted with a tag of `tag` or later and
// those waiting in the heap's reuse lists: with the tag of the cycle now
// ending, what lived through a whole cycle (a block in flight, made and
// released within one, never counts). Also what waits in the heap's lists,
// and how many of the lists (a thread's class) hold more than `keptBytes`.
struct Held {
    long long smallBlocks = 0, smallBytes = 0, largeBlocks = 0, largeBytes = 0;
    long long waitingBlocks = 0, waitingBytes = 0;  // -1: the heap's lists not read
    long long overfullLists = 0;
};
inline Held Kept(int tag, unsigned keptBytes = 32768) {
    Held h;
    const bool inside = t_inside;
    t_inside = true;
    pthread_mutex_lock(&s_lock);
    h.smallBlocks = s_smallBlocks.load();
    h.smallBytes = s_smallBytes.load();
    h.largeBlocks = s_largeBlocks.load();
    h.largeBytes = s_largeBytes.load();
    const auto drop = [&](size_t size) {
        (size < kSmall ? h.smallBlocks : h.largeBlocks)--;
        (size < kSmall ? h.smallBytes : h.largeBytes) -= (long long)size;
    };
    ReadWaitingLocked();
    for (size_t i = 0; s_table != nullptr && i < kSlots; i++) {
        const Entry& e = s_table[i];
        if (e.p != nullptr && e.tag >= tag) {
            drop(e.size);
        }
    }
    h.waitingBlocks = h.waitingBytes = s_waiting.read < 0 ? -1 : 0;
    // Each waiting block's list (its thread and class), outside the counted heap.
    std::vector<std::pair<int, unsigned>, Raw<std::pair<int, unsigned>>> lists;
    lists.reserve(s_waiting.blocks.size());
    for (const IzHeapWaiting& w : s_waiting.blocks) {
        const Entry* e = s_table ? Find(w.memory) : nullptr;
        const size_t size = e ? e->size : malloc_usable_size(w.memory);
        if (e == nullptr || e->tag < tag) {
            drop(size);
        }
        h.waitingBlocks++;
        h.waitingBytes += (long long)size;
        lists.push_back({w.thread, w.bytes});
    }
    std::sort(lists.begin(), lists.end());
    for (size_t i = 0, j = 0; i < lists.size(); i = j) {
        unsigned long long bytes = 0;
        for (j = i; j < lists.size() && lists[j] == lists[i]; j++) {
            bytes += lists[j].second;
        }
        h.overfullLists += bytes > keptBytes;
    }
    pthread_mutex_unlock(&s_lock);
    t_inside = inside;
    return h;
}

// Live blocks summed by call stack.
struct StackSum {
    size_t bytes = 0, blocks = 0;
    void* stack[kDepth] = {};
};
using StackSums = std::vector<StackSum, Raw<StackSum>>;

inline bool StackBefore(const StackSum& a, const StackSum& b) {
    return std::memcmp(a.stack, b.stack, sizeof(a.stack)) < 0;
}

// The noted blocks still live that were made after records `from` to `to`,
// summed by call stack, in the order of their stacks. Its lists lie outside
// the counted heap, so taking them at a record moves no count.
inline StackSums Live(int from, int to) {
    StackSums all;
    if (s_table == nullptr) {
        return all;
    }
    const bool inside = t_inside;
    t_inside = true;
    pthread_mutex_lock(&s_lock);
    ReadWaitingLocked();
    for (size_t i = 0; i < kSlots; i++) {
        const Entry& e = s_table[i];
        if (e.p != nullptr && e.tag >= from && e.tag <= to && !s_waiting.Has(e.p)) {
            StackSum s;
            s.bytes = e.size;
            s.blocks = 1;
            std::memcpy(s.stack, e.stack, sizeof(s.stack));
            all.push_back(s);
        }
    }
    pthread_mutex_unlock(&s_lock);
    const auto sameStack = [](const StackSum& a, const StackSum& b) {
        return std::memcmp(a.stack, b.stack, sizeof(a.stack)) == 0;
    };
    std::sort(all.begin(), all.end(), StackBefore);
    StackSums sums;
    for (const StackSum& s : all) {
        if (!sums.empty() && sameStack(sums.back(), s)) {
            sums.back().bytes += s.bytes;
            sums.back().blocks++;
        } else {
            sums.push_back(s);
        }
    }
    t_inside = inside;
    return sums;
}

// The file name of the object (program or library) an address lies in, or
// "" where none is known.
inline const char* ObjectOf(const void* a) {
    Dl_info info = {};
    if (a == nullptr || !dladdr(a, &info) || info.dli_fname == nullptr) {
        return "";
    }
    const char* name = std::strrchr(info.dli_fname, '/');
    return name ? name + 1 : info.dli_fname;
}

// The program's own file name (the object this unit lies in).
inline const char* Program() {
    static const char* name = ObjectOf(reinterpret_cast<const void*>(&Program));
    return name;
}

// Prints a stack, each address as its file and offset (for addr2line).
inline void PrintStack(FILE* out, void* const* stack) {
    for (int k = 0; k < kDepth && stack[k] != nullptr; k++) {
        Dl_info info = {};
        if (dladdr(stack[k], &info) && info.dli_fname) {
            std::fprintf(out, " %s+0x%lx", ObjectOf(stack[k]),
                         (unsigned long)(uintptr_t(stack[k]) - uintptr_t(info.dli_fbase)));
        } else {
            std::fprintf(out, " %p", stack[k]);
        }
    }
}

// Prints the noted blocks still live made after records `from` to `to` by
// call stack, the largest sums first (at most `stacks` of them).
inline void Report(FILE* out, int from, int to, int stacks) {
    StackSums sums = Live(from, to);
    std::sort(sums.begin(), sums.end(), [](const StackSum& a, const StackSum& b) { return a.bytes > b.bytes; });
    size_t total = 0;
    for (const StackSum& s : sums) {
        total += s.bytes;
    }
    std::fprintf(out, "alloc trace: %zu bytes live in %zu stacks\n", total, sums.size());
    for (int k = 0; k < stacks && k < int(sums.size()); k++) {
        std::fprintf(out, "alloc trace: %zu bytes in %zu blocks:", sums[size_t(k)].bytes, sums[size_t(k)].blocks);
        PrintStack(out, sums[size_t(k)].stack);
        std::fprintf(out, "\n");
    }
}

}  // namespace alloctrace

// Each entry calls Note itself (none calls another), so every noted stack
// starts at the entry's caller.
extern "C" {
__attribute__((noinline)) void* malloc(size_t size) noexcept {
    void* p = __libc_malloc(size);
    alloctrace::Note(p);
    return p;
}
void free(void* p) noexcept {
    alloctrace::Forget(p);
    __libc_free(p);
}
__attribute__((noinline)) void* calloc(size_t n, size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    alloctrace::Note(p);
    return p;
}
__attribute__((noinline)) void* realloc(void* old, size_t size) noexcept {
    alloctrace::Forget(old);
    void* p = __libc_realloc(old, size);
    // Where the C library could not move it, the old block stays.
    alloctrace::Note(p == nullptr && size != 0 ? old : p);
    return p;
}
__attribute__((noinline)) void* memalign(size_t alignment, size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    alloctrace::Note(p);
    return p;
}
__attribute__((noinline)) void* aligned_alloc(size_t alignment, size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    alloctrace::Note(p);
    return p;
}
__attribute__((noinline)) int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    alloctrace::Note(p);
    *out = p;
    return 0;
}
}
