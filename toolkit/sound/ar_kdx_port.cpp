// KDX stream ports: the port object and the index-checked plain functions.
#include "toolkit/sound/ar_kdx_port.h"

#include <cmath>

#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kdxt_sls.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_system.h"
#include "toolkit/sound/ar_system.h"

namespace {

// Drives one stream per port through either a KDXT handle or a KIXP player, chosen at creation by
// whether a track count is given. Starts, stops, pause and volume go straight to the library,
// while Execute brings error codes, status and timed fades up to date, one fade step per call. The
// plain functions look a port up by number, do nothing or return a fallback when there is none,
// and otherwise forward to it. Before a normal start or a volume change they also cancel a running
// fade, which the methods themselves leave running.
const char* const kNoHandle = "[Ar] KDX & KIX handle is not create.\n";
const char* const kNoKdxHandle = "[Ar] KDX handle is not create.\n";

int _ClampVolume(int volume) {
    if (volume < AR_VOLUME_SILENT) {
        return AR_VOLUME_SILENT;
    }
    return volume > 0 ? 0 : volume;
}

bool _InRange(int level) { return level >= AR_VOLUME_SILENT && level <= 0; }

}  // namespace

// Adds one spare stream to the requested count, rounds up to 2048-byte blocks and adds fixed
// amounts. Two channels at 48000 Hz with one stream and no KIX tracks give perStream 54545, s
// 109090, b 110592 and a result of 143844. HandleCreate reports this size to the library, so a
// caller's own buffer must be at least this large.
unsigned ArKdxWorkSize(int channels, int samplingRate, int streams, int kixTracks, bool threeD) {
    int u = samplingRate / 1000;
    int perStream = threeD ? 25000 * u / 44 : channels * 25000 * u / 44;
    int s = (streams + 1) * perStream;
    // Adding a full 2048 moves to the next block even from an exact multiple: 2048 becomes 4096,
    // so b stays larger than s.
    int b = (s + 2048) / 2048 * 2048;
    if (kixTracks <= 0) {
        return unsigned(threeD ? b + 16676 : b + 16576 * channels + 100);
    }
    return unsigned(threeD ? (b + 16612) * kixTracks + 64 : (b + 16576 * channels + 36) * kixTracks + 64);
}

// The volume falls with the square of the distance from level 1. With full 0 and quiet -960, level
// 0.5 gives c = 0.5 and a volume of -240. The result is truncated toward zero, so a level read
// back can differ slightly from the one set.
int ArKdxLevelToVolume(float level, int full, int quiet) {
    // Exactly 0 means silence even when quiet is a louder value.
    if (level == 0.0f) {
        return AR_VOLUME_SILENT;
    }
    float clamped = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
    float c = 1.0f - clamped;
    return int(float(full) + float(quiet - full) * c * c);
}

// Inverts the curve: -240 over 0..-960 gives ratio 0.25, whose root 0.5 leaves level 0.5. Silence
// is answered first so that it reads as 0 under any range.
float ArKdxVolumeToLevel(int volume, int full, int quiet) {
    if (volume == AR_VOLUME_SILENT) {
        return 0.0f;
    }
    if (full == quiet) {
        // A range of one level: at or above it is full, below it silent.
        return volume >= full ? 1.0f : 0.0f;
    }
    float ratio = float(volume - full) / float(quiet - full);
    // A volume louder than full gives a negative ratio, whose square root would be NaN; it reads
    // as level 1 instead.
    if (ratio < 0.0f) {
        ratio = 0.0f;
    }
    return 1.0f - std::sqrt(ratio);
}

