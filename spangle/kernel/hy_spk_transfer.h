// Two registries through which parts of the system hand each other memory they
// do not own: the buffer manager (buffers by number) and the data transfer
// (data by name or by number). Entries hold the callers' pointers; nothing
// listed is ever freed by the registries.
#pragma once

#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"

struct _t_spkBufferManagerList {
    _t_spkBufferManagerList* prev;
    _t_spkBufferManagerList* next;
    const void* data;
    int number;
    unsigned value;
};

class _spkBufferManager : public SpkBase {
public:
    _spkBufferManager();
    ~_spkBufferManager() override;
    _spkBufferManager(const _spkBufferManager&) = delete;
    _spkBufferManager& operator=(const _spkBufferManager&) = delete;

    // 1 on success; 0 for null data, a number already listed or no kit heap.
    int _attachData(const void* data, int number, unsigned value);
    // Data of the entry with number (value written when asked), or null.
    const void* _getData(int number, unsigned* value);
    int _detachData(int number);
    _t_spkBufferManagerList* _makeBMMember(const void* data, int number, unsigned value);

    _t_spkBufferManagerList* head;
    unsigned count;

private:
    _t_spkBufferManagerList* _find(int number);
};

struct _t_spkDataTransferList {
    _t_spkDataTransferList* prev;
    _t_spkDataTransferList* next;
    const void* data;
    int number;        // 0 for named entries
    const char* name;  // the caller's string; null for numbered entries
    uint32_t zero;
    unsigned size;
    unsigned value;
};

class _spkDataTransfer : public SpkBase {
public:
    static constexpr int kChains = 20;

    _spkDataTransfer();
    ~_spkDataTransfer() override;
    _spkDataTransfer(const _spkDataTransfer&) = delete;
    _spkDataTransfer& operator=(const _spkDataTransfer&) = delete;

    int _attachData(const void* data, const char* name, unsigned size, unsigned value);
    int _attachData(const void* data, int number, unsigned size, unsigned value);
    const void* _getData(const char* name, unsigned* size, unsigned* value);
    const void* _getData(int number, unsigned* size, unsigned* value);
    int _detachData(const char* name);
    int _detachData(int number);
    _t_spkDataTransferList* _makeTransferMember(const void* data, int number, const char* name, unsigned size,
                                                unsigned value);
    void _releaseTransferList(_t_spkDataTransferList* list);

    // Chain of a number or of a name's first character; negative numbers and
    // bytes of 0x80 and above fold onto a valid chain.
    static int _numberChain(int number);
    static int _nameChain(const char* name);

    _t_spkDataTransferList* byNumber[kChains];
    _t_spkDataTransferList* byName[kChains];
    unsigned count;

private:
    _t_spkDataTransferList* _findNumber(int number);
    _t_spkDataTransferList* _findName(const char* name);
    void _append(_t_spkDataTransferList** chain, _t_spkDataTransferList* entry);
    void _unlink(_t_spkDataTransferList** chain, _t_spkDataTransferList* entry);
};

// Over the single instances; before their init (or after exit) every call
// does nothing and answers 0 or null. Attach and detach always answer 0.
int SpkBufferManagerAttach(const void* data, int number, unsigned value);
const void* SpkBufferManagerGetData(int number, unsigned* value);
int SpkBufferManagerDetach(int number);
void _spkBufferManagerInit();
void _spkBufferManagerExit();

int SpkTransferAttachData(const void* data, const char* name, unsigned size, unsigned value);
int SpkTransferAttachData(const void* data, int number, unsigned size, unsigned value);
const void* SpkTransferGetData(const char* name, unsigned* size, unsigned* value);
const void* SpkTransferGetData(int number, unsigned* size, unsigned* value);
int SpkTransferDetachData(const char* name);
int SpkTransferDetachData(int number);
void _spkTransferInit();
void _spkTransferExit();
