// A player handle whose memory input, demultiplexer, user output and manual
// video output are the real units, with idle stand-ins for the decoders: the
// tests and the fuzz target push system streams through the demultiplexer
// and collect what reaches the video and audio rings and the joints. The
// supply ring and every destination lie between inaccessible pages, and the
// bytes behind the destination rings are checked afterwards.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_mem.h"
#include "middleware/movie/sfd_mps.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_uo.h"
#include "middleware/movie/sfd_vom.h"

namespace mpsharness {

// A unit with every operation left out, for the decoder and audio slots.
inline const SfdTrIf kIdleUnit = {};

// size bytes that start right after and end right before an inaccessible
// page (size is rounded up to whole pages, so both ends touch a guard).
class GuardedArea {
public:
    explicit GuardedArea(size_t size)
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        body_ = (size + page_ - 1) / page_ * page_;
        base_ = (uint8_t*)mmap(nullptr, body_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                               0);
        if (base_ == MAP_FAILED)
            abort();
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + page_ + body_, page_, PROT_NONE);
    }
    ~GuardedArea() { munmap(base_, body_ + 2 * page_); }
    GuardedArea(const GuardedArea&) = delete;
    GuardedArea& operator=(const GuardedArea&) = delete;
    uint8_t* data() const { return base_ + page_; }
    size_t size() const { return body_; }

private:
    size_t page_, body_;
    uint8_t* base_;
};

// A ring joint over guarded memory, and what was taken out of it.
struct JointSink {
    explicit JointSink(int32_t size) : mem(size) { sj = SJRBF_Create((char*)mem.data(), (int32_t)mem.size(), 0); }
    ~JointSink()
    {
        if (sj != nullptr)
            sj->vtbl->Destroy(sj);
    }
    // Moves the joint's data into out; the bytes moved.
    size_t Drain()
    {
        size_t moved = 0;
        for (;;) {
            SJ_CHUNK ck;
            sj->vtbl->GetChunk(sj, SJ_LIN_DATA, 1 << 30, &ck);
            if (ck.len <= 0)
                return moved;
            out.insert(out.end(), (uint8_t*)ck.data, (uint8_t*)ck.data + ck.len);
            moved += (size_t)ck.len;
            sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
        }
    }
    GuardedArea mem;
    SJ_HANDLE sj;
    std::vector<uint8_t> out;
};

// A PTS queued for the video ring and the offset in the video elementary
// stream where its payload landed.
struct QueuedPts {
    int64_t pts;
    size_t offset;
    int32_t len;
};

enum : uint32_t { kCanary = 0xA5 };

struct Sizes {
    int32_t supply = 65536;
    int32_t video = 32768 + 2048;  // ring and the 2048-byte extra area behind it
    int32_t audio = 16384;
    int32_t canary = 4096;
    int32_t user = 16384;
    int32_t pts_entries = 64;
};

inline void RecordErr(void* obj, int32_t code)
{
    static_cast<std::vector<uint32_t>*>(obj)->push_back((uint32_t)code);
}

// Starts the player library with the four real units; 0 or its error.
inline int32_t StartLib()
{
    static const SfdTrIf* entries[] = {&SFD_tr_in_mem, &SFD_tr_sd_mps, &SFD_tr_uo, &SFD_tr_vo_manu, nullptr};
    SfdInitPara para = {entries, 59940};
    return SFD_Init(&para);
}

