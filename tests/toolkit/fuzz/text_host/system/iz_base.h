// Fuzz-build stand-in for the engine base object: the tag and status words
// the text box uses, without the 32-bit layout check of the product build.
#pragma once

#include <cstdint>

constexpr uint32_t IzMakeTypeTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t IZ_TYPE_TAG_BASE = IzMakeTypeTag('B', 'A', 'S', 'E');

class IzBase {
public:
    IzBase() : m_type(IZ_TYPE_TAG_BASE), m_status(0), m_work{0, 0} {}
    virtual ~IzBase() { m_type = IzMakeTypeTag('D', 'E', 'A', 'D'); }

    uint32_t GetTypeTag() const { return m_type; }
    uint32_t GetStatusFlags() const { return m_status; }
    bool TestStatus(uint32_t bits) const { return (m_status & bits) != 0; }

protected:
    void SetStatus(uint32_t bits) { m_status |= bits; }

    uint32_t m_type;
    uint32_t m_status;
    uint32_t m_work[2];
};
