#include "middleware/audio/kelsr_voice.h"

#include <cstring>

#include "middleware/base/kel_error.h"

// Reads a big-endian value whatever the byte order of the machine: bytes 00 00 01 02 give 258. The
// casts come before the shifts so that a high first byte does not shift into the sign of an int.
static uint32_t _be32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static void _putBe32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Only data that starts like a @UTF table is handed to the retriever, so that
// KDX data does not raise its refusal message.
static bool _looksLikeUtf(const uint8_t* data, uint32_t size)
{
    // The size test comes first, so memcmp does not read past a short block.
    return data != nullptr && size >= KEL_UTF_IFF_HEADER_SIZE + KEL_UTF_TABLE_HEADER_SIZE &&
           memcmp(data, "@UTF", 4) == 0;
}

void KelAcStreamController::Destroy() { delete this; }

int32_t KelAcStreamController::TryDestroy()
{
    delete this;
    return 1;
}

// Rewinds to the first region but keeps the region table and loop settings, so a replay need not
// parse the data again.
void KelAcStreamController::Reset()
{
    end_ = 0;
    nextRegion_ = 0;
    run_ = 1;
    state_ = STATE_RUNNING;
}

// Fills the region list from a table with one region per row: column 0 gives the data and column 1
// is 1 on the row that loops. Rows beyond MAX_REGIONS are dropped. With rawCells the offsets are
// computed from the cell itself; otherwise they are the distance of the cell's data from base.
void KelAcStreamController::_regionsFromTable(const _kel_utf_rtv_obj* t, const uint8_t* base,
                                              uint32_t dataPoolOffset, int32_t rawCells, int32_t forceAutoLoop)
{
    uint32_t rows = (uint32_t)kelUtfRtv_GetNumRecord(t);
    numRegions_ = rows < (uint32_t)MAX_REGIONS ? rows : (uint32_t)MAX_REGIONS;
    loop_ = 0;
    loopRegion_ = 0;
    for (uint32_t i = 0; i < numRegions_; i++) {
        Region& r = regions_[i];
        if (rawCells) {
            // The high half of the raw cell is the offset inside the data pool and the low half is
            // the size. A cell of 0x0000004000000800 with a pool offset of 0x100 gives size 0x800
            // at 0x140 past the IFF header.
            uint64_t cell = kelUtfRtv_GetDataUint64(t, (int32_t)i, 0);
            r.offset = KEL_UTF_IFF_HEADER_SIZE + dataPoolOffset + (uint32_t)(cell >> 32);
            r.size = (uint32_t)cell;
        } else {
            KelUtfCval v = {};
            bool ok = kelUtfRtv_GetCellVal(t, (int32_t)i, 0, &v) && v.type == KEL_UTF_TYPE_VLDATA &&
                      v.val.data != nullptr;
            // A cell without usable data becomes an empty region instead of being left out, so
            // region numbers still match row numbers.
            r.offset = ok ? (uint32_t)(v.val.data - base) : 0;
            r.size = ok ? v.val2 : 0;
        }
        // The first flagged row wins; later flags are ignored.
        if (kelUtfRtv_GetDataUint8(t, (int32_t)i, 1) == 1 && !loop_) {
            loop_ = 1;
            loopRegion_ = (uint16_t)i;
        }
    }
    // Auto loop cuts the list down to the first region and repeats it. A loop marked in the table
    // takes precedence unless forceAutoLoop is set, as the file controller does.
    if (numRegions_ > 0 && autoLoop_ == 1 && (forceAutoLoop || !loop_)) {
        numRegions_ = 1;
        loop_ = 1;
        loopRegion_ = 0;
    }
}

bool KelAcStreamController::_takeNextRegion(Region* region)
{
    if (nextRegion_ >= numRegions_)
        return false;
    *region = regions_[nextRegion_];
    // The loop region is not stepped past, so it is handed out again and again and the end is not
    // reached. Three regions looping on 1 give 0, 1, 1, 1 and so on; without a loop they give 0,
    // 1, 2, and taking 2 sets end_.
    if (!(loop_ && nextRegion_ == loopRegion_))
        nextRegion_++;
    if (nextRegion_ == numRegions_)
        end_ = 1;
    return true;
}

