// Rolling shutters: table-driven doors that may idle in a looping motion
// until first moved, play an effect at a fixed frame of their first closing,
// tell enemies on which side of their line a point lies and, for one kind,
// kill the enemies caught on the wrong side once they have closed.
#pragma once

#include "game/stage/door01.h"

enum {
    ARTICLE_TYPE_SHUTTER01 = 26,
    SHUTTER_BANK = 285,  // "stage04_b00"
    SHUTTER_KIND_DUST = 33,
    SHUTTER_KIND_CRUSH = 34,  // kills the enemies on the wrong side; side test inverted
    SHUTTER_IDLE_ENTRY_DUST = 25,
    SHUTTER_IDLE_ENTRY_CRUSH = 23,
    SHUTTER_EFFECT_DUST = 1,
    SHUTTER_EFFECT_CRUSH = 2,
    SHUTTER_PARAM_SIDE = 1,
};

constexpr float SHUTTER_EFFECT_FRAME_DUST = 38.0f;
constexpr float SHUTTER_EFFECT_FRAME_CRUSH = 80.0f;
constexpr float SHUTTER_LINE_POINT_X = 100.0f;  // second point of the line, in the shutter's frame

class CSHUTTER01 : public CDOOR01 {
public:
    // The door, then for kinds 33 and 34 the idle motion on the channel.
    CSHUTTER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // State 8 loops the idle motion; any other state is the door's Main, then
    // the closing effect and kind 34's removal of the enemies on the wrong side.
    void Main() override;
    // Kind 1: out (int) = the side of the shutter line the point in
    // (KfVectorNNGL) lies on; other kinds leave out untouched.
    void GetParam(int kind, void* in, void* out) override;

    // 0 or 1, inverted for kind 34.
    int Side(const KfVectorNNGL& point) const;

    int m_EffectStarted;

private:
    void _idle();
    void _killEnemiesOnSide();
};
