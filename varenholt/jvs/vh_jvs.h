// The simulated JVS I/O board chain behind the simulated baseboard's JVS
// transfer and sense commands: nodes that take reset and addresses, answer
// identification, revisions, features and inputs, record outputs and coin
// decrements, and misbehave on demand for tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "varenholt/lbb/lbb_sim.h"
#include "varenholt/vh_records.h"

// The cabinet's switch bits: the system byte, a player's first switch byte
// (byte index 0) and second (byte index 1).
enum : uint8_t {
    VH_JVS_TEST = 0x80,       // system byte
    VH_JVS_START = 0x80,      // player byte 0
    VH_JVS_SERVICE = 0x40,    // player byte 0
    VH_JVS_TRIGGER = 0x02,    // player byte 0: the gun's trigger
    VH_JVS_OFFSCREEN = 0x01,  // player byte 0: the gun's off-screen sensor
    VH_JVS_SUBWEAPON = 0x80,  // player byte 1: the gun's second button
    VH_JVS_PEDAL1 = 0x08,     // player 1's byte 0: player 1's pedal
    VH_JVS_PEDAL2 = 0x04,     // player 1's byte 0: player 2's pedal
};

// One I/O node. Inputs and faults are set by the test; what the node was
// told is recorded. Players count from 0, coin slots from 1, channels from 0.
class VhJvsNode {
public:
    enum Fault {
        FAULT_NONE,
        FAULT_SILENT,        // no answer: the baseboard ends the transfer with an error
        FAULT_BAD_SYNC,      // the answer starts with a byte other than 0xE0
        FAULT_BAD_CHECKSUM,  // the answer's checksum is off by one
        FAULT_BAD_STATUS,    // the answer status is not 1 (SetFaultStatus)
    };

    VhJvsNode();

    // Identity: the identification text, the revisions (command format, JVS,
    // communication) and the feature list as {code, three parameters}.
    void SetId(const std::string& id) { id_ = id; }
    void SetRevisions(uint8_t command, uint8_t jvs, uint8_t comm);
    void ClearFeatures() { features_.clear(); }
    void AddFeature(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3);

    // Inputs. Switch bytes per player (byte 0: bit 7 START, bit 6 SERVICE);
    // the system byte (bit 7 TEST).
    void SetSystemSwitches(uint8_t value) { system_ = value; }
    uint8_t SystemSwitches() const { return system_; }
    void SetSwitch(int player, int byteIndex, uint8_t value);
    uint8_t Switch(int player, int byteIndex) const;
    // A coin slot's 14-bit count and its two condition bits (0 normal).
    void SetCoin(int slot, uint16_t count, uint8_t condition = 0);
    uint16_t CoinCount(int slot) const;
    // 16-bit analog channel, as the node reports it (a gun's X or Y).
    void SetAnalog(int channel, uint16_t value);
    uint16_t Analog(int channel) const { return channel >= 0 && channel < 8 ? analog_[channel] : 0; }
    void SetRotary(int channel, uint16_t value);
    void SetKeyCode(uint8_t value) { keyCode_ = value; }

    // The cabinet's guns: player p aims with analog channels 2p (x) and
    // 2p + 1 (y) and swings with 4 + 2p and 5 + 2p; buttons are bits of the
    // switch bytes (VH_JVS_*). Coins inserted add to a slot's count.
    void SetGun(int player, uint16_t x, uint16_t y);
    void SetGunAccel(int player, uint16_t first, uint16_t second);
    void SetButton(int player, int byteIndex, uint8_t mask, bool down);
    void InsertCoins(int slot, uint16_t coins);

    // Faults: a fault applies to the next count answers (-1: all of them);
    // FAULT_NONE clears it. Delay: answers show after this many polls.
    void SetFault(Fault fault, int count = -1);
    void SetFaultStatus(uint8_t status) { faultStatus_ = status; }
    void SetAnswerDelay(uint32_t polls) { delay_ = polls; }
    // The report of this command code carries this status (and nothing
    // else); 1 restores a normal report.
    void SetReportStatus(uint8_t code, uint8_t status);
    // A maker-specific command the node knows: its length from the code on
    // and the report data it answers after the report status 1.
    void SetMakerCommand(uint8_t code, int length, const std::vector<uint8_t>& report);

