/*
 * Runs an on-screen choice between two sides, each shown as a panel with a live effect preview,
 * and hands the result to the stage script. The constructor builds the previews, sprites, lights
 * and sound slot; after that Main steps the previews and then the sprite state machine, Post
 * finishes the previews' step, and Draw renders the sprites and both previews. The states run
 * opening, countdown, cursor out, closing, done, and each change waits for a sprite animation to
 * end, except that a shot can cut the countdown short. m_Side holds the side pointed at so far and
 * m_Decided tells whether a shot confirmed it. Sound calls go through a replaceable link table.
 */
#include "game/stage/branch00.h"

#include <algorithm>
#include <new>

#include "game/app/config_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/nn/hy_spk_math.h"
#include "system/iz_const.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Does nothing without a sound manager, so callers need no check of their own.
void _realSeStart(int slot, int id, float volume)
{
    if (pSoundMgr != nullptr)
        pSoundMgr->SeStart(slot, id, volume);
}

const BranchLinks kRealLinks = {_realSeStart, SoundMgr_SeStop, SoundMgr_SePlay};
// A copy of the table in use. An entry left null falls back to the real function, so a table may
// replace just some of the calls.
BranchLinks s_links = kRealLinks;

// Scene entry of each sprite, indexed by the BRANCH_SPRITE numbers; the order here has to follow
// that numbering.
const int kSceneEntry[BRANCH_SPRITE_NUM] = {45, 48, 49, 46, 47};

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

void seStart(int slot, int id, float volume)
{
    (s_links.seStart != nullptr ? s_links.seStart : kRealLinks.seStart)(slot, id, volume);
}

void seStop(int slot) { (s_links.seStop != nullptr ? s_links.seStop : kRealLinks.seStop)(slot); }

void sePlay(int id, float volume) { (s_links.sePlay != nullptr ? s_links.sePlay : kRealLinks.sePlay)(id, volume); }

HyEnv* layer(int n) { return g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(n) : nullptr; }

// Makes layer n current with the unit matrix; null (nothing changed) when
// the layer is absent.
HyEnv* makeCurrent(int n)
{
    // SetEnv changes the current layer, so a caller that gets null must not go on to draw.
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(n) : nullptr;
    if (env != nullptr)
        env->SetCurrentMatrix(reinterpret_cast<const KfMatrixNNGL*>(IZ_UNIT_MATRIX));
    return env;
}

void putLights(HyEnv* env, HyLight* ambient, HyLight* light0)
{
    if (env == nullptr)
        return;
    // The light pack is fetched only after the stack call, so that the lights go into the pack
    // current from then on. Null lights are passed in when the object is torn down.
    env->_stackLight();
    env->GetCurrentLightPack()->_setLightAmbient(ambient);
    env->GetCurrentLightPack()->_setLight(0, light0);
}

// A light made without an object manager is deleted here; one the object
// manager holds is handed back to it (it deletes it at a frame end).
void releaseLight(HyLight*& light)
{
    if (light == nullptr)
        return;
    if (light->GetObjectManager() == nullptr && light->GetListState() == HY_CONTAINER_UNREGISTERED)
        delete light;
    else
        light->Destroy();
    // The caller's pointer is cleared through the reference, so a second call returns at once.
    light = nullptr;
}

// The run context of the stage script, or null without an interpreter.
SEvtContext* scriptContext()
{
    if (pEvtMgr == nullptr)
        return nullptr;
    // The main context stands in while no context is set as the running one.
    return pEvtMgr->run != nullptr ? pEvtMgr->run : &pEvtMgr->main;
}

// Strictly inside the rectangle spanned by a draw-queue entry's first and
// opposite corners.
bool inside(const CellSprite::TDRAWQUEUE* q, float x, float y)
{
    if (q == nullptr)
        return false;
    // Taking the minimum and maximum makes the test independent of which corner comes first, so a
    // mirrored cell works too. A point right on an edge counts as outside.
    const float x0 = std::min(q->corner[0].x, q->corner[3].x), x1 = std::max(q->corner[0].x, q->corner[3].x);
    const float y0 = std::min(q->corner[0].y, q->corner[3].y), y1 = std::max(q->corner[0].y, q->corner[3].y);
    return x > x0 && x < x1 && y > y0 && y < y1;
}

}  // namespace

