// Test helpers of the MPEG-1 video decoder: a bit writer for hand-made
// bitstreams, the library started over a guarded work area, an error-code
// recorder, and buffers that end against an inaccessible page.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/mpeg/mpvlib.h"
#include "tests/common/guard_pages.h"

namespace mpvtest {

// Writes bits most significant first; put("0010 1 1") takes a code as text.
class BitWriter {
public:
    void put(uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            if (bits_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= (uint8_t)(((v >> i) & 1) << (7 - bits_ % 8));
            bits_++;
        }
    }
    void put(const char* code)
    {
        for (; *code; code++)
            if (*code == '0' || *code == '1')
                put((uint64_t)(*code - '0'), 1);
    }
    void bytes(const std::vector<uint8_t>& b)
    {
        for (uint8_t x : b)
            put(x, 8);
    }
    // Pads with zero bits to the next byte.
    void align()
    {
        bits_ = (bits_ + 7) / 8 * 8;
    }
    int bits() const { return bits_; }
    const std::vector<uint8_t>& data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bits_ = 0;
};

// Collects the codes an error callback receives.
struct CodeLog {
    std::vector<int> codes;
    static void fn(void* user, int code) { static_cast<CodeLog*>(user)->codes.push_back(code); }
};

// The decoder library started for 8 handles over a work area with guard
// bytes on both sides, and the stream-joint kinds the decoder reads from.
class MpvLibTest : public ::testing::Test {
protected:
    static constexpr int kGuard = 256;
    static constexpr uint8_t kGuardByte = 0xA5;

    void SetUp() override
    {
        SJRBF_Init();
        SJMEM_Init();
        work_.assign(kGuard + MPV_CalcWorkSize(8) + kGuard, kGuardByte);
        ASSERT_EQ(0, MPV_Init(8, work_.data() + kGuard));
        MPV_SetErrFunc(nullptr, CodeLog::fn, &libErr);
    }
    void TearDown() override
    {
        MPV_SetErrFunc(nullptr, nullptr, nullptr);
        MPV_Finish();
        SJMEM_Finish();
        SJRBF_Finish();
    }
    bool guardsIntact() const
    {
        for (int i = 0; i < kGuard; i++)
            if (work_[i] != kGuardByte || work_[work_.size() - 1 - i] != kGuardByte)
                return false;
        return true;
    }
    const uint8_t* workStart() const { return work_.data() + kGuard; }

    CodeLog libErr;
    std::vector<uint8_t> work_;
};

// A copy of bytes that ends right before a page the process may not touch,
// so that any read past the end faults.
using GuardedBuffer = testenv::GuardedBytes;

// Runs a program from an argument list (no shell) with stdin from a file and
// stdout and stderr into another (either may be empty); its exit status.
inline int runProgram(const std::vector<std::string>& args, const std::string& input, const std::string& output)
{
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        int out = output.empty() ? open("/dev/null", O_WRONLY)
                                 : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mpvtest
