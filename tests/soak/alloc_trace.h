// What a soak cycle leaves behind in the C heap: the program's malloc family
// forwards to the C library's and counts the small blocks live (those under
// 64 KiB, by their usable size): the large ones come and go with the software
// GL's buffers and would hide a slow leak among them. While a trace is on it
// also notes every block made with the call stack that made it, forgetting
// it when it is released; Report() then lists the blocks still live, made
// while the trace was on, summed by call stack. Include in one unit of a
// program only.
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

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace alloctrace {

constexpr int kDepth = 12;
constexpr size_t kSlots = size_t(1) << 20;

struct Entry {
    void* p;  // null: empty, (void*)1: released
    size_t size;
    void* stack[kDepth];
};

constexpr size_t kSmall = 64 * 1024;
inline std::atomic<long long> s_smallBlocks{0}, s_smallBytes{0};

inline void Count(void* p, int sign) {
    if (p == nullptr) {
        return;
    }
    const size_t usable = malloc_usable_size(p);
    if (usable < kSmall) {
        s_smallBlocks += sign;
        s_smallBytes += sign * (long long)usable;
    }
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
inline pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
inline thread_local bool t_inside = false;

inline size_t Slot(const void* p) { return (uintptr_t(p) >> 3) * 2654435761u % kSlots; }

inline void Note(void* p, size_t size) {
    if (!s_on || p == nullptr || t_inside) {
        return;
    }
    t_inside = true;
    Entry e = {};
    e.p = p;
    e.size = size;
    backtrace(e.stack, kDepth);
    pthread_mutex_lock(&s_lock);
    for (size_t i = Slot(p), n = 0; n < kSlots; i = (i + 1) % kSlots, n++) {
        if (s_table[i].p == nullptr || s_table[i].p == reinterpret_cast<void*>(1)) {
            s_table[i] = e;
            break;
        }
    }
    pthread_mutex_unlock(&s_lock);
    t_inside = false;
}

inline void Forget(void* p) {
    if (s_table == nullptr || p == nullptr || t_inside) {
        return;
    }
    pthread_mutex_lock(&s_lock);
    for (size_t i = Slot(p), n = 0; n < kSlots && s_table[i].p != nullptr; i = (i + 1) % kSlots, n++) {
        if (s_table[i].p == p) {
            s_table[i].p = reinterpret_cast<void*>(1);
            break;
        }
    }
    pthread_mutex_unlock(&s_lock);
}

// Starts noting blocks (the table made on the first start).
inline void Start() {
    if (s_table == nullptr) {
        void* stack[2];
        backtrace(stack, 2);  // loads the unwinder before any block is noted
        s_table = static_cast<Entry*>(
            mmap(nullptr, kSlots * sizeof(Entry), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    }
    s_on = true;
}

// Stops noting and prints the blocks still live by call stack, the largest
// sums first, each address as its file and offset (for addr2line).
inline void Report(FILE* out, int stacks) {
    s_on = false;
    if (s_table == nullptr) {
        return;
    }
    struct Sum {
        size_t bytes = 0, blocks = 0;
    };
    t_inside = true;
    std::map<std::vector<void*>, Sum> sums;
    pthread_mutex_lock(&s_lock);
    for (size_t i = 0; i < kSlots; i++) {
        const Entry& e = s_table[i];
        if (e.p != nullptr && e.p != reinterpret_cast<void*>(1)) {
            Sum& s = sums[std::vector<void*>(e.stack, e.stack + kDepth)];
            s.bytes += e.size;
            s.blocks++;
        }
    }
    std::memset(s_table, 0, kSlots * sizeof(Entry));
    pthread_mutex_unlock(&s_lock);
    std::vector<std::pair<Sum, std::vector<void*>>> order;
    for (const auto& [stack, sum] : sums) {
        order.push_back({sum, stack});
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first.bytes > b.first.bytes; });
    size_t total = 0;
    for (const auto& o : order) {
        total += o.first.bytes;
    }
    std::fprintf(out, "alloc trace: %zu bytes live in %zu stacks\n", total, order.size());
    for (int k = 0; k < stacks && k < int(order.size()); k++) {
        std::fprintf(out, "alloc trace: %zu bytes in %zu blocks:", order[size_t(k)].first.bytes,
                     order[size_t(k)].first.blocks);
        for (void* a : order[size_t(k)].second) {
            Dl_info info = {};
            if (a != nullptr && dladdr(a, &info) && info.dli_fname) {
                const char* name = std::strrchr(info.dli_fname, '/');
                std::fprintf(out, " %s+0x%lx", name ? name + 1 : info.dli_fname,
                             (unsigned long)(uintptr_t(a) - uintptr_t(info.dli_fbase)));
            } else {
                std::fprintf(out, " %p", a);
            }
        }
        std::fprintf(out, "\n");
    }
    t_inside = false;
}

}  // namespace alloctrace

extern "C" {
void* malloc(size_t size) noexcept {
    void* p = __libc_malloc(size);
    alloctrace::Count(p, 1);
    alloctrace::Note(p, size);
    return p;
}
void free(void* p) noexcept {
    alloctrace::Forget(p);
    alloctrace::Count(p, -1);
    __libc_free(p);
}
void* calloc(size_t n, size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    alloctrace::Count(p, 1);
    alloctrace::Note(p, n * size);
    return p;
}
void* realloc(void* old, size_t size) noexcept {
    alloctrace::Forget(old);
    alloctrace::Count(old, -1);
    void* p = __libc_realloc(old, size);
    if (p == nullptr && size != 0) {
        alloctrace::Count(old, 1);  // the old block stays
    }
    alloctrace::Count(p, 1);
    alloctrace::Note(p, size);
    return p;
}
void* memalign(size_t alignment, size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    alloctrace::Count(p, 1);
    alloctrace::Note(p, size);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* p = memalign(alignment, size);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}
}
