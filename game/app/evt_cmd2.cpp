// Event-script commands 76 to 138.
#include "game/app/evt_cmd2.h"

#include <GL/gl.h>

#include "game/app/app_server.h"
#include "game/app/check_point.h"
#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/colli_file.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/screens/advertise.h"
#include "game/screens/stage_rank.h"
#include "game/stage/article_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Light/nnlight.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// The second half's own calls; the other managers add theirs at start-up.
void _realSeStart(int slot, int id, float volume)
{
    // Without a sound manager the request is dropped rather than queued, so a start made too early
    // is lost. The stream start below behaves the same way.
    if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}

void _realStreamStart(int channel, int id)
{
    if (pSoundMgr)
        pSoundMgr->StreamStart(channel, id);
}

// The real calls: the telop and sound managers' and those of the enemy,
// stage-object, background and screen-effect managers and the screens.
constexpr EvtCmd2Links kOwnLinks2 = {
    .enemyCreateZako = evtcmd2_link::enemyCreateZako,
    .enemyKillZakoFromID = EnemyMgr_KillZakoFromID,
    .enemyKillZakoBackAll = EnemyMgr_KillZakoBackAll,
    .enemyKillZakoBackFromID = EnemyMgr_KillZakoBackFromID,
    .enemyChangeStateAll = EnemyMgr_ChangeStateAll,
    .enemyChangeModeAll = evtcmd2_link::enemyChangeModeAll,
    .enemyEvtMessage = evtcmd2_link::enemyEvtMessage,
    .enemyCreateBoss = EnemyMgr_CreateBoss,
    .enemySetTaigunSE = evtcmd2_link::enemySetTaigunSE,
    .enemySetVizovezo = evtcmd2_link::enemySetVizovezo,
    .enemyDeleteVizovezo = evtcmd2_link::enemyDeleteVizovezo,
    .enemyEffectPackage = evtcmd2_link::enemyEffectPackage,
    .enemySetLodBias = evtcmd2_link::enemySetLodBias,
    .articleCreate = evtcmd2_link::articleCreate,
    .articleKillFromID = ArticleMgr_KillArticleFromID,
    .articleMessageFromID = ArticleMgr_MessageArticleFromID,
    .articleSetParamFromID = evtcmd2_link::articleSetParamFromID,
    .articleMessageRandom = evtcmd2_link::articleMessageRandom,
    .articleSetVodozuviData = evtcmd2_link::articleSetVodozuviData,
    .bgSetLodBias = evtcmd2_link::bgSetLodBias,
    .glareOn = evtcmd2_link::glareOn,
    .glareGetParam = evtcmd2_link::glareGetParam,
    .glareSetParam = evtcmd2_link::glareSetParam,
    .glareSmoothChange = evtcmd2_link::glareSmoothChange,
    .glareSwitchOff = evtcmd2_link::glareSwitchOff,
    .monoStart = evtcmd2_link::monoStart,
    .monoFade = evtcmd2_link::monoFade,
    .monoOff = evtcmd2_link::monoOff,
    .telopCreate = TelopMgr_CreateTelop,
    .resultSetPlayerRank = Result_SetPlayerRank,
    .advertiseShowSerialID = Advertise_ShowSerialID,
    .sePlay = SoundMgr_SePlay,
    .seStart = _realSeStart,
    .seStop = SoundMgr_SeStop,
    .streamStart = _realStreamStart,
    .streamStop = SoundMgr_StreamStop,
};

// Starts as a full copy of the real set. constinit makes it a constant initialisation, so the
// table is filled before any start-up constructor could run a command or install links.
constinit EvtCmd2Links s_links2 = kOwnLinks2;

// Calls an optional link entry and drops its result. The arguments are evaluated before the null
// test, so reading them must have no side effect that depends on the entry being present.
template <typename F, typename... A>
void call(F f, A... a)
{
    if (f)
        f(a...);
}

// Unlike call(), a null entry here picks the real sound function, so a link set that wants silence
// has to supply an empty function. The two helpers below follow the same rule.
void sePlay(int id, float volume)
{
    (s_links2.sePlay ? s_links2.sePlay : kOwnLinks2.sePlay)(id, volume);
}

void seStart(int slot, int id, float volume)
{
    (s_links2.seStart ? s_links2.seStart : kOwnLinks2.seStart)(slot, id, volume);
}

void seStop(int slot)
{
    (s_links2.seStop ? s_links2.seStop : kOwnLinks2.seStop)(slot);
}

