// Host file device "LX" of the virtual file system: files below a root
// directory in 2048-byte sectors, opened and read on one worker thread and
// collected by the device's server.
#pragma once
#include <cstdint>
#include <cstdio>

#include "middleware/kdx/kel_cvfs.h"

enum {
    LXCI_HANDLE_MAX = 40,
    LXCI_PATH_LEN = 256,  // root directory and full paths, terminator included
    LXCI_SECTOR_LEN = 2048,
};

// Handed to the worker for an open.
struct LXCI_OPEN_REQ {
    const char* path;
    FILE* fp;
    int32_t err_no;  // errno after fopen
    int32_t file_size;
    int32_t sct_count;
    int32_t error;  // 0 success, -1 failure
};

// Handed to the worker for a read.
struct LXCI_READ_REQ {
    FILE* fp;
    int32_t offset;  // bytes from the start
    int32_t length;  // bytes
    void* buf;
    int32_t error;  // 0 success, -1 failure
};

struct LXCI_OBJ {
    int32_t in_use;
    int32_t stat;  // CVFS_STAT_*
    char path[LXCI_PATH_LEN];
    FILE* fp;  // null until the open has been collected
    int32_t file_size;
    int32_t sct_count;
    int32_t position;  // next sector to read
    int32_t req_sct;
    int32_t num_tr;      // bytes delivered by the last completed read
    int32_t request_id;  // worker request in progress; 0 none, below 0 not accepted
    LXCI_OPEN_REQ open_req;
    LXCI_READ_REQ read_req;
};
typedef LXCI_OBJ* LXCI_HANDLE;

// Counted start and finish; the first start makes the worker, the last finish
// closes every file and stops it.
void lxCiInit(void);
void lxCiFinish(void);
const char* lxCiGetVersion(void);

// Relative names are looked up below the root; a null root means none.
// A root that does not fit LXCI_PATH_LEN with its '/' is refused.
void lxCiSetRootDir(const char* dir);
const char* lxCiGetRootDir(void);
// Writes the full path of `name` to `dst` (LXCI_PATH_LEN bytes); 0 and an
// empty `dst` when it does not fit.
int32_t lxCiAppendRtDir(char* dst, const char* name);
void lxCiSetIoThreadParam(int32_t policy, int32_t priority);

const CVFS_DEVICE_IF* lxCiGetInterface(void);
void lxCiEntryErrFunc(CVFS_ERRFN fn, void* obj);
int32_t lxCiIsExistFile(const char* name);
int32_t lxCiGetFileSize(const char* name);

// Returns at once; the file is opened on the worker and collected by
// lxCiExecServer.
LXCI_HANDLE lxCiOpen(const char* name, void* dir, int32_t mode);
void lxCiClose(LXCI_HANDLE h);
int32_t lxCiSeek(LXCI_HANDLE h, int32_t offset, int32_t origin);
int32_t lxCiTell(LXCI_HANDLE h);
// Starts a read of whole sectors at the position; the sectors accepted, 0 when
// the worker is busy or an earlier read has not been collected yet.
int32_t lxCiReqRd(LXCI_HANDLE h, int32_t nsct, void* buf);
void lxCiStopTr(LXCI_HANDLE h);
// Finishes the open or read the I/O thread has been given, on the calling
// thread when that thread has not taken it yet: for a caller with nothing to
// do until the data is in (a test that runs the passes itself).
void lxCiFinishPending(void);
int32_t lxCiGetStat(LXCI_HANDLE h);
int32_t lxCiGetSctLen(LXCI_HANDLE h);
void lxCiSetSctLen(LXCI_HANDLE h, int32_t len);
int32_t lxCiGetNumTr(LXCI_HANDLE h);
int32_t lxCiGetNumTrLower(LXCI_HANDLE h);
int32_t lxCiGetNumTrUpper(LXCI_HANDLE h);
int32_t lxCiGetFileSizeByHndl(LXCI_HANDLE h);
int32_t lxCiIsFileOpened(LXCI_HANDLE h);
int32_t lxCiOptionFunc(LXCI_HANDLE h, int32_t code, int32_t a = 0, int32_t b = 0);
// Collects finished opens and reads and offers refused opens again.
void lxCiExecServer(void);
