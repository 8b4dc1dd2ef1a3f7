// The abstract file object: a queue of requests (size, reads into caller
// buffers, heap blocks and byte FIFOs) run as a step machine that the file
// server advances once per frame; concrete files supply the input and output.
#pragma once

#include <cstdint>

#include "system/iz_base.h"

class IzFileServer;
class IzFIFO;
class IzHeap;

constexpr uint32_t IZ_TYPE_TAG_FILE = IzMakeTypeTag('F', 'I', 'L', 'E');

// Error codes of the last failed request.
enum {
    IZ_FILE_ERROR_STEP = 1,    // a procedure found a step it does not know
    IZ_FILE_ERROR_NEST = 3,    // a low-level call while one frame was already saved
    IZ_FILE_ERROR_ALLOC = 4,   // the buffer of a heap or FIFO read cannot be allocated
    IZ_FILE_ERROR_OPEN = 10,   // the host file does not open
    IZ_FILE_ERROR_SIZE = 11,   // the size cannot be found
    IZ_FILE_ERROR_READ = 12,   // a read failed or came up short
    IZ_FILE_ERROR_SEEK = 13,   // the offset is not below the size, or the seek failed
};

enum : uint16_t {
    IZ_FILE_STATE_UNREGISTERED = 0,  // the name did not resolve
    IZ_FILE_STATE_IDLE = 1,
    IZ_FILE_STATE_RUNNING = 2,
};

class IzFileBase;

// A request procedure or a low-level operation: 1 when finished (also after
// a failure), 0 when it must be called again.
typedef unsigned (IzFileBase::*IzFileProc)();

// The procedure being run, its step and its arguments.
struct IzFileFrame {
    uint32_t step;
    IzFileProc proc;
    void* object;   // the IzHeap or IzFIFO of the request
    void* buffer;
    uint32_t offset;
    uint32_t length;
    uint32_t spare;
};

struct IzFileRequest {
    IzFileProc proc;
    void* object;
    void* buffer;
    uint32_t offset;
    uint32_t length;
    IzFileRequest* next;
};

// Header of the block a FIFO read reads through; the data area follows it.
struct IzFileFIFOBlock {
    uint32_t remaining;  // bytes of the file still to deliver
    uint32_t piece;      // bytes of the piece being read
    uint32_t limit;      // largest piece
    IzFIFO* fifo;
    uint32_t spare[4];
};

static_assert(sizeof(IzFileFIFOBlock) == 32, "the FIFO read data area starts 32 bytes into its block");

// Pieces are read into a data area of whole sectors of this size (plus 4
// bytes), so that sector-based file systems can read them in place.
constexpr uint32_t IZ_FILE_SECTOR_SIZE = 2048;

class IzFileBase : public IzBase {
public:
    // Composes the host name through the current file server and registers
    // with it; a name that does not resolve leaves the file unregistered with
    // the error bit set.
    IzFileBase(const char* devicePath, const char* name);
    ~IzFileBase() override;

    // Requests: 1 when queued, 0 when refused (the reason is printed). A
    // length of 0 for Read and ReadHeap reads to the end of the file.
    int ReadSize();
    int Read(void* buffer, unsigned offset, unsigned length);
    // The new buffer (whole file size, data at its start) comes from heap, or
    // from the global heap interface without one; it becomes the file's buffer.
    int ReadHeap(IzHeap* heap, unsigned offset, unsigned length);
    // Delivers the whole file from its start into fifo in pieces of at most
    // length bytes (0: no limit beyond the FIFO's free room), one per step.
    int ReadFIFO(IzFIFO* fifo, unsigned length);
    int Write(void* buffer, unsigned offset, unsigned length);

    // Queue the request and run this file's machine until nothing is left;
    // 1 when the error bit is clear at the end.
    int ReadSizeSynch();
    int ReadSynch(void* buffer, unsigned offset, unsigned length);
    int ReadHeapSynch(IzHeap* heap, unsigned offset, unsigned length);
    int WriteSynch(void* buffer, unsigned offset, unsigned length);

