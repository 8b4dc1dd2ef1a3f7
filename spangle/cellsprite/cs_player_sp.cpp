/*
 * Adds the controls of a drawn sprite to the scene player and turns its queue of quads into
 * textured triangle strips. Initialize binds crop set and scene; NextFrameSkip and SkipAnimation
 * then move the frame on and take over a queued bank. Draw and Draw3D both end in the virtual
 * _DrawProcess, which reads the queue as it was last evaluated. Flips, colour factors and blend
 * mode are applied there, so changing one needs no new evaluation of the scene.
 */
#include "spangle/cellsprite/cs_player_sp.h"

#include <GL/gl.h>

#include <cmath>
#include <utility>

#include "model/DrawPrim/nndrawprimitive.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/nn/hy_spk_math.h"

namespace CellSprite {

CCsTextureCropsSP::CCsTextureCropsSP(void* data) : CTexCrops(data) {}

CCsTextureCropsSP::CCsTextureCropsSP(void* data, unsigned available) : CTexCrops(data, available) {}

CCsPlayerSP::CCsPlayerSP()
    : m_flipH(0), m_flipV(0), m_color{1.0f, 1.0f, 1.0f, 1.0f}, m_blendMode(SPK_PRIM_BLEND_ALPHA), m_control(0),
      m_priority(5000), m_nextBank(-1), m_csCrops(nullptr), m_csScene(nullptr)
{
    for (TextureExchange& e : m_exchange) {
        e = TextureExchange{-1, nullptr, 0, 0};
    }
}

CCsPlayerSP::~CCsPlayerSP() = default;

void CCsPlayerSP::_DrawProcess(unsigned int, SpMatrix*) {}

bool CCsPlayerSP::Initialize(CCsTextureCropsSP* crops, CScene* scene, unsigned int loop, float speed, int priority)
{
    // InitializeScene takes no arguments and works on what is bound, so crop set and scene are
    // stored first.
    SetTexCrops(crops);
    m_csCrops = crops;
    SetScene(scene);
    m_csScene = scene;
    SetLoop(loop != 0);
    SetSpeed(speed);
    m_priority = priority;
    return InitializeScene();
}

void CCsPlayerSP::SetCsScene(CScene* scene)
{
    SetScene(scene);
    m_csScene = scene;
}

void CCsPlayerSP::SetCsTextures(CCsTextureCropsSP* crops)
{
    // _DrawProcess takes the texture list from m_csCrops, so the typed copy must change along with
    // the base pointer.
    SetTexCrops(crops);
    m_csCrops = crops;
}

void CCsPlayerSP::SetNextAnimBank(int bank)
{
    m_nextBank = bank;
    // With looping off the current bank can reach its end, where NextFrameSkip takes the queued
    // one. A bank of -1 queues nothing.
    SetLoop(false);
}

int CCsPlayerSP::GetEndFrame()
{
    if (m_scene == nullptr) {
        return -1;
    }
    CAnimBank* bank = _currentBank();
    // A bank number outside the scene plays nothing: its end is the start.
    return bank != nullptr ? bank->GetEndFrame() : 0;
}

void CCsPlayerSP::_takeNextBank()
{
    SetAnimBankNo(m_nextBank);
    SetFrame(0.0f);
    SetLoop(true);
    m_nextBank = -1;
}

void CCsPlayerSP::NextFrameSkip(float step)
{
    NextFrame(step);
    // Tested after the advance, so the switch falls in the same call that reaches the end. Any
    // step left over is dropped: the new bank starts at 0.
    if (m_nextBank != -1 && GetFrame() >= float(GetEndFrame())) {
        _takeNextBank();
    }
}

void CCsPlayerSP::SkipAnimation()
{
    // The queued bank is taken first so that GetEndFrame below measures the new bank, not the old
    // one.
    if (m_nextBank != -1) {
        _takeNextBank();
    }
    SetFrame(float(GetEndFrame()));
}

void CCsPlayerSP::RegistTextureExchange(int slot, int textureIndex, void* texture, unsigned int a, unsigned int b)
{
    if (slot >= 0 && slot < kExchangeSlots) {
        m_exchange[slot] = TextureExchange{textureIndex, texture, a, b};
    }
}

int CCsPlayerSP::CancelTextureExchange(int slot)
{
    if (slot >= 0 && slot < kExchangeSlots) {
        m_exchange[slot] = TextureExchange{-1, nullptr, 0, 0};
    }
    return 0;
}

const CCsPlayerSP::TextureExchange* CCsPlayerSP::GetTextureExchange(int slot) const
{
    // An empty slot still yields a pointer, with textureIndex -1; null means the slot number is
    // out of range.
    return slot >= 0 && slot < kExchangeSlots ? &m_exchange[slot] : nullptr;
}

namespace {

uint8_t _scaleChannel(uint8_t v, float factor)
{
    const float s = float(v) * factor;
    // Clamped before the narrowing, which would wrap: 200 x 2 = 400 would become 144 instead of
    // 255. Fractions are cut, so 255 x 0.5 gives 127.
    return s <= 0.0f ? 0 : s >= 255.0f ? 255 : uint8_t(int(s));
}

void _vertex(const TCOLOR& c, float u, float v, float x, float y)
{
    SpVector p;
    _SpkPrimitivePixelToPlane(x, y, &p);
    // glVertex3f captures the current colour and texture coordinate, so both must be set before
    // it.
    glColor4ub(c.r, c.g, c.b, c.a);
    glTexCoord2f(u, v);
    glVertex3f(p.x, p.y, -1.0f);
}

} // namespace

void CCsPlayerNN::_DrawProcess(unsigned int mode, SpMatrix* matrix)
{
    float tx = 0.0f, ty = 0.0f, sx = 1.0f, sy = 1.0f;
    if (matrix != nullptr) {
        const float* m = matrix->m;
        tx = m[12];
        ty = m[13];
        // Lengths drop rotation and sign, so the matrix can move and size a quad but not turn or
        // mirror it. A uniform scale of 2 turned by 90 degrees has m[0] = 0 and m[4] = 2 or -2,
        // and sx is still 2.
        sx = std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
        sy = std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]);
    }
    const NNS_TEXLIST* texList =
        m_csCrops != nullptr ? static_cast<const NNS_TEXLIST*>(m_csCrops->GetTexture()) : nullptr;
    // Without a scene environment with a screen size no pixel can be placed.
    SpVector probe;
    const bool placeable = _SpkPrimitivePixelToPlane(0.0f, 0.0f, &probe) != 0;
    for (int i = 0; placeable && i < m_queueCount; i++) {
        const TDRAWQUEUE& q = m_queue[i];
        if (!q.inUse || !q.visible) {
            continue;
        }
        TPOINTF c[4];  // top-left, top-right, bottom-left, bottom-right
        for (int k = 0; k < 4; k++) {
            c[k] = q.corner[k];
            if (mode == 1) {
                c[k].x *= 0.1f;
                c[k].y *= -0.1f;
            }
            // Flips negate about the sprite's origin, before the matrix translation is added, so
            // the whole arrangement of quads is mirrored and not each quad in place.
            if (m_flipH) {
                c[k].x = -c[k].x;
            }
            if (m_flipV) {
                c[k].y = -c[k].y;
            }
        }
        TCOLOR col[4];
        for (int k = 0; k < 4; k++) {
            col[k].r = _scaleChannel(q.cornerColor[k].r, m_color.r);
            col[k].g = _scaleChannel(q.cornerColor[k].g, m_color.g);
            col[k].b = _scaleChannel(q.cornerColor[k].b, m_color.b);
            col[k].a = _scaleChannel(q.cornerColor[k].a, m_color.a);
        }
        float uL = q.crop.left, vT = q.crop.top, uR = q.crop.right, vB = q.crop.bottom;
        // Swapping crop edges mirrors the image inside the quad; the corners and their colours
        // stay put.
        if (q.faceFlags & FACE_MIRROR) {
            std::swap(uL, uR);
        }
        if (q.faceFlags & FACE_FLIP) {
            std::swap(vT, vB);
        }
        nnSetPrimitiveTexNum(texList, q.textureIndex);
        nnSetPrimitiveTexState(0, 0, 0, 0);
        nnSetPrimitiveBlend(1);
        if (m_control & CS_CONTROL_OWN_BLEND) {
            SpkPrimitiveSetUpBlendMode(m_blendMode);
        } else {
            // Only the low byte counts: flags 0x100 pass 1, flags 0x02 pass 0.
            nnSetPrimitiveBlend((q.faceFlags & 0xFF) != 0 ? 0 : 1);
        }
        // Half edges a (along the top) and b (down the left side) plus the centre describe the
        // quad, so scaling them sizes it about its own centre. An upright quad from x = 0 to 10
        // with tx = 5 and sx = 2 has cx = 10 and ax = 5, scaled to 10, and spans 0 to 20.
        float ax = (c[1].x - c[0].x) * 0.5f, ay = (c[1].y - c[0].y) * 0.5f;
        float bx = (c[2].x - c[0].x) * 0.5f, by = (c[2].y - c[0].y) * 0.5f;
        const float cx = c[0].x + ax + bx + tx;
        const float cy = c[0].y + ay + by + ty;
        ax *= sx;
        bx *= sx;
        ay *= sy;
        by *= sy;
        nnBeginDrawPrimitive2D(2, 1);
        // The quads leave no trace in the depth buffer. Writing is switched on again afterwards
        // whatever its state was before.
        glDepthMask(GL_FALSE);
        glShadeModel(GL_SMOOTH);
        glBegin(GL_TRIANGLE_STRIP);
        // The strip runs top-left, bottom-left, top-right, bottom-right, hence the colour order 0,
        // 2, 1, 3.
        _vertex(col[0], uL, vT, cx - ax - bx, cy - ay - by);
        _vertex(col[2], uL, vB, cx - ax + bx, cy - ay + by);
        _vertex(col[1], uR, vT, cx + ax - bx, cy + ay - by);
        _vertex(col[3], uR, vB, cx + ax + bx, cy + ay + by);
        glEnd();
        glDepthMask(GL_TRUE);
    }
    SpkPopCurrentTexParameter();
}