// Movie slots the pause request exists for.
bool movieSlot(int slot) { return slot >= 0 && slot < SFD_SLOT_NUM; }

// ARTICLECREATE's argument i, or fallback when the command has fewer.
float argFOr(const int32_t* cmd, int i, float fallback) { return EvtArgFOr(cmd, i, fallback); }

}  // namespace

// Gives write access to the live table. The handlers look their entry up on each run, so a change
// made through this reference applies from the next command on.
EvtCmd2Links& EvtCmd2LinksGet() { return s_links2; }

const EvtCmd2Links& EvtCmd2LinksReal() { return kOwnLinks2; }

// Copies the whole set, so the caller's structure need not outlive the call. Entries left null are
// copied as null and not filled in from the real set.
void EvtCmd2Links_Install(const EvtCmd2Links* links) { s_links2 = links ? *links : kOwnLinks2; }

// ---------------------------------------------------------------------------
// Enemies and boss

int EvtCmd_ENEMYCREATE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // Condition 297: only while both players play.
    if (EvtArgIOr(cmd, 0, 0) == EVT_ENEMY_CREATE_IF_BOTH && (!pPlayerMgr || pPlayerMgr->GetNowPlayer(0) != 2))
        return EVT_NEXT;
    // The test comes before the record is built because a null entry turns the whole command into
    // a plain step forward.
    if (!s_links2.enemyCreateZako)
        return EVT_NEXT;
    // Zeroed first. Argument 0 is the condition and is not stored, so the record's own values
    // begin at argument 1.
    SEnemyZakoCreateParam p = {};
    p.base.id = EvtArgIOr(cmd, 1, 0);
    p.base.type = EvtArgIOr(cmd, 2, 0);
    // The script order and the record order differ here: argument 4 goes to param and argument 3
    // to word3. Swapping them to look sequential would change what existing scripts create.
    p.base.param = EvtArgIOr(cmd, 4, 0);
    p.base.word3 = EvtArgIOr(cmd, 3, 0);
    // Arguments 5 to 7 are the position and 8 to 10 the rotation. Scripts give angles in radians
    // while the record holds 16-bit turn units, so an angle of pi becomes about 32768, half of
    // 65536.
    for (int i = 0; i < 3; i++) {
        p.base.pos[i] = argFOr(cmd, 5 + i, 0.0f);
        p.base.rot[i] = EvtRadToTurn(argFOr(cmd, 8 + i, 0.0f));
    }
    // The script holds integers, but these words carry float bit patterns: an argument of 1
    // becomes 1.0f and is stored as 0x3F800000. Storing the plain integer would be read back as a
    // tiny float.
    for (int i = 0; i < 4; i++)
        p.base.extra[i] = EvtFloatBits(float(EvtArgIOr(cmd, 11 + i, 0)));
    for (int i = 0; i < 3; i++)
        p.tail[i] = EvtArgIOr(cmd, 15 + i, 0);
    // The record lives on this stack frame, so the pointer is valid only for the duration of the
    // call.
    s_links2.enemyCreateZako(&p);
    return EVT_NEXT;
}

// An id of -1, which is also what a missing argument gives, means every small enemy. That case
// goes through the link set of the first command half (EvtLinksGet), while the kill by id uses
// this half's set, so a test that watches both has to install both.
int EvtCmd_ENEMYDESTROY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int id = EvtArgIOr(cmd, 0, -1);
    if (id == -1)
        call(EvtLinksGet().enemyKillZakoAll);
    else
        call(s_links2.enemyKillZakoFromID, id);
    return EVT_NEXT;
}

// Uses the same -1 convention as ENEMYDESTROY, but both branches go through this half's link set.
int EvtCmd_ENEMYDESTROYBACK(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int id = EvtArgIOr(cmd, 0, -1);
    if (id == -1)
        call(s_links2.enemyKillZakoBackAll);
    else
        call(s_links2.enemyKillZakoBackFromID, id);
    return EVT_NEXT;
}

// Argument 0 is the enemy id and argument 1 the new state. A missing id becomes 0 here, not the -1
// that the destroy commands use.
int EvtCmd_ENEMYMESSAGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.enemyChangeStateAll, EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0));
    return EVT_NEXT;
}

int EvtCmd_ENEMYMODECHANGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.enemyChangeModeAll, EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0));
    return EVT_NEXT;
}

// A missing id becomes -1 and so addresses every enemy, unlike the two commands above, where it
// becomes 0.
int EvtCmd_ENEMYEVTMESSAGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.enemyEvtMessage, EvtArgIOr(cmd, 0, -1), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0));
    return EVT_NEXT;
}

