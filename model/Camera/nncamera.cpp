// Camera view matrices, camera motion and up-vector camera operations.
#include "model/Camera/nncamera.h"

#include <cstring>

#include "model/Math/Interpolate/nninterpolate.h"

// Turns camera descriptions into view and projection matrices, plays camera motions, and edits
// up-vector cameras in place. A camera travels as a type tag plus a pointer to its data, and the
// tag selects how that data is read. The three target kinds build their view through _nnLookAt,
// while the rotation kind chains inverse rotations and a translation. nnCalcCameraMotion copies a
// camera first, then nnCalcCameraMotionCore loads its values, lets each active submotion overwrite
// some and stores them back. The move and turn functions change position, target or up_vector
// directly, so a view matrix must be made again after them.
size_t nnEstimateCameraBufferSize(uint32_t type)
{
    // Any type other than these two gets 56, including one that is not a known kind.
    // nnCalcCameraMotion copies this many bytes, so the value must match the real structures.
    return (type == NNE_CAMERATYPE_TARGET_ROLL || type == NNE_CAMERATYPE_ROTATION) ? 48 : 56;
}

static NNS_VEC3 _nnSub(const NNS_VEC3& a, const NNS_VEC3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static NNS_VEC3 _nnUnit(NNS_VEC3 v)
{
    // v is a by-value copy, so normalising it in place leaves the caller's vector alone.
    nnNormalizeVector(&v, &v);
    return v;
}

// Rows x, y, z with the translation -(axis . position).
static void _nnSetViewRows(NNS_MTX44* view, const NNS_VEC3* p, const NNS_VEC3* x,
                           const NNS_VEC3* y, const NNS_VEC3* z)
{
    float* e = view->m;
    const NNS_VEC3* rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        e[r] = rows[r]->x;
        e[4 + r] = rows[r]->y;
        e[8 + r] = rows[r]->z;
        // The translation sends the camera position to the origin. With position (0,0,10) and z
        // axis (0,0,1), m[14] is -10, so the world origin lands ten units down the view's negative
        // z.
        e[12 + r] = -nnDotProductVector(rows[r], p);
    }
    e[3] = e[7] = e[11] = 0.0f;
    e[15] = 1.0f;
}

void nnMakeVectorCameraViewMatrix(NNS_MTX44* view, const NNS_VEC3* position, const NNS_VEC3* x,
                                  const NNS_VEC3* y, const NNS_VEC3* z)
{
    _nnSetViewRows(view, position, x, y, z);
}

// z from the target to the position, x = normalise(up x z), y = z x x.
static void _nnLookAt(NNS_MTX44* view, const NNS_VEC3* p, const NNS_VEC3* t, const NNS_VEC3* up)
{
    // The camera looks along its own negative z. Position and target must differ, or there is no
    // direction to normalise.
    const NNS_VEC3 z = _nnUnit(_nnSub(*p, *t));
    NNS_VEC3 x;
    if (up == nullptr) {
        x = {z.z, 0.0f, -z.x};  // world +Y x z
    } else {
        // up may have any length and need not be perpendicular to z, because x is normalised
        // afterwards and y is rebuilt. It must not be parallel to z, where the cross product is
        // zero; with the default up that means looking straight up or down.
        nnCrossProductVector(&x, up, &z);
    }
    x = _nnUnit(x);
    NNS_VEC3 y;
    // No normalising is needed here: z and x are already unit length and perpendicular.
    nnCrossProductVector(&y, &z, &x);
    _nnSetViewRows(view, p, &x, &y, &z);
}

void nnMakeTargetRollCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_TARGET_ROLL* camera)
{
    _nnLookAt(view, &camera->position, &camera->target, nullptr);
    NNS_MTX44 roll;
    // The roll is applied in view space, after the look-at transform. It is negated because
    // rolling the camera one way turns the scene the other way.
    nnMakeRotateZMatrix(&roll, -camera->roll);
    nnMultiplyMatrix(view, &roll, view);
}

void nnMakeTargetUpVectorCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_TARGET_UPVECTOR* camera)
{
    _nnLookAt(view, &camera->position, &camera->target, &camera->up_vector);
}

void nnMakeTargetUpTargetCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_TARGET_UPTARGET* camera)
{
    // Only the direction matters, since _nnLookAt normalises the x axis it derives from it.
    const NNS_VEC3 up = _nnSub(camera->up_target, camera->position);
    _nnLookAt(view, &camera->position, &camera->target, &up);
}

void nnMakeRotationCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_ROTATION* camera)
{
    // A view matrix undoes the camera's placement, so each angle and the position are negated. In
    // each order the first call also initialises view and therefore runs even for a zero angle;
    // the later ones are skipped at zero, where they would change nothing.
    const NNS_ANGLE3& a = camera->rotation;
    switch (camera->rotation_type) {
    case NNE_CAMERA_ROTATION_XYZ:
        nnMakeRotateXMatrix(view, -a.x);
        if (a.y != 0)
            nnRotateYMatrix(view, view, -a.y);
        if (a.z != 0)
            nnRotateZMatrix(view, view, -a.z);
        break;
    case NNE_CAMERA_ROTATION_XZY:
        nnMakeRotateXMatrix(view, -a.x);
        if (a.z != 0)
            nnRotateZMatrix(view, view, -a.z);
        if (a.y != 0)
            nnRotateYMatrix(view, view, -a.y);
        break;
    case NNE_CAMERA_ROTATION_ZXY:
        nnMakeRotateZMatrix(view, -a.z);
        if (a.x != 0)
            nnRotateXMatrix(view, view, -a.x);
        if (a.y != 0)
            nnRotateYMatrix(view, view, -a.y);
        break;
    default:
        // Undefined orders get no rotation rather than stale contents.
        nnMakeUnitMatrix(view);
        break;
    }
    // Has to come after the rotations: it is the step that moves world points relative to the
    // camera before they are rotated.
    nnTranslateMatrix(view, view, -camera->position.x, -camera->position.y, -camera->position.z);
}

void nnMakeCameraPointerViewMatrix(NNS_MTX44* view, const NNS_CAMERAPTR* camera)
{
    switch (camera->type) {
    case NNE_CAMERATYPE_TARGET_ROLL:
        nnMakeTargetRollCameraViewMatrix(view,
                                         static_cast<const NNS_CAMERA_TARGET_ROLL*>(camera->camera));
        break;
    case NNE_CAMERATYPE_TARGET_UPVECTOR:
        nnMakeTargetUpVectorCameraViewMatrix(
            view, static_cast<const NNS_CAMERA_TARGET_UPVECTOR*>(camera->camera));
        break;
    case NNE_CAMERATYPE_TARGET_UPTARGET:
        nnMakeTargetUpTargetCameraViewMatrix(
            view, static_cast<const NNS_CAMERA_TARGET_UPTARGET*>(camera->camera));
        break;
    case NNE_CAMERATYPE_ROTATION:
        nnMakeRotationCameraViewMatrix(view,
                                       static_cast<const NNS_CAMERA_ROTATION*>(camera->camera));
        break;
    // For an unknown type view keeps whatever the caller had in it, unlike the unknown rotation
    // order above, which gives a unit rotation.
    default:
        break;
    }
}

static bool _nnKnownCamera(uint32_t type)
{
    return type == NNE_CAMERATYPE_TARGET_ROLL || type == NNE_CAMERATYPE_TARGET_UPVECTOR ||
           type == NNE_CAMERATYPE_TARGET_UPTARGET || type == NNE_CAMERATYPE_ROTATION;
}

