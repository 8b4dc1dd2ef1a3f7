// The flying figure of mini game 18: its state machine with the motions of
// bank 129, its rebirth, the height limits and the terrain test against the
// course's ground and ceiling lines.
#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/flying06/pedal_game06.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

using namespace pedal06;

namespace {

constexpr int B = PEDALGAME06_BANK;

// Motion data items of bank 129 by state: the body's (players 1 and 2) and
// the second model's of player 1 and of player 2.
constexpr int kBodyMotion[2][Cplayer::STATE_NUM] = {
    {107, 108, 106, 110, 112, 109, 115, 105, 114, 101, 102, 103},
    {107, 108, 106, 110, 112, 109, 115, 105, 114, 104, 102, 103},
};
constexpr int kSubMotion[2][Cplayer::STATE_NUM] = {
    {90, 92, 88, 96, 98, 94, 126, 86, 100, 129, 92, 92},
    {89, 91, 87, 95, 97, 93, 125, 85, 99, 128, 91, 91},
};

// Motion rate by state, and what each model does at its motion's end.
enum EndRule { RESTART, HOLD, TO_GLIDE, TO_FLY };
struct StateMotion {
    float rate;
    EndRule body;
    EndRule sub;
};
constexpr StateMotion kStateMotion[Cplayer::STATE_NUM] = {
    {0.9f, RESTART, RESTART}, {0.4f, RESTART, RESTART}, {1.0f, RESTART, RESTART}, {0.4f, HOLD, HOLD},
    {0.4f, HOLD, HOLD},       {0.4f, HOLD, HOLD},       {0.2f, HOLD, HOLD},       {0.4f, HOLD, HOLD},
    {1.0f, RESTART, HOLD},    {1.4f, HOLD, HOLD},       {1.0f, TO_GLIDE, RESTART}, {1.0f, TO_FLY, RESTART},
};

float Scale()
{
    return FrameRateMgr_GetScale();
}

// A motion data item of bank 129, null when the bank holds no such item or
// the item is not a node motion.
HyMotion* motionAt(int index)
{
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(B, index);
}

float startOf(const HyMotion* m)
{
    return m ? m->GetStartMotionFrame() : 0.0f;
}

float lastOf(const HyMotion* m)
{
    return m ? m->GetMaxMotionFrame() : 0.0f;
}

void pose(HyObject3D* model, HyMotion* motion, float frame)
{
    if (!model || !motion)
        return;
    model->SetMotion(motion);
    model->SetFrameMotion(frame);
}

}  // namespace

int CFlyobj::count = 0;

CFlyobj::CFlyobj(float x_, float y_, int type_)
    : x(x_), y(y_), spin(0), effectId(0), type(type_), active(1), effectOn(0)
{
    count++;
}

Cplayer::Cplayer()
    : x(0.0f), y(0.0f), speedX(0.0f), speedY(0.0f), steer(0), backX(-300.0f), roll(2000.0f), safeTime(0),
      state(ST_FLY_IN), bodyModel(nullptr), bodyMotion{}, subModel(nullptr), subMotion{}, bodyFrame(0.0f),
      subFrame(0.0f), groundIndex(0), skyIndex(0), groundCount(0), skyCount(0)
{
}

void Cplayer::LoadModels(int player)
{
    const int p = player ? 1 : 0;
    ReleaseModels();
    bodyModel = PedalDuplicateObject3D(B, p ? 40 : 39);
    subModel = PedalGetObject3D(B, p ? 42 : 43);
    for (int s = 0; s < STATE_NUM; s++) {
        bodyMotion[s] = motionAt(kBodyMotion[p][s]);
        subMotion[s] = motionAt(kSubMotion[p][s]);
    }
    bodyFrame = BodyStart(state);
    subFrame = SubStart(state);
}

void Cplayer::ReleaseModels()
{
    PedalDestroyObject(bodyModel);
    subModel = nullptr;
    for (int s = 0; s < STATE_NUM; s++)
        bodyMotion[s] = subMotion[s] = nullptr;
}

float Cplayer::BodyStart(int s) const
{
    return s >= 0 && s < STATE_NUM ? startOf(bodyMotion[s]) : 0.0f;
}

float Cplayer::SubStart(int s) const
{
    return s >= 0 && s < STATE_NUM ? startOf(subMotion[s]) : 0.0f;
}

void Cplayer::SetState(int s, float add)
{
    state = s;
    bodyFrame = BodyStart(s) + add;
    subFrame = SubStart(s) + add;
}

void Cplayer::rebirth()
{
    SetState(ST_FLY_IN);
    PedalSeStart(-1, FLY_SE_REBIRTH);
}

void Cplayer::Player_state_control()
{
    const float s = Scale();
    const float back = static_cast<float>(2.0 * PEDALGAME06_SCROLL * s);
    switch (state) {
    case ST_FLY:
    case ST_GLIDE:
    case ST_SINK:
    case ST_CLIMB:
        if (safeTime > 0)
            safeTime = static_cast<int>(static_cast<float>(safeTime) - s);
        break;
    case ST_FLY_IN:
        y = -5.0f;
        speedY = 0.0f;
        if (backX < 0.0f) {
            backX += back;
        } else {
            safeTime = 60;
            backX = 0.0f;
            steer = 1;
        }
        break;
    case ST_CEILING:
    case ST_WALL:
    case ST_GROUND:
    case ST_HAZARD:
        if (state == ST_CEILING)
            speedY = static_cast<float>(speedY - PEDALGAME06_CLIMB * s);
        if (backX > -50.0f)
            backX -= PEDALGAME06_SCROLL * s;
        else
            rebirth();
        break;
    case ST_LOSS:
    case ST_WIN: {
        steer = 0;
        speedY = 0.0f;
        // Back to the scroll position, landing on it.
        if (backX < 0.0f)
            backX = std::min(0.0f, backX + back);
        const float d = state == ST_LOSS ? 0.5f : 1.0f;
        if (y > d)
            y -= d;
        else if (y < -d)
            y += d;
        else
            y = 0.0f;
        break;
    }
    default:
        break;
    }
    motionStep();
}

