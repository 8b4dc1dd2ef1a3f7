// Debug drawing of bounds: wire circles and boxes of an object's bounding
// sphere and of its nodes' and meshsets' bounds, posed by the initial pose, a
// TRS list or a motion and coloured by their clip state.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Matrix/nntrs.h"
#include "model/Node/nnmotion.h"

inline constexpr int NNCIRCUM_COLOR_NUM = 8;
inline constexpr int NNCLIPBOX_POINT_NUM = 24;

// Kinds of the colour setters, which are also the bits of the draw flags.
enum : int {
    NNE_CIRCUM_OBJECT = 0x100,
    NNE_CIRCUM_NODE = 0x200,
    NNE_CIRCUM_MESHSET = 0x400,
    NNE_CIRCUM_NODE_SPHERE_ONLY = 0x8000,
    NNE_CIRCUM_DRAW_ALL = 0x10000,
};

extern NNS_RGBA nngObjCircumCol;
extern NNS_RGBA nngNodeCircumCol[NNCIRCUM_COLOR_NUM];
// The 12 edges of the cube from -1 to 1, as a line list.
extern const NNS_VEC3 nngClipBoxPoint[NNCLIPBOX_POINT_NUM];

// kind 0x100 sets the object colour (index ignored), 0x200 node colour
// [index], 0x400 meshset colour [index]; other kinds and indices outside 0-7 change nothing.
void nnSetCircumsphereColor(int kind, int index, float r, float g, float b, float a);
void nnSetClipBoundColor(int kind, int index, float r, float g, float b, float a);
// Colour index of a clip state (a clip code plus 1 when it is 16, or 1 for a hidden node).
int nnEstCircumColNum(int state);

// Flags 0 draw nothing; exactly 0x100 draws only the object sphere and leaves
// the stack alone; other values walk the node tree over the stack (deeper than
// the tree plus one), which is left at the depth it had.
void nnDrawCircumsphere(const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags);
void nnDrawClipBound(const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags);
void nnDrawCircumsphereTRSList(const NNS_OBJECT* object, const NNS_TRS* trs, const NNS_MTX44* base,
                               NNS_MATRIX_STACK* stack, int flags);
void nnDrawClipBoundTRSList(const NNS_OBJECT* object, const NNS_TRS* trs, const NNS_MTX44* base,
                            NNS_MATRIX_STACK* stack, int flags);
// Draws nothing unless the motion is a node motion; a motion that does not
// play at the frame draws the initial pose.
void nnDrawCircumsphereMotion(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame,
                              const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags);
void nnDrawClipBoundMotion(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame, const NNS_MTX44* base,
                           NNS_MATRIX_STACK* stack, int flags);

// The walkers: node index, then its following siblings, on the walk state of
// the last top-level call. Bit 0x4 of bits marks a hidden ancestor.
void nnDrawCircumsphereNode(int node_index, uint32_t bits);
void nnDrawCircumsphereTRSListNode(int node_index, uint32_t bits);
void nnDrawCircumsphereMotionNode(int node_index, uint32_t bits);

// One wire sphere or box placed by m; line is the blend switch of the line bracket.
void nnDrawCircumsphereCore(const NNS_VEC3* center, float radius, const NNS_MTX44* m, const NNS_RGBA* color,
                            int line);
void nnDrawClipBoxCore(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m,
                       const NNS_RGBA* color, int line);
// One wire sphere or box in the node colour of its clip state; null m is the unit matrix.
void nnDrawClipSphere(const NNS_VEC3* center, float radius, const NNS_MTX44* m);
void nnDrawClipBox(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m);