KelAcStreamControllerMemory* KelAcStreamControllerMemory::Create(_kelheap_struct* heap, const void* data,
                                                                 uint32_t size)
{
    KelAcStreamControllerMemory* c =
        new (heap, KEL_HEAP_TYPE_TEMPORARY, "AcStmConMem", 4) KelAcStreamControllerMemory();
    if (c == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06082915", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    c->heap_ = heap;
    c->data_ = (const uint8_t*)data;
    c->size_ = size;
    return c;
}

// Finds the regions by trying a @UTF table first and a KDX header second. If neither can be read,
// prepared_ is left unchanged and the next Execute tries again.
void KelAcStreamControllerMemory::_prepare()
{
    if (_looksLikeUtf(data_, size_)) {
        _kel_utf_rtv_obj* t =
            kelUtfRtv_CreateWithHeapType(heap_, (KelHeapType)KEL_HEAP_TYPE_TEMPORARY, data_, size_);
        if (t != nullptr) {
            _regionsFromTable(t, data_, 0, 0, 0);
            kelUtfRtv_Destroy(t);
            prepared_ = 2;
            return;
        }
    }
    // The upper bound keeps the size positive when it is cast to the decoder's signed length.
    if (data_ != nullptr && size_ > 0 && size_ <= 0x7FFFFFFF &&
        kelKdxDec_DecodeHeader(data_, (int32_t)size_, &info_) > 0) {
        uint32_t start = (uint32_t)info_.loopStartByte;
        uint32_t end = (uint32_t)info_.loopEndByte;
        // Loop points outside the data, or out of order, play the data once.
        if (info_.numLoops != 0 && info_.loopStartByte > 0 && start < end && end <= size_) {
            // The data is split into intro, loop and tail. With 1000 bytes and loop points 200 and
            // 800 the regions are 200, 600 and 200 bytes long; the middle one repeats, so the tail
            // is not supplied.
            numRegions_ = 3;
            regions_[0] = {0, start};
            regions_[1] = {start, end - start};
            regions_[2] = {end, size_ - end};
            loop_ = 1;
            loopRegion_ = 1;
        } else {
            numRegions_ = 1;
            regions_[0] = {0, size_};
            loop_ = 0;
        }
        prepared_ = 2;
    }
}

void KelAcStreamControllerMemory::Execute()
{
    if (sj_ == nullptr)
        return;
    if (!run_) {
        state_ = STATE_IDLE;
        return;
    }
    if (state_ != STATE_RUNNING)
        return;
    if (prepared_ != 2)
        _prepare();
    if (prepared_ == 2) {
        for (;;) {
            SJ_CHUNK ck;
            kelSj_GetChunk(sj_, 0, 0xFFFFFFFFu, &ck);
            if (ck.len <= 0)
                break;
        }
        // Refills only while the joint has at least five chain elements free. Up to two regions go
        // in per call, so a loop region that is next in turn is queued twice.
        if (kelSjUni_GetNumChainPool(sj_) >= 5) {
            for (int pass = 0; pass < 2; pass++) {
                Region r;
                if (!_takeNextRegion(&r))
                    break;
                // The chunk points straight into data_, so that memory must stay valid and
                // unchanged while the voice plays.
                SJ_CHUNK ck = {(char*)(data_ + r.offset), (int32_t)r.size};
                if (r.size > 0)
                    kelSj_PutChunk(sj_, 1, &ck);
            }
        }
    }
    if (end_ && kelSj_GetTotalSize(sj_, 1) == 0)
        state_ = STATE_ENDED;
}

// Builds the path and at once starts reading the first TABLE_READ_SIZE bytes of the file, which
// Execute later searches for the region table. Failures after allocation go through Destroy, which
// copes with a null streamer.
KelAcStreamControllerFile* KelAcStreamControllerFile::Create(_kelheap_struct* heap, KelFsManager* manager,
                                                             const char* directory, const char* fileName,
                                                             float bitRate)
{
    KelAcStreamControllerFile* c =
        new (heap, KEL_HEAP_TYPE_TEMPORARY, "AcStmConFile", 4) KelAcStreamControllerFile();
    if (c == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06082916", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    c->heap_ = heap;
    c->manager_ = manager;
    c->streamer_ = KelFsStreamer::Create(heap);
    if (c->streamer_ == nullptr) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06082916:Failed to create KelFsStreamer.");
        c->Destroy();
        return nullptr;
    }
    size_t dirLen = directory != nullptr ? strlen(directory) : 0;
    size_t nameLen = fileName != nullptr ? strlen(fileName) : 0;
    // One byte is kept for the terminator. The two parts are joined with no separator added, so
    // the directory has to bring its own.
    if (dirLen + nameLen > PATH_SIZE - 1) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E07020601:Specified (path + filename) is too long.");
        c->Destroy();
        return nullptr;
    }
    if (dirLen > 0)
        memcpy(c->path_, directory, dirLen);
    if (nameLen > 0)
        memcpy(c->path_ + dirLen, fileName, nameLen);
    c->path_[dirLen + nameLen] = '\0';
    c->streamer_->SetNextFile(manager, c->path_, 0, TABLE_READ_SIZE, 0);
    c->streamer_->Start();
    c->SetBandWidth(bitRate);
    return c;
}

