#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "middleware/kdx/sj_rbf.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdx_test_helpers.h"

namespace {

uint8_t _pattern(uint32_t i) { return (uint8_t)(i * 131u + (i >> 13) + 7u); }

// Small deterministic generator so that each thread varies its chunk sizes.
struct Lcg {
    uint32_t s;
    uint32_t next(uint32_t n) { return ((s = s * 1664525u + 1013904223u) >> 8) % n; }
};

// A producer and a consumer move a known byte pattern through one ring of odd
// size under the joint lock, taking chunks of varied sizes (some running into
// the extra area) and giving part of each back. The consumer must see every
// byte once, in order, and the flow counters must agree with the bytes moved.
void _moveThroughRing(uint32_t seed, int32_t kRing, int32_t kExtra, uint32_t kTotal)
{
    KdxErrCapture err;
    SJRBF_Init();
    std::vector<char> buf(kRing + kExtra);
    SJ_HANDLE sj = SJRBF_Create(buf.data(), kRing, kExtra);
    ASSERT_NE(sj, nullptr);
    std::atomic<uint32_t> produced{0};
    std::atomic<int> producerDone{0};
    uint32_t consumed = 0;
    uint32_t firstBad = UINT32_MAX;

    std::thread producer([&] {
        Lcg rnd{seed};
        const testwait::Deadline deadline;
        uint32_t pos = 0;
        while (pos < kTotal && !deadline.Passed()) {
            SJ_CHUNK ck, rest;
            uint32_t want = 1 + rnd.next(900);
            if (want > kTotal - pos)
                want = kTotal - pos;
            sj->vtbl->GetChunk(sj, SJ_LIN_FREE, (int32_t)want, &ck);
            if (ck.len == 0) {
                std::this_thread::yield();
                continue;
            }
            int32_t use = ck.len > 1 ? 1 + (int32_t)rnd.next((uint32_t)ck.len) : 1;
            SJ_SplitChunk(&ck, use, &ck, &rest);
            for (int32_t i = 0; i < ck.len; i++)
                ck.data[i] = (char)_pattern(pos + (uint32_t)i);
            pos += (uint32_t)ck.len;
            sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
            sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &rest);
        }
        produced = pos;
        producerDone = 1;
    });
    std::thread consumer([&] {
        Lcg rnd{seed * 7 + 1};
        const testwait::Deadline deadline;
        while (consumed < kTotal && !deadline.Passed()) {
            SJ_CHUNK ck, rest;
            sj->vtbl->GetChunk(sj, SJ_LIN_DATA, (int32_t)(1 + rnd.next(1200)), &ck);
            if (ck.len == 0) {
                std::this_thread::yield();
                continue;
            }
            int32_t use = ck.len > 1 ? 1 + (int32_t)rnd.next((uint32_t)ck.len) : 1;
            SJ_SplitChunk(&ck, use, &ck, &rest);
            for (int32_t i = 0; i < ck.len; i++)
                if ((uint8_t)ck.data[i] != _pattern(consumed + (uint32_t)i) && firstBad == UINT32_MAX)
                    firstBad = consumed + (uint32_t)i;
            consumed += (uint32_t)ck.len;
            sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
            sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &rest);
        }
    });
    producer.join();
    consumer.join();

    EXPECT_EQ(firstBad, UINT32_MAX) << "first wrong byte at " << firstBad;
    EXPECT_EQ(produced.load(), kTotal);
    EXPECT_EQ(consumed, kTotal);
    EXPECT_EQ(SJRBF_GetNumData(sj, SJ_LIN_DATA), 0);
    EXPECT_EQ(SJRBF_GetNumData(sj, SJ_LIN_FREE), kRing);
    // Taken counters are net of ungets, so each equals the bytes that moved on.
    EXPECT_EQ((uint32_t)SJRBF_GetFlowCnt(sj, SJ_LIN_FREE, 0), kTotal);
    EXPECT_EQ((uint32_t)SJRBF_GetFlowCnt(sj, SJ_LIN_DATA, 1), kTotal);
    EXPECT_EQ((uint32_t)SJRBF_GetFlowCnt(sj, SJ_LIN_DATA, 0), kTotal);
    EXPECT_EQ((uint32_t)SJRBF_GetFlowCnt(sj, SJ_LIN_FREE, 1), kTotal);
    EXPECT_TRUE(err.messages().empty());
    SJRBF_Destroy(sj);
    SJRBF_Finish();
}

TEST(SjRbfStress, ProducerAndConsumerMoveAPatternIntact)
{
    struct Round {
        int32_t ring, extra;
        uint32_t total;
    };
    const Round rounds[] = {{4099, 257, 3u << 20}, {1021, 1021, 1u << 20}, {997, 0, 1u << 20}, {65537, 4096, 2u << 20}};
    uint32_t seed = 1;
    for (const Round& r : rounds) {
        SCOPED_TRACE(testing::Message() << "ring " << r.ring << " extra " << r.extra);
        _moveThroughRing(seed++, r.ring, r.extra, r.total);
    }
}

}  // namespace
