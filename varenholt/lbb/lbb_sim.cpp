// The simulated baseboard: one board per process, all of its state under one
// lock. Commands take effect when they are posted; their answers show after
// the delay and hold the tests ask for.
#include "varenholt/lbb/lbb.h"
#include "varenholt/lbb/lbb_sim.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <pthread.h>

#include "varenholt/state/vh_state.h"
#include "varenholt/vh_records.h"

namespace {

const int LBB_SIM_FD = 0x4C42;

// Lets the first skip calls through, then fails the next count calls; a negative count fails them
// without end. With skip 2 and count 1, calls one and two pass, the third fails and the fourth
// passes again.
struct FailRule {
    int skip;
    int count;
};

struct Outstanding {
    uint32_t id;         // handle (0.15 and later) or slot (old)
    uint32_t answer[8];
    // Steps left before the answer is due: a poll of its handle uses one up, or a readiness wait
    // on the old interface.
    uint32_t delay;
    bool queued;         // old interface: moved to the answer queue
};

struct Board {
    // settings
    uint8_t version[4] = {1, 0, 0, 0};
    uint32_t sramSize = LBB_SIM_DEFAULT_SRAM_SIZE;
    std::map<uint32_t, FailRule> fails;
    // Keyed by the command code without its upper 8 bits.
    std::map<uint32_t, int32_t> forcedStatus;
    // Copied into each command as it is posted, so a change leaves the commands already
    // outstanding as they are.
    uint32_t answerDelay = 0;
    // While nonzero no further answer falls due, and the delays stand still too.
    int hold = 0;
    // Old status reads that still report busy; a negative value is not counted down and stays
    // busy.
    int areaBusy = 0;
    uint32_t stray = 0;
    uint8_t info[LBB_SIM_INFO_SIZE] = {};
    uint8_t bootA[LBB_SIM_BOOT_BLOCK_SIZE] = {};
    uint8_t bootB[LBB_SIM_BOOT_BLOCK_SIZE] = {};
    LbbJvsPort* jvs = nullptr;
    // device
    bool open = false;
    // Version bytes 1, 0 give 0x0100 and bytes 0, 0x15 give 0x0015. A version set while the device
    // is open shows in LBB_IOC_VERSION at once, but the accepted requests change only at the next
    // open.
    uint32_t interfaceWord = 0;  // upper 16 bits of the version, latched at open
    uint32_t position = 0;
    uint32_t nextHandle = 0x10;
    std::vector<uint8_t> window;
    std::vector<uint8_t> sram;
    std::vector<uint8_t> sector;
    std::deque<Outstanding> outstanding;  // in post order
    // The allocator's search for a gap relies on the map's order by start offset.
    std::map<uint32_t, uint32_t> shmUsed; // 1.00 allocator: start -> size
    // logs
    std::map<uint32_t, uint32_t> counts;
    VhRecord<LbbSimTransfer> sramLog;
    VhRecord<LbbSimTransfer> flashLog;
    VhRecord<std::vector<uint32_t>> commandLog;
    bool defaultsMade = false;
};

pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
Board* s_board;

// Holds the board's lock for a scope. The public functions take it once at their top; the mutex is
// not recursive, so the helpers that run under it must not take it again.
struct Guard {
    Guard() { pthread_mutex_lock(&s_lock); }
    ~Guard() { pthread_mutex_unlock(&s_lock); }
};

void _put32be(uint8_t* p, uint32_t v)
{
    // The most significant byte goes first: 0x01026100 is stored as 01 02 61 00.
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// A plausible board: firmware 1.02a in the second block (in force), a serial
// id, and header blocks with their property words.
void _makeDefaults(Board* b)
{
    memset(b->info, 0, sizeof b->info);
    _put32be(b->info + 12, 1);
    _put32be(b->info + 32, 0x01016100);
    _put32be(b->info + 64, 0x01026100);
    memcpy(b->info + 96, "VHLBB-0000000001", 16);
    for (uint32_t i = 0; i < LBB_SIM_BOOT_BLOCK_SIZE; i++) {
        // The two blocks run in opposite directions and so can be told apart: the first byte is 0
        // in one and 255 in the other.
        b->bootA[i] = (uint8_t)i;
        b->bootB[i] = (uint8_t)(255 - i);
    }
}

// Makes the board on first use. The caller holds the lock, which keeps two threads from each
// making one.
Board* _board()
{
    if (!s_board)
        s_board = new Board;
    if (!s_board->defaultsMade) {
        _makeDefaults(s_board);
        s_board->defaultsMade = true;
    }
    return s_board;
}

// The requests a driver knows follow the version it reported at open.
bool _isOld(const Board* b) { return b->interfaceWord < 0x0015; }
// Versions from 0x0015 to 0x00FF fall between the two tests: they post and poll by handle, but
// have no shared-memory allocator.
bool _has100(const Board* b) { return b->interfaceWord >= 0x0100; }

// Counts the call and applies the failure rule; true when the call fails.
bool _fails(Board* b, uint32_t request)
{
    // Counted before the rule is looked up, so calls that are made to fail count as well.
    b->counts[request]++;
    auto it = b->fails.find(request);
    if (it == b->fails.end())
        return false;
    FailRule& r = it->second;
    if (r.skip > 0) {
        r.skip--;
        return false;
    }
    // A rule that has run out stays in the map with count 0 and lets the calls pass.
    if (r.count == 0)
        return false;
    if (r.count > 0)
        r.count--;
    return true;
}

void _defaultSector(std::vector<uint8_t>* s)
{
    s->assign(LBB_SIM_SECTOR_SIZE, 0);
    // The length is given outright because the bytes include zeros, at which a string copy would
    // stop.
    memcpy(s->data() + 256, "\x00\xD0\xF1\x00\x00\x01", 6);
    memcpy(s->data() + 272, "VHLBB-PRODUCT-0001", 18);
}

// The config sector from its state file; without a file the board's own.
// False when the file exists but cannot be read.
bool _loadSector(std::vector<uint8_t>* s)
{
    // The size is set first because the read fills the vector in place.
    s->assign(LBB_SIM_SECTOR_SIZE, 0);
    const long read = vhStateRead(VH_STATE_FILE_LBB_SECTOR, s->data(), s->size());
    if (read == VH_STATE_ABSENT)
        _defaultSector(s);
    return read != VH_STATE_UNREADABLE;
}

// The backup SRAM from its state file, zeroed beyond what the file holds
// (all of it without a file). False when the file exists but cannot be read.
bool _loadSram(const Board* b, std::vector<uint8_t>* s)
{
    s->assign(b->sramSize, 0);
    return vhStateRead(VH_STATE_FILE_LBB_SRAM, s->data(), s->size()) != VH_STATE_UNREADABLE;
}

bool _validFd(const Board* b, int fd)
{
    if (!b->open || fd != LBB_SIM_FD) {
        errno = EBADF;
        return false;
    }
    return true;
}

// Compares with the room left instead of adding, since offset + size could wrap: offset 0x10 with
// size 0xFFFFFFF8 would add up to 8 and pass. A size of 0 at the very end of the window is
// accepted.
bool _inWindow(uint32_t offset, uint32_t size)
{
    return offset <= LBB_SHM_SIZE && size <= LBB_SHM_SIZE - offset;
}

// Reads board memory at a board address into out; false outside every region.
bool _boardRead(Board* b, uint32_t address, uint32_t size, uint8_t* out)
{
    struct Region {
        uint32_t base;
        uint32_t size;
        const uint8_t* data;
    } regions[] = {
        {LBB_SIM_SECTOR_ADDRESS, LBB_SIM_SECTOR_SIZE, b->sector.data()},
        {LBB_SIM_BOOT_BLOCK_A, LBB_SIM_BOOT_BLOCK_SIZE, b->bootA},
        {LBB_SIM_BOOT_BLOCK_B, LBB_SIM_BOOT_BLOCK_SIZE, b->bootB},
        {LBB_SHM_BOARD_BASE, LBB_SHM_SIZE, b->window.data()},
    };
    for (const Region& r : regions) {
        // The whole range must lie inside one region; a read that runs past a region's end is
        // refused, not shortened.
        if (address >= r.base && address - r.base <= r.size && size <= r.size - (address - r.base)) {
            memmove(out, r.data + (address - r.base), size);
            return true;
        }
    }
    return false;
}

// Carries out one command on the board and returns its answer words 1 to 7.
void _execute(Board* b, const uint32_t* cmd, uint32_t* ans, uint32_t* delay)
{
    // The upper 8 bits are masked off because an old command carries its mark and slot there:
    // 0x85000110 and 0x110 are the same command.
    uint32_t code = cmd[0] & 0x00FFFFFF;
    int32_t status = 1;
    auto forced = b->forcedStatus.find(code);
    // A forced status of 0 or below also holds back the copies into the window and the sector, so
    // the command fails without a trace there. The JVS commands do not look at this and still
    // reach the port.
    bool effect = forced == b->forcedStatus.end() || forced->second > 0;
    switch (code) {
    case 0x110:
    case 0x360:
    case 0x370:
    case 0xE30:
    case 0xE40:
    case 0xE50:
    case 0xE60:
    case 0x810:
    case 0x820:
    case 0x830:
    case 0x840:
    case 0x850:
    case 0x860:
    case 0x870:
    case 0x880:
    case 0x890:
    case 0x8A0:
        // These commands are accepted with status 1 and change nothing.
        break;
    case 0x120:
        // Word 1 is the window offset for the record and word 2 the room there, which must hold a
        // whole record.
        if (cmd[2] < LBB_SIM_INFO_SIZE || !_inWindow(cmd[1], LBB_SIM_INFO_SIZE))
            status = -1;
        else if (effect)
            memcpy(b->window.data() + cmd[1], b->info, LBB_SIM_INFO_SIZE);
        break;
    case 0x180:
        // Word 1 is the flash address, word 2 the window offset of the source and word 3 the
        // length. The tests run from left to right, so the subtractions are reached only once they
        // cannot wrap.
        if (cmd[1] < LBB_SIM_SECTOR_FLASH || cmd[1] - LBB_SIM_SECTOR_FLASH > LBB_SIM_SECTOR_SIZE ||
            cmd[3] > LBB_SIM_SECTOR_SIZE - (cmd[1] - LBB_SIM_SECTOR_FLASH) || !_inWindow(cmd[2], cmd[3])) {
            status = -1;
        } else if (effect) {
            memcpy(b->sector.data() + (cmd[1] - LBB_SIM_SECTOR_FLASH), b->window.data() + cmd[2], cmd[3]);
            if (!vhStateWriteAtomic(VH_STATE_FILE_LBB_SECTOR, b->sector.data(), b->sector.size()))
                status = -2;
            b->flashLog.push_back({0x180, cmd[1], cmd[3]});
        }
        break;
    case 0x210:
        if (b->jvs) {
            uint32_t value = 0;
            LbbJvsReply r = b->jvs->Sense(&value);
            status = r.status;
            *delay += r.delay;
            ans[1] = value;
        } else {
            // Without a port the answer value is 2, still with status 1.
            ans[1] = 2;
        }
        break;
    case 0x220:
        // Words 1 and 2 give the packet's window offset and size, words 3 and 4 the offset and
        // room for the answer.
        if (!b->jvs || !_inWindow(cmd[1], cmd[2]) || !_inWindow(cmd[3], cmd[4])) {
            status = -1;
        } else {
            // The port works on copies of both areas, so the packet and the answer may overlap in
            // the window.
            std::vector<uint8_t> packet(b->window.begin() + cmd[1], b->window.begin() + cmd[1] + cmd[2]);
            std::vector<uint8_t> answer(cmd[4]);
            LbbJvsReply r = b->jvs->Transfer(packet.data(), cmd[2], answer.data(), cmd[4]);
            status = r.status;
            *delay += r.delay;
            // The port's length is cut to the room given: 300 bytes reported with room for 256
            // store and report 256.
            uint32_t length = r.length < cmd[4] ? r.length : cmd[4];
            memcpy(b->window.data() + cmd[3], answer.data(), length);
            ans[1] = cmd[3];
            ans[2] = length;
        }
        break;
    case 0xF10:
        // The status takes answer word 1, so command words 1 to 6 come back as answer words 2 to
        // 7.
        for (int i = 1; i < 7; i++)
            ans[i] = cmd[i];
        break;
    case 0xF60:
        // Word 1 is the destination as a board address, which must fall in the window; word 2 is
        // the source address in any region and word 3 the length.
        if (cmd[1] < LBB_SHM_BOARD_BASE || !_inWindow(cmd[1] - LBB_SHM_BOARD_BASE, cmd[3])) {
            status = -3;
        } else {
            std::vector<uint8_t> bytes(cmd[3]);
            if (!_boardRead(b, cmd[2], cmd[3], bytes.data()))
                status = -3;
            else if (effect)
                memcpy(b->window.data() + (cmd[1] - LBB_SHM_BOARD_BASE), bytes.data(), cmd[3]);
            ans[1] = cmd[1];
            ans[2] = cmd[2];
            ans[3] = cmd[3];
        }
        break;
    default:
        status = -2;
        break;
    }
    // The forced status is put in last and replaces whatever the command came to, including its
    // own errors.
    if (forced != b->forcedStatus.end())
        status = forced->second;
    ans[0] = (uint32_t)status;
}

void _post(Board* b, const uint32_t* cmd, uint32_t id)
{
    Outstanding o{};
    o.id = id;
    // The port's own delay is added on top of this one by _execute.
    o.delay = b->answerDelay;
    uint32_t ans[7] = {};
    _execute(b, cmd, ans, &o.delay);
    // The old interface returns this word as it is, slot included; LBB_IOC_POLL puts the handle in
    // its place.
    o.answer[0] = 0x80000000u | (cmd[0] & 0x7FFFFFFF);
    memcpy(o.answer + 1, ans, sizeof ans);
    b->outstanding.push_back(o);
    b->commandLog.push_back(std::vector<uint32_t>(cmd, cmd + 8));
}

// Old interface: one readiness step. Due answers join the queue in post order.
void _advanceOld(Board* b)
{
    if (b->hold)
        return;
    for (Outstanding& o : b->outstanding) {
        if (o.queued)
            continue;
        // An answer with delay 2 is queued by the third wait: two waits count down and the next
        // one moves it. With delay 0 the first wait queues it.
        if (o.delay > 0)
            o.delay--;
        else
            o.queued = true;
    }
}

// Runs one request with the lock held, after lbbIoctl has checked the descriptor and the failure
// rule. A case that breaks out of the switch ends in EINVAL; the others return by themselves.
int _ioctlLocked(Board* b, uint32_t request, uintptr_t arg)
{
    void* p = reinterpret_cast<void*>(arg);
    switch (request) {
    case LBB_IOC_VERSION:
        memcpy(p, b->version, 4);
        return 0;
    case LBB_IOC_SRAM_SIZE:
        *static_cast<uint32_t*>(p) = (uint32_t)b->sram.size();
        return 0;
    case LBB_IOC_START:
        return 0;
    case LBB_IOC_SEEK:
        // The window's end itself is a valid position, where reads and writes then move 0 bytes.
        if (arg > LBB_SHM_SIZE)
            break;
        b->position = (uint32_t)arg;
        return 0;
    case LBB_IOC_SRAM_WRITE: {
        const LBB_SRAM_WRITE_ARG* a = static_cast<const LBB_SRAM_WRITE_ARG*>(p);
        // Testing the address first keeps the subtraction from wrapping.
        if (a->address > b->sram.size() || a->length > b->sram.size() - a->address)
            break;
        memcpy(b->sram.data() + a->address, a->buffer, a->length);
        b->sramLog.push_back({request, a->address, a->length});
        // The whole backup memory goes to the state file at each write, however short the write
        // was.
        if (!vhStateWriteAtomic(VH_STATE_FILE_LBB_SRAM, b->sram.data(), b->sram.size())) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    case LBB_IOC_SRAM_READ: {
        const LBB_SRAM_READ_ARG* a = static_cast<const LBB_SRAM_READ_ARG*>(p);
        if (a->address > b->sram.size() || a->length > b->sram.size() - a->address)
            break;
        memcpy(a->buffer, b->sram.data() + a->address, a->length);
        b->sramLog.push_back({request, a->address, a->length});
        return 0;
    }
    case LBB_IOC_POST: {
        if (_isOld(b))
            break;
        uint32_t* cmd = static_cast<uint32_t*>(p);
        uint32_t handle = b->nextHandle;
        // Handles stay within 31 bits because the top bit marks the returned word: the first post
        // hands back 0x80000010 for handle 0x10.
        b->nextHandle = (b->nextHandle + 1) & 0x7FFFFFFF;
        _post(b, cmd, handle);
        cmd[0] = 0x80000000u | handle;
        return 0;
    }
    case LBB_IOC_POLL: {
        if (_isOld(b))
            break;
        uint32_t* ans = static_cast<uint32_t*>(p);
        for (auto it = b->outstanding.begin(); it != b->outstanding.end(); ++it) {
            // The caller polls with the bare handle, its top bit cleared; 0x80000010 would match
            // nothing and end in EINVAL.
            if (it->id != ans[0])
                continue;
            if (b->hold)
                return 0;
            if (it->delay > 0) {
                it->delay--;
                // Not due yet: the call succeeds but leaves the record as it was, so the missing
                // top bit in word 0 tells the caller to poll again.
                return 0;
            }
            memcpy(ans, it->answer, sizeof it->answer);
            ans[0] = 0x80000000u | it->id;
            // The handle ends with its answer; polling it again gives EINVAL.
            b->outstanding.erase(it);
            return 0;
        }
        break;
    }
    case LBB_IOC_SHM_ALLOC: {
        if (!_has100(b))
            break;
        uint32_t* word = static_cast<uint32_t*>(p);
        // Sizes are rounded up to 16 bytes, so 20 takes 32. The test below looks at the size as
        // given, which also turns away values so large that the rounding would wrap.
        uint32_t need = (*word + 15) & ~15u;
        if (*word == 0 || *word > LBB_SHM_SIZE)
            break;
        // First fit from 0x1000 upwards; the offsets below are not handed out. With blocks at
        // 0x1000 (0x20 bytes) and 0x1040, a request for 16 bytes passes the first block and lands
        // at 0x1020, as 0x1030 still lies below the second.
        uint32_t at = 0x1000;
        for (const auto& used : b->shmUsed) {
            if (used.first >= at + need)
                break;
            at = used.first + used.second;
        }
        if (at + need > LBB_SHM_SIZE) {
            errno = ENOMEM;
            return -1;
        }
        b->shmUsed[at] = need;
        *word = at;
        return 0;
    }
    case LBB_IOC_SHM_FREE: {
        if (!_has100(b))
            break;
        uint32_t* word = static_cast<uint32_t*>(p);
        // Only the exact start offset of a block in use is accepted, so a second free of the same
        // offset ends in EINVAL.
        if (b->shmUsed.erase(*word) == 0)
            break;
        return 0;
    }
    case LBB_IOC_OLD_POST: {
        if (!_isOld(b))
            break;
        const uint32_t* cmd = static_cast<const uint32_t*>(p);
        if (!(cmd[0] & 0x80000000u))
            break;
        // Bits 24 to 30 carry the slot, and the top bit must be set: 0x85000110 posts command
        // 0x110 in slot 5.
        _post(b, cmd, (cmd[0] >> 24) & 0x7F);
        return 0;
    }
    case LBB_IOC_OLD_STATUS:
        if (!_isOld(b))
            break;
        // With 2 set, two reads report -1 and the third reports 0.
        if (b->areaBusy != 0) {
            if (b->areaBusy > 0)
                b->areaBusy--;
            *static_cast<int32_t*>(p) = -1;
        } else {
            *static_cast<int32_t*>(p) = 0;
        }
        return 0;
    case LBB_IOC_OLD_TAKE: {
        if (!_isOld(b))
            break;
        // Takes the oldest queued answer and steps over those not yet due, so a command with a
        // shorter delay can be answered ahead of an earlier one. Only lbbWaitReadable queues
        // posted answers; without a wait the result is EAGAIN.
        for (auto it = b->outstanding.begin(); it != b->outstanding.end(); ++it) {
            if (!it->queued)
                continue;
            memcpy(p, it->answer, sizeof it->answer);
            b->outstanding.erase(it);
            return 0;
        }
        errno = EAGAIN;
        return -1;
    }
    default:
        break;
    }
    errno = EINVAL;
    return -1;
}

}  // namespace

int lbbOpen(const char* path, int flags)
{
    Guard g;
    Board* b = _board();
    if (!path || strcmp(path, LBB_DEVICE_PATH) != 0) {
        errno = ENOENT;
        return -1;
    }
    if (_fails(b, LBB_SIM_OPEN)) {
        errno = EIO;
        return -1;
    }
    if (b->open) {
        errno = EBUSY;
        return -1;
    }
    // A state file that exists but cannot be read keeps the board from
    // opening: the game sees no baseboard, and nothing writes over the file.
    if (!_loadSram(b, &b->sram) || !_loadSector(&b->sector)) {
        // One of the two may have loaded already; both are emptied so that a closed board holds no
        // contents.
        b->sram.clear();
        b->sector.clear();
        errno = EIO;
        return -1;
    }
    b->open = true;
    b->interfaceWord = ((uint32_t)b->version[0] << 8) | b->version[1];
    b->position = 0;
    b->window.assign(LBB_SHM_SIZE, 0);
    b->outstanding.clear();
    b->shmUsed.clear();
    // Only the old interface gets these. They are queued from the start, so they can be taken
    // without a wait, before any command is posted.
    for (uint32_t i = 0; i < b->stray && _isOld(b); i++) {
        Outstanding o{};
        // The slot has 7 bits, so the numbers start over after 127.
        o.id = i % 128;
        o.answer[0] = 0x80000000u | (o.id << 24) | 0x110;
        o.answer[1] = 1;
        o.queued = true;
        b->outstanding.push_back(o);
    }
    return LBB_SIM_FD;
}

int lbbClose(int fd)
{
    Guard g;
    Board* b = _board();
    if (!_validFd(b, fd))
        return -1;
    // The window and the unanswered commands are lost here, while the backup memory and the sector
    // come back from their state files at the next open. Logs, counts and the next handle carry
    // on.
    b->open = false;
    b->outstanding.clear();
    b->shmUsed.clear();
    b->window.clear();
    b->sram.clear();
    b->sector.clear();
    return 0;
}

int lbbIoctl(int fd, uint32_t request, uintptr_t arg)
{
    Guard g;
    Board* b = _board();
    if (!_validFd(b, fd))
        return -1;
    if (_fails(b, request)) {
        errno = EIO;
        return -1;
    }
    return _ioctlLocked(b, request, arg);
}

ssize_t lbbRead(int fd, void* buffer, size_t size)
{
    Guard g;
    Board* b = _board();
    if (!_validFd(b, fd))
        return -1;
    if (_fails(b, LBB_SIM_READ)) {
        errno = EIO;
        return -1;
    }
    // The position never passes the window's end, so the subtraction cannot wrap; a transfer is
    // cut short there and returns 0 at the end itself.
    size_t n = size < LBB_SHM_SIZE - b->position ? size : LBB_SHM_SIZE - b->position;
    memcpy(buffer, b->window.data() + b->position, n);
    b->position += (uint32_t)n;
    return (ssize_t)n;
}

ssize_t lbbWrite(int fd, const void* buffer, size_t size)
{
    Guard g;
    Board* b = _board();
    if (!_validFd(b, fd))
        return -1;
    if (_fails(b, LBB_SIM_WRITE)) {
        errno = EIO;
        return -1;
    }
    size_t n = size < LBB_SHM_SIZE - b->position ? size : LBB_SHM_SIZE - b->position;
    memcpy(b->window.data() + b->position, buffer, n);
    b->position += (uint32_t)n;
    return (ssize_t)n;
}

// The simulated board answers at once or not within the wait, so a wait that
// finds nothing due reports its timeout without passing the time.
int lbbWaitReadable(int fd, long timeoutUs)
{
    Guard g;
    Board* b = _board();
    if (!_validFd(b, fd))
        return -1;
    if (_fails(b, LBB_SIM_WAIT)) {
        errno = EIO;
        return -1;
    }
    // The newer interface has no answer queue to wait on, as its answers are polled by handle.
    if (!_isOld(b))
        return 0;
    _advanceOld(b);
    for (const Outstanding& o : b->outstanding)
        if (o.queued)
            return 1;
    return 0;
}

// The pointer is kept, not owned: the port must live until it is replaced or the board is reset.
// Its methods run with the board's lock held, so they must not call any lbb function, which would
// wait for that lock forever.
void lbbSimSetJvsPort(LbbJvsPort* port)
{
    Guard g;
    _board()->jvs = port;
}

// Puts settings, logs and unanswered commands back to their start. An open device stays open with
// its latched interface, window, allocations and loaded memories, and the state files are not
// touched.
void lbbSimReset()
{
    Guard g;
    Board* b = _board();
    const uint8_t version[4] = {1, 0, 0, 0};
    memcpy(b->version, version, 4);
    b->sramSize = LBB_SIM_DEFAULT_SRAM_SIZE;
    b->fails.clear();
    b->forcedStatus.clear();
    b->answerDelay = 0;
    b->hold = 0;
    b->areaBusy = 0;
    b->stray = 0;
    _makeDefaults(b);
    b->jvs = nullptr;
    b->outstanding.clear();
    b->counts.clear();
    b->sramLog.clear();
    b->flashLog.clear();
    b->commandLog.clear();
}

void lbbSimSetVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    Guard g;
    uint8_t* v = _board()->version;
    v[0] = b0;
    v[1] = b1;
    v[2] = b2;
    v[3] = b3;
}

void lbbSimSetSramSize(uint32_t size)
{
    Guard g;
    // Used when the backup memory is next loaded; an open board keeps the size it has.
    _board()->sramSize = size;
}

void lbbSimFailRequest(uint32_t request, int skip, int count)
{
    Guard g;
    Board* b = _board();
    // A count of 0 removes the rule, and a new rule replaces the old one along with its progress.
    if (count == 0)
        b->fails.erase(request);
    else
        b->fails[request] = {skip, count};
}

void lbbSimSetAnswerStatus(uint32_t code, int32_t status)
{
    Guard g;
    _board()->forcedStatus[code] = status;
}

void lbbSimClearAnswerStatus(uint32_t code)
{
    Guard g;
    _board()->forcedStatus.erase(code);
}

void lbbSimSetAnswerDelay(uint32_t polls)
{
    Guard g;
    _board()->answerDelay = polls;
}

void lbbSimHoldAnswers(int hold)
{
    Guard g;
    _board()->hold = hold;
}

void lbbSimSetAreaBusy(int reads)
{
    Guard g;
    _board()->areaBusy = reads;
}

void lbbSimSetStrayAnswers(uint32_t count)
{
    Guard g;
    _board()->stray = count;
}

void lbbSimSetInfoRecord(const uint8_t* record)
{
    Guard g;
    memcpy(_board()->info, record, LBB_SIM_INFO_SIZE);
}

void lbbSimSetBootBlock(uint32_t address, const uint8_t* block)
{
    Guard g;
    Board* b = _board();
    // Any other address is ignored.
    if (address == LBB_SIM_BOOT_BLOCK_A)
        memcpy(b->bootA, block, LBB_SIM_BOOT_BLOCK_SIZE);
    else if (address == LBB_SIM_BOOT_BLOCK_B)
        memcpy(b->bootB, block, LBB_SIM_BOOT_BLOCK_SIZE);
}

int lbbSimSetConfigSector(const uint8_t* data, size_t size)
{
    Guard g;
    Board* b = _board();
    if (size > LBB_SIM_SECTOR_SIZE)
        return 0;
    std::vector<uint8_t> sector(LBB_SIM_SECTOR_SIZE, 0);
    memcpy(sector.data(), data, size);
    // The file is written first, so a failed write leaves an open board's sector as it was. A
    // closed board needs no more, since the next open loads the file. Data shorter than the sector
    // is filled up with zeros.
    if (!vhStateWriteAtomic(VH_STATE_FILE_LBB_SECTOR, sector.data(), sector.size()))
        return 0;
    if (b->open)
        b->sector.swap(sector);
    return 1;
}

int lbbSimGetConfigSector(uint8_t* out, size_t size)
{
    Guard g;
    Board* b = _board();
    if (size > LBB_SIM_SECTOR_SIZE)
        return 0;
    std::vector<uint8_t> loaded;
    // A closed board holds no sector, so it is read from the state file, or from the defaults when
    // there is no file.
    if (!b->open && !_loadSector(&loaded))
        return 0;
    memcpy(out, (b->open ? b->sector : loaded).data(), size);
    return 1;
}

int lbbSimSramPeek(uint32_t address, void* out, size_t size)
{
    Guard g;
    Board* b = _board();
    std::vector<uint8_t> loaded;
    if (!b->open && !_loadSram(b, &loaded))
        return 0;
    // Open, this is the live memory; closed, a copy just loaded from the state file at the current
    // size setting.
    const std::vector<uint8_t>& s = b->open ? b->sram : loaded;
    if (address > s.size() || size > s.size() - address)
        return 0;
    memcpy(out, s.data() + address, size);
    return 1;
}

int lbbSimSramPoke(uint32_t address, const void* data, size_t size)
{
    Guard g;
    Board* b = _board();
    std::vector<uint8_t> loaded;
    if (!b->open && !_loadSram(b, &loaded))
        return 0;
    std::vector<uint8_t>& s = b->open ? b->sram : loaded;
    if (address > s.size() || size > s.size() - address)
        return 0;
    memcpy(s.data() + address, data, size);
    // The write to the file is what makes a poke into a closed board last, as the loaded copy goes
    // away on return.
    return vhStateWriteAtomic(VH_STATE_FILE_LBB_SRAM, s.data(), s.size());
}

int lbbSimWindowPeek(uint32_t offset, void* out, size_t size)
{
    Guard g;
    Board* b = _board();
    // The window exists only while the device is open; it is emptied at close and zeroed at open.
    if (!b->open || !_inWindow(offset, (uint32_t)size))
        return 0;
    memcpy(out, b->window.data() + offset, size);
    return 1;
}

int lbbSimWindowPoke(uint32_t offset, const void* data, size_t size)
{
    Guard g;
    Board* b = _board();
    if (!b->open || !_inWindow(offset, (uint32_t)size))
        return 0;
    memcpy(b->window.data() + offset, data, size);
    return 1;
}

int lbbSimIsOpen()
{
    Guard g;
    return _board()->open ? 1 : 0;
}

uint32_t lbbSimRequestCount(uint32_t request)
{
    Guard g;
    auto& counts = _board()->counts;
    // Looked up with find so that asking about a request does not add an entry for it.
    auto it = counts.find(request);
    return it == counts.end() ? 0 : it->second;
}

std::vector<LbbSimTransfer> lbbSimSramLog()
{
    Guard g;
    // The result is built before the guard lets go of the lock, so the caller's list is not
    // changed by later transfers.
    return _board()->sramLog;
}

std::vector<LbbSimTransfer> lbbSimFlashLog()
{
    Guard g;
    return _board()->flashLog;
}

std::vector<std::vector<uint32_t>> lbbSimCommandLog()
{
    Guard g;
    return _board()->commandLog;
}

uint32_t lbbSimOutstanding()
{
    Guard g;
    // Counts answers not yet due as well as those queued but not taken.
    return (uint32_t)_board()->outstanding.size();
}

uint32_t lbbSimShmBlocksInUse()
{
    Guard g;
    return (uint32_t)_board()->shmUsed.size();
}
