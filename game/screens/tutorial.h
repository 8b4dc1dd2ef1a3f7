// The tutorial mode's task: the looping background and the spoken tutorial
// animation of bank 309 with its music, ten voice lines started at fixed
// frames of the animation, and the hand-over to the demonstration at its
// end. While the task exists every frame counts as one nominal frame.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "toolkit/task/ml_task.h"

enum : int {
    TUTORIAL_BANK = 309,
    TUTORIAL_ENTRY_LOOP_SCENE = 0,
    TUTORIAL_ENTRY_SCENE = 1,
    TUTORIAL_ENTRY_CROPS = 2,
    TUTORIAL_ENTRY_TEXTURE = 3,
    TUTORIAL_PRIORITY = 2000,
    TUTORIAL_MUSIC = 33,
    TUTORIAL_VOICE_NUM = 10,
    TUTORIAL_RATE_MIN = 5,
    TUTORIAL_RATE_CAP = 5,
};

// {frame of the tutorial animation, stream key on port 1}, in frame order.
extern const int32_t TutorialVoiceTbl[TUTORIAL_VOICE_NUM][2];

class CTutorial : public MlTask {
public:
    // Sound cleared, the light uniforms, bank 309 requested, the frame rate
    // locked at 5 and 5 ticks, the attract lamps.
    explicit CTutorial(MlTask* parent);
    // Bank 309 freed, sprite data deleted, the frame rate back to 5 and 20.
    ~CTutorial() override;

    // Once the job queue is empty: both sprites, the music, ready.
    void Pre() override;
    void PreOut() override {}
    // Once ready: both sprites stepped, the voice lines whose frames the
    // step passed started, the next mode asked for at the animation's end.
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }

    void* tutorialTexture;
    CCsTextureCrops* tutorialCrops;
    CCsPlayer tutorialLoopSprite;
    CellSprite::CScene* tutorialLoopScene;
    CCsPlayer tutorialSprite;
    CellSprite::CScene* tutorialScene;
};

// Starts, in table order, every voice line whose frame f satisfies
// f0 <= f < f1 on port 1.
void Tutorial_StartVoices(float f0, float f1);

MlTask* new_Tutorial(MlTask* parent);
