// Makes GL textures from a format word or from texture memory and keeps every registered unit in
// the texture system's lists. Construction registers the unit first, then allocates empty storage,
// uploads at once or, with background loading on, holds the pixels as pending and joins the upload
// queue. ExecLoad later does the upload and moves the head of the queue to the uploaded list. The
// lists are threaded through the units: m_next and m_prev serve the unit list, while m_loadNext
// and m_loadPrev serve whichever load list m_loadList names. Destruction leaves the lists before
// the surface goes.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/varn/hy_texunit_varn.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <new>

#include "graphics/hy_container.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_subtex_varn.h"
#include "graphics/varn/hy_texsystem_varn.h"

namespace {

const int NOTIFY_LEVEL = 3;
const uint32_t HEAP_TAG = 0;

enum : int {
    HY_CODE_NO_TEXTURE_SYSTEM = 24,
    HY_CODE_ALLOCATION_FAILED = 32,
    HY_CODE_SURFACE_CREATION_FAILED = 36,
    HY_CODE_EMPTY_SURFACE = 37,
    HY_CODE_NOT_IMPLEMENTED = 119,
};

// Which of the system's two load lists holds a unit.
enum : int {
    // Units uploaded at once or given empty storage stay on this value.
    LOAD_LIST_NONE = 0,
    LOAD_LIST_QUEUE = 1,
    LOAD_LIST_UPLOADED = 2,
};

struct StorageFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// Storage of kinds 0xF5 (two-dimensional) and 0xF9 (cube map) by the low byte.
StorageFormat _hyTextureStorageFormat(uint32_t kind, uint32_t low) {
    // For 20 and 24 a cube map changes just the transfer type, which describes no pixels here
    // because storage is made from null data. For 22 it also changes the internal format, from
    // 16-bit to 32-bit floats.
    const bool cube = kind == HY_TEXTURE_FORMAT_CUBE;
    switch (low) {
    case 20:
        return {GL_RGBA16F_ARB, GL_RGBA, GLenum(cube ? GL_FLOAT : GL_HALF_FLOAT_ARB)};
    case 21:
        return {GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT};
    case 22:
        if (cube) {
            return {GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA, GL_FLOAT};
        }
        return {GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_ARB};
    case 23:
        return {GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA, GL_FLOAT};
    case 24:
        return {GL_LUMINANCE16F_ARB, GL_LUMINANCE, GLenum(cube ? GL_FLOAT : GL_HALF_FLOAT_ARB)};
    case 25:
        return {GL_LUMINANCE32F_ARB, GL_LUMINANCE, GL_FLOAT};
    default:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

// Works on the texture bound to GL_TEXTURE_2D. The border of 1.0 is the far end of the depth
// range, so with clamp-to-border a lookup outside the map passes the LEQUAL comparison. With
// GL_NONE the comparison is off and a lookup returns the stored depth as luminance.
void _hyTextureShadowSetup(GLenum compareMode) {
    const GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GLint(compareMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_LUMINANCE);
}

// The caller must have bound its texture to target. The minification filter has to be set because
// GL's default one needs mipmaps, and a texture with just level 0 would then be incomplete.
void _hyTextureFilterWrap(GLenum target, GLint filter, GLint wrap) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

// Frees nothing, so a pending copy or a list link held at this point would be lost. The count
// starts at 0: the first _addReference makes it 1 and the matching release deletes the unit.
void HyTextureUnit::_initParam() {
    m_refCount = 0;
    m_format = 0;
    m_pending = nullptr;
    m_pendingSize = 0;
    m_pendingOwned = 0;
    m_loaded = 0;
    m_loadNext = nullptr;
    m_loadPrev = nullptr;
    m_loadList = LOAD_LIST_NONE;
}

// The pointers are cleared before the system is checked, so the destructor finds null fields even
// when this fails. Without a system the unit gets the error status and joins no list.
void HyTextureUnit::_construct(HyTextureSystem* system) {
    m_surface = nullptr;
    m_next = nullptr;
    m_prev = nullptr;
    m_system = system;
    _initParam();
    SetTypeTag(HY_TAG_TEXTURE_UNIT);
    if (system == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_NO_TEXTURE_SYSTEM);
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    _addManage();
}

HyTextureUnit::HyTextureUnit(HyTextureSystem* system, NNS_TEXINFO* info, unsigned width, unsigned height,
                             unsigned format, const void* pixels) {
    _construct(system);
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    // For format 0xF5000014 the kind is 0xF5 and the low byte is 0x14, which is 20, so the unit
    // gets RGBA16F storage. The pixels argument is ignored for the kinds tested here.
    const uint32_t kind = format >> 24;
    int ok;
    if (kind == HY_TEXTURE_FORMAT_NULL || kind == HY_TEXTURE_FORMAT_NONE ||
        (kind >= HY_TEXTURE_FORMAT_COLOR && kind <= HY_TEXTURE_FORMAT_CUBE)) {
        ok = _setFormatTexture(info, width, height, format);
    } else {
        ok = _setDDSTexture(const_cast<void*>(pixels), info);
    }
    if (ok) {
        m_format = format;
    }
}

// There is no format word on this path, so m_format stays 0. Failure shows in the status bit, as
// the result of the set-up is dropped.
HyTextureUnit::HyTextureUnit(HyTextureSystem* system, const void* memory, NNS_TEXINFO* info, unsigned size) {
    _construct(system);
    if (!TestStatus(IZ_STATUS_ERROR)) {
        _setDDSTexture(const_cast<void*>(memory), info, size);
    }
}

HyTextureUnit::~HyTextureUnit() {
    // A unit without a system joined no list and took no pending memory, because _setDDSTexture
    // refuses to go on without one.
    if (m_system) {
        _unlinkLoad();
        _releasePending();
        _removeManage();
    }
    delete m_surface;
    m_surface = nullptr;
    WriteDeadTag();
}

int HyTextureUnit::_setFormatTexture(NNS_TEXINFO* info, unsigned width, unsigned height, unsigned format) {
    const uint32_t kind = format >> 24;
    // Handled before a surface is made: the unit reports code 119 yet counts as loaded, and with
    // m_surface null its width and height read 0.
    if (kind == HY_TEXTURE_FORMAT_NONE) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_NOT_IMPLEMENTED);
        m_loaded = 1;
        return 1;
    }
    m_surface = new (std::nothrow) HyNnTextureSurface();
    // When just info is null, the new surface stays in m_surface and the destructor frees it.
    if (m_surface == nullptr || info == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_SURFACE_CREATION_FAILED);
        SetStatus(IZ_STATUS_ERROR);
        return 0;
    }
    const HyNnTextureDimension dim =
        kind == HY_TEXTURE_FORMAT_CUBE ? HY_NN_TEXTURE_DIMENSION_CUBE : HY_NN_TEXTURE_DIMENSION_2D;
    m_surface->SetupNullTexture(info, width, height, dim, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT);
    const GLsizei w = GLsizei(width);
    const GLsizei h = GLsizei(height);
    switch (kind) {
    case HY_TEXTURE_FORMAT_COLOR: {
        StorageFormat f = _hyTextureStorageFormat(kind, format & 0xFF);
        glBindTexture(GL_TEXTURE_2D, info->texname);
        glTexImage2D(GL_TEXTURE_2D, 0, f.internalFormat, w, h, 0, f.format, f.type, nullptr);
        _hyTextureFilterWrap(GL_TEXTURE_2D, GL_LINEAR, GL_CLAMP);
        break;
    }
    case HY_TEXTURE_FORMAT_DEPTH_STENCIL:
        glBindTexture(GL_TEXTURE_2D, info->texname);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL_NV, w, h, 0, GL_DEPTH_STENCIL_NV, GL_UNSIGNED_INT_24_8_NV,
                     nullptr);
        _hyTextureFilterWrap(GL_TEXTURE_2D, GL_NEAREST, GL_CLAMP_TO_BORDER);
        _hyTextureShadowSetup(GL_NONE);
        break;
    case HY_TEXTURE_FORMAT_DEPTH:
    case HY_TEXTURE_FORMAT_DEPTH_LINEAR: {
        const bool linear = kind == HY_TEXTURE_FORMAT_DEPTH_LINEAR;
        glBindTexture(GL_TEXTURE_2D, info->texname);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Kind 0xF8 filters linearly and compares the R coordinate with the stored depth, while
        // 0xF7 reads the nearest depth as a plain value.
        _hyTextureFilterWrap(GL_TEXTURE_2D, linear ? GL_LINEAR : GL_NEAREST, GL_CLAMP_TO_BORDER);
        _hyTextureShadowSetup(linear ? GL_COMPARE_R_TO_TEXTURE_ARB : GL_NONE);
        break;
    }
    case HY_TEXTURE_FORMAT_CUBE: {
        StorageFormat f = _hyTextureStorageFormat(kind, format & 0xFF);
        glBindTexture(GL_TEXTURE_CUBE_MAP, info->texname);
        // GL treats a cube map as complete once all six faces share one square size and one
        // format, so width must equal height.
        for (int face = 0; face < 6; face++) {
            glTexImage2D(HyNnGetCubeMapTargetGL(HyNnCubeMapTarget(face)), 0, f.internalFormat, w, h, 0, f.format,
                         f.type, nullptr);
        }
        _hyTextureFilterWrap(GL_TEXTURE_CUBE_MAP, GL_LINEAR, GL_CLAMP_TO_EDGE);
        break;
    }
    default:
        break;
    }
    m_loaded = 1;
    return 1;
}

