/*
 * Turns calls into numbered commands for the baseboard and builds the board's record operations on
 * top of them. A request goes through _bcPost to bcSendBaseCommand, which gives a handle, and the
 * answer is fetched with bcWaitAck, where 0 means no answer yet and a negative value a failure.
 * Bulk data does not travel in the command words: a block is taken from the shared window, the
 * board is told its offset, and the bytes are copied out or changed in place before the block is
 * freed. The configuration sector is changed by reading it whole, altering a few bytes and writing
 * it whole. The boot settings are shared state, read only when a boot line is made.
 */
#include "cabinet/baseboard/bc_cmd.h"

#include <cstdio>
#include <cstring>

#include "cabinet/baseboard/bc_shm.h"

const char bcCmdVersion[] = "\nbcCmd Ver.0.27 Build:" __DATE__ " " __TIME__ "\n";

// 300 ms, spent in bcUDelay, which loops on the clock instead of sleeping, so the calling thread
// stays busy for the whole pause.
static const uint32_t BC_BOARD_PAUSE_US = 300000;

// The boot line's settings. The login is a credential of the baseboard's
// boot loader; it stays a setting so that a cabinet can carry its own.
static const char* const BC_BOOT_DEFAULT_HOST = "192.168.0.1";
static const char* const BC_BOOT_DEFAULT_IMAGE = "/boot/lbb/image";
static const char* const BC_BOOT_DEFAULT_LOGIN = "xcdpwxf";
// Current settings, starting as copies of the defaults. They are read when _bcMakeBootLine runs,
// so a change shows up in flash only with the next network property write.
static char s_bootHost[64] = "192.168.0.1";
static char s_bootImage[64] = "/boot/lbb/image";
static char s_bootUser[64] = "xcdpwxf";
static char s_bootPassword[64] = "xcdpwxf";

// The 64 is the size of the four setting buffers. A new target must be at least that large, since
// the function gets only a pointer. snprintf cuts the text to 63 characters and always ends it.
static void _bcSetText(char* to, const char* text, const char* fallback)
{
    snprintf(to, 64, "%s", text ? text : fallback);
}

void bcSetBootHost(const char* address, const char* imagePath)
{
    _bcSetText(s_bootHost, address, BC_BOOT_DEFAULT_HOST);
    _bcSetText(s_bootImage, imagePath, BC_BOOT_DEFAULT_IMAGE);
}

void bcSetBootLogin(const char* user, const char* password)
{
    _bcSetText(s_bootUser, user, BC_BOOT_DEFAULT_LOGIN);
    _bcSetText(s_bootPassword, password, BC_BOOT_DEFAULT_LOGIN);
}

// Unused words go out as zero. The result is the handle to poll with, or a negative code when the
// post failed.
static int _bcPost(uint32_t code, uint32_t w1 = 0, uint32_t w2 = 0, uint32_t w3 = 0, uint32_t w4 = 0,
                   uint32_t w5 = 0, uint32_t w6 = 0, uint32_t w7 = 0)
{
    BC_CMD command = {code, {w1, w2, w3, w4, w5, w6, w7}};
    return bcSendBaseCommand(&command);
}

// Polls once for up to three answer words; the outputs given are written
// only for a positive status.
static int _bcRet(int handle, uint32_t* out1, uint32_t* out2 = nullptr, uint32_t* out3 = nullptr)
{
    uint32_t words[6] = {};
    // The last output given sets how many words are asked for: with out3 it is 3 even if out2 is
    // null, and the null ones are skipped below. The count shares the flags word with
    // BC_WAIT_POLL.
    uint32_t count = out3 ? 3 : out2 ? 2 : 1;
    int result = bcWaitAck(handle, words, BC_WAIT_POLL | count);
    if (result > 0) {
        if (out1)
            *out1 = words[0];
        if (out2)
            *out2 = words[1];
        if (out3)
            *out3 = words[2];
    }
    return result;
}

// Lets the log commands take a null pair, which is sent as two zeros.
static uint32_t _bcPairWord(const uint32_t* pair, int i) { return pair ? pair[i] : 0; }

// Polls an answer operation until it gives a result.
static int _bcPollUntil(int (*ret)(int), int handle)
{
    int result;
    // Only 0 means "ask again". A negative handle from a failed post also ends the loop, because
    // bcWaitAck answers it with a negative code on both driver interfaces, so callers may pass the
    // handle on unchecked.
    do {
        result = ret(handle);
    } while (result == 0);
    return result;
}

