// Frame mapping and node motion evaluation.
#include "model/Node/nnmotion.h"

#include <cmath>

#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Matrix/nnmatrixfast.h"

// Evaluates key-framed motion data at a frame and composes the result into a node's matrix. A
// frame is mapped twice: first over the whole motion by its play mode, then over a submotion's key
// range, and the second result is what the interpolation kernels receive. The node evaluator
// starts from the node's initial pose, lets each matching submotion overwrite the components it
// drives, and then applies translation, rotation and scale in that order. It expects a motion
// frame that is already mapped, whereas the hide pass maps the raw frame itself. User-data
// submotions do not touch the matrix; their value goes to the installed callback.
int nngSubMotIdx;
const NNS_OBJECT* nngCurrentMotionObject;

// Whole periods between start and frame, rounded down (an exact negative
// quotient -k counts as -k - 1).
static float _nnMotionPeriods(float frame, float start, float length)
{
    // Callers must make sure length is above zero before coming here, as it is the divisor.
    const float q = (frame - start) / length;
    // Truncation goes toward zero, so negative quotients need one more step down: for start 0,
    // length 10 and frame -3, q is -0.3, trunc gives 0 and n becomes -1.
    float n = std::trunc(q);
    if (q < 0.0f)
        n -= 1.0f;
    return n;
}

int nnCalcMotionFrame(float* out, uint32_t word, float start, float end, float frame)
{
    *out = frame;
    // The trigger bit is tested before the play mode and overrides it. The frame passes through
    // unmapped, and the window is extended past end by the trigger time so that a trigger key near
    // the end can still be noticed.
    if (word & NNE_MOTIONTYPE_TRIGGER)
        return (start <= frame && frame < end + nngNodeUserMotionTriggerTime) ? 1 : 0;
    const float length = end - start;
    // The masked bits are compared as a whole, so a word with no play mode, or with two of them
    // set, falls to the default and does not play.
    switch (word & NNE_MOTIONTYPE_PLAYMODE_MASK) {
    // The range is half open: with 0 to 30, frame 29.9 plays and frame 30 does not.
    case NNE_MOTIONTYPE_NOREPEAT:
        return (start <= frame && frame < end) ? 1 : 0;
    // Plays at every frame, clamped to the range. Unlike the mode above, end itself counts as
    // playing.
    case NNE_MOTIONTYPE_CONSTREPEAT:
        if (frame < start)
            *out = start;
        else
            *out = (end < frame) ? end : frame;
        return 1;
    // Wraps the frame by whole periods. With the range 0 to 10, frame 25 has n = 2 and maps to 5,
    // and frame -3 has n = -1 and maps to 7.
    case NNE_MOTIONTYPE_REPEAT:
        if (start <= frame && frame < end)
            return 1;
        // A range of no length holds every frame at its start.
        if (!(length > 0.0f)) {
            *out = start;
            return 1;
        }
        *out = frame - length * _nnMotionPeriods(frame, start, length);
        return 1;
    // Runs forward in even periods and backward in odd ones. With the range 10 to 20, frame 23
    // lies in period 1 and maps to 10 - 13 + 20 = 17, while frame 33 lies in period 2 and maps to
    // 33 - 20 = 13.
    case NNE_MOTIONTYPE_MIRROR: {
        // Written as a negated comparison so that reversed ranges and NaN lengths are caught along
        // with empty ones, before the division.
        if (!(length > 0.0f)) {
            *out = start;
            return 1;
        }
        const float n = _nnMotionPeriods(frame, start, length);
        // For odd negative periods fmod gives -1, hence the comparison with zero rather than with
        // 1.
        if (std::fmod(n, 2.0f) != 0.0f)
            *out = start - (frame - start) + length * (n + 1.0f);
        else
            *out = frame - length * n;
        return 1;
    }
    default:
        return 0;
    }
}

