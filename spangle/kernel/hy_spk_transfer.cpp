/*
 * Implements two registries as doubly linked lists whose nodes come from the kit heap: one plain
 * list keyed by number, and one pair of 20-chain hash tables keyed by number and by name.
 * Attaching looks the key up first, so a key occurs once in its table, and appends at the tail;
 * detaching relinks the neighbours and frees the node. The free functions at the end forward to
 * one instance of each registry, which the init functions create and the exit functions delete.
 * Exit has to run while the kit heap still exists, because the destructors return their nodes to
 * it.
 */
#include "spangle/kernel/hy_spk_transfer.h"

#include <cstring>

namespace {

_spkBufferManager* _gpBufferManager = nullptr;
_spkDataTransfer* _gpDataTransfer = nullptr;

}  // namespace

_spkBufferManager::_spkBufferManager() : head(nullptr), count(0) { SetTag("SBMB"); }

// Frees the nodes only; the data they point to stays with whoever attached it.
_spkBufferManager::~_spkBufferManager() {
    while (head) {
        _t_spkBufferManagerList* next = head->next;
        _pHeap->Free(head, 0);
        head = next;
    }
    count = 0;
}

// Makes an unlinked node; _attachData sets its links and raises the count.
_t_spkBufferManagerList* _spkBufferManager::_makeBMMember(const void* data, int number, unsigned value) {
    if (_pHeap == nullptr) {
        return nullptr;
    }
    auto* entry = static_cast<_t_spkBufferManagerList*>(_pHeap->Alloc(sizeof(_t_spkBufferManagerList), 0));
    if (entry) {
        *entry = _t_spkBufferManagerList{nullptr, nullptr, data, number, value};
    }
    return entry;
}

_t_spkBufferManagerList* _spkBufferManager::_find(int number) {
    for (_t_spkBufferManagerList* e = head; e; e = e->next) {
        if (e->number == number) {
            return e;
        }
    }
    return nullptr;
}

int _spkBufferManager::_attachData(const void* data, int number, unsigned value) {
    // Refusing a listed number keeps the first data in place; replacing it takes a detach and then
    // an attach.
    if (data == nullptr || _find(number) != nullptr) {
        return 0;
    }
    _t_spkBufferManagerList* entry = _makeBMMember(data, number, value);
    if (entry == nullptr) {
        return 0;
    }
    // tail ends at the null link to fill, which is head itself for an empty list, so the first
    // entry needs no special case.
    _t_spkBufferManagerList** tail = &head;
    _t_spkBufferManagerList* last = nullptr;
    while (*tail) {
        last = *tail;
        tail = &(*tail)->next;
    }
    entry->prev = last;
    *tail = entry;
    count++;
    return 1;
}

const void* _spkBufferManager::_getData(int number, unsigned* value) {
    _t_spkBufferManagerList* e = _find(number);
    if (e == nullptr) {
        return nullptr;
    }
    // Written on a hit only; after a miss the caller's variable keeps its old content.
    if (value) {
        *value = e->value;
    }
    return e->data;
}

int _spkBufferManager::_detachData(int number) {
    _t_spkBufferManagerList* e = _find(number);
    if (e == nullptr) {
        return 0;
    }
    // An entry without a predecessor is the first one, so head has to move on to its successor.
    if (e->prev) {
        e->prev->next = e->next;
    } else {
        head = e->next;
    }
    if (e->next) {
        e->next->prev = e->prev;
    }
    _pHeap->Free(e, 0);
    count--;
    return 1;
}

_spkDataTransfer::_spkDataTransfer() : byNumber{}, byName{}, count(0) { SetTag("SDTB"); }

_spkDataTransfer::~_spkDataTransfer() {
    for (int i = 0; i < kChains; i++) {
        _releaseTransferList(byNumber[i]);
        _releaseTransferList(byName[i]);
        byNumber[i] = nullptr;
        byName[i] = nullptr;
    }
    count = 0;
}

// Reads next before the free, since the node may not be touched afterwards. The caller resets the
// chain head.
void _spkDataTransfer::_releaseTransferList(_t_spkDataTransferList* list) {
    while (list) {
        _t_spkDataTransferList* next = list->next;
        _pHeap->Free(list, 0);
        list = next;
    }
}

// The remainder takes the sign of the number: 45 gives chain 5, while -3 gives -3 and becomes
// chain 17.
int _spkDataTransfer::_numberChain(int number) {
    const int r = number % kChains;
    return r < 0 ? r + kChains : r;
}

// The cast gives the same chain whether plain char is signed or not: byte 0xE0 is -32, the
// remainder is -12 and the chain 8. An empty name reads its terminator and takes chain 0. Names
// that start alike share a chain, so a common prefix makes lookups linear.
int _spkDataTransfer::_nameChain(const char* name) {
    const int r = int(static_cast<signed char>(name[0])) % kChains;
    return r < 0 ? r + kChains : r;
}

_t_spkDataTransferList* _spkDataTransfer::_makeTransferMember(const void* data, int number, const char* name,
                                                              unsigned size, unsigned value) {
    if (_pHeap == nullptr) {
        return nullptr;
    }
    auto* entry = static_cast<_t_spkDataTransferList*>(_pHeap->Alloc(sizeof(_t_spkDataTransferList), 0));
    if (entry) {
        *entry = _t_spkDataTransferList{nullptr, nullptr, data, number, name, 0, size, value};
    }
    return entry;
}

_t_spkDataTransferList* _spkDataTransfer::_findNumber(int number) {
    for (_t_spkDataTransferList* e = byNumber[_numberChain(number)]; e; e = e->next) {
        if (e->number == number) {
            return e;
        }
    }
    return nullptr;
}

