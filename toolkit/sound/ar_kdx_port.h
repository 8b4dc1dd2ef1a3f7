// KDX stream ports of the sound layer: one KDX playback handle or KIX player
// per port, with a 0..1 volume scale on a square-law curve, timed fades,
// pause, pan, loops, seamless lists and a status mirror.
#pragma once

#include <cstdint>

#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/kixp.h"
#include "system/iz_base.h"

// Holds the state and interface of a port that plays through one of two library handles, with
// m_kdxt or m_kixp set but never both. HandleCreate picks the handle and its work memory, the play
// and volume calls act on whichever exists, and regular calls to Execute refresh the status and
// error code and move fades on. The plain functions at the end offer most of these operations by
// port number.
enum : int {
    AR_ERR_BAD_PORT = -0x80003,
    AR_ERR_NO_MEMORY = -0x80008,
};

// Bits of m_flags. AR_PORT_LOOP_REQUEST is the wish read by the next AFS, file or seamless start,
// while AR_PORT_LOOP_ENABLED is the switch kept by LoopEnableSet; neither changes the other.
enum : uint32_t {
    AR_PORT_WORK_OWNED = 0x1,
    AR_PORT_ERROR_SEEN = 0x2,
    AR_PORT_LOOP_REQUEST = 0x4,
    AR_PORT_FADING = 0x8,
    AR_PORT_FADE_STOP = 0x20,
    AR_PORT_3D = 0x40,
    AR_PORT_LOOP_ENABLED = 0x80,
};

// The library's volume units: 0 full output, -960 silence.
constexpr int AR_VOLUME_SILENT = -960;
constexpr int AR_KHX_WORK_SIZE = 8192;

// Owns its library handle, file name and khx buffer, and the work buffer only if it allocated that
// itself. The destructor releases them through HandleDestroy.
class ArKdxPort : public IzBase {
public:
    ArKdxPort();
    ~ArKdxPort() override;

    int HandleCreate(int channels, int samplingRate, int streams, void* work, int reloadSectors, int kixTracks,
                     bool threeD);
    void HandleDestroy();
    int HandleCheck() const { return m_kdxt != nullptr ? 1 : 0; }
    void DecodeKhxAttach();
    void DecodeKhxDetach();

    int PlayStartAfs(int partition, int file, int loopStart, int loopCount);
    int PlayStartFile(const char* path, const char* name, int loopStart, int loopCount);
    int PlayStartMemory(void* data);
    int PlayStartMemoryIndex(void* index, int entry);
    void PlayStop();

    void SeamlessPlayEntry(const char* name);
    void SeamlessPlayEntryAfs(int partition, int file);
    void SeamlessPlayStart();
    void SeamlessPlayReset();
    void SeamlessPlayStop();

    void LoopEnableSet(int on);
    int LoopEnableGet() const { return (m_flags & AR_PORT_LOOP_ENABLED) != 0 ? 1 : 0; }
    int LoopCountGet();
    void PauseSet(int on);
    int PauseSwitchGet() const { return m_pause; }

    int StatusGet() const { return m_status; }
    int ErrorCodeGet() const { return m_errorCode; }
    int PlaySampleGet();
    int NumSampleGet();

    void VolumeSet(float level, int track);
    float VolumeGet(int track);
    void VolumeDirectSet(int volume, int track);
    int VolumeDirectGet(int track);
    int VolumeRangeMax(int level);
    int VolumeRangeMin(int level);
    int VolumeRange(int full, int quiet);
    void AutoFadeStart(unsigned frames, float target, int stopAtEnd, int track);
    void AutoFadeStop() { m_flags &= ~AR_PORT_FADING; }
    // Returns the flag's own value, 8, while a fade runs, so test for nonzero and not against 1.
    int AutoFadeCheck() const { return (m_flags & AR_PORT_FADING) != 0 ? int(AR_PORT_FADING) : 0; }
    int AutoStopCheck() const;
    void PanpotSet(float pan);
    float PanpotGet();
    void PanpotSet3D(float pan, float distance);
    void PanpotDirectSet3D(int pan, int distance);

    // Fade lengths are counted in calls to this method, so the calling rate sets how long a fade
    // lasts.
    int Execute();

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t bits) { m_flags |= bits; }
    void ClearFlags(uint32_t bits) { m_flags &= ~bits; }
    // The size computed by HandleCreate, also when the caller supplied the buffer, and 0 without a
    // handle.
    unsigned GetWorkSize() const { return m_workSize; }
    KDXT_HANDLE GetKdxHandle() const { return m_kdxt; }
    KIXP_HANDLE GetKixHandle() const { return m_kixp; }

