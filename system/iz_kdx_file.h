// The file object that reads through the KDX file system, by host name or as
// an entry of a loaded AFS partition; reads are made in whole 2048-byte
// sectors.
#pragma once

#include <cstdint>

#include "middleware/kdx/kdx_fs.h"
#include "system/iz_filebase.h"

class IzAfsManager;

class IzKdxFile : public IzFileBase {
public:
    // A file opened by its composed host name; extra is ignored.
    IzKdxFile(const char* devicePath, const char* name, void* extra);
    // Entry index of the manager's partition.
    IzKdxFile(IzAfsManager* manager, int index);
    ~IzKdxFile() override;

    unsigned _closeFile() override;

    int32_t GetLastReadStatus() const { return m_lastStatus; }
    bool HasHandle() const { return m_handle != nullptr; }

protected:
    unsigned _execReadOpenLow() override;
    unsigned _execWriteOpenLow() override;
    unsigned _execReadSizeLow() override;
    unsigned _execReadLow() override;
    unsigned _execWriteLow() override;
    unsigned _execFIFOReadLow() override;
    unsigned _execSeekLow() override;
    unsigned _execReadOpenSynchLow() override;
    unsigned _execWriteOpenSynchLow() override;
    unsigned _execReadSizeSynchLow() override;
    unsigned _execReadSynchLow() override;
    unsigned _execWriteSynchLow() override;
    unsigned _execSeekSynchLow() override;

private:
    // True when the file is an entry of a partition not loaded yet.
    bool _partitionNotLoaded() const;
    KDXF_HANDLE _openNow(bool wait);
    // A read of length bytes into dest: the whole sectors straight into dest,
    // a partial last sector through the sector buffer so that nothing past
    // length is written. Negative when the read does not start.
    int _startRead(void* dest, uint32_t length);
    // The KDX status of the read started by _startRead, 3 once all of it is in.
    int32_t _pollRead();
    unsigned _stepsRead(bool synch);

    int32_t m_lastStatus;
    KDXF_HANDLE m_handle;
    IzAfsManager* m_manager;
    int32_t m_partitionId;
    int32_t m_entryIndex;
    void* m_directory;
    unsigned char* m_readDest;
    uint32_t m_readLength;
    uint32_t m_readPhase;  // 1 whole sectors, 2 the partial last sector
    unsigned char m_sector[KDXF_SCT_LEN];
};
