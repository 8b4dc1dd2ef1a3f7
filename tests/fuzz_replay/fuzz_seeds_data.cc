// Seeds of the archive, table, sound-stream, movie and effect-data targets.
// Movie seeds embed a small MPEG-1 stream made by mpeg2enc and mplex when
// both are on the path (as the movie tests make theirs).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "spangle/kernel/hy_spk_heap.h"
#include "tests/fuzz_replay/fuzz_seeds.h"
#include "tests/middleware/csb_writer.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/khx_writer.h"
#include "tests/middleware/kix_writer.h"
#include "tests/middleware/kpk_writer.h"
#include "tests/middleware/llz_encoder.h"
#include "tests/middleware/movie_mplex_stream.h"
#include "tests/middleware/movie_sfd_writer.h"
#include "tests/middleware/utf_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.h"

namespace fuzzseeds {

namespace {

// Turns the strings that llzCompress's input, kixtest::Stream and afs::build work with into bytes.
// The iterator range keeps zero bytes inside the string.
std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Takes a by value, so the caller's vector stays as it was. Most calls pass a braced list such as
// {0x08}, which becomes a vector of that one byte, to put a target's leading bytes before the
// payload.
std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> filled(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

void writeKpkSeeds()
{
    KpkWriter plain;
    plain.contents = {{"d", "plain.bin", filled(40, 7)}, {"d", "packed.bin", filled(24, 8), 90, 5, "u"}};
    write("kpk_fuzz", "toc", plain.build().bytes);

    KpkWriter all;
    all.contents = {{"", "a", filled(8, 1)}, {"TEX", "A.TEX", filled(16, 2)}, {"snd", "se.kdx", filled(8, 3)}};
    // The names here are the folder and file name of the contents above joined by a slash; the
    // file in the empty folder is plain "a". Rename both together.
    all.etoc = {{"a", 1}, {"TEX/A.TEX", 2}, {"snd/se.kdx", 3}};
    all.withItoc = true;
    all.ids = {{1, filled(8, 4), 8}, {9, filled(12, 5), 30}};
    all.withGtoc = true;
    all.groups = {{"", -1, 1}, {"STAGE1", 2, 3}, {"A", -1, -1}, {"tex", -1, -1}};
    all.fileRows = {{0, -1, 1, 1}, {1, -1, 2, 1}, {0, -1, 0, 1}};
    all.attrs = {{"DEFAULT", 32}, {"VRAM", 2048}};
    write("kpk_fuzz", "toc_etoc_itoc_gtoc", all.build().bytes);
}

void writeUtfSeeds()
{
    UtfWriter t("table");
    const UtfValue def = UtfValue::Int(7);
    t.addField("u8", 0, true);
    t.addField("i16", 3, true);
    t.addField("u32", 4, true);
    t.addField("i64", 7, true);
    t.addField("f32", 8, true);
    t.addField("str", 10, true);
    t.addField("data", 11, true);
    // A field added with false has no value in the rows. The seven fields before this one are
    // added with true, so each addRow below passes seven values, in field order.
    t.addField("const", 4, false, &def);
    t.addField(nullptr, 2, false);
    t.addRow({UtfValue::Int(1), UtfValue::Int(-2), UtfValue::Int(3), UtfValue::Int(-4), UtfValue::F32(1.5f),
              UtfValue::Str("one"), UtfValue::Data({1, 2, 3})});
    // Edge values: 255 and 32767 are the largest that 8 unsigned and 16 signed bits hold, next to
    // a null string and an empty data value.
    t.addRow({UtfValue::Int(255), UtfValue::Int(32767), UtfValue::Int(0), UtfValue::Int(1), UtfValue::F32(-0.25f),
              UtfValue::NullStr(), UtfValue::Data({})});
    write("utfrtv_fuzz", "all_types", t.build());

    UtfWriter s("names");
    s.addField("name", 10, true);
    s.addField("f64", 9, true);
    // The names are out of order and "a" comes twice, so the table has both unsorted and duplicate
    // strings.
    for (const char* n : {"b", "a", "c", "a"}) {
        s.addRow({UtfValue::Str(n), UtfValue::F64(2.5)});
    }
    s.setMinTableSize(160);
    write("utfrtv_fuzz", "strings_padded", s.build());
}

void writeLlzSeeds()
{
    std::vector<uint8_t> text;
    for (int i = 0; i < 600; i++) {
        // The nine-letter pattern repeats, but its letters move up by one every 97 bytes. At i =
        // 97 the index is 97 % 9 = 7, a 'b', and 97 / 97 = 1 makes it 'c'. Long matches therefore
        // break off at each shift instead of running through all 600 bytes.
        text.push_back(uint8_t("abcabcabd"[i % 9] + (i / 97)));
    }
    write("llz_fuzz", "repeats", llzCompress(text));
    write("llz_fuzz", "short", llzCompress(bytesOf("LLZ seed")));
    // Built token by token without llzCompress: one literal, then one reference, behind the
    // leading byte 6.
    LlzBitWriter w;
    w.literal('Q');
    w.reference(1, 5);
    std::vector<uint8_t> bare{6};
    write("llz_fuzz", "bare_stream", cat(bare, w.stream()));
}

void writeCueSheetSeeds()
{
    csbtest::Sheet s;
    // The parts of the sheet refer to each other by name: cue "shot" to synth p1 and "boom" to c1,
    // c1's sound to p1 and p2, one per line, and their sound to element "se1". A renamed part must
    // be renamed wherever it is used.
    s.cues = {{"shot", 10, "p1", "user-shot", 1}, {"boom", 20, "c1", "", 0}};
    csbtest::Synth p1;
    p1.name = "p1";
    p1.sound = "se1";
    p1.modac = "speed:fast\nheat:warm";
    p1.group = "guns";
    csbtest::Synth p2;
    p2.name = "p2";
    p2.sound = "se1";
    csbtest::Synth c1;
    c1.name = "c1";
    c1.type = 1;
    c1.playType = 1;
    c1.sound = "p1\np2\n";
    s.synths = {p1, p2, c1};
    s.elements = {{"se1", std::vector<uint8_t>(64, 7), 0, 2, 0, 44100, 1234}};
    s.groups = {{"guns", 3}};
    csbtest::Modac m;
    m.control = "speed";
    m.pattern = "fast";
    csbtest::Graph g;
    g.type = 1;
    g.points = {{0, 2000}, {10000, 10000}};
    m.graphs = {g};
    s.modacs = {m};
    write("csb_fuzz", "sheet", csbtest::Build(s));
    // Reuses the sheet just written. Index 2 is c1, and it is changed inside s because s.synths
    // holds copies, so setting c1 itself would no longer have an effect.
    s.synths[2].extended = true;
    s.synthColumns = 84;
    s.cueColumns = 3;
    s.withModacs = false;
    write("csb_fuzz", "extended_synths", csbtest::Build(s));
}

// The 22050 matches the rate given to KhxHeader below. The KDX stream takes the same tone under a
// header rate of 48000.
std::vector<int16_t> tone(size_t n) { return kdxtest::Sine(n, 440.0, 22050.0, 9000.0); }

void writeKhxKixSeeds()
{
    // The length 1152 is repeated in both KhxHeader calls, so change all three together.
    const std::vector<int16_t> pcm = tone(1152);
    write("khx_fuzz", "two_frames",
          khxtest::MakeStream(khxtest::KhxHeader(22050, 1152), khxtest::Encode(pcm, khxtest::FinestAlloc)));
    // The allocation is 3 for indices 0 to 3 and 0 from 4 up, where the seed before uses
    // FinestAlloc.
    write("khx_fuzz", "coarse_no_end",
          khxtest::MakeStream(khxtest::KhxHeader(22050, 1152), khxtest::Encode(pcm, [](int sb) { return sb < 4 ? 3 : 0; }),
                              false));

    kdxtest::Header h;
    h.rate = 48000;
    const std::vector<int16_t> x = tone(64);
    const std::vector<uint8_t> kdx = kdxtest::MakeStream(h, &x).bytes;
    const std::string k(kdx.begin(), kdx.end());
    // The 48000 and 64 repeat the rate of h and the length of x, so they must follow any change to
    // the KDX stream.
    write("kix_fuzz", "one_phrase_one_track", bytesOf(kixtest::Stream({{k}}, {{48000, 1}}, {64})));
    write("kix_fuzz", "two_phrases_two_tracks",
          bytesOf(kixtest::Stream({{k, k}, {k, k}}, {{48000, 1}, {48000, 1}}, {64, 64}, 40)));

    write("kdxf_fuzz", "two_files", bytesOf(afs::build({afs::pattern(300, 1), k})));
    // The count form of the string constructor is needed to append one zero byte; adding the
    // literal "\0" would append nothing.
    write("kdxf_fuzz", "one_file_long", bytesOf(afs::build({afs::pattern(100, 2)}) + std::string(1, '\0')));
}

void writeMovieSeeds()
{
    const sfdw::Bytes header = sfdw::writeHeader(sfdw::sampleHeader(1000, 25000), sfdw::sampleStreams());
    sfdw::Header v1 = sfdw::sampleHeader(1000, 25000);
    v1.version = 1;
    // The header's first byte is dropped and replaced by the leading byte, 1 here and 0 for
    // version 1, so the seed is as long as the header.
    write("sfh_fuzz", "version2", cat({1}, std::vector<uint8_t>(header.begin() + 1, header.end())));
    const sfdw::Bytes h1 = sfdw::writeHeader(v1, sfdw::sampleStreams());
    write("sfh_fuzz", "version1", cat({0}, std::vector<uint8_t>(h1.begin() + 1, h1.end())));

    sfdw::Bytes movie = header;
    sfdw::append(movie, sfdw::writePackets(0xC0, sfdw::kdxHeader(2, 44100), 1000));
    // Stays empty when the tools are absent, and the block below is then skipped. The three seeds
    // made from movie are still written, but with the header and audio packets only, so a run
    // without the tools changes their content.
    mplextest::Encoded enc;
    if (mplextest::toolsPresent()) {
        enc = mplextest::encode(48, 32, 4);
    }
    if (!enc.m1v.empty()) {
        sfdw::append(movie, sfdw::writePackets(0xE0, enc.m1v, 1000));
        write("mpv_picatr_fuzz", "stream_ring_1", cat({0x08}, enc.m1v));
        write("mpv_picatr_fuzz", "stream_ring_300_recover", cat({0x06}, enc.m1v));
        // The slices of the first picture behind the target's own headers.
        for (size_t i = 0; i + 4 < enc.m1v.size(); i++) {
            // 00 00 01 01 is the start code of a picture's first slice. Comparing i + 4 with the
            // size, rather than i with size - 4, avoids unsigned wrap-around on a very short
            // stream.
            if (enc.m1v[i] == 0 && enc.m1v[i + 1] == 0 && enc.m1v[i + 2] == 1 && enc.m1v[i + 3] == 1) {
                // Copies from that slice to the end of the stream, so whatever follows the first
                // picture is included too.
                write("mpv_decfrm_fuzz", "intra_slices", cat({0x00}, std::vector<uint8_t>(enc.m1v.begin() + i, enc.m1v.end())));
                break;
            }
        }
        write("mps_dechd_fuzz", "mplex_stream", cat({0}, enc.mpg));
        write("sfd_probe_fuzz", "mplex_stream", enc.mpg);
        write("sfd_mps_fuzz", "mplex_stream", cat({0x02, 0x00}, enc.mpg));
    }
    write("sfd_probe_fuzz", "sfd_audio_video", movie);
    write("sfd_mps_fuzz", "sfd_small_slices", cat({0x00, 0x01}, movie));
    write("sfd_mps_fuzz", "sfd_concat_readpack", cat({0x15, 0x06}, movie));
    // Needs no encoder, so this target has a seed even without the tools. After the leading byte
    // come two hand-made slices: start code 00 00 01 01 with six bytes, then 00 00 01 02 with
    // three.
    std::vector<uint8_t> slice{0x01, 0, 0, 1, 1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 1, 2, 0xFF, 0x00, 0xAA};
    write("mpv_decfrm_fuzz", "slices_p", slice);
}

// Copies img.bytes bytes from the start of the word array, in the byte order of the machine that
// runs this.
std::vector<uint8_t> imageBytes(const ackw::Image& img)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(img.words.data());
    return std::vector<uint8_t>(p, p + img.bytes);
}

void writeEffectSeeds()
{
    // The package writer builds its lists in the kit heap.
    static std::vector<uint32_t> heapBlock(1 << 16);
    // The heap must be set up and made global before the writers below run. It and its block of
    // 65536 words, 262144 bytes, are static because the global heap setting outlasts this
    // function.
    _spkHeapSystemInit();
    static SpkHeap heap(heapBlock.data(), unsigned(heapBlock.size() * 4), 32);
    _spkHeapSetGlobal(&heap);
    const std::vector<uint8_t> effect = imageBytes(ackw::WriteABDA(ackw::SampleEffect()));
    const std::vector<uint8_t> package = imageBytes(ackw::WriteABRS(ackw::SamplePackage()));
    // The length of the effect, which is where the package starts, goes into the seed low byte
    // first: 0x0123 would become 0x23, 0x01. It has 16 bits, so the effect must stay below 65536
    // bytes.
    const uint16_t split = uint16_t(effect.size());
    write("ack_data_fuzz", "effect_and_package", cat({0, uint8_t(split), uint8_t(split >> 8)}, cat(effect, package)));
    write("ack_data_fuzz", "patch_words", {1, 0, 0x20, 0, 0xFF, 0xFF, 0, 0, 1, 0x40, 0, 5, 0, 0, 0});
    write("spk_chunk_fuzz", "effect_chunk", effect);
    write("spk_chunk_fuzz", "package_chunk", package);
    write("spk_chunk_fuzz", "framed_list", {1, 4, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0});
}

}  // namespace

// A failed write ends the program, so the groups after it are not written.
void writeDataSeeds()
{
    writeKpkSeeds();
    writeUtfSeeds();
    writeLlzSeeds();
    writeCueSheetSeeds();
    writeKhxKixSeeds();
    writeMovieSeeds();
    writeEffectSeeds();
}

}  // namespace fuzzseeds
