/*
 * Runs stage parts that break into an effect or show reflections. CSTAGEPARTS00 takes its
 * behaviour from VariantTable: the row names the collision, the trigger, the replacement model and
 * the effect. A break comes in through Message or ColliHitMsg and ends in _break, which swaps the
 * model and starts a trunk; Main advances the trunk, Post finishes the step and Draw shows it.
 * CSTAGEPARTS01 instead lets an effect take the place of its model. The trunks use data of
 * packages that managers own, so they are ended through StageParts_DeleteTrunk.
 */
#include "game/stage/stage_parts.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/stage_parts_asm.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_texture.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

void selectLightScene(int scene)
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
}

// Looked up on every call and not kept, so that StageParts_DeleteTrunk compares a trunk with the
// package as it is at that moment.
CAvpVizovezo* bossPackage()
{
    return pBossMgr != nullptr ? pBossMgr->m_pVizovezo[STAGEPARTS_BOSS_PACKAGE] : nullptr;
}

CAvpVizovezo* stagePackage() { return pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr; }

// Layer 5 made current with the unit matrix; null without it.
HyEnv* unitLayer5()
{
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW) : nullptr;
    if (env != nullptr) {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        env->SetCurrentMatrix(&unit);
    }
    return env;
}

void advanceTrunk(AckTrunk* trunk, const KfMatrixNNGL* m)
{
    // The matrix is copied first because ServerExec runs the step with it. The cast relies on both
    // matrix types having the same layout.
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(m));
    trunk->ServerExec(FrameRateMgr_GetScale());
}

// Null means that SoundMgr_SePlay plays the break sound.
StagePartsSePlayer s_SePlayer = nullptr;

}  // namespace

void StageParts_SetSePlayer(StagePartsSePlayer player) { s_SePlayer = player; }

AckTrunk* StageParts_StartTrunk(CAvpVizovezo* package, int n)
{
    // A negative number is refused here because the cast to unsigned below would turn -1 into a
    // huge effect number. The caller owns the trunk it gets and must end it with
    // StageParts_DeleteTrunk while the package may still change.
    if (package == nullptr || package->GetDataInst() == nullptr || n < 0)
        return nullptr;
    CTrunk* trunk = new CTrunk(1.0f);
    if (!trunk->Start(package->GetDataInst(), unsigned(n), nullptr, package->GetMomServer(),
                      package->GetLightServer())) {
        delete trunk;
        return nullptr;
    }
    return trunk;
}

void StageParts_DeleteTrunk(AckTrunk* trunk, CAvpVizovezo* package)
{
    if (trunk == nullptr)
        return;
    // The package must be the one the trunk was started from. If it is gone or now holds other
    // data, the trunk's pointer is stale and is cleared, so that the delete does not reach into
    // freed data.
    if (package == nullptr || package->GetDataInst() != trunk->status.dataInst)
        trunk->status.dataInst = nullptr;
    delete trunk;
}

// ---------------------------------------------------------------------------
// CSTAGEPARTS00

const SStagePartsVariant CSTAGEPARTS00::VariantTable[] = {
    {1, 254, 29, STAGEPARTS_TRIGGER_ATTACK, 21, 6},
    {2, 254, 30, STAGEPARTS_TRIGGER_ATTACK, 23, 7},
    {3, 254, 31, STAGEPARTS_TRIGGER_ATTACK, 25, 8},
    {4, 254, 32, STAGEPARTS_TRIGGER_ATTACK, 27, 9},
    {5, -1, -1, STAGEPARTS_TRIGGER_MESSAGE, 29, 0},
    {6, -1, -1, STAGEPARTS_TRIGGER_NONE, -1, -1},
    {7, -1, -1, STAGEPARTS_TRIGGER_NONE, -1, -1},
    {8, -1, -1, STAGEPARTS_TRIGGER_NONE, -1, -1},
    {9, -1, -1, STAGEPARTS_TRIGGER_MESSAGE_ARG, 25, -1},
    {10, -1, -1, STAGEPARTS_TRIGGER_MESSAGE_ARG, 27, -1},
    {11, -1, -1, STAGEPARTS_TRIGGER_MESSAGE_ARG, 29, -1},
    {19, 288, 16, STAGEPARTS_TRIGGER_MESSAGE, 14, -1},
};
const int CSTAGEPARTS00::VariantTableNum = int(sizeof(VariantTable) / sizeof(VariantTable[0]));

