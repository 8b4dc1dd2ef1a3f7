/*
 * Opens, sizes, seeks and reads a KDX file in small resumable steps, so that a caller need not
 * wait for the disc. A step method returns 0 while its work goes on and 1 once it is done, and
 * keeps its place in m_frame.step for the next call. Open has to give m_handle first, as size,
 * seek and read fail without one. Plain and FIFO reads both go through _startRead and then
 * _pollRead until the status is no longer READ. Open handles are counted in the shared KDX system
 * state, against the same limit as the stream handles.
 */
#include "system/iz_kdx_file.h"

#include <cstring>

#include "middleware/kdx/kdxm.h"
#include "system/iz_afs_manager.h"
#include "system/iz_error.h"
#include "system/iz_fifo.h"
#include "system/iz_fileserver.h"
#include "system/iz_kdx_system.h"

namespace {

constexpr uint32_t kSector = KDXF_SCT_LEN;

// Rounds up to whole sectors: 2048 bytes give 1, 2049 give 2, and 0 gives 0.
uint32_t _sectors(uint32_t bytes) { return (bytes + kSector - 1) / kSector; }

// Keeps a status within the library's range and turns anything outside it into -1, so
// GetLastReadStatus never shows an unknown value.
int32_t _lastStatusOf(int32_t stat) {
    return (stat >= KDXF_STAT_STOP && stat <= KDXF_STAT_ERR) ? stat : -1;
}

}  // namespace

IzKdxFile::IzKdxFile(const char* devicePath, const char* name, void*)
    : IzFileBase(devicePath, name), m_lastStatus(KDXF_STAT_STOP), m_handle(nullptr), m_manager(nullptr),
      m_partitionId(-1), m_entryIndex(-1), m_directory(nullptr), m_readDest(nullptr), m_readLength(0),
      m_readPhase(0) {}

IzKdxFile::IzKdxFile(IzAfsManager* manager, int index)
    : IzFileBase(manager ? manager->GetDevicePath() : nullptr, manager ? manager->GetName() : nullptr),
      m_lastStatus(KDXF_STAT_STOP), m_handle(nullptr), m_manager(manager),
      m_partitionId(manager ? manager->GetPartitionId() : -1), m_entryIndex(index), m_directory(nullptr),
      m_readDest(nullptr), m_readLength(0), m_readPhase(0) {}

IzKdxFile::~IzKdxFile() { _closeFile(); }

// Returns 0 when there was nothing to close. The handle is cleared along with the count, so a
// second call, such as the destructor's after an explicit close, can't lower the count twice.
unsigned IzKdxFile::_closeFile() {
    if (m_handle == nullptr) {
        return 0;
    }
    KDXF_Close(m_handle);
    m_lastStatus = KDXF_STAT_STOP;
    m_handle = nullptr;
    m_opened = 0;
    _IzKdxSystemDecCurrentNumberKDXF();
    return 1;
}

// A file opened by host name has no manager, so this is false for it.
bool IzKdxFile::_partitionNotLoaded() const {
    return m_manager != nullptr && !m_manager->TestStatus(IZ_AFS_STATUS_LOADED);
}

// Gives null without calling the library when the entry index is negative or there is no host
// name; the open steps turn that into an open error.
KDXF_HANDLE IzKdxFile::_openNow(bool wait) {
    if (m_manager) {
        if (m_entryIndex < 0) {
            return nullptr;
        }
        return wait ? KDXF_OpenAfs(m_partitionId, m_entryIndex) : KDXF_OpenAfsNw(m_partitionId, m_entryIndex);
    }
    if (m_hostName == nullptr) {
        return nullptr;
    }
    return wait ? KDXF_Open(m_hostName, m_directory) : KDXF_OpenNw(m_hostName, m_directory);
}

