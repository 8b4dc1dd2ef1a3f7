// Virtual file system of the streaming libraries: named devices behind one
// table of operations, paths "DEVICE:file", and asynchronous sector reads
// polled through a status word.
#pragma once
#include <cstdint>

enum {
    CVFS_DEV_MAX = 32,
    CVFS_HANDLE_MAX = 40,
    CVFS_DEVNAME_LEN = 12,  // field size, terminator included
    CVFS_DEFDEV_LEN = 9,
    CVFS_NAME_MAX = 297,  // characters of a path that are ever used
};

// Status values of a file.
enum {
    CVFS_STAT_IDLE = 0,
    CVFS_STAT_COMPLETE = 1,
    CVFS_STAT_EXEC = 2,
    CVFS_STAT_ERR = 3,
};

// Option codes of the option entry.
enum {
    CVFS_OPT_SET_CUR_VOLUME = 1,
    CVFS_OPT_ADD_VOLUME = 2,
    CVFS_OPT_DEL_VOLUME = 3,
    CVFS_OPT_GET_NUM_FILES = 4,
    CVFS_OPT_GET_VOLUME_INFO = 5,
    CVFS_OPT_SET_DEF_VOLUME = 6,
    CVFS_OPT_KEEPS_DEVNAME = 100,
    CVFS_OPT_NUMTR_UPPER = 200,
    CVFS_OPT_NUMTR_LOWER = 201,
    CVFS_OPT_FILE_SIZE = 300,
    CVFS_OPT_EXEC_IDLE = 500,
    CVFS_OPT_CANCEL_IO = 501,
    CVFS_OPT_IS_OPENED = 600,
    CVFS_OPT_REQ_CLOSE = 601,
};

// Error callback: (object, message, device handle or null).
typedef void (*CVFS_ERRFN)(void* obj, const char* msg, void* handle);

// The operations of one device, in table order; any entry may be null.
// Device handles are the opaque values that `open` returns (null on failure).
struct CVFS_DEVICE_IF {
    void (*execServer)(void);
    void (*entryErrFunc)(CVFS_ERRFN fn, void* obj);
    int32_t (*getFileSize)(const char* name);
    int32_t (*getFreeSize)(const char* device);
    void* (*open)(const char* name, void* dir, int32_t mode);
    void (*close)(void* h);
    int32_t (*seek)(void* h, int32_t offset, int32_t origin);
    int32_t (*tell)(void* h);
    int32_t (*reqRd)(void* h, int32_t nsct, void* buf);
    int32_t (*reqWr)(void* h, int32_t nsct, void* buf);
    void (*stopTr)(void* h);
    int32_t (*getStat)(void* h);
    int32_t (*getSctLen)(void* h);
    void (*setSctLen)(void* h, int32_t len);
    int32_t (*getNumTr)(void* h);
    int32_t (*changeDir)(const char* name);
    int32_t (*isExistFile)(const char* name);
    int32_t (*getNumFiles)(void);
    int32_t (*loadDirInfo)(const char* path, int32_t a, int32_t b);
    int32_t (*getMaxByteRate)(void* h);
    int32_t (*makeDir)(const char* name);
    int32_t (*removeDir)(const char* name);
    int32_t (*deleteFile)(const char* name);
    int32_t (*getFileSizeEx)(const char* name, int32_t arg);
    int32_t (*optFn1)(void* h, int32_t code, int32_t a, int32_t b);
    int32_t (*optFn2)(void* h, int32_t a, int32_t b, int32_t c);
};
static_assert(sizeof(CVFS_DEVICE_IF) == 26 * 4, "a device table has 26 entries");

typedef const CVFS_DEVICE_IF* (*CVFS_GETIF)(void);

// Adapts a device operation on its own handle record to the table's opaque
// handle: CvfsHandleOp<lxCiSeek>::call.
template <auto Fn> struct CvfsHandleOp;
template <class H, class R, class... A, R (*Fn)(H*, A...)> struct CvfsHandleOp<Fn> {
    static R call(void* h, A... args) { return Fn(static_cast<H*>(h), args...); }
};
// Adapts a device's open, which returns its own handle record.
template <auto Fn> struct CvfsOpenOp;
template <class H, class... A, H* (*Fn)(A...)> struct CvfsOpenOp<Fn> {
    static void* call(A... args) { return Fn(args...); }
};

