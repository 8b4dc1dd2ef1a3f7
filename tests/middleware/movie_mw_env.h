// Test set-up of the movie library: the KDX libraries with the file devices,
// the library started with the messages of its error callback collected,
// handles over work areas of the computed size, the servers driven by hand,
// and movies made at test time (mpeg2enc and mplex, and SFD packs written by
// the test writer).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "middleware/kdx/svm.h"
#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/mwsfdhdr.h"
#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdstm.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_mpvf.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/middleware/movie_mplex_stream.h"
#include "tests/middleware/movie_sfd_writer.h"

namespace mwtest {

// Messages that reached the callback registered with mwPlyEntryErrFn.
struct Messages {
    std::mutex mutex;
    std::vector<std::string> list;
    static void Record(void* obj, const char* msg)
    {
        Messages* m = static_cast<Messages*>(obj);
        std::lock_guard<std::mutex> g(m->mutex);
        m->list.push_back(msg);
    }
    bool Has(const std::string& text)
    {
        std::lock_guard<std::mutex> g(mutex);
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> g(mutex);
        return (size_t)std::count(list.begin(), list.end(), text);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(mutex);
        list.clear();
    }
};

// An MPEG-1 video of w x h pictures at 30000/1001 frames per second; with
// distinct_cr the Cr plane differs from the Cb plane.
inline std::vector<uint8_t> EncodeVideo(int w, int h, int frames, bool distinct_cr = false)
{
    testenv::TempDir dir;
    std::string y4m = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F30000:1001 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < frames; f++) {
        y4m += "FRAME\n";
        for (int i = 0; i < w * h * 3 / 2; i++)
            y4m += (char)((i % w) * 2 + f * 7 + (distinct_cr && i >= w * h * 5 / 4 ? 90 + i / w : 0));
    }
    std::string in = dir.write("in.y4m", y4m);
    std::string video = dir.file("v.m1v");
    if (mpvtest::runProgram({"mpeg2enc", "-f", "0", "-F", "4", "-o", video}, in, "") != 0)
        return {};
    std::string v;
    testenv::readFile(video, &v);
    return std::vector<uint8_t>(v.begin(), v.end());
}

constexpr uint32_t kMux = 2000;

// One SFD header pack: video stream 0xE0 of w x h pictures with the given
// effect field, and audio streams 0xC0 + i of the given raw header codecs.
inline sfdw::Bytes MovieHeader(int w, int h, uint32_t frames, int fx, const std::vector<uint8_t>& raw_codecs)
{
    sfdw::Header hd = sfdw::sampleHeader(kMux, 50000);
    hd.max_frm = frames;
    hd.max_picsiz = 12345;
    hd.nelem[1] = (uint8_t)raw_codecs.size();
    sfdw::Stream v;
    v.id = 0xE0;
    v.codec = 0x41;
    v.width = (uint16_t)w;
    v.height = (uint16_t)h;
    v.prate = 29970;
    v.picnum = frames;
    v.ftr[0] = 1;
    v.ftr[7] = (uint8_t)fx;
    std::vector<sfdw::Stream> streams = {v};
    for (size_t i = 0; i < raw_codecs.size(); i++) {
        sfdw::Stream a;
        a.id = (uint8_t)(0xC0 + i);
        a.codec = raw_codecs[i];
        a.nch = 2;
        a.smphz = 48000;
        streams.push_back(a);
    }
    return sfdw::writeHeader(hd, streams);
}

// Hands a header to the handle's header callback as the core would.
inline void FeedHeader(MWPLY* ply, const sfdw::Bytes& h)
{
    mwsffrm_CallbackAnalyzeSfdHeader(ply, reinterpret_cast<const char*>(h.data()), (int32_t)h.size());
}

