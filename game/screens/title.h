// The title mode's task: the title picture over the background movie, the
// title call, and the hand-over to the region's next mode after 600 frames.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "toolkit/task/ml_task.h"

class CTitle : public MlTask {
public:
    explicit CTitle(MlTask* parent);
    // Movie row 0 released, background (0, 0, 0, 1), sprite data deleted,
    // banks 308 and 206 freed.
    ~CTitle() override;

    // Once value slot 0 is set and banks 308 and 206 are loaded: the title
    // sprite, memory compaction and the movie start, the start sound, ready.
    void Pre() override;
    void PreOut() override {}
    // Once ready: the mute at 60 frames, the title call at 230 and the
    // hand-over after 600.
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }

    float titleElapsed;
    CCsTextureCrops* titleCrops;
    CCsPlayer titleSprite;
    CellSprite::CScene* titleScene;
};

enum : int {
    TITLE_ENTRY_CROPS = 3,
    TITLE_ENTRY_TEXTURE = 4,
    TITLE_SE_START = 0x1B36B0,
    TITLE_CALL = 0x10077,
    TITLE_CALL_EXPORT = 0x10078,
    TITLE_MUTE_FRAME = 60,
    TITLE_CALL_FRAME = 230,
    TITLE_END_FRAME = 600,
    TITLE_MUTE_VOLUME = -960,
};

// The title scene entry by region byte (JVS present), language and title language.
int Title_SceneEntry(int regionColumn, int language, int titleLanguage);
// The title call's stream key.
int Title_CallKey(int regionColumn, int language, int titleLanguage);

MlTask* new_Title(MlTask* parent);
