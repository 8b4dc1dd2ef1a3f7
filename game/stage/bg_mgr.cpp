/*
 * Keeps a fixed table of background models and another of running effect trunks, and updates and
 * draws both once per frame. The script links at the end and the plain functions fill the tables,
 * either one entry at a time or row by row from a background set. Main then moves the shared
 * texture offset and steps the trunks, Post finishes the trunks' step, and Draw sends the model
 * records through DrawProc once per pass and layer. Trunks can start only after SetVodozuviData
 * has loaded a package. Collision keys go into the global AddBgList rather than the manager, so
 * SetBgClear must run to release the meshes.
 */
#include "game/stage/bg_mgr.h"

#include <cstring>

#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/enemies/boss_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "game/players/bg_colli_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_set_tbl.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_texture.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "system/iz_const.h"

CBgMgr* pBgMgr = nullptr;
// Global, so the keys outlast a manager: SetBgClear on a later manager also destroys meshes that
// an earlier one created.
CBgKeyList AddBgList;

namespace {

const BgMgrLinks kRealLinks = {BossMgr_Package};
// A modifiable copy, so an installed set can be undone by copying kRealLinks back.
BgMgrLinks s_links = kRealLinks;

// Main and Post share this test, so a pause stops both halves of a trunk's step together. Draw
// does not ask it, and a paused scene stays visible.
bool paused() { return g_CPauseMgr.GetLevel() > 0; }

// Unit, translated by position, turned about x, then y, then z.
void placement(KfMatrixNNGL* m, const KfVectorNNGL& position, const KfRotationNNGL& rotation)
{
    // Each call builds on the result already in m, so changing the order of the steps gives a
    // different placement.
    KfUnitMatrix(m);
    KfTranslateMatrix(m, m, &position);
    KfRotateMatrixX(m, m, rotation.x);
    KfRotateMatrixY(m, m, rotation.y);
    KfRotateMatrixZ(m, m, rotation.z);
}

KfVectorNNGL zeroPoint() { return KfVectorPoint(0.0f, 0.0f, 0.0f); }

KfRotationNNGL zeroRotation()
{
    KfRotationNNGL r;
    r.Init();
    return r;
}

// Texture slot `texture` of the bank's object shows render layer `layer`'s
// picture; nothing when the object, its textures or the picture are missing.
void showLayerPicture(int bank, int index, int texture, int layer)
{
    // The index is checked against the bank's object count before the lookup, as RecordObject also
    // does.
    if (index < 0 || index >= CDataManager::GetObject3DNum(bank))
        return;
    HyObject3D* object = DataMgr_GetObject3D(bank, index);
    if (object == nullptr || object->GetDrawState().texture == nullptr)
        return;
    if (g_EnvMgr == nullptr || layer < 0 || layer >= ENV_LAYER_NUM || g_EnvMgr->m_pColorTex[layer] == nullptr)
        return;
    // The texture belongs to the bank's object, not to a model record, so every record that names
    // this object shows the picture.
    object->GetDrawState().texture->ChangeTextureBySurface(g_EnvMgr->m_pColorTex[layer], texture);
}

// A creation record's position and rotation words.
void writePlacement(float pos[3], int32_t rot[3], const KfVectorNNGL& position, const KfRotationNNGL& rotation)
{
    pos[0] = position.x;
    pos[1] = position.y;
    pos[2] = position.z;
    rot[0] = rotation.x;
    rot[1] = rotation.y;
    rot[2] = rotation.z;
}

// Sets the draw attribute's sort group, stacking the attribute first, when
// it differs.
void setSortGroup(HyEnv* env, int32_t group)
{
    // Both sides are compared as 16-bit values because the attribute stores the group that way.
    // Group 40000 is held as -25536, and without the cast it would never match and would stack an
    // attribute on each call.
    if (env->GetCurrentAttribute()->m_sortPriority == int16_t(group))
        return;
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = int16_t(group);
}

// Unlike setSortGroup, this stacks an attribute on every call, even when the bias is unchanged.
void setLodBias(HyEnv* env, float bias)
{
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_lodBias = bias;
}

}  // namespace

