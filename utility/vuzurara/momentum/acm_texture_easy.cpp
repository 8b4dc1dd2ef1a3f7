/*
 * Both modules read a parameter block in their constructor, check its ranges against the leaf's
 * texture list, and then step a picture index as time is handed to them. A range that fails a
 * check sets ACM_TEXTURE_STOPPED, and the stepping calls return early on it, so they use the
 * texture and the leaf's spangle without testing them again. ExecCalling1st applies the starting
 * picture, and ExecCallingNow counts timeLeft down and advances. The surface module changes at
 * most one picture per call, while the pattern module carries surplus time across several cells
 * and sends its rectangle separately in Exec.
 */
#include "utility/vuzurara/momentum/acm_texture_easy.h"

#include <cstdint>

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_texture_anim.h"

namespace {

// Shorter intervals than this stop the easy animations.
constexpr float kShortestInterval = 0.0001f;

SpkSpangleBase* _spangleOf(const _ackMomBase* m) { return m->leafStatus ? m->leafStatus->spangle : nullptr; }

}  // namespace

_acmTextureSurfaceAnimationEasy::_acmTextureSurfaceAnimationEasy(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                                 _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      textureCount(0),
      texture(nullptr),
      textureIndex(0),
      surfaceCount(0),
      surface(0),
      timeLeft(0.0f),
      block_(nullptr)
{
    SetTag("MTAE");
    if (IsOff())
        return;
    block_ = static_cast<const _acmTextureSurfaceEasyParam*>(AcmParamRecord(this, sizeof(_acmTextureSurfaceEasyParam)));
    if (!block_)
        return;
    const _acmTextureSurfaceEasyParam& b = *block_;
    textureCount = static_cast<int32_t>(_getTextureCount());
    // The two surfaces are compared only when both lie in the same texture: a range from texture 0
    // surface 5 to texture 1 surface 2 is valid.
    if (textureCount == 0 || b.startTexture < 0 || b.startSurface < 0 || b.startTexture > b.endTexture ||
        b.endTexture >= textureCount || (b.startTexture == b.endTexture && b.startSurface > b.endSurface)) {
        flags |= ACM_TEXTURE_STOPPED;
        return;
    }
    textureIndex = b.startTexture;
    surface = b.startSurface;
    if (b.randomStart == 1) {
        if (b.startTexture != b.endTexture)
            textureIndex = b.startTexture + static_cast<int32_t>(SpkRandomI(unsigned(b.endTexture - b.startTexture)));
        if (textureIndex == b.endTexture)
            surface = b.endSurface > 0 ? static_cast<int32_t>(SpkRandomI(unsigned(b.endSurface))) : 0;
        else
            surface = static_cast<int32_t>(SpkRandomI(_acmTextureSurfaceCount(GetLeafTexture(unsigned(textureIndex)))));
    }
    if (!_getTexture())
        return;
    // The interval test is a negated >= so that a NaN interval stops the module as well.
    if (surfaceCount <= b.startSurface || !(b.timePerSurface >= kShortestInterval))
        flags |= ACM_TEXTURE_STOPPED;
}

_acmTextureSurfaceAnimationEasy::~_acmTextureSurfaceAnimationEasy() {}

_ackMomBase* _acmTextureSurfaceAnimationEasy::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                     _ackLeafStatus* leaf)
{
    return new _acmTextureSurfaceAnimationEasy(trunk, branch, leaf);
}

unsigned _acmTextureSurfaceAnimationEasy::GetId() { return 253; }

unsigned _acmTextureSurfaceAnimationEasy::_getTextureCount() const { return GetLeafTextureCount(); }

bool _acmTextureSurfaceAnimationEasy::_getTexture()
{
    texture = GetLeafTexture(static_cast<unsigned>(textureIndex));
    // Refreshed together with texture, because the stepping code compares surface with the count
    // of the texture on show.
    surfaceCount = static_cast<int32_t>(_acmTextureSurfaceCount(texture));
    if (texture && _spangleOf(this))
        return true;
    flags |= ACM_TEXTURE_STOPPED;
    return false;
}

// Uses the leaf's spangle without a null test, so call it only while the stopped flag is clear,
// which _getTexture guarantees when it returns true.
void _acmTextureSurfaceAnimationEasy::SetAnimationParam()
{
    SpkSpangleBase* s = _spangleOf(this);
    s->AttachResource(texture);
    s->SetTextureSurfaceNumber(static_cast<unsigned>(surface));
    s->AttachResource(texture);
}

void _acmTextureSurfaceAnimationEasy::ExecCalling1st(SpMatrix*, float)
{
    if (flags & ACM_TEXTURE_STOPPED)
        return;
    timeLeft = block_->timePerSurface;
    SetAnimationParam();
    // Time already on the counter shortens the first interval: a counter of 1 leaves 3 of an
    // interval of 4.
    timeLeft -= GetMyCounter();
}

