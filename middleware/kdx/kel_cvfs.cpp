/*
 * Routes file calls to registered devices, each a table of functions found by name. A path such as
 * "cd:a.bin" is split into device and file name, the default device fills in for a missing or
 * unknown one, and the chosen table does the work. cvFsOpen ties the device's own handle to a slot
 * of a fixed pool, and later calls by handle go straight to that slot's table. Init and finish
 * calls are counted: the first init clears the tables, and the last finish closes what is still
 * open. Problems go to one user error function, and the call then returns a fallback value.
 */
#include "middleware/kdx/kel_cvfs.h"

#include <cstdio>
#include <cstring>

struct _CvfsDevice {
    const CVFS_DEVICE_IF* iface;
    char name[CVFS_DEVNAME_LEN];  // empty: entry free (the interface may stay set)
};

static int32_t cvfs_init_count = 0;
static _CvfsDevice cvfs_devices[CVFS_DEV_MAX];
// Upper-case name of the default device; empty when there is none.
static char cvfs_defdev[CVFS_DEFDEV_LEN];
// A slot is free while its dev_handle is null.
static CVFS_OBJ cvfs_handles[CVFS_HANDLE_MAX];
static CVFS_ERRFN cvfs_errfn = nullptr;
static void* cvfs_errobj = nullptr;

// The user error function is not touched, so it stays registered across finish and init.
static void _cvfsClearTables(void)
{
    memset(cvfs_handles, 0, sizeof(cvfs_handles));
    memset(cvfs_devices, 0, sizeof(cvfs_devices));
    memset(cvfs_defdev, 0, sizeof(cvfs_defdev));
}

static void _cvfsErr(const char* msg) { cvFsCallUsrErrFn(nullptr, msg, nullptr); }

static void _cvfsErrf(const char* func, int no, const char* text)
{
    char msg[96];
    // Longer text is cut to the buffer, terminator included.
    snprintf(msg, sizeof(msg), "%s #%d:%s", func, no, text);
    _cvfsErr(msg);
}

// Copies a device name upper-cased ('a' to 'z' only); 0 when it does not fit.
static int32_t _cvfsUpperCopy(char* dst, size_t size, const char* src)
{
    size_t len = strlen(src);
    // The length must be below the size so that the terminator fits; the loop below copies it too.
    // A name that does not fit leaves dst unwritten.
    if (len >= size)
        return 0;
    for (size_t i = 0; i <= len; i++)
        dst[i] = (src[i] >= 'a' && src[i] <= 'z') ? (char)(src[i] - 'a' + 'A') : src[i];
    return 1;
}

// The first registered device whose name begins with `name`, or -1.
static int32_t _cvfsLookup(const char* name)
{
    size_t len = strlen(name);
    if (len == 0)
        return -1;
    for (int32_t i = 0; i < CVFS_DEV_MAX; i++)
        if (cvfs_devices[i].name[0] != '\0' && strncmp(cvfs_devices[i].name, name, len) == 0)
            return i;
    return -1;
}

static const CVFS_DEVICE_IF* _cvfsLookupIf(const char* name)
{
    int32_t i = _cvfsLookup(name);
    return i < 0 ? nullptr : cvfs_devices[i].iface;
}

