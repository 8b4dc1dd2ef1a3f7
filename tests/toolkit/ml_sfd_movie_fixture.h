// Test helper: a complete movie object over the control and the work part
// whose display counts the frames it is handed instead of making textures.
#pragma once

#include "toolkit/movie/ml_sfd_work.h"

class CountingSfdMovie : public MlSfdWork {
public:
    int CreateTexture() override {
        textures++;
        return createResult;
    }
    void DestroyTexture() override { textureDrops++; }
    void _setupFrame(void*, MwsfdFrmObj* frame) override {
        frames++;
        lastFrame = frame->fno;
    }
    using IzBase::ClearStatus;
    using IzBase::SetStatus;

    int createResult = 1;
    int textures = 0;
    int textureDrops = 0;
    int frames = 0;
    int lastFrame = -1;
};