// Has no condition argument, so the id is argument 0 and every index is lower than in ENEMYCREATE.
// word3 and the extra words are not read from the script and keep the zeros of the initialiser.
int EvtCmd_BOSSCREATE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (!s_links2.enemyCreateBoss)
        return EVT_NEXT;
    SEnemyCreateParam p = {};
    p.id = EvtArgIOr(cmd, 0, 0);
    p.type = EvtArgIOr(cmd, 1, 0);
    p.param = EvtArgIOr(cmd, 2, 0);
    for (int i = 0; i < 3; i++) {
        p.pos[i] = argFOr(cmd, 3 + i, 0.0f);
        p.rot[i] = EvtRadToTurn(argFOr(cmd, 6 + i, 0.0f));
    }
    s_links2.enemyCreateBoss(&p);
    return EVT_NEXT;
}

int EvtCmd_BOSSDESTROY(CEvtMgr*, SEvtContext*, const int32_t*)
{
    call(EvtLinksGet().bossVanish);
    return EVT_NEXT;
}

// The level is written in the script as an integer and converted by value, so 1 arrives as 1.0f.
// Reading it with the float accessor would misread the same word.
int EvtCmd_SETTAIGUNSE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.enemySetTaigunSE, EvtArgIOr(cmd, 0, 0), float(EvtArgIOr(cmd, 1, 0)));
    return EVT_NEXT;
}

// The order matters: environment, scissor and light are set before the trunk starts and draws, and
// the scissor is put back after the trunk is gone. Only the scissor box is saved; environment 5
// and light 0 stay as set here, so later drawing that needs others must set them itself.
int EvtEnemyEffectWarmUp(AckDataInst* data, AckMomServer* mom, AckLightServer* light)
{
    // Leaves before any graphics state is touched, so a call without data has no effect on the
    // renderer.
    if (!data)
        return 0;
    AckTrunk* trunk = new AckTrunk(1.0f);
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(5);
    GLint savedBox[4] = {0, 0, 0, 0};
    glEnable(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, savedBox);
    // The draw goes through the pipeline as usual, but only the single pixel at the lower left of
    // the window can be written, which keeps the effect off the screen.
    glScissor(0, 0, 1, 1);

    NNS_LIGHT_PARALLEL parallel = {};
    const NNS_RGBA white = {1.0f, 1.0f, 1.0f, 1.0f};
    const NNS_VEC3 direction = {0.0f, 0.0f, -1.0f};
    nnSetUpParallelLight(&parallel, &white, 1.0f, &direction);
    nnSetLight(0, &parallel, NNE_LIGHTTYPE_PARALLEL);
    nnSetLightSwitch(0, 1);
    nnPutLightSettings();

    const int started = trunk->Start(data, 0, nullptr, mom, light) ? 1 : 0;
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this is the identity in
    // either row or column order.
    NNS_MTX44 identity = {};
    for (int i = 0; i < 4; i++)
        identity.m[i * 5] = 1.0f;
    if (started)
        HyVuzuraraDrawDirectTrunkInitial(trunk, &identity);
    // Freed whether or not it started, and only after the draw, which still uses it.
    delete trunk;

    glScissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
    glDisable(GL_SCISSOR_TEST);
    return started;
}

// Installs the effect package first and asks for its data afterwards, so the warm-up sees the
// package just set. Only EVT_WARM_UP_PACKAGE (30) is warmed up; other packages are just installed.
// The lookup must both report success and give data before anything is drawn.
int EvtCmd_SETENEMYVODOZUVI(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int package = EvtArgIOr(cmd, 0, -1);
    call(s_links2.enemySetVizovezo, package, EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0), EvtArgIOr(cmd, 3, 0));
    if (package == EVT_WARM_UP_PACKAGE && s_links2.enemyEffectPackage) {
        AckDataInst* data = nullptr;
        AckMomServer* mom = nullptr;
        AckLightServer* light = nullptr;
        if (s_links2.enemyEffectPackage(package, &data, &mom, &light) && data)
            EvtEnemyEffectWarmUp(data, mom, light);
    }
    return EVT_NEXT;
}

int EvtCmd_DESTROYENEMYVODOZUVI(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.enemyDeleteVizovezo, EvtArgIOr(cmd, 0, -1));
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Stage objects