// Polls once for the status; the board's memory and EEPROM commands pause
// after a positive status before the next access.
static int _bcRetPausing(int handle)
{
    int result = bcWaitAck(handle, nullptr, BC_WAIT_POLL);
    // Neither a poll without an answer nor a failed one pauses, so a polling loop pays the 300 ms
    // once, at its end.
    if (result > 0)
        bcUDelay(BC_BOARD_PAUSE_US);
    return result;
}

int bcCmdSysInitReq() { return _bcPost(0x110); }
int bcCmdSysInitRet(int handle, uint32_t* out) { return _bcRet(handle, out); }

// Writes size bytes from the window offset to flash and blocks until the board answers. The
// failures are folded into -1, so a caller can test for a positive result.
int bcCmdSysFlashWrite(uint32_t flashAddress, uint32_t offset, uint32_t size, uint32_t word4)
{
    int handle = _bcPost(0x180, flashAddress, offset, size, word4);
    if (handle < 0)
        return -1;
    // Without BC_WAIT_POLL the wait runs until there is a result. No answer words are wanted here.
    int status = bcWaitAck(handle, nullptr, 0);
    return status > 0 ? status : -1;
}

int bcCmdJvsSenseReq() { return _bcPost(0x210); }
int bcCmdJvsSenseRet(int handle, uint32_t* sense) { return _bcRet(handle, sense); }

// The blocking form of the request and answer pair. A failed post gives its own negative code
// back, and sense is written only for a positive status.
int bcCmdJvsSense(uint32_t* sense)
{
    int handle = bcCmdJvsSenseReq();
    if (handle < 0)
        return handle;
    uint32_t words[6] = {};
    int result = bcWaitAck(handle, words, 1);
    if (result > 0 && sense)
        *sense = words[0];
    return result;
}

int bcCmdJvsUpdateReq(uint32_t sendOffset, uint32_t sendLength, uint32_t recvOffset, uint32_t recvCapacity)
{
    return _bcPost(0x220, sendOffset, sendLength, recvOffset, recvCapacity);
}

int bcCmdJvsUpdateRet(int handle, uint32_t* answerOffset, uint32_t* answerLength)
{
    // Checked before polling, so a bad call leaves the answer uncollected and the same handle can
    // be polled again.
    if (!answerOffset || !answerLength)
        return BC_ERR_ARGUMENT;
    return _bcRet(handle, answerOffset, answerLength);
}

int bcCmdMemEepromWriteReq(uint32_t a, uint32_t b, uint32_t c) { return _bcPost(0x360, a, b, c); }

int bcCmdMemEepromWriteRet(int handle) { return _bcRetPausing(handle); }

int bcCmdMemEepromWrite(uint32_t a, uint32_t b, uint32_t c)
{
    int handle = bcCmdMemEepromWriteReq(a, b, c);
    // A failed post needs no test of its own: its negative handle makes the first poll negative,
    // which gives 0 here.
    return _bcPollUntil(bcCmdMemEepromWriteRet, handle) > 0 ? 1 : 0;
}

int bcCmdMemEepromReadReq(uint32_t a, uint32_t b, uint32_t c)
{
    int handle = _bcPost(0x370, a, b, c);
    // The read pauses after its post as well as after its answer, unlike the write, which pauses
    // only after the answer. A complete read therefore takes at least 600 ms.
    bcUDelay(BC_BOARD_PAUSE_US);
    return handle;
}

int bcCmdMemEepromReadRet(int handle) { return _bcRetPausing(handle); }

int bcCmdMemEepromRead(uint32_t a, uint32_t b, uint32_t c)
{
    int handle = bcCmdMemEepromReadReq(a, b, c);
    return _bcPollUntil(bcCmdMemEepromReadRet, handle) > 0 ? 1 : 0;
}

// Fixes the word order shared by the log commands: a, b, c, the two pair words, e, f. Commands
// that have no e or f pass 0 in their place, so the positions never shift.
static int _bcLogReq(uint32_t code, uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e, uint32_t f)
{
    return _bcPost(code, a, b, c, _bcPairWord(pair, 0), _bcPairWord(pair, 1), e, f);
}

int bcCmdLogRestoreSectorReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e)
{
    return _bcLogReq(0x810, a, b, c, pair, e, 0);
}
int bcCmdLogRestoreSectorRet(int handle, uint32_t* out) { return _bcRet(handle, out); }
int bcCmdLogEraseUsedSectorReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e)
{
    return _bcLogReq(0x820, a, b, c, pair, e, 0);
}
int bcCmdLogEraseUsedSectorRet(int handle, uint32_t* out) { return _bcRet(handle, out); }
int bcCmdLogPutLogReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e)
{
    return _bcLogReq(0x830, a, b, c, pair, e, 0);
}
int bcCmdLogPutLogRet(int handle, uint32_t* out) { return _bcRet(handle, out); }
int bcCmdLogGetLogReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e, uint32_t f)
{
    return _bcLogReq(0x840, a, b, c, pair, e, f);
}
int bcCmdLogGetLogRet(int handle, uint32_t* out1, uint32_t* out2) { return _bcRet(handle, out1, out2); }
int bcCmdLogGetLogNumReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair)
{
    return _bcLogReq(0x850, a, b, c, pair, 0, 0);
}
int bcCmdLogGetLogNumRet(int handle, uint32_t* out1, uint32_t* out2) { return _bcRet(handle, out1, out2); }
int bcCmdLogGetFreeLogNumReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair)
{
    return _bcLogReq(0x860, a, b, c, pair, 0, 0);
}
int bcCmdLogGetFreeLogNumRet(int handle, uint32_t* out1, uint32_t* out2) { return _bcRet(handle, out1, out2); }
int bcCmdLogGetTotalLogNumReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair)
{
    return _bcLogReq(0x870, a, b, c, pair, 0, 0);
}
int bcCmdLogGetTotalLogNumRet(int handle, uint32_t* out1, uint32_t* out2) { return _bcRet(handle, out1, out2); }
int bcCmdLogEraseLogReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e)
{
    return _bcLogReq(0x880, a, b, c, pair, e, 0);
}
int bcCmdLogEraseLogRet(int handle, uint32_t* out) { return _bcRet(handle, out); }
int bcCmdLogEraseUsedSector2Req(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e)
{
    return _bcLogReq(0x890, a, b, c, pair, e, 0);
}
int bcCmdLogEraseUsedSector2Ret(int handle, uint32_t* out) { return _bcRet(handle, out); }
int bcCmdLogEraseUsedSector2LogicalReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair)
{
    return _bcLogReq(0x8A0, a, b, c, pair, 0, 0);
}
int bcCmdLogEraseUsedSector2LogicalRet(int handle, uint32_t* out) { return _bcRet(handle, out); }

static int _bcTestRet(int handle) { return bcWaitAck(handle, nullptr, BC_WAIT_POLL); }

// A board test: 0 when the post fails, else 1 when its status is positive.
static int _bcTest(uint32_t code)
{
    int handle = _bcPost(code);
    if (handle < 0)
        return 0;
    // The poll carries no pause and no limit on the number of tries; it ends with the first
    // non-zero status.
    return _bcPollUntil(_bcTestRet, handle) > 0 ? 1 : 0;
}

int bcCmdTestEtherReq() { return _bcPost(0xE30); }
int bcCmdTestEtherRet(int handle) { return _bcTestRet(handle); }
int bcCmdTestEther() { return _bcTest(0xE30); }
int bcCmdTestUsbReq() { return _bcPost(0xE40); }
int bcCmdTestUsbRet(int handle) { return _bcTestRet(handle); }
int bcCmdTestUsb() { return _bcTest(0xE40); }
int bcCmdTestUart1Req() { return _bcPost(0xE50); }
int bcCmdTestUart1Ret(int handle) { return _bcTestRet(handle); }
int bcCmdTestUart1() { return _bcTest(0xE50); }
int bcCmdTestUart2Req() { return _bcPost(0xE60); }
int bcCmdTestUart2Ret(int handle) { return _bcTestRet(handle); }
int bcCmdTestUart2() { return _bcTest(0xE60); }

// The two arguments are posted in reverse: q is the first command word and p the second.
int bcCmdDebugCommandReq(uint32_t p, uint32_t q) { return _bcPost(0xF10, q, p); }

int bcCmdDbgMemCopyReq(uint32_t destination, uint32_t source, uint32_t size)
{
    return _bcPost(0xF60, destination, source, size);
}

int bcCmdDbgMemCopyRet(int handle, uint32_t* out1, uint32_t* out2, uint32_t* out3)
{
    return _bcRet(handle, out1, out2, out3);
}

int bcCmdMemReadReq(uint32_t offset, uint32_t boardAddress, uint32_t size)
{
    // The copy works on whole words. A refused request returns -1 without posting or pausing, and
    // that value can go through bcCmdMemReadRet like any failed handle.
    if (offset % 4 != 0 || boardAddress % 4 != 0 || size % 4 != 0)
        return -1;
    // The caller's offset counts from the start of the window, but the board needs its own address
    // for it: offset 0x400 becomes 0x00F00400.
    int handle = bcCmdDbgMemCopyReq(BC_SHM_BOARD_BASE + offset, boardAddress, size);
    bcUDelay(BC_BOARD_PAUSE_US);
    return handle;
}

