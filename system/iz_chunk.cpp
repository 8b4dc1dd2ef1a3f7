/*
 * Walks chunk lists by adding header and data sizes, and checks, converts and reads archives whose
 * table holds lists of chunk positions. IzIZCA_Check has to accept an archive before the
 * converting and reading functions run, because these follow its counts and words without bounds
 * tests. The position words are offsets from the archive's start until _izIZCA_SetAdrInfo adds the
 * archive's address to them. A flag in the header tells which form is current, and IzIZCA_GetCnk
 * looks at it, so it can read both.
 */
#include "system/iz_chunk.h"

#include <cstdio>
#include <cstring>

#include "system/iz_error.h"

namespace {

// Room for the list count and the word after it.
const uint32_t IZCA_TABLE_HEAD = 8;
// A list entry is the position of the list's array of chunk words, then its slot count at +4.
const uint32_t IZCA_ENTRY_SIZE = 8;

uint8_t* _bytes(IzChunk* chunk) { return reinterpret_cast<uint8_t*>(chunk); }
const uint8_t* _bytes(const IzChunk* chunk) { return reinterpret_cast<const uint8_t*>(chunk); }

// Copies the bytes rather than casting, so the offset need not be aligned. The caller answers for
// its range.
uint32_t _readWord(const IzChunk* archive, uint64_t offset) {
    uint32_t v;
    std::memcpy(&v, _bytes(archive) + offset, sizeof(v));
    return v;
}

void _writeWord(IzChunk* archive, uint64_t offset, uint32_t v) {
    std::memcpy(_bytes(archive) + offset, &v, sizeof(v));
}

const IzChunk* _chunkAt(const IzChunk* archive, uint64_t offset) {
    return reinterpret_cast<const IzChunk*>(_bytes(archive) + offset);
}

uint32_t _addressWord(const void* p) { return uint32_t(uintptr_t(p)); }

bool _isResolved(const IzChunk* archive) { return (archive->flags & IZ_IZCA_FLAG_RESOLVED) != 0; }

// Summed in 64 bits so that large sizes cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits
// and pass for a tiny chunk.
uint64_t _chunkSize(const IzChunk* chunk) { return uint64_t(chunk->headerSize) + chunk->dataSize; }

// Offset of the chunk-offset arrays, which follow the list entries.
uint64_t _arraysOffset(const IzChunk* archive) {
    // With a 16-byte header and two lists the arrays start at 16 + 8 + 2 * 8 = 40.
    return uint64_t(archive->headerSize) + IZCA_TABLE_HEAD +
           uint64_t(IZCA_ENTRY_SIZE) * _readWord(archive, archive->headerSize);
}

uint64_t _entryOffset(const IzChunk* archive, unsigned list) {
    return uint64_t(archive->headerSize) + IZCA_TABLE_HEAD + uint64_t(IZCA_ENTRY_SIZE) * list;
}

// Adds delta to every non-zero entry offset and chunk word.
void _shiftAdrInfo(IzChunk* archive, uint32_t delta) {
    // Zero stays zero because it marks an empty slot or a list without an array in both forms. The
    // counts are not shifted, so the arrays can be located whichever form the entries are in.
    // Subtraction is a wrapping add: at address 0x1000 offset 0x28 becomes 0x1028, and adding
    // 0xFFFFF000 gives 0x28 again.
    unsigned lists = IzIZCA_GetNumList(archive);
    uint64_t slots = 0;
    for (unsigned i = 0; i < lists; ++i) {
        uint64_t at = _entryOffset(archive, i);
        uint32_t offset = _readWord(archive, at);
        if (offset) _writeWord(archive, at, offset + delta);
        slots += _readWord(archive, at + 4);
    }
    uint64_t arrays = _arraysOffset(archive);
    for (uint64_t k = 0; k < slots; ++k) {
        uint32_t word = _readWord(archive, arrays + 4 * k);
        if (word) _writeWord(archive, arrays + 4 * k, word + delta);
    }
}

// The table of a resolved archive holds addresses, of an unresolved one
// offsets; both are read back as pointers here.
uint8_t* _wordTarget(IzChunk* archive, uint32_t word) {
    if (_isResolved(archive)) return reinterpret_cast<uint8_t*>(uintptr_t(word));
    return _bytes(archive) + word;
}

}  // namespace

