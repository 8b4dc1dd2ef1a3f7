// MPEG-1 streams for the movie tests, made at test time: mpeg2enc encodes
// drawn pictures, mplex multiplexes the video into a system stream.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

namespace mplextest {

struct Encoded {
    std::vector<uint8_t> m1v;  // the video elementary stream
    std::vector<uint8_t> mpg;  // the system stream mplex made of it
};

// Whether a program can be found on PATH.
inline bool onPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string file = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

inline bool toolsPresent()
{
    return onPath("mpeg2enc") && onPath("mplex");
}

// Encodes `frames` w x h pictures of a moving ramp (mpeg2enc -f 0, with the
// extra options given) and multiplexes them (mplex -f 0); both empty when a
// tool fails.
inline Encoded encode(int w, int h, int frames, const std::vector<std::string>& opts = {})
{
    Encoded out;
    testenv::TempDir dir;
    std::string y4m = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F25:1 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < frames; f++) {
        y4m += "FRAME\n";
        for (int i = 0; i < w * h * 3 / 2; i++)
            y4m += (char)((i % w) * 2 + f * 5);
    }
    std::string in = dir.write("in.y4m", y4m);
    std::string video = dir.file("v.m1v"), system = dir.file("s.mpg");
    std::vector<std::string> enc = {"mpeg2enc", "-f", "0"};
    enc.insert(enc.end(), opts.begin(), opts.end());
    enc.insert(enc.end(), {"-o", video});
    if (mpvtest::runProgram(enc, in, "") != 0 ||
        mpvtest::runProgram({"mplex", "-f", "0", "-o", system, video}, "", "") != 0)
        return out;
    std::string v, s;
    testenv::readFile(video, &v);
    testenv::readFile(system, &s);
    out.m1v.assign(v.begin(), v.end());
    out.mpg.assign(s.begin(), s.end());
    return out;
}

// Picture types of an elementary stream in coded order ('I', 'P', 'B'),
// with '|' before each group of pictures.
inline std::string codedTypes(const std::vector<uint8_t>& v)
{
    std::string t;
    for (size_t i = 0; i + 5 < v.size(); i++) {
        if (v[i] != 0 || v[i + 1] != 0 || v[i + 2] != 1)
            continue;
        if (v[i + 3] == 0xB8)
            t += '|';
        else if (v[i + 3] == 0x00)
            t += "?IPBD???"[(v[i + 5] >> 3) & 7];
    }
    return t;
}

}  // namespace mplextest
