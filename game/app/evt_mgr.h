// Stage event scripts and their interpreter. A script is a flat list of
// commands stored as constant words of the game: {opcode, argument count n,
// n argument words}; the next command begins 2 + n words later. The
// interpreter task runs the current script a little every frame until a
// command has to wait, and resumes at that command on the next frame.
//
// Command handlers (one per opcode, 139 in g_EvtCommandTable): opcodes 0 to
// 75 live in evt_cmd1.cpp, 76 to 138 in evt_cmd2.cpp. The contract between
// the interpreter and a handler:
//   - a handler gets the interpreter, the context it acts on (always the
//     interpreter's run context) and cmd, the command's first word: cmd[0] is
//     the opcode, cmd[1] the argument count n, cmd + 2 the n arguments (use
//     EvtArgc / EvtArgI / EvtArgF below; an argument past n must not be read);
//   - it returns one of EvtResult: EVT_NEXT when it completed (the
//     interpreter moves current past the command and runs on), EVT_WAIT when
//     it must wait (current stays, the run stops and the command runs again
//     next frame);
//     EVT_GOTO / EVT_HALT when it set ctx->current itself (run on / stop);
//   - in skip mode (mgr->skipMode set, the fast-forward of EventSkip) a wait
//     that can be completed at once brings the world to its end state and
//     returns EVT_NEXT; a wait that refuses returns EVT_WAIT, which ends the
//     fast-forward with current on it;
//   - a manager that does not exist makes the command only advance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/task/ml_task.h"

enum : int32_t {
    EVT_OPCODE_NUM = 139,
    EVT_VAR_NUM = 10,
    EVT_LOOP_SOUND_NUM = 10,
    EVT_TRUE = 258,
    EVT_FALSE = 259,
    EVT_VAR_UNSET = -99,
    // Index keys: start of a play-through, start, entry after a scene change.
    EVT_KEY_RESTART = 0,
    EVT_KEY_START = 1,
    EVT_KEY_SCENE = 2,
    // Scene kinds set by SCENEINIT / SELECTINIT.
    EVT_SCENE_STAGE = 0,
    EVT_SCENE_STOP = 1,
    EVT_SCENE_ADVERTISE = 4,
    EVT_SCENE_ENDING = 5,
    // Render layer of the full-screen fade overlay.
    EVT_FADE_LAYER = 23,
};

// Idle value of the context's timers.
constexpr float EVT_TIMER_IDLE = -99.0f;
constexpr float EVT_CROSS_FADE_FRAMES = 120.0f;

enum EvtFadeType : int32_t {
    EVT_FADE_BLACK_OUT = 0,
    EVT_FADE_BLACK_IN = 1,
    EVT_FADE_WHITE_OUT = 2,
    EVT_FADE_WHITE_IN = 3,
};

struct SEvtIndex {
    int32_t key;
    int32_t offset;  // in words from the script's first word
};

struct SEvtTable {
    const int32_t* script;
    const SEvtIndex* index;
    int32_t indexCount;
};

// One row per stage; row 0 holds the stage-1 boss table.
enum : int32_t { EVT_EVENT_DATA_ROWS = 1, EVT_EXTRA_EVENT_TABLES = 2 };
extern const SEvtTable* const g_EventData[EVT_EVENT_DATA_ROWS];
extern const SEvtTable EventData_St01[1];
extern const SEvtTable g_ExtraEventData[EVT_EXTRA_EVENT_TABLES];
extern const int32_t EventScript_stage01_boss[];
extern const int32_t EventScript_advertise[];
extern const int32_t EventScript_ending[];
extern const SEvtIndex EventIndex_stage01_boss[3];
extern const SEvtIndex EventIndex_advertise[3];
extern const SEvtIndex EventIndex_ending[3];
// Word counts of the stored scripts.
extern const int32_t EventScript_stage01_boss_words;
extern const int32_t EventScript_advertise_words;
extern const int32_t EventScript_ending_words;

struct SEvtLoopSound {
    int32_t slot;  // -1 = free entry
    int32_t soundId;
};

struct SEvtContext {
    int32_t state;  // 1 = stopped
    int32_t sceneKind;
    const int32_t* current;  // next command, null = no script
    float elapsed;
    float waitTimer;
    float countdown;
    float stallTimer;
    int32_t skip;
    const int32_t* loopMark;
    SEvtLoopSound loopSounds[EVT_LOOP_SOUND_NUM];
    int32_t multiArticle[4];
    int32_t multiCount;
    const int32_t* multiList;
    int32_t vars[EVT_VAR_NUM];

    // The state at creation: may run, no script, timers idle, every loop
    // sound free and every variable unset.
    void Reset();
};

enum EvtResult : int {
    EVT_NEXT = 0,
    EVT_WAIT = 1,
    EVT_GOTO = 2,
    EVT_HALT = 3,
};

class CEvtMgr;
typedef int (*EvtCommandFunc)(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);
extern const EvtCommandFunc g_EvtCommandTable[EVT_OPCODE_NUM];