// Variants without a row, such as 12 to 18, give null, and each caller has to allow for it.
const SStagePartsVariant* CSTAGEPARTS00::FindVariant(int variant)
{
    for (const SStagePartsVariant& row : VariantTable) {
        if (row.variant == variant)
            return &row;
    }
    return nullptr;
}

// A missing light manager or ambient value counts as bright. All three channels must lie below the
// limit; one brighter channel is enough to make the scene not dark.
int CSTAGEPARTS00::IsDarkScene()
{
    if (pLightMgr == nullptr)
        return 0;
    float r = 1.0f, g = 1.0f, b = 1.0f;
    if (!pLightMgr->GetGlobalAmbient(STAGEPARTS_AMBIENT_SCENE, &r, &g, &b))
        return 0;
    return r < STAGEPARTS_DARK_AMBIENT && g < STAGEPARTS_DARK_AMBIENT && b < STAGEPARTS_DARK_AMBIENT;
}

CSTAGEPARTS00::CSTAGEPARTS00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      m_Variant(param->param2),
      m_Trunk(nullptr),
      m_Broken(0),
      m_ColliFlag(0),
      m_ColliBank(-1),
      m_ColliEntry(-1),
      m_ReflectPlane(-1),
      m_ColliHandle(0),
      m_ModelEntry(m_Obj != nullptr ? m_ModelIndex : -1)
{
    const SStagePartsVariant* row = FindVariant(m_Variant);
    // Only variants 1 to 4 and 19 have a collision. For the others bank and entry stay -1, which
    // also makes the collision message do nothing later.
    if (row != nullptr && row->colliBank >= 0) {
        m_ColliBank = row->colliBank;
        m_ColliEntry = row->colliEntry;
        _createCollision();
    }
    if (m_Variant == 6 || m_Variant == 7 || m_Variant == 8)
        _reflectionTextures();
}

CSTAGEPARTS00::~CSTAGEPARTS00()
{
    if (m_ColliFlag) {
        CBgColliMgr::DestroyBgCollisionMulti(m_ColliHandle);
        m_ColliFlag = 0;
    }
    // Collisions left to the manager (message 22, or the earlier ones of a
    // repeated message 21) outlive the part: they must not hand later hits
    // to it.
    for (auto& mesh : CBgColliMgr::ms_pList) {
        if (mesh.second != nullptr && mesh.second->receiver == static_cast<CColliHitMsg*>(this))
            mesh.second->receiver = nullptr;
    }
    _deleteTrunk();
    // Variants 7 and 8 had the game lights set on layers 0 and 1 by _reflectionTextures, so the
    // light slots of both layers are emptied here. Variant 6 sets no lights and needs no clearing.
    if ((m_Variant == 7 || m_Variant == 8) && pLightMgr != nullptr && g_EnvMgr != nullptr) {
        for (int layer = 0; layer < 2; layer++) {
            HyEnv* env = g_EnvMgr->GetEnv(layer);
            if (env == nullptr)
                continue;
            for (int i = 0; i < STAGEPARTS_LIGHT_SLOTS; i++) {
                env->_stackLight();
                env->GetCurrentLightPack()->_setLight(i, nullptr);
            }
        }
    }
}

void CSTAGEPARTS00::_createCollision()
{
    if (m_ColliBank < 0 || m_ColliEntry < 0)
        return;
    // Passing this as the receiver is what brings hits to ColliHitMsg. Only the turn about Y is
    // handed over, so tilting the part does not tilt its collision. The handle remembers just the
    // latest collision.
    m_ColliHandle = CBgColliMgr::CreateBgCollisionMulti(m_ColliBank, m_ColliEntry, &m_Position, m_Rotation.y, this);
    m_ColliFlag = 1;
}

