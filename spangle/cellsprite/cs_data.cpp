/*
 * Turns scene and crop blocks into owned object trees and evaluates key-frame tracks at a given
 * time. A load attaches a temporary block reader, checks the four-character tag and lets each
 * object read its own fields in stored order, with a count ahead of each array. Evaluation wraps
 * the time for looping tracks, finds the segment that holds it and blends the two keys by the kind
 * of the earlier one. Pattern tracks go further: a key value picks a pattern, whose picture and
 * crop ids lead to a rectangle in the crop set. The reader moves forward through the data, so the
 * order of the read calls is the file format.
 */
#include "spangle/cellsprite/cs_data.h"

#include <cmath>
#include <cstring>

namespace CellSprite {

namespace {

// Stand-alone rectangle that crop look-ups return on a miss, so their callers can dereference the
// result without a null test.
TCROPDATA s_zeroCrop;

// The copy belongs to the caller and is released with delete[]; null text gives null, while empty
// text gives a one-byte string.
char* _copyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = strlen(text);
    char* copy = new char[n + 1];
    memcpy(copy, text, n + 1);
    return copy;
}

bool _readS8(CCustomDataBlock* block, int32_t* out)
{
    // The cast through signed char makes byte 0xFF read as -1 whether or not plain char is signed
    // on the platform.
    char c = 0;
    const bool ok = block->ReadChar(&c, 1);
    *out = int32_t(static_cast<signed char>(c));
    return ok;
}

// Widening from unsigned short keeps the result within 0 to 65535, so counts read this way cannot
// be negative.
bool _readU16(CCustomDataBlock* block, int32_t* out)
{
    unsigned short v = 0;
    const bool ok = block->ReadUShort(&v, 1);
    *out = v;
    return ok;
}

bool _readFloatValue(CCustomDataBlock* block, TKEYFRAME* key) { return block->ReadFloat(&key->value.f, 1); }
bool _readIntValue(CCustomDataBlock* block, TKEYFRAME* key) { return block->ReadInt(&key->value.i, 1); }
bool _readColorValue(CCustomDataBlock* block, TKEYFRAME* key) { return block->ReadColor(&key->value.c, 1); }

// The key whose segment decides the value at time, as the evaluation rules
// find it: sets *seg to the index i of the first key later than time whose
// predecessor's kind is handled (i - 1 is the segment's start; i = 0 means
// before the first key), or n when no key is later.
int _findSegment(const TKEYFRAME* keys, int n, float time, bool (*handled)(int32_t kind))
{
    for (int i = 0; i < n; i++) {
        // The comparison is strict, so a time exactly on a key belongs to the segment that key
        // starts: with keys at 0, 10 and 20, time 10 gives index 2. A segment of an unhandled kind
        // is passed over and the scan goes on.
        if (time < float(keys[i].frame)) {
            if (i == 0 || handled(keys[i - 1].kind)) {
                return i;
            }
        }
    }
    return n;
}

bool _allKinds(int32_t kind) { return kind == KEY_LINEAR || kind == KEY_CONSTANT || kind == KEY_HERMITE; }
// Colour tracks have no Hermite form, so their search does not stop at a segment of that kind.
bool _colorKinds(int32_t kind) { return kind == KEY_LINEAR || kind == KEY_CONSTANT; }

// The value between keys a and b (b = a + 1) at time by a's kind, in float.
float _segmentValue(const TKEYFRAME& a, const TKEYFRAME& b, float va, float vb, float time)
{
    // Both times are relative to key a. The calculators take the end value before the start value,
    // hence vb ahead of va.
    const float t = time - float(a.frame);
    const float length = float(b.frame - a.frame);
    switch (a.kind) {
    case KEY_HERMITE:
        // Both slopes come from the starting key: slopeIn is the slope with which the curve
        // arrives at key b, not the one with which it enters a.
        return CalcHermite(t, length, vb, va, a.slopeOut, a.slopeIn);
    case KEY_LINEAR:
        return CalcLinear(t, length, vb, va);
    default:
        return va;
    }
}

} // namespace

