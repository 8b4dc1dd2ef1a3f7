// Test-side LLZ encoder, header only so that benchmarks use it too: a bit
// writer for hand-made token streams and a greedy compressor whose files the
// decoder reads from the end, with the first 256 bytes stored uncoded last.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// Tokens in the order the decoder reads them (the first token makes the last
// output byte). stream() gives the bytes as they lie in the file.
class LlzBitWriter {
public:
    void bits(uint32_t value, int count);
    void literal(uint8_t byte);
    // A back reference: the 13-bit d (distance - 3) and a length of 3 or more.
    void reference(uint32_t d, uint32_t length);
    std::vector<uint8_t> stream() const;

private:
    std::vector<uint8_t> seq_;
    int used_ = 0;  // bits used in the last byte of seq_
};

inline void LlzBitWriter::bits(uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; i--) {
        if (used_ == 0 || used_ == 8) {
            seq_.push_back(0);
            used_ = 0;
        }
        if ((value >> i) & 1)
            seq_.back() |= (uint8_t)(0x80 >> used_);
        used_++;
    }
}

inline void LlzBitWriter::literal(uint8_t byte)
{
    bits(0, 1);
    bits(byte, 8);
}

inline void LlzBitWriter::reference(uint32_t d, uint32_t length)
{
    bits(1, 1);
    bits(d, 13);
    if (length < 6) {
        bits(length - 3, 2);
    } else if (length < 13) {
        bits(3, 2);
        bits(length - 6, 3);
    } else if (length < 44) {
        bits(3, 2);
        bits(7, 3);
        bits(length - 13, 5);
    } else {
        bits(3, 2);
        bits(7, 3);
        bits(31, 5);
        uint32_t rest = length - 44;
        for (; rest >= 255; rest -= 255)
            bits(255, 8);
        bits(rest, 8);
    }
}

inline std::vector<uint8_t> LlzBitWriter::stream() const { return std::vector<uint8_t>(seq_.rbegin(), seq_.rend()); }

inline void llzPutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

// A whole compressed file around a coded stream of the data after its first
// 256 bytes (raw256).
inline std::vector<uint8_t> llzFile(const std::vector<uint8_t>& raw256, const std::vector<uint8_t>& stream,
                                    uint32_t decodedSize)
{
    std::vector<uint8_t> f(16, 0);
    memcpy(f.data(), "LLZ", 3);
    llzPutLe32(f, 8, decodedSize);
    llzPutLe32(f, 12, (uint32_t)stream.size());
    f.insert(f.end(), stream.begin(), stream.end());
    f.insert(f.end(), raw256.begin(), raw256.begin() + 256);
    return f;
}

// Compresses data (at least 256 bytes) with greedy back references.
inline std::vector<uint8_t> llzCompress(const std::vector<uint8_t>& data)
{
    const uint8_t* a = data.data() + 256;
    const int64_t m = (int64_t)data.size() - 256;
    const int64_t maxDist = 8194;
    const int chainLimit = 24;
    const uint32_t maxLength = 1 << 20;
    // Positions t (above the current one) by the hash of a[t - 2 .. t].
    std::vector<int32_t> head(1 << 15, -1);
    std::vector<int32_t> older(m > 0 ? (size_t)m : 1, -1);
    auto hashAt = [&](int64_t t) { return ((a[t] << 10) ^ (a[t - 1] << 5) ^ a[t - 2]) & 0x7FFF; };
    int64_t inserted = m;  // positions >= inserted are in the chains
    auto insertDownTo = [&](int64_t limit) {
        while (inserted > limit) {
            inserted--;
            if (inserted >= 2) {
                int h = hashAt(inserted);
                older[inserted] = head[h];
                head[h] = (int32_t)inserted;
            }
        }
    };
    LlzBitWriter w;
    int64_t pos = m;
    while (pos > 0) {
        int64_t q = pos - 1;
        uint32_t bestLen = 0, bestDist = 0;
        if (q >= 2) {
            int h = hashAt(q);
            int steps = 0;
            for (int32_t t = head[h]; t >= 0 && steps < chainLimit; t = older[t], steps++) {
                int64_t dist = t - q;
                if (dist < 3)
                    continue;
                if (dist > maxDist)
                    break;
                uint32_t len = 0;
                while (len < maxLength && (int64_t)len < pos && a[q - len] == a[q - len + dist])
                    len++;
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = (uint32_t)dist;
                }
            }
        }
        if (bestLen >= 3) {
            w.reference(bestDist - 3, bestLen);
            pos -= bestLen;
        } else {
            w.literal(a[q]);
            pos--;
        }
        insertDownTo(pos);
    }
    std::vector<uint8_t> raw(data.begin(), data.begin() + 256);
    return llzFile(raw, w.stream(), (uint32_t)m);
}