// ---------------------------------------------------------------------------
// The key list

CBgKeyList::~CBgKeyList() { Clear(); }

// Growth runs 1, 2, 4, 8: adding a fifth key to a full store of four allocates eight, copies the
// four and then releases the old store. Duplicate keys are kept.
void CBgKeyList::Add(int32_t key)
{
    if (m_Num == m_Capacity) {
        const int32_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
        int32_t* keys = new int32_t[size_t(capacity)];
        // On the first Add the old store is null, so there is nothing to copy.
        if (m_Num > 0)
            std::memcpy(keys, m_Keys, size_t(m_Num) * sizeof(int32_t));
        delete[] m_Keys;
        m_Keys = keys;
        m_Capacity = capacity;
    }
    m_Keys[m_Num++] = key;
}

// Leaves the same state as a new list, so Add can be used again straight away.
void CBgKeyList::Clear()
{
    delete[] m_Keys;
    m_Keys = nullptr;
    m_Num = 0;
    m_Capacity = 0;
}

// ---------------------------------------------------------------------------
// The manager

CBgMgr::CBgMgr(MlTask* parent)
    : MlTask(parent),
      m_UvOffset{0.0f, 0.0f},
      m_UvSpeed{0.0f, 0.0f},
      m_TexLODBias(BG_TEXTURE_LOD_BIAS),
      m_Vizovezo(new CAvpVizovezo()),
      m_ModelSortGroup(BG_MODEL_SORT_GROUP),
      m_TrunkSortGroup(BG_TRUNK_SORT_GROUP)
{
    for (BgModelData& record : m_Model) {
        record.use = record.bank = record.index = record.pass = record.old = record.scroll = 0;
        record.pos = zeroPoint();
        record.rot = zeroRotation();
    }
    for (BgTrunkData& record : m_Trunk) {
        record.key = 0;
        record.trunk = nullptr;
        KfUnitMatrix(&record.matrix);
    }
    // The manager starts the trunks it plays itself: loading starts none.
    m_Vizovezo->startTrunks = 0;
    // Takes over the global pointer even if another manager holds it; the destructor's check
    // allows for that.
    pBgMgr = this;
}

CBgMgr::~CBgMgr()
{
    for (BgTrunkData& record : m_Trunk) {
        delete record.trunk;
        record.trunk = nullptr;
    }
    delete m_Vizovezo;
    m_Vizovezo = nullptr;
    // A manager created later may already have replaced the pointer, and that one must stay
    // reachable.
    if (pBgMgr == this)
        pBgMgr = nullptr;
}

CBgMgr* new_BgMgr(MlTask* parent) { return new CBgMgr(parent); }

// Records keep only bank and index and look the object up on each use, so an object that is no
// longer in its bank is skipped instead of being reached through a stale pointer.
HyObject3D* CBgMgr::RecordObject(const BgModelData& record)
{
    if (record.index < 0 || record.index >= CDataManager::GetObject3DNum(record.bank))
        return nullptr;
    return DataMgr_GetObject3D(record.bank, record.index);
}

