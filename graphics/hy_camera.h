// Cameras of the graphics layer: the up-vector camera with its lazily built
// view matrix, screen projection and visibility tests, the mirror matrix, and
// camera motions read from model-library file images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/hy_container.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "model/Camera/nncamera.h"
#include "model/Node/nnmotion.h"

struct IzChunk;
class HyScreen;
class HyCameraMotion;

// The camera record and the motion of a camera-motion image, pointing into
// the (relocated) image.
class HyNnCameraMotion {
public:
    explicit HyNnCameraMotion(void* data);
    HyNnCameraMotion(void* data, size_t size);
    ~HyNnCameraMotion();

    // Relocates the image and keeps the first "NLCA" and "NLMC" records; a
    // missing or unusable one stays null. 1. The form without a size takes
    // the image's resource size.
    int SetUp(void* data);
    int SetUp(void* data, size_t size);
    int Cleanup();
    // Follows the image after it moved from oldImage to newImage.
    void _rebase(const void* oldImage, void* newImage);

    NNS_CAMERAPTR* GetCamera() const { return m_camera; }
    NNS_MOTION* GetMotion() const { return m_motion; }

private:
    NNS_CAMERAPTR* m_camera;
    NNS_MOTION* m_motion;
};

// A target-up-vector camera: the model library's record with copies of its
// three points for the pointer getters, the view matrix, the roll and the
// flag that says the matrix must be rebuilt before use. Angles are 16-bit turns.
class HyNnCamera {
public:
    // Position (0, 0, 0), target (0, 0, 1), up (0, 1, 0), roll 0, fovy 8191,
    // aspect 4:3, near 1, far 10000, matrix dirty.
    HyNnCamera();
    explicit HyNnCamera(const HyNnCamera* source);
    HyNnCamera(const KfVectorNNGL* position, const KfVectorNNGL* target, int roll);
    explicit HyNnCamera(void* data);
    ~HyNnCamera();

    // Takes the first "NLCA" camera of a model-library file image, relocating
    // the image in place (once per image). 1; 0 with the reason printed and
    // the camera unchanged when the image holds no usable camera. The form
    // without a size takes the image's resource size.
    int SetUp(void* data);
    int SetUp(void* data, size_t size);
    // Every field of the source; the record pointer stays this camera's own.
    void CopyCamera(const HyNnCamera* source);
    // Converts a camera of type 255, 383, 639 or 3135 into the record (a
    // type-255 camera also gives its roll); other types convert nothing.
    void SetCamera(unsigned type, const void* data);

    // The view matrix, rebuilt first when dirty; null without a record.
    const KfMatrixNNGL* GetMatrix();
    void GetMatrix(KfMatrixNNGL* out);

    void SetPosition(float x, float y, float z);
    void SetTarget(float x, float y, float z);
    // Stored as given (not normalised); the roll is not changed.
    void SetUpVector(float x, float y, float z);
    const KfVectorNNGL* GetPosition();
    const KfVectorNNGL* GetTarget();
    const KfVectorNNGL* GetUpVector();
    void GetPosition(KfVectorNNGL* out);
    void GetTarget(KfVectorNNGL* out);
    void GetUpVector(KfVectorNNGL* out);

    // Projection fields: not part of the view matrix, so they do not mark it.
    void SetFovy(int fovy);
    int GetFovy() const;
    void SetAspect(float aspect);
    float GetAspect() const;
    void SetZNear(float zNear);
    float GetZNear() const;
    void SetZFar(float zFar);
    float GetZFar() const;

    // The level up vector turned by roll about the line of sight.
    void SetRoll(int roll);
    // Turns the up vector about the line of sight and adds to the roll.
    void AddRoll(int angle);
    int GetRoll() const;
    // Orbits the eye around the target: y about the vertical line through the
    // target, x about the camera's horizontal axis, then AddRoll(z).
    void RotateTarget(int x, int y, int z);
    // World offset added to the position and/or the target.
    void Translate(float x, float y, float z, unsigned movePosition, unsigned moveTarget);
    // The same with the offset along the camera's side, up and forward axes.
    void TranslateLocal(float x, float y, float z, unsigned movePosition, unsigned moveTarget);

