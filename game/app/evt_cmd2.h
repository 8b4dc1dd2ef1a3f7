// Event-script commands 76 to 138 (enemies, stage objects, telops, sound,
// camera waits and fades, collision, screen effects, check points, system
// and movies). The handlers follow the contract of evt_mgr.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/app/evt_mgr.h"
#include "game/hud/telop_mgr.h"

class AckDataInst;
class AckMomServer;
class AckLightServer;

// Create record of an enemy (BOSSCREATE fills the first 14 words; the small
// enemies of ENEMYCREATE add three trailing words).
struct SEnemyCreateParam {
    int32_t id;
    int32_t type;
    int32_t param;
    int32_t word3;
    float pos[3];
    int32_t rot[3];    // 16-bit turn units
    int32_t extra[4];  // BOSSCREATE: zero; ENEMYCREATE: float bits
};
static_assert(sizeof(SEnemyCreateParam) == 56, "14 words");

struct SEnemyZakoCreateParam {
    SEnemyCreateParam base;
    int32_t tail[3];
};

// Create record of a stage object (20 words).
struct SArticleCreateParam {
    int32_t id;
    int32_t type;
    int32_t param2;
    int32_t param3;
    float pos[3];
    int32_t rot[3];  // 16-bit turn units
    float scale[3];
    int32_t param13;
    int32_t param14;
    int32_t param15;
    int32_t param16;
    float param17;
    int32_t multiCount;
    // ARTICLECREATE: the command's own arguments; ARTICLECREATEMULTIEND: the
    // first item command of the list.
    const int32_t* data;
};
static_assert(offsetof(SArticleCreateParam, multiCount) == 72, "word 18");

// Glare parameters {spread, strength, threshold}.
struct EvtGlareParam {
    float spread;
    float strength;
    float threshold;
};

enum : int32_t {
    EVT_ENEMY_CREATE_IF_BOTH = 297,  // ENEMYCREATE condition: both players playing
    EVT_SCREEN_GLARE = 310,
    EVT_SCREEN_MONO = 311,
    EVT_LOD_BG = 312,
    EVT_LOD_ENEMY = 313,
    EVT_WARM_UP_PACKAGE = 30,
    EVT_ARTICLE_FULL_ARGS = 18,  // ARTICLECREATE's full argument count
};

// The managers of other subsystems that commands 76 to 138 address, and the
// sound and movie calls the tests watch. The set holds the real calls from
// the start; a test that installs its own set installs null (the real set)
// afterwards. In a test's own set a null manager entry makes the command only
// advance and a null sound entry falls back on the sound manager.
struct EvtCmd2Links {
    // Enemies and boss.
    int (*enemyCreateZako)(SEnemyZakoCreateParam* param);
    int (*enemyKillZakoFromID)(int id);
    int (*enemyKillZakoBackAll)();
    int (*enemyKillZakoBackFromID)(int id);
    int (*enemyChangeStateAll)(int id, int state);
    void (*enemyChangeModeAll)(int id, int mode);
    // OnEnemyMessage(message, value, -1) on every enemy with the id (any when
    // -1), then on the boss when its id matches.
    void (*enemyEvtMessage)(int id, int message, int value);
    int (*enemyCreateBoss)(SEnemyCreateParam* param);
    void (*enemySetTaigunSE)(int a, float level);
    int (*enemySetVizovezo)(int package, int bank, int entry1, int entry2);
    void (*enemyDeleteVizovezo)(int package);
    // The package's effect data and servers; 0 when it holds no effect data.
    int (*enemyEffectPackage)(int package, AckDataInst** data, AckMomServer** mom, AckLightServer** light);
    void (*enemySetLodBias)(float bias);
    // Stage objects.
    void* (*articleCreate)(SArticleCreateParam* param);
    int (*articleKillFromID)(int id);
    int (*articleMessageFromID)(int id, int message, int value);
    int (*articleSetParamFromID)(int id, int kind, const void* data);
    void (*articleMessageRandom)(int id, int message, int value, int count);
    int (*articleSetVodozuviData)(int bank, int entry1, int entry2);
    // Backgrounds.
    void (*bgSetLodBias)(float bias);
    // Glare and the mono effect.
    void (*glareOn)(const EvtGlareParam* param);
    void (*glareGetParam)(EvtGlareParam* out);
    void (*glareSetParam)(const EvtGlareParam* param);
    void (*glareSmoothChange)(const EvtGlareParam* param, float frames);
    void (*glareSwitchOff)();
    void (*monoStart)(float strength);  // on at once, fade state cleared
    void (*monoFade)(float from, float to, unsigned frames);
    void (*monoOff)();
    // Telops (null: the telop manager).
    int (*telopCreate)(STelopCreateParam* param);
    // Results and the attract screen.
    void (*resultSetPlayerRank)();
    void (*advertiseShowSerialID)();
    // Sound: the sound manager's (in a test's own set null falls back on it).
    void (*sePlay)(int id, float volume);
    void (*seStart)(int slot, int id, float volume);
    void (*seStop)(int slot);
    void (*streamStart)(int channel, int id);
    void (*streamStop)(int channel);
};