// The scroll speed and offset belong to the manager, not to the record. After one model is added
// with speeds (0.001, 0) and another with (0, 0.002), both scroll at (0, 0.002) and the U offset
// returns to 0. Adding a model with both speeds zero leaves the current scroll alone.
int CBgMgr::AddModelRecord(int bank, int index, int pass, const KfVectorNNGL* position,
                           const KfRotationNNGL* rotation, float uSpeed, float vSpeed)
{
    for (int i = 0; i < BG_MODEL_NUM; i++) {
        BgModelData& record = m_Model[i];
        if (record.use != 0)
            continue;
        record.use = 1;
        record.bank = bank;
        record.index = index;
        record.pass = pass;
        // A reused place must not keep the mark: a model added during a cross-fade belongs to the
        // new scene, so it has to be drawn and must survive the finish.
        record.old = 0;
        record.pos = position != nullptr ? *position : zeroPoint();
        record.rot = rotation != nullptr ? *rotation : zeroRotation();
        record.scroll = 0;
        if (uSpeed != 0.0f || vSpeed != 0.0f) {
            record.scroll = 1;
            m_UvSpeed[0] = uSpeed;
            m_UvSpeed[1] = vSpeed;
            if (uSpeed == 0.0f)
                m_UvOffset[0] = 0.0f;
            if (vSpeed == 0.0f)
                m_UvOffset[1] = 0.0f;
        }
        return i;
    }
    return -1;
}

int CBgMgr::AddChangeTexBgModel(int bank, int index, int texture, int layer, KfVectorNNGL* position,
                                KfRotationNNGL* rotation, float uSpeed, float vSpeed)
{
    AddModelRecord(bank, index, BG_PASS_MAIN, position, rotation, uSpeed, vSpeed);
    showLayerPicture(bank, index, texture, layer);
    return 1;
}

int CBgMgr::SetVodozuviData(int bank, int entry1, int entry2)
{
    // Checked before the delete, so a failed request leaves the present package in use.
    if (!DataMgr_IsLoadDataBank(bank))
        return 0;
    delete m_Vizovezo;
    // The load runs with its own shader-flag table; the default is put back straight after it,
    // before the result is examined, so it is restored on failure too.
    HyNnSetShaderFlagTable(ShaderFlagTblList[BG_VODOZUVI_SHADER_FLAG_TABLE]);
    m_Vizovezo = AvpVizovezo_LoadFromBank(bank, entry1, entry2, 0);
    HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());
    if (m_Vizovezo == nullptr) {
        // Items missing or unreadable: the package stays empty.
        m_Vizovezo = new CAvpVizovezo();
        m_Vizovezo->startTrunks = 0;
    }
    return 1;
}

// Meshes are destroyed before the list is emptied, since the keys are the only record of them
// here. The shared scroll speeds and offsets are not reset.
int CBgMgr::SetBgClear()
{
    for (int32_t i = 0; i < AddBgList.Count(); i++)
        CBgColliMgr::DestroyBgCollisionMulti(AddBgList[i]);
    AddBgList.Clear();
    for (BgModelData& record : m_Model)
        record.use = 0;
    return 1;
}

// The kind decides what some rows become. An article row gives nothing for kind 0, a real article
// for kind 1 and a pair of plain models for kind 2. Effect rows need kind 1 or 2, and the kind-2
// collision rows need kind 2. A return of 1 means the arguments were in range, not that every row
// found a free place.
int CBgMgr::AddBgSet(int set, KfVectorNNGL* position, int kind, int value, unsigned)
{
    if (set < 0 || set >= BG_SET_NUM || kind < 0 || kind >= BG_SET_KIND_NUM)
        return 0;
    const KfVectorNNGL base = position != nullptr ? *position : zeroPoint();
    const BgSetTable& table = BgSetTableList[set];
    for (int32_t i = 0; i < table.num; i++)
        _addSetRow(table.rows[i], base, kind, value);
    return 1;
}

