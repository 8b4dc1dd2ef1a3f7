// The sample effect "storm": effect data ("ABDA") and its resource package
// ("ABRS", two small textures drawn here) in one chunk archive, as kept under
// fs/effect/. Sparks rise from below, a flickering bolt strikes, a flash
// fades over the screen and a lens flare drifts across. Also a builder of
// parameter blocks whose references the effect's offset list relocates.
// Needs a kit heap (the effect writer's list builder allocates from it).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "system/iz_chunk.h"
#include "system/iz_chunk_array.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/momentum/acm_lens_flare.h"
#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"
#include "utility/vuzurara/momentum/acm_thunder.h"
#include "utility/vuzurara/momentum/acm_translate.h"

namespace acmsample {

// The archive's place under the source tree, and its two chunks (list 0).
inline constexpr const char* kSamplePath = "fs/effect/sample_storm.izca";
inline constexpr unsigned kDataIndex = 0;
inline constexpr unsigned kPackageIndex = 1;
// The trunk's life in frames: it ends in the frame this many frames after its start.
inline constexpr float kSampleLife = 240;

template <class R>
void Put(std::vector<uint32_t>& w, const R& r)
{
    const size_t at = w.size();
    w.resize(at + (sizeof(R) + 3) / 4);
    std::memcpy(&w[at], &r, sizeof(R));
}

// A parameter block; reference words hold byte offsets from the block's start
// and are listed so that the effect writer makes them relocatable.
struct Param {
    std::vector<uint32_t> words;
    std::vector<uint32_t> refs;  // byte offsets of reference words

    uint32_t Here() const { return uint32_t(4 * words.size()); }
    void RefAt(uint32_t word, uint32_t target)
    {
        words[word] = target;
        refs.push_back(4 * word);
    }
    // Appends an entry (an unused word, then a reference) leading to the record and aims word at it.
    template <class R>
    void Entry(uint32_t word, const R& record)
    {
        RefAt(word, Here());
        words.push_back(0);
        words.push_back(0);
        RefAt(uint32_t(words.size() - 1), Here());
        Put(words, record);
    }
    // Appends a list (count, table of entries, entries, records) and aims word at it.
    template <class R>
    void List(uint32_t word, const std::vector<R>& records)
    {
        RefAt(word, Here());
        words.push_back(uint32_t(records.size()));
        words.push_back(0);
        RefAt(uint32_t(words.size() - 1), Here());
        const uint32_t table = uint32_t(words.size());
        words.resize(words.size() + records.size());
        for (size_t i = 0; i < records.size(); i++) {
            RefAt(table + uint32_t(i), Here());
            words.push_back(0);
            words.push_back(0);
            RefAt(uint32_t(words.size() - 1), Here());
            Put(words, records[i]);
        }
    }
    ackw::Mom Mom(uint32_t id, float start = 0, float end = -1) const
    {
        ackw::Mom m;
        m.momentumId = id;
        m.start = start;
        m.end = end;
        m.param = words;
        m.paramRefs = refs;
        return m;
    }
};

// A square A8R8G8B8 DDS image whose texel (x, y) is texel(x, y), as package words.
template <class F>
std::vector<uint32_t> DrawDds(unsigned size, F texel)
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(size, size, 1));
    for (unsigned y = 0; y < size; y++)
        for (unsigned x = 0; x < size; x++)
            textest::putWord(file.bytes, 128 + 4 * (y * size + x), texel(x, y));
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> words(file.bytes.size() / 4);
    std::memcpy(words.data(), file.bytes.data(), file.bytes.size());
    return words;
}

