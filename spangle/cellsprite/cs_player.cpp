/*
 * Plays an animation bank of a scene: it advances a frame counter, evaluates the casts' motion
 * tracks at that frame and builds a draw queue with transformed corners, colours and visibility.
 * Track values go into a per-cast status, then through the matrix stack, which hands a parent's
 * transform, colour and visibility down to its children, and from there into the queue. SetScene
 * sizes the arrays, and InitializeScene must follow once the crops are set, since it fills the
 * face indices CalcScene relies on. After that, a frame is NextFrame and then CalcScene. The
 * matrix stack and the two no-inherit flags are shared by all players, so scene calculations must
 * not overlap.
 */
#include "spangle/cellsprite/cs_player.h"

#include <cmath>
#include <cstring>

namespace CellSprite {

namespace {

bool s_bNoInheritRotate;
bool s_bNoInheritScale;

const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TMATRIX _unitMatrix()
{
    TMATRIX m;
    memcpy(m.full, kIdentity3, sizeof(kIdentity3));
    memcpy(m.scaleOnly, kIdentity3, sizeof(kIdentity3));
    memcpy(m.rotateOnly, kIdentity3, sizeof(kIdentity3));
    m.color = TCOLOR{255, 255, 255, 255};
    m.visible = 1;
    return m;
}

// out = a x b for row-major 3 x 3 matrices; out may be a or b.
void _mul3(float* out, const float* a, const float* b)
{
    float r[9];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            r[i * 3 + j] = a[i * 3 + 0] * b[0 * 3 + j] + a[i * 3 + 1] * b[1 * 3 + j] + a[i * 3 + 2] * b[2 * 3 + j];
        }
    }
    memcpy(out, r, sizeof(r));
}

// Sets the 2 x 2 part of dst from src (identity for null src).
void _set2x2(float* dst, const float* src)
{
    const float* s = src != nullptr ? src : kIdentity3;
    // Elements 2 and 5, the translation, are left alone, so a cast can shed its parent's rotation
    // or scale without moving.
    dst[0] = s[0];
    dst[1] = s[1];
    dst[3] = s[3];
    dst[4] = s[4];
}

bool _isWhite(const TCOLOR& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

} // namespace

// Must stay defined above s_MatStack: statics in one file are initialised in order, and the
// CMatrixStack constructor copies this matrix as its current one.
const TMATRIX s_UnitMatrix = _unitMatrix();
CMatrixStack s_MatStack;

void MatrixMakeIdentity(TMATRIX* m)
{
    *m = s_UnitMatrix;
}

void MatrixMakeIdentityLite(TMATRIX* m)
{
    memcpy(m->full, kIdentity3, sizeof(kIdentity3));
}

void MatrixMultiplyOpt(TMATRIX* out, const TMATRIX* a, const TMATRIX* b, bool colour, bool scale, bool rotate)
{
    // Built in a local so that out may be a or b. Without colour, out keeps the colour and
    // visibility it had, so it must already hold valid ones.
    TMATRIX r;
    _mul3(r.full, a->full, b->full);
    if (scale && !s_bNoInheritScale) {
        _mul3(r.scaleOnly, a->scaleOnly, b->scaleOnly);
    } else {
        memcpy(r.scaleOnly, kIdentity3, sizeof(kIdentity3));
    }
    if (rotate && !(s_bNoInheritRotate && s_bNoInheritScale)) {
        _mul3(r.rotateOnly, a->rotateOnly, b->rotateOnly);
    } else {
        memcpy(r.rotateOnly, kIdentity3, sizeof(kIdentity3));
    }
    if (colour) {
        ColorCharacter(&r.color, &a->color, &b->color);
        r.visible = (a->visible && b->visible) ? 1 : 0;
    } else {
        r.color = out->color;
        r.visible = out->visible;
    }
    *out = r;
}

void MatrixMultiply(TMATRIX* out, const TMATRIX* a, const TMATRIX* b)
{
    MatrixMultiplyOpt(out, a, b, true, true, true);
}