IzChunk* IzChunk::Search(unsigned searchTag, unsigned limit) { return IzCnkSearch(this, searchTag, limit); }

IzChunk* IzChunk::SearchNum(unsigned searchTag, unsigned n, unsigned limit) {
    return IzCnkSearchNum(this, searchTag, n, limit);
}

IzChunk* IzCnkSearch(IzChunk* start, unsigned tag, unsigned limit) { return IzCnkSearchNum(start, tag, 0, limit); }

// n counts down on each matching chunk. The match is tested before the limit and the end tag,
// which is why the end chunk itself can be found. With limit 0, a failing search ends at the end
// chunk, a bad header or a distance beyond 32 bits.
IzChunk* IzCnkSearchNum(IzChunk* start, unsigned tag, unsigned n, unsigned limit) {
    if (!start) return nullptr;
    uint64_t distance = 0;
    IzChunk* chunk = start;
    for (;;) {
        if (chunk->GetTag() == tag) {
            if (n == 0) return chunk;
            --n;
        }
        if (chunk->headerSize < IZ_CHUNK_HEADER_SIZE) {
            IzErrorPrint("chunk at %p has a header size of %u, below 16: walk stopped.", (void*)chunk,
                         chunk->headerSize);
            return nullptr;
        }
        distance += _chunkSize(chunk);
        if (distance > 0xFFFFFFFFu) return nullptr;
        // The limit is compared with the start of the next chunk: after a chunk of 16 + 48 bytes
        // the distance is 64, so a limit of 64 ends the walk before that next chunk is read.
        if (limit && distance >= limit) return nullptr;
        if (chunk->GetTag() == IZ_CHUNK_TAG_EOFC) return nullptr;
        chunk = reinterpret_cast<IzChunk*>(_bytes(start) + distance);
    }
}

int IzCnkWriteEOFCInfo(void* at) {
    if (!at) return 0;
    IzChunk eofc = {{'E', 'O', 'F', 'C'}, 0, IZ_CHUNK_HEADER_SIZE, 0, 0};
    std::memcpy(at, &eofc, sizeof(eofc));
    return 1;
}

// The end chunk gets no special treatment, so a caller has to test for it before stepping on.
IzChunk* _izCnkGetNext(IzChunk* chunk) {
    if (chunk->headerSize < IZ_CHUNK_HEADER_SIZE) {
        IzErrorPrint("chunk at %p has a header size of %u, below 16: walk stopped.", (void*)chunk,
                     chunk->headerSize);
        return nullptr;
    }
    uint64_t size = _chunkSize(chunk);
    if (uint64_t(uintptr_t(chunk)) + size > uint64_t(UINTPTR_MAX)) return nullptr;
    return reinterpret_cast<IzChunk*>(_bytes(chunk) + size);
}

