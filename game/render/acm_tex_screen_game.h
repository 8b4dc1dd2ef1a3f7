// The game's texture-screen modules: one textured quadrilateral in screen
// coordinates queued each frame through the leaf's primitive object, its four
// corners and colours moving linearly over the effect's time, its texture
// coordinates optionally scrolling. _acmTexScreen_2 moves one keyed rectangle,
// _acmTexScreenP keys each corner by itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"

// Parameter block head shared by both modules (32-bit words 0 to 13).
struct _acmTexScreenGameHead {
    int32_t mode;
    uint32_t word1;
    uint32_t blend;
    uint32_t word3;
    uint32_t word4;
    float scrollU;  // negated on use
    float scrollV;
    int32_t scrollStart;
    int32_t scrollEnd;  // -1: no end
    uint32_t word9;
    float leftU, topV, rightU, bottomV;
};
struct _acmTexScreen_2Param {
    _acmTexScreenGameHead head;
    const _acmGoalKeyList* keys;
    uint32_t useLeafColor;
};
struct _acmTexScreenPParam {
    _acmTexScreenGameHead head;
    const _acmGoalKeyList* keys[4];
    uint32_t useLeafColor;
};

// Key record of _acmTexScreen_2: positions in percent of the screen, the
// rectangle's size in pixels scaled by percentages, colours 0 to 255.
struct _acmTexScreen_2Key {
    float startX, startY;
    int32_t width, height;
    float widthScale, heightScale;
    float endX, endY;
    int32_t positionStart, positionEnd;
    float startColor[4];
    float endColor[4];
    int32_t colorStart, colorEnd;
};
// Key record of one corner of _acmTexScreenP.
struct _acmTexScreenPKey {
    float startX, startY;
    float endX, endY;
    int32_t positionStart, positionEnd;
    float startColor[4];
    float endColor[4];
    int32_t colorStart, colorEnd;
};

static_assert(sizeof(_acmTexScreenGameHead) == 56);
static_assert(sizeof(void*) != 4 || (sizeof(_acmTexScreen_2Param) == 64 && sizeof(_acmTexScreenPParam) == 76 &&
                                     offsetof(_acmTexScreenPParam, useLeafColor) == 72),
              "texture-screen parameter blocks");
static_assert(sizeof(_acmTexScreen_2Key) == 80 && offsetof(_acmTexScreen_2Key, startColor) == 40 &&
              offsetof(_acmTexScreen_2Key, colorStart) == 72);
static_assert(sizeof(_acmTexScreenPKey) == 64 && offsetof(_acmTexScreenPKey, startColor) == 24);

// What both modules share: buffers, animation, scroll, refresh and the draw.
class _acmTexScreenGameBase : public _ackMomBase {
public:
    using _ElementCtrl = _acmTexScreen::_ElementCtrl;

    _acmTexScreenGameBase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTexScreenGameBase() override;

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    // Vertex positions and colours from the elements; with scroll the texture
    // coordinates move and wrap by +1 once one passes -1.
    void _refreshPolygon(unsigned scroll);

    _spkPrimEntryTex2D entry;
    _spkPrimitivePolygon* vertices;
    _ElementCtrl* cornerCtrls;
    _ElementCtrl* colorCtrls;
    int32_t mode;
    uint32_t word1, word9, word3;
    float scrollU, scrollV;
    int32_t scrollStart, scrollEnd;
    uint32_t ready;
    uint32_t blend;
    uint32_t useLeafColor;

protected:
    // The head of the parameter block, the use-leaf-colour word, the screen
    // size the corners are keyed to, the element set-up and the entry's flag.
    virtual const _acmTexScreenGameHead* _head() const = 0;
    virtual uint32_t _useLeafColorWord() const = 0;
    virtual void _screenSize(float* w, float* h) const;
    virtual void _initElements(float w, float h) = 0;
    virtual int32_t _flag() const = 0;
    // 0 (module off) unless every key set leads to a whole first record.
    int _checkKeys(const _acmGoalKeyList* const* lists, unsigned count, unsigned recordSize);
    static const void* _firstRecord(const _acmGoalKeyList* list);
    static void _init(_ElementCtrl* c, const float start[4], const float end[4], int32_t t0, int32_t t1);

private:
    void _release();
};

class _acmTexScreen_2 : public _acmTexScreenGameBase {
public:
    _acmTexScreen_2(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

protected:
    const _acmTexScreenGameHead* _head() const override;
    uint32_t _useLeafColorWord() const override;
    void _initElements(float w, float h) override;
    int32_t _flag() const override;
};

class _acmTexScreenP : public _acmTexScreenGameBase {
public:
    _acmTexScreenP(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

protected:
    const _acmTexScreenGameHead* _head() const override;
    uint32_t _useLeafColorWord() const override;
    void _screenSize(float* w, float* h) const override;
    void _initElements(float w, float h) override;
    int32_t _flag() const override;
};