int EvtCmd_ARTICLECREATE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (!s_links2.articleCreate)
        return EVT_NEXT;
    // The last three arguments are taken together or not at all: a command with 17 arguments has
    // numbers 15 and 16 present, yet all three fields still become -1. Past this test they can be
    // read without a fallback.
    const bool full = EvtArgc(cmd) >= EVT_ARTICLE_FULL_ARGS;
    SArticleCreateParam p = {};
    p.id = EvtArgIOr(cmd, 0, 0);
    p.type = EvtArgIOr(cmd, 1, 0);
    p.param2 = EvtArgIOr(cmd, 2, 0);
    p.param3 = EvtArgIOr(cmd, 3, 0);
    // Position, rotation and scale take arguments 4 to 6, 7 to 9 and 10 to 12. A missing scale
    // becomes 1 and not 0, so a short command still creates an object of normal size.
    for (int i = 0; i < 3; i++) {
        p.pos[i] = argFOr(cmd, 4 + i, 0.0f);
        p.rot[i] = EvtRadToTurn(argFOr(cmd, 7 + i, 0.0f));
        p.scale[i] = argFOr(cmd, 10 + i, 1.0f);
    }
    p.param13 = EvtArgIOr(cmd, 13, 0);
    p.param14 = EvtArgIOr(cmd, 14, 0);
    p.param15 = full ? EvtArgI(cmd, 15) : -1;
    p.param16 = full ? EvtArgI(cmd, 16) : -1;
    p.param17 = full ? float(EvtArgI(cmd, 17)) : -1.0f;
    p.multiCount = 0;
    // Arguments begin two words into the command, so this points at argument 0 inside the script
    // itself. Nothing is copied here, so the script data must stay loaded for as long as the
    // receiver reads through the pointer.
    p.data = cmd + 2;
    s_links2.articleCreate(&p);
    return EVT_NEXT;
}

// As with enemies, -1 or a missing id removes every stage object, through the first half's link
// set; a specific id uses this half's.
int EvtCmd_ARTICLEDESTROY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int id = EvtArgIOr(cmd, 0, -1);
    if (id == -1)
        call(EvtLinksGet().articleKillAll);
    else
        call(s_links2.articleKillFromID, id);
    return EVT_NEXT;
}

int EvtCmd_ARTICLEMESSAGE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.articleMessageFromID, EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0));
    return EVT_NEXT;
}

int EvtCmd_ARTICLESETPARAM(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The values from a2 on are read in place by the stage object.
    call(s_links2.articleSetParamFromID, EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0),
         static_cast<const void*>(cmd + 4));
    return EVT_NEXT;
}

int EvtCmd_ARTICLEMESSAGERANDOM(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.articleMessageRandom, EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0),
         EvtArgIOr(cmd, 3, 0));
    return EVT_NEXT;
}

int EvtCmd_ARTICLESETITEMVODOZUVI(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    call(s_links2.articleSetVodozuviData, EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0));
    return EVT_NEXT;
}

// Opens a list that spans several commands and is kept in the context. For the sequence 91, 93,
// 93, 93, 92 the list pointer is the first 93 and the count ends at 3. The items must follow
// directly, because the pointer is simply the next command. Opening another list in the same
// context overwrites this one.
int EvtCmd_ARTICLECREATEMULTI(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    for (int i = 0; i < 4; i++)
        ctx->multiArticle[i] = EvtArgIOr(cmd, i, 0);
    ctx->multiCount = 0;
    ctx->multiList = EvtNextCommand(cmd);
    return EVT_NEXT;
}

// Only counts. The item's arguments stay in the script and are reached through the list pointer
// saved by ARTICLECREATEMULTI.
int EvtCmd_ARTICLECREATEMULTIITEM(CEvtMgr*, SEvtContext* ctx, const int32_t*)
{
    ctx->multiCount++;
    return EVT_NEXT;
}