    // Screen tests on world points (the matrix argument is not read); the
    // current render environment's screen when screen is null.
    int CheckInnerSphere(const KfMatrixNNGL* matrix, const KfVectorNNGL* centre, float radius, HyScreen* screen);
    int CheckInnerProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, HyScreen* screen);
    // x and y are written unless the depth test fails or there is no screen.
    int CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, float* x, float* y,
                            HyScreen* screen);
    // out becomes (x, y, 0), or (0, 0, 0) when x and y would not be written.
    int CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, KfVectorNNGL* out,
                            HyScreen* screen);
    // Folds the reflection across a x + b y + c z + d = 0 into the view matrix
    // as it is stored and marks it clean; 1. A zero normal changes nothing: 0.
    int SetMirrorMatrix(float a, float b, float c, float d);
    void ResetMirrorMatrix();

    // Takes every field of the motion's camera at the frame (roll only from a
    // type-255 camera); keepAspect keeps the aspect. 0 and no change when the
    // motion lacks its camera or motion record.
    int ExecMotion(const HyNnCameraMotion* motion, float frame, unsigned keepAspect);
    // The view matrix becomes the motion camera's view times the camera's own
    // until the next change; 0 and no change as for ExecMotion.
    int ExecOffsetMotion(const HyNnCameraMotion* motion, float frame);

    NNS_CAMERA_TARGET_UPVECTOR* GetRecord() { return static_cast<NNS_CAMERA_TARGET_UPVECTOR*>(m_camera.camera); }
    unsigned GetType() const { return m_camera.type; }
    int _isMatrixDirty() const { return m_dirty != 0; }

private:
    void _setDefaults();
    void _refreshCaches();
    void _rebuildIfDirty();
    // The camera's view of a world point, bringing the matrix up to date.
    void _viewPoint(KfVectorNNGL* p, const KfVectorNNGL* point);
    // Screen position of a view-space point that passed the depth test; 0
    // without a screen.
    int _projectViewPoint(const KfVectorNNGL* p, HyScreen* screen, float* sx, float* sy, int* inside);
    // Converts a known camera into the record; 0 for other types.
    int _convert(const NNS_CAMERAPTR* camera);
    // nnCalcCameraMotion into result; 0 when the motion lacks a record.
    static int _evaluate(NNS_CAMERA_COPY* result, const HyNnCameraMotion* motion, float frame);

    NNS_CAMERAPTR m_camera;
    KfVectorNNGL m_position;
    KfVectorNNGL m_target;
    KfVectorNNGL m_upVector;
    KfMatrixNNGL m_matrix;
    NNS_CAMERA_TARGET_UPVECTOR m_record;
    int32_t m_roll;
    uint32_t m_dirty;
};

static_assert(sizeof(HyNnCamera) == 184, "pointer record, three vectors, matrix, 14-word record, roll, flag");

// The camera container the game and the render environments hold. Without
// its HyNnCamera (no object manager at construction) it answers with
// defaults: getters give the fallback points, 0 or null, setters do nothing.
class HyCamera : public HyContainer {
public:
    HyCamera();
    // The chunk goes to the container and is not read as camera data.
    explicit HyCamera(IzChunk* chunk);
    explicit HyCamera(HyCamera* source);
    HyCamera(const KfVectorNNGL* position, const KfVectorNNGL* target, int roll);
    ~HyCamera() override;

    NNS_CAMERA_TARGET_UPVECTOR* GetNNCamera() const;
    unsigned GetNNCameraType() const;
    void SetCamera(unsigned type, const void* data);
    // 1 when both cameras have their HyNnCamera, else 0.
    int CopyCamera(HyCamera* source);

    void SetPosition(const KfVectorNNGL* v);
    void SetPosition(float x, float y, float z);
    void SetTarget(const KfVectorNNGL* v);
    void SetTarget(float x, float y, float z);
    void SetUpVector(const KfVectorNNGL* v);
    void SetUpVector(float x, float y, float z);
    const KfVectorNNGL* GetPosition() const;
    void GetPosition(KfVectorNNGL* out) const;
    const KfVectorNNGL* GetTarget() const;
    void GetTarget(KfVectorNNGL* out) const;
    const KfVectorNNGL* GetUpVector() const;
    void GetUpVector(KfVectorNNGL* out) const;

    void SetRoll(int roll);
    void AddRoll(int angle);
    int GetRoll() const;
    int GetRoll(int* out) const;

    void SetNNFovy(int fovy);
    int GetNNFovy() const;
    void SetNNAspect(float aspect);
    float GetNNAspect() const;
    void SetNNZNear(float zNear);
    float GetNNZNear() const;
    void SetNNZFar(float zFar);
    float GetNNZFar() const;
    // fovy from a horizontal angle and the aspect.
    void SetNNFovx(int fovx);