int bcCmdMemReadRet(int handle) { return _bcRetPausing(handle); }

// Baseboard memory into the window: the read's result once it has one.
static int _bcMemRead(uint32_t offset, uint32_t boardAddress, uint32_t size)
{
    // The request and the positive answer each pause 300 ms, so one successful read costs at least
    // 600 ms whatever its size.
    int handle = bcCmdMemReadReq(offset, boardAddress, size);
    return _bcPollUntil(bcCmdMemReadRet, handle);
}

// Has the board put its record into a 1024-byte window block and copies the first 240 bytes out.
// Returns 1 or 0, and the block is freed on both outcomes.
int bcCmdSysInfoGet(BC_SYSINFO* info)
{
    if (!info)
        return 0;
    uint32_t block = bcShmAlloc(1024);
    if (!block)
        return 0;
    int ok = 0;
    int handle = _bcPost(0x120, block, 1024);
    // The order matters: the block is copied only after a positive status, since until then it
    // need not hold the record. If the post or the wait fails, info is left untouched.
    if (handle >= 0 && bcWaitAck(handle, nullptr, 0) > 0 && bcShmCopyFrom(info, block, sizeof *info) == (int)sizeof *info) {
        // Just these six words change byte order, so 0x04030201 as copied becomes 0x01020304.
        // firmSelect keeps the board's order, which does not matter for a test against zero.
        uint32_t* words[] = {&info->firm1Version, &info->firm1Word[0], &info->firm1Word[1],
                             &info->firm2Version, &info->firm2Word[0], &info->firm2Word[1]};
        for (uint32_t* w : words)
            *w = __builtin_bswap32(*w);
        ok = 1;
    }
    bcShmFree(block);
    return ok;
}

int bcCmdSysBaseboardPropertyRead(BC_BOARD_PROPERTY* property)
{
    if (!property)
        return 0;
    uint32_t block = bcShmAlloc(512);
    if (!block)
        return 0;
    int ok = 0;
    uint8_t head[512];
    uint8_t words[8];
    if (_bcMemRead(block, BC_SECTOR_ADDRESS, 512) > 0 && bcShmCopyFrom(head, block, 512) == 512) {
        for (int i = 0; i < 31; i++) {
            uint8_t c = head[272 + i];
            // A byte with the top bit set is not ASCII and becomes 0, which ends the text there. A
            // serial area full of 0xFF, as in erased flash, thus reads as an empty string.
            property->serial[i] = (char)(c & 0x80 ? 0 : c);
        }
        property->serial[31] = 0;
        memcpy(property->mac, head + 256, 6);
        // The 8 bytes wanted lie at 192 to 199, inside the 256 bytes read into the start of the
        // block.
        if (_bcMemRead(block, BC_BOOT_BLOCK_A, 256) > 0 && bcShmCopyFrom(words, block + 192, 8) == 8) {
            memcpy(property->blockA, words, 8);
            if (_bcMemRead(block, BC_BOOT_BLOCK_B, 256) > 0 && bcShmCopyFrom(words, block + 192, 8) == 8) {
                memcpy(property->blockB, words, 8);
                ok = 1;
            }
        }
    }
    bcShmFree(block);
    return ok;
}

// The network boot line of a network property record, 255 characters at most.
static void _bcMakeBootLine(const BC_NETWORK_PROPERTY* p, char* line)
{
    char text[512];
    snprintf(text, sizeof text, "motfcc(0,0)host:%s h=%s e=%d.%d.%d.%d:%02x%02x%02x%02x u=%s pw=%s tn=ads827x",
             s_bootImage, s_bootHost, p->address[0], p->address[1], p->address[2], p->address[3], p->mask[0],
             p->mask[1], p->mask[2], p->mask[3], s_bootUser, s_bootPassword);
    // Clearing all 256 bytes first ends the line with a zero and, as the caller writes the full
    // 256, wipes what is left of a longer old line in the sector.
    memset(line, 0, 256);
    memcpy(line, text, strnlen(text, 255));
}