static bool _nnAngle16(const NNS_SUBMOTION* sub)
{
    // The format is a multi-bit field, so it is compared whole; testing the 0x10 bit alone would
    // also accept other formats that contain it.
    return (sub->type & NNE_SMOTTYPE_ANGLE_FORMAT_MASK) == NNE_SMOTTYPE_ANGLE_16;
}

static uint32_t _nnKind(const NNS_SUBMOTION* sub)
{
    // The same word also carries the trigger bit and play mode, which have to be masked off before
    // the kind can be used in a switch.
    return sub->ip_type & NNE_MOTIONIP_MASK;
}

// One float by the F1 kernels; false when the kind has none.
bool _nnInterpolateF1(const NNS_SUBMOTION* sub, float frame, float* out)
{
    const int n = sub->key_count;
    // The kind also decides which key record the untyped keys pointer is cast to. Nothing checks
    // this against the data, so a new kind must be paired with its own record type here.
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearF1(static_cast<const NNS_KEY_F1*>(sub->keys), n, frame, out);
        return true;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantF1(static_cast<const NNS_KEY_F1*>(sub->keys), n, frame, out);
        return true;
    case NNE_MOTIONIP_BEZIER:
        nnInterpolateBezierF1(static_cast<const NNS_KEY_BEZIER_F1*>(sub->keys), n, frame, out);
        return true;
    case NNE_MOTIONIP_SISPLINE:
        nnInterpolateSISplineF1(static_cast<const NNS_KEY_SISPLINE_F1*>(sub->keys), n, frame, out);
        return true;
    default:
        return false;
    }
}

// Translation and scale share their channel layout: X, Y, Z or all three.
static int _nnCalcMotionVector(const NNS_SUBMOTION* sub, float frame, float* xyz, uint32_t channel,
                               const uint32_t single[3], uint32_t all)
{
    // Must be an exact match, since the all value is the union of the three single bits. Keys
    // holding three floats have linear and constant kernels only; the curve kinds are available
    // for single components.
    if (channel == all) {
        const NNS_KEY_F3* keys = static_cast<const NNS_KEY_F3*>(sub->keys);
        switch (_nnKind(sub)) {
        case NNE_MOTIONIP_LINEAR:
            nnInterpolateLinearF3(keys, sub->key_count, frame, xyz);
            return 1;
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantF3(keys, sub->key_count, frame, xyz);
            return 1;
        default:
            return 0;
        }
    }
    // A single channel writes only its own component, leaving the other two at what the caller put
    // there. A pair such as X with Y (0x300 for translation) matches nothing and returns 0.
    for (int i = 0; i < 3; ++i)
        if (channel == single[i])
            return _nnInterpolateF1(sub, frame, &xyz[i]) ? 1 : 0;
    return 0;
}

int nnCalcMotionTranslate(const NNS_SUBMOTION* sub, float frame, float* xyz)
{
    static const uint32_t single[3] = {NNE_SMOTTYPE_TRANSLATION_X, NNE_SMOTTYPE_TRANSLATION_Y,
                                       NNE_SMOTTYPE_TRANSLATION_Z};
    return _nnCalcMotionVector(sub, frame, xyz, sub->type & NNE_SMOTTYPE_TRANSLATION_MASK, single,
                               NNE_SMOTTYPE_TRANSLATION_XYZ);
}

int nnCalcMotionScale(const NNS_SUBMOTION* sub, float frame, float* xyz)
{
    static const uint32_t single[3] = {NNE_SMOTTYPE_SCALE_X, NNE_SMOTTYPE_SCALE_Y,
                                       NNE_SMOTTYPE_SCALE_Z};
    return _nnCalcMotionVector(sub, frame, xyz, sub->type & NNE_SMOTTYPE_SCALE_MASK, single,
                               NNE_SMOTTYPE_SCALE_XYZ);
}

