#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/base/kel_lldecomp_layla.h"
#include "tests/common/guard_pages.h"
#include "tests/middleware/base_test_helpers.h"
#include "tests/middleware/llz_encoder.h"

namespace {

std::vector<uint8_t> rawBytes()
{
    std::vector<uint8_t> r(256);
    for (int i = 0; i < 256; i++)
        r[i] = (uint8_t)(255 - i);
    return r;
}

std::vector<uint8_t> textLike(size_t n, uint32_t seed)
{
    static const char* words[] = {"the ",  "light ", "gun ",   "party ", "stage ", "player ", "score ",
                                  "bonus ", "reload ", "enemy ", "boss ", "\n",      "time ",   "-- "};
    std::vector<uint8_t> d;
    uint32_t x = seed;
    while (d.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 14];
        d.insert(d.end(), w, w + strlen(w));
        if ((x >> 8) % 7 == 0)
            d.push_back((uint8_t)('0' + (x >> 20) % 10));
    }
    d.resize(n);
    return d;
}

std::vector<uint8_t> runs(size_t n, uint32_t seed)
{
    std::vector<uint8_t> d;
    uint32_t x = seed;
    while (d.size() < n) {
        x = x * 1103515245u + 12345u;
        d.insert(d.end(), 1 + (x >> 16) % 700, (uint8_t)(x >> 8));
    }
    d.resize(n);
    return d;
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> d(n);
    uint32_t x = seed;
    for (auto& b : d) {
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 16);
    }
    return d;
}

// The decoder one bit field and one byte at a time, as the format reads:
// the fast paths (eight literals at once, chunked reference copies, 32-bit
// window loads) must give the same result, the same bytes written before a
// failure and the same in-place refusals.
uint32_t referenceDecode(const uint8_t* start, uint32_t streamLength, uint8_t* dst, uint32_t outLength)
{
    if (outLength == 0)
        return 0;
    const uint8_t* in = start + streamLength;
    uint32_t acc = 0, n = 0, pad = 0;
    auto fetch = [&] {
        if (in > start)
            acc = (acc << 8) | *--in;
        else {
            acc <<= 8;
            pad += 8;
        }
        n += 8;
    };
    auto take = [&](uint32_t k, uint32_t* v) {
        n -= k;
        *v = (acc >> n) & ((1u << k) - 1);
        return n >= pad;
    };
    const bool guard = (uintptr_t)dst >= (uintptr_t)start;
    uint32_t pos = outLength;
    while (pos > 0) {
        while (n <= 24)
            fetch();
        uint32_t flag, v;
        if (!take(1, &flag))
            return 0;
        if (flag == 0) {
            if (!take(8, &v) || (guard && (uintptr_t)(dst + pos - 1) < (uintptr_t)in))
                return 0;
            dst[--pos] = (uint8_t)v;
            continue;
        }
        uint32_t d, len;
        if (!take(13, &d) || !take(2, &v))
            return 0;
        len = 3 + v;
        if (v == 3) {
            if (!take(3, &v))
                return 0;
            len = 6 + v;
            if (v == 7) {
                if (!take(5, &v))
                    return 0;
                len = 13 + v;
                if (v == 31) {
                    len = 44;
                    do {
                        if (n < 8)
                            fetch();
                        if (!take(8, &v))
                            return 0;
                        len += v;
                        if (len > pos)
                            return 0;
                    } while (v == 255);
                }
            }
        }
        if (len > pos || d + 3 > outLength - pos || (guard && (uintptr_t)(dst + pos - len) < (uintptr_t)in))
            return 0;
        for (uint32_t i = 0; i < len; i++) {
            --pos;
            dst[pos] = dst[pos + d + 3];
        }
    }
    return outLength;
}

// Memory between two inaccessible pages: a read or write outside the area
// faults. The area is placed against the lower page or the upper one.
struct Fenced : testenv::GuardedBytes {
    Fenced(size_t size, bool againstLow) : GuardedBytes(size, againstLow ? AT_START : AT_END) {}
};

struct LlzTest : ::testing::Test {
    void SetUp() override
    {
        dec = KelLosslessDecompLlz::Create(heap.get());
        ASSERT_NE(dec, nullptr);
    }
    void TearDown() override { dec->Destroy(); }

