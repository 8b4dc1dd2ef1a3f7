/*
 * Gathers chunk copies in a linked list of lists and lays them out as one archive block with
 * offsets counted from its start. The caller attaches header data, padding and chunks first, then
 * asks GetSize for the room needed, hands over a block with AttachOutAdr and calls Out. GetSize
 * and _makeOutputInfo step through the chunks with the same rounding, so the sizes and offsets
 * agree. The copies stay attached after Out until ClearAllChunk or the destructor frees them.
 */
#include "system/iz_chunk_array.h"

#include <cstring>

#include "system/iz_error.h"
#include "system/iz_heap.h"

namespace {

const unsigned DEFAULT_PADDING = 4;

unsigned _chunkSize(const IzChunk* chunk) { return chunk->headerSize + chunk->dataSize; }

void _putWord(uint8_t* out, unsigned offset, uint32_t value) { std::memcpy(out + offset, &value, 4); }

}  // namespace

IzChunkArray::IzChunkArray()
    : m_valid(1),
      m_headList(nullptr),
      m_out(nullptr),
      m_headerData(nullptr),
      m_headerSize(0),
      m_padding(DEFAULT_PADDING),
      m_outSize(0) {}

IzChunkArray::~IzChunkArray() {
    // ClearAllChunk does nothing once m_valid is 0, so it has to run first.
    ClearAllChunk();
    m_valid = 0;
    SetTypeTag(IZ_TYPE_TAG_DEAD);
}

int IzChunkArray::AttachHeaderData(unsigned* data, unsigned size) {
    if (!m_valid || !data || !size) return 0;
    if (size % 4) {
        ErrorPrint("IZCA header data of %u bytes: the size must be a multiple of 4.", size);
        return 0;
    }
    // The new copy is made before the old one is freed, so a failed allocation leaves the earlier
    // header data in place.
    unsigned* copy = static_cast<unsigned*>(IzHeapAlloc(size, 0));
    if (!copy) {
        ErrorPrint(IZ_ERROR_CODE_MEMORY_ALLOCATION, "no memory for %u bytes of IZCA header data.", size);
        return 0;
    }
    std::memcpy(copy, data, size);
    if (m_headerData) IzHeapFree(m_headerData, 0);
    m_headerData = copy;
    m_headerSize = size;
    return 1;
}

// Multiples of 4 keep chunk offsets and the data size in the form IzIZCA_Check accepts; zero would
// make _getSizePadding divide by zero.
int IzChunkArray::SetPaddingSize(unsigned size) {
    if (!m_valid || !size || size % 4) return 0;
    m_padding = size;
    return 1;
}

int IzChunkArray::AttachChunk(IzChunk* chunk, unsigned list) {
    if (!m_valid) return 0;
    if (chunk && chunk->headerSize < IZ_CHUNK_HEADER_SIZE) {
        ErrorPrint("chunk with a header size of %u (below 16) not attached.", chunk->headerSize);
        return 0;
    }
    // Its table words would still point into the source archive after the copy.
    if (chunk && chunk->GetTag() == IZ_CHUNK_TAG_IZCA && (chunk->flags & IZ_IZCA_FLAG_RESOLVED)) {
        ErrorPrint("a resolved IZCA archive holds addresses and cannot be copied; clear it first.");
        return 0;
    }
    if (!_makeEnoughHeadList(list)) return 0;
    _t_IzCA_ChunkNode* node = static_cast<_t_IzCA_ChunkNode*>(IzHeapAlloc(sizeof(_t_IzCA_ChunkNode), 0));
    IzChunk* copy = chunk ? static_cast<IzChunk*>(IzHeapAlloc(_chunkSize(chunk), 0)) : nullptr;
    if (!node || (chunk && !copy)) {
        ErrorPrint(IZ_ERROR_CODE_MEMORY_ALLOCATION, "no memory for a chunk of list %u.", list);
        if (node) IzHeapFree(node, 0);
        if (copy) IzHeapFree(copy, 0);
        return 0;
    }
    if (chunk) std::memcpy(copy, chunk, _chunkSize(chunk));
    node->next = nullptr;
    node->chunk = copy;
    node->offset = 0;
    // The walk needs no null test because _makeEnoughHeadList has made every list up to this one.
    // The node goes to the tail, so slot numbers follow the order of attaching.
    _t_IzCA_HeadList* head = m_headList;
    for (unsigned i = 0; i < list; ++i) head = head->next;
    _t_IzCA_ChunkNode** link = &head->first;
    while (*link) link = &(*link)->next;
    *link = node;
    return 1;
}

int IzChunkArray::AttachOutAdr(unsigned* out) {
    if (!m_valid || !out) return 0;
    m_out = out;
    // The caller's block must hold GetSize() bytes at this moment. Out does not write the padding
    // gaps, so their zeros come from this fill.
    m_outSize = GetSize();
    std::memset(out, 0, m_outSize);
    return 1;
}

unsigned IzChunkArray::GetSize() {
    if (!m_headList) return 0;
    // For one list with one 20-byte chunk, no header data and padding 4: 16 + 8 + 8 + 4 = 36, plus
    // 20 is 56, plus the end chunk is 72.
    unsigned size = _getChunkAreaOffset();
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next)
        for (_t_IzCA_ChunkNode* node = head->first; node; node = node->next)
            if (node->chunk) size = _getSizePadding(size + _chunkSize(node->chunk));
    return size + IZ_CHUNK_HEADER_SIZE;
}