void MatrixMultiplyLite(TMATRIX* out, const TMATRIX* a, const TMATRIX* b, bool colour)
{
    float full[9];
    _mul3(full, a->full, b->full);
    TCOLOR c{0, 0, 0, 0};
    uint32_t visible = 0;
    if (colour) {
        ColorCharacter(&c, &a->color, &b->color);
        visible = (a->visible && b->visible) ? 1 : 0;
    }
    memcpy(out->full, full, sizeof(full));
    out->color = c;
    out->visible = visible;
}

void PointMultiply(TPOINTF* p, TMATRIX* m)
{
    const float* f = m->full;
    // Both are copied first because p->x is overwritten before p->y is computed.
    const float x = p->x, y = p->y;
    p->x = f[0] * x + f[1] * y + f[2];
    p->y = f[3] * x + f[4] * y + f[5];
}

void ColorCharacter(TCOLOR* out, const TCOLOR* a, const TCOLOR* b)
{
    // Copies let out be a or b. A factor of 255 leaves the other unchanged, and results round
    // down: 128 x 128 / 255 gives 64.
    const TCOLOR x = *a, y = *b;
    out->r = uint8_t(unsigned(x.r) * y.r / 255);
    out->g = uint8_t(unsigned(x.g) * y.g / 255);
    out->b = uint8_t(unsigned(x.b) * y.b / 255);
    out->a = uint8_t(unsigned(x.a) * y.a / 255);
}

void SetNoInheritMode(bool noInheritRotate, bool noInheritScale)
{
    s_bNoInheritRotate = noInheritRotate;
    s_bNoInheritScale = noInheritScale;
}

CMatrixStack::CMatrixStack()
{
    Initialize();
}

CMatrixStack::~CMatrixStack() = default;

void CMatrixStack::Initialize()
{
    m_depth = 0;
    m_current = s_UnitMatrix;
}

bool CMatrixStack::Push()
{
    if (m_depth >= kDepth) {
        return false;
    }
    m_saved[m_depth++] = m_current;
    return true;
}

bool CMatrixStack::Pop()
{
    if (m_depth <= 0) {
        return false;
    }
    m_current = m_saved[--m_depth];
    return true;
}

// Goes back to the parent's state without popping it, so the next sibling can start from it too;
// at depth 0 that state is the unit matrix.
void CMatrixStack::Restore()
{
    m_current = m_depth > 0 ? m_saved[m_depth - 1] : s_UnitMatrix;
}

void CMatrixStack::Transrate(float x, float y)
{
    const float t[9] = {1, 0, x, 0, 1, y, 0, 0, 1};
    _mul3(m_current.full, m_current.full, t);
}

void CMatrixStack::Rotate(float degrees)
{
    const float a = degrees * 0.01745328f;
    const float c = std::cos(a), s = std::sin(a);
    TMATRIX t = s_UnitMatrix;
    // With this sign layout, 90 degrees takes the point (1, 0) to about (0, -1). The colour in t
    // is white, so the product below leaves the current colour as it is.
    const float r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    memcpy(t.full, r, sizeof(r));
    memcpy(t.rotateOnly, r, sizeof(r));
    MatrixMultiplyOpt(&m_current, &m_current, &t, true, false, true);
}

void CMatrixStack::Scale(float x, float y)
{
    TMATRIX t = s_UnitMatrix;
    const float d[9] = {x, 0, 0, 0, y, 0, 0, 0, 1};
    memcpy(t.full, d, sizeof(d));
    memcpy(t.scaleOnly, d, sizeof(d));
    MatrixMultiplyOpt(&m_current, &m_current, &t, true, true, false);
}

CSpritePlayer::CSpritePlayer()
    : m_queue(nullptr), m_status(nullptr), m_faceIndex(nullptr), m_queueCount(0), m_bankNo(0), m_loopCount(1),
      m_scene(nullptr), m_crops(nullptr), m_frame(0.0f), m_castBase(0), m_speed(1.0f), m_loop(false),
      m_economy(true), m_rotationDropped(false), m_scaleDropped(false)
{
}