float CalcLinear(float t, float length, float to, float from)
{
    // Two keys on one frame have no segment between them.
    if (length == 0.0f) {
        return from;
    }
    // From 10 to 30 over 20 frames, t = 5 gives 20 x 5 / 20 + 10 = 15.
    return (to - from) * t / length + from;
}

float CalcHermite(float t, float length, float to, float from, float slopeOut, float slopeIn)
{
    if (length == 0.0f) {
        return from;
    }
    // The cubic is evaluated in u from 0 to 1, and slopes, being per frame, are multiplied by
    // length to match. It yields from at u = 0 and to at u = 1. From 0 to 10 over 10 frames with
    // both slopes 0, t = 2.5 gives 0.25 x 0.25 x (30 - 5) = 1.5625, a slow start compared with the
    // linear 2.5.
    const float u = t / length;
    const float d = to - from;
    return from + u * (slopeOut * length + u * (3.0f * d - (2.0f * slopeOut + slopeIn) * length +
                                                  u * (-2.0f * d + (slopeOut + slopeIn) * length)));
}

CCSData::~CCSData() = default;

// Default for classes without a record of their own: it consumes nothing and reports success.
bool CCSData::ReadFromBlock(CCustomDataBlock*)
{
    return true;
}

void CCSDataList::Initialize(int) {}
void CCSDataList::Free() {}

TKEYFRAME* CKeyFrameTrack::GetKeyFrame(int i)
{
    return _at(i);
}

