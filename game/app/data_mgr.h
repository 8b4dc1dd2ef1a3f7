// The data manager: the state of all 549 data banks and the work of the
// job queue's bank jobs. Loading a bank reads its chunk-archive file, turns
// each chunk into a typed entry, builds a 3-D object for each model and draws
// every object once off-screen so that shaders and textures are ready before
// first use. Banks are reference-counted; code reaches data as (bank, entry).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/app/data_bank_table.h"
#include "game/app/job_que.h"

class HyCameraMotion;
class HyContainer;
class HyLightMotion;
class HyModel;
class HyMotion;
class HyObject3D;
class HyTexture;
class IzFile;
struct IzChunk;

// Kinds of data entries, by chunk tag.
enum DATA_KIND : int32_t {
    DATA_KIND_NONE = 0,
    DATA_KIND_HMDL = 1,
    DATA_KIND_HMOT = 2,
    DATA_KIND_HMAT = 3,
    DATA_KIND_HTEX = 4,
    DATA_KIND_HTSF = 5,
    DATA_KIND_HCCL = 6,
    DATA_KIND_HBCL = 7,
    DATA_KIND_HCAM = 8,
    DATA_KIND_HLIT = 9,
    DATA_KIND_ABDA = 10,
    DATA_KIND_ABRS = 11,
    DATA_KIND_HCSA = 12,
    DATA_KIND_HCSC = 13,
    DATA_KIND_HNFN = 14,
    DATA_KIND_HMMT = 15,
    DATA_KIND_HMRT = 16,
    DATA_KIND_HTTB = 17,
    DATA_KIND_HSND = 18,
    DATA_KIND_HDDM = 19,
    DATA_KIND_VMDL = 20,
    DATA_KIND_NUM = 21,
};

// Bank load states (bits 0-2 of the state word); bits 3-10 count references.
enum : uint32_t {
    DATA_BANK_STATE_NOT_LOADED = 0,
    DATA_BANK_STATE_LOADING = 1,
    DATA_BANK_STATE_LOADED = 2,
    DATA_BANK_STATE_FREEING = 3,
    DATA_BANK_STATE_MASK = 7,
    DATA_BANK_REF_SHIFT = 3,
    DATA_BANK_REF_MAX = 0xFF,
    // Entry building stops for the frame once this much chunk data was built.
    DATA_BANK_BUILD_BYTES_PER_CALL = 0x100000,
};

// Results of CDataManager::DoAJob.
enum : int {
    DATA_JOB_DONE_NO_WORK = 0,
    DATA_JOB_DONE = 1,
    DATA_JOB_WORKING = 2,
};

struct DATABANKDATA {
    HyContainer* object;
    int32_t kind;
};

struct DATABANKOBJECT {
    HyObject3D* object;
    int16_t model;    // entry index of the model, -1 none
    int16_t texture;  // entry index of the texture, -1 none
};

struct DATABANKENTRYINFO {
    uint32_t dataNum;
    DATABANKDATA* data;
    uint32_t objectNum;
    DATABANKOBJECT* objects;
    uint32_t state;
    unsigned long long* shaderTable;
};

static_assert(sizeof(DATABANKDATA) == 8, "object pointer and kind");
static_assert(sizeof(DATABANKOBJECT) == 8, "object pointer and two 16-bit indices");
static_assert(sizeof(DATABANKENTRYINFO) == 24, "six 32-bit fields");
static_assert(offsetof(DATABANKENTRYINFO, state) == 16, "state word after the two arrays");

extern DATABANKENTRYINFO DataBankEntryInfo[DATA_BANK_NUM];
// The texture lists of banks 0 to 6, offered to every "HTTB" texture.
extern HyTexture* DataBankCommonTextureTbl[DATA_BANK_COMMON_TEX_NUM];

class CDataManager {
public:
    CDataManager();
    // Closes the file of a load still in hand.
    ~CDataManager();

    // Every bank not loaded with its shader table; idle; background texture
    // loading on without background copy.
    void Init();
    // Background texture copy back on and background loading off.
    void Finish();

    // One step of a bank job (the queue passes the same job until done):
    // 0 done without work, 1 done, 2 call again.
    int DoAJob(DATABANK_JOB* job);

