// CellSprite data blocks: the "DBLK" container (magic, 4-character tag,
// version, payload size) and the readers through which every CellSprite
// record is read, with the packed little-endian value encodings.
#pragma once

#include <cstdint>

namespace CellSprite {

struct TCOLOR {
    uint8_t r, g, b, a;
};
struct TPOINTI {
    int32_t x, y;
};
struct TPOINTF {
    float x, y;
};
struct TCROPDATA {
    float left, top, right, bottom;
};
static_assert(sizeof(TCOLOR) == 4 && sizeof(TPOINTI) == 8 && sizeof(TPOINTF) == 8 && sizeof(TCROPDATA) == 16);

inline constexpr int32_t kBlockMaxSize = 0x1000000;
inline constexpr unsigned kBlockHeaderSize = 16;

class CCustomDataBlock {
public:
    CCustomDataBlock();
    virtual ~CCustomDataBlock();
    CCustomDataBlock(const CCustomDataBlock&) = delete;
    CCustomDataBlock& operator=(const CCustomDataBlock&) = delete;

    // n values of 1, 2, 4, 4, 4, 8 and 8 bytes. At the end of the payload
    // what is left is copied and the read fails; n = 0 always succeeds.
    bool ReadChar(char* dst, int n);
    bool ReadUShort(unsigned short* dst, int n);
    bool ReadInt(int* dst, int n);
    bool ReadFloat(float* dst, int n);
    bool ReadColor(TCOLOR* dst, int n);
    bool ReadPointi(TPOINTI* dst, int n);
    bool ReadPointf(TPOINTF* dst, int n);
    // The number of whole size-byte elements copied.
    unsigned Read(void* dst, unsigned size, unsigned n);
    // A string record ("S>", u16 length, text) into a new array; length 0
    // leaves *out as it was and succeeds.
    bool ReadStringAlloc(char** out);
    // Clears size bytes of dst and reads a string record into it. A text that
    // does not fit is cut to size - 1 characters, skipped whole, and fails.
    bool ReadString(char* dst, int size);

    bool GetHeader(char* dst);
    bool SetHeader(char* src);
    int GetVersion();
    bool SetVersion(int version);
    void* GetBuffer();
    int GetPosition();
    long Seek(long p);
    bool IsEof();
    bool IsOpen();

protected:
    // Copies up to bytes from the position; the count copied.
    unsigned _copy(void* dst, uint64_t bytes);
    bool _readValues(void* dst, int n, unsigned width);
    bool _readStringHead(unsigned short* length);

    char m_header[5];
    int32_t m_version;
    uint8_t* m_buffer;
    int32_t m_capacity;
    int32_t m_length;
    int32_t m_position;
    uint32_t m_word;
    bool m_open;
};

// Reads a block that lies in memory; never owns the bytes.
class CDirectDataBlock : public CCustomDataBlock {
public:
    CDirectDataBlock();
    ~CDirectDataBlock() override;

    // Reads the 16-byte header at data and makes the payload readable. False
    // for null data, a magic other than "DBLK", or a size outside 0..0x1000000.
    bool Attach(void* data);
    // The same for a block known to lie in available bytes: a block whose
    // header or payload runs past them is refused too.
    bool Attach(void* data, unsigned available);
    void Detach();
    // size x n bytes from the position for callers that know the block; the
    // copy stops at the end of the payload. The number of whole elements copied.
    unsigned ReadEx(void* dst, unsigned size, unsigned n);
};

// Owns a buffer it allocates itself.
class CDataBlock : public CCustomDataBlock {
public:
    CDataBlock();
    ~CDataBlock() override;

    bool Initialize(int size, bool clear, int word);
    bool Free();
};

} // namespace CellSprite
