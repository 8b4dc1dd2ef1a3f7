/*
 * Opens and closes the driver channel, sends commands and collects answers, copies to and from
 * SRAM, and supplies logging and timing. bcLibInit must come first: it reads the driver version,
 * and the two interface flags set from it decide whether commands and waits use the driver's own
 * handles or the slot code for old drivers. Commands, SRAM chunks and logging each have their own
 * lock. Delays and time limits take their time from bcGetTime, so a clock set with bcSetClock
 * governs them too.
 */
#include "cabinet/baseboard/bc_lib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "cabinet/baseboard/bc_cmd_old.h"
#include "cabinet/baseboard/bc_lib_p.h"
#include "cabinet/baseboard/bc_shm.h"
#include "varenholt/lbb/lbb.h"

const char bcLibVersion[] = "\nbcLib Ver.0.42 Build:" __DATE__ " " __TIME__ "\n";

// Negative while the channel is closed; bcLibInit and bcLibExit use it to tell whether there is
// anything to do.
int32_t g_fdBb = -1;
uint32_t s_DrvVer;
int s_bUse015ioctl;
int s_bUse100ioctl;
// The locks live as long as the process, so a thread that reaches the channel
// after it has been closed finds a refused request, not a dead lock.
pthread_mutex_t s_sem = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t s_semShm = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t s_semSram = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t s_semLog = PTHREAD_MUTEX_INITIALIZER;
static uint32_t s_logMask;
static struct timeval s_tv[256];
static BcClockFn s_clock;

static const long BC_CLEANUP_WAIT_US = 200000;
static const int BC_SRAM_READ_CHUNK = 512;
static const int BC_SRAM_WRITE_CHUNK = 1024;
static const uint32_t BC_SRAM_PAUSE_US = 50;

// Null brings gettimeofday back. A replacement must keep advancing, since bcUDelay loops until
// enough time has passed on it.
void bcSetClock(BcClockFn clock) { s_clock = clock; }

void bcGetTime(struct timeval* now)
{
    if (s_clock)
        s_clock(now);
    else
        gettimeofday(now, nullptr);
}

static void _bcClose()
{
    lbbClose(g_fdBb);
    g_fdBb = -1;
}

int bcLibInit()
{
    // Already open: the interface is fixed for the life of the opening.
    if (g_fdBb >= 0)
        return 1;
    int fd = lbbOpen(LBB_DEVICE_PATH, O_RDWR);
    if (fd < 0)
        return 0;
    g_fdBb = fd;

    uint8_t v[4] = {0, 0, 0, 0};
    // A failed request and an all-zero answer both count as version 0, which selects the old
    // interface.
    if (lbbIoctl(g_fdBb, LBB_IOC_VERSION, (uintptr_t)v) != 0 || (v[0] | v[1] | v[2] | v[3]) == 0)
        s_DrvVer = 0;
    else
        s_DrvVer = ((uint32_t)v[0] << 24) | ((uint32_t)v[1] << 16) | ((uint32_t)v[2] << 8) | v[3];
    // Must precede the steps below, which branch on the flags set here.
    bcChangeDriverInterface(s_DrvVer);
    if (!s_bUse015ioctl)
        bcLibInitOld();

    if (!bcShmInit()) {
        _bcClose();
        return 0;
    }
    // From driver 1.00 on, neither the start request nor the cleanup is made.
    if (s_bUse100ioctl)
        return 1;
    // On failure the window and the channel are undone, so a later bcLibInit starts afresh.
    if (lbbIoctl(g_fdBb, LBB_IOC_START, 0) != 0) {
        bcShmExit();
        _bcClose();
        return 0;
    }
    bcCleanUpTargetCommandArea();
    return 1;
}

int bcLibExit()
{
    if (g_fdBb < 0)
        return 1;
    _bcClose();
    bcShmExit();
    return 1;
}

uint32_t bcGetDriverVersion() { return s_DrvVer; }

int bcCheckDriverVersion(uint32_t version, uint32_t wanted)
{
    // Only the upper two version bytes count: 0x00150200 meets 0x00150000, as 0x0015 equals
    // 0x0015, but not 0x01000000.
    return (version >> 16) >= (wanted >> 16) ? 1 : 0;
}

void bcChangeDriverInterface(uint32_t version)
{
    // A version that meets 1.00 also meets 0.15, so the second flag is set whenever the first is.
    s_bUse100ioctl = bcCheckDriverVersion(version, 0x01000000);
    s_bUse015ioctl = bcCheckDriverVersion(version, 0x00150000);
}

void bcCleanUpTargetCommandArea()
{
    if (s_bUse015ioctl)
        return;
    BC_ACK ack;
    // Throws away answers left from before this opening, which would otherwise be filed under
    // slots of new commands. It ends once 200 ms pass with nothing to read.
    while (lbbWaitReadable(g_fdBb, BC_CLEANUP_WAIT_US) > 0)
        lbbIoctl(g_fdBb, LBB_IOC_OLD_TAKE, (uintptr_t)&ack);
}

