/*
 * Gives the attract-loop screens their shared helpers: replaceable sound calls, the ready bit,
 * settings lookups, sprite building and freeing, and the board-ID text. Sound requests go through
 * one file-wide link table, and an empty sound entry falls back to the real call. Settings, mode,
 * lamp and board lookups test their manager first and otherwise return a default or do nothing.
 * For the board IDs, the two lines are formatted into a caller-owned buffer, which the drawing
 * call then reads on each frame while the caller's timer lasts.
 */
#include "game/screens/screen_common.h"

#include <cstdio>
#include <cstring>

#include "cabinet/platform/am_osinfo.h"
#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/sound_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/io/jvs_mode.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/varn/iz_arcade_server.h"

const char SCREEN_ID_CHARSET[SCREEN_ID_CHARSET_NUM + 1] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
const int32_t drawstring_table[SCREEN_ID_CHARSET_NUM] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                                         26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
// The same character order as the large table, offset by 37: 'A' is index 10, so it gives bank 10
// there and bank 47 here.
const int32_t drawstring_table_VGA[SCREEN_ID_CHARSET_NUM] = {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
                                                             50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
                                                             63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73};

namespace {

void _realStreamStart(int channel, int id)
{
    // A request made while there is no sound manager is dropped, not kept for later.
    if (pSoundMgr)
        pSoundMgr->StreamStart(channel, id);
}

void _realSeStart(int slot, int id, float volume)
{
    if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}

// The game itself watches no board-ID character.
void _noIdWatch(int, float, float) {}

// The entries are positional and must follow the member order of ScreenLinks.
const ScreenLinks kRealLinks = {_realStreamStart, SoundMgr_SePlay, _noIdWatch, _realSeStart, SoundMgr_StreamStop};
// A mutable copy, so replacing an entry leaves kRealLinks intact as the fallback and as the source
// for a reset.
ScreenLinks s_links = kRealLinks;

// Board-ID line origins and advance: large layout, other layouts.
struct IdLayout {
    float x;
    float y[2];
    float advance;
};
constexpr IdLayout kIdLarge = {408.0f, {524.0f, 564.0f}, 20.0f};
constexpr IdLayout kIdVga = {157.0f, {360.0f, 390.0f}, 13.0f};

}  // namespace

ScreenLinks& ScreenLinksGet() { return s_links; }

const ScreenLinks& ScreenLinksReal() { return kRealLinks; }

void ScreenLinks_Reset() { s_links = kRealLinks; }

void Screen_StreamStart(int channel, int id)
{
    (s_links.streamStart ? s_links.streamStart : kRealLinks.streamStart)(channel, id);
}

void Screen_SePlay(int id, float volume) { (s_links.sePlay ? s_links.sePlay : kRealLinks.sePlay)(id, volume); }

void Screen_SeStart(int slot, int id, float volume)
{
    (s_links.seStart ? s_links.seStart : kRealLinks.seStart)(slot, id, volume);
}

void Screen_StreamStop(int channel) { (s_links.streamStop ? s_links.streamStop : kRealLinks.streamStop)(channel); }

void Screen_SetAttractLamps()
{
    // ChangeMode leaves a lamp manager already in the mode as it is.
    if (CPanelMgr::m_pPanelMgr)
        CPanelMgr::ChangeMode(SCREEN_PANEL_MODE_ATTRACT);
    if (CPedalLampMgr::m_pPedalLampMgr)
        CPedalLampMgr::ChangeMode(SCREEN_PEDAL_MODE_ATTRACT);
}

bool Screen_IsReady(const MlTask* task) { return (task->GetFlags() & SCREEN_READY) != 0; }

void Screen_SetReady(MlTask* task) { task->SetFlags(task->GetFlags() | SCREEN_READY); }

int Screen_RegionColumn() { return JvsMode_RegionColumn(); }

void Screen_RequestNextMode()
{
    if (ModeCtrl == nullptr || ModeCtrl->m_pModeTbl == nullptr)
        return;
    const int mode = ModeCtrl->m_CurrentMode;
    // The mode indexes the table below, so a value outside 0 to MODE_NUM - 1 must leave here.
    if (mode < 0 || mode >= MODE_NUM)
        return;
    ModeCtrl->SetNextMode(ModeCtrl->m_pModeTbl[mode].next[Screen_RegionColumn()]);
}

int Screen_BankLoaded(int bank)
{
    return (DataMgr_GetBankState(bank) & DATA_BANK_STATE_MASK) == DATA_BANK_STATE_LOADED ? 1 : 0;
}

// The -1 matches neither large class, so without settings the screens use the other layout.
int Screen_AspectClass() { return pConfigMgr ? int(pConfigMgr->aspectClass) : -1; }

void Screen_SetBackColor(float r, float g, float b, float a)
{
    KfColorNNGL color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    HySystemSetBackColorRGBA(&color);
}

int Screen_GetLanguage() { return pConfigMgr ? pConfigMgr->GetLanguage() : 0; }

