/*
 * Loads data banks from files and frees them again, one job at a time, and serves their contents
 * to the game. DoAJob is called repeatedly: an entry job moves through opening, waiting, indexing,
 * building and finishing, keeping its position in the manager's members, while free jobs finish in
 * one call. Results go into the global DataBankEntryInfo table, whose state word packs a load
 * state and a reference count. The object readers accept a bank only in the loaded state, which is
 * set as the last act of a successful entry, so half-built tables stay hidden.
 */
#include "game/app/data_mgr.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "game/app/app_server.h"
#include "game/app/data_container.h"
#include "game/app/shader_flag_tbl.h"
#include "game/app/sound_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_light.h"
#include "graphics/hy_model.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "model/Light/nnlight.h"
#include "system/iz_chunk.h"
#include "system/iz_chunk_utl.h"
#include "system/iz_error.h"
#include "system/iz_file.h"
#include "system/iz_filebase.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_system.h"
#include "toolkit/sound/ar_system.h"

DATABANKENTRYINFO DataBankEntryInfo[DATA_BANK_NUM];
HyTexture* DataBankCommonTextureTbl[DATA_BANK_COMMON_TEX_NUM];
CDataManager* g_pDataMgr = nullptr;

namespace {

const uint32_t HEAP_TAG = IzMakeTypeTag('D', 'B', 'N', 'K');
// Either of the top two key bits turns the buffer flag on for the models of the entered bank.
const uint32_t KEY_BUFFER_FLAGS = 3u << 30;
// Bits 28 and 29 hold the free option: 0 gives back one reference, another value frees the bank
// whatever its count.
const uint32_t KEY_FREE_OPTION = 3u << 28;
const uint64_t WARM_UP_PROFILES[] = {0x10000, 0x20000};
const uint32_t WARM_UP_EXTRA_WORDS[] = {4, 8, 12};

// Read when a bank's file is opened, so a change affects later loads and leaves banks already in
// memory as they are.
int s_language = 0;

// The (bank, entry) pairs already reported, however many: a reader called
// every frame prints its line once (a new data manager reports afresh).
std::unordered_set<uint64_t>& _reported() {
    // Allocated once and never deleted, so it remains usable by readers that run during program
    // exit.
    static std::unordered_set<uint64_t>* reported = new std::unordered_set<uint64_t>;
    return *reported;
}

struct TagKind {
    uint32_t tag;
    int32_t kind;
};

const TagKind TAG_KINDS[] = {
    {IzCnkMakeTag('H', 'M', 'D', 'L'), DATA_KIND_HMDL}, {IzCnkMakeTag('H', 'M', 'O', 'T'), DATA_KIND_HMOT},
    {IzCnkMakeTag('H', 'M', 'A', 'T'), DATA_KIND_HMAT}, {IzCnkMakeTag('H', 'T', 'E', 'X'), DATA_KIND_HTEX},
    {IzCnkMakeTag('H', 'T', 'S', 'F'), DATA_KIND_HTSF}, {IzCnkMakeTag('H', 'C', 'C', 'L'), DATA_KIND_HCCL},
    {IzCnkMakeTag('H', 'B', 'C', 'L'), DATA_KIND_HBCL}, {IzCnkMakeTag('H', 'C', 'A', 'M'), DATA_KIND_HCAM},
    {IzCnkMakeTag('H', 'L', 'I', 'T'), DATA_KIND_HLIT}, {IzCnkMakeTag('A', 'B', 'D', 'A'), DATA_KIND_ABDA},
    {IzCnkMakeTag('A', 'B', 'R', 'S'), DATA_KIND_ABRS}, {IzCnkMakeTag('H', 'C', 'S', 'A'), DATA_KIND_HCSA},
    {IzCnkMakeTag('H', 'C', 'S', 'C'), DATA_KIND_HCSC}, {IzCnkMakeTag('H', 'N', 'F', 'N'), DATA_KIND_HNFN},
    {IzCnkMakeTag('H', 'M', 'M', 'T'), DATA_KIND_HMMT}, {IzCnkMakeTag('H', 'M', 'R', 'T'), DATA_KIND_HMRT},
    {IzCnkMakeTag('H', 'T', 'T', 'B'), DATA_KIND_HTTB}, {IzCnkMakeTag('H', 'S', 'N', 'D'), DATA_KIND_HSND},
    {IzCnkMakeTag('H', 'D', 'D', 'M'), DATA_KIND_HDDM}, {IzCnkMakeTag('V', 'M', 'D', 'L'), DATA_KIND_VMDL},
};

// A linear search; an unknown tag gives DATA_KIND_NONE, which leaves the entry without an object
// but does not fail the bank.
int32_t _kindOfTag(uint32_t tag) {
    for (const TagKind& row : TAG_KINDS) {
        if (row.tag == tag) {
            return row.kind;
        }
    }
    return DATA_KIND_NONE;
}

bool _isTextureKind(int32_t kind) {
    return kind == DATA_KIND_HTEX || kind == DATA_KIND_HTSF || kind == DATA_KIND_HTTB || kind == DATA_KIND_HDDM;
}

bool _isModelKind(int32_t kind) { return kind == DATA_KIND_HMDL || kind == DATA_KIND_VMDL; }

uint32_t _loadState(const DATABANKENTRYINFO* info) { return info->state & DATA_BANK_STATE_MASK; }

uint32_t _refCount(const DATABANKENTRYINFO* info) { return (info->state >> DATA_BANK_REF_SHIFT) & DATA_BANK_REF_MAX; }

void _setLoadState(DATABANKENTRYINFO* info, uint32_t state) {
    info->state = (info->state & ~DATA_BANK_STATE_MASK) | state;
}

// The count is not masked here, so the caller must keep it within DATA_BANK_REF_MAX or it would
// spill into neighbouring bits.
void _setRefCount(DATABANKENTRYINFO* info, uint32_t count) {
    info->state = (info->state & ~(DATA_BANK_REF_MAX << DATA_BANK_REF_SHIFT)) | (count << DATA_BANK_REF_SHIFT);
}

// Common gate of the readers: null for an invalid bank number and for a bank that is loading,
// being freed or not loaded.
const DATABANKENTRYINFO* _loadedInfo(int bank) {
    if (!DataBankIsValid(bank) || _loadState(&DataBankEntryInfo[bank]) != DATA_BANK_STATE_LOADED) {
        return nullptr;
    }
    return &DataBankEntryInfo[bank];
}

// The graphics objects copy a model-library image by the size its own header
// gives: an image claiming more than its chunk holds is refused, so that the
// copy never reads past the bank.
bool _imageFitsChunk(const void* body, unsigned size) {
    // Too short for the header fields read below, so it is refused before they are touched.
    if (size < 16) {
        return false;
    }
    uint32_t tag;
    // Copied bytewise, so the body needs no particular alignment.
    std::memcpy(&tag, body, 4);
    if (tag == IzMakeTypeTag('N', 'L', 'I', 'F')) {
        // Images with this tag have their size worked out within the chunk's bounds; a result of 0
        // means it could not be determined and refuses the image.
        const unsigned image = HyNnGetResourceSizeChecked(body, size);
        return image != 0 && image <= size;
    }
    return HyObjectManager::_getChunkCopySize(body) <= size;
}

}  // namespace

