// Goal and spline translation modules (ids 8 to 11): move a leaf from key
// point to key point (fixed or drawn at random), drive its velocity from key
// to key, or follow a Kochanek-Bartels spline through key positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_interpolation.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// Coordinate modes of a goal key.
inline constexpr int32_t ACM_GOAL_NODE = -1;
inline constexpr int32_t ACM_GOAL_LOCAL = 0;
inline constexpr int32_t ACM_GOAL_ABSOLUTE = 1;
inline constexpr int32_t ACM_GOAL_RELATIVE = 2;

// Parameter records (effect data, little-endian; key lists are relocated references).
struct _acmTranslateRandomGoalParam {
    const _acmGoalKeyList* keys;
    int32_t randomKind;
    uint32_t counterKind;
};
struct _acmTranslateSplineParam {
    const _acmGoalKeyList* keys;
    uint32_t counterKind;
    int32_t coordSetting;
    int32_t drawArg;
};

// Where a goal point lies, how the walk goes on after it, where control kind 0 jumps.
struct _acmTranslateKeyPlace {
    int32_t coordMode;
    int32_t nodeIndex;
    uint32_t proceed;
    int32_t jumpKey;
};
struct _acmTranslateGoalKey {
    float goal[3];
    int32_t interpolation;
    float duration;
    float power;
    uint32_t easeIn;
    _acmTranslateKeyPlace place;
};
struct _acmTranslateRandomGoalKey {
    float goal[3][2];
    int32_t interpolation;
    float duration[2];
    float power[2];
    uint32_t easeIn;
    _acmTranslateKeyPlace place;
};
struct _acmTranslateSplineKey {
    float time;
    float position[3];
    float tension;
    float continuity;
    float bias;
    float easeIn;
    float easeOut;
};

static_assert(sizeof(void*) != 4 ||
              (sizeof(_acmTranslateRandomGoalParam) == 12 && sizeof(_acmTranslateSplineParam) == 16));
static_assert(sizeof(_acmTranslateGoalKey) == 44 && offsetof(_acmTranslateGoalKey, place) == 28);
static_assert(sizeof(_acmTranslateRandomGoalKey) == 64 && offsetof(_acmTranslateRandomGoalKey, easeIn) == 44 &&
              offsetof(_acmTranslateRandomGoalKey, place) == 48);
static_assert(sizeof(_acmTranslateSplineKey) == 36);

// The walk the two goal-point modules share: start and goal points in each
// key's coordinate mode, key loading, the per-frame walk and control jumps.
class _acmTranslateGoalBase : public _ackMomBase {
public:
    _acmTranslateGoalBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l, unsigned paramBytes);

    // Takes the counter as the time the first frame consumes.
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Mode 0 translates locally by the result; other modes place the leaf at
    // it; a key without a goal point moves nothing.
    void Exec(SpMatrix* m, float step) override;
    // Kind 0 jumps to the key's jump index, kind 1 to value; an index out of
    // range or another kind changes nothing.
    void ControlCallback(int kind, int value) override;

    // The start point converted between local and world keys with the leaf matrix.
    void _GetStartPos(SpVector* out, const SpMatrix* m, const SpVector* start) const;
    // The goal point in the key's mode; false where the mode gives none
    // (a node key without a coordinate object, an unknown mode).
    bool _GetEndPos(SpVector* out, const SpMatrix* m, const SpVector* goal) const;
    // The current key's mode gives a goal point.
    bool _hasGoal() const;

    SpVector result;
    SpVector startPoint;
    SpVector goalPoint;
    uint32_t startIsLocal;
    int32_t keyIndex;
    const _acmTranslateKeyPlace* place;
    int32_t interpolation;
    uint32_t easeIn;
    float duration;
    float remainingTime;
    float timeToConsume;
    float power;

protected:
    // Stops the module on an empty or broken list; otherwise loads key 0.
    void _setUpWalk(const _acmGoalKeyList* list, unsigned keyBytes);
    // Loads the key at keyIndex after the one that was current; true when it is timed.
    bool _loadKey(bool drawDuration);
    // Fills goal, place, interpolation, ease, power and, when asked, the duration.
    virtual bool _SetParam(bool drawDuration) = 0;
    // Redraws of a module whose random kind asks for them, before the walk.
    virtual void _beforeWalk(float step);

    const _acmGoalKeyList* keys_;
    uint32_t counterKind_;
};

class _acmTranslateGoal : public _acmTranslateGoalBase {
public:
    _acmTranslateGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    const _acmTranslateGoalKey* key;

private:
    bool _SetParam(bool drawDuration) override;
};

class _acmTranslateRandomGoal : public _acmTranslateGoalBase {
public:
    _acmTranslateRandomGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateRandomGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    const _acmTranslateRandomGoalKey* key;

private:
    // The draw of component index from (min, max) by the module's random kind.
    float _GetValueRandom(float min, float max, unsigned index) const;
    bool _SetParam(bool drawDuration) override;
    void _beforeWalk(float step) override;

    int32_t randomKind_;
};

class _acmTranslateAddGoal : public _ackMomBase {
public:
    _acmTranslateAddGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateAddGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // The key clock advances one frame per call; the offset grows by velocity x step.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    // value is the offset, rate the velocity, from and to the start and goal velocities.
    AcmAddGoalState<SpVector> walk;

private:
    const _acmGoalKeyList* keys_;
};

class _acmTranslateSpline : public _ackMomBase {
public:
    _acmTranslateSpline(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateSpline() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // Builds the spline from the keys' accumulated times.
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    void Draw(SpMatrix* m, float step) override;

    // -1 local, 0 set, 1 add; any other setting is the translate kind itself.
    static int32_t _kindOfSetting(int32_t setting);

    _ackInterpolationKBSpline spline;
    SpVector result;
    SpMatrix debugBase;
    int32_t transKind;

private:
    const _acmTranslateSplineParam* block_;
};