// Splits a path into an upper-case device name and a file name, each at most
// CVFS_NAME_MAX characters; only the first CVFS_NAME_MAX characters count.
static void _cvfsSplit(const char* path, char* dev, char* file)
{
    int32_t k = 0;
    // Stops at the first colon, at the end of the text or at the length limit; the branches below
    // tell these apart.
    while (k < CVFS_NAME_MAX && path[k] != '\0' && path[k] != ':')
        k++;
    dev[0] = '\0';
    file[0] = '\0';
    if (path[k] == '\0') {
        // No colon: the whole text, with its terminator, is the file name, and the empty device
        // part later selects the default device.
        memcpy(file, path, (size_t)k + 1);
    } else if (k < CVFS_NAME_MAX && k == 1) {
        // A drive letter, not a device.
        size_t len = strnlen(path, CVFS_NAME_MAX);
        // The letter and colon stay in the file name, so "C:x.bin" gives no device and the file
        // "C:x.bin".
        memcpy(file, path, len);
        file[len] = '\0';
    } else if (k < CVFS_NAME_MAX) {
        memcpy(dev, path, (size_t)k);
        dev[k] = '\0';
        // Device, colon and file name share the one limit, so the file part gets what the first
        // two leave. "cd:a.bin" has k = 2 and gives "CD" and "a.bin". A path that starts with a
        // colon has k = 0 and gives an empty device.
        size_t len = strnlen(path + k + 1, (size_t)(CVFS_NAME_MAX - 1 - k));
        memcpy(file, path + k + 1, len);
        file[len] = '\0';
    } else {
        // No colon within the limit and more text than fits: the file part stays empty, which
        // _cvfsChoose rejects as an illegal name.
        memcpy(dev, path, CVFS_NAME_MAX);
        dev[CVFS_NAME_MAX] = '\0';
    }
    for (char* p = dev; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
}

enum { CVFS_CHOSEN = 0, CVFS_ILLEGAL_NAME = 1, CVFS_NO_DEVICE = 2 };

// Chooses the device of a path and the file name the device receives.
static int32_t _cvfsChoose(const char* path, char* file, const CVFS_DEVICE_IF** out)
{
    char dev[CVFS_NAME_MAX + 1];
    *out = nullptr;
    if (path == nullptr)
        return CVFS_ILLEGAL_NAME;
    _cvfsSplit(path, dev, file);
    if (file[0] == '\0')
        return CVFS_ILLEGAL_NAME;
    if (dev[0] == '\0') {
        if (cvfs_defdev[0] == '\0')
            return CVFS_NO_DEVICE;
        strcpy(dev, cvfs_defdev);
    }
    const CVFS_DEVICE_IF* iface = _cvfsLookupIf(dev);
    if (iface != nullptr) {
        // A device that answers 1 here wants its name left in the path, so "cd:a.bin" reaches it
        // as "CD:a.bin". The option is asked without a file handle.
        if (iface->optFn1 && iface->optFn1(nullptr, CVFS_OPT_KEEPS_DEVNAME, 0, 0) == 1) {
            // Built in a second buffer because file is also a source of the text, and snprintf
            // must not read what it overwrites.
            char full[CVFS_NAME_MAX + 1];
            int n = snprintf(full, sizeof(full), "%s:%s", dev, file);
            if (n < 0 || n > CVFS_NAME_MAX)
                return CVFS_ILLEGAL_NAME;
            strcpy(file, full);
        }
        *out = iface;
        return CVFS_CHOSEN;
    }
    // An unknown device part goes to the default device with the whole path.
    if (cvfs_defdev[0] == '\0' || (iface = _cvfsLookupIf(cvfs_defdev)) == nullptr)
        return CVFS_NO_DEVICE;
    // The split worked on a limited length, so the full path is measured before it is copied into
    // the caller's buffer.
    if (strlen(path) > CVFS_NAME_MAX)
        return CVFS_ILLEGAL_NAME;
    // With default device "CD", the path "xyz:a.bin" reaches it as "xyz:a.bin", in its original
    // case, when no device name begins with "XYZ".
    strcpy(file, path);
    *out = iface;
    return CVFS_CHOSEN;
}

void cvFsInit(void)
{
    if (++cvfs_init_count == 1)
        _cvfsClearTables();
}

// Calls beyond the number of inits are ignored. The last one closes the devices' open handles
// before the tables are cleared, because the clearing drops the pointers needed to close them.
// Handles still kept by callers are then free slots.
void cvFsFinish(void)
{
    if (cvfs_init_count <= 0)
        return;
    if (--cvfs_init_count != 0)
        return;
    for (CVFS_OBJ& h : cvfs_handles)
        if (h.dev != nullptr && h.dev_handle != nullptr && h.dev->close)
            h.dev->close(h.dev_handle);
    _cvfsClearTables();
}

void cvFsEntryErrFunc(CVFS_ERRFN fn, void* obj)
{
    cvfs_errfn = fn;
    // The object is dropped along with the function, so no stale pointer is kept after
    // unregistering.
    cvfs_errobj = fn ? obj : nullptr;
}

// Also handed to devices as their error callback. The first argument is ignored: the user function
// gets the object registered with it.
void cvFsCallUsrErrFn(void*, const char* msg, void* handle)
{
    if (cvfs_errfn)
        cvfs_errfn(cvfs_errobj, msg, handle);
}

// The name is stored in upper case and must fit its entry with the terminator. The interface is
// fetched before the table is searched, so get_interface runs even for a device that is already
// registered.
void cvFsAddDev(const char* name, CVFS_GETIF get_interface, void*)
{
    char upper[CVFS_DEVNAME_LEN];
    if (name == nullptr || name[0] == '\0' || !_cvfsUpperCopy(upper, sizeof(upper), name)) {
        _cvfsErr("cvFsAddDev #1:illegal device name");
        return;
    }
    if (get_interface == nullptr) {
        _cvfsErr("cvFsAddDev #2:illegal I/F func name");
        return;
    }
    const CVFS_DEVICE_IF* iface = get_interface();
    if (iface == nullptr) {
        _cvfsErr("cvFsAddDev #3:can not add device");
        return;
    }
    // A name that is already found keeps its present entry and interface.
    if (_cvfsLookup(upper) < 0) {
        int32_t i = 0;
        // Takes the first free entry, which may be one given up by cvFsDelDev, so table order need
        // not be the order of registration.
        while (i < CVFS_DEV_MAX && cvfs_devices[i].name[0] != '\0')
            i++;
        if (i == CVFS_DEV_MAX) {
            _cvfsErr("cvFsAddDev #3:can not add device");
        } else {
            cvfs_devices[i].iface = iface;
            strcpy(cvfs_devices[i].name, upper);
        }
    }
    // Devices report through the same user function as this layer.
    if (iface->entryErrFunc)
        iface->entryErrFunc(cvFsCallUsrErrFn, nullptr);
}

void cvFsDelDev(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        _cvfsErr("cvFsDelDev #1:illegal device name");
        return;
    }
    size_t len = strlen(name);
    for (_CvfsDevice& d : cvfs_devices) {
        if (d.name[0] != '\0' && strncmp(d.name, name, len) == 0) {
            // Clearing the name frees the entry for look-ups and reuse. The interface stays set,
            // so cvFsExecServer and cvFsExecIdle go on calling the device, and open handles keep
            // working through their own pointer.
            d.name[0] = '\0';
            return;
        }
    }
}

