// Spangles, the kit's scene objects: a world matrix, two colours and the sort
// and primitive settings that the sort manager and the primitive drawing read,
// behind 33 virtual operations whose defaults do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/nn/hy_spk_math.h"

class SpkEssenceBase;
class SpkEssenceTextureBase;
class SpkCamera;

// How CtrlMaterialColor and CtrlGeneralColor combine a colour with the stored one.
enum SPK_COLOR_BLEND_MODE : int32_t {
    SPK_COLOR_BLEND_MUL = 0,
    SPK_COLOR_BLEND_ADD = 1,
    SPK_COLOR_BLEND_SUB = 2,
    SPK_COLOR_BLEND_SET = 3,
};

// Sort-flag bits: how the sort manager's two draw passes treat a spangle.
enum : uint8_t {
    SPK_SORT_PASS_BY_TRANSLUCENT = 0x01,
    SPK_SORT_BOTH_PASSES = 0x02,
    SPK_SORT_NOT_TRANSLUCENT = 0x04,
    SPK_SORT_NOT_OPAQUE = 0x08,
    SPK_SORT_NEVER = 0x10,
};

// Primitive-flag bits read by the sort manager, the primitive drawing and the model object.
enum : uint32_t {
    SPK_PRIM_MATERIAL_COLOR = 0x02,
    SPK_PRIM_NO_ALPHA_WRITE = 0x04,
    SPK_PRIM_TRANSLUCENT = 0x08,
    SPK_PRIM_NO_DEPTH_WRITE = 0x10,
    SPK_PRIM_ONE_PASS = 0x20,
    SPK_PRIM_NO_DEPTH_TEST = 0x40,
    SPK_PRIM_NO_LEAF_POLYGON = 0x20000,
    SPK_PRIM_NO_WORLD_MATRIX = 0x40000,
    SPK_PRIM_MOTION_LINK = 0x2000000,
};

class SpkSpangleBase : public SpkBase {
public:
    SpkSpangleBase();
    ~SpkSpangleBase() override;
    SpkSpangleBase(const SpkSpangleBase&) = delete;
    SpkSpangleBase& operator=(const SpkSpangleBase&) = delete;

    // Binds the essence the spangle draws with.
    virtual int AttachResource(SpkEssenceBase* essence) = 0;
    virtual float GetDistanceToCamera(SpkCamera* camera);
    // Squared distance from the world matrix's translation to the point.
    virtual float GetDistanceToCamera(SpVector* point);
    // The sort manager orders by this value.
    virtual float GetZDistanceToCamera(SpkCamera* camera);
    virtual int GetNodeMatrix(SpMatrix* out, unsigned node);
    virtual int GetNodeConverted(SpMatrix* out, const SpMatrix* in, int node);
    virtual int GetNodeMatrix(SpMatrix* out, char* name);
    virtual int GetNodeConverted(SpMatrix* out, const SpMatrix* in, char* name);
    virtual int GetCalculateMotionMoved(SpMatrix* out, unsigned node, float frame);
    virtual void ServerPreExec();
    virtual void ServerExec();
    // Called by the sort manager with draw call 1 (opaque) and/or 2 (translucent).
    virtual void ServerDraw(unsigned char call);
    virtual void ServerPostExec();
    virtual void SetUV(unsigned slot, float u, float v);
    virtual void SetUV(unsigned slot, float u0, float v0, float u1, float v1);
    // 1 when texture offsets were in use and are now cleared; 0 otherwise.
    virtual int ClearUV();
    virtual void AddUV(unsigned slot, float du, float dv);
    virtual void AddUV(unsigned slot, float du0, float dv0, float du1, float dv1);
    virtual void SetMotionFrame(float frame);
    virtual void SetMotionFrame(unsigned index, float frame);
    virtual float GetMotionFrame(unsigned index);
    virtual void SetCellSpriteActionNo(unsigned action);
    virtual SpkEssenceTextureBase* GetTexture();
    virtual void SetTextureSurfaceNumber(unsigned surface);
    virtual int GetTextureSurfaceNumber();
    virtual float GetMotionLinkFrame();
    virtual float GetMotionLinkRate();
    virtual void SetMotionLinkFrame(float frame, float rate);
    virtual float GetCellSpriteMotionMaxFrame();
    virtual int InitMultiDrawObject(int count, SpMatrix* matrices);
    virtual void DirectDrawInitial(SpMatrix* matrix);

    // Mode 0 multiplies, 1 adds, 2 subtracts, 3 sets; other modes change nothing.
    void CtrlMaterialColor(SPK_COLOR_BLEND_MODE mode, const SpColorReal* c);
    void CtrlGeneralColor(SPK_COLOR_BLEND_MODE mode, const SpColorReal* c);
    // Called by the effect engine's branches; a spangle keeps no children.
    void Attach(SpkSpangleBase* child);
    void Detach(SpkSpangleBase* child);

    SpMatrix worldMatrix;
    SpColorReal materialColor;
    SpColorReal generalColor;
    uint32_t blendMode;
    int32_t sortBias;
    uint8_t sortFlags;
    uint32_t primitiveFlags;
};

// The base of the model-library object: motion frames, motion link and texture surface.
class SpkSpangleObject : public SpkSpangleBase {
public:
    static constexpr unsigned kMotionFrames = 3;

    SpkSpangleObject();
    ~SpkSpangleObject() override;

    int AttachResource(SpkEssenceBase* essence) override;
    void ServerDraw(unsigned char call) override;
    void SetMotionFrame(float frame) override;
    // An index past the three frames changes nothing.
    void SetMotionFrame(unsigned index, float frame) override;
    // 0 for an index past the three frames.
    float GetMotionFrame(unsigned index) override;
    void SetTextureSurfaceNumber(unsigned surface) override;
    int GetTextureSurfaceNumber() override;
    float GetMotionLinkFrame() override;
    float GetMotionLinkRate() override;
    void SetMotionLinkFrame(float frame, float rate) override;
    void DirectDrawInitial(SpMatrix* matrix) override;

    uint32_t objectWords[3];
    float motionFrames[kMotionFrames];
    float motionLinkFrame;
    float motionLinkRate;
    uint32_t objectWord;
    int32_t textureSurfaceNumber;
};

// Field offsets of the 32-bit layout that the sort manager and the effect engine read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkSpangleBase, worldMatrix) == 16 && offsetof(SpkSpangleBase, materialColor) == 80 &&
              offsetof(SpkSpangleBase, generalColor) == 96 && offsetof(SpkSpangleBase, blendMode) == 112 &&
              offsetof(SpkSpangleBase, sortFlags) == 120 && offsetof(SpkSpangleBase, primitiveFlags) == 124 &&
              sizeof(SpkSpangleBase) == 128);
static_assert(offsetof(SpkSpangleObject, motionFrames) == 140 &&
              offsetof(SpkSpangleObject, textureSurfaceNumber) == 164 && sizeof(SpkSpangleObject) == 168);
#pragma GCC diagnostic pop
