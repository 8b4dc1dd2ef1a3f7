// Engine base object: every engine object carries a four-character type tag
// (overwritten with "DEAD" on destruction) and a status word, and can print
// log and error lines marked with its tag.
#pragma once

#include <cstdarg>
#include <cstdint>

static_assert(sizeof(void*) == 4, "the engine is built for 32-bit x86 (configure with cmake/i386.cmake)");

// Status word bits shared by every engine object; callers poll them.
enum : uint32_t {
    IZ_STATUS_BUSY = 0x80000000u,   // work in progress
    IZ_STATUS_ERROR = 0x40000000u,  // an error or a failed construction
    IZ_STATUS_READY = 0x20000000u,  // ready or loaded
};

// Builds the tag word whose bytes in memory spell the four characters.
constexpr uint32_t IzMakeTypeTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t IZ_TYPE_TAG_BASE = IzMakeTypeTag('B', 'A', 'S', 'E');
constexpr uint32_t IZ_TYPE_TAG_DEAD = IzMakeTypeTag('D', 'E', 'A', 'D');

class IzBase {
public:
    IzBase();
    virtual ~IzBase();

    // Print whatever the output level: a log line "(TAG)/message\n" and an
    // error line "00000000(TAG)/[code text]message\n".
    void LogPrint(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void ErrorPrint(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void ErrorPrint(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    static uint32_t GetObjectNumber();

    uint32_t GetTypeTag() const { return m_type; }
    uint32_t GetStatusFlags() const { return m_status; }
    bool TestStatus(uint32_t bits) const { return (m_status & bits) != 0; }

protected:
    void SetTypeTag(uint32_t tag) { m_type = tag; }
    void SetStatus(uint32_t bits) { m_status |= bits; }
    void ClearStatus(uint32_t bits) { m_status &= ~bits; }
    // Destructors mark the object "DEAD"; the store is volatile so that the
    // compiler cannot drop it as a write to an object whose life is ending.
    void WriteDeadTag() { *static_cast<volatile uint32_t*>(&m_type) = IZ_TYPE_TAG_DEAD; }

    uint32_t m_type;
    uint32_t m_status;
    uint32_t m_work[2];

private:
    void _WriteTagPiece(char* out) const;
    void _ErrorPrintLine(bool coded, int code, const char* fmt, va_list args);

    static uint32_t _iz_object_number;
};

static_assert(sizeof(IzBase) == 20, "IzBase is a vtable pointer and four 32-bit words");
