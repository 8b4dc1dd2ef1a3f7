// Helpers shared by the apple-tree game's source files.
#pragma once

#include "game/gungames/apple04/gun_game05.h"
#include "game/hud/ui_star.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"

namespace gun05 {

const Gun5Calls& Calls();
// An effect player: package entries a and b of the bank, layer 5, half a
// turn about y, at pos.
void Effect(int id, int bank, int entryA, int entryB, const KfVectorNNGL& pos);
// Kills the effect players of the id when one is alive.
void KillFx(int id);
// A sound effect in the first free slot.
void Se(int id, float volume);

// The translation of a node of the model placed at pos / rot / scale; the
// placement itself without a model or node.
inline KfVectorNNGL NodePos(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                            const KfVectorNNGL& scale)
{
    KfMatrixNNGL m;
    if (model != nullptr && model->GetNodeConverted(&m, &pos, &rot, &scale, node))
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    return pos;
}

}  // namespace gun05
