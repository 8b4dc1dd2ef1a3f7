// Test helpers of the streaming libraries: an error-callback recorder and a
// way to empty the server table between tests.
#pragma once
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "middleware/kdx/kel_err.h"
#include "middleware/kdx/svm.h"

// Collects every message that reaches the error callback, from any thread.
class KdxErrCapture {
public:
    KdxErrCapture() { KELERR_SetCbErr(&KdxErrCapture::_callback, this); }
    ~KdxErrCapture() { KELERR_SetCbErr(nullptr, nullptr); }
    KdxErrCapture(const KdxErrCapture&) = delete;
    KdxErrCapture& operator=(const KdxErrCapture&) = delete;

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
    void clear()
    {
        std::lock_guard<std::mutex> g(mutex_);
        messages_.clear();
    }

private:
    static void _callback(void* obj, const char* msg)
    {
        KdxErrCapture* self = static_cast<KdxErrCapture*>(obj);
        std::lock_guard<std::mutex> g(self->mutex_);
        self->messages_.push_back(msg);
    }
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

// The server table outlives the manager: tests empty it before and after.
inline void KdxClearServerTable()
{
    SVM_SVRFUNC (*tbl)[SVM_SVR_MAX] = SVM_GetPointerSvrFuncTable();
    for (int t = 0; t < SVM_SVTYPE_MAX; t++)
        for (int s = 0; s < SVM_SVR_MAX; s++)
            tbl[t][s] = {};
}
