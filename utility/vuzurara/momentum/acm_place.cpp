/*
 * Spreads the leaves of one batch over a fan, a line or a list of stored transforms. Each
 * constructor fetches its parameter block unless the module is already off, and ExecCalling1st
 * then works out an angle, a position or a matrix, mostly from the leaf's makeIndex and makeCount.
 * The fan and line modules apply theirs to the passed matrix in ExecCallingNow. The location
 * module multiplies its matrix in from Exec instead, gated by a flag that ExecCalling1st sets and
 * ExecCallingAfter may clear. ExecCalling1st has to come first: until then the angle is 0, the
 * position the origin and the matrix the identity.
 */
#include "utility/vuzurara/momentum/acm_place.h"

#include <cmath>
#include <cstdint>

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// Degrees to turn units: the single-precision float nearest 65536 / 360
// (0x43360B61), so that 90 degrees is exactly a quarter turn.
constexpr float kDegreeToAngle = 182.04445f;

int32_t _toAngle(float degrees) { return AcmTruncate(degrees * kDegreeToAngle); }

uint32_t _truncU32(float f) { return static_cast<uint32_t>(AcmTruncate(f)); }

// A list is usable when it lies in the effect data and holds count records.
int _listCount(_ackMomBase* m, const _acmGoalKeyList* list, unsigned recordBytes)
{
    // The upper limit keeps the cast to int from going negative, so -1 stays free to mean an
    // unusable list. A valid empty list gives 0.
    if (!list || !AcmGoalKeysValid(m, list, recordBytes) || list->count > INT32_MAX)
        return -1;
    return static_cast<int>(list->count);
}

}  // namespace

_acmPlaceFanShaped::_acmPlaceFanShaped(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), angle(0), block_(nullptr)
{
    SetTag("MPFS");
    if (IsOff())
        return;
    block_ = static_cast<const _acmPlaceFanParam*>(AcmParamRecord(this, sizeof(_acmPlaceFanParam)));
}

_acmPlaceFanShaped::~_acmPlaceFanShaped() {}

_ackMomBase* _acmPlaceFanShaped::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmPlaceFanShaped(trunk, branch, leaf);
}

unsigned _acmPlaceFanShaped::GetId() { return 60; }

// A batch of fewer than two leaves has nothing to spread, so its angle stays 0.
void _acmPlaceFanShaped::ExecCalling1st(SpMatrix*, float)
{
    const int64_t n = leafStatus ? leafStatus->makeCount : 0;
    if (n < 2)
        return;
    const int64_t a = block_->startAngle;
    const int64_t b = block_->endAngle;
    // Equal start and end angles mean a full turn. It is divided by n because the last leaf would
    // otherwise land on the first: four leaves from 0 get 0, 0x4000, 0x8000 and 0xC000. An open
    // fan is divided by n - 1 so that both ends are taken: three leaves from 0 to 0x8000 get 0,
    // 0x4000 and 0x8000.
    const int64_t span = a == b ? 0x10000 : b - a;
    const int64_t divisor = a == b ? n : n - 1;
    // The 64-bit product cannot overflow for a 32-bit index and span. The cast through uint32_t
    // keeps the low 32 bits, which drops whole turns only.
    angle = static_cast<int32_t>(static_cast<uint32_t>(a + (int64_t(leafStatus->makeIndex) * span) / divisor));
}

void _acmPlaceFanShaped::ExecCallingNow(SpMatrix* m, float step)
{
    // Only the distance scales with step; the angle is applied in full on each call.
    const float d = block_->radius * step;
    if (block_->rotateMode) {
        switch (block_->axis) {
        case 0:
            SpkMatrixRotateX(m, angle, nullptr);
            SpkMatrixTranslateZ(m, d, nullptr);
            break;
        case 1:
            SpkMatrixRotateY(m, angle, nullptr);
            SpkMatrixTranslateZ(m, d, nullptr);
            break;
        case 2:
            SpkMatrixRotateZ(m, angle, nullptr);
            SpkMatrixTranslateX(m, d, nullptr);
            break;
        default:
            break;
        }
        return;
    }
    // Without rotateMode the leaf moves but keeps its orientation. With axis 2, angle 0x4000 and d
    // = 10, the offset is about (0, 10, 0).
    const float s = SpkSin(angle) * d;
    const float c = SpkCos(angle) * d;
    SpVector offset;
    switch (block_->axis) {
    case 0:
        offset.Set(0.0f, s, c, 0.0f);
        break;
    case 1:
        offset.Set(s, 0.0f, c, 0.0f);
        break;
    case 2:
        offset.Set(c, s, 0.0f, 0.0f);
        break;
    default:
        // The parameters define no offset for another axis: the leaf stays.
        return;
    }
    SpkMatrixTranslate(m, &offset, nullptr);
}

_acmPlaceLineShaped::_acmPlaceLineShaped(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), position(0.0f, 0.0f, 0.0f, 0.0f), block_(nullptr)
{
    SetTag("MPLS");
    if (IsOff())
        return;
    block_ = static_cast<const _acmPlaceLineParam*>(AcmParamRecord(this, sizeof(_acmPlaceLineParam)));
}

_acmPlaceLineShaped::~_acmPlaceLineShaped() {}

