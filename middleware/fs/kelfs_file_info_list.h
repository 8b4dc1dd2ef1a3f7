// The process-wide list of files opened by standard readers, through which
// readers opening the same full path with the same mode and access share one
// device handle.
#pragma once
#include "middleware/base/kel_error.h"
#include "middleware/fs/kel_file_system.h"
#include "middleware/fs/kelfs_io.h"

class KelFsFileInfoList {
public:
    // One reader's open file; the path is the reader's own buffer.
    struct ListItem {
        ListItem* prev = nullptr;
        ListItem* next = nullptr;
        const char* path = nullptr;
        KelFs::FileMode mode = KelFs::FILE_MODE_OPEN_EXISTING;
        KelFs::FileAccess access = KelFs::FILE_ACCESS_READ;
        void* handle = nullptr;
        long long size = 0;
        KelFsIo* io = nullptr;  // the device of the handle; sharing needs the same one
    };

    // Counted start and stop of the list's lock.
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);

    // 1 and the newest matching entry's handle and size; else 0, null and -1.
    static int GetFileInfo(const char* fullPath, KelFs::FileMode mode, KelFs::FileAccess access, void** handle,
                           long long* size, KelError& err);
    // The entry becomes the first.
    static void AddToList(ListItem* item, KelError& err);
    static void RemoveFromList(ListItem* item, KelError& err);
    // 1 when any listed entry holds handle.
    static int IsShared(void* handle, KelError& err);

    // In one step under the lock: when an entry matches item's path, mode,
    // access and device, item takes its handle and size, is listed, and 1 is returned.
    static int ShareFileInfo(ListItem* item, KelError& err);
    // In one step under the lock: unlists item and tells whether another entry
    // still holds its handle.
    static int RemoveAndCheckShared(ListItem* item, KelError& err);

private:
    static bool _matches(const ListItem* it, const char* fullPath, KelFs::FileMode mode, KelFs::FileAccess access);
    static ListItem* _find(const char* fullPath, KelFs::FileMode mode, KelFs::FileAccess access);
    static void _add(ListItem* item);
    static void _remove(ListItem* item);
    static int _holds(void* handle);
};