    std::vector<uint8_t> decodeStream(const std::vector<uint8_t>& stream, uint32_t outLength, uint32_t* result)
    {
        std::vector<uint8_t> out(outLength, 0xEE);
        *result = LLCPD3_Decode(LLCPD3_Create(), stream.data(), (uint32_t)stream.size(), out.data(), outLength);
        return out;
    }

    TestKelHeap heap{4096};
    KelLosslessDecompLlz* dec = nullptr;
};

TEST_F(LlzTest, SingleLiteralFileGivesTheUncodedBytesThenTheLiteral)
{
    LlzBitWriter w;
    w.literal('Q');
    uint32_t n;
    std::vector<uint8_t> out = decodeStream(w.stream(), 1, &n);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(out[0], 'Q');

    std::vector<uint8_t> file = llzFile(rawBytes(), w.stream(), 1);
    EXPECT_EQ(dec->GetDecompressSize(file.data(), file.size()), 257u);
    std::vector<uint8_t> dst(257);
    EXPECT_EQ(dec->Decompress(file.data(), file.size(), dst.data(), dst.size()), 257u);
    EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + 256), rawBytes());
    EXPECT_EQ(dst[256], 'Q');
}

TEST_F(LlzTest, ReferenceOfDistanceThreeRepeatsTheLastThreeBytes)
{
    LlzBitWriter w;
    w.literal('c');
    w.literal('b');
    w.literal('a');
    w.bits(1, 1);
    w.bits(0, 13);
    w.bits(0, 2);
    uint32_t n;
    std::vector<uint8_t> out = decodeStream(w.stream(), 6, &n);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabc");
}

TEST_F(LlzTest, EveryLengthCodeFormGivesItsLength)
{
    struct Case {
        std::vector<std::pair<uint32_t, int>> code;
        uint32_t length;
    } cases[] = {
        {{{2, 2}}, 5},
        {{{3, 2}, {6, 3}}, 12},
        {{{3, 2}, {7, 3}, {30, 5}}, 43},
        {{{3, 2}, {7, 3}, {31, 5}, {255, 8}, {10, 8}}, 309},
    };
    for (const Case& c : cases) {
        LlzBitWriter w;
        w.literal('z');
        w.literal('y');
        w.literal('x');
        w.bits(1, 1);
        w.bits(0, 13);
        for (auto& part : c.code)
            w.bits(part.first, part.second);
        uint32_t n;
        std::vector<uint8_t> out = decodeStream(w.stream(), 3 + c.length, &n);
        ASSERT_EQ(n, 3 + c.length) << c.length;
        for (uint32_t i = 0; i < n; i++)
            ASSERT_EQ(out[i], "xyz"[(i + 3 * 1000 - c.length) % 3]) << c.length << " at " << i;
        // One byte more of output than the code gives needs a token the
        // stream does not have.
        decodeStream(w.stream(), 4 + c.length, &n);
        EXPECT_EQ(n, 0u) << c.length;
    }
}

TEST_F(LlzTest, EncoderUsesEveryLengthForm)
{
    std::vector<uint8_t> d = textLike(4000, 3);
    d.insert(d.end(), 400, 'r');
    for (uint32_t len : {4u, 9u, 20u, 60u, 600u})
        for (uint32_t i = 0; i < len; i++)
            d.push_back("pattern-of-its-own-"[i % 19] ^ (uint8_t)len);
    d.insert(d.end(), d.begin() + 100, d.begin() + 1400);
    std::vector<uint8_t> file = llzCompress(d);
    std::vector<uint8_t> out(d.size());
    ASSERT_EQ(dec->Decompress(file.data(), file.size(), out.data(), out.size()), d.size());
    EXPECT_EQ(out, d);
}

TEST_F(LlzTest, DecompressSizeIsTheHeaderFieldPlus256)
{
    std::vector<uint8_t> file(300, 0);
    file[8] = 1000 & 0xFF;
    file[9] = 1000 >> 8;
    EXPECT_EQ(dec->GetDecompressSize(file.data(), file.size()), 1256u);
    uint32_t decoded = 0, stream = 0;
    file[12] = 44;
    EXPECT_EQ(LLCPD3_AnalyzeHeader(file.data(), 16, &decoded, &stream), 1);
    EXPECT_EQ(decoded, 1000u);
    EXPECT_EQ(stream, 44u);
    EXPECT_EQ(dec->GetDecompressSize(file.data(), 15), 0u);
}

