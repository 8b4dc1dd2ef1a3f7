// One AFS archive partition (an archive file with a table of entries) loaded
// by the KDX file system; the KDX system's per-frame step polls its load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/iz_base.h"

struct IzAfsParameter {
    int32_t partitionId;
    int32_t numFiles;
    void* partitionInfo;  // the caller's buffer, or null
};

static_assert(sizeof(IzAfsParameter) == 12, "three 32-bit fields");
static_assert(offsetof(IzAfsParameter, numFiles) == 4 && offsetof(IzAfsParameter, partitionInfo) == 8,
              "field order of the AFS parameter");

enum : uint32_t {
    IZ_AFS_STATUS_LOADING = 1u << 31,
    IZ_AFS_STATUS_ERROR = 1u << 30,
    IZ_AFS_STATUS_LOADED = 1u << 29,  // also set after a failed load
};

class IzAfsManager : public IzBase {
public:
    IzAfsManager(const char* devicePath, const char* name, IzAfsParameter* parameter);
    ~IzAfsManager() override;

    // Starts a non-waiting load; nothing once loaded (or failed).
    void Load();
    // Loads and waits: 1 loaded, 0 failed.
    int LoadSynch();
    // 1 when no load is running.
    int CheckLoad() const;
    // Polls a running load.
    void _Execute();

    int32_t GetPartitionId() const { return m_partitionId; }
    const char* GetDevicePath() const { return m_devicePath; }
    const char* GetName() const { return m_name; }
    const char* GetHostName() const { return m_hostName; }

private:
    void _startLoad();
    void _poll();

    uint32_t m_zero;
    char* m_devicePath;
    char* m_name;
    char* m_hostName;
    int32_t m_numFiles;
    int32_t m_partitionId;
    uint32_t m_ownBuffer;  // 1 when the partition buffer is the caller's
    void* m_partitionInfo;
    unsigned m_id;
};