// The sector a device's seek lands on: offset counted from the first sector
// (origin 0), the current one (1) or the end (2), held to 0 .. count; any
// other origin gives `otherwise`, held the same way. Shared by the devices
// that keep a sector position of their own.
int32_t cvFsSeekSector(int32_t position, int32_t count, int32_t offset, int32_t origin, int32_t otherwise);

// One open file: the device that opened it and the device's handle.
struct CVFS_OBJ {
    const CVFS_DEVICE_IF* dev;
    void* dev_handle;  // null: entry free
};
typedef CVFS_OBJ* CVFS_HANDLE;

// Counted start and finish; the last finish closes every file still open.
void cvFsInit(void);
void cvFsFinish(void);
void cvFsEntryErrFunc(CVFS_ERRFN fn, void* obj);
void cvFsCallUsrErrFn(void* obj, const char* msg, void* handle);

// Devices: names of at most 11 characters, stored upper-case; lookups match
// by prefix ("MF" finds "MFS").
void cvFsAddDev(const char* name, CVFS_GETIF get_interface, void* arg);
void cvFsDelDev(const char* name);
// An empty name clears the default device; at most 8 characters.
void cvFsSetDefDev(const char* name);
const char* cvFsGetDefDev(void);
int32_t cvFsIsExistDevice(const char* name);
const char* cvFsGetDevName(CVFS_HANDLE h);

// Files.
CVFS_HANDLE cvFsOpen(const char* path, void* dir, int32_t mode);
void cvFsClose(CVFS_HANDLE h);
int32_t cvFsTell(CVFS_HANDLE h);
int32_t cvFsSeek(CVFS_HANDLE h, int32_t offset, int32_t origin);
int32_t cvFsReqRd(CVFS_HANDLE h, int32_t nsct, void* buf);
int32_t cvFsReqWr(CVFS_HANDLE h, int32_t nsct, void* buf);
void cvFsStopTr(CVFS_HANDLE h);
// A bad handle gives CVFS_STAT_ERR, never completion.
int32_t cvFsGetStat(CVFS_HANDLE h);
int32_t cvFsGetSctLen(CVFS_HANDLE h);
void cvFsSetSctLen(CVFS_HANDLE h, int32_t len);
int32_t cvFsGetNumTr(CVFS_HANDLE h);
int32_t cvFsGetMaxByteRate(CVFS_HANDLE h);
int32_t cvFsOptFn1(CVFS_HANDLE h, int32_t a, int32_t b, int32_t c);
int32_t cvFsOptFn2(CVFS_HANDLE h, int32_t a, int32_t b, int32_t c);
int32_t cvFsGetFileSizeByHndl(CVFS_HANDLE h);
int32_t cvFsIsFileOpened(CVFS_HANDLE h);
int32_t cvFsCancelIo(CVFS_HANDLE h);
int32_t cvFsReqClose(CVFS_HANDLE h);

// Operations on names.
int32_t cvFsGetFileSize(const char* path);
int32_t cvFsGetFileSizeEx(const char* path, int32_t arg);
int32_t cvFsIsExistFile(const char* path);
int32_t cvFsDeleteFile(const char* path);
int32_t cvFsMakeDir(const char* path);
int32_t cvFsRemoveDir(const char* path);
int32_t cvFsChangeDir(const char* path);
int32_t cvFsLoadDirInfo(const char* path, int32_t a, int32_t b);

// Device-level operations.
void cvFsExecServer(void);
int32_t cvFsExecIdle(void);
int32_t cvFsGetFreeSize(const char* device);
int32_t cvFsGetNumFiles(const char* device);
int32_t cvFsSetCurVolume(const char* device, void* image);
int32_t cvFsAddVolume(void);
int32_t cvFsAddVolumeEx(const char* device, const char* volume, void* image, int32_t extra);
int32_t cvFsDelVolume(const char* device, const char* volume);
int32_t cvFsGetVolumeInfo(const char* device, const char* volume, void* info);
int32_t cvFsSetDefVol(const char* device, const char* volume);
