// The article manager: 1024 article slots, 32 mount entries, the base and
// stage effect packages and the texture LOD bias used while articles draw;
// plus the plain functions the stage script uses to reach articles by id.
#pragma once

#include "game/stage/article_base.h"

class CAvpVizovezo;
class CMountObj;
struct IzChunk;

enum {
    ARTICLE_BASE_VODOZUVI_BANK = 62,  // "common"
    ARTICLE_BASE_VODOZUVI_ENTRY1 = 0,
    ARTICLE_BASE_VODOZUVI_ENTRY2 = 3,
    ARTICLE_VODOZUVI_SHADER_FLAG_TABLE = 1,  // shader-flag table used while a package loads
    ARTICLE_RANDOM_DRAWS = 256,        // most draws of the random message
};

constexpr float ARTICLE_TEXTURE_LOD_BIAS = -2.0f;

class CArticleMgr : public MlTask {
public:
    // Loads the base effect package from bank 62 (entries 0 and 3) when the
    // bank is loaded; sets pArticleMgr.
    explicit CArticleMgr(MlTask* parent);
    // Deletes both effect packages and clears pArticleMgr.
    ~CArticleMgr() override;

    void Main() override {}
    void Draw() override {}

    // 1 when an article was created; 0 when the table is full, the type code
    // is outside 0 to 43, the code has no class yet or allocation failed.
    int CreateArticle(const SArticleCreateParam* param);
    // Reloads the stage effect package from (bank, entry1) and (bank, entry2);
    // 0 (package kept) when the bank is not loaded, else 1.
    int SetVodozuviData(int bank, int entry1, int entry2);
    // On: the current environment uses the manager's bias (its old bias
    // saved); off: the saved bias is put back.
    void SetArticleTextureLODBias(unsigned on);

    // The first slot (0 to 1023) that is free, or -1.
    int FindFreeSlot() const;

    CArticleBase* m_Slot[ARTICLE_SLOT_NUM];  // null = free
    CMountObj* m_Mount[ARTICLE_MOUNT_NUM];   // null = free
    CAvpVizovezo* m_BaseVodozuvi;
    CAvpVizovezo* m_StageVodozuvi;
    float m_TexLODBias;
    float m_SavedLODBias;
};

// The single manager; null while none exists.
extern CArticleMgr* pArticleMgr;

// Creates the manager as a child of parent and sets pArticleMgr.
CArticleMgr* new_ArticleMgr(MlTask* parent);

// Type table: the creator of each type code 0 to 43, null until the class has
// landed (the code then creates nothing). Register returns the previous
// creator; a code outside 0 to 43 is ignored and answers null.
ArticleCreateFunc ArticleMgr_RegisterType(int type, ArticleCreateFunc func);
ArticleCreateFunc ArticleMgr_GetTypeCreator(int type);

// Plain functions over the single manager; each returns 0 (does nothing)
// without a manager.
int ArticleMgr_MessageArticleFromID(int id, int msg, int arg);
int ArticleMgr_MessageArticleFromIDRandom(int id, int count, int msg, int arg);
int ArticleMgr_SetParamFromID(int id, int kind, void* data);
int ArticleMgr_KillArticleFromID(int id);
int ArticleMgr_KillArticleAll();
void ArticleMgr_StartCrossFade();
void ArticleMgr_FinishCrossFade();
CMountObj* ArticleMgr_GetMountObject(int id);

// The effect-package load (CAvpVizovezo::Load), replaceable so that a test
// can see the state the load runs in (a test's null entry loads as well).
struct ArticleMgrLinks {
    int (*loadPackage)(CAvpVizovezo* package, IzChunk* data, IzChunk* resources);
};
// Copies the table in; null puts back the package's own load.
void ArticleMgrLinks_Install(const ArticleMgrLinks* links);
// The installed links, and the package's own load they hold unless a test
// installed its own.
const ArticleMgrLinks& ArticleMgrLinksGet();
const ArticleMgrLinks& ArticleMgrLinksReal();

