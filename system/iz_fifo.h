// Byte ring buffer over caller memory; the file objects deliver streamed
// reads into it.
#pragma once

#include "system/iz_base.h"

class IzFIFO : public IzBase {
public:
    // The buffer stays the caller's; the FIFO never frees it.
    IzFIFO(void* buffer, unsigned size);
    ~IzFIFO() override;

    // Stores up to length bytes, as many as there is room for; returns them.
    unsigned Put(const void* src, unsigned length);
    // Takes up to length bytes, as many as are stored; returns them.
    unsigned Get(void* dst, unsigned length);
    unsigned GetDataSize() const;
    unsigned GetFreeSize() const;
    // Bytes taken out by Get since construction.
    unsigned GetTotalRead() const { return m_totalRead; }

private:
    unsigned char* m_buffer;
    unsigned m_size;
    unsigned m_writePosition;
    unsigned m_readPosition;
    uint32_t m_empty;  // tells a full ring from an empty one at equal positions
    uint32_t m_totalRead;
};

static_assert(sizeof(IzFIFO) == 44, "IzFIFO is the base and six 32-bit words");