// Picks the bank and the two entries the preview effect is loaded from, by the article's second
// parameter. For example, 4 and 5 both give bank 278 with entries 2 and 6, and a number without a
// case gets bank 250.
SBranchPackage Branch_GetPackage(int paramA)
{
    switch (paramA) {
    case 3:
        return {262, 0, 1};
    case 4:
    case 5:
        return {278, 2, 6};
    case 6:
        return {278, 3, 7};
    default:
        return {250, 6, 13};
    }
}

// The members are nulled first because SpriteInit deletes the old crops and scenes before it loads
// new ones. A failed load of the effect leaves the previews out, but the choice itself still runs.
CBRANCH00::CBRANCH00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleRenderTex(parent, param, slot),
      m_State(BRANCH_STATE_OPENING),
      m_Scene{},
      m_Crops(nullptr),
      m_CropTexture(nullptr),
      m_Side(-1),
      m_Decided(0),
      m_CueNum(0),
      m_Cue{},
      m_SeSlot(-1),
      m_SeStep(0),
      m_Vizovezo(nullptr),
      m_Trunk{},
      m_Ambient(nullptr),
      m_Parallel(nullptr)
{
    // These two layers receive the previews; their colour textures are put into the panels further
    // down.
    m_Layer[0] = 0;
    m_Layer[1] = 1;
    m_Layer[2] = -1;
    m_TexWidth = m_TexHeight = BRANCH_TEX_SIZE;
    m_ScreenWidth = m_ScreenHeight = BRANCH_TEX_SIZE;
    m_Aspect = BRANCH_ASPECT;
    Init(m_Layer[0]);
    Init(m_Layer[1]);

    const SBranchPackage pkg = Branch_GetPackage(param->param2);
    m_Vizovezo = AvpVizovezo_LoadFromBank(pkg.bank, pkg.dataEntry, pkg.resourceEntry, 1);
    if (m_Vizovezo != nullptr) {
        for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++) {
            CTrunk* trunk = new CTrunk(1.0f);
            if (!trunk->Start(m_Vizovezo->GetDataInst(), 0, nullptr, m_Vizovezo->GetMomServer(),
                              m_Vizovezo->GetLightServer())) {
                // A trunk that did not start has nothing to show.
                delete trunk;
                // The slot stays null, which Main, Draw and Post check before they use a trunk.
                continue;
            }
            // Both previews play the same effect, each on its own branch.
            trunk->StartBranch(i, 1);
            m_Trunk[i] = trunk;
        }
    }

    SpriteInit();

    if (g_EnvMgr != nullptr) {
        for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++) {
            HyTextureSurface* surface = g_EnvMgr->m_pColorTex[i];
            // Replaces the panel cell's picture with the colour texture of the layer the preview
            // is drawn into. GetSelectSide tests shots against this same cell.
            if (surface != nullptr)
                m_Sprite[BRANCH_SPRITE_PANEL0 + i].texExchange[0] = CsTexExchange{BRANCH_PANEL_CELL, surface, 1, 0};
        }
    }

    if (layer(0) != nullptr) {
        // Allocation may yield null here without throwing, so each light is checked before it is
        // set up.
        m_Ambient = new (std::nothrow) HyLight();
        m_Parallel = new (std::nothrow) HyLight();
        if (m_Ambient != nullptr) {
            KfColorNNGL grey;
            grey.r = grey.g = grey.b = 0.2f;
            grey.a = 1.0f;
            m_Ambient->SetLightAmbient(&grey);
        }
        if (m_Parallel != nullptr) {
            KfColorNNGL white;
            white.r = white.g = white.b = white.a = 1.0f;
            KfVectorNNGL dir = KfVectorPoint(-0.2f, 1.0f, -0.2f);
            KfNormalizeVector(&dir, &dir);
            m_Parallel->SetLightParallel(&dir, &white);
        }
        for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++)
            putLights(layer(i), m_Ambient, m_Parallel);
    }

    m_Side = -1;
    m_Decided = 0;
    for (auto& cue : m_Cue)
        cue[0] = -1;
    m_CueNum = 0;
    sePlay(BRANCH_SOUND, 1.0f);
    // Stays -1 without a sound manager; the countdown sounds and their stop are skipped for a
    // negative slot.
    m_SeSlot = pSoundMgr != nullptr ? pSoundMgr->ReserveSeSlot() : -1;
}

