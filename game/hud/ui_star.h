// Records and tables of the game stars, the add-life flights and the life
// icons, and the conversion of a layout point to the 3-D point in front of
// the game camera where an effect trunk appears at that point.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

inline constexpr int GAMEUI_STAR_NUM = 100;  // star slots per side
inline constexpr int GAMEUI_STAR_IDLE = -100;

// One game star; every field is set by the star operations.
struct FLYHEARTA {
    int32_t groupStart;
    KfVectorNNGL screenPos;
    KfVectorNNGL spacePos;
    float angle;
    float homeTime;
    int32_t burstTime;
    float flyMode;
    float speed;
    int32_t kind;
    int32_t fiveIndex;
    int32_t homeDelay;
    float lift;
};

// One add-life flight.
struct ADDLIFE {
    KfVectorNNGL screenPos;
    KfVectorNNGL spacePos;
    int32_t flyTime;
    int32_t holdTime;
    float stepX;
    float stepY;
};

extern const int32_t playerhead[2][2];
extern const int32_t m_angle[8];
extern const int32_t m_angle3[3];
extern const int32_t m_angle4[4];
extern const int32_t m_angle5[5];
extern const int32_t m_angle_five[5];
extern const int32_t m_angle_rot[5];
extern const int32_t LifeLiveAnimBankTbl[20];
extern const int32_t LifeDieAnimBankTbl[40];
extern const int32_t lifecoordinate[2][2];

// The 3-D point (w 1) at which a trunk appears at layout point (lx, ly):
// layer 5's screen size, the centre of camera 5's screen (slot 23 of the
// camera set) and the field of view of camera 5. Without them the point is (0, 0, 0).
void GameUI_LayoutToSpace(float lx, float ly, KfVectorNNGL* out);
// A world point projected with camera 5 onto screen 23, scaled to the
// layout; false (out untouched) when it cannot be projected.
bool GameUI_ProjectToLayout(const KfVectorNNGL* position, KfVectorNNGL* out);