ArKdxPort::ArKdxPort()
    : m_flags(0),
      m_kdxt(nullptr),
      m_kixp(nullptr),
      m_status(0),
      m_pause(0),
      m_fileName(nullptr),
      m_work(nullptr),
      m_workSize(0),
      m_khxWork(nullptr),
      m_khxSize(0),
      m_channels(2),
      m_streams(1),
      m_samplingRate(48000),
      m_kixTracks(0),
      m_errorCode(0),
      m_fullLevel(0),
      m_quietLevel(AR_VOLUME_SILENT),
      m_fadeFrames(0),
      m_fadeDone(0),
      m_fadeStart(0.0f),
      m_fadeTarget(0.0f),
      m_fadeTrack(-1) {}

ArKdxPort::~ArKdxPort() { HandleDestroy(); }

// Creates a KDXT handle when kixTracks is zero or less, otherwise a KIXP player with that many
// tracks. With a null work the port allocates and owns the buffer; a given one stays the caller's
// and must outlive the handle. A refusal by the library returns 0 just as success does, so the
// handle getters tell the two apart.
int ArKdxPort::HandleCreate(int channels, int samplingRate, int streams, void* work, int reloadSectors,
                            int kixTracks, bool threeD) {
    if (streams <= 0) {
        streams = IzKdxSystemGetMaxOpenFile();
    }
    // The earlier handle and its buffer go first, so a create that fails leaves the port empty and
    // not on its old handle.
    HandleDestroy();
    if (threeD) {
        channels = 1;
    }
    unsigned size = ArKdxWorkSize(channels, samplingRate, streams, kixTracks, threeD);
    if (work == nullptr) {
        work = IzHeapAlloc(size, 0);
        if (work == nullptr) {
            return AR_ERR_NO_MEMORY;
        }
        // Ownership is recorded before the library call, so the failure path through HandleDestroy
        // frees the buffer too.
        m_flags |= AR_PORT_WORK_OWNED;
    }
    m_work = work;
    m_workSize = size;
    m_channels = channels;
    m_samplingRate = samplingRate;
    m_streams = streams;
    m_kixTracks = kixTracks > 0 ? kixTracks : 0;
    if (kixTracks <= 0) {
        m_kdxt = threeD ? KDXT_Create3D(work, int32_t(size)) : KDXT_Create(channels, work, int32_t(size));
    } else {
        m_kixp = threeD ? KIXP_Create3D(kixTracks, work, int32_t(size))
                        : KIXP_Create(kixTracks, channels, work, int32_t(size));
    }
    if (!_HasHandle()) {
        // The library refused the handle: the port stays without one and
        // answers as such instead of passing a null handle on.
        IzErrorPrint("[Ar] KDX & KIX handle creation failed.");
        HandleDestroy();
        return 0;
    }
    if (threeD) {
        m_flags |= AR_PORT_3D;
    } else {
        m_flags &= ~AR_PORT_3D;
    }
    // Each successful create discards earlier VolumeRange settings in favour of the system
    // defaults. Track -1 addresses the whole output.
    SdSystem* system = _ArSystemGet();
    m_fullLevel = system->defaultFull;
    m_quietLevel = system->defaultQuiet;
    _ApplyVolume(_ClampVolume(m_fullLevel), -1);
    if (reloadSectors > 0 && m_kdxt != nullptr) {
        KDXT_SetReloadSct(m_kdxt, reloadSectors);
    }
    m_flags |= AR_PORT_LOOP_ENABLED;
    return 0;
}

// Can be called repeatedly, since each release is guarded. The handle goes before its work buffer
// and file name, because the library may use both while the handle lives. Pause, fade and loop
// settings are left as they are.
void ArKdxPort::HandleDestroy() {
    if (m_kdxt != nullptr) {
        // Detaching needs a live handle. After KDXT_Destroy and the null assignment,
        // DecodeKhxDetach would return early and leak its buffer.
        DecodeKhxDetach();
        KDXT_Destroy(m_kdxt);
        m_kdxt = nullptr;
    }
    if (m_kixp != nullptr) {
        KIXP_Destroy(m_kixp);
        m_kixp = nullptr;
    }
    m_status = 0;
    if ((m_flags & AR_PORT_WORK_OWNED) != 0 && m_work != nullptr) {
        IzHeapFree(m_work, 0);
    }
    m_flags &= ~AR_PORT_WORK_OWNED;
    m_work = nullptr;
    m_workSize = 0;
    if (m_fileName != nullptr) {
        IzHeapFree(m_fileName, 0);
        m_fileName = nullptr;
    }
}

