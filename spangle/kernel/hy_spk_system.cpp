#include "spangle/kernel/hy_spk_system.h"

#include <new>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_transfer.h"

namespace {

SpkHeap* _gpSpkHeap = nullptr;
int _gpSpkInit = 0;
SpkEnv* _gpMyEnv = nullptr;

}  // namespace

void SpkInitDivedarudSystem(void* block, unsigned size)
{
    if (_gpSpkInit)
        return;
    _gpSpkHeap = new (std::nothrow) SpkHeap(block, size, 32);
    _spkHeapSystemInit();
    _spkHeapSetGlobal(_gpSpkHeap);
    _spkTransferInit();
    _spkBufferManagerInit();
    if (!_gpMyEnv) {
        _gpMyEnv = new SpkEnv(-1, 3);
        _gpCurrentEnv = _gpMyEnv;
    }
    _gpSpkInit = 1;
}

void SpkExitDivedarudSystem()
{
    if (!_gpSpkInit)
        return;
    // The current environment is cleared with the default one, so that
    // nothing reads a deleted environment before the next start.
    if (_gpCurrentEnv == _gpMyEnv)
        _gpCurrentEnv = nullptr;
    delete _gpMyEnv;
    _gpMyEnv = nullptr;
    _spkTransferExit();
    _spkBufferManagerExit();
    _spkHeapSystemFinish();
    // The heap goes: neither the global nor the objects' shared pointer may
    // keep it for whatever runs before the next start.
    if (_spkHeapGetGlobal() == _gpSpkHeap)
        _spkHeapSetGlobal(nullptr);
    if (SpkBase::_pHeap == _gpSpkHeap)
        SpkBase::_pHeap = nullptr;
    delete _gpSpkHeap;
    _gpSpkHeap = nullptr;
    _gpSpkInit = 0;
}

SpkEnv* SpkGetDefaultEnv() { return _gpMyEnv; }

int SpkIsDivedarudSystemStarted() { return _gpSpkInit; }
