// Translation modules (ids 0 to 7 and 810001): move a leaf by an offset that
// is constant, grows with time, oscillates or is drawn at random, re-applied
// to the leaf's fresh matrix every frame; the wrap module keeps leaves in a
// box that travels with the camera.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_mom_base.h"

// Translate kinds 5 and 6 act at draw time, where nothing is applied.
inline constexpr int32_t ACM_TRANS_DRAW_A = 5;
inline constexpr int32_t ACM_TRANS_DRAW_B = 6;
// The translation sine's degrees to angle units (65536 per turn).
inline constexpr float ACM_TRANSLATE_DEGREE_TO_ANGLE = 182.04445f;

// Parameter records (effect data, little-endian).
struct _acmTranslateNormalParam {
    float value[3];
    int32_t transKind;
    int32_t drawArg;
};
struct _acmTranslateRateParam {
    float value[3];
    uint32_t counterKind;
    int32_t transKind;
    int32_t drawArg;
};
struct _acmTranslateRandomNormalParam {
    float min[3];
    float max[3];
    int32_t randomKind;
    int32_t transKind;
    int32_t drawArg;
};
struct _acmTranslateRandomRateParam {
    float min[3];
    float max[3];
    int32_t randomKind;
    uint32_t counterKind;
    int32_t transKind;
    int32_t drawArg;
};
struct _acmTranslateSinParam {
    float period;
    float bounds[3][2];  // per axis: first value, second value
    float phase;
    uint32_t counterKind;
    int32_t transKind;
    int32_t drawArg;
};
struct _acmTranslateRandomSinParam {
    float period[2];
    float bounds[3][2][2];  // per axis: first-value range, second-value range
    float phase[2];
    int32_t randomKind;
    uint32_t counterKind;
    int32_t transKind;
    int32_t drawArg;
};
struct _acmTranslateWrapParam {
    int32_t size[3];
    int32_t distance;
};

static_assert(sizeof(_acmTranslateNormalParam) == 20 && sizeof(_acmTranslateRateParam) == 24);
static_assert(sizeof(_acmTranslateRandomNormalParam) == 36 && offsetof(_acmTranslateRandomNormalParam, randomKind) == 24);
static_assert(sizeof(_acmTranslateRandomRateParam) == 40 && offsetof(_acmTranslateRandomRateParam, transKind) == 32);
static_assert(sizeof(_acmTranslateSinParam) == 44 && offsetof(_acmTranslateSinParam, phase) == 28 &&
              offsetof(_acmTranslateSinParam, transKind) == 36);
static_assert(sizeof(_acmTranslateRandomSinParam) == 80 && offsetof(_acmTranslateRandomSinParam, phase) == 56 &&
              offsetof(_acmTranslateRandomSinParam, randomKind) == 64 &&
              offsetof(_acmTranslateRandomSinParam, transKind) == 72);
static_assert(sizeof(_acmTranslateWrapParam) == 16);

// What the translation modules share: the parameter record, the translate
// kind with its draw-time bit, the apply rule and the end of the window.
class _acmTranslateBase : public _ackMomBase {
public:
    // The module is off when its record is missing or does not hold paramBytes.
    _acmTranslateBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l, unsigned paramBytes,
                      uint16_t drawTimeBit);

    // Clears the apply bit unless the record keeps its effect.
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Applies the offset with the module's translate kind.
    void Exec(SpMatrix* m, float step) override;
    // Hands the offset to the draw-time translation.
    void Draw(SpMatrix* m, float step) override;

    SpVector offset;

protected:
    // Records the kind; a draw-time kind joins the draw phase.
    void _setKind(int32_t kind, int32_t drawArg);
    bool _isDrawTime() const { return (workFlags & drawTimeBit_) != 0; }
    // CalcTranslateVectorMain with the module's kind while it applies and is not draw-time.
    void _apply(SpMatrix* m, const SpVector* v) const;
    // Hands the offset to the draw-time translation while the module applies.
    void _applyDraw(SpMatrix* m, const SpVector* v) const;

    const void* block_;
    int32_t transKind_;
    int32_t drawArg_;

private:
    uint16_t drawTimeBit_;
};

class _acmTranslateNormal : public _acmTranslateBase {
public:
    _acmTranslateNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // The record's vector times the step, always as a local translation.
    void Exec(SpMatrix* m, float step) override;
    void Draw(SpMatrix* m, float step) override;

private:
    void _vector(SpVector* v, float step) const;
};

class _acmTranslateAdd : public _acmTranslateBase {
public:
    _acmTranslateAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // offset = velocity x counter.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector velocity;
};

class _acmTranslateAccel : public _acmTranslateBase {
public:
    _acmTranslateAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // offset = acceleration x counter^2 / 2.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector acceleration;
};

// The random vector modules' draw: min[i] to max[i] per axis by the random kind.
class _acmTranslateRandomBase : public _acmTranslateBase {
public:
    _acmTranslateRandomBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l, unsigned paramBytes);

protected:
    // The draw of component index from (min, max); 0 for a random kind outside 0 to 3.
    float _GetValueRandom(float min, float max, unsigned index) const;
    void _SetValueRandomVector(SpVector* out, const float min[3], const float max[3]) const;
    bool _isFirst() const;
    void _setNotFirst();

    int32_t randomKind_;
};

class _acmTranslateRandomNormal : public _acmTranslateRandomBase {
public:
    _acmTranslateRandomNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateRandomNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // offset = vector x step; random kind 3 redraws in later frames with a step.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector vector;

private:
    void _SetValueRandomVector();
};

class _acmTranslateRandomAdd : public _acmTranslateRandomBase {
public:
    _acmTranslateRandomAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateRandomAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // Later frames add velocity x step.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector velocity;

private:
    void _SetValueRandomVector();
};

class _acmTranslateRandomAccel : public _acmTranslateRandomBase {
public:
    _acmTranslateRandomAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateRandomAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // Later frames add the change of a t^2 / 2 over the previous frame.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector delta;
    SpVector acceleration;

private:
    void _SetValueRandomVector();
};

class _acmTranslateSin : public _acmTranslateBase {
public:
    _acmTranslateSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // Each axis swings between its two values.
    void ExecCallingNow(SpMatrix* m, float step) override;

    float angularSpeed;
    SpVector centre;
    SpVector amplitude;
};

class _acmTranslateRandomSin : public _acmTranslateRandomBase {
public:
    _acmTranslateRandomSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateRandomSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    float angularSpeed;
    SpVector centre;
    SpVector amplitude;
    float phase;

private:
    void _SetValueRandomParam();
    void _SetResult();
};

class _acmTranslateWrap : public _ackMomBase {
public:
    _acmTranslateWrap(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTranslateWrap() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // Wraps the leaf's position into the box ahead of the current camera.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;

private:
    const _acmTranslateWrapParam* block_;
};

// centre + amplitude x SpkSin((speed x t + phase) x 182.04445 truncated).
void AcmTranslateSinValue(SpVector* out, float speed, float phase, const SpVector* centre, const SpVector* amplitude,
                          float t);
// The wrap of one coordinate relative to the box centre into a box of size S.
float AcmTranslateWrapAxis(float r, int32_t size);
