// What the running game holds, counted for the soak run: blocks and bytes in
// use in each heap, the C heap's bytes in use, its small and large blocks and
// their bytes, live and kept over the cycle (counted by the soak program's
// malloc, see alloc_trace.h; the block heap's system blocks waiting in its
// reuse lists are not kept), what waits in those lists, open file descriptors, threads, tasks, GL
// textures, programs and buffers, sound-effect slots and packs, sound
// streams, movie slots and handles, and the middleware's stream joints. Read on the game's thread at a frame's end,
// with its GL context current.
#pragma once

#include <GL/gl.h>
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/app/my_app.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "graphics/varn/hy_system_varn.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/sj_uni.h"
#include "middleware/movie/mwsfdcre.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "system/iz_heap.h"
#include "tests/soak/alloc_trace.h"
#include "toolkit/task/ml_task.h"

extern "C" {
GLboolean glIsProgram(GLuint program);
GLboolean glIsBuffer(GLuint buffer);
GLboolean glIsFramebuffer(GLuint framebuffer);
void glGenBuffers(GLsizei n, GLuint* buffers);
void glDeleteBuffers(GLsizei n, const GLuint* buffers);
void glGenFramebuffers(GLsizei n, GLuint* framebuffers);
void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
GLuint glCreateShader(GLenum type);
void glDeleteShader(GLuint shader);
}

namespace soak {

// A record: each count's name and value. The records live outside the
// counted C heap (see alloctrace::Raw).
using Count = std::pair<const char*, long long>;
using Counts = std::vector<Count, alloctrace::Raw<Count>>;
using Records = std::vector<Counts, alloctrace::Raw<Counts>>;
using RawString = std::basic_string<char, std::char_traits<char>, alloctrace::Raw<char>>;

// Entries of a folder of /proc, less the folder's own descriptor where it
// lists descriptors.
inline long long Entries(const char* path) {
    DIR* dir = opendir(path);
    if (dir == nullptr) {
        return -1;
    }
    long long n = 0;
    while (const dirent* e = readdir(dir)) {
        n += e->d_name[0] != '.';
    }
    closedir(dir);
    return n;
}

// What the open descriptors name, sorted ("/dev/null; socket; "), the one
// that reads the folder left out. The numbers are not kept: a file opened
// while another descriptor is open takes another number.
inline std::string Descriptors() {
    std::string out;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return out;
    }
    std::vector<std::string> open;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == dirfd(dir)) {
            continue;
        }
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        // Sockets and pipes carry an inode number that a new one changes.
        std::string what = n > 0 ? std::string(target, size_t(n)) : "?";
        const size_t bracket = what.find(":[");
        if (bracket != std::string::npos) {
            what = what.substr(0, bracket);
        }
        open.push_back(what);
    }
    closedir(dir);
    std::sort(open.begin(), open.end());
    for (const std::string& what : open) {
        out += what + "; ";
    }
    return out;
}

inline long long Tasks(const MlTask* task) {
    long long n = 0;
    for (; task != nullptr; task = task->GetNextSibling()) {
        n += 1 + Tasks(task->GetFirstChild());
    }
    return n;
}

// GL names that answer as objects, from 1 up to above the highest name in
// use. The software GL hands each new name out above every name it has
// handed out before, deleted ones too (names are not reused): a cycle that
// makes and deletes some hundred textures moves the live ones' names up by
// as many, and a gap of thousands of dead names can lie below a live one.
// So the scan runs up to the name the driver hands out next (`next`, made
// and deleted at once by the caller), and on past each live name it finds
// by a margin, for a driver that takes deleted names back.
template <typename IsObject>
long long GlObjects(IsObject isObject, GLuint next) {
    long long n = 0;
    GLuint lastLive = 0;
    for (GLuint name = 1; name < std::max(next, lastLive + 4096); name++) {
        if (isObject(name)) {
            n++;
            lastLive = name;
        }
    }
    return n;
}

// The name the driver hands out next, made and deleted again at once.
inline GLuint NextName(void (*make)(GLsizei, GLuint*), void (*drop)(GLsizei, const GLuint*)) {
    GLuint name = 0;
    make(1, &name);
    drop(1, &name);
    return name;
}
// Programs and shaders share their names.
inline GLuint NextProgramName() {
    const GLuint name = glCreateShader(GL_VERTEX_SHADER);
    glDeleteShader(name);
    return name;
}