// Returns 1 for a queued upload too, with m_loaded still 0 until ExecLoad runs. A caller that
// needs the real pixels must look at IsLoaded, not at this result.
int HyTextureUnit::_setDDSTexture(void* memory, NNS_TEXINFO* info, unsigned size) {
    // A second set-up replaces the first.
    _unlinkLoad();
    _releasePending();
    delete m_surface;
    m_surface = nullptr;
    m_loaded = 0;

    unsigned ddsSize = 0;
    const void* dds = _hyNnSkipTexSurfaceHeader(memory, size, &ddsSize);
    if (dds == nullptr || info == nullptr || m_system == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_SURFACE_CREATION_FAILED);
        SetStatus(IZ_STATUS_ERROR);
        return 0;
    }
    // Rounds up to a multiple of 4: 4194 + 3 = 4197, and clearing the low two bits gives 4196.
    const unsigned fileSize = (HyNnGetDDSSize(dds, ddsSize) + 3) & ~3u;
    m_surface = new (std::nothrow) HyNnTextureSurface();
    if (m_surface == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_SURFACE_CREATION_FAILED);
        SetStatus(IZ_STATUS_ERROR);
        return 0;
    }
    // With background loading off the upload happens here, and the unit enters neither load list.
    if (!m_system->GetLoadBackGroundEnable()) {
        if (!m_surface->Setup(const_cast<void*>(dds), info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT, ddsSize)) {
            HyNotify(NOTIFY_LEVEL, HY_CODE_SURFACE_CREATION_FAILED);
            SetStatus(IZ_STATUS_ERROR);
            return 0;
        }
        m_loaded = 1;
        return 1;
    }
    if (m_system->GetLoadBackGroundCopy() && fileSize > 0) {
        void* copy = m_system->_allocTextureBuffer(fileSize);
        if (copy == nullptr) {
            HyNotify(NOTIFY_LEVEL, HY_CODE_ALLOCATION_FAILED);
            SetStatus(IZ_STATUS_ERROR);
            return 0;
        }
        // The padding after the last level may lie past the caller's memory.
        const unsigned available = fileSize < ddsSize ? fileSize : ddsSize;
        // With fileSize 4196 and ddsSize 4194, 4194 bytes are copied and the last 2 are zeroed.
        std::memcpy(copy, dds, available);
        std::memset(static_cast<uint8_t*>(copy) + available, 0, fileSize - available);
        m_pending = copy;
        m_pendingSize = fileSize;
        m_pendingOwned = 1;
    } else {
        // The unit borrows the caller's memory here, which must stay valid and unchanged until
        // ExecLoad has run.
        m_pending = const_cast<void*>(dds);
        m_pendingSize = ddsSize;
        m_pendingOwned = 0;
    }
    // The surface takes the request before the unit enters the queue, so ExecLoad finds it
    // prepared for SetupExec.
    m_surface->SetupReq(m_pending, info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT);
    _addLoad();
    return 1;
}

