// Uploads DDS images into OpenGL and keeps, for each surface, the GL name, size, level count and
// filters that go with them. A load strips the wrapper, picks and binds the target, then walks the
// levels through a callback that chooses the volume, plane or cube-face call. The level count that
// comes back decides the mipmap limit and whether the filter is mipmapped or plain, so filters are
// set after the upload. Deferred loads show a shared dummy texture between SetupReq and SetupExec,
// so the dummy is generated before them. Everything acts on the current GL context and can leave
// texture bindings changed.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/hy_nn_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_subtex_varn.h"
#include "graphics/varn/hy_system_varn.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int HY_CODE_BAD_TEXTURE_FORMAT = 28;
const unsigned DUMMY_SIZE = 16;

unsigned g_TexMapDefaultTriLinear;
unsigned g_VolatileTexture;
// Zero, the initial value, turns level skipping off.
unsigned g_TexLODReduceThreshold;
// Zero until HyNnGenerateDummyTexture runs. Several surfaces can hold this name at once, so
// Cleanup compares against it before deleting.
unsigned gDummyTexName;
const uint8_t dummyTextureData[DUMMY_SIZE * DUMMY_SIZE] = {};

struct FilterKind {
    GLenum minification;
    float anisotropy;
};

// The index is the filter kind, so the order is fixed. _hyNnAdjustFilterKind relies on it: 6-8,
// 9-11 and 12-14 repeat the triple plain, nearest mipmap, linear mipmap at anisotropy 2, 4 and 8.
const FilterKind FILTER_KINDS[HY_NN_FILTER_KIND_COUNT] = {
    {GL_NEAREST, 1},
    {GL_LINEAR, 1},
    {GL_NEAREST_MIPMAP_NEAREST, 1},
    {GL_NEAREST_MIPMAP_LINEAR, 1},
    {GL_LINEAR_MIPMAP_NEAREST, 1},
    {GL_LINEAR_MIPMAP_LINEAR, 1},
    {GL_LINEAR, 2},
    {GL_LINEAR_MIPMAP_NEAREST, 2},
    {GL_LINEAR_MIPMAP_LINEAR, 2},
    {GL_LINEAR, 4},
    {GL_LINEAR_MIPMAP_NEAREST, 4},
    {GL_LINEAR_MIPMAP_LINEAR, 4},
    {GL_LINEAR, 8},
    {GL_LINEAR_MIPMAP_NEAREST, 8},
    {GL_LINEAR_MIPMAP_LINEAR, 8},
};

// Serves both settings: 1 is GL_LINEAR as a kind and GL_LINEAR as a magnification.
unsigned short _hyNnDefaultSetting(unsigned short value) { return value == HY_NN_FILTER_DEFAULT ? 1 : value; }

GLenum _hyNnTargetOfKind(uint32_t kind) {
    switch (kind) {
    case HY_NN_DDS_KIND_VOLUME:
        return GL_TEXTURE_3D;
    case HY_NN_DDS_KIND_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    default:
        return GL_TEXTURE_2D;
    }
}

// The target a file binds as: two-dimensional unless its format is accepted;
// then the volume or cube bit of its header decides, even when the file is
// refused for a missing face or for running past its memory.
GLenum _hyNnClassifyTarget(const void* dds, unsigned size) {
    HyDdsTexInfo info;
    HyNnDDSCheck check = _hyNnReadDDS(dds, size, &info, nullptr, nullptr);
    if (check == HY_NN_DDS_OK) {
        return _hyNnTargetOfKind(info.kind);
    }
    if (check == HY_NN_DDS_REFUSED) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_BAD_TEXTURE_FORMAT);
        // A refusal can also come from a file shorter than the header, so the length is tested
        // before the format and caps words are read.
        if (size >= HY_NN_DDS_HEADER_SIZE && _hyNnDDSReadFormat(dds, &info)) {
            uint32_t caps2;
            std::memcpy(&caps2, static_cast<const uint8_t*>(dds) + 112, sizeof(caps2));
            // Volume is tested before cube, the same precedence as in _hyNnReadDDSHeader, so a
            // header with both bits gets the same target whether accepted or refused.
            if (caps2 & HY_NN_DDS_CAPS2_VOLUME) {
                return GL_TEXTURE_3D;
            }
            if (caps2 & HY_NN_DDS_CAPS2_CUBE) {
                return GL_TEXTURE_CUBE_MAP;
            }
        }
    }
    return GL_TEXTURE_2D;
}

