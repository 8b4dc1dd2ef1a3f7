// A copy of some bytes placed so that they end exactly where an inaccessible
// page begins (and begin after one): a read or write past either end faults,
// which the kit's file readers must never do.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testenv {

class GuardedBlock {
public:
    GuardedBlock(const void* bytes, size_t size) : size_(size) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        data_pages_ = (size + page_ - 1) / page_ + 1;
        total_ = (data_pages_ + 2) * page_;
        void* m = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            return;
        }
        map_ = static_cast<uint8_t*>(m);
        mprotect(map_, page_, PROT_NONE);
        mprotect(map_ + page_ * (data_pages_ + 1), page_, PROT_NONE);
        // 4-byte aligned end at the upper guard page.
        data_ = map_ + page_ * (data_pages_ + 1) - ((size + 3) & ~size_t(3));
        std::memcpy(data_, bytes, size);
    }
    ~GuardedBlock() {
        if (map_) {
            munmap(map_, total_);
        }
    }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    bool ok() const { return data_ != nullptr; }
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    size_t page_ = 0;
    size_t data_pages_ = 0;
    size_t total_ = 0;
    uint8_t* map_ = nullptr;
    uint8_t* data_ = nullptr;
};

}  // namespace testenv
