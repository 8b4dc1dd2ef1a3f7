/*
 * Serves a file object's low-level requests from a C stream. Each operation switches on
 * m_frame.step, so a request called again after it has finished reports success without repeating
 * the work. Opening has to come first, because size and seek fail while m_stream is null. Failures
 * go through _procError with a code naming the stage, and 1 means done. The FIFO read also answers
 * 0 when it needs to be called again.
 */
#include "system/varn/iz_file_varn.h"

#include <sys/stat.h>

#include <cstring>

#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"

IzStdFile::IzStdFile(const char* devicePath, const char* name)
    : IzFileBase(devicePath, name), m_stream(nullptr), m_name(nullptr) {
    // Without a device type or a server the name stays null, and the methods below then use an
    // empty string in its place.
    if (m_deviceType != -1 && m_server) {
        m_server->SetFilename(&m_name, devicePath, name);
    }
}

IzStdFile::~IzStdFile() {
    if (m_name) {
        IzHeapFree(m_name, 0);
        m_name = nullptr;
    }
    // Closing does not use m_name, so freeing the name first does no harm.
    if (m_stream) {
        _closeFile();
    }
}

unsigned IzStdFile::_closeFile() {
    // The result 0 covers both "nothing was open" and "the close failed"; only the second prints
    // an error.
    if (m_stream == nullptr) {
        return 0;
    }
    std::FILE* stream = m_stream;
    // The stream is gone after fclose whatever it returns.
    m_stream = nullptr;
    if (std::fclose(stream) != 0) {
        IzErrorPrint("File close error.");
        return 0;
    }
    IzLogPrint("IZFS: Close");
    return 1;
}

