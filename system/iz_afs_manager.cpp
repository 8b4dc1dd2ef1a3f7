/*
 * Loads one AFS partition's file table through the KDX middleware and follows the load in a set of
 * status bits. The constructor obtains the buffer and host file name and registers the manager;
 * Load then starts the work and _Execute polls it, while LoadSynch does both and blocks. LOADING
 * is set while a load runs, and LOADED once it has ended, with ERROR beside it if it failed.
 */
#include "system/iz_afs_manager.h"

#include <cstring>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kdxm.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_system.h"

namespace {

// Null is copied as an empty string. The copy comes from the Iz heap, and the destructor frees it.
char* _copyText(const char* text) {
    const size_t length = std::strlen(text ? text : "");
    char* copy = static_cast<char*>(IzHeapAlloc(unsigned(length + 1), 0));
    if (copy) {
        std::memcpy(copy, text ? text : "", length + 1);
    }
    return copy;
}

}  // namespace

IzAfsManager::IzAfsManager(const char* devicePath, const char* name, IzAfsParameter* parameter)
    : m_zero(0), m_devicePath(nullptr), m_name(nullptr), m_hostName(nullptr), m_numFiles(0), m_partitionId(-1),
      m_ownBuffer(0), m_partitionInfo(nullptr), m_id(0) {
    SetTypeTag(IZ_TYPE_TAG_BASE);
    IzKdxSystemServer* kdxServer = _IzKdxSystemGetServer();
    if (parameter == nullptr || kdxServer == nullptr) {
        m_status = IZ_AFS_STATUS_ERROR;
        return;
    }
    m_status = 0;
    m_partitionId = parameter->partitionId;
    m_numFiles = parameter->numFiles;
    if (parameter->partitionInfo) {
        m_partitionInfo = parameter->partitionInfo;
        // Despite its name, 1 marks a buffer that belongs to the caller: the destructor frees the
        // buffer only when this is 0.
        m_ownBuffer = 1;
    } else if (m_numFiles >= 0 && m_numFiles <= KDXF_PT_MAX_FILES) {
        // Two bytes per file plus a fixed part, cut down to a multiple of 4: a sum of 303 gives
        // 300. A file count out of range allocates nothing and ends in the error below.
        m_partitionInfo = IzHeapAlloc(unsigned(2 * m_numFiles + KDXF_PT_LONG_TBL) & ~3u, 0);
    }
    if (m_partitionInfo == nullptr) {
        IzErrorPrint("[KDX] AFS partition buffer cannot be allocated. ( id = %d )", int(m_partitionId));
        m_status = IZ_AFS_STATUS_ERROR;
        return;
    }
    IzFileServer* server = IzFileServerGetCurrent();
    if (server == nullptr) {
        IzErrorPrint("File server does not exist.");
        m_status |= IZ_AFS_STATUS_ERROR;
        return;
    }
    if (server->SetFilename(&m_hostName, devicePath, name) == -1) {
        m_status |= IZ_AFS_STATUS_ERROR;
        return;
    }
    m_devicePath = _copyText(devicePath);
    m_name = _copyText(name);
    // Registration comes last, so a manager whose set-up stopped early is not entered and keeps id
    // 0.
    m_id = kdxServer->EntryManager(this);
}

IzAfsManager::~IzAfsManager() {
    if (m_partitionInfo && !m_ownBuffer) {
        IzHeapFree(m_partitionInfo, 0);
    }
    for (char* text : {m_devicePath, m_name, m_hostName}) {
        if (text) {
            IzHeapFree(text, 0);
        }
    }
    if (IzKdxSystemServer* server = _IzKdxSystemGetServer()) {
        server->DeleteManager(m_id);
    }
}

void IzAfsManager::_startLoad() {
    m_status |= IZ_AFS_STATUS_LOADING;
    m_status &= ~IZ_AFS_STATUS_ERROR;
    // A manager that could not be set up, or a load that does not start,
    // fails at once instead of polling a partition that never loads.
    if (m_hostName == nullptr || m_partitionInfo == nullptr ||
        KDXF_LoadPartitionNw(m_partitionId, m_hostName, nullptr, static_cast<KDXF_PTINFO*>(m_partitionInfo)) < 0) {
        IzErrorPrint("[KDX] AFS partition loading is failed. ( id = %d )", int(m_partitionId));
        m_status &= ~IZ_AFS_STATUS_LOADING;
        // LOADED is set on failure too, so it means finished, not successful, and a later Load
        // returns without trying again.
        m_status |= IZ_AFS_STATUS_ERROR | IZ_AFS_STATUS_LOADED;
    }
}

void IzAfsManager::Load() {
    if (m_status & IZ_AFS_STATUS_LOADED) {
        return;
    }
    _startLoad();
}

void IzAfsManager::_poll() {
    const int32_t state = KDXF_GetPtStat(m_partitionId);
    if (state == KDXF_PT_FAILED) {
        IzErrorPrint("[KDX] AFS partition loading is failed. ( id = %d )", int(m_partitionId));
        m_status &= ~IZ_AFS_STATUS_LOADING;
        m_status |= IZ_AFS_STATUS_ERROR | IZ_AFS_STATUS_LOADED;
    } else if (state != KDXF_PT_LOADING) {
        // Any state other than failed or still loading counts as complete.
        IzLogPrint("[KDX] AFS partition loading is completed. ( id = %d )", int(m_partitionId));
        m_status &= ~IZ_AFS_STATUS_LOADING;
        m_status |= IZ_AFS_STATUS_LOADED;
    }
}

void IzAfsManager::_Execute() {
    if (m_status & IZ_AFS_STATUS_LOADING) {
        _poll();
    }
}

int IzAfsManager::LoadSynch() {
    if (m_status & IZ_AFS_STATUS_LOADED) {
        return 1;
    }
    _startLoad();
    while (m_status & IZ_AFS_STATUS_LOADING) {
        _poll();
        // Checked again so that the poll that ends the load returns at once. Otherwise the loop
        // runs the middleware itself and waits a tick, as the caller is blocked here.
        if (m_status & IZ_AFS_STATUS_LOADING) {
            KDXM_ExecMain();
            _IzKdxSystemWaitTick();
        }
    }
    return (m_status & IZ_AFS_STATUS_ERROR) ? 0 : 1;
}

// 1 says only that no load is running, which also holds before Load and after a failure.
int IzAfsManager::CheckLoad() const { return (m_status & IZ_AFS_STATUS_LOADING) ? 0 : 1; }
