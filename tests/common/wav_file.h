// Reads a 16-bit PCM RIFF WAVE file into one sample vector per channel, for
// tests that check what a sound output captured.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace testenv {

struct WavData {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    uint32_t declaredBytes = 0;  // the data chunk's stated size
    std::vector<std::vector<int16_t>> ch;
    size_t frames() const { return ch.empty() ? 0 : ch[0].size(); }
};

inline uint32_t wavLe32(const std::string& b, size_t at)
{
    return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 | (uint32_t)(uint8_t)b[at + 2] << 16 |
           (uint32_t)(uint8_t)b[at + 3] << 24;
}

inline uint16_t wavLe16(const std::string& b, size_t at)
{
    return (uint16_t)((uint8_t)b[at] | (uint8_t)b[at + 1] << 8);
}

// False when the file cannot be read, is not 16-bit PCM WAVE, or a chunk runs
// past the file's end (the RIFF size must also match the file).
inline bool readWav(const std::string& path, WavData* out)
{
    std::string b;
    if (!readFile(path, &b) || b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    if (wavLe32(b, 4) != b.size() - 8)
        return false;
    bool haveFmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t len = wavLe32(b, at + 4);
        if (len > b.size() - at - 8)
            return false;
        const size_t body = at + 8;
        if (b.compare(at, 4, "fmt ") == 0 && len >= 16) {
            if (wavLe16(b, body) != 1)
                return false;
            out->channels = wavLe16(b, body + 2);
            out->rate = (int)wavLe32(b, body + 4);
            out->bits = wavLe16(b, body + 14);
            haveFmt = out->channels > 0 && out->bits == 16 &&
                      wavLe16(b, body + 12) == out->channels * 2 &&
                      wavLe32(b, body + 8) == (uint32_t)out->rate * out->channels * 2;
        } else if (b.compare(at, 4, "data") == 0 && haveFmt) {
            out->declaredBytes = len;
            size_t frames = len / ((size_t)out->channels * 2);
            out->ch.assign((size_t)out->channels, std::vector<int16_t>(frames));
            for (size_t f = 0; f < frames; f++)
                for (int c = 0; c < out->channels; c++) {
                    int16_t v;
                    memcpy(&v, b.data() + body + (f * (size_t)out->channels + (size_t)c) * 2, 2);
                    out->ch[(size_t)c][f] = v;
                }
            return true;
        }
        at = body + len + (len & 1);
    }
    return false;
}

}  // namespace testenv