int IzChunkArray::Out() {
    if (!m_valid || !m_headList || !m_out) return 0;
    unsigned total = GetSize();
    if (total > m_outSize) {
        ErrorPrint("IZCA output block holds %u bytes but the archive needs %u: attach the output after the "
                   "last chunk.",
                   m_outSize, total);
        return 0;
    }
    _makeOutputInfo();
    uint8_t* out = reinterpret_cast<uint8_t*>(m_out);
    // The 32 bytes taken off are the plain archive header and the end chunk; user header data
    // counts as header, not as data. A total of 72 without header data gives a data size of 40.
    IzChunk header = {{'I', 'Z', 'C', 'A'}, total - m_headerSize - 32, m_headerSize + IZ_CHUNK_HEADER_SIZE, 0, 0};
    std::memcpy(out, &header, sizeof(header));
    if (m_headerSize) std::memcpy(out + IZ_CHUNK_HEADER_SIZE, m_headerData, m_headerSize);
    unsigned at = IZ_CHUNK_HEADER_SIZE + m_headerSize;
    _putWord(out, at, _getNumHeadList());
    _putWord(out, at + 4, 0);
    at += 8;
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next, at += 8) {
        _putWord(out, at, head->arrayOffset);
        _putWord(out, at + 4, head->numSlots);
    }
    // Here at stands just behind the last list entry, which is where _makeOutputInfo placed the
    // first array.
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next)
        for (_t_IzCA_ChunkNode* node = head->first; node; node = node->next, at += 4) {
            _putWord(out, at, node->offset);
            if (node->chunk) std::memcpy(out + node->offset, node->chunk, _chunkSize(node->chunk));
        }
    IzCnkWriteEOFCInfo(out + total - IZ_CHUNK_HEADER_SIZE);
    return 1;
}

int IzChunkArray::ClearAllChunk() {
    if (!m_valid) return 0;
    while (_t_IzCA_HeadList* head = m_headList) {
        while (_t_IzCA_ChunkNode* node = head->first) {
            head->first = node->next;
            if (node->chunk) IzHeapFree(node->chunk, 0);
            IzHeapFree(node, 0);
        }
        m_headList = head->next;
        IzHeapFree(head, 0);
    }
    if (m_headerData) IzHeapFree(m_headerData, 0);
    m_headerData = nullptr;
    m_headerSize = 0;
    return 1;
}

void IzChunkArray::PrintAllInformation() {}

// Asking for list 3 of an empty builder makes lists 0 to 3; those that get no slots are written as
// entries with offset 0 and count 0.
int IzChunkArray::_makeEnoughHeadList(unsigned list) {
    _t_IzCA_HeadList** link = &m_headList;
    for (unsigned i = 0; i <= list; ++i) {
        if (!*link) {
            _t_IzCA_HeadList* head = static_cast<_t_IzCA_HeadList*>(IzHeapAlloc(sizeof(_t_IzCA_HeadList), 0));
            if (!head) {
                ErrorPrint(IZ_ERROR_CODE_MEMORY_ALLOCATION, "no memory for IZCA list %u.", i);
                return 0;
            }
            head->next = nullptr;
            head->first = nullptr;
            head->arrayOffset = 0;
            head->numSlots = 0;
            *link = head;
        }
        link = &(*link)->next;
    }
    return 1;
}

// Without header data and with padding 4, two lists of 2 and 1 slots have their arrays at 40 and
// 48, and the chunks start at 52. An offset of 0 marks an empty slot or list, which the archive
// readers turn into null.
int IzChunkArray::_makeOutputInfo() {
    unsigned arrayOffset = IZ_CHUNK_HEADER_SIZE + m_headerSize + 8 + 8 * _getNumHeadList();
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next) {
        head->numSlots = _getNumChunkInHeadList(head);
        head->arrayOffset = head->numSlots ? arrayOffset : 0;
        arrayOffset += 4 * head->numSlots;
    }
    unsigned offset = _getChunkAreaOffset();
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next) {
        for (_t_IzCA_ChunkNode* node = head->first; node; node = node->next) {
            node->offset = node->chunk ? offset : 0;
            if (node->chunk) offset = _getSizePadding(offset + _chunkSize(node->chunk));
        }
    }
    return 1;
}

// Rounds up by division, so the padding need not be a power of two: 41 with padding 12 gives 52 /
// 12 * 12 = 48.
unsigned IzChunkArray::_getSizePadding(unsigned size) { return (size + m_padding - 1) / m_padding * m_padding; }

unsigned IzChunkArray::_getNumHeadList() {
    unsigned n = 0;
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next) ++n;
    return n;
}

unsigned IzChunkArray::_getNumChunkAll() {
    unsigned n = 0;
    for (_t_IzCA_HeadList* head = m_headList; head; head = head->next) n += _getNumChunkInHeadList(head);
    return n;
}

unsigned IzChunkArray::_getNumChunkInHeadList(_t_IzCA_HeadList* head) {
    unsigned n = 0;
    for (_t_IzCA_ChunkNode* node = head->first; node; node = node->next) ++n;
    return n;
}

// Empty slots count too, since each takes a 4-byte word.
unsigned IzChunkArray::_getSizeHeaderInfo() { return 8 + 8 * _getNumHeadList() + 4 * _getNumChunkAll(); }

unsigned IzChunkArray::_getChunkAreaOffset() {
    return _getSizePadding(IZ_CHUNK_HEADER_SIZE + m_headerSize + _getSizeHeaderInfo());
}
