// Parts shared by the effect benchmarks: a one-surface texture essence (a
// 4 x 4 white GL texture when drawing with GL, no GL name otherwise), the
// primitive spangle with its GL calls left out, and a module record written
// from a parameter struct.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"

namespace benchfx {

// Whether the textures made next get a GL texture (a context is current).
inline bool drawWithGl = false;

struct BenchTexture : SpkEssenceTextureBase {
    ~BenchTexture() override
    {
        if (texList) {
            if (drawWithGl && texList->entries)
                glDeleteTextures(1, &texList->entries[0].texname);
            texList->entries = nullptr;
        }
    }
    unsigned GetMatchingId() override { return SpkMakeId('B', 'T', 'E', 'X'); }
    int AttachChunkData(SpChunk*) override
    {
        if (!_SetUpTextureList(1))
            return 0;
        if (drawWithGl) {
            static const uint32_t white[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
            glGenTextures(1, &texList->entries[0].texname);
            glBindTexture(GL_TEXTURE_2D, texList->entries[0].texname);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        return 1;
    }
};
inline SpkEssenceBase* MakeBenchTexture(SpChunk*) { return new BenchTexture; }
inline unsigned BenchTextureId() { return SpkMakeId('B', 'T', 'E', 'X'); }

// The primitive spangle with the GL calls left out: queued entries are taken
// off the queue and dropped when the leaf draws it.
struct QueueOnlyPrimitive : SpkNNSpanglePrimitive {
    void DrawLeafPolygon() override {}
    void DrawTexture3DPolygon(_spkPrimEntryTex3D*) override {}
    void DrawTextureParticle(_spkPrimEntryParticle*) override {}
};
inline SpkSpangleBase* MakeQueueOnly() { return new QueueOnlyPrimitive; }
inline SpkSpangleBase* MakeDrawing() { return new SpkNNSpanglePrimitive; }
inline unsigned Kind8() { return 8; }

// A module record whose parameter block is the struct's bytes.
template <class R>
ackw::Mom Record(uint32_t id, const R& r)
{
    ackw::Mom m;
    m.momentumId = id;
    m.param.resize((sizeof(R) + 3) / 4);
    std::memcpy(m.param.data(), &r, sizeof(R));
    return m;
}

}  // namespace benchfx
