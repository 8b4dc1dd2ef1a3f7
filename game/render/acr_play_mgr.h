// Effect players: small tasks that each play one effect-engine effect at a
// position, rotation and scale in a render layer, either from a package they
// load from a data bank (kind 0) or one trunk of a package somebody else
// loaded (kind 1). The manager owns 128 player slots; the game addresses the
// players through plain functions by an integer id of the caller's choosing.
// Timeline messages of the effects reach AcrPlyMgr_MessageCallback, which
// releases event-script waits, queues subtitles and plays sounds and voices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class CAvpVizovezo;
class HyEnv;

enum : int32_t {
    ACR_PLAY_SLOT_NUM = 128,
    // Kinds of the creation record.
    ACR_KIND_PACKAGE = 0,  // loads its own package from a data bank
    ACR_KIND_TRUNK = 1,    // plays one trunk of an already loaded package
    // Layers.
    ACR_LAYER_NUM = 25,
    ACR_LAYER_CROSS_FADE = 4,  // a cross-fade-marked player draws here
    ACR_LAYER_MAIN = 5,        // AcrPlyMgr_Play; also drawn into reflections
    ACR_LAYER_PLAY_PRE = 15,   // AcrPlyMgr_PlayPre
    ACR_BANK_PLAY_PRE = 125,
    ACR_LIGHT_SCENE = 4,
    // AcrPlyMgr_SendMessage.
    ACR_MESSAGE_HALT = 0,
    ACR_MESSAGE_RESUME = 1,
    // Reflection planes checked by a layer-5 player and their mask bit.
    ACR_REFLECT_PLANE_NUM = 3,
    ACR_REFLECT_MASK = 8,
    // Timeline message kinds.
    ACR_MSG_EFFECT_WAIT = 0,
    ACR_MSG_SUBTITLE = 1,
    ACR_MSG_SOUND = 10,
    ACR_MSG_VOICE = 20,
    ACR_SUBTITLE_MILLIONS = 10,
    ACR_SND_TABLE_NUM = 30,
    ACR_VOICE_TABLE_NUM = 12,
    ACR_VOICE_PORT = 1,
};

// Set in the task's flags word once the player is set up.
inline constexpr uint32_t ACR_PLAY_FLAG_READY = 0x20000000u;
inline constexpr float ACR_PLAY_PRE_Z_OFFSET = 180.0f;
// Rotation of AcrPlyMgr_Play and AcrPlyMgr_PlayPre: half a turn about y.
inline constexpr int32_t ACR_PLAY_ROT_Y = 0x8000;

// The creation record of a player: sixteen 32-bit words.
struct SAcrPlayCreateParam {
    int32_t id;             // the caller's key; several players may share one
    int32_t kind;           // ACR_KIND_*; any other kind plays nothing
    int32_t bank;           // kind 0: data bank of the package
    int32_t packageEntry;   // kind 0: entry of the effect data
    int32_t resourceEntry;  // kind 0: entry of the resources
    CAvpVizovezo* package;  // kind 1: the loaded package whose trunk is played
    int32_t trunkNo;        // kind 1: trunk index in that package
    int32_t layer;          // 0..24, or negative for the layer current when the player runs
    int32_t loop;           // nonzero: ended trunks restart and the player lives until killed
    float pos[3];
    int32_t rot[3];         // 16-bit turn units
    int32_t halted;         // nonzero: starts halted
};
static_assert(sizeof(void*) != 4 || sizeof(SAcrPlayCreateParam) == 64, "sixteen words");

// The record from its sixteen words as the event script lays it out (word 6,
// the source package, is a 32-bit address or 0).
SAcrPlayCreateParam AcrPlayCreateParamFromWords(const int32_t* words);

class CAcrPlayBase : public MlTask {
public:
    // Builds the player under parent from the record; slot is the manager's
    // slot that holds it (set to this player here, cleared when it vanishes).
    // Runs one Pre step at once, then sets the ready bit.
    CAcrPlayBase(MlTask* parent, const SAcrPlayCreateParam* param, CAcrPlayBase** slot);
    // Clears its slot and frees its package and trunk if still held.
    ~CAcrPlayBase() override;

    void Pre() override;
    void Main() override {}
    void Draw() override;
    void Post() override;
    // Deletes the trunk if there still is one, then marks the task killed.
    void Kill() override;

