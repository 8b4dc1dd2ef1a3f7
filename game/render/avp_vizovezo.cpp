#include "game/render/avp_vizovezo.h"

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/std_shader.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "spangle/kernel/hy_spk_chunk.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "system/iz_chunk.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"
#include "system/iz_memory.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Size of the proxy texture as the effect engine sees it.
constexpr uint32_t PROXY_TEXTURE_SIZE = 64;

bool _isKind(int bank, int index, std::initializer_list<int32_t> kinds) {
    const int kind = DataMgr_GetKind(bank, index);
    for (int32_t k : kinds) {
        if (kind == k) {
            return true;
        }
    }
    return false;
}

// The bank's item at index when it is of one of the kinds; null past the
// bank's item count or for an item of another kind, which the data manager
// reports under the first kind (as it reports any reader's wrong kind).
HyContainer* _bankItem(int bank, int index, std::initializer_list<int32_t> kinds) {
    if (index < 0 || index >= CDataManager::GetDataNum(bank)) {
        return nullptr;
    }
    if (!_isKind(bank, index, kinds)) {
        DataMgr_GetDataAs(bank, index, *kinds.begin());
        return nullptr;
    }
    return static_cast<HyContainer*>(DataMgr_GetDataAs(bank, index, DataMgr_GetKind(bank, index)));
}

bool _valid(const HyContainer* c) { return c != nullptr && !c->TestStatus(IZ_STATUS_ERROR); }

// Loads the bank on the spot when it is not loaded, blocking until the job
// queue is empty.
void _ensureBankLoaded(int bank) {
    if ((DataMgr_GetBankState(bank) & DATA_BANK_STATE_MASK) == DATA_BANK_STATE_LOADED || g_pJobMgr == nullptr) {
        return;
    }
    g_pJobMgr->ReqEntryDataBank(bank, 0, DataBankTypeTable[bank].bufferFlag ? 1 : 0);
    g_pJobMgr->Flush();
}

SpkEssenceBase* _makeModelProxy(int bank, int index) {
    auto* model = static_cast<HyModel*>(_bankItem(bank, index, {DATA_KIND_HMDL, DATA_KIND_VMDL}));
    NNS_OBJECT* object = nullptr;
    NNS_MORPHTARGETLIST* targets = nullptr;
    NNS_TEXFILELIST* textures = nullptr;
    if (_valid(model) && model->_getNnObject() != nullptr) {
        object = model->_getNnObject()->GetObject();
        targets = model->_getNnObject()->GetMorphTargetList();
        textures = model->_getNnObject()->GetTexFileList();
    }
    auto* essence = new SpkEssenceModel();
    if (essence != nullptr) {
        // A missing model leaves the proxy without an object, which the
        // scene objects draw as nothing.
        essence->AttachModelData(object, targets, textures);
    }
    return essence;
}

// Null (and nothing made) when neither the item nor the fallback texture exists.
SpkEssenceBase* _makeTextureProxy(int bank, int index, int32_t virtualId) {
    std::initializer_list<int32_t> kinds = {DATA_KIND_HTEX, DATA_KIND_HTSF, DATA_KIND_HTTB, DATA_KIND_HDDM};
    auto* texture = static_cast<HyTexture*>(_bankItem(bank, index, kinds));
    if (texture == nullptr) {
        IzErrorPrint("!\n!\n[CAvpVizovezo::SolveVirtualResource] No Texture (bank:%d)(data:%d)(resourceID:%d)!\n!\n!",
                     bank, index, int(virtualId));
        if (CDataManager::GetDataNum(AVP_FALLBACK_TEXTURE_BANK) > AVP_FALLBACK_TEXTURE_ENTRY) {
            texture = static_cast<HyTexture*>(_bankItem(AVP_FALLBACK_TEXTURE_BANK, AVP_FALLBACK_TEXTURE_ENTRY, kinds));
        }
        if (texture == nullptr) {
            return nullptr;
        }
    }
    if (!texture->GetListCurrent()) {
        HyTextureSystemLoadBackGroundFlush();
        texture->_setup(1);
    }
    auto* essence = new SpkEssenceTextureDDS();
    if (essence != nullptr) {
        essence->texList = texture->GetTextureList();
        essence->SetTag("TEX ");
        essence->width = PROXY_TEXTURE_SIZE;
        essence->height = PROXY_TEXTURE_SIZE;
    }
    return essence;
}

