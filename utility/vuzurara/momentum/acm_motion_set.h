// Plays a list of motions on the leaf's scene object one after another: loops,
// holds, reverse play, random choice, blends from the previous motion and a
// message at every loop end. Also what the model motion module shares with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

// SpkBase flag of a motion module whose list has run out.
inline constexpr uint16_t ACM_MOTION_STOPPED = 0x10;
// workFlags bits of the motion modules.
inline constexpr uint16_t ACM_MOTION_PLAYED = 0x1;
inline constexpr uint16_t ACM_MOTION_LINKING = 0x2;
inline constexpr uint16_t ACM_MOTION_HOLDS_OBJECT = 0x4;
inline constexpr uint16_t ACM_MOTION_REVERSE = 0x8;

struct _acmMotionSetParam {
    uint32_t selection;     // 0 in order, 1 random at every change, 2 random at the first only
    int32_t repeat;         // restarts of the ordered list; -1 for ever
    uint32_t randomSource;  // 0 own time, 1 branch time, 2 the kit's random source
    uint32_t link;
    float linkLength;  // frames; -1: the new motion's length
    const AcmParamList* list;
    uint32_t message;
    int32_t messageA;
    int32_t messageB;
};

struct _acmMotionEntry {
    uint32_t motionNo;
    float speed;  // negative: reverse play
    float start;  // negative: the beginning (the end when reversed)
    float end;    // negative: the motion's length (0 when reversed)
    int32_t loopCount;  // -1 for ever, 0 play once
    uint32_t slot;      // cell sprites: the action number
    uint32_t syncClock;
    uint32_t syncLoop;
    float hold;
    float wait;
    uint32_t loopBack;
};

static_assert(sizeof(void*) != 4 || (sizeof(_acmMotionSetParam) == 36 && offsetof(_acmMotionSetParam, list) == 20 &&
                                     offsetof(_acmMotionSetParam, messageB) == 32),
              "motion set record");
static_assert(sizeof(_acmMotionEntry) == 44 && offsetof(_acmMotionEntry, syncClock) == 24 &&
                  offsetof(_acmMotionEntry, loopBack) == 40,
              "motion entry");

// Entry i of the leaf's motion table (table 1) or model table (table 0);
// null past its end or without a resource list.
SpkEssenceBase* AcmLeafResource(const _ackMomBase* m, unsigned table, unsigned i);
// Count of the leaf's motion table.
unsigned AcmLeafMotionCount(const _ackMomBase* m);
// An index below infoNum from the random source: 0 or 1 the fixed table
// seeded by the module's own or the branch clock, 2 the kit's random source.
uint32_t AcmMotionRandomIndex(const _ackMomBase* m, uint32_t source, uint32_t infoNum);
// Message 3 with the module's clock to the trunk's callback, when it has one.
void AcmMotionMessage(const _ackMomBase* m, int32_t a, int32_t b);
// The next index of a motion list by its selection (0 in order, 1 random at
// every change, 2 random before the module has played, else kept): an
// ordered list past its end restarts while repeat allows (a positive repeat
// counts down). False, with index past the list, when the ordered list has
// run out.
bool AcmMotionNextIndex(const _ackMomBase* m, uint32_t selection, uint32_t source, uint32_t infoNum, int32_t* repeat,
                        uint32_t* index);
// After the window, unless the record keeps affection: the module lets the
// object go and stops.
void AcmMotionAfterWindow(_ackMomBase* m);
// One frame of a blend from the previous motion, while workFlags says one
// runs: the spangle's link flag, its link frame and rate; past rate 1 the
// blend ends.
void AcmMotionLinkStep(_ackMomBase* m, float linkFrame, float* linkRate, float linkSpeed, float step);

class _acmMotionSet : public _ackMomBase {
public:
    _acmMotionSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmMotionSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Type 0 plays entry value (no new choice); 1 sets the frame, 2 the speed.
    void ControlCallback(int type, int value) override;

    uint32_t infoIndex;
    uint32_t infoNum;
    int32_t repeat;
    const _acmMotionEntry* info;
    float frame;
    float loopStart;
    float loopEnd;
    float speed;
    int32_t loopCount;
    _acdLeafResource* resourceList;
    float linkRate;
    float linkSpeed;
    float linkFrame;
    float holdTime;
    float waitTime;
    SpkEssenceBase* motion;

private:
    void _SetMotionInfo(bool choose);
    void _ReleaseObject();
    void _SetFrames(float length);
    float _Span() const;
    bool _Reverse() const { return (workFlags & ACM_MOTION_REVERSE) != 0; }

    const _acmMotionSetParam* block_;
};
