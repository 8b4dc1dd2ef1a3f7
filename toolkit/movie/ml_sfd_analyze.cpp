/*
 * Obtains the header information of an SFD movie from a block in memory, an AFS entry or a named
 * file. The constructor fixes the source; for the two file sources a SetBuffer call must succeed
 * before Start, which begins the read. Main is then called repeatedly until the read has ended and
 * the header is parsed, after which Get returns the result. Status flags carry the progress
 * between these calls: READY for a usable buffer, WAITING for a running read, DATA for bytes to
 * parse, then RESULT or ERROR.
 */
#include "toolkit/movie/ml_sfd_analyze.h"

#include <cstring>
#include <new>

#include "system/iz_error.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_file.h"

int MlSfd_CalcAnalyzeBufferSize() { return static_cast<int>(ML_SFD_ANALYZE_SIZE); }

void MlSfdAnalyze::_initialize() {
    m_mode = 0;
    m_directory = nullptr;
    m_fileName = nullptr;
    m_manager = nullptr;
    m_fileId = -1;
    m_file = nullptr;
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_heap = nullptr;
    m_key = nullptr;
    std::memset(&m_result, 0, sizeof(m_result));
}

// The caller's block serves directly as the buffer, so READY and DATA are set at once and
// SetBuffer is not needed. It is not marked as owned and is not freed here, but must stay valid
// until the header is parsed.
MlSfdAnalyze::MlSfdAnalyze(const void* data, unsigned size) {
    m_status = 0;
    SetTypeTag(ML_SFD_TAG_ANALYZE);
    _initialize();
    m_mode = ML_SFD_ANALYZE_MODE_MEMORY;
    if (!data || size < ML_SFD_ANALYZE_SIZE) {
        SetStatus(ML_SFD_ANALYZE_ERROR);
        return;
    }
    m_buffer = const_cast<void*>(data);
    m_bufferSize = size;
    SetStatus(ML_SFD_ANALYZE_READY | ML_SFD_ANALYZE_DATA);
}

// READY stays unset, so Start refuses until a SetBuffer call has supplied a place for the read.
MlSfdAnalyze::MlSfdAnalyze(IzAfsManager* manager, int file_id) {
    m_status = 0;
    SetTypeTag(ML_SFD_TAG_ANALYZE);
    _initialize();
    m_mode = ML_SFD_ANALYZE_MODE_AFS;
    if (!manager) {
        SetStatus(ML_SFD_ANALYZE_ERROR);
        return;
    }
    m_manager = manager;
    m_fileId = file_id;
}

MlSfdAnalyze::MlSfdAnalyze(const char* directory, const char* file_name) {
    m_status = 0;
    SetTypeTag(ML_SFD_TAG_ANALYZE);
    _initialize();
    m_mode = ML_SFD_ANALYZE_MODE_FILE;
    if (!file_name) {
        SetStatus(ML_SFD_ANALYZE_ERROR);
        return;
    }
    m_directory = directory ? directory : "";
    m_fileName = file_name;
}

MlSfdAnalyze::~MlSfdAnalyze() {
    // The file object goes first, since the read it started targets the buffer released next.
    _deleteFile();
    _releaseWork();
}

void MlSfdAnalyze::_deleteFile() {
    delete m_file;
    m_file = nullptr;
}

// An existing buffer is kept and counts as success. A failed allocation does not set ERROR, so the
// caller may try again or use another overload.
int MlSfdAnalyze::SetBuffer() {
    if (TestStatus(ML_SFD_ANALYZE_ERROR)) {
        return 0;
    }
    if (TestStatus(ML_SFD_ANALYZE_READY)) {
        return 1;
    }
    m_buffer = IzHeapAlign(ML_SFD_ANALYZE_SIZE, 64, 0);
    if (!m_buffer) {
        m_bufferSize = 0;
        return 0;
    }
    m_bufferSize = ML_SFD_ANALYZE_SIZE;
    SetStatus(ML_SFD_ANALYZE_READY | ML_SFD_ANALYZE_OWN_BUFFER);
    return 1;
}

// The buffer must hold at least ML_SFD_ANALYZE_SIZE bytes, which cannot be checked here, and stays
// the caller's to free. If one is already set, the new pointer is ignored.
int MlSfdAnalyze::SetBuffer(void* buffer) {
    if (TestStatus(ML_SFD_ANALYZE_ERROR)) {
        return 0;
    }
    if (TestStatus(ML_SFD_ANALYZE_READY)) {
        return 1;
    }
    if (!buffer) {
        return 0;
    }
    m_buffer = buffer;
    m_bufferSize = ML_SFD_ANALYZE_SIZE;
    SetStatus(ML_SFD_ANALYZE_READY);
    return 1;
}