TEST_F(LlzTest, GeneratedDataRoundTrips)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"text", textLike(300000, 1)},
        {"runs", runs(250000, 2)},
        {"random", randomBytes(200000, 3)},
        {"short", textLike(256, 4)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = llzCompress(c.data);
        ASSERT_EQ(dec->GetDecompressSize(file.data(), file.size()), c.data.size()) << c.name;
        std::vector<uint8_t> out(c.data.size());
        unsigned long long n = dec->Decompress(file.data(), file.size(), out.data(), out.size());
        if (c.data.size() == 256) {
            EXPECT_EQ(n, 0u) << "an empty coded part counts as a failure";
            continue;
        }
        ASSERT_EQ(n, c.data.size()) << c.name;
        EXPECT_EQ(out, c.data) << c.name;
    }
}

// In place: the compressed file and the output share one buffer. The decoder
// moves down through both, so compressible data needs the file at the start
// (the output starts above the input and stays there) while data that grows
// when coded decodes with the file at the end of the output.
TEST_F(LlzTest, InPlaceDecodingRoundTripsWhileTheOutputStaysAboveTheInput)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool fileAtEnd;
        bool succeeds;
    } cases[] = {
        {"text, file at the start", textLike(300000, 5), false, true},
        {"runs, file at the start", runs(200000, 6), false, true},
        {"random, file at the end", randomBytes(150000, 7), true, true},
        {"runs, file at the end", runs(100000, 8), true, false},
        {"random then zeros, file at the start", [] {
             std::vector<uint8_t> d = randomBytes(20000, 9);
             d.insert(d.end(), 60000, 0);
             return d;
         }(), false, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = llzCompress(c.data);
        size_t total = std::max(file.size(), c.data.size());
        std::vector<uint8_t> buffer(total, 0xAB);
        uint8_t* dst = buffer.data() + (c.fileAtEnd ? total - c.data.size() : 0);
        uint8_t* src = buffer.data() + (c.fileAtEnd ? total - file.size() : 0);
        memcpy(src, file.data(), file.size());
        unsigned long long n = dec->Decompress(src, file.size(), dst, c.data.size());
        if (!c.succeeds) {
            EXPECT_EQ(n, 0u) << c.name;
            continue;
        }
        ASSERT_EQ(n, c.data.size()) << c.name;
        EXPECT_EQ(0, memcmp(dst, c.data.data(), c.data.size())) << c.name;
    }
}

TEST_F(LlzTest, CorruptStreamsStopAtTheEdgesOfTheirAreas)
{
    std::vector<uint8_t> data = textLike(20000, 11);
    std::vector<uint8_t> file = llzCompress(data);
    const uint32_t streamLength = (uint32_t)file.size() - 272;
    const uint32_t outLength = (uint32_t)data.size() - 256;
    // The stream starts right after an inaccessible page (the decoder reads
    // downward) and the output lies between two of them.
    uint32_t x = 77;
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> stream(file.begin() + 16, file.begin() + 16 + streamLength);
        uint32_t cut = 0;
        if (round % 3 == 0) {
            x = x * 1103515245u + 12345u;
            cut = (x >> 8) % streamLength;
            stream.erase(stream.begin(), stream.begin() + cut);
        } else {
            for (int k = 0; k < 1 + round % 5; k++) {
                x = x * 1103515245u + 12345u;
                stream[(x >> 8) % stream.size()] ^= (uint8_t)(1 + (x >> 4) % 255);
            }
        }
        Fenced in(stream.size(), true);
        memcpy(in.data(), stream.data(), stream.size());
        Fenced out(outLength, round % 2 == 0);
        uint32_t n = LLCPD3_Decode(0, in.data(), (uint32_t)stream.size(), out.data(), outLength);
        EXPECT_TRUE(n == 0 || n == outLength) << round;
        if (cut > 0) {
            EXPECT_EQ(n, 0u) << "a stream cut by " << cut << " bytes runs out";
        }
    }
    // Random streams against small outputs.
    for (int round = 0; round < 500; round++) {
        x = x * 1103515245u + 12345u;
        std::vector<uint8_t> stream = randomBytes(1 + (x >> 8) % 64, x);
        uint32_t length = 1 + (x >> 20) % 3000;
        Fenced in(stream.size(), true);
        memcpy(in.data(), stream.data(), stream.size());
        Fenced out(length, round % 2 == 1);
        uint32_t n = LLCPD3_Decode(0, in.data(), (uint32_t)stream.size(), out.data(), length);
        EXPECT_TRUE(n == 0 || n == length) << round;
    }
}

