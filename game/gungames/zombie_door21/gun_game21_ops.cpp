// The zombie-door game's loading, the starts of zombies and bombs, the
// motion switches and the shot and box tests.
#include <cmath>

#include "game/gungames/zombie_door21/gun_game21.h"
#include "game/gungames/zombie_door21/gun_game21_local.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_object3d.h"
#include "model/Math/Math/nnmath.h"
#include "utility/vuzurara/ack_trunk.h"

using namespace gun21;

// Models are made before their motions are chosen, since the Change functions set the motion on
// the model they find. Markers and effect packages come afterwards and don't depend on the models.
void CGunGame21::Load()
{
    const int stage[3] = {2, 3, 5};
    for (int k = 0; k < 3; k++)
        stageModels[k] = DataMgr_GetObject3D(GUN21_BANK, stage[k]);
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        // Each door and hand gets a duplicate because each one holds its own motion and frame. The
        // stage models are fetched without duplicating, as one at a time is drawn.
        doorModels[i] = CDataManager::DuplicateObject3D(GUN21_BANK, 1);
        ChangeDoorMotion(i, GUN21_BANK, 55);
        handModels[i] = CDataManager::DuplicateObject3D(GUN21_BANK, 0);
        ChangeHandMotion(i, HAND_COME_OUT, 0);
    }
    // Every slot gets a model of all three types, so CreateEnemy can put any type in any slot
    // without making an object during play.
    for (int t = 0; t < 3; t++)
        for (int j = 0; j < GUN21_ZOMBIE_NUM; j++)
            SetupZombieObject(j, EZombieType(t));
    for (int j = 0; j < GUN21_ZOMBIE_NUM; j++)
        ChangeZombieMotion(j, EZombieType(zombies[j].type), ZOMBIE_WALK);

    // A marker is made only over a bank that holds its scene and crops
    // blocks: without them the door goes unmarked.
    unsigned size = 0;
    // The blocks are looked up first because CsNewCrops and CsNewScene return an empty object, not
    // null, when the bank is loaded but the block isn't there. A null test alone would let a blank
    // marker through.
    const bool sceneThere = CsGetBlock(GUN21_MARKER_BANK, 0, &size) != nullptr;
    const bool cropsThere = CsGetBlock(GUN21_MARKER_BANK, 1, &size) != nullptr;
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        if (!sceneThere || !cropsThere)
            continue;
        markerCrops[i] = CsNewCrops(GUN21_MARKER_BANK, 1, 2);
        markerScenes[i] = CsNewScene(GUN21_MARKER_BANK, 0);
        if (!markerCrops[i] || !markerScenes[i])
            continue;
        CCsPlayer& m = markers[i];
        m.Initialize(markerCrops[i], markerScenes[i], 1, 1.0f, CS_DEFAULT_PRIORITY);
        // Frame 0 of bank 0 is laid out once here, so the marker has a draw queue before its first
        // draw. Looping, switched on by Initialize, is then turned off.
        m.SetAnimBankNo(0);
        m.SetFrame(0.0f);
        m.CalcScene(false);
        m.SetLoop(false);
    }
    const KfVectorNNGL zero = KfVectorPoint(0.0f, 0.0f, 0.0f);
    for (SSkullAcro& s : skulls) {
        // The old package is deleted before its pointer is overwritten.
        DeletePackage(&s.package);
        s.package = AvpVizovezo_LoadFromBank(GUN21_BANK, 10, 22, 0);
        s.position = zero;
    }
    for (SParalysisAcro& e : paralysisEffects) {
        DeletePackage(&e.package);
        e.package = AvpVizovezo_LoadFromBank(GUN21_BANK, 9, 21, 0);
        e.position = zero;
    }
}

// The start frame is kept in doorFrames as well as set on the model, because _drawDoor applies the
// stored frame again at every draw.
void CGunGame21::ChangeDoorMotion(int i, int bank, int entry)
{
    doorMotions[i] = Item(bank, entry);
    if (doorModels[i])
        doorModels[i]->SetMotion(doorMotions[i]);
    doorFrames[i] = StartOf(doorMotions[i]);
    SetFrame(doorModels[i], doorFrames[i]);
}

