// Small helpers the car race's source files share.
#pragma once

#include "game/app/frame_rate_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_vector.h"

namespace p04 {

inline float Scale()
{
    return FrameRateMgr_GetScale();
}

// The object plays `motion` from its start frame + `offset`; a null motion
// stops the object's animation.
inline void Play(HyObject3D* o, HyMotion* motion, float offset)
{
    if (!o)
        return;
    o->SetMotion(motion);
    if (motion)
        o->SetFrameMotion(motion->GetStartMotionFrame() + offset);
}

// Motion frame += step, back to the start frame on reaching the end frame.
inline void AdvanceWrap(HyObject3D* o, float step)
{
    if (!o || !o->GetDrawState().motion)
        return;
    HyMotion* m = o->GetDrawState().motion;
    float f = o->GetDrawState().frame + step;
    if (f >= m->GetMaxMotionFrame())
        f = m->GetStartMotionFrame();
    o->SetFrameMotion(f);
}

}  // namespace p04
