// Single scenery parts. CSTAGEPARTS00 is a model whose behaviour comes from
// its part variant (class parameter A): some own a background collision and
// break when the boss's background sphere meets it, some break on a script
// message, some are mirror-like surfaces taking reflection textures, and two
// show only in a lit or only in a dark scene. CSTAGEPARTS01 is a model with a
// large spherical hit shape that gives way to an effect on its first hit.
#pragma once

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;

enum {
    ARTICLE_TYPE_STAGEPARTS00 = 9,
    ARTICLE_TYPE_STAGEPARTS01 = 10,

    STAGEPARTS_MSG_COLLISION_ON = 21,
    STAGEPARTS_MSG_COLLISION_KEEP = 22,
    STAGEPARTS_MSG_BREAK = 23,

    STAGEPARTS_BOSS_PACKAGE = 0,          // the boss manager's effect package of the breaks
    STAGEPARTS_BREAK_SE = 0x3C73F,        // played by the type-3 breaks
    STAGEPARTS_LIGHT_SCENE = 1,
    STAGEPARTS_BREAK_LIGHT_SCENE = 2,     // selected before a variant 1 to 4 break effect
    STAGEPARTS_EFFECT_LIGHT_SCENE = 4,
    STAGEPARTS_AMBIENT_SCENE = 2,         // light set whose ambient tells lit from dark
    STAGEPARTS_REFLECT_LIGHT_SET = 2,     // game light set the variants 7 and 8 put into layers 0 and 1
    STAGEPARTS_REFLECT_PLANES = 3,
    STAGEPARTS_LIGHT_SLOTS = 8,

    STAGEPARTS01_HIT_KIND = 258,
    STAGEPARTS01_EFFECT = 2,
};

constexpr float STAGEPARTS_DARK_AMBIENT = 0.21f;  // every ambient component below: dark
constexpr float STAGEPARTS01_RADIUS = 30.0f;
constexpr float STAGEPARTS01_CAPSULE_HEIGHT = 0.1f;

// One row of the variant table: the background collision (-1 none), and
// the break: its trigger, the model entry it swaps to and the boss effect
// it starts (-1 none).
struct SStagePartsVariant {
    int variant;
    int colliBank;
    int colliEntry;
    int trigger;      // STAGEPARTS_TRIGGER_*
    int breakModel;   // -1: no model change
    int breakEffect;  // -1: no effect
};

enum {
    STAGEPARTS_TRIGGER_NONE = 0,
    STAGEPARTS_TRIGGER_ATTACK = 1,        // a type-3 hit through the collision
    STAGEPARTS_TRIGGER_MESSAGE = 2,       // message 23, any argument
    STAGEPARTS_TRIGGER_MESSAGE_ARG = 3,   // message 23 with the variant as argument
};

class CSTAGEPARTS00 : public CArticleBase, public CColliHitMsg {
public:
    // Takes the variant's collision mesh and, for variants 6 to 8, the
    // reflection surfaces and the light set of the reflection layers.
    CSTAGEPARTS00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Removes the collision it still owns, the break effect and, for
    // variants 7 and 8, the lights of layers 0 and 1. Collisions it leaves
    // to the manager no longer report hits to it.
    ~CSTAGEPARTS00() override;

    // Advances the break effect and deletes it once it has ended; nothing
    // while paused.
    void Main() override;
    void Draw() override;
    // The break effect's post step, unless paused.
    void Post() override;
    // Deletes the break effect, then kills the task.
    void Kill() override;
    // 21 makes the collision again, 22 leaves it to the collision manager,
    // 23 breaks the message-broken variants.
    void Message(int msg, int arg) override;
    // Variants 1 to 4 break once on an attack of type 3.
    void ColliHitMsg(HitMsgParam* hit) override;

    // The row of a variant; null for a variant the table does not name.
    static const SStagePartsVariant* FindVariant(int variant);
    // 1 when the scene counts as dark: a light manager whose light set 2 has
    // every ambient component below 0.21. Without a light manager (or
    // without an answer from it) the scene is lit.
    static int IsDarkScene();

    bool IsBroken() const { return m_Broken != 0; }
    AckTrunk* GetTrunk() const { return m_Trunk; }

    int m_Variant;
    AckTrunk* m_Trunk;     // the break effect while it runs
    int m_Broken;
    int m_ColliFlag;       // 1 while this part owns a background collision
    int m_ColliBank;
    int m_ColliEntry;
    int m_ReflectPlane;    // -1, or the plane whose vector the draw hands to the shader
    int m_ColliHandle;
    int m_ModelEntry;      // the model bank's entry the model object shows

    static const SStagePartsVariant VariantTable[];
    static const int VariantTableNum;

private:
    void _createCollision();
    void _break(const SStagePartsVariant& row);
    // Replaces the model object by entry of the model bank when the bank
    // holds that entry; otherwise the old model stays.
    void _changeModel(int entry);
    void _reflectionTextures();
    void _deleteTrunk();
};

class CSTAGEPARTS01 : public CArticleBase, public CCharaCollision {
public:
    // The hit shape (kind 258, a 30-unit sphere around the position) joins
    // the attack collision manager.
    CSTAGEPARTS01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Deletes the effect; the hit shape leaves the collision managers.
    ~CSTAGEPARTS01() override;

    // Advances the effect at the shape matrix; the ended effect is kept.
    void Main() override;
    // The effect once it replaced the model, otherwise the model.
    void Draw() override;
    void Post() override;
    void Kill() override;
    void Message(int, int) override {}
    // The first hit starts effect 2 of the stage package; later hits do nothing.
    void ColliHitMsg(HitMsgParam* hit) override;

    bool IsReplaced() const { return m_Replaced != 0; }
    AckTrunk* GetTrunk() const { return m_Trunk; }

    KfVectorNNGL m_Centre;
    float m_SphereRadius;
    IzCollisionCapsule m_Capsule;
    KfMatrixNNGL m_ShapeMatrix;  // unit, translated, rotated Z, Y, X
    AckTrunk* m_Trunk;
    int m_EffectNo;
    // Set by the first hit. The model stays hidden even when the stage
    // package could not start the effect, so the part never shows its model
    // again after a hit.
    int m_Replaced;
};

// A trunk started on a package: trunk number n of its data, rate 1.0; null
// when there is no package, no data or the trunk does not start.
AckTrunk* StageParts_StartTrunk(CAvpVizovezo* package, int n);
// Deletes a trunk started from package. A trunk whose package has gone or
// was reloaded is ended without the package's data.
void StageParts_DeleteTrunk(AckTrunk* trunk, CAvpVizovezo* package);

// Where the break sound is played: SoundMgr_SePlay unless another player is
// installed (tests); null puts SoundMgr_SePlay back.
typedef void (*StagePartsSePlayer)(int id, float volume);
void StageParts_SetSePlayer(StagePartsSePlayer player);

// Enters CSTAGEPARTS00 (9), CSTAGEPARTS01 (10) and the assembly CSTAGEPARTS02
// (11) in the article type table, leaving the other codes as they are.
void StageParts_InstallHooks();
