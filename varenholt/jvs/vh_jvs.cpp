/*
 * Takes a request packet off the wire, finds the node it is meant for and turns that node's stored
 * inputs into an answer packet. Transfer unescapes the bytes and picks the node by address, Answer
 * checks the sum and walks the commands, AppendReport adds one report per command, and Transfer
 * escapes the result again. Setters only change stored state, which shows in the next answer that
 * reads it. Nodes start without an address, so a node can be reached by its own address only after
 * an address-set broadcast has given it one.
 */
#include "varenholt/jvs/vh_jvs.h"

#include <cstring>

namespace {

const uint8_t SYNC = 0xE0;
const uint8_t MARK = 0xD0;

// The command's length in bytes from its code on, or 0 when the node does
// not know the code or the packet ends inside it.
int _commandLength(const uint8_t* cmd, int left)
{
    // Gives n when the packet still holds n bytes from the code on, else 0, so a cut-off command
    // is treated like an unknown one.
    auto need = [left](int n) { return n <= left ? n : 0; };
    switch (cmd[0]) {
    case 0xF0: case 0xF1: case 0xF2:
        return need(2);
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x24: case 0x2F:
        return need(1);
    case 0x15:
        // The command carries text up to a zero byte, and the length includes that zero. Text
        // without one before the packet's end makes the command unreadable.
        for (int k = 1; k < left; k++) {
            if (cmd[k] == 0)
                return k + 1;
        }
        return 0;
    case 0x20: case 0x37: case 0x38:
        return need(3);
    case 0x21: case 0x22: case 0x23: case 0x25: case 0x26: case 0x2E:
        return need(2);
    case 0x30: case 0x31: case 0x35: case 0x36:
        return need(4);
    case 0x32: case 0x34:
        // The count byte may itself be past the end, so it is read only when two bytes are left.
        // With a count of 2 the command is 4 bytes long: code, count and two data bytes.
        return left >= 2 ? need(2 + cmd[1]) : 0;
    case 0x33:
        return left >= 2 ? need(2 + 2 * cmd[1]) : 0;
    default:
        return 0;
    }
}

void _put16(std::vector<uint8_t>* out, uint16_t v)
{
    out->push_back((uint8_t)(v >> 8));
    out->push_back((uint8_t)v);
}

}  // namespace

std::vector<uint8_t> vhJvsEscape(const std::vector<uint8_t>& packet)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < packet.size(); i++) {
        // The first byte stays raw because it marks the packet's start; from there on SYNC and
        // MARK may not appear as data. 0xE0 goes out as 0xD0 0xDF, and 0xD0 as 0xD0 0xCF.
        if (i > 0 && (packet[i] == SYNC || packet[i] == MARK)) {
            out.push_back(MARK);
            out.push_back((uint8_t)(packet[i] - 1));
        } else {
            out.push_back(packet[i]);
        }
    }
    return out;
}

bool vhJvsUnescape(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>* out)
{
    out->clear();
    for (uint32_t i = 0; i < length; i++) {
        if (i > 0 && bytes[i] == MARK) {
            if (i + 1 >= length)
                return false;
            out->push_back((uint8_t)(bytes[++i] + 1));
        } else {
            out->push_back(bytes[i]);
        }
    }
    return true;
}

std::vector<uint8_t> vhJvsPacket(uint8_t address, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> p;
    p.reserve(data.size() + 4);
    p.push_back(SYNC);
    p.push_back(address);
    // The length byte counts the data and the checksum. Address 1 with the single data byte 0x10
    // gives E0 01 02 10 13.
    p.push_back((uint8_t)(data.size() + 1));
    for (uint8_t b : data)
        p.push_back(b);
    uint8_t sum = 0;
    // The sum leaves out SYNC and wraps at 256. It is taken before escaping, so receivers must
    // unescape first, as Transfer does.
    for (size_t i = 1; i < p.size(); i++)
        sum = (uint8_t)(sum + p[i]);
    p.push_back(sum);
    return p;
}

VhJvsNode::VhJvsNode()
    : id_("VARENHOLT;JVS I/O SIM;Ver1.00;Light gun cabinet"), revision_{0x13, 0x30, 0x10}
{
    // A status of 1 means a normal report. The array has no initializer of its own, so
    // AppendReport depends on this fill.
    memset(reportStatus_, 1, sizeof reportStatus_);
    // Two players of 13 switches, two coin slots, eight 16-bit analog
    // channels (the guns), six general outputs.
    AddFeature(0x01, 2, 13, 0);
    AddFeature(0x02, 2, 0, 0);
    AddFeature(0x03, 8, 16, 0);
    AddFeature(0x12, 6, 0, 0);
}