void nnMakeCameraPointerPerspectiveMatrix(NNS_MTX44* projection, const NNS_CAMERAPTR* camera)
{
    // The type is checked before the camera data is touched, so an unknown kind is never read
    // through the cast below.
    if (!_nnKnownCamera(camera->type)) {
        nnMakePerspectiveMatrix(projection, 0, 0.0f, 0.0f, 0.0f);
        return;
    }
    // All four kinds share the leading fields.
    const NNS_CAMERA_TARGET_ROLL* c = static_cast<const NNS_CAMERA_TARGET_ROLL*>(camera->camera);
    nnMakePerspectiveMatrix(projection, c->fovy, c->aspect, c->znear, c->zfar);
}

void nnConvertCameraPointerUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* dst,
                                          const NNS_CAMERAPTR* camera)
{
    // These leading bytes carry the fields shared by every kind, such as position and the
    // projection values. The switch then fills target and up_vector; an unknown type gets only
    // this copy.
    std::memcpy(dst, camera->camera, 32);
    switch (camera->type) {
    case NNE_CAMERATYPE_TARGET_ROLL: {
        const auto* c = static_cast<const NNS_CAMERA_TARGET_ROLL*>(camera->camera);
        NNS_MTX44 view;
        nnMakeTargetRollCameraViewMatrix(&view, c);
        dst->target = c->target;
        // Elements 1, 5 and 9 are the view's second row, the camera's y axis in world space, so
        // the roll angle ends up inside up_vector.
        dst->up_vector = _nnUnit({view.m[1], view.m[5], view.m[9]});
        break;
    }
    case NNE_CAMERATYPE_TARGET_UPVECTOR: {
        const auto* c = static_cast<const NNS_CAMERA_TARGET_UPVECTOR*>(camera->camera);
        dst->target = c->target;
        dst->up_vector = c->up_vector;
        break;
    }
    case NNE_CAMERATYPE_TARGET_UPTARGET: {
        const auto* c = static_cast<const NNS_CAMERA_TARGET_UPTARGET*>(camera->camera);
        dst->target = c->target;
        // This up is unit length but not forced perpendicular to the view line; an up-vector
        // source is likewise copied exactly as it is.
        dst->up_vector = _nnUnit(_nnSub(c->up_target, c->position));
        break;
    }
    case NNE_CAMERATYPE_ROTATION: {
        NNS_MTX44 view, world;
        nnMakeRotationCameraViewMatrix(&view, static_cast<const NNS_CAMERA_ROTATION*>(camera->camera));
        // The inverse view maps camera space back to the world. The up axis goes through as a
        // direction, while the point (0,0,-1) picks up the translation, so target lies one unit in
        // front of the position.
        nnInvertOrthoMatrix(&world, &view);
        const NNS_VEC3 up = {0.0f, 1.0f, 0.0f}, front = {0.0f, 0.0f, -1.0f};
        nnTransformNormalVector(&dst->up_vector, &world, &up);
        nnTransformVector(&dst->target, &world, &front);
        break;
    }
    default:
        break;
    }
}

int _nnCalcSubMotionLocalFrame(const NNS_SUBMOTION* sub, float frame, float* local)
{
    // Both ends of the range are inclusive. Inside it the frame is mapped onto the key range
    // according to ip_type; callers use local only when the result is nonzero.
    if (frame < sub->start_frame || frame > sub->end_frame)
        return 0;
    return nnCalcMotionFrame(local, sub->ip_type, sub->key_start_frame, sub->key_end_frame, frame);
}

int _nnCalcMotionFloat1(const NNS_SUBMOTION* sub, float frame, float* out)
{
    return _nnInterpolateF1(sub, frame, out) ? 1 : 0;
}

int _nnCalcMotionEulerAngles(const NNS_SUBMOTION* sub, float frame, NNS_ANGLE3* angles)
{
    NNS_QUAT q;
    // Works on a copy that starts from the current angles, so a result other than 1 leaves the
    // caller's angles unchanged.
    NNS_ANGLE3 a = *angles;
    if (nnCalcMotionRotate(sub, frame, &a, &q, 0) != 1)
        return 0;
    *angles = a;
    return 1;
}

