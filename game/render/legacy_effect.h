// The older effect-task family: CEffectTask and CMatrixEffectTask run one
// trunk that follows a matrix, a CObject3D or a coordinate source;
// CEffectPlayer runs one CEffectElement that can follow a character's nodes
// and fade out; CObject3D is a drawable 3-D object with a motion and a
// material motion that such tasks can follow. The game itself creates none
// of them; they are complete for whoever holds one.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class HyModel;
class HyMotion;
class HyObject3D;
class SpkCordinateObject;
struct NNS_MOTION;
struct NNS_OBJECT;

enum : int32_t {
    LEGACY_EFFECT_LAYER = 5,
    LEGACY_EFFECT_LIGHT_SCENE = 4,
    LEGACY_EFFECT_BLEND_GROUP = 128,
    LEGACY_EFFECT_DEFAULT_GROUP = 127,
    OBJECT3D_WORDS = 6,
};

// Frames over which a fading element goes from full colour to none.
inline constexpr float EFFECT_ELEMENT_FADE_FRAMES = 60.0f;

// Something an effect can follow by its matrix.
class CMatrixVehicle {
public:
    virtual KfMatrixNNGL* VehicleGetMatrix() = 0;
    virtual ~CMatrixVehicle() = default;
};

// Something an effect can follow by its matrix and its node matrices.
class CCoordinateSource {
public:
    virtual KfMatrixNNGL* GetMatrix() = 0;
    virtual KfMatrixNNGL* GetNodeMatrices() = 0;
    virtual ~CCoordinateSource() = default;
};

class CObject3D {
public:
    // No object, model or material motion; words -1; not drawn; unit
    // matrix; speeds 1.
    CObject3D();
    CObject3D(const CObject3D&) = delete;
    CObject3D& operator=(const CObject3D&) = delete;

    virtual KfMatrixNNGL* VehicleGetMatrix();
    // The object's model-library object and motion; null without them.
    virtual NNS_OBJECT* VehicleGetObject();
    virtual NNS_MOTION* VehicleGetMotion();
    // The object's motion frame; 0 without object.
    virtual float VehicleGetFrame();
    // Clear.
    virtual ~CObject3D();
    // Advances the motion frame, held at the motion's end, and the material
    // frame, wrapped by its motion's end.
    virtual void Main();
    // With an object and the draw flag: the material motion at its frame,
    // then the object queued in layer 5 at the matrix.
    virtual void Draw();
    // Releases the object and the model, forgets the material motion, sets
    // the six words to -1; -1.
    virtual int Clear();

    HyObject3D* object;       // owned
    HyMotion* materialMotion;
    HyModel* model;           // owned
    int32_t words[OBJECT3D_WORDS];
    int32_t drawFlag;
    KfMatrixNNGL matrix;
    float motionSpeed;
    float materialFrame;
    float materialSpeed;
};

// The effect record inside an effect task.
class CEffect {
public:
    // Nothing held; layer 5; time scale 1.
    CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;
    virtual ~CEffect();

    // Forgets the matrix source and the followed object, deletes the trunk
    // and the coordinate object.
    void End();

    AckTrunk* trunk;  // owned
    int32_t word;
    int32_t layer;
    float timeScale;
    SpkCordinateObject* coordinate;  // owned
    CMatrixVehicle* matrixSource;
    CObject3D* followed;
    CCoordinateSource* coordinateSource;
};

class CEffectTask : public MlTask {
public:
    explicit CEffectTask(MlTask* parent);
    // Ends the effect.
    ~CEffectTask() override;

    // Unless paused: a trunk that ended (or none) kills the task; otherwise
    // it is placed by what it follows and steps by time scale x frame-time scale.
    void MainOut() override;
    void Draw() override;
    void Post() override;
    // Ends the effect, then marks the task killed.
    void Kill() override;

    CEffect effect;
};

class CMatrixEffectTask : public CEffectTask, public CMatrixVehicle {
public:
    // Unit matrix.
    explicit CMatrixEffectTask(MlTask* parent);
    ~CMatrixEffectTask() override = default;

    KfMatrixNNGL* VehicleGetMatrix() override { return &matrix; }

    KfMatrixNNGL matrix;
};

// What a character shows to an element that follows its nodes.
struct SEffectNodeRecord {
    KfMatrixNNGL* nodeMatrices;
    HyMotion* motion;  // or null
    float motionFrame;
};

// A character an element can follow: its nodes and its world matrix.
class CEffectCharacter {
public:
    virtual SEffectNodeRecord* GetNodeRecord() = 0;
    virtual KfMatrixNNGL* GetWorldMatrix() = 0;
    virtual ~CEffectCharacter() = default;
};

class CEffectElement {
public:
    // Inactive, not alive, nothing held, unit matrix, no fade.
    CEffectElement();
    CEffectElement(const CEffectElement&) = delete;
    CEffectElement& operator=(const CEffectElement&) = delete;
    ~CEffectElement();

    // One step of the effect: bound to the character's nodes when following
    // them, placed at the given matrix (or the last one), faded while fading;
    // Exit once the trunk ended. Nothing without a trunk or while inactive.
    void Execute(KfMatrixNNGL* matrix);
    // Deletes the trunk and the coordinate object; no longer alive.
    void Exit();

    int32_t words[3];
    int32_t active;
    int32_t draw;
    int32_t lightFlag;
    int32_t detached;
    int32_t followNodes;
    CEffectCharacter* character;
    SpkCordinateObject* coordinate;  // owned
    HyObject3D* modelObject;
    int32_t alive;
    AckTrunk* trunk;  // owned
    KfMatrixNNGL matrix;
    int32_t moreWords[2];
    int32_t fade;
    float fadeTimer;
    int32_t blendFlag;
};

class CEffectPlayer : public MlTask {
public:
    // The parent is the character followed when the element follows nodes
    // (then it must be a CEffectCharacter to be followed).
    explicit CEffectPlayer(MlTask* parent);
    ~CEffectPlayer() override;

    void Main() override {}
    // Unless paused: one Execute (at the parent's world matrix when
    // following nodes); a dead element kills the task, a live and active one
    // takes its post-frame step.
    void MainOut() override;
    // Queued in layer 5 with light scene 4; with the blend flag under draw
    // group 128, the group put back to 127 afterwards.
    void Draw() override;
    void Kill() override;

    CEffectElement element;
};
