// Test-side writers of font blocks as the font reads them: ASCII and
// Shift-JIS glyph blocks, gaiji and Unicode glyph/table pairs and the "HFPR"
// width block, with glyph pixels packed as one high-bits-first bit stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace fonttest {

using Pixels = std::vector<unsigned>;  // w x h pixel values, row by row

inline unsigned bitsOf(uint32_t code) {
    switch (code) {
    case 2: return 1;
    case 4: return 2;
    case 5:
    case 8:
    case 16: return 4;
    case 17: return 8;
    default: return 0;
    }
}

inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

inline std::vector<uint8_t> pack(const Pixels& px, unsigned bits) {
    std::vector<uint8_t> out((px.size() * bits + 7) / 8, 0);
    size_t bit = 0;
    for (unsigned v : px) {
        for (int i = int(bits) - 1; i >= 0; --i, ++bit) {
            if ((v >> i) & 1) {
                out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
            }
        }
    }
    return out;
}

inline size_t glyphBytes(unsigned w, unsigned h, uint32_t code) { return size_t(w) * h * bitsOf(code) / 8; }

// 32-byte header of a glyph block: height at 16, width at 18, pixel code at 28.
inline std::vector<uint8_t> glyphHeader(unsigned w, unsigned h, uint32_t code) {
    std::vector<uint8_t> b(32, 0);
    put16(b, 16, uint16_t(h));
    put16(b, 18, uint16_t(w));
    put32(b, 28, code);
    return b;
}

inline void appendGlyph(std::vector<uint8_t>& b, unsigned w, unsigned h, uint32_t code, const Pixels& px) {
    Pixels full = px;
    full.resize(size_t(w) * h, 0);
    const std::vector<uint8_t> bytes = pack(full, bitsOf(code));
    b.insert(b.end(), bytes.begin(), bytes.end());
    b.resize(b.size() + (glyphBytes(w, h, code) - bytes.size()), 0);
}

// ASCII block; glyphs[i] is code 32 + i, missing glyphs are blank.
inline std::vector<uint8_t> asciiBlock(unsigned w, unsigned h, uint32_t code, bool extended,
                                       const std::vector<Pixels>& glyphs) {
    std::vector<uint8_t> b = glyphHeader(w, h, code);
    put16(b, 14, extended ? 2 : 0);
    const unsigned n = extended ? 224 : 96;
    for (unsigned i = 0; i < n; ++i) {
        appendGlyph(b, w, h, code, i < glyphs.size() ? glyphs[i] : Pixels{});
    }
    return b;
}

// Shift-JIS block with `first` glyphs in the first group and one glyph in
// each of the second and third groups.
inline std::vector<uint8_t> sjisBlock(unsigned w, unsigned h, uint32_t code, const std::vector<Pixels>& first,
                                      const Pixels& second, const Pixels& third) {
    std::vector<uint8_t> b = glyphHeader(w, h, code);
    for (const Pixels& p : first) {
        appendGlyph(b, w, h, code, p);
    }
    put32(b, 20, uint32_t(b.size()));
    appendGlyph(b, w, h, code, second);
    put32(b, 24, uint32_t(b.size()));
    appendGlyph(b, w, h, code, third);
    return b;
}

struct Pair {
    std::vector<uint8_t> glyphs;
    std::vector<uint8_t> table;
};

using Chars = std::vector<std::pair<uint16_t, Pixels>>;

// Gaiji pair: glyph i at offset 16 + i x glyph size (after the glyph header).
inline Pair gaijiPair(unsigned w, unsigned h, uint32_t code, const Chars& chars) {
    Pair p;
    p.glyphs = glyphHeader(w, h, code);
    p.table.assign(16, 0);
    for (const auto& [c, px] : chars) {
        const uint32_t offset = uint32_t(p.glyphs.size() - 16);
        appendGlyph(p.glyphs, w, h, code, px);
        p.table.resize(p.table.size() + 8);
        put32(p.table, p.table.size() - 8, c);
        put32(p.table, p.table.size() - 4, offset);
    }
    put32(p.table, 4, uint32_t(chars.size() * 8));
    return p;
}

// Unicode pair: a 24-byte table header, the bucket starts, then each
// bucket's entries closed by {0, 0}.
inline Pair unicodePair(unsigned w, unsigned h, uint32_t code, const Chars& chars, unsigned buckets = 7) {
    Pair p;
    p.glyphs = glyphHeader(w, h, code);
    std::vector<uint32_t> offsets;
    for (const auto& ch : chars) {
        offsets.push_back(uint32_t(p.glyphs.size() - 16));
        appendGlyph(p.glyphs, w, h, code, ch.second);
    }
    std::vector<uint32_t> starts, entries;
    for (unsigned b = 0; b < buckets; ++b) {
        starts.push_back(uint32_t(entries.size() / 2));
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].first % buckets == b) {
                entries.push_back(chars[i].first);
                entries.push_back(offsets[i]);
            }
        }
        entries.push_back(0);
        entries.push_back(0);
    }
    p.table.assign(24, 0);
    put32(p.table, 8, 24);
    put32(p.table, 16, buckets);
    put32(p.table, 20, uint32_t(entries.size() * 4));
    for (uint32_t s : starts) {
        p.table.resize(p.table.size() + 4);
        put32(p.table, p.table.size() - 4, s);
    }
    for (uint32_t e : entries) {
        p.table.resize(p.table.size() + 4);
        put32(p.table, p.table.size() - 4, e);
    }
    return p;
}

// Offset of bucket b's start word in a Unicode table made above.
inline size_t bucketStartAt(unsigned b) { return 24 + 4 * size_t(b); }

inline std::vector<uint8_t> widthBlock(const std::vector<uint8_t>& widths) {
    std::vector<uint8_t> b(16, 0);
    std::memcpy(b.data(), "HFPR", 4);
    put32(b, 8, 16);
    b.insert(b.end(), widths.begin(), widths.end());
    return b;
}

// The texel of an intensity-only pixel of level v and of a luminance i, alpha a pixel.
inline uint16_t whiteTexel(unsigned v) { return uint16_t(0x00FF | (17 * v) << 8); }
inline uint16_t grayTexel(unsigned i, unsigned a) { return uint16_t(17 * i | (17 * a) << 8); }

}  // namespace fonttest