// At most one buffer is attached at a time, so a second call does nothing. A failed allocation
// leaves the port unattached without a report.
void ArKdxPort::DecodeKhxAttach() {
    if (m_kdxt == nullptr || m_khxWork != nullptr) {
        return;
    }
    m_khxWork = IzHeapAlloc(AR_KHX_WORK_SIZE, 0);
    if (m_khxWork == nullptr) {
        return;
    }
    m_khxSize = AR_KHX_WORK_SIZE;
    KDXT_AttachKhx(m_kdxt, m_khxWork, AR_KHX_WORK_SIZE);
}

void ArKdxPort::DecodeKhxDetach() {
    if (m_kdxt == nullptr || m_khxWork == nullptr) {
        return;
    }
    KDXT_DetachKhx(m_kdxt);
    IzHeapFree(m_khxWork, 0);
    m_khxWork = nullptr;
    m_khxSize = 0;
}

// Both callers reach this only with a KIXP player present. Looping is switched off explicitly when
// not requested, so that an earlier stream's setting does not carry over.
void ArKdxPort::_StartLoopCalls(int loopStart, int loopCount) {
    if ((m_flags & AR_PORT_LOOP_REQUEST) != 0) {
        KIXP_SetLpInfo(m_kixp, loopStart, loopCount);
        KIXP_SetLpSw(m_kixp, 1);
    } else {
        KIXP_SetLpSw(m_kixp, 0);
    }
}

// Returns 1 once the request is handed to the library, which does not yet mean that sound is
// playing. AR_PORT_LOOP_REQUEST must be settled beforehand. A KDXT handle ignores loopStart and
// loopCount; only a KIXP player uses them.
int ArKdxPort::PlayStartAfs(int partition, int file, int loopStart, int loopCount) {
    if (!_HasHandle()) {
        IzErrorPrint("%s", kNoHandle);
        return 0;
    }
    bool loop = (m_flags & AR_PORT_LOOP_REQUEST) != 0;
    if (m_kdxt != nullptr) {
        if (loop) {
            KDXT_StartAfsLp(m_kdxt, partition, file);
        } else {
            KDXT_StartAfs(m_kdxt, partition, file);
        }
    } else {
        KIXP_StartAfs(m_kixp, partition, file);
        _StartLoopCalls(loopStart, loopCount);
    }
    return 1;
}

// The early exits leave the current stream and its name untouched, because nothing changes until a
// new name has been built.
int ArKdxPort::PlayStartFile(const char* path, const char* name, int loopStart, int loopCount) {
    if (!_HasHandle()) {
        IzErrorPrint("%s", kNoHandle);
        return 0;
    }
    // The limit covers KDXF and KDXT handles together: with a limit of 8, a start is refused once
    // 8 are counted.
    if (_IzKdxSystemGetCurrentNumberKDXF() + _IzKdxSystemGetCurrentNumberKDXT() >= IzKdxSystemGetMaxOpenFile()) {
        IzErrorPrint("%s", "[Ar] max open file over of KDX stream.\n");
        return 0;
    }
    IzFileServer* server = IzFileServerGetCurrent();
    if (server == nullptr) {
        IzErrorPrint("File server does not exist.");
        return 0;
    }
    // The library keeps reading the playing stream's name (a looped file is
    // opened again on every pass), so the old name goes only once the new
    // start has replaced that stream.
    char* fileName = nullptr;
    // The port takes over the buffer returned through fileName and later frees it with IzHeapFree.
    // A result of -1 and a pointer left null both count as failure.
    if (server->SetFilename(&fileName, path, name) == -1 || fileName == nullptr) {
        return 0;
    }
    bool loop = (m_flags & AR_PORT_LOOP_REQUEST) != 0;
    if (m_kdxt != nullptr) {
        if (loop) {
            KDXT_StartFnameLp(m_kdxt, fileName);
        } else {
            KDXT_StartFname(m_kdxt, fileName);
        }
    } else {
        KIXP_StartFname(m_kixp, fileName, nullptr);
        _StartLoopCalls(loopStart, loopCount);
    }
    if (m_fileName != nullptr) {
        IzHeapFree(m_fileName, 0);
    }
    m_fileName = fileName;
    return 1;
}