struct Heap {
    const char* blocks;  // the counts' names
    const char* bytes;
};

inline void AddHeap(Counts& c, const Heap& name, void* area) {
    IzHeapStatus status = {};
    if (area != nullptr && *static_cast<const uint32_t*>(area) == IZ_HEAP_AREA_MAGIC) {
        _izHeapGetStatus(area, &status, 0);
    }
    c.push_back({name.blocks, status.usedCount});
    c.push_back({name.bytes, status.usedBytes});
}

// What each class's reuse list of a thread keeps at most, the block heap's
// default kept bytes: a list holding more has lost count of its room.
constexpr unsigned kHeapKeptBytes = 32768;

// The counts at the close of the cycle whose blocks the trace tags `cycle`
// (the record's number less one).
inline Counts Take(int cycle) {
    Counts c;
    c.reserve(64);
    const std::pair<Heap, HySystemArea> areas[] = {
        {{"graphics heap blocks", "graphics heap bytes"}, HY_AREA_GRAPHICS_HEAP},
        {{"object heap blocks", "object heap bytes"}, HY_AREA_OBJECT_MANAGER_HEAP},
        {{"texture heap blocks", "texture heap bytes"}, HY_AREA_TEXTURE_HEAP},
    };
    for (const auto& [name, area] : areas) {
        AddHeap(c, name, _hySystemGetAreaBase(area));
    }
    IzHeap* global = IzHeapGetGlobal();
    const void* globalArea = global ? global->GetArea() : nullptr;
    if (globalArea != nullptr && std::none_of(std::begin(areas), std::end(areas), [&](const auto& a) {
            return _hySystemGetAreaBase(a.second) == globalArea;
        })) {
        AddHeap(c, {"global heap blocks", "global heap bytes"}, global->GetArea());
    }
    SpkHeap* spk = _spkHeapGetGlobal();
    AddHeap(c, {"scene kit heap blocks", "scene kit heap bytes"}, spk ? spk->area : nullptr);
    const struct mallinfo2 m = mallinfo2();
    c.push_back({"C heap bytes", (long long)m.uordblks});
    c.push_back({"C heap small blocks", alloctrace::s_smallBlocks.load()});
    c.push_back({"C heap small bytes", alloctrace::s_smallBytes.load()});
    c.push_back({"C heap large blocks", alloctrace::s_largeBlocks.load()});
    c.push_back({"C heap large bytes", alloctrace::s_largeBytes.load()});
    const alloctrace::Held kept = alloctrace::Kept(cycle, kHeapKeptBytes);
    c.push_back({"C heap kept small blocks", kept.smallBlocks});
    c.push_back({"C heap kept small bytes", kept.smallBytes});
    c.push_back({"C heap kept large blocks", kept.largeBlocks});
    c.push_back({"C heap kept large bytes", kept.largeBytes});
    c.push_back({"heap blocks waiting reuse", kept.waitingBlocks});
    c.push_back({"heap bytes waiting reuse", kept.waitingBytes});
    c.push_back({"heap lists over kept bytes", kept.overfullLists});
    c.push_back({"file descriptors", Entries("/proc/self/fd") - 1});
    c.push_back({"threads", Entries("/proc/self/task")});
    c.push_back({"tasks", g_TaskSystem ? Tasks(g_TaskSystem->GetRootTask()) : 0});
    const auto isTexture = [](GLuint n) { return glIsTexture(n) == GL_TRUE; };
    const auto isProgram = [](GLuint n) { return glIsProgram(n) == GL_TRUE; };
    const auto isBuffer = [](GLuint n) { return glIsBuffer(n) == GL_TRUE; };
    const auto isFramebuffer = [](GLuint n) { return glIsFramebuffer(n) == GL_TRUE; };
    c.push_back({"GL textures", GlObjects(isTexture, NextName(glGenTextures, glDeleteTextures))});
    c.push_back({"GL programs", GlObjects(isProgram, NextProgramName())});
    c.push_back({"GL buffers", GlObjects(isBuffer, NextName(glGenBuffers, glDeleteBuffers))});
    c.push_back({"GL frame buffers", GlObjects(isFramebuffer, NextName(glGenFramebuffers, glDeleteFramebuffers))});
    long long seSlots = 0, sePacks = 0;
    if (pSoundMgr) {
        for (int s = 1; s < SOUND_SE_SLOT_NUM; s++) {
            seSlots += pSoundMgr->seSlotInUse[s] != 0;
        }
        for (const SOUND_SE_PACK& p : pSoundMgr->sePack) {
            sePacks += p.unit != 0;
        }
    }
    c.push_back({"sound effect slots", seSlots});
    c.push_back({"sound effect packs", sePacks});
    long long streams = 0;
    for (int i = 0; i < KDXT_MAX_HANDLE; i++) {
        streams += kdxt_GetHndl(i)->used != 0;
    }
    c.push_back({"sound streams", streams});
    long long movies = 0;
    for (int s = 0; pSfdMgr && s < SFD_SLOT_NUM; s++) {
        movies += pSfdMgr->slot[s].movie != nullptr;
    }
    c.push_back({"movie slots", movies});
    c.push_back({"movie handles", MWSFD_CountUsedHn()});
    c.push_back({"ring stream joints", SJRBF_GetUse().used});
    c.push_back({"unit stream joints", SJUNI_GetUse().used});
    c.push_back({"memory stream joints", SJMEM_GetUse().used});
    return c;
}

