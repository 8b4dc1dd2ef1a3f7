// The 25 numbered render layers every game task draws into. Each layer is a
// render environment with its own camera and screen, optionally rendered
// into a colour and/or depth texture through one shared off-screen buffer.
// Layer 5, the main 3-D scene, renders into the game-screen textures and is
// then pasted opaque over the whole screen, so every later layer (post
// effects, glare, effects, interface) draws over it.
#pragma once

#include <cstdint>

class HyEnv;
class HyPBuffer;
class HyTextureSurface;

enum : int {
    ENV_LAYER_NUM = 25,
    ENV_LAYER_SCENE_TEXTURE = 0,  // its colour texture is also scene-kit buffer 10
    ENV_LAYER_SHADOW_0 = 2,
    ENV_LAYER_SHADOW_1 = 3,
    ENV_LAYER_MAIN = 5,
    ENV_LAYER_UI_EVENT = 23,  // event-script 2-D drawing, moved by EnvMgr_SetUIEnvOffset
    ENV_LAYER_SPARE = 24,     // never rendered: it gets no camera
};

// Scene-kit buffer under which layer 0's colour texture list is registered.
inline constexpr int ENV_SCENE_TEXTURE_BUFFER = 10;
inline constexpr unsigned ENV_SCENE_TEXTURE_BUFFER_VALUE = 2;

// Texture formats of the render textures.
inline constexpr unsigned ENV_FORMAT_COLOR = 0xf5000000u;         // RGBA, linear, clamped
inline constexpr unsigned ENV_FORMAT_DEPTH = 0xf7000000u;         // depth, nearest (layer 5)
inline constexpr unsigned ENV_FORMAT_DEPTH_COMPARE = 0xf8000000u;  // depth with comparison (shadow maps)

// Maximum draw entries per frame of layer n (0..24).
int EnvMgrLayerCapacity(int n);

class CEnvMgr {
public:
    CEnvMgr();
    ~CEnvMgr();
    CEnvMgr(const CEnvMgr&) = delete;
    CEnvMgr& operator=(const CEnvMgr&) = delete;

    // Makes layer n the current environment (and its scene-kit environment
    // the kit's current one) and returns it; null, changing nothing, for a
    // number outside 0..24 or an absent layer.
    HyEnv* SetEnv(int n);
    // Layer n without changing the current one; null when absent.
    HyEnv* GetEnv(int n) const;
    // 1 when layer n exists with a camera and a screen.
    int IsEnableRender(int n) const;
    // Copies layer n's camera into its scene-kit environment; all layers for n < 0.
    void SetSpkCamera(int n);
    // Renders layer n; all layers in order for n < 0.
    void RenderEnv(int n);
    // Replaces layer n's render textures: a depth texture with comparison for
    // the shadow-map layers 2 and 3, a colour texture for the others (layer
    // 0's also registered as scene-kit buffer 10). Layer 5 is left alone.
    // 1 (also when the texture could not be made); 0 for a bad number.
    int SetRenderTex(int n, unsigned width, unsigned height, unsigned);
    // Frees layer n's render textures (not layer 5's); 1, or 0 for a bad number.
    int ClearRenderTex(int n);
    // Sizes the game screen (layer 5's rectangle and its colour and depth
    // textures) by the screen size and the render width; returns the depth texture.
    HyTextureSurface* InitGameScreenMag();

    int32_t m_nCurrentEnv;
    HyEnv* m_pEnv[ENV_LAYER_NUM];
    HyTextureSurface* m_pColorTex[ENV_LAYER_NUM];
    HyTextureSurface* m_pDepthTex[ENV_LAYER_NUM];

private:
    void _renderOne(int n);
    void _pasteMainScene();
    void _freeTextures(int n);
};

extern CEnvMgr* g_EnvMgr;
// The shared off-screen buffer of every render-texture layer.
extern HyPBuffer* g_pEnvPBuffer;

// Creates the owner once (a second call keeps the first) and lends the mode
// controller its layers, game-screen sizing and interface offset.
void EnvMgrInit();
// Destroys the owner and takes back what EnvMgrInit lent.
void EnvMgrExit();

// Plain forms over g_EnvMgr; without the owner they do nothing and return 0.
int EnvMgr_ClearRenderTex(int n);
HyTextureSurface* EnvMgr_InitGameScreenMag();
// Moves layer 23's display rectangle to its screen rectangle offset by
// (x, y); calls do not add up. 0 without a screen on layer 23.
int EnvMgr_SetUIEnvOffset(float x, float y);