void DataMgr_SetLanguage(int language) { s_language = language; }

int DataMgr_GetLanguage() { return s_language; }

CDataManager::CDataManager()
    : m_kind(0),
      m_key(0),
      m_step(-1),
      m_file(nullptr),
      m_bank(-1),
      m_bufferFlag(0),
      m_info(nullptr),
      m_archive(nullptr),
      m_listNum(0),
      m_chunkNum(0),
      m_list(0),
      m_chunk(0),
      m_dataIndex(0),
      m_texList(nullptr),
      m_firstDataIndex(0),
      m_fileBank(-1) {}

CDataManager::~CDataManager() { delete m_file; }

// Clears the bank table and the common texture slots, and resolves the shader table of each bank
// once. Rows are overwritten, not released, so banks must have been freed by a job beforehand.
void CDataManager::Init() {
    for (int bank = 0; bank < DATA_BANK_NUM; bank++) {
        DATABANKENTRYINFO& info = DataBankEntryInfo[bank];
        info = DATABANKENTRYINFO{};
        info.shaderTable = ShaderFlagTblGet(DataBankTypeTable[bank].shaderTable);
    }
    m_step = -1;
    for (HyTexture*& slot : DataBankCommonTextureTbl) {
        slot = nullptr;
    }
    // Background loading is on but background copying is off; _entryFinish and _warmUp test both
    // settings, and Finish reverses them.
    HyTextureSystemSetLoadBackGroundEnable(1);
    HyTextureSystemSetLoadBackGroundCopy(0);
}

void CDataManager::Finish() {
    HyTextureSystemSetLoadBackGroundCopy(1);
    HyTextureSystemSetLoadBackGroundEnable(0);
}

// Runs one step of the current job. The caller repeats the call while the result is
// DATA_JOB_WORKING.
int CDataManager::DoAJob(DATABANK_JOB* job) {
    if (job == nullptr) {
        return DATA_JOB_DONE_NO_WORK;
    }
    // Kind and key are latched only when no job is in progress; during an entry job the later
    // calls continue with the latched values, whatever the passed job holds.
    if (m_step < 0) {
        m_kind = job->kind;
        m_key = job->key;
        m_step = 0;
    }
    int result = DATA_JOB_DONE_NO_WORK;
    switch (m_kind) {
    case JOB_KIND_ENTRY:
        // The entry job manages m_step itself, so it must bypass the reset at the end of this
        // function.
        return _entryJob();
    case JOB_KIND_FREE:
        result = _freeJob(int(uint32_t(m_key) & JOB_KEY_BANK_MASK), (uint32_t(m_key) & KEY_FREE_OPTION) >> 28);
        break;
    case JOB_KIND_FREE_GROUP:
    case JOB_KIND_FREE_ALL:
        for (int bank = 0; bank < DATA_BANK_NUM; bank++) {
            // Both kinds ignore reference counts. For a group job the whole key is the group
            // number, not a packed bank key.
            if (_loadState(&DataBankEntryInfo[bank]) == DATA_BANK_STATE_LOADED &&
                (m_kind == JOB_KIND_FREE_ALL || DataBankTypeTable[bank].group == m_key)) {
                _releaseBank(bank);
            }
        }
        result = DATA_JOB_DONE;
        break;
    default:
        break;
    }
    m_step = -1;
    return result;
}

