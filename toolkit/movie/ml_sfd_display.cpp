/*
 * Turns decoded movie frames into GL textures and draws the current one as a coloured, textured
 * rectangle. CreateTexture makes either one RGBA surface with a conversion buffer or three
 * single-channel planes, depending on the buffer format and the plane switch. _setupFrame then
 * fills them from each frame the control part delivers, and Draw shows them once READY is set. The
 * surfaces are sized from the creation record, so that has to be filled before CreateTexture runs.
 */
#include "toolkit/movie/ml_sfd_display.h"

#include <GL/gl.h>

#include <new>

#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "middleware/movie/mwsfdsfx.h"
#include "spangle/kernel/hy_spk_env.h"
#include "system/iz_const.h"
#include "system/iz_heap.h"

namespace {

constexpr int32_t kFormatYccMacroblock = 1;
constexpr int32_t kFormatRgbMacroblock = 2;
constexpr int32_t kFormatYccPlane = 3;
constexpr int32_t kCompositionOpaque = 17;
constexpr int32_t kCompositionAlphaFull = 33;
constexpr uint32_t kControlBit800 = 0x800;
constexpr uint32_t kControlFog = 0x40;

}  // namespace

// Starts with the whole display as the drawing size and opaque white corners, which leave the
// movie's colours unchanged. The plane switch is off, so frames are converted to RGBA.
MlSfdDisplay::MlSfdDisplay()
    : m_textureSurface(nullptr),
      m_convertBuffer(nullptr),
      m_secondSurface(nullptr),
      m_thirdSurface(nullptr),
      m_texName(),
      m_planeSwitch(0),
      m_drawWidth(HySystemGetDisplayWidth()),
      m_drawHeight(HySystemGetDisplayHeight()),
      m_position(),
      m_baseColor{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      m_env(nullptr),
      m_filterMode(1),
      m_sortGroup(0x7F),
      m_blendMode(3) {
    m_position.x = 0.0f;
    m_position.y = 0.0f;
    m_position.z = -10.0f;
    m_position.w = 0.0f;
    SetTypeTag(ML_SFD_TAG_DISPLAY);
}

// The textures are released here because the base destructor can no longer reach this class's
// DestroyTexture.
MlSfdDisplay::~MlSfdDisplay() { DestroyTexture(); }

int MlSfdDisplay::GetWidth() const { return m_creation.max_width; }

// With the full alpha composition the picture is only half as high as the decoded frame: 960 rows
// give 480. Textures, conversion and upload all use this halved height.
int MlSfdDisplay::GetHeight() const {
    return m_creation.composition == kCompositionAlphaFull ? m_creation.max_height / 2 : m_creation.max_height;
}

// Corners follow the vertex order in Draw: 0 at (x, y), 1 at y plus the height, 2 at x plus the
// width, 3 at both. A number above 3 reads as opaque white and is ignored when setting.
uint32_t MlSfdDisplay::GetBaseColor(unsigned corner) const { return corner < 4 ? m_baseColor[corner] : 0xFFFFFFFFu; }

void MlSfdDisplay::SetBaseColor(uint32_t color, unsigned corner) {
    if (corner < 4) {
        m_baseColor[corner] = color;
    }
}

void MlSfdDisplay::SetBaseColor(uint32_t color) {
    for (uint32_t& c : m_baseColor) {
        c = color;
    }
}

// Copies the vector; null keeps the old position. Draw uses x, y and z, while w is only stored.
void MlSfdDisplay::SetPosition(const KfVectorNNGL* position) {
    if (position) {
        m_position.x = position->x;
        m_position.y = position->y;
        m_position.z = position->z;
        m_position.w = position->w;
    }
}

// Three separate planes need both the planar format and the switch. Without the switch, planar
// frames are converted to RGBA like the others.
int MlSfdDisplay::_isPlaneLayout() const { return m_creation.buffmt == kFormatYccPlane && m_planeSwitch != 0; }

// A surface with its texture defined at the given size; null when the
// graphics system could not give it a GL name.
HyTextureSurface* MlSfdDisplay::_createSurface(unsigned width, unsigned height, unsigned format, int index) {
    HyTextureSurface* surface = new (std::nothrow) HyTextureSurface(width, height, format, nullptr);
    if (!surface) {
        return nullptr;
    }
    // The name is kept beside the surface because _setupFrame binds by name for every frame.
    m_texName[index] = surface->_getTexName();
    if (m_texName[index] == 0) {
        // Without a graphics system the surface joined no object manager,
        // which would delete it later: it goes here.
        if (surface->GetObjectManager() == nullptr) {
            delete surface;
        } else {
            surface->Destroy();
        }
        return nullptr;
    }
    const bool rgba = format == ML_SFD_SURFACE_RGBA;
    glBindTexture(GL_TEXTURE_2D, m_texName[index]);
    // Null data only reserves the storage; the contents are undefined until the first frame is
    // uploaded. The internal format 1 is GL's old form for a single component.
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA : 1, GLsizei(width), GLsizei(height), 0,
                 rgba ? GL_RGBA : GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    return surface;
}

// Returns 1 without making anything for a format outside 0 to 3, and _setupFrame then ignores the
// frames for want of a surface. After a partial failure the pieces already made stay until
// DestroyTexture.
int MlSfdDisplay::CreateTexture() {
    const int32_t format = m_creation.buffmt;
    const int w = GetWidth();
    const int h = GetHeight();
    if (format < 0 || format > kFormatYccPlane) {
        return 1;
    }
    if (w <= 0 || h <= 0) {
        return 0;
    }
    if (_isPlaneLayout()) {
        m_textureSurface = _createSurface(unsigned(w), unsigned(h), ML_SFD_SURFACE_PLANE, 0);
        // The two colour planes have half the size each way: a 640x480 picture gets 320x240
        // planes.
        m_secondSurface = _createSurface(unsigned(w / 2), unsigned(h / 2), ML_SFD_SURFACE_PLANE, 1);
        m_thirdSurface = _createSurface(unsigned(w / 2), unsigned(h / 2), ML_SFD_SURFACE_PLANE, 2);
        return m_textureSurface && m_secondSurface && m_thirdSurface ? 1 : 0;
    }
    m_textureSurface = _createSurface(unsigned(w), unsigned(h), ML_SFD_SURFACE_RGBA, 0);
    // Four bytes per pixel, so 640x480 takes 1228800 bytes. _setupFrame writes with the same width
    // and height and relies on this size.
    m_convertBuffer = static_cast<uint8_t*>(IzHeapAlloc(unsigned(w) * unsigned(h) * 4u, 0));
    return m_textureSurface && m_convertBuffer ? 1 : 0;
}

// Surfaces are given up through Destroy instead of delete, since an object manager may hold them.
// Every pointer and name is cleared, so the call can be repeated, as happens between PlayStart and
// the destructor.
void MlSfdDisplay::DestroyTexture() {
    HyTextureSurface** surfaces[3] = {&m_textureSurface, &m_secondSurface, &m_thirdSurface};
    for (int i = 0; i < 3; i++) {
        if (*surfaces[i]) {
            (*surfaces[i])->Destroy();
            *surfaces[i] = nullptr;
        }
        m_texName[i] = 0;
    }
    if (m_convertBuffer) {
        IzHeapFree(m_convertBuffer, 0);
        m_convertBuffer = nullptr;
    }
}

// Called while the player still holds the frame; everything needed is uploaded before returning,
// because the pixels are released right after.
void MlSfdDisplay::_setupFrame(void* handle, MwsfdFrmObj* frame) {
    if (!frame || !frame->bufadr || !m_textureSurface) {
        return;
    }
    const int w = GetWidth();
    const int h = GetHeight();
    glBindTexture(GL_TEXTURE_2D, m_texName[0]);
    switch (frame->buffmt) {
    case kFormatYccMacroblock:
    case kFormatRgbMacroblock:
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        break;
    case kFormatYccPlane:
        // The surfaces are tested as well as the switch, since the switch may differ from its
        // state when the textures were made. If they are missing, the frame takes the conversion
        // path below.
        if (m_planeSwitch && m_secondSurface && m_thirdSurface) {
            // The planes lie where the decoder put them for the picture's own
            // size; only the picture's part of each plane is sent.
            MwsfdYccPlane planes;
            mwPlyCalcYccPlane(frame->bufadr, frame->width, frame->height, &planes);
            // The smaller of texture and frame, so that the upload neither leaves the texture nor
            // reads past the picture.
            const int yw = w < frame->width ? w : frame->width;
            const int yh = h < frame->height ? h : frame->height;
            // Rows in the decoder's buffer can be longer than the picture. With a picture 630 wide
            // in rows of 640, GL skips 10 pixels after each row; without this the image would
            // shear.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, planes.y_width);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, yw, yh, GL_LUMINANCE, GL_UNSIGNED_BYTE, planes.y_ptr);
            glBindTexture(GL_TEXTURE_2D, m_texName[1]);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, planes.cr_width);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, yw >> 1, yh >> 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, planes.cr_ptr);
            glBindTexture(GL_TEXTURE_2D, m_texName[2]);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, planes.cb_width);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, yw >> 1, yh >> 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, planes.cb_ptr);
            // Row length is global GL state; left set, it would distort later uploads, including
            // the converted ones, which expect packed rows.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            return;
        }
        break;
    default:
        return;
    }
    if (!m_convertBuffer) {
        return;
    }
    MWPLY* ply = static_cast<MWPLY*>(handle);
    // The pitch is in bytes, 2560 for a width of 640, and matches the packed rows that the upload
    // below reads.
    mwPlyFxSetOutBufPitchHeight(ply, w * 4, h);
    mwPlyFxCnvFrmRgba8888(ply, frame, m_convertBuffer);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_convertBuffer);
}

