// JVS packets to and from the I/O nodes on the cabinet's JVS chain, carried by
// the baseboard: chain reset and addressing, request building, up to 64
// transfers in flight, answer checking and indexing, and one parser per report.
#pragma once
#include <cstddef>
#include <cstdint>

// Results (0 or a positive value is success).
enum {
    AM_JVS_NOT_YET = 1,         // the answer has not arrived (receive only)
    AM_JVS_OK = 0,
    AM_JVS_ERR_INIT = -1,       // initialisation failed or already open; sense not posted
    AM_JVS_ERR_RANGE = -2,      // no free slot; baseboard error below -29; bad string, feature or channel
    AM_JVS_ERR_INVALID = -3,    // answer invalid: SYNC, checksum, answer status, or reports outside it
    AM_JVS_ERR_REPORT = -4,     // the command's report status is not normal
    AM_JVS_ERR_NOT_OPEN = -5,
    AM_JVS_ERR_NOT_POSTED = -6, // no posted request for this node
    AM_JVS_ERR_ARGUMENT = -7,   // missing buffer, index out of range; baseboard error -20 to -29
    AM_JVS_ERR_BOARD = -8,      // baseboard error -1 to -9
    AM_JVS_ERR_BOARD2 = -9,     // baseboard error -10 to -19
    AM_JVS_ERR_LENGTH = -10,    // the escaped packet would exceed 255 bytes
    AM_JVS_ERR_NO_COMMAND = -11,
    AM_JVS_ERR_UNKNOWN = -13,   // no maker-specific handler for a command the module does not know
};

enum : uint8_t {
    AM_JVS_SYNC = 0xE0,
    AM_JVS_MARK = 0xD0,
    AM_JVS_BROADCAST = 0xFF,
    AM_JVS_MASTER = 0x00,
    AM_JVS_REPORT_VARIABLE = 0xFF,  // expected report length of string and feature reports
};

enum { AM_JVS_SLOTS = 64, AM_JVS_MAX_ADDRESS = 31, AM_JVS_MAX_PACKET = 255 };

// A request being built: packet bytes unescaped; for each command the index
// of its code byte (a 0 ends the list) and its expected report length.
struct AM_JVS_REQ {
    uint8_t address;
    uint8_t length;  // packet length, SYNC and checksum included
    uint8_t packet[256];
    uint8_t commandOffset[256];
    uint8_t reportLength[256];
};
static_assert(sizeof(AM_JVS_REQ) == 770, "request buffer");
static_assert(offsetof(AM_JVS_REQ, length) == 1, "request length");
static_assert(offsetof(AM_JVS_REQ, packet) == 2, "request packet");
static_assert(offsetof(AM_JVS_REQ, commandOffset) == 258, "command offsets");
static_assert(offsetof(AM_JVS_REQ, reportLength) == 514, "report lengths");

// An answer: packet bytes unescaped (E0, 00, length, status, reports,
// checksum) and for each command of the request the index of its report
// status byte.
struct AM_JVS_ACK {
    uint8_t spare;
    uint8_t reportOffset[256];
    uint8_t length;  // packet length after unescaping
    uint8_t packet[256];
};
static_assert(sizeof(AM_JVS_ACK) == 514, "answer buffer");
static_assert(offsetof(AM_JVS_ACK, reportOffset) == 1, "report offsets");
static_assert(offsetof(AM_JVS_ACK, length) == 257, "answer length");
static_assert(offsetof(AM_JVS_ACK, packet) == 258, "answer packet");