void CSTAGEPARTS00::_reflectionTextures()
{
    HyTexture* textures = m_Obj != nullptr ? m_Obj->GetDrawState().texture : nullptr;
    // Texture slot of the model shows the picture of the plane's layer.
    auto take = [&](int plane, int texture) {
        // When the plane is inactive or its layer has no picture, the model keeps its own texture.
        // The range test protects the index into m_pColorTex.
        int layer = -1;
        if (pReflectMgr == nullptr || !pReflectMgr->IsReflect(plane, &layer, nullptr, nullptr))
            return;
        if (textures == nullptr || g_EnvMgr == nullptr || layer < 0 || layer >= ENV_LAYER_NUM ||
            g_EnvMgr->m_pColorTex[layer] == nullptr)
            return;
        textures->ChangeTextureBySurface(g_EnvMgr->m_pColorTex[layer], texture);
    };
    if (m_Variant == 6) {
        // Variant 6 shows plane 2 in texture 0 and leaves before the lights are set.
        take(2, 0);
        m_ReflectPlane = 2;
        return;
    }
    // Variants 7 and 8 show two planes, 1 in texture 0 and 2 in texture 2, but Draw hands only the
    // point of plane 1 to the shader.
    take(1, 0);
    take(2, 2);
    m_ReflectPlane = 1;
    if (pLightMgr != nullptr) {
        pLightMgr->SetGameLightToEnv(STAGEPARTS_REFLECT_LIGHT_SET, 0);
        pLightMgr->SetGameLightToEnv(STAGEPARTS_REFLECT_LIGHT_SET, 1);
    }
}

void CSTAGEPARTS00::_changeModel(int entry)
{
    // An entry outside the bank, including -1, leaves the present model in place.
    if (entry < 0 || entry >= CDataManager::GetObject3DNum(m_ModelBank))
        return;
    HyObject3D* fresh = CDataManager::DuplicateObject3D(m_ModelBank, entry);
    if (fresh == nullptr)
        return;
    fresh->SetMotion(nullptr);
    // The old model goes only after the copy has been made, so a failed copy does not leave the
    // part without a model. The copy belongs to this part.
    if (m_Obj != nullptr)
        m_Obj->Destroy();
    m_Obj = fresh;
    m_ModelEntry = entry;
}

void CSTAGEPARTS00::_deleteTrunk()
{
    StageParts_DeleteTrunk(m_Trunk, bossPackage());
    // Kill and the destructor both come through here; the null makes the second call do nothing.
    m_Trunk = nullptr;
}

void CSTAGEPARTS00::_break(const SStagePartsVariant& row)
{
    m_Broken = 1;
    _changeModel(row.breakModel);
    // Effect 0 is a real effect, used by variant 5, so only negative numbers mean none.
    if (row.breakEffect >= 0) {
        // A break effect still running is replaced by the new one.
        _deleteTrunk();
        m_Trunk = StageParts_StartTrunk(bossPackage(), row.breakEffect);
    }
}

void CSTAGEPARTS00::Message(int msg, int arg)
{
    switch (msg) {
    case STAGEPARTS_MSG_COLLISION_ON:
        if (m_ColliBank >= 0 && m_ColliEntry >= 0)
            _createCollision();
        break;
    case STAGEPARTS_MSG_COLLISION_KEEP:
        // Only the flag is cleared: the collision stays in the world and is no longer this part's
        // to destroy. The destructor then just removes itself as the receiver.
        m_ColliFlag = 0;
        break;
    case STAGEPARTS_MSG_BREAK: {
        const SStagePartsVariant* row = FindVariant(m_Variant);
        if (m_Broken || row == nullptr)
            break;
        // Rows with the argument trigger react only to their own number: argument 10 breaks a part
        // of variant 10 and leaves variants 9 and 11 whole.
        if (row->trigger == STAGEPARTS_TRIGGER_MESSAGE ||
            (row->trigger == STAGEPARTS_TRIGGER_MESSAGE_ARG && arg == m_Variant)) {
            _break(*row);
            // Variant 19 loses its collision along with its old model, so the place becomes
            // passable. If the collision was handed to the manager before, the flag is 0 and it
            // stays.
            if (m_Variant == 19 && m_ColliFlag) {
                CBgColliMgr::DestroyBgCollisionMulti(m_ColliHandle);
                m_ColliFlag = 0;
            }
        }
        break;
    }
    default:
        break;
    }
}