// Order matters: the sound is stopped before its slot is released, the trunks go before the effect
// data they were started with, and the layers are given null lights before the lights are
// released, so none keeps a pointer to a dead one.
CBRANCH00::~CBRANCH00()
{
    if (m_SeSlot >= 0) {
        seStop(m_SeSlot);
        if (pSoundMgr != nullptr)
            pSoundMgr->ReleaseSeSlot(m_SeSlot);
        m_SeSlot = -1;
    }
    for (CTrunk*& trunk : m_Trunk) {
        delete trunk;
        trunk = nullptr;
    }
    delete m_Vizovezo;
    m_Vizovezo = nullptr;
    if (m_Ambient != nullptr || m_Parallel != nullptr) {
        for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++)
            putLights(layer(i), nullptr, nullptr);
    }
    releaseLight(m_Ambient);
    releaseLight(m_Parallel);
    delete m_Crops;
    m_Crops = nullptr;
    for (CellSprite::CScene*& scene : m_Scene) {
        delete scene;
        scene = nullptr;
    }
}

// Aspect classes 2 and 4 use the alternate animation bank, others the normal one. Without a config
// manager the class is taken as -1, which gives the normal bank.
int CBRANCH00::Bank(int bank, int alternate)
{
    const int aspect = pConfigMgr != nullptr ? pConfigMgr->aspectClass : -1;
    return (aspect == 2 || aspect == 4) ? alternate : bank;
}

bool CBRANCH00::IsEnd(int sprite) { return CsIsEnd(&m_Sprite[sprite]) != 0; }

// Restarts the sprite from frame 0. Setting the speed back to 1 also undoes the freeze _close puts
// on the count sprite, so its next animation runs.
void CBRANCH00::_setAnim(int sprite, int bank, int alternate, bool loop)
{
    CCsPlayer& p = m_Sprite[sprite];
    p.SetAnimBankNo(Bank(bank, alternate));
    p.SetLoop(loop);
    p.SetFrame(0.0f);
    p.SetSpeed(1.0f);
}

void CBRANCH00::SpriteInit()
{
    m_State = BRANCH_STATE_OPENING;
    // A second set-up replaces the first one's data.
    delete m_Crops;
    for (CellSprite::CScene*& scene : m_Scene) {
        delete scene;
        scene = nullptr;
    }
    m_Crops = CsNewCrops(BRANCH_SPRITE_BANK, BRANCH_CROPS_ENTRY, BRANCH_CROP_TEXTURE_ENTRY);
    // Borrowed from the crops, so it is not deleted separately.
    m_CropTexture = m_Crops != nullptr ? m_Crops->texture : nullptr;
    for (int i = 0; i < BRANCH_SPRITE_NUM; i++) {
        m_Scene[i] = CsNewScene(BRANCH_SPRITE_BANK, kSceneEntry[i]);
        CsSetup(&m_Sprite[i], m_Crops, m_Scene[i], 0, 0);
    }
    _setAnim(BRANCH_SPRITE_FRAME, 4, 0, false);
    _setAnim(BRANCH_SPRITE_CURSOR, 8, 0, false);
    _setAnim(BRANCH_SPRITE_COUNT, 4, 0, false);
    _setAnim(BRANCH_SPRITE_PANEL0, 5, 0, false);
    _setAnim(BRANCH_SPRITE_PANEL1, 5, 0, false);
    m_Sprite[BRANCH_SPRITE_FRAME].priority = BRANCH_PRIORITY_FRAME;
    m_Sprite[BRANCH_SPRITE_CURSOR].priority = BRANCH_PRIORITY_CURSOR;
    m_Sprite[BRANCH_SPRITE_PANEL0].priority = BRANCH_PRIORITY_PANEL;
    m_Sprite[BRANCH_SPRITE_PANEL1].priority = BRANCH_PRIORITY_PANEL;
}

// Adds a subtitle cue; other kinds, null data and cues beyond BRANCH_CUE_MAX are ignored. Word 0
// is the countdown frame it is due at, words 1 to 4 go to the subtitle call. The words are copied,
// so the caller's buffer may go away afterwards.
void CBRANCH00::SetParam(int kind, void* data)
{
    if (kind != BRANCH_PARAM_CUE || data == nullptr || m_CueNum >= BRANCH_CUE_MAX)
        return;
    const int32_t* words = static_cast<const int32_t*>(data);
    for (int i = 0; i < BRANCH_CUE_WORDS; i++)
        m_Cue[m_CueNum][i] = words[i];
    m_CueNum++;
}