void KelAcStreamControllerFile::Destroy()
{
    if (streamer_ != nullptr)
        streamer_->Destroy();
    streamer_ = nullptr;
    delete this;
}

// The controller deletes itself only once the streamer has gone. On 0 it is still alive and the
// call has to be repeated; after a nonzero result the pointer is dead.
int32_t KelAcStreamControllerFile::TryDestroy()
{
    int32_t done = streamer_ != nullptr ? streamer_->TryDestroy() : 1;
    if (done) {
        streamer_ = nullptr;
        delete this;
    }
    return done;
}

void KelAcStreamControllerFile::Reset()
{
    KelAcStreamController::Reset();
    supplyTerminated_ = 0;
    // Keeps the region table but makes the next Execute stop the streamer, empty the joint and
    // start again from the first region.
    if (prepared_ == 2)
        prepared_ = 1;
}

void KelAcStreamControllerFile::SetOutputSj(KelSjObj* sj)
{
    sj_ = sj;
    streamer_->SetOutputSj(sj);
}

void KelAcStreamControllerFile::SetBandWidth(float bitsPerSecond) { streamer_->SetBandWidth(bitsPerSecond); }

float KelAcStreamControllerFile::GetBufferedTime() { return streamer_->GetRemainTime(); }

// The region table from the first bytes of the file. The table usually runs
// past them (its data pool holds the regions), so the retriever reads a copy
// whose size fields end at the bytes present, and the regions are taken from
// the raw data cells: offsets counted from the start of the file.
void KelAcStreamControllerFile::_readRegionTable()
{
    SJ_CHUNK ck;
    kelSj_GetChunk(sj_, 1, 0xFFFFFFFFu, &ck);
    if (ck.len <= 0)
        return;
    // Limits the copy to the size of the local buffer, however much data the chunk holds.
    uint32_t n = (uint32_t)ck.len < (uint32_t)TABLE_READ_SIZE ? (uint32_t)ck.len : (uint32_t)TABLE_READ_SIZE;
    if (!_looksLikeUtf((const uint8_t*)ck.data, n)) {
        // Puts the bytes back so that the next Execute can look at them again.
        kelSj_UngetChunk(sj_, 1, &ck);
        return;
    }
    uint8_t copy[TABLE_READ_SIZE];
    memcpy(copy, ck.data, n);
    const uint32_t present = n - KEL_UTF_IFF_HEADER_SIZE;
    uint8_t* h = copy + KEL_UTF_IFF_HEADER_SIZE;
    const uint32_t dataPool = _be32(h + 8);
    // With 2000 bytes present and a stated size of 500000, the stated size becomes 2000, and a
    // pool offset beyond 2000 is cut likewise. Only the copy is changed, and dataPool was read
    // beforehand, so the regions still use the true offset.
    if (_be32(copy + 4) > present) {
        _putBe32(copy + 4, present);
        if (_be32(h + 4) > present)
            _putBe32(h + 4, present);
        if (dataPool > present)
            _putBe32(h + 8, present);
    }
    _kel_utf_rtv_obj* t = kelUtfRtv_CreateWithHeapType(heap_, (KelHeapType)KEL_HEAP_TYPE_TEMPORARY, copy, n);
    if (t == nullptr) {
        kelSj_UngetChunk(sj_, 1, &ck);
        return;
    }
    // No base is needed because raw cells are used; following data pointers would fail for regions
    // that lie beyond the copied bytes.
    _regionsFromTable(t, nullptr, dataPool, 1, 1);
    kelUtfRtv_Destroy(t);
    kelSj_PutChunk(sj_, 0, &ck);
    for (;;) {
        kelSj_GetChunk(sj_, 1, 0xFFFFFFFFu, &ck);
        if (ck.len <= 0)
            break;
        kelSj_PutChunk(sj_, 0, &ck);
    }
    prepared_ = 1;
}