// Sends one level of a two-dimensional texture or cube face: straight to GL,
// through the sub-texture server when it is active, or into the existing
// storage for a reload.
void _hyNnSendLevel2D(const HyDdsTexInfo& info, unsigned name, GLenum target, int level, unsigned w, unsigned h,
                      uint64_t size, const uint8_t* data, unsigned reload, int serverActive) {
    if (_hyNnDDSIsCompressed(&info)) {
        if (reload) {
            // A reload replaces texels in storage that already exists, so the level must have the
            // size and format of the first load. It bypasses the sub-texture server.
            glCompressedTexSubImage2D(target, level, 0, 0, GLsizei(w), GLsizei(h), info.internalFormat, GLsizei(size),
                                      data);
        } else if (!serverActive || !am1TexCompressedTexImage2D(name, target, level, int(info.internalFormat), int(w),
                                                                int(h), 0, int(info.bitsPerTexel), data)) {
            // Reached when the server is inactive or when it returns zero for this level, so the
            // level is still sent.
            glCompressedTexImage2D(target, level, info.internalFormat, GLsizei(w), GLsizei(h), 0, GLsizei(size), data);
        }
        return;
    }
    if (reload) {
        // The server call below takes bytes per texel where the compressed one takes bits; the
        // accepted counts 8, 16 and 32 divide evenly into 1, 2 and 4.
        glTexSubImage2D(target, level, 0, 0, GLsizei(w), GLsizei(h), info.format, info.type, data);
    } else if (!serverActive || !am1TexTexImage2D(name, target, level, int(info.internalFormat), int(w), int(h), 0,
                                                  info.format, info.type, int(info.bitsPerTexel / 8), data)) {
        glTexImage2D(target, level, GLint(info.internalFormat), GLsizei(w), GLsizei(h), 0, info.format, info.type,
                     data);
    }
}

// Volume levels go straight to GL. The size passed in covers one slice, so the compressed calls
// multiply by the depth: a 16 x 16 x 4 DXT1 level has 128 bytes a slice and 512 in total. The
// uncompressed calls derive their length from the dimensions, format and type.
void _hyNnSendLevel3D(const HyDdsTexInfo& info, int level, unsigned w, unsigned h, unsigned d, uint64_t size,
                      const uint8_t* data, unsigned reload) {
    if (_hyNnDDSIsCompressed(&info)) {
        if (reload) {
            glCompressedTexSubImage3D(GL_TEXTURE_3D, level, 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(d),
                                      info.internalFormat, GLsizei(size * d), data);
        } else {
            glCompressedTexImage3D(GL_TEXTURE_3D, level, info.internalFormat, GLsizei(w), GLsizei(h), GLsizei(d), 0,
                                   GLsizei(size * d), data);
        }
        return;
    }
    if (reload) {
        glTexSubImage3D(GL_TEXTURE_3D, level, 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(d), info.format, info.type,
                        data);
    } else {
        glTexImage3D(GL_TEXTURE_3D, level, GLint(info.internalFormat), GLsizei(w), GLsizei(h), GLsizei(d), 0,
                     info.format, info.type, data);
    }
}

}  // namespace

void _hyNnApplyFilter(unsigned target, unsigned short kind, unsigned short mag) {
    FilterKind filter = kind < HY_NN_FILTER_KIND_COUNT ? FILTER_KINDS[kind] : FilterKind{GL_NEAREST, 1};
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(filter.minification));
    // Written for the plain kinds too, so that 1 replaces a higher anisotropy left by an earlier
    // kind.
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, filter.anisotropy);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag == 1 ? GL_LINEAR : GL_NEAREST);
}

