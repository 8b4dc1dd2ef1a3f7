// Streams texture levels to OpenGL from a first-in, first-out list. _subTexQueue appends a
// request; am1TexExec starts a run, in which _subExec works on the head, first creating the
// level's storage and then sending rows while the texel budget lasts. A request keeps the caller's
// data pointer, not a copy, so the pixels must stay valid until IsReady gives 1 for the name. The
// am1Tex functions share the server in s_pSubTexServer, and runs need a current GL context.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/varn/hy_subtex_varn.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <new>

namespace {

const int DEFAULT_STEP = 32;

CSubTexServer* s_pSubTexServer;

// Cube faces are bound through their cube map.
GLenum _subTexBindTarget(uint32_t target) {
    // The six face targets are consecutive values, so a range test finds them. Only the bind needs
    // the cube map; the uploads still take the face itself.
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) {
        return GL_TEXTURE_CUBE_MAP;
    }
    return target;
}

}  // namespace

CSubTexServer::CSubTexServer()
    : m_active(0), m_head(nullptr), m_tail(nullptr), m_step(DEFAULT_STEP), m_budget(0) {}

CSubTexServer::~CSubTexServer() {
    while (m_head) {
        SRequest* r = m_head;
        _unlink(r);
        delete r;
    }
}

// Takes r out of the list without freeing it. A missing neighbour means r was the head or the
// tail, so that end moves; removing a sole request leaves both ends null.
void CSubTexServer::_unlink(SRequest* r) {
    if (r->prev) {
        r->prev->next = r->next;
    } else {
        m_head = r->next;
    }
    if (r->next) {
        r->next->prev = r->prev;
    } else {
        m_tail = r->prev;
    }
    r->prev = nullptr;
    r->next = nullptr;
}

CSubTexServer::SRequest* CSubTexServer::Request(const SRequest& request) {
    SRequest* copy = new (std::nothrow) SRequest(request);
    if (copy == nullptr) {
        return nullptr;
    }
    copy->next = nullptr;
    copy->prev = m_tail;
    if (m_tail) {
        m_tail->next = copy;
    } else {
        m_head = copy;
    }
    m_tail = copy;
    return copy;
}

void CSubTexServer::_subExec() {
    SRequest* r = m_head;
    if (r == nullptr) {
        // Zero ends the loop in Exec, which would otherwise spin on an empty list.
        m_budget = 0;
        return;
    }
    glBindTexture(_subTexBindTarget(r->target), r->name);
    // Storage is made without data and costs no budget; the next call, still in the same run,
    // starts on the rows.
    if (r->rowsDone < 0) {
        glTexImage2D(r->target, r->level, GLint(r->internalFormat), r->width, r->height, 0, r->format, r->type,
                     nullptr);
        r->rowsDone = 0;
        return;
    }
    if (r->width > 0 && r->rowsDone < r->height) {
        const int k = r->compressed ? 4 : 1;
        // The budget becomes whole rows, or whole rows of 4 by 4 blocks when compressed. With 32
        // texels left, a width of 8 gives 4 rows. A width of 64 gives 0, raised to 1 so that the
        // level still advances; the budget then falls to -32 and the run ends.
        int rows = (m_budget / r->width) / k * k;
        if (rows <= 0) {
            rows = k;
        }
        if (rows > r->height - r->rowsDone) {
            rows = r->height - r->rowsDone;
        }
        m_budget -= r->width * rows;
        if (r->compressed) {
            int bw = r->width / 4 > 0 ? r->width / 4 : 1;
            int bh = rows / 4 > 0 ? rows / 4 : 1;
            // A block covers 16 texels and so takes unitSize * 16 / 8 bytes, which is 8 at 4 bits
            // per texel. Levels smaller than a block still send one.
            int bytes = bw * bh * r->unitSize * 2;
            glCompressedTexSubImage2D(r->target, r->level, 0, r->rowsDone, r->width, rows, r->internalFormat, bytes,
                                      r->data);
            r->data += bytes;
        } else {
            // Level rows are packed without padding.
            GLint alignment = 4;
            // The old alignment is restored afterwards for other uploads. A row of 5 texels at 3
            // bytes has 15 bytes, and an alignment of 4 would make GL step 16.
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(r->target, r->level, 0, r->rowsDone, r->width, rows, r->format, r->type, r->data);
            glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
            r->data += std::size_t(rows) * std::size_t(r->unitSize) * std::size_t(r->width);
        }
        glBegin(GL_POLYGON);
        glEnd();
        r->rowsDone += rows;
    } else {
        m_budget = 0;
    }
    if (r->rowsDone >= r->height || r->width <= 0) {
        _unlink(r);
        delete r;
    }
}