static int _nnRotateOneAngle(const NNS_SUBMOTION* sub, float frame, int32_t* angle)
{
    const int n = sub->key_count;
    if (_nnAngle16(sub)) {
        // The 16-bit kernels write an int16_t, so the value lands in a local and is then widened
        // with its sign: -16384 stays -16384 in the 32-bit angle.
        int16_t a16;
        switch (_nnKind(sub)) {
        case NNE_MOTIONIP_LINEAR:
            nnInterpolateLinearA16_1(static_cast<const NNS_KEY_A16_1*>(sub->keys), n, frame, &a16);
            break;
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantA16_1(static_cast<const NNS_KEY_A16_1*>(sub->keys), n, frame, &a16);
            break;
        case NNE_MOTIONIP_SISPLINE:
            nnInterpolateSISplineA16_1(static_cast<const NNS_KEY_SISPLINE_A16*>(sub->keys), n, frame,
                                       &a16);
            break;
        default:
            return 1;
        }
        *angle = a16;
        return 1;
    }
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearA32_1(static_cast<const NNS_KEY_A32_1*>(sub->keys), n, frame, angle);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantA32_1(static_cast<const NNS_KEY_A32_1*>(sub->keys), n, frame, angle);
        return 1;
    case NNE_MOTIONIP_BEZIER:
        nnInterpolateBezierA32_1(static_cast<const NNS_KEY_BEZIER_A32*>(sub->keys), n, frame, angle);
        return 1;
    case NNE_MOTIONIP_SISPLINE:
        nnInterpolateSISplineA32_1(static_cast<const NNS_KEY_SISPLINE_A32*>(sub->keys), n, frame,
                                   angle);
        return 1;
    default:
        return 0;
    }
}

static int _nnRotateThreeAngles(const NNS_SUBMOTION* sub, float frame, NNS_ANGLE3* angles,
                                NNS_QUAT* quat, int order)
{
    const int n = sub->key_count;
    if (_nnAngle16(sub)) {
        const NNS_KEY_A16_3* keys = static_cast<const NNS_KEY_A16_3*>(sub->keys);
        // Used by the Euler kinds only. The quaternion kinds return early with 2 and leave angles
        // untouched.
        int16_t a[3];
        switch (_nnKind(sub)) {
        case NNE_MOTIONIP_LINEAR:
            nnInterpolateLinearA16_3(keys, n, frame, a);
            break;
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantA16_3(keys, n, frame, a);
            break;
        // The keys are still Euler angles here but the result is a quaternion, which is why these
        // kernels need the rotation order. For Euler results the order is left to the caller to
        // apply.
        case NNE_MOTIONIP_QUAT_LERP:
            nnInterpolateLerpA16_3(keys, n, frame, quat, order);
            return 2;
        case NNE_MOTIONIP_QUAT_SLERP:
            nnInterpolateSlerpA16_3(keys, n, frame, quat, order);
            return 2;
        case NNE_MOTIONIP_QUAT_SQUAD:
            nnInterpolateSquadA16_3(keys, n, frame, quat, order);
            return 2;
        default:
            return 0;
        }
        *angles = {a[0], a[1], a[2]};
        return 1;
    }
    const NNS_KEY_A32_3* keys = static_cast<const NNS_KEY_A32_3*>(sub->keys);
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearA32_3(keys, n, frame, angles);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantA32_3(keys, n, frame, angles);
        return 1;
    case NNE_MOTIONIP_QUAT_LERP:
        nnInterpolateLerpA32_3(keys, n, frame, quat, order);
        return 2;
    case NNE_MOTIONIP_QUAT_SLERP:
        nnInterpolateSlerpA32_3(keys, n, frame, quat, order);
        return 2;
    case NNE_MOTIONIP_QUAT_SQUAD:
        nnInterpolateSquadA32_3(keys, n, frame, quat, order);
        return 2;
    default:
        return 0;
    }
}

