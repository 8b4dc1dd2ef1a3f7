// What every mode screen of the attract loop shares: the ready bit, the
// region column and the next-mode request, bank tests, the board-ID lines
// ("MAIN BD ID ..." / "BASE BD ID ...") and the sounds the screens start.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "toolkit/task/ml_task.h"


// Bit of the task's flag word (one the task system leaves alone) set once
// a screen's sprites are built.
inline constexpr uint32_t SCREEN_READY = 0x20000000u;
bool Screen_IsReady(const MlTask* task);
void Screen_SetReady(MlTask* task);

enum : int {
    SCREEN_BANK_LOGO = 111,
    SCREEN_BANK_MINIGAMEUI = 112,
    SCREEN_BANK_SE_TITLE = 206,
    SCREEN_BANK_TITLE = 308,
    SCREEN_ID_LINE_SIZE = 512,
    SCREEN_ID_CHARSET_NUM = 37,
    SCREEN_PANEL_MODE_ATTRACT = 20,
    SCREEN_PEDAL_MODE_ATTRACT = 5,
};

// The board-ID character set; character i is drawn with animation bank
// drawstring_table[i] in the large layout and drawstring_table_VGA[i] else.
extern const char SCREEN_ID_CHARSET[SCREEN_ID_CHARSET_NUM + 1];
extern const int32_t drawstring_table[SCREEN_ID_CHARSET_NUM];
extern const int32_t drawstring_table_VGA[SCREEN_ID_CHARSET_NUM];

// 1 or 2 when the JVS layer is present and the region byte is 1 or 2, else 0.
int Screen_RegionColumn();
// Asks the mode controller for the next mode of its current row in the
// region column; nothing without a controller or table.
void Screen_RequestNextMode();
// 1 when the bank is in the loaded state.
int Screen_BankLoaded(int bank);
// The settings' screen aspect class; -1 without the settings.
int Screen_AspectClass();
inline bool Screen_LargeLayout(int aspectClass) { return aspectClass == 2 || aspectClass == 4; }
// The layout frame of the set the current aspect class picks.
inline const CsLayoutFrame& Screen_LayoutFrame() { return CsSetFrame(Screen_LargeLayout(Screen_AspectClass())); }
void Screen_SetBackColor(float r, float g, float b, float a);
int Screen_GetLanguage();
int Screen_GetTitleLanguage();

// Builds a sprite from bank entries: crops on cropsEntry with the texture of
// textureEntry, scene on sceneEntry, Initialize(loop 0, speed 1.0,
// priority). Earlier crops and scene in *crops / *scene are deleted first.
void Screen_BuildSprite(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene, void** texture,
                        int bank, int sceneEntry, int cropsEntry, int textureEntry, int priority);
// Forgets and deletes a sprite's scene and crops.
void Screen_FreeSprite(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene);
// The sprite lets go of its scene and crops (which stay their owner's).
void Screen_ForgetSprite(CCsPlayer* sprite);
// Forgets the sprite's scene and crops, then deletes the scene.
void Screen_FreeScene(CCsPlayer* sprite, CellSprite::CScene** scene);

// Fills the two board-ID lines: the main board's identifier that the
// arcade context holds and the base board's serial identifier.
void Screen_FormatIdLines(char lines[2][SCREEN_ID_LINE_SIZE]);
// One frame of the board-ID lines while *idTimer > 0: layer 21, the timer
// decreased by the frame-time scale, the digit sprite advanced, then each
// character of both lines drawn at its place (a character outside the set
// leaves a gap of one advance).
void Screen_DrawIdLines(CCsPlayer* idSprite, const char lines[2][SCREEN_ID_LINE_SIZE], float* idTimer,
                        const int32_t* largeTable, const int32_t* vgaTable);

// Sounds of the screens: the sound manager's calls, which tests may replace
// (a test's null entry uses the sound manager).
struct ScreenLinks {
    void (*streamStart)(int channel, int id);
    void (*sePlay)(int id, float volume);
    // Sees every board-ID character drawn: animation bank and place.
    void (*idDrawWatch)(int animBank, float x, float y);
    void (*seStart)(int slot, int id, float volume);
    void (*streamStop)(int channel);
};
ScreenLinks& ScreenLinksGet();
// The sound manager's calls (and a watch that sees nothing), which the links
// hold unless a test changed them.
const ScreenLinks& ScreenLinksReal();
// Puts back the sound manager's calls.
void ScreenLinks_Reset();
void Screen_StreamStart(int channel, int id);
void Screen_SePlay(int id, float volume);
// The sound effect in a slot, or in the first free slot for slot -1.
void Screen_SeStart(int slot, int id, float volume);
void Screen_StreamStop(int channel);
// The attract loop's lamps: panel mode 20, pedal mode 5 (each only when its
// manager exists and is not in that mode already).
void Screen_SetAttractLamps();
