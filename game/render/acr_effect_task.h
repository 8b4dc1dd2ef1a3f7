// Effect tasks: tasks that run one effect-engine trunk each and end when it
// ends or their life time runs out. CAcrStandard plays its trunk at the
// origin over the scene (layer 14); CAcrCoordinate plays it bound to the
// character it follows in the main scene (layer 5). The stage boss derives
// its effect tasks from both. CVodozuviMatrixCalculator reads a branch's
// matrix out of a running trunk so that an object can follow it.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class HyEnv;
class HyMotion;
class HyObject3D;
class SpkCordinateObject;
struct NNS_MOTION;
struct NNS_OBJECT;
struct SpMatrix;

enum : int32_t {
    ACR_TASK_LAYER_STANDARD = 14,  // effects over the scene
    ACR_TASK_LAYER_COORDINATE = 5,  // the main scene
    ACR_TASK_LIGHT_SCENE = 4,
    // Node whose offset the character effects take out of the placement.
    ACR_TASK_ROOT_NODE = 1,
    // Follow mode that removes the root node's height as well.
    ACR_FOLLOW_WITH_HEIGHT = 1,
};

// Life time the boss's effect tasks give themselves, in frames.
inline constexpr float ACR_TASK_BOSS_LIFE = 300.0f;

// What the effect tasks ask of the boss manager: BossMgr_EndAllEffects,
// replaceable by a test (a test's null entry answers 0, no boss manager).
struct AcrTaskLinks {
    // Nonzero when the boss manager exists and its flag that ends every boss
    // effect is set.
    int (*bossEndAllEffects)();
};
// The installed links, and the real set they hold unless a test installed
// its own.
const AcrTaskLinks& AcrTaskLinksGet();
const AcrTaskLinks& AcrTaskLinksReal();
// Installs a set (copied); null puts back the boss manager's own.
void AcrTaskLinks_Install(const AcrTaskLinks* links);

// Makes render layer n current (and its scene-kit environment the kit's)
// with a unit current matrix in both; the layer, or null when there is no
// such layer.
HyEnv* AcrSetLayerUnit(int n);
// Selects the effects' light scene 4 when the light manager exists.
void AcrSelectEffectLight();
// Copies a placement into the trunk's placement matrix.
void AcrSetTrunkMatrix(AckTrunk* trunk, const NNS_MTX44* m);
// The model-library object of a 3-D object's model and the model-library
// motion of a motion; null without them.
NNS_OBJECT* AcrNnObject(const HyObject3D* object);
NNS_MOTION* AcrNnMotion(const HyMotion* motion);
// Gives a coordinate object a character's node matrices, the model-library
// object of its model and, with a motion, that motion at frame (counted from
// the motion's start frame).
void AcrFeedCoordinate(SpkCordinateObject* coordinate, KfMatrixNNGL* nodeMatrices, const HyObject3D* model,
                       HyMotion* motion, float frame);

class CAcrBase : public MlTask {
public:
    // Fields cleared: no life, timer 0, shown. The derived constructors set them.
    explicit CAcrBase(MlTask* parent);
    ~CAcrBase() override = default;

    void Main() override = 0;
    void MainOut() override {}
    void Draw() override = 0;
    void Post() override = 0;
    // Unless paused: Kill when the boss manager ends all boss effects; else,
    // with a life, the timer advances by the frame-time scale and the task
    // is killed once it reaches the life.
    void PostOut() override;

    int32_t hasLife;
    float life;
    float timer;
    int32_t hidden;
};

class CAcrStandard : public CAcrBase {
public:
    explicit CAcrStandard(MlTask* parent);
    ~CAcrStandard() override;

    // Unless paused: the trunk steps at the origin of layer 14; a trunk that
    // ended (or none) kills the task.
    void Main() override;
    // Nothing when hidden or when layer 14 has no camera and screen.
    void Draw() override;
    void Post() override;
    // Deletes the trunk, then marks the task killed.
    void Kill() override;

    AckTrunk* trunk;  // owned
};

// What an effect bound to a character reads of it each frame.
struct SAcrCharacter {
    KfMatrixNNGL* nodeMatrices;  // the character's node matrices, or null
    HyMotion* motion;            // its current motion, or null
    float motionFrame;
    KfVectorNNGL position;
    KfRotationNNGL rotation;  // 16-bit turn angles
};

// A character that effects can follow other than an enemy: a task that also
// derives this answers for itself.
class CAcrCharacter {
public:
    virtual ~CAcrCharacter() = default;
    // 1 with out filled; 0 when there is nothing to follow.
    virtual int GetAcrCharacter(SAcrCharacter* out) = 0;
};

// Reads the character a task is: an enemy (its motion union's node matrices,
// main motion and frame, position and rotation) or a CAcrCharacter. 0 for
// any other task or null.
int AcrReadCharacter(MlTask* task, SAcrCharacter* out);

class CAcrCoordinate : public CAcrBase {
public:
    // Fields cleared, unit offset matrix, follow mode 0; the parent is the
    // character followed.
    explicit CAcrCoordinate(MlTask* parent);
    // Deletes the trunk and the coordinate object.
    ~CAcrCoordinate() override;

    void Main() override {}
    // Unless paused: places the trunk (the fixed matrix, or the character's
    // place through the coordinate object), steps it, and kills the task once
    // it ended.
    void MainOut() override;
    // Nothing when hidden; hands the colour override to the trunk.
    void Draw() override;
    void Post() override;
    void Kill() override;

    // The placement of a character effect: unit, moved to the character's
    // position, turned by its rotation (x, y, z), moved by minus the root
    // node's offset (its height kept unless the follow mode asks), then the
    // offset matrix.
    void CharacterPlacement(const SAcrCharacter& chara, const KfMatrixNNGL& rootNode, KfMatrixNNGL* out) const;

    int32_t colourOverride;
    float overrideValues[4];  // w0, w1, w2, w3
    AckTrunk* trunk;          // owned
    SpMatrix* fixedMatrix;    // used without a coordinate object; null: unit
    KfMatrixNNGL offsetMatrix;
    int32_t followMode;
    SpkCordinateObject* coordinate;  // owned, or null
    HyObject3D* followedObject;      // the character's 3-D object, or null
};

class CVodozuviMatrixCalculator {
public:
    // No trunk, node 0, unit matrices.
    CVodozuviMatrixCalculator();

    // While the trunk runs: the top matrix of the branch with the node's data
    // id into out and the last matrix, 1. Otherwise (ended, no trunk, or no
    // such branch yet) the last matrix into out, 0.
    int GetMatrix(KfMatrixNNGL* out);

    int32_t ownerWord;
    AckTrunk* trunk;  // the owner's
    int32_t node;
    KfMatrixNNGL baseMatrix;  // copied into the trunk by the owner before each step
    KfMatrixNNGL lastMatrix;
};