// With link 0 the hand switches to the new motion at once. Otherwise the new motion is only
// attached as a link at rate 0, and the current motion stays until the next call or other code
// completes the link.
void CGunGame21::ChangeHandMotion(int i, EHandKind kind, unsigned link)
{
    SHandRec& h = hands[i];
    HyObject3D* model = handModels[i];
    // A link still pending is finished first: its motion becomes the current one and the model's
    // link is reset, so that the new change doesn't start on top of it.
    if (h.linkActive) {
        h.motion = h.linkMotion;
        if (model) {
            model->SetMotion(h.motion);
            model->ResetLink();
        }
        h.linkActive = 0;
    }
    handOffsets[i] = KfVectorPoint(0.0f, 0.0f, 0.0f);
    // Node 1 is read here, before the new motion is set, so the offset comes from the pose the
    // hand has at the time of the call. Elements 12 to 14 are the node's translation.
    if (kind == HAND_HOLD_BOMB && model) {
        KfMatrixNNGL n;
        if (model->GetNodeConverted(&n, nullptr, nullptr, nullptr, 1))
            handOffsets[i] = KfVectorPoint(n.m[12], n.m[13], n.m[14]);
    }
    const int k = kind >= 0 && kind < 6 ? int(kind) : 0;
    HyMotion* m = Item(s_HandMotTbl[k][0], s_HandMotTbl[k][1]);
    if (link == 0) {
        h.motion = m;
        if (model)
            model->SetMotion(m);
        h.frame = StartOf(m);
        SetFrame(model, h.frame);
    } else {
        h.linkMotion = m;
        h.linkFrame = StartOf(m);
        if (model)
            model->SetLink(m, h.linkFrame, 0.0f);
        h.linkRate = 0.0f;
    }
    // The kind is stored as it was passed, while the table lookup above uses entry 0 for a kind
    // outside 0 to 5.
    h.motionKind = kind;
    h.linkActive = int32_t(link);
}

// Type and column outside 0 to 2 are read as 0. Only the slot's model of this type takes the
// motion; its models of the other two types keep theirs.
void CGunGame21::ChangeZombieMotion(int i, EZombieType type, EZombieKind column)
{
    const int t = type >= 0 && type < 3 ? int(type) : 0;
    const int c = column >= 0 && column < 3 ? int(column) : 0;
    zombieMotions[i] = Item(s_ZombieMotTbl[t][c][0], s_ZombieMotTbl[t][c][1]);
    HyObject3D* model = zombieModels[t][i];
    if (model)
        model->SetMotion(zombieMotions[i]);
    zombieFrames[i] = StartOf(zombieMotions[i]);
    SetFrame(model, zombieFrames[i]);
}

void CGunGame21::SetupZombieObject(int i, EZombieType type)
{
    if (type < 0 || type > 2)
        return;
    // A reference to the array element, so that destroying and replacing the model updates the
    // member itself.
    HyObject3D*& slot = zombieModels[type][i];
    if (slot) {
        slot->Destroy();
        slot = nullptr;
    }
    // The bank entries don't follow the type order: type 1 uses entry 9 and type 2 entry 8.
    const int object[3] = {7, 9, 8};
    slot = CDataManager::DuplicateObject3D(GUN21_BANK, object[type]);
}

// Takes the first slot in state 1 and starts it from a row of the wave's table. With no such slot,
// or a row outside the table, nothing is started and the caller isn't told. Only the row is
// range-checked, so wave must already be a valid index.
void CGunGame21::CreateEnemy(int row)
{
    int slot = -1;
    for (int j = 0; j < GUN21_ZOMBIE_NUM && slot < 0; j++)
        if (zombies[j].state == 1)
            slot = j;
    if (slot < 0 || row < 0 || row >= GUN21_TBL_ROWS)
        return;
    SZombieRec& z = zombies[slot];
    // The table row replaces the whole record, so state and speed have to be set after this copy.
    z = m_ZombieTbl[wave][row];
    z.state = 2;
    z.speed = z.type == 1 ? 0.5f : 1.8f;
    ChangeZombieMotion(slot, EZombieType(z.type), ZOMBIE_WALK);
    const bool left = z.angle == GUN21_ANGLE_LEFT;
    const int t = z.type >= 0 && z.type < 3 ? z.type : 0;
    // The depths by type and side are six different values, 3 apart from 0 to 15, so zombies of
    // another type or side don't start in the same plane.
    const float zLeft[3] = {6.0f, 12.0f, 0.0f}, zRight[3] = {9.0f, 15.0f, 3.0f};
    // Floors are 41.5 apart, so floor 2 starts at y 83. The x is 150 out on the side given by the
    // angle.
    zombiePositions[slot] = KfVectorPoint(left ? -150.0f : 150.0f, float(z.floor) * 41.5f, left ? zLeft[t] : zRight[t]);
    knocked[slot] = 0;
}

