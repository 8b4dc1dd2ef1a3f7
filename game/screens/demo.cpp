/*
 * Plays one of the demo movies and starts sound effects in step with its frames. The constructor
 * picks the demo, loads movie and sound list, and requests the sound bank; Main waits for that
 * bank, starts the movie, then plays the record that matches the current movie frame. The screen
 * asks for the next mode when the movie stops or the mode's time limit passes. s_demoCnt outlives
 * the screen, so each new one shows the next demo.
 */
#include "game/screens/demo.h"

#include <cstdio>
#include <cstring>

#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/app/sfd_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/cs_player.h"
#include "game/hud/game_ui.h"
#include "game/screens/screen_common.h"
#include "system/iz_file.h"
#include "system/iz_heap.h"

// The first row serves the large screen layout, the second the other; the column is the demo
// number.
const int32_t demoStSc[2][DEMO_NUM] = {{91, 92, 93}, {76, 77, 78}};
const char* const demoSEBinName[DEMO_NUM] = {"adv_playdemo_p06_se.bin", "adv_playdemo_p22_se.bin",
                                             "adv_playdemo_g07_se.bin"};
const int32_t demoSEBank[DEMO_NUM] = {184, 190, 173};

int32_t s_demoCnt = 0;
CDemo* pDemoMgr = nullptr;

// Returns the record count and sets the offset of the first record, or gives 0 for both when the
// header is short or the records do not fit in the file.
int DemoSe_CheckList(const uint8_t* data, unsigned size, unsigned* offset)
{
    *offset = 0;
    if (data == nullptr || size < DEMO_SE_HEADER_SIZE)
        return 0;
    int32_t first = 0, count = 0;
    std::memcpy(&first, data + 4, 4);
    std::memcpy(&count, data + 8, 4);
    if (first < DEMO_SE_HEADER_SIZE || count <= 0)
        return 0;
    // Summed in 64 bits: a count of 0x7FFFFFFF times the record size would wrap in 32 bits and
    // could pass the size test.
    const uint64_t end = uint64_t(uint32_t(first)) + uint64_t(uint32_t(count)) * sizeof(DemoSeRecord);
    if (end > size)
        return 0;
    *offset = unsigned(first);
    return count;
}

CDemo::CDemo(MlTask* parent) : MlTask(parent)
{
    demoCounter = 0;
    demoStarted = 0;
    pDemoMgr = this;
    SoundMgr_ClearOnGame();
    // Has to come before _readList, which sets these fields only on success.
    InitRecSE();
    Hud_SetLayer(5);
    const int n = s_demoCnt >= 0 && s_demoCnt < DEMO_NUM ? s_demoCnt : 0;
    demoNo = n;
    if (pSfdMgr)
        pSfdMgr->Load(0, demoStSc[Screen_LargeLayout(Screen_AspectClass()) ? 0 : 1][n], 0, SFD_TYPE_FULL);
    _readList(demoSEBinName[n]);
    Screen_SetAttractLamps();
    seBank = demoSEBank[n];
    if (g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(seBank, 0, 0);
    // Stores the number for the next screen, going back to 0 after the last demo.
    s_demoCnt = n + 1 < DEMO_NUM ? n + 1 : 0;
}

CDemo::~CDemo()
{
    if (g_pGameUI && g_pGameUI->advertiseShown)
        g_pGameUI->DestroyAdvertiseAnimation();
    if (pSfdMgr)
        pSfdMgr->Release(0);
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(seBank, 0);
    if (pDemoMgr == this)
        pDemoMgr = nullptr;
    if (seFileData)
        IzHeapFree(seFileData, 0);
    InitRecSE();
}

// Only forgets the buffer, so the destructor frees it first.
void CDemo::InitRecSE()
{
    lastSeFrame = -1;
    seRecordCount = 0;
    seRecords = nullptr;
    seFileData = nullptr;
}

// Reads the whole list; a missing, short or inconsistent file leaves the
// screen without records (the movie still plays).
void CDemo::_readList(const char* name)
{
    IzFile* file = new IzFile("data+", name, nullptr);
    if (!file->CheckError()) {
        file->ReadSizeSynch();
        const unsigned size = file->GetSize();
        uint8_t* buffer = size > 0 ? static_cast<uint8_t*>(IzHeapAlloc(size, 0)) : nullptr;
        if (buffer && file->ReadSynch(buffer, 0, 0) && !file->CheckError()) {
            unsigned offset = 0;
            const int count = DemoSe_CheckList(buffer, size, &offset);
            if (count > 0) {
                seFileData = buffer;
                seRecordCount = count;
                seRecords = buffer + offset;
                // The screen now owns the buffer; on every other path it is still set here and
                // freed below.
                buffer = nullptr;
            }
        }
        if (buffer)
            IzHeapFree(buffer, 0);
    }
    delete file;
}

DemoSeRecord CDemo::Record(int i) const
{
    DemoSeRecord r{};
    // Copied out bytewise because the file's offset need not be aligned. An index outside the list
    // gives a zeroed record, whose count of 0 plays nothing.
    if (seRecords && i >= 0 && i < seRecordCount)
        std::memcpy(&r, seRecords + size_t(i) * sizeof(DemoSeRecord), sizeof(r));
    return r;
}

void CDemo::ExecRecSE(int f)
{
    // The movie frame is the record index: frame 120 plays record 120. A frame that lasts over
    // several runs plays once, and if the movie jumps from 10 to 12, record 11 is skipped.
    if (f == lastSeFrame || f < 0 || f >= seRecordCount)
        return;
    lastSeFrame = f;
    const DemoSeRecord r = Record(f);
    for (int k = 0; k < r.count && k < DEMO_SE_PER_RECORD; k++)
        Screen_SeStart(r.slot[k], r.id[k], r.volume[k]);
}

void CDemo::Main()
{
    // The movie start and the time count both wait for the sound bank, so the first records have
    // their sounds.
    if (!Screen_BankLoaded(seBank))
        return;
    if (demoStarted) {
        ExecRecSE(pSfdMgr ? int(pSfdMgr->GetFrame(0)) : -1);
    } else {
        // Compacts memory and asks movie row 0 to start, every frame until
        // the movie is seen playing.
        SfdMgr_Play(0);
        if (g_pGameUI)
            g_pGameUI->CreateBlack(0);
    }
    // Not playing means finished only after the movie has been seen playing; before that it is
    // still starting.
    if (pSfdMgr && pSfdMgr->IsPlay(0)) {
        demoStarted = 1;
    } else if (demoStarted) {
        Screen_RequestNextMode();
        return;
    }
    if (ModeCtrl && ModeCtrl->m_pModeTbl && ModeCtrl->m_CurrentMode >= 0 && ModeCtrl->m_CurrentMode < MODE_NUM) {
        const int32_t limit = ModeCtrl->m_pModeTbl[ModeCtrl->m_CurrentMode].duration;
        // A limit of 0 means none. The counter starts at 0 and is raised afterwards, so a limit of
        // 600 first triggers on the 602nd counted run.
        if (limit != 0 && demoCounter > uint32_t(limit))
            Screen_RequestNextMode();
    }
    demoCounter++;
}

MlTask* new_Demo(MlTask* parent) { return new CDemo(parent); }

// While a demo is live this is the number of the next demo, since the constructor has already
// moved the counter on.
int Demo_ScreenCounter() { return pDemoMgr ? s_demoCnt : -1; }

int CDemo::GetStageNo(int) { return 0; }

int CDemo::GetSceneNo(int) { return 0; }
