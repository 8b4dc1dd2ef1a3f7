// Voice registers, render side: once per rendering pass the slave manager
// carries out the synchronisation commands, lets every slave register carry
// out its command word (build, drive or drop its voice core), move data
// chunks between the shared rings and the core, report status and counters,
// and then advances the synchronisation groups.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_voccore.h"
#include "middleware/audio/kelsr_vocreg.h"
#include "middleware/audio/kelsr_vocreg_sync.h"

class KelSrObjSlave;
class KelSrVoiceRegManagerSlave;

class KelSrVoiceRegSlave : public KelSrVoiceReg {
public:
    enum PauseFactor { PAUSE_BY_COMMAND = 1, PAUSE_BY_SYNC = 2 };

    // Looks at the master register's blocks (addresses); null ("E06083034"
    // with -3) when the register cannot be allocated from blockHeap.
    static KelSrVoiceRegSlave* Create(_kelheap_struct* blockHeap, _kelheap_struct* managerHeap,
                                      KelSrObjSlave* slave, KelSrVoiceRegManagerSlave* manager, uint32_t index,
                                      uint32_t channels, const ComponentAddresses& addresses);
    // The work buffer one register needs for a voice of this format.
    static uint32_t GetRequiredMemorySize(uint32_t channels, uint32_t format);

    int32_t Initialize() override;
    void Finalize() override;
    ~KelSrVoiceRegSlave() override {}
    virtual KelSrVoiceCoreSj* CreateVoiceCoreSj(KelSrObjSlave* slave, _kelheap_struct* heap, KelSjObj* input,
                                                uint32_t channels, float samplingRate, uint32_t index,
                                                KelSrVocCore::Status* statusTarget, uint32_t format,
                                                uint32_t streamFlag);

    void Clear();
    int32_t GetCommandStatus(uint32_t command) const;
    void ClearCommand();
    int32_t IsRequiringParamters() const;
    int32_t IsRequiringBuffer() const;
    void Pause(uint32_t factor, int32_t on);
    int32_t IsPaused() const;
    void PauseControlForVocCore();
    void SetParametersToVocCore();
    void Execute();
    void CreateVocCoreAndPlay();
    void DestroyVocCore();
    void StopAndDestroyVocCore();
    void PutChunk();
    void GetChunk();
    int32_t AttachSync(KelSrVocRegSync* group);
    void DetachSync(KelSrVocRegSync* group);

    uint32_t GetStatus() const { return control_->status; }
    int32_t GetLastStatus() const { return lastStatus_; }
    uint8_t GetPauseFactors() const { return pauseFactors_; }
    KelSrVoiceCoreSj* GetVoiceCoreSj() const { return core_; }
    KelSrVocCore* GetVocCore() const { return core_ != nullptr ? core_->GetVocCore() : nullptr; }
    KelSjObj* GetInputSj() const { return inputSj_; }
    KelSrVocRegSync* GetSyncGroup() const { return syncGroup_; }
    uint32_t GetNumCauserGroups() const { return causerOf_.count; }
    uint32_t GetIndex() const { return index_; }

private:
    KelSrVoiceRegSlave(_kelheap_struct* blockHeap, _kelheap_struct* managerHeap, KelSrObjSlave* slave,
                       KelSrVoiceRegManagerSlave* manager, uint32_t index, uint32_t channels)
        : KelSrVoiceReg(blockHeap, channels, 0), slave_(slave), manager_(manager), index_(index),
          managerHeap_(managerHeap)
    {
    }
    void _leaveGroups();
    void _resetRings();

    KelSrVoiceCoreSj* core_ = nullptr;
    KelSrObjSlave* slave_;
    KelSrVoiceRegManagerSlave* manager_;
    KelSjObj* inputSj_ = nullptr;
    uint32_t index_;
    _kelheap_struct* workHeap_ = nullptr;
    KelSrVocCore::Status statusTarget_ = 0;
    uint32_t putRead_ = 0;
    uint32_t returnWrite_ = 0;
    int32_t lastStatus_ = 0;
    uint8_t pauseFactors_ = 0;
    KelSrVocRegSync* syncGroup_ = nullptr;
    KelSrRefList causerOf_;
    _kelheap_struct* managerHeap_;
};

