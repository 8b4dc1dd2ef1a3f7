// Movie control: the part of every movie object that drives the movie
// library for one movie: registered sources, header analysis, the player
// handle and its creation record, single, looped and seamless starts, and the
// per-frame step that hands each new frame to the display.
#pragma once

#include <cstdint>

#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/mwsfdfrm.h"
#include "toolkit/movie/ml_sfd_system.h"

class IzAfsManager;
class IzHeap;
class MlSfdAnalyze;

constexpr uint32_t ML_SFD_TAG_CONTROL = 0x53464443u;  // "SFDC", first letter high

constexpr uint32_t ML_SFD_FLAG_PLAYING = 0x10000000u;
constexpr uint32_t ML_SFD_FLAG_ENDED = 0x08000000u;
constexpr uint32_t ML_SFD_FLAG_LOOP = 0x00004000u;
constexpr uint32_t ML_SFD_FLAG_SOUND_ATTACHED = 0x00000800u;

enum : int32_t {
    ML_SFD_SOUND_KDX = 0,
    ML_SFD_SOUND_KHX = 1,
    ML_SFD_SOUND_DOLBY = 2,
    ML_SFD_SOUND_MULTICHANNEL = 3,
};

enum MlSfd_LumiKey : int32_t {
    ML_SFD_LUMI_KEY_BLACK = 0,
    ML_SFD_LUMI_KEY_WHITE = 1,
};

// The caller's playback record.
struct MlSfdParam {
    int32_t max_bps;
    int32_t frame_pool;
    int32_t input_sec;
    int32_t composition;
    int32_t buffer_format;
    int32_t sound_type;
    int32_t reserved;
    int32_t file_type;   // used only without an analyzer
    int32_t max_width;   // used only without an analyzer
    int32_t max_height;  // used only without an analyzer
};
static_assert(sizeof(MlSfdParam) == 10 * 4, "playback record is ten words");

enum : int32_t {
    ML_SFD_ENTRY_FILE = 0,
    ML_SFD_ENTRY_AFS = 1,
    ML_SFD_ENTRY_MEMORY = 2,
};

// One registered movie source.
struct MlSfdMovieEntry {
    int32_t kind;
    char* directory;
    char* file_name;
    char* full_path;
    IzAfsManager* manager;
    int32_t file_id;
    void* data;
    uint32_t size;
    MlSfdMovieEntry* next;
};

class MlSfdControl : public MlSfdBase {
public:
    MlSfdControl();
    ~MlSfdControl() override;

    void Main() override;
    void PlayStop() override;
    virtual int CreateTexture() = 0;
    virtual void _setupFrame(void* handle, MwsfdFrmObj* frame) = 0;
    virtual int IsWorkDivide(unsigned size) = 0;
    virtual void* AllocWork(unsigned size, unsigned align) = 0;
    virtual int FreeWork(void* p) = 0;

    int RegistMovie(const char* directory, const char* file_name);
    int RegistMovie(IzAfsManager* manager, int file_id);
    int RegistMovie(void* data, unsigned size);

    int AnalyzeDataStart();
    int AnalyzeDataStart(void* buffer);
    int AnalyzeDataStart(IzHeap* heap);
    int CalcAnalyzeBufferSize();
    int _createAnalyzeClass();

    int PlayStart(const MlSfdParam* param, unsigned loop);
    void ReleaseLoop();
    int CalcWorkSize(const MlSfdParam* param);
    void DestorySfdResource();

    const MlSfdMovieEntry* GetMovieList() const { return m_movies; }
    MWPLY* GetHandle() const;
    MwsfdCrePrm* GetHandleParam();
    const MwsfdFrmObj* GetCurrentFrame() const { return &m_frame; }
    MlSfdAnalyze* GetAnalyzer() const { return m_analyzer; }
    void SetCipherKeycode(const char* key);

    unsigned GetVideoCh() const;
    unsigned GetAudioCh() const;
    int SetVideoCh(unsigned ch);
    int SetAudioCh(unsigned ch);
    int GetVolume();
    void SetVolume(int volume);
    int IsPause();
    void SetPause(unsigned on);
    void SetLumiParam(int in, int out, MlSfd_LumiKey key);

    // Debug text rows of the current frame record and of the player; the
    // result is HyDPrintPop's (0 without a handle for the player rows).
    int DrawFrameInfo(unsigned x, unsigned y, unsigned size, uint32_t color);
    int DrawControlInfo(unsigned x, unsigned y, unsigned size, uint32_t color);
    // Log listing of the sources, the analysis, the creation record and the settings.
    void ShowControlInfo();

    int _allocWork();
    void _freeWork();
    int _attachSoundWork();
    void _detachSoundWork();
    int _createHandle();
    void _destroyHandle();
    void _setHandleParam(const MlSfdParam* param);
    int _playStartSingle();
    int _playStartMulti();
    void _updateFrame();

    static void* _usrMwsfdMalloc(void* user, uint32_t size);
    static void _usrMwsfdFree(void* user, void* p);

protected:
    int _entryCount() const;
    int _analyzeStart(int buffer_kind, void* buffer, IzHeap* heap);
    int _allocSoundWork();
    void _freeSoundWork();
    void _appendEntry(MlSfdMovieEntry* entry);

    MlSfdMovieEntry* m_movies;
    int32_t m_soundType;
    void* m_soundWork;
    MlSfdAnalyze* m_analyzer;
    MwsfdCrePrm m_creation;
    MWPLY* m_handle;
    MwsfdFrmObj m_frame;
    unsigned m_audioCh;
    unsigned m_videoCh;
    char m_key[33];
};