class Harness {
public:
    explicit Harness(const Sizes& s = Sizes())
        : sz_(s), supply_(s.supply), area_((size_t)(s.video + s.audio + s.canary)), work_(16384), pts_(16 * s.pts_entries)
    {
        for (int i = 0; i < 3; i++)
            user_.push_back(new JointSink(s.user));
    }
    ~Harness()
    {
        Destroy();
        for (JointSink* u : user_)
            delete u;
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Creates the handle with a user-supplied supply ring; null on failure.
    SFD_HANDLE Create(bool with_user_output = true)
    {
        for (int s = 0; s < SFD_TRSLOT_NUM; s++)
            slots_[s] = nullptr;
        slots_[SFD_TRSLOT_INPUT] = &SFD_tr_in_mem;
        slots_[SFD_TRSLOT_DEMUX] = &SFD_tr_sd_mps;
        slots_[SFD_TRSLOT_VDEC] = &kIdleUnit;
        slots_[SFD_TRSLOT_ADEC] = &kIdleUnit;
        slots_[SFD_TRSLOT_VOUT] = &SFD_tr_vo_manu;
        slots_[SFD_TRSLOT_AOUT] = &kIdleUnit;
        slots_[SFD_TRSLOT_UOUT] = with_user_output ? &SFD_tr_uo : nullptr;
        memset(area_.data(), kCanary, area_.size());
        SfdCrePara cp = {};
        cp.trsetup = slots_;
        cp.buf = (char*)area_.data();
        cp.bufsize[SFD_BUF_SYSTEM] = 0;
        cp.bufsize[SFD_BUF_VIDEO] = sz_.video;
        cp.bufsize[SFD_BUF_AUDIO] = sz_.audio;
        cp.pack_size = 2048;
        cp.nfrm_pool = 3;
        cp.max_width = 320;
        cp.max_height = 240;
        cp.buf_fmt = 3;
        cp.work = work_.data();
        cp.worksize = (int32_t)work_.size();
        hn_ = SFD_Create(&cp, 0);
        if (hn_ == nullptr)
            return nullptr;
        SFD_SetErrFn(hn_, RecordErr, &errs);
        supply_sj_ = SJRBF_Create((char*)supply_.data(), sz_.supply, 0);
        SfdSupply sup = {0, supply_sj_, (char*)supply_.data(), sz_.supply, 0, 0};
        SFD_SetSupplySj(hn_, &sup);
        if (with_user_output)
            for (int ch = 0; ch < 3; ch++)
                SFD_SetUsrSj(hn_, ch, user_[ch]->sj, nullptr);
        SFD_SetVideoPts(hn_, pts_.data(), (int32_t)pts_.size());
        hn_->stat = SFD_STAT_PREP;
        hn_->reqstat = SFD_STAT_PREP;
        return hn_;
    }

    void Destroy()
    {
        if (hn_ != nullptr)
            SFD_Destroy(hn_);
        hn_ = nullptr;
        if (supply_sj_ != nullptr)
            supply_sj_->vtbl->Destroy(supply_sj_);
        supply_sj_ = nullptr;
    }

    // Writes up to n bytes into the supply; the bytes written.
    size_t Supply(const uint8_t* data, size_t n)
    {
        SfdRingWnd wnd;
        SFD_GetWritePtr(hn_, &wnd);
        size_t a = n < (size_t)wnd.len1 ? n : (size_t)wnd.len1;
        if (a > 0)
            memcpy(wnd.ptr1, data, a);
        size_t b = n - a < (size_t)wnd.len2 ? n - a : (size_t)wnd.len2;
        if (b > 0)
            memcpy(wnd.ptr2, data + a, b);
        if (a + b > 0)
            SFD_AddWritePtr(hn_, (int32_t)(a + b), 0);
        return a + b;
    }

    // One execution pass of the handle.
    void Pass()
    {
        hn_->exec_req = 1;
        SFD_ExecOne(hn_);
    }

    // Takes the video and audio rings' data, the queued PTS entries and the
    // joints' data; the bytes taken.
    size_t Drain()
    {
        size_t moved = DrainPts();
        moved += DrainRing(SFD_BUF_VIDEO, &video);
        moved += DrainRing(SFD_BUF_AUDIO, &audio);
        for (JointSink* u : user_)
            moved += u->Drain();
        for (JointSink* e : extra)
            moved += e->Drain();
        return moved;
    }

    // Feeds the stream in pieces of at most `chunk` bytes with a pass and a
    // drain after each, ends the supply after the last byte, and goes on
    // until nothing moves any more (or `max_passes` passes).
    void Run(const uint8_t* data, size_t len, size_t chunk, int max_passes = 1 << 20, bool drain = true)
    {
        size_t pos = 0;
        int idle = 0;
        for (int pass = 0; pass < max_passes && idle < 3; pass++) {
            size_t fed = 0;
            if (pos < len) {
                fed = Supply(data + pos, len - pos < chunk ? len - pos : chunk);
                pos += fed;
                if (pos == len)
                    SFD_TermSupply(hn_);
            }
            int32_t before = SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM);
            Pass();
            size_t taken = drain ? Drain() : 0;
            int moved = fed > 0 || taken > 0 || SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM) != before;
            idle = moved ? 0 : idle + 1;
        }
    }

    // Whether the bytes behind the destination rings are untouched.
    bool CanaryIntact() const
    {
        const uint8_t* p = area_.data() + sz_.video + sz_.audio;
        for (size_t i = 0; i < area_.size() - (size_t)(sz_.video + sz_.audio); i++)
            if (p[i] != kCanary)
                return false;
        return true;
    }

    SFD_HANDLE hn() const { return hn_; }
    JointSink& user(int ch) { return *user_[ch]; }

    std::vector<uint8_t> video, audio;
    std::vector<QueuedPts> pts;
    std::vector<uint32_t> errs;
    std::vector<JointSink*> extra;  // element joints a test adds (owned by the test)

