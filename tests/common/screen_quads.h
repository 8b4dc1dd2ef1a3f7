// The screen-mode quads a frame has submitted to the 2-D render layers, read
// from the layers' primitive entries before they are rendered and dropped:
// each quad's bounds on its layer's screen, the texture it draws with and
// its colour.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/hud/cs_player.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_texture.h"
#include "model/DrawPrim/nndrawprimitive.h"

namespace screenquads {

struct Quad {
    int layer;
    float left, top, right, bottom;
    float width, height;  // of the layer's screen
    const HyTextureUnit* texture;
    uint32_t colour;  // of the first corner as submitted, 0xRRGGBBAA

    bool inside() const { return left >= 0.0f && top >= 0.0f && right <= width && bottom <= height; }
    std::string where() const
    {
        std::ostringstream s;
        s << "layer " << layer << ": (" << left << ", " << top << ") - (" << right << ", " << bottom << ") on "
          << width << " x " << height;
        return s.str();
    }
};

// The screen-mode quads recorded into layers `first` to `last` (by default
// the 2-D layers, 16 to 23) since they were last emptied.
inline std::vector<Quad> Recorded(int first = 16, int last = 23)
{
    std::vector<Quad> out;
    if (g_EnvMgr == nullptr)
        return out;
    for (int n = first; n <= last; n++) {
        HyEnv* env = g_EnvMgr->GetEnv(n);
        if (env == nullptr)
            continue;
        float w = 0.0f, h = 0.0f;
        CsScreenSize(env, &w, &h);
        for (int i = 0; i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            if (e->drawFunc != &_hyDrawPrimitive || e->data == nullptr)
                continue;
            const auto* work = static_cast<const HyPrimitiveEntryWork*>(e->data);
            for (const HyPrimitiveEntryUnit* u = work->first; u != nullptr; u = u->next) {
                if (u->vertices == nullptr || u->count <= 0)
                    continue;
                const int kind = u->state.kind;
                if (kind != HY_PRIM_2D_TEXTURE && kind != HY_PRIM_2D_POLYGON)
                    continue;
                const size_t stride = kind == HY_PRIM_2D_TEXTURE ? sizeof(NNS_PRIM3D_PCT) : sizeof(NNS_PRIM3D_PC);
                const auto* bytes = static_cast<const uint8_t*>(u->vertices);
                const int per = u->perPrimitive > 0 ? u->perPrimitive : 4;
                for (int g = 0; g + per <= u->count; g += per) {
                    Quad q{n, 1e9f, 1e9f, -1e9f, -1e9f, w, h, kind == HY_PRIM_2D_TEXTURE ? u->state.texture : nullptr,
                           reinterpret_cast<const NNS_PRIM3D_PC*>(bytes + stride * size_t(g))->color};
                    for (int k = 0; k < per; k++) {
                        const auto* v = reinterpret_cast<const NNS_PRIM3D_PC*>(bytes + stride * size_t(g + k));
                        q.left = std::min(q.left, v->pos.x);
                        q.right = std::max(q.right, v->pos.x);
                        q.top = std::min(q.top, v->pos.y);
                        q.bottom = std::max(q.bottom, v->pos.y);
                    }
                    out.push_back(q);
                }
            }
        }
    }
    return out;
}

// Whether the quad draws one of the pictures of a sprite's crop set.
inline bool DrawsFrom(const Quad& q, const CCsTextureCrops* crops)
{
    if (crops == nullptr || crops->texture == nullptr || q.texture == nullptr)
        return false;
    HyTexture* t = crops->texture;
    for (int i = 0; i < t->GetCount(); i++)
        if (t->_getTextureUnit(i) == q.texture)
            return true;
    return false;
}

}  // namespace screenquads
