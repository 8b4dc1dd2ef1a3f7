// Test-side writers of the PCM containers the basic decoder reads: RIFF WAVE,
// AIFF, AU and SPSD, built field by field from their layouts.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pcmtest {

typedef std::vector<uint8_t> Bytes;

// GCC 12 reports the first tag's insert into an empty vector as writing past
// a region of size 0 (-Wstringop-overflow, through each writer's first Tag
// call): a false report, the insert grows the vector before it copies the
// four bytes of a four-letter tag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
inline void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }
#pragma GCC diagnostic pop
inline void Le16(Bytes& b, uint32_t x) { b.push_back((uint8_t)x); b.push_back((uint8_t)(x >> 8)); }
inline void Le32(Bytes& b, uint32_t x) { Le16(b, x & 0xFFFF); Le16(b, x >> 16); }
inline void Be16(Bytes& b, uint32_t x) { b.push_back((uint8_t)(x >> 8)); b.push_back((uint8_t)x); }
inline void Be32(Bytes& b, uint32_t x) { Be16(b, x >> 16); Be16(b, x & 0xFFFF); }
inline void PutLe32(Bytes& b, size_t at, uint32_t x) { for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(x >> (8 * i)); }
inline void PutBe32(Bytes& b, size_t at, uint32_t x) { for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(x >> (24 - 8 * i)); }
inline void PutLe16(Bytes& b, size_t at, uint32_t x) { b[at] = (uint8_t)x; b[at + 1] = (uint8_t)(x >> 8); }

// Interleaved 16-bit samples as little- or big-endian bytes.
inline Bytes Pcm16(const std::vector<int16_t>& s, bool big)
{
    Bytes b;
    for (int16_t v : s) {
        if (big)
            Be16(b, (uint16_t)v);
        else
            Le16(b, (uint16_t)v);
    }
    return b;
}

// A tone of n frames per channel, interleaved; channel 1 at another frequency.
inline std::vector<int16_t> Tone(int nch, size_t n, double rate = 44100.0)
{
    std::vector<int16_t> v;
    for (size_t i = 0; i < n; i++)
        for (int c = 0; c < nch; c++)
            v.push_back((int16_t)std::lround(20000.0 * std::sin(2.0 * M_PI * (440.0 + 330.0 * c) * (double)i / rate)));
    return v;
}

struct WavOpt {
    int tag = 1;
    int nch = 1;
    uint32_t rate = 44100;
    int bits = 16;
    int align = -1;  // -1: channels x bits / 8
    bool list = true;
};

// "RIFF" size "WAVE", "fmt " (16 bytes), an optional "LIST" chunk, "data".
inline Bytes Wav(const WavOpt& o, const Bytes& data)
{
    Bytes b;
    Tag(b, "RIFF");
    Le32(b, 0);
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    Le32(b, 16);
    Le16(b, (uint32_t)o.tag);
    Le16(b, (uint32_t)o.nch);
    Le32(b, o.rate);
    const int align = o.align >= 0 ? o.align : o.nch * o.bits / 8;
    Le32(b, o.rate * (uint32_t)align);
    Le16(b, (uint32_t)align);
    Le16(b, (uint32_t)o.bits);
    if (o.list) {
        Tag(b, "LIST");
        Le32(b, 10);
        Tag(b, "INFO");
        b.insert(b.end(), {'I', 'N', 'A', 'M', 0, 0});
    }
    Tag(b, "data");
    Le32(b, (uint32_t)data.size());
    b.insert(b.end(), data.begin(), data.end());
    PutLe32(b, 4, (uint32_t)b.size() - 8);
    return b;
}

// The 80-bit extended number of an integer rate.
inline void Ext80(Bytes& b, uint32_t rate)
{
    int e = 0;
    while ((rate >> (e + 1)) != 0)
        e++;
    Be16(b, (uint32_t)(16383 + e));
    const uint64_t m = (uint64_t)rate << (63 - e);
    Be32(b, (uint32_t)(m >> 32));
    Be32(b, (uint32_t)m);
}

struct AiffOpt {
    int nch = 1;
    uint32_t rate = 44100;
    int bits = 16;
    uint32_t offset = 0;    // SSND data offset
    uint32_t frames = ~0u;  // ~0: from the data
    Bytes before_comm;      // extra chunks (with heads) placed before COMM
};

// "FORM" size "AIFF", extra chunks, "COMM" (18 bytes), "SSND".
inline Bytes Aiff(const AiffOpt& o, const Bytes& data)
{
    Bytes b;
    Tag(b, "FORM");
    Be32(b, 0);
    Tag(b, "AIFF");
    b.insert(b.end(), o.before_comm.begin(), o.before_comm.end());
    Tag(b, "COMM");
    Be32(b, 18);
    Be16(b, (uint32_t)o.nch);
    const uint32_t frames = o.frames != ~0u ? o.frames : (uint32_t)(data.size() / (size_t)(o.nch * o.bits / 8));
    Be32(b, frames);
    Be16(b, (uint32_t)o.bits);
    Ext80(b, o.rate);
    Tag(b, "SSND");
    Be32(b, (uint32_t)(8 + o.offset + data.size()));
    Be32(b, o.offset);
    Be32(b, 0);
    b.insert(b.end(), o.offset, 0);
    b.insert(b.end(), data.begin(), data.end());
    PutBe32(b, 4, (uint32_t)b.size() - 8);
    return b;
}

// ".snd", offset, size, encoding, rate, channels, then the data at offset.
inline Bytes Au(uint32_t enc, uint32_t rate, uint32_t nch, const Bytes& data, uint32_t offset = 32)
{
    Bytes b;
    Tag(b, ".snd");
    Be32(b, offset);
    Be32(b, (uint32_t)data.size());
    Be32(b, enc);
    Be32(b, rate);
    Be32(b, nch);
    b.resize(offset, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// "SPSD", header length / 16 at 7, sample format at 8, channels - 1 at 9,
// data size at 12, rate at 42; a 64-byte header.
inline Bytes Spsd(int sfmt, int nch, uint32_t rate, const Bytes& data)
{
    Bytes b(64, 0);
    memcpy(b.data(), "SPSD", 4);
    b[7] = 64 / 16;
    b[8] = (uint8_t)sfmt;
    b[9] = (uint8_t)(nch - 1);
    PutLe32(b, 12, (uint32_t)data.size());
    PutLe16(b, 42, rate);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace pcmtest