int _nnCalcMotionFloat3(const NNS_SUBMOTION* sub, float frame, float* out)
{
    const NNS_KEY_F3* keys = static_cast<const NNS_KEY_F3*>(sub->keys);
    switch (sub->ip_type & NNE_MOTIONIP_MASK) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearF3(keys, sub->key_count, frame, out);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantF3(keys, sub->key_count, frame, out);
        return 1;
    // Three-value keys support linear and constant interpolation only; for other kinds out is not
    // written.
    default:
        return 0;
    }
}

int nnCalcMotionCameraXYZ(const NNS_SUBMOTION* sub, float frame, float* xyz)
{
    const uint32_t t = sub->type;
    // Each mask is a group of three adjacent bits, one per axis. A full group means one key list
    // holding all three values, and it has to be tested first because it would also match the x
    // mask below.
    if ((t & 0x1C0000) == 0x1C0000 || (t & 0x1C00000) == 0x1C00000 || (t & 0xE000000) == 0xE000000)
        return _nnCalcMotionFloat3(sub, frame, xyz);
    // The single-axis masks collect the same axis from all three groups: 0x2440000 is 0x40000,
    // 0x400000 and 0x2000000. A type with only 0x80000 set therefore matches the next mask and
    // writes xyz[1]. The caller chooses which vector xyz points to.
    if (t & 0x2440000)
        return _nnCalcMotionFloat1(sub, frame, &xyz[0]);
    if (t & 0x4880000)
        return _nnCalcMotionFloat1(sub, frame, &xyz[1]);
    if (t & 0x9100000)
        return _nnCalcMotionFloat1(sub, frame, &xyz[2]);
    return 0;
}

int nnCalcMotionCameraAngle(const NNS_SUBMOTION* sub, float frame, int32_t* angle)
{
    const int n = sub->key_count;
    const uint32_t kind = sub->ip_type & NNE_MOTIONIP_MASK;
    // Bit 0x8 selects 32-bit angle keys and bit 0x10 16-bit ones, with 0x8 winning if both are
    // set. Bezier is handled for 32-bit keys only. An unsupported combination returns 0 and leaves
    // *angle alone.
    if (sub->type & 0x8) {
        switch (kind) {
        case NNE_MOTIONIP_LINEAR:
            nnInterpolateLinearA32_1(static_cast<const NNS_KEY_A32_1*>(sub->keys), n, frame, angle);
            return 1;
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantA32_1(static_cast<const NNS_KEY_A32_1*>(sub->keys), n, frame,
                                       angle);
            return 1;
        case NNE_MOTIONIP_BEZIER:
            nnInterpolateBezierA32_1(static_cast<const NNS_KEY_BEZIER_A32*>(sub->keys), n, frame,
                                     angle);
            return 1;
        case NNE_MOTIONIP_SISPLINE:
            nnInterpolateSISplineA32_1(static_cast<const NNS_KEY_SISPLINE_A32*>(sub->keys), n,
                                       frame, angle);
            return 1;
        default:
            return 0;
        }
    }
    if (sub->type & 0x10) {
        int16_t a16;
        switch (kind) {
        case NNE_MOTIONIP_LINEAR:
            nnInterpolateLinearA16_1(static_cast<const NNS_KEY_A16_1*>(sub->keys), n, frame, &a16);
            break;
        case NNE_MOTIONIP_CONSTANT:
            nnInterpolateConstantA16_1(static_cast<const NNS_KEY_A16_1*>(sub->keys), n, frame, &a16);
            break;
        case NNE_MOTIONIP_SISPLINE:
            nnInterpolateSISplineA16_1(static_cast<const NNS_KEY_SISPLINE_A16*>(sub->keys), n,
                                       frame, &a16);
            break;
        default:
            return 0;
        }
        *angle = a16;
        return 1;
    }
    return 0;
}

int nnCalcMotionCameraScalar(const NNS_SUBMOTION* sub, float frame, float* value)
{
    return _nnCalcMotionFloat1(sub, frame, value);
}