// Moves through three stages held in prepared_: 0 waits for the region table, 1 waits for the
// streamer to stop so that it can be restarted, and 2 queues the regions one after another.
void KelAcStreamControllerFile::Execute()
{
    if (sj_ == nullptr)
        return;
    // Stopping can take several calls. The state becomes idle only when TryStop returns 1, so the
    // caller has to keep calling Execute after clearing the run flag.
    if (!run_ && streamer_->TryStop() == 1)
        state_ = STATE_IDLE;
    if (state_ != STATE_RUNNING)
        return;
    if (streamer_->GetStatus() == KelFsStreamer::STATUS_ERROR)
        state_ = STATE_ERROR;
    if (prepared_ == 0) {
        _readRegionTable();
        if (prepared_ == 0)
            return;
    }
    if (prepared_ == 1) {
        // The streamer writes into the joint, so it must have stopped before the joint is reset.
        // Until then each call returns here.
        if (streamer_->TryStop() != 1)
            return;
        kelSj_Reset(sj_);
        streamer_->Start();
        nextFile_ = 1;
        prepared_ = 2;
    }
    if (nextFile_ == 1 && nextRegion_ < numRegions_) {
        const Region& next = regions_[nextRegion_];
        // The region is taken only after the streamer has accepted it. If it is refused,
        // nextRegion_ has not moved and the same region is offered on the next call.
        if (streamer_->SetNextFile(manager_, path_, next.offset, next.size, 0) == 1) {
            Region taken;
            _takeNextRegion(&taken);
            nextFile_ = 2;
        }
    }
    // A loop region keeps nextRegion_ below numRegions_, so its supply goes on. Otherwise the
    // streamer is told once that nothing more follows; Reset allows this again for a replay.
    if (nextRegion_ < numRegions_) {
        nextFile_ = 1;
    } else {
        end_ = 1;
        if (!supplyTerminated_) {
            streamer_->TerminateSupply();
            supplyTerminated_ = 1;
        }
    }
    if (end_ && streamer_->GetStatus() == KelFsStreamer::STATUS_END)
        state_ = STATE_ENDED;
}

KelSrVoice::~KelSrVoice() {}

void KelSrVoice::Destroy()
{
    Finalize();
    delete this;
}