int nnCalcMotionRotate(const NNS_SUBMOTION* sub, float frame, NNS_ANGLE3* angles, NNS_QUAT* quat,
                       int order)
{
    const int n = sub->key_count;
    // Compared as a whole field: XYZ (0x3800) is the three axis bits together, and a mix of two
    // axes returns 0 with nothing written.
    switch (sub->type & NNE_SMOTTYPE_ROTATION_MASK) {
    case NNE_SMOTTYPE_ROTATION_X:
        return _nnRotateOneAngle(sub, frame, &angles->x);
    case NNE_SMOTTYPE_ROTATION_Y:
        return _nnRotateOneAngle(sub, frame, &angles->y);
    case NNE_SMOTTYPE_ROTATION_Z:
        return _nnRotateOneAngle(sub, frame, &angles->z);
    case NNE_SMOTTYPE_ROTATION_XYZ:
        return _nnRotateThreeAngles(sub, frame, angles, quat, order);
    // Keys that already hold quaternions need no rotation order. Plain linear has no case here, so
    // that kind returns 0.
    case NNE_SMOTTYPE_QUATERNION: {
        const NNS_KEY_QUAT* keys = static_cast<const NNS_KEY_QUAT*>(sub->keys);
        switch (_nnKind(sub)) {
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantQuat_4(keys, n, frame, quat);
            return 2;
        case NNE_MOTIONIP_QUAT_LERP:
            nnInterpolateLerpQuat_4(keys, n, frame, quat);
            return 2;
        case NNE_MOTIONIP_QUAT_SLERP:
            nnInterpolateSlerpQuat_4(keys, n, frame, quat);
            return 2;
        case NNE_MOTIONIP_QUAT_SQUAD:
            nnInterpolateSquadQuat_4(keys, n, frame, quat);
            return 2;
        default:
            return 0;
        }
    }
    default:
        return 0;
    }
}

int nnCalcMotionUserData(NNS_USERMOTIONCALLBACK_VAL* val, const NNS_SUBMOTION* sub, float frame)
{
    if (nngNodeUserMotionCallbackFunc == nullptr)
        return 0;
    // Cleared first because an integer channel whose kind has no kernel still returns 1, and the
    // callback then receives 0.
    val->value.u = 0;
    const uint32_t channel = sub->type & NNE_SMOTTYPE_USER_MASK;
    if (channel == NNE_SMOTTYPE_USER_UINT32) {
        const NNS_KEY_U1* keys = static_cast<const NNS_KEY_U1*>(sub->keys);
        switch (_nnKind(sub)) {
        case NNE_MOTIONIP_LINEAR:
            nnInterpolateLinearU1(keys, sub->key_count, frame, &val->value.u);
            break;
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantU1(keys, sub->key_count, frame, &val->value.u);
            break;
        case NNE_MOTIONIP_TRIGGER:
            // A trigger that does not fire is the one kernel outcome that suppresses the callback.
            if (!nnInterpolateTriggerU1(keys, sub->key_count, frame, &val->value.u))
                return 0;
            break;
        default:
            break;
        }
    } else if (channel == NNE_SMOTTYPE_USER_FLOAT) {
        float f;
        if (_nnInterpolateF1(sub, frame, &f))
            val->value.f = f;
    }
    return 1;
}

int nnCalcMotionNodeHide(const NNS_SUBMOTION* sub, float frame)
{
    // Hide keys are on or off states, so only the constant kind is evaluated; any other kind reads
    // as visible. The raw key value is returned, and callers treat nonzero as hidden.
    if (_nnKind(sub) != NNE_MOTIONIP_CONSTANT)
        return 0;
    int32_t v;
    nnInterpolateConstantS32_1(static_cast<const NNS_KEY_S32*>(sub->keys), sub->key_count, frame, &v);
    return v;
}