// Draws nothing before the first frame or in the error state. The caller's environment and its
// attributes and matrix are put back afterwards.
void MlSfdDisplay::Draw() {
    if (TestStatus(ML_SFD_FLAG_ERROR) || !TestStatus(ML_SFD_FLAG_READY)) {
        return;
    }
    const float x = m_position.x, y = m_position.y, z = m_position.z;
    const KfTextureVertex corners[4] = {
        {x, y, z, 0.0f, 0.0f, m_baseColor[0]},
        {x, y + m_drawHeight, z, 0.0f, 1.0f, m_baseColor[1]},
        {x + m_drawWidth, y, z, 1.0f, 0.0f, m_baseColor[2]},
        {x + m_drawWidth, y + m_drawHeight, z, 1.0f, 1.0f, m_baseColor[3]},
    };
    // Both current-environment globals are switched together when an own environment is set, so
    // the drawing calls see a matching pair. The old one is remembered for the end.
    HyEnv* previous = _hy_env_current;
    if (m_env) {
        _hy_env_current = m_env;
        if (SpkEnv* kit = m_env->GetSpkEnv()) {
            _gpCurrentEnv = kit;
        }
    }
    HyEnv* env = _hy_env_current;
    if (env) {
        env->PushAttribute();
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(0xFFFFFFFFu, kControlBit800);
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(~kControlFog, 0);
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_blendMode = int8_t(m_blendMode);
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_sortPriority = int16_t(m_sortGroup & 0xFFFF);
        env->_stackAttribute();
        HyAttribute* attribute = env->GetCurrentAttribute();
        // Replaces only the low three bits: a mode of 0x2A with filter 1 becomes 0x29.
        attribute->m_textureMode = uint8_t((attribute->m_textureMode & ~7u) | (m_filterMode & 7u));
        env->PushMatrix();
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        // With unit matrices the corner positions are used as they stand, whatever transform the
        // caller had set.
        env->SetCurrentMatrix(&unit);

        // Drawn as opaque only if the composition is opaque and all four corners have alpha 0xFF.
        // One corner of 0x80FFFFFF is enough to select the other mode, so fading through the base
        // colour works for an opaque movie too.
        bool opaque = m_creation.composition == kCompositionOpaque;
        for (uint32_t c : m_baseColor) {
            opaque = opaque && (c >> 24) == 0xFF;
        }
        if (HyPrimitiveBegin()) {
            HyPrimitiveSetType(HY_PRIM_2D_TEXTURE, opaque ? 0 : 1);
            HyPrimitiveSetTextureClampMode(3);
            HyPrimitiveSetTextureSurface(m_textureSurface);
            HyPrimitiveSetTextureVertex(corners, 4, 4, reinterpret_cast<const KfMatrixNNGL*>(IZ_UNIT_MATRIX));
            HyPrimitiveEnd();
        }
        env->PopMatrix();
        env->PopAttribute();
    }
    _hy_env_current = previous;
    if (previous && previous->GetSpkEnv()) {
        _gpCurrentEnv = previous->GetSpkEnv();
    }
}