// The decoded feature report: per function code a present flag and the
// parameters the module keeps.
struct AM_JVS_FUNCTION_INFO {
    struct { int32_t present; uint8_t players, switches; } sw;          // 0x01
    struct { int32_t present; uint8_t slots; } coin;                     // 0x02
    struct { int32_t present; uint8_t channels, bits; } analog;          // 0x03
    struct { int32_t present; uint8_t channels; } rotary;                // 0x04
    struct { int32_t present; } keycode;                                 // 0x05
    struct { int32_t present; uint8_t xBits, yBits, channels; } screenPos;  // 0x06
    struct { int32_t present; uint8_t countHigh, countLow; } miscSw;     // 0x07
    struct { int32_t present; uint8_t slots; } card;                     // 0x10
    struct { int32_t present; uint8_t channels; } hopper;                // 0x11
    struct { int32_t present; uint8_t slots; } generalOut;               // 0x12
    struct { int32_t present; uint8_t channels; } analogOut;             // 0x13
    struct { int32_t present; uint8_t width, height, type; } character;  // 0x14
    struct { int32_t present; } backup;                                  // 0x15
};
static_assert(sizeof(AM_JVS_FUNCTION_INFO) == 96, "function information");
static_assert(offsetof(AM_JVS_FUNCTION_INFO, coin) == 8, "coin entry");
static_assert(offsetof(AM_JVS_FUNCTION_INFO, keycode) == 32, "key-code entry");
static_assert(offsetof(AM_JVS_FUNCTION_INFO, screenPos) == 36, "screen position entry");
static_assert(offsetof(AM_JVS_FUNCTION_INFO, backup) == 92, "backup entry");

// What a node says about itself.
struct _AM_JVS_NODE_INFO {
    char ioId[256];  // zero-terminated identification
    uint8_t commandRevision;
    uint8_t jvsRevision;
    uint8_t transVersion;
    AM_JVS_FUNCTION_INFO function;
};
static_assert(sizeof(_AM_JVS_NODE_INFO) == 356, "node information");
static_assert(offsetof(_AM_JVS_NODE_INFO, commandRevision) == 256, "command revision");
static_assert(offsetof(_AM_JVS_NODE_INFO, jvsRevision) == 257, "JVS revision");
static_assert(offsetof(_AM_JVS_NODE_INFO, transVersion) == 258, "communication version");
static_assert(offsetof(_AM_JVS_NODE_INFO, function) == 260, "function information");

// The baseboard's sense answer; the sense value is the first word.
struct AM_JVS_SENSE {
    uint32_t value;
    uint32_t spare[5];
};

// Two further bytes and a closing byte of the payout balance report.
struct AM_JVS_PAYOUT_BALANCE {
    uint8_t balance[2];
    uint8_t last;
};

// The maker-specific report handler: the command's bytes in the request, the
// answer's packet length less the command's offset, the report in the
// answer, the answer's packet length less the report's offset. Returns the
// report's length, or a negative value.
typedef int (*AM_JVS_MAKER_UNIQUE)(const uint8_t* command, int commandLength, const uint8_t* report, int reportLength);

// Chain and transfer.
int amJvsInit();
int amJvsExit();
int amJvsCheckInit();
int amJvsGetNodes();
int amJvsSendRequest(AM_JVS_REQ* req);
int amJvsRecvAcknowledge(AM_JVS_REQ* req, AM_JVS_ACK* ack);
int amJvsGetSense(AM_JVS_SENSE* sense);

// The pause after each chain reset (one second); null restores the real
// sleep. Lets tests run the initialisation without waiting.
typedef void (*AmJvsSleepFn)(uint32_t microseconds);
void amJvsSetSleep(AmJvsSleepFn sleep);

// Packets.
int amJvspClearPacket(AM_JVS_REQ* req, uint8_t address);
int amJvspAddCommand(AM_JVS_REQ* req, const uint8_t* command, int length);
int amJvspMakeReportLen(const uint8_t* command, int length, uint8_t* out);
int amJvspMakeReportIndex(const AM_JVS_REQ* req, AM_JVS_ACK* ack);
int amJvspCheckCommand(const AM_JVS_REQ* req, uint8_t code);
int amJvspCheckAcknowledge(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t code, int* index, int* offset);
int amJvspAckSetMakerUnique(AM_JVS_MAKER_UNIQUE handler);
int amJvspReqMakerUnique(AM_JVS_REQ* req, const uint8_t* bytes, int length);

