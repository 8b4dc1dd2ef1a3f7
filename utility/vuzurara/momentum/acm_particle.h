// The particle emitters: a fixed pool of particles emitted in bursts from a
// point, sphere or box, moved, aged, coloured, scaled and animated over their
// life, and drawn through the leaf's primitive spangle as textured quads
// (billboard emitter) or as point sprites (point-sprite emitter, and the node
// emitter that sheds its sprites from the nodes of the followed model).
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

struct _acmParticleRange {
    float min;
    float max;
};

// The emitter's parameter record in the effect data.
struct _acmParticleParam {
    int32_t facing;  // 0 camera billboard, 1 upright about world Y, 2 drawn orientation
    _acmParticleRange directionX, directionY, directionZ;
    int32_t emitShape;  // 0 inside a sphere, 1 on a sphere, 2 inside a box, 3 on a box
    int32_t worldSpace;
    float origin[3];
    int32_t cameraOrigin;
    float radius;
    float boxSize[3];
    _acmParticleRange width, height;
    int32_t keepAspect;
    int32_t scaleCurve;
    const _acmGoalKeyList* scaleKeys;
    int32_t scaleLoop;
    int32_t colorMode;
    uint32_t blendMode;
    int32_t maxParticles;
    float interval;
    int32_t emitCount;
    int32_t limitMode;  // 1 by count, 2 by time
    float limit;
    _acmParticleRange angle;  // degrees
    int32_t rotationMode;
    int32_t velocityMode;  // 0 per axis, 1 radial
    _acmParticleRange velocityX, velocityY, velocityZ;
    _acmParticleRange speed;
    _acmParticleRange accelX, accelY, accelZ;
    int32_t deathMode;  // 0 age, 1 speed at least life, 2 speed at most life
    float life;
    float warmUp;
    const _acmGoalKeyList* colorKeys;
    int32_t colorLoop;
    int32_t patternAnim;
    int32_t textureIndex;
    uint32_t textureSurface;
    float frameTime;
    int32_t patternLoop;
    int32_t columns;
    int32_t rows;
    int32_t startPattern;
    int32_t endPattern;
    int32_t backward;
    int32_t randomStart;
};

// The point-sprite emitter's record: the billboard record without the facing
// and direction fields, with a coordinate mode in place of the world flag.
struct _acmParticleParamPV {
    int32_t emitShape;
    int32_t coordMode;  // bit 0 world-space particles, bit 1 velocity turned by the leaf
    float origin[3];
    int32_t cameraOrigin;
    float radius;
    float boxSize[3];
    _acmParticleRange width, height;
    int32_t keepAspect;
    int32_t scaleCurve;
    const _acmGoalKeyList* scaleKeys;
    int32_t scaleLoop;
    int32_t colorMode;
    uint32_t blendMode;
    int32_t maxParticles;
    float interval;
    int32_t emitCount;
    int32_t limitMode;
    float limit;
    _acmParticleRange angle;
    int32_t rotationMode;  // 0 birth angle, 1 along the velocity, 2 or more piecewise
    int32_t velocityMode;
    _acmParticleRange velocityX, velocityY, velocityZ;
    _acmParticleRange speed;
    _acmParticleRange accelX, accelY, accelZ;
    int32_t deathMode;
    float life;
    float warmUp;
    const _acmGoalKeyList* colorKeys;
    int32_t colorLoop;
    int32_t patternAnim;
    int32_t textureIndex;
    uint32_t textureSurface;
    float frameTime;
    int32_t patternLoop;
    int32_t columns;
    int32_t rows;
    int32_t startPattern;
    int32_t endPattern;
    int32_t backward;
    int32_t randomStart;
};

static_assert(offsetof(_acmParticleParamPV, cameraOrigin) == 0x14 && offsetof(_acmParticleParamPV, width) == 0x28 &&
                  offsetof(_acmParticleParamPV, colorMode) == 0x48 && offsetof(_acmParticleParamPV, angle) == 0x64 &&
                  offsetof(_acmParticleParamPV, deathMode) == 0xac && offsetof(_acmParticleParamPV, colorLoop) == 0xbc &&
                  offsetof(_acmParticleParamPV, textureSurface) == 0xc8 &&
                  offsetof(_acmParticleParamPV, randomStart) == 0xe8,
              "point-sprite parameter record");
static_assert(sizeof(void*) != 4 || (sizeof(_acmParticleParamPV) == 0xec &&
                                     offsetof(_acmParticleParamPV, scaleKeys) == 0x40 &&
                                     offsetof(_acmParticleParamPV, colorKeys) == 0xb8),
              "point-sprite parameter record pointers");

