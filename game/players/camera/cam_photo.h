// Camera photos of the camera mini game: up to two framed pictures, one per
// player, cut from a capture texture along the viewfinder, that fly to a
// fixed place on the player's half of the layout, stay and fade out.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

// Layout units of the camera mini game: the full capture is 1360 x 768.
enum {
    CAMPHOTO_LAYOUT_WIDTH = 1360,
    CAMPHOTO_LAYOUT_HEIGHT = 768,
};

class CCamPhoto {
public:
    CCamPhoto();
    virtual ~CCamPhoto();

    // Draws the photo at its clock; nothing without a capture texture for
    // its kind.
    void RenderTexture();

    KfVectorNNGL topLeft;
    KfVectorNNGL bottomRight;
    int32_t kind;
    int32_t state;
    float time;
};

// Target corners (top-left, top-right, bottom-left, bottom-right) of kind 0
// and kind 1, in layout units.
extern const KfVectorNNGL tgt_pos_p1[4];
extern const KfVectorNNGL tgt_pos_p2[4];

class CCamPhotoMgr : public MlTask {
public:
    explicit CCamPhotoMgr(MlTask* parent);
    ~CCamPhotoMgr() override;

    // Advances the clocks of the showing photos; a clock past 90 ends its photo.
    void Main() override;
    // Sets up the 2-D screen and draws the showing photos; nothing while both
    // are idle.
    void Post() override;

    CCamPhoto* photo[2];
};

extern CCamPhotoMgr* g_pCamPhotoMgr;

CCamPhotoMgr* new_CamPhotoMgr(MlTask* parent);

// The drawing values of one photo at clock t, as RenderTexture hands them
// to the 2-D drawer: corner positions (layout units), texture coordinates of
// the picture quad (left, top, right, bottom) and the vertex colour word.
struct CamPhotoQuad {
    float corner[4][2];
    float uv[4];
    uint32_t color;
};
void CamPhoto_CalcQuad(const CCamPhoto* photo, CamPhotoQuad* out);

// Screen pixels of a layout point: the layout is scaled onto the whole
// screen-size row.
void CamPhoto_LayoutToScreen(float x, float y, float* sx, float* sy);
