// The baseboard's commands: for each, a request operation that posts it and
// returns the handle, an answer operation that polls once for its answer,
// and, where the callers need one, a combined operation that waits; with the
// board-record operations built on them (information record, board and
// network properties, configuration sector writes, baseboard memory reads).
#pragma once
#include <cstddef>
#include <cstdint>

#include "cabinet/baseboard/bc_lib.h"

extern const char bcCmdVersion[];

// The baseboard's information record. Words at 32, 36, 40, 64, 68 and 72 are
// given in the main board's byte order; everything else as the board stores it.
struct BC_SYSINFO {
    uint8_t reserved0[12];
    uint32_t firmSelect;    // non-zero: the second firmware block is in force
    uint8_t reserved16[16];
    uint32_t firm1Version;  // version bytes b0..b3 of the first block
    uint32_t firm1Word[2];
    uint8_t reserved44[20];
    uint32_t firm2Version;  // version bytes b0..b3 of the second block
    uint32_t firm2Word[2];
    uint8_t reserved76[20];
    char serial[16];        // not always terminated
    uint8_t reserved112[128];
};
static_assert(sizeof(BC_SYSINFO) == 240, "information record");
static_assert(offsetof(BC_SYSINFO, firmSelect) == 12, "information record");
static_assert(offsetof(BC_SYSINFO, firm1Version) == 32, "information record");
static_assert(offsetof(BC_SYSINFO, firm1Word) == 36, "information record");
static_assert(offsetof(BC_SYSINFO, firm2Version) == 64, "information record");
static_assert(offsetof(BC_SYSINFO, firm2Word) == 68, "information record");
static_assert(offsetof(BC_SYSINFO, serial) == 96, "information record");

struct BC_BOARD_PROPERTY {
    char serial[32];        // product serial, byte 31 is 0
    uint8_t mac[6];
    uint8_t keep[2];        // left as the caller had them
    uint32_t blockA[2];     // words 192 and 196 of the block at 0xFFC10000
    uint32_t blockB[2];     // words 192 and 196 of the block at 0xFFF10000
};
static_assert(sizeof(BC_BOARD_PROPERTY) == 56, "board property record");
static_assert(offsetof(BC_BOARD_PROPERTY, mac) == 32, "board property record");
static_assert(offsetof(BC_BOARD_PROPERTY, keep) == 38, "board property record");
static_assert(offsetof(BC_BOARD_PROPERTY, blockA) == 40, "board property record");
static_assert(offsetof(BC_BOARD_PROPERTY, blockB) == 48, "board property record");

struct BC_NETWORK_PROPERTY {
    uint32_t word;          // sector offset 304
    uint8_t address[4];     // the board's IPv4 address in dotted order (320)
    uint8_t mask[4];        // its net mask (324)
    uint32_t extra[3];      // (328)
};
static_assert(sizeof(BC_NETWORK_PROPERTY) == 24, "network property record");
static_assert(offsetof(BC_NETWORK_PROPERTY, address) == 4, "network property record");
static_assert(offsetof(BC_NETWORK_PROPERTY, mask) == 8, "network property record");
static_assert(offsetof(BC_NETWORK_PROPERTY, extra) == 12, "network property record");

// The baseboard's addresses of its memories.
enum : uint32_t {
    BC_SECTOR_ADDRESS = 0xFFFF0000,  // the configuration sector, read side
    BC_SECTOR_FLASH = 0x3F0000,      // the same sector, flash write side
    BC_SECTOR_SIZE = 0x10000,
    BC_BOOT_BLOCK_A = 0xFFC10000,
    BC_BOOT_BLOCK_B = 0xFFF10000,
    BC_SHM_BOARD_BASE = 0x00F00000,  // the window as the baseboard sees it
};

// The network boot line's boot host, image and login. The login is the one
// the baseboard's boot loader expects; defaults are those of the cabinet.
// Null arguments restore the defaults. Texts are cut to 63 characters.
void bcSetBootHost(const char* address, const char* imagePath);
void bcSetBootLogin(const char* user, const char* password);

int bcCmdSysInitReq();
int bcCmdSysInitRet(int handle, uint32_t* out);
int bcCmdSysInfoGet(BC_SYSINFO* info);
int bcCmdSysFlashWrite(uint32_t flashAddress, uint32_t offset, uint32_t size, uint32_t word4);

