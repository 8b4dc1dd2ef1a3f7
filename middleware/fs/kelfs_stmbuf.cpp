/*
 * Splits one heap area into equal blocks and lends them to the streaming buffers that share the
 * pool. A buffer takes a block stamped with the next file position, holds it as a request while it
 * is read, then as data, then for transfer, until it goes back to the pool. That position is
 * summed from the chains, so blocks must move through them in file order. Bandwidth turns the
 * bytes held into seconds, which decide which streamers run and which buffer gives up a block when
 * none is free.
 */
#include "middleware/fs/kelfs_stmbuf.h"

#include <cstring>

#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_streamer.h"

KelFsStmBufManager* KelFsStmBufManager::Create(_kelheap_struct* heap, int totalSize, int blockSize)
{
    KelFsStmBufManager* self = new (heap, KEL_HEAP_TYPE_FIX, "KelFsStmBufManager", 4) KelFsStmBufManager();
    if (self == nullptr) {
        kelErr_NotifyGeneric(0, "E2007020605", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    self->heap_ = heap;
    self->blockSize_ = blockSize;
    const int perBlock = (int)sizeof(KelFsStmBufBlockTag) + KELFS_STM_GUARD_SIZE;
    // Each block is charged for its tag and guard too, so the count is lower than totalSize /
    // blockSize. A total too small for one block gives 0, which leaves the tag area null and ends
    // in the error below.
    self->numBlocks_ = blockSize > 0 && totalSize > 0 ? totalSize / (blockSize + perBlock) : 0;
    const int n = self->numBlocks_;
    const long long area = (long long)n * (KELFS_STM_GUARD_SIZE + blockSize);
    if (n > 0)
        self->tagArea_ = static_cast<KelFsStmBufBlockTag*>(
            kelHeap_AllocFix(heap, n * (int32_t)sizeof(KelFsStmBufBlockTag), "tag_area", 4));
    if (self->tagArea_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2008020101F", KEL_ERR_NO_MEMORY);
        self->Destroy();
        return nullptr;
    }
    // The product is formed in 64 bits because the allocator takes a 32-bit size; a larger area is
    // not requested and is reported as out of memory.
    if (area <= INT32_MAX)
        self->bufferArea_ = static_cast<char*>(kelHeap_AllocFix(heap, (int32_t)area, "buffer_area", 32));
    if (self->bufferArea_ == nullptr) {
        kelErr_NotifyGeneric(0, "E2008020102F", KEL_ERR_NO_MEMORY);
        self->Destroy();
        return nullptr;
    }
    // Links the tags in address order. Each slot is a guard followed by the data, so the guard of
    // one block sits right behind the data of the block before it and shows a write past that
    // block's end.
    KelFsStmBufBlockTag** link = &self->freeList_;
    for (int i = 0; i < n; i++) {
        char* slot = self->bufferArea_ + (long long)i * (KELFS_STM_GUARD_SIZE + blockSize);
        memset(slot, KELFS_STM_GUARD_BYTE, KELFS_STM_GUARD_SIZE);
        memset(slot + KELFS_STM_GUARD_SIZE, 0, blockSize);
        KelFsStmBufBlockTag* tag = &self->tagArea_[i];
        tag->next = nullptr;
        tag->position = -1;
        tag->capacity = blockSize;
        tag->validSize = 0;
        tag->data = slot + KELFS_STM_GUARD_SIZE;
        *link = tag;
        link = &tag->next;
    }
    return self;
}

// Also serves a half-built pool from Create, hence the null tests. Buffers are not destroyed here:
// destroy them first, since they hand blocks back to this pool and unlink from it.
void KelFsStmBufManager::Destroy()
{
    if (bufferArea_ != nullptr)
        kelHeap_Free(heap_, bufferArea_);
    if (tagArea_ != nullptr)
        kelHeap_Free(heap_, tagArea_);
    delete this;
}

_kelheap_struct* KelFsStmBufManager::GetHeap() const { return heap_; }

int KelFsStmBufManager::GetNumFreeBlocks() const
{
    int n = 0;
    // The bound ends the walk if the list has become circular; the result is then numBlocks_ + 1.
    for (KelFsStmBufBlockTag* b = freeList_; b != nullptr && n <= numBlocks_; b = b->next)
        n++;
    return n;
}

KelFsStmBufBlockTag* KelFsStmBufManager::GetFreeBlock(KelFsStmBuffer* requester)
{
    if (freeList_ != nullptr) {
        KelFsStmBufBlockTag* b = freeList_;
        freeList_ = b->next;
        b->next = nullptr;
        return b;
    }
    // With no free block, the last data block of the buffer with the longest remaining time is
    // taken. Buffers without bandwidth report 2147483648 seconds, so they give way before realtime
    // ones. The result is still null if that buffer is the requester, is locked or has fewer than
    // two data blocks.
    KelFsStmBuffer* richest = nullptr;
    float most = 0.0f;
    for (KelFsStmBuffer* s = buffers_; s != nullptr; s = s->GetNext()) {
        float t = s->GetRemainTime();
        if (t > most) {
            most = t;
            richest = s;
        }
    }
    if (richest == nullptr || richest == requester)
        return nullptr;
    return richest->GetLastDataBlock();
}

void KelFsStmBufManager::PutFreeBlock(KelFsStmBufBlockTag* block)
{
    if (block == nullptr)
        return;
    // A block must be unlinked from its chain before it comes back. This test and the guard test
    // only report; the block joins the free list either way.
    if (block->next != nullptr)
        kelErr_NotifyGeneric(0, "E2007020606", KEL_ERR_FAILURE);
    const unsigned char* guard = (const unsigned char*)block->data - KELFS_STM_GUARD_SIZE;
    if (guard[0] != KELFS_STM_GUARD_BYTE || guard[1] != KELFS_STM_GUARD_BYTE || guard[2] != KELFS_STM_GUARD_BYTE ||
        guard[3] != KELFS_STM_GUARD_BYTE)
        kelErr_NotifyGeneric(0, "E2007020607", KEL_ERR_FAILURE);
    block->position = -1;
    block->next = freeList_;
    freeList_ = block;
}

void KelFsStmBufManager::AddBuffer(KelFsStmBuffer* buffer)
{
    buffer->SetNext(buffers_);
    buffers_ = buffer;
    UpdateSafetyThresholdTimes();
}

// Returns 1 once unlinked, 0 with an error if the buffer is not in the list. The remaining
// realtime buffers then divide the blocks anew.
int KelFsStmBufManager::DeleteBuffer(KelFsStmBuffer* buffer)
{
    KelFsStmBuffer* before = nullptr;
    for (KelFsStmBuffer* s = buffers_; s != nullptr; before = s, s = s->GetNext()) {
        if (s == buffer) {
            if (before != nullptr)
                before->SetNext(s->GetNext());
            else
                buffers_ = s->GetNext();
            s->SetNext(nullptr);
            UpdateSafetyThresholdTimes();
            return 1;
        }
    }
    kelErr_NotifyGeneric(0, "E2007020608", KEL_ERR_FAILURE);
    return 0;
}

int KelFsStmBufManager::GetNumBuffers() const
{
    int n = 0;
    for (KelFsStmBuffer* s = buffers_; s != nullptr; s = s->GetNext())
        n++;
    return n;
}

int KelFsStmBufManager::GetNumRtBuffers() const
{
    int n = 0;
    for (KelFsStmBuffer* s = buffers_; s != nullptr; s = s->GetNext())
        n += s->IsRealtime();
    return n;
}

// Divides the blocks among the realtime buffers in proportion to bandwidth and derives from each
// share the time above which a buffer may stop reading. The shares are only a calculation; no
// block is reserved.
void KelFsStmBufManager::UpdateSafetyThresholdTimes()
{
    KelFsStmBuffer* rt[KELFS_STM_MAX_RT_BUFFERS];
    int share[KELFS_STM_MAX_RT_BUFFERS];
    int k = 0;
    double total = 0.0;
    for (KelFsStmBuffer* s = buffers_; s != nullptr && k < KELFS_STM_MAX_RT_BUFFERS; s = s->GetNext()) {
        if (s->IsRealtime()) {
            rt[k++] = s;
            total += s->GetBandWidth();
        }
    }
    if (k == 0 || total <= 0.0)
        return;
    int given = 0;
    for (int i = 0; i < k; i++) {
        // Rounds down, so blocks can be left over. With 10 blocks and bandwidths of 3 to 1, the
        // shares 7.5 and 2.5 become 7 and 2.
        share[i] = (int)((double)rt[i]->GetBandWidth() * numBlocks_ / total);
        given += share[i];
    }
    // Each leftover block goes to the buffer whose share lasts the shortest time. In the 7 and 2
    // case the second buffer is shorter (2 / 1 against 7 / 3) and ends with 3.
    for (; given < numBlocks_; given++) {
        int best = 0;
        double bestTime = 0.0;
        for (int i = 0; i < k; i++) {
            double t = (double)blockSize_ * share[i] / (rt[i]->GetBandWidth() / 8.0);
            if (i == 0 || t < bestTime) {
                best = i;
                bestTime = t;
            }
        }
        share[best]++;
    }
    for (int i = 0; i < k; i++) {
        if (share[i] < 1) {
            kelErr_Notify(1, "W2007020613:Buffer underrun. (Increase streaming buffer size.)");
        } else if (share[i] == 1) {
            rt[i]->SetSafetyThresholdTime(0.0f);
        } else {
            // Two blocks less than the share, plus half a block. A share of 4 blocks of 65536
            // bytes gives 163840 bytes, which is 1 second at 1310720 bits per second.
            double bytes = (double)(share[i] - 2) * blockSize_ + blockSize_ / 2;
            rt[i]->SetSafetyThresholdTime((float)(bytes / (rt[i]->GetBandWidth() / 8.0)));
        }
    }
}

KelFsStmBuffer* KelFsStmBufManager::SearchEmergencyRtBuffer()
{
    KelFsStmBuffer* least = nullptr;
    float time = 0.0f;
    for (KelFsStmBuffer* s = buffers_; s != nullptr; s = s->GetNext()) {
        if (!s->IsRealtime())
            continue;
        float t = s->GetRemainTime();
        if (least == nullptr || t < time) {
            least = s;
            time = t;
        }
    }
    // The limit grows with the number of realtime buffers, so the more there are, the earlier the
    // emptiest one counts as an emergency.
    if (least != nullptr && time <= emergencyThresholdTime_ * GetNumRtBuffers())
        return least;
    return nullptr;
}

void KelFsStmBufManager::Execute()
{
    const int r = GetNumRtBuffers();
    // Flags are settled for the whole list before any streamer runs. A buffer above its safety
    // threshold goes inactive unless a read is in progress.
    for (KelFsStmBuffer* s = buffers_; s != nullptr; s = s->GetNext()) {
        KelFsStreamer* streamer = s->GetStreamer();
        if (streamer == nullptr || !streamer->IsAvailable())
            continue;
        streamer->TransferToSj();
        float remain = s->GetRemainTime();
        if (s->GetActiveFlag() && streamer->GetReadingStatus() != KelFsStreamer::READING_READ &&
            remain > s->GetSafetyThresholdTime())
            s->SetActiveFlag(0);
        // Runs after the clearing test and overrides it: with 3 realtime buffers, one holding 2.5
        // seconds is active again even if its threshold is 1 second.
        if (remain < 1.0f * (float)r)
            s->SetActiveFlag(1);
    }
    // The link to the next buffer is read after the streamer has run, so a streamer must not
    // destroy its buffer from here.
    for (KelFsStmBuffer* s = buffers_; s != nullptr; s = s->GetNext()) {
        KelFsStreamer* streamer = s->GetStreamer();
        if (s->GetActiveFlag() && streamer != nullptr && streamer->IsAvailable())
            streamer->Execute();
    }
}

KelFsStmBuffer* KelFsStmBuffer::Create(KelFsStmBufManager* pool)
{
    KelFsStmBuffer* self = new (pool->GetHeap(), KEL_HEAP_TYPE_FIX, "KelFsStmBuffer", 4) KelFsStmBuffer();
    if (self == nullptr) {
        kelErr_NotifyGeneric(0, "E2007020602", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    self->heap_ = pool->GetHeap();
    self->pool_ = pool;
    pool->AddBuffer(self);
    return self;
}

// The blocks belong to the pool, so they are returned before the buffer is unlinked and deleted.
void KelFsStmBuffer::Destroy()
{
    FreeAllBlocks();
    pool_->DeleteBuffer(this);
    delete this;
}

long long KelFsStmBuffer::_bytes(const Chain& c)
{
    long long n = 0;
    for (KelFsStmBufBlockTag* b = c.head; b != nullptr; b = b->next)
        n += b->validSize;
    return n;
}

long long KelFsStmBuffer::GetNumData() const { return _bytes(data_); }

long long KelFsStmBuffer::GetNumKeepData() const { return _bytes(keep_); }

long long KelFsStmBuffer::GetNumReqRead() const { return _bytes(request_); }

long long KelFsStmBuffer::GetNumTrans() const { return _bytes(trans_); }

KelFsStmBufBlockTag* KelFsStmBuffer::PeekTransBlock() const { return trans_.head; }

int KelFsStmBuffer::IsRealtime() const { return bandWidth_ != 0.0f; }

int KelFsStmBuffer::_count(const Chain& c)
{
    int n = 0;
    for (KelFsStmBufBlockTag* b = c.head; b != nullptr; b = b->next)
        n++;
    return n;
}

void KelFsStmBuffer::_append(Chain& c, KelFsStmBufBlockTag* block)
{
    block->next = nullptr;
    if (c.tail != nullptr)
        c.tail->next = block;
    else
        c.head = block;
    c.tail = block;
}

KelFsStmBufBlockTag* KelFsStmBuffer::_takeFirst(Chain& c)
{
    KelFsStmBufBlockTag* b = c.head;
    if (b == nullptr)
        return nullptr;
    c.head = b->next;
    // Without this reset the next append would link to a block that has already left the chain.
    if (c.head == nullptr)
        c.tail = nullptr;
    b->next = nullptr;
    return b;
}

// Switches to a new file while the old file's data is still waiting: that data moves to the keep
// chain, and consumed_ restarts at the new offset. Returns 0 and changes nothing while an earlier
// file's data is still kept.
int KelFsStmBuffer::SetFileInfo(const char* path, long long offset, long long size)
{
    if (keep_.head != nullptr)
        return 0;
    fileStart_ = offset;
    path_ = path;
    fileSize_ = size;
    keep_ = data_;
    data_ = Chain();
    consumed_ = offset;
    return 1;
}

// Queue the returned block with PutReqReadBlock before asking for another; until then its bytes
// are not counted and the next block would get the same position.
KelFsStmBufBlockTag* KelFsStmBuffer::GetFreeBlock()
{
    KelFsStmBufBlockTag* b = pool_->GetFreeBlock(this);
    if (b == nullptr)
        return nullptr;
    // Blocks in transfer are already part of consumed_. For a file of 100000 bytes at start 0,
    // with 65536 consumed and 32768 in data, the position is 98304 and the last block gets a valid
    // size of 1696.
    long long position = consumed_ + GetNumData() + GetNumReqRead();
    long long left = fileSize_ - (position - fileStart_);
    if (left <= 0) {
        pool_->PutFreeBlock(b);
        return nullptr;
    }
    b->position = position;
    b->validSize = (int32_t)(left < b->capacity ? left : b->capacity);
    requestPending_ = 1;
    return b;
}

KelFsStmBufBlockTag* KelFsStmBuffer::GetDataBlock()
{
    // Kept blocks go out first and leave consumed_ alone, because it already counts the new file.
    if (keep_.head != nullptr)
        return _takeFirst(keep_);
    KelFsStmBufBlockTag* b = _takeFirst(data_);
    if (b != nullptr)
        consumed_ += b->validSize;
    return b;
}

// Gives up the newest data so that playback from the head is undisturbed. The data sum shrinks
// with it, so with no request queued the next GetFreeBlock asks for the same position again.
KelFsStmBufBlockTag* KelFsStmBuffer::GetLastDataBlock()
{
    if (lockFlag_ == 1 || data_.head == nullptr || data_.head == data_.tail)
        return nullptr;
    KelFsStmBufBlockTag* before = data_.head;
    while (before->next != data_.tail)
        before = before->next;
    KelFsStmBufBlockTag* last = data_.tail;
    before->next = nullptr;
    data_.tail = before;
    last->next = nullptr;
    return last;
}

void KelFsStmBuffer::PutDataBlock(KelFsStmBufBlockTag* block)
{
    if (block == nullptr) {
        kelErr_Notify(0, "E07010801:KelFsStmBuffer::PutDataBlock Internal Error");
        return;
    }
    _append(data_, block);
    requestPending_ = 0;
}

void KelFsStmBuffer::PutReqReadBlock(KelFsStmBufBlockTag* block)
{
    if (block == nullptr) {
        kelErr_Notify(0, "E07010801:KelFsStmBuffer::PutReqReadBlock Internal Error");
        return;
    }
    _append(request_, block);
}

void KelFsStmBuffer::PutTransBlock(KelFsStmBufBlockTag* block)
{
    if (block == nullptr) {
        kelErr_Notify(0, "E07100900:KelFsStmBuffer::PutTransBlock Internal Error");
        return;
    }
    _append(trans_, block);
}

void KelFsStmBuffer::PutDataBlockAll()
{
    while (KelFsStmBufBlockTag* b = _takeFirst(request_))
        _append(data_, b);
    requestPending_ = 0;
}

KelFsStmBufBlockTag* KelFsStmBuffer::GetTransBlock() { return _takeFirst(trans_); }

void KelFsStmBuffer::PutFreeBlock(KelFsStmBufBlockTag* block)
{
    if (block == nullptr)
        return;
    block->position = -1;
    pool_->PutFreeBlock(block);
}

void KelFsStmBuffer::FreeAllBlocks()
{
    // Moves the requested blocks into data first, so the three chains below cover all four.
    PutDataBlockAll();
    for (Chain* c : {&keep_, &data_, &trans_})
        while (KelFsStmBufBlockTag* b = _takeFirst(*c))
            PutFreeBlock(b);
}

float KelFsStmBuffer::_timeOf(long long bytes) const
{
    // Tested before the byte count, so a buffer without bandwidth reports this huge time even when
    // empty. Otherwise 176400 bytes at 1411200 bits per second give 1 second.
    if (bandWidth_ == 0.0f)
        return 2147483648.0f;
    if (bytes == 0)
        return 0.0f;
    return (float)((double)bytes * 8.0 / bandWidth_);
}

float KelFsStmBuffer::GetRemainTime()
{
    // Requested blocks are left out because their bytes have not been read yet; GetBufferTimeAll
    // includes them.
    remainTime_ = _timeOf(GetNumData() + GetNumKeepData() + GetNumTrans());
    return remainTime_;
}

float KelFsStmBuffer::GetBufferTimeAll() const
{
    return _timeOf(GetNumData() + GetNumKeepData() + GetNumReqRead() + GetNumTrans());
}

int KelFsStmBuffer::IsBufferedAll() const { return consumed_ + GetNumData() - fileStart_ >= fileSize_; }

// consumed_ grows when a block leaves the data chain, so bytes still in transfer are subtracted:
// with all 100000 bytes consumed and 1696 in transfer, the stream has not ended.
int KelFsStmBuffer::IsEndOfStream() const { return consumed_ - fileStart_ - GetNumTrans() >= fileSize_; }

void KelFsStmBuffer::SetBandWidth(float bitsPerSecond)
{
    bandWidth_ = bitsPerSecond;
    // Shares depend on the sum of all bandwidths, so one change shifts the thresholds of the other
    // realtime buffers too.
    pool_->UpdateSafetyThresholdTimes();
}
