#include "graphics/kf_varn/kf_vertex.h"

#include "graphics/kf_varn/kf_vector.h"

// The record's triples sit next to other fields, so each goes through a
// four-word vector of its own: the vector calls write w, which would land on
// the following field.
static KfVectorNNGL _kfTriple(float x, float y, float z)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 0.0f;
    return v;
}

void KfTextureNormalVertex::Rotate(const KfMatrixNNGL* m)
{
    KfVectorNNGL p = _kfTriple(x, y, z), n = _kfTriple(nx, ny, nz);
    KfCalcVector(&p, m, &p);
    KfCalcVector(&n, m, &n);
    x = p.x;
    y = p.y;
    z = p.z;
    nx = n.x;
    ny = n.y;
    nz = n.z;
}

void KfTextureNormalVertex::Unit()
{
    KfVectorNNGL p = _kfTriple(x, y, z);
    KfNormalizeVector(&p, &p);
    x = p.x;
    y = p.y;
    z = p.z;
}
