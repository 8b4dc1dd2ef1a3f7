/*
 * Checks the JVS module at three levels: building request packets, parsing answers, and running
 * whole exchanges over a simulated baseboard and node chain. A request is cleared for an address,
 * commands are appended, and it is then sent; the matching receive fills an answer and indexes its
 * reports, which the parsers look up through the request. Tests of building and parsing alone need
 * no board, as they inspect the packet or use a hand-made answer. The fixture tests need the chain
 * installed and the library open before amJvsInit, which resets the chain and hands out addresses.
 * The sleep hook, debug level and maker handler are module-wide state, so their order within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/baseboard/bc_shm.h"
#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_lib.h"
#include "tests/common/baseboard_fixture.h"
#include "varenholt/jvs/vh_jvs.h"
#include "varenholt/portio/vh_portio.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the packet as it lies in the buffer, from the sync byte through the checksum and without
// escapes. Bytes as sent are compared through chain->Packets() instead.
Bytes packetOf(const AM_JVS_REQ& req) { return Bytes(req.packet, req.packet + req.length); }

// An answer made by hand (data after the master address and length),
// unescaped and indexed against req as the receive would.
void makeAnswer(const AM_JVS_REQ& req, const Bytes& data, AM_JVS_ACK* ack, int* indexResult = nullptr)
{
    // Clearing the buffer leaves zeros behind the packet, so a parser that reads past the length
    // would find plausible bytes. Several tests below depend on this.
    memset(ack, 0, sizeof *ack);
    Bytes p = vhJvsPacket(0x00, data);
    memcpy(ack->packet, p.data(), p.size());
    ack->length = (uint8_t)p.size();
    // The parsers find their reports through the offsets set here, so the answer must be indexed
    // against the same request. With no indexResult a failure is reported, but ASSERT_EQ then
    // returns only from this helper and the test goes on.
    int r = amJvspMakeReportIndex(&req, ack);
    if (indexResult)
        *indexResult = r;
    else
        ASSERT_EQ(r, 0);
}

// Adds up the waits the module asks for, in microseconds, without really waiting. The chain reset
// asks for 2000000, which would otherwise hold up each opening for two seconds.
uint32_t g_slept;
void recordSleep(uint32_t us) { g_slept += us; }

// The module over the simulated baseboard with a simulated JVS chain.
class AmJvsTest : public testenv::BaseboardTest {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        vhPortReset();
        g_slept = 0;
        // The hook must be in place before amJvsInit, which already waits during the reset.
        amJvsSetSleep(recordSleep);
    }
    void TearDown() override
    {
        // Closes in reverse order of opening: JVS first, then the library it runs over, then the
        // chain. Tests may have closed the module already, so the result is ignored.
        amJvsExit();
        amLibExit();
        amJvsSetSleep(nullptr);
        chain.reset();
        vhPortReset();
        BaseboardTest::TearDown();
    }
    void openLib(testenv::BcInterface i = testenv::BC_100)
    {
        // The version has to be set before amLibInit. For BC_100 the simulator's version is left
        // as it is.
        if (i == testenv::BC_OLD)
            lbbSimSetVersion(0, 0x14, 0, 0);
        else if (i == testenv::BC_015)
            lbbSimSetVersion(0, 0x15, 0, 0);
        ASSERT_EQ(amLibInit(nullptr), 0);
        ASSERT_EQ(amLibIsBasebdAvailable(), 1);
    }
    void makeChain(int nodes)
    {
        chain = std::make_unique<VhJvsChain>(nodes);
        chain->Install();
    }
    void openChain(int nodes, testenv::BcInterface i = testenv::BC_100)
    {
        // The chain has to exist before amJvsInit, which talks to its nodes.
        makeChain(nodes);
        openLib(i);
        ASSERT_EQ(amJvsInit(), 0);
        // Drops the reset and addressing packets recorded during the opening, so that tests can
        // count just their own.
        chain->ClearRecords();
    }
    // Posts req and takes its answer, polling as often as it takes.
    int exchange(AM_JVS_REQ* r, AM_JVS_ACK* a)
    {
        int s = amJvsSendRequest(r);
        if (s < 0)
            return s;
        // The bound turns an answer that does not come into a failed check: after 100 polls the
        // caller gets AM_JVS_NOT_YET.
        for (int i = 0; i < 100; i++) {
            s = amJvsRecvAcknowledge(r, a);
            if (s != AM_JVS_NOT_YET)
                return s;
        }
        return s;
    }
    std::unique_ptr<VhJvsChain> chain;
    // Both are reused within a test. A request has to go through amJvspClearPacket before commands
    // are added, but one already built can be sent again unchanged.
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
};

// ---- requests as they reach the board

TEST_F(AmJvsTest, SwitchRequestGoesOutByteForByte)
{
    openChain(1);
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    // The length byte 0x04 counts the three command bytes and the checksum. The checksum is the
    // sum after the sync byte: 0x01 + 0x04 + 0x20 + 0x02 + 0x02 = 0x29.
    EXPECT_EQ(packetOf(req), (Bytes{0xE0, 0x01, 0x04, 0x20, 0x02, 0x02, 0x29}));
    // The first command sits behind sync, address and length, hence offset 3. An offset of 0 marks
    // the end of the list.
    EXPECT_EQ(req.commandOffset[0], 3);
    EXPECT_EQ(req.commandOffset[1], 0);
    // Two players with two bytes each, plus the report status and the system switch byte.
    EXPECT_EQ(req.reportLength[0], 6);
    ASSERT_EQ(exchange(&req, &ack), 0);
    ASSERT_EQ(chain->Packets().size(), 1u);
    EXPECT_EQ(chain->Packets()[0], (Bytes{0xE0, 0x01, 0x04, 0x20, 0x02, 0x02, 0x29}));
}

TEST_F(AmJvsTest, EscapedBytesGoOutMarkedWhileTheBufferKeepsThemPlain)
{
    openChain(1);
    // A 0xE0 or 0xD0 after the sync goes out as 0xD0 followed by the value less one. In the first
    // case 0x01 + 0x06 + 0x32 + 0x03 + 0xA4 = 0xE0, so the checksum itself is escaped. In the
    // second the sum is 0x108, of which 0x08 is kept; the length and checksum are those of the
    // plain bytes.
    struct Case {
        Bytes outputs;
        Bytes plain;
        Bytes wire;
    } cases[] = {
        // checksum 0xE0
        {{0xA4, 0x00, 0x00},
         {0xE0, 0x01, 0x06, 0x32, 0x03, 0xA4, 0x00, 0x00, 0xE0},
         {0xE0, 0x01, 0x06, 0x32, 0x03, 0xA4, 0x00, 0x00, 0xD0, 0xDF}},
        // a data byte 0xD0
        {{0xD0},
         {0xE0, 0x01, 0x04, 0x32, 0x01, 0xD0, 0x08},
         {0xE0, 0x01, 0x04, 0x32, 0x01, 0xD0, 0xCF, 0x08}},
    };
    for (const Case& c : cases) {
        chain->ClearRecords();
        amJvspClearPacket(&req, 1);
        ASSERT_EQ(amJvspReqGeneralOutput1(&req, (uint8_t)c.outputs.size(), c.outputs.data()), 0);
        EXPECT_EQ(packetOf(req), c.plain);
        ASSERT_EQ(exchange(&req, &ack), 0);
        ASSERT_EQ(chain->Packets().size(), 1u);
        EXPECT_EQ(chain->Packets()[0], c.wire);
        // Sending must not escape in place: the command offsets refer to plain bytes, and the
        // parsers still need the request afterwards.
        EXPECT_EQ(packetOf(req), c.plain);
        EXPECT_EQ(chain->Node(0).GeneralOutputs(), c.outputs);
        EXPECT_EQ(amJvspAckGeneralOutput1(&req, &ack), 0);
    }
}

TEST(AmJvspTest, AppendedCommandsKeepOffsetsLengthAndChecksum)
{
    AM_JVS_REQ req;
    amJvspClearPacket(&req, 3);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    ASSERT_EQ(amJvspReqAnalogInput(&req, 8), 0);
    ASSERT_EQ(amJvspReqCoinInput(&req, 2), 0);
    ASSERT_EQ(amJvspReqCoinDecrement(&req, 1, 0x0102), 0);
    // The coin amount 0x0102 is sent high byte first, as 1, 2.
    EXPECT_EQ(packetOf(req), vhJvsPacket(3, {0x20, 2, 2, 0x22, 8, 0x21, 2, 0x30, 1, 1, 2}));
    // Offsets grow by the size of each command: 3, then 3 + 3, 6 + 2 and 8 + 2. Report lengths
    // follow from the arguments: 2 * 2 + 2 for switches, 8 * 2 + 1 for analog, 2 * 2 + 1 for
    // coins, and a lone status for the decrement.
    const uint8_t offsets[] = {3, 6, 8, 10, 0};
    const uint8_t lengths[] = {6, 17, 5, 1, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(req.commandOffset[i], offsets[i]) << i;
        EXPECT_EQ(req.reportLength[i], lengths[i]) << i;
    }
    // The result is the command's position in the request, counted from 0, and not its byte
    // offset.
    EXPECT_EQ(amJvspCheckCommand(&req, 0x21), 2);
    EXPECT_EQ(amJvspCheckCommand(&req, 0x23), AM_JVS_ERR_NO_COMMAND);
}

TEST(AmJvspTest, AppendBeyond255EscapedBytesFailsAndChangesNothing)
{
    // After the first two commands the packet holds 18 bytes, none escaped;
    // the third adds 2 + count bytes.
    struct Case {
        uint8_t fill;
        int count;
        int expected;
    } cases[] = {
        {0x00, 235, 0},                  // 255 bytes
        {0x00, 236, AM_JVS_ERR_LENGTH},  // 256 bytes
        {0xE0, 117, 0},                  // 137 bytes, 254 escaped
        {0xE0, 118, AM_JVS_ERR_LENGTH},  // 138 bytes, 256 escaped
        {0xD0, 118, AM_JVS_ERR_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        AM_JVS_REQ req;
        amJvspClearPacket(&req, 1);
        const uint8_t nine[11] = {0x32, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        ASSERT_EQ(amJvspAddCommand(&req, nine, 11), 0);
        ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
        // Three header bytes, 11 + 3 command bytes and the checksum make 18.
        ASSERT_EQ(req.length, 18);
        AM_JVS_REQ before = req;
        Bytes bytes((size_t)c.count, c.fill);
        EXPECT_EQ(amJvspReqGeneralOutput1(&req, (uint8_t)c.count, bytes.data()), c.expected);
        if (c.expected != 0) {
            // A refused append leaves offsets, length and checksum as they were, so the caller can
            // still send what was already in the request.
            EXPECT_EQ(memcmp(&req, &before, sizeof req), 0) << "request changed";
        } else {
            EXPECT_EQ(req.length, 20 + c.count);
            // The new command starts at index 17, where the old checksum stood; the checksum moves
            // to the new end.
            EXPECT_EQ(req.commandOffset[2], 17);
            EXPECT_EQ(vhJvsEscape(packetOf(req)).size(), c.fill ? 254u : 255u);
        }
    }
}

// The escape bytes count in the limit: a packet that fits plain but not
// escaped is refused.
TEST(AmJvspTest, EscapeBytesCountInTheLimit)
{
    for (uint8_t fill : {0x01, 0xE0}) {
        AM_JVS_REQ req;
        amJvspClearPacket(&req, 1);
        Bytes bytes(150, fill);
        AM_JVS_REQ before = req;
        // With 0xE0 as the fill each of the 150 bytes gains an escape byte, and 156 plain bytes
        // become 306.
        int r = amJvspReqGeneralOutput1(&req, 150, bytes.data());  // 4 + 152 - 1 + 1 = 156 bytes plain
        if (fill == 0x01) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(req.length, 156);
        } else {
            EXPECT_EQ(r, AM_JVS_ERR_LENGTH);
            EXPECT_EQ(memcmp(&req, &before, sizeof req), 0);
        }
    }
}

TEST(AmJvspTest, ReportLengthOfEveryCode)
{
    for (int code = 0; code < 256; code++) {
        // The arguments 3 and 4 differ, so a formula that uses the wrong one gives another length.
        // For 0x20 they give 3 * 4 + 2 = 14.
        const uint8_t cmd[3] = {(uint8_t)code, 3, 4};
        // 0 is expected for codes the table does not know, and 0xFF for those whose length is not
        // worked out from the arguments.
        int expected = 0;
        if (code == 0x10 || code == 0x14 || code == 0x15)
            expected = 0xFF;
        else if (code >= 0x11 && code <= 0x13)
            expected = 2;
        else if (code == 0x24)
            expected = 2;
        else if (code == 0x20)
            expected = 3 * 4 + 2;
        else if (code >= 0x21 && code <= 0x23)
            expected = 2 * 3 + 1;
        else if (code == 0x25 || code == 0x2E)
            expected = 5;
        else if (code == 0x26)
            expected = 3 + 2;
        else if ((code >= 0x30 && code <= 0x38) || code == 0xF1)
            expected = 1;
        // Preset to a value no code expects, so a call that returns 0 without writing a length is
        // caught.
        uint8_t out = 0xAA;
        ASSERT_EQ(amJvspMakeReportLen(cmd, 3, &out), 0);
        EXPECT_EQ(out, expected) << std::hex << code;
    }
}

// ---- answers

TEST_F(AmJvsTest, AnswersAreUnescapedCheckedAndIndexed)
{
    openChain(1);
    VhJvsNode& node = chain->Node(0);
    node.SetSystemSwitches(0x80);
    // 0xE0 and 0xD0 are used as data so that the answer needs escapes. The lengths and offsets
    // checked below are right only if they were removed first.
    node.SetSwitch(0, 0, 0xE0);
    node.SetSwitch(0, 1, 0x11);
    node.SetSwitch(1, 0, 0xD0);
    node.SetSwitch(1, 1, 0x22);
    node.SetCoin(1, 0x0123, 0);
    node.SetCoin(2, 0x20D0, 2);
    for (int c = 0; c < 8; c++)
        node.SetAnalog(c, (uint16_t)(0xE0D0 + c));
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    ASSERT_EQ(amJvspReqCoinInput(&req, 2), 0);
    ASSERT_EQ(amJvspReqAnalogInput(&req, 8), 0);
    ASSERT_EQ(exchange(&req, &ack), 0);
    // status, 6 switch bytes, 5 coin bytes, 17 analog bytes
    EXPECT_EQ(ack.length, 3 + 1 + 6 + 5 + 17 + 1);
    // Reports start at 4, after sync, address, length and the packet status. Adding the 6 switch
    // bytes gives 10, and the 5 coin bytes give 15.
    EXPECT_EQ(ack.reportOffset[0], 4);
    EXPECT_EQ(ack.reportOffset[1], 10);
    EXPECT_EQ(ack.reportOffset[2], 15);
    uint8_t out[4];
    // Player 0xFF selects the system switch byte that precedes the players' bytes.
    ASSERT_EQ(amJvspAckSwInput(&req, &ack, 0xFF, 1, out), 0);
    EXPECT_EQ(out[0], 0x80);
    ASSERT_EQ(amJvspAckSwInput(&req, &ack, 0, 2, out), 0);
    EXPECT_EQ(out[0], 0xE0);
    EXPECT_EQ(out[1], 0x11);
    ASSERT_EQ(amJvspAckSwInput(&req, &ack, 1, 2, out), 0);
    EXPECT_EQ(out[0], 0xD0);
    EXPECT_EQ(out[1], 0x22);
    ASSERT_EQ(amJvspAckCoinInput(&req, &ack, 2, out), 0);
    // Coin status 2 fills the top two bits, which gives 0x80, above the 14-bit count 0x20D0. The
    // parser returns both bytes undivided.
    EXPECT_EQ(out[0], 0x80 | 0x20);
    EXPECT_EQ(out[1], 0xD0);
    for (int c = 0; c < 8; c++) {
        ASSERT_EQ(amJvspAckAnalogInput(&req, &ack, c, out), 0);
        EXPECT_EQ(out[0] << 8 | out[1], 0xE0D0 + c);
    }
}

TEST_F(AmJvsTest, CorruptAnswersAreInvalidAndFreeTheirSlot)
{
    openChain(1);
    VhJvsNode::Fault faults[] = {VhJvsNode::FAULT_BAD_SYNC, VhJvsNode::FAULT_BAD_CHECKSUM,
                                 VhJvsNode::FAULT_BAD_STATUS};
    for (VhJvsNode::Fault f : faults) {
        chain->Node(0).SetFault(f, 1);
        amJvspClearPacket(&req, 1);
        ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
        EXPECT_EQ(exchange(&req, &ack), AM_JVS_ERR_INVALID) << f;
        // An invalid answer still ends the transfer. If the slot stayed taken, this would not be
        // AM_JVS_ERR_NOT_POSTED, and repeated faults would use up the slots.
        EXPECT_EQ(amJvsRecvAcknowledge(&req, &ack), AM_JVS_ERR_NOT_POSTED);
        EXPECT_EQ(exchange(&req, &ack), 0) << "the next request to the node";
    }
    // Zero is tried as the bad packet status as well. The request is the one built in the last
    // pass, sent again unchanged.
    chain->Node(0).SetFaultStatus(0);
    chain->Node(0).SetFault(VhJvsNode::FAULT_BAD_STATUS, 1);
    EXPECT_EQ(exchange(&req, &ack), AM_JVS_ERR_INVALID);
}

TEST_F(AmJvsTest, AFailedReportFailsOnlyItsOwnParser)
{
    openChain(1);
    VhJvsNode& node = chain->Node(0);
    node.SetReportStatus(0x21, 2);
    node.SetSwitch(0, 0, 0x81);
    node.SetAnalog(3, 0x1234);
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    ASSERT_EQ(amJvspReqCoinInput(&req, 2), 0);
    ASSERT_EQ(amJvspReqAnalogInput(&req, 8), 0);
    ASSERT_EQ(exchange(&req, &ack), 0);
    // A failed report is only its status byte, so the analog report follows 1 byte later and not
    // 5. Using the full length would misplace each report after it.
    EXPECT_EQ(ack.reportOffset[2], ack.reportOffset[1] + 1);
    uint8_t out[2];
    EXPECT_EQ(amJvspAckCoinInput(&req, &ack, 1, out), AM_JVS_ERR_REPORT);
    int index = -1, offset = -1;
    // Index and offset are filled in even when the result is an error: the command is the second,
    // and its report is at 4 + 6 = 10.
    EXPECT_EQ(amJvspCheckAcknowledge(&req, &ack, 0x21, &index, &offset), AM_JVS_ERR_REPORT);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(offset, 10);
    ASSERT_EQ(amJvspAckSwInput(&req, &ack, 0, 1, out), 0);
    EXPECT_EQ(out[0], 0x81);
    ASSERT_EQ(amJvspAckAnalogInput(&req, &ack, 3, out), 0);
    EXPECT_EQ(out[0] << 8 | out[1], 0x1234);
}

int g_handlerCalls;
// Returns the whole report length including its status, here 1 + 2 data bytes. A negative result
// means that the report is not recognised.
int threeByteReport(const uint8_t* command, int, const uint8_t* report, int)
{
    g_handlerCalls++;
    return command[0] == 0x70 && report[0] == 1 ? 3 : -1;
}

TEST_F(AmJvsTest, UnknownCodesNeedTheMakerHandler)
{
    openChain(1);
    chain->Node(0).SetMakerCommand(0x70, 2, {0xAB, 0xCD});
    chain->Node(0).SetAnalog(0, 0x0102);
    amJvspClearPacket(&req, 1);
    const uint8_t maker[] = {0x70, 0x05};
    // A command without bytes is refused and adds nothing, so the request can be used on.
    EXPECT_EQ(amJvspReqMakerUnique(&req, maker, 0), AM_JVS_ERR_ARGUMENT);
    ASSERT_EQ(amJvspReqMakerUnique(&req, maker, 2), 0);
    ASSERT_EQ(amJvspReqAnalogInput(&req, 1), 0);
    // Without a handler the length of the 0x70 report is unknown, and the analog report behind it
    // cannot be located, so the entire answer is refused. This exchange has to come before the
    // handler is installed.
    EXPECT_EQ(exchange(&req, &ack), AM_JVS_ERR_UNKNOWN);

    EXPECT_EQ(amJvspAckSetMakerUnique(nullptr), AM_JVS_ERR_ARGUMENT);
    ASSERT_EQ(amJvspAckSetMakerUnique(threeByteReport), 0);
    g_handlerCalls = 0;
    ASSERT_EQ(exchange(&req, &ack), 0);
    // One call for two commands: the handler is asked about 0x70, while the analog length comes
    // from the built-in table.
    EXPECT_EQ(g_handlerCalls, 1);
    EXPECT_EQ(ack.reportOffset[1], 4 + 3);
    uint8_t out[2];
    ASSERT_EQ(amJvspAckAnalogInput(&req, &ack, 0, out), 0);
    EXPECT_EQ(out[0] << 8 | out[1], 0x0102);
}

// ---- parsers on hand-made answers

TEST(AmJvspTest, SwitchParser)
{
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 3), 0);
    // After the packet status and report status come the system byte and then three bytes for each
    // of the two players.
    makeAnswer(req, {1, 1, 0x80, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23}, &ack);
    // Asking for more bytes than a player has pads with zero. For player 1 the byte after 0x23 is
    // the checksum, 0x28, and it must not be returned as switch data.
    struct Case {
        uint8_t player;
        int length;
        int result;
        Bytes out;
    } cases[] = {
        {0xFF, 1, 0, {0x80}},
        {0, 3, 0, {0x11, 0x12, 0x13}},
        {1, 3, 0, {0x21, 0x22, 0x23}},
        {1, 2, 0, {0x21, 0x22}},
        {1, 4, 0, {0x21, 0x22, 0x23, 0x00}},
        {2, 3, AM_JVS_ERR_ARGUMENT, {}},
        {0x10, 3, AM_JVS_ERR_ARGUMENT, {}},
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        // The fill tells a zero that was written from a byte left alone.
        memset(out, 0xEE, sizeof out);
        EXPECT_EQ(amJvspAckSwInput(&req, &ack, c.player, c.length, out), c.result) << int(c.player);
        if (c.result == 0) {
            EXPECT_EQ(Bytes(out, out + c.out.size()), c.out) << int(c.player);
        }
    }
    EXPECT_EQ(amJvspAckSwInput(&req, &ack, 0, 3, nullptr), AM_JVS_ERR_ARGUMENT);
    // The request's address serves merely as a non-null output here, so that the missing request
    // is the one bad argument.
    EXPECT_EQ(amJvspAckSwInput(nullptr, &ack, 0, 3, (uint8_t*)&req), AM_JVS_ERR_ARGUMENT);
}

TEST(AmJvspTest, ChannelAndSlotParsers)
{
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqCoinInput(&req, 2), 0);
    ASSERT_EQ(amJvspReqAnalogInput(&req, 2), 0);
    ASSERT_EQ(amJvspReqRotaryInput(&req, 2), 0);
    // Three reports in a row: coins in 5 bytes, analog in 5, rotary in 5, each with its own status
    // 1 in front.
    makeAnswer(req, {1, 1, 0x40, 0x05, 0x00, 0x07, 1, 0xA0, 0xA1, 0xA2, 0xA3, 1, 0xB0, 0xB1, 0xB2, 0xB3}, &ack);
    // Coin slots count from 1, analog and rotary channels from 0. An index outside the request
    // gives AM_JVS_ERR_ARGUMENT for coin and analog but AM_JVS_ERR_RANGE for rotary.
    struct Case {
        int (*parser)(const AM_JVS_REQ*, const AM_JVS_ACK*, int, uint8_t*);
        int index;
        int result;
        uint8_t first, second;
    } cases[] = {
        {amJvspAckCoinInput, 1, 0, 0x40, 0x05},
        {amJvspAckCoinInput, 2, 0, 0x00, 0x07},
        {amJvspAckCoinInput, 0, AM_JVS_ERR_ARGUMENT, 0, 0},
        {amJvspAckCoinInput, 3, AM_JVS_ERR_ARGUMENT, 0, 0},
        {amJvspAckAnalogInput, 0, 0, 0xA0, 0xA1},
        {amJvspAckAnalogInput, 1, 0, 0xA2, 0xA3},
        {amJvspAckAnalogInput, 2, AM_JVS_ERR_ARGUMENT, 0, 0},
        {amJvspAckAnalogInput, -1, AM_JVS_ERR_ARGUMENT, 0, 0},
        {amJvspAckRotaryInput, 1, 0, 0xB2, 0xB3},
        {amJvspAckRotaryInput, 2, AM_JVS_ERR_RANGE, 0, 0},
        {amJvspAckRotaryInput, -1, AM_JVS_ERR_RANGE, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        uint8_t out[2] = {0xEE, 0xEE};
        EXPECT_EQ(c.parser(&req, &ack, c.index, out), c.result) << i;
        if (c.result == 0) {
            EXPECT_EQ(out[0], c.first) << i;
            EXPECT_EQ(out[1], c.second) << i;
        }
    }
}

TEST(AmJvspTest, IdentificationParserNeedsTheTerminatorInsideThePacket)
{
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqIoId(&req), 0);
    makeAnswer(req, {1, 1, 'N', 'A', 'M', 'E', 0}, &ack);
    char id[256];
    memset(id, 'x', sizeof id);
    ASSERT_EQ(amJvspAckIoId(&req, &ack, id), 0);
    EXPECT_STREQ(id, "NAME");
    // Copying ends with the terminator at id[4]; the rest of the caller's buffer stays untouched.
    EXPECT_EQ(id[5], 'x');

    // No terminator before the checksum, even with zeros left in the buffer
    // behind it.
    int indexed = 0;
    // The index result is taken but not checked, because this answer is malformed on purpose and
    // the parser is what is being tested.
    makeAnswer(req, {1, 1, 'N', 'A', 'M', 'E'}, &ack, &indexed);
    EXPECT_EQ(amJvspAckIoId(&req, &ack, id), AM_JVS_ERR_RANGE);
    // No zero is left anywhere in the packet. Length, offset and report status are set by hand, so
    // the search for the terminator has to stop at the packet end by itself.
    memset(ack.packet, 'A', sizeof ack.packet);
    ack.length = 255;
    ack.reportOffset[0] = 4;
    ack.packet[4] = 1;
    EXPECT_EQ(amJvspAckIoId(&req, &ack, id), AM_JVS_ERR_RANGE);
}

TEST(AmJvspTest, FeatureParserFillsEveryFunctionAndRefusesOthers)
{
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqNodeFunctionInfo(&req), 0);
    makeAnswer(req, {1, 1,
                     0x01, 2, 13, 0, 0x02, 2, 0, 0, 0x03, 8, 10, 0, 0x04, 4, 0, 0,
                     0x05, 0, 0, 0, 0x06, 9, 8, 1, 0x07, 1, 2, 0, 0x10, 3, 0, 0,
                     0x11, 5, 0, 0, 0x12, 6, 0, 0, 0x13, 7, 0, 0, 0x14, 16, 2, 1,
                     0x15, 0, 0, 0, 0},
               &ack);
    AM_JVS_FUNCTION_INFO f;
    // Filled with 0xEE so that a field the parser leaves unset cannot pass for a correct value.
    memset(&f, 0xEE, sizeof f);
    // The list is made of four-byte entries, a code and three parameters, and a single 0 ends it.
    // The entry 0x01, 2, 13, 0 becomes 2 players with 13 switches.
    ASSERT_EQ(amJvspAckNodeFunctionInfo(&req, &ack, &f), 0);
    EXPECT_EQ(f.sw.present, 1);
    EXPECT_EQ(f.sw.players, 2);
    EXPECT_EQ(f.sw.switches, 13);
    EXPECT_EQ(f.coin.present, 1);
    EXPECT_EQ(f.coin.slots, 2);
    EXPECT_EQ(f.analog.channels, 8);
    EXPECT_EQ(f.analog.bits, 10);
    EXPECT_EQ(f.rotary.channels, 4);
    EXPECT_EQ(f.keycode.present, 1);
    EXPECT_EQ(f.screenPos.xBits, 9);
    EXPECT_EQ(f.screenPos.yBits, 8);
    EXPECT_EQ(f.screenPos.channels, 1);
    // The count spans two bytes, high byte first, so 1 and 2 come from the second and third bytes
    // of the entry.
    EXPECT_EQ(f.miscSw.countHigh, 1);
    EXPECT_EQ(f.miscSw.countLow, 2);
    EXPECT_EQ(f.card.slots, 3);
    EXPECT_EQ(f.hopper.channels, 5);
    EXPECT_EQ(f.generalOut.slots, 6);
    EXPECT_EQ(f.analogOut.channels, 7);
    EXPECT_EQ(f.character.width, 16);
    EXPECT_EQ(f.character.height, 2);
    EXPECT_EQ(f.character.type, 1);
    EXPECT_EQ(f.backup.present, 1);
    for (int p : {f.analog.present, f.rotary.present, f.screenPos.present, f.miscSw.present, f.card.present,
                  f.hopper.present, f.generalOut.present, f.analogOut.present, f.character.present})
        EXPECT_EQ(p, 1);

    // Codes outside the function table.
    for (uint8_t code : {0x08, 0x0F, 0x16, 0x20, 0xFF}) {
        // A valid entry stands before the unknown one, so the refusal must also work when part of
        // the list has already been read.
        makeAnswer(req, {1, 1, 0x01, 2, 13, 0, code, 1, 1, 1, 0}, &ack);
        EXPECT_EQ(amJvspAckNodeFunctionInfo(&req, &ack, &f), AM_JVS_ERR_RANGE) << int(code);
    }
    // An empty list clears the record.
    makeAnswer(req, {1, 1, 0}, &ack);
    // The record was filled by the calls above, so zeros here show that the old contents do not
    // survive.
    ASSERT_EQ(amJvspAckNodeFunctionInfo(&req, &ack, &f), 0);
    EXPECT_EQ(f.sw.present, 0);
    EXPECT_EQ(f.backup.present, 0);
}

TEST(AmJvspTest, ByteAndStatusParsers)
{
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
    amJvspClearPacket(&req, 1);
    const uint8_t gpo[2] = {1, 2};
    // The order of these requests fixes the order of the reports in the answer below, because each
    // report is found by adding up the lengths of those before it. Inserting a command means
    // inserting its report at the same place.
    ASSERT_EQ(amJvspReqCommandRevision(&req), 0);
    ASSERT_EQ(amJvspReqJvRevision(&req), 0);
    ASSERT_EQ(amJvspReqTransVersion(&req), 0);
    ASSERT_EQ(amJvspReqKeyCodeInput(&req), 0);
    ASSERT_EQ(amJvspReqDispPosInput(&req, 1), 0);
    ASSERT_EQ(amJvspReqGeneralSwInput(&req, 2), 0);
    ASSERT_EQ(amJvspReqPayoutBalance(&req, 1), 0);
    ASSERT_EQ(amJvspReqMainId(&req, "HOST", 5), 0);
    ASSERT_EQ(amJvspReqCoinDecrement(&req, 1, 1), 0);
    ASSERT_EQ(amJvspReqPayoutIncrement(&req, 1, 1), 0);
    ASSERT_EQ(amJvspReqGeneralOutput1(&req, 2, gpo), 0);
    ASSERT_EQ(amJvspReqAnalogOutput(&req, 1, gpo), 0);
    ASSERT_EQ(amJvspReqCharacterOutput(&req, 2, gpo), 0);
    ASSERT_EQ(amJvspReqCoinIncrement(&req, 1, 1), 0);
    ASSERT_EQ(amJvspReqPayoutDecrement(&req, 1, 1), 0);
    ASSERT_EQ(amJvspReqGeneralOutput2(&req, 0, 1), 0);
    ASSERT_EQ(amJvspReqGeneralOutput3(&req, 0, 1), 0);
    // Seven reports with data come first, then ten single status bytes, one for each command from
    // the main id on. The two with value 2 belong to the main id and the payout increment.
    makeAnswer(req, {1, 1, 0x13, 1, 0x30, 1, 0x10, 1, 0x42, 1, 0x01, 0x02, 0x03, 0x04, 1, 0x99, 0x55, 0x66,
                     1, 0x0A, 0x0B, 0x0C, 0x0D, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1},
               &ack);
    uint8_t b = 0;
    ASSERT_EQ(amJvspAckCommandRevision(&req, &ack, &b), 0);
    EXPECT_EQ(b, 0x13);
    ASSERT_EQ(amJvspAckJvRevision(&req, &ack, &b), 0);
    EXPECT_EQ(b, 0x30);
    ASSERT_EQ(amJvspAckTransVersion(&req, &ack, &b), 0);
    EXPECT_EQ(b, 0x10);
    ASSERT_EQ(amJvspAckKeyCodeInput(&req, &ack, &b), 0);
    EXPECT_EQ(b, 0x42);
    uint8_t four[4] = {};
    ASSERT_EQ(amJvspAckDispPosInput(&req, &ack, four), 0);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{1, 2, 3, 4}));
    uint8_t sw[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(amJvspAckGeneralSwInput(&req, &ack, 3, sw), 0);
    // The first byte after the status, 0x99, is not part of what this parser returns. Two switch
    // bytes were requested, so the third place is padded with 0.
    EXPECT_EQ(Bytes(sw, sw + 3), (Bytes{0x55, 0x66, 0x00}));
    AM_JVS_PAYOUT_BALANCE rest = {};
    ASSERT_EQ(amJvspAckPayoutBalance(&req, &ack, &b, &rest), 0);
    EXPECT_EQ(b, 0x0A);
    EXPECT_EQ(rest.balance[0], 0x0B);
    EXPECT_EQ(rest.balance[1], 0x0C);
    EXPECT_EQ(rest.last, 0x0D);
    // Main id answered 2: its parser alone fails.
    EXPECT_EQ(amJvspAckMainId(&req, &ack), AM_JVS_ERR_REPORT);
    EXPECT_EQ(amJvspAckCoinDecrement(&req, &ack), 0);
    EXPECT_EQ(amJvspAckPayoutIncrement(&req, &ack), AM_JVS_ERR_REPORT);
    EXPECT_EQ(amJvspAckGeneralOutput1(&req, &ack), 0);
    EXPECT_EQ(amJvspAckAnalogOutput(&req, &ack), 0);
    EXPECT_EQ(amJvspAckCharacterOutput(&req, &ack), 0);
    EXPECT_EQ(amJvspAckCoinIncrement(&req, &ack), 0);
    EXPECT_EQ(amJvspAckPayoutDecrement(&req, &ack), 0);
    EXPECT_EQ(amJvspAckGeneralOutput2(&req, &ack), 0);
    EXPECT_EQ(amJvspAckGeneralOutput3(&req, &ack), 0);
    // This command is not in the request, which is reported differently from a command whose
    // report failed.
    EXPECT_EQ(amJvspAckAddressSet(&req, &ack), AM_JVS_ERR_NO_COMMAND);
    EXPECT_EQ(amJvspAckKeyCodeInput(&req, &ack, nullptr), AM_JVS_ERR_ARGUMENT);
    EXPECT_EQ(amJvspAckCoinDecrement(&req, nullptr), AM_JVS_ERR_ARGUMENT);
}

// Reports that the answer does not hold are not read from the buffer's
// stale bytes.
TEST(AmJvspTest, ShortAnswersDoNotIndex)
{
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    ASSERT_EQ(amJvspReqCoinInput(&req, 2), 0);
    int r = 0;
    // The switch report is complete with 6 bytes, but the coin report has 3 of its 5. The cleared
    // buffer behind it would supply the missing zeros, so only the packet length can reveal the
    // gap.
    makeAnswer(req, {1, 1, 0, 0, 0, 0, 0, 1, 0, 0}, &ack, &r);
    EXPECT_EQ(r, AM_JVS_ERR_INVALID);
    makeAnswer(req, {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, &ack, &r);
    EXPECT_EQ(r, 0);
}

TEST(AmJvspTest, NodeInfoAndNodeInputRequests)
{
    AM_JVS_REQ req;
    amJvspClearPacket(&req, 2);
    ASSERT_EQ(amJvspReqNodeInfo(&req), 0);
    // One call appends four commands.
    EXPECT_EQ(packetOf(req), vhJvsPacket(2, {0x11, 0x12, 0x13, 0x14}));

    AM_JVS_FUNCTION_INFO f = {};
    // 13 switches for each player need two bytes, so the command built from this is 0x20, 2, 2.
    f.sw = {1, 2, 13};
    f.coin = {1, 2};
    f.analog = {1, 8, 16};
    f.rotary = {1, 0};  // no channels: left out
    f.keycode = {1};
    amJvspClearPacket(&req, 2);
    ASSERT_EQ(amJvspReqNodeInput(&req, &f), 0);
    EXPECT_EQ(packetOf(req), vhJvsPacket(2, {0x20, 2, 2, 0x21, 2, 0x22, 8, 0x24}));
    // With present at 0 the function is left out even though its player and switch counts are
    // still set.
    f.sw.present = 0;
    f.keycode.present = 0;
    f.rotary = {1, 3};
    amJvspClearPacket(&req, 2);
    ASSERT_EQ(amJvspReqNodeInput(&req, &f), 0);
    EXPECT_EQ(packetOf(req), vhJvsPacket(2, {0x21, 2, 0x22, 8, 0x23, 3}));
    EXPECT_EQ(amJvspReqNodeInput(&req, nullptr), AM_JVS_ERR_ARGUMENT);
}

// ---- the chain

TEST_F(AmJvsTest, ChainsAreResetAndAddressed)
{
    for (int nodes = 1; nodes <= 3; nodes++) {
        SCOPED_TRACE(nodes);
        g_slept = 0;
        makeChain(nodes);
        openLib();
        ASSERT_EQ(amJvsInit(), 0);
        EXPECT_EQ(amJvsCheckInit(), 1);
        EXPECT_EQ(amJvsGetNodes(), nodes);
        // Two seconds in total, whatever the number of nodes.
        EXPECT_EQ(g_slept, 2000000u);
        const auto& packets = chain->Packets();
        // Two resets, then one address packet for each node.
        ASSERT_EQ(packets.size(), 2u + nodes);
        // The checksum keeps the low byte of the sum: 0xFF + 0x03 + 0xF0 + 0xD9 = 0x2CB, so 0xCB.
        EXPECT_EQ(packets[0], (Bytes{0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB}));
        EXPECT_EQ(packets[1], packets[0]);
        for (int a = 1; a <= nodes; a++) {
            EXPECT_EQ(packets[1 + a], vhJvsPacket(0xFF, {0xF1, (uint8_t)a}));
            // The node nearest the main board takes the last address.
            EXPECT_EQ(chain->Node(nodes - a).Address(), a);
        }
        // A node answers its identification at its address.
        amJvspClearPacket(&req, (uint8_t)nodes);
        ASSERT_EQ(amJvspReqIoId(&req), 0);
        ASSERT_EQ(amJvspReqNodeInfo(&req), 0);
        ASSERT_EQ(exchange(&req, &ack), 0);
        char id[256];
        ASSERT_EQ(amJvspAckIoId(&req, &ack, id), 0);
        EXPECT_STREQ(id, "VARENHOLT;JVS I/O SIM;Ver1.00;Light gun cabinet");
        _AM_JVS_NODE_INFO info = {};
        ASSERT_EQ(amJvspAckNodeInfo(&req, &ack, &info), 0);
        EXPECT_EQ(info.commandRevision, 0x13);
        EXPECT_EQ(info.jvsRevision, 0x30);
        EXPECT_EQ(info.transVersion, 0x10);
        EXPECT_EQ(info.function.sw.players, 2);
        EXPECT_EQ(info.function.analog.channels, 8);
        EXPECT_EQ(info.function.generalOut.slots, 6);
        // Node 0 is the one addressed above: with three nodes it holds address 3, the value of
        // nodes.
        EXPECT_EQ(chain->Node(0).Requests().size(), 2u);

        EXPECT_EQ(amJvsExit(), 0);
        // Closing must return the shared memory blocks of the slots, or the openings of the next
        // passes would add to them.
        EXPECT_EQ(lbbSimShmBlocksInUse(), 0u);
        amLibExit();
        chain.reset();
    }
}

TEST_F(AmJvsTest, SenseDecidesTheOpening)
{
    // A forced value of 0 leaves the chain's own sense in place. The last case has a node but
    // reports 2, and it still opens with no nodes, so the decision rests on the sense and not on
    // the chain.
    struct Case {
        int nodes;
        uint32_t forced;
        int result;
    } cases[] = {
        {0, 0, 0},   // sense 2: no I/O board, open with 0 nodes
        {1, 1, -1},  // sense 1 after the reset
        {1, 4, -1},  // any other value
        {1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced);
        makeChain(c.nodes);
        chain->ForceSense(c.forced);
        openLib();
        EXPECT_EQ(amJvsInit(), c.result);
        EXPECT_EQ(amJvsCheckInit(), c.result == 0 ? 1 : 0);
        // An open module without boards reports 0 nodes, which callers can tell from a module that
        // is not open.
        EXPECT_EQ(amJvsGetNodes(), c.result == 0 ? 0 : AM_JVS_ERR_NOT_OPEN);
        // None of these cases goes as far as handing out an address.
        EXPECT_TRUE(chain->AddressSets().empty());
        amJvsExit();
        EXPECT_EQ(lbbSimShmBlocksInUse(), 0u) << "slot buffers freed";
        amLibExit();
        chain.reset();
    }
}

// The diagnostics appear only above debug level 0.
TEST_F(AmJvsTest, DiagnosticsFollowTheDebugLevel)
{
    struct Case {
        int nodes;
        uint32_t forced;
        VhJvsNode::Fault fault;
        const char* text;
    } cases[] = {
        {0, 0, VhJvsNode::FAULT_NONE, "No JVS I/O Board\n"},
        {1, 1, VhJvsNode::FAULT_NONE, "Reset Error1\n"},
        {1, 5, VhJvsNode::FAULT_NONE, "Reset Error2\n"},
        {1, 0, VhJvsNode::FAULT_BAD_SYNC, "Doz SYNC Code Error\namJvsRecvAcknowledge() : NG\nFailed amJvsReqAddressSet()\n"},
    };
    // Each case runs at both levels with a fresh chain, so the one difference between the two
    // passes is the level. The last text shows the order of reporting, from the bad byte to the
    // receive and then to the address request.
    for (const Case& c : cases) {
        for (int level : {0, 1}) {
            SCOPED_TRACE(c.text);
            makeChain(c.nodes);
            chain->ForceSense(c.forced);
            if (c.nodes)
                chain->Node(0).SetFault(c.fault);
            openLib();
            amJvsDebugLevel = level;
            testing::internal::CaptureStderr();
            amJvsInit();
            const std::string err = testing::internal::GetCapturedStderr();
            // The level is a global, so it is put back before the checks.
            amJvsDebugLevel = 0;
            EXPECT_EQ(err, level ? c.text : "");
            amJvsExit();
            amLibExit();
            chain.reset();
        }
    }
}

TEST_F(AmJvsTest, AddressingStopsAtAddress31)
{
    makeChain(32);
    openLib();
    // With 32 nodes one is still without an address after 31 have been given out, so the opening
    // fails, closes the module and frees its slots.
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    ASSERT_EQ(chain->AddressSets().size(), 31u);
    EXPECT_EQ(chain->AddressSets().back(), 31);
    EXPECT_EQ(amJvsCheckInit(), 0);
    EXPECT_EQ(lbbSimShmBlocksInUse(), 0u);
}

TEST_F(AmJvsTest, InitialisationFailures)
{
    // No baseboard.
    makeChain(1);
    // The library has not been opened yet, so there is no baseboard to ask.
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    // A sense request the baseboard refuses.
    openLib();
    lbbSimSetAnswerStatus(0x210, -1);
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    lbbSimClearAnswerStatus(0x210);
    // A node that does not answer its address.
    chain->Node(0).SetFault(VhJvsNode::FAULT_SILENT, 1);
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    EXPECT_EQ(lbbSimShmBlocksInUse(), 0u);
    // And then a good one; a second opening is refused.
    ASSERT_EQ(amJvsInit(), 0);
    // The refused second opening must not disturb the first: the node count is still there.
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_INIT);
    EXPECT_EQ(amJvsGetNodes(), 1);
}

TEST_F(AmJvsTest, ClosedModuleRefusesEverythingButTheChainCommands)
{
    openChain(1);
    ASSERT_EQ(amJvsExit(), 0);
    EXPECT_EQ(amJvsExit(), AM_JVS_ERR_NOT_OPEN);
    EXPECT_EQ(amJvsGetNodes(), AM_JVS_ERR_NOT_OPEN);
    EXPECT_EQ(amJvsCheckInit(), 0);
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    EXPECT_EQ(amJvsSendRequest(&req), AM_JVS_ERR_NOT_OPEN);
    amJvspClearPacket(&req, 1);
    // Chain commands are exempt from the open check because the opening itself needs them. A
    // request that also holds a switch command loses that exemption.
    ASSERT_EQ(amJvspReqReset(&req), 0);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    EXPECT_EQ(amJvsSendRequest(&req), AM_JVS_ERR_NOT_OPEN) << "a reset does not carry other commands";
    EXPECT_EQ(amJvsSendRequest(nullptr), AM_JVS_ERR_ARGUMENT);
    // The records were cleared after the opening, so an empty list shows that no refused request
    // reached the chain.
    EXPECT_TRUE(chain->Packets().empty());
}

// ---- transfer slots

TEST_F(AmJvsTest, SixtyFourTransfersInFlight)
{
    openChain(2);
    chain->Node(0).SetSwitch(0, 0, 0x22);  // address 2
    chain->Node(1).SetSwitch(0, 0, 0x11);  // address 1
    // Holding the answers keeps all transfers in flight, so none of the 64 slots can be freed
    // while they are being filled.
    lbbSimHoldAnswers(1);
    // Static, because 65 requests and answers would take a lot of stack.
    static AM_JVS_REQ reqs[65];
    static AM_JVS_ACK acks[65];
    for (int i = 0; i < 64; i++) {
        // Request 0 goes to address 64 and request 63 to address 1. Only addresses 1 and 2 have a
        // node, which means requests 63 and 62.
        amJvspClearPacket(&reqs[i], (uint8_t)(64 - i));  // addresses 64 down to 1
        ASSERT_EQ(amJvspReqSwInput(&reqs[i], 1, 1), 0);
        ASSERT_EQ(amJvsSendRequest(&reqs[i]), 0) << i;
    }
    amJvspClearPacket(&reqs[64], 1);
    ASSERT_EQ(amJvspReqSwInput(&reqs[64], 1, 1), 0);
    // With 64 slots taken, the next request is refused at once and is not queued.
    EXPECT_EQ(amJvsSendRequest(&reqs[64]), AM_JVS_ERR_RANGE);
    EXPECT_EQ(amJvsRecvAcknowledge(&reqs[63], &acks[63]), AM_JVS_NOT_YET);
    lbbSimHoldAnswers(0);
    // Answers are matched by destination, in any order.
    uint8_t out[1];
    // The last request posted is collected first, which would fail if answers were handed out in
    // posting order.
    ASSERT_EQ(amJvsRecvAcknowledge(&reqs[63], &acks[63]), 0);
    ASSERT_EQ(amJvspAckSwInput(&reqs[63], &acks[63], 0, 1, out), 0);
    EXPECT_EQ(out[0], 0x11);
    ASSERT_EQ(amJvsRecvAcknowledge(&reqs[62], &acks[62]), 0);
    ASSERT_EQ(amJvspAckSwInput(&reqs[62], &acks[62], 0, 1, out), 0);
    EXPECT_EQ(out[0], 0x22);
    // Addresses without a node end in the baseboard's error.
    EXPECT_EQ(amJvsRecvAcknowledge(&reqs[0], &acks[0]), AM_JVS_ERR_BOARD);
    // A slot is free again.
    EXPECT_EQ(amJvsSendRequest(&reqs[64]), 0);
    EXPECT_EQ(amJvsRecvAcknowledge(&reqs[64], &acks[64]), 0);
    // These are addresses 63 down to 3. Each transfer has to be collected even though it failed,
    // since that is what releases its slot and brings the outstanding count to 0.
    for (int i = 1; i < 62; i++)
        EXPECT_EQ(amJvsRecvAcknowledge(&reqs[i], &acks[i]), AM_JVS_ERR_BOARD);
    EXPECT_EQ(lbbSimOutstanding(), 0u);
}

TEST_F(AmJvsTest, LateAnswersStayPosted)
{
    openChain(1);
    amJvspClearPacket(&req, 1);
    ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
    // Receiving before anything was sent is an error, distinct from an answer that is merely late.
    EXPECT_EQ(amJvsRecvAcknowledge(&req, &ack), AM_JVS_ERR_NOT_POSTED);
    chain->Node(0).SetAnswerDelay(3);
    ASSERT_EQ(amJvsSendRequest(&req), 0);
    int late = 0;
    int r;
    // AM_JVS_NOT_YET keeps the slot, so the same call can be repeated. With a delay of 3 it comes
    // three times and the fourth call returns the answer.
    while ((r = amJvsRecvAcknowledge(&req, &ack)) == AM_JVS_NOT_YET)
        late++;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(late, 3);
    EXPECT_EQ(amJvsRecvAcknowledge(&req, &ack), AM_JVS_ERR_NOT_POSTED);
}

TEST_F(AmJvsTest, BaseboardErrorsMapByClass)
{
    openChain(1, testenv::BC_OLD);
    // The cases sit on both sides of each class border: -9 and -10, -19 and -20, -29 and -30. From
    // -30 down to the -1000 tried here the result is the same.
    struct Case {
        int32_t status;
        int result;
    } cases[] = {
        {-1, AM_JVS_ERR_BOARD},      {-9, AM_JVS_ERR_BOARD},
        {-10, AM_JVS_ERR_BOARD2},    {-19, AM_JVS_ERR_BOARD2},
        {-20, AM_JVS_ERR_ARGUMENT},  {-29, AM_JVS_ERR_ARGUMENT},
        {-30, AM_JVS_ERR_RANGE},     {-1000, AM_JVS_ERR_RANGE},
    };
    for (const Case& c : cases) {
        // The status is set on the transfer request 0x220, so the posting succeeds and the error
        // shows up in the receive.
        lbbSimSetAnswerStatus(0x220, c.status);
        amJvspClearPacket(&req, 1);
        ASSERT_EQ(amJvspReqSwInput(&req, 2, 2), 0);
        EXPECT_EQ(exchange(&req, &ack), c.result) << c.status;
        EXPECT_EQ(amJvsRecvAcknowledge(&req, &ack), AM_JVS_ERR_NOT_POSTED) << "slot freed";
    }
    lbbSimClearAnswerStatus(0x220);
    EXPECT_EQ(exchange(&req, &ack), 0);
}

// The lamp outputs and coin decrements reach the node and are recorded.
TEST_F(AmJvsTest, OutputsAndCoinDecrementsReachTheNode)
{
    openChain(1);
    VhJvsNode& node = chain->Node(0);
    node.SetCoin(1, 5);
    amJvspClearPacket(&req, 1);
    const uint8_t lamps[2] = {0x81, 0x02};
    ASSERT_EQ(amJvspReqGeneralOutput1(&req, 2, lamps), 0);
    ASSERT_EQ(amJvspReqCoinDecrement(&req, 1, 2), 0);
    ASSERT_EQ(amJvspReqGeneralOutput2(&req, 1, 0x40), 0);
    // Placed last because the node works through the commands in order: the count read here
    // already includes the decrement, 5 - 2 = 3.
    ASSERT_EQ(amJvspReqCoinInput(&req, 1), 0);
    ASSERT_EQ(exchange(&req, &ack), 0);
    // The second output command replaces only the byte at index 1, turning 0x81, 0x02 into 0x81,
    // 0x40.
    EXPECT_EQ(node.GeneralOutputs(), (Bytes{0x81, 0x40}));
    ASSERT_EQ(node.CoinDecrements().size(), 1u);
    EXPECT_EQ(node.CoinDecrements()[0].slot, 1);
    EXPECT_EQ(node.CoinDecrements()[0].amount, 2);
    // Both output commands and the coin decrement are recorded; the coin input is not.
    EXPECT_EQ(node.OutputCommands().size(), 3u);
    uint8_t coin[2];
    ASSERT_EQ(amJvspAckCoinInput(&req, &ack, 1, coin), 0);
    EXPECT_EQ(coin[0] << 8 | coin[1], 3);
    EXPECT_EQ(amJvspAckCoinDecrement(&req, &ack), 0);
}

}  // namespace
