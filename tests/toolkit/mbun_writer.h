// Test-side writer of "MBUN" text banks: the magic, 12 bytes the readers do
// not read, the text count, one offset per text counted from the end of the
// offset table, then the texts as 16-bit units, each 0xFEFF ... 0x0000.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mbuntest {

// A 16-bit text with its mark and terminating zero.
inline std::vector<uint16_t> text16(const std::u16string& s) {
    std::vector<uint16_t> t{0xFEFF};
    t.insert(t.end(), s.begin(), s.end());
    t.push_back(0);
    return t;
}

struct Bank {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> textAt;  // byte position of each text in the bank

    void* data() { return bytes.data(); }
    unsigned size() const { return unsigned(bytes.size()); }
};

// Texts are given without their mark and terminator; `gap` bytes of filler
// go between texts so that offsets are not simply back to back.
inline Bank writeBank(const std::vector<std::u16string>& texts, unsigned gap = 0) {
    Bank b;
    const uint32_t count = uint32_t(texts.size());
    b.bytes.assign(20 + 4 * size_t(count), 0);
    std::memcpy(b.bytes.data(), "MBUN", 4);
    std::memset(b.bytes.data() + 4, 0xA5, 12);
    std::memcpy(b.bytes.data() + 16, &count, 4);
    const size_t tableEnd = b.bytes.size();
    for (uint32_t i = 0; i < count; ++i) {
        b.bytes.resize(b.bytes.size() + gap, 0xEE);
        const uint32_t offset = uint32_t(b.bytes.size() - tableEnd);
        std::memcpy(b.bytes.data() + 20 + 4 * i, &offset, 4);
        b.textAt.push_back(uint32_t(b.bytes.size()));
        for (uint16_t unit : text16(texts[i])) {
            b.bytes.push_back(uint8_t(unit & 0xFF));
            b.bytes.push_back(uint8_t(unit >> 8));
        }
    }
    return b;
}

}  // namespace mbuntest
