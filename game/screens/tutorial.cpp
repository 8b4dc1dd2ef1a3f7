/*
 * Plays a looping background and a spoken animation, with voices tied to the animation's own frame
 * counter rather than to elapsed time. The constructor requests the bank and changes the frame
 * rate, and the destructor reverses both. Once the job queue is empty Pre builds the sprites; Main
 * then steps them, starts the voices passed and asks for the next mode at the end.
 */
#include "game/screens/tutorial.h"

#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/sound_mgr.h"
#include "game/render/light_mgr.h"

// Tutorial_StartVoices scans the whole table, so row order matters only when one step covers
// several lines.
const int32_t TutorialVoiceTbl[TUTORIAL_VOICE_NUM][2] = {
    {1, 0x1000A},   {142, 0x10072}, {205, 0x10074}, {244, 0x10073}, {277, 0x1006F},
    {479, 0x10071}, {619, 0x10076}, {761, 0x1006E}, {978, 0x10075}, {1152, 0x10070},
};

void Tutorial_StartVoices(float f0, float f1)
{
    for (const auto& row : TutorialVoiceTbl) {
        const float frame = float(row[0]);
        // The upper end is left out so that adjoining steps start a line once: 141 to 142 skips
        // the line at 142, and 142 to 143 starts it. A step that does not advance starts nothing.
        if (f0 <= frame && frame < f1)
            Screen_StreamStart(1, row[1]);
    }
}

CTutorial::CTutorial(MlTask* parent)
    : MlTask(parent), tutorialTexture(nullptr), tutorialCrops(nullptr), tutorialLoopScene(nullptr),
      tutorialScene(nullptr)
{
    SoundMgr_ClearOnGame();
    if (pLightMgr) {
        pLightMgr->SetLightUniform1(0.2f, 0.3f, 0.5f, 0.0f);
        pLightMgr->SetLightUniform2(0.5f, 1.0f, 1.0f, 1.5f, 0.0f);
    }
    if (g_pJobMgr)
        g_pJobMgr->ReqEntryDataBank(TUTORIAL_BANK, 0, 0);
    // This setting outlasts the task unless the destructor puts the standard ticks back.
    FrameRateMgr_ChangeRate(TUTORIAL_RATE_MIN, TUTORIAL_RATE_CAP);
    Screen_SetAttractLamps();
}

CTutorial::~CTutorial()
{
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(TUTORIAL_BANK, 0);
    // Both sprites share tutorialCrops, so it is handed over for freeing here only; the next call
    // takes just the other scene.
    Screen_FreeSprite(&tutorialLoopSprite, &tutorialCrops, &tutorialLoopScene);
    Screen_FreeScene(&tutorialSprite, &tutorialScene);
    FrameRateMgr_ChangeRate(FRAMERATE_STANDARD_MIN_TICKS, FRAMERATE_STANDARD_MAX_TICKS);
}

void CTutorial::Pre()
{
    if (IsReady())
        return;
    // The bank request is the last job queued before the screen: an empty
    // queue means bank 309 is in.
    if (g_pJobMgr == nullptr || g_pJobMgr->GetTaken() != 0)
        return;
    tutorialCrops = CsNewCrops(TUTORIAL_BANK, TUTORIAL_ENTRY_CROPS, TUTORIAL_ENTRY_TEXTURE);
    tutorialTexture = tutorialCrops ? static_cast<void*>(tutorialCrops->texture) : nullptr;
    tutorialLoopScene = CsNewScene(TUTORIAL_BANK, TUTORIAL_ENTRY_LOOP_SCENE);
    tutorialScene = CsNewScene(TUTORIAL_BANK, TUTORIAL_ENTRY_SCENE);
    tutorialLoopSprite.Initialize(tutorialCrops, tutorialLoopScene, 1, 1.0f, TUTORIAL_PRIORITY);
    tutorialSprite.Initialize(tutorialCrops, tutorialScene, 0, 1.0f, TUTORIAL_PRIORITY);
    Screen_StreamStart(0, TUTORIAL_MUSIC);
    Screen_SetReady(this);
}

void CTutorial::Main()
{
    if (!IsReady())
        return;
    // Has to be read before CsStep, or f0 would equal f1 and no voice would start.
    const float f0 = tutorialSprite.GetFrame();
    CsStep(&tutorialLoopSprite);
    CsStep(&tutorialSprite);
    const float f1 = tutorialSprite.GetFrame();
    Tutorial_StartVoices(f0, f1);
    if (CsIsEnd(&tutorialSprite))
        Screen_RequestNextMode();
}

void CTutorial::Draw()
{
    if (!IsReady())
        return;
    Hud_SetLayer(16);
    CsDraw(&tutorialLoopSprite, nullptr);
    CsDraw(&tutorialSprite, nullptr);
}

MlTask* new_Tutorial(MlTask* parent) { return new CTutorial(parent); }