// Drops the file together with the pointers of this job. m_archive points into the file's buffer,
// so it must not outlive it; the step of -1 lets DoAJob accept the next job.
void CDataManager::_endJob() {
    if (m_file) {
        delete m_file;
        m_file = nullptr;
    }
    m_archive = nullptr;
    m_info = nullptr;
    m_texList = nullptr;
    m_step = -1;
}

int CDataManager::_entryJob() {
    switch (m_step) {
    case 0:
        return _entryOpen();
    case 1:
        // Failure also moves on to the index step, which turns a missing or malformed archive into
        // an empty bank, so the job cannot wait here for ever.
        if (m_file->CheckError() || m_file->GetFile() == nullptr ||
            !m_file->GetFile()->TestStatus(IZ_STATUS_BUSY)) {
            m_step = 2;
        }
        return DATA_JOB_WORKING;
    case 2:
        return _entryIndex();
    case 3:
        return _entryBuild();
    case 4:
        return _entryFinish();
    default:
        _endJob();
        return DATA_JOB_DONE_NO_WORK;
    }
}

// Counts the request, then starts the read only if the bank is not loaded. Entering a loaded bank
// with count 1 just makes it 2 and ends without work.
int CDataManager::_entryOpen() {
    m_bank = int(uint32_t(m_key) & JOB_KEY_BANK_MASK);
    if (!DataBankIsValid(m_bank)) {
        _endJob();
        return DATA_JOB_DONE_NO_WORK;
    }
    m_info = &DataBankEntryInfo[m_bank];
    const uint32_t count = _refCount(m_info);
    // The count stops at its maximum instead of wrapping to 0 or disturbing the load state.
    _setRefCount(m_info, count < DATA_BANK_REF_MAX ? count + 1 : count);
    if (_loadState(m_info) != DATA_BANK_STATE_NOT_LOADED) {
        _endJob();
        return DATA_JOB_DONE_NO_WORK;
    }
    IzPrint("entry : %s\n", DataBankTypeTable[m_bank].name);
    _setLoadState(m_info, DATA_BANK_STATE_LOADING);
    // Only the file comes from the language bank: with a redirect, the entries are still stored
    // under m_bank, the number the game asks for.
    m_fileBank = DataBankGetFileBank(m_bank, s_language);
    char name[96];
    std::snprintf(name, sizeof(name), "%s.bnk", DataBankTypeTable[m_fileBank].name);
    m_file = new IzFile("data+", name, nullptr);
    // The read completes later; step 1 polls the file until it is no longer busy.
    m_file->ReadHeap(nullptr, 0, 0);
    m_step = 1;
    return DATA_JOB_WORKING;
}

// Checks the archive and allocates one zeroed record per chunk over all lists, then resets the
// build cursors.
int CDataManager::_entryIndex() {
    m_bufferFlag = (uint32_t(m_key) & KEY_BUFFER_FLAGS) ? 1 : 0;
    m_archive = static_cast<IzChunk*>(m_file->GetBuffer());
    // An unreadable or malformed file yields a bank without entries.
    if (m_archive && !IzIZCA_Initialize(m_archive, nullptr, nullptr, m_file->GetSizeByte())) {
        m_archive = nullptr;
    }
    m_listNum = m_archive ? IzIZCA_GetNumList(m_archive) : 0;
    const uint32_t dataNum = m_archive ? IzIZCA_GetNumCnkAll(m_archive) : 0;
    // Cleared before the allocation, so that if it fails the bank is consistently empty.
    m_info->objectNum = 0;
    m_info->objects = nullptr;
    m_info->data = nullptr;
    m_info->dataNum = 0;
    if (dataNum > 0) {
        m_info->data = static_cast<DATABANKDATA*>(IzHeapAlloc(dataNum * sizeof(DATABANKDATA), HEAP_TAG));
        if (m_info->data == nullptr) {
            IzErrorPrint("CDataManager: no memory for the %u entries of bank %d.", dataNum, m_bank);
            // Without records there is nowhere to build into; with no lists the build step falls
            // straight through and the bank ends up loaded but empty.
            m_listNum = 0;
        } else {
            std::memset(m_info->data, 0, dataNum * sizeof(DATABANKDATA));
            m_info->dataNum = dataNum;
        }
    }
    m_dataIndex = 0;
    m_list = 0;
    m_chunk = 0;
    m_step = 3;
    return DATA_JOB_WORKING;
}

