/*
 * Builds points for ellipsoids, capsules, boxes and circles in entry work memory and hands them to
 * the strip and list drawers. The round solids share Rings, which tabulates the longitudes once
 * and yields points by ring and column. _polygonPart and _wirePart turn a range of rings into
 * bands or lines, so a capsule is two half ranges pushed apart plus a side. Filled shapes carry
 * their colour in the vertices, while wire shapes set the current attribute's primitive colour and
 * put the old one back afterwards.
 */
#include "graphics/varn/hy_shape_varn.h"

#include "graphics/hy_env.h"
#include "graphics/hy_prim_high.h"
#include "graphics/hy_vector_util.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/varn/hy_system_varn.h"

namespace {

KfVectorNNGL _vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

// Without a current environment this gives 0xFFFFFFFF and _setPrimColor does nothing, so the save
// and restore pairs below need no check of their own.
uint32_t _primColor() { return _hy_env_current ? _hy_env_current->GetCurrentAttribute()->m_primColor : 0xFFFFFFFFu; }

// Makes color the current attribute's primitive colour, in a copy of its own
// so that entries recorded before keep theirs.
void _setPrimColor(uint32_t color) {
    if (_hy_env_current != nullptr) {
        _hy_env_current->_stackAttribute();
        _hy_env_current->GetCurrentAttribute()->m_primColor = color;
    }
}

// Latitude rings of an ellipsoid with its longitude table.
struct Rings {
    // L is the number of steps from pole to pole, giving L + 1 rings, and M + 1 is the number of
    // columns around. L = 4 and M = 7 give rings 0 to 4, of which 0 and 4 are the poles, and
    // columns 0 to 7.
    float rx, ry, rz;
    int L, M;
    // Both tables lie in one block of entry work, cosPhi directly behind sinPhi.
    float* sinPhi;
    float* cosPhi;

