// Lens flare (module 613): screen-space quads on the line from the leaf's
// point on the screen through the screen centre, sized, faded and coloured by
// their distance from the light, and a full-screen flash that grows as the
// light nears the centre; drawn through the leaf's primitive spangle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// The module's parameter record. The element list has the layout of a goal
// key list: a count and a table of entries whose second word is the record.
struct _acmLensFlareParam {
    float flashReach;    // half screen widths; 0: no flash
    float flashOpacity;  // strongest flash opacity, 0 to 1
    uint32_t unused;
    float camDistance1;
    float camSize1;
    float camDistance2;
    float camSize2;
    int32_t facingRange;  // > 0: the facing fade is on
    int32_t colorBlendMode;
    const _acmGoalKeyList* elements;
};

// One flare element. Distances are in half screen widths from the light.
struct _acmLensFlareElement {
    uint32_t surface;
    float start;     // 0 at the light, 1 at the screen centre
    float speed;     // along the line per time unit
    float moveTime;  // from when it moves; negative: never
    float sizeP1, sizeAtP1, sizeP2, sizeAtP2;
    float opacityFar, opacityBeyondFar;
    float opacityMiddle, opacityAtMiddle;
    float opacityNear, opacityBelowNear;
    float red[2], green[2], blue[2];  // lowest, highest
};

// A screen quad as the primitive spangle takes it: the entry, then its own vertices.
struct _acmFlareQuad {
    _spkPrimEntryTex2D entry;
    _spkPrimitivePolygon vertices[4];
};

static_assert(offsetof(_acmLensFlareParam, facingRange) == 28 && offsetof(_acmLensFlareParam, colorBlendMode) == 32 &&
                  offsetof(_acmLensFlareParam, elements) == 36,
              "lens flare record");
static_assert(sizeof(void*) != 4 || sizeof(_acmLensFlareParam) == 40, "lens flare record size");
static_assert(sizeof(_acmLensFlareElement) == 80 && offsetof(_acmLensFlareElement, opacityFar) == 32 &&
                  offsetof(_acmLensFlareElement, opacityBelowNear) == 52 && offsetof(_acmLensFlareElement, red) == 56,
              "lens flare element");
static_assert(sizeof(void*) != 4 || sizeof(_acmFlareQuad) == 20 + 4 * 24, "flare quad");

class _acmLensFlare : public _ackMomBase {
public:
    _acmLensFlare(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmLensFlare() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    // Makes the quads, positions and colours (the colours drawn between each
    // element's lowest and highest); the module is off when it cannot.
    void ExecCalling1st(SpMatrix* m, float step) override;
    // Takes the light's position from the leaf.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    // Queues every element's quad, then the flash.
    void DrawCallingNow(SpMatrix* m, float step) override;

    // a + SpkRandom(b - a).
    float _GetValueRandom(float a, float b) const;

    _acmFlareQuad* quads;
    _acmFlareQuad flash;
    SpVector lightPos;
    const _acmLensFlareElement* element;
    int32_t elementNum;
    uint32_t texture;
    float scale;
    float total;
    SpColorReal* colors;
    float* positions;

private:
    const _acmLensFlareParam* p_;
    const _acmLensFlareElement* _element(int32_t i) const;
    void _release();
};
