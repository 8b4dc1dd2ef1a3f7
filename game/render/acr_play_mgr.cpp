/*
 * Plays effects by id from a fixed table of slots. A request becomes a creation record; the
 * manager looks for a free slot and builds a player, which loads a whole package from a bank or
 * starts one trunk out of a package held elsewhere, and takes its first step inside its
 * constructor. After that Pre places and steps the trunks, Post closes the step and restarts
 * looping ones, and Draw shows them on the chosen layer and on the reflection planes. Vanish
 * empties the slot before the task is killed, so the id functions stop finding the player at once.
 * Messages from running trunks come back through one callback that drives script variables,
 * subtitles, sounds and voices.
 */
#include "game/render/acr_play_mgr.h"

#include <cstring>
#include <new>

#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/pause_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "game/app/sound_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_vuzurara.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/kernel/hy_spk_env.h"
#include "utility/vuzurara/ack_trunk.h"

// Set by new_AcrPlayMgr and cleared by the manager's destructor; the free functions test it, so
// calls without a manager do nothing.
CAcrPlayMgr* pAcrPlayMgr = nullptr;

// _findRow stops at the first row with a matching value, so of several rows with the same value
// only the first is reached.
const SAcrSndRow AcrSndTable[ACR_SND_TABLE_NUM] = {
    {10082, 0},      {10087, 0},      {10088, 0},      {10089, 0},      {10090, 0},      {10091, 0},
    {10092, 0},      {10093, 0},      {10097, 0},      {10098, 0},      {10099, 0},      {10100, 0},
    {10101, 0},      {10102, 0},      {10103, 0},      {10104, 0},      {31001, 0},      {31002, 0},
    {31003, 0},      {31010, 0},      {31011, 0},      {31012, 0},      {31013, 0},      {31016, 0},
    {51001, 247609}, {51002, 247610}, {51006, 247614}, {51007, 247615}, {51010, 247618}, {51011, 247619},
};

const SAcrSndRow AcrVoiceTable[ACR_VOICE_TABLE_NUM] = {
    {60001, 0}, {60002, 0}, {60003, 0}, {60004, 0}, {60005, 0}, {60006, 0},
    {60007, 0}, {60008, 0}, {60009, 0}, {60010, 0}, {60011, 0}, {60012, 0},
};

namespace {

void _defaultSePlay(int id, float volume) { SoundMgr_SePlay(id, volume); }

void _defaultStreamStart(int port, int key)
{
    if (pSoundMgr != nullptr)
        pSoundMgr->StreamStart(port, key);
}

// Neither hook is ever null, since AcrPlyMgr_SetSoundHooks puts the default in its place; the
// message callback therefore calls them untested.
AcrSePlayFunc s_sePlay = _defaultSePlay;
AcrStreamStartFunc s_streamStart = _defaultStreamStart;

void _unitMatrix(HyEnv* env)
{
    // ChooseLayer can return null, and Post passes its result straight in.
    if (env == nullptr)
        return;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    env->SetCurrentMatrix(&unit);
    if (SpkEnv* spk = env->GetSpkEnv()) {
        SpMatrix kitUnit;
        SpkMatrixUnit(&kitUnit);
        spk->SetCurrentMatrix(&kitUnit);
    }
}

void _lightScene()
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(ACR_LIGHT_SCENE);
}

bool _packageRuns(const CAvpVizovezo* package)
{
    // True only says that the trunk array exists. Single entries can still be null, so each loop
    // over the trunks tests them.
    return package != nullptr && package->IsLoaded() && package->trunks != nullptr;
}

// A player is killed the same way by every path: slot first, so the id
// functions stop seeing it at once; the task goes at the clean-up.
template <class Pred>
int _killWhere(Pred pred)
{
    if (pAcrPlayMgr == nullptr)
        return 0;
    int killed = 0;
    // p refers to the slot itself, and Vanish sets that slot to null, so p must not be used after
    // the call.
    for (CAcrPlayBase*& p : pAcrPlayMgr->slots) {
        if (p != nullptr && pred(p)) {
            p->Vanish();
            killed = 1;
        }
    }
    // Tells whether some player was killed, not how many.
    return killed;
}

}  // namespace

void AcrPlyMgr_SetSoundHooks(AcrSePlayFunc sePlay, AcrStreamStartFunc streamStart)
{
    s_sePlay = sePlay != nullptr ? sePlay : _defaultSePlay;
    s_streamStart = streamStart != nullptr ? streamStart : _defaultStreamStart;
}