// Works on a KDXT handle only. The port stores no reference to data and never frees it.
int ArKdxPort::PlayStartMemory(void* data) {
    if (m_kdxt == nullptr) {
        IzErrorPrint("%s", kNoKdxHandle);
        return 0;
    }
    KDXT_StartMem(m_kdxt, data);
    return 1;
}

int ArKdxPort::PlayStartMemoryIndex(void* index, int entry) {
    if (m_kdxt == nullptr) {
        IzErrorPrint("%s", kNoKdxHandle);
        return 0;
    }
    KDXT_StartMemIdx(m_kdxt, index, entry);
    return 1;
}

void ArKdxPort::PlayStop() {
    if (m_kdxt != nullptr) {
        KDXT_Stop(m_kdxt);
    } else if (m_kixp != nullptr) {
        KIXP_Stop(m_kixp);
    }
}

void ArKdxPort::SeamlessPlayEntry(const char* name) {
    if (m_kdxt != nullptr && name != nullptr) {
        KDXT_EntryFname(m_kdxt, name);
    }
}

void ArKdxPort::SeamlessPlayEntryAfs(int partition, int file) {
    if (m_kdxt != nullptr) {
        KDXT_EntryAfs(m_kdxt, partition, file);
    }
}

// The loop setting must reach the library before the start. ArKdxSeamlessPlayStart takes no loop
// argument, so the bit holds what the last AFS or file start left, unless SetFlags or ClearFlags
// changed it.
void ArKdxPort::SeamlessPlayStart() {
    if (m_kdxt != nullptr) {
        KDXT_SetSeamlessLp(m_kdxt, (m_flags & AR_PORT_LOOP_REQUEST) != 0 ? 1 : 0);
        KDXT_StartSeamless(m_kdxt);
    }
}

// Resets the entries only in status 0 or 5, the values Execute reports as idle. The mirrored
// status is tested, so a stream that ended since the last Execute still counts as busy.
void ArKdxPort::SeamlessPlayReset() {
    if (m_kdxt != nullptr && (m_status == 0 || m_status == 5)) {
        KDXT_ResetEntry(m_kdxt);
    }
}

void ArKdxPort::SeamlessPlayStop() {
    if (m_kdxt != nullptr) {
        KDXT_ReleaseSeamless();
    }
}

// The bit is stored even without a handle, but only a KDXT handle passes the setting on to the
// library.
void ArKdxPort::LoopEnableSet(int on) {
    if (on != 0) {
        m_flags |= AR_PORT_LOOP_ENABLED;
    } else {
        m_flags &= ~AR_PORT_LOOP_ENABLED;
    }
    if (m_kdxt != nullptr) {
        KDXT_SetLpFlg(m_kdxt, on != 0 ? 1 : 0);
    }
}

int ArKdxPort::LoopCountGet() { return m_kdxt != nullptr ? KDXT_GetLpCnt(m_kdxt) : 0; }

// The switch is kept even without a handle, so PauseSwitchGet reports the last request and not the
// library's state.
void ArKdxPort::PauseSet(int on) {
    m_pause = on != 0 ? 1 : 0;
    if (m_kdxt != nullptr) {
        KDXT_Pause(m_kdxt, m_pause);
    } else if (m_kixp != nullptr) {
        KIXP_Pause(m_kixp, m_pause);
    }
}

