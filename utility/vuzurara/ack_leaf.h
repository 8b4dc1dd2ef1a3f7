// Leaves of a playing effect: one scene object each, moved, coloured and
// textured by a list of momentum modules, placed from the branch's matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_base.h"
#include "utility/vuzurara/ack_data_format.h"
#include "utility/vuzurara/ack_status.h"

class AckDataInst;
class _ackMomBase;

// What a branch hands every leaf it makes.
struct _ackLeafSetup {
    uint32_t makeNum;
    uint32_t makeIndex;
    uint32_t controlNo;
    signed char modelNo;
    signed char textureNo;
};

// Object flags of a leaf.
inline constexpr uint16_t ACK_LEAF_FLAG_ERROR = 0x02;
inline constexpr uint16_t ACK_LEAF_FLAG_ENDED = 0x10;
// Leaf status flags beyond those of ack_status.h.
inline constexpr uint16_t ACK_LEAF_MODULE_FLAG1 = 0x01;
inline constexpr uint16_t ACK_LEAF_RUNS_REPEATED = 0x20;
// Clip flags.
inline constexpr uint16_t ACK_CLIP_SCREEN = 0x01;
inline constexpr uint16_t ACK_CLIP_DISTANCE = 0x02;
inline constexpr uint16_t ACK_CLIP_NEW = 0x04;
inline constexpr uint16_t ACK_CLIP_FIRST_CHILD = 0x08;

// Squared distance from the current environment's camera to the matrix's
// translation; false without an environment camera.
bool _ackCameraDistance2(const SpMatrix* m, float* out);
// 0 when the current environment reports the sphere at the matrix's
// translation off screen; 1 otherwise, and without an environment.
int _ackOnScreen(const SpMatrix* m, float radius);

class _ackLeaf : public _ackBase {
public:
    // The data instance's current leaf-control record is the leaf's record.
    _ackLeaf(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafSetup* setup);
    ~_ackLeaf() override;
    _ackLeaf(const _ackLeaf&) = delete;
    _ackLeaf& operator=(const _ackLeaf&) = delete;

    // The three phases; the leaf's record must be selected in the data instance.
    void ServerExec(SpMatrix* parentMatrix);
    void ServerPostExec();
    void ServerDraw(SpMatrix* unused);

    // 1 once the list with this id is in place (also for one without modules);
    // 0 for a leaf in error, an unknown id or no heap for the list's matrix.
    int _setCurrentMomlistId(unsigned id);
    void _setMomentumControlId(int controlId, int a, int b);
    // The coordinate matrix handed to children, identity when new; null
    // without heap.
    SpMatrix* _getCoordMatrixPtr();
    void _setupResource(signed char modelNo, signed char textureNo);

    // The current list's length; 0 and the error flag when a module cannot be made.
    unsigned _makeMomentumList(unsigned unused1, unsigned unused2);
    void _eraseMomentumList();
    void _setupCellSpriteResource();
    void _setupPrimitiveResource(signed char textureNo);
    void _setupObjectiveResource(signed char modelNo, signed char textureNo);
    void _clearLifetimeStatus();
    void _clearControlStatus(unsigned makeNum, unsigned makeIndex);
    bool _isXYClipOut();
    bool _isZClipOut();
    static void _colorRealClip(SpColorReal* c);
    void _serverObjectiveDraw();
    void DirectDrawInitial(const SpMatrix* m);

    bool IsEnded() const { return (flags & ACK_LEAF_FLAG_ENDED) != 0; }
    bool InError() const { return (flags & ACK_LEAF_FLAG_ERROR) != 0; }
    _ackMomBase* ModuleAt(unsigned i) const;

    SpMatrix matrix;
    _ackLeafStatus status;
    _ackLeaf* prev;
    _ackLeaf* next;
    _ackLeaf* parent;
    _ackLeaf* child;
    _ackLeaf* coordLeaf;
    float time;
    float childTimer;
    uint32_t controlNo;
    _ackTrunkStatus* trunkStatus;
    _ackBranchStatus* branchStatus;
    AckDataInst* dataInst;
    float life;
    _ackMomBase* momentumList;
    SpMatrix* momlistMatrix;
    SpMatrix* childMatrix;
    SpMatrix* detachMatrix;
    int16_t momlistId;
    uint16_t clipFlags;

private:
    float _moduleStep(const _acdMomControl* rec) const;
    float _leafStep() const;
    void _attach(int32_t** list, unsigned i);
    void _setGroup();
    SpkSpangleBase* _makeSpangle(unsigned kind);
    bool _selectModule(unsigned i);
};