SAcrPlayCreateParam AcrPlayCreateParamFromWords(const int32_t* w)
{
    SAcrPlayCreateParam p;
    p.id = w[0];
    p.kind = w[1];
    p.bank = w[2];
    p.packageEntry = w[3];
    p.resourceEntry = w[4];
    // Going through uint32_t keeps the top bit from being sign-extended where pointers are wider:
    // the word 0x80000000 stays 0x80000000.
    p.package = reinterpret_cast<CAvpVizovezo*>(uintptr_t(uint32_t(w[5])));
    p.trunkNo = w[6];
    p.layer = w[7];
    p.loop = w[8];
    // Words 9 to 11 and 12 to 14 are copied bit for bit, without a conversion from integer.
    std::memcpy(p.pos, &w[9], sizeof p.pos);
    std::memcpy(p.rot, &w[12], sizeof p.rot);
    p.halted = w[15];
    return p;
}

// ---------------------------------------------------------------------------
// The player

CAcrPlayBase::CAcrPlayBase(MlTask* parent, const SAcrPlayCreateParam* record, CAcrPlayBase** slotAddress)
    : MlTask(parent),
      package(nullptr),
      trunk(nullptr),
      param(*record),
      loopCount(0),
      slot(slotAddress),
      crossFade(0)
{
    // The slot holds the player from the start, so that a player which ends
    // in its first Pre step below leaves the slot free again.
    if (slot != nullptr)
        *slot = this;
    // Working copies: SetPos, SetRot and SetScl change these and leave the record as it was, and
    // Pre reads them on its next step.
    position = KfVectorPoint(param.pos[0], param.pos[1], param.pos[2]);
    rotation.Set(param.rot[0], param.rot[1], param.rot[2]);
    scale = KfVectorPoint(1.0f, 1.0f, 1.0f);

    if (param.kind == ACR_KIND_PACKAGE) {
        // Models of the package get the standard shader profiles.
        HyNnSetShaderFlagTable(ShaderFlagTblList[SHADER_FLAG_TBL_STANDARD]);
        package = AvpVizovezo_LoadFromBank(param.bank, param.packageEntry, param.resourceEntry, 1);
        // Put back whether or not the load worked, so that models loaded later do not get the
        // package's table.
        HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());
        if (package != nullptr) {
            package->loopFlag = param.loop;
            // The callback goes into the package for the trunks that Post starts later, and into
            // the trunks that already exist.
            if (_packageRuns(package)) {
                package->messageCallback = AcrPlyMgr_MessageCallback;
                for (unsigned i = 0; i < package->trunkNum; i++)
                    if (package->trunks[i] != nullptr)
                        package->trunks[i]->SetMessageCallBack(AcrPlyMgr_MessageCallback);
            }
        }
    } else if (param.kind == ACR_KIND_TRUNK) {
        trunk = _startTrunk();
    }

    // Inside a constructor this runs CAcrPlayBase's own Pre, even for a derived class. It may end
    // the player at once, so the creator has to test IsKilled afterwards. When the game is paused
    // or the record is halted, nothing is stepped here.
    Pre();
    SetFlags(GetFlags() | ACR_PLAY_FLAG_READY);
}

CAcrPlayBase::~CAcrPlayBase()
{
    // The slot is cleared only while it still holds this player. After Vanish the pointer is null,
    // so a newer player in the same slot is left alone.
    if (slot != nullptr && *slot == this)
        *slot = nullptr;
    slot = nullptr;
    delete package;
    package = nullptr;
    delete trunk;
    trunk = nullptr;
}

AckTrunk* CAcrPlayBase::_startTrunk() const
{
    // The package is borrowed from the record. It must stay loaded while the trunk plays, and also
    // for each loop, because a restart comes through here again.
    CAvpVizovezo* source = param.package;
    if (source == nullptr || source->GetDataInst() == nullptr)
        return nullptr;
    AckTrunk* t = new CTrunk(1.0f);
    if (t == nullptr)
        return nullptr;
    // A failed start is reported as null, which Pre takes as the end of the player.
    if (!t->Start(source->GetDataInst(), unsigned(param.trunkNo), nullptr, source->GetMomServer(),
                  source->GetLightServer())) {
        delete t;
        return nullptr;
    }
    t->SetMessageCallBack(AcrPlyMgr_MessageCallback);
    return t;
}