// Only the sample count is returned and the time scale is dropped, so converting to seconds needs
// the sampling rate from elsewhere. A KIXP player yields 0.
int ArKdxPort::PlaySampleGet() {
    if (m_kdxt == nullptr) {
        return 0;
    }
    int32_t count = 0;
    int32_t scale = 0;
    KDXT_GetTime(m_kdxt, &count, &scale);
    return count;
}

// Asks for the live status, not the mirror, and answers 0 until it has reached 2.
int ArKdxPort::NumSampleGet() {
    if (m_kdxt == nullptr || KDXT_GetStat(m_kdxt) < 2) {
        return 0;
    }
    return KDXT_GetNumSmpl(m_kdxt);
}

// Expects a clamped volume. track matters only for a KIXP player, where zero or more selects one
// track and a negative number the whole output.
void ArKdxPort::_ApplyVolume(int volume, int track) {
    if (m_kdxt != nullptr) {
        KDXT_SetOutVol(m_kdxt, volume);
    } else if (m_kixp != nullptr) {
        if (track >= 0) {
            KIXP_SetTrackVol(m_kixp, track, volume);
        } else {
            KIXP_SetOutVol(m_kixp, volume);
        }
    }
}

// Needs a handle: without one it would fall through to the KIXP calls with null, so callers test
// _HasHandle first.
int ArKdxPort::_ReadVolume(int track) {
    if (m_kdxt != nullptr) {
        return int16_t(KDXT_GetOutVol(m_kdxt));
    }
    if (track >= 0) {
        return KIXP_GetTrackVol(m_kixp, track);
    }
    return KIXP_GetOutVol(m_kixp);
}

void ArKdxPort::VolumeSet(float level, int track) {
    _ApplyVolume(_ClampVolume(ArKdxLevelToVolume(level, m_fullLevel, m_quietLevel)), track);
}

float ArKdxPort::VolumeGet(int track) {
    if (!_HasHandle()) {
        return 0.0f;
    }
    return ArKdxVolumeToLevel(_ReadVolume(track), m_fullLevel, m_quietLevel);
}

void ArKdxPort::VolumeDirectSet(int volume, int track) { _ApplyVolume(_ClampVolume(int16_t(volume)), track); }

int ArKdxPort::VolumeDirectGet(int track) { return _HasHandle() ? _ReadVolume(track) : AR_VOLUME_SILENT; }

int ArKdxPort::VolumeRangeMax(int level) {
    if (_InRange(m_fullLevel)) {
        m_fullLevel = int16_t(level);
    }
    return m_fullLevel;
}

int ArKdxPort::VolumeRangeMin(int level) {
    if (_InRange(m_quietLevel)) {
        m_quietLevel = int16_t(level);
    }
    return m_quietLevel;
}

// The range only steers later conversions. Nothing is sent to the library, so the output keeps its
// loudness until the next VolumeSet or fade step.
int ArKdxPort::VolumeRange(int full, int quiet) {
    VolumeRangeMax(full);
    return VolumeRangeMin(quiet);
}

// Sets up a fade that Execute carries out from the current output level. Steps are even in level,
// not in volume, so the square-law curve still applies.
void ArKdxPort::AutoFadeStart(unsigned frames, float target, int stopAtEnd, int track) {
    // Zero or one frame sets the target at once, which also keeps a zero m_fadeFrames out of
    // Execute's division.
    if (frames < 2) {
        m_flags &= ~AR_PORT_FADING;
        VolumeSet(target, track);
        return;
    }
    if (stopAtEnd != 0) {
        m_flags |= AR_PORT_FADE_STOP;
    } else {
        m_flags &= ~AR_PORT_FADE_STOP;
    }
    m_fadeDone = 0;
    m_fadeFrames = frames;
    m_fadeTarget = target;
    m_fadeTrack = track;
    if (m_kdxt != nullptr) {
        m_fadeStart = ArKdxVolumeToLevel(int16_t(KDXT_GetOutVol(m_kdxt)), m_fullLevel, m_quietLevel);
    } else if (m_kixp != nullptr) {
        m_fadeStart = ArKdxVolumeToLevel(KIXP_GetOutVol(m_kixp), m_fullLevel, m_quietLevel);
    } else {
        m_fadeStart = 0.0f;
    }
    m_flags |= AR_PORT_FADING;
}