// Turns one chunk into its object. The kind is recorded even when the image is refused, so that
// _entryFinish can tell a failed entry from an unknown one.
void CDataManager::_buildEntry(DATABANKDATA* entry, IzChunk* chunk) {
    entry->object = nullptr;
    entry->kind = DATA_KIND_NONE;
    if (chunk == nullptr) {
        return;
    }
    const int32_t kind = _kindOfTag(chunk->GetTag());
    entry->kind = kind;
    // The graphics classes take the data after the chunk header, whereas the raw container below
    // needs the header as well.
    void* body = reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize;
    const unsigned size = chunk->dataSize;
    switch (kind) {
    case DATA_KIND_HMDL:
    case DATA_KIND_VMDL:
        if (_imageFitsChunk(body, size)) {
            entry->object = new HyModel(body, m_bufferFlag);
        }
        break;
    case DATA_KIND_HMOT:
    case DATA_KIND_HMAT:
        if (_imageFitsChunk(body, size)) {
            entry->object = new HyMotion(body);
        }
        break;
    case DATA_KIND_HCAM:
        if (_imageFitsChunk(body, size)) {
            entry->object = new HyCameraMotion(body);
        }
        break;
    case DATA_KIND_HLIT:
        if (_imageFitsChunk(body, size)) {
            entry->object = new HyLightMotion(body);
        }
        break;
    case DATA_KIND_HMMT:
        if (_imageFitsChunk(body, size)) {
            entry->object = new HyMorphMotion(body);
        }
        break;
    case DATA_KIND_HMRT:
        if (_imageFitsChunk(body, size)) {
            entry->object = new HyMorphTarget(body);
        }
        break;
    case DATA_KIND_HTEX:
    case DATA_KIND_HTSF:
    case DATA_KIND_HDDM:
        // These kinds pass their size to the constructor instead of going through _imageFitsChunk.
        entry->object = new HyTexture(body, size);
        break;
    case DATA_KIND_HTTB:
        // Built once the list's texture list is known.
        break;
    case DATA_KIND_NONE:
        break;
    default:
        // The remaining kinds are kept raw. The whole chunk is passed because readers such as
        // _isFiller look at its header flags.
        entry->object = new CDataContainer(chunk);
        break;
    }
}

// Second pass over a finished list: its "HTTB" tables refer to the list's texture list, which may
// come after them in chunk order. If the second list starts at entry 3, its chunk 1 is entry 4.
void CDataManager::_buildListTextures() {
    for (uint32_t c = 0; c < m_chunkNum; c++) {
        const uint32_t index = m_firstDataIndex + c;
        if (index >= m_info->dataNum || m_info->data[index].kind != DATA_KIND_HTTB) {
            continue;
        }
        // The table is read with its chunk header.
        IzChunk* chunk = IzIZCA_GetCnk(m_archive, m_list, c);
        HyTexture* texture = new HyTexture(chunk, m_texList, DataBankCommonTextureTbl, DATA_BANK_COMMON_TEX_NUM,
                                           chunk->headerSize + chunk->dataSize);
        // A table that did not become ready is dropped and its entry stays null, which
        // _entryFinish tolerates for this kind.
        if (texture->TestStatus(IZ_STATUS_ERROR) || !texture->TestStatus(IZ_STATUS_READY)) {
            texture->Destroy();
            texture = nullptr;
        }
        m_info->data[index].object = texture;
    }
}

// Builds entries until the byte budget is spent, then returns and resumes at the saved list and
// chunk. The budget is tested after a chunk is built, so even one larger than the budget makes
// progress.
int CDataManager::_entryBuild() {
    unsigned total = 0;
    // The shader flag table is global to the graphics library. It is set for the length of this
    // call and put back to the default before returning, as other code may create models between
    // two steps.
    if (m_info->shaderTable) {
        HyNnSetShaderFlagTable(m_info->shaderTable);
    }
    while (m_list < m_listNum) {
        // True only at the start of a list: a paused list resumes with m_chunk above 0 and keeps
        // its texture list and first index.
        if (m_chunk == 0) {
            m_chunkNum = IzIZCA_GetNumCnkUnderList(m_archive, m_list);
            m_texList = nullptr;
            m_firstDataIndex = m_dataIndex;
        }
        bool paused = false;
        while (m_chunk < m_chunkNum && m_dataIndex < m_info->dataNum) {
            IzChunk* chunk = IzIZCA_GetCnk(m_archive, m_list, m_chunk);
            DATABANKDATA* entry = &m_info->data[m_dataIndex];
            _buildEntry(entry, chunk);
            if (_isModelKind(entry->kind)) {
                // Counts a model even if its image was refused, so object numbers follow the order
                // of model chunks.
                m_info->objectNum++;
            } else if (entry->kind == DATA_KIND_HSND) {
                // The sound manager reads the pack again from the bank's file.
                if (pSoundMgr) {
                    // The data of the very first chunk is itself read as a chunk, whichever entry
                    // triggered this.
                    IzChunk* first = IzIZCA_GetCnk(m_archive, 0, 0);
                    IzChunk* body = first ? reinterpret_cast<IzChunk*>(reinterpret_cast<uint8_t*>(first) +
                                                                       first->headerSize)
                                          : nullptr;
                    pSoundMgr->SeEntryPackExec(m_bank, body, first ? int(first->dataSize) : 0, 0);
                }
            } else if (entry->kind == DATA_KIND_HTEX) {
                HyTexture* list = static_cast<HyTexture*>(entry->object);
                // A common bank publishes its list for the tables of other banks; elsewhere the
                // list serves only the tables of the same archive list. With several in one list,
                // the last one wins.
                if (m_bank < DATA_BANK_COMMON_TEX_NUM) {
                    IzPrint("CommonTexRead[0201] %d %d\n", m_bank, m_bank);
                    DataBankCommonTextureTbl[m_bank] = list;
                } else {
                    m_texList = list;
                }
            }
            m_dataIndex++;
            m_chunk++;
            total += chunk ? chunk->dataSize : 0;
            // No pause after a list's last chunk, so _buildListTextures runs in the same call
            // while m_list and m_firstDataIndex still describe that list. The total carries over,
            // so the next list may pause after one chunk.
            if (m_chunk < m_chunkNum && total >= DATA_BANK_BUILD_BYTES_PER_CALL) {
                paused = true;
                break;
            }
        }
        if (paused) {
            break;
        }
        _buildListTextures();
        m_list++;
        m_chunk = 0;
    }
    if (m_list >= m_listNum) {
        m_step = 4;
    }
    if (m_info->shaderTable) {
        HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());
    }
    return DATA_JOB_WORKING;
}