void CBgMgr::_addSetRow(const BgSetRow& row, const KfVectorNNGL& base, int kind, int value)
{
    // Row offsets are added to the base without turning them, so a set can be moved but not
    // rotated as a whole.
    KfVectorNNGL pos = KfVectorPoint(base.x + row.offset[0], base.y + row.offset[1], base.z + row.offset[2]);
    KfRotationNNGL rot;
    rot.Set(row.rot[0], row.rot[1], row.rot[2]);
    rot.reserved = row.rot[3];
    // The kind is folded into these two flags first, so an article row of kind 2 takes the model
    // branch and never reaches the article branch below.
    const bool pair = row.type == BG_ROW_MODEL_PAIR || (row.type == BG_ROW_ARTICLE && kind == 2);
    const bool collision = row.type == BG_ROW_COLLISION || (row.type == BG_ROW_KIND2_COLLISION && kind == 2);
    if (pair) {
        AddModelRecord(row.bank, row.index, BG_PASS_MAIN, &pos, &rot, 0.0f, 0.0f);
        // The second record makes the model appear in reflections too. A pair uses two of the 256
        // places, and if only one is free the reflection is left out.
        AddModelRecord(row.bank, row.index, BG_PASS_REFLECT, &pos, &rot, 0.0f, 0.0f);
    } else if (row.type == BG_ROW_MODEL) {
        AddModelRecord(row.bank, row.index, BG_PASS_MAIN, &pos, &rot, 0.0f, 0.0f);
    } else if (row.type == BG_ROW_SCROLL_MODEL) {
        AddModelRecord(row.bank, row.index, BG_PASS_MAIN, &pos, &rot, BG_SET_SCROLL_SPEED, BG_SET_SCROLL_SPEED);
        showLayerPicture(row.bank, row.index, 0, BG_SET_SCROLL_LAYER);
    } else if (collision) {
        // Only the turn about y is passed on, so a row's x and z rotation has no effect on its
        // collision mesh.
        const int key = CBgColliMgr::CreateBgCollisionMulti(row.bank, row.index, &pos, rot.y, nullptr);
        // 0 means no mesh was made; destroying key 0 later could hit another mesh.
        if (key != 0)
            AddBgList.Add(key);
    } else if (row.type == BG_ROW_ARTICLE && kind == 1) {
        if (pArticleMgr == nullptr)
            return;
        SArticleCreateParam param = {};
        param.id = value;
        param.type = row.articleType;
        param.param2 = row.articleParam;
        param.param3 = 0;
        writePlacement(param.pos, param.rot, pos, rot);
        param.scale[0] = param.scale[1] = param.scale[2] = 1.0f;
        param.param13 = row.bank;
        param.param14 = row.index;
        param.param15 = -1;
        param.param16 = -1;
        param.param17 = -1.0f;
        param.multiCount = 0;
        param.data = nullptr;
        pArticleMgr->CreateArticle(&param);
    } else if (row.type == BG_ROW_EFFECT && kind != 0) {
        SAcrPlayCreateParam param = {};
        param.id = value;
        param.kind = ACR_KIND_TRUNK;
        // The package comes from the boss manager's slot, not from m_Vizovezo, so set effects do
        // not depend on SetVodozuviData.
        param.package = s_links.bossVizovezo != nullptr ? s_links.bossVizovezo(row.package) : nullptr;
        param.trunkNo = row.trunk;
        param.layer = BG_LAYER_MAIN;
        param.loop = 0;
        writePlacement(param.pos, param.rot, pos, rot);
        param.halted = 0;
        AcrPlyMgr_CreateAcrPlay(&param);
    }
}

void CBgMgr::Main()
{
    if (paused())
        return;
    const float dt = FrameRateMgr_GetScale();
    // Offsets move by speed times the frame scale and wrap by at most one turn per frame: 0.9995
    // plus 0.001 becomes 0.0005, and -0.25 becomes 0.75. Exactly 1.0 is left as it is. The wrap
    // keeps the offset in 0 to 1 as long as one step is smaller than 1.
    if (m_UvSpeed[0] != 0.0f || m_UvSpeed[1] != 0.0f) {
        for (int axis = 0; axis < 2; axis++) {
            float& offset = m_UvOffset[axis];
            offset += m_UvSpeed[axis] * dt;
            if (offset < 0.0f)
                offset += 1.0f;
            if (offset > 1.0f)
                offset -= 1.0f;
        }
    }
    // Records marked old are not skipped here; they are only hidden from drawing. The offset is
    // set on the bank's object, so a record without scroll that shares the object moves as well.
    for (const BgModelData& record : m_Model) {
        if (record.use == 0 || record.scroll == 0)
            continue;
        if (HyObject3D* object = RecordObject(record))
            object->SetUvOffset(m_UvOffset[0], m_UvOffset[1]);
    }
    for (BgTrunkData& record : m_Trunk) {
        if (record.trunk == nullptr)
            continue;
        if (g_EnvMgr != nullptr)
            g_EnvMgr->SetEnv(BG_LAYER_MAIN);
        // The placement is copied in before every step, including the first, as
        // BgMgr_AddBgVodozuvi stores it only in the record.
        SpkMatrixCopy(&record.trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&record.matrix));
        record.trunk->ServerExec(dt);
        // An ended trunk is freed at once, which opens its record to a new start and keeps Post
        // and DrawProc from touching it.
        if (record.trunk->IsEnd()) {
            delete record.trunk;
            record.trunk = nullptr;
        }
    }
}

