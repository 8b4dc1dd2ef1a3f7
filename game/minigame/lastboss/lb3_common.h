// Helpers of the last boss's third phase: its data banks, effect players by
// id, trunks drawn under the effect light scene, screen projection with
// render layer 5's camera, layer switches and a replaceable random source.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class CCsPlayer;
class HyCameraMotion;
class HyMotion;
class HyObject3D;

namespace lb3 {

enum : int32_t {
    BANK = 109,         // "lastboss03": models, motions, effects, camera motions
    SPRITE_BANK = 317,  // "ui_lastboss": sprite scenes and crops
    END_BANK = 105,     // "lastboss": the models of the won phase
    EFFECT_FIRST = 30000,
    EFFECT_LAST = 30039,
    EFFECT_SUCCESS = 33001,
    ROT_HALF = 32768,
};

HyObject3D* Model(int index);
// A motion (or camera motion) item of the bank; null when missing or of another kind.
HyMotion* Motion(int item);
HyCameraMotion* CameraMotion(int item);
CAvpVizovezo* Package(int packageItem, int resourceItem);
void PackageDelete(CAvpVizovezo** package);

// Effect players by id: a package player of the bank's items in a render
// layer turned by rotY (pending shaders built after it).
void Effect(int id, int bank, int packageItem, int resourceItem, int layer, int rotY);
bool Alive(int id);
void Kill(int id);
// Kills every live player of the phase's ids 30000 to 30039.
void KillPhaseEffects();

// Trunks: placed by a matrix and served; drawn under light scene 4.
KfMatrixNNGL Translation(const KfVectorNNGL& p);
void TrunkDraw(AckTrunk* trunk);
bool TrunkEnded(AckTrunk* trunk);

// Light scene and render layer switches (nothing without their managers).
void LightScene(int scene);
void Layer(int layer);

// The position of render layer 5's camera ((0, 0, 0) without one).
KfVectorNNGL CameraPos();
// A world point on the 1360 x 768 interface space, z the world z; the
// point is left (0, 0, z) without camera or screen.
KfVectorNNGL Project(const KfVectorNNGL& world);
// Render layer 5's camera holds a sphere of the radius at the point in its
// view (true without a camera: nothing leaves a view that does not exist).
bool InView(const KfVectorNNGL& centre, float radius);

// One frame of a looping sprite: NextFrameSkip(1.0), back to frame 0 at
// the end frame of its bank (-1 without a scene), evaluated.
void SpriteLoop(CCsPlayer* sprite);
// Draws a screen sprite at a point of the interface space (when visible).
void SpriteAt(CCsPlayer* sprite, float x, float y);

// KfRandomI, replaceable by tests (null restores it).
typedef int (*RandomFn)(int n);
void SetRandom(RandomFn fn);
int Random(int n);

KfVectorNNGL Add(const KfVectorNNGL& a, const KfVectorNNGL& b);
KfVectorNNGL Sub(const KfVectorNNGL& a, const KfVectorNNGL& b);
KfVectorNNGL Mul(const KfVectorNNGL& a, float k);
float Length(const KfVectorNNGL& a);

}  // namespace lb3