void cvFsSetDefDev(const char* name)
{
    char upper[CVFS_DEFDEV_LEN];
    if (name == nullptr || !_cvfsUpperCopy(upper, sizeof(upper), name)) {
        _cvfsErr("cvFsSetDefDev #1:illegal device name");
        return;
    }
    // An empty name removes the default; paths without a device then fail with "device not found".
    if (upper[0] == '\0') {
        cvfs_defdev[0] = '\0';
        return;
    }
    if (_cvfsLookup(upper) < 0) {
        _cvfsErr("cvFsSetDefDev #2:unknown device name");
        return;
    }
    // The name is kept, not the interface, so the default is looked up again at each use and stops
    // resolving once its device is deleted.
    strcpy(cvfs_defdev, upper);
}

const char* cvFsGetDefDev(void) { return cvfs_defdev; }

int32_t cvFsIsExistDevice(const char* name)
{
    char upper[CVFS_NAME_MAX + 1];
    if (name == nullptr || !_cvfsUpperCopy(upper, sizeof(upper), name))
        return 0;
    return _cvfsLookupIf(upper) != nullptr ? 1 : 0;
}

const char* cvFsGetDevName(CVFS_HANDLE h)
{
    if (h == nullptr) {
        _cvfsErr("cvFsGetDevName #1:vtbl error");
        return nullptr;
    }
    // Compares interfaces, so two names registered with the same interface both give the first
    // one. A device deleted since the open gives null, without a report.
    for (const _CvfsDevice& d : cvfs_devices)
        if (d.name[0] != '\0' && d.iface == h->dev)
            return d.name;
    return nullptr;
}

// The device table of an open handle, or null after reporting which check
// failed ("#<hdlNo>:handle error" or "#<hdlNo + 1>:vtbl error").
template <class E>
static const CVFS_DEVICE_IF* _cvfsHandleIf(CVFS_HANDLE h, E CVFS_DEVICE_IF::*entry, const char* func, int hdlNo = 1)
{
    if (h == nullptr) {
        _cvfsErrf(func, hdlNo, "handle error");
        return nullptr;
    }
    if (h->dev == nullptr || h->dev->*entry == nullptr) {
        _cvfsErrf(func, hdlNo + 1, "vtbl error");
        return nullptr;
    }
    return h->dev;
}

