// Fuzz helper: a copy of the input that ends right before an inaccessible
// page, so that any read past its end faults.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fuzzguard {

inline uint8_t* guardedCopy(const uint8_t* data, size_t size, void** base, size_t* total) {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t body = (size + page - 1) / page * page + page;
    *total = body + page;
    *base = mmap(nullptr, *total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (*base == MAP_FAILED)
        abort();
    mprotect((uint8_t*)*base + body, page, PROT_NONE);
    uint8_t* p = (uint8_t*)*base + body - size;
    if (size)
        memcpy(p, data, size);
    return p;
}

}  // namespace fuzzguard