// Takes the joint first and the register voice second. On failure Finalize gives back what was
// obtained and clears the pointers, so the Destroy that follows in the Create methods can run it
// again without harm.
int32_t KelSrVoice::Initialize(const ConfigParameter& config, uint32_t streamFlag)
{
    master_ = config.master;
    synthName_ = config.synthName;
    channels_ = config.channels;
    samplingRate_ = config.samplingRate;
    format_ = config.format;
    if (master_ == nullptr || master_->GetVoiceRegManager() == nullptr || !CreateSj()) {
        Finalize();
        return 0;
    }
    reg_ = GetVoiceReg(config.priority, config.channels, config.format);
    if (reg_ == nullptr) {
        Finalize();
        return 0;
    }
    reg_->SetCreateParams(config.channels, config.samplingRate);
    reg_->SetVoice(this);
    reg_->SetFormat(config.format);
    reg_->SetSynthName(config.synthName);
    reg_->SetSyncId(config.syncId);
    reg_->SetStreamFlag(streamFlag);
    return 1;
}

int32_t KelSrVoice::CreateSj()
{
    KelSjConfig c = {0, KEL_HEAP_TYPE_TEMPORARY};
    sj_ = kelSj_CreateUniversalWithConfig(_heap(), 1, 6, &c);
    return sj_ != nullptr;
}

KelSrVoiceRegMaster* KelSrVoice::GetVoiceReg(int32_t priority, uint32_t channels, uint32_t format)
{
    KelSrVoiceRegManagerMaster* m = master_->GetVoiceRegManager();
    // A free register voice is preferred; only when there is none is one looked for by priority.
    // The result can still be null, which makes Initialize fail.
    KelSrVoiceRegMaster* r = m->GetFreeVoiceReg(channels, format);
    if (r == nullptr)
        r = m->FindLowPriorityReg(priority, channels, format, synthName_);
    return r;
}

void KelSrVoice::Finalize()
{
    // The controller and the register voice both use the joint, so it is destroyed last.
    if (controller_ != nullptr)
        DestroyStreamController();
    FreeVoiceReg();
    DestroySj();
}

void KelSrVoice::FreeVoiceReg()
{
    if (reg_ != nullptr && master_ != nullptr && master_->GetVoiceRegManager() != nullptr)
        master_->GetVoiceRegManager()->ReleaseVoiceReg(reg_);
    reg_ = nullptr;
}

void KelSrVoice::DestroySj()
{
    if (sj_ != nullptr)
        kelSj_Destroy(sj_);
    sj_ = nullptr;
}

void KelSrVoice::DestroyStreamController()
{
    if (controller_ != nullptr)
        controller_->Destroy();
    controller_ = nullptr;
}

int32_t KelSrVoice::TryDestroyStreamController()
{
    if (controller_ == nullptr)
        return 1;
    int32_t done = controller_->TryDestroy();
    if (done)
        controller_ = nullptr;
    return done;
}

int32_t KelSrVoice::SetupOutsideOfCriticalSection()
{
    // Formats from 3 up have no stream controller, which counts as success; Execute likewise
    // drives a controller only for formats up to 2.
    if (format_ >= 3)
        return 1;
    controller_ = CreateStreamController();
    if (controller_ == nullptr)
        return 0;
    controller_->SetOutputSj(sj_);
    if (reg_ != nullptr)
        reg_->SetStreamJoint(sj_);
    return 1;
}

void KelSrVoice::ShutdownOutsideOfCriticalSection() { DestroyStreamController(); }

int32_t KelSrVoice::TryShutdownOutsideOfCriticalSection() { return TryDestroyStreamController(); }

int32_t KelSrVoice::DoesThisStillLive() const { return reg_ != nullptr; }

void KelSrVoice::Play()
{
    if (controller_ != nullptr) {
        // Only an idle or ended controller is rewound. One that is already running keeps its
        // position, and an error state is not cleared.
        int32_t s = controller_->GetState();
        if (s == KelAcStreamController::STATE_IDLE || s == KelAcStreamController::STATE_ENDED)
            controller_->Reset();
    }
    if (reg_ != nullptr) {
        reg_->Play();
        // A pause requested earlier is applied again after the start, so a voice can be paused
        // first and then played without running on.
        if (paused_)
            reg_->Pause(1);
    }
    status_ = STATUS_STARTING;
    stopRequested_ = 0;
}