void* CCsTextureCropsSP::GetTexture() const
{
    return m_texture;
}

void CCsTextureCropsSP::SetTexture(void* texture)
{
    m_texture = texture;
}

int CCsPlayerSP::GetNextAnimBank() const
{
    return m_nextBank;
}

void CCsPlayerSP::CancelNextAnimBank()
{
    m_nextBank = -1;
}

void CCsPlayerSP::Draw(SpMatrix* matrix)
{
    _DrawProcess(0, matrix);
}

void CCsPlayerSP::Draw3D(SpMatrix* matrix)
{
    _DrawProcess(1, matrix);
}

unsigned CCsPlayerSP::GetFlipH() const
{
    return m_flipH;
}

void CCsPlayerSP::SetFlipH(unsigned int flip)
{
    m_flipH = flip;
}

unsigned CCsPlayerSP::GetFlipV() const
{
    return m_flipV;
}

void CCsPlayerSP::SetFlipV(unsigned int flip)
{
    m_flipV = flip;
}

float CCsPlayerSP::GetColorR() const
{
    return m_color.r;
}

float CCsPlayerSP::GetColorG() const
{
    return m_color.g;
}

float CCsPlayerSP::GetColorB() const
{
    return m_color.b;
}

float CCsPlayerSP::GetColorA() const
{
    return m_color.a;
}

void CCsPlayerSP::SetColorR(float v)
{
    m_color.r = v;
}

void CCsPlayerSP::SetColorG(float v)
{
    m_color.g = v;
}

void CCsPlayerSP::SetColorB(float v)
{
    m_color.b = v;
}

void CCsPlayerSP::SetColorA(float v)
{
    m_color.a = v;
}

void CCsPlayerSP::GetColor(SpColorRealEx* out) const
{
    *out = m_color;
}

void CCsPlayerSP::SetColor(SpColorRealEx* c)
{
    m_color = *c;
}

unsigned CCsPlayerSP::GetBlendMode() const
{
    return m_blendMode;
}

void CCsPlayerSP::SetBlendMode(unsigned int mode)
{
    m_blendMode = mode;
}

unsigned CCsPlayerSP::GetControlFlag() const
{
    return m_control;
}

void CCsPlayerSP::SetControlFlag(unsigned int bits)
{
    m_control |= bits;
}

void CCsPlayerSP::ResetControlFlag(unsigned int bits)
{
    m_control &= ~bits;
}

int CCsPlayerSP::GetPriority() const
{
    return m_priority;
}

void CCsPlayerSP::SetPriority(int priority)
{
    m_priority = priority;
}

} // namespace CellSprite
