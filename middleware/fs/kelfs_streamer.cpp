/*
 * Feeds stream joints from queued file ranges, with one block pool and one read slot shared
 * between the streamers. SetNextFile queues an entry; Execute then takes the reading state from
 * idle through opening, open and read to buffered-all, filling blocks of the stream's buffer on
 * the way. TransferToSj lends filled blocks to the joint and takes back what the consumer has
 * finished with. Initialize has to come before Create, and Start before either server step does
 * anything. TryStop and TryDestroy are meant to be polled until they return 1, because opens,
 * reads and closes finish later.
 */
#include "middleware/fs/kelfs_streamer.h"

#include <cstring>

#include "middleware/base/kel_error.h"
#include "middleware/fs/kel_file_system.h"

// Initialize calls not yet matched by Finalize; the pool is created on the step from 0 to 1 and
// destroyed on the step back to 0.
static int g_kelfs_init_cnt = 0;
static KelFsStmBufManager* g_kelfs_buf_manager = nullptr;
// Only one streamer has a read in flight at any time.
static int g_read_flag = 0;

// A nested call only raises the count: its heap and sizes are ignored and the existing pool stays
// as it is. A failed first call takes its count back, so a later call tries again.
int KelFsStreamer::Initialize(_kelheap_struct* heap, int totalSize, int blockSize)
{
    if (g_kelfs_init_cnt++ != 0)
        return 1;
    kelHeap_Initialize();
    g_kelfs_buf_manager = KelFsStmBufManager::Create(heap, totalSize, blockSize);
    if (g_kelfs_buf_manager == nullptr) {
        kelErr_Notify(0, "E2007020610:Failed to create KelFsStmBufManager.");
        g_kelfs_init_cnt--;
        kelHeap_Finalize();
        return 0;
    }
    return 1;
}

void KelFsStreamer::Finalize()
{
    if (g_kelfs_init_cnt <= 0 || g_kelfs_init_cnt-- != 1)
        return;
    if (g_kelfs_buf_manager != nullptr)
        g_kelfs_buf_manager->Destroy();
    g_kelfs_buf_manager = nullptr;
    g_read_flag = 0;
    kelHeap_Finalize();
}

int KelFsStreamer::ExecuteAll()
{
    if (g_kelfs_buf_manager == nullptr)
        return 0;
    g_kelfs_buf_manager->Execute();
    return 1;
}

KelFsStmBufManager* KelFsStreamer::GetBufManager() { return g_kelfs_buf_manager; }

