/*
 * Adds one fixed collision quad on each Pre call, picked by the quad number from the creation
 * record.
 */
#include "game/stage/art_collision.h"

#include "game/players/bg_colli_mgr.h"

// Corners run in a zigzag: top and bottom at x -12, then top and bottom at x 1.
IzVectorXYZ CARTCOLLISION::m_Position[ARTCOLLISION_QUAD_NUM][4] = {
    {{-12.0f, 30.0f, 0.6f}, {-12.0f, 0.0f, 0.6f}, {1.0f, 30.0f, 0.6f}, {1.0f, 0.0f, 0.6f}},
    {{-12.0f, 30.0f, 0.6f}, {-12.0f, 0.0f, 0.6f}, {1.0f, 30.0f, 0.6f}, {1.0f, 0.0f, 0.6f}},
    {{-12.0f, 30.0f, 0.6f}, {-12.0f, 0.0f, 0.6f}, {1.0f, 30.0f, 0.6f}, {1.0f, 0.0f, 0.6f}},
    {{-12.0f, 30.0f, 0.6f}, {-12.0f, 0.0f, 0.6f}, {1.0f, 30.0f, 0.6f}, {1.0f, 0.0f, 0.6f}},
};

CARTCOLLISION::CARTCOLLISION(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_QuadNo(param->param2)
{
}

void CARTCOLLISION::Pre()
{
    // Keeps the index inside the table: 50 gives row 1, while 53 would give row 4, past the end.
    if (m_QuadNo < ARTCOLLISION_QUAD_FIRST || m_QuadNo >= ARTCOLLISION_QUAD_FIRST + ARTCOLLISION_QUAD_NUM)
        return;
    const int row = m_QuadNo - ARTCOLLISION_QUAD_FIRST;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    QuadCollisionAdd(&unit, m_Position[row], eMATBG(ARTCOLLISION_MATERIAL), nullptr);
}
