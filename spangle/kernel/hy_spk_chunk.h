// Kit view of the engine's data chunks: the common header, applying and undoing
// a POF0 offset list, relocating a chunk once in place (checked against the
// block that holds it), and SpChunkAddress, which builds a list for a chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"

struct SpChunk {
    uint8_t magic[4];     // reading order; compared as a big-endian number
    uint32_t dataSize;    // bytes after the header
    uint32_t headerSize;  // offset of the data from the chunk's first byte
    uint16_t flags;       // SPK_CHUNK_FLAG_RELOCATED once its offsets are addresses
    uint16_t reserved;
    uint32_t version;     // versioned chunks: date and two-digit revision
    uint32_t entryCount;  // versioned chunks: trunks or resources
    uint32_t pof0Offset;  // relocatable chunks: offset of the "POF0" chunk

    uint32_t GetMagic() const {
        return uint32_t(magic[0]) << 24 | uint32_t(magic[1]) << 16 | uint32_t(magic[2]) << 8 | magic[3];
    }
};
static_assert(sizeof(SpChunk) == 28 && offsetof(SpChunk, flags) == 12 && offsetof(SpChunk, version) == 16 &&
                  offsetof(SpChunk, pof0Offset) == 24,
              "chunk header layout");

// The fields up to flags are what every chunk has.
inline constexpr unsigned SPK_CHUNK_BASE_HEADER_SIZE = 16;
inline constexpr uint16_t SPK_CHUNK_FLAG_RELOCATED = 0x100;
inline constexpr uint32_t SPK_CHUNK_MAGIC_POF0 = 0x504F4630;  // "POF0"

// Four characters packed big-endian: 'NLIF' is 0x4E4C4946.
constexpr uint32_t SpkMakeId(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

// Add (or subtract) the chunk's address to every field the list names. The
// fields must lie in the chunk, header size + data size from its header, and
// the entries within the list's length word; a list that breaks either is
// refused with a message before anything is written, and the call returns 0.
// 0 for null pointers; otherwise 1, also when a zero byte ends the list early.
int SpkPOF0_ManualInitialize(void* chunk, void* list);
int SpkPOF0_ManualClrAdrInfo(void* chunk, void* list);

// Relocates a chunk held in a block of blockSize bytes, once: a chunk whose
// flag 0x100 is set is left as it is (1). Otherwise the header, the "POF0"
// chunk at its POF0 offset and the list must all lie inside the chunk, and the
// chunk inside the block; every listed field must lie in the chunk's data and
// outside its POF0 chunk. Then every listed field becomes an address and the
// flag is set, keeping the other flag bits. 0 with a message when refused.
int SpkChunkRelocate(SpChunk* chunk, unsigned blockSize);
// Turns a relocated chunk's addresses back into offsets and clears 0x100.
int SpkChunkUnrelocate(SpChunk* chunk, unsigned blockSize);

class SpChunkAddress : public SpkBase {
public:
    struct Node {
        Node* next;
        uint32_t* field;
        unsigned distance;  // in words from the previous field
        unsigned form;      // 1, 2 or 3: 1-, 2- or 4-byte entry
        unsigned taken;
    };

    explicit SpChunkAddress(SpChunk* chunk);
    ~SpChunkAddress() override;
    SpChunkAddress(const SpChunkAddress&) = delete;
    SpChunkAddress& operator=(const SpChunkAddress&) = delete;

    // 0 when not valid, already registered, below the chunk's start or out of
    // kit heap; 1 for a null field (nothing registered) or once appended.
    int AttachOffsetAddress(unsigned* field);
    // The field at chunk + offset: 1 and nothing done when it holds 0;
    // otherwise its address value becomes an offset and it is registered.
    int AttachOffsetAddressEx(unsigned offset);
    int _isAttachedOffsetAddress(unsigned* field);
    // Bytes the list will take (0 when not valid).
    unsigned GetSSpke();
    unsigned _buildOffsetAddress();
    void* _sortOffsetAddress();
    // Writes GetSSpke() bytes; 0 when not valid or nothing is registered.
    int Out(unsigned* out);

    unsigned valid;
    uint8_t* start;
    unsigned size;
    Node* head;
};