KelFsStreamer* KelFsStreamer::Create(_kelheap_struct* heap)
{
    if (g_kelfs_buf_manager == nullptr) {
        kelErr_Notify(0, "E07010501:KelFsStreamer is not initialized");
        return nullptr;
    }
    KelFsStreamer* self = new (heap, KEL_HEAP_TYPE_TEMPORARY, "KelFsStreamer", 4) KelFsStreamer();
    if (self == nullptr) {
        kelErr_NotifyGeneric(0, "E2007020611", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    self->heap_ = heap;
    self->buffer_ = KelFsStmBuffer::Create(g_kelfs_buf_manager);
    if (self->buffer_ == nullptr) {
        kelErr_Notify(0, "E2007020612:Failed to create KelFsStmBuffer.");
        delete self;
        return nullptr;
    }
    self->buffer_->SetStreamer(self);
    int n = g_kelfs_buf_manager->GetNumBlocks();
    // One segment per pool block, the same limit _issueReads puts on a single read, so the array
    // cannot overflow. An empty pool still gets one segment, which keeps the allocation size above
    // 0.
    self->requests_ = static_cast<KelFsReader::BufferSegment*>(kelHeap_AllocTemporary(
        heap, (int32_t)(n > 0 ? n : 1) * (int32_t)sizeof(KelFsReader::BufferSegment), "read_requests", 4));
    if (self->requests_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2007092800", KEL_ERR_NO_MEMORY);
        self->buffer_->Destroy();
        delete self;
        return nullptr;
    }
    return self;
}

void KelFsStreamer::_destroyReader()
{
    if (reader_ != nullptr)
        reader_->Destroy(KelFs::ErrorContainer);
    reader_ = nullptr;
}

void KelFsStreamer::Destroy()
{
    // The reader goes first: it waits for a read that may still fill blocks.
    _destroyReader();
    Stop();
    kelHeap_Free(heap_, requests_);
    buffer_->Destroy();
    delete this;
}

// Needs repeated calls: 0 while the reader is busy or has just been told to close, 1 once the
// object has been deleted. After a 1 the pointer must not be used again.
int KelFsStreamer::TryDestroy()
{
    destroyRequested_ = 1;
    if (reader_ != nullptr) {
        KelError e;
        if (reader_->GetOpenStatus(e) == KelFs::STATUS_BUSY || reader_->GetReadStatus(e) == KelFs::STATUS_BUSY ||
            reader_->GetCloseStatus(e) == KelFs::STATUS_BUSY)
            return 0;
        if (reader_->IsOpened(e)) {
            reader_->Close(e);
            return 0;
        }
    }
    Destroy();
    return 1;
}

int KelFsStreamer::SetNextFile(KelFsManager* manager, const char* path, long long offset, long long size, int repeat)
{
    // Both slots are taken; the caller has to offer the file again later.
    if (queue_.count >= QUEUE_SIZE)
        return 0;
    FileEntry& e = queue_.entries[queue_.writeIndex];
    e.manager = manager;
    e.path[0] = 0;
    if (path != nullptr) {
        // A path of 256 or more characters is cut to 255, since strncpy writes no terminator when
        // the source fills the buffer. A null path is queued as an empty one.
        strncpy(e.path, path, PATH_SIZE - 1);
        e.path[PATH_SIZE - 1] = 0;
    }
    e.offset = offset;
    e.size = size;
    e.repeat = repeat;
    queue_.count++;
    queue_.writeIndex = (queue_.writeIndex + 1) % QUEUE_SIZE;
    return 1;
}

void KelFsStreamer::SetOutputSj(KelSjObj* sj) { sj_ = sj; }

int KelFsStreamer::GetStatus() const { return status_; }

int KelFsStreamer::GetReadingStatus() const { return readingStatus_; }

int KelFsStreamer::IsAvailable() const { return destroyRequested_ ? 0 : 1; }

void KelFsStreamer::TerminateSupply() { supplyTerminated_ = 1; }

void KelFsStreamer::Start()
{
    status_ = STATUS_RUNNING;
    readingStatus_ = READING_IDLE;
    closeRequested_ = 0;
}

void KelFsStreamer::Stop()
{
    queue_.readIndex = queue_.writeIndex = queue_.count = 0;
    numRequests_ = 0;
    supplyTerminated_ = 0;
    // In READING_READ this stream is the holder of the shared slot. Without the release no other
    // streamer could start a read again.
    if (readingStatus_ == READING_READ)
        g_read_flag = 0;
    status_ = STATUS_STOP;
    readingStatus_ = READING_IDLE;
    buffer_->FreeAllBlocks();
    closeRequested_ = 0;
}

bool KelFsStreamer::_readerIdle()
{
    if (reader_ == nullptr)
        return true;
    KelError e;
    return reader_->GetOpenStatus(e) != KelFs::STATUS_BUSY && reader_->GetReadStatus(e) != KelFs::STATUS_BUSY &&
           reader_->GetCloseStatus(e) != KelFs::STATUS_BUSY && !reader_->IsOpened(e);
}

bool KelFsStreamer::_readerFailed()
{
    if (reader_ == nullptr)
        return false;
    KelError e;
    return reader_->GetOpenStatus(e) == KelFs::STATUS_ERROR || reader_->GetReadStatus(e) == KelFs::STATUS_ERROR ||
           reader_->GetCloseStatus(e) == KelFs::STATUS_ERROR;
}

int KelFsStreamer::IsReadyToStop() { return _readerIdle() ? 1 : 0; }

int KelFsStreamer::TryStop()
{
    // Stop returns the blocks to the pool, so it has to wait until no read can still be writing
    // into them.
    if (IsReadyToStop()) {
        Stop();
        return 1;
    }
    // The close is issued once, however often the caller polls. The flag also keeps Execute from
    // opening a file or starting a read in the meantime.
    if (!closeRequested_) {
        closeRequested_ = 1;
        reader_->Close(KelFs::ErrorContainer);
    }
    return 0;
}

void KelFsStreamer::SetBandWidth(float bitsPerSecond) { buffer_->SetBandWidth(bitsPerSecond); }

float KelFsStreamer::GetRemainTime() { return buffer_->GetRemainTime(); }

void KelFsStreamer::TransferToSj()
{
    if (sj_ == nullptr || status_ != STATUS_RUNNING)
        return;
    // Space the consumer gave back returns whole blocks to the pool.
    for (;;) {
        SJ_CHUNK chunk;
        kelSj_GetInputChunk(sj_, &chunk);
        if (chunk.data == nullptr || chunk.len <= 0)
            break;
        KelFsStmBufBlockTag* first = buffer_->PeekTransBlock();
        if (first == nullptr) {
            kelErr_Notify(0, "E2007100901:Internal error in KelFsStreamer::TransferToSj().");
            kelSj_UngetChunk(sj_, SJ_LIN_FREE, &chunk);
            return;
        }
        // The consumer returned part of the block. With 2048 bytes lent and 512 returned, 1536
        // stay outstanding, and the block is released when those come back too.
        if (chunk.len < first->validSize) {
            first->validSize -= chunk.len;
            continue;
        }
        SJ_CHUNK used, rest;
        // The returned space may span several lent blocks. The first block's share is split off
        // and the rest goes back to the joint, where the next turn of the loop finds it.
        kelSj_SplitChunk(&chunk, (uint32_t)first->validSize, &used, &rest);
        if (rest.len > 0)
            kelSj_UngetChunk(sj_, SJ_LIN_FREE, &rest);
        buffer_->PutFreeBlock(buffer_->GetTransBlock());
    }
    // Enough is lent when at least two blocks hold a fifteenth of a second or more. The factor
    // 0.125 turns bits into bytes: 1,200,000 bits per second are 150,000 bytes, so the limit is
    // 10,000 bytes.
    if (buffer_->GetTransChainCount() > 1 &&
        (double)buffer_->GetNumTrans() >= (double)buffer_->GetBandWidth() * 0.125 / 15.0)
        return;
    KelFsStmBufBlockTag* block = buffer_->GetDataBlock();
    if (block == nullptr)
        return;
    // The joint receives the block's own memory, not a copy. The block therefore stays in the lent
    // chain until the consumer has returned its whole length.
    SJ_CHUNK chunk = {block->data, block->validSize};
    kelSj_PutInputChunk(sj_, &chunk, (uint32_t)block->validSize);
    buffer_->PutTransBlock(block);
}

void KelFsStreamer::_openNext()
{
    if (queue_.count == 0)
        return;
    const FileEntry& next = queue_.entries[queue_.readIndex];
    if (!_readerIdle())
        return;
    // The copy outlives the queue slot, which SetNextFile may overwrite once a non-repeating entry
    // has been removed below.
    current_ = next;
    // Blocks of an earlier file are still waiting to be handed out. The entry stays queued and the
    // next server pass tries again.
    if (!buffer_->SetFileInfo(current_.path, current_.offset, current_.size))
        return;
    _destroyReader();
    if (current_.manager == nullptr) {
        kelErr_Notify(0, "E2007072401:Internal Error : KelFsManager is NULL");
        status_ = STATUS_ERROR;
        return;
    }
    KelError e;
    reader_ = current_.manager->CreateReader(e);
    if (reader_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2008020100F", KEL_ERR_NO_MEMORY);
        status_ = STATUS_ERROR;
        return;
    }
    reader_->SetPriority(READ_PRIORITY, e);
    reader_->Open(current_.path, e);
    buffer_->SetLockFlag(0);
    readingStatus_ = READING_OPENING;
    if (!next.repeat) {
        queue_.readIndex = (queue_.readIndex + 1) % QUEUE_SIZE;
        queue_.count--;
    }
}

void KelFsStreamer::_issueReads()
{
    // While more than two seconds remain, the file stays open, because another stream may still
    // take the newest block and that data would have to be read again. The lock ends such taking,
    // so the reader can be closed.
    if (buffer_->IsBufferedAll() && buffer_->GetRemainTime() <= 2.0f) {
        buffer_->SetLockFlag(1);
        reader_->Close(KelFs::ErrorContainer);
        readingStatus_ = READING_BUFFERED_ALL;
        return;
    }
    if (g_read_flag)
        return;
    const int limit = g_kelfs_buf_manager->GetNumBlocks();
    long long start = 0;
    numRequests_ = 0;
    // Each block joins the request chain inside the loop, so GetBufferTimeAll grows with it and
    // the loop stops once the safety threshold is passed.
    while (numRequests_ < limit && buffer_->GetBufferTimeAll() <= buffer_->GetSafetyThresholdTime()) {
        KelFsStmBufBlockTag* block = buffer_->GetFreeBlock();
        if (block == nullptr)
            break;
        // One seek serves the whole scatter read, so the blocks gathered here have to follow one
        // another in the file.
        if (numRequests_ == 0)
            start = block->position;
        requests_[numRequests_].address = block->data;
        // Rounded up to a multiple of 32 bytes: 1000 becomes 1024, while 2048 stays. The block's
        // validSize keeps the true length.
        requests_[numRequests_].size = ((long long)block->validSize + 31) / 32 * 32;
        numRequests_++;
        buffer_->PutReqReadBlock(block);
    }
    if (numRequests_ == 0)
        return;
    g_read_flag = 1;
    KelError e;
    reader_->Seek(start, KelFs::SEEK_ORIGIN_BEGIN, e);
    reader_->ReadScatter(requests_, numRequests_, e);
    readingStatus_ = READING_READ;
}

void KelFsStreamer::Execute()
{
    if (status_ != STATUS_RUNNING)
        return;
    if (_readerFailed()) {
        // A failed read no longer holds the one read slot.
        if (readingStatus_ == READING_READ)
            g_read_flag = 0;
        status_ = STATUS_ERROR;
        return;
    }
    // The end needs all four conditions: last file fully buffered, no further supply promised,
    // nothing queued and the buffer drained. A repeating entry stays in the queue and so prevents
    // it.
    if (readingStatus_ == READING_BUFFERED_ALL && supplyTerminated_ && queue_.count == 0 && buffer_->IsEndOfStream()) {
        status_ = STATUS_END;
        return;
    }
    if (!closeRequested_) {
        KelError e;
        switch (readingStatus_) {
        case READING_IDLE:
        case READING_BUFFERED_ALL:
            _openNext();
            break;
        case READING_OPENING:
            if (reader_->GetOpenStatus(e) == KelFs::STATUS_COMPLETE)
                readingStatus_ = READING_OPEN;
            break;
        case READING_OPEN:
            _issueReads();
            break;
        default:
            break;
        }
    }
    // Kept outside the switch so that a finished read is collected, and the shared slot released,
    // even after a close was requested.
    if (readingStatus_ == READING_READ && status_ == STATUS_RUNNING) {
        KelError e;
        if (reader_->GetReadStatus(e) == KelFs::STATUS_COMPLETE) {
            buffer_->PutDataBlockAll();
            numRequests_ = 0;
            readingStatus_ = READING_OPEN;
            g_read_flag = 0;
        }
    }
}