private:
    size_t DrainRing(int32_t b, std::vector<uint8_t>* out)
    {
        SfdRingWnd w;
        SFBUF_RingGetRead(hn_, b, &w);
        if (w.len1 + w.len2 == 0)
            return 0;
        out->insert(out->end(), (uint8_t*)w.ptr1, (uint8_t*)w.ptr1 + w.len1);
        if (w.len2 > 0)
            out->insert(out->end(), (uint8_t*)w.ptr2, (uint8_t*)w.ptr2 + w.len2);
        SFBUF_RingAddRead(hn_, b, w.len1 + w.len2);
        return (size_t)(w.len1 + w.len2);
    }

    // Records the queued entries with their offsets in the video stream (the
    // ring's unread data starts at video.size()) and empties the queue.
    size_t DrainPts()
    {
        SfdPtsQue* q = &hn_->buf[SFD_BUF_VIDEO].pts;
        if (q->que == nullptr || q->count == 0)
            return 0;
        SfdRingWnd w;
        SFBUF_RingGetRead(hn_, SFD_BUF_VIDEO, &w);
        for (int32_t i = 0; i < q->count; i++) {
            const SfdPtsEntry& e = q->que[(q->ridx + i) % q->capacity];
            size_t off = (size_t)-1;
            // The first part may run on into the extra area behind the ring,
            // where the ring's first bytes are mirrored.
            const char* mirrored = e.addr + (sz_.video - 2048);
            if (e.addr >= w.ptr1 && e.addr < w.ptr1 + w.len1)
                off = video.size() + (size_t)(e.addr - w.ptr1);
            else if (mirrored >= w.ptr1 && mirrored < w.ptr1 + w.len1)
                off = video.size() + (size_t)(mirrored - w.ptr1);
            else if (w.ptr2 != nullptr && e.addr >= w.ptr2 && e.addr < w.ptr2 + w.len2)
                off = video.size() + (size_t)w.len1 + (size_t)(e.addr - w.ptr2);
            pts.push_back({e.pts, off, e.len});
        }
        size_t n = (size_t)q->count;
        q->ridx = q->widx;
        q->count = 0;
        return n;
    }

    Sizes sz_;
    GuardedArea supply_;
    GuardedArea area_;
    std::vector<char> work_;
    std::vector<char> pts_;
    std::vector<JointSink*> user_;
    const SfdTrIf* slots_[SFD_TRSLOT_NUM] = {};
    SFD_HANDLE hn_ = nullptr;
    SJ_HANDLE supply_sj_ = nullptr;
};

}  // namespace mpsharness
