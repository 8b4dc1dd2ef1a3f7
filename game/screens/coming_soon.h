// Two small stand-alone screens that end themselves when their content is
// over: the coming-soon picture of bank 111 "logo", which ends at the end
// frame of its animation, and the ending's place holder, which ends once
// the event interpreter reports the ending script's end. Nothing in the
// game constructs them; a creator makes them under a parent and, for the
// ending, sets its ready bit.
#pragma once

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "toolkit/task/ml_task.h"

enum : int {
    SOON_BANK = 111,
    SOON_ENTRY_SCENE = 8,
    SOON_ENTRY_CROPS = 18,
    SOON_ENTRY_TEXTURE = 24,
};

class CComingSoon : public MlTask {
public:
    explicit CComingSoon(MlTask* parent);
    // Scene and crops deleted, bank 111 freed.
    ~CComingSoon() override;

    // Once bank 111 is loaded: the sprite, ready.
    void Pre() override;
    void PreOut() override {}
    // Once ready: ends itself when the sprite has reached its end frame.
    void Main() override;
    void MainOut() override {}
    // Once ready: layer 16, the sprite stepped and drawn.
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    bool IsReady() const { return Screen_IsReady(this); }

    CCsPlayer soonSprite;
    CellSprite::CScene* soonScene;
    CCsTextureCrops* soonCrops;
    void* soonTexture;
};

class CEndingScreen : public MlTask {
public:
    explicit CEndingScreen(MlTask* parent) : MlTask(parent) {}
    ~CEndingScreen() override = default;

    void Pre() override {}
    void PreOut() override {}
    // Once ready: ends itself when the ending script has ended.
    void Main() override;
    void MainOut() override {}
    void Draw() override {}
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}
};
