/*
 * Creates stage articles from script records, keeps them in a fixed slot table and passes
 * messages, parameters and kills to those sharing a script id. A creator is looked up by type code
 * in a table that exists apart from the manager, so types can be registered before a manager is
 * built. The plain functions find the manager through pArticleMgr and do nothing without one. The
 * manager also owns two effect packages, one filled at construction and one replaced by
 * SetVodozuviData, and both must outlive the articles.
 */
#include "game/stage/article_mgr.h"

#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/shader_flag_tbl.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/mount_obj.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_heap.h"

// Set at the end of the manager's constructor and cleared by its destructor.
CArticleMgr* pArticleMgr = nullptr;

namespace {

constexpr uint32_t HEAP_TAG = 0;

// A null entry means the type cannot be created. The table is not touched when a manager is
// destroyed.
ArticleCreateFunc s_typeTable[ARTICLE_TYPE_NUM] = {};
int _packageLoad(CAvpVizovezo* package, IzChunk* data, IzChunk* resources) { return package->Load(data, resources); }

const ArticleMgrLinks kRealLinks = {_packageLoad};
ArticleMgrLinks s_links = kRealLinks;

// Loads package from the two entries under the standard shader-flag table,
// putting the default table back afterwards. The articles start the trunks
// they need themselves, so loading starts none.
void loadPackage(CAvpVizovezo* package, int bank, int entry1, int entry2)
{
    // Both chunks are fetched before the shader-flag table is switched, so the early return cannot
    // leave the wrong table active.
    IzChunk* data = DataMgr_GetChunkAs(bank, entry1, DATA_KIND_ABDA);
    IzChunk* resources = DataMgr_GetChunkAs(bank, entry2, DATA_KIND_ABRS);
    if (data == nullptr || resources == nullptr)
        return;
    HyNnSetShaderFlagTable(ShaderFlagTblList[ARTICLE_VODOZUVI_SHADER_FLAG_TABLE]);
    (s_links.loadPackage != nullptr ? s_links.loadPackage : _packageLoad)(package, data, resources);
    HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());
}

CAvpVizovezo* newPackage()
{
    CAvpVizovezo* package = new CAvpVizovezo();
    package->startTrunks = 0;
    return package;
}

}  // namespace

// The links are copied, so the caller's structure need not stay alive. Null puts the real ones
// back.
void ArticleMgrLinks_Install(const ArticleMgrLinks* links) { s_links = links ? *links : kRealLinks; }

const ArticleMgrLinks& ArticleMgrLinksGet() { return s_links; }

const ArticleMgrLinks& ArticleMgrLinksReal() { return kRealLinks; }

ArticleCreateFunc ArticleMgr_RegisterType(int type, ArticleCreateFunc func)
{
    if (type < 0 || type >= ARTICLE_TYPE_NUM)
        return nullptr;
    // Handing back the previous creator lets a caller restore it later. Null can mean an empty
    // entry or a type out of range, and registering null empties an entry.
    ArticleCreateFunc previous = s_typeTable[type];
    s_typeTable[type] = func;
    return previous;
}

ArticleCreateFunc ArticleMgr_GetTypeCreator(int type)
{
    if (type < 0 || type >= ARTICLE_TYPE_NUM)
        return nullptr;
    return s_typeTable[type];
}

CArticleMgr::CArticleMgr(MlTask* parent)
    : MlTask(parent),
      m_BaseVodozuvi(nullptr),
      m_StageVodozuvi(nullptr),
      m_TexLODBias(ARTICLE_TEXTURE_LOD_BIAS),
      m_SavedLODBias(0.0f)
{
    for (CArticleBase*& s : m_Slot)
        s = nullptr;
    for (CMountObj*& m : m_Mount)
        m = nullptr;
    m_BaseVodozuvi = newPackage();
    // The stage set-up loads bank 62 first; without it the base package stays empty.
    if (DataMgr_IsLoadDataBank(ARTICLE_BASE_VODOZUVI_BANK))
        loadPackage(m_BaseVodozuvi, ARTICLE_BASE_VODOZUVI_BANK, ARTICLE_BASE_VODOZUVI_ENTRY1,
                    ARTICLE_BASE_VODOZUVI_ENTRY2);
    // Created even though nothing is loaded yet, because SetVodozuviData calls Release on it
    // without a null test.
    m_StageVodozuvi = newPackage();
    pArticleMgr = this;
}