private:
    bool _HasHandle() const { return m_kdxt != nullptr || m_kixp != nullptr; }
    void _ApplyVolume(int volume, int track);
    int _ReadVolume(int track);
    void _StartLoopCalls(int loopStart, int loopCount);

    uint32_t m_flags;
    KDXT_HANDLE m_kdxt;
    KIXP_HANDLE m_kixp;
    // Status in KDXT numbering, written by Execute and reset to 0 by HandleDestroy.
    int32_t m_status;
    int32_t m_pause;
    // Owned by the port. It has to live until another file start has replaced the stream or the
    // handle is destroyed.
    char* m_fileName;
    // Freed by the port only while AR_PORT_WORK_OWNED is set.
    void* m_work;
    uint32_t m_workSize;
    // Non-null only while attached to a live KDXT handle, which also makes it the test for being
    // attached.
    void* m_khxWork;
    uint32_t m_khxSize;
    // Set to 1 for a 3D handle whatever the caller asked. The pan methods treat 2 as a case of its
    // own.
    int32_t m_channels;
    int32_t m_streams;
    int32_t m_samplingRate;
    int32_t m_kixTracks;
    int32_t m_errorCode;
    // Ends of the volume range in library units: level 1 maps to m_fullLevel, and levels just
    // above 0 come close to m_quietLevel.
    int16_t m_fullLevel;
    int16_t m_quietLevel;
    // At least 2 once AutoFadeStart has set AR_PORT_FADING, since shorter fades are applied at
    // once.
    uint32_t m_fadeFrames;
    uint32_t m_fadeDone;
    // Kept as a level, not a volume, so that Execute can interpolate in a straight line and apply
    // the curve afterwards.
    float m_fadeStart;
    float m_fadeTarget;
    int32_t m_fadeTrack;
};

// Work bytes of a handle for these settings.
unsigned ArKdxWorkSize(int channels, int samplingRate, int streams, int kixTracks, bool threeD);
// The square-law curve from a 0..1 level to a volume over full..quiet, and back.
int ArKdxLevelToVolume(float level, int full, int quiet);
float ArKdxVolumeToLevel(int volume, int full, int quiet);

int ArKdxHandleCreate(int port, int channels, int samplingRate, int streams, void* work, int reloadSectors,
                      int kixTracks);
int ArKdxHandleCreate3D(int port, int samplingRate, int streams, void* work, int reloadSectors, int kixTracks);
int ArKdxHandleDestroy(int port);
int ArKdxHandleCheck(int port);
int ArKdxFreePortSearch();
void ArKdxDecodeKhxAttach(int port);
void ArKdxDecodeKhxDetach(int port);

int ArKdxPlayStartAfs(int port, int partition, int file, int loop, int loopStart, int loopCount);
int ArKdxPlayStartFile(int port, const char* path, const char* name, int loop, int loopStart, int loopCount);
int ArKdxPlayStartMemory(int port, void* data);
int ArKdxPlayStartMemoryIndex(int port, void* index, int entry);
void ArKdxPlayStop(int port);

void ArKdxSeamlessPlayEntry(int port, char* name);
void ArKdxSeamlessPlayEntryAfs(int port, int partition, int file);
void ArKdxSeamlessPlayStart(int port);
void ArKdxSeamlessPlayReset(int port);
void ArKdxSeamlessPlayStop(int port);

void ArKdxLoopEnableSet(int port, int on);
int ArKdxLoopEnableGet(int port);
int ArKdxLoopCountGet(int port);
void ArKdxPauseOn(int port);
void ArKdxPauseOff(int port);
int ArKdxPauseSwitchGet(int port);

int ArKdxStatusGet(int port);
int ArKdxErrorCodeGet(int port);
int ArKdxPlaySampleGet(int port);
int ArKdxNumSampleGet(int port);

void ArKdxVolumeSet(int port, float level, int track);
float ArKdxVolumeGet(int port, int track);
void ArKdxVolumeDirectSet(int port, int volume, int track);
int ArKdxVolumeDirectGet(int port, int track);
int ArKdxVolumeRangeMax(int port, int level);
int ArKdxVolumeRangeMin(int port, int level);
int ArKdxVolumeRange(int port, int full, int quiet);
void ArKdxAutoFadeStart(int port, unsigned frames, float target, int stopAtEnd, int track);
void ArKdxAutoFadeStop(int port);
int ArKdxAutoFadeCheck(int port);
int ArKdxAutoStopCheck(int port);
void ArKdxPanpotSet(int port, float pan);
float ArKdxPanpotGet(int port);
