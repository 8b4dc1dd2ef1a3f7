/*
 * Turns the 32-bit offsets stored in a data chunk into addresses and back, guided by a POF0 list,
 * and builds such lists. A list is a length word followed by packed entries, each giving the
 * distance in words from the previous field. Relocation vets the header, the list and each named
 * field, then walks the list again to write, so a refused chunk is unchanged. SpChunkAddress works
 * the other way: registered fields are kept in a linked list, sorted by address, measured, and
 * written by Out in the form the walk reads.
 */
#include "spangle/kernel/hy_spk_chunk.h"

#include "spangle/nn/hy_spk_util.h"

namespace {

// Where a listed field may lie: inside the chunk, from `low` on, and not
// over the bytes [keepFrom, keepTo) (the chunk's own POF0 chunk, which a
// field must not rewrite or the undo would walk a different list).
struct SpkFieldBounds {
    uintptr_t size;
    uintptr_t low;
    uintptr_t keepFrom;
    uintptr_t keepTo;
};

// The list's entries, walked within its length word; fields checked against
// the bounds. With write false only the checks run.
int _spkPOF0Walk(uint8_t* chunk, const SpkFieldBounds& bounds, const uint8_t* list, int sign, bool write) {
    const uintptr_t chunkSize = bounds.size;
    uint32_t length;
    SpkMemCopy(&length, list, 4);
    // The length word counts its own four bytes, so 4 means an empty list and anything less would
    // make the subtraction below wrap.
    if (length < 4) {
        SpkLogPrint("POF0 list length %u is too short", length);
        return 0;
    }
    const uint8_t* cursor = list + 4;
    uint32_t remaining = length - 4;
    uintptr_t position = 0;
    while (remaining != 0) {
        const uint8_t b = cursor[0];
        const unsigned form = b >> 6;
        // Zero top bits end the list, which is how the zero padding written by Out is passed over.
        if (form == 0) {
            break;
        }
        // The top two bits pick the entry size and the rest, high byte first, is the distance in
        // words: 0x41 is one word (4 bytes), 0x80 0x40 is 64 words (256 bytes).
        const uint32_t bytes = form == 3 ? 4 : form;
        if (bytes > remaining) {
            SpkLogPrint("POF0 entry runs past its list");
            return 0;
        }
        uint32_t distance = b & 0x3Fu;
        for (uint32_t i = 1; i < bytes; i++) {
            distance = distance << 8 | cursor[i];
        }
        cursor += bytes;
        remaining -= bytes;
        // Dividing the space left, rather than multiplying the distance first, keeps an oversized
        // distance from overflowing the sum below. position is within chunkSize here, because the
        // next check refused anything else on the previous pass.
        if (distance > (chunkSize - position) / 4) {
            SpkLogPrint("POF0 field lies outside the chunk");
            return 0;
        }
        position += uintptr_t(distance) * 4;
        // The whole 4-byte field has to fit, and it may touch the kept range but not overlap it:
        // with [64, 96) kept, fields at 60 and 96 pass and one at 64 is refused. A range of 0 to 0
        // refuses nothing.
        if (position + 4 > chunkSize || position < bounds.low ||
            (position + 4 > bounds.keepFrom && position < bounds.keepTo)) {
            SpkLogPrint("POF0 field lies outside the chunk");
            return 0;
        }
        if (write) {
            uint32_t value;
            SpkMemCopy(&value, chunk + position, 4);
            // Fields are 32 bits wide, so the low 32 bits of the address are used; the arithmetic
            // wraps, so subtracting the same address restores the offset exactly.
            value = sign > 0 ? value + uint32_t(uintptr_t(chunk)) : value - uint32_t(uintptr_t(chunk));
            SpkMemCopy(chunk + position, &value, 4);
        }
    }
    return 1;
}

// Header size + data size, saturated so a corrupt header cannot wrap around.
uintptr_t _spkChunkExtent(const uint8_t* chunk) {
    uint32_t dataSize;
    uint32_t headerSize;
    SpkMemCopy(&dataSize, chunk + 4, 4);
    SpkMemCopy(&headerSize, chunk + 8, 4);
    const uint64_t total = uint64_t(dataSize) + headerSize;
    return total > UINT32_MAX ? uintptr_t(UINT32_MAX) : uintptr_t(total);
}

int _spkPOF0Apply(void* chunk, void* list, int sign) {
    if (chunk == nullptr || list == nullptr) {
        return 0;
    }
    uint8_t* c = static_cast<uint8_t*>(chunk);
    const SpkFieldBounds bounds = {_spkChunkExtent(c), 0, 0, 0};
    const uint8_t* l = static_cast<const uint8_t*>(list);
    if (!_spkPOF0Walk(c, bounds, l, sign, false)) {
        return 0;
    }
    return _spkPOF0Walk(c, bounds, l, sign, true);
}

// The list of a chunk lying in blockSize bytes, or null with a message.
uint8_t* _spkChunkList(SpChunk* chunk, unsigned blockSize, uintptr_t* extent) {
    if (blockSize < sizeof(SpChunk)) {
        SpkLogPrint("chunk block of %u bytes is too short", blockSize);
        return nullptr;
    }
    const uint64_t total = uint64_t(chunk->headerSize) + chunk->dataSize;
    if (chunk->headerSize < sizeof(SpChunk) || total > blockSize) {
        SpkLogPrint("chunk size exceeds its block");
        return nullptr;
    }
    *extent = uintptr_t(total);
    const uint32_t at = chunk->pof0Offset;
    // The sum is made in 64 bits so a huge offset cannot wrap past the test. In a chunk of 100
    // bytes the last offset accepted is 84, as 84 + 16 = 100.
    if (at < sizeof(SpChunk) || at % 4 != 0 || uint64_t(at) + SPK_CHUNK_BASE_HEADER_SIZE > total) {
        SpkLogPrint("POF0 offset %x lies outside the chunk", at);
        return nullptr;
    }
    uint8_t* bytes = reinterpret_cast<uint8_t*>(chunk);
    const SpChunk* pof0 = reinterpret_cast<const SpChunk*>(bytes + at);
    if (pof0->GetMagic() != SPK_CHUNK_MAGIC_POF0) {
        SpkLogPrint("POF0 chunk not found");
        return nullptr;
    }
    const uint64_t listAt = uint64_t(at) + pof0->headerSize;
    if (pof0->headerSize < SPK_CHUNK_BASE_HEADER_SIZE || listAt + 4 > total ||
        listAt + pof0->dataSize > total) {
        SpkLogPrint("POF0 chunk lies outside the chunk");
        return nullptr;
    }
    uint32_t length;
    SpkMemCopy(&length, bytes + listAt, 4);
    // With the length word held within the POF0 data, the walk, which stops at that length, cannot
    // read beyond the chunk.
    if (length > pof0->dataSize) {
        SpkLogPrint("POF0 list is longer than its chunk");
        return nullptr;
    }
    return bytes + listAt;
}

int _spkChunkMove(SpChunk* chunk, unsigned blockSize, int sign) {
    if (chunk == nullptr) {
        return 0;
    }
    uintptr_t extent = 0;
    uint8_t* list = _spkChunkList(chunk, blockSize, &extent);
    if (list == nullptr) {
        return 0;
    }
    uint8_t* bytes = reinterpret_cast<uint8_t*>(chunk);
    const SpChunk* pof0 = reinterpret_cast<const SpChunk*>(bytes + chunk->pof0Offset);
    // Starting at headerSize keeps the header's sizes and flags out of reach, and the kept range
    // covers the POF0 header as well as its list.
    const SpkFieldBounds bounds = {extent, chunk->headerSize, chunk->pof0Offset,
                                   uintptr_t(chunk->pof0Offset) + pof0->headerSize + pof0->dataSize};
    if (!_spkPOF0Walk(bytes, bounds, list, sign, false)) {
        return 0;
    }
    // The result needs no test: the writes cannot touch the list, so this pass meets the same
    // entries the check just accepted.
    _spkPOF0Walk(bytes, bounds, list, sign, true);
    return 1;
}

}  // namespace