void VhJvsNode::SetRevisions(uint8_t command, uint8_t jvs, uint8_t comm)
{
    revision_[0] = command;
    revision_[1] = jvs;
    revision_[2] = comm;
}

void VhJvsNode::AddFeature(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3)
{
    features_.insert(features_.end(), {code, p1, p2, p3});
}

void VhJvsNode::SetSwitch(int player, int byteIndex, uint8_t value)
{
    if (player >= 0 && player < 4 && byteIndex >= 0 && byteIndex < 4)
        switches_[player][byteIndex] = value;
}

uint8_t VhJvsNode::Switch(int player, int byteIndex) const
{
    if (player >= 0 && player < 4 && byteIndex >= 0 && byteIndex < 4)
        return switches_[player][byteIndex];
    return 0;
}

void VhJvsNode::SetCoin(int slot, uint16_t count, uint8_t condition)
{
    if (slot >= 1 && slot <= 4) {
        // The masks let count and condition share the 16-bit word that command 0x21 reports:
        // condition 1 with 5 coins reads 0x4005.
        coins_[slot - 1] = (uint16_t)(count & 0x3FFF);
        coinCondition_[slot - 1] = (uint8_t)(condition & 3);
    }
}

uint16_t VhJvsNode::CoinCount(int slot) const { return slot >= 1 && slot <= 4 ? coins_[slot - 1] : 0; }

void VhJvsNode::SetAnalog(int channel, uint16_t value)
{
    if (channel >= 0 && channel < 8)
        analog_[channel] = value;
}

void VhJvsNode::SetRotary(int channel, uint16_t value)
{
    if (channel >= 0 && channel < 8)
        rotary_[channel] = value;
}

// Meant for players 0 and 1. SetAnalog drops only channels outside 0 to 7, so player 2 would land
// on channels 4 and 5, which hold player 0's swing.
void VhJvsNode::SetGun(int player, uint16_t x, uint16_t y)
{
    SetAnalog(2 * player, x);
    SetAnalog(2 * player + 1, y);
}

void VhJvsNode::SetGunAccel(int player, uint16_t first, uint16_t second)
{
    SetAnalog(4 + 2 * player, first);
    SetAnalog(5 + 2 * player, second);
}

void VhJvsNode::SetButton(int player, int byteIndex, uint8_t mask, bool down)
{
    // Reads the byte back first so that the other buttons in it keep their state.
    const uint8_t v = Switch(player, byteIndex);
    SetSwitch(player, byteIndex, down ? (uint8_t)(v | mask) : (uint8_t)(v & ~mask));
}

void VhJvsNode::InsertCoins(int slot, uint16_t coins)
{
    // The slot is checked here because coins_ is indexed before SetCoin does its own check. The
    // count wraps at 14 bits: one coin on top of 0x3FFF gives 0.
    if (slot >= 1 && slot <= 4)
        SetCoin(slot, (uint16_t)(coins_[slot - 1] + coins), coinCondition_[slot - 1]);
}

void VhJvsNode::SetFault(Fault fault, int count)
{
    // A new fault replaces the current one together with its count; faults do not queue.
    fault_ = fault;
    faultCount_ = fault == FAULT_NONE ? 0 : count;
}

void VhJvsNode::SetReportStatus(uint8_t code, uint8_t status) { reportStatus_[code] = status; }

void VhJvsNode::SetMakerCommand(uint8_t code, int length, const std::vector<uint8_t>& report)
{
    // Entries are added, not replaced: for a code set twice, AppendReport uses the first one that
    // fits in the packet.
    makers_.push_back({code, length, report});
}

// Clears only the logs. Inputs, the address, the current general outputs and the switch read count
// stay.
void VhJvsNode::ClearRecords()
{
    outputLog_.clear();
    decrements_.clear();
    requests_.clear();
}

bool VhJvsNode::TakeFault(Fault* fault)
{
    *fault = FAULT_NONE;
    if (fault_ == FAULT_NONE || faultCount_ == 0)
        return false;
    *fault = fault_;
    // A positive count runs down and clears the fault at zero, while -1 is never counted and so
    // lasts. With a count of 2, two answers are spoiled and the third is normal.
    if (faultCount_ > 0 && --faultCount_ == 0)
        fault_ = FAULT_NONE;
    return true;
}

