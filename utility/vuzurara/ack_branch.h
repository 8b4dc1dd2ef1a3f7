// Branches of a playing effect: each waits out its delay, places itself, makes
// leaves from its leaf-control records and drives, draws and retires them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_base.h"
#include "utility/vuzurara/ack_data_format.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/ack_status.h"

// Only a pointer to this type is held below, so the forward declaration is enough; code that reads
// through dataInst needs the full definition.
class AckDataInst;

// Two 4-byte fields, three single bytes and one byte of tail padding give the 12 bytes asserted
// below, so one more byte-sized field would fit without changing the size.
struct _ackLeafRequest {
    int32_t leafId;
    uint32_t momListId;
    signed char modelNo;
    signed char textureNo;
    uint8_t requestFlags;  // 0x1 a momentum-list switch is pending
};

struct _ackPrimitiveControl {
    uint32_t value;
    float key;
};

static_assert(sizeof(_ackLeafRequest) == 12 && sizeof(_ackPrimitiveControl) == 8, "branch tables");

// Object flags of a branch.
inline constexpr uint16_t ACK_BRANCH_FLAG_ERROR = 0x02;
// Object flags are separate bits of the inherited flags word, so several can be set at once, and
// each accessor in the class masks out just one.
inline constexpr uint16_t ACK_BRANCH_FLAG_STARTED = 0x08;
inline constexpr uint16_t ACK_BRANCH_FLAG_ENDED = 0x10;
inline constexpr uint16_t ACK_BRANCH_FLAG_SLEEPING = 0x20;
// branchFlags bits.
inline constexpr uint32_t ACK_BRANCH_OFF_SCREEN = 0x1;
inline constexpr uint32_t ACK_BRANCH_TOO_FAR = 0x2;
inline constexpr uint32_t ACK_BRANCH_OWN_MATRIX = 0x4;
// Same value as ACK_BRANCH_FLAG_STARTED, 0x8, but meant for branchFlags. Testing it against flags
// would compile and read the wrong state.
inline constexpr uint32_t ACK_BRANCH_CREATION_ON = 0x8;

// Copying is disabled because the members are raw pointers: a memberwise copy would leave two
// branches working on the same leaf lists and tables.
class _ackBranch : public _ackBase {
public:
    // Reads the data instance's current branch record; initial may be null.
    _ackBranch(_ackTrunkStatus* trunk, _ackBranch** branchTable, const SpMatrix* initial);
    ~_ackBranch() override;
    _ackBranch(const _ackBranch&) = delete;
    _ackBranch& operator=(const _ackBranch&) = delete;

    void ServerExec();
    void ServerPostExec();
    void ServerDraw();
    void _endForBranchChain();
    void _end();

    void _setCurrentMomlistId(unsigned leafId, unsigned momListId);
    // The index has the same type as textureNo in the request record, so it spans -128 to 127; a
    // larger int is converted before the method sees it.
    void _changeCurrentTexture(int record, signed char index);
    void _changeCurrentModel(int record, signed char index);
    void _changeCurrentResource(int record);
    void _setMomentumControlId(int controlId, int a, int b);
    void SetAlphaNotUpdateOn();
    void SetAlphaNotUpdateOff();
    int _isLeafsRunning() const;
    SpMatrix* _getTopMatrixPtr() const;
    SpkSpangleBase* _getTopObjectPtr() const;
    void DirectDrawInitial(const SpMatrix* m);
    void _execLeafDirectDrawInitial(_ackLeaf* list, const SpMatrix* m, unsigned record);

    void _makeLeaf(_ackLeaf** list, unsigned record, _ackLeaf* parent);
    int _isMakeLeaf(_acdLeafControl* rec, unsigned record, _ackLeaf* parent);
    int _getLeafMakeNum(_acdLeafControl* rec);
    void _coordinate();
    int _isXYClipOut();
    int _isZClipOut();
    void _execLeafServerExec(_ackLeaf* list, SpMatrix* m, unsigned record);
    void _execLeafServerPostExec(_ackLeaf* list, SpMatrix* m, unsigned record);
    void _execLeafServerDraw(_ackLeaf* list, SpMatrix* m, unsigned record);
    void _rsetCurrentMomlistId(_ackLeaf* list, unsigned leafId, unsigned momListId, unsigned record);
    // Takes the address of the head pointer because the first leaf may be among those removed.
    // _deleteAllLeafs gets the head by value and cannot clear the caller's pointer through that
    // argument.
    void _deleteFinishedLeafs(_ackLeaf** list);
    void _deleteAllLeafs(_ackLeaf* list, unsigned record);
    static void _quickSort(_ackPrimitiveControl* a, unsigned n);
    static void _insertSort(_ackPrimitiveControl* a, int first, int last);

    bool InError() const { return (flags & ACK_BRANCH_FLAG_ERROR) != 0; }
    bool IsStarted() const { return (flags & ACK_BRANCH_FLAG_STARTED) != 0; }
    bool IsEnded() const { return (flags & ACK_BRANCH_FLAG_ENDED) != 0; }
    bool IsSleeping() const { return (flags & ACK_BRANCH_FLAG_SLEEPING) != 0; }

    SpMatrix initialMatrix;
    _ackBranchStatus status;
    uint32_t primitiveCount;
    _ackPrimitiveControl* primitiveControls;
    _ackTrunkStatus* trunkStatus;
    AckDataInst* dataInst;
    _acdBranchControl* branchControl;
    _ackBranch** branchTable;
    _ackLeaf** leafLists;
    uint32_t branchFlags;
    float delayTime;
    float* makeTimers;
    int32_t* madeFirst;
    uint32_t controlCount;
    _ackLeafRequest* leafRequests;

private:
    // Reads the branch record without a null test, so branchControl must be set before this is
    // called.
    bool _nested() const { return (branchControl->flags & 0x100) != 0; }
    // The answer comes from the trunk's status, not from this branch, so branches that share a
    // trunk status all stop seeing a first run at the same moment.
    bool _firstExec() const { return !trunkStatus->execDone; }
    _acdLeafControl* _select(unsigned record);
    _ackLeaf* _ancestorAt(_ackLeaf* leaf, unsigned level) const;
    _ackLeaf* _followed(_ackLeaf* leaf, const _acdLeafControl* rec) const;
    void _setupFrom(_ackLeaf* first, unsigned record);
    _ackLeaf* _firstOfRecord(unsigned record) const;
    float _cameraDistance() const;
    void _controlIds(_ackLeaf* list, unsigned record, int controlId, int a, int b);
};
