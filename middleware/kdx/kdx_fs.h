// KDX files: sector reads of named files, file ranges and AFS archive entries
// without blocking the caller, and AFS partitions: an archive's entry table
// loaded into a caller's record so that its files are addressed by
// (partition id, file id).
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/sj.h"

enum {
    KDXF_MAX_OBJ = 16,
    KDXF_MAX_PARTITION = 256,
    KDXF_SCT_LEN = 2048,
    KDXF_SCT_UNKNOWN = 0xFFFFF,  // size of a whole file not yet known
    KDXF_PT_NAME_LEN = 256,
    KDXF_PT_MAX_FILES = 65536,
    KDXF_HIST_NUM = 16,
};

enum {
    KDXF_STAT_STOP = 1,
    KDXF_STAT_READ = 2,
    KDXF_STAT_END = 3,
    KDXF_STAT_ERR = 4,
};

// Partition load states.
enum {
    KDXF_PT_IDLE = 1,
    KDXF_PT_LOADING = 2,
    KDXF_PT_LOADED = 3,
    KDXF_PT_FAILED = 4,
};

// Byte offsets of the tables behind the record's header.
enum {
    KDXF_PT_HDR_SIZE = 280,
    KDXF_PT_SHORT_TBL = 282,  // 16-bit sector counts
    KDXF_PT_LONG_TBL = 284,   // 32-bit byte sizes
    KDXF_PT_CLEAR_SIZE = 284, // cleared when a load starts: the smallest record
};

// Header of the partition record in the caller's memory; the first-file
// entry and one size per file follow it (see KDXF_PT_*_TBL).
struct KDXF_PTINFO {
    int32_t reserved;
    int32_t size;    // bytes of the filled record
    int32_t nfiles;  // 0 until the first table sector has been processed
    uint16_t nfiles16;
    uint8_t reserved2;
    uint8_t longform;
    char fname[KDXF_PT_NAME_LEN];
    void* dir;
    int32_t start_sct;  // start of the archive inside its file
};
static_assert(sizeof(KDXF_PTINFO) == KDXF_PT_HDR_SIZE, "partition record header is 280 bytes");
static_assert(offsetof(KDXF_PTINFO, nfiles16) == 12 && offsetof(KDXF_PTINFO, longform) == 15,
              "partition record counts");
static_assert(offsetof(KDXF_PTINFO, fname) == 16 && offsetof(KDXF_PTINFO, dir) == 272 &&
                  offsetof(KDXF_PTINFO, start_sct) == 276,
              "partition record name, directory and start");

struct KDXF_OBJ {
    uint8_t used;
    uint8_t stat;
    uint8_t usr_sj;  // the joint of the current read is the caller's
    uint8_t stopreq;
    KDXSTM_HANDLE stm;
    SJ_HANDLE sj;
    int32_t fsize_sct;  // KDXF_SCT_UNKNOWN until known
    int32_t pos;        // sectors from the start of the file or range
    int32_t abs_start;  // position plus file start at the last read
    int32_t req_sct;
    int32_t rd_sct;
    char* buf;
    int32_t bsize;
    int32_t rdsct;  // sectors per reader request
    int32_t file_start;
    void* dir;
};
typedef KDXF_OBJ* KDXF_HANDLE;

int32_t KDXF_Init(void);
int32_t KDXF_Finish(void);
// One step of every handle; the file-system pass runs it.
void KDXF_ExecServer(void);
void KDXF_SetOcbiSw(int32_t sw);
void KDXF_Ocbi(void);

KDXF_HANDLE KDXF_OpenNw(const char* fname, void* dir);
KDXF_HANDLE KDXF_Open(const char* fname, void* dir);
KDXF_HANDLE KDXF_OpenAfsNw(int32_t ptid, int32_t flid);
KDXF_HANDLE KDXF_OpenAfs(int32_t ptid, int32_t flid);
KDXF_HANDLE KDXF_OpenRange(const char* fname, void* dir, int32_t start_sct, int32_t nsct);
int32_t KDXF_IsOpened(KDXF_HANDLE kdxf);
void KDXF_Close(KDXF_HANDLE kdxf);
void KDXF_CloseAll(void);