// Scale key: duration, x, y, then the spline's tension, continuity, bias,
// ease-to and ease-from. Colour key: duration, red, green, blue, alpha.
struct _acmParticleScaleKey {
    float duration;
    float x, y;
    float tension, continuity, bias, easeTo, easeFrom;
};
struct _acmParticleColorKey {
    float duration;
    float r, g, b, a;
};

struct _stParticle {
    float corners[4][2];  // top left, bottom left, top right, bottom right
    SpVector acceleration;
    SpVector velocity;
    SpVector position;
    float scaleTime;
    float colorTime;
    float life;
    float cellTimer;
    int32_t slot;
    int32_t pattern;
    int32_t angle;  // 16-bit turns
    int32_t dead;
    _stParticle* prev;
    _stParticle* next;
};

static_assert(offsetof(_acmParticleParam, emitShape) == 0x1c && offsetof(_acmParticleParam, cameraOrigin) == 0x30 &&
              offsetof(_acmParticleParam, width) == 0x44 && offsetof(_acmParticleParam, keepAspect) == 0x54 &&
              offsetof(_acmParticleParam, colorMode) == 0x64 && offsetof(_acmParticleParam, limit) == 0x7c &&
              offsetof(_acmParticleParam, rotationMode) == 0x88 && offsetof(_acmParticleParam, speed) == 0xa8 &&
              offsetof(_acmParticleParam, deathMode) == 0xc8 && offsetof(_acmParticleParam, colorLoop) == 0xd8 &&
              offsetof(_acmParticleParam, frameTime) == 0xe8 && offsetof(_acmParticleParam, backward) == 0x100,
              "particle parameter record");
static_assert(sizeof(void*) != 4 || (sizeof(_acmParticleParam) == 0x108 &&
                                     offsetof(_acmParticleParam, scaleKeys) == 0x5c &&
                                     offsetof(_acmParticleParam, colorKeys) == 0xd4),
              "particle parameter record pointers");
static_assert(sizeof(_acmParticleScaleKey) == 32 && sizeof(_acmParticleColorKey) == 20, "particle keys");
static_assert(offsetof(_stParticle, acceleration) == 32 && offsetof(_stParticle, scaleTime) == 80 &&
                  offsetof(_stParticle, slot) == 96 && offsetof(_stParticle, dead) == 108,
              "particle record");
static_assert(sizeof(void*) != 4 || sizeof(_stParticle) == 120, "particle record");

// Packs a colour: red in bits 24-31 down to alpha in bits 0-7, each channel
// the low 8 bits of c x 255 truncated toward zero.
uint32_t AcmPackColor(float r, float g, float b, float a);

class _acmParticleBillboardEx : public _ackMomBase {
public:
    _acmParticleBillboardEx(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf,
                            bool pointSprites = false);
    ~_acmParticleBillboardEx() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;

    // 1 when p was made live; 0 for a null particle.
    int _CreateParticle(_stParticle* p, const SpMatrix* leafMatrix);
    void _ParticleMainExec(_stParticle* p, float step, const SpMatrix* leafMatrix);
    uint32_t _GetParticleColor(float t) const;
    int _getRandomPattern() const;
    void _createQuaternion(SpMatrix* out, const SpVector* d) const;
    int _CreateSplineObject();
    void _ParticlePreExec(_stParticle* p, float d);
    bool _CheckDelete(_stParticle* p, float step);
    void _DeleteParticle();
    _stParticle* _GetIdlingParticle();
    void _InitParticleList();
    // Advances a cell number by patternOrder.
    void _SetPatternAnimation(int32_t* pattern) const;
    // Texture rectangle of a cell: left, top, right, bottom.
    void _SetUVParam(int32_t pattern, float uv[4]) const;
    void _GetLinearScale(float t, float* sx, float* sy) const;
    // On-screen angle of a velocity (rotation modes 2 and 3).
    int _Vector2Angle(const SpVector& velocity) const;
    // Advances a colour time, wrapped or held by colorLoop.
    void _CheckColorFrame(float* colorTime, float step) const;
    virtual float _getBetweenValue(const _acmParticleRange& r) const;
    virtual void _Release();

    // Live particles, counted along the live list.
    virtual unsigned LiveCount() const;

