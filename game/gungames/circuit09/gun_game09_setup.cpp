// The odd-one-out game's set-up: the layer cameras, lights, the arena and
// its crowd, the heroes, the four groups, the 2-D sprites and the effects.
#include "game/app/data_mgr.h"
#include "game/gungames/circuit09/gun_game09.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

HyMotion* Motion(int entry)
{
    return DataMgr_GetMotion(GUN09_BANK, entry);
}

HyObject3D* Copy(int object) { return CDataManager::DuplicateObject3D(GUN09_BANK, object); }

// Position, no turn, scale, previous copies equal.
void Place(G09_Object* o, const KfVectorNNGL& at, float s)
{
    o->position = o->prevPosition = at;
    // prevRotation is not written here. The constructor has already zeroed it, so Place suits
    // newly built objects, which is how it is used below.
    o->rotation.Set(0, 0, 0);
    o->scale = o->prevScale = KfVectorDirection(s, s, s);
}

CAvpVizovezo* Package(int packageEntry, int resourceEntry)
{
    // Both entries are checked against the bank's size before loading. The highest entry requested
    // below is 17, so the bank needs at least 18 entries for all nine packages.
    const int n = CDataManager::GetDataNum(GUN09_BANK);
    if (n <= packageEntry || n <= resourceEntry)
        return nullptr;
    return AvpVizovezo_LoadFromBank(GUN09_BANK, packageEntry, resourceEntry, 0);
}

void Setup(CCsPlayer* p, CCsTextureCrops* crops, CellSprite::CScene* scene, int bank)
{
    // Without a scene the player is left as it was, with no crops and no animation bank assigned.
    if (!scene)
        return;
    p->Initialize(crops, scene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    p->SetAnimBankNo(bank);
}

}  // namespace

// The background, crowd, hero and group steps release what their slots held before refilling them,
// so those slots must be null or hold live objects when this runs.
void CGunGame09::initiate()
{
    SaveCameraPtr();
    LightSet();
    BGinit();
    BGCrowdinit();
    ORLAN_DUSK_init();
    EnemyGroupinit();
    GetSCEdata();
    GetACROdata();
}

void CGunGame09::SaveCameraPtr()
{
    if (!g_EnvMgr)
        return;
    HyEnv* e5 = g_EnvMgr->GetEnv(5);
    HyEnv* e15 = g_EnvMgr->GetEnv(15);
    // Both envs now point at one camera, so a change to it takes effect in both. Nothing happens
    // unless both exist.
    if (e5 && e15)
        e15->m_camera = e5->m_camera;
}

void CGunGame09::LightSet()
{
    if (!pLightMgr)
        return;
    KfVectorNNGL dir = KfVectorPoint(0, 100, 100);
    pLightMgr->SetParallelLight(0, 0, 0.3f, 0.3f, 0.3f, &dir, 1, 60.0f, -1, -1);
    // The point light hangs over the centre, at the same distance from the anchors of all four
    // groups.
    KfVectorNNGL pos = KfVectorPoint(0, 50, 0);
    pLightMgr->SetPointLight(2, 1, 1.5f, 1.5f, 1.5f, &pos, 1.0f, 300.0f, 1, 0.0f);
}

void CGunGame09::BGinit()
{
    for (G09BackGround*& b : backGround)
        delete b;
    backGround[0] = new G09BackGround();
    Place(backGround[0], KfVectorPoint(0, 0, 0), 1.0f);
    backGround[0]->model = Copy(95);
    // This background gets no motion, so its AllLogic does nothing and the flag stays set.
    backGround[0]->motionEnded = 1;
    backGround[1] = new G09BackGround();
    Place(backGround[1], KfVectorPoint(-26, 0, -140), 0.6f);
    backGround[1]->model = Copy(96);
    backGround[1]->GiveMotion(Motion(136));
}

void CGunGame09::BGCrowdinit()
{
    for (int i = 0; i < GUN09_CROWD_NUM; i++) {
        if (crowdModels[i])
            crowdModels[i]->Destroy();
        // The slot number is also the object number in the bank.
        crowdModels[i] = Copy(i);
        // The texture is read from the new copy, since the old model has just been destroyed. A
        // failed copy gives a null texture.
        crowdTextures[i] = crowdModels[i] ? crowdModels[i]->GetDrawState().texture : nullptr;
    }
}

