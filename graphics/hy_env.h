// Render environments: render layers with a camera, a screen and the current
// draw state, whose draw calls are queued as entries with a snapshot of that
// state and rendered later through the scene kit's depth-sort manager.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/hy_attribute.h"
#include "graphics/hy_light.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "system/iz_base.h"

class HyEnv;
class HyCamera;
class HyScreen;
class HyMatrixStack;
class HyTexture;
class HyTextureUnit;
class HyTextureSurface;
class HyShadowMap;
class HyPBuffer;
class HyFBOFrameBuffer;
class SpkEnv;
class AckTrunk;
struct NNS_OBJECT;
struct __GLXcontextRec;

inline constexpr uint32_t HY_ENV_TAG = IzMakeTypeTag('H', 'E', 'N', 'V');
inline constexpr int HY_ENV_SHADOW_MAP_NUM = 4;
inline constexpr int HY_ENV_STAGE_TEXTURE_NUM = 6;
inline constexpr int HY_ENV_MATRIX_DEPTH = 64;
inline constexpr int HY_ENV_STACK_UNIT_SLOTS = 30;
inline constexpr uint32_t HY_ENV_LIGHT_MASK_ALL = 0x3FF;
inline constexpr float HY_ENV_DEFAULT_FAR = 1000000.0f;

// Entry kinds.
enum : uint32_t {
    HY_ENV_ENTRY_OBJECT = 1,
    HY_ENV_ENTRY_OBJECT_NEAR = 2,  // sorted by the near side of the bounding sphere
    HY_ENV_ENTRY_OBJECT_FAR = 3,   // sorted by the far side
    HY_ENV_ENTRY_PRIMITIVE = 4,
    HY_ENV_ENTRY_EFFECT = 5,
};

// User-uniform kinds; any other value is a plain vector.
enum : int32_t {
    HY_USER_UNIFORM_POINT = 1,
    HY_USER_UNIFORM_DIRECTION = 2,
    HY_USER_UNIFORM_MATRIX = 3,
    HY_USER_UNIFORM_MATRIX_INV_VIEW = 7,
};

struct HyUserUniform {
    int32_t kind;
    float v[4];
};
static_assert(sizeof(HyUserUniform) == 20);

struct HyEnvStackUnit {
    HyEnvStackUnit* next;
    int32_t count;
    void* saved[HY_ENV_STACK_UNIT_SLOTS];
};
static_assert(sizeof(HyEnvStackUnit) == 128);

class HySpkEnvEntry;
typedef int (*HySpkEnvDrawFunc)(HySpkEnvEntry* entry, HyEnv* env, unsigned char phase);

class HySpkEnvEntry : public SpkSpangleBase {
public:
    HySpkEnvEntry();
    ~HySpkEnvEntry() override;

    int AttachResource(SpkEssenceBase*) override { return 0; }
    // Distance from the camera's position to the world matrix's translation; 0 without a camera.
    float GetDistanceToCamera(SpkCamera* camera) override;
    using SpkSpangleBase::GetDistanceToCamera;
    float GetZDistanceToCamera(SpkCamera* camera) override;
    // Calls the draw function with the environment being rendered.
    void ServerDraw(unsigned char phase) override;

    float _getModelZDistanceToCamera(const KfMatrixNNGL* matrix) const;
    void _setDrawMatrix(const KfMatrixNNGL* view);

    KfMatrixNNGL* GetWorldMatrix() const { return matrices; }
    KfMatrixNNGL* GetDrawMatrix() const { return matrices + 1; }

    uint32_t controlFlags;
    uint32_t kind;
    int32_t priority;
    uint32_t sortClassA;
    uint32_t sortClassB;
    KfMatrixNNGL* matrices;  // world matrix, then draw matrix
    HySpkEnvDrawFunc drawFunc;
    void* data;
    HyAttribute* attribute;
    HyLightPack* lightPack;
    HyUserUniform* userUniform;
};

// The model object that an object entry's data draws (for its sort distance);
// the model drawing sets it, and without it the origin is used.
typedef const NNS_OBJECT* (*HyEnvModelObjectFunc)(const void* data);
void _hyEnvSetModelObjectFunc(HyEnvModelObjectFunc func);

class HyEnv : public IzBase {
public:
    explicit HyEnv(int maxEntries);
    ~HyEnv() override;
    HyEnv(const HyEnv&) = delete;
    HyEnv& operator=(const HyEnv&) = delete;

    // 0 with notification 87 and status bit 30 when the tables cannot be had.
    int Create(int maxEntries);
    int Destroy();