int Screen_GetTitleLanguage() { return pConfigMgr ? pConfigMgr->GetTitleLanguage() : 0; }

void Screen_ForgetSprite(CCsPlayer* sprite)
{
    sprite->scene = nullptr;
    sprite->texCrops = nullptr;
    sprite->SetScene(nullptr);
    sprite->SetTexCrops(nullptr);
}

void Screen_FreeScene(CCsPlayer* sprite, CellSprite::CScene** scene)
{
    // The sprite drops its pointers before the delete, so it never holds a deleted scene.
    Screen_ForgetSprite(sprite);
    delete *scene;
    *scene = nullptr;
}

void Screen_FreeSprite(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene)
{
    Screen_ForgetSprite(sprite);
    delete *scene;
    *scene = nullptr;
    delete *crops;
    *crops = nullptr;
}

void Screen_BuildSprite(CCsPlayer* sprite, CCsTextureCrops** crops, CellSprite::CScene** scene, void** texture,
                        int bank, int sceneEntry, int cropsEntry, int textureEntry, int priority)
{
    // This deletes whatever the two pointers hold, so they must be null or own their objects on
    // the first call, never uninitialised.
    Screen_FreeSprite(sprite, crops, scene);
    *crops = CsNewCrops(bank, cropsEntry, textureEntry);
    *scene = CsNewScene(bank, sceneEntry);
    // The texture pointer is borrowed from the crops: it must not be used once they are freed, and
    // a rebuild replaces it.
    if (texture)
        *texture = *crops ? static_cast<void*>((*crops)->texture) : nullptr;
    sprite->Initialize(*crops, *scene, 0, 1.0f, priority);
}

void Screen_FormatIdLines(char lines[2][SCREEN_ID_LINE_SIZE])
{
    // The static record keeps the identifier right after the region byte,
    // closed by its terminator byte; a copy keeps the read inside the record.
    char mainId[sizeof(AM_SYSDATAwH_STATIC::boardId) + 1] = "";
    ARCADE_CONTEXT* ctx = pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr;
    if (ctx) {
        std::memcpy(mainId, ctx->sysStatic.boardId, sizeof(ctx->sysStatic.boardId));
        // The buffer is one byte longer than boardId, so the terminator fits even if the
        // identifier fills its field. Without a context the buffer stays empty and only the prefix
        // is shown.
        mainId[sizeof(mainId) - 1] = '\0';
    }
    char baseId[SCREEN_ID_LINE_SIZE] = "";
    amOsinfoGetBaseBoardSerialId(baseId);
    baseId[sizeof(baseId) - 1] = '\0';
    // The prefix takes 11 characters, leaving room for 500 of the identifier before snprintf cuts
    // it.
    std::snprintf(lines[0], SCREEN_ID_LINE_SIZE, "MAIN BD ID %s", mainId);
    std::snprintf(lines[1], SCREEN_ID_LINE_SIZE, "BASE BD ID %s", baseId);
}

void Screen_DrawIdLines(CCsPlayer* idSprite, const char lines[2][SCREEN_ID_LINE_SIZE], float* idTimer,
                        const int32_t* largeTable, const int32_t* vgaTable)
{
    // The test comes before the decrease, so the call that takes the timer to zero or below still
    // draws. At a scale of 1.0, a timer of 2.0 gives two drawn frames.
    if (!(*idTimer > 0.0f))
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    Hud_SetLayer(21);
    *idTimer -= FrameRateMgr_GetScale();
    // Advanced once per call, outside the loops, so the animation speed does not depend on the
    // number of characters.
    idSprite->NextFrameSkip(1.0f);
    const bool large = Screen_LargeLayout(Screen_AspectClass());
    const IdLayout& layout = large ? kIdLarge : kIdVga;
    const int32_t* table = large ? largeTable : vgaTable;
    for (int line = 0; line < 2; line++) {
        float x = layout.x;
        for (const char* c = lines[line]; *c != '\0' && c < lines[line] + SCREEN_ID_LINE_SIZE; c++) {
            KfMatrixNNGL matrix;
            CsTranslation(&matrix, x, layout.y[line], 0.0f);
            // strchr would also match the terminator and give index 37, one past the tables; the
            // loop condition stops at '\0' before that can happen.
            const char* found = std::strchr(SCREEN_ID_CHARSET, *c);
            if (found != nullptr) {
                const int bank = table[found - SCREEN_ID_CHARSET];
                // One sprite serves every character, so its bank must be set and the scene
                // recalculated before each draw.
                idSprite->SetAnimBankNo(bank);
                idSprite->CalcScene(false);
                if (s_links.idDrawWatch)
                    s_links.idDrawWatch(bank, x, layout.y[line]);
                CsDraw(idSprite, &matrix);
            }
            // Spaces are not in the set but still advance x. The identifier after the 11-character
            // prefix therefore starts at 408 + 11 x 20 = 628 in the large layout and at 157 + 11 x
            // 13 = 300 in the other.
            x += layout.advance;
        }
    }
}