void _acmTextureSurfaceAnimationEasy::ExecCallingNow(SpMatrix*, float step)
{
    if (flags & (ACM_TEXTURE_STOPPED | ACM_TEXTURE_ENDED))
        return;
    const _acmTextureSurfaceEasyParam& b = *block_;
    // The equality lets a fresh interval survive one call even if step is longer than the
    // interval. With an interval of 4, steps of 1 and a counter of 0, timeLeft runs 4, 3, 2, 1, 0
    // and the fifth call advances.
    if (timeLeft >= step || timeLeft == b.timePerSurface) {
        timeLeft -= step;
        return;
    }
    timeLeft = b.timePerSurface;
    // endSurface limits the last texture only; earlier ones play to their final surface. From
    // texture 0 surface 1 to texture 1 surface 2, with three surfaces each, the order is 0/1, 0/2,
    // 1/0, 1/1, 1/2.
    if (textureIndex < b.endTexture) {
        if (++surface >= surfaceCount) {
            ++textureIndex;
            surface = 0;
        }
    } else if (surface < b.endSurface && surface < surfaceCount - 1) {
        ++surface;
    } else if (b.loop) {
        // A loop returns to the block's start even when the first round began at a random place.
        textureIndex = b.startTexture;
        surface = b.startSurface;
    } else {
        flags |= ACM_TEXTURE_ENDED;
        return;
    }
    if (!_getTexture())
        return;
    timeLeft = b.timePerSurface;
    SetAnimationParam();
    // The new interval pays for the whole step, so overshoot is dropped. With an interval of 1.5
    // and a step of 1, a timeLeft of 0.5 advances and becomes 0.5 again.
    timeLeft -= step;
}

void _acmTextureSurfaceAnimationEasy::ExecCallingAfter(SpMatrix*, float)
{
    if (!block_ || _isKeepAffection())
        return;
    textureIndex = block_->startTexture;
    surface = block_->startSurface;
}

_acmTexturePatternAnimationEasy::_acmTexturePatternAnimationEasy(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                                 _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      texture(nullptr),
      cell(0),
      cellCount(1),
      columns(1),
      rows(1),
      mode(ACM_PATTERN_SINGLE),
      timeLeft(0.0f),
      uv{0.0f, 0.0f, 1.0f, 1.0f},
      block_(nullptr)
{
    SetTag("MTPE");
    if (IsOff())
        return;
    block_ = static_cast<const _acmTexturePatternEasyParam*>(AcmParamRecord(this, sizeof(_acmTexturePatternEasyParam)));
    if (!block_)
        return;
    const _acmTexturePatternEasyParam& b = *block_;
    columns = b.columns > 0 ? b.columns : 1;
    rows = b.rows == 0 ? b.columns : b.rows;
    if (rows <= 0)
        rows = 1;
    // Multiplied in 64 bits because a grid of 65536 by 65536 would overflow int. A product above
    // INT32_MAX is clamped for cellCount and then stops the module.
    const int64_t cells = int64_t(columns) * int64_t(rows);
    cellCount = cells > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cells);
    const unsigned textures = GetLeafTextureCount();
    if (cells > INT32_MAX || textures == 0 || textures <= b.texture || b.firstCell < 0 || b.firstCell >= cellCount ||
        b.lastCell < 0 || b.lastCell >= cellCount) {
        flags |= ACM_TEXTURE_STOPPED;
        return;
    }
    // The order of the two cells against the direction decides whether the run crosses the edge of
    // the grid. In a grid of 8 cells, 6 to 1 forward plays 6, 7, 0, 1, and 1 to 6 backward plays
    // 1, 0, 7, 6.
    if (b.firstCell == b.lastCell)
        mode = ACM_PATTERN_SINGLE;
    else if (b.direction == 0)
        mode = b.firstCell < b.lastCell ? ACM_PATTERN_FORWARD : ACM_PATTERN_FORWARD_WRAP;
    else if (b.direction == 1)
        mode = b.firstCell < b.lastCell ? ACM_PATTERN_BACKWARD_WRAP : ACM_PATTERN_BACKWARD;
    else {
        // No stepping is defined for another direction.
        flags |= ACM_TEXTURE_STOPPED;
        return;
    }
    // The random draw reads mode and cellCount, so both must be set before this line.
    cell = b.randomStart == 1 ? _getRandomPattern() : b.firstCell;
    texture = GetLeafTexture(b.texture);
    if (!texture || !_spangleOf(this) || _acmTextureSurfaceCount(texture) <= b.surface ||
        !(b.timePerCell >= kShortestInterval))
        flags |= ACM_TEXTURE_STOPPED;
}

_acmTexturePatternAnimationEasy::~_acmTexturePatternAnimationEasy() {}

_ackMomBase* _acmTexturePatternAnimationEasy::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                     _ackLeafStatus* leaf)
{
    return new _acmTexturePatternAnimationEasy(trunk, branch, leaf);
}

unsigned _acmTexturePatternAnimationEasy::GetId() { return 254; }