// The C heap's blocks kept over a cycle: live at its record and made before
// the cycle began. A block in flight at the record (the movie file reader's
// open file, the sound thread's voice blocks), made and released within a
// cycle, is never among them; a block leaked once a cycle is, from the
// record after the one that made it.
constexpr const char* kKept[] = {"C heap kept small blocks", "C heap kept small bytes", "C heap kept large blocks",
                                 "C heap kept large bytes"};
inline bool IsKept(std::string_view count) {
    return std::find(std::begin(kKept), std::end(kKept), count) != std::end(kKept);
}

// A count that is shown but not judged.
constexpr long long kNotJudged = -1;

// How far a count may move from its record after the first cycle; every
// count not named here must stay equal. The kept counts are judged apart
// (see Judge): from the record after the second cycle, the first whose kept
// blocks include what the first cycle built, they may fall but not rise.
// - The C heap's bytes in use: its large blocks (64 KiB and up) include the
//   software GL's working buffers for drawing, of 64 KiB to 1 MiB, made and
//   released as it draws, so which of them a record finds held varies by a
//   few MiB.
// - Its live blocks and bytes, small and large: what the other threads have
//   under way at the record varies, and so do the GL's buffers; the kept
//   counts judge what stays.
// - The block heap's system blocks waiting in its reuse lists: released by
//   the program, they wait for the next request of their size, and how many
//   wait follows the run's random routes; a list never holds more than its
//   kept bytes (see MustBeZero).
inline long long Tolerance(std::string_view count) {
    if (count == "C heap bytes") {
        return 4 << 20;
    }
    if (count == "C heap small blocks" || count == "C heap small bytes" || count == "C heap large blocks" ||
        count == "C heap large bytes" || count == "heap blocks waiting reuse" ||
        count == "heap bytes waiting reuse") {
        return kNotJudged;
    }
    return 0;
}

// A count that must be 0 in every record.
inline bool MustBeZero(std::string_view count) { return count == "heap lists over kept bytes"; }

// The first record a count is judged from.
inline size_t JudgedFrom(std::string_view count) { return IsKept(count) ? 2 : 1; }

// The records' column heads: the program as the first cycle finds it, then
// after each cycle.
inline std::string Head(size_t i) { return i == 0 ? "start" : "after " + std::to_string(i); }

