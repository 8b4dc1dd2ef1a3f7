// Memory file device "MFS" of the virtual file system: a block of memory named
// by its address and size in hexadecimal ("10000.1801"), read in sectors by
// memory copy.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/kdx/kel_cvfs.h"

enum {
    MFCI_HANDLE_MAX = 40,
    MFCI_NAME_LEN = 18,  // file name field, terminator included
    MFCI_SECTOR_LEN = 2048,
};

struct MFCI_OBJ {
    uint8_t in_use;
    uint8_t stat;  // CVFS_STAT_*
    int32_t sct_len;
    int32_t file_size;
    int32_t sct_count;
    int32_t position;
    int32_t num_tr;
    int32_t req_sct;
    char name[MFCI_NAME_LEN];
    int32_t byte_offset;
    int32_t byte_length;
};
typedef MFCI_OBJ* MFCI_HANDLE;
static_assert(offsetof(MFCI_OBJ, name) == 28 && sizeof(MFCI_OBJ) == 56, "memory file record layout");

const CVFS_DEVICE_IF* mfCiGetInterface(void);
void mfCiEntryErrFunc(CVFS_ERRFN fn, void* obj);
// The size the name gives; 0 for a name that does not parse.
int32_t mfCiGetFileSize(const char* name);
// Null (reported) for a name whose address or size does not parse, a negative
// size, a block past the end of the address space, a non-zero mode or a full
// table.
MFCI_HANDLE mfCiOpen(const char* name, void* dir, int32_t mode);
MFCI_HANDLE mfCiOpenEntry(int32_t entry, void* dir, int32_t mode);
void mfCiClose(MFCI_HANDLE h);
int32_t mfCiSeek(MFCI_HANDLE h, int32_t offset, int32_t origin);
int32_t mfCiTell(MFCI_HANDLE h);
// Copies at once; sectors beyond the block's end arrive as zero bytes.
int32_t mfCiReqRd(MFCI_HANDLE h, int32_t nsct, void* buf);
void mfCiStopTr(MFCI_HANDLE h);
int32_t mfCiGetStat(MFCI_HANDLE h);
int32_t mfCiGetSctLen(MFCI_HANDLE h);
// A length of 0 or less is refused.
void mfCiSetSctLen(MFCI_HANDLE h, int32_t len);
int32_t mfCiGetNumTr(MFCI_HANDLE h);
int32_t mfCiOptFn1(MFCI_HANDLE h, int32_t code, int32_t a = 0, int32_t b = 0);
void mfCiExecServer(void);
void mfCiExecHndl(void);
void mfCrsLock(void);
void mfCrsUnlock(void);