// The frame of a submotion within the motion frame, or false when it does not
// play. A clamped motion at a submotion's very end holds the key end frame.
static bool _nnSubMotionFrame(const NNS_MOTION* motion, const NNS_SUBMOTION* sub, float frame,
                              float* out)
{
    uint32_t word = sub->ip_type;
    // A clamped motion rests on its end frame, where a no-repeat submotion ending there would stop
    // playing because its range is half open. With both ending at 30, 30 < 30 fails; using the
    // clamping word instead yields key frame 30 and keeps the last pose. The swap also drops the
    // trigger bit.
    if ((motion->type & NNE_MOTIONTYPE_CONSTREPEAT) && frame == sub->end_frame)
        word = NNE_MOTIONTYPE_CONSTREPEAT;
    return nnCalcMotionFrame(out, word, sub->key_start_frame, sub->key_end_frame, frame) != 0;
}

void _nnCallUserMotion(const NNS_SUBMOTION* sub, int sub_index, int node_index,
                       const NNS_MOTION* motion, float motion_frame, float key_frame,
                       const NNS_OBJECT* object)
{
    NNS_USERMOTIONCALLBACK_VAL val = {};
    // Also returns 0 when no callback is installed, which is what guards the call through the
    // pointer below.
    if (!nnCalcMotionUserData(&val, sub, key_frame))
        return;
    val.node_index = node_index;
    // The callback is told the motion frame, although the value was sampled at the key frame.
    val.frame = motion_frame;
    val.motion = motion;
    val.submotion_index = sub_index;
    val.submotion_type = sub->type;
    val.submotion_ip_type = sub->ip_type;
    val.object = object;
    // The record is a local, so its address is valid only for the duration of the callback.
    nngNodeUserMotionCallbackFunc(&val);
}

