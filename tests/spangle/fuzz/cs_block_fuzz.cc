// libFuzzer target of the CellSprite block readers: the input is the payload
// of a "SCNE" and of a "TEXC" block; what loads is played for a few frames.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "spangle/cellsprite/cs_player.h"

namespace {

std::vector<uint8_t> block(const char* tag, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> b(16 + size);
    memcpy(b.data(), "DBLK", 4);
    memcpy(b.data() + 4, tag, 4);
    const int32_t version = 1, n = int32_t(size);
    memcpy(b.data() + 8, &version, 4);
    memcpy(b.data() + 12, &n, 4);
    if (size > 0) {
        memcpy(b.data() + 16, data, size);
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000) {
        return 0;
    }
    std::vector<uint8_t> s = block("SCNE", data, size);
    std::vector<uint8_t> c = block("TEXC", data, size);
    CellSprite::CScene scene(s.data(), unsigned(s.size()));
    CellSprite::CTexCrops crops(c.data(), unsigned(c.size()));
    CellSprite::CSpritePlayer player;
    player.SetTexCrops(&crops);
    player.SetScene(&scene);
    player.InitializeScene();
    player.SetLoop(true);
    for (int i = 0; i < 4; i++) {
        player.NextFrame(7.5f);
        player.CalcScene(i == 2);
    }
    return 0;
}
