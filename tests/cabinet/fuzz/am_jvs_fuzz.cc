// libFuzzer target of the JVS answer path: the input is what the baseboard
// hands back as the answer to one request that holds every input command
// (identification, revisions, features, switches, coins, analog, rotary,
// key code, screen position, general switches, payout balance) and a
// maker-specific command. The receive (SYNC, unescape, checksum, status,
// report indexing) and every parser run over it, and again over the answer
// buffer as the receive left it, whatever the receive's result. The
// baseboard is a stand-in in this file, so the module builds natively.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cabinet/baseboard/bc_cmd.h"
#include "cabinet/baseboard/bc_lib.h"
#include "cabinet/baseboard/bc_shm.h"
#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_lib.h"

namespace {

const uint8_t* s_answer;
size_t s_answerSize;
uint32_t s_nextOffset = 0x1000;

// A maker-specific report: its length is its first data byte, read only
// within the bytes the module says the answer holds.
int _fuzzMaker(const uint8_t* command, int, const uint8_t* report, int reportLength)
{
    if (command[0] != 0x70)
        abort();
    return reportLength >= 2 ? report[1] % 8 : -1;
}

void _fuzzNoSleep(uint32_t) {}

void _fuzzBuildRequest(AM_JVS_REQ* req)
{
    amJvspClearPacket(req, 1);
    const uint8_t maker[] = {0x70, 0x01};
    if (amJvspReqIoId(req) || amJvspReqNodeInfo(req) || amJvspReqSwInput(req, 2, 2) ||
        amJvspReqCoinInput(req, 2) || amJvspReqAnalogInput(req, 8) || amJvspReqRotaryInput(req, 2) ||
        amJvspReqKeyCodeInput(req) || amJvspReqMakerUnique(req, maker, 2) || amJvspReqDispPosInput(req, 1) ||
        amJvspReqGeneralSwInput(req, 3) || amJvspReqPayoutBalance(req, 1) || amJvspReqCoinDecrement(req, 1, 1))
        abort();
}

void _fuzzParse(const AM_JVS_REQ* req, const AM_JVS_ACK* ack)
{
    uint8_t out[260];
    char id[256];
    _AM_JVS_NODE_INFO info;
    AM_JVS_PAYOUT_BALANCE balance;
    amJvspAckIoId(req, ack, id);
    amJvspAckNodeInfo(req, ack, &info);
    for (int p : {0xFF, 0, 1, 2})
        amJvspAckSwInput(req, ack, (uint8_t)p, 4, out);
    for (int s = 0; s <= 3; s++)
        amJvspAckCoinInput(req, ack, s, out);
    for (int c = -1; c <= 8; c++) {
        amJvspAckAnalogInput(req, ack, c, out);
        amJvspAckRotaryInput(req, ack, c, out);
    }
    amJvspAckKeyCodeInput(req, ack, out);
    amJvspAckDispPosInput(req, ack, out);
    amJvspAckGeneralSwInput(req, ack, 256, out);
    amJvspAckPayoutBalance(req, ack, out, &balance);
    amJvspAckCoinDecrement(req, ack);
    amJvspAckAddressSet(req, ack);
}

}  // namespace

// The baseboard as the JVS module uses it.
int32_t amJvsDebugLevel;
void amDebugPrint(int32_t, const char*, ...) {}
int amLibIsBasebdAvailable() { return 1; }
uint32_t bcShmAlloc(uint32_t size) { return (s_nextOffset += size); }
int bcShmFree(uint32_t) { return 1; }
int bcShmCopyTo(uint32_t, const void*, int size) { return size; }
int bcShmCopyFrom(void* buffer, uint32_t, int size)
{
    size_t n = (size_t)size < s_answerSize ? (size_t)size : s_answerSize;
    memcpy(buffer, s_answer, n);
    return (int)n;
}
int bcCmdJvsUpdateReq(uint32_t, uint32_t, uint32_t, uint32_t) { return 7; }
int bcCmdJvsUpdateRet(int, uint32_t* offset, uint32_t* length)
{
    *offset = 0x2000;
    *length = (uint32_t)s_answerSize;
    return 1;
}
int bcCmdJvsSenseReq() { return 8; }
int bcWaitAck(int, uint32_t* words, uint32_t)
{
    words[0] = 2;  // no I/O board: the module opens without nodes
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool open = false;
    if (!open) {
        amJvsSetSleep(_fuzzNoSleep);
        if (amJvsInit() != 0 || amJvspAckSetMakerUnique(_fuzzMaker) != 0)
            abort();
        open = true;
    }
    static AM_JVS_REQ req;
    static AM_JVS_ACK ack;
    _fuzzBuildRequest(&req);
    memset(&ack, 0xA5, sizeof ack);
    s_answer = data;
    s_answerSize = size;
    if (amJvsSendRequest(&req) != 0)
        abort();
    int r = amJvsRecvAcknowledge(&req, &ack);
    if (r == 0) {
        // A taken answer holds every report of the request inside it.
        for (int i = 0; req.commandOffset[i]; i++) {
            if (ack.reportOffset[i] >= ack.length)
                abort();
        }
    } else if (r != -3 && r != -13 && r != -2) {
        abort();
    }
    if (amJvsRecvAcknowledge(&req, &ack) != -6)
        abort();
    _fuzzParse(&req, &ack);
    amJvspMakeReportIndex(&req, &ack);
    _fuzzParse(&req, &ack);
    return 0;
}
