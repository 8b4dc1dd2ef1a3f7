/*
 * Synthesises the movies, music archives and sounds of the placeholder tree as byte vectors, which
 * the tree writer saves or wraps in bank chunks. A movie runs through a chain: a table lookup
 * gives its number, frames are drawn from that number, an external encoder compresses them, and
 * the result is wrapped in stream packets. Everything audible starts from one sine generator at a
 * fixed rate. Only the movie path can report a failure, as an empty vector plus a message. Encoded
 * archive tones stay in a cache for the life of the process.
 */
#include "tools/make_fs/fs_media.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "game/app/sfd_mgr.h"
#include "tests/middleware/csb_writer.h"
#include "tests/middleware/kdx_pcm_writer.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/movie_sfd_writer.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/scratch.h"

namespace makefs {

namespace {

// 2000 units come to 100,000 bytes a second.
constexpr uint32_t kMuxRate = 2000;        // pack header rate, 50 bytes per unit
constexpr unsigned kAnalyzeBytes = 20480;  // the movie analyser reads this much at once
constexpr uint32_t kToneRate = 48000;

// Each character takes a cell 4 * scale wide, three glyph columns and a blank one. The position
// comes from the character's index, so one without a glyph still leaves its gap. Pixels outside
// the plane are dropped one by one, so text may overhang any edge.
void drawText(std::vector<uint8_t>& plane, int w, int h, const std::string& text, int x0, int y0, int scale,
              uint8_t value) {
    for (size_t i = 0; i < text.size(); i++) {
        const uint8_t* rows = GlyphRows(text[i]);
        if (!rows) {
            continue;
        }
        for (int gy = 0; gy < 5 * scale; gy++) {
            for (int gx = 0; gx < 3 * scale; gx++) {
                const int x = x0 + int(i) * 4 * scale + gx;
                const int y = y0 + gy;
                // Bit 2 of a row is its left column: at scale 4, gx 0 to 3 test bit 2 and gx 8 to
                // 11 test bit 0.
                if (x >= 0 && y >= 0 && x < w && y < h && (rows[gy / scale] >> (2 - gx / scale) & 1)) {
                    plane[size_t(y) * size_t(w) + size_t(x)] = value;
                }
            }
        }
    }
}

// The amplitude must stay within 32767 for the samples to fit 16 bits.
std::vector<int16_t> sine(size_t n, double freq, double amplitude) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++) {
        v[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * freq * double(i) / double(kToneRate))));
    }
    return v;
}

}  // namespace

// The match is exact, case included.
int MovieIndex(const std::string& file) {
    for (int i = 0; i < SFD_MOVIE_NUM; i++) {
        if (file == SfdNameTbl[i]) {
            return i;
        }
    }
    return -1;
}

std::vector<uint8_t> MovieFrameLuma(int movie, int frame, int w, int h) {
    // The ground stays between 40 and 119, darker than the bar (200) and the text (235); movie 3
    // gets 40 + 111 % 80 = 71.
    const uint8_t ground = uint8_t(40 + (movie * 37) % 80);
    std::vector<uint8_t> y(size_t(w) * size_t(h), ground);
    // A bright bar sweeping across, so that motion shows between frames.
    const int bar = (frame * 8) % std::max(w, 1);
    // The bar is cut off at the right edge. At a width of 320 it is back at the left every 40
    // frames.
    for (int row = 0; row < h; row++) {
        for (int x = bar; x < std::min(bar + 12, w); x++) {
            y[size_t(row) * size_t(w) + size_t(x)] = 200;
        }
    }
    drawText(y, w, h, "M" + std::to_string(movie), 8, 8, 4, 235);
    const std::string number = std::to_string(frame);
    // The largest scale that leaves a margin: frame 125 at 320 x 240 gives min(320 / 14, 240 / 8)
    // = 22, so the digits start at x = 28. They are drawn last, over the bar.
    const int scale = std::max(1, std::min(w / (int(number.size()) * 4 + 2), h / 8));
    drawText(y, w, h, number, (w - int(number.size()) * 4 * scale) / 2, (h - 5 * scale) / 2, scale, 235);
    return y;
}