class CEvtMgr : public MlTask {
public:
    explicit CEvtMgr(MlTask* parent);
    ~CEvtMgr() override;

    void Pre() override;
    void Main() override;
    void Draw() override;

    int SetEventTable(int row, int table, int key);
    int SetExtraEventTable(int table, int key);
    int ClearEventTable();
    int ClearEventTableScene(int flags);
    void StartCrossFade();
    int EventSkip();
    void MainProc();

    // The scene change of commands 57 and 58 (cmd as a handler gets it).
    int SceneChange(SEvtContext* ctx, const int32_t* cmd);
    // The stage end of command 59.
    int StageEnd(SEvtContext* ctx);
    // Stops (gamelink::seStop) and frees the context's loop sounds whose
    // slot 0 to 15 the sound manager marks in use; every entry ends free.
    void StopLoopSounds(SEvtContext* ctx);
    // Fade overlay colour word (alpha x 2^24 + grey x 65793) for the current
    // fade state; 0 when the overlay is off.
    uint32_t FadeColor() const;
    // Sets the fade overlay as the fade commands do (skip mode: jumps to the end).
    void StartFade(int type, int frames);

    SEvtContext* run;
    SEvtContext main;
    SEvtContext crossFade;
    int32_t crossFading;
    float crossFadeLeft;
    int32_t fadeOn;
    int32_t fadeType;
    float fadeLeft;
    float fadeTotal;
    // Set while EventSkip fast-forwards: commands run in skip mode.
    int32_t skipMode;

private:
    // Runs the context's commands until one waits or the script ends; in
    // skip mode also stops where the fast-forward must end. A run gives up
    // for the frame after 100000 commands (a loop without a wait).
    void _run(SEvtContext* ctx);
    // Switches the run context and the camera's work block to the cross-fade
    // side (on) or back to the main side (off).
    void _crossFadeSide(bool on);
};

extern CEvtMgr* pEvtMgr;
extern int32_t Advertise_Finish_flag;
extern int32_t Ending_Finish_flag;
// Chosen by DECIDEENDINGPATTERN (0 to 3), tested by IF 324.
extern int32_t g_iEndingPattern;

CEvtMgr* new_EvtMgr(MlTask* parent);
// Variable 1 of the run context = value (the player manager's report of an
// escaped or lost push-down); nothing without an interpreter.
void EvtMgr_ReportToScript(int value);

