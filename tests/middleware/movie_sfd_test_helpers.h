// Test helpers of the movie player core: transfer units that record their
// calls, and a fixture that starts the library with them and makes handles.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "middleware/movie/sfd_ply.h"

namespace sfdtest {

struct Call {
    int unit;
    int op;
    SFD_HANDLE hn;
    intptr_t a;
    intptr_t b;
};

// Nine test units, one for each slot role; unit u answers result[u][op].
inline std::vector<Call> g_calls;
inline int32_t g_result[SFD_TRSLOT_NUM][SFD_TROP_NUM];

template <int U, int OP>
int32_t TestOp(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t)
{
    g_calls.push_back({U, OP, hn, a, b});
    return g_result[U][OP];
}

template <int U, size_t... OP>
constexpr SfdTrIf MakeUnit(std::index_sequence<OP...>)
{
    return SfdTrIf{{&TestOp<U, (int)OP>...}};
}

template <size_t... U>
constexpr std::array<SfdTrIf, sizeof...(U)> MakeUnits(std::index_sequence<U...>)
{
    return {MakeUnit<(int)U>(std::make_index_sequence<SFD_TROP_NUM>())...};
}

inline const std::array<SfdTrIf, SFD_TRSLOT_NUM> kUnits = MakeUnits(std::make_index_sequence<SFD_TRSLOT_NUM>());

// Calls of one operation, in order, as unit numbers.
inline std::vector<int> CallsOf(int op)
{
    std::vector<int> units;
    for (const Call& c : g_calls)
        if (c.op == op)
            units.push_back(c.unit);
    return units;
}

inline void ErrRecorder(void* obj, int32_t code)
{
    static_cast<std::vector<uint32_t>*>(obj)->push_back((uint32_t)code);
}

constexpr int kWorkSize = 16384;

// A set-up table with units in the given slots.
struct Slots {
    const SfdTrIf* slot[SFD_TRSLOT_NUM] = {};
    explicit Slots(std::initializer_list<int> slots)
    {
        for (int s : slots)
            slot[s] = &kUnits[s];
    }
};

// Starts the library with the nine test units and makes handles over
// control works and buffer areas of its own.
class SfdLibTest : public ::testing::Test {
protected:
    void SetUp() override { StartLib(59940); }
    void TearDown() override
    {
        SFD_Finish();
        UTY_SetTmrUnit(1000000, 0);
        g_calls.clear();
        memset(g_result, 0, sizeof(g_result));
    }

    void StartLib(int32_t vsync_mhz)
    {
        g_calls.clear();
        memset(g_result, 0, sizeof(g_result));
        for (int i = 0; i < SFD_TRSLOT_NUM; i++)
            entry_[i] = &kUnits[i];
        entry_[SFD_TRSLOT_NUM] = nullptr;
        SfdInitPara para = {entry_, vsync_mhz};
        ASSERT_EQ(0, SFD_Init(&para));
        SFD_SetErrFn(nullptr, ErrRecorder, &lib_errs_);
    }

    SfdCrePara Para(const Slots& setup, std::vector<int32_t> sizes = {4096, 8192, 4096})
    {
        setups_.push_back(std::make_unique<Slots>(setup));
        int32_t total = 0;
        for (int32_t s : sizes)
            total += s > 0 ? s : 0;
        areas_.emplace_back(new char[total + 128]());
        works_.emplace_back(new char[kWorkSize]());
        SfdCrePara cp = {};
        cp.trsetup = setups_.back()->slot;
        cp.buf = areas_.back().get();
        for (size_t i = 0; i < sizes.size() && i < SFD_BUF_NUM; i++)
            cp.bufsize[i] = sizes[i];
        cp.pack_size = 2048;
        cp.nfrm_pool = 3;
        cp.max_width = 320;
        cp.max_height = 240;
        cp.buf_fmt = 3;
        cp.work = works_.back().get();
        cp.worksize = kWorkSize;
        return cp;
    }

    SFD_HANDLE Create(const Slots& setup, std::vector<int32_t> sizes = {4096, 8192, 4096})
    {
        SfdCrePara cp = Para(setup, std::move(sizes));
        return SFD_Create(&cp, 0);
    }

    // Puts a handle in the playing state as the execution pass would.
    static void Play(SFD_HANDLE hn)
    {
        hn->stat = SFD_STAT_PLAYING;
        hn->reqstat = SFD_STAT_PLAYING;
    }

    std::vector<uint32_t> lib_errs_;
    const SfdTrIf* entry_[SFD_TRSLOT_NUM + 1];
    std::vector<std::unique_ptr<Slots>> setups_;
    std::vector<std::unique_ptr<char[]>> areas_;
    std::vector<std::unique_ptr<char[]>> works_;
};

inline const Slots kFull{0, 1, 2, 3, 6, 7, 8};

}  // namespace sfdtest
