// Debug colours of the drawer.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nndrawdivcolor.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

// Sets the current GL colour from small tables or from a pseudo-random key, so debug views can
// tell counts, materials, meshsets and strips apart. Table lookups clamp their index before they
// reach _nnPutColor. The key-based functions fold their arguments into one 32-bit key for
// nnSetDivColorRandom, which reseeds the C library's rand and so restarts the sequence for other
// users of it. The wireframe colour is kept here between nnSetWireColor and nnPutWireColor.
static const float nnsColorNTexture[8][3] = {
    {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1},
};

static const float nnsColorNWeight[5][3] = {
    {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0},
};

static float nnsWireColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Opaque colour: alpha written explicitly, as some GL implementations keep
// the previous alpha after a three-component colour call.
static void _nnPutColor(const float* rgb)
{
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

static const uint32_t NND_DIVCOLOR_SEED = 986956175u;
// Division by 2 to the 31st brings rand into 0 to 1 where RAND_MAX is 2147483647; a smaller
// RAND_MAX gives darker colours.
static const float NND_DIVCOLOR_SCALE = 1.0f / 2147483648.0f;

void nnPutColorNTexture(uint32_t count)
{
    _nnPutColor(nnsColorNTexture[count < 7 ? count : 7]);
}

static void _nnPutWeightColor(int count)
{
    // The count comes from model data, so both ends are clamped: -1 takes entry 0 and 6 takes
    // entry 4.
    if (count < 0)
        count = 0;
    if (count > 4)
        count = 4;
    _nnPutColor(nnsColorNWeight[count]);
}

void nnPutColorNWeight(const NNS_VTXLISTPTR* vtxlist)
{
    if (vtxlist == nullptr || vtxlist->vtxlist == nullptr)
        return;
    if (vtxlist->type & NNE_VTXLISTTYPE_GL) {
        const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(vtxlist->vtxlist);
        int count = 0;
        // The loop does not stop at a match: of several matrix-index arrays the last one's size
        // decides, and with none the count stays 0.
        for (int i = 0; i < list->array_count && list->arrays != nullptr; ++i) {
            if (list->arrays[i].type == NNE_VTXTYPE_MTXIDX)
                count = list->arrays[i].size;
        }
        _nnPutWeightColor(count);
        return;
    }
    if ((vtxlist->type & NNE_VTXLISTTYPE_COMMON_MASK) == 0)
        return;
    const NNS_VTXLIST_COMMON_DESC* list =
        static_cast<const NNS_VTXLIST_COMMON_DESC*>(vtxlist->vtxlist);
    // Bits of the first channel's type select the count: 0x403 & 0x3E00 is 0x400, which gives 2. A
    // pattern not listed leaves the current colour as it was.
    switch (list->channel[0].type & 0x3E00) {
    case 0:
        _nnPutWeightColor(0);
        break;
    case 0x200:
        _nnPutWeightColor(1);
        break;
    case 0x400:
        _nnPutWeightColor(2);
        break;
    case 0x800:
        _nnPutWeightColor(3);
        break;
    case 0x1000:
        _nnPutWeightColor(4);
        break;
    default:
        break;
    }
}

void nnSetDivColorRandom(int32_t key)
{
    std::srand(static_cast<uint32_t>(key) * NND_DIVCOLOR_SEED);
    const float r = static_cast<float>(std::rand()) * NND_DIVCOLOR_SCALE;
    const float g = static_cast<float>(std::rand()) * NND_DIVCOLOR_SCALE;
    const float b = static_cast<float>(std::rand()) * NND_DIVCOLOR_SCALE;
    const float rgb[3] = {r, g, b};
    _nnPutColor(rgb);
}

void nnPutColorMaterial(int32_t material_index)
{
    nnSetDivColorRandom(material_index);
}

void nnPutColorMeshset(int32_t a, int32_t b)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined. Pairs can share a key:
    // (0, 7) and (1, 0) both give 7.
    nnSetDivColorRandom(static_cast<int32_t>(static_cast<uint32_t>(a) * 7u + static_cast<uint32_t>(b)));
}

void nnPutColorStrip(int32_t prim, int32_t meshset, int32_t subobj)
{
    // Prim 1, meshset 2, subobj 3 gives 10007 + 14 + 3 = 10024.
    const uint32_t key = static_cast<uint32_t>(prim) * 10007u + static_cast<uint32_t>(meshset) * 7u +
                         static_cast<uint32_t>(subobj);
    nnSetDivColorRandom(static_cast<int32_t>(key));
}

void nnSetDivColorRandomA(int32_t n, const uint32_t* values)
{
    uint32_t s = 0;
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    for (int32_t i = 0; i < n && values != nullptr; ++i) {
        // s carries over from value to value, so their order matters too. The colour parts are
        // joined by xor, which keeps them within the bits rand can return, where a sum could leave
        // the 0 to 1 range.
        s ^= values[i] * NND_DIVCOLOR_SEED;
        std::srand(s);
        const uint32_t r1 = static_cast<uint32_t>(std::rand());
        const uint32_t r2 = static_cast<uint32_t>(std::rand());
        const uint32_t r3 = static_cast<uint32_t>(std::rand());
        s ^= r1 ^ (r2 << 10) ^ (r3 << 20);
        r ^= static_cast<uint32_t>(std::rand());
        g ^= static_cast<uint32_t>(std::rand());
        b ^= static_cast<uint32_t>(std::rand());
    }
    const float rgb[3] = {static_cast<float>(r) * NND_DIVCOLOR_SCALE, static_cast<float>(g) * NND_DIVCOLOR_SCALE,
                          static_cast<float>(b) * NND_DIVCOLOR_SCALE};
    _nnPutColor(rgb);
}

void nnSetDivColor(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

void nnPutDisableTexturesGL()
{
    for (GLenum unit = 1; unit <= 3; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void nnSetWireColor(float r, float g, float b, float a)
{
    nnsWireColor[0] = r;
    nnsWireColor[1] = g;
    nnsWireColor[2] = b;
    nnsWireColor[3] = a;
}

void nnPutWireColor()
{
    glColor4fv(nnsWireColor);
}
