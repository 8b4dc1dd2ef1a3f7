// Test-side writers of texture memory: DDS files (the 128-byte header with
// the fields the loader reads, then every face's levels each padded to 4),
// the texture-data chunks that carry them, "HTTB" table chunks, and a buffer
// that ends at an inaccessible page so any read past the data faults.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/kf_varn/kf_notify.h"
#include "tests/common/guard_pages.h"

namespace textest {

constexpr uint32_t DDS_FLAG_LEVELS = 0x20000;
constexpr uint32_t DDS_CAPS2_CUBE = 0xFE00;
constexpr uint32_t DDS_CAPS2_VOLUME = 0x200000;

struct DdsLayout {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;
    uint32_t levels = 1;
    uint32_t flags = 0x1007 | DDS_FLAG_LEVELS;
    std::string fourCC;          // "DXT1" ...; empty for masks
    uint32_t bits = 32;
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};  // R, G, B, A
    uint32_t caps2 = 0;
};

struct DdsLevel {
    unsigned face;
    unsigned level;
    size_t offset;  // from the start of the file
    size_t size;    // bytes without the padding
    unsigned w, h, d;
};

struct DdsFile {
    std::vector<uint8_t> bytes;
    std::vector<DdsLevel> levels;
    size_t readEnd = 0;  // end of the last level's bytes

    const DdsLevel* find(unsigned face, unsigned level) const {
        for (const DdsLevel& l : levels) {
            if (l.face == face && l.level == level) {
                return &l;
            }
        }
        return nullptr;
    }
    const uint8_t* data(const DdsLevel& l) const { return bytes.data() + l.offset; }
};

inline void putWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

inline unsigned levelDim(uint32_t size, unsigned level) {
    uint32_t d = level < 32 ? size >> level : 0;
    return d ? d : 1;
}

// Levels the header announces: the level count with its flag, else one.
inline unsigned effectiveLevels(const DdsLayout& s) { return (s.flags & DDS_FLAG_LEVELS) && s.levels ? s.levels : 1; }

// Pixel bytes differ by seed, face, level and position.
inline DdsFile writeDds(const DdsLayout& s, uint32_t seed = 1) {
    DdsFile f;
    f.bytes.assign(128, 0);
    std::memcpy(f.bytes.data(), "DDS ", 4);
    putWord(f.bytes, 4, 124);
    putWord(f.bytes, 8, s.flags);
    putWord(f.bytes, 12, s.height);
    putWord(f.bytes, 16, s.width);
    putWord(f.bytes, 24, s.depth);
    putWord(f.bytes, 28, s.levels);
    putWord(f.bytes, 76, 32);
    const bool compressed = !s.fourCC.empty();
    if (compressed) {
        putWord(f.bytes, 80, 4);
        std::memcpy(f.bytes.data() + 84, s.fourCC.data(), 4);
    } else {
        putWord(f.bytes, 80, s.masks[3] ? 0x41 : 0x40);
        putWord(f.bytes, 88, s.bits);
        for (int i = 0; i < 4; i++) {
            putWord(f.bytes, 92 + 4 * i, s.masks[i]);
        }
    }
    putWord(f.bytes, 108, 0x1000);
    putWord(f.bytes, 112, s.caps2);

    const bool volume = (s.caps2 & DDS_CAPS2_VOLUME) != 0;
    const unsigned faces = !volume && (s.caps2 & 0x200) ? 6 : 1;
    const unsigned blockBytes = s.fourCC == "DXT1" ? 8 : 16;
    uint32_t state = seed * 2654435761u + 12345;
    for (unsigned face = 0; face < faces; face++) {
        for (unsigned i = 0; i < effectiveLevels(s); i++) {
            DdsLevel l;
            l.face = face;
            l.level = i;
            l.w = levelDim(s.width, i);
            l.h = levelDim(s.height, i);
            l.d = volume ? levelDim(s.depth, i) : 1;
            size_t slice = compressed ? size_t(l.w / 4 ? l.w / 4 : 1) * (l.h / 4 ? l.h / 4 : 1) * blockBytes
                                      : size_t(l.w) * l.h * s.bits / 8;
            l.size = slice * l.d;
            l.offset = f.bytes.size();
            for (size_t b = 0; b < l.size; b++) {
                state = state * 1103515245u + 12345u;
                f.bytes.push_back(uint8_t(state >> 16));
            }
            f.readEnd = f.bytes.size();
            while (f.bytes.size() % 4) {
                f.bytes.push_back(0);
            }
            f.levels.push_back(l);
        }
    }
    return f;
}

// 32-bit files with the usual masks (alpha mask 0: no alpha) and S3TC files.
inline DdsLayout rgbaLayout(uint32_t w, uint32_t h, uint32_t levels = 1, uint32_t alphaMask = 0xFF000000) {
    DdsLayout s;
    s.width = w;
    s.height = h;
    s.levels = levels;
    s.masks[3] = alphaMask;
    return s;
}

inline DdsLayout dxtLayout(const char* fourCC, uint32_t w, uint32_t h, uint32_t levels) {
    DdsLayout s;
    s.fourCC = fourCC;
    s.width = w;
    s.height = h;
    s.levels = levels;
    return s;
}

// The code of the graphics layer's last report (and its level).
inline int lastHyCode(int* level = nullptr) {
    int code = 0;
    _hyNotifyGetLast(level, &code);
    return code;
}

// One chunk: tag, payload size, payload, padding to 4.
inline std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> c(8);
    std::memcpy(c.data(), tag, 4);
    putWord(c, 4, uint32_t(payload.size()));
    c.insert(c.end(), payload.begin(), payload.end());
    while (c.size() % 4) {
        c.push_back(0);
    }
    return c;
}

inline std::vector<uint8_t> dsckChunk(const std::vector<uint8_t>& dds) {
    std::vector<uint8_t> payload(8, 0);
    payload.insert(payload.end(), dds.begin(), dds.end());
    return chunk("DSCK", payload);
}

inline std::vector<uint8_t> countChunk(const char* tag, uint16_t count) {
    std::vector<uint8_t> payload(4, 0);
    std::memcpy(payload.data() + 2, &count, 2);  // byte 10 of the chunk
    return chunk(tag, payload);
}

inline void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// "HTTB" chunk: 16-byte header (tag, data size, table offset 16, flags) and the table.
inline std::vector<uint8_t> tableChunk(const std::vector<uint32_t>& refs) {
    std::vector<uint8_t> c(16 + 4 + 4 * refs.size(), 0);
    std::memcpy(c.data(), "HTTB", 4);
    putWord(c, 4, uint32_t(4 + 4 * refs.size()));
    putWord(c, 8, 16);
    putWord(c, 16, uint32_t(refs.size()));
    for (size_t i = 0; i < refs.size(); i++) {
        putWord(c, 20 + 4 * i, refs[i]);
    }
    return c;
}

// Bytes placed so that they end where an inaccessible page begins.
using GuardedBytes = testenv::GuardedBytes;

}  // namespace textest
