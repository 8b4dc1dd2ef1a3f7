// Names shared by the KEL File System's managers, readers and loaders: file
// modes and access, seek origins, request priorities and statuses.
#pragma once
#include "middleware/base/kel_error.h"

struct _kelheap_struct;
class KelFsIo;

class KelFs {
public:
    // How a file is opened (see KelFsIoAnsi::Open for the stdio forms).
    enum FileMode {
        FILE_MODE_APPEND = 0,
        FILE_MODE_CREATE = 1,      // create or overwrite
        FILE_MODE_CREATE_NEW = 2,  // refused when the file exists
        FILE_MODE_OPEN_EXISTING = 3,
        FILE_MODE_OPEN = 4,
        FILE_MODE_TRUNCATE = 5,  // refused when the file is missing
    };
    enum FileAccess { FILE_ACCESS_READ = 0, FILE_ACCESS_WRITE = 1, FILE_ACCESS_READ_WRITE = 2 };
    // Seek origins: the start of the range, the position, the end of the file.
    enum SeekOrigin { SEEK_ORIGIN_BEGIN = 0, SEEK_ORIGIN_CURRENT = 1, SEEK_ORIGIN_END = 2 };

    // Queue priority of a request: 15 is served first.
    typedef int Priority;
    enum { PRIORITY_LOWEST = 0, PRIORITY_DEFAULT = 8, PRIORITY_HIGHEST = 15 };

    // Status of an open, read or close request.
    enum Status { STATUS_NONE = 0, STATUS_BUSY = 1, STATUS_COMPLETE = 2, STATUS_CANCELLED = 3, STATUS_ERROR = 4 };

    // Counted start and stop of the file-system classes: the standard
    // manager (with the standard reader and the I/O queue worker), the KPK
    // manager (with the decompression worker) and the loader, stopped in the
    // reverse order. A failed start stays counted; err -1 tells of it.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    static int GetInitializationCount() { return m_InitializationCount; }
    // The process-wide I/O interface of standard readers; null selects the
    // built-in stdio one again, and the getter never returns null.
    static void SetIoInterface(KelFsIo* io, KelError& err);
    static KelFsIo* GetIoInterface(KelError& err);

    // Creates the streamers' block pool on heap (once; later calls count):
    // size + 1024 bytes in blocks of CalcStreamingBlockSize(size). 1, or 0
    // with error -1 when the pool cannot be made.
    static int AllocateStreamingBuffer(_kelheap_struct* heap, unsigned int size, KelError& err);
    static void ReleaseStreamingBuffer(KelError& err);
    // 32 KiB, doubled (at most five times) while 256 blocks fit into size.
    static int CalcStreamingBlockSize(unsigned int size);

    // Error sink of internal calls whose result nobody looks at.
    static thread_local KelError ErrorContainer;

private:
    static int m_InitializationCount;
};

// The version text recorded by the last KelFs::Initialize (null before).
const char* kelFs_GetVersionInformation();