// One line a count, one column a record (at most the first three and the
// last when there are more), and the least and greatest after the first cycle.
inline std::string Table(const Records& records) {
    if (records.empty()) {
        return "no records\n";
    }
    std::vector<size_t> shown;
    for (size_t i = 0; i < records.size(); i++) {
        if (i < 3 || i + 1 == records.size()) {
            shown.push_back(i);
        }
    }
    char cell[64];
    std::string out;
    std::snprintf(cell, sizeof(cell), "%-26s", "count");
    out += cell;
    for (size_t i : shown) {
        std::snprintf(cell, sizeof(cell), " %12s", Head(i).c_str());
        out += cell;
    }
    out += "    least and greatest from the record judged from\n";
    for (size_t k = 0; k < records[0].size(); k++) {
        std::snprintf(cell, sizeof(cell), "%-26s", records[0][k].first);
        out += cell;
        for (size_t i : shown) {
            std::snprintf(cell, sizeof(cell), " %12lld", records[i][k].second);
            out += cell;
        }
        const size_t from = JudgedFrom(records[0][k].first);
        if (records.size() > from) {
            const long long first = records[from][k].second;
            long long least = first, greatest = first;
            for (size_t i = from; i < records.size(); i++) {
                least = std::min(least, records[i][k].second);
                greatest = std::max(greatest, records[i][k].second);
            }
            const long long tolerance = Tolerance(records[0][k].first);
            const bool moved = tolerance != kNotJudged &&
                               (IsKept(records[0][k].first) ? greatest > first
                                                            : std::max(greatest - first, first - least) > tolerance);
            char within[48] = "";
            if (tolerance > 0) {
                std::snprintf(within, sizeof(within), "  (%lld allowed)", tolerance);
            } else if (tolerance == kNotJudged) {
                std::snprintf(within, sizeof(within), "  (not judged)");
            } else if (from > 1) {
                std::snprintf(within, sizeof(within), "  (at most the record after %zu)", from);
            }
            std::snprintf(cell, sizeof(cell), "    %lld .. %lld%s", least, greatest, moved ? "  DIFFERS" : within);
            out += cell;
        }
        out += "\n";
    }
    return out;
}

inline std::string Csv(const Records& records) {
    std::string out = "count";
    for (size_t i = 0; i < records.size(); i++) {
        out += "," + Head(i);
    }
    out += "\n";
    for (size_t k = 0; !records.empty() && k < records[0].size(); k++) {
        out += records[0][k].first;
        for (const Counts& r : records) {
            out += "," + std::to_string(r[k].second);
        }
        out += "\n";
    }
    return out;
}

// Whether a block was made by the program's own code, by the objects its
// stack's frames lie in (innermost first): the innermost frame outside the C
// and C++ runtimes (their allocation entries, string and stream internals,
// the loader) lies in the program. Blocks made inside the system's other
// libraries (the software GL and its compiler, X11) are theirs. A stack that
// never leaves the runtimes, or a frame in no known object, counts as the
// program's.
inline bool MadeByProgram(const std::vector<std::string_view>& objects, std::string_view program) {
    static constexpr std::string_view kRuntimes[] = {"libc.so",   "libstdc++.so", "libgcc_s.so", "libm.so",
                                                     "ld-linux",  "libubsan.so",  "linux-gate",  "libpthread.so",
                                                     "libdl.so"};
    for (std::string_view object : objects) {
        const bool runtime = std::any_of(std::begin(kRuntimes), std::end(kRuntimes), [&](std::string_view r) {
            return object.substr(0, r.size()) == r;
        });
        if (!runtime) {
            return object == program || object.empty();
        }
    }
    return true;
}

// Where what the C heap's traced kept blocks gained over a cycle came from:
// the program's own code or the system's libraries, each the sum over its
// call stacks of what a stack's kept blocks gained or lost.
struct Origin {
    bool traced = false;
    long long ownBlocks = 0, ownBytes = 0;
    long long systemBlocks = 0, systemBytes = 0;
    RawString where;  // the stacks that gained most, by the objects their frames lie in
};
using Origins = std::vector<Origin, alloctrace::Raw<Origin>>;  // one a record