CVFS_HANDLE cvFsOpen(const char* path, void* dir, int32_t mode)
{
    if (path == nullptr) {
        _cvfsErr("cvFsOpen #1:illegal file name");
        return nullptr;
    }
    CVFS_HANDLE h = nullptr;
    for (CVFS_OBJ& e : cvfs_handles) {
        // The slot is just picked here and is taken after the device has opened the file, so the
        // failure returns below have nothing to give back.
        if (e.dev_handle == nullptr) {
            h = &e;
            break;
        }
    }
    if (h == nullptr) {
        _cvfsErr("cvFsOpen #3:can not allocate handle");
        return nullptr;
    }
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* iface;
    switch (_cvfsChoose(path, file, &iface)) {
    case CVFS_ILLEGAL_NAME:
        _cvfsErr("cvFsOpen #1:illegal file name");
        return nullptr;
    case CVFS_NO_DEVICE:
        _cvfsErr("cvFsOpen #4:device not found");
        return nullptr;
    default:
        break;
    }
    if (iface->open == nullptr) {
        _cvfsErr("cvFsOpen #5:vtbl error");
        return nullptr;
    }
    // The device gets the name made by _cvfsChoose, which may differ from the path passed in.
    void* dh = iface->open(file, dir, mode);
    if (dh == nullptr) {
        _cvfsErr("cvFsOpen #6:can not open file");
        return nullptr;
    }
    h->dev = iface;
    h->dev_handle = dh;
    return h;
}

void cvFsClose(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::close, "cvFsClose");
    if (d == nullptr)
        return;
    d->close(h->dev_handle);
    // Clearing both fields frees the slot. A second close on it then reports "vtbl error" and does
    // not reach the device.
    h->dev = nullptr;
    h->dev_handle = nullptr;
}

// Like most calls by handle below, this returns 0 after a report, which is also a possible
// position.
int32_t cvFsTell(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::tell, "cvFsTell");
    return d ? d->tell(h->dev_handle) : 0;
}

int32_t cvFsSeek(CVFS_HANDLE h, int32_t offset, int32_t origin)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::seek, "cvFsSeek");
    return d ? d->seek(h->dev_handle, offset, origin) : 0;
}

int32_t cvFsReqRd(CVFS_HANDLE h, int32_t nsct, void* buf)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::reqRd, "cvFsReqRd");
    return d ? d->reqRd(h->dev_handle, nsct, buf) : 0;
}

int32_t cvFsReqWr(CVFS_HANDLE h, int32_t nsct, void* buf)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::reqWr, "cvFsReqWr");
    return d ? d->reqWr(h->dev_handle, nsct, buf) : 0;
}

void cvFsStopTr(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::stopTr, "cvFsStopTr");
    if (d)
        d->stopTr(h->dev_handle);
}

int32_t cvFsGetStat(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::getStat, "cvFsGetStat");
    // A bad handle reads as an error state, so code polling the status does not take it for a
    // normal one.
    return d ? d->getStat(h->dev_handle) : CVFS_STAT_ERR;
}

int32_t cvFsGetSctLen(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::getSctLen, "cvFsGetSctLen");
    return d ? d->getSctLen(h->dev_handle) : 0;
}

void cvFsSetSctLen(CVFS_HANDLE h, int32_t len)
{
    // Starts its error numbers at 3, so a null handle is reported as "#3" and a missing entry as
    // "#4".
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::setSctLen, "cvFsSetSctLen", 3);
    if (d)
        d->setSctLen(h->dev_handle, len);
}

int32_t cvFsGetNumTr(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::getNumTr, "cvFsGetNumTr");
    return d ? d->getNumTr(h->dev_handle) : 0;
}

int32_t cvFsGetMaxByteRate(CVFS_HANDLE h)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::getMaxByteRate, "cvFsGetMaxByteRate");
    return d ? d->getMaxByteRate(h->dev_handle) : 0;
}

int32_t cvFsOptFn1(CVFS_HANDLE h, int32_t a, int32_t b, int32_t c)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::optFn1, "cvFsOptFn1");
    return d ? d->optFn1(h->dev_handle, a, b, c) : 0;
}

int32_t cvFsOptFn2(CVFS_HANDLE h, int32_t a, int32_t b, int32_t c)
{
    const CVFS_DEVICE_IF* d = _cvfsHandleIf(h, &CVFS_DEVICE_IF::optFn2, "cvFsOptFn2");
    return d ? d->optFn2(h->dev_handle, a, b, c) : 0;
}

