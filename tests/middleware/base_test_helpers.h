// Test helpers of the base middleware services: a recorder of the messages
// that reach the KEL error callback, and a heap over a test-owned buffer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "middleware/base/kel_error.h"
#include "middleware/base/kel_heap.h"

// Collects every message handed to the KEL error callback, from any thread.
// One capture at a time; it installs the callback and removes it at the end.
class KelErrCapture {
public:
    KelErrCapture()
    {
        current() = this;
        kelErr_SetCallback(&KelErrCapture::_callback);
    }
    ~KelErrCapture()
    {
        kelErr_SetCallback(nullptr);
        current() = nullptr;
    }
    KelErrCapture(const KelErrCapture&) = delete;
    KelErrCapture& operator=(const KelErrCapture&) = delete;

    std::vector<std::string> messages()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return messages_;
    }
    size_t count(const std::string& msg)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return (size_t)std::count(messages_.begin(), messages_.end(), msg);
    }
    size_t size()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return messages_.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(mutex_);
        messages_.clear();
    }
    // The last three parameters passed with a message.
    intptr_t lastParam(int i)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return params_[i];
    }

private:
    static KelErrCapture*& current()
    {
        static KelErrCapture* c = nullptr;
        return c;
    }
    static int32_t _callback(const char* msg, intptr_t p1, intptr_t p2, intptr_t p3)
    {
        KelErrCapture* self = current();
        if (self == nullptr)
            return 0;
        std::lock_guard<std::mutex> g(self->mutex_);
        self->messages_.push_back(msg ? msg : "");
        self->params_[0] = p1;
        self->params_[1] = p2;
        self->params_[2] = p3;
        return 7;
    }
    std::mutex mutex_;
    std::vector<std::string> messages_;
    intptr_t params_[3] = {0, 0, 0};
};

// A heap over an 8-aligned buffer owned by the test.
class TestKelHeap {
public:
    explicit TestKelHeap(int32_t size, bool serialize = false) : size_(size)
    {
        mem_ = static_cast<unsigned char*>(aligned_alloc(64, ((size_t)size + 63) / 64 * 64));
        heap_ = serialize ? kelHeap_Create(mem_, size) : kelHeap_CreateNoSerialize(mem_, size);
    }
    ~TestKelHeap() { free(mem_); }
    TestKelHeap(const TestKelHeap&) = delete;
    TestKelHeap& operator=(const TestKelHeap&) = delete;

    _kelheap_struct* get() const { return heap_; }
    unsigned char* mem() const { return mem_; }
    uintptr_t end() const { return (uintptr_t)mem_ + (uint32_t)size_; }
    // Bytes of all allocated blocks (the heap header included).
    uint32_t used() const { return kelHeap_DebugGetTotalAllocSize(heap_); }

private:
    int32_t size_;
    unsigned char* mem_;
    _kelheap_struct* heap_;
};
