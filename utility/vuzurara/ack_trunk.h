// The trunk plays one trunk record of an effect: it waits out the start
// delay, runs its branches each frame, sends timed messages, restarts and
// chains branches when they end and tells when the effect is over.
#pragma once

#include <cstdint>

#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_base.h"
#include "utility/vuzurara/ack_branch.h"
#include "utility/vuzurara/ack_status.h"

class AckDataInst;
class AckMomServer;
class AckLightServer;
class SpkSpangleBase;

// Flags word of a trunk.
inline constexpr uint16_t ACK_TRUNK_FLAG_RUNNING = 0x1;
inline constexpr uint16_t ACK_TRUNK_FLAG_ERROR = 0x2;
inline constexpr uint16_t ACK_TRUNK_FLAG_STARTED = 0x8;
inline constexpr uint16_t ACK_TRUNK_FLAG_ENDED = 0x10;

struct _ackBranchChainEntry {
    uint32_t pending;
    uint32_t useMatrix;
    SpMatrix matrix;
};

typedef void (*AckPreBranchFunc)(unsigned branchIndex);

struct _ackPreBranchNode {
    AckPreBranchFunc func;
    _ackPreBranchNode* prev;
    _ackPreBranchNode* next;
};

class AckTrunk : public _ackBase {
public:
    explicit AckTrunk(float step);
    ~AckTrunk() override;
    AckTrunk(const AckTrunk&) = delete;
    AckTrunk& operator=(const AckTrunk&) = delete;

    virtual int StopCreation(int branchId);
    virtual int ResumeCreation(int branchId);
    virtual int StartBranch(int branchId, unsigned restart);
    virtual int SleepBranch(int branchId);
    virtual int ResumeBranch(int branchId);
    virtual int FinishBranch(int branchId, unsigned onlyStopCreation);

    // 1 once started; 0 for a trunk already started, running or ended, a null
    // instance, a trunk number outside the data or no heap for the tables.
    int Start(AckDataInst* inst, unsigned trunkNo, SpkSpangleBase* coordinateObject, AckMomServer* server,
              AckLightServer* lightServer);
    int Restart();
    void ServerExec(float step);
    void ServerPostExec();
    void ServerDraw();
    bool IsEnd();
    int IsBranchRunning(int branchId);
    void SetMomentumControlId(int branchId, int id, int a, int b);
    void SetCurrentMomlistId(int branchId, unsigned leafId, unsigned listId);
    int ChangeCurrentTexture(int branchId, int leafId, signed char number);
    int ChangeCurrentModel(int branchId, int leafId, signed char number);
    void SetAlphaNotUpdateOn();
    void SetAlphaNotUpdateOff();
    void SetMessageCallBack(AckMessageCallBack cb);
    void SetCoordinateObject(SpkSpangleBase* obj);
    bool IsEnableRunCounter() const;

    _ackBranch* _getBranch(int branchId);
    SpMatrix* _getMatrixPtr(int branchId);
    SpkSpangleBase* _getObjectPtr(int branchId);
    SpMatrix* _getTopMatrixPtr();
    SpkSpangleBase* _getTopObjectPtr();
    int _isXYClipOut();
    int _isZClipOut();
    void _deleteBranch(unsigned i);
    void _newBranch(unsigned i, const SpMatrix* start);
    void _releaseBranchArray();
    void _releaseBranchChainArray();
    void _allBranchChain(unsigned noRepeat);
    void _end();
    static void DirectDrawInitial(const SpMatrix* m);

    bool InError() const { return (flags & ACK_TRUNK_FLAG_ERROR) != 0; }
    bool IsEnded() const { return (flags & ACK_TRUNK_FLAG_ENDED) != 0; }

    static _ackPreBranchNode* _preBranchExec;

    uint32_t trunkNo;
    _acdTrunkControl* trunkData;
    _ackTrunkStatus status;
    _ackBranch** branches;
    uint32_t branchNum;
    _ackBranchChainEntry* chain;
    uint32_t xyClipOut;
    uint32_t zClipOut;
    float waitTime;
    float runTime;
    uint32_t messageIndex;
    uint32_t hadLeaves;
    uint32_t deferredPending;

private:
    bool _active() const;
    void _selectTrunk();
    bool _selectBranch(unsigned i);
    bool _matches(unsigned i, int branchId);
    void _callPreBranch(unsigned i);
    // Changes the model or the texture of the leaves with leafId in the matching branches.
    int _changeResource(int branchId, int leafId, signed char number, bool model);
};

// Both append fn to the one list of pre-branch callbacks; only the first
// node's function is called, before each branch's exec and draw.
void AckSetPreBranchDrawCallback(AckPreBranchFunc fn);
void AckSetPreBranchExecCallback(AckPreBranchFunc fn);
// Null empties the list; otherwise the first node holding fn is removed.
void AckReleasePreBranchDrawCallback(AckPreBranchFunc fn);
void AckReleasePreBranchExecCallback(AckPreBranchFunc fn);