// Returns 0 or 1 for the panel hit and -1 for neither. Panel 0 is tested first, so it wins where
// the two overlap.
int CBRANCH00::GetSelectSide(float x, float y)
{
    // The panels' cells lie in the interface layout: the screen fractions
    // are taken into that frame.
    float px = 0.0f, py = 0.0f;
    CsScreenToLayout(x, y, 1.0f, 1.0f, &px, &py);
    if (inside(m_Sprite[BRANCH_SPRITE_PANEL0].GetDrawQueue(BRANCH_PANEL_CELL), px, py))
        return 0;
    if (inside(m_Sprite[BRANCH_SPRITE_PANEL1].GetDrawQueue(BRANCH_PANEL_CELL), px, py))
        return 1;
    return -1;
}

void CBRANCH00::Main()
{
    if (paused())
        return;
    if (m_Vizovezo != nullptr) {
        // Scaled by the frame rate, so the previews keep their speed when it changes.
        const float step = BRANCH_PREVIEW_SPEED * FrameRateMgr_GetScale();
        for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++) {
            if (g_EnvMgr != nullptr)
                g_EnvMgr->SetEnv(i);
            if (m_Trunk[i] == nullptr)
                continue;
            // The trunk's matrix is set back to unit before each step.
            SpkMatrixCopy(&m_Trunk[i]->status.matrix, reinterpret_cast<const SpMatrix*>(IZ_UNIT_MATRIX));
            m_Trunk[i]->ServerExec(step);
        }
    }
    SpriteMain();
}

// The span includes its start but not its end, so consecutive steps send a cue once. With key 30,
// a step from 29.5 to 30.5 sends it and the next, starting at 30.5, does not; a step ending
// exactly on 30 leaves it to the following one.
void CBRANCH00::_sendCues(float before, float after)
{
    for (int i = 0; i < m_CueNum; i++) {
        const int32_t* cue = m_Cue[i];
        const float key = float(cue[0]);
        if (key >= before && key < after)
            STMgr_WriteSubTitle(cue[1], cue[2], float(cue[3]), 0.0f, cue[4]);
    }
}

// The sprites advance before the state is handled, so the end tests below see this step's frames.
// An animation set here starts moving in the next step, which lets a cue with key 0 go out on the
// first countdown step.
void CBRANCH00::SpriteMain()
{
    for (int i = 0; i < BRANCH_SPRITE_NUM; i++) {
        CCsPlayer& p = m_Sprite[i];
        const bool counting = m_State == BRANCH_STATE_COUNTDOWN && i == BRANCH_SPRITE_COUNT;
        const float before = p.GetFrame();
        p.NextFrameSkip(counting ? BRANCH_COUNT_SPEED : 1.0f);
        const float after = p.GetFrame();
        // A count that did not move has an empty span, so there is nothing to send.
        if (counting && after != before)
            _sendCues(before, after);
    }
    switch (m_State) {
    case BRANCH_STATE_OPENING:
        if (!IsEnd(BRANCH_SPRITE_FRAME))
            break;
        _setAnim(BRANCH_SPRITE_FRAME, 5, 1, true);
        _setAnim(BRANCH_SPRITE_CURSOR, 9, 1, true);
        _setAnim(BRANCH_SPRITE_COUNT, 5, 1, false);
        _setAnim(BRANCH_SPRITE_PANEL0, 6, 1, true);
        _setAnim(BRANCH_SPRITE_PANEL1, 6, 1, true);
        m_State = BRANCH_STATE_COUNTDOWN;
        if (m_SeSlot >= 0)
            seStart(m_SeSlot, BRANCH_SOUND, 1.0f);
        // Rearms the two later countdown sounds.
        m_SeStep = 0;
        break;
    case BRANCH_STATE_COUNTDOWN:
        _countdownStep();
        break;
    case BRANCH_STATE_CURSOR_OUT:
        if (!IsEnd(BRANCH_SPRITE_CURSOR))
            break;
        _setAnim(BRANCH_SPRITE_FRAME, 7, 3, false);
        _setAnim(BRANCH_SPRITE_COUNT, 7, 3, false);
        if (m_Side == 0) {
            _setAnim(BRANCH_SPRITE_CURSOR, 14, 6, false);
            _setAnim(BRANCH_SPRITE_PANEL0, 9, 4, false);
        } else {
            _setAnim(BRANCH_SPRITE_CURSOR, 15, 7, false);
            _setAnim(BRANCH_SPRITE_PANEL1, 9, 4, false);
        }
        m_State = BRANCH_STATE_CLOSING;
        break;
    case BRANCH_STATE_CLOSING:
        if (!IsEnd(BRANCH_SPRITE_FRAME))
            break;
        m_State = BRANCH_STATE_DONE;
        // Takes the layer textures back out of the panels once the closing animation is over.
        for (int i = BRANCH_SPRITE_PANEL0; i <= BRANCH_SPRITE_PANEL1; i++) {
            m_Sprite[i].texExchange[0].cell = -1;
            m_Sprite[i].texExchange[0].surface = nullptr;
        }
        break;
    case BRANCH_STATE_DONE:
        // Repeated on each unpaused step while the object stays in this state; the chosen key sits
        // in the variable before this one and is left alone.
        if (SEvtContext* ctx = scriptContext())
            ctx->vars[BRANCH_KEY_VAR + 1] = 0;
        break;
    default:
        break;
    }
    // Comes after the state handling, so the scenes are computed with the animations just set.
    for (CCsPlayer& p : m_Sprite)
        p.CalcScene(false);
}