// Shaders and assembly programs go off before the empty polygon, so that it is issued with
// fixed-function texturing.
void _hyNnResetTextureDrawState() {
    glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_POLYGON);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Swaps a kind for its mipmapped or plain counterpart at the same anisotropy. Kind 1 with 9 levels
// becomes 4, or 5 with tri-linear on; kind 11 with 1 level becomes 9. Repeating the call with the
// same count and setting changes nothing, and kinds past 14 pass through.
unsigned short _hyNnAdjustFilterKind(unsigned short kind, int levelCount) {
    const bool tri = g_TexMapDefaultTriLinear != 0;
    // The -1 of a refused upload lands here as well and gets a plain kind. A mipmapped
    // minification on a texture without its chain would leave it incomplete.
    if (levelCount < 2) {
        switch (kind) {
        case 2:
        case 3:
            return 0;
        case 4:
        case 5:
            return 1;
        case 7:
        case 8:
            return 6;
        case 10:
        case 11:
            return 9;
        case 13:
        case 14:
            return 12;
        default:
            return kind;
        }
    }
    // The tri-linear setting affects plain kinds only; a mipmapped kind asked for by number is
    // kept. Kind 0 stays on nearest filtering either way.
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return tri ? 5 : 4;
    case 6:
        return tri ? 8 : 7;
    case 9:
        return tri ? 11 : 10;
    case 12:
        return tri ? 14 : 13;
    default:
        return kind;
    }
}

namespace {

// Carries the upload's arguments through the untyped user pointer of the level walk. It points at
// the caller's info, so it is valid only during that walk.
struct UploadWalk {
    const HyDdsTexInfo* info;
    unsigned name;
    unsigned reload;
    int serverActive;
};

// Callback for _hyNnDDSWalkLevels; user must be an UploadWalk.
void _hyNnSendLevel(const HyNnDDSLevel& level, void* user) {
    const UploadWalk& walk = *static_cast<const UploadWalk*>(user);
    const HyDdsTexInfo& info = *walk.info;
    if (info.kind == HY_NN_DDS_KIND_VOLUME) {
        _hyNnSendLevel3D(info, level.level, level.w, level.h, level.d, level.size, level.data, walk.reload);
        return;
    }
    // A cube is bound as GL_TEXTURE_CUBE_MAP, but its images are sent to one target per face.
    const GLenum target =
        info.kind == HY_NN_DDS_KIND_CUBE ? HyNnGetCubeMapTargetGL(HyNnCubeMapTarget(level.face)) : GL_TEXTURE_2D;
    _hyNnSendLevel2D(info, walk.name, target, level.level, level.w, level.h, level.size, level.data, walk.reload,
                     walk.serverActive);
}

}  // namespace

// Needs the texture already bound on the target that matches the file's kind; the name itself is
// only passed on to the sub-texture server. Bytes without a DDS tag are refused silently, a bad
// DDS file with a notification.
int _hyNnTexLoadDDSTexImage(unsigned name, const void* dds, unsigned reload, unsigned size) {
    HyDdsTexInfo info;
    HyNnDDSCheck check = _hyNnReadDDS(dds, size, &info, nullptr, nullptr);
    if (check == HY_NN_DDS_NOT_DDS) {
        return -1;
    }
    if (check == HY_NN_DDS_REFUSED) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_BAD_TEXTURE_FORMAT);
        return -1;
    }
    UploadWalk walk = {&info, name, reload, am1TexIsActive()};
    // Level rows are packed without padding.
    GLint alignment = 4;
    // The caller's alignment is put back after the walk. With 4 left in place, an 8-bit level 5
    // texels wide would be read at 8 bytes a row instead of 5 and come out sheared.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int sent = _hyNnDDSWalkLevels(&info, g_TexLODReduceThreshold, _hyNnSendLevel, &walk);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // The chain may end before 1 x 1, and GL would then treat a mipmapped texture as incomplete. A
    // 64 x 64 DXT1 file with 7 levels sends 64, 32, 16, 8 and 4, so the limit becomes 4. A reload
    // keeps the limit of the first load.
    if (!reload && sent > 0) {
        glTexParameteri(_hyNnTargetOfKind(info.kind), GL_TEXTURE_MAX_LEVEL, sent - 1);
    }
    return sent;
}

