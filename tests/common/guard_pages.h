// Bytes between two inaccessible pages: a copy (or zeroed room) placed so that
// it ends where the upper guard page begins, or, on request, begins where the
// lower one ends. A read or write past that side faults, so tests and fuzz
// targets prove a reader's bounds without AddressSanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testenv {

class GuardedBytes {
public:
    // AT_END: the bytes end at the upper guard page, after rounding their
    // length up to `align` (a 4-byte aligned end for word readers); AT_START:
    // they begin right after the lower guard page.
    enum Place { AT_END, AT_START };

    GuardedBytes(const void* bytes, size_t size, Place place = AT_END, size_t align = 1) : size_(size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t span = (size + align - 1) / align * align;
        body_ = span == 0 ? page : (span + page - 1) / page * page;
        mapSize_ = body_ + 2 * page;
        void* map = mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            return;
        }
        map_ = static_cast<uint8_t*>(map);
        if (mprotect(map_, page, PROT_NONE) != 0 || mprotect(map_ + page + body_, page, PROT_NONE) != 0) {
            munmap(map_, mapSize_);
            map_ = nullptr;
            return;
        }
        data_ = place == AT_START ? map_ + page : map_ + page + body_ - span;
        if (bytes != nullptr && size > 0) {
            std::memcpy(data_, bytes, size);
        }
    }
    explicit GuardedBytes(const std::vector<uint8_t>& bytes, Place place = AT_END, size_t align = 1)
        : GuardedBytes(bytes.data(), bytes.size(), place, align)
    {
    }
    // Zeroed room of `size` bytes.
    explicit GuardedBytes(size_t size, Place place = AT_END) : GuardedBytes(nullptr, size, place) {}
    ~GuardedBytes()
    {
        if (map_ != nullptr) {
            munmap(map_, mapSize_);
        }
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    bool ok() const { return data_ != nullptr; }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // The whole page-rounded span between the guard pages.
    uint8_t* body() const { return map_ == nullptr ? nullptr : map_ + (mapSize_ - body_) / 2; }
    size_t bodySize() const { return body_; }

private:
    size_t size_;
    size_t body_ = 0;
    size_t mapSize_ = 0;
    uint8_t* map_ = nullptr;
    uint8_t* data_ = nullptr;
};

}  // namespace testenv