// The animatable fields of any camera kind.
struct _NNS_CAMERA_VALUES {
    NNS_VEC3 position;
    int32_t fovy;
    float aspect, znear, zfar;
    NNS_VEC3 target;
    int32_t roll;
    NNS_VEC3 up_vector;
    NNS_VEC3 up_target;
    NNS_ANGLE3 rotation;
};

void nnCalcCameraMotionCore(NNS_CAMERAPTR* dst, const NNS_CAMERAPTR* source,
                            const NNS_MOTION* motion, float frame)
{
    // The kind comes from source; dst->type is neither read nor set. dst->camera must already hold
    // a camera of that kind, because fields outside the working values, such as rotation_type, are
    // not written here. source is fully read before dst is first written.
    const uint32_t type = source->type;
    const auto* common = static_cast<const NNS_CAMERA_TARGET_ROLL*>(source->camera);
    // Fields that the kind lacks start at zero, and they are dropped at the end even if a
    // submotion writes them.
    _NNS_CAMERA_VALUES v = {};
    v.position = common->position;
    v.fovy = common->fovy;
    v.aspect = common->aspect;
    v.znear = common->znear;
    v.zfar = common->zfar;
    switch (type) {
    case NNE_CAMERATYPE_TARGET_ROLL:
        v.target = common->target;
        v.roll = common->roll;
        break;
    case NNE_CAMERATYPE_TARGET_UPVECTOR: {
        const auto* c = static_cast<const NNS_CAMERA_TARGET_UPVECTOR*>(source->camera);
        v.target = c->target;
        v.up_vector = c->up_vector;
        break;
    }
    case NNE_CAMERATYPE_TARGET_UPTARGET: {
        const auto* c = static_cast<const NNS_CAMERA_TARGET_UPTARGET*>(source->camera);
        v.target = c->target;
        v.up_target = c->up_target;
        break;
    }
    case NNE_CAMERATYPE_ROTATION:
        v.rotation = static_cast<const NNS_CAMERA_ROTATION*>(source->camera)->rotation;
        break;
    default:
        break;
    }

    for (int i = 0; i < motion->submotion_count; ++i) {
        const NNS_SUBMOTION* sub = &motion->submotions[i];
        float f;
        if (!_nnCalcSubMotionLocalFrame(sub, frame, &f))
            continue;
        const uint32_t t = sub->type;
        // The first matching group decides the target field, and a later submotion overrides an
        // earlier one for the same field. Return values are ignored on purpose of fallback: a
        // camera angle or vector with an unsupported interpolation keeps the value it had.
        if (t & 0x700) {
            nnCalcMotionTranslate(sub, f, &v.position.x);
        } else if (t & 0x7800) {
            _nnCalcMotionEulerAngles(sub, f, &v.rotation);
        } else if (t & 0x1C0000) {
            nnCalcMotionCameraXYZ(sub, f, &v.target.x);
        } else if (t & 0x10000000) {
            nnCalcMotionCameraAngle(sub, f, &v.fovy);
        } else if (t & 0x200000) {
            nnCalcMotionCameraAngle(sub, f, &v.roll);
        } else if (t & 0x1C00000) {
            nnCalcMotionCameraXYZ(sub, f, &v.up_target.x);
        } else if (t & 0xE000000) {
            nnCalcMotionCameraXYZ(sub, f, &v.up_vector.x);
        } else if (t & 0x20000000) {
            nnCalcMotionCameraScalar(sub, f, &v.znear);
        } else if (t & 0x40000000) {
            nnCalcMotionCameraScalar(sub, f, &v.zfar);
        } else if (t & 0x80000000) {
            nnCalcMotionCameraScalar(sub, f, &v.aspect);
        }
    }

    // The shared leading fields are written through the roll type for every kind, then the switch
    // writes only the fields this kind owns.
    auto* out = static_cast<NNS_CAMERA_TARGET_ROLL*>(dst->camera);
    out->position = v.position;
    out->fovy = v.fovy;
    out->znear = v.znear;
    out->zfar = v.zfar;
    out->aspect = v.aspect;
    switch (type) {
    case NNE_CAMERATYPE_TARGET_ROLL:
        out->target = v.target;
        out->roll = v.roll;
        break;
    case NNE_CAMERATYPE_TARGET_UPVECTOR: {
        auto* c = static_cast<NNS_CAMERA_TARGET_UPVECTOR*>(dst->camera);
        c->target = v.target;
        c->up_vector = v.up_vector;
        break;
    }
    case NNE_CAMERATYPE_TARGET_UPTARGET: {
        auto* c = static_cast<NNS_CAMERA_TARGET_UPTARGET*>(dst->camera);
        c->target = v.target;
        c->up_target = v.up_target;
        break;
    }
    case NNE_CAMERATYPE_ROTATION:
        static_cast<NNS_CAMERA_ROTATION*>(dst->camera)->rotation = v.rotation;
        break;
    default:
        break;
    }
}

