// The advertise mode's task: the scripted attract play on the stage
// managers of a real play, the game-start sprite and, on the script's
// request, the board-ID lines.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "toolkit/task/ml_task.h"

extern const int32_t advertise_drawstring_table[SCREEN_ID_CHARSET_NUM];
extern const int32_t advertise_drawstring_table_VGA[SCREEN_ID_CHARSET_NUM];

class CAdvertise : public MlTask {
public:
    // Finish flag cleared, stage managers built, lights, the advertise
    // script started, lamps, board-ID lines and the black element.
    explicit CAdvertise(MlTask* parent);
    // Movie row 0 released, sprites deleted, the attract reaction taken down.
    ~CAdvertise() override;

    // Once bank 112 is loaded: the game-start sprite, ready.
    void Pre() override;
    // Steps the game-start sprite, holds script variable 4 at the language's
    // value and asks for the next mode once the script has finished.
    void Main() override;
    // The game-start sprite in layer 16 and the board-ID lines.
    void Draw() override;

    void Init();
    void CreateGameStartCse();
    // Board-ID lines for 240 frames, once bank 111 is loaded.
    void ShowSerialID();

    bool IsReady() const { return Screen_IsReady(this); }

    float idTimer;
    CCsPlayer idSprite;
    CellSprite::CScene* idScene;
    CCsTextureCrops* idCrops;
    void* idTexture;
    char idLines[2][SCREEN_ID_LINE_SIZE];
    CCsPlayer gameStartSprite;
    CellSprite::CScene* gameStartScene;
    CCsTextureCrops* gameStartCrops;
};

enum : int {
    ADVERTISE_START_SCENE = 45,
    ADVERTISE_START_CROPS = 205,
    ADVERTISE_START_TEXTURE = 230,
    ADVERTISE_ID_FRAMES = 240,
    ADVERTISE_VAR_LANGUAGE = 4,
    ADVERTISE_VAR_LANGUAGE_0 = 291,
    ADVERTISE_VAR_LANGUAGE_OTHER = 292,
};

extern CAdvertise* g_pAdvertise;

MlTask* new_Advertise(MlTask* parent);
// The event script's SHOWSERIALID: the live advertise screen's ShowSerialID.
void Advertise_ShowSerialID();
