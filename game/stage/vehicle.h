// Vehicles: two trains and three road vehicles that move along motions, carry
// riders (they are mount objects) and, for the road vehicles, break a part
// when shot. The stage script creates them by type code and drives them by
// messages.
#pragma once

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_components.h"
#include "game/stage/mount_obj.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_collision.h"

class AckTrunk;

enum {
    ARTICLE_TYPE_TRAIN01 = 31,
    ARTICLE_TYPE_TRAIN02 = 33,
    ARTICLE_TYPE_CAR01 = 38,
    ARTICLE_TYPE_TRAILER01 = 39,
    ARTICLE_TYPE_PLAYERCAR01 = 40,

    VEHICLE_BANK_STAGE03 = 280,   // "stage03_i00"
    VEHICLE_BANK_ZBOSS = 281,     // "stage03_zboss00"
    VEHICLE_BANK_CAR = 289,       // "stage05_0car"

    TRAIN01_DEPART_MOTION = 6,    // bank 280
    TRAIN01_CAR_MODEL = 59,       // bank 281
    TRAIN01_REAR_MODEL = 56,      // bank 281
    TRAIN01_BG_MESH = 6,          // bank 281
    TRAIN01_EFFECT = 11,
    TRAIN01_COLLI_CAR = 3,        // the moving collision rides this car
    TRAIN01_DOOR_ID = 182,        // its open state tells the train it has arrived
    TRAIN01_DOOR_OPEN = 2,
    TRAIN02_MOTION = 85,          // bank 281

    CAR_RUN_MOTION = 35,          // bank 289, every road vehicle
    CAR_EXTRA_MOTION_LOOP = 52,   // message 4
    CAR_EXTRA_MOTION_A = 51,      // message 5
    CAR_EXTRA_MOTION_B = 53,      // message 6
    CAR_BREAK_MOTION_TRAILER = 46,
    CAR_BREAK_MOTION_GLASS = 36,

    VEHICLE_MSG_DEPART = 1,
    CAR_MSG_EXTRA_LOOP = 4,
    CAR_MSG_EXTRA_A = 5,
    CAR_MSG_EXTRA_B = 6,
    CAR_MSG_ATTACK_ON = 7,
    CAR_MSG_ATTACK_OFF = 8,
    CAR_MSG_PATH = 9,
    CAR_MSG_SHAKE = 12,
    CAR_MSG_BREAK_GLASS = 15,

    VEHICLE_PARAM_MOUNT_MATRIX = 2,  // CTRAIN02
    VEHICLE_PARAM_DISTANCE = 3,      // CPLAYERCAR01
    VEHICLE_PARAM_ANGLE = 4,         // CPLAYERCAR01

    VEHICLE_LIGHT_SCENE = 1,
    VEHICLE_EFFECT_LIGHT_SCENE = 4,
    VEHICLE_PLAYER_HIT_MSG = 9,      // player-manager message reporting a hit
};

constexpr float TRAIN01_CAR_STEP = 230.0f;  // car n stands n steps behind along local -z
constexpr float TRAILER_HIT_RADIUS = 11.0f;
constexpr float PLAYERCAR_CAPSULE_RADIUS = 3.0f;
constexpr float PLAYERCAR_ATTACK_RADIUS = 15.0f;

// One row of the road-vehicle variants (class parameter A).
struct SCarVariant {
    int variant;
    int intact, breaking, broken;  // bank 289 model entries; -1 none
    int mesh;                      // background collision mesh of bank 289
    int effectAtStart;             // follows the draw matrix; -1 none
    int effectOnPath;              // started by message 9 at the origin; -1 none
    int placed;                    // 1: each rebuild starts from position and rotation
};
// The row of the variant; the last row serves every variant not listed.
const SCarVariant& CarVariant(int variant);

// The train of type 31: an animated lead model and four cars behind it.
class CTRAIN01 : public CMountObj {
public:
    CTRAIN01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CTRAIN01() override;

    // The base matrix with the lead model's node 0, moved back one car step
    // per car for n > 0; identity without object 0.
    KfMatrixNNGL GetMountMatrix(int n) override;
    // 1 while the first article with id 182 has class parameter B 2.
    int IsReach(int n) override;
    int IsEnd() override { return 0; }
    // 1: departure (motion from its start, effect 11 once).
    void Message(int msg, int arg) override;
    void Main() override;
    void Draw() override;
    // The moving collision follows car 3, also while paused.
    void Pre() override;
    void Post() override;
    void Kill() override;