// m_SeStep makes each of the two timed sounds start once and in order; if one step passes both
// frames, both start in it. A side is still chosen only while the count runs, and a shot closes
// the choice in the same step. _close changes the state, so it runs once.
void CBRANCH00::_countdownStep()
{
    const float frame = m_Sprite[BRANCH_SPRITE_COUNT].GetFrame();
    if (frame > BRANCH_SOUND_FRAME1 && m_SeStep == 0) {
        if (m_SeSlot >= 0)
            seStart(m_SeSlot, BRANCH_SOUND, 1.0f);
        m_SeStep = 1;
    }
    if (frame > BRANCH_SOUND_FRAME2 && m_SeStep == 1 && m_SeSlot >= 0) {
        seStart(m_SeSlot, BRANCH_SOUND, 1.0f);
        m_SeStep = 2;
    }
    const bool ended = IsEnd(BRANCH_SPRITE_COUNT);
    if (!m_Decided && !ended)
        _select();
    if (m_Decided || ended)
        _close();
}

void CBRANCH00::_select()
{
    // A player who is not playing, or whose aim is off screen, keeps side -1.
    int side[2] = {-1, -1};
    unsigned shot[2] = {0, 0};
    if (pPlayerMgr != nullptr) {
        const int now = pPlayerMgr->GetNowPlayer(0);
        for (int p = 0; p < 2; p++) {
            const bool playing = p == 0 ? (now == 0 || now == 2) : (now == 1 || now == 2);
            if (!playing)
                continue;
            float x = 0.0f, y = 0.0f;
            unsigned onScreen = 0;
            pPlayerMgr->GetPlayerShot2DPosition(p, &x, &y, &shot[p], &onScreen);
            side[p] = onScreen ? GetSelectSide(x, y) : -1;
        }
    }
    const int previous = m_Side;
    // The side stays as long as either player still points at it. With side 0 held, aims of 1 and
    // 0 keep 0, while aims of 1 and none switch to 1. If nobody points at a panel, the old side
    // remains.
    if (previous == -1 || (side[0] != previous && side[1] != previous)) {
        if (side[1] != -1)
            m_Side = side[1];
        // Written last, so player 0 prevails when the two newly point at different panels.
        if (side[0] != -1)
            m_Side = side[0];
    }
    if (m_Side == -1)
        return;
    // A shot counts only if its player points at the side now held; one fired at the other panel
    // decides nothing. The return above ensures that a side of -1 cannot match here.
    if (shot[0] && side[0] == m_Side)
        m_Decided = 1;
    if (shot[1] && side[1] == m_Side) {
        m_Decided = 1;
        return;
    }
    // Restarted only on a change, otherwise the looping cursor animation would begin anew each
    // step. After a decision _close sets the cursor instead.
    if (!m_Decided && m_Side != previous) {
        if (m_Side == 0)
            _setAnim(BRANCH_SPRITE_CURSOR, 10, 2, true);
        else
            _setAnim(BRANCH_SPRITE_CURSOR, 11, 3, true);
    }
}