int bcCmdJvsSenseReq();
int bcCmdJvsSenseRet(int handle, uint32_t* sense);
int bcCmdJvsSense(uint32_t* sense);
int bcCmdJvsUpdateReq(uint32_t sendOffset, uint32_t sendLength, uint32_t recvOffset, uint32_t recvCapacity);
int bcCmdJvsUpdateRet(int handle, uint32_t* answerOffset, uint32_t* answerLength);

int bcCmdMemEepromWriteReq(uint32_t a, uint32_t b, uint32_t c);
int bcCmdMemEepromWriteRet(int handle);
int bcCmdMemEepromWrite(uint32_t a, uint32_t b, uint32_t c);
int bcCmdMemEepromReadReq(uint32_t a, uint32_t b, uint32_t c);
int bcCmdMemEepromReadRet(int handle);
int bcCmdMemEepromRead(uint32_t a, uint32_t b, uint32_t c);

// Log commands; pair is two words (zeros when null).
int bcCmdLogRestoreSectorReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e);
int bcCmdLogRestoreSectorRet(int handle, uint32_t* out);
int bcCmdLogEraseUsedSectorReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e);
int bcCmdLogEraseUsedSectorRet(int handle, uint32_t* out);
int bcCmdLogPutLogReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e);
int bcCmdLogPutLogRet(int handle, uint32_t* out);
int bcCmdLogGetLogReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e, uint32_t f);
int bcCmdLogGetLogRet(int handle, uint32_t* out1, uint32_t* out2);
int bcCmdLogGetLogNumReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair);
int bcCmdLogGetLogNumRet(int handle, uint32_t* out1, uint32_t* out2);
int bcCmdLogGetFreeLogNumReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair);
int bcCmdLogGetFreeLogNumRet(int handle, uint32_t* out1, uint32_t* out2);
int bcCmdLogGetTotalLogNumReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair);
int bcCmdLogGetTotalLogNumRet(int handle, uint32_t* out1, uint32_t* out2);
int bcCmdLogEraseLogReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e);
int bcCmdLogEraseLogRet(int handle, uint32_t* out);
int bcCmdLogEraseUsedSector2Req(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair, uint32_t e);
int bcCmdLogEraseUsedSector2Ret(int handle, uint32_t* out);
int bcCmdLogEraseUsedSector2LogicalReq(uint32_t a, uint32_t b, uint32_t c, const uint32_t* pair);
int bcCmdLogEraseUsedSector2LogicalRet(int handle, uint32_t* out);

int bcCmdTestEtherReq();
int bcCmdTestEtherRet(int handle);
int bcCmdTestEther();
int bcCmdTestUsbReq();
int bcCmdTestUsbRet(int handle);
int bcCmdTestUsb();
int bcCmdTestUart1Req();
int bcCmdTestUart1Ret(int handle);
int bcCmdTestUart1();
int bcCmdTestUart2Req();
int bcCmdTestUart2Ret(int handle);
int bcCmdTestUart2();

int bcCmdDebugCommandReq(uint32_t p, uint32_t q);
int bcCmdDbgMemCopyReq(uint32_t destination, uint32_t source, uint32_t size);
int bcCmdDbgMemCopyRet(int handle, uint32_t* out1, uint32_t* out2, uint32_t* out3);

// Copies size bytes of baseboard memory to a window offset (all three
// multiples of 4, else -1); each step pauses 300 ms.
int bcCmdMemReadReq(uint32_t offset, uint32_t boardAddress, uint32_t size);
int bcCmdMemReadRet(int handle);

int bcCmdSysBaseboardPropertyRead(BC_BOARD_PROPERTY* property);
int bcCmdSysProductSerialWrite(const char* serial);
int bcCmdSysMacWrite(const uint8_t* mac);
int bcCmdSysNetworkPropertyRead(BC_NETWORK_PROPERTY* property);
int bcCmdSysNetworkPropertyWrite(const BC_NETWORK_PROPERTY* property);

int bcCmdTestSdramSetup();
int bcCmdTestSdramResult();
