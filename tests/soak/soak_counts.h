// What the running game holds, counted for the soak run: blocks and bytes in
// use in each heap, the C heap's bytes in use and its small blocks and their
// bytes (counted by the soak program's malloc, see alloc_trace.h), open file
// descriptors, threads, tasks, GL textures, programs and buffers,
// sound-effect slots and packs, sound streams, movie slots and handles, and
// the middleware's stream joints. Read on the game's thread at a frame's end,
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

inline Counts Take() {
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

// How far a count may move from its record after the first cycle; every
// count not named here must stay equal (see Judge for the one step the C
// heap's small counts may take).
// - The C heap's bytes in use: its large blocks (64 KiB and up) are the
//   software GL's working buffers for drawing (by the trace, two of 1 MiB,
//   one of 512 KiB and some of 64 and 128 KiB), made and released as it
//   draws, so which of them a record finds held varies by up to about 3 MiB.
// - Its small blocks and their bytes (under 64 KiB, where the game's own
//   objects lie) hold equal from cycle to cycle, on a loaded machine too;
//   what the other threads have under way at the record may differ: the
//   movie file reader's open file (its FILE and 4 KiB buffer) and the sound
//   thread's voice blocks, a few blocks and some kilobytes in all.
inline long long Tolerance(std::string_view count) {
    if (count == "C heap bytes") {
        return 4 << 20;
    }
    if (count == "C heap small blocks") {
        return 8;
    }
    if (count == "C heap small bytes") {
        return 16 << 10;
    }
    return 0;
}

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
    std::snprintf(cell, sizeof(cell), "%-22s", "count");
    out += cell;
    for (size_t i : shown) {
        std::snprintf(cell, sizeof(cell), " %12s", Head(i).c_str());
        out += cell;
    }
    out += "    least and greatest after cycle 1\n";
    for (size_t k = 0; k < records[0].size(); k++) {
        std::snprintf(cell, sizeof(cell), "%-22s", records[0][k].first);
        out += cell;
        for (size_t i : shown) {
            std::snprintf(cell, sizeof(cell), " %12lld", records[i][k].second);
            out += cell;
        }
        if (records.size() > 1) {
            const long long first = records[1][k].second;
            long long least = first, greatest = first;
            for (size_t i = 1; i < records.size(); i++) {
                least = std::min(least, records[i][k].second);
                greatest = std::max(greatest, records[i][k].second);
            }
            const long long tolerance = Tolerance(records[0][k].first);
            const bool moved = std::max(greatest - first, first - least) > tolerance;
            char within[48] = "";
            if (tolerance > 0) {
                std::snprintf(within, sizeof(within), "  (%lld allowed)", tolerance);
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

// Where what the C heap's traced small blocks gained over a cycle came from: the
// program's own code or the system's libraries, each the sum over its call
// stacks of what a stack's live blocks gained or lost.
struct Origin {
    bool traced = false;
    long long ownBlocks = 0, ownBytes = 0;
    long long systemBlocks = 0, systemBytes = 0;
    RawString where;  // the stacks that gained most, by the objects their frames lie in
};
using Origins = std::vector<Origin, alloctrace::Raw<Origin>>;  // one a record

// What each call stack's live blocks gained from `before` to `now` (two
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

// Cycles a step of the C heap's small counts must hold flat after it.
constexpr int kCyclesAfterStep = 3;

struct Verdict {
    std::string failed;    // each count that moved, with why; empty when all hold
    std::string accepted;  // the one-time step accepted, if one was
    size_t records = 0;    // records the run needs to judge its step (0: none)
};

// Judges the records after the first cycle. Every count must stay within its
// tolerance of the record after cycle 1, but for one step of the C heap's
// small blocks and bytes: a cache the system's libraries fill once on a rare
// path moves them once and never again, where a leak grows them cycle after
// cycle. (The traces show one: the software GL, under the empty draw after a
// texture upload, keeps some 900 KiB for a GL state it meets late in a run.) The step is accepted
// only when it is a rise, the blocks the trace holds then were made by the
// system's libraries in the cycle (the program's own gain within the
// tolerance: its blocks in flight at the record; the system's gain the bulk
// of the move), and the counts hold within their tolerance of the
// step's record for kCyclesAfterStep cycles after it; the C heap's bytes are
// then compared with the step's bytes added. `origins` has one entry a
// record: what the traced blocks gained over the cycle up to it.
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
    const size_t kBlocks = index("C heap small blocks"), kBytes = index("C heap small bytes"),
                 kHeap = index("C heap bytes");
    const bool small = kBlocks < first.size() && kBytes < first.size();
    const auto cell = [](const Count& c, size_t record) {
        return std::string(c.first) + ": " + std::to_string(c.second) + " after cycle " + std::to_string(record);
    };
    size_t base = 1, step = 0;  // the small counts' reference record; the accepted step's
    bool movedAgain = false;
    for (size_t i = 2; i < records.size(); i++) {
        const Counts& r = records[i];
        if (small) {
            const long long blocks = r[kBlocks].second - records[base][kBlocks].second;
            const long long bytes = r[kBytes].second - records[base][kBytes].second;
            const long long tBlocks = Tolerance(first[kBlocks].first), tBytes = Tolerance(first[kBytes].first);
            if (std::llabs(blocks) > tBlocks || std::llabs(bytes) > tBytes) {
                const Origin* o = i < origins.size() && origins[i].traced ? &origins[i] : nullptr;
                std::string why;
                if (step != 0) {
                    movedAgain = true;
                    why = "moved again after the step in cycle " + std::to_string(step);
                } else if (blocks < -tBlocks || bytes < -tBytes) {
                    why = "fell";
                } else if (o == nullptr) {
                    why = "no trace of its blocks";
                } else if (o->ownBlocks > tBlocks || o->ownBytes > tBytes) {
                    why = "the program's own code gained " + std::to_string(o->ownBlocks) + " blocks, " +
                          std::to_string(o->ownBytes) + " bytes in the cycle: " + o->where.c_str();
                } else if (blocks - o->systemBlocks > tBlocks || bytes - o->systemBytes > tBytes) {
                    why = "the system's libraries gained only " + std::to_string(o->systemBlocks) + " blocks, " +
                          std::to_string(o->systemBytes) + " bytes in the cycle";
                }
                if (why.empty()) {
                    v.accepted = "C heap small blocks and bytes stepped by " + std::to_string(blocks) + " blocks, " +
                                 std::to_string(bytes) + " bytes in cycle " + std::to_string(i) +
                                 ", made by the system's libraries (" + std::to_string(o->systemBlocks) +
                                 " blocks, " + std::to_string(o->systemBytes) + " bytes; the program's own " +
                                 std::to_string(o->ownBlocks) + " blocks, " + std::to_string(o->ownBytes) +
                                 " bytes): " + o->where.c_str();
                    step = i;
                    base = i;
                } else {
                    v.failed += cell(records[base][kBlocks], base) + ", " + std::to_string(r[kBlocks].second) +
                                " after cycle " + std::to_string(i) + "; " + cell(records[base][kBytes], base) + ", " +
                                std::to_string(r[kBytes].second) + " after cycle " + std::to_string(i) + " (" + why +
                                "); ";
                }
            }
        }
        for (size_t k = 0; k < first.size(); k++) {
            if (small && (k == kBlocks || k == kBytes)) {
                continue;
            }
            long long reference = first[k].second;
            if (small && k == kHeap) {
                reference += records[base][kBytes].second - first[kBytes].second;
            }
            if (std::llabs(r[k].second - reference) > Tolerance(first[k].first)) {
                v.failed += cell(first[k], 1) + (reference != first[k].second ? " (" + std::to_string(reference) +
                                                                                      " with the step)"
                                                                                : "") +
                            ", " + std::to_string(r[k].second) + " after cycle " + std::to_string(i) + "; ";
            }
        }
    }
    if (step != 0) {
        v.records = step + kCyclesAfterStep + 1;
        if (records.size() < v.records) {
            v.failed += "the step in cycle " + std::to_string(step) + " was followed by " +
                        std::to_string(records.size() - 1 - step) + " cycles, " + std::to_string(kCyclesAfterStep) +
                        " needed to tell it from a leak; ";
        } else if (movedAgain) {
            v.accepted.clear();
        } else {
            v.accepted += " -- accepted: the counts held within their tolerance for the " +
                          std::to_string(kCyclesAfterStep) + " cycles after it, as a cache filled once does";
        }
    }
    return v;
}

}  // namespace soak
