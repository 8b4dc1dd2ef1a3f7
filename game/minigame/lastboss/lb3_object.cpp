/*
 * Base object that borrows a model from a data bank and draws it at its own placement; it starts
 * at the origin, unrotated, at scale 1 and without a model.
 */
#include "game/minigame/lastboss/lb3_object.h"

#include "game/app/data_mgr.h"
#include "graphics/hy_object3d.h"

CObjectBoss3::CObjectBoss3() : model(nullptr)
{
    position.w = scale.w = 1.0f;
    rotation.reserved = 0;
    position.Set(0.0f, 0.0f, 0.0f);
    rotation.Set(0, 0, 0);
    scale.Set(1.0f, 1.0f, 1.0f);
}

CObjectBoss3::~CObjectBoss3() {}

HyObject3D* CObjectBoss3::SetObject(int bank, int index)
{
    model = DataMgr_GetObject3D(bank, index);
    return model;
}

void CObjectBoss3::Draw()
{
    if (model != nullptr)
        model->Draw(&position, &rotation, &scale);
}
