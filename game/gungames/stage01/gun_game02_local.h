// Helpers shared by the stage show's source files.
#pragma once

#include "game/gungames/gun_fx.h"
#include "game/gungames/stage01/gun_game02.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace gun02 {

// An effect player of kind package: entries a and b of the bank, the
// layer, at pos, turned by rotY about y.
void Effect(int id, int bank, int entryA, int entryB, int layer, const KfVectorNNGL& pos, int rotY);
// The effect players of the id play.
bool Alive(int id);
// Kills the effect players of the id when one plays.
void KillFx(int id);
// A sound effect in a slot (-1: the first free one) at volume 1.0.
void Se(int id, int slot = -1);

// The world translation of a node of the model placed by the draw state;
// the placement itself without a model or node.
inline KfVectorNNGL NodePos(const HyObject3D* model, int node, const SDRAWSTATE& d)
{
    KfMatrixNNGL m;
    if (model != nullptr && model->GetNodeConverted(&m, &d.position, &d.rotation, &d.scale, node)) {
        KfVectorNNGL v = KfVectorPoint(m.m[12], m.m[13], m.m[14]);
        return v;
    }
    return d.position;
}

// First and last frame of a motion (0 without one).
float StartOf(const HyMotion* m);
float LastOf(const HyMotion* m);
// The motion a model plays now (null without model or motion).
HyMotion* MotionOf(const HyObject3D* model);
// The level's row of the level tables (row 0 outside 0..15).
int LevelRow(int level);

}  // namespace gun02