// Appends the report of one command; false when the node cannot read it.
bool VhJvsNode::AppendReport(const uint8_t* cmd, int left, int* used, std::vector<uint8_t>* out)
{
    // Maker commands are looked up first, so one of them can take over a built-in code.
    for (const Maker& m : makers_) {
        if (m.code == cmd[0] && m.length <= left) {
            *used = m.length;
            out->push_back(1);
            out->insert(out->end(), m.report.begin(), m.report.end());
            return true;
        }
    }
    const int n = _commandLength(cmd, left);
    if (n == 0)
        return false;
    *used = n;
    const uint8_t code = cmd[0];
    // These codes add no report at all, not even a status byte.
    if (code == 0xF0 || code == 0xF2 || code == 0x2F)
        return true;
    // Logged before the status check, so an output command shows up even when a set report status
    // keeps it from taking effect.
    if (code >= 0x30 && code <= 0x38) {
        outputLog_.emplace_back(cmd, cmd + n);
    }
    if (reportStatus_[code] != 1) {
        out->push_back(reportStatus_[code]);
        return true;
    }
    out->push_back(1);
    switch (code) {
    case 0xF1:
        break;
    case 0x10:
        out->insert(out->end(), id_.begin(), id_.end());
        out->push_back(0);
        break;
    case 0x11: case 0x12: case 0x13:
        out->push_back(revision_[code - 0x11]);
        break;
    case 0x14:
        out->insert(out->end(), features_.begin(), features_.end());
        out->push_back(0);
        break;
    case 0x15:
        break;
    case 0x20:
        // VhPanel watches this count to hold back a control's next change until a read has come
        // since its last one.
        switchReads_++;
        out->push_back(system_);
        // The request decides how many players and bytes per player come back. Those beyond the
        // stored four read as 0, so the report has the size asked for.
        for (int p = 0; p < cmd[1]; p++) {
            for (int b = 0; b < cmd[2]; b++)
                out->push_back(p < 4 && b < 4 ? switches_[p][b] : 0);
        }
        break;
    case 0x21:
        for (int s = 0; s < cmd[1]; s++)
            _put16(out, s < 4 ? (uint16_t)(coinCondition_[s] << 14 | coins_[s]) : 0);
        break;
    case 0x22:
        for (int c = 0; c < cmd[1]; c++)
            _put16(out, c < 8 ? analog_[c] : 0);
        break;
    case 0x23:
        for (int c = 0; c < cmd[1]; c++)
            _put16(out, c < 8 ? rotary_[c] : 0);
        break;
    case 0x24:
        out->push_back(keyCode_);
        break;
    case 0x25:
        _put16(out, analog_[0]);
        _put16(out, analog_[1]);
        break;
    case 0x26:
        out->push_back(0);
        for (int b = 0; b < cmd[1]; b++)
            out->push_back(b < 4 ? switches_[0][b] : 0);
        break;
    case 0x2E:
        out->insert(out->end(), {0, 0, 0, 0});
        break;
    case 0x30: {
        int slot = cmd[1];
        uint16_t amount = (uint16_t)(cmd[2] << 8 | cmd[3]);
        // Recorded with the slot and amount as asked, even when the slot does not exist or holds
        // fewer coins; the count itself stops at 0.
        decrements_.push_back({slot, amount});
        if (slot >= 1 && slot <= 4)
            coins_[slot - 1] = coins_[slot - 1] > amount ? (uint16_t)(coins_[slot - 1] - amount) : 0;
        break;
    }
    case 0x32:
        outputs_.assign(cmd + 2, cmd + 2 + cmd[1]);
        break;
    case 0x37:
        // A single output may lie past the last known one; the gap is filled with zeros.
        if (outputs_.size() <= cmd[1])
            outputs_.resize(cmd[1] + 1u, 0);
        outputs_[cmd[1]] = cmd[2];
        break;
    default:
        break;
    }
    return true;
}

std::vector<uint8_t> VhJvsNode::Answer(const std::vector<uint8_t>& packet)
{
    requests_.push_back(packet);
    std::vector<uint8_t> data = {1};
    // Index of the checksum, the last byte; commands run from index 3 up to it.
    const int end = (int)packet.size() - 1;
    uint8_t sum = 0;
    for (int i = 1; i < end; i++)
        sum = (uint8_t)(sum + packet[i]);
    if (sum != packet[end]) {
        data[0] = 3;  // checksum error
    } else {
        for (int at = 3; at < end;) {
            int used = 0;
            if (!AppendReport(packet.data() + at, end - at, &used, &data)) {
                // Drops the reports gathered so far and leaves status 2 alone. Commands before the
                // unknown one have already taken effect.
                data.assign(1, 2);  // unknown command
                break;
            }
            at += used;
        }
    }
    // Faults are applied after the commands have run, so even a silent node has recorded the
    // request and changed its coins or outputs.
    Fault fault;
    TakeFault(&fault);
    if (fault == FAULT_SILENT)
        return {};
    // Set before the packet is built so that the checksum covers the false status. The sync and
    // checksum faults are made afterwards, which leaves the rest of the packet correct.
    if (fault == FAULT_BAD_STATUS)
        data[0] = faultStatus_;
    std::vector<uint8_t> answer = vhJvsPacket(0x00, data);
    if (fault == FAULT_BAD_SYNC)
        answer[0] = 0xE1;
    if (fault == FAULT_BAD_CHECKSUM)
        answer.back() = (uint8_t)(answer.back() + 1);
    return answer;
}

