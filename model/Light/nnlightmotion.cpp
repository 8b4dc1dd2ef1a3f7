// Light motion: a light record animated from a motion at a frame.
#include "model/Light/nnlight.h"

#include <cstring>

#include "model/Camera/nncamera.h"

// One component by the group's first, second or third bit, or all three when
// the group's three bits are set.
static int _nnCalcLightVector(const NNS_SUBMOTION* sub, float frame, float* xyz, uint32_t first_bit)
{
    // Multiplying by 7 covers the first bit and the two above it: 0x200000 gives 0xE00000 and
    // 0x40000 gives 0x1C0000, the same groups that nnCalcLightMotionCore tests.
    const uint32_t group = first_bit * 7u;
    const uint32_t t = sub->type & group;
    if (t == group)
        return _nnCalcMotionFloat3(sub, frame, xyz);
    // With part of the group set, the lowest set bit picks the component and the search ends
    // there. For first_bit 0x40000 and type 0x80000, i is 1, so xyz[1] is written and the other
    // two components keep their values.
    for (int i = 0; i < 3; ++i)
        if (t & (first_bit << i))
            return _nnCalcMotionFloat1(sub, frame, &xyz[i]);
    // No bit of the group is set, so xyz is left as the caller passed it.
    return 0;
}

int nnCalcMotionLightRGB(const NNS_SUBMOTION* sub, float frame, float* rgb)
{
    return _nnCalcLightVector(sub, frame, rgb, 0x200000);
}

int nnCalcMotionLightXYZ(const NNS_SUBMOTION* sub, float frame, float* xyz)
{
    return _nnCalcLightVector(sub, frame, xyz, 0x40000);
}

int nnCalcMotionLightAngle(const NNS_SUBMOTION* sub, float frame, int32_t* angle)
{
    return nnCalcMotionCameraAngle(sub, frame, angle);
}

int nnCalcMotionLightScalar(const NNS_SUBMOTION* sub, float frame, float* value)
{
    return nnCalcMotionCameraScalar(sub, frame, value);
}

// The animatable fields of any light kind.
struct _NNS_LIGHT_VALUES {
    float rgb[3];
    float intensity;
    NNS_VEC3 vector;  // direction or position
    NNS_VEC3 target;
    NNS_ANGLE3 rotation;
    int32_t inner, outer;
    float range[2];
    float falloff_start, falloff_end;
};