// On entry dst must hold the matrix the node is to be composed onto, normally its parent's. The
// submotions must be sorted by id, and submotion_index must not lie past this node's first entry,
// or its channels are missed. Feeding the returned index into the next call therefore suits nodes
// visited in ascending order.
int nnCalcNodeMotionCore(NNS_MTX44* dst, int* hide, const NNS_MTX44* base, const NNS_NODE* node,
                         int node_index, const NNS_MOTION* motion, int submotion_index, float frame)
{
    if (base == nullptr)
        base = &nngUnitMatrix;
    const uint32_t flags = node->type;
    float t[3] = {node->translation.x, node->translation.y, node->translation.z};
    float s[3] = {node->scale.x, node->scale.y, node->scale.z};
    NNS_ANGLE3 a = node->rotation;
    // The initial rotation is dropped for these node types, but rotation channels found below can
    // still write the angles.
    if (flags & NNE_NODETYPE_SIIK_MASK)
        a = {0, 0, 0};
    const int order = static_cast<int>(flags & NNE_NODETYPE_ROTATE_ORDER_MASK);
    // The node flags only switch off the initial pose. A channel that evaluates sets its value
    // again with |=, so an animated component is applied even on a node flagged as having none.
    int apply_t = (flags & NNE_NODETYPE_NO_TRANSLATION) ? 0 : 1;
    int rotation = (flags & NNE_NODETYPE_NO_ROTATION) ? 0 : 1;
    int apply_s = (flags & NNE_NODETYPE_NO_SCALE) ? 0 : 1;
    NNS_QUAT q = {0.0f, 0.0f, 0.0f, 1.0f};
    if (hide != nullptr)
        *hide = 0;

    // Stays at the starting index when no submotion of a higher node follows.
    int result = submotion_index;
    for (int i = submotion_index; i < motion->submotion_count; ++i) {
        const NNS_SUBMOTION* sub = &motion->submotions[i];
        if (sub->id > node_index) {
            result = i;
            break;
        }
        // Entries of lower nodes are stepped over rather than ending the scan, so starting too
        // early costs time but not correctness.
        if (sub->id < node_index || sub->type == 0)
            continue;
        // Both ends are inclusive here, unlike the half-open key ranges, so a submotion's end
        // frame still reaches the mapping below.
        if (!(sub->start_frame <= frame && frame <= sub->end_frame))
            continue;
        float f;
        if (!_nnSubMotionFrame(motion, sub, frame, &f))
            continue;
        const uint32_t type = sub->type;
        if (type & NNE_SMOTTYPE_ROTATION_MASK) {
            // The return codes accumulate as bits: 1 for Euler angles, 2 for a quaternion. An
            // initial rotation plus a quaternion channel gives 3.
            rotation |= nnCalcMotionRotate(sub, f, &a, &q, order);
        } else if (type & NNE_SMOTTYPE_TRANSLATION_MASK) {
            apply_t |= nnCalcMotionTranslate(sub, f, t);
        } else if (type & NNE_SMOTTYPE_SCALE_MASK) {
            apply_s |= nnCalcMotionScale(sub, f, s);
        } else if (type & NNE_SMOTTYPE_USER_MASK) {
            if (nngNodeUserMotionCallbackFunc != nullptr)
                _nnCallUserMotion(sub, i, node_index, motion, frame, f, nngCurrentMotionObject);
        } else if (type & NNE_SMOTTYPE_NODEHIDE) {
            // Assigned rather than combined, so the last hide channel that plays for this node
            // decides.
            if (hide != nullptr)
                *hide = nnCalcMotionNodeHide(sub, f);
        }
    }

    if (apply_t) {
        // The position is taken through base instead of dst, and only elements 12 to 14 are
        // written, keeping the axes of dst. A base at (10, 0, 0) with unit axes and t = (1, 2, 3)
        // gives (11, 2, 3).
        if (flags & NNE_NODETYPE_BASE_POSITION) {
            const float* b = base->m;
            for (int r = 0; r < 3; ++r)
                dst->m[12 + r] = b[r] * t[0] + b[4 + r] * t[1] + b[8 + r] * t[2] + b[12 + r];
        } else {
            nnTranslateMatrixFast(dst, t[0], t[1], t[2]);
        }
    }
    // Comes after the translation, which has therefore worked with the axes dst had on entry.
    // Moving it up would change where the node lands.
    if (flags & NNE_NODETYPE_BASE_ORIENTATION)
        nnCopyMatrix33(dst, base);
    // The columns are normalized after the axes may have been replaced and before the node's own
    // rotation and scale, so the node's own scale survives.
    if (flags & NNE_NODETYPE_NORMALIZE_X)
        nnNormalizeColumn(dst, 0);
    if (flags & NNE_NODETYPE_NORMALIZE_Y)
        nnNormalizeColumn(dst, 1);
    if (flags & NNE_NODETYPE_NORMALIZE_Z)
        nnNormalizeColumn(dst, 2);
    // Euler angles are used only when no quaternion was produced. With 2 or 3 the quaternion
    // replaces them, and with 0 there is no rotation at all.
    if (rotation == 1)
        nnRotateMatrixFastByOrder(dst, &a, static_cast<unsigned>(order));
    else if (rotation & 2)
        nnQuaternionMatrix(dst, dst, &q);
    if (apply_s)
        nnScaleMatrixFast(dst, s[0], s[1], s[2]);
    return result;
}

void nnCalcNodeHideMotion(uint32_t* status, const NNS_MOTION* motion, float frame)
{
    // The status array is indexed by submotion id, so it needs an entry for each node the motion
    // targets.
    if (status == nullptr || !(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mf;
    // A motion that does not play at this frame leaves the status untouched.
    if (!nnCalcMotionFrame(&mf, motion->type, motion->start_frame, motion->end_frame, frame))
        return;
    for (int i = 0; i < motion->submotion_count; ++i) {
        const NNS_SUBMOTION* sub = &motion->submotions[i];
        if (!(sub->type & NNE_SMOTTYPE_NODEHIDE))
            continue;
        if (!(sub->start_frame <= mf && mf <= sub->end_frame))
            continue;
        float f;
        if (!_nnSubMotionFrame(motion, sub, mf, &f))
            continue;
        // Bits are only ever set, so hiding from an earlier call persists until the caller clears
        // it, and with several hide channels on one node any nonzero one hides it.
        if (nnCalcMotionNodeHide(sub, f) != 0)
            status[sub->id] |= NNE_NODESTATUS_HIDE;
    }
}