SpkEssenceBase* _makeMotionProxy(int bank, int index) {
    auto* motion = static_cast<HyMotion*>(_bankItem(bank, index, {DATA_KIND_HMOT, DATA_KIND_HMAT}));
    auto* essence = new SpkEssenceMotion(SPK_MOTION_KIND_NODE);
    if (essence != nullptr) {
        essence->motion = _valid(motion) && motion->_getNnMotion() ? motion->_getNnMotion()->GetMotion() : nullptr;
        essence->SetTag("NXMO");
    }
    return essence;
}

SpkEssenceBase* _makeCameraMotionProxy(int bank, int index) {
    auto* motion = static_cast<HyCameraMotion*>(_bankItem(bank, index, {DATA_KIND_HCAM}));
    auto* essence = new SpkEssenceCameraMotion();
    if (essence != nullptr) {
        essence->motion = _valid(motion) ? motion->GetNnMotion() : nullptr;
        essence->SetTag("NXMC");
    }
    return essence;
}

// Cuts a proxy's links to bank data it does not own and deletes it; 0 for a
// kind tag that is not one of the four (the proxy is then left alone).
int _deleteProxy(SpkEssenceBase* essence, uint32_t kind) {
    switch (kind) {
    case AVP_TAG_MODEL: {
        auto* model = static_cast<SpkEssenceModel*>(essence);
        model->drawObject = nullptr;
        model->texFileList = nullptr;
        break;
    }
    case AVP_TAG_TEXLIST:
        static_cast<SpkEssenceTextureDDS*>(essence)->texList = nullptr;
        break;
    case AVP_TAG_MOTION:
        static_cast<SpkEssenceMotion*>(essence)->motion = nullptr;
        break;
    case AVP_TAG_CAMERA_MOTION:
        static_cast<SpkEssenceCameraMotion*>(essence)->motion = nullptr;
        break;
    default:
        return 0;
    }
    delete essence;
    return 1;
}

// A heap copy of a whole chunk (header and body); null for no chunk or no memory.
void* _copyChunk(IzChunk* chunk) {
    if (chunk == nullptr) {
        return nullptr;
    }
    const unsigned size = chunk->headerSize + chunk->dataSize;
    void* copy = IzHeapAlloc(size, 0);
    if (copy != nullptr) {
        IzMemCopy(copy, chunk, size);
    }
    return copy;
}

}  // namespace

const SAvpResourceEntry* AvpFindResourceEntry(int32_t virtualId) {
    if (virtualId < 0) {
        return nullptr;
    }
    const int32_t category = virtualId / AVP_VID_CATEGORY_UNIT;
    const int32_t kind = (virtualId % AVP_VID_CATEGORY_UNIT) / AVP_VID_KIND_UNIT;
    const int32_t key = virtualId % AVP_VID_KIND_UNIT;
    if (kind >= AVP_KIND_NUM) {
        return nullptr;
    }
    for (const SAvpCategoryRow& row : categoryTable) {
        if (row.category != category) {
            continue;
        }
        for (int32_t i = 0; i < row.kind[kind].num; i++) {
            if (row.kind[kind].entries[i].key == key) {
                return &row.kind[kind].entries[i];
            }
        }
        return nullptr;
    }
    return nullptr;
}

CAvpVizovezo::CAvpVizovezo()
    : trunks(nullptr),
      trunkNum(0),
      loopFlag(1),
      dataInst(nullptr),
      packageChunk(nullptr),
      momServer(g_AcvMgr ? g_AcvMgr->pMomServer : nullptr),
      lightServer(nullptr),
      resources{},
      packageCopy(nullptr),
      resourceCopy(nullptr),
      loaded(0),
      messageCallback(nullptr),
      startTrunks(1),
      loopCounter(0) {
    for (uint32_t& kind : resourceKinds) {
        kind = AVP_TAG_MODEL;
    }
}

CAvpVizovezo::~CAvpVizovezo() { Release(); }

unsigned CAvpVizovezo::GetResourceNum() const {
    unsigned n = 0;
    while (n < AVP_RESOURCE_MAX && resources[n] != nullptr) {
        n++;
    }
    return n;
}

int CAvpVizovezo::Load(IzChunk* package, IzChunk* resourceChunk) {
    Release();
    packageCopy = _copyChunk(package);
    resourceCopy = _copyChunk(resourceChunk);
    if (packageCopy == nullptr || resourceCopy == nullptr) {
        Release();
        return 0;
    }
    packageChunk = static_cast<SpChunk*>(packageCopy);
    dataInst = new AckDataInst(packageChunk, 0, 0);
    if (dataInst == nullptr) {
        Release();
        return 0;
    }
    dataInst->AttachResource(static_cast<SpChunk*>(resourceCopy));
    SolveVirtualResource();
    if (startTrunks) {
        const unsigned n = dataInst->GetTrunkDataNum();
        trunks = n ? static_cast<AckTrunk**>(SpkHeapAlloc(4 * n, 0)) : nullptr;
        trunkNum = trunks ? n : 0;
        for (unsigned i = 0; i < trunkNum; i++) {
            trunks[i] = new AckTrunk(1.0f);
            if (trunks[i] != nullptr) {
                trunks[i]->Start(dataInst, i, nullptr, momServer, lightServer);
            }
        }
    }
    loaded = 1;
    loopCounter = 0;
    return 1;
}