    SpMatrix billboardMatrix;
    SpVector screenRight;
    SpVector screenUp;
    uint32_t blendMode;
    int32_t patternCount;
    int32_t patternOrder;
    int32_t createdCount;
    int32_t columns;
    int32_t rows;
    int32_t vertexCount;
    float frameStep;
    float emitTimer;
    float elapsed;
    float scaleLength;
    float colorLength;
    float scaleSlopeX;
    float scaleSlopeY;
    float cellWidth;
    float cellHeight;
    uint32_t firstColor;
    struct {
        _spkPrimEntryTex3D entry;
        int32_t word;
    } drawEntry;
    SpkEssenceBase* texture;
    _stParticle* pool;
    _stParticle* liveList;
    _stParticle* idleList;
    _spkPrimitivePolygon* vertices;
    SpMatrix* orientations;
    SpkInterpolationKBSpline* scaleSpline;

protected:
    // Checks the key lists of the record p_ points to.
    void _AcceptParam();
    // Allocates what the particles are drawn from; 0 when it cannot.
    virtual int _AllocOutput();
    void _off() { flags |= ACK_MOM_FLAG_OFF; }
    // Start steps shared by the emitters; each 0 when the module must switch
    // itself off. Cells: sheet size, checks and order. Texture: the leaf's
    // texture and the spangle set-up. Keys: blend mode, scale curve, colour
    // keys and cell size.
    int _StartCells();
    int _StartTexture();
    int _StartKeys();
    void _Emit(const SpMatrix* leafMatrix, bool warmUp);
    void _NextCell(int32_t* pattern, float* cellTimer, float step, float uv[4]);
    void _Scale(float* scaleTime, float step, float* sx, float* sy);
    void _Move(_stParticle* p, float step);
    void _ScreenAxes();

    const _acmParticleParam* p_;
    _acmParticleParam own_;
    bool pointSprites_;
    int32_t coordMode_;

    void _RandomDirection(SpVector* u) const;
    const _acmParticleScaleKey* _scaleKey(unsigned i) const;
    const _acmParticleColorKey* _colorKey(unsigned i) const;
    SpkSpanglePrimitive* _primitive() const;
};

