/*
 * Starts, drives and stops the KDX middleware and keeps the state its users share: the parameters,
 * root names, handle counts, time sums and the list of AFS managers. IzKdxSystemInit has to come
 * first; IzKdxSystemExecute then runs the managers and the library on each call, and does nothing
 * before Init or after IzKdxSystemFinish. Library errors pass through a thunk either to the error
 * print or to a user callback.
 */
#include "system/iz_kdx_system.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/kdxm.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/kixp.h"
#include "system/iz_afs_manager.h"
#include "system/iz_error.h"

namespace {

struct IzKdxSystemState {
    int initialised = 0;
    unsigned threadFlag = 1;
    IzKdxInitParameter parameter{};
    char discRoot[IZ_KDX_ROOT_NAME_SIZE] = {};
    char hostRoot[IZ_KDX_ROOT_NAME_SIZE] = {};
    int streamHandles = 0;
    int fileHandles = 0;
    unsigned layer = 0;
    IzTimerCount execStart = 0;
    IzTimerCount execSum = 0;
    IzKdxSystemServer* server = nullptr;
};

IzKdxSystemState _state;

// Copies a root name, cutting it to the store's size.
void _copyRoot(char* store, const char* name) {
    if (name == nullptr) {
        store[0] = '\0';
        return;
    }
    // A name of exactly the store's size is cut too, since the terminator needs the last place.
    if (std::strlen(name) >= IZ_KDX_ROOT_NAME_SIZE) {
        IzErrorPrint("[KDX] Root name is too long; it is cut to %u characters.", IZ_KDX_ROOT_NAME_SIZE - 1);
    }
    std::snprintf(store, IZ_KDX_ROOT_NAME_SIZE, "%s", name);
}

void _kdxErrorThunk(void* object, const char* message) {
    _IzKdxSystemErrorCallBack(object, const_cast<char*>(message));
}

void (*_userCallback)(void*, char*) = nullptr;

// The library hands over a const message while the user's callback takes a plain char pointer,
// hence the cast.
void _userErrorThunk(void* object, const char* message) {
    if (_userCallback) {
        _userCallback(object, const_cast<char*>(message));
    }
}

}  // namespace

IzKdxSystemServer::IzKdxSystemServer() : m_nextId(1), m_head(nullptr) {}

