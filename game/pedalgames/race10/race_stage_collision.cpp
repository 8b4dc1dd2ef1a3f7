/*
 * Finds out where each hero has come down in this segment and which hearts he touches. The landing
 * tests run in a fixed order and the first hit ends them, except that a fall into the river still
 * goes on to the boxes; the heart tests follow whatever the landing gave. A hit is left in the
 * player's contact record 0 and status request, and for frogs, cans and boxes also in the object's
 * own record for that player. The frog and box tests sweep from the previous position to the
 * present one, so both must be up to date before CheckCollision runs.
 */
#include <cmath>

#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/race10/race_stage.h"
#include "system/iz_collision.h"

namespace {

// Half the segment length: how far the banks reach from the segment's x.
const float kHalfSegment = 132.667099f;
// The front bank takes landings a little beyond the half segment.
const float kFrontReach = 3.0f;

IzCollisionCapsule capsule(const KfVectorNNGL& a, const KfVectorNNGL& b, float radius)
{
    IzCollisionCapsule c;
    c.start = a;
    c.end = b;
    c.radius = radius;
    return c;
}

IzCollisionSphere sphere(const KfVectorNNGL& centre, float radius)
{
    IzCollisionSphere s;
    s.center = centre;
    s.radius = radius;
    return s;
}

// The record of the touched object for player number n.
P10_CONTACT* objectRecord(P10_Object* o, int n)
{
    // Player numbers start at 1 while the records start at 0, so player 2 gets contact[1]; any
    // other number gets null and touch then writes only the player's side.
    return n == 1 || n == 2 ? &o->contact[n - 1] : nullptr;
}

// The player stands on or rides `o`: its record 0 and the object's record of
// the player.
void touch(CPlayerRole* p, P10_Object* o, int32_t kind, int32_t request)
{
    // The position is copied, but the partner is a plain pointer to an object the segment owns, so
    // it must not be followed once clear has deleted that object.
    P10_CONTACT& c = p->contact[0];
    c.position = o->position;
    c.kind = kind;
    c.contact = 1;
    c.partner = o;
    p->statusRequest = request;
    if (P10_CONTACT* r = objectRecord(o, p->playerNo)) {
        r->position = p->position;
        r->kind = P10_KIND_PLAYER;
        r->contact = 1;
    }
}

}  // namespace

void P10_Stage::CheckCollision()
{
    // Either hero may be missing. The converted pointer shares the hero's counter, so the object
    // stays alive through the tests.
    if (tovin)
        __check_one_player_collision(SharedPointer<CPlayerRole>(tovin));
    if (tovina)
        __check_one_player_collision(SharedPointer<CPlayerRole>(tovina));
}

void P10_Stage::__check_one_player_collision(SharedPointer<CPlayerRole> player)
{
    if (!player)
        return;
    // At y = -12 the river hit first requests P10_IN_WATER; a box hit in the same call then
    // replaces kind and request with P10_ON_BOX, while the combo break set by the river stays.
    if (!__collision_with_riverbank(player) && !__collision_with_frog(player)) {
        // A player falling into the river may still come down on a box, but
        // not on a can.
        if (__collision_with_river(player) || !__collision_with_can(player))
            __collision_with_box(player);
    }
    __collision_with_heart(player);
    __collision_with_golden_heart(player);
}

bool P10_Stage::__collision_with_riverbank(SharedPointer<CPlayerRole> player)
{
    CBackGround* bg = backgrounds[0].Get();
    if (!bg || !player)
        return false;
    const KfVectorNNGL p = player->position;
    if (p.z < bg->nearZ || p.z > bg->farZ)
        return false;
    const float bx = bg->position.x;
    bool front = false;
    // With the background at x = 0 the rear bank begins just past -132.67 and the front bank ends
    // at about 135.67. A player still above the bank height gets false, which leaves the later
    // tests to run.
    if (bx + bg->rearEdge > p.x && p.x > bx - kHalfSegment) {
        if (!(p.y <= bg->bankHeight))
            return false;
    } else if (p.x > bx + bg->frontEdge && p.x <= (bx + kHalfSegment) + kFrontReach && p.y <= bg->bankHeight) {
        front = true;
    } else {
        return false;
    }
    // Only the height is snapped to the bank; x and z stay where the player came down.
    KfVectorNNGL landed = p;
    landed.y = bg->bankHeight;
    player->SetPosition(landed);
    P10_CONTACT& c = player->contact[0];
    c.kind = 9;
    c.position = landed;
    c.standing = 1;
    player->statusRequest = P10_ON_BANK;
    // The offset is measured from the bank's edge, not from the segment: a background at 100 with
    // frontEdge 55 and a player at 160 give 5.
    if (front) {
        farBank = 1;
        player->bankOffset = p.x - (bx + bg->frontEdge);
    }
    return true;
}