// Works like CreateEnemy on the bomb slots, with the same silent return and the same need for a
// valid wave.
void CGunGame21::CreateSkull(int row)
{
    int slot = -1;
    for (int j = 0; j < GUN21_BOMB_NUM && slot < 0; j++)
        if (bombs[j].state == 1)
            slot = j;
    if (slot < 0 || row < 0 || row >= GUN21_TBL_ROWS)
        return;
    bombs[slot] = m_BombTbl[wave][row];
    bombs[slot].state = 2;
    SSkullAcro& s = skulls[slot];
    const bool left = bombs[slot].angle == GUN21_ANGLE_LEFT;
    // A bomb rides 5 above its floor: on floor 1 it starts at y 46.5.
    s.position = KfVectorPoint(left ? -150.0f : 150.0f, float(bombs[slot].floor) * 41.5f + 5.0f, 3.0f);
    s.live = 1;
    s.caught = 0;
    s.timer = 0.0f;
    StartTrunk(&s.trunk, s.package);
    // Only a bomb from the left changes its momlist; one from the right keeps what the new trunk
    // starts with.
    if (left && s.trunk)
        s.trunk->SetCurrentMomlistId(-1, 1, 2);
}

// Moves zombie i outwards, to its own side, by 5 for every active zombie at exactly its x; floors
// aren't compared. The slots are passed once in order: with slot 0 at -150 and slot 1 at -155, a
// left zombie in slot 2 at -150 goes to -155 and then to -160.
void CGunGame21::ZombieOverlapCheck(int i)
{
    KfVectorNNGL& p = zombiePositions[i];
    for (int m = 0; m < GUN21_ZOMBIE_NUM; m++)
        if (m != i && zombies[m].state == 2 && zombiePositions[m].x == p.x)
            p.x += zombies[i].angle == GUN21_ANGLE_LEFT ? -5.0f : 5.0f;
}

void CGunGame21::ExecZombieMotion(KfMatrixNNGL* out, int i, KfVectorNNGL* position, KfRotationNNGL* rotation,
                                  KfVectorNNGL* scale)
{
    KfMatrixNNGL b;
    KfUnitMatrix(&b);
    KfTranslateMatrix(&b, &b, position);
    KfRotateMatrixXYZ(&b, &b, rotation->x, rotation->y, rotation->z);
    // A grabbed zombie stands exactly at its position. The others also get the horizontal offset
    // of node 1.
    if (zombies[i].mode == ZOMBIE_GRABBED) {
        *out = b;
    } else {
        const int t = zombies[i].type >= 0 && zombies[i].type < 3 ? zombies[i].type : 0;
        HyObject3D* model = zombieModels[t][i];
        KfMatrixNNGL n;
        KfUnitMatrix(&n);
        if (model)
            model->GetNodeConverted(&n, nullptr, rotation, scale, 1);
        KfVectorNNGL local = KfVectorDirection(n.m[12], n.m[13], n.m[14]);
        KfVectorNNGL turned;
        KfCalcVector(&turned, &b, &local);
        // The height of node 1 is dropped, so the motion shifts the zombie only along the ground.
        turned.y = 0.0f;
        KfTranslateMatrix(out, &b, &turned);
    }
    nnScaleMatrix(out, out, scale->x, scale->y, scale->z);
}