// Only asks for the stop. The status changes later in Execute, when the register voice has wound
// down and the controller, if there is one, is idle.
void KelSrVoice::Release()
{
    if (reg_ != nullptr)
        reg_->Release();
    stopRequested_ = 1;
}

void KelSrVoice::Stop()
{
    if (reg_ != nullptr)
        reg_->Stop();
    stopRequested_ = 1;
}

void KelSrVoice::Pause(int32_t pause)
{
    if (reg_ != nullptr)
        reg_->Pause(pause);
    paused_ = pause;
}

void KelSrVoice::Update()
{
    if (reg_ != nullptr)
        reg_->Update();
}

void KelSrVoice::SetVolume(float volume)
{
    if (reg_ != nullptr)
        reg_->SetVolume(volume);
}

void KelSrVoice::SetPitch(float cents)
{
    if (reg_ != nullptr)
        reg_->SetPitch(cents);
}

void KelSrVoice::SetEnvelope(float delay, float attack, float hold, float decay, float release, float sustain)
{
    if (reg_ != nullptr)
        reg_->SetEnvelope(delay, attack, hold, decay, release, sustain);
}

void KelSrVoice::SetFilterCutOff(float low, float high)
{
    if (reg_ != nullptr)
        reg_->SetFilterCutOff(low, high);
}

void KelSrVoice::SetDrySendLevel(uint32_t output, float level)
{
    // Valid outputs are 0 to 7; a larger index is ignored silently, as it is in the other send
    // level setters.
    if (reg_ != nullptr && output < 8)
        reg_->SetDrySendLevel(output, level);
}

void KelSrVoice::SetDrySendLevelEachChannel(uint32_t channel, uint32_t output, float level)
{
    if (reg_ != nullptr && channel < 8 && output < 8)
        reg_->SetDrySendLevelEachChannel(channel, output, level);
}

void KelSrVoice::SetWetSendLevel(uint32_t index, float level)
{
    if (reg_ != nullptr && index < 8)
        reg_->SetWetSendLevel(index, level);
}

void KelSrVoice::SetPredelayTime(float ms)
{
    if (reg_ != nullptr)
        reg_->SetPredelayTime(ms);
}

void KelSrVoice::SetStreamFlag(uint32_t flag)
{
    if (reg_ != nullptr)
        reg_->SetStreamFlag(flag);
}

void KelSrVoice::SetPriority(int32_t priority)
{
    if (reg_ != nullptr)
        reg_->SetPriority(priority);
}

int32_t KelSrVoice::GetPriority() const { return reg_ != nullptr ? reg_->GetPriority() : 0; }

void KelSrVoice::SetAutoLoop(int32_t on)
{
    if (controller_ != nullptr)
        controller_->SetAutoLoop(on);
}

int32_t KelSrVoice::GetAutoLoop() const { return controller_ != nullptr ? controller_->GetAutoLoop() : 0; }

int32_t KelSrVoice::CanDestroy()
{
    if (status_ == STATUS_STOPPED || status_ == STATUS_ENDED)
        return 1;
    // Asking also drives the voice forward, so polling this method is enough to carry a requested
    // stop through. A stop completed by this very call is reported by the next one.
    Execute();
    return 0;
}

// Drops the register voice without returning it to the manager. Setters then do nothing, and a
// later Finalize has no register voice to release.
void KelSrVoice::ResetVoiceReg()
{
    reg_ = nullptr;
    status_ = STATUS_STOPPED;
}

float KelSrVoice::GetBufferedTime() { return controller_ != nullptr ? controller_->GetBufferedTime() : 0.0f; }

uint32_t KelSrVoice::GetNumPlayedSamples() const { return reg_ != nullptr ? reg_->GetNumPlayedSamples() : 0; }

