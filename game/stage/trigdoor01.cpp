/*
 * Adds openings caused by the players to the table-driven door of CDOOR01. Hits arrive in
 * ColliHitMsg and count while messages have enabled them and the door is closed; for the area
 * kind, Main polls the sub-weapon explosions instead. Both paths set the script's branch key and
 * message the partner articles, but a hit uses the base door's opening, while an explosion plays
 * its own motion and sets m_Triggered. That flag is never cleared here and blocks later close
 * messages.
 */
#include "game/stage/trigdoor01.h"

#include "game/app/evt_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/stage/article_mgr.h"
#include "game/stage/branch00.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

// The trigger area of kind 46 in the door's frame.
const float kAreaLocal[4][3] = {{0, 0, -12.5f}, {-35, 0, -12.5f}, {-35, 0, 22.5f}, {0, 0, 22.5f}};

// Selects the stage script's branch in its running context.
void setBranchKey(int key)
{
    if (pEvtMgr == nullptr)
        return;
    // With no context running, the key goes to the main one.
    SEvtContext* ctx = pEvtMgr->run != nullptr ? pEvtMgr->run : &pEvtMgr->main;
    ctx->vars[BRANCH_KEY_VAR] = key;
}

}  // namespace

CTRIGDOOR01::CTRIGDOOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CDOOR01(parent, param, slot), m_HitsEnabled(0), m_HitsLeft(TRIGDOOR_SHOTS), m_Triggered(0)
{
    // The corners pass through the door matrix once, so the base constructor must have built it by
    // now and the area does not follow later door movement.
    for (int i = 0; i < 4; i++) {
        if (m_Kind == TRIGDOOR_KIND_AREA) {
            const KfVectorNNGL local = KfVectorPoint(kAreaLocal[i][0], kAreaLocal[i][1], kAreaLocal[i][2]);
            KfCalcPoint(&m_Area[i], &m_DoorMatrix, &local);
            m_Area[i].w = 1.0f;
        } else {
            m_Area[i] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        }
    }
}

// Only x and z enter the y of a cross product, so height is ignored. With an unmoved door, (-10,
// 0, 0) gives four positive values and is inside; (10, 0, 0) gives -350 on the last edge and is
// outside. All-zero corners accept any point, so the caller must check the kind first.
int CTRIGDOOR01::InsideArea(const KfVectorNNGL& x) const
{
    float sense = 1.0f;
    for (int i = 0; i < 4; i++) {
        const KfVectorNNGL& a = m_Area[i];
        const KfVectorNNGL& b = m_Area[(i + 1) % 4];
        const KfVectorNNGL edge = KfVectorDirection(b.x - a.x, b.y - a.y, b.z - a.z);
        const KfVectorNNGL to = KfVectorDirection(x.x - a.x, x.y - a.y, x.z - a.z);
        KfVectorNNGL c;
        KfOuterProduct(&c, &edge, &to);
        if (i == 0)
            sense = c.y < 0.0f ? -1.0f : 1.0f;
        if (c.y * sense < 0.0f)
            return 0;
    }
    return 1;
}

void CTRIGDOOR01::_openSequence()
{
    Message(DOOR_MSG_OPEN2, 0);
    setBranchKey(TRIGDOOR_BRANCH_KEY);
    if (pArticleMgr != nullptr)
        ArticleMgr_MessageArticleFromID(TRIGDOOR_PARTNER_ID, DOOR_MSG_OPEN, 0);
}

void CTRIGDOOR01::_trigger()
{
    m_Triggered = 1;
    setBranchKey(TRIGDOOR_BRANCH_KEY);
    if (pArticleMgr != nullptr)
        ArticleMgr_MessageArticleFromID(TRIGDOOR_PARTNER_ID, DOOR_MSG_OPEN, 0);
    PutMotion(TRIGDOOR_BLOWN_BANK, TRIGDOOR_BLOWN_ENTRY, 0);
    // The end frame stays that of the last table motion: the blown-away
    // motion runs until then and ends the door closed. A blown-away motion
    // shorter than that would hold at its max and never end the closing, so
    // its own max is then the end.
    const HyMotion* blown = m_MotionCtrl.m_Num > 0 ? m_MotionCtrl.m_Motion[0] : nullptr;
    if (blown != nullptr && blown->GetMaxMotionFrame() < m_EndFrame)
        m_EndFrame = blown->GetMaxMotionFrame();
    // Closing rather than opening, so that the motion ends in the closed state, where Draw stops
    // showing the door.
    m_ParamB = DOOR_STATE_CLOSING;
    m_Playing = 1;
}

void CTRIGDOOR01::Message(int msg, int arg)
{
    switch (msg) {
    case TRIGDOOR_MSG_ENABLE:
        m_HitsEnabled = 1;
        return;
    case TRIGDOOR_MSG_DISABLE:
        m_HitsEnabled = 0;
        return;
    case DOOR_MSG_OPEN2:
    case DOOR_MSG_CLOSE:
        // Message 1 is not filtered here and still reaches the base door.
        if (m_Triggered)
            return;
        break;
    default:
        break;
    }
    CDOOR01::Message(msg, arg);
}

void CTRIGDOOR01::ColliHitMsg(HitMsgParam* hit)
{
    if (hit == nullptr || !m_HitsEnabled || m_ParamB != DOOR_STATE_CLOSED)
        return;
    const bool shot = hit->kind == HITMSG_SHOT;
    if (shot) {
        // Shots count down for all kinds, but only the default case reads the count: from 5, the
        // fifth shot reaches 0 and opens the door.
        m_HitsLeft--;
        if (pPlayerMgr != nullptr)
            pPlayerMgr->SendMessage(hit->player, TRIGDOOR_PLAYER_MSG_HIT, 0, 0);
    }
    switch (m_Kind) {
    case TRIGDOOR_KIND_HIT_A:
    case TRIGDOOR_KIND_HIT_B:
        if (!shot)
            _openSequence();
        break;
    case TRIGDOOR_KIND_AREA:
        break;
    default:
        if (m_HitsLeft <= 0)
            _openSequence();
        break;
    }
}

void CTRIGDOOR01::Main()
{
    if (m_Kind == TRIGDOOR_KIND_AREA && g_CPauseMgr.GetLevel() <= 0) {
        for (int slot = 0; slot < TRIGDOOR_SUBWEAPON_SLOTS; slot++) {
            KfVectorNNGL x = KfVectorPoint(0.0f, 0.0f, 0.0f);
            // Testing m_Triggered inside the loop keeps two explosions in one frame from
            // triggering twice.
            if (pSubWeaponMgr == nullptr || m_Triggered || !pSubWeaponMgr->GetExplodeFlag(slot, &x))
                continue;
            if (InsideArea(x))
                _trigger();
        }
    }
    CDOOR01::Main();
}

void CTRIGDOOR01::Pre()
{
    if (m_Kind == TRIGDOOR_KIND_AREA && m_Triggered)
        return;
    CDOOR01::Pre();
}

void CTRIGDOOR01::Draw()
{
    if (m_Kind == TRIGDOOR_KIND_HIDDEN)
        return;
    if (m_Kind == TRIGDOOR_KIND_AREA && m_Triggered && m_ParamB == DOOR_STATE_CLOSED)
        return;
    // The door's own hiding by state and row flags, then its drawing.
    CDOOR01::Draw();
}
