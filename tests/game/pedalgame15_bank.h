// Banks 126 and 58 of the spider game as the tests write them: quads of half
// side 1.5 lying flat on the floor at objects 0 to 192 of bank 126 (the
// golden spider's frames yellow, the splats 5 to 7 green, the rest red) and
// bank 58's first object, blue, or no object at all.
#pragma once

#include <cstdint>
#include <vector>

#include "game/pedalgames/spider03/spider.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace spider15bank {

// A quad of half side 1.5 lying on the floor (turned a quarter about x).
inline std::vector<uint8_t> floorQuad(NNS_RGBA colour)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0x4000, 0, 0}, one}}, 1, true, 1.5f, colour));
    return banktest::izChunk("HMDL", f.build());
}

inline std::vector<uint8_t> bank126()
{
    bankbuild::BankBuilder b;
    for (int o = 0; o <= 192; o++) {
        NNS_RGBA c = {1, 0, 0, 1};
        if (o >= 5 && o <= 7)
            c = {0, 1, 0, 1};
        for (int g : g_Spider_ModelGoldenTbl)
            if (g == o)
                c = {1, 1, 0, 1};
        b.raw(o, floorQuad(c));
    }
    return b.build();
}

inline std::vector<uint8_t> bank58(bool withObject)
{
    bankbuild::BankBuilder b;
    if (withObject)
        b.raw(0, floorQuad({0, 0, 1, 1}));
    else
        b.raw(0, banktest::rawChunk("DUMY"));
    return b.build();
}

}  // namespace spider15bank
