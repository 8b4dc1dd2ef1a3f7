// The device interface through which standard readers open, size, read and
// close files, and its stdio implementation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/base/kel_heap.h"
#include "middleware/fs/kel_file_system.h"

class KelFsIo {
public:
    // What a device asks of its readers (17 words).
    struct DeviceInfo {
        int32_t reserved[8];
        int32_t queueNumber;     // the I/O queue serving the device (only 0 exists)
        int32_t readable;        // readers refuse to read when 0
        int32_t capability10;
        int32_t capability11;
        int32_t minReadSize;     // reads are requested in whole multiples of it
        int32_t capability13;
        int32_t seekAlignment;   // read positions are multiples of it
        int32_t bufferAlignment; // destination addresses are multiples of it
        int32_t capability16;
    };

    // Non-zero when the path belongs to a known device; info is then filled.
    virtual int GetDeviceInfo(const char* path, DeviceInfo* info) = 0;
    // An opaque handle, null on failure.
    virtual void* Open(_kelheap_struct* heap, const char* path, KelFs::FileMode mode, KelFs::FileAccess access) = 0;
    // 1 closed, 0 failed.
    virtual int Close(_kelheap_struct* heap, void* handle) = 0;
    // -1 on failure.
    virtual long long GetFileSize(void* handle) = 0;
    // Bytes transferred, -1 on failure; reading at or past the end gives 0.
    virtual long long Read(void* handle, long long offset, void* buffer, long long size) = 0;
    virtual long long Write(void* handle, long long offset, void* buffer, long long size) = 0;
    virtual int Flush(void* handle) = 0;
    virtual int Resize(void* handle, long long size) = 0;
    virtual ~KelFsIo() {}
};

static_assert(sizeof(KelFsIo::DeviceInfo) == 68, "device description is 17 words");
static_assert(offsetof(KelFsIo::DeviceInfo, queueNumber) == 32, "queue number is word 8");
static_assert(offsetof(KelFsIo::DeviceInfo, minReadSize) == 48, "minimum readable size is word 12");
static_assert(offsetof(KelFsIo::DeviceInfo, bufferAlignment) == 60, "buffer alignment is word 15");

// Host files through stdio. Offsets and sizes are 64-bit; a transfer larger
// than the address space is refused.
class KelFsIoAnsi : public KelFsIo {
public:
    constexpr KelFsIoAnsi() = default;
    int GetDeviceInfo(const char* path, DeviceInfo* info) override;
    void* Open(_kelheap_struct* heap, const char* path, KelFs::FileMode mode, KelFs::FileAccess access) override;
    int Close(_kelheap_struct* heap, void* handle) override;
    long long GetFileSize(void* handle) override;
    long long Read(void* handle, long long offset, void* buffer, long long size) override;
    long long Write(void* handle, long long offset, void* buffer, long long size) override;
    int Flush(void* handle) override;
    int Resize(void* handle, long long size) override;
};

class KelFsIoAnsiInterface {
public:
    // The process's one stdio device.
    static KelFsIoAnsi DefaultIoObject;
};

class KelFsIoInterface {
public:
    // The built-in stdio device; never null.
    static KelFsIo* GetDefaultInterface();
};
