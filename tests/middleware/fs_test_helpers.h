// Test helpers of the file system: a fixture that starts the file-system
// classes, waits on the worker threads' progress, file contents, and a
// stdio-backed test device with its own alignments, a call log and a gate
// that holds the worker in a read.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "middleware/base/kel_delegate.h"
#include "middleware/fs/kelfs_io.h"
#include "middleware/fs/kelfs_loader.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "middleware/fs/kelfs_reader_std.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/base_test_helpers.h"

namespace fstest {

// The progress of the file system's worker threads (the I/O queue's and the
// decompressor's delegates): every request they run is counted, and a waiter
// here wakes at each one. Other notices (a test device's gate) wake it too.
class WorkerProgress {
public:
    // Installs the callback again each time, as another test may have set
    // one of its own.
    static WorkerProgress& Get()
    {
        static WorkerProgress p;
        KelDelegate::SetActivityCallback(&WorkerProgress::Ran, &p);
        return p;
    }
    static uint32_t Finished()
    {
        uint32_t finished = 0;
        KelDelegate::GetActivity(nullptr, &finished);
        return finished;
    }
    // Wakes the waiters (after the state they wait for has changed).
    void Notify()
    {
        std::lock_guard<std::mutex> g(m_);
        cv_.notify_all();
    }
    // Waits until a worker request finishes after `seen`, no request is
    // pending, or done() holds; false at the deadline.
    template <class Done>
    bool Wait(uint32_t seen, std::chrono::steady_clock::time_point deadline, Done done)
    {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_until(lk, deadline, [&] {
            uint32_t pending = 0, finished = 0;
            KelDelegate::GetActivity(&pending, &finished);
            return finished != seen || pending == 0 || done();
        });
    }
    // Waits until no worker request is pending; false past the bound (a
    // quiet machine's, times the run's time factor).
    bool WaitIdle(int timeoutMs = 30000)
    {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_for(lk, testenv::Scaled(std::chrono::milliseconds(timeoutMs)), [] {
            uint32_t pending = 0;
            KelDelegate::GetActivity(&pending, nullptr);
            return pending == 0;
        });
    }

private:
    WorkerProgress() = default;
    static void Ran(void* self) { static_cast<WorkerProgress*>(self)->Notify(); }
    std::mutex m_;
    std::condition_variable cv_;
};

// Calls pred until it holds; false when it does not within the bound (a
// quiet machine's, times the run's time factor). Between calls it waits for a
// worker request to finish while one is pending (or until woken holds, for a
// worker that stops inside a request); with none pending, pred's own calls
// (polls that queue requests, streamer passes) move things on.
template <class Pred, class Woken>
bool waitFor(Pred pred, Woken woken, int timeoutMs = 30000)
{
    WorkerProgress& progress = WorkerProgress::Get();
    const auto deadline = std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::milliseconds(timeoutMs));
    for (;;) {
        const uint32_t seen = WorkerProgress::Finished();
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        uint32_t pending = 0;
        KelDelegate::GetActivity(&pending, nullptr);
        if (pending == 0)
            std::this_thread::yield();
        else
            progress.Wait(seen, deadline, woken);
    }
}

template <class Pred>
bool waitFor(Pred pred, int timeoutMs = 30000)
{
    return waitFor(pred, [] { return false; }, timeoutMs);
}

