// The common base of the last boss's third-phase objects (the boss, its
// fire balls and the sky): a data-bank model drawn at a position, rotation
// and scale.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;

class CObjectBoss3 {
public:
    CObjectBoss3();
    // Releases nothing: the model belongs to its data bank.
    virtual ~CObjectBoss3();
    CObjectBoss3(const CObjectBoss3&) = delete;
    CObjectBoss3& operator=(const CObjectBoss3&) = delete;

    // The bank's 3-D object itself becomes the model (null when missing).
    virtual HyObject3D* SetObject(int bank, int index);
    // The model at its placement (nothing without one).
    virtual void Draw();

    HyObject3D* model;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
};