// Compares the text through the pointer stored at attach, so the caller's string must stay valid
// and unchanged while the entry is listed. The name must not be null.
_t_spkDataTransferList* _spkDataTransfer::_findName(const char* name) {
    for (_t_spkDataTransferList* e = byName[_nameChain(name)]; e; e = e->next) {
        if (std::strcmp(e->name, name) == 0) {
            return e;
        }
    }
    return nullptr;
}

void _spkDataTransfer::_append(_t_spkDataTransferList** chain, _t_spkDataTransferList* entry) {
    _t_spkDataTransferList* last = nullptr;
    while (*chain) {
        last = *chain;
        chain = &(*chain)->next;
    }
    entry->prev = last;
    *chain = entry;
    // One count covers both tables.
    count++;
}

// The chain must be the one that holds the entry: when the entry is first, the head passed here is
// overwritten. Callers get it by hashing the key again.
void _spkDataTransfer::_unlink(_t_spkDataTransferList** chain, _t_spkDataTransferList* entry) {
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        *chain = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    }
    _pHeap->Free(entry, 0);
    count--;
}

int _spkDataTransfer::_attachData(const void* data, const char* name, unsigned size, unsigned value) {
    // The null test has to come before _findName, which reads the first character.
    if (data == nullptr || name == nullptr || _findName(name) != nullptr) {
        return 0;
    }
    _t_spkDataTransferList* entry = _makeTransferMember(data, 0, name, size, value);
    if (entry == nullptr) {
        return 0;
    }
    _append(&byName[_nameChain(name)], entry);
    return 1;
}

int _spkDataTransfer::_attachData(const void* data, int number, unsigned size, unsigned value) {
    if (data == nullptr || _findNumber(number) != nullptr) {
        return 0;
    }
    // A numbered entry has a null name, which would break the strcmp in _findName; it must go into
    // byNumber only.
    _t_spkDataTransferList* entry = _makeTransferMember(data, number, nullptr, size, value);
    if (entry == nullptr) {
        return 0;
    }
    _append(&byNumber[_numberChain(number)], entry);
    return 1;
}

const void* _spkDataTransfer::_getData(const char* name, unsigned* size, unsigned* value) {
    // A null name counts as not found and never reaches the hash.
    _t_spkDataTransferList* e = name ? _findName(name) : nullptr;
    if (e == nullptr) {
        return nullptr;
    }
    if (size) {
        *size = e->size;
    }
    if (value) {
        *value = e->value;
    }
    return e->data;
}

const void* _spkDataTransfer::_getData(int number, unsigned* size, unsigned* value) {
    _t_spkDataTransferList* e = _findNumber(number);
    if (e == nullptr) {
        return nullptr;
    }
    if (size) {
        *size = e->size;
    }
    if (value) {
        *value = e->value;
    }
    return e->data;
}

int _spkDataTransfer::_detachData(const char* name) {
    _t_spkDataTransferList* e = name ? _findName(name) : nullptr;
    if (e == nullptr) {
        return 0;
    }
    _unlink(&byName[_nameChain(name)], e);
    return 1;
}

int _spkDataTransfer::_detachData(int number) {
    _t_spkDataTransferList* e = _findNumber(number);
    if (e == nullptr) {
        return 0;
    }
    _unlink(&byNumber[_numberChain(number)], e);
    return 1;
}

// The outcome of the attach is dropped; a caller that needs it can read the number back with
// SpkBufferManagerGetData and compare the pointer.
int SpkBufferManagerAttach(const void* data, int number, unsigned value) {
    if (_gpBufferManager) {
        _gpBufferManager->_attachData(data, number, value);
    }
    return 0;
}

const void* SpkBufferManagerGetData(int number, unsigned* value) {
    return _gpBufferManager ? _gpBufferManager->_getData(number, value) : nullptr;
}

int SpkBufferManagerDetach(int number) {
    if (_gpBufferManager) {
        _gpBufferManager->_detachData(number);
    }
    return 0;
}

// A second call keeps the existing instance and its entries.
void _spkBufferManagerInit() {
    if (_gpBufferManager == nullptr) {
        _gpBufferManager = new _spkBufferManager;
    }
}

// Clearing the pointer turns the functions above into no-ops and lets a later init start with an
// empty registry. Deleting null does nothing, so a repeated exit is harmless.
void _spkBufferManagerExit() {
    delete _gpBufferManager;
    _gpBufferManager = nullptr;
}

int SpkTransferAttachData(const void* data, const char* name, unsigned size, unsigned value) {
    if (_gpDataTransfer) {
        _gpDataTransfer->_attachData(data, name, size, value);
    }
    return 0;
}

int SpkTransferAttachData(const void* data, int number, unsigned size, unsigned value) {
    if (_gpDataTransfer) {
        _gpDataTransfer->_attachData(data, number, size, value);
    }
    return 0;
}

const void* SpkTransferGetData(const char* name, unsigned* size, unsigned* value) {
    return _gpDataTransfer ? _gpDataTransfer->_getData(name, size, value) : nullptr;
}

const void* SpkTransferGetData(int number, unsigned* size, unsigned* value) {
    return _gpDataTransfer ? _gpDataTransfer->_getData(number, size, value) : nullptr;
}

int SpkTransferDetachData(const char* name) {
    if (_gpDataTransfer) {
        _gpDataTransfer->_detachData(name);
    }
    return 0;
}

int SpkTransferDetachData(int number) {
    if (_gpDataTransfer) {
        _gpDataTransfer->_detachData(number);
    }
    return 0;
}

void _spkTransferInit() {
    if (_gpDataTransfer == nullptr) {
        _gpDataTransfer = new _spkDataTransfer;
    }
}

// Entries still listed are released by the destructor, so users need not detach them first.
void _spkTransferExit() {
    delete _gpDataTransfer;
    _gpDataTransfer = nullptr;
}
