// Chunks and IZCA chunk archives: walking and searching chunk lists, and
// checking, resolving in place and reading archives as loaded from files.
// Resolving with plug-ins (IzIZCA_Initialize ...) is in iz_chunk_utl.h.
#pragma once

#include <cstddef>
#include <cstdint>

// A tag as code names it: the first character in the most significant byte.
constexpr uint32_t IzCnkMakeTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

constexpr uint32_t IZ_CHUNK_TAG_EOFC = IzCnkMakeTag('E', 'O', 'F', 'C');
constexpr uint32_t IZ_CHUNK_TAG_IZCA = IzCnkMakeTag('I', 'Z', 'C', 'A');

enum : uint32_t {
    IZ_CHUNK_HEADER_SIZE = 16,
    // Flag of an IZCA archive whose offsets have been turned into addresses.
    IZ_IZCA_FLAG_RESOLVED = 0x100,
};

// Header at the start of every chunk (little-endian); the next chunk follows
// at headerSize + dataSize.
struct IzChunk {
    uint8_t tag[4];       // four characters in reading order
    uint32_t dataSize;    // bytes of data
    uint32_t headerSize;  // offset of the data from the chunk's start
    uint16_t flags;
    uint16_t reserved;    // written as 0

    uint32_t GetTag() const {
        return uint32_t(tag[0]) << 24 | uint32_t(tag[1]) << 16 | uint32_t(tag[2]) << 8 | tag[3];
    }
    // See IzCnkSearch and IzCnkSearchNum.
    IzChunk* Search(unsigned searchTag, unsigned limit);
    IzChunk* SearchNum(unsigned searchTag, unsigned n, unsigned limit);
};

static_assert(sizeof(IzChunk) == 16, "chunk header is 16 bytes");
static_assert(offsetof(IzChunk, dataSize) == 4 && offsetof(IzChunk, headerSize) == 8 &&
                  offsetof(IzChunk, flags) == 12 && offsetof(IzChunk, reserved) == 14,
              "chunk header layout");

// The first chunk with the tag from start on (the end chunk included), or
// null; a non-zero limit stops the walk once the distance walked reaches it.
// A chunk whose header size is below 16 stops the walk with an error line.
IzChunk* IzCnkSearch(IzChunk* start, unsigned tag, unsigned limit);
// The n-th such chunk (0 = first), or null.
IzChunk* IzCnkSearchNum(IzChunk* start, unsigned tag, unsigned n, unsigned limit);
// Writes an end chunk at `at`; 0 when `at` is null.
int IzCnkWriteEOFCInfo(void* at);

// Reading a checked archive; the indices are trusted. GetCnk gives null for
// an empty slot.
unsigned IzIZCA_GetNumList(IzChunk* archive);
unsigned IzIZCA_GetNumCnkUnderList(IzChunk* archive, unsigned list);
IzChunk* IzIZCA_GetCnk(IzChunk* archive, unsigned list, unsigned index);
unsigned IzIZCA_GetNumCnkAll(IzChunk* archive);
// Prints the lists, slot tags and sizes to standard output; 0 for null.
int IzIZCA_PrintCnkInformation(IzChunk* archive);

// Checks that an archive in either form lies within blockSize bytes (its
// own sizes when 0) and that its table, arrays, chunks and end chunk are
// where the format puts them. 1 when sound; otherwise prints why and gives 0.
// Silent 0 for null or a tag other than "IZCA".
int IzIZCA_Check(const IzChunk* archive, unsigned blockSize);

// The chunk after `chunk`, or null when its header size is below 16 (the
// walk could not advance) or the step would wrap the address space.
IzChunk* _izCnkGetNext(IzChunk* chunk);
// Address form changes of a checked archive; nothing else is done.
void _izIZCA_SetAdrInfo(IzChunk* archive);
void _izIZCA_ResetAdrInfo(IzChunk* archive);
