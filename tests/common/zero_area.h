// A zeroed block of memory for a test's heap or kit. calloc takes a block
// this large from fresh pages, which are zero already, so nothing is written
// until the heap uses it; a vector's resize writes every byte, which under
// the emulator costs each test's set-up a large part of its time.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testarea {

template <class T = unsigned char>
class ZeroArea {
public:
    ZeroArea() = default;
    explicit ZeroArea(size_t count) { assign(count); }
    ZeroArea(const ZeroArea&) = delete;
    ZeroArea& operator=(const ZeroArea&) = delete;
    ~ZeroArea() { std::free(data_); }

    // `count` elements, all zero (what was there before is dropped).
    void assign(size_t count)
    {
        std::free(data_);
        data_ = static_cast<T*>(std::calloc(count, sizeof(T)));
        if (data_ == nullptr && count != 0)
            throw std::bad_alloc();
        size_ = count;
    }
    T* data() { return data_; }
    size_t size() const { return size_; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace testarea