// `error` is written without a check, so it must point to a string.
std::vector<uint8_t> EncodeMovieVideo(int movie, int frames, std::string* error) {
    Scratch dir;
    if (!dir.ok()) {
        *error = "no scratch folder for the movie encoder in " +
                 (dir.parent().empty() ? std::string("TMPDIR or the build folder") : dir.parent());
        return {};
    }
    const std::string input = dir.file("in.y4m");
    const std::string video = dir.file("out.m1v");
    {
        // The enclosing braces close the stream before the encoder starts, so that the last
        // buffered bytes have reached the file.
        std::ofstream y4m(input, std::ios::binary);
        // 4:2:0 halves the chroma both ways: each frame is 76800 luma bytes, then 19200 of Cb and
        // 19200 of Cr, in that order.
        y4m << "YUV4MPEG2 W" << kMovieWidth << " H" << kMovieHeight << " F30000:1001 Ip A1:1 C420jpeg\n";
        // Chroma follows the movie number, so that neighbouring movies differ in colour.
        const std::vector<uint8_t> cb(size_t(kMovieWidth / 2) * (kMovieHeight / 2), uint8_t(90 + (movie * 53) % 80));
        const std::vector<uint8_t> cr(cb.size(), uint8_t(90 + (movie * 29) % 80));
        for (int f = 0; f < frames; f++) {
            const std::vector<uint8_t> luma = MovieFrameLuma(movie, f, kMovieWidth, kMovieHeight);
            y4m << "FRAME\n";
            y4m.write(reinterpret_cast<const char*>(luma.data()), std::streamsize(luma.size()));
            y4m.write(reinterpret_cast<const char*>(cb.data()), std::streamsize(cb.size()));
            y4m.write(reinterpret_cast<const char*>(cr.data()), std::streamsize(cr.size()));
        }
        if (!y4m) {
            *error = "cannot write the encoder's input";
            return {};
        }
    }
    // -f 0 selects generic MPEG-1, and -F 4 is the MPEG rate code for 30000/1001, the rate in the
    // y4m header.
    const int status = RunScratchProgram({"mpeg2enc", "-f", "0", "-F", "4", "-q", "8", "-o", video}, input);
    std::ifstream in(video, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing output file reads as empty and so counts as a failure too; whatever a failed run
    // wrote is dropped.
    if (status != 0 || bytes.empty()) {
        *error = "mpeg2enc failed (status " + std::to_string(status) + ")";
        return {};
    }
    return bytes;
}

std::vector<uint8_t> MovieFile(int movie, int frames, std::string* error) {
    const std::vector<uint8_t> video = EncodeMovieVideo(movie, frames, error);
    if (video.empty()) {
        return {};
    }
    sfdw::Header header = sfdw::sampleHeader(kMuxRate, 50000);
    header.max_frm = uint32_t(frames);
    header.nelem[1] = 0;
    std::vector<uint32_t> sizes;
    sfdw::Stream v;
    // 0xE0 is the first MPEG video stream id. The video packets below must carry the same one.
    v.id = 0xE0;
    v.codec = 0x41;
    v.width = kMovieWidth;
    v.height = kMovieHeight;
    // In thousandths of a frame per second, in step with the 30000:1001 given to the encoder.
    v.prate = 29970;
    v.picnum = uint32_t(frames);
    v.ftr[0] = 1;
    // A padding pack, the stream header pack, the video, the end code.
    sfdw::Bytes out = sfdw::writePackets(0xBE, sfdw::Bytes(100, 0), kMuxRate);
    sfdw::append(out, sfdw::writeHeader(header, {v}));
    sfdw::append(out, sfdw::writePackets(0xE0, video, kMuxRate));
    sfdw::append(out, sfdw::Bytes{0x00, 0x00, 0x01, 0xB9});
    // Zeros after the end code bring a short movie up to one full analyser read; a longer one
    // keeps its size.
    out.resize(std::max<size_t>(out.size(), kAnalyzeBytes), 0);
    return out;
}

// The second channel is quieter and at 1.5 times the pitch: for `freq` 220 the two play 220 and
// 330 Hz.
std::vector<uint8_t> ToneKdx(double freq, int blocks) {
    const size_t n = size_t(blocks) * 32;
    const std::vector<int16_t> channels[2] = {sine(n, freq, 6000.0), sine(n, freq * 1.5, 4000.0)};
    kdxtest::Header h;
    h.nch = 2;
    h.rate = kToneRate;
    return kdxtest::MakeStream(h, channels).bytes;
}

std::vector<uint8_t> ToneArchive(int files, int blocks, double baseFreq) {
    // The AFS layout: "AFS", the file count, (offset, size) pairs, and the
    // files each starting on a 2048-byte sector.
    auto sectors = [](size_t bytes) { return (bytes + 2047) / 2048; };
    // The table is rounded up to whole sectors: 255 files fill exactly one (8 + 2040 bytes), and
    // 256 push the first file to 4096.
    const size_t first = std::max<size_t>(1, sectors(8 + 8 * size_t(files))) * 2048;
    std::vector<uint8_t> out(first, 0);
    // Four bytes, so the string's closing zero is part of the signature.
    std::memcpy(out.data(), "AFS", 4);
    // Writes little-endian whatever the host. It indexes the vector itself, so it stays valid
    // while the archive grows.
    auto put = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) {
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
        }
    };
    put(4, uint32_t(files));
    // Keyed by the exact frequency and the block count. Calls share it without a lock, so they
    // belong on one thread.
    static std::map<std::pair<double, int>, std::vector<uint8_t>> tones;
    for (int k = 0; k < files; k++) {
        // A semitone apart, over two octaves and again.
        // Files two octaves apart share their tone, and archives of the same
        // shape share theirs: each is encoded once.
        const double freq = baseFreq * std::pow(2.0, double(k % 24) / 12.0);
        std::vector<uint8_t>& kdx = tones[{freq, blocks}];
        if (kdx.empty()) {
            kdx = ToneKdx(freq, blocks);
        }
        // The offset is taken before the file is appended. The table records the true size without
        // padding: a 5000-byte file is entered as 5000 and takes 6144.
        const size_t at = out.size();
        put(8 + 8 * size_t(k), uint32_t(at));
        put(12 + 8 * size_t(k), uint32_t(kdx.size()));
        out.insert(out.end(), kdx.begin(), kdx.end());
        out.resize(at + sectors(kdx.size()) * 2048, 0);
    }
    return out;
}