void nnCalcCameraMotion(NNS_CAMERAPTR* copy, const NNS_CAMERAPTR* source, const NNS_MOTION* motion,
                        float frame)
{
    copy->type = source->type;
    // The camera data sits directly behind the header, so the caller's buffer must hold one
    // NNS_CAMERAPTR plus nnEstimateCameraBufferSize bytes. copy must not be source, since this
    // line would replace the pointer that the copy below reads from.
    copy->camera = copy + 1;
    std::memcpy(copy->camera, source->camera, nnEstimateCameraBufferSize(source->type));
    // With a motion that is not a camera motion, or a frame that nnCalcMotionFrame rejects, the
    // result is the plain copy of source.
    if (!(motion->type & NNE_MOTIONTYPE_CAMERA))
        return;
    float local;
    if (nnCalcMotionFrame(&local, motion->type, motion->start_frame, motion->end_frame, frame))
        nnCalcCameraMotionCore(copy, source, motion, local);
}

static NNS_VEC3 _nnAdd(const NNS_VEC3& a, const NNS_VEC3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

static NNS_VEC3 _nnScale(const NNS_VEC3& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

// v turned about the axis (through the origin) by the angle.
static NNS_VEC3 _nnTurn(const NNS_VEC3& v, const NNS_VEC3& axis, int angle)
{
    NNS_MTX44 r;
    nnMakeRotateAxisMatrix(&r, axis.x, axis.y, axis.z, angle);
    NNS_VEC3 out;
    nnTransformNormalVector(&out, &r, &v);
    return out;
}

static NNS_VEC3 _nnCross(const NNS_VEC3& a, const NNS_VEC3& b)
{
    NNS_VEC3 c;
    nnCrossProductVector(&c, &a, &b);
    return c;
}

void nnTransformUpVectorCameraLocal(NNS_VEC3* out, const NNS_CAMERA_TARGET_UPVECTOR* camera,
                                    float x, float y, float z)
{
    // The step is measured along side, up and view axes. For position (0,0,10), target at the
    // origin and up (0,1,0), f is (0,0,-1) and s is (-1,0,0), the opposite of the view matrix's x
    // row; input (2,0,3) gives (-2,0,-3). Distances are true only if up_vector is unit length and
    // perpendicular to f.
    const NNS_VEC3 f = _nnUnit(_nnSub(camera->target, camera->position));
    const NNS_VEC3& u = camera->up_vector;
    const NNS_VEC3 s = _nnCross(u, f);
    *out = _nnAdd(_nnAdd(_nnScale(s, x), _nnScale(u, y)), _nnScale(f, z));
}

void nnMoveUpVectorCameraLocal(NNS_CAMERA_TARGET_UPVECTOR* camera, float x, float y, float z)
{
    NNS_VEC3 d;
    // The offset is computed before either point moves and added to both, so view direction and
    // target distance are kept.
    nnTransformUpVectorCameraLocal(&d, camera, x, y, z);
    camera->position = _nnAdd(camera->position, d);
    camera->target = _nnAdd(camera->target, d);
}

void nnRotateUpVectorCameraLevelAroundTarget(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    // Turns about the world y axis, so height is kept. An offset of (0,0,10) with s = 1 and c = 0
    // becomes (10,0,0). Turning up_vector too keeps the camera's tilt relative to its view line.
    const auto turn = [s, c](NNS_VEC3 v) {
        return NNS_VEC3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    };
    camera->position = _nnAdd(camera->target, turn(_nnSub(camera->position, camera->target)));
    camera->up_vector = turn(camera->up_vector);
}

void nnRotateUpVectorCameraAroundTargetH(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle)
{
    const NNS_VEC3 rel = _nnSub(camera->position, camera->target);
    // up_vector is the axis itself, so it needs no update.
    camera->position = _nnAdd(camera->target, _nnTurn(rel, camera->up_vector, angle));
}

void nnRotateUpVectorCameraAroundTargetV(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle)
{
    const NNS_VEC3 rel = _nnSub(camera->position, camera->target);
    // The axis is perpendicular to the view line and to up_vector. Both the offset and up_vector
    // turn about it by the same angle, which preserves the angle between them.
    const NNS_VEC3 axis = _nnCross(_nnUnit(rel), camera->up_vector);
    camera->position = _nnAdd(camera->target, _nnTurn(rel, axis, angle));
    camera->up_vector = _nnTurn(camera->up_vector, axis, angle);
}

void nnMoveTargetUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, float distance)
{
    const NNS_VEC3 d = _nnSub(camera->position, camera->target);
    // k is distance divided by the current gap: a gap of 4 and a distance of 1 give 0.25. A
    // positive distance pulls the target towards the camera, with no clamp at the position. The
    // two points must not coincide.
    const float k = distance * nnInvertSqrt(nnLengthSqVector(&d));
    camera->target = _nnAdd(camera->target, _nnScale(d, k));
}

void nnApproachTargetUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, float distance)
{
    const NNS_VEC3 d = _nnSub(camera->target, camera->position);
    // Same scaling, but here the position moves towards the target; a distance beyond the gap
    // carries it past.
    const float k = distance * nnInvertSqrt(nnLengthSqVector(&d));
    camera->position = _nnAdd(camera->position, _nnScale(d, k));
}