// Reads the configuration sector into a window block, lets change() alter it
// there and writes the whole sector back to flash. -1 without a block, 0 when
// the sector could not be read (nothing written), 1 after the write.
static int _bcSectorChange(void (*change)(uint32_t block, const void* arg), const void* arg)
{
    uint32_t block = bcShmAlloc(BC_SECTOR_SIZE);
    if (!block)
        return -1;
    // The whole 64 KB must be read before anything is changed, because all of it is written back:
    // the bytes that change() does not touch have to be the present ones.
    int read = _bcMemRead(block, BC_SECTOR_ADDRESS, BC_SECTOR_SIZE) > 0;
    if (read) {
        change(block, arg);
        // The same sector has two addresses: it is read at BC_SECTOR_ADDRESS in board memory and
        // written at BC_SECTOR_FLASH.
        bcCmdSysFlashWrite(BC_SECTOR_FLASH, block, BC_SECTOR_SIZE, 0);
    }
    bcShmFree(block);
    return read;
}

static void _bcWriteSerial(uint32_t block, const void* arg)
{
    char serial[32] = {};
    // At most 31 characters, always ended by a zero.
    snprintf(serial, sizeof serial, "%s", static_cast<const char*>(arg));
    // All 32 bytes are written, zeros included, so nothing of a longer old serial remains. They
    // fill 272 to 303 and end just before the network word at 304.
    bcShmCopyTo(block + 272, serial, sizeof serial);
}

// The 6 bytes at 256 follow directly on the boot line, which takes 0 to 255.
static void _bcWriteMac(uint32_t block, const void* arg) { bcShmCopyTo(block + 256, arg, 6); }

// Stores the settings twice, as the boot line text at the start of the sector and as binary fields
// at 304 and 320, so that both forms agree.
static void _bcWriteNetwork(uint32_t block, const void* arg)
{
    const BC_NETWORK_PROPERTY* p = static_cast<const BC_NETWORK_PROPERTY*>(arg);
    char line[256];
    _bcMakeBootLine(p, line);
    bcShmCopyTo(block, line, sizeof line);
    bcShmCopyTo(block + 304, &p->word, 4);
    // The 20 bytes run on past address through mask and extra (4 + 4 + 12). This depends on the
    // member offsets asserted in the header.
    bcShmCopyTo(block + 320, p->address, 20);
}

int bcCmdSysProductSerialWrite(const char* serial)
{
    if (!serial)
        return 0;
    return _bcSectorChange(_bcWriteSerial, serial) < 0 ? 0 : 1;
}

int bcCmdSysMacWrite(const uint8_t* mac)
{
    if (!mac)
        return 0;
    return _bcSectorChange(_bcWriteMac, mac) > 0 ? 1 : 0;
}

int bcCmdSysNetworkPropertyWrite(const BC_NETWORK_PROPERTY* property)
{
    if (!property)
        return 0;
    return _bcSectorChange(_bcWriteNetwork, property) < 0 ? 0 : 1;
}

// Returns 1 with the record filled, or 0. After a failed block allocation or a null argument
// nothing is written, while a failed read clears the record to zeros.
int bcCmdSysNetworkPropertyRead(BC_NETWORK_PROPERTY* property)
{
    if (!property)
        return 0;
    uint32_t block = bcShmAlloc(BC_SECTOR_SIZE);
    if (!block)
        return 0;
    int ok = _bcMemRead(block, BC_SECTOR_ADDRESS, BC_SECTOR_SIZE) > 0;
    // Gathered here first because the sector has a gap from 308 to 319 that the record lacks: 4
    // bytes from 304 and 20 from 320 make up its 24 bytes.
    uint8_t bytes[24];
    if (ok)
        ok = bcShmCopyFrom(bytes, block + 304, 4) == 4 && bcShmCopyFrom(bytes + 4, block + 320, 20) == 20;
    if (ok)
        memcpy(property, bytes, sizeof *property);
    else
        memset(property, 0, sizeof *property);
    bcShmFree(block);
    return ok;
}

int bcCmdTestSdramSetup()
{
    // The 4-byte alignment is required: bcSramCopyTo refuses other buffers, and an array of
    // uint16_t alone is only sure of 2. The 12 bytes cover SRAM 64 to 75, so the third value lands
    // at 68, where bcCmdTestSdramResult reads.
    alignas(4) const uint16_t values[6] = {0xFFFF, 0xFFFF, 0x0200, 0, 0, 0};
    return bcSramCopyTo(64, values, sizeof values);
}

int bcCmdTestSdramResult()
{
    // Zeroed because the copy's status is not passed on: a refused read gives 0.
    alignas(4) uint8_t bytes[4] = {};
    bcSramCopyFrom(bytes, 68, 4);
    // The high byte comes first, so bytes 0x01 0x02 give 258.
    return bytes[0] * 256 + bytes[1];
}
