/*
 * Serves host files through stdio streams, which callers hold as opaque handles. Open turns a mode
 * and access pair into an fopen mode string, and first probes the path where that string alone
 * would accept or destroy the wrong file. Read and Write take an explicit offset and seek before
 * the transfer, so callers never depend on where the stream was left. A null handle is reported
 * and answered with 0 or -1.
 */
#include "middleware/fs/kelfs_io.h"

#include <cstdio>
#include <cstring>

#include "middleware/base/kel_error.h"

// The constexpr constructor lets this object be initialized before dynamic initializers run, so
// they can already use the device.
KelFsIoAnsi KelFsIoAnsiInterface::DefaultIoObject;

KelFsIo* KelFsIoInterface::GetDefaultInterface() { return &KelFsIoAnsiInterface::DefaultIoObject; }

int KelFsIoAnsi::GetDeviceInfo(const char*, DeviceInfo* info)
{
    if (info == nullptr)
        return 0;
    memset(info, 0, sizeof(*info));
    info->queueNumber = 0;
    info->readable = 1;
    info->capability10 = 1;
    info->capability11 = 1;
    // A unit and alignments of 1 put no rounding on the sizes, positions and addresses of reads.
    info->minReadSize = 1;
    info->capability13 = 1;
    info->seekAlignment = 1;
    info->bufferAlignment = 1;
    info->capability16 = 1;
    return 1;
}

// The stdio mode of a file mode and access, or null when the pair is refused.
static const char* _kelFsIoAnsiModeString(KelFs::FileMode mode, KelFs::FileAccess access)
{
    // CREATE_NEW and TRUNCATE share the string of CREATE; what sets them apart is the probing in
    // Open. Read access is refused for these three because "w+b" empties the file.
    switch (mode) {
    case KelFs::FILE_MODE_APPEND:
        return access == KelFs::FILE_ACCESS_WRITE ? "ab" : nullptr;
    case KelFs::FILE_MODE_CREATE:
    case KelFs::FILE_MODE_CREATE_NEW:
    case KelFs::FILE_MODE_TRUNCATE:
        return access == KelFs::FILE_ACCESS_READ ? nullptr : "w+b";
    case KelFs::FILE_MODE_OPEN_EXISTING:
    case KelFs::FILE_MODE_OPEN:
        return access == KelFs::FILE_ACCESS_READ ? "rb" : "r+b";
    default:
        return nullptr;
    }
}

void* KelFsIoAnsi::Open(_kelheap_struct*, const char* path, KelFs::FileMode mode, KelFs::FileAccess access)
{
    if (path == nullptr)
        return nullptr;
    const char* how = _kelFsIoAnsiModeString(mode, access);
    if (how == nullptr)
        return nullptr;
    // "w+b" would silently empty a file that exists, so a successful probe has to end the call
    // before the real open.
    if (mode == KelFs::FILE_MODE_CREATE_NEW) {
        FILE* probe = fopen64(path, "rb");
        if (probe != nullptr) {
            fclose(probe);
            kelErr_Notify1(0, "E2007012513B:Already exist: %s.", (intptr_t)path);
            return nullptr;
        }
    }
    // For TRUNCATE the probe keeps "w+b" from creating a missing file. For OPEN_EXISTING it adds
    // the report, which plain OPEN does without.
    if (mode == KelFs::FILE_MODE_OPEN_EXISTING || mode == KelFs::FILE_MODE_TRUNCATE) {
        FILE* probe = fopen64(path, "rb");
        if (probe == nullptr) {
            kelErr_Notify1(0, "E2007012514B:Failed to open file: %s.", (intptr_t)path);
            return nullptr;
        }
        fclose(probe);
    }
    return fopen64(path, how);
}

int KelFsIoAnsi::Close(_kelheap_struct*, void* handle)
{
    if (handle == nullptr) {
        kelErr_Notify(0, "E2007011911:Null pointer is passed.");
        return 0;
    }
    fclose(static_cast<FILE*>(handle));
    return 1;
}

long long KelFsIoAnsi::GetFileSize(void* handle)
{
    if (handle == nullptr) {
        kelErr_Notify(0, "E2007011912:Null pointer is passed.");
        return -1;
    }
    FILE* f = static_cast<FILE*>(handle);
    // The size is found by moving to the end, so the old position is saved here and restored
    // below; failing to restore it also gives -1.
    off64_t was = ftello64(f);
    if (was < 0 || fseeko64(f, 0, SEEK_END) != 0)
        return -1;
    off64_t size = ftello64(f);
    if (size < 0 || fseeko64(f, was, SEEK_SET) != 0)
        return -1;
    return size;
}

// Positions the stream for a transfer; false when the offset or size cannot
// be served (negative, no buffer, or larger than one call can move).
static bool _kelFsIoAnsiSeek(FILE* f, long long offset, const void* buffer, long long size)
{
    // The last test matters where size_t has 32 bits: 5000000000 exceeds 4294967295 and would be
    // cut short by the cast.
    if (offset < 0 || size < 0 || (buffer == nullptr && size > 0) || (unsigned long long)size > (unsigned long long)SIZE_MAX)
        return false;
    return fseeko64(f, offset, SEEK_SET) == 0;
}

long long KelFsIoAnsi::Read(void* handle, long long offset, void* buffer, long long size)
{
    if (handle == nullptr) {
        kelErr_Notify(0, "E2007011913:Null pointer is passed.");
        return -1;
    }
    FILE* f = static_cast<FILE*>(handle);
    if (!_kelFsIoAnsiSeek(f, offset, buffer, size))
        return -1;
    size_t got = fread(buffer, 1, (size_t)size, f);
    // A short count alone is no failure: 50 bytes asked at offset 90 of a 100-byte file give 10.
    // Only the stream's error mark gives -1, and it is cleared so that later calls start without
    // it.
    if (ferror(f)) {
        clearerr(f);
        return -1;
    }
    clearerr(f);
    return (long long)got;
}

// The bytes may stay in the stdio buffer until Flush or Close. On a stream opened with "ab" they
// go to the end of the file whatever the offset.
long long KelFsIoAnsi::Write(void* handle, long long offset, void* buffer, long long size)
{
    if (handle == nullptr) {
        kelErr_Notify(0, "E2007011914:Null pointer is passed.");
        return -1;
    }
    FILE* f = static_cast<FILE*>(handle);
    if (!_kelFsIoAnsiSeek(f, offset, buffer, size))
        return -1;
    size_t put = fwrite(buffer, 1, (size_t)size, f);
    if (ferror(f)) {
        clearerr(f);
        return -1;
    }
    return (long long)put;
}

int KelFsIoAnsi::Flush(void* handle)
{
    if (handle == nullptr) {
        kelErr_Notify(0, "E2007011915:Null pointer is passed.");
        return 0;
    }
    fflush(static_cast<FILE*>(handle));
    return 1;
}

int KelFsIoAnsi::Resize(void*, long long)
{
    kelErr_Notify(0, "E2006082950:Not implemented.");
    return 0;
}