// Sectors requested (0: already reading or nothing left), -1 not open or a
// joint still attached, -2 no joint over buf, -3 parameter error.
int32_t KDXF_ReadNw(KDXF_HANDLE kdxf, int32_t nsct, void* buf);
int32_t KDXF_ReadNw32(KDXF_HANDLE kdxf, int32_t nsct, void* buf);
int32_t KDXF_ReadSj(KDXF_HANDLE kdxf, int32_t nsct, SJ_HANDLE sj);
int32_t KDXF_ReadSj32(KDXF_HANDLE kdxf, int32_t nsct, SJ_HANDLE sj);
int32_t KDXF_Stop(KDXF_HANDLE kdxf);
int32_t KDXF_StopNw(KDXF_HANDLE kdxf);
// type 0 from the start, 1 from the position, 2 from the end.
int32_t KDXF_Seek(KDXF_HANDLE kdxf, int32_t pos, int32_t type);
int32_t KDXF_Tell(KDXF_HANDLE kdxf);
int32_t KDXF_GetStat(KDXF_HANDLE kdxf);
int32_t KDXF_GetNumReadSct(KDXF_HANDLE kdxf);
int32_t KDXF_GetNumReqSct(KDXF_HANDLE kdxf, int32_t* start_sct);
int32_t KDXF_SetReqRdSct(KDXF_HANDLE kdxf, int32_t nsct);
int32_t KDXF_GetStatRead(KDXF_HANDLE kdxf);

int32_t KDXF_GetFsizeSct(KDXF_HANDLE kdxf);
int32_t KDXF_GetFsizeByte(KDXF_HANDLE kdxf);
int64_t KDXF_GetFsizeByte64(KDXF_HANDLE kdxf);
int32_t KDXF_GetFileSize(const char* fname);
int64_t KDXF_GetFileSize64(const char* fname);
int32_t KDXF_IsExistFile(const char* fname);

// Partition loads: 0 when started, -1 or -3 (reported) otherwise; progress
// through KDXF_GetPtStat.
int32_t KDXF_LoadPartitionNw(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo);
int32_t KDXF_LoadPartitionRangeNw(int32_t ptid, const char* fname, void* dir, int32_t start_sct, int32_t nsct,
                                  KDXF_PTINFO* ptinfo);
int32_t KDXF_LoadPartitionFromAfsNw(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo);
int32_t KDXF_LoadPartitionFmgLongNw(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo);
int32_t KDXF_LoadPartitionFromAfsFmgLongNw(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo);
int32_t KDXF_LoadPtNwEx(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo, void* tmpbuf,
                        int32_t tbsize);
int32_t KDXF_LoadPtFromAfsNwEx(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo, void* tmpbuf,
                               int32_t tbsize);
int32_t KDXF_LoadPtFmgLongNwEx(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo, void* tmpbuf,
                               int32_t tbsize);
int32_t KDXF_LoadPtFromAfsFmgLongNwEx(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo,
                                      void* tmpbuf, int32_t tbsize);
// Blocking loads: 0 loaded, -1 failed (or the start's error).
int32_t KDXF_LoadPartitionEx(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo);
int32_t KDXF_LoadPartition(int32_t ptid, const char* fname, KDXF_PTINFO* ptinfo);
// Advances the load of ptid and returns its KDXF_PT_* state; -3 for any
// other id.
int32_t KDXF_GetPtStat(int32_t ptid);
void KDXF_StopPtLd(void);
int32_t KDXF_GetPtinfoSize(int32_t ptid);
int32_t KDXF_GetNumFilesFromPt(int32_t ptid);
const char* KDXF_GetFnameFromPt(int32_t ptid);
// The file count of an archive header in memory; -4 when it is not "AFS".
int32_t KDXF_GetNumFilesFromAfs(const void* buf);
// Locates a file of a loaded partition: 0, or -3 with dir null, start and
// count -1 and an empty name. fname_out (256 bytes) may be null.
int32_t KDXF_GetFnameRangeEx(int32_t ptid, int32_t flid, char* fname_out, void** dir, int32_t* start_sct,
                             int32_t* nsct);
int32_t KDXF_GetFnameRange(int32_t ptid, int32_t flid, char* fname_out, int32_t* start_sct, int32_t* nsct);
int32_t KDXF_GetFileSizeFromPt(int32_t ptid, int32_t flid);

// Bytes of a record for a table of nfiles files.
int32_t KDXF_CalcPtinfoSize(int32_t nfiles, int32_t longform);