    HySpkEnvEntry* _getHySpkEntry(unsigned sortClassA, unsigned sortClassB, unsigned kind);
    HySpkEnvEntry* _getHySpkEntryObject();
    HySpkEnvEntry* _getHySpkEntryPrimitive();
    HySpkEnvEntry* _getHySpkEntryVuzurara();
    void _cleanupEntry();

    void _stackAttribute();
    void _stackLight();
    void _stackUserUniform();
    int PushAttribute();
    int PopAttribute();
    int PushLight();
    int PopLight();
    int _pushEnvStack(HyEnvStackUnit** stack, void* pointer);
    void* _popEnvStack(HyEnvStackUnit** stack);
    void _clearEnvStack(HyEnvStackUnit** stack);

    KfMatrixNNGL* PushMatrix();
    int PopMatrix();
    KfMatrixNNGL* GetCurrentMatrix();
    void SetCurrentMatrix(const KfMatrixNNGL* matrix);

    void SetTexture(HyTexture* texture) { m_texture = texture; }
    void SetTexture(HyTexture* texture, int index);
    void SetTextureUnit(HyTextureUnit* unit);
    void SetTextureSurface(HyTextureSurface* surface);
    int SetStageTexture(int type, HyTexture* texture, int index);
    int SetStageTextureUnit(int type, HyTextureUnit* unit);
    int SetStageTextureSurface(int type, HyTextureSurface* surface);
    int _setupTexture(HyTexture* texture);
    int _setupTextureUnit(HyTextureUnit* unit);

    int SetSpkCamera();
    void SetSpkDrawShadowMap(int on);
    void SetSpkMapShadowMap(unsigned count);
    void SetSpkDrawShadowPolygonOffset(float factor, float units);

    void SetForceDrawObjFaceCulling(uint64_t flags);
    uint64_t GetForceDrawObjFaceCulling() const;
    void SetClippingEnable(int on);
    int GetClippingEnable() const;
    void SetForceDrawObjShaderUserProfile(unsigned profile);
    unsigned GetForceDrawObjShaderUserProfile() const;
    void SetHideUserSampleredObject(uint64_t flags);
    uint64_t GetHideUserSampleredObject() const;

    // Renders into the current GL drawable; 1.
    int Render(int clearDepth, int clearColor, int clearStencil);
    // Into a shared pixel buffer, copied into the surfaces.
    int Render(HyTextureSurface* color, HyTextureSurface* depth, unsigned mode, unsigned ignored, int clearDepth,
               HyPBuffer* buffer, int clearStencil);
    // Into the private pixel buffer (flag 0) or the window copied (flag 1); 0
    // with notification 94 when the colour surface has no GL texture.
    int Render(HyTextureSurface* color, HyTextureSurface* depth, unsigned mode, unsigned ignored, int clearDepth,
               int windowCopy, int clearStencil);
    int Render(HyFBOFrameBuffer* fbo, int clearDepth, int clearColor, HyTextureSurface* color,
               HyTextureSurface* depth, int clearStencil);
    int RenderCubeMap(HyFBOFrameBuffer* fbo, const KfVectorNNGL* centre, HyCamera* camera, int clearDepth,
                      int clearColor, int clearStencil);
    int _setRenderTextureSurface(HyTextureSurface* color, HyTextureSurface* depth, int flag);
    int _makePbuffer(HyTextureSurface* color, HyTextureSurface* depth);
    // Drops the private pixel buffer target.
    void _dropRenderTexture();
    int _renderMain(int clearDepth, int colorMode, int clearStencil);
    // The empty-environment rule: an environment without entries renders
    // once and is then skipped until it gets entries; true when skipped.
    bool _skipEmpty();

    int _setupAttribute(HyAttribute* attribute);
    int _setupLight(HyLightPack* pack, uint32_t mask);
    int _setupUserUniform(HyUserUniform* table);
    void _forgetCurrentAttribute() { m_attributeMadeCurrent = nullptr; }
    void _forgetCurrentState();

    int ClearZBuffer(unsigned);

    // The camera's view matrix, or the unit matrix without a camera.
    const KfMatrixNNGL* _viewMatrix() const;