// The three records of an id are tied by name: cue "se5" names synth "tone5", which names sound
// element "tone5". Ids should therefore not repeat within a pack.
std::vector<uint8_t> SoundPackBody(const std::vector<int32_t>& cues) {
    csbtest::Sheet sheet;
    for (int32_t cue : cues) {
        const std::string name = "tone" + std::to_string(cue);
        // An eighth of a second, 6000 samples. Id 5 sounds at 300 + 185 = 485 Hz; ids 0 to 899 all
        // get different pitches, since 37 and 900 share no factor.
        const std::vector<int16_t> samples = sine(kToneRate / 8, 300.0 + double((cue * 37) % 900), 9000.0);
        pcmtest::WavOpt wav;
        wav.nch = 1;
        wav.rate = kToneRate;
        wav.list = false;
        csbtest::SoundElement e;
        e.name = name;
        e.data = csbtest::RegionTable({pcmtest::Wav(wav, pcmtest::Pcm16(samples, false))}, -1);
        e.format = 5;  // 16-bit LPCM
        e.channels = 1;
        e.rate = kToneRate;
        e.samples = uint32_t(samples.size());
        sheet.elements.push_back(e);
        csbtest::Synth s;
        s.name = name;
        s.sound = name;
        sheet.synths.push_back(s);
        csbtest::Cue c;
        c.name = "se" + std::to_string(cue);
        c.id = uint32_t(cue);
        c.synth = name;
        sheet.cues.push_back(c);
    }
    const std::vector<uint8_t> sheetBytes = csbtest::Build(sheet);
    const uint32_t headerBytes = 16;
    std::vector<uint8_t> body(headerBytes, 0);
    body.insert(body.end(), sheetBytes.begin(), sheetBytes.end());
    body.resize((body.size() + 3) / 4 * 4, 0);
    // The sheet's own size, without the header or the padding to 4 bytes: a sheet of 37 bytes
    // makes a body of 56 but is recorded as 37.
    const uint32_t size = uint32_t(sheetBytes.size());
    std::memcpy(&body[4], &size, 4);
    std::memcpy(&body[8], &headerBytes, 4);
    return body;
}

std::vector<uint8_t> SoundList(int frames, int32_t id, int every) {
    const uint32_t headerBytes = 12;
    const uint32_t recordBytes = 40;
    // A negative frame count gives a bare header with a count of 0; 90 frames give 12 + 3600
    // bytes.
    std::vector<uint8_t> out(headerBytes + recordBytes * size_t(std::max(frames, 0)), 0);
    const uint32_t count = uint32_t(std::max(frames, 0));
    std::memcpy(&out[4], &headerBytes, 4);
    std::memcpy(&out[8], &count, 4);
    const float volume = 1.0f;
    for (int f = 0; f < frames; f++) {
        uint8_t* r = &out[headerBytes + recordBytes * size_t(f)];
        // Silent records get the -1 as well, as zeros would read as slot 0.
        for (int k = 0; k < 4; k++) {
            r[32 + k] = 0xFF;  // slot -1: the first free one
        }
        // With `every` 30, frames 0, 30 and 60 start the sound. Zero or less leaves the whole list
        // silent, and the test also keeps the remainder from dividing by zero.
        if (every > 0 && f % every == 0) {
            std::memcpy(r, &id, 4);
            std::memcpy(r + 16, &volume, 4);
            r[36] = 1;
        }
    }
    return out;
}

}  // namespace makefs
