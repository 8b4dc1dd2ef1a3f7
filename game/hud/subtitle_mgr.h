// Subtitles: lines of text shown at the bottom of the screen while
// characters speak, each optionally with a voice stream. The manager owns
// two text windows (window 1 the common text, window 0 set up per scene)
// and a queue of ten lines shown one after the other: each waits its delay,
// stays its time, then gives way to the next.
#pragma once

#include <cstdint>

#include "game/hud/font.h"
#include "toolkit/task/ml_task.h"

inline constexpr int SUBTITLE_QUEUE_NUM = 10;
inline constexpr int SUBTITLE_COMMON_BANK = 62;
inline constexpr int SUBTITLE_COMMON_ENTRY = 69;  // language 0; 70 otherwise
inline constexpr int SUBTITLE_VOICE_PORT = 1;

class CSubTitleMgr : public MlTask {
public:
    struct TEXT_BUF {
        int32_t use;
        int32_t window;
        int32_t line;
        float time;
        float delay;
        int32_t voice;
        CFont* font;
    };

    explicit CSubTitleMgr(MlTask* parent);
    ~CSubTitleMgr() override;
    void Main() override;
    void Draw() override {}

    // The window's text box, x = 0 and y = 0.8 x the sprite height; the four values are ignored.
    void InitTextWindow(int window, int, int, int, int);
    // Shows the entry at once when it is in use.
    void SetText(TEXT_BUF* entry);

    CFont* window[2];
    TEXT_BUF textBuf[SUBTITLE_QUEUE_NUM];
};
static_assert(sizeof(CSubTitleMgr::TEXT_BUF) == 28, "seven 32-bit words");

extern CSubTitleMgr* pSubTitleMgr;

CSubTitleMgr* new_SubTitleMgr(MlTask* parent);
// The callers' protocol: the first free entry gets the line (window 1 or
// else window 0) and shows at once when it is entry 0 with no delay; 0 when
// the queue is full or there is no manager.
int STMgr_WriteSubTitle(int window, int line, float time, float delay, int voice);
// The movie manager's subtitle: line of window 0 for `frames`, no voice.
void STMgr_SfdSubTitle(int32_t line, float frames);
// The voice start of a shown line: by default the sound manager's
// StreamStart(port, key), nothing without it; tests watch it. Null restores
// the default.
typedef void (*STMgrVoiceFunc)(int port, int key);
void STMgr_SetVoiceHook(STMgrVoiceFunc func);
// Window 0 from the font archive of the entry (language 0) or of the next one.
void STMgr_Setup(int bank, int entry);
// Clears both windows' text and empties the queue.
void STMgr_Clear();
// STMgr_Clear, then window 0 lets go of its font copy until the next STMgr_Setup.
void STMgr_Restore();