void CAvpVizovezo::SolveVirtualResource() {
    if (dataInst == nullptr || dataInst->virtualIds == nullptr) {
        return;
    }
    unsigned n = 0;
    for (unsigned slot = 0; slot < dataInst->resourceNum; slot++) {
        const int32_t v = dataInst->virtualIds[slot];
        if (v < 0 || dataInst->GetResourcePtr(slot) != nullptr) {
            continue;
        }
        const SAvpResourceEntry* entry = AvpFindResourceEntry(v);
        if (entry == nullptr) {
            continue;
        }
        _ensureBankLoaded(entry->bank);
        if (n >= AVP_RESOURCE_MAX) {
            continue;
        }
        SpkEssenceBase* essence = nullptr;
        uint32_t tag = AVP_TAG_MODEL;
        switch ((v % AVP_VID_CATEGORY_UNIT) / AVP_VID_KIND_UNIT) {
        case AVP_KIND_MODEL:
            essence = _makeModelProxy(entry->bank, entry->index);
            break;
        case AVP_KIND_TEXLIST:
            essence = _makeTextureProxy(entry->bank, entry->index, v);
            tag = AVP_TAG_TEXLIST;
            break;
        case AVP_KIND_MOTION:
            essence = _makeMotionProxy(entry->bank, entry->index);
            tag = AVP_TAG_MOTION;
            break;
        default:
            essence = _makeCameraMotionProxy(entry->bank, entry->index);
            tag = AVP_TAG_CAMERA_MOTION;
            break;
        }
        if (essence == nullptr) {
            continue;
        }
        resources[n] = essence;
        resourceKinds[n] = tag;
        dataInst->OverwriteResourceInstance(essence, v, 0);
        n++;
    }
}

void CAvpVizovezo::Release() {
    // The trunks go first: their scene objects still point at the proxies.
    // Trunks exist only when the package started them, whatever the flag says now.
    if (trunks != nullptr) {
        for (unsigned i = 0; i < trunkNum; i++) {
            delete trunks[i];
        }
        SpkHeapFree(trunks, 0);
    }
    trunks = nullptr;
    trunkNum = 0;
    for (int i = 0; i < AVP_RESOURCE_MAX; i++) {
        if (resources[i] != nullptr && _deleteProxy(resources[i], resourceKinds[i])) {
            resources[i] = nullptr;
        }
        resourceKinds[i] = AVP_TAG_MODEL;
    }
    // The instance marks the proxies as not its own, so it does not touch them.
    delete dataInst;
    dataInst = nullptr;
    packageChunk = nullptr;
    loaded = 0;
    messageCallback = nullptr;
    if (packageCopy != nullptr) {
        IzHeapFree(packageCopy, 0);
        packageCopy = nullptr;
    }
    if (resourceCopy != nullptr) {
        IzHeapFree(resourceCopy, 0);
        resourceCopy = nullptr;
    }
}

CAvpVizovezo* AvpVizovezo_LoadFromBank(int bank, int packageEntry, int resourceEntry, int startTrunks) {
    // Each item is asked for by its kind, so that one of another kind is
    // reported by the data manager; its chunk is still handed to the load,
    // which takes what the chunk holds.
    IzChunk* package = DataMgr_GetChunkAs(bank, packageEntry, DATA_KIND_ABDA);
    IzChunk* resources = DataMgr_GetChunkAs(bank, resourceEntry, DATA_KIND_ABRS);
    if (package == nullptr || resources == nullptr) {
        return nullptr;
    }
    auto* p = new CAvpVizovezo();
    p->startTrunks = startTrunks;
    if (!p->Load(package, resources)) {
        delete p;
        return nullptr;
    }
    return p;
}

// The player manager's package only holds data: the players start its trunks.
CAvpVizovezo* playermgr_link::loadEffectPackage(IzChunk* data, IzChunk* resources) {
    auto* p = new CAvpVizovezo();
    p->startTrunks = 0;
    if (!p->Load(data, resources)) {
        delete p;
        return nullptr;
    }
    return p;
}

void playermgr_link::deleteEffectPackage(CAvpVizovezo* package) { delete package; }