inline std::string bytes(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

// Host files through stdio with a chosen device description. It counts opens
// and closes, logs reads, counts reads that break the device's alignments,
// and can hold the next read until the test releases it.
class TestDevice : public KelFsIoAnsi {
public:
    struct ReadCall {
        void* handle;
        long long offset;
        long long size;
    };

    TestDevice(int minRead = 1, int seekAlign = 1, int bufAlign = 1)
        : minRead_(minRead), seekAlign_(seekAlign), bufAlign_(bufAlign)
    {
    }
    ~TestDevice() override { release(); }

    int GetDeviceInfo(const char* path, DeviceInfo* info) override
    {
        KelFsIoAnsi::GetDeviceInfo(path, info);
        info->minReadSize = minRead_;
        info->seekAlignment = seekAlign_;
        info->bufferAlignment = bufAlign_;
        return 1;
    }
    void* Open(_kelheap_struct* heap, const char* path, KelFs::FileMode mode, KelFs::FileAccess access) override
    {
        {
            std::lock_guard<std::mutex> g(m_);
            paths_.push_back(path);
            opens_++;
        }
        std::string real = path;
        auto it = std::find_if(aliases_.begin(), aliases_.end(), [&](auto& a) { return a.first == real; });
        if (it != aliases_.end())
            real = it->second;
        return KelFsIoAnsi::Open(heap, real.c_str(), mode, access);
    }
    int Close(_kelheap_struct* heap, void* handle) override
    {
        {
            std::lock_guard<std::mutex> g(m_);
            closes_++;
        }
        return KelFsIoAnsi::Close(heap, handle);
    }
    long long Read(void* handle, long long offset, void* buffer, long long size) override
    {
        std::unique_lock<std::mutex> g(m_);
        reads_.push_back({handle, offset, size});
        if (offset % seekAlign_ != 0 || size % minRead_ != 0 || (uintptr_t)buffer % (uintptr_t)bufAlign_ != 0)
            violations_++;
        if (gateArmed_) {
            gateArmed_ = false;
            held_ = true;
            WorkerProgress::Get().Notify();
            EXPECT_TRUE(cv_.wait_for(g, testwait::Limit(), [&] { return !held_.load(); }))
                << "the held read was never released";
        }
        g.unlock();
        return KelFsIoAnsi::Read(handle, offset, buffer, size);
    }

    // Maps a device path (such as a "KPKID:" name) to a host file.
    void alias(const std::string& path, const std::string& host) { aliases_.push_back({path, host}); }
    // The next read stops until release().
    void armGate()
    {
        std::lock_guard<std::mutex> g(m_);
        gateArmed_ = true;
    }
    // True once a read is held at the gate. A request queued while the
    // worker ends a pass waits for the next poll, so the caller polls the
    // request's status (which restarts the worker) through poll.
    template <class Poll>
    bool waitHeld(Poll poll)
    {
        return waitFor(
            [&] {
                poll();
                return isHeld();
            },
            [&] { return isHeld(); });
    }
    bool isHeld() const { return held_.load(); }
    void release()
    {
        std::lock_guard<std::mutex> g(m_);
        gateArmed_ = false;
        held_ = false;
        cv_.notify_all();
    }
    int opens()
    {
        std::lock_guard<std::mutex> g(m_);
        return opens_;
    }
    int closes()
    {
        std::lock_guard<std::mutex> g(m_);
        return closes_;
    }
    int violations()
    {
        std::lock_guard<std::mutex> g(m_);
        return violations_;
    }
    std::vector<ReadCall> reads()
    {
        std::lock_guard<std::mutex> g(m_);
        return reads_;
    }
    std::vector<std::string> paths()
    {
        std::lock_guard<std::mutex> g(m_);
        return paths_;
    }

private:
    int minRead_, seekAlign_, bufAlign_;
    std::mutex m_;
    std::condition_variable cv_;
    bool gateArmed_ = false;
    std::atomic<bool> held_{false};  // set and cleared under m_; read without it
    int opens_ = 0, closes_ = 0, violations_ = 0;
    std::vector<ReadCall> reads_;
    std::vector<std::string> paths_;
    std::vector<std::pair<std::string, std::string>> aliases_;
};

// Starts the standard manager, reader and loader classes (the I/O queue and
// its worker) around each test, with a serialised heap for the objects.
class FsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelError e;
        KelFsManagerStandardCommon::Initialize(e);
        ASSERT_EQ(e, 0);
        KelFsLoaderCommon::Initialize(e);
        ASSERT_EQ(e, 0);
    }
    void TearDown() override
    {
        KelError e;
        KelFsLoaderCommon::Finalize(e);
        KelFsManagerStandardCommon::Finalize(e);
    }

    KelFsReaderStandard* newReader(KelFsIo* io = nullptr)
    {
        KelError e;
        KelFsReaderStandard* r = KelFsReaderStandard::Create(heap.get(), e);
        EXPECT_NE(r, nullptr);
        if (r != nullptr && io != nullptr)
            r->SetIoInterface(io, e);
        return r;
    }
    // Parks the queue's worker in a read of path through dev, so that requests
    // queued meanwhile wait until dev.release().
    KelFsReaderStandard* holdWorker(TestDevice& dev, const std::string& path)
    {
        KelError e;
        KelFsReaderStandard* holder = newReader(&dev);
        holder->Open(path.c_str(), e);
        EXPECT_EQ(waitOpen(holder), KelFs::STATUS_COMPLETE);
        dev.armGate();
        holder->Read(holdBuffer_, sizeof(holdBuffer_), e);
        EXPECT_TRUE(dev.waitHeld([&] { holder->GetReadStatus(e); }));
        return holder;
    }
    static KelFs::Status waitOpen(KelFsReader* r)
    {
        KelError e;
        KelFs::Status s = KelFs::STATUS_BUSY;
        waitFor([&] { return (s = r->GetOpenStatus(e)) != KelFs::STATUS_BUSY; });
        return s;
    }
    static KelFs::Status waitRead(KelFsReader* r)
    {
        KelError e;
        KelFs::Status s = KelFs::STATUS_BUSY;
        waitFor([&] { return (s = r->GetReadStatus(e)) != KelFs::STATUS_BUSY; });
        return s;
    }
    static KelFs::Status waitClose(KelFsReader* r)
    {
        KelError e;
        KelFs::Status s = KelFs::STATUS_BUSY;
        waitFor([&] { return (s = r->GetCloseStatus(e)) != KelFs::STATUS_BUSY; });
        return s;
    }

    KelErrCapture errors;
    TestKelHeap heap{1 << 18, true};
    char holdBuffer_[4];
    testenv::TempDir dir;
};

}  // namespace fstest