void MlSfdDisplay::ShowDisplayInfo() {}

HyEnv* MlSfdDisplay::GetEnv() const { return m_env; }

// Null means that Draw uses whichever environment is current. The pointer is only borrowed, so the
// environment must live as long as it is set here.
void MlSfdDisplay::SetEnv(HyEnv* env) { m_env = env; }

unsigned MlSfdDisplay::GetSortGroup() const { return m_sortGroup; }

// Kept in full, but Draw passes on only the low 16 bits: 0x1007F sorts like 0x7F.
void MlSfdDisplay::SetSortGroup(unsigned group) { m_sortGroup = group; }

unsigned MlSfdDisplay::GetFilterMode() const { return m_filterMode; }

void MlSfdDisplay::SetFilterMode(unsigned mode) { m_filterMode = mode; }

KfBlendMode MlSfdDisplay::GetBlendMode() const { return m_blendMode; }

void MlSfdDisplay::SetBlendMode(KfBlendMode mode) { m_blendMode = mode; }

float MlSfdDisplay::GetDrawWidth() const { return m_drawWidth; }

// Independent of the movie's own size: the texture is stretched over the drawing size, so keeping
// the aspect ratio is up to the caller.
void MlSfdDisplay::SetDrawWidth(float width) { m_drawWidth = width; }

float MlSfdDisplay::GetDrawHeight() const { return m_drawHeight; }

void MlSfdDisplay::SetDrawHeight(float height) { m_drawHeight = height; }

// Points at the member itself, so the values seen through it follow later SetPosition calls.
const KfVectorNNGL* MlSfdDisplay::GetPosition() const { return &m_position; }
