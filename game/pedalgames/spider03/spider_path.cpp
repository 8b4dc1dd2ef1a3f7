/*
 * Builds one-way walking graphs from floor points and hands out the way on from a point. A build
 * places points on circles, moves some to far entrances and exits, then links neighbours, so a
 * walker starts at a special point and goes on until a point has no connection. The manager's list
 * holds the points, and a point also holds references to its successors. A point's cursor is
 * shared, so one caller's step changes what the next caller gets.
 */
#include "game/pedalgames/spider03/spider_path.h"

#include "graphics/kf_varn/kf_math.h"

CPathPoint::CPathPoint() : cursor(0)
{
    position.Set(0.0f, 0.0f, 0.0f);
    position.w = 1.0f;
}

CPathPoint::~CPathPoint()
{
    connections.clear();
}

void CPathPoint::ConnectTo(SharedPointer<CPathPoint>& to)
{
    // A point linked to itself would hold its own reference and keep a walker on the spot, so such
    // a link is dropped and the cursor stays put.
    if (to.Get() == this)
        return;
    connections.push_back(to);
    cursor = 0;
}

SharedPointer<CPathPoint> CPathPoint::GetFirstConnectPoint()
{
    cursor = 0;
    if (connections.empty())
        return SharedPointer<CPathPoint>();
    return connections[0];
}

SharedPointer<CPathPoint> CPathPoint::GetNextConnectPoint()
{
    if (connections.empty())
        return SharedPointer<CPathPoint>();
    // The cursor moves before the read: with three connections and the cursor on 0, successive
    // calls give 1, 2, 0. With one connection the wrap returns that same one.
    cursor++;
    if (cursor >= connections.size())
        cursor = 0;
    return connections[cursor];
}

CPathManager::CPathManager() : radius(3.0f) {}

CPathManager::~CPathManager()
{
    points.clear();
    for (SharedPointer<CPathPoint>& p : specialPoint)
        p = SharedPointer<CPathPoint>();
}

SharedPointer<CPathPoint> CPathManager::GetSpecialPoint(int index)
{
    if (index < 0 || index >= SPECIAL_POINT_NUM)
        return SharedPointer<CPathPoint>();
    return specialPoint[index];
}

void CPathManager::CreatePath(int kind)
{
    if (kind == SPIDER_PATH_CROSSING_A || kind == SPIDER_PATH_CROSSING_B)
        _createCrossing();
    else if (kind == SPIDER_PATH_FIGURE_EIGHT)
        _createFigureEight();
}

SharedPointer<CPathPoint> CPathManager::_newPoint(float x, float z)
{
    SharedPointer<CPathPoint> p = ObjectFactory::GetObject<CPathPoint>();
    if (p)
        p->position.Set(x, 0.0f, z);
    return p;
}

namespace {

void moveTo(SharedPointer<CPathPoint>& p, float x, float z)
{
    if (p)
        p->position.Set(x, 0.0f, z);
}

void connect(SharedPointer<CPathPoint>& from, SharedPointer<CPathPoint>& to)
{
    if (from && to)
        from->ConnectTo(to);
}

}  // namespace

// One ellipse of 16 points around (5, 6), cut into two one-way routes whose
// ends are pulled far outside the arena.
void CPathManager::_createCrossing()
{
    const float r = radius;
    SharedPointer<CPathPoint> p[16];
    for (int i = 0; i < 16; i++) {
        // Sixteen steps of 4096 make a full turn of 65536. With radius 3, point 4 lies at x 5, z 9
        // and point 12 at x 5, z 3.
        const int a = 4096 * i;
        const float rc = r * KfCos(a);
        const float x = static_cast<float>(5.0 + 2.2 * static_cast<double>(rc));
        const float z = 6.0f + r * KfSin(a);
        p[i] = _newPoint(x, z);
        points.push_back(p[i]);
    }
    moveTo(p[0], 35.0f, 2.0f);
    moveTo(p[7], -25.0f, 2.0f);
    moveTo(p[8], -25.0f, 10.0f);
    moveTo(p[15], 35.0f, 10.0f);
    specialPoint[0] = p[0];
    specialPoint[1] = p[8];
    for (int i = 0; i < 7; i++)
        connect(p[i], p[i + 1]);
    // Points 7 and 8 stay unlinked, which keeps the routes apart: 0 to 7 runs from x 35 to -25,
    // and 8 to 15 runs back.
    for (int i = 8; i < 15; i++)
        connect(p[i], p[i + 1]);
}

// Two circles of 8 points, one each side of the arena, joined at its centre
// (5, 0, 6) into two one-way routes.
void CPathManager::_createFigureEight()
{
    const float r = radius;
    SharedPointer<CPathPoint> a[8];
    SharedPointer<CPathPoint> b[8];
    for (int i = 0; i < 8; i++) {
        const int t = 8192 * i;
        a[i] = _newPoint(r * KfCos(t) - 7.0f, r * KfSin(t) + 6.0f);
        points.push_back(a[i]);
    }
    moveTo(a[0], 5.0f, 6.0f);
    moveTo(a[4], -25.0f, 2.0f);
    for (int i = 0; i < 8; i++) {
        const int t = 8192 * i;
        b[i] = _newPoint(17.0f - r * KfCos(t), r * KfSin(t) + 6.0f);
        points.push_back(b[i]);
    }
    // b[0] lies on the same spot as a[0] but is a separate point, so the two routes cross at the
    // centre without a walker being able to change route.
    moveTo(b[0], 5.0f, 6.0f);
    moveTo(b[4], 35.0f, 2.0f);
    SharedPointer<CPathPoint> s0 = _newPoint(-25.0f, 10.0f);
    specialPoint[0] = s0;
    points.push_back(s0);
    SharedPointer<CPathPoint> s1 = _newPoint(35.0f, 10.0f);
    specialPoint[1] = s1;
    points.push_back(s1);

    connect(s0, a[5]);
    connect(a[5], a[6]);
    connect(a[6], a[7]);
    connect(a[7], b[0]);
    connect(b[0], b[1]);
    connect(b[1], b[2]);
    connect(b[2], b[3]);
    connect(b[3], b[4]);
    connect(s1, b[5]);
    connect(b[5], b[6]);
    connect(b[6], b[7]);
    connect(b[7], a[0]);
    connect(a[0], a[1]);
    connect(a[1], a[2]);
    connect(a[2], a[3]);
    connect(a[3], a[4]);
}