// The upload depends on m_pending, which is cleared straight after it, so a repeated call does not
// upload again.
int HyTextureUnit::ExecLoad() {
    const int list = m_loadList;
    if (m_pending) {
        if (m_surface) {
            m_surface->SetupExec(m_pending, m_pendingSize);
        }
        _releasePending();
        m_loaded = 1;
    }
    // The head of the queue goes to the front of the uploaded list. A unit deeper in the queue, or
    // one already uploaded, takes the other branch and ends on neither list.
    if (m_system && list == LOAD_LIST_QUEUE && m_system->m_queueHead == this) {
        m_system->m_queueHead = m_loadNext;
        if (m_loadNext) {
            m_loadNext->m_loadPrev = nullptr;
        }
        // A lone unit is both head and tail. A tail left pointing at it would make the next
        // _addLoad link behind a unit that has left the queue.
        if (m_system->m_queueTail == this) {
            m_system->m_queueTail = nullptr;
        }
        m_loadPrev = nullptr;
        m_loadNext = m_system->m_uploadedHead;
        if (m_loadNext) {
            m_loadNext->m_loadPrev = this;
        }
        m_system->m_uploadedHead = this;
        m_loadList = LOAD_LIST_UPLOADED;
    } else {
        _unlinkLoad();
        _releasePending();
    }
    return 1;
}