CSpritePlayer::~CSpritePlayer()
{
    Free();
}

void CSpritePlayer::Free()
{
    delete[] m_queue;
    delete[] m_status;
    delete[] m_faceIndex;
    m_queue = nullptr;
    m_status = nullptr;
    m_faceIndex = nullptr;
    m_queueCount = 0;
}

void CSpritePlayer::Initialize(int n)
{
    Free();
    if (n > 0) {
        m_queue = new TDRAWQUEUE[size_t(n)]();
        m_status = new TSPRITESTATUS[size_t(n)]();
        m_faceIndex = new int32_t[size_t(n)]();
        m_queueCount = n;
    }
}

void CSpritePlayer::SetScene(CScene* scene)
{
    m_scene = scene;
    if (scene == nullptr) {
        Free();
        return;
    }
    // One entry per cast over all families, laid end to end. With families of 3 and 2 casts the
    // second starts at entry 3, so its cast 1 uses entry 4; m_castBase holds that start during a
    // pass.
    int n = 0;
    for (int i = 0; i < scene->GetFamilyCount(); i++) {
        n += scene->GetFamily(i)->casts.GetCount();
    }
    Initialize(n);
}

bool CSpritePlayer::InitializeScene()
{
    if (m_scene == nullptr || m_crops == nullptr || m_queue == nullptr) {
        return false;
    }
    m_rotationDropped = false;
    m_scaleDropped = false;
    m_castBase = 0;
    for (int i = 0; i < m_scene->GetFamilyCount(); i++) {
        CFamily* family = m_scene->GetFamily(i);
        InitializeFamily(family);
        m_castBase += family->casts.GetCount();
    }
    m_castBase = 0;
    return true;
}

bool CSpritePlayer::InitializeFamily(CFamily* family)
{
    const int casts = family->casts.GetCount();
    // The second test keeps the writes inside the arrays should the scene hold more casts now than
    // when SetScene counted them.
    for (int j = 0; j < casts && m_castBase + j < m_queueCount; j++) {
        CCast* cast = family->casts.GetCast(j);
        if (cast == nullptr) {
            continue;
        }
        const int faceId = family->faces.GetFaceIDFromMatrixIndex(cast->faceIndex);
        m_faceIndex[m_castBase + j] = faceId;
        CFace* face = family->faces.GetFace(faceId);
        TSPRITESTATUS* s = &m_status[m_castBase + j];
        s->position = cast->position;
        s->scale = cast->scale;
        s->rotation = cast->rotation;
        s->hide = 0;
        memcpy(s->user, cast->user, sizeof(s->user));
        if (face != nullptr) {
            s->color = face->color;
            memcpy(s->cornerColor, face->cornerColor, sizeof(s->cornerColor));
            s->textureIndex = face->textureIndex;
            CCropList* list = m_crops != nullptr ? m_crops->GetCropList(face->textureIndex) : nullptr;
            if (face->textureIndex >= 0 && face->cropIndex >= 0 && list != nullptr) {
                s->crop = *list->GetCrop(face->cropIndex);
            }
        }
        if (!(cast->flags & CAST_INHERIT_ROTATION)) {
            m_rotationDropped = true;
        }
        if (!(cast->flags & CAST_INHERIT_SCALE)) {
            m_scaleDropped = true;
        }
    }
    return true;
}

void CSpritePlayer::SetLoop(bool loop)
{
    m_loop = loop;
    m_loopCount = loop ? -1 : 1;
}

// Counts passes: 0 and 1 play once, 3 plays three times, and a negative n repeats without end. The
// return value tells whether playback will loop.
bool CSpritePlayer::SetLoopCount(int n)
{
    m_loopCount = n;
    m_loop = n < 0 || n > 1;
    return m_loop;
}