// The real entries, which the enemy, stage-object, background and screen-effect managers define.
namespace evtcmd2_link {
int enemyCreateZako(SEnemyZakoCreateParam* param);
void enemyChangeModeAll(int id, int mode);
void enemyEvtMessage(int id, int message, int value);
void enemySetTaigunSE(int a, float level);
int enemySetVizovezo(int package, int bank, int entry1, int entry2);
void enemyDeleteVizovezo(int package);
int enemyEffectPackage(int package, AckDataInst** data, AckMomServer** mom, AckLightServer** light);
void enemySetLodBias(float bias);
void* articleCreate(SArticleCreateParam* param);
int articleSetParamFromID(int id, int kind, const void* data);
void articleMessageRandom(int id, int message, int value, int count);
int articleSetVodozuviData(int bank, int entry1, int entry2);
void bgSetLodBias(float bias);
void glareOn(const EvtGlareParam* param);
void glareGetParam(EvtGlareParam* out);
void glareSetParam(const EvtGlareParam* param);
void glareSmoothChange(const EvtGlareParam* param, float frames);
void glareSwitchOff();
void monoStart(float strength);
void monoFade(float from, float to, unsigned frames);
void monoOff();
}  // namespace evtcmd2_link

// The installed links, and the real set; null installs the real set.
EvtCmd2Links& EvtCmd2LinksGet();
const EvtCmd2Links& EvtCmd2LinksReal();
void EvtCmd2Links_Install(const EvtCmd2Links* links);

// The enemy effect warm-up of SETENEMYVODOZUVI: starts a trunk on the data
// and hands it to the direct trunk draw inside a 1 x 1 scissor box with one
// white parallel light. 1 when a trunk was started.
int EvtEnemyEffectWarmUp(AckDataInst* data, AckMomServer* mom, AckLightServer* light);

// Chooses g_iEndingPattern from the players' ranking summaries.
void EvtDecideEndingPattern();

int EvtCmd_ENEMYCREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 76
int EvtCmd_ENEMYDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 77
int EvtCmd_ENEMYDESTROYBACK(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 78
int EvtCmd_ENEMYMESSAGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 79
int EvtCmd_ENEMYMODECHANGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 80
int EvtCmd_ENEMYEVTMESSAGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 81
int EvtCmd_BOSSCREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 82
int EvtCmd_BOSSDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 83
int EvtCmd_SETTAIGUNSE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 84
int EvtCmd_ARTICLECREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 85
int EvtCmd_ARTICLEDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 86
int EvtCmd_ARTICLEMESSAGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 87
int EvtCmd_ARTICLESETPARAM(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 88
int EvtCmd_ARTICLEMESSAGERANDOM(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 89
int EvtCmd_ARTICLESETITEMVODOZUVI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 90
int EvtCmd_ARTICLECREATEMULTI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 91
int EvtCmd_ARTICLECREATEMULTIEND(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 92
int EvtCmd_ARTICLECREATEMULTIITEM(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 93
int EvtCmd_TELOPCREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 94
int EvtCmd_TELOPDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 95
int EvtCmd_SOUNDREQUEST(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 96
int EvtCmd_BGMREQUEST(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 97
int EvtCmd_BGMSTOP(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 98
int EvtCmd_LOOPSOUNDREQUEST(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 99
int EvtCmd_LOOPSOUNDSTOP(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 100
int EvtCmd_RESERVED101(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 101
int EvtCmd_WAITCAMFRAME(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 102
int EvtCmd_WHITEOUT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 103
int EvtCmd_WHITEIN(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 104
int EvtCmd_BLACKOUT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 105
int EvtCmd_BLACKIN(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 106
int EvtCmd_FADEOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 107
int EvtCmd_CREATEBGCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 108
int EvtCmd_DESTROYBGCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 109
int EvtCmd_DESTROYBGCOLLISIONALL(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 110
int EvtCmd_SETENEMYCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 111
int EvtCmd_RESERVED112(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 112
int EvtCmd_SETSUBWEAPONCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 113
int EvtCmd_RESERVED114(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 114
int EvtCmd_ENABLESUBWEAPON(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 115
int EvtCmd_SCREENEFFECTON(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 116
int EvtCmd_SCREENEFFECTOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 117
int EvtCmd_SCREENEFFECTONINTER(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 118
int EvtCmd_SCREENEFFECTOFFINTER(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 119
int EvtCmd_SHADOWON(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 120
int EvtCmd_SHADOWOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 121
int EvtCmd_SETENEMYVODOZUVI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 122
int EvtCmd_DESTROYENEMYVODOZUVI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 123
int EvtCmd_PASSCHECKPOINT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 124
int EvtCmd_SETSUBCHECKPOINTCOUNT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 125
int EvtCmd_PASSSUBCHECKPOINT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 126
int EvtCmd_SETTEXTURELODBIAS(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 127
int EvtCmd_SETFRAMERATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 128
int EvtCmd_SETEXTRASERVEREXEC(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 129
int EvtCmd_SETCREDITDISP(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 130
int EvtCmd_SHOWSERIALID(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 131
int EvtCmd_DECIDEENDINGPATTERN(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 132
int EvtCmd_MOVIELOAD(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 133
int EvtCmd_MOVIELOADNEXT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 134
int EvtCmd_MOVIEPLAY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 135
int EvtCmd_MOVIEPAUSE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 136
int EvtCmd_MOVIERELEASE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 137
int EvtCmd_EFFECTOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 138
