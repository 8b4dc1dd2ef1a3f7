// Seeds of the texture, KDX, PCM container, text bank, CellSprite and
// system-stream targets.
#include <cstring>
#include <string>

#include "tests/fuzz_replay/fuzz_seeds.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/middleware/kdx_pcm_writer.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/spangle/cs_block_writer.h"
#include "tests/toolkit/mbun_writer.h"

namespace fuzzseeds {

namespace {

// Writes four single DDS files, then a chunk sequence that reuses two of them, and a table chunk.
void writeTextureSeeds()
{
    const textest::DdsFile rgba = textest::writeDds(textest::rgbaLayout(4, 4, 3));
    const textest::DdsFile dxt = textest::writeDds(textest::dxtLayout("DXT1", 8, 8, 2));
    textest::DdsLayout cube = textest::rgbaLayout(2, 2, 1);
    cube.caps2 = textest::DDS_CAPS2_CUBE;
    // Depth, the extra flag bit and the caps2 value together turn the flat layout into a volume;
    // the |= keeps the flags that rgbaLayout has set.
    textest::DdsLayout volume = textest::rgbaLayout(2, 2, 1);
    volume.depth = 2;
    volume.flags |= 0x800000;
    volume.caps2 = textest::DDS_CAPS2_VOLUME;
    write("tex_fuzz", "dds_rgba_levels", rgba.bytes);
    write("tex_fuzz", "dds_dxt1", dxt.bytes);
    write("tex_fuzz", "dds_cube", textest::writeDds(cube).bytes);
    write("tex_fuzz", "dds_volume", textest::writeDds(volume).bytes);
    // The 2 is the number of DDS chunks appended below; the GBIX chunk is not counted. Adding
    // another texture means raising it.
    std::vector<uint8_t> data = textest::countChunk("DDM ", 2);
    textest::append(data, textest::chunk("GBIX", std::vector<uint8_t>(8, 0)));
    textest::append(data, textest::dsckChunk(rgba.bytes));
    textest::append(data, textest::dsckChunk(dxt.bytes));
    write("tex_fuzz", "texture_data", data);
    write("tex_fuzz", "table", textest::tableChunk({0, 1, 7}));
}

void writeKdxSeeds()
{
    kdxtest::Header mono;
    std::vector<int16_t> x = kdxtest::Sine(96, 1000.0, 44100.0, 12000.0);
    // The job seeds start with three bytes ahead of the KDX stream, while header_only is written
    // without them.
    std::vector<uint8_t> job{0x40, 0x80, 0x40};
    const kdxtest::Stream m = kdxtest::MakeStream(mono, &x);
    job.insert(job.end(), m.bytes.begin(), m.bytes.end());
    write("kdx_hdr_fuzz", "job_mono", job);

    kdxtest::Header v4;
    v4.version = 4;
    v4.nch = 2;
    v4.loops.push_back(kdxtest::LoopEntry{0, 0, 16, 0, 64, 0});
    v4.has_ainf = true;
    // MakeStream gets a pointer to the first channel, so this array needs as many vectors as nch
    // says, two here. The mono stream above passes the address of its single vector.
    std::vector<int16_t> st[2] = {kdxtest::Sine(64, 500.0, 44100.0, 9000.0), kdxtest::Sine(64, 700.0, 44100.0, 9000.0)};
    std::vector<uint8_t> loop{0x10, 0xFF, 0xF0};
    const kdxtest::Stream s = kdxtest::MakeStream(v4, st);
    loop.insert(loop.end(), s.bytes.begin(), s.bytes.end());
    write("kdx_hdr_fuzz", "job_stereo_loop_ainf", loop);
    write("kdx_hdr_fuzz", "header_only", kdxtest::WriteHeader(mono));
}

void writePcmSeeds()
{
    const pcmtest::Bytes mono = pcmtest::Pcm16(pcmtest::Tone(1, 32), false);
    // Big-endian samples, as AIFF and linear AU files store them; the mono data above is
    // little-endian for WAV.
    const pcmtest::Bytes stereoBe = pcmtest::Pcm16(pcmtest::Tone(2, 16), true);
    write("kdx_pcm_fuzz", "wav_mono16", pcmtest::Wav(pcmtest::WavOpt{}, mono));
    pcmtest::WavOpt eight;
    eight.bits = 8;
    eight.nch = 2;
    eight.list = false;
    // The 32 mono samples take 64 bytes. The first 32 are reused as 8-bit stereo, which makes 16
    // frames, so the tone must keep at least 16 samples for this range to stay inside the data.
    write("kdx_pcm_fuzz", "wav_stereo8", pcmtest::Wav(eight, pcmtest::Bytes(mono.begin(), mono.begin() + 32)));
    pcmtest::AiffOpt aiff;
    aiff.nch = 2;
    write("kdx_pcm_fuzz", "aiff_stereo16", pcmtest::Aiff(aiff, stereoBe));
    write("kdx_pcm_fuzz", "au_linear16", pcmtest::Au(3, 22050, 2, stereoBe));
    write("kdx_pcm_fuzz", "spsd_mono", pcmtest::Spsd(1, 1, 44100, mono));
}

void writeTextSeeds()
{
    write("ml_text_fuzz", "two_texts", mbuntest::writeBank({u"AB CD", u"line\none"}).bytes);
    // Covers characters outside ASCII and an empty text between two filled ones.
    write("ml_text_fuzz", "gap_wide", mbuntest::writeBank({u"\u3042\u3044", u"", u"x y z"}, 6).bytes);
}

void writeCellSpriteSeeds()
{
    cstest::Scene scene;
    cstest::Family f;
    cstest::Cast root;
    root.face = 0;
    // Casts and faces are linked by index: child 1 is leaf in f.casts, and faces 0 and 1 are plain
    // and text in f.faces. Reordering either list changes these links.
    root.child = 1;
    cstest::Cast leaf;
    leaf.face = 1;
    f.casts = {root, leaf};
    cstest::Face plain;
    plain.w = 16;
    plain.h = 8;
    plain.tex = 0;
    plain.crop = 0;
    plain.name = "plain";
    cstest::Face text;
    text.kind = 1;
    text.text = "ab";
    text.patterns = {{0, 1}, {1, 2}};
    f.faces = {plain, text};
    // push_back stores a copy, so the family has to be complete here; the same holds for the
    // motion and the bank below.
    scene.families.push_back(f);
    cstest::Bank bank;
    bank.end = 30;
    cstest::Motion motion;
    // The position keys run from 0 to 30, the bank's end, while the looping hide track has its
    // last key at 5 and so has time left to repeat.
    motion.tracks[cstest::T_POS_X].keys = {cstest::fkey(1, 0.0f, 0), cstest::fkey(2, 10.0f, 30, 0.5f, -0.5f)};
    motion.tracks[cstest::T_COLOR].keys = {cstest::ckey(0, 255, 0, 0, 255, 0), cstest::ckey(0, 0, 0, 255, 128, 20)};
    motion.tracks[cstest::T_HIDE].loop = true;
    motion.tracks[cstest::T_HIDE].keys = {cstest::ikey(0, 0, 0), cstest::ikey(0, 1, 5)};
    motion.tracks[cstest::T_PATTERN].keys = {cstest::ikey(0, 1, 10)};
    bank.motions.push_back(motion);
    scene.banks.push_back(bank);
    write("cs_block_fuzz", "scene", cstest::scenePayload(scene));
    // Two crops on one texture, covering its opposite quarters: 0 to 0.5 and 0.5 to 1 on both
    // axes.
    const std::vector<uint8_t> crops = cstest::cropBlock({{0, "tex", {{0, 0, 0, 0.5f, 0.5f}, {1, 0.5f, 0.5f, 1, 1}}}});
    // The seed leaves out the first 16 bytes of the block, so cropBlock must return at least that
    // many.
    write("cs_block_fuzz", "crops", std::vector<uint8_t>(crops.begin() + 16, crops.end()));
}

}  // namespace

// The groups write to different target folders. Within a target each seed needs its own name,
// because write replaces a file that already exists.
void writeMediaSeeds()
{
    writeTextureSeeds();
    writeKdxSeeds();
    writePcmSeeds();
    writeTextSeeds();
    writeCellSpriteSeeds();
}

}  // namespace fuzzseeds