// Makes one object record per model, in entry order, and chooses its texture. A model without an
// object keeps its slot, so the numbers of later objects do not shift.
void CDataManager::_buildObjects() {
    DATABANKENTRYINFO* info = m_info;
    const uint32_t count = info->objectNum;
    info->objects = static_cast<DATABANKOBJECT*>(IzHeapAlloc(count * sizeof(DATABANKOBJECT), HEAP_TAG));
    if (info->objects == nullptr) {
        IzErrorPrint("CDataManager: no memory for the %u objects of bank %d.", count, m_bank);
        // The bank can still load; its entries remain readable but it offers no objects.
        info->objectNum = 0;
        return;
    }
    const VRBANKASSIGN& assign = VrBankHddmAssignTable[m_bank];
    uint32_t cursor = 0;
    uint32_t j = 0;
    // j counts models while i counts entries; the assignment list is indexed by j but holds entry
    // numbers.
    for (uint32_t i = 0; i < info->dataNum && j < count; i++) {
        const int32_t kind = info->data[i].kind;
        if (!_isModelKind(kind)) {
            continue;
        }
        DATABANKOBJECT& record = info->objects[j];
        record = DATABANKOBJECT{nullptr, -1, -1};
        int texture = -1;
        bool none = false;
        if (kind == DATA_KIND_HMDL) {
            // "HMDL" models take the "HTTB" entries in turn, wherever these stand. With tables at
            // entries 1 and 3 and models at 0 and 2, the first model takes 1, the cursor moves to
            // 2, and the second takes 3. Once the tables run out, models go untextured.
            for (uint32_t t = cursor; t < info->dataNum; t++) {
                if (info->data[t].kind == DATA_KIND_HTTB) {
                    texture = int(t);
                    cursor = t + 1;
                    break;
                }
            }
        } else if (assign.list && int32_t(j) < assign.count) {
            // Out-of-range entries and entries that are not textures fall back to no texture; only
            // -2 suppresses the object.
            const int32_t listed = assign.list[j];
            if (listed == -2) {
                none = true;
            } else if (listed >= 0 && uint32_t(listed) < info->dataNum && _isTextureKind(info->data[listed].kind)) {
                texture = listed;
            }
        }
        HyModel* model = static_cast<HyModel*>(info->data[i].object);
        if (!none && model) {
            // The chosen table may have been released as unusable; the object is then made without
            // a texture, though the record keeps the entry number.
            HyTexture* list = texture >= 0 ? static_cast<HyTexture*>(info->data[texture].object) : nullptr;
            record.object = new HyObject3D(model, nullptr, list);
            record.model = int16_t(i);
            record.texture = int16_t(texture);
        }
        j++;
    }
}

// Draws the bank's objects once per shader profile at load time, so the work of a first draw does
// not fall into the game's frames. It needs the GL context and the objects from _buildObjects.
void CDataManager::_warmUp() {
    GLint savedBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, savedBox);
    glEnable(GL_SCISSOR_TEST);
    // Limits the warm-up draws to a single pixel at the corner of the target.
    glScissor(0, 0, 1, 1);

    NNS_LIGHT_PARALLEL light = {};
    const NNS_RGBA white = {1.0f, 1.0f, 1.0f, 1.0f};
    const NNS_VEC3 direction = {0.0f, 0.0f, -1.0f};
    nnSetUpParallelLight(&light, &white, 1.0f, &direction);
    // Lights 0 and 1 are overwritten and left switched on, so later drawing has to set its own
    // lights.
    for (int n = 0; n < 2; n++) {
        nnSetLight(n, &light, NNE_LIGHTTYPE_PARALLEL);
        nnSetLightSwitch(n, 1);
    }
    nnPutLightSettings();

    const bool profileBank = DataBankIsUserProfileBank(m_bank) != 0;
    for (uint32_t j = 0; j < m_info->objectNum; j++) {
        // The loop handles the whole bank in one call, so the file, sound and system services are
        // run between objects to keep them going.
        IzFileServerExecute();
        IzKdxSystemExecute();
        ArServerExecute();
        AppCheckSoundService();
        HyObject3D* object = m_info->objects[j].object;
        if (object == nullptr) {
            continue;
        }
        // Unless background loading and copying are both on, the texture is set up here and now;
        // an object whose texture is not ready is skipped rather than drawn.
        if (!HyTextureSystemGetLoadBackGroundEnable() || !HyTextureSystemGetLoadBackGroundCopy()) {
            HyTexture* texture = object->GetDrawState().texture;
            if (texture && (!texture->_setup(1) || !texture->TestStatus(IZ_STATUS_READY))) {
                continue;
            }
        }
        HyModel* model = object->GetDrawState().model;
        const NNS_OBJECT* nn = model && model->_getNnObject() ? model->_getNnObject()->GetObject() : nullptr;
        if (nn == nullptr) {
            continue;
        }
        KfMatrixNNGL matrix;
        KfUnitMatrix(&matrix);
        // Moves the centre of the bounding sphere to (0, 0, radius). With centre (1, 2, 3) and
        // radius 5 the translation is (-1, -2, 2), which puts the centre at (0, 0, 5).
        matrix.m[12] = -nn->center.x;
        matrix.m[13] = -nn->center.y;
        matrix.m[14] = nn->radius - nn->center.z;
        for (uint64_t profile : WARM_UP_PROFILES) {
            object->DrawDirectInitialPose(&matrix, profile);
            if (profileBank) {
                for (uint32_t extra : WARM_UP_EXTRA_WORDS) {
                    // The extra word goes into the upper 32 bits: 4 with profile 0x10000 gives
                    // 0x400010000. An object of such a bank is therefore drawn 8 times instead of
                    // 2.
                    object->DrawDirectInitialPose(&matrix, uint64_t(extra) << 32 | profile);
                }
            }
        }
    }

    glScissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
    // The box is restored but the test is left off; code that needs scissoring must enable it
    // again.
    glDisable(GL_SCISSOR_TEST);
}