// The current settings start at HY_NN_FILTER_DEFAULT, which no resolved setting equals, so the
// first _setCurrentFilterMode on a surface with a record reaches GL.
HyNnTextureSurface::HyNnTextureSurface()
    : m_info(nullptr),
      m_target(GL_TEXTURE_2D),
      m_width(0),
      m_height(0),
      m_depth(0),
      m_levelCount(1),
      m_defaultMag(1),
      m_defaultKind(1),
      m_currentMag(HY_NN_FILTER_DEFAULT),
      m_currentKind(HY_NN_FILTER_DEFAULT) {}

HyNnTextureSurface::~HyNnTextureSurface() { Cleanup(); }

void HyNnTextureSurface::Cleanup() {
    if (m_info == nullptr) {
        return;
    }
    GLuint name = m_info->texname;
    // The dummy is shared and must survive. The test needs gDummyTexName still set, so surfaces
    // holding the dummy are cleaned up before HyNnReleaseDummyTexture.
    if (name != 0 && name != gDummyTexName) {
        // Queued requests go first, because GL may hand the name out again once it is deleted.
        am1TexDelete(name);
        glDeleteTextures(1, &name);
    }
    HySystemHeapFree(m_info);
    m_info = nullptr;
}

// Reuses an existing record and overwrites the name in it without deleting that texture; Cleanup
// does the deleting. If the allocation fails, m_info stays null and the GL name lives only in the
// caller's *info.
void HyNnTextureSurface::SetTextureInfo(const NNS_TEXINFO* info) {
    NNS_TEXINFO copy = *info;
    if (m_info == nullptr) {
        m_info = static_cast<NNS_TEXINFO*>(HySystemHeapAlloc(sizeof(NNS_TEXINFO)));
    }
    if (m_info) {
        *m_info = copy;
    }
}

