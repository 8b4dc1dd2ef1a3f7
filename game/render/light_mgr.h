// The scene lights of the game: light set 0 (four lights that always sit in
// layer 5's slots 4 to 7) and light scenes 1 to 4 (four lights for slots 0
// to 3 and an ambient light each, one scene current in layer 5 at a time),
// their light motions, self-aiming extra types and timed fades, and two
// shader light uniforms handed to layer 5 every frame. Reached through
// pLightMgr, null while no manager exists.
#pragma once

#include <cstdint>

#include "graphics/hy_light.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyEnv;

enum : int {
    LIGHT_SET_COUNT = 5,    // set 0 and scenes 1 to 4
    LIGHT_SCENE_COUNT = 4,
    LIGHT_PER_SET = 4,
    LIGHT_SET0_SLOT = 4,    // first layer slot of light set 0
    LIGHT_EXTRA_TYPE_MAX = 14,
    LIGHT_OBJECT_COUNT = 24,
};

// One light of a set or scene.
struct LIGHT_SET {
    int32_t on;         // 1: put into the layer's light pack; 0: its slot is emptied
    int32_t extraType;  // 0 none, 1..14 applied every frame
    float extraColor[3];
    uint32_t extraPhase;  // a float for type 5, two 16-bit angles for type 6
    HyLight* light;
    HyLightMotion* motion;  // a data-bank object; not owned
    float motionFrame;
    float motionSpeed;
};

class CLightMgr : public MlTask {
public:
    // One timed fade of a colour (and, for parallel lights, a direction).
    struct LIGHT_INTER {
        LIGHT_INTER() = default;
        KfColorNNGL target;
        KfColorNNGL start;
        float elapsed;
        float duration;  // 0: never evaluated
        int32_t active;
        KfVectorNNGL targetVector;
        KfVectorNNGL startVector;
    };

    struct LIGHT_SCENE {
        HyLight* ambient;
        LIGHT_INTER ambientInter;
        LIGHT_SET lights[LIGHT_PER_SET];
        LIGHT_INTER lightInters[LIGHT_PER_SET];
    };

    explicit CLightMgr(MlTask* parent);
    // FinishLight, then clears pLightMgr.
    ~CLightMgr() override;

    // The frame update: motions, extra types, fades and the uniform hand-over.
    void Main() override;
    void Draw() override {}

    // Every light off and detached, the scene ambients white, layer 5 holding
    // scene 1's ambient and no lights; 0 without layer 5.
    int InitLight();
    // Makes light scene 1..4 current in layer 5; other numbers are recorded
    // without touching a light. Nothing when the scene is already current.
    void SetLightScene(int scene);
    // Puts scene 1..4 and light set 0 into another layer (<0: the current one).
    void SetGameLightToEnv(int scene, int layer);
    int SetParallelLight(int set, int idx, float r, float g, float b, KfVectorNNGL* dir, unsigned clearExtra,
                         float frames, int fromSet, int fromIdx);
    int SetPointLight(int set, int idx, float r, float g, float b, KfVectorNNGL* pos, float rangeNear,
                      float rangeFar, unsigned, float);
    int SetLightOff(int set, int idx);
    // Index -1 or an entry that is not a light motion detaches the motion.
    int SetLightMotion(int set, int idx, int bank, int index, int extraType, float);
    int SetLightExtraType(int set, int idx, int type, float r, float g, float b, float);
    int SetGlobalAmbient(int scene, float r, float g, float b, float frames);
    int GetGlobalAmbient(int scene, float* r, float* g, float* b);
    int GetParallelLight(int set, int idx, float* r, float* g, float* b, KfVectorNNGL* v);
    HyLight* GetpLight(int set, int idx);
    void SetLightUniform1(float x, float y, float z, float frames);
    void SetLightUniform2(float x, float y, float z, float w, float frames);
    // Colour of a running fade at its current point; 0 when not running.
    int LightInterGet(LIGHT_INTER* f, KfColorNNGL* out);
    // Releases the light objects and empties layers 0 to 13.
    int FinishLight();
    // Aims, turns or colours the four lights of one set by their extra types.
    void ExecLightExtraType(HyEnv* env, LIGHT_SET* lights, int count, int set);

    LIGHT_SET lightSet0[LIGHT_PER_SET];
    LIGHT_INTER lightSet0Inters[LIGHT_PER_SET];
    LIGHT_SCENE scene[LIGHT_SCENE_COUNT];
    float uniform1[4];
    float uniform2[4];
    float uniform2W;
    LIGHT_INTER uniform1Inter;
    LIGHT_INTER uniform2Inter;
    int32_t currentScene;

private:
    LIGHT_SET* _light(int set, int idx);
    LIGHT_INTER* _inter(int set, int idx);
    // Scene lights 0..3 and ambient of `number` into the pack of env.
    void _applyScene(HyEnv* env, int number);
    void _placeShadow(LIGHT_SET* l, int work);
};

typedef CLightMgr::LIGHT_SCENE LIGHT_SCENE;

extern CLightMgr* pLightMgr;

CLightMgr* new_LightMgr(MlTask* parent);
// InitLight on pLightMgr; 0 without it.
int LightMgr_InitLight();
// Empties the eight light slots of a layer (<0: the current one; >24:
// nothing); the ambient stays. Only while the manager exists.
void LightMgr_ResetEnvLight(int layer);