void CGunGame21::ZombieMotionBlend(int i, EZombieType type)
{
    SHitBlend& hb = hitBlends[i];
    // Column 0 is for the left side and column 1 for the right. With a type out of range the
    // earlier blend motion stays, but the blend is still marked active from frame 0.
    if (type >= 0 && type < 3)
        hb.motion = Item(GUN21_BANK, s_HitBlendTbl[type][zombies[i].angle == GUN21_ANGLE_LEFT ? 0 : 1]);
    HyObject3D* model = type >= 0 && type < 3 ? zombieModels[type][i] : nullptr;
    if (model)
        model->SetMotionBlend(hb.motion, 0.0f);
    hb.active = 1;
    hb.frame = 0.0f;
}

namespace {

// The upright rectangle x +- w, y .. y + h in the plane z, as two
// triangles, against the shot segment of length 300.
int ShotRect(const KfVectorNNGL* c, const IzCollisionLine* line, float w, float h)
{
    IzCollisionLine seg;
    seg.pos = line->pos;
    // The line's vector is taken as a unit direction; the reach of 300 scales with its length.
    seg.vec = KfVectorDirection(line->vec.x * 300.0f, line->vec.y * 300.0f, line->vec.z * 300.0f);
    const float z = c->z;
    // The triangles share the diagonal from the top right to the bottom left corner, so together
    // they cover the whole rectangle.
    const KfVectorNNGL t1[3] = {KfVectorPoint(c->x - w, c->y + h, z), KfVectorPoint(c->x + w, c->y + h, z),
                                KfVectorPoint(c->x - w, c->y, z)};
    const KfVectorNNGL t2[3] = {KfVectorPoint(c->x + w, c->y + h, z), KfVectorPoint(c->x - w, c->y, z),
                                KfVectorPoint(c->x + w, c->y, z)};
    if (IzCollisionCheckSG2T(&seg, t1))
        return 1;
    return IzCollisionCheckSG2T(&seg, t2) ? 1 : 0;
}

// A door at y 41.5 accepts y between 36.5 and 67.9, both ends excluded. This is less than the
// floor spacing of 41.5 on either side, so something standing one floor up or down isn't matched.
bool InY(const KfVectorNNGL* d, const KfVectorNNGL* p) { return d->y - 5.0f < p->y && p->y < d->y + 26.4f; }

}  // namespace

int CGunGame21::CheckShotCollision_Door(KfVectorNNGL* door, IzCollisionLine* line)
{
    return ShotRect(door, line, 17.4f, 26.4f);
}

// One box for all zombies: neither the type nor the drawn scale changes the area that can be hit.
int CGunGame21::CheckShotCollision_Zombie(KfVectorNNGL* zombie, IzCollisionLine* line)
{
    return ShotRect(zombie, line, 10.0f, 22.0f);
}

// True within 26.1 of the door's x on either side, ends excluded, and at the door's height.
int CGunGame21::CheckDoorCollision_Zombie(KfVectorNNGL* d, KfVectorNNGL* p)
{
    const double reach = double(3.0f * 8.7f);
    return double(d->x) - reach < double(p->x) && double(p->x) < double(d->x) + reach && InY(d, p) ? 1 : 0;
}

// Tests a strip beside the door, on the side the zombie comes from. For a door at x 0, a left
// zombie matches between -43.5 and -17.4, so it overlaps the range of CheckDoorCollision_Zombie
// from -26.1 inwards.
int CGunGame21::CheckDoorCollision_Zombie2(int i, KfVectorNNGL* d, KfVectorNNGL* p)
{
    const double far = double(5.0f * 8.7f);
    const double x = p->x, dx = d->x;
    bool inX;
    if (zombies[i].angle == GUN21_ANGLE_LEFT)
        inX = dx - far < x && x < double(d->x - 17.4f);
    else
        inX = double(d->x + 17.4f) < x && x < dx + far;
    return inX && InY(d, p) ? 1 : 0;
}

// The reach is the door's half width of 17.4 plus 5, so 22.4 on both sides.
int CGunGame21::CheckDoorCollision_Bomb(KfVectorNNGL* d, KfVectorNNGL* p)
{
    return d->x - 17.4f - 5.0f < p->x && p->x < d->x + 22.4f && InY(d, p) ? 1 : 0;
}
