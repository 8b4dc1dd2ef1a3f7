// Renderer voices: the API-side handle of one sounding waveform, which owns a
// voice register and a stream controller that cuts the sound data into chunks
// and feeds them, in playing order and with loops, into the voice's joint.
// Memory voices play data in memory; file voices stream it through a
// streamer.
#pragma once
#include <cstdint>

#include "middleware/audio/kel_kdxdec.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_vocreg.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_sj.h"
#include "middleware/base/kel_utfrtv.h"
#include "middleware/fs/kelfs_manager.h"
#include "middleware/fs/kelfs_streamer.h"

class KelAcAllocator : public KelAllocator {};

class KelAcStreamController : public KelAcAllocator {
public:
    enum State { STATE_IDLE = 0, STATE_RUNNING = 1, STATE_ENDED = 2, STATE_ERROR = 3 };
    enum { MAX_REGIONS = 3 };
    struct Region {
        uint32_t offset;
        uint32_t size;
    };

    virtual void Destroy();
    // 1 when the controller is gone.
    virtual int32_t TryDestroy();
    virtual void SetOutputSj(KelSjObj* sj) { sj_ = sj; }
    virtual void SetBandWidth(float) {}
    virtual float GetBufferedTime() { return 0.0f; }
    virtual void Execute() = 0;
    virtual ~KelAcStreamController() {}

    int32_t GetState() const { return state_; }
    // Back to the first region and running.
    virtual void Reset();
    void SetRunFlag(int32_t run) { run_ = run; }
    void SetAutoLoop(int32_t on) { autoLoop_ = on; }
    int32_t GetAutoLoop() const { return autoLoop_; }
    uint32_t GetNumRegions() const { return numRegions_; }
    const Region& GetRegion(uint32_t i) const { return regions_[i]; }
    int32_t IsLooping() const { return loop_; }
    uint32_t GetLoopRegion() const { return loopRegion_; }

protected:
    // Regions from the rows of a region table: column 0 the bytes (offsets
    // from base), column 1 a byte that is 1 for the looping row; the first
    // three rows. forceAutoLoop loops region 0 whatever the rows say.
    void _regionsFromTable(const _kel_utf_rtv_obj* table, const uint8_t* base, uint32_t dataPoolOffset,
                           int32_t rawCells, int32_t forceAutoLoop);
    // The next region to hand out, advancing unless it loops; false when all
    // are out.
    bool _takeNextRegion(Region* region);

    KelSjObj* sj_ = nullptr;
    uint32_t numRegions_ = 0;
    Region regions_[MAX_REGIONS] = {};
    uint8_t loop_ = 0;
    uint16_t loopRegion_ = 0;
    int32_t state_ = STATE_IDLE;
    int32_t run_ = 0;
    uint8_t end_ = 0;
    uint8_t nextRegion_ = 0;
    int32_t prepared_ = 0;
    int32_t autoLoop_ = 0;
};

class KelAcStreamControllerMemory : public KelAcStreamController {
public:
    static KelAcStreamControllerMemory* Create(_kelheap_struct* heap, const void* data, uint32_t size);
    void Execute() override;
    ~KelAcStreamControllerMemory() override {}

private:
    KelAcStreamControllerMemory() = default;
    void _prepare();

    _kelheap_struct* heap_ = nullptr;
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    _kel_kdxdec_info info_ = {};
};

class KelAcStreamControllerFile : public KelAcStreamController {
public:
    enum { PATH_SIZE = 256, TABLE_READ_SIZE = 2048 };
    // Null (reported) when the streamer cannot be made or the path is too long.
    static KelAcStreamControllerFile* Create(_kelheap_struct* heap, KelFsManager* manager, const char* directory,
                                             const char* fileName, float bitRate);
    void Destroy() override;
    int32_t TryDestroy() override;
    void SetOutputSj(KelSjObj* sj) override;
    void SetBandWidth(float bitsPerSecond) override;
    float GetBufferedTime() override;
    void Execute() override;
    // A replay streams the regions again.
    void Reset() override;
    ~KelAcStreamControllerFile() override {}

private:
    KelAcStreamControllerFile() = default;
    void _readRegionTable();

    _kelheap_struct* heap_ = nullptr;
    KelFsStreamer* streamer_ = nullptr;
    KelFsManager* manager_ = nullptr;
    char path_[PATH_SIZE] = {};
    int32_t nextFile_ = 0;
    int32_t supplyTerminated_ = 0;
};

