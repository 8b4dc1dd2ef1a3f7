/*
 * Sends JVS requests over a simulated chain of I/O nodes and checks the answers byte by byte.
 * send() builds and escapes a packet, passes it to the chain and unescapes what comes back;
 * dataOf() then cuts the answer down to its status and reports. A node answers to an address only
 * after it has been given one, so the node fixture assigns address 1 before each test. Test code
 * sets inputs, faults and delays directly on the node, and reads back what it recorded of the
 * requests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "varenholt/jvs/vh_jvs.h"
#include "varenholt/vh_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sends data to an address through the chain as the baseboard would, and
// gives back the reply with the answer packet unescaped.
struct Exchange {
    // Its length counts the bytes as they came over the wire, so the unescaped answer can be
    // shorter.
    LbbJvsReply reply;
    Bytes answer;
};

// The unescape is checked for an empty reply too: a reset returns length 0 and must still pass
// here.
Exchange send(VhJvsChain* chain, uint8_t address, const Bytes& data)
{
    Bytes wire = vhJvsEscape(vhJvsPacket(address, data));
    uint8_t answer[256] = {};
    Exchange e;
    e.reply = chain->Transfer(wire.data(), (uint32_t)wire.size(), answer, sizeof answer);
    EXPECT_TRUE(vhJvsUnescape(answer, e.reply.length, &e.answer));
    return e;
}

// Each call adds one to the chain's SenseCount, which a test may check later.
uint32_t sense(VhJvsChain* chain)
{
    uint32_t v = 0;
    EXPECT_EQ(chain->Sense(&v).status, 1);
    return v;
}

// Data of an answer (after SYNC, address and length, before the checksum).
Bytes dataOf(const Bytes& answer)
{
    // SYNC, address, length and checksum alone make four bytes; with fewer, the range below would
    // end before it starts.
    if (answer.size() < 4)
        return {};
    return Bytes(answer.begin() + 3, answer.end() - 1);
}

// The leading SYNC stays as it is. A later 0xE0 or 0xD0 becomes the mark 0xD0 and the value less
// one, so 0xE0 turns into 0xD0 0xDF and 0xD0 into 0xD0 0xCF; 0xCF and 0xDF without a mark pass
// unchanged.
TEST(VhJvsTest, EscapeRoundTrip)
{
    const Bytes plain = {0xE0, 0x01, 0xE0, 0xD0, 0xCF, 0xDF, 0x00};
    const Bytes wire = vhJvsEscape(plain);
    EXPECT_EQ(wire, (Bytes{0xE0, 0x01, 0xD0, 0xDF, 0xD0, 0xCF, 0xCF, 0xDF, 0x00}));
    Bytes back;
    ASSERT_TRUE(vhJvsUnescape(wire.data(), (uint32_t)wire.size(), &back));
    EXPECT_EQ(back, plain);
    // The data ends on the mark, with no byte after it to restore.
    const uint8_t cut[] = {0xE0, 0x01, 0xD0};
    EXPECT_FALSE(vhJvsUnescape(cut, 3, &back));
}

// The sense value reads 2 with no node on the chain, 3 while some node lacks an address and 1 once
// all have one.
TEST(VhJvsTest, SenseFollowsResetAndAddressing)
{
    VhJvsChain none(0);
    EXPECT_EQ(sense(&none), 2u);

    VhJvsChain chain(3);
    EXPECT_EQ(sense(&chain), 3u);
    // An address goes to the farthest node still without one: 1 to Node(2), 2 to Node(1), 3 to
    // Node(0). The sense changes at the last of them.
    for (int a = 1; a <= 3; a++) {
        Exchange e = send(&chain, 0xFF, {0xF1, (uint8_t)a});
        EXPECT_EQ(e.reply.status, 1);
        EXPECT_EQ(dataOf(e.answer), (Bytes{1, 1}));
        EXPECT_EQ(e.answer[1], 0x00) << "answers go to the master";
        EXPECT_EQ(chain.Node(3 - a).Address(), a) << "farthest node first";
        EXPECT_EQ(sense(&chain), a == 3 ? 1u : 3u);
    }
    // A further address set finds no node without an address.
    EXPECT_EQ(send(&chain, 0xFF, {0xF1, 4}).reply.status, -1);
    EXPECT_EQ(chain.AddressSets(), (Bytes{1, 2, 3}));

    // A reset goes to every node and takes the addresses away; it succeeds without any answer
    // bytes.
    Exchange reset = send(&chain, 0xFF, {0xF0, 0xD9});
    EXPECT_EQ(reset.reply.status, 1);
    EXPECT_EQ(reset.reply.length, 0u);
    EXPECT_EQ(chain.Node(0).Address(), 0);
    EXPECT_EQ(sense(&chain), 3u);
    chain.ForceSense(1);
    EXPECT_EQ(sense(&chain), 1u);
    // One reading before the addressing, three in the loop, one after the reset and one forced;
    // the empty chain counts its own.
    EXPECT_EQ(chain.SenseCount(), 6u);
}

class VhJvsNodeTest : public ::testing::Test {
protected:
    void SetUp() override { send(&chain, 0xFF, {0xF1, 1}); }
    VhJvsChain chain{1};
    VhJvsNode& node() { return chain.Node(0); }
};

TEST_F(VhJvsNodeTest, InputsAnswerInJvsLayout)
{
    node().SetSystemSwitches(VH_JVS_TEST);
    node().SetButton(0, 0, VH_JVS_START | VH_JVS_TRIGGER, true);
    node().SetButton(0, 0, VH_JVS_START, false);
    node().SetButton(1, 1, VH_JVS_SUBWEAPON, true);
    // A slot's status sits in the two bits above its 14-bit count: 1 << 14 | 0x3FFF gives the 0x7F
    // 0xFF expected below.
    node().SetCoin(1, 0x3FFF, 1);
    node().SetCoin(2, 3, 0);
    node().InsertCoins(2, 2);
    // A player's gun takes two channels, so player 1 fills channels 2 and 3; the acceleration of
    // player 0 follows at channel 4. The value 0xE0D0 also makes the answer pass through escaping.
    node().SetGun(1, 0x1234, 0xE0D0);
    node().SetGunAccel(0, 0x8001, 0x8002);
    node().SetRotary(1, 0x0506);
    node().SetKeyCode(0x33);
    // One packet carries five commands. The answer holds a single status, then for each command in
    // order a report byte and its data.
    Exchange e = send(&chain, 1, {0x20, 2, 2, 0x21, 2, 0x22, 8, 0x23, 2, 0x24});
    EXPECT_EQ(e.reply.status, 1);
    EXPECT_EQ(dataOf(e.answer), (Bytes{1,
                                       1, 0x80, 0x02, 0x00, 0x00, 0x80,
                                       1, 0x7F, 0xFF, 0x00, 0x05,
                                       1, 0, 0, 0, 0, 0x12, 0x34, 0xE0, 0xD0, 0x80, 0x01, 0x80, 0x02, 0, 0, 0, 0,
                                       1, 0, 0, 0x05, 0x06,
                                       1, 0x33}));
    // The identification and the feature list the test set.
    node().SetId("NODE");
    node().SetRevisions(0x11, 0x20, 0x10);
    node().ClearFeatures();
    node().AddFeature(0x01, 1, 8, 0);
    e = send(&chain, 1, {0x10, 0x11, 0x12, 0x13, 0x14});
    EXPECT_EQ(dataOf(e.answer), (Bytes{1, 1, 'N', 'O', 'D', 'E', 0, 1, 0x11, 1, 0x20, 1, 0x10, 1, 1, 1, 8, 0, 0}));
    // The address set in SetUp counts as the first request.
    EXPECT_EQ(node().Requests().size(), 3u);
}

TEST_F(VhJvsNodeTest, OutputsAndCoinDecrementsAreRecorded)
{
    node().SetCoin(1, 3);
    // The outputs and the decrement answer with a bare report; the coin read at the end already
    // sees the lowered count.
    Exchange e = send(&chain, 1, {0x32, 2, 0xAA, 0x55, 0x37, 3, 0x0F, 0x30, 1, 0, 5, 0x21, 1});
    EXPECT_EQ(dataOf(e.answer), (Bytes{1, 1, 1, 1, 1, 0x00, 0x00}));
    // Command 0x37 sets the one byte it names, index 3, and leaves index 2 at zero.
    EXPECT_EQ(node().GeneralOutputs(), (Bytes{0xAA, 0x55, 0x00, 0x0F}));
    ASSERT_EQ(node().CoinDecrements().size(), 1u);
    EXPECT_EQ(node().CoinDecrements()[0].slot, 1);
    // The record keeps the amount asked for, 5, though the slot held just 3 coins.
    EXPECT_EQ(node().CoinDecrements()[0].amount, 5);
    EXPECT_EQ(node().CoinCount(1), 0) << "a count does not go below zero";
    ASSERT_EQ(node().OutputCommands().size(), 3u);
    EXPECT_EQ(node().OutputCommands()[2], (Bytes{0x30, 1, 0, 5}));
    node().ClearRecords();
    EXPECT_TRUE(node().OutputCommands().empty());
    EXPECT_TRUE(node().CoinDecrements().empty());
}

TEST_F(VhJvsNodeTest, FaultsAndRefusals)
{
    // Broken requests: a wrong checksum, a code the node does not know.
    Bytes wire = vhJvsPacket(1, {0x11});
    wire.back()++;
    uint8_t answer[256];
    LbbJvsReply r = chain.Transfer(wire.data(), (uint32_t)wire.size(), answer, sizeof answer);
    Bytes got;
    ASSERT_TRUE(vhJvsUnescape(answer, r.length, &got));
    EXPECT_EQ(dataOf(got), (Bytes{3}));
    // The unknown code spoils the whole packet: the valid 0x11 before it gets no report either.
    EXPECT_EQ(dataOf(send(&chain, 1, {0x11, 0x7E}).answer), (Bytes{2}));
    // Nobody at the address.
    chain.SetNoAnswerStatus(-12);
    EXPECT_EQ(send(&chain, 5, {0x11}).reply.status, -12);

    struct Case {
        VhJvsNode::Fault fault;
        Bytes check;  // SYNC, status and checksum-ok
    } cases[] = {
        {VhJvsNode::FAULT_BAD_SYNC, {0xE1, 1, 1}},
        {VhJvsNode::FAULT_BAD_CHECKSUM, {0xE0, 1, 0}},
        {VhJvsNode::FAULT_BAD_STATUS, {0xE0, 4, 1}},
    };
    node().SetFaultStatus(4);
    for (const Case& c : cases) {
        // The count of 1 limits the fault to one answer, so the second round has to look normal.
        node().SetFault(c.fault, 1);
        for (int round = 0; round < 2; round++) {
            Exchange e = send(&chain, 1, {0x11});
            ASSERT_GE(e.answer.size(), 5u);
            uint8_t sum = 0;
            // The checksum leaves out SYNC, so a bad SYNC still shows a correct sum; a bad status
            // is summed as sent.
            for (size_t i = 1; i + 1 < e.answer.size(); i++)
                sum = (uint8_t)(sum + e.answer[i]);
            const Bytes seen = {e.answer[0], e.answer[3], (uint8_t)(sum == e.answer.back())};
            if (round == 0)
                EXPECT_EQ(seen, c.check) << c.fault;
            else
                EXPECT_EQ(seen, (Bytes{0xE0, 1, 1})) << "one answer only";
        }
    }
    node().SetFault(VhJvsNode::FAULT_SILENT);
    // A silent node gives the no-answer status set above, and without a count the fault lasts
    // until FAULT_NONE.
    EXPECT_EQ(send(&chain, 1, {0x11}).reply.status, -12);
    EXPECT_EQ(send(&chain, 1, {0x11}).reply.status, -12);
    node().SetFault(VhJvsNode::FAULT_NONE);
    node().SetReportStatus(0x21, 2);
    node().SetAnswerDelay(4);
    Exchange e = send(&chain, 1, {0x21, 2, 0x11});
    EXPECT_EQ(e.reply.delay, 4u);
    // The coin command reports 2 and sends no counts, while the command after it is still
    // answered.
    EXPECT_EQ(dataOf(e.answer), (Bytes{1, 2, 1, 0x13}));
}

}  // namespace

namespace {

// A game polls the board every frame for days: the chain's and the node's
// records keep only their latest entries, the last packet sent still last.
// Once full, each holds exactly VH_RECORD_MAX entries in the same room, so
// what they hold in the heap stays flat over any number of packets more.
TEST_F(VhJvsNodeTest, RecordsKeepOnlyTheirLatestEntries)
{
    const VhRecord<std::vector<uint8_t>>* records[] = {&chain.Packets(), &node().Requests(),
                                                        &node().OutputCommands()};
    // The address set in SetUp makes one packet more for the first two records, so they have
    // already dropped an entry here; the output commands are just full.
    for (size_t i = 0; i < VH_RECORD_MAX; i++)
        send(&chain, 1, {0x32, 1, (uint8_t)i});
    std::vector<const void*> room;
    for (const auto* r : records) {
        EXPECT_EQ(r->size(), VH_RECORD_MAX);
        room.push_back(r->Room());
    }
    const size_t sent = 3 * VH_RECORD_MAX + 5;
    for (size_t i = VH_RECORD_MAX; i < sent; i++) {
        send(&chain, 1, {0x32, 1, (uint8_t)i});
        for (size_t k = 0; k < std::size(records); k++) {
            ASSERT_EQ(records[k]->size(), VH_RECORD_MAX) << "record " << k << " after packet " << i;
            ASSERT_EQ(records[k]->Room(), room[k]) << "record " << k << " moved after packet " << i;
        }
    }
    // The casts match the byte each packet carried, which wraps at 256: packet 299 carries 0x2B.
    const uint8_t first = (uint8_t)(sent - VH_RECORD_MAX), last = (uint8_t)(sent - 1);
    EXPECT_EQ(node().OutputCommands().front(), (Bytes{0x32, 1, first}));
    EXPECT_EQ(node().OutputCommands().back(), (Bytes{0x32, 1, last}));
    // The chain records packets as they came over the wire, hence the escape before comparing.
    EXPECT_EQ(chain.Packets().back(), vhJvsEscape(vhJvsPacket(1, {0x32, 1, last})));
}

}  // namespace