CArticleMgr::~CArticleMgr()
{
    // The articles go first: their Kill and destructors end effect trunks
    // that run on the packages' data, so the packages must outlive them.
    // Each deleted child unlinks itself and clears its slot.
    while (MlTask* child = GetFirstChild()) {
        // An article already killed is not killed a second time before its deletion.
        if (!child->IsKilled())
            child->Kill();
        delete child;
    }
    delete m_BaseVodozuvi;
    delete m_StageVodozuvi;
    m_BaseVodozuvi = m_StageVodozuvi = nullptr;
    // If another manager has since taken over the pointer, it is left in place.
    if (pArticleMgr == this)
        pArticleMgr = nullptr;
}

int CArticleMgr::FindFreeSlot() const
{
    // The lowest free slot is reused, so slot order is not creation order.
    for (int i = 0; i < ARTICLE_SLOT_NUM; i++) {
        if (m_Slot[i] == nullptr)
            return i;
    }
    return -1;
}

int CArticleMgr::CreateArticle(const SArticleCreateParam* param)
{
    const int slot = FindFreeSlot();
    if (slot < 0 || param == nullptr)
        return 0;
    ArticleCreateFunc create = ArticleMgr_GetTypeCreator(param->type);
    if (create == nullptr)
        return 0;
    // The article receives the address of its slot because its destructor clears the slot through
    // it. When creation fails nothing has been stored here and the function answers 0, as for a
    // full table or an unknown type.
    CArticleBase* article = create(this, param, &m_Slot[slot]);
    if (article == nullptr)
        return 0;
    m_Slot[slot] = article;
    return 1;
}

int CArticleMgr::SetVodozuviData(int bank, int entry1, int entry2)
{
    // An unloaded bank keeps the present stage package. Once the bank is loaded the old contents
    // are released first, and 1 is returned even if an entry turns out to be missing, which leaves
    // the package empty.
    if (!DataMgr_IsLoadDataBank(bank))
        return 0;
    m_StageVodozuvi->Release();
    loadPackage(m_StageVodozuvi, bank, entry1, entry2);
    return 1;
}

void CArticleMgr::SetArticleTextureLODBias(unsigned on)
{
    HyEnv* env = _hy_env_current;
    if (env == nullptr)
        return;
    if (on) {
        // Calls must come in pairs, on and then off: a second on in between would save the article
        // bias as the value to restore. An off before the first on writes 0.
        m_SavedLODBias = env->GetCurrentAttribute()->m_lodBias;
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_lodBias = m_TexLODBias;
    } else {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_lodBias = m_SavedLODBias;
    }
}

CArticleMgr* new_ArticleMgr(MlTask* parent) { return new CArticleMgr(parent); }

// ---------------------------------------------------------------------------
// Plain functions

// Calls f on every article with the script id in slot order (every article
// for all); 1 if any was reached, 0 also without a manager.
namespace {

template <class F>
int eachArticle(bool all, int id, F f)
{
    if (pArticleMgr == nullptr)
        return 0;
    int found = 0;
    // Runs over the live table, so an article that f creates in a later slot is visited in the
    // same pass, while one placed in an earlier slot is not. Vanish is fine inside f because a
    // killed article stays in its slot until the clean-up.
    for (CArticleBase* a : pArticleMgr->m_Slot) {
        if (a != nullptr && (all || a->m_ScriptID == id)) {
            f(a);
            found = 1;
        }
    }
    return found;
}

}  // namespace

int ArticleMgr_MessageArticleFromID(int id, int msg, int arg)
{
    return eachArticle(false, id, [=](CArticleBase* a) { a->Message(msg, arg); });
}

