// Test set-up of the swing joints: an attack collision manager under a task
// root with a camera position, free body spheres registered for joint tests,
// and the integration step written out from its formulas for reference.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/enemies/swing_joint.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "toolkit/task/ml_task.h"

namespace swingtest {

inline KfVectorNNGL v3(float x, float y, float z) { return KfVectorDirection(x, y, z); }

inline ::testing::AssertionResult vecNear(const KfVectorNNGL& v, const KfVectorNNGL& want, float tol = 1e-5f) {
    if (std::fabs(v.x - want.x) <= tol && std::fabs(v.y - want.y) <= tol && std::fabs(v.z - want.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << "), want (" << want.x
                                         << ", " << want.y << ", " << want.z << ")";
}

inline ::testing::AssertionResult matNear(const KfMatrixNNGL& a, const KfMatrixNNGL& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; i++) {
        if (!(std::fabs(a.m[i] - b.m[i]) <= tol)) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The velocity after one integration step, from the step's formulas in
// their order: correction and spring pull damped, force and gravity not,
// old velocity and increment both scaled by 0.97.
struct SwingState {
    float mass, spring, damping, gravity;
    KfVectorNNGL velocity, predicted, force;
};
inline KfVectorNNGL referenceVelocity(const SwingState& s, const KfVectorNNGL& current, const KfVectorNNGL& rest) {
    const float keep = 1.0f - s.damping;
    const float inv = 1.0f / s.mass;
    float d[3], v[3];
    const float c[3] = {current.x, current.y, current.z};
    const float p[3] = {s.predicted.x, s.predicted.y, s.predicted.z};
    const float r[3] = {rest.x, rest.y, rest.z};
    const float f[3] = {s.force.x, s.force.y, s.force.z};
    const float v0[3] = {s.velocity.x, s.velocity.y, s.velocity.z};
    for (int i = 0; i < 3; i++) {
        const float correction = (c[i] - p[i]) * keep;
        const float pull = ((r[i] - c[i]) * s.spring) * keep;
        d[i] = correction + (pull + f[i]) * inv;
    }
    d[1] = d[1] - 0.027222222f * s.gravity;
    for (int i = 0; i < 3; i++) {
        v[i] = v0[i] * 0.97f + d[i] * 0.97f;
    }
    return v3(v[0], v[1], v[2]);
}

inline KfMatrixNNGL unit() {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

inline KfMatrixNNGL placed(float x, float y, float z, int ax = 0, int ay = 0, int az = 0) {
    KfMatrixNNGL m = unit();
    const KfVectorNNGL t = v3(x, y, z);
    KfTranslateMatrix(&m, &m, &t);
    KfRotateMatrixXYZ(&m, &m, ax, ay, az);
    return m;
}

// An attack collision manager whose joint list holds free body capsules,
// with the camera far off so they sort.
class JointShapes {
public:
    JointShapes() {
        root_ = new MlTask(&tasks_);
        mgr_ = new_AttackColliMgr(root_);
        saved_ = g_pfnAttackColliGetCamPosition;
        g_pfnAttackColliGetCamPosition = camera;
    }
    ~JointShapes() {
        for (auto& s : shapes_) {
            mgr_->RemoveVsJoint(s->holder.get());
            s->holder.reset();
        }
        delete root_;
        g_pfnAttackColliGetCamPosition = saved_;
    }
    JointShapes(const JointShapes&) = delete;
    JointShapes& operator=(const JointShapes&) = delete;

    // A body capsule; the next joint scan places it.
    CCharaCollision* addCapsule(const KfVectorNNGL& start, const KfVectorNNGL& end, float radius) {
        auto s = std::make_unique<Shape>();
        s->capsule.start = start;
        s->capsule.end = end;
        s->capsule.radius = radius;
        s->holder = std::make_unique<CCharaCollision>(nullptr, nullptr, nullptr, nullptr, &s->capsule,
                                                      CharaColliNoModel(), COLLI_KIND_OBJ_CAPSULE, nullptr);
        mgr_->AddVsJoint(s->holder.get());
        shapes_.push_back(std::move(s));
        return shapes_.back()->holder.get();
    }
    CAttackColliMgr* mgr() { return mgr_; }

private:
    struct Shape {
        IzCollisionCapsule capsule;
        std::unique_ptr<CCharaCollision> holder;
    };
    static int camera(KfVectorNNGL* out) {
        *out = v3(0.0f, 0.0f, 1000.0f);
        return 1;
    }
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CAttackColliMgr* mgr_ = nullptr;
    AttackColliCamPosFn saved_ = nullptr;
    std::vector<std::unique_ptr<Shape>> shapes_;
};

}  // namespace swingtest