void CSTAGEPARTS00::ColliHitMsg(HitMsgParam* hit)
{
    // Only the boss sphere breaks a part by contact; other hits, gun shots among them, are
    // ignored, and so is everything after the first break.
    if (m_Broken || hit == nullptr || hit->kind != HITMSG_BOSS_BG_SPHERE)
        return;
    const SStagePartsVariant* row = FindVariant(m_Variant);
    if (row == nullptr || row->trigger != STAGEPARTS_TRIGGER_ATTACK)
        return;
    _break(*row);
    (s_SePlayer != nullptr ? s_SePlayer : SoundMgr_SePlay)(STAGEPARTS_BREAK_SE, 1.0f);
}

void CSTAGEPARTS00::Main()
{
    if (paused() || m_Trunk == nullptr)
        return;
    // Called for its effect alone: it makes layer 5 current with a unit matrix before the trunk is
    // stepped.
    unitLayer5();
    KfMatrixNNGL m;
    MakeMatrix(&m);
    advanceTrunk(m_Trunk, &m);
    // Testing for the end here means that Post and Draw find null from this step on. The
    // replacement model stays.
    if (m_Trunk->IsEnd())
        _deleteTrunk();
}

void CSTAGEPARTS00::Post()
{
    if (!paused() && m_Trunk != nullptr)
        m_Trunk->ServerPostExec();
}

void CSTAGEPARTS00::Kill()
{
    // The trunk is ended before the task is killed; the later destructor call then finds nothing
    // to delete.
    _deleteTrunk();
    MlTask::Kill();
}

void CSTAGEPARTS00::Draw()
{
    const bool reflective = m_Variant == 6 || m_Variant == 7 || m_Variant == 8;
    if (m_Variant == 7 || m_Variant == 8) {
        // Variants 7 and 8 form a pair for the same place: 7 is drawn in a bright scene and 8 in a
        // dark one, so with both present exactly one shows.
        const bool dark = IsDarkScene() != 0;
        if ((m_Variant == 7 && dark) || (m_Variant == 8 && !dark))
            return;
    }
    // Reflective parts are kept out of the planes because they show the pictures of those planes
    // themselves.
    if (!reflective && pReflectMgr != nullptr) {
        for (int plane = 0; plane < STAGEPARTS_REFLECT_PLANES; plane++) {
            int layer = 0;
            if (pReflectMgr->IsReflect(plane, &layer, nullptr, nullptr))
                DrawCore(m_Obj, STAGEPARTS_LIGHT_SCENE, layer);
        }
    }
    if (reflective && g_EnvMgr != nullptr) {
        HyEnv* env = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
        ReflectPlane plane;
        // The count is tested because the first uniform is written below. This has to happen
        // before DrawCore, which draws the model with the plane's point.
        if (env != nullptr && pReflectMgr != nullptr &&
            pReflectMgr->IsReflect(m_ReflectPlane, nullptr, nullptr, &plane) && env->GetUserUniformCount() > 0) {
            env->_stackUserUniform();
            if (HyUserUniform* u = env->GetCurrentUserUniform()) {
                u[0].kind = 0;
                u[0].v[0] = plane.point.x;
                u[0].v[1] = plane.point.y;
                u[0].v[2] = plane.point.z;
                u[0].v[3] = plane.point.w;
            }
        }
    }
    DrawCore(m_Obj, STAGEPARTS_LIGHT_SCENE, ARTICLE_LAYER_NEW);
    if (m_Trunk != nullptr) {
        if (m_Variant >= 1 && m_Variant <= 4)
            selectLightScene(STAGEPARTS_BREAK_LIGHT_SCENE);
        // The trunk carries its world placement in its own matrix from Main, so the environment
        // must hold the unit matrix or the placement would be applied twice.
        unitLayer5();
        selectLightScene(STAGEPARTS_EFFECT_LIGHT_SCENE);
        HyVuzuraraDraw(m_Trunk);
    }
}

