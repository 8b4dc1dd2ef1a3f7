/*
 * Copies bytes into and out of a ring whose write and read positions go back to 0 at the end of
 * the buffer. Put advances the write position and Get the read position. Equal positions can mean
 * full or empty, and m_empty settles which: Put clears it after storing, Get sets it on catching
 * up with the write position.
 */
#include "system/iz_fifo.h"

#include "system/iz_memory.h"

IzFIFO::IzFIFO(void* buffer, unsigned size)
    : m_buffer(static_cast<unsigned char*>(buffer)),
      m_size(size),
      m_writePosition(0),
      m_readPosition(0),
      m_empty(1),
      m_totalRead(0) {
    if (buffer == nullptr && size != 0) {
        ErrorPrint("FIFO buffer is null.");
        // With size 0 and m_empty set, Put finds no room and Get no data, so neither touches the
        // null buffer.
        m_size = 0;
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzFIFO::~IzFIFO() { WriteDeadTag(); }

unsigned IzFIFO::GetDataSize() const {
    if (m_writePosition > m_readPosition) {
        return m_writePosition - m_readPosition;
    }
    if (m_writePosition < m_readPosition) {
        // The data wraps: with size 8, read at 6 and write at 2, it is 2 + 8 - 6 = 4 bytes.
        return m_writePosition + m_size - m_readPosition;
    }
    return m_empty ? 0 : m_size;
}

unsigned IzFIFO::GetFreeSize() const {
    if (m_readPosition > m_writePosition) {
        return m_readPosition - m_writePosition;
    }
    if (m_readPosition < m_writePosition) {
        return m_readPosition + m_size - m_writePosition;
    }
    return m_empty ? m_size : 0;
}

unsigned IzFIFO::Put(const void* src, unsigned length) {
    // A ring without room (full, or of size 0) takes nothing.
    if (length == 0 || GetFreeSize() == 0) {
        return 0;
    }
    if (src == nullptr) {
        ErrorPrint("FIFO put from a null source.");
        return 0;
    }
    const unsigned char* from = static_cast<const unsigned char*>(src);
    unsigned stored = 0;
    // Takes at most two passes, up to the end of the buffer and then from 0. With size 8, write at
    // 6, read at 3 and 5 bytes to store, it copies 2, then 3, and stops full. The test comes last
    // because an empty ring also starts with equal positions.
    do {
        unsigned room = m_writePosition < m_readPosition ? m_readPosition - m_writePosition
                                                         : m_size - m_writePosition;
        unsigned piece = room < length - stored ? room : length - stored;
        IzMemCopy(m_buffer + m_writePosition, from + stored, piece);
        stored += piece;
        m_writePosition += piece;
        if (m_writePosition == m_size) {
            m_writePosition = 0;
        }
    } while (stored < length && m_writePosition != m_readPosition);
    m_empty = 0;
    return stored;
}

unsigned IzFIFO::Get(void* dst, unsigned length) {
    if (m_empty || length == 0) {
        return 0;
    }
    if (dst == nullptr) {
        ErrorPrint("FIFO get into a null destination.");
        return 0;
    }
    unsigned char* to = static_cast<unsigned char*>(dst);
    unsigned taken = 0;
    while (taken < length) {
        unsigned data = m_writePosition > m_readPosition ? m_writePosition - m_readPosition
                                                         : m_size - m_readPosition;
        unsigned piece = data < length - taken ? data : length - taken;
        IzMemCopy(to + taken, m_buffer + m_readPosition, piece);
        taken += piece;
        m_readPosition += piece;
        // The wrap has to come before the comparison: a read position equal to the size would not
        // match a write position of 0, and the drained ring would not be marked empty.
        if (m_readPosition == m_size) {
            m_readPosition = 0;
        }
        if (m_readPosition == m_writePosition) {
            m_empty = 1;
            break;
        }
    }
    m_totalRead += taken;
    return taken;
}