void CGunGame09::ORLAN_DUSK_init()
{
    static const float kX[2] = {-5.0f, 5.0f};
    static const int kModel[2] = {106, 107};
    static const int kMotion[2] = {141, 138};
    for (int i = 0; i < 2; i++) {
        delete heroes[i];
        G09NPC* h = new G09NPC();
        // Places the pair 15 units nearer the centre than the row of the group at angle 0, five
        // units to either side of its middle. With a depth of 100 they stand at z = -85 and that
        // row's anchor at -100.
        Place(h, KfVectorPoint(kX[i], 0, 15.0f - groupDepth), 1.0f);
        h->model = Copy(kModel[i]);
        h->GiveMotion(Motion(kMotion[i]));
        h->secondModel = Copy(GUN09_SECOND_OBJECT);
        heroes[i] = h;
    }
}

void CGunGame09::EnemyGroupinit()
{
    // The order matches the camera's orientation numbers: 0 ahead at -z, 1 behind, 2 on the +x
    // side, 3 on the -x side. From 0, a turn with direction -1 ends facing group 3, as kNext says.
    // Changing one table means changing the other.
    static const int kAngle[GUN09_GROUP_NUM] = {0, 0x8000, 0x4000, -0x4000};
    for (int i = 0; i < GUN09_GROUP_NUM; i++) {
        delete groups[i];
        // A new group is empty and inactive; enemyinit fills it but leaves it inactive.
        groups[i] = new G09EnemyGroup(groupWidth, groupDepth, kAngle[i]);
    }
}

void CGunGame09::GetSCEdata()
{
    // Crops and scenes come first because Setup hands these pointers to the players.
    spriteCrops = CsNewCrops(GUN09_UI_BANK, 14, 20);
    gaugeCrops = CsNewCrops(GUN09_UI_BANK, 15, 21);
    readyCrops = CsNewCrops(GUN09_UI_BANK, 12, 18);
    frameCrops = CsNewCrops(GUN09_UI_BANK, 11, 17);
    for (int k = 0; k < 3; k++)
        signScenes[k] = CsNewScene(GUN09_UI_BANK, 6 + k);
    gaugeScene = CsNewScene(GUN09_UI_BANK, 9);
    readyScene = CsNewScene(GUN09_UI_BANK, 3);
    frameScenes[0] = CsNewScene(GUN09_UI_BANK, 1);
    frameScenes[1] = CsNewScene(GUN09_UI_BANK, 2);
    Setup(&markPlayer, spriteCrops, signScenes[0], 0);
    Setup(&successSign, spriteCrops, signScenes[1], 0);
    Setup(&failSign, spriteCrops, signScenes[2], 0);
    Setup(&timeGauge, gaugeCrops, gaugeScene, 0);
    Setup(&readyPlayer, readyCrops, readyScene, 0);
    for (int p = 0; p < 2; p++) {
        // The three aim players of one side share crops and scene and differ only in their
        // animation bank.
        Setup(&aimLoop[p], frameCrops, frameScenes[p], 1);
        Setup(&aimLock[p], frameCrops, frameScenes[p], 3);
        Setup(&aimTrail[p], frameCrops, frameScenes[p], 2);
    }
    // All eleven players start from frame 0, whichever bank they use.
    for (CCsPlayer* p : {&markPlayer, &successSign, &failSign, &timeGauge, &readyPlayer, &aimLoop[0], &aimLock[0],
                         &aimTrail[0], &aimLoop[1], &aimLock[1], &aimTrail[1]})
        p->SetFrame(0.0f);
    timeGauge.SetLoop(0);
}

void CGunGame09::GetACROdata()
{
    // In every pair the resource entry is the package entry plus 9, as in 1 with 10 or 8 with 17.
    hitFxPackage = Package(1, 10);
    missFxPackage = Package(2, 11);
    enemyFxPackage = Package(8, 17);
    cursorFxPackage[0] = Package(3, 12);
    cursorFxPackage[1] = Package(5, 14);
    shotFxPackage[0] = Package(4, 13);
    shotFxPackage[1] = Package(6, 15);
    arenaFxPackage = Package(0, 9);
    timeoutFxPackage = Package(7, 16);
    // Effects start only after their packages are loaded. There are eight starts for nine
    // packages, since enemyFxPackage is only loaded here.
    Gun09_RestartTrunk(&hitFx, hitFxPackage);
    Gun09_RestartTrunk(&missFx, missFxPackage);
    Gun09_RestartTrunk(&cursorFx[0], cursorFxPackage[0]);
    Gun09_RestartTrunk(&cursorFx[1], cursorFxPackage[1]);
    Gun09_RestartTrunk(&shotFx[0], shotFxPackage[0]);
    Gun09_RestartTrunk(&shotFx[1], shotFxPackage[1]);
    Gun09_RestartTrunk(&arenaFx, arenaFxPackage);
    Gun09_RestartTrunk(&timeoutFx, timeoutFxPackage);
}