// AR_PORT_FADE_STOP stays set after a fade ends or is cancelled, so it counts only together with
// AR_PORT_FADING.
int ArKdxPort::AutoStopCheck() const {
    return (m_flags & AR_PORT_FADING) != 0 && (m_flags & AR_PORT_FADE_STOP) != 0 ? 1 : 0;
}

// Scales -1..1 to -15..15 and drops the fraction: 0.5 gives 7. On a two-channel port pan has no
// effect and both outputs receive -128.
void ArKdxPort::PanpotSet(float pan) {
    if (m_kdxt == nullptr) {
        IzErrorPrint("%s", kNoKdxHandle);
        return;
    }
    float clamped = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    int value = int(clamped * 15.0f);
    if (m_channels != 2) {
        KDXT_SetOutPan(m_kdxt, 0, value);
    } else {
        KDXT_SetOutPan(m_kdxt, 0, -128);
        KDXT_SetOutPan(m_kdxt, 1, -128);
    }
}

// Answers on a 0..1 scale, not the -1..1 that PanpotSet takes: -15 becomes 0.0, 0 becomes 0.5 and
// 15 becomes 1.0.
float ArKdxPort::PanpotGet() {
    if (m_kdxt == nullptr) {
        IzErrorPrint("%s", kNoKdxHandle);
        return 0.5f;
    }
    if (m_channels == 2) {
        return 0.5f;
    }
    return float(KDXT_GetOutPan(m_kdxt, 0) + 15) / 30.0f;
}

void ArKdxPort::PanpotSet3D(float, float) {
    if (m_kdxt == nullptr || (m_flags & AR_PORT_3D) == 0) {
        IzErrorPrint("%s", "[Ar] KDX handle is not create, or not 3D handle.\n");
    }
}

void ArKdxPort::PanpotDirectSet3D(int, int) {
    if (m_kdxt == nullptr || (m_flags & AR_PORT_3D) == 0) {
        IzErrorPrint("%s", "[Ar] KDX handle is not create, or not 3D handle.\n");
    }
}

// Returns 1 when the port is idle, meaning no handle or status 0 or 5, and 0 otherwise. The fade
// comes before the status, so a stop at the fade's end is issued before the status is read.
int ArKdxPort::Execute() {
    if (m_kdxt != nullptr) {
        int code = KDXT_GetErrCode(m_kdxt);
        if (code == 0) {
            m_errorCode = 0;
            m_flags &= ~AR_PORT_ERROR_SEEN;
        } else {
            // Codes other than -1 and -2 are folded into -999. A KIXP player does not update the
            // error code.
            m_errorCode = (code == -1 || code == -2) ? code : -999;
            m_flags |= AR_PORT_ERROR_SEEN;
        }
    } else if (m_kixp == nullptr) {
        return 1;
    }
    if ((m_flags & AR_PORT_FADING) != 0) {
        // Counting before dividing lets the last step reach t = 1 and so the target itself. Four
        // frames from 1 to 0 over 0..-960 pass levels 0.75, 0.5, 0.25 and 0, which are volumes
        // -60, -240, -540 and -960. m_pause is not consulted, so a fade runs on during a pause.
        m_fadeDone += 1;
        float t = float(m_fadeDone) / float(m_fadeFrames);
        float level = m_fadeStart + (m_fadeTarget - m_fadeStart) * t;
        _ApplyVolume(_ClampVolume(ArKdxLevelToVolume(level, m_fullLevel, m_quietLevel)), m_fadeTrack);
        if (m_fadeDone >= m_fadeFrames) {
            if ((m_flags & AR_PORT_FADE_STOP) != 0) {
                PlayStop();
            }
            m_fadeDone = 0;
            m_flags &= ~AR_PORT_FADING;
        }
    }
    if (m_kdxt != nullptr) {
        m_status = KDXT_GetStat(m_kdxt);
        return (m_status == 0 || m_status == 5) ? 1 : 0;
    }
    // KIXP states are translated to the KDXT numbering that StatusGet callers see, so 1 becomes 2
    // and 3 becomes 5. An unlisted value keeps the previous m_status and counts as busy.
    switch (KIXP_GetStat(m_kixp)) {
    case 0:
        m_status = 0;
        return 1;
    case 1:
        m_status = 2;
        break;
    case 2:
        m_status = 3;
        break;
    case 3:
        m_status = 5;
        return 1;
    case 4:
        m_status = 6;
        break;
    default:
        break;
    }
    return 0;
}

