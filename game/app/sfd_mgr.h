// The movie manager: two movie slots that load the game's movies by number,
// prepare them paused on their first frame, start them on request, follow the
// pause, time their subtitles, tell when they have ended and draw their
// frames full screen through a YUV-to-RGB shader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_vertex.h"
#include "toolkit/task/ml_task.h"

class HyEnv;
class MlSfdSimple;

// Placement of a movie on the screen.
enum eSfdType : int32_t {
    SFD_TYPE_FULL = 0,       // the whole screen
    SFD_TYPE_LETTERBOX = 1,  // shifted by letterboxOffset
    SFD_TYPE_BAND = 2,       // shifted by letterboxOffset - bandInset
};

enum : int32_t {
    SFD_MOVIE_NUM = 94,
    SFD_SLOT_NUM = 2,
    SFD_QUEUE_NUM = 16,
    SFD_NAME_SIZE = 32,
    SFD_LAYER = 16,       // render layer the movies are drawn in
    SFD_GAME_MODE = 8,    // the mode controller's game mode
};

enum : int32_t {
    SFD_STATE_EMPTY = 0,
    SFD_STATE_LOADED = 1,    // header analysis running
    SFD_STATE_STANDBY = 2,   // prepared, paused on its first frame
    SFD_STATE_PLAYING = 3,
};

constexpr unsigned SFD_WORK_SIZE = 0x1100000;  // 17 MiB of decoder work per slot

// One subtitle of a movie: a line of the subtitle manager's first text set,
// shown from a movie frame on for a number of frames.
struct SfdSubTitle {
    int32_t text;
    float start;
    float frames;
};
static_assert(sizeof(SfdSubTitle) == 12, "three 32-bit words");

struct SfdSubTitleList {
    const SfdSubTitle* entries;
    int32_t count;
};
static_assert(sizeof(SfdSubTitleList) == 8, "pointer and count");

// File names by movie number, opened from "fsys+/sfd".
extern const char SfdNameTbl[SFD_MOVIE_NUM][SFD_NAME_SIZE];
// Subtitles by movie number; movies without subtitles have none.
extern const SfdSubTitleList SfdSubTitleTbl[SFD_MOVIE_NUM];
// Movie volume by the attract-sound setting 0 to 4, in the player's units.
extern const int32_t vol_tbl[5];
// Decoder work of slot k: area k, handed to each new movie object of the slot.
extern uint8_t g_SfdWork[SFD_SLOT_NUM][SFD_WORK_SIZE];
// The GL program of the shader pair "YUVCompose"; built once, 0 until then.
extern uint32_t YUV_prog;

struct SfdSlot {
    MlSfdSimple* movie;  // null when the slot is empty
    int32_t state;
    int32_t playRequest;   // 1 starts the prepared movie
    int32_t pauseRequest;  // nonzero holds a playing movie paused
    uint32_t loop;
    int32_t queue[SFD_QUEUE_NUM];  // movie numbers in playing order
    int32_t subtitleCursor;        // next subtitle entry of the current movie
    int32_t queueCount;
    int32_t queuePos;  // entry of queue playing now
    float elapsed;     // movie frames (30 per second) since the current movie began
    KfTextureVertex vertices[4];
};
static_assert(offsetof(SfdSlot, queue) == 20 && offsetof(SfdSlot, subtitleCursor) == 84 &&
                  offsetof(SfdSlot, elapsed) == 96 && offsetof(SfdSlot, vertices) == 100 && sizeof(SfdSlot) == 196,
              "slot record layout");

class CSfdMgr : public MlTask {
public:
    explicit CSfdMgr(MlTask* parent);
    // Clears pSfdMgr first, then deletes both slots' movies.
    ~CSfdMgr() override;

    // MainProc(0), then MainProc(1).
    void Main() override;
    // Slot 0 then slot 1: the black screen, then the picture once it is ready.
    void Draw() override;

    // Replaces the slot's movie with movie 0 to 93, its header analysis
    // started; nothing for another slot or movie number.
    void Load(int slot, int movie, unsigned loop, eSfdType type);
    // Queues a further movie to follow the slot's movie without a gap; 1 when
    // queued, 0 for a bad slot or movie, an empty slot or a full queue.
    int LoadNext(int slot, int movie);
    void Release(int slot);
    // 1 while the slot's movie is loaded, preparing or playing; 0 for a bad
    // or empty slot and once the movie has ended.
    int IsPlay(int slot);
    // Slot 0's frame number while it plays (the argument is not used), else -1.
    float GetFrame(int slot);

    void Standby(int slot);
    void SetVolumeByConfig(int slot);
    void MainProc(int slot);

    SfdSlot slot[SFD_SLOT_NUM];
    HyPrimitiveShaderSetting yuvShader;
    float letterboxOffset;
    float bandInset;

private:
    void _deleteMovie(int slot);
    void _showSubTitle(SfdSlot& s);
    bool _failed(const SfdSlot& s) const;
    void _drawSlot(SfdSlot& s, HyEnv* env);
};

extern CSfdMgr* pSfdMgr;

// Creates the manager under parent and stores it in pSfdMgr.
CSfdMgr* new_SfdMgr(MlTask* parent);
// Compacts memory, then asks slot 0 or 1 to start; nothing without a manager.
void SfdMgr_Play(int slot);
// Deletes YUV_prog; the application's exit calls it.
void SfdMgr_DeleteYuvProgram();

// Links to subsystems that come later; each is null until its owner sets it.
// (The movies are drawn into the environment of render layer 16 that the
// mode controller's layer hook gives, else into the current environment.)
//
// The subtitle manager's entry for a subtitle that is due: it takes the first
// free one of its text buffers for (text set 0, text, frames, voice -1) and
// shows it at once when that is buffer 0; nothing when none is free. The
// movie's subtitle cursor moves on whether or not it was shown. It starts
// as STMgr_SfdSubTitle; null turns the movies' subtitles off.
typedef void (*SfdSubTitleFunc)(int32_t text, float frames);
void SfdMgr_SetSubTitleHook(SfdSubTitleFunc func);
// The mode controller's current mode; without it no mode is the game mode.
typedef int (*SfdCurrentModeFunc)();
void SfdMgr_SetCurrentModeHook(SfdCurrentModeFunc func);

// Makes the slots' movie objects (null: MlSfdSimple itself); a test gives
// objects of its own, such as ones that keep no textures without a display.
typedef MlSfdSimple* (*SfdMovieFactoryFunc)(const char* directory, const char* file);
void SfdMgr_SetMovieFactory(SfdMovieFactoryFunc func);
