/*
 * Supplies the neutral state and do-nothing defaults that concrete spangles override, plus the
 * colour arithmetic they share. Queries for which the base has no data answer with fixed values,
 * so a caller can go through the base pointer without knowing the type behind it. The object class
 * on top adds plain storage for motion frames, motion link and surface number, and still draws
 * nothing itself.
 */
#include "spangle/kernel/hy_spk_spangle.h"

namespace {

// Alpha is combined like the other channels and nothing is clamped: adding 0.5 to 0.75 stores
// 1.25, and subtracting can go below zero. Each channel is handled on its own, so c may point at
// dst itself.
void _ctrlColor(SpColorReal* dst, SPK_COLOR_BLEND_MODE mode, const SpColorReal* c)
{
    switch (mode) {
    case SPK_COLOR_BLEND_MUL:
        dst->r *= c->r;
        dst->g *= c->g;
        dst->b *= c->b;
        dst->a *= c->a;
        break;
    case SPK_COLOR_BLEND_ADD:
        dst->r += c->r;
        dst->g += c->g;
        dst->b += c->b;
        dst->a += c->a;
        break;
    case SPK_COLOR_BLEND_SUB:
        dst->r -= c->r;
        dst->g -= c->g;
        dst->b -= c->b;
        dst->a -= c->a;
        break;
    case SPK_COLOR_BLEND_SET:
        *dst = *c;
        break;
    default:
        break;
    }
}

// Backs the four node queries: out is overwritten with the unit matrix and 0 returned, whatever
// node or input matrix was passed.
int _unitNodeMatrix(SpMatrix* out)
{
    SpkMatrixUnit(out);
    return 0;
}

}  // namespace

SpkSpangleBase::SpkSpangleBase() : blendMode(3), sortBias(0), sortFlags(SPK_SORT_PASS_BY_TRANSLUCENT), primitiveFlags(0)
{
    SetTag("SPSB");
    SpkMatrixUnit(&worldMatrix);
    // With every channel at zero, a multiply leaves the colour at zero; a set or add has to come
    // first.
    materialColor.r = materialColor.g = materialColor.b = materialColor.a = 0.0f;
    generalColor = materialColor;
}

SpkSpangleBase::~SpkSpangleBase() = default;

float SpkSpangleBase::GetDistanceToCamera(SpkCamera*) { return -1.0f; }

// No square root is taken: a translation of (3, 4, 0) against the origin gives 25, so compare with
// squared ranges.
float SpkSpangleBase::GetDistanceToCamera(SpVector* point)
{
    const float dx = worldMatrix.m[12] - point->x;
    const float dy = worldMatrix.m[13] - point->y;
    const float dz = worldMatrix.m[14] - point->z;
    return dx * dx + dy * dy + dz * dz;
}

