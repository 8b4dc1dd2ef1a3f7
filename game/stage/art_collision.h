// The invisible collision-quad article (type code 43): every frame it adds
// one background quad of material 9 at fixed world coordinates, so shots and
// line tests meet an invisible wall where the stage script placed none.
#pragma once

#include "game/players/bg_colli_sub.h"
#include "game/stage/article_base.h"

enum {
    ARTICLE_TYPE_ARTCOLLISION = 43,
    ARTCOLLISION_QUAD_FIRST = 49,  // quad numbers 49 to 52 name the rows of m_Position
    ARTCOLLISION_QUAD_NUM = 4,
    ARTCOLLISION_MATERIAL = 9,
};

class CARTCOLLISION : public CArticleBase {
public:
    // The quad number is creation record word 2.
    CARTCOLLISION(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // Adds this frame's quad (also while paused): row quad number - 49 of
    // m_Position under the unit matrix, material 9, no hit receiver. The
    // article's own position, rotation and scale are not applied. A quad
    // number outside 49 to 52 names no row and adds nothing.
    void Pre() override;
    void Draw() override {}

    int m_QuadNo;

    // Four corners per quad; the four rows are alike.
    static IzVectorXYZ m_Position[ARTCOLLISION_QUAD_NUM][4];
};