// Besides returning the layer it makes it current, which is why Pre calls it and drops the result.
HyEnv* CAcrPlayBase::ChooseLayer()
{
    int layer = param.layer;
    // The cross-fade layer takes the place of the record's layer, which stays stored in param.
    if (crossFade)
        layer = ACR_LAYER_CROSS_FADE;
    if (layer >= 0 && layer < ACR_LAYER_NUM)
        return g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(layer) : nullptr;
    // A layer number out of range, such as -1, keeps whatever layer is current.
    return _hy_env_current;
}

void CAcrPlayBase::PlacementMatrix(KfMatrixNNGL* m) const
{
    KfUnitMatrix(m);
    KfTranslateMatrix(m, m, &position);
    KfRotateMatrixXYZ(m, m, rotation.x, rotation.y, rotation.z);
    // Scaling comes last in the chain, so it acts on the effect and not on its position: at (10,
    // 0, 0) without rotation and with scale 2, a point at (1, 0, 0) lands at x 12, not 22.
    nnScaleMatrix(m, m, scale.x, scale.y, scale.z);
}

void CAcrPlayBase::Pre()
{
    // A halted player keeps its slot and its state, and goes on from there when resumed.
    if (g_CPauseMgr.paused || IsHalted() || IsKilled())
        return;
    ChooseLayer();
    KfMatrixNNGL place;
    PlacementMatrix(&place);
    const float step = FrameRateMgr_GetScale();

    if (param.kind == ACR_KIND_PACKAGE) {
        // A package that did not load, or holds no trunk, can never play:
        // the player ends at once, looping or not.
        if (!_packageRuns(package) || package->trunkNum == 0) {
            // Vanish deletes the package, so nothing below may run after it.
            Vanish();
            return;
        }
        bool running = false;
        for (unsigned i = 0; i < package->trunkNum; i++) {
            AckTrunk* t = package->trunks[i];
            if (t == nullptr)
                continue;
            static_cast<NNS_MTX44&>(t->status.matrix) = place;
            t->SetCoordinateObject(nullptr);
            t->ServerExec(step);
        }
        // Counted in a second pass, once every trunk has stepped. One trunk still playing is
        // enough: with two of three ended the player goes on.
        for (unsigned i = 0; i < package->trunkNum; i++)
            if (package->trunks[i] != nullptr && !package->trunks[i]->IsEnd())
                running = true;
        // A looping player stays alive here, and Post starts its ended trunks again.
        if (!running && !param.loop)
            Vanish();
        return;
    }
    if (param.kind == ACR_KIND_TRUNK) {
        if (trunk == nullptr) {
            // The source package's trunk could not be started.
            Vanish();
            return;
        }
        static_cast<NNS_MTX44&>(trunk->status.matrix) = place;
        trunk->ServerExec(step);
        if (trunk->IsEnd() && !param.loop)
            Vanish();
    }
}

void CAcrPlayBase::Post()
{
    if (g_CPauseMgr.paused || IsHalted() || IsKilled())
        return;
    _unitMatrix(ChooseLayer());

    if (_packageRuns(package)) {
        for (unsigned i = 0; i < package->trunkNum; i++) {
            AckTrunk* t = package->trunks[i];
            if (t == nullptr)
                continue;
            // The end state is read before the post step, and the old trunk still gets that step
            // before it is replaced.
            const bool restart = t->IsEnd() && package->loopFlag;
            t->ServerPostExec();
            if (!restart)
                continue;
            delete t;
            package->trunks[i] = nullptr;
            // Each trunk restarts by itself under its own number i. The package's loop counter
            // goes up once per restarted trunk, so three trunks that each end once add 3.
            AckTrunk* fresh = new AckTrunk(1.0f);
            // If the start fails the entry stays null, and the loops skip it from then on.
            if (fresh != nullptr && !fresh->Start(package->GetDataInst(), i, nullptr, package->GetMomServer(),
                                                  package->GetLightServer())) {
                delete fresh;
                fresh = nullptr;
            }
            package->trunks[i] = fresh;
            package->loopCounter++;
            // The new trunk has no callback yet; setting it on all of them again covers the new
            // one.
            if (package->messageCallback != nullptr)
                for (unsigned k = 0; k < package->trunkNum; k++)
                    if (package->trunks[k] != nullptr)
                        package->trunks[k]->SetMessageCallBack(package->messageCallback);
        }
    }
    if (trunk != nullptr) {
        const bool restart = trunk->IsEnd() && param.loop;
        trunk->ServerPostExec();
        // The count goes up even when the restart fails; the null trunk then makes the next Pre
        // end the player.
        if (restart) {
            delete trunk;
            trunk = _startTrunk();
            loopCount++;
        }
    }
}

