/*
 * Lets a range of memory be read like a file: the name spells out address and size in hexadecimal,
 * and the device table at the end plugs the functions into the virtual file system. Opening checks
 * the name, takes a free record from a fixed table under the lock and keeps a copy of the name; a
 * read parses that copy again to find the address. The copying is done within mfCiReqRd itself, so
 * a handle needs no server calls to make progress. Positions and request lengths count sectors,
 * while sizes and transfer counts are in bytes.
 */
#include "middleware/kdx/mfci.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "middleware/kdx/svm.h"

// A record is free while in_use is 0, the state static storage gives them all at startup.
static MFCI_OBJ mfci_handles[MFCI_HANDLE_MAX];
static CVFS_ERRFN mfci_errfn = nullptr;
static void* mfci_errobj = nullptr;

// Messages are dropped while no function is registered.
static void _mfciErr(const char* msg, MFCI_HANDLE h = nullptr)
{
    if (mfci_errfn)
        mfci_errfn(mfci_errobj, msg, h);
}

static void _mfciErrName(const char* format, const char* name)
{
    char msg[300];
    snprintf(msg, sizeof(msg), format, name);
    _mfciErr(msg);
}

static int32_t _mfciIsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Address and size of a name "<address><separator><size>", both hexadecimal.
// 0 (reported when `report` is set) for a name that does not describe a block
// of memory: no address digits or more than 8, no size, a size that is not
// one hexadecimal number, a negative size or a block past 0xFFFFFFFF.
static int32_t _mfciGetAdrSize(const char* name, uint32_t* adr, int32_t* size, int32_t report)
{
    size_t len = strlen(name);
    // An overlong name is reported here but still parsed: "00010000.000001801" has 18 characters,
    // and mfCiGetFileSize still gives its size, 6145. Refusing it is left to mfCiOpen.
    if (len > MFCI_NAME_LEN - 1 && report) {
        char msg[300];
        snprintf(msg, sizeof(msg), "E01100308:length of '%.200s' is over %d bytes.(mfci_get_adr_size)", name,
                 MFCI_NAME_LEN);
        _mfciErr(msg);
    }
    const char* p = name;
    uint32_t a = 0;
    // The loop may take a ninth digit so that the check below can tell an address that is too long
    // from one of 8 digits.
    while (_mfciIsHex(*p) && p - name < 9) {
        a = (a << 4) | (uint32_t)(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        p++;
    }
    if (p == name || p - name > 8) {
        if (report)
            _mfciErrName("E01100310:illegal address in '%.200s'.(mfci_get_adr_size)", name);
        return 0;
    }
    // Whatever single character follows the address counts as the separator. A name that ends here
    // leaves p on the terminator and fails the size check.
    if (*p != '\0')
        p++;
    char* end = nullptr;
    errno = 0;
    // strtoul would skip leading blanks and take a sign, so the first character must be a digit.
    // When it is not, end stays null and the test below stops before reading it. errno catches a
    // value too large for unsigned long.
    unsigned long s = _mfciIsHex(*p) ? strtoul(p, &end, 16) : 0;
    if (!_mfciIsHex(*p) || *end != '\0' || errno != 0) {
        if (report)
            _mfciErrName("E01100311:illegal size in '%.200s'.(mfci_get_adr_size)", name);
        return 0;
    }
    if (s > 0x7FFFFFFFul) {
        if (report)
            _mfciErrName("E01100312:size of '%.200s' is negative.(mfci_get_adr_size)", name);
        return 0;
    }
    // The sum is taken in 64 bits so it cannot wrap: FFFFF800.800 ends exactly at 0x100000000 and
    // passes, FFFFF800.801 does not. Address 0 passes only with size 0.
    if ((uint64_t)a + s > 0x100000000ull || (a == 0 && s != 0)) {
        if (report)
            _mfciErrName("E01100313:'%.200s' is not a block of memory.(mfci_get_adr_size)", name);
        return 0;
    }
    *adr = a;
    *size = (int32_t)s;
    return 1;
}

// The caller must hold the lock and fill the record with _mfciReset before letting go, or a second
// open could be given the same one.
static MFCI_HANDLE _mfciTakeHandle(void)
{
    for (MFCI_OBJ& e : mfci_handles)
        if (!e.in_use)
            return &e;
    return nullptr;
}

static void _mfciReset(MFCI_HANDLE h, const char* name, int32_t size)
{
    memset(h, 0, sizeof(*h));
    // The copy has no bound of its own; callers must pass a name that fits the field.
    strcpy(h->name, name);
    h->sct_len = MFCI_SECTOR_LEN;
    h->file_size = size;
    // Rounds up, in 64 bits because the sum can pass INT32_MAX: 6145 bytes give (6145 + 2047) /
    // 2048 = 4 sectors.
    h->sct_count = (int32_t)(((int64_t)size + MFCI_SECTOR_LEN - 1) / MFCI_SECTOR_LEN);
    h->stat = CVFS_STAT_IDLE;
    h->in_use = 1;
}

void mfCrsLock(void) { SVM_Lock(); }

void mfCrsUnlock(void) { SVM_Unlock(); }

void mfCiEntryErrFunc(CVFS_ERRFN fn, void* obj)
{
    mfci_errfn = fn;
    mfci_errobj = obj;
}

int32_t mfCiGetFileSize(const char* name)
{
    uint32_t adr;
    int32_t size;
    if (name == nullptr || !_mfciGetAdrSize(name, &adr, &size, 1))
        return 0;
    return size;
}

MFCI_HANDLE mfCiOpen(const char* name, void*, int32_t mode)
{
    if (name == nullptr) {
        _mfciErr("E01100301:fname is null.(mfCiOpen)");
        return nullptr;
    }
    if (mode != 0) {
        _mfciErr("E01100302:rw is illigal.(mfCiOpen)");
        return nullptr;
    }
    // The whole name must fit the handle: every read parses it again.
    uint32_t adr;
    int32_t size;
    if (!_mfciGetAdrSize(name, &adr, &size, 1) || strlen(name) > MFCI_NAME_LEN - 1)
        return nullptr;
    mfCrsLock();
    MFCI_HANDLE h = _mfciTakeHandle();
    if (h)
        _mfciReset(h, name, size);
    mfCrsUnlock();
    // Reported after the unlock, so the error function does not run with this lock held.
    if (h == nullptr)
        _mfciErr("E01100303:not enough handle resource.(mfCiOpen)");
    return h;
}

// The entry number is checked but not stored. The handle gets an empty name and no sectors, so a
// read through it completes at once with 0.
MFCI_HANDLE mfCiOpenEntry(int32_t entry, void*, int32_t mode)
{
    if (entry <= 0) {
        _mfciErr("E1041001:invalid entry number.(mfCiOpenEntry)");
        return nullptr;
    }
    if (mode != 0) {
        _mfciErr("E1041002:rw is illigal.(mfCiOpenEntry)");
        return nullptr;
    }
    mfCrsLock();
    MFCI_HANDLE h = _mfciTakeHandle();
    if (h)
        _mfciReset(h, "", 0);
    mfCrsUnlock();
    if (h == nullptr)
        _mfciErr("E1041002:not enough handle resource.(mfCiOpenEntry)");
    return h;
}

void mfCiClose(MFCI_HANDLE h)
{
    if (h == nullptr)
        return;
    // mfCiStopTr takes the lock itself, so it is called before the lock is taken here.
    mfCiStopTr(h);
    mfCrsLock();
    if (h->in_use)
        memset(h, 0, sizeof(*h));
    mfCrsUnlock();
}

int32_t mfCiSeek(MFCI_HANDLE h, int32_t offset, int32_t origin)
{
    if (h == nullptr) {
        _mfciErr("E01100305:handl is null.");
        return 0;
    }
    mfCrsLock();
    h->position = cvFsSeekSector(h->position, h->sct_count, offset, origin, h->position);
    const int32_t pos = h->position;
    mfCrsUnlock();
    return pos;
}

int32_t mfCiTell(MFCI_HANDLE h)
{
    if (h == nullptr) {
        _mfciErr("E01100306:handl is null.");
        return 0;
    }
    return h->position;
}

int32_t mfCiReqRd(MFCI_HANDLE h, int32_t nsct, void* buf)
{
    if (h == nullptr) {
        _mfciErr("E01100307:handl is null.");
        return 0;
    }
    if (nsct < 0) {
        _mfciErr("E01100308:nsct < 0.(mfCiReqRd)", h);
        return 0;
    }
    if (buf == nullptr) {
        _mfciErr("E01100309:buf is null.(mfCiReqRd)", h);
        return 0;
    }
    if (nsct == 0) {
        h->stat = CVFS_STAT_COMPLETE;
        return 0;
    }
    mfCrsLock();
    // The lock is not held during the copy, so a second read can arrive on a busy handle. It is
    // turned away before it touches the running read's fields.
    if (h->stat == CVFS_STAT_EXEC) {
        mfCrsUnlock();
        return 0;
    }
    h->num_tr = 0;
    // Cut to what is left: at position 3 of 4, a request for 8 sectors becomes 1. At the end it
    // becomes 0, and the request completes with nothing copied.
    int32_t count = nsct < h->sct_count - h->position ? nsct : h->sct_count - h->position;
    h->req_sct = count;
    int64_t bytes = (int64_t)count * h->sct_len;
    uint32_t adr = 0;
    int32_t size = 0;
    if (bytes <= 0 || !_mfciGetAdrSize(h->name, &adr, &size, 0)) {
        h->stat = CVFS_STAT_COMPLETE;
        mfCrsUnlock();
        return 0;
    }
    int64_t offset = (int64_t)h->position * h->sct_len;
    h->byte_offset = (int32_t)offset;
    h->byte_length = (int32_t)bytes;
    h->stat = CVFS_STAT_EXEC;
    // For "10000.1801" at position 3 the offset is 6144, so 1 byte is copied and the other 2047 of
    // the sector are zeroed.
    int64_t valid = (int64_t)size - offset;
    if (valid < 0)
        valid = 0;
    if (valid > bytes)
        valid = bytes;
    mfCrsUnlock();
    memcpy(buf, (const void*)(uintptr_t)(adr + (uint32_t)offset), (size_t)valid);
    memset((char*)buf + valid, 0, (size_t)(bytes - valid));
    mfCrsLock();
    h->stat = CVFS_STAT_COMPLETE;
    h->position += count;
    // Counts whole sectors, zero fill included: 2048 in the case above.
    h->num_tr = (int32_t)bytes;
    mfCrsUnlock();
    return count;
}

void mfCiStopTr(MFCI_HANDLE h)
{
    if (h == nullptr) {
        _mfciErr("E0092912:handl is null.");
        return;
    }
    mfCrsLock();
    h->stat = CVFS_STAT_IDLE;
    mfCrsUnlock();
}

int32_t mfCiGetStat(MFCI_HANDLE h)
{
    if (h == nullptr) {
        _mfciErr("E0092912:handl is null.");
        return 0;
    }
    return h->stat;
}

int32_t mfCiGetSctLen(MFCI_HANDLE h)
{
    if (h == nullptr) {
        _mfciErr("E0040301:handl is null.");
        return 0;
    }
    return h->sct_len;
}

static int32_t _mfciSaturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : (int32_t)v; }