TEST_F(LlzTest, FastPathsMatchTheByteAtATimeDecoder)
{
    // Streams that mix literal runs of every length and phase (up to 90, so
    // past several groups of eight taken together; some of one repeated byte,
    // so that short references over them repeat one byte, or one byte and a
    // few others) with references of every distance below and above the
    // chunk sizes and every length form.
    uint32_t x = 5;
    auto next = [&x](uint32_t m) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % m;
    };
    for (int round = 0; round < 60; round++) {
        LlzBitWriter w;
        uint32_t produced = 0;
        for (int t = 0; t < 400; t++) {
            if (produced < 40 || next(3) == 0) {
                const bool same = next(3) == 0;
                const uint8_t repeated = (uint8_t)next(256);
                const uint32_t longest = round % 3 == 0 ? 12 : round % 3 == 1 ? 40 : 90;
                for (uint32_t k = next(longest) + 1; k > 0; k--, produced++)
                    w.literal(same ? repeated : (uint8_t)next(256));
            } else {
                uint32_t dist = 3 + (next(2) ? next(20) : next(std::min<uint32_t>(produced - 2, 8192)));
                if (dist > produced)
                    dist = produced;
                uint32_t len = 3 + (next(4) ? next(40) : next(700));
                w.reference(dist - 3, len);
                produced += len;
            }
        }
        std::vector<uint8_t> stream = w.stream();
        std::vector<uint8_t> want(produced, 0xEE), got(produced, 0xEE);
        ASSERT_EQ(referenceDecode(stream.data(), (uint32_t)stream.size(), want.data(), produced), produced);
        ASSERT_EQ(LLCPD3_Decode(0, stream.data(), (uint32_t)stream.size(), got.data(), produced), produced) << round;
        ASSERT_EQ(got, want) << round;
        // Corrupted, cut short or given a longer output: the same result and
        // the same bytes written before the stop.
        for (int k = 0; k < 8; k++) {
            std::vector<uint8_t> bad = stream;
            if (k < 3)
                bad.erase(bad.begin(), bad.begin() + 1 + next((uint32_t)bad.size() - 1));
            else
                bad[next((uint32_t)bad.size())] ^= (uint8_t)(1 + next(255));
            const uint32_t length = produced + (k == 7 ? 1 + next(50) : 0);
            std::vector<uint8_t> a(length, 0x5A), b(length, 0x5A);
            uint32_t ra = referenceDecode(bad.data(), (uint32_t)bad.size(), a.data(), length);
            uint32_t rb = LLCPD3_Decode(0, bad.data(), (uint32_t)bad.size(), b.data(), length);
            ASSERT_EQ(rb, ra) << round << "/" << k;
            ASSERT_EQ(b, a) << round << "/" << k;
        }
    }
}

