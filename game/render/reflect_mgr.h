// Mirror reflections: up to three reflection planes, each giving one of the
// camera manager's cameras the main camera's view mirrored in the plane and
// rendering that camera's layer into a colour texture. Objects that appear
// in a reflection ask IsReflect in their Draw and draw themselves again into
// the plane's layer. Planes of kind 0 are also pasted, mirrored left to
// right, behind the main scene. Reached through pReflectMgr, null while no
// manager exists.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

enum : int {
    REFLECT_PLANE_NUM = 3,
    REFLECT_KIND_NUM = 6,
    REFLECT_MAIN_CAMERA = 5,
    REFLECT_CAMERA_NUM = 18,
};

// Mask bits: which objects also draw into a reflection layer.
enum : uint32_t {
    REFLECT_MASK_PLAYER = 1,
    REFLECT_MASK_BACKGROUND = 2,
    REFLECT_MASK_ENEMY = 4,
    REFLECT_MASK_EFFECT = 8,
};

// Radius of the tube around a kind-3 line that the mirror plane touches.
inline constexpr float REFLECT_TUBE_RADIUS = 3.0f;

// A point and a unit normal (only x, y and z used). For kind 3 the same
// record is a line: a point on it and its direction.
struct ReflectPlane {
    KfVectorNNGL point;
    KfVectorNNGL normal;
};

class CReflectMgr : public MlTask {
public:
    struct REFLECT_WORK {
        int32_t active;
        int32_t follow;  // the camera follows the main camera every frame
        int32_t kind;    // 0..5: texture size and mirror rule
        int32_t layer;   // render layer; < 0 the current environment
        int32_t camera;  // camera manager's camera 0..17
        ReflectPlane plane;
        KfVectorNNGL derivedNormal;  // kind 3: the mirror normal of the last update
        uint32_t mask;
    };

    explicit CReflectMgr(MlTask* parent);
    // Releases every active plane's layer and clears pReflectMgr.
    ~CReflectMgr() override;

    // Starts plane n (0..2) on a layer and camera; an active plane first
    // releases its old layer. 0 for a bad n or a null plane (nothing
    // changes), else CreateReflectTex's result.
    int StartReflect(ReflectPlane* plane, int n, int layer, int camera, int kind, int mask);
    // Gives plane n's layer its reflection texture and sets the camera's
    // aspect. 0 for kind 6 or more, a layer without a screen (the plane
    // becomes inactive) or a camera outside 0..17 / missing.
    int CreateReflectTex(int n);
    // New plane record (normal normalised) for an active plane; 0 otherwise.
    int ChangeReflectParam(ReflectPlane* plane, int n);
    // 1 when plane n is active and following; then the non-null outputs get
    // its layer, mask and plane (kind 3: with the derived normal). Nothing
    // is written otherwise.
    int IsReflect(int n, int* layer, int* mask, ReflectPlane* plane);

    void Main() override;
    void Draw() override;

    // Texture size of a plane kind (kind 0 from layer 5's screen); 0 for a bad kind.
    static int TextureSize(int kind, int* width, int* height);

    REFLECT_WORK work[REFLECT_PLANE_NUM];

private:
    void _release(int n);
};

extern CReflectMgr* pReflectMgr;

CReflectMgr* new_ReflectMgr(MlTask* parent);
