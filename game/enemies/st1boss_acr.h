// The stage-1 boss's effect tasks: one class per effect, each playing one
// trunk of the boss manager's package 0. Only the drop kick, the foot stamp
// and the blood are ever built; the others exist with their destructors.
#pragma once

#include "game/render/acr_effect_task.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;

enum : int {
    ST1BOSSACR_TRUNK_DROPKICK = 3,
    ST1BOSSACR_TRUNK_FOOTSTAMP = 10,
    ST1BOSSACR_TRUNK_BLOOD = 16,
};

// A new trunk of the boss manager's package 0 started on trunkNo with the
// coordinate object (may be null); null when the package or its effect data
// is missing or the trunk does not start.
AckTrunk* St1BossAcr_StartTrunk(unsigned trunkNo, SpkCordinateObject* coordinate);

class CST1BOSSACR_DROPKICK : public CAcrCoordinate {
public:
    // Follows the boss's pose through a coordinate object bound to object's
    // model; matrix is the placement used while there is no pose to follow.
    CST1BOSSACR_DROPKICK(MlTask* parent, KfMatrixNNGL* matrix, HyObject3D* object);
    // Both let go of the effect data when the boss manager's package has gone.
    ~CST1BOSSACR_DROPKICK() override;
    void Kill() override;
};

class CST1BOSSACR_FOOTSTAMP : public CAcrStandard {
public:
    // Life of 300 frames, trunk 10 played from its own data in layer 14.
    explicit CST1BOSSACR_FOOTSTAMP(MlTask* parent);
    ~CST1BOSSACR_FOOTSTAMP() override;
    void Kill() override;
};

class CST1BOSSACR_BLOOD : public CAcrCoordinate {
public:
    // Either pointer may be null.
    CST1BOSSACR_BLOOD(MlTask* parent, KfVectorNNGL* position, KfVectorNNGL* direction);
    ~CST1BOSSACR_BLOOD() override;
    void Kill() override;

    // Yaw and pitch (65536 a turn) that turn +z to the direction.
    static void DirectionAngles(const KfVectorNNGL& d, int* yaw, int* pitch);

    KfMatrixNNGL m_Matrix;  // the placement its trunk follows
};

class CST1BOSSACR_FOOTSTEPWATER : public CAcrCoordinate {
public:
    ~CST1BOSSACR_FOOTSTEPWATER() override;
};
class CST1BOSSACR_WATER : public CAcrCoordinate {
public:
    ~CST1BOSSACR_WATER() override;
};
class CST1BOSSACR_BREATH01 : public CAcrCoordinate {
public:
    ~CST1BOSSACR_BREATH01() override;
};
class CST1BOSSACR_BREATH02 : public CAcrCoordinate {
public:
    ~CST1BOSSACR_BREATH02() override;
};
class CST1BOSSACR_SLAVER : public CAcrCoordinate {
public:
    // Clears spSlaver first.
    ~CST1BOSSACR_SLAVER() override;
    static CST1BOSSACR_SLAVER* spSlaver;
};
class CST1BOSSACR_SLOPESPLASH : public CAcrStandard {
public:
    ~CST1BOSSACR_SLOPESPLASH() override;
};
class CST1BOSSACR_AREA01_SPLASH : public CAcrStandard {
public:
    ~CST1BOSSACR_AREA01_SPLASH() override;
};
class CST1BOSSACR_AREA04_SPLASH : public CAcrStandard {
public:
    ~CST1BOSSACR_AREA04_SPLASH() override;
};