TSPRITESTATUS* CSpritePlayer::GetSpriteStatus(int i)
{
    return m_status != nullptr && i >= 0 && i < m_queueCount ? &m_status[i] : nullptr;
}

TDRAWQUEUE* CSpritePlayer::GetDrawQueue(int i)
{
    return m_queue != nullptr && i >= 0 && i < m_queueCount ? &m_queue[i] : nullptr;
}

CAnimBank* CSpritePlayer::_currentBank()
{
    if (m_scene == nullptr || m_bankNo < 0 || m_bankNo >= m_scene->GetAnimBankCount()) {
        return nullptr;
    }
    return m_scene->GetAnimBank(m_bankNo);
}

// Decides whether playback may wrap, and uses up one pass if so. From a count of 3 it returns true
// twice, leaving 1, and the third end stops playback; a negative count is not lowered.
bool CSpritePlayer::_passEnd()
{
    if (!m_loop) {
        return false;
    }
    if (m_loopCount < 0) {
        return true;
    }
    if (m_loopCount <= 1) {
        return false;
    }
    m_loopCount--;
    return true;
}

void CSpritePlayer::NextFrame(float step)
{
    if (m_scene == nullptr) {
        return;
    }
    m_frame += m_speed * step;
    CAnimBank* bank = _currentBank();
    if (bank == nullptr) {
        return;
    }
    const int end = bank->GetEndFrame();
    if (m_frame >= float(end)) {
        if (_passEnd() && end > 0) {
            // The fraction is split off because % needs integers. With end 60, frame 61.5 becomes
            // 61 % 60 + 0.5 = 1.5, so no time is lost at the wrap.
            const float whole = std::trunc(m_frame);
            m_frame = float(int64_t(whole) % end) + (m_frame - whole);
        } else {
            m_frame = float(end);
            m_loopCount = 0;
            m_loop = false;
        }
    }
    if (m_frame < 0.0f) {
        if (_passEnd() && end > 0) {
            // Backward play: % keeps the sign in C++, so with end 60, frame -0.5 gives r = -0.5
            // and lands on 59.5, while -60 gives 0 and stays there.
            const float whole = std::trunc(m_frame);
            const float r = float(int64_t(whole) % end) + (m_frame - whole);
            m_frame = r < 0.0f ? float(end) + r : r;
        } else {
            m_frame = 0.0f;
            m_loopCount = 0;
            m_loop = false;
        }
    }
}

bool CSpritePlayer::CalcScene(bool force)
{
    if (m_scene == nullptr || m_crops == nullptr || m_queue == nullptr) {
        return false;
    }
    m_castBase = 0;
    // Must precede the families, since MatrixMultiplyOpt reads these flags and another player may
    // have left its own in them.
    SetNoInheritMode(m_rotationDropped, m_scaleDropped);
    for (int i = 0; i < m_scene->GetFamilyCount(); i++) {
        CFamily* family = m_scene->GetFamily(i);
        s_MatStack.Initialize();
        ProcessFamily(family, 0, force);
        m_castBase += family->casts.GetCount();
    }
    m_castBase = 0;
    return true;
}

bool CSpritePlayer::ProcessFamily(CFamily* family, int index, bool force)
{
    // One budget for the whole tree: a family of 5 casts gets 5 visits, shared through the pointer
    // by the recursive calls. Child or sibling links that form a loop therefore end instead of
    // running for ever.
    int visitsLeft = family->casts.GetCount();
    return _processChain(family, index, force, &visitsLeft);
}