// Closes the list with a single create call for all items. The four saved values become id, type,
// param13 and param14; position and rotation stay zero and the scale is 1. param17 is 0 here,
// whereas a short ARTICLECREATE gives -1.
int EvtCmd_ARTICLECREATEMULTIEND(CEvtMgr*, SEvtContext* ctx, const int32_t*)
{
    if (!s_links2.articleCreate)
        return EVT_NEXT;
    SArticleCreateParam p = {};
    p.id = ctx->multiArticle[0];
    p.type = ctx->multiArticle[1];
    for (int i = 0; i < 3; i++)
        p.scale[i] = 1.0f;
    p.param13 = ctx->multiArticle[2];
    p.param14 = ctx->multiArticle[3];
    p.param15 = -1;
    p.param16 = -1;
    p.param17 = 0.0f;
    p.multiCount = ctx->multiCount;
    p.data = ctx->multiList;
    s_links2.articleCreate(&p);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Telops

int EvtCmd_TELOPCREATE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // Without a config manager the class is -1, which matches neither wide layout, so argument 6
    // supplies the animation bank.
    const int aspect = pConfigMgr ? pConfigMgr->aspectClass : -1;
    STelopCreateParam p;
    p.id = EvtArgIOr(cmd, 0, 0);
    p.bank = EvtArgIOr(cmd, 1, 0);
    p.cropsEntry = EvtArgIOr(cmd, 2, 0);
    p.sceneEntry = EvtArgIOr(cmd, 3, 0);
    p.textureEntry = EvtArgIOr(cmd, 4, 0);
    // The wide layouts (aspect classes 2 and 4) take their own animation bank.
    p.animBank = (aspect == 2 || aspect == 4) ? EvtArgIOr(cmd, 5, 0) : EvtArgIOr(cmd, 6, 0);
    (s_links2.telopCreate ? s_links2.telopCreate : TelopMgr_CreateTelop)(&p);
    return EVT_NEXT;
}

// Calls the telop manager directly: only creation can be redirected through the links, so a test
// set does not see removals.
int EvtCmd_TELOPDESTROY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int id = EvtArgIOr(cmd, 0, -1);
    if (id == -1)
        TelopMgr_KillTelopAll();
    else
        TelopMgr_KillTelopFromID(id);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Sound

int EvtCmd_SOUNDREQUEST(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    // One-shot sounds are dropped while the script is being skipped. The music and loop commands
    // below do not test skipMode, so what they start still plays after a skip.
    if (!mgr->skipMode)
        sePlay(EvtArgIOr(cmd, 0, 0), 1.0f);
    return EVT_NEXT;
}

int EvtCmd_BGMREQUEST(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The script gives the stream id first and the channel second; the link takes them the other
    // way round.
    const int channel = EvtArgIOr(cmd, 1, 0), id = EvtArgIOr(cmd, 0, 0);
    (s_links2.streamStart ? s_links2.streamStart : kOwnLinks2.streamStart)(channel, id);
    return EVT_NEXT;
}

int EvtCmd_BGMSTOP(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int channel = EvtArgIOr(cmd, 0, 0);
    (s_links2.streamStop ? s_links2.streamStop : kOwnLinks2.streamStop)(channel);
    return EVT_NEXT;
}

// Takes the first free entry of the context (slot below 0), reserves a sound slot for it and
// remembers the id so LOOPSOUNDSTOP can find it. With no free entry, nothing starts. A sound that
// is already looping is not detected: asking twice takes two entries.
int EvtCmd_LOOPSOUNDREQUEST(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    if (!pSoundMgr)
        return EVT_NEXT;
    for (SEvtLoopSound& s : ctx->loopSounds) {
        if (s.slot >= 0)
            continue;
        // With every slot in use the reservation gives -1: the entry stays
        // free and the start in slot -1 finds no slot either.
        s.slot = pSoundMgr->ReserveSeSlot();
        s.soundId = EvtArgIOr(cmd, 0, 0);
        seStart(s.slot, s.soundId, 1.0f);
        break;
    }
    return EVT_NEXT;
}

// Ends only the first entry with this id, so a loop requested twice needs two stops. An id that is
// not looping changes nothing.
int EvtCmd_LOOPSOUNDSTOP(CEvtMgr*, SEvtContext* ctx, const int32_t* cmd)
{
    const int id = EvtArgIOr(cmd, 0, 0);
    for (SEvtLoopSound& s : ctx->loopSounds) {
        if (s.slot < 0 || s.soundId != id)
            continue;
        // The sound is stopped before its slot is released, so the slot cannot be handed out while
        // the loop still plays in it. Setting the entry to -1 afterwards makes it free for the
        // next request.
        seStop(s.slot);
        if (pSoundMgr)
            pSoundMgr->ReleaseSeSlot(s.slot);
        s.slot = -1;
        break;
    }
    return EVT_NEXT;
}

int EvtCmd_RESERVED101(CEvtMgr*, SEvtContext*, const int32_t*) { return EVT_NEXT; }
int EvtCmd_RESERVED112(CEvtMgr*, SEvtContext*, const int32_t*) { return EVT_NEXT; }
int EvtCmd_RESERVED114(CEvtMgr*, SEvtContext*, const int32_t*) { return EVT_NEXT; }