unsigned IzStdFile::_execReadOpenLow() {
    const char* name = m_name ? m_name : "";
    switch (m_frame.step) {
    case 0:
        // A stream left open by an earlier request is kept as it is, with its current position.
        if (m_stream) {
            return 1;
        }
        [[fallthrough]];
    case 1: {
        IzLogPrint("[%s]", name);
        m_stream = std::fopen(name, "rb");
        // A directory opens as a stream on this system but has no bytes.
        struct stat info;
        // A failed fstat counts as a failed open too. Closing and clearing the stream here lets
        // one test below handle every way of failing.
        if (m_stream && (fstat(fileno(m_stream), &info) != 0 || S_ISDIR(info.st_mode))) {
            std::fclose(m_stream);
            m_stream = nullptr;
        }
        if (m_stream == nullptr) {
            IzLogPrint("IZFS: Read open error %s (%d)", name, 0);
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        // Requests read whole blocks, so a stream buffer gains nothing and
        // would hide a file that changed after its size was taken.
        std::setvbuf(m_stream, nullptr, _IONBF, 0);
        m_frame.step = 2;
        return 1;
    }
    case 2:
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzStdFile::_execReadSizeLow() {
    const char* name = m_name ? m_name : "";
    switch (m_frame.step) {
    case 0:
        // A size of -1 means not measured yet; any other value is kept and the stream is not
        // touched.
        if (m_size != -1) {
            return 1;
        }
        [[fallthrough]];
    case 1: {
        if (m_stream == nullptr) {
            return _procError(IZ_FILE_ERROR_SIZE);
        }
        // The position is remembered because measuring moves the stream to its end; a later read
        // must continue from where it stood.
        const long position = std::ftell(m_stream);
        if (position < 0 || std::fseek(m_stream, 0, SEEK_END) != 0) {
            return _procError(IZ_FILE_ERROR_SIZE);
        }
        const long end = std::ftell(m_stream);
        // Restored before the end value is checked, so the position is put back even when that
        // ftell failed.
        std::fseek(m_stream, position, SEEK_SET);
        if (end < 0) {
            return _procError(IZ_FILE_ERROR_SIZE);
        }
        m_size = int32_t(end);
        m_byteSize = int32_t(end);
        m_frame.step = 2;
        IzLogPrint("IZFS: Get size of %s = %d.", name, int(m_size));
        return 1;
    }
    case 2:
        IzLogPrint("IZFS: Get size of %s = %d.", name, int(m_size));
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzStdFile::_execSeekLow() {
    const char* name = m_name ? m_name : "";
    switch (m_frame.step) {
    case 0:
        // The offset is tested as a signed long, so a negative one is refused before fseek sees
        // it.
        if (m_stream == nullptr || long(m_frame.offset) < 0 ||
            std::fseek(m_stream, long(m_frame.offset), SEEK_SET) < 0) {
            return _procError(IZ_FILE_ERROR_SEEK);
        }
        // Moving to step 1 makes a repeated call log only, without seeking again.
        m_frame.step = 1;
        [[fallthrough]];
    case 1:
        IzLogPrint("IZFS: Seek at %d on %s.", int(m_frame.offset), name);
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

bool IzStdFile::_readAll(void* buffer, unsigned length) {
    // A null stream counts as zero bytes read, so the whole buffer is cleared. With length 4096
    // and 1000 bytes read, bytes 1000 to 4095 are zeroed and the result is false.
    const size_t count = m_stream ? std::fread(buffer, 1, length, m_stream) : 0;
    if (count == length) {
        return true;
    }
    // The file changed since its size was taken, or the device failed: the
    // part not read is not left as stale data.
    std::memset(static_cast<unsigned char*>(buffer) + count, 0, length - count);
    IzErrorPrint("IZFS: Read error on %s (%u of %u byte).", m_name ? m_name : "", unsigned(count), length);
    return false;
}

unsigned IzStdFile::_execReadLow() {
    const char* name = m_name ? m_name : "";
    switch (m_frame.step) {
    case 0:
        if (!_readAll(m_frame.buffer, m_frame.length)) {
            return _procError(IZ_FILE_ERROR_READ);
        }
        m_frame.step = 1;
        [[fallthrough]];
    case 1:
        IzLogPrint("IZFS: Read %d byte on %s.", int(m_frame.length), name);
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzStdFile::_execFIFOReadLow() {
    // One piece per step: as much as the FIFO has room for, up to the piece
    // limit; waits while the FIFO is full.
    if (m_frame.step != 0) {
        return _procError(IZ_FILE_ERROR_STEP);
    }
    IzFileFIFOBlock* block = _fifoBlock();
    if (block == nullptr || block->fifo == nullptr) {
        return _procError(IZ_FILE_ERROR_ALLOC);
    }
    // Nothing left to transfer is success, and is tested before a piece is asked for so that it is
    // not mistaken for a full FIFO.
    if (block->remaining == 0) {
        return 1;
    }
    const unsigned piece = _fifoTakePiece();
    if (piece == 0) {
        return 0;
    }
    // The piece is read into the FIFO's memory first and put afterwards; a failed read skips the
    // put, so zero-filled data is not handed on.
    if (!_readAll(_fifoData(), piece) || !_fifoPutPiece()) {
        return _procError(IZ_FILE_ERROR_READ);
    }
    IzLogPrint("IZFS: Read %d byte on %s.", int(piece), m_name ? m_name : "");
    return block->remaining == 0 ? 1 : 0;
}

unsigned IzStdFile::_execWriteOpenLow() {
    IzErrorPrint("IzStdFile::_execWriteOpenLow(): not yet...");
    return 1;
}

unsigned IzStdFile::_execWriteLow() {
    IzErrorPrint("IzStdFile::_execWriteLow(): not yet...");
    return 1;
}

// The Synch forms share the step code of the ordinary ones, since the stream calls block until
// they are done in either case.
unsigned IzStdFile::_execReadOpenSynchLow() { return _execReadOpenLow(); }
unsigned IzStdFile::_execWriteOpenSynchLow() { return _execWriteOpenLow(); }
unsigned IzStdFile::_execReadSizeSynchLow() { return _execReadSizeLow(); }
unsigned IzStdFile::_execReadSynchLow() { return _execReadLow(); }
unsigned IzStdFile::_execWriteSynchLow() { return _execWriteLow(); }
unsigned IzStdFile::_execSeekSynchLow() { return _execSeekLow(); }