    const KfMatrixNNGL* GetMatrix() const;
    void GetMatrix(KfMatrixNNGL* out) const;

    // World offsets: position and target, position only, target only.
    void Translate(const KfVectorNNGL* v);
    void Translate(float x, float y, float z);
    void TranslateX(float d);
    void TranslateY(float d);
    void TranslateZ(float d);
    void TranslatePosition(const KfVectorNNGL* v);
    void TranslatePosition(float x, float y, float z);
    void TranslateTarget(const KfVectorNNGL* v);
    void TranslateTarget(float x, float y, float z);
    // Offsets along the camera's own axes.
    void TranslateLocal(const KfVectorNNGL* v);
    void TranslateLocal(float x, float y, float z);
    void TranslateLocalX(float d);
    void TranslateLocalY(float d);
    void TranslateLocalZ(float d);
    void TranslateLocalPosition(const KfVectorNNGL* v);
    void TranslateLocalPosition(float x, float y, float z);
    void TranslateLocalTarget(const KfVectorNNGL* v);
    void TranslateLocalTarget(float x, float y, float z);
    void _translate(float x, float y, float z, unsigned movePosition, unsigned moveTarget);
    void _translateLocal(float x, float y, float z, unsigned movePosition, unsigned moveTarget);

    // Orbits the eye around the target.
    void RotateTarget(int x, int y, int z);
    void RotateTarget(const KfRotationNNGL* r);
    void RotateTargetX(int a);
    void RotateTargetY(int a);
    void RotateTargetZ(int a);
    void RotateZ(int a);
    // Turns the line of sight about the eye (x up or down, y left or right),
    // then AddRoll(z); the up vector itself is not turned.
    void Rotate(int x, int y, int z);
    void Rotate(const KfRotationNNGL* r);
    void RotateX(int a);
    void RotateY(int a);

    // Eye at the matrix's translation, target distance along its -z axis.
    void SetLookAt(const KfMatrixNNGL* matrix, float distance);
    // Eye at position; the target moves from the old target by the rotated
    // (0, 0, -distance). The roll form then sets the roll.
    void SetLookAt(const KfVectorNNGL* position, const KfRotationNNGL* rotation, float distance);
    void SetLookAt(const KfVectorNNGL* position, const KfRotationNNGL* rotation, float distance, int roll);
    void _setTarget(const KfRotationNNGL* rotation, float distance);

    // Plays the motion at its current frame; 1, also for a null motion.
    int ExecMotion(HyCameraMotion* motion, unsigned keepAspect);
    int ExecOffsetMotion(HyCameraMotion* motion);

    // 0 without a HyNnCamera, else 1 (0 also for a zero normal).
    int SetMirrorMatrix(float a, float b, float c, float d);
    int SetMirrorMatrix(KfVectorNNGL* plane);
    int ResetMirrorMatrix();
    int CheckInnerSphere(const KfMatrixNNGL* matrix, const KfVectorNNGL* centre, float radius,
                         HyScreen* screen = nullptr);
    int CheckInnerProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, HyScreen* screen = nullptr);
    int CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, float* x, float* y,
                            HyScreen* screen = nullptr);
    int CalculateProjection(const KfMatrixNNGL* matrix, const KfVectorNNGL* point, KfVectorNNGL* out,
                            HyScreen* screen = nullptr);

    // Nothing in a camera points into its chunk.
    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    HyNnCamera* _getNnCamera() const { return m_camera; }

private:
    void _adopt(HyNnCamera* camera);

    HyNnCamera* m_camera;
};

static_assert(sizeof(HyCamera) == 60, "container and the HyNnCamera pointer");

// A camera-motion image owned as the container's chunk copy, with the
// current frame.
class HyCameraMotion : public HyContainer {
public:
    // Copies the image into the object manager's memory and reads it there.
    explicit HyCameraMotion(void* data);
    ~HyCameraMotion() override;

    void _initialize();
    // The motion record, or null.
    NNS_MOTION* GetNnMotion() const;
    // Start and end frame of the motion; 0 without one.
    float GetMinMotionFrame() const;
    float GetMaxMotionFrame() const;
    float GetFrame() const;
    void SetFrame(float frame);
    // No wrapping and no clamping.
    HyCameraMotion* AddFrame(float step);

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    // The image's resolved pointers follow the move.
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    HyNnCameraMotion* _getNnCameraMotion() const { return m_motion; }

private:
    HyNnCameraMotion* m_motion;
    float m_frame;
};

static_assert(sizeof(HyCameraMotion) == 64, "container, motion pointer and frame");