void CAcrPlayBase::_drawTrunks()
{
    // Works on whatever layer is current, so the caller must have selected the layer first.
    _unitMatrix(_hy_env_current);
    if (package != nullptr && package->trunks != nullptr)
        for (unsigned i = 0; i < package->trunkNum; i++)
            if (package->trunks[i] != nullptr) {
                // Selected anew for each trunk, so no draw depends on the light scene the one
                // before it left behind.
                _lightScene();
                HyVuzuraraDraw(package->trunks[i]);
            }
    if (trunk != nullptr) {
        _lightScene();
        HyVuzuraraDraw(trunk);
    }
}

void CAcrPlayBase::Draw()
{
    // A halted player is not drawn, while a game pause alone leaves it on screen.
    if (IsHalted() || IsKilled())
        return;
    _lightScene();
    if (ChooseLayer() != nullptr)
        _drawTrunks();

    // Tests the record's layer and not the one chosen above, so a main-layer player in a
    // cross-fade is still drawn for the reflections.
    if (param.layer != ACR_LAYER_MAIN || pReflectMgr == nullptr || g_EnvMgr == nullptr)
        return;
    for (int n = 0; n < ACR_REFLECT_PLANE_NUM; n++) {
        int layer = -1;
        int mask = 0;
        // A plane counts only if it reflects and its mask has the effects' bit.
        if (!pReflectMgr->IsReflect(n, &layer, &mask, nullptr) || !(mask & ACR_REFLECT_MASK))
            continue;
        // A plane that leaves the layer at -1 is drawn on the current layer; one whose layer
        // cannot be selected is skipped.
        if (layer >= 0 && g_EnvMgr->SetEnv(layer) == nullptr)
            continue;
        _drawTrunks();
    }
}

void CAcrPlayBase::Vanish()
{
    // The slot is emptied first and the pointer dropped, because the task object lives on until
    // the clean-up and the slot may hold another player by then.
    if (slot != nullptr && *slot == this)
        *slot = nullptr;
    slot = nullptr;
    if (package != nullptr) {
        package->Release();
        delete package;
        package = nullptr;
    }
    delete trunk;
    trunk = nullptr;
    Kill();
}

void CAcrPlayBase::Kill()
{
    // Frees the trunk only. The slot and the package stay until the destructor, so paths that must
    // free the id at once go through Vanish.
    delete trunk;
    trunk = nullptr;
    MlTask::Kill();
}

// ---------------------------------------------------------------------------
// The manager

CAcrPlayMgr::CAcrPlayMgr(MlTask* parent) : MlTask(parent)
{
    for (CAcrPlayBase*& p : slots)
        p = nullptr;
}

CAcrPlayMgr::~CAcrPlayMgr()
{
    // Vanish also makes each player forget its slot address. Without that, players destroyed later
    // would write into a table that is gone.
    for (CAcrPlayBase*& p : slots)
        if (p != nullptr)
            p->Vanish();
    // A newer manager may have been installed meanwhile; its pointer is left as it is.
    if (pAcrPlayMgr == this)
        pAcrPlayMgr = nullptr;
}

CAcrPlayBase* CAcrPlayMgr::Find(int id) const
{
    // Ids need not be unique. The first match in slot order is returned, so the setters and GetPos
    // reach one player, while killing and messages reach every player with the id.
    for (CAcrPlayBase* p : slots)
        if (p != nullptr && p->param.id == id)
            return p;
    return nullptr;
}

int CAcrPlayMgr::FreeSlot() const
{
    for (int i = 0; i < ACR_PLAY_SLOT_NUM; i++)
        if (slots[i] == nullptr)
            return i;
    return -1;
}

void CAcrPlayMgr::SetPos(int id, KfVectorNNGL v)
{
    if (CAcrPlayBase* p = Find(id))
        p->position = v;
}