int ArKdxHandleCreate(int port, int channels, int samplingRate, int streams, void* work, int reloadSectors,
                      int kixTracks) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->HandleCreate(channels, samplingRate, streams, work, reloadSectors, kixTracks, false)
                        : AR_ERR_BAD_PORT;
}

int ArKdxHandleCreate3D(int port, int samplingRate, int streams, void* work, int reloadSectors, int kixTracks) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->HandleCreate(1, samplingRate, streams, work, reloadSectors, kixTracks, true)
                        : AR_ERR_BAD_PORT;
}

int ArKdxHandleDestroy(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    if (p == nullptr) {
        return AR_ERR_BAD_PORT;
    }
    p->HandleDestroy();
    return 0;
}

int ArKdxHandleCheck(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->HandleCheck() : 0;
}

int ArKdxFreePortSearch() {
    for (int i = 0; i < _ArSystemGet()->portCount; i++) {
        ArKdxPort* p = _ArSystemGetPort(i);
        if (p != nullptr && p->HandleCheck() == 0) {
            return i;
        }
    }
    return -1;
}

void ArKdxDecodeKhxAttach(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->DecodeKhxAttach();
    }
}

void ArKdxDecodeKhxDetach(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->DecodeKhxDetach();
    }
}

namespace {

// Dropping the fade keeps one begun for the old stream from changing or stopping the new one. The
// loop bit is settled here because the start methods read it from the flags. Null is passed
// through for the caller to test.
ArKdxPort* _PortForPlay(int port, int loop) {
    ArKdxPort* p = _ArSystemGetPort(port);
    if (p != nullptr) {
        p->ClearFlags(AR_PORT_FADING);
        if (loop != 0) {
            p->SetFlags(AR_PORT_LOOP_REQUEST);
        } else {
            p->ClearFlags(AR_PORT_LOOP_REQUEST);
        }
    }
    return p;
}

}  // namespace

int ArKdxPlayStartAfs(int port, int partition, int file, int loop, int loopStart, int loopCount) {
    ArKdxPort* p = _PortForPlay(port, loop);
    return p != nullptr ? p->PlayStartAfs(partition, file, loopStart, loopCount) : 0;
}

int ArKdxPlayStartFile(int port, const char* path, const char* name, int loop, int loopStart, int loopCount) {
    ArKdxPort* p = _PortForPlay(port, loop);
    return p != nullptr ? p->PlayStartFile(path, name, loopStart, loopCount) : 0;
}

int ArKdxPlayStartMemory(int port, void* data) {
    ArKdxPort* p = _ArSystemGetPort(port);
    if (p == nullptr) {
        return 0;
    }
    p->ClearFlags(AR_PORT_FADING);
    return p->PlayStartMemory(data);
}

