// The line trail module: emits lines from a sphere or box at a fixed interval;
// each line's head flies on while its older points follow as a history, and
// the lines are drawn as camera-facing textured strips or kept as points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_particle.h"

// The module's parameter record in the effect data. Colour keys are
// _acmParticleColorKey records: time, red, green, blue, alpha.
struct _acmLineExParam {
    uint32_t drawType;  // 0 points, 1 ribbon
    int32_t pointCount;
    uint32_t shape;  // 1 sphere surface, 2 box volume, 3 box surface, else sphere volume
    float base[3];
    uint32_t cameraRelative;
    float radius;
    float boxSize[3];
    float width;
    uint32_t unused;
    uint32_t blend;
    float emitEnd;  // -1: no end
    float interval;
    float life;
    float preRun;
    int32_t perSpawn;
    uint32_t velocityMode;  // 0 per axis, 1 radial
    float velocityX[2], velocityY[2], velocityZ[2];
    float speed[2];
    float accelerationX[2], accelerationY[2], accelerationZ[2];
    float velocityGrowth;
    uint32_t clampScale;
    const _acmGoalKeyList* colorKeys;
    uint32_t loopKeys;
};

static_assert(offsetof(_acmLineExParam, cameraRelative) == 24 && offsetof(_acmLineExParam, width) == 44 &&
                  offsetof(_acmLineExParam, emitEnd) == 56 && offsetof(_acmLineExParam, perSpawn) == 72 &&
                  offsetof(_acmLineExParam, velocityX) == 80 && offsetof(_acmLineExParam, speed) == 104 &&
                  offsetof(_acmLineExParam, accelerationZ) == 128 && offsetof(_acmLineExParam, clampScale) == 140,
              "line trail parameter record");
static_assert(sizeof(void*) != 4 || (offsetof(_acmLineExParam, colorKeys) == 144 && sizeof(_acmLineExParam) == 152),
              "line trail parameter record pointers");

// Copies x, y, z of v into a strip vertex.
void CopyVecVtx(_spkPrimitivePolygon* vertex, const SpVector* v);

class _acmLineEx : public _ackMomBase {
public:
    // One live line; records and point arrays come from the kit heap.
    struct _line {
        _line();
        ~_line();

        void _setInitParam(_acmLineEx* owner, const SpVector* start, const SpVector* velocity,
                           const SpVector* acceleration);
        // Ages and moves the line; once started, writes it to out (point or
        // ribbon vertices of its slot) when out is not null.
        void _main(void* out, float step, SpMatrix* leaf, unsigned started);
        void _refreshPrimitiveLine(float* out) const;
        void _refreshPolygonLine(_spkPrimitivePolygon* out, const SpVector* view, uint32_t color) const;

        _line* prev;
        _line* next;
        uint32_t dead;
        SpVector* points;  // max(pointCount, 2) entries; entry 0 is the head
        int32_t pointCount;
        int32_t drawType;
        SpkHeap* heap;
        _acmLineEx* owner;
        SpVector acceleration;
        SpVector velocity;
        uint32_t unused;
        float age;
        float life;
        float velocityGrowth;
        uint32_t clampScale;
        float halfWidth;
    };

    _acmLineEx(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmLineEx() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;

    // Starts one line; 0 (everything released, module off) when memory runs out.
    int _create();
    void _release();
    void SetErrorAndRelease();
    void _deleteCheck();
    uint32_t _getLineColor(float age) const;
    static float _getBetweenValue(float a, float b);
    // The rotation turning unit vector a into unit vector b.
    static void _createQuaternion(SpQuaternion* q, const SpVector* a, const SpVector* b);

    unsigned LiveLines() const;

    struct {
        _spkPrimEntryTex3D entry;
        int32_t word;
    } drawEntry;
    _spkPrimitivePolygon* polygonVertices;
    float* pointBuffer;
    _line* lines;
    uint32_t started;
    float spawnTimer;
    uint32_t lineCount;
    uint32_t blendMode;
    float keyTotal;
    // Lines the buffers hold; lines beyond them live on but are not written.
    uint32_t slotCount;

private:
    const _acmLineExParam* p_;
    const _acmParticleColorKey* _key(unsigned i) const;
    void _startPoint(SpVector* start, SpVector* centre) const;
};