// A SFD movie of 2048-byte packs: a padding pack, the SFD header pack naming
// the video (and the KDX audio when with_kdx), then the video and the audio.
inline sfdw::Bytes BuildSfd(const std::vector<uint8_t>& m1v, int w, int h, int frames, bool with_kdx)
{
    sfdw::Bytes s = sfdw::writePackets(0xBE, sfdw::Bytes(100, 0), kMux);
    std::vector<uint8_t> codecs;
    if (with_kdx)
        codecs.push_back(0x21);  // KDX
    sfdw::append(s, MovieHeader(w, h, (uint32_t)frames, 3, codecs));
    if (with_kdx) {
        sfdw::Bytes kdx = sfdw::kdxHeader(2, 48000);
        kdx.resize(4000, 0);
        sfdw::append(s, sfdw::writePackets(0xC0, kdx, kMux));
    }
    sfdw::append(s, sfdw::writePackets(0xE0, sfdw::Bytes(m1v.begin(), m1v.end()), kMux));
    return s;
}

// Creation parameters of a small movie; the work area is left to the caller.
inline MwsfdCrePrm Prm(int32_t kind, int32_t w, int32_t h, int32_t compo = 17, int32_t nfrm = 3)
{
    MwsfdCrePrm c;
    memset(&c, 0, sizeof(c));
    c.stream_kind = kind;
    c.max_bps = 64 * 16384;
    c.max_width = w;
    c.max_height = h;
    c.nfrm_pool_wk = nfrm;
    c.input_ring_sec = 2;
    c.composition = compo;
    return c;
}

// A frame the core handed out, by its Y plane's hash.
struct Frame {
    uint32_t hash;
    int32_t time;
    int32_t tunit;
};

inline uint32_t HashY(const SfdFrmInf* f)
{
    MPV_PLANESET s;
    SFD_MakeRfbInfo(f, &s);
    uint32_t h = 2166136261u;
    for (int y = 0; y < f->height; y++)
        for (int x = 0; x < f->width; x++)
            h = (h ^ s.y[y * s.ypitch + x]) * 16777619u;
    return h;
}

class MwEnv : public kdxtt::KdxtEnv {
protected:
    // The movies' sound plays out on the output thread in real time, which
    // their ticks follow.
    MwEnv() { wallClock_ = true; }
    void SetUp() override
    {
        kdxtt::KdxtEnv::SetUp();
        if (HasFatalFailure())
            return;
        mwPlyEntryErrFn(&Messages::Record, &msgs);
        MwsfdInitPrm iprm;
        memset(&iprm, 0, sizeof(iprm));
        iprm.refresh_hz = 59.94f;
        mwPlyInitSfdFx(&iprm);
    }
    void TearDown() override
    {
        while (MWSFLIB_GetInitCnt() > 0)
            mwPlyFinishSfdFx();
        mwPlyEntryErrFn(nullptr, nullptr);
        kdxtt::KdxtEnv::TearDown();
    }

    // A handle over a work area of exactly the computed size.
    MWPLY* Create(MwsfdCrePrm c)
    {
        int32_t size = mwPlyCalcWorkCprmSfd(&c);
        works.push_back(std::make_unique<std::vector<char>>((size_t)size));
        c.work_area = works.back()->data();
        c.work_area_size = size;
        return mwPlyCreateSfd(&c);
    }

    // One vertical-blank tick (the list runs twice), the main server and the
    // decode passes, then every frame that is due is taken and released.
    void Tick(MWPLY* ply, bool take = true)
    {
        SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
        SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
        SVM_ExecSvrFunc(SVM_SVTYPE_MAIN);
        for (int i = 0; i < 64 && mwPlyExecDecServer() != 0; i++) {
        }
        if (!take || ply == nullptr || ply->sfd == nullptr)
            return;
        SfdFrmInf* f = nullptr;
        while (SFD_GetFrm(ply->sfd, &f) == 0 && f != nullptr) {
            frames.push_back({HashY(f), f->time, f->tunit});
            SFD_RelFrm(ply->sfd, f);
            f = nullptr;
        }
    }

    // Ticks until pred holds; false when it never does. Each tick finishes
    // the file reads it asked for: the files are read on the library's I/O
    // thread, which a loaded machine could leave waiting past every tick.
    template <class F> bool TickUntil(MWPLY* ply, F pred, int max_ticks = 3000)
    {
        for (int i = 0; i < max_ticks; i++) {
            if (pred())
                return true;
            Tick(ply);
            lxCiFinishPending();
        }
        return pred();
    }

    Messages msgs;
    std::vector<std::unique_ptr<std::vector<char>>> works;
    std::vector<Frame> frames;
};

}  // namespace mwtest