int ArKdxPlayStartMemoryIndex(int port, void* index, int entry) {
    ArKdxPort* p = _ArSystemGetPort(port);
    if (p == nullptr) {
        return 0;
    }
    p->ClearFlags(AR_PORT_FADING);
    return p->PlayStartMemoryIndex(index, entry);
}

void ArKdxPlayStop(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->PlayStop();
        // Without this, a pending stop at the fade's end could cut off a seamless list started
        // later, since that start leaves fades alone.
        p->ClearFlags(AR_PORT_FADING);
    }
}

void ArKdxSeamlessPlayEntry(int port, char* name) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->SeamlessPlayEntry(name);
    }
}

void ArKdxSeamlessPlayEntryAfs(int port, int partition, int file) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->SeamlessPlayEntryAfs(partition, file);
    }
}

void ArKdxSeamlessPlayStart(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->SeamlessPlayStart();
    }
}

void ArKdxSeamlessPlayReset(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->SeamlessPlayReset();
    }
}

void ArKdxSeamlessPlayStop(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->SeamlessPlayStop();
    }
}

void ArKdxLoopEnableSet(int port, int on) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->LoopEnableSet(on);
    }
}

int ArKdxLoopEnableGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->LoopEnableGet() : 0;
}

int ArKdxLoopCountGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->LoopCountGet() : 0;
}

void ArKdxPauseOn(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->PauseSet(1);
    }
}

void ArKdxPauseOff(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->PauseSet(0);
    }
}

int ArKdxPauseSwitchGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->PauseSwitchGet() : 0;
}

// Gives the status as of the last Execute, so a start shows only after the next one. A missing
// port also reads as 0.
int ArKdxStatusGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->StatusGet() : 0;
}

// A missing port and a folded library error both read as -999.
int ArKdxErrorCodeGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->ErrorCodeGet() : -999;
}

int ArKdxPlaySampleGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->PlaySampleGet() : 0;
}

int ArKdxNumSampleGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->NumSampleGet() : 0;
}

// The fade must end first, or the next Execute would overwrite the new level with its own step.
void ArKdxVolumeSet(int port, float level, int track) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->ClearFlags(AR_PORT_FADING);
        p->VolumeSet(level, track);
    }
}

float ArKdxVolumeGet(int port, int track) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->VolumeGet(track) : 0.0f;
}

void ArKdxVolumeDirectSet(int port, int volume, int track) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->ClearFlags(AR_PORT_FADING);
        p->VolumeDirectSet(volume, track);
    }
}

int ArKdxVolumeDirectGet(int port, int track) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->VolumeDirectGet(track) : 0;
}

int ArKdxVolumeRangeMax(int port, int level) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->VolumeRangeMax(level) : port;
}

int ArKdxVolumeRangeMin(int port, int level) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->VolumeRangeMin(level) : port;
}

int ArKdxVolumeRange(int port, int full, int quiet) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->VolumeRange(full, quiet) : port;
}

void ArKdxAutoFadeStart(int port, unsigned frames, float target, int stopAtEnd, int track) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->AutoFadeStart(frames, target, stopAtEnd, track);
    }
}

// The volume stays at the last step reached, and a stop planned for the fade's end no longer
// happens.
void ArKdxAutoFadeStop(int port) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->AutoFadeStop();
    }
}

int ArKdxAutoFadeCheck(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->AutoFadeCheck() : 0;
}

int ArKdxAutoStopCheck(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->AutoStopCheck() : 0;
}

void ArKdxPanpotSet(int port, float pan) {
    if (ArKdxPort* p = _ArSystemGetPort(port)) {
        p->PanpotSet(pan);
    }
}

float ArKdxPanpotGet(int port) {
    ArKdxPort* p = _ArSystemGetPort(port);
    return p != nullptr ? p->PanpotGet() : 0.0f;
}