    // Returns 0 for a step count of 0 or less, a radius of 0 or a lack of work memory. The tables
    // are then not filled, so Point may be used only after a result of 1. The test on L also keeps
    // Point from dividing by zero.
    int Init(const KfVectorNNGL* radii, int latitude, int longitude) {
        rx = radii->x;
        ry = radii->y;
        rz = radii->z;
        L = latitude;
        M = longitude;
        if (L <= 0 || M <= 0 || rx == 0.0f || ry == 0.0f || rz == 0.0f) {
            return 0;
        }
        // Eight bytes a column hold one sine and one cosine: M = 7 takes 64 bytes, with cosPhi
        // starting at float 8.
        sinPhi = static_cast<float*>(HySystemGetEntryWork(unsigned(M + 1) * 8));
        if (sinPhi == nullptr) {
            return 0;
        }
        cosPhi = sinPhi + M + 1;
        for (int j = 0; j <= M; ++j) {
            // A full turn is 0x10000 units, shared among M + 1 columns: M = 7 gives steps of
            // 0x2000. The step is rounded down, so callers close a ring by using column 0 again
            // instead of computing one more column.
            const int phi = j * (0x10000 / (M + 1));
            sinPhi[j] = KfSin(phi);
            cosPhi[j] = KfCos(phi);
        }
        return 1;
    }
    // Gives the point at ring k and column j, with c shifting the figure along z. Ring 0 is the
    // pole towards +z and ring L the one towards -z.
    KfVectorNNGL Point(int k, int j, float c) const {
        // The poles are returned exactly. With L = 5 the step is 6553, so ring 5 would come out at
        // 32765 instead of 32768, slightly off the axis.
        if (k == 0) {
            return _vec(0.0f, 0.0f, c + rz);
        }
        if (k == L) {
            return _vec(0.0f, 0.0f, c - rz);
        }
        const int theta = k * (0x8000 / L);
        const float s = KfSin(theta);
        return _vec(rx * s * sinPhi[j], ry * s * cosPhi[j], rz * KfCos(theta) + c);
    }
};

// Draws rings s to e - 1 as filled bands, one strip for each pair of neighbouring rings. A full
// sphere with L = 4 and M = 7 passes s = 0 and e = 5 and gets 4 bands of 18 vertices, 72 in all.
// Fewer than two rings in the range give 0.
int _polygonPart(const Rings& r, int s, int e, float c, uint32_t color, unsigned translucent) {
    const int bands = e - 1 - s;
    // Two vertices for each of the M + 1 columns, and two more that repeat column 0 to close the
    // band.
    const int per = 2 * r.M + 4;
    if (bands <= 0) {
        return 0;
    }
    auto* v = static_cast<KfPolygonVertex*>(HySystemGetEntryWork(unsigned(bands * per) * sizeof(KfPolygonVertex)));
    if (v == nullptr) {
        return 0;
    }
    KfPolygonVertex* out = v;
    for (int k = s; k < e - 1; ++k) {
        for (int j = 0; j <= r.M + 1; ++j) {
            const int jj = j <= r.M ? j : 0;
            const KfVectorNNGL a = r.Point(k, jj, c);
            const KfVectorNNGL b = r.Point(k + 1, jj, c);
            *out++ = {a.x, a.y, a.z, color};
            *out++ = {b.x, b.y, b.z, color};
        }
    }
    return HyPolygon3DDrawList(v, bands * per, per, translucent);
}

// Draws rings s to e - 1 as closed parallels, then one line per column through the same rings. It
// leaves the primitive colour set to color even when it fails, so the caller has to save and
// restore it.
int _wirePart(const Rings& r, int s, int e, float c, uint32_t color, unsigned translucent, bool wide) {
    auto lineList = wide ? static_cast<int (*)(const KfVectorNNGL*, int, int, unsigned)>(HyPolyLine3DDrawList)
                         : static_cast<int (*)(const KfVectorNNGL*, int, int, unsigned)>(HyLine3DDrawList);
    _setPrimColor(color);
    int parallels = 0;
    // The poles are single points and get no parallel. This count sizes the allocation below, so
    // its test must stay the same as the one in the loop that fills it.
    for (int k = s; k < e; ++k) {
        parallels += (k != 0 && k != r.L) ? 1 : 0;
    }
    int ok = 1;
    if (parallels > 0) {
        const int per = r.M + 2;
        auto* p = static_cast<KfVectorNNGL*>(HySystemGetEntryWork(unsigned(parallels * per) * sizeof(KfVectorNNGL)));
        if (p == nullptr) {
            return 0;
        }
        KfVectorNNGL* out = p;
        for (int k = s; k < e; ++k) {
            if (k == 0 || k == r.L) {
                continue;
            }
            for (int j = 0; j <= r.M + 1; ++j) {
                *out++ = r.Point(k, j <= r.M ? j : 0, c);
            }
        }
        // A failed draw only clears ok; the lines along the columns are still tried.
        ok &= lineList(p, parallels * per, per, translucent);
    }
    // One point per ring, poles included: the full range with L = 4 gives 5 points for each
    // column's line.
    const int per = e - s;
    auto* m = static_cast<KfVectorNNGL*>(HySystemGetEntryWork(unsigned((r.M + 1) * per) * sizeof(KfVectorNNGL)));
    if (m == nullptr) {
        return 0;
    }
    KfVectorNNGL* out = m;
    for (int j = 0; j <= r.M; ++j) {
        for (int k = s; k < e; ++k) {
            *out++ = r.Point(k, j, c);
        }
    }
    ok &= lineList(m, (r.M + 1) * per, per, translucent);
    return ok;
}

// Serves both wire forms of the whole ellipsoid. Init is checked before the colour is touched, so
// the early return has nothing to restore; after that the old colour comes back whatever _wirePart
// returns.
int _wireSphere(const KfVectorNNGL* radii, uint32_t color, int L, int M, unsigned translucent, bool wide) {
    Rings r;
    if (!r.Init(radii, L, M)) {
        return 0;
    }
    const uint32_t kept = _primColor();
    const int ok = _wirePart(r, 0, L + 1, 0.0f, color, translucent, wide);
    _setPrimColor(kept);
    return ok;
}

// Builds the capsule about the local z axis and places it through the matrix stack, which is why
// it needs a current environment. One half ellipsoid sits at z = +half, the other at -half, and a
// straight side joins them; radii->z is the height of each cap beyond the side.
int _capsule(const KfVectorNNGL* start, const KfVectorNNGL* end, const KfVectorNNGL* radii, uint32_t color, int L,
             int M, unsigned translucent, bool wire) {
    if (_hy_env_current == nullptr) {
        return 0;
    }
    // An even L puts a ring halfway between the poles, where the caps are split and the side
    // joins. 5 becomes 6; a negative count moves away from 0 and is still refused by Init.
    if (L % 2 != 0) {
        L += L > 0 ? 1 : -1;
    }
    Rings r;
    if (!r.Init(radii, L, M)) {
        return 0;
    }
    const float half = _HyVectorToLength(start, end) / 2.0f;
    KfRotationNNGL rot;
    HyVectorToRotation(&rot, start, end);
    KfVectorNNGL centre;
    _HyVectorCalcPoint2Length(&centre, start, end, half);
    HyEnv* env = _hy_env_current;
    // Once this push succeeds, PopMatrix must be reached, so later failures clear ok instead of
    // returning.
    KfMatrixNNGL* m = env->PushMatrix();
    if (m == nullptr) {
        return 0;
    }
    KfTranslateMatrix(m, m, &centre);
    KfRotateMatrixXYZ(m, m, rot.x, rot.y, rot.z);
    // L is even here, so h is L / 2: L = 6 gives h = 3, with rings 0 to 3 in one cap and 3 to 6 in
    // the other. Both caps include ring h, each at its own end of the side.
    const int h = (L + 1) / 2;
    int ok = 1;
    const uint32_t kept = _primColor();
    if (wire) {
        ok &= _wirePart(r, 0, h + 1, half, color, translucent, false);
        ok &= _wirePart(r, h, L + 1, -half, color, translucent, false);
        // One separate line per column, two points each: M = 7 gives 8 lines and 16 points. The
        // side stands at the full x and y radii, so the table values are used without a ring's
        // sine.
        auto* side = static_cast<KfVectorNNGL*>(HySystemGetEntryWork(unsigned(2 * M + 2) * sizeof(KfVectorNNGL)));
        if (side != nullptr) {
            for (int i = 0; i <= M; ++i) {
                side[2 * i] = _vec(r.rx * r.sinPhi[i], r.ry * r.cosPhi[i], half);
                side[2 * i + 1] = _vec(r.rx * r.sinPhi[i], r.ry * r.cosPhi[i], -half);
            }
            _setPrimColor(color);
            ok &= HyLine3DDrawList(side, 2 * M + 2, 2, translucent);
        } else {
            ok = 0;
        }
        _setPrimColor(kept);
    } else {
        ok &= _polygonPart(r, 0, h + 1, half, color, translucent);
        ok &= _polygonPart(r, h, L + 1, -half, color, translucent);
        // The strip closes as a band does, with M + 2 pairs of which the last repeats column 0.
        // The colour is in the vertices, so this branch leaves the attribute alone.
        auto* side = static_cast<KfPolygonVertex*>(HySystemGetEntryWork(unsigned(2 * M + 4) * sizeof(KfPolygonVertex)));
        if (side != nullptr) {
            for (int i = 0; i <= M + 1; ++i) {
                const int j = i <= M ? i : 0;
                side[2 * i] = {r.rx * r.sinPhi[j], r.ry * r.cosPhi[j], half, color};
                side[2 * i + 1] = {r.rx * r.sinPhi[j], r.ry * r.cosPhi[j], -half, color};
            }
            ok &= HyPolygon3DDrawStrip(side, 2 * M + 4, translucent);
        } else {
            ok = 0;
        }
    }
    env->PopMatrix();
    return ok;
}

int _wireSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, uint32_t color, unsigned translucent, bool wide) {
    auto* p = static_cast<KfVectorNNGL*>(HySystemGetEntryWork(16 * sizeof(KfVectorNNGL)));
    if (p == nullptr) {
        return 0;
    }
    const float ax = a->x, ay = a->y, az = a->z, bx = b->x, by = b->y, bz = b->z;
    // The first 10 points trace the face at x = ax, cross one edge and trace the face at x = bx: 4
    // + 1 + 4 = 9 edges in one strip. The last 6 are pairs for the other three edges between those
    // faces, which makes 12.
    const KfVectorNNGL pts[16] = {_vec(ax, ay, az), _vec(ax, ay, bz), _vec(ax, by, bz), _vec(ax, by, az),
                                  _vec(ax, ay, az), _vec(bx, ay, az), _vec(bx, ay, bz), _vec(bx, by, bz),
                                  _vec(bx, by, az), _vec(bx, ay, az), _vec(ax, ay, bz), _vec(bx, ay, bz),
                                  _vec(ax, by, az), _vec(bx, by, az), _vec(ax, by, bz), _vec(bx, by, bz)};
    for (int i = 0; i < 16; ++i) {
        p[i] = pts[i];
    }
    const uint32_t kept = _primColor();
    _setPrimColor(color);
    int ok;
    if (wide) {
        ok = HyPolyLine3DDrawStrip(p, 10, translucent);
        ok &= HyPolyLine3DDrawList(p + 10, 6, 2, translucent);
    } else {
        ok = HyLine3DDrawStrip(p, 10, translucent);
        ok &= HyLine3DDrawList(p + 10, 6, 2, translucent);
    }
    _setPrimColor(kept);
    return ok;
}