void Cplayer::motionStep()
{
    const float s = Scale();
    if (state < 0 || state >= STATE_NUM)
        return;
    if (state == ST_LOSS || state == ST_WIN)
        safeTime = 0;
    {
        const StateMotion& m = kStateMotion[state];
        const float step = m.rate * s;
        bodyFrame += step;
        if (bodyFrame >= lastOf(bodyMotion[state]) - 1.0f) {
            switch (m.body) {
            case RESTART:
                bodyFrame = BodyStart(state);
                break;
            case HOLD:
                bodyFrame -= step;
                break;
            case TO_GLIDE:
            case TO_FLY:
                // The new state takes over at once with both frames at its
                // motions' starts.
                SetState(m.body == TO_GLIDE ? ST_GLIDE : ST_FLY);
                break;
            }
        }
        pose(bodyModel, bodyMotion[state], bodyFrame);
    }
    const StateMotion& m = kStateMotion[state];
    const float step = m.rate * s;
    subFrame += step;
    if (subFrame > lastOf(subMotion[state]) - 1.0f) {
        if (m.sub == RESTART)
            subFrame = SubStart(state);
        else
            subFrame -= step;
    }
    pose(subModel, subMotion[state], subFrame);
}

void Cplayer::Player_range(int id)
{
    const int r = Bg_col();
    if (steer != 1 && state != ST_CEILING && state != ST_SPARE)
        return;
    if (y > 30.0f || y < -70.0f) {
        speedY = y > 30.0f ? -0.5f : 0.5f;
        PedalKillEffect(id);
        PedalCreateEffect(id, B, 3, 22, 5, x + backX, y, 0.0f, 0);
        PedalSeStart(-1, FLY_SE_BOUNCE);
    }
    switch (r) {
    case COL_WALL:
        steer = 0;
        if (state != ST_WALL) {
            backX -= 4.5f;
            speedY = 0.0f;
            SetState(ST_WALL);
            PedalSeStart(-1, FLY_SE_WALL);
            PedalSeStart(-1, FLY_SE_CRASH);
        }
        break;
    case COL_GROUND:
    case COL_CEILING: {
        const int to = r == COL_GROUND ? ST_GROUND : ST_CEILING;
        steer = 0;
        if (state != to) {
            speedY = 0.0f;
            SetState(to);
            PedalSeStart(-1, FLY_SE_TERRAIN);
            PedalSeStart(-1, FLY_SE_CRASH);
        }
        break;
    }
    default:
        break;
    }
}

namespace {

// The figure against one segment (x0, y0)-(x1, y1) of a line at course
// x `at`, with `edge` the figure's bottom (ground) or top (ceiling):
// 1 wall, `hit` for the line itself, 0 nothing. A segment whose end lies
// behind `at` was passed in this frame and is a wall across the edge; a
// segment of no width is one only from its x on.
int segmentHit(float x0, float y0, float x1, float y1, float at, float edge, bool ground, int hit)
{
    const float lo = std::min(y0, y1);
    const float hi = std::max(y0, y1);
    if (at > x1 || (x1 == x0 && at >= x1))
        return lo < edge && edge < hi ? Cplayer::COL_WALL : Cplayer::COL_NONE;
    if (x1 == x0)
        return Cplayer::COL_NONE;
    const float h = y0 + (y1 - y0) * (at - x0) / (x1 - x0);
    if (ground ? h > edge : edge > h)
        return hi - lo > x1 - x0 ? Cplayer::COL_WALL : hit;
    return Cplayer::COL_NONE;
}

}  // namespace

int Cplayer::Bg_col()
{
    const float at = x + backX;
    // The indices stop at the last vertex, so they never read past the
    // course's lines.
    if (groundIndex < groundCount && groundIndex < PEDALGAME06_LINE_MAX && at > Groud_area_x[groundIndex])
        groundIndex++;
    if (skyIndex < skyCount && skyIndex < PEDALGAME06_LINE_MAX && x > Sky_area_x[skyIndex])
        skyIndex++;
    if (groundIndex > 0 && groundIndex < groundCount) {
        const int i = groundIndex;
        const int r = segmentHit(Groud_area_x[i - 1], Groud_area_y[i - 1], Groud_area_x[i], Groud_area_y[i], at,
                                 y - 3.0f, true, COL_GROUND);
        if (r)
            return r;
    }
    if (skyIndex > 0 && skyIndex < skyCount) {
        const int i = skyIndex;
        const int r = segmentHit(Sky_area_x[i - 1], Sky_area_y[i - 1], Sky_area_x[i], Sky_area_y[i], at, y + 3.0f,
                                 false, COL_CEILING);
        if (r)
            return r;
    }
    return COL_NONE;
}
