/*
 * Keeps the article manager's mount table matched to object lifetime: the constructor takes the
 * first free slot and the destructor empties it.
 */
#include "game/stage/mount_obj.h"

#include "game/stage/article_mgr.h"

CMountObj::CMountObj(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_RideNum(0)
{
    if (pArticleMgr == nullptr)
        return;
    // When no slot is free the object stays unlisted, and its destructor finds nothing to clear.
    for (CMountObj*& entry : pArticleMgr->m_Mount) {
        if (entry == nullptr) {
            entry = this;
            return;
        }
    }
}

CMountObj::~CMountObj()
{
    if (pArticleMgr == nullptr)
        return;
    for (CMountObj*& entry : pArticleMgr->m_Mount) {
        if (entry == this) {
            entry = nullptr;
            return;
        }
    }
}