// Draws the outer ellipse of d in the plane z = 0; the inner radii and colour are not read.
int _wireCircle(const HyCircleData* d, unsigned translucent, bool wide) {
    const int n = d->divisions;
    if (n < 3 || d->outerX == 0.0f || d->outerY == 0.0f) {
        return 0;
    }
    auto* p = static_cast<KfVectorNNGL*>(HySystemGetEntryWork(unsigned(n + 1) * sizeof(KfVectorNNGL)));
    if (p == nullptr) {
        return 0;
    }
    for (int j = 0; j <= n; ++j) {
        // The last point goes back to angle 0 so that the outline closes exactly. With n = 7 the
        // step is 9362, and 7 steps would reach only 65534 of 65536.
        const int phi = (j < n ? j : 0) * (0x10000 / n);
        p[j] = _vec(d->outerX * KfSin(phi), d->outerY * KfCos(phi), 0.0f);
    }
    const uint32_t kept = _primColor();
    _setPrimColor(d->outerColor);
    const int ok = wide ? HyPolyLine3DDrawStrip(p, n + 1, translucent) : HyLine3DDrawStrip(p, n + 1, translucent);
    _setPrimColor(kept);
    return ok;
}

HyCircleData _circle(float ox, float oy, uint32_t oc, float ix, float iy, uint32_t ic, int n) {
    HyCircleData d;
    d.outerX = ox;
    d.outerY = oy;
    d.outerColor = oc;
    d.innerX = ix;
    d.innerY = iy;
    d.innerColor = ic;
    d.divisions = n;
    return d;
}

}  // namespace

