/*
 * Runs a queue of timed text lines over two font windows and starts a line's voice when the line
 * is printed. Callers go through the STMgr_ functions, which reach the current manager through
 * pSubTitleMgr. STMgr_WriteSubTitle fills the first free entry, Main counts down the delay and
 * then the time of entry 0 and moves the rest forward, and SetText does the printing. The
 * constructor sets up window 1 if the common bank is loaded, while window 0 gets its text bank
 * from STMgr_Setup.
 */
#include "game/hud/subtitle_mgr.h"

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/cs_player.h"
#include "toolkit/text/ml_text.h"

CSubTitleMgr* pSubTitleMgr = nullptr;

namespace {

constexpr float BOX_TOP = 0.8f;
constexpr float LOWER_BASE = 40.0f * 0.5f;
constexpr float LAYOUT_WIDTH = 1024.0f;
constexpr unsigned short TEXT_MARK = 0xFEFF;
constexpr unsigned short LINE_FEED = 0x000A;

// The configured language takes precedence; the font's own value serves when there is no config
// manager.
int _language(const CFont* w)
{
    return pConfigMgr != nullptr ? pConfigMgr->GetLanguage() : w->language;
}

// A text that starts with the mark and holds exactly one line feed is two
// lines high; it is lowered by half a font height so it sits like the others.
bool _lowered(const unsigned short* t)
{
    if (t == nullptr || t[0] != TEXT_MARK) {
        return false;
    }
    int feeds = 0;
    for (const unsigned short* p = t + 1; *p != 0; ++p) {
        feeds += *p == LINE_FEED ? 1 : 0;
    }
    return feeds == 1;
}

void _defaultVoice(int port, int key)
{
    if (pSoundMgr != nullptr) {
        pSoundMgr->StreamStart(port, key);
    }
}

// Never null, because STMgr_SetVoiceHook turns null into the default; SetText calls it without a
// test.
STMgrVoiceFunc s_voice = _defaultVoice;

void _clearText(CFont* f)
{
    if (f != nullptr && f->text != nullptr) {
        f->text->Clear();
    }
}

}  // namespace

CSubTitleMgr::CSubTitleMgr(MlTask* parent) : MlTask(parent), window{}, textBuf{}
{
    pSubTitleMgr = this;
    window[0] = new CFont(this);
    window[1] = new CFont(this);
    for (TEXT_BUF& b : textBuf) {
        b.use = 0;
    }
    if (DataMgr_IsLoadDataBank(SUBTITLE_COMMON_BANK)) {
        const int entry = window[1]->language == 0 ? SUBTITLE_COMMON_ENTRY : SUBTITLE_COMMON_ENTRY + 1;
        unsigned size = 0;
        void* archive = CsGetBlock(SUBTITLE_COMMON_BANK, entry, &size);
        window[1]->Setup(archive, size);
        InitTextWindow(1, 0, 0, 0, 0);
    }
}

CSubTitleMgr::~CSubTitleMgr()
{
    for (CFont*& w : window) {
        if (w != nullptr) {
            w->Kill();
            w = nullptr;
        }
    }
    // If another manager has registered itself since, the pointer is left to that one.
    if (pSubTitleMgr == this) {
        pSubTitleMgr = nullptr;
    }
}

void CSubTitleMgr::InitTextWindow(int n, int, int, int, int)
{
    if (n < 0 || n > 1 || window[n] == nullptr) {
        return;
    }
    CFont* w = window[n];
    w->TextInit(0, 0);
    unsigned width = 0, height = 0;
    GetSpriteResolution(&width, &height);
    w->x = 0.0f;
    w->y = BOX_TOP * float(height);
}

// Replaces the window's text with the entry's line. A line number outside the text bank leaves the
// window blank, but the voice is still started.
void CSubTitleMgr::SetText(TEXT_BUF* entry)
{
    if (entry == nullptr || !entry->use) {
        return;
    }
    CFont* f = entry->font;
    if (f != nullptr) {
        _clearText(f);
        const unsigned lines = MlTextGetMaxLine(f->textBank, f->textBankSize);
        // Reset each time, or a one-line text would inherit the lowering of a two-line text before
        // it.
        f->yOffset = 0.0f;
        if (f->text != nullptr && entry->line >= 0 && unsigned(entry->line) < lines) {
            const unsigned short* t = MlTextGetTextPtr(f->textBank, unsigned(entry->line), f->textBankSize);
            unsigned width = 0, height = 0;
            GetSpriteResolution(&width, &height);
            if (t != nullptr) {
                f->text->Print(t);
                // The left margin x is taken off on both sides, which keeps the centre of the text
                // at the centre of the screen.
                f->text->Centering(int(width) - 2 * int(f->x), 0);
            }
            if (_lowered(t)) {
                // The lowering is given for a layout 1024 wide and scaled to the real width: at
                // 1280 it is 1280 / 1024 * 20 = 25.
                f->yOffset = float(width) / LAYOUT_WIDTH * LOWER_BASE;
            }
        }
    }
    if (entry->voice >= 0) {
        s_voice(SUBTITLE_VOICE_PORT, entry->voice);
        // Marks the voice as started, so printing the same entry again does not start it a second
        // time.
        entry->voice = -1;
    }
}

