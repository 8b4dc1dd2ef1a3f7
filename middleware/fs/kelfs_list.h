// Intrusive lists of the newer middleware: the links every listed object
// carries, and the locked list that keeps the file system's registries.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_lock.h"

// Previous and next links inside a listed object; both null while unlisted.
struct KelListItem {
    KelListItem* prev = nullptr;
    KelListItem* next = nullptr;
};

// A list placed in caller memory (at least KELFS_LIST_BUFFER_SIZE bytes); it
// allocates nothing. Every operation takes the list's own lock.
class KelFsList : public KelAllocator {
public:
    static KelFsList* Create(void* buffer, int size, KelError& err);
    // Ends the lock; the buffer stays the caller's.
    void Destroy(KelError& err);
    // Appends at the end; an item that is already linked is refused.
    void AddToList(KelListItem* item, KelError& err);
    // Unlinks the item and clears its links; an unlinked item is left alone.
    void RemoveFromList(KelListItem* item, KelError& err);
    KelListItem* GetFirstItem(KelError& err);

private:
    KelFsList(void* buffer, int size);

    KelListItem* first_;
    KelListItem* last_;
    void* buffer_;
    int size_;
    KelFsLock lock_;
    unsigned char csWork_[64];
};

enum { KELFS_LIST_BUFFER_SIZE = 96 };
static_assert(sizeof(KelFsList) + 4 <= KELFS_LIST_BUFFER_SIZE, "a list fits its 96-byte area at any 4-byte address");