int HyPolygon3DDrawSphere(const HySphereData* data, unsigned translucent) {
    Rings r;
    if (data == nullptr || !r.Init(&data->radii, data->latitude, data->longitude)) {
        return 0;
    }
    // latitude + 1 is one past the last ring, so both poles are included.
    return _polygonPart(r, 0, data->latitude + 1, 0.0f, data->color, translucent);
}

int HyPolygon3DDrawSphere(const KfVectorNNGL* radii, int latitude, int longitude, unsigned translucent) {
    const HySphereData d = {*radii, _primColor(), latitude, longitude};
    return HyPolygon3DDrawSphere(&d, translucent);
}

int HyLine3DDrawSphere(const HySphereData* data, unsigned translucent) {
    return data ? _wireSphere(&data->radii, data->color, data->latitude, data->longitude, translucent, false) : 0;
}

int HyLine3DDrawSphere(const KfVectorNNGL* radii, int latitude, int longitude, unsigned translucent) {
    return _wireSphere(radii, _primColor(), latitude, longitude, translucent, false);
}

// Uses the same points as the thin form; only the drawer chosen in _wirePart differs.
int HyPolyLine3DDrawSphere(const HySphereData* data, unsigned translucent) {
    return data ? _wireSphere(&data->radii, data->color, data->latitude, data->longitude, translucent, true) : 0;
}