    // Recorded. General outputs as the last 0x32/0x37 left them; every
    // output-type command (0x30 to 0x38) as it arrived, code first.
    const std::vector<uint8_t>& GeneralOutputs() const { return outputs_; }
    const VhRecord<std::vector<uint8_t>>& OutputCommands() const { return outputLog_; }
    struct CoinDecrement {
        int slot;
        uint16_t amount;
    };
    const VhRecord<CoinDecrement>& CoinDecrements() const { return decrements_; }
    // Every request packet this node answered, unescaped, SYNC first.
    const VhRecord<std::vector<uint8_t>>& Requests() const { return requests_; }
    void ClearRecords();

    uint8_t Address() const { return address_; }
    // Switch-input reports answered so far: a press seen by no read yet has
    // not reached the game.
    uint32_t SwitchReads() const { return switchReads_.load(); }

private:
    friend class VhJvsChain;
    // Answers one request's data; the answer packet unescaped, or empty for
    // no answer.
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& packet);
    bool AppendReport(const uint8_t* cmd, int left, int* used, std::vector<uint8_t>* out);
    bool TakeFault(Fault* fault);

    std::string id_;
    uint8_t revision_[3];
    std::vector<uint8_t> features_;
    uint8_t system_ = 0;
    uint8_t switches_[4][4] = {};
    uint16_t coins_[4] = {};
    uint8_t coinCondition_[4] = {};
    uint16_t analog_[8] = {};
    uint16_t rotary_[8] = {};
    uint8_t keyCode_ = 0;
    Fault fault_ = FAULT_NONE;
    int faultCount_ = 0;
    uint8_t faultStatus_ = 2;
    uint32_t delay_ = 0;
    uint8_t reportStatus_[256];
    struct Maker {
        uint8_t code;
        int length;
        std::vector<uint8_t> report;
    };
    std::vector<Maker> makers_;
    std::vector<uint8_t> outputs_;
    VhRecord<std::vector<uint8_t>> outputLog_;
    VhRecord<CoinDecrement> decrements_;
    VhRecord<std::vector<uint8_t>> requests_;
    uint8_t address_ = 0;
    std::atomic<uint32_t> switchReads_{0};
};

// A chain of nodes on the baseboard's JVS line; node 0 is nearest the main
// board and so takes the highest address. Install() puts it behind the
// simulated baseboard (lbbSimSetJvsPort); the destructor removes it. One
// chain is installed at a time.
class VhJvsChain : public LbbJvsPort {
public:
    explicit VhJvsChain(int nodes = 1);
    ~VhJvsChain() override;
    void Install();
    void Remove();

    int NodeCount() const { return (int)nodes_.size(); }
    VhJvsNode& Node(int index) { return nodes_[index]; }
    // The node holding an address, or null.
    VhJvsNode* NodeAt(uint8_t address);

    // The sense value answered from now on, whatever the chain's state; 0
    // returns to the chain's own value (2 without nodes, 3 while a node has
    // no address, 1 when all have one).
    void ForceSense(uint32_t value) { forcedSense_ = value; }
    // The baseboard's status for a transfer no node answers (default -1).
    void SetNoAnswerStatus(int32_t status) { noAnswerStatus_ = status; }

    // Every packet as it reached the chain (escaped, SYNC first), and the
    // addresses given out by address-set commands, in order.
    const VhRecord<std::vector<uint8_t>>& Packets() const { return packets_; }
    const VhRecord<uint8_t>& AddressSets() const { return addressSets_; }
    uint32_t SenseCount() const { return senses_; }
    void ClearRecords();

    LbbJvsReply Transfer(const uint8_t* packet, uint32_t length, uint8_t* answer, uint32_t capacity) override;
    LbbJvsReply Sense(uint32_t* value) override;

private:
    std::vector<VhJvsNode> nodes_;
    uint32_t forcedSense_ = 0;
    int32_t noAnswerStatus_ = -1;
    VhRecord<std::vector<uint8_t>> packets_;
    VhRecord<uint8_t> addressSets_;
    uint32_t senses_ = 0;
    bool installed_ = false;
};

// JVS packet helpers shared by the simulation and its tests: escape a packet
// (SYNC first) for the wire, and unescape one (false when a mark ends it).
std::vector<uint8_t> vhJvsEscape(const std::vector<uint8_t>& packet);
bool vhJvsUnescape(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>* out);
// Builds a packet: SYNC, address, length, data, checksum (unescaped).
std::vector<uint8_t> vhJvsPacket(uint8_t address, const std::vector<uint8_t>& data);
