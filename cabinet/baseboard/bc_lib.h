// The main board's side of the baseboard channel: opening "/dev/lbb" and
// choosing among the driver's three interfaces, posting 32-byte commands and
// collecting their answers by handle, backup-memory copies, version texts,
// the channel's log and its timing helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/time.h>

// A command: word 0 the code in bits 0 to 23 (the old interface adds the
// request bit 31 and the slot in bits 24 to 30), words 1 to 7 its parameters.
struct BC_CMD {
    uint32_t code;
    uint32_t param[7];
};
static_assert(sizeof(BC_CMD) == 32, "command record");
static_assert(offsetof(BC_CMD, param) == 4, "command parameters");

// An answer: word 0 bit 31 set when answered (old interface: the slot in
// bits 24 to 30), word 1 the status, words 2 to 7 the answer values.
struct BC_ACK {
    uint32_t head;
    int32_t status;
    uint32_t value[6];
};
static_assert(sizeof(BC_ACK) == 32, "answer record");
static_assert(offsetof(BC_ACK, status) == 4, "answer status");
static_assert(offsetof(BC_ACK, value) == 8, "answer values");

// Wait flags of bcWaitAck: the low three bits give the answer words to copy
// (2 to 6; 0, 1 and 7 copy one); BC_WAIT_POLL returns 0 at once when there is
// no answer yet.
enum : uint32_t {
    BC_WAIT_WORDS = 0x7,
    BC_WAIT_POLL = 0x100,
};

// Results of the channel beside handles and statuses.
enum {
    BC_ERR_REFUSED = -1,
    BC_ERR_HANDLE = -11,
    BC_ERR_BUSY = -21,
    BC_ERR_ARGUMENT = -22,
};

extern int32_t g_fdBb;
extern const char bcLibVersion[];

// 1 when the device opened (or was open) and the interface is set up, else 0
// (closed).
int bcLibInit();
// Closes the device when it is open and ends the shared memory; 1.
int bcLibExit();

uint32_t bcGetDriverVersion();
// 1 when the upper 16 bits of version are at least those of wanted.
int bcCheckDriverVersion(uint32_t version, uint32_t wanted);
void bcChangeDriverInterface(uint32_t version);
// Old interface: drops the answers still waiting in the driver.
void bcCleanUpTargetCommandArea();

// Version texts of four version bytes; text needs 24 bytes.
void bcGetVersionString(const uint8_t* version, char* text);
// "%u" of byte 3; text needs 4 bytes. Returns the characters written.
int bcGetRevisionString(const uint8_t* version, char* text);
// A binary-coded-decimal date "yyyy/m/d"; text needs 12 bytes.
int bcGetBasefirmDateString(const uint8_t* date, char* text);

// Writes "(BC):" and the message (at most 255 characters) to standard output
// when mask shares a bit with the log mask: the characters written, else the
// log mask.
int bcLog(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Sets the log mask (0 at start); returns the previous one.
uint32_t bcSetLogMask(uint32_t mask);

// Posts a command: its handle (0 or more), or a negative result.
int bcSendBaseCommand(const BC_CMD* command);
// Collects the answer of a handle: the positive status, 0 when a poll-once
// wait finds no answer yet, or a negative result. The answer values are
// copied into words (when given) only for a positive status, or for any
// filed answer on the old interface.
int bcWaitAck(int handle, uint32_t* words, uint32_t flags);

// Backup memory. Buffers, addresses and sizes must be multiples of 4 (else
// -1 and nothing moves). Results: the size, or -1.
int bcSramGetSize();
int bcSramCopyFrom(void* buffer, uint32_t address, int size);
int bcSramCopyTo(uint32_t address, const void* buffer, int size);
int bcSramSet(uint32_t address, uint8_t fill, int size);

// Timing on the time of day.
void bcUDelay(uint32_t microseconds);
void bcStartTime(unsigned index);
int bcSnapTime(unsigned index);
int bcSnapTimeP(unsigned index);
// Microseconds from earlier to later; 2000000000 when the seconds differ by
// 2000 or more or later lies before earlier.
int bcSubTv(const struct timeval* later, const struct timeval* earlier);
// 1 when more than 10000 ms lie between the two times.
int bcCmdTimeout(const struct timeval* later, const struct timeval* earlier);

// The time-of-day source of the channel's waits and stopwatches; null
// restores gettimeofday. Lets tests drive the channel's pauses and limits.
typedef void (*BcClockFn)(struct timeval* now);
void bcSetClock(BcClockFn clock);
void bcGetTime(struct timeval* now);
