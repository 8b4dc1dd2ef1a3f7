/*
 * Hands LLZ expansions to a shared delegate and lets the caller poll for their end. The class
 * start must come first: without the delegate Decompress refuses the job and GetStatus returns -1.
 * Decompress stores the buffer and sizes in the object and passes the object itself to the worker,
 * where _job reads them back. From then on invokeNumber_, decoder_ and failed_ tell the calling
 * side how the job stands.
 */
#include "middleware/fs/kelfs_decompressor.h"

#include "middleware/fs/kel_file_system.h"

KelDelegate* KelFsDecompressor::m_Delegate = nullptr;
_kelheap_struct* KelFsDecompressor::m_CommonHeap = nullptr;
int KelFsDecompressor::m_InitializationCount = 0;

alignas(32) static unsigned char m_CommonHeapBuffer[1024];

void KelFsDecompressor::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    // Only the step from 0 to 1 builds anything. A start that fails below stays counted and so
    // needs its own Finalize.
    if (m_InitializationCount++ != 0)
        return;
    kelHeap_Initialize();
    m_CommonHeap = kelHeap_Create(m_CommonHeapBuffer, (int32_t)sizeof(m_CommonHeapBuffer));
    if (m_CommonHeap == nullptr) {
        kelErr_Notify(0, "E2008061901:Can not create shared heap.");
        err = KEL_ERR_FAILURE;
        return;
    }
    KelError e;
    m_Delegate = KelDelegate::Create(m_CommonHeap, e);
    if (m_Delegate == nullptr) {
        kelErr_Notify(0, "E2008061902:Can not create decompress delegate.");
        err = KEL_ERR_FAILURE;
    }
}

void KelFsDecompressor::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    // The old count is tested: after two starts the first Finalize takes 2 to 1 and returns, the
    // second takes 1 to 0 and tears down.
    if (m_InitializationCount-- != 1)
        return;
    // The delegate was created on m_CommonHeap, so it goes before the heap. Either may be null
    // after a failed start.
    if (m_Delegate != nullptr) {
        m_Delegate->Destroy(err);
        m_Delegate = nullptr;
    }
    if (m_CommonHeap != nullptr) {
        kelHeap_Destroy(m_CommonHeap);
        m_CommonHeap = nullptr;
    }
    kelHeap_Finalize();
}

KelFsDecompressor* KelFsDecompressor::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    KelFsDecompressor* self = new (heap, KEL_HEAP_TYPE_FIX, "KelFsDecompressor", 4) KelFsDecompressor();
    if (self == nullptr) {
        kelErr_Notify(0, "E2007040501:Cannot allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    self->heap_ = heap;
    return self;
}

bool KelFsDecompressor::_jobPending()
{
    // Set by _job just around the decoding; the delegate's answer below also covers a job that is
    // still waiting or just ending.
    if (decoder_.load() != nullptr)
        return true;
    if (invokeNumber_ < 0 || m_Delegate == nullptr)
        return false;
    KelError e;
    return m_Delegate->IsCompleted(invokeNumber_, e) == 0;
}

void KelFsDecompressor::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    // The worker may still be writing into this object.
    if (invokeNumber_ >= 0 && m_Delegate != nullptr)
        m_Delegate->EndInvoke(invokeNumber_, KelFs::ErrorContainer);
    delete this;
}

void KelFsDecompressor::SetMngCs(KelCsObj* cs) { mngCs_ = cs; }

void KelFsDecompressor::_job(void* argument)
{
    KelFsDecompressor* self = static_cast<KelFsDecompressor*>(argument);
    KelLosslessDecompLlz* decoder = KelLosslessDecompLlz::Create(self->heap_);
    if (decoder == nullptr) {
        // No later Decompress clears this flag, so GetStatus returns -1 for the rest of the
        // object's life.
        self->failed_.store(1);
        return;
    }
    self->decoder_.store(decoder);
    // Input and output are the same memory, so the buffer needs room for expandedSize_ bytes, not
    // just for the compressed ones.
    self->resultSize_ = (long long)decoder->Decompress(self->buffer_, self->compressedSize_, self->buffer_,
                                                       self->expandedSize_);
    // Cleared before Destroy, so that decoder_ never points to a destroyed decoder.
    self->decoder_.store(nullptr);
    decoder->Destroy();
}

int KelFsDecompressor::Decompress(void* buffer, unsigned int compressedSize, unsigned int expandedSize,
                                  KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    if (mngCs_ != nullptr)
        mngCs_->Enter(e);
    int result = 0;
    if (m_Delegate == nullptr) {
        err = KEL_ERR_FAILURE;
    } else if (_jobPending()) {
        // Its fields belong to the running job.
        err = KEL_ERR_FAILURE;
    } else {
        // Filled in before TryBeginInvoke, because the worker may read them as soon as it has the
        // job.
        buffer_ = buffer;
        compressedSize_ = compressedSize;
        expandedSize_ = expandedSize;
        resultSize_ = 0;
        KelError ie;
        invokeNumber_ = m_Delegate->TryBeginInvoke(&KelFsDecompressor::_job, this, ie);
        if (ie != KEL_ERR_NONE) {
            err = ie;
            invokeNumber_ = -1;
        } else {
            // A negative number without an error means the job was not taken. GetStatus then sees
            // no job and returns 0, so the caller must go by this result.
            result = invokeNumber_ >= 0 ? 1 : 0;
        }
    }
    if (mngCs_ != nullptr)
        mngCs_->Leave(e);
    return result;
}

int KelFsDecompressor::GetStatus(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_Delegate == nullptr)
        return -1;
    // The job marks its failure before the delegate marks it completed, so
    // completion is read first: a job ending between the two reads is then
    // never reported as a success.
    const int completed = invokeNumber_ < 0 ? 1 : m_Delegate->IsCompleted(invokeNumber_, err);
    if (failed_.load() != 0)
        return -1;
    return completed ? 0 : 1;
}