void mfCiSetSctLen(MFCI_HANDLE h, int32_t len)
{
    if (h == nullptr) {
        _mfciErr("E0040302:handl is null.");
        return;
    }
    if (len <= 0) {
        _mfciErr("E0040303:illegal sector length.(mfCiSetSctLen)", h);
        return;
    }
    mfCrsLock();
    int32_t old = h->sct_len;
    h->sct_len = len;
    h->sct_count = (int32_t)(((int64_t)h->file_size + len - 1) / len);
    // Keeps the byte position, rounded down to a whole sector: position 3 at 2048 bytes becomes 12
    // at 512 bytes, but 1 at 4096.
    h->position = _mfciSaturate((int64_t)old * h->position / len);
    h->num_tr = _mfciSaturate((int64_t)len * h->req_sct);
    mfCrsUnlock();
}

int32_t mfCiGetNumTr(MFCI_HANDLE h)
{
    if (h == nullptr) {
        _mfciErr("E0092912:handl is null.");
        return 0;
    }
    return h->num_tr;
}

int32_t mfCiOptFn1(MFCI_HANDLE h, int32_t code, int32_t, int32_t)
{
    if (h == nullptr)
        return 0;
    uint32_t adr = 0;
    int32_t size = 0;
    switch (code) {
    case 200:
    case 202:
    case 204:
    case 299:
    case 301:
        return 0;
    case 201:
        return h->num_tr;
    case 300:
    case 302:
        return h->file_size;
    case 600:
        return 1;
    // An address of 0x80000000 or more comes back negative; a cast to uint32_t restores it.
    case 203:
        // The block's address and size, as the name gives them.
        return _mfciGetAdrSize(h->name, &adr, &size, 0) ? (int32_t)adr : 0;
    case 205:
        return _mfciGetAdrSize(h->name, &adr, &size, 0) ? size : 0;
    default:
        return -1;
    }
}

void mfCiExecServer(void) {}

void mfCiExecHndl(void) {}

// The entries are positional, so their order must follow the members of CVFS_DEVICE_IF.
// mfCiOpenEntry is not offered through the table.
static const CVFS_DEVICE_IF mfci_interface = {
    mfCiExecServer,
    mfCiEntryErrFunc,
    mfCiGetFileSize,
    nullptr,
    CvfsOpenOp<mfCiOpen>::call,
    CvfsHandleOp<mfCiClose>::call,
    CvfsHandleOp<mfCiSeek>::call,
    CvfsHandleOp<mfCiTell>::call,
    CvfsHandleOp<mfCiReqRd>::call,
    nullptr,
    CvfsHandleOp<mfCiStopTr>::call,
    CvfsHandleOp<mfCiGetStat>::call,
    CvfsHandleOp<mfCiGetSctLen>::call,
    CvfsHandleOp<mfCiSetSctLen>::call,
    CvfsHandleOp<mfCiGetNumTr>::call,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    CvfsHandleOp<mfCiOptFn1>::call,
    nullptr,
};

const CVFS_DEVICE_IF* mfCiGetInterface(void) { return &mfci_interface; }
