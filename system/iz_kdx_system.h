// Start and stop of the KDX streaming library, the count of its open
// handles against one limit, and the per-frame step that runs it together
// with the registered AFS partition managers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/iz_base.h"
#include "system/varn/iz_timer.h"

class IzAfsManager;

struct IzKdxInitParameter {
    const char* discRoot;
    const char* hostRoot;
    uint32_t rofsFlag;      // non-zero: read-only device (not supported)
    uint32_t rofsSetting;   // kept only when rofsFlag is set
    int32_t maxOpenFile;    // stream and file handles together
    uint32_t reserved[2];
    uint32_t mediaType;
};

static_assert(sizeof(IzKdxInitParameter) == 32, "eight 32-bit fields");
static_assert(offsetof(IzKdxInitParameter, maxOpenFile) == 16 && offsetof(IzKdxInitParameter, mediaType) == 28,
              "field order of the init parameter");

// Root names longer than this are cut to fit the stores.
constexpr unsigned IZ_KDX_ROOT_NAME_SIZE = 256;

// The list of AFS partition managers the per-frame step runs, newest first.
class IzKdxSystemServer : public IzBase {
public:
    IzKdxSystemServer();
    ~IzKdxSystemServer() override;

    // The new id (never 0), or 0 for no manager.
    unsigned EntryManager(IzAfsManager* manager);
    // Unlinks the node with id; the manager itself is not touched.
    void DeleteManager(unsigned id);
    void Execute();

private:
    struct Node {
        IzAfsManager* manager;
        unsigned id;
        Node* next;
    };
    unsigned m_nextId;
    Node* m_head;
};

int IzKdxSystemInit(IzKdxInitParameter* parameter, unsigned threadFlag);
void IzKdxSystemRootSetup(const char* discRoot, const char* hostRoot, unsigned threadFlag, unsigned mediaType);
void IzKdxSystemExecute();
void IzKdxSystemFinish();
void IzKdxSystemEntryUserErrorCallBack(void (*callback)(void* object, char* message), char* object);
void _IzKdxSystemErrorCallBack(void* object, char* message);

int IzKdxSystemGetMaxOpenFile();
int _IzKdxSystemGetCurrentNumberKDXT();
void _IzKdxSystemSetCurrentNumberKDXT(int count);
int _IzKdxSystemGetCurrentNumberKDXF();
void _IzKdxSystemIncCurrentNumberKDXF();
void _IzKdxSystemDecCurrentNumberKDXF();

unsigned _IzKdxSystemCheckThreadMode();
void _IzKdxSystemSetCurrentLayer(unsigned layer);
unsigned _IzKdxSystemGetCurrentLayer();
unsigned _IzKdxSystemGetMediaType();
const char* _IzKdxSystemGetDiscRootName();
const char* _IzKdxSystemGetHostRootName();

void _IzKdxSystemInitThreadExecTime();
void _IzKdxSystemStartThreadExecTime(void*);
void _IzKdxSystemEndThreadExecTime(void*);
IzTimerCount IzKdxSystemGetThreadExecTime();
void IzKdxSystemResetThreadExecTime();

// Writes "%08x.%08x" (address, size): the block's name on the memory-file device.
void IzKdxSystemMakeMfsFileName(char* out, void* address, unsigned size);

// The server of the initialised system, or null.
IzKdxSystemServer* _IzKdxSystemGetServer();
// One tick of waiting: the library's vertical blank with threads, a short
// sleep without.
void _IzKdxSystemWaitTick();
