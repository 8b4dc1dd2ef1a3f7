// The depth-sort manager: collects the spangles of one render layer, orders
// them by group and by depth in front of the layer's camera, and draws them in
// an opaque pass (near to far) and a translucent pass (far to near), making
// each entry's recorded render state current before it draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_spangle.h"

class SpkCamera;
class HyAttribute;
struct HyLightPack;
struct HyUserUniform;
class HyEnv;

struct _t_spkSortManageBlock {
    SpkSpangleBase* spangle;
    HyAttribute* attribute;
    HyLightPack* lightPack;
    HyUserUniform* userUniform;
    uint32_t effectMark;
    uint64_t opaqueKey;
    uint64_t translucentKey;
    int32_t bias;
    uint32_t processed;  // bit 0 drawn opaque, bit 1 drawn translucent
    uint8_t classA;
    uint8_t classB;
};

// The render state the graphics framework has current while attaching, and
// the environment whose state calls the passes use.
struct SpkSortManagerParam {
    HyAttribute* attribute;
    HyLightPack* lightPack;
    HyUserUniform* userUniform;
    HyEnv* env;
    uint32_t effectMark;
};

SpkSortManagerParam* _spkGetSortManagerParam();

class SpkSpangleSortManager : public SpkBase {
public:
    // Missing arrays leave a manager that takes no entries.
    explicit SpkSpangleSortManager(int capacity);
    ~SpkSpangleSortManager() override;
    SpkSpangleSortManager(const SpkSpangleSortManager&) = delete;
    SpkSpangleSortManager& operator=(const SpkSpangleSortManager&) = delete;

    // 0 for a null spangle or a full list; bias = given (or attach) bias plus
    // the spangle's sort bias.
    int AttachSpangle(SpkSpangleBase* s);
    int AttachSpangle(SpkSpangleBase* s, unsigned a, unsigned b, int bias);
    int AttachStaticSpangle(SpkSpangleBase* s);
    int AttachStaticSpangle(SpkSpangleBase* s, unsigned a, unsigned b, int bias);
    void ClearStaticSpangle();

    // Computes the keys, appends the static entries and builds both orders.
    void Sort(SpkCamera* camera);
    // list non-zero walks the opaque order, 0 the translucent order.
    void DrawOpaque(float unused, unsigned list);
    void DrawTranslucent(float unused, unsigned list);
    // Empties the frame list; the orders are forgotten with it.
    void Release() {
        m_frameCount = 0;
        m_sortedCount = 0;
    }
    void ClearProcessedFlag(unsigned mask);
    float GetNextOpaqueDistance(unsigned);
    float GetNextTranslucentDistance(unsigned);

    // Orders count entries in place by the opaque key and fills both orders
    // (opaque: the entries as they now lie; translucent: by the translucent
    // key). Both sorts are stable, so equal keys keep the attach order.
    static void _SortOrders(_t_spkSortManageBlock* frame, int count, _t_spkSortManageBlock** opaqueOrder,
                            _t_spkSortManageBlock** translucentOrder);

    // The 40-bit code that grows with the depth z in front of the camera.
    static uint64_t _CalcDistanceCode(float z);

    int GetCapacity() const { return m_capacity; }
    int GetFrameCount() const { return m_frameCount; }
    int GetStaticCount() const { return m_staticCount; }
    const _t_spkSortManageBlock* GetFrameEntry(int i) const { return &m_frame[i]; }
    const _t_spkSortManageBlock* GetOpaqueOrder(int i) const { return m_opaqueOrder[i]; }
    const _t_spkSortManageBlock* GetTranslucentOrder(int i) const { return m_translucentOrder[i]; }

    int m_depthClear;
    int m_attachBias;
    unsigned m_classA;
    unsigned m_classB;

private:
    int _attach(_t_spkSortManageBlock* list, int* count, SpkSpangleBase* s, unsigned a, unsigned b, int bias);
    void _calcKeys(_t_spkSortManageBlock* e, SpkCamera* camera);
    void _draw(unsigned list, bool opaque);

    int m_capacity;
    _t_spkSortManageBlock* m_static;
    int m_staticCount;
    _t_spkSortManageBlock* m_frame;
    int m_frameCount;
    int m_sortedCount;  // entries the orders hold
    _t_spkSortManageBlock** m_opaqueOrder;
    _t_spkSortManageBlock** m_translucentOrder;
};