void CAcrPlayMgr::SetScl(int id, KfVectorNNGL v)
{
    if (CAcrPlayBase* p = Find(id))
        p->scale = v;
}

void CAcrPlayMgr::SetRot(int id, KfRotationNNGL r)
{
    if (CAcrPlayBase* p = Find(id))
        p->rotation = r;
}

KfVectorNNGL CAcrPlayMgr::GetPos(int id)
{
    if (const CAcrPlayBase* p = Find(id))
        return p->position;
    // The same answer as for a player at the origin; AcrPlyMgr_IsAliveTheID tells the two apart.
    return KfVectorPoint(0.0f, 0.0f, 0.0f);
}

CAcrPlayMgr* new_AcrPlayMgr(MlTask* parent)
{
    pAcrPlayMgr = new CAcrPlayMgr(parent);
    return pAcrPlayMgr;
}

int AcrPlyMgr_CreateAcrPlay(SAcrPlayCreateParam* param)
{
    if (pAcrPlayMgr == nullptr || param == nullptr)
        return 0;
    const int n = pAcrPlayMgr->FreeSlot();
    // With all slots taken the request is dropped; no running player is pushed out.
    if (n < 0)
        return 0;
    CAcrPlayBase** slot = &pAcrPlayMgr->slots[n];
    CAcrPlayBase* player = new (std::nothrow) CAcrPlayBase(pAcrPlayMgr, param, slot);
    if (player == nullptr) {
        *slot = nullptr;
        return 0;
    }
    // A player that ended in its first step has already left its slot.
    if (!player->IsKilled())
        *slot = player;
    // Means that a player was created, not that it is still alive: it may have ended in its first
    // step.
    return 1;
}

namespace {

void _play(int bank, int packageEntry, int resourceEntry, int id, const KfVectorNNGL* position, int layer,
           float dz)
{
    if (pAcrPlayMgr == nullptr)
        return;
    // Zeroed, so the effect plays once, is not halted and has no source package.
    SAcrPlayCreateParam p{};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = bank;
    p.packageEntry = packageEntry;
    p.resourceEntry = resourceEntry;
    p.layer = layer;
    // Without a position the effect plays at the origin, and dz is not applied either.
    if (position != nullptr) {
        p.pos[0] = position->x;
        p.pos[1] = position->y;
        p.pos[2] = position->z + dz;
    }
    p.rot[1] = ACR_PLAY_ROT_Y;
    AcrPlyMgr_CreateAcrPlay(&p);
    HyNnBuildStandardShader();
}

}  // namespace

void AcrPlyMgr_Play(int bank, int packageEntry, int resourceEntry, int id, KfVectorNNGL* position, int)
{
    _play(bank, packageEntry, resourceEntry, id, position, ACR_LAYER_MAIN, 0.0f);
}

void AcrPlyMgr_PlayPre(int, int packageEntry, int resourceEntry, int id, KfVectorNNGL* position, int)
{
    // The caller's bank argument is ignored in favour of a fixed bank, and a given position is
    // shifted along z.
    _play(ACR_BANK_PLAY_PRE, packageEntry, resourceEntry, id, position, ACR_LAYER_PLAY_PRE,
          ACR_PLAY_PRE_Z_OFFSET);
}

int AcrPlyMgr_KillAcrPlayAll()
{
    return _killWhere([](const CAcrPlayBase*) { return true; });
}

int AcrPlyMgr_KillAcrPlayFromID(int id)
{
    return _killWhere([id](const CAcrPlayBase* p) { return p->param.id == id; });
}

int AcrPlyMgr_IsAliveTheID(int id) { return pAcrPlayMgr != nullptr && pAcrPlayMgr->Find(id) != nullptr ? 1 : 0; }

// Without a manager this returns 0, as AcrPlyMgr_IsAliveTheID does, so neither is simply the
// opposite of the other.
int AcrPlyMgr_IsEndTheID(int id) { return pAcrPlayMgr != nullptr && pAcrPlayMgr->Find(id) == nullptr ? 1 : 0; }

int AcrPlyMgr_LoopNumTheID(int id)
{
    const CAcrPlayBase* p = pAcrPlayMgr != nullptr ? pAcrPlayMgr->Find(id) : nullptr;
    if (p == nullptr)
        return 0;
    // The package counter counts single trunks: three trunks that have each restarted twice give
    // 6. A single-trunk player counts whole loops.
    if (p->package != nullptr)
        return p->package->loopCounter;
    if (p->trunk != nullptr)
        return p->loopCount;
    return 0;
}