// Reads loop flag, key count and then the keys. The value reader is passed in because the tracks
// differ just in how the value union is filled. Failure stops at the first incomplete key and
// leaves the later ones zeroed.
bool CKeyFrameTrack::_read(CCustomDataBlock* block, bool (*readValue)(CCustomDataBlock*, TKEYFRAME*))
{
    Free();
    int32_t loop = 0, count = 0;
    if (!_readS8(block, &loop) || !_readU16(block, &count)) {
        return false;
    }
    Initialize(count);
    m_loop = loop != 0;
    for (int i = 0; i < count; i++) {
        TKEYFRAME* key = &m_items[i];
        bool ok = _readS8(block, &key->kind);
        // The read stands left of && so that it runs even when an earlier field failed; the same
        // pattern recurs in the other record readers.
        ok = readValue(block, key) && ok;
        ok = block->ReadInt(&key->frame, 1) && ok;
        ok = block->ReadFloat(&key->slopeOut, 1) && ok;
        ok = block->ReadFloat(&key->slopeIn, 1) && ok;
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Wraps a time beyond the last key back into the span from first to last key. It takes the keys to
// be in ascending frame order. Times up to and including the last frame come back unchanged, as do
// those of tracks with fewer than two keys.
float CKeyFrameTrack::_loopTime(float time) const
{
    const int n = m_count;
    if (!m_loop || n < 2) {
        return time;
    }
    const int32_t last = m_items[n - 1].frame;
    const int32_t first = m_items[0].frame;
    // Written as a negated comparison so that a NaN time also returns here, before the integer
    // conversion below.
    if (!(time > float(last)) || last <= 0) {
        return time;
    }
    const int64_t period = int64_t(last) - first;
    if (period <= 0) {
        // First and last keys on one frame: nothing to wrap over.
        return time;
    }
    const float d = time - float(first);
    // Just the whole part is divided, which preserves the fraction. With keys from 10 to 40 and
    // time 75.5, d is 65.5, 65 / 30 is 2, and the result is 65.5 - 60 + 10 = 15.5. Time 70 lands
    // on 10, the first key.
    const int64_t whole = int64_t(std::trunc(d));
    return d - float(period * (whole / period)) + float(first);
}

bool CKeyFrameFloat::ReadFromBlock(CCustomDataBlock* block)
{
    return _read(block, _readFloatValue);
}

bool CKeyFrameFloat::CalcFrame(float* out, float time)
{
    // Both tests are needed: Free drops the keys but keeps the count, so a track whose reload
    // failed early can have a positive count and no array. *out is then left as it was.
    if (m_count <= 0 || m_items == nullptr) {
        return false;
    }
    time = _loopTime(time);
    const int i = _findSegment(m_items, m_count, time, _allKinds);
    // Outside the keys the track holds its end values; there is no extrapolation before the first
    // or after the last key.
    if (i == 0) {
        *out = m_items[0].value.f;
    } else if (i == m_count) {
        *out = m_items[m_count - 1].value.f;
    } else {
        *out = _segmentValue(m_items[i - 1], m_items[i], m_items[i - 1].value.f, m_items[i].value.f, time);
    }
    return true;
}

bool CKeyFrameInt::ReadFromBlock(CCustomDataBlock* block)
{
    return _read(block, _readIntValue);
}

bool CKeyFrameInt::CalcFrame(int* out, float time)
{
    if (m_count <= 0 || m_items == nullptr) {
        return false;
    }
    time = _loopTime(time);
    const int i = _findSegment(m_items, m_count, time, _allKinds);
    if (i == 0) {
        *out = m_items[0].value.i;
    } else if (i == m_count) {
        *out = m_items[m_count - 1].value.i;
    } else {
        // Integers are blended in float and cut towards zero: from 0 to 3 over 10 frames, time 5
        // gives 1.5 and so 1. The bound is the largest float below 2^31; results that reach it or
        // are not finite fall back to the starting key, which keeps the conversion in range.
        const float v = _segmentValue(m_items[i - 1], m_items[i], float(m_items[i - 1].value.i),
                                      float(m_items[i].value.i), time);
        *out = std::isfinite(v) && std::fabs(v) < 2147483520.0f ? int(v) : m_items[i - 1].value.i;
    }
    return true;
}

// Returns false just for missing keys, crops or patterns. True does not promise new output: an
// unknown starting pattern leaves both outputs untouched, and a picture absent from the crop set
// sets *texture to -1 without writing *crop.
bool CKeyFrameInt::CalcCrop(TCROPDATA* crop, int* texture, CTexCrops* crops, CPatternList* patterns, float time)
{
    if (m_count <= 0 || m_items == nullptr || crops == nullptr || patterns == nullptr) {
        return false;
    }
    time = _loopTime(time);
    const int i = _findSegment(m_items, m_count, time, _allKinds);
    // One key used as it is: before the first key, a constant segment, or past the last.
    const int single = i == 0 ? 0 : i == m_count ? m_count - 1 : m_items[i - 1].kind == KEY_CONSTANT ? i - 1 : -1;
    if (single >= 0) {
        // The key value is an index into the face's pattern list, not a crop id.
        const TPATTERN* p = patterns->GetPattern(m_items[single].value.i);
        if (p == nullptr) {
            return true;
        }
        CCropList* list = crops->GetCropListFromID(p->pictureId);
        if (list != nullptr) {
            *crop = *list->GetCropFromID(p->cropId);
            *texture = crops->GetTextureID(p->pictureId);
        } else {
            *texture = -1;
        }
        return true;
    }
    const TKEYFRAME& a = m_items[i - 1];
    const TKEYFRAME& b = m_items[i];
    const TPATTERN* pa = patterns->GetPattern(a.value.i);
    if (pa == nullptr) {
        return true;
    }
    const TPATTERN* pb = patterns->GetPattern(b.value.i);
    CCropList* la = crops->GetCropListFromID(pa->pictureId);
    // A missing end pattern is treated like a missing picture, so the test below covers both
    // cases.
    CCropList* lb = pb != nullptr ? crops->GetCropListFromID(pb->pictureId) : nullptr;
    if (la == nullptr || lb == nullptr) {
        *texture = -1;
        return true;
    }
    // An unknown crop id yields the zero rectangle, so the edges then blend from or towards 0
    // instead of failing.
    const TCROPDATA ra = *la->GetCropFromID(pa->cropId);
    const TCROPDATA rb = *lb->GetCropFromID(pb->cropId);
    // The four edges move independently, while the texture below comes from the starting pattern
    // even when the end pattern uses another picture.
    crop->left = _segmentValue(a, b, ra.left, rb.left, time);
    crop->top = _segmentValue(a, b, ra.top, rb.top, time);
    crop->right = _segmentValue(a, b, ra.right, rb.right, time);
    crop->bottom = _segmentValue(a, b, ra.bottom, rb.bottom, time);
    *texture = crops->GetTextureID(pa->pictureId);
    return true;
}

bool CKeyFrameColor::ReadFromBlock(CCustomDataBlock* block)
{
    return _read(block, _readColorValue);
}

bool CKeyFrameColor::CalcFrame(TCOLOR* out, float time)
{
    if (m_count <= 0 || m_items == nullptr) {
        return false;
    }
    time = _loopTime(time);
    const int i = _findSegment(m_items, m_count, time, _colorKinds);
    if (i == 0) {
        *out = m_items[0].value.c;
    } else if (i == m_count) {
        *out = m_items[m_count - 1].value.c;
    } else if (m_items[i - 1].kind == KEY_CONSTANT) {
        *out = m_items[i - 1].value.c;
    } else {
        const TKEYFRAME& a = m_items[i - 1];
        const TKEYFRAME& b = m_items[i];
        const float t = time - float(a.frame);
        const float length = float(b.frame - a.frame);
        // The channels are walked as a byte array, which relies on TCOLOR holding four consecutive
        // bytes starting with r.
        const uint8_t* ca = &a.value.c.r;
        const uint8_t* cb = &b.value.c.r;
        uint8_t* o = &out->r;
        for (int k = 0; k < 4; k++) {
            const float v = CalcLinear(t, length, float(cb[k]), float(ca[k]));
            // Fractions are dropped, not rounded: halfway from 0 to 255 gives 127.5 and stores
            // 127.
            o[k] = uint8_t(int(v));
        }
    }
    return true;
}

TPATTERN* CPatternList::GetPattern(int i)
{
    return _at(i);
}

bool CPatternList::ReadFromBlock(CCustomDataBlock* block)
{
    int32_t count = 0;
    if (!_readU16(block, &count)) {
        return false;
    }
    // Initialize releases the previous patterns itself, so a reload needs no separate Free. A
    // failed count read above leaves the old list as it was.
    Initialize(count);
    for (int i = 0; i < count; i++) {
        int32_t picture = 0, crop = 0;
        if (!_readU16(block, &picture) || !_readU16(block, &crop)) {
            return false;
        }
        m_items[i].pictureId = picture;
        m_items[i].cropId = crop;
    }
    return true;
}

CCropList::~CCropList()
{
    delete[] m_textureName;
}

// Extends the array release with the texture name; the picture id survives. Initialize reaches
// this override through the virtual call, so making a new array also discards the name.
void CCropList::Free()
{
    CCSArray<TCROPINFO>::Free();
    delete[] m_textureName;
    m_textureName = nullptr;
}

TCROPINFO* CCropList::GetCropInfo(int i)
{
    return _at(i);
}

TCROPDATA* CCropList::GetCrop(int i)
{
    // The -1 of a failed id search is accepted here: the range check turns it into null and thus
    // into the zero crop.
    TCROPINFO* info = GetCropInfo(i);
    // Cleared on each call because callers get a writable pointer, and a value written through an
    // earlier result must not show up in the next miss.
    s_zeroCrop = TCROPDATA{};
    return info != nullptr ? &info->crop : &s_zeroCrop;
}

TCROPDATA* CCropList::GetCropFromID(int id)
{
    return GetCrop(_find([id](const TCROPINFO& c) { return c.cropId == id; }));
}

void CCropList::SetTextureName(char* name)
{
    // Copying before deleting lets a caller pass the name this object already holds.
    char* copy = _copyText(name);
    delete[] m_textureName;
    m_textureName = copy;
}

bool CCropList::ReadFromBlock(CCustomDataBlock* block)
{
    Free();
    int32_t count = 0, picture = 0;
    if (!_readU16(block, &count) || !block->ReadInt(&picture, 1)) {
        return false;
    }
    m_pictureId = picture;
    Initialize(count);
    // This has to follow Initialize, which would otherwise free the freshly read name. The string
    // then belongs to the list.
    if (!block->ReadStringAlloc(&m_textureName)) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        TCROPINFO* c = &m_items[i];
        // One call fills the whole rectangle, starting at left, so the four edges must stay
        // adjacent floats.
        if (!block->ReadInt(&c->cropId, 1) || !block->ReadFloat(&c->crop.left, 4)) {
            return false;
        }
    }
    return true;
}

CTexCrops::CTexCrops(void* data)
{
    // A constructor cannot pass on the result; callers that need to know about failure should
    // default-construct and call LoadFromPointer.
    LoadFromPointer(data);
}

CTexCrops::CTexCrops(void* data, unsigned available)
{
    LoadFromPointer(data, available);
}

bool CTexCrops::LoadFromPointer(void* data)
{
    CDirectDataBlock block;
    // The reader lives just for this call. If it refuses the data, ReadFromBlock does not run and
    // earlier contents stay in place.
    return block.Attach(data) && ReadFromBlock(&block);
}

bool CTexCrops::LoadFromPointer(void* data, unsigned available)
{
    CDirectDataBlock block;
    return block.Attach(data, available) && ReadFromBlock(&block);
}

CCropList* CTexCrops::GetCropList(int i)
{
    return _at(i);
}

// The index of the picture's list doubles as its texture id. With duplicate pictures the first
// list wins.
int CTexCrops::GetTextureID(int picture)
{
    return _find([picture](const CCropList& l) { return l.GetPictureID() == picture; });
}

CCropList* CTexCrops::GetCropListFromID(int picture)
{
    return GetCropList(GetTextureID(picture));
}

bool CTexCrops::ReadFromBlock(CCustomDataBlock* block)
{
    Free();
    // Free keeps the count, so it is reset here; otherwise a refused tag would leave the old
    // number of lists on report.
    m_count = 0;
    // Five zeroed bytes leave a terminator behind the four tag characters for strcmp.
    char tag[5] = {};
    if (!block->GetHeader(tag) || strcmp(tag, "TEXC") != 0) {
        return false;
    }
    int32_t count = 0;
    if (!_readU16(block, &count)) {
        return false;
    }
    Initialize(count);
    for (int i = 0; i < count; i++) {
        if (!m_items[i].ReadFromBlock(block)) {
            return false;
        }
    }
    return true;
}

CFace::~CFace()
{
    delete[] m_fontText;
    delete[] m_fontName;
}

void CFace::SetFontName(char* name)
{
    char* copy = _copyText(name);
    delete[] m_fontName;
    m_fontName = copy;
}

void CFace::SetFontText(char* text)
{
    char* copy = _copyText(text);
    delete[] m_fontText;
    m_fontText = copy;
}

// The fields are stored in a different order from the class members, with the text ahead of the
// font name. Reads continue after a failure, and the result combines them.
bool CFace::ReadFromBlock(CCustomDataBlock* block)
{
    int32_t drawableByte = 0, discarded = 0;
    bool ok = _readS8(block, &kind);
    ok = _readS8(block, &drawableByte) && ok;
    drawable = drawableByte != 0;
    ok = block->ReadPointi(&size, 1) && ok;
    ok = block->ReadInt(&textureIndex, 1) && ok;
    ok = block->ReadInt(&cropIndex, 1) && ok;
    // This word is stored between the crop and matrix indices but not kept; it must still be read
    // so that matrixIndex comes from the right place.
    ok = block->ReadInt(&discarded, 1) && ok;
    ok = block->ReadInt(&matrixIndex, 1) && ok;
    ok = block->ReadColor(&color, 1) && ok;
    ok = block->ReadColor(cornerColor, 4) && ok;
    ok = block->ReadInt(&flags, 1) && ok;
    // Reading into a local keeps the old string reachable until it is deleted. A read that
    // supplies no string leaves the member null.
    char* text = nullptr;
    ok = block->ReadStringAlloc(&text) && ok;
    delete[] m_fontText;
    m_fontText = text;
    char* name = nullptr;
    ok = block->ReadStringAlloc(&name) && ok;
    delete[] m_fontName;
    m_fontName = name;
    return patterns.ReadFromBlock(block) && ok;
}

bool CCast::ReadFromBlock(CCustomDataBlock* block)
{
    bool ok = block->ReadInt(&matrixIndex, 1);
    ok = block->ReadPointf(&position, 1) && ok;
    ok = block->ReadPointf(&scale, 1) && ok;
    ok = block->ReadFloat(&rotation, 1) && ok;
    ok = block->ReadPointf(&pivot, 1) && ok;
    ok = block->ReadInt(&flags, 1) && ok;
    ok = block->ReadInt(user, 3) && ok;
    ok = block->ReadInt(&faceIndex, 1) && ok;
    ok = block->ReadInt(&extra1, 1) && ok;
    ok = block->ReadInt(&child, 1) && ok;
    ok = block->ReadInt(&next, 1) && ok;
    ok = block->ReadInt(&extra2, 1) && ok;
    return ok;
}

CFace* CFaceList::GetFace(int i)
{
    return _at(i);
}

// Gives the position in the list, or -1, for use with GetFace; among faces sharing a matrix index
// the first is found.
int CFaceList::GetFaceIDFromMatrixIndex(int m)
{
    return _find([m](const CFace& f) { return f.matrixIndex == m; });
}

CCast* CCastList::GetCast(int i)
{
    return _at(i);
}

int CCastList::GetCastIDFromMatrixIndex(int m)
{
    return _find([m](const CCast& k) { return k.matrixIndex == m; });
}

// Casts come before faces in the data, the reverse of the member order. An incomplete element ends
// the load, keeping what was read so far.
bool CFamily::ReadFromBlock(CCustomDataBlock* block)
{
    int32_t count = 0;
    if (!_readU16(block, &count)) {
        return false;
    }
    casts.Initialize(count);
    for (int i = 0; i < count; i++) {
        // GetCast cannot return null here, since Initialize has just made count elements.
        if (!casts.GetCast(i)->ReadFromBlock(block)) {
            return false;
        }
    }
    if (!_readU16(block, &count)) {
        return false;
    }
    faces.Initialize(count);
    for (int i = 0; i < count; i++) {
        if (!faces.GetFace(i)->ReadFromBlock(block)) {
            return false;
        }
    }
    return true;
}

// Reads the id and then fifteen tracks: five floats, colour, hide, pattern, four corners and three
// user tracks. No names or tags separate them, so a track is known by its position alone.
bool CMotion::ReadFromBlock(CCustomDataBlock* block)
{
    bool ok = block->ReadInt(&motionId, 1);
    for (CKeyFrameFloat& t : floats) {
        ok = t.ReadFromBlock(block) && ok;
    }
    ok = color.ReadFromBlock(block) && ok;
    ok = hide.ReadFromBlock(block) && ok;
    ok = pattern.ReadFromBlock(block) && ok;
    for (CKeyFrameColor& t : corners) {
        ok = t.ReadFromBlock(block) && ok;
    }
    for (CKeyFrameInt& t : user) {
        ok = t.ReadFromBlock(block) && ok;
    }
    return ok;
}

CMotion* CAnimBank::GetMotion(int i)
{
    return _at(i);
}

CMotion* CAnimBank::GetMotionFromID(int id)
{
    // An unknown id passes -1 to the range check and comes back as null.
    return _at(_find([id](const CMotion& m) { return m.motionId == id; }));
}

bool CAnimBank::ReadFromBlock(CCustomDataBlock* block)
{
    int32_t count = 0;
    // The end frame is stored as read, including 0; GetEndFrame supplies the default. Creating the
    // motions afterwards does not alter it.
    if (!_readU16(block, &count) || !block->ReadInt(&m_endFrame, 1)) {
        return false;
    }
    Initialize(count);
    for (int i = 0; i < count; i++) {
        if (!m_items[i].ReadFromBlock(block)) {
            return false;
        }
    }
    return true;
}

CScene::CScene(void* data)
{
    LoadFromPointer(data);
}

CScene::CScene(void* data, unsigned available)
{
    LoadFromPointer(data, available);
}

CScene::~CScene()
{
    Free();
}

bool CScene::LoadFromPointer(void* data)
{
    CDirectDataBlock block;
    return block.Attach(data) && ReadFromBlock(&block);
}

bool CScene::LoadFromPointer(void* data, unsigned available)
{
    CDirectDataBlock block;
    return block.Attach(data, available) && ReadFromBlock(&block);
}

// Gives families and banks the same number of empty elements; loading sizes the two arrays
// separately.
void CScene::Initialize(int n)
{
    InitializeFamily(n);
    InitializeAnimBank(n);
}

void CScene::InitializeFamily(int n)
{
    FreeFamily();
    // A count of zero or less leaves the scene without families, pointer null and count 0.
    if (n > 0) {
        m_families = new CFamily[size_t(n)];
        m_familyCount = n;
    }
}

void CScene::InitializeAnimBank(int n)
{
    FreeAnimBank();
    if (n > 0) {
        m_banks = new CAnimBank[size_t(n)];
        m_bankCount = n;
    }
}

void CScene::Free()
{
    FreeFamily();
    FreeAnimBank();
}

void CScene::FreeFamily()
{
    delete[] m_families;
    m_families = nullptr;
    // Unlike the array lists, a scene clears its count on release, so a loop up to GetFamilyCount
    // does nothing afterwards.
    m_familyCount = 0;
}

void CScene::FreeAnimBank()
{
    delete[] m_banks;
    m_banks = nullptr;
    m_bankCount = 0;
}

bool CScene::ReadFromBlock(CCustomDataBlock* block)
{
    // Dropping both arrays first means a refused tag leaves an empty scene, and a failure among
    // the families leaves no banks from an earlier load.
    Free();
    char tag[5] = {};
    if (!block->GetHeader(tag) || strcmp(tag, "SCNE") != 0) {
        return false;
    }
    int32_t count = 0;
    if (!_readU16(block, &count)) {
        return false;
    }
    InitializeFamily(count);
    for (int i = 0; i < count; i++) {
        if (!m_families[i].ReadFromBlock(block)) {
            return false;
        }
    }
    if (!_readU16(block, &count)) {
        return false;
    }
    InitializeAnimBank(count);
    for (int i = 0; i < count; i++) {
        if (!m_banks[i].ReadFromBlock(block)) {
            return false;
        }
    }
    return true;
}

int CCSDataList::GetCount() const
{
    // This is the size last requested, and it outlives Free in the array lists; a positive count
    // alone does not prove that elements exist.
    return m_count;
}

bool CKeyFrameBase::IsLoop() const
{
    return m_loop;
}

void CKeyFrameBase::SetLoopEnabled(bool loop)
{
    // Replaces the flag that came with the track until the next successful read of its header sets
    // it again.
    m_loop = loop;
}

int CCropList::GetPictureID() const
{
    return m_pictureId;
}

void CCropList::SetPictureID(int id)
{
    // The id is the key for picture look-ups in the crop set, so changing it also changes which
    // patterns find this list.
    m_pictureId = id;
}

const char* CCropList::GetTextureName() const
{
    return m_textureName;
}

const char* CFace::GetFontName() const
{
    return m_fontName;
}

const char* CFace::GetFontText() const
{
    // The pointer stays owned by the face and is valid until the text is set again, the face is
    // reread or the face is destroyed.
    return m_fontText;
}

CCastList* CFamily::GetCastList()
{
    return &casts;
}

CFaceList* CFamily::GetFaceList()
{
    return &faces;
}

int CMotion::GetMotionID() const
{
    return motionId;
}

void CMotion::SetMotionID(int id)
{
    motionId = id;
}

int CAnimBank::GetEndFrame() const
{
    return m_endFrame == 0 ? 300 : m_endFrame;
}

void CAnimBank::SetEndFrame(int frame)
{
    // Setting 0 brings back the default of 300 frames.
    m_endFrame = frame;
}

int CScene::GetFamilyCount() const
{
    return m_familyCount;
}

int CScene::GetAnimBankCount() const
{
    return m_bankCount;
}

CFamily* CScene::GetFamily(int i)
{
    return &m_families[i];
}

CAnimBank* CScene::GetAnimBank(int i)
{
    return &m_banks[i];
}

} // namespace CellSprite