// What each call stack's blocks gained from `before` to `now` (two
// alloctrace::Live lists), summed by maker; the stacks that gained most are
// named, and with `report` printed, at most `stacks` of them. Its
// temporaries are released before it returns, so taking it moves no count.
inline Origin TakeOrigin(const alloctrace::StackSums& before, const alloctrace::StackSums& now, FILE* report,
                         int stacks) {
    struct Change {
        long long bytes, blocks;
        const alloctrace::StackSum* at;
    };
    std::vector<Change> changes;
    size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && alloctrace::StackBefore(before[i], now[j]))) {
            changes.push_back({-(long long)before[i].bytes, -(long long)before[i].blocks, &before[i]});
            i++;
        } else if (i == before.size() || alloctrace::StackBefore(now[j], before[i])) {
            changes.push_back({(long long)now[j].bytes, (long long)now[j].blocks, &now[j]});
            j++;
        } else {
            const Change c = {(long long)now[j].bytes - (long long)before[i].bytes,
                              (long long)now[j].blocks - (long long)before[i].blocks, &now[j]};
            if (c.bytes != 0 || c.blocks != 0) {
                changes.push_back(c);
            }
            i++;
            j++;
        }
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.bytes > b.bytes; });
    Origin o;
    o.traced = true;
    long long gained = 0;
    for (const Change& c : changes) {
        gained += c.bytes;
    }
    if (report) {
        std::fprintf(report, "alloc trace: %lld bytes gained in %zu stacks\n", gained, changes.size());
    }
    int named = 0;
    for (const Change& c : changes) {
        std::vector<std::string_view> objects;
        std::string path;
        for (void* a : c.at->stack) {
            if (a == nullptr) {
                break;
            }
            objects.push_back(alloctrace::ObjectOf(a));
            if (objects.size() < 2 || objects.back() != objects[objects.size() - 2]) {
                path += std::string(path.empty() ? "" : " < ") + std::string(objects.back());
            }
        }
        const bool own = MadeByProgram(objects, alloctrace::Program());
        (own ? o.ownBlocks : o.systemBlocks) += c.blocks;
        (own ? o.ownBytes : o.systemBytes) += c.bytes;
        if (named < 3 && c.bytes > 0) {
            const std::string line = std::to_string(c.bytes) + " bytes in " + std::to_string(c.blocks) + " blocks by " +
                                     (own ? "the program: " : "the system: ") + path + "; ";
            o.where += line.c_str();
        }
        if (report && named < stacks) {
            std::fprintf(report, "alloc trace: %lld bytes in %lld blocks (%s):", c.bytes, c.blocks,
                         own ? "the program's" : "the system's");
            alloctrace::PrintStack(report, c.at->stack);
            std::fprintf(report, "\n");
        }
        named++;
    }
    return o;
}

// Cycles a step of the kept counts must hold after it.
constexpr int kCyclesAfterStep = 3;

struct Verdict {
    std::string failed;    // each count that moved, with why; empty when all hold
    std::string accepted;  // the one-time step accepted, if one was
    size_t records = 0;    // records the run needs to judge its step (0: none)
};