class KelSrVoiceRegManagerSlave : public KelSrVoiceRegManager {
public:
    // Slave register i uses the blocks of addresses[i]; firstCommand is the
    // master manager's published first command. Null on failure.
    static KelSrVoiceRegManagerSlave* Create(_kelheap_struct* heap, KelSrObjSlave* slave, uint32_t numRegisters,
                                             uint32_t channels, KelSrVoiceReg::ComponentAddresses* addresses,
                                             KelSrVoiceRegManagerCommand** firstCommand);
    virtual void Destroy();
    ~KelSrVoiceRegManagerSlave() override {}

    // The hooks through which a slave in separate memory would fetch and
    // return the shared blocks; master and slave share memory here.
    virtual void GetControlInfoFromMaster(uint32_t) {}
    virtual void PutControlInfoToMaster(uint32_t) {}
    virtual void GetParametersFromMaster(uint32_t) {}
    virtual void PutParametersToMaster(uint32_t) {}
    virtual void GetBufferFromMaster(uint32_t) {}
    virtual void PutBufferToMaster(uint32_t) {}
    virtual uint32_t GetRequiredMemorySizeForSrVoiceRegSlaves() const;
    virtual KelSrVoiceRegSlave* CreateSrVoiceRegSlave(KelSrObjSlave* slave, uint32_t index,
                                                      const KelSrVoiceReg::ComponentAddresses& addresses);
    virtual void Lock() {}
    virtual void Unlock() {}
    virtual KelSrVoiceRegManagerCommand* GetFirstCommand() const;
    virtual KelSrVoiceRegManagerCommand* GetCommandContentsFromSlave(KelSrVoiceRegManagerCommand* command)
    {
        return command;
    }
    virtual void PutCommandContentsFromSlave(KelSrVoiceRegManagerCommand*) {}

    // Commands, then every register, then the synchronisation groups.
    void Execute();
    void ProcessCommand(KelSrVoiceRegManagerCommand* command);
    int32_t AddVocRegSync(uint32_t id);
    int32_t AddVocRegSyncFromExistingSyncAsCausers(uint32_t id, KelSrVocRegSync* existing);
    KelSrVocRegSync* GetVocRegSync(uint32_t id) const;

    uint32_t GetNumRegisters() const { return numRegisters_; }
    KelSrVoiceRegSlave* GetRegister(uint32_t i) const { return i < numRegisters_ ? registers_[i] : nullptr; }
    uint32_t GetNumSyncGroups() const { return groups_.count; }
    _kelheap_struct* GetHeap() const { return heap_; }

protected:
    KelSrVoiceRegManagerSlave(_kelheap_struct* heap, uint32_t n, uint32_t channels,
                              KelSrVoiceRegManagerCommand** firstCommand)
        : numRegisters_(n), channels_(channels), heap_(heap), firstCommand_(firstCommand)
    {
    }
    virtual int32_t Initialize(KelSrObjSlave* slave, KelSrVoiceReg::ComponentAddresses* addresses);
    virtual void Finalize();

private:
    int32_t _createSrVoiceRegSlaves(KelSrObjSlave* slave, KelSrVoiceReg::ComponentAddresses* addresses);
    void _destroySrVoiceRegSlaves();
    int32_t _addGroup(KelSrVocRegSync* group);

    uint32_t numRegisters_;
    uint32_t channels_;
    _kelheap_struct* heap_;
    _kelheap_struct* blockHeap_ = nullptr;
    void* block_ = nullptr;
    KelSrVoiceRegSlave** registers_ = nullptr;
    KelSrVoiceRegManagerCommand** firstCommand_;
    KelSrRefList groups_;
};