// The point-sprite emitter: the billboard emitter's particles handed to the
// kit's particle primitive as one 12-word sprite record each.
class _acmParticleBillboardPV : public _acmParticleBillboardEx {
public:
    _acmParticleBillboardPV(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmParticleBillboardPV() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCallingNow(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    float _getBetweenValue(const _acmParticleRange& r) const override;
    void _Release() override;
    void _ParticleMainExecPV(_stParticle* p, const SpMatrix* matrix, float step);

    SpVector leafScale;
    uint32_t textureSurface;
    int32_t spriteCount;
    _spkPrimEntryParticle spriteEntry;
    _spkPrimitiveParticle* sprites;

protected:
    // Without readRecord the subclass supplies the record.
    _acmParticleBillboardPV(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf, bool readRecord);
    int _AllocOutput() override;
    // leafScale: the lengths of the leaf matrix's axes, (1, 1, 1) without one.
    void _TakeLeafScale(const SpMatrix* m);
    // Queues the sprites written this frame.
    void _DrawSprites();
    // Writes the next sprite record.
    void _WriteSprite(const SpVector& at, uint32_t color, float width, float height, const float uv[4],
                      int32_t angle);
};

// The node emitter's record.
struct _acmParticleParamND {
    int32_t onSurface;  // 0 inside each emission sphere, other on its surface
    _acmParticleRange followDecay;
    _acmParticleRange width, height;
    int32_t keepAspect;
    int32_t scaleCurve;
    const _acmGoalKeyList* scaleKeys;
    int32_t scaleLoop;
    int32_t colorMode;
    uint32_t blendMode;
    int32_t maxParticles;
    float interval;
    int32_t limitMode;
    float limit;
    _acmParticleRange angle;
    int32_t rotationMode;  // 0 birth angle, 1 along the velocity, 2 or more piecewise
    int32_t velocityMode;  // 0 per axis, 1 radial with the speed from velocityX
    _acmParticleRange velocityX, velocityY, velocityZ;
    _acmParticleRange accelX, accelY, accelZ;
    float speedGrowth;
    int32_t growthClamp;
    _acmParticleRange life;  // a negative minimum: particles do not age out
    float fadeTime;
    float warmUp;
    const _acmGoalKeyList* colorKeys;
    int32_t colorLoop;
    int32_t patternAnim;
    int32_t textureIndex;
    uint32_t textureSurface;
    float frameTime;
    int32_t patternLoop;
    int32_t columns;
    int32_t rows;
    int32_t startPattern;
    int32_t endPattern;
    int32_t randomStart;
    const _acmGoalKeyList* nodes;  // of _acmParticleNodeEntry
};

// One node the emitter sheds particles from.
struct _acmParticleNodeEntry {
    uint32_t node;
    float radius;
    float direction[3];  // segment from the node in its own frame
    float cameraPull;
    int32_t count;
    int32_t turnVelocity;
    int32_t turnAccel;
};

inline constexpr uint32_t ACM_PARTICLE_DEAD = 0x1;
inline constexpr uint32_t ACM_PARTICLE_FOLLOWING = 0x2;

struct _stParticleND {
    SpVector acceleration;
    SpVector velocity;
    SpVector position;
    float age;
    float scaleTime;
    float colorTime;
    float life;
    float cellTimer;
    float width;
    float height;
    float followDecay;
    float follow;
    int32_t pattern;
    int32_t node;
    int32_t angle;
    uint32_t flags;
    _stParticleND* prev;
    _stParticleND* next;
};

static_assert(offsetof(_acmParticleParamND, followDecay) == 0x04 && offsetof(_acmParticleParamND, keepAspect) == 0x1c &&
                  offsetof(_acmParticleParamND, colorMode) == 0x2c && offsetof(_acmParticleParamND, limit) == 0x40 &&
                  offsetof(_acmParticleParamND, velocityMode) == 0x50 &&
                  offsetof(_acmParticleParamND, speedGrowth) == 0x84 && offsetof(_acmParticleParamND, life) == 0x8c &&
                  offsetof(_acmParticleParamND, warmUp) == 0x98 && offsetof(_acmParticleParamND, colorLoop) == 0xa0 &&
                  offsetof(_acmParticleParamND, textureSurface) == 0xac &&
                  offsetof(_acmParticleParamND, randomStart) == 0xc8,
              "node emitter parameter record");
static_assert(sizeof(void*) != 4 || (sizeof(_acmParticleParamND) == 0xd0 &&
                                     offsetof(_acmParticleParamND, scaleKeys) == 0x24 &&
                                     offsetof(_acmParticleParamND, colorKeys) == 0x9c &&
                                     offsetof(_acmParticleParamND, nodes) == 0xcc),
              "node emitter parameter record pointers");
static_assert(sizeof(_acmParticleNodeEntry) == 0x24 && offsetof(_acmParticleNodeEntry, cameraPull) == 0x14 &&
                  offsetof(_acmParticleNodeEntry, turnAccel) == 0x20,
              "node entry");
static_assert(offsetof(_stParticleND, position) == 32 && offsetof(_stParticleND, age) == 48 &&
                  offsetof(_stParticleND, follow) == 80 && offsetof(_stParticleND, flags) == 96,
              "node particle record");

// The node emitter: point sprites emitted along short segments from nodes of
// the branch's coordinate object, dragged along with the nodes' movement for
// a while, pulled toward the camera, and faded out at the end of their life.
// Its velocity is not integrated but scaled by the particle's age.
class _acmParticleBillboardND : public _acmParticleBillboardPV {
public:
    _acmParticleBillboardND(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmParticleBillboardND() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    void _Release() override;

    // 1 when p was made live at q from node entry i; 0 for a null particle.
    int _CreateParticleND(_stParticleND* p, const SpVector& q, const _acmParticleNodeEntry& entry, int32_t i,
                          const SpMatrix& local);
    // Ages, animates, moves and colours p and writes its sprite; matrix, when
    // given, places the sprite.
    void _ParticleMainExec(_stParticleND* p, const SpMatrix* matrix, float step);
    // Drags p along with its node while its following strength lasts.
    void _AddNodeMove(_stParticleND* p);
    // The matrix node matrices are based on: by the branch record's
    // coordinate mode the trunk's matrix (1), src (2) or the unit matrix.
    void _GetUseMatrix(SpMatrix* dst, const SpMatrix* src) const;

    unsigned LiveCount() const override;

    int32_t havePrevious;
    unsigned nodeCount;
    _stParticleND* pool;
    _stParticleND* liveList;
    _stParticleND* idleList;
    SpVector* previous;
    SpVector* delta;
    SpVector* pull;

private:
    const _acmParticleParamND* nd_;

    const _acmParticleNodeEntry& _entry(unsigned i) const;
    void _Recycle();
    // World matrix of node entry i; its translation is the node's position.
    void _NodeWorld(unsigned i, const SpMatrix* leafMatrix, SpMatrix* local, SpMatrix* world) const;
    void _EmitFromNode(unsigned i, const SpMatrix& local, const SpMatrix& world);
};
