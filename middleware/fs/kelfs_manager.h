// A file-system manager: the factory of readers for one kind of storage.
#pragma once
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_reader.h"

class KelFsManager : public KelAllocator {
public:
    virtual KelFsReader* CreateReader(KelError& err) = 0;
    virtual void Destroy(KelError& err) = 0;
    // The file's size, -1 when it cannot be found or opened.
    virtual long long GetFileSize(const char* path, KelError& err) = 0;
    virtual ~KelFsManager() {}
};