unsigned IzKdxFile::_execReadOpenLow() {
    switch (m_frame.step) {
    case 0:
        if (_partitionNotLoaded()) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        if (m_handle) {
            return 1;
        }
        // The step is stored before going on, so a call that has to wait for a free handle resumes
        // at the limit check.
        m_frame.step = 1;
        [[fallthrough]];
    case 1: {
        const int maximum = IzKdxSystemGetMaxOpenFile();
        const int streams = _IzKdxSystemGetCurrentNumberKDXT();
        // Streams alone fill the limit here, so closing idle files could not help and the open
        // fails at once instead of waiting.
        if (maximum <= streams) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        // With a limit of 8, 3 streams and 5 files make 8 and the open waits; with 4 files the sum
        // is 7 and it goes ahead.
        if (maximum <= _IzKdxSystemGetCurrentNumberKDXF() + streams) {
            // Ask for an idle file's handle and try again next frame.
            if (m_server) {
                m_server->CloseAnyFile();
            }
            return 0;
        }
        // Counted before the open and taken back if no handle comes. Once there is a handle,
        // _closeFile does the taking back, also on the error path below.
        _IzKdxSystemIncCurrentNumberKDXF();
        m_handle = _openNow(false);
        if (m_handle == nullptr) {
            _IzKdxSystemDecCurrentNumberKDXF();
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        m_frame.step = 3;
        [[fallthrough]];
    }
    // The open was started without waiting, so this step is repeated until the library reports the
    // file opened or failed.
    case 3:
        if (KDXF_IsOpened(m_handle)) {
            m_opened = 1;
            return 1;
        }
        if (KDXF_GetStat(m_handle) == KDXF_STAT_ERR) {
            _closeFile();
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        return 0;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzKdxFile::_execReadSizeLow() {
    switch (m_frame.step) {
    case 0:
        if (_partitionNotLoaded()) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        // -1 marks a size not read yet; a known size is answered without asking the library again.
        if (m_size != -1) {
            return 1;
        }
        [[fallthrough]];
    case 1: {
        if (m_handle == nullptr) {
            return _procError(IZ_FILE_ERROR_SIZE);
        }
        const int32_t sectors = KDXF_GetFsizeSct(m_handle);
        const int32_t bytes = KDXF_GetFsizeByte(m_handle);
        // Up to 1048575 sectors fit: times 2048 that is 2147481600, while one more would overflow
        // the signed m_size.
        if (sectors < 0 || bytes < 0 || sectors > INT32_MAX / int32_t(kSector)) {
            return _procError(IZ_FILE_ERROR_SIZE);
        }
        // m_size is the length in whole sectors, m_byteSize the exact one: 3 sectors give an
        // m_size of 6144 even if the file holds 5000 bytes.
        m_size = sectors * int32_t(kSector);
        m_byteSize = bytes;
        return 1;
    }
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzKdxFile::_execSeekLow() {
    switch (m_frame.step) {
    case 0:
        if (_partitionNotLoaded()) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        if (m_handle == nullptr) {
            return _procError(IZ_FILE_ERROR_SEEK);
        }
        if (m_frame.offset % kSector != 0) {
            IzPrint("IzKdxFile warning: seeking position is not on a sector boundary.");
        }
        if (KDXF_Seek(m_handle, int32_t(_sectors(m_frame.offset)), 0) < 0) {
            return _procError(IZ_FILE_ERROR_SEEK);
        }
        m_frame.step = 1;
        [[fallthrough]];
    case 1:
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

// For 5000 bytes, 2 sectors (4096 bytes) go straight to dest in phase 1 and the other 904 are left
// to _pollRead. For 1000 bytes there is no whole sector, so phase 2 starts at once. dest has to
// stay valid until _pollRead reports the end.
int IzKdxFile::_startRead(void* dest, uint32_t length) {
    m_readDest = static_cast<unsigned char*>(dest);
    m_readLength = length;
    const uint32_t whole = length / kSector;
    if (whole > 0) {
        m_readPhase = 1;
        return KDXF_ReadNw(m_handle, int32_t(whole), dest);
    }
    m_readPhase = 2;
    return KDXF_ReadNw(m_handle, 1, m_sector);
}

int32_t IzKdxFile::_pollRead() {
    const int32_t stat = KDXF_GetStat(m_handle);
    if (stat != KDXF_STAT_END) {
        return stat;
    }
    const uint32_t tail = m_readLength % kSector;
    // The whole sectors are in, but a tail is left: one more sector is read into m_sector and READ
    // is reported, so the caller keeps polling.
    if (m_readPhase == 1 && tail != 0) {
        m_readPhase = 2;
        if (KDXF_ReadNw(m_handle, 1, m_sector) < 0) {
            return KDXF_STAT_ERR;
        }
        return KDXF_STAT_READ;
    }
    if (m_readPhase == 2 && tail != 0) {
        // Only the tail is copied: for 5000 bytes, 904 bytes to offset 4096, leaving the memory
        // behind the request untouched.
        std::memcpy(m_readDest + (m_readLength - tail), m_sector, tail);
    }
    m_readPhase = 0;
    return KDXF_STAT_END;
}

unsigned IzKdxFile::_stepsRead(bool synch) {
    switch (m_frame.step) {
    case 0:
        if (_partitionNotLoaded()) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        m_lastStatus = KDXF_STAT_READ;
        if (m_frame.length % kSector != 0) {
            IzPrint("IzKdxFile warning: request read size is not sector aligned.");
        }
        // The length is tested before _startRead, which would otherwise read a sector for an empty
        // request. An empty read on an open file then counts as finished; without a handle the
        // status becomes -1.
        if (m_handle == nullptr || m_frame.length == 0 || _startRead(m_frame.buffer, m_frame.length) < 0) {
            m_lastStatus = m_handle ? KDXF_STAT_ERR : -1;
            if (m_handle && m_frame.length == 0) {
                m_lastStatus = KDXF_STAT_END;
                return 1;
            }
            return _procError(IZ_FILE_ERROR_READ);
        }
        m_frame.step = 1;
        [[fallthrough]];
    case 1: {
        const int32_t stat = _pollRead();
        m_lastStatus = _lastStatusOf(stat);
        if (stat < KDXF_STAT_STOP || stat > KDXF_STAT_END) {
            return _procError(IZ_FILE_ERROR_READ);
        }
        // The synchronous form drives the library itself and pauses a tick. The status was taken
        // before that, so an end reached in here is seen by the next call.
        if (synch) {
            KDXM_ExecMain();
            _IzKdxSystemWaitTick();
        }
        return stat == KDXF_STAT_READ ? 0 : 1;
    }
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzKdxFile::_execReadLow() { return _stepsRead(false); }

unsigned IzKdxFile::_execReadSynchLow() { return _stepsRead(true); }

// Reads piece by piece: step 0 takes a piece of FIFO room and starts its read, step 1 polls it and
// hands it over, then goes back to step 0 until nothing remains.
unsigned IzKdxFile::_execFIFOReadLow() {
    IzFileFIFOBlock* block = _fifoBlock();
    if (block == nullptr || block->fifo == nullptr) {
        return _procError(IZ_FILE_ERROR_ALLOC);
    }
    switch (m_frame.step) {
    case 0: {
        if (_partitionNotLoaded()) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        m_lastStatus = KDXF_STAT_READ;
        if (block->remaining == 0) {
            return 1;
        }
        // Such a limit would have every piece cut to zero sectors below, and the read would never
        // move on.
        if (block->limit != 0 && block->limit < kSector && block->remaining > block->limit) {
            IzErrorPrint("IzKdxFile: FIFO piece limit is below one sector.");
            return _procError(IZ_FILE_ERROR_READ);
        }
        unsigned piece = _fifoTakePiece();
        if (piece == 0) {
            return 0;
        }
        // Every read moves the file on by whole sectors, so only the last
        // piece may end inside a sector; a shorter one waits for more room.
        if (block->remaining != 0 && piece % kSector != 0) {
            // A piece of 5000 bytes with more to come is cut to 4096, and the 904 go back to
            // remaining. A piece of 1000 is cut to 0, so nothing is read and a later call tries
            // again.
            const unsigned whole = piece - piece % kSector;
            block->remaining += piece - whole;
            block->piece = whole;
            piece = whole;
            if (piece == 0) {
                return 0;
            }
        }
        if (m_handle == nullptr || _startRead(_fifoData(), piece) < 0) {
            m_lastStatus = KDXF_STAT_ERR;
            return _procError(IZ_FILE_ERROR_READ);
        }
        m_frame.step = 1;
        [[fallthrough]];
    }
    case 1: {
        const int32_t stat = _pollRead();
        switch (stat) {
        case KDXF_STAT_STOP:
            m_lastStatus = KDXF_STAT_STOP;
            return 1;
        case KDXF_STAT_READ:
            return 0;
        case KDXF_STAT_END:
            m_lastStatus = KDXF_STAT_END;
            if (!_fifoPutPiece()) {
                return _procError(IZ_FILE_ERROR_READ);
            }
            // Back to step 0 for the next piece; after the last one, the next call finds remaining
            // at 0 and returns 1.
            m_frame.step = 0;
            return 0;
        default:
            m_lastStatus = _lastStatusOf(stat);
            return _procError(IZ_FILE_ERROR_READ);
        }
    }
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzKdxFile::_execReadOpenSynchLow() {
    switch (m_frame.step) {
    case 0:
        if (_partitionNotLoaded()) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        if (m_handle) {
            return 1;
        }
        [[fallthrough]];
    case 1:
        // The waiting open gives a usable handle or null at once, so the count is raised only
        // after success and needs no undoing.
        m_handle = _openNow(true);
        if (m_handle == nullptr) {
            return _procError(IZ_FILE_ERROR_OPEN);
        }
        m_opened = 1;
        _IzKdxSystemIncCurrentNumberKDXF();
        KDXM_ExecMain();
        _IzKdxSystemWaitTick();
        return 1;
    default:
        return _procError(IZ_FILE_ERROR_STEP);
    }
}

unsigned IzKdxFile::_execReadSizeSynchLow() { return _execReadSizeLow(); }
unsigned IzKdxFile::_execSeekSynchLow() { return _execSeekLow(); }
// The write steps report done at once and write nothing.
unsigned IzKdxFile::_execWriteOpenLow() { return 1; }
unsigned IzKdxFile::_execWriteLow() { return 1; }
unsigned IzKdxFile::_execWriteOpenSynchLow() { return 1; }
unsigned IzKdxFile::_execWriteSynchLow() { return 1; }