_ackMomBase* _acmPlaceLineShaped::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmPlaceLineShaped(trunk, branch, leaf);
}

unsigned _acmPlaceLineShaped::GetId() { return 61; }

// Both ends of the line are taken: with five leaves, index 1 gives t = 1 / 4 = 0.25. A single
// leaf, or a missing leaf status, goes to the midpoint, which also avoids dividing by n - 1 = 0.
void _acmPlaceLineShaped::ExecCalling1st(SpMatrix*, float)
{
    const SpVector p0(block_->start[0], block_->start[1], block_->start[2], 0.0f);
    const SpVector p1(block_->end[0], block_->end[1], block_->end[2], 0.0f);
    const unsigned n = leafStatus ? leafStatus->makeCount : 0;
    if (n > 1) {
        const float t = static_cast<float>(leafStatus->makeIndex) / static_cast<float>(n - 1);
        SpkVectorInterpolate(&position, &p0, &p1, t);
    } else {
        position.Set((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f, 0.0f);
    }
}

// The stored position is added whole on each call, whatever the step.
void _acmPlaceLineShaped::ExecCallingNow(SpMatrix* m, float) { SpkMatrixTranslate(m, &position, nullptr); }

_acmPlaceSelectLocation::_acmPlaceSelectLocation(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), locationIndex(0), block_(nullptr), count_(0)
{
    SetTag("MPSL");
    SpkMatrixUnit(&placement);
    if (IsOff())
        return;
    block_ = static_cast<const _acmPlaceSelectParam*>(AcmParamRecord(this, sizeof(_acmPlaceSelectParam)));
    const int n = block_ ? _listCount(this, block_->locations, 9 * sizeof(float)) : -1;
    // An empty list turns the module off as well, because _SetRandomParam takes remainders by
    // count_ and would divide by zero.
    if (n <= 0)
        flags |= ACK_MOM_FLAG_OFF;
    else
        count_ = static_cast<unsigned>(n);
}

_acmPlaceSelectLocation::~_acmPlaceSelectLocation() {}

_ackMomBase* _acmPlaceSelectLocation::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmPlaceSelectLocation(trunk, branch, leaf);
}

unsigned _acmPlaceSelectLocation::GetId() { return 62; }

// Needs locationIndex below count_, since the entry is read unchecked. The matrix restarts from
// the unit matrix because kind 4 rebuilds it repeatedly, and the transforms would otherwise pile
// up.
void _acmPlaceSelectLocation::_build()
{
    const auto* l = static_cast<const float*>(block_->locations->entries[locationIndex]->record);
    SpkMatrixUnit(&placement);
    SpkMatrixTranslateXYZ(&placement, l[0], l[1], l[2], nullptr);
    SpkMatrixRotateXYZ(&placement, _toAngle(l[3]), _toAngle(l[4]), _toAngle(l[5]), nullptr);
    SpkMatrixScaleXYZ(&placement, l[6], l[7], l[8], nullptr);
}

void _acmPlaceSelectLocation::_SetRandomParam()
{
    const uint32_t makeIndex = leafStatus ? leafStatus->makeIndex : 0;
    switch (block_->kind) {
    case 0:
        // Leaves go through the list in turn and start over at its end: with three locations,
        // index 5 takes location 2.
        locationIndex = makeIndex % count_;
        break;
    case 1:
        // The mask makes the number 0 to 255 before the remainder, so these two kinds reach at
        // most the first 256 locations. Adding makeIndex gives leaves made at the same counter
        // value different seeds.
        locationIndex = (unsigned(_ackGetEasyRndInteger(makeIndex + _truncU32(GetMyCounter()))) & 0xff) % count_;
        break;
    case 2: {
        const float branchTime = branchStatus ? branchStatus->branchTime : 0.0f;
        locationIndex = (unsigned(_ackGetEasyRndInteger(makeIndex + _truncU32(branchTime))) & 0xff) % count_;
        break;
    }
    case 3:
    case 4:
        locationIndex = SpkRandomI(count_);
        break;
    default:
        locationIndex = 0;
        break;
    }
    _build();
}

void _acmPlaceSelectLocation::ExecCalling1st(SpMatrix*, float)
{
    _SetRandomParam();
    flags |= ACM_PLACE_MATRIX_READY;
}

void _acmPlaceSelectLocation::ExecCallingNow(SpMatrix*, float step)
{
    // The first call only sets this bit, so under kind 4 the location chosen by ExecCalling1st
    // survives it. Later calls choose again, except when step is 0.
    if (!(workFlags & 0x1)) {
        workFlags |= 0x1;
        return;
    }
    if (block_->kind == 4 && step != 0.0f) {
        locationIndex = SpkRandomI(count_);
        _build();
    }
}

void _acmPlaceSelectLocation::Exec(SpMatrix* m, float)
{
    if (flags & ACM_PLACE_MATRIX_READY)
        SpkMatrixMul(m, &placement, nullptr);
}

// Once the flag is cleared, Exec leaves the matrix alone; with _isKeepAffection true the placement
// goes on being applied.
void _acmPlaceSelectLocation::ExecCallingAfter(SpMatrix*, float)
{
    if (!_isKeepAffection())
        flags &= static_cast<uint16_t>(~ACM_PLACE_MATRIX_READY);
}