int MlSfdAnalyze::SetBuffer(IzHeap* heap) {
    if (TestStatus(ML_SFD_ANALYZE_ERROR)) {
        return 0;
    }
    if (TestStatus(ML_SFD_ANALYZE_READY)) {
        return 1;
    }
    if (!heap) {
        return 0;
    }
    m_buffer = heap->Alloc(ML_SFD_ANALYZE_SIZE, 0);
    if (!m_buffer) {
        m_bufferSize = 0;
        m_heap = nullptr;
        return 0;
    }
    // Remembered so that _releaseWork returns the block to the heap it came from; that heap must
    // outlive the buffer.
    m_heap = heap;
    m_bufferSize = ML_SFD_ANALYZE_SIZE;
    SetStatus(ML_SFD_ANALYZE_READY | ML_SFD_ANALYZE_OWN_BUFFER);
    return 1;
}

int MlSfdAnalyze::Start() {
    if (TestStatus(ML_SFD_ANALYZE_ERROR) || !TestStatus(ML_SFD_ANALYZE_READY)) {
        return 0;
    }
    // Also protects a finished object: READY remains set after the result, but _releaseWork has
    // already dropped the buffer.
    if (TestStatus(ML_SFD_ANALYZE_WAITING | ML_SFD_ANALYZE_RESULT)) {
        return 1;
    }
    switch (m_mode) {
    case ML_SFD_ANALYZE_MODE_MEMORY:
        // DATA was set by the constructor, so the header is parsed before Start returns.
        Main();
        return 1;
    case ML_SFD_ANALYZE_MODE_AFS:
        m_file = new (std::nothrow) IzKdxFile(m_manager, m_fileId);
        break;
    case ML_SFD_ANALYZE_MODE_FILE:
        m_file = new (std::nothrow) IzKdxFile(m_directory, m_fileName, nullptr);
        break;
    default:
        IzPrint("[mlsfd]err: MlSfdAnalyze unknown mode.<mode=%d>\n", m_mode);
        SetStatus(ML_SFD_ANALYZE_ERROR);
        return 0;
    }
    // A failed allocation, a file object in error and a refused read all end in ERROR.
    if (m_file && !m_file->TestStatus(IZ_STATUS_ERROR) && m_file->Read(m_buffer, 0, ML_SFD_ANALYZE_SIZE)) {
        SetStatus(ML_SFD_ANALYZE_WAITING);
        return 1;
    }
    SetStatus(ML_SFD_ANALYZE_ERROR);
    return 0;
}

void MlSfdAnalyze::Main() {
    if (TestStatus(ML_SFD_ANALYZE_ERROR | ML_SFD_ANALYZE_RESULT) || !TestStatus(ML_SFD_ANALYZE_READY)) {
        return;
    }
    if (TestStatus(ML_SFD_ANALYZE_WAITING)) {
        if (!m_file) {
            ClearStatus(ML_SFD_ANALYZE_WAITING);
            SetStatus(ML_SFD_ANALYZE_DATA);
        } else if (m_file->TestStatus(IZ_STATUS_ERROR)) {
            // A failed read is started again with a new file object. WAITING has to be cleared
            // first, or Start would return early without reading; the new read is then polled on
            // the next call.
            _deleteFile();
            ClearStatus(ML_SFD_ANALYZE_WAITING);
            if (!Start()) {
                return;
            }
        } else if (m_file->TestStatus(IZ_STATUS_BUSY)) {
            return;
        } else {
            _deleteFile();
            ClearStatus(ML_SFD_ANALYZE_WAITING);
            SetStatus(ML_SFD_ANALYZE_DATA);
        }
    }
    if (TestStatus(ML_SFD_ANALYZE_DATA)) {
        mwPlyGetHdrInf(m_buffer, static_cast<int32_t>(m_bufferSize), &m_result);
        // The parse was the last use of the buffer, so it is given up now instead of at
        // destruction.
        _releaseWork();
        SetStatus(ML_SFD_ANALYZE_RESULT);
    }
}

// The pointer refers to a member of this object and is valid only as long as the object is.
const MwsfdHdrInf* MlSfdAnalyze::Get() const { return TestStatus(ML_SFD_ANALYZE_RESULT) ? &m_result : nullptr; }

void MlSfdAnalyze::_releaseWork() {
    // Buffers from the caller lack this flag and are merely forgotten. Clearing it after the free
    // lets the destructor call this again without a second free.
    if (TestStatus(ML_SFD_ANALYZE_OWN_BUFFER)) {
        // A null m_heap marks a block that came from IzHeapAlign.
        if (m_heap) {
            m_heap->Free(m_buffer, 0);
        } else {
            IzHeapFree(m_buffer, 0);
        }
        ClearStatus(ML_SFD_ANALYZE_OWN_BUFFER);
    }
    m_buffer = nullptr;
}