void nnApproachTargetUpVectorCameraLevel(NNS_CAMERA_TARGET_UPVECTOR* camera, float distance)
{
    const float dx = camera->target.x - camera->position.x;
    const float dz = camera->target.z - camera->position.z;
    // Only the horizontal gap counts, so height stays fixed. With dx 3, dz 4 and distance 1, k is
    // 0.2 and the step is (0.6, 0.8). The camera must not be directly above or below the target.
    const float k = distance * nnInvertSqrt(dx * dx + dz * dz);
    camera->position.x += dx * k;
    camera->position.z += dz * k;
}

void nnYawUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle)
{
    const NNS_VEC3 rel = _nnSub(camera->target, camera->position);
    // The target circles the fixed position. The negated axis makes the turn sense opposite to
    // that of nnRotateUpVectorCameraAroundTargetH for the same angle.
    camera->target = _nnAdd(camera->position, _nnTurn(rel, _nnScale(camera->up_vector, -1.0f), angle));
}

void nnPitchUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle)
{
    const NNS_VEC3 rel = _nnSub(camera->target, camera->position);
    // Only the target moves and up_vector stays as it was, so the angle between it and the view
    // line changes. _nnLookAt copes with that until the two become parallel.
    const NNS_VEC3 axis = _nnUnit(_nnCross(rel, camera->up_vector));
    camera->target = _nnAdd(camera->position, _nnTurn(rel, axis, angle));
}

void nnRollUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle)
{
    // Turning about the view line leaves position and target in place, so only up_vector changes.
    const NNS_VEC3 axis = _nnUnit(_nnSub(camera->target, camera->position));
    camera->up_vector = _nnTurn(camera->up_vector, axis, angle);
}