    HyAttribute* GetCurrentAttribute() { return m_attribute; }
    HyAttribute* GetBaseAttribute() { return &m_baseAttribute; }
    HyLightPack* GetCurrentLightPack() { return m_lightPack; }
    HyLightPack* GetBaseLightPack() { return &m_baseLightPack; }
    HyUserUniform* GetCurrentUserUniform() { return m_userUniform; }
    HyUserUniform* GetUserUniformTable() { return m_userUniformTable; }
    int GetUserUniformCount() const { return m_userUniformCount; }
    HyTexture* GetTexture() const { return m_texture; }
    HyTextureUnit* GetTextureUnit() const { return m_textureUnit; }
    HyTextureUnit* GetStageTexture(int type) const { return m_stage[type]; }
    int GetEntryCount() const { return m_entryCount; }
    int GetMaxEntries() const { return m_maxEntries; }
    HySpkEnvEntry* GetEntry(int i) { return &m_entries[i]; }
    SpkEnv* GetSpkEnv() const { return m_spkEnv; }
    HyShadowMap* GetShadowMap(int i) const { return m_shadowMap[i]; }
    HyEnvStackUnit* GetAttributeStack() const { return m_attributeStack; }
    HyEnvStackUnit* GetLightStack() const { return m_lightStack; }
    const KfMatrixNNGL* GetViewMatrix() const { return &m_viewMatrix; }
    HyPBuffer* GetPrivatePBuffer() const { return m_rtPBuffer; }
    HyEnv* GetNext() const { return m_next; }

    HyCamera* m_camera;
    HyScreen* m_screen;
    const float* m_projection;  // 16 floats replacing the camera's projection
    uint32_t m_drawControlIndex;
    uint32_t m_objectEntryKind;
    uint32_t m_drawnOnce;
    uint32_t m_rearm;
    // The clip distances of the last render (0 and 1,000,000 without a camera).
    float m_renderNear;
    float m_renderFar;

private:
    void _freeTables();
    // A copy of record in frame entry work, or null ("prim buffer full.").
    void* _copyToWork(const void* record, unsigned size);
    void _sendMatrixUniform(int slot, const KfMatrixNNGL* m);

    HyEnv* m_prev;
    HyEnv* m_next;
    HyTexture* m_texture;
    HyTextureUnit* m_textureUnit;
    HyTextureUnit* m_stage[HY_ENV_STAGE_TEXTURE_NUM];
    KfMatrixNNGL m_viewMatrix;
    HyAttribute m_baseAttribute;
    HyAttribute* m_attribute;
    int m_attributeShared;
    HyAttribute* m_attributeMadeCurrent;
    HyLightPack m_baseLightPack;
    HyLightPack* m_lightPack;
    int m_lightPackShared;
    HyLightPack* m_lightPackMadeCurrent;
    uint32_t m_lightMaskMadeCurrent;
    HyUserUniform* m_userUniformTable;
    HyUserUniform* m_userUniform;
    int m_userUniformShared;
    int m_userUniformCount;
    HyUserUniform* m_userUniformMadeCurrent;
    HyMatrixStack* m_matrixStack;
    HyEnvStackUnit* m_attributeStack;
    HyEnvStackUnit* m_lightStack;
    HySpkEnvEntry* m_entries;
    void* m_matrixBlock;
    KfMatrixNNGL* m_matrixTable;
    int m_maxEntries;
    int m_entryCount;
    HyTextureSurface* m_rtColor;
    HyTextureSurface* m_rtDepth;
    int m_rtFlag;
    HyPBuffer* m_rtPBuffer;
    SpkEnv* m_spkEnv;
    HyShadowMap* m_shadowMap[HY_ENV_SHADOW_MAP_NUM];
    uint64_t m_hiddenUserSampler;
    uint64_t m_forcedProfile;
    int m_clippingEnable;
    uint64_t m_forcedFaceCulling;
};

extern HyEnv* _hy_env_current;
extern HyEnv* _hy_env_top;
extern HyEnv* _hy_env_render;

int _hyEnvSystemOpenLibrary();
int _hyEnvSystemCloseLibrary();
void _hyEnvSystemCleanupAll();
int HyEnvSetDebugDrawTypeMask(unsigned mask);

void _hySpkSetSortManagerCurrentEnv(HyEnv* env);
void _hySpkSetSortManagerCurrentEnvParameter(HyAttribute* attribute, HyLightPack* pack, HyUserUniform* uniforms);
void _hySpkSetSortManagerCurrentSpkFlag(uint32_t flag);

// The effect drawing that _renderMain runs for effect entries, set by the
// effect glue; without it effect entries draw nothing.
typedef int (*HyEnvEffectDrawFunc)(HySpkEnvEntry* entry, HyEnv* env);
void _hyEnvSetEffectDrawFunc(HyEnvEffectDrawFunc func);
