// Test helper: collects every message that reaches the streaming libraries'
// error callback, from any thread.
#pragma once
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "middleware/kdx/kel_err.h"

// The constructor registers this object's address with the error callback and the destructor
// passes null instead of restoring an earlier registration, so a capture must outlive the calls it
// watches and should not be nested. Copying is deleted because the registered pointer names one
// particular object.
class KdxErrCapture {
public:
    KdxErrCapture() { KELERR_SetCbErr(&KdxErrCapture::_callback, this); }
    ~KdxErrCapture() { KELERR_SetCbErr(nullptr, nullptr); }
    KdxErrCapture(const KdxErrCapture&) = delete;
    KdxErrCapture& operator=(const KdxErrCapture&) = delete;

    std::vector<std::string> messages()
    {
        // Returns a copy made under the lock, so the caller can walk it while other threads
        // append.
        std::lock_guard<std::mutex> g(mutex_);
        return messages_;
    }
    size_t count(const std::string& msg)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return (size_t)std::count(messages_.begin(), messages_.end(), msg);
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(mutex_);
        messages_.clear();
    }

private:
    static void _callback(void* obj, const char* msg)
    {
        // obj is the pointer given at registration; push_back copies the text.
        KdxErrCapture* self = static_cast<KdxErrCapture*>(obj);
        std::lock_guard<std::mutex> g(self->mutex_);
        self->messages_.push_back(msg);
    }
    std::mutex mutex_;
    std::vector<std::string> messages_;
};