// Completes the entry: objects and warm-up first, then the file is dropped, the entries are
// checked, and the bank is published or released as a whole.
int CDataManager::_entryFinish() {
    // With background copying off, the texture server must be idle before objects are drawn and
    // the file buffer is deleted below.
    if (HyTextureSystemGetServerBusy() && !HyTextureSystemGetLoadBackGroundCopy()) {
        return DATA_JOB_WORKING;
    }
    if (m_info->objectNum > 0) {
        _buildObjects();
        if (m_info->objectNum > 0) {
            _warmUp();
        }
    }
    // From here on the entries must live on their own copies, as the archive they were built from
    // goes away.
    delete m_file;
    m_file = nullptr;
    m_archive = nullptr;
    bool failed = false;
    for (uint32_t i = 0; i < m_info->dataNum; i++) {
        const DATABANKDATA& entry = m_info->data[i];
        // Chunks with unknown tags have no object by design and do not count as failures.
        if (entry.kind < DATA_KIND_HMDL || entry.kind >= DATA_KIND_NUM) {
            continue;
        }
        // A refused image leaves no object; a released "HTTB" texture is not a failure.
        const bool bad = entry.object ? entry.object->TestStatus(IZ_STATUS_ERROR) : entry.kind != DATA_KIND_HTTB;
        if (bad) {
            IzPrint("couldn't init databank (%s,%d)\n", DataBankTypeTable[m_fileBank].name, int(i));
            failed = true;
        }
    }
    if (!failed) {
        _setLoadState(m_info, DATA_BANK_STATE_LOADED);
    } else {
        // One bad entry rejects the bank, so readers never meet a partly usable one.
        _releaseEntries(m_info);
        // The common slot would otherwise keep a released texture list.
        if (m_bank < DATA_BANK_COMMON_TEX_NUM) {
            DataBankCommonTextureTbl[m_bank] = nullptr;
        }
        _setLoadState(m_info, DATA_BANK_STATE_NOT_LOADED);
    }
    _endJob();
    return DATA_JOB_DONE;
}

// Objects go before entries, because they were built on the models and textures held there; both
// tables are walked backwards. Null tables are accepted, so a bank that is empty or failed early
// can be released too.
void CDataManager::_releaseEntries(DATABANKENTRYINFO* info) {
    if (info->objects) {
        for (uint32_t j = info->objectNum; j-- > 0;) {
            if (info->objects[j].object) {
                info->objects[j].object->Destroy();
            }
            info->objects[j] = DATABANKOBJECT{nullptr, -1, -1};
        }
        IzHeapFree(info->objects, HEAP_TAG);
        info->objects = nullptr;
    }
    if (info->data) {
        for (uint32_t i = info->dataNum; i-- > 0;) {
            DATABANKDATA& entry = info->data[i];
            if (entry.object && entry.kind >= DATA_KIND_HMDL && entry.kind < DATA_KIND_NUM) {
                entry.object->Destroy();
            }
            entry.object = nullptr;
            entry.kind = DATA_KIND_NONE;
        }
        IzHeapFree(info->data, HEAP_TAG);
        info->data = nullptr;
    }
    info->dataNum = 0;
    info->objectNum = 0;
}

