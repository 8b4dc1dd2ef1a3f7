// The directed graphs the spiders of game 15 walk: points on the floor, each
// handing out its outgoing connections in turn, and the manager that builds a
// graph in code and names its two entrances.
#pragma once

#include <cstddef>
#include <vector>

#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"

// One point of a graph: its place and its outgoing connections, in the order
// they were made, with one cursor shared by every caller.
class CPathPoint : public Countable<CPathPoint> {
public:
    CPathPoint();
    ~CPathPoint() override;

    // Appends `to` (never the point itself) and puts the cursor back on the
    // first connection. The same target may be connected twice.
    void ConnectTo(SharedPointer<CPathPoint>& to);
    // The first connection, the cursor put on it; empty without connections.
    SharedPointer<CPathPoint> GetFirstConnectPoint();
    // The connection after the cursor (wrapping to the first); empty without
    // connections.
    SharedPointer<CPathPoint> GetNextConnectPoint();

    std::vector<SharedPointer<CPathPoint> > connections;
    std::size_t cursor;
    KfVectorNNGL position;
};

// Kinds of graph CreatePath builds.
enum : int {
    SPIDER_PATH_CROSSING_A = 0,
    SPIDER_PATH_CROSSING_B = 1,
    SPIDER_PATH_FIGURE_EIGHT = 2,
};

// Builds the graphs and keeps every point it made alive until it goes.
class CPathManager {
public:
    CPathManager();
    ~CPathManager();

    // Kinds 0 and 1: the crossing graph; kind 2: the figure-eight graph; any
    // other kind changes nothing. The new points are appended to the list and
    // the special points become the new graph's entrances.
    void CreatePath(int kind);
    // A new reference to special point `index`; empty for an index outside 0
    // and 1 or before the first graph.
    SharedPointer<CPathPoint> GetSpecialPoint(int index);

    enum { SPECIAL_POINT_NUM = 2 };
    float radius;
    std::vector<SharedPointer<CPathPoint> > points;
    SharedPointer<CPathPoint> specialPoint[SPECIAL_POINT_NUM];

private:
    SharedPointer<CPathPoint> _newPoint(float x, float z);
    void _createCrossing();
    void _createFigureEight();
};