// ---------------------------------------------------------------------------
// CSTAGEPARTS01

CSTAGEPARTS01::CSTAGEPARTS01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, STAGEPARTS01_HIT_KIND, nullptr),
      m_SphereRadius(STAGEPARTS01_RADIUS),
      m_Trunk(nullptr),
      m_EffectNo(STAGEPARTS01_EFFECT),
      m_Replaced(0)
{
    capsule = &m_Capsule;
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);
    KfUnitMatrix(&m_ShapeMatrix);
    // The turns are multiplied on after the translation and leave elements 12 to 14 alone, so
    // m_Centre equals m_Position. The rotation matters only to the effect, which Main runs with
    // this matrix.
    KfTranslateMatrix(&m_ShapeMatrix, &m_ShapeMatrix, &m_Position);
    KfRotateMatrixZ(&m_ShapeMatrix, &m_ShapeMatrix, m_Rotation.z);
    KfRotateMatrixY(&m_ShapeMatrix, &m_ShapeMatrix, m_Rotation.y);
    KfRotateMatrixX(&m_ShapeMatrix, &m_ShapeMatrix, m_Rotation.x);
    m_Centre = KfVectorPoint(m_ShapeMatrix.m[12], m_ShapeMatrix.m[13], m_ShapeMatrix.m[14]);
    m_Capsule.start = m_Centre;
    m_Capsule.end = KfVectorPoint(m_Centre.x, m_Centre.y + STAGEPARTS01_CAPSULE_HEIGHT, m_Centre.z);
    m_Capsule.radius = STAGEPARTS01_RADIUS;
}

CSTAGEPARTS01::~CSTAGEPARTS01()
{
    // This has to be the stage package, from which ColliHitMsg started the trunk; with the boss
    // package the data would not match.
    StageParts_DeleteTrunk(m_Trunk, stagePackage());
    m_Trunk = nullptr;
}

// The hit itself is not looked at, so a hit of any kind replaces the part, and only the first one
// counts.
void CSTAGEPARTS01::ColliHitMsg(HitMsgParam*)
{
    if (m_Replaced)
        return;
    // Set even when no trunk can be started; the part then draws nothing from here on.
    m_Replaced = 1;
    m_Trunk = StageParts_StartTrunk(stagePackage(), m_EffectNo);
}

void CSTAGEPARTS01::Main()
{
    if (paused() || m_Trunk == nullptr)
        return;
    // The matrix dates from the constructor, so the effect stays where the part was created. An
    // ended trunk is not deleted here but kept until Kill or the destructor.
    advanceTrunk(m_Trunk, &m_ShapeMatrix);
}

void CSTAGEPARTS01::Post()
{
    if (!paused() && m_Trunk != nullptr)
        m_Trunk->ServerPostExec();
}

void CSTAGEPARTS01::Kill()
{
    StageParts_DeleteTrunk(m_Trunk, stagePackage());
    m_Trunk = nullptr;
    MlTask::Kill();
}

void CSTAGEPARTS01::Draw()
{
    selectLightScene(STAGEPARTS_LIGHT_SCENE);
    if (m_Trunk != nullptr) {
        selectLightScene(STAGEPARTS_EFFECT_LIGHT_SCENE);
        HyVuzuraraDraw(m_Trunk);
        return;
    }
    // The model shows only until the first hit; it does not return when the effect is missing.
    if (!m_Replaced)
        CArticleBase::Draw();
}

// Ties each type number to the function that creates its class. It has to run before the article
// manager is asked for parts of these types.
void StageParts_InstallHooks()
{
    ArticleMgr_RegisterType(ARTICLE_TYPE_STAGEPARTS00, ArticleCreateOf<CSTAGEPARTS00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_STAGEPARTS01, ArticleCreateOf<CSTAGEPARTS01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_STAGEPARTS02, ArticleCreateOf<CSTAGEPARTS02>);
}
