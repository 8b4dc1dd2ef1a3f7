// Screen texture (module 611): one screen-space quad drawn through the leaf's
// primitive spangle, whose four corners move and change colour from a start
// to an end value over their own time spans, with texture coordinates that
// can scroll and wrap. Effects use it for flashes, fades and overlays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// The module's parameter record. Each corner list has the layout of a goal
// key list; its first entry leads to the corner's record.
struct _acmTexScreenParam {
    uint32_t mode;  // 0 or 1: the quad is placed by the spangle's world matrix
    uint32_t unused4;
    uint32_t blend;
    uint32_t unused12;
    uint32_t unused16;
    float scrollU;
    float scrollV;
    int32_t scrollStart;
    int32_t scrollEnd;  // -1: no end
    uint32_t unused36;
    float u0, v0, u1, v1;  // u of corners 0 and 1, v of 0 and 2, u of 2 and 3, v of 1 and 3
    const _acmGoalKeyList* corners[4];
    uint32_t useSpangleColor;
};

// One corner: position (pixels) and colour (alpha, red, green, blue, 0 to 255).
struct _acmTexScreenCorner {
    float start[2];
    float end[2];
    int32_t positionStart;
    int32_t positionEnd;
    float startColor[4];
    float endColor[4];
    int32_t colorStart;
    int32_t colorEnd;
};

static_assert(offsetof(_acmTexScreenParam, scrollU) == 20 && offsetof(_acmTexScreenParam, scrollEnd) == 32 &&
                  offsetof(_acmTexScreenParam, u0) == 40 && offsetof(_acmTexScreenParam, v1) == 52 &&
                  offsetof(_acmTexScreenParam, corners) == 56,
              "screen texture record");
static_assert(sizeof(void*) != 4 || (sizeof(_acmTexScreenParam) == 76 &&
                                     offsetof(_acmTexScreenParam, useSpangleColor) == 72),
              "screen texture record size");
static_assert(sizeof(_acmTexScreenCorner) == 64 && offsetof(_acmTexScreenCorner, startColor) == 24 &&
                  offsetof(_acmTexScreenCorner, colorStart) == 56,
              "screen texture corner");

class _acmTexScreen : public _ackMomBase {
public:
    // Four values moving from start to end between two whole times.
    struct _ElementCtrl {
        int32_t active;
        float start[4];
        float end[4];
        float current[4];
        float delta[4];
        int32_t startTime;
        int32_t endTime;
        int32_t duration;
        float remaining;
        float lastStep;

        // Starts at start; active only for a span of positive length.
        void _InitElement();
        // Past the end time: the end value, and no longer active. Past the
        // start time: the progress of the time spent before this step.
        void _CalcCurElemnt(int time, float step);
    };

    _acmTexScreen(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTexScreen() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    // Corner positions and colours from the controls; with scroll the
    // coordinates move and wrap back into -1 to 1 together.
    void _refreshPolygon(unsigned scroll, SpMatrix* m);

    _spkPrimEntryTex2D quad;
    _spkPrimitivePolygon* vertices;
    _ElementCtrl* positionCtrls;
    _ElementCtrl* colorCtrls;
    uint32_t mode;
    float scrollU;
    float scrollV;
    int32_t scrollStart;
    int32_t scrollEnd;
    uint32_t ready;
    uint32_t blend;
    uint32_t useSpangleColor;

private:
    const _acmTexScreenParam* p_;
    const _acmTexScreenCorner* _corner(unsigned k) const;
    void _release();
};