// Adds a random offset to the end of the range from which cells count upward, then folds results
// past the grid back by cellCount. For 6 to 1 forward in 8 cells the span is 1 + 8 - 6 + 1 = 4, so
// offsets 0 to 3 give 6, 7, 8, 9, which fold to 6, 7, 0, 1.
int32_t _acmTexturePatternAnimationEasy::_getRandomPattern() const
{
    // Spans are formed in 64 bits: first + cell count may pass the int range.
    const int64_t first = block_->firstCell;
    const int64_t last = block_->lastCell;
    const int64_t cells = cellCount;
    int64_t c = first;
    switch (mode) {
    case ACM_PATTERN_FORWARD:
        c = first + SpkRandomI(unsigned(last - first + 1));
        break;
    case ACM_PATTERN_FORWARD_WRAP:
        c = first + SpkRandomI(unsigned(last + cells - first + 1));
        break;
    case ACM_PATTERN_BACKWARD_WRAP:
        c = last + SpkRandomI(unsigned(first + cells - last + 1));
        break;
    case ACM_PATTERN_BACKWARD:
        c = last + SpkRandomI(unsigned(first - last + 1));
        break;
    default:
        break;
    }
    return static_cast<int32_t>(c >= cells ? c - cells : c);
}

void _acmTexturePatternAnimationEasy::SetAnimationParam()
{
    // The small addition keeps the strict comparison in ExecCallingNow from ending a cell one call
    // early. With 4 per cell and steps of 1, three calls leave 1.0001, still above 1, so the
    // fourth call subtracts too and the fifth advances.
    timeLeft = block_->timePerCell + kShortestInterval;
    SpkSpangleBase* s = _spangleOf(this);
    s->AttachResource(texture);
    s->SetTextureSurfaceNumber(block_->surface);
    _acmTextureCellUV(uv, cell, columns, rows);
    flags &= static_cast<uint16_t>(~ACM_TEXTURE_STOPPED);
}

void _acmTexturePatternAnimationEasy::ExecCalling1st(SpMatrix*, float)
{
    if (flags & ACM_TEXTURE_STOPPED)
        return;
    SetAnimationParam();
    timeLeft -= GetMyCounter();
}

// The wrapping modes look for the cell just beyond lastCell by equality, since after the jump
// across the edge a less-than test could not tell the two halves of the range apart. A false
// return leaves cell outside the range, so the caller must reset it or end.
bool _acmTexturePatternAnimationEasy::_nextCell()
{
    const int32_t last = block_->lastCell;
    switch (mode) {
    case ACM_PATTERN_FORWARD:
        ++cell;
        return cell <= last && cell < cellCount;
    case ACM_PATTERN_FORWARD_WRAP:
        if (++cell >= cellCount)
            cell = 0;
        return cell != last + 1;
    case ACM_PATTERN_BACKWARD_WRAP:
        if (--cell < 0)
            cell = cellCount - 1;
        return cell != last - 1;
    // Only ACM_PATTERN_BACKWARD arrives here, because ExecCallingNow returns before it would step
    // a single cell.
    default:
        --cell;
        return cell >= last;
    }
}

void _acmTexturePatternAnimationEasy::ExecCallingNow(SpMatrix*, float step)
{
    if (flags & (ACM_TEXTURE_STOPPED | ACM_TEXTURE_ENDED))
        return;
    if (timeLeft > step) {
        timeLeft -= step;
        return;
    }
    // A single cell has no successor and never ends; Exec goes on sending its uv.
    if (mode == ACM_PATTERN_SINGLE)
        return;
    float r = step;
    // Spends the step cell by cell, so a long step skips cells instead of slowing the animation.
    // With 1 left, 4 per cell and a step of 10, r goes to 9, then about 5, then about 1: three
    // cells pass and about 3 is left.
    do {
        const float before = r;
        r -= timeLeft;
        if (!_nextCell()) {
            if (!block_->loop) {
                // uv still describes the last cell shown, since _nextCell changed only cell.
                flags |= ACM_TEXTURE_ENDED;
                return;
            }
            cell = block_->firstCell;
        }
        SetAnimationParam();
        // A step too large for single precision to count down would never end.
        if (!(r < before))
            break;
    } while (timeLeft <= r);
    timeLeft -= r;
}

void _acmTexturePatternAnimationEasy::Exec(SpMatrix*, float)
{
    if (flags & (ACM_TEXTURE_STOPPED | ACM_TEXTURE_ENDED))
        return;
    if (SpkSpangleBase* s = _spangleOf(this))
        s->SetUV(0, uv[0], uv[1], uv[2], uv[3]);
}

void _acmTexturePatternAnimationEasy::ExecCallingAfter(SpMatrix*, float)
{
    if ((flags & (ACM_TEXTURE_STOPPED | ACM_TEXTURE_ENDED)) || _isKeepAffection() || !block_)
        return;
    uv[0] = 0.0f;
    uv[1] = 0.0f;
    uv[2] = 1.0f;
    uv[3] = 1.0f;
    cell = block_->firstCell;
}