    // Ends the player: slot cleared, package released and deleted, trunk
    // deleted, then Kill. The manager's kill functions do the same.
    void Vanish();

    // The layer chosen for Pre, Post and Draw made current (4 when
    // cross-fade marked, the record's 0..24, else the current one); the
    // environment or null.
    HyEnv* ChooseLayer();
    // Unit, translated by the position, rotated x then y then z, scaled.
    void PlacementMatrix(KfMatrixNNGL* m) const;
    bool IsHalted() const { return param.halted != 0; }

    CAvpVizovezo* package;  // owned; kind 0
    AckTrunk* trunk;        // owned CTrunk; kind 1
    SAcrPlayCreateParam param;
    int32_t loopCount;  // restarts of the kind-1 trunk
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    CAcrPlayBase** slot;
    int32_t crossFade;

private:
    // A new CTrunk started on the source package's trunk, with the callback; null on failure.
    AckTrunk* _startTrunk() const;
    void _drawTrunks();
};

class CAcrPlayMgr : public MlTask {
public:
    explicit CAcrPlayMgr(MlTask* parent);
    // Kills every player in slot order and clears pAcrPlayMgr.
    ~CAcrPlayMgr() override;

    void Main() override {}
    void Draw() override {}

    // Position, scale or rotation of the first player with the id (the
    // lowest slot); nothing when there is none.
    void SetPos(int id, KfVectorNNGL position);
    void SetScl(int id, KfVectorNNGL scale);
    void SetRot(int id, KfRotationNNGL rotation);
    // The position of the first player with the id, or (0, 0, 0, 1).
    KfVectorNNGL GetPos(int id);

    // The first player with the id, or null.
    CAcrPlayBase* Find(int id) const;
    // Index of the lowest free slot, or -1.
    int FreeSlot() const;

    CAcrPlayBase* slots[ACR_PLAY_SLOT_NUM];
};

extern CAcrPlayMgr* pAcrPlayMgr;

struct SAcrSndRow {
    int32_t value;
    int32_t soundId;
};
extern const SAcrSndRow AcrSndTable[ACR_SND_TABLE_NUM];
extern const SAcrSndRow AcrVoiceTable[ACR_VOICE_TABLE_NUM];

// The manager under parent, stored in pAcrPlayMgr, every slot free.
CAcrPlayMgr* new_AcrPlayMgr(MlTask* parent);

// All of these do nothing and return 0 without a manager.
// 1 when a player was made in the lowest free slot; 0 when every slot is
// taken or the player could not be allocated.
int AcrPlyMgr_CreateAcrPlay(SAcrPlayCreateParam* param);
// A kind-0 player of the bank's entries at position, rotation (0, 0x8000, 0),
// layer 5, not looping; then the pending standard shaders are built.
void AcrPlyMgr_Play(int bank, int packageEntry, int resourceEntry, int id, KfVectorNNGL* position, int ignored);
// As AcrPlyMgr_Play with bank 125 (whatever the first argument), layer 15
// and the position moved +180 along z.
void AcrPlyMgr_PlayPre(int ignoredBank, int packageEntry, int resourceEntry, int id, KfVectorNNGL* position,
                       int ignored);
// 1 when at least one player was killed.
int AcrPlyMgr_KillAcrPlayAll();
int AcrPlyMgr_KillAcrPlayFromID(int id);
int AcrPlyMgr_IsAliveTheID(int id);
// 1 when no player has the id; 0 while one has, and 0 without a manager.
int AcrPlyMgr_IsEndTheID(int id);
// The first player's package loop counter, else its own loop count; 0.
int AcrPlyMgr_LoopNumTheID(int id);
// Message 0 halts, 1 resumes every player with the id; others are ignored.
int AcrPlyMgr_SendMessage(int id, int message, int ignored);
void AcrPlyMgr_StartCrossFade();
void AcrPlyMgr_FinishCrossFade();

// The callback installed on every trunk of every player.
void AcrPlyMgr_MessageCallback(unsigned source, float time, int kind, int value);

// Where the callback's sounds go: by default SoundMgr_SePlay and the sound
// manager's StreamStart (nothing without it). Null restores a default.
typedef void (*AcrSePlayFunc)(int id, float volume);
typedef void (*AcrStreamStartFunc)(int port, int key);
void AcrPlyMgr_SetSoundHooks(AcrSePlayFunc sePlay, AcrStreamStartFunc streamStart);