    void* GetBuffer() const { return m_buffer; }
    int32_t GetSize() const { return m_size; }
    int32_t GetSizeByte() const { return m_byteSize; }
    int GetErrorCode() const { return int(m_work[0]); }
    unsigned GetState() const { return m_state; }
    int GetDeviceType() const { return m_deviceType; }
    const char* GetHostName() const { return m_hostName; }
    IzFileServer* GetServer() const { return m_server; }

    // One frame's step: runs requests until one has to wait. Called by the
    // file server; must not be re-entered.
    unsigned _executeMain();
    // Drops every queued request; a request already running goes on.
    int _cancelAllRequest();

    // Closes the host handle; non-zero when one was closed.
    virtual unsigned _closeFile() = 0;

protected:
    virtual unsigned _execReadOpenLow() = 0;
    virtual unsigned _execWriteOpenLow() = 0;
    virtual unsigned _execReadSizeLow() = 0;
    virtual unsigned _execReadLow() = 0;
    virtual unsigned _execWriteLow() = 0;
    virtual unsigned _execFIFOReadLow() = 0;
    virtual unsigned _execSeekLow() = 0;
    virtual unsigned _execReadOpenSynchLow() = 0;
    virtual unsigned _execWriteOpenSynchLow() = 0;
    virtual unsigned _execReadSizeSynchLow() = 0;
    virtual unsigned _execReadSynchLow() = 0;
    virtual unsigned _execWriteSynchLow() = 0;
    virtual unsigned _execSeekSynchLow() = 0;

    int _addRequest(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length);
    int _getRequest();
    // 1 when requests are queued.
    int _checkRequest() const;
    int _setNewProc(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length);
    // Ends the request with code: error bit set, queued requests dropped;
    // returns 1 so that the failing operation finishes.
    unsigned _procError(int code);

    // The block of the running FIFO read and its data area.
    IzFileFIFOBlock* _fifoBlock() const { return static_cast<IzFileFIFOBlock*>(m_buffer); }
    unsigned char* _fifoData() const { return static_cast<unsigned char*>(m_buffer) + sizeof(IzFileFIFOBlock); }
    // Starts the next piece: the smallest of the piece limit, the FIFO's free
    // room and the bytes remaining, taken off the remaining count. 0 while
    // the FIFO is full or nothing remains.
    unsigned _fifoTakePiece();
    // Stores the current piece from the data area in the FIFO; 1 when all of
    // it fitted.
    int _fifoPutPiece();

    uint16_t m_state;
    uint16_t m_opened;     // set while a handle is open, by files that keep one
    IzFileBase* m_next;
    IzFileBase* m_prev;
    char* m_hostName;
    void* m_buffer;        // of the last heap or FIFO read, owned
    int32_t m_size;        // used for the bound checks; -1 until found
    int32_t m_byteSize;    // exact size in bytes; -1 until found
    int32_t m_deviceType;
    IzFileServer* m_server;
    IzFileRequest* m_queue;  // oldest first
    IzFileFrame m_frame;
    uint32_t m_depth;
    IzFileFrame m_saved;

private:
    friend class IzFileServer;

    int _queueRequest(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length);
    int _runSynch(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length);
    // Saves the current frame to resume at step resume and runs low next.
    unsigned _callLow(IzFileProc low, uint32_t resume, bool zeroArguments = false);
    void _freeBuffer();
    // Called by a server that is deleted before this file.
    void _detachFromServer();

    unsigned _procReadSize();
    unsigned _procRead();
    unsigned _procReadHeap();
    unsigned _procReadFIFO();
    unsigned _procWrite();
    unsigned _procReadSizeSynch();
    unsigned _procReadSynch();
    unsigned _procReadHeapSynch();
    unsigned _procWriteSynch();
    unsigned _stepsReadSize(bool synch);
    // Steps 0 and 1 of the reads: open, then find the size. False with the
    // procedure's result in *result when the procedure must return first.
    bool _stepsOpenAndSize(bool synch, unsigned* result);
    // Steps 0 to 2 of Read and ReadHeap: open, size, then the offset checked
    // and the length limited to the file's end.
    bool _stepsReadRange(bool synch, unsigned* result);
    unsigned _stepsRead(bool synch);
    unsigned _stepsReadHeap(bool synch);
    unsigned _stepsWrite(bool synch);
};