int AcrPlyMgr_SendMessage(int id, int message, int)
{
    // Other messages are ignored. The result is 0 on every path, so it does not tell whether a
    // player was found.
    if (pAcrPlayMgr == nullptr || (message != ACR_MESSAGE_HALT && message != ACR_MESSAGE_RESUME))
        return 0;
    for (CAcrPlayBase* p : pAcrPlayMgr->slots)
        if (p != nullptr && p->param.id == id)
            p->param.halted = message == ACR_MESSAGE_HALT ? 1 : 0;
    return 0;
}

void AcrPlyMgr_StartCrossFade()
{
    if (pAcrPlayMgr == nullptr)
        return;
    // Marks only the players that exist now. Those created afterwards start unmarked and so
    // survive AcrPlyMgr_FinishCrossFade.
    for (CAcrPlayBase* p : pAcrPlayMgr->slots)
        if (p != nullptr)
            p->crossFade = 1;
}

void AcrPlyMgr_FinishCrossFade()
{
    _killWhere([](const CAcrPlayBase* p) { return p->crossFade != 0; });
}

// ---------------------------------------------------------------------------
// Timeline messages

namespace {

void _subtitle(int value)
{
    if (value / 1000000 != ACR_SUBTITLE_MILLIONS || pSubTitleMgr == nullptr)
        return;
    // Takes the first free entry; when the queue is full the subtitle is dropped.
    for (int i = 0; i < SUBTITLE_QUEUE_NUM; i++) {
        CSubTitleMgr::TEXT_BUF& e = pSubTitleMgr->textBuf[i];
        if (e.use != 0)
            continue;
        e.use = 1;
        e.window = 0;
        e.line = (value % 1000000) / 1000;
        e.time = float(value % 1000);
        e.delay = 0.0f;
        e.voice = -1;
        e.font = pSubTitleMgr->window[0];
        // Entry 0 is handed to SetText at once; an entry further back is only filled in here.
        if (i == 0)
            pSubTitleMgr->SetText(&e);
        return;
    }
}

const SAcrSndRow* _findRow(const SAcrSndRow* table, int count, int value)
{
    for (int i = 0; i < count; i++)
        if (table[i].value == value)
            return &table[i];
    // The callers take null as nothing to play, so a value without a row is passed over silently.
    return nullptr;
}

}  // namespace

void AcrPlyMgr_MessageCallback(unsigned, float, int kind, int value)
{
    switch (kind) {
    case ACR_MSG_EFFECT_WAIT:
        // Only the script's own variables can be released; a value outside
        // them is ignored rather than written past the table.
        if (pEvtMgr != nullptr && value >= 0 && value < EVT_VAR_NUM) {
            // The script context that is running gets the release; with none running it goes to
            // the main one.
            SEvtContext* ctx = pEvtMgr->run != nullptr ? pEvtMgr->run : &pEvtMgr->main;
            ctx->vars[value] = 0;
        }
        break;
    case ACR_MSG_SUBTITLE:
        _subtitle(value);
        break;
    case ACR_MSG_SOUND:
        if (const SAcrSndRow* row = _findRow(AcrSndTable, ACR_SND_TABLE_NUM, value))
            s_sePlay(row->soundId, 1.0f);
        break;
    case ACR_MSG_VOICE:
        if (const SAcrSndRow* row = _findRow(AcrVoiceTable, ACR_VOICE_TABLE_NUM, value))
            s_streamStart(ACR_VOICE_PORT, row->soundId);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Wiring

int evt_link::acrCreate(const int32_t* record)
{
    if (record == nullptr)
        return 0;
    // The record is read as 16 words, so the caller must supply all of them.
    SAcrPlayCreateParam p = AcrPlayCreateParamFromWords(record);
    return AcrPlyMgr_CreateAcrPlay(&p);
}

// The value is passed on but AcrPlyMgr_SendMessage does not use it.
void evt_link::acrSendMessage(int id, int message, int value) { AcrPlyMgr_SendMessage(id, message, value); }

void gamemgr_link::killEffectPlayers() { AcrPlyMgr_KillAcrPlayAll(); }

void gamemgr_link::killEffectPlayer(int id) { AcrPlyMgr_KillAcrPlayFromID(id); }

