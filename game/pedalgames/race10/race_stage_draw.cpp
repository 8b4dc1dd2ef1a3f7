#include "game/pedalgames/race10/race_stage.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// Attribute control bits the shadows are drawn with.
const uint32_t kShadowControl = 9;

// Queues the heart and its shadow at `height` under it, the shadow in
// white at alpha 0.7.
void drawHeart(HyEnv* env, P10Heart* h, float height)
{
    h->ObjectDraw();
    if (env) {
        env->_stackAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->_setControl(0xFFFFFFFFu, kShadowControl);
        env->_stackAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute()) {
            a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
            a->m_alpha = 0.7f;
        }
    }
    if (h->shadow) {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfVectorNNGL at = h->position;
        at.y = height;
        at.w = 1.0f;
        KfTranslateMatrix(&m, &m, &at);
        h->shadow->Draw(&m);
    }
    if (env) {
        env->_stackAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->_setControl(~kShadowControl, 0);
    }
}

}  // namespace

void P10_Stage::Draw(HyEnv* env)
{
    for (CWoodbox* b : boxes)
        if (b)
            b->ObjectDraw();
    for (COilcan* c : cans)
        if (c)
            c->ObjectDraw();
    for (CCorpseFrog* f : frogs)
        if (f)
            f->ObjectDraw();
    HeartsDraw(env);
    BGDraw();
    if (duck)
        duck->ObjectDraw();
}

void P10_Stage::HeartsDraw(HyEnv* env)
{
    for (P10Heart* h : hearts) {
        if (!h)
            continue;
        // On its support (10.1 above it) while that is above the water.
        float height = 0.0f;
        if (h->contact[0].contact && h->contact[0].partner) {
            height = h->contact[0].partner->position.y + 10.1f;
            if (!(height > 0.0f))
                height = 0.0f;
        }
        drawHeart(env, h, height);
    }
    for (P10Heart* h : goldHearts) {
        if (!h)
            continue;
        // Over the front bank (height 17) while the segment stands at 0.
        drawHeart(env, h, h->position.x > 55.0f ? 17.1f : 0.1f);
    }
}

void P10_Stage::BGDraw()
{
    for (auto& bg : backgrounds)
        if (bg)
            bg->ObjectDraw();
}