// Frees the bank whatever its count; callers have already checked that it is loaded. Leaving the
// loaded state first makes the readers refuse the bank while its entries are destroyed.
void CDataManager::_releaseBank(int bank) {
    DATABANKENTRYINFO* info = &DataBankEntryInfo[bank];
    _setLoadState(info, DATA_BANK_STATE_FREEING);
    _setRefCount(info, 0);
    IzPrint("free : %s\n", DataBankTypeTable[bank].name);
    // The sound manager gives up the pack before the bank's entries are destroyed.
    if (pSoundMgr && info->dataNum > 0 && info->data[0].kind == DATA_KIND_HSND) {
        pSoundMgr->SeFreePackExec(bank, 0);
    }
    _releaseEntries(info);
    if (bank < DATA_BANK_COMMON_TEX_NUM) {
        IzErrorPrint("CommonTexDelete %d %d\n", bank, bank);
        DataBankCommonTextureTbl[bank] = nullptr;
    }
    _setLoadState(info, DATA_BANK_STATE_NOT_LOADED);
}

// Without an option, a count of 3 drops to 2 and the bank stays; at a count of 1 it is released. A
// bank that is not loaded is left untouched.
int CDataManager::_freeJob(int bank, unsigned option) {
    if (!DataBankIsValid(bank) || _loadState(&DataBankEntryInfo[bank]) != DATA_BANK_STATE_LOADED) {
        return DATA_JOB_DONE_NO_WORK;
    }
    DATABANKENTRYINFO* info = &DataBankEntryInfo[bank];
    if (option == 0 && _refCount(info) > 1) {
        _setRefCount(info, _refCount(info) - 1);
        return DATA_JOB_DONE_NO_WORK;
    }
    _releaseBank(bank);
    return DATA_JOB_DONE;
}

// 0 can mean an empty bank as well as one that is not loaded; DataMgr_IsLoadDataBank tells them
// apart.
int CDataManager::GetDataNum(int bank) {
    const DATABANKENTRYINFO* info = _loadedInfo(bank);
    return info ? int(info->dataNum) : 0;
}

int CDataManager::GetObject3DNum(int bank) {
    const DATABANKENTRYINFO* info = _loadedInfo(bank);
    return info ? int(info->objectNum) : 0;
}

// The new object is not recorded in the bank, so releasing the bank does not destroy it: that is
// up to the caller.
HyObject3D* CDataManager::DuplicateObject3D(int bank, int index) {
    HyObject3D* source = DataMgr_GetObject3D(bank, index);
    return source ? new HyObject3D(source) : nullptr;
}

void DataMgr_Init() {
    // A repeated call replaces the previous manager instead of leaking it.
    DataMgr_Finish();
    _reported().clear();
    g_pDataMgr = new CDataManager();
    g_pDataMgr->Init();
}

// Ends the manager only. The bank table is global and keeps its contents, so loaded banks need a
// free job before this.
void DataMgr_Finish() {
    if (g_pDataMgr) {
        g_pDataMgr->Finish();
        delete g_pDataMgr;
        g_pDataMgr = nullptr;
    }
}

int DataMgr_IsLoadDataBank(int bank) { return _loadedInfo(bank) ? 1 : 0; }

namespace {

// Kind names by DATA_KIND.
const char* const KIND_NAMES[DATA_KIND_NUM] = {"none", "HMDL", "HMOT", "HMAT", "HTEX", "HTSF", "HCCL",
                                               "HBCL", "HCAM", "HLIT", "ABDA", "ABRS", "HCSA", "HCSC",
                                               "HNFN", "HMMT", "HMRT", "HTTB", "HSND", "HDDM", "VMDL"};


void _reportRead(int bank, int index, const char* asked, const char* what, bool model = false) {
    // Bank in the upper half, model flag in bit 31, index below it: bank 5, index 3 gives
    // 0x500000003 for an entry and 0x580000003 for a model. The kind asked for is not part of the
    // key, so a second mismatch on the same entry stays silent.
    const uint64_t key = uint64_t(uint32_t(bank)) << 32 | (model ? 1ull << 31 : 0) | (uint32_t(index) & 0x7FFFFFFFu);
    if (!_reported().insert(key).second) {
        return;
    }
    IzErrorPrint("DataMgr: bank %d entry %d, %s asked: %s", bank, index, asked, what);
}

bool _isFiller(const DATABANKDATA& data) {
    // Only raw containers are sure to hold a chunk with its header, so the type tag is tested
    // before the flags are read.
    if (data.object == nullptr || data.object->GetTypeTag() != DATA_CONTAINER_TAG) {
        return false;
    }
    const IzChunk* chunk = static_cast<const IzChunk*>(data.object->GetChunk());
    return chunk != nullptr && (chunk->flags & DATA_CHUNK_FLAG_FILLER) != 0;
}

// The entry a reader asks for; kinds `kindA` and `kindB` (DATA_KIND_NONE:
// any; HTEX: every texture kind) are the ones it accepts, and the report
// names `kindA`. Null outside a loaded bank's entries. Reads past the end,
// of a filler, or of another kind than accepted are reported.
const DATABANKDATA* _readEntry(int bank, int index, int32_t kindA = DATA_KIND_NONE, int32_t kindB = DATA_KIND_NONE) {
    const DATABANKENTRYINFO* info = _loadedInfo(bank);
    const char* asked = kindA == DATA_KIND_NONE ? "any kind" : DataMgr_KindName(kindA);
    // An unloaded bank or a negative index is refused without a report.
    if (info == nullptr || index < 0) {
        return nullptr;
    }
    char what[64];
    if (uint32_t(index) >= info->dataNum) {
        std::snprintf(what, sizeof(what), "past the bank's %u entries", info->dataNum);
        _reportRead(bank, index, asked, what);
        return nullptr;
    }
    const DATABANKDATA* data = &info->data[index];
    if (_isFiller(*data)) {
        _reportRead(bank, index, asked, "the data tree only fills it");
    } else if (kindA != DATA_KIND_NONE && data->kind != kindA && data->kind != kindB &&
               !(kindA == DATA_KIND_HTEX && _isTextureKind(data->kind))) {
        std::snprintf(what, sizeof(what), "it holds %s", DataMgr_KindName(data->kind));
        _reportRead(bank, index, asked, what);
    }
    // A filler or an entry of the wrong kind is still returned after its report; callers that need
    // the exact kind must test it themselves.
    return data;
}

// The entry's object when it is of kind `kindA` or `kindB`.
void* _objectOfKind(int bank, int index, int32_t kindA, int32_t kindB) {
    const DATABANKDATA* data = _readEntry(bank, index, kindA, kindB);
    return data != nullptr && (data->kind == kindA || data->kind == kindB) ? data->object : nullptr;
}

}  // namespace