// Frees the list nodes only; the managers belong to their creators.
IzKdxSystemServer::~IzKdxSystemServer() {
    while (m_head) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

// Puts the manager at the head of the list and returns the id that DeleteManager needs; 0 means it
// was not entered.
unsigned IzKdxSystemServer::EntryManager(IzAfsManager* manager) {
    if (manager == nullptr) {
        return 0;
    }
    Node* node = new (std::nothrow) Node{manager, m_nextId, m_head};
    if (node == nullptr) {
        return 0;
    }
    m_head = node;
    // After 0xFFFFFFFF the ids go on at 1, because 0 stands for failure.
    m_nextId = m_nextId == 0xFFFFFFFFu ? 1u : m_nextId + 1;
    return node->id;
}

void IzKdxSystemServer::DeleteManager(unsigned id) {
    if (id == 0) {
        return;
    }
    // Walking the links rather than the nodes lets the head be unlinked like any other node. An
    // unknown id changes nothing.
    for (Node** link = &m_head; *link; link = &(*link)->next) {
        if ((*link)->id == id) {
            Node* node = *link;
            *link = node->next;
            delete node;
            return;
        }
    }
}

// Runs the newest entry first. The next link is read after _Execute returns, so a node has to stay
// in the list during its own call.
void IzKdxSystemServer::Execute() {
    for (Node* node = m_head; node; node = node->next) {
        node->manager->_Execute();
    }
}

int IzKdxSystemInit(IzKdxInitParameter* parameter, unsigned threadFlag) {
    if (parameter == nullptr) {
        return 0;
    }
    // A second call keeps the first parameters and still reports success.
    if (_state.initialised) {
        IzErrorPrint("[KDX] Already initialize.");
        return 1;
    }
    std::memset(&_state.parameter, 0, sizeof(_state.parameter));
    _state.discRoot[0] = '\0';
    _state.hostRoot[0] = '\0';
    _state.streamHandles = 0;
    _state.fileHandles = 0;
    delete _state.server;
    _state.server = new (std::nothrow) IzKdxSystemServer();

    _state.parameter = *parameter;
    _copyRoot(_state.discRoot, parameter->discRoot);
    _copyRoot(_state.hostRoot, parameter->hostRoot);
    // The names now live in the state's own buffers, so the copied pointers to the caller's
    // strings are dropped.
    _state.parameter.discRoot = nullptr;
    _state.parameter.hostRoot = nullptr;
    // A missing root is passed on as null, not as the empty string that _copyRoot stored, because
    // the setup tells the two apart.
    IzKdxSystemRootSetup(parameter->discRoot ? _state.discRoot : nullptr,
                         parameter->hostRoot ? _state.hostRoot : nullptr, threadFlag, parameter->mediaType);

    KDXT_Init();
    KIXP_Init();
    KDXM_SetCbErr(_kdxErrorThunk, nullptr);
    // Reads are retried without end.
    KDXT_SetNumRetry(-1);

    if (_state.parameter.rofsFlag) {
        IzPrint("IzKdxSystemInit(): ROFS is not support yet...");
    } else {
        _state.parameter.rofsSetting = 0;
    }
    if (threadFlag) {
        _IzKdxSystemInitThreadExecTime();
    }
    _state.threadFlag = threadFlag;
    // Set last, so IzKdxSystemExecute does nothing until the setup is through.
    _state.initialised = 1;
    return 1;
}

// Only the host root and the thread flag are used. The root goes to the library as a one-entry
// array, or as null when there is none.
void IzKdxSystemRootSetup(const char*, const char* hostRoot, unsigned threadFlag, unsigned) {
    const char* record[1] = {hostRoot};
    KDXLINUX_SetupFileSystem(hostRoot ? static_cast<void*>(record) : nullptr);
    if (threadFlag) {
        KDXM_SetupFramework(0, nullptr);
    }
}

void IzKdxSystemExecute() {
    if (!_state.initialised) {
        return;
    }
    if (_state.server) {
        _state.server->Execute();
    }
    // Runs after the managers, so requests they have just made can be taken up in the same call.
    KDXM_ExecMain();
}

// Takes things down in reverse: the players first, then the framework if Init set it up, and the
// file system last. Init may be called again afterwards.
void IzKdxSystemFinish() {
    if (!_state.initialised) {
        return;
    }
    KIXP_Finish();
    KDXT_Finish();
    if (_state.threadFlag) {
        KDXM_ShutdownFramework();
    }
    if (_state.parameter.rofsSetting != 0) {
        IzPrint("IzKdxSystemFinish(): ROFS is not support yet...");
    }
    KDXLINUX_ShutdownSound();
    KDXLINUX_ShutdownFileSystem();
    _state.initialised = 0;
    delete _state.server;
    _state.server = nullptr;
}

void IzKdxSystemEntryUserErrorCallBack(void (*callback)(void* object, char* message), char* object) {
    if (callback == nullptr) {
        _userCallback = nullptr;
        KDXM_SetCbErr(_kdxErrorThunk, object);
        return;
    }
    // Stored before the thunk is registered, so an error raised right away already finds it.
    _userCallback = callback;
    KDXM_SetCbErr(_userErrorThunk, object);
}

void _IzKdxSystemErrorCallBack(void*, char* message) {
    if (message != nullptr) {
        // The message is passed as an argument, so a percent sign in it is not read as a format.
        IzErrorPrint("[KDX] %s", message);
    }
}

int IzKdxSystemGetMaxOpenFile() { return _state.parameter.maxOpenFile; }
int _IzKdxSystemGetCurrentNumberKDXT() { return _state.streamHandles; }
void _IzKdxSystemSetCurrentNumberKDXT(int count) { _state.streamHandles = count; }
int _IzKdxSystemGetCurrentNumberKDXF() { return _state.fileHandles; }
void _IzKdxSystemIncCurrentNumberKDXF() { _state.fileHandles++; }

void _IzKdxSystemDecCurrentNumberKDXF() {
    // Init sets the count to 0, so a file still open from before may close later; the count must
    // not go below zero then.
    if (_state.fileHandles > 0) {
        _state.fileHandles--;
    }
}

unsigned _IzKdxSystemCheckThreadMode() { return _state.threadFlag; }
void _IzKdxSystemSetCurrentLayer(unsigned layer) { _state.layer = layer; }
unsigned _IzKdxSystemGetCurrentLayer() { return _state.layer; }
unsigned _IzKdxSystemGetMediaType() { return _state.parameter.mediaType; }
const char* _IzKdxSystemGetDiscRootName() { return _state.discRoot; }
const char* _IzKdxSystemGetHostRootName() { return _state.hostRoot; }

void _IzKdxSystemInitThreadExecTime() {
    _state.execStart = 0;
    _state.execSum = 0;
}

void _IzKdxSystemStartThreadExecTime(void*) { _state.execStart = IzTimerSystemGetCount(); }

// Adds one start-to-end span to the sum: counts 100 to 130 and then 200 to 220 give 50. The sum
// stays in timer counts and is turned into microseconds only when asked for.
void _IzKdxSystemEndThreadExecTime(void*) { _state.execSum += IzTimerSystemGetCount() - _state.execStart; }

IzTimerCount IzKdxSystemGetThreadExecTime() { return IzTimerSystemCountToMicro(_state.execSum); }

void IzKdxSystemResetThreadExecTime() { _state.execSum = 0; }

void IzKdxSystemMakeMfsFileName(char* out, void* address, unsigned size) {
    if (out == nullptr) {
        return;
    }
    // Address 0x1000 with size 256 gives "00001000.00000100"; out needs room for 18 bytes with the
    // terminator.
    std::sprintf(out, "%08x.%08x", unsigned(reinterpret_cast<uintptr_t>(address)), size);
}

IzKdxSystemServer* _IzKdxSystemGetServer() { return _state.server; }

// The pause between two polls of a synchronous step: the framework's vertical sync when it is
// running, otherwise a millisecond's sleep so that the loop does not spin.
void _IzKdxSystemWaitTick() {
    if (_state.threadFlag) {
        KDXM_WaitVsync();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