// Option calls by handle: `nullResult` after the report for a null handle,
// `missingResult` when the device has no option entry.
static int32_t _cvfsHandleOption(CVFS_HANDLE h, int32_t code, const char* nullMsg, int32_t nullResult,
                                 int32_t missingResult)
{
    if (h == nullptr) {
        if (nullMsg)
            _cvfsErr(nullMsg);
        return nullResult;
    }
    // A closed slot also ends up here, because its device pointer is null, and gets the missing
    // result without a report.
    if (h->dev == nullptr || h->dev->optFn1 == nullptr)
        return missingResult;
    return h->dev->optFn1(h->dev_handle, code, 0, 0);
}

int32_t cvFsGetFileSizeByHndl(CVFS_HANDLE h)
{
    // A null handle gives -1, while a device without the option gives the largest 32-bit value, so
    // a size of 2147483647 can mean unknown.
    return _cvfsHandleOption(h, CVFS_OPT_FILE_SIZE, "cvFsGetFileSizeByHndl #1:illegal file handle", -1, 0x7FFFFFFF);
}

int32_t cvFsIsFileOpened(CVFS_HANDLE h)
{
    // A device that cannot answer counts as opened, so a caller waiting for the open to end does
    // not wait forever.
    return _cvfsHandleOption(h, CVFS_OPT_IS_OPENED, "cvFsIsFileOpened #1:illegal file handle", 0, 1);
}

// A null handle is accepted silently here, as no message is passed.
int32_t cvFsCancelIo(CVFS_HANDLE h) { return _cvfsHandleOption(h, CVFS_OPT_CANCEL_IO, nullptr, 0, 0); }

// Passes the request to the device and leaves the slot taken; cvFsClose is still needed to free
// it.
int32_t cvFsReqClose(CVFS_HANDLE h)
{
    return _cvfsHandleOption(h, CVFS_OPT_REQ_CLOSE, "cvFsReqClose #1:illegal file handle", -1, -1);
}

// Chooses the device of a name operation and the entry to call, reporting
// "#1:<illegalText>", "#3:device not found" or "#4:vtbl error".
template <class E>
static const CVFS_DEVICE_IF* _cvfsNameIf(const char* path, char* file, E CVFS_DEVICE_IF::*entry, const char* func,
                                         const char* illegalText)
{
    const CVFS_DEVICE_IF* iface;
    switch (_cvfsChoose(path, file, &iface)) {
    case CVFS_ILLEGAL_NAME:
        _cvfsErrf(func, 1, illegalText);
        return nullptr;
    case CVFS_NO_DEVICE:
        _cvfsErrf(func, 3, "device not found");
        return nullptr;
    default:
        break;
    }
    if (iface->*entry == nullptr) {
        _cvfsErrf(func, 4, "vtbl error");
        return nullptr;
    }
    return iface;
}

// Returns 0 after a failure, so the result alone does not tell a missing device from an empty
// file.
int32_t cvFsGetFileSize(const char* path)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::getFileSize, "cvFsGetFileSize", "illegal file name");
    return d ? d->getFileSize(file) : 0;
}

int32_t cvFsGetFileSizeEx(const char* path, int32_t arg)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::getFileSizeEx, "cvFsGetFileSizeEx", "illegal file name");
    return d ? d->getFileSizeEx(file, arg) : 0;
}

int32_t cvFsIsExistFile(const char* path)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::isExistFile, "cvFsIsExistFile", "illegal file name");
    return d ? d->isExistFile(file) : 0;
}

int32_t cvFsDeleteFile(const char* path)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::deleteFile, "cvFsDeleteFile", "illegal file name");
    // The calls that change files or directories return -1 on failure, where the queries above
    // return 0.
    return d ? d->deleteFile(file) : -1;
}

int32_t cvFsMakeDir(const char* path)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::makeDir, "cvFsMakeDir", "illegal directory name");
    return d ? d->makeDir(file) : -1;
}

int32_t cvFsRemoveDir(const char* path)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::removeDir, "cvFsRemoveDir", "illegal directory name");
    return d ? d->removeDir(file) : -1;
}

