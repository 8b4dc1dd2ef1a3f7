// Bank items the gun games' tests and benchmarks write: small models (node
// trees of known node positions and flat colours), node motions of known
// lengths that leave every node at rest, and camera motions. Free of the
// test fixtures, so that the benchmark programs can write the same banks.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/kf_varn/kf_vector.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace ggtest {

// A model whose node 0 (at the origin) draws a flat quad of half side
// `half` in `colour`, with one child of node 0 per entry of `nodes` (node
// k + 1 at nodes[k]), so that node positions are known.
inline std::vector<uint8_t> nodeModel(const std::vector<KfVectorNNGL>& nodes, NNS_RGBA colour = {1, 0, 0, 1},
                                      float half = 0.5f)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodeList = {{-1, {0, 0, 0}, {0, 0, 0}, one}};
    for (const KfVectorNNGL& p : nodes)
        nodeList.push_back({0, {p.x, p.y, p.z}, {0, 0, 0}, one});
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodeList, 1, true, half, colour));
    return banktest::izChunk("HMDL", f.build());
}

// A node motion over [start, end] that leaves every node at rest.
inline std::vector<uint8_t> stillMotion(float start, float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{start, 0.0f}, {end, 0.0f}}}}, start, end);
}

// A camera motion over [0, end] at (x, y, z) looking at (tx, ty, tz).
inline std::vector<uint8_t> cameraMotion(float end, float x, float y, float z, float tx, float ty, float tz)
{
    return camtest::motionImage({end, x, x, y, z, tx, ty, tz});
}

}  // namespace ggtest