void* DataMgr_GetData(int bank, int index) {
    const DATABANKDATA* data = _readEntry(bank, index);
    return data ? data->object : nullptr;
}

// The kind only drives the report: an entry of another kind is still returned, so the caller must
// not cast the result on the strength of this call. DataMgr_GetDataOfKind returns null instead.
void* DataMgr_GetDataAs(int bank, int index, int kind) {
    const DATABANKDATA* data = _readEntry(bank, index, kind, kind);
    return data ? data->object : nullptr;
}

void* DataMgr_GetDataOfKind(int bank, int index, int kind) { return _objectOfKind(bank, index, kind, kind); }

// Gives the container's chunk, header included. A container of another kind is reported but its
// chunk is still returned; entries built as graphics objects give null.
IzChunk* DataMgr_GetChunkAs(int bank, int index, int kind) {
    const DATABANKDATA* data = _readEntry(bank, index, kind, kind);
    if (data == nullptr || data->object == nullptr || data->object->GetTypeTag() != DATA_CONTAINER_TAG) {
        return nullptr;
    }
    return static_cast<IzChunk*>(data->object->GetChunk());
}

int DataMgr_GetKind(int bank, int index) {
    // A query, which code also uses to search a bank: not reported.
    const DATABANKENTRYINFO* info = _loadedInfo(bank);
    if (info == nullptr || index < 0 || uint32_t(index) >= info->dataNum) {
        return 0;
    }
    return info->data[index].kind;
}

// Accepts both kinds that are built as HyMotion, whereas DataMgr_GetNodeMotion refuses "HMAT".
HyMotion* DataMgr_GetMotion(int bank, int index) {
    return static_cast<HyMotion*>(_objectOfKind(bank, index, DATA_KIND_HMOT, DATA_KIND_HMAT));
}

HyMotion* DataMgr_GetNodeMotion(int bank, int index) {
    return static_cast<HyMotion*>(_objectOfKind(bank, index, DATA_KIND_HMOT, DATA_KIND_HMOT));
}

HyCameraMotion* DataMgr_GetCameraMotion(int bank, int index) {
    return static_cast<HyCameraMotion*>(_objectOfKind(bank, index, DATA_KIND_HCAM, DATA_KIND_HCAM));
}

HyLightMotion* DataMgr_GetLightMotion(int bank, int index) {
    return static_cast<HyLightMotion*>(_objectOfKind(bank, index, DATA_KIND_HLIT, DATA_KIND_HLIT));
}

HyTexture* DataMgr_GetTexture(int bank, int index) {
    const DATABANKDATA* data = _readEntry(bank, index, DATA_KIND_HTEX, DATA_KIND_HTEX);
    // All four texture kinds are built as HyTexture, so the cast holds for each; _objectOfKind
    // could compare only two of them.
    return data != nullptr && _isTextureKind(data->kind) ? static_cast<HyTexture*>(data->object) : nullptr;
}

HyModel* DataMgr_GetModel(int bank, int index) {
    return static_cast<HyModel*>(_objectOfKind(bank, index, DATA_KIND_HMDL, DATA_KIND_VMDL));
}

// The index counts models, not entries: with entries HTEX, HMDL, HTTB, HMDL, object 1 comes from
// entry 3. The result is also null for a model that was assigned no object.
HyObject3D* DataMgr_GetObject3D(int bank, int index) {
    const DATABANKENTRYINFO* info = _loadedInfo(bank);
    if (info == nullptr || index < 0) {
        return nullptr;
    }
    if (uint32_t(index) >= info->objectNum) {
        char what[64];
        std::snprintf(what, sizeof(what), "past the bank's %u models", info->objectNum);
        _reportRead(bank, index, "model", what, true);
        return nullptr;
    }
    return info->objects[index].object;
}

// The raw word, reference count included, also for banks that are not loaded; mask it with
// DATA_BANK_STATE_MASK before comparing load states.
uint32_t DataMgr_GetBankState(int bank) { return DataBankIsValid(bank) ? DataBankEntryInfo[bank].state : 0; }

const char* DataMgr_KindName(int kind) { return kind >= 0 && kind < DATA_KIND_NUM ? KIND_NAMES[kind] : "?"; }