void CBgMgr::Post()
{
    if (paused())
        return;
    for (BgTrunkData& record : m_Trunk) {
        if (record.trunk != nullptr)
            record.trunk->ServerPostExec();
    }
}

void CBgMgr::Draw()
{
    DrawProc(BG_LAYER_MAIN, BG_PASS_MAIN);
    if (pReflectMgr == nullptr)
        return;
    // The mask is read only after IsReflect has succeeded, since the layer and mask are its
    // outputs. A plane whose mask lacks the background flag is passed over.
    for (int plane = 0; plane < BG_REFLECT_PLANES; plane++) {
        int layer = 0, mask = 0;
        if (pReflectMgr->IsReflect(plane, &layer, &mask, nullptr) && (mask & BG_REFLECT_FLAG) != 0)
            DrawProc(layer, BG_PASS_REFLECT);
    }
}

void CBgMgr::DrawProc(int layer, unsigned pass)
{
    HyEnv* env = nullptr;
    // A negative layer draws into whatever environment is current; any other valid layer is made
    // current by SetEnv.
    if (layer < 0)
        env = _hy_env_current;
    else if (layer < BG_LAYER_NUM && g_EnvMgr != nullptr)
        env = g_EnvMgr->SetEnv(layer);
    if (env == nullptr)
        return;

    // Group and bias are saved on entry because the attribute carries over to whatever is drawn
    // into this layer next.
    const int16_t entryGroup = env->GetCurrentAttribute()->m_sortPriority;
    setSortGroup(env, m_ModelSortGroup);
    const float savedBias = env->GetCurrentAttribute()->m_lodBias;
    setLodBias(env, m_TexLODBias);
    // The depth-write switches are left as the layer has them: with the
    // translucent store's switch at 0 (depth writing on there) this renderer
    // draws none of the layer's objects, this frame and, as the attribute
    // lasts, every frame after.

    for (const BgModelData& record : m_Model) {
        if (record.use == 0 || record.old != 0 || record.pass != int32_t(pass))
            continue;
        HyObject3D* object = RecordObject(record);
        if (object == nullptr)
            continue;
        KfMatrixNNGL m;
        placement(&m, record.pos, record.rot);
        env->SetCurrentMatrix(&m);
        // Shadow casting is switched on for each model and its bits, 17 to 20 of the control word,
        // are cleared after the draw, so they do not carry over to the trunks.
        ShadowMgr_SetShadowCast(env);
        if (pLightMgr != nullptr)
            pLightMgr->SetLightScene(BG_LIGHT_SCENE_MODEL);
        object->Draw();
        if (pShadowMgr != nullptr) {
            env->_stackAttribute();
            env->GetCurrentAttribute()->_setControl(BG_SHADOW_CAST_CLEAR_MASK, 0);
        }
    }

    // The bias is put back before the trunks, so m_TexLODBias affects models only.
    setLodBias(env, savedBias);
    setSortGroup(env, m_TrunkSortGroup);
    if (pass == BG_PASS_MAIN) {
        for (const BgTrunkData& record : m_Trunk) {
            if (record.trunk == nullptr)
                continue;
            // A trunk already holds its placement in its status matrix, set by Main; using the
            // record's matrix here as well would apply it twice.
            env->SetCurrentMatrix(reinterpret_cast<const KfMatrixNNGL*>(IZ_UNIT_MATRIX));
            if (pLightMgr != nullptr)
                pLightMgr->SetLightScene(BG_LIGHT_SCENE_TRUNK);
            HyVuzuraraDraw(record.trunk);
        }
    }
    setSortGroup(env, entryGroup);
}

