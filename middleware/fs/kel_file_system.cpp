#include "middleware/fs/kel_file_system.h"

#include "middleware/fs/kelfs_streamer.h"

thread_local KelError KelFs::ErrorContainer = 0;

int KelFs::CalcStreamingBlockSize(unsigned int size)
{
    unsigned long long block = 32768;
    for (int i = 0; i < 5 && block * 256 <= size; i++)
        block *= 2;
    return (int)block;
}

int KelFs::AllocateStreamingBuffer(_kelheap_struct* heap, unsigned int size, KelError& err)
{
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