bool CSpritePlayer::_processChain(CFamily* family, int index, bool force, int* visitsLeft)
{
    CAnimBank* bank = _currentBank();
    if (bank == nullptr) {
        return false;
    }
    const int castCount = family->casts.GetCount();
    while (index >= 0 && *visitsLeft > 0) {
        --*visitsLeft;
        CCast* cast = family->casts.GetCast(index);
        if (cast == nullptr || m_castBase + index >= m_queueCount) {
            break;
        }
        const int faceId = m_faceIndex[m_castBase + index];
        CFace* face = family->faces.GetFace(faceId);
        CMotion* motion = bank->GetMotionFromID(cast->matrixIndex);
        // The queue entry is addressed by the face, which must lie within the family's entries.
        if (face != nullptr && motion != nullptr && faceId < castCount) {
            TDRAWQUEUE* q = &m_queue[m_castBase + faceId];
            TSPRITESTATUS* s = &m_status[m_castBase + index];
            q->inUse = 1;
            motion->hide.CalcFrame(&s->hide, m_frame);
            q->visible = s->hide == 0;
            // In economy mode a cast hidden by its own track skips the other tracks and keeps the
            // status of its last evaluated frame; force, or economy off, computes it anyway.
            const bool evaluate = q->visible || force || !m_economy;
            if (evaluate) {
                motion->floats[TRACK_POS_X].CalcFrame(&s->position.x, m_frame);
                motion->floats[TRACK_POS_Y].CalcFrame(&s->position.y, m_frame);
                motion->floats[TRACK_SCALE_X].CalcFrame(&s->scale.x, m_frame);
                motion->floats[TRACK_SCALE_Y].CalcFrame(&s->scale.y, m_frame);
                motion->floats[TRACK_ROTATION].CalcFrame(&s->rotation, m_frame);
                motion->color.CalcFrame(&s->color, m_frame);
                for (int k = 0; k < 4; k++) {
                    motion->corners[k].CalcFrame(&s->cornerColor[k], m_frame);
                }
                for (int k = 0; k < 3; k++) {
                    motion->user[k].CalcFrame(&s->user[k], m_frame);
                }
                s->worldPosition = TPOINTF{0.0f, 0.0f};
                q->color = s->color;
                q->cornerColor[0] = s->cornerColor[0];
                // Entries 1 and 2 swap: the queue lists corners in the order of the corner array
                // below, while status entry 1 belongs to the corner at (-px, h - py).
                q->cornerColor[1] = s->cornerColor[2];
                q->cornerColor[2] = s->cornerColor[1];
                q->cornerColor[3] = s->cornerColor[3];
                if (face->kind == kFacePicture) {
                    motion->pattern.CalcCrop(&s->crop, &s->textureIndex, m_crops, &face->patterns, m_frame);
                    q->crop = s->crop;
                    q->textureIndex = s->textureIndex;
                }
            }
            s_MatStack.Restore();
            TMATRIX* cur = s_MatStack.GetCurrent();
            if (evaluate) {
                if (cast->flags & CAST_RELATIVE_POSITION) {
                    // Has to come before rotation or scale is shed below, so that the offset is
                    // still taken in the parent's axes.
                    s_MatStack.Transrate(s->position.x, s->position.y);
                }
                q->color = s->color;
                if ((cast->flags & CAST_INHERIT_COLOR) && !_isWhite(cur->color)) {
                    ColorCharacter(&q->color, &q->color, &cur->color);
                }
                // Children multiply by the colour stored here, so a cast that does not inherit
                // colour also cuts its children off from the colours above it.
                cur->color = q->color;
            }
            if (!(cast->flags & CAST_INHERIT_VISIBILITY)) {
                cur->visible = 1;
            }
            // Own and inherited visibility must both hold. The result goes into cur so that a
            // hidden parent hides the children that inherit visibility.
            q->visible = (q->visible && cur->visible) ? 1 : 0;
            cur->visible = q->visible;
            if (q->visible || force || !m_economy) {
                if (!(cast->flags & CAST_INHERIT_ROTATION)) {
                    _set2x2(cur->full, cur->scaleOnly);
                    _set2x2(cur->rotateOnly, nullptr);
                }
                if (!(cast->flags & CAST_INHERIT_SCALE)) {
                    if (cast->flags & CAST_INHERIT_ROTATION) {
                        _set2x2(cur->full, cur->rotateOnly);
                        _set2x2(cur->scaleOnly, nullptr);
                    } else {
                        _set2x2(cur->full, nullptr);
                        _set2x2(cur->scaleOnly, nullptr);
                    }
                }
                if (!(cast->flags & CAST_RELATIVE_POSITION)) {
                    // An absolute position replaces the parent's translation. Rotate and Scale
                    // multiply on the right with no offset of their own, so it stays as set here.
                    cur->full[2] = s->position.x;
                    cur->full[5] = s->position.y;
                }
                // Products on the right apply in reverse: a corner is scaled first, then rotated,
                // then moved.
                s_MatStack.Rotate(s->rotation);
                s_MatStack.Scale(s->scale.x, s->scale.y);
                s->worldPosition = TPOINTF{0.0f, 0.0f};
                PointMultiply(&s->worldPosition, cur);
                if (face->kind == kFacePicture && (face->drawable || force)) {
                    const float w = float(face->size.x), h = float(face->size.y);
                    const float px = cast->pivot.x, py = cast->pivot.y;
                    // Corners are relative to the pivot, which rotation and scale leave in place:
                    // size 100 x 50 with pivot (50, 25) gives x from -50 to 50 and y from -25 to
                    // 25.
                    q->corner[0] = TPOINTF{-px, -py};
                    q->corner[1] = TPOINTF{w - px, -py};
                    q->corner[2] = TPOINTF{-px, h - py};
                    q->corner[3] = TPOINTF{w - px, h - py};
                    q->faceFlags = face->flags;
                    for (int k = 0; k < 4; k++) {
                        // The corner colours were refilled from the status earlier in this call,
                        // so the product does not build up over frames. White is skipped because
                        // it would change nothing.
                        if (!_isWhite(q->color)) {
                            ColorCharacter(&q->cornerColor[k], &q->cornerColor[k], &q->color);
                        }
                        PointMultiply(&q->corner[k], cur);
                    }
                } else {
                    // Clears only the queue entry; cur->visible was set earlier, so children of a
                    // cast that draws no picture can still show.
                    q->visible = 0;
                }
            }
        }
        if (cast->child >= 0) {
            // A tree deeper than the stack loses the children below that level, and Pop runs only
            // after a Push that succeeded.
            if (s_MatStack.Push()) {
                _processChain(family, cast->child, false, visitsLeft);
                s_MatStack.Pop();
            }
        }
        index = cast->next;
    }
    return true;
}