inline uint32_t Argb(float a, float r, float g, float b)
{
    auto c = [](float v) { return uint32_t(std::lround((v < 0 ? 0 : (v > 1 ? 1 : v)) * 255.0f)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A soft white glow fading to transparent at its rim.
inline std::vector<uint32_t> GlowTexture()
{
    return DrawDds(16, [](unsigned x, unsigned y) {
        const float dx = (float(x) + 0.5f - 8) / 8, dy = (float(y) + 0.5f - 8) / 8;
        const float fall = 1 - std::sqrt(dx * dx + dy * dy);
        return Argb(fall * fall, 1, 1, 0.9f);
    });
}

// Across u a hot white core with blue edges, the same along v.
inline std::vector<uint32_t> BoltTexture()
{
    return DrawDds(16, [](unsigned x, unsigned) {
        const float d = std::fabs((float(x) + 0.5f - 8) / 8);
        return Argb(1 - d * d, 1 - d, 1 - 0.6f * d, 1);
    });
}

inline ackw::Leaf PrimitiveLeaf(int32_t texture, const std::vector<ackw::Mom>& moms)
{
    ackw::Leaf leaf;
    leaf.resourceKind = 8;
    leaf.drawType = SPK_PRIM_BLEND_ADD;
    leaf.flags = 0x100;  // translucent: drawn in the sort manager's translucent pass
    leaf.translucency = 8;
    leaf.lists[0] = {texture};
    ackw::MomList list;
    list.moms = moms;
    leaf.momLists = {list};
    return leaf;
}

inline ackw::Leaf Sparks()
{
    _acmParticleParam p{};
    p.emitShape = 0;
    p.origin[1] = -2.5f;
    p.radius = 0.4f;
    p.width = {0.5f, 0.9f};
    p.height = {0.5f, 0.9f};
    p.keepAspect = 1;
    p.blendMode = SPK_PRIM_BLEND_ADD;
    p.maxParticles = 48;
    p.interval = 2;
    p.emitCount = 2;
    p.angle = {0, 360};
    p.velocityX = {-0.03f, 0.03f};
    p.velocityY = {0.04f, 0.09f};
    p.speed = {1, 1};
    p.accelY = {-0.0008f, -0.0004f};
    p.deathMode = 0;
    p.life = 60;
    p.frameTime = 1;
    p.columns = p.rows = 1;
    Param b;
    Put(b.words, p);
    const _acmParticleColorKey keys[] = {{0, 1, 0.8f, 0.4f, 1}, {60, 1, 0.3f, 0.1f, 0}};
    b.List(offsetof(_acmParticleParam, colorKeys) / 4, std::vector<_acmParticleColorKey>(keys, keys + 2));
    return PrimitiveLeaf(0, {b.Mom(_acmParticleBillboardEx::GetId())});
}

inline _acmThunderStyle BoltStyle(float jitter, float r, float g, float b, float a, float tolerance)
{
    _acmThunderStyle s{};
    s.jitter[0] = s.jitter[1] = jitter;
    s.red = r, s.green = g, s.blue = b, s.alpha = a;
    s.redTolerance = s.greenTolerance = s.alphaTolerance = tolerance;
    return s;
}

inline _acmThunderKey BoltKey(float time, float x, float y, float jitter)
{
    _acmThunderKey k{};
    k.time = time;
    k.x = x, k.y = y;
    k.jitterX = k.jitterY = jitter;
    return k;
}

inline ackw::Leaf Bolt()
{
    _acmThunderParam head{};
    head.segments = 24;
    head.groups = 3;
    head.repeat = 1;
    head.blend = SPK_PRIM_BLEND_ADD;
    Param b;
    Put(b.words, head);
    b.Entry(6, _acmThunderWidth{0.14f, 0.05f});
    b.Entry(7, BoltStyle(0, 0.8f, 0.9f, 1, 1, 0.1f));
    b.Entry(8, BoltStyle(0.22f, 0.6f, 0.7f, 1, 0.9f, 0.1f));
    b.Entry(9, BoltStyle(0, 0.4f, 0.5f, 1, 0.5f, 0));
    b.Entry(10, _acmThunderRefresh{8, 3});
    b.Entry(11, _acmThunderRamp{3, 6});
    b.List(12, std::vector<_acmThunderKey>{BoltKey(0, -2.5f, 3.5f, 0.3f), BoltKey(0.45f, 0.4f, 0.9f, 0.8f),
                                           BoltKey(1, -0.4f, -2.6f, 0.4f)});
    return PrimitiveLeaf(1, {b.Mom(_acmThunder::GetId(), 20, 200)});
}

inline ackw::Leaf Flash()
{
    _acmTexScreenParam head{};
    head.mode = 2;
    head.blend = SPK_PRIM_BLEND_ADD;
    head.u1 = head.v1 = 1;
    Param b;
    Put(b.words, head);
    const float xy[4][2] = {{0, 0}, {0, 480}, {640, 0}, {640, 480}};
    for (unsigned k = 0; k < 4; k++) {
        _acmTexScreenCorner c{};
        c.start[0] = c.end[0] = xy[k][0];
        c.start[1] = c.end[1] = xy[k][1];
        const float from[4] = {170, 200, 220, 255}, to[4] = {0, 200, 220, 255};
        std::copy(from, from + 4, c.startColor);
        std::copy(to, to + 4, c.endColor);
        c.colorEnd = 30;
        b.List(14 + k, std::vector<_acmTexScreenCorner>{c});
    }
    return PrimitiveLeaf(0, {b.Mom(_acmTexScreen::GetId(), 20, 60)});
}

inline _acmLensFlareElement FlareElement(float start, float size, float r, float g, float b)
{
    _acmLensFlareElement e{};
    e.start = start;
    e.moveTime = -1;
    e.sizeP1 = 0, e.sizeAtP1 = size, e.sizeP2 = 2, e.sizeAtP2 = size * 0.6f;
    e.opacityNear = 0.3f, e.opacityBelowNear = 0.9f;
    e.opacityMiddle = 1.2f, e.opacityAtMiddle = 0.5f;
    e.opacityFar = 2.5f, e.opacityBeyondFar = 0;
    e.red[0] = r * 0.8f, e.red[1] = r;
    e.green[0] = g * 0.8f, e.green[1] = g;
    e.blue[0] = b * 0.8f, e.blue[1] = b;
    return e;
}

inline ackw::Leaf Flare()
{
    _acmTranslateSinParam drift{};
    drift.period = 240;
    drift.bounds[0][0] = -3.2f, drift.bounds[0][1] = 3.2f;
    drift.bounds[1][0] = 2.4f, drift.bounds[1][1] = 1.6f;
    Param move;
    Put(move.words, drift);
    _acmLensFlareParam head{};
    head.flashReach = 1.2f;
    head.flashOpacity = 0.3f;
    head.camDistance1 = 5, head.camSize1 = 1, head.camDistance2 = 30, head.camSize2 = 0.6f;
    Param b;
    Put(b.words, head);
    b.List(9, std::vector<_acmLensFlareElement>{
                  FlareElement(0, 1.2f, 1, 0.9f, 0.6f), FlareElement(0.6f, 0.4f, 0.5f, 0.8f, 1),
                  FlareElement(1.3f, 0.7f, 1, 0.5f, 0.8f), FlareElement(1.8f, 0.3f, 0.6f, 1, 0.6f)});
    return PrimitiveLeaf(0, {move.Mom(6), b.Mom(_acmLensFlare::GetId())});
}

inline ackw::Effect SampleEffect()
{
    ackw::Branch branch;
    branch.flags = 0x1;  // made with the trunk
    branch.leaves = {Sparks(), Bolt(), Flash(), Flare()};
    ackw::Trunk trunk;
    trunk.life = kSampleLife;
    trunk.branches = {branch};
    ackw::Effect effect;
    effect.trunks = {trunk};
    return effect;
}

inline ackw::Package SamplePackage()
{
    ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(2)};
    pkg.resources[0].magic = "DDS ";
    pkg.resources[0].payload = GlowTexture();
    pkg.resources[1].magic = "DDS ";
    pkg.resources[1].payload = BoltTexture();
    return pkg;
}

// The archive's bytes: list 0 holds the effect data, then the package.
inline std::vector<uint8_t> SampleArchive()
{
    ackw::Image data = ackw::WriteABDA(SampleEffect());
    ackw::Image package = ackw::WriteABRS(SamplePackage());
    IzChunkArray builder;
    builder.AttachChunk(reinterpret_cast<IzChunk*>(data.words.data()), 0);
    builder.AttachChunk(reinterpret_cast<IzChunk*>(package.words.data()), 0);
    std::vector<uint32_t> out(builder.GetSize() / 4 + 1);
    builder.AttachOutAdr(out.data());
    builder.Out();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out.data());
    return std::vector<uint8_t>(bytes, bytes + builder.GetSize());
}

}  // namespace acmsample