// ---------------------------------------------------------------------------
// Plain functions

int BgMgr_AddBgModel(int bank, int index, KfVectorNNGL* position, KfRotationNNGL* rotation, float uSpeed,
                     float vSpeed)
{
    if (pBgMgr == nullptr)
        return 0;
    // AddModelRecord answers a place number, where 0 is a success, so it is turned into 1 or 0
    // here.
    return pBgMgr->AddModelRecord(bank, index, BG_PASS_MAIN, position, rotation, uSpeed, vSpeed) >= 0 ? 1 : 0;
}

// Keys need not be unique: several trunks may run under one key, and clearing that key deletes
// them all.
int BgMgr_AddBgVodozuvi(int key, int trunkNo, KfVectorNNGL* position, KfRotationNNGL* rotation)
{
    if (pBgMgr == nullptr || pBgMgr->m_Vizovezo == nullptr || !pBgMgr->m_Vizovezo->IsLoaded())
        return 0;
    CAvpVizovezo* package = pBgMgr->m_Vizovezo;
    for (CBgMgr::BgTrunkData& record : pBgMgr->m_Trunk) {
        if (record.trunk != nullptr)
            continue;
        CTrunk* trunk = new CTrunk(1.0f);
        if (!trunk->Start(package->GetDataInst(), unsigned(trunkNo), nullptr, package->GetMomServer(),
                          package->GetLightServer())) {
            // A trunk that never started never ends: keep the record free.
            delete trunk;
            return 0;
        }
        record.key = key;
        record.trunk = trunk;
        // Null position or rotation means the origin or no turn. The matrix stays fixed for the
        // life of the trunk.
        placement(&record.matrix, position != nullptr ? *position : zeroPoint(),
                  rotation != nullptr ? *rotation : zeroRotation());
        return 1;
    }
    return 0;
}

int BgMgr_ClearBgVodozuvi(int key)
{
    if (pBgMgr == nullptr)
        return 0;
    for (CBgMgr::BgTrunkData& record : pBgMgr->m_Trunk) {
        // As -1 matches every running trunk, one started under key -1 cannot be cleared by itself.
        // A key that matches nothing is not an error.
        if (record.trunk != nullptr && (key == -1 || record.key == key)) {
            delete record.trunk;
            record.trunk = nullptr;
        }
    }
    return 1;
}

// Marked records vanish from drawing at once but hold their places until the finish, so the old
// and new scenes together must fit in 256 records. Trunks and collision meshes are not part of the
// fade.
int BgMgr_StartCrossFade()
{
    if (pBgMgr == nullptr)
        return 0;
    for (CBgMgr::BgModelData& record : pBgMgr->m_Model) {
        if (record.use != 0)
            record.old = 1;
    }
    return 1;
}

// Frees only marked records, so models added since the start stay. Without a start before it, this
// changes nothing.
int BgMgr_FinishCrossFade()
{
    if (pBgMgr == nullptr)
        return 0;
    for (CBgMgr::BgModelData& record : pBgMgr->m_Model) {
        if (record.use != 0 && record.old != 0) {
            record.use = 0;
            record.old = 0;
        }
    }
    return 1;
}

BgMgrLinks& BgMgrLinksGet() { return s_links; }

const BgMgrLinks& BgMgrLinksReal() { return kRealLinks; }

void BgMgrLinks_Install(const BgMgrLinks* links) { s_links = links != nullptr ? *links : kRealLinks; }