void bcGetVersionString(const uint8_t* v, char* text)
{
    // The caller's buffer must hold 24 bytes.
    const size_t size = 24;
    // Version bytes are printed as hex digits: 1, 0x02, 'a' gives 1.02a, and without a lowercase
    // letter in the third byte just 1.02.
    if (v[0] != 0 || v[1] > 15) {
        if (v[2] >= 'a' && v[2] <= 'z')
            snprintf(text, size, "%x.%02x%c", v[0], v[1], v[2]);
        else
            snprintf(text, size, "%x.%02x", v[0], v[1]);
    } else if (v[1] != 0) {
        snprintf(text, size, "%x.%02x (%02x%02x%02x%02x)", v[0], v[1], v[0], v[1], v[2], v[3]);
    } else if (v[3] != 0) {
        snprintf(text, size, "%hhx.%hhx.%hhx-%hhx", v[0], v[1], v[2], v[3]);
    } else {
        snprintf(text, size, "%hhx.%hhx.%hhx", v[0], v[1], v[2]);
    }
}

int bcGetRevisionString(const uint8_t* v, char* text)
{
    // Four bytes are enough for the largest value, 255, and its ending zero.
    return snprintf(text, 4, "%u", (unsigned)v[3]);
}

int bcGetBasefirmDateString(const uint8_t* d, char* text)
{
    // The bytes are printed as hex, so 0x20 0x09 0x03 0x17 gives 2009/3/17. The longest text is 10
    // characters, within the 12 bytes the caller must supply.
    return snprintf(text, 12, "%02hhx%02hhx/%hhx/%hhx", d[0], d[1], d[2], d[3]);
}

int bcLog(uint32_t mask, const char* format, ...)
{
    BcLock lock(&s_semLog);
    // The mask starts at 0, so nothing is printed until bcSetLogMask sets a bit. A message that is
    // held back returns the mask instead of a character count.
    if (!(mask & s_logMask))
        return (int)s_logMask;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    int n = printf("(BC):%s", text);
    fflush(stdout);
    return n;
}

uint32_t bcSetLogMask(uint32_t mask)
{
    BcLock lock(&s_semLog);
    uint32_t previous = s_logMask;
    s_logMask = mask;
    return previous;
}

int bcSendBaseCommand(const BC_CMD* command)
{
    if (!command)
        return BC_ERR_REFUSED;
    BcLock lock(&s_sem);
    if (!s_bUse015ioctl)
        return bcWriteHostCommand(command);
    // The driver writes its reply into the code word, so it gets a copy and the caller's command
    // stays unchanged.
    BC_CMD copy = *command;
    // Bit 31 marks an accepted command and the other bits are the handle: 0x80000005 gives handle
    // 5.
    if (lbbIoctl(g_fdBb, LBB_IOC_POST, (uintptr_t)&copy) != 0 || !(copy.code & 0x80000000u))
        return BC_ERR_REFUSED;
    return (int)(copy.code & 0x7FFFFFFF);
}

int _bcAnswerWords(uint32_t flags)
{
    uint32_t n = flags & BC_WAIT_WORDS;
    // Counts outside 2 to 6 mean one word, so flags of 0 still copy one word when a buffer is
    // given.
    return n >= 2 && n <= 6 ? (int)n : 1;
}

int bcWaitAck(int handle, uint32_t* words, uint32_t flags)
{
    // Held for the whole wait, so a blocking wait keeps other threads from posting or polling
    // until it ends.
    BcLock lock(&s_sem);
    // A negative handle turns into a huge slot number here, which bcWaitAckOld rejects as out of
    // range.
    if (!s_bUse015ioctl)
        return bcWaitAckOld((uint32_t)handle, words, flags);
    if (handle < 0) {
        // Takes the log lock while the command lock is held, so bcLog must never take the command
        // lock itself.
        bcLog(1, "[%s] ID=%08X\n", "bcWaitAck", (unsigned)handle);
        return BC_ERR_HANDLE;
    }
    int result;
    do {
        BC_ACK ack = {};
        ack.head = (uint32_t)handle;
        if (lbbIoctl(g_fdBb, LBB_IOC_POLL, (uintptr_t)&ack) != 0)
            return BC_ERR_HANDLE;
        // Without bit 31 in the head there is no answer yet; a poll then returns 0 and a blocking
        // wait asks again.
        if (!(ack.head & 0x80000000u)) {
            result = 0;
        } else if (ack.status < 0) {
            // Negative board statuses are all reported as this one code, and the words are left
            // untouched.
            result = BC_ERR_REFUSED;
        } else {
            result = ack.status;
            if (words && result > 0)
                memcpy(words, ack.value, sizeof(uint32_t) * _bcAnswerWords(flags));
        }
    } while (result == 0 && !(flags & BC_WAIT_POLL));
    return result;
}