TMATRIX* CMatrixStack::GetCurrent()
{
    return &m_current;
}

int CMatrixStack::GetDepth() const
{
    return m_depth;
}

CScene* CSpritePlayer::GetScene()
{
    return m_scene;
}

void CSpritePlayer::SetTexCrops(CTexCrops* crops)
{
    m_crops = crops;
}

CTexCrops* CSpritePlayer::GetTexCrops()
{
    return m_crops;
}

float CSpritePlayer::GetFrame() const
{
    return m_frame;
}

void CSpritePlayer::SetFrame(float frame)
{
    m_frame = frame;
}

int CSpritePlayer::GetAnimBankNo() const
{
    return m_bankNo;
}

// The number is stored unchecked: _currentBank returns null when it lies outside the scene's
// banks, and _processChain then leaves the queue as it was.
void CSpritePlayer::SetAnimBankNo(int bank)
{
    m_bankNo = bank;
}

float CSpritePlayer::GetSpeed() const
{
    return m_speed;
}

// Multiplies the step given to NextFrame, so a negative speed with a positive step plays backward
// and wraps or stops at frame 0.
void CSpritePlayer::SetSpeed(float speed)
{
    m_speed = speed;
}

bool CSpritePlayer::GetEconomyMode() const
{
    return m_economy;
}

void CSpritePlayer::SetEconomyMode(bool on)
{
    m_economy = on;
}

bool CSpritePlayer::IsLoop() const
{
    return m_loop;
}

int CSpritePlayer::GetLoopCount() const
{
    return m_loopCount;
}

int CSpritePlayer::GetQueueCount() const
{
    return m_queueCount;
}

} // namespace CellSprite