int SpkPOF0_ManualInitialize(void* chunk, void* list) { return _spkPOF0Apply(chunk, list, 1); }

int SpkPOF0_ManualClrAdrInfo(void* chunk, void* list) { return _spkPOF0Apply(chunk, list, -1); }

int SpkChunkRelocate(SpChunk* chunk, unsigned blockSize) {
    if (chunk != nullptr && blockSize >= sizeof(SpChunk) && (chunk->flags & SPK_CHUNK_FLAG_RELOCATED)) {
        return 1;
    }
    if (!_spkChunkMove(chunk, blockSize, 1)) {
        return 0;
    }
    // Set only after a successful move; without it a second call would add the address again.
    chunk->flags = uint16_t(chunk->flags | SPK_CHUNK_FLAG_RELOCATED);
    return 1;
}

int SpkChunkUnrelocate(SpChunk* chunk, unsigned blockSize) {
    if (chunk != nullptr && blockSize >= sizeof(SpChunk) && !(chunk->flags & SPK_CHUNK_FLAG_RELOCATED)) {
        return 1;
    }
    if (!_spkChunkMove(chunk, blockSize, -1)) {
        return 0;
    }
    chunk->flags = uint16_t(chunk->flags & ~SPK_CHUNK_FLAG_RELOCATED);
    return 1;
}

SpChunkAddress::SpChunkAddress(SpChunk* chunk)
    : valid(chunk ? 1 : 0), start(reinterpret_cast<uint8_t*>(chunk)), size(0), head(nullptr) {}