int32_t cvFsChangeDir(const char* path)
{
    char file[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d =
        _cvfsNameIf(path, file, &CVFS_DEVICE_IF::changeDir, "cvFsChangeDir", "illegal directory name");
    return d ? d->changeDir(file) : -1;
}

// Splits the path just to find the device and does not use _cvfsChoose: an unknown device gives 0
// without a report, and the default is not tried in its place.
int32_t cvFsLoadDirInfo(const char* path, int32_t a, int32_t b)
{
    char dev[CVFS_NAME_MAX + 1];
    char file[CVFS_NAME_MAX + 1];
    if (path == nullptr) {
        _cvfsErr("cvFsLoadDirInfo #1:illegal device name");
        return 0;
    }
    _cvfsSplit(path, dev, file);
    if (dev[0] == '\0') {
        if (cvfs_defdev[0] == '\0') {
            _cvfsErr("cvFsLoadDirInfo #1:illegal device name");
            return 0;
        }
        strcpy(dev, cvfs_defdev);
    }
    const CVFS_DEVICE_IF* d = _cvfsLookupIf(dev);
    if (d == nullptr || d->loadDirInfo == nullptr)
        return 0;
    // The device gets the caller's path unchanged, with any device name still in it.
    return d->loadDirInfo(path, a, b);
}

void cvFsExecServer(void)
{
    // Tests the interface and not the name, so a deleted device is served until its entry is
    // reused or the tables are cleared. An interface registered under two names runs twice.
    for (const _CvfsDevice& d : cvfs_devices)
        if (d.iface && d.iface->execServer)
            d.iface->execServer();
}

int32_t cvFsExecIdle(void)
{
    // Each device overwrites the result, so the value returned is that of the last one with an
    // option entry, or 0 when there is none.
    int32_t result = 0;
    for (const _CvfsDevice& d : cvfs_devices)
        if (d.iface && d.iface->optFn1)
            result = d.iface->optFn1(nullptr, CVFS_OPT_EXEC_IDLE, 0, 0);
    return result;
}

int32_t cvFsGetFreeSize(const char* device)
{
    char upper[CVFS_NAME_MAX + 1];
    // A null or empty name selects the default device; with no default set, the test below reports
    // it.
    if (device == nullptr || device[0] == '\0')
        device = cvfs_defdev;
    if (device[0] == '\0' || !_cvfsUpperCopy(upper, sizeof(upper), device)) {
        _cvfsErr("cvFsGetFreeSize #5:device not found");
        return 0;
    }
    size_t len = strlen(upper);
    int32_t result = 0;
    // Goes through every match and not just the first: for "CD", both "CD0" and "CD1" are asked,
    // and the later answer is returned.
    for (const _CvfsDevice& d : cvfs_devices) {
        if (d.name[0] == '\0' || strncmp(d.name, upper, len) != 0)
            continue;
        if (d.iface == nullptr) {
            _cvfsErr("cvFsGetFreeSize #6:vtbl error");
            return 0;
        }
        if (d.iface->getFreeSize)
            result = d.iface->getFreeSize(upper);
    }
    return result;
}

// Returns 0 without a report for a null, overlong or unknown name. A matching device that offers
// neither way of counting is passed over, and the search goes on.
int32_t cvFsGetNumFiles(const char* device)
{
    char upper[CVFS_NAME_MAX + 1];
    if (device == nullptr || !_cvfsUpperCopy(upper, sizeof(upper), device))
        return 0;
    size_t len = strlen(upper);
    for (const _CvfsDevice& d : cvfs_devices) {
        if (d.name[0] == '\0' || d.iface == nullptr || strncmp(d.name, upper, len) != 0)
            continue;
        if (d.iface->optFn1 && d.iface->optFn1(nullptr, CVFS_OPT_KEEPS_DEVNAME, 0, 0) != 0) {
            // The device name travels in the second element. It points to a local buffer, so it is
            // valid just during the call.
            intptr_t block[5] = {0, (intptr_t)upper, 0, 0, 0};
            return d.iface->optFn1(block, CVFS_OPT_GET_NUM_FILES, 0, 0);
        }
        if (d.iface->getNumFiles)
            return d.iface->getNumFiles();
    }
    return 0;
}

// Runs a volume option on a named device: the option's result, `missing`
// when the device has no option entry, -1 after a report.
static int32_t _cvfsVolumeOption(const char* func, const char* device, int32_t code, intptr_t* block, int32_t missing)
{
    char upper[CVFS_NAME_MAX + 1];
    const CVFS_DEVICE_IF* d = nullptr;
    if (_cvfsUpperCopy(upper, sizeof(upper), device))
        d = _cvfsLookupIf(upper);
    if (d == nullptr) {
        _cvfsErrf(func, 3, "device not found");
        return -1;
    }
    if (d->optFn1 == nullptr)
        return missing;
    return d->optFn1(block, code, 0, 0);
}

int32_t cvFsSetCurVolume(const char* device, void* image)
{
    if (device == nullptr) {
        _cvfsErr("cvFsSetCurVolume #1:illegal device name");
        return -1;
    }
    if (image == nullptr) {
        _cvfsErr("cvFsSetCurVolume #2:illegal image handle");
        return -1;
    }
    // The volume calls share one block layout: image in the first element, volume name in the
    // second, and an extra value or output pointer in the third. Unused elements are zero.
    intptr_t block[5] = {(intptr_t)image, 0, 0, 0, 0};
    return _cvfsVolumeOption("cvFsSetCurVolume", device, CVFS_OPT_SET_CUR_VOLUME, block, -1);
}

int32_t cvFsAddVolume(void) { return 0; }

int32_t cvFsAddVolumeEx(const char* device, const char* volume, void* image, int32_t extra)
{
    if (device == nullptr) {
        _cvfsErr("cvFsAddVolumeEx #1:illegal device name");
        return -1;
    }
    if (volume == nullptr) {
        _cvfsErr("cvFsAddVolumeEx #2:illegal volume name");
        return -1;
    }
    if (image == nullptr) {
        _cvfsErr("cvFsAddVolumeEx #3:illegal image handle");
        return -1;
    }
    intptr_t block[5] = {(intptr_t)image, (intptr_t)volume, (intptr_t)extra, 0, 0};
    return _cvfsVolumeOption("cvFsAddVolumeEx", device, CVFS_OPT_ADD_VOLUME, block, -1);
}

int32_t cvFsDelVolume(const char* device, const char* volume)
{
    if (device == nullptr) {
        _cvfsErr("cvFsDelVolume #1:illegal device name");
        return -1;
    }
    if (volume == nullptr) {
        _cvfsErr("cvFsDelVolume #2:illegal volume name");
        return -1;
    }
    intptr_t block[5] = {0, (intptr_t)volume, 0, 0, 0};
    return _cvfsVolumeOption("cvFsDelVolume", device, CVFS_OPT_DEL_VOLUME, block, -1);
}

int32_t cvFsGetVolumeInfo(const char* device, const char* volume, void* info)
{
    if (device == nullptr) {
        _cvfsErr("cvFsGetVolumeInfo #1:illegal device name");
        return -1;
    }
    if (volume == nullptr) {
        _cvfsErr("cvFsGetVolumeInfo #2:illegal volume name");
        return -1;
    }
    // The info pointer is passed on without a null check here.
    intptr_t block[5] = {0, (intptr_t)volume, (intptr_t)info, 0, 0};
    return _cvfsVolumeOption("cvFsGetVolumeInfo", device, CVFS_OPT_GET_VOLUME_INFO, block, -1);
}

int32_t cvFsSetDefVol(const char* device, const char* volume)
{
    if (device == nullptr) {
        _cvfsErr("cvFsSetDefVol #1:illegal device name");
        return -1;
    }
    if (volume == nullptr) {
        _cvfsErr("cvFsSetDefVol #2:illegal volume name");
        return -1;
    }
    intptr_t block[5] = {0, (intptr_t)volume, 0, 0, 0};
    // Returns 0 for a device without options, where the other volume calls return -1, so setting a
    // default volume there counts as done.
    return _cvfsVolumeOption("cvFsSetDefVol", device, CVFS_OPT_SET_DEF_VOLUME, block, 0);
}

// Turns a seek request into a sector position held between 0 and count. With position 10 and count
// 100, an offset of -20 from origin 1 gives -10 and so 0, an offset of -5 from origin 2 gives 95,
// and an offset of 120 from origin 0 gives 100.
int32_t cvFsSeekSector(int32_t position, int32_t count, int32_t offset, int32_t origin, int32_t otherwise)
{
    // The sums are made in 64 bits, so a large offset cannot overflow before the limits are
    // applied.
    int64_t pos;
    switch (origin) {
    case 0:
        pos = offset;
        break;
    case 1:
        pos = (int64_t)position + offset;
        break;
    case 2:
        pos = (int64_t)count + offset;
        break;
    default:
        // An unknown origin uses the caller's fallback position, which is limited in the same way.
        pos = otherwise;
        break;
    }
    if (pos < 0)
        pos = 0;
    if (pos > count)
        pos = count;
    return (int32_t)pos;
}
