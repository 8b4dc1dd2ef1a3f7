/*
 * Reads typed values and string records in sequence from a byte block that starts with a 16-byte
 * header. The readers all end in one bounded copy that moves a shared position, so a short block
 * makes them fail instead of running past its end. An attached block borrows the caller's memory,
 * which must outlive the reads, while the allocating kind releases its buffer itself. Attach has
 * to succeed before an attached block yields data.
 */
#include "spangle/cellsprite/cs_datablock.h"

#include <cstdlib>
#include <cstring>

namespace CellSprite {

namespace {
const uint8_t kStringMarker[2] = {0x53, 0x3E};
}

CCustomDataBlock::CCustomDataBlock()
    : m_header{}, m_version(0), m_buffer(nullptr), m_capacity(0), m_length(0), m_position(0), m_word(0),
      m_open(false)
{
}

CCustomDataBlock::~CCustomDataBlock() = default;

unsigned CCustomDataBlock::_copy(void* dst, uint64_t bytes)
{
    if (!m_open || m_buffer == nullptr || m_position < 0 || m_position >= m_length) {
        return 0;
    }
    // Both counts are compared in 64 bits, so a huge request is cut to what is left before it is
    // narrowed to 32 bits.
    const uint64_t left = uint64_t(m_length - m_position);
    const unsigned n = unsigned(bytes < left ? bytes : left);
    if (n > 0) {
        memcpy(dst, m_buffer + m_position, n);
        m_position += int32_t(n);
    }
    return n;
}

bool CCustomDataBlock::_readValues(void* dst, int n, unsigned width)
{
    if (n <= 0) {
        return n == 0;
    }
    // The product is formed in 64 bits because n x 8 can pass 32 bits. With 10 bytes left, a read
    // of 3 ints wants 12, copies 10, leaves the position at the end and fails.
    const uint64_t want = uint64_t(unsigned(n)) * width;
    return _copy(dst, want) == want;
}

bool CCustomDataBlock::ReadChar(char* dst, int n) { return _readValues(dst, n, 1); }
bool CCustomDataBlock::ReadUShort(unsigned short* dst, int n) { return _readValues(dst, n, 2); }
bool CCustomDataBlock::ReadInt(int* dst, int n) { return _readValues(dst, n, 4); }
bool CCustomDataBlock::ReadFloat(float* dst, int n) { return _readValues(dst, n, 4); }
bool CCustomDataBlock::ReadColor(TCOLOR* dst, int n) { return _readValues(dst, n, 4); }
bool CCustomDataBlock::ReadPointi(TPOINTI* dst, int n) { return _readValues(dst, n, 8); }
bool CCustomDataBlock::ReadPointf(TPOINTF* dst, int n) { return _readValues(dst, n, 8); }

unsigned CCustomDataBlock::Read(void* dst, unsigned size, unsigned n)
{
    if (size == 0) {
        return 0;
    }
    // Only whole elements count, though the position moves by the bytes copied: size 4 and n 3
    // with 10 bytes left returns 2 and still consumes all 10.
    return _copy(dst, uint64_t(size) * n) / size;
}

bool CCustomDataBlock::_readStringHead(unsigned short* length)
{
    uint8_t marker[2];
    if (_copy(marker, 2) != 2 || memcmp(marker, kStringMarker, 2) != 0) {
        return false;
    }
    return ReadUShort(length, 1);
}

bool CCustomDataBlock::ReadStringAlloc(char** out)
{
    unsigned short n = 0;
    if (!_readStringHead(&n)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    // The caller owns this array and must release it with delete[], also when the text is cut
    // short and the read fails, since *out is set before the copy.
    char* text = new char[size_t(n) + 1];
    *out = text;
    const unsigned got = _copy(text, n);
    text[got] = '\0';
    return got == n;
}

bool CCustomDataBlock::ReadString(char* dst, int size)
{
    if (size > 0) {
        memset(dst, 0, size_t(size));
    }
    unsigned short n = 0;
    if (!_readStringHead(&n)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    // One byte is kept for the terminator that the memset above left in place. With size 8 and a
    // 10-character text, room and keep are 7 and the remaining 3 characters are skipped.
    const unsigned room = size > 0 ? unsigned(size) - 1 : 0;
    const unsigned keep = n < room ? n : room;
    if (_copy(dst, keep) < keep) {
        return false;
    }
    if (n > room) {
        // Skip what does not fit so the next record is read from its start.
        const int32_t rest = int32_t(n - keep);
        const int32_t left = m_length - m_position;
        m_position += rest < left ? rest : left;
        return false;
    }
    return true;
}

bool CCustomDataBlock::GetHeader(char* dst)
{
    if (strnlen(m_header, sizeof(m_header)) > 4) {
        return false;
    }
    memcpy(dst, m_header, 5);
    return true;
}

bool CCustomDataBlock::SetHeader(char* src)
{
    if (src == nullptr || strnlen(src, 5) > 4) {
        return false;
    }
    // Clearing first pads a shorter tag with zeros and keeps the fifth byte as terminator, which
    // strncpy does not write for a 4-character tag.
    memset(m_header, 0, sizeof(m_header));
    strncpy(m_header, src, 4);
    return true;
}

int CCustomDataBlock::GetVersion() { return m_version; }

bool CCustomDataBlock::SetVersion(int version)
{
    m_version = version;
    return true;
}

void* CCustomDataBlock::GetBuffer() { return m_buffer; }
int CCustomDataBlock::GetPosition() { return m_position; }

long CCustomDataBlock::Seek(long p)
{
    m_position = int32_t(p < m_capacity ? p : m_capacity);
    return m_position;
}

bool CCustomDataBlock::IsEof() { return m_position >= m_capacity; }
bool CCustomDataBlock::IsOpen() { return m_open; }

CDirectDataBlock::CDirectDataBlock() = default;
CDirectDataBlock::~CDirectDataBlock() = default;

bool CDirectDataBlock::Attach(void* data)
{
    return Attach(data, 0xFFFFFFFFu);
}

bool CDirectDataBlock::Attach(void* data, unsigned available)
{
    m_open = true;
    m_buffer = static_cast<uint8_t*>(data);
    // Emptied before the checks, so a refused block leaves nothing to read.
    m_capacity = m_length = m_position = 0;
    if (data == nullptr || available < kBlockHeaderSize) {
        return false;
    }
    const uint8_t* head = static_cast<const uint8_t*>(data);
    if (memcmp(head, "DBLK", 4) != 0) {
        return false;
    }
    memset(m_header, 0, sizeof(m_header));
    memcpy(m_header, head + 4, 4);
    memcpy(&m_version, head + 8, 4);
    int32_t size = 0;
    memcpy(&size, head + 12, 4);
    // The subtraction cannot wrap, since fewer than 16 available bytes were refused above. With
    // 100 available, the largest size accepted is 84.
    if (size < 0 || size > kBlockMaxSize || unsigned(size) > available - kBlockHeaderSize) {
        return false;
    }
    m_position = 0;
    m_buffer = const_cast<uint8_t*>(head) + kBlockHeaderSize;
    m_capacity = m_length = size;
    m_word = 1;
    m_open = true;
    return true;
}

void CDirectDataBlock::Detach()
{
    m_buffer = nullptr;
    m_capacity = m_length = m_position = 0;
    m_word = 0;
    m_open = false;
}

unsigned CDirectDataBlock::ReadEx(void* dst, unsigned size, unsigned n)
{
    return Read(dst, size, n);
}

CDataBlock::CDataBlock() = default;

CDataBlock::~CDataBlock()
{
    Free();
}

bool CDataBlock::Initialize(int size, bool clear, int word)
{
    Free();
    const size_t bytes = size > 0 ? size_t(size) : 0;
    // At least one byte is requested, because malloc(0) may return null.
    m_buffer = static_cast<uint8_t*>(clear ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1));
    m_open = true;
    m_word = uint32_t(word);
    m_capacity = size > 0 ? size : 0;
    m_position = 0;
    return true;
}

bool CDataBlock::Free()
{
    if (!m_open) {
        return false;
    }
    free(m_buffer);
    m_buffer = nullptr;
    m_open = false;
    return true;
}

} // namespace CellSprite