int bcSramGetSize()
{
    uint32_t size = 0;
    if (lbbIoctl(g_fdBb, LBB_IOC_SRAM_SIZE, (uintptr_t)&size) != 0)
        return -1;
    return (int)size;
}

static bool _bcSramAligned(uintptr_t buffer, uint32_t address, int size)
{
    // A null buffer passes only with size 0, where the copy loops do nothing.
    return buffer % 4 == 0 && address % 4 == 0 && size >= 0 && size % 4 == 0 && (buffer != 0 || size == 0);
}

// A chunk the driver refuses ends the copy with -1: the backup records above
// must see a transfer that did not happen (chunks before it have moved).
int bcSramCopyFrom(void* buffer, uint32_t address, int size)
{
    if (!_bcSramAligned((uintptr_t)buffer, address, size))
        return -1;
    for (int done = 0; done < size;) {
        // 1300 bytes are read as 512, 512 and 276; bcSramCopyTo splits the same size into 1024 and
        // 276.
        int n = size - done < BC_SRAM_READ_CHUNK ? size - done : BC_SRAM_READ_CHUNK;
        LBB_SRAM_READ_ARG arg = {static_cast<uint8_t*>(buffer) + done, address + (uint32_t)done, (uint32_t)n};
        // Taken per chunk, so other threads can get in between chunks but not during the pause
        // after one. A long copy is therefore not atomic.
        BcLock lock(&s_semSram);
        int status = lbbIoctl(g_fdBb, LBB_IOC_SRAM_READ, (uintptr_t)&arg);
        bcUDelay(BC_SRAM_PAUSE_US);
        if (status < 0)
            return -1;
        done += n;
    }
    return size;
}

int bcSramCopyTo(uint32_t address, const void* buffer, int size)
{
    if (!_bcSramAligned((uintptr_t)buffer, address, size))
        return -1;
    for (int done = 0; done < size;) {
        int n = size - done < BC_SRAM_WRITE_CHUNK ? size - done : BC_SRAM_WRITE_CHUNK;
        LBB_SRAM_WRITE_ARG arg = {address + (uint32_t)done, static_cast<const uint8_t*>(buffer) + done, (uint32_t)n};
        BcLock lock(&s_semSram);
        int status = lbbIoctl(g_fdBb, LBB_IOC_SRAM_WRITE, (uintptr_t)&arg);
        bcUDelay(BC_SRAM_PAUSE_US);
        if (status < 0)
            return -1;
        done += n;
    }
    return size;
}

int bcSramSet(uint32_t address, uint8_t fill, int size)
{
    if (address % 4 != 0 || size < 0 || size % 4 != 0)
        return -1;
    // Aligned because bcSramCopyTo refuses other buffers. 600 bytes go out as 256, 256 and 88.
    alignas(4) uint8_t block[256];
    memset(block, fill, sizeof block);
    for (int done = 0; done < size;) {
        int n = size - done < (int)sizeof block ? size - done : (int)sizeof block;
        if (bcSramCopyTo(address + (uint32_t)done, block, n) < 0)
            return -1;
        done += n;
    }
    return size;
}

void bcUDelay(uint32_t microseconds)
{
    struct timeval start, now;
    uint32_t elapsed;
    bcGetTime(&start);
    do {
        bcGetTime(&now);
        // bcSubTv gives 2000000000 when the clock steps back or jumps by 2000 s or more. The
        // second loop condition ends the delay then, even for a longer request.
        elapsed = (uint32_t)bcSubTv(&now, &start);
    } while (elapsed < microseconds && elapsed < 2000000000u);
}

void bcStartTime(unsigned index)
{
    if (index < 256)
        bcGetTime(&s_tv[index]);
}

int bcSnapTime(unsigned index)
{
    if (index >= 256)
        return 0;
    struct timeval now;
    bcGetTime(&now);
    // Microseconds since bcStartTime on this index. A timer never started holds zero, which
    // against gettimeofday gives the limit value.
    return bcSubTv(&now, &s_tv[index]);
}

int bcSnapTimeP(unsigned index) { return bcSnapTime(index); }

int bcSubTv(const struct timeval* later, const struct timeval* earlier)
{
    const int limit = 2000000000;
    long long seconds = (long long)later->tv_sec - earlier->tv_sec;
    // Checked before multiplying, so the result fits an int: the largest is 1999 s and 999999 us,
    // just under the limit.
    if (seconds >= 2000 || seconds <= -2000)
        return limit;
    // The microsecond part may be negative: from 4.9 s to 5.1 s it is 1000000 - 800000 = 200000.
    long long us = seconds * 1000000 + ((long long)later->tv_usec - earlier->tv_usec);
    return us < 0 ? limit : (int)us;
}

int bcCmdTimeout(const struct timeval* later, const struct timeval* earlier)
{
    // True only beyond 10 s; a clock that went backwards also counts as timed out, through the
    // limit value.
    return bcSubTv(later, earlier) > 10000000 ? 1 : 0;
}
