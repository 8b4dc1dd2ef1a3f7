// IZCA archive builder: collects copies of chunks into numbered lists, with
// optional user header data, and writes the archive (offset form) to memory.
#pragma once

#include <cstdint>

#include "system/iz_base.h"
#include "system/iz_chunk.h"

class IzChunkArray : public IzBase {
public:
    IzChunkArray();
    ~IzChunkArray() override;

    // Keeps a copy of size bytes of user header data (size a multiple of 4);
    // 0 for null data or a size of 0.
    int AttachHeaderData(unsigned* data, unsigned size);
    // Padding after the table and after every chunk; a non-zero multiple of 4.
    int SetPaddingSize(unsigned size);
    // Appends a copy of the chunk (null: an empty slot) to list `list`,
    // creating the lists before it as needed.
    int AttachChunk(IzChunk* chunk, unsigned list);
    // Sets the output block and zero-fills GetSize() bytes of it; Out()
    // writes no more than the bytes zeroed here.
    int AttachOutAdr(unsigned* out);
    // Bytes the archive needs (end chunk included); 0 without lists.
    unsigned GetSize();
    // Writes the archive to the output block; AttachOutAdr must come first.
    int Out();
    // Frees every list, chunk copy and the header data.
    int ClearAllChunk();
    void PrintAllInformation();

private:
    struct _t_IzCA_ChunkNode {
        _t_IzCA_ChunkNode* next;
        IzChunk* chunk;  // owned copy, or null for an empty slot
        unsigned offset;
    };
    struct _t_IzCA_HeadList {
        _t_IzCA_HeadList* next;
        _t_IzCA_ChunkNode* first;
        unsigned arrayOffset;
        unsigned numSlots;
    };

    int _makeEnoughHeadList(unsigned list);
    int _makeOutputInfo();
    unsigned _getSizePadding(unsigned size);
    unsigned _getNumHeadList();
    unsigned _getNumChunkAll();
    unsigned _getNumChunkInHeadList(_t_IzCA_HeadList* head);
    unsigned _getSizeHeaderInfo();
    // Offset of the first chunk: header, user data, table and arrays, padded.
    unsigned _getChunkAreaOffset();

    int m_valid;
    _t_IzCA_HeadList* m_headList;
    unsigned* m_out;
    unsigned* m_headerData;
    unsigned m_headerSize;
    unsigned m_padding;
    unsigned m_outSize;
};