void CBRANCH00::_setBranchKey(int key)
{
    if (SEvtContext* ctx = scriptContext())
        ctx->vars[BRANCH_KEY_VAR] = key;
}

// Ends the countdown, by a shot or by time. When time runs out, the side last pointed at stands
// even without a shot.
void CBRANCH00::_close()
{
    if (m_SeSlot >= 0)
        seStop(m_SeSlot);
    sePlay(BRANCH_SOUND, 1.0f);
    _setAnim(BRANCH_SPRITE_FRAME, 6, 2, false);
    if (!m_Decided)
        _setAnim(BRANCH_SPRITE_COUNT, 6, 2, false);
    else
        m_Sprite[BRANCH_SPRITE_COUNT].SetSpeed(0.0f);
    // Nobody ever pointed at a panel, so one is drawn at random. This must come before the key is
    // written, which needs a side of 0 or 1.
    if (m_Side == -1)
        m_Side = KfRandomI(2) == 1 ? 1 : 0;
    _setBranchKey(m_Side == 1 ? BRANCH_KEY_SIDE1 : BRANCH_KEY_SIDE0);
    if (m_Side == 0) {
        _setAnim(BRANCH_SPRITE_CURSOR, 12, 4, false);
        _setAnim(BRANCH_SPRITE_PANEL0, 7, 2, false);
        _setAnim(BRANCH_SPRITE_PANEL1, 7, 2, false);
        // The chosen panel keeps the panel priority and the other one gets the back priority.
        m_Sprite[BRANCH_SPRITE_PANEL0].priority = BRANCH_PRIORITY_PANEL;
        m_Sprite[BRANCH_SPRITE_PANEL1].priority = BRANCH_PRIORITY_BACK;
    } else {
        _setAnim(BRANCH_SPRITE_CURSOR, 13, 5, false);
        _setAnim(BRANCH_SPRITE_PANEL0, 8, 3, false);
        _setAnim(BRANCH_SPRITE_PANEL1, 8, 3, false);
        m_Sprite[BRANCH_SPRITE_PANEL0].priority = BRANCH_PRIORITY_BACK;
        m_Sprite[BRANCH_SPRITE_PANEL1].priority = BRANCH_PRIORITY_PANEL;
    }
    m_State = BRANCH_STATE_CURSOR_OUT;
}

void CBRANCH00::Draw()
{
    // The render test comes before makeCurrent, so a disabled layer leaves the current one
    // unchanged.
    if (g_EnvMgr != nullptr && g_EnvMgr->IsEnableRender(BRANCH_SPRITE_LAYER) && makeCurrent(BRANCH_SPRITE_LAYER)) {
        for (CCsPlayer& p : m_Sprite) {
            if (p.scene != nullptr)
                p._DrawProcess(0, nullptr);
        }
    }
    if (m_Vizovezo == nullptr)
        return;
    for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++) {
        // An absent layer takes no draw: the preview would land in another one.
        if (makeCurrent(i) == nullptr || m_Trunk[i] == nullptr)
            continue;
        if (pLightMgr != nullptr) {
            pLightMgr->SetLightScene(BRANCH_LIGHT_SCENE_FIRST);
            pLightMgr->SetLightScene(BRANCH_LIGHT_SCENE_EFFECT);
        }
        HyVuzuraraDraw(m_Trunk[i]);
    }
}

// Second half of the previews' step. It is skipped under the same pause test as Main, and each
// trunk again runs after its own layer is selected.
void CBRANCH00::Post()
{
    if (paused() || m_Vizovezo == nullptr)
        return;
    for (int i = 0; i < BRANCH_PREVIEW_LAYERS; i++) {
        if (g_EnvMgr != nullptr)
            g_EnvMgr->SetEnv(i);
        if (m_Trunk[i] != nullptr)
            m_Trunk[i]->ServerPostExec();
    }
}

// Null restores the real functions. The table is copied, so the caller need not keep it alive.
void BranchLinks_Install(const BranchLinks* links) { s_links = links != nullptr ? *links : kRealLinks; }

const BranchLinks& BranchLinksGet() { return s_links; }

const BranchLinks& BranchLinksReal() { return kRealLinks; }

// Registers the function that creates this class under its article type number, so that the
// article manager can build it by type.
void Branch_InstallHooks() { ArticleMgr_RegisterType(ARTICLE_TYPE_BRANCH00, ArticleCreateOf<CBRANCH00>); }