int HyPolyLine3DDrawSphere(const KfVectorNNGL* radii, int latitude, int longitude, unsigned translucent) {
    return _wireSphere(radii, _primColor(), latitude, longitude, translucent, true);
}

int HyPolygon3DDrawCapsule(const HyCapsuleData* d, unsigned translucent) {
    return d ? _capsule(&d->start, &d->end, &d->radii, d->color, d->latitude, d->longitude, translucent, false) : 0;
}

int HyPolygon3DDrawCapsule(const KfVectorNNGL* start, const KfVectorNNGL* end, const KfVectorNNGL* radii,
                           int latitude, int longitude, unsigned translucent) {
    return _capsule(start, end, radii, _primColor(), latitude, longitude, translucent, false);
}

int HyLine3DDrawCapsule(const HyCapsuleData* d, unsigned translucent) {
    return d ? _capsule(&d->start, &d->end, &d->radii, d->color, d->latitude, d->longitude, translucent, true) : 0;
}

int HyLine3DDrawCapsule(const KfVectorNNGL* start, const KfVectorNNGL* end, const KfVectorNNGL* radii,
                        int latitude, int longitude, unsigned translucent) {
    return _capsule(start, end, radii, _primColor(), latitude, longitude, translucent, true);
}

int HyPolygon3DDrawSolid(const HySolidData* d, unsigned translucent) {
    if (d == nullptr) {
        return 0;
    }
    auto* v = static_cast<KfPolygonVertex*>(HySystemGetEntryWork(18 * sizeof(KfPolygonVertex)));
    if (v == nullptr) {
        return 0;
    }
    const float ax = d->a.x, ay = d->a.y, az = d->a.z, bx = d->b.x, by = d->b.y, bz = d->b.z;
    const uint32_t c = d->color;
    // The first 10 vertices wrap the four sides that run along y, starting and ending at the edge
    // ax, az. The next 4 make the face at y = ay and the last 4 the face at y = by.
    const KfPolygonVertex pts[18] = {
        {ax, ay, az, c}, {ax, by, az, c}, {bx, ay, az, c}, {bx, by, az, c}, {bx, ay, bz, c}, {bx, by, bz, c},
        {ax, ay, bz, c}, {ax, by, bz, c}, {ax, ay, az, c}, {ax, by, az, c}, {ax, ay, az, c}, {bx, ay, az, c},
        {ax, ay, bz, c}, {bx, ay, bz, c}, {ax, by, az, c}, {bx, by, az, c}, {ax, by, bz, c}, {bx, by, bz, c}};
    for (int i = 0; i < 18; ++i) {
        v[i] = pts[i];
    }
    // All three strips are tried even when an earlier one fails.
    int ok = HyPolygon3DDrawStrip(v, 10, translucent);
    ok &= HyPolygon3DDrawStrip(v + 10, 4, translucent);
    ok &= HyPolygon3DDrawStrip(v + 14, 4, translucent);
    return ok;
}

