// The stage part assembly: a long interior built from a fixed placement
// table of small breakable parts, each row placing one part and a second one
// mirrored across the assembly's X = 0 plane. Every part is a hit shape of
// its own with its own model; a hit plays the part's effect and hides the
// part or swaps its model. Four layouts (class parameter A, 15 to 18) leave
// out chosen rows per side; closed door parts add shot-stopping quads every
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

class AckTrunk;

enum {
    ARTICLE_TYPE_STAGEPARTS02 = 11,

    STAGEPARTS02_ROWS = 73,
    STAGEPARTS02_KINDS = 15,
    STAGEPARTS02_MODEL_BANK = 281,
    STAGEPARTS02_HIT_KIND = 262,
    STAGEPARTS02_SORT_GROUP = 127,
    STAGEPARTS02_QUAD_MATERIAL = 11,
    STAGEPARTS02_NO_QUAD_LAYOUT = 16,  // the layout whose doors add no quads

    STAGEPARTS02_LAYOUT_FIRST = 15,
    STAGEPARTS02_LAYOUT_LAST = 18,

    STAGEPARTS02_MSG_BREAK_ALL = 15,
    STAGEPARTS02_MSG_RELATIVE = 18,

    // Attribute flags of m_PartsAttributeTable.
    STAGEPARTS02_ATTR_FORCED_ONLY = 1,   // only forced hits reach the part
    STAGEPARTS02_ATTR_KEEP_YAW = 2,      // a mirrored part keeps the row's Y angle
    STAGEPARTS02_ATTR_NEGATE_ROLL = 4,   // a mirrored part negates the row's Z angle

    STAGEPARTS02_HALF_TURN = 0x8000,
    STAGEPARTS02_LIGHT_SCENE = 1,
    STAGEPARTS02_EFFECT_LIGHT_SCENE = 4,
};

// One row of PositionData (36 bytes).
struct SStagePartsPosition {
    int32_t kind;
    int32_t leaveOut;  // bit 2(l-15) the own part, bit 2(l-15)+1 the mirrored part of layout l
    float x, y, z;
    int32_t angleX, angleY, angleZ;
    int32_t unused;
};
static_assert(sizeof(SStagePartsPosition) == 36, "a placement row is 36 bytes");

class CSTAGEPARTS02;

class CSTAGEPARTS02_Parts : public CCharaCollision {
public:
    // A part of the kind at (x, y, z) and the angles (X, Y, Z order) under
    // the assembly matrix: its model from bank 281, effect and capsule by the
    // kind table; the door kinds 7 to 10 start with the hit shape disabled.
    CSTAGEPARTS02_Parts(const KfMatrixNNGL* assembly, int layout, int kind, float x, float y, float z, int angleX,
                        int angleY, int angleZ);
    // Releases the model and the effect; the hit shape leaves the managers.
    ~CSTAGEPARTS02_Parts() override;

    // Disables the hit shape and deletes the effect.
    virtual void Kill();
    // Attack type 4, or 0 without a part number, is a forced hit.
    void ColliHitMsg(HitMsgParam* hit) override;
    // Counts the hit, starts the effect and swaps or hides the model.
    void Hit(int forced);

    // Whether the model is drawn: before the first hit, or always for kinds
    // 1, 2 and 6 (they swap their model instead of hiding it).
    bool ShowsModel() const;
    // Adds the door quad of kinds 7 and 9 for this frame.
    void AddQuad();

    KfVectorNNGL m_Position;
    IzCollisionCapsule m_Capsule;
    HyObject3D* m_Model;  // owned; null when bank 281 does not hold the entry
    int m_EffectNo;
    int m_HitCount;
    int m_OwnerLayout;
    KfMatrixNNGL m_PartMatrix;
    int m_Kind;
    AckTrunk* m_Trunk;
    int m_ModelEntry;  // the bank entry the model shows, -1 none

    // Per kind: attribute flags and sort group.
    static const int32_t m_PartsAttributeTable[STAGEPARTS02_KINDS][2];

private:
    void _setModel(int entry);
    void _deleteTrunk();
};

class CSTAGEPARTS02 : public CArticleBase {
public:
    // Builds the assembly matrix and the parts of the layout.
    CSTAGEPARTS02(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Deletes every part.
    ~CSTAGEPARTS02() override;

    // The door quads of this frame; nothing while paused.
    void Pre() override;
    // Advances the running effects and deletes the ended ones.
    void Main() override;
    void Draw() override;
    void Post() override;
    // Every part's hit shape disabled and effect deleted, then the task killed.
    void Kill() override;
    // 15: every part but the doors takes a forced hit; 18: the part matrices
    // become relative to the assembly's translation.
    void Message(int msg, int arg) override;

    // 1 when the layout leaves out the row's own (mirrored 0) or mirrored
    // (mirrored 1) part.
    static int IsLeftOut(const SStagePartsPosition& row, int layout, int mirrored);
    // The kind a mirrored part of the kind takes.
    static int MirroredKind(int kind);
    // The parts a layout builds.
    static int CountParts(int layout);

    int GetPartCount() const { return m_PartCount; }
    CSTAGEPARTS02_Parts* GetPart(int i) const { return m_Parts[size_t(i)].get(); }

    std::vector<std::unique_ptr<CSTAGEPARTS02_Parts>> m_Parts;  // creation order
    KfMatrixNNGL m_Matrix;  // unit, translated, rotated Z, Y, X
    int m_Layout;
    int m_PartCount;

    static const SStagePartsPosition PositionData[STAGEPARTS02_ROWS];
};
