// The easy texture animations: at a fixed interval, step through a range of
// textures and surfaces of the leaf's texture list, or through a range of
// cells of a texture laid out as a grid of pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"

struct _acmTextureSurfaceEasyParam {
    float timePerSurface;
    int32_t startTexture;
    int32_t startSurface;
    int32_t endTexture;
    int32_t endSurface;
    uint32_t loop;
    uint32_t randomStart;
};

struct _acmTexturePatternEasyParam {
    float timePerCell;
    int32_t columns;
    int32_t rows;  // 0: as many as columns
    uint32_t texture;
    uint32_t surface;
    int32_t firstCell;
    int32_t lastCell;
    uint32_t loop;
    int32_t direction;  // 0 forward, 1 backward
    uint32_t randomStart;
};

static_assert(sizeof(_acmTextureSurfaceEasyParam) == 28 && sizeof(_acmTexturePatternEasyParam) == 40 &&
                  offsetof(_acmTexturePatternEasyParam, direction) == 32,
              "easy texture blocks");

class _acmTextureSurfaceAnimationEasy : public _ackMomBase {
public:
    _acmTextureSurfaceAnimationEasy(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTextureSurfaceAnimationEasy() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;

    int32_t textureCount;
    SpkEssenceBase* texture;
    int32_t textureIndex;
    int32_t surfaceCount;
    int32_t surface;
    float timeLeft;

private:
    // Sends the current texture and surface to the leaf's scene object.
    void SetAnimationParam();
    // Fetches the texture at the texture index and its surface count; false
    // (and stopped) when the leaf has none there.
    bool _getTexture();
    unsigned _getTextureCount() const;

    const _acmTextureSurfaceEasyParam* block_;
};

// Stepping modes of the pattern animation.
enum : int32_t {
    ACM_PATTERN_FORWARD = 0,          // first < last, forward
    ACM_PATTERN_FORWARD_WRAP = 1,     // first > last, forward through the end of the grid
    ACM_PATTERN_BACKWARD_WRAP = 2,    // first < last, backward through cell 0
    ACM_PATTERN_BACKWARD = 3,         // first > last, backward
    ACM_PATTERN_SINGLE = 4,           // first = last
};

class _acmTexturePatternAnimationEasy : public _ackMomBase {
public:
    _acmTexturePatternAnimationEasy(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTexturePatternAnimationEasy() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    SpkEssenceBase* texture;
    int32_t cell;
    int32_t cellCount;
    int32_t columns;
    int32_t rows;
    int32_t mode;
    float timeLeft;
    float uv[4];

private:
    // Applies the current cell: texture, surface and the cell's rectangle.
    void SetAnimationParam();
    // A start cell drawn from the range of the stepping mode.
    int32_t _getRandomPattern() const;
    // Moves to the next cell by mode; false when the range is done.
    bool _nextCell();

    const _acmTexturePatternEasyParam* block_;
};