int HyPolygon3DDrawSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, unsigned translucent) {
    const HySolidData d = {*a, *b, _primColor()};
    return HyPolygon3DDrawSolid(&d, translucent);
}

int HyLine3DDrawSolid(const HySolidData* d, unsigned translucent) {
    return d ? _wireSolid(&d->a, &d->b, d->color, translucent, false) : 0;
}

int HyLine3DDrawSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, unsigned translucent) {
    return _wireSolid(a, b, _primColor(), translucent, false);
}

int HyPolyLine3DDrawSolid(const HySolidData* d, unsigned translucent) {
    return d ? _wireSolid(&d->a, &d->b, d->color, translucent, true) : 0;
}

int HyPolyLine3DDrawSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, unsigned translucent) {
    return _wireSolid(a, b, _primColor(), translucent, true);
}

// Fills the area between the inner and outer ellipses with one strip of inner and outer pairs.
// Inner radii of 0 put the inner vertices at the origin and give a full disc. 8 divisions make 9
// pairs, 18 vertices.
int HyPolygon3DDrawCircle(const HyCircleData* d, unsigned translucent) {
    if (d == nullptr || d->divisions < 3) {
        return 0;
    }
    const int n = d->divisions;
    auto* v = static_cast<KfPolygonVertex*>(HySystemGetEntryWork(unsigned(2 * n + 2) * sizeof(KfPolygonVertex)));
    if (v == nullptr) {
        return 0;
    }
    for (int j = 0; j <= n; ++j) {
        // Pair n is taken at angle 0, like pair 0, to close the ring despite the rounded step.
        const int phi = (j < n ? j : 0) * (0x10000 / n);
        const float s = KfSin(phi);
        const float c = KfCos(phi);
        v[2 * j] = {d->innerX * s, d->innerY * c, 0.0f, d->innerColor};
        v[2 * j + 1] = {d->outerX * s, d->outerY * c, 0.0f, d->outerColor};
    }
    return HyPolygon3DDrawStrip(v, 2 * n + 2, translucent);
}

// Each vertex serves as two radii, x and y, and a colour; its z is not read.
int HyPolygon3DDrawCircle(const KfPolygonVertex* outer, const KfPolygonVertex* inner, int divisions,
                          unsigned translucent) {
    const HyCircleData d = _circle(outer->x, outer->y, outer->color, inner->x, inner->y, inner->color, divisions);
    return HyPolygon3DDrawCircle(&d, translucent);
}

int HyPolygon3DDrawCircle(float outerX, float outerY, unsigned outerColor, float innerX, float innerY,
                          unsigned innerColor, int divisions, unsigned translucent) {
    const HyCircleData d = _circle(outerX, outerY, outerColor, innerX, innerY, innerColor, divisions);
    return HyPolygon3DDrawCircle(&d, translucent);
}

int HyLine3DDrawCircle(const HyCircleData* d, unsigned translucent) { return d ? _wireCircle(d, translucent, false) : 0; }

int HyLine3DDrawCircle(const KfVectorNNGL* radii, int divisions, unsigned translucent) {
    // The inner values are plain filler, since _wireCircle reads only the outer ones.
    const HyCircleData d = _circle(radii->x, radii->y, _primColor(), 0.0f, 0.0f, 0, divisions);
    return _wireCircle(&d, translucent, false);
}

int HyPolyLine3DDrawCircle(const HyCircleData* d, unsigned translucent) { return d ? _wireCircle(d, translucent, true) : 0; }

int HyPolyLine3DDrawCircle(const KfVectorNNGL* radii, int divisions, unsigned translucent) {
    const HyCircleData d = _circle(radii->x, radii->y, _primColor(), 0.0f, 0.0f, 0, divisions);
    return _wireCircle(&d, translucent, true);
}