class KelSrVoice : public KelAllocator {
public:
    enum Status { STATUS_STOPPED = 0, STATUS_STARTING = 1, STATUS_PLAYING = 2, STATUS_ENDED = 3, STATUS_ERROR = 4 };
    struct ConfigParameter {
        KelSrObjMaster* master;
        const char* synthName;
        uint32_t channels;
        float samplingRate;
        int32_t priority;
        uint32_t format;
        uint32_t syncId;
    };

    virtual void Destroy();
    virtual ~KelSrVoice();
    // Hands the register back and destroys the joint.
    virtual void Finalize();
    virtual KelAcStreamController* CreateStreamController() = 0;
    virtual void DestroyStreamController();
    virtual int32_t TryDestroyStreamController();

    // Outside the renderer's locks: the controller and the register's joint.
    int32_t SetupOutsideOfCriticalSection();
    void ShutdownOutsideOfCriticalSection();
    // 1 when the controller is gone.
    int32_t TryShutdownOutsideOfCriticalSection();

    void Play();
    void Release();
    void Stop();
    void Pause(int32_t pause);
    void Update();
    void SetVolume(float volume);
    void SetPitch(float cents);
    void SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain);
    void SetFilterCutOff(float low, float high);
    void SetDrySendLevel(uint32_t output, float level);
    void SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float level);
    void SetWetSendLevel(uint32_t index, float level);
    void SetPredelayTime(float ms);
    void SetStreamFlag(uint32_t flag);
    void SetPriority(int32_t priority);
    int32_t GetPriority() const;
    void SetAutoLoop(int32_t on);
    int32_t GetAutoLoop() const;

    int32_t GetStatus() const { return status_; }
    // 1 in stopped or ended; otherwise advances the voice once and gives 0.
    int32_t CanDestroy();
    // Whether the voice still has its register.
    int32_t DoesThisStillLive() const;
    // Called by the register when it is taken from this voice.
    void ResetVoiceReg();
    float GetBufferedTime();
    uint32_t GetNumPlayedSamples() const;
    void Execute();

    KelSrVoiceRegMaster* GetVoiceReg() const { return reg_; }
    KelAcStreamController* GetStreamController() const { return controller_; }
    KelSjObj* GetSj() const { return sj_; }

protected:
    KelSrVoice() = default;
    int32_t Initialize(const ConfigParameter& config, uint32_t streamFlag);
    _kelheap_struct* _heap() const { return master_->GetHeap(); }

    KelSrObjMaster* master_ = nullptr;
    const char* synthName_ = nullptr;
    uint32_t channels_ = 0;
    float samplingRate_ = 0.0f;
    int32_t status_ = STATUS_STOPPED;
    KelSjObj* sj_ = nullptr;
    KelAcStreamController* controller_ = nullptr;
    KelSrVoiceRegMaster* reg_ = nullptr;
    int32_t stopRequested_ = 0;
    int32_t paused_ = 0;
    uint32_t format_ = 0;

    // A universal joint of 6 links, without a lock, of temporary blocks.
    int32_t CreateSj();
    void DestroySj();
    // A free register, or one the manager takes from a lower priority.
    KelSrVoiceRegMaster* GetVoiceReg(int32_t priority, uint32_t channels, uint32_t format);
    void FreeVoiceReg();

private:
    void _executeController();
};

class KelSrVoiceMemory : public KelSrVoice {
public:
    struct ConfigParameter {
        KelSrVoice::ConfigParameter base;
        const void* data;
        uint32_t size;
    };
    static KelSrVoiceMemory* Create(const ConfigParameter& config);
    KelAcStreamController* CreateStreamController() override;
    ~KelSrVoiceMemory() override {}

private:
    KelSrVoiceMemory() = default;
    const void* data_ = nullptr;
    uint32_t size_ = 0;
};

class KelSrVoiceFile : public KelSrVoice {
public:
    struct ConfigParameter {
        KelSrVoice::ConfigParameter base;
        float bitRate;
        KelFsManager* manager;
        const char* directory;
        const char* fileName;
    };
    static KelSrVoiceFile* Create(const ConfigParameter& config);
    KelAcStreamController* CreateStreamController() override;
    ~KelSrVoiceFile() override {}

private:
    KelSrVoiceFile() = default;
    KelFsManager* manager_ = nullptr;
    const char* directory_ = nullptr;
    const char* fileName_ = nullptr;
    float bitRate_ = 0.0f;
};