void HyNnTextureSurface::_readSize(const void* dds, unsigned size) {
    // The header alone: sizes are kept even for a format the upload refused.
    if (dds == nullptr || size < HY_NN_DDS_HEADER_SIZE || std::memcmp(dds, "DDS", 3) != 0) {
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(dds);
    std::memcpy(&m_height, p + 12, 4);
    std::memcpy(&m_width, p + 16, 4);
    m_depth = 1;
    HyDdsTexInfo info;
    // Depth counts only for an accepted volume; a depth of 0 in the file is kept as 1.
    if (_hyNnReadDDS(dds, size, &info, nullptr, nullptr) == HY_NN_DDS_OK && info.kind == HY_NN_DDS_KIND_VOLUME) {
        m_depth = info.depth ? info.depth : 1;
    }
}

// Makes no GL call. It runs before a load, which reads the defaults and then replaces the level
// count of 1 with the real one.
int HyNnTextureSurface::_setDefaultFilterMode(unsigned short kind, unsigned short mag) {
    m_defaultKind = _hyNnDefaultSetting(kind);
    m_defaultMag = _hyNnDefaultSetting(mag);
    m_levelCount = 1;
    m_currentKind = HY_NN_FILTER_DEFAULT;
    m_currentMag = HY_NN_FILTER_DEFAULT;
    return 1;
}

int HyNnTextureSurface::_hyNnLoadTextureMemoryOne(NNS_TEXINFO* info, const void* dds, unsigned size,
                                                  unsigned reload) {
    if (dds == nullptr) {
        if (!reload) {
            info->reserved[0] = info->reserved[1] = info->reserved[2] = 0;
        }
        return 0;
    }
    // A reload keeps the name in *info, which must already hold a texture.
    if (!reload) {
        glGenTextures(1, &info->texname);
    }
    // The first bind fixes the target of a GL name for good, so it is worked out before binding,
    // even for a file the upload then refuses.
    const GLenum target = _hyNnClassifyTarget(dds, size);
    m_target = target;
    glBindTexture(target, info->texname);
    const int levels = _hyNnTexLoadDDSTexImage(info->texname, dds, reload, size);
    // No level was sent, so the filters stay unapplied and the level count stays as it was. A
    // refusal gives -1 instead and goes on to set filters.
    if (levels == 0) {
        return 0;
    }
    m_levelCount = levels;
    // The adjusted kind becomes the default, so a later request for the default needs no further
    // adjustment.
    m_defaultKind = _hyNnAdjustFilterKind(m_defaultKind, levels);
    m_currentKind = m_defaultKind;
    m_currentMag = m_defaultMag;
    _hyNnApplyFilter(target, m_currentKind, m_currentMag);
    if (target == GL_TEXTURE_3D) {
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    info->reserved[0] = info->reserved[1] = info->reserved[2] = 0;
    glBegin(GL_POLYGON);
    glEnd();
    return levels;
}

// The record is copied last because the load fills in texname. The load's result is not passed on.
int HyNnTextureSurface::Setup(void* memory, NNS_TEXINFO* info, unsigned short kind, unsigned short mag,
                              unsigned size) {
    unsigned ddsSize = 0;
    const void* dds = _hyNnSkipTexSurfaceHeader(memory, size, &ddsSize);
    if (dds == nullptr || info == nullptr) {
        return 0;
    }
    _setDefaultFilterMode(kind, mag);
    _hyNnLoadTextureMemoryOne(info, dds, ddsSize, 0);
    _readSize(dds, ddsSize);
    SetTextureInfo(info);
    return 1;
}

// Stores the filter settings that SetupExec later applies, and gives the surface a bindable name
// in the meantime.
int HyNnTextureSurface::SetupReq(void*, NNS_TEXINFO* info, unsigned short kind, unsigned short mag) {
    if (info == nullptr) {
        return 0;
    }
    _setDefaultFilterMode(kind, mag);
    info->texname = gDummyTexName;
    info->reserved[0] = info->reserved[1] = info->reserved[2] = 0;
    SetTextureInfo(info);
    return 1;
}

// Needs the record made by SetupReq. The new name overwrites the dummy's in that record; the dummy
// itself is left alone for other surfaces.
int HyNnTextureSurface::SetupExec(void* memory, unsigned size) {
    unsigned ddsSize = 0;
    const void* dds = _hyNnSkipTexSurfaceHeader(memory, size, &ddsSize);
    if (dds == nullptr || m_info == nullptr) {
        return 0;
    }
    _hyNnLoadTextureMemoryOne(m_info, dds, ddsSize, 0);
    _readSize(dds, ddsSize);
    return 1;
}

// Uploads into the name in *info rather than the one in the surface's record, and leaves the
// stored size unchanged. GL level numbers depend on the reduce threshold, so it must be the same
// as at the first load: otherwise a level would be sent to storage of another size.
int HyNnTextureSurface::Reload(void* memory, NNS_TEXINFO* info, unsigned short kind, unsigned short mag,
                               unsigned size) {
    if (m_info == nullptr || info == nullptr) {
        return 0;
    }
    unsigned ddsSize = 0;
    const void* dds = _hyNnSkipTexSurfaceHeader(memory, size, &ddsSize);
    if (dds == nullptr) {
        return 0;
    }
    _setDefaultFilterMode(kind, mag);
    _hyNnLoadTextureMemoryOne(info, dds, ddsSize, 1);
    return 1;
}

int HyNnTextureSurface::SetupNullTexture(NNS_TEXINFO* info, unsigned width, unsigned height, HyNnTextureDimension dim,
                                         unsigned short kind, unsigned short mag) {
    if (info == nullptr) {
        return 0;
    }
    _setDefaultFilterMode(kind, mag);
    GLenum target = GL_TEXTURE_2D;
    if (dim == HY_NN_TEXTURE_DIMENSION_3D) {
        target = GL_TEXTURE_3D;
    } else if (dim == HY_NN_TEXTURE_DIMENSION_CUBE) {
        target = GL_TEXTURE_CUBE_MAP;
    }
    m_target = target;
    glGenTextures(1, &info->texname);
    glBindTexture(target, info->texname);
    _hyNnResetTextureDrawState();
    // The current settings stay at HY_NN_FILTER_DEFAULT, so the next _setCurrentFilterMode writes
    // the filters again.
    _hyNnApplyFilter(target, m_defaultKind, m_defaultMag);
    info->reserved[0] = info->reserved[1] = info->reserved[2] = 0;
    m_depth = 1;
    m_width = width;
    m_height = height;
    SetTextureInfo(info);
    return 1;
}

int HyNnTextureSurface::_setCurrentFilterMode(unsigned short kind, unsigned short mag) {
    if (m_info == nullptr) {
        return 1;
    }
    // The default was already adjusted by the load; an explicit kind is adjusted here.
    unsigned short k = kind == HY_NN_FILTER_DEFAULT ? m_defaultKind : _hyNnAdjustFilterKind(kind, m_levelCount);
    unsigned short m = mag == HY_NN_FILTER_DEFAULT ? m_defaultMag : mag;
    // Nothing is bound on this path, so callers can't count on the texture being bound afterwards.
    if (k == m_currentKind && m == m_currentMag) {
        return 1;
    }
    m_currentKind = k;
    m_currentMag = m;
    glBindTexture(m_target, m_info->texname);
    _hyNnApplyFilter(m_target, k, m);
    return 1;
}

unsigned HyNnGenerateDummyTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, DUMMY_SIZE, DUMMY_SIZE, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 dummyTextureData);
    // Only level 0 exists, so the chain is declared to end there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glClientActiveTexture(GL_TEXTURE0);
    // Each unit gets the dummy bound and enabled for one empty strip. The second loop disables
    // texturing again but leaves the binding.
    for (GLint i = 0; i < units; i++) {
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    glBegin(GL_TRIANGLE_STRIP);
    glEnd();
    for (GLint i = 0; i < units; i++) {
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        glDisable(GL_TEXTURE_2D);
    }
    // Callers expect unit 0 to be the active one.
    glActiveTexture(GL_TEXTURE0);
    gDummyTexName = name;
    return name;
}

// Zeroing the name makes a second call harmless and makes HyNnGetDummyTextureName return 0.
int HyNnReleaseDummyTexture() {
    if (gDummyTexName) {
        GLuint name = gDummyTexName;
        glDeleteTextures(1, &name);
        gDummyTexName = 0;
    }
    return 1;
}

unsigned HyNnGetDummyTextureName() { return gDummyTexName; }

// Compared at upload with the bytes of one level, or of one slice in a volume, so it affects later
// loads and not textures already in GL.
void HyNnSetTextureReduceThreshold(unsigned bytes) { g_TexLODReduceThreshold = bytes; }
unsigned HyNnGetTextureReduceThreshold() { return g_TexLODReduceThreshold; }
// Read whenever a kind is adjusted; textures keep the filter they have until the next load or
// filter change.
void HyNnSetTexMapDefaultTriLinear(unsigned on) { g_TexMapDefaultTriLinear = on; }
unsigned HyNnGetTexMapDefaultTriLinear() { return g_TexMapDefaultTriLinear; }
void HyNnSetTexMapDefaultVolatileTexture(unsigned on) { g_VolatileTexture = on; }
unsigned HyNnGetTexMapDefaultVolatileTexture() { return g_VolatileTexture; }