void CSubTitleMgr::Main()
{
    // A free entry 0 means an empty queue, since entries are filled from the front and moved up
    // without gaps. Pausing freezes both countdowns.
    if (g_CPauseMgr.paused || !textBuf[0].use) {
        return;
    }
    const float scale = FrameRateMgr_GetScale();
    TEXT_BUF& first = textBuf[0];
    // With a delay of 3 and a scale of 1, the third call reaches zero and prints the line; its
    // time starts to count on the call after that.
    if (first.delay > 0.0f) {
        first.delay -= scale;
        if (first.delay > 0.0f) {
            return;
        }
        first.delay = 0.0f;
        SetText(&first);
        return;
    }
    first.time -= scale;
    if (first.time > 0.0f) {
        return;
    }
    // Must come before the shift: afterwards `first`, a reference to entry 0, holds the next line,
    // whose font may be the other window.
    _clearText(first.font);
    for (int i = 0; i + 1 < SUBTITLE_QUEUE_NUM; i++) {
        textBuf[i] = textBuf[i + 1];
    }
    // The last entry has just been copied one place forward, so its old place is freed to avoid a
    // duplicate.
    textBuf[SUBTITLE_QUEUE_NUM - 1].use = 0;
    if (first.use) {
        SetText(&first);
    }
}

void STMgr_SetVoiceHook(STMgrVoiceFunc func) { s_voice = func != nullptr ? func : _defaultVoice; }

CSubTitleMgr* new_SubTitleMgr(MlTask* parent) { return new CSubTitleMgr(parent); }

int STMgr_WriteSubTitle(int window, int line, float time, float delay, int voice)
{
    CSubTitleMgr* m = pSubTitleMgr;
    if (m == nullptr) {
        return 0;
    }
    for (int i = 0; i < SUBTITLE_QUEUE_NUM; i++) {
        CSubTitleMgr::TEXT_BUF& b = m->textBuf[i];
        if (b.use) {
            continue;
        }
        b.line = line;
        b.time = time;
        b.delay = delay;
        b.voice = voice;
        b.window = window;
        b.font = window == 1 ? m->window[1] : m->window[0];
        b.use = 1;
        // Main calls SetText on the expiry of a delay or after a shift, and neither happens for a
        // first line without delay, so it is printed here.
        if (i == 0 && delay == 0.0f) {
            m->SetText(&b);
        }
        return 1;
    }
    return 0;
}

void STMgr_SfdSubTitle(int32_t line, float frames) { STMgr_WriteSubTitle(0, line, frames, 0.0f, -1); }

void STMgr_Setup(int bank, int entry)
{
    CSubTitleMgr* m = pSubTitleMgr;
    if (m == nullptr || !DataMgr_IsLoadDataBank(bank) || m->window[0] == nullptr) {
        return;
    }
    const int e = _language(m->window[0]) != 0 ? entry + 1 : entry;
    unsigned size = 0;
    void* archive = CsGetBlock(bank, e, &size);
    m->window[0]->Setup(archive, size);
    m->InitTextWindow(0, 0, 0, 0, 0);
}

void STMgr_Clear()
{
    CSubTitleMgr* m = pSubTitleMgr;
    if (m == nullptr) {
        return;
    }
    for (CFont* w : m->window) {
        _clearText(w);
    }
    for (CSubTitleMgr::TEXT_BUF& b : m->textBuf) {
        b.use = 0;
    }
}

void STMgr_Restore()
{
    // The text and the waiting lines go first, so no queued entry is left to print from the
    // released font.
    STMgr_Clear();
    if (pSubTitleMgr != nullptr && pSubTitleMgr->window[0] != nullptr) {
        pSubTitleMgr->window[0]->ReleaseFont();
    }
}