SpChunkAddress::~SpChunkAddress() {
    while (head) {
        Node* next = head->next;
        SpkHeapFree(head, 0);
        head = next;
    }
}

int SpChunkAddress::_isAttachedOffsetAddress(unsigned* field) {
    for (Node* n = head; n; n = n->next) {
        if (n->field == field) {
            return 1;
        }
    }
    return 0;
}

int SpChunkAddress::AttachOffsetAddress(unsigned* field) {
    if (!valid) {
        return 0;
    }
    if (field == nullptr) {
        return 1;
    }
    // A field listed twice would have the address added twice on relocation, so duplicates are
    // refused.
    if (uintptr_t(field) < uintptr_t(start) || _isAttachedOffsetAddress(field)) {
        return 0;
    }
    Node* node = static_cast<Node*>(SpkHeapAlloc(sizeof(Node), 0));
    if (node == nullptr) {
        return 0;
    }
    *node = Node{nullptr, field, 0, 0, 0};
    Node** tail = &head;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = node;
    return 1;
}

int SpChunkAddress::AttachOffsetAddressEx(unsigned offset) {
    // An invalid builder has no chunk to find the field in; a registered one
    // already holds an offset and must not be converted twice.
    if (!valid) {
        return 0;
    }
    unsigned* field = reinterpret_cast<unsigned*>(start + offset);
    if (field == nullptr || *field == 0) {
        // A zero field stays out of the list, so it is still zero after relocation instead of
        // becoming the chunk's address.
        return 1;
    }
    if (_isAttachedOffsetAddress(field)) {
        return 0;
    }
    // Kept so the field can be put back if registering fails. With the chunk at 0x1000, a value of
    // 0x1040 becomes 0x40.
    const unsigned value = *field;
    *field = value - unsigned(uintptr_t(start));
    if (!AttachOffsetAddress(field)) {
        *field = value;
        return 0;
    }
    return 1;
}

void* SpChunkAddress::_sortOffsetAddress() {
    // Stable selection by ascending field address.
    Node* sorted = nullptr;
    Node** tail = &sorted;
    for (Node* n = head; n; n = n->next) {
        n->taken = 0;
    }
    while (head) {
        Node** pick = &head;
        for (Node** p = &head; *p; p = &(*p)->next) {
            if (uintptr_t((*p)->field) < uintptr_t((*pick)->field)) {
                pick = p;
            }
        }
        Node* node = *pick;
        *pick = node->next;
        node->next = nullptr;
        node->taken = 1;
        *tail = node;
        tail = &node->next;
    }
    head = sorted;
    return nullptr;
}

unsigned SpChunkAddress::_buildOffsetAddress() {
    // Sorting comes first because distances are unsigned and cannot express a step backwards.
    _sortOffsetAddress();
    uintptr_t previous = uintptr_t(start);
    unsigned bytes = 0;
    for (Node* n = head; n; n = n->next) {
        // The shift drops the low two bits, so fields must lie a multiple of 4 bytes from the
        // chunk's start.
        n->distance = unsigned((uintptr_t(n->field) - previous) >> 2);
        // Once the two form bits are taken, 6, 14 or 30 bits are left for the distance: 63 needs
        // one byte, 64 needs two and 16384 needs four.
        n->form = n->distance < 64 ? 1 : n->distance < 16384 ? 2 : 3;
        bytes += n->form == 3 ? 4 : n->form;
        previous = uintptr_t(n->field);
    }
    // Adds the length word and rounds up to 4: 5 bytes of entries give 12, while 4 give exactly 8
    // with no zero byte at the end.
    size = (bytes + 4 + 3) & ~3u;
    return size;
}

unsigned SpChunkAddress::GetSSpke() {
    if (!valid) {
        return 0;
    }
    return _buildOffsetAddress();
}

int SpChunkAddress::Out(unsigned* out) {
    if (!valid || head == nullptr || out == nullptr) {
        return 0;
    }
    const unsigned total = _buildOffsetAddress();
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    SpkMemSet(bytes, 0, total);
    SpkMemCopy(bytes, &total, 4);
    uint8_t* cursor = bytes + 4;
    for (Node* n = head; n; n = n->next) {
        // The form bits turn a distance of 0, a field at the chunk's very start, into 0x40, which
        // the walk can tell from the ending zero byte.
        if (n->form == 1) {
            *cursor++ = uint8_t(n->distance | 0x40);
        } else if (n->form == 2) {
            const unsigned v = n->distance | 0x8000;
            *cursor++ = uint8_t(v >> 8);
            *cursor++ = uint8_t(v);
        } else {
            const unsigned v = n->distance | 0xC0000000u;
            *cursor++ = uint8_t(v >> 24);
            *cursor++ = uint8_t(v >> 16);
            *cursor++ = uint8_t(v >> 8);
            *cursor++ = uint8_t(v);
        }
    }
    return 1;
}