// A node holds an atomic and cannot be copied or moved, so the list gets its size here once, and
// references from Node() stay valid as long as the chain.
VhJvsChain::VhJvsChain(int nodes) : nodes_(nodes > 0 ? (size_t)nodes : 0) {}

VhJvsChain::~VhJvsChain() { Remove(); }

void VhJvsChain::Install()
{
    lbbSimSetJvsPort(this);
    installed_ = true;
}

void VhJvsChain::Remove()
{
    // A chain that was never installed must not take another chain off the port when it is
    // destroyed.
    if (installed_)
        lbbSimSetJvsPort(nullptr);
    installed_ = false;
}

VhJvsNode* VhJvsChain::NodeAt(uint8_t address)
{
    for (VhJvsNode& n : nodes_) {
        // Address 0 marks a node without an address, so it never matches. If two nodes share an
        // address, the one nearest the main board is found.
        if (address != 0 && n.address_ == address)
            return &n;
    }
    return nullptr;
}

void VhJvsChain::ClearRecords()
{
    packets_.clear();
    addressSets_.clear();
    senses_ = 0;
    for (VhJvsNode& n : nodes_)
        n.ClearRecords();
}

LbbJvsReply VhJvsChain::Transfer(const uint8_t* bytes, uint32_t length, uint8_t* answer, uint32_t capacity)
{
    // Recorded before any check, so malformed and unanswered packets are in the log too.
    packets_.emplace_back(bytes, bytes + length);
    const LbbJvsReply none = {noAnswerStatus_, 0, 0};
    std::vector<uint8_t> packet;
    // Five bytes are the least: SYNC, address, length, one data byte and checksum. The size is
    // tested again because unescaping shortens the packet.
    if (length < 5 || bytes[0] != SYNC || !vhJvsUnescape(bytes, length, &packet) || packet.size() < 5)
        return none;
    const uint8_t address = packet[1];
    std::vector<uint8_t> reply;
    uint32_t delay = 0;
    if (address == 0xFF) {
        // Broadcasts: a reset clears every address and has no answer; an
        // address set goes to the unaddressed node farthest down the chain
        // (the one whose downstream nodes all have addresses).
        const uint8_t code = packet[3];
        // The reset is handled here without Answer, so it appears in the chain's packets but in no
        // node's requests.
        if (code == 0xF0 && packet.size() >= 6 && packet[4] == 0xD9) {
            for (VhJvsNode& n : nodes_)
                n.address_ = 0;
            return {1, 0, 0};
        }
        if (code != 0xF1 || packet.size() < 6)
            return none;
        VhJvsNode* target = nullptr;
        // With two nodes, the first address set goes to index 1 and the second to index 0; a third
        // finds no target and gets no answer.
        for (size_t i = nodes_.size(); i-- > 0;) {
            if (nodes_[i].address_ == 0) {
                target = &nodes_[i];
                break;
            }
        }
        if (!target)
            return none;
        addressSets_.push_back(packet[4]);
        target->address_ = packet[4];
        reply = target->Answer(packet);
        delay = target->delay_;
    } else {
        VhJvsNode* node = NodeAt(address);
        if (!node)
            return none;
        reply = node->Answer(packet);
        delay = node->delay_;
    }
    // A silent node gives the same status as a missing one, but its delay is kept.
    if (reply.empty())
        return {noAnswerStatus_, 0, delay};
    // The answer header goes out unescaped (SYNC), the rest escaped.
    std::vector<uint8_t> wire = vhJvsEscape(reply);
    // At most capacity bytes are copied, and the reply's length is the number copied.
    uint32_t n = wire.size() < capacity ? (uint32_t)wire.size() : capacity;
    memcpy(answer, wire.data(), n);
    return {1, n, delay};
}

LbbJvsReply VhJvsChain::Sense(uint32_t* value)
{
    senses_++;
    if (forcedSense_) {
        *value = forcedSense_;
    } else if (nodes_.empty()) {
        *value = 2;
    } else {
        *value = 1;
        // One node without an address is enough for 3. With two nodes the value is 3 after a reset
        // and after the first address set, then 1 after the second.
        for (const VhJvsNode& n : nodes_) {
            if (n.address_ == 0)
                *value = 3;
        }
    }
    return {1, 0, 0};
}
