// Decoding speed of a 640 x 480 MPEG-1 stream with I, P and B pictures, in
// frames per second, beside libmpeg2 decoding the same in-memory stream in the
// same process, to frames with no output. Before any speed is reported, both
// decoders' pictures are compared frame by frame; a worst PSNR under the
// conformance tests' floor stops both benchmarks.
//
// libmpeg2 picks its accelerated or plain C paths once per process:
// ARCADE_BENCH_MPEG2_ACCEL=c selects the plain C paths (run that process with
// --benchmark_filter=Libmpeg2). ARCADE_BENCH_STREAM=path keeps the stream in
// that file: the first process writes it, for the native decoder that measures
// the emulator's cost, and later processes decode the same bytes from it.
// ARCADE_BENCH_PROFILE=<file> samples the program counter over each timed
// loop, one file per decoder (<file>.ours, <file>.libmpeg2), for
// bench/profile.py.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/pc_sampler.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/mpeg/mpvdec.h"
#include "middleware/mpeg/mpvlib.h"

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

namespace {

constexpr int kW = 640, kH = 480, kFrames = 240;

int run(const std::vector<std::string>& args, const std::string& in, const std::string& out)
{
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        int o = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(o, 1);
        dup2(o, 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The stream, made once in a temporary folder: a moving gradient, scrolling
// bars, noise and a still area, GOPs of I, P and B pictures.
struct Stream {
    std::string dir, path;
    std::vector<uint8_t> data;
    Stream()
    {
        char tmpl[] = "/tmp/mpvbenchXXXXXX";
        dir = mkdtemp(tmpl);
        const char* keep = getenv("ARCADE_BENCH_STREAM");
        if (keep != nullptr && *keep != '\0' && readAll(keep))
            return;
        std::string y4m = dir + "/in.y4m";
        path = dir + "/out.m1v";
        FILE* f = fopen(y4m.c_str(), "wb");
        fprintf(f, "YUV4MPEG2 W%d H%d F30000:1001 Ip A1:1 C420jpeg\n", kW, kH);
        std::vector<uint8_t> y(kW * kH), c(kW * kH / 4);
        uint32_t seed = 7;
        for (int t = 0; t < kFrames; t++) {
            for (int r = 0; r < kH; r++)
                for (int x = 0; x < kW; x++) {
                    uint8_t px;
                    if (r < kH / 4)
                        px = (uint8_t)(x * 2 + r + t * 3);
                    else if (r < kH / 2)
                        px = (((x + t * 2) / 3 + r / 4) % 5 == 0) ? 230 : 30;
                    else if (x < kW / 3 && r < 3 * kH / 4)
                        px = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 24);
                    else
                        px = (uint8_t)(90 + ((x / 8 + r / 8) & 1) * 60);
                    y[r * kW + x] = px;
                }
            fprintf(f, "FRAME\n");
            fwrite(y.data(), 1, y.size(), f);
            for (size_t i = 0; i < c.size(); i++)
                c[i] = (uint8_t)(128 + ((i + t) & 31) - 16);
            fwrite(c.data(), 1, c.size(), f);
            fwrite(c.data(), 1, c.size(), f);
        }
        fclose(f);
        run({"mpeg2enc", "-f", "0", "-V", "230", "-g", "12", "-G", "12", "-o", path}, y4m, "");
        readAll(path.c_str());
        if (keep != nullptr && *keep != '\0' && !data.empty()) {
            FILE* k = fopen(keep, "wb");
            if (k == nullptr || fwrite(data.data(), 1, data.size(), k) != data.size())
                fprintf(stderr, "could not write the stream to %s\n", keep);
            if (k != nullptr)
                fclose(k);
        }
    }
    bool readAll(const char* file)
    {
        FILE* f = fopen(file, "rb");
        if (f == nullptr)
            return false;
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            data.insert(data.end(), buf, buf + n);
        fclose(f);
        return !data.empty();
    }
    ~Stream() { run({"rm", "-rf", dir}, "", ""); }
};

Stream& stream()
{
    static Stream s;
    return s;
}

struct FrameBuf {
    FrameBuf(int mbw, int mbh)
    {
        int yp = (16 * mbw + 127) / 128 * 128, cp = (8 * mbw + 127) / 128 * 128;
        size_t ys = (size_t)yp * 16 * mbh, cs = (size_t)cp * 8 * mbh;
        mem.reset((uint8_t*)aligned_alloc(128, (ys + 2 * cs + 127) / 128 * 128));
        set = {mem.get() + ys, mem.get() + ys + cs, mem.get(), (int16_t)cp, (int16_t)yp};
    }
    struct Free {
        void operator()(uint8_t* p) const { free(p); }
    };
    std::unique_ptr<uint8_t, Free> mem;
    MPV_PLANESET set;
};

// Decodes the whole stream with three frame buffers and hands each picture
// to show (when given) in display order; the pictures decoded.
int decodeAll(MPV_HANDLE* h, std::vector<uint8_t>& data, std::vector<std::unique_ptr<FrameBuf>>& frames,
              const std::function<void(const FrameBuf&)>& show = nullptr)
{
    SJ_HANDLE sj = SJMEM_Create((char*)data.data(), (int)data.size());
    int newest = -1, older = -1, count = 0;
    MPV_PICATR atr;
    while (MPV_DecodePicAtrSj(h, sj) == 0) {
        if (frames.empty())
            for (int i = 0; i < 3; i++)
                frames.push_back(std::make_unique<FrameBuf>(h->atr.mbw, h->atr.mbh));
        MPV_FRMREQ req{};
        req.atr = &atr;
        int target;
        const bool bpic = h->atr.pictype == 3;
        if (bpic && newest >= 0 && older >= 0) {
            target = 3 - newest - older;
            req.fwd = frames[older]->set;
            req.bwd = frames[newest]->set;
        } else {
            target = 0;
            while (target == newest || target == older)
                target++;
            req.fwd = frames[newest < 0 ? target : newest]->set;
            req.bwd = frames[target]->set;
        }
        req.out = frames[target]->set;
        if (MPV_DecodeFrmSj(h, sj, &req) != 0)
            break;
        count++;
        if (bpic) {
            if (show)
                show(*frames[target]);
        } else {
            if (show && newest >= 0)
                show(*frames[newest]);
            older = newest;
            newest = target;
        }
    }
    if (show && newest >= 0)
        show(*frames[newest]);
    SJMEM_Destroy(sj);
    return count;
}

// libmpeg2 over the whole in-memory stream; show (when given) receives the
// three planes of each picture in display order. The pictures shown.
int decodeAllLibmpeg2(mpeg2dec_t* dec, std::vector<uint8_t>& data,
                      const std::function<void(const mpeg2_info_t*)>& show = nullptr)
{
    const mpeg2_info_t* info = mpeg2_info(dec);
    mpeg2_buffer(dec, data.data(), data.data() + data.size());
    int count = 0;
    for (;;) {
        mpeg2_state_t st = mpeg2_parse(dec);
        if (st == STATE_BUFFER)
            break;
        if ((st == STATE_SLICE || st == STATE_END || st == STATE_INVALID_END) && info->display_fbuf) {
            count++;
            if (show)
                show(info);
        }
    }
    return count;
}

// The accelerated paths unless ARCADE_BENCH_MPEG2_ACCEL=c; libmpeg2 keeps the
// first choice made in a process. The paths in use.
uint32_t libmpeg2Accel()
{
    const char* want = getenv("ARCADE_BENCH_MPEG2_ACCEL");
    const bool plain = want != nullptr && strcmp(want, "c") == 0;
    return mpeg2_accel(plain ? 0 : MPEG2_ACCEL_DETECT);
}

bool libmpeg2PlainWanted()
{
    const char* want = getenv("ARCADE_BENCH_MPEG2_ACCEL");
    return want != nullptr && strcmp(want, "c") == 0;
}

struct Planes {
    std::vector<uint8_t> y, cb, cr;
};

double psnr(const uint8_t* a, const uint8_t* b, size_t n, int* maxdiff)
{
    double se = 0;
    for (size_t i = 0; i < n; i++) {
        int d = std::abs(int(a[i]) - int(b[i]));
        *maxdiff = std::max(*maxdiff, d);
        se += double(d) * d;
    }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

// Both decoders' pictures, frame by frame: the worst PSNR of any plane, or a
// reason why they cannot be compared.
struct Comparison {
    bool done = false;
    std::string failure;
    double worst = 99.0;
    int maxdiff = 0;
    int frames = 0;
    uint32_t hash = 2166136261u;  // FNV-1a of our pictures' samples, in display order
};

// The conformance tests' floor for the full-precision decode.
constexpr double kPsnrFloor = 45.0;

const Comparison& comparison()
{
    static Comparison c;
    if (c.done)
        return c;
    c.done = true;
    Stream& s = stream();
    if (s.data.empty()) {
        c.failure = "mpeg2enc made no stream";
        return c;
    }
    libmpeg2Accel();
    std::vector<Planes> ref;
    mpeg2dec_t* dec = mpeg2_init();
    decodeAllLibmpeg2(dec, s.data, [&](const mpeg2_info_t* info) {
        const int w = info->sequence->width, hgt = info->sequence->height;
        const int cw = info->sequence->chroma_width, ch = info->sequence->chroma_height;
        if (w != kW || hgt != kH || cw != kW / 2 || ch != kH / 2)
            return;
        Planes p;
        p.y.assign(info->display_fbuf->buf[0], info->display_fbuf->buf[0] + w * hgt);
        p.cb.assign(info->display_fbuf->buf[1], info->display_fbuf->buf[1] + cw * ch);
        p.cr.assign(info->display_fbuf->buf[2], info->display_fbuf->buf[2] + cw * ch);
        ref.push_back(std::move(p));
    });
    mpeg2_close(dec);
    if (ref.size() != (size_t)kFrames) {
        c.failure = "libmpeg2 gave " + std::to_string(ref.size()) + " pictures of 640 x 480";
        return c;
    }
    SJMEM_Init();
    std::vector<uint8_t> work(MPV_CalcWorkSize(1));
    MPV_Init(1, work.data());
    MPV_HANDLE* h = MPV_Create();
    std::vector<std::unique_ptr<FrameBuf>> frames;
    size_t at = 0;
    std::vector<uint8_t> row;
    decodeAll(h, s.data, frames, [&](const FrameBuf& f) {
        if (at >= ref.size()) {
            at++;
            return;
        }
        const Planes& r = ref[at++];
        for (int y = 0; y < kH; y++)
            row.insert(row.end(), f.set.y + (size_t)y * f.set.ypitch, f.set.y + (size_t)y * f.set.ypitch + kW);
        auto hash = [&] {
            for (uint8_t b : row)
                c.hash = (c.hash ^ b) * 16777619u;
        };
        hash();
        double py = psnr(row.data(), r.y.data(), r.y.size(), &c.maxdiff);
        row.clear();
        for (int y = 0; y < kH / 2; y++)
            row.insert(row.end(), f.set.cb + (size_t)y * f.set.cpitch, f.set.cb + (size_t)y * f.set.cpitch + kW / 2);
        hash();
        double pb = psnr(row.data(), r.cb.data(), r.cb.size(), &c.maxdiff);
        row.clear();
        for (int y = 0; y < kH / 2; y++)
            row.insert(row.end(), f.set.cr + (size_t)y * f.set.cpitch, f.set.cr + (size_t)y * f.set.cpitch + kW / 2);
        hash();
        double pr = psnr(row.data(), r.cr.data(), r.cr.size(), &c.maxdiff);
        row.clear();
        c.worst = std::min({c.worst, py, pb, pr});
    });
    MPV_Destroy(h);
    MPV_Finish();
    SJMEM_Finish();
    c.frames = (int)at;
    if (at != ref.size())
        c.failure = "our decoder gave " + std::to_string(at) + " pictures, libmpeg2 " + std::to_string(ref.size());
    else if (c.worst < kPsnrFloor)
        c.failure = "pictures differ: worst PSNR " + std::to_string(c.worst) + " dB";
    printf("MPEG-1 640x480, %d pictures: worst PSNR %.2f dB against libmpeg2, largest difference %d; our pictures' "
           "FNV-1a hash %08x\n",
           c.frames, c.worst, c.maxdiff, c.hash);
    return c;
}

// A sampling profile of a timed loop when ARCADE_BENCH_PROFILE names a file;
// the samples go to that name with the suffix.
struct Profile {
    explicit Profile(const char* suffix)
    {
        const char* base = getenv("ARCADE_BENCH_PROFILE");
        if (base != nullptr && *base != '\0') {
            path = std::string(base) + suffix;
            pcsampler::start();
        }
    }
    ~Profile()
    {
        if (!path.empty()) {
            pcsampler::stop();
            pcsampler::write(path);
        }
    }
    std::string path;
};

void setComparisonCounters(benchmark::State& state, const Comparison& c)
{
    state.counters["psnr_worst_db"] = c.worst;
    state.counters["max_abs_diff"] = c.maxdiff;
    state.counters["frames_compared"] = c.frames;
}

void BM_MpvDecode640x480(benchmark::State& state)
{
    const Comparison& c = comparison();
    if (!c.failure.empty()) {
        state.SkipWithError(c.failure.c_str());
        return;
    }
    Stream& s = stream();
    SJMEM_Init();
    std::vector<uint8_t> work(MPV_CalcWorkSize(1));
    MPV_Init(1, work.data());
    MPV_HANDLE* h = MPV_Create();
    std::vector<std::unique_ptr<FrameBuf>> frames;
    int64_t pictures = 0;
    Profile profile(".ours");
    for (auto _ : state) {
        int n = decodeAll(h, s.data, frames);
        if (n != kFrames) {
            state.SkipWithError("not every picture decoded");
            break;
        }
        pictures += n;
        benchmark::DoNotOptimize(frames[0]->mem.get());
    }
    state.counters["fps"] = benchmark::Counter((double)pictures, benchmark::Counter::kIsRate);
    setComparisonCounters(state, c);
    MPV_Destroy(h);
    MPV_Finish();
    SJMEM_Finish();
}
BENCHMARK(BM_MpvDecode640x480)->Unit(benchmark::kMillisecond);

// libmpeg2 on the same in-memory stream, decoded to frames with no output.
void BM_Libmpeg2Decode640x480(benchmark::State& state)
{
    const Comparison& c = comparison();
    if (!c.failure.empty()) {
        state.SkipWithError(c.failure.c_str());
        return;
    }
    const uint32_t accel = libmpeg2Accel();
    if (libmpeg2PlainWanted() && accel != 0) {
        state.SkipWithError("libmpeg2 kept its accelerated paths");
        return;
    }
    Stream& s = stream();
    mpeg2dec_t* dec = mpeg2_init();
    int64_t pictures = 0;
    Profile profile(".libmpeg2");
    for (auto _ : state) {
        mpeg2_reset(dec, 1);
        int n = decodeAllLibmpeg2(dec, s.data);
        if (n != kFrames) {
            state.SkipWithError("libmpeg2 did not decode every picture");
            break;
        }
        pictures += n;
    }
    mpeg2_close(dec);
    state.counters["fps"] = benchmark::Counter((double)pictures, benchmark::Counter::kIsRate);
    state.counters["accel"] = accel;
    setComparisonCounters(state, c);
}
BENCHMARK(BM_Libmpeg2Decode640x480)->Unit(benchmark::kMillisecond);

}  // namespace