// --- Argument access for handlers.
inline int32_t EvtArgc(const int32_t* cmd) { return cmd[1]; }
inline int32_t EvtArgI(const int32_t* cmd, int i) { return cmd[2 + i]; }
inline float EvtArgF(const int32_t* cmd, int i)
{
    float f;
    std::memcpy(&f, &cmd[2 + i], sizeof f);
    return f;
}
// The int argument, or fallback when the command has no such argument.
inline int32_t EvtArgIOr(const int32_t* cmd, int i, int32_t fallback) { return i < cmd[1] ? cmd[2 + i] : fallback; }
inline float EvtArgFOr(const int32_t* cmd, int i, float fallback) { return i < cmd[1] ? EvtArgF(cmd, i) : fallback; }
// The command after this one.
inline const int32_t* EvtNextCommand(const int32_t* cmd) { return cmd + 2 + (cmd[1] > 0 ? cmd[1] : 0); }
// flag(a): anything but 259; is258(a): exactly 258.
inline bool EvtFlag(int32_t a) { return a != EVT_FALSE; }
inline bool EvtIs258(int32_t a) { return a == EVT_TRUE; }
// Radians to 16-bit turn units, truncated.
inline int32_t EvtRadToTurn(float r) { return int32_t(r * 32768.0f / 3.14159265358979f); }
inline int32_t EvtFloatBits(float f)
{
    int32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// --- What the interpreter asks of the managers of other subsystems, shared
// by both command halves. The set holds the real calls from the start: the
// interpreter's own to the fog, reflection, cross-fade, blur and movie
// managers (EvtReal_*) and those of the enemy, boss, background, stage-object
// and effect-play managers; a test that installs its own set installs null
// (the real set) afterwards. In a test's own set a null fog, reflection,
// pass or movie entry falls back on the real call, any other null entry does
// nothing (a query answers its "no manager" value).
struct EvtLinks {
    // Enemies and boss.
    void (*enemyKillZakoAll)();
    void (*enemyDeleteVizovezoAll)();
    void (*bossVanish)();
    void (*enemyKillBloodEffect)();
    void (*enemySetScriptHold)(int on);
    void (*enemySetSceneReset)();
    void (*enemySetSceneStart)();
    void (*enemyStartCrossFade)();
    void (*enemyFinishCrossFade)();
    void (*enemyKillEffectChildren)();
    int (*enemyExists)();  // 1 when the enemy manager exists
    // Active enemies (life above 0 and not dying, or attacking not in 17).
    int (*enemyActiveCount)();
    // 1 when an enemy attacks, jumps, holds a player, pushes down, attacks
    // after a push-down or lynches, or the group-attack flag is set.
    int (*enemyPressure)();
    // Distance of the nearest live enemy or boss to the camera position
    // (1.0e8 when none).
    float (*enemyNearestDistance)();
    // Boss stage: start (number), go flag, end flags (1 or 2), kill, message.
    void (*bossStageStart)(int number);
    void (*bossStageGo)();
    int (*bossStageExists)();
    int (*bossStageEnded)(int which);
    void (*bossStageKill)();
    void (*bossStageMessage)(int message, int* value);
    // Backgrounds.
    void (*bgSetClear)();
    void (*bgAddModel)(int bank, int entry, const float* pos, const float* rot, float u, float v);
    void (*bgClearVodozuvi)(int key);
    void (*bgDeleteVodozuviAll)();
    void (*bgSetSortKey)(uint16_t key);
    void (*bgStartCrossFade)();
    void (*bgFinishCrossFade)();
    // Stage objects.
    void (*articleKillAll)();
    void (*articleStartCrossFade)();
    void (*articleFinishCrossFade)();
    // Effect plays (create record: 16 words).
    int (*acrCreate)(const int32_t* record);
    int (*acrKillAll)();
    int (*acrKillFromID)(int id);
    void (*acrSendMessage)(int id, int message, int value);
    int (*acrIsEnd)(int id);
    int (*acrLoopNum)(int id);
    void (*acrStartCrossFade)();
    void (*acrFinishCrossFade)();
    // Fog.
    void (*fogSet)(float r, float g, float b, float nearZ, float farZ, int on, float frames);
    void (*fogOff)();
    // Reflections: plane = point (4 floats) and normal (4 floats).
    int (*reflectIsReflect)();
    int (*reflectSlotActive)(int slot);
    void (*reflectStopSlot)(int slot);  // inactive, render texture cleared, light env reset
    void (*reflectSwitch)(int slot, int on);
    // Render passes and screen effects.
    void (*crossFadePass)(int on, float blend);
    void (*blurOff)();
    void (*screenEffectsOff)();  // mono fade and glare off
    // Stand-in of the movie manager's IsPlay for a test (null: the manager).
    int (*movieIsPlay)(int slot);
};

// The real entries, which the enemy, boss, background, stage-object and
// effect-player managers define (the interpreter calls the background
// manager's model, set and effect-data entries directly).
namespace evt_link {
void enemyKillZakoAll();
void enemyDeleteVizovezoAll();
void bossVanish();
void enemyKillBloodEffect();
void enemySetScriptHold(int on);
void enemySetSceneReset();
void enemyKillEffectChildren();
int enemyExists();
float enemyNearestDistance();
void bossStageStart(int number);
void bossStageGo();
int bossStageExists();
int bossStageEnded(int which);
void bossStageKill();
void bossStageMessage(int message, int* value);
void bgSetClear();
void bgAddModel(int bank, int entry, const float* pos, const float* rot, float u, float v);
void bgAddModelPass1(int bank, int entry, const float* pos);
void bgAddChangeTexModel(int bank, int entry, int tex, int layer, const float* pos, float u, float v);
void bgAddSet(int set, const float* offset);
void bgSetVodozuviData(int a, int b, int c);
void bgAddVodozuvi(int key, int effect, const float* pos, const int32_t* rot);
void bgClearVodozuvi(int key);
void bgDeleteVodozuviAll();
void bgSetSortKey(uint16_t key);
void bgStartCrossFade();
void bgFinishCrossFade();
void articleKillAll();
int acrCreate(const int32_t* record);
void acrSendMessage(int id, int message, int value);
}  // namespace evt_link

// The installed links, and the real set; null installs the real set.
EvtLinks& EvtLinksGet();
const EvtLinks& EvtLinksReal();
void EvtLinks_Install(const EvtLinks* links);

// The interpreter's own calls: the fog manager's FogSet and FogOff, the
// reflection manager's planes and slots, the cross-fade overlay, the blur
// trail and the movie manager's IsPlay; each does nothing without its manager.
void EvtReal_FogSet(float r, float g, float b, float nearZ, float farZ, int on, float frames);
void EvtReal_FogOff();
int EvtReal_ReflectIsReflect();
int EvtReal_ReflectSlotActive(int slot);
void EvtReal_ReflectStopSlot(int slot);
void EvtReal_ReflectStart(const float* point, const float* normal, int a, int b, int c, int d, int e);
void EvtReal_ReflectChange(const float* point, const float* normal, int a);
void EvtReal_ReflectSwitch(int slot, int on);
void EvtReal_CrossFadePass(int on, float level);
void EvtReal_BlurOff();
int EvtReal_MovieIsPlay(int slot);

// Reflection slots through the links when installed, else through the
// reflection manager: whether a slot is active, and stopping one (inactive,
// its layer's render texture cleared and its light environment reset).
int EvtReflectSlotActive(int slot);
void EvtReflectStopSlot(int slot);