    CIArticle_Motion m_MotionCtrl;
    CIArticle_Vodozuvi m_Vodozuvi;
    int m_Running;
    HyObject3D* m_CarObj;
    HyObject3D* m_RearObj;
    int m_BgKey;

private:
    void _effectStep();
    void _baseMatrix(KfMatrixNNGL* out);
};

// The vehicle of type 33: one motion on message 1, its mount point reached
// from then on.
class CTRAIN02 : public CMountObj {
public:
    CTRAIN02(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // The base matrix with object 0's node 1; identity without object 0.
    KfMatrixNNGL GetMountMatrix(int n) override;
    int IsReach(int) override { return m_Started; }
    int IsEnd() override { return 0; }
    void Message(int msg, int arg) override;
    void Main() override;
    void Draw() override { CArticleBase::Draw(); }
    // 2: the mount matrix (16 floats) to out.
    void GetParam(int code, void* in, void* out) override;

    CIArticle_Motion m_MotionCtrl;
    int m_Started;
};

// The road vehicle of type 38: path (channel 0), running (1) and extra (2)
// motions, a variant's part models and effects, a moving collision.
class CCAR01 : public CMountObj {
public:
    CCAR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CCAR01() override;

    KfMatrixNNGL GetMountMatrix(int) override { return m_DrawMatrix; }
    // 9: path motion (bank 289, entry arg), rebuilt at once.
    void Message(int msg, int arg) override;
    void Main() override;
    void Draw() override;
    void Pre() override;
    void Post() override;
    void Kill() override;
    // Advances the channel frames of one rebuild.
    virtual void CalcFrame();

    // Rebuilds the draw matrix from the channels and steps the break.
    void RebuildMatrix();
    bool IsBroken() const { return m_Broken != 0; }
    // Starts the break: the breaking part plays (bank 289, entry); an entry
    // the bank does not hold finishes the break at once.
    void StartBreak(int entry);
    float Frame(int ch) const { return m_MotionCtrl.m_Frame[ch]; }

    CIArticle_Motion m_MotionCtrl;
    CIArticle_Vodozuvi m_Vodozuvi;
    int m_Variant;
    KfMatrixNNGL m_DrawMatrix;
    int m_BgKey;
    HyObject3D* m_IntactObj;
    HyObject3D* m_BreakingObj;
    HyObject3D* m_BrokenObj;
    int m_Broken;
    int m_BreakFinished;
    HyMotion* m_BreakMotion;
    float m_BreakFrame;

protected:
    // Reports a hit to its player (part index set, player 0 or 1).
    static void ReportHit(const HitMsgParam* param);
    void StartEffect(int n);
    void PutMotion(int ch, int entry, int loop);
    // Wraps or clamps the channel's frame at its motion's end.
    void EndOfMotion(int ch);
    // The local matrix of node 1 of object 0 under the channel's motion.
    void ChannelMatrix(int ch, KfMatrixNNGL* out);
};

// A road vehicle with a shootable sphere that breaks its part.
class CTRAILER01 : public CCAR01, public CCharaCollision {
public:
    CTRAILER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CTRAILER01() override;

    void Pre() override;
    void ColliHitMsg(HitMsgParam* param) override;

    IzCollisionCapsule m_Capsule;
    float m_HitRadius;
};

// A road vehicle whose path follows the camera motion's frame, with
// shootable glass, an attack sphere, camera shake and extra motions.
class CPLAYERCAR01 : public CCAR01, public CCharaCollision {
public:
    CPLAYERCAR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CPLAYERCAR01() override;

    void RideOn() override { m_RideNum++; }
    // 4 to 6 extra motions, 7 and 8 attack on and off, 12 camera shake,
    // 15 BreakGlass; else as the road vehicle.
    void Message(int msg, int arg) override;
    void Pre() override;
    // Channel 0 shows the camera motion's frame.
    void CalcFrame() override;
    // 3: distance to the point into its first float; 4: its angle in the
    // car's frame to out (int).
    void GetParam(int code, void* in, void* out) override;
    void ColliHitMsg(HitMsgParam* param) override;
    // Breaks the glass and disables the car's collision.
    void BreakGlass();

    KfVectorNNGL m_AttackPoint;
    float m_AttackRadius;
    int m_Attack;
    IzCollisionCapsule m_Capsule;
};

// Enters the vehicle classes (codes 31, 33, 38, 39, 40) in the article type
// table, leaving the other codes as they are.
void Vehicle_InstallHooks();
