/*
 * Collects spangles with the render settings in force when they are attached, orders them by bias
 * and distance, and draws them in an opaque and a translucent pass. Frame and static entries are
 * kept apart until the sort copies the static ones behind the frame entries and computes two keys
 * for each. The sort then rearranges the frame array itself and fills two pointer orders, which
 * the draws walk, so attaching comes first, then sorting, then drawing. A bit per pass in each
 * entry keeps it from being drawn twice in the same pass.
 */
#include "spangle/kernel/hy_spk_sortmanager.h"

#include <GL/gl.h>

#include "graphics/hy_env.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/kf_varn/kf_context.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/DrawPrim/nndrawprimitive.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_stable_sort.h"
#include "spangle/nn/varenholt/nnutil_varn.h"

namespace {

// Attaching copies the attribute, light pack, user uniform and effect mark from here into the
// entry, so they must be set beforehand. The environment is read only at draw time and is common
// to the whole pass.
SpkSortManagerParam _spk_sort_param = {};
// Bit 0 while the effect drawing state is in force.
uint32_t _spk_sort_effect_state = 0;

// The low 40 bits of a sort key hold the distance code; the bias sits above them.
constexpr uint64_t CODE_MASK = 0xFFFFFFFFFFULL;

// The effect drawing state: texture parameters restored and the environment's
// shadow maps set up once per run of effect entries, then per entry the
// material controls and primitive depth settings the leaves expect.
void _setupEffectState(HyEnv* env) {
    KfSendContext();
    if (env) {
        env->_forgetCurrentAttribute();
    }
    // The bit keeps this part to the first entry of a run. Without an environment the count is 0,
    // so env is not dereferenced in the loop.
    if (!(_spk_sort_effect_state & 1)) {
        SpkPopCurrentTexParameter();
        SpkEnv* spkEnv = env ? env->GetSpkEnv() : nullptr;
        const unsigned count = spkEnv ? spkEnv->mapShadowMapCount : 0;
        for (unsigned i = 0; i < count && i < HY_ENV_SHADOW_MAP_NUM; ++i) {
            env->GetShadowMap(int(i))->_setup(int(i));
        }
        _spk_sort_effect_state |= 1;
    }
    for (int unit = 0; unit < NNMATCTRL_TEXSLOT_NUM; ++unit) {
        nnSetMaterialControlTextureOffsetGL(unit, 0, 0.0f, 0.0f);
        nnSetMaterialControlTextureLodBiasGL(unit, 0, 0.0f);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    nnSetPrimitive2DDepthMaskGL(1);
    nnSetPrimitive3DDepthMaskGL(1);
    nnSetPrimitive2DDepthFuncGL(GL_LEQUAL);
    nnSetPrimitive3DDepthFuncGL(GL_LEQUAL);
    nnSetPrimitive2DAlphaMaskGL(1);
    nnSetPrimitive3DAlphaMaskGL(1);
}

}  // namespace

SpkSortManagerParam* _spkGetSortManagerParam() { return &_spk_sort_param; }

SpkSpangleSortManager::SpkSpangleSortManager(int capacity)
    : m_depthClear(0), m_attachBias(127), m_classA(7), m_classB(2), m_capacity(capacity > 0 ? capacity : 0),
      m_static(nullptr), m_staticCount(0), m_frame(nullptr), m_frameCount(0), m_sortedCount(0), m_opaqueOrder(nullptr),
      m_translucentOrder(nullptr) {
    _spk_sort_effect_state = 0;
    if (_pHeap == nullptr || m_capacity == 0) {
        return;
    }
    const unsigned n = unsigned(m_capacity);
    m_frame = static_cast<_t_spkSortManageBlock*>(_pHeap->Alloc(n * sizeof(_t_spkSortManageBlock), 0));
    m_static = static_cast<_t_spkSortManageBlock*>(_pHeap->Alloc(n * sizeof(_t_spkSortManageBlock), 0));
    m_opaqueOrder = static_cast<_t_spkSortManageBlock**>(_pHeap->Alloc(n * sizeof(void*), 0));
    m_translucentOrder = static_cast<_t_spkSortManageBlock**>(_pHeap->Alloc(n * sizeof(void*), 0));
    // A partly successful allocation is kept until the destructor frees it; the capacity of 0
    // alone makes every attach return 0 and keeps the static copy loop from running.
    if (!m_frame || !m_static || !m_opaqueOrder || !m_translucentOrder) {
        // Without every array the manager takes no entries.
        m_capacity = 0;
    }
}

SpkSpangleSortManager::~SpkSpangleSortManager() {
    if (_pHeap) {
        for (void* p : {static_cast<void*>(m_frame), static_cast<void*>(m_static),
                        static_cast<void*>(m_opaqueOrder), static_cast<void*>(m_translucentOrder)}) {
            if (p) {
                _pHeap->Free(p, 0);
            }
        }
    }
}

int SpkSpangleSortManager::_attach(_t_spkSortManageBlock* list, int* count, SpkSpangleBase* s, unsigned a,
                                   unsigned b, int bias) {
    // Entries hold a plain pointer to the spangle, which must outlive its use in the list. The
    // bias is fixed here, so a later change of sortBias has no effect on an attached entry.
    if (s == nullptr || list == nullptr || *count >= m_capacity) {
        return 0;
    }
    _t_spkSortManageBlock& e = list[(*count)++];
    e.spangle = s;
    e.attribute = _spk_sort_param.attribute;
    e.lightPack = _spk_sort_param.lightPack;
    e.userUniform = _spk_sort_param.userUniform;
    e.effectMark = _spk_sort_param.effectMark;
    e.opaqueKey = 0;
    e.translucentKey = 0;
    e.bias = bias + s->sortBias;
    e.processed = 0;
    e.classA = uint8_t(a & 15);
    e.classB = uint8_t(b & 15);
    return 1;
}

int SpkSpangleSortManager::AttachSpangle(SpkSpangleBase* s) {
    return _attach(m_frame, &m_frameCount, s, m_classA, m_classB, m_attachBias);
}

int SpkSpangleSortManager::AttachSpangle(SpkSpangleBase* s, unsigned a, unsigned b, int bias) {
    return _attach(m_frame, &m_frameCount, s, a, b, bias);
}

int SpkSpangleSortManager::AttachStaticSpangle(SpkSpangleBase* s) {
    return _attach(m_static, &m_staticCount, s, m_classA, m_classB, m_attachBias);
}

int SpkSpangleSortManager::AttachStaticSpangle(SpkSpangleBase* s, unsigned a, unsigned b, int bias) {
    return _attach(m_static, &m_staticCount, s, a, b, bias);
}

// Maps z to a code below 2^40 that does not fall as z rises, with finer steps near zero for large
// distances handled through 1 / z. A z of -2 gives 0x4000000, -1 gives 0x8000000, 0 gives
// 0x7FF8000000, 1 gives 0x8000000FFF, and very large values approach 0xFFFFFFF000. The four ranges
// must keep meeting in this order, or entries on either side of a limit would change places.
uint64_t SpkSpangleSortManager::_CalcDistanceCode(float z) {
    if (z <= -1.0f) {
        return uint64_t((-1.0f / z) * 134217728.0f);
    }
    if (z <= 0.0f) {
        const uint64_t q = uint64_t(-z * 4095.0f);
        return 0x7FF8000000ULL - (q << 27);
    }
    if (z <= 1.0f) {
        return 0x8000000000ULL + uint64_t(z * 4095.0f);
    }
    const uint64_t q = uint64_t(134217728.0f / z);
    return 0x8000000000ULL + 0x7FFFFFF000ULL - 4096 * q;
}

void SpkSpangleSortManager::_calcKeys(_t_spkSortManageBlock* e, SpkCamera* camera) {
    const uint64_t v = _CalcDistanceCode(e->spangle->GetZDistanceToCamera(camera));
    // Only the low 16 bits of the bias count: 127 becomes 0x7F in bits 40 to 55, while -1 becomes
    // 0xFFFF and ranks above every smaller value. The code never carries into the bias, so bias
    // outranks distance in both keys, and distance runs opposite ways in them.
    const uint64_t group = uint64_t(uint32_t(e->bias) & 0xFFFF) << 40;
    e->opaqueKey = group + v;
    e->translucentKey = group + (CODE_MASK - v);
}

void SpkSpangleSortManager::Sort(SpkCamera* camera) {
    if (camera == nullptr || m_frame == nullptr) {
        return;
    }
    for (int i = 0; i < m_frameCount; ++i) {
        if (m_frame[i].spangle) {
            _calcKeys(&m_frame[i], camera);
            m_frame[i].processed &= ~3u;
        }
    }
    // Static entries that no longer fit are left out: with a capacity of 100 and 98 frame entries,
    // two are copied. The copies join the frame list, so a second sort of the same list would add
    // them again.
    for (int i = 0; i < m_staticCount && m_frameCount < m_capacity; ++i) {
        _t_spkSortManageBlock& copy = m_frame[m_frameCount++];
        copy = m_static[i];
        if (copy.spangle) {
            _calcKeys(&copy, camera);
        }
    }
    _SortOrders(m_frame, m_frameCount, m_opaqueOrder, m_translucentOrder);
    m_sortedCount = m_frameCount;
}

void SpkSpangleSortManager::_SortOrders(_t_spkSortManageBlock* frame, int count,
                                        _t_spkSortManageBlock** opaqueOrder,
                                        _t_spkSortManageBlock** translucentOrder) {
    for (int i = 0; i < count; ++i) {
        opaqueOrder[i] = &frame[i];
    }
    if (count >= 2) {
        // The entries are ordered through pointers (the translucent order
        // serves as scratch), then moved into that order cycle by cycle.
        SpkStableSortItems(opaqueOrder, translucentOrder, count,
                           [](const _t_spkSortManageBlock* e) { return e->opaqueKey; });
        for (int i = 0; i < count; ++i) {
            if (opaqueOrder[i] == &frame[i]) {
                continue;
            }
            // Each cycle needs one held entry. Keys 30, 10, 20 are sorted as pointers to slots 1,
            // 2, 0: slot 0 takes 10, slot 1 takes 20, and slot 2 gets the held 30. Pointing each
            // filled slot at itself makes the outer loop pass over it later.
            const _t_spkSortManageBlock held = frame[i];
            int at = i;
            for (;;) {
                const int from = int(opaqueOrder[at] - frame);
                opaqueOrder[at] = &frame[at];
                if (from == i) {
                    frame[at] = held;
                    break;
                }
                frame[at] = frame[from];
                at = from;
            }
        }
    }
    // This must follow the move, since pointers taken earlier would now refer to other entries.
    // Equal translucent keys keep the order of the rearranged array.
    for (int i = 0; i < count; ++i) {
        translucentOrder[i] = &frame[i];
    }
    if (count >= 2) {
        SpkStableSortItems(translucentOrder, opaqueOrder, count,
                           [](const _t_spkSortManageBlock* e) { return e->translucentKey; });
        // The second sort used this array as scratch, so the opaque order is written again; it is
        // simply the array order.
        for (int i = 0; i < count; ++i) {
            opaqueOrder[i] = &frame[i];
        }
    }
}

// Bit 1 stands for the opaque pass and bit 2 for the translucent one; clearing a bit lets that
// pass draw the entries again without a new sort.
void SpkSpangleSortManager::ClearProcessedFlag(unsigned mask) {
    for (int i = 0; i < m_frameCount; ++i) {
        m_frame[i].processed &= ~mask;
    }
}

void SpkSpangleSortManager::_draw(unsigned list, bool opaque) {
    if (m_frameCount == 0 || m_sortedCount == 0) {
        return;
    }
    _spk_sort_effect_state = 0;
    // The list number picks the order and is independent of the pass: 0 walks the translucent
    // order even in an opaque draw.
    _t_spkSortManageBlock** order = list ? m_opaqueOrder : m_translucentOrder;
    const uint32_t passBit = opaque ? 1u : 2u;
    int previousBias = -1;
    // Only the orders the last sort filled are walked: a frame attached after
    // a sort without camera has no order of its own.
    const int count = m_sortedCount < m_frameCount ? m_sortedCount : m_frameCount;
    for (int i = 0; i < count; ++i) {
        _t_spkSortManageBlock* e = order[i];
        if (e == nullptr || e->spangle == nullptr || (e->processed & passBit)) {
            continue;
        }
        const uint8_t s = e->spangle->sortFlags;
        const uint32_t p = e->spangle->primitiveFlags;
        const bool translucentPrim = (p & SPK_PRIM_TRANSLUCENT) != 0;
        if (opaque) {
            if ((s & (SPK_SORT_NOT_OPAQUE | SPK_SORT_NEVER)) || ((s & SPK_SORT_PASS_BY_TRANSLUCENT) && translucentPrim)) {
                continue;
            }
        } else {
            if ((s & (SPK_SORT_NOT_TRANSLUCENT | SPK_SORT_NEVER)) ||
                ((s & SPK_SORT_PASS_BY_TRANSLUCENT) && !translucentPrim)) {
                continue;
            }
        }
        bool both = false;
        if ((s & SPK_SORT_BOTH_PASSES) && (p & SPK_PRIM_ONE_PASS)) {
            // Such a spangle is drawn entirely in the pass that matches its translucency, with
            // both ServerDraw calls in a row, 1 before 2; the other pass skips it.
            if (opaque == translucentPrim) {
                continue;
            }
            both = true;
        }
        // Only entries that passed the filters above reach this point, so a skipped entry causes
        // no depth clear. The first one drawn just sets the starting bias.
        if (previousBias == -1) {
            previousBias = e->bias;
        } else if (previousBias != e->bias) {
            previousBias = e->bias;
            if (m_depthClear) {
                SpkClearDepthBuff();
            }
        }
        HyEnv* env = _spk_sort_param.env;
        if (env) {
            env->_setupAttribute(e->attribute);
            env->_setupLight(e->lightPack, 0x3FF);
            env->_setupUserUniform(e->userUniform);
        }
        if (e->effectMark) {
            _setupEffectState(env);
        } else {
            // Leaving a run of effect entries invalidates the context once; clearing the bit makes
            // the next effect entry do the full set-up again.
            if (_spk_sort_effect_state & 1) {
                KfInvalidateContext(KF_CONTEXT_SYSTEM);
            }
            _spk_sort_effect_state = 0;
        }
        if (opaque) {
            e->spangle->ServerDraw(1);
            if (both) {
                e->spangle->ServerDraw(2);
            }
        } else {
            if (both) {
                e->spangle->ServerDraw(1);
            }
            e->spangle->ServerDraw(2);
        }
        e->processed |= passBit;
    }
}

void SpkSpangleSortManager::DrawOpaque(float, unsigned list) { _draw(list, true); }

void SpkSpangleSortManager::DrawTranslucent(float, unsigned list) { _draw(list, false); }

// Copies that a sort already placed in the frame list stay there and can still be drawn.
void SpkSpangleSortManager::ClearStaticSpangle() { m_staticCount = 0; }

float SpkSpangleSortManager::GetNextOpaqueDistance(unsigned) { return -1.0f; }

float SpkSpangleSortManager::GetNextTranslucentDistance(unsigned) { return -1.0f; }
