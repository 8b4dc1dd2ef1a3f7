// Decoding speed of a 640 x 480 MPEG-1 stream with I, P and B pictures, in
// frames per second, beside mpeg2dec decoding the same stream with no output.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/mpeg/mpvdec.h"
#include "middleware/mpeg/mpvlib.h"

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
        f = fopen(path.c_str(), "rb");
        if (f) {
            uint8_t buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
                data.insert(data.end(), buf, buf + n);
            fclose(f);
        }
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

// Decodes the whole stream with three frame buffers; the pictures decoded.
int decodeAll(MPV_HANDLE* h, std::vector<uint8_t>& data, std::vector<std::unique_ptr<FrameBuf>>& frames)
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
        if (h->atr.pictype == 3 && newest >= 0 && older >= 0) {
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
        if (h->atr.pictype != 3) {
            older = newest;
            newest = target;
        }
    }
    SJMEM_Destroy(sj);
    return count;
}

void BM_MpvDecode640x480(benchmark::State& state)
{
    Stream& s = stream();
    if (s.data.empty()) {
        state.SkipWithError("mpeg2enc made no stream");
        return;
    }
    SJMEM_Init();
    std::vector<uint8_t> work(MPV_CalcWorkSize(1));
    MPV_Init(1, work.data());
    MPV_HANDLE* h = MPV_Create();
    std::vector<std::unique_ptr<FrameBuf>> frames;
    int64_t pictures = 0;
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
    MPV_Destroy(h);
    MPV_Finish();
    SJMEM_Finish();
}
BENCHMARK(BM_MpvDecode640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference decoder on the same stream, with no output, as a child process.
void BM_Mpeg2decNoOutput640x480(benchmark::State& state)
{
    Stream& s = stream();
    if (s.data.empty()) {
        state.SkipWithError("mpeg2enc made no stream");
        return;
    }
    int64_t pictures = 0;
    for (auto _ : state) {
        if (run({"mpeg2dec", "-o", "null", s.path}, "", "") != 0) {
            state.SkipWithError("mpeg2dec failed");
            break;
        }
        pictures += kFrames;
    }
    state.counters["fps"] = benchmark::Counter((double)pictures, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mpeg2decNoOutput640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