// Works from the outside in: header, sizes, end chunk, list table, arrays, chunks. Each stage
// relies on the bounds the earlier ones have established, so the order of the tests matters.
int IzIZCA_Check(const IzChunk* archive, unsigned blockSize) {
    if (!archive) return 0;
    if (blockSize && blockSize < IZ_CHUNK_HEADER_SIZE) {
        IzErrorPrint("IZCA: block of %u bytes is shorter than an archive header: truncated.", blockSize);
        return 0;
    }
    if (archive->GetTag() != IZ_CHUNK_TAG_IZCA) return 0;
    if (uintptr_t(archive) % 4) {
        IzErrorPrint("IZCA: archive at %p is not aligned to 4 bytes.", (const void*)archive);
        return 0;
    }
    uint64_t headerSize = archive->headerSize;
    if (headerSize < IZ_CHUNK_HEADER_SIZE || headerSize % 4) {
        IzErrorPrint("IZCA: header size %u is not a multiple of 4 of at least 16.", archive->headerSize);
        return 0;
    }
    if (archive->dataSize % 4) {
        IzErrorPrint("IZCA: data size %u is not a multiple of 4.", archive->dataSize);
        return 0;
    }
    uint64_t dataEnd = headerSize + archive->dataSize;
    uint64_t total = dataEnd + IZ_CHUNK_HEADER_SIZE;
    uint64_t limit = blockSize ? blockSize : total;
    if (total > limit || total > 0xFFFFFFFFu) {
        IzErrorPrint("IZCA: archive of %llu bytes (with its end chunk) does not fit the %llu bytes loaded: "
                     "truncated.",
                     (unsigned long long)total, (unsigned long long)limit);
        return 0;
    }
    // A table word has 32 bits, so an address past 4 GiB could not be stored in it.
    if (uint64_t(uintptr_t(archive)) + limit > 0x100000000ull) {
        IzErrorPrint("IZCA: archive at %p lies beyond 32-bit addresses and cannot be resolved.",
                     (const void*)archive);
        return 0;
    }
    if (_chunkAt(archive, dataEnd)->GetTag() != IZ_CHUNK_TAG_EOFC) {
        IzErrorPrint("IZCA: end chunk \"EOFC\" missing at offset %llu.", (unsigned long long)dataEnd);
        return 0;
    }
    if (dataEnd - headerSize < IZCA_TABLE_HEAD) {
        IzErrorPrint("IZCA: no room for the list table at offset %llu.", (unsigned long long)headerSize);
        return 0;
    }
    uint32_t lists = _readWord(archive, headerSize);
    uint64_t arrays = _arraysOffset(archive);
    if (arrays > dataEnd) {
        IzErrorPrint("IZCA: %u list entries run past the archive's data.", lists);
        return 0;
    }
    uint64_t slots = 0;
    // The entries are known to fit by now, so their counts can be read. The 64-bit sum keeps large
    // counts from wrapping back to a small total.
    for (uint32_t i = 0; i < lists; ++i) slots += _readWord(archive, _entryOffset(archive, i) + 4);
    uint64_t chunkArea = arrays + 4 * slots;
    if (chunkArea > dataEnd) {
        IzErrorPrint("IZCA: %llu chunk slots run past the archive's data.", (unsigned long long)slots);
        return 0;
    }

    // Subtracting base turns a word of either form back into an offset, so the tests below serve
    // both.
    const uint32_t base = _isResolved(archive) ? _addressWord(archive) : 0;
    // Arrays must follow each other in list order without gaps: with a 16-byte header and two
    // lists of 3 and 1 slots they belong at 40 and 52, and no chunk may start before 56.
    uint64_t expected = arrays;
    for (uint32_t i = 0; i < lists; ++i) {
        uint32_t offset = _readWord(archive, _entryOffset(archive, i));
        uint32_t count = _readWord(archive, _entryOffset(archive, i) + 4);
        if (offset == 0 && count) {
            IzErrorPrint("IZCA: list %u has %u slots but no offset array.", i, count);
            return 0;
        }
        if (offset && uint32_t(offset - base) != expected) {
            IzErrorPrint("IZCA: offset array of list %u is at %u, outside the arrays' place (%llu).", i,
                         uint32_t(offset - base), (unsigned long long)expected);
            return 0;
        }
        for (uint32_t j = 0; j < count; ++j) {
            uint32_t word = _readWord(archive, expected + 4 * j);
            if (!word) continue;
            // A resolved word below the archive wraps to a huge offset (0xFF0 - 0x1000 gives
            // 0xFFFFFFF0) and fails the upper bound. Held in 64 bits, the sum with the header size
            // cannot wrap.
            uint64_t at = uint32_t(word - base);
            if (at % 4 || at < chunkArea || at + IZ_CHUNK_HEADER_SIZE > dataEnd) {
                IzErrorPrint("IZCA: chunk %u of list %u at offset %llu lies outside the archive's chunks "
                             "(%llu to %llu).",
                             j, i, (unsigned long long)at, (unsigned long long)chunkArea,
                             (unsigned long long)dataEnd);
                return 0;
            }
            const IzChunk* chunk = _chunkAt(archive, at);
            if (chunk->headerSize < IZ_CHUNK_HEADER_SIZE || at + _chunkSize(chunk) > dataEnd) {
                IzErrorPrint("IZCA: chunk %u of list %u at offset %llu (header %u, data %u bytes) runs past "
                             "its archive (%llu bytes of data).",
                             j, i, (unsigned long long)at, chunk->headerSize, chunk->dataSize,
                             (unsigned long long)dataEnd);
                return 0;
            }
        }
        expected += 4ull * count;
    }
    return 1;
}

