/*
 * Runs file requests one at a time, spread over as many frames as they need. Public calls append a
 * request to a queue; _executeMain takes the oldest into m_frame and calls its procedure, which
 * remembers by a step number where to go on. A procedure starts a low-level operation of the
 * concrete class through _callLow, which parks the procedure in m_saved until that operation
 * finishes. The busy bit covers the queue and the running request together, and they share one
 * error bit and code. The blocking calls use the same queue and loop, but run it to the end on the
 * spot.
 */
#include "system/iz_filebase.h"

#include "system/iz_error.h"
#include "system/iz_fifo.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"

IzFileBase::IzFileBase(const char* devicePath, const char* name)
    : m_state(IZ_FILE_STATE_UNREGISTERED),
      m_opened(0),
      m_next(nullptr),
      m_prev(nullptr),
      m_hostName(nullptr),
      m_buffer(nullptr),
      m_size(-1),
      m_byteSize(-1),
      m_deviceType(-1),
      m_server(nullptr),
      m_queue(nullptr),
      m_frame{},
      m_depth(0),
      m_saved{} {
    SetTypeTag(IZ_TYPE_TAG_FILE);
    IzFileServer* server = IzFileServerGetCurrent();
    if (server == nullptr) {
        IzErrorPrint("File server does not exist.");
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_deviceType = server->SetFilename(&m_hostName, devicePath, name);
    if (m_deviceType == -1) {
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    server->RegisterFile(this);
    m_state = IZ_FILE_STATE_IDLE;
    // Set only after registration, so the destructor unregisters just those files that joined the
    // server's list.
    m_server = server;
}

IzFileBase::~IzFileBase() {
    // Leaving the list comes first so that no later Execute reaches this object. The concrete
    // class's part is already destroyed here, so _closeFile cannot be used to close a handle.
    if (m_server) {
        m_server->UnRegisterFile(this);
        m_server = nullptr;
    }
    _cancelAllRequest();
    if (m_hostName) {
        IzHeapFree(m_hostName, 0);
        m_hostName = nullptr;
    }
    _freeBuffer();
}

void IzFileBase::_freeBuffer() {
    if (m_buffer) {
        IzHeapFree(m_buffer, 0);
        m_buffer = nullptr;
    }
}

void IzFileBase::_detachFromServer() {
    // Read before _cancelAllRequest, which clears the busy bit once the state is no longer
    // running. A caller polling the busy bit then sees the pending request end, with the error bit
    // set.
    const bool pending = TestStatus(IZ_STATUS_BUSY);
    m_server = nullptr;
    m_next = nullptr;
    m_prev = nullptr;
    m_state = IZ_FILE_STATE_UNREGISTERED;
    m_depth = 0;
    _cancelAllRequest();
    ClearStatus(IZ_STATUS_BUSY);
    if (pending) {
        SetStatus(IZ_STATUS_ERROR);
    }
}

int IzFileBase::_addRequest(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length) {
    IzFileRequest* request = static_cast<IzFileRequest*>(IzHeapAlloc(sizeof(IzFileRequest), 0));
    if (request == nullptr) {
        IzErrorPrint("alloc fail.");
        return 0;
    }
    request->proc = proc;
    request->object = object;
    request->buffer = buffer;
    request->offset = offset;
    request->length = length;
    request->next = nullptr;
    // link points at the pointer to change, first m_queue itself and then each next field, so an
    // empty queue needs no special case and requests stay in order of arrival.
    IzFileRequest** link = &m_queue;
    while (*link) {
        link = &(*link)->next;
    }
    *link = request;
    return 1;
}

int IzFileBase::_getRequest() {
    IzFileRequest* request = m_queue;
    if (request == nullptr) {
        return 0;
    }
    m_queue = request->next;
    // The request is copied into the frame, starting at step 0, and its queue entry is freed at
    // once. From here on the procedures may change offset, length and buffer in m_frame.
    m_frame = IzFileFrame{0, request->proc, request->object, request->buffer, request->offset, request->length, 0};
    m_depth = 0;
    IzHeapFree(request, 0);
    return 1;
}

int IzFileBase::_checkRequest() const { return m_queue != nullptr ? 1 : 0; }

int IzFileBase::_setNewProc(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length) {
    // There is only one m_saved, hence one level of nesting: an operation started through _callLow
    // cannot start another.
    if (m_depth != 0) {
        return 0;
    }
    m_saved = m_frame;
    m_frame = IzFileFrame{0, proc, object, buffer, offset, length, 0};
    m_depth = 1;
    return 1;
}

int IzFileBase::_cancelAllRequest() {
    while (m_queue) {
        IzFileRequest* request = m_queue;
        m_queue = request->next;
        IzHeapFree(request, 0);
    }
    // A running request clears the bit when it ends; with none running
    // nothing else would.
    if (m_state != IZ_FILE_STATE_RUNNING) {
        ClearStatus(IZ_STATUS_BUSY);
    }
    return 1;
}

// Depth 0 discards the saved procedure, so after a low-level failure _executeMain ends the whole
// request instead of resuming it at its next step. While a request is running, the busy bit is
// left for _executeMain to clear.
unsigned IzFileBase::_procError(int code) {
    m_work[0] = uint32_t(code);
    SetStatus(IZ_STATUS_ERROR);
    _cancelAllRequest();
    m_depth = 0;
    return 1;
}

unsigned IzFileBase::_callLow(IzFileProc low, uint32_t resume, bool zeroArguments) {
    // The resume step must be in the frame before _setNewProc saves it. The operation receives the
    // arguments as they stand now, including a length already limited. Changes it makes to its own
    // frame are lost when m_saved comes back, so results such as the size must go into members.
    m_frame.step = resume;
    const IzFileFrame& f = m_frame;
    const bool called = zeroArguments ? _setNewProc(low, nullptr, nullptr, 0, 0)
                                      : _setNewProc(low, f.object, f.buffer, f.offset, f.length);
    return called ? 0 : _procError(IZ_FILE_ERROR_NEST);
}

unsigned IzFileBase::_executeMain() {
    bool running;
    // A running request goes on with the frame the last call left; an idle file looks into its
    // queue. An unregistered file has nothing to run.
    if (m_state == IZ_FILE_STATE_RUNNING) {
        running = true;
    } else if (m_state == IZ_FILE_STATE_IDLE) {
        running = false;
    } else {
        return 1;
    }
    for (;;) {
        if (!running) {
            m_state = IZ_FILE_STATE_IDLE;
            if (!_getRequest()) {
                return 1;
            }
            SetStatus(IZ_STATUS_BUSY);
        }
        running = true;
        m_state = IZ_FILE_STATE_RUNNING;
        m_frame.spare = 0;
        const uint32_t depth = m_depth;
        const unsigned finished = (this->*m_frame.proc)();
        // A result of 0 has two meanings, told apart by the depth. If it changed, _callLow has put
        // a new operation into m_frame, which runs within this same call. If not, the operation is
        // waiting, and control goes back until the next call.
        if (!finished) {
            if (m_depth == depth) {
                return 1;
            }
            continue;
        }
        // A finished low-level operation brings back its procedure, whose step _callLow has
        // already moved on. A first Read passes through steps 0 to 4 with open, size, seek and
        // read in between, all in one call if none of them has to wait.
        if (m_depth > 0) {
            m_depth--;
            m_frame = m_saved;
            continue;
        }
        // The busy bit drops only when the queue is empty too, so it stays set from one queued
        // request to the next.
        if (!_checkRequest()) {
            ClearStatus(IZ_STATUS_BUSY);
        }
        running = false;
    }
}

int IzFileBase::_queueRequest(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length) {
    if (m_state == IZ_FILE_STATE_UNREGISTERED) {
        // No server would ever take the request.
        IzErrorPrint("file is not registered.");
        m_work[0] = IZ_FILE_ERROR_OPEN;
        SetStatus(IZ_STATUS_ERROR);
        return 0;
    }
    SetStatus(IZ_STATUS_BUSY);
    // The error bit is shared, so a new request wipes out the failure of an earlier one; callers
    // have to check it before they queue again.
    ClearStatus(IZ_STATUS_ERROR);
    if (!_addRequest(proc, object, buffer, offset, length)) {
        // The busy bit may still belong to earlier requests, so it is cleared only when nothing is
        // queued or running.
        if (!_checkRequest() && m_state != IZ_FILE_STATE_RUNNING) {
            ClearStatus(IZ_STATUS_BUSY);
        }
        return 0;
    }
    return 1;
}

int IzFileBase::_runSynch(IzFileProc proc, void* object, void* buffer, unsigned offset, unsigned length) {
    if (!_queueRequest(proc, object, buffer, offset, length)) {
        return 0;
    }
    // Requests queued earlier run first. If one of them fails, _procError drops this one as well
    // and the result is 0. The loop does not pause while an operation waits.
    while (TestStatus(IZ_STATUS_BUSY)) {
        _executeMain();
    }
    return TestStatus(IZ_STATUS_ERROR) ? 0 : 1;
}

int IzFileBase::ReadSize() { return _queueRequest(&IzFileBase::_procReadSize, nullptr, nullptr, 0, 0); }

int IzFileBase::Read(void* buffer, unsigned offset, unsigned length) {
    if (buffer == nullptr) {
        IzErrorPrint("no read buffer.");
        return 0;
    }
    return _queueRequest(&IzFileBase::_procRead, nullptr, buffer, offset, length);
}

int IzFileBase::ReadHeap(IzHeap* heap, unsigned offset, unsigned length) {
    return _queueRequest(&IzFileBase::_procReadHeap, heap, nullptr, offset, length);
}

int IzFileBase::ReadFIFO(IzFIFO* fifo, unsigned length) {
    if (fifo == nullptr) {
        IzErrorPrint("no read FIFO.");
        return 0;
    }
    return _queueRequest(&IzFileBase::_procReadFIFO, fifo, nullptr, 0, length);
}

int IzFileBase::Write(void* buffer, unsigned offset, unsigned length) {
    return _queueRequest(&IzFileBase::_procWrite, nullptr, buffer, offset, length);
}

int IzFileBase::ReadSizeSynch() { return _runSynch(&IzFileBase::_procReadSizeSynch, nullptr, nullptr, 0, 0); }

int IzFileBase::ReadSynch(void* buffer, unsigned offset, unsigned length) {
    if (buffer == nullptr) {
        IzErrorPrint("no read buffer.");
        return 0;
    }
    return _runSynch(&IzFileBase::_procReadSynch, nullptr, buffer, offset, length);
}

int IzFileBase::ReadHeapSynch(IzHeap* heap, unsigned offset, unsigned length) {
    return _runSynch(&IzFileBase::_procReadHeapSynch, heap, nullptr, offset, length);
}

int IzFileBase::WriteSynch(void* buffer, unsigned offset, unsigned length) {
    return _runSynch(&IzFileBase::_procWriteSynch, nullptr, buffer, offset, length);
}

// IzFileProc takes no arguments, so the choice of procedure carries the synch flag into the shared
// step functions.
unsigned IzFileBase::_procReadSize() { return _stepsReadSize(false); }
unsigned IzFileBase::_procRead() { return _stepsRead(false); }
unsigned IzFileBase::_procReadHeap() { return _stepsReadHeap(false); }
unsigned IzFileBase::_procWrite() { return _stepsWrite(false); }
unsigned IzFileBase::_procReadSizeSynch() { return _stepsReadSize(true); }
unsigned IzFileBase::_procReadSynch() { return _stepsRead(true); }
unsigned IzFileBase::_procReadHeapSynch() { return _stepsReadHeap(true); }
unsigned IzFileBase::_procWriteSynch() { return _stepsWrite(true); }

unsigned IzFileBase::_stepsReadSize(bool synch) {
    switch (m_frame.step) {
    case 0:
        // A size found earlier is kept, and the request ends without opening the file.
        if (m_size != -1) {
            return 1;
        }
        if (!m_opened) {
            // A pointer to a virtual member still calls the concrete class's override, so the base
            // can name these operations without knowing the class.
            return _callLow(synch ? &IzFileBase::_execReadOpenSynchLow : &IzFileBase::_execReadOpenLow, 1);
        }
        [[fallthrough]];
    case 1:
        return _callLow(synch ? &IzFileBase::_execReadSizeSynchLow : &IzFileBase::_execReadSizeLow, 2);
    case 2:
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

bool IzFileBase::_stepsOpenAndSize(bool synch, unsigned* result) {
    // Stages already done are skipped within the same call: an open file of known size passes
    // straight through, while a new one returns twice and resumes at steps 1 and 2.
    if (m_frame.step == 0) {
        if (!m_opened) {
            *result = _callLow(synch ? &IzFileBase::_execReadOpenSynchLow : &IzFileBase::_execReadOpenLow, 1);
            return false;
        }
        m_frame.step = 1;
    }
    if (m_frame.step == 1) {
        if (m_size == -1) {
            *result = _callLow(synch ? &IzFileBase::_execReadSizeSynchLow : &IzFileBase::_execReadSizeLow, 2);
            return false;
        }
        m_frame.step = 2;
    }
    if (m_size < 0) {
        // A size operation that finished without finding the size.
        *result = _procError(IZ_FILE_ERROR_SIZE);
        return false;
    }
    return true;
}

bool IzFileBase::_stepsReadRange(bool synch, unsigned* result) {
    if (!_stepsOpenAndSize(synch, result)) {
        return false;
    }
    const uint32_t size = uint32_t(m_size);
    // An offset equal to the size is refused too, so an empty file cannot be read even from offset
    // 0.
    if (m_frame.offset >= size) {
        IzErrorPrint("bad seek point.");
        *result = _procError(IZ_FILE_ERROR_SEEK);
        return false;
    }
    // Compared against what is left so that offset + length cannot wrap.
    const uint32_t rest = size - m_frame.offset;
    // With a size of 1000 and an offset of 900, rest is 100, so lengths of 0 and 200 both become
    // 100.
    if (m_frame.length == 0) {
        m_frame.length = rest;
    } else if (m_frame.length > rest) {
        IzErrorPrint("read request size is too large. limited to file-end.");
        m_frame.length = rest;
    }
    return true;
}

unsigned IzFileBase::_stepsRead(bool synch) {
    unsigned result;
    switch (m_frame.step) {
    case 0:
    case 1:
    case 2:
        if (!_stepsReadRange(synch, &result)) {
            return result;
        }
        return _callLow(synch ? &IzFileBase::_execSeekSynchLow : &IzFileBase::_execSeekLow, 3);
    case 3:
        return _callLow(synch ? &IzFileBase::_execReadSynchLow : &IzFileBase::_execReadLow, 4);
    case 4:
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzFileBase::_stepsReadHeap(bool synch) {
    unsigned result;
    switch (m_frame.step) {
    case 0:
    case 1:
    case 2: {
        if (!_stepsReadRange(synch, &result)) {
            return result;
        }
        // The old buffer goes only once the range has passed, so a bad offset leaves it in place.
        // From here on, pointers that GetBuffer returned earlier are invalid.
        _freeBuffer();
        // The whole size, not the length, so the buffer serves any later
        // read of the same file.
        IzHeap* heap = static_cast<IzHeap*>(m_frame.object);
        m_buffer = heap ? heap->Alloc(unsigned(m_size), 0) : IzHeapAlloc(unsigned(m_size), 0);
        if (m_buffer == nullptr) {
            IzErrorPrint("File buffer alloc fail.");
            return _procError(IZ_FILE_ERROR_ALLOC);
        }
        return _callLow(synch ? &IzFileBase::_execSeekSynchLow : &IzFileBase::_execSeekLow, 5);
    }
    case 5:
        // The request was queued without a buffer; setting it now makes _callLow hand the new one
        // to the read operation.
        m_frame.buffer = m_buffer;
        return _callLow(synch ? &IzFileBase::_execReadSynchLow : &IzFileBase::_execReadLow, 6);
    case 6:
        // Only the queued form closes the file here. m_size is kept, so a later read need not find
        // it again.
        if (!synch) {
            _closeFile();
        }
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzFileBase::_procReadFIFO() {
    unsigned result;
    switch (m_frame.step) {
    case 0:
    case 1:
    case 2: {
        // The request's length is a piece limit here, not a range, so the range check of the other
        // reads is not used.
        if (!_stepsOpenAndSize(false, &result)) {
            return result;
        }
        _freeBuffer();
        const uint32_t size = uint32_t(m_size);
        const uint32_t limit = (m_frame.length == 0 || m_frame.length > size) ? size : m_frame.length;
        // Rounds the largest piece up to whole sectors: a limit of 5000 gives 3 sectors, 6144
        // bytes, plus 4. An empty file still gets the 4 bytes.
        const uint32_t area = (limit + IZ_FILE_SECTOR_SIZE - 1) / IZ_FILE_SECTOR_SIZE * IZ_FILE_SECTOR_SIZE + 4;
        m_buffer = IzHeapAlloc(unsigned(sizeof(IzFileFIFOBlock) + area), 0);
        if (m_buffer == nullptr) {
            IzErrorPrint("File buffer alloc fail.");
            return _procError(IZ_FILE_ERROR_ALLOC);
        }
        // From here on m_buffer begins with the 32-byte header, and the file's data lies behind
        // it.
        IzFileFIFOBlock* block = _fifoBlock();
        *block = IzFileFIFOBlock{size, 0, limit, static_cast<IzFIFO*>(m_frame.object), {0, 0, 0, 0}};
        m_frame.offset = 0;
        return _callLow(&IzFileBase::_execSeekLow, 3);
    }
    case 3:
        // The block in m_buffer carries the FIFO and the counts, so the frame arguments are passed
        // as zero.
        return _callLow(&IzFileBase::_execFIFOReadLow, 4, true);
    case 4:
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzFileBase::_stepsWrite(bool synch) {
    switch (m_frame.step) {
    case 0:
        // A write asks for its open each time without looking at m_opened, and it neither finds
        // the size nor limits the range.
        return _callLow(synch ? &IzFileBase::_execWriteOpenSynchLow : &IzFileBase::_execWriteOpenLow, 1);
    case 1:
        return _callLow(synch ? &IzFileBase::_execWriteSynchLow : &IzFileBase::_execWriteLow, 2);
    case 2:
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzFileBase::_fifoTakePiece() {
    // With a limit of 4096, 3000 bytes free and 10000 remaining, the piece is 3000 and 7000
    // remain. The bytes are counted off when the piece is taken, not when it is stored, so it must
    // be put before the next one is taken. A result of 0 can mean a full FIFO or the end;
    // remaining tells which.
    IzFileFIFOBlock* block = _fifoBlock();
    if (block == nullptr || block->fifo == nullptr || block->remaining == 0) {
        return 0;
    }
    uint32_t piece = block->limit;
    const uint32_t room = block->fifo->GetFreeSize();
    if (room < piece) {
        piece = room;
    }
    if (block->remaining < piece) {
        piece = block->remaining;
    }
    block->remaining -= piece;
    block->piece = piece;
    return piece;
}

int IzFileBase::_fifoPutPiece() {
    IzFileFIFOBlock* block = _fifoBlock();
    // The block and its FIFO are not checked again, so a piece must have been taken first.
    return block->fifo->Put(_fifoData(), block->piece) == block->piece ? 1 : 0;
}