TEST_F(LlzTest, LiteralRunEndingAtTheOutputsStartWritesNothingBelowIt)
{
    // Groups of eight literals store each literal with the byte below it,
    // which the next literal overwrites; the run's last literal must store
    // its byte alone. A run of every length and phase ends at the first byte
    // of an output placed against an inaccessible page (the stream has room
    // below it, so the groups are taken to the end).
    uint32_t x = 9;
    for (uint32_t lead = 3; lead <= 10; lead++) {
        for (uint32_t refLength : {3u, 6u, 13u}) {
            for (uint32_t run = 8; run <= 48; run++) {
                LlzBitWriter w;
                for (uint32_t k = 0; k < lead; k++)
                    w.literal((uint8_t)(k * 37 + 1));
                w.reference(0, refLength);
                for (uint32_t k = 0; k < run; k++) {
                    x = x * 1103515245u + 12345u;
                    w.literal((uint8_t)(x >> 16));
                }
                std::vector<uint8_t> stream = w.stream();
                stream.insert(stream.begin(), 48, 0);
                const uint32_t produced = lead + refLength + run;
                std::vector<uint8_t> want(produced);
                ASSERT_EQ(referenceDecode(stream.data(), (uint32_t)stream.size(), want.data(), produced), produced);
                Fenced out(produced, true);
                ASSERT_EQ(LLCPD3_Decode(0, stream.data(), (uint32_t)stream.size(), out.data(), produced), produced)
                    << lead << "/" << refLength << "/" << run;
                EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + produced), want)
                    << lead << "/" << refLength << "/" << run;
            }
        }
    }
}

TEST_F(LlzTest, InPlaceRefusalsMatchTheByteAtATimeDecoder)
{
    // The output placed at offsets at and above the stream's start, around
    // where it would overwrite stream bytes not yet fetched: both decoders
    // stop at the same token, having written the same bytes.
    const std::vector<uint8_t> sources[] = {randomBytes(3000, 21), runs(6000, 22), textLike(6000, 23)};
    for (const std::vector<uint8_t>& data : sources) {
        std::vector<uint8_t> file = llzCompress(data);
        std::vector<uint8_t> stream(file.begin() + 16, file.end() - 256);
        const uint32_t outLength = (uint32_t)data.size() - 256;
        // Offsets of the output's start from the stream's start.
        std::vector<size_t> offsets;
        const long edge = (long)stream.size() - (long)outLength;
        for (long shift = -40; shift <= 40; shift++)
            offsets.push_back((size_t)std::max(0L, edge + shift));
        for (size_t off = 0; off < 80; off++)
            offsets.push_back(off);
        for (size_t off : offsets) {
            std::vector<uint8_t> area[2];
            uint32_t result[2];
            for (int which = 0; which < 2; which++) {
                area[which].assign(stream.size() + outLength + 64, 0xC3);
                uint8_t* src = area[which].data();
                memcpy(src, stream.data(), stream.size());
                uint8_t* dst = src + off;
                result[which] = which == 0 ? referenceDecode(src, (uint32_t)stream.size(), dst, outLength)
                                           : LLCPD3_Decode(0, src, (uint32_t)stream.size(), dst, outLength);
            }
            ASSERT_EQ(result[1], result[0]) << off;
            ASSERT_EQ(area[1], area[0]) << off;
        }
    }
}

TEST_F(LlzTest, ShortFilesAreRefused)
{
    std::vector<uint8_t> file(271, 0);
    // Room for the longest output asked of the decoder below.
    std::vector<uint8_t> out(1001);
    EXPECT_EQ(dec->Decompress(file.data(), file.size(), out.data(), 1000), 0u);
    std::vector<uint8_t> ok = llzCompress(textLike(1000, 12));
    EXPECT_EQ(dec->Decompress(ok.data(), ok.size(), out.data(), 255), 0u);
    EXPECT_EQ(dec->Decompress(ok.data(), ok.size(), out.data(), 1001), 0u) << "a longer output needs more tokens";
}

TEST(LlzCore, CreateRecordsTheVersionAndStepsTheHandle)
{
    LLCPD3_HANDLE a = LLCPD3_Create();
    LLCPD3_HANDLE b = LLCPD3_Create();
    EXPECT_EQ(b, a + 4);
    EXPECT_STREQ(LLCPD3_GetVersionInformation(), "\nKEL LLDECOMP3/VARENHOLT_JR Ver.0.90.02 Build:Aug  1 2008 15:14:25\n");
}

TEST(LlzCore, CreateOnAFullHeapReportsOutOfMemory)
{
    KelErrCapture errors;
    TestKelHeap heap(200);
    EXPECT_EQ(KelLosslessDecompLlz::Create(heap.get()), nullptr);
    EXPECT_EQ(errors.count("E2007022001:" + std::string(kelErr_GetGenericText(KEL_ERR_NO_MEMORY))), 1u);
}

}  // namespace
