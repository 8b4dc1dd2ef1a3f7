// The camera-turn module (id 150): turns its leaf toward the camera every
// frame of its window, by the shortest rotation, keeping the camera's up
// direction, or about one local axis, and can move it toward the camera.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"

class _acmTurnCamera : public _ackMomBase {
public:
    // Also marks the leaf to be updated again in a second run of its trunk.
    _acmTurnCamera(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmTurnCamera() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    // Turns (and moves) the leaf matrix; nothing without a camera.
    void ExecCallingNow(SpMatrix* m, float step) override;
    // The same turn again for callers that moved the camera after the exec.
    virtual void RefreshDependCamera(SpMatrix* m);

private:
    void _turnRotateOnly(SpMatrix* m);
    void _turnSameUpVec(SpMatrix* m);
    void _turnFixAxis(SpMatrix* m);
    // out = the rotation turning unit vector from onto unit vector to; 1. When
    // they point nearly opposite, out = identity and 0.
    static int _rotationArc(SpMatrix* out, const SpVector* from, const SpVector* to);
    void _debugDrawMatrix(const SpMatrix* m, float size);
    void _debugDrawLine(const SpVector* a, const SpVector* b, float size, unsigned colour);
};