// Judges the records. From the record after cycle 2 on, no kept count may
// rise above its reference, the record after cycle 2 (a block kept by then
// was made in the start-up or the first cycle, which build what the program
// keeps), but for one step: a cache the system's libraries fill once on a
// rare path keeps its blocks from then on, where a leak adds to them cycle
// after cycle. A kept count may fall: the software GL releases a buffer it
// made in the start-up and makes its replacement, which is kept from the
// next record on. The program's own code may keep nothing more over any
// cycle after cycle 2, whether the totals rise or not (a block the system's
// libraries release in the same cycle would hide one it leaks). The step is
// accepted only when the program's own code kept nothing more over the cycle (`origins`, one entry a record: what the traced
// kept blocks gained over the cycle up to it, by maker) and the system's
// libraries' gain makes up the rise, and no kept count then rises above the
// step's record for kCyclesAfterStep cycles after it. Every other count must
// stay within its tolerance of the record after cycle 1; the C heap's bytes
// with the step's bytes added.
inline Verdict Judge(const Records& records, const Origins& origins) {
    Verdict v;
    if (records.size() < 2) {
        return v;
    }
    const Counts& first = records[1];
    const auto index = [&](std::string_view name) {
        for (size_t k = 0; k < first.size(); k++) {
            if (first[k].first == name) {
                return k;
            }
        }
        return first.size();
    };
    std::vector<size_t> kept;
    for (const char* name : kKept) {
        if (index(name) < first.size()) {
            kept.push_back(index(name));
        }
    }
    const auto isBlocks = [&](size_t k) { return std::string_view(first[k].first).find("blocks") != std::string::npos; };
    const size_t kHeap = index("C heap bytes");
    const auto cell = [](const Count& c, size_t record) {
        return std::string(c.first) + ": " + std::to_string(c.second) + " after cycle " + std::to_string(record);
    };
    const size_t start = JudgedFrom(kKept[0]);
    std::vector<long long> reference(first.size());  // the kept counts' ceilings
    for (size_t k : kept) {
        reference[k] = records.size() > start ? records[start][k].second : 0;
    }
    long long stepBytes = 0;
    size_t step = 0;  // the accepted step's record
    bool roseAgain = false;
    for (size_t i = 0; i < records.size(); i++) {
        for (size_t k = 0; k < first.size() && k < records[i].size(); k++) {
            if (MustBeZero(first[k].first) && records[i][k].second != 0) {
                v.failed += cell(records[i][k], i) + " (must be 0); ";
            }
        }
    }
    for (size_t i = 2; i < records.size(); i++) {
        const Counts& r = records[i];
        long long blocks = 0, bytes = 0;  // the rise above the ceilings
        for (size_t k : kept) {
            (isBlocks(k) ? blocks : bytes) += i > start ? std::max(0LL, r[k].second - reference[k]) : 0;
        }
        const Origin* o = i < origins.size() && origins[i].traced ? &origins[i] : nullptr;
        // The program's own kept blocks may not rise over any cycle after the
        // one the ceilings are taken from, whatever the totals do: a block the
        // system's libraries release in the same cycle would hide it.
        const bool ownRose = i > start && o != nullptr && (o->ownBlocks > 0 || o->ownBytes > 0);
        if (blocks > 0 || bytes > 0) {
            std::string why;
            if (step != 0) {
                roseAgain = true;
                why = "rose again after the step in cycle " + std::to_string(step - 1);
            } else if (o == nullptr) {
                why = "no trace of its blocks";
            } else if (o->ownBlocks > 0 || o->ownBytes > 0) {
                why = "the program's own code kept " + std::to_string(o->ownBlocks) + " blocks, " +
                      std::to_string(o->ownBytes) + " bytes more over the cycle: " + o->where.c_str();
            } else if (blocks > o->systemBlocks || bytes > o->systemBytes) {
                why = "the system's libraries kept only " + std::to_string(o->systemBlocks) + " blocks, " +
                      std::to_string(o->systemBytes) + " bytes more over the cycle";
            }
            if (why.empty()) {
                v.accepted = "C heap kept blocks stepped by " + std::to_string(blocks) + " blocks, " +
                             std::to_string(bytes) + " bytes in cycle " + std::to_string(i - 1) +
                             ", kept by the system's libraries (" + std::to_string(o->systemBlocks) + " blocks, " +
                             std::to_string(o->systemBytes) + " bytes; the program's own " +
                             std::to_string(o->ownBlocks) + " blocks, " + std::to_string(o->ownBytes) +
                             " bytes): " + o->where.c_str();
                step = i;
                stepBytes += bytes;
                for (size_t k : kept) {
                    reference[k] = std::max(reference[k], r[k].second);
                }
            } else {
                for (size_t k : kept) {
                    if (r[k].second > reference[k]) {
                        v.failed += std::string(first[k].first) + ": " + std::to_string(reference[k]) +
                                    (step != 0 ? " with the step" : " after cycle " + std::to_string(start)) + ", " +
                                    std::to_string(r[k].second) + " after cycle " + std::to_string(i) + "; ";
                    }
                }
                v.failed += "(" + why + "); ";
            }
        } else if (ownRose) {
            v.failed += "C heap kept blocks of the program's own code: " + std::to_string(o->ownBlocks) + " blocks, " +
                        std::to_string(o->ownBytes) + " bytes more over cycle " + std::to_string(i) +
                        ", the totals held by the system's libraries' " + std::to_string(o->systemBlocks) +
                        " blocks, " + std::to_string(o->systemBytes) + " bytes: " + o->where.c_str() + "; ";
        }
        for (size_t k = 0; k < first.size(); k++) {
            const long long tolerance = Tolerance(first[k].first);
            if (IsKept(first[k].first) || tolerance == kNotJudged) {
                continue;
            }
            const long long ref = first[k].second + (k == kHeap ? stepBytes : 0);
            if (std::llabs(r[k].second - ref) > tolerance) {
                v.failed += cell(first[k], 1) +
                            (ref != first[k].second ? " (" + std::to_string(ref) + " with the step)" : "") + ", " +
                            std::to_string(r[k].second) + " after cycle " + std::to_string(i) + "; ";
            }
        }
    }
    if (step != 0) {
        v.records = step + kCyclesAfterStep + 1;
        if (records.size() < v.records) {
            v.failed += "the step in cycle " + std::to_string(step - 1) + " was followed by " +
                        std::to_string(records.size() - 1 - step) + " cycles, " + std::to_string(kCyclesAfterStep) +
                        " needed to tell it from a leak; ";
        } else if (roseAgain) {
            v.accepted.clear();
        } else {
            v.accepted += " -- accepted: no kept count rose above it in the " + std::to_string(kCyclesAfterStep) +
                          " cycles after it, as a cache filled once does";
        }
    }
    return v;
}

}  // namespace soak