float SpkSpangleBase::GetZDistanceToCamera(SpkCamera*) { return -1.0f; }
int SpkSpangleBase::GetNodeMatrix(SpMatrix* out, unsigned) { return _unitNodeMatrix(out); }
int SpkSpangleBase::GetNodeConverted(SpMatrix* out, const SpMatrix*, int) { return _unitNodeMatrix(out); }
int SpkSpangleBase::GetNodeMatrix(SpMatrix* out, char*) { return _unitNodeMatrix(out); }
int SpkSpangleBase::GetNodeConverted(SpMatrix* out, const SpMatrix*, char*) { return _unitNodeMatrix(out); }
// Unlike the node queries above, this returns 1 and leaves the output matrix unwritten, so its
// contents are whatever the caller had there.
int SpkSpangleBase::GetCalculateMotionMoved(SpMatrix*, unsigned, float) { return 1; }
void SpkSpangleBase::ServerPreExec() {}
void SpkSpangleBase::ServerExec() {}
void SpkSpangleBase::ServerDraw(unsigned char) {}
void SpkSpangleBase::ServerPostExec() {}
void SpkSpangleBase::SetUV(unsigned, float, float) {}
void SpkSpangleBase::SetUV(unsigned, float, float, float, float) {}
int SpkSpangleBase::ClearUV() { return 0; }
void SpkSpangleBase::AddUV(unsigned, float, float) {}
void SpkSpangleBase::AddUV(unsigned, float, float, float, float) {}
void SpkSpangleBase::SetMotionFrame(float) {}
void SpkSpangleBase::SetMotionFrame(unsigned, float) {}
float SpkSpangleBase::GetMotionFrame(unsigned) { return 0.0f; }
void SpkSpangleBase::SetCellSpriteActionNo(unsigned) {}
SpkEssenceTextureBase* SpkSpangleBase::GetTexture() { return nullptr; }
void SpkSpangleBase::SetTextureSurfaceNumber(unsigned) {}
int SpkSpangleBase::GetTextureSurfaceNumber() { return -1; }
float SpkSpangleBase::GetMotionLinkFrame() { return 0.0f; }
float SpkSpangleBase::GetMotionLinkRate() { return 0.0f; }
void SpkSpangleBase::SetMotionLinkFrame(float, float) {}
float SpkSpangleBase::GetCellSpriteMotionMaxFrame() { return 0.0f; }
int SpkSpangleBase::InitMultiDrawObject(int, SpMatrix*) { return 0; }
void SpkSpangleBase::DirectDrawInitial(SpMatrix*) {}

// c must be non-null for the four known modes. The primitive spangle packs this colour into its
// leaf vertices on each leaf draw, so a change shows at the next one.
void SpkSpangleBase::CtrlMaterialColor(SPK_COLOR_BLEND_MODE mode, const SpColorReal* c)
{
    _ctrlColor(&materialColor, mode, c);
}

void SpkSpangleBase::CtrlGeneralColor(SPK_COLOR_BLEND_MODE mode, const SpColorReal* c)
{
    _ctrlColor(&generalColor, mode, c);
}

void SpkSpangleBase::Attach(SpkSpangleBase*) {}
void SpkSpangleBase::Detach(SpkSpangleBase*) {}

SpkSpangleObject::SpkSpangleObject()
    : objectWords{0, 0, 0}, motionFrames{0.0f, 0.0f, 0.0f}, motionLinkFrame(0.0f), motionLinkRate(0.0f),
      objectWord(0), textureSurfaceNumber(-1)
{
    SetTag("SBPM");
}

SpkSpangleObject::~SpkSpangleObject() = default;

int SpkSpangleObject::AttachResource(SpkEssenceBase*) { return 0; }
void SpkSpangleObject::ServerDraw(unsigned char) {}
void SpkSpangleObject::SetMotionFrame(float frame) { motionFrames[0] = frame; }

void SpkSpangleObject::SetMotionFrame(unsigned index, float frame)
{
    // motionLinkFrame follows the array, so an index of 3 would otherwise overwrite it.
    if (index < kMotionFrames)
        motionFrames[index] = frame;
}

float SpkSpangleObject::GetMotionFrame(unsigned index) { return index < kMotionFrames ? motionFrames[index] : 0.0f; }
// The value is kept as signed: 0xFFFFFFFF reads back as -1, the same as a surface never set.
void SpkSpangleObject::SetTextureSurfaceNumber(unsigned surface) { textureSurfaceNumber = int32_t(surface); }
int SpkSpangleObject::GetTextureSurfaceNumber() { return textureSurfaceNumber; }
float SpkSpangleObject::GetMotionLinkFrame() { return motionLinkFrame; }
float SpkSpangleObject::GetMotionLinkRate() { return motionLinkRate; }

void SpkSpangleObject::SetMotionLinkFrame(float frame, float rate)
{
    motionLinkFrame = frame;
    motionLinkRate = rate;
}

void SpkSpangleObject::DirectDrawInitial(SpMatrix*) {}
