// The game's credit manager: turns START presses into paid starts through
// the credit module, records who is in play, switches the attract screens to
// the title when credits change, blinks the START lamps of players who may
// start, plays the coin sounds, and chooses what the credit display shows
// (layout, graphic, animation bank, frame and characters of every sprite).
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

struct ARCADE_CONTEXT;

enum {
    CREDIT_BANK = 112,       // "minigameui"
    CREDIT_COIN_BANK = 167,  // "se_coin"
    CREDIT_DIGITS = 6,
    CREDIT_POPUP_FRAMES = 90,
    CREDIT_LAYER = 22,
    CREDIT_ENTRY_CROPS = 199,
    CREDIT_ENTRY_CROPS_VALUE = 224,
    CREDIT_ENTRY_FREE_PLAY = 175,
};

// The seven graphics.
enum CreditGraphic {
    CREDIT_GR_START_COST = 0,     // entry 168
    CREDIT_GR_CONTINUE_COST = 1,  // entry 167
    CREDIT_GR_NO_CREDIT = 2,      // entry 176, status 0
    CREDIT_GR_SHORT_CREDIT = 3,   // entry 177, status 1
    CREDIT_GR_READY = 4,          // entry 180, status 2
    CREDIT_GR_ENTRY = 5,          // entry 179
    CREDIT_GR_LABEL = 6,          // entry 166
    CREDIT_GR_NUM = 7,
};
extern const int32_t CreditGraphicEntry[CREDIT_GR_NUM];

// Sprite modes (layouts).
enum {
    CREDIT_SPR_NONE = 0,
    CREDIT_SPR_ADVER_COMMON = 1,
    CREDIT_SPR_ADVER_INDIVIDUAL = 2,
    CREDIT_SPR_GAME_COMMON = 3,
    CREDIT_SPR_GAME_INDIVIDUAL = 4,
};

// Sound numbers.
enum {
    CREDIT_SE_COIN1 = 25001,
    CREDIT_SE_COIN2 = 25002,
    CREDIT_SE_START = 25004,
    CREDIT_SE_START_P2 = 25005,
    CREDIT_SE_START_P1 = 25006,
};

// One sprite of the credit display: which bank entry its scene comes from
// and the animation state chosen for it. The cell-sprite player that draws
// it attaches to this state.
struct CreditSprite {
    int32_t entry;      // bank entry of the scene
    int32_t empty;      // the entry lies beyond the bank: draws nothing
    int32_t placement;  // placement animation bank of the current layout
    int32_t bank;       // animation bank
    int32_t loop;
    float frame;
    int32_t computed;   // times computed
    int32_t priority;
    float speed;
};

class CCreditMgr : public MlTask {
public:
    explicit CCreditMgr(MlTask* parent);
    ~CCreditMgr() override;

    void Main() override;
    void Draw() override;

    void SprMain();
    void CheckSpriteMode();
    void SetSpriteMode_ADVER_COMMON();
    void SetSpriteMode_ADVER_INDIVIDUAL();
    void SetSpriteMode_GAME_COMMON();
    void SetSpriteMode_GAME_INDIVIDUAL();
    void SprMain_GAME_INDIVIDUAL();
    // -1 neither, 0 player 1 only, 1 player 2 only, 2 both.
    static int GetNowPlayer(int p1, int p2);
    // Points refs[0..5] at the sprites of the text's characters (none past
    // the end) and sets each one's bank by its character.
    void SetDigitNum(const char* text, CreditSprite** refs, CreditSprite* sprites);
    // Draws the references through the installed drawer.
    void SprDraw(CreditSprite* ref, float x, float y);

    // Builds the sprite states once bank 112 is loaded.
    void BuildSprites();

    int32_t ready;
    int32_t startAccept;
    int32_t startPaid[2];
    int32_t inPlay[2];
    int32_t displayOn;
    int32_t spritesBuilt;
    int32_t spriteMode;
    int32_t cropsEntry;
    int32_t cropsValue;
    CreditSprite graphic[CREDIT_GR_NUM][2];
    CreditSprite popupLabel;
    CreditSprite sideDigit[2][CREDIT_DIGITS];
    CreditSprite popupDigit[CREDIT_DIGITS];
    CreditSprite freePlay[2];
    CreditSprite* commonCost;
    CreditSprite* commonStatus;
    CreditSprite* commonLabel;
    CreditSprite* commonDigit[CREDIT_DIGITS];
    CreditSprite* sideStatus[2];
    CreditSprite* sideLabel[2];
    CreditSprite* sideDigitRef[2][CREDIT_DIGITS];
    CreditSprite* popupRef[1 + CREDIT_DIGITS];
    float blinkClock;
    int32_t blinkWrap;
    int32_t costToggle[2];
    int32_t changed;
    int32_t changedPlayer;
    char creditString[4][16];
    int32_t lampRequest[2];
    int32_t continueFlag;  // a continue is on offer; cleared when the last boss is beaten

    // Which sprite of a graphic on a side (for tests and the drawer).
    CreditSprite* Gr(int graphic, int side) { return &this->graphic[graphic][side]; }

private:
    void _setupLayout(int mode);
    void _prepare(CreditSprite* s, int placement, int content, int loop);
    void _applyCostBanks();
    void _updateCommon();
    void _updateIndividual();
    void _sideStatusStep(int side, int status, int offerStart);
    void _startPopup();
    int _showSide(int side) const;
    int _entryRule(int side) const;
};

extern CCreditMgr* pCreditMgr;

CCreditMgr* new_CreditMgr(MlTask* parent);
MlTask* CreditMgr_NewTask(MlTask* parent);
void CreditMgr_Init();
// The 8 ms service: coin sounds, credit strings and the START lamps.
void CreditMgr_ExecServer();
// Sets start acceptance when the manager exists (every mode change does).
void CreditMgr_SetStartAccept();

// Calls out that tests watch: the sound manager's SeStart(0, id, 1.0), the
// movie manager's Release(slot), the clock in milliseconds for the lamp
// blink, and the drawer of one sprite at a translation. Each has a default
// that calls the game's manager (nothing when it is absent; the drawer is
// the HUD's cell-sprite drawing); null restores the default.
struct CreditMgrCalls {
    void (*seStart)(int slot, int id, float volume);
    void (*sfdRelease)(int slot);
    uint64_t (*nowMilli)();
    void (*drawSprite)(const CreditSprite* sprite, float x, float y);
};
void CreditMgr_SetCalls(const CreditMgrCalls* calls);

// Credit configuration bytes of the arcade record the display reads.
int CreditMgr_Cost(int index);  // 0 start, 1 continue
int CreditMgr_IsIndividual();
int CreditMgr_IsFreePlay();