int HyTextureUnit::_reload(NNS_TEXINFO* info, const void* memory, unsigned size) {
    if (m_surface == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_EMPTY_SURFACE);
        return 0;
    }
    // A queued upload must run first, or its older pixels would later replace the ones sent below.
    ExecLoad();
    if (info && m_loaded && m_surface->GetTextureInfo()) {
        *info = *m_surface->GetTextureInfo();
    }
    m_surface->Reload(const_cast<void*>(memory), info, HY_NN_FILTER_DEFAULT, HY_NN_FILTER_DEFAULT, size);
    return 1;
}

int HyTextureUnit::_setCurrentFilterMode(unsigned short kind, unsigned short mag) {
    return m_surface ? m_surface->_setCurrentFilterMode(kind, mag) : 1;
}

NNS_TEXINFO* HyTextureUnit::_getTexInfo() const { return m_surface ? m_surface->GetTextureInfo() : nullptr; }
unsigned HyTextureUnit::_getWidth() const { return m_surface ? m_surface->GetWidth() : 0; }
unsigned HyTextureUnit::_getHeight() const { return m_surface ? m_surface->GetHeight() : 0; }

int HyTextureUnit::_setup(unsigned) { return 1; }

// Without a surface there is no texture name to ask about, so the answer is 0.
int HyTextureUnit::SubTextureIsReady() const {
    const NNS_TEXINFO* info = _getTexInfo();
    return info && am1TexIsReady(info->texname) ? 1 : 0;
}

// Needs a system and a unit not yet listed: a second call on the head would make the unit its own
// neighbour.
void HyTextureUnit::_addManage() {
    m_prev = nullptr;
    m_next = m_system->m_unitHead;
    if (m_next) {
        m_next->m_prev = this;
    }
    m_system->m_unitHead = this;
    m_system->m_unitCount++;
}

// An unlisted unit has no m_prev and is not the head, which tells it apart without a search. A
// repeated call therefore leaves the count as it is.
void HyTextureUnit::_removeManage() {
    if (m_prev) {
        m_prev->m_next = m_next;
    } else if (m_system->m_unitHead == this) {
        m_system->m_unitHead = m_next;
    } else {
        return;  // not in the list
    }
    if (m_next) {
        m_next->m_prev = m_prev;
    }
    m_prev = nullptr;
    m_next = nullptr;
    m_system->m_unitCount--;
}

// Adding at the tail while the server takes from the head keeps uploads in the order of their
// requests. The unit must be on no load list when this is called.
void HyTextureUnit::_addLoad() {
    m_loadNext = nullptr;
    m_loadPrev = m_system->m_queueTail;
    if (m_system->m_queueTail) {
        m_system->m_queueTail->m_loadNext = this;
    } else {
        m_system->m_queueHead = this;
    }
    m_system->m_queueTail = this;
    m_loadList = LOAD_LIST_QUEUE;
}

// Works at any position in either list. The uploaded list keeps no tail pointer, so the queue
// branch alone has one to repair.
void HyTextureUnit::_unlinkLoad() {
    if (m_system == nullptr || m_loadList == LOAD_LIST_NONE) {
        return;
    }
    if (m_loadList == LOAD_LIST_QUEUE) {
        if (m_loadPrev) {
            m_loadPrev->m_loadNext = m_loadNext;
        } else {
            m_system->m_queueHead = m_loadNext;
        }
        if (m_loadNext) {
            m_loadNext->m_loadPrev = m_loadPrev;
        } else {
            m_system->m_queueTail = m_loadPrev;
        }
    } else {
        if (m_loadPrev) {
            m_loadPrev->m_loadNext = m_loadNext;
        } else {
            m_system->m_uploadedHead = m_loadNext;
        }
        if (m_loadNext) {
            m_loadNext->m_loadPrev = m_loadPrev;
        }
    }
    m_loadPrev = nullptr;
    m_loadNext = nullptr;
    m_loadList = LOAD_LIST_NONE;
}

// An owned copy goes back to the system that allocated it, while borrowed memory is just
// forgotten. The cleared fields make a second call do nothing.
void HyTextureUnit::_releasePending() {
    if (m_pending && m_pendingOwned) {
        if (m_system) {
            m_system->_freeTextureBuffer(m_pending);
        } else {
            IzHeapFree(m_pending, HEAP_TAG);
        }
    }
    m_pending = nullptr;
    m_pendingSize = 0;
    m_pendingOwned = 0;
}

// The unit may be gone on return, so the caller must not touch it afterwards. A unit with count 0
// is deleted by its first release, and units must come from new.
void HyTextureUnit::_releaseReference() {
    if (--m_refCount < 1) {
        delete this;
    }
}
