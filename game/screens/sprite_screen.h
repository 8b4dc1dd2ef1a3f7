// The single-animation mode screens of bank 111 "logo": the logo screen
// (with the board-ID lines), the rating advisory and the warning screen.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "toolkit/task/ml_task.h"

// The marker the logo and rating screens leave for the boot program.
#define BOOT_MARKER_MWLOGO "/var/tmp/mwlogo"

class CSpriteScreen : public MlTask {
public:
    // Sound cleared, bank 111 requested, background (0, 0, 0, 0.1), the
    // marker written and the board-ID lines formatted.
    explicit CSpriteScreen(MlTask* parent);
    // Main scene and crops deleted, bank 111 freed, the digit sprite's too.
    ~CSpriteScreen() override;

    void PreOut() override {}
    // Once ready: the next mode asked for while the main sprite has ended.
    void Main() override;
    void MainOut() override {}
    // Once ready: the main sprite in layer 16, the board-ID lines in 21.
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }

    CCsPlayer mainSprite;
    CellSprite::CScene* mainScene;
    CCsTextureCrops* mainCrops;
    void* mainTexture;
    float idTimer;
    CCsPlayer idSprite;
    CellSprite::CScene* idScene;
    CCsTextureCrops* idCrops;
    void* idTexture;
    char idLines[2][SCREEN_ID_LINE_SIZE];
};

class CLogoScreen : public CSpriteScreen {
public:
    explicit CLogoScreen(MlTask* parent) : CSpriteScreen(parent) {}
    ~CLogoScreen() override = default;
    // Once bank 111 is loaded: main and digit sprites, 180 frames of
    // board-ID lines, stream 0x10004 on port 1, ready.
    void Pre() override;
};

class CRatingScreen : public CSpriteScreen {
public:
    explicit CRatingScreen(MlTask* parent) : CSpriteScreen(parent) {}
    // Shows the credit display again.
    ~CRatingScreen() override;
    // Once bank 111 is loaded: the advisory of the configured language, the
    // credit display hidden, ready.
    void Pre() override;
};

class CWarnDisp : public MlTask {
public:
    explicit CWarnDisp(MlTask* parent);
    ~CWarnDisp() override;

    // Once bank 111 is loaded: the warning sprite (bank by aspect class), ready.
    void Pre() override;
    // Once ready: steps the sprite; past 600 frames asks for the next mode.
    void Main() override;
    void Draw() override;

    bool IsReady() const { return Screen_IsReady(this); }

    float warnElapsed;
    CCsPlayer warnSprite;
    CellSprite::CScene* warnScene;
    CCsTextureCrops* warnCrops;
    void* warnTexture;
};

// Entries of bank 111.
enum : int {
    LOGO_ENTRY_SCENE = 6,
    LOGO_ENTRY_CROPS = 16,
    LOGO_ENTRY_TEXTURE = 22,
    ID_ENTRY_SCENE = 11,
    ID_ENTRY_CROPS = 19,
    ID_ENTRY_TEXTURE = 26,
    WARN_ENTRY_SCENE = 5,
    WARN_ENTRY_CROPS = 17,
    WARN_ENTRY_TEXTURE = 23,
    LOGO_STREAM = 0x10004,
    LOGO_ID_FRAMES = 180,
    WARN_FRAMES = 600,
    ID_PRIORITY = 3000,
};

// Rating advisory entries (scene, crops, texture) by language.
struct RatingEntries {
    int scene, crops, texture;
};
RatingEntries Rating_Entries(int language);

// The mode controller's factories' screen creation.
MlTask* new_LogoScreen(MlTask* parent);
MlTask* new_RatingScreen(MlTask* parent);
MlTask* new_WarnDisp(MlTask* parent);
