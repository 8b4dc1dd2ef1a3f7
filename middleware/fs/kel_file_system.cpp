/*
 * Brings the file system's layers up and down under one shared count, so nested Initialize and
 * Finalize pairs do the work once, and passes I/O interface and streaming buffer requests on to
 * the reader and streamer. Errors from teardown and the interface calls go to a per-thread
 * container, not to the caller.
 */
#include "middleware/fs/kel_file_system.h"

#include <atomic>

#include "middleware/fs/kelfs_loader.h"
#include "middleware/fs/kelfs_manager_kpk_common.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "middleware/fs/kelfs_reader_std.h"
#include "middleware/fs/kelfs_streamer.h"

thread_local KelError KelFs::ErrorContainer = 0;
int KelFs::m_InitializationCount = 0;

static const char kelfs_build[] = "\nKEL File System/VARENHOLT_JR Ver.1.16.17 Build:Aug  1 2008 15:15:26\n";
static std::atomic<const char*> kelfs_version{nullptr};

const char* kelFs_GetVersionInformation() { return kelfs_version.load(std::memory_order_relaxed); }

void KelFs::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    kelfs_version.store(kelfs_build, std::memory_order_relaxed);
    if (m_InitializationCount++ != 0)
        return;
    KelError e;
    KelFsManagerStandardCommon::Initialize(e);
    // A stage runs only if the one before it succeeded; the caller sees KEL_ERR_FAILURE, not the
    // stage's own code.
    if (e == KEL_ERR_NONE)
        KelFsManagerKpkCommon::Initialize(e);
    if (e == KEL_ERR_NONE)
        KelFsLoaderCommon::Initialize(e);
    if (e != KEL_ERR_NONE)
        err = KEL_ERR_FAILURE;
}

void KelFs::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount-- != 1)
        return;
    // Reverse of the order in Initialize.
    KelFsLoaderCommon::Finalize(ErrorContainer);
    KelFsManagerKpkCommon::Finalize(ErrorContainer);
    KelFsManagerStandardCommon::Finalize(ErrorContainer);
}

void KelFs::SetIoInterface(KelFsIo* io, KelError& err)
{
    KelFsReaderStandard::SetDefaultIoInterface(io, ErrorContainer);
    err = KEL_ERR_NONE;
}

KelFsIo* KelFs::GetIoInterface(KelError& err)
{
    KelFsIo* io = KelFsReaderStandard::GetDefaultIoInterface(ErrorContainer);
    err = KEL_ERR_NONE;
    return io;
}

int KelFs::CalcStreamingBlockSize(unsigned int size)
{
    // Doubles from 32 KiB while 256 blocks still fit in size, at most five times (1 MiB):
    // 20,000,000 bytes passes 8,388,608 and 16,777,216, giving 131072.
    unsigned long long block = 32768;
    for (int i = 0; i < 5 && block * 256 <= size; i++)
        block *= 2;
    return (int)block;
}

int KelFs::AllocateStreamingBuffer(_kelheap_struct* heap, unsigned int size, KelError& err)
{
    // Summed in 64 bits so a size near 4 GiB cannot wrap; totals beyond int range fail without
    // reaching the streamer.
    unsigned long long total = (unsigned long long)size + 1024;
    int made = total <= 0x7FFFFFFF ? KelFsStreamer::Initialize(heap, (int)total, CalcStreamingBlockSize(size)) : 0;
    err = made ? KEL_ERR_NONE : KEL_ERR_FAILURE;
    return made;
}

void KelFs::ReleaseStreamingBuffer(KelError& err)
{
    err = KEL_ERR_NONE;
    KelFsStreamer::Finalize();
}