// ---------------------------------------------------------------------------
// Links of the event script, the mode controller and the game manager

namespace {

KfVectorNNGL point(const float* p) { return KfVectorPoint(p[0], p[1], p[2]); }

}  // namespace

void evt_link::bgSetClear()
{
    if (pBgMgr != nullptr)
        pBgMgr->SetBgClear();
}

void evt_link::bgAddModel(int bank, int entry, const float* pos, const float* rot, float u, float v)
{
    KfVectorNNGL p = point(pos);
    KfRotationNNGL r;
    // The script gives these angles as floats, and each is converted to the integer units of
    // KfRotationNNGL; bgAddVodozuvi receives integers and passes them on unchanged.
    r.Set(EvtRadToTurn(rot[0]), EvtRadToTurn(rot[1]), EvtRadToTurn(rot[2]));
    r.reserved = 0;
    BgMgr_AddBgModel(bank, entry, &p, &r, u, v);
}

void evt_link::bgAddModelPass1(int bank, int entry, const float* pos)
{
    if (pBgMgr == nullptr)
        return;
    const KfVectorNNGL p = point(pos);
    pBgMgr->AddModelRecord(bank, entry, BG_PASS_REFLECT, &p, nullptr, 0.0f, 0.0f);
}

void evt_link::bgAddChangeTexModel(int bank, int entry, int texture, int layer, const float* pos, float u, float v)
{
    if (pBgMgr == nullptr)
        return;
    KfVectorNNGL p = point(pos);
    pBgMgr->AddChangeTexBgModel(bank, entry, texture, layer, &p, nullptr, u, v);
}

void evt_link::bgAddSet(int set, const float* offset)
{
    if (pBgMgr == nullptr)
        return;
    KfVectorNNGL p = point(offset);
    // Kind 2 is fixed here, so sets placed through this link show their article rows as plain
    // models and include the kind-2 collision rows. Effect players are created under id 0.
    pBgMgr->AddBgSet(set, &p, 2, 0, 0);
}

void evt_link::bgSetVodozuviData(int bank, int entry1, int entry2)
{
    if (pBgMgr != nullptr)
        pBgMgr->SetVodozuviData(bank, entry1, entry2);
}

void evt_link::bgAddVodozuvi(int key, int trunkNo, const float* pos, const int32_t* rot)
{
    KfVectorNNGL p = point(pos);
    KfRotationNNGL r;
    r.Set(rot[0], rot[1], rot[2]);
    r.reserved = 0;
    BgMgr_AddBgVodozuvi(key, trunkNo, &p, &r);
}

void evt_link::bgClearVodozuvi(int key) { BgMgr_ClearBgVodozuvi(key); }

void evt_link::bgDeleteVodozuviAll() { BgMgr_ClearBgVodozuvi(-1); }

void evt_link::bgSetSortKey(uint16_t group)
{
    // Takes effect at the next DrawProc, for all models at once; the trunks' group is separate.
    if (pBgMgr != nullptr)
        pBgMgr->m_ModelSortGroup = group;
}

void evt_link::bgStartCrossFade() { BgMgr_StartCrossFade(); }

void evt_link::bgFinishCrossFade() { BgMgr_FinishCrossFade(); }

void evtcmd2_link::bgSetLodBias(float bias)
{
    if (pBgMgr != nullptr)
        pBgMgr->m_TexLODBias = bias;
}

// The mode controller's reset when it frees every data bank.
void BgMgr_ResetDrawDefaults()
{
    if (pBgMgr == nullptr)
        return;
    // This is 0, not the -2 a new manager starts with, so models draw without an added bias until
    // bgSetLodBias sets one.
    pBgMgr->m_TexLODBias = 0.0f;
    pBgMgr->m_ModelSortGroup = BG_MODEL_SORT_GROUP;
    pBgMgr->m_TrunkSortGroup = BG_TRUNK_SORT_GROUP;
}