// The flag guards against adding the address twice. A resolved archive is tied to its place in
// memory and must be reset before it is moved.
void _izIZCA_SetAdrInfo(IzChunk* archive) {
    if (_isResolved(archive)) return;
    _shiftAdrInfo(archive, _addressWord(archive));
    archive->flags |= IZ_IZCA_FLAG_RESOLVED;
}

void _izIZCA_ResetAdrInfo(IzChunk* archive) {
    if (!_isResolved(archive)) return;
    _shiftAdrInfo(archive, 0u - _addressWord(archive));
    archive->flags &= uint16_t(~IZ_IZCA_FLAG_RESOLVED);
}

unsigned IzIZCA_GetNumList(IzChunk* archive) { return _readWord(archive, archive->headerSize); }

unsigned IzIZCA_GetNumCnkUnderList(IzChunk* archive, unsigned list) {
    return _readWord(archive, _entryOffset(archive, list) + 4);
}

// Null also stands for a list without an array. The array's position and the chunk's position both
// go through _wordTarget, since both change form together.
IzChunk* IzIZCA_GetCnk(IzChunk* archive, unsigned list, unsigned index) {
    uint32_t array = _readWord(archive, _entryOffset(archive, list));
    if (!array) return nullptr;
    uint32_t word;
    std::memcpy(&word, _wordTarget(archive, array) + 4 * index, sizeof(word));
    return word ? reinterpret_cast<IzChunk*>(_wordTarget(archive, word)) : nullptr;
}

unsigned IzIZCA_GetNumCnkAll(IzChunk* archive) {
    unsigned total = 0;
    unsigned lists = IzIZCA_GetNumList(archive);
    for (unsigned i = 0; i < lists; ++i) total += IzIZCA_GetNumCnkUnderList(archive, i);
    return total;
}

int IzIZCA_PrintCnkInformation(IzChunk* archive) {
    if (!archive) return 0;
    std::printf("//***** IZCA Informations. *****//\n");
    unsigned lists = IzIZCA_GetNumList(archive);
    for (unsigned i = 0; i < lists; ++i) {
        unsigned count = IzIZCA_GetNumCnkUnderList(archive, i);
        std::printf("List No.%03d(%3d) : ", int(i), int(count));
        for (unsigned j = 0; j < count; ++j) {
            // 19 blanks match the width of the "List No." prefix when its numbers have at most
            // three digits, so the tags line up in rows of five.
            if (j && j % 5 == 0) std::printf("\n%19s", "");
            IzChunk* chunk = IzIZCA_GetCnk(archive, i, j);
            if (chunk)
                std::printf("[%c%c%c%c] ", chunk->tag[0], chunk->tag[1], chunk->tag[2], chunk->tag[3]);
            else
                std::printf("[----] ");
        }
        std::printf("\n");
    }
    std::printf("\nSize\n");
    std::printf("  Header : %d\n", int(archive->headerSize));
    std::printf("  Data   : %d\n", int(archive->dataSize));
    unsigned total = archive->headerSize + archive->dataSize;
    const IzChunk* eofc = _chunkAt(archive, total);
    if (eofc->GetTag() == IZ_CHUNK_TAG_EOFC) {
        std::printf("  EOFC   : %d\n", int(eofc->headerSize + eofc->dataSize));
        total += eofc->headerSize + eofc->dataSize;
    } else {
        std::printf("  EOFC   : none\n");
    }
    std::printf("  Total  : %d\n", int(total));
    return 1;
}