void CSubTexServer::Exec() {
    m_budget = m_step;
    if (m_step < 1) {
        return;
    }
    while (m_budget > 0) {
        _subExec();
    }
}

void CSubTexServer::Flush() {
    while (m_head) {
        Exec();
    }
}

int CSubTexServer::SetStep(int step) {
    // Flush relies on a step of at least 1: with less, Exec would return without taking anything
    // off the list.
    m_step = step > 0 ? step : 1;
    return step;
}

void CSubTexServer::SetActive(NNE_BOOL active) { m_active = active; }

NNE_BOOL CSubTexServer::IsActive() const { return m_active; }

int CSubTexServer::IsReady(unsigned name) const {
    for (const SRequest* r = m_head; r; r = r->next) {
        if (r->name == name) {
            return 0;
        }
    }
    return 1;
}

void CSubTexServer::Delete(unsigned name) {
    SRequest* r = m_head;
    while (r) {
        // next is read before r may be freed. The walk goes on after a match, as the levels and
        // faces of one texture are separate requests under the same name.
        SRequest* next = r->next;
        if (r->name == name) {
            _unlink(r);
            delete r;
        }
        r = next;
    }
}

void CSubTexServer::DebugDisp(int, int) const {}

CSubTexServer* am1TexInit() {
    // Repeated calls return the existing server; null means it could not be allocated.
    if (s_pSubTexServer == nullptr) {
        s_pSubTexServer = new (std::nothrow) CSubTexServer();
    }
    return s_pSubTexServer;
}

void am1TexExit() {
    // Requests still queued are freed without being uploaded.
    delete s_pSubTexServer;
    s_pSubTexServer = nullptr;
}

void am1TexExec() {
    if (s_pSubTexServer) {
        s_pSubTexServer->Exec();
    }
}

void am1TexFlush() {
    if (s_pSubTexServer) {
        s_pSubTexServer->Flush();
    }
}

int am1TexSetStep(int step) { return s_pSubTexServer ? s_pSubTexServer->SetStep(step) : 0; }

void am1TexSetActive(NNE_BOOL active) {
    if (s_pSubTexServer) {
        s_pSubTexServer->SetActive(active);
    }
}

NNE_BOOL am1TexIsActive() { return s_pSubTexServer ? s_pSubTexServer->IsActive() : 0; }

int am1TexIsReady(unsigned name) { return s_pSubTexServer ? s_pSubTexServer->IsReady(name) : 1; }

void am1TexDelete(unsigned name) {
    if (s_pSubTexServer) {
        s_pSubTexServer->Delete(name);
    }
}

void am1TexDebugDisp(int x, int y) {
    if (s_pSubTexServer) {
        s_pSubTexServer->DebugDisp(x, y);
    }
}

namespace {

// Queues one level whose storage is still to be made.
int _subTexQueue(int compressed, unsigned name, unsigned target, int level, int internalFormat, int width,
                 int height, unsigned format, unsigned type, int unitSize, const void* data) {
    if (s_pSubTexServer == nullptr) {
        return 0;
    }
    CSubTexServer::SRequest r = {};
    r.compressed = compressed;
    r.name = name;
    r.target = target;
    r.level = level;
    r.width = width;
    r.height = height;
    r.internalFormat = uint32_t(internalFormat);
    r.format = format;
    r.type = type;
    r.unitSize = unitSize;
    r.data = static_cast<const uint8_t*>(data);
    r.rowsDone = -1;
    return s_pSubTexServer->Request(r) ? 1 : 0;
}

}  // namespace

int am1TexTexImage2D(unsigned name, unsigned target, int level, int internalFormat, int width, int height, int,
                     unsigned format, unsigned type, int bytesPerTexel, const void* pixels) {
    return _subTexQueue(0, name, target, level, internalFormat, width, height, format, type, bytesPerTexel, pixels);
}

int am1TexCompressedTexImage2D(unsigned name, unsigned target, int level, int internalFormat, int width, int height,
                               int, int bitsPerTexel, const void* data) {
    // The format and type given here serve only the creation of the empty storage; the compressed
    // rows are sent by internalFormat.
    return _subTexQueue(1, name, target, level, internalFormat, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        bitsPerTexel, data);
}

CSubTexServer* am1TexGetServer() { return s_pSubTexServer; }