    // Counts of a loaded bank; 0 otherwise.
    static int GetDataNum(int bank);
    static int GetObject3DNum(int bank);
    // A new object copied from the bank's object (the caller owns it), or null.
    static HyObject3D* DuplicateObject3D(int bank, int index);

    int32_t GetStep() const { return m_step; }

private:
    int _entryJob();
    int _entryOpen();
    int _entryIndex();
    int _entryBuild();
    int _entryFinish();
    void _buildEntry(DATABANKDATA* entry, IzChunk* chunk);
    void _buildListTextures();
    void _buildObjects();
    void _warmUp();
    void _endJob();
    static int _freeJob(int bank, unsigned option);
    static void _releaseBank(int bank);
    static void _releaseEntries(DATABANKENTRYINFO* info);

    int32_t m_kind;
    int32_t m_key;
    int32_t m_step;
    IzFile* m_file;
    int32_t m_bank;
    uint32_t m_bufferFlag;
    DATABANKENTRYINFO* m_info;
    IzChunk* m_archive;
    uint32_t m_listNum;
    uint32_t m_chunkNum;
    uint32_t m_list;
    uint32_t m_chunk;
    uint32_t m_dataIndex;
    HyTexture* m_texList;
    uint32_t m_firstDataIndex;
    int32_t m_fileBank;
};

extern CDataManager* g_pDataMgr;

// Replaces any data manager (finishing it first) with a new one.
void DataMgr_Init();
// Finishes and deletes the data manager and clears the pointer.
void DataMgr_Finish();

// The language whose files language-table banks are read from (1 English,
// 2 Chinese, else the banks' own files); the settings store sets it.
void DataMgr_SetLanguage(int language);
int DataMgr_GetLanguage();

// The chunk flag of an entry that a generated data tree only fills (no row
// of its manifest names it): the game reads it as it is, and the readers
// below print an error line naming it, so that a run on that tree shows
// every entry the tree lacks.
constexpr uint16_t DATA_CHUNK_FLAG_FILLER = 0x8000;

// 1 when 0 <= bank <= 548 and the bank is loaded.
int DataMgr_IsLoadDataBank(int bank);
// The entry's object, or null outside a loaded bank's entries.
void* DataMgr_GetData(int bank, int index);
// The same, for a reader that wants an entry of kind `kind` (a DATA_KIND):
// an entry of another kind is given as it is, and reported.
void* DataMgr_GetDataAs(int bank, int index, int kind);
// The same, but null for an entry of another kind (reported all the same).
void* DataMgr_GetDataOfKind(int bank, int index, int kind);
// The chunk (header included) that a raw-data entry read as kind `kind`
// holds, as DataMgr_GetDataAs gives it: an entry of another kind that is kept
// as raw data is given all the same, and reported. Null when the entry is
// missing or not kept as raw data (a model, a motion, a texture ...).
IzChunk* DataMgr_GetChunkAs(int bank, int index, int kind);
// The entry's kind, or 0 (a query: never reported).
int DataMgr_GetKind(int bank, int index);
// The chunk tag a kind is written with ("HMDL" ...), "none" for
// DATA_KIND_NONE and "?" for a value that is no kind.
const char* DataMgr_KindName(int kind);
// The entry's object when it is of the named kind, else null: a bank whose
// entry holds another kind (a wrong or placeholder file) reads as missing
// instead of being used as the wrong type.
// Each reader here but DataMgr_GetKind prints one error line per (bank,
// entry) of a loaded bank that it reads past the bank's end, or where the
// entry is a filler, or, for the getters of one kind, where it holds another
// kind: "DataMgr: bank B entry E, KIND asked: ...".
HyMotion* DataMgr_GetMotion(int bank, int index);              // HMOT or HMAT
HyMotion* DataMgr_GetNodeMotion(int bank, int index);          // HMOT only
HyCameraMotion* DataMgr_GetCameraMotion(int bank, int index);  // HCAM
HyLightMotion* DataMgr_GetLightMotion(int bank, int index);    // HLIT
HyModel* DataMgr_GetModel(int bank, int index);                // HMDL or VMDL
HyTexture* DataMgr_GetTexture(int bank, int index);            // HTEX, HTSF, HTTB or HDDM
// The bank's index-th 3-D object, or null.
HyObject3D* DataMgr_GetObject3D(int bank, int index);
// The whole state word of a bank (load state and reference count); 0 for an
// invalid bank.
uint32_t DataMgr_GetBankState(int bank);