void KelSrVoice::_executeController()
{
    // Supply and use alternate three times, so that space freed by the register voice in one pass
    // can be filled again in the next. The caller must have checked that reg_ is not null.
    for (int pass = 0; pass < 3; pass++) {
        controller_->Execute();
        if (controller_->GetState() == KelAcStreamController::STATE_ERROR) {
            status_ = STATUS_ERROR;
            return;
        }
        reg_->Execute();
    }
    // The controller ends before the sound does: samples may still be waiting in the register
    // voice. Stopping on the controller's state alone would cut them off.
    if (controller_->GetState() == KelAcStreamController::STATE_ENDED && reg_->GetNumRemainingSamples() == 0 &&
        reg_->GetNumPutSamples() == 0) {
        controller_->SetRunFlag(0);
        reg_->Stop();
        controller_->Execute();
    }
}

void KelSrVoice::Execute()
{
    if (status_ != STATUS_STARTING && status_ != STATUS_PLAYING)
        return;
    // A voice that has lost its register voice cannot go on, so it counts as stopped.
    if (reg_ == nullptr) {
        status_ = STATUS_STOPPED;
        return;
    }
    if (format_ <= 2 && controller_ != nullptr) {
        _executeController();
        if (status_ == STATUS_ERROR)
            return;
    }
    uint32_t rs = reg_->GetStatus();
    if (stopRequested_) {
        // Waits until the register voice has wound down; halting the supply earlier would starve
        // one that is still sounding.
        if (rs >= KelSrVoiceReg::STATUS_STARTED)
            return;
        if (controller_ == nullptr) {
            status_ = STATUS_STOPPED;
            return;
        }
        controller_->SetRunFlag(0);
        controller_->Execute();
        if (controller_->GetState() == KelAcStreamController::STATE_IDLE)
            status_ = STATUS_STOPPED;
        else if (controller_->GetState() == KelAcStreamController::STATE_ERROR)
            status_ = STATUS_ERROR;
        return;
    }
    // With no stop requested, a stopped register voice means the data ran out, hence ENDED and not
    // STOPPED.
    if (rs == KelSrVoiceReg::STATUS_STOPPED)
        status_ = STATUS_ENDED;
    else if ((rs == KelSrVoiceReg::STATUS_DATA || rs == KelSrVoiceReg::STATUS_PLAYING) && status_ == STATUS_STARTING)
        status_ = STATUS_PLAYING;
}

KelSrVoiceMemory* KelSrVoiceMemory::Create(const ConfigParameter& config)
{
    if (config.base.master == nullptr)
        return nullptr;
    KelSrVoiceMemory* v =
        new (config.base.master->GetHeap(), KEL_HEAP_TYPE_TEMPORARY, "SrVocMem", 4) KelSrVoiceMemory();
    if (v == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06083036", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // Set before Initialize and used when the controller is created. Only the pointer is kept, so
    // the caller's data must outlive the voice.
    v->data_ = config.data;
    v->size_ = config.size;
    if (!v->Initialize(config.base, 0)) {
        v->Destroy();
        return nullptr;
    }
    return v;
}

KelAcStreamController* KelSrVoiceMemory::CreateStreamController()
{
    return KelAcStreamControllerMemory::Create(_heap(), data_, size_);
}

KelSrVoiceFile* KelSrVoiceFile::Create(const ConfigParameter& config)
{
    if (config.base.master == nullptr)
        return nullptr;
    KelSrVoiceFile* v = new (config.base.master->GetHeap(), KEL_HEAP_TYPE_TEMPORARY, "SrVocFile", 4) KelSrVoiceFile();
    if (v == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06083037", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    v->manager_ = config.manager;
    // The path parts are first read when SetupOutsideOfCriticalSection creates the controller,
    // which copies them into its own buffer; they must stay valid until then.
    v->directory_ = config.directory;
    v->fileName_ = config.fileName;
    v->bitRate_ = config.bitRate;
    if (!v->Initialize(config.base, 1)) {
        v->Destroy();
        return nullptr;
    }
    return v;
}

KelAcStreamController* KelSrVoiceFile::CreateStreamController()
{
    return KelAcStreamControllerFile::Create(_heap(), manager_, directory_, fileName_, bitRate_);
}
