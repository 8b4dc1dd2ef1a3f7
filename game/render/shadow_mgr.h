// The game's two shadow maps: shadow work n renders depth from a light's
// point of view into layer n + 2 (camera n + 2) and hands that texture, a
// texture matrix and three parameters to layer 5's shadow map n. A work is
// placed from a light or follows the main camera (camera 5). Reached
// through pShadowMgr, null while no manager exists.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyEnv;

enum : int {
    SHADOW_WORK_NUM = 2,
    SHADOW_TEXTURE_SIZE = 1024,
    SHADOW_MAIN_CAMERA = 5,
};
inline constexpr uint32_t SHADOW_CAST_UNIT = 0x20000u;  // one enabled work in the shadow bits
inline constexpr uint32_t SHADOW_CAST_MASK = 0x1E0000u;  // bits 17 to 20 of the control word

struct ShadowWork {
    ShadowWork() = default;
    int32_t enabled;
    int32_t kind;  // 1: placed by SetShadowParam; 0: follows the main camera
    KfMatrixNNGL lightView;
    KfMatrixNNGL lightProjection;
    KfMatrixNNGL textureMatrix;  // main camera's view space to shadow-map texture space
    uint32_t textureName;
    float param[3];
    KfVectorNNGL direction;  // kind 0 only
    float zFar;
    float zNear;
};

struct ShadowParam {
    int32_t kind;
    KfVectorNNGL position;
    KfVectorNNGL direction;  // unit vector the light shines along
    int32_t fovy;            // full cone angle, 16-bit turns
    float zNear;
    float zFar;
    float param[3];
};

class CShadowMgr : public MlTask {
public:
    explicit CShadowMgr(MlTask* parent);
    // Frees the textures of layers 2 and 3, resets both works, clears pShadowMgr.
    ~CShadowMgr() override;

    // Runs during a pause too.
    void Main() override;

    int Enable(int n);
    int Disable(int n);
    // Places work n's camera (camera n + 2); 0 without it or camera 5.
    int SetShadowParam(int n, ShadowParam* p);

    int32_t allOff;
    int32_t texturesMade;
    int32_t enabledCount;
    uint32_t castBits;
    ShadowWork work[SHADOW_WORK_NUM];

private:
    void _recount();
    void _resetWork(int n);
};

extern CShadowMgr* pShadowMgr;
extern float g_shadowOffset;

CShadowMgr* new_ShadowMgr(MlTask* parent);
// Writes the number of enabled works into bits 17 to 20 of env's draw
// attribute once a work has been enabled; 1.
int ShadowMgr_SetShadowCast(HyEnv* env);