bool P10_Stage::__collision_with_frog(SharedPointer<CPlayerRole> player)
{
    const KfVectorNNGL p = player->position;
    const KfVectorNNGL q = player->prevPosition;
    const IzCollisionCapsule swept = capsule(p, q, 7.0f);
    for (CCorpseFrog* frog : frogs) {
        if (!frog)
            continue;
        // For a frog at height 0, a fall from 1.5 to 0.8 counts, but a player who began the frame
        // at exactly 1.0 does not, so one already below the level is not caught from underneath.
        const KfVectorNNGL f = frog->position;
        const KfVectorNNGL g = frog->prevPosition;
        // Only a player coming down through the level just above the frog.
        if (!(q.y > f.y + 1.0f && p.y <= f.y + 1.0f))
            continue;
        // The radii 7 and 8 alone would reach 15 sideways; this narrows the catch to 10 in x.
        if (p.x < f.x - 10.0f || p.x > f.x + 10.0f)
            continue;
        // No test across a frog's wrap-around or a player's jump.
        if (std::fabs(f.z - g.z) > 150.0f || std::fabs(p.z - q.z) > 150.0f)
            continue;
        const IzCollisionCapsule body = capsule(f, g, 8.0f);
        if (!IzCollisionCheckCC(&swept, &body))
            continue;
        touch(player.Get(), frog, P10_KIND_FROG, P10_ON_FROG);
        return true;
    }
    return false;
}

bool P10_Stage::__collision_with_river(SharedPointer<CPlayerRole> player)
{
    if (!(player->position.y <= -10.0f))
        return false;
    // Setting contact here would also make the can test refuse the player.
    P10_CONTACT& c = player->contact[0];
    c.kind = 1;
    c.contact = 1;
    if (player->playerNo == 1 || player->playerNo == 2)
        comboBreak[player->playerNo - 1] = 1;
    player->statusRequest = P10_IN_WATER;
    return true;
}

bool P10_Stage::__collision_with_can(SharedPointer<CPlayerRole> player)
{
    // Something already holds the player this frame.
    if (player->contact[0].contact)
        return false;
    // Cans are tested at the present positions only, without a sweep, inside a cube reaching 10
    // each way.
    const KfVectorNNGL p = player->position;
    for (COilcan* can : cans) {
        if (!can)
            continue;
        const KfVectorNNGL c = can->position;
        if (p.y <= c.y + 10.0f && std::fabs(p.x - c.x) <= 10.0f && std::fabs(p.y - c.y) <= 10.0f &&
            std::fabs(p.z - c.z) <= 10.0f) {
            touch(player.Get(), can, P10_KIND_CAN, P10_ON_CAN);
            return true;
        }
    }
    return false;
}

bool P10_Stage::__collision_with_box(SharedPointer<CPlayerRole> player)
{
    const KfVectorNNGL p = player->position;
    const IzCollisionCapsule swept = capsule(p, player->prevPosition, 7.0f);
    for (CWoodbox* box : boxes) {
        if (!box)
            continue;
        // The radii reach 20, so this height limit keeps a jump over the box from counting: above
        // a box at 0, a player at 12 passes and one at 10 is tested.
        if (!(p.y <= box->position.y + 10.0f))
            continue;
        const IzCollisionCapsule body = capsule(box->position, box->prevPosition, 13.0f);
        if (!IzCollisionCheckCC(&swept, &body))
            continue;
        touch(player.Get(), box, P10_KIND_BOX, P10_ON_BOX);
        return true;
    }
    return false;
}

bool P10_Stage::_takeHeart(std::vector<P10Heart*>& list, CPlayerRole* player, int32_t points, int se)
{
    KfVectorNNGL centre = player->position;
    // Raising the centre by the radius rests the sphere on the player's position. A heart straight
    // above is within reach at 20 (13 from the centre) but not at 25 (18).
    centre.y += 7.0f;
    const IzCollisionSphere body = sphere(centre, 7.0f);
    for (size_t i = 0; i < list.size(); i++) {
        P10Heart* h = list[i];
        if (!h)
            continue;
        const IzCollisionSphere heart = sphere(h->position, 10.0f);
        if (!IzCollisionCheckSS(&body, &heart))
            continue;
        const int n = player->playerNo;
        if (n == 1 || n == 2) {
            // The heart's position is copied before the heart is deleted below.
            pendingPoints[n - 1] = points;
            eventPosition[n - 1] = h->position;
        }
        if (se)
            PedalSeStart(-1, se, 1.0f);
        // The list owns the heart, so its entry must go along with it or drawing would follow a
        // dead pointer. Returning at once also keeps the index from being used on the shifted
        // list, and limits a player to one heart per list and call.
        delete h;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

bool P10_Stage::__collision_with_heart(SharedPointer<CPlayerRole> player)
{
    return player && _takeHeart(hearts, player.Get(), 1, 0);
}

bool P10_Stage::__collision_with_golden_heart(SharedPointer<CPlayerRole> player)
{
    return player && _takeHeart(goldHearts, player.Get(), 4, P10_SE_GOLD_HEART);
}