int ArticleMgr_MessageArticleFromIDRandom(int id, int count, int msg, int arg)
{
    int n = 0;
    // First pass: counts the candidates, so the marks can be indexed by position among the matches
    // and not by slot.
    if (!eachArticle(false, id, [&n](CArticleBase*) { n++; }))
        return 0;
    uint8_t* marks = static_cast<uint8_t*>(IzHeapAlloc(unsigned(n), HEAP_TAG));
    // The answer says that the id exists, not that a message was delivered; a count of 0 or less
    // gives 1 as well.
    if (marks == nullptr)
        return 1;
    for (int i = 0; i < n; i++)
        marks[i] = 0;
    if (count >= n) {
        for (int i = 0; i < n; i++)
            marks[i] = 1;
    } else if (count > 0) {
        int picked = 0;
        // Repeated indices are thrown away and drawn again. With n 5 and count 2, draws of 3, 3, 0
        // mark articles 3 and 0. The limit on draws guarantees an end, so fewer than count may be
        // picked.
        for (int draw = 0; draw < ARTICLE_RANDOM_DRAWS && picked < count; draw++) {
            const uint32_t i = KfRandomI(uint32_t(n));
            if (i < uint32_t(n) && !marks[i]) {
                marks[i] = 1;
                picked++;
            }
        }
    }
    // An article created by a message lands in a later slot: only the n
    // counted first have marks.
    int k = 0;
    // Second pass in the same slot order; k also moves past unmarked articles to stay in step.
    // Marks 1, 0, 0, 1, 0 send the message to the first and fourth match.
    eachArticle(false, id, [&](CArticleBase* a) {
        if (k < n && marks[k])
            a->Message(msg, arg);
        k++;
    });
    IzHeapFree(marks, HEAP_TAG);
    return 1;
}

int ArticleMgr_SetParamFromID(int id, int kind, void* data)
{
    return eachArticle(false, id, [=](CArticleBase* a) { a->SetParam(kind, data); });
}

int ArticleMgr_KillArticleFromID(int id)
{
    return eachArticle(false, id, [](CArticleBase* a) { a->Vanish(); });
}

int ArticleMgr_KillArticleAll()
{
    return eachArticle(true, 0, [](CArticleBase* a) { a->Vanish(); });
}

void ArticleMgr_StartCrossFade()
{
    // Articles built after this call start with the flag at 1, so the flag separates the two
    // scenes until the fade finishes. Old ones draw on layer 4 meanwhile.
    eachArticle(true, 0, [](CArticleBase* a) { a->m_NewScene = 0; });
}

void ArticleMgr_FinishCrossFade()
{
    eachArticle(true, 0, [](CArticleBase* a) {
        // Calls Kill directly, so an override of Vanish does not run here.
        if (!a->m_NewScene)
            a->Kill();
    });
}

CMountObj* ArticleMgr_GetMountObject(int id)
{
    if (pArticleMgr == nullptr)
        return nullptr;
    // With duplicate ids the first entry in table order wins.
    for (CMountObj* m : pArticleMgr->m_Mount) {
        if (m != nullptr && m->m_ScriptID == id)
            return m;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Links of the event script and the player manager

void* evtcmd2_link::articleCreate(SArticleCreateParam* param)
{
    if (pArticleMgr == nullptr || !pArticleMgr->CreateArticle(param))
        return nullptr;
    // The manager serves as a non-null sign of success; the new article itself is not returned.
    return pArticleMgr;
}

int evtcmd2_link::articleSetParamFromID(int id, int kind, const void* data)
{
    // The script's values are read in place; articles do not write them.
    return ArticleMgr_SetParamFromID(id, kind, const_cast<void*>(data));
}

// The interpreter passes the command's arguments in order: id, count, msg, arg.
void evtcmd2_link::articleMessageRandom(int id, int count, int msg, int arg)
{
    ArticleMgr_MessageArticleFromIDRandom(id, count, msg, arg);
}

int evtcmd2_link::articleSetVodozuviData(int bank, int entry1, int entry2)
{
    // Answers 0 both without a manager and for a bank that is not loaded.
    return pArticleMgr != nullptr ? pArticleMgr->SetVodozuviData(bank, entry1, entry2) : 0;
}

void evt_link::articleKillAll() { ArticleMgr_KillArticleAll(); }

void playermgr_link::messageArticle(int id, int msg, int arg) { ArticleMgr_MessageArticleFromID(id, msg, arg); }