int amJvspReqNodeInfo(AM_JVS_REQ* req);
int amJvspAckNodeInfo(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, _AM_JVS_NODE_INFO* info);
int amJvspReqNodeInput(AM_JVS_REQ* req, const AM_JVS_FUNCTION_INFO* function);

// One builder and one parser per command. Parsers return -7 for a missing
// pointer, -11 when the request lacks the command, -4 when its report status
// is not normal, -3 when the report's bytes lie outside the answer.
int amJvspReqReset(AM_JVS_REQ* req);
int amJvspReqAddressSet(AM_JVS_REQ* req, uint8_t address);
int amJvspAckAddressSet(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqIoId(AM_JVS_REQ* req);
// out: 256 bytes; the string with its terminator.
int amJvspAckIoId(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, char* out);
int amJvspReqCommandRevision(AM_JVS_REQ* req);
int amJvspAckCommandRevision(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out);
int amJvspReqJvRevision(AM_JVS_REQ* req);
int amJvspAckJvRevision(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out);
int amJvspReqTransVersion(AM_JVS_REQ* req);
int amJvspAckTransVersion(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out);
int amJvspReqNodeFunctionInfo(AM_JVS_REQ* req);
int amJvspAckNodeFunctionInfo(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, AM_JVS_FUNCTION_INFO* out);
// The string's length bytes as given (include the terminator).
int amJvspReqMainId(AM_JVS_REQ* req, const char* string, int length);
int amJvspAckMainId(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqSwInput(AM_JVS_REQ* req, uint8_t players, uint8_t bytes);
// player 0xFF: the system byte into out[0]; otherwise min(bytes, length)
// bytes of that player. out is cleared over length bytes first.
int amJvspAckSwInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t player, int length, uint8_t* out);
int amJvspReqCoinInput(AM_JVS_REQ* req, uint8_t slots);
// slot 1 to the requested count; out[0] holds the condition in its top bits.
int amJvspAckCoinInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int slot, uint8_t* out);
int amJvspReqAnalogInput(AM_JVS_REQ* req, uint8_t channels);
int amJvspAckAnalogInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int channel, uint8_t* out);
int amJvspReqRotaryInput(AM_JVS_REQ* req, uint8_t channels);
int amJvspAckRotaryInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int channel, uint8_t* out);
int amJvspReqKeyCodeInput(AM_JVS_REQ* req);
int amJvspAckKeyCodeInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out);
int amJvspReqDispPosInput(AM_JVS_REQ* req, uint8_t channel);
int amJvspAckDispPosInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out);
int amJvspReqGeneralSwInput(AM_JVS_REQ* req, uint8_t bytes);
int amJvspAckGeneralSwInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int length, uint8_t* out);
int amJvspReqPayoutBalance(AM_JVS_REQ* req, uint8_t slot);
int amJvspAckPayoutBalance(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* first, AM_JVS_PAYOUT_BALANCE* rest);
int amJvspReqCoinDecrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount);
int amJvspAckCoinDecrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqPayoutIncrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount);
int amJvspAckPayoutIncrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqGeneralOutput1(AM_JVS_REQ* req, uint8_t count, const uint8_t* bytes);
int amJvspAckGeneralOutput1(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
// values: two bytes per channel, as they go out.
int amJvspReqAnalogOutput(AM_JVS_REQ* req, uint8_t channels, const uint8_t* values);
int amJvspAckAnalogOutput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqCharacterOutput(AM_JVS_REQ* req, uint8_t count, const uint8_t* characters);
int amJvspAckCharacterOutput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqCoinIncrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount);
int amJvspAckCoinIncrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqPayoutDecrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount);
int amJvspAckPayoutDecrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqGeneralOutput2(AM_JVS_REQ* req, uint8_t index, uint8_t value);
int amJvspAckGeneralOutput2(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
int amJvspReqGeneralOutput3(AM_JVS_REQ* req, uint8_t index, uint8_t value);
int amJvspAckGeneralOutput3(const AM_JVS_REQ* req, const AM_JVS_ACK* ack);
