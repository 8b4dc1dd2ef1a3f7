// Movie header analysis: reads the first 20480 bytes of a movie file or AFS
// entry (or looks at a movie held in memory) and asks the movie library for
// its header information, so the player can be made to the movie's size.
#pragma once

#include <cstdint>

#include "middleware/movie/mwsfdhdr.h"
#include "system/iz_base.h"

class IzAfsManager;
class IzHeap;
class IzKdxFile;

constexpr uint32_t ML_SFD_TAG_ANALYZE = 0x53464441u;  // "SFDA", first letter high
constexpr unsigned ML_SFD_ANALYZE_SIZE = 20480;

constexpr uint32_t ML_SFD_ANALYZE_WAITING = 0x80000000u;
constexpr uint32_t ML_SFD_ANALYZE_ERROR = 0x40000000u;
constexpr uint32_t ML_SFD_ANALYZE_READY = 0x20000000u;
constexpr uint32_t ML_SFD_ANALYZE_RESULT = 0x08000000u;
constexpr uint32_t ML_SFD_ANALYZE_DATA = 0x00000002u;
constexpr uint32_t ML_SFD_ANALYZE_OWN_BUFFER = 0x00000001u;

enum : int {
    ML_SFD_ANALYZE_MODE_FILE = 0,
    ML_SFD_ANALYZE_MODE_AFS = 1,
    ML_SFD_ANALYZE_MODE_MEMORY = 2,
};

// The buffer a caller of SetBuffer(void*) must provide.
int MlSfd_CalcAnalyzeBufferSize();

class MlSfdAnalyze : public IzBase {
public:
    // A movie in memory of at least 20480 bytes is ready at once.
    MlSfdAnalyze(const void* data, unsigned size);
    MlSfdAnalyze(IzAfsManager* manager, int file_id);
    // The strings are not copied: they must live as long as the analyzer.
    MlSfdAnalyze(const char* directory, const char* file_name);
    ~MlSfdAnalyze() override;

    // The read buffer: from the global heap, the caller's (at least
    // MlSfd_CalcAnalyzeBufferSize() bytes, never freed here) or a heap.
    int SetBuffer();
    int SetBuffer(void* buffer);
    int SetBuffer(IzHeap* heap);
    void SetKey(const char* key) { m_key = key; }
    const char* GetKey() const { return m_key; }

    int Start();
    // One step: follows the read and analyses the data once it is in.
    void Main();
    // The header information once analysed, else null.
    const MwsfdHdrInf* Get() const;
    int GetMode() const { return m_mode; }

    void _releaseWork();
    void _initialize();

private:
    void _deleteFile();

    int m_mode;
    const char* m_directory;
    const char* m_fileName;
    IzAfsManager* m_manager;
    int m_fileId;
    IzKdxFile* m_file;
    void* m_buffer;
    unsigned m_bufferSize;
    IzHeap* m_heap;
    const char* m_key;
    MwsfdHdrInf m_result;
};