// Copies the fields of the kind between a record and the values; load gives
// the direction of the copy.
static void _nnExchangeLightValues(void* record, uint32_t kind, _NNS_LIGHT_VALUES* v, bool load)
{
    // One field list serves both directions, so a field added below is loaded and stored alike.
    // Both parameters are references so that the assignment reaches the record or the values.
    const auto move = [load](auto& field, auto& value) {
        if (load)
            value = field;
        else
            field = value;
    };
    // The cast relies on colour, intensity and direction lying at the same offsets in the records
    // of the other kinds, whose position then travels through direction as well.
    auto* common = static_cast<NNS_LIGHT_PARALLEL*>(record);
    move(common->color.r, v->rgb[0]);
    move(common->color.g, v->rgb[1]);
    move(common->color.b, v->rgb[2]);
    move(common->intensity, v->intensity);
    move(common->direction, v->vector);
    switch (kind) {
    case NNE_LIGHTTYPE_POINT: {
        auto* r = static_cast<NNS_LIGHT_POINT*>(record);
        move(r->falloff_start, v->falloff_start);
        move(r->falloff_end, v->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_TARGET_SPOT: {
        auto* r = static_cast<NNS_LIGHT_TARGET_SPOT*>(record);
        move(r->target, v->target);
        move(r->inner, v->inner);
        move(r->outer, v->outer);
        move(r->falloff_start, v->falloff_start);
        move(r->falloff_end, v->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_ROTATION_SPOT: {
        auto* r = static_cast<NNS_LIGHT_ROTATION_SPOT*>(record);
        move(r->rotation, v->rotation);
        move(r->inner, v->inner);
        move(r->outer, v->outer);
        move(r->falloff_start, v->falloff_start);
        move(r->falloff_end, v->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_TARGET_DIRECTIONAL: {
        auto* r = static_cast<NNS_LIGHT_TARGET_DIRECTIONAL*>(record);
        move(r->target, v->target);
        move(r->range[0], v->range[0]);
        move(r->range[1], v->range[1]);
        move(r->falloff_start, v->falloff_start);
        move(r->falloff_end, v->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_ROTATION_DIRECTIONAL: {
        auto* r = static_cast<NNS_LIGHT_ROTATION_DIRECTIONAL*>(record);
        move(r->rotation, v->rotation);
        move(r->range[0], v->range[0]);
        move(r->range[1], v->range[1]);
        move(r->falloff_start, v->falloff_start);
        move(r->falloff_end, v->falloff_end);
        break;
    }
    // A kind not listed above exchanges just the common fields.
    default:
        break;
    }
}

void nnCalcLightMotionCore(NNS_LIGHTPTR* dst, const NNS_LIGHTPTR* source, const NNS_MOTION* motion,
                           float frame)
{
    const uint32_t kind = source->type & NNE_LIGHTTYPE_KIND_MASK;
    // A submotion may animate a field that the kind lacks. Its result lands here and goes no
    // further, because the store below copies the fields of the kind alone.
    _NNS_LIGHT_VALUES v = {};
    _nnExchangeLightValues(source->light, kind, &v, true);
    for (int i = 0; i < motion->submotion_count; ++i) {
        const NNS_SUBMOTION* sub = &motion->submotions[i];
        float f;
        // A submotion that gives no local frame is skipped, and its field keeps the value loaded
        // from the source.
        if (!_nnCalcSubMotionLocalFrame(sub, frame, &f))
            continue;
        const uint32_t t = sub->type;
        // A submotion drives one field group: the first test that matches wins, so a type with
        // bits of two groups animates the earlier one.
        if (t & 0xE00000) {
            nnCalcMotionLightRGB(sub, f, v.rgb);
        } else if (t & 0x2000000) {
            nnCalcMotionLightScalar(sub, f, &v.intensity);
        } else if (t & 0x700) {
            nnCalcMotionTranslate(sub, f, &v.vector.x);
        } else if (t & 0x4000000) {
            nnCalcMotionLightScalar(sub, f, &v.falloff_start);
        } else if (t & 0x8000000) {
            nnCalcMotionLightScalar(sub, f, &v.falloff_end);
        } else if (t & 0x1C0000) {
            nnCalcMotionLightXYZ(sub, f, &v.target.x);
        } else if (t & 0x10000000) {
            nnCalcMotionLightAngle(sub, f, &v.inner);
        } else if (t & 0x20000000) {
            nnCalcMotionLightAngle(sub, f, &v.outer);
        } else if (t & 0x7800) {
            _nnCalcMotionEulerAngles(sub, f, &v.rotation);
        } else if (t & 0x40000000) {
            nnCalcMotionLightScalar(sub, f, &v.range[0]);
        } else if (t & 0x80000000) {
            nnCalcMotionLightScalar(sub, f, &v.range[1]);
        }
    }
    // The kind comes from the source, so dst->light must already point to a record of that same
    // kind. Fields without animation are written too, with the source's values.
    _nnExchangeLightValues(dst->light, kind, &v, false);
}

void nnCalcLightMotion(NNS_LIGHTPTR* copy, const NNS_LIGHTPTR* source, const NNS_MOTION* motion,
                       float frame)
{
    copy->type = source->type;
    // The record lies directly behind the header in the caller's buffer, which must hold both. The
    // pointer refers into that buffer, so moving the buffer's bytes elsewhere leaves it pointing
    // at the old place.
    copy->light = copy + 1;
    std::memcpy(copy->light, source->light, nnEstimateLightBufferSize(source->type));
    // From here on the copy is a complete light. A motion of another type, or a frame that
    // nnCalcMotionFrame turns down, leaves it equal to the source.
    if (!(motion->type & NNE_MOTIONTYPE_LIGHT))
        return;
    float local;
    if (nnCalcMotionFrame(&local, motion->type, motion->start_frame, motion->end_frame, frame))
        nnCalcLightMotionCore(copy, source, motion, local);
}