// ---------------------------------------------------------------------------
// Camera frame and fades

int EvtCmd_WAITCAMFRAME(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    if (!pCamCtrlMgr)
        return EVT_NEXT;
    float target = float(EvtArgIOr(cmd, 0, 0));
    // -1 stands for the end of the current camera motion. With no motion the target is 0, so the
    // script does not wait for an end that cannot come.
    if (EvtArgIOr(cmd, 0, 0) == -1) {
        const CCamCtrlMgr::CamCtrlWork* w = pCamCtrlMgr->currentWork;
        target = w && w->motion ? w->motion->GetMaxMotionFrame() : 0.0f;
    }
    // When skipping, the motion is moved straight to the target frame instead of being waited for,
    // so the following commands find the camera where the wait would have left it.
    if (mgr->skipMode) {
        pCamCtrlMgr->SetCamMotionFrame(target, 0, 10.0f);
        return EVT_NEXT;
    }
    // Compared with >= because the motion may step over the exact frame; an equality test could
    // then hold the script forever.
    return CamCtrlMgr_GetCamMotionFrame() >= target ? EVT_NEXT : EVT_WAIT;
}

// This and the three fades below only start the fade and let the script go on at once. A script
// that needs the fade finished must wait for it with a separate command.
int EvtCmd_WHITEOUT(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    mgr->StartFade(EVT_FADE_WHITE_OUT, EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

int EvtCmd_WHITEIN(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    mgr->StartFade(EVT_FADE_WHITE_IN, EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

int EvtCmd_BLACKOUT(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    mgr->StartFade(EVT_FADE_BLACK_OUT, EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

int EvtCmd_BLACKIN(CEvtMgr* mgr, SEvtContext*, const int32_t* cmd)
{
    mgr->StartFade(EVT_FADE_BLACK_IN, EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

// Clears only the on flag; the other fade state in the manager is left as it was.
int EvtCmd_FADEOFF(CEvtMgr* mgr, SEvtContext*, const int32_t*)
{
    mgr->fadeOn = 0;
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Collision and sub-weapons

int EvtCmd_CREATEBGCOLLISION(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    KfVectorNNGL pos;
    pos.x = pos.y = pos.z = 0.0f;
    pos.w = 1.0f;
    // The position is used only when all three coordinates are present (arguments 2 to 4). With
    // three or four arguments the given part is ignored and the collision goes to the origin.
    if (EvtArgc(cmd) >= 5) {
        pos.x = EvtArgF(cmd, 2);
        pos.y = EvtArgF(cmd, 3);
        pos.z = EvtArgF(cmd, 4);
    }
    CBgColliMgr::CreateBgCollision(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), &pos, 0, nullptr);
    return EVT_NEXT;
}

int EvtCmd_DESTROYBGCOLLISION(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    CBgColliMgr::DestroyBgCollision(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0));
    return EVT_NEXT;
}

int EvtCmd_DESTROYBGCOLLISIONALL(CEvtMgr*, SEvtContext*, const int32_t*)
{
    // Deletes the objects first and empties the list afterwards, since the entries hold dangling
    // pointers in between. The destructors must not change ms_pList, because this loop is still
    // walking it.
    for (auto& entry : CBgColliMgr::ms_pList)
        delete entry.second;
    CBgColliMgr::ms_pList.clear();
    return EVT_NEXT;
}

int EvtCmd_SETENEMYCOLLISION(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    CCollisionFileManage::Create(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), EvtArgIOr(cmd, 2, 0));
    return EVT_NEXT;
}

// Sub-weapon and enemy collision files share one loader and one argument layout, so a change to
// SETENEMYCOLLISION changes this command too.
int EvtCmd_SETSUBWEAPONCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd)
{
    return EvtCmd_SETENEMYCOLLISION(mgr, ctx, cmd);
}

// Undoes the disabling done by the interpreter's full stage clear.
int EvtCmd_ENABLESUBWEAPON(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pSubWeaponMgr)
        pSubWeaponMgr->disabled = 0;
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Screen effects and shadows

int EvtCmd_SCREENEFFECTON(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    switch (EvtArgIOr(cmd, 0, 0)) {
    case EVT_SCREEN_GLARE: {
        // The script order is spread, threshold, strength, but the structure holds strength before
        // threshold, hence the indices 1, 3, 2. Arguments 0.5, 0.8, 1.2 give spread 0.5, strength
        // 1.2 and threshold 0.8.
        const EvtGlareParam p = {argFOr(cmd, 1, 0.0f), argFOr(cmd, 3, 0.0f), argFOr(cmd, 2, 0.0f)};
        call(s_links2.glareOn, &p);
        break;
    }
    case EVT_SCREEN_MONO:
        call(s_links2.monoStart, argFOr(cmd, 1, 0.0f));
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

int EvtCmd_SCREENEFFECTOFF(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    switch (EvtArgIOr(cmd, 0, 0)) {
    case EVT_SCREEN_GLARE: {
        // Besides switching the glare off, its parameters are zeroed, because SCREENEFFECTONINTER
        // takes the current parameters as its starting point.
        call(s_links2.glareSwitchOff);
        const EvtGlareParam zero = {0.0f, 0.0f, 0.0f};
        call(s_links2.glareSetParam, &zero);
        break;
    }
    case EVT_SCREEN_MONO:
        call(s_links2.monoOff);
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

int EvtCmd_SCREENEFFECTONINTER(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    switch (EvtArgIOr(cmd, 0, 0)) {
    case EVT_SCREEN_GLARE: {
        if (!s_links2.glareGetParam)
            break;
        // The glare is switched on with the values it already has, so the picture does not jump,
        // and then moves to the new ones over argument 4 frames. The arguments use the same
        // crossed order as SCREENEFFECTON.
        EvtGlareParam current = {};
        s_links2.glareGetParam(&current);
        call(s_links2.glareOn, &current);
        const EvtGlareParam to = {argFOr(cmd, 1, 0.0f), argFOr(cmd, 3, 0.0f), argFOr(cmd, 2, 0.0f)};
        call(s_links2.glareSmoothChange, &to, argFOr(cmd, 4, 0.0f));
        break;
    }
    case EVT_SCREEN_MONO:
        // Runs from argument 1 to argument 2. The frame count is an integer here, while the glare
        // branch reads its own as a float.
        call(s_links2.monoFade, argFOr(cmd, 1, 0.0f), argFOr(cmd, 2, 0.0f), unsigned(EvtArgIOr(cmd, 3, 0)));
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

int EvtCmd_SCREENEFFECTOFFINTER(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    switch (EvtArgIOr(cmd, 0, 0)) {
    case EVT_SCREEN_GLARE: {
        if (!s_links2.glareGetParam)
            break;
        // Starts from the current values and changes only the strength to 0, so spread and
        // threshold hold still while the glare fades out.
        EvtGlareParam to = {};
        s_links2.glareGetParam(&to);
        to.strength = 0.0f;
        call(s_links2.glareSmoothChange, &to, argFOr(cmd, 1, 0.0f));
        break;
    }
    case EVT_SCREEN_MONO:
        call(s_links2.monoFade, argFOr(cmd, 1, 0.0f), 0.0f, unsigned(EvtArgIOr(cmd, 2, 0)));
        break;
    default:
        break;
    }
    return EVT_NEXT;
}

int EvtCmd_SHADOWON(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (pShadowMgr)
        pShadowMgr->Enable(EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

int EvtCmd_SHADOWOFF(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (pShadowMgr)
        pShadowMgr->Disable(EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

// Turns off both shadow indices, the mono effect and the glare at once. Unlike SCREENEFFECTOFF it
// leaves the glare parameters as they are.
int EvtCmd_EFFECTOFF(CEvtMgr*, SEvtContext*, const int32_t*)
{
    if (pShadowMgr) {
        pShadowMgr->Disable(0);
        pShadowMgr->Disable(1);
    }
    call(s_links2.monoOff);
    call(s_links2.glareSwitchOff);
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Check points, system and flow of the play

int EvtCmd_PASSCHECKPOINT(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    CheckPoint_Pass(EvtArgIOr(cmd, 0, -1));
    return EVT_NEXT;
}

int EvtCmd_SETSUBCHECKPOINTCOUNT(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    CheckPoint_SetSubCount(EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

int EvtCmd_PASSSUBCHECKPOINT(CEvtMgr*, SEvtContext*, const int32_t*)
{
    CheckPoint_PassSub();
    return EVT_NEXT;
}

int EvtCmd_SETTEXTURELODBIAS(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const float bias = argFOr(cmd, 1, 0.0f);
    switch (EvtArgIOr(cmd, 0, 0)) {
    case EVT_LOD_BG: call(s_links2.bgSetLodBias, bias); break;
    case EVT_LOD_ENEMY: call(s_links2.enemySetLodBias, bias); break;
    default: break;
    }
    return EVT_NEXT;
}

int EvtCmd_SETFRAMERATE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // A missing argument keeps the present value, so a command with one argument changes only
    // minTicks. The settings are stored even without a frame rate manager; with one, they are
    // copied to pending before the change is requested.
    cfg_backup.minTicks = EvtArgIOr(cmd, 0, cfg_backup.minTicks);
    cfg_backup.maxTicks = EvtArgIOr(cmd, 1, cfg_backup.maxTicks);
    if (pFrameRateMgr) {
        pFrameRateMgr->pending = cfg_backup;
        pFrameRateMgr->changeRequest = 1;
    }
    return EVT_NEXT;
}

int EvtCmd_SETEXTRASERVEREXEC(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    ExtraServerExecTimes = EvtArgIOr(cmd, 0, 0);
    return EVT_NEXT;
}

int EvtCmd_SETCREDITDISP(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // The argument is a script truth code checked by EvtIs258, not a plain 0 or 1. A missing one
    // counts as EVT_FALSE and hides the display.
    if (pCreditMgr)
        pCreditMgr->displayOn = EvtIs258(EvtArgIOr(cmd, 0, EVT_FALSE)) ? 1 : 0;
    return EVT_NEXT;
}

int EvtCmd_SHOWSERIALID(CEvtMgr*, SEvtContext*, const int32_t*)
{
    call(s_links2.advertiseShowSerialID);
    return EVT_NEXT;
}

// Patterns 2 and 3 are for a play in which at least one valid player has overall rank 0 or 1;
// otherwise the last digit of the summed scores picks 0 or 1. Scores 1200 and 343 add up to 1543,
// digit 3, pattern 1; a sum of 1545 gives 0. With no valid player the sum is 0 and the pattern 1.
void EvtDecideEndingPattern()
{
    // The ranks are set before the summaries are read in the loop below, so this call has to stay
    // first.
    call(s_links2.resultSetPlayerRank);
    bool high = false;
    int64_t total = 0;
    for (int player = 0; player < 2; player++) {
        TPLRANKPLAYERINFO info = {};
        CalcPlayerRankingInfo(&info, player);
        if (!info.valid)
            continue;
        if (info.overallRank == 0 || info.overallRank == 1)
            high = true;
        total += info.score;
    }
    // The random generator is drawn from only on this path, so the shared sequence advances by one
    // for a high rank and not at all otherwise.
    if (high) {
        // One draw of the shared integer generator: bit 0 of its upper word.
        g_iEndingPattern = 2 + int32_t(KfRandomI(2));
    } else {
        const int64_t digit = total % 10;
        g_iEndingPattern = (digit == 0 || digit == 3) ? 1 : 0;
    }
}

int EvtCmd_DECIDEENDINGPATTERN(CEvtMgr*, SEvtContext*, const int32_t*)
{
    EvtDecideEndingPattern();
    return EVT_NEXT;
}

// ---------------------------------------------------------------------------
// Movies

int EvtCmd_MOVIELOAD(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // Without argument 3 the movie type is SFD_TYPE_BAND.
    if (pSfdMgr)
        pSfdMgr->Load(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0), unsigned(EvtArgIOr(cmd, 2, 0)),
                      eSfdType(EvtArgIOr(cmd, 3, SFD_TYPE_BAND)));
    return EVT_NEXT;
}

int EvtCmd_MOVIELOADNEXT(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    if (pSfdMgr)
        pSfdMgr->LoadNext(EvtArgIOr(cmd, 0, 0), EvtArgIOr(cmd, 1, 0));
    return EVT_NEXT;
}

int EvtCmd_MOVIEPLAY(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    SfdMgr_Play(EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}

int EvtCmd_MOVIEPAUSE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    const int slot = EvtArgIOr(cmd, 0, -1);
    // The slot indexes an array directly, so it is range-checked first. A missing slot becomes -1
    // and fails the check, and a missing second argument writes a request of 0.
    if (pSfdMgr && movieSlot(slot))
        pSfdMgr->slot[slot].pauseRequest = EvtArgIOr(cmd, 1, 0);
    return EVT_NEXT;
}

int EvtCmd_MOVIERELEASE(CEvtMgr*, SEvtContext*, const int32_t* cmd)
{
    // A missing argument releases slot 0, unlike MOVIEPAUSE, where it selects no slot.
    if (pSfdMgr)
        pSfdMgr->Release(EvtArgIOr(cmd, 0, 0));
    return EVT_NEXT;
}
